/*
 * Finds the signature framed in a file and supplies the bytes it covers; the cryptographic check
 * itself is done with OpenSSL. VerifyCodeSignature wraps the file as a SignedBytes source and
 * hands it to detail::Verify, which calls ReadPeLayout and then, by its answer,
 * ExtractAuthenticode or ExtractAppended. The layout and framing must be accepted before
 * AuthenticodeHash runs, because it relies on the offsets checked there. All parsing and hashing
 * goes through view(), whose file version keeps one window of the file and reports read errors by
 * throwing EUnreadable.
 */
#include "platform/signing/CodeSignature.h"

#include "platform/os/ErrorText.h"
#include "platform/registry/InstallPaths.h"
#include "platform/registry/Settings.h"
#include "platform/signing/CodeSignature_p.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace os {

namespace {

constexpr quint8 kPkeyIdPkcs7 = 2;
constexpr quint16 kWinCertTypePkcsSignedData = 0x0002;

// A window large enough that reading costs few system calls, small enough to stay in cache.
constexpr qint64 kWindowSize = 256 * 1024;

SignatureCheck Unreadable(const String& reason) {
    SignatureCheck check;
    check.status = SignatureStatus::Unreadable;
    check.reason = reason;
    return check;
}

// Verify turns any status other than Valid into the final result and stops, so `pkcs7` and
// `contentSize` need no values here.
detail::Framed Failure(SignatureStatus status, const String& reason) {
    detail::Framed framed;
    framed.status = status;
    framed.reason = reason;
    return framed;
}

} // namespace

SignaturePolicy ComponentSignaturePolicy() {
    SignaturePolicy policy;
    policy.trustAnchorsFile = ReadKolvaSetting(QStringLiteral("ComponentTrustAnchors"),
                                               String::fromUtf8(kKolvaConfigFolder) +
                                                   QStringLiteral("/component-anchors.pem"));
    policy.publisher = ReadKolvaSetting(QStringLiteral("ComponentPublisher"),
                                        String::fromLatin1(kComponentPublisherDefault));
    policy.crlFolder =
        ReadKolvaSetting(QStringLiteral("ComponentCrlFolder"),
                         String::fromUtf8(kKolvaConfigFolder) + QStringLiteral("/component-crls"));
    policy.timestampAnchorsFile = ReadKolvaSetting(QStringLiteral("ComponentTimestampAnchors"),
                                                   String::fromUtf8(kKolvaConfigFolder) +
                                                       QStringLiteral("/timestamp-anchors.pem"));
    return policy;
}

SignatureCheck VerifyCodeSignature(const String& fileName, const SignaturePolicy& policy) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return Unreadable(QStringLiteral("bestand niet te openen: ") + FileErrorText(file));
    try {
        // The one descriptor is both parsed and hashed, so the bytes checked are the ones read.
        if (!file.isSequential()) {
            detail::FileBytes bytes(file);
            return detail::Verify(bytes, policy);
        }
        // A sequential device such as a pipe has neither a size nor random access, both of which
        // FileBytes needs, so its content is held whole.
        const QByteArray all = file.readAll();
        // readAll returns whatever it got before an error, so without this test a truncated file
        // would be judged as if it were complete.
        if (file.error() != QFileDevice::NoError)
            return Unreadable(QStringLiteral("bestand niet te lezen: ") + FileErrorText(file));
        detail::MemoryBytes bytes(all);
        return detail::Verify(bytes, policy);
    } catch (const detail::EUnreadable& e) {
        return Unreadable(QStringLiteral("bestand niet te lezen: ") + e.reason);
    }
}

bool IsPeImage(const QByteArray& file) {
    detail::MemoryBytes bytes(file);
    detail::PeLayout layout;
    return detail::ReadPeLayout(bytes, layout);
}

bool HasAppendedSignature(const QByteArray& file) {
    detail::MemoryBytes bytes(file);
    return detail::EndsInAppendedMagic(bytes);
}

QByteArray AppendSignature(const QByteArray& content, const QByteArray& pkcs7) {
    QByteArray signedFile = content;
    signedFile.reserve(content.size() + pkcs7.size() + kAppendedDescriptorSize +
                       kAppendedMagicSize);
    signedFile += pkcs7;
    // The zero fill matters: ExtractAppended refuses a descriptor whose bytes 0, 1 and 3 to 7 are
    // not all zero.
    char descriptor[kAppendedDescriptorSize] = {};
    descriptor[2] = char(kPkeyIdPkcs7);
    // A PKCS#7 of 1500 bytes is stored as 00 00 05 DC in bytes 8 to 11.
    qToBigEndian<quint32>(quint32(pkcs7.size()), descriptor + 8);
    signedFile.append(descriptor, kAppendedDescriptorSize);
    signedFile.append(kAppendedMagic, kAppendedMagicSize);
    return signedFile;
}

namespace detail {

// view() may return less than asked, so the parts are copied together until `length` is reached.
// The caller must keep the range inside the source.
QByteArray SignedBytes::read(qint64 offset, qint64 length) {
    QByteArray bytes;
    bytes.reserve(length);
    for (qint64 done = 0; done < length;) {
        const QByteArrayView part = view(offset + done, length - done);
        bytes.append(part);
        done += part.size();
    }
    return bytes;
}

// Feeds the parts straight from view() without joining them, so a large file is hashed without
// being held in memory. A length of zero or less adds nothing.
void SignedBytes::hash(QCryptographicHash& hash, qint64 offset, qint64 length) {
    for (qint64 done = 0; done < length;) {
        const QByteArrayView part = view(offset + done, length - done);
        hash.addData(part);
        done += part.size();
    }
}

// Without a digest made beforehand, HashedContent returns null and PKCS7_verify reads the content
// through view() instead.
bool SignedBytes::digestOf(qint64, evp_md_ctx_st*) const {
    return false;
}

quint16 SignedBytes::le16(qint64 at) {
    return qFromLittleEndian<quint16>(read(at, 2).constData());
}

quint32 SignedBytes::le32(qint64 at) {
    return qFromLittleEndian<quint32>(read(at, 4).constData());
}

// The size is taken once, and later bounds rest on it. The QFile must stay open as long as this
// object is used, since its descriptor is what gets read.
FileBytes::FileBytes(QFile& file) : descriptor_(file.handle()), size_(file.size()) {}

// Returns at most what is left of the window, and the result holds only until a call that refills
// it. With the window at 0 and a larger file, reading 10 bytes at 262140 gives 4 bytes first; the
// next call, at 262144, loads a new window and gives the other 6.
QByteArrayView FileBytes::view(qint64 offset, qint64 length) {
    if (offset < windowAt_ || offset >= windowAt_ + windowSize_) {
        if (window_.isEmpty())
            window_.resize(kWindowSize);
        const qint64 wanted = std::min(kWindowSize, size_ - offset);
        qint64 got = 0;
        // pread may deliver fewer bytes than asked or be interrupted by a signal, so it is
        // repeated until the window is full.
        while (got < wanted) {
            const ssize_t n = ::pread(descriptor_, window_.data() + got, size_t(wanted - got),
                                      off_t(offset + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw EUnreadable{qt_error_string(errno)};
            if (n == 0)
                throw EUnreadable{QStringLiteral("het bestand werd korter tijdens de controle")};
            got += n;
        }
        windowAt_ = offset;
        windowSize_ = wanted;
    }
    const qint64 at = offset - windowAt_;
    return QByteArrayView(window_).sliced(at, std::min(length, windowSize_ - at));
}

bool ReadPeLayout(SignedBytes& file, PeLayout& layout) {
    const qint64 size = file.size();
    if (size < 0x40 || file.read(0, 2) != "MZ")
        return false;
    const qint64 nt = file.le32(0x3C);
    // The 24 bytes are the 4-byte PE signature and the 20-byte file header, which must both fit
    // before the fields below are read.
    if (nt < 0x40 || nt > size - 24 || file.read(nt, 4) != QByteArrayView("PE\0\0", 4))
        return false;
    const qint64 optionalSize = file.le16(nt + 4 + 16);
    const qint64 opt = nt + 24;
    if (opt + 2 > size)
        return false;
    qint64 countAt = 0;
    switch (file.le16(opt)) {
    case 0x10B:
        countAt = opt + 92;
        break; // PE32
    case 0x20B:
        countAt = opt + 108;
        break; // PE32+
    default:
        return false;
    }
    // The directory count must lie within both the file and the declared optional header. It comes
    // after the checksum field, so that field is then inside the file too.
    if (countAt + 4 > size || countAt + 4 > opt + optionalSize)
        return false;
    layout = PeLayout();
    layout.checksum = opt + 64;
    const qint64 directories = countAt + 4;
    // The security directory is the fifth entry, at index 4, of 8 bytes each. In a PE32 file with
    // `nt` 128, `opt` is 152, the checksum 216, the count 244 and this entry 280.
    const qint64 entry = directories + 4 * 8;
    // When the entry is absent the file still counts as a PE image; ExtractAuthenticode then sees
    // a `securityEntry` of 0 and reports it as not signed.
    if (file.le32(countAt) > 4 && entry + 8 <= opt + optionalSize && entry + 8 <= size) {
        layout.securityEntry = entry;
        layout.tableOffset = file.le32(entry);
        layout.tableSize = file.le32(entry + 4);
    }
    return true;
}

// Leaves out the checksum, the security directory entry and the certificate table, since adding a
// signature changes those. With the checksum at 216 and the entry at 280 it hashes bytes 0 to 215,
// 220 to 279, and 288 up to the table. ExtractAuthenticode must have accepted the layout first, as
// it ensures that the table starts behind the entry.
QByteArray AuthenticodeHash(SignedBytes& file, const PeLayout& layout,
                            QCryptographicHash::Algorithm algorithm) {
    QCryptographicHash hash(algorithm);
    file.hash(hash, 0, layout.checksum);
    file.hash(hash, layout.checksum + 4, layout.securityEntry - layout.checksum - 4);
    const qint64 afterEntry = layout.securityEntry + 8;
    file.hash(hash, afterEntry, qint64(layout.tableOffset) - afterEntry);
    return hash.result();
}

bool EndsInAppendedMagic(SignedBytes& file) {
    // The size is tested first, or a shorter file would give a negative offset.
    return file.size() >= kAppendedMagicSize &&
           file.read(file.size() - kAppendedMagicSize, kAppendedMagicSize) ==
               QByteArrayView(kAppendedMagic, kAppendedMagicSize);
}

Framed ExtractAppended(SignedBytes& file) {
    if (!EndsInAppendedMagic(file))
        return Failure(SignatureStatus::NotSigned, QStringLiteral("geen handtekening"));
    constexpr qint64 trailer = kAppendedDescriptorSize + kAppendedMagicSize;
    if (file.size() < trailer)
        return Failure(SignatureStatus::Malformed,
                       QStringLiteral("beschrijving van de handtekening ontbreekt"));
    const QByteArray descriptor = file.read(file.size() - trailer, kAppendedDescriptorSize);
    const char* d = descriptor.constData();
    const bool zeroes =
        d[0] == 0 && d[1] == 0 && d[3] == 0 && d[4] == 0 && d[5] == 0 && d[6] == 0 && d[7] == 0;
    if (quint8(d[2]) != kPkeyIdPkcs7 || !zeroes)
        return Failure(SignatureStatus::Malformed,
                       QStringLiteral("beschrijving van de handtekening onbekend"));
    const quint32 length = qFromBigEndian<quint32>(d + 8);
    // This bound keeps `contentSize` from going negative; a length that takes up all the rest
    // leaves empty content and is accepted.
    if (length == 0 || length > quint64(file.size() - trailer))
        return Failure(SignatureStatus::Malformed,
                       QStringLiteral("lengte van de handtekening past niet in het bestand"));
    Framed framed;
    // Valid here means that the framing was found, not that the signature holds; VerifySignedData
    // decides that.
    framed.status = SignatureStatus::Valid;
    // A file of 10000 bytes with a PKCS#7 of 1500 has 10000 - 40 - 1500 = 8460 bytes of content.
    framed.contentSize = file.size() - trailer - qint64(length);
    framed.pkcs7 = file.read(framed.contentSize, length);
    return framed;
}

Framed ExtractAuthenticode(SignedBytes& file, const PeLayout& layout) {
    if (layout.securityEntry == 0 || (layout.tableOffset == 0 && layout.tableSize == 0))
        return Failure(SignatureStatus::NotSigned,
                       QStringLiteral("geen Authenticode-handtekening"));
    // Widened to 64 bits so that the sum of offset and size cannot wrap around and match the file
    // size by accident.
    const quint64 offset = layout.tableOffset;
    const quint64 size = layout.tableSize;
    // The table must close the file: bytes behind it would be covered by no hash.
    if (offset < quint64(layout.securityEntry + 8) || offset + size != quint64(file.size()) ||
        size < 8)
        return Failure(
            SignatureStatus::Malformed,
            QStringLiteral("certificatentabel staat niet aan het einde van het bestand"));
    const quint32 length = file.le32(qint64(offset));
    const quint16 revision = file.le16(qint64(offset + 4));
    const quint16 type = file.le16(qint64(offset + 6));
    if (length <= 8 || length > size || (revision != 0x0100 && revision != 0x0200) ||
        type != kWinCertTypePkcsSignedData)
        return Failure(SignatureStatus::Malformed,
                       QStringLiteral("certificaat in de tabel is geen PKCS#7-handtekening"));
    Framed framed;
    framed.status = SignatureStatus::Valid;
    // `length` counts the 8-byte header, so a value of 1512 yields 1504 bytes. These may end in
    // zero padding, which VerifySignedData allows up to 7 bytes.
    framed.pkcs7 = file.read(qint64(offset + 8), qint64(length - 8));
    return framed;
}

} // namespace detail

} // namespace os
