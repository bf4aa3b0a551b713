/*
 * Drives the program log through TDebug::log and TUtility and checks the bytes that end up on
 * disk: header, columns, code page, escaping, choice of folder and the renaming of a full log. The
 * log folder is a setting held by TDebug itself, so the LogFolder fixture swaps it around each of
 * its tests, and they find the file again through TDebug::LogFileName. What one call to log does
 * depends on what it finds: an overfull file is first moved aside, a new file gets its header, and
 * then the entry is added. The last two tests call TUtility directly and need no log folder.
 */
#include "foundation/Debug.h"
#include "foundation/LogFormat.h"
#include "foundation/u_Utility.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileName.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using kolva::test::ReadFile;

namespace {

// Points the log at a fresh folder for one test and restores the setting afterwards.
class LogFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The old setting has to be read before it is replaced, or TearDown would have nothing to
        // put back and later tests would log into a deleted folder.
        previous_ = TDebug::LogFolder();
        TDebug::setLogFolder(dir_.path());
    }
    void TearDown() override { TDebug::setLogFolder(previous_); }

    QString logFile() const { return TDebug::LogFileName(); }
    // Each line keeps its '\r', because only '\n' is split on. A log that ends in a newline yields
    // one empty piece after it, which removeLast drops; an empty log therefore gives an empty
    // list, on which last() may not be called.
    QList<QByteArray> lines() const {
        QList<QByteArray> result = ReadFile(logFile()).split('\n');
        result.removeLast();
        return result;
    }

    QTemporaryDir dir_;
    QString previous_;
};

// The fixed widths give the offsets used below: the stamp takes 17 characters, so the first number
// starts at 19, the second at 25, the machine name at 33 and the location at 52. The whole prefix
// is 79 long. \D accepts any date or time separator, since those follow the format settings.
const QRegularExpression kPrefix(
    QStringLiteral(R"(^\d\d\D\d\d\D\d\d \d\d\D\d\d\D\d\d \[\d{5}:\d{5}\] \[.{15}\]  \[.{25}\] )"));

TEST_F(LogFolder, NewFileGetsHeaderThenEntries) {
    TFormatSettings dutch = FormatSettings();
    dutch.DateSeparator = u'-';
    const TFormatSettings saved = FormatSettings();
    // The header check below expects dashes in the date, so the separator is fixed here instead of
    // being left to the settings of the machine.
    SetFormatSettings(dutch);
    TDebug::log(QStringLiteral("Update wordt overgeslagen"), QString());
    TDebug::log(QStringLiteral("Resultcode %d from \"%s\" "), {2, "KolvaCore.exe"},
                QStringLiteral("fMain"));
    // Restored before the first assertion, because a failing ASSERT leaves the test at once and
    // would carry the dashes into later tests.
    SetFormatSettings(saved);

    EXPECT_EQ(logFile(),
              QDir(dir_.path())
                  .filePath(rtl::ChangeFileExt(rtl::ExtractFileName(TUtility::AppPath()), ".log")));
    const QList<QByteArray> l = lines();
    // Two header lines and two entries: the second call to log must append without writing a
    // header again.
    ASSERT_EQ(l.size(), 4);
    for (const QByteArray& line : l)
        EXPECT_TRUE(line.endsWith('\r'));
    EXPECT_TRUE(QString::fromLatin1(l[0]).contains(QRegularExpression(QStringLiteral(
        R"(^Log for "test_foundation" v started @ \d\d-\d\d-\d\d \d\d:\d\d:\d\d\r$)"))))
        << l[0].constData();
    EXPECT_EQ(l[1], QByteArray(120, '-') + '\r');
    const QString entry = QString::fromLatin1(l[2]);
    EXPECT_TRUE(entry.contains(kPrefix)) << l[2].constData();
    EXPECT_TRUE(
        entry.endsWith(QStringLiteral("[                         ] Update wordt overgeslagen\r")));
    EXPECT_TRUE(l[3].endsWith("[fMain                    ] Resultcode 2 from \"KolvaCore.exe\"\r"));
    // The test can't know this first number beforehand, so it only requires five characters that
    // are equal in both entries. The second number is known: the last five digits of the id of the
    // thread that called log.
    const QByteArray module = l[2].mid(19, 5);
    EXPECT_EQ(l[3].mid(19, 5), module);
    EXPECT_EQ(l[2].mid(25, 5), foundation::logformat::FiveDigits(gettid()));
    EXPECT_EQ(l[2].mid(33, 15),
              foundation::logformat::Fitted(TUtility::GetMachineName().toLatin1(), 15));
}

TEST_F(LogFolder, ExistingFileGetsNoSecondHeader) {
    // The file has content before the first log call, and that alone must keep the header out,
    // even though this content is no header.
    kolva::test::WriteFile(logFile(), "earlier\r\n");
    TDebug::log(QStringLiteral("next"), QString());
    const QList<QByteArray> l = lines();
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0], "earlier\r");
    EXPECT_TRUE(l[1].endsWith("] next\r"));
}

// In code page 1252 é is E9 and € is 80. The Chinese character has no counterpart and becomes '?',
// while Ł and ź fall back to the plain letters L and z.
TEST_F(LogFolder, TextIsWrittenInTheAnsiCodePage) {
    TDebug::log(QStringLiteral("café € \u4E2D"), QStringLiteral("Łódź"));
    const QByteArray last = lines().last();
    // The literal is split after \xF3 because a hex escape takes in every hex digit that follows,
    // and the 'd' of "dz" is one. Four letters and 21 blanks make up the 25 of the location
    // column.
    EXPECT_TRUE(last.contains("[L\xF3"
                              "dz                     ] caf\xE9 \x80 ?\r"))
        << last.toPercentEncoding(" []").constData();
}

// Text from outside the program reaches the log as it came: its control characters must neither
// start a line nor reach the terminal the log is read on.
TEST_F(LogFolder, ControlCharactersInTheTextAreEscapedOnTheEntrysLine) {
    // Escaping has to look at the characters, not at the encoded bytes: U+0085 and U+009B are
    // control characters and are escaped, yet € must stay although its byte, 80, lies in the same
    // range. A backslash already in the text is not doubled.
    const struct {
        const char* name;
        QString text;
        QByteArray written; // in code page 1252
    } cases[] = {
        {"ESC", QStringLiteral("status \x1b[31mrood"), "status \\x1b[31mrood"},
        {"VT and FF", QStringLiteral("a\vb\fc"), "a\\x0bb\\x0cc"},
        {"CR", QStringLiteral("200 OK\r[Kolva] vervalst"), "200 OK\\x0d[Kolva] vervalst"},
        {"LF", QStringLiteral("regel\nregel"), "regel\\x0aregel"},
        {"CR LF", QStringLiteral("een\r\ntwee"), "een\\x0d\\x0atwee"},
        {"NUL", QString::fromUtf16(u"voor\0na", 7), "voor\\x00na"},
        {"DEL", QStringLiteral("x\x7Fy"), "x\\x7fy"},
        {"C1 (CSI)", QStringLiteral("x\u009By"), "x\\x9by"},
        {"C1 (NEL)", QStringLiteral("x\u0085y"), "x\\x85y"},
        {"Dutch accents", QStringLiteral("geïnstalleerde café één €"),
         "ge\xEFnstalleerde caf\xE9 \xE9\xE9n \x80"},
        {"a backslash", QStringLiteral("HKLM\\SOFTWARE\\tamsolve"), "HKLM\\SOFTWARE\\tamsolve"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting without a file makes the line count fixed for each case; a control character
        // that broke the entry would show up as a fourth line.
        QFile::remove(logFile());
        // The location holds a control character too. It is escaped before it is fitted:
        // "loc\x0datie" is 11 characters and gets 14 blanks. Fitting first would pad the 8 raw
        // characters to 25 and the escape would then push the column to 28.
        TDebug::log(c.text, QStringLiteral("loc\ratie"));
        const QList<QByteArray> l = lines();
        ASSERT_EQ(l.size(), 3); // the header's two lines and the entry's one
        EXPECT_TRUE(l[2].endsWith('[' + foundation::logformat::Fitted("loc\\x0datie", 25) + "] " +
                                  c.written + '\r'))
            << l[2].toPercentEncoding(" []\\").constData();
    }
}

TEST_F(LogFolder, FormatMismatchRaisesAndLogsNothing) {
    // The arguments are formatted before the file is touched, so a bad call leaves no empty log or
    // lone header behind.
    EXPECT_THROW(TDebug::log(QStringLiteral("%d"), {"tekst"}, QString()), EConvertError);
    EXPECT_FALSE(QFile::exists(logFile()));
}

// Neither folder can be made, not even by root: the first has a plain file as its parent and the
// second lies in /proc. Taking away permissions would not stop a test that runs as root.
TEST_F(LogFolder, UnwritableFolderSendsTheLogToTheStateFolder) {
    const QString blocker = dir_.filePath(QStringLiteral("blocker"));
    kolva::test::WriteFile(blocker, "a file where the log folder should be");
    // The state folder does not exist yet, so the fallback must create it and the kolva folder
    // inside it.
    const QString state = dir_.filePath(QStringLiteral("state"));
    const kolva::test::ScopedEnv stateHome("XDG_STATE_HOME", state.toLocal8Bit());
    const QString expected = state + QStringLiteral("/kolva/") +
                             rtl::ChangeFileExt(rtl::ExtractFileName(TUtility::AppPath()), ".log");
    for (const QString& folder :
         {blocker + QStringLiteral("/logs"), QStringLiteral("/proc/kolva-no-such-folder")}) {
        TDebug::setLogFolder(folder);
        // The name already points to the fallback before anything is logged, so callers who show
        // or open the log get the file that will really be written.
        EXPECT_EQ(TDebug::LogFileName(), expected);
        EXPECT_NO_THROW(TDebug::log(QStringLiteral("hier, niet in ") + folder, QString()));
        // Both rounds write to the same fallback file, so only its end is compared; in the second
        // round the first entry is still there.
        EXPECT_TRUE(ReadFile(expected).endsWith(("] hier, niet in " + folder + "\r\n").toLatin1()));
    }
}

TEST_F(LogFolder, MissingFolderIsCreated) {
    // Two levels are missing, so making just the last folder would fail.
    TDebug::setLogFolder(dir_.filePath(QStringLiteral("a/b")));
    TDebug::log(QStringLiteral("hier"), QString());
    EXPECT_TRUE(ReadFile(logFile()).startsWith("Log for "));
}

// Gives a file of the wanted size without writing its data; it reads as zeros and takes hardly any
// disk space where the file system supports holes. An ASSERT here leaves only this function, so
// the calling test goes on after a failure.
void makeSparse(const QString& path, qint64 size) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_TRUE(file.resize(size));
}

// The limit itself is still allowed. The first entry finds the file exactly at the limit and is
// appended, which takes it over; the second entry then finds it too large and moves it aside. The
// check thus comes before the write, and a log can end up larger than the limit by its last entry.
TEST_F(LogFolder, OverflowRenamesAsideOnlyAboveTheLimit) {
    const qint64 limit = foundation::logformat::kMaxLogSize;
    makeSparse(logFile(), limit);
    TDebug::log(QStringLiteral("still appended"), QString());
    EXPECT_GT(QFileInfo(logFile()).size(), limit);

    const QString archive =
        dir_.filePath(rtl::FormatDateTime(QStringLiteral("yymmdd"), rtl::Now()) + u'-' +
                      rtl::ExtractFileName(logFile()));
    // Shows that the entry at exactly the limit did not already cause a rename.
    ASSERT_FALSE(QFile::exists(archive));
    TDebug::log(QStringLiteral("first of the new file"), QString());
    EXPECT_TRUE(QFile::exists(archive));
    EXPECT_TRUE(ReadFile(archive).endsWith("] still appended\r\n"));
    const QList<QByteArray> fresh = lines();
    ASSERT_EQ(fresh.size(), 3);
    EXPECT_TRUE(fresh[0].startsWith("Log for "));

    // A second overflow on the same day finds the archive name taken: the file stays and grows.
    makeSparse(logFile(), limit + 1);
    TDebug::log(QStringLiteral("appended to the big file"), QString());
    EXPECT_GT(QFileInfo(logFile()).size(), limit + 1);
    EXPECT_TRUE(ReadFile(logFile()).endsWith("] appended to the big file\r\n"));
}

// Whoever can write the log's folder may plant a link in the place of the log or of its archive,
// to a file only the user of the program may write, or a FIFO that nobody reads: the link is
// never followed and the FIFO never waited for.
TEST_F(LogFolder, WhatIsPlantedInTheLogsPlaceIsNeitherFollowedNorWaitedFor) {
    const qint64 limit = foundation::logformat::kMaxLogSize;
    const QString archive =
        dir_.filePath(rtl::FormatDateTime(QStringLiteral("yymmdd"), rtl::Now()) + u'-' +
                      rtl::ExtractFileName(logFile()));
    // The target lies outside the log folder, so a change to it can only come from following the
    // link.
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("alleen-voor-root.txt"));
    enum Planted { LinkAsLog, FifoAsLog, LinkAsArchive };
    const struct {
        const char* name;
        Planted planted;
        qint64 targetSize; // -1 for no target
    } cases[] = {
        {"a link to a file", LinkAsLog, 20},
        {"a link to a file over the log's limit", LinkAsLog, limit + 1},
        {"a link to no file", LinkAsLog, -1},
        {"a FIFO", FifoAsLog, -1},
        {"a link as the archive of a full log", LinkAsArchive, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // QFile::remove takes away a link itself and not what it points to, so the target needs
        // its own turn. Without this the leftovers of one case would decide the next.
        for (const QString& file : {logFile(), archive, target})
            QFile::remove(file);
        if (c.targetSize >= 0) {
            makeSparse(target, c.targetSize);
            QFile file(target);
            // ReadWrite keeps the size that makeSparse gave, where WriteOnly would truncate. The
            // text replaces the first 17 bytes, so a target of 20 bytes ends in three zeros. The
            // block closes the file, which flushes it before its content is read as `before`.
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            file.write("alleen voor root\n");
        }
        const QByteArray before = ReadFile(target);
        const QString planted = c.planted == LinkAsArchive ? archive : logFile();
        if (c.planted == FifoAsLog)
            ASSERT_EQ(::mkfifo(QFile::encodeName(planted).constData(), 0666), 0);
        else
            ASSERT_TRUE(QFile::link(target, planted));
        // Only a log over its limit is renamed, so this is what brings the planted archive name
        // into play.
        if (c.planted == LinkAsArchive)
            makeSparse(logFile(), limit + 1);

        // Opening a FIFO for writing normally blocks until a reader comes, and there is none: a
        // log that did so would hang the test here.
        TDebug::log(QStringLiteral("niet daarheen"), QString());

        // For the link to no file this means that logging may not create the target through the
        // link.
        EXPECT_EQ(QFile::exists(target), c.targetSize >= 0);
        EXPECT_EQ(ReadFile(target), before);
        if (c.planted == FifoAsLog) {
            struct stat info {};
            // lstat looks at the name itself without following it, so a FIFO replaced by a link or
            // a new log would be noticed.
            EXPECT_EQ(::lstat(QFile::encodeName(planted).constData(), &info), 0);
            EXPECT_TRUE(S_ISFIFO(info.st_mode));
        } else {
            EXPECT_EQ(QFileInfo(planted).symLinkTarget(), target);
        }
        if (c.planted == LinkAsArchive) {
            // A link in the archive's place counts as a name that is taken, even if its target is
            // elsewhere, so the full log stays and the entry is added to it.
            EXPECT_TRUE(ReadFile(logFile()).endsWith("] niet daarheen\r\n"));
        }
    }
}

// Sizes past 2 GiB read negative in 32 bits, and past 4 GiB they wrap to small ones.
TEST_F(LogFolder, OverflowComparesTheFullSize) {
    // 2147483649 becomes -2147483647 in a signed 32-bit number, and 4294967306 becomes 10. Either
    // would seem to be below the limit, and the file would not be renamed.
    for (const qint64 size : {(qint64(1) << 31) + 1, (qint64(1) << 32) + 10}) {
        SCOPED_TRACE(size);
        makeSparse(logFile(), size);
        TDebug::log(QStringLiteral("after the big file"), QString());
        const QString archive =
            dir_.filePath(rtl::FormatDateTime(QStringLiteral("yymmdd"), rtl::Now()) + u'-' +
                          rtl::ExtractFileName(logFile()));
        // Equal to the byte: the old file is moved before the entry is written, and the entry goes
        // to the new file.
        EXPECT_EQ(QFileInfo(archive).size(), size);
        EXPECT_TRUE(ReadFile(logFile()).startsWith("Log for "));
        // Both sizes use the archive name of today, and a name that is taken stops the rename, so
        // it must be free for the next round.
        QFile::remove(archive);
    }
}

// Ten bytes pass a limit of 10 and fail one of 9, so the limit is inclusive here too. The call
// only moves the file and makes no new one. A missing file is no error, whatever the limit.
TEST(CheckFileOverflow, NamesTheArchiveAfterTodayAndKeepsTheExtension) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("X.log"));
    kolva::test::WriteFile(file, "0123456789");
    TUtility::CheckFileOverflow(file, 10);
    EXPECT_TRUE(QFile::exists(file));
    TUtility::CheckFileOverflow(file, 9);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(QFile::exists(dir.filePath(
        rtl::FormatDateTime(QStringLiteral("yymmdd"), rtl::Now()) + QStringLiteral("-X.log"))));
    EXPECT_NO_THROW(TUtility::CheckFileOverflow(dir.filePath(QStringLiteral("missing.log")), 0));
}

TEST(MachineName, IsTheUpperCaseFirstLabelOfTheHostName) {
    char host[256] = {};
    // One byte less than the buffer is offered, so the zero from the initialiser stays at the end
    // even when a long name is cut off without one.
    gethostname(host, sizeof host - 1);
    // A host called "kantoor-pc.lan" gives "KANTOOR-PC". The cut at 15 matches the width of the
    // machine column in the log.
    const QString expected = QString::fromLatin1(host).section(u'.', 0, 0).toUpper().left(15);
    EXPECT_EQ(TUtility::GetMachineName(), expected);
}

} // namespace
