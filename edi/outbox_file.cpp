/*
 * Turns an outbox message into bytes and back, around one header struct. On the way out a builder
 * fills TOutboxFileHeader, OutboxHeaderLines cleans and orders its values, and WriteOutboxFile
 * puts them in front of the untouched payload. On the way in ReadOutboxFile loads the bytes and
 * ParseOutboxFile walks them line by line until the header ends; the rest is the payload. Both
 * directions use the same tag constants, and no state is kept between calls.
 */
#include "edi/outbox_file.h"

#include "edi/code_page.h"
#include "platform/os/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// `upper` is compared with the upper-cased line, and its length is where the value begins;
// `written` is the spelling put in the file. Both must have the same length, or a value would be
// cut at the wrong place.
struct TTag {
    const char *upper;
    const char *written;
};

constexpr TTag kRecipient{"[RECIPIENT]", "[recipient]"};
constexpr TTag kCc{"[CC]", "[CC]"};
constexpr TTag kSubject{"[SUBJECT]", "[subject]"};
constexpr TTag kAttextension{"[ATTEXTENSION]", "[attextension]"};
constexpr TTag kConttype{"[CONTTYPE]", "[conttype]"};
constexpr TTag kAttachment{"[ATTACHMENT]", "[attachment]"};

QStringList SplitAddresses(const QString &text)
{
    QStringList out;
    for (const QString &part : text.split(QLatin1Char(';'))) {
        const QString address = part.trimmed();
        if (!address.isEmpty())
            out.append(address);
    }
    return out;
}

QString OutboxName(const char *prefix, const QString &number)
{
    return QString::fromLatin1(prefix) + number + QStringLiteral(".TXT");
}

TOutboxFileHeader EdifactHeader(const QString &recipient, const QString &subject)
{
    TOutboxFileHeader header;
    header.recipient = recipient;
    header.subject = subject;
    header.attextension = QString::fromLatin1(kOutboxEdifactExtension);
    header.conttype = QString::fromLatin1(kOutboxEdifactType);
    return header;
}

} // namespace

QString OutboxHeaderValue(const QString &text)
{
    QString value = text;
    value.remove(QLatin1Char('\r'));
    value.remove(QLatin1Char('\n'));
    return value;
}

QStringList OutboxHeaderLines(const TOutboxFileHeader &header)
{
    QStringList lines;
    // Blankness is judged after cleaning, so a CC holding just CR LF is left out. The trim serves
    // that test alone: blanks around a real value are written as they are.
    auto add = [&lines](const TTag &tag, const QString &value, bool always) {
        const QString clean = OutboxHeaderValue(value);
        if (always || !clean.trimmed().isEmpty())
            lines.append(QString::fromLatin1(tag.written) + clean);
    };
    add(kRecipient, header.recipient, true);
    add(kCc, header.cc, false);
    add(kSubject, header.subject, true);
    add(kAttextension, header.attextension, false);
    add(kConttype, header.conttype, false);
    add(kAttachment, header.attachment, false);
    return lines;
}

bool TOutboxFile::IsSendable() const
{
    // The recipient is judged by its split list, so a value of "; ;" does not count although its
    // tag was present.
    return hasRecipient && hasSubject && !Recipients().isEmpty() && !header.subject.isEmpty();
}

QStringList TOutboxFile::Recipients() const
{
    return SplitAddresses(header.recipient);
}

QStringList TOutboxFile::CopyAddresses() const
{
    return SplitAddresses(header.cc);
}

// `position` marks the first byte the header has not claimed, and the payload starts there, so
// each exit from the loop must leave it right. The lines "[subject]A", "[SUBJECT]B", an empty one
// and "UNB" give subject B; the empty line moves `position` past itself and the payload begins at
// UNB.
TOutboxFile ParseOutboxFile(const QByteArray &bytes, const TOutboxParseOptions &options)
{
    TOutboxFile file;
    qsizetype position = 0;
    while (position < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', position);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        QByteArray line = bytes.mid(position, end - position);
        line.replace("\r", "");
        // The cast matters where char is signed: a byte above 127, such as an accented letter,
        // would be negative and pass for a control character. An empty line is left to the test
        // further down.
        if (options.skipBlankLead && !line.isEmpty() && static_cast<unsigned char>(line.at(0)) <= ' ') {
            // Blanks and control characters (CR aside) before the payload
            // belong to neither part.
            while (position < end &&
                   (bytes.at(position) == '\r' || static_cast<unsigned char>(bytes.at(position)) <= ' '))
                ++position;
            if (position < end)
                break;
            position = next;
            break;
        }
        if (options.lastLineNeedsLineFeed && next == bytes.size() && (bytes.isEmpty() || bytes.back() != '\n') &&
            line.startsWith('[')) {
            position = bytes.size();
            break;
        }
        if (!line.startsWith('[')) {
            // The first payload line; an empty line belongs to neither part.
            if (line.isEmpty())
                position = next;
            break;
        }
        // Tags are matched on an upper-cased copy, values come from the line as it was. Cutting
        // the converted text by the tag's byte length works because the tags are ASCII and the
        // file has one byte per character.
        const QByteArray upper = line.toUpper();
        const QString value = AnsiToText(line);
        auto matches = [&upper](const TTag &tag) { return upper.startsWith(tag.upper); };
        auto rest = [&value](const TTag &tag) { return value.mid(qsizetype(qstrlen(tag.upper))); };
        if (matches(kRecipient)) {
            file.header.recipient = rest(kRecipient);
            file.hasRecipient = true;
        } else if (matches(kCc)) {
            file.header.cc = rest(kCc);
        } else if (matches(kSubject)) {
            file.header.subject = rest(kSubject);
            file.hasSubject = true;
        } else if (matches(kAttextension)) {
            QString extension = rest(kAttextension);
            while (extension.startsWith(QLatin1Char('.')))
                extension.remove(0, 1);
            file.header.attextension = extension;
        } else if (matches(kConttype)) {
            file.header.conttype = rest(kConttype);
        } else if (matches(kAttachment)) {
            file.header.attachment = rest(kAttachment);
        } else {
            position = next;
            break;
        }
        position = next;
    }
    file.payload = bytes.mid(position);
    return file;
}

bool ReadOutboxFile(const QString &path, TOutboxFile &file)
{
    file = TOutboxFile();
    QFile input(plonix::os::ResolvePath(path));
    if (!input.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = input.readAll();
    // readAll returns what it got before a read error, so without this test half a message could
    // be parsed as a whole one.
    if (input.error() != QFileDevice::NoError)
        return false;
    file = ParseOutboxFile(bytes);
    return true;
}

bool WriteOutboxFile(const QString &path, const TOutboxFileHeader &header, const QByteArray &payload,
                     QString *errorText)
{
    // QSaveFile gives its temporary file the target's name only at commit. The failure returns
    // leave without a successful commit, so an earlier file of that name stays as it was.
    QSaveFile output(plonix::os::ResolvePath(path));
    if (!output.open(QIODevice::WriteOnly)) {
        if (errorText)
            *errorText = output.errorString();
        return false;
    }
    // Header lines are converted to the code page, the payload is appended byte for byte. No
    // separator goes between them: the reader finds the payload by its first line without "[".
    QByteArray bytes;
    for (const QString &line : OutboxHeaderLines(header))
        bytes += TextToAnsi(line) + "\r\n";
    bytes += payload;
    if (output.write(bytes) != bytes.size() || !output.commit()) {
        if (errorText)
            *errorText = output.errorString();
        return false;
    }
    return true;
}

QString DeliveryNoteOutboxName(const QString &number)
{
    return OutboxName("AANVBR-", number);
}

QString ClockMessageOutboxName(const QString &number)
{
    return OutboxName("CLOCKT-", number);
}

QString OfferOutboxName(const QString &number)
{
    return OutboxName("FEANBD-", number);
}

QString OrderResponseOutboxName(const QString &number)
{
    return OutboxName("FEORSP-", number);
}

QString DecorumOutboxName(qint64 number)
{
    // 42 becomes "D-000042.TXT". Six is a minimum width: 1234567 keeps its seven digits.
    return OutboxName("D-", QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0')));
}

QString CentralMailboxOutboxName(const QString &number)
{
    return OutboxName("QZTXMLORDER-", number);
}

bool IsOutboxFileName(const QString &fileName)
{
    // Only the part after the last dot counts, so "A.TXT.TMP" is refused.
    const QString suffix = QFileInfo(fileName).suffix().toUpper();
    return suffix == QLatin1String("EDI") || suffix == QLatin1String("TXT");
}

TOutboxFileHeader DeliveryNoteOutboxHeader(const QString &recipient, const QString &subject)
{
    return EdifactHeader(recipient, subject);
}

TOutboxFileHeader OfferOutboxHeader(const QString &recipient, const QString &supplierEdiId)
{
    return EdifactHeader(recipient, QStringLiteral("QUOTES;") + supplierEdiId);
}

TOutboxFileHeader OrderResponseOutboxHeader(const QString &recipient, const QString &supplierEdiId)
{
    return EdifactHeader(recipient, QStringLiteral("ORDRSP;") + supplierEdiId);
}

TOutboxFileHeader ClockMessageOutboxHeader(const QString &recipient, const QString &supplierEdiId)
{
    return EdifactHeader(recipient, QStringLiteral("CLOCKT;") + supplierEdiId);
}

// Not built with EdifactHeader: the attachment has its own extension and type, and the subject is
// fixed, without a supplier identification.
TOutboxFileHeader DecorumOutboxHeader(const QString &recipient)
{
    TOutboxFileHeader header;
    header.recipient = recipient;
    header.subject = QStringLiteral("DECORUM;CLS");
    header.attextension = QStringLiteral("DSF");
    header.conttype = QStringLiteral("application/dsmp");
    return header;
}

TOutboxFileHeader CentralMailboxOutboxHeader(const QString &recipient)
{
    TOutboxFileHeader header;
    header.recipient = recipient;
    header.subject = QStringLiteral("QZTXMLORDER;WQK");
    header.attextension = QStringLiteral("xml");
    header.conttype = QStringLiteral("BINARY/OCTET-STREAM");
    return header;
}
