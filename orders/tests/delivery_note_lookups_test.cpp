// Questions about the lines of a delivery note: the order of a letter, the
// line that matches a day-statement lot, the pieces per cultivation and per
// product, and the carts and layers of an order.

#include "orders/delivery_note_lookups.h"
#include "orders/tests/order_test_support.h"

using namespace orders_test;

namespace {

class DeliveryNoteLookupsTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        for (const auto &[auction, location] :
            { std::pair { "FH    ", "N" }, std::pair { "VBA   ", "A" } }) {
            Add(S("LOCATIE"), { { 1, S(auction) }, { 2, S(location) }, { 3, S("Centrum") } });
        }
    }
    // A line on delivery note 501 version " 1".
    void AddLetterLine(int order, int line, const char *kind, const char *cultivation, int packages,
        int perPackage, int position)
    {
        AddLine(order, line,
            { { 26, S(kind) }, { 67, S(cultivation) }, { 12, N(packages, 7) },
                { 11, N(perPackage, 4) }, { 29, S("   501") }, { 56, S(" 1") },
                { 4, N(position, 3) }, { 39, S("  2") }, { 38, S("   6") } });
    }
};

TEST_F(DeliveryNoteLookupsTest, OrderOfALetterAtTheAuctionAskedFor)
{
    AddOrder(1, { { 13, S("VBA   A") } });
    AddOrder(2, { { 13, S("FH    N") } });
    AddLetterLine(1, 1, "P", "", 10, 5, 1);
    AddLetterLine(2, 1, "P", "", 10, 5, 1);
    EXPECT_EQ(FindOrderByLetter(
                  nullptr, nullptr, nullptr, S("N"), S("FH    "), S(" 1"), S("501"), nullptr),
        S("001     2"));
    EXPECT_EQ(FindOrderByLetter(
                  nullptr, nullptr, nullptr, S("A"), S("VBA   "), S(" 1"), S("501"), nullptr),
        S("001     1"));
    EXPECT_EQ(FindOrderByLetter(
                  nullptr, nullptr, nullptr, S("A"), S("FH    "), S(" 1"), S("501"), nullptr),
        QString());
}

TEST_F(DeliveryNoteLookupsTest, PiecesPerCultivationFollowThePartialLines)
{
    // Order 1: a lot with two partial lines A and B; order 2: a lot followed
    // by another lot.
    AddOrder(1);
    AddLetterLine(1, 1, "P", "LOT", 10, 5, 1);
    AddLetterLine(1, 2, "D", "A", 4, 5, 2);
    AddLetterLine(1, 3, "D", "B", 6, 5, 3);
    AddOrder(2);
    AddLetterLine(2, 1, "P", "X", 10, 5, 1);
    AddLetterLine(2, 2, "P", "Y", 3, 5, 2);
    TStrNumList pieces;
    SumLetterPiecesPerCultivation(nullptr, nullptr, S("001     1"), pieces, S(" 1"), S("501"));
    EXPECT_EQ(pieces.NumberOf(S("A")), 20);
    EXPECT_EQ(pieces.NumberOf(S("B")), 30);
    EXPECT_EQ(pieces.NumberOf(S("LOT")), 0);
    SumLetterPiecesPerCultivation(nullptr, nullptr, S("001     2"), pieces, S(" 1"), S("501"));
    EXPECT_EQ(pieces.Count(), 1);
    EXPECT_EQ(pieces.NumberOf(S("X")), 50);
}

TEST_F(DeliveryNoteLookupsTest, DayStatementMatchesWithinSixtyDays)
{
    struct Case {
        const char *name;
        const char *auctioned;
        bool matches;
    } cases[] = {
        { "60 days before", "20260101", true },
        { "61 days before", "20251231", false },
        { "60 days after", "20260501", true },
        { "61 days after", "20260502", false },
    };
    int order = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString letter = N(600 + order, 6);
        AddOrder(order,
            { { 13, S("FH    N") }, { 22, S(c.auctioned) }, { 21, S(c.auctioned) },
                { 35, S("002") }, { 14, S("KLK") }, { 75, S("    1") } });
        AddLine(order, 1,
            { { 26, S("P") }, { 29, letter }, { 56, S(" 1") }, { 12, S("     20") },
                { 11, S("  10") }, { 13, S("     200") }, { 39, S("  2") }, { 38, S("  10") },
                { 67, S("TEELT") }, { 6, S("    1234") } });
        TStrNumList pieces;
        QStringList cultivations;
        TDayStatementMatch match;
        EXPECT_EQ(MatchDayStatementLine(nullptr, nullptr, nullptr, pieces, cultivations, S(" 1"),
                      letter, S("FH    "), S("02-03-2026"), match, nullptr),
            c.matches);
        if (c.matches) {
            EXPECT_EQ(match.product, S("    1234"));
            EXPECT_DOUBLE_EQ(match.carts, 2);
            EXPECT_DOUBLE_EQ(match.layers, 10);
            EXPECT_EQ(match.piecesPerPackage, 10);
            EXPECT_EQ(match.deliveryDate, YmdToDateText(S(c.auctioned), 10));
            EXPECT_EQ(cultivations, QStringList { S("TEELT   ") });
            EXPECT_EQ(pieces.NumberOf(S("TEELT")), 200);
        }
        ++order;
    }
}

TEST_F(DeliveryNoteLookupsTest, StackingTrolleysOfEarlyOrdersReportNoLayers)
{
    struct Case {
        const char *delivered;
        bool mark;
        double layers;
    } cases[] = { { "20070228", false, 0 }, { "20070301", true, 10 } };
    int order = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.delivered);
        const QString letter = N(700 + order, 6);
        AddOrder(order,
            { { 13, S("FH    N") }, { 22, S(c.delivered) }, { 21, S(c.delivered) },
                { 35, S("001") } });
        AddLine(order, 1,
            { { 26, S("P") }, { 29, letter }, { 56, S(" 1") }, { 39, S("  2") },
                { 38, S("  10") } });
        TStrNumList pieces;
        QStringList cultivations;
        TDayStatementMatch match;
        ASSERT_TRUE(MatchDayStatementLine(nullptr, nullptr, nullptr, pieces, cultivations, S(" 1"),
            letter, S("FH    "), YmdToDateText(S(c.delivered), 10), match, nullptr));
        EXPECT_EQ(match.cartTypeMark, c.mark);
        EXPECT_DOUBLE_EQ(match.layers, c.layers);
        ++order;
    }
}

TEST_F(DeliveryNoteLookupsTest, CartsLayersAndPiecesOfAnOrder)
{
    AddOrder(1, { { 5, S("   400") }, { 14, S("KLK") } });
    // 10 packages, 5 a layer, no layers per cart: 1 cart and 2 layers.
    AddLine(1, 1,
        { { 26, S("P") }, { 12, S("     10") }, { 21, S("  5") }, { 22, S("  0") },
            { 9, S("Rozen") }, { 13, S("     100") }, { 11, S("  10") }, { 67, S("A") } });
    // 30 packages in 3 layers of 5 a cart: 2 carts and 6 layers.
    AddLine(1, 2,
        { { 26, S("L") }, { 12, S("     30") }, { 21, S("  5") }, { 22, S("  3") },
            { 9, S("Rozen") }, { 13, S("      50") } });
    AddLine(
        1, 3, { { 26, S("D") }, { 12, S("     99") }, { 9, S("Deel") }, { 13, S("      99") } });
    double layers = -1, carts = -1;
    ComputeOrderCartsAndLayers(nullptr, nullptr, S("001     1"), layers, carts);
    EXPECT_DOUBLE_EQ(carts, 3);
    EXPECT_DOUBLE_EQ(layers, 8);
    TStrNumList perProduct;
    SumOrderPiecesPerProduct(nullptr, nullptr, S("001"), perProduct, S("1"));
    EXPECT_EQ(perProduct.Count(), 1);
    EXPECT_EQ(perProduct.NumberOf(S("Rozen")), 150);

    TStrNumList perCultivation;
    TDeliveryNoteLineData data;
    ASSERT_TRUE(ReadDeliveryNoteLineData(
        nullptr, nullptr, nullptr, perCultivation, S("1"), S("1"), S("001"), data));
    EXPECT_EQ(data.transporter, S("   400"));
    EXPECT_DOUBLE_EQ(data.packagesPerCart, 0);
    EXPECT_EQ(perCultivation.NumberOf(S("A")), 100);
    EXPECT_FALSE(ReadDeliveryNoteLineData(
        nullptr, nullptr, nullptr, perCultivation, S("9"), S("1"), S("001"), data));
}

} // namespace
