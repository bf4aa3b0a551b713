#pragma once
// The files of one component update in the program folder: the download beside the installed
// file, the rules that keep out another file and an older version, and the swap that keeps the
// previous file as "<file>.bak". Every refusal or failure is logged in Dutch through TDebug and
// raised as an Exception, so that the caller only has to decide that the update did not happen.

#include "platform/rtl/String.h"

#include <QStringList>

class SignedDownload;

namespace vantu {

// Where the download for `componentFile` is written until its signature holds: the same name
// with the extension ".tmp" ("vantu2011.exe" -> "vantu2011.tmp").
String DownloadName(const String& componentFile);

// Deletes the downloads a killed check may have left for `componentFiles` (full names), logging
// each one it deletes or cannot delete. Quiet when there is nothing to remove. Never raises.
void RemoveLeftoverDownloads(const QStringList& componentFiles);

// Puts the verified `download`, still held open, in the place of `fileName`, but only when the
// download's name still holds the file that was verified and its version resource names it as
// that component (OriginalFilename, or else InternalName, is `fileName`'s name; ProductName is
// ComponentProductName; see ComponentIdentity) and, when the installed `fileName` has a readable
// file version, its own is readable and not older (an older one passes when the setting
// ComponentAllowDowngrade is "1").
// An installed `fileName` is first copied to "<fileName>.bak" (replacing an older backup); the
// download then takes its place by a rename. Raises when the download is refused or the backup
// or the rename cannot be made; the installed file is then unchanged and the download's name
// deleted. `url` is only named in the log.
void InstallDownload(const String& url, const String& fileName, const SignedDownload& download);

} // namespace vantu
