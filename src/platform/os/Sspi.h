#pragma once
// The Security Support Provider Interface as the system's programs reach it: the function table
// of the 8-bit variants that a security library's InitSecurityInterfaceA hands out, with the
// handles, buffers and identity block the calls take. Load the library with os::Library
// ("Secur32.dll" or "security.dll"); a program has it when it links kolva_accounts
// (platform/accounts). Its one package is "NTLM", an in-process NTLMv2 provider: the client side
// presents an identity block; the accepting side checks the account against the account store
// (platform/accounts/NtlmAccountStore.h). Every call reports through its status; none raises.

#include <QtGlobal>

namespace os::sspi {

using SECURITY_STATUS = qint32;
// Negative is failure.
inline constexpr SECURITY_STATUS SEC_E_OK = 0;
inline constexpr SECURITY_STATUS SEC_I_CONTINUE_NEEDED = 0x00090312;
inline constexpr SECURITY_STATUS SEC_I_COMPLETE_NEEDED = 0x00090313;
inline constexpr SECURITY_STATUS SEC_I_COMPLETE_AND_CONTINUE = 0x00090314;
inline constexpr SECURITY_STATUS SEC_E_INSUFFICIENT_MEMORY = qint32(0x80090300u);
inline constexpr SECURITY_STATUS SEC_E_INVALID_HANDLE = qint32(0x80090301u);
inline constexpr SECURITY_STATUS SEC_E_UNSUPPORTED_FUNCTION = qint32(0x80090302u);
inline constexpr SECURITY_STATUS SEC_E_INTERNAL_ERROR = qint32(0x80090304u);
inline constexpr SECURITY_STATUS SEC_E_SECPKG_NOT_FOUND = qint32(0x80090305u);
inline constexpr SECURITY_STATUS SEC_E_INVALID_TOKEN = qint32(0x80090308u);
inline constexpr SECURITY_STATUS SEC_E_LOGON_DENIED = qint32(0x8009030Cu);
inline constexpr SECURITY_STATUS SEC_E_UNKNOWN_CREDENTIALS = qint32(0x8009030Du);
inline constexpr SECURITY_STATUS SEC_E_NO_CREDENTIALS = qint32(0x8009030Eu);
inline constexpr SECURITY_STATUS SEC_E_OUT_OF_SEQUENCE = qint32(0x80090310u);
inline constexpr SECURITY_STATUS SEC_E_BUFFER_TOO_SMALL = qint32(0x80090321u);

inline constexpr quint32 SECPKG_CRED_INBOUND = 1;
inline constexpr quint32 SECPKG_CRED_OUTBOUND = 2;
inline constexpr quint32 SECURITY_NATIVE_DREP = 0x10;
inline constexpr quint32 SECBUFFER_VERSION = 0;
inline constexpr quint32 SECBUFFER_TOKEN = 2;
// Identity texts in the ANSI code page (1252); the only kind the NTLM package takes.
inline constexpr quint32 SEC_WINNT_AUTH_IDENTITY_ANSI = 1;

// Opaque to callers; both words zero is no handle.
struct SecHandle {
    quintptr dwLower = 0;
    quintptr dwUpper = 0;
};
using CredHandle = SecHandle;
using CtxtHandle = SecHandle;

// Expiry, in 100 ns units since 1601; the NTLM package reports "never".
using TimeStamp = qint64;

struct SecBuffer {
    quint32 cbBuffer;   // bytes in pvBuffer: the capacity going in, the token's size coming out
    quint32 BufferType; // SECBUFFER_TOKEN
    void* pvBuffer;
};

struct SecBufferDesc {
    quint32 ulVersion; // SECBUFFER_VERSION
    quint32 cBuffers;
    SecBuffer* pBuffers;
};

// A text missing from the identity has a null pointer and length 0. Lengths count bytes
// without a terminating zero.
struct SEC_WINNT_AUTH_IDENTITY_A {
    unsigned char* User;
    quint32 UserLength;
    unsigned char* Domain;
    quint32 DomainLength;
    unsigned char* Password;
    quint32 PasswordLength;
    quint32 Flags;
};

struct SecPkgInfoA {
    quint32 fCapabilities;
    quint16 wVersion;
    quint16 wRPCID;
    quint32 cbMaxToken; // the largest token the package writes
    char* Name;
    char* Comment;
};

using QUERY_SECURITY_PACKAGE_INFO_FN_A = SECURITY_STATUS (*)(const char* packageName,
                                                             SecPkgInfoA** packageInfo);
using FREE_CONTEXT_BUFFER_FN = SECURITY_STATUS (*)(void* buffer);
using ACQUIRE_CREDENTIALS_HANDLE_FN_A =
    SECURITY_STATUS (*)(const char* principal, const char* package, quint32 credentialUse,
                        void* logonId, void* authData, void* getKeyFn, void* getKeyArgument,
                        CredHandle* credential, TimeStamp* expiry);
using FREE_CREDENTIALS_HANDLE_FN = SECURITY_STATUS (*)(CredHandle* credential);
using INITIALIZE_SECURITY_CONTEXT_FN_A = SECURITY_STATUS (*)(
    CredHandle* credential, CtxtHandle* context, const char* targetName, quint32 contextReq,
    quint32 reserved1, quint32 targetDataRep, SecBufferDesc* input, quint32 reserved2,
    CtxtHandle* newContext, SecBufferDesc* output, quint32* contextAttr, TimeStamp* expiry);
using ACCEPT_SECURITY_CONTEXT_FN = SECURITY_STATUS (*)(CredHandle* credential, CtxtHandle* context,
                                                       SecBufferDesc* input, quint32 contextReq,
                                                       quint32 targetDataRep,
                                                       CtxtHandle* newContext,
                                                       SecBufferDesc* output, quint32* contextAttr,
                                                       TimeStamp* expiry);
using COMPLETE_AUTH_TOKEN_FN = SECURITY_STATUS (*)(CtxtHandle* context, SecBufferDesc* token);
using DELETE_SECURITY_CONTEXT_FN = SECURITY_STATUS (*)(CtxtHandle* context);

// The table in the order of the Windows one; entries this system does not call are null.
struct SecurityFunctionTableA {
    quint32 dwVersion;
    void* EnumerateSecurityPackagesA;
    void* QueryCredentialsAttributesA;
    ACQUIRE_CREDENTIALS_HANDLE_FN_A AcquireCredentialsHandleA;
    FREE_CREDENTIALS_HANDLE_FN FreeCredentialsHandle;
    void* Reserved2;
    INITIALIZE_SECURITY_CONTEXT_FN_A InitializeSecurityContextA;
    ACCEPT_SECURITY_CONTEXT_FN AcceptSecurityContext;
    COMPLETE_AUTH_TOKEN_FN CompleteAuthToken; // may be null
    DELETE_SECURITY_CONTEXT_FN DeleteSecurityContext;
    void* ApplyControlToken;
    void* QueryContextAttributesA;
    void* ImpersonateSecurityContext;
    void* RevertSecurityContext;
    void* MakeSignature;
    void* VerifySignature;
    FREE_CONTEXT_BUFFER_FN FreeContextBuffer;
    QUERY_SECURITY_PACKAGE_INFO_FN_A QuerySecurityPackageInfoA;
};

using INIT_SECURITY_INTERFACE_A = SecurityFunctionTableA* (*)();

} // namespace os::sspi
