/*
 * Appends stamped lines to a log file and moves that file aside once it is too large. The calls
 * without a folder ask the installed provider anew each time, so a change of CurrentCompanyNumber
 * takes effect at the next line; the work itself is done by the "In" variants, which take any
 * folder.
 */
#include "core/tables/processing_log.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "platform/os/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr qint64 kRotateSize = 500000;

CompanyEdiLogDirProvider &Provider() {
    static CompanyEdiLogDirProvider provider;
    return provider;
}

QString LogFolder() {
    // Calling an empty std::function would throw std::bad_function_call; the blank folder returned
    // instead makes the callers do nothing.
    if (!Provider()) {
        return QString();
    }
    return Provider()(CurrentCompanyNumber);
}

bool FolderUsable(const QString &folder) { return !IsBlank(folder) && QFileInfo(folder).isDir(); }

}  // namespace

void SetCompanyEdiLogDirProvider(CompanyEdiLogDirProvider provider) { Provider() = std::move(provider); }

void AppendProcessingLogIn(const QString &folder, const QString &text) {
    if (!FolderUsable(folder)) {
        return;
    }
    QString station;
    try {
        station = FormatFixedBlankZero(WorkstationNumber, 3, 0);
    } catch (const EInvalidNumber &) {
        // The line is still written, only without the padding to 3.
        station = QString::number(WorkstationNumber);
    }
    // Read once, so that date and time cannot fall on either side of midnight.
    const QDateTime now = ProgramNow();
    const QString line = station + QLatin1Char(' ') + now.toString(DateSettings.shortDateFormat) +
                         QLatin1Char(' ') + now.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' ') + text +
                         QStringLiteral("\r\n");
    QFile file(plonix::os::ResolvePath(folder, QStringLiteral("VERW.LOG")));
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        file.write(line.toUtf8());
    }
}

void AppendProcessingLog(const QString &text) { AppendProcessingLogIn(LogFolder(), text); }

bool RotateProcessingLogIn(const QString &folder) {
    if (!FolderUsable(folder)) {
        return true;
    }
    const QString log = plonix::os::ResolvePath(folder, QStringLiteral("VERW.LOG"));
    const QString old = plonix::os::ResolvePath(folder, QStringLiteral("VERW.OLD"));
    // A log of exactly 500000 bytes stays; 500001 is moved.
    if (!QFileInfo(log).isFile() || QFileInfo(log).size() <= kRotateSize) {
        return true;
    }
    // QFile::rename does not overwrite, so the old file must go first.
    if (QFileInfo::exists(old)) {
        QFile::remove(old);
        if (QFileInfo::exists(old)) {
            return false;
        }
    }
    // Copied under a scratch name first, so VERW.OLD is never half a copy.
    const QString scratch = old + QStringLiteral(".tmp");
    // A scratch file left by an interrupted run would make QFile::copy fail.
    QFile::remove(scratch);
    if (!QFile::copy(log, scratch) || !QFile::rename(scratch, old)) {
        QFile::remove(scratch);
        return false;
    }
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::processEvents();
    }
    if (QFileInfo::exists(old)) {
        QFile::remove(log);
    }
    // If the log could not be removed, the next call copies it again.
    return !QFileInfo::exists(log);
}

bool RotateProcessingLog() { return RotateProcessingLogIn(LogFolder()); }
