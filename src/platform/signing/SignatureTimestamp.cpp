/*
 * Decides whether the time-stamp on a signer can be relied on, and at what time it was made.
 * CheckTimestamp wraps Check, which decodes the token, tests its digests and time, loads the
 * anchors, verifies the authority's chain and finally has OpenSSL verify the token against the
 * signature value. The first step that fails ends the check with a reason, while a signer without
 * a token gives an empty result. The token's time has to be read before the chain is verified,
 * because the store is set to that moment.
 */
#include "platform/signing/CertificateChecks_p.h"
#include "platform/signing/OpenSslErrors.h"
#include "platform/signing/OpenSslHandles.h"
#include "platform/signing/SignatureTimestamp_p.h"

#include <QTimeZone>
#include <ctime>
#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/ts.h>
#include <openssl/x509.h>

namespace os::detail {

namespace {

using TstInfoPtr = OpenSslPtr<TS_TST_INFO, TS_TST_INFO_free>;
using VerifyCtxPtr = OpenSslPtr<TS_VERIFY_CTX, TS_VERIFY_CTX_free>;

// How far a token's time may lie ahead of this machine's clock.
constexpr qint64 kClockSkewSeconds = 300;

// Leaves `held` false and `time` invalid; the filled reason is what sets this apart from having no
// token.
Timestamp PassedOver(const String& reason) {
    Timestamp stamp;
    stamp.reason = reason;
    return stamp;
}

// The token of the signer's time-stamp attribute; `present` says whether there is one.
Pkcs7Ptr ReadToken(PKCS7_SIGNER_INFO* info, bool& present) {
    // The 1 accepts only the dotted number form of an object identifier, not a name.
    const ObjectPtr type(OBJ_txt2obj(kTimestampAttribute, 1));
    const int at = info->unauth_attr != nullptr
                       ? X509at_get_attr_by_OBJ(info->unauth_attr, type.get(), -1)
                       : -1;
    // Set before the value is decoded, so that a damaged token is reported rather than taken for
    // an absent one.
    present = at >= 0;
    if (!present)
        return nullptr;
    const ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(X509at_get_attr(info->unauth_attr, at), 0);
    if (value == nullptr || value->type != V_ASN1_SEQUENCE)
        return nullptr;
    // d2i_PKCS7 moves the pointer it is given, so it gets this local one.
    const unsigned char* der = ASN1_STRING_get0_data(value->value.sequence);
    return Pkcs7Ptr(d2i_PKCS7(nullptr, &der, ASN1_STRING_length(value->value.sequence)));
}

Timestamp Check(PKCS7_SIGNER_INFO* info, const SignaturePolicy& policy) {
    bool present = false;
    const Pkcs7Ptr token = ReadToken(info, present);
    if (!present)
        return {};
    // The type test goes first: `d` is a union, and `sign` is meaningful only for signed data.
    if (!token || !PKCS7_type_is_signed(token.get()) || token->d.sign == nullptr)
        return PassedOver(QStringLiteral("tijdstempel onleesbaar"));
    const TstInfoPtr tst(PKCS7_to_TS_TST_INFO(token.get()));
    STACK_OF(PKCS7_SIGNER_INFO)* tokenSigners = PKCS7_get_signer_info(token.get());
    // With exactly one signer, index 0 below is the one whose digest and certificate count.
    if (!tst || tokenSigners == nullptr || sk_PKCS7_SIGNER_INFO_num(tokenSigners) != 1)
        return PassedOver(QStringLiteral("tijdstempel onleesbaar"));
    const X509_ALGOR* imprintAlgorithm =
        TS_MSG_IMPRINT_get_algo(TS_TST_INFO_get_msg_imprint(tst.get()));
    const ASN1_OBJECT* tokenDigest =
        sk_PKCS7_SIGNER_INFO_value(tokenSigners, 0)->digest_alg->algorithm;
    // Both links need a strong digest: the imprint ties the token to the signature, the other ties
    // the authority to the token.
    if (!StrongDigest(imprintAlgorithm->algorithm) || !StrongDigest(tokenDigest))
        return PassedOver(QStringLiteral("te zwak hashalgoritme in de tijdstempel"));
    const QDateTime time = ToDateTime(TS_TST_INFO_get_time(tst.get()));
    if (!time.isValid())
        return PassedOver(QStringLiteral("ongeldige tijd in de tijdstempel"));
    // With the clock at 12:00:00, a token of 12:05:00 still passes and one of 12:05:01 does not.
    if (time.toSecsSinceEpoch() > QDateTime::currentSecsSinceEpoch() + kClockSkewSeconds)
        return PassedOver(QStringLiteral("de tijd van de tijdstempel ligt in de toekomst"));

    Anchors anchors = LoadAnchors(policy.timestampAnchorsFile, policy.crlFolder);
    if (anchors.certificates == 0)
        return PassedOver(QStringLiteral("geen vertrouwde tijdstempelcertificaten in ") +
                          policy.timestampAnchorsFile);
    if (!anchors.failure.isEmpty())
        return PassedOver(anchors.failure);
    // The authority's chain is checked at the token's time, as the publisher's will be.
    X509_VERIFY_PARAM_set_time(X509_STORE_get0_param(anchors.store.get()),
                               time_t(time.toSecsSinceEpoch()));
    // Without extra certificates or flags, the signer's certificate is looked up among those
    // inside the token.
    STACK_OF(X509)* signers = PKCS7_get0_signers(token.get(), nullptr, 0);
    if (signers == nullptr)
        return PassedOver(QStringLiteral("certificaat van de tijdstempeldienst ontbreekt"));
    X509* authority = sk_X509_value(signers, 0);
    sk_X509_free(signers); // the certificates stay the token's
    // The chain first on its own, for a reason in words; the token's check repeats it.
    const StoreCtxPtr chain(X509_STORE_CTX_new());
    // The token's own certificates serve only as untrusted links for building the chain; trust
    // comes from the store.
    if (!chain ||
        X509_STORE_CTX_init(chain.get(), anchors.store.get(), authority, token->d.sign->cert) !=
            1 ||
        X509_STORE_CTX_set_purpose(chain.get(), X509_PURPOSE_TIMESTAMP_SIGN) != 1)
        return PassedOver(QStringLiteral("tijdstempel niet te controleren: ") + OpenSslErrorText());
    if (X509_verify_cert(chain.get()) != 1)
        return PassedOver(QStringLiteral("tijdstempeldienst niet vertrouwd: ") +
                          ChainFailure(chain.get(), String::fromUtf16(kTimestamper)));

    // The token's signature, its signer's certificate named inside it, and the imprint: the
    // hash of the signer's signature value. The context owns what is handed to it.
    const VerifyCtxPtr verify(TS_VERIFY_CTX_new());
    // The BIO reads the signature value in place, so `info` must outlive the verification.
    BIO* data = BIO_new_mem_buf(ASN1_STRING_get0_data(info->enc_digest),
                                ASN1_STRING_length(info->enc_digest));
    if (!verify || data == nullptr) {
        // Not yet handed to a context, so it is freed by hand; BIO_free accepts null.
        BIO_free(data);
        return PassedOver(QStringLiteral("tijdstempel niet te controleren: ") + OpenSslErrorText());
    }
    // TS_VFY_DATA hashes the data with the imprint's algorithm and compares the result. No nonce
    // or policy is compared.
    TS_VERIFY_CTX_set_flags(verify.get(), TS_VFY_VERSION | TS_VFY_SIGNATURE | TS_VFY_DATA);
    TS_VERIFY_CTX_set_data(verify.get(), data);
    // After the release `anchors.store` is empty and must not be used again.
    TS_VERIFY_CTX_set_store(verify.get(), anchors.store.release());
    // The context frees its certificates, so it gets its own references and the token keeps its
    // own.
    TS_VERIFY_CTS_set_certs(verify.get(), X509_chain_up_ref(token->d.sign->cert));
    // The newest error is taken, so leftovers of earlier calls do not supply the reason.
    if (TS_RESP_verify_token(verify.get(), token.get()) != 1)
        return PassedOver(QStringLiteral("tijdstempel ongeldig: ") +
                          OpenSslErrorText(ERR_peek_last_error()));
    Timestamp stamp;
    stamp.held = true;
    stamp.time = time;
    return stamp;
}

} // namespace

// Clearing here covers every exit of Check, after the reason texts were made from the queue.
Timestamp CheckTimestamp(PKCS7_SIGNER_INFO* info, const SignaturePolicy& policy) {
    Timestamp stamp = Check(info, policy);
    ERR_clear_error();
    return stamp;
}

QDateTime ToDateTime(const ASN1_TIME* time) {
    tm parts{};
    if (time == nullptr || ASN1_TIME_to_tm(time, &parts) != 1)
        return {};
    // tm counts years from 1900 and months from 0: 124, 0, 15 becomes 15 January 2024.
    return QDateTime(QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
                     QTime(parts.tm_hour, parts.tm_min, parts.tm_sec), QTimeZone::utc());
}

} // namespace os::detail
