#pragma once

// Moving the message and import files between their folders without ever
// losing one.
//
// MoveFileReplacing puts the source under the target's name in one step:
// an older target stays whole until the new file takes its place, and when
// the move fails both files are as they were. Within one file system that is
// a rename; across file systems the file is copied beside the target under a
// temporary name, renamed over it, and only then is the source removed.
//
// WorkFolderFor gives the folder where a file is worked on while it is out
// of its own folder: the temporary folder when that lies on the same file
// system as the file's folder (so that moves are renames), otherwise the
// hidden folder ".werk" inside the file's folder. Window thread only.

#include <QString>

bool MoveFileReplacing(const QString &source, const QString &target, QString *errorText = nullptr);
// Moves the file into the folder (made when missing) under `name`, replacing
// a file of that name there; false, with the reason, when it stayed.
bool MoveFileIntoFolder(const QString &source, const QString &folder, const QString &name,
                        QString *errorText = nullptr);
// The "Verwerkt" folder of an import file's folder, without a trailing "/".
QString ProcessedFolderOf(const QString &directory);
// A message of the import and export files: into the message log, shown for
// the seconds; a message window when the program has no message log.
void ReportFileMessage(const QString &text, double seconds);
// With a trailing "/"; the folder exists afterwards, or the temporary folder
// is returned when it could not be made.
QString WorkFolderFor(const QString &directory);
// A path in `folder` that no file has: "<prefix><6 characters>.tmp".
QString UniqueWorkPath(const QString &folder, const QString &prefix);
