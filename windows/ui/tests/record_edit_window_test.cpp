// The record window on a real table: typing by picture, saving, finding the
// record stored, the reference refusal, a record held by another window, the
// save question before edits are lost, and a picture of the window.
//
// PLONIX_RECORD_WINDOW_PNG=<path> makes WindowPicture write the window to
// that file.

#include "windows/ui/record_edit.h"

#include "core/tables/locks_counters.h"
#include "windows/tests/record_edit_support.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// Types into a standard record window on the currency table and checks both what the window shows
// and what the table holds. Keys go to whichever editor is active, so a record is entered as a
// user would do it, with Enter between the fields. Questions are answered from a queue in m_ui
// that must be filled before the key or click that raises them. Saved records are read back from
// the table, and the values the window reports on a save gather in m_reported. A window may close
// itself during a test, so it is held by a guarded pointer.
class RecordWindowTest : public record_edit_test::RecordTablesTest {
protected:
    void SetUp() override {
        RecordTablesTest::SetUp();
        m_main.resize(1000, 700);
        // Shown so that the visibility checks on the buttons mean something; children of a hidden
        // area are not visible.
        m_main.show();
    }
    // Drops the modified mark first, so that closing does not raise the question about saving
    // changes. Nothing is left to do when the test already closed and destroyed the window.
    void TearDown() override {
        if (m_window) {
            if (auto *worker = dynamic_cast<TAlgMut *>(m_window->Werker)) {
                worker->Model().SetModified(false);
            }
            m_window->close();
        }
        QApplication::processEvents();
        RecordTablesTest::TearDown();
    }

    // Opens the window and returns its worker, or null when no window came back. With the defaults
    // it starts empty for typing a key; a test for one record passes the mode, kind and key
    // itself. Open one window per test: a second call overwrites m_window, and TearDown would miss
    // the first.
    TAlgMut *Open(int openMode = 0, quint16 kind = 3, const QStringList &key = {}) {
        m_window = OpenWorkerWindow<TStdRecordMut>(&m_main, &m_main, -1, -1, TableIdVALUTA, openMode,
                                                   QStringLiteral("Valuta's"), key, kind,
                                                   [this](QWidget *, TDbfTb *, const QStringList &values) {
                                                       // Keeps each report as its own entry, so a test can
                                                       // check how often the window reported as well as
                                                       // what.
                                                       m_reported.append(values);
                                                   });
        return m_window ? static_cast<TAlgMut *>(m_window->Werker) : nullptr;
    }
    // Needs an open window, as the pointer is not checked.
    TAlgMut *Worker() { return static_cast<TAlgMut *>(m_window->Werker); }

    // Asks for the active editor again at each key, because the key before may have moved the
    // cursor to another field. Without an editor the failure is recorded and the key dropped, but
    // the test itself goes on.
    void Key(int key, const QString &text = QString(), Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        MutItem *editor = Worker()->ActiveEditor();
        ASSERT_NE(editor, nullptr);
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(editor, &press);
        QApplication::processEvents();
    }
    // Letters are mapped from A to Z onto Qt's key codes whatever their case, while the text of
    // the event keeps the case as typed. The picture of the field can thus be seen to change "eur"
    // into "EUR".
    void Type(const QString &text) {
        for (QChar c : text) {
            Key(c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : int(c.unicode()), QString(c));
        }
    }
    void Enter() { Key(Qt::Key_Return); }

    // Types a whole record: code, name, rate, active, count.
    void TypeRecord(const QString &code, const QString &name, const QString &rate) {
        Type(code);
        Enter();
        Type(name);
        Enter();
        Type(rate);
        Enter();
        Type(QStringLiteral("j"));
        Enter();
        Type(QStringLiteral("7"));
    }

    QMdiArea m_main;
    QPointer<TAlgChldVen> m_window;
    QList<QStringList> m_reported;
};

TEST_F(RecordWindowTest, TypedValuesAreStoredInTheirFixedWidthForms) {
    TAlgMut *worker = Open();
    ASSERT_NE(worker, nullptr);
    EXPECT_TRUE(worker->Ready());
    EXPECT_EQ(worker->CurrentField(), 1);
    Type(QStringLiteral("eur"));
    EXPECT_EQ(worker->ActiveEditor()->text(), QStringLiteral("EUR"));  // "A" makes capitals
    Enter();
    EXPECT_EQ(worker->GetFieldDescription(1), QStringLiteral("(nieuw record)"));
    EXPECT_EQ(worker->CurrentField(), 2);
    Type(QStringLiteral("Euro"));
    Enter();
    Type(QStringLiteral("1a.5"));  // "a" is refused in a number
    EXPECT_EQ(worker->ActiveEditor()->text(), QStringLiteral("1.5"));
    Enter();
    Type(QStringLiteral("n"));  // letter buttons: Nee
    // The buttons count from 0, so "n" selects the second one, stored as "N".
    EXPECT_EQ(worker->LetterButtons(4)->CurrentIndex(), 1);
    Enter();
    Type(QStringLiteral("12.3"));  // "NN" takes digits only
    EXPECT_EQ(worker->ActiveEditor()->text(), QStringLiteral("123"));
    m_ui->AddAnswers({kChoiceFirst});  // "Bent U Akkoord met deze Gegevens ?"
    Key(Qt::Key_F7);
    // A question for which no answer was queued would be counted here, so zero means that nothing
    // else was asked.
    EXPECT_EQ(m_ui->UnansweredQuestions(), 0);
    EXPECT_TRUE(worker->Model().FieldBlank(1));  // emptied for the next record

    const QStringList stored = StoredRecord(QStringLiteral("VALUTA"), QStringLiteral("EUR"));
    ASSERT_EQ(stored.size(), 6);
    // The list counts from 0 and the fields from 1, so stored[1] is field 2. Names are filled with
    // blanks on the right to 30 characters. Numbers are aligned to the right: "1.5" in ten
    // positions, "123" in four.
    EXPECT_EQ(stored[1], QStringLiteral("Euro").leftJustified(30));
    EXPECT_EQ(stored[2], QStringLiteral("       1.5"));
    EXPECT_EQ(stored[3], QStringLiteral("N"));
    EXPECT_EQ(stored[4], QStringLiteral(" 123"));

    // Typing the key again loads the stored record.
    Type(QStringLiteral("EUR"));
    Enter();
    EXPECT_EQ(worker->GetFieldText(2), QStringLiteral("Euro").leftJustified(30));
    // Loading a record fills the fields without counting as an edit.
    EXPECT_FALSE(worker->Model().Modified());
}

TEST_F(RecordWindowTest, EnterOnTheLastFieldAsksAndAWindowForOneRecordReportsItsKey) {
    AddRecord(QStringLiteral("VALUTA"), {QStringLiteral("USD"), QStringLiteral("Dollar")});
    // The key is given at opening, so the stored record is there without a key being typed.
    TAlgMut *worker = Open(1, 1, {QStringLiteral("USD")});
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Muteren  Valuta's"));
    EXPECT_EQ(worker->GetFieldText(2), QStringLiteral("Dollar").leftJustified(30));
    for (int i = 0; i < 5; ++i) {
        Enter();
    }
    // Queued just before the last Enter, so a question raised by one of the five before it would
    // have found no answer and would show in the count.
    m_ui->AddAnswers({kChoiceFirst});
    Enter();  // beyond the last field: the question, then the save
    EXPECT_EQ(m_ui->UnansweredQuestions(), 0);
    ASSERT_EQ(m_reported.size(), 1);
    EXPECT_EQ(m_reported[0].value(0), QStringLiteral("USD"));
    EXPECT_EQ(m_reported[0].size(), 9);
    QApplication::processEvents();
    // After the save the window may already be destroyed or still be on its way out; either will
    // do. The null test comes first, as the second half uses the pointer.
    EXPECT_TRUE(m_window.isNull() || m_window->IsClosing());
}

TEST_F(RecordWindowTest, DeleteRefusedByAReferenceShowsTheMessageAndKeepsTheRecord) {
    AddRecord(QStringLiteral("VALUTA"), {QStringLiteral("EUR"), QStringLiteral("Euro")});
    // The third value of this land is the currency code, and that reference is what blocks the
    // deletion.
    AddRecord(QStringLiteral("LAND"), {QStringLiteral("NL"), QStringLiteral("Nederland"), QStringLiteral("EUR")});
    TAlgMut *worker = Open();
    Type(QStringLiteral("EUR"));
    Enter();
    worker->DeleteButtonClick();
    EXPECT_TRUE(MessageShown(QStringLiteral("Er zijn nog Landen met Valuta EUR")));
    EXPECT_EQ(m_ui->UnansweredQuestions(), 0);  // no delete question was asked
    EXPECT_FALSE(StoredRecord(QStringLiteral("VALUTA"), QStringLiteral("EUR")).isEmpty());
    EXPECT_EQ(worker->GetFieldText(2), QStringLiteral("Euro").leftJustified(30));
}

TEST_F(RecordWindowTest, DeleteAnsweredNoKeepsTheEditsAndClosingAsksToSaveThem) {
    AddRecord(QStringLiteral("VALUTA"), {QStringLiteral("EUR"), QStringLiteral("Euro")});
    TAlgMut *worker = Open();
    Type(QStringLiteral("EUR"));
    Enter();
    // The first key replaces the first character and leaves the rest, so "Euro" becomes "Xuro". It
    // also gives the window an unsaved edit, which the question at closing depends on.
    Type(QStringLiteral("X"));
    m_ui->AddAnswers({kChoiceSecond});  // "Deze Gegevens Verwijderen ?": Nee
    worker->DeleteButtonClick();
    EXPECT_TRUE(worker->Model().Modified());
    EXPECT_EQ(worker->GetFieldText(2).trimmed(), QStringLiteral("Xuro"));
    m_ui->AddAnswers({kChoiceEsc});  // "Wilt U Wijzigingen Bewaren ?": Esc keeps the window
    m_window->close();
    QApplication::processEvents();
    ASSERT_FALSE(m_window.isNull());
    // Esc refuses the close as a whole: the window still exists and is not marked as closing
    // either.
    EXPECT_FALSE(m_window->IsClosing());
    EXPECT_EQ(m_ui->Shown().back().question.question, QStringLiteral("Wilt U Wijzigingen Bewaren ?"));
}

TEST_F(RecordWindowTest, DeletingANewRecordWithTypedDataAsksBeforeDroppingIt) {
    TAlgMut *worker = Open();
    Type(QStringLiteral("NEW"));
    Enter();
    Type(QStringLiteral("Nieuw"));
    // There is no stored record to delete, so the button leads to the question about saving. Esc
    // there cancels the action and the typed name stays.
    m_ui->AddAnswers({kChoiceEsc});
    worker->DeleteButtonClick();
    EXPECT_EQ(m_ui->Shown().back().question.question, QStringLiteral("Wilt U Wijzigingen Bewaren ?"));
    EXPECT_EQ(worker->GetFieldText(2).trimmed(), QStringLiteral("Nieuw"));
}

TEST_F(RecordWindowTest, EscEmptiesAFilledWindowAndClosesAnEmptyOne) {
    AddRecord(QStringLiteral("VALUTA"), {QStringLiteral("EUR"), QStringLiteral("Euro")});
    TAlgMut *worker = Open();
    Type(QStringLiteral("EUR"));
    Enter();
    Key(Qt::Key_Escape);
    // The record was loaded but not changed, so the first Esc empties the window without a
    // question. With all fields blank, the second Esc closes it.
    EXPECT_TRUE(worker->Model().AllFieldsBlank());
    EXPECT_EQ(m_ui->UnansweredQuestions(), 0);
    Key(Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(m_window.isNull() || m_window->IsClosing());
}

TEST_F(RecordWindowTest, RecordHeldByAnotherWindowGivesTheInUseMessage) {
    AddRecord(QStringLiteral("VALUTA"), {QStringLiteral("EUR"), QStringLiteral("Euro")});
    TAlgMut *worker = Open();
    // Gives the lock a name made from the trimmed key, "VALUTA:EUR" here. The other window has to
    // take exactly that name for the two to collide.
    worker->Model().SetLockItemMaker(
        [](std::span<const QString> key) -> QString { return QStringLiteral("VALUTA:") + key[0].trimmed(); });
    const int other = NewLockWindowId();
    // Taken before the key is entered, since Enter on the key field is what tries to load the
    // record.
    ASSERT_TRUE(LockWorkstationItem(other, QStringLiteral("VALUTA:EUR"), kLockAcquire, false));
    Type(QStringLiteral("EUR"));
    Enter();
    EXPECT_TRUE(MessageShown(QStringLiteral(" VALUTA:EUR is op dit moment in Gebruik  !")));
    EXPECT_TRUE(worker->Model().FieldBlank(2));  // not loaded
    EXPECT_EQ(worker->CurrentField(), 1);
    // The lock belongs to an id without a window, so no closing window would release it; it is
    // given back here by hand.
    LockWorkstationItem(other, QString(), kLockReleaseAll, false);
}

TEST_F(RecordWindowTest, WindowPicture) {
    AddRecord(QStringLiteral("VALUTA"), {QStringLiteral("EUR"), QStringLiteral("Euro"), QStringLiteral("1.1"),
                                         QStringLiteral("J"), QStringLiteral("12")});
    TAlgMut *worker = Open();
    Type(QStringLiteral("EUR"));
    Enter();
    // Rows top to bottom in field order, prompts left of their value boxes.
    for (int f = 1; f < 6; ++f) {
        const QRect prompt = worker->PromptLabel(f)->geometry();
        const QRect value = worker->ValueLabel(f)->geometry();
        EXPECT_LT(prompt.right(), value.left()) << f;
        // The comparison starts at field 3 with field 2, so nothing is required of the first two
        // fields' heights relative to each other.
        if (f > 2) {
            EXPECT_GT(worker->ValueLabel(f)->y(), worker->ValueLabel(f - 1)->y());
        }
    }
    EXPECT_TRUE(worker->SaveButton()->isVisible());
    EXPECT_TRUE(worker->DeleteButton()->isVisible());
    const QByteArray path = qgetenv("PLONIX_RECORD_WINDOW_PNG");
    // An unset or empty variable gives an empty path and no picture is written. Otherwise the
    // file's extension decides the image format.
    if (!path.isEmpty()) {
        QWidget *frame = m_window->Frame();
        EXPECT_TRUE(frame->grab().save(QString::fromLocal8Bit(path)));
    }
}

}  // namespace
