// The order-line routines: payment marks, paid lines, cart counts, line
// numbers, the conversions and the rounding of imported prices.

#include "orders/order_line_routines.h"
#include "orders/tests/order_test_support.h"

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

using OrderLineRoutinesTest = OrdersTest;

// Checks the order-line routines one by one: a test stores a few lines, mostly for order 7, calls
// a routine with this order key and reads the lines back. The routines find their lines through
// the key and the line number, so a line of order 8 serves to show that other orders are left
// alone. LineRow returns trimmed fields; where alignment matters a test reads the padded field
// from the table itself.
const QString kOrder7 = QStringLiteral("001     7");

TEST_F(OrderLineRoutinesTest, PaymentOfAProductLinePassesToItsPartialLines)
{
    AddLine(7, 1, { { 26, u"P"_s }, { 41, u"D"_s }, { 55, u"G"_s }, { 13, u"     100"_s } });
    AddLine(7, 2, { { 26, u"D"_s }, { 13, u"      40"_s } });
    AddLine(7, 3, { { 26, u"D"_s }, { 13, u"      60"_s }, { 55, u"G"_s } });
    AddLine(7, 4, { { 26, u"P"_s }, { 41, u"L"_s } });
    ASSERT_TRUE(RegisterOrderLinePayment(nullptr, kOrder7, u"1"_s, true, u"0.25"_s));
    // The approved line stays "G" and keeps its price; its partial lines are
    // paid at the price, also one that was approved.
    EXPECT_EQ(LineRow(7, 1, { 55, 15 }), u"G|"_s);
    EXPECT_EQ(LineRow(7, 2, { 55, 15, 16 }), u"B|0.250|10.000"_s);
    EXPECT_EQ(LineRow(7, 3, { 55, 15, 16 }), u"B|0.250|15.000"_s);
    EXPECT_EQ(LineRow(7, 4, { 55 }), u""_s);

    ASSERT_TRUE(RegisterOrderLinePayment(nullptr, kOrder7, u"1"_s, false, QString()));
    // Withdrawing the payment clears the mark but leaves the price that was registered with it.
    EXPECT_EQ(LineRow(7, 2, { 55, 15 }), u"|0.250"_s);
    EXPECT_EQ(LineRow(7, 3, { 55 }), u""_s);
    EXPECT_TRUE(RegisterOrderLinePayment(nullptr, kOrder7, u"9"_s, true, u"1"_s)); // no such line
}

TEST_F(OrderLineRoutinesTest, PaidLinesStopAtTheFirstUnpaidLotLine)
{
    AddLine(7, 1, { { 26, u"P"_s }, { 55, u"B"_s }, { 6, u"    1234"_s }, { 29, u"   501"_s } });
    AddLine(7, 2, { { 26, u"D"_s } }); // unpaid partial line: passed over
    AddLine(7, 3, { { 26, u"P"_s }, { 55, u"G"_s }, { 29, u"   502"_s } });
    AddLine(7, 4, { { 26, u"P"_s } });
    AddLine(7, 5, { { 26, u"P"_s }, { 55, u"B"_s } });
    // Stands in for the day statements: letter 501 has lots and 502 has none. Trimming makes the
    // comparison independent of the padding in the letter number.
    OrderNeighbourServices().dayStatementLotsExist
        = [](const QString &letter) { return letter.trimmed() == u"501"_s; };
    QStringList paid;
    EXPECT_FALSE(CollectPaidOrderLines(nullptr, kOrder7, paid));
    ASSERT_EQ(paid.size(), 2);
    // An entry starts with the line number in 3 positions, the product in 8 and the letter in 6.
    EXPECT_TRUE(paid[0].startsWith(u"  1    1234   501"_s));
    // A letter without day-statement lots is given up.
    EXPECT_TRUE(paid[1].startsWith(u"  3"
                                     "        "
                                     "      "_s));
    // The letter is cleared in the stored line too, not just in the collected entry.
    EXPECT_EQ(LineRow(7, 3, { 29 }), u""_s);
    EXPECT_EQ(LineRow(7, 1, { 29 }), u"501"_s);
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
    AddLine(7, 1, { { 39, u"  0"_s }, { 66, u"    1"_s } }); // no carts counts one
    AddLine(7, 2, { { 39, u"120"_s }, { 66, u"    1"_s } });
    AddLine(7, 3, { { 39, u"  2"_s }, { 66, u"    1"_s }, { 45, u"A"_s } });
    AddLine(7, 4, { { 39, u"  5"_s }, { 66, u"    2"_s } });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // No case expects -1, so a count that the routine leaves unset makes the test fail.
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
    auto lines = Open(u"ORDREG"_s);
    EXPECT_EQ(NextOrderLineNumber(lines.get(), kOrder7), u"  1"_s);
    EXPECT_EQ(NextOrderLineNumber(nullptr, kOrder7), QString());
    lines.reset();
    AddLine(7, 1, { { 29, u"   501"_s }, { 56, u" 1"_s }, { 57, u"V"_s }, { 45, u"A"_s } });
    AddLine(7, 4, { { 29, u"   502"_s }, { 56, u" 2"_s }, { 57, u"X"_s }, { 45, u"A"_s } });
    AddLine(7, 2, { { 29, u"   503"_s }, { 57, u"Z"_s }, { 45, u"A"_s }, { 35, u"J"_s } });
    AddLine(8, 9);
    lines = Open(u"ORDREG"_s);
    EXPECT_EQ(NextOrderLineNumber(lines.get(), kOrder7), u"  5"_s);
    QString version, number;
    FindRejectedLetter(nullptr, nullptr, kOrder7, version, number);
    EXPECT_EQ(number + u"/"_s + version, u"   502/ 2"_s);
    QStringList changed;
    EXPECT_FALSE(CollectChangedLetterNumbers(nullptr, nullptr, kOrder7, changed));
    EXPECT_EQ(changed, QStringList({ u"   503"_s + kOrder7 }));
    EXPECT_EQ(GetOrderLineLargeLotFlag(nullptr, nullptr, kOrder7, u"2"_s), u"J"_s);
    EXPECT_TRUE(SetOrderLineCartCount(nullptr, nullptr, kOrder7, 3, 14, u"1"_s));
    EXPECT_EQ(LineRow(7, 1, { 39, 38, 35 }), u"3|14|J"_s);
    EXPECT_TRUE(SetOrderPaymentStatus(nullptr, kOrder7, u"B"_s));
    EXPECT_EQ(LineRow(7, 4, { 55 }) + LineRow(8, 9, { 55 }), u"B"_s);
}

TEST_F(OrderLineRoutinesTest, ConversionsRightAlignAndFillTheDeliveredMark)
{
    AddLine(7, 1, { { 39, u"3  "_s }, { 83, u"12 "_s }, { 28, u"4 "_s }, { 51, u" "_s } });
    AddLine(7, 2, { { 51, u"A"_s } });
    EXPECT_TRUE(ConvertOrderLineCartCounts(nullptr));
    EXPECT_TRUE(ConvertOrderLineField28(nullptr));
    EXPECT_TRUE(ConvertOrderLineStickerStatus(nullptr));
    auto lines = Open(u"ORDREG"_s);
    ASSERT_FALSE(lines->Eof());
    QStringList seen;
    for (lines->SetIndexNr(1), lines->GoToFirstUsedOfIndex(); !lines->Eof(); lines->Next()) {
        // Padded fields are needed, as trimmed ones would hide the alignment. Blank counts stay
        // blank instead of becoming 0, and a filled mark "A" is not overwritten with "N".
        seen << lines->GetFieldPadded(39) + u"|"_s + lines->GetFieldPadded(83) + u"|"_s
                + lines->GetFieldPadded(28) + u"|"_s + lines->GetFieldPadded(51);
    }
    EXPECT_EQ(seen, QStringList({ u"  3| 12| 4|N"_s, u"   |   |  |A"_s }));
}

TEST_F(OrderLineRoutinesTest, ImportPriceToTheNearestHalfCent)
{
    struct Case {
        const char *text;
        // Both results are prices, rounded to steps of 0.005 and 0.001. So 2.3412 goes down to
        // 2.340 and 2.3431 up to 2.345, while 1.2975, halfway in both steps, goes up to 1.300 and
        // 1.298.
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
        // These steps have no exact binary form, hence the small tolerance.
        EXPECT_NEAR(RoundImportPrice(QString::fromUtf8(c.text), false), c.halfCents, 1e-9);
        EXPECT_NEAR(RoundImportPrice(QString::fromUtf8(c.text), true), c.thousandths, 1e-9);
    }
}

} // namespace
