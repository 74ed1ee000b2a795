// Auction centres: the writers of the data conversions, the removal and
// pack of centres, and the conversion steps that add or fill centres.

#include "masters/auction_centre_conversions.h"
#include "masters/auction_centres.h"

#include "core/data_version_update.h"
#include "core/settings_file.h"

#include "masters_test_support.h"

using namespace Qt::StringLiterals;

namespace {

using namespace masters_test;

// Fills a small centre table, runs the writers, the removal, the pack and the conversion steps on
// it, and compares the stored fields and the order of the records. Keys are written at full width,
// six characters for the auction and one for the location, because lookups compare them with their
// blanks. The conversions take addresses and codes from installation settings shared by the whole
// process, so the fixture saves these beforehand and puts them back afterwards. Steps that add
// something are called twice, to show that a repeated conversion adds nothing more.
class AuctionCentreConversionsTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        m_installation = AuctionCentreInstallation();
    }
    // Puts back what tests change outside the data directory. It runs after a failed test too, so
    // the next test does not start with changed addresses or another supplier id.
    void TearDown() override
    {
        SetAuctionCentreInstallation(m_installation);
        SupplierEdiId = u"WQK"_s;
        MastersTest::TearDown();
    }
    // The map is taken by value, so the two key fields can be added without touching the caller's
    // map. They replace a field 1 or 2 given in it.
    void AddCentre(const QString &auction, const QString &location, std::map<int, QString> fields = {})
    {
        fields[1] = auction;
        fields[2] = location;
        AddRecord(u"LOCATIE"_s, fields);
    }
    // The keys of the records of a table in record order; blank keys as "-".
    QStringList Keys(const QString &table, int first, int second)
    {
        auto t = OpenTable(table);
        // Index 0 gives the records in the order they are stored, so a test can see which place a
        // removed record had.
        t->SetIndexNr(0);
        QStringList keys;
        for (t->First(); !t->Eof(); t->Next()) {
            // A second field of 0 means that the key is a single field, as with the printer
            // numbers of DRKGEG.
            const QString key = t->GetFieldPadded(first) + (second ? t->GetFieldPadded(second) : QString());
            keys.append(key.trimmed().isEmpty() ? u"-"_s : key);
        }
        return keys;
    }
    TAuctionCentreInstallation m_installation;
};

// A writer returns true when it found the centre. For an unknown one it returns false and adds no
// record, so the table still has two at the end.
TEST_F(AuctionCentreConversionsTest, WritersChangeOnlyAnExistingCentre)
{
    AddCentre(u"VON   "_s, u"O"_s, { { 35, u"   812"_s } });
    AddCentre(u"FH    "_s, u"N"_s, { { 35, u"   700"_s } });
    EXPECT_TRUE(SetImageServiceEan(u"VON   "_s, u"O"_s, u"8713782589916"_s));
    EXPECT_TRUE(SetImageServiceUser(u"VON   "_s, u"O"_s, u"WQK00000"_s));
    EXPECT_TRUE(SetImageServicePassword(u"VON   "_s, u"O"_s, u"geheim"_s));
    EXPECT_FALSE(SetImageServiceUrl(u"VON   "_s, u"X"_s, u"https://elders.example"_s));
    EXPECT_EQ(GetAuctionCentreImageServiceEan(nullptr, u"VON   "_s, u"O"_s), u"8713782589916"_s);
    EXPECT_EQ(GetAuctionCentreImageServiceUser(nullptr, u"VON   "_s, u"O"_s).trimmed(), u"WQK00000"_s);
    EXPECT_EQ(GetAuctionCentreImageServicePassword(nullptr, u"VON   "_s, u"O"_s).trimmed(), u"geheim"_s);
    // The refused address for location X may not have landed at location O of the same auction.
    EXPECT_EQ(GetAuctionCentreImageServiceUrl(nullptr, u"VON   "_s, u"O"_s).trimmed(), u""_s);
    EXPECT_EQ(Keys(u"LOCATIE"_s, 1, 2).size(), 2);

    // The first switch set chooses the field: switches 2 and 8 give 27.
    const bool switches[8] = { false, true, false, false, false, false, false, true };
    SetAuctionCentreSalesMethodEans(nullptr, u"FH    "_s, u"N"_s, switches, u"8714231140184"_s);
    // With no switch set there is no field to choose, so this call writes nothing and the code of
    // the call before it stays.
    const bool none[8] = {};
    SetAuctionCentreSalesMethodEans(nullptr, u"FH    "_s, u"N"_s, none, u"9999999999999"_s);
    EXPECT_EQ(StoredField(u"LOCATIE"_s, 2, 27), u"8714231140184"_s);
    // The field is 25 plus the number of the switch: switch 2 gives 27, and switch 8 would have
    // given 33. Fields 26 and 28 are the neighbours an error of one would hit.
    for (int field : { 26, 28, 33 }) {
        EXPECT_EQ(StoredField(u"LOCATIE"_s, 2, field).trimmed(), u""_s) << field;
    }

    auto table = OpenTable(u"LOCATIE"_s);
    QString auction;
    QString location;
    // The code is compared at its full width of six: "   700" finds the centre and "700" does not.
    EXPECT_TRUE(FindAuctionCentreByLinkCode(table.get(), u"   700"_s, auction, location));
    EXPECT_EQ(auction + location, u"FH    N"_s);
    EXPECT_FALSE(FindAuctionCentreByLinkCode(table.get(), u"700"_s, auction, location));
}

// Removing a centre blanks its record and leaves it in its place, seen as "-" in the key list. The
// pack is what really takes such records out.
TEST_F(AuctionCentreConversionsTest, DeleteTakesLocationsAsPrefixAndPackRemovesBlankRecords)
{
    AddCentre(u"VBA   "_s, u"A"_s, { { 3, u"Aalsmeer"_s } });
    AddCentre(u"VBA   "_s, u"V"_s, { { 3, u"Vleuten"_s } });
    AddCentre(u"      "_s, u"T"_s, { { 3, u"Oud"_s } });
    AddCentre(u"FH    "_s, u"N"_s, { { 3, u"Naaldwijk"_s } });
    AddCentre(u"FH    "_s, u"B"_s, { { 3, u"Bleiswijk"_s } });

    DeleteAuctionCentre(nullptr, nullptr, u"VBA   "_s, u"V"_s);
    // A blank auction is a key like any other here: it removes the record with location T and
    // leaves the other auctions alone.
    DeleteAuctionCentre(nullptr, nullptr, u"      "_s, u"T"_s);
    EXPECT_EQ(Keys(u"LOCATIE"_s, 1, 2), QStringList({ u"VBA   A"_s, u"-"_s, u"-"_s, u"FH    N"_s, u"FH    B"_s }));
    // A blank location removes every location of the auction.
    DeleteAuctionCentre(nullptr, nullptr, u"FH    "_s, u" "_s);
    EXPECT_EQ(Keys(u"LOCATIE"_s, 1, 2), QStringList({ u"VBA   A"_s, u"-"_s, u"-"_s, u"-"_s, u"-"_s }));

    // Four of the five records are blank by now, so one is left after the pack.
    EXPECT_TRUE(PackAuctionCentreTable(nullptr, nullptr));
    EXPECT_EQ(Keys(u"LOCATIE"_s, 1, 2), QStringList({ u"VBA   A"_s }));
    // The indexes were rebuilt with the records.
    EXPECT_EQ(GetAuctionCentreName(nullptr, u"VBA   "_s, u"A"_s), u"Aalsmeer"_s);
    EXPECT_EQ(FindAuctionByLocation(nullptr, nullptr, u"A"_s), u"VBA   "_s);
}

TEST_F(AuctionCentreConversionsTest, PackThatCannotHaveTheTableIsReported)
{
    AddCentre(u"FH    "_s, u"N"_s);
    // An empty record gives the pack something to remove, so finding it again below proves that
    // nothing was packed.
    AddRecord(u"LOCATIE"_s, {});
    {
        // Another handle keeps the table open: the pack cannot have it.
        auto holder = OpenTable(u"LOCATIE"_s);
        // The holder lives until the end of the block. The pack has to report failure by its
        // return value and a log line, without throwing.
        EXPECT_FALSE(PackAuctionCentreTable(nullptr, nullptr));
    }
    EXPECT_TRUE(LoggedMessages().join(u"\n"_s).contains(u"Fout opgetreden bij het packen van de locatietabel"_s));
    // A failed pack leaves both records in their old order.
    EXPECT_EQ(Keys(u"LOCATIE"_s, 1, 2), QStringList({ u"FH    N"_s, u"-"_s }));
}

TEST_F(AuctionCentreConversionsTest, RheinMaasIsAddedOnceWithOurSupplierIdAndOnePrinter)
{
    AddCentre(u"FH    "_s, u"N"_s, { { 21, u"N"_s } });
    // The numbers are right-aligned in four positions. The new printer gets the highest number
    // plus one: after 7 and 12 that is 13, stored as "  13".
    AddRecord(u"DRKGEG"_s, { { 1, u"   7"_s }, { 2, u"Laser"_s } });
    AddRecord(u"DRKGEG"_s, { { 1, u"  12"_s }, { 2, u"Etiket"_s } });
    AddRecord(u"DEFDRUK"_s, { { 1, u"   7"_s } });
    SupplierEdiId = u"KWK123"_s;
    // A changed copy is set back as a whole, so the settings not named here keep their values.
    TAuctionCentreInstallation installation = AuctionCentreInstallation();
    installation.rheinMaasEdiAddress = u"edi@rm.example"_s;
    SetAuctionCentreInstallation(installation);

    ASSERT_TRUE(AddRheinMaasAuctionCentre(nullptr));
    // The second call has to succeed as well, and may add neither a second centre nor a second
    // printer. The exact key lists below would show either.
    ASSERT_TRUE(AddRheinMaasAuctionCentre(nullptr));

    EXPECT_EQ(Keys(u"LOCATIE"_s, 1, 2), QStringList({ u"FH    N"_s, u"VRM   M"_s }));
    // The conversion also touches centres that were there already: field 21 of FH N went in as N
    // and comes out as J.
    EXPECT_EQ(StoredField(u"LOCATIE"_s, 1, 21), u"J"_s);
    // The supplier id set above comes after the semicolon, so it is read when the centre is added.
    EXPECT_EQ(StoredField(u"LOCATIE"_s, 2, 5).trimmed(), u"FLOWAV;KWK123"_s);
    for (int field : { 4, 8, 11 }) {
        EXPECT_EQ(StoredField(u"LOCATIE"_s, 2, field).trimmed(), u"edi@rm.example"_s) << field;
    }
    EXPECT_EQ(StoredField(u"LOCATIE"_s, 2, 12), u"J"_s);
    EXPECT_EQ(Keys(u"DRKGEG"_s, 1, 0), QStringList({ u"   7"_s, u"  12"_s, u"  13"_s }));
    EXPECT_EQ(StoredField(u"DRKGEG"_s, 3, 2).trimmed(), u"Rhein Maas A4"_s);
    EXPECT_EQ(StoredField(u"DRKGEG"_s, 3, 9).trimmed(), u"Arial Narrow,48,Normaal"_s);
}

TEST_F(AuctionCentreConversionsTest, MailboxAddressesAndPlantconnect)
{
    AddCentre(u"FH    "_s, u"B"_s);
    AddCentre(u"VON   "_s, u"O"_s);
    AddCentre(u"XYZ   "_s, u"Q"_s, { { 4, u"eigen@adres.example"_s } });
    AddRecord(u"BEDRF"_s, { { 1, u"001"_s }, { 39, u"   345"_s } });
    TAuctionCentreInstallation installation = AuctionCentreInstallation();
    const char *addresses[7] = { "n@x.example", "b@x.example", "r@x.example", "e@x.example", "a@x.example",
        "m@x.example", "o@x.example" };
    // Each address starts with a different letter, so a stored field shows which entry it came
    // from. FH B gets entry 1 in field 4 and entry 0 in fields 8, 10 and 11; VON O gets entry 6 in
    // those three.
    for (int i = 0; i < 7; ++i) {
        installation.ediAddresses[i] = QString::fromUtf8(addresses[i]);
    }
    installation.plantconnectImageServiceEan = u"8710000000001"_s;
    SetAuctionCentreInstallation(installation);

    ASSERT_TRUE(SetAuctionCentreEdiAddresses(nullptr));
    EXPECT_EQ(StoredField(u"LOCATIE"_s, 1, 4).trimmed(), u"b@x.example"_s);
    for (int field : { 8, 10, 11 }) {
        EXPECT_EQ(StoredField(u"LOCATIE"_s, 1, field).trimmed(), u"n@x.example"_s) << field;
        EXPECT_EQ(StoredField(u"LOCATIE"_s, 2, field).trimmed(), u"o@x.example"_s) << field;
    }
    // A centre the conversion does not know keeps the address it had.
    EXPECT_EQ(StoredField(u"LOCATIE"_s, 3, 4).trimmed(), u"eigen@adres.example"_s);

    ASSERT_TRUE(EnsurePlantconnectAuctionCentre(nullptr));
    ASSERT_TRUE(EnsurePlantconnectAuctionCentre(nullptr));
    EXPECT_EQ(Keys(u"LOCATIE"_s, 1, 2), QStringList({ u"FH    B"_s, u"VON   O"_s, u"XYZ   Q"_s, u"PLC   P"_s }));
    EXPECT_EQ(StoredField(u"LOCATIE"_s, 4, 3).trimmed(), u"Plantconnect"_s);
    EXPECT_EQ(StoredField(u"LOCATIE"_s, 4, 13), u"8710000000001"_s);
    EXPECT_EQ(StoredField(u"LOCATIE"_s, 4, 21), u"N"_s);
    // The link code of the new centre is taken from field 39 of the company record added above.
    EXPECT_EQ(StoredField(u"LOCATIE"_s, 4, 35), u"   345"_s);
}

TEST_F(AuctionCentreConversionsTest, EveryStepOnTheCentresIsRegisteredAndRuns)
{
    TVersionConversionRegistry registry;
    RegisterAuctionCentreConversionSteps(registry);
    // Registering twice on one registry has to be possible; the checks and the run below come
    // after the second time.
    RegisterAuctionCentreConversionSteps(registry);
    for (const TKnownConversionStep &step : KnownConversionStepTable()) {
        // Looks at steps that work on LOCATIE alone. A step that names further tables is not
        // required to be registered here.
        if (step.tables == QStringList({ u"LOCATIE"_s })) {
            EXPECT_TRUE(registry.Contains(step.name)) << step.name.toStdString();
        }
    }
    // These centres have to be there before the steps run, because the writers change existing
    // records and do not add them.
    AddCentre(u"FH    "_s, u"N"_s);
    AddCentre(u"VBA   "_s, u"V"_s);
    AddCentre(u"VON   "_s, u"O"_s);
    // Runs the steps in the order the registry gives them, on one and the same table, so a step
    // sees what the earlier ones left.
    for (const TVersionConversion *step : registry.Steps(TConversionPhase::Convert)) {
        EXPECT_TRUE(step->run()) << step->name.toStdString();
    }
    const QStringList keys = Keys(u"LOCATIE"_s, 1, 2);
    EXPECT_FALSE(keys.contains(u"VBA   V"_s));
    EXPECT_TRUE(keys.contains(u"VRM   M"_s));
    EXPECT_TRUE(keys.contains(u"PLC   P"_s));
    EXPECT_EQ(GetAuctionCentreImageServiceEan(nullptr, u"FH    "_s, u"N"_s), u"8713783803622"_s);
    EXPECT_EQ(GetAuctionCentreImageServiceUser(nullptr, u"VON   "_s, u"O"_s).trimmed(), u"WQK00000"_s);
    QString ean;
    // The entries not given are false, so the third switch is the one set, which by the rule above
    // means field 28.
    const bool third[8] = { false, false, true };
    GetAuctionCentreSalesMethodEan(nullptr, u"FH    "_s, u"N"_s, third, ean);
    EXPECT_EQ(ean, u"8713783439036"_s);
}

} // namespace
