// The cycle logs of PlonixEDI: copies of the results pane per account folder.

#include "apps/plonixedi/mailbox_work.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace plonix::edimail {

void TMailboxWork::SaveResultsToCycleLog()
{
    if (!m_current.INST_LOGFILE_CREATE)
        return;
    const QString folder = AccountFolder(m_current.INST_LOGFILE_PATH);
    if (folder.isEmpty())
        return;
    // mkpath also makes missing parent folders; when that fails the reason goes to the results and
    // no log is written.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        m_results.Add(QStringLiteral("Kan de map voor log-bestanden niet aanmaken."));
        return;
    }
    SaveCycleLog(folder);
}

void TMailboxWork::SaveCycleLog(const QString &folderPath)
{
    if (!QFileInfo(folderPath).isDir())
        return;
    const QString folder = folderPath.endsWith(QLatin1Char('/')) ? folderPath : folderPath + QLatin1Char('/');
    const QDateTime now = Now();
    QByteArray text;
    for (const QString &line : m_results.Lines())
        text += line.toUtf8() + "\r\n";
    // In the background the day has one file that grows. The results are cleared only after a full
    // write, so the next save adds just new lines and a failed one keeps them for another try.
    // Otherwise each save gets its own file, named to the second, and the results stay on screen.
    if (m_background) {
        QFile file(folder + now.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log"));
        if (file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(text) == text.size())
            m_results.Clear();
    } else {
        QSaveFile file(folder + now.toString(QStringLiteral("yyyyMMddhhmmss")) + QStringLiteral(".log"));
        if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size())
            file.commit();
    }
    // Cycle logs whose last-write day lies 30 days or more before today.
    const QDate limit = now.date().addDays(-30);
    QDir dir(folder);
    for (const QFileInfo &info : dir.entryInfoList({QStringLiteral("*.log")}, QDir::Files)) {
        // Compared by day, not by hour: on the 31st a log last written on the 1st is removed, one
        // from the 2nd stays.
        if (info.lastModified().date() <= limit)
            QFile::remove(info.absoluteFilePath());
    }
}

}  // namespace plonix::edimail
