#include "platform/signing/SignatureStream.h"

#include "platform/signing/CodeSignature_p.h"

#include <algorithm>
#include <openssl/evp.h>

namespace os {

namespace {

// The end kept unhashed: room for the framing and a PKCS#7 with a long chain of certificates.
constexpr qsizetype kKeptEnd = 64 * 1024;
// How far the tail may grow past that before its front is hashed: few moves of the kept end.
constexpr qsizetype kSlack = 192 * 1024;
// Enough of the start for the MZ header and the PE header's offset behind it.
constexpr qsizetype kHeadSize = 64;

} // namespace

struct SignatureStream::Digest {
    Digest() : state(EVP_MD_CTX_new()) {
        if (state == nullptr || EVP_DigestInit_ex(state, EVP_sha256(), nullptr) != 1)
            failed = true;
    }
    ~Digest() { EVP_MD_CTX_free(state); }
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;

    void add(QByteArrayView bytes) {
        if (!failed && !bytes.isEmpty() && EVP_DigestUpdate(state, bytes.data(), bytes.size()) != 1)
            failed = true;
    }

    EVP_MD_CTX* state;
    bool failed = false; // the file is then checked from disk
};

// The bytes the stream kept, in their places in the file; a read of any other byte raises
// ENotKept.
class SignatureStream::KeptBytes : public detail::SignedBytes {
public:
    explicit KeptBytes(const SignatureStream& stream) : stream_(stream) {}

    qint64 size() const override { return stream_.size(); }

    QByteArrayView view(qint64 offset, qint64 length) override {
        if (offset >= stream_.hashed_)
            return QByteArrayView(stream_.tail_)
                .sliced(offset - stream_.hashed_, std::min(length, size() - offset));
        if (offset < stream_.head_.size())
            return QByteArrayView(stream_.head_)
                .sliced(offset, std::min(length, qint64(stream_.head_.size()) - offset));
        throw detail::ENotKept{};
    }

    bool digestOf(qint64 length, evp_md_ctx_st* into) const override {
        if (stream_.digest_->failed || length < stream_.hashed_ || length > size() ||
            EVP_MD_CTX_copy_ex(into, stream_.digest_->state) != 1)
            return false;
        const qsizetype rest = qsizetype(length - stream_.hashed_);
        return rest == 0 || EVP_DigestUpdate(into, stream_.tail_.constData(), size_t(rest)) == 1;
    }

private:
    const SignatureStream& stream_;
};

SignatureStream::SignatureStream() : digest_(std::make_unique<Digest>()) {}

SignatureStream::~SignatureStream() = default;

void SignatureStream::addData(QByteArrayView bytes) {
    if (head_.size() < kHeadSize)
        head_.append(bytes.first(std::min(bytes.size(), kHeadSize - head_.size())));
    const qsizetype unhashed = tail_.size() + bytes.size();
    if (unhashed < kKeptEnd + kSlack) {
        tail_.append(bytes);
        return;
    }
    // Hash all but the last kKeptEnd bytes: from the tail first, then from `bytes`.
    const qsizetype excess = unhashed - kKeptEnd;
    const qsizetype fromTail = std::min(excess, tail_.size());
    digest_->add(QByteArrayView(tail_).first(fromTail));
    digest_->add(bytes.first(excess - fromTail));
    hashed_ += excess;
    tail_.remove(0, fromTail);
    tail_.append(bytes.sliced(excess - fromTail));
}

SignatureCheck SignatureStream::verify(const SignaturePolicy& policy,
                                       const String& fileName) const {
    try {
        KeptBytes kept(*this);
        return detail::Verify(kept, policy);
    } catch (const detail::ENotKept&) {
        return VerifyCodeSignature(fileName, policy);
    }
}

} // namespace os
