#pragma once
// kolva-sign's client of an RFC 3161 time-stamping authority: the token that the loader checks
// (platform/signing/CodeSignature.h) is asked for the signature value of a fresh signature.

#include <QByteArray>
#include <QString>

// The DER time-stamp token of the authority at `url` (http or https) over the SHA-256 of
// `signatureValue`: asked with an HTTP POST of an application/timestamp-query that requests the
// authority's certificate and carries a fresh nonce, each step bounded by the loader's time-outs.
// The answer must grant the request and answer that question (version, imprint, nonce); its
// signature is checked later, against the time-stamping anchors. Raises Exception with a Dutch
// message otherwise.
QByteArray FetchTimestampToken(const QString& url, const QByteArray& signatureValue);
