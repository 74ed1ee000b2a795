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

#include "masters_test_support.h"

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
        m_import = m_dir.Root() + S("/Import/");
        m_receive = m_dir.Root() + S("/Edi/In/");
        QDir().mkpath(m_import);
        QDir().mkpath(m_receive);
    }

    void AddSeries(const char *auction, const char *first, const char *date, const char *mask = "")
    {
        AddRecord(S("BRFREEKS"),
            { { 1, S(auction) }, { 2, S(first) }, { 3, S("  759") }, { 5, S(date) }, { 6, S(mask) } });
    }

    // Every stored series as "auction|first|count|dd-mm-yy|yyyymmdd|mask", in
    // index order.
    QStringList StoredSeries()
    {
        QStringList rows;
        auto t = OpenTable(S("BRFREEKS"));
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
        QFile f(m_import + S("DREVON.TXT"));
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
        QString mask, d = S(date), count, f = S(first);
        const bool result = FindDeliveryNoteSeries(nullptr, nullptr, S(auction), mask, d, count, f, false);
        if (found) {
            *found = f + S("|") + d + S("|") + mask + S("|") + count;
        }
        return result;
    };
    QString found;
    EXPECT_TRUE(find("FH    ", "", "", &found)); // any series at all
    EXPECT_EQ(found, S("AAA100|20250101|AAACCC|  759"));
    EXPECT_TRUE(find("FH    ", "20250101", "AAA150", &found)); // the next one
    EXPECT_EQ(found, S("AAA200|20250101|AAAAAL|  759"));
    EXPECT_TRUE(find("FH    ", "20241231", "ZZZ999", &found)); // a later date
    EXPECT_EQ(found, S("AAA100|20250101|AAACCC|  759"));
    EXPECT_FALSE(find("FH    ", "20250101", "AAA200", &found)); // not after itself, yet given back
    EXPECT_EQ(found, S("AAA200|20250101|AAAAAL|  759"));
    EXPECT_FALSE(find("VRM   ", "", ""));
    EXPECT_FALSE(find("FH    ", "20260101", "AAA000")); // past the auction's last one

    QString mask, date, count, first;
    ASSERT_TRUE(FindDeliveryNoteSeries(nullptr, nullptr, S("FH"), mask, date, count, first, true));
    EXPECT_EQ(first, S("AAA100"));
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
    QDir().mkpath(m_import + S("Verwerkt"));
    QFile old(m_import + S("Verwerkt/DREVON.TXT"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("oud\r\n");
    old.close();

    ASSERT_TRUE(ImportDeliveryNoteNumberFile(nullptr, S("FH    "), m_import));
    EXPECT_EQ(StoredSeries(),
        QStringList({ S("FH    |123456|  759|01-01-25  |20250101|AAAAAL"),
            S("FH    |ABC12A|  759|01-02-25  |20250201|AAAAAL"),
            S("FH    |000100|  500|15-03-26  |20260315|AAACCC") }));
    EXPECT_FALSE(QFileInfo::exists(m_import + S("DREVON.TXT")));
    QFile archived(m_import + S("Verwerkt/DREVON.TXT"));
    ASSERT_TRUE(archived.open(QIODevice::ReadOnly));
    EXPECT_TRUE(archived.readAll().startsWith("<REEKS>123456")); // replaced

    // The same series again overwrite their records.
    WriteResultFile("<REEKS>123456<DATUM>20250101\r\n");
    ASSERT_TRUE(ImportDeliveryNoteNumberFile(nullptr, S("FH    "), m_import));
    EXPECT_EQ(StoredSeries().size(), 3);

    EXPECT_FALSE(ImportDeliveryNoteNumberFile(nullptr, S("FH    "), m_import)); // no file
    EXPECT_FALSE(ImportDeliveryNoteNumberFile(nullptr, S("FH    "), QString()));
}

TEST_F(NumberSeriesTest, MissingCompanyDataStopsTheFetch)
{
    EXPECT_FALSE(FetchDeliveryNoteNumbers(nullptr, nullptr, S("FH    "), true));
    EXPECT_TRUE(LoggedMessages().join(S("\n")).contains(
        S("'Wachtwoord ophalen briefnummers' staat niet ingesteld in de bedrijfsgegevens.")));

    // The first company with an access code counts, with what it lacks.
    AddRecord(S("BEDRF"), { { 1, S("001") } });
    AddRecord(S("BEDRF"), { { 1, S("002") }, { 111, S("geheim") }, { 110, S(" 4321") } });
    EXPECT_FALSE(FetchDeliveryNoteNumbers(nullptr, nullptr, S("VRM   "), true));
    const auto shown = Shown().ShownOf(TShownItem::What::GlyphWindow);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, S("Ophalen van briefnummers is afgebroken..."));
    EXPECT_EQ(shown[0].details,
        QStringList({ S("Eén of meerdere van de volgende bedrijfgegevens ontbreken voor het ophalen van een "
                        "briefnummerreeks:"),
            S("Import-map"), S("Aantal briefnummer op te halen"), S("Ontvang-map EDI-bestanden") }));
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
        m_client = m_dir.Root() + S("/Programma/");
        QDir().mkpath(m_client);
        ASSERT_TRUE(QFile::copy(plonix::testing::BinaryDir() + S("/bin/Drevon"), m_client + S("Drevon")));
        QFile::setPermissions(m_client + S("Drevon"), QFileDevice::ExeOwner | QFileDevice::ReadOwner);
        SetDeliveryNoteClientFolder(m_client);
        // The number service's address, as the data-version step writes it.
        ASSERT_TRUE(plonix::ini::WriteIniString(
            m_client + S("Drevon.ini"), S("Drevon_FH"), S("URLWebservice"), m_server.DescriptionUrl())
                        .IsOk());
    }
    void TearDown() override
    {
        SetDeliveryNoteClientFolder(QString());
        SetDeliveryNoteClientTimeout(std::chrono::seconds(45));
        NumberSeriesTest::TearDown();
    }
    void AddCompany(const char *accessCode)
    {
        AddRecord(S("BEDRF"),
            { { 1, S("001") }, { 16, S(" 500") }, { 22, m_receive }, { 23, S("  1234") }, { 53, S(accessCode) },
                { 92, m_import } });
    }
    QString GlyphTexts()
    {
        QStringList texts;
        for (const auto &item : Shown().ShownOf(TShownItem::What::GlyphWindow)) {
            texts.append(item.text);
        }
        return texts.join(S("\n"));
    }
    QString ProcessingLog()
    {
        QFile f(m_receive + S("Log/VERW.LOG"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    drevon_test::TNumberServiceServer m_server;
    QString m_client;
};

TEST_F(NumberFetchTest, ASeriesComesFromTheServiceIntoTheSeriesTable)
{
    AddCompany("GOED");
    ASSERT_TRUE(FetchDeliveryNoteNumbers(nullptr, nullptr, S("FH    "), true));
    EXPECT_EQ(StoredSeries(),
        QStringList({ S("FH    |12345A|  759|01-01-25  |20250101|AAAAAL"),
            S("FH    |78900A|  759|15-03-25  |20250315|AAAAAL"),
            S("FH    |000100|  500|15-03-26  |20260315|AAACCC") }));
    EXPECT_TRUE(GlyphTexts().contains(S("Het ophalen van nieuwe briefnummers is gelukt")));
    EXPECT_TRUE(QFileInfo::exists(m_import + S("Verwerkt/DREVON.TXT")));
    EXPECT_FALSE(QFileInfo::exists(m_import + S("DREVON.TXT")));

    // What the client was told, in its order, readable by its owner only.
    const QString ini = m_client + S("Drevon.ini");
    EXPECT_EQ(QFileInfo(ini).permissions() & 0x0077, QFileDevice::Permissions());
    QStringList keys = plonix::ini::IniFile(ini).ReadSection(S("Drevon_FH"));
    keys.removeAll(S("URLWebservice"));
    EXPECT_EQ(keys,
        QStringList({ S("Kweker"), S("Wachtwoord"), S("Softwareleverancier"), S("Aantal"), S("Doelfile"),
            S("Logfile"), S("Gebruik") }));
    const auto calls = m_server.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0][S("operation")].toString(), S("FHOpvragenDrevon"));
    EXPECT_EQ(calls[0][S("Aanvoerdernr")].toString(), S("1234"));
    EXPECT_EQ(calls[0][S("Softwarecode")].toString(), S("WQK"));
    // The client's lines stand in the processing log, never the access code.
    EXPECT_TRUE(ProcessingLog().contains(S("Ophalen gelukt: <REEKS>12345A<DATUM>20250101")));
    EXPECT_FALSE(ProcessingLog().contains(S("GOED")));
}

TEST_F(NumberFetchTest, TheTestEnvironmentCallsTheTestOperation)
{
    AddCompany("GOED");
    QDir().mkpath(DataDirectory + S("DrevonTest"));
    ASSERT_TRUE(FetchDeliveryNoteNumbers(nullptr, nullptr, S("FH    "), true));
    const auto calls = m_server.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0][S("operation")].toString(), S("FHOpvragenDrevonTest"));
}

TEST_F(NumberFetchTest, AFaultOrAnHttpErrorStoresNothing)
{
    for (const char *code : { "FOUT", "HTTP" }) {
        RemoveAllRecords(S("BEDRF"));
        AddCompany(code);
        EXPECT_FALSE(FetchDeliveryNoteNumbers(nullptr, nullptr, S("FH    "), true)) << code;
    }
    EXPECT_TRUE(StoredSeries().isEmpty());
    EXPECT_EQ(GlyphTexts(),
        S("Het ophalen van nieuwe briefnummers is niet gelukt\nHet ophalen van nieuwe briefnummers is niet gelukt"));
    EXPECT_TRUE(ProcessingLog().contains(S("FOUT: ONBEKENDE TOEGANGSCODE")));
    EXPECT_TRUE(ProcessingLog().contains(S("HTTP-fout 503")));
}

TEST_F(NumberFetchTest, AClientThatHangsIsStoppedAtTheTimeOut)
{
    AddCompany("HANG");
    SetDeliveryNoteClientTimeout(std::chrono::seconds(3));
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(FetchDeliveryNoteNumbers(nullptr, nullptr, S("FH    "), true));
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(GlyphTexts(), S("Het ophalen van nieuwe briefnummers is niet gelukt"));
    EXPECT_FALSE(QFileInfo::exists(m_import + S("DREVON.TXT")));
    EXPECT_TRUE(StoredSeries().isEmpty());
}

TEST_F(NumberFetchTest, AResultFileLeftBehindIsImportedWithoutStartingTheClient)
{
    AddCompany("GOED");
    WriteResultFile("<REEKS>654321<DATUM>20251231\r\n");
    ASSERT_TRUE(FetchDeliveryNoteNumbers(nullptr, nullptr, S("FH    "), true));
    EXPECT_EQ(StoredSeries(), QStringList({ S("FH    |654321|  759|31-12-25  |20251231|AAAAAL") }));
    EXPECT_EQ(m_server.Calls().size(), 0u);
}

TEST_F(NumberFetchTest, AtStartOnlyAuctionsWithoutSeriesAreFetchedUnlessSwitchedOff)
{
    AddCompany("GOED");
    AddRecord(S("BEDRF"),
        { { 1, S("002") }, { 16, S(" 500") }, { 22, m_receive }, { 110, S("  4321") }, { 111, S("GOED") },
            { 92, m_import } });
    AddSeries("FH    ", "AAA100", "20250101");
    AddRecord(S("PAKKET"), { { 49, S("J") } });
    FetchDeliveryNoteNumbersIfNeeded(nullptr);
    EXPECT_EQ(m_server.Calls().size(), 0u);

    SetPackageSetting(nullptr, 49, S("N"));
    FetchDeliveryNoteNumbersIfNeeded(nullptr);
    const auto calls = m_server.Calls();
    ASSERT_EQ(calls.size(), 1u); // only "VRM   ", with company 002's identity
    EXPECT_EQ(calls[0][S("Aanvoerdernr")].toString(), S("4321"));
    EXPECT_TRUE(Shown().ShownOf(TShownItem::What::GlyphWindow).empty()); // without messages
    EXPECT_EQ(StoredSeries().filter(S("VRM   |")).size(), 3);
}

TEST_F(NumberFetchTest, WritingTheServiceAddressKeepsTheOtherKeys)
{
    plonix::ini::WriteIniString(m_client + S("Drevon.ini"), S("Drevon_FH"), S("Kweker"), S("1234"));
    WriteNumberServiceUrl();
    plonix::ini::IniFile ini(m_client + S("Drevon.ini"));
    EXPECT_EQ(ini.ReadString(S("Drevon_FH"), S("URLWebservice"), S("")), DefaultNumberServiceUrl());
    EXPECT_TRUE(DefaultNumberServiceUrl().startsWith(S("https://")));
    EXPECT_EQ(ini.ReadString(S("Drevon_FH"), S("Kweker"), S("")), S("1234"));
}

} // namespace
