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

using namespace Qt::StringLiterals;

namespace {

using namespace drevon;

// An absent file and an empty one both read as the empty string, so tests that care whether a file
// exists ask QFileInfo::exists as well. The file is not opened in text mode, so CR LF pairs stay
// visible to the comparisons.
QString ReadAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The envelope comes as four separate list elements with `inner` as the third, so a case passes
// only when the parser works across line boundaries.
QStringList Wrapped(const QString &inner)
{
    return { u"<?xml version=\"1.0\"?>"_s, u"<soap:Envelope><soap:Body><R>"_s, inner,
        u"</R></soap:Body></soap:Envelope>"_s };
}

// The expected texts are upper case because the parser upper-cases the whole answer, values
// included: the end date "20250315xx" comes out as "20250315XX" and is not checked for being a
// date. "12345" has five characters and becomes "12345A"; "7890" has four and becomes "78900A".
TEST(NumberResponse, SeriesBlocksBecomeResultLines)
{
    const struct {
        const char *name;
        QStringList response;
        QStringList lines;
        // Only usable blocks are logged. A block that is kept whole, for its series length or for
        // want of an end date, appears in `lines` but has no entry here.
        QStringList log;
        // False only in the two fault cases. An answer without blocks still has it true with no
        // lines, so a caller has to look at `lines` too before it treats the fetch as a success.
        bool append;
    } cases[] = {
        { "six characters as they are",
            Wrapped(u"<Briefnummers><Reeks>ABC123</Reeks><Einddatum>20250101</Einddatum></Briefnummers>"_s),
            { u"<REEKS>ABC123<DATUM>20250101"_s }, { u"Ophalen gelukt: <REEKS>ABC123<DATUM>20250101"_s }, true },
        { "five with A, four with 0A, in the order of the answer, across line breaks",
            { u"<Briefnummers><Reeks>12345</Reeks>"_s, u"<Einddatum>20250101</Einddatum></Briefnummers>"_s,
                u"<briefnummers><reeks>7890</reeks><einddatum>20250315xx</einddatum></briefnummers>"_s },
            { u"<REEKS>12345A<DATUM>20250101"_s, u"<REEKS>78900A<DATUM>20250315XX"_s },
            { u"Ophalen gelukt: <REEKS>12345A<DATUM>20250101"_s, u"Ophalen gelukt: <REEKS>78900A<DATUM>20250315XX"_s },
            true },
        { "three or seven characters leave the block whole",
            Wrapped(u"<Briefnummers><Reeks>123</Reeks><Einddatum>1</Einddatum></Briefnummers>"
                      "<Briefnummers><Reeks>1234567</Reeks><Einddatum>2</Einddatum></Briefnummers>"_s),
            { u"<BRIEFNUMMERS><REEKS>123</REEKS><EINDDATUM>1</EINDDATUM></BRIEFNUMMERS>"_s,
                u"<BRIEFNUMMERS><REEKS>1234567</REEKS><EINDDATUM>2</EINDDATUM></BRIEFNUMMERS>"_s },
            {}, true },
        { "no end date leaves the block whole",
            Wrapped(u"<Briefnummers>000100<MaxAantal>500<Datum>20240315</Datum></Briefnummers>"_s),
            { u"<BRIEFNUMMERS>000100<MAXAANTAL>500<DATUM>20240315</DATUM></BRIEFNUMMERS>"_s }, {}, true },
        { "an answer without blocks appends nothing", Wrapped(u"<Niets/>"_s), {}, {}, true },
        { "a fault logs its messages and appends nothing",
            Wrapped(u"<soap:Fault><detail><Message>Onbekend</Message><Message>Twee</Message></detail></soap:Fault>"_s),
            { u"FOUT: ONBEKEND"_s, u"FOUT: TWEE"_s }, { u"FOUT: ONBEKEND"_s, u"FOUT: TWEE"_s }, false },
        { "a fault without message logs one line", Wrapped(u"<soap:Fault><faultstring>x</faultstring></soap:Fault>"_s),
            { u"FOUT: "_s }, { u"FOUT: "_s }, false },
    };
    for (const auto &c : cases) {
        const TParsedResponse parsed = ParseNumberResponse(c.response);
        EXPECT_EQ(parsed.lines, c.lines) << c.name;
        EXPECT_EQ(parsed.logLines, c.log) << c.name;
        EXPECT_EQ(parsed.append, c.append) << c.name;
    }
}

// A flag counts wherever its letters occur inside an argument, so "xrunx" sets run mode and the
// single argument "RunShow" sets both. "/BACKGROUND" is the near miss: it holds "ROUN", not "RUN",
// and must not start a run.
TEST(RunFlags, ArgumentsAreSearchedInAnyCase)
{
    EXPECT_TRUE(ReadRunFlags({ u"xrunx"_s }).runMode);
    EXPECT_FALSE(ReadRunFlags({ u"xrunx"_s }).showMode);
    const TRunFlags both = ReadRunFlags({ u"RunShow"_s });
    EXPECT_TRUE(both.runMode && both.showMode);
    const TRunFlags apart = ReadRunFlags({ u"RUN"_s, u"other"_s, u"show"_s });
    EXPECT_TRUE(apart.runMode && apart.showMode);
    EXPECT_FALSE(ReadRunFlags({ u"/BACKGROUND"_s }).runMode);
}

// The result file is written whole: what it held stays, the new lines come
// after it, and nothing is left under another name beside it.
TEST(ResultFile, LinesAreAddedToWhatTheFileHeld)
{
    QTemporaryDir dir;
    // The folder "nieuw" does not exist yet, so the first real append has to create it along with
    // the file.
    const QString file = dir.filePath(u"nieuw/DREVON.TXT"_s);
    ASSERT_TRUE(AppendToDoelfile(file, {}));
    EXPECT_FALSE(QFileInfo::exists(file)); // nothing to write, no file

    // The empty second element must leave no blank line behind; the comparison of the whole file
    // below would show it.
    ASSERT_TRUE(AppendToDoelfile(file, { u"<REEKS>12345A<DATUM>20250101"_s, QString() }));
    {
        // The inner scope closes the file, so that the cut-off line is on disk before the next
        // append reads what the file held.
        QFile cut(file); // a last line without its line end
        ASSERT_TRUE(cut.open(QIODevice::Append));
        cut.write("<REEKS>22222A<DATUM>20250102");
    }
    // The unfinished line has to get its CR LF before the new one is added; otherwise the two
    // records would run together as one line.
    ASSERT_TRUE(AppendToDoelfile(file, { u"<REEKS>78900A<DATUM>20250315"_s }));
    EXPECT_EQ(ReadAll(file),
        u"<REEKS>12345A<DATUM>20250101\r\n<REEKS>22222A<DATUM>20250102\r\n<REEKS>78900A<DATUM>20250315\r\n"_s);
    // Hidden files are listed too, so both a left-over temporary file and the ".lck" lock file
    // would fail this check.
    EXPECT_EQ(QDir(dir.filePath(u"nieuw"_s)).entryList(QDir::Files | QDir::Hidden), QStringList({ u"DREVON.TXT"_s }));
}

// Gives each test its own folder with a Drevon.ini path in it. The file itself exists only after
// Write.
class SettingsTest : public ::testing::Test {
protected:
    // Replaces the whole file. The ASSERT returns from this helper only, not from the test that
    // called it, so a failed open is recorded while the test goes on.
    void Write(const char *text)
    {
        QFile f(m_file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QTemporaryDir m_dir;
    // Built from m_dir, so it has to stay declared after it: members are initialised in the order
    // of their declaration.
    QString m_file = m_dir.filePath(u"Drevon.ini"_s);
};

TEST_F(SettingsTest, ReadingDefaultsToTheLiveServiceAndTheBuiltInAddress)
{
    // Gebruik is left out on purpose and URLWebservice holds only blanks. The first must read as
    // the live service, the second as empty, which is how the built-in address is chosen.
    Write("[Drevon_FH]\r\nKweker=1234\r\nAantal=100\r\nSoftwareleverancier=WQK\r\nWachtwoord=geheim\r\n"
          "Doelfile=/tmp/x/DREVON.TXT\r\nLogfile=/tmp/x/VERW.LOG\r\nURLWebservice=   \r\n");
    TDrevonSettings s;
    ASSERT_TRUE(LoadSettings(m_file, s));
    EXPECT_TRUE(s.Complete());
    EXPECT_FALSE(s.test);
    EXPECT_TRUE(s.urlWebservice.isEmpty());
    EXPECT_EQ(LocationWithScheme(u"host.example/a.asmx?wsdl"_s), u"https://host.example/a.asmx?wsdl"_s);
    EXPECT_EQ(LocationWithScheme(u"http://h/x"_s), u"http://h/x"_s);
}

// A refused save must leave the file as it was, so the text is compared before and after. An
// accepted save trims the count, " 200 " becoming "200", and writes Gebruik as LIVE although the
// file had no such key.
TEST_F(SettingsTest, SavingRefusesANonNumericCountAndKeepsTheFileOwnerOnly)
{
    Write("[Drevon_FH]\r\nKweker=1234\r\nAantal=100\r\nURLWebservice=http://h/x?wsdl\r\n");
    TDrevonSettings s;
    ASSERT_TRUE(LoadSettings(m_file, s));
    const QString before = ReadAll(m_file);
    s.aantal = u"veel"_s;
    EXPECT_FALSE(SaveSettings(m_file, s));
    EXPECT_EQ(ReadAll(m_file), before);

    s.aantal = u" 200 "_s;
    s.wachtwoord = u"geheim"_s;
    ASSERT_TRUE(SaveSettings(m_file, s));
    plonix::ini::IniFile ini(m_file);
    EXPECT_EQ(ini.ReadString(u"Drevon_FH"_s, u"Aantal"_s, u""_s), u"200"_s);
    EXPECT_EQ(ini.ReadString(u"Drevon_FH"_s, u"Gebruik"_s, u""_s), u"LIVE"_s);
    EXPECT_EQ(ini.ReadString(u"Drevon_FH"_s, u"URLWebservice"_s, u""_s), u"http://h/x?wsdl"_s);
    // In Qt's permission flags 0x0070 holds the group bits and 0x0007 those for others, so a zero
    // result means that only the owner has access. This matters because the file holds the access
    // code in Wachtwoord.
    EXPECT_EQ(QFileInfo(m_file).permissions() & 0x0077, QFileDevice::Permissions());
}

// Initialise returns false even though it has just filled the gaps: the defaults are there to be
// edited, not to run with. A key that was present, here Kweker, keeps its value.
TEST_F(SettingsTest, MissingSettingsAreFilledWithDefaultsAndTheRunEnds)
{
    Write("[Drevon_FH]\r\nKweker=1234\r\n");
    TDrevonClient client(m_file);
    QString error;
    EXPECT_FALSE(client.Initialise(error));
    // The message names the file and every required key that is missing.
    EXPECT_EQ(error,
        u"Geen of niet alle gegevens zijn in de ini-file aangetroffen.\nBestand: "_s + m_file
            + u", sectie [Drevon_FH]\nOntbrekende sleutels: Aantal, Softwareleverancier, Wachtwoord, Doelfile, "
              "Logfile\nDe ontbrekende sleutels zijn met een standaardwaarde in het bestand gezet; vul ze in en "
              "start Drevon opnieuw."_s);
    plonix::ini::IniFile ini(m_file);
    EXPECT_EQ(ini.ReadString(u"Drevon_FH"_s, u"Kweker"_s, u""_s), u"1234"_s);
    EXPECT_EQ(ini.ReadString(u"Drevon_FH"_s, u"Aantal"_s, u""_s), u"100"_s);
    EXPECT_EQ(ini.ReadString(u"Drevon_FH"_s, u"Wachtwoord"_s, u""_s), u"<leeg>"_s);
    // Gebruik is not among the missing keys in the message, yet it is filled in as well, and with
    // TEST. Loading a file without the key gives the live service instead, as the first settings
    // test shows.
    EXPECT_EQ(ini.ReadString(u"Drevon_FH"_s, u"Gebruik"_s, u""_s), u"TEST"_s);
}

// Googletest builds a new fixture for each test, so every test has its own server and its list of
// calls starts empty.
class ServiceTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test goes on without a server.
    void SetUp() override { ASSERT_TRUE(m_server.Running()); }
    // The access code also selects what the local server does: GOED gives series, FOUT a SOAP
    // fault, HTTP a status 503, and HANG no answer in time.
    TNumberRequest Request(const char *code, bool test = false)
    {
        TNumberRequest r;
        r.location = m_server.DescriptionUrl();
        // The spaces are deliberate: the number must still convert, and the call test checks that
        // "1234" reaches the server.
        r.kweker = u" 1234 "_s;
        r.softwarecode = u"WQK"_s;
        r.toegangscode = QString::fromUtf8(code);
        r.test = test;
        return r;
    }
    drevon_test::TNumberServiceServer m_server;
};

// Follows one live and one test call from the request to what the server received. The third block
// in the answer has no end date, so it is expected back whole, after the two usable series.
TEST_F(ServiceTest, TheCallReadsTheDescriptionAndSendsTheOperationWithItsAction)
{
    const TNumberResponse live = CallNumberService(Request("GOED"));
    EXPECT_TRUE(live.error.isEmpty()) << live.error.toStdString();
    const TParsedResponse parsed = ParseNumberResponse(ResponseLines(live.body));
    EXPECT_EQ(parsed.lines,
        QStringList({ u"<REEKS>12345A<DATUM>20250101"_s, u"<REEKS>78900A<DATUM>20250315"_s,
            u"<BRIEFNUMMERS>000100<MAXAANTAL>500<DATUM>20240315</DATUM></BRIEFNUMMERS>"_s }));
    const TNumberResponse test = CallNumberService(Request("GOED", true));
    EXPECT_TRUE(test.error.isEmpty());

    const auto calls = m_server.Calls();
    // Each call also fetches the description first, but the server's list holds only the
    // operations, hence two entries and not four. The ASSERT guards the indexing below.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0][u"path"_s].toString(), u"/CcxRbu/FHDrevon.asmx"_s); // the SOAP port, not the SOAP 1.2 one
    EXPECT_EQ(calls[0][u"operation"_s].toString(), u"FHOpvragenDrevon"_s);
    // The action is sent inside double quotes, so the quotes are part of the expected header
    // value.
    EXPECT_EQ(calls[0][u"soapaction"_s].toString(), u"\""_s + NumberServiceNamespace() + u"/FHOpvragenDrevon\""_s);
    EXPECT_EQ(calls[0][u"Aanvoerdernr"_s].toString(), u"1234"_s);
    EXPECT_EQ(calls[0][u"Softwarecode"_s].toString(), u"WQK"_s);
    EXPECT_EQ(calls[0][u"Toegangscode"_s].toString(), u"GOED"_s);
    EXPECT_EQ(calls[1][u"operation"_s].toString(), u"FHOpvragenDrevonTest"_s);
}

TEST_F(ServiceTest, FailuresComeBackAsDutchTexts)
{
    const TNumberResponse fault = CallNumberService(Request("FOUT"));
    // The error holds the text of the fault itself, while the separate messages in its detail
    // reach the log through ParseNumberResponse, in upper case.
    EXPECT_EQ(fault.error, u"Toegang geweigerd"_s);
    EXPECT_EQ(ParseNumberResponse(ResponseLines(fault.body)).logLines,
        QStringList({ u"FOUT: ONBEKENDE TOEGANGSCODE"_s, u"FOUT: KWEKER NIET GEVONDEN"_s }));

    const TNumberResponse http = CallNumberService(Request("HTTP"));
    // The body stays empty because a plain HTTP error carries no SOAP envelope; the reason is
    // found in `error` alone.
    EXPECT_TRUE(http.body.isEmpty());
    EXPECT_TRUE(http.error.contains(u"503"_s)) << http.error.toStdString();

    TNumberRequest hang = Request("HANG");
    // One second instead of the default 40 keeps the test short, and the same figure has to come
    // back in the message.
    hang.timeoutSeconds = 1;
    const TNumberResponse late = CallNumberService(hang);
    EXPECT_TRUE(late.error.contains(u"niet binnen 1 seconden"_s)) << late.error.toStdString();

    TNumberRequest letters = Request("GOED");
    letters.kweker = u"12a"_s;
    // The server has already recorded earlier calls in this test, so the count is compared with
    // its value just before. An unchanged count shows that "12a" was turned down before any
    // operation was sent.
    const std::size_t before = m_server.Calls().size();
    EXPECT_FALSE(CallNumberService(letters).error.isEmpty());
    EXPECT_EQ(m_server.Calls().size(), before);

    TNumberRequest nowhere = Request("GOED");
    // Nothing is expected to listen on port 1, so the connection is refused at once instead of
    // running into the timeout.
    nowhere.location = u"http://127.0.0.1:1/CcxRbu/FHDrevon.asmx?wsdl"_s;
    EXPECT_TRUE(CallNumberService(nowhere).error.startsWith(u"Geen verbinding"_s));
}

// The message a grower reads is Dutch throughout; libcurl's English words
// never come back, its error number apart, for the log.
TEST_F(ServiceTest, ATransportFailureIsToldInDutchWithTheCauseApart)
{
    struct Case {
        const char *location;
        const char *reason;
    };
    // The two cases fail at different stages. The top-level domain "invalid" is reserved and never
    // resolves, so the first fails on the name; the second has an address but no listener.
    const Case cases[] = {
        { "http://dienst.invalid/CcxRbu/FHDrevon.asmx?wsdl", "de server dienst.invalid is onbekend" },
        { "http://127.0.0.1:1/CcxRbu/FHDrevon.asmx?wsdl", "de server 127.0.0.1 neemt niet op" },
    };
    for (const Case &c : cases) {
        TNumberRequest request = Request("GOED");
        request.location = QString::fromUtf8(c.location);
        const TNumberResponse response = CallNumberService(request);
        EXPECT_TRUE(response.error.contains(QString::fromUtf8(c.reason))) << response.error.toStdString();
        // Fragments of the usual English transport messages, compared without regard to case, so
        // that a text passed through from the library is noticed.
        for (const char *english : { "Could not", "Couldn't", "Failed", "resolve", "connect to" }) {
            EXPECT_FALSE(response.error.contains(QString::fromUtf8(english), Qt::CaseInsensitive))
                << response.error.toStdString();
        }
        // Only the prefix is checked here; the exact numbers, 6 for an unknown host and 7 for a
        // refused connection, are checked in the log of the real program.
        EXPECT_TRUE(response.cause.startsWith(u"verbindingsfout "_s)) << response.cause.toStdString();
    }
}

// The program itself, copied into a folder of its own so that its settings
// file lies beside it.
class ProgramTest : public ServiceTest {
protected:
    void SetUp() override
    {
        // Hides nothing of the base class: without this call the check that the server runs would
        // be skipped.
        ServiceTest::SetUp();
        const QString program = plonix::testing::BinaryDir() + u"/bin/Drevon"_s;
        ASSERT_TRUE(QFile::copy(program, m_dir.filePath(u"Drevon"_s)));
        // Sets the permissions outright, so that the copy can be started by its owner whatever the
        // copying left.
        QFile::setPermissions(m_dir.filePath(u"Drevon"_s), QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    }
    // Waits at most 30 seconds, and a program that could not start fails the same check. The wait
    // blocks this thread, so the server has to be able to answer without it.
    int Run(const QStringList &arguments)
    {
        QProcess p;
        p.start(m_dir.filePath(u"Drevon"_s), arguments);
        EXPECT_TRUE(p.waitForFinished(30000));
        return p.exitCode();
    }
    // Overwrites the settings completely, so a test may call it again with another code between
    // runs. All four values go into one arg() call, which replaces them in a single pass; a "%1"
    // inside a path would not be filled in a second time.
    void Settings(const char *code)
    {
        QFile f(m_dir.filePath(u"Drevon.ini"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[Drevon_FH]\r\nKweker=1234\r\nWachtwoord=%1\r\nSoftwareleverancier=WQK\r\nAantal=100\r\n"
                               "Doelfile=%2\r\nLogfile=%3\r\nGebruik=LIVE\r\nURLWebservice=%4\r\n")
                    .arg(QString::fromUtf8(code), m_result, m_log, m_server.DescriptionUrl())
                    .toUtf8());
    }
    QTemporaryDir m_dir;
    // Neither this folder nor that of the log is made by the fixture; the program has to create
    // both. The two paths depend on m_dir, which must stay declared above them.
    QString m_result = m_dir.filePath(u"import/nieuw/DREVON.TXT"_s);
    QString m_log = m_dir.filePath(u"Log/VERW.LOG"_s);
};

TEST_F(ProgramTest, ARunAppendsTheSeriesAndLogsWithoutTheAccessCode)
{
    Settings("GOED");
    EXPECT_EQ(Run({ u"RUN"_s }), 0);
    // The second run uses lower case to show that the flag works in either case, and its series
    // must follow those of the first.
    EXPECT_EQ(Run({ u"run"_s }), 0);
    const QString series = u"<REEKS>12345A<DATUM>20250101\r\n<REEKS>78900A<DATUM>20250315\r\n"
                             "<BRIEFNUMMERS>000100<MAXAANTAL>500<DATUM>20240315</DATUM></BRIEFNUMMERS>\r\n"_s;
    EXPECT_EQ(ReadAll(m_result), series + series); // appended, never truncated
    const QStringList log = ReadAll(m_log).split(u"\r\n"_s, Qt::SkipEmptyParts);
    // Each run logs its opening line and two fetched series, and the block without an end date is
    // not logged: 2 x 3 = 6 lines.
    ASSERT_EQ(log.size(), 6);
    // The pattern fixes the whole layout of a log line: a space, an asterisk, six digits for the
    // date, six for the time, then the text.
    EXPECT_TRUE(QRegularExpression(u"^ \\*\\d{6} \\d{6} Opstarten briefnummer programma\\.$"_s).match(log[0]).hasMatch())
        << log[0].toStdString();
    EXPECT_TRUE(log[1].endsWith(u" Ophalen gelukt: <REEKS>12345A<DATUM>20250101"_s));
    EXPECT_FALSE(ReadAll(m_log).contains(u"GOED"_s));
}

TEST_F(ProgramTest, AFaultAndALostConnectionAreLoggedAndAppendNothing)
{
    Settings("FOUT");
    // The exit code is 0 after a fault or an HTTP error too, so the log is where a failed fetch
    // can be told from a good one.
    EXPECT_EQ(Run({ u"RUN"_s }), 0);
    Settings("HTTP");
    EXPECT_EQ(Run({ u"RUN"_s }), 0);
    EXPECT_FALSE(QFileInfo::exists(m_result));
    // Both runs add to the same log, so one reading covers the fault and the HTTP error.
    const QString log = ReadAll(m_log);
    EXPECT_TRUE(log.contains(u" FOUT: ONBEKENDE TOEGANGSCODE\r\n"_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(u" FOUT: KWEKER NIET GEVONDEN\r\n"_s));
    EXPECT_TRUE(log.contains(u"HTTP-fout 503"_s));
}

// Every "FOUT:" line a run leaves in the log is Dutch, the transport's
// error number beside it; an answer without series is one of them and
// leaves no result file.
TEST_F(ProgramTest, EveryFailureIsLoggedInDutch)
{
    const struct {
        const char *code;
        const char *location; // blank: the local service
        const char *line;
    } cases[] = {
        { "GOED", "http://dienst.invalid/CcxRbu/FHDrevon.asmx?wsdl",
            " FOUT: Geen verbinding met de nummerservice http://dienst.invalid/CcxRbu/FHDrevon.asmx?wsdl: de server "
            "dienst.invalid is onbekend (controleer het adres en de internetverbinding). (verbindingsfout 6)\r\n" },
        { "GOED", "http://127.0.0.1:1/CcxRbu/FHDrevon.asmx?wsdl",
            " FOUT: Geen verbinding met de nummerservice http://127.0.0.1:1/CcxRbu/FHDrevon.asmx?wsdl: de server "
            "127.0.0.1 neemt niet op. (verbindingsfout 7)\r\n" },
        { "HTML", "",
            " FOUT: Het antwoord van de nummerservice bevat geen briefnummers: de server stuurde een webpagina in "
            "plaats van een SOAP-antwoord (controleer het adres van de service).\r\n" },
        { "LEEG", "", " FOUT: Het antwoord van de nummerservice bevat geen briefnummers.\r\n" },
    };
    // For every case the old log is removed first, so that exactly two lines are expected: the
    // opening line and one failure.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        QFile::remove(m_log);
        Settings(c.code);
        // Settings has just written the local server's address, so another location must be put in
        // after it, and UpdateFile must come before the run for the program to see it.
        if (*c.location != 0) {
            plonix::ini::IniFile ini(m_dir.filePath(u"Drevon.ini"_s));
            ini.WriteString(u"Drevon_FH"_s, u"URLWebservice"_s, QString::fromUtf8(c.location));
            ini.UpdateFile();
        }
        EXPECT_EQ(Run({ u"RUN"_s }), 0);
        const QStringList log = ReadAll(m_log).split(u"\r\n"_s, Qt::SkipEmptyParts);
        ASSERT_EQ(log.size(), 2) << ReadAll(m_log).toStdString();
        // Splitting took the line ends away, so CR LF is put back before the comparison. Comparing
        // the end only leaves the changing date and time out of it.
        EXPECT_TRUE(QString(log[1] + u"\r\n"_s).endsWith(QString::fromUtf8(c.line))) << log[1].toStdString();
        // The search is case-sensitive, and "host" is added to the fragments because the program's
        // own line must not carry that word either.
        for (const char *english : { "Could", "Couldn't", "Failed", "resolve", "connect to", "host" }) {
            EXPECT_FALSE(log[1].contains(QString::fromUtf8(english))) << log[1].toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(m_result));
    }
}

// No settings file is written beforehand, so the program has to create one. The server's empty
// list shows that it stopped before calling the service with those defaults.
TEST_F(ProgramTest, WithoutSettingsTheRunSavesDefaultsAndEnds)
{
    EXPECT_EQ(Run({ u"RUN"_s }), 0);
    plonix::ini::IniFile ini(m_dir.filePath(u"Drevon.ini"_s));
    EXPECT_EQ(ini.ReadString(u"Drevon_FH"_s, u"Kweker"_s, u""_s), u"0"_s);
    EXPECT_EQ(ini.ReadString(u"Drevon_FH"_s, u"Doelfile"_s, u""_s), u"<leeg>"_s);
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
        // Comes first because both certificates below are made with this tool.
        PLONIX_REQUIRE_TOOL(!plonix::testing::FindTool(u"openssl"_s).isEmpty(), "openssl");
        ASSERT_TRUE(MakeCertificate(u"dienst"_s)) << "openssl could not make a certificate";
        // Made with the same subject and address as the server's certificate, so when it is
        // refused the cause is the certificate itself and not a name that differs.
        ASSERT_TRUE(MakeCertificate(u"ander"_s));
        // Created here and not as a plain member, because the server needs the certificate and key
        // files that were made just above.
        m_server = std::make_unique<drevon_test::TNumberServiceServer>(Pem(u"dienst.crt"_s), Pem(u"dienst.key"_s));
        ASSERT_TRUE(m_server->Running());
        ASSERT_TRUE(m_server->DescriptionUrl().startsWith(u"https://127.0.0.1:"_s));
    }
    QString Pem(const QString &name) const { return m_dir.filePath(name); }
    bool MakeCertificate(const QString &name)
    {
        QProcess p;
        p.start(u"openssl"_s,
            { u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s,
                u"-nodes"_s, u"-days"_s, u"2"_s, u"-subj"_s, u"/CN=127.0.0.1"_s, u"-addext"_s,
                u"subjectAltName=IP:127.0.0.1"_s, u"-keyout"_s, Pem(name + u".key"_s), u"-out"_s,
                Pem(name + u".crt"_s) });
        // The output file is checked besides the exit code, so a run that ended without a
        // certificate also counts as a failure.
        return p.waitForFinished(30000) && p.exitCode() == 0 && QFileInfo::exists(Pem(name + u".crt"_s));
    }
    TNumberRequest Request(const QString &certificate) const
    {
        TNumberRequest r;
        r.location = m_server->DescriptionUrl();
        r.kweker = u"1234"_s;
        r.softwarecode = u"WQK"_s;
        r.toegangscode = u"GOED"_s;
        r.certificateFile = certificate;
        return r;
    }
    // Declared before the server so that it is destroyed after it: the folder with the certificate
    // and key outlives the server that was given them.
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
                  { "another self-signed certificate", Pem(u"ander.crt"_s), false },
                  { "the server's certificate", Pem(u"dienst.crt"_s), true } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const TNumberResponse response = CallNumberService(Request(c.certificate));
        if (c.accepted) {
            EXPECT_TRUE(response.error.isEmpty()) << response.error.toStdString();
            // value(0) gives an empty string when there are no lines, so a wrong answer shows up
            // as a failed comparison instead of an index out of range.
            EXPECT_EQ(ParseNumberResponse(ResponseLines(response.body)).lines.value(0), u"<REEKS>12345A<DATUM>20250101"_s);
        } else {
            EXPECT_TRUE(response.error.startsWith(u"Geen verbinding met de nummerservice"_s)) << response.error.toStdString();
            EXPECT_TRUE(response.body.isEmpty());
        }
    }
    // Only the accepted connection got as far as the call.
    ASSERT_EQ(m_server->Calls().size(), 1u);
    EXPECT_EQ(m_server->Calls()[0][u"Toegangscode"_s].toString(), u"GOED"_s);

    // A certificate file that does not exist gets its own message naming the path, instead of
    // falling back to the system's certificates. The call count stays at 1.
    const TNumberResponse missing = CallNumberService(Request(Pem(u"weg.crt"_s)));
    EXPECT_EQ(missing.error,
        u"Het certificaatbestand %1 van de nummerservice is niet gevonden."_s.arg(Pem(u"weg.crt"_s)));
    EXPECT_EQ(m_server->Calls().size(), 1u);
}

// The program run by the main program, with the certificate in its settings
// file, fetches the series; its own save keeps the setting.
TEST_F(HttpsTest, TheProgramUsesTheCertificateOfItsSettings)
{
    ASSERT_TRUE(QFile::copy(plonix::testing::BinaryDir() + u"/bin/Drevon"_s, m_dir.filePath(u"Drevon"_s)));
    QFile::setPermissions(m_dir.filePath(u"Drevon"_s), QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    const QString result = m_dir.filePath(u"import/DREVON.TXT"_s);
    const QString ini = m_dir.filePath(u"Drevon.ini"_s);
    {
        // The scope closes the file, so the settings are fully written before the program is
        // started.
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[Drevon_FH]\r\nKweker=1234\r\nWachtwoord=GOED\r\nSoftwareleverancier=WQK\r\nAantal=100\r\n"
                               "Doelfile=%1\r\nLogfile=%2\r\nGebruik=LIVE\r\nURLWebservice=%3\r\nCertificaat=%4\r\n")
                    .arg(result, m_dir.filePath(u"Log/VERW.LOG"_s), m_server->DescriptionUrl(), Pem(u"dienst.crt"_s))
                    .toUtf8());
    }
    QProcess p;
    p.start(m_dir.filePath(u"Drevon"_s), { u"RUN"_s });
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    QFile file(result);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "no result file";
    EXPECT_TRUE(file.readAll().startsWith("<REEKS>12345A<DATUM>20250101\r\n"));
    // One recorded call shows that the program itself reached the server over HTTPS, with the
    // certificate taken from its settings.
    EXPECT_EQ(m_server->Calls().size(), 1u);

    TDrevonSettings settings;
    ASSERT_TRUE(LoadSettings(ini, settings));
    EXPECT_EQ(settings.certificaat, Pem(u"dienst.crt"_s));
    ASSERT_TRUE(SaveSettings(ini, settings));
    // A fresh object is loaded after the save, so the value compared must have come from the file
    // and cannot be left over from the first load.
    TDrevonSettings again;
    ASSERT_TRUE(LoadSettings(ini, again));
    EXPECT_EQ(again.certificaat, Pem(u"dienst.crt"_s));
}

} // namespace
