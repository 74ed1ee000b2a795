/*
 * Turns the raw bytes of a received mail or news article into a filled message object. Decode
 * reads the header block, lets the subclass store it, then picks a route by the headers:
 * multipart, one single attachment, a text body, or plain text with uuencoded files in it. The
 * routes share one line reader and m_line, the last line read; a method that stops at a boundary
 * leaves that line there for the next step to judge. A parser error on the way ends in
 * StoreOriginal, which attaches the untouched message. The message has to be empty at the start,
 * because DecodeParts judges by its body and attachments whether a part was already read.
 */
#include "apps/zunocomm/mail/message_decoder.h"

#include "apps/zunocomm/mail/mail_errors.h"
#include "apps/zunocomm/mail/mail_message.h"
#include "apps/zunocomm/mail/transfer_encodings.h"

#include <QBuffer>

namespace {

// Uuencoded parts are filed under kEncBase64, as the item has no encoding of its own for them;
// `uue` tells ReadContent which line decoder to use.
struct TTransfer {
    int encoding = kEnc7bit;
    bool uue = false;
};

// A missing value and others such as "8bit" or "binary" give the default, kEnc7bit, and the
// content is then taken over line by line as it stands.
TTransfer TransferOf(const QString &value)
{
    const QString lower = value.toLower();
    if (lower == u"base64")
        return {kEncBase64, false};
    if (lower.startsWith(u"x-uue"))
        return {kEncBase64, true};
    if (lower == u"quoted-printable")
        return {kEncQuotedPrintable, false};
    return {};
}

// The decoder gets its own copy of the list, so the caller's lines stay as they are and may be the
// very body the result replaces.
QByteArray QpDecodeLines(const QStringList &lines)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QStringList copy = lines;
    TQuotedPrintable(buffer, copy).Decode();
    buffer.close();
    return bytes;
}

// Either form ends a file. When "`" comes first, the "end" after it is passed over by
// DecodePlain's search for the next begin line.
bool IsUUEndLine(const QByteArray &line)
{
    return line == "`" || line.toLower() == "end";
}

}  // namespace

// Accepts CR LF, a lone CR and a lone LF as line breaks. "a\r\nb\n\nc" gives "a", "b", "" and "c";
// a break at the very end adds no further empty line, so "a\n" gives just "a".
QStringList TextToLines(const QByteArray &text)
{
    QStringList lines;
    const char *p = text.constData();
    const char *end = p + text.size();
    const char *start = p;
    while (p < end) {
        if (*p == '\r' || *p == '\n') {
            lines.append(BytesToText(QByteArray(start, p - start)));
            if (*p == '\r' && p + 1 < end && p[1] == '\n')
                ++p;
            start = ++p;
        } else {
            ++p;
        }
    }
    if (start < end)
        lines.append(BytesToText(QByteArray(start, end - start)));
    return lines;
}

// The bytes are moved into the line reader, so a message shared by WholeStream is still not
// copied.
TmsCustomDecoder::TmsCustomDecoder(QByteArray source) : m_source(std::move(source)) {}

bool TmsCustomDecoder::NextLine()
{
    return m_source.ReadLine(m_line);
}

// The empty line that ends the block is consumed, so the next NextLine gives the first line of the
// content.
void TmsCustomDecoder::ReadHeaderBlock(TmsHeaders &headers)
{
    headers.clear();
    while (NextLine() && !m_line.isEmpty())
        headers.append(BytesToText(m_line));
}

// The exact form finds the separator that opens a part. The other form also accepts lines with
// more text after the boundary, such as the closing "--b--" for the boundary "--b".
bool TmsCustomDecoder::SkipToBoundary(bool exact)
{
    while (NextLine()) {
        if (exact ? m_line == m_boundary : m_line.startsWith(m_boundary))
            return true;
    }
    return false;
}

// Matches separator and closing line alike; DecodeParts tells them apart afterwards from m_line.
bool TmsCustomDecoder::EndsPart() const
{
    return m_source.AtEnd() || m_line.startsWith(m_boundary);
}

// Only EMessageParserError leads to StoreOriginal, which is why the attachment methods turn other
// exceptions into it. The headers are applied before the try block, so a damaged message still has
// its sender and subject.
void TmsCustomDecoder::Decode()
{
    ReadHeaderBlock(m_messageHeaders);
    ApplyHeaders();
    try {
        if (FieldValue(m_messageHeaders, QStringLiteral("MIME-VERSION")).contains(u"1.0"))
            DecodeMime();
        else
            DecodePlain();
        // A line longer than the line reader's block ended the data early:
        // what was decoded is incomplete, so the original is kept whole.
        if (m_source.Truncated())
            throw EMessageParserError(QStringLiteral("Line too long"));
    } catch (const EMessageParserError &error) {
        StoreOriginal(error.Message());
    }
}

void TmsCustomDecoder::DecodeMime()
{
    // Without its Content-Type line, mail from this mailer is treated as a text body by the tests
    // below.
    if (FieldValue(m_messageHeaders, QStringLiteral("X-Mailer")) == u"V Mailsystem R #0001")
        DeleteField(m_messageHeaders, QStringLiteral("Content-Type"));
    const QString value = FieldValue(m_messageHeaders, QStringLiteral("Content-type"));
    const QString type = value.toLower();
    // Has to come before the general multipart test, which would match this type too and leave
    // m_alternative unset.
    if (type.contains(u"multipart/alternative")) {
        m_alternative = true;
        DecodeMultipart();
    } else if (type.contains(u"multipart")) {
        DecodeMultipart();
    } else if (!type.isEmpty() && !type.contains(u"text/")) {
        DecodeSinglePart();
    } else {
        // A text type that carries a name is a file sent alone and becomes an attachment; the name
        // "cc:Mail" is the exception and is read as a body.
        const QString name = HeaderParam(QStringLiteral("name"), value);
        if (!name.isEmpty() && name != u"cc:Mail")
            DecodeSinglePart();
        else
            DecodeTextBody();
    }
}

void TmsCustomDecoder::DecodeMultipart()
{
    // Boundary lines in the message carry two hyphens before the declared text: boundary="b1" is
    // searched for as "--b1".
    m_boundary = "--" + TextToBytes(HeaderParam(QStringLiteral("Boundary"),
                                                FieldValue(m_messageHeaders, QStringLiteral("Content-Type"))));
    if (!SkipToBoundary(true))
        throw EMessageParserError(QStringLiteral("Cannot find boundary"));
    DecodeFirstPart();
    DecodeParts();
}

// The first part normally becomes the message body; the parts after it are left to DecodeParts. A
// part that is itself multipart/alternative is entered, and its own first part is read in its
// place.
void TmsCustomDecoder::DecodeFirstPart()
{
    ReadHeaderBlock(m_partHeaders);
    QString partType = FieldValue(m_partHeaders, QStringLiteral("Content-Type"));
    if (HeaderParam(QStringLiteral("CharSet"), partType).toLower() == u"iso-2022-jp")
        Message().SetCharSet(csISO2022jp);
    if (partType.toLower().contains(u"multipart/alternative")) {
        // Keeps the outer boundary for DecodeParts, which returns to it when the nested group
        // ends. From here on m_boundary is the inner one.
        m_nestedAlternative = true;
        m_outerBoundary = m_boundary;
        m_boundary = "--" + TextToBytes(HeaderParam(QStringLiteral("boundary"), partType));
        if (!SkipToBoundary(true))
            throw EMessageParserError(QStringLiteral("Cannot find boundary"));
        ReadHeaderBlock(m_partHeaders);
        partType = FieldValue(m_partHeaders, QStringLiteral("Content-Type"));
    }
    const QString transfer = FieldValue(m_partHeaders, QStringLiteral("Content-Transfer-Encoding")).toLower();
    // The character set must already be set here, because Base64 is also used for Japanese text,
    // which belongs in the body. For anything else, body and attachments stay empty, and
    // DecodeParts takes that as the sign to use the headers already read.
    if (transfer == u"base64" && Message().CharSet() != csISO2022jp) {
        // Not text: the part becomes the first attachment.
        m_partHeaders.append(QStringLiteral("Content-Transfer-Encoding: Base64"));
        return;
    }
    QStringList &body = Message().Body();
    body.clear();
    if (transfer == u"quoted-printable")
        Message().SetCharSet(csISO8859);
    // Both lines are compared in full below, so a text line that merely begins with the boundary
    // stays in the body.
    const QByteArray closing = m_boundary + "--";
    if (transfer != u"base64") {
        while (NextLine() && m_line != m_boundary && m_line != closing)
            body.append(BytesToText(m_line));
        // An empty first part gets one empty line, so that the body does not look unread to
        // DecodeParts.
        if (body.isEmpty())
            body.append(QString());
        if (transfer == u"quoted-printable")
            body = TextToLines(QpDecodeLines(body));
    } else {
        QByteArray bytes;
        while (NextLine() && !m_line.startsWith(m_boundary)) {
            if (!m_line.isEmpty())
                bytes += Base64DecodeLine(m_line);
        }
        body = TextToLines(bytes);
    }
    // The message had this one part only. Reading on to the end makes DecodeParts start with
    // nothing to do, and the part's type becomes the type of the message.
    if (m_line == closing) {
        Message().SetContentType(MediaType(partType));
        while (NextLine()) {
        }
    } else if (m_source.AtEnd()) {
        throw EMessageParserError(QStringLiteral("Cannot find boundary"));
    }
}

// A sender's name that names no file once its folder part is gone ("a/",
// ".", "..") is no name: the attachment gets one of ours, as a nameless one
// does, so it can be saved.
QString TmsCustomDecoder::UsableName(const QString &name)
{
    const QString last = FileNameWithoutDirectory(name).trimmed();
    return last.isEmpty() || last == u"." || last == u".." ? QString() : name;
}

// The number is the count of attachments so far, so the first nameless one is "att.0", or "_alt.0"
// within alternatives. ContentType relies on the "_alt." prefix to recognise
// multipart/alternative.
QString TmsCustomDecoder::GeneratedName()
{
    const QString prefix = (m_nestedAlternative || m_alternative) ? QStringLiteral("_alt.") : QStringLiteral("att.");
    return prefix + QString::number(Message().Attachments().Count());
}

// Reads lines into the item by its transfer encoding, which must therefore be set before the call.
// With `toBoundary` the reading stops at a boundary line and leaves it in m_line; a single part
// has no boundary and runs to the end of the message.
void TmsCustomDecoder::ReadContent(TmsAttItem &item, bool uue, bool toBoundary)
{
    auto ended = [&]() { return toBoundary ? EndsPart() : m_source.AtEnd(); };
    QByteArray &data = item.Data();
    if (item.TransferEncoding() == kEncBase64) {
        qsizetype begin = -1;
        qsizetype end = -1;
        qsizetype size = 0;
        while (NextLine() && !ended()) {
            if (m_line.isEmpty())
                continue;
            if (uue) {
                // The frame lines of a uuencoded file hold no data and would be decoded as if they
                // did.
                if (IsUUBeginLine(m_line) || IsUUEndLine(m_line))
                    continue;
                data += UUDecodeLine(m_line);
            } else {
                // Every line is decoded now, so a damaged one still sends the
                // mail to "original.eml", but the bytes are not kept: the
                // attachment stays in the message and is decoded again when
                // it is saved or read, which spares a copy as large as the
                // attachment (received files run to tens of megabytes).
                KeepInterfaceAlive();
                m_scratch.resize(Base64DecodedRoom(m_line.size()));
                size += Base64DecodeInto(m_line.constData(), m_line.size(), m_scratch.data());
                // The range runs from the first non-empty line to the last one read before the
                // boundary. Empty lines inside it do no harm, since the item skips them too when
                // it decodes, and so arrives at the same `size`.
                if (begin < 0)
                    begin = m_source.LineStart();
                end = m_source.LineEnd();
            }
        }
        // A part without any data line keeps its empty bytes and gets no source.
        if (begin >= 0)
            item.SetBase64Source(m_source.Data(), begin, end, size);
    } else if (item.TransferEncoding() == kEncQuotedPrintable) {
        QStringList lines;
        while (NextLine() && !ended())
            lines.append(BytesToText(m_line));
        data += QpDecodeLines(lines);
    } else {
        // Each line is given CR LF, whatever break it had in the message.
        while (NextLine() && !ended()) {
            data += m_line;
            data += "\r\n";
        }
    }
}

void TmsCustomDecoder::DecodeParts()
{
    bool done = m_source.AtEnd();
    while (!done) {
        // With body and attachments both empty, DecodeFirstPart has read a part's headers but left
        // its content, so those headers are used as they are. After a Base64 PDF as first part,
        // the attachment count is 1 and the next round reads new headers.
        if (!Message().Body().isEmpty() || Message().Attachments().Count() > 0)
            ReadHeaderBlock(m_partHeaders);
        try {
            auto item = std::make_unique<TmsAttItem>();
            QString value = FieldValue(m_partHeaders, QStringLiteral("Content-type"));
            if (value.isEmpty())
                value = QStringLiteral("text/plain");
            const QString media = MediaType(value);
            item->SetContentType(media);
            QString name = UsableName(HeaderParam(QStringLiteral("name"), value));
            if (!name.isEmpty()) {
                item->SetFileName(name);
                // SetFileName has just put the extension's type in place of the declared one. That
                // is wanted for "report.pdf" sent as application/octet-stream, but a part declared
                // as HTML stays HTML whatever its name.
                if (media.toLower() == u"text/html")
                    item->SetContentType(QStringLiteral("text/html"));
            }
            const TTransfer transfer =
                TransferOf(FieldValue(m_partHeaders, QStringLiteral("Content-Transfer-Encoding")));
            // Set after the name, because SetFileName picks an encoding too: "notes.txt" sent in
            // Base64 would otherwise be read as quoted-printable.
            item->SetTransferEncoding(transfer.encoding);
            if (name.isEmpty()) {
                name = UsableName(HeaderParam(QStringLiteral("filename"),
                                              FieldValue(m_partHeaders, QStringLiteral("Content-Disposition"))));
                const bool generated = name.isEmpty();
                if (generated)
                    name = GeneratedName();
                item->SetFileName(name);
                item->SetTransferEncoding(transfer.encoding);
                // A name like "att.2" has the extension "2", which the type table does not know,
                // so the declared type is put back. A name from Content-Disposition keeps the type
                // of its extension.
                if (generated && !media.isEmpty())
                    item->SetContentType(media);
            }
            ReadContent(*item, transfer.uue, true);
            Message().Attachments().AddItem(std::move(item));
        } catch (const EMessageParserError &) {
            // Caught first so that its own text reaches StoreOriginal instead of the general one
            // below.
            throw;
        } catch (const std::exception &) {
            throw EMessageParserError(QStringLiteral("Error decoding the attachment"));
        }
        const QByteArray closing = m_boundary + "--";
        done = m_line == closing || m_source.AtEnd();
        // The end of a nested group returns to the outer boundary. Clearing the flag also makes
        // later nameless parts "att." instead of "_alt.", unless the whole message is alternative.
        // A missing outer boundary is a parser error.
        if (done && m_nestedAlternative) {
            m_nestedAlternative = false;
            m_boundary = m_outerBoundary;
            if (!SkipToBoundary(false))
                throw EMessageParserError(QStringLiteral("Cannot find closing boundary"));
            done = false;
        }
    }
}

// The whole message is one attachment, described by the message's own headers. Unlike in
// DecodeParts, the declared type is set after the name and so wins over the extension.
void TmsCustomDecoder::DecodeSinglePart()
{
    const QString value = FieldValue(m_messageHeaders, QStringLiteral("Content-type"));
    if (value.isEmpty())
        throw EMessageParserError(QStringLiteral("Missing required field: Content-Type"));
    try {
        auto item = std::make_unique<TmsAttItem>();
        const QString media = MediaType(value);
        QString name = UsableName(HeaderParam(QStringLiteral("name"), value));
        // An empty name changes nothing here; the block below then finds or makes one.
        item->SetFileName(name);
        item->SetContentType(media);
        const TTransfer transfer =
            TransferOf(FieldValue(m_messageHeaders, QStringLiteral("Content-Transfer-Encoding")));
        item->SetTransferEncoding(transfer.encoding);
        if (name.isEmpty()) {
            name = UsableName(HeaderParam(QStringLiteral("filename"),
                                          FieldValue(m_messageHeaders, QStringLiteral("Content-Disposition"))));
            if (name.isEmpty())
                name = GeneratedName();
            item->SetFileName(name);
            item->SetTransferEncoding(transfer.encoding);
            item->SetContentType(media);
        }
        ReadContent(*item, transfer.uue, false);
        Message().Attachments().AddItem(std::move(item));
    } catch (const EMessageParserError &) {
        throw;
    } catch (const std::exception &) {
        throw EMessageParserError(QStringLiteral("Error decoding the attachment"));
    }
}

// Reads the lines as they come and decodes them at the end, when it is known whether a uuencoded
// file is among them. Base64 text is not searched for one.
void TmsCustomDecoder::DecodeTextBody()
{
    const QString value = FieldValue(m_messageHeaders, QStringLiteral("Content-Type"));
    const QString media = MediaType(value).toLower();
    // Recorded because ContentType returns the stored type for a body without attachments; other
    // text types are not taken over.
    if (media == u"text/html" || media == u"text/rtf")
        Message().SetContentType(media);
    const QString transfer = FieldValue(m_messageHeaders, QStringLiteral("Content-Transfer-Encoding")).toLower();
    bool qp = transfer == u"quoted-printable";
    if (!qp)
        qp = FieldValue(m_messageHeaders, QStringLiteral("X-MIME-Autoconverted")).contains(u"quoted-printable");
    const bool base64 = transfer == u"base64";
    if (HeaderParam(QStringLiteral("CharSet"), value).toLower() == u"iso-2022-jp")
        Message().SetCharSet(csISO2022jp);
    if (qp)
        Message().SetCharSet(csISO8859);
    QStringList &body = Message().Body();
    body.clear();
    bool uuBegin = false;
    if (!base64) {
        while (NextLine()) {
            body.append(BytesToText(m_line));
            if (IsUUBeginLine(m_line)) {
                uuBegin = true;
                break;
            }
        }
    }
    // The text holds a uuencoded file, so the lines gathered so far are dropped and the message is
    // read again from its top. DecodePlain then finds the text before the begin line and the file
    // itself in their proper order.
    if (uuBegin) {
        m_source.Rewind();
        body.clear();
        ReadHeaderBlock(m_messageHeaders);
        ApplyHeaders();
        DecodePlain();
        return;
    }
    if (qp) {
        body = TextToLines(QpDecodeLines(body));
    } else if (base64) {
        QByteArray bytes;
        while (NextLine()) {
            if (!m_line.isEmpty())
                bytes += Base64DecodeLine(m_line);
        }
        body = TextToLines(bytes);
    }
}

// Text up to the first begin line goes into the body, and each uuencoded file becomes an
// attachment. Without a begin line the whole content is body and the encoding stays as it was.
void TmsCustomDecoder::DecodePlain()
{
    QStringList &body = Message().Body();
    bool inFile = false;
    // When inFile is set, m_line already holds the next begin line, and reading another would lose
    // it.
    while (inFile || NextLine()) {
        if (!inFile && !IsUUBeginLine(m_line)) {
            body.append(BytesToText(m_line));
            continue;
        }
        inFile = false;
        Message().SetEncoding(meUU);
        try {
            auto item = std::make_unique<TmsAttItem>();
            QString name = UsableName(UUFileName(m_line));
            if (name.isEmpty())
                name = GeneratedName();
            item->SetFileName(name);
            // The end line is left in m_line and not decoded. A file cut off before it is kept
            // with the lines that were there.
            while (NextLine() && !IsUUEndLine(m_line)) {
                if (!m_line.isEmpty())
                    item->Data() += UUDecodeLine(m_line);
            }
            Message().Attachments().AddItem(std::move(item));
        } catch (const std::exception &) {
            throw EMessageParserError(QStringLiteral("Error decoding the attachment"));
        }
        // Looks only for a further begin line; the lines passed on the way do not go into the
        // body.
        while (NextLine()) {
            if (IsUUBeginLine(m_line)) {
                inFile = true;
                break;
            }
        }
    }
}

// Adds the notice below whatever text was already decoded, and attachments finished before the
// error stay in the list too.
void TmsCustomDecoder::StoreOriginal(const QString &text)
{
    QStringList &body = Message().Body();
    body.append(QStringLiteral("The following error has been occured while processing the message:"));
    body.append(text);
    body.append(QStringLiteral("The original message will be stored as an attachment"));
    auto item = std::make_unique<TmsAttItem>();
    item->SetFileName(QStringLiteral("original.eml"));
    item->SetTransferEncoding(kEnc7bit);
    item->SetContentType(QStringLiteral("message/rfc822"));
    // Holds the complete source, headers included, as it was received.
    item->Data() = m_source.Data();
    Message().Attachments().AddItem(std::move(item));
}

// Decode calls this as soon as the header block is read, ahead of any content.
void TmsMessageDecoder::ApplyHeaders()
{
    Message().ReadHeaders(MessageHeaders());
}

void TmsArticleDecoder::ApplyHeaders()
{
    Message().ReadHeaders(MessageHeaders());
}
