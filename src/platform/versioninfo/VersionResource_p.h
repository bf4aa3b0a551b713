#pragma once
// Shared by the readers of version resources: checked random access to an image file and the
// checks every found block passes.

#include <QByteArray>
#include <QIODevice>
#include <QtEndian>
#include <cstring>

namespace os::detail {

// Largest block a VS_VERSIONINFO can be: its length is a 16-bit field.
inline constexpr quint64 MaxVersionBlock = 0xFFFF;

// Random access to an image with every range checked against its size, so that a truncated or
// hostile file can only make a read fail.
class ImageFile {
public:
    explicit ImageFile(QIODevice& device) : device_(device), size_(quint64(device.size())) {}

    quint64 size() const { return size_; }

    // Reads exactly `length` bytes at `offset` into `out`; false when the range leaves the file.
    bool read(quint64 offset, quint64 length, QByteArray& out) const;

private:
    QIODevice& device_;
    quint64 size_;
};

// Integer fields of a header held in memory; false when the field lies outside `data`.
template <typename T>
bool Field(const QByteArray& data, quint64 offset, T& value, bool bigEndian = false) {
    if (offset > quint64(data.size()) || quint64(data.size()) - offset < sizeof(T))
        return false;
    T raw;
    // GCC's optimiser follows an empty `data` into QByteArray's one-byte shared empty buffer and
    // warns about a read that the size check above has already ruled out.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
    std::memcpy(&raw, data.constData() + offset, sizeof(T));
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    value = bigEndian ? qFromBigEndian(raw) : qFromLittleEndian(raw);
    return true;
}

// `data` cut to the length its own header gives, when it holds a VS_VERSIONINFO block; empty
// otherwise.
QByteArray CheckedVersionBlock(const QByteArray& data);

QByteArray VersionFromPe(const ImageFile& image);
QByteArray VersionFromElf(const ImageFile& image);

} // namespace os::detail
