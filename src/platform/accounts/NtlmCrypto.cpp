/*
 * Computes the one-way functions of NTLMv2 on raw bytes, mostly through OpenSSL. The results form
 * a chain: NtHash turns the password into the NT hash, NtOwfV2 turns that with user and domain
 * into the response key, and NtProofStr turns that with challenge and blob into the proof. Md4
 * always yields a digest because it can fall back on Md4Portable, whereas the HMAC-based functions
 * may return false, and their output is then not to be used. Each output array needs room for
 * kHashSize bytes.
 */
#include "platform/accounts/NtlmCrypto_p.h"
#include "platform/rtl/CodePage.h"

#include <QtEndian>
#include <mutex>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

namespace os::ntlm {

namespace {

// MD4 lives in OpenSSL 3's legacy provider. It is loaded into a library context of our own
// once and kept for the program's life.
class LegacyMd4 {
public:
    // Each step needs the one before it; the first failure leaves md4_ null, which Md4FromProvider
    // reports as false.
    LegacyMd4() {
        context_ = OSSL_LIB_CTX_new();
        if (context_)
            provider_ = OSSL_PROVIDER_load(context_, "legacy");
        if (provider_)
            md4_ = EVP_MD_fetch(context_, "MD4", nullptr);
    }
    // Released in reverse order of creation, since the digest comes from the provider and the
    // provider lives in the context.
    ~LegacyMd4() {
        EVP_MD_free(md4_);
        if (provider_)
            OSSL_PROVIDER_unload(provider_);
        OSSL_LIB_CTX_free(context_);
    }
    LegacyMd4(const LegacyMd4&) = delete;
    LegacyMd4& operator=(const LegacyMd4&) = delete;

    const EVP_MD* md4() const { return md4_; }

private:
    OSSL_LIB_CTX* context_ = nullptr;
    OSSL_PROVIDER* provider_ = nullptr;
    EVP_MD* md4_ = nullptr;
};

const EVP_MD* legacyMd4() {
    // Built on the first call, once even when several threads arrive together. A failed load is
    // kept too and not tried again.
    static const LegacyMd4 legacy;
    return legacy.md4();
}

} // namespace

bool Md4FromProvider(Bytes data, unsigned char* digest) {
    const EVP_MD* md4 = legacyMd4();
    unsigned int size = 0;
    return md4 && EVP_Digest(data.data(), data.size(), digest, &size, md4, nullptr) == 1 &&
           size == kHashSize;
}

void Md4(Bytes data, unsigned char* digest) {
    if (!Md4FromProvider(data, digest))
        Md4Portable(data, digest);
}

bool HmacMd5(Bytes key, std::initializer_list<Bytes> parts, unsigned char* mac) {
    EVP_MAC* hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    EVP_MAC_CTX* context = hmac ? EVP_MAC_CTX_new(hmac) : nullptr;
    // An array and not a literal, because the OSSL_PARAM constructor takes a non-const char
    // pointer; the length 0 passed with it means "up to the terminator".
    char digestName[] = "MD5";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
        OSSL_PARAM_construct_end()};
    // Once ok is false the later steps are skipped by short circuit, yet control still reaches
    // both free calls, which accept null.
    bool ok = context && EVP_MAC_init(context, key.data(), key.size(), params) == 1;
    for (const Bytes& part : parts)
        ok = ok && EVP_MAC_update(context, part.data(), part.size()) == 1;
    size_t size = 0;
    ok = ok && EVP_MAC_final(context, mac, &size, kHashSize) == 1 && size == kHashSize;
    EVP_MAC_CTX_free(context);
    EVP_MAC_free(hmac);
    return ok;
}

SecretBytes AnsiToUtf16Le(Bytes ansi) {
    SecretBytes out(qsizetype(ansi.size()) * 2);
    for (size_t i = 0; i < ansi.size(); ++i) {
        // One ANSI byte becomes two bytes, low one first: 0x41 gives 41 00.
        const char16_t c = rtl::AnsiChar(ansi[i]).unicode();
        out.data()[2 * i] = static_cast<unsigned char>(c & 0xFF);
        out.data()[2 * i + 1] = static_cast<unsigned char>(c >> 8);
    }
    return out;
}

QByteArray Utf16Le(QStringView text) {
    if (text.isEmpty())
        return {};
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    qToLittleEndian<char16_t>(text.utf16(), text.size(), out.data());
    return out;
}

String UpperCase(QStringView text) {
    String upper(text.size(), Qt::Uninitialized);
    // Mapping one character to one keeps the length: "ß" stays as it is, where QString's toUpper
    // would make "SS".
    for (qsizetype i = 0; i < text.size(); ++i)
        upper[i] = text[i].toUpper();
    return upper;
}

void NtHash(Bytes passwordUtf16Le, unsigned char* hash) {
    Md4(passwordUtf16Le, hash);
}

bool NtOwfV2(Bytes ntHash, QStringView user, QStringView domain, unsigned char* responseKey) {
    // Only the user is upper-cased; the domain enters as spelled, so both sides must use the same
    // spelling. "bob" and "Office" give "BOBOffice", 18 bytes, with no separator.
    const QByteArray identity = Utf16Le(UpperCase(user) + domain.toString());
    return HmacMd5(ntHash,
                   {Bytes(reinterpret_cast<const unsigned char*>(identity.constData()),
                          size_t(identity.size()))},
                   responseKey);
}

bool NtProofStr(Bytes responseKey, Bytes serverChallenge, Bytes blob, unsigned char* proof) {
    return HmacMd5(responseKey, {serverChallenge, blob}, proof);
}

bool RandomBytes(unsigned char* out, int count) {
    // RAND_bytes reports failure as 0 or -1, hence the comparison with 1.
    return RAND_bytes(out, count) == 1;
}

} // namespace os::ntlm
