// The SMS gateways' requests and the alert step, against a stand-in gateway
// (fixtures/sms_gateway.py) that the test starts on 127.0.0.1.

#include "edi/cycle/tests/cycle_test_support.h"

#include "core/settings_file.h"
#include "edi/cycle/sms_alerts.h"
#include "testing/tls_test_certificates.h"
#include "masters/company.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

using namespace Qt::StringLiterals;

using namespace edi_cycle_test;

namespace {

// Checks text-message alerts at two levels. The sender test compares the address built for each
// gateway code with the expected text and sends nothing. The alert tests run RaiseAlerts against a
// small Python server and read back which requests arrived. Their fixture stores the account in
// INSTEL, and StartGateway writes a settings file pointing the MOL gateway at the server, so it
// must come before RunAlerts. An alert has a pending flag and a light: in these tests pending is
// cleared whether or not the message went out, while the light stays on.
struct UrlCase {
    const char *code;
    const char *user;
    const char *password;
    const char *originator;
    const char *requestTemplate;
    const char *expected;
};

TEST(SmsSenderTest, RequestsCarryEveryValueEncodedInTheirGatewaysForm)
{
    // A base name without a settings file of its own keeps local settings from changing the
    // gateway addresses compared below. The empty name at the end undoes this for later tests.
    SetProgramBaseName(u"edi_cycle_sms_none"_s);
    const char *message = "Communicatie staat waarschijnlijk uit";
    // The originator is not a sender name everywhere: the CAT row sends it as api_id. GPA uses its
    // template unchanged, while GPS replaces the @...@ marks by encoded values, so "k&w" becomes
    // k%26w and "p?" becomes p%3F.
    const UrlCase cases[] = {
        {"MOL", "kweker", "geheim", "Plonix", "",
         "https://www.mollie.nl/xml/sms/?username=kweker&password=geheim&originator=Plonix&recipients=0612345678"
         "&message=Communicatie+staat+waarschijnlijk+uit&gateway=2"},
        // An empty originator leaves the parameter out; a value cannot add one.
        {"CTY", "kweker", "a&b=c d", "", "",
         "https://www.smscity.com/gateway/sms.php?username=kweker&password=a%26b%3Dc+d&destination=0612345678"
         "&body=Communicatie+staat+waarschijnlijk+uit"},
        {"CAT", "kweker", "geheim", "3456", "",
         "https://api.clickatell.com/http/sendmsg?user=kweker&password=geheim&api_id=3456&to=0612345678"
         "&text=Communicatie+staat+waarschijnlijk+uit"},
        {"SMS", "k", "p", "o", "",
         "https://www.sms-gateway.nl/module/gateway.php?klantuser=k&klantpwd=p&afzender=o&naar=0612345678"
         "&bericht=Communicatie+staat+waarschijnlijk+uit"},
        {"GPA", "kweker", "geheim", "o", "https://sms.example.nl/zend?vast=1", "https://sms.example.nl/zend?vast=1"},
        {"GPS", "k&w", "p?", "o", "https://sms.example.nl/z?u=@USERNAME@&p=@PASSWORD@&m=@MESSAGE@&n=@RECEIPENTS@",
         "https://sms.example.nl/z?u=k%26w&p=p%3F&m=Communicatie+staat+waarschijnlijk+uit&n=0612345678"},
    };
    for (const UrlCase &c : cases) {
        SCOPED_TRACE(c.code);
        auto sender = CreateSmsSender(QString::fromUtf8(c.code), QString::fromUtf8(c.user), QString::fromUtf8(c.password), QString::fromUtf8(c.originator), u"0612345678"_s,
                                      QString::fromUtf8(c.requestTemplate));
        // The factory gives nothing for a code it does not know, so the test must stop here before
        // the sender is used.
        ASSERT_TRUE(sender);
        sender->SetMessage(QString::fromUtf8(message));
        EXPECT_EQ(sender->GetUrl(), QString::fromUtf8(c.expected));
    }
    EXPECT_FALSE(CreateSmsSender(u"mol"_s, u"u"_s, u"p"_s, u"o"_s, u"r"_s, QString())) << "codes are exact";
    // The é becomes the single byte E9, so the text is encoded as Latin-1 and not as UTF-8, which
    // would give two bytes. A space becomes a plus and the tilde is encoded, while the other signs
    // in this text stay as they are.
    EXPECT_EQ(SmsFormEncode(u"Bl\u00e9 (1)*!$'-.@_~"_s), u"Bl%E9+(1)*!$'-.@_%7E"_s);
    SetProgramBaseName(QString());
}

class SmsAlertTest : public CycleTest {
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        // The process number gives each test process its own settings file, so runs side by side
        // do not overwrite each other's gateway address.
        m_base = u"edi_cycle_sms_%1"_s.arg(QCoreApplication::applicationPid());
        SetProgramBaseName(m_base);
        SetField(u"INSTEL"_s, 112, u"kweker"_s);
        // The space and the & are there on purpose: the password must arrive as ge+heim%26 and not
        // end at the &.
        SetField(u"INSTEL"_s, 113, u"ge heim&"_s);
        SetField(u"INSTEL"_s, 114, u"Plonix"_s);
        SetField(u"INSTEL"_s, 115, u"0612345678"_s);
        SetField(u"INSTEL"_s, 117, u"MOL"_s);
        SetField(u"INSTEL"_s, 124, u"J"_s);
    }
    void TearDown() override
    {
        StopGateway();
        // The settings path follows the base name, so the file has to be removed before the name
        // is reset.
        QFile::remove(SettingsFilePath());
        SetProgramBaseName(QString());
        CycleTest::TearDown();
    }

    // Starts the stand-in gateway answering `status` and points the Mollie
    // address at it: over https (a certificate of the tests' authority,
    // which the program then trusts) unless `iniLines` say otherwise.
    void StartGateway(int status, bool https = true, const QString &iniLines = QString())
    {
        const QString portFile = m_dir.Root() + u"/gateway.port"_s;
        // A test may start the gateway twice. With the old port file still there, the wait below
        // would end at once and read the port of the stopped server.
        QFile::remove(portFile);
        m_requests = m_dir.Root() + u"/gateway.log"_s;
        QStringList arguments{plonix::testing::SourcePath(u"edi/cycle/tests/fixtures"_s) + u"/sms_gateway.py"_s,
                              portFile, m_requests, QString::number(status)};
        // `https` decides only how the server listens. The program learns its side from the
        // settings, so a caller passing false must also put MOLHttps=0 in `iniLines`.
        if (https) {
            const auto certificate = plonix::testing::TestServerCertificate(u"127.0.0.1"_s);
            // A failed ASSERT leaves only this helper, not the test that called it; the test goes
            // on with the failure recorded.
            ASSERT_TRUE(certificate.Valid() && plonix::testing::TrustTestCa())
                << plonix::testing::TestCertificatesError().toStdString();
            arguments << certificate.certificateFile << certificate.keyFile;
        }
        m_gateway.start(u"python3"_s, arguments);
        ASSERT_TRUE(m_gateway.waitForStarted(5000));
        QElapsedTimer waited;
        waited.start();
        // The script writes its port to this file, so the address is known only once the file
        // exists. The wait is given up after 10 seconds.
        while (!QFileInfo::exists(portFile) && waited.elapsed() < 10000) {
            QThread::msleep(20);
        }
        QFile port(portFile);
        ASSERT_TRUE(port.open(QIODevice::ReadOnly)) << "the gateway did not come up";
        PointMollieAt(u"127.0.0.1:"_s + QString::fromLatin1(port.readAll()).trimmed(), iniLines);
    }
    void StopGateway()
    {
        // Tests may stop the gateway themselves and TearDown calls this again, so a process that
        // is not running is left alone. Waiting for the end matters because the same QProcess can
        // start again only when it has finished.
        if (m_gateway.state() != QProcess::NotRunning) {
            m_gateway.kill();
            m_gateway.waitForFinished(5000);
        }
    }
    void PointMollieAt(const QString &host, const QString &iniLines = QString())
    {
        QFile ini(SettingsFilePath());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // Opening for writing replaces the whole file, so nothing remains of an earlier gateway.
        // The extra lines follow without a new header and so belong to [SMS].
        ini.write(("[SMS]\r\nMOLServer=" + host + "\r\nSMSTimeOut=5\r\n" + iniLines).toLatin1());
    }
    QStringList Requests() const
    {
        // A request log that cannot be opened counts as no requests.
        QFile file(m_requests);
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                              : QStringList();
    }
    void RaisePending(int kind) { SetCommunicationStatusFlag(nullptr, u"001"_s, kind, true, true, true); }
    // The last two arguments choose what is read: false, true asks for the pending flag, and true,
    // false in Light asks for the light.
    bool Pending(int kind) { return GetCommunicationStatusFlag(nullptr, u"001"_s, kind, false, true); }
    bool Light(int kind) { return GetCommunicationStatusFlag(nullptr, u"001"_s, kind, true, false); }
    void RunAlerts()
    {
        auto pass = Pass();
        RaiseAlerts(pass->context);
    }

    QString m_base;
    QString m_requests;
    QProcess m_gateway;
};

TEST_F(SmsAlertTest, PendingAlertIsSentOnceAndClearedWithItsLightKept)
{
    StartGateway(200);
    RaisePending(1);
    RunAlerts();
    EXPECT_EQ(Requests(), QStringList{u"/xml/sms/?username=kweker&password=ge+heim%26&originator=Plonix"
                                        "&recipients=0612345678&message=Communicatie+staat+waarschijnlijk+uit&gateway=2"_s});
    const QString messages = LoggedMessages().join(u"|"_s);
    EXPECT_TRUE(messages.contains(u"SMS bericht wordt verzonden."_s)) << messages.toStdString();
    EXPECT_TRUE(messages.contains(u"SMS bericht is verzonden."_s)) << messages.toStdString();
    EXPECT_FALSE(messages.contains(u"geheim"_s));
    EXPECT_FALSE(Pending(1));
    EXPECT_TRUE(Light(1));
    RunAlerts();
    EXPECT_EQ(Requests().size(), 1) << "a cleared alert is not sent again";
}

TEST_F(SmsAlertTest, GatewayThatRefusesOrCannotBeReachedIsNotReportedAsSent)
{
    StartGateway(500);
    RaisePending(0);
    RunAlerts();
    // The request did reach the gateway; the 500 it answered is what keeps it from counting as
    // sent.
    EXPECT_EQ(Requests().size(), 1);
    StopGateway();
    // Nothing listens on the port any more.
    RaisePending(2);
    RunAlerts();
    const QString messages = LoggedMessages().join(u"|"_s);
    EXPECT_FALSE(messages.contains(u"SMS bericht is verzonden."_s)) << messages.toStdString();
    // One for the refusal and one for the gateway that was gone.
    EXPECT_EQ(messages.count(u"SMS bericht is niet verzonden"_s), 2) << messages.toStdString();
    EXPECT_FALSE(messages.contains(u"password="_s));
    // A failed message is cleared as well, so a later pass does not try it again.
    EXPECT_FALSE(Pending(0));
    EXPECT_FALSE(Pending(2));
}

TEST_F(SmsAlertTest, ThePasswordGoesOverHttpOnlyWhenTheSettingsAllowIt)
{
    // A gateway set to http: nothing goes out.
    StartGateway(200, false, u"MOLHttps=0\r\n"_s);
    RaisePending(1);
    RunAlerts();
    // The server is up and would have logged a plain request, so an empty log means that the
    // program held it back.
    EXPECT_TRUE(Requests().isEmpty()) << Requests().join(u"\n"_s).toStdString();
    QString messages = LoggedMessages().join(u"|"_s);
    EXPECT_TRUE(messages.contains(
        u"SMS bericht is niet verzonden: de SMS-dienst wordt niet via https aangesproken; het wachtwoord zou dan "
        "onversleuteld over het netwerk gaan. Er is niets verstuurd. Alleen met TLSVereist=Nee in sectie [SMS] van "_s))
        << messages.toStdString();
    EXPECT_FALSE(Pending(1));
    StopGateway();

    // TLSVereist=Nee beside it: the old plain request.
    StartGateway(200, false, u"MOLHttps=0\r\nTLSVereist=Nee\r\n"_s);
    // The refused attempt cleared the alert, so it has to be raised again.
    RaisePending(1);
    RunAlerts();
    EXPECT_EQ(Requests().size(), 1);
    messages = LoggedMessages().join(u"|"_s);
    EXPECT_TRUE(messages.contains(u"SMS bericht is verzonden."_s)) << messages.toStdString();
}

TEST_F(SmsAlertTest, AlertsOfAKindSwitchedOffAreClearedWithoutReaction)
{
    StartGateway(200);
    const QString started = m_dir.Root() + u"/melder-gestart"_s;
    const QString notifier = m_dir.Root() + u"/melder.sh"_s;
    {
        // The block closes the script, which also writes out its buffered text, before anything
        // can start it.
        QFile script(notifier);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Written beside its name and moved into place, so the file the test
        // waits for holds its line as soon as it exists.
        script.write(("#!/bin/sh\necho \"$#\" > '" + started + ".tmp' && mv '" + started + ".tmp' '" + started +
                      "'\n")
                         .toUtf8());
    }
    // The script is started as a program of its own, so the owner needs the right to execute it.
    QFile::setPermissions(notifier, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    SetField(u"INSTEL"_s, 105, notifier);
    // This switches off kind 3, the kind raised first; kind 1 keeps the J that SetUp gave it.
    SetField(u"INSTEL"_s, 123, u"N"_s);
    RaisePending(3);
    RunAlerts();
    EXPECT_TRUE(Requests().isEmpty());
    EXPECT_FALSE(Pending(3));

    // Kind 1 is switched on (124): the notifier starts without arguments.
    RaisePending(1);
    RunAlerts();
    QElapsedTimer waited;
    waited.start();
    // RunAlerts may return before the script has done its work, so the test waits up to 5 seconds
    // for the file.
    while (!QFileInfo::exists(started) && waited.elapsed() < 5000) {
        QThread::msleep(20);
    }
    QFile result(started);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly)) << "the notifier was not started";
    // The script writes "$#", the number of its arguments, so "0" means that it got none.
    EXPECT_EQ(result.readAll().trimmed(), QByteArray("0"));
    EXPECT_EQ(Requests().size(), 1);
}

}  // namespace
