// The PKCS#7 half of code signatures: the SignedData is read, matched against the file, its
// signer's chain built to the trust anchors (with the CRLs beside them) and its usages and the
// signer's name compared, all with OpenSSL.

#include "platform/signing/CertificateChecks_p.h"
#include "platform/signing/CodeSignature.h"
#include "platform/signing/CodeSignature_p.h"
#include "platform/signing/OpenSslErrors.h"
#include "platform/signing/OpenSslHandles.h"
#include "platform/signing/SignatureTimestamp_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <optional>

namespace os {

namespace {

using detail::ChainFailure;
using detail::CommonName;
using detail::ObjectText;
using detail::StoreCtxPtr;
using detail::StrongDigest;
using detail::UsageProblem;
using AlgorPtr = OpenSslPtr<X509_ALGOR, X509_ALGOR_free>;
using OctetsPtr = OpenSslPtr<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free>;

constexpr char kSpcIndirectData[] = "1.3.6.1.4.1.311.2.1.4";
constexpr char kSpcPeImageData[] = "1.3.6.1.4.1.311.2.1.15";

// Empties the thread's OpenSSL error queue when a check ends, whichever way.
struct ErrorQueueGuard {
    ErrorQueueGuard() { ERR_clear_error(); }
    ~ErrorQueueGuard() { ERR_clear_error(); }
    ErrorQueueGuard(const ErrorQueueGuard&) = delete;
    ErrorQueueGuard& operator=(const ErrorQueueGuard&) = delete;
};

SignatureCheck Result(SignatureStatus status, const String& reason, const String& signer = {}) {
    SignatureCheck check;
    check.status = status;
    check.reason = reason;
    check.signer = signer;
    return check;
}

// Reads one DER header of a definite-length constructed SEQUENCE; advances `p` past it.
bool EnterSequence(const unsigned char*& p, const unsigned char* end, long& length) {
    int tag = 0;
    int cls = 0;
    const int flags = ASN1_get_object(&p, &length, &tag, &cls, end - p);
    return flags == V_ASN1_CONSTRUCTED && tag == V_ASN1_SEQUENCE && cls == V_ASN1_UNIVERSAL;
}

// Reads SpcIndirectDataContent: the content bytes the signature covers (its value without the
// SEQUENCE header) and the image digest with its algorithm.
bool ReadIndirectData(const ASN1_STRING* sequence, QByteArray& signedBytes,
                      QCryptographicHash::Algorithm& algorithm, QByteArray& digest,
                      String& reason) {
    const unsigned char* p = ASN1_STRING_get0_data(sequence);
    const unsigned char* end = p + ASN1_STRING_length(sequence);
    long length = 0;
    if (!EnterSequence(p, end, length))
        return false;
    signedBytes = QByteArray(reinterpret_cast<const char*>(p), length);
    end = p + length;
    // SpcAttributeTypeAndOptionalValue: the type must say that a PE image was hashed.
    long attribute = 0;
    if (!EnterSequence(p, end, attribute))
        return false;
    const unsigned char* next = p + attribute;
    const ObjectPtr type(d2i_ASN1_OBJECT(nullptr, &p, next - p));
    if (!type || ObjectText(type.get()) != QLatin1String(kSpcPeImageData)) {
        reason = QStringLiteral("handtekening geldt geen PE-bestand");
        return false;
    }
    p = next;
    // DigestInfo.
    long info = 0;
    if (!EnterSequence(p, end, info))
        return false;
    const AlgorPtr algor(d2i_X509_ALGOR(nullptr, &p, end - p));
    const OctetsPtr value(d2i_ASN1_OCTET_STRING(nullptr, &p, end - p));
    if (!algor || !value)
        return false;
    const ASN1_OBJECT* oid = nullptr;
    X509_ALGOR_get0(&oid, nullptr, nullptr, algor.get());
    if (!StrongDigest(oid, &algorithm)) {
        reason = QStringLiteral("te zwak hashalgoritme voor het bestand: ") + ObjectText(oid);
        return false;
    }
    digest = QByteArray(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value.get())),
                        ASN1_STRING_length(value.get()));
    return true;
}

// The signed content of the appended form, bytes [0, end) of the file, as a source for
// PKCS7_verify: read a window at a time from the file instead of held whole. A failed read ends
// the data and is kept in `failure`.
struct ContentSource {
    detail::SignedBytes* file;
    qint64 at;
    qint64 end;
    std::exception_ptr failure;
};

int ContentRead(BIO* bio, char* into, int wanted) {
    auto* source = static_cast<ContentSource*>(BIO_get_data(bio));
    if (source->at >= source->end || wanted <= 0)
        return 0;
    try {
        const QByteArrayView part =
            source->file->view(source->at, std::min<qint64>(wanted, source->end - source->at));
        std::memcpy(into, part.data(), size_t(part.size()));
        source->at += part.size();
        return int(part.size());
    } catch (...) { // nothing may unwind through OpenSSL
        source->failure = std::current_exception();
        return -1;
    }
}

long ContentControl(BIO* bio, int command, long, void*) {
    const auto* source = static_cast<const ContentSource*>(BIO_get_data(bio));
    switch (command) {
    case BIO_CTRL_EOF:
        return source->at >= source->end ? 1 : 0;
    case BIO_CTRL_PENDING:
        return long(std::min<qint64>(source->end - source->at, std::numeric_limits<long>::max()));
    case BIO_CTRL_FLUSH:
        return 1;
    default:
        return 0;
    }
}

BioPtr ContentBio(ContentSource& source) {
    static BIO_METHOD* const method = [] {
        BIO_METHOD* m =
            BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "kolva signed content");
        BIO_meth_set_read(m, ContentRead);
        BIO_meth_set_ctrl(m, ContentControl);
        return m;
    }();
    BioPtr bio(BIO_new(method));
    if (bio) {
        BIO_set_data(bio.get(), &source);
        BIO_set_init(bio.get(), 1);
    }
    return bio;
}

// The digest BIO that PKCS7_signatureVerify takes the content's digest from, set to the SHA-256
// of the first `length` bytes that `file` hashed before the check; null when `file` did not, or
// when the signature digests with anything but SHA-256 alone (PKCS7_verify then hashes).
BioPtr HashedContent(PKCS7* p7, PKCS7_SIGNER_INFO* info, const detail::SignedBytes& file,
                     qint64 length) {
    const STACK_OF(X509_ALGOR)* algorithms = p7->d.sign->md_algs;
    if (OBJ_obj2nid(info->digest_alg->algorithm) != NID_sha256 || algorithms == nullptr ||
        sk_X509_ALGOR_num(algorithms) != 1 ||
        OBJ_obj2nid(sk_X509_ALGOR_value(algorithms, 0)->algorithm) != NID_sha256)
        return nullptr;
    BioPtr bio(BIO_new(BIO_f_md()));
    EVP_MD_CTX* state = nullptr;
    if (!bio || BIO_set_md(bio.get(), EVP_sha256()) != 1 ||
        BIO_get_md_ctx(bio.get(), &state) != 1 || !file.digestOf(length, state))
        return nullptr;
    return bio;
}

// The signer's certificate with those `carried`: its chain to the trust anchors, at the time of
// the time-stamp when one held, its usages and its name.
SignatureCheck CheckSigner(X509* signer, STACK_OF(X509) * carried, const detail::Timestamp& stamp,
                           const SignaturePolicy& policy) {
    const detail::Anchors anchors = detail::LoadAnchors(policy.trustAnchorsFile, policy.crlFolder);
    if (anchors.certificates == 0)
        return Result(SignatureStatus::NoTrustAnchors,
                      QStringLiteral("geen vertrouwde certificaten in ") + policy.trustAnchorsFile);
    if (!anchors.failure.isEmpty())
        return Result(SignatureStatus::Untrusted, anchors.failure);
    const StoreCtxPtr chain(X509_STORE_CTX_new());
    if (!chain || X509_STORE_CTX_init(chain.get(), anchors.store.get(), signer, carried) != 1)
        return Result(SignatureStatus::Untrusted, OpenSslErrorText());
    if (stamp.held)
        X509_VERIFY_PARAM_set_time(X509_STORE_CTX_get0_param(chain.get()),
                                   time_t(stamp.time.toSecsSinceEpoch()));
    if (X509_verify_cert(chain.get()) != 1)
        return Result(SignatureStatus::Untrusted,
                      QStringLiteral("keten niet vertrouwd: ") +
                          ChainFailure(chain.get(), String::fromUtf16(detail::kSigner)));
    if (const String problem = UsageProblem(X509_STORE_CTX_get0_chain(chain.get()));
        !problem.isEmpty())
        return Result(SignatureStatus::Untrusted, problem);
    const String name = CommonName(signer);
    if (name.isEmpty() || name != policy.publisher)
        return Result(
            SignatureStatus::WrongPublisher,
            QStringLiteral("ondertekend door \"%1\", verwacht \"%2\"").arg(name, policy.publisher));
    return Result(SignatureStatus::Valid, {});
}

SignatureCheck VerifySignedData(detail::SignedBytes& file, const detail::Framed& framed, bool pe,
                                const detail::PeLayout& layout, const SignaturePolicy& policy) {
    const auto* der = reinterpret_cast<const unsigned char*>(framed.pkcs7.constData());
    const unsigned char* p = der;
    const Pkcs7Ptr p7(d2i_PKCS7(nullptr, &p, framed.pkcs7.size()));
    if (!p7 || !PKCS7_type_is_signed(p7.get()) || p7->d.sign == nullptr)
        return Result(SignatureStatus::Malformed,
                      QStringLiteral("geen leesbare PKCS#7-handtekening"));
    // The appended form frames the DER exactly; Authenticode pads it to eight bytes with zeroes.
    const QByteArray rest = framed.pkcs7.mid(p - der);
    if (pe ? (rest.size() >= 8 || rest.count('\0') != rest.size()) : !rest.isEmpty())
        return Result(SignatureStatus::Malformed,
                      QStringLiteral("gegevens achter de handtekening"));

    STACK_OF(PKCS7_SIGNER_INFO)* infos = PKCS7_get_signer_info(p7.get());
    if (infos == nullptr || sk_PKCS7_SIGNER_INFO_num(infos) != 1)
        return Result(SignatureStatus::Malformed, QStringLiteral("niet precies één ondertekenaar"));
    PKCS7_SIGNER_INFO* info = sk_PKCS7_SIGNER_INFO_value(infos, 0);
    if (!StrongDigest(info->digest_alg->algorithm))
        return Result(SignatureStatus::Malformed, QStringLiteral("te zwak hashalgoritme: ") +
                                                      ObjectText(info->digest_alg->algorithm));
    STACK_OF(X509)* signers = PKCS7_get0_signers(p7.get(), nullptr, 0);
    if (signers == nullptr)
        return Result(SignatureStatus::Malformed,
                      QStringLiteral("certificaat van de ondertekenaar ontbreekt"));
    X509* signer = sk_X509_value(signers, 0);
    sk_X509_free(signers); // the certificates stay the PKCS#7's
    const String signerName = CommonName(signer);

    PKCS7* contents = p7->d.sign->contents;
    std::optional<ContentSource> contentSource;
    BioPtr content;
    BioPtr hashed;
    if (pe) {
        if (contents == nullptr || ObjectText(contents->type) != QLatin1String(kSpcIndirectData) ||
            contents->d.other == nullptr || contents->d.other->type != V_ASN1_SEQUENCE)
            return Result(SignatureStatus::Malformed, QStringLiteral("geen Authenticode-inhoud"),
                          signerName);
        QByteArray signedBytes;
        QByteArray digest;
        QCryptographicHash::Algorithm algorithm = QCryptographicHash::Sha256;
        String reason = QStringLiteral("Authenticode-inhoud beschadigd");
        if (!ReadIndirectData(contents->d.other->value.sequence, signedBytes, algorithm, digest,
                              reason))
            return Result(SignatureStatus::Malformed, reason, signerName);
        if (detail::AuthenticodeHash(file, layout, algorithm) != digest)
            return Result(SignatureStatus::BadDigest,
                          QStringLiteral("bestand gewijzigd na ondertekening"), signerName);
        content.reset(BIO_new(BIO_s_mem()));
        BIO_write(content.get(), signedBytes.constData(), int(signedBytes.size()));
    } else {
        if (contents == nullptr || !PKCS7_type_is_data(contents) || !PKCS7_get_detached(p7.get()))
            return Result(SignatureStatus::Malformed,
                          QStringLiteral("handtekening is niet los van de inhoud"), signerName);
        hashed = HashedContent(p7.get(), info, file, framed.contentSize);
        if (!hashed) {
            contentSource.emplace(ContentSource{&file, 0, framed.contentSize, nullptr});
            content = ContentBio(*contentSource);
        }
    }
    // The signed content type must be the one carried, or a signature over other data could be
    // presented as one over this.
    if (PKCS7_get_signed_attributes(info) != nullptr &&
        sk_X509_ATTRIBUTE_num(PKCS7_get_signed_attributes(info)) > 0) {
        const ASN1_TYPE* type = PKCS7_get_signed_attribute(info, NID_pkcs9_contentType);
        if (type == nullptr || type->type != V_ASN1_OBJECT ||
            OBJ_cmp(type->value.object, contents->type) != 0)
            return Result(SignatureStatus::Malformed,
                          QStringLiteral("ondertekend inhoudstype klopt niet"), signerName);
    }
    // With the content hashed already, what PKCS7_verify would do after hashing it: the one
    // signer's signature over that digest (and over the signed attributes that carry it).
    const bool verified = hashed ? PKCS7_signatureVerify(hashed.get(), p7.get(), info, signer) == 1
                                 : PKCS7_verify(p7.get(), nullptr, nullptr, content.get(), nullptr,
                                                PKCS7_NOVERIFY | PKCS7_BINARY) == 1;
    if (contentSource && contentSource->failure)
        std::rethrow_exception(contentSource->failure);
    if (!verified)
        return Result(SignatureStatus::BadDigest,
                      QStringLiteral("handtekening klopt niet bij de inhoud: ") +
                          OpenSslErrorText(),
                      signerName);

    const detail::Timestamp stamp = detail::CheckTimestamp(info, policy);
    SignatureCheck check = CheckSigner(signer, p7->d.sign->cert, stamp, policy);
    check.signer = signerName;
    check.signerNotAfter = detail::ToDateTime(X509_get0_notAfter(signer));
    check.timestamp = stamp.time;
    check.timestampReason = stamp.reason;
    return check;
}

} // namespace

namespace detail {

SignatureCheck Verify(SignedBytes& file, const SignaturePolicy& policy) {
    const ErrorQueueGuard errors;
    PeLayout layout;
    const bool pe = ReadPeLayout(file, layout);
    const Framed framed = pe ? ExtractAuthenticode(file, layout) : ExtractAppended(file);
    if (framed.status != SignatureStatus::Valid)
        return Result(framed.status, framed.reason);
    return VerifySignedData(file, framed, pe, layout, policy);
}

} // namespace detail

SignatureCheck VerifyCodeSignature(const QByteArray& file, const SignaturePolicy& policy) {
    detail::MemoryBytes bytes(file);
    return detail::Verify(bytes, policy);
}

} // namespace os
