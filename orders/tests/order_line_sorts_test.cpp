// The sort characteristics of order lines: storing, reading with the fixed
// codes and their defaults, listing, copying, and the three-digit
// conversion.

#include "orders/order_line_sorts.h"
#include "orders/tests/order_test_support.h"

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

using OrderLineSortsTest = OrdersTest;

// The order key as the tables hold it: the company in three positions, then the order number
// right-aligned in six, so order 7 has five blanks before it. Rows added by hand below must use
// the same form as the functions, or the key would not match.
const QString kLineSortsOrder7 = QStringLiteral("001     7");

TEST_F(OrderLineSortsTest, StoreOverwritesByCodeAndKeepsLinesApart)
{
    ASSERT_TRUE(StoreOrderLineSortValues(nullptr, u"001"_s, u"7"_s, { u"060"_s, u"A1 "_s, u"x"_s },
        { u"S20"_s, u"S05"_s, u"   "_s }, u"1"_s));
    ASSERT_TRUE(
        StoreOrderLineSortValues(nullptr, u"001"_s, u"7"_s, { u"070"_s }, { u"S20"_s }, u"1"_s));
    ASSERT_TRUE(
        StoreOrderLineSortValues(nullptr, u"001"_s, u"7"_s, { u"080"_s }, { u"S20"_s }, u"2"_s));
    QStringList values, codes;
    // The list comes in code order, so S05 stands before S20 although it was passed second. Values
    // and codes run parallel by index.
    ASSERT_TRUE(ListOrderLineSortCharacteristics(nullptr, kLineSortsOrder7, u"1"_s, &values, &codes));
    EXPECT_EQ(codes, QStringList({ u"S05"_s, u"S20"_s }));
    EXPECT_EQ(values, QStringList({ u"A1 "_s, u"070"_s }));
    ASSERT_TRUE(ListOrderLineSortCharacteristics(nullptr, kLineSortsOrder7, u"2"_s, &values, &codes));
    EXPECT_EQ(values, QStringList({ u"080"_s }));
    EXPECT_FALSE(ListOrderLineSortCharacteristics(nullptr, kLineSortsOrder7, u"1"_s, nullptr, &codes));
}

TEST_F(OrderLineSortsTest, ReadingGivesTheFourCodesFirstThenTheFixedOnes)
{
    for (const auto &[code, value] : { std::pair { "S20", "060" }, std::pair { "K01", "ABC" },
             std::pair { "P01", "X" }, std::pair { "INF", "inf" }, std::pair { "S65", "065" } }) {
        Add(u"ORDSORT"_s,
            { { 1, kLineSortsOrder7 }, { 2, N(7, 6) }, { 3, N(1, 3) }, { 4, QString::fromUtf8(code) }, { 5, QString::fromUtf8(value) } });
    }
    TOrderLineSortValues out;
    // Code 2 is "K01": its value goes to value 2, and K01 keeps its default.
    ASSERT_TRUE(GetOrderLineSortValues(
        nullptr, kLineSortsOrder7, u"1"_s, out, { u"S20"_s, u"K01"_s, u"S97"_s, u"   "_s }));
    // Value i belongs to requested code i. S97 has no row, so its value is three blanks and not an
    // empty string.
    EXPECT_EQ(out.values[0], u"060"_s);
    EXPECT_EQ(out.values[1], u"ABC"_s);
    EXPECT_EQ(out.values[2], u"   "_s);
    EXPECT_EQ(out.k01, u"   "_s);
    EXPECT_EQ(out.p01, u"X"_s);
    EXPECT_EQ(out.p02, u" "_s);
    EXPECT_EQ(out.inf, u"inf"_s);
    EXPECT_EQ(out.s65, u"065"_s);

    EXPECT_FALSE(GetOrderLineSortValues(nullptr, kLineSortsOrder7, u"2"_s, out, {}));
    EXPECT_EQ(out.k02, u"   "_s);
    EXPECT_EQ(out.p03, u" "_s);
    // Without a line number the fixed values become empty strings, overwriting the blanks that the
    // previous call left in the same structure.
    EXPECT_FALSE(GetOrderLineSortValues(nullptr, kLineSortsOrder7, u""_s, out, {}));
    EXPECT_EQ(out.k02, QString());
    EXPECT_EQ(out.p03, QString());
}

TEST_F(OrderLineSortsTest, CopyLeavesTheFreeDescriptionBehind)
{
    Add(u"ORDSORT"_s,
        { { 1, kLineSortsOrder7 }, { 2, N(7, 6) }, { 3, N(1, 3) }, { 4, u"S20"_s }, { 5, u"060"_s } });
    // The text of S99 stands in field 6 and not in field 5; the listing has to take it from there.
    Add(u"ORDSORT"_s,
        { { 1, kLineSortsOrder7 }, { 2, N(7, 6) }, { 3, N(1, 3) }, { 4, u"S99"_s },
            { 6, u"Rozen extra lang"_s } });
    QStringList values, codes;
    ListOrderLineSortCharacteristics(nullptr, kLineSortsOrder7, u"1"_s, &values, &codes);
    EXPECT_EQ(values.value(1).trimmed(), u"Rozen extra lang"_s);

    EXPECT_FALSE(CopyOrderLineSortCharacteristics(nullptr, kLineSortsOrder7, u"1"_s, u"3"_s, u"8"_s, u""_s));
    EXPECT_TRUE(
        Logged().join(u"\n"_s).contains(u"Sorteerkenmerken kunnen niet gekopieerd worden."_s));
    // The row of S99 is copied as well, but its text arrives as 35 blanks.
    ASSERT_TRUE(
        CopyOrderLineSortCharacteristics(nullptr, kLineSortsOrder7, u"1"_s, u"3"_s, u"8"_s, u"001"_s));
    ListOrderLineSortCharacteristics(nullptr, u"001     8"_s, u"3"_s, &values, &codes);
    EXPECT_EQ(codes, QStringList({ u"S20"_s, u"S99"_s }));
    EXPECT_EQ(values, QStringList({ u"060"_s, QString(35, QLatin1Char(' ')) }));
}

TEST_F(OrderLineSortsTest, ConversionPadsOnlyOneAndTwoDigitValues)
{
    // "-1" and ".5" are two characters long but not two digits, so padding by length alone would
    // fail here. The value at index i is stored on line i + 1.
    const char *stored[] = { "7", "12", "123", "A1", "", "-1", ".5" };
    const char *converted[] = { "007", "012", "123", "A1", "", "-1", ".5" };
    int line = 1;
    for (const char *value : stored) {
        Add(u"ORDSORT"_s,
            { { 1, kLineSortsOrder7 }, { 2, N(7, 6) }, { 3, N(line++, 3) }, { 4, u"S20"_s },
                { 5, QString::fromUtf8(value) } });
    }
    ASSERT_TRUE(ConvertOrderSortValuesToThreeDigits(nullptr));
    for (int i = 0; i < int(std::size(stored)); ++i) {
        SCOPED_TRACE(stored[i]);
        EXPECT_EQ(Row(u"ORDSORT"_s, { kLineSortsOrder7, N(i + 1, 3), u"S20"_s }, { 5 }), QString::fromUtf8(converted[i]));
    }
}

} // namespace
