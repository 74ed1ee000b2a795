#pragma once

// The SMTP client of ZunoComm: greets with EHLO and, when the server offers
// STARTTLS, switches to TLS (TagSocket::StartTls) and greets again; a
// server that refuses EHLO gets HELO (a bare HELO when it refuses the one
// with a host name). Then per message MAIL FROM, one RCPT TO per address of
// Recipients, CC and BCC, DATA, the encoded message and the end line. No
// authentication: a server without TLS is refused only when the
// requirement is "TLSVereist=Ja".
//
// The message is encoded into a temporary file first (removed in every
// case); while it is sent every line that begins with "." gets one more in
// front. The end line follows the data directly when the data ends in CR LF
// (the encoder's always does), so the server receives exactly the encoded
// message. A rejected recipient raises EServerError unless OnAddressRejected
// sets Proceed.

#include "apps/zunocomm/mail/mail_base.h"

#include <QPointer>

class TmsMessage;

class TmsSMTP : public TmsMailBase {
public:
    explicit TmsSMTP(QObject *parent = nullptr);

    TmsMessage *MailMessage() const { return m_message; }
    void SetMailMessage(TmsMessage *message) { m_message = message; }

    void Open() override;
    void Login() override;
    void Quit() override;
    void SendMessage();

    std::function<void()> OnPrepare;
    std::function<void()> OnSending;
    std::function<void()> OnMailSent;
    std::function<void(const QString &address, const QString &serverReply, bool &proceed)> OnAddressRejected;

private:
    static bool Positive(int code) { return code >= 200 && code < 300; }
    void Require(const QString &command, bool (*accept)(int));

    TmsMessage *m_message = nullptr;
};
