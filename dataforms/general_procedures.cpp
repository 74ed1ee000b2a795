/*
 * A set of free helper procedures for files, programs, text and idle time. The deleting, listing
 * and attribute functions pick their files through one mask matcher, so a mask means the same to
 * each of them. Starting and opening programs turn the outcome of the os layer into a plain code
 * or a boolean. The only state kept between calls is one process-wide timer, which NoteUserInput
 * restarts and IdleSeconds reads.
 */
#include "dataforms/general_procedures.h"

#include "platform/os/paths.h"
#include "platform/os/process.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <cmath>

namespace os = plonix::os;

namespace {

// Returns a finished list, so a caller may delete files while it loops over the result. The
// wildcard pattern is anchored at both ends: "*.log" takes "A.LOG" but not "a.log.bak". Subfolders
// are not entered.
QFileInfoList MatchingFiles(const QString &folder, const QString &mask)
{
    // QDir treats an empty name as the current folder. Without the first test an empty folder
    // argument would let DeleteOldFiles work on whatever folder the program happens to run in.
    if (folder.isEmpty() || !QDir(folder).exists()) {
        return {};
    }
    // Windows matched masks without regard to case; so do we.
    QFileInfoList result;
    QDir all(folder);
    // Without the Hidden flag, names that begin with "." would be left out of the list.
    all.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    all.setSorting(QDir::Unsorted);
    const QRegularExpression pattern(
        QRegularExpression::wildcardToRegularExpression(mask.isEmpty() ? QStringLiteral("*") : mask),
        QRegularExpression::CaseInsensitiveOption);
    const QFileInfoList entries = all.entryInfoList();
    for (const QFileInfo &info : entries) {
        if (pattern.match(info.fileName()).hasMatch()) {
            result.append(info);
        }
    }
    return result;
}

QElapsedTimer &LastInput()
{
    // The lambda runs once, at the first call from either user of the timer, so elapsed() and
    // restart() are not called on a timer that was never started.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}

}  // namespace

bool FloatsEqual(double a, double b)
{
    // The margin is absolute, whatever the size of the numbers: 1.00004 equals 1, 1.0001 does not.
    // Equality does not carry over: 0 equals 0.00004 and that equals 0.00008, yet 0 and 0.00008
    // differ. A NaN equals nothing.
    const double difference = b - a;
    return difference > -0.00005 && difference < 0.00005;
}

int DeleteOldFiles(const QString &folder, const QString &mask, int days)
{
    // Whole days count, not hours: with days = 1 on the 10th the limit is the 9th at 00:00, so a
    // file written on the 9th at 08:00 stays.
    const QDateTime cutOff = QDateTime(QDate::currentDate().addDays(-days), QTime(0, 0));
    int deleted = 0;
    for (const QFileInfo &info : MatchingFiles(folder, mask)) {
        if (days >= 0) {
            const QDateTime written = info.lastModified();
            // A file whose time cannot be read is kept, unless days is negative and age does not
            // matter.
            if (!written.isValid() || written > cutOff) {
                continue;
            }
        }
        QFile::remove(info.absoluteFilePath());
        ++deleted;
    }
    return deleted;
}

void ListFiles(const QString &folder, const QString &mask, QStringList *list)
{
    if (list == nullptr) {
        return;
    }
    list->clear();
    for (const QFileInfo &info : MatchingFiles(folder, mask)) {
        list->append(info.fileName());
    }
}

bool ClearFileAttributes(const QString &folder, const QString &mask, os::FileAttributes attributes)
{
    QStringList names;
    ListFiles(folder, mask, &names);
    bool changed = false;
    for (const QString &name : names) {
        const QString path = QDir(folder).filePath(name);
        const std::optional<os::FileAttributes> current = os::ReadFileAttributes(path);
        // A file whose attributes cannot be read is passed over, and the rest are still handled.
        if (!current) {
            continue;
        }
        if ((attributes & os::FileAttribute::ReadOnly) && (*current & os::FileAttribute::ReadOnly)) {
            if (os::SetReadOnly(path, false)) {
                changed = true;
            }
        }
    }
    return changed;
}

int RunCommandAndWait(const QString &program, const QStringList &arguments, TShowWindow, int timeoutMs)
{
    const os::ProcessResult result = os::RunProcess(program, arguments, timeoutMs);
    switch (result.outcome) {
    case os::ProcessResult::Outcome::Finished:
        return result.exitCode;
    case os::ProcessResult::Outcome::TimedOut:
        return os::kStillActiveExitCode;
    case os::ProcessResult::Outcome::Crashed:
        return result.exitCode >= 0 ? result.exitCode : 1;
    case os::ProcessResult::Outcome::NotStarted:
        break;
    }
    // The Windows codes a caller of the old routine knows.
    const QFileInfo info(program);
    // Reached when the program did not start. A path that does not exist gives 2, an existing file
    // without execute permission 13, and a path to an executable that still failed 1.
    if (program.contains(QLatin1Char('/')) && !info.exists()) {
        return 2;
    }
    if (info.exists() && !info.isExecutable()) {
        return 13;
    }
    return program.contains(QLatin1Char('/')) ? 1 : 2;
}

QString GetTempDir()
{
    QString folder = os::TempDirectory();
    if (!folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    return folder;
}

QString NumberDisplayFormat(int decimals, const QString &prefix)
{
    QString p;
    if (!prefix.isEmpty()) {
        p = prefix + QLatin1Char(' ');
        int i = 0;
        // The trim comes after the space is added, so a prefix of blanks alone disappears
        // entirely.
        while (i < p.size() && p.at(i).isSpace()) {
            ++i;
        }
        p = p.mid(i);
    }
    // Two decimals are the minimum: 0 and 2 both give "0.00;-0.00", while 4 gives
    // "0.00##;-0.00##".
    const QString hashes = decimals > 2 ? CharRun(QLatin1Char('#'), decimals - 2) : QString();
    return p + QStringLiteral("0.00") + hashes + QLatin1Char(';') + p + QStringLiteral("-0.00") + hashes;
}

QString CharRun(QChar character, int count)
{
    return count > 0 ? QString(count, character) : QString();
}

QString PadLeftFixed(const QString &text, int width, QChar pad)
{
    if (width <= 0) {
        return QString();
    }
    // "7" at width 3 with "0" becomes "007"; "12345" at width 3 becomes "123", keeping the left
    // end.
    if (text.size() < width) {
        return QString(width - text.size(), pad) + text;
    }
    return text.left(width);
}

bool StartsWithNumber(const QString &text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char(' ')) {
            continue;
        }
        // The first character other than a space decides alone: "-abc" gives true, a leading tab
        // gives false.
        return QStringLiteral("1234567890-.").contains(c);
    }
    return false;
}

QString StripLeadingChar(QChar character, const QString &text)
{
    int i = 0;
    while (i < text.size() && text.at(i) == character) {
        ++i;
    }
    return text.mid(i);
}

QString MakeTempFileInFolder(const QString &folder, const QString &prefix)
{
    QDir dir(folder);
    if (!dir.exists()) {
        return QString();
    }
    // Windows took the first three characters of the prefix and a hex number.
    const QString stem = prefix.left(3);
    // Tries "abc1.tmp", "abc2.tmp" and so on, up to "abcFFFF.tmp". NewOnly makes the open fail on
    // an existing file, so testing and claiming a name are one step and two processes cannot get
    // the same one. The file is closed on return and stays on disk for the caller to remove.
    for (quint32 n = 1; n <= 0xFFFF; ++n) {
        const QString path = dir.absoluteFilePath(stem + QString::number(n, 16).toUpper() + QStringLiteral(".tmp"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            return path;
        }
        if (!QFileInfo::exists(path)) {
            return QString();  // not a name clash: the folder cannot be written
        }
    }
    return QString();
}

bool RunningUnderDebugger()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return false;
    }
    while (!status.atEnd()) {
        const QByteArray line = status.readLine();
        if (line.startsWith("TracerPid:")) {
            return line.mid(10).trimmed().toInt() != 0;
        }
    }
    return false;
}

bool ShellOpen(QObject *, const QString &file, const QString &parameters)
{
    const QString target = file.trimmed();
    const QString arguments = parameters.trimmed();
    if (target.isEmpty()) {
        return false;
    }
    // Parameters count only for an executable file; for a document they are dropped and the
    // document is opened. splitCommand honours double quotes, so a quoted name with spaces stays
    // one argument. A failed start returns false without trying the desktop.
    if (!arguments.isEmpty()) {
        const QFileInfo info(os::ResolvePath(target));
        if (info.isFile() && info.isExecutable()) {
            return os::StartDetached(info.absoluteFilePath(), QProcess::splitCommand(arguments)).IsOk();
        }
    }
    return os::ShellOpen(target).IsOk();
}

int IdleSeconds()
{
    return static_cast<int>(LastInput().elapsed() / 1000);
}

void NoteUserInput()
{
    LastInput().restart();
}
