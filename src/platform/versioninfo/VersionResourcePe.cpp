// The version resource of a PE image: the resource directory's RT_VERSION entry, its first name
// and first language, mapped from its RVA to a file offset through the section table.

#include "platform/versioninfo/VersionResource_p.h"

#include <QList>
#include <algorithm>
#include <optional>

namespace os::detail {
namespace {

constexpr quint32 RtVersion = 16;
constexpr quint32 HighBit = 0x80000000u;
constexpr quint16 Pe32Magic = 0x10B;
constexpr quint16 Pe32PlusMagic = 0x20B;
constexpr quint32 ResourceDirectoryIndex = 2;

struct Section {
    quint32 virtualAddress = 0;
    quint32 rawSize = 0;
    quint32 rawOffset = 0;
};

// versionBlock calls readHeaders first: the sections and the resource range stored there are what
// fileOffset and findEntry work from. The image is held by reference and must outlive this object.
class PeImage {
public:
    explicit PeImage(const ImageFile& image) : image_(image) {}

    QByteArray versionBlock();

private:
    bool readHeaders();
    // The file offset of `length` bytes at `rva`, when all of them lie in one section's data.
    bool fileOffset(quint64 rva, quint64 length, quint64& offset) const;
    bool readRva(quint64 rva, quint64 length, QByteArray& out) const;
    // The OffsetToData of the first entry of the directory at `directory` (relative to the
    // resource section) whose id is `id`, or of its very first entry when `id` is absent.
    bool findEntry(quint32 directory, std::optional<quint32> id, quint32& target) const;

    const ImageFile& image_;
    QList<Section> sections_;
    quint32 resourceRva_ = 0;
    quint32 resourceSize_ = 0;
};

bool PeImage::readHeaders() {
    QByteArray dos;
    quint32 ntOffset = 0;
    if (!image_.read(0, 64, dos) || !Field(dos, 0x3C, ntOffset))
        return false;
    QByteArray nt;
    quint16 sectionCount = 0, optionalSize = 0, magic = 0;
    // The 24 bytes are the 4-byte signature and the 20-byte file header, so offsets 6 and 20 are 2
    // and 16 within that header. The signature's length is spelled out because its zeros would end
    // a plain string early.
    if (!image_.read(ntOffset, 24, nt) || !nt.startsWith(QByteArray("PE\0\0", 4)) ||
        !Field(nt, 6, sectionCount) || !Field(nt, 20, optionalSize))
        return false;
    QByteArray optional;
    if (!image_.read(quint64(ntOffset) + 24, optionalSize, optional) || !Field(optional, 0, magic))
        return false;
    // The directory count lies 16 bytes later in PE32+: four stack and heap sizes grow from 4 to 8
    // bytes, while the wider image base takes the place of a dropped field. The resource entry is
    // thus at 112 or 128.
    quint64 countAt = 0;
    if (magic == Pe32Magic)
        countAt = 92;
    else if (magic == Pe32PlusMagic)
        countAt = 108;
    else
        return false;
    quint32 directoryCount = 0;
    const quint64 entryAt = countAt + 4 + ResourceDirectoryIndex * 8;
    if (!Field(optional, countAt, directoryCount) || directoryCount <= ResourceDirectoryIndex ||
        !Field(optional, entryAt, resourceRva_) || !Field(optional, entryAt + 4, resourceSize_))
        return false;
    if (resourceRva_ == 0 || resourceSize_ == 0)
        return false;

    QByteArray table;
    if (!image_.read(quint64(ntOffset) + 24 + optionalSize, quint64(sectionCount) * 40, table))
        return false;
    // The table was read whole, 40 bytes per section, so these field reads cannot fall outside it.
    for (quint16 i = 0; i < sectionCount; ++i) {
        Section section;
        const quint64 at = quint64(i) * 40;
        Field(table, at + 12, section.virtualAddress);
        Field(table, at + 16, section.rawSize);
        Field(table, at + 20, section.rawOffset);
        sections_.append(section);
    }
    return true;
}

bool PeImage::fileOffset(quint64 rva, quint64 length, quint64& offset) const {
    for (const Section& s : sections_) {
        if (rva < s.virtualAddress)
            continue;
        const quint64 into = rva - s.virtualAddress;
        // Measured against the raw size, as memory beyond it has no bytes in the file. With a
        // section at 0x5000, rawOffset 0x1200 and rawSize 0x800, RVA 0x5010 maps to 0x1210.
        if (into < s.rawSize && s.rawSize - into >= length) {
            offset = s.rawOffset + into;
            return true;
        }
    }
    return false;
}

bool PeImage::readRva(quint64 rva, quint64 length, QByteArray& out) const {
    quint64 offset = 0;
    return fileOffset(rva, length, offset) && image_.read(offset, length, out);
}

bool PeImage::findEntry(quint32 directory, std::optional<quint32> id, quint32& target) const {
    QByteArray header;
    quint16 named = 0, ids = 0;
    if (directory > resourceSize_ || !readRva(quint64(resourceRva_) + directory, 16, header) ||
        !Field(header, 12, named) || !Field(header, 14, ids))
        return false;
    // Named entries come first, then those with ids, 8 bytes each in one array. Adding in 32 bits
    // keeps the two 16-bit counts from wrapping.
    const quint32 count = quint32(named) + ids;
    if (count == 0)
        return false;
    QByteArray entries;
    if (!readRva(quint64(resourceRva_) + directory + 16, quint64(count) * 8, entries))
        return false;
    for (quint32 i = 0; i < count; ++i) {
        quint32 name = 0;
        Field(entries, quint64(i) * 8, name);
        // With its high bit set the first field points to a name, so it must not be compared as an
        // id. The target keeps its own high bit for the caller to judge.
        if (!id || (!(name & HighBit) && name == *id)) {
            Field(entries, quint64(i) * 8 + 4, target);
            return true;
        }
    }
    return false;
}

QByteArray PeImage::versionBlock() {
    if (!readHeaders())
        return {};
    // Each step below needs the offset found by the one before it. A set high bit marks a
    // subdirectory and is masked off before use: 0x80000018 leads to the directory at 0x18.
    quint32 names = 0, languages = 0, dataEntry = 0;
    // Type and name lead to subdirectories, the language to a data entry.
    if (!findEntry(0, RtVersion, names) || !(names & HighBit) ||
        !findEntry(names & ~HighBit, std::nullopt, languages) || !(languages & HighBit) ||
        !findEntry(languages & ~HighBit, std::nullopt, dataEntry) || (dataEntry & HighBit))
        return {};
    QByteArray entry;
    quint32 dataRva = 0, dataSize = 0;
    if (dataEntry > resourceSize_ || !readRva(quint64(resourceRva_) + dataEntry, 16, entry) ||
        !Field(entry, 0, dataRva) || !Field(entry, 4, dataSize))
        return {};
    QByteArray data;
    // Unlike the directory offsets, the address in the data entry is an RVA of its own, so
    // resourceRva_ is not added.
    if (!readRva(dataRva, std::min<quint64>(dataSize, MaxVersionBlock), data))
        return {};
    return CheckedVersionBlock(data);
}

} // namespace

QByteArray VersionFromPe(const ImageFile& image) {
    return PeImage(image).versionBlock();
}

} // namespace os::detail
