// The rows of the cart-loading window: loading, the quantity checks with
// their totals, and the save that renumbers the order's carts.

#include "core/general/text_functions.h"
#include "orders/cart_window_rows.h"
#include "orders/tests/order_test_support.h"

namespace orders_test {
namespace {

namespace cc = cart_columns;

class CartWindowRowsTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        AddOrder(1);
        // Line 1 (position 1) without carts; line 2 (position 2) with three.
        AddLine(1, 1,
            { { 7, S("ROOS") }, { 9, S("Roos rood") }, { 12, S("     40") }, { 19, S("     1") },
                { 26, S("P") }, { 38, S("   8") }, { 39, S("  1") } });
        AddLine(1, 2,
            { { 7, S("TULP") }, { 9, S("Tulp geel") }, { 12, S("     30") }, { 19, S("     2") },
                { 26, S("L") }, { 38, S("   6") }, { 39, S("  3") } });
        AddLine(
            1, 3, { { 7, S("TEKST") }, { 9, S("Tekst") }, { 12, S("      5") }, { 26, S("T") } });
        AddCart(2, 1, 2, 10, 2, { { 12, S("A") }, { 13, S("V") }, { 22, S("   900") } });
        AddCart(2, 2, 3, 10, 2, { { 12, S("A") }, { 14, S("   500") } });
        AddCart(2, 3, 4, 10, 2, { { 19, S("J") }, { 15, S("RC9") } });
        AddCart(3, 4, 5, 5, 1);
    }
    void AddCart(int line, int sequence, int cart, int packages, int layers,
        std::map<int, QString> fields = {})
    {
        fields[1] = OrderKey(S("001"), S("1"));
        fields[2] = N(1, 6);
        fields[3] = N(line, 3);
        fields[4] = N(sequence, 3);
        fields[5] = N(cart, 6);
        fields[6] = N(cart, 6);
        fields[7] = N(packages, 7);
        fields[8] = N(layers, 3);
        fields[11] = S("001");
        Add(S("KARBEL"), fields);
    }
    // "line:cart:packages:layers:kept fields 12,13,14,15,19,22" per record, in KBVNR order.
    QStringList Stored()
    {
        QStringList result;
        auto carts = Open(S("KARBEL"));
        carts->SetIndexNr(1);
        const QString key[1] = { OrderKey(S("001"), S("1")) };
        carts->FindKeyFields(key, TKeyFields { 1, 1 });
        for (; !carts->Eof() && carts->GetFieldPadded(1) == key[0]; carts->Next()) {
            QStringList parts;
            for (int f : { 4, 3, 5, 7, 8, 12, 13, 14, 15, 19, 22 }) {
                parts << carts->GetFieldPadded(f).trimmed();
            }
            result << parts.join(S(":"));
        }
        return result;
    }
    TCartLoadingRows Rows()
    {
        return TCartLoadingRows(S("001"), S("1"), S("    12"), S("01-12-26"), QString());
    }
};

TEST_F(CartWindowRowsTest, LinesWithTheirCartsInPositionAndSequenceOrder)
{
    TCartLoadingRows model = Rows();
    ASSERT_TRUE(model.Load(nullptr));
    std::vector<TCartRow> &rows = model.Rows();
    ASSERT_EQ(rows.size(), 5u);
    auto show = [](const TCartRow &row) -> QString {
        return row[cc::kProduct].trimmed() + S("|") + row[cc::kCartNumber].trimmed() + S("|")
            + row[cc::kPackages].trimmed() + S("|") + row[cc::kLayers].trimmed() + S("|")
            + row[cc::kStoredSequence].trimmed();
    };
    EXPECT_EQ(show(rows[0]), S("ROOS|1|40|8|")); // no carts: ORKAR, ORTFU, ORALAAG
    EXPECT_EQ(show(rows[1]), S("TULP|2|10|2|1"));
    EXPECT_EQ(show(rows[2]), S("|3|10|2|2"));
    EXPECT_EQ(show(rows[3]), S("|4|10|2|3"));
    EXPECT_EQ(show(rows[4]), S("TEKST|5|5|1|4"));
    // The text line's carts are shown but do not count.
    EXPECT_DOUBLE_EQ(model.Totals().linePackages, 70);
    EXPECT_DOUBLE_EQ(model.Totals().cartPackages, 70);
    EXPECT_DOUBLE_EQ(model.Totals().lineLayers, 14);
    EXPECT_DOUBLE_EQ(model.Totals().cartLayers, 14);
    EXPECT_DOUBLE_EQ(model.Totals().lineCarts, 4);
    EXPECT_EQ(model.Warning(), QString());
    EXPECT_EQ(model.LockItem(), S("ORDER:001     1"));
    EXPECT_EQ(model.SaveQuestion(), S("Wijzigingen in Orders 1"));
    EXPECT_EQ(model.HeaderLeft(S("Bloemen BV")), S("Order Nr.: 1   Relatie: Bloemen BV"));
    EXPECT_EQ(model.HeaderRight(), S("Aanvoerdatum / Afleverdatum: 01-12-26"));
    EXPECT_EQ(
        TCartLoadingRows(S("001"), S("1"), QString(), S("01-12-26"), S("08:30")).HeaderRight(),
        S("Aanvoerdatum / Afleverdatum & tijd: 01-12-26  08:30"));
}

TEST_F(CartWindowRowsTest, QuantityCellsAndTheWarning)
{
    struct Case {
        int column;
        const char *typed;
        bool accepted;
        const char *cell;
        const char *warning;
    } cases[] = {
        { cc::kPackages, "12abc", true, "     12", "Ongelijk aantal fusten. " },
        { cc::kPackages, "abc", false, "abc", "Ongelijk aantal fusten. " },
        { cc::kPackages, "10.5", true, "     11", "Ongelijk aantal fusten. " },
        { cc::kPackages, "", true, "", "Ongelijk aantal fusten. " },
        { cc::kPackages, " 10", true, "     10", "" },
        { cc::kLayers, "3", true, "  3", "Ongelijk aantal legborden. " },
    };
    TCartLoadingRows model = Rows();
    ASSERT_TRUE(model.Load(nullptr));
    TCartRow &row = model.Rows()[2]; // 10 packages, 2 layers
    double expectedPackages = 70;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        const double before = c.column == cc::kPackages ? TextToFloat(row[cc::kLoadedPackages])
                                                        : TextToFloat(row[cc::kLoadedLayers]);
        row[std::size_t(c.column)] = S(c.typed);
        EXPECT_EQ(model.ExitQuantityCell(row, c.column), c.accepted);
        EXPECT_EQ(row[std::size_t(c.column)], S(c.cell));
        if (c.column == cc::kPackages) {
            expectedPackages += TextToFloat(S(c.accepted ? c.cell : "")) - before;
            EXPECT_DOUBLE_EQ(model.Totals().cartPackages, expectedPackages);
        }
        EXPECT_EQ(model.Warning(), S(c.warning));
    }
    EXPECT_DOUBLE_EQ(model.Totals().cartLayers, 15);
}

TEST_F(CartWindowRowsTest, SavingRenumbersAndEachCartKeepsItsMarks)
{
    TCartLoadingRows model = Rows();
    ASSERT_TRUE(model.Load(nullptr));
    std::vector<TCartRow> rows = model.Rows();
    rows.erase(rows.begin() + 2); // the middle cart of line 2 (printed, main letter 500)
    TCartRow added; // a further cart below the text line, and one without packages
    added[cc::kCartNumber] = S("6");
    added[cc::kPackages] = S("2");
    rows.push_back(added);
    TCartRow empty;
    empty[cc::kCartNumber] = S("7");
    rows.push_back(empty);
    ASSERT_TRUE(model.Save(nullptr, rows));
    EXPECT_EQ(Stored(),
        QStringList({ S("1:1:1:40:8::::::"), S("2:2:2:10:2:A:V::::900"), S("3:2:4:10:2::::RC9:J:"),
            S("4:3:5:5:1::::::"), S("5:3:6:2:::::::") }));
    // Saved again unchanged: the same records.
    TCartLoadingRows again = Rows();
    ASSERT_TRUE(again.Load(nullptr));
    ASSERT_TRUE(again.Save(nullptr, again.Rows()));
    EXPECT_EQ(Stored().size(), 5);
    EXPECT_EQ(Stored().value(2), S("3:2:4:10:2::::RC9:J:"));
}

TEST_F(CartWindowRowsTest, DeleteAllEmptiesTheOrdersCarts)
{
    AddOrder(2);
    Add(S("KARBEL"), { { 1, OrderKey(S("001"), S("2")) }, { 4, N(1, 3) } });
    TCartLoadingRows model = Rows();
    ASSERT_TRUE(model.DeleteAll(nullptr));
    EXPECT_EQ(Count(S("KARBEL")), 1);
}

} // namespace
} // namespace orders_test
