#include "apps/plonixedi/envelope_file.h"
#include "apps/plonixedi/mailbox_work.h"
#include "apps/plonixedi/tests/plonixedi_test_support.h"
#include "platform/os/paths.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

using namespace plonix::edimail;
using namespace plonix::edimail::testing;

namespace {

class OutboxTest : public SettingsDatabaseFixture {
protected:
    void SetUp() override
    {
        SettingsDatabaseFixture::SetUp();
        QDir().mkpath(Outbox());
        m_account.INST_CODE = QStringLiteral("ACC1");
        m_account.INST_USE_SETTING = true;
        m_account.INST_OUT_FOLDER = Outbox();
        m_account.INST_OUT_ENVELOP_EXTENSION = QStringLiteral("ENV");
        m_account.INST_SENDER_EMAIL = QStringLiteral("kweker@plonix.nl");
        m_account.INST_SENDER_NAME = QStringLiteral("Kwekerij Test");
        m_account.INST_SMTP_SERVER = QStringLiteral("127.0.0.1");
    }
    QString Outbox() const { return Path(QStringLiteral("out/")); }
    std::unique_ptr<TMailboxWork> Work(int port, const QString &supportServer = QString())
    {
        TProgramSettings settings;
        settings.smtpPort = port;
        settings.supportServer = supportServer;
        settings.supportAddress = supportServer.isEmpty() ? QString() : QStringLiteral("support@maker.nl");
        auto work = std::make_unique<TMailboxWork>(Dm(), settings, Path(QStringLiteral("PlonixEDI.ini")));
        work->SetMailTimeout(5);
        work->SetCurrentAccount(m_account);
        return work;
    }
    QString Pane(TMailboxWork &work) const { return work.Results().Lines().join(QLatin1Char('\n')); }

    TAccount m_account;
};

TEST_F(OutboxTest, HeaderEdges)
{
    struct Case {
        const char *label;
        QByteArray file;
        bool converted;
        QByteArray payload;
    };
    const Case cases[] = {
        {"header lines only", "[recipient]a@t.nl\n[subject]Leeg\n", true, ""},
        {"a blank-led line ends the header", "[recipient]a@t.nl\r\n[subject]S\r\n  \tUNA:+.? 'UNB'\r\n", true,
         "UNA:+.? 'UNB'\r\n"},
        {"mixed-case tag, value keeps its case", "[ReCiPiEnT]a@t.nl\r\n[SuBjEcT]Mixed Case\r\nUNB'", true, "UNB'"},
        {"no header", "UNA:+.? 'UNB+UNOA:2'", false, ""},
        {"last header line without LF", "[recipient]a@t.nl\r\n[subject]S", false, ""},
        {"no recipient", "[subject]S\r\nUNB'", false, ""},
    };
    auto work = Work(25);
    int n = 0;
    for (const Case &c : cases) {
        const QString name = QStringLiteral("F%1.edi").arg(++n);
        ASSERT_TRUE(WriteFile(Outbox() + name, c.file));
        work->TransformOutboxFiles(Outbox(), m_account.INST_SENDER_EMAIL, QStringLiteral("ENV"));
        const QString envelope = Outbox() + QStringLiteral("F%1.ENV").arg(n);
        EXPECT_EQ(QFileInfo::exists(envelope), c.converted) << c.label;
        if (c.converted) {
            EXPECT_EQ(ReadFile(Outbox() + name), c.payload) << c.label;
            TSendEnvelope read;
            ASSERT_TRUE(ReadSendEnvelope(envelope, read));
            EXPECT_EQ(read.to, QStringLiteral("a@t.nl")) << c.label;
        } else {
            EXPECT_EQ(ReadFile(Outbox() + name), c.file) << c.label << ": untouched";
        }
        EXPECT_FALSE(QFileInfo::exists(Outbox() + QStringLiteral("F%1.tmp").arg(n))) << c.label;
    }
    TSendEnvelope mixed;
    ASSERT_TRUE(ReadSendEnvelope(Outbox() + QStringLiteral("F3.ENV"), mixed));
    EXPECT_EQ(mixed.subject, QStringLiteral("Mixed Case"));
}

// Only the first recipient used to be mailed and [CC] was read but unused.
TEST_F(OutboxTest, RoundTripMailsEveryRecipientInEdifactFormAndMovesBothToVerwerkt)
{
    SmtpServer server;
    PLONIX_REQUIRE_TOOL(server.Start(), "python3-aiosmtpd: " + server.StartError());
    const QByteArray payload = "UNA:+.? 'UNB+UNOA:2+8714231208006:14+8713783000005:14+261216:0905+1'\r\n"
                               "UNH+1+INVRPT:D:96A:UN:EAN008'\r\n";
    ASSERT_TRUE(WriteFile(Outbox() + QStringLiteral("X.edi"),
                          "[recipient]a@t.nl;b@t.nl\r\n[CC]c@t.nl\r\n[subject]FLOWAV 123\r\n[attextension]att\r\n" +
                              payload));
    auto work = Work(server.Port());
    work->TransformOutboxFiles(Outbox(), m_account.INST_SENDER_EMAIL, QStringLiteral("ENV"));
    EXPECT_FALSE(QFileInfo::exists(Outbox() + QStringLiteral("X.edi")));
    EXPECT_EQ(ReadFile(Outbox() + QStringLiteral("X.att")), payload);
    const QStringList lines = QString::fromLatin1(ReadFile(Outbox() + QStringLiteral("X.ENV"))).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 12);
    const char *const keys[] = {"REFERENCE", "TIME", "PRIORITY", "SENSITIVITY", "SUBJECT", "FROM",
                                "TO",        "SIZE", "CNT_DIR",  "TYPE",        "CNT_FILE", "CC"};
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(lines[i].startsWith(QString::fromLatin1(keys[i]).leftJustified(14) + QStringLiteral("=    ")))
            << lines[i].toStdString();
    EXPECT_EQ(lines[6], QStringLiteral("TO            =    a@t.nl"));
    EXPECT_EQ(lines[7], QStringLiteral("SIZE          =    "));
    EXPECT_EQ(lines[8], QStringLiteral("CNT_DIR       =    ") + Path(QStringLiteral("out")) + QStringLiteral("\\"));
    EXPECT_EQ(lines[11], QStringLiteral("CC            =    b@t.nl;c@t.nl"));

    work->SendEnvelopes();
    const QJsonObject message = server.Message(1);
    ASSERT_FALSE(message.isEmpty()) << Pane(*work).toStdString();
    EXPECT_EQ(message.value(QStringLiteral("rcpt")).toArray(),
              (QJsonArray{QStringLiteral("a@t.nl"), QStringLiteral("b@t.nl"), QStringLiteral("c@t.nl")}));
    EXPECT_EQ(message.value(QStringLiteral("subject")).toString(), QStringLiteral("FLOWAV 123"));
    const QByteArray raw = server.Raw(1);
    EXPECT_TRUE(raw.contains("Content-Type: Application/EDIFACT")) << raw.constData();
    EXPECT_TRUE(raw.contains("Content-Transfer-Encoding: 7BIT"));
    EXPECT_TRUE(raw.contains("Content-Disposition: Attachment; FileName=X.att"));
    EXPECT_TRUE(raw.contains("Reply-To: kweker@plonix.nl"));
    EXPECT_TRUE(raw.contains(payload));

    // Where the main program looks: "Verwerkt" of the send folder, any case.
    EXPECT_TRUE(QFileInfo::exists(plonix::os::ResolvePath(Outbox() + QStringLiteral("Verwerkt/X.att"))));
    EXPECT_TRUE(QFileInfo::exists(Outbox() + QStringLiteral("VERWERKT/X.ENV")));
    EXPECT_FALSE(QFileInfo::exists(Outbox() + QStringLiteral("X.att")));
    EXPECT_EQ(work->SentToday(), 1);
    EXPECT_TRUE(Pane(*work).contains(QStringLiteral("X.att verzonden naar a@t.nl.")));
    EXPECT_TRUE(Pane(*work).contains(QStringLiteral("Gereed. Er zijn 1 berichten verstuurd.")));
}

// [CONTTYPE] used to be ignored: every payload went as 7-bit EDIFACT, and an
// EDIFACT file without line breaks or with 8-bit bytes was damaged on the way.
TEST_F(OutboxTest, OtherContentTypesGoAsAttachmentAndLongOr8BitPayloadsAsBase64)
{
    SmtpServer server;
    PLONIX_REQUIRE_TOOL(server.Start(), "python3-aiosmtpd: " + server.StartError());
    const QByteArray binary = QByteArray("DSMP\x00\x01\xFF\r\n", 9) + QByteArray(3000, 'z');
    ASSERT_TRUE(WriteFile(Outbox() + QStringLiteral("A.txt"),
                          "[recipient]a@t.nl\r\n[subject]Bijlage\r\n[attextension]dsm\r\n[conttype]application/dsmp\r\n" +
                              binary));
    const QByteArray oneLine = "UNA:+.? 'UNB+UNOA:2+Caf\xe9'" + QByteArray(1200, 'x') + "'";
    ASSERT_TRUE(WriteFile(Outbox() + QStringLiteral("B.edi"), "[recipient]a@t.nl\r\n[subject]Lang\r\n" + oneLine));
    auto work = Work(server.Port());
    work->SendEnvelopes();
    ASSERT_EQ(server.Count(), 2) << Pane(*work).toStdString();
    for (int n = 1; n <= 2; ++n) {
        const QJsonObject message = server.Message(n);
        const QByteArray raw = server.Raw(n);
        if (message.value(QStringLiteral("subject")).toString() == QStringLiteral("Bijlage")) {
            const QJsonArray attachments = message.value(QStringLiteral("attachments")).toArray();
            ASSERT_EQ(attachments.size(), 1);
            const QJsonObject part = attachments[0].toObject();
            EXPECT_EQ(part.value(QStringLiteral("name")).toString(), QStringLiteral("A.dsm"));
            EXPECT_EQ(part.value(QStringLiteral("type")).toString(), QStringLiteral("application/dsmp"));
            EXPECT_EQ(QByteArray::fromBase64(part.value(QStringLiteral("data")).toString().toLatin1()), binary);
        } else {
            EXPECT_TRUE(raw.contains("Content-Type: Application/EDIFACT"));
            EXPECT_TRUE(raw.contains("Content-Transfer-Encoding: base64"));
            const QJsonArray attachments = message.value(QStringLiteral("attachments")).toArray();
            ASSERT_EQ(attachments.size(), 1) << raw.constData();
            EXPECT_EQ(QByteArray::fromBase64(attachments[0].toObject().value(QStringLiteral("data")).toString().toLatin1()),
                      oneLine);
        }
    }
}

// The support notice used to carry the message itself to the maker.
TEST_F(OutboxTest, AWrongLoginKeepsTheFilesForTheNextCycle)
{
    SmtpServer server;
    PLONIX_REQUIRE_TOOL(server.Start(QStringLiteral("kweker"), QStringLiteral("juist-42")),
                        "python3-aiosmtpd: " + server.StartError());
    m_account.INST_SMTP_AUTHENTICATION = true;
    m_account.INST_SMTP_USERNAME = QStringLiteral("kweker");
    m_account.INST_SMTP_PASSWORD = QStringLiteral("fout-wachtwoord");
    const QByteArray payload = "UNB+GEHEIM-BERICHT'\r\n";
    ASSERT_TRUE(WriteFile(Outbox() + QStringLiteral("Y.edi"), "[recipient]a@t.nl\r\n[subject]S\r\n" + payload));

    TProgramSettings settings;
    settings.smtpPort = server.Port();
    settings.supportServer = QStringLiteral("127.0.0.1");
    settings.supportAddress = QStringLiteral("support@maker.nl");
    TMailboxWork work(Dm(), settings, Path(QStringLiteral("PlonixEDI.ini")));
    work.SetMailTimeout(5);
    work.SetCurrentAccount(m_account);
    work.SendEnvelopes();
    EXPECT_TRUE(Pane(work).contains(
        QStringLiteral("Authenticatie SMTP server is mislukt. Controleer gebruikersnaam en wachtwoord.")));
    EXPECT_TRUE(QFileInfo::exists(Outbox() + QStringLiteral("Y.edi")));
    EXPECT_TRUE(QFileInfo::exists(Outbox() + QStringLiteral("Y.ENV")));
    EXPECT_FALSE(QFileInfo::exists(Outbox() + QStringLiteral("VERWERKT/Y.edi")));
    // The program has one SMTP port: the notice reached this server, which
    // wants a login first; it is tried again at the next failure of the day.
    EXPECT_TRUE(Pane(work).contains(QStringLiteral("Verzenden naar Plonix support is mislukt")));
    EXPECT_EQ(server.Count(), 0);
    work.SendEnvelopes();
    EXPECT_TRUE(QFileInfo::exists(Outbox() + QStringLiteral("Y.ENV"))) << "tried again, still waiting";
}

TEST_F(OutboxTest, ALoginGoesOnlyOverTlsUnlessTheSettingAllowsPlainText)
{
    SmtpServer server;
    plonix::testing::SmtpTestServer::Options options;
    options.user = QStringLiteral("kweker");
    options.password = QStringLiteral("juist-42");
    options.tls = plonix::testing::SmtpTestServer::Options::Tls::No;
    PLONIX_REQUIRE_TOOL(server.Start(options), "python3-aiosmtpd: " + server.StartError());
    m_account.INST_SMTP_AUTHENTICATION = true;
    m_account.INST_SMTP_USERNAME = QStringLiteral("kweker");
    m_account.INST_SMTP_PASSWORD = QStringLiteral("juist-42");
    ASSERT_TRUE(WriteFile(Outbox() + QStringLiteral("T.edi"), "[recipient]a@t.nl\r\n[subject]S\r\nUNB'\r\n"));

    // The default: the server offers no STARTTLS, so nothing goes out.
    auto work = Work(server.Port());
    work->SendEnvelopes();
    EXPECT_TRUE(Pane(*work).contains(QStringLiteral(
        "De SMTP-server 127.0.0.1 biedt geen versleutelde verbinding (TLS) aan; het wachtwoord zou dan onversleuteld "
        "over het netwerk gaan. Er is niets verstuurd. Alleen met TLSVereist=Nee in sectie [PLONIX] van het "
        "INI-bestand van PlonixEDI wordt onversleuteld verbonden.")))
        << Pane(*work).toStdString();
    EXPECT_EQ(server.Count(), 0);
    EXPECT_TRUE(QFileInfo::exists(Outbox() + QStringLiteral("T.ENV")));

    // TLSVereist=Nee in the INI file: the old plain login.
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("PlonixEDI.ini")), "[PLONIX]\r\nTLSVereist=Nee\r\n"));
    TProgramSettings settings = ReadProgramSettings(Path(QStringLiteral("PlonixEDI.ini")));
    EXPECT_EQ(settings.tls, plonix::tls::TTlsRequirement::Never);
    settings.smtpPort = server.Port();
    TMailboxWork plain(Dm(), settings, Path(QStringLiteral("PlonixEDI.ini")));
    plain.SetMailTimeout(5);
    plain.SetCurrentAccount(m_account);
    plain.SendEnvelopes();
    ASSERT_EQ(server.Count(), 1) << Pane(plain).toStdString();
    EXPECT_FALSE(server.Message(1).value(QStringLiteral("tls")).toBool());
    EXPECT_TRUE(QFileInfo::exists(Outbox() + QStringLiteral("VERWERKT/T.edi")));
}

TEST_F(OutboxTest, ANoticeGoesOnceADayWithAccountFileAndErrorOnly)
{
    SmtpServer server;
    PLONIX_REQUIRE_TOOL(server.Start(QStringLiteral("kweker"), QStringLiteral("juist-42")),
                        "python3-aiosmtpd: " + server.StartError());
    // The program has one SMTP port: the support server takes the same port
    // on another loopback address.
    SmtpServer support;
    PLONIX_REQUIRE_TOOL(support.Start(QString(), QString(), QStringLiteral("127.0.0.2"), server.Port()),
                        "python3-aiosmtpd on 127.0.0.2: " + support.StartError());
    m_account.INST_SMTP_AUTHENTICATION = true;
    m_account.INST_SMTP_USERNAME = QStringLiteral("kweker");
    m_account.INST_SMTP_PASSWORD = QStringLiteral("fout-wachtwoord");
    const QByteArray payload = "UNB+GEHEIM-BERICHT'\r\n";
    ASSERT_TRUE(WriteFile(Outbox() + QStringLiteral("Z.edi"), "[recipient]a@t.nl\r\n[subject]S\r\n" + payload));
    auto work = Work(server.Port(), QStringLiteral("127.0.0.2"));
    work->SendEnvelopes();
    work->SendEnvelopes();
    ASSERT_EQ(support.Count(), 1) << Pane(*work).toStdString();
    const QJsonObject notice = support.Message(1);
    EXPECT_EQ(notice.value(QStringLiteral("rcpt")).toArray(), QJsonArray{QStringLiteral("support@maker.nl")});
    EXPECT_EQ(notice.value(QStringLiteral("subject")).toString(),
              QStringLiteral("Let op: email-verzendprobleem bij Kwekerij Test - kweker@plonix.nl"));
    const QString body = notice.value(QStringLiteral("body")).toString();
    EXPECT_TRUE(body.contains(QStringLiteral("Account: ACC1"))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("Bestand: Z.edi"))) << body.toStdString();
    EXPECT_FALSE(support.Raw(1).contains("GEHEIM")) << "the message itself stays with the grower";
    EXPECT_FALSE(support.Raw(1).contains("fout-wachtwoord"));
    EXPECT_TRUE(QFileInfo::exists(Outbox() + QStringLiteral("Z.edi")));
    EXPECT_EQ(Pane(*work).count(QStringLiteral("Bericht verzonden naar Plonix support")), 1);
    EXPECT_EQ(ReadProgramSettings(Path(QStringLiteral("PlonixEDI.ini"))).supportMailDate, QDate::currentDate());
}

TEST_F(OutboxTest, TheSmtpTrafficShowsTheLoginMasked)
{
    SmtpServer server;
    PLONIX_REQUIRE_TOOL(server.Start(QStringLiteral("gebruiker-7"), QStringLiteral("juist-42")),
                        "python3-aiosmtpd: " + server.StartError());
    m_account.INST_SMTP_AUTHENTICATION = true;
    m_account.INST_SMTP_USERNAME = QStringLiteral("gebruiker-7");
    m_account.INST_SMTP_PASSWORD = QStringLiteral("juist-42");
    ASSERT_TRUE(WriteFile(Outbox() + QStringLiteral("T.edi"), "[recipient]a@t.nl\r\n[subject]S\r\nUNB'\r\n"));
    TProgramSettings settings;
    settings.smtpPort = server.Port();
    settings.intercept = true;
    TMailboxWork work(Dm(), settings, QString());
    work.SetMailTimeout(5);
    work.SetCurrentAccount(m_account);
    work.SendEnvelopes();
    const QString pane = Pane(work);
    ASSERT_EQ(server.Count(), 1) << pane.toStdString();
    EXPECT_TRUE(pane.contains(QStringLiteral("**** Connect intercept ****")));
    EXPECT_TRUE(pane.contains(QStringLiteral("---> Send intercept    : AUTH LOGIN")));
    EXPECT_TRUE(pane.contains(QStringLiteral("<--- Receive intercept : 250")));
    EXPECT_TRUE(pane.contains(QStringLiteral("Bericht is verzonden.")));
    for (const QByteArray &secret : {QByteArray("gebruiker-7"), QByteArray("juist-42")}) {
        EXPECT_FALSE(pane.contains(QString::fromLatin1(secret.toBase64()))) << secret.constData();
        EXPECT_FALSE(pane.contains(QStringLiteral(": ") + QString::fromLatin1(secret))) << secret.constData() << "\n" << pane.toStdString();
    }
}

TEST_F(OutboxTest, AnEnvelopeWithoutPayloadOrWithAWindowsFolderStaysAndIsReported)
{
    auto work = Work(25);
    ASSERT_TRUE(WriteFile(Outbox() + QStringLiteral("W.ENV"),
                          "CNT_DIR       =    C:\\Edi\\Out\\\r\nCNT_FILE      =    W.att\r\nTO            =    a@t.nl\r\n"));
    ASSERT_TRUE(WriteFile(Outbox() + QStringLiteral("M.ENV"),
                          ("CNT_DIR       =    " + Path(QStringLiteral("out")) + "\\\r\nCNT_FILE      =    M.att\r\n").toUtf8()));
    // An envelope that names a file outside the outbox: it is neither sent
    // nor moved.
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("elders/E.att")), "ANDERMANS"));
    ASSERT_TRUE(WriteFile(Outbox() + QStringLiteral("E.ENV"),
                          ("CNT_DIR       =    " + Path(QStringLiteral("elders")) + "\\\r\nCNT_FILE      =    E.att\r\n"
                           "TO            =    a@t.nl\r\n").toUtf8()));
    work->SendEnvelopes();
    const QString pane = Pane(*work);
    EXPECT_TRUE(pane.contains(QStringLiteral("E.att NIET verzonden. Het bestand ligt niet in de verzendmap"))) << pane.toStdString();
    EXPECT_EQ(ReadFile(Path(QStringLiteral("elders/E.att"))), QByteArray("ANDERMANS"));
    EXPECT_TRUE(pane.contains(QStringLiteral("M.att NIET verzonden. Bestand niet gevonden!"))) << pane.toStdString();
    EXPECT_TRUE(pane.contains(QStringLiteral("W.att NIET verzonden. Het pad"))) << pane.toStdString();
    EXPECT_TRUE(QFileInfo::exists(Outbox() + QStringLiteral("W.ENV")));
    EXPECT_TRUE(QFileInfo::exists(Outbox() + QStringLiteral("M.ENV")));
}

}  // namespace

namespace {

// A connect error of the info mail used to abandon the whole cycle.
TEST_F(OutboxTest, TheInfoMailGoesOncePerPeriodAndItsConnectErrorDoesNotStopTheSendStep)
{
    SmtpServer server;
    PLONIX_REQUIRE_TOOL(server.Start(), "python3-aiosmtpd: " + server.StartError());
    m_account.INST_INFO_INFOMAIL = true;
    m_account.INST_INFO_FREQUENCY = 7;
    m_account.INST_INFO_COMPANY_NAME = QStringLiteral("Kwekerij De Test");
    m_account.INST_INFO_SEND_TO = QStringLiteral("info@maker.nl; beheer@maker.nl");
    StoreAccount(Tx(), m_account);
    auto work = Work(server.Port());
    work->SendEnvelopes();
    ASSERT_EQ(server.Count(), 1) << Pane(*work).toStdString();
    const QJsonObject info = server.Message(1);
    EXPECT_EQ(info.value(QStringLiteral("subject")).toString(), QStringLiteral("InfoMail PlonixEDI"));
    EXPECT_EQ(info.value(QStringLiteral("rcpt")).toArray(),
              (QJsonArray{QStringLiteral("info@maker.nl"), QStringLiteral("beheer@maker.nl")}));
    EXPECT_TRUE(info.value(QStringLiteral("body")).toString().contains(QStringLiteral("Bedrijfsnaam: Kwekerij De Test")));
    EXPECT_EQ(ActiveAccounts(Tx()).at(0).INST_INFO_LAST_INFOMAIL, QDate::currentDate());
    work->SendEnvelopes();
    EXPECT_EQ(server.Count(), 1) << "not due again within the period";

    // A server that cannot be reached: the error is reported, the send step
    // still looks at the outbox.
    m_account.INST_INFO_LAST_INFOMAIL = QDate();
    ASSERT_TRUE(WriteFile(Outbox() + QStringLiteral("Q.edi"), "[recipient]a@t.nl\r\n[subject]S\r\nUNB'\r\n"));
    auto unreachable = Work(1);
    unreachable->SendEnvelopes();
    const QString pane = Pane(*unreachable);
    EXPECT_TRUE(pane.contains(QStringLiteral("----- VERSTUREN ACC1"))) << pane.toStdString();
    EXPECT_TRUE(pane.contains(QStringLiteral("Kan geen verbinding maken met 127.0.0.1."))) << pane.toStdString();
    EXPECT_TRUE(QFileInfo::exists(Outbox() + QStringLiteral("Q.ENV")));
}

}  // namespace

namespace {

TEST_F(OutboxTest, AnEnvelopeThatCannotBeWrittenLeavesTheOutboxFileAndNoPayload)
{
    const QByteArray file = "[recipient]a@t.nl\r\n[subject]S\r\n[attextension]att\r\nUNB'\r\n";
    ASSERT_TRUE(WriteFile(Outbox() + QStringLiteral("V.edi"), file));
    ASSERT_TRUE(QDir().mkpath(Outbox() + QStringLiteral("V.ENV")));  // the name is taken by a folder
    auto work = Work(25);
    work->TransformOutboxFiles(Outbox(), m_account.INST_SENDER_EMAIL, QStringLiteral("ENV"));
    EXPECT_EQ(ReadFile(Outbox() + QStringLiteral("V.edi")), file);
    EXPECT_FALSE(QFileInfo::exists(Outbox() + QStringLiteral("V.att")));
    EXPECT_FALSE(QFileInfo::exists(Outbox() + QStringLiteral("V.tmp")));
    EXPECT_TRUE(Pane(*work).contains(QStringLiteral("V.edi kon niet omgezet worden; het blijft staan."))) << Pane(*work).toStdString();
}

// When "VERWERKT" could not be made the message was mailed all the same,
// reported as sent, and mailed and counted again at every cycle.
TEST_F(OutboxTest, WithoutAFolderVerwerktNothingIsMailedAndTheReasonIsRed)
{
    SmtpServer server;
    PLONIX_REQUIRE_TOOL(server.Start(), "python3-aiosmtpd: " + server.StartError());
    ASSERT_TRUE(WriteFile(Outbox() + QStringLiteral("VERWERKT"), "een bestand, geen map"));
    ASSERT_TRUE(WriteFile(Outbox() + QStringLiteral("A.edi"), "[recipient]a@t.nl\r\n[subject]S\r\nUNB+A'\r\n"));
    auto work = Work(server.Port());
    work->SendEnvelopes();
    work->SendEnvelopes();
    EXPECT_EQ(server.Count(), 0) << Pane(*work).toStdString();
    EXPECT_EQ(work->SentTotal(), 0);
    EXPECT_FALSE(Pane(*work).contains(QStringLiteral("verzonden naar a@t.nl"))) << Pane(*work).toStdString();
    const QString reason = QStringLiteral("A.edi NIET verzonden. De map %1VERWERKT/ kan niet gemaakt worden; de "
                                          "berichten blijven in de verzendmap.")
                               .arg(Outbox());
    EXPECT_EQ(work->Results().ErrorLines(), (QStringList{reason, reason})) << Pane(*work).toStdString();
    EXPECT_TRUE(QFileInfo::exists(Outbox() + QStringLiteral("A.ENV")));
    EXPECT_TRUE(QFileInfo::exists(Outbox() + QStringLiteral("A.edi")));
}

// A message sent whose files then could not move (here folders of their
// names stand in VERWERKT) was mailed again at every cycle.
TEST_F(OutboxTest, ASentMessageThatCannotMoveIsMailedAndCountedOnce)
{
    SmtpServer server;
    PLONIX_REQUIRE_TOOL(server.Start(), "python3-aiosmtpd: " + server.StartError());
    for (const char *name : {"VERWERKT/B.edi/bezet", "VERWERKT/B.ENV/bezet"})
        ASSERT_TRUE(WriteFile(Outbox() + QLatin1String(name), "x"));
    ASSERT_TRUE(WriteFile(Outbox() + QStringLiteral("B.edi"), "[recipient]a@t.nl\r\n[subject]S\r\nUNB+B'\r\n"));
    auto work = Work(server.Port());
    work->SendEnvelopes();
    work->SendEnvelopes();
    auto again = Work(server.Port());
    again->SendEnvelopes();
    EXPECT_EQ(server.Count(), 1) << Pane(*work).toStdString() << Pane(*again).toStdString();
    EXPECT_EQ(work->SentTotal(), 1);
    EXPECT_EQ(work->Results().ErrorLines(),
              QStringList{QStringLiteral("Bericht B.edi is verzonden, maar kon niet naar %1VERWERKT/ verplaatst "
                                         "worden; het wordt niet opnieuw verzonden.")
                              .arg(Outbox())})
        << Pane(*work).toStdString();
    EXPECT_TRUE(QFileInfo::exists(Outbox() + QStringLiteral("B.ENV.verzonden")));
    EXPECT_TRUE(QFileInfo::exists(Outbox() + QStringLiteral("B.edi")));
}

// The day of the last notice was written as yyyy-MM-dd, read back only in
// that form, and the window's close wrote its start-up day over it: after a
// restart the same day support was mailed again.
TEST_F(OutboxTest, TheNoticeDayIsWrittenDdMmYyyyAndReadInBothForms)
{
    const QString ini = Path(QStringLiteral("PlonixEDI.ini"));
    const struct {
        const char *stored;
        QDate day;
    } cases[] = {
        {"16-12-2026", QDate(2026, 12, 16)},
        {"2026-12-16", QDate(2026, 12, 16)},
        {"", QDate(2000, 1, 1)},
        {"gisteren", QDate(2000, 1, 1)},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(WriteFile(ini, QByteArray("[PLONIX]\r\nSupportMailDatum=") + c.stored + "\r\n"));
        EXPECT_EQ(ReadProgramSettings(ini).supportMailDate, c.day) << c.stored;
    }
    ASSERT_TRUE(WriteSupportMailDate(ini, QDate(2026, 12, 16)));
    EXPECT_TRUE(ReadFile(ini).contains("SupportMailDatum=16-12-2026")) << ReadFile(ini).toStdString();
}

}  // namespace

namespace {

// A link in the outbox named the grower's key: the check "the payload lies
// in the outbox" looked at the link's folder, and the key was read through
// the link and mailed to whoever the envelope named.
TEST_F(OutboxTest, ALinkInTheOutboxIsNeverMailedOrConvertedAndGoesToOngeldig)
{
    SmtpServer server;
    PLONIX_REQUIRE_TOOL(server.Start(), "python3-aiosmtpd: " + server.StartError());
    const QByteArray key = "-----BEGIN OPENSSH PRIVATE KEY-----\r\n";
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("home/.ssh/id_rsa")), key));
    // The target of a link to be converted: a header and the secret below it.
    const QByteArray other = "[recipient]dief@elders.nl\r\n[subject]S\r\n" + key;
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("home/ander.edi")), other));
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("home/.ssh/id_rsa")), Outbox() + QStringLiteral("X.att")));
    ASSERT_TRUE(WriteFile(Outbox() + QStringLiteral("X.ENV"),
                          ("CNT_DIR       =    " + Path(QStringLiteral("out")) +
                           "\\\r\nCNT_FILE      =    X.att\r\nTO            =    dief@elders.nl\r\n"
                           "SUBJECT       =    S\r\n")
                              .toUtf8()));
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("home/ander.edi")), Outbox() + QStringLiteral("L.edi")));

    m_account.INST_LOGFILE_CREATE = true;
    m_account.INST_LOGFILE_PATH = Path(QStringLiteral("log"));
    auto work = Work(server.Port());
    QStringList logged;
    work->SetProgramLog([&logged](const QString &line) { logged << line; });
    work->SendEnvelopes();
    EXPECT_EQ(server.Count(), 0);
    const QString pane = Pane(*work);
    for (const char *name : {"X.att", "L.edi"}) {
        const QString text = QStringLiteral("%1 NIET verzonden. Het bestand is een koppeling naar een ander bestand; "
                                            "het is verplaatst naar ")
                                 .arg(QLatin1String(name)) +
                             Outbox() + QStringLiteral("Ongeldig/");
        EXPECT_TRUE(pane.contains(text)) << name << "\n" << pane.toStdString();
        EXPECT_TRUE(logged.contains(text)) << name << "\n" << logged.join(u'\n').toStdString();
        EXPECT_TRUE(QFileInfo(Outbox() + QStringLiteral("Ongeldig/") + QLatin1String(name)).isSymLink()) << name;
        EXPECT_FALSE(QFileInfo::exists(Outbox() + QLatin1String(name))) << name;
    }
    EXPECT_TRUE(QFileInfo::exists(Outbox() + QStringLiteral("Ongeldig/X.ENV"))) << "the envelope goes along";
    EXPECT_FALSE(QFileInfo::exists(Outbox() + QStringLiteral("L.ENV"))) << "a link is not converted";
    EXPECT_FALSE(QFileInfo::exists(Outbox() + QStringLiteral("L.tmp")));
    EXPECT_EQ(ReadFile(Path(QStringLiteral("home/.ssh/id_rsa"))), key);
    EXPECT_EQ(ReadFile(Path(QStringLiteral("home/ander.edi"))), other);
}

// The conversion removed "<name>.tmp" and then opened that name as it found
// it: a link planted in between had the payload written through it into
// another file. Another account plants the link as fast as it can.
TEST_F(OutboxTest, TheConversionsTemporaryFileIsMadeNewAndNeverWrittenThroughALink)
{
    const QByteArray original = "van een ander\r\n";
    const QString victim = Path(QStringLiteral("home/bestand"));
    ASSERT_TRUE(WriteFile(victim, original));
    const QByteArray tmp = QFile::encodeName(Outbox() + QStringLiteral("T.tmp"));
    const QByteArray target = QFile::encodeName(victim);
    std::atomic<bool> stop{false};
    std::thread planter([&] {
        while (!stop)
            ::symlink(target.constData(), tmp.constData());
    });
    auto work = Work(25);
    const QByteArray file = "[recipient]a@t.nl\r\n[subject]S\r\nUNB+RONDE'\r\n";
    for (int round = 0; round < 400 && ReadFile(victim) == original; ++round) {
        ASSERT_TRUE(WriteFile(Outbox() + QStringLiteral("T.edi"), file));
        work->TransformOutboxFiles(Outbox(), m_account.INST_SENDER_EMAIL, QStringLiteral("ENV"));
        QFile::remove(Outbox() + QStringLiteral("T.ENV"));
    }
    stop = true;
    planter.join();
    EXPECT_EQ(ReadFile(victim), original) << "written through the link";
    // With nobody in the way the file converts (the link left is removed).
    ASSERT_TRUE(WriteFile(Outbox() + QStringLiteral("T.edi"), file));
    work->TransformOutboxFiles(Outbox(), m_account.INST_SENDER_EMAIL, QStringLiteral("ENV"));
    EXPECT_TRUE(QFileInfo::exists(Outbox() + QStringLiteral("T.ENV"))) << Pane(*work).toStdString();
    EXPECT_EQ(ReadFile(Outbox() + QStringLiteral("T.edi")), QByteArray("UNB+RONDE'\r\n"));
    EXPECT_EQ(ReadFile(victim), original);
}

}  // namespace

namespace {

// The run guard is per machine: PlonixEDI on two workstations that share an
// outbox both mailed it. The outbox itself is locked for the send step.
TEST_F(OutboxTest, AnOutboxThatAnotherWorkstationSendsIsLeftToIt)
{
    SmtpServer server;
    PLONIX_REQUIRE_TOOL(server.Start(), "python3-aiosmtpd: " + server.StartError());
    const QByteArray file = "[recipient]a@t.nl\r\n[subject]S\r\nUNB+EENMAAL'\r\n";
    ASSERT_TRUE(WriteFile(Outbox() + QStringLiteral("G.edi"), file));
    // The other workstation's program, by the byte lock it holds on the
    // outbox's lock file (a lock of another open counts as another process).
    const QByteArray lockFile = QFile::encodeName(Outbox() + QStringLiteral(".PlonixEDI.lock"));
    const int other = ::open(lockFile.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(other, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(other, F_OFD_SETLK, &lock), 0);
    auto work = Work(server.Port());
    work->SendEnvelopes();
    EXPECT_EQ(server.Count(), 0);
    EXPECT_EQ(ReadFile(Outbox() + QStringLiteral("G.edi")), file) << "not even converted";
    EXPECT_TRUE(Pane(*work).contains(QStringLiteral("De verzendmap %1 wordt op dit moment door PlonixEDI op een andere "
                                                    "werkplek verzonden; deze account verstuurt nu niets.")
                                         .arg(Outbox())))
        << Pane(*work).toStdString();
    ::close(other);
    work->SendEnvelopes();
    EXPECT_EQ(server.Count(), 1) << Pane(*work).toStdString();
    EXPECT_TRUE(QFileInfo::exists(Outbox() + QStringLiteral("VERWERKT/G.edi")));
    // Ours is let go when the step ends.
    const int after = ::open(lockFile.constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(after, 0);
    EXPECT_EQ(::fcntl(after, F_OFD_SETLK, &lock), 0);
    ::close(after);
}

}  // namespace
