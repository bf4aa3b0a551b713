#include "platform/os/SecretBytes.h"

#include <cstring>
#include <utility>

namespace os {

// The trailing () zeroes the bytes; a negative size gives an empty object.
SecretBytes::SecretBytes(qsizetype size)
    : data_(size > 0 ? new unsigned char[size_t(size)]() : nullptr), size_(size > 0 ? size : 0) {}

SecretBytes::SecretBytes(const void* data, qsizetype size) : SecretBytes(size) {
    if (size_ > 0)
        std::memcpy(data_.get(), data, size_t(size_));
}

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0)) {}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
        // Wiped first, because assigning the pointer would free the old bytes as they are.
        clear();
        data_ = std::move(other.data_);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void SecretBytes::clear() {
    WipeMemory(data_.get(), size_);
    data_.reset();
    size_ = 0;
}

void WipeMemory(void* data, qsizetype size) {
    // The C library's wipe, which the compiler may not drop as a dead store.
    if (data && size > 0)
        explicit_bzero(data, size_t(size));
}

} // namespace os
