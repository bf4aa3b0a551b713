// RFC 3161 time-stamps in code signatures: a time-stamping authority made at test time answers
// over HTTP (kolva-sign sign --timestamp) or makes tokens in-process, at a time of the test's
// choosing, so that a signature made while the publisher's certificate was valid can be checked
// after it expired.

#include "ComponentSigner.h"
#include "platform/registry/InstallPaths.h"
#include "platform/registry/Registry.h"
#include "platform/signing/CodeSignature.h"
#include "support/TestEnvironment.h"
#include "support/http/LoopbackHttpServer.h"
#include "support/os/PeImage.h"
#include "support/updater/ThrowawayCa.h"

#include <QTemporaryDir>
#include <QTextStream>
#include <atomic>
#include <gtest/gtest.h>

namespace {

using kolva::test::CertificateOptions;
using kolva::test::HttpAnswer;
using kolva::test::Issue;
using kolva::test::MakeRoot;
using kolva::test::TestIdentity;
using kolva::test::WritePem;
using os::SignatureStatus;

// Both arguments are day offsets from today, negative for the past: Valid(-20, -10) describes a
// certificate that ran out ten days ago. The extended key usage is empty unless given, as it is
// for the time-stamping authorities.
CertificateOptions Valid(int fromDays, int untilDays, const QByteArray& extendedKeyUsage = {}) {
    CertificateOptions options;
    options.validFromDays = fromDays;
    options.validUntilDays = untilDays;
    options.extendedKeyUsage = extendedKeyUsage;
    return options;
}

// Reads the clock on each call, milliseconds included, so two calls with the same argument give
// different instants. A time that is needed again later has to be kept in a variable.
QDateTime DaysFromNow(int days) {
    return QDateTime::currentDateTimeUtc().addDays(days);
}

// The publisher's PKI, and two time-stamping authorities: one under the time-stamping anchors,
// one under a root nobody trusts. The authorities answer over HTTP at the time `at`.
struct Pki {
    // Members are initialised in the order they are declared, so this folder must come before the
    // PEM files written into it, and each root before the certificates it issues.
    QTemporaryDir dir;
    TestIdentity root = MakeRoot(QStringLiteral("Kolva Test Root"), -100);
    TestIdentity publisher = Issue(root, QStringLiteral("tamsolve"));
    // Same name and root as `publisher`, but valid from 20 to 10 days ago: a time-stamp of 15 days
    // ago falls inside that period, one of today after it.
    TestIdentity expired = Issue(root, QStringLiteral("tamsolve"), Valid(-20, -10));
    TestIdentity tsaRoot = MakeRoot(QStringLiteral("Kolva Test TSA Root"), -100);
    // Valid from 60 days ago to 30 days ahead, which covers the times the tests stamp at: 15 days
    // ago, yesterday, today and tomorrow. A failing case is therefore not caused by the
    // authority's own validity period.
    TestIdentity tsa =
        Issue(tsaRoot, QStringLiteral("Kolva Test TSA"), Valid(-60, 30, "critical,timeStamping"));
    // This root is not written to an anchors file, so a token from `strangerTsa` has a chain that
    // ends nowhere the policy knows.
    TestIdentity strangerRoot = MakeRoot(QStringLiteral("Stranger TSA Root"), -100);
    TestIdentity strangerTsa = Issue(strangerRoot, QStringLiteral("Stranger TSA"),
                                     Valid(-60, 30, "critical,timeStamping"));
    QString anchors = WritePem(dir.filePath(QStringLiteral("anchors.pem")), root.certPem);
    QString tsaAnchors = WritePem(dir.filePath(QStringLiteral("tsa-anchors.pem")), tsaRoot.certPem);
    // The same root as in `anchors`, followed by a revocation list that names both signers.
    // Swapping only this file into a policy changes the outcome through revocation and nothing
    // else.
    QString revokedAnchors =
        WritePem(dir.filePath(QStringLiteral("revoked.pem")),
                 root.certPem + kolva::test::MakeCrl(root, {publisher.certPem, expired.certPem}));
    // Seconds since the epoch, read by the responder at every request. A test sets it before it
    // signs; the value stays in place for later requests until it is set again.
    std::atomic<qint64> at{0};
    // Declared last and so destroyed first: its responder uses `tsa` and `at`, which must outlive
    // it.
    kolva::test::LoopbackHttpServer server;

    Pki() {
        // The responder keeps `this`, so the object has to stay at one address for as long as the
        // server runs.
        server.setResponderFor("/tsa", [this](const QByteArray&, const QByteArray& query) {
            return HttpAnswer::Status(
                200, "OK",
                kolva::test::AnswerTimestampQuery(tsa, query, QDateTime::fromSecsSinceEpoch(at)));
        });
        // Two ways for an authority to fail: an HTTP error, and a successful answer whose body is
        // not a time-stamp.
        server.setAnswerFor("/down", HttpAnswer::Status(503, "Service Unavailable"));
        server.setAnswerFor("/garbage", HttpAnswer::Status(200, "OK", "no time-stamp"));
    }

    // Returns a new policy on each call, so a test can replace one of the anchors files without
    // affecting the others.
    os::SignaturePolicy policy() const {
        os::SignaturePolicy policy{anchors, QStringLiteral("tamsolve")};
        policy.timestampAnchorsFile = tsaAnchors;
        return policy;
    }
};

// One Pki serves the whole suite, so its folder, server and clock are shared between tests. A test
// must not rely on the value of `at` that another one left behind, and files it writes into the
// folder need names of their own.
class SignatureTimestampTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { pki_ = new Pki; }
    static void TearDownTestSuite() {
        // Stops the server and removes the folder with all keys and certificates.
        delete pki_;
        pki_ = nullptr;
    }

    // Writes the signer's key and certificate to files, as SignInput takes paths. The counter
    // gives every call its own pair in the shared folder: the first writes signer-1.key and
    // signer-1.crt, the second signer-2.key and signer-2.crt.
    static SignInput Input(const TestIdentity& signer) {
        static int serial = 0;
        const QString stem = pki_->dir.filePath(QStringLiteral("signer-%1").arg(++serial));
        SignInput input;
        input.keyFile = WritePem(stem + QStringLiteral(".key"), signer.keyPem);
        input.certFile = WritePem(stem + QStringLiteral(".crt"), signer.certPem);
        return input;
    }

    // `content_` signed by `signer` in the appended form, time-stamped over HTTP at `at`.
    static QByteArray SignStamped(const TestIdentity& signer, const QDateTime& at) {
        // Must precede SignComponent, because the authority is asked during signing and answers
        // with the time it finds here.
        pki_->at = at.toSecsSinceEpoch();
        SignInput input = Input(signer);
        input.timestampUrl = pki_->server.url(QStringLiteral("/tsa"));
        return SignComponent(content_, input);
    }

    static inline Pki* pki_ = nullptr;
    // The literal is split because a hexadecimal escape takes in every hex digit that follows: in
    // one piece, the E of ELF would become part of the escape. The result is 15 bytes of text
    // followed by 2000 times 'x'.
    static inline const QByteArray content_ = QByteArray("\x7F"
                                                         "ELF component ") +
                                              QByteArray(2000, 'x');
};

// Both forms, each time-stamped in every way that matters.
TEST_F(SignatureTimestampTest, AHoldingTimeStampChecksTheChainAtItsTime) {
    // Halfway through the period of the `expired` certificate, which ran from 20 to 10 days ago.
    const QDateTime whileValid = DaysFromNow(-15);
    const QDateTime now = DaysFromNow(0);
    const QString untrustedTsa = QStringLiteral("tijdstempeldienst niet vertrouwd: ");
    const QString otherSignature =
        QStringLiteral("tijdstempel ongeldig: de tijdstempel hoort niet bij deze handtekening");
    const QString expiredChain =
        QStringLiteral("keten niet vertrouwd: een certificaat is verlopen");
    // What the token is made over: nothing because there is no token, the file's own signature
    // value, or unrelated bytes.
    enum class Over { None, Own, Other };
    // Each row gives the signer, the token and the expected outcome. `reason` is the full text
    // about the chain, and empty means the signature is valid. `held` tells whether the check
    // reports a time, which is separate from the verdict: a token made after expiry holds, yet the
    // chain fails at its time. Conversely, a rejected token leaves a signer that is still valid
    // unharmed, with only `timestampReason` filled.
    const struct {
        const char* name;
        TestIdentity signer;
        const TestIdentity* tsa;
        QDateTime at;
        Over over;
        bool revoked; // the trust anchors' CRL revokes the signers
        QString reason;
        bool held;
        QString timestampReason; // its start
    } cases[] = {
        {"valid, time-stamped now",
         pki_->publisher,
         &pki_->tsa,
         now,
         Over::Own,
         false,
         {},
         true,
         {}},
        {"expired, time-stamped while valid",
         pki_->expired,
         &pki_->tsa,
         whileValid,
         Over::Own,
         false,
         {},
         true,
         {}},
        {"expired, no time-stamp",
         pki_->expired,
         nullptr,
         {},
         Over::None,
         false,
         expiredChain,
         false,
         {}},
        {"expired, time-stamped after it expired",
         pki_->expired,
         &pki_->tsa,
         now,
         Over::Own,
         false,
         expiredChain,
         true,
         {}},
        {"expired, time-stamped by an untrusted authority", pki_->expired, &pki_->strangerTsa,
         whileValid, Over::Own, false, expiredChain, false, untrustedTsa},
        {"valid, time-stamped by an untrusted authority",
         pki_->publisher,
         &pki_->strangerTsa,
         now,
         Over::Own,
         false,
         {},
         false,
         untrustedTsa},
        {"expired, a time-stamp over another signature", pki_->expired, &pki_->tsa, whileValid,
         Over::Other, false, expiredChain, false, otherSignature},
        {"valid, a time-stamp from the future",
         pki_->publisher,
         &pki_->tsa,
         DaysFromNow(1),
         Over::Own,
         false,
         {},
         false,
         QStringLiteral("de tijd van de tijdstempel ligt in de toekomst")},
        {"revoked, time-stamped while valid",
         pki_->expired,
         &pki_->tsa,
         whileValid,
         Over::Own,
         true,
         QStringLiteral("keten niet vertrouwd: het certificaat \"tamsolve\" van de ondertekenaar "
                        "is ingetrokken"),
         true,
         {}},
    };
    for (const auto& c : cases) {
        // Dereferences `c.tsa`, which is null in the row without a time-stamp. The maker may
        // therefore only be passed on when `over` is not None, as both expressions below take care
        // of.
        const kolva::test::TokenMaker stamp = [&c](const QByteArray& signatureValue) {
            return kolva::test::MakeTimestampToken(
                *c.tsa, c.over == Over::Own ? signatureValue : QByteArray("another signature"),
                c.at);
        };
        const QByteArray appended = SignComponent(content_, Input(c.signer));
        // The appended form is signed first and stamped afterwards; the PE image gets the maker,
        // or an empty one, while it is signed. Both files must give the same result for a row.
        const QByteArray files[] = {
            c.over == Over::None ? appended : kolva::test::StampAppended(appended, stamp),
            kolva::test::AuthenticodeSign(kolva::test::BuildPeImage({}), c.signer, {},
                                          c.over == Over::None ? kolva::test::TokenMaker()
                                                               : stamp)};
        os::SignaturePolicy policy = pki_->policy();
        if (c.revoked)
            policy.trustAnchorsFile = pki_->revokedAnchors;
        for (const QByteArray& file : files) {
            const os::SignatureCheck check = os::VerifyCodeSignature(file, policy);
            EXPECT_EQ(check.status,
                      c.reason.isEmpty() ? SignatureStatus::Valid : SignatureStatus::Untrusted)
                << c.name;
            EXPECT_EQ(check.reason, c.reason) << c.name;
            // A token that was passed over must leave no time behind, otherwise a caller could
            // take it for the time the chain was checked at.
            EXPECT_EQ(check.timestamp.isValid(), c.held) << c.name;
            // Compared in whole seconds, since `c.at` still carries the milliseconds of the clock.
            if (c.held) {
                EXPECT_EQ(check.timestamp.toSecsSinceEpoch(), c.at.toSecsSinceEpoch()) << c.name;
            }
            // With no text expected the reason must be empty; otherwise only its start is
            // compared, because the row for an unknown authority ends in a colon with more text
            // after it.
            EXPECT_TRUE(c.timestampReason.isEmpty()
                            ? check.timestampReason.isEmpty()
                            : check.timestampReason.startsWith(c.timestampReason))
                << c.name << ": " << check.timestampReason.toStdString();
        }
    }
}

// A time-stamp the loader cannot check is passed over, saying why.
TEST_F(SignatureTimestampTest, AnUncheckableTimeStampIsPassedOver) {
    const QByteArray good = SignStamped(pki_->expired, DaysFromNow(-15));
    // Shows that the file is valid with both anchors files present, so the Untrusted result below
    // comes from the missing time-stamping anchors alone.
    ASSERT_TRUE(os::VerifyCodeSignature(good, pki_->policy()).valid());
    os::SignaturePolicy noAnchors = pki_->policy();
    noAnchors.timestampAnchorsFile = pki_->dir.filePath(QStringLiteral("absent.pem"));
    // The maker ignores the signature value and returns five fixed bytes, with the length given
    // explicitly. The signer here is the one that is still valid, so the signature keeps its Valid
    // status without the token.
    const QByteArray damaged = kolva::test::StampAppended(
        SignComponent(content_, Input(pki_->publisher)),
        [](const QByteArray&) { return QByteArray("\x30\x03\x02\x01\x01", 5); });
    const struct {
        const char* name;
        QByteArray file;
        os::SignaturePolicy policy;
        SignatureStatus status;
        QString timestampReason;
    } cases[] = {
        {"no time-stamping anchors", good, noAnchors, SignatureStatus::Untrusted,
         QStringLiteral("geen vertrouwde tijdstempelcertificaten in ") +
             noAnchors.timestampAnchorsFile},
        {"not a token", damaged, pki_->policy(), SignatureStatus::Valid,
         QStringLiteral("tijdstempel onleesbaar")},
    };
    // Without a usable token the chain is judged as if there were none: the expired signer fails,
    // the current one passes. The reason is compared in full here, not by its start.
    for (const auto& c : cases) {
        const os::SignatureCheck check = os::VerifyCodeSignature(c.file, c.policy);
        EXPECT_EQ(check.status, c.status) << c.name << ": " << check.reason.toStdString();
        EXPECT_FALSE(check.timestamp.isValid()) << c.name;
        EXPECT_EQ(check.timestampReason, c.timestampReason) << c.name;
    }
}

// Runs the command in-process. Normal output and error messages go to the same stream, so one
// string holds both, and the exit code comes back through `code`.
QString RunTool(const QStringList& args, int& code) {
    QString out;
    QTextStream stream(&out);
    code = RunSignCommand(args, stream, stream);
    stream.flush();
    return out;
}

// kolva-sign asks the authority over HTTP, and verify shows the time the chain was checked at.
TEST_F(SignatureTimestampTest, TheToolTimeStampsAndShowsTheTime) {
    // Has to exist before the first command runs, so that the tool reads an empty registry instead
    // of the machine's settings.
    const kolva::test::TempRegistry registry;
    const SignInput input = Input(pki_->publisher);
    const QString file = pki_->dir.filePath(QStringLiteral("tool-component"));
    const QString plain = pki_->dir.filePath(QStringLiteral("tool-plain")); // stays unsigned
    const QDateTime at = QDateTime::fromSecsSinceEpoch(DaysFromNow(-1).toSecsSinceEpoch());
    pki_->at = at.toSecsSinceEpoch();
    // Both lists end in an option that still lacks its value: each row adds the authority's URL or
    // the anchors file, and then the file to work on.
    const QStringList sign = {QStringLiteral("sign"), QStringLiteral("--key"),
                              input.keyFile,          QStringLiteral("--cert"),
                              input.certFile,         QStringLiteral("--timestamp")};
    const QStringList verify = {QStringLiteral("verify"), QStringLiteral("--anchors"),
                                pki_->anchors, QStringLiteral("--timestamp-anchors")};
    // The order of the rows matters: the verify rows read the file that the first row signed. With
    // the publisher's root passed as time-stamping anchors the token is ignored, but the exit code
    // stays 0 because the signer's certificate is still valid today.
    const struct {
        const char* name;
        QStringList args;
        int code;
        QString output; // a part of it
    } cases[] = {
        {"sign", sign + QStringList{pki_->server.url(QStringLiteral("/tsa")), file}, 0,
         QStringLiteral("Ondertekend met tijdstempel: ") + file},
        {"verify", verify + QStringList{pki_->tsaAnchors, file}, 0,
         QStringLiteral("Tijdstempel: ") + at.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss")) +
             QStringLiteral(" UTC (de keten is op dat tijdstip gecontroleerd)\n")},
        {"verify, another authority trusted", verify + QStringList{pki_->anchors, file}, 0,
         QStringLiteral("Tijdstempel genegeerd: tijdstempeldienst niet vertrouwd: ")},
        {"an authority that is down",
         sign + QStringList{pki_->server.url(QStringLiteral("/down")), plain}, 2,
         QStringLiteral("FOUT: tijdstempeldienst ") + pki_->server.url(QStringLiteral("/down")) +
             QStringLiteral(" geeft geen antwoord: HTTP/1.1 503 Service Unavailable")},
        {"an answer that is no time-stamp",
         sign + QStringList{pki_->server.url(QStringLiteral("/garbage")), plain}, 2,
         QStringLiteral("FOUT: onleesbaar antwoord van tijdstempeldienst ")},
    };
    kolva::test::WriteFile(file, content_);
    kolva::test::WriteFile(plain, content_);
    for (const auto& c : cases) {
        // Starts at a value that no row expects, so a command that sets no code fails the
        // comparison.
        int code = -1;
        const QString output = RunTool(c.args, code);
        EXPECT_EQ(code, c.code) << c.name << ": " << output.toStdString();
        EXPECT_TRUE(output.contains(c.output)) << c.name << ": " << output.toStdString();
    }
    // A signing that gets no usable time-stamp must leave the component byte for byte as it was,
    // not signed without a stamp.
    EXPECT_EQ(kolva::test::ReadFile(plain), content_);
}

TEST_F(SignatureTimestampTest, TheAnchorsComeFromTheSettingsWithAShippedDefault) {
    // Begins without settings, so the first check sees the default path.
    const kolva::test::TempRegistry registry;
    EXPECT_EQ(os::ComponentSignaturePolicy().timestampAnchorsFile,
              QString::fromUtf8(os::kKolvaConfigFolder) + QStringLiteral("/timestamp-anchors.pem"));
    TRegistry reg;
    reg.setRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\SOFTWARE\\tamsolve\\kolva"), true));
    reg.WriteString(QStringLiteral("ComponentTimestampAnchors"), QStringLiteral("/opt/tsa.pem"));
    // The policy is built from the registry on every call, so the new value counts without a
    // restart.
    EXPECT_EQ(os::ComponentSignaturePolicy().timestampAnchorsFile, QStringLiteral("/opt/tsa.pem"));
}

} // namespace
