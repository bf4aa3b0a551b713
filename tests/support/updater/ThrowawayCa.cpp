/*
 * Creates certificates, revocation lists, signatures and time stamps for tests, using OpenSSL and
 * the signing tool. Identities travel as PEM text: Make generates a key and certificate, and the
 * signing functions parse that text again on each call. AuthenticodeSign assembles its PKCS#7
 * structure by hand, while SignWithTool runs a separate process. A time stamp is made over a
 * finished signature value, so AddTimestamp must run after signing, both for a new signature and
 * in StampAppended. Check turns failed OpenSSL steps into exceptions.
 */
#include "support/updater/ThrowawayCa.h"

#include "platform/signing/CodeSignature.h"
#include "platform/signing/OpenSslHandles.h"
#include "support/TestEnvironment.h"

#include <QProcess>
#include <QtEndian>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/rand.h>
#include <openssl/ts.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace kolva::test {

namespace {

using os::BioPtr;
using os::KeyPtr;
using os::ObjectPtr;
using os::Pkcs7Ptr;
using os::X509Ptr;

// This type appears both in the signed contentType attribute and as the type of the embedded
// content; the two must agree.
constexpr char kSpcIndirectData[] = "1.3.6.1.4.1.311.2.1.4";
constexpr char kSpcPeImageData[] = "1.3.6.1.4.1.311.2.1.15";

void Check(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(what);
}

// The BIO keeps ownership of the buffer, so the bytes are copied out and the result outlives it.
QByteArray FromBio(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, size);
}

KeyPtr NewKey() {
    KeyPtr key(EVP_EC_gen("P-256"));
    Check(key != nullptr, "EC key");
    return key;
}

// The BIO reads straight from the caller's bytes without copying them, so `pem` has to stay alive
// until parsing ends.
KeyPtr ReadKey(const QByteArray& pem) {
    const BioPtr bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    KeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    Check(key != nullptr, "read key");
    return key;
}

X509Ptr ReadCert(const QByteArray& pem) {
    const BioPtr bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    X509Ptr cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    Check(cert != nullptr, "read certificate");
    return cert;
}

// `value` is in OpenSSL's configuration syntax, where a leading "critical," sets the critical
// flag. The certificate takes a copy of the extension, which is why it is freed here.
void AddExtension(X509* cert, X509V3_CTX* ctx, int nid, const char* value) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value);
    Check(ext != nullptr, "extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// The public key must already be set, because "hash" derives the subject key identifier from it. A
// self-signed certificate gets no authority key identifier.
void AddExtensions(X509* cert, X509V3_CTX* ctx, bool issued, const CertificateOptions& options) {
    AddExtension(cert, ctx, NID_subject_key_identifier, "hash");
    if (issued)
        AddExtension(cert, ctx, NID_authority_key_identifier, "keyid");
    // A CA gets an extended key usage only when the options name one; an end certificate without
    // one falls back to codeSigning or emailProtection.
    QByteArray usage = options.extendedKeyUsage;
    if (options.ca) {
        AddExtension(cert, ctx, NID_basic_constraints, "critical,CA:TRUE");
        if (options.keyUsage)
            AddExtension(cert, ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(cert, ctx, NID_basic_constraints, "CA:FALSE");
        if (options.keyUsage)
            AddExtension(cert, ctx, NID_key_usage, "critical,digitalSignature");
        if (usage.isEmpty())
            usage = options.codeSigning ? "codeSigning" : "emailProtection";
    }
    if (!usage.isEmpty())
        AddExtension(cert, ctx, NID_ext_key_usage, usage.constData());
}

// Signs a certificate for `key` with `issuerKey`; `issuer` null makes it self-signed.
TestIdentity Make(const QString& commonName, X509* issuer, EVP_PKEY* issuerKey,
                  const CertificateOptions& options) {
    const KeyPtr key = NewKey();
    const X509Ptr cert(X509_new());
    // The field counts from zero, so 2 means X.509 version 3, the version that permits extensions.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // ASN.1 integers are signed. Clearing the top bit, so that 0x9C becomes 0x1C, keeps the 16
    // random bytes from needing an extra leading zero in the encoding.
    serial[0] &= 0x7F;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get()));
    BN_free(number);
    // Both limits are offsets from now, and negative days lie in the past. Widening to long comes
    // before the multiplication because 25000 days is 2,160,000,000 seconds, more than a 32-bit
    // int holds.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), long(options.validFromDays) * 86400);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), long(options.validUntilDays) * 86400);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    const QByteArray cn = commonName.toUtf8();
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>("Kolva tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(cn.constData()), -1, -1, 0);
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);

    X509V3_CTX ctx;
    // The context supplies the issuer and subject from which the key identifiers are derived; a
    // self-signed certificate plays both parts.
    X509V3_set_ctx(&ctx, issuer ? issuer : cert.get(), cert.get(), nullptr, nullptr, 0);
    if (options.extensions)
        AddExtensions(cert.get(), &ctx, issuer != nullptr, options);
    // Signing comes last because the signature covers the names, dates, key and extensions set
    // above. X509_sign returns the signature's size, or 0 on failure, hence the comparison.
    Check(X509_sign(cert.get(), issuerKey ? issuerKey : key.get(), EVP_sha256()) > 0, "sign");

    TestIdentity identity;
    const BioPtr keyBio(BIO_new(BIO_s_mem()));
    PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    identity.keyPem = FromBio(keyBio.get());
    const BioPtr certBio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(certBio.get(), cert.get());
    identity.certPem = FromBio(certBio.get());
    return identity;
}

// Encodes one DER element as tag, length and content. Lengths below 128 take one byte, those up to
// 255 follow 0x81, and larger ones follow 0x82 in two bytes: 300 becomes 82 01 2C. Content must
// therefore stay below 65536 bytes.
QByteArray Der(quint8 tag, const QByteArray& content) {
    QByteArray out(1, char(tag));
    const qsizetype n = content.size();
    if (n < 0x80) {
        out += char(n);
    } else if (n < 0x100) {
        out += char(0x81);
        out += char(n);
    } else {
        out += char(0x82);
        out += char(n >> 8);
        out += char(n & 0xFF);
    }
    return out + content;
}

// Returns the complete element, tag and length included, so callers can join it to other DER
// parts. The flag 1 accepts dotted numbers only, not names. With `der` null, OpenSSL allocates the
// buffer, which is released after copying.
QByteArray Oid(const char* text) {
    const ObjectPtr object(OBJ_txt2obj(text, 1));
    unsigned char* der = nullptr;
    const int length = i2d_ASN1_OBJECT(object.get(), &der);
    QByteArray out(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);
    return out;
}

QByteArray Sha256(const QByteArray& data) {
    unsigned char digest[32];
    unsigned int length = 0;
    EVP_Digest(data.constData(), size_t(data.size()), digest, &length, EVP_sha256(), nullptr);
    return QByteArray(reinterpret_cast<const char*>(digest), int(length));
}

QByteArray Encoded(PKCS7* p7) {
    unsigned char* der = nullptr;
    const int length = i2d_PKCS7(p7, &der);
    Check(length > 0, "encode");
    QByteArray out(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);
    return out;
}

// Puts the token `timestamp` makes for the signature value into the signer's attribute.
void AddTimestamp(PKCS7_SIGNER_INFO* info, const TokenMaker& timestamp) {
    // The token is made over the signature value, not over the signed content, so the signer must
    // already have signed. The attribute is an unauthenticated one, outside what the signature
    // covers, and adding it leaves the signature valid.
    const QByteArray value(reinterpret_cast<const char*>(ASN1_STRING_get0_data(info->enc_digest)),
                           ASN1_STRING_length(info->enc_digest));
    const QByteArray token = timestamp(value);
    const ObjectPtr type(OBJ_txt2obj(os::kTimestampAttribute, 1));
    Check(X509at_add1_attr_by_OBJ(&info->unauth_attr, type.get(), V_ASN1_SEQUENCE,
                                  reinterpret_cast<const unsigned char*>(token.constData()),
                                  int(token.size())) != nullptr,
          "time-stamp attribute");
}

// Clock callback for the time-stamp context: it reports the second `at` points to instead of the
// current time, so tests can choose the stamped moment. Returning 1 signals success.
int FixedTime(TS_RESP_CTX*, void* at, long* seconds, long* microseconds) {
    *seconds = *static_cast<const long*>(at);
    *microseconds = 0;
    return 1;
}

} // namespace

// The lifetime is always 3650 days counted from the start, so a start of -10 ends at day 3640 and
// a start before -3650 gives a root that has already expired.
TestIdentity MakeRoot(const QString& commonName, int validFromDays) {
    CertificateOptions options;
    options.ca = true;
    options.validFromDays = validFromDays;
    options.validUntilDays = validFromDays + 3650;
    return Make(commonName, nullptr, nullptr, options);
}

// The validity comes from `options` alone and is not cut to the issuer's, so a certificate can
// outlast its issuer.
TestIdentity Issue(const TestIdentity& issuer, const QString& commonName,
                   const CertificateOptions& options) {
    const X509Ptr issuerCert = ReadCert(issuer.certPem);
    const KeyPtr issuerKey = ReadKey(issuer.keyPem);
    return Make(commonName, issuerCert.get(), issuerKey.get(), options);
}

// Revoked certificates are listed by serial number. The list is dated one day back, and a negative
// `nextUpdateDays` gives one that is already out of date.
QByteArray MakeCrl(const TestIdentity& issuer, const QList<QByteArray>& revokedPem,
                   int nextUpdateDays) {
    const X509Ptr issuerCert = ReadCert(issuer.certPem);
    const KeyPtr issuerKey = ReadKey(issuer.keyPem);
    X509_CRL* crl = X509_CRL_new();
    // Zero-based as well: 1 stands for a version 2 list.
    X509_CRL_set_version(crl, 1);
    X509_CRL_set_issuer_name(crl, X509_get_subject_name(issuerCert.get()));
    ASN1_TIME* lastUpdate = X509_gmtime_adj(nullptr, -86400);
    ASN1_TIME* nextUpdate = X509_gmtime_adj(nullptr, long(nextUpdateDays) * 86400);
    // The set1 calls copy the times, so this function still owns both and frees them once the
    // entries have used `lastUpdate`.
    X509_CRL_set1_lastUpdate(crl, lastUpdate);
    X509_CRL_set1_nextUpdate(crl, nextUpdate);
    for (const QByteArray& pem : revokedPem) {
        X509_REVOKED* revoked = X509_REVOKED_new();
        X509_REVOKED_set_serialNumber(revoked, X509_get_serialNumber(ReadCert(pem).get()));
        X509_REVOKED_set_revocationDate(revoked, lastUpdate);
        // The list takes ownership of the entry here, so it is not freed separately.
        X509_CRL_add0_revoked(crl, revoked);
    }
    ASN1_TIME_free(lastUpdate);
    ASN1_TIME_free(nextUpdate);
    // Sorting has to precede signing, since the signature covers the order of the entries.
    X509_CRL_sort(crl);
    Check(X509_CRL_sign(crl, issuerKey.get(), EVP_sha256()) > 0, "sign CRL");
    const BioPtr bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509_CRL(bio.get(), crl);
    X509_CRL_free(crl);
    return FromBio(bio.get());
}

// Returns the path so that writing a file and passing its name on fit in one expression.
QString WritePem(const QString& path, const QByteArray& pem) {
    WriteFile(path, pem);
    return path;
}

// Writes the content, key and certificate under `folder`, has the tool sign the content file in
// place and reads that file back. A failing tool is recorded as a test failure without stopping
// here, so the caller still receives whatever the file then holds.
QByteArray SignWithTool(const QString& tool, const QString& folder, const QByteArray& content,
                        const TestIdentity& signer) {
    // The counter gives each call its own file names, also when calls run on several threads.
    static std::atomic<int> serial{0};
    const QString stem = folder + QStringLiteral("/signed-%1").arg(++serial);
    WriteFile(stem, content);
    QProcess process;
    process.start(tool,
                  {QStringLiteral("sign"), QStringLiteral("--key"),
                   WritePem(stem + QStringLiteral(".key"), signer.keyPem), QStringLiteral("--cert"),
                   WritePem(stem + QStringLiteral(".crt"), signer.certPem), stem});
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    return ReadFile(stem);
}

// Takes a PE image that carries no signature yet, hashes it, builds the PKCS#7 structure around
// that hash and appends it as the certificate table. `chainPem` adds further certificates to the
// structure; an empty `timestamp` leaves the stamp out.
QByteArray AuthenticodeSign(const QByteArray& image, const TestIdentity& signer,
                            const QList<QByteArray>& chainPem, const TokenMaker& timestamp) {
    QByteArray file = image;
    // The certificate table must start on an 8-byte boundary. Padding comes before hashing, so the
    // hash includes it: a size of 13 gets 3 zeros, a size of 16 none.
    file.append(QByteArray((8 - file.size() % 8) % 8, '\0'));
    // The field at 0x3C gives the PE header's offset; its 4-byte signature and 20-byte file header
    // precede the optional header. With `nt` 128, `opt` is 152, `checksum` 216 and `entry`, the
    // fifth data directory, 280 for PE32 or 296 for PE32+.
    const qsizetype nt = qFromLittleEndian<quint32>(file.constData() + 0x3C);
    const qsizetype opt = nt + 24;
    const bool pe32Plus = qFromLittleEndian<quint16>(file.constData() + opt) == 0x20B;
    const qsizetype checksum = opt + 64;
    const qsizetype entry = opt + (pe32Plus ? 112 : 96) + 4 * 8;

    // The checksum and the 8-byte directory entry are left out of the hash. That allows the entry
    // to be filled in below without invalidating the signature.
    const QByteArray imageHash = Sha256(
        file.left(checksum) + file.mid(checksum + 4, entry - checksum - 4) + file.mid(entry + 8));
    const QByteArray peImageData = Der(0x30, Der(0x03, QByteArray(1, '\0')));
    // The explicit length 2 keeps the zero byte of the NULL parameters, which a plain string
    // conversion would drop.
    const QByteArray digestInfo =
        Der(0x30, Der(0x30, Oid("2.16.840.1.101.3.4.2.1") + QByteArray("\x05\x00", 2)) +
                      Der(0x04, imageHash));
    const QByteArray inner = Der(0x30, Oid(kSpcPeImageData) + peImageData) + digestInfo;
    const QByteArray indirect = Der(0x30, inner);

    const KeyPtr key = ReadKey(signer.keyPem);
    const X509Ptr cert = ReadCert(signer.certPem);
    const Pkcs7Ptr p7(PKCS7_new());
    Check(PKCS7_set_type(p7.get(), NID_pkcs7_signed) == 1, "type");
    PKCS7_SIGNER_INFO* info = PKCS7_add_signature(p7.get(), cert.get(), key.get(), EVP_sha256());
    Check(info != nullptr, "signer");
    // The attribute takes ownership of the object passed in, as the messageDigest attribute does
    // with `digest` below, so neither is freed here.
    PKCS7_add_signed_attribute(info, NID_pkcs9_contentType, V_ASN1_OBJECT,
                               OBJ_txt2obj(kSpcIndirectData, 1));
    // Authenticode signs the content's value without its SEQUENCE header.
    ASN1_OCTET_STRING* digest = ASN1_OCTET_STRING_new();
    const QByteArray contentDigest = Sha256(inner);
    ASN1_OCTET_STRING_set(digest, reinterpret_cast<const unsigned char*>(contentDigest.constData()),
                          int(contentDigest.size()));
    PKCS7_add_signed_attribute(info, NID_pkcs9_messageDigest, V_ASN1_OCTET_STRING, digest);
    // The signature covers the set of signed attributes, so both must be present by now. The
    // content itself can follow later, as its digest is already among them.
    Check(PKCS7_SIGNER_INFO_sign(info) == 1, "sign attributes");
    if (timestamp)
        AddTimestamp(info, timestamp);
    PKCS7_add_certificate(p7.get(), cert.get());
    for (const QByteArray& pem : chainPem)
        PKCS7_add_certificate(p7.get(), ReadCert(pem).get());

    // OpenSSL has no built-in structure for this content type, so the value goes in as a generic
    // SEQUENCE, here with its header. Ownership passes from `sequence` to `content` and then to
    // `p7`.
    PKCS7* content = PKCS7_new();
    content->type = OBJ_txt2obj(kSpcIndirectData, 1);
    ASN1_STRING* sequence = ASN1_STRING_new();
    ASN1_STRING_set(sequence, indirect.constData(), int(indirect.size()));
    content->d.other = ASN1_TYPE_new();
    ASN1_TYPE_set(content->d.other, V_ASN1_SEQUENCE, sequence);
    Check(PKCS7_set_content(p7.get(), content) == 1, "content");

    QByteArray certificate = Encoded(p7.get());
    certificate.append(QByteArray((8 - certificate.size() % 8) % 8, '\0'));

    // The certificate entry begins with its length, revision and type. The length counts these 8
    // bytes too: 1500 bytes of PKCS#7 are padded to 1504 and recorded as 1512.
    QByteArray header(8, '\0');
    qToLittleEndian<quint32>(quint32(certificate.size() + 8), header.data());
    qToLittleEndian<quint16>(0x0200, header.data() + 4);
    qToLittleEndian<quint16>(0x0002, header.data() + 6);
    // This directory entry holds a file offset rather than a memory address: the padded image's
    // size, which is where the header lands.
    qToLittleEndian<quint32>(quint32(file.size()), file.data() + entry);
    qToLittleEndian<quint32>(quint32(certificate.size() + 8), file.data() + entry + 4);
    return file + header + certificate;
}

// Acts as the time-stamping server for one DER-encoded query. A query it rejects still yields an
// encoded response, one with a failure status and no token, so callers must look for the token
// themselves.
QByteArray AnswerTimestampQuery(const TestIdentity& tsa, const QByteArray& query,
                                const QDateTime& at) {
    const X509Ptr cert = ReadCert(tsa.certPem);
    const KeyPtr key = ReadKey(tsa.keyPem);
    const std::unique_ptr<TS_RESP_CTX, decltype(&TS_RESP_CTX_free)> ctx(TS_RESP_CTX_new(),
                                                                        TS_RESP_CTX_free);
    // OpenSSL refuses a certificate that is not meant for time stamping, so `tsa` must be issued
    // with a matching extended key usage.
    Check(TS_RESP_CTX_set_signer_cert(ctx.get(), cert.get()) == 1, "TSA certificate");
    Check(TS_RESP_CTX_set_signer_key(ctx.get(), key.get()) == 1, "TSA key");
    Check(TS_RESP_CTX_set_signer_digest(ctx.get(), EVP_sha256()) == 1, "TSA digest");
    const ObjectPtr policy(OBJ_txt2obj("1.3.6.1.4.1.4146.2.3", 1));
    Check(TS_RESP_CTX_set_def_policy(ctx.get(), policy.get()) == 1, "TSA policy");
    for (const EVP_MD* md : {EVP_sha256(), EVP_sha384(), EVP_sha512()})
        TS_RESP_CTX_add_md(ctx.get(), md);
    long seconds = long(at.toSecsSinceEpoch());
    // The context keeps only the address of `seconds`, which must stay alive until the response
    // has been created.
    TS_RESP_CTX_set_time_cb(ctx.get(), FixedTime, &seconds);
    const BioPtr in(BIO_new_mem_buf(query.constData(), int(query.size())));
    TS_RESP* response = TS_RESP_create_response(ctx.get(), in.get());
    Check(response != nullptr, "TSA response");
    unsigned char* der = nullptr;
    const int length = i2d_TS_RESP(response, &der);
    TS_RESP_free(response);
    Check(length > 0, "encode TSA response");
    QByteArray out(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);
    return out;
}

// Runs the whole exchange in memory: it builds a query for the SHA-256 of `data`, has
// AnswerTimestampQuery answer it and returns only the token from the reply.
QByteArray MakeTimestampToken(const TestIdentity& tsa, const QByteArray& data,
                              const QDateTime& at) {
    const QByteArray digest = Sha256(data);
    TS_MSG_IMPRINT* imprint = TS_MSG_IMPRINT_new();
    X509_ALGOR* algorithm = X509_ALGOR_new();
    X509_ALGOR_set_md(algorithm, EVP_sha256());
    TS_MSG_IMPRINT_set_algo(imprint, algorithm);
    TS_MSG_IMPRINT_set_msg(
        imprint,
        const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>(digest.constData())),
        int(digest.size()));
    TS_REQ* request = TS_REQ_new();
    TS_REQ_set_version(request, 1);
    TS_REQ_set_msg_imprint(request, imprint);
    // Asks for the signer's certificate inside the token, so a verifier does not need to obtain it
    // elsewhere.
    TS_REQ_set_cert_req(request, 1);
    unsigned char* der = nullptr;
    const int length = i2d_TS_REQ(request, &der);
    // The setters copied their arguments, so the request, imprint and algorithm are each freed
    // separately.
    TS_REQ_free(request);
    TS_MSG_IMPRINT_free(imprint);
    X509_ALGOR_free(algorithm);
    Check(length > 0, "encode TSA query");
    const QByteArray query(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);

    const QByteArray answer = AnswerTimestampQuery(tsa, query, at);
    const auto* p = reinterpret_cast<const unsigned char*>(answer.constData());
    TS_RESP* response = d2i_TS_RESP(nullptr, &p, long(answer.size()));
    Check(response != nullptr && TS_RESP_get_token(response) != nullptr, "TSA token");
    // The token still belongs to the response, so it has to be encoded before the response is
    // freed.
    QByteArray token = Encoded(TS_RESP_get_token(response));
    TS_RESP_free(response);
    return token;
}

// Adds a time stamp to a file that already carries an appended signature. The parts are located
// from the end: the trailer has a fixed size, and the big-endian number 8 bytes into it gives the
// length of the PKCS#7 data before it. What precedes that is the content.
QByteArray StampAppended(const QByteArray& signedFile, const TokenMaker& timestamp) {
    const qsizetype trailer = os::kAppendedDescriptorSize + os::kAppendedMagicSize;
    const qsizetype length =
        qFromBigEndian<quint32>(signedFile.constData() + signedFile.size() - trailer + 8);
    const qsizetype contentSize = signedFile.size() - trailer - length;
    const auto* p = reinterpret_cast<const unsigned char*>(signedFile.constData() + contentSize);
    const Pkcs7Ptr p7(d2i_PKCS7(nullptr, &p, long(length)));
    Check(p7 != nullptr, "read PKCS#7");
    // Only the first signer is stamped.
    AddTimestamp(sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(p7.get()), 0), timestamp);
    // The stamp makes the PKCS#7 data longer, so the signature is appended afresh to the bare
    // content instead of being patched in place.
    return os::AppendSignature(signedFile.left(contentSize), Encoded(p7.get()));
}

} // namespace kolva::test
