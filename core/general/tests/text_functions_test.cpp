#include "core/general/text_functions.h"

#include <QDate>
#include <QObject>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace {

QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

struct FixedCase {
    double value;
    int width;
    int decimals;
    const char *expected;
};

// Rounding happens once on the decimal value, halves away from zero.
TEST(FormatFixedTest, RoundsOnceHalfAwayFromZero)
{
    const FixedCase cases[] = {
        {2.345, 8, 2, "    2.35"},
        {-2.345, 8, 2, "   -2.35"},
        {2.344, 8, 2, "    2.34"},
        {2.3449, 8, 2, "    2.34"},
        {0.005, 5, 2, " 0.01"},
        {-0.005, 5, 2, "-0.01"},
        {1.005, 5, 2, " 1.01"}, // binary 1.00499999999999989...
        {0.125, 6, 2, "  0.13"},
        {2.5, 3, 0, "  3"},
        {-2.5, 3, 0, " -3"},
        {0.5, 1, 0, "1"},
        {9.995, 6, 2, " 10.00"},
        {-9.5, 4, 0, " -10"},
        {12, 5, 0, "   12"},
        {0.1 + 0.2, 6, 2, "  0.30"},
        {1234.5678, 10, 3, "  1234.568"},
        {-0.001, 5, 2, " 0.00"}, // no "-0.00"
        {7, 6, 3, " 7.000"},
        {1e-7, 4, 2, "0.00"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FormatFixed(c.value, c.width, c.decimals), S(c.expected))
            << c.value << " width " << c.width << " decimals " << c.decimals;
    }
}

TEST(FormatFixedTest, WiderTextIsReturnedWholeAndWidthIsRounded)
{
    EXPECT_EQ(FormatFixed(1234567, 5, 0), S("1234567"));
    EXPECT_EQ(FormatFixed(-12.5, 2, 1), S("-12.5"));
    // Width and decimals are reals rounded half away from zero.
    EXPECT_EQ(FormatFixed(3.14159, 5.5, 1.5), S("  3.14"));
    EXPECT_EQ(FormatFixed(3.7, 2, -1), S(" 4"));
    EXPECT_EQ(FormatFixed(std::nan(""), 4, 2), S(" NAN"));
}

TEST(FormatFixedBlankZeroTest, ZeroBecomesBlanksAndOtherValuesFillTheWidth)
{
    const FixedCase cases[] = {
        {0.004, 6, 2, "      "},
        {-0.004, 6, 2, "      "},
        {0.0, 4, 0, "    "},
        {0.005, 6, 2, "  0.01"},
        {-2.345, 6, 2, " -2.35"},
        {42, 5, 0, "   42"},
        {99999, 5, 0, "99999"},
        {0.4, 3, 0, "   "},
        {0.5, 3, 0, "  1"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FormatFixedBlankZero(c.value, c.width, c.decimals), S(c.expected))
            << c.value << " width " << c.width << " decimals " << c.decimals;
    }
}

// A stored field must never hold a cut-off number.
TEST(FormatFixedBlankZeroTest, NumberTooWideForItsFieldRaises)
{
    try {
        FormatFixedBlankZero(1234567, 5, 0);
        FAIL() << "no exception";
    } catch (const ENumberTooWide &e) {
        EXPECT_EQ(e.Message(), S("Getal 1234567 past niet in 5 posities"));
        EXPECT_EQ(e.NumberText(), S("1234567"));
        EXPECT_EQ(e.Width(), 5);
    }
    // Rounding up can make the number one digit wider.
    EXPECT_THROW(FormatFixedBlankZero(99999.5, 5, 0), ENumberTooWide);
    EXPECT_THROW(FormatFixedBlankZero(-1000, 4, 0), ENumberTooWide);
    EXPECT_THROW(FormatFixedTrimZeros(123.456, 5, 2), ENumberTooWide);
    EXPECT_THROW(FormatFixedBlankZero(std::numeric_limits<double>::infinity(), 9, 2),
                 EInvalidNumber);
    EXPECT_THROW(FormatFixedBlankZero(std::nan(""), 9, 2), EInvalidNumber);
}

TEST(FormatFixedTrimZerosTest, DropsTrailingZerosAndPoint)
{
    const FixedCase cases[] = {
        {2.50, 6, 2, "   2.5"},
        {3.00, 6, 2, "     3"},
        {100, 6, 0, "   100"}, // no point: the zeros of the whole number stay
        {0.001, 6, 2, "      "},
        {-2.345, 6, 2, " -2.35"},
        {123.4, 5, 2, "123.4"}, // fits once the zero is gone
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FormatFixedTrimZeros(c.value, c.width, c.decimals), S(c.expected))
            << c.value << " width " << c.width << " decimals " << c.decimals;
    }
}

TEST(RoundToIntegerTest, HalvesGoAwayFromZero)
{
    const std::pair<double, std::int64_t> cases[] = {
        {2.5, 3},     {-2.5, -3}, {2.49, 2}, {-2.49, -2}, {0.5, 1},
        {-0.5, -1},   {3.5, 4},   {0.0, 0},  {0.49999999999999994, 0},
        {1e300, std::numeric_limits<std::int64_t>::max()},
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(RoundToInteger(value), expected) << value;
    EXPECT_EQ(RoundToInteger(std::nan("")), 0);
}

TEST(ToleranceTest, ComparesWithinOneTenThousandth)
{
    EXPECT_TRUE(IsZeroValue(0.00009));
    EXPECT_FALSE(IsZeroValue(-0.0001));
    EXPECT_TRUE(IsNonZero(-0.0001));
    EXPECT_FALSE(IsNonZero(0.00009));
    EXPECT_TRUE(SameValue4(1.00001, 1.0));
    EXPECT_FALSE(DifferentValue4(1.00001, 1.0));
    EXPECT_TRUE(DifferentValue4(1.0002, 1.0));
    EXPECT_FALSE(SameValue4(1.0002, 1.0));
}

TEST(TextToFloatTest, ReadsTheValidLeadingPart)
{
    const std::pair<const char *, double> cases[] = {
        {" 12.5", 12.5}, {"12.5 kg", 12.5}, {"1,5", 1.0},  {"abc", 0.0},  {"", 0.0},
        {"1E5", 1.0},    {"2.5E3", 2.5},    {"-3.25", -3.25}, {"+4", 4.0}, {".5", 0.5},
        {"12.", 12.0},   {"-", 0.0},        {".", 0.0},    {"\t5", 0.0},  {"- 5", 0.0},
        {"007", 7.0},    {"1.2.3", 1.2},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_DOUBLE_EQ(TextToFloat(S(text)), expected) << text;
}

TEST(TrimTest, OnlyCode32CountsAsSpace)
{
    EXPECT_EQ(TrimRightSpaces(S("  ab  ")), S("  ab"));
    EXPECT_EQ(TrimLeftSpaces(S("  ab  ")), S("ab  "));
    EXPECT_EQ(TrimRightSpaces(S("ab\t")), S("ab\t"));
    EXPECT_EQ(RemoveDots(S(" 12.34.56 ")), S("123456"));
    EXPECT_EQ(TrimLeadingText(S("00120"), S("0")), S("120"));
    EXPECT_EQ(TrimLeadingText(S("00120"), S("00")), S("00120"));
    EXPECT_EQ(TrimLeadingText(S("00120"), QString()), S("00120"));
}

struct PadCase {
    const char *text;
    std::uint16_t width;
    char fill;
    const char *left;
    const char *right;
};

// Widths count characters: an accented letter is one.
TEST(PadTest, PadsAndCutsToWidthInCharacters)
{
    const PadCase cases[] = {
        {"ABCDEF", 4, ' ', "ABCD", "ABCD"},
        {"12", 5, '0', "00012", "12000"},
        {"café", 6, ' ', "  café", "café  "},
        {"café", 4, ' ', "café", "café"},
        {"Daniëlle", 5, ' ', "Danië", "Danië"},
        {"é", 3, '.', "..é", "é.."},
        {"", 2, ' ', "  ", "  "},
        {"abc", 0, ' ', "", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(PadLeft(S(c.text), c.width, QLatin1Char(c.fill)), S(c.left)) << c.text;
        EXPECT_EQ(PadRight(S(c.text), c.width, QLatin1Char(c.fill)), S(c.right)) << c.text;
    }
    EXPECT_EQ(RepeatChar(QLatin1Char('x'), 3), S("xxx"));
    EXPECT_EQ(RepeatChar(QLatin1Char('x'), 0), QString());
    EXPECT_EQ(RepeatChar(QLatin1Char('x'), -2), QString());
    EXPECT_EQ(SpacesToLeadingZeros(S("  12")), S("0012"));
    EXPECT_EQ(SpacesToLeadingZeros(S(" 12 ")), S("012 "));
}

TEST(CopyFromRightTest, CountsBackFromTheEnd)
{
    const struct {
        const char *text;
        int distance;
        int count;
        const char *expected;
    } cases[] = {
        {"ABCDEF", 1, 3, "DEF"}, {"ABCDEF", 2, 3, "CDE"}, {"AB", 1, 3, "AB"},
        {"ABCDEF", 6, 3, "ABC"}, {"ABCDEF", 1, 0, ""},    {"ABCDEF", 1, -1, ""},
        {"éëabc", 3, 2, "ëa"},   {"", 1, 2, ""},          {"ABCDEF", 0, 3, "EF"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CopyFromRight(S(c.text), c.distance, c.count), S(c.expected))
            << c.text << " " << c.distance << " " << c.count;
    }
}

TEST(ReplaceAllTextTest, ReplacesUntilNoneIsLeft)
{
    EXPECT_EQ(ReplaceAllText(S("a--b---c"), S("--"), S("-")), S("a-b-c"));
    EXPECT_EQ(ReplaceAllText(S("x.y.z"), S("."), S("")), S("xyz"));
    // A replacement containing the searched text would loop: unchanged.
    EXPECT_EQ(ReplaceAllText(S("aaa"), S("a"), S("aa")), S("aaa"));
    EXPECT_EQ(ReplaceAllText(S("abc"), QString(), S("x")), S("abc"));
    // A new occurrence formed with the text before it is replaced as well.
    EXPECT_EQ(ReplaceAllText(S("aab"), S("ab"), S("b")), S("b"));
}

TEST(ChoiceTest, IfThenAndFill)
{
    EXPECT_EQ(IfThenText(true, S("a"), S("b")), S("a"));
    EXPECT_EQ(IfThenInt(false, 1, 2), 2);
    QStringList list{S("a"), S("b")};
    FillTextArray(list, S("z"));
    EXPECT_EQ(list, (QStringList{S("z"), S("z")}));
    std::array<QString, 9> key;
    FillTextArray(key, S(" "));
    for (const QString &item : key)
        EXPECT_EQ(item, S(" "));
}

TEST(TextTestsTest, BlankAndNumberShape)
{
    EXPECT_TRUE(IsBlank(QString()));
    EXPECT_TRUE(IsBlank(S("   ")));
    EXPECT_FALSE(IsBlank(S("\t")));
    EXPECT_FALSE(IsBlank(S(" x ")));
    EXPECT_TRUE(StartsLikeNumber(S("  -5")));
    EXPECT_TRUE(StartsLikeNumber(S(".5")));
    EXPECT_TRUE(StartsLikeNumber(S("7x")));
    EXPECT_FALSE(StartsLikeNumber(S("  x5")));
    EXPECT_FALSE(StartsLikeNumber(S("   ")));
    EXPECT_FALSE(StartsLikeNumber(QString()));
}

TEST(IsValidEmailTest, ChecksTheShape)
{
    const std::pair<const char *, bool> cases[] = {
        {"jan@kweker.nl", true}, {"@kweker.nl", true},  {"jan@.nl", false},
        {"jan@kw@eker.nl", false}, {"jan@", false},     {"jan", false},
        {"   ", false},          {"jan@kwekernl", false}, {"jan@k.", true},
        {"a.b@kweker", false},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(IsValidEmail(S(text)), expected) << text;
}

TEST(IsEmptyVariantTest, NoValueOnlyWhenNothingIsHeld)
{
    QObject object;
    QObject *none = nullptr;
    EXPECT_TRUE(IsEmptyVariant(QVariant()));
    EXPECT_TRUE(IsEmptyVariant(QVariant(QMetaType(QMetaType::QDate))));
    EXPECT_TRUE(IsEmptyVariant(QVariant::fromValue(nullptr)));
    EXPECT_TRUE(IsEmptyVariant(QVariant::fromValue(none)));
    EXPECT_TRUE(IsEmptyVariant(QVariant(QDate())));
    EXPECT_FALSE(IsEmptyVariant(QVariant(0)));
    EXPECT_FALSE(IsEmptyVariant(QVariant(QString())));
    EXPECT_FALSE(IsEmptyVariant(QVariant(QDate(2024, 1, 1))));
    EXPECT_FALSE(IsEmptyVariant(QVariant::fromValue(&object)));
}

TEST(SplitTextTest, SplitsAtTheSeparator)
{
    const struct {
        const char *text;
        bool trim;
        bool dropEmpty;
        QStringList expected;
    } cases[] = {
        {"a,,b,", false, false, {S("a"), S(""), S("b")}},
        {",a", false, false, {S(""), S("a")}},
        {"a,  ", false, false, {S("a")}},
        {"", false, false, {}},
        {" a , b ", false, false, {S(" a "), S(" b")}},
        {" a , b ", true, false, {S("a"), S("b")}},
        {"a, ,b", false, true, {S("a"), S("b")}},
        {"a, ,b", true, true, {S("a"), S("b")}},
        {"é,ë", false, false, {S("é"), S("ë")}},
    };
    for (const auto &c : cases) {
        QStringList list{S("old")};
        SplitText(S(c.text), QLatin1Char(','), list, c.trim, c.dropEmpty);
        EXPECT_EQ(list, c.expected) << c.text << " trim " << c.trim << " drop " << c.dropEmpty;
    }
    QStringList list;
    SplitCommaText(S("1,2,3"), list);
    EXPECT_EQ(list, (QStringList{S("1"), S("2"), S("3")}));
}

} // namespace
