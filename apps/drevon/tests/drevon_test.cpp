// The number client: reading the service's answer, its settings file, the
// SOAP call against a stand-in service on 127.0.0.1, and the real program
// started with "RUN".

#include "apps/drevon/drevon_client.h"
#include "apps/drevon/drevon_settings.h"
#include "apps/drevon/number_service.h"
#include "apps/drevon/tests/number_service_server.h"
#include "platform/ini/ini_file.h"
#include "testing/build_paths.h"
#include "testing/required_tool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace drevon;

QString S(const char *text) { return QString::fromUtf8(text); }

QString ReadAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QStringList Wrapped(const QString &inner)
{
    return { S("<?xml version=\"1.0\"?>"), S("<soap:Envelope><soap:Body><R>"), inner,
        S("</R></soap:Body></soap:Envelope>") };
}

TEST(NumberResponse, SeriesBlocksBecomeResultLines)
{
    const struct {
        const char *name;
        QStringList response;
        QStringList lines;
        QStringList log;
        bool append;
    } cases[] = {
        { "six characters as they are",
            Wrapped(S("<Briefnummers><Reeks>ABC123</Reeks><Einddatum>20250101</Einddatum></Briefnummers>")),
            { S("<REEKS>ABC123<DATUM>20250101") }, { S("Ophalen gelukt: <REEKS>ABC123<DATUM>20250101") }, true },
        { "five with A, four with 0A, in the order of the answer, across line breaks",
            { S("<Briefnummers><Reeks>12345</Reeks>"), S("<Einddatum>20250101</Einddatum></Briefnummers>"),
                S("<briefnummers><reeks>7890</reeks><einddatum>20250315xx</einddatum></briefnummers>") },
            { S("<REEKS>12345A<DATUM>20250101"), S("<REEKS>78900A<DATUM>20250315XX") },
            { S("Ophalen gelukt: <REEKS>12345A<DATUM>20250101"), S("Ophalen gelukt: <REEKS>78900A<DATUM>20250315XX") },
            true },
        { "three or seven characters leave the block whole",
            Wrapped(S("<Briefnummers><Reeks>123</Reeks><Einddatum>1</Einddatum></Briefnummers>"
                      "<Briefnummers><Reeks>1234567</Reeks><Einddatum>2</Einddatum></Briefnummers>")),
            { S("<BRIEFNUMMERS><REEKS>123</REEKS><EINDDATUM>1</EINDDATUM></BRIEFNUMMERS>"),
                S("<BRIEFNUMMERS><REEKS>1234567</REEKS><EINDDATUM>2</EINDDATUM></BRIEFNUMMERS>") },
            {}, true },
        { "no end date leaves the block whole",
            Wrapped(S("<Briefnummers>000100<MaxAantal>500<Datum>20240315</Datum></Briefnummers>")),
            { S("<BRIEFNUMMERS>000100<MAXAANTAL>500<DATUM>20240315</DATUM></BRIEFNUMMERS>") }, {}, true },
        { "an answer without blocks appends nothing", Wrapped(S("<Niets/>")), {}, {}, true },
        { "a fault logs its messages and appends nothing",
            Wrapped(S("<soap:Fault><detail><Message>Onbekend</Message><Message>Twee</Message></detail></soap:Fault>")),
            { S("FOUT: ONBEKEND"), S("FOUT: TWEE") }, { S("FOUT: ONBEKEND"), S("FOUT: TWEE") }, false },
        { "a fault without message logs one line", Wrapped(S("<soap:Fault><faultstring>x</faultstring></soap:Fault>")),
            { S("FOUT: ") }, { S("FOUT: ") }, false },
    };
    for (const auto &c : cases) {
        const TParsedResponse parsed = ParseNumberResponse(c.response);
        EXPECT_EQ(parsed.lines, c.lines) << c.name;
        EXPECT_EQ(parsed.logLines, c.log) << c.name;
        EXPECT_EQ(parsed.append, c.append) << c.name;
    }
}

TEST(RunFlags, ArgumentsAreSearchedInAnyCase)
{
    EXPECT_TRUE(ReadRunFlags({ S("xrunx") }).runMode);
    EXPECT_FALSE(ReadRunFlags({ S("xrunx") }).showMode);
    const TRunFlags both = ReadRunFlags({ S("RunShow") });
    EXPECT_TRUE(both.runMode && both.showMode);
    const TRunFlags apart = ReadRunFlags({ S("RUN"), S("other"), S("show") });
    EXPECT_TRUE(apart.runMode && apart.showMode);
    EXPECT_FALSE(ReadRunFlags({ S("/BACKGROUND") }).runMode);
}

class SettingsTest : public ::testing::Test {
protected:
    void Write(const char *text)
    {
        QFile f(m_file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QTemporaryDir m_dir;
    QString m_file = m_dir.filePath(S("Drevon.ini"));
};

TEST_F(SettingsTest, ReadingDefaultsToTheLiveServiceAndTheBuiltInAddress)
{
    Write("[Drevon_FH]\r\nKweker=1234\r\nAantal=100\r\nSoftwareleverancier=WQK\r\nWachtwoord=geheim\r\n"
          "Doelfile=/tmp/x/DREVON.TXT\r\nLogfile=/tmp/x/VERW.LOG\r\nURLWebservice=   \r\n");
    TDrevonSettings s;
    ASSERT_TRUE(LoadSettings(m_file, s));
    EXPECT_TRUE(s.Complete());
    EXPECT_FALSE(s.test);
    EXPECT_TRUE(s.urlWebservice.isEmpty());
    EXPECT_EQ(LocationWithScheme(S("host.example/a.asmx?wsdl")), S("https://host.example/a.asmx?wsdl"));
    EXPECT_EQ(LocationWithScheme(S("http://h/x")), S("http://h/x"));
}

TEST_F(SettingsTest, SavingRefusesANonNumericCountAndKeepsTheFileOwnerOnly)
{
    Write("[Drevon_FH]\r\nKweker=1234\r\nAantal=100\r\nURLWebservice=http://h/x?wsdl\r\n");
    TDrevonSettings s;
    ASSERT_TRUE(LoadSettings(m_file, s));
    const QString before = ReadAll(m_file);
    s.aantal = S("veel");
    EXPECT_FALSE(SaveSettings(m_file, s));
    EXPECT_EQ(ReadAll(m_file), before);

    s.aantal = S(" 200 ");
    s.wachtwoord = S("geheim");
    ASSERT_TRUE(SaveSettings(m_file, s));
    plonix::ini::IniFile ini(m_file);
    EXPECT_EQ(ini.ReadString(S("Drevon_FH"), S("Aantal"), S("")), S("200"));
    EXPECT_EQ(ini.ReadString(S("Drevon_FH"), S("Gebruik"), S("")), S("LIVE"));
    EXPECT_EQ(ini.ReadString(S("Drevon_FH"), S("URLWebservice"), S("")), S("http://h/x?wsdl"));
    EXPECT_EQ(QFileInfo(m_file).permissions() & 0x0077, QFileDevice::Permissions());
}

TEST_F(SettingsTest, MissingSettingsAreFilledWithDefaultsAndTheRunEnds)
{
    Write("[Drevon_FH]\r\nKweker=1234\r\n");
    TDrevonClient client(m_file);
    QString error;
    EXPECT_FALSE(client.Initialise(error));
    EXPECT_EQ(error, MissingSettingsText());
    plonix::ini::IniFile ini(m_file);
    EXPECT_EQ(ini.ReadString(S("Drevon_FH"), S("Kweker"), S("")), S("1234"));
    EXPECT_EQ(ini.ReadString(S("Drevon_FH"), S("Aantal"), S("")), S("100"));
    EXPECT_EQ(ini.ReadString(S("Drevon_FH"), S("Wachtwoord"), S("")), S("<leeg>"));
    EXPECT_EQ(ini.ReadString(S("Drevon_FH"), S("Gebruik"), S("")), S("TEST"));
}

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.Running()); }
    TNumberRequest Request(const char *code, bool test = false)
    {
        TNumberRequest r;
        r.location = m_server.DescriptionUrl();
        r.kweker = S(" 1234 ");
        r.softwarecode = S("WQK");
        r.toegangscode = S(code);
        r.test = test;
        return r;
    }
    drevon_test::TNumberServiceServer m_server;
};

TEST_F(ServiceTest, TheCallReadsTheDescriptionAndSendsTheOperationWithItsAction)
{
    const TNumberResponse live = CallNumberService(Request("GOED"));
    EXPECT_TRUE(live.error.isEmpty()) << live.error.toStdString();
    const TParsedResponse parsed = ParseNumberResponse(ResponseLines(live.body));
    EXPECT_EQ(parsed.lines,
        QStringList({ S("<REEKS>12345A<DATUM>20250101"), S("<REEKS>78900A<DATUM>20250315"),
            S("<BRIEFNUMMERS>000100<MAXAANTAL>500<DATUM>20240315</DATUM></BRIEFNUMMERS>") }));
    const TNumberResponse test = CallNumberService(Request("GOED", true));
    EXPECT_TRUE(test.error.isEmpty());

    const auto calls = m_server.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0][S("path")].toString(), S("/CcxRbu/FHDrevon.asmx")); // the SOAP port, not the SOAP 1.2 one
    EXPECT_EQ(calls[0][S("operation")].toString(), S("FHOpvragenDrevon"));
    EXPECT_EQ(calls[0][S("soapaction")].toString(), S("\"") + NumberServiceNamespace() + S("/FHOpvragenDrevon\""));
    EXPECT_EQ(calls[0][S("Aanvoerdernr")].toString(), S("1234"));
    EXPECT_EQ(calls[0][S("Softwarecode")].toString(), S("WQK"));
    EXPECT_EQ(calls[0][S("Toegangscode")].toString(), S("GOED"));
    EXPECT_EQ(calls[1][S("operation")].toString(), S("FHOpvragenDrevonTest"));
}

TEST_F(ServiceTest, FailuresComeBackAsDutchTexts)
{
    const TNumberResponse fault = CallNumberService(Request("FOUT"));
    EXPECT_EQ(fault.error, S("Toegang geweigerd"));
    EXPECT_EQ(ParseNumberResponse(ResponseLines(fault.body)).logLines,
        QStringList({ S("FOUT: ONBEKENDE TOEGANGSCODE"), S("FOUT: KWEKER NIET GEVONDEN") }));

    const TNumberResponse http = CallNumberService(Request("HTTP"));
    EXPECT_TRUE(http.body.isEmpty());
    EXPECT_TRUE(http.error.contains(S("503"))) << http.error.toStdString();

    TNumberRequest hang = Request("HANG");
    hang.timeoutSeconds = 1;
    const TNumberResponse late = CallNumberService(hang);
    EXPECT_TRUE(late.error.contains(S("niet binnen 1 seconden"))) << late.error.toStdString();

    TNumberRequest letters = Request("GOED");
    letters.kweker = S("12a");
    const std::size_t before = m_server.Calls().size();
    EXPECT_FALSE(CallNumberService(letters).error.isEmpty());
    EXPECT_EQ(m_server.Calls().size(), before);

    TNumberRequest nowhere = Request("GOED");
    nowhere.location = S("http://127.0.0.1:1/CcxRbu/FHDrevon.asmx?wsdl");
    EXPECT_TRUE(CallNumberService(nowhere).error.startsWith(S("Geen verbinding")));
}

// The program itself, copied into a folder of its own so that its settings
// file lies beside it.
class ProgramTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        const QString program = plonix::testing::BinaryDir() + S("/bin/Drevon");
        ASSERT_TRUE(QFile::copy(program, m_dir.filePath(S("Drevon"))));
        QFile::setPermissions(m_dir.filePath(S("Drevon")), QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    }
    int Run(const QStringList &arguments)
    {
        QProcess p;
        p.start(m_dir.filePath(S("Drevon")), arguments);
        EXPECT_TRUE(p.waitForFinished(30000));
        return p.exitCode();
    }
    void Settings(const char *code)
    {
        QFile f(m_dir.filePath(S("Drevon.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[Drevon_FH]\r\nKweker=1234\r\nWachtwoord=%1\r\nSoftwareleverancier=WQK\r\nAantal=100\r\n"
                               "Doelfile=%2\r\nLogfile=%3\r\nGebruik=LIVE\r\nURLWebservice=%4\r\n")
                    .arg(S(code), m_result, m_log, m_server.DescriptionUrl())
                    .toUtf8());
    }
    QTemporaryDir m_dir;
    QString m_result = m_dir.filePath(S("import/nieuw/DREVON.TXT"));
    QString m_log = m_dir.filePath(S("Log/VERW.LOG"));
};

TEST_F(ProgramTest, ARunAppendsTheSeriesAndLogsWithoutTheAccessCode)
{
    Settings("GOED");
    EXPECT_EQ(Run({ S("RUN") }), 0);
    EXPECT_EQ(Run({ S("run") }), 0);
    const QString series = S("<REEKS>12345A<DATUM>20250101\r\n<REEKS>78900A<DATUM>20250315\r\n"
                             "<BRIEFNUMMERS>000100<MAXAANTAL>500<DATUM>20240315</DATUM></BRIEFNUMMERS>\r\n");
    EXPECT_EQ(ReadAll(m_result), series + series); // appended, never truncated
    const QStringList log = ReadAll(m_log).split(S("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(log.size(), 6);
    EXPECT_TRUE(QRegularExpression(S("^ \\*\\d{6} \\d{6} Opstarten briefnummer programma\\.$")).match(log[0]).hasMatch())
        << log[0].toStdString();
    EXPECT_TRUE(log[1].endsWith(S(" Ophalen gelukt: <REEKS>12345A<DATUM>20250101")));
    EXPECT_FALSE(ReadAll(m_log).contains(S("GOED")));
}

TEST_F(ProgramTest, AFaultAndALostConnectionAreLoggedAndAppendNothing)
{
    Settings("FOUT");
    EXPECT_EQ(Run({ S("RUN") }), 0);
    Settings("HTTP");
    EXPECT_EQ(Run({ S("RUN") }), 0);
    EXPECT_FALSE(QFileInfo::exists(m_result));
    const QString log = ReadAll(m_log);
    EXPECT_TRUE(log.contains(S(" FOUT: ONBEKENDE TOEGANGSCODE\r\n"))) << log.toStdString();
    EXPECT_TRUE(log.contains(S(" FOUT: KWEKER NIET GEVONDEN\r\n")));
    EXPECT_TRUE(log.contains(S("HTTP-fout 503")));
}

TEST_F(ProgramTest, WithoutSettingsTheRunSavesDefaultsAndEnds)
{
    EXPECT_EQ(Run({ S("RUN") }), 0);
    plonix::ini::IniFile ini(m_dir.filePath(S("Drevon.ini")));
    EXPECT_EQ(ini.ReadString(S("Drevon_FH"), S("Kweker"), S("")), S("0"));
    EXPECT_EQ(ini.ReadString(S("Drevon_FH"), S("Doelfile"), S("")), S("<leeg>"));
    EXPECT_EQ(m_server.Calls().size(), 0u);
}

// The service over HTTPS with a self-signed certificate made for the test:
// refused against the system's certificates and against another
// certificate, accepted when "Certificaat" in the settings names exactly
// the server's.
class HttpsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PLONIX_REQUIRE_TOOL(!plonix::testing::FindTool(S("openssl")).isEmpty(), "openssl");
        ASSERT_TRUE(MakeCertificate(S("dienst"))) << "openssl could not make a certificate";
        ASSERT_TRUE(MakeCertificate(S("ander")));
        m_server = std::make_unique<drevon_test::TNumberServiceServer>(Pem(S("dienst.crt")), Pem(S("dienst.key")));
        ASSERT_TRUE(m_server->Running());
        ASSERT_TRUE(m_server->DescriptionUrl().startsWith(S("https://127.0.0.1:")));
    }
    QString Pem(const QString &name) const { return m_dir.filePath(name); }
    bool MakeCertificate(const QString &name)
    {
        QProcess p;
        p.start(S("openssl"),
            { S("req"), S("-x509"), S("-newkey"), S("ec"), S("-pkeyopt"), S("ec_paramgen_curve:prime256v1"),
                S("-nodes"), S("-days"), S("2"), S("-subj"), S("/CN=127.0.0.1"), S("-addext"),
                S("subjectAltName=IP:127.0.0.1"), S("-keyout"), Pem(name + S(".key")), S("-out"),
                Pem(name + S(".crt")) });
        return p.waitForFinished(30000) && p.exitCode() == 0 && QFileInfo::exists(Pem(name + S(".crt")));
    }
    TNumberRequest Request(const QString &certificate) const
    {
        TNumberRequest r;
        r.location = m_server->DescriptionUrl();
        r.kweker = S("1234");
        r.softwarecode = S("WQK");
        r.toegangscode = S("GOED");
        r.certificateFile = certificate;
        return r;
    }
    QTemporaryDir m_dir;
    std::unique_ptr<drevon_test::TNumberServiceServer> m_server;
};

TEST_F(HttpsTest, OnlyTheNamedCertificateIsAccepted)
{
    const struct {
        const char *what;
        QString certificate;
        bool accepted;
    } cases[] = { { "the system's certificates", QString(), false },
                  { "another self-signed certificate", Pem(S("ander.crt")), false },
                  { "the server's certificate", Pem(S("dienst.crt")), true } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const TNumberResponse response = CallNumberService(Request(c.certificate));
        if (c.accepted) {
            EXPECT_TRUE(response.error.isEmpty()) << response.error.toStdString();
            EXPECT_EQ(ParseNumberResponse(ResponseLines(response.body)).lines.value(0), S("<REEKS>12345A<DATUM>20250101"));
        } else {
            EXPECT_TRUE(response.error.startsWith(S("Geen verbinding met de nummerservice"))) << response.error.toStdString();
            EXPECT_TRUE(response.body.isEmpty());
        }
    }
    // Only the accepted connection got as far as the call.
    ASSERT_EQ(m_server->Calls().size(), 1u);
    EXPECT_EQ(m_server->Calls()[0][S("Toegangscode")].toString(), S("GOED"));

    const TNumberResponse missing = CallNumberService(Request(Pem(S("weg.crt"))));
    EXPECT_EQ(missing.error,
        S("Het certificaatbestand %1 van de nummerservice is niet gevonden.").arg(Pem(S("weg.crt"))));
    EXPECT_EQ(m_server->Calls().size(), 1u);
}

// The program run by the main program, with the certificate in its settings
// file, fetches the series; its own save keeps the setting.
TEST_F(HttpsTest, TheProgramUsesTheCertificateOfItsSettings)
{
    ASSERT_TRUE(QFile::copy(plonix::testing::BinaryDir() + S("/bin/Drevon"), m_dir.filePath(S("Drevon"))));
    QFile::setPermissions(m_dir.filePath(S("Drevon")), QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    const QString result = m_dir.filePath(S("import/DREVON.TXT"));
    const QString ini = m_dir.filePath(S("Drevon.ini"));
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[Drevon_FH]\r\nKweker=1234\r\nWachtwoord=GOED\r\nSoftwareleverancier=WQK\r\nAantal=100\r\n"
                               "Doelfile=%1\r\nLogfile=%2\r\nGebruik=LIVE\r\nURLWebservice=%3\r\nCertificaat=%4\r\n")
                    .arg(result, m_dir.filePath(S("Log/VERW.LOG")), m_server->DescriptionUrl(), Pem(S("dienst.crt")))
                    .toUtf8());
    }
    QProcess p;
    p.start(m_dir.filePath(S("Drevon")), { S("RUN") });
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    QFile file(result);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "no result file";
    EXPECT_TRUE(file.readAll().startsWith("<REEKS>12345A<DATUM>20250101\r\n"));
    EXPECT_EQ(m_server->Calls().size(), 1u);

    TDrevonSettings settings;
    ASSERT_TRUE(LoadSettings(ini, settings));
    EXPECT_EQ(settings.certificaat, Pem(S("dienst.crt")));
    ASSERT_TRUE(SaveSettings(ini, settings));
    TDrevonSettings again;
    ASSERT_TRUE(LoadSettings(ini, again));
    EXPECT_EQ(again.certificaat, Pem(S("dienst.crt")));
}

} // namespace
