#pragma once
// The three NTLM messages on the wire (NEGOTIATE, CHALLENGE, AUTHENTICATE), little-endian, each
// a fixed header whose security-buffer fields (length, maximum length, offset) point into the
// payload after it. Texts travel as UTF-16LE (the Unicode flag is always negotiated). The
// messages carry no Version field and no MIC; readers go by the offsets, so they take messages
// with those fields too.

#include "platform/accounts/NtlmCrypto_p.h"

#include <QByteArray>
#include <array>
#include <optional>

namespace os::ntlm {

inline constexpr quint32 NEGOTIATE_UNICODE = 0x00000001;
inline constexpr quint32 REQUEST_TARGET = 0x00000004;
inline constexpr quint32 NEGOTIATE_NTLM = 0x00000200;
inline constexpr quint32 NEGOTIATE_ALWAYS_SIGN = 0x00008000;
inline constexpr quint32 TARGET_TYPE_SERVER = 0x00020000;
inline constexpr quint32 NEGOTIATE_EXTENDED_SESSIONSECURITY = 0x00080000;
inline constexpr quint32 NEGOTIATE_TARGET_INFO = 0x00800000;
inline constexpr quint32 NEGOTIATE_128 = 0x20000000;
inline constexpr quint32 NEGOTIATE_56 = 0x80000000;

// Attribute-value pairs of a challenge's target information.
enum AvId : quint16 {
    MsvAvEOL = 0,
    MsvAvNbComputerName = 1,
    MsvAvNbDomainName = 2,
    MsvAvDnsComputerName = 3,
    MsvAvDnsDomainName = 4,
    MsvAvTimestamp = 7,
};

using Challenge = std::array<unsigned char, 8>;

struct NegotiateMessage {
    quint32 flags = 0;
};

struct ChallengeMessage {
    quint32 flags = 0;
    Challenge serverChallenge{};
    String targetName;
    QByteArray targetInfo; // the pairs as sent, ending in MsvAvEOL
};

struct AuthenticateMessage {
    quint32 flags = 0;
    SecretBytes lmResponse;
    SecretBytes ntResponse;
    String domain;
    String user;
    String workstation;
};

SecretBytes WriteNegotiate(const NegotiateMessage& message);
SecretBytes WriteChallenge(const ChallengeMessage& message);
SecretBytes WriteAuthenticate(const AuthenticateMessage& message);

// Each reader refuses (nullopt) a message with another signature or type, too short for its
// header, or with a field outside the message.
std::optional<NegotiateMessage> ReadNegotiate(Bytes token);
std::optional<ChallengeMessage> ReadChallenge(Bytes token);
std::optional<AuthenticateMessage> ReadAuthenticate(Bytes token);

// Target information of the given pairs, MsvAvEOL added.
QByteArray WriteAvPairs(std::initializer_list<std::pair<AvId, QByteArray>> pairs);
// The value of pair `id`; nullopt when absent or when the list is malformed.
std::optional<QByteArray> FindAvPair(const QByteArray& targetInfo, AvId id);

// Now as a Windows FILETIME (100 ns units since 1601, UTC), the way NTLM stamps its messages.
quint64 FileTimeNow();

} // namespace os::ntlm
