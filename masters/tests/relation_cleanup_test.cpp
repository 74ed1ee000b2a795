// The duplicate-relation clean-up on a real data directory: unused relations
// go with their dependent records, referenced ones stay, duplicates merge
// into the first of their group and the references follow.

#include "masters/relation_cleanup.h"

#include "relations_test_support.h"

using namespace Qt::StringLiterals;

namespace {

using namespace relations_test;

class RelationCleanupTest : public RelationsTest {
protected:
    TRelationCleanupResult Run(bool stop = false)
    {
        m_stop = stop;
        TRelationCleanupHooks hooks;
        hooks.phase = [this](const QString &text) { m_phases.append(text); };
        hooks.report = [this](const QString &text) { m_reports.append(text); };
        hooks.stop = &m_stop;
        return RemoveDuplicateRelations(nullptr, hooks);
    }
    void AddOrder(int number, std::map<int, QString> fields)
    {
        fields[1] = u"001"_s;
        fields[2] = Num(number, 6);
        AddRecord(u"ORDER"_s, fields);
    }

    bool m_stop = false;
    QStringList m_phases;
    QStringList m_reports;
};

TEST_F(RelationCleanupTest, MergesDuplicatesAndRenumbersTheirOrders)
{
    const QString ean = u"8712345678901"_s;
    AddRelation(1, {{2, u"EERSTE"_s}, {3, u"Eerste"_s}, {18, u"KO "_s}, {22, ean}, {20, u"   123"_s}, {45, Num(4)}});
    AddRelation(2, {{2, u"ZKPCODE"_s}, {3, u"Tweede ZKP"_s}, {18, u"ZKP"_s}, {22, ean}});
    AddRelation(3, {{3, u"Ongebruikt"_s}});
    AddRecord(u"RELMEMO"_s, {{1, Num(3)}, {2, u"weg"_s}});
    AddRecord(u"RELMCD"_s, {{1, Num(3)}, {2, u"WEG"_s}});
    AddRelation(4, {{3, u"Transporteur"_s}, {33, u"J"_s}}); // only the default carrier of 1
    AddRelation(5, {{3, u"Vijf"_s}, {20, u"   900"_s}});
    AddRelation(6, {{3, u"Zes"_s}, {20, u"   900"_s}});
    AddRecord(u"RLCONT"_s, {{1, Num(6)}, {2, u"  1"_s}, {3, u"Contact van zes"_s}});
    AddOrder(100, {{4, Num(1)}, {5, Num(2)}});
    AddOrder(101, {{4, Num(2)}, {7, Num(2)}});
    AddOrder(102, {{4, Num(5)}, {6, Num(6)}});
    // A saved overview selection of two relations: field 7 is how many it
    // holds, not a relation, and must not follow relation 2 to 1.
    AddRecord(u"OVERZK"_s, {{1, Num(1, 6)}, {2, u"Twee kopers"_s}, {7, Num(2, 5)}});

    const TRelationCleanupResult result = Run();
    ASSERT_TRUE(result.ran);
    EXPECT_EQ(Rows(u"OVERZK"_s, {1, 7}), QStringList{u"1|2"_s});
    EXPECT_EQ(result.deletedUnused, 1);
    EXPECT_EQ(result.merged, 1);

    EXPECT_EQ(RelationNumbers(), (QStringList{u"1"_s, u"4"_s, u"5"_s, u"6"_s}));
    // The survivor keeps its number and takes the data of the "ZKP" relation,
    // with the identification numbers the fill phases gave the group.
    EXPECT_EQ(RelationField(1, 3).trimmed(), u"Tweede ZKP"_s);
    EXPECT_EQ(RelationField(1, 2).trimmed(), u"ZKPCODE"_s);
    EXPECT_EQ(RelationField(1, 20), u"   123"_s);
    EXPECT_EQ(RelationField(1, 21), u"   123"_s);
    EXPECT_EQ(Rows(u"ORDER"_s, {2, 4, 5, 7}),
              (QStringList{u"100|1|1|"_s, u"101|1||1"_s, u"102|5||"_s}));
    // The unused relation went with its notes and mail codes.
    EXPECT_TRUE(Rows(u"RELMEMO"_s, {1}).isEmpty());
    EXPECT_TRUE(Rows(u"RELMCD"_s, {1}).isEmpty());
    // Duplicates with contacts of their own are left alone and reported.
    EXPECT_TRUE(result.skippedGroups.contains(u"5, 6"_s));
    EXPECT_FALSE(m_reports.isEmpty());
    EXPECT_EQ(Rows(u"RLCONT"_s, {1, 3}), QStringList{u"6|Contact van zes"_s});
    EXPECT_EQ(RelationField(6, 21), u"   900"_s);
    EXPECT_TRUE(m_phases.contains(u"Verzamelen gebruikte relaties uit orders"_s));
    EXPECT_TRUE(m_phases.contains(u"Omnummeren o.b.v. EAN-nummer"_s));
}

// The relations of a saved overview selection are OVERZS lines of kind
// "R" (overview, kind, running number, key); a merge must carry them to the
// survivor, or the selection editor drops the merged relation on loading.
// A selection that already holds the survivor keeps one line of it, the
// running numbers stay 1..n (the overviews test line 1 to know a kind is
// selected) and OVERZK field 7 stays the count of its "R" lines.
TEST_F(RelationCleanupTest, MergeCarriesTheRelationLinesOfSavedOverviewSelections)
{
    AddRelation(1, {{3, u"Blijft"_s}});
    AddRelation(2, {{3, u"Gaat op in 1"_s}});
    AddRelation(3, {{3, u"Derde"_s}});
    auto line = [&](int overview, const char *kind, int sequence, const QString &key) {
        AddRecord(u"OVERZS"_s, {{1, Num(overview, 6)}, {2, QString::fromLatin1(kind)}, {3, Num(sequence, 4)}, {4, key}});
    };
    // Selection 1 holds 2 only; selection 2 holds 2, 3 and 1 (the survivor
    // after the merged one); selection 3 holds 3 and products keyed "2".
    AddRecord(u"OVERZK"_s, {{1, Num(1, 6)}, {2, u"Alleen twee"_s}, {7, Num(1, 5)}});
    line(1, "R", 1, Num(2));
    AddRecord(u"OVERZK"_s, {{1, Num(2, 6)}, {2, u"Drie kopers"_s}, {7, Num(3, 5)}, {8, Num(1, 5)}});
    line(2, "R", 1, Num(2));
    line(2, "R", 2, Num(3));
    line(2, "R", 3, Num(1));
    line(2, "P", 1, u"2"_s);
    AddRecord(u"OVERZK"_s, {{1, Num(3, 6)}, {2, u"Geen twee"_s}, {7, Num(1, 5)}});
    line(3, "R", 1, Num(3));
    line(3, "P", 1, Num(2));

    ASSERT_EQ(MergeRelationInto(nullptr, u"2"_s, u"1"_s, {}), TRelationMergeOutcome::Merged);

    QStringList lines = Rows(u"OVERZS"_s, {1, 2, 3, 4});
    lines.sort();
    EXPECT_EQ(lines, (QStringList{u"1|R|1|1"_s, u"2|P|1|2"_s, u"2|R|1|1"_s, u"2|R|2|3"_s, u"3|P|1|2"_s,
                                  u"3|R|1|3"_s}));
    EXPECT_EQ(Rows(u"OVERZK"_s, {1, 7, 8}), (QStringList{u"1|1|"_s, u"2|2|1"_s, u"3|1|"_s}));
    // The key keeps the relation number's stored form, as the editor writes it.
    auto overviewLines = OpenTable(u"OVERZS"_s);
    QStringList relationKeys;
    for (overviewLines->SetIndexNr(0), overviewLines->First(); !overviewLines->Eof(); overviewLines->Next()) {
        if (overviewLines->GetFieldPadded(2) == u"R"_s) {
            relationKeys.append(overviewLines->GetFieldPadded(4).left(6));
        }
    }
    relationKeys.sort();
    EXPECT_EQ(relationKeys, (QStringList{Num(1), Num(1), Num(3), Num(3)}));
}

// An order names relations beyond its buyer and transporters: the
// transhipment (43), further relation (49), consignor (72), principal (78)
// and payer (79). A relation used only in one of them is in use.
TEST_F(RelationCleanupTest, ARelationUsedOnlyInAnOrdersOtherRelationFieldsStays)
{
    AddRelation(1, {{3, u"Koper"_s}});
    AddRelation(2, {{3, u"Alleen afzender"_s}});
    AddRelation(3, {{3, u"Alleen overslag"_s}});
    AddRelation(4, {{3, u"Alleen vervolgrelatie"_s}});
    AddRelation(5, {{3, u"Alleen opdrachtgever"_s}});
    AddRelation(6, {{3, u"Alleen betaler"_s}});
    AddRelation(7, {{3, u"Ongebruikt"_s}});
    AddRecord(u"RELMEMO"_s, {{1, Num(2)}, {2, u"blijft"_s}});
    AddOrder(100, {{4, Num(1)}, {72, Num(2)}});
    AddOrder(101, {{4, Num(1)}, {43, Num(3)}, {49, Num(4)}, {78, Num(5)}, {79, Num(6)}});

    const TRelationCleanupResult result = Run();
    ASSERT_TRUE(result.ran);
    EXPECT_EQ(result.deletedUnused, 1);
    EXPECT_EQ(RelationNumbers(), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s}));
    EXPECT_EQ(Rows(u"RELMEMO"_s, {1, 2}), QStringList{u"2|blijft"_s});
}

TEST_F(RelationCleanupTest, StoppedRunDeletesNothing)
{
    AddRelation(1, {{3, u"Ongebruikt"_s}});
    AddRelation(2, {{3, u"Dubbel"_s}, {22, u"8712345678901"_s}});
    AddRelation(3, {{3, u"Dubbel"_s}, {22, u"8712345678901"_s}});
    const TRelationCleanupResult result = Run(true);
    EXPECT_TRUE(result.ran);
    EXPECT_EQ(result.deletedUnused + result.merged, 0);
    EXPECT_EQ(RelationNumbers(), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
}

TEST_F(RelationCleanupTest, ReferencesCoverEveryRelationField)
{
    const std::vector<TRelationReference> references = RelationReferences();
    auto has = [&](const char *table, int field) {
        for (const TRelationReference &r : references) {
            if (r.table == QString::fromUtf8(table) && r.field == field) {
                return true;
            }
        }
        return false;
    };
    for (const auto &[table, field] : std::vector<std::pair<const char *, int>>{
             {"PROD", 21}, {"BEDRF", 39}, {"BEDRF", 55}, {"APERAK", 9}, {"ARCFAK", 4}, {"SBLNK", 7},
             {"OVERZT", 4}, {"LOCATIE", 35}, {"RELATIE", 45}, {"RELATIE", 70}, {"RELATIE", 88}, {"RELATIE", 90}}) {
        EXPECT_TRUE(has(table, field)) << table << " " << field;
    }
    // The overview selections hold their relations in lines of their own;
    // field 7 of the selection is the count of them.
    EXPECT_FALSE(has("OVERZK", 7));
    // The received order's field 32 is its test flag, no relation.
    EXPECT_TRUE(has("FEORD", 23));
    EXPECT_TRUE(has("FEORD", 50));
    EXPECT_FALSE(has("FEORD", 32));
}

} // namespace
