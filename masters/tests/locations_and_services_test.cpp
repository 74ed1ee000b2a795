// The company locations on a real table, and the company layer's hooks in
// the application core: after InstallCompanyServices the core's own callers
// see the company record's folders, counters and status flags.

#include "core/app_services.h"
#include "core/tables/send_status.h"
#include "masters/company.h"
#include "masters/company_locations.h"
#include "masters/company_services.h"

#include <QDir>

#include "masters_test_support.h"

namespace {

using namespace masters_test;

class CompanyLocationsTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        AddRecord(S("BEDRFLOC"),
            { { 1, S("001") }, { 2, S("    1") }, { 3, S("  Kas Noord  ") }, { 8, S("0174-999") },
                { 9, S("J") }, { 10, S("N") }, { 11, S("STICK") }, { 12, S("FHPRN") },
                { 15, S("1200") }, { 18, S("8712345000024") }, { 19, S("  4711") },
                { 20, S("VRMPRN") } });
        AddRecord(S("BEDRFLOC"),
            { { 1, S("001") }, { 2, S("    2") }, { 3, S("Kas Zuid") }, { 8, S("0174-888") },
                { 9, S("N") }, { 10, S("J") } });
        AddRecord(S("BEDRFLOC"),
            { { 1, S("002") }, { 2, S("    1") }, { 10, S("J") }, { 15, S("500") } });
    }
};

TEST_F(CompanyLocationsTest, AccessorsOfALocation)
{
    EXPECT_EQ(GetCompanyLocationName(nullptr, S("001"), S("    1")), S("Kas Noord"));
    EXPECT_EQ(GetCompanyLocationEan(nullptr, S("001"), S("    1")), S("8712345000024"));
    EXPECT_EQ(GetCompanyLocationSurface(nullptr, S("001"), S("    1")), 1200);
    EXPECT_EQ(GetCompanyLocationTemplateOrder(nullptr, S("001"), S("    1")), S("  4711"));
    EXPECT_FALSE(IsProductionLocation(nullptr, S("001"), S("    1")));
    EXPECT_TRUE(IsProductionLocation(nullptr, S("001"), S("    2")));
    EXPECT_FALSE(IsProductionLocation(nullptr, S("001"), S("    3")));

    QString fax = S("stale");
    EXPECT_TRUE(GetExternalLocationFax(nullptr, S("001    1"), fax));
    EXPECT_EQ(fax, S("0174-999       "));
    EXPECT_TRUE(GetExternalLocationFax(nullptr, S("001    2"), fax)); // not external: no fax
    EXPECT_EQ(fax, QString());
    EXPECT_FALSE(GetExternalLocationFax(nullptr, S("003    1"), fax));
    EXPECT_EQ(GetLocationPrinter(nullptr, S("001    1")), S("STICK     "));

    EXPECT_EQ(GetNearestCompanyLocation(nullptr, S("001"), S("    2")), S("    2"));
    EXPECT_EQ(GetNearestCompanyLocation(nullptr, S("001"), S("    3")), QString());
    EXPECT_EQ(GetNearestCompanyLocation(nullptr, S("001"), S("   ")), QString());
    // Asking for a missing location prepares no record.
    auto table = OpenTable(S("BEDRFLOC"));
    int records = 0;
    for (table->SetIndexNr(0), table->First(); !table->Eof(); table->Next()) {
        ++records;
    }
    EXPECT_EQ(records, 3);
}

TEST_F(CompanyLocationsTest, AuctionPrinterOfAPositionedTable)
{
    auto table = OpenTable(S("BEDRFLOC"));
    const QString key[2] = { S("001"), S("    1") };
    ASSERT_TRUE(table->FindKeyFields(key, TKeyFields { 2, 1, 2 }));
    EXPECT_EQ(GetLocationAuctionPrinter(table.get(), S("FH    ")), S("FHPRN     "));
    EXPECT_EQ(GetLocationAuctionPrinter(table.get(), S("VRM   ")), S("VRMPRN    "));
    EXPECT_EQ(GetLocationAuctionPrinter(table.get(), S("XYZ   ")), QString());
    EXPECT_EQ(GetLocationAuctionPrinter(nullptr, S("FH    ")), QString());
}

TEST_F(CompanyLocationsTest, SurfaceTotalOfTheCurrentCompany)
{
    CurrentCompanyNumber = S("001");
    EXPECT_EQ(GetCompanySurfaceTotal(nullptr, nullptr), 1200); // an empty surface counts 0
    CurrentCompanyNumber = S("002");
    auto table = OpenTable(S("BEDRFLOC"));
    table->SetIndexNr(0);
    EXPECT_EQ(GetCompanySurfaceTotal(nullptr, table.get()), 500);
    EXPECT_EQ(table->SetIndexNr(0), 0);
    CurrentCompanyNumber = S("003");
    EXPECT_EQ(GetCompanySurfaceTotal(nullptr, nullptr), 0);
}

class CompanyServicesTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        m_send = m_dir.Root() + S("/Edi/Data/Uit/");
        QDir().mkpath(m_send);
        AddRecord(S("BEDRF"), { { 1, S("001") }, { 17, m_send }, { 104, S("7") } });
        AddRecord(S("BEDRF"), { { 1, S("002") } });
        InstallCompanyServices();
    }
    void TearDown() override
    {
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
    CurrentCompanyNumber = S("001");
    EXPECT_EQ(CheckOutgoingFolder(false), 1); // the folder exists and holds nothing
    EXPECT_EQ(StoredField(S("BEDRF"), 1, 105).trimmed(), QString());

    // A company without a send folder: the core raises flag 2 in its record.
    CurrentCompanyNumber = S("002");
    EXPECT_EQ(CheckOutgoingFolder(false), 0);
    const QString flags = StoredField(S("BEDRF"), 2, 105);
    EXPECT_EQ(flags.mid(2, 1), S("J"));
    EXPECT_EQ(flags.mid(52, 1), S("J"));
    EXPECT_TRUE(LoggedMessages()
                    .filter(S("Geen of ongeldige map opgegeven voor te verzenden berichten"))
                    .size()
        >= 1);

    CallCommunicationStatusFlag(S("001"), 1, true, false, true);
    EXPECT_TRUE(GetCommunicationStatusFlag(nullptr, S("001"), 1, false, true));
    EXPECT_FALSE(GetCommunicationStatusFlag(nullptr, S("001"), 1, true, false));
}

TEST_F(CompanyServicesTest, PhotoPacketTakesTheCompanyNumberAndFolder)
{
    TPhotoServiceHooks others;
    others.imageSettings = [](const QString &, const QString &, TImageServiceSettings &settings,
                               QString &type, QString &kind) {
        settings
            = { S("8713783000000"), S("https://beeldbank.example.nl/"), S("kweker"), S("geheim") };
        type = S("1");
        kind = S("2");
        return true;
    };
    others.choiceText = [](const QString &list, const QString &) {
        return list == S("FOTO_TYP") ? S("Sfeer") : S("Product");
    };
    InstallCompanyServices(others);
    SetImageServerExchange([](const QString &, bool, bool) {
        return S(
            "<R><FOTOTYPE>x</FOTOTYPE><FOTOSOORT>y</FOTOSOORT><FOTOPAD>/f/55.jpg</FOTOPAD></R>");
    });
    ASSERT_TRUE(SendPhotoToImageServer(
        6, S("8712345678901"), S("77"), 55, S("D1"), S("1234"), S("FH    "), S("N"), S("001")));
    EXPECT_TRUE(QFile::exists(m_send + S("7.XML")));
    EXPECT_EQ(StoredField(S("BEDRF"), 1, 104).trimmed(), S("8")); // the "BVL" counter moved on
}

} // namespace
