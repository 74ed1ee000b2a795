// The MIME encoder, byte for byte, and every shape read back by Python's
// email package.

#include "apps/zunocomm/mail/mail_message.h"
#include "apps/zunocomm/mail/message_encoder.h"
#include "apps/zunocomm/mail/tests/mime_support.h"
#include "apps/zunocomm/mail/tests/python_support.h"
#include "apps/zunocomm/mail/transfer_encodings.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

using zunocomm_test::Crlf;
using zunocomm_test::Encoded;

namespace {

// Python's reading of a message: the To addresses and per leaf part its
// type, file name and decoded bytes (hex).
QJsonObject ReadByPython(const QByteArray &raw)
{
    // Goes to true only when Python exits normally with code 0. The check below is an EXPECT
    // because ASSERT needs a void function. After a failure an empty object may come back, so
    // lookups yield empty values.
    bool ok = false;
    const QByteArray json = zunocomm_test::RunPython(QStringLiteral(R"(
import sys, json, email
from email import policy
m = email.message_from_bytes(sys.stdin.buffer.read(), policy=policy.default)
parts = []
for p in m.walk():
    if p.is_multipart():
        continue
    parts.append({'type': p.get_content_type(), 'name': p.get_filename() or '',
                  'data': (p.get_payload(decode=True) or b'').hex(), 'defects': len(p.defects)})
print(json.dumps({'to': [a.addr_spec for a in m['to'].addresses] if m['to'] else [],
                  'subject': str(m['subject'] or ''), 'type': m.get_content_type(),
                  'defects': len(m.defects), 'parts': parts}))
)"),
                                                     raw, &ok);
    EXPECT_TRUE(ok);
    return QJsonDocument::fromJson(json).object();
}

// Undoes the hex that carries raw bytes through JSON. `index` counts leaf parts in walk order,
// multipart containers skipped, and must be below the number of parts, since the array is indexed
// directly.
QByteArray PartData(const QJsonObject &read, int index)
{
    return QByteArray::fromHex(read[u"parts"].toArray()[index].toObject()[u"data"].toString().toLatin1());
}

// Reads the string fields only: `defects` is a number and would come back as an empty string, as
// would an unknown field name.
QString PartField(const QJsonObject &read, int index, const char *field)
{
    return read[u"parts"].toArray()[index].toObject()[QLatin1String(field)].toString();
}

class MessageEncoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The source is set by a static call and not on the message, so it outlives the fixture
        // object unless TearDown clears it. With a fixed boundary the multipart output can be
        // compared byte for byte.
        TmsEncoderInternal::SetBoundarySource([] { return QByteArray("01234567"); });
        m_message.Sender().SetAddress(QStringLiteral("kweker@roos.nl"));
        m_message.Recipients().Add(QStringLiteral("edi@veiling.nl"), QString());
        m_message.SetSubject(QStringLiteral("ORDERS"));
    }
    void TearDown() override { TmsEncoderInternal::SetBoundarySource({}); }

    // Adds an attachment to the fixture's message. In the expected outputs `encoding` 0 appears as
    // 7bit, 1 as Base64 and 2 as Quoted-Printable. An empty `type` is not set at all, and the
    // encoder's output then shows one that fits the name: text/plain for a.txt, application/pdf
    // for b.pdf.
    TmsAttItem &Attach(const QString &name, const QString &type, int encoding, const QByteArray &data)
    {
        auto item = std::make_unique<TmsAttItem>();
        item->SetFileName(name);
        if (!type.isEmpty())
            item->SetContentType(type);
        item->SetTransferEncoding(encoding);
        item->Data() = data;
        // Ownership goes to the message's attachment list. The returned reference is good only
        // while that list keeps the item.
        return m_message.Attachments().AddItem(std::move(item));
    }

    TmsMessage m_message;
};

// The header block for a sender and a recipient without names. Names start at column 10, and the
// extra space before "<" is the one that otherwise separates name and address. Lines end in "\n"
// here, so the text has to pass through Crlf before it is compared.
const QByteArray kHeaders = "From:      <kweker@roos.nl>\nTo:        <edi@veiling.nl>\nSubject: ORDERS\nMime-Version: 1.0\n";

}  // namespace

TEST_F(MessageEncoderTest, EdifactShape)
{
    // The line with a single dot checks that the encoder leaves dots alone: the data must appear
    // in the message exactly as given.
    const QByteArray edifact = Crlf("UNB+UNOA:2+8712345678901+8798765432109'\nUNH+1+ORDERS:D:96A:UN'\n.\nUNZ+1+1'\n");
    Attach(QStringLiteral("C:\\Edi\\Uit\\order.edi"), QStringLiteral("Application/EDIFACT"), 0, edifact);
    const QByteArray encoded = Encoded(m_message);
    // With no body text, the one attachment becomes the message content itself, without multipart.
    // Neither the file name nor its folder appears in the headers. `edifact` is appended outside
    // Crlf because it already has CR LF; a second pass would turn each into CR CR LF.
    EXPECT_EQ(encoded, Crlf(kHeaders + "Content-Type: Application/EDIFACT\nContent-Transfer-Encoding: 7bit\n\n") + edifact);
    const QJsonObject read = ReadByPython(encoded);
    // Python gives content types in lower case, while the encoder keeps the spelling it was
    // handed.
    EXPECT_EQ(read[u"type"].toString(), QStringLiteral("application/edifact"));
    EXPECT_EQ(PartData(read, 0), edifact);
    EXPECT_EQ(read[u"defects"].toInt(), 0);
}

TEST_F(MessageEncoderTest, BinaryOctetStreamShape)
{
    // The cast keeps the low eight bits, so i = 37 gives 259 - 256 = 3. As 7 is odd, the 200
    // values are all different, with zero and bytes above 127 among them.
    QByteArray data;
    for (int i = 0; i < 200; ++i)
        data.append(static_cast<char>(i * 7));
    Attach(QStringLiteral("order.bin"), QStringLiteral("BINARY/OCTET-STREAM"), 1, data);
    const QByteArray encoded = Encoded(m_message);
    const QByteArray b64 = data.toBase64();
    QByteArray lines;
    // Builds the expected wrapping: 200 bytes make 268 Base64 characters, so three lines of 76 and
    // a last one of 40, which mid() cuts short by itself.
    for (int at = 0; at < b64.size(); at += 76)
        lines += b64.mid(at, 76) + "\n";
    EXPECT_EQ(encoded, Crlf(kHeaders + "Content-Type: BINARY/OCTET-STREAM; name=\"order.bin\"\n"
                                       "Content-Transfer-Encoding: Base64\n"
                                       "Content-Disposition: attachment; filename=\"order.bin\"\n\n" +
                            lines));
    const QJsonObject read = ReadByPython(encoded);
    EXPECT_EQ(PartField(read, 0, "name"), QStringLiteral("order.bin"));
    EXPECT_EQ(PartData(read, 0), data);
}

TEST_F(MessageEncoderTest, BodyWithTwoAttachments)
{
    m_message.Sender().SetName(QStringLiteral("Kwekerij J. de Roos"));
    m_message.Body() = QStringList{QStringLiteral("Geachte heer,"), QStringLiteral(".")};
    // The high byte has to be escaped as =E9, while the dot line and the line ends pass unchanged
    // through quoted-printable.
    Attach(QStringLiteral("a.txt"), {}, 2, "regel \xE9\r\n.\r\n");
    Attach(QStringLiteral("b.pdf"), {}, 1, "%PDF-1.4");
    const QByteArray encoded = Encoded(m_message);
    // The blank lines differ per part. An empty line stands before the boundary after the body and
    // after the Base64 data, but the quoted-printable part gets one line end more after its data,
    // hence two empty lines there.
    EXPECT_EQ(encoded, Crlf("From:     \"Kwekerij J. de Roos\" <kweker@roos.nl>\n"
                            "To:        <edi@veiling.nl>\nSubject: ORDERS\nMime-Version: 1.0\n"
                            "Content-Type: multipart/mixed; boundary=\"01234567\"\n\n"
                            "This is a multipart message in MIME format\n\n--01234567\n"
                            "Content-Type: text/plain; charset=\"us-ascii\"\nContent-Transfer-Encoding: 7bit\n\n"
                            "Geachte heer,\n.\n\n--01234567\n"
                            "Content-Type: text/plain; name=\"a.txt\"\nContent-Transfer-Encoding: Quoted-Printable\n"
                            "Content-Disposition: attachment; filename=\"a.txt\"\n\n"
                            "regel =E9\n.\n\n\n--01234567\n"
                            "Content-Type: application/pdf; name=\"b.pdf\"\nContent-Transfer-Encoding: Base64\n"
                            "Content-Disposition: attachment; filename=\"b.pdf\"\n\n"
                            "JVBERi0xLjQ=\n\n--01234567--\n"));
    const QJsonObject read = ReadByPython(encoded);
    EXPECT_EQ(read[u"type"].toString(), QStringLiteral("multipart/mixed"));
    // Fatal, because the checks below index parts 1 and 2. The three leaves are the body text and
    // the two attachments.
    ASSERT_EQ(read[u"parts"].toArray().size(), 3);
    EXPECT_EQ(PartField(read, 1, "name"), QStringLiteral("a.txt"));
    // The empty line after the data, before the next boundary, belongs to the
    // part for a standard reader.
    EXPECT_EQ(PartData(read, 1), QByteArray("regel \xE9\r\n.\r\n\r\n"));
    EXPECT_EQ(PartField(read, 2, "name"), QStringLiteral("b.pdf"));
    // The line end left over after the Base64 text is no part of its alphabet, so the decoded
    // bytes are exact, unlike those of a.txt.
    EXPECT_EQ(PartData(read, 2), QByteArray("%PDF-1.4"));
}

TEST_F(MessageEncoderTest, ALongBodyLineSwitchesToQuotedPrintable)
{
    // 49 times 6 characters plus the 6 of "slot.!" makes 300, all in one body line and all plain
    // ASCII, so only the length can call for quoted-printable.
    const QString line = QStringLiteral("woord ").repeated(49) + QStringLiteral("slot.!");
    ASSERT_EQ(line.size(), 300);
    m_message.Body() = QStringList{line};
    const QByteArray encoded = Encoded(m_message);
    EXPECT_TRUE(encoded.contains("Content-Type: text/plain; charset=\"us-ascii\"\r\n"
                                 "Content-Transfer-Encoding: quoted-printable\r\n\r\n"));
    // Splitting at "\n" leaves the CR on each piece, so the limit of 80 counts it. The header
    // lines are measured too.
    for (const QByteArray &l : encoded.split('\n'))
        EXPECT_LE(l.size(), 80);
    const QJsonObject read = ReadByPython(encoded);
    // The soft line breaks must vanish on decoding, which gives back the single line with one CR
    // LF after it.
    EXPECT_EQ(PartData(read, 0), TextToBytes(line) + "\r\n");
}

TEST_F(MessageEncoderTest, TwoRecipientsOnTwoLinesAndBccNowhere)
{
    m_message.Recipients().Add(QStringLiteral("tweede@klant.nl"), QStringLiteral("Klant B.V."));
    m_message.BCC().Add(QStringLiteral("stil@roos.nl"), QString());
    m_message.Body() = QStringList{QStringLiteral("tekst")};
    m_message.SetPriority(ptHigh);
    m_message.SetReturnReceipt(true);
    // Subject and To are headers the encoder writes itself, so the stored ones must be dropped and
    // not sent twice. X-Kweker has no such counterpart and is passed on.
    m_message.Headers() = {QStringLiteral("X-Kweker: 12"), QStringLiteral("Subject: oud"), QStringLiteral("To: oud@x.nl")};
    const QByteArray encoded = Encoded(m_message);
    // The second address stands on a continuation line whose leading spaces keep it part of the
    // same To header. The receipt goes to the sender's address and ptHigh becomes priority 1.
    // Compared as std::string, a mismatch is printed as text.
    EXPECT_EQ(encoded.toStdString(), Crlf("From:      <kweker@roos.nl>\nTo:        <edi@veiling.nl>,\n"
                            "          \"Klant B.V.\" <tweede@klant.nl>\n"
                            "Return-Receipt-To: <kweker@roos.nl>\nX-Priority: 1\nX-Kweker: 12\n"
                            "Subject: ORDERS\nMime-Version: 1.0\n"
                            "Content-Type: text/plain; charset=\"us-ascii\"\nContent-Transfer-Encoding: 7bit\n\n"
                            "tekst\n").toStdString());
    EXPECT_FALSE(encoded.contains("stil@roos.nl"));
    const QJsonObject read = ReadByPython(encoded);
    EXPECT_EQ(read[u"to"].toArray().size(), 2);
    EXPECT_EQ(read[u"to"].toArray()[1].toString(), QStringLiteral("tweede@klant.nl"));
}

TEST_F(MessageEncoderTest, UUShapeDecodesAgain)
{
    // The message's setting decides here: the attachment is added with encoding 1, yet it leaves
    // as a uuencoded block.
    m_message.SetEncoding(meUU);
    m_message.Body() = QStringList{QStringLiteral("Zie bijlage")};
    QByteArray data;
    // Bytes 0 to 99 include NUL, CR and LF, and 100 is no multiple of three, so the last group of
    // the encoding is an incomplete one.
    for (int i = 0; i < 100; ++i)
        data.append(static_cast<char>(i));
    Attach(QStringLiteral("x.dat"), {}, 1, data);
    const QByteArray encoded = Encoded(m_message);
    EXPECT_FALSE(encoded.contains("Mime-Version"));
    EXPECT_TRUE(encoded.contains("\r\nbegin 600 x.dat\r\n"));
    TmsMessage back;
    // Read back by the mail code's own decoder, since there are no MIME headers to tell a standard
    // reader of the attachment.
    zunocomm_test::DecodeInto(back, encoded);
    ASSERT_EQ(back.Attachments().Count(), 1);
    EXPECT_EQ(back.Attachments().Item(0).Data(), data);
    EXPECT_EQ(back.Attachments().Item(0).FileName(), QStringLiteral("x.dat"));
}

// A stored content type other than text/plain with nothing attached (as a
// received HTML mail leaves it) took the single-attachment shape and
// crashed on the missing attachment.
TEST_F(MessageEncoderTest, AContentTypeWithoutAttachmentSendsTheBody)
{
    m_message.SetContentType(QStringLiteral("text/html"));
    m_message.Body() = QStringList{QStringLiteral("<p>tekst</p>")};
    const QByteArray encoded = Encoded(m_message);
    // The stored text/html is not sent: the body goes out as text/plain with its markup unchanged.
    EXPECT_EQ(encoded, Crlf(kHeaders + "Content-Type: text/plain; charset=\"us-ascii\"\n"
                                       "Content-Transfer-Encoding: 7bit\n\n<p>tekst</p>\n"));
}

TEST(MessageEncoderArticleTest, ArticleHeadersAndBack)
{
    TmsArticle article;
    article.Sender().SetAddress(QStringLiteral("kweker@roos.nl"));
    article.Sender().SetName(QStringLiteral("J. de Roos"));
    article.SetNewsGroups(QStringLiteral("nl.kwekers"));
    article.SetSubject(QStringLiteral("Prijzen"));
    article.Body() = QStringList{QStringLiteral("tekst")};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    article.SaveToStream(buffer);
    // An article has Newsgroups where a mail has To, and the sender's name stands without quotes.
    // Only the start is compared; the body is checked through the reading back below.
    EXPECT_TRUE(bytes.startsWith("From:     J. de Roos <kweker@roos.nl>\r\nNewsgroups: nl.kwekers\r\nSubject:  Prijzen\r\n"
                                 "Mime-Version: 1.0\r\n"));
    TmsArticle back;
    // Reopening the buffer switches it to reading and puts the position back at the start of
    // `bytes`.
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    back.LoadFromStream(buffer);
    EXPECT_EQ(back.NewsGroups(), QStringLiteral("nl.kwekers"));
    EXPECT_EQ(back.Subject(), QStringLiteral("Prijzen"));
    EXPECT_EQ(back.Body(), QStringList{QStringLiteral("tekst")});
    EXPECT_NO_THROW(back.Validate());
}

TEST(MessageEncoderBoundaryTest, EightDigitsFromZeroToEight)
{
    // The anchors make a shorter or longer boundary fail as well as one with a 9. The fixture's
    // fixed "01234567" would also match, so this test stays outside that fixture.
    const QRegularExpression shape(QStringLiteral("^[0-8]{8}$"));
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(shape.match(QString::fromLatin1(NewBoundary())).hasMatch());
}
