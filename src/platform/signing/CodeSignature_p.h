#pragma once
// The framing of the two signature forms, apart from the PKCS#7 itself (CodeSignature.h).

#include "platform/signing/CodeSignature.h"

#include <QCryptographicHash>

class QFile;
struct evp_md_ctx_st;

namespace os::detail {

// The bytes of a file under check, read where they are needed so that a large file is never
// held whole: a file through its one open descriptor (FileBytes), or bytes in memory.
class SignedBytes {
public:
    SignedBytes() = default;
    virtual ~SignedBytes() = default;
    SignedBytes(const SignedBytes&) = delete;
    SignedBytes& operator=(const SignedBytes&) = delete;

    virtual qint64 size() const = 0;
    // Some of the `length` (> 0) bytes at `offset`, at least one, all inside size(); valid until
    // the next call. Raises EUnreadable when the file cannot be read there.
    virtual QByteArrayView view(qint64 offset, qint64 length) = 0;

    // Exactly the `length` bytes at `offset`.
    QByteArray read(qint64 offset, qint64 length);
    // Adds the `length` bytes at `offset` to `hash`.
    void hash(QCryptographicHash& hash, qint64 offset, qint64 length);
    quint16 le16(qint64 at);
    quint32 le32(qint64 at);

    // Sets `into` to the SHA-256 state over the first `length` bytes when they were hashed
    // before the check began; false when they must be read and hashed here.
    virtual bool digestOf(qint64 length, evp_md_ctx_st* into) const;
};

// A read of the file that failed, in words for the reason.
struct EUnreadable {
    String reason;
};

// A read of bytes that a SignatureStream did not keep: the file itself has to be checked.
struct ENotKept {};

class MemoryBytes : public SignedBytes {
public:
    explicit MemoryBytes(QByteArrayView bytes) : bytes_(bytes) {}
    qint64 size() const override { return bytes_.size(); }
    QByteArrayView view(qint64 offset, qint64 length) override {
        return bytes_.sliced(offset, length);
    }

private:
    QByteArrayView bytes_;
};

// An open regular file, read a window at a time from its descriptor; its size is taken once.
class FileBytes : public SignedBytes {
public:
    explicit FileBytes(QFile& file);
    qint64 size() const override { return size_; }
    QByteArrayView view(qint64 offset, qint64 length) override;

private:
    int descriptor_;
    qint64 size_;
    QByteArray window_;
    qint64 windowAt_ = 0;
    qint64 windowSize_ = 0;
};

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
bool ReadPeLayout(SignedBytes& file, PeLayout& layout);

// The Authenticode image hash: every byte in front of the certificate table except the CheckSum
// and the security directory entry, in file order.
QByteArray AuthenticodeHash(SignedBytes& file, const PeLayout& layout,
                            QCryptographicHash::Algorithm algorithm);

// The signature found in a file's framing, before its PKCS#7 is read.
struct Framed {
    SignatureStatus status = SignatureStatus::NotSigned; // Valid when `pkcs7` was found
    String reason;
    QByteArray pkcs7;          // the DER bytes (for Authenticode possibly followed by padding)
    qsizetype contentSize = 0; // appended form: the signed content is file[0, contentSize)
};

bool EndsInAppendedMagic(SignedBytes& file);
// The appended form at the end of `file`.
Framed ExtractAppended(SignedBytes& file);
// The first WIN_CERTIFICATE of a PE image with the given layout.
Framed ExtractAuthenticode(SignedBytes& file, const PeLayout& layout);

// The check of CodeSignature.h over `file`; raises EUnreadable.
SignatureCheck Verify(SignedBytes& file, const SignaturePolicy& policy);

} // namespace os::detail
