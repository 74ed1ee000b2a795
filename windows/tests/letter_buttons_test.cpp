/*
 * Checks the model behind a set of letter buttons, where a flat list of captions and letters
 * becomes buttons and the current one is chosen by index or by typed text. The constructor takes a
 * field number, that list and a default counted from 1, with 0 for none. Selecting gives back a
 * bool and fills in a value, and the tests check both, since a refused choice can still set the
 * value.
 */
#include "windows/letter_buttons.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QStringList Items(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list << QString::fromUtf8(item);
    return list;
}

TEST(LetterButtons, PairsGiveButtonsValuesAndHint)
{
    TLetterButtonModel yesNo(7, Items({"Ja", "J", "Nee", "N"}), 1);
    ASSERT_EQ(yesNo.ButtonCount(), 2);
    EXPECT_EQ(yesNo.ButtonAt(0).value, QLatin1Char('J'));
    EXPECT_EQ(yesNo.ButtonAt(1).value, QLatin1Char('N'));
    EXPECT_EQ(yesNo.Hint(), u"Typ een  'J'  of een  'N'"_s);
    EXPECT_EQ(yesNo.FieldNumber(), 7);
    EXPECT_EQ(yesNo.CurrentIndex(), 0);

    // A last caption without letters stores a space and is not in the hint.
    TLetterButtonModel open(1, Items({"Ja", "J", "Nee"}), 1);
    ASSERT_EQ(open.ButtonCount(), 2);
    EXPECT_EQ(open.ButtonAt(1).value, QLatin1Char(' '));
    EXPECT_TRUE(open.ButtonAt(1).hintLetter.isNull());
    EXPECT_EQ(open.Hint(), u"Typ een  'J'"_s);

    // Several letters per button, taken in upper case: first is the value,
    // last the hint letter; each selects the button.
    TLetterButtonModel kinds(1, Items({"Klok", "kv", "Bemiddeling", "bm", "Geen", ""}), 3);
    // The letters of the buttons are joined in order; "Geen" has none and adds nothing, so it
    // cannot be chosen by letter.
    EXPECT_EQ(kinds.Letters(), u"KVBM"_s);
    EXPECT_EQ(kinds.ButtonAt(0).value, QLatin1Char('K'));
    EXPECT_EQ(kinds.ButtonAt(0).hintLetter, QLatin1Char('V'));
    EXPECT_EQ(kinds.ButtonOfLetter(QLatin1Char('M')), 1);
    EXPECT_EQ(kinds.Hint(), u"Typ een  'V'  of een  'M'"_s);

    EXPECT_EQ(TLetterButtonModel(1, QStringList(), 1).ButtonCount(), 0);
}

struct TextCase {
    const char *name;
    int startIndex;
    const char *text;
    bool selected;
    // The value expected after the call; a question mark means that it was left untouched.
    QChar value;
    int currentAfter;
};

class LetterButtonText : public ::testing::TestWithParam<TextCase> {};

TEST_P(LetterButtonText, SelectsAsTheKeyboardAsks)
{
    const TextCase &c = GetParam();
    TLetterButtonModel model(1, Items({"Ja", "J", "Nee", "N", "Misschien", "M"}), 2);
    QChar value;
    model.SelectIndex(c.startIndex, value);
    // Overwrites what SelectIndex filled in, so that a value SelectByText does not set can be
    // recognised.
    value = QLatin1Char('?');
    EXPECT_EQ(model.SelectByText(QString::fromUtf8(c.text), value), c.selected);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(model.CurrentIndex(), c.currentAfter);
}

// LEFT and RIGHT in any case move one button instead of counting as a letter; at either end they
// return false but still give the current value. Other text goes by its first character. Empty and
// blank text both return to the default, button 1, and differ in the value: a null character or a
// space.
INSTANTIATE_TEST_SUITE_P(
    Texts, LetterButtonText,
    ::testing::Values(TextCase{"LowerLetter", 0, "n", true, QLatin1Char('N'), 1},
                      TextCase{"FirstCharacterCounts", 0, "mooi", true, QLatin1Char('M'), 2},
                      TextCase{"Right", 0, "RIGHT", true, QLatin1Char('N'), 1},
                      TextCase{"RightAtLast", 2, "right", false, QLatin1Char('M'), 2},
                      TextCase{"Left", 2, "Left", true, QLatin1Char('N'), 1},
                      TextCase{"LeftAtFirst", 0, "LEFT", false, QLatin1Char('J'), 0},
                      TextCase{"EmptyIsDefaultWithEmptyValue", 2, "", true, QChar(), 1},
                      TextCase{"BlankIsDefaultWithSpace", 2, "  ", true, QLatin1Char(' '), 1},
                      TextCase{"UnknownChangesNothing", 2, "x", false, QLatin1Char('?'), 2}),
    [](const ::testing::TestParamInfo<TextCase> &p) { return std::string(p.param.name); });

TEST(LetterButtons, IndexOutsideKeepsCurrentAndASingleButtonLosesItsCheck)
{
    TLetterButtonModel model(1, Items({"Ja", "J", "Nee", "N"}), 2);
    QChar value;
    // An index outside the buttons is refused, yet the value is filled with that of the current
    // button.
    EXPECT_FALSE(model.SelectIndex(5, value));
    EXPECT_EQ(value, QLatin1Char('N'));
    EXPECT_EQ(model.CheckedIndex(), 1);
    EXPECT_FALSE(model.SelectIndex(-1, value));
    EXPECT_EQ(model.CheckedIndex(), 1);

    TLetterButtonModel single(1, Items({"Aan", "A"}), 1);
    EXPECT_EQ(single.CheckedIndex(), 0);
    // With a single button, -1 takes away the check but the button stays current, so CurrentValue
    // is still its letter. With two buttons, as above, the check stays.
    EXPECT_FALSE(single.SelectIndex(-1, value));
    EXPECT_EQ(single.CheckedIndex(), -1);
    EXPECT_EQ(single.CurrentValue(), QLatin1Char('A'));

    // No default: no current button, and its value is a space.
    TLetterButtonModel none(1, Items({"Ja", "J"}), 0);
    EXPECT_EQ(none.CurrentValue(), QLatin1Char(' '));
    EXPECT_EQ(none.CheckedIndex(), -1);
}

} // namespace
