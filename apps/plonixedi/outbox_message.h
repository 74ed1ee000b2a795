#pragma once

// The MIME messages PlonixEDI mails, built byte for byte here and handed to
// the mail layer whole (core/mail/prepared_mail.h).
//
// EDIFACT form (an envelope in EDIFACT mode): one part, "Content-Type:
// Application/EDIFACT", "Content-Transfer-Encoding: 7BIT", "MIME-Version:
// 1.0" and "Content-Disposition: Attachment; FileName=<name>"; the body is
// the payload's lines with CR LF. A payload that 7BIT cannot carry (a byte
// above 127 or a NUL, or a line over 998 characters: an EDIFACT file
// without line breaks) goes in the same part as base64, so no byte changes.
//
// Attachment form (any other content type): multipart/mixed with the
// payload as a base64 attachment of that type under its file name.
//
// Text form (the info mail, the support notice): text/plain in UTF-8,
// quoted-printable when it needs to be.
//
// Headers: Date, From (with the display name when there is one),
// Reply-To (EDIFACT and attachment form), To, Cc when there are copy
// addresses, Subject (RFC 2047 for text outside ASCII), Message-ID. No
// header value can break its line.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace plonix::edimail {

struct TOutgoingMessage {
    QString fromName;
    QString from;
    QStringList to;
    QStringList cc;
    QString subject;
    QDateTime date;
};

// True when the payload can go as 7BIT lines unchanged.
bool FitsSevenBit(const QByteArray &payload);

QByteArray BuildEdifactMessage(const TOutgoingMessage &message, const QString &fileName, const QByteArray &payload);
QByteArray BuildAttachmentMessage(const TOutgoingMessage &message, const QString &fileName, const QString &contentType,
                                  const QByteArray &payload);
QByteArray BuildTextMessage(const TOutgoingMessage &message, const QStringList &lines);

}  // namespace plonix::edimail
