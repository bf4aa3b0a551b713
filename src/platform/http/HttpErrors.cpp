#include "platform/http/HttpErrors.h"

// Copies the error page, because Perform's transfer is destroyed as the exception leaves.
EHttpProtocolError::EHttpProtocolError(int errorCode, const String& message,
                                       const QByteArray& errorBody)
    : EHttpError(message), errorCode_(errorCode), errorBody_(errorBody) {}

EHttpSocketError::EHttpSocketError(int lastError, const String& message, TFailure failure)
    : EHttpError(message), lastError_(lastError), failure_(failure) {}

EHttpTlsError::EHttpTlsError(const String& message, TFailure failure, int verifyResult)
    : EHttpError(message), failure_(failure), verifyResult_(verifyResult) {}

EHttpBodyTooLarge::EHttpBodyTooLarge(const String& message, qint64 limit)
    : EHttpError(message), limit_(limit) {}

EHttpStreamError::EHttpStreamError(const String& message, const String& streamError)
    : EHttpError(message), streamError_(streamError) {}
