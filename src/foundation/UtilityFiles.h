#pragma once
// Listing, purging, deleting, dating, reading and writing files on the local file system.
//
// Read-only files: a file that nobody may write (no write permission bit) counts as read-only,
// as with the Windows attribute; deleting it is refused (see platform/os/FileOps.h).
// Masks: "*" stands for any run of characters, "?" for one; "*.*" matches every name. Names are
// matched without regard to case, as on Windows.
// DOS file dates: the packed local date and time that file searches report, in two-second
// steps, for the years 1980 to 2107.

#include "platform/rtl/DateTime.h"
#include "platform/rtl/String.h"

#include <functional>
#include <optional>

class QObject;
class TStrings;

// Called with the sender (always null here) and the full path of a folder a search enters.
using TNewFolderEvent = std::function<void(QObject* Sender, const String& AFolder)>;

enum TFileDateType { dtModified, dtAccessed, dtCreated };

struct TUtilityFiles {
    // Adds to `List` the full path of every file (hidden ones included) matching the mask
    // `Filename` in `DirStart`, in the order the file system lists them, and with `SubDir` true
    // then in every folder below it, depth first. Folders whose names begin with "." or are
    // "RECYCLED" in any case are neither searched nor reported, and symbolic links to folders are
    // not followed. `AOnNewFolder` is called for each folder directly below `DirStart`, just
    // before it is searched; never for deeper ones. A folder that cannot be read adds nothing.
    static void FindFiles(const String& DirStart, const String& Filename, bool SubDir,
                          TStrings& List, const TNewFolderEvent& AOnNewFolder = {});
    // Deletes every file matching `AFileMask` (a folder part and a mask; no sub-folders) whose
    // age, the whole days from its DOS file date to today's midnight, is `Age` or more, and
    // returns how many it handled. A file that cannot be deleted is counted all the same, or
    // with `AFailOnError` raises Exception "Failed to remove file" CR LF, the path, two CR LF and
    // the system's text of the failure, ending the purge. A file dated before 1980 counts as
    // dated 1 January 1980.
    static int PurgeFiles(const String& AFileMask, quint16 Age, bool AFailOnError);
    // Deletes the folder with everything in it, silently; false when it is not a folder or
    // anything in it could not be deleted (what could is gone). A symbolic link to a folder is
    // removed itself, not what it points to.
    static bool DeleteFolder(const String& AFolder);
    // Makes sure no file of that name is left: deletes it, or failing that clears its read-only
    // attribute and renames it to its name with "_" appended, replacing an older such copy.
    // True when no file of the name exists afterwards.
    static bool ForceDeleteFile(const String& AFilename);
    // Moves a file or folder to the desktop's trash (platform/os/Trash.h), from where the user
    // can restore it; false when it does not exist or no trash can take it.
    static bool DeleteToRecycleBin(const String& filename);
    // The file's last-write, last-access or creation time, in UTC to the millisecond. Where the
    // file system keeps no creation time, dtCreated gives the last-write time. -1 when the file
    // cannot be opened for reading (or is a folder).
    static TDateTime GetFileDT(const String& AFilename, TFileDateType AType);
    // The file's last-write time in local time from its DOS file date (two-second steps); -1
    // when the file cannot be opened for reading or has no valid DOS date.
    static TDateTime GetFileDateTime(const String& AFilename);
    // Sets the file's last-write time to `ATimeStamp` (local time) as a DOS file date. Does
    // nothing for a file that cannot be opened for writing or a time outside the DOS dates.
    static void SetFileDateTime(const String& AFilename, TDateTime ATimeStamp);
    // The file's text, its lines each followed by CR LF: the byte-order mark selects UTF-8 or
    // UTF-16 (either byte order), else the bytes are ANSI (1252); lines end at CR, LF or CR LF,
    // and the text ends at the first NUL. Empty for a missing file or folder; EFOpenError when
    // the file exists but cannot be read.
    static String ReadFileToString(const String& AFilename);
    // Writes the text as UTF-16LE, without byte-order mark or added line break: to the end of
    // an existing file with `append`, else into a new or emptied file. EFOpenError when `append`
    // is set and the file is missing, or the file cannot be created or opened; EWriteError
    // when the text cannot be written in full.
    static void WriteStringToFile(const String& AFilename, const String& aString, bool append);
};

namespace foundation::detail {
// Whether `name` matches the mask (rules above).
bool MatchesMask(const String& name, const String& mask);
// DOS file dates and TDateTime, both local; nullopt outside 1980..2107 or for an invalid date.
std::optional<TDateTime> DosDateToDateTime(quint32 dosDate);
std::optional<quint32> DateTimeToDosDate(TDateTime dt);
// Whole days from `fileDate` to `today`, truncated toward zero.
int AgeInDays(TDateTime fileDate, TDateTime today);
} // namespace foundation::detail
