#pragma once

// The framework's looks: the shared repository of grid styles and their
// named style sheets (PlonixStyleRepository), and the edit style of the data
// forms.
//
// A style is a background colour, a text colour and bold or not; colours are
// kept as the settings rows write them ("clWhite", "clBtnFace" or a Windows
// colour number, grid_storage.h) and resolved when a sheet is applied, so
// "clBtnFace" follows the desktop's button face. An empty colour leaves the
// view's own.
//
// The sheets with values:
//   TableViewStyleSheetDefault  even rows 16116702 (a light blue), odd rows
//                               white, the selection bold on 15125674.
//   TableViewStyle256Colors     rows white and button face, the selection
//                               white on navy; every data-bound grid view of a
//                               window gets it on a screen of 256 colours or
//                               fewer, whatever sheet it was designed with.
//   cxVerticalGridStyleSheetPlonix ("PlonixVertGridStylesheet") the rows of
//                               a vertical grid or inspector white, the row
//                               captions in button face, the selection as the
//                               default sheet's.
// Rows are counted from the first row as row 1 (odd): the first row takes
// the odd style, the second the even one.
//
// Window thread only.

#include <QString>

#include <vector>

class QColor;
class QTableView;
class QWidget;

struct TcxStyle {
    QString Name;
    QString Color;
    QString TextColor;
    bool Bold = false;
};

// The styles a table-view sheet assigns, one per part of the view.
struct TcxGridTableViewStyleSheet {
    QString Name;
    QString Caption;
    TcxStyle Background, Content, ContentEven, ContentOdd, FilterBox, Inactive, IncSearch, Selection, Footer, Group,
        GroupByBox, Header, Indicator, NewItemRowInfoText, Preview;
};

struct TcxVerticalGridStyleSheet {
    QString Name;
    QString Caption;
    TcxStyle Background, Category, Content, Header, IncSearch, Inactive, Selection;
};

class TcxStyleRepository {
public:
    TcxStyleRepository();

    // None when the repository holds no sheet of that name (case ignored).
    const TcxGridTableViewStyleSheet *TableViewStyleSheet(const QString &name) const;
    const TcxVerticalGridStyleSheet *VerticalGridStyleSheet(const QString &name) const;
    // None when no sheet of the repository assigns a style of that name.
    const TcxStyle *Style(const QString &name) const;

private:
    std::vector<TcxGridTableViewStyleSheet> m_tableViewSheets;
    std::vector<TcxVerticalGridStyleSheet> m_verticalGridSheets;
};

// The one repository of the process.
const TcxStyleRepository &PlonixStyleRepository();

inline constexpr const char *kTableViewStyleSheetDefault = "TableViewStyleSheetDefault";
inline constexpr const char *kTableViewStyle256Colors = "TableViewStyle256Colors";
inline constexpr const char *kVerticalGridStyleSheetPlonix = "cxVerticalGridStyleSheetPlonix";

// The colour of a style's colour text; invalid when it is empty or unknown.
QColor StyleColour(const QString &text);

// Gives the view the sheet's rows, selection (focused and not) and header.
// A grid view takes the selection's bold itself; another table view gets a
// cell delegate that draws it, unless it has a delegate of its own.
void ApplyTableViewStyleSheet(QTableView *view, const TcxGridTableViewStyleSheet &sheet);
void ApplyTableViewStyleSheetDefault(QTableView *view);
// For a vertical grid, or a table that shows properties as one.
void ApplyVerticalGridStyleSheet(QTableView *grid, const TcxVerticalGridStyleSheet &sheet);

// The screen of 256 colours or fewer: every data-bound grid view inside the
// window gets TableViewStyle256Colors, and every other data grid (a table
// view that is neither a grid view, a vertical grid nor a table widget with
// items of its own) the colours of cxStyle256ContentOdd and
// cxStyle256ContentEven as its first and second row colour (white and button
// face when those are missing).
void ApplyFewColourStyles(QWidget *window);

// True when the view draws its selected rows bold.
bool DrawsSelectionBold(const QWidget *view);

// For a window: every text editor inside it (also the cell editors of its
// grids) follows the edit style.
void ApplyEditStyle(QWidget *window);
