/*
 * Checks style sheets at two levels: as text in the style repository, and as palettes on real
 * widgets. The first test walks a table of expectations and compares colour texts without
 * converting them. The other tests build forms and dialogs, then compare palette colours with
 * texts converted by the helpers at the top. The screen colour count is static state, so the test
 * that sets it also puts it at 0 before it checks the second form.
 */
#include "dataforms/ui/edit_component.h"
#include "dataforms/ui/excel_exporter_window.h"
#include "dataforms/ui/filter_dialog.h"
#include "dataforms/ui/grid_storage.h"
#include "dataforms/ui/grid_view.h"
#include "dataforms/ui/plonix_db_form.h"
#include "dataforms/ui/plonix_form.h"
#include "dataforms/ui/style_sheets.h"
#include "dataforms/ui/vertical_grid.h"

#include <QApplication>
#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Lets an expectation use the same notation as the sheets, whether a number such as "15125674" or
// a name.
QColor Colour(const char *text)
{
    return ColourFromText(QString::fromLatin1(text));
}

// The few-colour sheet names clBtnFace, which has no fixed value here. It is read from the
// application palette at each call, so the expectation follows the platform's theme.
QColor ButtonFace()
{
    return QApplication::palette().color(QPalette::Button);
}

// The first two fields pick a style, the other three are what it must hold. Colours are compared
// as text, so another spelling of the same colour would fail.
struct SheetCase {
    const char *sheet;
    const char *part;
    const char *colour;
    const char *text;
    bool bold;
};

// Turns a part name into the address of that member, so the cases can stay a plain table. The
// result points into the given sheet and lives no longer than it does. An unknown name gives
// nullptr, which the test asserts on before it reads the style.
const TcxStyle *Part(const TcxGridTableViewStyleSheet &sheet, const QString &part)
{
    const std::pair<const char *, const TcxStyle *> parts[] = {
        {"ContentOdd", &sheet.ContentOdd}, {"ContentEven", &sheet.ContentEven}, {"Selection", &sheet.Selection},
        {"Content", &sheet.Content},       {"Inactive", &sheet.Inactive},       {"Header", &sheet.Header}};
    for (const auto &[name, style] : parts) {
        if (part == QLatin1String(name))
            return style;
    }
    return nullptr;
}

TEST(StyleSheets, TheTellingValuesOfTheNamedSheets)
{
    const SheetCase cases[] = {
        {"TableViewStyleSheetDefault", "ContentEven", "16116702", "clBlack", false},
        {"TableViewStyleSheetDefault", "ContentOdd", "clWhite", "clBlack", false},
        {"TableViewStyleSheetDefault", "Selection", "15125674", "clBlack", true},
        {"TableViewStyle256Colors", "ContentOdd", "clWhite", "clBlack", false},
        {"TableViewStyle256Colors", "ContentEven", "clBtnFace", "clBlack", false},
        {"TableViewStyle256Colors", "Selection", "clNavy", "clWhite", false},
        // Not focused, the few-colour selection stays white on navy.
        {"TableViewStyle256Colors", "Inactive", "clNavy", "clWhite", false},
    };
    const TcxStyleRepository &repository = PlonixStyleRepository();
    for (const SheetCase &c : cases) {
        // Every case runs through the same assertions, so the trace is what tells which sheet and
        // part failed.
        SCOPED_TRACE(std::string(c.sheet) + " " + c.part);
        const TcxGridTableViewStyleSheet *sheet = repository.TableViewStyleSheet(QString::fromLatin1(c.sheet));
        // A missing sheet ends the whole test, because the next lines dereference it. The three
        // value checks further down use EXPECT, so one wrong value does not hide the others.
        ASSERT_NE(sheet, nullptr);
        const TcxStyle *style = Part(*sheet, QString::fromLatin1(c.part));
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->Color, QString::fromLatin1(c.colour));
        EXPECT_EQ(style->TextColor, QString::fromLatin1(c.text));
        EXPECT_EQ(style->Bold, c.bold);
    }
    // The styles the few-colour look of the other grids takes its rows from.
    ASSERT_NE(repository.Style(QStringLiteral("cxStyle256ContentOdd")), nullptr);
    EXPECT_EQ(repository.Style(QStringLiteral("cxStyle256ContentOdd"))->Color, QStringLiteral("clWhite"));
    EXPECT_EQ(repository.Style(QStringLiteral("cxStyle256ContentEven"))->Color, QStringLiteral("clBtnFace"));
    const TcxVerticalGridStyleSheet *vertical =
        repository.VerticalGridStyleSheet(QStringLiteral("cxVerticalGridStyleSheetPlonix"));
    ASSERT_NE(vertical, nullptr);
    EXPECT_EQ(vertical->Caption, QStringLiteral("PlonixVertGridStylesheet"));
    // An unknown name answers nullptr and not a fallback sheet, so callers have to test the
    // result.
    EXPECT_EQ(repository.TableViewStyleSheet(QStringLiteral("TableViewStyleSheetOnbekend")), nullptr);
}

// A window with a grid view designed with the default sheet, a plain data
// grid and a table widget with items of its own.
class TStyledForm : public TPlonixForm {
public:
    TStyledForm()
    {
        setObjectName(QStringLiteral("frmStyled"));
        PlonixFormSaver()->LoadOnShow = false;
        auto *layout = new QVBoxLayout(this);
        data.SetFields({{QStringLiteral("NAAM"), QStringLiteral("Naam"), QMetaType::QString}});
        data.SetRows({{QStringLiteral("Roos")}, {QStringLiteral("Tulp")}});
        data.Open();
        view = new TcxGridDBTableView(this);
        view->SetDataSet(&data);
        // Only this view gets a sheet at design time. Whatever colours the other two grids have
        // later must come from showing the form.
        ApplyTableViewStyleSheetDefault(view);
        layout->addWidget(view);
        // No model is needed: the test reads this grid's palette and row alternation, never a
        // cell.
        table = new QTableView(this);
        layout->addWidget(table);
        items = new QTableWidget(2, 2, this);
        layout->addWidget(items);
    }
    TGridDataSet data;
    // The form is the Qt parent of these three and deletes them; the pointers only give the tests
    // access.
    TcxGridDBTableView *view = nullptr;
    QTableView *table = nullptr;
    QTableWidget *items = nullptr;
};

// The colour count is set before each form is built and stays in force until show has returned, so
// it covers both construction and showing.
TEST(StyleSheets, AScreenOf256ColoursGivesEveryGridTheFewColourSheet)
{
    // Taken from a table that belongs to no form, as the measure for the table widget that must
    // stay untouched.
    const QColor tableBase = QTableView().palette().color(QPalette::Base);
    {
        // A screen of many colours keeps the designed sheet.
        TPlonixFormInternal::SetScreenColourCount(16777216);
        TStyledForm form;
        form.show();
        EXPECT_EQ(form.view->palette().color(QPalette::Active, QPalette::Highlight), Colour("15125674"));
        EXPECT_TRUE(form.view->BoldSelection);
        form.hide();
    }
    TPlonixFormInternal::SetScreenColourCount(256);
    TStyledForm form;
    form.show();
    TPlonixFormInternal::SetScreenColourCount(0);
    const QPalette view = form.view->palette();
    // Qt picks the colour group by whether the window is active. Both must match, since the
    // few-colour sheet has the same colours for its Selection and Inactive parts.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        SCOPED_TRACE(group == QPalette::Active ? "focused" : "not focused");
        // Qt::darkBlue is the navy of clNavy, with blue at 128; Qt::blue would be 255.
        EXPECT_EQ(view.color(group, QPalette::Highlight), QColor(Qt::darkBlue));
        EXPECT_EQ(view.color(group, QPalette::HighlightedText), QColor(Qt::white));
        EXPECT_EQ(view.color(group, QPalette::Base), QColor(Qt::white));
        EXPECT_EQ(view.color(group, QPalette::AlternateBase), ButtonFace());
    }
    EXPECT_TRUE(form.view->alternatingRowColors());
    // Bold is a flag of the view and not part of the palette, so right colours alone would not
    // show that it was reset.
    EXPECT_FALSE(form.view->BoldSelection) << "the default sheet's bold selection went with it";
    // The plain data grid gets the rows of the few-colour styles only.
    EXPECT_EQ(form.table->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(form.table->palette().color(QPalette::AlternateBase), ButtonFace());
    // Qt paints AlternateBase only with this switched on, and it is off by default.
    EXPECT_TRUE(form.table->alternatingRowColors());
    // QTableWidget derives from QTableView, so a search for plain table views finds it too. It has
    // to be left out.
    EXPECT_EQ(form.items->palette().color(QPalette::Base), tableBase);
    EXPECT_FALSE(form.items->alternatingRowColors());
    form.hide();
}

TEST(StyleSheets, TheFrameworksGridsCarryTheirSheets)
{
    const QColor selection = Colour("15125674");
    // The filter dialog's conditions and the exporter's cells: the default
    // sheet, its bold selection drawn in the exporter's plain table too.
    TPlonixDBForm owner;
    // Declared after its owner, so it is destroyed first. The test shows none of these windows:
    // their colours must be there without it.
    TdlgInvoerFilter filter(&owner);
    EXPECT_EQ(filter.grdFilterView->palette().color(QPalette::Highlight), selection);
    EXPECT_EQ(filter.grdFilterView->palette().color(QPalette::AlternateBase), Colour("16116702"));
    EXPECT_TRUE(filter.grdFilterView->BoldSelection);

    TfrmExcelExporter exporter;
    auto *cells = exporter.findChild<QTableWidget *>(QStringLiteral("grdMainTableView"));
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->palette().color(QPalette::Highlight), selection);
    EXPECT_EQ(cells->palette().color(QPalette::AlternateBase), Colour("16116702"));
    // This table is a plain QTableWidget without a BoldSelection flag. The test therefore passes
    // in a selected item's option, as a delegate would, and looks at the font that comes back.
    QStyleOptionViewItem option;
    option.widget = cells;
    option.state = QStyle::State_Selected;
    ApplyViewItemStyle(&option);
    EXPECT_TRUE(option.font.bold());

    // The component editor's inspector: the vertical-grid sheet.
    TPlonixForm edited;
    // Declared after the form it edits, so that form outlives it.
    TfrmEditComponent editor;
    editor.SetForm(&edited);
    EXPECT_EQ(editor.cxRTTIInspector->palette().color(QPalette::Highlight), selection);
    EXPECT_EQ(editor.cxRTTIInspector->palette().color(QPalette::Base), QColor(Qt::white));
    // The captions are drawn by the header, which has a palette of its own.
    EXPECT_EQ(editor.cxRTTIInspector->verticalHeader()->palette().color(QPalette::Button), ButtonFace());
}

}  // namespace
