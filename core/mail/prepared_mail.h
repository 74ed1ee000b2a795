#pragma once

// A send of a message whose bytes the caller prepared: the EDI mailbox
// program builds its MIME messages itself (an EDIFACT body as it stands,
// its attachments) and hands them over whole; this layer only carries them.
//
// One connection per send: connect, EHLO, STARTTLS whenever the server
// offers it (certificate and host checked against the trusted
// certificates, platform/tls/tls_policy.h), AUTH LOGIN when a user is given,
// MAIL FROM, one RCPT TO for every recipient, DATA with the bytes (libcurl
// doubles leading dots and ends the data), QUIT. The bytes are expected
// with CR LF line ends and no line over 998 characters.
//
// The trace, when given, receives every line sent and received; the lines
// of the login exchange go out masked ("AUTH LOGIN ****", "****"), so the
// user name and password never reach a log. Error texts never hold the
// password either.
//
// A server that offers no STARTTLS is refused when `tls` requires it (by
// default: when a login is sent); the outcome is then ConnectFailed with
// the error class "ETlsError" and a Dutch text that says why and which
// setting (`tlsAllowedBy`) would allow plain text. Nothing is sent then.
//
// Blocks until the server answered or a time-out passed (connect and every
// answer: timeoutSeconds); any thread, one send per call.

#include "platform/tls/tls_policy.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

enum class TMailTraceDirection { Connect, Disconnect, Sent, Received };

struct TPreparedMail {
    QString server;
    int port = 25;
    int timeoutSeconds = 20;
    // Empty: no login.
    QString user;
    QString password;
    QString from;
    QStringList recipients;
    QByteArray message;
    plonix::tls::TTlsRequirement tls = plonix::tls::TTlsRequirement::WhenPassword;
    // The setting that allows plain text, as the refusal names it.
    QString tlsAllowedBy;
    std::function<void(TMailTraceDirection, const QString &)> trace;
    // Called while the message goes out, on the sending thread: the bytes
    // handed to the connection so far and the message's size.
    std::function<void(qint64 sent, qint64 total)> progress;
};

struct TPreparedMailResult {
    enum class Outcome { Sent, ConnectFailed, LoginFailed, SendFailed };
    Outcome outcome = Outcome::SendFailed;
    // What went wrong, in the library's words (English, as the mail
    // components' texts are); empty after a send.
    QString errorText;
    // The kind of failure, as an exception class would name it.
    QString errorClass;
    bool Sent() const { return outcome == Outcome::Sent; }
};

TPreparedMailResult SendPreparedMail(const TPreparedMail &mail);
