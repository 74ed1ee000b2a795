// Auction centres: the writers of the data conversions, the removal and
// pack of centres, and the conversion steps that add or fill centres.

#include "masters/auction_centre_conversions.h"
#include "masters/auction_centres.h"

#include "core/data_version_update.h"
#include "core/settings_file.h"

#include "masters_test_support.h"

namespace {

using namespace masters_test;

class AuctionCentreConversionsTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        m_installation = AuctionCentreInstallation();
    }
    void TearDown() override
    {
        SetAuctionCentreInstallation(m_installation);
        SupplierEdiId = S("WQK");
        MastersTest::TearDown();
    }
    void AddCentre(const QString &auction, const QString &location, std::map<int, QString> fields = {})
    {
        fields[1] = auction;
        fields[2] = location;
        AddRecord(S("LOCATIE"), fields);
    }
    // The keys of the records of a table in record order; blank keys as "-".
    QStringList Keys(const QString &table, int first, int second)
    {
        auto t = OpenTable(table);
        t->SetIndexNr(0);
        QStringList keys;
        for (t->First(); !t->Eof(); t->Next()) {
            const QString key = t->GetFieldPadded(first) + (second ? t->GetFieldPadded(second) : QString());
            keys.append(key.trimmed().isEmpty() ? S("-") : key);
        }
        return keys;
    }
    TAuctionCentreInstallation m_installation;
};

TEST_F(AuctionCentreConversionsTest, WritersChangeOnlyAnExistingCentre)
{
    AddCentre(S("VON   "), S("O"), { { 35, S("   812") } });
    AddCentre(S("FH    "), S("N"), { { 35, S("   700") } });
    EXPECT_TRUE(SetImageServiceEan(S("VON   "), S("O"), S("8713782589916")));
    EXPECT_TRUE(SetImageServiceUser(S("VON   "), S("O"), S("WQK00000")));
    EXPECT_TRUE(SetImageServicePassword(S("VON   "), S("O"), S("geheim")));
    EXPECT_FALSE(SetImageServiceUrl(S("VON   "), S("X"), S("https://elders.example")));
    EXPECT_EQ(GetAuctionCentreImageServiceEan(nullptr, S("VON   "), S("O")), S("8713782589916"));
    EXPECT_EQ(GetAuctionCentreImageServiceUser(nullptr, S("VON   "), S("O")).trimmed(), S("WQK00000"));
    EXPECT_EQ(GetAuctionCentreImageServicePassword(nullptr, S("VON   "), S("O")).trimmed(), S("geheim"));
    EXPECT_EQ(GetAuctionCentreImageServiceUrl(nullptr, S("VON   "), S("O")).trimmed(), S(""));
    EXPECT_EQ(Keys(S("LOCATIE"), 1, 2).size(), 2);

    // The first switch set chooses the field: switches 2 and 8 give 27.
    const bool switches[8] = { false, true, false, false, false, false, false, true };
    SetAuctionCentreSalesMethodEans(nullptr, S("FH    "), S("N"), switches, S("8714231140184"));
    const bool none[8] = {};
    SetAuctionCentreSalesMethodEans(nullptr, S("FH    "), S("N"), none, S("9999999999999"));
    EXPECT_EQ(StoredField(S("LOCATIE"), 2, 27), S("8714231140184"));
    for (int field : { 26, 28, 33 }) {
        EXPECT_EQ(StoredField(S("LOCATIE"), 2, field).trimmed(), S("")) << field;
    }

    auto table = OpenTable(S("LOCATIE"));
    QString auction;
    QString location;
    EXPECT_TRUE(FindAuctionCentreByLinkCode(table.get(), S("   700"), auction, location));
    EXPECT_EQ(auction + location, S("FH    N"));
    EXPECT_FALSE(FindAuctionCentreByLinkCode(table.get(), S("700"), auction, location));
}

TEST_F(AuctionCentreConversionsTest, DeleteTakesLocationsAsPrefixAndPackRemovesBlankRecords)
{
    AddCentre(S("VBA   "), S("A"), { { 3, S("Aalsmeer") } });
    AddCentre(S("VBA   "), S("V"), { { 3, S("Vleuten") } });
    AddCentre(S("      "), S("T"), { { 3, S("Oud") } });
    AddCentre(S("FH    "), S("N"), { { 3, S("Naaldwijk") } });
    AddCentre(S("FH    "), S("B"), { { 3, S("Bleiswijk") } });

    DeleteAuctionCentre(nullptr, nullptr, S("VBA   "), S("V"));
    DeleteAuctionCentre(nullptr, nullptr, S("      "), S("T"));
    EXPECT_EQ(Keys(S("LOCATIE"), 1, 2), QStringList({ S("VBA   A"), S("-"), S("-"), S("FH    N"), S("FH    B") }));
    // A blank location removes every location of the auction.
    DeleteAuctionCentre(nullptr, nullptr, S("FH    "), S(" "));
    EXPECT_EQ(Keys(S("LOCATIE"), 1, 2), QStringList({ S("VBA   A"), S("-"), S("-"), S("-"), S("-") }));

    EXPECT_TRUE(PackAuctionCentreTable(nullptr, nullptr));
    EXPECT_EQ(Keys(S("LOCATIE"), 1, 2), QStringList({ S("VBA   A") }));
    // The indexes were rebuilt with the records.
    EXPECT_EQ(GetAuctionCentreName(nullptr, S("VBA   "), S("A")), S("Aalsmeer"));
    EXPECT_EQ(FindAuctionByLocation(nullptr, nullptr, S("A")), S("VBA   "));
}

TEST_F(AuctionCentreConversionsTest, PackThatCannotHaveTheTableIsReported)
{
    AddCentre(S("FH    "), S("N"));
    AddRecord(S("LOCATIE"), {});
    {
        // Another handle keeps the table open: the pack cannot have it.
        auto holder = OpenTable(S("LOCATIE"));
        EXPECT_FALSE(PackAuctionCentreTable(nullptr, nullptr));
    }
    EXPECT_TRUE(LoggedMessages().join(S("\n")).contains(S("Fout opgetreden bij het packen van de locatietabel")));
    EXPECT_EQ(Keys(S("LOCATIE"), 1, 2), QStringList({ S("FH    N"), S("-") }));
}

TEST_F(AuctionCentreConversionsTest, RheinMaasIsAddedOnceWithOurSupplierIdAndOnePrinter)
{
    AddCentre(S("FH    "), S("N"), { { 21, S("N") } });
    AddRecord(S("DRKGEG"), { { 1, S("   7") }, { 2, S("Laser") } });
    AddRecord(S("DRKGEG"), { { 1, S("  12") }, { 2, S("Etiket") } });
    AddRecord(S("DEFDRUK"), { { 1, S("   7") } });
    SupplierEdiId = S("KWK123");
    TAuctionCentreInstallation installation = AuctionCentreInstallation();
    installation.rheinMaasEdiAddress = S("edi@rm.example");
    SetAuctionCentreInstallation(installation);

    ASSERT_TRUE(AddRheinMaasAuctionCentre(nullptr));
    ASSERT_TRUE(AddRheinMaasAuctionCentre(nullptr));

    EXPECT_EQ(Keys(S("LOCATIE"), 1, 2), QStringList({ S("FH    N"), S("VRM   M") }));
    EXPECT_EQ(StoredField(S("LOCATIE"), 1, 21), S("J"));
    EXPECT_EQ(StoredField(S("LOCATIE"), 2, 5).trimmed(), S("FLOWAV;KWK123"));
    for (int field : { 4, 8, 11 }) {
        EXPECT_EQ(StoredField(S("LOCATIE"), 2, field).trimmed(), S("edi@rm.example")) << field;
    }
    EXPECT_EQ(StoredField(S("LOCATIE"), 2, 12), S("J"));
    EXPECT_EQ(Keys(S("DRKGEG"), 1, 0), QStringList({ S("   7"), S("  12"), S("  13") }));
    EXPECT_EQ(StoredField(S("DRKGEG"), 3, 2).trimmed(), S("Rhein Maas A4"));
    EXPECT_EQ(StoredField(S("DRKGEG"), 3, 9).trimmed(), S("Arial Narrow,48,Normaal"));
}

TEST_F(AuctionCentreConversionsTest, MailboxAddressesAndPlantconnect)
{
    AddCentre(S("FH    "), S("B"));
    AddCentre(S("VON   "), S("O"));
    AddCentre(S("XYZ   "), S("Q"), { { 4, S("eigen@adres.example") } });
    AddRecord(S("BEDRF"), { { 1, S("001") }, { 39, S("   345") } });
    TAuctionCentreInstallation installation = AuctionCentreInstallation();
    const char *addresses[7] = { "n@x.example", "b@x.example", "r@x.example", "e@x.example", "a@x.example",
        "m@x.example", "o@x.example" };
    for (int i = 0; i < 7; ++i) {
        installation.ediAddresses[i] = S(addresses[i]);
    }
    installation.plantconnectImageServiceEan = S("8710000000001");
    SetAuctionCentreInstallation(installation);

    ASSERT_TRUE(SetAuctionCentreEdiAddresses(nullptr));
    EXPECT_EQ(StoredField(S("LOCATIE"), 1, 4).trimmed(), S("b@x.example"));
    for (int field : { 8, 10, 11 }) {
        EXPECT_EQ(StoredField(S("LOCATIE"), 1, field).trimmed(), S("n@x.example")) << field;
        EXPECT_EQ(StoredField(S("LOCATIE"), 2, field).trimmed(), S("o@x.example")) << field;
    }
    EXPECT_EQ(StoredField(S("LOCATIE"), 3, 4).trimmed(), S("eigen@adres.example"));

    ASSERT_TRUE(EnsurePlantconnectAuctionCentre(nullptr));
    ASSERT_TRUE(EnsurePlantconnectAuctionCentre(nullptr));
    EXPECT_EQ(Keys(S("LOCATIE"), 1, 2), QStringList({ S("FH    B"), S("VON   O"), S("XYZ   Q"), S("PLC   P") }));
    EXPECT_EQ(StoredField(S("LOCATIE"), 4, 3).trimmed(), S("Plantconnect"));
    EXPECT_EQ(StoredField(S("LOCATIE"), 4, 13), S("8710000000001"));
    EXPECT_EQ(StoredField(S("LOCATIE"), 4, 21), S("N"));
    EXPECT_EQ(StoredField(S("LOCATIE"), 4, 35), S("   345"));
}

TEST_F(AuctionCentreConversionsTest, EveryStepOnTheCentresIsRegisteredAndRuns)
{
    TVersionConversionRegistry registry;
    RegisterAuctionCentreConversionSteps(registry);
    RegisterAuctionCentreConversionSteps(registry);
    for (const TKnownConversionStep &step : KnownConversionStepTable()) {
        if (step.tables == QStringList({ S("LOCATIE") })) {
            EXPECT_TRUE(registry.Contains(step.name)) << step.name.toStdString();
        }
    }
    AddCentre(S("FH    "), S("N"));
    AddCentre(S("VBA   "), S("V"));
    AddCentre(S("VON   "), S("O"));
    for (const TVersionConversion *step : registry.Steps(TConversionPhase::Convert)) {
        EXPECT_TRUE(step->run()) << step->name.toStdString();
    }
    const QStringList keys = Keys(S("LOCATIE"), 1, 2);
    EXPECT_FALSE(keys.contains(S("VBA   V")));
    EXPECT_TRUE(keys.contains(S("VRM   M")));
    EXPECT_TRUE(keys.contains(S("PLC   P")));
    EXPECT_EQ(GetAuctionCentreImageServiceEan(nullptr, S("FH    "), S("N")), S("8713783803622"));
    EXPECT_EQ(GetAuctionCentreImageServiceUser(nullptr, S("VON   "), S("O")).trimmed(), S("WQK00000"));
    QString ean;
    const bool third[8] = { false, false, true };
    GetAuctionCentreSalesMethodEan(nullptr, S("FH    "), S("N"), third, ean);
    EXPECT_EQ(ean, S("8713783439036"));
}

} // namespace
