/*
 * Packs and unpacks the three NTLM messages and the attribute-value list that a challenge carries.
 * The writers give buildMessage the header position and payload of each security buffer, then put
 * the flags and, for a challenge, the random bytes at their fixed offsets. The readers run
 * hasHeader before they touch a fixed offset, because fieldOf and textOf read the header without a
 * check of their own and test only the payload's range. Numbers are put together byte by byte, so
 * neither the host's byte order nor alignment matters.
 */
#include "platform/accounts/NtlmMessages_p.h"

#include <QDateTime>
#include <cstring>

namespace os::ntlm {

namespace {

constexpr unsigned char kSignature[8] = {'N', 'T', 'L', 'M', 'S', 'S', 'P', 0};
constexpr quint32 kNegotiate = 1;
constexpr quint32 kChallenge = 2;
constexpr quint32 kAuthenticate = 3;
// Payloads start where the header ends, so these sizes must cover the last fixed field:
// NEGOTIATE's second buffer at 24 ends at 32, CHALLENGE's at 40 ends at 48, and AUTHENTICATE's
// flags at 60 end at 64.
constexpr int kNegotiateHeader = 32;
constexpr int kChallengeHeader = 48;
constexpr int kAuthenticateHeader = 64;

void put16(unsigned char* at, quint16 value) {
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

void put32(unsigned char* at, quint32 value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

quint16 get16(const unsigned char* at) {
    return quint16(at[0] | at[1] << 8);
}

quint32 get32(const unsigned char* at) {
    // Each byte is widened to unsigned before the shift, since a top byte of 0x80 or more would
    // reach the sign bit of an int.
    return quint32(at[0]) | quint32(at[1]) << 8 | quint32(at[2]) << 16 | quint32(at[3]) << 24;
}

Bytes bytesOf(const QByteArray& data) {
    return Bytes(reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
}

// Only a view: it is valid as long as `data` lives and is not resized.
Bytes bytesOf(const SecretBytes& data) {
    return Bytes(data.data(), size_t(data.size()));
}

// The payload is borrowed, so what it points to must live until buildMessage returns.
struct Field {
    int at; // offset of the security-buffer field in the header
    Bytes payload;
};

// A message of `headerSize` bytes of header and the fields' payloads after it, in order; the
// caller fills the rest of the header. Sized once, so a secret payload is never left behind in
// a grown buffer.
SecretBytes buildMessage(quint32 type, int headerSize, std::initializer_list<Field> fields) {
    size_t size = size_t(headerSize);
    for (const Field& field : fields)
        size += field.payload.size();
    SecretBytes message{qsizetype(size)};
    unsigned char* out = message.data();
    std::memcpy(out, kSignature, sizeof kSignature);
    put32(out + 8, type);
    size_t offset = size_t(headerSize);
    for (const Field& field : fields) {
        // Length and maximum length are the same, as the message has no spare room.
        put16(out + field.at, quint16(field.payload.size()));
        put16(out + field.at + 2, quint16(field.payload.size()));
        // An empty field still gets the running offset, so it points inside the message or at its
        // end and passes fieldOf. In a CHALLENGE with a 10-byte target name, the name is at 48 and
        // the target information at 58.
        put32(out + field.at + 4, quint32(offset));
        if (!field.payload.empty())
            std::memcpy(out + offset, field.payload.data(), field.payload.size());
        offset += field.payload.size();
    }
    return message;
}

bool hasHeader(Bytes token, quint32 type, size_t headerSize) {
    // The size is tested first, because the other two comparisons read the token's first 12 bytes.
    return token.size() >= headerSize && std::memcmp(token.data(), kSignature, 8) == 0 &&
           get32(token.data() + 8) == type;
}

// The payload a security-buffer field points to; nullopt when it lies outside the token.
std::optional<Bytes> fieldOf(Bytes token, int at) {
    // Needs `at` + 8 to lie within the token, which holds once hasHeader has accepted the message.
    const size_t length = get16(token.data() + at);
    const size_t offset = get32(token.data() + at + 4);
    // The offset is bounded first so that the subtraction cannot wrap. In a token of 100 bytes,
    // offset 90 with length 10 fits and length 11 is refused; offset 100 with length 0 is a valid
    // empty field.
    if (offset > token.size() || length > token.size() - offset)
        return std::nullopt;
    return token.subspan(offset, length);
}

std::optional<String> textOf(Bytes token, int at) {
    const auto field = fieldOf(token, at);
    // UTF-16 takes two bytes a unit, so an odd length is malformed.
    if (!field || field->size() % 2 != 0)
        return std::nullopt;
    String text(qsizetype(field->size() / 2), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(get16(field->data() + 2 * i));
    return text;
}

} // namespace

SecretBytes WriteNegotiate(const NegotiateMessage& message) {
    // Both security buffers are sent empty, with offset 32; neither domain nor workstation is
    // announced.
    SecretBytes out = buildMessage(kNegotiate, kNegotiateHeader, {{16, {}}, {24, {}}});
    put32(out.data() + 12, message.flags);
    return out;
}

SecretBytes WriteChallenge(const ChallengeMessage& message) {
    // Held in a local variable because buildMessage only borrows its bytes.
    const QByteArray target = Utf16Le(message.targetName);
    SecretBytes out = buildMessage(kChallenge, kChallengeHeader,
                                   {{12, bytesOf(target)}, {40, bytesOf(message.targetInfo)}});
    put32(out.data() + 20, message.flags);
    std::memcpy(out.data() + 24, message.serverChallenge.data(), message.serverChallenge.size());
    return out;
}

SecretBytes WriteAuthenticate(const AuthenticateMessage& message) {
    const QByteArray domain = Utf16Le(message.domain);
    const QByteArray user = Utf16Le(message.user);
    const QByteArray workstation = Utf16Le(message.workstation);
    // The payloads follow the header in the order listed here. The last buffer, at 52, is empty:
    // no session key is sent.
    SecretBytes out = buildMessage(kAuthenticate, kAuthenticateHeader,
                                   {{12, bytesOf(message.lmResponse)},
                                    {20, bytesOf(message.ntResponse)},
                                    {28, bytesOf(domain)},
                                    {36, bytesOf(user)},
                                    {44, bytesOf(workstation)},
                                    {52, {}}});
    put32(out.data() + 60, message.flags);
    return out;
}

// Asks for 16 bytes and not the 32 that WriteNegotiate produces: 8 of signature, 4 of type and 4
// of flags.
std::optional<NegotiateMessage> ReadNegotiate(Bytes token) {
    // The oldest clients send only the flags.
    if (!hasHeader(token, kNegotiate, 16))
        return std::nullopt;
    return NegotiateMessage{get32(token.data() + 12)};
}

std::optional<ChallengeMessage> ReadChallenge(Bytes token) {
    if (!hasHeader(token, kChallenge, kChallengeHeader))
        return std::nullopt;
    ChallengeMessage message;
    message.flags = get32(token.data() + 20);
    std::memcpy(message.serverChallenge.data(), token.data() + 24, 8);
    const auto target = textOf(token, 12);
    const auto info = fieldOf(token, 40);
    // Both fields have to be well-formed even if empty, since an empty one still needs an offset
    // within the token.
    if (!target || !info)
        return std::nullopt;
    message.targetName = *target;
    message.targetInfo =
        QByteArray(reinterpret_cast<const char*>(info->data()), qsizetype(info->size()));
    return message;
}

std::optional<AuthenticateMessage> ReadAuthenticate(Bytes token) {
    if (!hasHeader(token, kAuthenticate, kAuthenticateHeader))
        return std::nullopt;
    AuthenticateMessage message;
    message.flags = get32(token.data() + 60);
    const auto lm = fieldOf(token, 12);
    const auto nt = fieldOf(token, 20);
    const auto domain = textOf(token, 28);
    const auto user = textOf(token, 36);
    const auto workstation = textOf(token, 44);
    // One bad field refuses the whole message. The buffer at 52 is not looked at.
    if (!lm || !nt || !domain || !user || !workstation)
        return std::nullopt;
    message.lmResponse = SecretBytes(lm->data(), qsizetype(lm->size()));
    message.ntResponse = SecretBytes(nt->data(), qsizetype(nt->size()));
    message.domain = *domain;
    message.user = *user;
    message.workstation = *workstation;
    return message;
}

// Each pair is a 16-bit id, a 16-bit length and the value. Id 1 with the UTF-16LE text "A" gives
// 01 00 02 00 41 00, and the closing MsvAvEOL adds four zero bytes.
QByteArray WriteAvPairs(std::initializer_list<std::pair<AvId, QByteArray>> pairs) {
    QByteArray out;
    const auto append = [&out](AvId id, const QByteArray& value) {
        unsigned char head[4];
        put16(head, id);
        put16(head + 2, quint16(value.size()));
        out.append(reinterpret_cast<const char*>(head), 4);
        out.append(value);
    };
    for (const auto& [id, value] : pairs)
        append(id, value);
    append(MsvAvEOL, {});
    return out;
}

std::optional<QByteArray> FindAvPair(const QByteArray& targetInfo, AvId id) {
    const Bytes info = bytesOf(targetInfo);
    // Goes on only while a whole 4-byte pair head is left, so a list without MsvAvEOL simply ends.
    for (size_t at = 0; at + 4 <= info.size();) {
        const quint16 pairId = get16(info.data() + at);
        const size_t length = get16(info.data() + at + 2);
        // The loop condition keeps the subtraction from wrapping. MsvAvEOL itself can never be
        // found, and of two pairs with the same id the first one counts.
        if (pairId == MsvAvEOL || length > info.size() - at - 4)
            return std::nullopt;
        if (pairId == id)
            return targetInfo.mid(qsizetype(at + 4), qsizetype(length));
        at += 4 + length;
    }
    return std::nullopt;
}

quint64 FileTimeNow() {
    constexpr quint64 kUnixEpochIn1601Units = 116444736000000000ull;
    // A millisecond holds 10000 units of 100 ns, so 1 ms after the start of 1970 gives
    // 116444736000010000.
    return kUnixEpochIn1601Units + quint64(QDateTime::currentMSecsSinceEpoch()) * 10000ull;
}

} // namespace os::ntlm
