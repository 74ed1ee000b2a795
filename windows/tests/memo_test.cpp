/*
 * Checks how a memo text is searched, placed on screen, stored by key and let go when its window
 * closes. Edited text ends its lines in a line feed and stored text in CR LF, so it is converted
 * on the way in and out. A TMemoStore must load before it stores: LoadText receives the table and
 * key, and StoreText gets just the text. TMemoLeaving decides whether the window may close and
 * asks its questions through a scripted service, which the test inspects afterwards.
 */
#include "windows/memo_store.h"
#include "windows/memo_text.h"

#include "windows/tests/memo_test_support.h"

#include <gtest/gtest.h>

namespace {

using memo_test::kMemoKeyFields;
using memo_test::MemoTableTest;

// ---- search, position, stored form ----

struct FindCase {
    const char *name;
    const char *needle;
    bool matchCase;
    // -1 starts at the caret; 0 starts at the beginning of the text, wherever the caret is.
    int startAt;
    int caret;
    int selectionStart;
    int selectionLength;
    int expected;  // -1: not found
};

class MemoFindTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(MemoFindTest, FindsFromTheStartLineOnward)
{
    // Without regard to case, "abc" stands at 0, 4, 12 and 24; "xyz" is at 8 and "laatste" at 16.
    // The expected positions below count from these, each line feed being one character.
    const QString text = QStringLiteral("abc ABC\nxyz abc\nlaatste ABC");
    const FindCase &c = GetParam();
    const TMemoFindRequest request{QString::fromUtf8(c.needle), c.matchCase, c.startAt, c.caret, c.selectionStart,
                                   c.selectionLength};
    const std::optional<int> found = MemoFindText(text, request);
    EXPECT_EQ(found.value_or(-1), c.expected);
}

// A selection is skipped only when it matches the needle: with "ABC" selected at 4 the search goes
// on to 12, but with "ab" selected at 0 it finds 0. A blank needle reports the caret position
// itself instead of failing.
INSTANTIATE_TEST_SUITE_P(
    Cases, MemoFindTest,
    ::testing::Values(FindCase{"FromCaret", "abc", false, -1, 1, 1, 0, 4},
                      FindCase{"MatchCaseSkipsOtherCase", "ABC", true, -1, 0, 0, 0, 4},
                      FindCase{"MatchCaseLowerOnlyLower", "abc", true, -1, 1, 1, 0, 12},
                      FindCase{"RepeatedSearchGoesPastSelection", "abc", false, -1, 4, 4, 3, 12},
                      FindCase{"SelectionOfOtherTextIsNoSkip", "abc", false, -1, 0, 0, 2, 0},
                      FindCase{"OnFollowingLines", "laatste", false, -1, 2, 2, 0, 16},
                      FindCase{"OnlyBeforeTheCaret", "xyz", false, -1, 20, 20, 0, -1},
                      FindCase{"FromPositionZero", "xyz", false, 0, 20, 20, 0, 8},
                      FindCase{"BlankNeedleCountsAsFound", "  ", false, -1, 5, 5, 0, 5}),
    [](const auto &param) { return std::string(param.param.name); });

TEST(MemoTextTest, PositionPanelText)
{
    EXPECT_EQ(MemoPositionText(3, 12), QStringLiteral("Rgl   3    Pos 12"));
    // The line number is right-aligned in four places, so 1234 follows "Rgl" without a blank.
    EXPECT_EQ(MemoPositionText(1234, 0), QStringLiteral("Rgl1234    Pos  0"));
}

TEST(MemoTextTest, NotFoundMessage)
{
    EXPECT_EQ(MemoNotFoundText(QStringLiteral("tulp")), QStringLiteral("De Tekst  'tulp'  is  NIET  Gevonden"));
}

TEST(MemoTextTest, StoredFormEndsEveryLineInCrLfAndReadsBackUnchanged)
{
    EXPECT_EQ(MemoTextForStorage(QStringLiteral("een\ntwee")), QStringLiteral("een\r\ntwee\r\n"));
    // An empty text gets no line end, so it stays empty in storage.
    EXPECT_EQ(MemoTextForStorage(QString()), QString());
    EXPECT_EQ(MemoTextFromStorage(QStringLiteral("een\r\ntwee\r\n")), QStringLiteral("een\ntwee"));
    EXPECT_EQ(MemoTextFromStorage(QStringLiteral("een\rtwee")), QStringLiteral("een\ntwee"));
    // Storing adds one line end and reading removes one, so line feeds the user typed at the end
    // survive: "een" with one line feed is stored with two line ends and comes back with one.
    for (const char *text : {"", "een", "een\n", "\n\ntwee\n\n", "a\nb\nc"}) {
        const QString plain = QString::fromUtf8(text);
        EXPECT_EQ(MemoTextFromStorage(MemoTextForStorage(plain)), plain) << text;
    }
}

TEST(MemoTextTest, PlacementFitsTheAreaAndLeavesRoomForTheButtonBar)
{
    TMemoPlacementInput in;
    in.areaWidth = 800;
    in.areaHeight = 600;
    in.windowWidth = 200;
    in.windowHeight = 150;
    in.workPanelWidth = 190;
    in.workPanelHeight = 90;
    in.lineHeight = 20;
    in.charWidthK = 8;
    in.lines = 10;
    in.columns = 40;
    in.minimumWidth = 250;
    in.top = 500;
    in.left = 700;
    TMemoPlacement p = MemoPlacement(in);
    EXPECT_EQ(p.height, 266);  // 150 + 200 - 90 + 10 = 270, less 4
    EXPECT_EQ(p.width, 336);   // 200 + 320 - 190 + 10 = 340, less 4
    // 600 - 266 - 4 = 330, and for the left edge 800 - 336 - 4 = 460; the requested 500 and 700
    // would run past the area.
    EXPECT_EQ(p.top, 330);     // moved up to end within the area
    EXPECT_EQ(p.left, 460);

    // Now both limits apply. The width would be 200 + 8 - 190 + 10 = 28, so the minimum of 250
    // counts, less 4. The height would be 2070 and is held to the area's 600, less 4, which leaves
    // 0 for the top.
    in.columns = 1;
    in.lines = 100;
    p = MemoPlacement(in);
    EXPECT_EQ(p.width, 246);
    EXPECT_EQ(p.height, 596);
    EXPECT_EQ(p.top, 0);
}

// ---- loading and storing by key ----

class MemoStoreTest : public MemoTableTest {
protected:
    const std::array<QString, 2> m_key{QStringLiteral("REL001"), QStringLiteral("  1")};
};

TEST_F(MemoStoreTest, AMissingRecordGivesAnEmptyTextAndStoringWritesItWithTheKey)
{
    TMemoStore store;
    // Filled beforehand to show that loading a missing record succeeds and clears the text,
    // instead of leaving the old one.
    QString text = QStringLiteral("oud");
    ASSERT_TRUE(store.LoadText(m_tableId, m_key, kMemoKeyFields, text));
    EXPECT_EQ(text, QString());
    ASSERT_TRUE(store.StoreText(MemoTextForStorage(QStringLiteral("Levering € 12,50\nalleen 's morgens"))));
    EXPECT_EQ(StoredText(m_key[0], m_key[1]), QStringLiteral("Levering € 12,50\r\nalleen 's morgens\r\n"));

    // Stored again under the same key: the record is updated, not doubled.
    ASSERT_TRUE(store.StoreText(QStringLiteral("nieuw\r\n")));
    EXPECT_EQ(RecordCount(), 1);
    // A second store has nothing remembered from the first, so what it loads must come from the
    // table.
    TMemoStore again;
    ASSERT_TRUE(again.LoadText(m_tableId, m_key, kMemoKeyFields, text));
    EXPECT_EQ(MemoTextFromStorage(text), QStringLiteral("nieuw"));
}

TEST_F(MemoStoreTest, LoadsTheTextOfTheRecordWithTheWholeKey)
{
    // Both records share the first key part, so a search on that part alone could load or
    // overwrite the wrong one.
    AddRecord(QStringLiteral("REL001"), QStringLiteral("eerste"), QStringLiteral("  1"));
    AddRecord(QStringLiteral("REL001"), QStringLiteral("tweede"), QStringLiteral("  2"));
    TMemoStore store;
    QString text;
    const std::array<QString, 2> second{QStringLiteral("REL001"), QStringLiteral("  2")};
    ASSERT_TRUE(store.LoadText(m_tableId, second, kMemoKeyFields, text));
    EXPECT_EQ(text, QStringLiteral("tweede"));
    ASSERT_TRUE(store.StoreText(QStringLiteral("gewijzigd")));
    EXPECT_EQ(StoredText(QStringLiteral("REL001"), QStringLiteral("  1")), QStringLiteral("eerste"));
    EXPECT_EQ(StoredText(QStringLiteral("REL001"), QStringLiteral("  2")), QStringLiteral("gewijzigd"));
}

TEST_F(MemoStoreTest, BlankKeysAndMissingTablesDoNotLoad)
{
    TMemoStore store;
    QString text;
    const std::array<QString, 2> blank{QStringLiteral("   "), QString()};
    EXPECT_FALSE(store.LoadText(m_tableId, blank, kMemoKeyFields, text));
    EXPECT_FALSE(store.LoadText(m_tableId, m_key, TKeyFields{0}, text));
    // The name is registered but has no table behind it, so loading fails when the table is needed
    // and not on the key.
    const int missing = TableNames->Add(QStringLiteral("GEENTBL"));
    EXPECT_FALSE(store.LoadText(missing, m_key, kMemoKeyFields, text));
    EXPECT_FALSE(m_tableMessages.isEmpty());
}

TEST_F(MemoStoreTest, ATextThatDoesNotFitTheCodePageIsRefusedNotMangled)
{
    TMemoStore store;
    QString text;
    ASSERT_TRUE(store.LoadText(m_tableId, m_key, kMemoKeyFields, text));
    EXPECT_FALSE(store.StoreText(QStringLiteral("Kwekerij \u4E2D")));
    // The refusal comes before anything is written: not even a record with an empty text is left
    // behind.
    EXPECT_EQ(StoredText(m_key[0], m_key[1]), std::nullopt);
    ASSERT_EQ(m_ui->ShownOf(TShownItem::What::GlyphWindow).size(), 1u);
    EXPECT_EQ(m_ui->ShownOf(TShownItem::What::GlyphWindow).front().kind, 3);
}

TEST_F(MemoStoreTest, AFailedWriteIsReportedAndTheTextKept)
{
    TMemoStore store;
    QString text;
    ASSERT_TRUE(store.LoadText(m_tableId, m_key, kMemoKeyFields, text));
    // The table is gone from under the window (closed): the write fails.
    store.Table()->Close();
    EXPECT_FALSE(store.StoreText(QStringLiteral("tekst")));
    const auto shown = m_ui->ShownOf(TShownItem::What::GlyphWindow);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown.front().text.startsWith(QStringLiteral("De tekst is NIET bewaard in ")));
}

// ---- leaving the window ----

struct LeaveCase {
    const char *name;
    bool viaCloseButton;  // else Esc
    bool modified;
    bool editable;
    // The answers are button numbers given in the order of the questions: 1 is yes, 2 is no and 3
    // is Esc.
    std::vector<int> answers;
    bool storeWorks;
    bool closes;
    int stores;
    QStringList questions;
};

class MemoLeavingTest : public ::testing::TestWithParam<LeaveCase> {};

const QString kAskSave = QStringLiteral("Wilt U Wijzigingen Bewaren ?");
const QString kConfirm = QStringLiteral("Bent U Akkoord met deze Gegevens ?");

TEST_P(MemoLeavingTest, AsksBeforeAChangedTextIsDropped)
{
    const LeaveCase &c = GetParam();
    TInteractionScope<TScriptedInteraction> ui;
    for (int answer : c.answers)
        ui->AddAnswers({answer});
    TMemoLeaving leaving;
    int stores = 0;
    auto store = [&] {
        ++stores;
        return c.storeWorks;
    };
    // Esc and the close button enter through different methods with different result types; both
    // are brought back to one bool so that the same expectations serve for either.
    const bool closes = c.viaCloseButton ? leaving.CloseQuery(c.modified, c.editable, store)
                                         : leaving.Cancel(c.modified, c.editable, store) == TMemoLeave::Close;
    EXPECT_EQ(closes, c.closes);
    EXPECT_EQ(stores, c.stores);
    QStringList questions;
    for (const TShownItem &item : ui->ShownOf(TShownItem::What::Question))
        questions.append(item.question.question);
    EXPECT_EQ(questions, c.questions);
    // Together with the list of questions this shows that each question met a prepared answer.
    EXPECT_EQ(ui->UnansweredQuestions(), 0);
    // The decision is remembered exactly when the window may close; after a refusal or a failed
    // store the next attempt has to ask again.
    EXPECT_EQ(leaving.Released(), c.closes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MemoLeavingTest,
    ::testing::Values(
        LeaveCase{"EscUnchangedClosesAtOnce", false, false, true, {}, true, true, 0, {}},
        LeaveCase{"EscReadOnlyClosesAtOnce", false, true, false, {}, true, true, 0, {}},
        LeaveCase{"EscYesConfirmedStores", false, true, true, {1, 1}, true, true, 1, {kAskSave, kConfirm}},
        LeaveCase{"EscYesNotConfirmedStays", false, true, true, {1, 2}, true, false, 0, {kAskSave, kConfirm}},
        LeaveCase{"EscNoDiscards", false, true, true, {2}, true, true, 0, {kAskSave}},
        LeaveCase{"EscEscStays", false, true, true, {3}, true, false, 0, {kAskSave}},
        LeaveCase{"EscYesStoreFailsStays", false, true, true, {1, 1}, false, false, 1, {kAskSave, kConfirm}},
        // The close button asks too: a changed text is never dropped silently.
        LeaveCase{"CloseButtonChangedAsks", true, true, true, {1, 1}, true, true, 1, {kAskSave, kConfirm}},
        LeaveCase{"CloseButtonEscStays", true, true, true, {3}, true, false, 0, {kAskSave}},
        LeaveCase{"CloseButtonNoDiscards", true, true, true, {2}, true, true, 0, {kAskSave}},
        LeaveCase{"CloseButtonUnchanged", true, false, true, {}, true, true, 0, {}},
        LeaveCase{"CloseButtonReadOnly", true, true, false, {}, true, true, 0, {}}),
    [](const auto &param) { return std::string(param.param.name); });

TEST(MemoLeavingTest, SaveOfAnUnchangedTextClosesAndAClosedWindowIsNotAskedAgain)
{
    TInteractionScope<TScriptedInteraction> ui;
    TMemoLeaving leaving;
    int stores = 0;
    // The callback counts its calls, so the zero below proves that an unchanged text is not
    // written.
    EXPECT_EQ(leaving.Save(false, [&] { return ++stores > 0; }), TMemoLeave::Close);
    EXPECT_EQ(stores, 0);
    // The close that follows the decision asks nothing.
    EXPECT_TRUE(leaving.CloseQuery(true, true, [&] { return ++stores > 0; }));
    EXPECT_TRUE(ui->Shown().empty());
}

}  // namespace
