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
// SupportMailDatum is the send step's (program_settings.h): it writes the
// day when a notice went, and nothing here writes it back. TotalIn and
// TotalOut are written at the end of every cycle as well. Nothing is
// written when the INI file does not exist. The writers of the file take
// one lock, so a cycle's write and the window's do not mix.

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
};

TMainIniSettings ReadMainIniSettings(const QString &iniFile);
// False when the file exists but could not be written.
bool WriteMainIniSettings(const QString &iniFile, const TMainIniSettings &settings);
// The totals at once ("Reset aantallen" writes 0 and 0).
bool WriteTotals(const QString &iniFile, int totalIn, int totalOut);
// Writes the lines (UTF-8, CR LF) through a temporary file; false with the
// reason when it cannot.
bool SaveLinesToFile(const QStringList &lines, const QString &fileName, QString *error);

}  // namespace plonix::edimail
