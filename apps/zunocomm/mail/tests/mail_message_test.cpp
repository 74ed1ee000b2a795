// The message model: address parsing, header lookups, the computed content
// type, validation, Clear and saving attachments.

#include "apps/zunocomm/mail/mail_errors.h"
#include "apps/zunocomm/mail/mail_message.h"
#include "testing/data_directory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as empty bytes, just like an empty file. The callers
// therefore compare with contents that are not empty, so a file that was never written fails the
// comparison.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Fixes how one header address splits into a name and an address: brackets with or without a name,
// a quoted name that keeps its comma, a name in parentheses after the address, and a bare address.
// In the last row the closing bracket is missing, so the whole text becomes the name and the
// address stays empty.
TEST(MailMessageTest, ParseAddressTable)
{
    struct Case {
        const char *text;
        const char *name;
        const char *address;
    };
    const Case cases[] = {
        {"Kwekerij de Roos <info@roos.nl>", "Kwekerij de Roos", "info@roos.nl"},
        {"\"Roos, J.\" <j@roos.nl>", "Roos, J.", "j@roos.nl"},
        {"<alleen@adres.nl>", "", "alleen@adres.nl"},
        {"info@roos.nl (Kwekerij de Roos)", "Kwekerij de Roos", "info@roos.nl"},
        {"kaal@adres.nl", "", "kaal@adres.nl"},
        {"Naam <zonder-einde", "Naam <zonder-einde", ""},
    };
    for (const Case &c : cases) {
        // A new object for each row, so that an address left from the row before cannot hide
        // behind a row that expects an empty one.
        TmsMailAddress address;
        ParseAddress(QString::fromLatin1(c.text), address);
        EXPECT_EQ(address.Name(), QString::fromLatin1(c.name)) << c.text;
        EXPECT_EQ(address.Address(), QString::fromLatin1(c.address)) << c.text;
    }
}

// A header written without the blank after its colon used to lose its
// first character ("Subject:Order 12" read "rder 12").
TEST(MailMessageTest, FieldValueKeepsTheFirstCharacterWithoutABlank)
{
    // The third entry starts with a tab and so continues X-Lang. Unfolding puts one blank in place
    // of the tab: "lange" and "\twaarde" read as "lange waarde".
    const TmsHeaders headers{QStringLiteral("Subject:Order 12"), QStringLiteral("X-Lang: lange"),
                             QStringLiteral("\twaarde"), QStringLiteral("x-leeg:")};
    // The name is found in either case, and the next line shows that it may carry its colon.
    EXPECT_EQ(FieldValue(headers, QStringLiteral("SUBJECT")), QStringLiteral("Order 12"));
    EXPECT_EQ(FieldValue(headers, QStringLiteral("x-lang:")), QStringLiteral("lange waarde"));
    // A header without a value and a header that is absent both compare equal to an empty string,
    // so a caller cannot tell the two apart by this result.
    EXPECT_EQ(FieldValue(headers, QStringLiteral("X-Leeg")), QString());
    EXPECT_EQ(FieldValue(headers, QStringLiteral("Geen")), QString());
    // A value of 400 characters comes back cut to 255.
    EXPECT_EQ(FieldValue({QStringLiteral("Subject: ") + QString(400, QLatin1Char('s'))}, QStringLiteral("Subject")).size(),
              255);
}

// Address lists are split here into whole entries, which still carry name and brackets. Splitting
// them further is the work of ParseAddress.
TEST(MailMessageTest, FieldValuesSplitAtCommasOutsideQuotes)
{
    const TmsHeaders headers{QStringLiteral("To: \"Roos, J.\" <j@roos.nl>, b@x.nl,"), QStringLiteral("  c@y.nl"),
                             QStringLiteral("Cc:d@z.nl"), QStringLiteral("Subject: s")};
    QStringList to;
    FieldValues(headers, QStringLiteral("TO"), to);
    EXPECT_EQ(to, (QStringList{QStringLiteral("\"Roos, J.\" <j@roos.nl>"), QStringLiteral("b@x.nl"),
                               QStringLiteral("c@y.nl")}));
    QStringList cc;
    FieldValues(headers, QStringLiteral("CC"), cc);
    EXPECT_EQ(cc, QStringList{QStringLiteral("d@z.nl")});
}

TEST(MailMessageTest, HeaderParamAndMediaType)
{
    // The boundary is quoted and holds a blank, the name is unquoted and ends at a closing
    // semicolon. Both must come back without quotes or semicolon.
    const QString type = QStringLiteral("multipart/mixed; boundary=\"0123 45\"; name=plain.txt;");
    EXPECT_EQ(HeaderParam(QStringLiteral("Boundary"), type), QStringLiteral("0123 45"));
    EXPECT_EQ(HeaderParam(QStringLiteral("name"), type), QStringLiteral("plain.txt"));
    EXPECT_EQ(HeaderParam(QStringLiteral("charset"), type), QString());
    EXPECT_EQ(MediaType(type), QStringLiteral("multipart/mixed"));
    // The blank before the semicolon is not part of the type.
    EXPECT_EQ(MediaType(QStringLiteral("text/html ;charset=x")), QStringLiteral("text/html"));
}

TEST(MailMessageTest, ReadHeadersFillsTheMessage)
{
    TmsMessage message;
    message.ReadHeaders({QStringLiteral("From: Veiling <edi@veiling.nl>"), QStringLiteral("To: a@b.nl, c@d.nl"),
                         QStringLiteral("CC: e@f.nl"), QStringLiteral("Subject: Dagafrekening"),
                         QStringLiteral("X-Priority: 1"), QStringLiteral("Return-receipt-to: edi@veiling.nl")});
    EXPECT_EQ(message.Sender().Address(), QStringLiteral("edi@veiling.nl"));
    EXPECT_EQ(message.Sender().Name(), QStringLiteral("Veiling"));
    // Item(1) below needs a second recipient, so a wrong count has to end the test here.
    ASSERT_EQ(message.Recipients().Count(), 2);
    EXPECT_EQ(message.Recipients().Item(1).Address(), QStringLiteral("c@d.nl"));
    EXPECT_EQ(message.CC().Count(), 1);
    EXPECT_EQ(message.Subject(), QStringLiteral("Dagafrekening"));
    EXPECT_EQ(message.Priority(), ptHigh);
    EXPECT_TRUE(message.ReturnReceipt());
    // The header lines stay available as they came, including those already taken over into
    // sender, recipients and subject: six went in and six are kept.
    EXPECT_EQ(message.Headers().size(), 6);
    // Together with the 1 above, this shows that the number decides the priority and not the mere
    // presence of the header.
    TmsMessage normal;
    normal.ReadHeaders({QStringLiteral("X-Priority: 3")});
    EXPECT_EQ(normal.Priority(), ptNormal);
}

// A received mail that asked for a receipt made every later mail of the
// same component ask for one (and keep its priority).
TEST(MailMessageTest, ClearResetsReturnReceiptAndPriority)
{
    // The two headers give the message a low priority and a receipt request, so both differ from
    // what is expected after Clear and the checks below prove a real reset.
    TmsMessage message;
    message.ReadHeaders({QStringLiteral("X-Priority: 5"), QStringLiteral("Return-receipt-to: x@y.nl")});
    message.Body().append(QStringLiteral("tekst"));
    message.Clear();
    EXPECT_FALSE(message.ReturnReceipt());
    EXPECT_EQ(message.Priority(), ptNormal);
    EXPECT_TRUE(message.Body().isEmpty());
    EXPECT_EQ(message.Recipients().Count(), 0);
}

// The type is worked out from the body and the attachments' file names. One attachment without a
// body gives its own type, two attachments or a body with a file give multipart/mixed, and the
// reserved names _htmbody, _rtfbody and _alt give the types for a formatted body.
TEST(MailMessageTest, ContentTypeTable)
{
    struct Case {
        const char *name;
        QStringList body;
        QStringList attachments;
        const char *expected;
    };
    // The rtf row shows that a reserved name is recognised behind a folder and in capitals. The
    // row with order.edi shows the fallback for an extension without a known type.
    const Case cases[] = {
        {"nothing", {}, {}, "text/plain"},
        {"body only", {QStringLiteral("x")}, {}, "text/plain"},
        {"html body", {}, {QStringLiteral("_htmbody.htm")}, "text/html"},
        {"rtf body", {}, {QStringLiteral("c:\\tmp\\_RTFBODY.RTF")}, "text/rtf"},
        {"two alternatives", {}, {QStringLiteral("_alt.0"), QStringLiteral("_alt.1")}, "multipart/alternative"},
        {"one file", {}, {QStringLiteral("order.pdf")}, "application/pdf"},
        {"unknown extension", {}, {QStringLiteral("order.edi")}, "application/octet-stream"},
        {"two files", {}, {QStringLiteral("a.txt"), QStringLiteral("b.txt")}, "multipart/mixed"},
        {"body and file", {QStringLiteral("x")}, {QStringLiteral("a.txt")}, "multipart/mixed"},
    };
    for (const Case &c : cases) {
        TmsMessage message;
        message.Body() = c.body;
        for (const QString &name : c.attachments) {
            // Only the name is set and the data stay empty, so the expected type can come from
            // nothing but the name.
            auto item = std::make_unique<TmsAttItem>();
            item->SetFileName(name);
            // The list takes over ownership of the item, so item must not be used after this line.
            message.Attachments().AddItem(std::move(item));
        }
        EXPECT_EQ(message.ContentType(), QString::fromLatin1(c.expected)) << c.name;
    }
    // An empty message gives text/plain in the first row of the table. With uuencoding the same
    // empty message has no content type at all.
    TmsMessage uu;
    uu.SetEncoding(meUU);
    EXPECT_EQ(uu.ContentType(), QString());
}

// Setting the file name also sets the type and the transfer encoding. Text types go as
// quoted-printable, a mail as 7bit and the others here as Base64. The extension counts in either
// case, and a name without one gets the general binary type.
TEST(MailMessageTest, FileNameSetsTypeAndEncoding)
{
    struct Case {
        const char *name;
        const char *type;
        int encoding;
    };
    const Case cases[] = {{"a.TXT", "text/plain", kEncQuotedPrintable},
                          {"b.htm", "text/html", kEncQuotedPrintable},
                          {"c.eml", "message/rfc822", kEnc7bit},
                          {"d.zip", "application/x-zip-compressed", kEncBase64},
                          {"geen-extensie", "application/octet-stream", kEncBase64}};
    for (const Case &c : cases) {
        TmsAttItem item;
        item.SetFileName(QString::fromLatin1(c.name));
        EXPECT_EQ(item.ContentType(), QString::fromLatin1(c.type)) << c.name;
        EXPECT_EQ(item.TransferEncoding(), c.encoding) << c.name;
    }
}

// Each step repairs what the step before complained about, so the next rule is reached. The
// missing sender is reported first, although the recipients are missing as well.
TEST(MailMessageTest, ValidateTexts)
{
    TmsMessage message;
    try {
        message.Validate();
        // Without this line a Validate that accepts the message would pass unnoticed, because the
        // text is only compared in the catch.
        ADD_FAILURE();
    } catch (const EMessageError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("The address of sender is required"));
    }
    message.Sender().SetAddress(QStringLiteral("kweker@roos.nl"));
    // The list now holds an entry, but one with an empty address. That does not count as a
    // recipient.
    message.Recipients().Add(QString(), QString());
    try {
        message.Validate();
        ADD_FAILURE();
    } catch (const EMessageError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("At least one Recipient, CC or BCC must be entered"));
    }
    // A BCC alone is enough to satisfy the rule.
    message.BCC().Add(QStringLiteral("stil@roos.nl"), QString());
    EXPECT_NO_THROW(message.Validate());
    // An article with only a sender is refused too. Just the kind of error is checked here, not
    // its text.
    TmsArticle article;
    article.Sender().SetAddress(QStringLiteral("a@b.nl"));
    EXPECT_THROW(article.Validate(), EMessageError);
}

// The file name comes from the sender: only its last part counts, names
// that climb out or name nothing are refused, and a stored file is never
// overwritten.
TEST(MailMessageTest, SaveAttachmentStaysInItsFolderAndOverwritesNothing)
{
    // The attachments go to a subfolder, so a file that climbs one level lands in dir itself,
    // where the last check counts the files.
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/In");
    ASSERT_TRUE(QDir().mkpath(folder));
    TmsMessage message;
    // The numbers used below are positions in this list. The names at 2, 3 and 4 have "..",
    // nothing and ".." as their last part, and 5 and 6 differ only in case.
    const char *names[] = {"c:\\windows\\..\\order.edi", "../../etc/passwd", "..", "", "a/b\\..", "dubbel.txt",
                           "DUBBEL.TXT"};
    for (const char *name : names) {
        auto item = std::make_unique<TmsAttItem>();
        item->SetFileName(QString::fromLatin1(name));
        // The contents repeat the name, so a saved file shows which attachment it came from.
        item->Data() = QByteArray("inhoud ") + name;
        message.Attachments().AddItem(std::move(item));
    }
    // The folder may end in a backslash. The returned path still has a single slash before the
    // file name.
    EXPECT_EQ(message.SaveAttachment(0, folder + QStringLiteral("\\")), folder + QStringLiteral("/order.edi"));
    EXPECT_EQ(ReadAll(folder + QStringLiteral("/order.edi")), QByteArray("inhoud c:\\windows\\..\\order.edi"));
    EXPECT_EQ(message.SaveAttachment(1, folder), folder + QStringLiteral("/passwd"));
    for (int refused : {2, 3, 4})
        EXPECT_THROW(message.SaveAttachment(refused, folder), EMessageError) << refused;
    EXPECT_EQ(message.SaveAttachment(5, folder), folder + QStringLiteral("/dubbel.txt"));
    // DUBBEL.TXT is refused beside dubbel.txt, also on a file system that would keep the two
    // apart.
    EXPECT_THROW(message.SaveAttachment(6, folder), EMessageError);
    // Saving the first attachment again meets its own file from before. It is refused and not
    // stored under another name.
    EXPECT_THROW(message.SaveAttachment(0, folder), EMessageError);
    EXPECT_EQ(ReadAll(folder + QStringLiteral("/dubbel.txt")), QByteArray("inhoud dubbel.txt"));
    // The three files are order.edi, passwd and dubbel.txt. The refused saves leave no file
    // behind, not even an empty one.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 0);
}

TEST(MailMessageTest, AssignCopiesEverything)
{
    TmsMessage source;
    source.Sender().SetAddress(QStringLiteral("a@b.nl"));
    source.Recipients().Add(QStringLiteral("c@d.nl"), QStringLiteral("C"));
    source.SetPriority(ptLow);
    source.Body() = QStringList{QStringLiteral("regel")};
    // AddItem returns the item inside the list, so its data can be set after ownership has passed.
    source.Attachments().AddItem(std::make_unique<TmsAttItem>()).Data() = "data";
    TmsMessage copy;
    copy.Assign(source);
    // The source is changed only after the copy was made. If the two shared their attachments, the
    // copy would now read "anders".
    source.Attachments().Item(0).Data() = "anders";
    EXPECT_EQ(copy.Recipients().Item(0).Name(), QStringLiteral("C"));
    EXPECT_EQ(copy.Priority(), ptLow);
    EXPECT_EQ(copy.Attachments().Item(0).Data(), QByteArray("data"));
}
