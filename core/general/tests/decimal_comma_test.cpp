/*
 * Runs three functions over one table: the test for a typed number, the conversion to the stored
 * text with a point and the conversion to the shown text with a comma. A row gives one input and
 * the three results expected for it. Texts that are refused as a number must come back unchanged
 * from both conversions.
 */
#include "core/general/decimal_comma.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct DecimalCase {
    const char *text;
    bool number;      // IsTypedNumber
    const char *stored; // StoredDecimalText
    const char *shown;  // ShownDecimalText
};

// Either separator makes a number; each direction changes only the one
// separator of a number, in place, so stored widths stay as they are.
TEST(DecimalCommaTest, TranslatesTheSeparatorOfOneNumberOnly)
{
    // Spaces around a number are accepted and kept, while a space inside it is not. "1.234,50"
    // holds both separators, so it is no number and neither is touched.
    const DecimalCase cases[] = {
        {"0,45", true, "0.45", "0,45"},
        {"0.45", true, "0.45", "0,45"},
        {"   0.450", true, "   0.450", "   0,450"},
        {"  -12,5 ", true, "  -12.5 ", "  -12,5 "},
        {",5", true, ".5", ",5"},
        {"12,", true, "12.", "12,"},
        {"+7", true, "+7", "+7"},
        {"400", true, "400", "400"},
        {"1.234,50", false, "1.234,50", "1.234,50"},
        {"1,2,3", false, "1,2,3", "1,2,3"},
        {"1.2.3", false, "1.2.3", "1.2.3"},
        {"0,4 5", false, "0,4 5", "0,4 5"},
        {"--5", false, "--5", "--5"},
        {"5-", false, "5-", "5-"},
        {",", false, ",", ","},
        {"-", false, "-", "-"},
        {"abc", false, "abc", "abc"},
        {"", false, "", ""},
        {"   ", false, "   ", "   "},
        {"15-12-26", false, "15-12-26", "15-12-26"},
    };
    for (const DecimalCase &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(IsTypedNumber(text), c.number) << c.text;
        EXPECT_EQ(StoredDecimalText(text), QString::fromLatin1(c.stored)) << c.text;
        EXPECT_EQ(ShownDecimalText(text), QString::fromLatin1(c.shown)) << c.text;
    }
}

}  // namespace
