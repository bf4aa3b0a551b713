// The version resource of one of our own ELF programs: the contents of the section the build
// fills with a VS_VERSIONINFO block (see cmake/KolvaVersion.cmake).

#include "platform/versioninfo/VersionResource.h"
#include "platform/versioninfo/VersionResource_p.h"

#include <algorithm>
#include <cstring>

namespace os::detail {
namespace {

constexpr quint32 ShtNobits = 8;
constexpr quint16 ShnXindex = 0xFFFF;

// Where the fields of the ELF header and of a section header lie in each class.
struct ElfLayout {
    quint64 shoff, shentsize, shnum, shstrndx;               // in the file header
    quint64 minEntrySize, offsetField, sizeField, linkField; // in a section header
    bool wide;                                               // 64-bit addresses and sizes
};

// The offset field follows four 4-byte fields in a 32-bit section header, hence 16; in a 64-bit
// one the flags and address take 8 bytes each, which moves it to 24.
constexpr ElfLayout Elf32{0x20, 0x2E, 0x30, 0x32, 40, 16, 20, 24, false};
constexpr ElfLayout Elf64{0x28, 0x3A, 0x3C, 0x3E, 64, 24, 32, 40, true};

struct SectionHeader {
    quint32 name = 0;
    quint32 type = 0;
    quint64 offset = 0;
    quint64 size = 0;
    quint32 link = 0;
};

// versionBlock first takes the layout, byte order, table offset and entry size from the file
// header; section and address decode with them and give wrong results before that. The image is
// held by reference and must outlive this object.
class ElfImage {
public:
    explicit ElfImage(const ImageFile& image) : image_(image) {}

    QByteArray versionBlock();

private:
    // Reads a field that is 8 bytes wide in 64-bit files and 4 in 32-bit ones, widening the
    // latter.
    bool address(const QByteArray& data, quint64 at, quint64& value) const {
        if (layout_.wide)
            return Field(data, at, value, bigEndian_);
        quint32 narrow = 0;
        const bool ok = Field(data, at, narrow, bigEndian_);
        value = narrow;
        return ok;
    }
    bool section(quint64 index, SectionHeader& header) const;
    bool hasName(const SectionHeader& strings, quint32 name, const char* wanted) const;

    const ImageFile& image_;
    ElfLayout layout_ = Elf64;
    bool bigEndian_ = false;
    quint64 tableOffset_ = 0;
    quint64 entrySize_ = 0;
};

bool ElfImage::section(quint64 index, SectionHeader& header) const {
    QByteArray raw;
    // Bounding the index by how many entries could fit in the file keeps the product below from
    // overflowing. entrySize_ is at least minEntrySize by now, so the division is never by zero.
    if (index > (image_.size() / entrySize_) ||
        !image_.read(tableOffset_ + index * entrySize_, layout_.minEntrySize, raw))
        return false;
    return Field(raw, 0, header.name, bigEndian_) && Field(raw, 4, header.type, bigEndian_) &&
           address(raw, layout_.offsetField, header.offset) &&
           address(raw, layout_.sizeField, header.size) &&
           Field(raw, layout_.linkField, header.link, bigEndian_);
}

bool ElfImage::hasName(const SectionHeader& strings, quint32 name, const char* wanted) const {
    // The terminating zero is part of the comparison, so a longer section name that merely begins
    // with the wanted one does not match.
    const quint64 length = std::strlen(wanted) + 1;
    QByteArray raw;
    if (name > strings.size || strings.size - name < length ||
        !image_.read(strings.offset + name, length, raw))
        return false;
    return std::memcmp(raw.constData(), wanted, length) == 0;
}

QByteArray ElfImage::versionBlock() {
    QByteArray header;
    // A 32-bit header is 52 bytes, so a tiny 32-bit file may hold fewer than 64. A 64-bit file
    // that short fails at the field reads below.
    if (!image_.read(0, 64, header) && !image_.read(0, 52, header))
        return {};
    const char elfClass = header.at(4), data = header.at(5);
    if ((elfClass != 1 && elfClass != 2) || (data != 1 && data != 2))
        return {};
    layout_ = elfClass == 1 ? Elf32 : Elf64;
    bigEndian_ = data == 2;
    quint16 entrySize = 0, count16 = 0, namesIndex16 = 0;
    if (!address(header, layout_.shoff, tableOffset_) ||
        !Field(header, layout_.shentsize, entrySize, bigEndian_) ||
        !Field(header, layout_.shnum, count16, bigEndian_) ||
        !Field(header, layout_.shstrndx, namesIndex16, bigEndian_))
        return {};
    // A table offset of zero means there is no section table. Entries may be larger than the
    // layout needs, as entrySize_ is the stride between them, but not smaller.
    if (tableOffset_ == 0 || tableOffset_ >= image_.size() || entrySize < layout_.minEntrySize)
        return {};
    entrySize_ = entrySize;

    // Files with very many sections keep the real count and name-table index in section 0.
    SectionHeader first;
    if (!section(0, first))
        return {};
    const quint64 count = count16 != 0 ? count16 : first.size;
    const quint64 namesIndex = namesIndex16 == ShnXindex ? first.link : namesIndex16;
    SectionHeader names;
    if (namesIndex >= count || !section(namesIndex, names) || names.type == ShtNobits)
        return {};

    // Section 0 is the reserved empty entry. The first section with the wanted name decides the
    // result, even if its block proves malformed.
    for (quint64 i = 1; i < count; ++i) {
        SectionHeader candidate;
        if (!section(i, candidate))
            return {};
        if (candidate.type == ShtNobits || !hasName(names, candidate.name, VersionSectionName))
            continue;
        QByteArray contents;
        // A block's length field cannot exceed 65535, so a larger section is read only that far,
        // and CheckedVersionBlock trims what follows the block.
        if (!image_.read(candidate.offset, std::min(candidate.size, MaxVersionBlock), contents))
            return {};
        return CheckedVersionBlock(contents);
    }
    return {};
}

} // namespace

QByteArray VersionFromElf(const ImageFile& image) {
    return ElfImage(image).versionBlock();
}

} // namespace os::detail
