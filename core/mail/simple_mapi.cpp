/*
 * Builds a mail record from plain texts and hands it to one process-wide transport, which is
 * created as the SMTP one on first use if none was installed. SendMapiMail drives the path: build,
 * send, one retry with session flags, then a message window on failure. The transport slot has no
 * lock, and the reference SendMapiMail holds is valid only while nobody replaces the transport.
 */
#include "core/mail/simple_mapi.h"

#include "core/general/file_functions.h"
#include "core/message_windows.h"
#include "core/mail/smtp_transport.h"

#include <exception>

namespace {

const QString kSmtpPrefix = QStringLiteral("SMTP:");

std::unique_ptr<TMailTransport> &InstalledTransport()
{
    static std::unique_ptr<TMailTransport> transport;
    return transport;
}

TMailTransport &CurrentTransport()
{
    auto &installed = InstalledTransport();
    if (!installed)
        installed = std::make_unique<TSmtpMailTransport>();
    return *installed;
}

// Only spaces count as blank: empty text passes, a tab does not.
bool IsBlankText(const QString &text)
{
    for (QChar c : text) {
        if (c != QLatin1Char(' '))
            return false;
    }
    return true;
}

} // namespace

TMailTransport::~TMailTransport() = default;

std::unique_ptr<TMailTransport> SetMailTransport(std::unique_ptr<TMailTransport> transport)
{
    auto previous = std::move(InstalledTransport());
    InstalledTransport() = std::move(transport);
    // The built-in transport is made again on demand; a caller gets back
    // only what it (or another caller) installed.
    if (dynamic_cast<TSmtpMailTransport *>(previous.get()))
        previous.reset();
    return previous;
}

QString WithSmtpPrefix(const QString &address)
{
    if (address.startsWith(kSmtpPrefix, Qt::CaseInsensitive))
        return address;
    return kSmtpPrefix + address;
}

// Trims on both sides of the prefix: " smtp: a@b " gives a@b.
QString WithoutSmtpPrefix(const QString &address)
{
    QString text = address.trimmed();
    if (text.startsWith(kSmtpPrefix, Qt::CaseInsensitive))
        text = text.mid(kSmtpPrefix.size()).trimmed();
    return text;
}

TMapiMessage BuildMapiMessage(const QString &sender, const QString &recipient, const QString &cc,
                              const QString &subject, const QString &body,
                              const QStringList &attachments, int addressWidth)
{
    TMapiMessage message;
    message.subject = subject;
    message.noteText = body;
    message.flags = 0;
    message.originator = {TMapiRecipientClass::Originator, sender, sender};

    // The recipient is added even when blank. It then becomes a bare "SMTP:", which the SMTP
    // transport strips to nothing and, without a copy address, answers with
    // kMapiInvalidRecipients.
    const QString to = WithSmtpPrefix(recipient);
    message.recipients.push_back({TMapiRecipientClass::To, to, to});
    if (!IsBlankText(cc)) {
        const QString copy = WithSmtpPrefix(cc);
        message.recipients.push_back({TMapiRecipientClass::Cc, copy, copy});
    }

    const std::uint32_t nowhere = addressWidth == 16 ? 0xFFFFu : 0xFFFFFFFFu;
    for (const QString &path : attachments) {
        if (IsBlankText(path))
            continue;
        message.attachments.push_back({nowhere, path, QString()});
    }
    return message;
}

bool SendMapiMail(const QString &sender, const QString &recipient, const QString &cc,
                  const QString &subject, const QString &body,
                  const QStringList &attachments, int addressWidth)
{
    // Codes of 0 and below count as success. An exception in the first try leaves this at
    // kMapiFailure and skips the retry; one in the retry keeps the first code, so a login failure
    // still shows as 3.
    int result = kMapiFailure;
    try {
        const TMapiMessage message =
            BuildMapiMessage(sender, recipient, cc, subject, body, attachments, addressWidth);
        TMailTransport &transport = CurrentTransport();
        result = transport.SendMail(message, 0);
        if (result > kMapiSuccess)
            result = transport.SendMail(message, kMapiLogonUi | kMapiNewSession | kMapiDialog);
    } catch (const std::exception &error) {
        // A log that cannot be written must not keep the message window from appearing.
        try {
            WriteLogLine(QStringLiteral("Mail: ") + QString::fromLocal8Bit(error.what()));
        } catch (const std::exception &) {
        }
        if (result < 1)
            result = kMapiFailure;
    }
    if (result < 1)
        return true;
    ShowMessageWindow(QStringLiteral("Mapi-Mail Niet goed verstuurd, foutcode ") + QString::number(result), 0);
    return false;
}
