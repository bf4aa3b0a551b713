/*
 * Finds, purges and deletes files, reads and sets their dates, and moves text between strings and
 * files. Searching and purging share one path: entriesOf takes a snapshot of a folder and
 * MatchesMask filters it by name. Purging, GetFileDateTime and SetFileDateTime pass their times
 * through the packed DOS date, local time in steps of two seconds, while GetFileDT gives UTC.
 * Deleting answers trouble with false and asking for a date with -1, whereas the text functions
 * raise, as does PurgeFiles on request.
 */
#include "foundation/UtilityFiles.h"

#include "platform/os/FileOps.h"
#include "platform/os/SystemError.h"
#include "platform/os/Trash.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileName.h"
#include "platform/rtl/StringList.h"

#include <QFile>
#include <QtEndian>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

fs::path nativePath(const String& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

String nameOf(const fs::directory_entry& entry) {
    return QFile::decodeName(QByteArray::fromStdString(entry.path().filename().native()));
}

// The entries of `folder` in the order the file system lists them, "." and ".." left out; none
// when it cannot be read.
std::vector<fs::directory_entry> entriesOf(const String& folder) {
    // The list is complete before a caller deletes or descends, so changes to the folder can't
    // disturb the iteration. An error part-way ends the loop and keeps the entries read so far.
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    fs::directory_iterator it(nativePath(folder.isEmpty() ? QStringLiteral(".") : folder), error);
    for (; !error && it != fs::directory_iterator(); it.increment(error))
        entries.push_back(*it);
    return entries;
}

// Follows links, so a link to a folder counts as a folder. When the type can't be read, the entry
// passes for a file.
bool isFolder(const fs::directory_entry& entry) {
    std::error_code error;
    return entry.is_directory(error);
}

bool matchesFrom(QStringView name, QStringView mask) {
    while (!mask.isEmpty()) {
        const QChar m = mask.front();
        // The star tries each possible stretch, the empty one included: for report.txt against
        // *.txt the rest, .txt, fits once six characters are skipped. A star at the end fits when
        // the whole name is skipped.
        if (m == u'*') {
            mask = mask.mid(1);
            for (qsizetype skip = 0; skip <= name.size(); ++skip)
                if (matchesFrom(name.mid(skip), mask))
                    return true;
            return false;
        }
        if (name.isEmpty())
            return false;
        if (m != u'?' && m.toCaseFolded() != name.front().toCaseFolded())
            return false;
        name = name.mid(1);
        mask = mask.mid(1);
    }
    return name.isEmpty();
}

// Day 25569 is 1 January 1970 in TDateTime's count and 86400000 the milliseconds of a day: 43200
// seconds give 25569.5, noon UTC. Fractions below a millisecond are dropped.
TDateTime utcDateTime(const os::FileTime& time) {
    const qint64 msecs = time.seconds * 1000 + time.nanoseconds / 1000000;
    return TDateTime(25569.0 + double(msecs) / 86400000.0);
}

std::optional<quint32> dosDateOf(const os::FileTime& time) {
    const QDateTime local = QDateTime::fromSecsSinceEpoch(time.seconds).toLocalTime();
    const QDate date = local.date();
    const QTime clock = local.time();
    // Seven bits hold the year from 1980, so 2107 (127) is the last that fits. Seconds are halved
    // to fit five bits: 31 is stored as 15 and reads back as 30.
    if (date.year() < 1980 || date.year() > 2107)
        return std::nullopt;
    return quint32((date.year() - 1980) << 25 | date.month() << 21 | date.day() << 16 |
                   clock.hour() << 11 | clock.minute() << 5 | clock.second() / 2);
}

// The date PurgeFiles ages a file by: its DOS file date. Before 1980 there are no DOS dates, and
// such a file counts as dated on the first; one dated after 2107 counts as not yet written.
TDateTime purgeDate(const os::FileTime& written, TDateTime today) {
    if (const std::optional<quint32> dosDate = dosDateOf(written))
        if (const auto date = foundation::detail::DosDateToDateTime(*dosDate))
            return *date;
    const int year = QDateTime::fromSecsSinceEpoch(written.seconds).toLocalTime().date().year();
    // A day ahead gives an age of -1, below each possible Age, so such a file is not purged.
    return year < 1980 ? rtl::EncodeDate(1980, 1, 1) : TDateTime(today + 1.0);
}

[[noreturn]] void raiseOpenError(const String& fileName, const String& reason) {
    throw EFOpenError(
        QStringLiteral("Cannot open file \"%1\". %2").arg(rtl::ExpandFileName(fileName), reason));
}

} // namespace

namespace foundation::detail {

bool MatchesMask(const String& name, const String& mask) {
    // Without this case, *.* would demand a dot and miss names such as README.
    if (mask == QLatin1String("*.*"))
        return true;
    return matchesFrom(name, mask);
}

std::optional<TDateTime> DosDateToDateTime(quint32 dosDate) {
    const QDate date(1980 + int(dosDate >> 25), int(dosDate >> 21 & 0x0F),
                     int(dosDate >> 16 & 0x1F));
    const int hour = int(dosDate >> 11 & 0x1F);
    const int minute = int(dosDate >> 5 & 0x3F);
    const int second = int(dosDate & 0x1F) * 2;
    // Zero fails here because month 0 and day 0 are no date. Five bits can also hold 30 and 31,
    // that is 60 and 62 seconds, which are refused too.
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return TDateTime(rtl::EncodeDate(date.year(), date.month(), date.day()) +
                     rtl::EncodeTime(hour, minute, second, 0));
}

std::optional<quint32> DateTimeToDosDate(TDateTime dt) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    rtl::DecodeDate(dt, year, month, day);
    rtl::DecodeTime(dt, hour, minute, second, msec);
    if (year < 1980 || year > 2107)
        return std::nullopt;
    return quint32((year - 1980) << 25 | month << 21 | day << 16 | hour << 11 | minute << 5 |
                   second / 2);
}

// Cut toward zero: a file dated 1.5 days before today's midnight has age 1, and one written this
// afternoon, at -0.6, has age 0.
int AgeInDays(TDateTime fileDate, TDateTime today) {
    return int(double(today) - double(fileDate));
}

} // namespace foundation::detail

// Appends to List without clearing it: first the matching files of this folder, then those of each
// subfolder in turn. AOnNewFolder is not handed down, so it is called for the direct subfolders of
// DirStart only.
void TUtilityFiles::FindFiles(const String& DirStart, const String& Filename, bool SubDir,
                              TStrings& List, const TNewFolderEvent& AOnNewFolder) {
    const String folder = rtl::IncludeTrailingPathDelimiter(DirStart);
    const std::vector<fs::directory_entry> entries = entriesOf(folder);
    for (const fs::directory_entry& entry : entries)
        if (!isFolder(entry) && foundation::detail::MatchesMask(nameOf(entry), Filename))
            List.Add(folder + nameOf(entry));
    if (!SubDir)
        return;
    for (const fs::directory_entry& entry : entries) {
        std::error_code error;
        const String name = nameOf(entry);
        // Links are not followed: a link to a folder above would search it without end.
        if (!isFolder(entry) || entry.is_symlink(error) || name.startsWith(u'.') ||
            name.toUpper() == QLatin1String("RECYCLED"))
            continue;
        if (AOnNewFolder)
            AOnNewFolder(nullptr, folder + name);
        FindFiles(folder + name, Filename, SubDir, List);
    }
}

int TUtilityFiles::PurgeFiles(const String& AFileMask, quint16 Age, bool AFailOnError) {
    const TDateTime today = rtl::Date();
    const String folder = rtl::ExtractFilePath(AFileMask);
    const String mask = rtl::ExtractFileName(AFileMask);
    int count = 0;
    for (const fs::directory_entry& entry : entriesOf(folder)) {
        const String name = nameOf(entry);
        os::FileTime written;
        if (isFolder(entry) || !foundation::detail::MatchesMask(name, mask) ||
            !os::EntryLastWriteTime(folder + name, written))
            continue;
        const TDateTime fileDate = purgeDate(written, today);
        // With Age 7 a file aged 6.9 days counts as 6 and stays; Age 0 takes today's files as
        // well.
        if (foundation::detail::AgeInDays(fileDate, today) < Age)
            continue;
        const quint32 error = os::RemoveFile(folder + name);
        if (error != os::WinError::Success && AFailOnError)
            throw Exception(QStringLiteral("Failed to remove file\r\n") + folder + name +
                            QStringLiteral("\r\n\r\n") + os::SysErrorMessage(error));
        ++count;
    }
    return count;
}

bool TUtilityFiles::DeleteFolder(const String& AFolder) {
    if (AFolder.isEmpty() || !rtl::DirectoryExists(AFolder))
        return false;
    std::error_code error;
    // Links are deleted themselves, not what they point to. After a false, part of the tree may
    // already be gone.
    fs::remove_all(nativePath(rtl::ExcludeTrailingPathDelimiter(AFolder)), error);
    return !error;
}

bool TUtilityFiles::ForceDeleteFile(const String& AFilename) {
    if (!rtl::FileExists(AFilename))
        return true;
    if (os::RemoveFile(AFilename) != os::WinError::Success) {
        // A file that can't be removed is moved out of the way instead, a.dll to a.dll_. A
        // leftover from an earlier call must go first, since the rename does not replace an
        // existing file.
        os::ClearReadOnly(AFilename);
        const String aside = AFilename + u'_';
        if (rtl::FileExists(aside)) {
            os::ClearReadOnly(aside);
            os::RemoveFile(aside);
        }
        os::RenameFile(AFilename, aside);
    }
    return !rtl::FileExists(AFilename);
}

bool TUtilityFiles::DeleteToRecycleBin(const String& filename) {
    return os::MoveToTrash(filename);
}

TDateTime TUtilityFiles::GetFileDT(const String& AFilename, TFileDateType AType) {
    os::FileTimes times;
    if (!os::ReadFileTimes(AFilename, times))
        return TDateTime(-1);
    switch (AType) {
    case dtAccessed:
        return utcDateTime(times.accessed);
    case dtCreated:
        return utcDateTime(times.created);
    case dtModified:
        break;
    }
    return utcDateTime(times.modified);
}

TDateTime TUtilityFiles::GetFileDateTime(const String& AFilename) {
    os::FileTimes times;
    if (!os::ReadFileTimes(AFilename, times))
        return TDateTime(-1);
    // The detour through the DOS date makes the result comparable with what SetFileDateTime
    // stores: 12:00:31 reads as 12:00:30.
    const std::optional<quint32> dosDate = dosDateOf(times.modified);
    const auto result = dosDate ? foundation::detail::DosDateToDateTime(*dosDate) : std::nullopt;
    return result ? *result : TDateTime(-1);
}

void TUtilityFiles::SetFileDateTime(const String& AFilename, TDateTime ATimeStamp) {
    // Packing and unpacking rounds down to an even second; a year outside 1980 to 2107 leaves the
    // file's date as it is.
    const std::optional<quint32> dosDate = foundation::detail::DateTimeToDosDate(ATimeStamp);
    const auto stamp = dosDate ? foundation::detail::DosDateToDateTime(*dosDate) : std::nullopt;
    if (!stamp)
        return;
    const qint64 seconds = rtl::ToQDateTime(*stamp).toSecsSinceEpoch();
    os::SetLastWriteTime(AFilename, os::FileTime{seconds, 0});
}

String TUtilityFiles::ReadFileToString(const String& AFilename) {
    if (!rtl::FileExists(AFilename))
        return String();
    QFile file(AFilename);
    if (!file.open(QIODevice::ReadOnly))
        raiseOpenError(AFilename, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EReadError(QStringLiteral("Stream read error"));
    String text = rtl::DecodeText(bytes);
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    TStringList lines;
    lines.setText(text);
    return lines.Text();
}

void TUtilityFiles::WriteStringToFile(const String& AFilename, const String& aString, bool append) {
    if (os::IsReadOnly(AFilename))
        raiseOpenError(AFilename, os::SysErrorMessage(os::WinError::AccessDenied));
    QFile file(AFilename);
    // Appending needs an existing file; without `append` the file is created or emptied.
    const QIODevice::OpenMode mode =
        append ? QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly
               : QIODevice::WriteOnly | QIODevice::Truncate;
    if (!file.open(mode))
        raiseOpenError(AFilename, file.errorString());
    // UTF-16, low byte first, with no byte order mark: "ab" becomes 61 00 62 00.
    QByteArray bytes(aString.size() * 2, Qt::Uninitialized);
    if (!aString.isEmpty())
        qToLittleEndian<char16_t>(aString.utf16(), aString.size(), bytes.data());
    // QFile buffers, so the write alone can succeed on a full disk; the flush brings the error
    // out.
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw EWriteError(QStringLiteral("Stream write error"));
}
