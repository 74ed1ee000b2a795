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
// WorkFolderFor gives the folder where an import file is worked on while it
// is out of its own folder: the temporary folder when that lies on the same
// file system as the file's folder (so that moves are renames), otherwise the
// hidden folder ".werk" inside the file's folder. The message readers have
// work folders of their own (ReaderWorkFolder, below). Window thread only.

#include <QByteArray>
#include <QString>

#include <functional>

bool MoveFileReplacing(const QString &source, const QString &target, QString *errorText = nullptr);
// Renames the source to the target only while no entry has the target's
// name: the check and the rename are one step, so a file that arrives there
// is never replaced, and after a true answer the source's name is gone.
// False when it did not move (the name is taken, the source is gone, another
// file system, or one that cannot rename this way); the caller then takes
// the way of MoveFileReplacing.
bool RenameToFreeName(const QString &source, const QString &target);
// Moves the source to `target`, or, when a file of that name is there, to
// the first free "<base>_<n>.<extension>" beside it (FreeNameIn): a file that
// is there is never replaced, and at every moment the file has exactly one
// of its two names. Within one file system the move is one rename that
// replaces nothing (or a link and an unlink where the file system cannot
// rename so); across file systems a whole copy gets its name first and the
// source goes after it. `movedTo` gets the name taken; false, with the
// reason, when the file stayed.
bool MoveToFreeName(const QString &source, const QString &target, QString *movedTo = nullptr,
                    QString *errorText = nullptr);
// Moves the file into the folder (made when missing) under `name`, or beside
// a file of that name there under a free one (MoveToFreeName); false, with
// the reason, when it stayed.
bool MoveFileIntoFolder(const QString &source, const QString &folder, const QString &name,
                        QString *errorText = nullptr, QString *movedTo = nullptr);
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
// `folder` (with a trailing "/") followed by `name`, or, when a file of that
// name is there, by "<base>_<n>.<extension>" with the first free n.
QString FreeNameIn(const QString &folder, const QString &name);

// The message readers' work folders. While a reader works on a received file
// it lies in the hidden folder ".werk-<workstation>" inside the folder it was
// read from, one per workstation, never in the system's temporary folder: a
// pass that is killed halfway leaves the file where the next pass finds it,
// and a restart cannot clear it away.
//
// The work folder of this workstation for `directory`, with a trailing "/";
// made when missing; empty when it cannot be made.
QString ReaderWorkFolder(const QString &directory);
// Where that folder is, with a trailing "/", without making it.
QString ReaderWorkFolderPath(const QString &directory);
// The file `fileName` that a stopped reader left in a work folder of
// `directory`: this workstation's own first; else one in the work folder of
// another workstation number that no program of this machine runs under now
// (each holds its number from its first ReaderWorkFolder on, until it ends)
// and that no process of this machine has open - a workstation started anew
// draws a new number, and its old work folder would never be read again.
// Empty when there is none. A work folder of a workstation on another
// machine that still runs cannot be told from a gone one here, so another
// number's folder is taken over only when no file came into it or left it
// for an hour.
QString LeftWorkFile(const QString &directory, const QString &fileName);
// Brings the file LeftWorkFile finds into this workstation's work folder
// under `ownPath` (a rename that replaces nothing: of two workstations that
// try at once one gets it); true when `ownPath` is a file afterwards.
bool TakeOverLeftWorkFile(const QString &directory, const QString &fileName, const QString &ownPath);
// Moves every file that readers of any workstation left in the work folders
// of `directory` back into it (under a free name when a file of that name
// came in meanwhile) and removes the emptied work folders. Only while no
// reader can run: the receive step calls it holding its lock items. Each move
// and each failure is one line to `report`; returns the number moved back.
int ReturnStrandedWorkFiles(const QString &directory, const std::function<void(const QString &)> &report);
// Whether the work folders of `directory` hold a file (a pass was stopped
// while it read): the next pass must then run its receive step even when the
// folder itself is empty.
bool HasStrandedWorkFiles(const QString &directory);
// Whether `directory` itself holds a received file (an envelope "*.msg"
// alone does not count). "Checking" is empty after every whole pass: a file
// there was left by a pass that was stopped between two readers.
bool HasReceivedFiles(const QString &directory);

// A received file whose name the readers cannot use - a "\" in it, as a
// Windows program may write ("..\Out\x.TXT"), or bytes that are not valid
// text in the file system's encoding - would stay in its folder for ever and
// be tried at every pass. These go into `invalidFolder` (made when missing)
// under a safe name of their own: every "\", "/" and control character, and
// a leading ".", becomes "_", the bytes read as Windows-1252. One line per
// file to `report`, with the original name; returns the number moved.
int MoveUnusableNames(const QString &directory, const QString &invalidFolder,
                      const std::function<void(const QString &)> &report);
// Whether a name as listed from disk (raw bytes) is one the readers can use.
bool IsUsableFileName(const QByteArray &rawName);
