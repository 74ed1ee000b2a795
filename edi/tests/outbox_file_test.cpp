// The outbox file: header lines as the mail programs read them, and what
// our writers put in.

#include "edi/outbox_file.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each case gives the raw bytes and what must come out of them: the two header values, the payload
// byte for byte and whether the file may be sent.
TEST(OutboxFileTest, HeaderEndsAtTheFirstPayloadLine)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        QString recipient;
        QString subject;
        QByteArray payload;
        bool sendable;
    };
    // In these cases a file is sendable when it has both a recipient and a subject. The empty line
    // that ends a header is dropped, so in that case the payload starts at "[subject]late" and the
    // subject stays empty. A line without a tag ends the header too but is kept: "<?xml?>" is the
    // first payload line, and the "[x]" after it is no longer read as a header.
    const Case cases[] = {
        {"TagsWithoutRegardToCase", "[Recipient]a@x.nl\r\n[Subject]x\r\nUNB+1'", "a@x.nl", "x", "UNB+1'", true},
        {"BlankAfterTheTagIsKept", "[recipient]a@x.nl\r\n[subject] x\r\nUNB'", "a@x.nl", " x", "UNB'", true},
        {"NoHeader", "UNB+1'\r\n[recipient]a@x.nl\r\n", "", "", "UNB+1'\r\n[recipient]a@x.nl\r\n", false},
        {"EmptyLineEndsTheHeader", "[recipient]a@x.nl\r\n\r\n[subject]late\r\nUNB'", "a@x.nl", "",
         "[subject]late\r\nUNB'", false},
        {"UnknownTagEndsTheHeaderAndIsDropped", "[recipient]a\r\n[subject]s\r\n[other]x\r\nUNB'", "a", "s", "UNB'",
         true},
        {"PayloadLinesWithBracketsStayPayload", "[recipient]a\r\n[subject]s\r\n<?xml?>\r\n[x]\r\n", "a", "s",
         "<?xml?>\r\n[x]\r\n", true},
        {"LastOfATwiceGivenTag", "[recipient]a\r\n[recipient]b\r\n[subject]s\r\nP", "b", "s", "P", true},
        {"BlankRecipientIsNotSent", "[recipient] ; \r\n[subject]s\r\nP", " ; ", "s", "P", false},
    };
    for (const Case &c : cases) {
        const TOutboxFile file = ParseOutboxFile(c.bytes);
        EXPECT_EQ(file.header.recipient, c.recipient) << c.name;
        EXPECT_EQ(file.header.subject, c.subject) << c.name;
        EXPECT_EQ(file.payload, c.payload) << c.name;
        EXPECT_EQ(file.IsSendable(), c.sendable) << c.name;
    }
    // Line ends of a bare \n work as well. The recipient value is split at the semicolon and the
    // blank after it goes, while leading dots are taken off the extension: "..att" becomes "att".
    const TOutboxFile several = ParseOutboxFile("[recipient]a@x.nl; b@y.nl\n[CC]c@z.nl\n[subject]s\n[attextension]..att\nP");
    EXPECT_EQ(several.Recipients(), (QStringList{"a@x.nl", "b@y.nl"}));
    EXPECT_EQ(several.CopyAddresses(), QStringList{"c@z.nl"});
    EXPECT_EQ(several.header.attextension, QStringLiteral("att"));
}

TEST(OutboxFileTest, LineBreaksInValuesCannotAddHeaderLines)
{
    // The line break in the subject is taken out, not replaced by a blank, so the text behind it
    // stays on the subject line and never starts a line with a tag of its own.
    TOutboxFileHeader header = DeliveryNoteOutboxHeader(QStringLiteral("veiling@example.nl"),
                                                        QStringLiteral("Kweker\r\n[attachment]/etc/passwd"));
    const QStringList lines = OutboxHeaderLines(header);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("[recipient]veiling@example.nl"),
                                  QStringLiteral("[subject]Kweker[attachment]/etc/passwd"),
                                  QStringLiteral("[attextension]att"), QStringLiteral("[conttype]application/EDIFACT")}));

    QTemporaryDir dir;
    const QString path = dir.filePath(DeliveryNoteOutboxName(QStringLiteral("000123")));
    ASSERT_TRUE(WriteOutboxFile(path, header, "UNB+UNOA:2'\r\n"));
    TOutboxFile read;
    ASSERT_TRUE(ReadOutboxFile(path, read));
    // Writing and reading back confirms it from the reader's side: the [attachment] text is still
    // part of the subject, and the attachment field is empty.
    EXPECT_TRUE(read.header.attachment.isEmpty());
    EXPECT_EQ(read.header.conttype, QStringLiteral("application/EDIFACT"));
    // The payload keeps its own line end; the clean-up concerns header values.
    EXPECT_EQ(read.payload, QByteArray("UNB+UNOA:2'\r\n"));
}

TEST(OutboxFileTest, WriterNamesAndHeaders)
{
    EXPECT_EQ(DeliveryNoteOutboxName(QStringLiteral("0042")), QStringLiteral("AANVBR-0042.TXT"));
    // A number is padded with zeros to six digits, 17 to 000017, whereas the names built from a
    // string take it as given: "0042" and "9".
    EXPECT_EQ(DecorumOutboxName(17), QStringLiteral("D-000017.TXT"));
    EXPECT_EQ(CentralMailboxOutboxName(QStringLiteral("9")), QStringLiteral("QZTXMLORDER-9.TXT"));
    EXPECT_TRUE(IsOutboxFileName(QStringLiteral("x.edi")));
    EXPECT_FALSE(IsOutboxFileName(QStringLiteral("x.msg")));
    EXPECT_EQ(OfferOutboxHeader(QStringLiteral("a"), QStringLiteral("WQK")).subject, QStringLiteral("QUOTES;WQK"));
    const TOutboxFileHeader decorum = DecorumOutboxHeader(QStringLiteral("d@x.nl"));
    EXPECT_EQ(OutboxHeaderLines(decorum),
              (QStringList{QStringLiteral("[recipient]d@x.nl"), QStringLiteral("[subject]DECORUM;CLS"),
                           QStringLiteral("[attextension]DSF"), QStringLiteral("[conttype]application/dsmp")}));
    TOutboxFileHeader withCc = CentralMailboxOutboxHeader(QStringLiteral("c@x.nl"));
    withCc.cc = QStringLiteral("kopie@x.nl");
    // The copy line comes directly after the recipient. value(1) gives an empty string when there
    // is no second line, so the test then fails instead of reading past the end.
    EXPECT_EQ(OutboxHeaderLines(withCc).value(1), QStringLiteral("[CC]kopie@x.nl"));
}

} // namespace
