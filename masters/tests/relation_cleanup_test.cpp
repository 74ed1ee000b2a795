// The duplicate-relation clean-up on a real data directory: unused relations
// go with their dependent records, referenced ones stay, duplicates merge
// into the first of their group and the references follow.

#include "masters/relation_cleanup.h"

#include "relations_test_support.h"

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
        fields[1] = S("001");
        fields[2] = Num(number, 6);
        AddRecord(S("ORDER"), fields);
    }

    bool m_stop = false;
    QStringList m_phases;
    QStringList m_reports;
};

TEST_F(RelationCleanupTest, MergesDuplicatesAndRenumbersTheirOrders)
{
    const QString ean = S("8712345678901");
    AddRelation(1, {{2, S("EERSTE")}, {3, S("Eerste")}, {18, S("KO ")}, {22, ean}, {20, S("   123")}, {45, Num(4)}});
    AddRelation(2, {{2, S("ZKPCODE")}, {3, S("Tweede ZKP")}, {18, S("ZKP")}, {22, ean}});
    AddRelation(3, {{3, S("Ongebruikt")}});
    AddRecord(S("RELMEMO"), {{1, Num(3)}, {2, S("weg")}});
    AddRecord(S("RELMCD"), {{1, Num(3)}, {2, S("WEG")}});
    AddRelation(4, {{3, S("Transporteur")}, {33, S("J")}}); // only the default carrier of 1
    AddRelation(5, {{3, S("Vijf")}, {20, S("   900")}});
    AddRelation(6, {{3, S("Zes")}, {20, S("   900")}});
    AddRecord(S("RLCONT"), {{1, Num(6)}, {2, S("  1")}, {3, S("Contact van zes")}});
    AddOrder(100, {{4, Num(1)}, {5, Num(2)}});
    AddOrder(101, {{4, Num(2)}, {7, Num(2)}});
    AddOrder(102, {{4, Num(5)}, {6, Num(6)}});

    const TRelationCleanupResult result = Run();
    ASSERT_TRUE(result.ran);
    EXPECT_EQ(result.deletedUnused, 1);
    EXPECT_EQ(result.merged, 1);

    EXPECT_EQ(RelationNumbers(), (QStringList{S("1"), S("4"), S("5"), S("6")}));
    // The survivor keeps its number and takes the data of the "ZKP" relation,
    // with the identification numbers the fill phases gave the group.
    EXPECT_EQ(RelationField(1, 3).trimmed(), S("Tweede ZKP"));
    EXPECT_EQ(RelationField(1, 2).trimmed(), S("ZKPCODE"));
    EXPECT_EQ(RelationField(1, 20), S("   123"));
    EXPECT_EQ(RelationField(1, 21), S("   123"));
    EXPECT_EQ(Rows(S("ORDER"), {2, 4, 5, 7}),
              (QStringList{S("100|1|1|"), S("101|1||1"), S("102|5||")}));
    // The unused relation went with its notes and mail codes.
    EXPECT_TRUE(Rows(S("RELMEMO"), {1}).isEmpty());
    EXPECT_TRUE(Rows(S("RELMCD"), {1}).isEmpty());
    // Duplicates with contacts of their own are left alone and reported.
    EXPECT_TRUE(result.skippedGroups.contains(S("5, 6")));
    EXPECT_FALSE(m_reports.isEmpty());
    EXPECT_EQ(Rows(S("RLCONT"), {1, 3}), QStringList{S("6|Contact van zes")});
    EXPECT_EQ(RelationField(6, 21), S("   900"));
    EXPECT_TRUE(m_phases.contains(S("Verzamelen gebruikte relaties uit orders")));
    EXPECT_TRUE(m_phases.contains(S("Omnummeren o.b.v. EAN-nummer")));
}

TEST_F(RelationCleanupTest, StoppedRunDeletesNothing)
{
    AddRelation(1, {{3, S("Ongebruikt")}});
    AddRelation(2, {{3, S("Dubbel")}, {22, S("8712345678901")}});
    AddRelation(3, {{3, S("Dubbel")}, {22, S("8712345678901")}});
    const TRelationCleanupResult result = Run(true);
    EXPECT_TRUE(result.ran);
    EXPECT_EQ(result.deletedUnused + result.merged, 0);
    EXPECT_EQ(RelationNumbers(), (QStringList{S("1"), S("2"), S("3")}));
}

TEST_F(RelationCleanupTest, ReferencesCoverEveryRelationField)
{
    const std::vector<TRelationReference> references = RelationReferences();
    auto has = [&](const char *table, int field) {
        for (const TRelationReference &r : references) {
            if (r.table == S(table) && r.field == field) {
                return true;
            }
        }
        return false;
    };
    for (const auto &[table, field] : std::vector<std::pair<const char *, int>>{
             {"PROD", 21}, {"BEDRF", 39}, {"BEDRF", 55}, {"APERAK", 9}, {"ARCFAK", 4}, {"SBLNK", 7}, {"OVERZK", 7},
             {"OVERZT", 4}, {"LOCATIE", 35}, {"RELATIE", 45}, {"RELATIE", 70}, {"RELATIE", 88}, {"RELATIE", 90}}) {
        EXPECT_TRUE(has(table, field)) << table << " " << field;
    }
}

} // namespace
