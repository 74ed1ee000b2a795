// The rows of the cart-loading window: loading, the quantity checks with
// their totals, and the save that renumbers the order's carts.

#include "core/general/text_functions.h"
#include "orders/cart_window_rows.h"
#include "orders/tests/order_test_support.h"

using namespace Qt::StringLiterals;

namespace orders_test {
namespace {

namespace cc = cart_columns;

// The order starts in balance at 70 packages and 14 layers, so a warning can only come from what a
// test changes. Rows() gives a model that is not loaded yet, and Stored() reads the table itself,
// so a save is judged by its records.
class CartWindowRowsTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        AddOrder(1);
        // Line 1 (position 1) without carts; line 2 (position 2) with three.
        AddLine(1, 1,
            { { 7, u"ROOS"_s }, { 9, u"Roos rood"_s }, { 12, u"     40"_s }, { 19, u"     1"_s },
                { 26, u"P"_s }, { 38, u"   8"_s }, { 39, u"  1"_s } });
        AddLine(1, 2,
            { { 7, u"TULP"_s }, { 9, u"Tulp geel"_s }, { 12, u"     30"_s }, { 19, u"     2"_s },
                { 26, u"L"_s }, { 38, u"   6"_s }, { 39, u"  3"_s } });
        // Kind T marks a text line. It gets a cart of 5 packages below, so counting it would give
        // 75 packages instead of 70.
        AddLine(
            1, 3, { { 7, u"TEKST"_s }, { 9, u"Tekst"_s }, { 12, u"      5"_s }, { 26, u"T"_s } });
        AddCart(2, 1, 2, 10, 2, { { 12, u"A"_s }, { 13, u"V"_s }, { 22, u"   900"_s } });
        AddCart(2, 2, 3, 10, 2, { { 12, u"A"_s }, { 14, u"   500"_s } });
        AddCart(2, 3, 4, 10, 2, { { 19, u"J"_s }, { 15, u"RC9"_s } });
        AddCart(3, 4, 5, 5, 1);
    }
    // The cart number goes into both field 5 and field 6. Entries of the caller's map for fields 1
    // to 8 or 11 are overwritten here.
    void AddCart(int line, int sequence, int cart, int packages, int layers,
        std::map<int, QString> fields = {})
    {
        fields[1] = OrderKey(u"001"_s, u"1"_s);
        fields[2] = N(1, 6);
        fields[3] = N(line, 3);
        fields[4] = N(sequence, 3);
        fields[5] = N(cart, 6);
        fields[6] = N(cart, 6);
        fields[7] = N(packages, 7);
        fields[8] = N(layers, 3);
        fields[11] = u"001"_s;
        Add(u"KARBEL"_s, fields);
    }
    // "line:cart:packages:layers:kept fields 12,13,14,15,19,22" per record, in KBVNR order.
    QStringList Stored()
    {
        QStringList result;
        auto carts = Open(u"KARBEL"_s);
        carts->SetIndexNr(1);
        const QString key[1] = { OrderKey(u"001"_s, u"1"_s) };
        carts->FindKeyFields(key, TKeyFields { 1, 1 });
        // The walk ends at the first record with another order key; without that check the carts
        // of other orders would join the list.
        for (; !carts->Eof() && carts->GetFieldPadded(1) == key[0]; carts->Next()) {
            QStringList parts;
            for (int f : { 4, 3, 5, 7, 8, 12, 13, 14, 15, 19, 22 }) {
                parts << carts->GetFieldPadded(f).trimmed();
            }
            result << parts.join(u":"_s);
        }
        return result;
    }
    TCartLoadingRows Rows()
    {
        return TCartLoadingRows(u"001"_s, u"1"_s, u"    12"_s, u"01-12-26"_s, QString());
    }
};

TEST_F(CartWindowRowsTest, LinesWithTheirCartsInPositionAndSequenceOrder)
{
    TCartLoadingRows model = Rows();
    ASSERT_TRUE(model.Load(nullptr));
    std::vector<TCartRow> &rows = model.Rows();
    ASSERT_EQ(rows.size(), 5u);
    auto show = [](const TCartRow &row) -> QString {
        return row[cc::kProduct].trimmed() + u"|"_s + row[cc::kCartNumber].trimmed() + u"|"_s
            + row[cc::kPackages].trimmed() + u"|"_s + row[cc::kLayers].trimmed() + u"|"_s
            + row[cc::kStoredSequence].trimmed();
    };
    EXPECT_EQ(show(rows[0]), u"ROOS|1|40|8|"_s); // no carts: ORKAR, ORTFU, ORALAAG
    EXPECT_EQ(show(rows[1]), u"TULP|2|10|2|1"_s);
    EXPECT_EQ(show(rows[2]), u"|3|10|2|2"_s);
    EXPECT_EQ(show(rows[3]), u"|4|10|2|3"_s);
    EXPECT_EQ(show(rows[4]), u"TEKST|5|5|1|4"_s);
    // The text line's carts are shown but do not count.
    EXPECT_DOUBLE_EQ(model.Totals().linePackages, 70);
    EXPECT_DOUBLE_EQ(model.Totals().cartPackages, 70);
    EXPECT_DOUBLE_EQ(model.Totals().lineLayers, 14);
    EXPECT_DOUBLE_EQ(model.Totals().cartLayers, 14);
    EXPECT_DOUBLE_EQ(model.Totals().lineCarts, 4);
    EXPECT_EQ(model.Warning(), QString());
    EXPECT_EQ(model.LockItem(), u"ORDER:001     1"_s);
    EXPECT_EQ(model.SaveQuestion(), u"Wijzigingen in Orders 1"_s);
    EXPECT_EQ(model.HeaderLeft(u"Bloemen BV"_s), u"Order Nr.: 1   Relatie: Bloemen BV"_s);
    EXPECT_EQ(model.HeaderRight(), u"Aanvoerdatum / Afleverdatum: 01-12-26"_s);
    EXPECT_EQ(
        TCartLoadingRows(u"001"_s, u"1"_s, QString(), u"01-12-26"_s, u"08:30"_s).HeaderRight(),
        u"Aanvoerdatum / Afleverdatum & tijd: 01-12-26  08:30"_s);
}

// The cases build on one another, since each edits the same row. The cart packages run from 70
// over 72, 60, 71 and 60 back to 70, and only there does the warning go away. The last case then
// raises the layers from 14 to 15.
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
        // The loaded cell holds what the totals now include for this row, so it is read before the
        // exit check can change it.
        const double before = c.column == cc::kPackages ? TextToFloat(row[cc::kLoadedPackages])
                                                        : TextToFloat(row[cc::kLoadedLayers]);
        row[std::size_t(c.column)] = QString::fromUtf8(c.typed);
        EXPECT_EQ(model.ExitQuantityCell(row, c.column), c.accepted);
        EXPECT_EQ(row[std::size_t(c.column)], QString::fromUtf8(c.cell));
        if (c.column == cc::kPackages) {
            // Refused text stays in the cell but counts as nothing: abc after 12 takes the total
            // from 72 to 60. Accepted text counts as rewritten, so 10.5 adds 11.
            expectedPackages += TextToFloat(QString::fromUtf8(c.accepted ? c.cell : "")) - before;
            EXPECT_DOUBLE_EQ(model.Totals().cartPackages, expectedPackages);
        }
        EXPECT_EQ(model.Warning(), QString::fromUtf8(c.warning));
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
    added[cc::kCartNumber] = u"6"_s;
    added[cc::kPackages] = u"2"_s;
    rows.push_back(added);
    // A row without packages must not become a record, which is why six rows give five records.
    TCartRow empty;
    empty[cc::kCartNumber] = u"7"_s;
    rows.push_back(empty);
    ASSERT_TRUE(model.Save(nullptr, rows));
    EXPECT_EQ(Stored(),
        QStringList({ u"1:1:1:40:8::::::"_s, u"2:2:2:10:2:A:V::::900"_s, u"3:2:4:10:2::::RC9:J:"_s,
            u"4:3:5:5:1::::::"_s, u"5:3:6:2:::::::"_s }));
    // Saved again unchanged: the same records.
    TCartLoadingRows again = Rows();
    ASSERT_TRUE(again.Load(nullptr));
    ASSERT_TRUE(again.Save(nullptr, again.Rows()));
    EXPECT_EQ(Stored().size(), 5);
    EXPECT_EQ(Stored().value(2), u"3:2:4:10:2::::RC9:J:"_s);
}

// Of the five cart records, four belong to order 1 and one to order 2; the one left over shows
// that the delete stays within its own order.
TEST_F(CartWindowRowsTest, DeleteAllEmptiesTheOrdersCarts)
{
    AddOrder(2);
    Add(u"KARBEL"_s, { { 1, OrderKey(u"001"_s, u"2"_s) }, { 4, N(1, 3) } });
    TCartLoadingRows model = Rows();
    ASSERT_TRUE(model.DeleteAll(nullptr));
    EXPECT_EQ(Count(u"KARBEL"_s), 1);
}

} // namespace
} // namespace orders_test
