// Questions about the lines of a delivery note: the order of a letter, the
// line that matches a day-statement lot, the pieces per cultivation and per
// product, and the carts and layers of an order.

#include "orders/delivery_note_lookups.h"
#include "orders/tests/order_test_support.h"

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

// Stores the two auctions that the orders name in field 13, each with its location letter: FH with
// N and VBA with A.
class DeliveryNoteLookupsTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        for (const auto &[auction, location] :
            { std::pair { "FH    ", "N" }, std::pair { "VBA   ", "A" } }) {
            Add(u"LOCATIE"_s, { { 1, QString::fromUtf8(auction) }, { 2, QString::fromUtf8(location) }, { 3, u"Centrum"_s } });
        }
    }
    // A line on delivery note 501 version " 1".
    void AddLetterLine(int order, int line, const char *kind, const char *cultivation, int packages,
        int perPackage, int position)
    {
        // Each of these lines has the same letter and version, 2 carts and 6 layers; the
        // parameters set the rest.
        AddLine(order, line,
            { { 26, QString::fromUtf8(kind) }, { 67, QString::fromUtf8(cultivation) }, { 12, N(packages, 7) },
                { 11, N(perPackage, 4) }, { 29, u"   501"_s }, { 56, u" 1"_s },
                { 4, N(position, 3) }, { 39, u"  2"_s }, { 38, u"   6"_s } });
    }
};

// Both orders carry letter 501 version 1, so only the auction can tell them apart. The last call
// pairs FH with the location letter of VBA; no order fits and the answer is an empty key.
TEST_F(DeliveryNoteLookupsTest, OrderOfALetterAtTheAuctionAskedFor)
{
    AddOrder(1, { { 13, u"VBA   A"_s } });
    AddOrder(2, { { 13, u"FH    N"_s } });
    AddLetterLine(1, 1, "P", "", 10, 5, 1);
    AddLetterLine(2, 1, "P", "", 10, 5, 1);
    EXPECT_EQ(FindOrderByLetter(
                  nullptr, nullptr, nullptr, u"N"_s, u"FH    "_s, u" 1"_s, u"501"_s, nullptr),
        u"001     2"_s);
    EXPECT_EQ(FindOrderByLetter(
                  nullptr, nullptr, nullptr, u"A"_s, u"VBA   "_s, u" 1"_s, u"501"_s, nullptr),
        u"001     1"_s);
    EXPECT_EQ(FindOrderByLetter(
                  nullptr, nullptr, nullptr, u"A"_s, u"FH    "_s, u" 1"_s, u"501"_s, nullptr),
        QString());
}

// Partial lines of kind D take the place of the lot above them: A gives 4 x 5 = 20, B gives 6 x 5
// = 30 and LOT nothing. In order 2 another lot follows X, so X counts itself, 10 x 5 = 50, and Y
// is left out.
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
    SumLetterPiecesPerCultivation(nullptr, nullptr, u"001     1"_s, pieces, u" 1"_s, u"501"_s);
    EXPECT_EQ(pieces.NumberOf(u"A"_s), 20);
    EXPECT_EQ(pieces.NumberOf(u"B"_s), 30);
    EXPECT_EQ(pieces.NumberOf(u"LOT"_s), 0);
    // The list still holds A and B when it is passed in again; a count of 1 requires that the call
    // clears it first.
    SumLetterPiecesPerCultivation(nullptr, nullptr, u"001     2"_s, pieces, u" 1"_s, u"501"_s);
    EXPECT_EQ(pieces.Count(), 1);
    EXPECT_EQ(pieces.NumberOf(u"X"_s), 50);
}

// Both ends of the range belong to it. Counted from 2 March 2026, 1 January is 60 days back (2 +
// 28 + 30) and 1 May is 60 days ahead (29 + 30 + 1).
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
        // Each case has its own letter number, 601 to 604, so the orders left by earlier cases
        // cannot match.
        const QString letter = N(600 + order, 6);
        AddOrder(order,
            { { 13, u"FH    N"_s }, { 22, QString::fromUtf8(c.auctioned) }, { 21, QString::fromUtf8(c.auctioned) },
                { 35, u"002"_s }, { 14, u"KLK"_s }, { 75, u"    1"_s } });
        AddLine(order, 1,
            { { 26, u"P"_s }, { 29, letter }, { 56, u" 1"_s }, { 12, u"     20"_s },
                { 11, u"  10"_s }, { 13, u"     200"_s }, { 39, u"  2"_s }, { 38, u"  10"_s },
                { 67, u"TEELT"_s }, { 6, u"    1234"_s } });
        TStrNumList pieces;
        QStringList cultivations;
        TDayStatementMatch match;
        EXPECT_EQ(MatchDayStatementLine(nullptr, nullptr, nullptr, pieces, cultivations, u" 1"_s,
                      letter, u"FH    "_s, u"02-03-2026"_s, match, nullptr),
            c.matches);
        if (c.matches) {
            EXPECT_EQ(match.product, u"    1234"_s);
            EXPECT_DOUBLE_EQ(match.carts, 2);
            EXPECT_DOUBLE_EQ(match.layers, 10);
            EXPECT_EQ(match.piecesPerPackage, 10);
            EXPECT_EQ(match.deliveryDate, YmdToDateText(QString::fromUtf8(c.auctioned), 10));
            // The list returns the cultivation padded to 8 characters, while its pieces are found
            // under the bare name.
            EXPECT_EQ(cultivations, QStringList { u"TEELT   "_s });
            EXPECT_EQ(pieces.NumberOf(u"TEELT"_s), 200);
        }
        ++order;
    }
}

// Both lines store 10 layers. The order of 28 February 2007 must report 0 layers and no mark, the
// one of the next day the stored 10 with the mark, so the change falls on 1 March 2007.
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
            { { 13, u"FH    N"_s }, { 22, QString::fromUtf8(c.delivered) }, { 21, QString::fromUtf8(c.delivered) },
                { 35, u"001"_s } });
        AddLine(order, 1,
            { { 26, u"P"_s }, { 29, letter }, { 56, u" 1"_s }, { 39, u"  2"_s },
                { 38, u"  10"_s } });
        TStrNumList pieces;
        QStringList cultivations;
        TDayStatementMatch match;
        // The statement date equals the delivery date, which keeps the sixty-day limit out of this
        // test.
        ASSERT_TRUE(MatchDayStatementLine(nullptr, nullptr, nullptr, pieces, cultivations, u" 1"_s,
            letter, u"FH    "_s, YmdToDateText(QString::fromUtf8(c.delivered), 10), match, nullptr));
        EXPECT_EQ(match.cartTypeMark, c.mark);
        EXPECT_DOUBLE_EQ(match.layers, c.layers);
        ++order;
    }
}

TEST_F(DeliveryNoteLookupsTest, CartsLayersAndPiecesOfAnOrder)
{
    AddOrder(1, { { 5, u"   400"_s }, { 14, u"KLK"_s } });
    // 10 packages, 5 a layer, no layers per cart: 1 cart and 2 layers.
    AddLine(1, 1,
        { { 26, u"P"_s }, { 12, u"     10"_s }, { 21, u"  5"_s }, { 22, u"  0"_s },
            { 9, u"Rozen"_s }, { 13, u"     100"_s }, { 11, u"  10"_s }, { 67, u"A"_s } });
    // 30 packages in 3 layers of 5 a cart: 2 carts and 6 layers.
    AddLine(1, 2,
        { { 26, u"L"_s }, { 12, u"     30"_s }, { 21, u"  5"_s }, { 22, u"  3"_s },
            { 9, u"Rozen"_s }, { 13, u"      50"_s } });
    // The partial line carries 99 packages and 99 pieces, so it would show up in the sums below if
    // kind D were not skipped.
    AddLine(
        1, 3, { { 26, u"D"_s }, { 12, u"     99"_s }, { 9, u"Deel"_s }, { 13, u"      99"_s } });
    // Starting at -1 exposes an output that the call leaves unset.
    double layers = -1, carts = -1;
    ComputeOrderCartsAndLayers(nullptr, nullptr, u"001     1"_s, layers, carts);
    EXPECT_DOUBLE_EQ(carts, 3);
    EXPECT_DOUBLE_EQ(layers, 8);
    TStrNumList perProduct;
    SumOrderPiecesPerProduct(nullptr, nullptr, u"001"_s, perProduct, u"1"_s);
    // Lines with the same product text are added up under one entry, 100 + 50 from field 13,
    // whether their kind is P or L.
    EXPECT_EQ(perProduct.Count(), 1);
    EXPECT_EQ(perProduct.NumberOf(u"Rozen"_s), 150);

    TStrNumList perCultivation;
    TDeliveryNoteLineData data;
    ASSERT_TRUE(ReadDeliveryNoteLineData(
        nullptr, nullptr, nullptr, perCultivation, u"1"_s, u"1"_s, u"001"_s, data));
    EXPECT_EQ(data.transporter, u"   400"_s);
    // 5 packages a layer times 0 layers per cart stays 0 here; the single cart assumed for the
    // cart count does not turn it into 10.
    EXPECT_DOUBLE_EQ(data.packagesPerCart, 0);
    EXPECT_EQ(perCultivation.NumberOf(u"A"_s), 100);
    EXPECT_FALSE(ReadDeliveryNoteLineData(
        nullptr, nullptr, nullptr, perCultivation, u"9"_s, u"1"_s, u"001"_s, data));
}

} // namespace
