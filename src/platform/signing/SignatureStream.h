#pragma once
// The code signature check of CodeSignature.h over a file's bytes as they are written, so that a
// download need not be read back: the signed content is hashed (SHA-256) as it passes, and the
// end of the file, where the framing and the PKCS#7 lie, is kept in memory. A file it cannot
// check from what it kept (a PE image of more than the kept end, a signature larger than that
// end, a signer that digests with anything but SHA-256 alone) is checked from the file instead.

#include "platform/signing/CodeSignature.h"

#include <QByteArray>
#include <QByteArrayView>
#include <memory>

namespace os {

class SignatureStream {
public:
    SignatureStream();
    ~SignatureStream();
    SignatureStream(const SignatureStream&) = delete;
    SignatureStream& operator=(const SignatureStream&) = delete;

    // The next bytes of the file, in order.
    void addData(QByteArrayView bytes);
    // How many bytes were added.
    qint64 size() const { return hashed_ + qint64(tail_.size()); }

    // VerifyCodeSignature over the bytes added. When the stream cannot check them by itself it
    // checks `fileName`, which the caller keeps holding exactly those bytes. Never raises.
    SignatureCheck verify(const SignaturePolicy& policy, const String& fileName) const;

private:
    class KeptBytes;
    struct Digest;

    std::unique_ptr<Digest> digest_; // SHA-256 of the bytes before the tail
    QByteArray head_;                // the first bytes, where a PE image announces itself
    QByteArray tail_;                // the bytes not yet hashed, the end of the file
    qint64 hashed_ = 0;
};

} // namespace os
