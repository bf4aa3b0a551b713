// MD4 as RFC 1320 defines it, for systems whose OpenSSL lacks the legacy provider.

#include "platform/accounts/NtlmCrypto_p.h"

#include <array>
#include <cstring>

namespace os::ntlm {

namespace {

// s must lie between 1 and 31, as a shift by 32 is undefined; the rounds use 3 to 19.
quint32 rotl(quint32 x, int s) {
    return (x << s) | (x >> (32 - s));
}

// Mixes one 64-byte block into the state in three rounds of 16 steps.
void transform(std::array<quint32, 4>& state, const unsigned char* block) {
    quint32 x[16];
    // Words are assembled low byte first whatever the host's order: 01 02 03 04 gives 0x04030201.
    for (int i = 0; i < 16; ++i)
        x[i] = quint32(block[4 * i]) | quint32(block[4 * i + 1]) << 8 |
               quint32(block[4 * i + 2]) << 16 | quint32(block[4 * i + 3]) << 24;
    quint32 a = state[0], b = state[1], c = state[2], d = state[3];
    // Bit by bit, f picks v where u is 1 and w where it is 0, g takes the majority, and h the
    // parity.
    const auto f = [](quint32 u, quint32 v, quint32 w) { return (u & v) | (~u & w); };
    const auto g = [](quint32 u, quint32 v, quint32 w) { return (u & v) | (u & w) | (v & w); };
    const auto h = [](quint32 u, quint32 v, quint32 w) { return u ^ v ^ w; };
    static constexpr int r1[4] = {3, 7, 11, 19};
    for (int i = 0; i < 16; ++i) {
        const quint32 t = rotl(a + f(b, c, d) + x[i], r1[i % 4]);
        // The variables change roles instead of the code being written out four times. After every
        // four steps each is back in its place, so they match the state again at the end.
        a = d, d = c, c = b, b = t;
    }
    static constexpr int r2[4] = {3, 5, 9, 13};
    for (int i = 0; i < 16; ++i) {
        // Reads the words column by column: 0, 4, 8, 12, then 1, 5, 9, 13.
        const int k = (i % 4) * 4 + i / 4;
        const quint32 t = rotl(a + g(b, c, d) + x[k] + 0x5A827999u, r2[i % 4]);
        a = d, d = c, c = b, b = t;
    }
    static constexpr int r3[4] = {3, 9, 11, 15};
    // Each entry is its index with the four bits reversed, so 1 gives 8 and 3 gives 12.
    static constexpr int order3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    for (int i = 0; i < 16; ++i) {
        const quint32 t = rotl(a + h(b, c, d) + x[order3[i]] + 0x6ED9EBA1u, r3[i % 4]);
        a = d, d = c, c = b, b = t;
    }
    state[0] += a, state[1] += b, state[2] += c, state[3] += d;
    WipeMemory(x, sizeof x);
}

} // namespace

void Md4Portable(Bytes data, unsigned char* digest) {
    std::array<quint32, 4> state{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};
    size_t offset = 0;
    // offset never passes the size, so the unsigned subtraction cannot wrap.
    for (; data.size() - offset >= 64; offset += 64)
        transform(state, data.data() + offset);
    unsigned char tail[128] = {};
    const size_t rest = data.size() - offset;
    if (rest > 0)
        std::memcpy(tail, data.data() + offset, rest);
    tail[rest] = 0x80;
    // The 0x80 byte and the 8-byte bit count must fit behind the rest: 55 bytes fill 64 exactly,
    // 56 need a second block. For a 3-byte message, 0x80 lands at index 3 and the count 24 at
    // index 56.
    const size_t tailSize = rest < 56 ? 64 : 128;
    const quint64 bits = quint64(data.size()) * 8;
    for (int i = 0; i < 8; ++i)
        tail[tailSize - 8 + size_t(i)] = static_cast<unsigned char>(bits >> (8 * i));
    for (size_t block = 0; block < tailSize; block += 64)
        transform(state, tail + block);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = static_cast<unsigned char>(state[size_t(i)] >> (8 * j));
    // The tail may hold the end of a password.
    WipeMemory(tail, sizeof tail);
    WipeMemory(state.data(), sizeof state);
}

} // namespace os::ntlm
