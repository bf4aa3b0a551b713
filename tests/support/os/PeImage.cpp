/*
 * Builds a small PE32 or PE32+ image byte by byte in a zero-filled buffer, so fields that are not
 * written stay zero. BuildPeImage collects the resources, lets ResourceSection lay them out as a
 * .rsrc section, then writes the headers, the section table and the section contents at fixed
 * offsets. The resource section comes first because its size decides the size of the image and
 * goes into several header fields. The Put helpers store little-endian values whatever the host's
 * byte order.
 */
#include "support/os/PeImage.h"

#include <QList>
#include <QString>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace kolva::test {
namespace {

constexpr quint32 HighBit = 0x80000000u;
constexpr int FileAlignment = 0x200;

// Overwrites two bytes in place and does not grow the array: the caller must have sized it to at
// least `at` + 2. memcpy allows odd offsets.
void Put16(QByteArray& b, qsizetype at, quint16 v) {
    v = qToLittleEndian(v);
    std::memcpy(b.data() + at, &v, 2);
}
void Put32(QByteArray& b, qsizetype at, quint32 v) {
    v = qToLittleEndian(v);
    std::memcpy(b.data() + at, &v, 4);
}
void Put64(QByteArray& b, qsizetype at, quint64 v) {
    v = qToLittleEndian(v);
    std::memcpy(b.data() + at, &v, 8);
}
// Rounds up to a multiple of `to` and leaves exact multiples alone: Align(324, 8) is 331 / 8 * 8 =
// 328.
qsizetype Align(qsizetype n, qsizetype to) {
    return (n + to - 1) / to * to;
}

struct Resource {
    quint32 type;     // an id, or 0 with a name
    QString typeName; // for a named type
    quint16 language;
    QByteArray data;
};

// The three-level resource tree (type, name 1, language) followed by the data, as the section
// holds it at `rva`.
QByteArray ResourceSection(QList<Resource> resources, quint32 rva) {
    // Named entries come first, then ids in ascending order.
    std::stable_sort(resources.begin(), resources.end(), [](const Resource& a, const Resource& b) {
        // Two named types both carry type 0, so the stable sort keeps them in the order they were
        // added.
        if (a.typeName.isEmpty() != b.typeName.isEmpty())
            return !a.typeName.isEmpty();
        return a.type < b.type;
    });
    const qsizetype n = resources.size();
    // Per type: a directory header and its one entry for the name level, then the same for the
    // language level, 48 bytes together.
    const qsizetype root = 0, perType = 16 + 8 + 16 + 8;
    const qsizetype firstType = 16 + 8 * n;
    const qsizetype firstDataEntry = firstType + perType * n;
    // With four resources the types start at 48, the data entries at 240 and the name strings at
    // 304.
    qsizetype at = firstDataEntry + 16 * n;
    QList<qsizetype> nameAt(n), dataAt(n);
    for (qsizetype i = 0; i < n; ++i) {
        if (!resources[i].typeName.isEmpty()) {
            nameAt[i] = at;
            // A name is a 16-bit length followed by UTF-16 units without a terminator: nine
            // characters take 20 bytes, so 304 moves on to 324.
            at = Align(at + 2 + 2 * resources[i].typeName.size(), 4);
        }
    }
    for (qsizetype i = 0; i < n; ++i) {
        // Data starts after the last name, on an 8-byte boundary: 324 becomes 328.
        dataAt[i] = Align(at, 8);
        at = dataAt[i] + resources[i].data.size();
    }
    QByteArray s(Align(at, FileAlignment), '\0');

    qsizetype named = 0;
    for (const Resource& r : resources)
        named += r.typeName.isEmpty() ? 0 : 1;
    // The directory header counts named and id entries separately, and a reader relies on the
    // named ones standing first.
    Put16(s, root + 12, quint16(named));
    Put16(s, root + 14, quint16(n - named));
    for (qsizetype i = 0; i < n; ++i) {
        const Resource& r = resources[i];
        const qsizetype typeDir = firstType + perType * i, languageDir = typeDir + 24;
        const qsizetype entry = root + 16 + 8 * i;
        if (r.typeName.isEmpty()) {
            Put32(s, entry, r.type);
        } else {
            // The high bit says that the rest is the offset of a name string, not an id.
            Put32(s, entry, quint32(nameAt[i]) | HighBit);
            Put16(s, nameAt[i], quint16(r.typeName.size()));
            for (qsizetype c = 0; c < r.typeName.size(); ++c)
                Put16(s, nameAt[i] + 2 + 2 * c, r.typeName[c].unicode());
        }
        // Here the high bit marks a subdirectory. The language entry below leaves it clear, which
        // makes it point to a data entry, the leaf of the tree.
        Put32(s, entry + 4, quint32(typeDir) | HighBit);
        Put16(s, typeDir + 14, 1);
        Put32(s, typeDir + 16, 1); // name id 1
        Put32(s, typeDir + 20, quint32(languageDir) | HighBit);
        Put16(s, languageDir + 14, 1);
        Put32(s, languageDir + 16, r.language);
        Put32(s, languageDir + 20, quint32(firstDataEntry + 16 * i));
        // Offsets inside the tree count from the start of the section, but a data entry holds an
        // RVA, hence the added `rva`.
        Put32(s, firstDataEntry + 16 * i, rva + quint32(dataAt[i]));
        Put32(s, firstDataEntry + 16 * i + 4, quint32(r.data.size()));
        Put32(s, firstDataEntry + 16 * i + 8, 1252);
        std::memcpy(s.data() + dataAt[i], r.data.constData(), size_t(r.data.size()));
    }
    return s;
}

} // namespace

QByteArray BuildPeImage(const PeImageOptions& options) {
    using namespace PeLayout;
    const bool withResources = !options.versionBlock.isEmpty();
    QList<Resource> resources;
    if (withResources) {
        resources.append({16, {}, options.language, options.versionBlock});
        if (options.otherResources) {
            resources.append({3, {}, 0x0409, QByteArray(40, '\x11')});
            resources.append({24, {}, 0x0409, QByteArray("<assembly/>")});
            // Added last, yet sorted to the front as a named type; the icon (3) also precedes the
            // version (16).
            resources.append({0, QStringLiteral("KOLVADATA"), 0x0413, QByteArray(8, '\x22')});
        }
    }
    const QByteArray rsrc = withResources ? ResourceSection(resources, ResourceRva) : QByteArray();

    // The optional header's fixed part, 112 or 96 bytes, plus 16 data directories of 8 bytes.
    const int optionalSize = options.pe32Plus ? 240 : 224;
    const int sectionCount = withResources ? 2 : 1;
    QByteArray image(ResourceFileOffset + rsrc.size(), '\0');
    image[0] = 'M';
    image[1] = 'Z';
    Put32(image, 0x3C, NtHeaderOffset);
    std::memcpy(image.data() + NtHeaderOffset, "PE\0\0", 4);
    const qsizetype coff = NtHeaderOffset + 4;
    Put16(image, coff, options.pe32Plus ? 0x8664 : 0x014C);
    Put16(image, coff + 2, quint16(sectionCount));
    Put16(image, coff + 16, quint16(optionalSize));
    Put16(image, coff + 18, options.pe32Plus ? 0x0022 : 0x0102);

    const qsizetype opt = coff + 20;
    // Headers, .text and .rsrc take one 0x1000 page each, so the resource section has to stay
    // within 0x1000 bytes.
    const quint32 imageSize = withResources ? 0x3000 : 0x2000;
    Put16(image, opt, options.pe32Plus ? 0x20B : 0x10B);
    Put32(image, opt + 4, FileAlignment); // size of code
    Put32(image, opt + 16, 0x1000);       // entry point
    Put32(image, opt + 20, 0x1000);       // base of code
    // PE32+ drops the base-of-data field and widens the image base to 8 bytes, so it starts four
    // bytes earlier.
    if (options.pe32Plus)
        Put64(image, opt + 24, 0x140000000ull);
    else
        Put32(image, opt + 28, 0x400000);
    Put32(image, opt + 32, 0x1000); // section alignment
    Put32(image, opt + 36, FileAlignment);
    Put16(image, opt + 40, 6); // operating system 6.0
    Put16(image, opt + 48, 6); // subsystem 6.0
    Put32(image, opt + 56, imageSize);
    Put32(image, opt + 60, FileAlignment); // size of headers
    Put16(image, opt + 68, 2);             // Windows GUI
    // The four stack and heap sizes are 8 bytes wide in PE32+, which moves the directory count 16
    // bytes on.
    const qsizetype directories = opt + (options.pe32Plus ? 108 : 92);
    Put32(image, directories, 16);
    if (withResources) {
        // Directory 2 is the resource table; the 4 skips the directory count.
        Put32(image, directories + 4 + 2 * 8, ResourceRva);
        Put32(image, directories + 4 + 2 * 8 + 4, quint32(rsrc.size()));
    }

    // Even two 40-byte section headers end before 0x200: at 0x1C8 for PE32 and 0x1D8 for PE32+.
    const qsizetype table = opt + optionalSize;
    std::memcpy(image.data() + table, ".text", 5);
    Put32(image, table + 8, 1);
    Put32(image, table + 12, 0x1000);
    Put32(image, table + 16, FileAlignment);
    Put32(image, table + 20, FileAlignment);
    Put32(image, table + 36, 0x60000020); // code, execute, read
    // File offset 0x200 is mapped at RVA 0x1000, the entry point.
    image[FileAlignment] = '\xC3';
    if (withResources) {
        std::memcpy(image.data() + table + 40, ".rsrc", 5);
        Put32(image, table + 48, quint32(rsrc.size()));
        Put32(image, table + 52, ResourceRva);
        Put32(image, table + 56, quint32(rsrc.size()));
        Put32(image, table + 60, ResourceFileOffset);
        Put32(image, table + 76, 0x40000040); // initialised data, read
        std::memcpy(image.data() + ResourceFileOffset, rsrc.constData(), size_t(rsrc.size()));
    }
    return image;
}

} // namespace kolva::test
