// The relation table of a new data directory and its accessors, finders and
// creators, on real tables.

#include "masters/relation.h"

#include "core/tables/locks_counters.h"

#include "relations_test_support.h"

using namespace Qt::StringLiterals;

namespace {

using namespace relations_test;

class RelationTest : public RelationsTest { };

TEST_F(RelationTest, NewDataDirectoryHasTheRelationTables)
{
    // Field and index counts of the tables as created; a change to one of these table definitions
    // must be followed here.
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
        auto table = OpenTable(QString::fromUtf8(e.table));
        EXPECT_EQ(table->FieldCount(), e.fields);
        EXPECT_EQ(table->IndexCount(), e.indexes);
        EXPECT_LE(table->Engine().RecordLength(), 4000);
    }
    auto relations = OpenTable(u"RELATIE"_s);
    // The index numbers are names, not positions: the table has 18 indexes, yet the numbers run to
    // 33 with gaps. Number 4 is such a gap and selecting it must fail.
    const struct {
        int index;
        const char *expression;
    } indexes[] = {{1, "RLNR"},     {3, "RLEANNR+RLNR"},  {5, "RLADMFH"}, {6, "RLADMVBA"},
                   {10, "RLEANNR"}, {17, "RLADMVON"},     {18, "RLIBSINM+RLNR"},
                   {31, "RLNAAM"},  {32, "RLADMVRM"},    {8, "RLTTR+RLNAAM"},
                   {9, "RLTZB+RLNAAM"}, {33, "RLTKW+RLNAAM"}};
    for (const auto &i : indexes) {
        // Fatal, because after a failed selection the expression compared next would belong to
        // another index.
        ASSERT_TRUE(SelectRelationIndex(*relations, i.index)) << i.index;
        EXPECT_EQ(relations->IndexExpression(), QString::fromUtf8(i.expression));
    }
    EXPECT_FALSE(SelectRelationIndex(*relations, 4));
    // The width of the message counter, 14 digits in the counter test below, and of an EAN number,
    // 13.
    EXPECT_EQ(relations->FieldWidth(24), 14);
    EXPECT_EQ(relations->FieldWidth(22), 13);
}

TEST_F(RelationTest, AccessorsFindTheRelationOnlyByItsStoredNumber)
{
    AddRelation(5, {{2, u"JANSEN"_s}, {3, u"Jansen Bloemen"_s}, {20, u"   123"_s}, {59, u"ibs@x.nl"_s},
                    {66, u"N"_s}, {81, u"geheim"_s}, {35, u"J"_s}});
    auto table = OpenTable(u"RELATIE"_s);
    // Index 31 is in name order, not number order. The accessors have to look up by number through
    // another index and put this one back, which is checked after the calls.
    SelectRelationIndex(*table, 31);
    const QString stored = Num(5);

    // The accessors take an open table or nullptr. The name comes back trimmed, the search code in
    // its full ten positions.
    EXPECT_EQ(GetRelationName(table.get(), stored), u"Jansen Bloemen"_s);
    EXPECT_EQ(GetRelationSearchCode(nullptr, stored), u"JANSEN    "_s);
    EXPECT_EQ(GetRelationAdminNumberFH(nullptr, stored, false), u"   123"_s);
    EXPECT_EQ(GetRelationIbsEmail(nullptr, stored), u"ibs@x.nl"_s);
    EXPECT_EQ(GetCarrierWebServicePassword(nullptr, stored), u"geheim"_s);
    EXPECT_TRUE(IsDecorumRelation(nullptr, stored));
    EXPECT_FALSE(IsRelationField66Set(nullptr, stored));
    EXPECT_TRUE(RelationExists(table.get(), stored));
    // The caller's index is given back.
    EXPECT_EQ(table->IndexName(), u"RELATIE31"_s);

    // Three ways to miss: the right number without its padding, an empty one, and a well-formed
    // one that no relation has. The accessors must not pad for the caller, so "5" does not find
    // relation 5.
    for (const QString &number : {u"5"_s, u""_s, u"     6"_s}) {
        SCOPED_TRACE(number.toStdString());
        EXPECT_EQ(GetRelationName(table.get(), number), QString());
        EXPECT_EQ(GetRelationSearchCode(nullptr, number), QString());
        EXPECT_FALSE(RelationExists(nullptr, number));
        EXPECT_FALSE(IsDecorumRelation(nullptr, number));
        EXPECT_TRUE(IsRelationField66Set(nullptr, number)); // true unless "N"
        EXPECT_EQ(NextRelationSequenceNumber(nullptr, number, 2), u"0"_s);
    }
}

TEST_F(RelationTest, AdministrationNumberWarningsByAuction)
{
    // Has no administration number for any auction, so a known auction gives six blanks and an
    // unknown one, XYZ, an empty string.
    AddRelation(1, {{3, u"Leeg"_s}});
    const QString warning = u"Deze Relatie heeft geen geldig Administratienummer"_s;
    // Aalsmeer never warns; the other auctions warn once when asked.
    EXPECT_EQ(GetRelationAdminNumber(nullptr, Num(1), u"VBA   "_s, true), u"      "_s);
    EXPECT_FALSE(Shown().MessageTexts().contains(warning));
    EXPECT_EQ(GetRelationAdminNumber(nullptr, Num(1), u"FH    "_s, true), u"      "_s);
    // The counts are cumulative over the test. They stay at 1 below because the next call does not
    // ask for a warning and the last one names an unknown auction.
    EXPECT_EQ(Shown().MessageTexts().count(warning), 1);
    EXPECT_EQ(GetRelationAdminNumber(nullptr, Num(1), u"VON   "_s, false), u"      "_s);
    EXPECT_EQ(Shown().MessageTexts().count(warning), 1);
    EXPECT_EQ(GetRelationAdminNumber(nullptr, Num(1), u"XYZ   "_s, true), QString());
    EXPECT_EQ(Shown().MessageTexts().count(warning), 1);
}

TEST_F(RelationTest, FindRelationByAdminNumberAndRole)
{
    // Three relations share number 700 in field 20, so the role and the record order decide
    // between them. Relation 4 has its numbers in fields 48 and 89, which the VON and VRM cases
    // search.
    AddRelation(1, {{18, u"KO "_s}, {20, u"   700"_s}});
    AddRelation(2, {{18, u"ZKP"_s}, {20, u"   700"_s}});
    AddRelation(3, {{18, u"ZKP"_s}, {20, u"   700"_s}});
    AddRelation(4, {{18, u"KO "_s}, {48, u"   800"_s}, {89, u"   900"_s}});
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
    auto table = OpenTable(u"RELATIE"_s);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.admin) + c.auction + c.role);
        EXPECT_EQ(FindRelationByAdminNumber(table.get(), QString::fromUtf8(c.admin), QString::fromUtf8(c.auction), QString::fromUtf8(c.role)), QString::fromUtf8(c.expected));
    }
    // The search needs other indexes for the auctions, yet must hand the table back on the index
    // it had on opening.
    EXPECT_EQ(table->IndexName(), u"RELATIE1"_s);
}

TEST_F(RelationTest, UnknownBuyerIsCreatedOnAFreeNumber)
{
    // The counter lags behind a relation an import wrote with its own number.
    AddRelation(1, {{3, u"Bestaand"_s}});
    auto table = OpenTable(u"RELATIE"_s);
    TStrList work;
    // Without a name the location picks one: "Z" gives the Venlo text. The search code is the
    // start of that name in capitals. Number 1 is taken, so the creator must move on to 2 rather
    // than overwrite the relation there.
    const QString first =
        CreateUnknownBuyerRelation(nullptr, table.get(), work, QString(), u"   321"_s, u"FH    "_s, u"Z"_s, 6);
    EXPECT_EQ(first, Num(2));
    EXPECT_EQ(RelationField(1, 3).trimmed(), u"Bestaand"_s);
    EXPECT_EQ(RelationField(2, 3).trimmed(), u"Onbekende koper Venlo (ZON)"_s);
    EXPECT_EQ(RelationField(2, 2), u"ONBEKENDE "_s);
    EXPECT_EQ(RelationField(2, 20), u"   321"_s);
    EXPECT_EQ(RelationField(2, 30), u"J"_s);

    const QString second =
        CreateUnknownBuyerRelation(nullptr, table.get(), work, u"Koper B"_s, u"   322"_s, u"VBA   "_s, u"B"_s, 6);
    EXPECT_EQ(second, Num(3));
    EXPECT_EQ(RelationField(3, 21), u"      "_s); // Aalsmeer numbers only for location "A"
    EXPECT_EQ(RelationField(3, 3).trimmed(), u"Koper B"_s);
    // A blank administration number creates nothing and gives an empty result; the list of numbers
    // below confirms that no fourth relation was added.
    EXPECT_EQ(CreateUnknownBuyerRelation(nullptr, table.get(), work, QString(), u"  "_s, u"FH    "_s, u"N"_s, 6),
              QString());
    EXPECT_EQ(RelationNumbers(), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
}

TEST_F(RelationTest, RelationFromEanIsCreatedOnceAndNeverOverwritesALiveOne)
{
    // Both types are buyers; the relation made from an EAN number must take the independent one,
    // ZKP.
    AddRelationType("KO ", "NJNNNN");
    AddRelationType("ZKP", "NJJNNN");
    AddRelation(1, {{3, u"Levend"_s}});
    auto table = OpenTable(u"RELATIE"_s);

    // Twelve digits are filled up with a leading zero to the 13 that are stored, which is why the
    // padded form finds the same relation further on.
    const QString made = FindOrCreateRelationByEan(nullptr, table.get(), u"871234567890"_s);
    EXPECT_EQ(made, Num(2));
    EXPECT_EQ(RelationField(1, 3).trimmed(), u"Levend"_s);
    EXPECT_EQ(RelationField(2, 22), u"0871234567890"_s);
    EXPECT_EQ(RelationField(2, 2), u"**********"_s);
    EXPECT_EQ(RelationField(2, 3).trimmed(), u"<<Onbekende Relatie>>"_s);
    EXPECT_EQ(RelationField(2, 18), u"ZKP"_s);
    EXPECT_EQ(RelationField(2, 31), u"J"_s);
    // Unlike the accessors, this call leaves the caller's table on the EAN index, so a caller that
    // relies on another order has to select it again.
    EXPECT_EQ(table->IndexName(), u"RELATIE10"_s);

    // Found again, given short or padded.
    EXPECT_EQ(FindOrCreateRelationByEan(nullptr, table.get(), u"871234567890"_s), made);
    EXPECT_EQ(FindOrCreateRelationByEan(nullptr, table.get(), u"0871234567890"_s), made);
    EXPECT_EQ(RelationNumbers().size(), 2);

    EXPECT_EQ(FindRelationByEan(nullptr, u"0871234567890"_s), made);
    EXPECT_EQ(GetRelationNameByEan(nullptr, u"0871234567890"_s), u"<<Onbekende Relatie>>"_s);
    EXPECT_EQ(GetRelationFieldByEan(nullptr, u"0871234567890"_s, 18), u"ZKP"_s);
    // The table has 102 fields; a field number beyond them gives an empty string instead of an
    // error.
    EXPECT_EQ(GetRelationFieldByEan(nullptr, u"0871234567890"_s, 103), QString());
    const TRelationEanInfo info = GetRelationInfoByEan(nullptr, u"0871234567890"_s);
    EXPECT_EQ(info.number, made);
    // A relation that is found gives its field as stored, here blank; an EAN number without a
    // relation gives "N".
    EXPECT_EQ(info.collect, u" "_s);
    EXPECT_EQ(GetRelationInfoByEan(nullptr, u"1111111111111"_s).collect, u"N"_s);
}

TEST_F(RelationTest, MessageCounterReadsAndTakes)
{
    AddRelation(7, {{3, u"Teller"_s}});
    // The counter as handed out: 14 digits with leading zeros.
    const QString one = QString(13, QLatin1Char('0')) + QLatin1Char('1');
    // Mode 1 reads without writing, so asking twice gives the same number and field 24 stays
    // blank. Mode 2 returns the current number and stores the next one: blank counts as 1, the
    // call returns 1 and leaves "2", and the following call returns 2.
    EXPECT_EQ(NextRelationSequenceNumber(nullptr, Num(7), 1), one);
    EXPECT_EQ(NextRelationSequenceNumber(nullptr, Num(7), 1), one);
    EXPECT_EQ(RelationField(7, 24).trimmed(), QString());
    EXPECT_EQ(NextRelationSequenceNumber(nullptr, Num(7), 2), one);
    EXPECT_EQ(RelationField(7, 24).trimmed(), u"2"_s);
    EXPECT_EQ(NextRelationSequenceNumber(nullptr, Num(7), 2), QString(13, QLatin1Char('0')) + QLatin1Char('2'));
}

TEST_F(RelationTest, AdministrationNumberIsFreeOnlyForItsOwnHolder)
{
    AddRelation(1, {{20, u"   500"_s}});
    // Held in field 21 instead of 20. A number in either field must count as taken for another
    // relation, while its own holder may keep it.
    AddRelation(2, {{21, u"   600"_s}});
    EXPECT_TRUE(IsAdminNumberFree(nullptr, Num(1), u"   500"_s));
    EXPECT_FALSE(IsAdminNumberFree(nullptr, Num(2), u"   500"_s));
    EXPECT_FALSE(IsAdminNumberFree(nullptr, Num(1), u"   600"_s));
    EXPECT_TRUE(IsAdminNumberFree(nullptr, Num(1), u"   999"_s));
}

TEST_F(RelationTest, RelationTypesBySwitches)
{
    // Switches: grower, buyer, independent buyer, supplier, carrier, aanvoerder.
    AddRelationType("KO ", "NJNNNN");
    AddRelationType("KO2", "NJNNNJ");
    AddRelationType("TR ", "NNNNJN");
    AddRelationType("ZKP", "NJJNNN");
    // Five switches are given and the types have six, so KO and KO2 both fit; they differ in the
    // last one, and KO2 is the expected answer. A combination that no type has gives an empty
    // string.
    EXPECT_EQ(FindRelationTypeBySwitches(nullptr, nullptr, false, true, false, false, false), u"KO2"_s);
    EXPECT_EQ(FindRelationTypeBySwitches(nullptr, nullptr, true, true, true, true, true), QString());
    EXPECT_EQ(GetDefaultEanRelationType(nullptr), u"ZKP"_s);
    EXPECT_EQ(GetDefaultRelationType(nullptr), u"KO "_s);
    // The type code may be given without its padding: "TR" finds "TR ".
    EXPECT_EQ(GetRelationTypeSwitches(nullptr, u"TR"_s), u"NNNNJN"_s);
    EXPECT_TRUE(RelationTypeHasAdminNumbers(nullptr, u"TR "_s));
    EXPECT_FALSE(RelationTypeHasAdminNumbers(nullptr, u"   "_s));
}

TEST_F(RelationTest, AddressRecordsAreTrimmedAndCut)
{
    AddRelation(3, {{3, u"  Kweker de Vries"_s}, {4, u"Dorpsstraat 1"_s}, {5, u"2671 AB"_s}, {6, u"Naaldwijk"_s},
                    {49, u"528"_s}, {12, u"info@devries.example.nl"_s}, {74, u"Veilingweg 3"_s}});
    TRelationAddressRecord record;
    GetRelationAddressRecord(nullptr, Num(3), record);
    EXPECT_EQ(record.name, u"Kweker de Vries"_s);
    EXPECT_EQ(record.city, u"Naaldwijk"_s);
    EXPECT_EQ(record.country, u"528"_s);
    // The address has 23 characters and is followed by seven blanks, so unlike the name it is not
    // trimmed.
    EXPECT_EQ(record.email, u"info@devries.example.nl       "_s); // as stored, cut to 30
    // Takes the address from field 74, where the general address record takes field 4.
    GetRelationDeliveryNoteAddressRecord(nullptr, Num(3), record);
    EXPECT_EQ(record.address, u"Veilingweg 3"_s);
    // Reuses the filled record on purpose: for an unknown relation the call must clear it, or the
    // caller would print the previous relation's name.
    GetRelationAddressRecord(nullptr, Num(4), record);
    EXPECT_EQ(record.name, QString());
}

} // namespace
