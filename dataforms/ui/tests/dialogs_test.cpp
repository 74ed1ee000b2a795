/*
 * Checks the filter dialog against a grid of four plants, and the on-screen keyboard dialog by
 * clicking its keys. The filter tests go round in a circle: column filters are set on the grid,
 * SetView turns them into rows of cdsFilter, the test edits those rows, and ApplyFilter writes
 * them back to the grid. The names still shown then tell whether the filter works. Where a dialog
 * runs modally, the calling line blocks until it closes, so a ModalAnswerer has to be in place
 * first and queues the input with a timer.
 */
#include "dataforms/ui/filter_dialog.h"
#include "dataforms/ui/keyboard_dialog.h"

#include "dataforms/ui/grid_utilities.h"
#include "dataforms/ui/grid_view.h"
#include "dataforms/ui/lookup_delegate.h"
#include "dataforms/ui/tests/modal_helper.h"

#include <gtest/gtest.h>

#include <QAbstractItemDelegate>
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A data form with one grid over plants; SOORT is its search column when
// asked for.
class TPlantForm : public TPlonixDBForm {
public:
    TPlantForm()
    {
        // The form is the parent of both dataset and grid, so they live as long as the form does.
        data = new TGridDataSet(this);
        data->Name = QStringLiteral("qryPlanten");
        data->SetFields({TGridField{QStringLiteral("NAAM"), QStringLiteral("Naam")},
                         TGridField{QStringLiteral("SOORT"), QStringLiteral("Soort")},
                         TGridField{QStringLiteral("PRIJS"), QStringLiteral("Prijs"), QMetaType::Double}});
        data->SetRows({{QStringLiteral("Roos"), QStringLiteral("Snijbloem"), 0.35},
                       {QStringLiteral("Tulp"), QStringLiteral("Snijbloem"), 0.2},
                       {QStringLiteral("Ficus"), QStringLiteral("Potplant"), 5.0},
                       {QStringLiteral("Rozemarijn"), QStringLiteral("Potplant"), 2.5}});
        data->Open();
        dsMain->SetDataSet(data);
        grid = new TcxGridDBTableView(this);
        grid->SetDataSet(data);
        (new QVBoxLayout(this))->addWidget(grid);
    }
    TcxGridDBTableView *MainGrid() const override { return grid; }
    // The index counts the fields from 0: 0 is NAAM, 1 is SOORT, and -1 stands for no search
    // column.
    int SearchItem() const override { return searchItem; }
    TGridDataSet *FilterFieldSource() const override { return exclusions; }

    // Reads the first three fields of each filter row: field name, operator key and value. Values
    // become text, so the number 5 reads as "5" and a null value as an empty string; a test that
    // must tell null from empty asks the dataset itself.
    std::vector<QStringList> FilterRows(const TdlgInvoerFilter &dialog) const
    {
        std::vector<QStringList> rows;
        for (int row = 0; row < dialog.cdsFilter->rowCount(); ++row) {
            QStringList cells;
            for (int field = 0; field < 3; ++field)
                cells << dialog.cdsFilter->Value(row, field).toString();
            rows.push_back(cells);
        }
        return rows;
    }
    // Reads through the grid's model, not the dataset, so rows that the filter hides are left out.
    // Column 0 is NAAM.
    QStringList ShownNames() const
    {
        QStringList names;
        for (int row = 0; row < grid->RowCount(); ++row)
            names << grid->model()->index(row, 0).data().toString();
        return names;
    }

    TGridDataSet *data = nullptr;
    TcxGridDBTableView *grid = nullptr;
    TGridDataSet *exclusions = nullptr;
    int searchItem = -1;
};

// Makes an opened dataset with one row per excluded field name. The caller owns it and has to keep
// it alive while a form or dialog uses the bare pointer.
std::unique_ptr<TGridDataSet> Exclusions(const QStringList &fields)
{
    auto source = std::make_unique<TGridDataSet>();
    source->SetFields({TGridField{QStringLiteral("BRONVELDNAAM"), QStringLiteral("Bronveld")}});
    std::vector<QVariantList> rows;
    for (const QString &field : fields)
        rows.push_back({field});
    source->SetRows(std::move(rows));
    source->Open();
    return source;
}

TEST(FilterDialog, ShowsTheViewsFilterAsRowsAndAppliesThemBack)
{
    TPlantForm form;
    SetColumnFilter(form.grid, QStringLiteral("SOORT"), QStringLiteral("Snijbloem"), TcxFilterOperatorKind::foEqual);
    SetColumnFilter(form.grid, QStringLiteral("NAAM"), QStringLiteral("%ro%"), TcxFilterOperatorKind::foLike);
    // Snijbloem leaves Roos and Tulp, and "%ro%" leaves Roos and Rozemarijn; only Roos meets both.
    // So column filters are combined with "and", and the like match ignores case.
    ASSERT_EQ(form.ShownNames(), QStringList{QStringLiteral("Roos")});

    TdlgInvoerFilter dialog(&form);
    dialog.SetView(form.grid);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Opgeven filter"));
    EXPECT_EQ(dialog.Title(), QStringLiteral("Geef zoekwaarde(s) in"));
    // Every filterable column is offered, under its caption.
    ASSERT_EQ(dialog.cdsVeldlijst->rowCount(), 3);
    // Row 2 is PRIJS: field 1 of the list holds the caption, field 2 the name of the data type.
    EXPECT_EQ(dialog.cdsVeldlijst->Value(2, 1).toString(), QStringLiteral("Prijs"));
    EXPECT_EQ(dialog.cdsVeldlijst->Value(2, 2).toString(), QStringLiteral("double"));
    // Rows in column order; a like value without its "%".
    const std::vector<QStringList> expected = {{QStringLiteral("NAAM"), QStringLiteral("foLike"), QStringLiteral("ro")},
                                               {QStringLiteral("SOORT"), QStringLiteral("foEqual"),
                                                QStringLiteral("Snijbloem")}};
    EXPECT_EQ(form.FilterRows(dialog), expected);
    // The grid shows the operators' names, not their keys.
    const QModelIndex operand = dialog.grdFilterView->model()->index(1, TdlgInvoerFilter::fOperand);
    auto *delegate = qobject_cast<TLookupComboDelegate *>(dialog.grdFilterView->itemDelegateForIndex(operand));
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(delegate->DisplayFor(operand.data()), QStringLiteral("= (is gelijk aan)"));
    EXPECT_EQ(delegate->DisplayFor(QStringLiteral("foLike")), QStringLiteral("bevat"));

    // A changed value is applied; "bevat" gets its "%" again.
    dialog.cdsFilter->SetCurrentRow(1);
    dialog.cdsFilter->SetFieldValue(TdlgInvoerFilter::fWaarde, QStringLiteral("Potplant"));
    dialog.ApplyFilter();
    EXPECT_EQ(form.ShownNames(), QStringList{QStringLiteral("Rozemarijn")});
    EXPECT_EQ(form.grid->Filter().Find(QStringLiteral("NAAM"))->DisplayText, QStringLiteral("%ro%"));

    // "Filter leegmaken" and "Toepassen" remove every filter the dialog shows.
    dialog.aWisAlle->trigger();
    // Both rows stay and lose only their values. ApplyFilter can thus still see which columns have
    // to be cleared.
    EXPECT_EQ(dialog.cdsFilter->rowCount(), 2);
    EXPECT_TRUE(dialog.cdsFilter->Value(0, TdlgInvoerFilter::fWaarde).isNull());
    dialog.ApplyFilter();
    EXPECT_FALSE(form.grid->Filter().HasItems());
    EXPECT_EQ(form.grid->RowCount(), 4);
}

TEST(FilterDialog, SearchColumnRowAndExcludedFields)
{
    TPlantForm form;
    // The name is in lower case on purpose: it must still exclude the column SOORT.
    auto exclusions = Exclusions({QStringLiteral("soort")});
    form.exclusions = exclusions.get();
    form.searchItem = 0;
    SetColumnFilter(form.grid, QStringLiteral("SOORT"), QStringLiteral("Potplant"), TcxFilterOperatorKind::foEqual);
    SetColumnFilter(form.grid, QStringLiteral("PRIJS"), 5, TcxFilterOperatorKind::foLess);

    TdlgInvoerFilter dialog(&form);
    dialog.SetExclusions(form.FilterFieldSource());
    dialog.SetView(form.grid);
    EXPECT_TRUE(TdlgInvoerFilter::IsExcluded(exclusions.get(), QStringLiteral("SOORT")));
    // Without a list of exclusions no field is excluded.
    EXPECT_FALSE(TdlgInvoerFilter::IsExcluded(nullptr, QStringLiteral("SOORT")));
    // The excluded field is neither offered nor shown.
    QStringList offered;
    for (int row = 0; row < dialog.cdsVeldlijst->rowCount(); ++row)
        offered << dialog.cdsVeldlijst->Value(row, 0).toString();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("NAAM"), QStringLiteral("PRIJS")}));
    // The search column comes first, empty, with the focus on its value.
    const std::vector<QStringList> expected = {{QStringLiteral("NAAM"), QStringLiteral("foLike"), QString()},
                                               {QStringLiteral("PRIJS"), QStringLiteral("foLess"), QStringLiteral("5")}};
    EXPECT_EQ(form.FilterRows(dialog), expected);
    EXPECT_EQ(dialog.grdFilterView->FocusedColumn(), int(TdlgInvoerFilter::fWaarde));

    // Choosing a field brings its type along.
    dialog.cdsFilter->SetCurrentRow(0);
    dialog.cdsFilter->SetFieldValue(TdlgInvoerFilter::fVeld, QStringLiteral("PRIJS"));
    EXPECT_EQ(dialog.cdsFilter->FieldValue(TdlgInvoerFilter::fDatatype).toString(), QStringLiteral("double"));
    // Back to NAAM with a value, so that the clearing below also meets a row that was filled in
    // but not yet applied.
    dialog.cdsFilter->SetFieldValue(TdlgInvoerFilter::fVeld, QStringLiteral("NAAM"));
    dialog.cdsFilter->SetFieldValue(TdlgInvoerFilter::fWaarde, QStringLiteral("ro"));

    // Clearing all: the excluded column keeps its filter.
    dialog.aWisAlleExecute();
    dialog.ApplyFilter();
    ASSERT_NE(form.grid->Filter().Find(QStringLiteral("SOORT")), nullptr);
    EXPECT_EQ(form.grid->Filter().Items.size(), 1u);
    // The remaining filter on Potplant gives both names. Had PRIJS < 5 stayed, Ficus at 5.0 would
    // be missing; had "ro" been applied to NAAM, Ficus would be missing too.
    EXPECT_EQ(form.ShownNames(), (QStringList{QStringLiteral("Ficus"), QStringLiteral("Rozemarijn")}));
}

TEST(FilterDialog, UnknownOperatorIsEqualAndEmptyValueRemovesTheColumnsFilter)
{
    TPlantForm form;
    TdlgInvoerFilter dialog(&form);
    dialog.SetView(form.grid);
    // The view has no filter and the form no search column, so the test adds the row itself; the
    // appended row becomes the current one that SetFieldValue fills.
    dialog.cdsFilter->Append();
    dialog.cdsFilter->SetFieldValue(TdlgInvoerFilter::fVeld, QStringLiteral("NAAM"));
    dialog.cdsFilter->SetFieldValue(TdlgInvoerFilter::fOperand, QStringLiteral("foOnbekend"));
    dialog.cdsFilter->SetFieldValue(TdlgInvoerFilter::fWaarde, QStringLiteral("tulp"));
    dialog.cdsFilter->Append();  // an untouched row has no field: ignored
    dialog.ApplyFilter();
    // The unknown key works as foEqual, and "tulp" finds Tulp because the comparison ignores case.
    EXPECT_EQ(form.ShownNames(), QStringList{QStringLiteral("Tulp")});
    EXPECT_EQ(form.grid->Filter().Items.size(), 1u);
    EXPECT_EQ(FilterOperatorByName(QStringLiteral("foNext14Days")), TcxFilterOperatorKind::foNext14Days);
}

TEST(FilterDialog, EnterOnTheLastValueClosesWithOkAndTheFormApplies)
{
    TPlantForm form;
    // SOORT is the search column, so its empty foLike row is row 0, the one the typing below
    // fills.
    form.searchItem = 1;
    form.show();
    ModalAnswerer answerer([](QWidget *modal) {
        auto *dialog = qobject_cast<TdlgInvoerFilter *>(modal);
        if (dialog == nullptr)
            return;
        // Queued, so that the input runs inside the dialog's own event loop. The dialog is the
        // timer's context: if it is destroyed first, the lambda is not run.
        QTimer::singleShot(30, dialog, [dialog] {
            TcxGridDBTableView *view = dialog->grdFilterView;
            view->SetFocusedRowIndex(0);
            view->SetFocusedColumn(TdlgInvoerFilter::fWaarde);
            view->edit(view->currentIndex());
            // Opening the cell moves the focus into its line edit, so the focus widget is the
            // editor the keys must go to.
            QWidget *editor = QApplication::focusWidget();
            ASSERT_TRUE(qobject_cast<QLineEdit *>(editor) != nullptr);
            QTest::keyClicks(editor, QStringLiteral("pot"));
            // The editor commits on the press; the release reaches the grid.
            QTest::keyPress(editor, Qt::Key_Return);
            QTest::keyRelease(view, Qt::Key_Return);
            // Without this way out, exec() would not return when Enter fails to close the dialog;
            // cancelled, the test goes on and the checks below fail.
            if (dialog->isVisible())
                dialog->done(TPlonixForm::mrCancel);  // Enter did not close it
        });
    });
    form.aGridFilter->setVisible(true);
    form.aGridFilterExecute();
    EXPECT_EQ(answerer.Count(), 1);
    // The typed "pot" becomes "%pot%", which matches Potplant and so keeps Ficus and Rozemarijn.
    EXPECT_EQ(form.ShownNames(), (QStringList{QStringLiteral("Ficus"), QStringLiteral("Rozemarijn")}));
    EXPECT_EQ(form.grid->Filter().Find(QStringLiteral("SOORT"))->DisplayText, QStringLiteral("%pot%"));

    // The clear-filter action runs the dialog without showing it.
    form.aWisGridFilterExecute();
    EXPECT_EQ(form.grid->RowCount(), 4);
    // Still 1: clearing the filter brought up no further modal window.
    EXPECT_EQ(answerer.Count(), 1);
    form.hide();
}

TEST(KeyboardDialog, KeysTypeBackspaceRemovesAndEnterConfirms)
{
    TdlgKeyboard keyboard;
    EXPECT_EQ(keyboard.windowTitle(), QStringLiteral("Toetsenbord"));
    ASSERT_EQ(keyboard.Keys.size(), 45);
    EXPECT_EQ(keyboard.findChild<QPushButton *>(QStringLiteral("cxButton37"))->text(), QStringLiteral("bs"));
    {
        ModalAnswerer answerer([&keyboard](QWidget *modal) {
            // The callback is handed whichever modal window appears, so others are left alone.
            if (modal != &keyboard)
                return;
            QTimer::singleShot(20, &keyboard, [&keyboard] {
                // The text runs Q, QW, Q, Q1, "Q1 ", "Q1 ,". These four characters take four "bs"
                // to remove, the fifth meets an empty text, and "7" then stands alone.
                for (const char *key : {"Q", "W", "bs", "1", " ", ",", "bs", "bs", "bs", "bs", "bs", "7"})
                    keyboard.Key(QString::fromLatin1(key))->click();
                keyboard.Key(QStringLiteral("enter"))->click();
            });
        });
        // "bs" on an empty text changes nothing.
        EXPECT_EQ(keyboard.exec(), TPlonixForm::mrOk);
        EXPECT_EQ(keyboard.edtText->text(), QStringLiteral("7"));
        // The title bar follows the typed text.
        EXPECT_EQ(keyboard.Title(), QStringLiteral("7"));
    }

    TdlgKeyboard second;
    ModalAnswerer cancel([&second](QWidget *modal) {
        if (modal != &second)
            return;
        QTimer::singleShot(20, &second, [&second] {
            for (const char *key : {"Q", "W", "bs", "1"})
                second.Key(QString::fromLatin1(key))->click();
            // Checked before cancelling: Q, QW, Q, Q1. The typed text has no influence on the
            // mrCancel answer.
            EXPECT_EQ(second.edtText->text(), QStringLiteral("Q1"));
            second.btnCancel->click();
        });
    });
    EXPECT_EQ(second.exec(), TPlonixForm::mrCancel);
}

}  // namespace
