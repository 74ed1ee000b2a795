// The database information window offscreen: the dictionary at first, the
// table names, another table with its own field list, column widths by the
// number of columns, "Veld vullen" on three selected rows with its
// question and warnings, and Ctrl+A.

#include "apps/plonixkweker/database_info.h"
#include "apps/plonixkweker/tests/database_info_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Runs the database information window on a test data directory and checks what it shows, what it
// asks and what it writes to the tables. A test chooses a table through the combo box, selects
// rows in the grid and calls the button's handler directly. Answers are queued before the call
// that asks the question, and the stored records are read back apart from the grid. The helpers
// here replace the mouse work of choosing a table and marking rows.
class DatabaseInfoWindowTest : public admin_test::AdminDataTest {
protected:
    void Choose(TfrmDatabaseInfo &window, const QString &table)
    {
        const int index = window.cbxTabelNaam->findText(table);
        // This ends only the helper, not the test: with an unknown name the test goes on with the
        // table that was open before.
        ASSERT_GE(index, 0) << table.toStdString();
        window.cbxTabelNaam->setCurrentIndex(index);
        // No list is ever dropped down here, so the close-up handler that loads the table is
        // called by hand.
        window.cbxTabelNaamCloseUp();
    }
    // Starts from an empty selection and adds row by row, so exactly the given rows are selected.
    // The Rows flag widens the cell in column 0 to its whole row.
    void SelectRows(TfrmDatabaseInfo &window, std::initializer_list<int> rows)
    {
        QItemSelectionModel *selection = window.grdMain->selectionModel();
        selection->clearSelection();
        for (int row : rows) {
            selection->select(window.grdMain->model()->index(row, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
};

TEST_F(DatabaseInfoWindowTest, ShowsTheDictionaryAndOffersItsTables)
{
    TfrmDatabaseInfo window;
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.windowTitle(), u"Database-informatie"_s);
    EXPECT_EQ(window.Data().TableFileName(), u"DBFS.DBF"_s);
    EXPECT_EQ(window.grdMain->model()->columnCount(), 9);
    EXPECT_EQ(window.grdMain->model()->headerData(0, Qt::Horizontal).toString(), u"BESTNAAM"_s);
    EXPECT_GE(window.cbxTabelNaam->findText(u"PAKKET"_s), 0);
    // The dictionary itself offers no fields to fill; the field list only gets entries once a
    // table is chosen, as with the two of VOLGNR below.
    EXPECT_EQ(window.cbxVeldNaam->count(), 0);
    // Nine columns keep their own widths.
    EXPECT_EQ(window.grdMain->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);

    Choose(window, u"VOLGNR"_s);
    EXPECT_EQ(window.Data().TableFileName(), u"VOLGNR.DBF"_s);
    EXPECT_EQ(window.grdMain->model()->columnCount(), 2);
    // Two columns are stretched over the width of the grid, where the nine of the dictionary were
    // not.
    EXPECT_EQ(window.grdMain->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
    EXPECT_EQ(window.cbxVeldNaam->count(), 2);
    EXPECT_TRUE(Shown().Shown().empty());
}

TEST_F(DatabaseInfoWindowTest, TableThatCannotBeOpenedShowsItsErrorAndAnEmptyGrid)
{
    TfrmDatabaseInfo window;
    window.show();
    QApplication::processEvents();
    // The file goes after the window has read its table names, so VOLGNR can still be chosen and
    // fails only when it is opened.
    ASSERT_TRUE(QFile::remove(m_dir.FilePath(u"VOLGNR.DBF"_s)));
    Choose(window, u"VOLGNR"_s);
    EXPECT_EQ(window.grdMain->model()->rowCount(), 0);
    // Must stop the test when there is no message, because the next line takes the first one.
    ASSERT_EQ(Shown().ShownOf(TShownItem::What::OkBox).size(), 1u);
    EXPECT_TRUE(Shown().MessageTexts().first().contains(u"VOLGNR"_s));
}

TEST_F(DatabaseInfoWindowTest, FillsTheChosenFieldOfExactlyTheSelectedRows)
{
    for (const char *number : { "001", "002", "003", "004" }) {
        AddRecord(u"BEDRF"_s, { { 1, QString::fromUtf8(number) }, { 3, u"Kwekerij"_s } });
    }
    TfrmDatabaseInfo window;
    window.show();
    QApplication::processEvents();
    Choose(window, u"BEDRF"_s);
    ASSERT_EQ(window.grdMain->model()->rowCount(), 4);
    // Grid columns count from 0 and table fields from 1, so column 2 is field 3, the name that was
    // filled with "Kwekerij".
    const QString nameField = window.grdMain->model()->headerData(2, Qt::Horizontal).toString();
    window.cbxVeldNaam->setCurrentIndex(window.cbxVeldNaam->findText(nameField));
    ASSERT_EQ(window.cbxVeldNaam->currentText(), nameField);
    window.edtWaarde->setText(u"Nieuwe naam"_s);

    // No rows: a warning; "Nee": nothing written.
    window.grdMain->selectionModel()->clearSelection();
    window.btnVeldVullenClick();
    EXPECT_EQ(Shown().MessageTexts().last(), u"Selecteer eerst 1 of meerdere regels."_s);
    SelectRows(window, { 0, 1, 3 });
    // The second choice is "Nee". The selection stays as it is, so the next click works on the
    // same three rows.
    Shown().AddAnswers({ kChoiceSecond });
    window.btnVeldVullenClick();
    EXPECT_EQ(StoredField(u"BEDRF"_s, 1, 3), u"Kwekerij"_s);

    Shown().AddAnswers({ kChoiceFirst });
    window.btnVeldVullenClick();
    const auto questions = Shown().ShownOf(TShownItem::What::Question);
    // One question for the refusal and one for the consent; the click without selected rows asked
    // nothing.
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[1].question.question,
        u"Wilt u het gekozen veld uit de gekozen tabel vullen met de ingevoerde waarde?"_s);
    EXPECT_EQ(StoredField(u"BEDRF"_s, 1, 3), u"Nieuwe naam"_s);
    EXPECT_EQ(StoredField(u"BEDRF"_s, 2, 3), u"Nieuwe naam"_s);
    // Rows 0, 1 and 3 are records 1, 2 and 4, so record 3 must keep its old name.
    EXPECT_EQ(StoredField(u"BEDRF"_s, 3, 3), u"Kwekerij"_s);
    EXPECT_EQ(StoredField(u"BEDRF"_s, 4, 3), u"Nieuwe naam"_s);
    EXPECT_EQ(window.grdMain->model()->index(0, 2).data().toString(), u"Nieuwe naam"_s);

    // Ctrl+A selects every row; a blank field name is refused.
    QKeyEvent ctrlA(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, u"a"_s);
    // The key goes to the window and not to the grid, so the window itself has to handle it.
    QApplication::sendEvent(&window, &ctrlA);
    EXPECT_EQ(window.grdMain->selectionModel()->selectedRows().size(), 4);
    // Index -1 leaves no current field while four rows are selected, so the refusal can only come
    // from the missing field.
    window.cbxVeldNaam->setCurrentIndex(-1);
    window.btnVeldVullenClick();
    EXPECT_EQ(Shown().MessageTexts().last(), u"Kies eerst een tabel en een veld."_s);
    EXPECT_EQ(Shown().UnansweredQuestions(), 0);
}

} // namespace
