#pragma once

// Small routines of ZunoComm that several of its parts share: text helpers
// of the outbox header, the settings window and the session log, and
// starting the processing and image-message programs.
//
// Programs are started directly, never through a shell (platform/os).
// Window thread only.

#include <QString>

namespace zunocomm {

// The text without the white space at its end.
QString TrimRight(QString text);

// The folder with a "/" at its end.
QString WithSlash(const QString &folder);

// A line of the session log: the text left-justified in 60 characters, then
// the date and time of now as "dd-MM-yyyy / HH:mm:ss".
QString Stamped(const QString &text);

// Removes every leading occurrence of the character.
QString StripLeadingChar(QChar character, const QString &text);

// Not blank, an "@" that is not the last character, no second "@" after
// it, and a "." at the second position or later of the part after it.
bool IsValidEmailAddress(const QString &text);

// Starts a program or opens a document with its parameters; true when it
// started. A program that exists as a file runs directly with the
// parameters, anything else goes to the desktop's opener.
bool ShellOpen(const QString &file, const QString &parameters);

// When the program is not blank and exists: starts it and shows
// "EDI-berichten zijn opgehaald/verwerkt" or "Ophalen/verwerken
// EDI-berichten is mislukt" for 5 seconds; nothing otherwise.
void RunProcessingProgram(const QString &program, const QString &parameters);

// Runs an existing program file (no arguments: a command line with
// arguments names no file) and waits up to the time-out; a program still
// running then is stopped. The exit code; 0 when the file does not exist.
int RunProgramAndWait(const QString &commandLine, int timeoutMs);

}  // namespace zunocomm
