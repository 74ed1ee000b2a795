#pragma once

// File, shell and log-file functions of the program: whole-file text reading
// and writing, moving and copying with a message, file lists, temporary files,
// opening programs, documents, web and mail addresses, the program's log
// file, version information and the presence mutex.
//
// Free functions without state (the message hook and the log-path override
// excepted); each opens and closes what it uses within the call. Every path
// goes through the path rule (platform/os/paths.h): names are found on disk
// without regard to case, backslashes become "/", new files get the spelling
// given. Paths on this system use "/" as their separator; the routines named
// after the backslash keep their names and work with "/".
//
// Text encodings: text written here is UTF-8 unless the caller names
// Windows-1252 (files that other programs read in that code page); text read
// here is taken as UTF-8 when it is valid UTF-8 and as Windows-1252
// otherwise.
//
// Errors: SaveTextToFile, AppendLineToFile, LoadTextFromFile (for a file
// that exists but cannot be read) and WriteLogLine throw EFileAccessError
// with a Dutch text; the move and copy routines report through the message
// hook and return false; the others return false or an empty text.
//
// Window thread only.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

class QIODevice;
class QObject;

// A file that could not be written or read; Message() is the Dutch text.
class EFileAccessError : public std::runtime_error {
public:
    explicit EFileAccessError(const QString &message);
    const QString &Message() const { return m_message; }

private:
    QString m_message;
};

enum class FileTextEncoding { Utf8, Windows1252 };

// --- Text files and streams ----------------------------------------------------

// Writes the text's bytes; returns the count written.
qint64 WriteStreamText(QIODevice &stream, const QString &text, FileTextEncoding encoding = FileTextEncoding::Utf8);
// Writes the text and CR LF; returns the total count written.
qint64 WriteStreamLine(QIODevice &stream, const QString &text, FileTextEncoding encoding = FileTextEncoding::Utf8);
// Writes the text (no line end added): at the end of the file when `append`
// is set and the file exists, else as a new file that replaces the old one
// whole (written under a temporary name, then renamed). True; throws
// EFileAccessError on failure.
bool SaveTextToFile(const QString &fileName, const QString &text, bool append,
                    FileTextEncoding encoding = FileTextEncoding::Utf8);
// As SaveTextToFile, with CR LF after the text.
bool AppendLineToFile(const QString &fileName, const QString &text, bool append,
                      FileTextEncoding encoding = FileTextEncoding::Utf8);
// The whole file as one text; empty when it does not exist.
QString LoadTextFromFile(const QString &fileName);
// Re-indents an XML file in place, keeping its XML declaration (version,
// encoding, standalone) as it stands and writing in the declared encoding.
// False, with the file untouched, when it cannot be read, is no well-formed
// XML or cannot be written.
bool PrettyPrintXmlFile(const QString &fileName);

// --- File operations -----------------------------------------------------------

// Where the error messages of MoveFileWithMessage and CopyFileWithMessage
// go. The application core routes them to its message service (an error
// window with one OK button, or the log in background runs); until then they
// go to stderr. Returns the handler it replaces; an empty handler restores
// stderr.
using FileMessageHandler = std::function<void(const QString &message)>;
FileMessageHandler SetFileMessageHandler(FileMessageHandler handler);

// Moves a file, replacing the target; true on success. The replacement is
// atomic (the old target stays whole until the new one takes its name); a
// move to another file system copies and then removes the source. On failure
// the message "Kan  " + source label and two spaces + source
// + "  Niet Verplaatsen naar  " + target label and two spaces + target
// (blank labels left out) and false.
bool MoveFileWithMessage(const QString &sourceLabel, const QString &source, const QString &targetLabel,
                         const QString &target);
// Copies a file over the target (written under a temporary name, then
// renamed); true on success. On failure, also for a missing source, the
// message "Kan  " + source + "  Niet Kopiëren naar  " + target and false.
bool CopyFileWithMessage(const QString &source, const QString &target);
// Deletes a file (not a folder); true on success.
bool RemoveFile(const QString &fileName);
// Creates the file (replacing an old one) holding its own full path, no line
// end; true when it was written whole, false on any error.
bool CreateFileWithOwnName(const QString &fileName);
// Fills `list` (cleared first) with the names of the entries of `folder`
// that match "*." + extension, for each comma-separated extension in turn
// (trimmed; "*" for every entry when the list is empty), extensions compared
// without regard to case ("dbf" matches "ORDER.DBF"). Within one extension
// the names come in name order, capitals ignored. Folders only with
// `includeFolders`; "." and ".." never. `attributes`, when given, gets each
// entry's attribute bits (platform/os/system_info.h, Windows values) at the
// same position. False, with an empty list, when the folder does not exist.
bool ListFilesByExtension(const QString &folder, const QString &extensions, bool includeFolders, QStringList &list,
                          QList<quint32> *attributes = nullptr);
// The temporary folder ($TMPDIR, else /tmp) with a trailing "/".
QString GetTempDirectory();
// Creates a new, unique, empty file "<prefix><4 hex digits>.tmp" in the
// user's own folder in the temporary folder (platform/os PrivateTempDirectory). The prefix is the first three characters of `prefix`
// (trailing blanks removed), padded with "0" ("AB" gives "AB0", "ABCDE"
// "ABC"). Returns the folder (with "/"), the name without folder and
// extension and the full name; false, all three empty, when no file could
// be made.
bool MakeTempFileName(const QString &prefix, QString &folder, QString &baseName, QString &fullName);
// The place of the Windows folder, where a program's settings file may
// stand instead of beside the program: the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config) with a trailing "/".
QString GetWindowsDirectory();
// The file name without folder and extension ("/a/ORDER.DBF" gives "ORDER").
QString FileBaseName(const QString &path);
// Whether a name read from a record or a message is a bare file name: not
// blank, no "/" or "\\", not "." or "..". Only such a name may be joined to
// a folder; anything else could reach a file outside it.
bool IsBareFileName(const QString &name);
// The existing file `name` of `folder`, found without regard to case; empty
// when `name` is no bare file name or no such file is there.
QString BareFileInFolder(const QString &folder, const QString &name);
// The path with a "/" appended when it is not empty and ends in no
// separator ("/" or "\").
QString IncludeTrailingPathDelimiter(const QString &path);
// The same as IncludeTrailingPathDelimiter: on this system the separator is
// "/", also for paths the program spells with backslashes.
QString IncludeTrailingBackslash(const QString &path);
// The full path of the parent folder of `path`, without a trailing "/"
// ("/K/Bedrijf/Data/" gives "/K/Bedrijf").
QString ParentDirectory(const QString &path);
// The folder for a Windows special-folder number (CSIDL), without a trailing
// "/": 0 and 16 the desktop, 5 documents, 13 music, 20 fonts, 26 and 28
// application data, 36 the Windows folder (GetWindowsDirectory), 39
// pictures, 40 the home folder. Empty for any other number.
QString SpecialFolderPath(int folderId);

// --- Program, user and process -------------------------------------------------

// The login name of the user (at most 253 characters).
QString GetWindowsUserName();
// Asks a running program of the same window title to come to the front;
// true when one answered (platform/os/single_instance.h). The title is the
// application title as start-up set it.
bool ActivatePreviousInstance(const QString &title);
// True when a running process's executable, by file name or full path,
// equals `name` ignoring case.
bool IsProcessRunning(const QString &name);
// Holds the presence mutex `name` and "Global\" + name until the process
// ends. Never refuses; false only when the lock folder is unusable.
bool CreatePresenceMutex(const QString &name);
// The version of a program file (the running program for an empty name) put
// into `format`, whose "%d" take major, minor, release and build in turn
// ("%d.%d.%d.%d"); empty when the file has no version information (every
// file that is not one of the suite's programs).
QString FileVersionText(const QString &fileName, const QString &format);

// --- Shell ---------------------------------------------------------------------

// The program and parameters of a shell command: the command is trimmed;
// the program ends at the first ".exe", else ".com", else ".bat" (these
// lower-case spellings only) and the parameters are at most the 120
// characters after it, leading blanks removed; without one the whole text is
// the program (or document). `folder` is the program's folder part.
struct ShellCommand {
    QString program;
    QString parameters;
    QString folder;
    bool hasProgramExtension = false;
};
ShellCommand ParseShellCommand(const QString &command);
// Opens a program or document. A program (".exe", ".com", ".bat", or a
// native program without extension) is started directly, detached, through
// the path rule, with its parameters split as a shell would split them and
// its folder as working folder; the text never runs through a shell. Anything
// else is opened with the desktop's default program (xdg-open). True when
// it started; false (with `errorText`) when it did not, also for a
// drive-letter path. `window` is accepted for the callers' sake; the opener
// has no owner window here.
bool ShellOpenCommand(QObject *window, const QString &command, QString *errorText = nullptr);
// The address OpenWebAddress opens: trailing blanks removed; an address
// with "http:", "https:", "ftp:" or another "scheme://" (capitals ignored)
// stays as it is; otherwise "file://" is put before an address that begins
// with "\" or "/" (backslashes turned into "/"), "http://" before any other.
QString WebAddressForShell(const QString &address);
bool OpenWebAddress(QObject *window, const QString &address);
// Opens the default mail program on "mailto:" + the address (trailing
// blanks removed); true when it started.
bool OpenMailTo(QObject *window, const QString &address);

// --- Log file ------------------------------------------------------------------

// A log past this size is set aside before the next line is written.
inline constexpr qint64 kLogFileMaximumSize = 10240000;

// The program log file: the folder of the running program + "Log/" + the
// program's file name without extension + ".log" ("Log" found without regard
// to case), unless SetProgramLogFilePath chose another.
QString ProgramLogFilePath();
// Another log file (tests; a host program); empty restores the default.
void SetProgramLogFilePath(const QString &path);
// Appends one line with CR LF to the program log file: "dd-mm-yyyy hh:nn:ss"
// of the program's clock, " : " and the text when `withTimestamp` is set,
// else the text alone. A log larger than kLogFileMaximumSize is first
// renamed to "<name>.log.old" (replacing an older one) and a new log begun;
// a missing log folder is created. Throws EFileAccessError when the folder
// cannot be made or the line cannot be written.
void WriteLogLine(const QString &text, bool withTimestamp = true);
