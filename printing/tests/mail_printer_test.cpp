// The mail printer: the pages since the mark go out as an HTML page.

#include "printing/engine/mail_printer.h"
#include "core/mail/simple_mapi.h"
#include "printing_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using printing_test::Text;

namespace {

// Prints small forms through TMtmlDrkr and checks what is handed to the mail transport and what
// stays on disk. Each test runs with a recording transport that copies the message and the
// attached file's text during the call, because a sent file is removed afterwards, and that
// answers with the fixture's result code. Most tests open a layout, begin the document and set the
// mark, then print and finish a section before sending. A successful send moves the mark and
// removes the file; a refused one leaves both as they were.
struct SentMail {
    TMapiMessage message;
    QString attachment;  // the attached file's text while it was handed over
};

class RecordingTransport : public TMailTransport {
public:
    // Holds references to the fixture's list and result code, so a test can change the answer
    // after the transport is installed. The fixture must therefore outlive it.
    RecordingTransport(std::vector<SentMail> &sent, const int &result) : m_sent(sent), m_result(result) { }
    int SendMail(const TMapiMessage &message, std::uint32_t) override
    {
        SentMail mail{message, QString()};
        if (!message.attachments.empty()) {
            QFile file(message.attachments.front().path);
            // Only the first attachment is read. If it cannot be opened the text stays empty, and
            // the tests that look for page text in it fail.
            if (file.open(QIODevice::ReadOnly)) {
                mail.attachment = QString::fromLatin1(file.readAll());
            }
        }
        m_sent.push_back(mail);
        return m_result;
    }

private:
    std::vector<SentMail> &m_sent;
    const int &m_result;
};

class MailPrinterTest : public printing_test::PrintingTest {
protected:
    void SetUp() override
    {
        PrintingTest::SetUp();
        // The transport is shared by the whole program, so the one it replaces is kept for
        // TearDown.
        m_previous = SetMailTransport(std::make_unique<RecordingTransport>(m_sent, m_result));
    }
    void TearDown() override
    {
        // Put back before the fixture's members are destroyed; otherwise the installed transport
        // would keep references to a list that is gone.
        SetMailTransport(std::move(m_previous));
        PrintingTest::TearDown();
    }
    std::vector<SentMail> m_sent;
    // Mails are accepted unless a test sets a failure code before it sends.
    int m_result = kMapiSuccess;
    std::unique_ptr<TMailTransport> m_previous;
};

TEST_F(MailPrinterTest, EachDocumentIsMailedAsHtmlAndTheFileRemoved)
{
    AddForm(u"BEVEST"_s, u"ALG"_s, Text({"Naam=PROGWAARDE,1"}), Text({"//KOP", "Beste @1", "//SLOT", "Groet"}));
    TMtmlDrkr printer;
    bool busy = false;
    ASSERT_TRUE(printer.OpenLayout(u"BEVEST"_s, u"ALG"_s, busy, nullptr, TMtmlDrkr::kMailOutputKind));
    EXPECT_FALSE(printer.Output().PrinterWanted);
    ASSERT_TRUE(printer.BeginDocument());
    // Set once, before the loop. The first successful send moves the mark, so the second mail
    // starts at the page for Pietersen.
    printer.MarkScriptPosition();
    // The first name holds an ampersand and angle brackets to show that printed text is escaped
    // before it goes into the HTML.
    for (const char *name : {"Jansen & <Zn>", "Pietersen"}) {
        printer.ProgramValues().Put(1, QString::fromUtf8(name));
        printer.PrintSection(1);
        printer.FinishDocument(5, false, false);
        EXPECT_TRUE(printer.SendDocument(QString::fromUtf8(name), u"klant@example.nl"_s, nullptr, true, QString(), u"Orderbevestiging"_s));
    }
    printer.EndDocument();

    ASSERT_EQ(m_sent.size(), 2u);
    const TMapiMessage &first = m_sent[0].message;
    EXPECT_EQ(first.subject, u"Orderbevestiging"_s);
    ASSERT_EQ(first.recipients.size(), 1u);
    EXPECT_EQ(first.recipients[0].address, u"SMTP:klant@example.nl"_s);
    ASSERT_EQ(first.attachments.size(), 1u);
    // The path is taken from the recorded message, since the printer's own file name is empty
    // again after a successful send.
    const QFileInfo attached(first.attachments[0].path);
    EXPECT_EQ(attached.fileName(), u"AFDmail.htm"_s);
    EXPECT_NE(attached.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath())
        << "a folder of its own, not the shared temporary folder";
    EXPECT_TRUE(m_sent[0].attachment.contains(u"Jansen &amp; &lt;Zn&gt;"_s));
    EXPECT_FALSE(m_sent[0].attachment.contains(u"Pietersen"_s));
    EXPECT_TRUE(m_sent[1].attachment.contains(u"Pietersen"_s));
    // The subject of the mail also serves as the title of the HTML page.
    EXPECT_TRUE(m_sent[1].attachment.contains(u"<TITLE>Orderbevestiging</TITLE>"_s));
    EXPECT_FALSE(attached.exists()) << "removed once sent";
    EXPECT_FALSE(QFileInfo::exists(attached.absolutePath()));
    EXPECT_TRUE(printer.MailFileName().isEmpty());
}

TEST_F(MailPrinterTest, AnAbortSendsNothing)
{
    AddForm(u"BEVEST"_s, u"ALG"_s, QString(), Text({"//KOP", "Tekst"}));
    TMtmlDrkr printer;
    bool busy = false;
    ASSERT_TRUE(printer.OpenLayout(u"BEVEST"_s, u"ALG"_s, busy, nullptr, TMtmlDrkr::kMailOutputKind));
    ASSERT_TRUE(printer.BeginDocument());
    printer.PrintSection(1);
    printer.FinishDocument(5, false, false);
    // Passed by address where the other tests pass null, and already set when the send starts.
    const bool abort = true;
    EXPECT_FALSE(printer.SendDocument(u"x"_s, u"a@b.nl"_s, &abort, true, QString(), u"s"_s))
        << "an aborted document was not sent";
    printer.EndDocument();
    EXPECT_TRUE(m_sent.empty());
}

// The callers count a document as sent on true (the web-shop confirmation
// marks its order answered, the offers and order confirmations note the
// recipient): a document without pages is not sent, answers false and says
// why, whether it never had a page or its pages went with an earlier mail.
TEST_F(MailPrinterTest, ADocumentWithoutPagesIsNotSentAndSaysSo)
{
    AddForm(u"BEVEST"_s, u"ALG"_s, QString(), Text({"//KOP", "Tekst"}));
    TMtmlDrkr printer;
    bool busy = false;
    ASSERT_TRUE(printer.OpenLayout(u"BEVEST"_s, u"ALG"_s, busy, nullptr, TMtmlDrkr::kMailOutputKind));
    ASSERT_TRUE(printer.BeginDocument());
    printer.MarkScriptPosition();
    // The mark is set but no page has followed it, so there is nothing to attach and the transport
    // is not called.
    EXPECT_FALSE(printer.SendDocument(u"x"_s, u"klant@example.nl"_s, nullptr, true, QString(), u"Leeg"_s))
        << "nothing printed yet";
    printer.PrintSection(1);
    printer.FinishDocument(5, false, false);
    EXPECT_TRUE(printer.SendDocument(u"x"_s, u"klant@example.nl"_s, nullptr, true, QString(), u"Vol"_s));
    EXPECT_FALSE(printer.SendDocument(u"x"_s, u"klant@example.nl"_s, nullptr, true, QString(), u"Leeg"_s))
        << "nothing new since the mark";
    printer.EndDocument();
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].message.subject, u"Vol"_s);
    const std::vector<TShownItem> warnings = Shown().ShownOf(TShownItem::What::OkBox);
    // One warning for each of the two sends without pages; the successful send between them adds
    // none.
    ASSERT_EQ(warnings.size(), 2u);
    for (const TShownItem &warning : warnings) {
        EXPECT_EQ(warning.text, u"Er is niets verstuurd naar klant@example.nl: het document heeft geen pagina's."_s);
    }
}

// A refused mail is not sent: its file and its pages stay, private to the
// owner, and the next send hands over the same document.
TEST_F(MailPrinterTest, ARefusedMailKeepsItsFileAndPagesAndTheRetrySendsThem)
{
    AddForm(u"BEVEST"_s, u"ALG"_s, QString(), Text({"//KOP", "Tekst"}));
    TMtmlDrkr printer;
    bool busy = false;
    ASSERT_TRUE(printer.OpenLayout(u"BEVEST"_s, u"ALG"_s, busy, nullptr, TMtmlDrkr::kMailOutputKind));
    ASSERT_TRUE(printer.BeginDocument());
    printer.MarkScriptPosition();
    printer.PrintSection(1);
    printer.FinishDocument(5, false, false);
    // The installed transport reads this through its reference, so the next call is refused
    // without replacing it.
    m_result = kMapiFailure;
    EXPECT_FALSE(printer.SendDocument(u"x"_s, u"klant@example.nl"_s, nullptr, true, QString(), u"Orderbevestiging"_s));
    // Offered, and once more with the mail system's dialog.
    ASSERT_FALSE(m_sent.empty()) << "the mail was offered";
    // One refused send may offer the mail more than once, so the number is recorded here and the
    // retry is measured against it.
    const std::size_t offered = m_sent.size();
    const QString kept = m_sent[0].message.attachments.at(0).path;
    EXPECT_EQ(printer.MailFileName(), kept);
    EXPECT_TRUE(QFile::exists(kept)) << "kept for the retry";
    // The owner's read and write bits are masked out, also in the form Qt reports for the current
    // user. What remains must be empty, so a single group, other or execute bit fails the check.
    EXPECT_EQ(QFile::permissions(kept) & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                           QFileDevice::WriteUser),
              QFileDevice::Permissions())
        << "the owner's only";
    const QFileDevice::Permissions folder = QFile::permissions(QFileInfo(kept).absolutePath());
    EXPECT_FALSE(folder & (QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup |
                           QFileDevice::ExeGroup));

    m_result = kMapiSuccess;
    // Nothing is printed between the refusal and this call: the pages still behind the unmoved
    // mark are what make the retry possible, and its attachment must equal the first one.
    EXPECT_TRUE(printer.SendDocument(u"x"_s, u"klant@example.nl"_s, nullptr, true, QString(), u"Orderbevestiging"_s));
    ASSERT_EQ(m_sent.size(), offered + 1) << "the retry sends";
    EXPECT_TRUE(m_sent.back().attachment.contains(u"Tekst"_s));
    EXPECT_EQ(m_sent.back().attachment, m_sent[0].attachment);
    EXPECT_FALSE(QFile::exists(kept));
    // Sent now: the mark moved and nothing goes twice.
    EXPECT_FALSE(printer.SendDocument(u"x"_s, u"klant@example.nl"_s, nullptr, true, QString(), u"Orderbevestiging"_s));
    EXPECT_EQ(m_sent.size(), offered + 1);
    printer.EndDocument();
}

// Two printers never share a file.
TEST_F(MailPrinterTest, EachPrinterWritesAFileOfItsOwn)
{
    AddForm(u"BEVEST"_s, u"ALG"_s, QString(), Text({"//KOP", "Tekst"}));
    // A refusal keeps the file name readable after the send; after a success it would be empty and
    // there would be nothing to compare.
    m_result = kMapiFailure;
    QStringList paths;
    for (int n = 0; n < 2; ++n) {
        // Made inside the loop, so the first printer is gone before the second exists. The paths
        // must differ even though the first folder has already been removed.
        TMtmlDrkr printer;
        bool busy = false;
        ASSERT_TRUE(printer.OpenLayout(u"BEVEST"_s, u"ALG"_s, busy, nullptr, TMtmlDrkr::kMailOutputKind));
        ASSERT_TRUE(printer.BeginDocument());
        printer.MarkScriptPosition();
        printer.PrintSection(1);
        printer.FinishDocument(5, false, false);
        EXPECT_FALSE(printer.SendDocument(u"x"_s, u"a@b.nl"_s, nullptr, true, QString(), u"s"_s));
        paths << printer.MailFileName();
        printer.EndDocument();
    }
    ASSERT_EQ(paths.size(), 2);
    EXPECT_NE(paths[0], paths[1]);
    EXPECT_FALSE(QFile::exists(paths[0])) << "the folder goes with its printer";
}

}  // namespace
