/*
 * Turns a mail or article object into the bytes of an Internet message on a QIODevice. Encode
 * rewinds the stream, lets the derived class write its address and subject lines, then picks one
 * body layout, which adds the content headers, the empty line that ends the header block and the
 * content. The parts share the stream, the message and a long-line flag computed at construction.
 * SetStream therefore has to come before Encode, and the message must outlive the encoder, which
 * holds a reference to it.
 */
#include "apps/zunocomm/mail/message_encoder.h"

#include "apps/zunocomm/mail/mail_message.h"
#include "apps/zunocomm/mail/message_decoder.h"
#include "apps/zunocomm/mail/transfer_encodings.h"

#include <QBuffer>
#include <QDateTime>
#include <QIODevice>
#include <QRandomGenerator>

namespace {

// Holds the replaceable boundary generator in a function-local static, created empty on first use
// and shared by all encoders in the process. The non-const reference lets SetBoundarySource assign
// to it.
std::function<QByteArray()> &BoundarySource()
{
    static std::function<QByteArray()> source;
    return source;
}

// Any value other than the two named ones becomes "7bit", which matches the default case of
// WriteAttachmentData, where lines go out unencoded. The two switches have to change together, or
// the header would misdescribe the data.
QString EncodingName(int encoding)
{
    switch (encoding) {
    case kEncBase64: return QStringLiteral("Base64");
    case kEncQuotedPrintable: return QStringLiteral("Quoted-Printable");
    default: return QStringLiteral("7bit");
    }
}

// A header value stays on its line: a CR or LF in a subject or a name
// would start a header line of its own.
QString OneLine(QString text)
{
    // Each character is replaced separately, so a CR LF pair becomes two spaces.
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QString Quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Keeps local folder names out of the message. The tests for "_alt.", "_htmbody.htm" and
// "_rtfbody.rtf" also rely on the bare name.
QString BareName(const TmsAttItem &item)
{
    return FileNameWithoutDirectory(item.FileName());
}

QStringList QpEncode(const QByteArray &bytes)
{
    // QBuffer takes a pointer to a non-const array, so the const input is copied first.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QStringList lines;
    TQuotedPrintable(buffer, lines).Encode();
    return lines;
}

}  // namespace

void TmsEncoderInternal::SetBoundarySource(std::function<QByteArray()> source)
{
    BoundarySource() = std::move(source);
}

QByteArray NewBoundary()
{
    // The source is asked anew on each call; a nested multipart draws two boundaries.
    if (BoundarySource())
        return BoundarySource()();
    // The seed mixes the clock's milliseconds with a number from the system generator, so two
    // calls in the same millisecond do not simply repeat the same seed.
    QRandomGenerator random(static_cast<quint32>(QDateTime::currentMSecsSinceEpoch()) ^
                            QRandomGenerator::system()->generate());
    QByteArray boundary;
    for (int i = 0; i < 8; ++i)
        boundary.append(static_cast<char>('0' + random.bounded(9)));
    return boundary;
}

TmsCustomEncoder::TmsCustomEncoder(TmsCustomMessage &message) : m_message(message)
{
    // One line above the limit is enough to switch the text to quoted-printable; a line of exactly
    // kShortTextLength still counts as short. The body is examined here and not again, so it
    // should be complete before the encoder is built.
    for (const QString &line : message.Body()) {
        if (line.size() > kShortTextLength) {
            m_longLines = true;
            break;
        }
    }
}

// Callers wrap literals in QByteArray to pick this overload, which writes the bytes without any
// text conversion.
void TmsCustomEncoder::WriteLine(const QByteArray &line)
{
    m_stream->write(line);
    m_stream->write("\r\n", 2);
}

void TmsCustomEncoder::WriteLine(const QString &line)
{
    WriteLine(TextToBytes(line));
}

QString TmsCustomEncoder::DisplayName(const QString &name, bool quote) const
{
    QString result = OneLine(name);
    // A full stop is not allowed in a bare display name, so J. Smith becomes "J. Smith" with the
    // quotes included. A name that already contains a quote is left alone, as a second pair around
    // it would break the quoting.
    if (quote && result.contains(QLatin1Char('.')) && !result.contains(QLatin1Char('"')))
        result = Quoted(result);
    if (m_message.CharSet() == csISO2022jp && m_message.Encoding() == meMIME)
        result = EncodeHeaderWord(result);
    return result;
}

QString TmsCustomEncoder::FromLine(bool quoteNames)
{
    return QStringLiteral("From:     ") + DisplayName(m_message.Sender().Name(), quoteNames) + QStringLiteral(" <") +
           OneLine(m_message.Sender().Address()) + QLatin1Char('>');
}

void TmsCustomEncoder::WriteOwnHeaders()
{
    // Works on a copy, since the message itself must stay unchanged. The names removed are mostly
    // those the encoder writes itself, which would otherwise appear twice. BCC is removed too but
    // not written again, so those recipients stay out of the output.
    TmsHeaders headers = m_message.Headers();
    for (const char *name : {"From", "To", "CC", "BCC", "Return-Receipt-To", "X-Priority", "Subject", "Mime-Version",
                             "Content-Type", "X-Encoding", "Content-Transfer-Encoding"}) {
        // Every line of that name goes, not only the first.
        for (;;) {
            const qsizetype before = headers.size();
            DeleteField(headers, QString::fromLatin1(name));
            if (headers.size() == before)
                break;
        }
    }
    for (const QString &line : std::as_const(headers)) {
        // An empty line would end the header block early.
        if (!line.isEmpty())
            WriteLine(line);
    }
}

QStringList TmsCustomEncoder::EncodeBody()
{
    // This condition has to mirror WriteTextPartHeaders: ISO-8859 text or any long line means
    // quoted-printable, everything else goes out as it stands under a 7bit header.
    if (m_message.CharSet() != csISO8859 && !m_longLines)
        return m_message.Body();
    QByteArray text;
    for (const QString &line : m_message.Body()) {
        text += TextToBytes(line);
        text += "\r\n";
    }
    return QpEncode(text);
}

void TmsCustomEncoder::WriteTextPartHeaders()
{
    if (m_message.CharSet() == csISO8859) {
        WriteLine(QByteArray("Content-Type: text/plain; charset=\"iso-8859-1\""));
        WriteLine(QByteArray("Content-Transfer-Encoding: quoted-printable"));
        return;
    }
    WriteLine(m_message.CharSet() == csISO2022jp ? QByteArray("Content-Type: text/plain; charset=\"iso-2022-jp\"")
                                                 : QByteArray("Content-Type: text/plain; charset=\"us-ascii\""));
    WriteLine(m_longLines ? QByteArray("Content-Transfer-Encoding: quoted-printable")
                          : QByteArray("Content-Transfer-Encoding: 7bit"));
}

void TmsCustomEncoder::WriteAttachmentData(const TmsAttItem &item)
{
    const QByteArray &data = item.Data();
    switch (item.TransferEncoding()) {
    case kEncBase64: {
        qsizetype pos = 0;
        // 57 bytes give 76 Base64 characters, the longest line MIME allows. A block shorter than
        // 57 ends the loop: 100 bytes give blocks of 57 and 43, while 114 bytes give 57, 57 and a
        // final empty one.
        for (;;) {
            const QByteArray block = data.mid(pos, 57);
            pos += block.size();
            WriteLine(Base64EncodeLine(block));
            if (block.size() < 57)
                break;
        }
        break;
    }
    case kEncQuotedPrintable:
        for (const QString &line : QpEncode(data))
            WriteLine(line);
        break;
    default:
        // Splitting into lines gives every line a CR LF ending, whatever breaks the data had: "a",
        // LF, "b", LF is written as two lines, each ended by CR LF.
        for (const QString &line : TextToLines(data))
            WriteLine(line);
        break;
    }
}

void TmsCustomEncoder::Encode()
{
    m_stream->seek(0);
    WriteHeaders();
    if (m_message.Encoding() == meUU) {
        EncodeUU();
        return;
    }
    const QString type = m_message.ContentType();
    const QString lower = type.toLower();
    if (m_message.Attachments().Count() == 0 && type != u"multipart/mixed" && lower != u"multipart/alternative") {
        // A content type of its own (one read from a received HTML mail, say)
        // with nothing attached: the body is all there is to send.
        EncodeTextOnly();
    } else if (type == u"multipart/mixed") {
        EncodeMultipart(false);
    } else if (type != u"text/plain") {
        // Messages without attachments were handled above, except for the multipart types, so the
        // special and single-attachment layouts can rely on Item(0).
        if (m_message.Body().isEmpty() && (lower == u"text/html" || lower == u"text/rtf" ||
                                           lower == u"application/x-gm-impdata" || lower == u"application/edifact"))
            EncodeSpecialBody(lower);
        else if (lower != u"multipart/alternative")
            EncodeSingleAttachment();
        else
            EncodeMultipart(true);
    } else if (m_message.Attachments().Count() > 0) {
        EncodeSingleAttachment();
    } else {
        EncodeTextOnly();
    }
}

void TmsCustomEncoder::EncodeTextOnly()
{
    WriteTextPartHeaders();
    WriteLine(QByteArray());
    for (const QString &line : EncodeBody())
        WriteLine(line);
}

void TmsCustomEncoder::EncodeSingleAttachment()
{
    const TmsAttItem &item = m_message.Attachments().Item(0);
    const QString name = BareName(item);
    const QString lower = name.toLower();
    // A lone HTML or RTF body file is sent as the message's content itself, so its internal file
    // name and the attachment disposition are left out.
    const bool special = m_message.Attachments().Count() == 1 && (lower == u"_htmbody.htm" || lower == u"_rtfbody.rtf");
    if (special)
        WriteLine(lower == u"_htmbody.htm" ? QByteArray("Content-Type: text/html") : QByteArray("Content-Type: text/rtf"));
    else
        WriteLine(QStringLiteral("Content-Type: ") + item.ContentType() + QStringLiteral("; name=") + Quoted(name));
    WriteLine(QStringLiteral("Content-Transfer-Encoding: ") + EncodingName(item.TransferEncoding()));
    if (!special)
        WriteLine(QStringLiteral("Content-Disposition: attachment; filename=") + Quoted(name));
    WriteLine(QByteArray());
    WriteAttachmentData(item);
}

void TmsCustomEncoder::EncodeSpecialBody(const QString &contentType)
{
    QString line;
    if (contentType == u"text/html")
        line = QStringLiteral("Content-Type: text/html");
    else if (contentType == u"application/x-gm-impdata")
        line = QStringLiteral("Content-Type: application/x-gm-impdata");
    else if (contentType == u"application/edifact")
        line = QStringLiteral("Content-Type: Application/EDIFACT");
    else
        line = QStringLiteral("Content-Type: text/rtf");
    if (m_message.CharSet() != csUSASCII)
        line += QStringLiteral("; charset=\"iso-8859-1\"");
    WriteLine(line);
    // The header follows the content type, but WriteAttachmentData follows the item's own
    // TransferEncoding. The item must therefore carry the matching encoding: quoted-printable for
    // HTML and RTF, 7bit for the other two.
    const bool sevenBit = contentType == u"application/x-gm-impdata" || contentType == u"application/edifact";
    WriteLine(sevenBit ? QByteArray("Content-Transfer-Encoding: 7bit")
                       : QByteArray("Content-Transfer-Encoding: quoted-printable"));
    // The empty body encodes to one empty line, which ends the header block.
    WriteLine(QByteArray());
    WriteAttachmentData(m_message.Attachments().Item(0));
}

void TmsCustomEncoder::EncodeMultipart(bool alternative)
{
    const TmsAttList &attachments = m_message.Attachments();
    const int count = attachments.Count();
    const QString firstName = count > 0 ? BareName(attachments.Item(0)).toLower() : QString();
    bool firstIsHtml = count > 0 && m_message.Body().isEmpty() && firstName == u"_htmbody.htm";
    bool firstIsRtf = count > 0 && m_message.Body().isEmpty() && firstName == u"_rtfbody.rtf";

    QByteArray boundary = NewBoundary();
    WriteLine(QStringLiteral("Content-Type: ") + m_message.ContentType() + QStringLiteral("; boundary=") +
              Quoted(BytesToText(boundary)));
    WriteLine(QByteArray());
    // Text before the first delimiter is a preamble, which MIME readers skip.
    WriteLine(QByteArray("This is a multipart message in MIME format"));
    WriteLine(QByteArray());
    WriteLine("--" + boundary);

    bool nested = false;
    QByteArray outer;
    // Attachments named "_alt." are other forms of the text, so they share an inner
    // multipart/alternative with it. With a body, "_alt.1" and "pic.gif", the order is: outer
    // delimiter, inner header, inner delimiter, text, inner delimiter, "_alt.1", inner end, outer
    // delimiter, "pic.gif", outer end.
    if (count > 0 && firstName.startsWith(u"_alt.") && !alternative) {
        nested = true;
        outer = boundary;
        boundary = NewBoundary();
        WriteLine("Content-Type:  multipart/alternative; boundary=\"" + boundary + '"');
        WriteLine(QByteArray("Content-Transfer-Encoding: 7bit"));
        WriteLine(QByteArray());
        WriteLine("--" + boundary);
    }
    if (!m_message.Body().isEmpty()) {
        WriteTextPartHeaders();
        WriteLine(QByteArray());
        for (const QString &line : EncodeBody())
            WriteLine(line);
        // The line break just before a delimiter belongs to the delimiter, so this extra one lets
        // the text keep its own last break.
        WriteLine(QByteArray());
        WriteLine("--" + boundary);
    }
    for (int i = 0; i < count; ++i) {
        const TmsAttItem &item = attachments.Item(i);
        // The first attachment needs no delimiter here, because one was already written above,
        // either after the text or directly after the multipart header.
        if (i > 0) {
            WriteLine(QByteArray());
            WriteLine("--" + boundary);
            firstIsHtml = false;
            firstIsRtf = false;
        }
        // Alternatives and a leading HTML or RTF body are content to display, so they get no name
        // or disposition. Once the inner multipart closes, nested is false and later items are
        // named again.
        const bool named = !(alternative || nested || firstIsHtml || firstIsRtf);
        QString type = QStringLiteral("Content-Type: ") + item.ContentType();
        if (named)
            type += QStringLiteral("; name=") + Quoted(BareName(item));
        WriteLine(type);
        WriteLine(QStringLiteral("Content-Transfer-Encoding: ") + EncodingName(item.TransferEncoding()));
        if (named)
            WriteLine(QStringLiteral("Content-Disposition: attachment; filename=") + Quoted(BareName(item)));
        WriteLine(QByteArray());
        WriteAttachmentData(item);
        WriteLine(QByteArray());
        if (i == count - 1) {
            WriteLine("--" + boundary + "--");
        } else if (nested && !BareName(attachments.Item(i + 1)).toLower().startsWith(u"_alt.")) {
            WriteLine("--" + boundary + "--");
            nested = false;
            boundary = outer;
        }
    }
}

void TmsCustomEncoder::EncodeUU()
{
    // The uuencode layout has no content headers, so this empty line directly ends the header
    // block.
    WriteLine(QByteArray());
    for (const QString &line : m_message.Body())
        WriteLine(line);
    const TmsAttList &attachments = m_message.Attachments();
    for (int i = 0; i < attachments.Count(); ++i) {
        const TmsAttItem &item = attachments.Item(i);
        WriteLine(QByteArray());
        WriteLine(QStringLiteral("begin 600 ") + BareName(item));
        qsizetype pos = 0;
        for (;;) {
            // 45 bytes are a full uuencode line of 60 characters plus the length character. As
            // with Base64, a shorter block ends the loop, so 90 bytes give 45, 45 and an empty
            // block before the closing lines.
            const QByteArray block = item.Data().mid(pos, 45);
            pos += block.size();
            WriteLine(UUEncodeLine(block, static_cast<int>(block.size())));
            if (block.size() < 45)
                break;
        }
        WriteLine(QByteArray("`"));
        WriteLine(QByteArray("end"));
    }
}

TmsMessageEncoder::TmsMessageEncoder(TmsMessage &message) : TmsCustomEncoder(message), m_mail(message) {}

void TmsMessageEncoder::WriteAddressHeader(const QString &label, const TmsAddressList &list)
{
    if (list.Count() == 0)
        return;
    // Pads the label to ten columns, as in FromLine. Further addresses start with ten spaces, and
    // that leading white space makes them continuation lines of the same header field.
    const QString padded = QString(label + QLatin1Char(':')).leftJustified(10, QLatin1Char(' '));
    for (int i = 0; i < list.Count(); ++i) {
        const TmsMailAddress &address = list.Item(i);
        QString line = (i == 0 ? padded : QString(10, QLatin1Char(' '))) + DisplayName(address.Name(), true) +
                       QStringLiteral(" <") + OneLine(address.Address()) + QLatin1Char('>');
        if (i + 1 < list.Count())
            line += QLatin1Char(',');
        WriteLine(line);
    }
}

// Must not write an empty line at the end: Encode still adds the content headers to this block.
// Normal priority produces no X-Priority line.
void TmsMessageEncoder::WriteHeaders()
{
    WriteLine(FromLine(true));
    WriteAddressHeader(QStringLiteral("To"), m_mail.Recipients());
    WriteAddressHeader(QStringLiteral("CC"), m_mail.CC());
    if (m_mail.ReturnReceipt())
        WriteLine(QStringLiteral("Return-Receipt-To: <") + m_mail.Sender().Address() + QLatin1Char('>'));
    if (m_mail.Priority() == ptLow)
        WriteLine(QByteArray("X-Priority: 5"));
    else if (m_mail.Priority() == ptHigh)
        WriteLine(QByteArray("X-Priority: 1"));
    WriteOwnHeaders();
    if (!m_mail.Subject().isEmpty())
        WriteLine(QStringLiteral("Subject: ") + DisplayName(m_mail.Subject(), false));
    if (m_mail.Encoding() == meMIME)
        WriteLine(QByteArray("Mime-Version: 1.0"));
}

TmsArticleEncoder::TmsArticleEncoder(TmsArticle &article) : TmsCustomEncoder(article), m_article(article) {}

void TmsArticleEncoder::WriteHeaders()
{
    // Article names are passed unquoted, so a name with a full stop stays as it is, unlike in
    // mail.
    WriteLine(FromLine(false));
    WriteLine(QStringLiteral("Newsgroups: ") + OneLine(m_article.NewsGroups()));
    WriteOwnHeaders();
    if (!m_article.Subject().isEmpty())
        WriteLine(QStringLiteral("Subject:  ") + OneLine(m_article.Subject()));
    if (m_article.Encoding() == meMIME)
        WriteLine(QByteArray("Mime-Version: 1.0"));
}
