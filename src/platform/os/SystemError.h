#pragma once
// Windows error codes for what the system reports through errno, and their message texts.

#include "platform/rtl/String.h"

namespace os {

namespace WinError {
inline constexpr quint32 Success = 0;
inline constexpr quint32 FileNotFound = 2;
inline constexpr quint32 PathNotFound = 3;
inline constexpr quint32 AccessDenied = 5;
inline constexpr quint32 NotEnoughMemory = 8;
inline constexpr quint32 SharingViolation = 32;
inline constexpr quint32 InvalidParameter = 87;
inline constexpr quint32 FilenameExcedRange = 206;
inline constexpr quint32 BadExeFormat = 193;
inline constexpr quint32 NoProcSlots = 89;
inline constexpr quint32 GenFailure = 31;
} // namespace WinError

// True for the codes that say a file or its folder is not there.
inline bool IsNotFound(quint32 code) {
    return code == WinError::FileNotFound || code == WinError::PathNotFound;
}

// The Windows code closest to an errno value; GenFailure for one without a counterpart.
quint32 WindowsErrorFromErrno(int error);

// The system's message text for a Windows error code, in English as a Windows system without a
// language pack gives it, without a trailing line break. An unknown code gives
// "Unknown error <code>".
String SysErrorMessage(quint32 code);

} // namespace os
