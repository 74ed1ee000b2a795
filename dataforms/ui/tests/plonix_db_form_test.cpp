/*
 * Tests the database form base class through a small derived form that puts an in-memory dataset
 * of two rows and a grid in place. Edits go into the dataset and from there to the form's handling
 * of empty and read-only fields, with FieldLookup recorded on the way. The error reporter, the
 * search query and the global number of decimals are shared by the whole process, so a test that
 * sets one puts it back before it ends.
 */
#include "dataforms/ui/plonix_db_form.h"

#include "dataforms/data_module.h"
#include "dataforms/framework_globals.h"
#include "dataforms/ui/grid_utilities.h"
#include "dataforms/ui/grid_view.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QVBoxLayout>

namespace {

class TTestDataForm : public TPlonixDBForm {
public:
    TTestDataForm()
    {
        // The form is the parent of the dataset and the grid, so both go when the form goes.
        data = new TGridDataSet(this);
        data->Name = QStringLiteral("qryTest");
        // The first flag makes VAST read-only, the second makes NAAM required. The tests address
        // the fields by position: 0 is CODE, 1 is NAAM, 2 is VAST.
        data->SetFields({TGridField{QStringLiteral("CODE"), QStringLiteral("Code")},
                         TGridField{QStringLiteral("NAAM"), QStringLiteral("Naam"), QMetaType::QString, false, true},
                         TGridField{QStringLiteral("VAST"), QStringLiteral("Vast"), QMetaType::QString, true}});
        data->SetRows({{QStringLiteral("A"), QStringLiteral("Roos"), QStringLiteral("x")},
                       {QStringLiteral("B"), QStringLiteral("Tulp"), QStringLiteral("y")}});
        data->Open();
        dsMain->SetDataSet(data);
        grid = new TcxGridDBTableView(this);
        grid->SetDataSet(data);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(grid);
    }
    // A null result plays a window without a main grid. Changing useMainGrid tells nobody, so a
    // test calls UpdateActions afterwards.
    TcxGridDBTableView *MainGrid() const override { return useMainGrid ? grid : nullptr; }
    void FieldLookup(TGridDataSet *dataSet, int field, const QString &text, QString &result, int mode) override
    {
        // Noted before the base class is called, so a lookup that throws is in the list too. Field
        // 1 with an empty text in mode 0 gives "1::0".
        lookups << QStringLiteral("%1:%2:%3").arg(field).arg(text).arg(mode);
        TPlonixDBForm::FieldLookup(dataSet, field, text, result, mode);
    }
    TGridDataSet *data = nullptr;
    TcxGridDBTableView *grid = nullptr;
    bool useMainGrid = true;
    QStringList lookups;
};

TEST(PlonixDBForm, OperatorsAndActions)
{
    TTestDataForm form;
    // Column 0 holds the operator's name and column 1 its caption; with fourteen rows, row 13 is
    // the last.
    ASSERT_EQ(form.cdsOperator->rowCount(), 14);
    EXPECT_EQ(form.cdsOperator->Value(0, 1).toString(), QStringLiteral("= (is gelijk aan)"));
    EXPECT_EQ(form.cdsOperator->Value(6, 0).toString(), QStringLiteral("foLike"));
    EXPECT_EQ(form.cdsOperator->Value(13, 1).toString(), QStringLiteral("Afgelopen 30 dagen"));
    EXPECT_EQ(form.aCopyActiveView->text(), QStringLiteral("Kopiëren regels naar klembord"));
    EXPECT_EQ(form.aCopyActiveView->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    EXPECT_EQ(form.aContinueSearch->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F1));
    EXPECT_EQ(form.aStartSearch->toolTip(), QStringLiteral("Start zoeken"));
    EXPECT_EQ(form.aPerformance->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    // The lists are compared in order, so moving an action breaks this check as well as adding
    // one.
    EXPECT_EQ(form.OwnActions(), (QList<QAction *>{form.aStartSearch, form.aGridFilter, form.aWisGridFilter,
                                                   form.aExportNaarExcel, form.aPerformance}));
    // Without btnGlobalAction6 the performance action changes nothing.
    EXPECT_TRUE(form.PerformanceMode());
    form.aPerformanceExecute();
    EXPECT_TRUE(form.PerformanceMode());
}

TEST(PlonixDBForm, EmptyFieldsBecomeNullAndReadOnlyFieldsAreRefused)
{
    TTestDataForm form;
    QStringList errors;
    // The reporter refers to the local list, so it has to be cleared before this test returns.
    TPlonixForm::SetErrorReporter([&](const QString &text) { errors << text; });
    // QString("") is empty but not null in Qt, so the null read back comes from the handling of
    // the edit and not from the value passed in.
    form.data->SetFieldValue(0, QString(""));
    EXPECT_TRUE(form.data->FieldValue(0).isNull());
    EXPECT_TRUE(form.lookups.isEmpty());
    // A required field left empty goes to the lookup instead.
    form.data->SetFieldValue(1, QString(""));
    EXPECT_FALSE(form.data->FieldValue(1).isNull());
    EXPECT_EQ(form.lookups, QStringList{QStringLiteral("1::0")});

    QString result;
    try {
        // A read-only field is refused with an exception that names the field and the dataset; the
        // next line is reached only when the call returns normally.
        form.FieldLookup(form.data, 2, QString(), result, 1);
        ADD_FAILURE() << "no refusal";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "Veld VAST van qryTest is Alleen lezen. Bewerking afgebroken.");
    }
    form.PostOrCancel(false);  // modified: posted
    EXPECT_EQ(form.data->State(), TDataSetState::dsBrowse);
    // Posting kept the null that the empty text became; a cancel would have brought back "A".
    EXPECT_TRUE(form.data->Value(0, 0).isNull());
    TPlonixForm::SetErrorReporter({});
    EXPECT_TRUE(errors.isEmpty());
}

TEST(PlonixDBForm, SearchActionsFollowTheGrid)
{
    TTestDataForm form;
    form.useMainGrid = false;
    form.UpdateActions();
    EXPECT_FALSE(form.aStartSearch->isEnabled());
    EXPECT_FALSE(form.aStartSearch->isVisible());
    EXPECT_FALSE(form.aExportNaarExcel->isEnabled());

    form.useMainGrid = true;
    form.UpdateActions();
    EXPECT_TRUE(form.aStartSearch->isEnabled());
    // The query takes the place of asking the user. "tulp" finds "Tulp" in row 1, so case does not
    // matter, and a search that got a text makes it possible to continue.
    TPlonixDBForm::SetSearchQuery([](const QString &, const QString &) { return std::optional<QString>(QStringLiteral("tulp")); });
    form.aStartSearchExecute();
    EXPECT_TRUE(form.aContinueSearch->isEnabled());
    EXPECT_EQ(form.grid->FocusedRowIndex(), 1);
    // An empty optional means that no text was given; continuing is then switched off again.
    TPlonixDBForm::SetSearchQuery([](const QString &, const QString &) { return std::optional<QString>(); });
    form.aStartSearchExecute();
    EXPECT_FALSE(form.aContinueSearch->isEnabled());
    TPlonixDBForm::SetSearchQuery({});
}

TEST(PlonixDBForm, DesignedNumberFormatFollowsTheDecimals)
{
    const int before = Globals().Decimals;
    Globals().Decimals = 3;
    TGridDataSet owned;
    owned.SetFields({TGridField{QStringLiteral("PRIJS"), QStringLiteral("Prijs"), QMetaType::Double, false, false,
                                false, QString::fromLatin1(kDesignedNumberFormat)}});
    QObject owner;
    // SetNumericDisplayFormats gets an owner, not a dataset, and reaches the dataset as its child.
    owned.setParent(&owner);
    SetNumericDisplayFormats(&owner, Globals().Decimals);
    // Both objects live on the stack and the owner is destroyed first. It would delete a dataset
    // that was still its child, so the tie is cut here.
    owned.setParent(nullptr);
    Globals().Decimals = before;
    // Of the three decimals two are written as 0 and the third as #; the half after the semicolon
    // serves negative numbers.
    EXPECT_EQ(owned.Fields()[0].DisplayFormat, QStringLiteral("0.00#;-0.00#"));
}

}  // namespace
