// The relation table of a new data directory and its accessors, finders and
// creators, on real tables.

#include "masters/relation.h"

#include "core/tables/locks_counters.h"

#include "relations_test_support.h"

namespace {

using namespace relations_test;

class RelationTest : public RelationsTest { };

TEST_F(RelationTest, NewDataDirectoryHasTheRelationTables)
{
    const struct {
        const char *table;
        int fields;
        int indexes;
    } expected[] = {
        {"RELATIE", 102, 18}, {"RELTYP", 8, 1}, {"RELMEMO", 2, 1}, {"RELMCD", 2, 1},
        {"MAILCD", 2, 1},     {"AFLOC", 13, 3}, {"VSTLOC", 13, 3},
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(e.table);
        auto table = OpenTable(S(e.table));
        EXPECT_EQ(table->FieldCount(), e.fields);
        EXPECT_EQ(table->IndexCount(), e.indexes);
        EXPECT_LE(table->Engine().RecordLength(), 4000);
    }
    auto relations = OpenTable(S("RELATIE"));
    const struct {
        int index;
        const char *expression;
    } indexes[] = {{1, "RLNR"},     {3, "RLEANNR+RLNR"},  {5, "RLADMFH"}, {6, "RLADMVBA"},
                   {10, "RLEANNR"}, {17, "RLADMVON"},     {18, "RLIBSINM+RLNR"},
                   {31, "RLNAAM"},  {32, "RLADMVRM"},    {8, "RLTTR+RLNAAM"},
                   {9, "RLTZB+RLNAAM"}, {33, "RLTKW+RLNAAM"}};
    for (const auto &i : indexes) {
        ASSERT_TRUE(SelectRelationIndex(*relations, i.index)) << i.index;
        EXPECT_EQ(relations->IndexExpression(), S(i.expression));
    }
    EXPECT_FALSE(SelectRelationIndex(*relations, 4));
    EXPECT_EQ(relations->FieldWidth(24), 14);
    EXPECT_EQ(relations->FieldWidth(22), 13);
}

TEST_F(RelationTest, AccessorsFindTheRelationOnlyByItsStoredNumber)
{
    AddRelation(5, {{2, S("JANSEN")}, {3, S("Jansen Bloemen")}, {20, S("   123")}, {59, S("ibs@x.nl")},
                    {66, S("N")}, {81, S("geheim")}, {35, S("J")}});
    auto table = OpenTable(S("RELATIE"));
    SelectRelationIndex(*table, 31);
    const QString stored = Num(5);

    EXPECT_EQ(GetRelationName(table.get(), stored), S("Jansen Bloemen"));
    EXPECT_EQ(GetRelationSearchCode(nullptr, stored), S("JANSEN    "));
    EXPECT_EQ(GetRelationAdminNumberFH(nullptr, stored, false), S("   123"));
    EXPECT_EQ(GetRelationIbsEmail(nullptr, stored), S("ibs@x.nl"));
    EXPECT_EQ(GetCarrierWebServicePassword(nullptr, stored), S("geheim"));
    EXPECT_TRUE(IsDecorumRelation(nullptr, stored));
    EXPECT_FALSE(IsRelationField66Set(nullptr, stored));
    EXPECT_TRUE(RelationExists(table.get(), stored));
    // The caller's index is given back.
    EXPECT_EQ(table->IndexName(), S("RELATIE31"));

    for (const QString &number : {S("5"), S(""), S("     6")}) {
        SCOPED_TRACE(number.toStdString());
        EXPECT_EQ(GetRelationName(table.get(), number), QString());
        EXPECT_EQ(GetRelationSearchCode(nullptr, number), QString());
        EXPECT_FALSE(RelationExists(nullptr, number));
        EXPECT_FALSE(IsDecorumRelation(nullptr, number));
        EXPECT_TRUE(IsRelationField66Set(nullptr, number)); // true unless "N"
        EXPECT_EQ(NextRelationSequenceNumber(nullptr, number, 2), S("0"));
    }
}

TEST_F(RelationTest, AdministrationNumberWarningsByAuction)
{
    AddRelation(1, {{3, S("Leeg")}});
    const QString warning = S("Deze Relatie heeft geen geldig Administratienummer");
    // Aalsmeer never warns; the other auctions warn once when asked.
    EXPECT_EQ(GetRelationAdminNumber(nullptr, Num(1), S("VBA   "), true), S("      "));
    EXPECT_FALSE(Shown().MessageTexts().contains(warning));
    EXPECT_EQ(GetRelationAdminNumber(nullptr, Num(1), S("FH    "), true), S("      "));
    EXPECT_EQ(Shown().MessageTexts().count(warning), 1);
    EXPECT_EQ(GetRelationAdminNumber(nullptr, Num(1), S("VON   "), false), S("      "));
    EXPECT_EQ(Shown().MessageTexts().count(warning), 1);
    EXPECT_EQ(GetRelationAdminNumber(nullptr, Num(1), S("XYZ   "), true), QString());
    EXPECT_EQ(Shown().MessageTexts().count(warning), 1);
}

TEST_F(RelationTest, FindRelationByAdminNumberAndRole)
{
    AddRelation(1, {{18, S("KO ")}, {20, S("   700")}});
    AddRelation(2, {{18, S("ZKP")}, {20, S("   700")}});
    AddRelation(3, {{18, S("ZKP")}, {20, S("   700")}});
    AddRelation(4, {{18, S("KO ")}, {48, S("   800")}, {89, S("   900")}});
    const struct {
        const char *admin;
        const char *auction;
        const char *role;
        const char *expected;
    } cases[] = {
        {"   700", "FH    ", "ZKP", "     2"}, // first of the role
        {"   700", "FH    ", "", "     1"},    // first with the number
        {"   700", "FH    ", "AV ", ""},       // none of that role
        {"   800", "VON   ", "", "     4"},
        {"   900", "VRM   ", "KO ", "     4"}, // any other role: the first
        {"   701", "FH    ", "", ""},
        {"   700", "VBA   ", "", ""},
        {"   700", "XX    ", "", ""},
    };
    auto table = OpenTable(S("RELATIE"));
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.admin) + c.auction + c.role);
        EXPECT_EQ(FindRelationByAdminNumber(table.get(), S(c.admin), S(c.auction), S(c.role)), S(c.expected));
    }
    EXPECT_EQ(table->IndexName(), S("RELATIE1"));
}

TEST_F(RelationTest, UnknownBuyerIsCreatedOnAFreeNumber)
{
    // The counter lags behind a relation an import wrote with its own number.
    AddRelation(1, {{3, S("Bestaand")}});
    auto table = OpenTable(S("RELATIE"));
    TStrList work;
    const QString first =
        CreateUnknownBuyerRelation(nullptr, table.get(), work, QString(), S("   321"), S("FH    "), S("Z"), 6);
    EXPECT_EQ(first, Num(2));
    EXPECT_EQ(RelationField(1, 3).trimmed(), S("Bestaand"));
    EXPECT_EQ(RelationField(2, 3).trimmed(), S("Onbekende koper Venlo (ZON)"));
    EXPECT_EQ(RelationField(2, 2), S("ONBEKENDE "));
    EXPECT_EQ(RelationField(2, 20), S("   321"));
    EXPECT_EQ(RelationField(2, 30), S("J"));

    const QString second =
        CreateUnknownBuyerRelation(nullptr, table.get(), work, S("Koper B"), S("   322"), S("VBA   "), S("B"), 6);
    EXPECT_EQ(second, Num(3));
    EXPECT_EQ(RelationField(3, 21), S("      ")); // Aalsmeer numbers only for location "A"
    EXPECT_EQ(RelationField(3, 3).trimmed(), S("Koper B"));
    EXPECT_EQ(CreateUnknownBuyerRelation(nullptr, table.get(), work, QString(), S("  "), S("FH    "), S("N"), 6),
              QString());
    EXPECT_EQ(RelationNumbers(), (QStringList{S("1"), S("2"), S("3")}));
}

TEST_F(RelationTest, RelationFromEanIsCreatedOnceAndNeverOverwritesALiveOne)
{
    AddRelationType("KO ", "NJNNNN");
    AddRelationType("ZKP", "NJJNNN");
    AddRelation(1, {{3, S("Levend")}});
    auto table = OpenTable(S("RELATIE"));

    const QString made = FindOrCreateRelationByEan(nullptr, table.get(), S("871234567890"));
    EXPECT_EQ(made, Num(2));
    EXPECT_EQ(RelationField(1, 3).trimmed(), S("Levend"));
    EXPECT_EQ(RelationField(2, 22), S("0871234567890"));
    EXPECT_EQ(RelationField(2, 2), S("**********"));
    EXPECT_EQ(RelationField(2, 3).trimmed(), S("<<Onbekende Relatie>>"));
    EXPECT_EQ(RelationField(2, 18), S("ZKP"));
    EXPECT_EQ(RelationField(2, 31), S("J"));
    EXPECT_EQ(table->IndexName(), S("RELATIE10"));

    // Found again, given short or padded.
    EXPECT_EQ(FindOrCreateRelationByEan(nullptr, table.get(), S("871234567890")), made);
    EXPECT_EQ(FindOrCreateRelationByEan(nullptr, table.get(), S("0871234567890")), made);
    EXPECT_EQ(RelationNumbers().size(), 2);

    EXPECT_EQ(FindRelationByEan(nullptr, S("0871234567890")), made);
    EXPECT_EQ(GetRelationNameByEan(nullptr, S("0871234567890")), S("<<Onbekende Relatie>>"));
    EXPECT_EQ(GetRelationFieldByEan(nullptr, S("0871234567890"), 18), S("ZKP"));
    EXPECT_EQ(GetRelationFieldByEan(nullptr, S("0871234567890"), 103), QString());
    const TRelationEanInfo info = GetRelationInfoByEan(nullptr, S("0871234567890"));
    EXPECT_EQ(info.number, made);
    EXPECT_EQ(info.collect, S(" "));
    EXPECT_EQ(GetRelationInfoByEan(nullptr, S("1111111111111")).collect, S("N"));
}

TEST_F(RelationTest, MessageCounterReadsAndTakes)
{
    AddRelation(7, {{3, S("Teller")}});
    const QString one = QString(13, QLatin1Char('0')) + QLatin1Char('1');
    EXPECT_EQ(NextRelationSequenceNumber(nullptr, Num(7), 1), one);
    EXPECT_EQ(NextRelationSequenceNumber(nullptr, Num(7), 1), one);
    EXPECT_EQ(RelationField(7, 24).trimmed(), QString());
    EXPECT_EQ(NextRelationSequenceNumber(nullptr, Num(7), 2), one);
    EXPECT_EQ(RelationField(7, 24).trimmed(), S("2"));
    EXPECT_EQ(NextRelationSequenceNumber(nullptr, Num(7), 2), QString(13, QLatin1Char('0')) + QLatin1Char('2'));
}

TEST_F(RelationTest, AdministrationNumberIsFreeOnlyForItsOwnHolder)
{
    AddRelation(1, {{20, S("   500")}});
    AddRelation(2, {{21, S("   600")}});
    EXPECT_TRUE(IsAdminNumberFree(nullptr, Num(1), S("   500")));
    EXPECT_FALSE(IsAdminNumberFree(nullptr, Num(2), S("   500")));
    EXPECT_FALSE(IsAdminNumberFree(nullptr, Num(1), S("   600")));
    EXPECT_TRUE(IsAdminNumberFree(nullptr, Num(1), S("   999")));
}

TEST_F(RelationTest, RelationTypesBySwitches)
{
    // Switches: grower, buyer, independent buyer, supplier, carrier, aanvoerder.
    AddRelationType("KO ", "NJNNNN");
    AddRelationType("KO2", "NJNNNJ");
    AddRelationType("TR ", "NNNNJN");
    AddRelationType("ZKP", "NJJNNN");
    EXPECT_EQ(FindRelationTypeBySwitches(nullptr, nullptr, false, true, false, false, false), S("KO2"));
    EXPECT_EQ(FindRelationTypeBySwitches(nullptr, nullptr, true, true, true, true, true), QString());
    EXPECT_EQ(GetDefaultEanRelationType(nullptr), S("ZKP"));
    EXPECT_EQ(GetDefaultRelationType(nullptr), S("KO "));
    EXPECT_EQ(GetRelationTypeSwitches(nullptr, S("TR")), S("NNNNJN"));
    EXPECT_TRUE(RelationTypeHasAdminNumbers(nullptr, S("TR ")));
    EXPECT_FALSE(RelationTypeHasAdminNumbers(nullptr, S("   ")));
}

TEST_F(RelationTest, AddressRecordsAreTrimmedAndCut)
{
    AddRelation(3, {{3, S("  Kweker de Vries")}, {4, S("Dorpsstraat 1")}, {5, S("2671 AB")}, {6, S("Naaldwijk")},
                    {49, S("528")}, {12, S("info@devries.example.nl")}, {74, S("Veilingweg 3")}});
    TRelationAddressRecord record;
    GetRelationAddressRecord(nullptr, Num(3), record);
    EXPECT_EQ(record.name, S("Kweker de Vries"));
    EXPECT_EQ(record.city, S("Naaldwijk"));
    EXPECT_EQ(record.country, S("528"));
    EXPECT_EQ(record.email, S("info@devries.example.nl       ")); // as stored, cut to 30
    GetRelationDeliveryNoteAddressRecord(nullptr, Num(3), record);
    EXPECT_EQ(record.address, S("Veilingweg 3"));
    GetRelationAddressRecord(nullptr, Num(4), record);
    EXPECT_EQ(record.name, QString());
}

} // namespace
