#pragma once

// The envelope files of PlonixEDI: a small key-and-value text beside a
// message file.
//
// Format: Windows-1252, one entry per line, every line (the last too) ended
// by CR LF, each line the key padded with blanks to 14 characters, "=",
// four blanks and the value ("%-14s=    %s"; an empty value leaves the four
// blanks). Keys are upper case.
//
// Send envelope (beside a payload in the outbox, named after the outbox
// file with the account's send-envelope extension): REFERENCE "EDI-bericht",
// TIME, PRIORITY "N", SENSITIVITY "N", SUBJECT, FROM, TO (the first
// recipient), SIZE (empty), CNT_DIR (the payload's folder followed by "\"),
// TYPE "A", CNT_FILE; then, when there are any, CC (the other recipients and
// the copy addresses, ";" between them), and for a payload of another type
// than EDIFACT EDIFACT "N" with CONTTYPE (the type to mail it as).
//
// Receive envelope (beside each stored file, named after it in upper case
// with the receive-envelope extension, "MSG" when blank): REFERENCE
// "Envelop bij attachment", TIME, PRIORITY, SENSITIVITY, SUBJECT, TO
// (empty), SIZE (empty), CNT_DIR, TYPE, CNT_FILE (in its own case),
// REPLY_TO (the Reply-To addresses joined by ";"), and FROM: the sender's
// address, so that the reader can tell whose Reply-To it follows.
//
// CNT_DIR is the folder as this system spells it ("/" between folders),
// with the "\" at its end that readers join CNT_FILE to; readers take it
// back through the path rule, which refuses a Windows path.
//
// Files are written whole under a temporary name and renamed.

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace plonix::edimail {

// One line in the envelope's layout (without its line end).
QString EnvelopeLine(const QString &key, const QString &value);
// "dd-MM-yy hh:mm", the day and time as the envelopes carry them.
QString EnvelopeTime(const QDateTime &moment);

// The folder as CNT_DIR carries it: without its trailing "/", then "\".
QString EnvelopeFolderValue(const QString &folder);

struct TSendEnvelope {
    QString subject;
    QString from;
    QString to;
    QString cntDir;
    QString cntFile;
    QString cc;
    // "Y", or empty when the envelope has no EDIFACT line: EDIFACT mode.
    QString edifact;
    QString contType;
    bool EdifactMode() const { return edifact.isEmpty() || edifact == QLatin1String("Y"); }
};

// Writes the send envelope, replacing a file of that name. False with the
// reason when it cannot be written.
bool WriteSendEnvelope(const QString &envelopePath, const QString &payloadPath, const QString &subject,
                       const QString &sender, const QString &firstRecipient, const QDateTime &moment,
                       const QString &cc = QString(), const QString &contType = QString(), QString *error = nullptr);

// Reads a send envelope: for each line the key is the text before the first
// "=" (trimmed, upper case), the value the text after it (trimmed); the
// first line of a key counts. False when the file cannot be read.
bool ReadSendEnvelope(const QString &envelopePath, TSendEnvelope &envelope);

// The payload path of an envelope: CNT_DIR through the path rule, then
// CNT_FILE. Throws plonix::os::WindowsPathError for a Windows CNT_DIR.
QString EnvelopePayloadPath(const TSendEnvelope &envelope);

// The receive envelope's name for a stored file name: the name in upper
// case with its extension replaced by "." + extension ("MSG" when blank).
QString ReceiveEnvelopeName(const QString &storedFileName, const QString &extension);

// Writes the receive envelope for `storedFileName` in `folder`.
bool WriteReceiveEnvelope(const QString &folder, const QString &storedFileName, const QString &extension,
                          const QString &subject, const QStringList &replyTo, const QString &from,
                          const QDateTime &moment, QString *envelopeName = nullptr);

}  // namespace plonix::edimail
