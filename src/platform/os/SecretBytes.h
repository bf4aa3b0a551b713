#pragma once
// Memory for a secret (a password, a hash derived from one, a token that proves one): wiped
// before it is given back, never copied, never grown (growing would leave a copy behind).

#include <QtGlobal>
#include <memory>

namespace os {

class SecretBytes {
public:
    SecretBytes() = default;
    // `size` zero bytes.
    explicit SecretBytes(qsizetype size);
    SecretBytes(const void* data, qsizetype size);
    ~SecretBytes() { clear(); }
    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    unsigned char* data() { return data_.get(); }
    const unsigned char* data() const { return data_.get(); }
    qsizetype size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Wipes the bytes and frees them; the object is then empty.
    void clear();

private:
    std::unique_ptr<unsigned char[]> data_;
    qsizetype size_ = 0;
};

// Overwrites `size` bytes at `data` in a way the compiler cannot leave out.
void WipeMemory(void* data, qsizetype size);

} // namespace os
