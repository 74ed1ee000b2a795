/*
 * Starts programs as waited-for or detached children, passes targets to the desktop's opener and
 * reads /proc to tell what runs. Both ways of starting look the program up with FindProgram first,
 * so a missing one fails with a Dutch text before a QProcess is made; RunCommandLine ends in
 * RunProcess and ShellOpen in StartDetached. The opener's name is shared between threads behind a
 * mutex. A process is recorded as its id plus ProcessStartMark, and ProcessStillRuns later takes
 * both, because the kernel hands ids out again.
 */
#include "platform/os/process.h"

#include "platform/os/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

namespace plonix::os {

namespace {

QMutex &OpenerMutex()
{
    static QMutex mutex;
    return mutex;
}

// Read or change it only with OpenerMutex held. Empty stands for the default, xdg-open.
QString &Opener()
{
    static QString opener;
    return opener;
}

// The program to start, or empty when it cannot be found.
QString FindProgram(const QString &program)
{
    // A relative path is resolved against this process's current folder, not against the working
    // directory the program will get.
    if (program.contains(QLatin1Char('/')) || program.contains(QLatin1Char('\\'))) {
        const QString path = ResolvePath(program);
        const QFileInfo info(path);
        return info.isFile() && info.isExecutable() ? path : QString();
    }
    return QStandardPaths::findExecutable(program);
}

QString NotFound(const QString &program)
{
    return QStringLiteral("Het programma '%1' is niet gevonden.").arg(program);
}

QString FileNameOf(const QString &path)
{
    // Backslashes count too, for Windows forms: "C:\App\Edi.exe" gives "Edi.exe". Without a
    // separator both searches give -1, so mid(0) returns the whole text.
    const qsizetype slash = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

bool NameMatches(const QString &candidate, const QString &name)
{
    if (candidate.isEmpty())
        return false;
    // "/usr/bin/Foo" matches "foo" and "/usr/bin/foo", but not "bin/foo".
    return candidate.compare(name, Qt::CaseInsensitive) == 0
        || FileNameOf(candidate).compare(name, Qt::CaseInsensitive) == 0;
}

}  // namespace

ProcessResult RunProcess(const QString &program, const QStringList &arguments, int timeoutMs,
                         const QString &workingDirectory)
{
    // Starts as NotStarted with exit code -1, so the early returns below need to fill in only the
    // text.
    ProcessResult result;
    const QString found = FindProgram(program);
    if (found.isEmpty()) {
        result.errorText = NotFound(program);
        return result;
    }
    QProcess process;
    process.setProgram(found);
    process.setArguments(arguments);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(ResolvePath(workingDirectory));
    // The child writes straight to this process's own output and error streams, so no pipe has to
    // be emptied while we wait.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    // Starting has a limit of its own, at least 30 seconds: a timeoutMs of 500 or -1 gives 30000
    // here, 60000 stays 60000.
    if (!process.waitForStarted(qMax(timeoutMs, 30000))) {
        result.errorText = QStringLiteral("Het programma '%1' kan niet worden gestart: %2")
                               .arg(program, process.errorString());
        return result;
    }
    if (!process.waitForFinished(timeoutMs < 0 ? -1 : timeoutMs)) {
        process.kill();
        // Collects the killed child before the QProcess goes out of scope, waiting 5 seconds at
        // most.
        process.waitForFinished(5000);
        result.outcome = ProcessResult::Outcome::TimedOut;
        // A Linux exit status lies between 0 and 255, so 259 cannot be taken for one the program
        // returned.
        result.exitCode = kStillActiveExitCode;
        return result;
    }
    if (process.exitStatus() == QProcess::CrashExit) {
        result.outcome = ProcessResult::Outcome::Crashed;
        result.errorText = QStringLiteral("Het programma '%1' is afgebroken.").arg(program);
        return result;
    }
    result.outcome = ProcessResult::Outcome::Finished;
    result.exitCode = process.exitCode();
    return result;
}

ProcessResult RunCommandLine(const QString &commandLine, int timeoutMs, const QString &workingDirectory)
{
    // Double quotes keep blanks together: "/opt/My App/run" -a "b c" gives three parts, the first
    // being the program. Variables and wildcards stay plain text.
    QStringList parts = QProcess::splitCommand(commandLine);
    if (parts.isEmpty()) {
        ProcessResult result;
        result.errorText = QStringLiteral("Er is geen programma opgegeven.");
        return result;
    }
    const QString program = parts.takeFirst();
    return RunProcess(program, parts, timeoutMs, workingDirectory);
}

OsStatus StartDetached(const QString &program, const QStringList &arguments, const QString &workingDirectory,
                       qint64 *pid)
{
    const QString found = FindProgram(program);
    if (found.isEmpty())
        return OsStatus::Failed(NotFound(program));
    QProcess process;
    process.setProgram(found);
    process.setArguments(arguments);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(ResolvePath(workingDirectory));
    if (!process.startDetached(pid))
        return OsStatus::Failed(QStringLiteral("Het programma '%1' kan niet worden gestart.").arg(program));
    return OsStatus::Ok();
}

QString ShellOpenProgram()
{
    QMutexLocker lock(&OpenerMutex());
    // The copy is made while the lock is still held, so callers work on their own string.
    return Opener().isEmpty() ? QStringLiteral("xdg-open") : Opener();
}

void SetShellOpenProgram(const QString &program)
{
    QMutexLocker lock(&OpenerMutex());
    Opener() = program;
}

OsStatus ShellOpen(const QString &target)
{
    if (target.trimmed().isEmpty())
        return OsStatus::Failed(QStringLiteral("Er is niets opgegeven om te openen."));
    const QString opener = ShellOpenProgram();
    // Looked up here as well as in StartDetached, so that a missing opener gets its own message
    // with the package name.
    if (FindProgram(opener).isEmpty()) {
        // The desktop's opener comes with a package of its own; naming it
        // tells the administrator what to install.
        const QString package = opener == QLatin1String("xdg-open") ? QStringLiteral(" (pakket xdg-utils)") : QString();
        return OsStatus::Failed(QStringLiteral("'%1' kan niet worden geopend: het programma '%2' ontbreekt%3.")
                                    .arg(target, opener, package));
    }
    const OsStatus started = StartDetached(opener, {target});
    if (!started.IsOk())
        return OsStatus::Failed(QStringLiteral("'%1' kan niet worden geopend: %2").arg(target, started.Message()));
    return OsStatus::Ok();
}

bool IsProcessRunning(const QString &name)
{
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return false;
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return false;
    bool found = false;
    while (!found) {
        const dirent *entry = ::readdir(proc);
        if (!entry)
            break;
        const char *p = entry->d_name;
        // Process folders in /proc are named by their id; other entries, such as "self" or
        // "meminfo", are skipped. The calling process is not left out, so it can match its own
        // name.
        if (*p < '0' || *p > '9')
            continue;
        const QString base = QStringLiteral("/proc/") + QLatin1String(entry->d_name);
        QString exe = QFile::symLinkTarget(base + QStringLiteral("/exe"));
        // The kernel adds these 10 characters when the executable was removed or replaced while
        // running; without the cut such a process would not match by its executable.
        if (exe.endsWith(QLatin1String(" (deleted)")))
            exe.chop(10);
        if (NameMatches(exe, wanted)) {
            found = true;
            break;
        }
        QFile cmdline(base + QStringLiteral("/cmdline"));
        if (cmdline.open(QIODevice::ReadOnly)) {
            // The arguments are separated by zero bytes, so the first one ends at the first zero.
            const QByteArray bytes = cmdline.read(4096);
            const QString first = QFile::decodeName(bytes.left(bytes.indexOf('\0')));
            if (NameMatches(first, wanted)) {
                found = true;
                break;
            }
        }
        QFile comm(base + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly)) {
            // The kernel keeps at most 15 characters of the command name.
            const QString command = QFile::decodeName(comm.readAll().trimmed());
            // A name of 15 characters may have been cut off, so it also matches as the start of
            // the wanted file name: "averylongprogra" fits "averylongprogram". This looser test is
            // used only when the executable link gave nothing, since otherwise the full name has
            // already been compared.
            if (!command.isEmpty()
                && (command.compare(wanted, Qt::CaseInsensitive) == 0
                    || (command.size() == 15 && FileNameOf(wanted).startsWith(command, Qt::CaseInsensitive)
                        && exe.isEmpty())))
                found = true;
        }
    }
    ::closedir(proc);
    return found;
}

namespace {

// A file that cannot be opened gives the same empty result as an empty file; callers treat both as
// unknown.
QByteArray ReadSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(4096);
}

}  // namespace

QString ProcessStartMark(qint64 pid)
{
    if (pid <= 0)
        return QString();
    const QByteArray stat = ReadSmallFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // The command name in parentheses may hold blanks and parentheses of its
    // own: the fields are counted from the last ")".
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return QString();
    // The first element is the state, field 3, so field n sits at index n - 3 and the start time
    // at 19.
    const QList<QByteArray> fields = stat.mid(close + 1).trimmed().split(' ');
    // After the name: state is field 3 of the line, starttime field 22.
    constexpr int kStartTime = 22 - 3;
    if (fields.size() <= kStartTime)
        return QString();
    const QByteArray boot = ReadSmallFile(QStringLiteral("/proc/sys/kernel/random/boot_id")).trimmed();
    // The ticks start again at each boot, so the boot part keeps equal counts from two boots
    // apart. The form is "1a2b3c4d:5120".
    return QString::fromLatin1(boot.left(8)) + QLatin1Char(':') + QString::fromLatin1(fields.at(kStartTime));
}

namespace {

QString HexId(const QByteArray &text)
{
    // A boot id has 36 characters, 4 of them dashes, which leaves 32 digits. One character that is
    // not hexadecimal rejects the whole text, so "uninitialized" counts as no id.
    QString id = QString::fromLatin1(text.trimmed()).remove(QLatin1Char('-')).toLower();
    for (const QChar c : id) {
        if (!c.isDigit() && (c < QLatin1Char('a') || c > QLatin1Char('f')))
            return QString();
    }
    return id.left(32);
}

}  // namespace

QString BootId()
{
    return HexId(ReadSmallFile(QStringLiteral("/proc/sys/kernel/random/boot_id")));
}

QString MachineId()
{
    // The second file is read only when the first gives no usable id.
    for (const char *path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        const QString id = HexId(ReadSmallFile(QString::fromLatin1(path)));
        if (!id.isEmpty())
            return id;
    }
    return QString();
}

qint64 CurrentProcessId()
{
    return qint64(::getpid());
}

bool ProcessStillRuns(qint64 pid, const QString &startMark)
{
    // To kill(), 0 means the caller's own process group and -1 all processes it may signal, so
    // neither may reach the call below.
    if (pid <= 0)
        return false;
    // Signal 0 only tests for existence. Another error, such as EPERM for another user's process,
    // still means that the id is in use.
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return false;
    // A process that has ended but whose parent has not collected it yet (a
    // detached program waits for the system's first process to do that)
    // still has an id: it has ended all the same.
    const QByteArray stat = ReadSmallFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    // The state letter stands two places after the ")", as in "(sh) Z": Z has ended but is not yet
    // collected, X is dead.
    if (close >= 0 && close + 2 < stat.size() && (stat[close + 2] == 'Z' || stat[close + 2] == 'X'))
        return false;
    if (startMark.isEmpty())
        return true;
    const QString now = ProcessStartMark(pid);
    // A process that exists but cannot be read counts as running.
    return now.isEmpty() || now == startMark;
}

}  // namespace plonix::os
