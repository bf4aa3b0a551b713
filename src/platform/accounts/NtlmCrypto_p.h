#pragma once
// The one-way functions of NTLMv2 (MD4, HMAC-MD5 and what is built from them), on bytes.
// MD4 comes from OpenSSL's legacy provider, loaded into a library context of its own so that
// the rest of the program keeps OpenSSL's defaults; where that provider is not installed, from
// Md4Portable. Secrets go in and out through SecretBytes or caller-owned 16-byte arrays.

#include "platform/os/SecretBytes.h"
#include "platform/rtl/String.h"

#include <initializer_list>
#include <span>

namespace os::ntlm {

using Bytes = std::span<const unsigned char>;
inline constexpr int kHashSize = 16;

// MD4 of `data` (RFC 1320) into `digest`.
void Md4(Bytes data, unsigned char* digest);
// MD4 computed here, without OpenSSL.
void Md4Portable(Bytes data, unsigned char* digest);
// MD4 through OpenSSL's legacy provider; false when the provider cannot be loaded.
bool Md4FromProvider(Bytes data, unsigned char* digest);

// HMAC-MD5 (RFC 2104) under `key` over the concatenation of `parts`; false when OpenSSL fails.
bool HmacMd5(Bytes key, std::initializer_list<Bytes> parts, unsigned char* mac);

// An ANSI (1252) text as UTF-16 little-endian bytes, the way NTLM hashes and sends texts.
SecretBytes AnsiToUtf16Le(Bytes ansi);
// A text as UTF-16 little-endian bytes.
QByteArray Utf16Le(QStringView text);
// A text upper-cased character by character, as Windows upper-cases account names.
String UpperCase(QStringView text);

// NTOWFv1: MD4 of the password's UTF-16LE bytes (the NT hash an smbpasswd file keeps).
void NtHash(Bytes passwordUtf16Le, unsigned char* hash);
// NTOWFv2: HMAC-MD5 under the NT hash of the upper-cased user name followed by the domain.
bool NtOwfV2(Bytes ntHash, QStringView user, QStringView domain, unsigned char* responseKey);
// NTProofStr: HMAC-MD5 under the response key of the server challenge followed by the client's
// blob (the NTLMv2 response after its first 16 bytes).
bool NtProofStr(Bytes responseKey, Bytes serverChallenge, Bytes blob, unsigned char* proof);

// `count` bytes from OpenSSL's random generator; false when it has no entropy.
bool RandomBytes(unsigned char* out, int count);

} // namespace os::ntlm
