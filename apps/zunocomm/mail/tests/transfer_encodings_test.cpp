// The coders against the published formats (Python's base64, quopri and
// binascii as the independent side), the limits the MIME coders rely on and
// the two stream classes.

#include "apps/zunocomm/mail/line_stream.h"
#include "apps/zunocomm/mail/mail_errors.h"
#include "apps/zunocomm/mail/tests/python_support.h"
#include "apps/zunocomm/mail/transfer_encodings.h"

#include <QBuffer>
#include <QFileInfo>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using zunocomm_test::RunPython;

namespace {

QByteArray RandomBytes(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    for (char &c : bytes)
        c = static_cast<char>(random.bounded(256));
    return bytes;
}

QStringList QpEncodeBytes(const QByteArray &bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QStringList lines;
    TQuotedPrintable(buffer, lines).Encode();
    return lines;
}

QByteArray QpDecodeLines(QStringList lines)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    TQuotedPrintable(buffer, lines).Decode();
    return bytes;
}

QByteArray Joined(const QStringList &lines)
{
    QByteArray out;
    for (const QString &line : lines)
        out += TextToBytes(line) + "\r\n";
    return out;
}

}  // namespace

// Every length of one Base64 line (0 to 57 bytes) against Python's coder,
// both ways.
TEST(TransferEncodingsTest, Base64LinesMatchPythonBothWays)
{
    QByteArray input;
    QByteArray ours;
    QList<QByteArray> originals;
    for (int size = 0; size <= 57; ++size) {
        const QByteArray bytes = RandomBytes(size, 7 + size);
        originals.append(bytes);
        input += bytes.toHex() + "\n";
        ours += Base64EncodeLine(bytes) + "\n";
    }
    bool ok = false;
    const QByteArray python = RunPython(
        QStringLiteral("import sys,base64\n"
                       "for h in sys.stdin.read().split('\\n')[:-1]:\n"
                       "    print(base64.b64encode(bytes.fromhex(h)).decode())"),
        input, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ours, python);
    const QList<QByteArray> lines = python.split('\n');
    for (int size = 0; size <= 57; ++size)
        EXPECT_EQ(Base64DecodeLine(lines[size]), originals[size]) << "size " << size;
    EXPECT_EQ(Base64EncodeLine(RandomBytes(57, 1)).size(), 76);
}

TEST(TransferEncodingsTest, Base64RejectsCharactersOutsideTheAlphabet)
{
    for (const char *bad : {"QUJD*A==", "QU JD", "QUJD\t"}) {
        try {
            Base64DecodeLine(bad);
            ADD_FAILURE() << bad;
        } catch (const EMessageParserError &error) {
            EXPECT_EQ(error.Message(), QStringLiteral("Invalid Character"));
        }
    }
}

// Lines that are not whole, padded groups: a short last group gives the
// bytes its characters hold, a lone last character and any byte outside the
// alphabet are refused, "=" inside a line counts as 0 and only the "=" at
// the end take bytes off.
TEST(TransferEncodingsTest, Base64LinesOfOddShapes)
{
    struct Case {
        QByteArray line;
        QByteArray bytes;  // ignored when refused
        bool refused;
    };
    const Case cases[] = {
        {"QUJD", "ABC", false},
        {"QUI=", "AB", false},
        {"QQ==", "A", false},
        {"QUJ", "AB", false},
        {"QQ", "A", false},
        {"QUJDREVG", "ABCDEF", false},
        {"QQ==QUJD", QByteArray("A\0\0ABC", 6), false},
        {"====", "", false},
        {"", "", false},
        {"QUJDQ", {}, true},
        {"QUJD=", {}, true},
        {"Q", {}, true},
        {"QUJ\xFF", {}, true},
        {"\xC3\xA9QUJ", {}, true},
        {"QU-D", {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        if (c.refused) {
            EXPECT_THROW(Base64DecodeLine(c.line), EMessageParserError);
            continue;
        }
        EXPECT_EQ(Base64DecodeLine(c.line), c.bytes);
        // Appended after what a buffer holds, the same bytes.
        QByteArray out("vooraf");
        Base64DecodeAppend(c.line, out);
        EXPECT_EQ(out, "vooraf" + c.bytes);
    }
}

// Text with CR LF breaks, 8-bit characters, "=" and long paragraphs: what we
// encode Python decodes to the same bytes, and what Python encodes we decode.
TEST(TransferEncodingsTest, QuotedPrintableRoundTripsWithPython)
{
    const QByteArray text = QByteArray("Geachte kweker,\r\n\r\nPrijs = 12,50 \xE9\xE8 per stuk\r\n") +
                            QByteArray(150, 'x') + "\r\n" + QByteArray("woord ").repeated(40) + "einde";
    const QStringList ours = QpEncodeBytes(text);
    for (const QString &line : ours)
        EXPECT_LE(line.size(), 76 * 3) << line.toStdString();
    bool ok = false;
    const QByteArray decodedByPython = RunPython(
        QStringLiteral("import sys,quopri\nsys.stdout.buffer.write(quopri.decodestring(sys.stdin.buffer.read()))"),
        Joined(ours), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(decodedByPython, text + "\r\n");

    // Python's lines break at LF; each decoded line ends in CR LF here.
    QByteArray textLf = text;
    textLf.replace("\r\n", "\n");
    const QByteArray encodedByPython = RunPython(
        QStringLiteral("import sys,quopri\nsys.stdout.buffer.write(quopri.encodestring(sys.stdin.buffer.read()))"),
        textLf, &ok);
    ASSERT_TRUE(ok);
    QStringList lines;
    for (const QByteArray &line : encodedByPython.split('\n'))
        lines.append(BytesToText(line));
    EXPECT_EQ(QpDecodeLines(lines), text + "\r\n");
}

// The program's own choices: 65-character pieces cut at a blank, the
// stream's last byte always in the paragraph, breaks that swallow one more
// break byte.
TEST(TransferEncodingsTest, QuotedPrintableEncodeTable)
{
    struct Case {
        const char *name;
        QByteArray input;
        QStringList lines;
    };
    const QString letters65(65, QLatin1Char('a'));
    const Case cases[] = {
        {"100 letters", QByteArray(100, 'a'), {letters65 + QLatin1Char('='), QString(35, QLatin1Char('a'))}},
        {"ends in LF", "regel\n", {QStringLiteral("regel=0A")}},
        {"CR LF breaks keep the empty line", "a\r\n\r\nb", {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {"LF LF is one break", "a\n\nb", {QStringLiteral("a"), QStringLiteral("b")}},
        {"cut before the blank", QByteArray(60, 'a') + " bbbbbbbbbb",
         {QString(60, QLatin1Char('a')) + QLatin1Char('='), QStringLiteral(" bbbbbbbbbb")}},
        {"tab, equals and 8-bit", "a\tb=c\xFF", {QStringLiteral("a=09b=3Dc=FF")}},
        {"empty stream gives one empty line", "", {QString()}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QpEncodeBytes(c.input), c.lines) << c.name;
}

TEST(TransferEncodingsTest, QuotedPrintableDecodeKeepsAnEscapedEqualsAtTheLineEnd)
{
    // "=3D" at the end of a line is a character, not a soft break.
    EXPECT_EQ(QpDecodeLines({QStringLiteral("a=3D"), QStringLiteral("b")}), QByteArray("a=\r\nb\r\n"));
    EXPECT_EQ(QpDecodeLines({QStringLiteral("zacht="), QStringLiteral("vervolg")}), QByteArray("zachtvervolg\r\n"));
    EXPECT_EQ(QpDecodeLines({QStringLiteral("a=ZZ=4")}), QByteArray("a=ZZ=4\r\n"));
    EXPECT_EQ(QPDecodeLine("caf=E9"), QByteArray("caf\xE9"));
}

// The encoder keeps its paragraph buffer; the decoder used to refuse a
// received paragraph of 24 KB or more, which sent the whole mail aside.
TEST(TransferEncodingsTest, AParagraphOverTheBufferIsRefusedWhenEncodedAndDecodedWhole)
{
    const QByteArray big(30000, 'x');
    try {
        QpEncodeBytes(big);
        ADD_FAILURE() << "encoded";
    } catch (const EMailCoderError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Paragraph is too large"));
    }
    EXPECT_NO_THROW(QpEncodeBytes(QByteArray(24575, 'x')));
    // As one line, and as soft-broken lines of 76 with an escape in each.
    QStringList lines;
    QByteArray expected;
    for (int i = 0; i < 500; ++i) {
        lines << QStringLiteral("%1=3D").arg(QString(72, QLatin1Char('a' + i % 26))) + QLatin1Char('=');
        expected += QByteArray(72, char('a' + i % 26)) + '=';
    }
    lines << QStringLiteral("einde");
    expected += "einde\r\n";
    EXPECT_EQ(QpDecodeLines({BytesToText(big)}), big + "\r\n");
    EXPECT_EQ(QpDecodeLines(lines), expected);
}

TEST(TransferEncodingsTest, UULinesDecodeWithPython)
{
    QByteArray input;
    for (const int size : {1, 2, 3, 4, 44, 45}) {
        const QByteArray bytes = RandomBytes(size, 100 + size);
        const QByteArray line = UUEncodeLine(bytes, size);
        EXPECT_EQ(line.size(), 1 + (size == 45 ? 60 : (size * 4 + 2) / 3)) << size;
        EXPECT_EQ(UUDecodeLine(line), bytes) << size;
        input += line + "\n" + bytes.toHex() + "\n";
    }
    bool ok = false;
    const QByteArray answer = RunPython(
        QStringLiteral("import sys,binascii\n"
                       "l=sys.stdin.read().split('\\n')\n"
                       "for i in range(0,len(l)-1,2):\n"
                       "    print(binascii.a2b_uu(l[i]).hex()==l[i+1])"),
        input, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(answer, QByteArray("True\n").repeated(6));
    // Python's own lines (with filler characters) decode here too.
    const QByteArray python = RunPython(QStringLiteral("import binascii\nprint(binascii.b2a_uu(b'Kwekerij',backtick=True).decode(),end='')"));
    EXPECT_EQ(UUDecodeLine(python.trimmed()), QByteArray("Kwekerij"));
    EXPECT_EQ(UUEncodeLine("abcd", 4).size(), 7);
    EXPECT_EQ(UUDecodeLine("#86)C"), UUDecodeLine("#86)C"));
    EXPECT_EQ(UUDecodeLine("!    "), QByteArray(1, '\0'));
    EXPECT_EQ(UUDecodeLine("!````"), QByteArray(1, '\0'));
    EXPECT_THROW(UUDecodeLine("#a~~~"), EMessageParserError);
}

TEST(TransferEncodingsTest, UUBeginLinesAndNames)
{
    EXPECT_TRUE(IsUUBeginLine("begin 644 order.edi"));
    EXPECT_TRUE(IsUUBeginLine("BEGIN 600 x"));
    EXPECT_FALSE(IsUUBeginLine("begin 64"));
    EXPECT_FALSE(IsUUBeginLine("beginning of the text"));
    EXPECT_EQ(UUFileName("begin 644 order.edi"), QStringLiteral("order.edi"));
    EXPECT_EQ(UUFileName("begin 644 \"met spatie.txt\" x"), QStringLiteral("met spatie.txt"));
    EXPECT_EQ(UUFileName("begin 644 a.txt rest"), QStringLiteral("a.txt"));
}

TEST(TransferEncodingsTest, HeaderWordsTable)
{
    struct Case {
        const char *input;
        const char *expected;
    };
    const Case cases[] = {
        {"plain subject", "plain subject"},
        {"=?iso-8859-1?Q?Bestelling?= nummer 12", "Bestellingnummer 12"},
        {"my_file =?us-ascii?B?QUJD?=", "my file ABC"},
        {"Begin =?iso-8859-1?Q?open", "Begin "},
        {"=?iso-8859-1?Q?caf=E9?=", "caf\xE9"},
        {"=?x?Q?a_b?=", "a b"},
        {"=?x?B?QUJD?==?x?B?REVG?=", "ABCDEF"},
        {"=?x?B?QU*D?= en =?x?B?QUJD?=", "=?x?B?QU*D?= en ABC"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecodeHeaderWords(QString::fromLatin1(c.input)), QString::fromLatin1(c.expected)) << c.input;
    // Python reads the encoded word the same way.
    const QByteArray python = RunPython(QStringLiteral(
        "from email.header import decode_header\nprint(decode_header('=?iso-8859-1?Q?Orderbevestiging_week_12?=')[0][0].decode('latin-1'))"));
    EXPECT_EQ(DecodeHeaderWords(QStringLiteral("=?iso-8859-1?Q?Orderbevestiging_week_12?=")),
              QString::fromUtf8(python.trimmed()));
    const QString jis = QChar(27) + QStringLiteral("$B");
    EXPECT_EQ(EncodeHeaderWord(jis), QStringLiteral("=?ISO-2022-JP?B?GyRC?="));
    EXPECT_EQ(EncodeHeaderWord(QStringLiteral("gewoon")), QStringLiteral("gewoon"));
}

TEST(LineStreamTest, ServesLinesOfEveryBreakAndThenTheEndMarker)
{
    TLineStream stream(QByteArray("een\r\ntwee\ndrie\rvier"));
    QList<QByteArray> lines;
    QByteArray line;
    while (stream.ReadLine(line))
        lines.append(line);
    EXPECT_EQ(lines, (QList<QByteArray>{"een", "twee", "drie", "vier"}));
    EXPECT_TRUE(stream.AtEnd());
    EXPECT_EQ(line, QByteArray(4, '\xFF'));
    stream.Rewind();
    ASSERT_TRUE(stream.ReadLine(line));
    EXPECT_EQ(line, QByteArray("een"));
}

// Lines that straddle the 16,384-byte blocks arrive whole; a line longer
// than a block ends the data and says so.
TEST(LineStreamTest, BlocksNeverSplitALine)
{
    QByteArray data;
    QList<QByteArray> expected;
    for (int i = 0; i < 3000; ++i) {
        const QByteArray line = QByteArray::number(i) + QByteArray(i % 300, 'q');
        expected.append(line);
        data += line + "\r\n";
    }
    TLineStream stream(data);
    QList<QByteArray> lines;
    QByteArray line;
    while (stream.ReadLine(line))
        lines.append(line);
    EXPECT_EQ(lines, expected);
    EXPECT_FALSE(stream.Truncated());

    TLineStream noBreaks(QByteArray(40000, 'x'));
    EXPECT_FALSE(noBreaks.ReadLine(line));
    EXPECT_TRUE(noBreaks.Truncated());
}

TEST(LineStreamTest, TempFileStreamIsNamedMsAndRemovesItself)
{
    QString path;
    {
        TTempFileStream temp;
        ASSERT_TRUE(temp.isOpen());
        path = temp.fileName();
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("ms")));
        EXPECT_EQ(temp.write("abc"), 3);
        EXPECT_TRUE(QFileInfo::exists(path));
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}
