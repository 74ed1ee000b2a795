// Delivery locations of relations and the fixed locations at the auctions,
// on real tables.

#include "masters/delivery_locations.h"
#include "masters/fixed_locations.h"

#include "relations_test_support.h"

namespace {

using namespace relations_test;

class LocationsOfRelationsTest : public RelationsTest {
protected:
    void AddFixed(int number, const char *centreNumber, const char *ean, const char *centre, const char *d1,
                  const char *d2)
    {
        AddRecord(S("VSTLOC"), {{1, Num(number)}, {2, S(centreNumber)}, {3, S(ean)}, {4, S(d1)}, {5, S(d2)},
                                {6, S(centre)}, {10, S("528")}});
    }
    static QString Loc(int n) { return Num(n, 3); }
};

TEST_F(LocationsOfRelationsTest, FixedLocationsByCentreCodeAndEan)
{
    AddFixed(1, "01", "8700000000011", "FH    N", "Hal 1", "Vak A");
    AddFixed(2, "02", "8700000000028", "FH    N", "Hal 2", "Vak B");
    AddFixed(3, "02", "8700000000035", "FH    N", "Hal 3", "Vak C");
    EXPECT_EQ(FindFixedLocation(nullptr, nullptr, S("FH    N"), false, QString()), S("8700000000011"));
    EXPECT_EQ(FindFixedLocation(nullptr, nullptr, S("FH    N"), false, S("02")), S("8700000000028"));
    EXPECT_EQ(FindFixedLocation(nullptr, nullptr, S("FH    N"), true, S("09")), QString());
    EXPECT_EQ(FindFixedLocation(nullptr, nullptr, S("VBA   A"), true, QString()), QString());
    EXPECT_EQ(LoggedMessages().filter(S("kan niet gevonden worden.")).size(), 2);
    EXPECT_TRUE(LoggedMessages().last().endsWith(S("De veiling met locatie VBA   A kan niet gevonden worden.")));

    EXPECT_EQ(GetFixedLocationAuctionCentre(nullptr, S("8700000000035")), S("FH    N"));
    QString number;
    QString description;
    EXPECT_TRUE(FindFixedLocationByEan(nullptr, S("8700000000028"), number, description));
    EXPECT_EQ(number, Num(2));
    EXPECT_EQ(description, S("Hal 2  Vak B"));
    EXPECT_FALSE(FindFixedLocationByEan(nullptr, S("1234567890123"), number, description));
}

TEST_F(LocationsOfRelationsTest, LocationForAnEanIsMadeOnceOnAFreeNumber)
{
    AddFixed(7, "02", "0870000000001", "FH    N", "Hal 7", "Vak Z");
    // Location 1 was typed in the window; the window's counter is behind.
    AddRecord(S("AFLOC"), {{1, Num(5)}, {2, Loc(1)}, {4, S("Eigen adres")}, {9, S("S")}});

    // A 12-digit code is stored padded and found again.
    const QString made = FindOrAddDeliveryLocationByEan(nullptr, nullptr, Num(5), S("870000000001"), S("FH    N"), S("N"));
    EXPECT_EQ(made, Loc(2));
    EXPECT_EQ(FindOrAddDeliveryLocationByEan(nullptr, nullptr, Num(5), S("870000000001"), S("FH    N"), S("N")), made);
    EXPECT_EQ(GetDeliveryLocationCode(nullptr, Num(5), made), Num(7));
    EXPECT_EQ(GetDeliveryLocationDescription(nullptr, Num(5), made).trimmed(), S("Hal 7  Vak Z"));
    EXPECT_EQ(GetDeliveryLocationEan(nullptr, Num(5), made), S("0870000000001"));
    EXPECT_EQ(GetDeliveryLocationAuctionCentre(nullptr, Num(5), made), S("FH    N"));
    EXPECT_EQ(GetStandardDeliveryLocation(nullptr, Num(5)), Loc(1));

    // Without a fixed location the code is starred; a relation without
    // locations starts at 1.
    const QString other = FindOrAddDeliveryLocationByEan(nullptr, nullptr, Num(6), S("1111111111111"), S("VBA   A"), S("J"));
    EXPECT_EQ(other, Loc(1));
    EXPECT_EQ(GetDeliveryLocationCode(nullptr, Num(6), other), S("******"));
    EXPECT_TRUE(IsAgpPlusLocation(nullptr, Num(6), other));
    EXPECT_EQ(GetStandardDeliveryLocation(nullptr, Num(6)), QString());

    // A row the tab adds without a number never takes the EAN location's.
    auto table = OpenTable(S("AFLOC"));
    TDeliveryLocationRows rows;
    QStringList loaded;
    ASSERT_TRUE(LoadDeliveryLocationRows(*table, Num(5), rows, loaded));
    EXPECT_EQ(loaded, (QStringList{Loc(1), Loc(2)}));
    TStrList added;
    added.Put(4, S("Nieuw"));
    rows.rows.push_back(added);
    ASSERT_TRUE(SaveDeliveryLocationRows(nullptr, *table, Num(5), rows, loaded));
    EXPECT_EQ(rows.rows.back().Get(2), Loc(3));
    EXPECT_EQ(GetDeliveryLocationEan(nullptr, Num(5), Loc(2)), S("0870000000001"));
}

TEST_F(LocationsOfRelationsTest, TabSaveKeepsOneStandardAndDeletesEmptiedRows)
{
    for (int n = 1; n <= 3; ++n) {
        AddRecord(S("AFLOC"), {{1, Num(8)}, {2, Loc(n)}, {4, S("Locatie %1").arg(n)}});
    }
    auto table = OpenTable(S("AFLOC"));
    TDeliveryLocationRows rows;
    QStringList loaded;
    ASSERT_TRUE(LoadDeliveryLocationRows(*table, Num(8), rows, loaded));
    ASSERT_EQ(rows.rows.size(), 3u);
    rows.rows[0].Put(9, S("x"));
    rows.rows[1].Put(4, QString()); // emptied description: the row goes
    rows.rows[2].Put(9, S("S"));
    ASSERT_TRUE(SaveDeliveryLocationRows(nullptr, *table, Num(8), rows, loaded));
    EXPECT_EQ(Rows(S("AFLOC"), {2, 4, 9}), (QStringList{S("1|Locatie 1|S"), S("3|Locatie 3|")}));
}

TEST_F(LocationsOfRelationsTest, PlaceholderCleanUpKeepsRealAddresses)
{
    AddRecord(S("AFLOC"), {{1, Num(1)}, {2, Loc(1)}, {4, S("<<Onbekende Afleverlocatie>>")}, {6, S("<<Onbekend Adres>>")},
                           {7, S("<<Onbekende Postcode>>")}, {8, S("<<Onbekende Plaats>>")}, {11, S("528")}});
    AddRecord(S("AFLOC"), {{1, Num(2)}, {2, Loc(1)}, {4, S("Kas 2")}, {6, S("Dorpsstraat 1")}, {7, S("2671 AB")},
                           {8, S("Naaldwijk")}, {11, S("528")}});
    int steps = 0;
    EXPECT_EQ(ClearDeliveryLocationPlaceholders(nullptr, [&](int, int) { ++steps; }), 1);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(Rows(S("AFLOC"), {1, 4, 6, 7, 8, 11}),
              (QStringList{S("1|||||528"), S("2|Kas 2|Dorpsstraat 1|2671 AB|Naaldwijk|528")}));
}

} // namespace
