// Handing a mail over: the message as built, the retry, the failure
// message, and a real SMTP server on 127.0.0.1 receiving it.

#include "core/mail/simple_mapi.h"
#include "core/mail/smtp_transport.h"

#include "core/general/file_functions.h"
#include "core/interaction.h"
#include "core/scripted_interaction.h"
#include "testing/data_directory.h"
#include "testing/required_tool.h"
#include "testing/smtp_test_server.h"
#include "testing/tls_test_certificates.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include "core/security/ini_secret.h"

#include <gtest/gtest.h>

namespace {

// Remembers what it was handed and answers from a list.
class ScriptedTransport : public TMailTransport {
public:
    // Results are given out front to back, one per call. The vector may be shorter than the number
    // of sends, because a spent list answers success.
    explicit ScriptedTransport(std::vector<int> results) : m_results(std::move(results)) {}
    int SendMail(const TMapiMessage &message, std::uint32_t given) override
    {
        messages.push_back(message);
        flags.push_back(given);
        // With {kMapiLoginFailure, kMapiSuccess} the first call fails, the second succeeds, and a
        // third would find the list empty and get kMapiSuccess.
        const int result = m_results.empty() ? kMapiSuccess : m_results.front();
        if (!m_results.empty())
            m_results.erase(m_results.begin());
        return result;
    }
    // Filled together with flags, so messages[i] and flags[i] belong to the same send attempt.
    std::vector<TMapiMessage> messages;
    std::vector<std::uint32_t> flags;

private:
    std::vector<int> m_results;
};

// Puts a transport in place for the life of the scope. It owns the one that was there before, so
// scopes must end in the reverse order of their creation; otherwise an older transport comes back
// too early.
class TransportScope {
public:
    explicit TransportScope(std::unique_ptr<TMailTransport> transport)
        : m_previous(SetMailTransport(std::move(transport)))
    {
    }
    // Runs on an early return from a failed ASSERT as well, so a broken test does not leave its
    // transport behind for the next one.
    ~TransportScope() { SetMailTransport(std::move(m_previous)); }

private:
    std::unique_ptr<TMailTransport> m_previous;
};

TEST(SimpleMapiTest, MessageRecordsAsBuilt)
{
    // The edge cases stand together here: a prefix already present in small letters is kept as it
    // is, a copy address of blanks gives no second recipient, and of three attachment names the
    // blank and the empty one are dropped.
    const TMapiMessage one = BuildMapiMessage(QStringLiteral("kweker@example.nl"), QStringLiteral("smtp:klant@x.nl"),
                                              QStringLiteral("   "), QStringLiteral("Bevestiging"), QString(),
                                              {QStringLiteral(" "), QStringLiteral("/tmp/a.htm"), QString()}, 16);
    EXPECT_EQ(one.originator.recipientClass, TMapiRecipientClass::Originator);
    EXPECT_EQ(one.originator.address, QStringLiteral("kweker@example.nl"));
    // Asserted rather than expected, because the next line reads element 0, which an empty vector
    // does not have.
    ASSERT_EQ(one.recipients.size(), 1u);
    EXPECT_EQ(one.recipients[0].address, QStringLiteral("smtp:klant@x.nl"));
    ASSERT_EQ(one.attachments.size(), 1u);
    EXPECT_EQ(one.attachments[0].position, 0xFFFFu);
    EXPECT_EQ(one.attachments[0].path, QStringLiteral("/tmp/a.htm"));

    // Addresses without a prefix get "SMTP:" in front, in the name as well as in the address, and
    // the copy recipient comes after the main one.
    const TMapiMessage two = BuildMapiMessage(QStringLiteral("k"), QStringLiteral("klant@x.nl"),
                                              QStringLiteral("kopie@x.nl"), QString(), QString(), {}, 32);
    ASSERT_EQ(two.recipients.size(), 2u);
    EXPECT_EQ(two.recipients[0].address, QStringLiteral("SMTP:klant@x.nl"));
    EXPECT_EQ(two.recipients[1].recipientClass, TMapiRecipientClass::Cc);
    EXPECT_EQ(two.recipients[1].name, QStringLiteral("SMTP:kopie@x.nl"));
    EXPECT_TRUE(two.attachments.empty());
}

// SendMapiMail makes a second attempt with other flags when the first fails. The user sees a
// message only when the second fails too.
TEST(SimpleMapiTest, FailureIsTriedOnceMoreAsANewSessionThenReported)
{
    TInteractionScope<TScriptedInteraction> interaction;
    auto owned = std::make_unique<ScriptedTransport>(std::vector<int>{kMapiLoginFailure, kMapiSuccess});
    // Taken before the move, since owned is empty afterwards. The pointer may be used only inside
    // the inner block, while the transport is still in place.
    ScriptedTransport *transport = owned.get();
    {
        TransportScope scope(std::move(owned));
        EXPECT_TRUE(SendMapiMail(QStringLiteral("a"), QStringLiteral("b"), QString(), QStringLiteral("s"), QString(),
                                 {}, 32));
        // Two calls show that the failure was retried; the size is asserted because flags[0] and
        // flags[1] are read next.
        ASSERT_EQ(transport->flags.size(), 2u);
        EXPECT_EQ(transport->flags[0], 0u);
        EXPECT_EQ(transport->flags[1], kMapiLogonUi | kMapiNewSession | kMapiDialog);
        EXPECT_TRUE(interaction->MessageTexts().isEmpty());
    }
    // The two failures differ on purpose: the expected message carries 14, the code of the second
    // attempt, and not the code of the first.
    TransportScope scope(std::make_unique<ScriptedTransport>(std::vector<int>{kMapiFailure, kMapiUnknownRecipient}));
    EXPECT_FALSE(
        SendMapiMail(QStringLiteral("a"), QStringLiteral("b"), QString(), QStringLiteral("s"), QString(), {}, 32));
    // The whole list is compared, so this also proves that two failed attempts give one message
    // and not two.
    EXPECT_EQ(interaction->MessageTexts(), QStringList{QStringLiteral("Mapi-Mail Niet goed verstuurd, foutcode 14")});
}

TEST(SmtpSettingsTest, ReadFromTheMailSectionWithThePasswordFromTheEnvironment)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("PlonixKweker.INI"));
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The blanks around the server name and the small letters of "ssl" must not matter. There is
    // no SMTPPort line, so the port has to follow from the security setting: 465 instead of 25.
    file.write("[Mail]\r\nSMTPServer = smtp.example.nl \r\nSMTPBeveiliging=ssl\r\nSMTPGebruiker=kweker\r\n"
               "SMTPWachtwoord=uit-bestand\r\n");
    file.close();
    // A variable already set on the machine running the tests would replace the password from the
    // file and fail the first password check.
    qunsetenv(kSmtpPasswordVariable);
    TSmtpSettings settings = ReadSmtpSettings(ini);
    EXPECT_EQ(settings.server, QStringLiteral("smtp.example.nl"));
    EXPECT_EQ(settings.security, TSmtpSecurity::Ssl);
    EXPECT_EQ(settings.port, 465);
    EXPECT_EQ(settings.password, QStringLiteral("uit-bestand"));
    qputenv(kSmtpPasswordVariable, "uit-omgeving");
    settings = ReadSmtpSettings(ini);
    // Cleared straight after the read, so that the reads below and the later tests do not see it.
    qunsetenv(kSmtpPasswordVariable);
    EXPECT_EQ(settings.password, QStringLiteral("uit-omgeving"));
    // A file that does not exist is no error; the settings come back with their defaults.
    EXPECT_EQ(ReadSmtpSettings(dir.filePath(QStringLiteral("none.ini"))).port, 25);
    // Nothing set: STARTTLS when offered, required for a login.
    EXPECT_EQ(ReadSmtpSettings(dir.filePath(QStringLiteral("none.ini"))).security, TSmtpSecurity::Auto);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Mail]\r\nSMTPBeveiliging=Geen\r\n");
    file.close();
    EXPECT_EQ(ReadSmtpSettings(ini).security, TSmtpSecurity::None);
}

// The mail password stood in clear in the settings file, while the mail
// programs kept theirs protected.
TEST(SmtpSettingsTest, APasswordInClearIsStoredProtectedInItsPlaceAndStillRead)
{
    QTemporaryDir dir;
    // The key file lies in the temporary directory, so the test works with its own key. It must be
    // set before the first read, because that read already protects the password.
    plonix::security::SetSuiteSecretKeyFile(dir.filePath(QStringLiteral("keys/plonix.key")));
    qunsetenv(kSmtpPasswordVariable);
    const QString ini = dir.filePath(QStringLiteral("PlonixKweker.INI"));
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The section after the password is there to show that replacing one value leaves the rest of
    // the file alone.
    file.write("[Mail]\r\nSMTPServer=smtp.example.nl\r\nSMTPWachtwoord=smtp-geheim-62\r\n[Ander]\r\nX=1\r\n");
    file.close();
    EXPECT_EQ(ReadSmtpSettings(ini).password, QStringLiteral("smtp-geheim-62"));
    // The file is read raw, past the settings code, because that code would hand the password back
    // in clear and hide how it is stored.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    EXPECT_FALSE(bytes.contains("smtp-geheim-62")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("SMTPWachtwoord=ENC1:")) << bytes.constData();
    // The line end after the password and the bytes of the next section must be unchanged, CR LF
    // included.
    EXPECT_TRUE(bytes.endsWith("\r\n[Ander]\r\nX=1\r\n"));
    // The first read found the password in clear; this one has to get it back from the protected
    // value.
    EXPECT_EQ(ReadSmtpSettings(ini).password, QStringLiteral("smtp-geheim-62"));
    plonix::security::SetSuiteSecretKeyFile(QString());
}

TEST(SmtpSettingsTest, HeaderValuesCannotBreakTheirLine)
{
    // CR and LF each become one blank, which explains the two blanks. "Bcc:" thus stays part of
    // the subject and does not become a header of its own.
    EXPECT_EQ(MailHeaderValue(QStringLiteral("Order 12\r\nBcc: x@y.nl")), QByteArray("Order 12  Bcc: x@y.nl"));
    // One character outside ASCII puts the whole text in the encoded word: "QmV2ZXN0aWdpbmcg" is
    // "Bevestiging " with its blank, and "4oKs" is the three UTF-8 bytes of the euro sign.
    EXPECT_EQ(MailHeaderValue(QStringLiteral("Bevestiging \u20AC")), QByteArray("=?UTF-8?B?QmV2ZXN0aWdpbmcg4oKs?="));
    // The part between the angle brackets wins, so both the prefix and the display name disappear.
    EXPECT_EQ(SmtpEnvelopeAddress(QStringLiteral("SMTP:Kweker <kweker@example.nl>")), QStringLiteral("kweker@example.nl"));
    // The prefix is recognised in small letters too, and blanks are removed before it, after it
    // and at the end.
    EXPECT_EQ(SmtpEnvelopeAddress(QStringLiteral(" smtp: klant@x.nl ")), QStringLiteral("klant@x.nl"));
}

// The tests' SMTP server, stopped by its process id.
using SmtpServer = plonix::testing::SmtpTestServer;

// Sends through the real SMTP transport to a server on this machine, with the program log in a
// temporary directory and the messages to the user caught by the scripted interaction.
class SmtpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProgramLogFilePath(m_dir.filePath(QStringLiteral("program.log")));
    }
    // Runs before the members are destroyed, so the log path no longer points into m_dir when that
    // directory is removed.
    void TearDown() override { SetProgramLogFilePath(QString()); }
    // May be called again within a test to change the login or the server. Without a user name the
    // transport does not log in.
    void UseServer(int port, const QString &user = QString(), const QString &password = QString(),
                   TSmtpSecurity security = TSmtpSecurity::Auto)
    {
        TSmtpSettings settings;
        settings.security = security;
        settings.server = QStringLiteral("127.0.0.1");
        settings.port = port;
        settings.user = user;
        settings.password = password;
        // Shorter than the default of 20, so a server that does not answer holds up the test for
        // less time.
        settings.timeoutSeconds = 5;
        // The old scope puts its transport back first, then the new one goes in.
        m_scope.reset();
        // The lambda keeps its own copy of the settings, because the transport asks for them at
        // every send, long after this function has returned.
        m_scope = std::make_unique<TransportScope>(
            std::make_unique<TSmtpMailTransport>([settings] { return settings; }));
    }
    // Reads the file afresh at each call. A log that does not exist gives an empty text, so a
    // check that something is absent from it proves nothing by itself.
    QString ProgramLog()
    {
        QFile file(m_dir.filePath(QStringLiteral("program.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir m_dir;
    TInteractionScope<TScriptedInteraction> m_interaction;
    // Declared last and therefore destroyed first: the previous transport is back before the
    // interaction and the directory go away.
    std::unique_ptr<TransportScope> m_scope;
};

TEST_F(SmtpTest, ServerReceivesRecipientsSubjectAndTheAttachmentByteForByte)
{
    SmtpServer server;
    // The condition itself starts the server, so the port can be asked for only after this line.
    PLONIX_REQUIRE_TOOL(server.Start(), "python3-aiosmtpd: " + server.StartError());
    UseServer(server.Port());

    // The accented letter and the euro sign are written as UTF-8 bytes, so the expected content
    // does not depend on the encoding of the source.
    QByteArray html = "<html><head><title>Orderbevestiging</title></head><body>\r\n<p>Caf\xC3\xA9 \xE2\x82\xAC 12,50</p>";
    html += QByteArray(5000, 'x') + "\0\xFF" + "</body></html>\r\n";
    const QString attachment = m_dir.filePath(QStringLiteral("AFDmail.htm"));
    QFile file(attachment);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(html);
    file.close();

    // The main address has the prefix and the copy address has not, and a blank attachment name is
    // passed along; none of this may show in what the server receives.
    ASSERT_TRUE(SendMapiMail(QStringLiteral("kweker@example.nl"), QStringLiteral("SMTP:klant@example.nl"),
                             QStringLiteral("kopie@example.nl"), QStringLiteral("Orderbevestiging 000123 \u00E9"),
                             QStringLiteral("Zie bijlage."), {attachment, QStringLiteral("  ")}, 32))
        << m_interaction->MessageTexts().join(QLatin1Char('\n')).toStdString() << ProgramLog().toStdString();
    const QJsonObject message = server.Message(1);
    EXPECT_EQ(message.value(QStringLiteral("from")).toString(), QStringLiteral("kweker@example.nl"));
    // These are the envelope recipients: the copy address must be among them, since a Cc header
    // alone does not deliver a mail.
    EXPECT_EQ(message.value(QStringLiteral("rcpt")).toArray(),
              (QJsonArray{QStringLiteral("klant@example.nl"), QStringLiteral("kopie@example.nl")}));
    EXPECT_EQ(message.value(QStringLiteral("subject")).toString(), QStringLiteral("Orderbevestiging 000123 \u00E9"));
    EXPECT_TRUE(message.value(QStringLiteral("cc")).toString().contains(QStringLiteral("kopie@example.nl")));
    EXPECT_EQ(message.value(QStringLiteral("body")).toString().trimmed(), QStringLiteral("Zie bijlage."));
    const QJsonArray attachments = message.value(QStringLiteral("attachments")).toArray();
    // One part and not two: the blank name was skipped instead of being reported as a missing
    // attachment.
    ASSERT_EQ(attachments.size(), 1);
    const QJsonObject part = attachments[0].toObject();
    EXPECT_EQ(part.value(QStringLiteral("name")).toString(), QStringLiteral("AFDmail.htm"));
    EXPECT_EQ(part.value(QStringLiteral("type")).toString(), QStringLiteral("text/html"));
    EXPECT_EQ(QByteArray::fromBase64(part.value(QStringLiteral("data")).toString().toLatin1()), html);
    // The caller deletes its own files; the mail routine keeps them.
    EXPECT_TRUE(QFileInfo::exists(attachment));
}

TEST_F(SmtpTest, LoginIsUsedAndARefusedOneIsReportedWithoutThePassword)
{
    SmtpServer server;
    PLONIX_REQUIRE_TOOL(server.Start(QStringLiteral("kweker"), QStringLiteral("geheim-42")),
                        "python3-aiosmtpd: " + server.StartError());

    // The security setting stays Auto, under which a login goes out only over TLS. This send
    // therefore also depends on the server offering STARTTLS with a certificate that is trusted.
    UseServer(server.Port(), QStringLiteral("kweker"), QStringLiteral("geheim-42"));
    EXPECT_TRUE(SendMapiMail(QStringLiteral("kweker@example.nl"), QStringLiteral("klant@example.nl"), QString(),
                             QStringLiteral("Met login"), QString(), {}, 32));
    EXPECT_EQ(server.Message(1).value(QStringLiteral("subject")).toString(), QStringLiteral("Met login"));

    UseServer(server.Port(), QStringLiteral("kweker"), QStringLiteral("fout-wachtwoord"));
    EXPECT_FALSE(SendMapiMail(QStringLiteral("kweker@example.nl"), QStringLiteral("klant@example.nl"), QString(),
                              QStringLiteral("Zonder login"), QString(), {}, 32));
    const QString log = ProgramLog();
    EXPECT_EQ(m_interaction->MessageTexts(), QStringList{QStringLiteral("Mapi-Mail Niet goed verstuurd, foutcode 3")})
        << log.toStdString();
    // Still the one message of the first send: the refused login delivered nothing, on the retry
    // either.
    EXPECT_EQ(server.Count(), 1);
    // Needed for the two checks below, which would also pass on an empty or missing log.
    EXPECT_FALSE(log.isEmpty());
    EXPECT_FALSE(log.contains(QStringLiteral("fout-wachtwoord")));
    EXPECT_FALSE(log.contains(QStringLiteral("geheim-42")));
}

TEST_F(SmtpTest, StartTlsWhenOfferedAndNoLoginInClearUnlessTheSettingAllowsIt)
{
    using Tls = plonix::testing::SmtpTestServer::Options::Tls;
    // One row is a server, a client setting and the expected outcome. overTls is looked at only
    // when the mail is expected to arrive.
    struct Case {
        const char *name;
        Tls serverTls;
        bool login;
        TSmtpSecurity security;
        bool sent;
        bool overTls;
    };
    const Case cases[] = {
        {"STARTTLS offered, login, default", Tls::Yes, true, TSmtpSecurity::Auto, true, true},
        {"STARTTLS offered, no login, default", Tls::Yes, false, TSmtpSecurity::Auto, true, true},
        {"STARTTLS offered, Geen: still TLS", Tls::Yes, true, TSmtpSecurity::None, true, true},
        {"no STARTTLS, login, default", Tls::No, true, TSmtpSecurity::Auto, false, false},
        {"no STARTTLS, no login, STARTTLS demanded", Tls::No, false, TSmtpSecurity::StartTls, false, false},
        {"no STARTTLS, no login, default", Tls::No, false, TSmtpSecurity::Auto, true, false},
        {"no STARTTLS, login, Geen", Tls::No, true, TSmtpSecurity::None, true, false},
        // The system's store does not know the tests' authority.
        {"certificate not trusted", Tls::Yes, true, TSmtpSecurity::Auto, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server for each row, so its count starts at zero and Message(1) is the mail of
        // this row.
        SmtpServer server;
        plonix::testing::SmtpTestServer::Options options;
        // The same name and password go to the server and to the client. Without a login both stay
        // empty, and the client sends none.
        if (c.login) {
            options.user = QStringLiteral("kweker");
            options.password = QStringLiteral("geheim-42");
        }
        options.tls = c.serverTls;
        PLONIX_REQUIRE_TOOL(server.Start(options), "python3-aiosmtpd, openssl: " + server.StartError());
        // The checks search the log for a text, and a line left by an earlier row could satisfy
        // them.
        QFile::remove(m_dir.filePath(QStringLiteral("program.log")));
        UseServer(server.Port(), options.user, options.password, c.security);
        // Derived, not stored in the row: the first and the last row have the same input, and only
        // the expected failure marks the last as untrusted. A new row where TLS is offered but
        // sending fails for another reason would be taken for a certificate case too.
        const bool untrusted = c.serverTls == Tls::Yes && !c.sent;
        if (untrusted)
            qputenv("SSL_CERT_FILE", "/etc/ssl/certs/ca-certificates.crt");
        const bool sent = SendMapiMail(QStringLiteral("kweker@example.nl"), QStringLiteral("klant@example.nl"), QString(),
                                       QStringLiteral("Versleuteld?"), QString(), {}, 32);
        // Done before the checks and for every row, because the branches below leave the pass with
        // continue and the next row needs the tests' authority again.
        plonix::testing::TrustTestCa();
        EXPECT_EQ(sent, c.sent) << ProgramLog().toStdString();
        if (untrusted) {
            EXPECT_TRUE(ProgramLog().contains(
                QStringLiteral("Mail niet verstuurd: Het certificaat van de SMTP-server 127.0.0.1 wordt niet vertrouwd")))
                << ProgramLog().toStdString();
            // The refusal must come before the mail is handed over, so the server has counted
            // nothing.
            EXPECT_EQ(server.Count(), 0);
            continue;
        }
        if (!c.sent) {
            EXPECT_TRUE(ProgramLog().contains(QStringLiteral("Mail niet verstuurd: De SMTP-server 127.0.0.1 biedt geen "
                                                             "versleutelde verbinding (TLS) aan")))
                << ProgramLog().toStdString();
            // Compared with c.login so that it works both ways: the remark about the password must
            // be there when a login was set and must be absent when there was none to expose.
            EXPECT_EQ(ProgramLog().contains(QStringLiteral("het wachtwoord zou dan onversleuteld")), c.login);
            EXPECT_EQ(server.Count(), 0);
            continue;
        }
        EXPECT_EQ(server.Message(1).value(QStringLiteral("tls")).toBool(), c.overTls);
    }
}

TEST_F(SmtpTest, ServerThatIsDownAndMissingAttachmentAreReported)
{
    // A port that was free a moment ago: nobody listens there.
    QTcpServer probe;
    // Port 0 lets the system pick a free port, which is read before the probe closes.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const int port = probe.serverPort();
    probe.close();
    UseServer(port);
    EXPECT_FALSE(SendMapiMail(QStringLiteral("k@example.nl"), QStringLiteral("klant@example.nl"), QString(),
                              QStringLiteral("s"), QString(), {}, 32));
    // The server is still down here, yet the code is 11 and not 2: attachments are checked before
    // a connection is tried.
    EXPECT_FALSE(SendMapiMail(QStringLiteral("k@example.nl"), QStringLiteral("klant@example.nl"), QString(),
                              QStringLiteral("s"), QString(), {m_dir.filePath(QStringLiteral("weg.htm"))}, 32));
    EXPECT_EQ(m_interaction->MessageTexts(),
              (QStringList{QStringLiteral("Mapi-Mail Niet goed verstuurd, foutcode 2"),
                           QStringLiteral("Mapi-Mail Niet goed verstuurd, foutcode 11")}));

    // The old scope must be gone before the new one is built. Otherwise its destructor would run
    // during the assignment and put the earlier transport over the new one.
    m_scope.reset();
    // Default settings have an empty server name. Giving a provider keeps the test away from the
    // program's own settings file.
    m_scope = std::make_unique<TransportScope>(
        std::make_unique<TSmtpMailTransport>([] { return TSmtpSettings(); }));
    EXPECT_FALSE(SendMapiMail(QStringLiteral("k@example.nl"), QStringLiteral("klant@example.nl"), QString(),
                              QStringLiteral("s"), QString(), {}, 32));
    // The log has to name the setting that is missing, so that the user knows what to fill in.
    EXPECT_TRUE(ProgramLog().contains(QStringLiteral("SMTPServer")));
}

} // namespace
