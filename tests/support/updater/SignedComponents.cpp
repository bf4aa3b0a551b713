#include "support/updater/SignedComponents.h"

#include "platform/os/VersionResource.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace kolva::test {

SignedComponents::SignedComponents(const QString& signTool)
    : signTool_(signTool), root_(MakeRoot(QStringLiteral("Kolva Test Root"))),
      publisher_(Issue(root_, QStringLiteral("tamsolve"))),
      anchors_(WritePem(dir_.filePath(QStringLiteral("anchors.pem")), root_.certPem)),
      program_(ReadFile(HelperProgram(QStringLiteral("component-standin")))) {}

QByteArray SignedComponents::Content(const QByteArray& program, const char* version) {
    return program + "\n" + version + "\n";
}

// The block the build placed in the program's version section is overwritten in place, padded
// with zeros to its size, so that the program itself stays intact.
QByteArray SignedComponents::WithFileVersion(const QString& fileVersion) const {
    const QByteArray built =
        os::ReadVersionResource(HelperProgram(QStringLiteral("component-standin")));
    const qsizetype at = built.isEmpty() ? -1 : program_.indexOf(built);
    EXPECT_GE(at, 0) << "the component stand-in carries no version resource";
    if (at < 0)
        return program_;
    QByteArray block;
    if (!fileVersion.isEmpty()) {
        os::VersionInfoContents contents;
        EXPECT_TRUE(os::ParseVersionNumber(fileVersion, contents.fileVersion));
        contents.productVersion = contents.fileVersion;
        contents.stringTables = {
            {QStringLiteral("041304E4"), {{QStringLiteral("FileVersion"), fileVersion}}}};
        block = os::BuildVersionInfo(contents);
        EXPECT_LE(block.size(), built.size());
    }
    QByteArray program = program_;
    program.replace(at, built.size(), block.leftJustified(built.size(), '\0', true));
    return program;
}

QByteArray SignedComponents::Sign(const QByteArray& content, const TestIdentity& signer) const {
    return SignWithTool(signTool_, dir_.path(), content, signer);
}

} // namespace kolva::test
