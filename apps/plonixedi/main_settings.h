#pragma once

// The program-wide settings that PlonixEDI's main window keeps in its INI
// file, read when the window is made and written when it goes:
//
//   [MSG]       TotalIn, TotalOut        received and sent in total
//   [LOG]       Intercept                the SMTP traffic into the results
//   [BEELDBANK] BeeldbankClient          image-bank client of a background run
//   [BEELDBANK] BeeldbankTimeOut         its longest wait in ms (120000;
//                                        below 30000 counts as 30000)
//   [PLONIX]    SMTPServer, SupportMailAdres, SupportMailDatum, SMTPPort
//
// SMTPPort is read only: a port set by hand in the file stays as it is.
// SupportMailDatum is read as dd-MM-yyyy or yyyy-MM-dd and written back as
// yyyy-MM-dd, the form the send step reads and writes. Nothing is written
// when the INI file does not exist.

#include <QDate>
#include <QString>
#include <QStringList>

namespace plonix::edimail {

struct TMainIniSettings {
    int totalIn = 0;
    int totalOut = 0;
    bool intercept = false;
    QString beeldbankClient;
    int beeldbankTimeOut = 120000;
    QString smtpServer;
    QString supportMailAdres;
    int smtpPort = 25;
    QDate supportMailDatum{2000, 1, 1};
};

TMainIniSettings ReadMainIniSettings(const QString &iniFile);
// False when the file exists but could not be written.
bool WriteMainIniSettings(const QString &iniFile, const TMainIniSettings &settings);
// "Reset aantallen": both totals 0 at once.
bool WriteZeroTotals(const QString &iniFile);
// Writes the lines (UTF-8, CR LF) through a temporary file; false with the
// reason when it cannot.
bool SaveLinesToFile(const QStringList &lines, const QString &fileName, QString *error);

}  // namespace plonix::edimail
