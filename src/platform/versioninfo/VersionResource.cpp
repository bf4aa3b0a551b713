/*
 * Finds the version block of a program file and looks texts up in it. ReadVersionResource opens
 * the file, tells PE from ELF by its first four bytes and hands the matching reader an ImageFile;
 * both readers pass what they find through CheckedVersionBlock, which checks the root node and
 * trims the data to it. QueryVersionValue then walks such a block from the root, one FindChild per
 * key. ParseNode does the bounds work for both, keeping a node inside the limit it is given.
 */
#include "platform/versioninfo/VersionResource.h"

#include "platform/versioninfo/VersionResource_p.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {
namespace detail {

bool ImageFile::read(quint64 offset, quint64 length, QByteArray& out) const {
    // Subtracting from size_ instead of adding offset and length keeps the test from wrapping
    // round on huge values taken from a file.
    if (offset > size_ || size_ - offset < length || length > quint64(INT32_MAX))
        return false;
    if (!device_.seek(qint64(offset)))
        return false;
    out = device_.read(qint64(length));
    return quint64(out.size()) == length;
}

namespace {

quint64 Align4(quint64 offset) {
    return (offset + 3) & ~quint64(3);
}

// One node of the block: a length, a value length and type, a zero-terminated UTF-16 key, the
// value and the children, each starting on a 32-bit boundary counted from the block's start.
struct Node {
    quint64 end = 0;
    String key;
    quint64 valueStart = 0;
    quint64 valueEnd = 0;
    quint64 childrenStart = 0;
};

bool ParseNode(const QByteArray& block, quint64 start, quint64 limit, Node& node) {
    quint16 length = 0, valueLength = 0, type = 0;
    if (!Field(block, start, length) || !Field(block, start + 2, valueLength) ||
        !Field(block, start + 4, type))
        return false;
    // Six bytes are the three fields just read. A smaller length could not cover them, and
    // FindChild relies on a parsed node moving it forward.
    if (length < 6 || start + length > limit)
        return false;
    node.end = start + length;
    node.key.clear();
    quint64 at = start + 6;
    for (;; at += 2) {
        quint16 unit = 0;
        if (at + 2 > node.end || !Field(block, at, unit))
            return false;
        if (unit == 0)
            break;
        node.key.append(QChar(unit));
    }
    // Text values count 16-bit units, binary ones bytes; producers disagree on the former, so
    // the node's own end bounds the value in any case.
    const quint64 valueBytes = type == 1 ? quint64(valueLength) * 2 : valueLength;
    // Here at stands on the key's zero. For the root, the 15-character key runs from 6 to 36, so
    // the value starts at Align4(38) = 40, and 52 value bytes put the children at 92.
    node.valueStart = std::min(Align4(at + 2), node.end);
    node.valueEnd = std::min(node.valueStart + valueBytes, node.end);
    node.childrenStart = std::min(Align4(node.valueStart + valueBytes), node.end);
    return true;
}

bool FindChild(const QByteArray& block, const Node& parent, const String& key, Node& child) {
    quint64 at = parent.childrenStart;
    while (Align4(at) + 6 <= parent.end) {
        at = Align4(at);
        // A malformed sibling ends the search, since its length is what leads to the next one.
        if (!ParseNode(block, at, parent.end, child))
            return false;
        if (child.key.compare(key, Qt::CaseInsensitive) == 0)
            return true;
        at = child.end;
    }
    return false;
}

// Opens only regular files, and without blocking: a FIFO or device named by a caller must not
// hang the lookup.
bool OpenRegularFile(const String& fileName, QFile& file) {
    const int fd =
        ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // A successful open hands the descriptor over to file; after a failed one it is still this
    // function's to close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace

QByteArray CheckedVersionBlock(const QByteArray& data) {
    Node root;
    if (!ParseNode(data, 0, quint64(data.size()), root) || root.key != u"VS_VERSION_INFO")
        return {};
    return data.left(qsizetype(root.end));
}

} // namespace detail

QByteArray ReadVersionResource(const String& fileName) {
    QFile file;
    if (fileName.isEmpty() || !detail::OpenRegularFile(fileName, file))
        return {};
    const detail::ImageFile image(file);
    QByteArray magic;
    if (!image.read(0, 4, magic))
        return {};
    if (magic.startsWith("MZ"))
        return detail::VersionFromPe(image);
    // The literal is split because E is a hex digit and would otherwise be taken into the escape
    // before it.
    if (magic == "\x7F"
                 "ELF")
        return detail::VersionFromElf(image);
    return {};
}

bool QueryVersionValue(const QByteArray& block, const String& subBlock, String& value) {
    detail::Node node;
    if (!detail::ParseNode(block, 0, quint64(block.size()), node))
        return false;
    const QStringList path = subBlock.split(u'\\', Qt::SkipEmptyParts);
    if (path.isEmpty())
        return false;
    for (const String& key : path) {
        // FindChild reads the parent's end while it fills the child, so the two must be separate
        // nodes.
        detail::Node child;
        if (!detail::FindChild(block, node, key, child))
            return false;
        node = child;
    }
    String text;
    for (quint64 at = node.valueStart; at + 2 <= node.valueEnd; at += 2) {
        quint16 unit = 0;
        detail::Field(block, at, unit);
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    value = text;
    return true;
}

} // namespace os
