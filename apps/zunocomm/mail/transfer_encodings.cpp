/*
 * Converts between raw bytes and the text forms used in mail: Base64, quoted-printable, uuencode
 * and encoded header words. The Base64 and UU coders pack characters into 24-bit groups and unpack
 * them again, while quoted-printable works per paragraph through a stream and a string list.
 * Header words are built on the Base64 and quoted-printable line coders. The line coders first
 * call KeepInterfaceAlive, which may run event handlers; Base64DecodeInto does not. Bad Base64 or
 * UU characters and oversized paragraphs are reported by exception.
 */
#include "apps/zunocomm/mail/transfer_encodings.h"

#include "apps/zunocomm/mail/mail_errors.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QIODevice>

#include <array>

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kHexDigits[] = "0123456789ABCDEF";

[[noreturn]] void InvalidCharacter()
{
    throw EMessageParserError(QStringLiteral("Invalid Character"));
}

[[noreturn]] void ParagraphTooLarge()
{
    throw EMailCoderError(QStringLiteral("Paragraph is too large"));
}

// Padding yields 0 so that it can pass through the bit packing; Base64DecodeInto takes the surplus
// bytes off afterwards.
int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    if (c == '=')
        return 0;
    InvalidCharacter();
}

// Base64DecodeInto's table of Base64Value: -1 for a character outside the
// alphabet, "=" counting as 0.
constexpr auto kBase64Values = [] {
    std::array<signed char, 256> values{};
    // A negative filler lets the decoder test four characters at once by their sign.
    values.fill(-1);
    for (int i = 0; i < 64; ++i)
        values[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<signed char>(i);
    values['='] = 0;
    return values;
}();

// Gives -1 instead of throwing, because the quoted-printable decoder keeps a malformed escape as
// plain text.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Both blank and backtick stand for 0, as encoders differ in which they write; "!" to "_" give 1
// to 63.
int UUValue(char c)
{
    if (c == '`' || c == ' ')
        return 0;
    if (c >= '!' && c <= '_')
        return c - 32;
    InvalidCharacter();
}

// Zero becomes a backtick rather than a blank, so a line does not end in blanks that transport
// could strip.
char UUChar(int value)
{
    return value == 0 ? '`' : static_cast<char>(value + 32);
}

}  // namespace

// The timer is shared by all callers, so a run of short lines costs one event pass per 20 ms or
// more. The first call with an application present processes events at once. Handlers can run
// inside this call, so callers should not hold half-changed state across it.
void KeepInterfaceAlive()
{
    static QElapsedTimer since;
    if (!QCoreApplication::instance())
        return;
    if (since.isValid() && since.elapsed() < 20)
        return;
    QCoreApplication::processEvents();
    // Restarted after the events are handled, so time spent in handlers does not count towards the
    // next interval.
    since.start();
}

QByteArray Base64DecodeLine(const QByteArray &text)
{
    QByteArray out;
    Base64DecodeAppend(text, out);
    return out;
}

// Whole groups of four go through the table, a short last group through Base64Value, and trailing
// "=" is subtracted at the end. "QUI=" gives 16, 20, 8, 0, packed as 0x414200: three bytes are
// written, one pad comes off and "AB" remains.
qsizetype Base64DecodeInto(const char *text, qsizetype size, char *out)
{
    const auto *read = reinterpret_cast<const unsigned char *>(text);
    char *write = out;
    qsizetype i = 0;
    for (; i + 4 <= size; i += 4) {
        const int a = kBase64Values[read[i]];
        const int b = kBase64Values[read[i + 1]];
        const int c = kBase64Values[read[i + 2]];
        const int d = kBase64Values[read[i + 3]];
        // One -1 makes the OR negative; this must be tested before the values are shifted
        // together.
        if ((a | b | c | d) < 0)
            InvalidCharacter();
        const quint32 bits = static_cast<quint32>(a << 18 | b << 12 | c << 6 | d);
        write[0] = static_cast<char>(bits >> 16);
        write[1] = static_cast<char>(bits >> 8);
        write[2] = static_cast<char>(bits);
        write += 3;
    }
    if (i < size) {
        // A short last group (a line that is not a whole number of groups)
        // gives the bytes its characters hold; one character alone holds
        // none.
        const qsizetype n = size - i;
        quint32 bits = 0;
        for (qsizetype k = 0; k < 4; ++k)
            bits = (bits << 6) | static_cast<quint32>(k < n ? Base64Value(text[i + k]) : 0);
        // A lone character holds 6 bits, less than one byte, so "QUJDQ" is refused, while "QUJ"
        // gives two bytes and "QQ" one.
        if (n == 1)
            InvalidCharacter();
        for (qsizetype k = 0; k < n - 1; ++k)
            *write++ = static_cast<char>((bits >> (16 - 8 * k)) & 0xFF);
    }
    // Only "=" at the very end counts; inside the line it stays as zero bits. The cap matters for
    // "====", which writes 3 bytes but has 4 pads and must give length 0.
    qsizetype length = write - out;
    qsizetype pads = 0;
    for (qsizetype j = size - 1; j >= 0 && text[j] == '='; --j)
        ++pads;
    return length - qMin(pads, length);
}

void Base64DecodeAppend(const QByteArray &text, QByteArray &out)
{
    KeepInterfaceAlive();
    // Taken after the events have run, so that the offset matches the buffer as it is now.
    const qsizetype start = out.size();
    // Grows to the upper bound first and cuts back to the real length: 6 characters reserve 6
    // bytes, though at most 4 are written.
    out.resize(start + Base64DecodedRoom(text.size()));
    try {
        out.truncate(start + Base64DecodeInto(text.constData(), text.size(), out.data() + start));
    } catch (...) {
        // A refused line leaves the buffer as it was before the call, without partly decoded
        // bytes.
        out.truncate(start);
        throw;
    }
}

QByteArray Base64EncodeLine(const QByteArray &bytes)
{
    KeepInterfaceAlive();
    QByteArray out;
    const int size = static_cast<int>(bytes.size());
    out.reserve((size + 2) / 3 * 4);
    for (int i = 0; i < size; i += 3) {
        const int n = qMin(3, size - i);
        quint32 bits = 0;
        for (int k = 0; k < 3; ++k)
            bits = (bits << 8) | (k < n ? static_cast<quint8>(bytes[i + k]) : 0u);
        // n bytes need n + 1 characters: the single byte "A" gives "QQ", which the padding loop
        // completes to "QQ==".
        for (int k = 0; k <= n; ++k)
            out.append(kBase64Alphabet[(bits >> (18 - 6 * k)) & 0x3F]);
    }
    while (out.size() % 4 != 0)
        out.append('=');
    return out;
}

// Replaces encoded words one per pass, from the left. The charset name is not used: decoded bytes
// become one character each.
QString DecodeHeaderWords(const QString &input)
{
    QString text = input;
    // Where the search for the next "=?" starts: a word that does not decode
    // stays as it came and the search goes on after it.
    qsizetype from = 0;
    // Every pass removes or passes one "=?", but a decoded word may bring new
    // ones; the bound keeps a crafted header from looping for long.
    for (int pass = 0; pass < 1000; ++pass) {
        const qsizetype start = text.indexOf(QLatin1String("=?"), from);
        if (start < 0)
            break;
        qsizetype end = start + 2;
        for (;;) {
            end = text.indexOf(QLatin1String("?="), end);
            if (end < 0)
                break;
            // A "?=" right after "?B" or "?Q" is the separator followed by data that starts with
            // "=", not the end of the word. In "=?x?Q?=41?=" the first match is passed over and
            // the second closes the word.
            const QStringView before = QStringView(text).mid(end - 2, 2);
            if (end - 2 >= start + 2 && (before == u"?B" || before == u"?Q")) {
                ++end;
                continue;
            }
            break;
        }
        // A word without an end drops everything from its "=?" on.
        if (end < 0) {
            text.truncate(start);
            break;
        }
        const QString inner = text.mid(start + 2, end - start - 2);
        QString decoded;
        const qsizetype q1 = inner.indexOf(QLatin1Char('?'));
        if (q1 >= 0) {
            // For "x?B?QUJD" the rest is "B?QUJD": its first character picks the decoder, in
            // either case, and the data follows the next "?".
            const QString rest = inner.mid(q1 + 1);
            const QChar letter = rest.isEmpty() ? QChar() : rest[0].toUpper();
            const qsizetype q2 = rest.indexOf(QLatin1Char('?'));
            const QByteArray encoded = q2 >= 0 ? TextToBytes(rest.mid(q2 + 1)) : QByteArray();
            try {
                if (letter == QLatin1Char('B'))
                    decoded = BytesToText(Base64DecodeLine(encoded));
                else if (letter == QLatin1Char('Q'))
                    decoded = BytesToText(QPDecodeLine(encoded));
            } catch (const EMessageParserError &) {
                // A damaged word in a header must not make the whole mail
                // unreadable: it is kept undecoded.
                from = end + 2;
                continue;
            }
        }
        // Trimming the remainder removes blanks after the word, so neighbouring words join, but
        // also the blank before ordinary text.
        text = text.left(start) + decoded + text.mid(end + 2).trimmed();
        // Works on the whole text, so once a word is replaced, underscores outside it become
        // blanks too.
        text.replace(QLatin1Char('_'), QLatin1Char(' '));
        from = 0;
    }
    return text;
}

QString EncodeHeaderWord(const QString &text)
{
    // Character 27 is the escape that opens an ISO-2022-JP sequence; text that does not start with
    // it is returned unchanged.
    if (text.isEmpty() || text[0].unicode() != 27)
        return text;
    return QStringLiteral("=?ISO-2022-JP?B?") + BytesToText(Base64EncodeLine(TextToBytes(text))) +
           QStringLiteral("?=");
}

QByteArray QPDecodeLine(const QByteArray &text)
{
    QStringList lines{BytesToText(text)};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    TQuotedPrintable(buffer, lines).Decode();
    buffer.close();
    // Decode ends a hard line in CR LF, which is cut off again here along with anything behind it.
    const qsizetype cr = bytes.indexOf("\r\n");
    return cr >= 0 ? bytes.left(cr) : bytes;
}

// Splits the stream into paragraphs, and each paragraph into pieces that end in a soft break
// except the last.
void TQuotedPrintable::Encode()
{
    const QByteArray data = m_stream.readAll();
    const qsizetype size = data.size();
    qsizetype pos = 0;
    do {
        KeepInterfaceAlive();
        // One paragraph: up to a break, which swallows one more break byte
        // (CR LF, LF CR, CR CR and LF LF are one break). The stream's very
        // last byte always belongs to the paragraph.
        const qsizetype start = pos;
        qsizetype end = pos;
        while (pos < size) {
            const char c = data[pos];
            // The look-ahead keeps a break in the final byte as data: "regel\n" becomes
            // "regel=0A".
            if ((c == '\r' || c == '\n') && pos + 1 < size) {
                end = pos;
                ++pos;
                if (data[pos] == '\r' || data[pos] == '\n')
                    ++pos;
                break;
            }
            ++pos;
            end = pos;
        }
        const QByteArray paragraph = data.mid(start, end - start);
        if (paragraph.size() > kQpParagraphSize - 1)
            ParagraphTooLarge();
        if (paragraph.isEmpty()) {
            m_lines.append(QString());
            // In a do-while loop this goes to the condition, so an empty stream yields exactly one
            // empty line.
            continue;
        }
        qsizetype s = 0;
        const qsizetype length = paragraph.size();
        while (s < length) {
            qsizetype cut;
            bool last = false;
            if (length - s <= kQpPieceLength) {
                cut = length;
                last = true;
            } else {
                // Looks back from the limit for a blank, which then opens the next piece. With 60
                // letters, a blank and 10 more letters, the cut moves from 65 to 60. Without a
                // blank the piece is cut at 65 characters.
                cut = s + kQpPieceLength;
                qsizetype q = cut;
                while (q > s && paragraph[q] != ' ')
                    --q;
                if (q > s)
                    cut = q;
                else
                    cut = s + kQpPieceLength;
            }
            QByteArray line;
            line.reserve((cut - s) * 3 + 1);
            for (qsizetype i = s; i < cut; ++i) {
                const auto b = static_cast<quint8>(paragraph[i]);
                // Tabs and other control bytes are escaped, blanks are not. If all 65 bytes need
                // three characters, the line with its soft break is 196 long, within
                // kShortTextLength.
                if (b < 32 || b == '=' || b >= 128) {
                    line.append('=');
                    line.append(kHexDigits[b >> 4]);
                    line.append(kHexDigits[b & 0x0F]);
                } else {
                    line.append(static_cast<char>(b));
                }
            }
            if (!last)
                line.append('=');
            m_lines.append(BytesToText(line));
            s = cut;
        }
    } while (pos < size);
}

// Collects soft-broken lines in one buffer and writes it out at each hard line end.
void TQuotedPrintable::Decode()
{
    QByteArray paragraph;
    for (const QString &text : std::as_const(m_lines)) {
        KeepInterfaceAlive();
        const QByteArray line = TextToBytes(text);
        QByteArray decoded;
        decoded.reserve(line.size());
        const qsizetype size = line.size();
        // A soft break is the line's own last "=", not one that an escape
        // like "=3D" produced.
        const bool soft = size > 0 && line[size - 1] == '=' &&
                          !(size >= 3 && line[size - 3] == '=' && HexValue(line[size - 2]) >= 0 &&
                            HexValue(line[size - 1]) >= 0);
        const qsizetype limit = soft ? size - 1 : size;
        for (qsizetype i = 0; i < limit; ++i) {
            // An "=" without two hex digits after it is copied as it stands, so "a=ZZ=4" comes
            // through unchanged.
            if (line[i] == '=' && i + 2 < limit && HexValue(line[i + 1]) >= 0 && HexValue(line[i + 2]) >= 0) {
                decoded.append(static_cast<char>(HexValue(line[i + 1]) * 16 + HexValue(line[i + 2])));
                i += 2;
            } else {
                decoded.append(line[i]);
            }
        }
        // A paragraph has no limit here: received mail holds long ones
        // (HTML, EDIFACT without line breaks), and the whole message is in
        // memory anyway.
        paragraph.append(decoded);
        if (soft)
            continue;
        // A line whose decoded bytes end in 0x1A gets no line break after it.
        if (decoded.isEmpty() || decoded.back() != '\x1A')
            paragraph.append("\r\n");
        m_stream.write(paragraph);
        paragraph.clear();
    }
    // Reached with data when the last line ended in a soft break; that text is written without CR
    // LF.
    if (!paragraph.isEmpty())
        m_stream.write(paragraph);
}

// Needs more than 8 characters, "begin" in any case and three characters after it that parse as a
// number. "beginning of the text" fails because "nin" is no number.
bool IsUUBeginLine(const QByteArray &line)
{
    if (line.size() <= 8 || line.left(5).toUpper() != "BEGIN")
        return false;
    const QByteArray rest = line.mid(5).trimmed().left(3);
    bool ok = false;
    rest.toInt(&ok);
    return ok && rest.size() == 3;
}

QString UUFileName(const QByteArray &line)
{
    // "begin 644 " is 10 characters, so the name is taken from a fixed position and a three-digit
    // mode is assumed.
    const QByteArray rest = line.mid(10);
    if (rest.startsWith('"')) {
        // Quotes allow blanks in the name; without a closing quote the name is empty.
        const qsizetype close = rest.indexOf('"', 1);
        return close < 0 ? QString() : BytesToText(rest.mid(1, close - 1));
    }
    const qsizetype space = rest.indexOf(' ');
    return BytesToText(space < 0 ? rest : rest.left(space));
}

// The first character gives the byte count and the rest is read in groups of four. "#86)C" has
// count 3 and values 24, 22, 9, 35, packed as 0x616263, which is "abc".
QByteArray UUDecodeLine(const QByteArray &line)
{
    KeepInterfaceAlive();
    if (line.isEmpty())
        return {};
    const int count = UUValue(line[0]);
    QByteArray out;
    out.reserve(count + 3);
    const qsizetype size = line.size();
    for (qsizetype i = 1; i < size && out.size() < count; i += 4) {
        quint32 bits = 0;
        for (int k = 0; k < 4; ++k)
            bits = (bits << 6) | static_cast<quint32>(i + k < size ? UUValue(line[i + k]) : 0);
        out.append(static_cast<char>((bits >> 16) & 0xFF));
        out.append(static_cast<char>((bits >> 8) & 0xFF));
        out.append(static_cast<char>(bits & 0xFF));
    }
    // Cuts the surplus of the last group, or fills a line that was too short with zero bytes, so
    // the result has exactly the announced length.
    out.resize(count, '\0');
    return out;
}

QByteArray UUEncodeLine(const QByteArray &bytes, int count)
{
    KeepInterfaceAlive();
    // Clamped to the bytes present and to 45, the most a line takes here; 45 bytes give 60
    // characters after the count.
    count = qBound(0, count, static_cast<int>(qMin<qsizetype>(45, bytes.size())));
    QByteArray out;
    out.append(UUChar(count));
    for (int i = 0; i < count; i += 3) {
        const int n = qMin(3, count - i);
        quint32 bits = 0;
        for (int k = 0; k < 3; ++k)
            bits = (bits << 8) | (k < n ? static_cast<quint8>(bytes[i + k]) : 0u);
        // A short last group gets n + 1 characters and no filler: "abcd" gives 1 + 4 + 2 = 7.
        // UUDecodeLine reads the absent ones as 0.
        for (int k = 0; k <= n; ++k)
            out.append(UUChar(static_cast<int>((bits >> (18 - 6 * k)) & 0x3F)));
    }
    return out;
}
