/*
 * Checks a name, password and domain by playing both ends of an NTLM exchange in this process and
 * seeing whether the accepting end takes the client's answer. ValidateWith drives it: it registers
 * one record for each end, loads the security library, then alternates client and server steps,
 * the token of one being the input of the next. Between steps a conversation lives in its
 * AuthRecord, found by number in the process-wide list, so one mutex spans a whole validation.
 * Failures travel as exceptions inside and come out as a plain false. Cleanup has a fixed order:
 * handles first, library after.
 */
#include "foundation/UtilityCredentials.h"

#include "foundation/UtilityCredentials_p.h"
#include "foundation/WinDetect.h"
#include "platform/os/SecretBytes.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"

#include <mutex>
#include <new>
#include <optional>

using namespace os::sspi;

namespace foundation::credentials {

namespace {

constexpr char kPackage[] = "NTLM";
constexpr char kTarget[] = "AuthSamp";

// A text as the identity block takes it: ANSI bytes, exactly. A character the code page lacks
// gives nothing: a look-alike would let a different password pass.
std::optional<os::SecretBytes> exactAnsi(const String& text) {
    os::SecretBytes bytes(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int byte = rtl::AnsiByte(text[i]);
        if (byte < 0)
            return std::nullopt;
        bytes.data()[i] = static_cast<unsigned char>(byte);
    }
    return bytes;
}

// `pointer` borrows the bytes of `text`, which must therefore outlive the identity block. Empty
// text becomes a null pointer with length 0, the form in which the package is left to choose the
// domain.
void describe(os::SecretBytes& text, unsigned char*& pointer, quint32& length) {
    pointer = text.empty() ? nullptr : text.data();
    length = quint32(text.size());
}

[[noreturn]] void fail(const String& message) {
    throw Exception(message);
}

String number(SECURITY_STATUS status) {
    return QString::number(status);
}

// SEC_I_COMPLETE_AND_CONTINUE asks for both things, so it counts here and in `continues`.
bool completionNeeded(SECURITY_STATUS status) {
    return status == SEC_I_COMPLETE_NEEDED || status == SEC_I_COMPLETE_AND_CONTINUE;
}

bool continues(SECURITY_STATUS status) {
    return status == SEC_I_CONTINUE_NEEDED || status == SEC_I_COMPLETE_AND_CONTINUE;
}

// Releasing a record deletes its context, then frees its credentials.
void release(SecurityFunctionTableA* table, std::unique_ptr<AuthRecord> record) {
    // No table means that loading the library did not succeed, so the record can hold no handle
    // either.
    if (!record || !table)
        return;
    // The flags, not the handles' values, tell what was obtained: a conversation that failed
    // halfway may have credentials but no context.
    if (record->HaveCtxtHandle)
        table->DeleteSecurityContext(&record->hctxt);
    if (record->HaveCredHandle)
        table->FreeCredentialsHandle(&record->hcred);
}

// The record list is process-wide and each validation uses the same two numbers; without the lock,
// two threads would step each other's conversations.
std::mutex& validationMutex() {
    static std::mutex mutex;
    return mutex;
}

} // namespace

bool AuthRecordList::Add(qint32 number, std::unique_ptr<AuthRecord> record) {
    try {
        auto entry = std::make_unique<Entry>();
        entry->number = number;
        entry->record = std::move(record);
        // The old first entry must move behind the new one before head_.next is overwritten, or
        // the rest of the list would be destroyed.
        entry->next = std::move(head_.next);
        head_.next = std::move(entry);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The record stays owned by the list; the pointer is good until Remove takes the record out.
AuthRecord* AuthRecordList::Find(qint32 number) const {
    for (const Entry* entry = head_.next.get(); entry; entry = entry->next.get())
        if (entry->number == number)
            return entry->record.get();
    return nullptr;
}

std::unique_ptr<AuthRecord> AuthRecordList::Remove(qint32 number) {
    // Starting at the head entry, `previous` is always the owner of the entry looked at, so the
    // first one is unlinked like the others.
    for (Entry* previous = &head_; previous->next; previous = previous->next.get()) {
        if (previous->next->number != number)
            continue;
        std::unique_ptr<Entry> entry = std::move(previous->next);
        previous->next = std::move(entry->next);
        return std::move(entry->record);
    }
    return nullptr;
}

AuthRecordList& Records() {
    static AuthRecordList records;
    return records;
}

String SecurityLibraryName() {
    return TWinDetect::IsWinNTFamily() ? QStringLiteral("security.dll")
                                       : QStringLiteral("Secur32.dll");
}

SecurityInterface LoadSecurityInterface(const String& libraryName) {
    SecurityInterface security;
    // A library that does not load is an ordinary result and returns empty; from here on trouble
    // raises, and unwinding frees the library through `security`.
    security.library = os::Library::Load(libraryName);
    if (!security.library)
        return security;
    const auto init = reinterpret_cast<INIT_SECURITY_INTERFACE_A>(
        security.library->Export("InitSecurityInterfaceA"));
    if (!init)
        fail(QStringLiteral("Couldn't get sec init routine: %1").arg(os::LastLibraryError()));
    security.table = init();
    if (!security.table || !security.table->QuerySecurityPackageInfoA)
        fail(QStringLiteral("Couldn't init package"));
    SecPkgInfoA* info = nullptr;
    const SECURITY_STATUS status = security.table->QuerySecurityPackageInfoA(kPackage, &info);
    if (status < 0 || !info)
        fail(QStringLiteral("Couldn't query package info for NTLM, error %1\\n").arg(status));
    // The package allocated `info`, so it goes back through FreeContextBuffer, after the token
    // size has been read out of it.
    security.maxToken = info->cbMaxToken;
    security.table->FreeContextBuffer(info);
    return security;
}

namespace {

// The failure texts of one side's step.
struct StepTexts {
    const char* acquire;
    const char* context;
    const char* completion;
};

// One step of a conversation, client (InitializeSecurityContext, outbound credentials with the
// identity) or server (AcceptSecurityContext, inbound credentials).
bool runStep(SecurityFunctionTableA* table, qint32 conversation, bool server,
             SEC_WINNT_AUTH_IDENTITY_A* identity, const unsigned char* in, quint32 inCount,
             unsigned char* out, quint32& outCount, bool& done) {
    static constexpr StepTexts kClientTexts{"AquireCredentials failed ",
                                            "Init context failed: ", "Complete failed: "};
    static constexpr StepTexts kServerTexts{"AcquireCreds failed ",
                                            "init context failed: ", "complete failed: "};
    const StepTexts& texts = server ? kServerTexts : kClientTexts;
    AuthRecord* record = Records().Find(conversation);
    if (!record)
        return false;
    try {
        TimeStamp expiry = 0;
        SECURITY_STATUS status = SEC_E_OK;
        // Credentials are acquired once per conversation. `identity` is used only here, and only
        // for the client; the accepting side passes none.
        if (record->NewConversation) {
            status = table->AcquireCredentialsHandleA(
                nullptr, kPackage, server ? SECPKG_CRED_INBOUND : SECPKG_CRED_OUTBOUND, nullptr,
                server ? nullptr : identity, nullptr, nullptr, &record->hcred, &expiry);
            if (status < 0)
                fail(QLatin1String(texts.acquire) + number(status));
            // Set at once, so that a failure further down still has `release` free the
            // credentials.
            record->HaveCredHandle = true;
        }
        SecBuffer outBuffer{outCount, SECBUFFER_TOKEN, out};
        SecBufferDesc outDesc{SECBUFFER_VERSION, 1, &outBuffer};
        SecBuffer inBuffer{inCount, SECBUFFER_TOKEN, const_cast<unsigned char*>(in)};
        SecBufferDesc inDesc{SECBUFFER_VERSION, 1, &inBuffer};
        // Null asks the package to start a context, which it writes to record->hctxt; later steps
        // pass that one back to carry on. On the client it also decides whether `in` is used.
        CtxtHandle* context = record->NewConversation ? nullptr : &record->hctxt;
        quint32 attributes = 0;
        // The client's first step has no input; the server's always has.
        status = server ? table->AcceptSecurityContext(&record->hcred, context, &inDesc, 0,
                                                       SECURITY_NATIVE_DREP, &record->hctxt,
                                                       &outDesc, &attributes, &expiry)
                        : table->InitializeSecurityContextA(
                              &record->hcred, context, kTarget, 0, 0, SECURITY_NATIVE_DREP,
                              context ? &inDesc : nullptr, 0, &record->hctxt, &outDesc, &attributes,
                              &expiry);
        if (status < 0)
            fail(QLatin1String(texts.context) + number(status));
        // Set before the token is completed, since the context exists by now and must be deleted
        // even when completion fails.
        record->HaveCtxtHandle = true;
        if (completionNeeded(status)) {
            if (table->CompleteAuthToken) {
                status = table->CompleteAuthToken(&record->hctxt, &outDesc);
                if (status < 0)
                    fail(QLatin1String(texts.completion) + number(status));
            } else if (server) {
                fail(QStringLiteral("Complete not supported."));
            }
        }
        outCount = outBuffer.cbBuffer;
        // Cleared last, so the next step reuses the credentials and the context.
        record->NewConversation = false;
        done = !continues(status);
        return true;
    } catch (const Exception&) {
        return false; // the reason stays here
    }
}

} // namespace

bool GenClientContext(SecurityFunctionTableA* table, qint32 conversation,
                      SEC_WINNT_AUTH_IDENTITY_A* identity, const unsigned char* in, quint32 inCount,
                      unsigned char* out, quint32& outCount, bool& done) {
    return runStep(table, conversation, false, identity, in, inCount, out, outCount, done);
}

bool GenServerContext(SecurityFunctionTableA* table, qint32 conversation, const unsigned char* in,
                      quint32 inCount, unsigned char* out, quint32& outCount, bool& done) {
    return runStep(table, conversation, true, nullptr, in, inCount, out, outCount, done);
}

// Four steps make the exchange: the client's opening token, the server's challenge, the client's
// answer computed from the password, and the server's check of it. A wrong password shows up as a
// failure of the fourth.
bool ValidateWith(const String& libraryName, const String& Username, const String& Password,
                  const String& Domain) {
    const std::lock_guard lock(validationMutex());
    bool valid = false;
    bool clientCreated = false;
    bool serverCreated = false;
    // Declared outside the try block because the cleanup below uses them on success and failure
    // alike.
    SecurityInterface security;
    os::SecretBytes clientBuffer;
    os::SecretBytes serverBuffer;
    try {
        clientCreated = Records().Add(kClient, std::make_unique<AuthRecord>());
        serverCreated = Records().Add(kServer, std::make_unique<AuthRecord>());
        security = LoadSecurityInterface(libraryName);
        if (clientCreated && serverCreated && security.library) {
            const quint32 maxToken = security.maxToken;
            clientBuffer = os::SecretBytes(maxToken);
            serverBuffer = os::SecretBytes(maxToken);
            auto user = exactAnsi(Username);
            auto domain = exactAnsi(Domain);
            auto password = exactAnsi(Password);
            if (!user || !domain || !password)
                fail(QStringLiteral("Text outside the ANSI code page"));
            SEC_WINNT_AUTH_IDENTITY_A identity{};
            describe(*user, identity.User, identity.UserLength);
            describe(*domain, identity.Domain, identity.DomainLength);
            describe(*password, identity.Password, identity.PasswordLength);
            identity.Flags = SEC_WINNT_AUTH_IDENTITY_ANSI;

            SecurityFunctionTableA* table = security.table;
            unsigned char* client = clientBuffer.data();
            unsigned char* server = serverBuffer.data();
            quint32 clientCount = maxToken;
            quint32 serverCount = maxToken;
            bool done = false;
            if (!GenClientContext(table, kClient, &identity, nullptr, 0, client, clientCount, done))
                fail(QStringLiteral("GenClientContext Failed"));
            serverCount = maxToken;
            if (!GenServerContext(table, kServer, client, clientCount, server, serverCount, done))
                fail(QStringLiteral("GenServerContext Failed"));
            // Step one left its token's size here, so the full capacity has to be restored. With a
            // maxToken of 3000 and a first token of 40 bytes, the answer would otherwise have to
            // fit into 40.
            clientCount = maxToken;
            if (!GenClientContext(table, kClient, &identity, server, serverCount, client,
                                  clientCount, done))
                fail(QStringLiteral("GenClientContext failed"));
            serverCount = maxToken;
            if (!GenServerContext(table, kServer, client, clientCount, server, serverCount, done))
                fail(QStringLiteral("GenServerContext failed"));
            valid = true;
        }
    } catch (...) {
        valid = false;
    }
    // The records come out of the list on each path, so the next validation finds it empty, and
    // their handles are released while the library that holds the table's functions is still
    // loaded.
    if (clientCreated)
        release(security.table, Records().Remove(kClient));
    if (serverCreated)
        release(security.table, Records().Remove(kServer));
    security.library.reset();
    clientBuffer.clear();
    serverBuffer.clear();
    return valid;
}

} // namespace foundation::credentials

bool TUtilityCredentials::ValidateUserCredentials(const String& Username, const String& Password,
                                                  const String& Domain) {
    return foundation::credentials::ValidateWith(foundation::credentials::SecurityLibraryName(),
                                                 Username, Password, Domain);
}
