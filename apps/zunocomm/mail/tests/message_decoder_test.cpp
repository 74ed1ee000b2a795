// The MIME decoder: the shapes received mail comes in, and malformed mail,
// which keeps the whole original as "original.eml".

#include "apps/zunocomm/mail/mail_message.h"
#include "apps/zunocomm/mail/message_decoder.h"
#include "apps/zunocomm/mail/tests/mime_support.h"
#include "apps/zunocomm/mail/tests/python_support.h"
#include "apps/zunocomm/mail/transfer_encodings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using zunocomm_test::Crlf;
using zunocomm_test::DecodeInto;

namespace {

// Expected attachments are matched by position, so the first entry belongs to Item(0) and the
// order in a table row matters. The table for long quoted-printable text leaves the type out of
// the comparison.
struct TExpectedAttachment {
    QString name;
    QString type;
    QByteArray data;  // empty: not compared
};

// One received mail and what must come out of it. The raw bytes are the whole mail with its
// headers. An empty body is compared like any other and means that no text may appear, unlike an
// empty content type.
struct TDecodeCase {
    const char *name;
    QByteArray raw;
    QStringList body;
    QList<TExpectedAttachment> attachments;
    QString contentType;  // empty: not compared
};

// Compared with the decoder's own text letter for letter, so the wording can only change in both
// places together. The test with the overlong line uses just this first line.
const QStringList kErrorBodyStart{QStringLiteral("The following error has been occured while processing the message:")};

// The three body lines that a mail gets when decoding fails, with the cause in the middle. Text
// decoded before the failure stays in front of them, as the bad Base64 row shows.
QStringList ErrorBody(const QString &text)
{
    return {QStringLiteral("The following error has been occured while processing the message:"), text,
            QStringLiteral("The original message will be stored as an attachment")};
}

// Ends after a header line and not with the blank line that closes the headers, so each test can
// add its own Content-Type. Tests that use it must supply that blank line themselves.
const QByteArray kHead = "From: Veiling <edi@veiling.nl>\nTo: kweker@roos.nl\nSubject: test\nMIME-Version: 1.0\n";

}  // namespace

TEST(MessageDecoderTest, ShapesTable)
{
    // 11 characters, 400 times L and an apostrophe make a line of 412, well past 255.
    const QByteArray longLine = "UNB+UNOA:2+" + QByteArray(400, 'L') + "'";
    // The header announces a boundary that never comes: there is only the preface. The decoder
    // runs to the end of the data and reports that it cannot find it.
    const QByteArray truncated = Crlf(kHead + "Content-Type: multipart/mixed; boundary=\"XX\"\n\nvoorwoord\n");
    // The asterisk is not a Base64 character. The text part before it is already decoded and stays
    // in the body, while f.bin is not kept half decoded: the original mail takes its place.
    const QByteArray badBase64 = Crlf(kHead +
                                      "Content-Type: multipart/mixed; boundary=\"XX\"\n\n--XX\n"
                                      "Content-Type: text/plain\n\ntekst\n--XX\n"
                                      "Content-Type: application/octet-stream; name=\"f.bin\"\n"
                                      "Content-Transfer-Encoding: base64\n\nQUJD*EVG\n--XX--\n");
    // The first text part becomes the body and further parts become attachments. Parts without a
    // name are numbered by their place among the attachments, so in the last row _alt.0 has taken
    // 0 and the empty part becomes att.1. A known file name can replace the type from the header:
    // order.zip arrives as general binary data and gets the zip type. Text attachments keep their
    // bytes, such as E9 in the HTML, while the same byte in a body becomes a character.
    const TDecodeCase cases[] = {
        {"named part",
         Crlf(kHead +
              "Content-Type: multipart/mixed; boundary=\"=_grens\"\n\nvoorwoord\n--=_grens\n"
              "Content-Type: text/plain; charset=us-ascii\n\nGeachte kweker,\n\n--=_grens\n"
              "Content-Type: application/octet-stream; name=\"PRICAT 12.edi\"\n"
              "Content-Transfer-Encoding: base64\n\nVU5CK1VOT0E=\n\n--=_grens--\n"),
         {QStringLiteral("Geachte kweker,"), QString()},
         {{QStringLiteral("PRICAT 12.edi"), QStringLiteral("application/octet-stream"), "UNB+UNOA"}},
         QStringLiteral("multipart/mixed")},
        {"unnamed parts count up",
         Crlf(kHead +
              "Content-Type: multipart/mixed; boundary=\"XX\"\n\n--XX\n"
              "Content-Type: text/plain\n\ntekst\n--XX\n"
              "Content-Type: application/edifact\n\nUNH+1'\n--XX\n"
              "Content-Type: application/pdf\nContent-Transfer-Encoding: base64\n\nJVBERg==\n--XX--\n"),
         {QStringLiteral("tekst")},
         {{QStringLiteral("att.0"), QStringLiteral("application/edifact"), "UNH+1'\r\n"},
          {QStringLiteral("att.1"), QStringLiteral("application/pdf"), "%PDF"}},
         {}},
        {"filename from the disposition",
         Crlf(kHead +
              "Content-Type: multipart/mixed; boundary=\"XX\"\n\n--XX\n"
              "Content-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n"
              "Content-Disposition: attachment; filename=\"order.zip\"\n\nUEsDBA==\n--XX--\n"),
         {},
         {{QStringLiteral("order.zip"), QStringLiteral("application/x-zip-compressed"), QByteArray("PK\x03\x04", 4)}},
         {}},
        {"text plus HTML",
         Crlf(kHead +
              "Content-Type: multipart/alternative; boundary=\"alt\"\n\n--alt\n"
              "Content-Type: text/plain\n\nplatte tekst\n--alt\n"
              "Content-Type: text/html\nContent-Transfer-Encoding: quoted-printable\n\n<p>caf=E9</p>\n--alt--\n"),
         {QStringLiteral("platte tekst")},
         {{QStringLiteral("_alt.0"), QStringLiteral("text/html"), "<p>caf\xE9</p>\r\n"}},
         QStringLiteral("multipart/alternative")},
        {"mixed with a Base64 file first",
         Crlf(kHead +
              "Content-Type: multipart/mixed; boundary=\"XX\"\n\n--XX\n"
              "Content-Type: application/octet-stream; name=\"a.bin\"\nContent-Transfer-Encoding: base64\n\n"
              "QUJD\n--XX--\n"),
         {},
         {{QStringLiteral("a.bin"), QStringLiteral("application/octet-stream"), "ABC"}},
         {}},
        {"single-part EDIFACT",
         Crlf(kHead + "Content-Type: Application/EDIFACT\n\nUNB+UNOA:2'\nUNH+1+ORDERS'\n.\nUNZ+1'\n"),
         {},
         {{QStringLiteral("att.0"), QStringLiteral("Application/EDIFACT"), "UNB+UNOA:2'\r\nUNH+1+ORDERS'\r\n.\r\nUNZ+1'\r\n"}},
         {}},
        {"a line over 255 characters arrives whole",
         Crlf(kHead + "Content-Type: application/edifact\n\n" + longLine + "\n"),
         {},
         {{QStringLiteral("att.0"), QStringLiteral("application/edifact"), longLine + "\r\n"}},
         {}},
        {"truncated multipart", truncated, ErrorBody(QStringLiteral("Cannot find boundary")),
         {{QStringLiteral("original.eml"), QStringLiteral("message/rfc822"), truncated}},
         {}},
        {"bad Base64 keeps the text and the original", badBase64,
         QStringList{QStringLiteral("tekst")} + ErrorBody(QStringLiteral("Invalid Character")),
         {{QStringLiteral("original.eml"), QStringLiteral("message/rfc822"), badBase64}},
         {}},
        {"quoted-printable text body",
         Crlf(kHead + "Content-Type: text/plain\nContent-Transfer-Encoding: quoted-printable\n\nPrijs =E9=\nn euro\nregel 2\n"),
         {QStringLiteral("Prijs \u00E9n euro"), QStringLiteral("regel 2")},
         {},
         {}},
        {"plain message with a uuencoded file",
         Crlf("From: a@b.nl\nSubject: uu\n\nZie bijlage\n\nbegin 644 order.txt\n#86)C\n`\nend\nna de bijlage\n"),
         {QStringLiteral("Zie bijlage"), QString()},
         {{QStringLiteral("order.txt"), QStringLiteral("text/plain"), "abc"}},
         {}},
        {"mixed ending in an alternative gets one more empty part",
         Crlf(kHead +
              "Content-Type: multipart/mixed; boundary=\"OUT\"\n\n--OUT\n"
              "Content-Type: multipart/alternative; boundary=\"IN\"\n\n--IN\n"
              "Content-Type: text/plain\n\ntekst\n--IN\n"
              "Content-Type: text/html\n\n<b>x</b>\n--IN--\n\n--OUT--\n"),
         {QStringLiteral("tekst")},
         {{QStringLiteral("_alt.0"), QStringLiteral("text/html"), "<b>x</b>\r\n"},
          {QStringLiteral("att.1"), QStringLiteral("text/plain"), ""}},
         {}},
    };
    for (const TDecodeCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new message for each row, so nothing from an earlier mail can stand in for a missing
        // part.
        TmsMessage message;
        DecodeInto(message, c.raw);
        EXPECT_EQ(message.Body(), c.body);
        // The loop below uses the same index in both lists, so different counts must end the test
        // here.
        ASSERT_EQ(message.Attachments().Count(), c.attachments.size());
        for (int i = 0; i < message.Attachments().Count(); ++i) {
            const TmsAttItem &item = message.Attachments().Item(i);
            EXPECT_EQ(item.FileName(), c.attachments[i].name);
            EXPECT_EQ(item.ContentType(), c.attachments[i].type);
            // The last row relies on this: for its empty part only the name and the type are
            // checked.
            if (!c.attachments[i].data.isEmpty())
                EXPECT_EQ(item.Data(), c.attachments[i].data);
        }
        if (!c.contentType.isEmpty())
            EXPECT_EQ(message.ContentType(), c.contentType);
    }
}

TEST(MessageDecoderTest, HeadersFillTheMessage)
{
    // The mail has no MIME headers, a quoted sender name with a comma, a To header folded after
    // its comma, and a subject without a blank after the colon. In the encoded subject the
    // underscore stands for a blank and =E9 for one accented letter.
    TmsMessage message;
    DecodeInto(message, Crlf("From: \"Veiling, EDI\" <edi@veiling.nl>\nTo: a@b.nl,\n c@d.nl\nCc: e@f.nl\n"
                             "Subject:=?iso-8859-1?Q?Dagafrekening_=E9?=\nX-Priority: 5\n\nregel\n"));
    EXPECT_EQ(message.Sender().Name(), QStringLiteral("Veiling, EDI"));
    EXPECT_EQ(message.Recipients().Count(), 2);
    EXPECT_EQ(message.CC().Count(), 1);
    EXPECT_EQ(message.Subject(), QStringLiteral("Dagafrekening \u00E9"));
    EXPECT_EQ(message.Priority(), ptLow);
    EXPECT_EQ(message.Body(), QStringList{QStringLiteral("regel")});
    // A mail without a MIME-Version header and without uuencoded data also counts as MIME.
    EXPECT_EQ(message.Encoding(), meMIME);
}

// A damaged encoded word in the subject made the whole mail unreadable,
// attachments and all.
TEST(MessageDecoderTest, ADamagedHeaderWordKeepsTheMailReadable)
{
    TmsMessage message;
    // The asterisk makes the encoded word impossible to decode. The subject then shows the word as
    // it was sent, and the error goes no further than this one header.
    DecodeInto(message, Crlf("From: a@b.nl\nSubject: =?iso-8859-1?B?Kap*t?=\nMIME-Version: 1.0\n"
                             "Content-Type: application/edifact\n\nUNH+1'\n"));
    EXPECT_EQ(message.Subject(), QStringLiteral("=?iso-8859-1?B?Kap*t?="));
    // Exactly one attachment means that original.eml was not added, so the mail was not treated as
    // damaged.
    ASSERT_EQ(message.Attachments().Count(), 1);
    EXPECT_EQ(message.Attachments().Item(0).Data(), QByteArray("UNH+1'\r\n"));
}

// A line longer than the line reader's block used to end the data there:
// the rest of the message was silently missing.
TEST(MessageDecoderTest, ALineLongerThanABlockKeepsTheOriginal)
{
    // Only the head goes through Crlf. The long line gets its line end by hand, and raw is exactly
    // what the kept original must contain.
    const QByteArray raw = Crlf(kHead + "Content-Type: application/edifact\n\nUNB+") + QByteArray(40000, 'x') + "\r\n";
    TmsMessage message;
    DecodeInto(message, raw);
    // The number of attachments is left open, since the part being read may stay in the list as
    // well. What counts is that the original is there and comes last.
    ASSERT_GE(message.Attachments().Count(), 1);
    const TmsAttItem &last = message.Attachments().Item(message.Attachments().Count() - 1);
    EXPECT_EQ(last.FileName(), QStringLiteral("original.eml"));
    EXPECT_EQ(last.Data(), raw);
    // value(0) gives an empty string for an empty body, so the check then fails instead of reading
    // past the end.
    EXPECT_EQ(message.Body().value(0), kErrorBodyStart[0]);
}

// A message Python's email package builds (attachments in Base64 and
// quoted-printable, a nested alternative) decodes to the same bytes.
TEST(MessageDecoderTest, ReadsWhatPythonsEmailWrites)
{
    bool ok = false;
    // Python writes lines that end in LF alone, and the result does not go through Crlf. The test
    // therefore also shows that such a mail is read, with CR LF in the decoded text attachment.
    const QByteArray raw = zunocomm_test::RunPython(QStringLiteral(R"(
import sys
from email.message import EmailMessage
m = EmailMessage()
m['From'] = 'Veiling <edi@veiling.nl>'
m['To'] = 'kweker@roos.nl'
m['Subject'] = 'Bijlagen'
m.set_content('Geachte kweker,\nzie bijlagen.\n')
m.add_alternative('<p>zie bijlagen</p>', subtype='html')
m.add_attachment(bytes(range(256)) * 40, maintype='application', subtype='octet-stream', filename='data.bin')
m.add_attachment('UNB+UNOA:2\'\nUNZ+1\'\n', subtype='plain', filename='order.txt')
sys.stdout.buffer.write(m.as_bytes())
)"),
                                                    {}, &ok);
    ASSERT_TRUE(ok);
    TmsMessage message;
    DecodeInto(message, raw);
    EXPECT_EQ(message.Body(), (QStringList{QStringLiteral("Geachte kweker,"), QStringLiteral("zie bijlagen."),
                                           QString()}));
    // All 256 byte values, 40 times over, make 10240 bytes, so zero bytes, line ends and high
    // bytes all pass through the encoding.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    // The HTML alternative is an attachment too, so the two files are looked up by name and not by
    // position. Without the flags a file that is missing would go unnoticed, because its
    // comparison would never run.
    bool foundData = false;
    bool foundOrder = false;
    for (int i = 0; i < message.Attachments().Count(); ++i) {
        const TmsAttItem &item = message.Attachments().Item(i);
        if (item.FileName() == u"data.bin") {
            foundData = true;
            EXPECT_EQ(item.Data(), all.repeated(40));
        }
        if (item.FileName() == u"order.txt") {
            foundOrder = true;
            // The blank line before the boundary stays part of a 7bit attachment.
            EXPECT_EQ(item.Data(), QByteArray("UNB+UNOA:2'\r\nUNZ+1'\r\n\r\n"));
        }
    }
    EXPECT_TRUE(foundData);
    EXPECT_TRUE(foundOrder);
}

// An attachment of many line-reader blocks, its Base64 lines of every
// length with CR LF, LF and CR breaks and a blank line among them: the file
// saved, the bytes read from the message and those of a copy of it are the
// bytes Python's email package takes from the same mail. A damaged line far
// into it still keeps the whole original.
TEST(MessageDecoderTest, ALargeBase64AttachmentSavesTheBytesPythonDecodes)
{
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator random(61);
    // 307206 bytes is a multiple of 3, so the Base64 text is 409608 characters long and ends
    // without padding.
    QByteArray payload(300 * 1024 + 6, '\0');
    for (char &c : payload)
        c = static_cast<char>(random.bounded(256));
    const QByteArray text = payload.toBase64();
    const QByteArray breaks[] = {"\r\n", "\n", "\r"};
    QByteArray lines;
    int n = 0;
    // Goes through the text line by line, with n as the line number. The position moves on at the
    // end of the body, after the width of this line is known.
    for (qsizetype at = 0; at < text.size(); ++n) {
        // Widths are 4, 32, 60 and so on, between 4 and 160. As 7 and 40 have no common factor,
        // all 40 widths come by. Each is a multiple of 4, so no group of four characters is split
        // over two lines.
        const qsizetype width = 4 * (1 + (n * 7) % 40);
        // The break changes with every line. Since 3 and 40 have no common factor either, each
        // width meets each kind of break. For the last line mid() gives what is left.
        lines += text.mid(at, width) + breaks[n % 3];
        if (n == 100)
            lines += "\r\n";
        at += width;
    }
    // The Base64 lines are added outside Crlf, which must not touch their mixture of line ends.
    const QByteArray raw = Crlf(kHead +
                                "Content-Type: multipart/mixed; boundary=\"12345678\"\n\n--12345678\n"
                                "Content-Type: text/plain\n\nZie bijlage.\n--12345678\n"
                                "Content-Type: application/octet-stream; name=\"partij.bin\"\n"
                                "Content-Transfer-Encoding: base64\n\n") +
                           lines + "\r\n--12345678--\r\n";
    bool ok = false;
    const QByteArray python = zunocomm_test::RunPython(QStringLiteral(R"(
import sys, email
m = email.message_from_bytes(sys.stdin.buffer.read())
for part in m.walk():
    if part.get_filename() == 'partij.bin':
        sys.stdout.buffer.write(part.get_payload(decode=True))
)"),
                                                       raw, &ok);
    ASSERT_TRUE(ok);
    // First makes sure that the mail itself is right: if Python does not get the payload back, the
    // decoder has nothing to be measured against.
    ASSERT_EQ(python, payload);

    TmsMessage message;
    DecodeInto(message, raw);
    EXPECT_EQ(message.Body(), QStringList{QStringLiteral("Zie bijlage.")});
    ASSERT_EQ(message.Attachments().Count(), 1);
    QTemporaryDir dir;
    // The order is deliberate to the test: saving comes first, then the copy, and only then is
    // Data() read. Saving and copying must thus give the right bytes without an earlier Data()
    // call.
    const QString path = message.SaveAttachment(0, dir.path());
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Compared with == inside EXPECT_TRUE, so that a failure does not print 300 KB of bytes.
    EXPECT_TRUE(saved.readAll() == python);
    TmsAttList copy(message.Attachments());
    EXPECT_TRUE(message.Attachments().Item(0).Data() == python);
    EXPECT_TRUE(copy.Item(0).Data() == python);

    QByteArray damaged = raw;
    // Looks up the group that begins 200 characters before the end of the Base64 text. As 200 is a
    // multiple of 4, those four characters stand together on one line. The search starts 400 bytes
    // before the end of the mail, which leaves room for the breaks and the closing boundary.
    const qsizetype late = damaged.indexOf(text.mid(text.size() - 200, 4), raw.size() - 400);
    // This also catches a search that found nothing, which would give -1 as the position to
    // overwrite.
    ASSERT_GT(late, 5 * kLineBlockSize);
    damaged[late] = '*';
    // The same message object is used again. One attachment afterwards means that partij.bin from
    // the first decoding is gone as well as the damaged one.
    DecodeInto(message, damaged);
    EXPECT_EQ(message.Body(), QStringList{QStringLiteral("Zie bijlage.")} + ErrorBody(QStringLiteral("Invalid Character")));
    ASSERT_EQ(message.Attachments().Count(), 1);
    EXPECT_EQ(message.Attachments().Item(0).FileName(), QStringLiteral("original.eml"));
    EXPECT_TRUE(message.Attachments().Item(0).Data() == damaged);
}

// A sender's name that is nothing once its folder part is gone used to make
// the attachment unsavable, and with it the whole mail.
TEST(MessageDecoderTest, ANameThatNamesNoFileGetsOneOfOurs)
{
    // The names end in a slash, or have "." or ".." as their last part, given once as filename and
    // once as name. In the last row one of the two is usable.
    const struct {
        const char *name;
        QByteArray partHeaders;
    } cases[] = {
        {"filename ..", "Content-Type: text/plain\nContent-Disposition: attachment; filename=\"..\"\n"},
        {"filename a/", "Content-Type: text/plain\nContent-Disposition: attachment; filename=\"a/\"\n"},
        {"filename .", "Content-Type: text/plain\nContent-Disposition: attachment; filename=\".\"\n"},
        {"name x\\..", "Content-Type: application/edifact; name=\"x\\\\..\"\n"},
        {"name dir/ with a usable filename", "Content-Type: text/plain; name=\"dir/\"\n"
                                             "Content-Disposition: attachment; filename=\"order.edi\"\n"},
    };
    for (const auto &c : cases) {
        TmsMessage message;
        DecodeInto(message, Crlf(kHead + "Content-Type: multipart/mixed; boundary=\"XX\"\n\n--XX\n"
                                         "Content-Type: text/plain\n\ntekst\n--XX\n" +
                                 c.partHeaders + "\nUNB+UNOA:2'\n--XX--\n"));
        ASSERT_EQ(message.Attachments().Count(), 1) << c.name;
        // Only the part after the folder decides whether a file can be made, so that part is
        // checked. Which name the decoder picks is left open.
        const QString name = FileNameWithoutDirectory(message.Attachments().Item(0).FileName());
        EXPECT_FALSE(name.isEmpty() || name == u"." || name == u"..") << c.name;
        QTemporaryDir folder;
        QString saved;
        // If saving throws, saved stays empty and opening the file below ends the test for this
        // case.
        EXPECT_NO_THROW(saved = message.SaveAttachment(0, folder.path())) << c.name;
        QFile file(saved);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_EQ(file.readAll(), QByteArray("UNB+UNOA:2'\r\n")) << c.name;
        // The file must lie directly in the given folder, not above it or in a folder of its own.
        EXPECT_EQ(QFileInfo(saved).absolutePath(), QFileInfo(folder.path()).absoluteFilePath()) << c.name;
    }
}

// A quoted-printable paragraph that decodes to 24 KB or more (HTML mail,
// EDIFACT without line breaks) used to raise an error the decoder did not
// catch, and the whole mail went aside as damaged.
TEST(MessageDecoderTest, ALongQuotedPrintableParagraphDecodesWhole)
{
    // paragraph is the text that must come out and encoded is the same text as it travels. They
    // are built side by side so that they cannot drift apart.
    QByteArray paragraph;
    QByteArray encoded;
    for (int i = 0; i < 400; ++i) {
        // Each piece is 74 characters, and the letter changes from piece to piece, so a piece lost
        // or doubled shows up in the comparison.
        const QByteArray piece = "UNB+" + QByteArray(70, char('A' + i % 26));
        paragraph += piece + "=";
        // =3D is an encoded equals sign, and the = at the end of the line is a soft break that
        // disappears. All 400 lines therefore join into one.
        encoded += piece + "=3D=\n";
    }
    encoded += "UNZ'\n";
    paragraph += "UNZ'";
    // 400 times 75 characters and the closing 4 make 30004. The check keeps the test meaningful if
    // the numbers above are changed.
    ASSERT_GE(paragraph.size(), 24576);
    // Ends with the blank line that closes the headers, so it must be the last header before the
    // contents.
    const QByteArray qp = "Content-Transfer-Encoding: quoted-printable\n\n";
    // The same paragraph is placed where the decoder puts text in three ways: as a single body, as
    // the first part of a multipart, and as a file. The first part is HTML and still becomes the
    // body. An attachment keeps the final line end, while body lines are held without one.
    const TDecodeCase cases[] = {
        {"text body", Crlf(kHead + "Content-Type: text/plain\n" + qp + encoded), {BytesToText(paragraph)}, {}, {}},
        {"first text part",
         Crlf(kHead + "Content-Type: multipart/mixed; boundary=\"XX\"\n\n--XX\nContent-Type: text/html\n" + qp + encoded +
              "--XX\nContent-Type: application/edifact; name=\"order.edi\"\n\nUNH+1'\n--XX--\n"),
         {BytesToText(paragraph)},
         {{QStringLiteral("order.edi"), {}, "UNH+1'\r\n"}},
         {}},
        {"attachment",
         Crlf(kHead + "Content-Type: multipart/mixed; boundary=\"XX\"\n\n--XX\nContent-Type: text/plain\n\ntekst\n--XX\n"
                      "Content-Type: application/edifact; name=\"order.edi\"\n" + qp + encoded + "--XX--\n"),
         {QStringLiteral("tekst")},
         {{QStringLiteral("order.edi"), {}, paragraph + "\r\n"}},
         {}},
    };
    for (const TDecodeCase &c : cases) {
        SCOPED_TRACE(c.name);
        TmsMessage message;
        // An exception ends the test here, since the message would then hold nothing useful to
        // compare.
        ASSERT_NO_THROW(DecodeInto(message, c.raw));
        EXPECT_EQ(message.Body(), c.body);
        ASSERT_EQ(message.Attachments().Count(), c.attachments.size());
        for (int i = 0; i < message.Attachments().Count(); ++i) {
            EXPECT_EQ(message.Attachments().Item(i).FileName(), c.attachments[i].name);
            // The data are compared in every row here, also when the expected bytes would be
            // empty.
            EXPECT_EQ(message.Attachments().Item(i).Data(), c.attachments[i].data);
        }
    }
}
