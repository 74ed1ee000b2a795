#pragma once

// The path rule of the suite.
//
// The system names its files and folders the Windows way ("Edi\Data\In\",
// "DBFS.DBF") and its data directories come from Windows installations, where
// names are compared without regard to case. Every file access of the suite
// therefore goes through ResolvePath: each component of the path is looked up
// case-insensitively in what exists on disk ("Verwerkt" finds "VERWERKT",
// "DBFS.DBF" finds "dbfs.dbf"). A component that does not exist keeps the
// spelling given, so new files and folders are created in the system's own
// spelling. Backslashes become "/". Outside a FolderListingScope nothing is
// cached: every call looks at the disk as it is now (one stat when the path
// exists as spelled, one directory listing per component that does not).
//
// A pass that works through a folder of thousands of files asks for many
// names that do not exist yet (move targets, envelopes); listing the folder
// for each would make the pass quadratic. Inside a FolderListingScope each
// folder is listed once and its listing reused while the folder's
// modification time (and identity) stays what it was; the pass's own renames
// keep the listing up to date through the notes below. A change by another
// process shows as a new modification time and the folder is listed again;
// one that lands between the check before one of the pass's own moves and
// the move itself, or within the same clock tick as the listing, may go
// unseen until the scope ends.
//
// Texts read from settings files go through LinuxPathFromSetting first: a
// drive-letter or UNC path copied from Windows is refused with a clear Dutch
// message instead of being mangled into a relative folder "C:".

#include <QString>

#include <stdexcept>

namespace plonix::os {

// A Windows path (drive letter or UNC) where a Linux path is required.
class WindowsPathError : public std::runtime_error {
public:
    explicit WindowsPathError(const QString &path);
    const QString &Path() const { return m_path; }
    // "Het pad '<path>' is een Windows-pad; geef een Linux-pad op."
    const QString &Message() const { return m_message; }

private:
    QString m_path;
    QString m_message;
};

// Resolves `path` (absolute, or relative to `base`; relative to the current
// folder when `base` is empty) against the disk. The result is absolute,
// cleaned ("." and ".." folded), uses "/" and keeps a trailing "/" when the
// path ended in a separator. When several entries differ only in case, the
// one spelled exactly as asked wins, else the first in code-point order.
QString ResolvePath(const QString &base, const QString &path);
QString ResolvePath(const QString &path);
// ResolvePath; `found` tells whether the look at the disk that answered
// found the path as spelled (false also when a component was found in
// another spelling: the caller looks for itself then).
QString ResolvePath(const QString &base, const QString &path, bool *found);

// ResolvePath for a path whose folder is spelled as it is on disk (as
// ResolvePath gave it, or as the program made it): inside a
// FolderListingScope only the last name is looked up, in the folder's
// listing, and `absent` (when given) tells that the listing holds no entry
// of that name. Outside one, or for a path that is not absolute and clean,
// it is ResolvePath and `absent` stays false.
QString ResolveNameInResolvedFolder(const QString &path, bool *absent = nullptr);

// While one lives, ResolvePath on this thread answers its case-insensitive
// look-ups from one listing per folder (above), and keeps each folder it
// listed open (one descriptor a folder, closed with the scope). Scopes nest:
// an inner one shares the outer one's listings. Not copyable; one thread only.
class FolderListingScope {
public:
    FolderListingScope();
    ~FolderListingScope();
    FolderListingScope(const FolderListingScope &) = delete;
    FolderListingScope &operator=(const FolderListingScope &) = delete;

private:
    bool m_owner = false;
};

// The program itself moves a file from `source` to `target` (absolute, as
// ResolvePath gives them). NoteFileMoving, just before the move, drops the
// listing of a folder that has changed since it was made (another program's
// file, which the notes after the move must not hide); NoteFileAdded and
// NoteFileRemoved, after it, bring the listings up to date, so the folders
// are not listed again for the pass's own moves. Nothing happens without a
// scope or for a folder that was not listed.
void NoteFileMoving(const QString &source, const QString &target);
// NoteFileMoving for a move whose folders ResolveNameInResolvedFolder looked
// at a moment ago for this very move (the target's name, an envelope beside
// the source), with no note since: a folder that look-up found as listed is
// not looked at again, so a change by another program between the look-up
// and the move may go unseen, as one between the check and the move does.
void NoteFileMovingAfterLookUp(const QString &source, const QString &target);
void NoteFileAdded(const QString &path);
void NoteFileRemoved(const QString &path);

// For tests: the number of folder listings ResolvePath made on this thread.
struct FolderListingInternal {
    static int ListingsMade();
};

// True for a text with a drive letter ("C:\K", "c:") or a UNC path
// ("\\server\share", "//server/share"), after leading blanks.
bool IsWindowsPath(const QString &text);

// The Linux form of a path read from a settings file: trimmed, backslashes
// turned into "/", a trailing separator kept; empty stays empty.
// Throws WindowsPathError for a drive-letter or UNC path.
QString LinuxPathFromSetting(const QString &text);

// Backslashes to "/"; nothing else changes.
QString ToSlashes(const QString &path);

}  // namespace plonix::os
