// The record window's logic: picture rules, the layout in numbers, and the
// record work on real tables (definition, fixed-width writes, reference
// check, delete with its before-delete work, lock items).

#include "windows/record_edit_layout.h"
#include "windows/record_edit_model.h"
#include "windows/record_edit_pictures.h"
#include "windows/tests/record_edit_support.h"

#include "core/general/text_functions.h"
#include "core/tables/table_registry.h"

#include <gtest/gtest.h>

using namespace record_edit;

namespace {

// ---- pictures ----

struct CharacterCase {
    // Becomes the last part of the generated test's name, so it must be unique within the list and
    // hold no spaces or punctuation.
    const char *name;
    const char *picture;
    bool editable;
    // Counted from 0, the place where the typed character would land: in a field of width 4 the
    // last usable caret is 3, and a caret equal to the width is refused.
    int caret;
    int width;
    char character;
    bool accepted;
};

class AcceptsCharacterTest : public ::testing::TestWithParam<CharacterCase> {};

TEST_P(AcceptsCharacterTest, FollowsThePicture) {
    const CharacterCase &c = GetParam();
    EXPECT_EQ(AcceptsCharacter(QString::fromLatin1(c.picture), c.editable, c.caret, c.width, QLatin1Char(c.character)),
              c.accepted);
}

// The cases fix the borders between similar pictures. N takes a minus, while NN refuses both point
// and blank. N2 starts like a number picture yet takes a letter, so a rule that tests only the
// first character would break it. J takes a lower-case n. A field that is not editable refuses a
// character its picture would otherwise take.
INSTANTIATE_TEST_SUITE_P(
    Pictures, AcceptsCharacterTest,
    ::testing::Values(CharacterCase{"NumberDigit", "N", true, 0, 6, '1', true},
                      CharacterCase{"NumberLetter", "N", true, 2, 6, 'a', false},
                      CharacterCase{"NumberPointAndMinus", "N", true, 0, 6, '-', true},
                      CharacterCase{"NumberSeventhCharacter", "N", true, 6, 6, '1', false},
                      CharacterCase{"WholeNumberPoint", "NN", true, 0, 4, '.', false},
                      CharacterCase{"WholeNumberBlank", "NN", true, 0, 4, ' ', false},
                      CharacterCase{"YesNoLowerCase", "J", true, 0, 1, 'n', true},
                      CharacterCase{"YesNoOther", "J", true, 0, 1, 'x', false},
                      CharacterCase{"N2TakesAnything", "N2", true, 0, 4, 'x', true},
                      CharacterCase{"ReadOnly", "A", false, 0, 4, 'x', false},
                      CharacterCase{"TextAtLastPlace", "A", true, 3, 4, 'x', true}),
    [](const ::testing::TestParamInfo<CharacterCase> &param) { return std::string(param.param.name); });

TEST(PictureRules, EditableUpperCaseAndTexts) {
    // A minus in the picture makes the field read-only, whether it follows a letter or stands
    // alone.
    EXPECT_FALSE(IsEditablePicture(QStringLiteral("A-")));
    EXPECT_FALSE(IsEditablePicture(QStringLiteral("-")));
    // Upper case needs both a capital A and true as second argument; each of the next two lines
    // drops one of them.
    EXPECT_TRUE(IsUpperCasePicture(QStringLiteral("A"), true));
    EXPECT_FALSE(IsUpperCasePicture(QStringLiteral("a"), true));
    EXPECT_FALSE(IsUpperCasePicture(QStringLiteral("A"), false));
    // Numbers are trimmed before they are right-aligned: " 12 " becomes four blanks and 12, six
    // characters in all. Text is padded on the right instead, and cut when longer than the field,
    // so the result has exactly the field's width in all three cases.
    EXPECT_EQ(FieldText(QStringLiteral("N"), QStringLiteral(" 12 "), 6), QStringLiteral("    12"));
    EXPECT_EQ(FieldText(QStringLiteral("A"), QStringLiteral("EUR"), 5), QStringLiteral("EUR  "));
    EXPECT_EQ(FieldText(QStringLiteral("A"), QStringLiteral("ABCDEFG"), 5), QStringLiteral("ABCDE"));
    EXPECT_EQ(EditorText(QStringLiteral("N"), QStringLiteral("   12  ")), QStringLiteral("12"));
}

TEST(PictureRules, NumberCheckOnLeavingAField) {
    EXPECT_EQ(NormalisedNumberText(QStringLiteral("12"), 6), QStringLiteral("    12"));
    // The check also rounds to a whole number: 12.6 becomes 13, then is padded to six characters.
    EXPECT_EQ(NormalisedNumberText(QStringLiteral(" 12.6"), 6), QStringLiteral("    13"));
    // Zero is valid and gives a field full of blanks. That differs from the empty string in the
    // lines below, which stands for refused input, so a caller must not trim before telling the
    // two apart.
    EXPECT_EQ(NormalisedNumberText(QStringLiteral("0"), 4), QStringLiteral("    "));
    EXPECT_EQ(NormalisedNumberText(QStringLiteral("1-2"), 4), QString());
    EXPECT_EQ(NormalisedNumberText(QStringLiteral("abc"), 4), QString());
    // More digits than the field holds: empty, never an exception.
    EXPECT_EQ(NormalisedNumberText(QStringLiteral("123456"), 4), QString());
}

TEST(PictureRules, LetterButtonDefinitionWithAndWithoutDefault) {
    // A number at the end is taken off the list and becomes the default; the four items before it
    // stay as caption and letter in turn.
    TLetterButtonDefinition withDefault = ParseLetterButtonDefinition(QStringLiteral("Ja,J,Nee,N,2"));
    EXPECT_EQ(withDefault.items, (QStringList{QStringLiteral("Ja"), QStringLiteral("J"), QStringLiteral("Nee"),
                                              QStringLiteral("N")}));
    EXPECT_EQ(withDefault.defaultNumber, 2);
    TLetterButtonDefinition without = ParseLetterButtonDefinition(QStringLiteral("Ja,J,Nee"));
    // With no number at the end nothing is taken off: all three parts stay, although the last
    // caption has no letter, and the default is 0.
    EXPECT_EQ(without.items.size(), 3);
    EXPECT_EQ(without.defaultNumber, 0);
    EXPECT_TRUE(ParseLetterButtonDefinition(QStringLiteral("   ")).items.isEmpty());
}

// ---- layout ----

TLayoutInput SimpleInput(int fields) {
    // The shared starting point for the layout tests: every field has a prompt of 60 and a value
    // of 50, and only the first has a description, 18 characters wide. Position 1 is the header
    // and the rest scroll; there are no tabs and no right column until a test sets them.
    TLayoutInput input;
    input.metrics = MakeLayoutMetrics(13, 8, 9, 0, 3, true);
    for (int f = 1; f <= fields; ++f) {
        input.positions.push_back(TLayoutField{f, 50, f == 1 ? 18 : 0, 60, false});
    }
    input.headerPositions = 1;
    input.mainAreaEnd = fields;
    input.workAreaWidth = 1000;
    input.workAreaHeight = 700;
    input.frameWidth = 4;
    input.frameHeight = 30;
    return input;
}

TEST(RecordEditLayout, MetricsFromTheTextHeight) {
    const TLayoutMetrics desktop = MakeLayoutMetrics(13, 8, 9, 0, 3, true);
    EXPECT_EQ(desktop.lineHeight, 18);  // 1.5 x 13 - 1 = 18.5, halves to even
    EXPECT_EQ(desktop.topMargin, 11);   // 0.6 x 18 = 10.8
    const TLayoutMetrics handHeld = MakeLayoutMetrics(14, 8, 9, -1, 0, false);
    // The expected values come to a line height of 18 and a top margin of 11, since 0.6 x 19 =
    // 11.4 rounds down.
    EXPECT_EQ(handHeld.lineHeight, 20 - 1 - 1);
    EXPECT_EQ(handHeld.topMargin, RoundEven(0.6 * 19));
}

TEST(RecordEditLayout, ValueWidthByPictureAndFactor) {
    const TLayoutMetrics m = MakeLayoutMetrics(13, 8, 9, 0, 3, true);
    // The width allows one character more than the field holds. A and J count in the wider unit of
    // 9, so width 3 gives 4 x 9 = 36; N counts in the unit of 8, so width 9 gives 10 x 8 = 80.
    EXPECT_EQ(ValueWidth(QStringLiteral("A"), 3, 0, m), 4 * 9);
    EXPECT_EQ(ValueWidth(QStringLiteral("J"), 1, 0, m), 2 * 9);
    EXPECT_EQ(ValueWidth(QStringLiteral("N"), 9, 0, m), 10 * 8);
    // A factor as small as 0.005 counts as none and leaves 80, where 1.2 scales it to 96.
    EXPECT_EQ(ValueWidth(QStringLiteral("N"), 9, 0.005, m), 80);
    EXPECT_EQ(ValueWidth(QStringLiteral("N"), 9, 1.2, m), 96);
}

TEST(RecordEditLayout, FiveFieldsWithoutTabs) {
    TLayoutInput input = SimpleInput(5);
    // With line height 18 and top margin 11 the header is 29 high and the four scroll rows 72, so
    // the window height is 29 + 30 + 72 + 10 = 141.
    const TLayoutResult r = ComputeLayout(input);
    const int L = input.metrics.lineHeight;
    const int M = input.metrics.topMargin;
    EXPECT_FALSE(r.twoColumns);
    EXPECT_EQ(r.headerRows, 1);
    EXPECT_EQ(r.scrollRows, 4);
    EXPECT_EQ(r.headerHeight, L + M);
    EXPECT_EQ(r.scrollNudge, 0);
    EXPECT_EQ(r.scrollContentHeight, 4 * L);
    EXPECT_EQ(r.places[0].area, TArea::Header);
    EXPECT_EQ(r.places[0].y, M);
    EXPECT_EQ(r.places[1].area, TArea::Scroll);
    // The y of a place is relative to its own area, so the first scroll row starts at 0 again,
    // while the header row starts below the top margin.
    EXPECT_EQ(r.places[1].y, 0);
    EXPECT_EQ(r.places[4].y, 3 * L);
    EXPECT_EQ(r.windowHeight, r.headerHeight + input.frameHeight + 4 * L + 10);
    // Prompt 60 + 3K, value 50 + 18K + B.
    EXPECT_EQ(r.columnX[0].value, 60 + 3 * 8 + 8);
    // In numbers: the value starts at 60 + 24 + 8 = 92 and the right edge is 92 + 50 + 144 + 9 =
    // 295.
    EXPECT_EQ(r.columnX[0].rightEdge, r.columnX[0].value + 50 + 18 * 8 + 9);
    EXPECT_EQ(r.windowWidth, input.frameWidth + r.contentWidth + 3 * 9);
}

TEST(RecordEditLayout, TwoColumnsOnlyWhenNarrowerThanTheWorkArea) {
    TLayoutInput input = SimpleInput(4);
    input.positions[3].rightColumn = true;
    input.positions[2].rightColumn = true;
    TLayoutResult r = ComputeLayout(input);
    ASSERT_TRUE(r.twoColumns);
    // Taken from the first result, before r is overwritten below. It counts only half of the right
    // column's value width, so two columns are allowed even when that column does not fit in full.
    const int width = r.promptWidth[0] + 8 + r.valueWidth[0] + 27 + r.promptWidth[1] + 8 +
                      RoundEven(r.valueWidth[1] / 2.0);
    EXPECT_EQ(r.scrollRows, 2);  // two left (field 2 and none), two right
    EXPECT_EQ(r.places[2].column, 1);
    EXPECT_EQ(r.places[2].y, r.places[1].y);

    // A work area exactly as wide as needed is not enough: the test is strictly narrower. The
    // right-hand fields then fall back into the left column, and fields 2, 3 and 4 take three
    // rows.
    input.workAreaWidth = width;
    r = ComputeLayout(input);
    EXPECT_FALSE(r.twoColumns);
    EXPECT_EQ(r.places[2].column, 0);
    EXPECT_EQ(r.scrollRows, 3);
}

TEST(RecordEditLayout, ScrollAreaNudgedBelowAWiderHeader) {
    TLayoutInput input = SimpleInput(3);
    // The header's value is now 80 against 50 in the scroll area, which moves the scroll area by
    // 1. A line gap of 1 makes the nudge unnecessary.
    input.positions[0].valueWidth = 80;
    EXPECT_EQ(ComputeLayout(input).scrollNudge, 1);
    input.metrics.lineGap = 1;
    EXPECT_EQ(ComputeLayout(input).scrollNudge, 0);
    TLayoutInput single = SimpleInput(1);
    EXPECT_EQ(ComputeLayout(single).scrollNudge, 1);  // no scroll rows
}

TEST(RecordEditLayout, TabPagesAndHiddenRows) {
    TLayoutInput input = SimpleInput(6);
    input.mainAreaEnd = 3;
    // Each bound is the last position of its page: the main area ends at 3, page 1 holds positions
    // 4 and 5, and page 2 holds only 6.
    input.pageBounds = {5, 6};
    input.tabExtraHeight = 25;
    input.tabInset = 2;
    const TLayoutResult r = ComputeLayout(input);
    const int L = input.metrics.lineHeight;
    EXPECT_TRUE(r.hasPages);
    EXPECT_EQ(r.pageRows, 2);
    // The fullest page has two rows, but the tab is made at least four high: 4 x 18 + 8 = 80 for
    // the page, and 105 with the extra height of the tab itself.
    EXPECT_EQ(r.tabRows, 4);  // the minimum rows
    EXPECT_EQ(r.tabPageHeight, 4 * L + 8);
    EXPECT_EQ(r.tabHeight, 4 * L + 8 + 25);
    EXPECT_EQ(r.places[3].area, TArea::Page);
    EXPECT_EQ(r.places[3].page, 1);
    EXPECT_EQ(r.places[4].y, L);
    EXPECT_EQ(r.places[5].page, 2);
    // Rows start again at 0 on each page, so position 6 shares its y with position 4.
    EXPECT_EQ(r.places[5].y, 0);
    // The tab inset also moves fields outside the tab, here the header field.
    EXPECT_EQ(r.places[0].originX, 2);
    EXPECT_EQ(r.hiddenRowY, 6 * L + input.metrics.topMargin + 2);
    EXPECT_EQ(r.windowHeight, r.headerHeight + input.frameHeight + 2 * L + r.tabHeight + 10);
}

struct PlacementCase {
    const char *name;
    int openMode;
    // In top and left, -1 means that the caller gave no position. In the two expected values
    // below, -1 has another meaning.
    int top;
    int left;
    int expectTop;   // -1: HA - height
    int expectLeft;  // -1: WA - width
};

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, InsideTheWorkArea) {
    const PlacementCase &c = GetParam();
    TLayoutInput input = SimpleInput(5);
    input.openMode = c.openMode;
    input.top = c.top;
    input.left = c.left;
    // Where the window stands now, used when no position is given. A left of 900 is chosen so that
    // the window cannot stay there: it is wider than the 100 that remain.
    input.currentTop = 40;
    input.currentLeft = 900;
    const TLayoutResult r = ComputeLayout(input);
    EXPECT_EQ(r.windowTop, c.expectTop < 0 ? input.workAreaHeight - r.windowHeight : c.expectTop);
    EXPECT_EQ(r.windowLeft, c.expectLeft < 0 ? input.workAreaWidth - r.windowWidth : c.expectLeft);
    EXPECT_LE(r.windowTop + r.windowHeight, input.workAreaHeight);
    EXPECT_LE(r.windowLeft + r.windowWidth, input.workAreaWidth);
}

// The modes differ when no top is given: mode 0 keeps the current top of 40, mode 1 goes to the
// bottom, 700 - 141 = 559. A left of 990, or the current 900, would pass the right edge, so the
// window is moved back until it just fits.
INSTANTIATE_TEST_SUITE_P(Modes, PlacementTest,
                         ::testing::Values(PlacementCase{"OpenMode0KeepsCurrentTop", 0, -1, 10, 40, 10},
                                           PlacementCase{"OpenMode0GivenTop", 0, 100, 10, 100, 10},
                                           PlacementCase{"OpenMode1NoTopGoesToTheBottom", 1, -1, 10, -1, 10},
                                           PlacementCase{"OpenMode1LeftTooFarGoesRight", 1, 50, 990, 50, -1},
                                           PlacementCase{"OpenMode1NoLeftMovesOnlyAsNeeded", 1, 50, -1, 50, -1}),
                         [](const ::testing::TestParamInfo<PlacementCase> &param) { return std::string(param.param.name); });

// ---- model on real tables ----

class RecordEditModelTest : public record_edit_test::RecordTablesTest {
protected:
    void Load() {
        // Tests that declare fields, right column or tabs do so before calling this, because
        // LoadDefinition fixes the positions. A failed assert here leaves only this helper, not
        // the test that called it.
        m_table = OpenTable(QStringLiteral("VALUTA"));
        ASSERT_TRUE(m_model.LoadDefinition(TableIdVALUTA, *m_table, true));
    }
    // Declared before the model and so destroyed after it, since the model was loaded with a
    // reference to this table.
    std::unique_ptr<TDbfTb> m_table;
    TRecordEditModel m_model;
};

TEST_F(RecordEditModelTest, RowsFromTheDictionary) {
    Load();
    EXPECT_EQ(m_model.PositionCount(), 6);
    EXPECT_EQ(m_model.Row(1).prompt, QStringLiteral("Code"));
    EXPECT_EQ(m_model.Row(1).picture, QStringLiteral("A"));
    EXPECT_EQ(m_model.Row(1).width, 3);
    EXPECT_EQ(m_model.Row(1).descriptionWidth, 18);
    EXPECT_EQ(m_model.Row(2).picture, QStringLiteral("a"));
    EXPECT_EQ(m_model.Row(3).picture, QStringLiteral("N"));
    EXPECT_EQ(m_model.Row(4).letterButtons, QStringLiteral("Ja,J,Nee,N,1"));
    EXPECT_EQ(m_model.Row(5).picture, QStringLiteral("NN"));
    EXPECT_FALSE(m_model.Row(6).editable);
    // One key field, namely field 1: the count comes first here too.
    EXPECT_EQ(m_model.KeyFields(), (TKeyFields{1, 1}));
    EXPECT_EQ(m_model.ReferencePairs().Get(0), QStringLiteral("LAND"));
    EXPECT_EQ(m_model.FieldAt(4), 4);
}

TEST_F(RecordEditModelTest, DeclaredOrderWithDoublesAndPlaceholders) {
    // Field 3 is named twice and field 9 does not exist in the six-field table. Neither entry is
    // dropped: the main area takes positions 1 to 5, the right column 6 and the tab 7.
    m_model.SetMainFields({1, 3, 2, 9, 3});
    m_model.SetRightColumnFields({5});
    m_model.AddTab(QStringLiteral("Meer"), {4}, QLatin1Char('V'), 2);
    Load();
    EXPECT_EQ(m_model.PositionCount(), 7);
    EXPECT_EQ(m_model.MainAreaEnd(), 6);
    EXPECT_EQ(m_model.FieldAt(6), 5);  // right column after the main area
    EXPECT_EQ(m_model.FieldAt(7), 4);
    EXPECT_EQ(m_model.PageBounds(), std::vector<int>{7});
    EXPECT_EQ(m_model.PositionOf(3), 2);  // declared at 2 and 5: the lower
    const int dummy = m_model.FieldAt(4);
    // The unknown field gets a row of its own, numbered above the real fields, so it cannot be
    // mistaken for one of them.
    EXPECT_GT(dummy, 6);
    EXPECT_EQ(m_model.Row(dummy).prompt, QStringLiteral("veld 9 ?"));
    EXPECT_FALSE(m_model.Row(dummy).editable);
    EXPECT_EQ(m_model.Row(dummy).width, 1);
    // A field that was not declared gets the position just past the last one, 7 + 1 = 8, and not
    // an error value.
    EXPECT_EQ(m_model.PositionOf(6), 8);  // field 6 stands nowhere: hidden
}

TEST_F(RecordEditModelTest, WritesInTheFixedWidthFormsAndFindsThemAgain) {
    Load();
    m_model.SetShownText(1, QStringLiteral("EUR"));
    m_model.SetShownText(2, QStringLiteral("Euro"));
    m_model.SetShownText(3, QStringLiteral("1.5"));
    m_model.SetShownText(4, QStringLiteral("J"));
    m_model.SetShownText(5, QStringLiteral("12"));
    m_model.SetModified(true);
    ASSERT_TRUE(m_model.WriteRecord());
    EXPECT_FALSE(m_model.Modified());
    // Reads through a separately opened table, so the check sees what was stored and not the
    // model's own buffer.
    const QStringList stored = StoredRecord(QStringLiteral("VALUTA"), QStringLiteral("EUR"));
    ASSERT_EQ(stored.size(), 6);
    EXPECT_EQ(stored[0], QStringLiteral("EUR"));
    EXPECT_EQ(stored[1], QStringLiteral("Euro").leftJustified(30));
    EXPECT_EQ(stored[2], QStringLiteral("       1.5"));  // right-aligned in the width
    EXPECT_EQ(stored[3], QStringLiteral("J"));

    TRecordEditModel again;
    auto table = OpenTable(QStringLiteral("VALUTA"));
    ASSERT_TRUE(again.LoadDefinition(TableIdVALUTA, *table, true));
    const TSltlArr key = {QStringLiteral("EUR")};
    // The record must be found before its values are loaded: LoadRecordValues takes no key and
    // relies on this position.
    ASSERT_TRUE(again.LocateRecord(key));
    again.LoadRecordValues();
    EXPECT_EQ(again.FieldText(2), QStringLiteral("Euro").leftJustified(30));
    // Compared as a number because the loaded text still has its padding.
    EXPECT_DOUBLE_EQ(TextToFloat(again.FieldText(3)), 1.5);
    EXPECT_EQ(again.FieldText(5).trimmed(), QStringLiteral("12"));

    // A second write with the same key overwrites, never adds.
    again.SetShownText(2, QStringLiteral("Euro's"));
    // SetModified was not called on this model, yet the new text must be stored: WriteRecord does
    // not depend on the flag.
    ASSERT_TRUE(again.WriteRecord());
    auto count = OpenTable(QStringLiteral("VALUTA"));
    int records = 0;
    // A lookup by key would find one record even if a second had been added, so all of them are
    // counted.
    for (count->SetIndexNr(0), count->First(); !count->Eof(); count->Next()) {
        ++records;
    }
    EXPECT_EQ(records, 1);
    EXPECT_EQ(StoredRecord(QStringLiteral("VALUTA"), QStringLiteral("EUR"))[1], QStringLiteral("Euro's").leftJustified(30));
}

TEST_F(RecordEditModelTest, DeleteRefusedByAReferenceShowsWhy) {
    AddRecord(QStringLiteral("VALUTA"), {QStringLiteral("EUR"), QStringLiteral("Euro")});
    // The third field of LAND holds the currency code; this is the reference that must stop the
    // delete.
    AddRecord(QStringLiteral("LAND"), {QStringLiteral("NL"), QStringLiteral("Nederland"), QStringLiteral("EUR")});
    Load();
    int beforeDeleteCalls = 0;
    const TSltlArr key = {QStringLiteral("EUR")};
    EXPECT_FALSE(m_model.DeleteStoredRecord(key, [&](auto, const TKeyFields &) { ++beforeDeleteCalls; }));
    // The reference check comes before the callback. Were the order reversed, related work would
    // already be done for a record that then stays.
    EXPECT_EQ(beforeDeleteCalls, 0);
    EXPECT_TRUE(MessageShown(QStringLiteral("Er zijn nog Landen met Valuta EUR")));
    EXPECT_FALSE(StoredRecord(QStringLiteral("VALUTA"), QStringLiteral("EUR")).isEmpty());
}

TEST_F(RecordEditModelTest, DeleteRunsTheBeforeDeleteWorkWhoeverCalls) {
    AddRecord(QStringLiteral("VALUTA"), {QStringLiteral("USD"), QStringLiteral("Dollar")});
    Load();
    QStringList seen;
    const TSltlArr key = {QStringLiteral("USD")};
    // Without the reference check too (a header deleted by its lines window).
    EXPECT_TRUE(m_model.DeleteStoredRecord(
        key, [&](std::span<const QString> values, const TKeyFields &) { seen.append(values[0]); }, false));
    EXPECT_EQ(seen, QStringList{QStringLiteral("USD")});
    EXPECT_TRUE(StoredRecord(QStringLiteral("VALUTA"), QStringLiteral("USD")).isEmpty());
    // A key with no record: nothing to do, no before-delete work.
    EXPECT_FALSE(m_model.DeleteStoredRecord(key, [&](auto, const TKeyFields &) { seen.append(QStringLiteral("x")); }));
    EXPECT_EQ(seen.size(), 1);
}

TEST_F(RecordEditModelTest, LockItemHeldByAnotherWindowRefusesTheWrite) {
    AddRecord(QStringLiteral("VALUTA"), {QStringLiteral("EUR"), QStringLiteral("Euro")});
    Load();
    // The maker must yield exactly the text the other window locks below. Key values may carry
    // padding, so without trimming the two names could differ and the lock would go unnoticed.
    m_model.SetLockItemMaker([](std::span<const QString> key) -> QString { return QStringLiteral("VALUTA:") + key[0].trimmed(); });
    // Locks belong to a window id; a new id makes this test act as a second window on the same
    // workstation.
    const int otherWindow = NewLockWindowId();
    ASSERT_TRUE(LockWorkstationItem(otherWindow, QStringLiteral("VALUTA:EUR"), kLockAcquire, false));
    m_model.SetShownText(1, QStringLiteral("EUR"));
    m_model.SetShownText(2, QStringLiteral("Gewijzigd"));
    m_model.SetModified(true);
    EXPECT_FALSE(m_model.WriteRecord());
    EXPECT_TRUE(m_model.Modified());  // the user's input stays
    EXPECT_TRUE(MessageShown(QStringLiteral(" VALUTA:EUR is op dit moment in Gebruik  !")));
    EXPECT_EQ(StoredRecord(QStringLiteral("VALUTA"), QStringLiteral("EUR"))[1], QStringLiteral("Euro").leftJustified(30));

    // An empty item with the release-all action frees everything this id holds. The model kept its
    // input, so the next write succeeds without setting the texts again.
    LockWorkstationItem(otherWindow, QString(), kLockReleaseAll, false);
    EXPECT_TRUE(m_model.WriteRecord());
    m_model.ReleaseAllLocks();
    // The other window can take the item again only if the model really let go of it.
    EXPECT_TRUE(LockWorkstationItem(otherWindow, QStringLiteral("VALUTA:EUR"), kLockAcquire, false));
}

TEST_F(RecordEditModelTest, RecordLockedByAnotherWorkstationIsReportedNotHung) {
    AddRecord(QStringLiteral("VALUTA"), {QStringLiteral("EUR"), QStringLiteral("Euro")});
    Load();
    auto other = OpenTable(QStringLiteral("VALUTA"));
    const QString values[1] = {QStringLiteral("EUR")};
    ASSERT_TRUE(other->FindKeyValues(values));
    // The write below keeps trying until the retry deadline, which the fixture shortens to 500
    // milliseconds; with the usual 30 seconds this test would seem to hang.
    other->Edit();  // holds the engine's record lock
    m_model.SetShownText(1, QStringLiteral("EUR"));
    m_model.SetShownText(2, QStringLiteral("Gewijzigd"));
    m_model.SetModified(true);
    EXPECT_FALSE(m_model.WriteRecord());
    EXPECT_TRUE(m_model.Modified());
    // No lock item maker is set here, so the message names the table and not an item as in the
    // test above.
    EXPECT_TRUE(MessageShown(QStringLiteral(" VALUTA is op dit moment in Gebruik  !")));
    // Gives the record lock back without storing anything, after which the same pending input can
    // be written.
    other->Cancel();
    EXPECT_TRUE(m_model.WriteRecord());
}

TEST_F(RecordEditModelTest, NoRightsRefusesTheWindow) {
    // A rights key on the table that the user's list does not hold.
    TheDictionaryTable->SetIndexNr(1);
    ASSERT_TRUE(SeekDictionary(QStringLiteral("VALUTA"), QStringLiteral("A   ")));
    // Changes only this test's dictionary, as SetUp builds a new one in a temporary directory. It
    // must come before LoadDefinition, which looks at the rights.
    TheDictionaryTable->SetFieldAndPost(kDbfsKolomSchr, QStringLiteral("VALRECHT"));
    UserRightsList->Clear();
    m_table = OpenTable(QStringLiteral("VALUTA"));
    EXPECT_FALSE(m_model.LoadDefinition(TableIdVALUTA, *m_table, true));
    EXPECT_TRUE(MessageShown(QStringLiteral("Geen Rechten voor de gegevens in dit bestand (VALUTA)")));

    // With the value R the table opens, but read-only: the list decides both whether the window
    // may open and whether it may write. A new model is used, so nothing from the refused load can
    // affect the result.
    UserRightsList->Add(QStringLiteral("VALRECHT=R"));
    TRecordEditModel readOnly;
    EXPECT_TRUE(readOnly.LoadDefinition(TableIdVALUTA, *m_table, true));
    EXPECT_TRUE(readOnly.ReadOnly());
}

}  // namespace
