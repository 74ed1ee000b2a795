// Auctions and auction groups, letter types per auction centre, contact
// persons, registration-code surfaces and the VAT loaders, on real tables.

#include "core/tables/locks_counters.h"
#include "masters/auctions.h"
#include "masters/letter_types.h"
#include "masters/registration_codes.h"
#include "masters/relation_contacts.h"
#include "masters/vat.h"

#include "masters_test_support.h"

using namespace Qt::StringLiterals;

namespace {

using namespace masters_test;

using AuctionsTest = MastersTest;

// Checks fixed answers per auction code, without adding a record. Codes are passed at their full
// width of six characters, blanks included.
TEST_F(AuctionsTest, SmallAuctionRoutines)
{
    // The choice keys are eight characters wide: an auction without a suffix of its own, here PLC,
    // gets VERKWZ and two blanks, so the blanks in the expected text count.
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
        EXPECT_EQ(GetSalesMethodChoiceKey(QString::fromUtf8(c.code)), QString::fromUtf8(c.choiceKey)) << c.code;
        // An empty logo text in the table stands for no logo. The expected value is then an empty
        // string and not the bare data directory, which a plain concatenation would give.
        EXPECT_EQ(GetAuctionLogoFile(QString::fromUtf8(c.code)), *c.logo ? DataDirectory + QString::fromUtf8(c.logo) : QString()) << c.code;
    }
    // The two B cases differ in the auction and also in the second argument, three blanks against
    // an empty text. With X an empty second argument gives no code at all, while 12 gives KLK.
    EXPECT_EQ(DefaultSalesMethodCode(u"B"_s, u"   "_s, u"VBA   "_s), u"BB "_s);
    EXPECT_EQ(DefaultSalesMethodCode(u"B"_s, u""_s, u"FH    "_s), u"BB1"_s);
    EXPECT_EQ(DefaultSalesMethodCode(u"K"_s, u""_s, u"FH    "_s), u"KLK"_s);
    EXPECT_EQ(DefaultSalesMethodCode(u"X"_s, u""_s, u"FH    "_s), u""_s);
    EXPECT_EQ(DefaultSalesMethodCode(u"X"_s, u"12"_s, u"FH    "_s), u"KLK"_s);

    auto centres = OpenTable(u"LOCATIE"_s);
    QString code, location;
    // The key is the six-character auction code with the location directly behind it, so "FH    N"
    // splits after the sixth character. The code keeps its padding and can be compared with field
    // 1 as stored.
    SplitAuctionKey(*centres, u"FH    N"_s, code, location);
    EXPECT_EQ(code, u"FH    "_s);
    EXPECT_EQ(location, u"N"_s);
}

TEST_F(AuctionsTest, PlantconnectIsAddedOnceAndTheHelpSwitchesRead)
{
    ASSERT_TRUE(EnsurePlantconnectAuction());
    // The second call must succeed without adding anything: record 1 holds the auction and record
    // 2 still reads as "<no record>".
    ASSERT_TRUE(EnsurePlantconnectAuction());
    EXPECT_EQ(StoredField(u"VEILING"_s, 1, 2).trimmed(), u"Plantconnect"_s);
    EXPECT_EQ(StoredField(u"VEILING"_s, 2, 1), u"<no record>"_s);
    // Only fields 16 and 18 are set, and the switches at index 0 and 2 come back true. The gaps
    // between them show that a blank field reads as false and that the order is kept.
    AddRecord(u"VEILING"_s, { { 1, u"VBA   "_s }, { 16, u"J"_s }, { 18, u"J"_s } });
    std::array<bool, 4> switches {};
    EXPECT_TRUE(GetAuctionOrderHelpSwitches(nullptr, u"VBA"_s, switches));
    EXPECT_EQ(switches, (std::array<bool, 4> { true, false, true, false }));
    // The array still holds the true values of VBA here. Plantconnect has no switches set, so the
    // call has to overwrite all four; leaving the array alone would hand the caller another
    // auction's settings.
    EXPECT_TRUE(GetAuctionOrderHelpSwitches(nullptr, u"PLC   "_s, switches));
    EXPECT_EQ(switches, (std::array<bool, 4> {}));
    EXPECT_FALSE(GetAuctionOrderHelpSwitches(nullptr, u"XYZ   "_s, switches));
}

// The conversion gives each group a location in field 5 and a key of auction plus location in
// field 6. An FH group has to become available at N, R and E, with its description and flag.
TEST_F(AuctionsTest, GroupLocationsAreConvertedAndFhGroupsCopied)
{
    AddRecord(u"VEILGRP"_s, { { 1, u"VRM   "_s }, { 2, u"010"_s }, { 3, u"Rozen"_s } });
    AddRecord(u"VEILGRP"_s, { { 1, u"PLC   "_s }, { 2, u"020"_s } });
    AddRecord(u"VEILGRP"_s, { { 1, u"FH    "_s }, { 2, u"030"_s }, { 3, u"Tulpen"_s }, { 4, u"J"_s } });
    ASSERT_TRUE(ConvertAuctionGroupLocations());
    ASSERT_TRUE(ConvertAuctionGroupLocations()); // again: the copies are overwritten
    EXPECT_EQ(StoredField(u"VEILGRP"_s, 1, 6), u"VRM   M"_s);
    // PLC has no location letter: field 5 stays one blank, and the key in field 6 is still seven
    // characters long, the last one blank.
    EXPECT_EQ(StoredField(u"VEILGRP"_s, 2, 5), u" "_s);
    EXPECT_EQ(StoredField(u"VEILGRP"_s, 2, 6), u"PLC    "_s);
    // Five records are the limit even after two runs: VRM, PLC and FH at three locations. The
    // original FH record therefore serves as one of the three, and only two are added.
    EXPECT_EQ(StoredField(u"VEILGRP"_s, 6, 1), u"<no record>"_s);
    for (const char *location : { "N", "R", "E" }) {
        EXPECT_EQ(GetAuctionGroupDescription(nullptr, u"FH"_s, QString::fromUtf8(location), u"030"_s).trimmed(), u"Tulpen"_s)
            << location;
        EXPECT_TRUE(IsAuctionGroupFlagSet(nullptr, u"FH    "_s, QString::fromUtf8(location), u"030"_s)) << location;
    }
    EXPECT_TRUE(AuctionGroupExists(nullptr, u"VRM   "_s, u"M"_s, u"010"_s));
    EXPECT_FALSE(AuctionGroupExists(nullptr, u"VRM   "_s, u"M"_s, u"011"_s));
    EXPECT_EQ(GetAuctionGroupDescription(nullptr, u"VRM   "_s, u"M"_s, u"011"_s), u""_s);
}

// Runs both imports on the same source of three VRM groups: first limited to location M, then for
// the whole auction. The order matters, because the second import brings in group 300, which the
// first must leave out.
TEST_F(AuctionsTest, GroupImportsAddAndUpdateFromAnUpdateFolder)
{
    // An update folder's VEILGRP, made from the same dictionary.
    const QString folder = m_dir.Root() + u"/UpdateBestanden/"_s;
    QDir().mkpath(folder);
    // The copy is taken before this test adds group 200 to its own table, so the source does not
    // contain the old text.
    ASSERT_TRUE(QFile::copy(DataDirectory + u"VEILGRP.DBF"_s, folder + u"VEILGRP.DBF"_s));
    // Brings along the files that belong to the table under other extensions. QFile::copy does not
    // overwrite, so the DBF copied above is simply refused here and the result is not checked.
    for (const QString &f : QDir(DataDirectory).entryList({ u"VEILGRP.*"_s })) {
        QFile::copy(DataDirectory + f, folder + f);
    }
    {
        // The table object lives only in this block, so it is gone before the import opens the
        // same file.
        auto source = std::make_unique<TDbfTb>();
        source->SetDatabaseName(folder);
        source->SetTableName(u"VEILGRP.DBF"_s);
        source->Open();
        for (const auto &[group, location, text] :
            { std::tuple { "100", "M", "Nieuw" }, std::tuple { "200", "M", "Bijgewerkt" }, std::tuple { "300", "X", "Andere" } }) {
            source->Append();
            source->SetFieldText(1, u"VRM   "_s);
            source->SetFieldText(2, QString::fromUtf8(group));
            source->SetFieldText(3, QString::fromUtf8(text));
            source->SetFieldText(5, QString::fromUtf8(location));
            source->Post();
        }
    }
    // Group 200 already exists at M with another text, so the import has to update it, while group
    // 100 has to be added.
    AddRecord(u"VEILGRP"_s, { { 1, u"VRM   "_s }, { 2, u"200"_s }, { 3, u"Oud"_s }, { 5, u"M"_s }, { 6, u"VRM   M"_s } });
    ASSERT_TRUE(ImportAuctionGroupsForLocation(folder + u"VEILGRP.DBF"_s, u"VRM   "_s, u"M"_s));
    EXPECT_EQ(GetAuctionGroupDescription(nullptr, u"VRM"_s, u"M"_s, u"100"_s).trimmed(), u"Nieuw"_s);
    EXPECT_EQ(GetAuctionGroupDescription(nullptr, u"VRM"_s, u"M"_s, u"200"_s).trimmed(), u"Bijgewerkt"_s);
    EXPECT_FALSE(AuctionGroupExists(nullptr, u"VRM"_s, u"X"_s, u"300"_s));

    ASSERT_TRUE(ImportAuctionGroups(folder + u"VEILGRP.DBF"_s, u"VRM   "_s));
    EXPECT_TRUE(AuctionGroupExists(nullptr, u"VRM"_s, u"X"_s, u"300"_s)); // location copied with the fields
    // A source file that does not exist makes the import return false.
    EXPECT_FALSE(ImportAuctionGroups(m_dir.Root() + u"/Nergens/VEILGRP.DBF"_s, u"VRM   "_s));
}

TEST_F(AuctionsTest, AGroupInUseIsFoundByItsGroupCode)
{
    // A product carries the group code, never the auction code.
    AddRecord(u"VEILGRP"_s, { { 1, u"FH    "_s }, { 2, u"030"_s }, { 5, u"N"_s } });
    TStrList pairs;
    auto dbfs = OpenTable(u"DBFS"_s);
    // The default dictionary defines PROD: a missing table is a fault of the
    // dictionary, not a case to pass over.
    ASSERT_FALSE(OpenTable(u"DBFS"_s)->IsEmpty());
    ASSERT_TRUE(QFileInfo::exists(DataDirectory + u"PROD.DBF"_s)) << "PROD is not in the dictionary";
    AddRecord(u"PROD"_s, { { 1, u"P1"_s }, { 56, u"030"_s } });
    // The call passes a group code and no auction, so a product with 030 in field 56 blocks the
    // deletion whichever auction the group belongs to.
    EXPECT_FALSE(MayDeleteAuctionGroup(nullptr, u"030"_s));
    EXPECT_TRUE(MayDeleteAuctionGroup(nullptr, u"031"_s));
}

// The code is looked for in steps: the company's own record, then the centre's record with a blank
// company, then a record of the same auction at another location, and otherwise an empty text.
TEST_F(AuctionsTest, LetterTypeOfACompanyAtAnAuctionCentre)
{
    AddRecord(u"LOCBDRBR"_s, { { 1, u"FH    "_s }, { 2, u"N"_s }, { 3, u""_s }, { 4, u"A"_s } });
    AddRecord(u"LOCBDRBR"_s, { { 1, u"FH    "_s }, { 2, u"N"_s }, { 3, u"002"_s }, { 4, u"B"_s } });
    AddRecord(u"LOCBDRBR"_s, { { 1, u"VBA   "_s }, { 2, u"A"_s }, { 3, u""_s }, { 4, u"C"_s } });
    // This centre has a name but no letter type at all. The name is needed for the logged message
    // at the end.
    AddRecord(u"LOCATIE"_s, { { 1, u"VRM   "_s }, { 2, u"M"_s }, { 3, u"Rhein Maas"_s } });
    const struct {
        const char *auction, *location, *company, *code;
    } cases[] = {
        { "FH    ", "N", "002", "B" }, // its own
        { "FH    ", "N", "003", "A" }, // the centre's default
        { "VBA   ", "X", "001", "C" }, // the auction's first record
        { "VRM   ", "M", "001", "" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(GetLetterTypeCode(nullptr, nullptr, false, QString::fromUtf8(c.auction), QString::fromUtf8(c.location), QString::fromUtf8(c.company)), QString::fromUtf8(c.code))
            << c.auction << c.location << c.company;
    }
    // The loop passed false as third argument, so even the VRM case without a code logged nothing.
    // The same lookup with true must add exactly one message.
    EXPECT_TRUE(LoggedMessages().isEmpty());
    GetLetterTypeCode(nullptr, nullptr, true, u"VRM   "_s, u"M"_s, u"001"_s);
    ASSERT_EQ(LoggedMessages().size(), 1);
    EXPECT_TRUE(LoggedMessages()[0].endsWith(u"Er staat geen brieftype code opgegeven bij veilcentrum Rhein Maas"_s));
}

// Names are stored upper-cased; a message that gives the name in another
// case, or an EAN code with no name, must find the stored contact instead of
// adding a new one each time.
TEST_F(AuctionsTest, ContactsAreFoundOrAddedUnderTheRelationLock)
{
    EXPECT_EQ(FindOrAddRelationContact(nullptr, u""_s, u""_s, u"Jan"_s, u""_s, u""_s), u""_s);
    // A telephone number alone is not enough to add a contact; without a name there has to be an
    // EAN code.
    EXPECT_EQ(FindOrAddRelationContact(nullptr, u"100"_s, u""_s, u""_s, u"010"_s, u""_s), u""_s);
    EXPECT_TRUE(OpenTable(u"RLCONT"_s)->IsEmpty() || StoredField(u"RLCONT"_s, 1, 1).trimmed().isEmpty());

    // The contact number comes back right-aligned in six characters, so callers must not compare
    // it with a plain "1".
    EXPECT_EQ(FindOrAddRelationContact(nullptr, u"100"_s, u""_s, u"Jan Jansen"_s, u"0174-1"_s, u""_s), u"     1"_s);
    EXPECT_EQ(StoredField(u"RLCONT"_s, 1, 3).trimmed(), u"JAN JANSEN"_s);
    // Found again by name and telephone, in any case.
    EXPECT_EQ(FindOrAddRelationContact(nullptr, u"100"_s, u""_s, u"jan jansen"_s, u"0174-1"_s, u""_s), u"     1"_s);
    // By EAN code: a blank name becomes the unknown contact.
    EXPECT_EQ(FindOrAddRelationContact(nullptr, u"100"_s, u"8712345678906"_s, u""_s, u""_s, u""_s), u"     2"_s);
    EXPECT_EQ(StoredField(u"RLCONT"_s, 2, 3).trimmed(), u"<<ONBEKENDE CONTACTPERSOON>>"_s);
    // The placeholder contact is found again by its EAN code, so repeated messages without a name
    // do not pile up new records.
    EXPECT_EQ(FindOrAddRelationContact(nullptr, u"100"_s, u"8712345678906"_s, u""_s, u""_s, u""_s), u"     2"_s);
    QString relation, contact;
    EXPECT_TRUE(FindContactByEan(nullptr, u"8712345678906"_s, relation, contact));
    EXPECT_EQ(relation.trimmed() + u"/"_s + contact.trimmed(), u"100/2"_s);

    // While another window holds the relation, nothing is added.
    const int other = NewLockWindowId();
    // The lock item contains the relation number padded to six characters. It must match the text
    // the routine itself locks, or the two would not block each other.
    ASSERT_TRUE(LockTableItem(other, u"RELATIE:100   "_s, kLockAcquire, false));
    EXPECT_EQ(FindOrAddRelationContact(nullptr, u"100"_s, u""_s, u"Piet"_s, u""_s, u""_s), u""_s);
    LockTableItem(other, u"RELATIE:100   "_s, kLockRelease, false);
    // The refused attempt used up no number, so Piet becomes contact 3 once the lock is released.
    EXPECT_EQ(FindOrAddRelationContact(nullptr, u"100"_s, u""_s, u"Piet"_s, u""_s, u""_s), u"     3"_s);
    // Contact numbers are counted per relation: the first contact of 200 is 1 again.
    EXPECT_EQ(FindOrAddRelationContact(nullptr, u"200"_s, u""_s, u"Klaas"_s, u""_s, u""_s), u"     1"_s);
}

TEST_F(AuctionsTest, ContactLookups)
{
    AddRecord(u"RLCONT"_s, { { 1, u"100"_s }, { 2, u"     1"_s }, { 3, u"Jan"_s }, { 6, u"0174-1"_s },
                               { 9, u"jan@kweker.example"_s }, { 13, u"J"_s }, { 14, u"N"_s }, { 16, u"J"_s } });
    AddRecord(u"RLCONT"_s, { { 1, u"100"_s }, { 2, u"     2"_s }, { 3, u"Piet"_s }, { 9, u"piet@geen"_s },
                               { 15, u"J"_s } });
    AddRecord(u"RLCONT"_s, { { 1, u"100"_s }, { 2, u"     3"_s }, { 3, u"Kees"_s }, { 9, u"kees@a.example"_s } });
    // Name and telephone are joined by two blanks; without a telephone, as for contact 2, the
    // blanks are left out too. The contact number may be given without its leading blanks.
    EXPECT_EQ(GetContactDisplayText(nullptr, u"100"_s, u"1"_s), u"Jan  0174-1"_s);
    EXPECT_EQ(GetContactDisplayText(nullptr, u"100"_s, u"2"_s), u"Piet"_s);
    QStringList addresses, switches;
    CollectContactEmailAddresses(nullptr, nullptr, u"100"_s, addresses, switches);
    // The address of contact 2, which has no dot after the @, is left out. Both lists skip it, so
    // an index still points to the same contact in each.
    EXPECT_EQ(addresses, QStringList({ u"jan@kweker.example"_s, u"kees@a.example"_s }));
    // Each entry joins fields 13 and 14 of a contact. Unset fields stay as blanks, which keeps the
    // text two characters long.
    EXPECT_EQ(switches, QStringList({ u"JN"_s, u"  "_s }));
    // Field 15 marks this contact and field 16 the one for visits. Contact 2 is returned although
    // its address was left out of the list above.
    EXPECT_EQ(GetSendToContact(nullptr, nullptr, u"100"_s), u"     2"_s);
    EXPECT_EQ(GetVisitContact(nullptr, nullptr, u"100"_s), u"     1"_s);
    EXPECT_EQ(GetVisitContact(nullptr, nullptr, u"200"_s), u""_s);
}

TEST_F(AuctionsTest, SurfaceOnADate)
{
    // Both ends of a period count: 20231231 still gives 10, and 20240101 gives 12. The second
    // record has no end date, so it also covers 2030, while a date before the first start gives 0.
    AddRecord(u"RGCO"_s, { { 1, u"R1"_s }, { 2, u"   1"_s }, { 5, u"10"_s }, { 6, u"20230101"_s }, { 7, u"20231231"_s } });
    AddRecord(u"RGCO"_s, { { 1, u"R1"_s }, { 2, u"   2"_s }, { 5, u"12"_s }, { 6, u"20240101"_s } });
    AddRecord(u"RGCO"_s, { { 1, u"R2"_s }, { 2, u"   1"_s }, { 5, u"7"_s }, { 6, u"20200101"_s }, { 7, u"00000000"_s } });
    const struct {
        const char *code, *date;
        double surface;
    } cases[] = {
        { "R1", "20231231", 10 }, { "R1", "20240101", 12 }, { "R1", "20301231", 12 }, { "R1", "20221231", 0 },
        { "R2", "20250101", 7 }, // an end below 1900 is open
        { "R3", "20250101", 0 },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(GetRegistrationCodeSurface(nullptr, QString::fromUtf8(c.code), QString::fromUtf8(c.date)), c.surface) << c.code << " " << c.date;
    }
    AddRecord(u"REGCD"_s, { { 1, u"R1"_s }, { 3, u"Kas 1"_s }, { 4, u"001    1"_s } });
    AddRecord(u"RELREGCD"_s, { { 1, u"100"_s }, { 2, u"R1"_s }, { 3, u"kopie@koper.example"_s } });
    EXPECT_EQ(GetRegistrationCodeDescription(nullptr, u"R1"_s).trimmed(), u"Kas 1"_s);
    EXPECT_EQ(GetRegistrationCodeLocation(nullptr, u"R1"_s), u"001    1"_s);
    EXPECT_EQ(GetRelationRegistrationCodeEmail(nullptr, u"100"_s, u"R1"_s), u"kopie@koper.example"_s);
    EXPECT_EQ(GetRelationRegistrationCodeEmail(nullptr, u"100"_s, u"R2"_s), u""_s);
}

TEST_F(AuctionsTest, VatTariffsAndGroupPercentages)
{
    // Field 3 is the position in the list, counted from 1, so L with 1 lands at index 0. N with
    // position 0 is not listed.
    AddRecord(u"BTWTRF"_s, { { 1, u"H"_s }, { 3, u"3"_s } });
    AddRecord(u"BTWTRF"_s, { { 1, u"L"_s }, { 3, u"1"_s } });
    AddRecord(u"BTWTRF"_s, { { 1, u"N"_s }, { 3, u"0"_s } });
    AddRecord(u"BTWTRF"_s, { { 1, u"X"_s }, { 3, u"3"_s } }); // later in key order: wins position 3
    TStrList tariffs;
    int defaultIndex = 0;
    LoadVatTariffCodes(tariffs, defaultIndex);
    EXPECT_EQ(defaultIndex, 2);
    ASSERT_EQ(tariffs.Count(), 3);
    EXPECT_EQ(tariffs.Get(0), u"L  "_s);
    // No tariff has position 2. The gap is kept as an empty entry, so that the index still equals
    // the position minus one.
    EXPECT_EQ(tariffs.Get(1), u""_s);
    EXPECT_EQ(tariffs.Get(2), u"X  "_s);

    AddRecord(u"BTWCODE"_s, { { 1, u"H"_s }, { 3, u"21"_s } });
    AddRecord(u"BTWCODE"_s, { { 1, u"L"_s }, { 3, u"9"_s } });
    // Fields 3 to 5 of a group name VAT codes, and each is replaced by the percentage of that
    // code: H, L and blank give 21, 9 and 0.
    AddRecord(u"BTWGRP"_s, { { 1, u"G1"_s }, { 3, u"H"_s }, { 4, u"L"_s }, { 5, u""_s } });
    AddRecord(u"BTWGRP"_s, { { 1, u"G2"_s }, { 3, u"Q"_s }, { 4, u"H"_s } });
    std::vector<double> p;
    LoadVatGroupPercentages(u"G1"_s, p);
    EXPECT_EQ(p, (std::vector<double> { 21, 9, 0 }));
    // The same vector is passed again and must be refilled, not extended. The unknown code Q gives
    // 0 in its own place, so 21 stays second.
    LoadVatGroupPercentages(u"G2"_s, p);
    EXPECT_EQ(p, (std::vector<double> { 0, 21, 0 }));
    // An unknown group still yields three zeros, which also clears the values of G2.
    LoadVatGroupPercentages(u"G9"_s, p);
    EXPECT_EQ(p, (std::vector<double> { 0, 0, 0 }));
}

} // namespace
