// The NTLM package: its one-way functions against the published NTLMv2 example values, its
// messages, and whole exchanges through the security library's function table against an
// account store in a temporary registry.

#include "platform/accounts/NtlmAccountStore.h"
#include "platform/accounts/NtlmCrypto_p.h"
#include "platform/accounts/NtlmMessages_p.h"
#include "platform/accounts/NtlmPackage_p.h"
#include "platform/os/Library.h"
#include "platform/registry/InstallPaths.h"
#include "platform/registry/Registry.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>
#include <vector>

using namespace os::sspi;
using namespace os::ntlm;

namespace {

QByteArray hex(const unsigned char* data, qsizetype size) {
    return QByteArray(reinterpret_cast<const char*>(data), size).toHex();
}

Bytes bytesOf(const QByteArray& data) {
    return Bytes(reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
}

QByteArray md4Hex(const QByteArray& data, bool portable) {
    unsigned char digest[16];
    if (portable)
        Md4Portable(bytesOf(data), digest);
    else
        EXPECT_TRUE(Md4FromProvider(bytesOf(data), digest)) << "OpenSSL's legacy provider";
    return hex(digest, 16);
}

TEST(NtlmCrypto, Md4MatchesRfc1320OnBothPaths) {
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"", "31d6cfe0d16ae931b73c59d7e0c089c0"},
        {"abc", "a448017aaf21d8525fc10ae87aa6729d"},
        {"message digest", "d9130a8164549fe818874806e1c7014b"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
         "0",
         "e33b4ddc9c38f2199c3e7b164fcc0536"},
    };
    for (const auto& [data, digest] : cases) {
        EXPECT_EQ(md4Hex(data, true), digest) << data.constData();
        EXPECT_EQ(md4Hex(data, false), digest) << data.constData();
    }
    // Lengths around the padding boundary agree between the two paths.
    for (int size = 50; size < 140; ++size) {
        const QByteArray data(size, char('a' + size % 26));
        EXPECT_EQ(md4Hex(data, true), md4Hex(data, false)) << size;
    }
}

// [MS-NLMP] 4.2.4: user "User", domain "Domain", password "Password", server challenge
// 0123456789abcdef, client challenge aa * 8, time 0, server name "Server".
class NtlmV2Example : public ::testing::Test {
protected:
    const QByteArray serverChallenge = QByteArray::fromHex("0123456789abcdef");
    const QByteArray clientChallenge = QByteArray(8, char(0xAA));
    const QByteArray targetInfo = WriteAvPairs(
        {{MsvAvNbDomainName, Utf16Le(u"Domain")}, {MsvAvNbComputerName, Utf16Le(u"Server")}});

    QByteArray blob() const {
        return QByteArray::fromHex("0101000000000000") + QByteArray(8, 0) + clientChallenge +
               QByteArray(4, 0) + targetInfo + QByteArray(4, 0);
    }
    QByteArray ntHash() const {
        unsigned char hash[16];
        NtHash(bytesOf(Utf16Le(u"Password")), hash);
        return QByteArray(reinterpret_cast<const char*>(hash), 16);
    }
    QByteArray responseKey() const {
        unsigned char key[16];
        EXPECT_TRUE(NtOwfV2(bytesOf(ntHash()), u"User", u"Domain", key));
        return QByteArray(reinterpret_cast<const char*>(key), 16);
    }
};

TEST_F(NtlmV2Example, HashesAndResponsesMatchThePublishedValues) {
    EXPECT_EQ(ntHash().toHex(), "a4f49c406510bdcab6824ee7c30fd852");
    EXPECT_EQ(responseKey().toHex(), "0c868a403bfd7a93a3001ef22ef02e3f");
    EXPECT_EQ(targetInfo.toHex(),
              "02000c0044006f006d00610069006e0001000c005300650072007600650072000000"
              "0000");

    unsigned char proof[16];
    ASSERT_TRUE(
        NtProofStr(bytesOf(responseKey()), bytesOf(serverChallenge), bytesOf(blob()), proof));
    EXPECT_EQ(hex(proof, 16), "68cd0ab851e51c96aabc927bebef6a1c");

    unsigned char mac[16];
    ASSERT_TRUE(
        HmacMd5(bytesOf(responseKey()), {bytesOf(serverChallenge), bytesOf(clientChallenge)}, mac));
    EXPECT_EQ(hex(mac, 16) + clientChallenge.toHex(),
              "86c35097ac9cec102554764a57cccc19aaaaaaaaaaaaaaaa"); // LMv2 response
    ASSERT_TRUE(HmacMd5(bytesOf(responseKey()), {Bytes(proof)}, mac));
    EXPECT_EQ(hex(mac, 16), "8de40ccadbc14a82f15cb0ad0de95ca3"); // session base key
}

TEST_F(NtlmV2Example, UserNameCaseDoesNotMatterButTheDomainsDoes) {
    unsigned char key[16];
    ASSERT_TRUE(NtOwfV2(bytesOf(ntHash()), u"uSeR", u"Domain", key));
    EXPECT_EQ(hex(key, 16), "0c868a403bfd7a93a3001ef22ef02e3f");
    ASSERT_TRUE(NtOwfV2(bytesOf(ntHash()), u"User", u"DOMAIN", key));
    EXPECT_NE(hex(key, 16), "0c868a403bfd7a93a3001ef22ef02e3f");
}

TEST(NtlmMessages, ChallengeAndAuthenticateReadBackAsWritten) {
    ChallengeMessage challenge;
    challenge.flags = NEGOTIATE_UNICODE | NEGOTIATE_TARGET_INFO;
    challenge.serverChallenge = {1, 2, 3, 4, 5, 6, 7, 8};
    challenge.targetName = QStringLiteral("SERVER");
    challenge.targetInfo = WriteAvPairs({{MsvAvTimestamp, QByteArray(8, 7)}});
    const os::SecretBytes written = WriteChallenge(challenge);
    const auto read = ReadChallenge(Bytes(written.data(), size_t(written.size())));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->flags, challenge.flags);
    EXPECT_EQ(read->serverChallenge, challenge.serverChallenge);
    EXPECT_EQ(read->targetName, u"SERVER");
    EXPECT_EQ(FindAvPair(read->targetInfo, MsvAvTimestamp), QByteArray(8, 7));
    EXPECT_FALSE(FindAvPair(read->targetInfo, MsvAvDnsDomainName));

    AuthenticateMessage authenticate;
    authenticate.flags = NEGOTIATE_UNICODE;
    authenticate.ntResponse = os::SecretBytes("0123456789abcdefXYZ", 19);
    authenticate.user = QStringLiteral("Jöran");
    authenticate.domain = QStringLiteral("KANTOOR");
    const os::SecretBytes token = WriteAuthenticate(authenticate);
    const auto back = ReadAuthenticate(Bytes(token.data(), size_t(token.size())));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->user, u"Jöran");
    EXPECT_EQ(back->domain, u"KANTOOR");
    EXPECT_EQ(back->ntResponse.size(), 19);
    EXPECT_EQ(back->lmResponse.size(), 0);
}

TEST(NtlmMessages, DamagedMessagesAreRefused) {
    const os::SecretBytes negotiate = WriteNegotiate({NEGOTIATE_UNICODE});
    QByteArray good(reinterpret_cast<const char*>(negotiate.data()), negotiate.size());
    EXPECT_TRUE(ReadNegotiate(bytesOf(good)));
    EXPECT_FALSE(ReadChallenge(bytesOf(good))) << "another message type";
    EXPECT_FALSE(ReadNegotiate(bytesOf(good.left(12)))) << "cut short";
    QByteArray wrongSignature = good;
    wrongSignature[0] = 'X';
    EXPECT_FALSE(ReadNegotiate(bytesOf(wrongSignature)));

    AuthenticateMessage authenticate;
    authenticate.user = QStringLiteral("User");
    const os::SecretBytes token = WriteAuthenticate(authenticate);
    QByteArray outside(reinterpret_cast<const char*>(token.data()), token.size());
    outside[36 + 4] = char(0xF0); // the user name's offset now points past the end
    EXPECT_FALSE(ReadAuthenticate(bytesOf(outside)));
}

// A temporary registry whose NtlmAccountStore names a store in its folder.
class AccountStore : public ::testing::Test {
protected:
    void SetUp() override {
        TRegistry registry;
        registry.setRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("\\SOFTWARE\\tamsolve\\kolva"), true));
        registry.WriteString(QStringLiteral("NtlmAccountStore"), storePath());
        writeStore("# accounts of the tests\n"
                   "User:1000:XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX:A4F49C406510BDCAB6824EE7C30FD852:"
                   "[U          ]:LCT-5F5E1000:\n"
                   "Off:1001:XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX:a4f49c406510bdcab6824ee7c30fd852:"
                   "[DU         ]:LCT-5F5E1000:\n"
                   "Nopass:1002:NO PASSWORDXXXXXXXXXXXXXXXXXXXXX:NO PASSWORDXXXXXXXXXXXXXXXXXXXXX:"
                   "[NU         ]:LCT-5F5E1000:\n");
    }
    QString storePath() const { return registry_.path() + QStringLiteral("/ntlm.smbpasswd"); }
    void writeStore(const QByteArray& content) const {
        kolva::test::WriteFile(storePath(), content);
        QFile::setPermissions(storePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    kolva::test::TempRegistry registry_;
};

TEST_F(AccountStore, FindsUsableAccountsOnly) {
    EXPECT_EQ(AccountStorePath(), storePath());
    const std::pair<const char16_t*, bool> cases[] = {
        {u"User", true},
        {u"uSER", true},
        {u"Off", false},
        {u"Nopass", false},
        {u"Nobody", false},
        {u"", false},
        {u"# accounts of the tests", false},
    };
    for (const auto& [user, found] : cases) {
        const os::SecretBytes hash = FindAccountHash(storePath(), QStringView(user));
        EXPECT_EQ(hash.size(), found ? 16 : 0) << QString::fromUtf16(user).toStdString();
        if (found) {
            EXPECT_EQ(hex(hash.data(), 16), "a4f49c406510bdcab6824ee7c30fd852");
        }
    }
}

TEST_F(AccountStore, AStoreEveryoneMayWriteHoldsNoAccounts) {
    QFile::setPermissions(storePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ReadOther | QFileDevice::WriteOther);
    EXPECT_TRUE(FindAccountHash(storePath(), u"User").empty());
}

TEST_F(AccountStore, ShippedDefaultWhenTheSettingIsAbsent) {
    TRegistry registry;
    registry.setRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("\\SOFTWARE\\tamsolve\\kolva"), false));
    registry.DeleteValue(QStringLiteral("NtlmAccountStore"));
    EXPECT_EQ(AccountStorePath(),
              String::fromUtf8(os::kKolvaConfigFolder) + QStringLiteral("/ntlm.smbpasswd"));
}

// Both sides of an exchange through the function table of the built-in security library.
class Exchange : public AccountStore {
protected:
    void SetUp() override {
        AccountStore::SetUp();
        library_ = os::Library::Load(QStringLiteral("SECUR32.DLL"));
        ASSERT_TRUE(library_);
        const auto init =
            reinterpret_cast<INIT_SECURITY_INTERFACE_A>(library_->Export("InitSecurityInterfaceA"));
        ASSERT_TRUE(init);
        table_ = init();
        ASSERT_TRUE(table_);
    }

    // Runs NEGOTIATE, CHALLENGE, AUTHENTICATE; the status of the server's last step.
    SECURITY_STATUS run(const QByteArray& user, const QByteArray& password,
                        const QByteArray& domain) {
        QByteArray u = user, p = password, d = domain;
        const auto pointer = [](QByteArray& text) {
            return text.isEmpty() ? nullptr : reinterpret_cast<unsigned char*>(text.data());
        };
        SEC_WINNT_AUTH_IDENTITY_A identity{pointer(u),
                                           quint32(u.size()),
                                           pointer(d),
                                           quint32(d.size()),
                                           pointer(p),
                                           quint32(p.size()),
                                           SEC_WINNT_AUTH_IDENTITY_ANSI};
        CredHandle client, server;
        EXPECT_EQ(table_->AcquireCredentialsHandleA(nullptr, "NTLM", SECPKG_CRED_OUTBOUND, nullptr,
                                                    &identity, nullptr, nullptr, &client, nullptr),
                  SEC_E_OK);
        EXPECT_EQ(table_->AcquireCredentialsHandleA(nullptr, "ntlm", SECPKG_CRED_INBOUND, nullptr,
                                                    nullptr, nullptr, nullptr, &server, nullptr),
                  SEC_E_OK);
        CtxtHandle clientContext, serverContext;
        std::vector<unsigned char> a(kMaxToken), b(kMaxToken);
        SecBuffer aBuffer{kMaxToken, SECBUFFER_TOKEN, a.data()};
        SecBuffer bBuffer{kMaxToken, SECBUFFER_TOKEN, b.data()};
        SecBufferDesc aDesc{SECBUFFER_VERSION, 1, &aBuffer};
        SecBufferDesc bDesc{SECBUFFER_VERSION, 1, &bBuffer};
        quint32 attributes = 0;
        EXPECT_EQ(table_->InitializeSecurityContextA(&client, nullptr, "AuthSamp", 0, 0,
                                                     SECURITY_NATIVE_DREP, nullptr, 0,
                                                     &clientContext, &aDesc, &attributes, nullptr),
                  SEC_I_CONTINUE_NEEDED);
        EXPECT_EQ(table_->AcceptSecurityContext(&server, nullptr, &aDesc, 0, SECURITY_NATIVE_DREP,
                                                &serverContext, &bDesc, &attributes, nullptr),
                  SEC_I_CONTINUE_NEEDED);
        aBuffer.cbBuffer = kMaxToken;
        EXPECT_EQ(table_->InitializeSecurityContextA(&client, &clientContext, "AuthSamp", 0, 0,
                                                     SECURITY_NATIVE_DREP, &bDesc, 0,
                                                     &clientContext, &aDesc, &attributes, nullptr),
                  SEC_E_OK);
        bBuffer.cbBuffer = kMaxToken;
        const SECURITY_STATUS status =
            table_->AcceptSecurityContext(&server, &serverContext, &aDesc, 0, SECURITY_NATIVE_DREP,
                                          &serverContext, &bDesc, &attributes, nullptr);
        EXPECT_EQ(table_->DeleteSecurityContext(&clientContext), SEC_E_OK);
        EXPECT_EQ(table_->DeleteSecurityContext(&serverContext), SEC_E_OK);
        EXPECT_EQ(table_->FreeCredentialsHandle(&client), SEC_E_OK);
        EXPECT_EQ(table_->FreeCredentialsHandle(&server), SEC_E_OK);
        // Released handles are gone from the package.
        EXPECT_EQ(table_->DeleteSecurityContext(&serverContext), SEC_E_INVALID_HANDLE);
        EXPECT_EQ(table_->FreeCredentialsHandle(&client), SEC_E_INVALID_HANDLE);
        return status;
    }

    std::unique_ptr<os::Library> library_;
    SecurityFunctionTableA* table_ = nullptr;
};

TEST_F(Exchange, AcceptsExactlyTheRightPasswordOfAUsableAccount) {
    struct Case {
        QByteArray user, password, domain;
        SECURITY_STATUS status;
    };
    const Case cases[] = {
        {"User", "Password", "Domain", SEC_E_OK},    {"User", "Password", "", SEC_E_OK},
        {"user", "Password", "KANTOOR", SEC_E_OK},   {"User", "password", "", SEC_E_LOGON_DENIED},
        {"User", "", "", SEC_E_LOGON_DENIED},        {"Nobody", "Password", "", SEC_E_LOGON_DENIED},
        {"Off", "Password", "", SEC_E_LOGON_DENIED}, {"Nopass", "", "", SEC_E_LOGON_DENIED},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.user, c.password, c.domain), c.status)
            << c.user.constData() << "/" << c.password.constData() << "/" << c.domain.constData();
}

TEST_F(Exchange, NonAsciiPasswordsHashAsTheirUtf16) {
    writeStore("Jöran:1003:XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX:540B5102E29FFC327524AD46E6EDCE8D:"
               "[U          ]:LCT-5F5E1000:\n");
    EXPECT_EQ(run("J\xF6ran", "geheim\x80", ""), SEC_E_OK); // ANSI ö and €
    EXPECT_EQ(run("J\xF6ran", "geheimE", ""), SEC_E_LOGON_DENIED);
}

TEST_F(Exchange, PackageInformationAndRefusals) {
    SecPkgInfoA* info = nullptr;
    ASSERT_EQ(table_->QuerySecurityPackageInfoA("NTLM", &info), SEC_E_OK);
    EXPECT_STREQ(info->Name, "NTLM");
    EXPECT_EQ(info->cbMaxToken, kMaxToken);
    EXPECT_EQ(table_->FreeContextBuffer(info), SEC_E_OK);
    EXPECT_EQ(table_->QuerySecurityPackageInfoA("Kerberos", &info), SEC_E_SECPKG_NOT_FOUND);

    CredHandle credentials;
    EXPECT_EQ(table_->AcquireCredentialsHandleA(nullptr, "NTLM", SECPKG_CRED_OUTBOUND, nullptr,
                                                nullptr, nullptr, nullptr, &credentials, nullptr),
              SEC_E_NO_CREDENTIALS)
        << "no identity and no logged-on user to stand in";

    // A token that does not fit the caller's buffer is refused, not cut.
    QByteArray user = "User", password = "Password";
    SEC_WINNT_AUTH_IDENTITY_A identity{reinterpret_cast<unsigned char*>(user.data()),
                                       4,
                                       nullptr,
                                       0,
                                       reinterpret_cast<unsigned char*>(password.data()),
                                       8,
                                       SEC_WINNT_AUTH_IDENTITY_ANSI};
    ASSERT_EQ(table_->AcquireCredentialsHandleA(nullptr, "NTLM", SECPKG_CRED_OUTBOUND, nullptr,
                                                &identity, nullptr, nullptr, &credentials, nullptr),
              SEC_E_OK);
    unsigned char small[8];
    SecBuffer buffer{sizeof small, SECBUFFER_TOKEN, small};
    SecBufferDesc desc{SECBUFFER_VERSION, 1, &buffer};
    CtxtHandle context;
    EXPECT_EQ(table_->InitializeSecurityContextA(&credentials, nullptr, "AuthSamp", 0, 0,
                                                 SECURITY_NATIVE_DREP, nullptr, 0, &context, &desc,
                                                 nullptr, nullptr),
              SEC_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(table_->FreeCredentialsHandle(&credentials), SEC_E_OK);
}

TEST_F(Exchange, TheServerRefusesANegotiateWhereItExpectsTheAnswer) {
    CredHandle server;
    ASSERT_EQ(table_->AcquireCredentialsHandleA(nullptr, "NTLM", SECPKG_CRED_INBOUND, nullptr,
                                                nullptr, nullptr, nullptr, &server, nullptr),
              SEC_E_OK);
    os::SecretBytes negotiate = WriteNegotiate({NEGOTIATE_UNICODE});
    SecBuffer in{quint32(negotiate.size()), SECBUFFER_TOKEN, negotiate.data()};
    SecBufferDesc inDesc{SECBUFFER_VERSION, 1, &in};
    std::vector<unsigned char> out(kMaxToken);
    SecBuffer outBuffer{kMaxToken, SECBUFFER_TOKEN, out.data()};
    SecBufferDesc outDesc{SECBUFFER_VERSION, 1, &outBuffer};
    CtxtHandle context;
    ASSERT_EQ(table_->AcceptSecurityContext(&server, nullptr, &inDesc, 0, SECURITY_NATIVE_DREP,
                                            &context, &outDesc, nullptr, nullptr),
              SEC_I_CONTINUE_NEEDED);
    EXPECT_EQ(table_->AcceptSecurityContext(&server, &context, &inDesc, 0, SECURITY_NATIVE_DREP,
                                            &context, &outDesc, nullptr, nullptr),
              SEC_E_INVALID_TOKEN);
    EXPECT_EQ(table_->DeleteSecurityContext(&context), SEC_E_OK);
    EXPECT_EQ(table_->FreeCredentialsHandle(&server), SEC_E_OK);
}

} // namespace
