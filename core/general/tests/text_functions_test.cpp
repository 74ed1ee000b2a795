/*
 * Checks the text and number routines against fixed inputs with exact expected results, padding
 * spaces included, because those spaces are part of the stored fields. Many tests walk a table of
 * cases and stream the inputs into the check. A failed EXPECT does not stop the loop, so one run
 * reports each bad row along with its inputs. The tests share only the case structs and keep no
 * state between them, so they may run in any order. Table texts are UTF-8 and pass through
 * QString::fromUtf8 before a routine sees them.
 */
#include "core/general/text_functions.h"

#include <QDate>
#include <QObject>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// One row for the three FormatFixed routines. The expected text includes its leading spaces, so
// its length equals width unless the number itself is longer.
struct FixedCase {
    double value;
    int width;
    int decimals;
    const char *expected;
};

// Rounding happens once on the decimal value, halves away from zero.
TEST(FormatFixedTest, RoundsOnceHalfAwayFromZero)
{
    // The digits rounded are those of the shortest text that reads back as the same double. 1.005
    // therefore gives "1.005", whose third decimal 5 rounds up to 1.01, although the binary value
    // lies just below the half. In 9.995 the carry runs through all the nines and adds a digit:
    // 10.00, with one space left in width 6.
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
        EXPECT_EQ(FormatFixed(c.value, c.width, c.decimals), QString::fromUtf8(c.expected))
            << c.value << " width " << c.width << " decimals " << c.decimals;
    }
}

TEST(FormatFixedTest, WiderTextIsReturnedWholeAndWidthIsRounded)
{
    // The width is only a minimum here: seven digits in width 5 get no padding and lose nothing.
    EXPECT_EQ(FormatFixed(1234567, 5, 0), u"1234567"_s);
    EXPECT_EQ(FormatFixed(-12.5, 2, 1), u"-12.5"_s);
    // Width and decimals are reals rounded half away from zero.
    EXPECT_EQ(FormatFixed(3.14159, 5.5, 1.5), u"  3.14"_s);
    // Negative decimals are clamped to 0, so 3.7 is rounded to 4 and written without a point.
    EXPECT_EQ(FormatFixed(3.7, 2, -1), u" 4"_s);
    EXPECT_EQ(FormatFixed(std::nan(""), 4, 2), u" NAN"_s);
}

TEST(FormatFixedBlankZeroTest, ZeroBecomesBlanksAndOtherValuesFillTheWidth)
{
    // Blanking is decided on the rounded digits, not on the value: 0.004 becomes 0.00 and turns
    // into six spaces, while 0.005 becomes 0.01 and stays visible.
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
        EXPECT_EQ(FormatFixedBlankZero(c.value, c.width, c.decimals), QString::fromUtf8(c.expected))
            << c.value << " width " << c.width << " decimals " << c.decimals;
    }
}

// A stored field must never hold a cut-off number.
TEST(FormatFixedBlankZeroTest, NumberTooWideForItsFieldRaises)
{
    // A try block is used because the exception's own fields are checked, which EXPECT_THROW does
    // not allow.
    try {
        FormatFixedBlankZero(1234567, 5, 0);
        // Reached only when the call returns normally; without it the test would pass with no
        // exception at all.
        FAIL() << "no exception";
    } catch (const ENumberTooWide &e) {
        EXPECT_EQ(e.Message(), u"Getal 1234567 past niet in 5 posities"_s);
        EXPECT_EQ(e.NumberText(), u"1234567"_s);
        EXPECT_EQ(e.Width(), 5);
    }
    // Rounding up can make the number one digit wider.
    EXPECT_THROW(FormatFixedBlankZero(99999.5, 5, 0), ENumberTooWide);
    // The minus sign takes a position too, so -1000 needs five.
    EXPECT_THROW(FormatFixedBlankZero(-1000, 4, 0), ENumberTooWide);
    // 123.456 rounds to 123.46, which has no trailing zero to drop and stays six characters long.
    EXPECT_THROW(FormatFixedTrimZeros(123.456, 5, 2), ENumberTooWide);
    // Infinity and not-a-number are refused before any digits are made, so the width plays no
    // part.
    EXPECT_THROW(FormatFixedBlankZero(std::numeric_limits<double>::infinity(), 9, 2),
                 EInvalidNumber);
    EXPECT_THROW(FormatFixedBlankZero(std::nan(""), 9, 2), EInvalidNumber);
}

TEST(FormatFixedTrimZerosTest, DropsTrailingZerosAndPoint)
{
    // Zeros are dropped before the width is checked: 123.4 is first written as 123.40, six
    // characters, and only fits in 5 as 123.4. A value that rounds to zero is blanked before any
    // trimming.
    const FixedCase cases[] = {
        {2.50, 6, 2, "   2.5"},
        {3.00, 6, 2, "     3"},
        {100, 6, 0, "   100"}, // no point: the zeros of the whole number stay
        {0.001, 6, 2, "      "},
        {-2.345, 6, 2, " -2.35"},
        {123.4, 5, 2, "123.4"}, // fits once the zero is gone
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FormatFixedTrimZeros(c.value, c.width, c.decimals), QString::fromUtf8(c.expected))
            << c.value << " width " << c.width << " decimals " << c.decimals;
    }
}

TEST(RoundToIntegerTest, HalvesGoAwayFromZero)
{
    // 0.49999999999999994 is the largest double below one half; adding 0.5 and cutting off the
    // fraction would wrongly give 1. The value 1e300 is clamped, since converting a double outside
    // the 64-bit range is undefined.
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
    // The tolerance itself already counts as different: zero means strictly below 0.0001, so
    // -0.0001 is non-zero.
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
    // Reading stops at the first character that does not fit, so "1E5" gives 1 and "1.2.3" gives
    // 1.2. Digits may be absent on one side of the point but not on both: ".5" is 0.5, "." is 0.
    // Only spaces are skipped, and only before the sign, so "\t5" and "- 5" give 0.
    const std::pair<const char *, double> cases[] = {
        {" 12.5", 12.5}, {"12.5 kg", 12.5}, {"1,5", 1.0},  {"abc", 0.0},  {"", 0.0},
        {"1E5", 1.0},    {"2.5E3", 2.5},    {"-3.25", -3.25}, {"+4", 4.0}, {".5", 0.5},
        {"12.", 12.0},   {"-", 0.0},        {".", 0.0},    {"\t5", 0.0},  {"- 5", 0.0},
        {"007", 7.0},    {"1.2.3", 1.2},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_DOUBLE_EQ(TextToFloat(QString::fromUtf8(text)), expected) << text;
}

TEST(TrimTest, OnlyCode32CountsAsSpace)
{
    EXPECT_EQ(TrimRightSpaces(u"  ab  "_s), u"  ab"_s);
    EXPECT_EQ(TrimLeftSpaces(u"  ab  "_s), u"ab  "_s);
    EXPECT_EQ(TrimRightSpaces(u"ab\t"_s), u"ab\t"_s);
    EXPECT_EQ(RemoveDots(u" 12.34.56 "_s), u"123456"_s);
    EXPECT_EQ(TrimLeadingText(u"00120"_s, u"0"_s), u"120"_s);
    // A search text of two characters is not treated as a prefix; anything but exactly one
    // character leaves the text as it is.
    EXPECT_EQ(TrimLeadingText(u"00120"_s, u"00"_s), u"00120"_s);
    EXPECT_EQ(TrimLeadingText(u"00120"_s, QString()), u"00120"_s);
}

// The same input goes through PadLeft and PadRight; left and right hold the two results, which are
// equal whenever the text is cut or fits exactly.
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
    // Cutting keeps the first characters in both directions, so PadLeft also turns "ABCDEF" into
    // "ABCD". The "é" takes two bytes in UTF-8 but one QChar, which is why "café" exactly fills
    // width 4.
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
        EXPECT_EQ(PadLeft(QString::fromUtf8(c.text), c.width, QLatin1Char(c.fill)), QString::fromUtf8(c.left)) << c.text;
        EXPECT_EQ(PadRight(QString::fromUtf8(c.text), c.width, QLatin1Char(c.fill)), QString::fromUtf8(c.right)) << c.text;
    }
    EXPECT_EQ(RepeatChar(QLatin1Char('x'), 3), u"xxx"_s);
    EXPECT_EQ(RepeatChar(QLatin1Char('x'), 0), QString());
    EXPECT_EQ(RepeatChar(QLatin1Char('x'), -2), QString());
    EXPECT_EQ(SpacesToLeadingZeros(u"  12"_s), u"0012"_s);
    EXPECT_EQ(SpacesToLeadingZeros(u" 12 "_s), u"012 "_s);
}

TEST(CopyFromRightTest, CountsBackFromTheEnd)
{
    // The 0-based start is size - distance - count + 1. For "ABCDEF", 2, 3 that is 2, giving
    // "CDE". For distance 6 it is -2, so the first three characters are returned. Distance 0
    // starts at 4, where only "EF" is left.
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
        EXPECT_EQ(CopyFromRight(QString::fromUtf8(c.text), c.distance, c.count), QString::fromUtf8(c.expected))
            << c.text << " " << c.distance << " " << c.count;
    }
}

TEST(ReplaceAllTextTest, ReplacesUntilNoneIsLeft)
{
    // After each replacement the search steps back by the length of the searched text less one.
    // That is how "---" first becomes "--" and then "-".
    EXPECT_EQ(ReplaceAllText(u"a--b---c"_s, u"--"_s, u"-"_s), u"a-b-c"_s);
    EXPECT_EQ(ReplaceAllText(u"x.y.z"_s, u"."_s, u""_s), u"xyz"_s);
    // A replacement containing the searched text would loop: unchanged.
    EXPECT_EQ(ReplaceAllText(u"aaa"_s, u"a"_s, u"aa"_s), u"aaa"_s);
    EXPECT_EQ(ReplaceAllText(u"abc"_s, QString(), u"x"_s), u"abc"_s);
    // A new occurrence formed with the text before it is replaced as well.
    EXPECT_EQ(ReplaceAllText(u"aab"_s, u"ab"_s, u"b"_s), u"b"_s);
}

TEST(ChoiceTest, IfThenAndFill)
{
    EXPECT_EQ(IfThenText(true, u"a"_s, u"b"_s), u"a"_s);
    EXPECT_EQ(IfThenInt(false, 1, 2), 2);
    QStringList list{u"a"_s, u"b"_s};
    FillTextArray(list, u"z"_s);
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    EXPECT_EQ(list, (QStringList{u"z"_s, u"z"_s}));
    // A std::array converts to std::span and so takes the other overload; both overwrite the
    // existing items and never change their number.
    std::array<QString, 9> key;
    FillTextArray(key, u" "_s);
    for (const QString &item : key)
        EXPECT_EQ(item, u" "_s);
}

TEST(TextTestsTest, BlankAndNumberShape)
{
    EXPECT_TRUE(IsBlank(QString()));
    EXPECT_TRUE(IsBlank(u"   "_s));
    EXPECT_FALSE(IsBlank(u"\t"_s));
    EXPECT_FALSE(IsBlank(u" x "_s));
    // Only the first character that is not a space decides, so "7x" passes and a text of spaces
    // alone does not.
    EXPECT_TRUE(StartsLikeNumber(u"  -5"_s));
    EXPECT_TRUE(StartsLikeNumber(u".5"_s));
    EXPECT_TRUE(StartsLikeNumber(u"7x"_s));
    EXPECT_FALSE(StartsLikeNumber(u"  x5"_s));
    EXPECT_FALSE(StartsLikeNumber(u"   "_s));
    EXPECT_FALSE(StartsLikeNumber(QString()));
}

TEST(IsValidEmailTest, ChecksTheShape)
{
    // Nothing before the "@" is checked, so "@kweker.nl" passes. The point is sought from the
    // second character of the domain: "jan@.nl" fails, "jan@k." passes, and the point in
    // "a.b@kweker" does not count.
    const std::pair<const char *, bool> cases[] = {
        {"jan@kweker.nl", true}, {"@kweker.nl", true},  {"jan@.nl", false},
        {"jan@kw@eker.nl", false}, {"jan@", false},     {"jan", false},
        {"   ", false},          {"jan@kwekernl", false}, {"jan@k.", true},
        {"a.b@kweker", false},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(IsValidEmail(QString::fromUtf8(text)), expected) << text;
}

TEST(IsEmptyVariantTest, NoValueOnlyWhenNothingIsHeld)
{
    QObject object;
    QObject *none = nullptr;
    EXPECT_TRUE(IsEmptyVariant(QVariant()));
    // A variant can have a type and still be null, as with this QDate variant made from the type
    // alone.
    EXPECT_TRUE(IsEmptyVariant(QVariant(QMetaType(QMetaType::QDate))));
    EXPECT_TRUE(IsEmptyVariant(QVariant::fromValue(nullptr)));
    EXPECT_TRUE(IsEmptyVariant(QVariant::fromValue(none)));
    EXPECT_TRUE(IsEmptyVariant(QVariant(QDate())));
    EXPECT_FALSE(IsEmptyVariant(QVariant(0)));
    // An empty text is a value, even when the QString inside is itself null.
    EXPECT_FALSE(IsEmptyVariant(QVariant(QString())));
    EXPECT_FALSE(IsEmptyVariant(QVariant(QDate(2024, 1, 1))));
    EXPECT_FALSE(IsEmptyVariant(QVariant::fromValue(&object)));
}

TEST(SplitTextTest, SplitsAtTheSeparator)
{
    // Trailing spaces are removed from the whole text before splitting, so "a,  " becomes "a," and
    // yields one item. Without trim, " a , b " keeps its inner spaces and loses only the last one.
    // dropEmpty also removes items of spaces when trim is off.
    const struct {
        const char *text;
        bool trim;
        bool dropEmpty;
        QStringList expected;
    } cases[] = {
        {"a,,b,", false, false, {u"a"_s, u""_s, u"b"_s}},
        {",a", false, false, {u""_s, u"a"_s}},
        {"a,  ", false, false, {u"a"_s}},
        {"", false, false, {}},
        {" a , b ", false, false, {u" a "_s, u" b"_s}},
        {" a , b ", true, false, {u"a"_s, u"b"_s}},
        {"a, ,b", false, true, {u"a"_s, u"b"_s}},
        {"a, ,b", true, true, {u"a"_s, u"b"_s}},
        {"é,ë", false, false, {u"é"_s, u"ë"_s}},
    };
    for (const auto &c : cases) {
        // The list starts with an old item, so a SplitText that appended without clearing would
        // fail each row.
        QStringList list{u"old"_s};
        SplitText(QString::fromUtf8(c.text), QLatin1Char(','), list, c.trim, c.dropEmpty);
        EXPECT_EQ(list, c.expected) << c.text << " trim " << c.trim << " drop " << c.dropEmpty;
    }
    QStringList list;
    SplitCommaText(u"1,2,3"_s, list);
    EXPECT_EQ(list, (QStringList{u"1"_s, u"2"_s, u"3"_s}));
}

} // namespace
