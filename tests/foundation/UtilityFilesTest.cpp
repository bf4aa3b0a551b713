// File helpers on real files in a temporary folder.

#include "foundation/u_Utility.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using kolva::test::ReadFile;
using kolva::test::WriteFile;

// No write bit for anyone, which the helpers treat as a read-only file. On Unix that alone would
// not stop a deletion, which depends on the rights of the folder.
constexpr auto kReadOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// Each test works in a temporary folder of its own, which is removed together with the fixture.
class FileHelpers : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.path() + u'/' + name; }
    // Last written at local `date` and `time`.
    void writeAt(const QString& name, const QDate& date, const QTime& time) const {
        WriteFile(path(name), "x");
        QFile file(path(name));
        // Qt sets file times only on an open file. A failed ASSERT leaves just this helper, and
        // the calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime(date, time), QFileDevice::FileModificationTime));
    }
    QTemporaryDir dir_;
};

// The tree of the search tests: files at three depths, a RECYCLED folder in two spellings, a
// dot folder, and a link back to the top.
class FindFilesTree : public FileHelpers {
protected:
    void SetUp() override {
        for (const char* file : {"a.txt", "b.log", ".hidden.txt", "sub1/c.txt", "sub1/deep/d.txt",
                                 "sub1/deep/deeper/e.TXT", "RECYCLED/r.txt", "Recycled2/s.txt",
                                 "sub2/recycled/t.txt", ".git/g.txt", "sub2/x.txt.bak"})
            WriteFile(path(file), "x");
        // With no files in it, this folder can show up only through the folder event.
        QDir().mkpath(path("empty"));
        // The link leads from sub1 back to the top, so a search that followed it would go round in
        // circles.
        ASSERT_TRUE(QFile::link(dir_.path(), path("sub1/loop")));
    }
    QStringList find(const QString& mask, bool subDir, QStringList* events = nullptr) const {
        TStringList list;
        TUtility::FindFiles(dir_.path(), mask, subDir, list,
                            [events](QObject* sender, const String& folder) {
                                // The callback runs during the search with a null sender, so a
                                // handler must not rely on one.
                                EXPECT_EQ(sender, nullptr);
                                if (events)
                                    events->append(folder);
                            });
        return list.lines();
    }
    QStringList relative(QStringList paths) const {
        // Cuts the folder and the slash after it: with "/tmp/x", 6 long, "/tmp/x/sub1/c.txt"
        // becomes "sub1/c.txt".
        for (QString& p : paths)
            p = p.mid(dir_.path().size() + 1);
        return paths;
    }
};

TEST_F(FindFilesTree, MasksAndFoldersThatCount) {
    struct Case {
        const char* mask;
        bool subDir;
        QStringList expected;
    };
    // Masks ignore case, so *.TXT finds a.txt as well. Folders named RECYCLED in any case, at any
    // depth, and dot folders are passed over, but Recycled2 is searched and a dot file is found
    // like any other.
    const Case cases[] = {
        {"*.txt", false, {"a.txt", ".hidden.txt"}},
        {"*.TXT",
         true,
         {"a.txt", ".hidden.txt", "sub1/c.txt", "sub1/deep/d.txt", "sub1/deep/deeper/e.TXT",
          "Recycled2/s.txt"}},
        {"*.*", false, {"a.txt", "b.log", ".hidden.txt"}},
        {"?.log", false, {"b.log"}},
        {"x.txt*", true, {"sub2/x.txt.bak"}},
        {"nothing", true, {}},
    };
    for (const Case& c : cases) {
        QStringList found = relative(find(QString::fromLatin1(c.mask), c.subDir));
        QStringList expected = c.expected;
        // Both lists are sorted because the order within a folder is not what this test is about;
        // the next test checks the order between folders.
        found.sort();
        expected.sort();
        EXPECT_EQ(found, expected) << c.mask << " " << c.subDir;
    }
}

TEST_F(FindFilesTree, DepthFirstAndTheEventOnlyForTheFirstLevel) {
    QStringList events;
    const QStringList found = relative(find(QStringLiteral("*"), true, &events));
    // A folder's own files come before those of its sub-folders.
    EXPECT_LT(found.indexOf("sub1/c.txt"), found.indexOf("sub1/deep/d.txt"));
    EXPECT_LT(found.indexOf("sub1/deep/d.txt"), found.indexOf("sub1/deep/deeper/e.TXT"));
    EXPECT_LT(found.indexOf("a.txt"), found.indexOf("sub1/c.txt"));
    QStringList folders = relative(events);
    folders.sort();
    // sub1/deep is searched but raises no event, since it lies below the first level. RECYCLED and
    // .git raise none because they are not searched at all.
    EXPECT_EQ(folders, QStringList({"Recycled2", "empty", "sub1", "sub2"}));
    EXPECT_TRUE(found.contains("sub1/loop") == false) << "a link to a folder is a folder";
}

TEST_F(FindFilesTree, AFolderThatCannotBeSearchedAddsNothing) {
    TStringList list;
    // The entry shows that FindFiles adds to the caller's list and does not clear it first. Both a
    // missing folder and a path that names a file leave the list as it was.
    list.Add(QStringLiteral("kept"));
    TUtility::FindFiles(path("missing"), QStringLiteral("*"), true, list);
    TUtility::FindFiles(path("a.txt"), QStringLiteral("*"), true, list);
    EXPECT_EQ(list.lines(), QStringList({"kept"}));
}

TEST_F(FileHelpers, PurgeByWholeDaysToTodaysMidnight) {
    const QDate today = QDate::currentDate();
    struct Case {
        const char* name;
        int daysAgo;
        QTime time;
        quint16 age;
        bool deleted;
    };
    // The age is the time from the last write to the start of today, cut to whole days toward
    // zero, and a file goes when it is at least the given age. Noon 7 days ago gives 6.5, so 6,
    // and stays; noon 8 days ago gives 7.5, so 7, and goes. Later today gives less than one day
    // below zero, so 0, while tomorrow gives -1.
    const Case cases[] = {
        {"8 days noon.log", 8, QTime(12, 0), 7, true},       // age 7
        {"7 days noon.log", 7, QTime(12, 0), 7, false},      // age 6
        {"7 days midnight.log", 7, QTime(0, 0), 7, true},    // age 7 exactly
        {"7 days late.log", 7, QTime(23, 59, 58), 7, false}, // age 6
        {"8 days late.log", 8, QTime(23, 59, 58), 7, true},  // age 7
        {"today.log", 0, QTime(0, 0, 2), 0, true},           // age 0
        {"tonight.log", 0, QTime(23, 59, 58), 0, true},      // before tomorrow's midnight
        {"tomorrow.log", -1, QTime(0, 0, 2), 0, false},      // age -1
        {"1970.log", 365 * 60, QTime(12, 0), 7, true},       // before the DOS dates
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty folder, so that the count returned by PurgeFiles comes
        // from this case's file alone.
        QDir(dir_.path()).removeRecursively();
        QDir().mkpath(dir_.path());
        writeAt(c.name, today.addDays(-c.daysAgo), c.time);
        WriteFile(path("keep.txt"), "other mask");
        EXPECT_EQ(TUtility::PurgeFiles(path("*.log"), c.age, true), c.deleted ? 1 : 0);
        EXPECT_EQ(QFile::exists(path(c.name)), !c.deleted);
        EXPECT_TRUE(QFile::exists(path("keep.txt")));
    }
}

TEST_F(FileHelpers, PurgeCountsWhatItCannotDeleteOrRaises) {
    const QDate old = QDate::currentDate().addDays(-30);
    writeAt("locked.log", old, QTime(12, 0));
    writeAt("free.log", old, QTime(12, 0));
    QDir().mkpath(path("folder.log"));
    // Must follow writeAt, which needs to open the file for writing.
    QFile::setPermissions(path("locked.log"), kReadOnly);

    // The result counts matching files that were old enough, not deletions: the locked one is
    // included although it stays. The folder matches the mask but is neither counted nor deleted.
    EXPECT_EQ(TUtility::PurgeFiles(path("*.log"), 7, false), 2);
    EXPECT_TRUE(QFile::exists(path("locked.log")));
    EXPECT_FALSE(QFile::exists(path("free.log")));
    EXPECT_TRUE(QFileInfo(path("folder.log")).isDir());

    try {
        // With true, the first file that cannot be deleted ends the purge with an exception. By
        // now locked.log is the only matching file left.
        TUtility::PurgeFiles(path("*.log"), 7, true);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.ClassName(), u"Exception");
        EXPECT_EQ(e.Message(), u"Failed to remove file\r\n"_s + path("locked.log") +
                                   u"\r\n\r\nAccess is denied."_s);
    }
    // Finding no match is no error, even when failures are to be raised.
    EXPECT_EQ(TUtility::PurgeFiles(path("none*.tmp"), 0, true), 0);
}

TEST_F(FileHelpers, DeleteFolderTakesEverythingOrReportsFalse) {
    WriteFile(path("tree/sub/a.txt"), "a");
    WriteFile(path("tree/locked.txt"), "b");
    // Unlike PurgeFiles, DeleteFolder does not stop at a read-only file, so the whole tree below
    // still goes.
    QFile::setPermissions(path("tree/locked.txt"), kReadOnly);
    WriteFile(path("target/keep.txt"), "c");
    ASSERT_TRUE(QFile::link(path("target"), path("link")));

    EXPECT_FALSE(TUtility::DeleteFolder(path("missing")));
    EXPECT_FALSE(TUtility::DeleteFolder(path("tree/sub/a.txt")));
    EXPECT_TRUE(TUtility::DeleteFolder(path("tree/")));
    EXPECT_FALSE(QFileInfo::exists(path("tree")));
    EXPECT_TRUE(TUtility::DeleteFolder(path("link")));
    // isSymLink looks at the link itself. QFileInfo::exists would follow it and could not tell a
    // removed link from one with a missing target.
    EXPECT_FALSE(QFileInfo(path("link")).isSymLink());
    EXPECT_EQ(ReadFile(path("target/keep.txt")), "c") << "what a link points to stays";
}

TEST_F(FileHelpers, ForceDeleteFileDeletesOrMovesAside) {
    WriteFile(path("plain.dat"), "plain");
    EXPECT_TRUE(TUtility::ForceDeleteFile(path("plain.dat")));
    EXPECT_FALSE(QFile::exists(path("plain.dat")));
    // A file that is already gone counts as success, as the caller wanted it away.
    EXPECT_TRUE(TUtility::ForceDeleteFile(path("missing.dat")));

    WriteFile(path("locked.dat"), "new");
    WriteFile(path("locked.dat_"), "older copy");
    QFile::setPermissions(path("locked.dat"), kReadOnly);
    QFile::setPermissions(path("locked.dat_"), kReadOnly);
    // The read-only file is not deleted but renamed with an underscore added, and true means only
    // that the original name is free again. An older copy under that name is replaced, even a
    // read-only one, so just the latest is kept.
    EXPECT_TRUE(TUtility::ForceDeleteFile(path("locked.dat")));
    EXPECT_FALSE(QFile::exists(path("locked.dat")));
    EXPECT_EQ(ReadFile(path("locked.dat_")), "new");
}

TEST_F(FileHelpers, DeleteToRecycleBinUsesTheDesktopsTrash) {
    // Sends the trash into the temporary folder, so the user's own is not touched. The variable
    // has to stay set until the last call of the test.
    const kolva::test::ScopedEnv dataHome("XDG_DATA_HOME", QFile::encodeName(path("data")));
    WriteFile(path("brief.txt"), "inhoud");
    EXPECT_TRUE(TUtility::DeleteToRecycleBin(path("brief.txt")));
    EXPECT_FALSE(QFile::exists(path("brief.txt")));
    EXPECT_EQ(ReadFile(path("data/Trash/files/brief.txt")), "inhoud");
    EXPECT_TRUE(QFile::exists(path("data/Trash/info/brief.txt.trashinfo")));
    // The file is gone by now, and here that gives false, where ForceDeleteFile would give true.
    EXPECT_FALSE(TUtility::DeleteToRecycleBin(path("brief.txt")));
}

TEST_F(FileHelpers, FileTimesInUtcAndAsDosDates) {
    WriteFile(path("f.txt"), "x");
    const double now = rtl::FromQDateTime(QDateTime::currentDateTimeUtc());
    // Dates are counted in days, so 1.0 / 24 / 60 is a tolerance of one minute.
    EXPECT_NEAR(TUtility::GetFileDT(path("f.txt"), dtModified), now, 1.0 / 24 / 60)
        << "just written, in UTC";
    EXPECT_LE(TUtility::GetFileDT(path("f.txt"), dtCreated), now + 1.0 / 24 / 60);

    QFile file(path("f.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QDateTime written(QDate(2020, 5, 6), QTime(7, 8, 9, 123), Qt::UTC);
    const QDateTime read(QDate(2019, 1, 2), QTime(3, 4, 5, 678), Qt::UTC);
    ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
    ASSERT_TRUE(file.setFileTime(read, QFileDevice::FileAccessTime));
    file.close();
    // The milliseconds survive, unlike in the DOS dates of the next test.
    EXPECT_DOUBLE_EQ(TUtility::GetFileDT(path("f.txt"), dtModified),
                     rtl::EncodeDate(2020, 5, 6) + rtl::EncodeTime(7, 8, 9, 123));
    EXPECT_DOUBLE_EQ(TUtility::GetFileDT(path("f.txt"), dtAccessed),
                     rtl::EncodeDate(2019, 1, 2) + rtl::EncodeTime(3, 4, 5, 678));
    // -1 stands for no file, and a folder counts as none. The value is itself a valid date number,
    // so callers must test for it before calculating.
    EXPECT_EQ(TUtility::GetFileDT(path("missing"), dtModified), -1);
    EXPECT_EQ(TUtility::GetFileDT(dir_.path(), dtModified), -1);
}

TEST_F(FileHelpers, DosFileDatesInTwoSecondSteps) {
    WriteFile(path("f.txt"), "x");
    TUtility::SetFileDateTime(path("f.txt"),
                              rtl::EncodeDate(2021, 3, 4) + rtl::EncodeTime(5, 6, 7, 0));
    // A DOS time holds the seconds halved: 7 / 2 is 3, which reads back as 6.
    EXPECT_DOUBLE_EQ(TUtility::GetFileDateTime(path("f.txt")),
                     rtl::EncodeDate(2021, 3, 4) + rtl::EncodeTime(5, 6, 6, 0));
    // This QDateTime is in local time, so DOS dates are local, while GetFileDT gives UTC. The two
    // must not be compared directly.
    EXPECT_EQ(QFileInfo(path("f.txt")).lastModified(),
              QDateTime(QDate(2021, 3, 4), QTime(5, 6, 6)));

    // Dates outside the DOS range and read-only files are left alone.
    TUtility::SetFileDateTime(path("f.txt"), rtl::EncodeDate(1975, 1, 1));
    QFile::setPermissions(path("f.txt"), kReadOnly);
    TUtility::SetFileDateTime(path("f.txt"), rtl::EncodeDate(2022, 1, 1));
    // The earlier date is still there, so neither the 1975 date nor the write to the read-only
    // file took effect. Neither call raised an error, and nor does the one for a missing file.
    EXPECT_DOUBLE_EQ(TUtility::GetFileDateTime(path("f.txt")),
                     rtl::EncodeDate(2021, 3, 4) + rtl::EncodeTime(5, 6, 6, 0));
    TUtility::SetFileDateTime(path("missing"), rtl::EncodeDate(2022, 1, 1));

    EXPECT_EQ(TUtility::GetFileDateTime(path("missing")), -1);
    EXPECT_EQ(TUtility::GetFileDateTime(dir_.path()), -1);
    writeAt("old.txt", QDate(1975, 6, 1), QTime(12, 0));
    EXPECT_EQ(TUtility::GetFileDateTime(path("old.txt")), -1) << "no DOS date before 1980";
}

TEST_F(FileHelpers, ReadFileToStringDecodesAndSplitsLines) {
    // Without a byte order mark the bytes are read as ANSI, where 0x80 is the euro sign. Any line
    // end becomes CR LF, the last line gets one too, and a zero character ends the text. The _ba
    // suffix keeps embedded zeros, at which a plain literal would stop. The FF FE mark is a
    // separate literal because the "a" after it would be read as another hex digit.
    const std::pair<QByteArray, String> cases[] = {
        {"a\nb", u"a\r\nb\r\n"_s},
        {"", u""_s},
        {"a\r\nb\r\n", u"a\r\nb\r\n"_s},
        {"a\rb\n\nc", u"a\r\nb\r\n\r\nc\r\n"_s},
        {"ab\0cd\ne"_ba, u"ab\r\n"_s},
        {"\x80 \xE9", u"€ é\r\n"_s},
        {"\xEF\xBB\xBF\xE2\x82\xAC\n", u"€\r\n"_s},
        {"\xFF\xFE"
         "a\0\n\0b\0"_ba,
         u"a\r\nb\r\n"_s},
        {"\xFE\xFF\0a\0\r\0b"_ba, u"a\r\nb\r\n"_s},
        {"\xEF\xBB\xBF", u""_s},
    };
    for (const auto& [bytes, text] : cases) {
        WriteFile(path("t.txt"), bytes);
        EXPECT_EQ(TUtility::ReadFileToString(path("t.txt")), text) << bytes.toHex().constData();
    }
    EXPECT_EQ(TUtility::ReadFileToString(path("missing.txt")), u"");
    EXPECT_EQ(TUtility::ReadFileToString(dir_.path()), u"");
}

TEST_F(FileHelpers, WriteStringToFileWritesUtf16AsHeld) {
    TUtility::WriteStringToFile(path("w.txt"), u"abc"_s, false);
    EXPECT_EQ(ReadFile(path("w.txt")), "a\0b\0c\0"_ba);
    TUtility::WriteStringToFile(path("w.txt"), u"€"_s, true);
    // The last argument appends. The euro sign is U+20AC and is stored low byte first, as AC 20,
    // and no byte order mark is written, so ReadFileToString would take such a file for ANSI.
    EXPECT_EQ(ReadFile(path("w.txt")), "a\0b\0c\0\xAC\x20"_ba);
    TUtility::WriteStringToFile(path("w.txt"), u""_s, false);
    EXPECT_TRUE(QFile::exists(path("w.txt")));
    EXPECT_EQ(QFileInfo(path("w.txt")).size(), 0);

    // Appending needs an existing file and does not create one, whereas writing from the start
    // does, as long as the folder exists.
    EXPECT_THROW(TUtility::WriteStringToFile(path("missing.txt"), u"x"_s, true), EFOpenError);
    EXPECT_FALSE(QFile::exists(path("missing.txt")));
    EXPECT_THROW(TUtility::WriteStringToFile(path("no/folder.txt"), u"x"_s, false), EFOpenError);
    QFile::setPermissions(path("w.txt"), kReadOnly);
    EXPECT_THROW(TUtility::WriteStringToFile(path("w.txt"), u"x"_s, false), EFOpenError);
}

TEST(DosDates, PackAndUnpack) {
    using namespace foundation::detail;
    // From the top: years since 1980 at bit 25, month at 21, day at 16, hour at 11, minute at 5,
    // and the seconds halved in the lowest five bits. Here the year is 41, and 7 seconds become 3.
    const quint32 packed = (2021 - 1980) << 25 | 3 << 21 | 4 << 16 | 5 << 11 | 6 << 5 | 3;
    EXPECT_EQ(DateTimeToDosDate(rtl::EncodeDate(2021, 3, 4) + rtl::EncodeTime(5, 6, 7, 0)), packed);
    EXPECT_DOUBLE_EQ(*DosDateToDateTime(packed),
                     rtl::EncodeDate(2021, 3, 4) + rtl::EncodeTime(5, 6, 6, 0));
    EXPECT_FALSE(DosDateToDateTime(0)) << "month 0";
    // Seven bits for the year hold 0 to 127, so the range runs from 1980 to the end of 2107.
    // Outside it there is no value at all, rather than a wrapped year.
    EXPECT_FALSE(DateTimeToDosDate(rtl::EncodeDate(1979, 12, 31)));
    EXPECT_FALSE(DateTimeToDosDate(rtl::EncodeDate(2108, 1, 1)));
    EXPECT_TRUE(DateTimeToDosDate(rtl::EncodeDate(2107, 12, 31)));
    // The difference is cut toward zero: 7.5 gives 7, -0.5 gives 0 and -1.1 gives -1. Rounding
    // down instead would make a file written later today -1 days old, and a purge with age 0 would
    // leave it.
    EXPECT_EQ(AgeInDays(rtl::EncodeDate(2020, 1, 1) - 0.5, rtl::EncodeDate(2020, 1, 8)), 7);
    EXPECT_EQ(AgeInDays(rtl::EncodeDate(2020, 1, 8) + 0.5, rtl::EncodeDate(2020, 1, 8)), 0);
    EXPECT_EQ(AgeInDays(rtl::EncodeDate(2020, 1, 9) + 0.1, rtl::EncodeDate(2020, 1, 8)), -1);
}

} // namespace
