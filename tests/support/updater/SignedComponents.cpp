#include "support/updater/SignedComponents.h"

#include "support/TestEnvironment.h"

namespace kolva::test {

SignedComponents::SignedComponents(const QString& signTool)
    : signTool_(signTool), root_(MakeRoot(QStringLiteral("Kolva Test Root"))),
      publisher_(Issue(root_, QStringLiteral("tamsolve"))),
      anchors_(WritePem(dir_.filePath(QStringLiteral("anchors.pem")), root_.certPem)),
      program_(ReadFile(HelperProgram(QStringLiteral("component-standin")))) {}

QByteArray SignedComponents::Content(const char* version) const {
    return program_ + "\n" + version + "\n";
}

QByteArray SignedComponents::Sign(const QByteArray& content, const TestIdentity& signer) const {
    return SignWithTool(signTool_, dir_.path(), content, signer);
}

} // namespace kolva::test
