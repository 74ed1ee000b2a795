#include "apps/plonixedi/mailbox_work.h"
#include "apps/plonixedi/tests/plonixedi_test_support.h"
#include "edi/edi_reader.h"

#include <gtest/gtest.h>

using namespace plonix::edimail;
using namespace plonix::edimail::testing;

namespace {

QByteArray Mail(const QByteArray &headers, const QByteArray &body)
{
    return "From: Klant <orders@klant.nl>\r\nTo: acc1@kweker.nl\r\nDate: Wed, 16 Dec 2026 08:00:00 +0100\r\n"
           "Message-ID: <" + QByteArray::number(qHash(headers + body)) + "@klant.nl>\r\n" + headers + "\r\n" + body;
}

QByteArray WithAttachments(const QByteArray &headers, const QByteArray &text,
                           const QList<QPair<QByteArray, QByteArray>> &attachments)
{
    QByteArray body = "--XYZ\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n" + text + "\r\n";
    for (const auto &attachment : attachments) {
        body += "--XYZ\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
                "Content-Disposition: attachment; filename=\"" + attachment.first + "\"\r\n\r\n" +
                attachment.second.toBase64() + "\r\n";
    }
    body += "--XYZ--\r\n";
    return Mail(headers + "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"XYZ\"\r\n", body);
}

// A ZIP made by Python's zipfile, members as given (names unchecked).
QByteArray MakeZip(const QString &path, const QStringList &namesAndContents)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral("-c"),
                             QStringLiteral("import sys,zipfile\nz=zipfile.ZipFile(sys.argv[1],'w')\n"
                                            "a=sys.argv[2:]\nfor i in range(0,len(a),2): z.writestr(a[i],a[i+1])\n"
                                            "z.close()"),
                             path} +
                     namesAndContents);
    python.waitForFinished(20000);
    return ReadFile(path);
}

class ReceiveTest : public SettingsDatabaseFixture {
protected:
    void SetUp() override
    {
        SettingsDatabaseFixture::SetUp();
        m_account.INST_CODE = QStringLiteral("ACC1");
        m_account.INST_USE_SETTING = true;
        m_account.INST_POP_USERNAME = QStringLiteral("acc1");
        m_account.INST_POP_PASSWORD = QStringLiteral("pop-geheim");
        m_account.INST_IN_USE_ENVELOP = true;
        m_account.INST_IN_ORIGINAL_FILENAME = true;
    }
    bool StartServer(int n)
    {
        if (!m_server.Start(n, m_account.INST_POP_USERNAME, m_account.INST_POP_PASSWORD))
            return false;
        m_account.INST_POP_SERVER = m_server.Address();
        return true;
    }
    std::unique_ptr<TMailboxWork> Work()
    {
        auto work = std::make_unique<TMailboxWork>(Dm(), TProgramSettings(), QString());
        work->SetMailTimeout(10);
        work->SetCurrentAccount(m_account);
        return work;
    }
    QString Rules(const QString &name) const { return Path(QStringLiteral("in/") + name + QLatin1Char('/')); }
    QString Pane(TMailboxWork &work) const { return work.Results().Lines().join(QLatin1Char('\n')); }
    QStringList Files(const QString &folder) const
    {
        return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    TAccount m_account;
    DovecotServer m_server;
};

TEST_F(ReceiveTest, RoutesBySubjectThenSenderAndWritesReceiveEnvelopesTheReaderTakes)
{
    PLONIX_REQUIRE_TOOL(StartServer(11), "dovecot-pop3d: " + m_server.StartError());
    StoreFolderRule(Tx(), QStringLiteral("ACC1"), QStringLiteral("A"), QStringLiteral("order"), QString(), Rules(QStringLiteral("orders")));
    StoreFolderRule(Tx(), QStringLiteral("ACC1"), QStringLiteral("B"), QString(), QStringLiteral("klant.nl"), Rules(QStringLiteral("klant")));
    // 1: subject rule, though the sender rule of another folder matches too.
    m_server.Deliver(WithAttachments("Subject: ORDER 1\r\nReply-To: r1@klant.nl, Inkoop <r2@klant.nl>\r\n", "Zie bijlage",
                                     {{"order.edi", "UNB+ORDER'"}}));
    // 2: no subject rule; the sender rule; an RFC 2047 subject in Latin-1;
    // an attachment whose name would be its own envelope's name.
    m_server.Deliver(WithAttachments("Subject: =?ISO-8859-1?Q?Prijslijst_caf=E9?=\r\n", "x", {{"data.msg", "LIJST"}}));
    // 3: matches nothing: stays on the server.
    m_server.Deliver("From: iemand@elders.nl\r\nSubject: Hallo\r\n\r\nTekst\r\n");
    auto work = Work();
    // The window's bars: the step's count, then per fetched message its
    // size, the bytes as they come and the end.
    QStringList transfers;
    TTransferHooks hooks;
    hooks.stepBegin = [&transfers](int count) { transfers << QStringLiteral("step %1").arg(count); };
    hooks.workBegin = [&transfers](qint64 expected) { transfers << QStringLiteral("begin %1").arg(expected); };
    hooks.work = [&transfers](qint64 done) { transfers << QStringLiteral("at %1").arg(done); };
    hooks.workEnd = [&transfers] { transfers << QStringLiteral("end"); };
    work->SetTransferHooks(hooks);
    work->ReceiveMessages();
    const QString pane = Pane(*work);
    ASSERT_GE(transfers.size(), 1);
    EXPECT_EQ(transfers.first(), QStringLiteral("step 3"));
    int ended = 0;
    for (qsizetype i = 1; i < transfers.size(); ++i) {
        if (transfers[i] != QLatin1String("end"))
            continue;
        ++ended;
        // The last position before the end is the whole message (the
        // server's size may count fewer line ends than arrive; the bar
        // stops at its end).
        qsizetype begin = i;
        while (begin > 0 && !transfers[begin].startsWith(QLatin1String("begin ")))
            --begin;
        EXPECT_GE(transfers[i - 1].mid(3).toLongLong(), transfers[begin].mid(6).toLongLong())
            << transfers.join(u'|').toStdString();
        EXPECT_GT(transfers[begin].mid(6).toLongLong(), 0);
    }
    EXPECT_GE(ended, 2) << transfers.join(u'|').toStdString();
    EXPECT_TRUE(pane.contains(QStringLiteral("Er zijn 3 berichten aanwezig in de postbus."))) << pane.toStdString();
    EXPECT_TRUE(pane.contains(QStringLiteral("Berichtonderwerp: Prijslijst caf\u00e9"))) << pane.toStdString();
    EXPECT_TRUE(pane.contains(QStringLiteral("Bericht 3 van 3 heeft geen geldig onderwerp."))) << pane.toStdString();
    EXPECT_TRUE(pane.contains(QStringLiteral("Gereed. 4 Berichten opgeslagen."))) << pane.toStdString();

    const QString orders = Rules(QStringLiteral("orders"));
    EXPECT_EQ(ReadFile(orders + QStringLiteral("order.edi")), QByteArray("UNB+ORDER'"));
    const QStringList envelope = QString::fromLatin1(ReadFile(orders + QStringLiteral("ORDER.MSG"))).split(QStringLiteral("\r\n"));
    EXPECT_TRUE(envelope.contains(QStringLiteral("CNT_FILE      =    order.edi"))) << envelope.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(envelope.contains(QStringLiteral("REPLY_TO      =    r1@klant.nl;r2@klant.nl")));
    EXPECT_TRUE(envelope.contains(QStringLiteral("FROM          =    orders@klant.nl")));
    EXPECT_EQ(TEdiInlezer::ReadReplyTo(orders + QStringLiteral("ORDER.MSG")), QStringLiteral("r1@klant.nl;r2@klant.nl"));

    const QString klant = Rules(QStringLiteral("klant"));
    EXPECT_EQ(ReadFile(klant + QStringLiteral("data.TXT")), QByteArray("LIJST"));
    EXPECT_TRUE(QString::fromLatin1(ReadFile(klant + QStringLiteral("DATA.MSG")))
                    .contains(QStringLiteral("REPLY_TO      =    \r\n")))
        << "no Reply-To: the four blanks stay";
    EXPECT_EQ(m_server.Count(), 1) << "only the message without a rule stays";
}

// Sender names and ZIP members used to be taken as paths.
TEST_F(ReceiveTest, HostileNamesAndArchivesWriteNothingOutsideTheRuleFolder)
{
    PLONIX_REQUIRE_TOOL(StartServer(12), "dovecot-pop3d: " + m_server.StartError());
    StoreFolderRule(Tx(), QStringLiteral("ACC1"), QStringLiteral("A"), QString(), QStringLiteral("@"), Rules(QStringLiteral("r")));
    const QByteArray good = MakeZip(Path(QStringLiteral("good.zip")), {QStringLiteral("LEVERING.TXT"), QStringLiteral("inhoud")});
    const QByteArray evil = MakeZip(Path(QStringLiteral("evil.zip")), {QStringLiteral("../../buiten.txt"), QStringLiteral("x")});
    m_server.Deliver(WithAttachments("Subject: Zip\r\n", "THIS MESSAGE HAS ATTACHMENTS.", {{"levering.zip", good}}));
    m_server.Deliver(WithAttachments("Subject: Kwaad\r\n", "x", {{"aanval.zip", evil}}));
    m_server.Deliver(WithAttachments("Subject: Pad\r\n", "x", {{"../../buiten.edi", "P"}}));
    m_server.Deliver(WithAttachments("Subject: Punten\r\n", "x", {{"..", "Q"}}));
    // A member that would replace another file of the folder.
    ASSERT_TRUE(WriteFile(Rules(QStringLiteral("r")) + QStringLiteral("BESTAAND.TXT"), "eerder"));
    const QByteArray clash = MakeZip(Path(QStringLiteral("clash.zip")), {QStringLiteral("BESTAAND.TXT"), QStringLiteral("later")});
    m_server.Deliver(WithAttachments("Subject: Botsing\r\n", "x", {{"botsing.zip", clash}}));
    auto work = Work();
    work->ReceiveMessages();
    const QString pane = Pane(*work);
    const QString folder = Rules(QStringLiteral("r"));
    EXPECT_EQ(ReadFile(folder + QStringLiteral("LEVERING.TXT")), QByteArray("inhoud")) << pane.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("LEVERING.MSG"))) << "one envelope, after the archive";
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("levering.zip")));
    EXPECT_EQ(ReadFile(folder + QStringLiteral("buiten.edi")), QByteArray("P")) << "only the file-name part";
    EXPECT_TRUE(pane.contains(QStringLiteral("Bericht 2 van 5 kan niet worden opgehaald."))) << pane.toStdString();
    EXPECT_TRUE(pane.contains(QStringLiteral("Bericht 4 van 5 kan niet worden opgehaald."))) << pane.toStdString();
    EXPECT_TRUE(pane.contains(QStringLiteral("Bericht 5 van 5 kan niet worden opgehaald."))) << pane.toStdString();
    EXPECT_EQ(ReadFile(folder + QStringLiteral("BESTAAND.TXT")), QByteArray("eerder"));
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("buiten.txt"))));
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("in/buiten.txt"))));
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("buiten.edi"))));
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("in/buiten.edi"))));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("aanval.zip")));
    // The text part of the ZIP message is not stored; the refused ones stay.
    for (const QString &name : Files(folder))
        EXPECT_FALSE(ReadFile(folder + name).contains("THIS MESSAGE HAS ATTACHMENTS.")) << name.toStdString() << pane.toStdString();
    EXPECT_EQ(m_server.Count(), 3);
    for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        EXPECT_FALSE(name.startsWith(QStringLiteral(".unzip-"))) << "no unpacking folder left";
}

// "EDIFACT" used to count only in capitals, and a refused message with
// neither switch stayed on the server without a word.
TEST_F(ReceiveTest, TheContentTypeCheckIgnoresCaseAndAlwaysSaysWhyAMessageStays)
{
    PLONIX_REQUIRE_TOOL(StartServer(13), "dovecot-pop3d: " + m_server.StartError());
    m_account.INST_IN_CHECK_CONTENT_TYPE = true;
    StoreFolderRule(Tx(), QStringLiteral("ACC1"), QStringLiteral("A"), QString(), QStringLiteral("@"), Rules(QStringLiteral("r")));
    m_server.Deliver(Mail("Subject: Edi\r\nMIME-Version: 1.0\r\nContent-Type: application/edifact\r\n"
                          "Content-Disposition: attachment; filename=\"bericht.edi\"\r\n",
                          "UNB+KLEIN'\r\n"));
    m_server.Deliver(Mail("Subject: Tekst\r\nContent-Type: text/plain\r\n", "Geen EDI\r\n"));
    auto work = Work();
    work->ReceiveMessages();
    const QString pane = Pane(*work);
    EXPECT_EQ(ReadFile(Rules(QStringLiteral("r")) + QStringLiteral("bericht.edi")), QByteArray("UNB+KLEIN'"))
        << pane.toStdString() << Files(Rules(QStringLiteral("r"))).join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(pane.contains(QStringLiteral("Bericht 2 van 2 bevat geen geldig Florinet-bericht (Application/Edifact).")))
        << pane.toStdString();
    EXPECT_FALSE(pane.contains(QStringLiteral("Bericht 1 van 2 bevat geen geldig")));
    EXPECT_EQ(m_server.Count(), 1);
}

TEST_F(ReceiveTest, AnEmptyBoxAndLeaveCopy)
{
    PLONIX_REQUIRE_TOOL(StartServer(14), "dovecot-pop3d: " + m_server.StartError());
    StoreFolderRule(Tx(), QStringLiteral("ACC1"), QStringLiteral("A"), QString(), QStringLiteral("@"), Rules(QStringLiteral("r")));
    m_account.INST_AFTER_EXEC_PROG = true;
    m_account.INST_AFTER_PROG_NAME = QStringLiteral("/bin/sh");
    m_account.INST_AFTER_PROG_PARAMS = QStringLiteral("-c \"echo gedraaid >> na.txt\"");
    m_account.INST_AFTER_PROG_PATH = Path(QStringLiteral("na"));
    m_account.INST_AFTER_PROG_WAIT = true;
    QDir().mkpath(Path(QStringLiteral("na")));
    auto work = Work();
    work->ReceiveMessages();
    EXPECT_TRUE(Pane(*work).contains(QStringLiteral("Gereed. 0 Berichten opgeslagen."))) << Pane(*work).toStdString();
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("na/na.txt")))) << "nothing stored, not always";
    m_account.INST_AFTER_PROG_ALLWAYS = true;
    work = Work();
    work->ReceiveMessages();
    EXPECT_EQ(ReadFile(Path(QStringLiteral("na/na.txt"))), QByteArray("gedraaid\n"))
        << "in the program's own folder\n" << Pane(*work).toStdString();

    m_account.INST_AFTER_EXEC_PROG = false;
    m_account.INST_POP_LEAVE_COPY = true;
    m_server.Deliver(Mail("Subject: Blijft\r\n", "Kopie\r\n"));
    work = Work();
    work->ReceiveMessages();
    work->ReceiveMessages();
    EXPECT_EQ(m_server.Count(), 1) << Pane(*work).toStdString();
    EXPECT_EQ(Files(Rules(QStringLiteral("r"))).filter(QStringLiteral(".TXT")).size(), 2) << "stored again each cycle";
}

}  // namespace

namespace {

// What one grower's PlonixEDI mails, another's fetches: the SMTP server's
// raw message goes into the POP3 mailbox as it arrived.
TEST_F(ReceiveTest, ARoundTripFromOutboxToRuleFolderThatTheMainProgramReads)
{
    SmtpServer smtp;
    PLONIX_REQUIRE_TOOL(smtp.Start(), "python3-aiosmtpd: " + smtp.StartError());
    PLONIX_REQUIRE_TOOL(StartServer(15), "dovecot-pop3d: " + m_server.StartError());
    const QString outbox = Path(QStringLiteral("out/"));
    const QByteArray payload = "UNA:+.? 'UNB+UNOA:2+8714231208006:14+8713783000005:14'\r\nUNZ+1+1'\r\n";
    ASSERT_TRUE(WriteFile(outbox + QStringLiteral("FLOWAV1.edi"),
                          "[recipient]acc1@kweker.nl\r\n[subject]FLOWAV 123\r\n[attextension]att\r\n" + payload));
    TAccount sender = m_account;
    sender.INST_OUT_FOLDER = outbox;
    sender.INST_OUT_ENVELOP_EXTENSION = QStringLiteral("ENV");
    sender.INST_SENDER_EMAIL = QStringLiteral("veiling@plonix.nl");
    sender.INST_SMTP_SERVER = QStringLiteral("127.0.0.1");
    TProgramSettings settings;
    settings.smtpPort = smtp.Port();
    TMailboxWork sending(Dm(), settings, QString());
    sending.SetMailTimeout(5);
    sending.SetCurrentAccount(sender);
    sending.SendEnvelopes();
    const QByteArray raw = smtp.Raw(1);
    ASSERT_FALSE(raw.isEmpty()) << sending.Results().Lines().join(QLatin1Char('\n')).toStdString();
    m_server.Deliver(raw);

    StoreFolderRule(Tx(), QStringLiteral("ACC1"), QStringLiteral("F"), QStringLiteral("FLOWAV"), QString(),
                    Rules(QStringLiteral("flowav")));
    m_account.INST_IN_CHECK_CONTENT_TYPE = true;
    auto work = Work();
    work->ReceiveMessages();
    const QString folder = Rules(QStringLiteral("flowav"));
    EXPECT_EQ(ReadFile(folder + QStringLiteral("FLOWAV1.att")), payload.chopped(2)) << Pane(*work).toStdString();
    EXPECT_EQ(TEdiInlezer::ReadReplyTo(folder + QStringLiteral("FLOWAV1.msg")), QStringLiteral("veiling@plonix.nl"));
    EXPECT_EQ(m_server.Count(), 0);
}

}  // namespace

namespace {

// Two messages whose attachments bear one name: the earlier file stays and
// the later message waits on the server; an attachment without a name
// cannot be stored under the sender's name and waits too.
TEST_F(ReceiveTest, ANameTakenByAnotherFileOrNoNameLeavesTheMessageOnTheServer)
{
    PLONIX_REQUIRE_TOOL(StartServer(16), "dovecot-pop3d: " + m_server.StartError());
    StoreFolderRule(Tx(), QStringLiteral("ACC1"), QStringLiteral("A"), QString(), QStringLiteral("@"), Rules(QStringLiteral("r")));
    m_server.Deliver(WithAttachments("Subject: Eerste\r\n", "x", {{"prijs.edi", "EERSTE"}}));
    m_server.Deliver(WithAttachments("Subject: Tweede\r\n", "x", {{"prijs.edi", "TWEEDE"}}));
    m_server.Deliver(Mail("Subject: Naamloos\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"Q\"\r\n",
                          "--Q\r\nContent-Type: text/plain\r\n\r\ntekst\r\n--Q\r\nContent-Type: application/octet-stream\r\n"
                          "Content-Disposition: attachment\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                              QByteArray("DATA").toBase64() + "\r\n--Q--\r\n"));
    auto work = Work();
    work->ReceiveMessages();
    const QString pane = Pane(*work);
    EXPECT_EQ(ReadFile(Rules(QStringLiteral("r")) + QStringLiteral("prijs.edi")), QByteArray("EERSTE")) << pane.toStdString();
    EXPECT_TRUE(pane.contains(QStringLiteral("Bericht 2 van 3 kan niet worden opgehaald."))) << pane.toStdString();
    EXPECT_EQ(m_server.Count(), 2) << pane.toStdString();
    // Once the main program has taken the first file, the second follows.
    QFile::remove(Rules(QStringLiteral("r")) + QStringLiteral("prijs.edi"));
    work = Work();
    work->ReceiveMessages();
    EXPECT_EQ(ReadFile(Rules(QStringLiteral("r")) + QStringLiteral("prijs.edi")), QByteArray("TWEEDE"));
}

}  // namespace
