// Single-file operations with the Windows rules and the desktop's trash, on real files in a
// temporary folder.

#include "platform/os/FileOps.h"

#include "platform/os/SystemError.h"
#include "platform/os/Trash.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using kolva::test::ReadFile;
using kolva::test::WriteFile;

// Mode 0444: no class of user has a write bit, which is the state IsReadOnly reports as read-only.
// Clearing only the owner's bit would leave the other classes untested.
constexpr auto kReadOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// The test framework builds a new fixture object for each test, so each one starts with an empty
// folder that QTemporaryDir deletes with its contents afterwards. The path helper only joins a
// name to that folder; it creates nothing.
class FileOps : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

TEST_F(FileOps, ReadOnlyFilesRefuseDeletionForEveryone) {
    // Three entries and a name without one lead to three different outcomes below: success, access
    // denied and file not found.
    WriteFile(path("plain"), "x");
    WriteFile(path("locked"), "x");
    QFile::setPermissions(path("locked"), kReadOnly);
    QDir().mkdir(path("folder"));

    EXPECT_EQ(os::RemoveFile(path("plain")), os::WinError::Success);
    EXPECT_FALSE(QFile::exists(path("plain")));
    EXPECT_TRUE(os::IsReadOnly(path("locked")));
    // On POSIX systems unlinking depends on the folder's permissions, not the file's, so a plain
    // unlink would succeed here. The refusal has to come from a check in RemoveFile, and it must
    // hold for root as well.
    EXPECT_EQ(os::RemoveFile(path("locked")), os::WinError::AccessDenied);
    EXPECT_EQ(os::RemoveFile(path("folder")), os::WinError::AccessDenied);
    EXPECT_EQ(os::RemoveFile(path("missing")), os::WinError::FileNotFound);

    // The same removal that was refused above now succeeds, which shows that the missing write
    // bits were the only obstacle.
    ASSERT_TRUE(os::ClearReadOnly(path("locked")));
    EXPECT_FALSE(os::IsReadOnly(path("locked")));
    EXPECT_EQ(os::RemoveFile(path("locked")), os::WinError::Success);
    EXPECT_FALSE(os::ClearReadOnly(path("missing")));
}

TEST_F(FileOps, RenamingNeverReplacesATarget) {
    WriteFile(path("a"), "first");
    WriteFile(path("b"), "second");
    // POSIX rename silently replaces an existing target, so RenameFile must prevent that itself.
    // Reading b afterwards proves that its content survived the refused call.
    EXPECT_EQ(os::RenameFile(path("a"), path("b")), os::WinError::AlreadyExists);
    EXPECT_EQ(ReadFile(path("b")), "second");
    // This also shows that the refused rename left the source in place: c receives "first", the
    // original content of a. After it a is gone, hence FileNotFound below.
    EXPECT_EQ(os::RenameFile(path("a"), path("c")), os::WinError::Success);
    EXPECT_EQ(ReadFile(path("c")), "first");
    EXPECT_EQ(os::RenameFile(path("a"), path("d")), os::WinError::FileNotFound);
}

TEST_F(FileOps, WriteAccessOfEntries) {
    WriteFile(path("file"), "12345");
    QDir().mkdir(path("folder"));
    QFile::link(path("file"), path("link"));
    QDir().mkdir(path("closed"));
    // The owner's execute bit makes this 0544, so the folder can still be entered and listed, and
    // only the write permission is lacking.
    QFile::setPermissions(path("closed"), kReadOnly | QFileDevice::ExeOwner);
    const bool root = geteuid() == 0; // root may write anywhere
    struct Case {
        const char* name;
        os::WriteAccess access;
    };
    // The link points to a writable file and gets the same answer as that file. For
    // "missing/below" the parent does not exist either, and the answer is still Missing, not
    // Refused.
    const Case cases[] = {
        {"file", os::WriteAccess::Allowed},
        {"link", os::WriteAccess::Allowed},
        {"folder", os::WriteAccess::Allowed},
        {"closed", root ? os::WriteAccess::Allowed : os::WriteAccess::Refused},
        {"missing", os::WriteAccess::Missing},
        {"missing/below", os::WriteAccess::Missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(os::CheckWriteAccess(path(c.name)), c.access);
    }
    // Gives the owner write access back before the fixture's folder is cleaned up.
    QFile::setPermissions(path("closed"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(FileOps, TimesReadAndSet) {
    WriteFile(path("f"), "x");
    const os::FileTime when{1588748889, 123456789}; // 2020-05-06 07:08:09.123456789 UTC
    ASSERT_TRUE(os::SetLastWriteTime(path("f"), when));
    os::FileTimes times;
    ASSERT_TRUE(os::ReadFileTimes(path("f"), times));
    EXPECT_EQ(times.modified.seconds, when.seconds);
    // The comparison is exact, so a time cut to microseconds (123456000) would fail, as would a
    // file system that keeps coarser times.
    EXPECT_EQ(times.modified.nanoseconds, when.nanoseconds);
    // A birth time where the file system keeps one (just now), else the last-write time.
    EXPECT_TRUE(times.created.seconds == when.seconds ||
                qAbs(times.created.seconds - QDateTime::currentSecsSinceEpoch()) < 3600);

    os::FileTime entry;
    ASSERT_TRUE(os::EntryLastWriteTime(path("f"), entry));
    EXPECT_EQ(entry.seconds, when.seconds);

    // POSIX lets an owner set a file's times without write permission; the refusal expected here
    // follows the Windows rule for read-only files instead.
    QFile::setPermissions(path("f"), kReadOnly);
    EXPECT_FALSE(os::SetLastWriteTime(path("f"), os::FileTime{0, 0})) << "read-only";
    EXPECT_FALSE(os::ReadFileTimes(path("missing"), times));
    EXPECT_FALSE(os::ReadFileTimes(dir_.path(), times)) << "a folder";
}

// The home trash inside the temporary folder, so that it shares its file system.
class Trash : public FileOps {
protected:
    QString trash(const QString& sub) const { return path("data/Trash/") + sub; }
    // The home trash is the Trash folder below XDG_DATA_HOME. The base class, and with it dir_, is
    // constructed before this member, so path() can already be used in the initializer.
    kolva::test::ScopedEnv dataHome_{"XDG_DATA_HOME", QFile::encodeName(path("data"))};
};

TEST_F(Trash, FilesGoWithTheirInfoAndNamesStayUnique) {
    QDir().mkpath(path("docs"));
    // The space and the percent sign both need escaping in the info file, while the name in the
    // files folder stays as it is.
    WriteFile(path("docs/brief 1%.txt"), "one");
    ASSERT_TRUE(os::MoveToTrash(path("docs/brief 1%.txt")));
    EXPECT_FALSE(QFile::exists(path("docs/brief 1%.txt")));
    EXPECT_EQ(ReadFile(trash("files/brief 1%.txt")), "one");
    const QByteArray info = ReadFile(trash("info/brief 1%.txt.trashinfo"));
    // The slash is excluded from the encoding, so the path keeps its separators and its last part
    // becomes "brief%201%25.txt".
    EXPECT_TRUE(info.startsWith(
        "[Trash Info]\nPath=" +
        QFile::encodeName(path("docs/brief 1%.txt")).toPercentEncoding("/") + "\nDeletionDate="))
        << info.constData();
    // "DeletionDate=" has 13 characters, and a date such as 2020-05-06T07:08:09 has 19. The text
    // has no zone, so it is read as local time.
    const QDateTime deleted = QDateTime::fromString(
        QString::fromLatin1(info.mid(info.indexOf("DeletionDate=") + 13, 19)), Qt::ISODate);
    EXPECT_LT(qAbs(deleted.secsTo(QDateTime::currentDateTime())), 3600);
    EXPECT_TRUE(info.contains("%20") && info.contains("%25"));
    // Qt keeps one hex digit per class of user; 0x0077 selects group and others. A folder with
    // mode 0700 leaves 0 here.
    EXPECT_EQ(int(QFileInfo(trash("files")).permissions()) & 0x0077, 0) << "private to the user";

    // The same path is trashed a second time. The number goes after the whole name, extension
    // included, and the info file takes the same numbered name so that the pair stays matched.
    WriteFile(path("docs/brief 1%.txt"), "two");
    ASSERT_TRUE(os::MoveToTrash(path("docs/brief 1%.txt")));
    EXPECT_EQ(ReadFile(trash("files/brief 1%.txt.2")), "two");
    EXPECT_TRUE(QFile::exists(trash("info/brief 1%.txt.2.trashinfo")));
}

TEST_F(Trash, FoldersGoWholeAndMissingEntriesFail) {
    WriteFile(path("map/sub/a.txt"), "a");
    // The trailing slash must not yield an empty entry name: the folder is still filed as "map".
    ASSERT_TRUE(os::MoveToTrash(path("map/")));
    EXPECT_FALSE(QFileInfo::exists(path("map")));
    EXPECT_EQ(ReadFile(trash("files/map/sub/a.txt")), "a");
    EXPECT_TRUE(QFile::exists(trash("info/map.trashinfo")));

    EXPECT_FALSE(os::MoveToTrash(path("missing")));
    EXPECT_FALSE(os::MoveToTrash(QString()));
    // The folder data exists by now, because the first move created the trash in it. Moving it
    // would put the trash inside itself.
    EXPECT_FALSE(os::MoveToTrash(path("data"))) << "the trash's own folder";
    // Only map.trashinfo is there, so the three failed calls left no info file behind.
    EXPECT_TRUE(QDir(trash("info")).entryList(QDir::Files).size() == 1);
}

// An entry on another file system than the home trash goes to the trash at the top of its own,
// with its path relative to there. /dev/shm serves as that other file system where it is one.
TEST_F(Trash, OtherFileSystemsHaveTheirOwnTrash) {
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/kolva-trash-XXXXXX"));
    if (!elsewhere.isValid() || QFileInfo(elsewhere.path()).isSymLink())
        GTEST_SKIP() << "no /dev/shm here";
    struct stat here {
    }, there{};
    // With equal device numbers the file would belong in the home trash, and the test would have
    // nothing to show.
    if (::stat(QFile::encodeName(dir_.path()).constData(), &here) != 0 ||
        ::stat(QFile::encodeName(elsewhere.path()).constData(), &there) != 0 ||
        here.st_dev == there.st_dev)
        GTEST_SKIP() << "/dev/shm is no file system of its own here";
    // This trash is named after the user's id and lies outside both temporary folders, so neither
    // of them cleans it up.
    const QString top = QStringLiteral("/dev/shm/.Trash-") + QString::number(geteuid());
    // Noted before the move, because MoveToTrash may create the folder. A trash that was already
    // there must not be deleted below.
    const bool hadTrash = QFileInfo::exists(top);
    const QString name = QFileInfo(elsewhere.path()).fileName();
    WriteFile(elsewhere.filePath("a.txt"), "a");

    // The result and both files are kept in variables and checked only after the clean-up; a
    // failing ASSERT returns at once and would leave the files in /dev/shm.
    const bool moved = os::MoveToTrash(elsewhere.filePath("a.txt"));
    const QByteArray info = ReadFile(top + "/info/a.txt.trashinfo");
    const QByteArray content = ReadFile(top + "/files/a.txt");
    QFile::remove(top + "/info/a.txt.trashinfo");
    QFile::remove(top + "/files/a.txt");
    if (!hadTrash)
        QDir(top).removeRecursively();

    ASSERT_TRUE(moved);
    EXPECT_EQ(content, "a");
    // The path starts below /dev/shm: the temporary folder's own name, then "/a.txt", without a
    // leading slash.
    EXPECT_TRUE(info.startsWith("[Trash Info]\nPath=" + QFile::encodeName(name) + "/a.txt\n"))
        << info.constData();
    EXPECT_FALSE(QFile::exists(trash("files/a.txt"))) << "not in the home trash";
}

} // namespace
