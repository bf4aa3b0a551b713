#pragma once
// RFC 3161 time-stamps in code signatures (CodeSignature.h), with OpenSSL.

#include "platform/signing/CodeSignature.h"

#include <QDateTime>
#include <openssl/pkcs7.h>

namespace os::detail {

// What became of a signer's time-stamp.
struct Timestamp {
    bool held = false;
    QDateTime time; // the token's time, when it held
    String reason;  // why a token was passed over; empty when it held or there was none
};

// The time-stamp token in the unsigned attribute kTimestampAttribute of `info`, checked against
// the policy's time-stamping anchors (with the CRLs in them and in the policy's folder) at the
// token's own time: its signer, a time-stamping authority, its signature and its imprint, which
// must be the hash of `info`'s signature value. Leaves the thread's OpenSSL error queue empty.
Timestamp CheckTimestamp(PKCS7_SIGNER_INFO* info, const SignaturePolicy& policy);

// An ASN.1 time as a moment in UTC; invalid when there is none or it does not read.
QDateTime ToDateTime(const ASN1_TIME* time);

} // namespace os::detail
