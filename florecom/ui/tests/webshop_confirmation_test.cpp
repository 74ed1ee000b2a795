// The confirmation mail of a web-shop order through the order-response run:
// the mail goes to a python3-aiosmtpd server of the test's own on
// 127.0.0.1, which stores it as parsed by Python's email parser.

#include "core/mail/simple_mapi.h"
#include "core/mail/smtp_transport.h"
#include "edi/cycle/tests/cycle_test_support.h"
#include "florecom/order_response.h"
#include "florecom/ui/webshop_confirmation.h"
#include "printing/engine/output_stage.h"
#include "printing/tests/printing_test_support.h"
#include "testing/required_tool.h"
#include "testing/smtp_test_server.h"
#include "windows/ui/child_window.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QThread>

using namespace Qt::StringLiterals;

using namespace edi_cycle_test;

namespace {

// One EAN links the records: it is field 22 of relation 10 and fields 6 and 17 of the order.
// Through it the run gets from the order to the shop's mail address.
const QString kSenderEan = u"8711111000001"_s;

// The tests' SMTP server, stopped by its process id.
using SmtpServer = plonix::testing::SmtpTestServer;

// Holds one unanswered web-shop order with everything a confirmation needs. A test picks a mail
// server with UseServer, runs Answer, and reads the outcome in three places: the mail at the
// server, field 30 of the order (N until answered, then J) and the messages shown. Tests for
// failures take away one condition and expect the N to stay.
class WebshopConfirmationTest : public CycleTest {
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        InstallFeOrderResponseSteps();
        InstallIbsOrderConfirmation();
        // Pages are laid out on a device with fixed character sizes, so the result does not depend
        // on the printers or fonts of the machine.
        TDrkrOutput::SetDeviceFactory([](QObject *, const TStrList &, bool, int) {
            return std::make_unique<TFixedMetricDevice>(600, 8.0, 11.0, 12.0);
        });
        SetField(u"BEDRF"_s, 8, u"kwekerij@detest.nl"_s);
        Add(u"RELATIE"_s,
            { { 1, u"    10"_s }, { 3, u"Bloemen Jansen"_s }, { 22, kSenderEan }, { 59, u"shop@jansen.nl"_s } });
        Add(u"BDRMEMO"_s, { { 1, u"001"_s }, { 2, u"Dank voor uw bestelling.\r\nTot ziens!\r\n"_s } });
        // The printed content is the heading line and @1; the company text set above is expected
        // on the page. Taking both out leaves a document without pages, which another test uses.
        Add(u"FORMLR"_s,
            { { 1, u"IBS"_s }, { 2, u"EML"_s }, { 6, printing_test::Text({ "Tekst=PROGWAARDE,1" }) },
                { 7, printing_test::Text({ "//KOP", "Orderbevestiging", "//REGELS", "@1", "//SLOT" }) } });
        // WEB-4711 in field 16 comes back in the subject of the mail, and the N in field 30 is
        // what makes the run pick up the order.
        Add(u"FEORD"_s,
            { { 1, u"001"_s }, { 2, u"ORD77"_s }, { 6, kSenderEan }, { 11, u"J"_s }, { 16, u"WEB-4711"_s },
                { 17, kSenderEan }, { 30, u"N"_s }, { 52, u"J"_s } });
    }
    void TearDown() override
    {
        // Transport and device factory are set for the whole process, so both are put back, or the
        // next test would inherit them.
        SetMailTransport(nullptr);
        // Job windows that stayed open after a failed send.
        for (const QPointer<TAlgChldVen> &window : JobWindows())
            delete window.data();
        TDrkrOutput::SetDeviceFactory({});
        CycleTest::TearDown();
    }
    // Finds the windows among the top-level ones, as Answer passes no parent. Deferred deletions
    // are carried out first; otherwise a window that was already closed would still be counted.
    static QList<QPointer<TAlgChldVen>> JobWindows()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<QPointer<TAlgChldVen>> windows;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<TAlgChldVen *>(widget))
                windows << window;
        }
        return windows;
    }
    // Replaces the transport, so a test can go from a dead port to a running server halfway. The
    // settings are captured by value because the local variable is gone by the time a mail is
    // sent. The short timeout keeps a failing connection from holding up the tests.
    void UseServer(int port)
    {
        TSmtpSettings settings;
        settings.server = u"127.0.0.1"_s;
        settings.port = port;
        settings.timeoutSeconds = 5;
        SetMailTransport(std::make_unique<TSmtpMailTransport>([settings] { return settings; }));
    }
    // One pass over the orders, with no parent window and never aborted. The error flag is dropped
    // here; tests judge by the order, the server and the messages.
    bool Answer()
    {
        bool error = false;
        const bool abort = false;
        return CreateFeOrderResponses(nullptr, nullptr, error, abort);
    }
    QString Answered() { return Fields(u"FEORD"_s, 30).value(0); }
    QStringList Messages() const { return m_interaction->Get().MessageTexts(); }
};

TEST_F(WebshopConfirmationTest, TheConfirmationMailReachesTheServerAndOnlyThenIsTheOrderAnswered)
{
    SmtpServer server;
    PLONIX_REQUIRE_TOOL(server.Start(), "python3-aiosmtpd: " + server.StartError());
    UseServer(server.Port());

    EXPECT_TRUE(Answer()) << Messages().join(u'\n').toStdString();
    // Messages are numbered from 1, so this is the first mail the server received.
    const QJsonObject mail = server.Message(1);
    EXPECT_EQ(mail.value(u"subject"_s).toString(), u"Kwekerij De Test - IBS order referentie WEB-4711"_s);
    EXPECT_EQ(mail.value(u"rcpt"_s).toArray(), QJsonArray { u"shop@jansen.nl"_s });
    EXPECT_EQ(mail.value(u"from"_s).toString(), u"kwekerij@detest.nl"_s);
    const QJsonArray attachments = mail.value(u"attachments"_s).toArray();
    ASSERT_EQ(attachments.size(), 1);
    // The page travels as base64 in the server's JSON and is decoded before searching. The two
    // lines of the company text are looked for separately, since the line break between them need
    // not survive the layout.
    const QString page
        = QString::fromUtf8(QByteArray::fromBase64(attachments[0].toObject().value(u"data"_s).toString().toLatin1()));
    EXPECT_TRUE(page.contains(u"Dank voor uw bestelling."_s) && page.contains(u"Tot ziens!"_s)) << page.toStdString();
    EXPECT_EQ(Answered(), u"J"_s);
    EXPECT_TRUE(QDir(m_send).entryList({ u"FEORSP-*"_s }, QDir::Files).isEmpty()) << "a mail instead of a response";

    // Answered: the next run sends nothing.
    EXPECT_TRUE(Answer());
    EXPECT_EQ(server.Count(), 1);
}

// A layout whose sections print nothing gives a document without pages: no
// mail goes out, so the order stays unanswered, and the warning says why.
TEST_F(WebshopConfirmationTest, ADocumentWithoutPagesIsNotSentAndTheOrderStaysUnanswered)
{
    SmtpServer server;
    PLONIX_REQUIRE_TOOL(server.Start(), "python3-aiosmtpd: " + server.StartError());
    UseServer(server.Port());
    // The section marks remain and what stood under them is gone, so the layout is still found and
    // still valid but prints nothing.
    SetField(u"FORMLR"_s, 7, printing_test::Text({ "//KOP", "//REGELS", "//SLOT" }));

    Answer();
    // The server is running, so a count of zero means that no mail was offered, not that it failed
    // to arrive.
    EXPECT_EQ(server.Count(), 0);
    EXPECT_EQ(Answered(), u"N"_s);
    EXPECT_TRUE(Messages().contains(u"Er is niets verstuurd naar shop@jansen.nl: het document heeft geen pagina's."_s))
        << Messages().join(u'\n').toStdString();
}

TEST_F(WebshopConfirmationTest, AServerThatIsDownLeavesTheOrderUnansweredForTheNextRun)
{
    // Listening on port 0 lets the system choose a free port. Closing the probe again leaves a
    // port number on which nobody listens, so the connection fails.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const int port = probe.serverPort();
    probe.close();
    UseServer(port);

    Answer();
    EXPECT_EQ(Answered(), u"N"_s);
    EXPECT_TRUE(Messages().contains(u"Mapi-Mail Niet goed verstuurd, foutcode 2"_s))
        << Messages().join(u'\n').toStdString();
    // The window stays for another try, and the next pass tries in it
    // instead of opening one more.
    Answer();
    EXPECT_EQ(Answered(), u"N"_s);
    // Two failed passes and still one window: the second pass used the one left by the first.
    EXPECT_EQ(JobWindows().size(), 1);

    SmtpServer server;
    PLONIX_REQUIRE_TOOL(server.Start(), "python3-aiosmtpd: " + server.StartError());
    UseServer(server.Port());
    // The third pass sends from the window that was kept, now through the new transport, and the
    // order is answered after the server has the mail.
    Answer();
    EXPECT_EQ(server.Message(1).value(u"rcpt"_s).toArray(), QJsonArray { u"shop@jansen.nl"_s });
    EXPECT_EQ(Answered(), u"J"_s);
    EXPECT_TRUE(JobWindows().isEmpty()) << "closed once the mail went out";
}

TEST_F(WebshopConfirmationTest, AnUnattendedPassLeavesNoWindowBehindAfterAFailedSend)
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const int port = probe.serverPort();
    probe.close();
    UseServer(port);
    // Set before the run, because it decides what happens to the window after the failure: with
    // nobody there to try again, it is not kept open.
    m_interaction->Get().SetUnattended(true);

    Answer();
    EXPECT_EQ(Answered(), u"N"_s);
    EXPECT_TRUE(JobWindows().isEmpty());
}

// Takes away one required value at a time and expects the pass to stop before mailing. A missing
// address is shown in a message window; a missing company text goes to the log without one.
TEST_F(WebshopConfirmationTest, WithoutAddressesOrCompanyTextNothingIsSentAndTheReasonIsKept)
{
    SmtpServer server;
    PLONIX_REQUIRE_TOOL(server.Start(), "python3-aiosmtpd: " + server.StartError());
    UseServer(server.Port());
    struct Case {
        const char *name;
        QString table;
        int field;
        QString shown; // the message window, or none
        QString logged; // a part of the log line, or none
    };
    const Case cases[] = {
        { "no company address", u"BEDRF"_s, 8, u"E-mail adres bij bedrijfsgegevens staat niet ingesteld"_s, QString() },
        { "no shop address", u"RELATIE"_s, 59, u"IBS E-mail adres bij relatie 10 niet ingevuld"_s, QString() },
        { "no company text", u"BDRMEMO"_s, 2, QString(), u"geen IBS-tekst bij de bedrijfsgegevens"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto table = Open(c.table);
        table->SetIndexNr(0);
        table->First();
        const QString kept = table->GetFieldText(c.field);
        table->SetFieldAndPost(c.field, QString());
        // The table is closed before the run, so the pass reads the emptied field from its own
        // opening of the table.
        table.reset();
        // Messages of the previous case are dropped, since the check below compares the complete
        // list. The log cannot be emptied this way, so its length is remembered instead.
        m_interaction->Get().Clear();
        const int logLines = TheMessageLogger->Lines().Count();

        Answer();
        EXPECT_EQ(Answered(), u"N"_s);
        EXPECT_EQ(server.Count(), 0);
        // An empty expectation is a check too: in the case without company text no message window
        // may appear.
        EXPECT_EQ(Messages(), c.shown.isEmpty() ? QStringList() : QStringList { c.shown });
        if (!c.logged.isEmpty()) {
            const QStringList lines = LoggedMessages().mid(logLines);
            EXPECT_TRUE(lines.join(u'\n').contains(c.logged)) << lines.join(u'\n').toStdString();
        }
        // Puts the value back so that the next case lacks one thing, its own. Otherwise the
        // missing company address of the first case would stop the later ones as well.
        SetField(c.table, c.field, kept);
    }
}

} // namespace
