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

#include <QString>

namespace zunocomm {

struct TIbsExchangeResult {
    bool exportUploaded = false;
    int photosUploaded = 0;
    bool refreshed = false;
    bool timedOut = false;
};

class TIBSFrm {
public:
    TIBSFrm(QString company, TLogLine log);

    void SetWaitSeconds(int seconds) { m_waitSeconds = seconds; }
    // The nine settings; "Niet alle IBS systeemgegevens zijn ingevuld." and
    // false when one is blank.
    bool CheckSettings();
    TIbsExchangeResult RunExchange();

private:
    void LogIbs(const QString &text);
    void Say(const QString &text);

    QString m_company;
    TLogLine m_log;
    TIbsSettings m_settings;
    int m_waitSeconds = 30;
};

// A GET of the address; false with the reason.
bool FetchPage(const QString &address, int timeoutSeconds, QString *error);

}  // namespace zunocomm
