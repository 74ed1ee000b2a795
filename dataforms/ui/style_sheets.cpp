/*
 * Builds the named grid style sheets once, in a repository of the process, and carries their
 * colours over to the palettes of table views. An apply function copies the view's palette,
 * replaces the roles for which the sheet has a valid colour, sets the palette back, then does the
 * headers and the bold selection. Colour texts go through StyleColour only at that moment. The
 * bold flag is kept in the grid view itself or, for other table views, in a dynamic property;
 * SetBoldSelection writes it and DrawsSelectionBold reads it back.
 */
#include "dataforms/ui/style_sheets.h"

#include "dataforms/ui/grid_storage.h"
#include "dataforms/ui/grid_view.h"
#include "dataforms/ui/vertical_grid.h"

#include <QColor>
#include <QHeaderView>
#include <QPalette>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>

namespace {

// The property a table view other than a grid view carries for the bold
// selection of its sheet.
constexpr const char *kBoldSelectionProperty = "BoldSelection";

// The full style name is the sheet's prefix plus the part: "cxStyle256" and "ContentOdd" give
// "cxStyle256ContentOdd", a name ApplyFewColourStyles looks up. Changing a prefix or a part
// therefore changes what Style can find.
TcxStyle Make(const QString &sheetPrefix, const char *part, const char *colour, const char *text = "clBlack",
              bool bold = false)
{
    return TcxStyle{sheetPrefix + QString::fromLatin1(part), QString::fromLatin1(colour), QString::fromLatin1(text),
                    bold};
}

// ApplyTableViewStyleSheet reads ContentOdd, ContentEven, the text colour of Content, Selection,
// Inactive, Header and Indicator. The remaining parts have no effect on a view there, but can be
// fetched by name through Style.
TcxGridTableViewStyleSheet DefaultSheet()
{
    const QString p = QStringLiteral("cxStyleDefault");
    TcxGridTableViewStyleSheet sheet;
    // ApplyTableViewStyleSheetDefault looks the sheet up by this constant and dereferences the
    // result, so the name must stay the same in both places.
    sheet.Name = QString::fromLatin1(kTableViewStyleSheetDefault);
    sheet.Caption = sheet.Name;
    sheet.Background = Make(p, "Background", "clWhite");
    sheet.Content = Make(p, "Content", "clWhite");
    sheet.ContentEven = Make(p, "ContentEven", "16116702");
    sheet.ContentOdd = Make(p, "ContentOdd", "clWhite");
    sheet.FilterBox = Make(p, "FilterBox", "clBtnFace");
    // A grid without the focus keeps showing where its selection is.
    sheet.Inactive = Make(p, "Inactive", "15125674", "clBlack", true);
    sheet.IncSearch = Make(p, "IncSearch", "clNavy", "clWhite");
    sheet.Selection = Make(p, "Selection", "15125674", "clBlack", true);
    sheet.Footer = Make(p, "Footer", "clBtnFace");
    sheet.Group = Make(p, "Group", "clBtnFace");
    sheet.GroupByBox = Make(p, "GroupByBox", "clBtnFace");
    sheet.Header = Make(p, "Header", "clBtnFace");
    sheet.Indicator = Make(p, "Indicator", "clBtnFace");
    sheet.NewItemRowInfoText = Make(p, "NewItemRowInfoText", "clWhite", "clGray");
    sheet.Preview = Make(p, "Preview", "clWhite", "clBlue");
    return sheet;
}

// Only the colours a screen of 256 colours shows without dithering.
TcxGridTableViewStyleSheet FewColoursSheet()
{
    const QString p = QStringLiteral("cxStyle256");
    TcxGridTableViewStyleSheet sheet;
    sheet.Name = QString::fromLatin1(kTableViewStyle256Colors);
    sheet.Caption = sheet.Name;
    sheet.Background = Make(p, "Background", "clWhite");
    sheet.Content = Make(p, "Content", "clWhite");
    sheet.ContentEven = Make(p, "ContentEven", "clBtnFace");
    sheet.ContentOdd = Make(p, "ContentOdd", "clWhite");
    sheet.FilterBox = Make(p, "FilterBox", "clBtnFace");
    // Same colours as Selection below, so the selected rows look alike in an active and an
    // inactive window. Neither is bold, unlike in the default sheet.
    sheet.Inactive = Make(p, "Inactive", "clNavy", "clWhite");
    sheet.IncSearch = Make(p, "IncSearch", "clYellow");
    sheet.Selection = Make(p, "Selection", "clNavy", "clWhite");
    sheet.Footer = Make(p, "Footer", "clBtnFace");
    sheet.Group = Make(p, "Group", "clBtnFace");
    sheet.GroupByBox = Make(p, "GroupByBox", "clGray", "clWhite");
    sheet.Header = Make(p, "Header", "clBtnFace");
    sheet.Indicator = Make(p, "Indicator", "clBtnFace");
    sheet.NewItemRowInfoText = Make(p, "NewItemRowInfoText", "clWhite", "clGray");
    sheet.Preview = Make(p, "Preview", "clWhite", "clNavy");
    return sheet;
}

TcxVerticalGridStyleSheet VerticalGridSheet()
{
    const QString p = QStringLiteral("cxStyleVertGrid");
    TcxVerticalGridStyleSheet sheet;
    sheet.Name = QString::fromLatin1(kVerticalGridStyleSheetPlonix);
    // Unlike in the table-view sheets, the caption differs from the name; VerticalGridStyleSheet
    // compares the name only.
    sheet.Caption = QStringLiteral("PlonixVertGridStylesheet");
    sheet.Background = Make(p, "Background", "clWhite");
    sheet.Category = Make(p, "Category", "clBtnFace", "clBlack", true);
    sheet.Content = Make(p, "Content", "clWhite");
    sheet.Header = Make(p, "Header", "clBtnFace");
    sheet.IncSearch = Make(p, "IncSearch", "clNavy", "clWhite");
    sheet.Inactive = Make(p, "Inactive", "15125674");
    sheet.Selection = Make(p, "Selection", "15125674", "clBlack", true);
    return sheet;
}

// The pointers lead into the sheet that was passed in and live no longer than it does, so Style
// must pass the repository's own sheets and not copies. A part added to the struct has to be added
// here as well, or Style will not find it.
std::vector<const TcxStyle *> StylesOf(const TcxGridTableViewStyleSheet &s)
{
    return {&s.Background, &s.Content, &s.ContentEven, &s.ContentOdd, &s.FilterBox, &s.Inactive,  &s.IncSearch,
            &s.Selection,  &s.Footer,  &s.Group,       &s.GroupByBox, &s.Header,    &s.Indicator, &s.NewItemRowInfoText,
            &s.Preview};
}

std::vector<const TcxStyle *> StylesOf(const TcxVerticalGridStyleSheet &s)
{
    return {&s.Background, &s.Category, &s.Content, &s.Header, &s.IncSearch, &s.Inactive, &s.Selection};
}

// An empty or unknown colour text gives an invalid colour, and the palette then keeps the entry it
// had. This is how a style leaves a view's own colour in place.
void SetColour(QPalette &palette, QPalette::ColorGroup group, QPalette::ColorRole role, const QString &text)
{
    const QColor colour = StyleColour(text);
    if (colour.isValid())
        palette.setColor(group, role, colour);
}

void SetHeaderColours(QHeaderView *header, const TcxStyle &style)
{
    QPalette palette = header->palette();
    // Both groups are set, so the header keeps its colours when its window loses activation. The
    // Disabled group stays as it was.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        SetColour(palette, group, QPalette::Button, style.Color);
        SetColour(palette, group, QPalette::ButtonText, style.TextColor);
    }
    header->setPalette(palette);
}

// Draws the bold selection for a table view that has no cell delegate of
// its own.
class TStyleSheetCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base class fills the option from the model first; the other way round it could
        // overwrite what ApplyViewItemStyle sets.
        QStyledItemDelegate::initStyleOption(option, index);
        ApplyViewItemStyle(option);
    }
};

// Stores the flag where DrawsSelectionBold looks for it, which has to test for a grid view in the
// same way.
void SetBoldSelection(QTableView *view, bool bold)
{
    if (auto *gridView = qobject_cast<TcxGridDBTableView *>(view)) {
        gridView->BoldSelection = bold;
        return;
    }
    view->setProperty(kBoldSelectionProperty, bold);
    QAbstractItemDelegate *delegate = view->itemDelegate();
    // The meta-object is compared exactly, so a delegate whose class has a meta-object of its own
    // is kept. The view does not take ownership of a delegate set on it; as its parent it deletes
    // the new one. Turning bold off changes the property only and leaves the delegate in place.
    if (bold && delegate != nullptr && delegate->metaObject() == &QStyledItemDelegate::staticMetaObject)
        view->setItemDelegate(new TStyleSheetCellDelegate(view));
}

}  // namespace

// The vectors are filled here and not changed afterwards, so pointers handed out by the lookups
// stay valid as long as the repository does.
TcxStyleRepository::TcxStyleRepository()
    : m_tableViewSheets{DefaultSheet(), FewColoursSheet()}, m_verticalGridSheets{VerticalGridSheet()}
{
}

// The result points into the repository and is not the caller's to delete. A name that may be
// unknown needs a null test.
const TcxGridTableViewStyleSheet *TcxStyleRepository::TableViewStyleSheet(const QString &name) const
{
    for (const TcxGridTableViewStyleSheet &sheet : m_tableViewSheets) {
        if (sheet.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &sheet;
    }
    return nullptr;
}

const TcxVerticalGridStyleSheet *TcxStyleRepository::VerticalGridStyleSheet(const QString &name) const
{
    for (const TcxVerticalGridStyleSheet &sheet : m_verticalGridSheets) {
        if (sheet.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &sheet;
    }
    return nullptr;
}

// Searches the table-view sheets before the vertical grid sheets and takes the first match. The
// sheets' different prefixes keep equal parts apart, such as "cxStyleDefaultHeader" and
// "cxStyle256Header".
const TcxStyle *TcxStyleRepository::Style(const QString &name) const
{
    for (const TcxGridTableViewStyleSheet &sheet : m_tableViewSheets) {
        for (const TcxStyle *style : StylesOf(sheet)) {
            if (style->Name.compare(name, Qt::CaseInsensitive) == 0)
                return style;
        }
    }
    for (const TcxVerticalGridStyleSheet &sheet : m_verticalGridSheets) {
        for (const TcxStyle *style : StylesOf(sheet)) {
            if (style->Name.compare(name, Qt::CaseInsensitive) == 0)
                return style;
        }
    }
    return nullptr;
}

// Built at the first call and const from then on, so every view draws on the same sheets.
const TcxStyleRepository &PlonixStyleRepository()
{
    static const TcxStyleRepository repository;
    return repository;
}

QColor StyleColour(const QString &text)
{
    return text.isEmpty() ? QColor() : ColourFromText(text);
}

void ApplyTableViewStyleSheet(QTableView *view, const TcxGridTableViewStyleSheet &sheet)
{
    if (view == nullptr)
        return;
    QPalette palette = view->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        // The first row is row 1: odd.
        SetColour(palette, group, QPalette::Base, sheet.ContentOdd.Color);
        // Qt paints row 0 with Base and row 1 with AlternateBase. With the default sheet row 0 is
        // therefore clWhite and row 1 is 16116702.
        SetColour(palette, group, QPalette::AlternateBase, sheet.ContentEven.Color);
        // The palette has one text role for both kinds of row, so the text colour comes from
        // Content and not from ContentOdd or ContentEven.
        SetColour(palette, group, QPalette::Text, sheet.Content.TextColor);
    }
    // Qt takes the Active group in the active window and the Inactive group in the others, which
    // is why the sheet's Inactive style goes to the second group.
    SetColour(palette, QPalette::Active, QPalette::Highlight, sheet.Selection.Color);
    SetColour(palette, QPalette::Active, QPalette::HighlightedText, sheet.Selection.TextColor);
    SetColour(palette, QPalette::Inactive, QPalette::Highlight, sheet.Inactive.Color);
    SetColour(palette, QPalette::Inactive, QPalette::HighlightedText, sheet.Inactive.TextColor);
    view->setPalette(palette);
    // Without this Qt would paint all rows with Base and the even colour would never show.
    view->setAlternatingRowColors(true);
    SetHeaderColours(view->horizontalHeader(), sheet.Header);
    // The vertical header stands at the left of the rows and takes the part the sheet calls
    // Indicator.
    SetHeaderColours(view->verticalHeader(), sheet.Indicator);
    SetBoldSelection(view, sheet.Selection.Bold);
}

void ApplyTableViewStyleSheetDefault(QTableView *view)
{
    ApplyTableViewStyleSheet(
        view, *PlonixStyleRepository().TableViewStyleSheet(QString::fromLatin1(kTableViewStyleSheetDefault)));
}

// Works like ApplyTableViewStyleSheet, but with one background for all rows, and one style for
// both headers.
void ApplyVerticalGridStyleSheet(QTableView *grid, const TcxVerticalGridStyleSheet &sheet)
{
    if (grid == nullptr)
        return;
    QPalette palette = grid->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        SetColour(palette, group, QPalette::Base, sheet.Content.Color);
        SetColour(palette, group, QPalette::Text, sheet.Content.TextColor);
    }
    SetColour(palette, QPalette::Active, QPalette::Highlight, sheet.Selection.Color);
    SetColour(palette, QPalette::Active, QPalette::HighlightedText, sheet.Selection.TextColor);
    SetColour(palette, QPalette::Inactive, QPalette::Highlight, sheet.Inactive.Color);
    SetColour(palette, QPalette::Inactive, QPalette::HighlightedText, sheet.Inactive.TextColor);
    grid->setPalette(palette);
    // AlternateBase is not set here, so a table that had striped rows before would keep them in a
    // colour foreign to this sheet.
    grid->setAlternatingRowColors(false);
    // The row captions stand in the vertical header, or in the first column
    // of a table that shows properties.
    SetHeaderColours(grid->verticalHeader(), sheet.Header);
    SetHeaderColours(grid->horizontalHeader(), sheet.Header);
    SetBoldSelection(grid, sheet.Selection.Bold);
}

// Does not look at the screen's depth itself; the caller decides when the few colours are needed.
void ApplyFewColourStyles(QWidget *window)
{
    if (window == nullptr)
        return;
    const TcxStyleRepository &repository = PlonixStyleRepository();
    const TcxGridTableViewStyleSheet *sheet =
        repository.TableViewStyleSheet(QString::fromLatin1(kTableViewStyle256Colors));
    // The search goes through all levels below the window but does not include the window itself.
    for (QTableView *view : window->findChildren<QTableView *>()) {
        if (auto *gridView = qobject_cast<TcxGridDBTableView *>(view)) {
            ApplyTableViewStyleSheet(gridView, *sheet);
            continue;
        }
        // These tables keep the look they have; their rows are not striped by this function.
        if (qobject_cast<TcxVerticalGrid *>(view) != nullptr || qobject_cast<QTableWidget *>(view) != nullptr)
            continue;
        const TcxStyle *odd = repository.Style(QStringLiteral("cxStyle256ContentOdd"));
        const TcxStyle *even = repository.Style(QStringLiteral("cxStyle256ContentEven"));
        QColor first = odd != nullptr ? StyleColour(odd->Color) : QColor();
        QColor second = even != nullptr ? StyleColour(even->Color) : QColor();
        // The fallbacks match the values the sheet has now. With the sheet present, clWhite goes
        // to row 0 and clBtnFace to row 1.
        if (!first.isValid())
            first = Qt::white;
        if (!second.isValid())
            second = ColourFromText(QStringLiteral("clBtnFace"));
        // Only the two row colours change here; selection, text and headers stay the view's own,
        // unlike for a grid view, which gets the whole sheet.
        QPalette palette = view->palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Base, first);
            palette.setColor(group, QPalette::AlternateBase, second);
        }
        view->setPalette(palette);
        view->setAlternatingRowColors(true);
    }
}

// A null view fails the cast and then the null test, giving false. A view that was never given the
// property yields an invalid variant, which also reads as false.
bool DrawsSelectionBold(const QWidget *view)
{
    if (const auto *gridView = qobject_cast<const TcxGridDBTableView *>(view))
        return gridView->BoldSelection;
    return view != nullptr && view->property(kBoldSelectionProperty).toBool();
}

// The window's existing style sheet is kept in front of the new rules, so between rules of equal
// weight the edit style wins. Because the sheet is set on the window it also reaches editors
// created later inside it, and palette(button) takes the background from the palette instead of a
// fixed colour.
void ApplyEditStyle(QWidget *window)
{
    if (window == nullptr)
        return;
    // Only editors whose frame the style sheet can draw whole get the border;
    // spin boxes keep their own frame and buttons.
    window->setStyleSheet(window->styleSheet() +
                          QStringLiteral("QLineEdit, QAbstractSpinBox, QPlainTextEdit, QTextEdit "
                                         "{ background-color: palette(button); }\n"
                                         "QAbstractSpinBox:focus { background-color: white; }\n"
                                         "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus "
                                         "{ background-color: white; border: 2px inset palette(mid); }\n"));
}
