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
    Require(QStringLiteral("DATA"), [](int code) { return code >= 300 && code < 400; });
    SendStream(file, true);
    // The end line needs a line start: only data without a final CR LF gets
    // one, so the server stores no empty line the message did not have.
    file.seek(qMax<qint64>(0, file.size() - 2));
    const bool endsInBreak = file.size() >= 2 && file.read(2) == "\r\n";
    if (!endsInBreak)
        SendLine(QString());
    Require(QStringLiteral("."), &TmsSMTP::Positive);
    if (OnMailSent)
        OnMailSent();
}
