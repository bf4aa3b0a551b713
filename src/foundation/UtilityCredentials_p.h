#pragma once
// The inside of ValidateUserCredentials: the authentication records of the two conversations,
// the loading of the security library and the client and server steps of the exchange.

#include "platform/os/Library.h"
#include "platform/os/Sspi.h"
#include "platform/rtl/String.h"

#include <memory>

namespace foundation::credentials {

// Conversation numbers.
inline constexpr qint32 kClient = 0;
inline constexpr qint32 kServer = 1;

struct AuthRecord {
    bool NewConversation = true;
    os::sspi::CredHandle hcred;
    bool HaveCredHandle = false;
    bool HaveCtxtHandle = false;
    os::sspi::CtxtHandle hctxt;
};

// The records of the running validation, by conversation number: a singly linked list behind a
// head entry, the newest first. Empty whenever no validation runs.
class AuthRecordList {
public:
    // Links the record in as the first entry; false when it cannot be allocated.
    bool Add(qint32 number, std::unique_ptr<AuthRecord> record);
    // The first record with `number`, or null.
    AuthRecord* Find(qint32 number) const;
    // Unlinks the first entry with `number` and hands back its record (null when none).
    std::unique_ptr<AuthRecord> Remove(qint32 number);
    bool Empty() const { return !head_.next; }

private:
    struct Entry {
        qint32 number = -1;
        std::unique_ptr<AuthRecord> record;
        std::unique_ptr<Entry> next;
    };
    Entry head_;
};

AuthRecordList& Records();

struct SecurityInterface {
    std::unique_ptr<os::Library> library; // null when the library did not load
    os::sspi::SecurityFunctionTableA* table = nullptr;
    quint32 maxToken = 0;
};

// "security.dll" on the Windows NT family, "Secur32.dll" elsewhere (here).
String SecurityLibraryName();
// Loads `libraryName` and its NTLM package. A library that does not load gives no library;
// raises Exception ("Couldn't get sec init routine: %d", "Couldn't init package", "Couldn't
// query package info for NTLM, error %d\n") when the package cannot be reached, the library
// freed again.
SecurityInterface LoadSecurityInterface(const String& libraryName);

// One step of the client (conversation kClient) or the server (kServer): `in` is the other
// side's last token (none on the client's first step), `out` receives this side's token, its
// capacity going in as `outCount` and its size coming out; `done` tells whether the
// conversation is complete. False on any failure.
bool GenClientContext(os::sspi::SecurityFunctionTableA* table, qint32 conversation,
                      os::sspi::SEC_WINNT_AUTH_IDENTITY_A* identity, const unsigned char* in,
                      quint32 inCount, unsigned char* out, quint32& outCount, bool& done);
bool GenServerContext(os::sspi::SecurityFunctionTableA* table, qint32 conversation,
                      const unsigned char* in, quint32 inCount, unsigned char* out,
                      quint32& outCount, bool& done);

// ValidateUserCredentials with the security library `libraryName`.
bool ValidateWith(const String& libraryName, const String& Username, const String& Password,
                  const String& Domain);

} // namespace foundation::credentials
