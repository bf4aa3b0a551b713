/*
 * Checks the verification of signed files in two forms: a signature appended to arbitrary content,
 * and Authenticode inside a PE image. Pki builds a set of certificates once per suite,
 * SignAppended and AuthenticodeSign use them to make signed files, and VerifyCodeSignature judges
 * the result against a policy of trust anchors, publisher and CRL folder. Tables of cases then
 * damage the file, the chain or the policy in one respect at a time and compare status and Dutch
 * reason. The later tests feed the same bytes through memory, disk and SignatureStream, and run
 * the signing command with its exit codes.
 */
#include "platform/signing/CodeSignature.h"

#include "ComponentSigner.h"
#include "platform/registry/InstallPaths.h"
#include "platform/registry/Registry.h"
#include "platform/rtl/Exception.h"
#include "platform/signing/OpenSslErrors.h"
#include "platform/signing/SignatureStream.h"
#include "support/TestEnvironment.h"
#include "support/os/PeImage.h"
#include "support/updater/ThrowawayCa.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtEndian>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <vector>

namespace {

using kolva::test::CertificateOptions;
using kolva::test::Issue;
using kolva::test::MakeRoot;
using kolva::test::TestIdentity;
using kolva::test::WritePem;
using os::SignatureStatus;

// One throwaway PKI for the whole suite: a root, an intermediate, and signers good and bad.
struct Pki {
    // The order of the members matters: they are initialized from top to bottom, `anchors` writes
    // into this folder, and each issued certificate needs its issuer to exist already.
    QTemporaryDir dir;
    TestIdentity root = MakeRoot(QStringLiteral("Kolva Test Root"));
    TestIdentity intermediate = Issue(root, QStringLiteral("Kolva Test Intermediate"), Ca());
    TestIdentity publisher = Issue(intermediate, QStringLiteral("tamsolve"));
    TestIdentity stranger = Issue(intermediate, QStringLiteral("Someone Else"));
    // Has the expected publisher's name, as otherRooted below does. The name check would accept
    // them, so a refusal can come only from the missing trust.
    TestIdentity selfSigned = MakeRoot(QStringLiteral("tamsolve"));
    TestIdentity otherRoot = MakeRoot(QStringLiteral("Other Root"));
    TestIdentity otherRooted = Issue(otherRoot, QStringLiteral("tamsolve"));
    TestIdentity mailOnly = Issue(intermediate, QStringLiteral("tamsolve"), MailOnly());
    TestIdentity expired = Issue(intermediate, QStringLiteral("tamsolve"), Expired());
    // Issued without the CA option and then used as an issuer all the same, which makes underLeaf
    // a certificate with an improper parent.
    TestIdentity notACa = Issue(intermediate, QStringLiteral("Just A Leaf"));
    TestIdentity underLeaf = Issue(notACa, QStringLiteral("tamsolve"));
    TestIdentity bare = Issue(intermediate, QStringLiteral("tamsolve"), NoExtensions());
    TestIdentity serverOnly = Issue(intermediate, QStringLiteral("tamsolve"), Usage("serverAuth"));
    TestIdentity codeAndServer =
        Issue(intermediate, QStringLiteral("tamsolve"), Usage("serverAuth,codeSigning"));
    TestIdentity serverCa = Issue(root, QStringLiteral("Kolva Server CA"), Ca("serverAuth"));
    TestIdentity underServerCa = Issue(serverCa, QStringLiteral("tamsolve"));
    TestIdentity codeCa = Issue(root, QStringLiteral("Kolva Code CA"), Ca("codeSigning"));
    TestIdentity underCodeCa = Issue(codeCa, QStringLiteral("tamsolve"));
    TestIdentity anyCa = Issue(root, QStringLiteral("Kolva Any CA"), Ca("anyExtendedKeyUsage"));
    TestIdentity underAnyCa = Issue(anyCa, QStringLiteral("tamsolve"));
    // Holds the root alone. A signature therefore has to carry the intermediate certificates that
    // lead to it, which is what the `chain` arguments below are for.
    QString anchors = WritePem(dir.filePath(QStringLiteral("anchors.pem")), root.certPem);

    // Returns a fresh policy with the anchors and the publisher; a test that needs CRLs sets the
    // folder on its own copy.
    os::SignaturePolicy policy() const { return {anchors, QStringLiteral("tamsolve")}; }

    // Without an argument the CA names no extended usage, which puts no limit on what may be
    // issued below it.
    static CertificateOptions Ca(const QByteArray& extendedKeyUsage = {}) {
        CertificateOptions options;
        options.ca = true;
        options.extendedKeyUsage = extendedKeyUsage;
        return options;
    }
    static CertificateOptions Usage(const QByteArray& extendedKeyUsage) {
        CertificateOptions options;
        options.extendedKeyUsage = extendedKeyUsage;
        return options;
    }
    static CertificateOptions NoExtensions() {
        CertificateOptions options;
        options.extensions = false;
        return options;
    }
    static CertificateOptions MailOnly() {
        CertificateOptions options;
        options.codeSigning = false;
        return options;
    }
    static CertificateOptions Expired() {
        CertificateOptions options;
        // The validity ran from 20 days ago to 10 days ago, so the certificate has expired
        // whatever day the test runs.
        options.validFromDays = -20;
        options.validUntilDays = -10;
        return options;
    }
};

class CodeSignatureTest : public ::testing::Test {
protected:
    // AuthenticodeTest inherits these two functions, so its suite builds a Pki of its own. Tests
    // in one suite share the same object and files, so they must use different file names or
    // rewrite a file before relying on it.
    static void SetUpTestSuite() { pki_ = new Pki; }
    static void TearDownTestSuite() {
        delete pki_;
        pki_ = nullptr;
    }

    // `content` signed in the appended form by kolva-sign's signer.
    static QByteArray SignAppended(const QByteArray& content, const TestIdentity& signer,
                                   const QList<QByteArray>& chain = {}) {
        // Numbers the key and certificate files, so that a later call does not overwrite those of
        // an earlier one in the shared folder.
        static int serial = 0;
        const QString stem = pki_->dir.filePath(QString::number(++serial));
        SignInput input;
        input.keyFile = WritePem(stem + QStringLiteral(".key"), signer.keyPem);
        input.certFile = WritePem(stem + QStringLiteral(".crt"), signer.certPem);
        for (int i = 0; i < chain.size(); ++i)
            input.chainFiles.append(WritePem(stem + QStringLiteral("-%1.pem").arg(i), chain[i]));
        return SignComponent(content, input);
    }

    // Gives the status alone, for bytes in memory and the standard policy; tests that also compare
    // the reason call VerifyCodeSignature themselves.
    static SignatureStatus Check(const QByteArray& file) {
        return os::VerifyCodeSignature(file, pki_->policy()).status;
    }

    static inline Pki* pki_ = nullptr;
    // The literal is split because a hex escape takes in as many hex digits as follow, and the E
    // of ELF is one. The prefix has 15 bytes, so the content is 3015 bytes long and the offset 100
    // that tests change lies among the x's.
    const QByteArray content_ = QByteArray("\x7F"
                                           "ELF component ") +
                                QByteArray(3000, 'x');
};

TEST_F(CodeSignatureTest, TheAppendedFormHasTheKernelModuleLayout) {
    const QByteArray signedFile =
        SignAppended(content_, pki_->publisher, {pki_->intermediate.certPem});
    ASSERT_TRUE(signedFile.startsWith(content_));
    ASSERT_TRUE(signedFile.endsWith("~Module signature appended~\n"));
    // The file ends with a 12-byte descriptor and the 28-byte closing text, 40 bytes together. The
    // descriptor therefore starts 40 bytes from the end.
    const char* descriptor = signedFile.constData() + signedFile.size() - 40;
    // The third byte is the id type, where 2 stands for PKCS#7; the other fields before the length
    // stay zero.
    EXPECT_EQ(QByteArray(descriptor, 8), QByteArray("\0\0\x02\0\0\0\0\0", 8));
    // The last four bytes of the descriptor hold the length of the signature in big-endian order,
    // whatever the machine's own order is.
    const quint32 length = qFromBigEndian<quint32>(descriptor + 8);
    // Content, signature and trailer must add up to the whole file, with no padding between them.
    EXPECT_EQ(content_.size() + length + 40, signedFile.size());
    EXPECT_EQ(quint8(signedFile[content_.size()]), 0x30); // a DER SEQUENCE

    const os::SignatureCheck check = os::VerifyCodeSignature(signedFile, pki_->policy());
    EXPECT_TRUE(check.valid()) << check.reason.toStdString();
    EXPECT_EQ(check.signer, QStringLiteral("tamsolve"));
}

TEST_F(CodeSignatureTest, OnlyATrustedChainToTheExpectedPublisherIsValid) {
    const QByteArray chain = pki_->intermediate.certPem;
    // The content is the same in all cases, so just the certificates differ. The other root
    // travels inside its signature and is still refused: certificates carried along help to build
    // a chain but do not make it trusted.
    const struct {
        const char* name;
        TestIdentity signer;
        QList<QByteArray> chain;
        SignatureStatus expected;
    } cases[] = {
        {"good chain", pki_->publisher, {chain}, SignatureStatus::Valid},
        {"intermediate not carried", pki_->publisher, {}, SignatureStatus::Untrusted},
        {"another publisher", pki_->stranger, {chain}, SignatureStatus::WrongPublisher},
        {"self-signed", pki_->selfSigned, {}, SignatureStatus::Untrusted},
        {"another root", pki_->otherRooted, {pki_->otherRoot.certPem}, SignatureStatus::Untrusted},
        {"not for code signing", pki_->mailOnly, {chain}, SignatureStatus::Untrusted},
        {"expired", pki_->expired, {chain}, SignatureStatus::Untrusted},
        {"issued by a leaf",
         pki_->underLeaf,
         {pki_->notACa.certPem, chain},
         SignatureStatus::Untrusted},
    };
    for (const auto& c : cases) {
        const os::SignatureCheck check =
            os::VerifyCodeSignature(SignAppended(content_, c.signer, c.chain), pki_->policy());
        EXPECT_EQ(check.status, c.expected) << c.name << ": " << check.reason.toStdString();
    }
}

// The signer's certificate names code signing; one above it that limits its usage allows it.
TEST_F(CodeSignatureTest, TheCertificatesMustBeMeantForCodeSigning) {
    const QByteArray chain = pki_->intermediate.certPem;
    // Names the signer's certificate by its common name. All the signers expected to fail with
    // this text are called tamsolve, so one string serves them.
    const QString unfit =
        QStringLiteral("het certificaat \"tamsolve\" van de ondertekenaar is niet bestemd voor "
                       "code-ondertekening");
    // A signer without extensions is refused, because silence about its usage does not count as
    // permission. An intermediate is treated the other way round: the standard one names no usage
    // and passes, and one that does name usages must include code signing or any usage.
    const struct {
        const char* name;
        TestIdentity signer;
        QList<QByteArray> chain;
        QString reason; // empty: valid
    } cases[] = {
        {"code signing", pki_->publisher, {chain}, {}},
        {"code signing among others", pki_->codeAndServer, {chain}, {}},
        {"without any extension", pki_->bare, {chain}, unfit},
        {"server authentication only", pki_->serverOnly, {chain}, unfit},
        {"e-mail only", pki_->mailOnly, {chain}, unfit},
        {"intermediate limited to server authentication",
         pki_->underServerCa,
         {pki_->serverCa.certPem},
         QStringLiteral(
             "het tussencertificaat \"Kolva Server CA\" staat code-ondertekening niet toe")},
        {"intermediate limited to code signing", pki_->underCodeCa, {pki_->codeCa.certPem}, {}},
        {"intermediate for any usage", pki_->underAnyCa, {pki_->anyCa.certPem}, {}},
    };
    for (const auto& c : cases) {
        const QByteArray appended = SignAppended(content_, c.signer, c.chain);
        const QByteArray pe =
            kolva::test::AuthenticodeSign(kolva::test::BuildPeImage({}), c.signer, c.chain);
        // Both forms go through the same expectations, so a rule about certificates that held for
        // one form alone would show up here.
        for (const QByteArray& file : {appended, pe}) {
            const os::SignatureCheck check = os::VerifyCodeSignature(file, pki_->policy());
            EXPECT_EQ(check.status,
                      c.reason.isEmpty() ? SignatureStatus::Valid : SignatureStatus::Untrusted)
                << c.name;
            EXPECT_EQ(check.reason, c.reason) << c.name;
        }
    }
}

// CRLs in the anchors file and in the folder beside it; a chain is checked against those of its
// issuers, and an issuer without one refuses nothing.
TEST_F(CodeSignatureTest, RevokedCertificatesAreRefused) {
    const TestIdentity& root = pki_->root;
    const TestIdentity& intermediate = pki_->intermediate;
    const QByteArray leaf = pki_->publisher.certPem;
    // Turns PEM into DER by dropping the BEGIN and END lines and decoding the joined base64, so
    // that the folder can be tested with both encodings.
    const auto der = [](const QByteArray& pem) {
        QByteArray base64;
        for (const QByteArray& line : pem.split('\n'))
            if (!line.startsWith("-----"))
                base64 += line;
        return QByteArray::fromBase64(base64);
    };
    // Pairs the intermediate's certificate with the stranger's key. A CRL made from it names the
    // right issuer but carries a signature that the issuer's real key does not confirm.
    const TestIdentity forged{pki_->stranger.keyPem, intermediate.certPem};
    const QString revokedLeaf = QStringLiteral(
        "keten niet vertrouwd: het certificaat \"tamsolve\" van de ondertekenaar is ingetrokken");
    // A CRL past its next update still counts for what it revokes, but being out of date is no
    // ground for refusal by itself. A list that is damaged or wrongly signed does refuse the file,
    // even though it revokes nothing that could be read.
    const struct {
        const char* name;
        QByteArray inAnchors;                     // CRLs after the root in the anchors file
        QList<QPair<QString, QByteArray>> folder; // files of the CRL folder
        QString reason;                           // empty: valid
    } cases[] = {
        {"no CRL", {}, {}, {}},
        {"the root's, revoking nothing", kolva::test::MakeCrl(root, {}), {}, {}},
        {"another certificate revoked",
         {},
         {{"intermediate.pem", kolva::test::MakeCrl(intermediate, {pki_->stranger.certPem})}},
         {}},
        {"the signer revoked, in the anchors file",
         kolva::test::MakeCrl(intermediate, {leaf}),
         {},
         revokedLeaf},
        {"the signer revoked, DER in the folder",
         {},
         {{"intermediate.crl", der(kolva::test::MakeCrl(intermediate, {leaf}))}},
         revokedLeaf},
        {"the intermediate revoked, PEM in the folder",
         kolva::test::MakeCrl(intermediate, {}),
         {{"root.pem", kolva::test::MakeCrl(root, {intermediate.certPem})}},
         QStringLiteral("keten niet vertrouwd: het tussencertificaat \"Kolva Test Intermediate\" "
                        "is ingetrokken")},
        {"past its next update, still revoking",
         {},
         {{"old.crl", kolva::test::MakeCrl(intermediate, {leaf}, -1)}},
         revokedLeaf},
        {"past its next update, revoking nothing",
         kolva::test::MakeCrl(intermediate, {}, -1),
         {},
         {}},
        {"files of other names are passed over",
         {},
         {{"intermediate.txt", kolva::test::MakeCrl(intermediate, {leaf})}},
         {}},
        {"signed by another key",
         kolva::test::MakeCrl(forged, {}),
         {},
         QStringLiteral("keten niet vertrouwd: de handtekening van een intrekkingslijst is "
                        "ongeldig")},
        {"a damaged file", {}, {{"damaged.crl", "no list"}}, QStringLiteral("intrekkingslijst ")},
    };
    // Signed once and reused for every case: revocation is decided by the policy at the time of
    // checking, so the files need not change.
    const QByteArray appended = SignAppended(content_, pki_->publisher, {intermediate.certPem});
    const QByteArray pe = kolva::test::AuthenticodeSign(kolva::test::BuildPeImage({}),
                                                        pki_->publisher, {intermediate.certPem});
    int serial = 0;
    for (const auto& c : cases) {
        // A new folder per case keeps the CRLs of one case from affecting the next.
        const QString folder = pki_->dir.filePath(QStringLiteral("crls-%1").arg(++serial));
        os::SignaturePolicy policy = pki_->policy();
        // The anchors file can hold CRLs after its certificate, so they are joined here into one
        // PEM text.
        policy.trustAnchorsFile =
            WritePem(folder + QStringLiteral("-anchors.pem"), root.certPem + c.inAnchors);
        policy.crlFolder = folder;
        QDir().mkpath(folder);
        for (const auto& [name, bytes] : c.folder)
            kolva::test::WriteFile(folder + u'/' + name, bytes);
        for (const QByteArray& file : {appended, pe}) {
            const os::SignatureCheck check = os::VerifyCodeSignature(file, policy);
            EXPECT_EQ(check.status,
                      c.reason.isEmpty() ? SignatureStatus::Valid : SignatureStatus::Untrusted)
                << c.name << ": " << check.reason.toStdString();
            // Compares the start of the text, because the reason for a damaged file goes on with
            // its path. For a case expected to be valid the reason must be empty.
            EXPECT_TRUE(c.reason.isEmpty() ? check.reason.isEmpty()
                                           : check.reason.startsWith(c.reason))
                << c.name << ": " << check.reason.toStdString();
        }
    }
    // The damaged file is named.
    os::SignaturePolicy policy = pki_->policy();
    // `serial` still has the number of the last case, so this is the folder crls-11 with the
    // damaged file. That case has to stay at the end of the table.
    policy.crlFolder = pki_->dir.filePath(QStringLiteral("crls-%1").arg(serial));
    EXPECT_EQ(
        os::VerifyCodeSignature(appended, policy).reason,
        QStringLiteral("intrekkingslijst %1/damaged.crl niet te lezen").arg(policy.crlFolder));
}

TEST_F(CodeSignatureTest, ChangedOrDamagedFilesAreRefused) {
    const QByteArray good = SignAppended(content_, pki_->publisher, {pki_->intermediate.certPem});
    const qsizetype trailer = 40;
    // The length field lies 8 bytes into the 40-byte trailer, hence 32 bytes from the end.
    const quint32 length = qFromBigEndian<quint32>(good.constData() + good.size() - 32);
    QByteArray tampered = good;
    tampered[100] = 'y';
    QByteArray longer = good;
    // Claims a signature as long as the whole file, which cannot fit in front of the trailer.
    qToBigEndian<quint32>(quint32(good.size()), longer.data() + good.size() - 32);
    QByteArray otherType = good;
    // Byte 2 of the descriptor is the id type; 1 is not the PKCS#7 value.
    otherType[good.size() - 40 + 2] = 1;
    // Takes the genuine signature and attaches it to content that is one character longer. The
    // descriptor is newly made and correct, so the digest is what gives it away.
    const QByteArray spliced =
        os::AppendSignature(content_ + "!", good.mid(content_.size(), length));
    QByteArray brokenDer = good;
    // The second byte of the DER is its length. With 1 there, the outer sequence claims a single
    // byte of content and the structure no longer parses.
    brokenDer[content_.size() + 1] = '\x01';

    // The closing text decides between two answers: without it a file counts as unsigned, while
    // with it a trailer or signature that makes no sense is malformed. Cutting one byte from the
    // end therefore gives NotSigned, not Malformed.
    const struct {
        const char* name;
        QByteArray file;
        SignatureStatus expected;
    } cases[] = {
        {"unsigned", content_, SignatureStatus::NotSigned},
        {"empty", QByteArray(), SignatureStatus::NotSigned},
        {"content changed", tampered, SignatureStatus::BadDigest},
        {"signature of other content", spliced, SignatureStatus::BadDigest},
        {"cut short", good.left(good.size() / 2), SignatureStatus::NotSigned},
        {"magic cut", good.chopped(1), SignatureStatus::NotSigned},
        {"descriptor missing", good.left(good.size() - trailer) + good.right(28),
         SignatureStatus::Malformed},
        {"only the magic", good.right(28), SignatureStatus::Malformed},
        {"length beyond the file", longer, SignatureStatus::Malformed},
        {"id type not PKCS#7", otherType, SignatureStatus::Malformed},
        {"damaged PKCS#7", brokenDer, SignatureStatus::Malformed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Check(c.file), c.expected) << c.name;
}

// OpenSSL's English reasons reach the log and the tools in Dutch.
TEST_F(CodeSignatureTest, ReasonsAreDutch) {
    const QByteArray chain = pki_->intermediate.certPem;
    const QByteArray good = SignAppended(content_, pki_->publisher, {chain});
    QByteArray tampered = good;
    tampered[100] = 'y';
    QByteArray badSignature = good;
    // Offset 41 from the end is the last byte of the signature data, just before the 40-byte
    // trailer. The content still matches its digest there, so this reaches the other reason, that
    // of an invalid signature.
    badSignature[good.size() - 41] = char(badSignature[good.size() - 41] ^ 0x01);
    const QString untrusted = QStringLiteral("keten niet vertrouwd: ");
    const struct {
        const char* name;
        QByteArray file;
        QString reason;
    } cases[] = {
        {"content changed", tampered,
         QStringLiteral("handtekening klopt niet bij de inhoud: de inhoud komt niet overeen met de "
                        "handtekening")},
        {"signature damaged", badSignature,
         QStringLiteral("handtekening klopt niet bij de inhoud: de handtekening is ongeldig")},
        {"intermediate not carried", SignAppended(content_, pki_->publisher),
         untrusted +
             QStringLiteral(
                 "de uitgever van een certificaat staat niet bij de vertrouwde certificaten")},
        {"self-signed", SignAppended(content_, pki_->selfSigned),
         untrusted + QStringLiteral(
                         "het certificaat is door zichzelf ondertekend en wordt niet vertrouwd")},
        {"another root", SignAppended(content_, pki_->otherRooted, {pki_->otherRoot.certPem}),
         untrusted + QStringLiteral("de keten eindigt in een niet-vertrouwd certificaat dat door "
                                    "zichzelf is ondertekend")},
        {"expired", SignAppended(content_, pki_->expired, {chain}),
         untrusted + QStringLiteral("een certificaat is verlopen")},
        {"issued by a leaf", SignAppended(content_, pki_->underLeaf, {pki_->notACa.certPem, chain}),
         untrusted + QStringLiteral("een tussencertificaat is geen certificeringsinstantie")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(os::VerifyCodeSignature(c.file, pki_->policy()).reason, c.reason) << c.name;
    // A reason outside the table still says which one it is.
    EXPECT_EQ(os::CertificateErrorText(9999), QStringLiteral("certificaatfout 9999"));
    // The library number 13 shifted left by 23 bits gives 06800000, and reason 4000 is FA0 in hex,
    // which together make the 06800FA0 expected here.
    EXPECT_EQ(os::OpenSslErrorText(ERR_PACK(ERR_LIB_ASN1, 0, 4000)),
              QStringLiteral("OpenSSL-fout 06800FA0"));
    // A file OpenSSL cannot open says the system's cause.
    ERR_clear_error();
    // The failed open leaves its errors in OpenSSL's queue, and OpenSslErrorText() without an
    // argument reads them from there. The queue is cleared first so that an older error cannot
    // answer instead, and afterwards so that none is left for later tests.
    EXPECT_EQ(
        BIO_new_file(QFile::encodeName(pki_->dir.filePath(QStringLiteral("missing.pem"))), "r"),
        nullptr);
    EXPECT_EQ(os::OpenSslErrorText(), QStringLiteral("het bestand of de map bestaat niet"));
    ERR_clear_error();
}

TEST_F(CodeSignatureTest, WithoutTrustAnchorsNothingVerifies) {
    const QByteArray good = SignAppended(content_, pki_->publisher, {pki_->intermediate.certPem});
    const QString notPem = WritePem(pki_->dir.filePath(QStringLiteral("empty.pem")), "no pem");
    // A missing file, a file without a certificate and no file name at all give the same status.
    // It differs from Untrusted, so a faulty installation can be told from a bad signature.
    for (const QString& anchors :
         {pki_->dir.filePath(QStringLiteral("missing.pem")), notPem, QString()})
        EXPECT_EQ(os::VerifyCodeSignature(good, {anchors, QStringLiteral("tamsolve")}).status,
                  SignatureStatus::NoTrustAnchors)
            << anchors.toStdString();
    // The publisher's name is compared exactly.
    EXPECT_EQ(os::VerifyCodeSignature(good, {pki_->anchors, QStringLiteral("Tamsolve")}).status,
              SignatureStatus::WrongPublisher);
    // An empty publisher matches nobody; it does not mean that any publisher will do.
    EXPECT_EQ(os::VerifyCodeSignature(good, {pki_->anchors, QString()}).status,
              SignatureStatus::WrongPublisher);
}

TEST_F(CodeSignatureTest, AFileOnDiskIsCheckedAsItsBytes) {
    const QString path = pki_->dir.filePath(QStringLiteral("component"));
    kolva::test::WriteFile(path,
                           SignAppended(content_, pki_->publisher, {pki_->intermediate.certPem}));
    // Passing a QString selects the check of a file on disk, while a QByteArray is taken as the
    // content itself.
    EXPECT_TRUE(os::VerifyCodeSignature(path, pki_->policy()).valid());
    kolva::test::WriteFile(path, QByteArray());
    // An empty file can be read and is merely unsigned; a path that does not exist gives
    // Unreadable below.
    EXPECT_EQ(os::VerifyCodeSignature(path, pki_->policy()).status, SignatureStatus::NotSigned);
    EXPECT_EQ(os::VerifyCodeSignature(pki_->dir.filePath(QStringLiteral("absent")), pki_->policy())
                  .status,
              SignatureStatus::Unreadable);
}

// One file to check with the status it must give; shared by the tests of large files and of the
// stream.
struct FileCase {
    const char* name;
    QByteArray file;
    SignatureStatus expected;
};

// Files larger than any read of them, good and changed, in both forms.
std::vector<FileCase> LargeFiles(const QByteArray& appended, const QByteArray& pe,
                                 qsizetype lastContentByte) {
    // Takes the file by value, so the caller's copy stays good. Flipping a bit is sure to change
    // the byte, where assigning a fixed value might happen to match it.
    const auto changed = [](QByteArray file, qsizetype at) {
        file[at] = char(file[at] ^ 0x01);
        return file;
    };
    // The last byte belongs to the closing text, so changing it makes the file unsigned and not
    // damaged. The other changes hit hashed content at the start, in the middle and at the very
    // end of it.
    return {
        {"appended form", appended, SignatureStatus::Valid},
        {"appended, a byte in the middle", changed(appended, appended.size() / 2),
         SignatureStatus::BadDigest},
        {"appended, the first byte", changed(appended, 0), SignatureStatus::BadDigest},
        {"appended, the last content byte", changed(appended, lastContentByte),
         SignatureStatus::BadDigest},
        {"appended, the last byte", changed(appended, appended.size() - 1),
         SignatureStatus::NotSigned},
        {"PE image", pe, SignatureStatus::Valid},
        {"PE image, a byte in the middle", changed(pe, pe.size() / 2), SignatureStatus::BadDigest},
        {"PE image, a byte at 1 MiB", changed(pe, 1024 * 1024), SignatureStatus::BadDigest},
    };
}

// A file larger than any read of it is hashed piece by piece: every byte still counts, on disk
// as in memory, and as it is written (os::SignatureStream).
TEST_F(CodeSignatureTest, ALargeFileIsCheckedWhole) {
    // 3 MiB and 5 bytes, 3145733 in all, so reading in round block sizes leaves a short last
    // piece.
    QByteArray large(3 * 1024 * 1024 + 5, '\0');
    // i * 7 alone would repeat every 256 bytes. The second term shifts the pattern every 4099
    // bytes: byte 3 is 21, but byte 4099, at the same place in its own group of 256, is 22. Blocks
    // that are swapped or read twice therefore change the digest.
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char(i * 7 + i / 4099);
    const QByteArray chain = pki_->intermediate.certPem;
    const QByteArray appended = SignAppended(content_ + large, pki_->publisher, {chain});
    const QByteArray pe = kolva::test::AuthenticodeSign(kolva::test::BuildPeImage({}) + large,
                                                        pki_->publisher, {chain});
    const QString path = pki_->dir.filePath(QStringLiteral("large"));
    // The third argument is the index of the last byte before the signature, counted over content_
    // and `large` together.
    for (const FileCase& c : LargeFiles(appended, pe, content_.size() + large.size() - 1)) {
        EXPECT_EQ(Check(c.file), c.expected) << c.name;
        kolva::test::WriteFile(path, c.file);
        const os::SignatureCheck check = os::VerifyCodeSignature(path, pki_->policy());
        EXPECT_EQ(check.status, c.expected) << c.name << ": " << check.reason.toStdString();
        // The reason has to match as well as the status, so disk and memory cannot refuse the same
        // file on different grounds.
        EXPECT_EQ(check.reason, os::VerifyCodeSignature(c.file, pki_->policy()).reason) << c.name;
        // Written in pieces of every size around the stream's kept end.
        os::SignatureStream stream;
        // The sizes run 1, 3, 9 and on to 177147, then 531441 % 300007 = 231434, and so on. 300007
        // is not divisible by 3 and the size starts at 1, so it never becomes 0 and the loop
        // always moves on.
        for (qsizetype at = 0, piece = 1; at < c.file.size(); piece = piece * 3 % 300'007) {
            // Limits the final piece to what is left of the file.
            const qsizetype length = std::min(piece, c.file.size() - at);
            stream.addData(QByteArrayView(c.file).sliced(at, length));
            at += length;
        }
        EXPECT_EQ(stream.size(), c.file.size()) << c.name;
        // `path` holds the same bytes as were streamed, which matters for the large PE images that
        // verify() reads from disk.
        const os::SignatureCheck streamed = stream.verify(pki_->policy(), path);
        EXPECT_EQ(streamed.status, c.expected) << c.name << ": " << streamed.reason.toStdString();
        EXPECT_EQ(streamed.reason, check.reason) << c.name;
    }
}

// The stream checks the bytes it was given, not what lies on disk, unless it has to read the
// file: a PE image larger than the end it keeps.
TEST_F(CodeSignatureTest, AStreamChecksTheBytesWritten) {
    const QByteArray chain = pki_->intermediate.certPem;
    const QByteArray appended = SignAppended(content_, pki_->publisher, {chain});
    const QByteArray large =
        SignAppended(content_ + QByteArray(3 * 1024 * 1024, 'a'), pki_->publisher, {chain});
    QByteArray largeChanged = large;
    // Position 1 MiB lies in the long run of a's, far from both ends. The stream must have hashed
    // it while it passed, since verify() is given a path to other content.
    largeChanged[1024 * 1024] = 'b';
    const QByteArray largePe = kolva::test::AuthenticodeSign(
        kolva::test::BuildPeImage({}) + QByteArray(1024 * 1024, 'p'), pki_->publisher, {chain});
    const QString elsewhere = pki_->dir.filePath(QStringLiteral("elsewhere"));
    // Neither signed nor a PE image. If verify() looked here for the appended forms or the small
    // image, they would come out as NotSigned.
    kolva::test::WriteFile(elsewhere, QByteArray("not what was written"));
    // The large PE image is correctly signed and still expected to be NotSigned: the answer
    // describes the file at `elsewhere`, which shows that this case is read from disk.
    const FileCase cases[] = {
        {"appended form", appended, SignatureStatus::Valid},
        {"large appended form", large, SignatureStatus::Valid},
        {"large appended form, a byte changed", largeChanged, SignatureStatus::BadDigest},
        {"small PE image",
         kolva::test::AuthenticodeSign(kolva::test::BuildPeImage({}), pki_->publisher, {chain}),
         SignatureStatus::Valid},
        {"large PE image, read from disk", largePe, SignatureStatus::NotSigned},
        {"nothing", QByteArray(), SignatureStatus::NotSigned},
    };
    for (const auto& c : cases) {
        os::SignatureStream stream;
        stream.addData(c.file);
        EXPECT_EQ(stream.verify(pki_->policy(), elsewhere).status, c.expected) << c.name;
    }
}

TEST_F(CodeSignatureTest, ThePolicyComesFromTheSettingsWithShippedDefaults) {
    // An empty registry of its own, so that settings on the machine running the test cannot
    // replace the defaults checked next.
    const kolva::test::TempRegistry registry;
    os::SignaturePolicy policy = os::ComponentSignaturePolicy();
    EXPECT_EQ(policy.publisher, QStringLiteral("tamsolve"));
    EXPECT_EQ(policy.trustAnchorsFile,
              QString::fromUtf8(os::kKolvaConfigFolder) + QStringLiteral("/component-anchors.pem"));
    EXPECT_EQ(policy.crlFolder,
              QString::fromUtf8(os::kKolvaConfigFolder) + QStringLiteral("/component-crls"));

    TRegistry reg;
    reg.setRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\SOFTWARE\\tamsolve\\kolva"), true));
    reg.WriteString(QStringLiteral("ComponentPublisher"), QStringLiteral("Example B.V."));
    reg.WriteString(QStringLiteral("ComponentTrustAnchors"), QStringLiteral("/opt/roots.pem"));
    reg.WriteString(QStringLiteral("ComponentCrlFolder"), QString());
    // Asks again after the settings were written; the policy is read on each call, not kept from
    // the first.
    policy = os::ComponentSignaturePolicy();
    EXPECT_EQ(policy.publisher, QStringLiteral("Example B.V."));
    EXPECT_EQ(policy.trustAnchorsFile, QStringLiteral("/opt/roots.pem"));
    EXPECT_EQ(policy.crlFolder, QString());
}

TEST_F(CodeSignatureTest, TheSignerRefusesWhatItCannotSignInThisForm) {
    const QByteArray pe = kolva::test::BuildPeImage({});
    // A PE image has to carry its signature the Authenticode way, so the appended form is refused
    // at signing.
    EXPECT_THROW(SignAppended(pe, pki_->publisher), Exception);
    // Signing without the intermediate works, as it needs no trusted chain. The second attempt
    // fails because the content already has a signature.
    const QByteArray once = SignAppended(content_, pki_->publisher);
    EXPECT_THROW(SignAppended(once, pki_->publisher), Exception);
    TestIdentity mismatched = pki_->publisher;
    // The key no longer belongs to the certificate. Signing must stop here, since a signature made
    // with this pair could not be verified.
    mismatched.keyPem = pki_->stranger.keyPem;
    EXPECT_THROW(SignAppended(content_, mismatched), Exception);
}

TEST_F(CodeSignatureTest, TheToolSignsAndChecksFiles) {
    const QString file = pki_->dir.filePath(QStringLiteral("tool-component"));
    kolva::test::WriteFile(file, content_);
    const QString key =
        WritePem(pki_->dir.filePath(QStringLiteral("tool.key")), pki_->publisher.keyPem);
    const QString cert =
        WritePem(pki_->dir.filePath(QStringLiteral("tool.crt")), pki_->publisher.certPem);
    // Runs the command in this process and returns its exit code; the text it prints is dropped.
    const auto run = [](const QStringList& args) {
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        return RunSignCommand(args, outStream, errStream);
    };
    const kolva::test::TempRegistry registry; // the shipped publisher, "tamsolve"
    const QString anchors = QStringLiteral("--anchors");
    const QString chain =
        WritePem(pki_->dir.filePath(QStringLiteral("tool-chain.pem")), pki_->intermediate.certPem);
    // Signs the file in place: the calls that follow use the same path.
    EXPECT_EQ(run({QStringLiteral("sign"), QStringLiteral("--key"), key, QStringLiteral("--cert"),
                   cert, QStringLiteral("--chain"), chain, file}),
              0);
    EXPECT_EQ(run({QStringLiteral("verify"), anchors, pki_->anchors, file}), 0);
    // Code 1 means that the check ran and the signature was not acceptable. Code 2, below, is for
    // a command that could not be carried out.
    EXPECT_EQ(run({QStringLiteral("verify"), anchors, pki_->anchors, QStringLiteral("--publisher"),
                   QStringLiteral("Someone Else"), file}),
              1);
    // The file was signed above, and a second signature is refused.
    EXPECT_EQ(run({QStringLiteral("sign"), QStringLiteral("--key"), key, QStringLiteral("--cert"),
                   cert, file}),
              2);
    // --key belongs to signing, so verify rejects it as a mistake in the command and does not
    // ignore it.
    EXPECT_EQ(run({QStringLiteral("verify"), QStringLiteral("--key"), key, file}), 2);
    EXPECT_EQ(run({QStringLiteral("unknown"), file}), 2);
}

// A signature made with a certificate that is not valid now would never hold.
TEST_F(CodeSignatureTest, TheToolSignsOnlyWithACertificateValidNow) {
    CertificateOptions later;
    // Becomes valid two days from now; this is the opposite end of the period from the expired
    // certificate.
    later.validFromDays = 2;
    const struct {
        const char* name;
        TestIdentity signer;
        QString error;
    } cases[] = {
        {"expired", pki_->expired, QStringLiteral("is verlopen op ")},
        {"not yet valid", Issue(pki_->intermediate, QStringLiteral("tamsolve"), later),
         QStringLiteral("is pas geldig vanaf ")},
    };
    for (const auto& c : cases) {
        const QString file = pki_->dir.filePath(QStringLiteral("dated-component"));
        // Written anew for each case, so that the comparison at the end starts from unsigned
        // content.
        kolva::test::WriteFile(file, content_);
        const QString key =
            WritePem(pki_->dir.filePath(QStringLiteral("dated.key")), c.signer.keyPem);
        const QString cert =
            WritePem(pki_->dir.filePath(QStringLiteral("dated.crt")), c.signer.certPem);
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        EXPECT_EQ(RunSignCommand({QStringLiteral("sign"), QStringLiteral("--key"), key,
                                  QStringLiteral("--cert"), cert, file},
                                 outStream, errStream),
                  2)
            << c.name;
        // QTextStream buffers its output, so `err` need not hold the message until the stream is
        // flushed.
        errStream.flush();
        EXPECT_TRUE(
            err.startsWith(QStringLiteral("FOUT: het certificaat in ") + cert + u' ' + c.error))
            << c.name << ": " << err.toStdString();
        // The dates are checked before anything is written, so a refused file stays byte for byte
        // the same.
        EXPECT_EQ(kolva::test::ReadFile(file), content_) << c.name;
    }
}

TEST(SignTool, HelpAndUnknownOptions) {
    struct Case {
        QStringList args;
        int code;
        QString out; // a text of standard output, or none expected there
        QString err; // a text of standard error, or none expected there
    };
    // Help that was asked for goes to standard output with code 0, also when -h comes after other
    // arguments. Usage shown because of a mistake goes to standard error with code 2.
    const std::vector<Case> cases = {
        {{"--help"}, 0, "kolva-sign verify [--anchors", {}},
        {{"/?"}, 0, "kolva-sign sign --key", {}},
        {{"sign", "--help"}, 0, "--chain KETEN.pem         tussencertificaten", {}},
        {{"verify", "x", "-h"}, 0, "Afsluitcode: 0 geldig", {}},
        {{"verify", "--frob", "x", "x"}, 2, {}, "FOUT: onbekende optie --frob\n"},
        {{"sign", "-z", "x"}, 2, {}, "FOUT: onbekende optie -z\nTyp \"kolva-sign sign --help\""},
        {{}, 2, {}, "Gebruik: kolva-sign sign"},
    };
    for (const Case& c : cases) {
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        EXPECT_EQ(RunSignCommand(c.args, outStream, errStream), c.code)
            << c.args.join(' ').toStdString();
        outStream.flush();
        errStream.flush();
        // contains() is true for an empty text, so isEmpty() has to decide that case: with nothing
        // expected the stream must be empty, and otherwise it must hold the given text.
        EXPECT_EQ(out.contains(c.out) && !out.isEmpty(), !c.out.isEmpty()) << out.toStdString();
        EXPECT_EQ(err.contains(c.err) && !err.isEmpty(), !c.err.isEmpty()) << err.toStdString();
    }
}

// Authenticode.

class AuthenticodeTest : public CodeSignatureTest {};

TEST_F(AuthenticodeTest, ASignedImageOfEitherKindIsValid) {
    // PE32 and PE32+ have optional headers of different layout, so the place of the certificate
    // table entry differs and both need a round.
    for (const bool pe32Plus : {false, true}) {
        kolva::test::PeImageOptions options;
        options.pe32Plus = pe32Plus;
        const QByteArray image = kolva::test::BuildPeImage(options);
        ASSERT_TRUE(os::IsPeImage(image));
        // The unsigned image is checked first, so the valid result further on comes from the
        // signature that was added.
        EXPECT_EQ(Check(image), SignatureStatus::NotSigned);
        const QByteArray signedImage =
            kolva::test::AuthenticodeSign(image, pki_->publisher, {pki_->intermediate.certPem});
        const os::SignatureCheck check = os::VerifyCodeSignature(signedImage, pki_->policy());
        EXPECT_TRUE(check.valid()) << pe32Plus << ": " << check.reason.toStdString();
    }
}

TEST_F(AuthenticodeTest, ChangesOutsideTheExcludedFieldsAreRefused) {
    const QByteArray image = kolva::test::BuildPeImage({});
    const QByteArray good =
        kolva::test::AuthenticodeSign(image, pki_->publisher, {pki_->intermediate.certPem});
    // 24 is the 4-byte PE signature plus the 20-byte file header; the checksum lies 64 bytes into
    // the optional header after them.
    const qsizetype checksum = kolva::test::PeLayout::NtHeaderOffset + 24 + 64;
    QByteArray newChecksum = good;
    // Authenticode leaves the checksum out of its digest, so this change has to pass while the
    // others in the table do not.
    newChecksum[checksum] = '\x5A';
    QByteArray code = good;
    code[0x200] = '\x90';
    QByteArray header = good;
    // Four bytes into the optional header lies the size of the code, a field that is part of the
    // digest.
    header[kolva::test::PeLayout::NtHeaderOffset + 24 + 4] = '\x11';

    // The certificate table must end exactly where the file does: 8 bytes more or 16 fewer make it
    // malformed. For the appended case, mid() skips the image and the 8-byte header of the table
    // entry, which leaves the PKCS#7 data to append.
    const struct {
        const char* name;
        QByteArray file;
        SignatureStatus expected;
    } cases[] = {
        {"checksum changed", newChecksum, SignatureStatus::Valid},
        {"code changed", code, SignatureStatus::BadDigest},
        {"header changed", header, SignatureStatus::BadDigest},
        {"data behind the table", good + QByteArray(8, 'z'), SignatureStatus::Malformed},
        {"table cut", good.chopped(16), SignatureStatus::Malformed},
        {"another publisher",
         kolva::test::AuthenticodeSign(image, pki_->stranger, {pki_->intermediate.certPem}),
         SignatureStatus::WrongPublisher},
        {"self-signed", kolva::test::AuthenticodeSign(image, pki_->selfSigned),
         SignatureStatus::Untrusted},
        // A PE image is read the Authenticode way only.
        {"appended form", os::AppendSignature(image, good.mid(image.size() + 8)),
         SignatureStatus::NotSigned},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Check(c.file), c.expected) << c.name;
}

// An image signed by a separate Authenticode implementation, where one is installed.
TEST_F(AuthenticodeTest, AnImageSignedByOsslsigncodeIsValid) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("osslsigncode"));
    if (tool.isEmpty())
        GTEST_SKIP() << "osslsigncode is not installed";
    const QString in = pki_->dir.filePath(QStringLiteral("plain.exe"));
    const QString out = pki_->dir.filePath(QStringLiteral("signed.exe"));
    kolva::test::WriteFile(in, kolva::test::BuildPeImage({}));
    // Clears an older result, so the file checked at the end can only have been made by this run.
    QFile::remove(out);
    // The signer's certificate and the intermediate go into one file, so that the tool can put
    // both in the signature; the anchors hold just the root.
    const QString certs = WritePem(pki_->dir.filePath(QStringLiteral("ossl-certs.pem")),
                                   pki_->publisher.certPem + pki_->intermediate.certPem);
    const QString key =
        WritePem(pki_->dir.filePath(QStringLiteral("ossl.key")), pki_->publisher.keyPem);
    QProcess process;
    process.start(tool,
                  {QStringLiteral("sign"), QStringLiteral("-certs"), certs, QStringLiteral("-key"),
                   key, QStringLiteral("-h"), QStringLiteral("sha256"), QStringLiteral("-in"), in,
                   QStringLiteral("-out"), out});
    ASSERT_TRUE(process.waitForFinished(60000));
    // A failure of the tool itself ends the test here with its own error text, before the result
    // is checked.
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    const os::SignatureCheck check = os::VerifyCodeSignature(out, pki_->policy());
    EXPECT_TRUE(check.valid()) << check.reason.toStdString();
}

} // namespace
