#pragma once
// Component files as the maker publishes them: the component stand-in program with a version
// text appended, signed with kolva-sign by the publisher "tamsolve" under a throwaway root whose
// certificate is written to anchors(). The stand-in is built naming itself as the component
// "vantu2011.exe" of the product "Vantu", file version 1.0.0.0; WithVersion gives it another
// version resource, WithoutVersion none.

#include "support/updater/ThrowawayCa.h"

#include <QTemporaryDir>

namespace kolva::test {

// What the stand-in's version resource says; an empty text leaves its key out.
struct ComponentVersion {
    QString fileVersion = QStringLiteral("1.0.0.0");
    QString originalFilename = QStringLiteral("vantu2011.exe");
    QString internalName = QStringLiteral("vantu2011.exe");
    QString productName = QStringLiteral("Vantu");
};

class SignedComponents {
public:
    // `signTool` is the kolva-sign program.
    explicit SignedComponents(const QString& signTool);

    const TestIdentity& root() const { return root_; }
    const TestIdentity& publisher() const { return publisher_; }
    // The PEM file holding the root certificate, for the ComponentTrustAnchors setting.
    const QString& anchors() const { return anchors_; }
    // The stand-in program itself.
    const QByteArray& program() const { return program_; }

    // The stand-in program with a version resource saying `version` instead of the one it was
    // built with, or with none.
    QByteArray WithVersion(const ComponentVersion& version) const;
    QByteArray WithoutVersion() const;

    // The program with `version` appended, unsigned.
    QByteArray Content(const char* version) const { return Content(program_, version); }
    // `program` (see WithVersion) with `version` appended, unsigned.
    static QByteArray Content(const QByteArray& program, const char* version);
    // `content` signed in the appended form by `signer`.
    QByteArray Sign(const QByteArray& content, const TestIdentity& signer) const;
    // The program with `version` appended, signed by the publisher.
    QByteArray Signed(const char* version) const { return Sign(Content(version), publisher_); }

private:
    // The program with its built version block replaced by `block`, padded with zeros.
    QByteArray WithVersionBlock(const QByteArray& block) const;

    QString signTool_;
    QTemporaryDir dir_;
    TestIdentity root_;
    TestIdentity publisher_;
    QString anchors_;
    QByteArray program_;
};

} // namespace kolva::test
