// The head of an ODBC connection string: credential slots, the marker file and the fallback
// account settings.

#include "database/OdbcConnectionBase.h"

#include "ControllerFixture.h"

#include <QDir>

namespace {

const QString kSlots = QStringLiteral("\\SOFTWARE\\Tamsolve\\Kolva");
const QString kSettings = QStringLiteral("SOFTWARE\\tamsolve\\kolva");
const QString kPlain =
    QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Data Source=");
const QString kPlainExclusive =
    QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Exclusive=1;Data Source=");

QString Head(bool exclusive, const QString& user, const QString& password) {
    return QStringLiteral(
               "Provider=MSDASQL.1;Persist Security Info=False;%1UID=%2;PWD=%3;Data Source=")
        .arg(exclusive ? QStringLiteral("Exclusive=1;") : QString(), user, password);
}

class ConnectionBase : public kolva::test::ControllerFixture {
protected:
    void marker(const QByteArray& content = QByteArray()) {
        kolva::test::WriteFile(ProgramFile(QStringLiteral("tallyground.ini")), content);
    }
};

TEST_F(ConnectionBase, WithoutSlotsOrMarkerThereAreNoCredentials) {
    EXPECT_EQ(GetOdbcConnectionBase(false), kPlain);
    EXPECT_EQ(GetOdbcConnectionBase(true), kPlainExclusive);
    setMachineInteger(kSlots, QStringLiteral("Active01"), 0);
    EXPECT_EQ(GetOdbcConnectionBase(false), kPlain);
    // A folder of that name is no marker file.
    QDir().mkpath(ProgramFile(QStringLiteral("tallyground.ini")));
    EXPECT_EQ(GetOdbcConnectionBase(false), kPlain);
    QDir().rmdir(ProgramFile(QStringLiteral("tallyground.ini")));
}

TEST_F(ConnectionBase, TheFirstActiveSlotWins) {
    setMachineInteger(kSlots, QStringLiteral("Active02"), 1);
    setMachineValue(kSlots, QStringLiteral("UID02"), QStringLiteral("beheer"));
    setMachineValue(kSlots, QStringLiteral("PWD02"), QStringLiteral("Zomer2024"));
    setMachineInteger(kSlots, QStringLiteral("Active03"), 1);
    setMachineValue(kSlots, QStringLiteral("UID03"), QStringLiteral("derde"));
    marker();
    EXPECT_EQ(GetOdbcConnectionBase(true),
              Head(true, QStringLiteral("beheer"), QStringLiteral("Zomer2024")));

    // Slot 01 wins over 03, whose password is not even read (it would not read as text).
    setMachineInteger(kSlots, QStringLiteral("Active02"), 0);
    setMachineInteger(kSlots, QStringLiteral("Active01"), -1);
    setMachineInteger(kSlots, QStringLiteral("PWD03"), 5);
    setMachineValue(kSlots, QStringLiteral("UID01"), QStringLiteral("eerste"));
    setMachineValue(kSlots, QStringLiteral("PWD01"), QStringLiteral("een"));
    EXPECT_EQ(GetOdbcConnectionBase(false),
              Head(false, QStringLiteral("eerste"), QStringLiteral("een")));
}

TEST_F(ConnectionBase, AnActiveSlotWithoutValuesGivesEmptyCredentials) {
    setMachineInteger(QStringLiteral("SOFTWARE\\TAMSOLVE\\KOLVA"), QStringLiteral("active01"), 1);
    EXPECT_EQ(GetOdbcConnectionBase(false), Head(false, QString(), QString()));
    EXPECT_EQ(GetOdbcConnectionBase(false),
              "Provider=MSDASQL.1;Persist Security Info=False;UID=;PWD=;Data Source=");
}

TEST_F(ConnectionBase, TheMarkerFileBringsTheFallbackAccount) {
    marker();
    EXPECT_EQ(GetOdbcConnectionBase(false),
              Head(false, QStringLiteral("rotwel"), QStringLiteral("Tk9wPzm")));
    // Its content plays no part, nor whether it can be read.
    marker("[kolva]\nanything=1\n");
    QFile::setPermissions(ProgramFile(QStringLiteral("tallyground.ini")),
                          QFileDevice::Permissions());
    EXPECT_EQ(GetOdbcConnectionBase(true),
              Head(true, QStringLiteral("rotwel"), QStringLiteral("Tk9wPzm")));

    // An administrator's settings replace the shipped account.
    setMachineValue(kSettings, QStringLiteral("OdbcFallbackUser"), QStringLiteral("kantoor"));
    setMachineValue(kSettings, QStringLiteral("OdbcFallbackPassword"), QStringLiteral("Herfst!"));
    EXPECT_EQ(GetOdbcConnectionBase(false),
              Head(false, QStringLiteral("kantoor"), QStringLiteral("Herfst!")));
    // An active slot still comes first.
    setMachineInteger(kSlots, QStringLiteral("Active03"), 1);
    EXPECT_EQ(GetOdbcConnectionBase(false), Head(false, QString(), QString()));
}

TEST_F(ConnectionBase, CredentialsCannotAddEntries) {
    const struct {
        const char* user;
        const char* password;
        const char* head;
    } cases[] = {
        {"gewoon", "a b=c", "UID=gewoon;PWD=a b=c;"},
        {"x;Database=ander", "p", "UID={x;Database=ander};PWD=p;"},
        {"u", "}{;", "UID=u;PWD={}}{;};"},
        {"u", "{geheim}", "UID=u;PWD={{geheim}}};"},
    };
    setMachineInteger(kSlots, QStringLiteral("Active01"), 1);
    for (const auto& c : cases) {
        setMachineValue(kSlots, QStringLiteral("UID01"), QString::fromUtf8(c.user));
        setMachineValue(kSlots, QStringLiteral("PWD01"), QString::fromUtf8(c.password));
        EXPECT_EQ(GetOdbcConnectionBase(false), "Provider=MSDASQL.1;Persist Security Info=False;" +
                                                    QString::fromUtf8(c.head) + "Data Source=");
    }
}

TEST_F(ConnectionBase, SlotValuesOfTheWrongTypeFail) {
    setMachineValue(kSlots, QStringLiteral("Active01"), QStringLiteral("1"));
    EXPECT_THROW(GetOdbcConnectionBase(false), ERegistryException);
    setMachineInteger(kSlots, QStringLiteral("Active01"), 1);
    setMachineInteger(kSlots, QStringLiteral("UID01"), 7);
    EXPECT_THROW(GetOdbcConnectionBase(false), ERegistryException);
}

TEST_F(ConnectionBase, SlotsAreReadFromTheMachineOnly) {
    EXPECT_FALSE(IsSlotActive(QStringLiteral("Active01")));
    EXPECT_EQ(GetSlotValue(QStringLiteral("UID01")), "");
    TRegistry user;
    ASSERT_TRUE(user.OpenKey(kSlots, true));
    user.WriteInteger(QStringLiteral("Active01"), 1);
    user.WriteString(QStringLiteral("UID01"), QStringLiteral("gebruiker"));
    EXPECT_FALSE(IsSlotActive(QStringLiteral("Active01")));
    EXPECT_EQ(GetSlotValue(QStringLiteral("UID01")), "");
    setMachineInteger(kSlots, QStringLiteral("Active01"), 2);
    setMachineValue(kSlots, QStringLiteral("UID01"), QStringLiteral("machine"));
    EXPECT_TRUE(IsSlotActive(QStringLiteral("Active01")));
    EXPECT_EQ(GetSlotValue(QStringLiteral("UID01")), "machine");
    EXPECT_FALSE(IsSlotActive(QStringLiteral("Active02")));
}

} // namespace
