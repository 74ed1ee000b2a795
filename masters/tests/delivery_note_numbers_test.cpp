// Delivery-note number series: the lookup of stored series, the import of
// the client's result file, and the fetch from the main program's routine
// through the real Drevon program and a stand-in number service on
// 127.0.0.1 into BRFREEKS.

#include "apps/drevon/tests/number_service_server.h"
#include "masters/delivery_note_numbers.h"
#include "masters/package_switches.h"
#include "platform/ini/ini_file.h"
#include "testing/build_paths.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QThread>

#include "masters_test_support.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using namespace masters_test;

class NumberSeriesTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        m_import = m_dir.Root() + u"/Import/"_s;
        m_receive = m_dir.Root() + u"/Edi/In/"_s;
        QDir().mkpath(m_import);
        QDir().mkpath(m_receive);
    }

    void AddSeries(const char *auction, const char *first, const char *date, const char *mask = "")
    {
        AddRecord(u"BRFREEKS"_s,
            { { 1, QString::fromUtf8(auction) }, { 2, QString::fromUtf8(first) }, { 3, u"  759"_s }, { 5, QString::fromUtf8(date) }, { 6, QString::fromUtf8(mask) } });
    }

    // Every stored series as "auction|first|count|dd-mm-yy|yyyymmdd|mask", in
    // index order.
    QStringList StoredSeries()
    {
        QStringList rows;
        auto t = OpenTable(u"BRFREEKS"_s);
        for (t->First(); !t->Eof(); t->Next()) {
            if (t->GetFieldPadded(1).trimmed().isEmpty()) {
                continue;
            }
            QStringList fields;
            for (int f = 1; f <= 6; ++f) {
                fields.append(t->GetFieldPadded(f));
            }
            rows.append(fields.join(QLatin1Char('|')));
        }
        return rows;
    }

    void WriteResultFile(const QByteArray &bytes)
    {
        QFile f(m_import + u"DREVON.TXT"_s);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QString m_import;
    QString m_receive;
};

TEST_F(NumberSeriesTest, FindingAStoredSeriesAfterAGivenOne)
{
    AddSeries("FH    ", "AAA100", "20250101");
    AddSeries("FH    ", "AAA200", "20250101", "AAAAAL");
    AddSeries("VBA   ", "BBB100", "20240101");

    const auto find = [](const char *auction, const char *date, const char *first, QString *found = nullptr) {
        QString mask, d = QString::fromUtf8(date), count, f = QString::fromUtf8(first);
        const bool result = FindDeliveryNoteSeries(nullptr, nullptr, QString::fromUtf8(auction), mask, d, count, f, false);
        if (found) {
            *found = f + u"|"_s + d + u"|"_s + mask + u"|"_s + count;
        }
        return result;
    };
    QString found;
    EXPECT_TRUE(find("FH    ", "", "", &found)); // any series at all
    EXPECT_EQ(found, u"AAA100|20250101|AAACCC|  759"_s);
    EXPECT_TRUE(find("FH    ", "20250101", "AAA150", &found)); // the next one
    EXPECT_EQ(found, u"AAA200|20250101|AAAAAL|  759"_s);
    EXPECT_TRUE(find("FH    ", "20241231", "ZZZ999", &found)); // a later date
    EXPECT_EQ(found, u"AAA100|20250101|AAACCC|  759"_s);
    EXPECT_FALSE(find("FH    ", "20250101", "AAA200", &found)); // not after itself, yet given back
    EXPECT_EQ(found, u"AAA200|20250101|AAAAAL|  759"_s);
    EXPECT_FALSE(find("VRM   ", "", ""));
    EXPECT_FALSE(find("FH    ", "20260101", "AAA000")); // past the auction's last one

    QString mask, date, count, first;
    ASSERT_TRUE(FindDeliveryNoteSeries(nullptr, nullptr, u"FH"_s, mask, date, count, first, true));
    EXPECT_EQ(first, u"AAA100"_s);
    EXPECT_EQ(StoredSeries().size(), 2); // consumed
}

TEST_F(NumberSeriesTest, ImportStoresBothLineFormsAndArchivesTheFile)
{
    // CR LF line ends, a line the service sent as it stands, a line of
    // neither form, a cut-off line, and a last line without line end.
    WriteResultFile("<REEKS>123456<DATUM>20250101\r\n"
                    "\r\n"
                    "<BRIEFNUMMERS>000100<MAXAANTAL>500<DATUM>20240315</DATUM></BRIEFNUMMERS>\r\n"
                    "FOUT: iets\r\n"
                    "<REEKS>9999\r\n"
                    "<REEKS>ABC12A<DATUM>20250201");
    QDir().mkpath(m_import + u"Verwerkt"_s);
    QFile old(m_import + u"Verwerkt/DREVON.TXT"_s);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("oud\r\n");
    old.close();

    ASSERT_TRUE(ImportDeliveryNoteNumberFile(nullptr, u"FH    "_s, m_import));
    EXPECT_EQ(StoredSeries(),
        QStringList({ u"FH    |123456|  759|01-01-25  |20250101|AAAAAL"_s,
            u"FH    |ABC12A|  759|01-02-25  |20250201|AAAAAL"_s,
            u"FH    |000100|  500|15-03-26  |20260315|AAACCC"_s }));
    EXPECT_FALSE(QFileInfo::exists(m_import + u"DREVON.TXT"_s));
    QFile archived(m_import + u"Verwerkt/DREVON.TXT"_s);
    ASSERT_TRUE(archived.open(QIODevice::ReadOnly));
    EXPECT_TRUE(archived.readAll().startsWith("<REEKS>123456")); // replaced

    // The same series again overwrite their records.
    WriteResultFile("<REEKS>123456<DATUM>20250101\r\n");
    ASSERT_TRUE(ImportDeliveryNoteNumberFile(nullptr, u"FH    "_s, m_import));
    EXPECT_EQ(StoredSeries().size(), 3);

    EXPECT_FALSE(ImportDeliveryNoteNumberFile(nullptr, u"FH    "_s, m_import)); // no file
    EXPECT_FALSE(ImportDeliveryNoteNumberFile(nullptr, u"FH    "_s, QString()));
}

TEST_F(NumberSeriesTest, MissingCompanyDataStopsTheFetch)
{
    EXPECT_FALSE(FetchDeliveryNoteNumbers(nullptr, nullptr, u"FH    "_s, true));
    EXPECT_TRUE(LoggedMessages().join(u"\n"_s).contains(
        u"'Wachtwoord ophalen briefnummers' staat niet ingesteld in de bedrijfsgegevens."_s));

    // The first company with an access code counts, with what it lacks.
    AddRecord(u"BEDRF"_s, { { 1, u"001"_s } });
    AddRecord(u"BEDRF"_s, { { 1, u"002"_s }, { 111, u"geheim"_s }, { 110, u" 4321"_s } });
    EXPECT_FALSE(FetchDeliveryNoteNumbers(nullptr, nullptr, u"VRM   "_s, true));
    const auto shown = Shown().ShownOf(TShownItem::What::GlyphWindow);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"Ophalen van briefnummers is afgebroken..."_s);
    EXPECT_EQ(shown[0].details,
        QStringList({ u"Eén of meerdere van de volgende bedrijfgegevens ontbreken voor het ophalen van een "
                        "briefnummerreeks:"_s,
            u"Import-map"_s, u"Aantal briefnummer op te halen"_s, u"Ontvang-map EDI-bestanden"_s }));
}

// The whole fetch: the main program's routine writes the settings file,
// starts the real client, waits for it and imports what it wrote.
class NumberFetchTest : public NumberSeriesTest {
protected:
    void SetUp() override
    {
        NumberSeriesTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(m_server.Running());
        m_client = m_dir.Root() + u"/Programma/"_s;
        QDir().mkpath(m_client);
        ASSERT_TRUE(QFile::copy(plonix::testing::BinaryDir() + u"/bin/Drevon"_s, m_client + u"Drevon"_s));
        QFile::setPermissions(m_client + u"Drevon"_s, QFileDevice::ExeOwner | QFileDevice::ReadOwner);
        SetDeliveryNoteClientFolder(m_client);
        // The number service's address, as the data-version step writes it.
        ASSERT_TRUE(plonix::ini::WriteIniString(
            m_client + u"Drevon.ini"_s, u"Drevon_FH"_s, u"URLWebservice"_s, m_server.DescriptionUrl())
                        .IsOk());
    }
    void TearDown() override
    {
        m_server.Stop();
        EXPECT_TRUE(WaitForTheClientToEnd());
        SetDeliveryNoteClientFolder(QString());
        SetDeliveryNoteClientTimeout(std::chrono::seconds(45));
        NumberSeriesTest::TearDown();
    }
    void AddCompany(const char *accessCode)
    {
        AddRecord(u"BEDRF"_s,
            { { 1, u"001"_s }, { 16, u" 500"_s }, { 22, m_receive }, { 23, u"  1234"_s }, { 53, QString::fromUtf8(accessCode) },
                { 92, m_import } });
    }
    QString GlyphTexts()
    {
        QStringList texts;
        for (const auto &item : Shown().ShownOf(TShownItem::What::GlyphWindow)) {
            texts.append(item.text);
        }
        return texts.join(u"\n"_s);
    }
    QString ClientProgram() const { return m_client + u"Drevon"_s; }
    // Whether a process runs the test's copy of the client (an ended one
    // that waits to be collected has no program any more).
    bool ClientRuns() const
    {
        const QString program = QFileInfo(ClientProgram()).canonicalFilePath();
        for (const QString &pid : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
            if (pid.front().isDigit() && QFile::symLinkTarget(u"/proc/"_s + pid + u"/exe"_s) == program) {
                return true;
            }
        }
        return false;
    }
    // A client left running ends before the test's folders go.
    bool WaitForTheClientToEnd()
    {
        QElapsedTimer clock;
        clock.start();
        while (ClientRuns()) {
            if (clock.elapsed() > 20000) {
                return false;
            }
            QThread::msleep(50);
        }
        return true;
    }
    QString ProcessingLog()
    {
        QFile f(m_receive + u"Log/VERW.LOG"_s);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    drevon_test::TNumberServiceServer m_server;
    QString m_client;
};

TEST_F(NumberFetchTest, ASeriesComesFromTheServiceIntoTheSeriesTable)
{
    AddCompany("GOED");
    ASSERT_TRUE(FetchDeliveryNoteNumbers(nullptr, nullptr, u"FH    "_s, true));
    EXPECT_EQ(StoredSeries(),
        QStringList({ u"FH    |12345A|  759|01-01-25  |20250101|AAAAAL"_s,
            u"FH    |78900A|  759|15-03-25  |20250315|AAAAAL"_s,
            u"FH    |000100|  500|15-03-26  |20260315|AAACCC"_s }));
    EXPECT_TRUE(GlyphTexts().contains(u"Het ophalen van nieuwe briefnummers is gelukt"_s));
    EXPECT_TRUE(QFileInfo::exists(m_import + u"Verwerkt/DREVON.TXT"_s));
    EXPECT_FALSE(QFileInfo::exists(m_import + u"DREVON.TXT"_s));

    // What the client was told, in its order, readable by its owner only.
    const QString ini = m_client + u"Drevon.ini"_s;
    EXPECT_EQ(QFileInfo(ini).permissions() & 0x0077, QFileDevice::Permissions());
    QStringList keys = plonix::ini::IniFile(ini).ReadSection(u"Drevon_FH"_s);
    keys.removeAll(u"URLWebservice"_s);
    EXPECT_EQ(keys,
        QStringList({ u"Kweker"_s, u"Wachtwoord"_s, u"Softwareleverancier"_s, u"Aantal"_s, u"Doelfile"_s,
            u"Logfile"_s, u"Gebruik"_s }));
    const auto calls = m_server.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0][u"operation"_s].toString(), u"FHOpvragenDrevon"_s);
    EXPECT_EQ(calls[0][u"Aanvoerdernr"_s].toString(), u"1234"_s);
    EXPECT_EQ(calls[0][u"Softwarecode"_s].toString(), u"WQK"_s);
    // The client's lines stand in the processing log, never the access code.
    EXPECT_TRUE(ProcessingLog().contains(u"Ophalen gelukt: <REEKS>12345A<DATUM>20250101"_s));
    EXPECT_FALSE(ProcessingLog().contains(u"GOED"_s));
}

TEST_F(NumberFetchTest, TheTestEnvironmentCallsTheTestOperation)
{
    AddCompany("GOED");
    QDir().mkpath(DataDirectory + u"DrevonTest"_s);
    ASSERT_TRUE(FetchDeliveryNoteNumbers(nullptr, nullptr, u"FH    "_s, true));
    const auto calls = m_server.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0][u"operation"_s].toString(), u"FHOpvragenDrevonTest"_s);
}

TEST_F(NumberFetchTest, AFaultOrAnHttpErrorStoresNothing)
{
    for (const char *code : { "FOUT", "HTTP" }) {
        RemoveAllRecords(u"BEDRF"_s);
        AddCompany(code);
        EXPECT_FALSE(FetchDeliveryNoteNumbers(nullptr, nullptr, u"FH    "_s, true)) << code;
    }
    EXPECT_TRUE(StoredSeries().isEmpty());
    EXPECT_EQ(GlyphTexts(),
        u"Het ophalen van nieuwe briefnummers is niet gelukt\nHet ophalen van nieuwe briefnummers is niet gelukt"_s);
    // Each message with the client's reason.
    const auto shown = Shown().ShownOf(TShownItem::What::GlyphWindow);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].details, QStringList({ u"ONBEKENDE TOEGANGSCODE"_s, u"KWEKER NIET GEVONDEN"_s }));
    EXPECT_EQ(shown[1].details, QStringList({ u"De nummerservice gaf HTTP-fout 503."_s }));
    EXPECT_TRUE(ProcessingLog().contains(u"FOUT: ONBEKENDE TOEGANGSCODE"_s));
    EXPECT_TRUE(ProcessingLog().contains(u"HTTP-fout 503"_s));
}

// The wait ends, the client does not: it is left to finish its call and to
// log what came of it.
TEST_F(NumberFetchTest, AClientStillWaitingAtTheEndOfTheWaitIsLeftToFinish)
{
    AddCompany("HANG");
    SetDeliveryNoteClientTimeout(std::chrono::seconds(3));
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(FetchDeliveryNoteNumbers(nullptr, nullptr, u"FH    "_s, true));
    EXPECT_GE(clock.elapsed(), 2900);
    EXPECT_LT(clock.elapsed(), 10000);
    const auto shown = Shown().ShownOf(TShownItem::What::GlyphWindow);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"Het ophalen van nieuwe briefnummers is niet gelukt"_s);
    EXPECT_TRUE(shown[0].details.join(u"\n"_s).contains(u"wordt bij het volgende ophalen ingelezen"_s))
        << shown[0].details.join(u"\n"_s).toStdString();
    EXPECT_FALSE(QFileInfo::exists(m_import + u"DREVON.TXT"_s));
    EXPECT_TRUE(StoredSeries().isEmpty());
    EXPECT_TRUE(ClientRuns()) << "the client was stopped";

    // The service goes away: the client, still there, logs why it got
    // nothing, in Dutch, and ends.
    m_server.Stop();
    EXPECT_TRUE(WaitForTheClientToEnd());
    const QString log = ProcessingLog();
    EXPECT_TRUE(log.contains(u" FOUT: Geen verbinding met de nummerservice "_s)) << log.toStdString();
    for (const char *english : { "Couldn't", "Failed", "Empty reply", "Connection", "connect to" }) {
        EXPECT_FALSE(log.contains(QString::fromUtf8(english))) << log.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(m_import + u"DREVON.TXT"_s));
}

// The number service at a tenth of the real times: the description and the
// call each take 2.5 seconds (within the client's 40 seconds a request), the
// main program waits 4.5: the series comes after the wait, as one of 25 + 25
// seconds does after the 45 seconds. It is not lost: the next fetch imports
// it without starting the client again.
TEST_F(NumberFetchTest, ASeriesHandedOutAfterTheWaitIsImportedAtTheNextFetch)
{
    drevon_test::TNumberServiceServer slow(QString(), QString(), 2.5);
    ASSERT_TRUE(slow.Running());
    ASSERT_TRUE(plonix::ini::WriteIniString(
        m_client + u"Drevon.ini"_s, u"Drevon_FH"_s, u"URLWebservice"_s, slow.DescriptionUrl())
                    .IsOk());
    AddCompany("GOED");
    SetDeliveryNoteClientTimeout(std::chrono::milliseconds(4500));
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(FetchDeliveryNoteNumbers(nullptr, nullptr, u"FH    "_s, true));
    EXPECT_GE(clock.elapsed(), 4400);
    EXPECT_TRUE(StoredSeries().isEmpty());
    EXPECT_EQ(GlyphTexts(), u"Het ophalen van nieuwe briefnummers is niet gelukt"_s);

    ASSERT_TRUE(WaitForTheClientToEnd());
    EXPECT_GE(clock.elapsed(), 5000);
    ASSERT_TRUE(QFileInfo::exists(m_import + u"DREVON.TXT"_s)) << ProcessingLog().toStdString();
    EXPECT_TRUE(ProcessingLog().contains(u"Ophalen gelukt: <REEKS>12345A<DATUM>20250101"_s));

    Shown().Clear();
    ASSERT_TRUE(FetchDeliveryNoteNumbers(nullptr, nullptr, u"FH    "_s, true));
    EXPECT_EQ(StoredSeries(),
        QStringList({ u"FH    |12345A|  759|01-01-25  |20250101|AAAAAL"_s,
            u"FH    |78900A|  759|15-03-25  |20250315|AAAAAL"_s,
            u"FH    |000100|  500|15-03-26  |20260315|AAACCC"_s }));
    EXPECT_EQ(GlyphTexts(), u"Het ophalen van nieuwe briefnummers is gelukt"_s);
    EXPECT_EQ(slow.Calls().size(), 1u); // no second client
    EXPECT_FALSE(QFileInfo::exists(m_import + u"DREVON.TXT"_s));
}

// A fetch while the client of the last one is still at work waits for that
// client's series instead of asking the service for another.
TEST_F(NumberFetchTest, AFetchWhileTheClientStillRunsWaitsForItInsteadOfAskingAgain)
{
    drevon_test::TNumberServiceServer slow(QString(), QString(), 2.5);
    ASSERT_TRUE(slow.Running());
    ASSERT_TRUE(plonix::ini::WriteIniString(
        m_client + u"Drevon.ini"_s, u"Drevon_FH"_s, u"URLWebservice"_s, slow.DescriptionUrl())
                    .IsOk());
    AddCompany("GOED");
    SetDeliveryNoteClientTimeout(std::chrono::milliseconds(4500));
    EXPECT_FALSE(FetchDeliveryNoteNumbers(nullptr, nullptr, u"FH    "_s, true));
    Shown().Clear();
    ASSERT_TRUE(FetchDeliveryNoteNumbers(nullptr, nullptr, u"FH    "_s, true));
    EXPECT_EQ(StoredSeries().size(), 3);
    EXPECT_EQ(GlyphTexts(), u"Het ophalen van nieuwe briefnummers is gelukt"_s);
    EXPECT_TRUE(WaitForTheClientToEnd());
    const auto calls = slow.Calls();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                  [](const QJsonObject &call) { return call[u"operation"_s].toString().startsWith(u"FH"_s); }),
        1);
}

// Both auctions' clients write DREVON.TXT: a series that comes late for one
// auction is stored for that auction, whichever fetch finds it, and no
// client for the other auction writes into the file meanwhile.
TEST_F(NumberFetchTest, ASeriesLateForOneAuctionIsNotTakenForTheOther)
{
    drevon_test::TNumberServiceServer slow(QString(), QString(), 2.5);
    ASSERT_TRUE(slow.Running());
    const QString ini = m_client + u"Drevon.ini"_s;
    ASSERT_TRUE(plonix::ini::WriteIniString(ini, u"Drevon_FH"_s, u"URLWebservice"_s, slow.DescriptionUrl()).IsOk());
    AddCompany("GOED");
    AddRecord(u"BEDRF"_s,
        { { 1, u"002"_s }, { 16, u" 500"_s }, { 22, m_receive }, { 110, u"  4321"_s }, { 111, u"GOED"_s },
            { 92, m_import } });
    SetDeliveryNoteClientTimeout(std::chrono::milliseconds(4500));
    EXPECT_FALSE(FetchDeliveryNoteNumbers(nullptr, nullptr, u"FH    "_s, true));

    // The client for "FH    " is still at work: none is started for "VRM   ".
    Shown().Clear();
    EXPECT_FALSE(FetchDeliveryNoteNumbers(nullptr, nullptr, u"VRM   "_s, true));
    auto shown = Shown().ShownOf(TShownItem::What::GlyphWindow);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].details,
        QStringList({ u"Het briefnummerprogramma haalt nog briefnummers op voor veiling FH; probeer het later opnieuw."_s }));
    ASSERT_TRUE(WaitForTheClientToEnd());
    EXPECT_EQ(slow.Calls().size(), 1u);

    // The next fetch for "VRM   " stores the late series for "FH    " and
    // then fetches its own.
    ASSERT_TRUE(plonix::ini::WriteIniString(ini, u"Drevon_FH"_s, u"URLWebservice"_s, m_server.DescriptionUrl()).IsOk());
    Shown().Clear();
    ASSERT_TRUE(FetchDeliveryNoteNumbers(nullptr, nullptr, u"VRM   "_s, true));
    const QStringList stored = StoredSeries();
    EXPECT_EQ(stored.filter(u"FH    |"_s).size(), 3) << stored.join(u"\n"_s).toStdString();
    EXPECT_EQ(stored.filter(u"VRM   |"_s).size(), 3) << stored.join(u"\n"_s).toStdString();
    ASSERT_EQ(m_server.Calls().size(), 1u);
    EXPECT_EQ(m_server.Calls()[0][u"Aanvoerdernr"_s].toString(), u"4321"_s);
    EXPECT_EQ(GlyphTexts(), u"Het ophalen van nieuwe briefnummers is gelukt"_s);
}

// An answer that gives no series is a failure, and the message says why:
// the client's reason from the log, or the file that held none.
TEST_F(NumberFetchTest, AnAnswerWithoutSeriesIsAFailureWithItsReason)
{
    AddCompany("HTML");
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(FetchDeliveryNoteNumbers(nullptr, nullptr, u"FH    "_s, true));
    EXPECT_LT(clock.elapsed(), 20000); // the client's end ends the wait
    auto shown = Shown().ShownOf(TShownItem::What::GlyphWindow);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"Het ophalen van nieuwe briefnummers is niet gelukt"_s);
    EXPECT_EQ(shown[0].details,
        QStringList({ u"Het antwoord van de nummerservice bevat geen briefnummers: de server stuurde een webpagina in "
                        "plaats van een SOAP-antwoord (controleer het adres van de service)."_s }));
    EXPECT_FALSE(QFileInfo::exists(m_import + u"DREVON.TXT"_s));
    EXPECT_TRUE(StoredSeries().isEmpty());

    // A result file of an earlier run whose only block has no usable series.
    Shown().Clear();
    WriteResultFile("<BRIEFNUMMERS><REEKS>123</REEKS><EINDDATUM>20250101</EINDDATUM></BRIEFNUMMERS>\r\n");
    EXPECT_FALSE(FetchDeliveryNoteNumbers(nullptr, nullptr, u"FH    "_s, true));
    shown = Shown().ShownOf(TShownItem::What::GlyphWindow);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"Het ophalen van nieuwe briefnummers is niet gelukt"_s);
    EXPECT_EQ(shown[0].details,
        QStringList({ u"Het bestand %1 bevat geen briefnummerreeks."_s.arg(m_import + u"DREVON.TXT"_s) }));
    EXPECT_TRUE(QFileInfo::exists(m_import + u"Verwerkt/DREVON.TXT"_s)); // not read again and again
    EXPECT_FALSE(QFileInfo::exists(m_import + u"DREVON.TXT"_s));
}

TEST_F(NumberFetchTest, AResultFileLeftBehindIsImportedWithoutStartingTheClient)
{
    AddCompany("GOED");
    WriteResultFile("<REEKS>654321<DATUM>20251231\r\n");
    ASSERT_TRUE(FetchDeliveryNoteNumbers(nullptr, nullptr, u"FH    "_s, true));
    EXPECT_EQ(StoredSeries(), QStringList({ u"FH    |654321|  759|31-12-25  |20251231|AAAAAL"_s }));
    EXPECT_EQ(m_server.Calls().size(), 0u);
}

TEST_F(NumberFetchTest, AtStartOnlyAuctionsWithoutSeriesAreFetchedUnlessSwitchedOff)
{
    AddCompany("GOED");
    AddRecord(u"BEDRF"_s,
        { { 1, u"002"_s }, { 16, u" 500"_s }, { 22, m_receive }, { 110, u"  4321"_s }, { 111, u"GOED"_s },
            { 92, m_import } });
    AddSeries("FH    ", "AAA100", "20250101");
    AddRecord(u"PAKKET"_s, { { 49, u"J"_s } });
    FetchDeliveryNoteNumbersIfNeeded(nullptr);
    EXPECT_EQ(m_server.Calls().size(), 0u);

    SetPackageSetting(nullptr, 49, u"N"_s);
    FetchDeliveryNoteNumbersIfNeeded(nullptr);
    const auto calls = m_server.Calls();
    ASSERT_EQ(calls.size(), 1u); // only "VRM   ", with company 002's identity
    EXPECT_EQ(calls[0][u"Aanvoerdernr"_s].toString(), u"4321"_s);
    EXPECT_TRUE(Shown().ShownOf(TShownItem::What::GlyphWindow).empty()); // without messages
    EXPECT_EQ(StoredSeries().filter(u"VRM   |"_s).size(), 3);
}

TEST_F(NumberFetchTest, WritingTheServiceAddressKeepsTheOtherKeys)
{
    plonix::ini::WriteIniString(m_client + u"Drevon.ini"_s, u"Drevon_FH"_s, u"Kweker"_s, u"1234"_s);
    WriteNumberServiceUrl();
    plonix::ini::IniFile ini(m_client + u"Drevon.ini"_s);
    EXPECT_EQ(ini.ReadString(u"Drevon_FH"_s, u"URLWebservice"_s, u""_s), DefaultNumberServiceUrl());
    EXPECT_TRUE(DefaultNumberServiceUrl().startsWith(u"https://"_s));
    EXPECT_EQ(ini.ReadString(u"Drevon_FH"_s, u"Kweker"_s, u""_s), u"1234"_s);
}

} // namespace
