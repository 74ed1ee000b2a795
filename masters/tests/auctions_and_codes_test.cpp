// Auctions and auction groups, letter types per auction centre, contact
// persons, registration-code surfaces and the VAT loaders, on real tables.

#include "core/tables/locks_counters.h"
#include "masters/auctions.h"
#include "masters/letter_types.h"
#include "masters/registration_codes.h"
#include "masters/relation_contacts.h"
#include "masters/vat.h"

#include "masters_test_support.h"

namespace {

using namespace masters_test;

using AuctionsTest = MastersTest;

TEST_F(AuctionsTest, SmallAuctionRoutines)
{
    const struct {
        const char *code;
        const char *choiceKey;
        const char *logo;
    } cases[] = {
        { "FH    ", "VERKWZFH", "FH_LOGO.BMP" },
        { "VBA   ", "VERKWZVB", "FH_LOGO.BMP" },
        { "VON   ", "VERKWZVN", "VON_LOGO.BMP" },
        { "VRM   ", "VERKWZVR", "VRM_LOGO.BMP" },
        { "PLC   ", "VERKWZ  ", "" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(GetSalesMethodChoiceKey(S(c.code)), S(c.choiceKey)) << c.code;
        EXPECT_EQ(GetAuctionLogoFile(S(c.code)), *c.logo ? DataDirectory + S(c.logo) : QString()) << c.code;
    }
    EXPECT_EQ(DefaultSalesMethodCode(S("B"), S("   "), S("VBA   ")), S("BB "));
    EXPECT_EQ(DefaultSalesMethodCode(S("B"), S(""), S("FH    ")), S("BB1"));
    EXPECT_EQ(DefaultSalesMethodCode(S("K"), S(""), S("FH    ")), S("KLK"));
    EXPECT_EQ(DefaultSalesMethodCode(S("X"), S(""), S("FH    ")), S(""));
    EXPECT_EQ(DefaultSalesMethodCode(S("X"), S("12"), S("FH    ")), S("KLK"));

    auto centres = OpenTable(S("LOCATIE"));
    QString code, location;
    SplitAuctionKey(*centres, S("FH    N"), code, location);
    EXPECT_EQ(code, S("FH    "));
    EXPECT_EQ(location, S("N"));
}

TEST_F(AuctionsTest, PlantconnectIsAddedOnceAndTheHelpSwitchesRead)
{
    ASSERT_TRUE(EnsurePlantconnectAuction());
    ASSERT_TRUE(EnsurePlantconnectAuction());
    EXPECT_EQ(StoredField(S("VEILING"), 1, 2).trimmed(), S("Plantconnect"));
    EXPECT_EQ(StoredField(S("VEILING"), 2, 1), S("<no record>"));
    AddRecord(S("VEILING"), { { 1, S("VBA   ") }, { 16, S("J") }, { 18, S("J") } });
    std::array<bool, 4> switches {};
    EXPECT_TRUE(GetAuctionOrderHelpSwitches(nullptr, S("VBA"), switches));
    EXPECT_EQ(switches, (std::array<bool, 4> { true, false, true, false }));
    EXPECT_TRUE(GetAuctionOrderHelpSwitches(nullptr, S("PLC   "), switches));
    EXPECT_EQ(switches, (std::array<bool, 4> {}));
    EXPECT_FALSE(GetAuctionOrderHelpSwitches(nullptr, S("XYZ   "), switches));
}

TEST_F(AuctionsTest, GroupLocationsAreConvertedAndFhGroupsCopied)
{
    AddRecord(S("VEILGRP"), { { 1, S("VRM   ") }, { 2, S("010") }, { 3, S("Rozen") } });
    AddRecord(S("VEILGRP"), { { 1, S("PLC   ") }, { 2, S("020") } });
    AddRecord(S("VEILGRP"), { { 1, S("FH    ") }, { 2, S("030") }, { 3, S("Tulpen") }, { 4, S("J") } });
    ASSERT_TRUE(ConvertAuctionGroupLocations());
    ASSERT_TRUE(ConvertAuctionGroupLocations()); // again: the copies are overwritten
    EXPECT_EQ(StoredField(S("VEILGRP"), 1, 6), S("VRM   M"));
    EXPECT_EQ(StoredField(S("VEILGRP"), 2, 5), S(" "));
    EXPECT_EQ(StoredField(S("VEILGRP"), 2, 6), S("PLC    "));
    EXPECT_EQ(StoredField(S("VEILGRP"), 6, 1), S("<no record>"));
    for (const char *location : { "N", "R", "E" }) {
        EXPECT_EQ(GetAuctionGroupDescription(nullptr, S("FH"), S(location), S("030")).trimmed(), S("Tulpen"))
            << location;
        EXPECT_TRUE(IsAuctionGroupFlagSet(nullptr, S("FH    "), S(location), S("030"))) << location;
    }
    EXPECT_TRUE(AuctionGroupExists(nullptr, S("VRM   "), S("M"), S("010")));
    EXPECT_FALSE(AuctionGroupExists(nullptr, S("VRM   "), S("M"), S("011")));
    EXPECT_EQ(GetAuctionGroupDescription(nullptr, S("VRM   "), S("M"), S("011")), S(""));
}

TEST_F(AuctionsTest, GroupImportsAddAndUpdateFromAnUpdateFolder)
{
    // An update folder's VEILGRP, made from the same dictionary.
    const QString folder = m_dir.Root() + S("/UpdateBestanden/");
    QDir().mkpath(folder);
    ASSERT_TRUE(QFile::copy(DataDirectory + S("VEILGRP.DBF"), folder + S("VEILGRP.DBF")));
    for (const QString &f : QDir(DataDirectory).entryList({ S("VEILGRP.*") })) {
        QFile::copy(DataDirectory + f, folder + f);
    }
    {
        auto source = std::make_unique<TDbfTb>();
        source->SetDatabaseName(folder);
        source->SetTableName(S("VEILGRP.DBF"));
        source->Open();
        for (const auto &[group, location, text] :
            { std::tuple { "100", "M", "Nieuw" }, std::tuple { "200", "M", "Bijgewerkt" }, std::tuple { "300", "X", "Andere" } }) {
            source->Append();
            source->SetFieldText(1, S("VRM   "));
            source->SetFieldText(2, S(group));
            source->SetFieldText(3, S(text));
            source->SetFieldText(5, S(location));
            source->Post();
        }
    }
    AddRecord(S("VEILGRP"), { { 1, S("VRM   ") }, { 2, S("200") }, { 3, S("Oud") }, { 5, S("M") }, { 6, S("VRM   M") } });
    ASSERT_TRUE(ImportAuctionGroupsForLocation(folder + S("VEILGRP.DBF"), S("VRM   "), S("M")));
    EXPECT_EQ(GetAuctionGroupDescription(nullptr, S("VRM"), S("M"), S("100")).trimmed(), S("Nieuw"));
    EXPECT_EQ(GetAuctionGroupDescription(nullptr, S("VRM"), S("M"), S("200")).trimmed(), S("Bijgewerkt"));
    EXPECT_FALSE(AuctionGroupExists(nullptr, S("VRM"), S("X"), S("300")));

    ASSERT_TRUE(ImportAuctionGroups(folder + S("VEILGRP.DBF"), S("VRM   ")));
    EXPECT_TRUE(AuctionGroupExists(nullptr, S("VRM"), S("X"), S("300"))); // location copied with the fields
    EXPECT_FALSE(ImportAuctionGroups(m_dir.Root() + S("/Nergens/VEILGRP.DBF"), S("VRM   ")));
}

TEST_F(AuctionsTest, AGroupInUseIsFoundByItsGroupCode)
{
    // A product carries the group code, never the auction code.
    AddRecord(S("VEILGRP"), { { 1, S("FH    ") }, { 2, S("030") }, { 5, S("N") } });
    TStrList pairs;
    auto dbfs = OpenTable(S("DBFS"));
    if (!OpenTable(S("DBFS"))->IsEmpty() && QFileInfo::exists(DataDirectory + S("PROD.DBF"))) {
        AddRecord(S("PROD"), { { 1, S("P1") }, { 56, S("030") } });
        EXPECT_FALSE(MayDeleteAuctionGroup(nullptr, S("030")));
        EXPECT_TRUE(MayDeleteAuctionGroup(nullptr, S("031")));
    } else {
        GTEST_SKIP() << "PROD is not in the dictionary yet";
    }
}

TEST_F(AuctionsTest, LetterTypeOfACompanyAtAnAuctionCentre)
{
    AddRecord(S("LOCBDRBR"), { { 1, S("FH    ") }, { 2, S("N") }, { 3, S("") }, { 4, S("A") } });
    AddRecord(S("LOCBDRBR"), { { 1, S("FH    ") }, { 2, S("N") }, { 3, S("002") }, { 4, S("B") } });
    AddRecord(S("LOCBDRBR"), { { 1, S("VBA   ") }, { 2, S("A") }, { 3, S("") }, { 4, S("C") } });
    AddRecord(S("LOCATIE"), { { 1, S("VRM   ") }, { 2, S("M") }, { 3, S("Rhein Maas") } });
    const struct {
        const char *auction, *location, *company, *code;
    } cases[] = {
        { "FH    ", "N", "002", "B" }, // its own
        { "FH    ", "N", "003", "A" }, // the centre's default
        { "VBA   ", "X", "001", "C" }, // the auction's first record
        { "VRM   ", "M", "001", "" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(GetLetterTypeCode(nullptr, nullptr, false, S(c.auction), S(c.location), S(c.company)), S(c.code))
            << c.auction << c.location << c.company;
    }
    EXPECT_TRUE(LoggedMessages().isEmpty());
    GetLetterTypeCode(nullptr, nullptr, true, S("VRM   "), S("M"), S("001"));
    ASSERT_EQ(LoggedMessages().size(), 1);
    EXPECT_TRUE(LoggedMessages()[0].endsWith(S("Er staat geen brieftype code opgegeven bij veilcentrum Rhein Maas")));
}

// Names are stored upper-cased; a message that gives the name in another
// case, or an EAN code with no name, must find the stored contact instead of
// adding a new one each time.
TEST_F(AuctionsTest, ContactsAreFoundOrAddedUnderTheRelationLock)
{
    EXPECT_EQ(FindOrAddRelationContact(nullptr, S(""), S(""), S("Jan"), S(""), S("")), S(""));
    EXPECT_EQ(FindOrAddRelationContact(nullptr, S("100"), S(""), S(""), S("010"), S("")), S(""));
    EXPECT_TRUE(OpenTable(S("RLCONT"))->IsEmpty() || StoredField(S("RLCONT"), 1, 1).trimmed().isEmpty());

    EXPECT_EQ(FindOrAddRelationContact(nullptr, S("100"), S(""), S("Jan Jansen"), S("0174-1"), S("")), S("     1"));
    EXPECT_EQ(StoredField(S("RLCONT"), 1, 3).trimmed(), S("JAN JANSEN"));
    // Found again by name and telephone, in any case.
    EXPECT_EQ(FindOrAddRelationContact(nullptr, S("100"), S(""), S("jan jansen"), S("0174-1"), S("")), S("     1"));
    // By EAN code: a blank name becomes the unknown contact.
    EXPECT_EQ(FindOrAddRelationContact(nullptr, S("100"), S("8712345678906"), S(""), S(""), S("")), S("     2"));
    EXPECT_EQ(StoredField(S("RLCONT"), 2, 3).trimmed(), S("<<ONBEKENDE CONTACTPERSOON>>"));
    EXPECT_EQ(FindOrAddRelationContact(nullptr, S("100"), S("8712345678906"), S(""), S(""), S("")), S("     2"));
    QString relation, contact;
    EXPECT_TRUE(FindContactByEan(nullptr, S("8712345678906"), relation, contact));
    EXPECT_EQ(relation.trimmed() + S("/") + contact.trimmed(), S("100/2"));

    // While another window holds the relation, nothing is added.
    const int other = NewLockWindowId();
    ASSERT_TRUE(LockTableItem(other, S("RELATIE:100   "), kLockAcquire, false));
    EXPECT_EQ(FindOrAddRelationContact(nullptr, S("100"), S(""), S("Piet"), S(""), S("")), S(""));
    LockTableItem(other, S("RELATIE:100   "), kLockRelease, false);
    EXPECT_EQ(FindOrAddRelationContact(nullptr, S("100"), S(""), S("Piet"), S(""), S("")), S("     3"));
    EXPECT_EQ(FindOrAddRelationContact(nullptr, S("200"), S(""), S("Klaas"), S(""), S("")), S("     1"));
}

TEST_F(AuctionsTest, ContactLookups)
{
    AddRecord(S("RLCONT"), { { 1, S("100") }, { 2, S("     1") }, { 3, S("Jan") }, { 6, S("0174-1") },
                               { 9, S("jan@kweker.example") }, { 13, S("J") }, { 14, S("N") }, { 16, S("J") } });
    AddRecord(S("RLCONT"), { { 1, S("100") }, { 2, S("     2") }, { 3, S("Piet") }, { 9, S("piet@geen") },
                               { 15, S("J") } });
    AddRecord(S("RLCONT"), { { 1, S("100") }, { 2, S("     3") }, { 3, S("Kees") }, { 9, S("kees@a.example") } });
    EXPECT_EQ(GetContactDisplayText(nullptr, S("100"), S("1")), S("Jan  0174-1"));
    EXPECT_EQ(GetContactDisplayText(nullptr, S("100"), S("2")), S("Piet"));
    QStringList addresses, switches;
    CollectContactEmailAddresses(nullptr, nullptr, S("100"), addresses, switches);
    EXPECT_EQ(addresses, QStringList({ S("jan@kweker.example"), S("kees@a.example") }));
    EXPECT_EQ(switches, QStringList({ S("JN"), S("  ") }));
    EXPECT_EQ(GetSendToContact(nullptr, nullptr, S("100")), S("     2"));
    EXPECT_EQ(GetVisitContact(nullptr, nullptr, S("100")), S("     1"));
    EXPECT_EQ(GetVisitContact(nullptr, nullptr, S("200")), S(""));
}

TEST_F(AuctionsTest, SurfaceOnADate)
{
    AddRecord(S("RGCO"), { { 1, S("R1") }, { 2, S("   1") }, { 5, S("10") }, { 6, S("20230101") }, { 7, S("20231231") } });
    AddRecord(S("RGCO"), { { 1, S("R1") }, { 2, S("   2") }, { 5, S("12") }, { 6, S("20240101") } });
    AddRecord(S("RGCO"), { { 1, S("R2") }, { 2, S("   1") }, { 5, S("7") }, { 6, S("20200101") }, { 7, S("00000000") } });
    const struct {
        const char *code, *date;
        double surface;
    } cases[] = {
        { "R1", "20231231", 10 }, { "R1", "20240101", 12 }, { "R1", "20301231", 12 }, { "R1", "20221231", 0 },
        { "R2", "20250101", 7 }, // an end below 1900 is open
        { "R3", "20250101", 0 },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(GetRegistrationCodeSurface(nullptr, S(c.code), S(c.date)), c.surface) << c.code << " " << c.date;
    }
    AddRecord(S("REGCD"), { { 1, S("R1") }, { 3, S("Kas 1") }, { 4, S("001    1") } });
    AddRecord(S("RELREGCD"), { { 1, S("100") }, { 2, S("R1") }, { 3, S("kopie@koper.example") } });
    EXPECT_EQ(GetRegistrationCodeDescription(nullptr, S("R1")).trimmed(), S("Kas 1"));
    EXPECT_EQ(GetRegistrationCodeLocation(nullptr, S("R1")), S("001    1"));
    EXPECT_EQ(GetRelationRegistrationCodeEmail(nullptr, S("100"), S("R1")), S("kopie@koper.example"));
    EXPECT_EQ(GetRelationRegistrationCodeEmail(nullptr, S("100"), S("R2")), S(""));
}

TEST_F(AuctionsTest, VatTariffsAndGroupPercentages)
{
    AddRecord(S("BTWTRF"), { { 1, S("H") }, { 3, S("3") } });
    AddRecord(S("BTWTRF"), { { 1, S("L") }, { 3, S("1") } });
    AddRecord(S("BTWTRF"), { { 1, S("N") }, { 3, S("0") } });
    AddRecord(S("BTWTRF"), { { 1, S("X") }, { 3, S("3") } }); // later in key order: wins position 3
    TStrList tariffs;
    int defaultIndex = 0;
    LoadVatTariffCodes(tariffs, defaultIndex);
    EXPECT_EQ(defaultIndex, 2);
    ASSERT_EQ(tariffs.Count(), 3);
    EXPECT_EQ(tariffs.Get(0), S("L  "));
    EXPECT_EQ(tariffs.Get(1), S(""));
    EXPECT_EQ(tariffs.Get(2), S("X  "));

    AddRecord(S("BTWCODE"), { { 1, S("H") }, { 3, S("21") } });
    AddRecord(S("BTWCODE"), { { 1, S("L") }, { 3, S("9") } });
    AddRecord(S("BTWGRP"), { { 1, S("G1") }, { 3, S("H") }, { 4, S("L") }, { 5, S("") } });
    AddRecord(S("BTWGRP"), { { 1, S("G2") }, { 3, S("Q") }, { 4, S("H") } });
    std::vector<double> p;
    LoadVatGroupPercentages(S("G1"), p);
    EXPECT_EQ(p, (std::vector<double> { 21, 9, 0 }));
    LoadVatGroupPercentages(S("G2"), p);
    EXPECT_EQ(p, (std::vector<double> { 0, 21, 0 }));
    LoadVatGroupPercentages(S("G9"), p);
    EXPECT_EQ(p, (std::vector<double> { 0, 0, 0 }));
}

} // namespace
