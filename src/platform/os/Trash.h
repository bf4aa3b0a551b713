#pragma once
// The desktop's trash, as the freedesktop.org trash specification lays it out: an entry moved
// there can be restored by the desktop's file manager.

#include "platform/rtl/String.h"

namespace os {

// Moves the file or folder at `path` (a symbolic link itself) into the trash of its file system:
// the entry goes into the trash's "files" folder, and an "info" file "<name>.trashinfo" records
// its original path and the local deletion time; a name already in the trash gets ".2", ".3",
// ... appended. The home trash ($XDG_DATA_HOME/Trash, by default ~/.local/share/Trash) takes
// entries on its own file system; an entry on another file system goes to the trash at the top
// of that one: $topdir/.Trash/$uid when an administrator provided .Trash (a real folder with
// the sticky bit), else $topdir/.Trash-$uid. False, with the entry left where it was, when it
// does not exist or no trash can take it. Nothing is copied across file systems, and nothing is
// deleted outright.
bool MoveToTrash(const String& path);

} // namespace os
