/*
 * Drives memo windows with key events sent straight to the editor and checks the outcome in the
 * table and in the recorded questions. The fixture opens a window for a key and number inside its
 * own MDI area; the tests type into it, then save, leave or search. Answers are queued in m_ui
 * before the action that asks for them, because the question is handled during that action. A
 * closed window disappears only once the deferred deletes have been flushed, so tests flush before
 * they check a QPointer or read the result.
 */
#include "windows/ui/memo_worker.h"

#include "windows/tests/memo_test_support.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using memo_test::kMemoKeyFields;

// A null receiver sends the pending deletes of all objects, so child widgets and windows go in the
// same pass.
void MemoWorkerFlushDeletes()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// sendEvent delivers at once, so a question raised by the key has been answered by the time this
// returns. The release goes to the same widget, which must therefore survive the press even if
// that closes its window.
void Key(QWidget *widget, int key, const QString &text = QString(), Qt::KeyboardModifiers modifiers = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

// The editor inserts the text an event carries, so every ordinary character can use the code of A:
// "N" goes out as Key_A with text "N". A newline needs the real Return code to start a new line.
void Type(QWidget *widget, const QString &text)
{
    for (const QChar c : text)
        Key(widget, c == QLatin1Char('\n') ? int(Qt::Key_Return) : int(Qt::Key_A), QString(c));
}

// Leaving a changed text asks kAskSave first; saving with F7 asks kConfirm alone. Both are
// compared literally.
const QString kAskSave = QStringLiteral("Wilt U Wijzigingen Bewaren ?");
const QString kConfirm = QStringLiteral("Bent U Akkoord met deze Gegevens ?");

class MemoWindowTest : public memo_test::MemoTableTest {
protected:
    void SetUp() override
    {
        MemoTableTest::SetUp();
        m_main.resize(900, 700);
        m_main.show();
    }
    void TearDown() override
    {
        for (QMdiSubWindow *sub : m_main.subWindowList())
            if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget())) {
                // A changed text would raise a question on closing, with no answer queued for it
                // here.
                if (auto *memo = dynamic_cast<TAlgMmo *>(window->Werker))
                    memo->Memo()->document()->setModified(false);
                window->close();
            }
        // The windows must be gone before the base class tears down the table they were opened on.
        MemoWorkerFlushDeletes();
        MemoTableTest::TearDown();
    }

    // Mode 2 gives an editable text with a visible save button, mode 1 a read-only one without it.
    // The result is a QPointer so that a test can see the window disappear.
    QPointer<TAlgChldVen> Open(int mode, const QString &key = QStringLiteral("REL001"),
                               const QString &number = QStringLiteral("  1"))
    {
        // The values stand in the order of kMemoKeyFields, key first and then the number, padded
        // to three characters. The span only borrows this local array.
        const std::array<QString, 2> values{key, number};
        return QPointer<TAlgChldVen>(OpenWorkerWindow<TStdMmo>(&m_main, &m_main, 10, 10, 8, 40,
                                                                QStringLiteral("Opmerkingen"), m_tableId,
                                                                std::span<const QString>(values), kMemoKeyFields, mode));
    }
    // The raw pointer is valid only as long as the window; after a flush that may delete it, ask
    // again through the QPointer.
    static TStdMmo *Worker(const QPointer<TAlgChldVen> &window)
    {
        return window ? dynamic_cast<TStdMmo *>(window->Werker) : nullptr;
    }
    QStringList Questions()
    {
        QStringList questions;
        for (const TShownItem &item : m_ui->ShownOf(TShownItem::What::Question))
            questions.append(item.question.question);
        return questions;
    }

    QMdiArea m_main;
};

TEST_F(MemoWindowTest, ANewTextIsTypedSavedWithF7AndReadBackFromItsTable)
{
    QPointer<TAlgChldVen> window = Open(2);
    TStdMmo *worker = Worker(window);
    ASSERT_NE(worker, nullptr);
    EXPECT_TRUE(window->IsMdiChild());
    EXPECT_TRUE(worker->SaveButton()->isVisible());
    EXPECT_TRUE(worker->Memo()->toPlainText().isEmpty());

    Type(worker->Memo(), QStringLiteral("Niet voor 8 uur\nleveren"));
    m_ui->AddAnswers({kChoiceFirst});
    Key(worker->Memo(), Qt::Key_F7);
    EXPECT_EQ(Questions(), QStringList{kConfirm});
    MemoWorkerFlushDeletes();
    EXPECT_FALSE(window);
    // Each stored line ends in CR LF, the last one too, although no newline was typed there.
    // Loading drops that last one again, so a text does not grow by an empty line with each save.
    EXPECT_EQ(StoredText(QStringLiteral("REL001"), QStringLiteral("  1")),
              QStringLiteral("Niet voor 8 uur\r\nleveren\r\n"));

    // Opened again, the window shows the stored text as it was typed.
    m_ui->Clear();
    QPointer<TAlgChldVen> again = Open(2);
    ASSERT_NE(Worker(again), nullptr);
    EXPECT_EQ(Worker(again)->Memo()->toPlainText(), QStringLiteral("Niet voor 8 uur\nleveren"));
    EXPECT_FALSE(Worker(again)->Modified());
    Key(Worker(again)->Memo(), Qt::Key_Escape);  // unchanged: closes without a question
    MemoWorkerFlushDeletes();
    EXPECT_FALSE(again);
    EXPECT_TRUE(m_ui->Shown().empty());
}

TEST_F(MemoWindowTest, ReadOnlyModeShowsNoBewaarAndF7DoesNothing)
{
    AddRecord(QStringLiteral("REL001"), QStringLiteral("vast"), QStringLiteral("  1"));
    QPointer<TAlgChldVen> window = Open(1);
    TStdMmo *worker = Worker(window);
    ASSERT_NE(worker, nullptr);
    EXPECT_FALSE(worker->SaveButton()->isVisible());
    EXPECT_TRUE(worker->Memo()->isReadOnly());
    Type(worker->Memo(), QStringLiteral("x"));
    Key(worker->Memo(), Qt::Key_F7);
    MemoWorkerFlushDeletes();
    EXPECT_TRUE(window);
    EXPECT_EQ(worker->Memo()->toPlainText(), QStringLiteral("vast"));
    Key(worker->Memo(), Qt::Key_Escape);
    MemoWorkerFlushDeletes();
    EXPECT_FALSE(window);
    EXPECT_TRUE(m_ui->Shown().empty());
}

// Leaving a changed memo by Esc or by the window's close button asks first.
struct LeaveCase {
    // Becomes the suffix of the test's name, so it must be unique and made of characters gtest
    // accepts there.
    const char *name;
    bool closeButton;
    // Given in the order in which the questions come up.
    std::vector<int> answers;
    bool stays;
    bool stored;
};

class MemoWindowLeaveTest : public MemoWindowTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(MemoWindowLeaveTest, AChangedTextIsNotDroppedWithoutAQuestion)
{
    const LeaveCase &c = GetParam();
    QPointer<TAlgChldVen> window = Open(2);
    TStdMmo *worker = Worker(window);
    ASSERT_NE(worker, nullptr);
    Type(worker->Memo(), QStringLiteral("wijziging"));
    for (int answer : c.answers)
        m_ui->AddAnswers({answer});
    if (c.closeButton)
        window->SubWindow()->close();
    else
        Key(worker->Memo(), Qt::Key_Escape);
    MemoWorkerFlushDeletes();
    ASSERT_FALSE(Questions().isEmpty());
    EXPECT_EQ(Questions().first(), kAskSave);
    EXPECT_EQ(bool(window), c.stays);
    // No value means that no record exists for the key at all, which is stricter than an empty
    // text.
    EXPECT_EQ(StoredText(QStringLiteral("REL001"), QStringLiteral("  1")).has_value(), c.stored);
    EXPECT_EQ(m_ui->UnansweredQuestions(), 0);
}

// Saving takes two answers, the first to the question about leaving and the second to the
// confirmation. The second choice discards the text, and Esc keeps the window open with nothing
// stored.
INSTANTIATE_TEST_SUITE_P(Cases, MemoWindowLeaveTest,
                         ::testing::Values(LeaveCase{"EscNoDiscards", false, {kChoiceSecond}, false, false},
                                           LeaveCase{"EscYesSaves", false, {kChoiceFirst, kChoiceFirst}, false, true},
                                           LeaveCase{"EscEscStays", false, {kChoiceEsc}, true, false},
                                           LeaveCase{"CloseButtonEscStays", true, {kChoiceEsc}, true, false},
                                           LeaveCase{"CloseButtonYesSaves", true, {kChoiceFirst, kChoiceFirst}, false,
                                                     true},
                                           LeaveCase{"CloseButtonNoDiscards", true, {kChoiceSecond}, false, false}),
                         [](const auto &param) { return std::string(param.param.name); });

TEST_F(MemoWindowTest, ABlankKeyOrAMissingTableOpensNoWindow)
{
    // A key and number of only spaces count as blank.
    EXPECT_FALSE(Open(2, QStringLiteral("      "), QStringLiteral("   ")));
    // The key is valid again here, so only the table name without a table can stop the window.
    m_tableId = TableNames->Add(QStringLiteral("GEENTBL"));
    EXPECT_FALSE(Open(2));
    MemoWorkerFlushDeletes();
    EXPECT_TRUE(m_main.subWindowList().isEmpty());
}

TEST_F(MemoWindowTest, SearchGoesOnFromTheStartAndReportsWhatIsNotThere)
{
    AddRecord(QStringLiteral("REL001"), QStringLiteral("abc ABC\r\nxyz abc\r\n"), QStringLiteral("  1"));
    QPointer<TAlgChldVen> window = Open(2);
    TStdMmo *worker = Worker(window);
    ASSERT_NE(worker, nullptr);
    // With the caret at the end, "xyz" can be found only by going on from the start, which forces
    // the question.
    worker->Memo()->moveCursor(QTextCursor::End);

    worker->ShowFindDialog();
    worker->FindTextEdit()->setText(QStringLiteral("xyz"));
    m_ui->AddAnswers({kChoiceFirst});
    worker->FindNext();
    ASSERT_EQ(m_ui->ShownOf(TShownItem::What::Question).size(), 1u);
    const TChoiceRequest asked = m_ui->ShownOf(TShownItem::What::Question).front().question;
    EXPECT_EQ(asked.question, QStringLiteral("Verder Zoeken vanaf het Begin ?"));
    EXPECT_EQ(asked.caption, QStringLiteral("Zoeken naar 'xyz'"));
    EXPECT_EQ(asked.lines, QStringList{QStringLiteral("Einde van de Tekst bereikt")});
    EXPECT_EQ(worker->Memo()->textCursor().selectedText(), QStringLiteral("xyz"));
    EXPECT_EQ(worker->PositionPanel()->text(), QStringLiteral("Rgl   2    Pos  3"));

    // Matching case, "abc" passes over "ABC".
    worker->Memo()->moveCursor(QTextCursor::Start);
    // One step to the right puts the caret past the start of the first "abc", so that one no
    // longer matches.
    worker->Memo()->moveCursor(QTextCursor::Right);
    worker->FindMatchCase()->setChecked(true);
    worker->FindTextEdit()->setText(QStringLiteral("abc"));
    worker->FindNext();
    // The line break counts as one character: "ABC" starts at 4, "xyz" at 8 and the second "abc"
    // at 12. Ignoring case would have stopped at 4.
    EXPECT_EQ(worker->Memo()->textCursor().selectionStart(), 12);

    m_ui->Clear();
    // Searching from the start covers the whole text, so there is nothing to go on with and only
    // the message appears.
    worker->Memo()->moveCursor(QTextCursor::Start);
    worker->FindTextEdit()->setText(QStringLiteral("tulp"));
    worker->FindNext();
    EXPECT_TRUE(m_ui->ShownOf(TShownItem::What::Question).empty());
    EXPECT_EQ(m_ui->MessageTexts(), QStringList{QStringLiteral("De Tekst  'tulp'  is  NIET  Gevonden")});
}

TEST_F(MemoWindowTest, ThePositionPanelFollowsTheCaret)
{
    AddRecord(QStringLiteral("REL001"), QStringLiteral("een\r\ntwee\r\ndrie is een lange regel\r\n"),
              QStringLiteral("  1"));
    QPointer<TAlgChldVen> window = Open(3);
    TStdMmo *worker = Worker(window);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->PositionPanel()->text(), QStringLiteral("Rgl   1    Pos  0"));
    EXPECT_EQ(worker->Memo()->lineWrapMode(), QPlainTextEdit::NoWrap);
    QTextCursor cursor = worker->Memo()->textCursor();
    cursor.movePosition(QTextCursor::Down, QTextCursor::MoveAnchor, 2);
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 12);
    // textCursor returns a copy, so the caret moves only when the cursor is set back.
    worker->Memo()->setTextCursor(cursor);
    EXPECT_EQ(worker->PositionPanel()->text(), QStringLiteral("Rgl   3    Pos 12"));
}

}  // namespace
