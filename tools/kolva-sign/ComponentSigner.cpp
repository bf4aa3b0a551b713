#include "ComponentSigner.h"

#include "TimestampClient.h"
#include "platform/rtl/Exception.h"
#include "platform/signing/CodeSignature.h"
#include "platform/signing/OpenSslErrors.h"
#include "platform/signing/OpenSslHandles.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QTimeZone>
#include <ctime>
#include <memory>
#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

namespace {

using os::BioPtr;
using os::KeyPtr;
using os::Pkcs7Ptr;
using os::X509Ptr;

// Frees the certificates along with the stack, so a CertsPtr owns what is pushed on it, and a
// pointer taken from it is good only as long as the stack lives.
void FreeCertificates(STACK_OF(X509) * stack) {
    sk_X509_pop_free(stack, X509_free);
}
using CertsPtr = os::OpenSslPtr<STACK_OF(X509), FreeCertificates>;

// Adds the most recent OpenSSL error in parentheses, if there is one, and empties the queue so
// that a later message does not repeat it. For failures outside OpenSSL, throw Exception directly.
[[noreturn]] void Fail(const QString& message) {
    QString text = message;
    if (const unsigned long error = ERR_peek_last_error())
        text += QStringLiteral(" (") + os::OpenSslErrorText(error) + QStringLiteral(")");
    ERR_clear_error();
    throw Exception(text);
}

BioPtr OpenPem(const QString& fileName) {
    BioPtr bio(BIO_new_file(QFile::encodeName(fileName).constData(), "r"));
    if (!bio)
        Fail(QStringLiteral("kan %1 niet lezen").arg(fileName));
    return bio;
}

// Never prompts: an encrypted key without KOLVA_SIGN_PASSPHRASE fails.
int Passphrase(char* buffer, int size, int, void*) {
    // A phrase longer than OpenSSL's buffer is refused rather than cut short. The buffer gets no
    // closing zero: the returned length tells where the phrase ends.
    const QByteArray phrase = qgetenv("KOLVA_SIGN_PASSPHRASE");
    if (phrase.isEmpty() || phrase.size() > size)
        return 0;
    memcpy(buffer, phrase.constData(), size_t(phrase.size()));
    return int(phrase.size());
}

KeyPtr ReadKey(const QString& fileName) {
    const BioPtr bio = OpenPem(fileName);
    KeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, Passphrase, nullptr));
    if (!key)
        Fail(QStringLiteral("geen (leesbare) privésleutel in %1").arg(fileName));
    return key;
}

// Appends the certificates in file order to what `into` already holds, and the stack takes
// ownership. On an empty stack the file's first certificate therefore ends up at index 0, where
// the signer's is looked up.
void ReadCertificates(const QString& fileName, STACK_OF(X509) * into) {
    const BioPtr bio = OpenPem(fileName);
    int count = 0;
    while (X509* certificate = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
        sk_X509_push(into, certificate);
        ++count;
    }
    ERR_clear_error(); // the end of the file reads as a failure
    // Counts this file's certificates, not the stack's, so an empty chain file fails even after
    // others have filled the stack.
    if (count == 0)
        Fail(QStringLiteral("geen certificaat in %1").arg(fileName));
}

// A certificate time in the tool's words, e.g. "31-12-2025 23:59:59 UTC".
QString TimeText(const ASN1_TIME* time) {
    tm parts{};
    if (ASN1_TIME_to_tm(time, &parts) != 1)
        return QStringLiteral("(ongeldige datum)");
    // tm counts years from 1900 and months from 0: December 2025 arrives as 125 and 11 and becomes
    // 2025 and 12.
    const QDateTime at(QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
                       QTime(parts.tm_hour, parts.tm_min, parts.tm_sec), QTimeZone::utc());
    return at.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss 'UTC'"));
}

// Asks the authority at `url` for a token over the signer's signature value and puts it into the
// signer's unsigned attribute, as Authenticode does.
void AddTimestamp(PKCS7_SIGNER_INFO* info, const QString& url) {
    // enc_digest holds the signature value only once PKCS7_final has run, so this must come after
    // it. The token goes among the unsigned attributes, outside what the signature covers, and
    // leaves the signature intact.
    const QByteArray value(reinterpret_cast<const char*>(ASN1_STRING_get0_data(info->enc_digest)),
                           ASN1_STRING_length(info->enc_digest));
    const QByteArray token = FetchTimestampToken(url, value);
    // The 1 makes OpenSSL accept only a dotted number here, not a name. The attribute call copies
    // both type and token, so the locals may go afterwards.
    const os::ObjectPtr type(OBJ_txt2obj(os::kTimestampAttribute, 1));
    if (!type || X509at_add1_attr_by_OBJ(&info->unauth_attr, type.get(), V_ASN1_SEQUENCE,
                                         reinterpret_cast<const unsigned char*>(token.constData()),
                                         int(token.size())) == nullptr)
        Fail(QStringLiteral("tijdstempel niet in de handtekening te zetten"));
}

} // namespace

void RefuseOutOfDateCertificate(const QString& certFile) {
    ERR_clear_error();
    const CertsPtr own(sk_X509_new_null());
    ReadCertificates(certFile, own.get());
    const X509* certificate = sk_X509_value(own.get(), 0);
    const ASN1_TIME* notBefore = X509_get0_notBefore(certificate);
    const ASN1_TIME* notAfter = X509_get0_notAfter(certificate);
    // The comparison gives a negative number for a time that has passed, a positive one for a time
    // to come and 0 for an unreadable time. A certificate valid now gives started < 0 and ended >
    // 0.
    const int started = X509_cmp_current_time(notBefore);
    const int ended = X509_cmp_current_time(notAfter);
    // Must come before the other two tests: a 0 would pass both and let an unreadable date count
    // as valid.
    if (started == 0 || ended == 0)
        Fail(QStringLiteral("het certificaat in %1 heeft een ongeldige geldigheidsduur")
                 .arg(certFile));
    if (started > 0)
        throw Exception(QStringLiteral("het certificaat in %1 is pas geldig vanaf %2")
                            .arg(certFile, TimeText(notBefore)));
    if (ended < 0)
        throw Exception(QStringLiteral("het certificaat in %1 is verlopen op %2")
                            .arg(certFile, TimeText(notAfter)));
}

QByteArray SignDetached(const QByteArray& content, const SignInput& input) {
    ERR_clear_error();
    const KeyPtr key = ReadKey(input.keyFile);
    const CertsPtr own(sk_X509_new_null());
    ReadCertificates(input.certFile, own.get());
    // Only the first certificate in the file signs and is carried; intermediates have to come from
    // chainFiles.
    X509* certificate = sk_X509_value(own.get(), 0);
    // Without this test a wrong pair could yield a signature that the carried certificate cannot
    // verify.
    if (X509_check_private_key(certificate, key.get()) != 1)
        Fail(QStringLiteral("de sleutel hoort niet bij het certificaat in %1").arg(input.certFile));
    const CertsPtr chain(sk_X509_new_null());
    for (const QString& file : input.chainFiles)
        ReadCertificates(file, chain.get());

    // BINARY keeps OpenSSL from converting line ends, so the bytes are hashed exactly as given;
    // DETACHED leaves the content out of the result; NOSMIMECAP omits the list of S/MIME
    // capabilities.
    constexpr int flags = PKCS7_BINARY | PKCS7_DETACHED | PKCS7_NOSMIMECAP;
    // PARTIAL creates the structure with the chain but no signer yet, so that the signer can be
    // added with SHA-256 chosen explicitly. PKCS7_final then hashes the content and signs.
    const Pkcs7Ptr p7(PKCS7_sign(nullptr, nullptr, chain.get(), nullptr, flags | PKCS7_PARTIAL));
    if (!p7 ||
        PKCS7_sign_add_signer(p7.get(), certificate, key.get(), EVP_sha256(), flags) == nullptr)
        Fail(QStringLiteral("ondertekenen mislukt"));
    // The BIO reads from `content` without copying it and takes its length as an int, so the
    // content must fit one; SignComponent checks that beforehand.
    const BioPtr data(BIO_new_mem_buf(content.constData(), int(content.size())));
    if (!data || PKCS7_final(p7.get(), data.get(), flags) != 1)
        Fail(QStringLiteral("ondertekenen mislukt"));
    // After PKCS7_final, because the token covers the finished signature value, and before the
    // encoding, so that the token is part of the DER. There is one signer, hence index 0.
    if (!input.timestampUrl.isEmpty())
        AddTimestamp(sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(p7.get()), 0),
                     input.timestampUrl);
    // The first call only measures. The second writes and moves `out` past the end, which is why
    // it gets a pointer of its own.
    const int length = i2d_PKCS7(p7.get(), nullptr);
    QByteArray der(length > 0 ? length : 0, '\0');
    auto* out = reinterpret_cast<unsigned char*>(der.data());
    if (length <= 0 || i2d_PKCS7(p7.get(), &out) != length)
        Fail(QStringLiteral("handtekening niet te coderen"));
    return der;
}

// The refusals come first, so that unsuitable content costs no key access and no request to the
// time-stamping authority.
QByteArray SignComponent(const QByteArray& content, const SignInput& input) {
    if (os::IsPeImage(content))
        throw Exception(QStringLiteral(
            "dit is een PE-bestand; onderteken het met Authenticode (signtool, osslsigncode)"));
    if (os::HasAppendedSignature(content))
        throw Exception(QStringLiteral("het bestand is al ondertekend"));
    if (content.size() > std::numeric_limits<int>::max())
        throw Exception(QStringLiteral("het bestand is te groot"));
    return os::AppendSignature(content, SignDetached(content, input));
}
