// The sort characteristics of order lines: storing, reading with the fixed
// codes and their defaults, listing, copying, and the three-digit
// conversion.

#include "orders/order_line_sorts.h"
#include "orders/tests/order_test_support.h"

using namespace orders_test;

namespace {

using OrderLineSortsTest = OrdersTest;

const QString kOrder7 = QStringLiteral("001     7");

TEST_F(OrderLineSortsTest, StoreOverwritesByCodeAndKeepsLinesApart)
{
    ASSERT_TRUE(StoreOrderLineSortValues(nullptr, S("001"), S("7"), { S("060"), S("A1 "), S("x") },
        { S("S20"), S("S05"), S("   ") }, S("1")));
    ASSERT_TRUE(
        StoreOrderLineSortValues(nullptr, S("001"), S("7"), { S("070") }, { S("S20") }, S("1")));
    ASSERT_TRUE(
        StoreOrderLineSortValues(nullptr, S("001"), S("7"), { S("080") }, { S("S20") }, S("2")));
    QStringList values, codes;
    ASSERT_TRUE(ListOrderLineSortCharacteristics(nullptr, kOrder7, S("1"), &values, &codes));
    EXPECT_EQ(codes, QStringList({ S("S05"), S("S20") }));
    EXPECT_EQ(values, QStringList({ S("A1 "), S("070") }));
    ASSERT_TRUE(ListOrderLineSortCharacteristics(nullptr, kOrder7, S("2"), &values, &codes));
    EXPECT_EQ(values, QStringList({ S("080") }));
    EXPECT_FALSE(ListOrderLineSortCharacteristics(nullptr, kOrder7, S("1"), nullptr, &codes));
}

TEST_F(OrderLineSortsTest, ReadingGivesTheFourCodesFirstThenTheFixedOnes)
{
    for (const auto &[code, value] : { std::pair { "S20", "060" }, std::pair { "K01", "ABC" },
             std::pair { "P01", "X" }, std::pair { "INF", "inf" }, std::pair { "S65", "065" } }) {
        Add(S("ORDSORT"),
            { { 1, kOrder7 }, { 2, N(7, 6) }, { 3, N(1, 3) }, { 4, S(code) }, { 5, S(value) } });
    }
    TOrderLineSortValues out;
    // Code 2 is "K01": its value goes to value 2, and K01 keeps its default.
    ASSERT_TRUE(GetOrderLineSortValues(
        nullptr, kOrder7, S("1"), out, { S("S20"), S("K01"), S("S97"), S("   ") }));
    EXPECT_EQ(out.values[0], S("060"));
    EXPECT_EQ(out.values[1], S("ABC"));
    EXPECT_EQ(out.values[2], S("   "));
    EXPECT_EQ(out.k01, S("   "));
    EXPECT_EQ(out.p01, S("X"));
    EXPECT_EQ(out.p02, S(" "));
    EXPECT_EQ(out.inf, S("inf"));
    EXPECT_EQ(out.s65, S("065"));

    EXPECT_FALSE(GetOrderLineSortValues(nullptr, kOrder7, S("2"), out, {}));
    EXPECT_EQ(out.k02, S("   "));
    EXPECT_EQ(out.p03, S(" "));
    EXPECT_FALSE(GetOrderLineSortValues(nullptr, kOrder7, S(""), out, {}));
    EXPECT_EQ(out.k02, QString());
    EXPECT_EQ(out.p03, QString());
}

TEST_F(OrderLineSortsTest, CopyLeavesTheFreeDescriptionBehind)
{
    Add(S("ORDSORT"),
        { { 1, kOrder7 }, { 2, N(7, 6) }, { 3, N(1, 3) }, { 4, S("S20") }, { 5, S("060") } });
    Add(S("ORDSORT"),
        { { 1, kOrder7 }, { 2, N(7, 6) }, { 3, N(1, 3) }, { 4, S("S99") },
            { 6, S("Rozen extra lang") } });
    QStringList values, codes;
    ListOrderLineSortCharacteristics(nullptr, kOrder7, S("1"), &values, &codes);
    EXPECT_EQ(values.value(1).trimmed(), S("Rozen extra lang"));

    EXPECT_FALSE(CopyOrderLineSortCharacteristics(nullptr, kOrder7, S("1"), S("3"), S("8"), S("")));
    EXPECT_TRUE(
        Logged().join(S("\n")).contains(S("Sorteerkenmerken kunnen niet gekopieerd worden.")));
    ASSERT_TRUE(
        CopyOrderLineSortCharacteristics(nullptr, kOrder7, S("1"), S("3"), S("8"), S("001")));
    ListOrderLineSortCharacteristics(nullptr, S("001     8"), S("3"), &values, &codes);
    EXPECT_EQ(codes, QStringList({ S("S20"), S("S99") }));
    EXPECT_EQ(values, QStringList({ S("060"), QString(35, QLatin1Char(' ')) }));
}

TEST_F(OrderLineSortsTest, ConversionPadsOnlyOneAndTwoDigitValues)
{
    const char *stored[] = { "7", "12", "123", "A1", "", "-1", ".5" };
    const char *converted[] = { "007", "012", "123", "A1", "", "-1", ".5" };
    int line = 1;
    for (const char *value : stored) {
        Add(S("ORDSORT"),
            { { 1, kOrder7 }, { 2, N(7, 6) }, { 3, N(line++, 3) }, { 4, S("S20") },
                { 5, S(value) } });
    }
    ASSERT_TRUE(ConvertOrderSortValuesToThreeDigits(nullptr));
    for (int i = 0; i < int(std::size(stored)); ++i) {
        SCOPED_TRACE(stored[i]);
        EXPECT_EQ(Row(S("ORDSORT"), { kOrder7, N(i + 1, 3), S("S20") }, { 5 }), S(converted[i]));
    }
}

} // namespace
