// The auction-group rules of a product: which rule gives a line its group,
// and how the tab's rows are loaded, copied, renumbered and stored.

#include "core/tables/dbf_table.h"
#include "products/product_auction_groups.h"
#include "products/tests/products_test_support.h"

using namespace products_test;
namespace gf = product_auction_group_fields;

namespace {

class ProductAuctionGroupsTest : public ProductsTest {
protected:
    void AddRule(const char *product, int sequence, std::map<int, QString> fields)
    {
        fields[gf::kProduct] = Nr(product);
        fields[gf::kSequence] = PadLeft(QString::number(sequence), 3, QLatin1Char(' '));
        AddRecord(S("PRODVG"), fields);
    }
    // Sequence:group of every stored rule of the product, in index order.
    QString Stored(const char *product)
    {
        auto table = OpenTable(S("PRODVG"));
        table->SetIndexNr(1);
        QStringList parts;
        for (table->First(); !table->Eof(); table->Next()) {
            if (table->GetFieldPadded(gf::kProduct) == Nr(product)) {
                parts << TrimBoth(table->GetFieldPadded(gf::kSequence)) + S(":")
                        + TrimBoth(table->GetFieldPadded(gf::kGroup));
            }
        }
        return parts.join(S(","));
    }
    static TLineAuctionGroupQuery Line()
    {
        TLineAuctionGroupQuery line;
        line.product = S("7");
        line.quality = S("A1");
        line.salesMethod = S("KLK");
        line.auctionCentre = S("FH    A");
        line.codes = { S("S20"), S("S05"), QString(), QString(), QString() };
        line.values = { S("070"), S("A1"), QString(), QString(), QString() };
        line.carts = S("1");
        line.packages = S("20");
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
    const Case cases[] = {
        { "no conditions", {}, true },
        { "quality equal", { { gf::kQuality, S("A1") } }, true },
        { "quality other", { { gf::kQuality, S("B1") } }, false },
        { "minimum carts 2 against 1 cart", { { gf::kMinimumCarts, S("  2") } }, false },
        { "minimum carts 1", { { gf::kMinimumCarts, S("  1") } }, true },
        { "minimum packages 20", { { gf::kMinimumPackages, S("     20") } }, true },
        { "minimum packages 21", { { gf::kMinimumPackages, S("     21") } }, false },
        { "characteristic at least 060", { { 6, S("S20") }, { 7, S("060") } }, true },
        { "characteristic at least 080", { { 6, S("S20") }, { 7, S("080") } }, false },
        { "characteristic the line lacks", { { 6, S("S30") }, { 7, S("001") } }, false },
        { "non-numeric line value counts as 0", { { 8, S("S05") }, { 9, S("001") } }, false },
        { "other auction centre", { { gf::kAuctionCentre, S("VBA   A") } }, false },
        { "same auction centre", { { gf::kAuctionCentre, S("FH    A") } }, true },
        { "other sales method", { { gf::kSalesMethod, S("BB ") } }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto table = OpenTable(S("PRODVG"));
        table->SetIndexNr(0);
        for (table->First(); !table->Eof(); table->Next()) {
            table->BlankRecord();
        }
        table.reset();
        std::map<int, QString> rule = c.rule;
        rule[gf::kGroup] = S("G1 ");
        AddRule("7", 1, rule);
        EXPECT_EQ(DetermineLineAuctionGroup(nullptr, Line()), c.applies ? S("G1 ") : QString());
    }
}

TEST_F(ProductAuctionGroupsTest, AHigherRuleWinsAndOtherProductsDoNotCount)
{
    EXPECT_EQ(DetermineLineAuctionGroup(nullptr, Line()), QString());
    AddRule("7", 1, { { gf::kGroup, S("G1") } });
    AddRule("7", 2, { { gf::kGroup, S("G2") } });
    AddRule("7", 3, { { gf::kGroup, S("G3") }, { gf::kQuality, S("B2") } });
    AddRule("8", 1, { { gf::kGroup, S("G8") } });
    EXPECT_EQ(DetermineLineAuctionGroup(nullptr, Line()).trimmed(), S("G2"));
    TLineAuctionGroupQuery half = Line();
    // 1.5 carts round to 2 (halves to even), 2.5 to 2.
    AddRule("7", 4, { { gf::kGroup, S("G4") }, { gf::kMinimumCarts, S("  2") } });
    half.carts = S("1.5");
    EXPECT_EQ(DetermineLineAuctionGroup(nullptr, half).trimmed(), S("G4"));
    half.carts = S("0.5");
    EXPECT_EQ(DetermineLineAuctionGroup(nullptr, half).trimmed(), S("G2"));
}

TEST_F(ProductAuctionGroupsTest, SavingRenumbersAndDeletesWhatIsGone)
{
    AddRule("7", 1, { { gf::kGroup, S("G1") } });
    AddRule("7", 2, { { gf::kGroup, S("G2") } });
    AddRule("7", 3, { { gf::kGroup, S("G3") } });
    auto table = OpenTable(S("PRODVG"));
    TProductAuctionGroupRules rules(Nr("7"));
    std::vector<TStrList> rows = rules.Load(*table);
    ASSERT_EQ(rows.size(), 3u);
    rows.erase(rows.begin() + 1);
    rules.SaveAll(*table, rows);
    table.reset();
    EXPECT_EQ(Stored("7"), S("1:G1,2:G3"));

    // A row without group is not stored but keeps its place.
    table = OpenTable(S("PRODVG"));
    rows = rules.Load(*table);
    rows[0].Put(gf::kGroup, QString());
    rules.SaveAll(*table, rows);
    table.reset();
    EXPECT_EQ(Stored("7"), S("2:G3"));
}

TEST_F(ProductAuctionGroupsTest, CopiedRulesReplaceTheStoredOnesOnlyWhenSaved)
{
    AddRule("7", 1, { { gf::kGroup, S("G1") } });
    AddRule("7", 2, { { gf::kGroup, S("G2") } });
    AddRule("7", 3, { { gf::kGroup, S("G3") } });
    AddRule("9", 1, { { gf::kGroup, S("C1") }, { gf::kQuality, S("A1") } });
    AddRule("9", 2, { { gf::kGroup, S("C2") } });

    auto table = OpenTable(S("PRODVG"));
    TProductAuctionGroupRules rules(Nr("7"));
    rules.Load(*table);
    std::vector<TStrList> copied = rules.CopyFrom(*table, Nr("9"));
    ASSERT_EQ(copied.size(), 2u);
    EXPECT_TRUE(copied[0].Get(gf::kSequence).isEmpty());
    table.reset();
    // Left unsaved, the copy has cost nothing.
    EXPECT_EQ(Stored("7"), S("1:G1,2:G2,3:G3"));

    table = OpenTable(S("PRODVG"));
    rules.SaveAll(*table, copied);
    table.reset();
    EXPECT_EQ(Stored("7"), S("1:C1,2:C2"));
    EXPECT_EQ(Stored("9"), S("1:C1,2:C2"));
    EXPECT_EQ(DetermineLineAuctionGroup(nullptr, Line()).trimmed(), S("C2"));

    table = OpenTable(S("PRODVG"));
    rules.DeleteAll(*table);
    table.reset();
    EXPECT_EQ(Stored("7"), QString());
    EXPECT_EQ(Stored("9"), S("1:C1,2:C2"));
}

} // namespace
