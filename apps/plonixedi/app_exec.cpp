/*
 * Starts another program as a detached process, waits for it on request by polling, and reads
 * version values from a program file. A caller fills the public fields and the path of TAppExec
 * before Execute, which takes its command from CommandLine and reports a failed start by throwing
 * with the words of ErrorText. TProjInfo needs SetEXEName first; ReadVersionInfo then hands out
 * the list of ListVersionItems by position. KeepFilesFromChildren works on the whole process and
 * is called just before a start.
 */
#include "apps/plonixedi/app_exec.h"

#include "platform/os/process.h"
#include "platform/os/system_info.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <fcntl.h>

namespace plonix::edimail {

// Works on the descriptors open at this moment; a file opened later without the flag is not
// covered, so the call belongs directly before each start.
void KeepFilesFromChildren()
{
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString &name : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const int fd = name.toInt(&ok);
        // Descriptors 0, 1 and 2 are standard input, output and error and keep their flags.
        if (!ok || fd < 3)
            continue;
        // The listing can name a descriptor that is closed by now; fcntl then gives -1 and the
        // entry is passed over.
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && (flags & FD_CLOEXEC) == 0)
            ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

void TAppExec::SetExePath(const QString &path)
{
    QString value = path;
    static const QRegularExpression driveRoot(QStringLiteral("^[A-Za-z]:\\\\$"));
    // Decided once, before the loop, on the path as given: "C:\" is kept whole, while "D:\out\/"
    // loses both end characters and becomes "D:\out".
    const bool root = value == QLatin1String("\\") || value == QLatin1String("/") || driveRoot.match(value).hasMatch();
    while (!root && (value.endsWith(QLatin1Char('\\')) || value.endsWith(QLatin1Char('/'))))
        value.chop(1);
    m_exePath = value;
}

QString TAppExec::CommandLine() const
{
    QString line = ExeName;
    // No quotes are added here. Execute splits the line again at spaces, so a parameter with a
    // space must bring its own double quotes: a b arrives as two arguments, "a b" as one.
    for (const QString &parameter : ExeParams)
        line += QLatin1Char(' ') + parameter;
    return line;
}

void TAppExec::Clear()
{
    // Back to "No execution"; ChangeDir, Wait and WindowState keep their values.
    m_errNo = -1;
    ExeName.clear();
    m_exePath.clear();
    ExeParams.clear();
}

QString TAppExec::ErrorText(const QString &previous) const
{
    switch (m_errNo) {
    case -1:
        return QStringLiteral("No execution");
    case 0:
        return QStringLiteral("System was out of memory, executable file was corrupt, or relocations were invalid");
    case 2:
        return QStringLiteral("File was not found");
    case 3:
        return QStringLiteral("Path was not found");
    case 5:
        return QStringLiteral("Attempt was made to dynamically link to a task, or there was a sharing or "
                              "network-protection error");
    case 8:
        return QStringLiteral("There was insufficient memory to start the application");
    case 11:
        return QStringLiteral("Executable file was invalid. Either it was not a Windows application or there was an "
                              "error in the .EXE image");
    default:
        return m_errNo >= 32 ? QStringLiteral("No error") : previous;
    }
}

void TAppExec::Execute(const std::function<bool()> &cancelled)
{
    QString folder;
    // Checked before anything starts, so a wrong folder leaves m_errNo as it was.
    if (ChangeDir && !m_exePath.isEmpty()) {
        folder = QString(m_exePath).replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!QFileInfo(folder).isDir())
            throw EAppExecChDir(QStringLiteral("De map %1 bestaat niet.").arg(m_exePath));
    }
    QStringList words = QProcess::splitCommand(CommandLine());
    // takeFirst below needs at least one word; a blank command counts as a file not found, code 2.
    if (words.isEmpty()) {
        m_errNo = 2;
        throw EAppExecWinExec(ErrorText());
    }
    QProcess process;
    process.setProgram(words.takeFirst());
    process.setArguments(words);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    // Started on its own: a cancelled wait leaves the program at its work.
    KeepFilesFromChildren();
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        m_errNo = 2;
        throw EAppExecWinExec(ErrorText());
    }
    if (Wait) {
        // Taken once, right after the start, and passed along at each check, so that the wait does
        // not rest on the process number alone.
        const QString mark = plonix::os::ProcessStartMark(pid);
        while (plonix::os::ProcessStillRuns(pid, mark)) {
            if (cancelled && cancelled())
                break;
            QThread::msleep(200);
        }
    }
    m_errNo = 0;
}

void TProjInfo::SetEXEName(const QString &name)
{
    m_exeName = QFileInfo::exists(name) ? name : QString();
}

void TProjInfo::ListVersionItems(QStringList &list) const
{
    // Cleared first: each early return leaves an empty list, which ReadVersionInfo takes as a file
    // without version.
    list.clear();
    if (m_exeName.isEmpty())
        return;
    const auto version = plonix::os::ReadFileVersion(m_exeName);
    if (!version)
        return;
    const QString number =
        QStringLiteral("%1.%2.%3.%4").arg(version->major).arg(version->minor).arg(version->release).arg(version->build);
    const QString name = QFileInfo(m_exeName).completeBaseName();
    // The items the build gives a program: its version, its name and the
    // suite's; the rest has no value here and is left out.
    list << number << name << name << QFileInfo(m_exeName).fileName() << name << number;
    list << QLocale(QLocale::Dutch, QLocale::Netherlands).nativeLanguageName();
}

void TProjInfo::ReadVersionInfo()
{
    QStringList list;
    ListVersionItems(list);
    if (list.isEmpty())
        return;
    // Taken by position, as the items come.
    QString *const targets[] = {&FileVersion,     &FileDescription,  &LegalCopyright, &Comments,
                                &CompanyName,     &InternalName,     &LegalTrademarks, &OriginalFilename,
                                &ProductName,     &ProductVersion};
    for (int i = 0; i < 10 && i < list.size(); ++i)
        *targets[i] = list[i];
    AllItems = list;
}

}  // namespace plonix::edimail
