#include "support/updater/SignedComponents.h"

#include "platform/versioninfo/VersionResource.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace kolva::test {

// The initialisers run in the order the header declares the fields: dir_ must exist before
// anchors_ is written into it, and root_ before publisher_ is issued from it.
SignedComponents::SignedComponents(const QString& signTool)
    : signTool_(signTool), root_(MakeRoot(QStringLiteral("Kolva Test Root"))),
      publisher_(Issue(root_, QStringLiteral("tamsolve"))),
      anchors_(WritePem(dir_.filePath(QStringLiteral("anchors.pem")), root_.certPem)),
      program_(ReadFile(HelperProgram(QStringLiteral("component-standin")))) {}

QByteArray SignedComponents::Content(const QByteArray& program, const char* version) {
    return program + "\n" + version + "\n";
}

QByteArray SignedComponents::WithVersion(const ComponentVersion& version) const {
    os::VersionInfoContents contents;
    if (!version.fileVersion.isEmpty()) {
        EXPECT_TRUE(os::ParseVersionNumber(version.fileVersion, contents.fileVersion));
    }
    contents.productVersion = contents.fileVersion;
    os::VersionStringTable dutch{QStringLiteral("041304E4"), {}};
    const QPair<QString, QString> strings[] = {
        {QStringLiteral("FileVersion"), version.fileVersion},
        {QStringLiteral("InternalName"), version.internalName},
        {QStringLiteral("OriginalFilename"), version.originalFilename},
        {QStringLiteral("ProductName"), version.productName}};
    for (const auto& string : strings)
        if (!string.second.isEmpty())
            dutch.strings.append(string);
    contents.stringTables = {dutch};
    return WithVersionBlock(os::BuildVersionInfo(contents));
}

QByteArray SignedComponents::WithoutVersion() const {
    return WithVersionBlock(QByteArray());
}

// The block the build placed in the program's version section is overwritten in place, so that
// the program itself stays intact.
QByteArray SignedComponents::WithVersionBlock(const QByteArray& block) const {
    const QByteArray built =
        os::ReadVersionResource(HelperProgram(QStringLiteral("component-standin")));
    // An empty search text would be found at position 0, so a missing resource is turned into -1
    // here.
    const qsizetype at = built.isEmpty() ? -1 : program_.indexOf(built);
    EXPECT_GE(at, 0) << "the component stand-in carries no version resource";
    EXPECT_LE(block.size(), built.size());
    if (at < 0)
        return program_;
    QByteArray program = program_;
    // Zero padding keeps the file size and all later offsets unchanged: a 300-byte block in a
    // 400-byte slot gets 100 zeros.
    program.replace(at, built.size(), block.leftJustified(built.size(), '\0', true));
    return program;
}

QByteArray SignedComponents::Sign(const QByteArray& content, const TestIdentity& signer) const {
    return SignWithTool(signTool_, dir_.path(), content, signer);
}

} // namespace kolva::test
