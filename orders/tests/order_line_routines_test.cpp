// The order-line routines: payment marks, paid lines, cart counts, line
// numbers, the conversions and the rounding of imported prices.

#include "orders/order_line_routines.h"
#include "orders/tests/order_test_support.h"

using namespace orders_test;

namespace {

using OrderLineRoutinesTest = OrdersTest;

const QString kOrder7 = QStringLiteral("001     7");

TEST_F(OrderLineRoutinesTest, PaymentOfAProductLinePassesToItsPartialLines)
{
    AddLine(7, 1, { { 26, S("P") }, { 41, S("D") }, { 55, S("G") }, { 13, S("     100") } });
    AddLine(7, 2, { { 26, S("D") }, { 13, S("      40") } });
    AddLine(7, 3, { { 26, S("D") }, { 13, S("      60") }, { 55, S("G") } });
    AddLine(7, 4, { { 26, S("P") }, { 41, S("L") } });
    ASSERT_TRUE(RegisterOrderLinePayment(nullptr, kOrder7, S("1"), true, S("0.25")));
    // The approved line stays "G" and keeps its price; its partial lines are
    // paid at the price, also one that was approved.
    EXPECT_EQ(LineRow(7, 1, { 55, 15 }), S("G|"));
    EXPECT_EQ(LineRow(7, 2, { 55, 15, 16 }), S("B|0.250|10.000"));
    EXPECT_EQ(LineRow(7, 3, { 55, 15, 16 }), S("B|0.250|15.000"));
    EXPECT_EQ(LineRow(7, 4, { 55 }), S(""));

    ASSERT_TRUE(RegisterOrderLinePayment(nullptr, kOrder7, S("1"), false, QString()));
    EXPECT_EQ(LineRow(7, 2, { 55, 15 }), S("|0.250"));
    EXPECT_EQ(LineRow(7, 3, { 55 }), S(""));
    EXPECT_TRUE(RegisterOrderLinePayment(nullptr, kOrder7, S("9"), true, S("1"))); // no such line
}

TEST_F(OrderLineRoutinesTest, PaidLinesStopAtTheFirstUnpaidLotLine)
{
    AddLine(7, 1, { { 26, S("P") }, { 55, S("B") }, { 6, S("    1234") }, { 29, S("   501") } });
    AddLine(7, 2, { { 26, S("D") } }); // unpaid partial line: passed over
    AddLine(7, 3, { { 26, S("P") }, { 55, S("G") }, { 29, S("   502") } });
    AddLine(7, 4, { { 26, S("P") } });
    AddLine(7, 5, { { 26, S("P") }, { 55, S("B") } });
    OrderNeighbourServices().dayStatementLotsExist
        = [](const QString &letter) { return letter.trimmed() == S("501"); };
    QStringList paid;
    EXPECT_FALSE(CollectPaidOrderLines(nullptr, kOrder7, paid));
    ASSERT_EQ(paid.size(), 2);
    EXPECT_TRUE(paid[0].startsWith(S("  1    1234   501")));
    // A letter without day-statement lots is given up.
    EXPECT_TRUE(paid[1].startsWith(S("  3"
                                     "        "
                                     "      ")));
    EXPECT_EQ(LineRow(7, 3, { 29 }), S(""));
    EXPECT_EQ(LineRow(7, 1, { 29 }), S("501"));
}

TEST_F(OrderLineRoutinesTest, CartsToPrintPerLine)
{
    struct Case {
        const char *name;
        bool per99;
        bool noSplit;
        bool allLocations;
        int unprinted;
        int printed;
    } cases[] = {
        { "plain", false, false, false, 1 + 120, 2 },
        { "box sales count per started 99 carts", true, false, false, 1 + 2, 2 },
        { "box sales not split", true, true, false, 1 + 120, 2 },
        { "all locations", false, false, true, 1 + 120 + 5, 2 },
    };
    AddLine(7, 1, { { 39, S("  0") }, { 66, S("    1") } }); // no carts counts one
    AddLine(7, 2, { { 39, S("120") }, { 66, S("    1") } });
    AddLine(7, 3, { { 39, S("  2") }, { 66, S("    1") }, { 45, S("A") } });
    AddLine(7, 4, { { 39, S("  5") }, { 66, S("    2") } });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int unprinted = -1;
        int printed = -1;
        EXPECT_TRUE(CountOrderCartsToPrint(
            nullptr, nullptr, kOrder7, unprinted, printed, c.per99, c.noSplit, c.allLocations));
        EXPECT_EQ(unprinted, c.unprinted);
        EXPECT_EQ(printed, c.printed);
    }
}

TEST_F(OrderLineRoutinesTest, LineNumbersLettersAndAmounts)
{
    auto lines = Open(S("ORDREG"));
    EXPECT_EQ(NextOrderLineNumber(lines.get(), kOrder7), S("  1"));
    EXPECT_EQ(NextOrderLineNumber(nullptr, kOrder7), QString());
    lines.reset();
    AddLine(7, 1, { { 29, S("   501") }, { 56, S(" 1") }, { 57, S("V") }, { 45, S("A") } });
    AddLine(7, 4, { { 29, S("   502") }, { 56, S(" 2") }, { 57, S("X") }, { 45, S("A") } });
    AddLine(7, 2, { { 29, S("   503") }, { 57, S("Z") }, { 45, S("A") }, { 35, S("J") } });
    AddLine(8, 9);
    lines = Open(S("ORDREG"));
    EXPECT_EQ(NextOrderLineNumber(lines.get(), kOrder7), S("  5"));
    QString version, number;
    FindRejectedLetter(nullptr, nullptr, kOrder7, version, number);
    EXPECT_EQ(number + S("/") + version, S("   502/ 2"));
    QStringList changed;
    EXPECT_FALSE(CollectChangedLetterNumbers(nullptr, nullptr, kOrder7, changed));
    EXPECT_EQ(changed, QStringList({ S("   503") + kOrder7 }));
    EXPECT_EQ(GetOrderLineLargeLotFlag(nullptr, nullptr, kOrder7, S("2")), S("J"));
    EXPECT_TRUE(SetOrderLineCartCount(nullptr, nullptr, kOrder7, 3, 14, S("1")));
    EXPECT_EQ(LineRow(7, 1, { 39, 38, 35 }), S("3|14|J"));
    EXPECT_TRUE(SetOrderPaymentStatus(nullptr, kOrder7, S("B")));
    EXPECT_EQ(LineRow(7, 4, { 55 }) + LineRow(8, 9, { 55 }), S("B"));
}

TEST_F(OrderLineRoutinesTest, ConversionsRightAlignAndFillTheDeliveredMark)
{
    AddLine(7, 1, { { 39, S("3  ") }, { 83, S("12 ") }, { 28, S("4 ") }, { 51, S(" ") } });
    AddLine(7, 2, { { 51, S("A") } });
    EXPECT_TRUE(ConvertOrderLineCartCounts(nullptr));
    EXPECT_TRUE(ConvertOrderLineField28(nullptr));
    EXPECT_TRUE(ConvertOrderLineStickerStatus(nullptr));
    auto lines = Open(S("ORDREG"));
    ASSERT_FALSE(lines->Eof());
    QStringList seen;
    for (lines->SetIndexNr(1), lines->GoToFirstUsedOfIndex(); !lines->Eof(); lines->Next()) {
        seen << lines->GetFieldPadded(39) + S("|") + lines->GetFieldPadded(83) + S("|")
                + lines->GetFieldPadded(28) + S("|") + lines->GetFieldPadded(51);
    }
    EXPECT_EQ(seen, QStringList({ S("  3| 12| 4|N"), S("   |   |  |A") }));
}

TEST_F(OrderLineRoutinesTest, ImportPriceToTheNearestHalfCent)
{
    struct Case {
        const char *text;
        double halfCents;
        double thousandths;
    } cases[] = {
        { "0012.3446", 12.345, 12.345 },
        { "2.3412", 2.340, 2.341 },
        { "2.3431", 2.345, 2.343 },
        { "1.238", 1.240, 1.238 },
        { "1.2975", 1.300, 1.298 },
        { "0.0024", 0.000, 0.002 },
        { "", 0.0, 0.0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_NEAR(RoundImportPrice(S(c.text), false), c.halfCents, 1e-9);
        EXPECT_NEAR(RoundImportPrice(S(c.text), true), c.thousandths, 1e-9);
    }
}

} // namespace
