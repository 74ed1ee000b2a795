#pragma once

// The recycle bin: the freedesktop.org trash of the logged-on user.
//
// A trashed file moves to $XDG_DATA_HOME/Trash/files (default
// ~/.local/share/Trash) with a "<name>.trashinfo" beside it in Trash/info
// that records where it came from and when, so the desktop's file manager
// can put it back. The info file is made first, exclusively, which also
// settles a unique name ("x.dbf", "x.2.dbf", ...). A file on another file
// system is copied into the trash and removed only once the copy is whole.

#include "platform/os/os_status.h"

#include <QString>

namespace plonix::os {

// The user's trash folder, without a trailing "/".
QString TrashDirectory();

// Moves a file or folder to the trash. `trashedAs` gets its path inside the
// trash. Nothing is lost on failure: the item stays where it was.
OsStatus MoveToTrash(const QString &path, QString *trashedAs = nullptr);

}  // namespace plonix::os
