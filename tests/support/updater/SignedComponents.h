#pragma once
// Component files as the maker publishes them: the component stand-in program with a version
// text appended, signed with kolva-sign by the publisher "tamsolve" under a throwaway root whose
// certificate is written to anchors(). The stand-in is built with file version 1.0.0.0;
// WithFileVersion gives it another one, or none.

#include "support/updater/ThrowawayCa.h"

#include <QTemporaryDir>

namespace kolva::test {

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

    // The stand-in program with a version resource of file version `fileVersion` ("2.0.0.0")
    // instead of the one it was built with; an empty `fileVersion` leaves it without one.
    QByteArray WithFileVersion(const QString& fileVersion) const;

    // The program with `version` appended, unsigned.
    QByteArray Content(const char* version) const { return Content(program_, version); }
    // `program` (see WithFileVersion) with `version` appended, unsigned.
    static QByteArray Content(const QByteArray& program, const char* version);
    // `content` signed in the appended form by `signer`.
    QByteArray Sign(const QByteArray& content, const TestIdentity& signer) const;
    // The program with `version` appended, signed by the publisher.
    QByteArray Signed(const char* version) const { return Sign(Content(version), publisher_); }

private:
    QString signTool_;
    QTemporaryDir dir_;
    TestIdentity root_;
    TestIdentity publisher_;
    QString anchors_;
    QByteArray program_;
};

} // namespace kolva::test
