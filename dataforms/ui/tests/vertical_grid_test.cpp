/*
 * Drives the vertical grid as a user would, and sends its layout through memory buffers. The first
 * test opens a row's editor on a shown form, runs a lookup and then the on-screen keyboard, and
 * checks the value that reaches the row. The second saves a rearranged grid, loads it into one
 * with other rows, and then loads a cut-off copy that must change nothing.
 */
#include "dataforms/ui/vertical_grid.h"

#include "dataforms/ui/edit_repository.h"
#include "dataforms/ui/grid_storage.h"
#include "dataforms/ui/keyboard_dialog.h"
#include "dataforms/ui/plonix_db_form.h"
#include "dataforms/ui/tests/modal_helper.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// A data form with a selection panel: rows RELATIE (a button edit whose
// lookup answers "GEVONDEN", nothing for "NIETS") and DATUM (plain text).
class TSelectionForm : public TPlonixDBForm {
public:
    TSelectionForm()
    {
        grid = new TcxVerticalGrid(this);
        grid->setObjectName(QStringLiteral("vgSelectie"));
        grid->AddEditorRow(QStringLiteral("RELATIE"), QStringLiteral("Relatie"),
                           PlonixEditRepository->Item(QStringLiteral("PlonixEditButton")));
        grid->AddEditorRow(QStringLiteral("DATUM"), QStringLiteral("Datum"));
        other = new QLineEdit(this);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(grid);
        layout->addWidget(other);
    }
    // Logs each call before it answers, so the test can check both the number and the order of
    // lookups. A lookup without a dataset is logged with "-", so the text KW gives "-:KW". For
    // "NIETS" the result stays as the base class left it.
    void FieldLookup(TGridDataSet *dataSet, int field, const QString &text, QString &result, int mode) override
    {
        TPlonixDBForm::FieldLookup(dataSet, field, text, result, mode);
        lookups << QStringLiteral("%1:%2").arg(dataSet == nullptr ? QStringLiteral("-") : dataSet->Name, text);
        if (mode == 1 && text != QLatin1String("NIETS"))
            result = QStringLiteral("GEVONDEN");
    }
    TcxVerticalGrid *grid = nullptr;
    QLineEdit *other = nullptr;
    QStringList lookups;
};

// The order matters: ShownEditor looks at the current cell, so the row is made current before its
// editor is opened. An editor of another type gives nullptr.
TcxButtonEdit *OpenRowEditor(TcxVerticalGrid *grid, int row)
{
    grid->setFocus();
    grid->SetFocusedRow(row);
    grid->edit(grid->currentIndex());
    return qobject_cast<TcxButtonEdit *>(grid->ShownEditor());
}

TEST(VerticalGrid, LookupAndKeyboardGiveTheRowItsValue)
{
    // The reporter is static and would outlive this test, so it is cleared at the end. Until then,
    // each reported error counts as a failure.
    TPlonixForm::SetErrorReporter([](const QString &text) { ADD_FAILURE() << text.toStdString(); });
    TSelectionForm form;
    form.show();
    // Qt has a focus widget only within the active window; without this the focus checks would
    // fail.
    QApplication::setActiveWindow(&form);
    EXPECT_EQ(form.grid->RowHeaderWidth(), 95);
    EXPECT_EQ(form.grid->RowByName(QStringLiteral("datum")), 1);
    EXPECT_EQ(form.grid->RowCaption(0), QStringLiteral("Relatie"));

    TcxButtonEdit *editor = OpenRowEditor(form.grid, 0);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(form.IsVerticalGridFocused(form.grid));
    editor->setText(QStringLiteral("NIETS"));
    // The same editor is used for the second attempt, so a lookup that finds nothing must leave it
    // open.
    editor->ClickButton(0);  // nothing found: the row keeps what it had
    EXPECT_TRUE(form.grid->Value(0).toString().isEmpty());
    editor->setText(QStringLiteral("KW"));
    editor->ClickButton(0);
    EXPECT_EQ(form.lookups, (QStringList{QStringLiteral("-:NIETS"), QStringLiteral("-:KW")}));
    EXPECT_EQ(form.grid->Value(0).toString(), QStringLiteral("GEVONDEN"));

    {
        // Has to exist before the keyboard button is clicked, since the dialog is answered while
        // that click is still running.
        ModalAnswerer answerer([](QWidget *modal) {
            auto *keyboard = qobject_cast<TdlgKeyboard *>(modal);
            if (keyboard == nullptr)
                return;
            // The keys are pressed once the dialog's event loop runs. Q and W give "QW", bs leaves
            // "Q", 1 makes "Q1" and enter accepts it. The earlier "GEVONDEN" is replaced, not
            // added to.
            QTimer::singleShot(20, keyboard, [keyboard] {
                for (const char *key : {"Q", "W", "bs", "1", "enter"})
                    keyboard->Key(QString::fromLatin1(key))->click();
            });
        });
        editor = OpenRowEditor(form.grid, 0);
        ASSERT_NE(editor, nullptr);
        editor->ClickButton(1);
        EXPECT_EQ(answerer.Count(), 1);
    }
    EXPECT_EQ(form.grid->Value(0).toString(), QStringLiteral("Q1"));

    // The focus elsewhere: the grid is not focused.
    form.other->setFocus();
    EXPECT_FALSE(VerticalGridIsFocused(form.grid));
    EXPECT_FALSE(VerticalGridIsFocused(nullptr));
    form.hide();
    TPlonixForm::SetErrorReporter(nullptr);
}

TEST(VerticalGrid, LayoutStreamKeepsRowsByNameAndCreatesMissingOnes)
{
    RegisterFrameworkStorageClasses();
    TcxVerticalGrid grid;
    for (const char *name : {"A", "B", "C"})
        grid.AddEditorRow(QString::fromLatin1(name), QStringLiteral("Rij %1").arg(QString::fromLatin1(name)));
    // Its own storage class, not the one of plain table grids.
    TWqkStorageClass *storage = StorageManager()->FindStorage(&grid);
    ASSERT_NE(dynamic_cast<TcxCustomVerticalGridStorage *>(storage), nullptr);

    grid.verticalHeader()->moveSection(2, 0);  // C A B
    // Hiding goes by logical index, so 1 is still B, although A now stands at that place on
    // screen.
    grid.verticalHeader()->setSectionHidden(1, true);
    // Differs from the default of 95, so a restored 140 can only come from the stream.
    grid.SetRowHeaderWidth(140);
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        storage->SaveToStream(&grid, buffer);
    }

    // A grid of a newer build: rows in another order, row C not made yet.
    TcxVerticalGrid restored;
    // B is now row 0 and A row 1, the reverse of the saved grid, so matching by row number would
    // give the wrong result.
    restored.AddEditorRow(QStringLiteral("B"), QStringLiteral("Rij B"));
    restored.AddEditorRow(QStringLiteral("A"), QStringLiteral("Rij A"));
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        storage->LoadFromStream(&restored, buffer);
    }
    ASSERT_EQ(restored.RowCount(), 3);
    EXPECT_EQ(restored.RowCaption(restored.RowByName(QStringLiteral("C"))), QStringLiteral("Rij C"));
    QStringList order;
    for (int visual = 0; visual < 3; ++visual)
        order << restored.RowName(restored.verticalHeader()->logicalIndex(visual));
    EXPECT_EQ(order, (QStringList{QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_TRUE(restored.verticalHeader()->isSectionHidden(restored.RowByName(QStringLiteral("B"))));
    EXPECT_EQ(restored.RowHeaderWidth(), 140);

    // A damaged stream changes nothing.
    TcxVerticalGrid untouched;
    untouched.AddEditorRow(QStringLiteral("A"), QStringLiteral("Rij A"));
    // Three bytes are the last row's hidden flag and half of its visual index. The heading with
    // width 140 still reads well, so the width staying at 95 shows that nothing is applied early.
    QByteArray damaged = bytes.left(bytes.size() - 3);
    QBuffer buffer(&damaged);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_THROW(storage->LoadFromStream(&untouched, buffer), std::runtime_error);
    EXPECT_EQ(untouched.RowCount(), 1);
    EXPECT_EQ(untouched.RowHeaderWidth(), 95);
}

}  // namespace
