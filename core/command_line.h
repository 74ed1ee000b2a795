#pragma once

// The switches of the main program's command line.
//
// A switch is one argument: its name, optionally followed by "=" and a value
// ("ORDER=ABC123", "EDI=120", "/BACKGROUND"). The arguments are searched from
// the last to the first and the first that matches wins, so a switch given
// twice takes its last value. An argument matches a switch when the part
// before its first "=" equals the switch name, capitals ignored and a leading
// "/" optional on both sides: "/edi=30" and "EDI=30" are the switch "EDI",
// while "UPDATE" is not "PDA" and "/EDIT" is not "EDI". The value is the text
// after the first "=" in capitals, empty without "=".
//
// The arguments are those of the running program without the program name,
// unless SetProgramArguments has given others (a host program that runs the
// main program inside itself, tests).
//
// Window thread only.

#include <QString>
#include <QStringList>

// The arguments the switches are read from.
QStringList ProgramArguments();
// Replaces them (the host's arguments, a test); ClearProgramArguments goes
// back to the program's own.
void SetProgramArguments(const QStringList &arguments);
void ClearProgramArguments();

// True when the argument is the switch (see above).
bool ArgumentMatchesSwitch(const QString &argument, const QString &switchName);

// The lookup of "/BACKGROUND", "PDA", "ORDER", "TERMINALSERVER",
// "PRIVACONVERSIE" and "UPDATE": true when found, with its value.
bool ReadCommandLineSwitch(const QString &switchName, QString &value);
bool HasCommandLineSwitch(const QString &switchName);

// The message-processing switch "EDI": true when given. The interval is the
// value's leading number rounded to whole seconds, 300 when the value does
// not start with a number. Unless the first argument is "SUPERVISOR" or
// "ADMINISTRATOR", an interval below 60 becomes 60 (also when the switch is
// absent; the interval is then not used).
bool ReadEdiInterval(int &intervalSeconds);

// The automatic day-statement printing switch "DRKDATYD": true when given;
// the interval in seconds, 60 when the value does not start with a number.
bool ReadAutoPrintInterval(int &intervalSeconds);

// The switch "PRIVACONVERSIE": convert the data of another vendor's program
// at start.
bool IsConversionRequested();

// The switch "UPDATE": force the per-folder data update.
bool IsFolderUpdateForced();
