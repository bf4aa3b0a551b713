#include "platform/signing/CertificateChecks_p.h"
#include "platform/signing/OpenSslErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

namespace os::detail {

namespace {

using CrlPtr = OpenSslPtr<X509_CRL, X509_CRL_free>;

// Adds the CRL in `der` to the anchors; false when it cannot be read.
bool AddCrl(Anchors& anchors, const unsigned char* der, long length) {
    const CrlPtr crl(d2i_X509_CRL(nullptr, &der, length));
    if (!crl || X509_STORE_add_crl(anchors.store.get(), crl.get()) != 1)
        return false;
    ++anchors.crls;
    return true;
}

// Reads the PEM blocks of `bio`: certificates (when `certificates`) and CRLs go to the anchors,
// any other block is passed over. Returns the number of blocks; a CRL that cannot be read sets
// the anchors' failure, naming `fileName`.
int ReadPemBlocks(BIO* bio, const String& fileName, bool certificates, Anchors& anchors) {
    int blocks = 0;
    for (;;) {
        char* name = nullptr;
        char* header = nullptr;
        unsigned char* data = nullptr;
        long length = 0;
        if (PEM_read_bio(bio, &name, &header, &data, &length) != 1)
            break;
        ++blocks;
        if (certificates && (std::strcmp(name, PEM_STRING_X509) == 0 ||
                             std::strcmp(name, PEM_STRING_X509_OLD) == 0)) {
            const unsigned char* p = data;
            const X509Ptr certificate(d2i_X509(nullptr, &p, length));
            if (certificate && X509_STORE_add_cert(anchors.store.get(), certificate.get()) == 1)
                ++anchors.certificates;
        } else if (std::strcmp(name, PEM_STRING_X509_CRL) == 0 && !AddCrl(anchors, data, length) &&
                   anchors.failure.isEmpty()) {
            anchors.failure = QStringLiteral("intrekkingslijst in %1 niet te lezen").arg(fileName);
        }
        OPENSSL_free(name);
        OPENSSL_free(header);
        OPENSSL_free(data);
    }
    ERR_clear_error(); // the end of the file reads as a failure
    return blocks;
}

// The CRL files of `folder`, *.pem and *.crl in name order, each PEM or else DER.
void ReadCrlFolder(const String& folder, Anchors& anchors) {
    if (folder.isEmpty())
        return;
    const QFileInfoList files = QDir(folder).entryInfoList(
        {QStringLiteral("*.pem"), QStringLiteral("*.crl")}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        QFile in(file.filePath());
        const QByteArray bytes = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
        const BioPtr bio(BIO_new_mem_buf(bytes.constData(), int(bytes.size())));
        if (in.error() != QFileDevice::NoError || !bio ||
            (ReadPemBlocks(bio.get(), file.filePath(), false, anchors) == 0 &&
             !AddCrl(anchors, reinterpret_cast<const unsigned char*>(bytes.constData()),
                     long(bytes.size())))) {
            if (anchors.failure.isEmpty())
                anchors.failure =
                    QStringLiteral("intrekkingslijst %1 niet te lezen").arg(file.filePath());
        }
    }
    ERR_clear_error();
}

// A certificate with no list of its issuer's to look in, or one past its next update, stays as
// good as without CRLs (an old list still names what it revoked); a list newer than the time
// checked at, that of a time-stamp, still counts.
int ToleratingCrlGaps(int ok, X509_STORE_CTX* chain) {
    if (ok != 0)
        return ok;
    switch (X509_STORE_CTX_get_error(chain)) {
    case X509_V_ERR_UNABLE_TO_GET_CRL:
    case X509_V_ERR_CRL_HAS_EXPIRED:
    case X509_V_ERR_CRL_NOT_YET_VALID:
        return 1;
    default:
        return 0;
    }
}

// The certificate's common name, or its whole subject when it has none.
String SubjectName(X509* certificate) {
    const String name = CommonName(certificate);
    if (!name.isEmpty())
        return name;
    const BioPtr bio(BIO_new(BIO_s_mem()));
    X509_NAME_print_ex(bio.get(), X509_get_subject_name(certificate), 0, XN_FLAG_RFC2253);
    char* text = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &text);
    return String::fromUtf8(text, length);
}

// What a certificate in `chain` is, named for a reason; `owner` holds the first one.
String Role(STACK_OF(X509) * chain, int depth, const String& owner) {
    X509* certificate = sk_X509_value(chain, depth);
    const String name = SubjectName(certificate);
    if (depth == 0)
        return QStringLiteral("het certificaat \"%1\" van %2").arg(name, owner);
    if (depth == sk_X509_num(chain) - 1)
        return QStringLiteral("het basiscertificaat \"%1\"").arg(name);
    return QStringLiteral("het tussencertificaat \"%1\"").arg(name);
}

} // namespace

String ObjectText(const ASN1_OBJECT* object) {
    char text[80] = {};
    OBJ_obj2txt(text, sizeof text, object, 1);
    return String::fromLatin1(text);
}

bool StrongDigest(const ASN1_OBJECT* algorithm, QCryptographicHash::Algorithm* hash) {
    QCryptographicHash::Algorithm found;
    switch (OBJ_obj2nid(algorithm)) {
    case NID_sha256:
        found = QCryptographicHash::Sha256;
        break;
    case NID_sha384:
        found = QCryptographicHash::Sha384;
        break;
    case NID_sha512:
        found = QCryptographicHash::Sha512;
        break;
    default:
        return false;
    }
    if (hash != nullptr)
        *hash = found;
    return true;
}

String CommonName(X509* certificate) {
    const X509_NAME* subject = X509_get_subject_name(certificate);
    const int at = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
    if (at < 0 || X509_NAME_get_index_by_NID(subject, NID_commonName, at) >= 0)
        return {};
    unsigned char* utf8 = nullptr;
    const int length =
        ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, at)));
    if (length < 0)
        return {};
    const String name = String::fromUtf8(reinterpret_cast<const char*>(utf8), length);
    OPENSSL_free(utf8);
    return name;
}

Anchors LoadAnchors(const String& fileName, const String& crlFolder) {
    Anchors anchors;
    if (fileName.isEmpty() || !anchors.store)
        return anchors;
    if (const BioPtr bio{BIO_new_file(QFile::encodeName(fileName).constData(), "r")})
        ReadPemBlocks(bio.get(), fileName, true, anchors);
    ERR_clear_error();
    if (anchors.certificates == 0)
        return anchors;
    ReadCrlFolder(crlFolder, anchors);
    if (anchors.crls > 0) {
        X509_STORE_set_flags(anchors.store.get(),
                             X509_V_FLAG_CRL_CHECK | X509_V_FLAG_CRL_CHECK_ALL);
        X509_STORE_set_verify_cb(anchors.store.get(), ToleratingCrlGaps);
    }
    return anchors;
}

String ChainFailure(X509_STORE_CTX* chain, const String& owner) {
    const int code = X509_STORE_CTX_get_error(chain);
    STACK_OF(X509)* certificates = X509_STORE_CTX_get0_chain(chain);
    const int depth = X509_STORE_CTX_get_error_depth(chain);
    if (code == X509_V_ERR_CERT_REVOKED && depth >= 0 && depth < sk_X509_num(certificates))
        return Role(certificates, depth, owner) + QStringLiteral(" is ingetrokken");
    return CertificateErrorText(code);
}

// This OpenSSL knows no code-signing purpose, so the usages are looked at here: the signer's must
// name code signing, and a certificate above it that limits its extended key usage must allow it.
String UsageProblem(STACK_OF(X509) * chain) {
    X509* signer = sk_X509_value(chain, 0);
    const uint32_t flags = X509_get_extension_flags(signer);
    if (!(flags & EXFLAG_XKUSAGE) || !(X509_get_extended_key_usage(signer) & XKU_CODE_SIGN) ||
        ((flags & EXFLAG_KUSAGE) && !(X509_get_key_usage(signer) & KU_DIGITAL_SIGNATURE)))
        return Role(chain, 0, String::fromUtf16(kSigner)) +
               QStringLiteral(" is niet bestemd voor code-ondertekening");
    for (int depth = 1; depth < sk_X509_num(chain); ++depth) {
        X509* issuer = sk_X509_value(chain, depth);
        if ((X509_get_extension_flags(issuer) & EXFLAG_XKUSAGE) &&
            !(X509_get_extended_key_usage(issuer) & (XKU_CODE_SIGN | XKU_ANYEKU)))
            return Role(chain, depth, String::fromUtf16(kSigner)) +
                   QStringLiteral(" staat code-ondertekening niet toe");
    }
    return {};
}

} // namespace os::detail
