#pragma once
// The files of one component update in the program folder: the download beside the installed
// file, the rule that keeps an older version out, and the swap that keeps the previous file as
// "<file>.bak". Every refusal or failure is logged in Dutch through TDebug and raised as an
// Exception, so that the caller only has to decide that the update did not happen.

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

// Raises when `download` carries an older file version than `installed` (both need a version
// resource; four numbers compared in order), unless the setting ComponentAllowDowngrade is "1".
// `url` is only named in the log; the caller deletes a refused download.
void RefuseDowngrade(const String& url, const String& download, const String& installed);

// Puts the verified `download`, still held open, in the place of `fileName` by a rename, after
// copying an installed `fileName` to "<fileName>.bak" (replacing an older backup). Raises when
// the download's name no longer holds the file that was verified, or when the backup or the
// rename cannot be made; the installed file is then unchanged and the download's name deleted.
void InstallDownload(const String& fileName, const SignedDownload& download);

} // namespace vantu
