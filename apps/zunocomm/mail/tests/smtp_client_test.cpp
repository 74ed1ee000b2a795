// The SMTP client against aiosmtpd (the raw bytes it received) and against
// the scripted peer (the bytes on the wire).

#include "apps/zunocomm/mail/mail_errors.h"
#include "apps/zunocomm/mail/mail_message.h"
#include "apps/zunocomm/mail/message_encoder.h"
#include "apps/zunocomm/mail/smtp_client.h"
#include "apps/zunocomm/mail/tests/mime_support.h"
#include "apps/zunocomm/mail/tests/servers_support.h"

#include <gtest/gtest.h>

using zunocomm_test::SmtpServer;

namespace {

// Checks what TmsSMTP sends from two sides: aiosmtpd shows message and envelope as a server
// receives them, the scripted peer shows the bytes of the dialogue itself. FillMessage builds the
// common message, whose body and 7-bit attachment both hold lines that start with a dot, and
// clears the old content first so that one object can be filled again. The fixture starts the
// server and gives the client a pointer to its message; connecting is left to each test.
// Boundaries are fixed through a static setting, because the tests compare the client's output
// with an encoding of their own.
void FillMessage(TmsMessage &message)
{
    message.Clear();
    message.Sender().SetAddress(QStringLiteral("kweker@roos.nl"));
    message.Recipients().Add(QStringLiteral("edi@veiling.nl"), QString());
    message.CC().Add(QStringLiteral("kantoor@roos.nl"), QString());
    message.BCC().Add(QStringLiteral("archief@roos.nl"), QString());
    message.SetSubject(QStringLiteral("ORDERS 12"));
    // Sent as it stands, the line "." would end the data early and ".verborgen" would lose its dot
    // at the receiver.
    message.Body() = QStringList{QStringLiteral("Geachte heer,"), QStringLiteral("."), QStringLiteral(".verborgen"),
                                 QStringLiteral("einde")};
    auto item = std::make_unique<TmsAttItem>();
    item->SetFileName(QStringLiteral("order.edi"));
    item->SetContentType(QStringLiteral("application/edifact"));
    item->SetTransferEncoding(kEnc7bit);
    // The lone dot must go out as ".." and "..UNH'" as "...UNH'"; a line that already starts with
    // two dots gets a third.
    item->Data() = "UNB+UNOA:2'\r\n.\r\n..UNH'\r\n";
    message.Attachments().AddItem(std::move(item));
}

// The same boundary in the message the test encodes and the one the client
// sends.
class FixedBoundaries {
public:
    // The source is static and so holds for the whole test program; the destructor puts an empty
    // one back, or later tests would inherit the fixed boundary.
    FixedBoundaries() { TmsEncoderInternal::SetBoundarySource([] { return QByteArray("13572468"); }); }
    ~FixedBoundaries() { TmsEncoderInternal::SetBoundarySource({}); }
};

class SmtpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PLONIX_REQUIRE_TOOL(QFileInfo::exists(zunocomm_test::kPython), "python3 with python3-aiosmtpd");
        // The one address this server refuses. FillMessage does not use it, so a test that wants a
        // refusal adds it itself.
        m_port = m_server.Start({QStringLiteral("weg@veiling.nl")});
        ASSERT_GT(m_port, 0) << "aiosmtpd did not start";
        m_smtp.SetServer(QStringLiteral("127.0.0.1:%1").arg(m_port));
        m_smtp.SetTimeOut(20);
        m_smtp.SetMailMessage(&m_message);
    }

    // Declared first and so destroyed last: the fixed boundary outlives the client and the
    // message.
    FixedBoundaries m_boundaries;
    SmtpServer m_server;
    int m_port = 0;
    TmsSMTP m_smtp;
    TmsMessage m_message;
};

}  // namespace

// The server stores exactly the encoded message: dots restored, BCC only in
// the envelope, and no empty line the message did not have (the end line
// used to come after one more CR LF).
TEST_F(SmtpClientTest, DeliversTheEncodedMessageExactly)
{
    FillMessage(m_message);
    // Encoded separately from the client's own encoding; the two can only be equal because both
    // use the same boundary.
    const QByteArray encoded = zunocomm_test::Encoded(m_message);
    QStringList events;
    m_smtp.OnPrepare = [&] { events.append(QStringLiteral("prepare")); };
    m_smtp.OnSending = [&] { events.append(QStringLiteral("sending")); };
    m_smtp.OnMailSent = [&] { events.append(QStringLiteral("sent")); };
    m_smtp.Connect();
    m_smtp.SendMessage();
    m_smtp.Disconnect();
    EXPECT_EQ(m_server.Raw(1).toStdString(), encoded.toStdString());
    EXPECT_FALSE(m_server.Raw(1).contains("archief@roos.nl"));
    const QJsonObject envelope = m_server.Envelope(1);
    EXPECT_EQ(envelope[u"from"].toString(), QStringLiteral("kweker@roos.nl"));
    // The envelope keeps the order recipients, CC, BCC, here one address of each.
    EXPECT_EQ(envelope[u"rcpt"].toArray(),
              (QJsonArray{QStringLiteral("edi@veiling.nl"), QStringLiteral("kantoor@roos.nl"), QStringLiteral("archief@roos.nl")}));
    EXPECT_EQ(events, (QStringList{QStringLiteral("prepare"), QStringLiteral("sending"), QStringLiteral("sent")}));
}

TEST_F(SmtpClientTest, TwoMessagesOverOneConnection)
{
    m_smtp.Connect();
    for (const char *subject : {"eerste", "tweede"}) {
        // Refilling clears the message, so recipients and attachments do not pile up; the subject
        // has to be set afterwards because FillMessage sets its own.
        FillMessage(m_message);
        m_message.SetSubject(QString::fromLatin1(subject));
        m_smtp.SendMessage();
    }
    m_smtp.Disconnect();
    EXPECT_TRUE(m_server.Raw(1).contains("Subject: eerste\r\n"));
    EXPECT_TRUE(m_server.Raw(2).contains("Subject: tweede\r\n"));
}

TEST_F(SmtpClientTest, ARejectedRecipientStopsUnlessTheHandlerProceeds)
{
    // The encoded message's temporary file goes in every case.
    QTemporaryDir temp;
    // Points the temporary folder at an empty directory, so that any file left in it comes from
    // the client. Declared after temp, it restores the environment before that directory is
    // removed.
    struct TTempFolderScope {
        explicit TTempFolderScope(const QString &path) : old(qgetenv("TMPDIR")), had(qEnvironmentVariableIsSet("TMPDIR"))
        {
            qputenv("TMPDIR", path.toLocal8Bit());
        }
        ~TTempFolderScope()
        {
            // qgetenv gives an empty array both for an unset and for an empty variable, so the
            // flag decides between restoring and unsetting.
            if (had)
                qputenv("TMPDIR", old);
            else
                qunsetenv("TMPDIR");
        }
        QByteArray old;
        bool had;
    } scope(temp.path());
    FillMessage(m_message);
    m_message.Recipients().Add(QStringLiteral("weg@veiling.nl"), QString());
    m_smtp.Connect();
    try {
        m_smtp.SendMessage();
        ADD_FAILURE();
    } catch (const EServerError &error) {
        EXPECT_TRUE(error.Message().startsWith(u"550")) << error.Message().toStdString();
    }
    // A refused recipient fails the message but not the connection, which is why the test has to
    // drop it before it connects again.
    EXPECT_TRUE(m_smtp.Connected());
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::Files).isEmpty());
    m_smtp.Cancel();
    EXPECT_EQ(m_server.Count(), 0);

    QStringList rejected;
    // Without a handler the refusal throws; setting proceed makes the client go on with the
    // remaining recipients.
    m_smtp.OnAddressRejected = [&](const QString &address, const QString &reply, bool &proceed) {
        rejected.append(address + QLatin1Char(' ') + reply.left(3));
        proceed = true;
    };
    m_smtp.Connect();
    m_smtp.SendMessage();
    m_smtp.Disconnect();
    EXPECT_EQ(rejected, QStringList{QStringLiteral("weg@veiling.nl 550")});
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::Files).isEmpty());
    // Four addresses were offered and one refused, which leaves edi, kantoor and archief.
    EXPECT_EQ(m_server.Envelope(1)[u"rcpt"].toArray().size(), 3);
}

TEST_F(SmtpClientTest, ValidationComesBeforeTheWire)
{
    // A cleared message has no sender. The connection is open by then, so the error comes from
    // SendMessage and not from Connect.
    m_message.Clear();
    m_smtp.Connect();
    try {
        m_smtp.SendMessage();
        ADD_FAILURE();
    } catch (const EMessageError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("The address of sender is required"));
    }
    m_smtp.Disconnect();
}

// On the wire a dot line goes out doubled and the end line follows the
// data directly.
TEST(SmtpWireTest, DotsAreDoubledAndTheEndLineFollowsTheData)
{
    FixedBoundaries boundaries;
    zunocomm_test::ScriptedPeer peer;
    QJsonArray steps;
    // Six lines are awaited before the data: EHLO, MAIL FROM, three times RCPT TO and DATA.
    // Another recipient in FillMessage needs another pair of steps here.
    for (const auto &[kind, text] : std::initializer_list<std::pair<const char *, const char *>>{
             {"send", "220 scripted\r\n"}, {"line", nullptr}, {"send", "250 ok\r\n"}, {"line", nullptr},
             {"send", "250 ok\r\n"}, {"line", nullptr}, {"send", "250 ok\r\n"}, {"line", nullptr},
             {"send", "250 ok\r\n"}, {"line", nullptr}, {"send", "250 ok\r\n"}, {"line", nullptr},
             {"send", "354 go\r\n"}, {"data", nullptr}, {"send", "250 stored\r\n"}, {"sleep", nullptr}})
        steps.append(QJsonArray{QString::fromLatin1(kind), text ? QJsonValue(QString::fromLatin1(text))
                                                                 : (QByteArray(kind) == "sleep" ? QJsonValue(5) : QJsonValue())});
    const int port = peer.Start(QJsonDocument(QJsonArray{steps}).toJson(QJsonDocument::Compact));
    ASSERT_GT(port, 0);
    TmsMessage message;
    FillMessage(message);
    const QByteArray encoded = zunocomm_test::Encoded(message);
    TmsSMTP smtp;
    smtp.SetServer(QStringLiteral("127.0.0.1:%1").arg(port));
    smtp.SetMailMessage(&message);
    smtp.Connect();
    smtp.SendMessage();
    const QByteArray log = peer.Log(encoded.size());
    const qsizetype data = log.indexOf("DATA\r\n");
    ASSERT_GE(data, 0);
    // The expected bytes are derived independently of the client: each line break followed by a
    // dot gets a second dot. The first line is not covered, but that is a header.
    QByteArray stuffed = encoded;
    stuffed.replace("\r\n.", "\r\n..");
    // The 6 skips "DATA\r\n" itself. Only ".\r\n" is added, so the encoded message must bring the
    // line break before the end line.
    EXPECT_EQ(log.mid(data + 6).toStdString(), QByteArray(stuffed + ".\r\n").toStdString());
    EXPECT_TRUE(log.contains("\r\n..\r\n..verborgen\r\n"));
    EXPECT_TRUE(log.contains("\r\n...UNH'\r\n"));
    EXPECT_TRUE(log.startsWith("EHLO "));
    EXPECT_TRUE(log.contains("MAIL FROM:<kweker@roos.nl>\r\nRCPT TO:<edi@veiling.nl>\r\nRCPT TO:<kantoor@roos.nl>\r\n"
                             "RCPT TO:<archief@roos.nl>\r\nDATA\r\n"));
    // Cancel and not Disconnect, as the script has no reply to a QUIT.
    smtp.Cancel();
}
