// Delivery locations of relations and the fixed locations at the auctions,
// on real tables.

#include "masters/delivery_locations.h"
#include "masters/fixed_locations.h"

#include "relations_test_support.h"

using namespace Qt::StringLiterals;

namespace {

using namespace relations_test;

class LocationsOfRelationsTest : public RelationsTest {
protected:
    // The arguments are not in field order: the two description parts go to fields 4 and 5, the
    // auction centre to field 6.
    void AddFixed(int number, const char *centreNumber, const char *ean, const char *centre, const char *d1,
                  const char *d2)
    {
        AddRecord(u"VSTLOC"_s, {{1, Num(number)}, {2, QString::fromUtf8(centreNumber)}, {3, QString::fromUtf8(ean)}, {4, QString::fromUtf8(d1)}, {5, QString::fromUtf8(d2)},
                                {6, QString::fromUtf8(centre)}, {10, u"528"_s}});
    }
    // Location numbers are three wide, unlike relation numbers, which use the default width of
    // Num. A number of the wrong width would not match the stored key.
    static QString Loc(int n) { return Num(n, 3); }
};

TEST_F(LocationsOfRelationsTest, FixedLocationsByCentreCodeAndEan)
{
    AddFixed(1, "01", "8700000000011", "FH    N", "Hal 1", "Vak A");
    AddFixed(2, "02", "8700000000028", "FH    N", "Hal 2", "Vak B");
    AddFixed(3, "02", "8700000000035", "FH    N", "Hal 3", "Vak C");
    EXPECT_EQ(FindFixedLocation(nullptr, nullptr, u"FH    N"_s, false, QString()), u"8700000000011"_s);
    // Locations 2 and 3 both have centre number 02; the first of them is returned. Without a
    // centre number, as above, the first location of the centre is taken.
    EXPECT_EQ(FindFixedLocation(nullptr, nullptr, u"FH    N"_s, false, u"02"_s), u"8700000000028"_s);
    EXPECT_EQ(FindFixedLocation(nullptr, nullptr, u"FH    N"_s, true, u"09"_s), QString());
    EXPECT_EQ(FindFixedLocation(nullptr, nullptr, u"VBA   A"_s, true, QString()), QString());
    // The two failed lookups, 09 at FH and any location at VBA, log one message each.
    EXPECT_EQ(LoggedMessages().filter(u"kan niet gevonden worden."_s).size(), 2);
    EXPECT_TRUE(LoggedMessages().last().endsWith(u"De veiling met locatie VBA   A kan niet gevonden worden."_s));

    EXPECT_EQ(GetFixedLocationAuctionCentre(nullptr, u"8700000000035"_s), u"FH    N"_s);
    QString number;
    QString description;
    EXPECT_TRUE(FindFixedLocationByEan(nullptr, u"8700000000028"_s, number, description));
    EXPECT_EQ(number, Num(2));
    // The description is made of fields 4 and 5 with two blanks between them.
    EXPECT_EQ(description, u"Hal 2  Vak B"_s);
    EXPECT_FALSE(FindFixedLocationByEan(nullptr, u"1234567890123"_s, number, description));
}

TEST_F(LocationsOfRelationsTest, LocationForAnEanIsMadeOnceOnAFreeNumber)
{
    // The code is stored with its leading zero, in 13 digits. The lookups below pass 12 digits and
    // must still reach this record.
    AddFixed(7, "02", "0870000000001", "FH    N", "Hal 7", "Vak Z");
    // Location 1 was typed in the window; the window's counter is behind.
    AddRecord(u"AFLOC"_s, {{1, Num(5)}, {2, Loc(1)}, {4, u"Eigen adres"_s}, {9, u"S"_s}});

    // A 12-digit code is stored padded and found again.
    const QString made = FindOrAddDeliveryLocationByEan(nullptr, nullptr, Num(5), u"870000000001"_s, u"FH    N"_s, u"N"_s);
    // Number 1 is in use, so the new location gets 2. The same call again returns 2 and adds
    // nothing.
    EXPECT_EQ(made, Loc(2));
    EXPECT_EQ(FindOrAddDeliveryLocationByEan(nullptr, nullptr, Num(5), u"870000000001"_s, u"FH    N"_s, u"N"_s), made);
    // The location code is the number of the fixed location with this EAN, 7, and the description
    // and centre are taken from it too.
    EXPECT_EQ(GetDeliveryLocationCode(nullptr, Num(5), made), Num(7));
    EXPECT_EQ(GetDeliveryLocationDescription(nullptr, Num(5), made).trimmed(), u"Hal 7  Vak Z"_s);
    EXPECT_EQ(GetDeliveryLocationEan(nullptr, Num(5), made), u"0870000000001"_s);
    EXPECT_EQ(GetDeliveryLocationAuctionCentre(nullptr, Num(5), made), u"FH    N"_s);
    // The typed location has S in field 9 and stays the standard; a location made from an EAN does
    // not take that over.
    EXPECT_EQ(GetStandardDeliveryLocation(nullptr, Num(5)), Loc(1));

    // Without a fixed location the code is starred; a relation without
    // locations starts at 1.
    const QString other = FindOrAddDeliveryLocationByEan(nullptr, nullptr, Num(6), u"1111111111111"_s, u"VBA   A"_s, u"J"_s);
    EXPECT_EQ(other, Loc(1));
    EXPECT_EQ(GetDeliveryLocationCode(nullptr, Num(6), other), u"******"_s);
    EXPECT_TRUE(IsAgpPlusLocation(nullptr, Num(6), other));
    // Even the only location of a relation does not become the standard by itself.
    EXPECT_EQ(GetStandardDeliveryLocation(nullptr, Num(6)), QString());

    // A row the tab adds without a number never takes the EAN location's.
    auto table = OpenTable(u"AFLOC"_s);
    TDeliveryLocationRows rows;
    QStringList loaded;
    // The numbers in loaded record what the table held at loading time. The save gets them back
    // along with the rows, so both must come from the same load.
    ASSERT_TRUE(LoadDeliveryLocationRows(*table, Num(5), rows, loaded));
    EXPECT_EQ(loaded, (QStringList{Loc(1), Loc(2)}));
    TStrList added;
    added.Put(4, u"Nieuw"_s);
    rows.rows.push_back(added);
    ASSERT_TRUE(SaveDeliveryLocationRows(nullptr, *table, Num(5), rows, loaded));
    // The save writes the number it chose back into the caller's row: 1 and 2 are taken, so the
    // new row becomes 3.
    EXPECT_EQ(rows.rows.back().Get(2), Loc(3));
    EXPECT_EQ(GetDeliveryLocationEan(nullptr, Num(5), Loc(2)), u"0870000000001"_s);
}

TEST_F(LocationsOfRelationsTest, TabSaveKeepsOneStandardAndDeletesEmptiedRows)
{
    for (int n = 1; n <= 3; ++n) {
        AddRecord(u"AFLOC"_s, {{1, Num(8)}, {2, Loc(n)}, {4, u"Locatie %1"_s.arg(n)}});
    }
    auto table = OpenTable(u"AFLOC"_s);
    TDeliveryLocationRows rows;
    QStringList loaded;
    ASSERT_TRUE(LoadDeliveryLocationRows(*table, Num(8), rows, loaded));
    // The rows are indexed directly below, so a wrong count has to end the test here.
    ASSERT_EQ(rows.rows.size(), 3u);
    rows.rows[0].Put(9, u"x"_s);
    rows.rows[1].Put(4, QString()); // emptied description: the row goes
    rows.rows[2].Put(9, u"S"_s);
    ASSERT_TRUE(SaveDeliveryLocationRows(nullptr, *table, Num(8), rows, loaded));
    // Rows 1 and 3 were both marked in field 9. The first mark wins and is stored as S, whatever
    // character was typed, and the later one is cleared. Row 2 is gone, and row 3 keeps its
    // number.
    EXPECT_EQ(Rows(u"AFLOC"_s, {2, 4, 9}), (QStringList{u"1|Locatie 1|S"_s, u"3|Locatie 3|"_s}));
}

TEST_F(LocationsOfRelationsTest, PlaceholderCleanUpKeepsRealAddresses)
{
    AddRecord(u"AFLOC"_s, {{1, Num(1)}, {2, Loc(1)}, {4, u"<<Onbekende Afleverlocatie>>"_s}, {6, u"<<Onbekend Adres>>"_s},
                           {7, u"<<Onbekende Postcode>>"_s}, {8, u"<<Onbekende Plaats>>"_s}, {11, u"528"_s}});
    AddRecord(u"AFLOC"_s, {{1, Num(2)}, {2, Loc(1)}, {4, u"Kas 2"_s}, {6, u"Dorpsstraat 1"_s}, {7, u"2671 AB"_s},
                           {8, u"Naaldwijk"_s}, {11, u"528"_s}});
    int steps = 0;
    // The result counts the changed records, here one, while the progress callback runs for both
    // records.
    EXPECT_EQ(ClearDeliveryLocationPlaceholders(nullptr, [&](int, int) { ++steps; }), 1);
    EXPECT_EQ(steps, 2);
    // Only the placeholder texts are blanked. The record itself stays, with its number and field
    // 11.
    EXPECT_EQ(Rows(u"AFLOC"_s, {1, 4, 6, 7, 8, 11}),
              (QStringList{u"1|||||528"_s, u"2|Kas 2|Dorpsstraat 1|2671 AB|Naaldwijk|528"_s}));
}

} // namespace
