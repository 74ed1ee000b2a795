/*
 * Writes collected log lines to one file per day, removes old files and copies recent ones as mail
 * files for the service address. SetDirectory has to come first: without an existing folder Flush
 * drops its lines, PurgeOldLogs does nothing and PrepareServiceLog returns -1. Ages are counted
 * from a file's modification date, not from its name. Copies are made from the files, so lines not
 * yet flushed are not in them.
 */
#include "apps/zunocomm/zunocomm_log.h"

#include "apps/zunocomm/helper_routines.h"

#include "core/message_windows.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace zunocomm {

namespace {

QStringList LogFiles(const QString &folder)
{
    QStringList names = QDir(folder).entryList({QStringLiteral("*.LOG"), QStringLiteral("*.log")},
                                               QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    names.removeDuplicates();
    return names;
}

}  // namespace

// The caller may pass its own source of today's date; an empty one falls back to the system date.
TZunoCommLog::TZunoCommLog(Today today)
    : m_today(today ? std::move(today) : Today([] { return QDate::currentDate(); }))
{
}

void TZunoCommLog::SetDirectory(const QString &folder)
{
    const QString trimmed = TrimRight(folder);
    // A non-blank folder ends in a slash, because file names are put directly behind it.
    m_directory = trimmed.isEmpty() ? QString() : WithSlash(trimmed);
}

QString TZunoCommLog::LogFileName() const
{
    return m_directory + m_today().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".LOG");
}

void TZunoCommLog::Flush()
{
    if (m_enabled && !m_directory.isEmpty() && QFileInfo(m_directory).isDir() && !m_pending.isEmpty())
        AppendLinesToFile(m_pending, LogFileName());
    // The lines are cleared even when they were not written, so they do not pile up while the log
    // is off.
    m_pending.clear();
}

void TZunoCommLog::PurgeOldLogs()
{
    if (m_directory.isEmpty() || !QFileInfo(m_directory).isDir())
        return;
    const QDate today = m_today();
    for (const QString &name : LogFiles(m_directory)) {
        const QString path = m_directory + name;
        // A file changed 30 days ago stays; at 31 days it goes.
        if (QFileInfo(path).lastModified().date().daysTo(today) >= 31)
            QFile::remove(path);
    }
}

int TZunoCommLog::PrepareServiceLog(const QString &sendDir, const QString &serviceAddress, const QString &companyName)
{
    const QString send = TrimRight(sendDir);
    const QString address = TrimRight(serviceAddress);
    if (m_directory.isEmpty() || send.isEmpty() || !address.contains(QLatin1Char('@')) ||
        !QFileInfo(m_directory).isDir()) {
        ShowGlyphMessage(2,
                         QStringLiteral("Ongeldige directory opgegeven voor de 'Directory Log-bestanden' of de "
                                        "'Verzend-directory EDI-bestanden' of ongeldig 'E-mail Adres Service' opgegeven in "
                                        "de 'Communicatie Instellingen'. Service bestand niet klaargezet voor verzending."),
                         QStringList(), 0);
        // -1 means the settings were unusable, while 0 means there was no log to copy.
        return -1;
    }
    int written = 0;
    if (QFileInfo(send).isDir()) {
        const QDate today = m_today();
        for (const QString &name : LogFiles(m_directory)) {
            const QString path = m_directory + name;
            const qint64 age = QFileInfo(path).lastModified().date().daysTo(today);
            // Keeps files changed today, yesterday or the day before (ages 0, 1 and 2); one dated
            // in the future is skipped.
            if (age < 0 || age >= 3)
                continue;
            QFile log(path);
            if (!log.open(QIODevice::ReadOnly))
                continue;
            // QSaveFile puts the file in place only at commit, so no half-written copy appears in
            // the send folder. 20261216.LOG becomes SERVICE20261216.EDI.
            QSaveFile out(WithSlash(send) + QStringLiteral("SERVICE") + QFileInfo(name).completeBaseName() +
                          QStringLiteral(".EDI"));
            if (!out.open(QIODevice::WriteOnly))
                continue;
            out.write("[recipient]" + address.toUtf8() + "\r\n");
            out.write("[subject]Servicelogbestand van: " + companyName.toUtf8() + "\r\n");
            out.write(log.readAll());
            if (out.commit())
                ++written;
        }
    }
    if (written > 0)
        ShowGlyphMessage(1, QStringLiteral("Het meest recente logbestand(en) is(zijn) klaargezet voor verzending."),
                         QStringList(), 0);
    else
        ShowGlyphMessage(2, QStringLiteral("Geen logbestand aangetroffen om klaar te zetten voor verzending."),
                         QStringList(), 0);
    return written;
}

bool AppendLinesToFile(const QStringList &lines, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    // The flush brings out write errors that buffering would otherwise hide from the result.
    const bool ok = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    return ok;
}

QString StampedLogLine(const QString &label, const QDateTime &moment)
{
    // A label longer than 60 characters is not cut off; it pushes the date to the right.
    return label.leftJustified(60, QLatin1Char(' ')) + moment.toString(QStringLiteral("dd-MM-yyyy")) +
           QStringLiteral(" / ") + moment.toString(QStringLiteral("HH:mm:ss"));
}

}  // namespace zunocomm
