#pragma once

// The settings of PlonixEDI's INI file that the cycles use (the window's
// own sections come with the window):
//
//   [PLONIX] SMTPPort          port of every SMTP connection; 25
//   [PLONIX] SMTPServer        the support mail server
//   [PLONIX] SupportMailAdres  the support mailbox; a notice goes only to
//                              an address with "@"
//   [PLONIX] SupportMailDatum  the day of the last support notice, written
//                              as dd-MM-yyyy at once when a notice went
//                              (its one writer); read as dd-MM-yyyy or
//                              yyyy-MM-dd, anything else as 01-01-2000
//   [LOG]    Intercept         1: the SMTP traffic goes into the results
//   [PLONIX] TLSVereist        a POP3 or SMTP server without TLS: "Ja"
//                              refused, "Nee" spoken to in plain text;
//                              missing: refused when a password would be
//                              sent (platform/tls/tls_policy.h)

#include "platform/tls/tls_policy.h"

#include <QDate>
#include <QString>

namespace plonix::edimail {

struct TProgramSettings {
    int smtpPort = 25;
    QString supportServer;
    QString supportAddress;
    QDate supportMailDate;
    bool intercept = false;
    plonix::tls::TTlsRequirement tls = plonix::tls::TTlsRequirement::WhenPassword;
};

TProgramSettings ReadProgramSettings(const QString &iniFile);
// The day a SupportMailDatum value names; 01-01-2000 when it names none.
QDate SupportMailDateOf(const QString &value);
// Stores the day of the last support notice; false when the file cannot be
// written.
bool WriteSupportMailDate(const QString &iniFile, const QDate &day);

}  // namespace plonix::edimail
