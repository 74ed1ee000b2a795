// The record window's helper windows and special fields on real tables: a
// filtered search that fills its field, the memo editor whose text lands in
// the free-text table, a memo field on its own tab page and the captioned
// item buttons.

#include "windows/ui/record_edit.h"

#include "windows/tests/record_edit_support.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"
#include "core/tables/temp_tables.h"
#include "windows/record_selection.h"
#include "windows/ui/memo_worker.h"
#include "windows/ui/record_selection.h"
#include "windows/ui/search_row_controls.h"
#include "windows/ui/search_worker.h"
#include "testing/build_paths.h"

#include <QDir>
#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// Drives two record windows made for these tests, one on the land table and one on the free-text
// table, by sending them key events and clicks. A search in the land window opens a second window,
// kept in its Helper, which the tests then work in turn to see the result come back to the field
// or the table. The fixture must add the free-text table to the dictionary before such a window
// opens, and it closes the windows afterwards. The key here is shared by the memo editor that
// writes and StoredMemo that reads: two key fields, numbers 1 and 3, with the text in field 2
// between them.
const TKeyFields kMemoKey{2, 1, 3};

// Sends the press and the release straight to the widget, so the outcome does not depend on which
// widget has the focus. Events queued by the key are handled before the return, so a caller can
// check the new state at once.
void RecordEditFieldsPress(QWidget *widget, int key, const QString &text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
    QApplication::processEvents();
}

// A land window whose currency field searches only the currencies named
// "EURO" (the filter runs over the name index, whose keys are capitals),
// and whose name field opens the free-text editor of the land's remarks.
class TLandMut : public TAlgMut {
public:
    TLandMut(TAlgChldVen *owner, QWidget *maker, int memoTableId) : TAlgMut(owner), m_memoTableId(memoTableId) {
        const int land = TableIdLAND;
        // The steps run in this order and stop at the first that fails. The window is then closed
        // and no field is entered, as there may be no layout to enter it in.
        const bool ok = OpenTables({TTableSpec(land)}) &&
                        Initialise(maker, land, 0, QStringLiteral("Landen"), 3, TOnChosen(), true) &&
                        LayoutFields(-1, -1) && AddItemButtons({2}, {QStringLiteral("Tekst")});
        if (!ok) {
            Venster->close();
            return;
        }
        EnterField(CurrentField());
    }
    // Chooses the helper by field number and places it at the top left corner of the field's value
    // box, in screen coordinates. Field 3 gets the filtered search. Field 2 gets the memo editor
    // once the code in field 1 is filled. What remains, field 2 with a blank code included, goes
    // to the base class.
    bool FieldSearch(int field, int mode) override {
        const QPoint point = ValueLabel(field)->mapToGlobal(QPoint(0, 0));
        if (field == 3) {
            const std::vector<quint16> none;
            // The filter value is padded to 30 characters, the width in which the name field is
            // stored.
            return OpenFilteredRecordSearch(TableIdVALUTA, point, field, QString(), 2, 2, none,
                                            QStringLiteral("EURO").leftJustified(30), 2);
        }
        if (field == 2 && !Model().FieldBlank(1)) {
            TMemoEditorParameters memo;
            memo.caption = QStringLiteral("Opmerkingen");
            memo.tableId = m_memoTableId;
            // The values follow the order of kMemoKey: the land code for field 1, then text number
            // 1 for field 3, right-aligned in three positions. StoredMemo has to be asked for the
            // same "  1".
            memo.keyValues = {GetFieldText(1).trimmed(), QStringLiteral("  1")};
            memo.keyFields = kMemoKey;
            return OpenMemoEditor(point, memo);
        }
        return TAlgMut::FieldSearch(field, mode);
    }

private:
    int m_memoTableId;
};

// The free-text table edited as a record: the key in the header, the text
// alone on its page.
class TMemoRecordMut : public TAlgMut {
public:
    TMemoRecordMut(TAlgChldVen *owner, QWidget *maker, int tableId) : TAlgMut(owner) {
        bool ok = OpenTables({TTableSpec(tableId)});
        if (ok) {
            // Header fields and tab page are laid down before Initialise. The cursor takes the
            // header first and then the page, so the order of entry is 1, 3, 2 and not that of the
            // field numbers.
            SetMainFields({1, 3});
            ok = AddTab(QStringLiteral("Tekst"), {2}, QLatin1Char('M'), 4) &&
                 Initialise(maker, tableId, 0, QStringLiteral("Teksten"), 3, TOnChosen(), true) &&
                 LayoutFields(-1, -1);
        }
        if (!ok) {
            Venster->close();
            return;
        }
        EnterField(CurrentField());
    }
};

class RecordFieldsTest : public record_edit_test::RecordTablesTest {
protected:
    void SetUp() override {
        RecordTablesTest::SetUp();
        // The free-text table joins the dictionary of the record tables.
        TheDictionaryTable.reset();
        const QDir here = QDir(plonix::testing::SourcePath(QStringLiteral("windows/ui/tests")));
        // The paths start from this test's own source directory, so the working directory of the
        // run does not matter. Both fixture texts are given, because the rebuilt dictionary has to
        // describe the record tables as well as the memo table.
        BuildDictionaryTable(DictionaryTextFiles(here.absoluteFilePath(QStringLiteral("../../../dictionary"))),
                             {here.filePath(QStringLiteral("../../tests/fixtures/record_tables.txt")),
                              here.filePath(QStringLiteral("../../tests/fixtures/memo_tables.txt"))},
                             m_dir.FilePath(QStringLiteral("DBFS.DBF")));
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        MakeTable(QStringLiteral("MEMOTEST"));
        // The table is made under its name, but windows open tables by number. Adding the name
        // yields the number that the tests pass to their windows.
        m_memoTableId = TableNames->Add(QStringLiteral("MEMOTEST"));
        m_main.resize(1000, 700);
        // The area has to be on screen: in a hidden parent isVisible() is false for each child,
        // and the check that the memo hides the editor would prove nothing.
        m_main.show();
    }
    // Clears the modified marks before closing, since a window with unsaved edits may ask a
    // question for which no answer is queued. A window that a test already closed and destroyed
    // has become null in its QPointer and is skipped. The queued events run before the base
    // fixture takes its tables down.
    void TearDown() override {
        for (const QPointer<TAlgChldVen> &window : m_windows) {
            if (window) {
                if (auto *worker = dynamic_cast<TAlgMut *>(window->Werker)) {
                    worker->Model().SetModified(false);
                }
                if (auto *memo = dynamic_cast<TStdMmo *>(window->Werker)) {
                    memo->Memo()->document()->setModified(false);
                }
                window->close();
            }
        }
        QApplication::processEvents();
        RecordTablesTest::TearDown();
    }
    // Opens a window with worker W, passing the extra arguments on to W's constructor, and notes
    // it for TearDown. Gives null when no window came back, so tests check the result first.
    template <class W, class... Args>
    W *Open(Args &&...args) {
        TAlgChldVen *window = OpenWorkerWindow<W>(&m_main, &m_main, std::forward<Args>(args)...);
        m_windows.append(window);
        return window != nullptr ? static_cast<W *>(window->Werker) : nullptr;
    }
    // Sends the text one character at a time to the same widget, even if the cursor moves
    // meanwhile. Letters A to Z are counted from Key_A, so "n" gives Key_A + 13, which is Key_N.
    // Digits and signs use their own code, which equals Qt's key code in ASCII. The case survives
    // in the event's text.
    void Type(QWidget *widget, const QString &text) {
        for (QChar c : text) {
            RecordEditFieldsPress(widget, c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : int(c.unicode()), QString(c));
        }
    }
    // Opens the table anew, so it reads what was really stored and not what a window still holds.
    // The code is padded to ten characters; the number must come in its stored form. "<geen>"
    // tells a missing record from one with an empty text.
    QString StoredMemo(const QString &key, const QString &number) {
        auto table = OpenTable(QStringLiteral("MEMOTEST"));
        const QString values[2] = {key.leftJustified(10), number};
        return table->FindKeyFields(values, kMemoKey) ? table->GetFieldText(2) : QStringLiteral("<geen>");
    }

    QMdiArea m_main;
    QList<QPointer<TAlgChldVen>> m_windows;
    int m_memoTableId = 0;
};

TEST_F(RecordFieldsTest, AFilteredSearchListsOnlyMatchingRecordsAndFillsTheField) {
    AddRecord(QStringLiteral("VALUTA"), {QStringLiteral("AUD"), QStringLiteral("DOLLAR")});
    AddRecord(QStringLiteral("VALUTA"), {QStringLiteral("EUR"), QStringLiteral("EURO")});
    AddRecord(QStringLiteral("VALUTA"), {QStringLiteral("GBP"), QStringLiteral("POND")});
    TLandMut *land = Open<TLandMut>(m_memoTableId);
    ASSERT_NE(land, nullptr);
    land->FieldClick(3);
    ASSERT_EQ(land->CurrentField(), 1) << "a blank code is required before the currency";
    Type(land->ActiveEditor(), QStringLiteral("NL"));
    RecordEditFieldsPress(land->ActiveEditor(), Qt::Key_Return);
    land->FieldClick(3);
    ASSERT_EQ(land->CurrentField(), 3);
    // Goes through FieldSearch for the current field, here 3, and so opens the filtered search.
    land->SearchKey();
    ASSERT_TRUE(land->Helper);
    // Noted at once, so that TearDown closes the helper too if a later assertion ends the test.
    m_windows.append(land->Helper);
    auto *search = dynamic_cast<TRcdFZkr *>(land->Helper->Werker);
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->Maker, land->Venster.data());
    // Only "EUR" passes the filter ("POND" would follow it in name order),
    // and Enter takes it.
    Type(search->SearchBox(), QStringLiteral("EU"));
    ASSERT_NE(search->Row(1), nullptr);
    EXPECT_EQ(search->Row(1)->Texts.value(0).trimmed(), QStringLiteral("EUR"));
    ASSERT_NE(search->Row(2), nullptr);
    EXPECT_TRUE(search->Row(2)->Texts.join(QString()).trimmed().isEmpty());
    RecordEditFieldsPress(search->SearchBox(), Qt::Key_Return);
    EXPECT_EQ(land->GetFieldText(3).trimmed(), QStringLiteral("EUR"));
    EXPECT_EQ(land->CurrentField(), 3) << "the last field keeps the cursor";
    // A value taken from the search counts as an edit, just like a typed one.
    EXPECT_TRUE(land->Model().Modified());
}

TEST_F(RecordFieldsTest, ASelectorStartsOnTheFirstSelectedKey) {
    for (const char *code : {"AUD", "EUR", "GBP"}) {
        // Code and name are the same, so the records stand in the same order whether sorted by one
        // or the other.
        AddRecord(QStringLiteral("VALUTA"), {QString::fromLatin1(code), QString::fromLatin1(code)});
    }
    TLandMut *land = Open<TLandMut>(m_memoTableId);
    ASSERT_NE(land, nullptr);
    bool ok = false;
    TRcSlTb selection(nullptr, ok, TableIdVALUTA);
    ASSERT_TRUE(ok);
    const QString gbp[1] = {QStringLiteral("GBP")};
    // The selection starts empty, so the toggle adds "GBP" and makes it the first selected key.
    ASSERT_TRUE(selection.ToggleSelection(gbp));
    const std::vector<quint16> none;
    ASSERT_TRUE(land->OpenRecordSelector(TableIdVALUTA, land->ValueLabel(3)->mapToGlobal(QPoint()), &selection, 3,
                                         QString(), 2, 1, none));
    ASSERT_TRUE(land->Helper);
    m_windows.append(land->Helper);
    auto *selector = dynamic_cast<TRcdSlr *>(land->Helper->Werker);
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->Maker, land->Venster.data());
    ASSERT_NE(selector->Rows(), nullptr);
    // Without the selection the list would begin at "AUD"; it begins near
    // the selected key instead (the selector shows the record before it).
    QStringList shown;
    for (int r = 1; r <= selector->Rows()->FilledRows(); ++r) {
        shown.append(selector->Rows()->RowTexts(r).value(0).trimmed());
    }
    EXPECT_FALSE(shown.contains(QStringLiteral("AUD"))) << shown.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("GBP"))) << shown.join(QLatin1Char(',')).toStdString();
    // The selector was handed the address of the local selection, so it is closed here, while that
    // still exists, and not left to TearDown.
    land->Helper->close();
    QApplication::processEvents();
}

TEST_F(RecordFieldsTest, TheMemoEditorStoresItsTextUnderTheRecordsKey) {
    TLandMut *land = Open<TLandMut>(m_memoTableId);
    ASSERT_NE(land, nullptr);
    // Without a code there is no key to store a text under.
    land->FieldClick(2);
    // The refused click leaves the cursor on the code, which is why the next keys can go to the
    // active editor without another click.
    EXPECT_FALSE(land->Helper);

    Type(land->ActiveEditor(), QStringLiteral("BE"));
    RecordEditFieldsPress(land->ActiveEditor(), Qt::Key_Return);
    ASSERT_EQ(land->CurrentField(), 2);
    ASSERT_NE(land->ItemButton(2), nullptr);
    EXPECT_EQ(land->ItemButton(2)->text(), QStringLiteral("Tekst"));
    land->ItemButton(2)->click();  // the field is current: the click searches it
    ASSERT_TRUE(land->Helper);
    QPointer<TAlgChldVen> editorWindow = land->Helper.data();
    m_windows.append(editorWindow);
    auto *memo = dynamic_cast<TStdMmo *>(editorWindow->Werker);
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->Maker, land->Venster.data());
    EXPECT_TRUE(land->ItemButton(2)->isEnabled());

    memo->Memo()->setPlainText(QStringLiteral("Via Antwerpen"));
    // setPlainText loads the text as a fresh, unmodified document. The mark is set by hand so that
    // the text counts as an edit to be stored.
    memo->Memo()->document()->setModified(true);
    // The answer is queued before F7, because the question comes up while that key is still being
    // handled.
    m_ui->AddAnswers({kChoiceFirst});
    RecordEditFieldsPress(memo->Memo(), Qt::Key_F7);
    EXPECT_EQ(StoredMemo(QStringLiteral("BE"), QStringLiteral("  1")).trimmed(), QStringLiteral("Via Antwerpen"));
}

TEST_F(RecordFieldsTest, AMemoFieldAloneOnItsPageFillsItAndTakesTheKeys) {
    TMemoRecordMut *window = Open<TMemoRecordMut>(m_memoTableId);
    ASSERT_NE(window, nullptr);
    TMmoCtrl *memo = window->MemoControl(2);
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->FieldNumber, 2);
    ASSERT_NE(memo->parentWidget(), nullptr);
    // The memo covers the whole page, with no room left for a prompt or margin.
    EXPECT_EQ(memo->geometry(), memo->parentWidget()->rect());

    Type(window->ActiveEditor(), QStringLiteral("K1"));
    RecordEditFieldsPress(window->ActiveEditor(), Qt::Key_Return);
    Type(window->ActiveEditor(), QStringLiteral("1"));
    RecordEditFieldsPress(window->ActiveEditor(), Qt::Key_Return);
    ASSERT_EQ(window->CurrentField(), 2);
    EXPECT_TRUE(memo->Active);
    EXPECT_FALSE(window->ActiveEditor()->isVisible()) << "the memo takes the editor's place";

    // Typing the key may have marked the record already. With the mark cleared, the last check can
    // only succeed through the change in the memo.
    window->Model().SetModified(false);
    memo->insertPlainText(QStringLiteral("regel"));
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, so the event is built that way
    // and not as Key_Tab.
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    QApplication::sendEvent(memo, &up);  // Shift+Tab leaves the memo upwards
    QApplication::processEvents();
    // Upwards from the memo lies field 3, the last one in the header, although its number is
    // higher.
    EXPECT_EQ(window->CurrentField(), 3);
    EXPECT_FALSE(memo->Active);
    EXPECT_TRUE(window->Model().Modified()) << "a changed memo marks the record";
}

}  // namespace
