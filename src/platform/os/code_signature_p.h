#pragma once
// The framing of the two signature forms, apart from the PKCS#7 itself (code_signature.h).

#include "platform/os/code_signature.h"

#include <QCryptographicHash>

namespace os::detail {

// Where Authenticode looks in a PE image.
struct PeLayout {
    qsizetype checksum = 0; // file offset of the optional header's CheckSum
    qsizetype securityEntry =
        0;                   // file offset of the security directory entry; 0: the image has none
    quint32 tableOffset = 0; // the security directory: the certificate table's file offset
    quint32 tableSize = 0;   // ... and its size
};

// False when `file` is no PE image (no MZ header, no PE header behind it, an unknown optional
// header, or headers cut short).
bool ReadPeLayout(const QByteArray& file, PeLayout& layout);

// The Authenticode image hash: every byte in front of the certificate table except the CheckSum
// and the security directory entry, in file order.
QByteArray AuthenticodeHash(const QByteArray& file, const PeLayout& layout,
                            QCryptographicHash::Algorithm algorithm);

// The signature found in a file's framing, before its PKCS#7 is read.
struct Framed {
    SignatureStatus status = SignatureStatus::NotSigned; // Valid when `pkcs7` was found
    String reason;
    QByteArray pkcs7;          // the DER bytes (for Authenticode possibly followed by padding)
    qsizetype contentSize = 0; // appended form: the signed content is file[0, contentSize)
};

// The appended form at the end of `file`.
Framed ExtractAppended(const QByteArray& file);
// The first WIN_CERTIFICATE of a PE image with the given layout.
Framed ExtractAuthenticode(const QByteArray& file, const PeLayout& layout);

} // namespace os::detail
