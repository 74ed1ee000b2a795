/*
 * Fetches mail from a real POP3 server through TMailboxWork and compares the rule folders, the
 * lines of the pane and the number of messages left on the server. A test starts the server,
 * stores folder rules under the account code ACC1, delivers messages and then runs
 * ReceiveMessages. A message that is stored leaves the server unless a copy is to be kept, so the
 * final count shows which ones were refused. The round-trip tests first send from an outbox
 * through a local SMTP server and put the raw result into the mailbox. The server must be started
 * before Work() is called, because the account's server address is known only then.
 */
#include "apps/plonixedi/mailbox_work.h"
#include "apps/plonixedi/tests/plonixedi_test_support.h"
#include "edi/edi_reader.h"

#include <gtest/gtest.h>

using namespace plonix::edimail;
using namespace plonix::edimail::testing;

namespace {

// Holds one account and one server for a test. Work() and Sending() both start from m_account, so
// a test changes its switches first and makes a new work object afterwards; the rules live in the
// fixture's database and are tied to the account only by its code.
class ReceiveTest : public SettingsDatabaseFixture {
protected:
    // The account is filled in memory only and no SETTINGS row is stored for it. Its code ACC1
    // must stay equal to the one the tests give to StoreFolderRule, or no rule would be found and
    // the messages would stay on the server.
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
    // Returns false when the server cannot start, which the tests hand to PLONIX_REQUIRE_TOOL
    // together with StartError(). The tests in this file each pass a different number. The address
    // is copied into m_account only after a successful start, so a Work() made earlier would lack
    // it.
    bool StartServer(int n)
    {
        if (!m_server.Start(n, m_account.INST_POP_USERNAME, m_account.INST_POP_PASSWORD))
            return false;
        m_account.INST_POP_SERVER = m_server.Address();
        return true;
    }
    // Builds a new object on every call from m_account as it is at that moment. The tests that
    // switch an account setting halfway call it again for that reason.
    std::unique_ptr<TMailboxWork> Work()
    {
        auto work = std::make_unique<TMailboxWork>(Dm(), TProgramSettings(), QString());
        work->SetMailTimeout(10);
        work->SetCurrentAccount(m_account);
        return work;
    }
    // The sending grower's PlonixEDI: its outbox, the test's SMTP server.
    std::unique_ptr<TMailboxWork> Sending(const QString &outbox, int smtpPort)
    {
        // A copy, so that the outbox and the SMTP settings of the sender do not end up in the
        // account that later receives. The POP3 fields come along but the sending tests call only
        // SendEnvelopes on it.
        TAccount sender = m_account;
        sender.INST_OUT_FOLDER = outbox;
        sender.INST_OUT_ENVELOP_EXTENSION = QStringLiteral("ENV");
        sender.INST_SENDER_EMAIL = QStringLiteral("veiling@plonix.nl");
        sender.INST_SMTP_SERVER = QStringLiteral("127.0.0.1");
        TProgramSettings settings;
        settings.smtpPort = smtpPort;
        auto work = std::make_unique<TMailboxWork>(Dm(), settings, QString());
        work->SetMailTimeout(5);
        work->SetCurrentAccount(sender);
        return work;
    }
    // The result ends in a slash, so tests append a file name directly. Each rule folder lies two
    // levels below the test's own folder: from in/r/ one step up is in/ and two steps up is the
    // folder that Path() starts from.
    QString Rules(const QString &name) const { return Path(QStringLiteral("in/") + name + QLatin1Char('/')); }
    QString Pane(TMailboxWork &work) const { return work.Results().Lines().join(QLatin1Char('\n')); }
    // Hidden files are listed too, so a leftover whose name starts with a dot is seen. A folder
    // that does not exist gives an empty list, just as an empty folder does.
    QStringList Files(const QString &folder) const
    {
        return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    TAccount m_account;
    DovecotServer m_server;
};

// Three messages cover the three outcomes: a subject rule, a sender rule and no rule. The same run
// checks the progress hooks, the pane and the envelope files written beside the data.
TEST_F(ReceiveTest, RoutesBySubjectThenSenderAndWritesReceiveEnvelopesTheReaderTakes)
{
    PLONIX_REQUIRE_TOOL(StartServer(11), "dovecot-pop3d: " + m_server.StartError());
    // The rule says "order" and the message says "ORDER 1", so the match must ignore case. Rule A
    // has no sender text and rule B no subject text; an empty text must not match, or the third
    // message would be stored as well.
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
    // The hooks append to transfers by reference and must be set before ReceiveMessages runs. A
    // normal fetch might leave "step 3", "begin 300", "at 120", "at 305", "end" in the list.
    TTransferHooks hooks;
    hooks.stepBegin = [&transfers](int count) { transfers << QStringLiteral("step %1").arg(count); };
    hooks.workBegin = [&transfers](qint64 expected) { transfers << QStringLiteral("begin %1").arg(expected); };
    hooks.work = [&transfers](qint64 done) { transfers << QStringLiteral("at %1").arg(done); };
    hooks.workEnd = [&transfers] { transfers << QStringLiteral("end"); };
    work->SetTransferHooks(hooks);
    work->ReceiveMessages();
    const QString pane = Pane(*work);
    ASSERT_GE(transfers.size(), 1);
    // The step count covers the whole mailbox, including the message that no rule takes.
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
        // Walks back from an "end" to the nearest "begin" before it. The loop stops at index 0, so
        // it cannot run out of the list; if no "begin" is found it lands on "step 3", whose mid(6)
        // is empty and reads as 0, and the check for a size above zero then fails.
        while (begin > 0 && !transfers[begin].startsWith(QLatin1String("begin ")))
            --begin;
        // mid(3) cuts off "at " and mid(6) cuts off "begin ". With "begin 300", "at 305", "end"
        // this compares 305 with 300. If no "at" came before the end, the text does not parse,
        // gives 0 and the test fails.
        EXPECT_GE(transfers[i - 1].mid(3).toLongLong(), transfers[begin].mid(6).toLongLong())
            << transfers.join(u'|').toStdString();
        EXPECT_GT(transfers[begin].mid(6).toLongLong(), 0);
    }
    // At least two, because the two messages with a rule must be fetched whole; whether the third
    // is fetched too is left open.
    EXPECT_GE(ended, 2) << transfers.join(u'|').toStdString();
    EXPECT_TRUE(pane.contains(QStringLiteral("Er zijn 3 berichten aanwezig in de postbus."))) << pane.toStdString();
    // The subject is sent as an encoded word with =E9, the Latin-1 byte for é, so the pane must
    // show the decoded text.
    EXPECT_TRUE(pane.contains(QStringLiteral("Berichtonderwerp: Prijslijst caf\u00e9"))) << pane.toStdString();
    EXPECT_TRUE(pane.contains(QStringLiteral("Bericht 3 van 3 heeft geen geldig onderwerp."))) << pane.toStdString();
    // Only two of the three messages leave the server, so this 4 does not count mails. It fits the
    // text part plus the attachment of each of the two.
    EXPECT_TRUE(pane.contains(QStringLiteral("Gereed. 4 Berichten opgeslagen."))) << pane.toStdString();

    const QString orders = Rules(QStringLiteral("orders"));
    EXPECT_EQ(ReadFile(orders + QStringLiteral("order.edi")), QByteArray("UNB+ORDER'"));
    // Splitting at CRLF makes each envelope line one element, and contains() on the list compares
    // whole elements. A line with an extra blank or a missing column would therefore fail.
    const QStringList envelope = QString::fromLatin1(ReadFile(orders + QStringLiteral("ORDER.MSG"))).split(QStringLiteral("\r\n"));
    EXPECT_TRUE(envelope.contains(QStringLiteral("CNT_FILE      =    order.edi"))) << envelope.join(QLatin1Char('|')).toStdString();
    // Both Reply-To addresses are kept in their order and joined with a semicolon, while the
    // display name "Inkoop" is dropped. The check through TEdiInlezer shows that the reader gets
    // the same text back.
    EXPECT_TRUE(envelope.contains(QStringLiteral("REPLY_TO      =    r1@klant.nl;r2@klant.nl")));
    EXPECT_TRUE(envelope.contains(QStringLiteral("FROM          =    orders@klant.nl")));
    EXPECT_EQ(TEdiInlezer::ReadReplyTo(orders + QStringLiteral("ORDER.MSG")), QStringLiteral("r1@klant.nl;r2@klant.nl"));

    const QString klant = Rules(QStringLiteral("klant"));
    // The attachment gets another extension, so that data.TXT holds the content and DATA.MSG is
    // free for the envelope.
    EXPECT_EQ(ReadFile(klant + QStringLiteral("data.TXT")), QByteArray("LIJST"));
    EXPECT_TRUE(QString::fromLatin1(ReadFile(klant + QStringLiteral("DATA.MSG")))
                    .contains(QStringLiteral("REPLY_TO      =    \r\n")))
        << "no Reply-To: the four blanks stay";
    EXPECT_EQ(m_server.Count(), 1) << "only the message without a rule stays";
}

// Sender names and ZIP members used to be taken as paths.
TEST_F(ReceiveTest, HostileNamesAndArchivesWriteNothingOutsideTheRuleFolder)
{
    // Five messages go in, and the order of the Deliver calls fixes the numbers in the pane: 1 is
    // the good archive, 2 the one with a path as member, 3 a path as attachment name, 4 the name
    // "..", 5 the member that already exists.
    PLONIX_REQUIRE_TOOL(StartServer(12), "dovecot-pop3d: " + m_server.StartError());
    // The sender text "@" fits any address, so all five messages get as far as being stored and a
    // refusal can only come from their names or archives.
    StoreFolderRule(Tx(), QStringLiteral("ACC1"), QStringLiteral("A"), QString(), QStringLiteral("@"), Rules(QStringLiteral("r")));
    const QByteArray good = MakeZip(Path(QStringLiteral("good.zip")), {QStringLiteral("LEVERING.TXT"), QStringLiteral("inhoud")});
    // Where this member would land depends on the starting folder. From in/r/ it would be
    // buiten.txt in the test's own folder; from an unpacking folder inside in/r/ it would be
    // in/buiten.txt. Both places are checked below.
    const QByteArray evil = MakeZip(Path(QStringLiteral("evil.zip")), {QStringLiteral("../../buiten.txt"), QStringLiteral("x")});
    m_server.Deliver(WithAttachments("Subject: Zip\r\n", "THIS MESSAGE HAS ATTACHMENTS.", {{"levering.zip", good}}));
    m_server.Deliver(WithAttachments("Subject: Kwaad\r\n", "x", {{"aanval.zip", evil}}));
    m_server.Deliver(WithAttachments("Subject: Pad\r\n", "x", {{"../../buiten.edi", "P"}}));
    // Unlike "../../buiten.edi", which still leaves buiten.edi when the folders are cut off, ".."
    // leaves no usable file name, so this message is refused instead of being stored under a
    // shortened name.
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
    // The archive itself is not kept once its member has been stored under the member's own name.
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
    // Messages 2, 4 and 5 are refused and stay; 1 and 3 were stored and are gone.
    EXPECT_EQ(m_server.Count(), 3);
    for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        EXPECT_FALSE(name.startsWith(QStringLiteral(".unzip-"))) << "no unpacking folder left";
}

// "EDIFACT" used to count only in capitals, and a refused message with
// neither switch stayed on the server without a word.
TEST_F(ReceiveTest, TheContentTypeCheckIgnoresCaseAndAlwaysSaysWhyAMessageStays)
{
    PLONIX_REQUIRE_TOOL(StartServer(13), "dovecot-pop3d: " + m_server.StartError());
    // Must be set before Work() is called. The first message spells the type in small letters and
    // has to pass, the second is text/plain and has to be refused.
    m_account.INST_IN_CHECK_CONTENT_TYPE = true;
    StoreFolderRule(Tx(), QStringLiteral("ACC1"), QStringLiteral("A"), QString(), QStringLiteral("@"), Rules(QStringLiteral("r")));
    m_server.Deliver(Mail("Subject: Edi\r\nMIME-Version: 1.0\r\nContent-Type: application/edifact\r\n"
                          "Content-Disposition: attachment; filename=\"bericht.edi\"\r\n",
                          "UNB+KLEIN'\r\n"));
    m_server.Deliver(Mail("Subject: Tekst\r\nContent-Type: text/plain\r\n", "Geen EDI\r\n"));
    auto work = Work();
    work->ReceiveMessages();
    const QString pane = Pane(*work);
    EXPECT_EQ(ReadFile(Rules(QStringLiteral("r")) + QStringLiteral("bericht.edi")), QByteArray("UNB+KLEIN'\r\n"))
        << pane.toStdString() << Files(Rules(QStringLiteral("r"))).join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(pane.contains(QStringLiteral("Bericht 2 van 2 bevat geen geldig Florinet-bericht (Application/Edifact).")))
        << pane.toStdString();
    EXPECT_FALSE(pane.contains(QStringLiteral("Bericht 1 van 2 bevat geen geldig")));
    // The refused message must remain, so that the sender's mail is not lost by a refusal.
    EXPECT_EQ(m_server.Count(), 1);
}

// Runs the program-after-receiving in three situations with one fixture: an empty mailbox without
// and with the "always" switch, and then, with the program off, a mailbox whose message is left in
// place and fetched twice.
TEST_F(ReceiveTest, AnEmptyBoxAndLeaveCopy)
{
    PLONIX_REQUIRE_TOOL(StartServer(14), "dovecot-pop3d: " + m_server.StartError());
    StoreFolderRule(Tx(), QStringLiteral("ACC1"), QStringLiteral("A"), QString(), QStringLiteral("@"), Rules(QStringLiteral("r")));
    m_account.INST_AFTER_EXEC_PROG = true;
    m_account.INST_AFTER_PROG_NAME = QStringLiteral("/bin/sh");
    // The command appends with >>, so the file gets one line for each run. The comparison with a
    // single "gedraaid" further down therefore also proves that the first pass did not run it. The
    // file name is relative, so it is found in na/ only if the program starts in
    // INST_AFTER_PROG_PATH.
    m_account.INST_AFTER_PROG_PARAMS = QStringLiteral("-c \"echo gedraaid >> na.txt\"");
    m_account.INST_AFTER_PROG_PATH = Path(QStringLiteral("na"));
    // Without waiting, ReceiveMessages could return before the shell has written na.txt, and the
    // checks right after it would depend on timing.
    m_account.INST_AFTER_PROG_WAIT = true;
    QDir().mkpath(Path(QStringLiteral("na")));
    auto work = Work();
    work->ReceiveMessages();
    EXPECT_TRUE(Pane(*work).contains(QStringLiteral("Gereed. 0 Berichten opgeslagen."))) << Pane(*work).toStdString();
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("na/na.txt")))) << "nothing stored, not always";
    m_account.INST_AFTER_PROG_ALLWAYS = true;
    // The changed switch is picked up by a new object. The assignment builds that one first and
    // destroys the previous one afterwards.
    work = Work();
    work->ReceiveMessages();
    EXPECT_EQ(ReadFile(Path(QStringLiteral("na/na.txt"))), QByteArray("gedraaid\n"))
        << "in the program's own folder\n" << Pane(*work).toStdString();

    m_account.INST_AFTER_EXEC_PROG = false;
    m_account.INST_POP_LEAVE_COPY = true;
    m_server.Deliver(Mail("Subject: Blijft\r\n", "Kopie\r\n"));
    work = Work();
    work->ReceiveMessages();
    // The second pass meets the same message again. It must neither fail on the file of the first
    // pass nor replace it, hence two .TXT files and still one message on the server.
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
    // The bracketed lines at the top steer the mail and are not part of what is sent as content:
    // the received file must equal payload alone. "[attextension]att" is why FLOWAV1.edi arrives
    // as FLOWAV1.att.
    ASSERT_TRUE(WriteFile(outbox + QStringLiteral("FLOWAV1.edi"),
                          "[recipient]acc1@kweker.nl\r\n[subject]FLOWAV 123\r\n[attextension]att\r\n" + payload));
    auto sendingWork = Sending(outbox, smtp.Port());
    TMailboxWork &sending = *sendingWork;
    sending.SendEnvelopes();
    // Raw() counts from 1. The bytes are delivered unchanged, so the receiving side meets exactly
    // the headers and encoding that SendEnvelopes made.
    const QByteArray raw = smtp.Raw(1);
    ASSERT_FALSE(raw.isEmpty()) << sending.Results().Lines().join(QLatin1Char('\n')).toStdString();
    m_server.Deliver(raw);

    StoreFolderRule(Tx(), QStringLiteral("ACC1"), QStringLiteral("F"), QStringLiteral("FLOWAV"), QString(),
                    Rules(QStringLiteral("flowav")));
    // The outbox file names no content type, so with this check on the message passes only if the
    // sending side marks it as EDIFACT by itself.
    m_account.INST_IN_CHECK_CONTENT_TYPE = true;
    auto work = Work();
    work->ReceiveMessages();
    const QString folder = Rules(QStringLiteral("flowav"));
    EXPECT_EQ(ReadFile(folder + QStringLiteral("FLOWAV1.att")), payload) << Pane(*work).toStdString();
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
    // Written out by hand because this attachment must have a Content-Disposition without a
    // filename. Its text part is ordinary, which shows that one part that cannot be stored holds
    // back the whole message.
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
    // Message 2 was not damaged or marked by its refusal: with the name free again, the next pass
    // stores it under the same name.
    work = Work();
    work->ReceiveMessages();
    EXPECT_EQ(ReadFile(Rules(QStringLiteral("r")) + QStringLiteral("prijs.edi")), QByteArray("TWEEDE"));
}

}  // namespace

namespace {

// Every stored file lost its last line break (the library's RETR took the
// line end before the terminating "." with it), and a line that began with
// "." kept the stuffing dot the server puts before it.
TEST_F(ReceiveTest, StoredFilesHoldTheBytesAsSentLastLineBreakAndLeadingDotsIncluded)
{
    PLONIX_REQUIRE_TOOL(StartServer(33), "dovecot-pop3d: " + m_server.StartError());
    StoreFolderRule(Tx(), QStringLiteral("ACC1"), QStringLiteral("A"), QString(), QStringLiteral("@"), Rules(QStringLiteral("r")));
    // 452 bytes of EDIFACT lines, the last one ended: the probe's file.
    QByteArray lines = "UNA:+.? '\r\n";
    // The text starts at 11 bytes and grows by 18 per line while the number has two digits and by
    // 19 after that: 29, 47, 65, 83, 101, 120 and so on to 443. Cutting to 442 drops the final LF,
    // and the 10 bytes of the UNZ line make 452. A bare CR thus stands before UNZ and must survive
    // too.
    while (lines.size() < 440)
        lines += "LIN+" + QByteArray::number(lines.size()) + "++8712345'\r\n";
    lines = lines.left(442) + "UNZ+1+1'\r\n";
    ASSERT_EQ(lines.size(), 452);
    // On the wire the server puts one dot before each line that starts with one, so "." travels as
    // ".." and "..TWEE" as "...TWEE". Exactly one must be taken off again. The line with a single
    // dot would look like the end of the message if it were not stuffed.
    const QByteArray dots = ".UNB+PUNT'\r\n..TWEE\r\nmidden\r\n.\r\n...\r\nslot.\r\n";
    m_server.Deliver(Mail("Subject: Enkel\r\nMIME-Version: 1.0\r\nContent-Type: application/edifact\r\n"
                          "Content-Disposition: attachment; filename=\"enkel.edi\"\r\n",
                          lines));
    m_server.Deliver(Mail("Subject: Punten\r\nMIME-Version: 1.0\r\nContent-Type: application/edifact\r\n"
                          "Content-Disposition: attachment; filename=\"punten.edi\"\r\n",
                          dots));
    m_server.Deliver(WithAttachments("Subject: Bijlage\r\n", "x", {{"bijlage.edi", dots}}));
    // In a multipart message the CRLF before the boundary belongs to the boundary. The content
    // ends with its own CRLF and another one is added before "--Q--", so exactly one of the two
    // must be in the file.
    m_server.Deliver(Mail("Subject: Tekstdeel\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"Q\"\r\n",
                          "--Q\r\nContent-Type: text/plain\r\n\r\nzie bijlage\r\n--Q\r\nContent-Type: application/edifact\r\n"
                          "Content-Disposition: attachment; filename=\"deel.edi\"\r\n\r\n" + dots + "\r\n--Q--\r\n"));
    auto work = Work();
    work->ReceiveMessages();
    const QString pane = Pane(*work);
    const QString folder = Rules(QStringLiteral("r"));
    EXPECT_EQ(ReadFile(folder + QStringLiteral("enkel.edi")), lines) << pane.toStdString();
    EXPECT_EQ(ReadFile(folder + QStringLiteral("punten.edi")), dots) << pane.toStdString();
    EXPECT_EQ(ReadFile(folder + QStringLiteral("bijlage.edi")), dots) << pane.toStdString();
    EXPECT_EQ(ReadFile(folder + QStringLiteral("deel.edi")), dots) << pane.toStdString();
    EXPECT_EQ(m_server.Count(), 0);
}

// A base64 part of rubbish was stored as the file and the mail deleted
// from the server without a word.
TEST_F(ReceiveTest, APartThatDoesNotDecodeIsNotStoredAndTheMailStaysOnTheServer)
{
    PLONIX_REQUIRE_TOOL(StartServer(34), "dovecot-pop3d: " + m_server.StartError());
    StoreFolderRule(Tx(), QStringLiteral("ACC1"), QStringLiteral("A"), QString(), QStringLiteral("@"), Rules(QStringLiteral("r")));
    QByteArray rubbish;
    // None of these eight characters is in the base64 alphabet. A decoder that skips unknown
    // characters would return an empty result without complaint, which must not be taken for a
    // valid file.
    for (int i = 0; rubbish.size() < 522; ++i)
        rubbish += "#%&*!?~^" [i % 8];
    // The 11 bytes encode to 16 characters, and removing 3 leaves 13. That is three full groups of
    // four plus one character, whose 6 bits cannot make a byte.
    const QByteArray cut = QByteArray("UNB+HEEL'\r\n").toBase64().chopped(3);
    struct Case {
        const char *subject;
        QByteArray encoded;
    } cases[] = {{"Rommel", rubbish}, {"Afgekapt", cut}};
    for (const Case &c : cases) {
        m_server.Deliver(Mail(QByteArray("Subject: ") + c.subject + "\r\nMIME-Version: 1.0\r\n"
                              "Content-Type: multipart/mixed; boundary=\"Q\"\r\n",
                              "--Q\r\nContent-Type: text/plain\r\n\r\ntekst\r\n--Q\r\nContent-Type: application/octet-stream\r\n"
                              "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"" +
                                  QByteArray(c.subject) + ".edi\"\r\n\r\n" + c.encoded + "\r\n--Q--\r\n"));
    }
    // This message is a single part without a file name, so the error has to speak of "De inhoud"
    // where the two others name the attachment.
    m_server.Deliver(Mail("Subject: Enkel\r\nMIME-Version: 1.0\r\nContent-Type: application/edifact\r\n"
                          "Content-Transfer-Encoding: base64\r\n",
                          rubbish + "\r\n"));
    auto work = Work();
    work->ReceiveMessages();
    const QString pane = Pane(*work);
    // The first two messages also have a readable text part. It must not be stored either, since
    // the message stays and would bring it again on the next pass.
    EXPECT_TRUE(Files(Rules(QStringLiteral("r"))).isEmpty()) << Files(Rules(QStringLiteral("r"))).join(u' ').toStdString();
    EXPECT_EQ(m_server.Count(), 3) << pane.toStdString();
    const QStringList errors = work->Results().ErrorLines();
    // Exactly one error per message, in mailbox order. It is an ASSERT because the lines below
    // index the list up to 2.
    ASSERT_EQ(errors.size(), 3) << pane.toStdString();
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Bericht 1 van 3 wordt niet opgeslagen: De bijlage Rommel.edi is "
                                                    "beschadigd (")))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[1].startsWith(QStringLiteral("Bericht 2 van 3 wordt niet opgeslagen: De bijlage Afgekapt.edi is "
                                                    "beschadigd (")))
        << errors[1].toStdString();
    EXPECT_TRUE(errors[2].startsWith(QStringLiteral("Bericht 3 van 3 wordt niet opgeslagen: De inhoud is beschadigd (")))
        << errors[2].toStdString();
    for (const QString &error : errors)
        EXPECT_TRUE(error.endsWith(QStringLiteral("Het bericht blijft op de server."))) << error.toStdString();
    EXPECT_TRUE(pane.contains(QStringLiteral("Gereed. 0 Berichten opgeslagen."))) << pane.toStdString();
}

// What PlonixEDI mails comes out of the other grower's PlonixEDI byte for
// byte: lines that begin with ".", LF-only line ends and a last line
// without its end, in both forms of sending.
TEST_F(ReceiveTest, WhatOneProgramMailsTheOtherStoresByteForByte)
{
    SmtpServer smtp;
    PLONIX_REQUIRE_TOOL(smtp.Start(), "python3-aiosmtpd: " + smtp.StartError());
    PLONIX_REQUIRE_TOOL(StartServer(35), "dovecot-pop3d: " + m_server.StartError());
    const QByteArray payloads[] = {
        ".UNB+PUNT'\r\n..TWEE\r\n.\r\nslot\r\n",
        "UNB+LF'\nUNZ+1'\n",
        "UNB+ZONDER-EINDE'\r\nUNZ+1'",
        ".EEN-REGEL-ZONDER-EINDE",
    };
    const QString outbox = Path(QStringLiteral("out/"));
    int n = 0;
    for (const QByteArray &payload : payloads) {
        // Each payload is sent twice, once without a content type and once as octet-stream, so
        // four payloads give eight files, P1.edi to P8.edi.
        for (const char *form : {"", "[conttype]application/octet-stream\r\n"}) {
            ++n;
            ASSERT_TRUE(WriteFile(outbox + QStringLiteral("P%1.edi").arg(n),
                                  "[recipient]acc1@kweker.nl\r\n[subject]RONDE " + QByteArray::number(n) + "\r\n" + form + payload));
        }
    }
    auto sendingWork = Sending(outbox, smtp.Port());
    TMailboxWork &sending = *sendingWork;
    sending.SendEnvelopes();
    // Stops here if a mail is missing, because the loop below asks for Raw(1) up to Raw(n).
    ASSERT_EQ(smtp.Count(), n) << sending.Results().Lines().join(QLatin1Char('\n')).toStdString();
    for (int i = 1; i <= n; ++i)
        m_server.Deliver(smtp.Raw(i));
    StoreFolderRule(Tx(), QStringLiteral("ACC1"), QStringLiteral("F"), QStringLiteral("RONDE"), QString(), Rules(QStringLiteral("ronde")));
    auto work = Work();
    work->ReceiveMessages();
    const QString folder = Rules(QStringLiteral("ronde"));
    // Integer division maps the file number back to its payload: 1 and 2 give index 0, 3 and 4
    // give 1, 7 and 8 give 3. Files are found by name, so the order in which the mails were sent
    // does not matter.
    for (int i = 1; i <= n; ++i)
        EXPECT_EQ(ReadFile(folder + QStringLiteral("P%1.edi").arg(i)), payloads[(i - 1) / 2])
            << i << Pane(*work).toStdString();
    EXPECT_EQ(m_server.Count(), 0);
}

}  // namespace
