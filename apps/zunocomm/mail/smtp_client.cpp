/*
 * Runs the client side of an SMTP session in lockstep: a command goes out, ReadReply gives the
 * code of its answer, and that code decides the next step. Require turns an unwanted code into
 * EServerError with the server's reply, while steps that have a fallback read the code themselves.
 * SendMessage neither opens nor logs in, so the session must be up before it is called, and the
 * message, held by a plain pointer, must live until it returns.
 */
#include "apps/zunocomm/mail/smtp_client.h"

#include "apps/zunocomm/mail/line_stream.h"
#include "apps/zunocomm/mail/mail_errors.h"
#include "apps/zunocomm/mail/mail_message.h"

#include <QCoreApplication>

TmsSMTP::TmsSMTP(QObject *parent) : TmsMailBase(parent)
{
    SetServiceName(QStringLiteral("smtp"));
    SetDefaultPort(25);
}

void TmsSMTP::Open()
{
    if (Server().isEmpty())
        SocketError(kErrServerRequired);
    Reset();
    TmsMailBase::Open();
}

// accept is a plain function pointer: a static member such as Positive or a lambda without
// captures fits, a capturing lambda does not.
void TmsSMTP::Require(const QString &command, bool (*accept)(int))
{
    SendLine(command);
    if (!accept(ReadReply()))
        throw EServerError(LastReply());
}

void TmsSMTP::Login()
{
    ConnectSocket();
    if (!Positive(ReadReply()))
        throw EServerError(LastReply());
    // No login is sent: a server without TLS is refused only when the
    // requirement asks for TLS always.
    const bool tlsRequired = plonix::tls::TlsRequired(TlsRequirement(), false);
    const auto refuse = [this] {
        const qsizetype colon = Server().indexOf(QLatin1Char(':'));
        const QString host = (colon >= 0 ? Server().left(colon) : Server()).trimmed();
        const QString text = plonix::tls::NoTlsRefusal(
            QStringLiteral("SMTP-server"), host, false,
            plonix::tls::TlsSettingPlace(QStringLiteral("Diversen"), QStringLiteral("het INI-bestand van ZunoComm")));
        Close();
        throw EServerError(text);
    };
    SendLine(QStringLiteral("EHLO ") + LocalHostName());
    if (Positive(ReadReply())) {
        bool offered = false;
        // mid(4) drops the code and its separator, so "250-STARTTLS" compares as "STARTTLS"; a
        // keyword with anything after it does not match.
        for (const QString &line : ReplyLines())
            offered = offered || line.mid(4).trimmed().compare(QLatin1String("STARTTLS"), Qt::CaseInsensitive) == 0;
        if (offered) {
            // Once STARTTLS is offered, a refusal here ends the login even when TLS is not
            // required; there is no way back to plain text.
            Require(QStringLiteral("STARTTLS"), &TmsSMTP::Positive);
            StartTls(QStringLiteral("SMTP-server"));
            // What the server offers anew over TLS.
            Require(QStringLiteral("EHLO ") + LocalHostName(), &TmsSMTP::Positive);
        } else if (tlsRequired) {
            refuse();
        }
        return;
    }
    // A server that knows no EHLO knows no STARTTLS either.
    if (tlsRequired)
        refuse();
    SendLine(QStringLiteral("HELO ") + LocalHostName());
    if (!Positive(ReadReply()))
        Require(QStringLiteral("HELO"), &TmsSMTP::Positive);
}

void TmsSMTP::Quit()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    Require(QStringLiteral("QUIT"), &TmsSMTP::Positive);
}

void TmsSMTP::SendMessage()
{
    if (!m_message)
        SocketError(kErrMailMessageRequired);
    // Checking and encoding come before MAIL FROM, so a failure here leaves no half-begun
    // transaction on the server.
    m_message->Validate();
    TTempFileStream file;
    if (!file.isOpen())
        throw EMessageError(QStringLiteral("Cannot create a temporary file"));
    if (OnPrepare)
        OnPrepare();
    m_message->SaveToStream(file);
    file.flush();

    if (OnSending)
        OnSending();
    Require(QStringLiteral("MAIL FROM:<") + m_message->Sender().Address() + QLatin1Char('>'), &TmsSMTP::Positive);
    // Nothing filters duplicates: an address that stands in two lists gets two RCPT TO commands.
    for (const TmsAddressList *list : {&m_message->Recipients(), &m_message->CC(), &m_message->BCC()}) {
        for (int i = 0; i < list->Count(); ++i) {
            const QString address = list->Item(i).Address();
            SendLine(QStringLiteral("RCPT TO:<") + address + QLatin1Char('>'));
            if (Positive(ReadReply()))
                continue;
            bool proceed = false;
            if (OnAddressRejected)
                OnAddressRejected(address, LastReply(), proceed);
            if (!proceed)
                throw EServerError(LastReply());
        }
    }
    // The go-ahead for DATA is an intermediate reply such as 354, which Positive would reject.
    Require(QStringLiteral("DATA"), [](int code) { return code >= 300 && code < 400; });
    SendStream(file, true);
    // The end line needs a line start: only data without a final CR LF gets
    // one, so the server stores no empty line the message did not have.
    file.seek(qMax<qint64>(0, file.size() - 2));
    const bool endsInBreak = file.size() >= 2 && file.read(2) == "\r\n";
    if (!endsInBreak)
        SendLine(QString());
    // Only this reply tells that the server took the message, so OnMailSent waits for it.
    Require(QStringLiteral("."), &TmsSMTP::Positive);
    if (OnMailSent)
        OnMailSent();
}
