#pragma once

// TZunoCommLog, the one log of ZunoComm: lines collected and appended, on
// Flush, to one file a day in the company's log folder ("yyyymmdd.LOG",
// CR LF), log files of 31 days and older deleted, and the newest ones put
// into the send folder as outbox files for the service desk.
//
// Lines logged while logging is off, or while no log folder exists, are
// dropped. The day is the computer's, never the work date. Window thread
// only.

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace zunocomm {

class TZunoCommLog {
public:
    using Today = std::function<QDate()>;
    explicit TZunoCommLog(Today today = {});

    bool Init() { return true; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool Enabled() const { return m_enabled; }
    // The folder ending in "/"; empty when the setting named no existing one.
    void SetDirectory(const QString &folder);
    const QString &Directory() const { return m_directory; }

    void AddLine(const QString &text) { m_pending.append(text); }
    void Flush();
    void PurgeOldLogs();
    QString LogFileName() const;

    // Writes one service outbox file for each log file of today and the two
    // days before into the send folder and shows the outcome. The number of
    // files written; -1 when a folder or the address is missing.
    int PrepareServiceLog(const QString &sendDir, const QString &serviceAddress, const QString &companyName);

private:
    Today m_today;
    bool m_enabled = false;
    QString m_directory;
    QStringList m_pending;
};

// Appends the lines (each with CR LF) to the file, created when missing.
bool AppendLinesToFile(const QStringList &lines, const QString &path);

// "Opstarten:" and the like padded to 60, the date, " / " and the time.
QString StampedLogLine(const QString &label, const QDateTime &moment);

}  // namespace zunocomm
