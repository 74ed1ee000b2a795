// The auction-group rules of a product: which rule gives a line its group,
// and how the tab's rows are loaded, copied, renumbered and stored.

#include "core/tables/dbf_table.h"
#include "products/product_auction_groups.h"
#include "products/tests/products_test_support.h"

using namespace Qt::StringLiterals;

using namespace products_test;
namespace gf = product_auction_group_fields;

namespace {

// Checks the auction-group rules against stored PRODVG records. AddRule writes rules straight into
// the table, after which either DetermineLineAuctionGroup is asked for the group of the sample
// line, or a TProductAuctionGroupRules object loads, copies, saves or deletes them. Stored then
// reads the table back, so a save is judged by what it left behind and not by the rows in memory.
// A test lets go of its own table handle before it calls Stored, which opens another.
class ProductAuctionGroupsTest : public ProductsTest {
protected:
    void AddRule(const char *product, int sequence, std::map<int, QString> fields)
    {
        fields[gf::kProduct] = Nr(product);
        // Right-aligned in three positions, so that sequences compared as text keep their numeric
        // order: "  2" sorts before " 10", while "2" would sort after "10".
        fields[gf::kSequence] = PadLeft(QString::number(sequence), 3, QLatin1Char(' '));
        AddRecord(u"PRODVG"_s, fields);
    }
    // Sequence:group of every stored rule of the product, in index order.
    QString Stored(const char *product)
    {
        auto table = OpenTable(u"PRODVG"_s);
        table->SetIndexNr(1);
        QStringList parts;
        for (table->First(); !table->Eof(); table->Next()) {
            if (table->GetFieldPadded(gf::kProduct) == Nr(product)) {
                parts << TrimBoth(table->GetFieldPadded(gf::kSequence)) + u":"_s
                        + TrimBoth(table->GetFieldPadded(gf::kGroup));
            }
        }
        return parts.join(u","_s);
    }
    static TLineAuctionGroupQuery Line()
    {
        TLineAuctionGroupQuery line;
        line.product = u"7"_s;
        line.quality = u"A1"_s;
        line.salesMethod = u"KLK"_s;
        line.auctionCentre = u"FH    A"_s;
        // Codes and values pair up by position: S20 has 070 and S05 has A1, which is no number.
        line.codes = { u"S20"_s, u"S05"_s, QString(), QString(), QString() };
        line.values = { u"070"_s, u"A1"_s, QString(), QString(), QString() };
        line.carts = u"1"_s;
        line.packages = u"20"_s;
        return line;
    }
};

TEST_F(ProductAuctionGroupsTest, TheLastRuleThatTheLineMeetsGivesTheGroup)
{
    struct Case {
        const char *name;
        std::map<int, QString> rule;
        bool applies;
    };
    // A condition left blank does not restrict, and a minimum is met when it is equalled: 20
    // packages pass 20 but not 21. Fields 6 and 7 form a code with its lowest value, as do 8 and
    // 9, so the line's 070 for S20 passes 060 and fails 080.
    const Case cases[] = {
        { "no conditions", {}, true },
        { "quality equal", { { gf::kQuality, u"A1"_s } }, true },
        { "quality other", { { gf::kQuality, u"B1"_s } }, false },
        { "minimum carts 2 against 1 cart", { { gf::kMinimumCarts, u"  2"_s } }, false },
        { "minimum carts 1", { { gf::kMinimumCarts, u"  1"_s } }, true },
        { "minimum packages 20", { { gf::kMinimumPackages, u"     20"_s } }, true },
        { "minimum packages 21", { { gf::kMinimumPackages, u"     21"_s } }, false },
        { "characteristic at least 060", { { 6, u"S20"_s }, { 7, u"060"_s } }, true },
        { "characteristic at least 080", { { 6, u"S20"_s }, { 7, u"080"_s } }, false },
        { "characteristic the line lacks", { { 6, u"S30"_s }, { 7, u"001"_s } }, false },
        { "non-numeric line value counts as 0", { { 8, u"S05"_s }, { 9, u"001"_s } }, false },
        { "other auction centre", { { gf::kAuctionCentre, u"VBA   A"_s } }, false },
        { "same auction centre", { { gf::kAuctionCentre, u"FH    A"_s } }, true },
        { "other sales method", { { gf::kSalesMethod, u"BB "_s } }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto table = OpenTable(u"PRODVG"_s);
        table->SetIndexNr(0);
        // Every case stores its rule with group G1, so a rule left from the case before could give
        // G1 where this one should give nothing.
        for (table->First(); !table->Eof(); table->Next()) {
            table->BlankRecord();
        }
        table.reset();
        std::map<int, QString> rule = c.rule;
        rule[gf::kGroup] = u"G1 "_s;
        AddRule("7", 1, rule);
        EXPECT_EQ(DetermineLineAuctionGroup(nullptr, Line()), c.applies ? u"G1 "_s : QString());
    }
}

TEST_F(ProductAuctionGroupsTest, AHigherRuleWinsAndOtherProductsDoNotCount)
{
    EXPECT_EQ(DetermineLineAuctionGroup(nullptr, Line()), QString());
    AddRule("7", 1, { { gf::kGroup, u"G1"_s } });
    AddRule("7", 2, { { gf::kGroup, u"G2"_s } });
    // Rule 3 is the highest so far but asks for quality B2 against the line's A1, so the group
    // falls to rule 2.
    AddRule("7", 3, { { gf::kGroup, u"G3"_s }, { gf::kQuality, u"B2"_s } });
    AddRule("8", 1, { { gf::kGroup, u"G8"_s } });
    EXPECT_EQ(DetermineLineAuctionGroup(nullptr, Line()).trimmed(), u"G2"_s);
    TLineAuctionGroupQuery half = Line();
    // 1.5 carts round to 2 (halves to even), 2.5 to 2.
    AddRule("7", 4, { { gf::kGroup, u"G4"_s }, { gf::kMinimumCarts, u"  2"_s } });
    half.carts = u"1.5"_s;
    EXPECT_EQ(DetermineLineAuctionGroup(nullptr, half).trimmed(), u"G4"_s);
    half.carts = u"0.5"_s;
    EXPECT_EQ(DetermineLineAuctionGroup(nullptr, half).trimmed(), u"G2"_s);
}

TEST_F(ProductAuctionGroupsTest, SavingRenumbersAndDeletesWhatIsGone)
{
    AddRule("7", 1, { { gf::kGroup, u"G1"_s } });
    AddRule("7", 2, { { gf::kGroup, u"G2"_s } });
    AddRule("7", 3, { { gf::kGroup, u"G3"_s } });
    auto table = OpenTable(u"PRODVG"_s);
    TProductAuctionGroupRules rules(Nr("7"));
    std::vector<TStrList> rows = rules.Load(*table);
    ASSERT_EQ(rows.size(), 3u);
    rows.erase(rows.begin() + 1);
    // Sequences follow the position in rows: G3 was 3, now stands second and is stored as 2. No
    // rule may be left under the old number 3.
    rules.SaveAll(*table, rows);
    table.reset();
    EXPECT_EQ(Stored("7"), u"1:G1,2:G3"_s);

    // A row without group is not stored but keeps its place.
    table = OpenTable(u"PRODVG"_s);
    rows = rules.Load(*table);
    // The first row loses its group, so the stored 1:G1 has to go as well.
    rows[0].Put(gf::kGroup, QString());
    rules.SaveAll(*table, rows);
    table.reset();
    EXPECT_EQ(Stored("7"), u"2:G3"_s);
}

TEST_F(ProductAuctionGroupsTest, CopiedRulesReplaceTheStoredOnesOnlyWhenSaved)
{
    AddRule("7", 1, { { gf::kGroup, u"G1"_s } });
    AddRule("7", 2, { { gf::kGroup, u"G2"_s } });
    AddRule("7", 3, { { gf::kGroup, u"G3"_s } });
    AddRule("9", 1, { { gf::kGroup, u"C1"_s }, { gf::kQuality, u"A1"_s } });
    AddRule("9", 2, { { gf::kGroup, u"C2"_s } });

    auto table = OpenTable(u"PRODVG"_s);
    TProductAuctionGroupRules rules(Nr("7"));
    rules.Load(*table);
    std::vector<TStrList> copied = rules.CopyFrom(*table, Nr("9"));
    ASSERT_EQ(copied.size(), 2u);
    // Copied rows come without a sequence; SaveAll gives them theirs by position.
    EXPECT_TRUE(copied[0].Get(gf::kSequence).isEmpty());
    table.reset();
    // Left unsaved, the copy has cost nothing.
    EXPECT_EQ(Stored("7"), u"1:G1,2:G2,3:G3"_s);

    table = OpenTable(u"PRODVG"_s);
    // Product 7 had three rules and gets two, so G1 and G2 are replaced and G3 must disappear. The
    // source rules of product 9 stay as they were.
    rules.SaveAll(*table, copied);
    table.reset();
    EXPECT_EQ(Stored("7"), u"1:C1,2:C2"_s);
    EXPECT_EQ(Stored("9"), u"1:C1,2:C2"_s);
    // Both copied rules fit the line, C1 through quality A1 and C2 without conditions; the higher
    // sequence decides.
    EXPECT_EQ(DetermineLineAuctionGroup(nullptr, Line()).trimmed(), u"C2"_s);

    table = OpenTable(u"PRODVG"_s);
    rules.DeleteAll(*table);
    table.reset();
    EXPECT_EQ(Stored("7"), QString());
    EXPECT_EQ(Stored("9"), u"1:C1,2:C2"_s);
}

} // namespace
