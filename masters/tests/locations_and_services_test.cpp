// The company locations on a real table, read through one handle while a
// settings scope lives, and the company layer's hooks in the application
// core: after InstallCompanyServices the core's own callers see the company
// record's folders, counters and status flags.

#include "core/app_services.h"
#include "core/tables/send_status.h"
#include "masters/company.h"
#include "masters/company_locations.h"
#include "masters/company_services.h"
#include "masters/system_settings.h"
#include "testing/open_counter.h"

#include <QDir>

#include "masters_test_support.h"

using namespace Qt::StringLiterals;

namespace {

using namespace masters_test;

// Company 001 has two locations whose flags in fields 9 and 10 are opposite, so a test notices
// when an accessor reads the wrong flag. Company 002 reuses location number 1, which only the
// company number tells apart.
class CompanyLocationsTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function. Without this check
        // the records below would be added with no data directory or dictionary behind them.
        if (HasFatalFailure()) {
            return;
        }
        // The blanks around the name and before the template order are deliberate: the name
        // accessor trims them, the template order accessor keeps them.
        AddRecord(u"BEDRFLOC"_s,
            { { 1, u"001"_s }, { 2, u"    1"_s }, { 3, u"  Kas Noord  "_s }, { 8, u"0174-999"_s },
                { 9, u"J"_s }, { 10, u"N"_s }, { 11, u"STICK"_s }, { 12, u"FHPRN"_s },
                { 15, u"1200"_s }, { 18, u"8712345000024"_s }, { 19, u"  4711"_s },
                { 20, u"VRMPRN"_s } });
        AddRecord(u"BEDRFLOC"_s,
            { { 1, u"001"_s }, { 2, u"    2"_s }, { 3, u"Kas Zuid"_s }, { 8, u"0174-888"_s },
                { 9, u"N"_s }, { 10, u"J"_s } });
        AddRecord(u"BEDRFLOC"_s,
            { { 1, u"002"_s }, { 2, u"    1"_s }, { 10, u"J"_s }, { 15, u"500"_s } });
    }
};

// The start reads the location of the company several times in a row.
TEST_F(CompanyLocationsTest, ReadsInASettingsScopeOpenTheTableOnceAndSeeWhatOthersWrite)
{
    // The four reads are gathered in one list so that the same work can be repeated and compared
    // outside, inside and after the scope.
    const auto reads = [] {
        return QStringList { GetCompanyLocationName(nullptr, u"001"_s, u"    1"_s),
            GetNearestCompanyLocation(nullptr, u"001"_s, u"    2"_s),
            IsProductionLocation(nullptr, u"001"_s, u"    2"_s) ? u"J"_s : u"N"_s,
            GetLocationPrinter(nullptr, u"001    1"_s) };
    };
    // The printer comes back padded to ten characters, the name trimmed, and the location numbers
    // keep their five-character right-aligned form.
    const QStringList expected { u"Kas Noord"_s, u"    2"_s, u"J"_s, u"STICK     "_s };
    plonix::testing::OpenCounter counter(m_dir.DataDir());
    // The open counts below mean nothing when the directory is not being watched, so the test
    // stops here in that case.
    ASSERT_TRUE(counter.Watching());
    EXPECT_EQ(reads(), expected);
    // The printer's key is cut by the table's field widths first.
    EXPECT_EQ(counter.Take()[u"BEDRFLOC.DBF"_s], 5);
    {
        const TSettingsTablesScope shared;
        EXPECT_EQ(reads(), expected);
        EXPECT_EQ(reads(), expected);
        // Eight accessor calls share one open. Take also starts the count afresh: the five opens
        // from before the scope are not in this figure.
        EXPECT_EQ(counter.Take()[u"BEDRFLOC.DBF"_s], 1);
        // Written through a handle of its own, read through the shared one.
        AddRecord(u"BEDRFLOC"_s, { { 1, u"001"_s }, { 2, u"    3"_s }, { 3, u"Kas Oost"_s } });
        // AddRecord opened the table through its own handle. That open is dropped here, so the
        // zero below speaks for the read alone.
        counter.Take();
        EXPECT_EQ(GetCompanyLocationName(nullptr, u"001"_s, u"    3"_s), u"Kas Oost"_s);
        EXPECT_EQ(counter.Take()[u"BEDRFLOC.DBF"_s], 0);
    }
    // Without the scope every read opens the table again.
    EXPECT_EQ(reads(), expected);
    EXPECT_EQ(counter.Take()[u"BEDRFLOC.DBF"_s], 5);
}

TEST_F(CompanyLocationsTest, AccessorsOfALocation)
{
    EXPECT_EQ(GetCompanyLocationName(nullptr, u"001"_s, u"    1"_s), u"Kas Noord"_s);
    EXPECT_EQ(GetCompanyLocationEan(nullptr, u"001"_s, u"    1"_s), u"8712345000024"_s);
    EXPECT_EQ(GetCompanyLocationSurface(nullptr, u"001"_s, u"    1"_s), 1200);
    // The leading blanks belong to the result, so a caller that compares template orders has to
    // use the padded form.
    EXPECT_EQ(GetCompanyLocationTemplateOrder(nullptr, u"001"_s, u"    1"_s), u"  4711"_s);
    EXPECT_FALSE(IsProductionLocation(nullptr, u"001"_s, u"    1"_s));
    EXPECT_TRUE(IsProductionLocation(nullptr, u"001"_s, u"    2"_s));
    // Company 001 has no location 3 in this test; a missing record counts as no production
    // location.
    EXPECT_FALSE(IsProductionLocation(nullptr, u"001"_s, u"    3"_s));

    // The old text shows that the call overwrites its output, also when the location has no fax to
    // give.
    QString fax = u"stale"_s;
    EXPECT_TRUE(GetExternalLocationFax(nullptr, u"001    1"_s, fax));
    EXPECT_EQ(fax, u"0174-999       "_s);
    EXPECT_TRUE(GetExternalLocationFax(nullptr, u"001    2"_s, fax)); // not external: no fax
    EXPECT_EQ(fax, QString());
    // The result tells whether the location exists, not whether it has a fax: location 2 above
    // gave true with an empty text, while company 003 has no record and gives false.
    EXPECT_FALSE(GetExternalLocationFax(nullptr, u"003    1"_s, fax));
    EXPECT_EQ(GetLocationPrinter(nullptr, u"001    1"_s), u"STICK     "_s);

    EXPECT_EQ(GetNearestCompanyLocation(nullptr, u"001"_s, u"    2"_s), u"    2"_s);
    // Location 3 does not exist and gives an empty text, although locations 1 and 2 of the company
    // do. No neighbouring location is put in its place.
    EXPECT_EQ(GetNearestCompanyLocation(nullptr, u"001"_s, u"    3"_s), QString());
    EXPECT_EQ(GetNearestCompanyLocation(nullptr, u"001"_s, u"   "_s), QString());
    // Asking for a missing location prepares no record.
    auto table = OpenTable(u"BEDRFLOC"_s);
    int records = 0;
    for (table->SetIndexNr(0), table->First(); !table->Eof(); table->Next()) {
        ++records;
    }
    // These are the three records from SetUp. A lookup that left a new record behind for location
    // 3 or company 003 would raise the count.
    EXPECT_EQ(records, 3);
}

TEST_F(CompanyLocationsTest, AuctionPrinterOfAPositionedTable)
{
    auto table = OpenTable(u"BEDRFLOC"_s);
    const QString key[2] = { u"001"_s, u"    1"_s };
    // The first number in TKeyFields is how many key fields follow, here fields 1 and 2, in the
    // same order as the values in key.
    ASSERT_TRUE(table->FindKeyFields(key, TKeyFields { 2, 1, 2 }));
    // The auction code chooses the field: FH reads field 12 and VRM field 20. An unknown code or a
    // null table gives an empty text instead of a padded one.
    EXPECT_EQ(GetLocationAuctionPrinter(table.get(), u"FH    "_s), u"FHPRN     "_s);
    EXPECT_EQ(GetLocationAuctionPrinter(table.get(), u"VRM   "_s), u"VRMPRN    "_s);
    EXPECT_EQ(GetLocationAuctionPrinter(table.get(), u"XYZ   "_s), QString());
    EXPECT_EQ(GetLocationAuctionPrinter(nullptr, u"FH    "_s), QString());
}

TEST_F(CompanyLocationsTest, SurfaceTotalOfTheCurrentCompany)
{
    CurrentCompanyNumber = u"001"_s;
    // Location 1 contributes 1200 and location 2 has no surface. The 500 of company 002 stays out
    // because only the current company is added up.
    EXPECT_EQ(GetCompanySurfaceTotal(nullptr, nullptr), 1200); // an empty surface counts 0
    CurrentCompanyNumber = u"002"_s;
    auto table = OpenTable(u"BEDRFLOC"_s);
    table->SetIndexNr(0);
    // Here the caller lends its own open table, set to record order, instead of having the
    // function open one.
    EXPECT_EQ(GetCompanySurfaceTotal(nullptr, table.get()), 500);
    EXPECT_EQ(table->SetIndexNr(0), 0);
    CurrentCompanyNumber = u"003"_s;
    EXPECT_EQ(GetCompanySurfaceTotal(nullptr, nullptr), 0);
}

// Company 001 has a send folder and counter 7, company 002 has neither, so one installation of the
// services covers both the normal and the failing path.
class CompanyServicesTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The closing slash is needed, since file names are appended to this text directly.
        m_send = m_dir.Root() + u"/Edi/Data/Uit/"_s;
        QDir().mkpath(m_send);
        AddRecord(u"BEDRF"_s, { { 1, u"001"_s }, { 17, m_send }, { 104, u"7"_s } });
        AddRecord(u"BEDRF"_s, { { 1, u"002"_s } });
        InstallCompanyServices();
    }
    void TearDown() override
    {
        // The hooks live outside the fixture and would stay active in later tests. They are taken
        // out before the base class closes the dictionary and clears the data directory.
        SetCompanyPathProviders(TCompanyPathProviders());
        SetCommunicationStatusFlagSetter({});
        SetPhotoServiceHooks(TPhotoServiceHooks());
        SetImageServerExchange(nullptr);
        MastersTest::TearDown();
    }

    QString m_send;
};

TEST_F(CompanyServicesTest, CoreSeesTheFoldersAndRaisesTheFlags)
{
    CurrentCompanyNumber = u"001"_s;
    EXPECT_EQ(CheckOutgoingFolder(false), 1); // the folder exists and holds nothing
    EXPECT_EQ(StoredField(u"BEDRF"_s, 1, 105).trimmed(), QString());

    // A company without a send folder: the core raises flag 2 in its record.
    CurrentCompanyNumber = u"002"_s;
    EXPECT_EQ(CheckOutgoingFolder(false), 0);
    const QString flags = StoredField(u"BEDRF"_s, 2, 105);
    // Flag 2 sits at offset 2, counted from 0, and a second time 50 places further on, at offset
    // 52. Both are raised.
    EXPECT_EQ(flags.mid(2, 1), u"J"_s);
    EXPECT_EQ(flags.mid(52, 1), u"J"_s);
    EXPECT_TRUE(LoggedMessages()
                    .filter(u"Geen of ongeldige map opgegeven voor te verzenden berichten"_s)
                    .size()
        >= 1);

    CallCommunicationStatusFlag(u"001"_s, 1, true, false, true);
    // The last two arguments select which copy of the flag is meant. It was raised with false and
    // true, so reading with true and false must still find it down.
    EXPECT_TRUE(GetCommunicationStatusFlag(nullptr, u"001"_s, 1, false, true));
    EXPECT_FALSE(GetCommunicationStatusFlag(nullptr, u"001"_s, 1, true, false));
}

TEST_F(CompanyServicesTest, PhotoPacketTakesTheCompanyNumberAndFolder)
{
    TPhotoServiceHooks others;
    others.imageSettings = [](const QString &, const QString &, TImageServiceSettings &settings,
                               QString &type, QString &kind) {
        settings
            = { u"8713783000000"_s, u"https://beeldbank.example.nl/"_s, u"kweker"_s, u"geheim"_s };
        type = u"1"_s;
        kind = u"2"_s;
        return true;
    };
    others.choiceText = [](const QString &list, const QString &) {
        return list == u"FOTO_TYP"_s ? u"Sfeer"_s : u"Product"_s;
    };
    // SetUp already installed the services without photo hooks. This second call passes them in,
    // while the counter and the folder still come from the company record.
    InstallCompanyServices(others);
    // This function answers in place of the image server, so the test needs no network.
    SetImageServerExchange([](const QString &, bool, bool) {
        return u"<R><FOTOTYPE>x</FOTOTYPE><FOTOSOORT>y</FOTOSOORT><FOTOPAD>/f/55.jpg</FOTOPAD></R>"_s;
    });
    ASSERT_TRUE(SendPhotoToImageServer(
        6, u"8712345678901"_s, u"77"_s, 55, u"D1"_s, u"1234"_s, u"FH    "_s, u"N"_s, u"001"_s));
    // The counter value is used before it is raised: the stored 7 names the file 7.XML, and field
    // 104 then holds 8.
    EXPECT_TRUE(QFile::exists(m_send + u"7.XML"_s));
    EXPECT_EQ(StoredField(u"BEDRF"_s, 1, 104).trimmed(), u"8"_s); // the "BVL" counter moved on
}

} // namespace
