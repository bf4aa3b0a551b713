#pragma once
// Code signatures of the files the system downloads and runs.
//
// A signature is a PKCS#7 SignedData with a SHA-256 (or stronger) digest that carries the
// signer's certificate and any intermediates. It is valid only when the signature matches the
// file, the signer's chain leads to one of the trusted roots in a PEM file, and the signer's
// subject common name equals the expected publisher exactly.
//
// The certificates must be meant for code signing: the signer's carries the extended key usage
// codeSigning (and, with a key usage, digitalSignature); a certificate above it that limits its
// extended key usage allows codeSigning (or any usage). Certificate revocation lists (CRLs) lie
// beside the anchors: PEM blocks "X509 CRL" in the anchors file and the files *.pem and *.crl
// (PEM or DER) in a folder. With any CRL present, every certificate of the chain whose issuer has
// one is checked against it, and a revoked one refuses the signature; an issuer without a CRL
// there, or a CRL past its next update, refuses nothing.
//
// A signature may carry an RFC 3161 time-stamp token the Authenticode way, in both forms: the
// signer's unsigned attribute kTimestampAttribute holds a TimeStampToken (a SignedData with
// TSTInfo) whose message imprint is the hash of the signer's signature value. When the token
// holds (its signature, by a time-stamping authority with the critical extended key usage
// timeStamping that chains to the time-stamping anchors at the token's time, and its imprint),
// the signer's chain is checked at the token's time instead of now: a file signed while the
// certificate was valid stays valid after it expires. A revoked certificate stays refused. A
// token that does not hold is reported and passed over.
//
// A PE image carries it the Authenticode way: a WIN_CERTIFICATE in the security directory, at
// the end of the file, whose SignedData holds an SpcIndirectDataContent with the image hash.
// Any other file carries it in the appended form of Linux kernel modules:
//     content | DER PKCS#7 (detached, over content) | descriptor (12 bytes) | kAppendedMagic
// where the descriptor is algo 0, hash 0, id type 2 (PKCS#7), signer length 0, key id length 0,
// three zero bytes, and the PKCS#7 length as a big-endian 32-bit number.

#include "platform/rtl/String.h"

#include <QByteArray>
#include <QDateTime>

namespace os {

// Settings under HKLM\SOFTWARE\tamsolve\kolva\ and what the system ships with.
inline constexpr char kComponentPublisherDefault[] = "tamsolve";

// The unsigned attribute of the signer that holds an RFC 3161 time-stamp token.
inline constexpr char kTimestampAttribute[] = "1.3.6.1.4.1.311.3.3.1";

inline constexpr char kAppendedMagic[] = "~Module signature appended~\n";
inline constexpr int kAppendedMagicSize = 28;
inline constexpr int kAppendedDescriptorSize = 12;

enum class SignatureStatus {
    Valid,
    Unreadable,     // the file could not be opened or read
    NotSigned,      // the file carries no signature
    Malformed,      // the signature's framing or PKCS#7 structure is damaged or unsupported
    BadDigest,      // the file was changed after signing, or the signature does not verify
    Untrusted,      // the chain does not lead to a trusted root, or is expired or unfit
    WrongPublisher, // trusted, but the signer's common name is not the expected publisher
    NoTrustAnchors, // the trust anchor file is missing, unreadable or holds no certificate
};

// What the check found. `signer` is the signer's common name once the PKCS#7 was read;
// `reason` says what failed, for the log. `timestamp` is the time of a time-stamp that held (the
// chain was checked then), invalid otherwise; `timestampReason` says why a time-stamp the
// signature carries was passed over, empty when it held or there was none.
struct SignatureCheck {
    SignatureStatus status = SignatureStatus::NotSigned;
    String signer;
    QDateTime signerNotAfter; // the end of the signer's certificate, when one was found
    String reason;
    QDateTime timestamp;
    String timestampReason;
    bool valid() const { return status == SignatureStatus::Valid; }
};

struct SignaturePolicy {
    String trustAnchorsFile; // PEM file of trusted root certificates, and CRLs
    String publisher;        // expected subject common name of the signer
    String crlFolder = {};   // folder of CRL files; empty or missing: the anchors file's CRLs only
    String timestampAnchorsFile = {}; // PEM file of the time-stamping authorities' roots, and CRLs
};

// The settings ComponentTrustAnchors, ComponentPublisher, ComponentCrlFolder and
// ComponentTimestampAnchors, read afresh on every call, with the shipped defaults when absent. An
// empty stored value stays empty, so nothing verifies (an empty CRL folder: no folder).
SignaturePolicy ComponentSignaturePolicy();

// Checks the signature of the file at `fileName`. Reads the file once, so the bytes checked are
// the ones on disk at that moment. Never raises.
SignatureCheck VerifyCodeSignature(const String& fileName, const SignaturePolicy& policy);
// The same for a file's bytes in memory.
SignatureCheck VerifyCodeSignature(const QByteArray& file, const SignaturePolicy& policy);

// True when `file` is laid out as a PE image (MZ header pointing at a PE header), which is then
// signed the Authenticode way only.
bool IsPeImage(const QByteArray& file);
// True when `file` ends in the appended-signature magic.
bool HasAppendedSignature(const QByteArray& file);
// `content` with `pkcs7` (DER) appended in the form above.
QByteArray AppendSignature(const QByteArray& content, const QByteArray& pkcs7);

} // namespace os
