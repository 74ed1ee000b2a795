#pragma once

// What the programs ask of the system about files, the user and the
// installation: file attributes, version information, the user's name and
// the standard folders.
//
// Folders are returned without a trailing "/"; callers add one where their
// texts need it.

#include <QFlags>
#include <QString>

#include <optional>

namespace plonix::os {

// The Windows bit values, so lists that carry attributes keep their meaning:
// read-only 0x01 (the owner may not write), hidden 0x02 (the name begins
// with "."), directory 0x10.
enum class FileAttribute : quint32 { ReadOnly = 0x01, Hidden = 0x02, Directory = 0x10 };
Q_DECLARE_FLAGS(FileAttributes, FileAttribute)

// The attributes of a file or folder; nothing when it does not exist.
std::optional<FileAttributes> ReadFileAttributes(const QString &path);
// Sets or clears read-only: clears every write bit, or gives the owner one.
bool SetReadOnly(const QString &path, bool readOnly);

// Version information: four numbers, as a Windows version resource has them.
struct FileVersion {
    int major = 0;
    int minor = 0;
    int release = 0;
    int build = 0;
};

// The version of the suite this program was built as.
FileVersion ProgramVersion();
// The version of a program file: the suite's version for the running program
// (empty name) and for the suite's programs beside it (PlonixKweker,
// PlonixEDI, ZunoComm, Drevon, Kalvor32, case ignored); nothing for any other
// file, which carries no version information on Linux.
std::optional<FileVersion> ReadFileVersion(const QString &fileName);

// The full path of the running program, and its folder.
QString ProgramFilePath();
QString ProgramDirectory();

// The login name of the user running the program.
QString UserName();

// The temporary folder ($TMPDIR, else /tmp).
QString TempDirectory();
// A folder in it that only this user may enter: "plonix-tmp-<uid>", made
// with mode 0700, used only while it is a real folder of this user closed to
// others; when another account made that name first (or opened it up), a
// folder of a random name made for this process instead. Files of fixed
// names (a document made without a screen, a workbook to be mailed) go here
// rather than into the shared temporary folder, where another account could
// plant a link under that name or read what was written. Empty, with
// `error` set, when no such folder can be made.
QString PrivateTempDirectory(QString *error = nullptr);

enum class SpecialFolder { Home, Desktop, Documents, Pictures, Music, AppData, LocalAppData, Fonts, Config };
// The folder's path; empty when the desktop defines none.
QString SpecialFolderPath(SpecialFolder folder);

}  // namespace plonix::os

Q_DECLARE_OPERATORS_FOR_FLAGS(plonix::os::FileAttributes)
