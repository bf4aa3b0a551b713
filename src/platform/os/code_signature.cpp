/*
 * Finds PKCS#7 signatures in files, either appended behind the content and closed by a descriptor
 * and a magic, or held in the certificate table of a PE image. Checking a file by name maps or
 * reads its bytes and hands them to the overload that takes bytes. For a PE image ReadPeLayout
 * comes first, then ExtractAuthenticode, which checks the table's range, and AuthenticodeHash
 * relies on that check. AppendSignature writes the form that ExtractAppended reads, so the two
 * must change together. Failures come back as a status with a reason.
 */
#include "platform/os/code_signature.h"

#include "platform/os/code_signature_p.h"
#include "platform/os/install_paths.h"
#include "platform/os/settings.h"

#include <QFile>
#include <QtEndian>
#include <cstring>

namespace os {

namespace {

constexpr quint8 kPkeyIdPkcs7 = 2;
constexpr quint16 kWinCertTypePkcsSignedData = 0x0002;

// Does no range check, so the caller must have made sure that two bytes exist at `at`. Reading
// through a pointer keeps it independent of alignment.
quint16 Le16(const QByteArray& data, qsizetype at) {
    return qFromLittleEndian<quint16>(data.constData() + at);
}

quint32 Le32(const QByteArray& data, qsizetype at) {
    return qFromLittleEndian<quint32>(data.constData() + at);
}

// Leaves `pkcs7` empty and `contentSize` 0, so a failed result carries no part of the file.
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
    return policy;
}

SignatureCheck VerifyCodeSignature(const String& fileName, const SignaturePolicy& policy) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        SignatureCheck check;
        check.status = SignatureStatus::Unreadable;
        check.reason = QStringLiteral("bestand niet te openen: ") + file.errorString();
        return check;
    }
    // A mapping spares a copy of a large component; a file that cannot be mapped (empty, or
    // not a regular file) is read instead.
    const qint64 size = file.size();
    if (uchar* mapped = size > 0 ? file.map(0, size) : nullptr) {
        const QByteArray view =
            QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), size);
        // `view` borrows the mapped memory without owning it, so the mapping has to stay until the
        // check has returned. Unmapping earlier would leave the check reading memory that is gone.
        SignatureCheck check = VerifyCodeSignature(view, policy);
        file.unmap(mapped);
        return check;
    }
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got before a failure, so the error state has to be asked for.
    // Otherwise a partly read file would be checked as if it were complete.
    if (file.error() != QFileDevice::NoError) {
        SignatureCheck check;
        check.status = SignatureStatus::Unreadable;
        check.reason = QStringLiteral("bestand niet te lezen: ") + file.errorString();
        return check;
    }
    return VerifyCodeSignature(bytes, policy);
}

// The layout is thrown away. An image without a security directory entry still counts as PE.
bool IsPeImage(const QByteArray& file) {
    detail::PeLayout layout;
    return detail::ReadPeLayout(file, layout);
}

bool HasAppendedSignature(const QByteArray& file) {
    return file.endsWith(QByteArrayView(kAppendedMagic, kAppendedMagicSize));
}

// Builds content, signature, descriptor, magic, in that order. With 1000 bytes of content and a
// 300-byte signature, descriptor bytes 8 to 11 hold 00 00 01 2C, and ExtractAppended finds the
// content size again as 1000. Apart from the length and the type in byte 2 the descriptor stays
// zero, which the reader insists on.
QByteArray AppendSignature(const QByteArray& content, const QByteArray& pkcs7) {
    QByteArray signedFile = content;
    signedFile.reserve(content.size() + pkcs7.size() + kAppendedDescriptorSize +
                       kAppendedMagicSize);
    signedFile += pkcs7;
    char descriptor[kAppendedDescriptorSize] = {};
    descriptor[2] = char(kPkeyIdPkcs7);
    qToBigEndian<quint32>(quint32(pkcs7.size()), descriptor + 8);
    signedFile.append(descriptor, kAppendedDescriptorSize);
    signedFile.append(kAppendedMagic, kAppendedMagicSize);
    return signedFile;
}

namespace detail {

bool ReadPeLayout(const QByteArray& file, PeLayout& layout) {
    if (file.size() < 0x40 || !file.startsWith("MZ"))
        return false;
    const qsizetype nt = Le32(file, 0x3C);
    // The 24 bytes are the PE signature (4) and the file header (20). With that room assured, the
    // optional header's size can be read next without another check.
    if (nt < 0x40 || nt > file.size() - 24 || std::memcmp(file.constData() + nt, "PE\0\0", 4) != 0)
        return false;
    const qsizetype optionalSize = Le16(file, nt + 4 + 16);
    const qsizetype opt = nt + 24;
    if (opt + 2 > file.size())
        return false;
    // Position of the directory count, which differs because PE32+ has wider fields. With the PE
    // header at 128 the optional header starts at 152, so the count is at 244 for PE32 and at 260
    // for PE32+.
    qsizetype countAt = 0;
    switch (Le16(file, opt)) {
    case 0x10B:
        countAt = opt + 92;
        break; // PE32
    case 0x20B:
        countAt = opt + 108;
        break; // PE32+
    default:
        return false;
    }
    // The count must lie both in the file and in the optional header's stated size. This also
    // covers the CheckSum field, which lies in front of the count in both formats.
    if (countAt + 4 > file.size() || countAt + 4 > opt + optionalSize)
        return false;
    layout = PeLayout();
    layout.checksum = opt + 64;
    const qsizetype directories = countAt + 4;
    const qsizetype entry = directories + 4 * 8;
    // The security directory has index 4, so the count must be at least 5. For a PE32+ optional
    // header at 152 its entry is at 264 + 32 = 296. If it does not fit, `securityEntry` stays 0
    // and the file is still accepted as a PE image.
    if (Le32(file, countAt) > 4 && entry + 8 <= opt + optionalSize && entry + 8 <= file.size()) {
        layout.securityEntry = entry;
        layout.tableOffset = Le32(file, entry);
        layout.tableSize = Le32(file, entry + 4);
    }
    return true;
}

// Needs a layout with a security entry and a table starting at or behind the end of that entry, as
// ExtractAuthenticode establishes. Otherwise the slice lengths below would be negative. The three
// ranges leave out the 4 bytes of the CheckSum and the 8 bytes of the entry.
QByteArray AuthenticodeHash(const QByteArray& file, const PeLayout& layout,
                            QCryptographicHash::Algorithm algorithm) {
    QCryptographicHash hash(algorithm);
    const QByteArrayView bytes(file);
    hash.addData(bytes.first(layout.checksum));
    hash.addData(bytes.sliced(layout.checksum + 4, layout.securityEntry - layout.checksum - 4));
    const qsizetype afterEntry = layout.securityEntry + 8;
    hash.addData(bytes.sliced(afterEntry, qsizetype(layout.tableOffset) - afterEntry));
    return hash.result();
}

Framed ExtractAppended(const QByteArray& file) {
    if (!HasAppendedSignature(file))
        return Failure(SignatureStatus::NotSigned, QStringLiteral("geen handtekening"));
    constexpr qsizetype trailer = kAppendedDescriptorSize + kAppendedMagicSize;
    if (file.size() < trailer)
        return Failure(SignatureStatus::Malformed,
                       QStringLiteral("beschrijving van de handtekening ontbreekt"));
    // `d` points at the descriptor, which directly precedes the magic at the end of the file.
    const char* d = file.constData() + file.size() - trailer;
    const bool zeroes =
        d[0] == 0 && d[1] == 0 && d[3] == 0 && d[4] == 0 && d[5] == 0 && d[6] == 0 && d[7] == 0;
    if (quint8(d[2]) != kPkeyIdPkcs7 || !zeroes)
        return Failure(SignatureStatus::Malformed,
                       QStringLiteral("beschrijving van de handtekening onbekend"));
    const quint32 length = qFromBigEndian<quint32>(d + 8);
    // Compared with what lies in front of the trailer, so that the subtraction for `contentSize`
    // cannot go below zero. A length equal to that room is accepted and means empty content.
    if (length == 0 || length > quint64(file.size() - trailer))
        return Failure(SignatureStatus::Malformed,
                       QStringLiteral("lengte van de handtekening past niet in het bestand"));
    Framed framed;
    framed.status = SignatureStatus::Valid;
    framed.contentSize = file.size() - trailer - qsizetype(length);
    framed.pkcs7 = file.mid(framed.contentSize, length);
    return framed;
}

Framed ExtractAuthenticode(const QByteArray& file, const PeLayout& layout) {
    // A missing entry and an entry of zeroes both mean unsigned. If just one of the two values is
    // zero, the checks below report a malformed file.
    if (layout.securityEntry == 0 || (layout.tableOffset == 0 && layout.tableSize == 0))
        return Failure(SignatureStatus::NotSigned,
                       QStringLiteral("geen Authenticode-handtekening"));
    const quint64 offset = layout.tableOffset;
    const quint64 size = layout.tableSize;
    // The table must close the file: bytes behind it would be covered by no hash.
    if (offset < quint64(layout.securityEntry + 8) || offset + size != quint64(file.size()) ||
        size < 8)
        return Failure(
            SignatureStatus::Malformed,
            QStringLiteral("certificatentabel staat niet aan het einde van het bestand"));
    // The certificate's length counts its own 8-byte header, hence the refusal of 8 or less. A
    // length of 1008 at offset 4096 gives 1000 bytes of PKCS#7 starting at 4104.
    const quint32 length = Le32(file, qsizetype(offset));
    const quint16 revision = Le16(file, qsizetype(offset + 4));
    const quint16 type = Le16(file, qsizetype(offset + 6));
    if (length <= 8 || length > size || (revision != 0x0100 && revision != 0x0200) ||
        type != kWinCertTypePkcsSignedData)
        return Failure(SignatureStatus::Malformed,
                       QStringLiteral("certificaat in de tabel is geen PKCS#7-handtekening"));
    Framed framed;
    framed.status = SignatureStatus::Valid;
    framed.pkcs7 = file.mid(qsizetype(offset + 8), qsizetype(length - 8));
    return framed;
}

} // namespace detail

} // namespace os
