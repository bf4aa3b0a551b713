/*
 * Builds the two HTTP failures that carry more than a message.
 */
#include "platform/http/HttpErrors.h"

// Copies the error page, because Perform's transfer is destroyed as the exception leaves.
EHttpProtocolError::EHttpProtocolError(int errorCode, const String& message,
                                       const QByteArray& errorBody)
    : EHttpError(message), errorCode_(errorCode), errorBody_(errorBody) {}

EHttpSocketError::EHttpSocketError(int lastError, const String& message, TFailure failure)
    : EHttpError(message), lastError_(lastError), failure_(failure) {}
