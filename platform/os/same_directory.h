#pragma once

// Whether two folder names name one folder, as the file system sees it.
//
// Each name is resolved by the path rule (paths.h). When both folders exist
// they are the same folder when they are the same on disk (device and inode),
// so a link to a folder, or a spelling the path rule resolves to it, counts as
// that folder; "Data" and "DATA" that both exist are two folders, as Linux has
// them. When one does not exist the resolved names must be equal, case
// included. A trailing "/" makes no difference; two empty names are equal.

#include <QString>

namespace plonix::os {

bool SameDirectory(const QString &a, const QString &b);

}  // namespace plonix::os
