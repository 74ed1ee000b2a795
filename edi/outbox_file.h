#pragma once

// The outbox file: how every message leaves the main program for the mail
// programs. The file is single-byte text (Windows-1252):
//
//   [recipient]<addresses, ";" between several>      required
//   [CC]<copy addresses, ";" between several>
//   [subject]<mail subject>                          required
//   [attextension]<extension of the attachment, no dot>
//   [conttype]<MIME type of the attachment>
//   [attachment]<full path of a further file to attach>
//   <payload: every byte after the CR LF of the last header line>
//
// Each header line is "[" tag "]" followed at once by the value and CR LF;
// tags come in this order, unused ones left out; the main program writes
// them in lower case except "CC". A header value never holds CR or LF: they
// are removed, so text from the data (a name, a subject) cannot add a line
// of its own, such as an "[attachment]" with a local path.
//
// Reading (the mail programs' contract): lines end at LF, CR is ignored; a
// line that begins with "[" and matches a tag (without regard to case) is a
// header line, and a tag given twice keeps the last value; the header ends
// at the first line that does not begin with "[" (the first payload line).
// An empty line, or a "[" line that matches no tag, also ends the header and
// belongs to neither part. A file without a recipient or a subject is not
// sent.
//
// WriteOutboxFile writes the whole file under a temporary name in the target
// folder and renames it, so a mail program never picks up half a file.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct TOutboxFileHeader {
    QString recipient;
    QString cc;
    QString subject;
    QString attextension;
    QString conttype;
    QString attachment;
};

// The value without CR and LF.
QString OutboxHeaderValue(const QString &text);
// The header lines in their order, without line ends; a blank CC,
// attextension, conttype or attachment is left out, recipient and subject
// are always written.
QStringList OutboxHeaderLines(const TOutboxFileHeader &header);

struct TOutboxFile {
    TOutboxFileHeader header;
    // Which tags were present.
    bool hasRecipient = false;
    bool hasSubject = false;
    QByteArray payload;
    // At least one recipient and a subject.
    bool IsSendable() const;
    // The recipients and copy addresses split at ";", trimmed, blanks left
    // out.
    QStringList Recipients() const;
    QStringList CopyAddresses() const;
};

// The two edges where the EDI mailbox program reads a header differently
// from the main program's contract above; both off by default.
struct TOutboxParseOptions {
    // A payload line that begins with blanks or control characters (a
    // header line that starts with a blank ends the header) starts at its
    // first other character.
    bool skipBlankLead = false;
    // A last header line without LF is not evaluated: the file ended while
    // the header was read, so the payload is empty.
    bool lastLineNeedsLineFeed = false;
};

TOutboxFile ParseOutboxFile(const QByteArray &bytes, const TOutboxParseOptions &options = {});
// False when the file cannot be read (`file` is then empty).
bool ReadOutboxFile(const QString &path, TOutboxFile &file);
// Header lines and payload as one file, written whole or not at all;
// `errorText` says why not.
bool WriteOutboxFile(const QString &path, const TOutboxFileHeader &header, const QByteArray &payload,
                     QString *errorText = nullptr);

// ---- What this program's writers put in ------------------------------------------

inline constexpr const char *kOutboxEdifactExtension = "att";
inline constexpr const char *kOutboxEdifactType = "application/EDIFACT";

// "AANVBR-" + number + ".TXT"
QString DeliveryNoteOutboxName(const QString &number);
// "CLOCKT-" + number + ".TXT"
QString ClockMessageOutboxName(const QString &number);
// "FEANBD-" + number + ".TXT", "FEORSP-" + number + ".TXT"
QString OfferOutboxName(const QString &number);
QString OrderResponseOutboxName(const QString &number);
// "D-" + the number zero-padded to 6 digits + ".TXT"
QString DecorumOutboxName(qint64 number);
// "QZTXMLORDER-" + number + ".TXT"
QString CentralMailboxOutboxName(const QString &number);
// The mail programs look only at ".EDI" and ".TXT", in either case.
bool IsOutboxFileName(const QString &fileName);

// The headers of the writers; the supplier EDI identification goes into the
// subjects of the offer, order-response and clock messages.
TOutboxFileHeader DeliveryNoteOutboxHeader(const QString &recipient, const QString &subject);
TOutboxFileHeader OfferOutboxHeader(const QString &recipient, const QString &supplierEdiId);
TOutboxFileHeader OrderResponseOutboxHeader(const QString &recipient, const QString &supplierEdiId);
TOutboxFileHeader ClockMessageOutboxHeader(const QString &recipient, const QString &supplierEdiId);
TOutboxFileHeader DecorumOutboxHeader(const QString &recipient);
TOutboxFileHeader CentralMailboxOutboxHeader(const QString &recipient);
