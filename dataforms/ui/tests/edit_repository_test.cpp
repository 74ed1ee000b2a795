/*
 * Tests the named editor items of the repository in two settings: as standalone editors made by
 * CreateEditor, and as delegates in the cells of a grid. TLookupForm supplies the dataset, the
 * grid and a lookup whose answers are fixed, and records each text it is asked for. In the cell
 * tests, input goes from the editor to the dataset, whose state shows whether the change was
 * posted or is still being edited. The fixture collects reported errors in a list, so that a
 * refusal can be checked as text.
 */
#include "dataforms/ui/edit_repository.h"

#include "dataforms/ui/grid_view.h"
#include "dataforms/ui/keyboard_dialog.h"
#include "dataforms/ui/plonix_db_form.h"
#include "dataforms/ui/tests/modal_helper.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QValidator>
#include <QVBoxLayout>

namespace {

// A data form whose lookup on CODE answers "GEVONDEN" and writes it into
// the field, as a descendant's lookup does.
class TLookupForm : public TPlonixDBForm {
public:
    TLookupForm()
    {
        data = new TGridDataSet(this);
        data->Name = QStringLiteral("qryTest");
        // The fourth value of VAST makes the field read-only, which the refusal test relies on.
        data->SetFields({TGridField{QStringLiteral("CODE"), QStringLiteral("Code")},
                         TGridField{QStringLiteral("VAST"), QStringLiteral("Vast"), QMetaType::QString, true},
                         TGridField{QStringLiteral("KLAAR"), QStringLiteral("Klaar"), QMetaType::Bool}});
        // The second row leaves KLAAR null, to see how the check box treats a missing value.
        data->SetRows({{QStringLiteral("A"), QStringLiteral("x"), false}, {QStringLiteral("B"), QStringLiteral("y"), QVariant()}});
        data->Open();
        dsMain->SetDataSet(data);
        grid = new TcxGridDBTableView(this);
        grid->SetDataSet(data);
        // With all triggers on, moving to an editable cell can already open its editor; OpenEditor
        // therefore looks before it opens one.
        grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
        for (int column : {0, 1})
            grid->setItemDelegateForColumn(column, PlonixEditRepository->Item(QStringLiteral("PlonixEditButton")));
        grid->setItemDelegateForColumn(2, PlonixEditRepository->Item(QStringLiteral("PlonixCheckBox")));
        (new QVBoxLayout(this))->addWidget(grid);
    }
    TcxGridDBTableView *MainGrid() const override { return grid; }
    // Only mode 1 counts as a lookup here; other modes end after the base call. "NIETS" is
    // recorded but leaves the result as it is, which plays a lookup without a find. A standalone
    // editor may have no dataset, so the answer goes into result and, if there is a dataset, into
    // the field as well.
    void FieldLookup(TGridDataSet *dataSet, int field, const QString &text, QString &result, int mode) override
    {
        TPlonixDBForm::FieldLookup(dataSet, field, text, result, mode);
        if (mode != 1)
            return;
        lookups << text;
        if (text == QLatin1String("NIETS"))
            return;
        result = QStringLiteral("GEVONDEN");
        if (dataSet != nullptr)
            dataSet->SetFieldValue(field, result);
    }
    TGridDataSet *data = nullptr;
    TcxGridDBTableView *grid = nullptr;
    QStringList lookups;
};

// The cell editor of the grid's current cell, opened when it is not yet.
template <class T>
T *OpenEditor(TcxGridDBTableView *grid)
{
    if (!grid->EditorOpen())
        grid->edit(grid->currentIndex());
    // A closed editor can remain a child of the viewport until its deferred deletion, so the
    // visible one is taken. The form has to be shown first, as no child of a hidden window is
    // visible; without a match the result is null.
    for (T *editor : grid->viewport()->findChildren<T *>()) {
        if (editor->isVisible())
            return editor;
    }
    return nullptr;
}

class EditRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override { TPlonixForm::SetErrorReporter([this](const QString &text) { errors << text; }); }
    // The reporter is shared by all forms and its lambda holds this fixture, so it must be removed
    // before the fixture is destroyed.
    void TearDown() override { TPlonixForm::SetErrorReporter(nullptr); }
    QStringList errors;
};

TEST_F(EditRepositoryTest, SeventeenItemsAndTheirDisplay)
{
    TLookupForm form;
    const QStringList names = TPlonixEditRepository::ItemNames();
    ASSERT_EQ(names.size(), 17);
    for (const QString &name : names)
        EXPECT_NE(form.PlonixEditRepository->Item(name), nullptr) << name.toStdString();
    // An unknown name gives null, not a substitute item.
    EXPECT_EQ(form.PlonixEditRepository->Item(QStringLiteral("Onbekend")), nullptr);

    const QLocale locale;
    TPlonixRepositoryItem *amount = form.PlonixEditRepository->Item(QStringLiteral("PlonixEditBedrag"));
    // Amounts show the Dutch way, with the decimal comma.
    EXPECT_EQ(amount->displayText(-12.5, locale), QStringLiteral("12,50-"));
    EXPECT_EQ(amount->displayText(3, locale), QStringLiteral("3,00"));
    EXPECT_EQ(amount->displayText(-0.001, locale), QStringLiteral("0,00"));
    EXPECT_EQ(form.PlonixEditRepository->Item(QStringLiteral("PlonixEditLookupOperator"))
                  ->displayText(QStringLiteral("foLast7Days"), locale),
              QStringLiteral("Afgelopen 7 dagen"));

    // The masks, as a user types.
    const struct {
        const char *item;
        const char *text;
        QValidator::State state;
    } cases[] = {
        {"PlonixEditDigitsOnly", "0123", QValidator::Acceptable}, {"PlonixEditDigitsOnly", "12a", QValidator::Invalid},
        {"PlonixVVIEditAantalInhoud", "12*25", QValidator::Acceptable},
        {"PlonixVVIEditAantalInhoud", "12*", QValidator::Intermediate},
        {"PlonixVVIEditAantalInhoud", "12**", QValidator::Invalid},
        {"PlonixEditGreaterZero", "10", QValidator::Acceptable}, {"PlonixEditGreaterZero", "0", QValidator::Invalid},
    };
    for (const auto &c : cases) {
        std::unique_ptr<QWidget> editor(form.PlonixEditRepository->CreateEditor(QString::fromLatin1(c.item), nullptr));
        auto *edit = qobject_cast<QLineEdit *>(editor.get());
        ASSERT_NE(edit, nullptr);
        // validate() takes the text and the cursor position by reference and may change them, so
        // it needs variables of its own.
        QString text = QString::fromLatin1(c.text);
        int position = static_cast<int>(text.size());
        EXPECT_EQ(edit->validator()->validate(text, position), c.state) << c.item << " " << c.text;
    }
    std::unique_ptr<QWidget> days(form.PlonixEditRepository->CreateEditor(QStringLiteral("PlonixEditWeekDay"), nullptr));
    auto *combo = qobject_cast<QComboBox *>(days.get());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 7);
    // The week starts on Monday in this list: index 6, the last one, is Sunday.
    EXPECT_EQ(combo->itemText(6), QStringLiteral("Zondag"));
}

TEST_F(EditRepositoryTest, StandaloneButtonEditUpperCaseDeleteAndLookup)
{
    TLookupForm form;
    std::unique_ptr<QWidget> widget(form.PlonixEditRepository->CreateEditor(QStringLiteral("PlonixEditButton"), &form));
    auto *edit = qobject_cast<TcxButtonEdit *>(widget.get());
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(edit->ButtonCount(), 2);
    EXPECT_FALSE(edit->Button(1)->isVisible());  // the keyboard switch is off
    QTest::keyClicks(edit, QStringLiteral("niets"));
    EXPECT_EQ(edit->text(), QStringLiteral("NIETS"));
    QTest::keyClick(edit, Qt::Key_F2);
    EXPECT_EQ(edit->text(), QStringLiteral("NIETS"));  // an empty result changes nothing
    // Delete empties the whole text, not just the character after the cursor.
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->text(), QString());
    // An empty text is looked up too. It is not "NIETS", so the answer is GEVONDEN, and the record
    // ends with an empty string.
    QTest::keyClick(edit, Qt::Key_F2);
    EXPECT_EQ(edit->text(), QStringLiteral("GEVONDEN"));
    EXPECT_EQ(form.lookups, (QStringList{QStringLiteral("NIETS"), QString()}));

    OnScreenKeyboardSwitch() = true;
    std::unique_ptr<QWidget> later(form.PlonixEditRepository->CreateEditor(QStringLiteral("PlonixEditButton"), &form));
    // Turned off again before the check: the editor made in between keeps its button, so the
    // switch counts at creation. The reset also keeps it from reaching later tests.
    OnScreenKeyboardSwitch() = false;
    EXPECT_TRUE(qobject_cast<TcxButtonEdit *>(later.get())->Button(1)->isVisible());
    std::unique_ptr<QWidget> plain(
        form.PlonixEditRepository->CreateEditor(QStringLiteral("PlonixEditButtonNoUpperCase"), &form));
    auto *lower = qobject_cast<TcxButtonEdit *>(plain.get());
    EXPECT_EQ(lower->ButtonCount(), 1);
    QTest::keyClicks(lower, QStringLiteral("ab"));
    EXPECT_EQ(lower->text(), QStringLiteral("ab"));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(EditRepositoryTest, F2InACellLooksUpOrRefusesAReadOnlyField)
{
    TLookupForm form;
    form.show();
    form.grid->setFocus();
    // A read-only field: the dataset goes into edit, then the refusal.
    form.grid->SetFocusedRowIndex(0);
    form.grid->SetFocusedColumn(1);
    // VAST is read-only, so no cell editor opens despite the triggers, and F2 goes to the grid
    // itself.
    ASSERT_FALSE(form.grid->EditorOpen());
    QTest::keyClick(form.grid, Qt::Key_F2);
    EXPECT_EQ(form.data->State(), TDataSetState::dsEdit);
    EXPECT_EQ(errors, QStringList{QStringLiteral("Veld VAST van qryTest is Alleen lezen. Bewerking afgebroken.")});
    // The refusal left the dataset in edit; cancelling gives the next part a clean start.
    form.data->Cancel();

    // An open cell editor: the lookup's value stays and the focus moves on.
    form.grid->SetFocusedColumn(0);
    auto *editor = OpenEditor<TcxButtonEdit>(form.grid);
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("XYZ"));
    QTest::keyClick(editor, Qt::Key_F2);
    EXPECT_EQ(form.lookups.last(), QStringLiteral("XYZ"));
    // From column 0 the focus has moved to column 1.
    EXPECT_EQ(form.grid->FocusedColumn(), 1);
    form.PostOrCancel(false);
    // The field holds the lookup's answer: the text XYZ, still in the editor when F2 was pressed,
    // did not overwrite it.
    EXPECT_EQ(form.data->Value(0, 0).toString(), QStringLiteral("GEVONDEN"));
    form.hide();
}

TEST_F(EditRepositoryTest, KeyboardButtonTypesIntoTheCellAndTheCheckBoxPostsAtOnce)
{
    TLookupForm form;
    form.show();
    form.grid->setFocus();
    form.grid->SetFocusedRowIndex(1);
    form.grid->SetFocusedColumn(0);
    auto *editor = OpenEditor<TcxButtonEdit>(form.grid);
    ASSERT_NE(editor, nullptr);
    {
        ModalAnswerer answerer([](QWidget *modal) {
            auto *keyboard = qobject_cast<TdlgKeyboard *>(modal);
            if (keyboard == nullptr)
                return;
            QTimer::singleShot(20, keyboard, [keyboard] {
                for (const char *key : {"Q", "W", "bs", "1", "enter"})
                    keyboard->Key(QString::fromLatin1(key))->click();
            });
        });
        // Button 1 opens the keyboard and the call returns once that is closed. The keys give Q,
        // QW, Q, Q1, and "enter" confirms.
        editor->ClickButton(1);
        EXPECT_EQ(answerer.Count(), 1);
    }
    // dsBrowse shows that the new value has been posted already, without a separate call from the
    // test.
    EXPECT_EQ(form.data->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(form.data->Value(1, 0).toString(), QStringLiteral("Q1"));

    // Null shows unchecked; a click is posted.
    form.grid->SetFocusedColumn(2);
    auto *check = OpenEditor<QCheckBox>(form.grid);
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(check->isChecked());
    check->click();
    EXPECT_EQ(form.data->State(), TDataSetState::dsBrowse);
    // The click turns the null of row 1 into true, not into false, and is posted without leaving
    // the cell.
    EXPECT_EQ(form.data->Value(1, 2), QVariant(true));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
    form.hide();
}

TEST_F(EditRepositoryTest, MemoLinesEndsOnEnterWithoutANewLine)
{
    TLookupForm form;
    TPlonixRepositoryItem *item = form.PlonixEditRepository->Item(QStringLiteral("PlonixEditMemoLines"));
    std::unique_ptr<QWidget> widget(item->CreateStandaloneEditor(nullptr));
    auto *memo = qobject_cast<QPlainTextEdit *>(widget.get());
    ASSERT_NE(memo, nullptr);
    int commits = 0;
    // commitData is the signal by which a delegate hands over its editor's value; one Enter must
    // raise it exactly once.
    QObject::connect(item, &QAbstractItemDelegate::commitData, [&] { ++commits; });
    QTest::keyClicks(memo, QStringLiteral("regel"));
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("regel"));
    EXPECT_EQ(commits, 1);
}

}  // namespace
