#pragma once
// Certificates made at test time for the code-signature tests: a throwaway root, intermediates
// and signers, kept as PEM, and an Authenticode signer for PE images.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

namespace kolva::test {

// A key with its certificate, both PEM.
struct TestIdentity {
    QByteArray keyPem;
    QByteArray certPem;
};

struct CertificateOptions {
    bool ca = false;         // basicConstraints CA:TRUE with keyCertSign
    bool codeSigning = true; // extendedKeyUsage codeSigning (leaf only)
    bool keyUsage = true;    // keyUsage digitalSignature (leaf) / keyCertSign (CA)
    int validFromDays = -1;  // days from now
    int validUntilDays = 30; // days from now
    // The extendedKeyUsage in openssl's configuration words ("serverAuth", "critical,
    // timeStamping"), instead of the one `codeSigning` chooses (leaf) or none (CA).
    QByteArray extendedKeyUsage = {};
    bool extensions = true; // false: no extension at all, whatever the above say
};

// A self-signed root with common name `commonName`, valid from `validFromDays` (from now) for ten
// years.
TestIdentity MakeRoot(const QString& commonName, int validFromDays = -1);
// A certificate for a fresh key, with subject common name `commonName`, issued by `issuer`.
TestIdentity Issue(const TestIdentity& issuer, const QString& commonName,
                   const CertificateOptions& options = {});

// A CRL (PEM) of `issuer` that revokes the certificates `revokedPem`, issued a day ago and next
// updated in `nextUpdateDays` days (negative: a list past its next update).
QByteArray MakeCrl(const TestIdentity& issuer, const QList<QByteArray>& revokedPem,
                   int nextUpdateDays = 30);

// Writes `pem` to `path`; fails the test on error. Returns `path`.
QString WritePem(const QString& path, const QByteArray& pem);

// `content` signed in the appended form by the kolva-sign program at `tool`, as the maker signs
// a component; scratch files go to `folder`. Fails the test when the tool fails.
QByteArray SignWithTool(const QString& tool, const QString& folder, const QByteArray& content,
                        const TestIdentity& signer);

// Makes the DER time-stamp token for a signature value.
using TokenMaker = std::function<QByteArray(const QByteArray& signatureValue)>;

// `image` (a PE image without a certificate table) signed the Authenticode way by `signer`,
// carrying `chain`: the image is padded to eight bytes, its hash put into an
// SpcIndirectDataContent and a WIN_CERTIFICATE with the PKCS#7 appended and entered in the
// security directory. With `timestamp`, the signer carries the token it makes.
QByteArray AuthenticodeSign(const QByteArray& image, const TestIdentity& signer,
                            const QList<QByteArray>& chainPem = {},
                            const TokenMaker& timestamp = {});

// A time-stamping authority made with OpenSSL's TS_RESP_CTX: `tsa` (whose certificate carries the
// critical extended key usage timeStamping) answers at the time `at`. The DER TimeStampResp to
// the DER TimeStampReq `query`.
QByteArray AnswerTimestampQuery(const TestIdentity& tsa, const QByteArray& query,
                                const QDateTime& at);
// The DER time-stamp token of `tsa` at `at` over `data` (its SHA-256).
QByteArray MakeTimestampToken(const TestIdentity& tsa, const QByteArray& data, const QDateTime& at);
// A file signed in the appended form with the token that `timestamp` makes for its signature
// value in the signer's time-stamp attribute (replacing none: the file carries none yet).
QByteArray StampAppended(const QByteArray& signedFile, const TokenMaker& timestamp);

} // namespace kolva::test
