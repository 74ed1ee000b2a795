#pragma once

// The web-shop exchange of ZunoComm (the logic of the window TIBSFrm): the
// export file that the main program wrote and the product photos go to the
// web shop's FTP server, then the shop's refresh page is called and the
// uploaded export is removed from the server again.
//
// Nothing is lost when the server fails: the export goes to "Backup" only
// after a completed upload, otherwise it is put back where it was (unless
// the main program wrote a newer one meanwhile; then the old one is the
// backup); a photo whose upload failed is put back into the photo folder.
// The settings are the running company's own. Every wait ends after
// WaitSeconds (30). Messages go through the message service; the log only
// when the company logs the exchange. The FTP password never reaches a text.
// Window thread only.

#include "apps/zunocomm/comm_settings.h"
#include "apps/zunocomm/send_outbox.h"

#include <QByteArray>
#include <QString>

#include <functional>

class TFtpClient;

namespace zunocomm {

struct TIbsExchangeResult {
    bool exportUploaded = false;
    int photosUploaded = 0;
    bool refreshed = false;
    bool timedOut = false;
    // Stopped by Cancel: the steps after the one running were skipped.
    bool cancelled = false;
};

// Where an exchange shows what it does: the main window's first and second
// status panels, its progress bar (0..100) and the page the shop answered
// on the refresh. Each is called on the window thread while the exchange
// waits; none is needed.
struct TIbsProgress {
    std::function<void(const QString &text)> panel0;
    std::function<void(const QString &text)> panel1;
    std::function<void(int percent)> bar;
    std::function<void(const QByteArray &page)> page;
};

class TIBSFrm {
public:
    TIBSFrm(QString company, TLogLine log);

    void SetProgress(TIbsProgress progress) { m_progress = std::move(progress); }

    void SetWaitSeconds(int seconds) { m_waitSeconds = seconds; }
    // The nine settings; "Niet alle IBS systeemgegevens zijn ingevuld." and
    // false when one is blank.
    bool CheckSettings();
    TIbsExchangeResult RunExchange();
    // While RunExchange runs (from a window event its waits let through):
    // the transfer in progress stops at its next report, what it was
    // sending is put back, the later steps are skipped and the connection
    // is closed. Nothing is shown for it; the log says it.
    void Cancel();
    bool Running() const { return m_running; }

private:
    void LogIbs(const QString &text);
    void Say(const QString &text);
    // The text in a status panel (0 or 1), logged when `log` is set.
    void Panel(int panel, const QString &text, bool log);
    void Bar(int percent) const;

    QString m_company;
    TLogLine m_log;
    TIbsSettings m_settings;
    int m_waitSeconds = 30;
    TIbsProgress m_progress;
    bool m_running = false;
    bool m_cancelled = false;
    TFtpClient *m_ftp = nullptr;  // the exchange's client while it runs
};

// A GET of the address; false with the reason. The answer into `page` when
// one is given.
bool FetchPage(const QString &address, int timeoutSeconds, QString *error, QByteArray *page = nullptr);

}  // namespace zunocomm
