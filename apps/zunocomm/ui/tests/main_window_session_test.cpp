// A real session started from ZunoComm's menu against a dovecot and an SMTP
// server of the test's own: the mail components' states reach status panel 0
// and their transfers move the progress bar.

#include "apps/zunocomm/mail/tests/servers_support.h"
#include "apps/zunocomm/ui/tests/main_window_fixture.h"
#include "testing/required_tool.h"

#include <QLabel>

using namespace zunocomm_ui_test;

namespace {

// One file waits in the send folder and two messages on the server, so a single menu command has
// to send once, fetch twice and delete twice. The recorded texts and bar values are then checked
// against that.
TEST_F(ZunoCommMainWindowTest, ASessionFromTheMenuShowsTheComponentsStatesAndMovesTheBar)
{
    PLONIX_REQUIRE_TOOL(!zunocomm_test::Pop3Server::Program().isEmpty(), "dovecot (dovecot-pop3d)");
    // Both servers are started before Prepare, because the ports they return go into the settings
    // record.
    zunocomm_test::Pop3Server pop3;
    const int popPort = pop3.Start();
    ASSERT_GT(popPort, 0) << pop3.Errors().toStdString();
    zunocomm_test::SmtpServer smtp;
    const int smtpPort = smtp.Start();
    ASSERT_GT(smtpPort, 0) << "the SMTP test server did not start";
    for (const QString &folder : {u"In"_s, u"Ongeldig"_s, u"Out"_s})
        QDir().mkpath(m_dir.filePath(folder));
    // Large enough for several progress steps both ways.
    QByteArray payload;
    for (int i = 0; payload.size() < 200000; ++i)
        payload += "LIN+" + QByteArray::number(i) + "++8712345678906:SRV'\r\n";
    QFile outbox(m_dir.filePath(u"Out/ORDERS.EDI"_s));
    ASSERT_TRUE(outbox.open(QIODevice::WriteOnly));
    // The recipient and the subject stand in front of the payload in the file itself. It is closed
    // before the session so that all of it is on disk.
    outbox.write("[RECIPIENT]edi@veiling.nl\r\n[SUBJECT]ORDERS\r\n" + payload);
    outbox.close();
    pop3.Deliver(1, "From: edi@veiling.nl\r\nTo: kweker@roos.nl\r\nSubject: bevestiging\r\nMIME-Version: 1.0\r\n"
                    "Content-Type: text/plain\r\n\r\n" + payload);
    // A short second message is enough to give the "2 van 2" texts.
    pop3.Deliver(2, "From: edi@veiling.nl\r\nTo: kweker@roos.nl\r\nSubject: tweede\r\n\r\nkort\r\n");
    Prepare(u"1"_s, true, true,
            {{kInstelPop3Server, u"127.0.0.1"_s},
             {kInstelPop3Port, QString::number(popPort)},
             {kInstelPop3User, QString::fromLatin1(zunocomm_test::Pop3Server::kUser)},
             {kInstelPop3Password, QString::fromLatin1(zunocomm_test::Pop3Server::kPassword)},
             {kInstelSmtpServer, u"127.0.0.1"_s},
             {kInstelSmtpPort, QString::number(smtpPort)},
             {kInstelSenderAddress, u"kweker@roos.nl"_s},
             {kInstelReceiveDir, m_dir.filePath(u"In"_s)},
             {kInstelInvalidDir, m_dir.filePath(u"Ongeldig"_s)},
             {kInstelSendDir, m_dir.filePath(u"Out"_s)}});
    // The window as the program makes it: its sessions are real.
    m_window = std::make_unique<TfrmMainZunoComm>(QStringList(), m_dir.filePath(u"bin/ZunoComm"_s));
    TfrmMainZunoComm &window = *m_window;
    ASSERT_TRUE(window.Startup());
    QStringList states;
    // Connected after Startup, so the lists hold only what the session below shows.
    QObject::connect(&window, &TfrmMainZunoComm::StatusShown, [&](const QString &text) { states << text; });
    QList<int> bar;
    QObject::connect(window.ProgressBar1(), &QProgressBar::valueChanged, [&](int value) { bar << value; });

    // The manual commands are there while the automatic mode is paused.
    window.ActionNamed(u"Communicatie Onder&breken"_s)->trigger();
    // A disabled QAction ignores trigger(), so without this check a command that is not available
    // would only show later as missing mail.
    ASSERT_TRUE(window.ActionNamed(u"&Verzenden en Ontvangen"_s)->isEnabled());
    window.ActionNamed(u"&Verzenden en Ontvangen"_s)->trigger();

    // The results are read right after trigger(), without waiting: the session has run to its end
    // inside the command.
    EXPECT_TRUE(m_interaction->Shown().empty()) << m_interaction->MessageTexts().join(u'|').toStdString();
    // The one file in the send folder became one mail, and no message is left on the POP3 server.
    EXPECT_EQ(smtp.Count(), 1);
    EXPECT_EQ(pop3.MessagesLeft(), 0);
    for (const QString &text : {u"Bezig met openen verbinding"_s, u"Bezig met verzenden"_s,
                                u"Bezig met ophalen bericht 1 van 2"_s, u"Bezig met verwijderen bericht 1 van 2"_s,
                                u"Bezig met ophalen bericht 2 van 2"_s, u"Bezig met verwijderen bericht 2 van 2"_s,
                                u"Bezig met sluiten verbinding"_s, u"Verbinding gesloten"_s})
        EXPECT_TRUE(states.contains(text)) << text.toStdString() << " in " << states.join(u'|').toStdString();
    // Sending comes before fetching.
    EXPECT_LT(states.indexOf(u"Bezig met verzenden"_s), states.indexOf(u"Bezig met ophalen bericht 1 van 2"_s));
    // Only a value strictly between 0 and 100 counts, so a bar that jumps from 0 to 100 and back
    // would fail.
    EXPECT_TRUE(std::any_of(bar.begin(), bar.end(), [](int value) { return value > 0 && value < 100; }))
        << "bar values: " << bar.size();
    EXPECT_EQ(window.ProgressBar1()->value(), 0);
}

}  // namespace
