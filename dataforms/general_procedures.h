#pragma once

// General procedures of the data-form framework that start-up, conversions,
// file updates and several windows call: comparison of reals, file clean-up
// and attribute repair, running a program with a time-out, temporary file
// names, number display formats, padding and shell opening.
//
// Programs are always started from a program and an argument list, never
// through a shell. Paths use "/"; folder arguments may or may not end in one.
// The procedures that need a screen (SendKey, ScreenColourCount) live with
// the framework's windows (dataforms/ui/screen_procedures.h).
//
// Window thread only.

#include "platform/os/system_info.h"

#include <QString>
#include <QStringList>

class QObject;

// True when b - a lies strictly between -0.00005 and 0.00005.
bool FloatsEqual(double a, double b);

// Deletes the files (not folders) in `folder` that match `mask` ("*.log")
// and were last written at or before today 00:00 minus `days` days; with a
// negative `days` every matching file. Returns the number of files for which
// a delete was issued; 0 for a missing folder.
int DeleteOldFiles(const QString &folder, const QString &mask, int days);

// Empties the list and adds the names (without folder) of the entries of
// `folder` matching `mask` that are not folders, in the order the file
// system returns them. Nothing is added for a missing folder.
void ListFiles(const QString &folder, const QString &mask, QStringList *list);

// Clears the given attribute bits of every matching file; true when any file
// changed. (No program holds a file exclusively on this system, so none is
// skipped for being in use.) Only the read-only bit
// can be cleared here: hidden on this system means a name that begins with
// ".", and renaming a data file on a guess would lose it for every program
// that looks for it under its name, so hidden files keep their name.
bool ClearFileAttributes(const QString &folder, const QString &mask, plonix::os::FileAttributes attributes);

// How a started program's window is shown; kept for callers that pass it.
// Programs here open their windows as they like.
enum class TShowWindow { Hidden = 0, Normal = 1, Minimized = 2, Maximized = 3 };

// Starts the program with the arguments (no shell) and waits at most
// timeoutMs milliseconds. Returns the exit code; a program still running
// at the time-out is ended and 259 is returned; one that cannot be started
// gives a non-zero code (2: not found, 13: not permitted, 1: otherwise).
int RunCommandAndWait(const QString &program, const QStringList &arguments, TShowWindow showWindow,
                      int timeoutMs);

// The temporary folder with a trailing "/".
QString GetTempDir();

// "0.00;-0.00" with "#" for every decimal above two, each half led by the
// prefix and a space ("€ 0.00#;€ -0.00#"); an empty prefix adds nothing.
QString NumberDisplayFormat(int decimals, const QString &prefix);

// The character `count` times (nothing for a count below 1).
QString CharRun(QChar character, int count);
// Shorter than width: padded on the left to width; otherwise the first width
// characters.
QString PadLeftFixed(const QString &text, int width, QChar pad);
// True when the first character that is not a space is one of "1234567890-.".
bool StartsWithNumber(const QString &text);
// The text without every leading occurrence of the character.
QString StripLeadingChar(QChar character, const QString &text);

// Creates a new, empty, uniquely named file "<prefix><n>.tmp" in the folder
// and returns its full name; empty when none could be made.
QString MakeTempFileInFolder(const QString &folder, const QString &prefix);

// True when a debugger is attached to this process.
bool RunningUnderDebugger();

// Opens the trimmed file with the desktop's program; with parameters, a file
// that is a program is started with them instead. True when it was handed on.
bool ShellOpen(QObject *window, const QString &file, const QString &parameters);

// Whole seconds since the last keyboard or mouse input that the windows
// reported through NoteUserInput (since program start when none came yet).
int IdleSeconds();
// Called by the windows' input watcher for every key and mouse event.
void NoteUserInput();
