// The session's progress window against the local servers: dovecot for
// POP3 and the aiosmtpd fixture for SMTP, or a server that never greets
// for the cancel.

#include "apps/zunocomm/company_table.h"
#include "apps/zunocomm/ims_handler.h"
#include "apps/zunocomm/session_semaphore.h"
#include "apps/zunocomm/tests/zunocomm_test_support.h"
#include "apps/zunocomm/ui/com_info_form.h"

#include "apps/zunocomm/mail/tests/servers_support.h"
#include "core/tables/dbf_table.h"
#include "testing/required_tool.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace zunocomm;
using zunocomm_test::Pop3Server;
using zunocomm_test::SmtpServer;

namespace {

// A snapshot taken while StepShown is being emitted. The session keeps changing the form, so after
// RunSession returns only the hidden end state could be read. mailIn, mailOut and dial hold the
// visibility of Animate1, Animate2 and Animate4; scanning tells whether Animate3 runs.
struct TStep {
    QString text;
    bool visible, mailIn, mailOut, dial, scanning;
};

class ZunoCommComInfoFormTest : public ZunoCommDataTest {
protected:
    void SetUp() override
    {
        ZunoCommDataTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the rest would go on with a half-prepared fixture.
        if (HasFatalFailure())
            return;
        qputenv("PLONIX_LOCK_DIR", Path(u"locks"_s).toLocal8Bit());
        // Settings names these three folders in the record, and Outbox can only create its file
        // when Uit exists. mkpath creates the parent Edi as well.
        for (const char *sub : {"In", "Uit", "Ongeldig"})
            QDir().mkpath(Path(u"Edi/"_s + QLatin1String(sub)));
        m_ims.SetLog([this](const QString &line) { m_log << line; });
        // Keep this well above the 10000 ms limit of the cancel test; with a shorter time-out a
        // session that merely timed out would meet that limit too.
        m_ims.SetTimeOut(20);
        m_form.Attach(m_ims);
        QObject::connect(&m_form, &TComInfoForm::StepShown, [this](const QString &text) {
            // isVisibleTo tells whether a picture would show if the form were shown, so the three
            // picture flags stay meaningful in a session whose window remains hidden.
            m_steps.push_back({text, m_form.isVisible(), m_form.Animate1()->isVisibleTo(&m_form),
                               m_form.Animate2()->isVisibleTo(&m_form), m_form.Animate4()->isVisibleTo(&m_form),
                               m_form.Animate3()->Running()});
        });
    }
    void TearDown() override
    {
        // The variable belongs to the whole process and would otherwise reach the tests that run
        // after this one.
        qunsetenv("PLONIX_LOCK_DIR");
        ZunoCommDataTest::TearDown();
    }
    // Company 1 with its settings: the servers, the folders, fetch all.
    void Settings(int popPort, int smtpPort)
    {
        {
            TDbList list;
            ASSERT_TRUE(OpenDbfTbls(nullptr, {TTableSpec(int(kTableBEDRF))}, false, list));
            TDbfTb *bedrf = list.GetTable(kTableBEDRF);
            bedrf->Append();
            bedrf->SetFieldText(kBedrfNumber, u"1"_s);
            bedrf->SetFieldText(kBedrfName, u"Kwekerij De Roos"_s);
            bedrf->Post();
        }
        ASSERT_TRUE(SaveSettingsRecord(
            nullptr, u"1"_s,
            SettingsValues({{kInstelPop3Server, u"127.0.0.1"_s},
                            {kInstelPop3Port, QString::number(popPort)},
                            {kInstelPop3User, QString::fromLatin1(Pop3Server::kUser)},
                            {kInstelPop3Password, QString::fromLatin1(Pop3Server::kPassword)},
                            {kInstelSmtpServer, u"127.0.0.1"_s},
                            {kInstelSmtpPort, QString::number(smtpPort)},
                            {kInstelSenderAddress, u"kweker@roos.nl"_s},
                            {kInstelReceiveDir, Path(u"Edi/In/"_s)},
                            {kInstelSendDir, Path(u"Edi/Uit/"_s)},
                            {kInstelInvalidDir, Path(u"Edi/Ongeldig/"_s)},
                            {kInstelKeepOnServer, u"N"_s},
                            {kInstelAcceptUnfiltered, u"J"_s}})));
        // m_ims is constructed with the fixture, before this record exists, so the mail components
        // are initialised only after the save.
        ASSERT_TRUE(m_ims.InitMailComponents());
    }
    void Outbox(const QString &name)
    {
        // The file is flushed and closed when this object goes out of scope, so its content is
        // complete before a test starts the session.
        QFile file(Path(u"Edi/Uit/"_s + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[RECIPIENT]edi@veiling.nl\r\n[SUBJECT]AANVBR 12\r\nUNB+UNOA:2'\r\n");
    }
    // Keeps order, repeats and empty texts, so comparing the whole list also catches an extra,
    // missing or misplaced step.
    std::vector<QString> Texts() const
    {
        std::vector<QString> texts;
        for (const TStep &step : m_steps)
            texts.push_back(step.text);
        return texts;
    }
    // Gives the first step with this text, or null when there is none, so callers check before
    // dereferencing. The pointer goes into m_steps and is invalid once that is cleared or grows.
    const TStep *Step(const QString &text) const
    {
        for (const TStep &step : m_steps)
            if (step.text == text)
                return &step;
        return nullptr;
    }

    // Declared before m_ims because members are constructed in this order and m_ims takes the
    // semaphore in its constructor.
    TSemaphore m_semaphore{u"CSEMAPHORE"_s};
    TIMSHandler m_ims{m_semaphore, u"1"_s};
    TComInfoForm m_form;
    QStringList m_log;
    std::vector<TStep> m_steps;
};

}  // namespace

TEST_F(ZunoCommComInfoFormTest, AnInteractiveSessionShowsItsStepsAndHidesAtTheEnd)
{
    PLONIX_REQUIRE_TOOL(!Pop3Server::Program().isEmpty(), "dovecot (dovecot-pop3d)");
    Pop3Server pop;
    const int popPort = pop.Start();
    ASSERT_GT(popPort, 0) << pop.Errors().toStdString();
    SmtpServer smtp;
    const int smtpPort = smtp.Start();
    ASSERT_GT(smtpPort, 0);
    Settings(popPort, smtpPort);
    pop.Deliver(1, "From: veiling@veiling.nl\r\nTo: kweker@roos.nl\r\nSubject: ORDERS\r\n\r\nUNB+UNOA:2'\r\n");
    Outbox(u"AANVBR-12.EDI"_s);
    EXPECT_FALSE(m_form.isVisible());

    ASSERT_TRUE(m_ims.RunSession(TSessionKind::SendAndReceive, true, false)) << m_log.join(u'\n').toStdString();

    // Sending comes before receiving: four steps for the first half, three for the second, seven
    // in all. Each half ends with an empty text.
    const std::vector<QString> expected{u"Bezig met verzenden bericht(en)"_s, u"Bezig met openen SMTP socket"_s,
                                        u"Bezig met verzenden"_s,           QString(),
                                        u"Bezig met openen POP socket"_s,    u"Bezig met controleren bericht(en)"_s,
                                        QString()};
    EXPECT_EQ(Texts(), expected);
    // The empty texts are checked too, so the window has to stay up between sending and receiving.
    for (const TStep &step : m_steps) {
        EXPECT_TRUE(step.visible) << step.text.toStdString();
        EXPECT_TRUE(step.scanning) << step.text.toStdString();
        EXPECT_FALSE(step.dial) << step.text.toStdString();
    }
    ASSERT_NE(Step(u"Bezig met verzenden"_s), nullptr);
    EXPECT_TRUE(Step(u"Bezig met verzenden"_s)->mailOut);
    EXPECT_FALSE(Step(u"Bezig met verzenden"_s)->mailIn);
    ASSERT_NE(Step(u"Bezig met controleren bericht(en)"_s), nullptr);
    EXPECT_TRUE(Step(u"Bezig met controleren bericht(en)"_s)->mailIn);
    EXPECT_FALSE(Step(u"Bezig met controleren bericht(en)"_s)->mailOut);
    // The work is done and the window gone, its pictures stopped.
    EXPECT_EQ(smtp.Count(), 1);
    // The one delivered mail has to be gone after the fetch, as kInstelKeepOnServer is "N".
    EXPECT_EQ(pop.MessagesLeft(), 0);
    EXPECT_FALSE(m_form.isVisible());
    for (TComAnimationView *view : {m_form.Animate1(), m_form.Animate2(), m_form.Animate4()}) {
        EXPECT_FALSE(view->isVisibleTo(&m_form));
        EXPECT_FALSE(view->Running());
    }

    // The schedule's session shows no window.
    m_steps.clear();
    Outbox(u"AANVBR-13.EDI"_s);
    ASSERT_TRUE(m_ims.RunSession(TSessionKind::Send, false, true));
    // With no steps recorded the loop below would pass without checking anything.
    ASSERT_FALSE(m_steps.empty());
    for (const TStep &step : m_steps)
        EXPECT_FALSE(step.visible) << step.text.toStdString();
    // The count runs on over both sessions: one message from the first, one from this.
    EXPECT_EQ(smtp.Count(), 2);
}

TEST_F(ZunoCommComInfoFormTest, AnnulerenDuringATransferStopsTheSessionAndLeavesTheMail)
{
    // A server that takes the connection and never greets: the session
    // waits in the SMTP greeting until the user cancels.
    QTcpServer silent;
    // Without a port number the system picks a free one, which serverPort() then returns.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // Port 1 is a filler, since a session of kind Send needs no POP3 server.
    Settings(1, silent.serverPort());
    Outbox(u"AANVBR-12.EDI"_s);
    QObject::connect(&m_form, &TComInfoForm::StepShown, &m_form, [this](const QString &text) {
        // The click comes from the event loop 300 ms later, when the session is already waiting
        // for the greeting. A click made directly in this slot would arrive while the step is
        // still being announced.
        if (text == u"Bezig met openen SMTP socket"_s)
            QTimer::singleShot(300, m_form.Button1(), &QPushButton::click);
    });
    QElapsedTimer clock;
    clock.start();

    EXPECT_FALSE(m_ims.RunSession(TSessionKind::Send, true, false));

    // Well before the 20 s time-out, with the cancellation in the log and no dialog.
    EXPECT_LT(clock.elapsed(), 10000);
    // last() may not be called on an empty list, so this check has to stop the test first.
    ASSERT_FALSE(m_log.isEmpty());
    EXPECT_TRUE(m_log.last().startsWith(u"Actie is door de gebruiker geannuleerd. Melding: "_s))
        << m_log.last().toStdString();
    EXPECT_TRUE(m_interaction->Shown().empty());
    // The unsent message stays in the send folder, where a later session can still pick it up.
    EXPECT_TRUE(QFile::exists(Path(u"Edi/Uit/AANVBR-12.EDI"_s)));
    EXPECT_FALSE(m_form.isVisible());
    EXPECT_FALSE(m_form.Animate2()->Running());
    // The semaphore is free for the next session.
    EXPECT_TRUE(m_semaphore.Wait(0));
    // Gives back what the successful Wait took.
    m_semaphore.Release();
}
