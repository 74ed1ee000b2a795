/*
 * Builds complete mail messages as bytes, from the header lines to the encoded body. The three
 * Build functions start with the shared Headers block, add their own content headers and the blank
 * line, and then append the body. FitsSevenBit decides for EDIFACT and text messages whether the
 * body goes as it stands or through Base64Lines, while an attachment is put in base64 regardless.
 * Nothing is kept between calls, but a message built twice differs, because its Message-ID is new
 * each time.
 */
#include "apps/plonixedi/outbox_message.h"

#include "core/mail/smtp_transport.h"

#include <QUuid>

namespace plonix::edimail {

namespace {

QByteArray Address(const QString &name, const QString &address)
{
    const QString plain = SmtpEnvelopeAddress(address);
    // A blank name, or one that merely repeats the address, gives the bare address without quotes
    // or angle brackets.
    if (name.trimmed().isEmpty() || name.trimmed() == plain)
        return MailHeaderValue(plain);
    QString shown = name.trimmed();
    // The name is put between quotes below, so a quote inside it would end it too early.
    shown.remove(QLatin1Char('"'));
    return "\"" + MailHeaderValue(shown) + "\" <" + MailHeaderValue(plain) + ">";
}

QByteArray AddressList(const QStringList &addresses)
{
    QByteArray line;
    for (const QString &address : addresses) {
        // Entries without a usable address are skipped before the comma is added, so the list gets
        // no empty places.
        if (SmtpEnvelopeAddress(address).isEmpty())
            continue;
        if (!line.isEmpty())
            line += ", ";
        line += MailHeaderValue(SmtpEnvelopeAddress(address));
    }
    return line;
}

// A value for a MIME parameter: no quote, no line break, no semicolon.
QByteArray ParameterValue(const QString &text)
{
    // For example, or"der;1.edi becomes order_1.edi.
    QString value = text;
    value.remove(QLatin1Char('"'));
    value.replace(QLatin1Char(';'), QLatin1Char('_'));
    return MailHeaderValue(value);
}

// Ends after MIME-Version without the blank line, so the caller can still add its Content headers
// and must close the block itself.
QByteArray Headers(const TOutgoingMessage &message, bool replyTo)
{
    QByteArray h;
    const QDateTime date = message.date.isValid() ? message.date : QDateTime::currentDateTime();
    h += "Date: " + date.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    h += "From: " + Address(message.fromName, message.from) + "\r\n";
    if (replyTo)
        h += "Reply-To: " + Address(QString(), message.from) + "\r\n";
    h += "To: " + AddressList(message.to) + "\r\n";
    const QByteArray cc = AddressList(message.cc);
    if (!cc.isEmpty())
        h += "Cc: " + cc + "\r\n";
    h += "Subject: " + MailHeaderValue(message.subject) + "\r\n";
    const QString from = SmtpEnvelopeAddress(message.from);
    // The part after the first @ becomes the right side of the Message-ID; a sender without one
    // gets "localhost".
    const QByteArray domain = from.contains(QLatin1Char('@')) ? from.mid(from.indexOf(QLatin1Char('@')) + 1).toLatin1()
                                                              : QByteArray("localhost");
    h += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@" + domain + ">\r\n";
    h += "MIME-Version: 1.0\r\n";
    return h;
}

QByteArray Base64Lines(const QByteArray &bytes)
{
    const QByteArray encoded = bytes.toBase64();
    QByteArray out;
    // Lines of 76 characters, the MIME maximum. 100 bytes become 136 characters, so one line of 76
    // and one of 60; empty input gives no lines.
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        out += encoded.mid(i, 76) + "\r\n";
    return out;
}

}  // namespace

bool FitsSevenBit(const QByteArray &payload)
{
    // Sent as it stands, the payload must come out as it went in: 7-bit
    // text of CR LF lines (the last one ended too) that SMTP carries
    // unchanged. LF-only line ends, a last line without its end or a lone
    // CR would be changed on the way; such a payload goes base64.
    qsizetype lineLength = 0;
    for (qsizetype i = 0; i < payload.size(); ++i) {
        const auto byte = static_cast<unsigned char>(payload[i]);
        if (byte == 0 || byte > 127)
            return false;
        // A CR must have its LF next and an LF its CR before it, so "AB" with CR LF passes and
        // "AB" with LF alone does not. Neither counts towards the 998.
        if (byte == '\r') {
            if (i + 1 >= payload.size() || payload[i + 1] != '\n')
                return false;
        } else if (byte == '\n') {
            if (i == 0 || payload[i - 1] != '\r')
                return false;
            lineLength = 0;
        } else if (++lineLength > 998) {
            return false;
        }
    }
    return payload.isEmpty() || payload.endsWith("\r\n");
}

QByteArray BuildEdifactMessage(const TOutgoingMessage &message, const QString &fileName, const QByteArray &payload)
{
    const bool sevenBit = FitsSevenBit(payload);
    QByteArray bytes = Headers(message, true);
    bytes += "Content-Type: Application/EDIFACT\r\n";
    bytes += sevenBit ? "Content-Transfer-Encoding: 7BIT\r\n" : "Content-Transfer-Encoding: base64\r\n";
    bytes += "Content-Disposition: Attachment; FileName=" + ParameterValue(fileName) + "\r\n\r\n";
    bytes += sevenBit ? payload : Base64Lines(payload);
    return bytes;
}

QByteArray BuildAttachmentMessage(const TOutgoingMessage &message, const QString &fileName, const QString &contentType,
                                  const QByteArray &payload)
{
    // Base64 text has no underscore, so the "=_" at the start keeps the boundary from turning up
    // inside the encoded payload.
    const QByteArray boundary = "=_PlonixEDI_" + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
    QString type = contentType.trimmed();
    // Only a plain "type/subtype" goes into the header.
    if (type.isEmpty() || !type.contains(QLatin1Char('/')) || type.contains(QLatin1Char(';')) ||
        type.contains(QLatin1Char(' ')))
        type = QStringLiteral("application/octet-stream");
    QByteArray bytes = Headers(message, true);
    bytes += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    bytes += "This is a multi-part message in MIME format.\r\n\r\n";
    bytes += "--" + boundary + "\r\n";
    bytes += "Content-Type: " + MailHeaderValue(type) + "; name=\"" + ParameterValue(fileName) + "\"\r\n";
    bytes += "Content-Transfer-Encoding: base64\r\n";
    bytes += "Content-Disposition: attachment; filename=\"" + ParameterValue(fileName) + "\"\r\n\r\n";
    bytes += Base64Lines(payload);
    bytes += "--" + boundary + "--\r\n";
    return bytes;
}

QByteArray BuildTextMessage(const TOutgoingMessage &message, const QStringList &lines)
{
    QByteArray bytes = Headers(message, false);
    // A line that itself holds a bare line feed fails FitsSevenBit, and the whole body then goes
    // as base64.
    const QByteArray body = lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
    if (FitsSevenBit(body)) {
        bytes += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 7bit\r\n\r\n" + body;
    } else {
        bytes += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
        bytes += Base64Lines(body);
    }
    return bytes;
}

}  // namespace plonix::edimail
