/*
 * Reads a component's name, product and version texts from its version block and compares them
 * with what is expected. ReadComponentIdentity fetches the block once and fills the struct; the
 * member functions then work on those stored texts without opening the file again.
 */
#include "updater/ComponentIdentity.h"

#include "platform/rtl/FileName.h"
#include "platform/versioninfo/VersionResource.h"

namespace vantu {
namespace {

String Value(const QByteArray& block, const char* key) {
    String value;
    // The result is not needed: a failed lookup leaves value empty, so a missing entry and an
    // empty one look alike.
    os::QueryVersionValue(
        block, QStringLiteral("\\StringFileInfo\\041304E4\\") + QLatin1String(key), value);
    return value;
}

bool SameText(const String& a, const String& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace

bool ComponentIdentity::NamesFile(const String& componentFile) const {
    return SameText(fileName, rtl::ExtractFileName(componentFile));
}

bool ComponentIdentity::NamesProduct() const {
    return SameText(productName, ComponentProductName);
}

bool ComponentIdentity::ReadVersion(std::array<quint16, 4>& number) const {
    return !fileVersion.isEmpty() && os::ParseVersionNumber(fileVersion, number);
}

ComponentIdentity ReadComponentIdentity(const String& fileName) {
    ComponentIdentity identity;
    const QByteArray block = os::ReadVersionResource(fileName);
    if (block.isEmpty())
        return identity;
    // Set for any block found, even when the Dutch table holds none of the texts below.
    identity.hasVersionResource = true;
    identity.fileName = Value(block, "OriginalFilename");
    if (identity.fileName.isEmpty())
        identity.fileName = Value(block, "InternalName");
    identity.productName = Value(block, "ProductName");
    identity.fileVersion = Value(block, "FileVersion");
    return identity;
}

} // namespace vantu
