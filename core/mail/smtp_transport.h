#pragma once

// The SMTP transport behind SendMapiMail: the message goes as one MIME mail
// (a text part with the note text, each attachment base64-encoded under its
// file name) to the program's SMTP server.
//
// Settings: section "Mail" of the program's settings file
// ("PlonixKweker.INI" beside the program, core/settings_file.h):
//
//   SMTPServer       host name or address of the server; blank: no mail
//                    can be sent (result kMapiFailure, with a line in the
//                    program log saying so)
//   SMTPPort         port; 25 when missing or 0 (465 for "SSL")
//   SMTPBeveiliging  missing or empty (the default): STARTTLS whenever the
//                    server offers it, and a server without it is refused
//                    when a login would be sent; "Geen": STARTTLS when
//                    offered, plain text allowed otherwise; "STARTTLS" (the
//                    connection must switch to TLS before anything else is
//                    sent) or "SSL" (TLS from the start)
//   SMTPGebruiker    user name for the login; blank: no login
//   SMTPWachtwoord   password, kept protected (core/security/ini_secret.h:
//                    a value in clear is read and stored protected in its
//                    place); the environment variable PLONIX_SMTP_PASSWORD,
//                    when set, takes its place, so the password need not
//                    stand in a file
//   SMTPTimeOut      seconds for connecting and for each server answer; 20
//
// The certificate of a TLS server and its name are checked against the
// trusted certificates (the system's store, or SSL_CERT_FILE,
// platform/tls/tls_policy.h); a refusal says why in the program log. The password is never written to a log or a message;
// what went wrong (without it) is written to the program log.
//
// Result codes: a refused login gives kMapiLoginFailure, a server that
// cannot be reached or does not answer kMapiFailure, a missing attachment
// kMapiAttachmentNotFound, an unreadable one kMapiAttachmentOpenFailure, a
// refused recipient kMapiUnknownRecipient, a message without recipient
// kMapiInvalidRecipients.

#include "core/mail/simple_mapi.h"

#include <QByteArray>
#include <QString>

#include <functional>

inline constexpr const char* kSmtpSettingsSection = "Mail";
inline constexpr const char* kSmtpPasswordVariable = "PLONIX_SMTP_PASSWORD";

enum class TSmtpSecurity { Auto, None, StartTls, Ssl };

struct TSmtpSettings {
    QString server;
    int port = 25;
    TSmtpSecurity security = TSmtpSecurity::Auto;
    QString user;
    QString password;
    int timeoutSeconds = 20;
};

// Reads the section "Mail" of an INI file (missing file: all defaults);
// the password variable, when set, replaces the stored password.
TSmtpSettings ReadSmtpSettings(const QString& iniFileName);

// The envelope address of an address text: the part between "<" and ">"
// when there is one, else the text; without the "SMTP:" prefix and blanks.
QString SmtpEnvelopeAddress(const QString& address);

// A header value that cannot break out of its header line: CR and LF become
// blanks; text outside ASCII is encoded as an RFC 2047 word (UTF-8, base64).
QByteArray MailHeaderValue(const QString& text);

class TSmtpMailTransport : public TMailTransport {
public:
    // Reads the settings at every send, from the program's settings file
    // when no provider is given.
    using SettingsProvider = std::function<TSmtpSettings()>;
    explicit TSmtpMailTransport(SettingsProvider provider = {});
    int SendMail(const TMapiMessage& message, std::uint32_t flags) override;
    // What went wrong at the last send, for the program log; empty after a
    // success. Never holds the password.
    const QString& LastError() const { return m_lastError; }

private:
    SettingsProvider m_provider;
    QString m_lastError;
};
