/*
 * Obtains a time-stamp token for a signature value in one round trip. FetchTimestampToken has
 * MakeRequest build the question, posts its DER, decodes the answer, and checks first its status
 * and then that it belongs to the question. The request object is kept until the end, because its
 * imprint and nonce are what the answer is compared with. The OpenSSL steps share the library's
 * error queue, which is emptied at the start and read by Fail.
 */
#include "TimestampClient.h"

#include "platform/http/HttpClient.h"
#include "platform/rtl/Exception.h"
#include "platform/signing/OpenSslErrors.h"
#include "platform/signing/OpenSslHandles.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <openssl/asn1.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/ts.h>

namespace {

using RequestPtr = os::OpenSslPtr<TS_REQ, TS_REQ_free>;
using ResponsePtr = os::OpenSslPtr<TS_RESP, TS_RESP_free>;
using VerifyCtxPtr = os::OpenSslPtr<TS_VERIFY_CTX, TS_VERIFY_CTX_free>;
using ImprintPtr = os::OpenSslPtr<TS_MSG_IMPRINT, TS_MSG_IMPRINT_free>;
using AlgorPtr = os::OpenSslPtr<X509_ALGOR, X509_ALGOR_free>;
using BignumPtr = os::OpenSslPtr<BIGNUM, BN_free>;
using IntegerPtr = os::OpenSslPtr<ASN1_INTEGER, ASN1_INTEGER_free>;

// As every request of the loader: 15 seconds to connect and 15 without a byte.
constexpr int kTimeoutMs = 15000;
// A token with a long chain of certificates stays far below this.
constexpr qint64 kMaxAnswerBytes = 1024 * 1024;
// Upper bound on the length: the random number may have leading zero bits and so be shorter.
constexpr int kNonceBits = 64;

// Adds the latest entry of OpenSSL's error queue to the message, if there is one, and empties the
// queue so that a later failure does not report this cause again.
[[noreturn]] void Fail(const QString& message) {
    QString text = message;
    if (const unsigned long error = ERR_peek_last_error())
        text += QStringLiteral(": ") + os::OpenSslErrorText(error);
    ERR_clear_error();
    throw Exception(text);
}

// The DER of `object` by its i2d function; empty when it cannot be encoded.
template <typename T>
QByteArray Encoded(int (*encode)(const T*, unsigned char**), const T* object) {
    // With a null pointer to start from, the i2d function allocates the buffer itself, so it must
    // be released with OPENSSL_free after copying. On failure the length is not positive and the
    // result is an empty array.
    unsigned char* der = nullptr;
    const int length = encode(object, &der);
    QByteArray out(reinterpret_cast<const char*>(der), length > 0 ? length : 0);
    OPENSSL_free(der);
    return out;
}

// Builds the question around the SHA-256 of the signature value; the authority gets this digest of
// 32 bytes, not the signature. The setters copy what they are given, so the local handles still
// free their own objects, also when Fail throws.
RequestPtr MakeRequest(const QByteArray& signatureValue) {
    QByteArray digest = QCryptographicHash::hash(signatureValue, QCryptographicHash::Sha256);
    RequestPtr request(TS_REQ_new());
    const ImprintPtr imprint(TS_MSG_IMPRINT_new());
    const AlgorPtr algorithm(X509_ALGOR_new());
    const BignumPtr random(BN_new());
    if (!request || !imprint || !algorithm || !random)
        Fail(QStringLiteral("vraag om een tijdstempel niet te maken"));
    // Names the algorithm that `digest` was made with. The two must change together, or the
    // imprint would claim a hash it does not hold.
    X509_ALGOR_set_md(algorithm.get(), EVP_sha256());
    if (TS_REQ_set_version(request.get(), 1) != 1 ||
        TS_MSG_IMPRINT_set_algo(imprint.get(), algorithm.get()) != 1 ||
        TS_MSG_IMPRINT_set_msg(imprint.get(), reinterpret_cast<unsigned char*>(digest.data()),
                               int(digest.size())) != 1 ||
        TS_REQ_set_msg_imprint(request.get(), imprint.get()) != 1 ||
        TS_REQ_set_cert_req(request.get(), 1) != 1 ||
        BN_rand(random.get(), kNonceBits, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1)
        Fail(QStringLiteral("vraag om een tijdstempel niet te maken"));
    const IntegerPtr nonce(BN_to_ASN1_INTEGER(random.get(), nullptr));
    if (!nonce || TS_REQ_set_nonce(request.get(), nonce.get()) != 1)
        Fail(QStringLiteral("vraag om een tijdstempel niet te maken"));
    return request;
}

// The authority's refusal in words: its status and the text it gave.
QString Refusal(TS_STATUS_INFO* info) {
    QString text = QStringLiteral("de tijdstempeldienst weigert (status %1)")
                       .arg(ASN1_INTEGER_get(TS_STATUS_INFO_get0_status(info)));
    const STACK_OF(ASN1_UTF8STRING)* words = TS_STATUS_INFO_get0_text(info);
    // The text is optional: for a null stack the count is -1 and the loop does not run. Several
    // texts are joined, as in "(status 2): first: second".
    for (int i = 0; i < sk_ASN1_UTF8STRING_num(words); ++i) {
        const ASN1_UTF8STRING* word = sk_ASN1_UTF8STRING_value(words, i);
        // The length is passed along because an ASN.1 string need not end in a null byte.
        text += QStringLiteral(": ") +
                QString::fromUtf8(reinterpret_cast<const char*>(ASN1_STRING_get0_data(word)),
                                  ASN1_STRING_length(word));
    }
    return text;
}

} // namespace

QByteArray FetchTimestampToken(const QString& url, const QByteArray& signatureValue) {
    // Errors left by earlier OpenSSL calls on this thread would otherwise turn up in a message
    // from Fail.
    ERR_clear_error();
    const RequestPtr request = MakeRequest(signatureValue);
    const QByteArray query = Encoded(i2d_TS_REQ, request.get());
    if (query.isEmpty())
        Fail(QStringLiteral("vraag om een tijdstempel niet te coderen"));

    QBuffer answer;
    answer.open(QIODevice::WriteOnly);
    try {
        THttpClient client;
        client.setConnectTimeout(kTimeoutMs);
        client.setReadTimeout(kTimeoutMs);
        client.setMaxBodySize(kMaxAnswerBytes);
        client.Post(url, query, QStringLiteral("application/timestamp-query"), answer);
    } catch (const EHttpError& e) {
        throw Exception(
            QStringLiteral("tijdstempeldienst %1 geeft geen antwoord: %2").arg(url, e.Message()));
    }

    // d2i_TS_RESP moves `p` forward as it reads, so it gets a separate pointer; `answer` must
    // outlive the call because `p` points into its data.
    const auto* p = reinterpret_cast<const unsigned char*>(answer.data().constData());
    const ResponsePtr response(d2i_TS_RESP(nullptr, &p, long(answer.data().size())));
    if (!response)
        Fail(QStringLiteral("onleesbaar antwoord van tijdstempeldienst %1").arg(url));
    TS_STATUS_INFO* status = TS_RESP_get_status_info(response.get());
    const long granted = ASN1_INTEGER_get(TS_STATUS_INFO_get0_status(status));
    // Checked before the verification below, which would also reject a refusal but without the
    // authority's own words in the message. Granted with modifications is accepted too; the
    // comparison that follows still has to pass.
    if (granted != TS_STATUS_GRANTED && granted != TS_STATUS_GRANTED_WITH_MODS)
        throw Exception(Refusal(status));
    // Version, imprint and nonce: the answer is the one to this question. The signature is the
    // loader's to check, against the anchors it trusts.
    const VerifyCtxPtr verify(TS_REQ_to_TS_VERIFY_CTX(request.get(), nullptr));
    if (!verify)
        Fail(QStringLiteral("antwoord van de tijdstempeldienst niet te controleren"));
    TS_VERIFY_CTX_set_flags(verify.get(), TS_VFY_VERSION | TS_VFY_IMPRINT | TS_VFY_NONCE);
    if (TS_RESP_verify_response(verify.get(), response.get()) != 1)
        Fail(QStringLiteral("ongeldig antwoord van tijdstempeldienst %1").arg(url));
    // Only the token is kept, a PKCS#7 structure of its own; the status around it has served its
    // purpose.
    const QByteArray token = Encoded<PKCS7>(i2d_PKCS7, TS_RESP_get_token(response.get()));
    if (token.isEmpty())
        Fail(QStringLiteral("tijdstempel niet te coderen"));
    return token;
}
