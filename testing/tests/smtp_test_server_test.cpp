// The tests' SMTP server with the options the mail tests use: a login, a
// refused recipient, another loopback address and a given port. A client of
// Python's own (smtplib) sends the messages.

#include "testing/required_tool.h"
#include "testing/smtp_test_server.h"

#include <QByteArray>
#include <QJsonArray>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Sends one message to `recipients` through the server; the client's answer
// (the refused recipients, or the error) on its output.
QString Send(int port, const QStringList &recipients, const QString &host = QStringLiteral("127.0.0.1"),
             const QString &user = QString(), const QString &password = QString())
{
    static const char *const script = R"PY(
import smtplib, sys
host, port, user, password = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
client = smtplib.SMTP(host, port)
if user:
    client.login(user, password)
try:
    print(sorted(client.sendmail('kweker@example.nl', sys.argv[5:], 'Subject: Bestelling 12\r\nTo: klant@example.nl\r\n\r\nRegel een\r\n.punt\r\n')))
except smtplib.SMTPException as error:
    print(type(error).__name__)
client.quit()
)PY";
    QProcess client;
    client.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral("-c"), QString::fromLatin1(script), host, QString::number(port), user,
                             password} +
                     recipients);
    client.waitForFinished(20000);
    return QString::fromUtf8(client.readAllStandardOutput() + client.readAllStandardError()).trimmed();
}

bool AiosmtpdPresent()
{
    return QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")}) == 0;
}

TEST(SmtpTestServer, StoresWhatArrivesAndRefusesTheRecipientsItIsGiven)
{
    PLONIX_REQUIRE_TOOL(AiosmtpdPresent(), "python3-aiosmtpd");
    plonix::testing::SmtpTestServer server;
    plonix::testing::SmtpTestServer::Options options;
    options.rejected = {QStringLiteral("weg@veiling.nl")};
    ASSERT_TRUE(server.Start(options)) << server.StartError().toStdString();
    EXPECT_EQ(Send(server.Port(), {QStringLiteral("klant@example.nl"), QStringLiteral("weg@veiling.nl")}),
              QStringLiteral("['weg@veiling.nl']"));
    const QJsonObject message = server.Message(1);
    EXPECT_EQ(message[QStringLiteral("from")].toString(), QStringLiteral("kweker@example.nl"));
    EXPECT_EQ(message[QStringLiteral("rcpt")].toArray(), QJsonArray{QStringLiteral("klant@example.nl")});
    EXPECT_EQ(message[QStringLiteral("subject")].toString(), QStringLiteral("Bestelling 12"));
    // The bytes as they arrived, the leading dot of the client's transparency removed.
    EXPECT_TRUE(server.Raw(1).contains("\r\n.punt\r\n")) << server.Raw(1).toStdString();
    EXPECT_EQ(server.Count(), 1);
}

TEST(SmtpTestServer, DemandsItsLoginAndListensWhereItIsTold)
{
    PLONIX_REQUIRE_TOOL(AiosmtpdPresent(), "python3-aiosmtpd");
    plonix::testing::SmtpTestServer first;
    ASSERT_TRUE(first.Start(QStringLiteral("kweker"), QStringLiteral("geheim"))) << first.StartError().toStdString();
    EXPECT_EQ(Send(first.Port(), {QStringLiteral("klant@example.nl")}), QStringLiteral("SMTPSenderRefused"));
    EXPECT_EQ(Send(first.Port(), {QStringLiteral("klant@example.nl")}, QStringLiteral("127.0.0.1"),
                   QStringLiteral("kweker"), QStringLiteral("geheim")),
              QStringLiteral("[]"));
    EXPECT_EQ(first.Count(), 1);
    // A second server on the same port at another loopback address.
    plonix::testing::SmtpTestServer second;
    ASSERT_TRUE(second.Start(QString(), QString(), QStringLiteral("127.0.0.2"), first.Port()))
        << second.StartError().toStdString();
    EXPECT_EQ(second.Port(), first.Port());
    EXPECT_EQ(Send(second.Port(), {QStringLiteral("klant@example.nl")}, QStringLiteral("127.0.0.2")), QStringLiteral("[]"));
    EXPECT_EQ(second.Message(1)[QStringLiteral("rcpt")].toArray(), QJsonArray{QStringLiteral("klant@example.nl")});
    EXPECT_EQ(first.Count(), 1);
}

}  // namespace
