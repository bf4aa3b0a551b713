/*
 * Provides NTLM logon through an SSPI function table, for both ends of a connection. A client
 * acquires outbound credentials and calls initializeSecurityContext twice, first to write the
 * NEGOTIATE and then to answer the CHALLENGE. A server acquires inbound credentials and calls
 * acceptSecurityContext twice, first to issue a CHALLENGE and then to check the AUTHENTICATE
 * against the account store. Credentials and contexts live in one Handles object behind a mutex,
 * and callers hold only an id and a tag. The step in each context refuses tokens that come out of
 * order.
 */
#include "platform/accounts/NtlmAccountStore.h"
#include "platform/accounts/NtlmMessages_p.h"
#include "platform/accounts/NtlmPackage_p.h"
#include "platform/os/HostIdentity.h"

#include <QtEndian>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <openssl/crypto.h>

namespace os::ntlm {

using namespace sspi;

namespace {

// The tags go into a handle's dwUpper, so that find refuses a credentials handle passed as a
// context and the reverse.
constexpr quintptr kCredentialsTag = 0x4E544C43; // "NTLC"
constexpr quintptr kContextTag = 0x4E544C58;     // "NTLX"
constexpr TimeStamp kNever = std::numeric_limits<TimeStamp>::max();
constexpr char kPackageName[] = "NTLM";
constexpr char kPackageComment[] = "NTLM Security Package";
// Flags the client asks for; the server grants what it supports of them.
constexpr quint32 kClientFlags = NEGOTIATE_UNICODE | REQUEST_TARGET | NEGOTIATE_NTLM |
                                 NEGOTIATE_ALWAYS_SIGN | NEGOTIATE_EXTENDED_SESSIONSECURITY |
                                 NEGOTIATE_128 | NEGOTIATE_56;
// 2 version bytes and 6 reserved ones, the time stamp at 8, the client challenge at 16 and 4
// reserved bytes from 24 make 28.
constexpr size_t kBlobHeader = 28; // versions, reserved, time stamp, client challenge, reserved

// The texts stay in the ANSI bytes the caller gave. Credentials that are only inbound leave all
// three empty.
struct Credentials {
    bool inbound = false;
    bool outbound = false;
    SecretBytes user;
    SecretBytes domain;
    SecretBytes password;
};

// A client context goes from AwaitChallenge to Done, a server context from AwaitAuthenticate to
// Done; nothing leads out of Done.
enum class Step { AwaitChallenge, AwaitAuthenticate, Done };

// One conversation, for either side. The default step Done means that a context takes no token
// until its creator sets another step.
struct Context {
    bool client = false;
    Step step = Step::Done;
    String user;        // client
    String domain;      // client; empty leaves it to the server's challenge
    SecretBytes ntHash; // client, until the AUTHENTICATE is written
    // Set on the server side only. The AUTHENTICATE is checked against this kept value, as the
    // message does not repeat the challenge.
    Challenge serverChallenge{};
};

// `info` points at the two arrays beside it, so one release frees everything, and a block must
// stay at its address once it is filled in.
struct PackageInfo {
    SecPkgInfoA info{};
    char name[sizeof kPackageName] = {};
    char comment[sizeof kPackageComment] = {};
};

// The package's live handles and package information blocks, for every thread.
struct Handles {
    std::mutex mutex;
    // Shared by both tables and only ever counted up. Starting at 1 keeps a live handle apart from
    // the all-zero one that means "no context yet".
    quintptr next = 1;
    std::map<quintptr, std::unique_ptr<Credentials>> credentials;
    std::map<quintptr, std::unique_ptr<Context>> contexts;
    // Keyed by the address handed to the caller, which is what comes back in freeContextBuffer.
    std::map<void*, std::unique_ptr<PackageInfo>> packageInfos;
};

Handles& handles() {
    static Handles instance;
    return instance;
}

bool isNtlm(const char* package) {
    // The comparison ignores case, so "ntlm" is accepted too; a null name is not.
    return package && qstricmp(package, kPackageName) == 0;
}

// Returns null for a null handle, a wrong tag or an unknown id. The caller must hold the mutex,
// and the pointer is good only while it does, since another thread may erase the entry afterwards.
template <class T>
T* find(std::map<quintptr, std::unique_ptr<T>>& table, const SecHandle* handle, quintptr tag) {
    if (!handle || handle->dwUpper != tag)
        return nullptr;
    const auto it = table.find(handle->dwLower);
    return it == table.end() ? nullptr : it->second.get();
}

SecretBytes identityText(const unsigned char* text, quint32 length) {
    // The length comes from the caller, so the text needs no terminator.
    return text && length > 0 ? SecretBytes(text, qsizetype(length)) : SecretBytes();
}

String ansiText(const SecretBytes& ansi) {
    // Goes through the same conversion as the password, so names and password are read in the same
    // code page.
    const SecretBytes utf16 = AnsiToUtf16Le(Bytes(ansi.data(), size_t(ansi.size())));
    String text(ansi.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(utf16.data()[2 * i] | utf16.data()[2 * i + 1] << 8));
    return text;
}

// This machine's NetBIOS name (the host name's first label, upper case, at most 15 characters)
// and its full host name.
String netbiosName() {
    const String name = MachineName();
    return name.isEmpty() ? QStringLiteral("LOCALHOST") : name;
}

String dnsName() {
    const String host = HostName();
    return host.isEmpty() ? netbiosName() : host;
}

SecBuffer* tokenBuffer(SecBufferDesc* desc) {
    if (!desc || !desc->pBuffers)
        return nullptr;
    for (quint32 i = 0; i < desc->cBuffers; ++i)
        if ((desc->pBuffers[i].BufferType & 0x0FFFFFFF) == SECBUFFER_TOKEN)
            return &desc->pBuffers[i];
    return nullptr;
}

std::optional<Bytes> inputToken(SecBufferDesc* input) {
    const SecBuffer* buffer = tokenBuffer(input);
    // A null pointer with length 0 passes as an empty token, which the readers then refuse as too
    // short.
    if (!buffer || (!buffer->pvBuffer && buffer->cbBuffer > 0))
        return std::nullopt;
    return Bytes(static_cast<const unsigned char*>(buffer->pvBuffer), buffer->cbBuffer);
}

SECURITY_STATUS writeToken(SecBufferDesc* output, const SecretBytes& token) {
    SecBuffer* buffer = tokenBuffer(output);
    if (!buffer || !buffer->pvBuffer)
        return SEC_E_INVALID_TOKEN;
    // Nothing is copied and cbBuffer keeps its value when the token does not fit.
    if (quint64(token.size()) > buffer->cbBuffer)
        return SEC_E_BUFFER_TOO_SMALL;
    if (!token.empty())
        std::memcpy(buffer->pvBuffer, token.data(), size_t(token.size()));
    // cbBuffer is the capacity on the way in and the token's length on the way out.
    buffer->cbBuffer = quint32(token.size());
    return SEC_E_OK;
}

QByteArray fileTimeBytes(quint64 fileTime) {
    QByteArray bytes(8, Qt::Uninitialized);
    qToLittleEndian(fileTime, bytes.data());
    return bytes;
}

// The client's AUTHENTICATE for `challenge`: the NTLMv2 response over a blob of the time stamp,
// a random client challenge and the server's target information.
SECURITY_STATUS answerChallenge(Context& context, const ChallengeMessage& challenge,
                                SecretBytes& token) {
    // The same text goes into the response key and into the message, because the server derives
    // its key from the domain it reads there.
    const String domain = context.domain.isEmpty() ? challenge.targetName : context.domain;
    unsigned char responseKey[kHashSize];
    unsigned char clientChallenge[8];
    if (!NtOwfV2(Bytes(context.ntHash.data(), size_t(context.ntHash.size())), context.user, domain,
                 responseKey) ||
        !RandomBytes(clientChallenge, sizeof clientChallenge))
        return SEC_E_INTERNAL_ERROR;
    const auto stamp = FindAvPair(challenge.targetInfo, MsvAvTimestamp);
    // The server's stamp is used when it has the right size; otherwise this machine's clock
    // serves.
    const QByteArray time = stamp && stamp->size() == 8 ? *stamp : fileTimeBytes(FileTimeNow());

    // The 4 bytes close the blob after the target information. With 60 bytes of information the
    // blob has 28 + 60 + 4 = 92 bytes and the whole NT response 108.
    const size_t blobSize = kBlobHeader + size_t(challenge.targetInfo.size()) + 4;
    AuthenticateMessage message;
    // Keeps only flags the client asked for, so the server's TARGET_TYPE_SERVER and
    // NEGOTIATE_TARGET_INFO drop out.
    message.flags = challenge.flags & kClientFlags;
    message.ntResponse = SecretBytes(qsizetype(kHashSize + blobSize));
    // The first 16 bytes are left for the proof. As the proof covers the blob, the blob has to be
    // complete before NtProofStr runs.
    unsigned char* blob = message.ntResponse.data() + kHashSize;
    blob[0] = 1;
    blob[1] = 1;
    std::memcpy(blob + 8, time.constData(), 8);
    std::memcpy(blob + 16, clientChallenge, 8);
    std::memcpy(blob + kBlobHeader, challenge.targetInfo.constData(),
                size_t(challenge.targetInfo.size()));
    const Bytes serverChallenge(challenge.serverChallenge);
    bool ok = NtProofStr(Bytes(responseKey), serverChallenge, Bytes(blob, blobSize),
                         message.ntResponse.data());
    // With a time stamp from the server the LM response is left empty, as NTLMv2 prescribes.
    message.lmResponse = SecretBytes(24);
    if (!stamp) {
        // Without a stamp the LM response is a 16-byte HMAC over both challenges, followed by the
        // 8-byte client challenge: 24 bytes together.
        ok = ok && HmacMd5(Bytes(responseKey), {serverChallenge, Bytes(clientChallenge)},
                           message.lmResponse.data());
        std::memcpy(message.lmResponse.data() + kHashSize, clientChallenge, 8);
    }
    // Stands ahead of the test of `ok`, so the key is also wiped when one of the HMACs failed.
    WipeMemory(responseKey, sizeof responseKey);
    if (!ok)
        return SEC_E_INTERNAL_ERROR;
    message.domain = domain;
    message.user = context.user;
    message.workstation = netbiosName();
    token = WriteAuthenticate(message);
    return SEC_E_OK;
}

// Whether the AUTHENTICATE proves the password of an account in the store.
bool verifyAuthenticate(const Context& context, const AuthenticateMessage& message) {
    const SecretBytes& response = message.ntResponse;
    // At least 16 + 28 + 4 = 48 bytes: the proof, the blob's header and its closing 4 bytes. This
    // also makes the two version bytes below readable.
    if (response.size() < qsizetype(kHashSize + kBlobHeader + 4))
        return false;
    const Bytes blob(response.data() + kHashSize, size_t(response.size() - kHashSize));
    if (blob[0] != 1 || blob[1] != 1)
        return false;
    // The store is read again for each attempt, so a change to the file counts from the next logon
    // on.
    const SecretBytes hash = FindAccountHash(AccountStorePath(), message.user);
    // An empty hash covers every reason for having no usable account; the caller sees the same
    // refusal as for a wrong password.
    if (hash.size() != kHashSize)
        return false;
    unsigned char responseKey[kHashSize];
    unsigned char proof[kHashSize];
    // User and domain are taken as the client spelled them, the challenge from the context. The
    // comparison comes last because `proof` is filled only if both steps succeeded, and
    // CRYPTO_memcmp takes the same time wherever the bytes differ.
    const bool ok =
        NtOwfV2(Bytes(hash.data(), kHashSize), message.user, message.domain, responseKey) &&
        NtProofStr(Bytes(responseKey), Bytes(context.serverChallenge), blob, proof) &&
        CRYPTO_memcmp(proof, response.data(), kHashSize) == 0;
    WipeMemory(responseKey, sizeof responseKey);
    WipeMemory(proof, sizeof proof);
    return ok;
}

// Every output is optional. Attributes are reported as 0, so no signing or other context feature
// is promised to the caller.
void reportContext(CtxtHandle* newContext, quintptr id, quint32* attributes, TimeStamp* expiry) {
    if (newContext)
        *newContext = SecHandle{id, kContextTag};
    if (attributes)
        *attributes = 0;
    if (expiry)
        *expiry = kNever;
}

// Runs one entry of the table: no exception leaves the package.
template <class Body> SECURITY_STATUS guarded(Body&& body) {
    try {
        // The status returned by the body passes through unchanged; only exceptions are
        // translated, with lack of memory kept apart from the rest.
        return body();
    } catch (const std::bad_alloc&) {
        return SEC_E_INSUFFICIENT_MEMORY;
    } catch (...) {
        return SEC_E_INTERNAL_ERROR;
    }
}

// Runs one entry of the table with the package's handles to itself.
template <class Body> SECURITY_STATUS locked(Body&& body) {
    return guarded([&] {
        Handles& h = handles();
        // The mutex is not recursive, so a body must not call another entry that locks. An
        // exception releases it on the way out to guarded.
        const std::lock_guard lock(h.mutex);
        return body(h);
    });
}

template <class T>
SECURITY_STATUS eraseHandle(std::map<quintptr, std::unique_ptr<T>>& table, const SecHandle* handle,
                            quintptr tag) {
    // The tag has to be checked before the erase, which goes by the id alone.
    if (!find(table, handle, tag))
        return SEC_E_INVALID_HANDLE;
    table.erase(handle->dwLower);
    return SEC_E_OK;
}

// Keeps a new context once its first token is in the caller's buffer.
SECURITY_STATUS startContext(Handles& h, std::unique_ptr<Context> context, const SecretBytes& token,
                             SecBufferDesc* output, CtxtHandle* newContext, quint32* attributes,
                             TimeStamp* expiry) {
    // The token is written first: if the buffer is missing or too small, the context is destroyed
    // with its unique_ptr and no handle is given out, so the caller can simply start again.
    const SECURITY_STATUS status = writeToken(output, token);
    if (status != SEC_E_OK)
        return status;
    const quintptr id = h.next++;
    h.contexts.emplace(id, std::move(context));
    reportContext(newContext, id, attributes, expiry);
    // Tells the caller to send the token and come back with the peer's reply.
    return SEC_I_CONTINUE_NEEDED;
}

SECURITY_STATUS querySecurityPackageInfo(const char* packageName, SecPkgInfoA** packageInfo) {
    return guarded([&] {
        if (!packageInfo)
            return SEC_E_INTERNAL_ERROR;
        *packageInfo = nullptr;
        if (!isNtlm(packageName))
            return SEC_E_SECPKG_NOT_FOUND;
        auto block = std::make_unique<PackageInfo>();
        std::memcpy(block->name, kPackageName, sizeof kPackageName);
        std::memcpy(block->comment, kPackageComment, sizeof kPackageComment);
        block->info.fCapabilities = 0x10; // connection-oriented
        block->info.wVersion = 1;
        block->info.wRPCID = 10; // RPC_C_AUTHN_WINNT
        block->info.cbMaxToken = kMaxToken;
        // These point into the block itself, so they stay valid until the caller returns it
        // through freeContextBuffer.
        block->info.Name = block->name;
        block->info.Comment = block->comment;
        *packageInfo = &block->info;
        Handles& h = handles();
        const std::lock_guard lock(h.mutex);
        // The move hands over ownership but leaves the block where it is, so the key and the
        // pointer already given to the caller stay right.
        h.packageInfos.emplace(&block->info, std::move(block));
        return SEC_E_OK;
    });
}

SECURITY_STATUS freeContextBuffer(void* buffer) {
    // The pointer is only looked up, never followed, so an unknown or already freed one yields
    // SEC_E_INVALID_HANDLE.
    return locked(
        [&](Handles& h) { return h.packageInfos.erase(buffer) ? SEC_E_OK : SEC_E_INVALID_HANDLE; });
}

SECURITY_STATUS acquireCredentialsHandle(const char*, const char* package, quint32 credentialUse,
                                         void*, void* authData, void*, void*,
                                         CredHandle* credential, TimeStamp* expiry) {
    return guarded([&] {
        if (!credential)
            return SEC_E_INTERNAL_ERROR;
        if (!isNtlm(package))
            return SEC_E_SECPKG_NOT_FOUND;
        auto entry = std::make_unique<Credentials>();
        // Both uses may be set at once, and such credentials then serve either side.
        entry->inbound = credentialUse & SECPKG_CRED_INBOUND;
        entry->outbound = credentialUse & SECPKG_CRED_OUTBOUND;
        if (!entry->inbound && !entry->outbound)
            return SEC_E_UNKNOWN_CREDENTIALS;
        // The identity matters for outbound use only; purely inbound credentials ignore authData.
        if (entry->outbound) {
            // There is no logged-on user whose secret could stand in for a missing identity.
            const auto* identity = static_cast<const SEC_WINNT_AUTH_IDENTITY_A*>(authData);
            if (!identity)
                return SEC_E_NO_CREDENTIALS;
            // Only ANSI identities are taken, because the stored bytes are later widened as ANSI
            // text.
            if (identity->Flags != SEC_WINNT_AUTH_IDENTITY_ANSI)
                return SEC_E_UNKNOWN_CREDENTIALS;
            entry->user = identityText(identity->User, identity->UserLength);
            entry->domain = identityText(identity->Domain, identity->DomainLength);
            entry->password = identityText(identity->Password, identity->PasswordLength);
        }
        Handles& h = handles();
        // Taken only now, when the entry is complete, so checking and copying the identity do not
        // hold up other threads.
        const std::lock_guard lock(h.mutex);
        const quintptr id = h.next++;
        h.credentials.emplace(id, std::move(entry));
        *credential = SecHandle{id, kCredentialsTag};
        if (expiry)
            *expiry = kNever;
        return SEC_E_OK;
    });
}

SECURITY_STATUS freeCredentialsHandle(CredHandle* credential) {
    // Contexts already started live on, since they carry their own user, domain and hash.
    return locked(
        [&](Handles& h) { return eraseHandle(h.credentials, credential, kCredentialsTag); });
}

SECURITY_STATUS initializeSecurityContext(CredHandle* credential, CtxtHandle* context, const char*,
                                          quint32, quint32, quint32, SecBufferDesc* input, quint32,
                                          CtxtHandle* newContext, SecBufferDesc* output,
                                          quint32* attributes, TimeStamp* expiry) {
    return locked([&](Handles& h) {
        // A null handle and an all-zero one both start a new conversation; any other must name a
        // live context.
        const bool first = !context || (context->dwLower == 0 && context->dwUpper == 0);
        if (first) {
            const Credentials* entry = find(h.credentials, credential, kCredentialsTag);
            if (!entry || !entry->outbound)
                return SEC_E_INVALID_HANDLE;
            // A user name is required, whereas an empty password is allowed and gets hashed like
            // any other.
            if (entry->user.empty())
                return SEC_E_NO_CREDENTIALS;
            auto fresh = std::make_unique<Context>();
            fresh->client = true;
            fresh->step = Step::AwaitChallenge;
            fresh->user = ansiText(entry->user);
            fresh->domain = ansiText(entry->domain);
            fresh->ntHash = SecretBytes(kHashSize);
            const SecretBytes password =
                AnsiToUtf16Le(Bytes(entry->password.data(), size_t(entry->password.size())));
            // The context keeps the hash and not the password, and the second call needs nothing
            // more from the credentials.
            NtHash(Bytes(password.data(), size_t(password.size())), fresh->ntHash.data());
            return startContext(h, std::move(fresh), WriteNegotiate({kClientFlags}), output,
                                newContext, attributes, expiry);
        }
        Context* current = find(h.contexts, context, kContextTag);
        if (!current || !current->client)
            return SEC_E_INVALID_HANDLE;
        if (current->step != Step::AwaitChallenge)
            return SEC_E_OUT_OF_SEQUENCE;
        const auto token = inputToken(input);
        const auto challenge = token ? ReadChallenge(*token) : std::nullopt;
        // Such a token leaves step and hash untouched, so the call can be repeated with a proper
        // one. Unicode is demanded because textOf reads names as UTF-16.
        if (!challenge || !(challenge->flags & NEGOTIATE_UNICODE))
            return SEC_E_INVALID_TOKEN;
        SecretBytes answer;
        SECURITY_STATUS status = answerChallenge(*current, *challenge, answer);
        // The context is spent whatever came of the answer, and its hash goes at once. If the
        // output buffer then proves too small, a new context is needed.
        current->step = Step::Done;
        current->ntHash.clear();
        if (status == SEC_E_OK)
            status = writeToken(output, answer);
        if (status == SEC_E_OK)
            reportContext(newContext, context->dwLower, attributes, expiry);
        return status;
    });
}

SECURITY_STATUS acceptSecurityContext(CredHandle* credential, CtxtHandle* context,
                                      SecBufferDesc* input, quint32, quint32,
                                      CtxtHandle* newContext, SecBufferDesc* output,
                                      quint32* attributes, TimeStamp* expiry) {
    return locked([&](Handles& h) {
        // Parsed ahead of the handle checks but judged after them, so a bad handle is reported
        // before a bad token.
        const auto token = inputToken(input);
        const bool first = !context || (context->dwLower == 0 && context->dwUpper == 0);
        if (first) {
            const Credentials* entry = find(h.credentials, credential, kCredentialsTag);
            if (!entry || !entry->inbound)
                return SEC_E_INVALID_HANDLE;
            const auto negotiate = token ? ReadNegotiate(*token) : std::nullopt;
            if (!negotiate || !(negotiate->flags & NEGOTIATE_UNICODE))
                return SEC_E_INVALID_TOKEN;
            auto fresh = std::make_unique<Context>();
            fresh->step = Step::AwaitAuthenticate;
            if (!RandomBytes(fresh->serverChallenge.data(), int(fresh->serverChallenge.size())))
                return SEC_E_INTERNAL_ERROR;
            ChallengeMessage challenge;
            // Grants what was asked for and is supported, and adds what this server always uses. A
            // client that sends only NEGOTIATE_UNICODE gets 0x00820201 back.
            challenge.flags = (negotiate->flags & kClientFlags) | NEGOTIATE_UNICODE |
                              NEGOTIATE_NTLM | TARGET_TYPE_SERVER | NEGOTIATE_TARGET_INFO;
            // The same bytes go out and stay in the context, where verifyAuthenticate needs them.
            challenge.serverChallenge = fresh->serverChallenge;
            challenge.targetName = netbiosName();
            const QByteArray name = Utf16Le(challenge.targetName);
            // The machine's own name stands for both domain and computer. The time stamp makes
            // answerChallenge send an LM response without a MAC.
            challenge.targetInfo = WriteAvPairs({{MsvAvNbDomainName, name},
                                                 {MsvAvNbComputerName, name},
                                                 {MsvAvDnsComputerName, Utf16Le(dnsName())},
                                                 {MsvAvTimestamp, fileTimeBytes(FileTimeNow())}});
            return startContext(h, std::move(fresh), WriteChallenge(challenge), output, newContext,
                                attributes, expiry);
        }
        Context* current = find(h.contexts, context, kContextTag);
        if (!current || current->client)
            return SEC_E_INVALID_HANDLE;
        if (current->step != Step::AwaitAuthenticate)
            return SEC_E_OUT_OF_SEQUENCE;
        // Set before the token is examined, so a malformed or wrong answer uses up the challenge
        // as well, and a further try gets SEC_E_OUT_OF_SEQUENCE.
        current->step = Step::Done; // one answer per challenge
        const auto authenticate = token ? ReadAuthenticate(*token) : std::nullopt;
        if (!authenticate)
            return SEC_E_INVALID_TOKEN;
        if (!verifyAuthenticate(*current, *authenticate))
            return SEC_E_LOGON_DENIED;
        // The exchange ends here without another token; an output buffer is optional, and its
        // length of 0 says that nothing is to be sent.
        if (SecBuffer* buffer = tokenBuffer(output))
            buffer->cbBuffer = 0;
        reportContext(newContext, context->dwLower, attributes, expiry);
        return SEC_E_OK;
    });
}

// There is nothing left to complete, so it only tells whether the context exists.
SECURITY_STATUS completeAuthToken(CtxtHandle* context, SecBufferDesc*) {
    return locked([&](Handles& h) {
        return find(h.contexts, context, kContextTag) ? SEC_E_OK : SEC_E_INVALID_HANDLE;
    });
}

SECURITY_STATUS deleteSecurityContext(CtxtHandle* context) {
    // Works at any step, so a conversation broken off halfway is released in the same way.
    return locked([&](Handles& h) { return eraseHandle(h.contexts, context, kContextTag); });
}

// The entries are matched by position, so their order must follow the SSPI table's declaration. A
// null marks a function this package does not offer.
SecurityFunctionTableA kTable = {
    1,
    nullptr,
    nullptr,
    &acquireCredentialsHandle,
    &freeCredentialsHandle,
    nullptr,
    &initializeSecurityContext,
    &acceptSecurityContext,
    &completeAuthToken,
    &deleteSecurityContext,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    &freeContextBuffer,
    &querySecurityPackageInfo,
};

} // namespace

SecurityFunctionTableA* InitSecurityInterfaceA() {
    // All callers share this one static table, which is not theirs to free.
    return &kTable;
}

} // namespace os::ntlm
