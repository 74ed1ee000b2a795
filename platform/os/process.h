#pragma once

// Starting programs, opening documents and looking for running programs.
//
// Programs are started directly (QProcess), never through a shell, so no
// text from a settings file or a record can smuggle in a second command.
// Program paths with a "/" go through the path rule (case-insensitive); bare
// names are looked up on PATH. Documents, web and mail addresses are handed to
// the desktop's opener, xdg-open, detached. Everything here blocks only as
// long as the caller asked (RunProcess's time-out).

#include "platform/os/os_status.h"

#include <QString>
#include <QStringList>

namespace plonix::os {

// The exit code Windows gives a process that is still running; what a caller
// that waited in vain reads as the exit code.
inline constexpr int kStillActiveExitCode = 259;

struct ProcessResult {
    enum class Outcome { Finished, Crashed, TimedOut, NotStarted };
    Outcome outcome = Outcome::NotStarted;
    // The program's exit code when Finished; kStillActiveExitCode when
    // TimedOut; -1 otherwise.
    int exitCode = -1;
    // Dutch reason when NotStarted or Crashed.
    QString errorText;
};

// Starts the program and waits at most timeoutMs milliseconds (negative: no
// limit) for it to end. A program still running at the time-out is killed.
ProcessResult RunProcess(const QString &program, const QStringList &arguments, int timeoutMs,
                         const QString &workingDirectory = QString());
// The same for a command line, split as a shell would split it (quotes and
// blanks) but never run through one.
ProcessResult RunCommandLine(const QString &commandLine, int timeoutMs, const QString &workingDirectory = QString());

// Starts the program without waiting; it lives on when this process ends.
OsStatus StartDetached(const QString &program, const QStringList &arguments,
                       const QString &workingDirectory = QString(), qint64 *pid = nullptr);

// Opens a document, folder, web address or "mailto:" address with the
// desktop's default program (xdg-open, detached). Failed ("not started") when
// the opener is missing or does not start; whether the document then opens is
// the opener's affair, as it was the Windows shell's.
OsStatus ShellOpen(const QString &target);
// The program ShellOpen hands its target to; "xdg-open" unless set.
QString ShellOpenProgram();
// Replaces the opener (empty: back to xdg-open); for tests and for desktops
// that want another one.
void SetShellOpenProgram(const QString &program);

// True when a running process's executable equals `name` ignoring case, by
// file name or by full path. Looks at each process's executable, its first
// argument (also in Windows form, for programs run under Wine) and its
// command name.
bool IsProcessRunning(const QString &name);

// What tells one process from a later one that got the same process id: the
// process's start moment ("/proc/<pid>/stat", clock ticks since boot) behind
// the boot id. Empty when the process does not exist or cannot be read.
QString ProcessStartMark(qint64 pid);
// The id of this boot of the kernel (/proc/sys/kernel/random/boot_id, new at
// every boot) and of this installation (/etc/machine-id, else the D-Bus
// copy of it): 32 hexadecimal digits without dashes, empty when unknown.
QString BootId();
QString MachineId();
// This process's id and start mark.
qint64 CurrentProcessId();
// False only when it is certain that the process of this host that was
// recorded with (pid, startMark) has ended: no process with that id, one
// that has ended and waits to be collected by its parent, or one with
// another start mark (the id was handed out again). An empty mark
// checks the id alone.
bool ProcessStillRuns(qint64 pid, const QString &startMark);

}  // namespace plonix::os
