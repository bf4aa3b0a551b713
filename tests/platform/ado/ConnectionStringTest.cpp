/*
 * Runs tables of texts through three functions on connection strings. ParseConnectionString splits
 * a text into an ordered list of names and values and raises EOleException when it is malformed;
 * ConnectionValue writes a value so that the parser gives it back unchanged; MaskPassword replaces
 * passwords in a text and has to cope with malformed text too. The functions are tied together by
 * a round trip from writing to parsing.
 */
#include "platform/ado/ConnectionString.h"

#include "platform/rtl/Exception.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

using ado::ParseConnectionString;

// Puts one "Name|Value" pair on a line, so "A=1;B=2" becomes "A|1" and "B|2". Order, count and
// blanks inside values all show in one comparison.
QString Joined(const QString& text) {
    QStringList parts;
    for (const ado::TConnectionAttribute& a : ParseConnectionString(text))
        parts << a.Name + u'|' + a.Value;
    return parts.join(u'\n');
}

TEST(ConnectionString, EntriesAsTheirWritersMeantThem) {
    // Blanks around plain names and values are dropped, but those inside braces belong to the
    // value. A doubled closing brace or quote stands for one, so {a}}b{c} reads as a}b{c, and a
    // doubled equals sign puts one in the name. Empty entries between semicolons vanish, while a
    // name with an empty value stays.
    const struct {
        const char* text;
        const char* entries;
    } cases[] = {
        {"Provider=MSDASQL.1;Persist Security Info=False;Data Source=T_kantoor",
         "Provider|MSDASQL.1\nPersist Security Info|False\nData Source|T_kantoor"},
        {"  Data Source =  /srv/a b.mdb  ;;", "Data Source|/srv/a b.mdb"},
        {"UID={ro;tw};PWD={a}}b{c}", "UID|ro;tw\nPWD|a}b{c"},
        {"Extended Properties=\"DSN=x;PWD=\"\"q\"\"\";User ID='o''neil'",
         "Extended Properties|DSN=x;PWD=\"q\"\nUser ID|o'neil"},
        {"PWD={ padded } ;X=1", "PWD| padded \nX|1"},
        {"Key==Name=v", "Key=Name|v"},
        {"Empty=;Next=2", "Empty|\nNext|2"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Joined(QString::fromUtf8(c.text)), QString::fromUtf8(c.entries)) << c.text;
}

TEST(ConnectionString, MalformedTextIsRefused) {
    // The texts lack an equals sign, leave a brace or a quote open, or go on with other text after
    // the closing brace or quote.
    for (const char* text : {"Provider", "A=1;PWD={open", "A='x", "PWD={a}b;", "A=\"x\" y"}) {
        try {
            ParseConnectionString(QString::fromUtf8(text));
            ADD_FAILURE() << text;
        } catch (const EOleException& e) {
            EXPECT_EQ(e.Message(), "Format of the initialization string does not conform to the "
                                   "OLE DB specification.");
        }
    }
}

TEST(ConnectionString, ValuesThatWouldNotArriveWholeGoInBraces) {
    // A semicolon, a closing brace, a leading quote or a blank at either end calls for braces, in
    // which a closing brace is doubled: {x} becomes {{x}}}. Quotes further inside, blanks in the
    // middle and equals signs need none.
    const struct {
        const char* value;
        const char* written;
    } cases[] = {
        {"rotwel", "rotwel"},
        {"Tk9wPzm", "Tk9wPzm"},
        {"", ""},
        {"a b=c", "a b=c"},
        {"x;Database=other", "{x;Database=other}"},
        {"a}b", "{a}}b}"},
        {"{x}", "{{x}}}"},
        {"\"geheim", "{\"geheim}"},
        {"'geheim'", "{'geheim'}"},
        {"a\"b'c", "a\"b'c"},
        {" geheim", "{ geheim}"},
        {"geheim ", "{geheim }"},
        {"\tgeheim", "{\tgeheim}"},
        {" ", "{ }"},
    };
    for (const auto& c : cases) {
        const QString written = ado::ConnectionValue(QString::fromUtf8(c.value));
        EXPECT_EQ(written, QString::fromUtf8(c.written));
        // Read back, the value is whole again and no entry was added.
        const auto entries =
            ParseConnectionString(QStringLiteral("PWD=") + written + QStringLiteral(";DSN=k"));
        // The added DSN makes a split visible: x;Database=other without braces would give three
        // entries. The size is asserted first because entries[0] is read next.
        ASSERT_EQ(entries.size(), 2u) << c.value;
        EXPECT_EQ(entries[0].Value, QString::fromUtf8(c.value));
    }
}

TEST(ConnectionString, PasswordsAreMasked) {
    // The mask has five asterisks whatever the length, even for an empty password, and replaces
    // the quotes or braces as well. Names match in either case and also inside a quoted driver
    // string. When the text does not parse, as in the last two rows, what follows the password is
    // dropped.
    const struct {
        const char* text;
        const char* masked;
    } cases[] = {
        {"Provider=MSDASQL.1;Persist Security Info=False;UID=rotwel;PWD=Tk9wPzm;Data Source=T_k",
         "Provider=MSDASQL.1;Persist Security Info=False;UID=rotwel;PWD=*****;Data Source=T_k"},
        {"UID=u;PWD=;Data Source=k", "UID=u;PWD=*****;Data Source=k"},
        {"UID={a;b};pwd={x;Database=y}};z};Data Source=k", "UID={a;b};pwd=*****;Data Source=k"},
        {"Password=\"se;cret\";User ID=u", "Password=*****;User ID=u"},
        {"Extended Properties=\"DSN=k;PWD=geheim;UID=u\"",
         "Extended Properties=\"DSN=k;PWD=*****;UID=u\""},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/srv/k.mdb",
         "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/srv/k.mdb"},
        {"UID=u;PWD={geheim;Data Source=k", "UID=u;PWD=*****"},
        {"UID=u;PWD=geheim;Data Source={k", "UID=u;PWD=*****"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ado::MaskPassword(QString::fromUtf8(c.text)), QString::fromUtf8(c.masked))
            << c.text;
}

} // namespace
