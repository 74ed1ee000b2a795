/*
 * Shows table rows as a grid of label cells and edits them through one of four line editors laid
 * over the current cell. Building runs in a fixed order: set the state, map the columns, build and
 * show the window, load the rows, open the first cell. Mouse and key events end in a few moves
 * that share one pattern: LeaveCell stores the typed text, ExitCell may refuse, the position or
 * the rows change, and EnterCell opens the editor again. CurrentColumn and CurrentRow say where
 * the user is, while m_openColumn and m_openRow say which cell the editor's text belongs to.
 * Saving, deleting and closing meet in the Modified flag, which decides whether the user is asked.
 * TTableBrowse puts a plain table on this by handing columns, loading and writing to its m_rows
 * object.
 */
#include "windows/ui/table_browse.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_messages.h"
#include "core/tables/table_registry.h"
#include "core/ui/ui_support.h"
#include "core/ui/window_helpers.h"
#include "windows/record_edit_pictures.h"
#include "windows/ui/browse_row_store.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/record_selection.h"
#include "windows/ui/search_worker.h"
#include "windows/ui/table_browse_rows.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// Shown when a save or delete fails in the table layer; the detail line
// carries the layer's reason.
void ReportFailure(const QString &text, const std::exception &error)
{
    ShowGlyphMessage(3, text, QStringList{QString::fromUtf8(error.what())}, 0);
}

// Scrolls the grid so the whole cell under the editor is in view. Qt's
// ensureWidgetVisible keeps only a line edit's cursor in view, so a cell at
// the right edge stayed a few pixels wide and the user typed into a cell he
// could not see.
void ShowWholeCell(QScrollArea *scroller, const QWidget *editor)
{
    // The margins are half the cell's size, so the visible area takes in the cell from edge to
    // edge: a cell at x 200 and 81 wide has its centre at 240 and a margin of 41, which covers 199
    // to 281. The geometry is relative to the editor's parent, so the editor must be a child of
    // the scrolled content; callers check the column against FixedColumns first.
    const QRect cell = editor->geometry();
    scroller->ensureVisible(cell.center().x(), cell.center().y(), cell.width() / 2 + 1, cell.height() / 2);
}

}  // namespace

// ---- building ----

TAlgTbl::TAlgTbl(TAlgChldVen *owner) : TAlgTbl(owner, true)
{
}

// Without a window of its own the worker gets no main panel, scroller or bar buttons here. Whoever
// builds it that way must set them before the grid methods run, because those use m_mainPanel and
// ScrollContent as parents.
TAlgTbl::TAlgTbl(TAlgChldVen *owner, bool ownWindow) : TAlgWrkr(owner), m_ownWindow(ownWindow)
{
    m_buttonSize = RowHeight();
    if (ownWindow) {
        m_mainPanel = m_workPanel;
        BuildWindow();
        QApplication::processEvents();
    }
}

TAlgTbl::~TAlgTbl()
{
    delete m_scrollTimer;
    // The cells, editors and buttons call back into this worker: they go
    // with it.
    delete m_navigationPanel.data();
    delete m_mainPanel.data();
}

void TAlgTbl::BuildWindow()
{
    Scroller = new TTblScroller(m_mainPanel);
    // Made without a parent because setWidget gives the content to the scroll area, which then
    // owns and deletes it.
    ScrollContent = new QWidget;
    Scroller->setWidget(ScrollContent);
    int left = ButtonWidth;
    m_button1 = AddButton(Venster.data(), m_buttonBar, QStringLiteral("Bewaar"), ButtonWidth, RowHeight(), left);
    m_button2 = AddButton(Venster.data(), m_buttonBar, QStringLiteral("Verwijder"), ButtonWidth, RowHeight(), left);
    auto *panel = new QFrame(m_buttonBar);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(1);
    panel->setGeometry(m_buttonSize + left, 1, 9 * m_buttonSize - 50, m_buttonSize - 2);
    panel->hide();
    m_navigationPanel = panel;
    m_sparePanel = panel;
    BuildNavigationButtons(panel, m_buttonSize - 6);
}

void TAlgTbl::BuildNavigationButtons(QWidget *panel, int side)
{
    // First row, page up, line up, line down, page down, last row, a spare
    // disabled button, left, right.
    struct Kind {
        // True makes a button that repeats while it is held down; false makes a plain speed
        // button.
        bool repeat;
        Qt::ArrowType arrow;
        const char *text;
        const char *hint;
    };
    // The positions are a contract: WireEvents connects its action array by the same index, and
    // entries 1, 4 and 6 are addressed by number below. Moving an entry means moving its action
    // too.
    static const Kind kinds[9] = {
        {false, Qt::NoArrow, "|\u25B2", "Eerste regel"},   {true, Qt::NoArrow, "\u25B2\u25B2", "Vorige pagina"},
        {true, Qt::UpArrow, "", "Regel omhoog"},           {true, Qt::DownArrow, "", "Regel omlaag"},
        {true, Qt::NoArrow, "\u25BC\u25BC", "Volgende pagina"}, {false, Qt::NoArrow, "\u25BC|", "Laatste regel"},
        {false, Qt::NoArrow, "", ""},                      {true, Qt::LeftArrow, "", "Kolom links"},
        {true, Qt::RightArrow, "", "Kolom rechts"}};
    int x = 2;
    for (const Kind &kind : kinds) {
        QToolButton *button = kind.repeat ? AddRepeatButton(Venster.data(), panel, QString::fromUtf8(kind.text), side,
                                                            side, x)
                                          : AddSpeedButton(Venster.data(), panel, QString::fromUtf8(kind.text), side,
                                                           side, x);
        button->setArrowType(kind.arrow);
        button->setToolTip(QString::fromUtf8(kind.hint));
        // Without focus the button leaves the keyboard in the cell editor, so a click does not
        // interrupt typing.
        button->setFocusPolicy(Qt::NoFocus);
        button->move(button->x(), 1);
        m_navigationButtons.push_back(button);
    }
    m_navigationButtons[6]->setEnabled(false);
    // The casts hold because entries 1 and 4 of the table have the repeat flag set; clearing that
    // flag there would make these pointers wrong.
    m_repeatButton1 = static_cast<RepButton *>(m_navigationButtons[1]);
    m_repeatButton2 = static_cast<RepButton *>(m_navigationButtons[4]);
}

// Resets the state of a browse and derives the rights and the metrics. It must run before the
// columns are mapped and the grid is built, since both use KeyFields, VisibleRows, Colours and the
// character widths set here. It creates no cells itself.
bool TAlgTbl::Initialise(QWidget *maker, int tableId, TBrowseChosen onChosen, const QStringList &keyValues,
                         int visibleRows, int linesAboveGrid, quint16 kindWord, const QString &caption,
                         int colourScheme)
{
    Maker = maker;
    Helper = nullptr;
    TableId = tableId;
    OnChosen = std::move(onChosen);
    ColourScheme = colourScheme;
    SetKindWord(kindWord);
    VisibleRows = std::max(visibleRows, 1);
    Shown = InsertMode = Modified = Dragging = DoubleClicked = false;
    RecordValues.Clear();
    m_ownKeyValues = TStrList(keyValues);
    m_keyValues = nullptr;
    SaveQuestion = QStringLiteral("Wijzigingen");
    Colours = BrowseColourSets[colourScheme == 0 ? 0 : 1];
    // The kind word carries two rights: 1 allows saving, 2 deleting, 3 both, and another value
    // neither. InitTblArrays can still take both away when the user may not change data.
    MaySave = kindWord == 1 || kindWord == 3;
    MayDelete = kindWord == 2 || kindWord == 3;
    KeyFields.assign(1, 0);
    KeyValueArray.fill(QString());
    CurrentColumn = 0;
    // Row 0 means that no cell is current yet. EnterCell refuses rows below 1, so nothing opens
    // until ShowWindow sets row 1.
    CurrentRow = 0;
    if (Venster && m_ownWindow) {
        Venster->setWindowTitle(caption);
        ApplyColours(Venster.data(), ColourQuad{Colours.cells.background, Colours.cells.text, 0, 0});
        if (WindowFont) {
            Venster->setFont(ToQFont(WindowFont));
        }
    }
    // Measured after the window font was set, because row height and column widths follow from it.
    // A worker without a window measures with the application's font.
    const QFontMetrics metrics(Venster ? Venster->font() : QApplication::font());
    // One and a half times the font height less one pixel, rounded, plus the correction: a font
    // height of 16 gives 23 before the correction.
    m_gridRowHeight = int(std::lround(1.5 * metrics.height() - 1)) + GridRowHeightCorrection;
    GridTop = std::max(linesAboveGrid, 0) * m_gridRowHeight;
    CharWidthN = metrics.horizontalAdvance(QLatin1Char('K'));
    CharWidthA = metrics.horizontalAdvance(QLatin1Char('B'));
    HeadingIndent = 3;
    return true;
}

// Reads the dictionary's lists for the table, turns them into columns and checks the rights. False
// means the browse cannot be built, and the caller has to stop there.
bool TAlgTbl::InitTblArrays(int tableId, TStrList &descriptions, TStrList &pictures)
{
    TDbfTb *table = BrowseTables().GetTable(tableId);
    if (table == nullptr || !table->Active()) {
        table_messages::ShowErrorBox(QStringLiteral("Bestandstabel DB  Niet Open in InitTblArrays(DB. . .  "));
        return false;
    }
    TStrList captions;
    TStrList protections;
    TStrList references;
    bool loadIndex = true;
    int fieldCount = 0;
    if (!LoadTableDefinitionLists(tableId, descriptions, captions, protections, references, loadIndex, KeyFields,
                                  fieldCount, pictures)) {
        return false;
    }
    // The dictionary may describe more fields than the table has. The width function answers 1 for
    // those, so that the table is never asked for the width of a field it lacks.
    MapColumns(
        fieldCount, [table](int f) { return f <= table->FieldCount() ? table->FieldWidth(f) : 1; }, captions,
        descriptions, pictures);
    if (!CheckTableRights(TrimRightSpaces(TableNameOf(tableId)))) {
        return false;
    }
    // A user who may look but not change still gets the browse; the save and delete rights simply
    // go, and ShowWindow then leaves both buttons hidden.
    if (!MayChange()) {
        MaySave = false;
        MayDelete = false;
    }
    return true;
}

// Hints and letters run parallel to the fields. A missing letter counts as a Z, so the fields 3, 5
// and 8 with the letters "ZA" get a question mark, an ellipsis and a question mark. Fields outside
// 1 to FieldCount, or without a column of their own, are passed over.
void TAlgTbl::AddColumnButtons(const std::vector<int> &fields, const QStringList &hints, const QString &letters)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int column = FieldColumn.Get(fields[i]);
        if (fields[i] <= 0 || fields[i] > FieldCount || column == PlaceholderColumn()) {
            continue;
        }
        const bool search = int(i) >= letters.size() || letters.at(int(i)) == QLatin1Char('Z');
        AddColumnButtonAt(column, hints.value(int(i)), search);
    }
}

void TAlgTbl::AddColumnButtonAt(int column, const QString &hint, bool search)
{
    if (Grid.Columns(column) == nullptr) {
        return;
    }
    // The button gets the same parent as the column's cells, so that a button in the scrolled part
    // moves along with them and one in the fixed part stays put.
    QWidget *parent = column < FixedColumns ? static_cast<QWidget *>(m_mainPanel.data()) : ScrollContent;
    auto *button = new TTblItemButton(parent);
    button->resize(12, 12);
    button->setLayoutDirection(Qt::RightToLeft);
    button->setText(search ? QStringLiteral("?") : QStringLiteral("\u2026"));
    button->setToolTip(hint);
    button->setFocusPolicy(Qt::NoFocus);
    button->hide();
    connect(button, &QToolButton::clicked, this, [this] {
        // Qt emits released before clicked, so ButtonMouseUp has already put the editor back when
        // the lookup starts. Without an open editor there is no cell to look up for, and the click
        // does nothing.
        if (m_editorOpen) {
            SearchKey();
        }
    });
    connect(button, &QToolButton::released, this, [this] { ButtonMouseUp(); });
    // Adapts the Qt button to the interface the grid's column works with, so that the column can
    // place, show and hide it without knowing the widget.
    struct Holder : TTblColumnButton {
        TTblItemButton *button;
        explicit Holder(TTblItemButton *b) : button(b) { }
        // Height comes before width here, unlike in setGeometry. Callers must keep that order or
        // the button's two sides are swapped.
        void SetBounds(int left, int top, int height, int width) override
        {
            button->setGeometry(left, top, width, height);
        }
        void ShowAt(int top) override
        {
            // Just the row changes; the left edge set by SetBounds stays. Raising is needed
            // because the editor is raised over the cells when it opens.
            button->move(button->x(), top);
            button->raise();
            button->show();
        }
        void Hide() override { button->hide(); }
    };
    // The holder lives as long as the button.
    auto *holder = new Holder(button);
    connect(button, &QObject::destroyed, [holder] { delete holder; });
    Grid.Columns(column)->Button = holder;
    m_columnButtons.push_back(button);
}

bool TAlgTbl::CreateBufferFilesChecked()
{
    CreateBufferFiles();
    return BufferFiles != nullptr;
}

void TAlgTbl::CreateRowsAndCells()
{
    // The factory decides where a cell lives: fixed columns directly on the main panel, the others
    // on the scrolled content. The event filter is how clicks and drags on a label reach this
    // worker.
    CreateRows([this](int row, int column) -> TTblCell * {
        QWidget *parent = column < FixedColumns ? static_cast<QWidget *>(m_mainPanel.data()) : ScrollContent;
        auto *label = new TTblLabel(parent);
        label->setFont(parent->font());
        label->installEventFilter(this);
        Q_UNUSED(row);
        return label;
    });
    for (int r = 0; r < Grid.RowCount(); ++r) {
        TTblRegel *row = Grid.Rows(r);
        row->CellColour = Colours.cells.background;
        row->TextColour = Colours.cells.text;
        row->LineColour = Colours.cells.secondText;
        // Row 0 is the header and the rows past VisibleRows hold no editable data on screen, so
        // they keep the plain background even in editable columns. RowColours applies the same
        // rule again whenever a row asks for its colours.
        row->EditableColour = (r == 0 || r > VisibleRows) ? Colours.cells.background : Colours.cells.secondBackground;
        row->OnColour = [this](TTblRegel &colouring) { RowColours(colouring); };
    }
}

TTblLabel *TAlgTbl::Label(int column, int row) const
{
    // Covers the rows on screen, from header 0 to the row below the last data row. Other rows,
    // columns without a cell and cells that are not labels give null, so callers that cannot rule
    // these out must check.
    if (row < 0 || row > VisibleRows + 1) {
        return nullptr;
    }
    return dynamic_cast<TTblLabel *>(Grid.Cells(row, column));
}

// Lays the columns out from left to right with two running positions, one for the fixed part on
// the main panel and one for the scrolled content. The cells must exist before anything is placed,
// and the column buttons must have been added, because they influence the widths.
bool TAlgTbl::BuildGrid()
{
    CreateRowsAndCells();
    const int rh = m_gridRowHeight;
    int fixedX = 6;
    int scrollX = 0;
    int scrollShownWidth = 0;
    for (int i = 0; i < ColumnCount; ++i) {
        const int d = ColumnPixelWidth(i, CharWidthA, CharWidthN);
        const bool fixed = i < FixedColumns;
        const int x = fixed ? fixedX : scrollX;
        // Scrolled cells start 2 pixels down in content that belongs to a scroller placed at
        // GridTop - 2. Both parts therefore begin at GridTop and their rows line up.
        int y = fixed ? GridTop : 2;
        for (int r = 0; r <= VisibleRows + 1; ++r) {
            TTblLabel *label = Label(i, r);
            const int height = r == 0 ? rh + 3 : rh;
            label->setGeometry(x, y, d + (i == 0 ? 1 : 0), height);
            label->setAlignment((ColumnRightAligned(i) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            // Columns from ShownColumns on still have cells and take a place in the layout, so
            // their values can be read and set like others, but the user does not see them.
            label->setVisible(i < ShownColumns);
            y += height;
        }
        int advance = d;
        // A column's button stands at the right edge of its cell and reaches over the next column.
        // The last shown column has no neighbour to cover, so it gets extra room: with a row
        // height of 23 that is 25 pixels.
        if (i == ShownColumns - 1 && Grid.Columns(i)->Button != nullptr) {
            advance += rh + 2;
        }
        if (TTblKolom *column = Grid.Columns(i); column->Button != nullptr) {
            TTblLabel *first = Label(i, 1);
            column->SetButtonBounds(first->x() + first->width() - 1, first->y(), rh + 1, rh);
        }
        if (fixed) {
            fixedX += advance;
        } else {
            scrollX += advance;
            if (i < ShownColumns) {
                scrollShownWidth += advance;
            }
        }
    }
    // Counts the header and the row below the data besides the visible rows: 10 visible rows of 23
    // pixels give 12 times 23 plus 10, which is 286.
    const int gridHeight = (VisibleRows + 2) * rh + 10;
    Scroller->SetTopWithStrips(GridTop - 2);
    Scroller->SetLeftWithStrips(fixedX);
    Scroller->SetWidthWithStrips(scrollShownWidth + 4);
    Scroller->SetHeightWithOverlap(gridHeight, true);
    ScrollContent->resize(std::max(scrollX, scrollShownWidth) + 4, gridHeight - 20 > 0 ? gridHeight - 20 : gridHeight);
    Scroller->horizontalScrollBar()->setSingleStep(rh);
    // With no shown column outside the fixed part the scroller would be an empty box. ShowWindow
    // and FormResize test for this hidden state.
    if (FixedColumns >= ColumnCount || ShownColumns <= FixedColumns) {
        Scroller->hide();
    }
    for (int i = 0; i < ShownColumns; ++i) {
        TTblLabel *header = Label(i, 0);
        header->setText(ColumnCaptions.Get(i));
        header->setToolTip(ColumnHints.Get(i));
    }
    // Kept apart from the header's tool tips: the status line shows them.
    m_columnHints.clear();
    for (int i = 0; i < ColumnCount; ++i) {
        m_columnHints.append(ColumnHints.Get(i));
    }
    // From here the header labels and m_columnHints are the holders of these texts, so both must
    // be filled first. A second BuildGrid would find the captions and hints empty.
    ColumnCaptions.Clear();
    ColumnHints.Clear();
    return true;
}

// Makes the four editors in the order ActiveEditor computes: 0 and 1 on the main panel for fixed
// columns, 2 and 3 on the scrolled content. The odd ones serve upper-case columns; EditorKeyDown
// recognises them by that position.
bool TAlgTbl::CreateEditors()
{
    for (int i = 0; i < 4; ++i) {
        QWidget *parent = i < 2 ? static_cast<QWidget *>(m_mainPanel.data()) : ScrollContent;
        auto *editor = new MutItem(parent);
        editor->setFrame(false);
        editor->setGeometry(0, 0, 10, m_gridRowHeight + 1);
        ApplyColours(editor, ColourQuad{Colours.editors.background, Colours.editors.text, 0, 0});
        editor->hide();
        editor->KeyHook = [this](QWidget *, QKeyEvent *event) { return EditorKeyDown(event); };
        editor->MouseHook = [this](QWidget *, QMouseEvent *event) { return EditorMouseDown(event); };
        editor->installEventFilter(this);
        m_editors.push_back(editor);
    }
    return true;
}

// Makes the two text lines above the grid, hidden until a window has something to put in them.
// Their distance is counted upwards from GridTop: with a row height of 20 the first starts 48
// pixels above it and the second 28.
void TAlgTbl::CreateFooterLabels()
{
    const int left = HeadingIndent + 6;
    for (int i = 0; i < 2; ++i) {
        auto *label = new TLftRgtLabel(m_mainPanel);
        const int above = int(std::lround((i == 0 ? 2.4 : 1.4) * m_gridRowHeight));
        label->setGeometry(left, GridTop - above, std::max(m_mainPanel->width() - 2 * left, 10),
                           m_gridRowHeight - 1);
        ApplyColours(label, ColourQuad{Colours.cells.background, Colours.cells.text, 0, 0});
        label->hide();
        HeadingLabels[std::size_t(i)] = label;
    }
}

bool TAlgTbl::ShowWindow(int top, int left)
{
    // Buffers, cells and editors are made in this order, and the first failure ends the opening.
    // False leaves the window itself to the caller, which has to close it.
    if (!CreateBufferFilesChecked() || !BuildGrid() || !CreateEditors()) {
        return false;
    }
    CreateFooterLabels();
    int areaWidth = 0;
    int areaHeight = 0;
    GetWorkAreaSize(Eignr.data(), false, 0, areaWidth, areaHeight);
    constexpr int kFrameWidth = 8;
    constexpr int kFrameHeight = 30;
    // The window is not on screen yet, so isVisible alone would say no even for a scroller that
    // will appear. isHidden tells whether BuildGrid hid it; in that case the last shown header
    // gives the right edge.
    const int scrollerRight = Scroller->isVisible() || !Scroller->isHidden() ? Scroller->x() + Scroller->width()
                                                                             : Label(ShownColumns - 1, 0)->geometry().right();
    int width = scrollerRight + 2 + kFrameWidth + 8;
    const int buttonsRight = m_buttonSize / 2 + m_button2->geometry().right() + m_navigationPanel->width() + 10;
    // The window is widened to fit the bar's buttons, but never past the work area, and a wide
    // grid is cut to the same limit.
    width = std::max(width, std::min(buttonsRight, areaWidth));
    width = std::min(width, areaWidth);
    // A place that is negative or would push the window over the edge is replaced by the rightmost
    // one that fits: an area of 1000, a width of 418 and a wanted left of 700 give 582. The top
    // follows the same rule below.
    if (left < 0 || left > areaWidth - width) {
        left = std::max(areaWidth - width, 0);
    }
    const int gridBottom = Scroller->y() + (VisibleRows + 2) * m_gridRowHeight + 10;
    int height = kFrameHeight + gridBottom - 1 + m_statusLine->height() + m_buttonBar->height();
    height = std::min(height, areaHeight);
    if (top < 0 || top > areaHeight - height) {
        top = std::max(areaHeight - height, 0);
    }
    QApplication::processEvents();

    m_escButton->show();
    ShowWorkPanel();
    m_button1->setVisible(MaySave);
    m_button2->setVisible(MayDelete);
    m_navigationPanel->show();
    for (QToolButton *button : m_navigationButtons) {
        button->show();
    }
    if (m_clipboardMenu) {
        InitMenu();
    }
    Venster->SetFrameGeometry(left, top, width, height);
    ShowAsMdiChild();
    // Called by hand because the resize event is connected just below. It fits the grid and the
    // navigation panel to the size the window really got.
    FormResize();
    WireEvents();
    CurrentColumn = 0;
    // The first data row becomes current before Shown is set, since from then on an activation of
    // the window may open the cell at this position.
    CurrentRow = 1;
    Shown = true;
    return true;
}

void TAlgTbl::WireEvents()
{
    connect(m_escButton, &QPushButton::clicked, this, [this] { Cancel(); });
    connect(m_button1, &QPushButton::clicked, this, [this] {
        // Off while Save asks and writes, so a second click cannot start another save in the
        // meantime.
        m_button1->setEnabled(false);
        m_saveButtonActive = true;
        Save(1);
        m_saveButtonActive = false;
        m_button1->setEnabled(true);
    });
    connect(m_button2, &QPushButton::clicked, this, [this] {
        m_button2->setEnabled(false);
        Delete();
        m_button2->setEnabled(true);
    });
    // Same order as the button table in BuildNavigationButtons. The direction numbers are used
    // throughout: 1 is up or first, 2 down or last, 3 left, 4 right. The spare button at index 6
    // has an empty action to keep the positions equal.
    const std::function<void()> actions[9] = {
        [this] { JumpTo(1); },   [this] { PageScroll(1); }, [this] { MoveCell(1); },
        [this] { MoveCell(2); }, [this] { PageScroll(2); }, [this] { JumpTo(2); },
        [] {},                   [this] { MoveCell(3); },   [this] { MoveCell(4); }};
    for (std::size_t i = 0; i < m_navigationButtons.size(); ++i) {
        connect(m_navigationButtons[i], &QToolButton::clicked, this, actions[i]);
        connect(m_navigationButtons[i], &QToolButton::released, this, [this] { ButtonMouseUp(); });
    }
    for (QPushButton *button : {static_cast<QPushButton *>(m_escButton), m_button1, m_button2}) {
        // A push button takes the keyboard focus when clicked; its release opens the current cell
        // again and brings the focus back.
        connect(button, &QPushButton::released, this, [this] { ButtonMouseUp(); });
    }
    Venster->OnResize = [this] { FormResize(); };
    Venster->OnActivate = [this] { FormActivate(); };
    Venster->OnDeactivate = [this] { FormDeactivate(); };
    // The answer decides whether the window may go: false keeps it open, for instance after Esc on
    // the save question.
    Venster->OnCloseQuery = [this] { return FormCloseQuery(); };
    Venster->OnClose = [this](TCloseAction &action) { FormClose(action); };
}

// ---- cells and rows ----

QString TAlgTbl::GetCell(int column, int row)
{
    // What the user is typing is still in the editor. Without storing it first, a caller would
    // read the text from before the edit.
    if (m_editorOpen && column == m_openColumn && row == m_openRow) {
        StoreEditorText();
    }
    TTblCell *cell = Cell(column, row);
    return cell != nullptr ? cell->GetText() : QString();
}

void TAlgTbl::SetCell(int column, int row, const QString &text)
{
    TTblCell *cell = Cell(column, row);
    if (cell == nullptr) {
        return;
    }
    SetCellText(*cell, text);
    // The editor over this cell must take the new text too. Otherwise the next StoreEditorText
    // would write the old editor text back over it.
    if (m_editorOpen && column == m_openColumn && row == m_openRow) {
        m_openEditor->setText(ColumnRightAligned(column)
                                  ? record_edit::ShownNumberText(GetColumnPicture(column), TrimLeftSpaces(cell->Text()))
                                  : cell->Text());
    }
}

double TAlgTbl::GetCellFloat(int column, int row)
{
    return TextToFloat(GetCell(column, row));
}

MutItem *TAlgTbl::ActiveEditor() const
{
    if (m_editors.size() < 4) {
        return nullptr;
    }
    const bool fixed = CurrentColumn < FixedColumns;
    TTblCell *cell = Cell(CurrentColumn, CurrentRow);
    const bool upper = cell != nullptr ? cell->UpperCase : ColumnUpperCase(CurrentColumn);
    // Adds 2 for the scrolled part and 1 for upper case: with one fixed column, an upper-case cell
    // in column 3 gets editor 3. The cell's own setting goes before the column's.
    return m_editors[std::size_t((fixed ? 0 : 2) + (upper ? 1 : 0))];
}

// The lock id is made at the first lock and reused, so that FormCloseQuery can release everything
// held under it in one call. An id of 0 means this browse has not locked anything.
bool TAlgTbl::LockItem(const QString &item)
{
    if (m_lockWindowId == 0) {
        m_lockWindowId = NewLockWindowId();
    }
    return LockTableItem(m_lockWindowId, item, kLockAcquire, true);
}

// True means the search window opened. The tag comes back with the choice, and ReceiveChoice takes
// it as the column to fill, so a caller that relies on the base handling passes the column number
// here.
bool TAlgTbl::OpenRecordSearch(int tableId, QPoint screenPoint, const TBrowseSearchArguments &arguments,
                               const QString &startText, int tag)
{
    return OpenRecordSearchWindow(*this, tableId, screenPoint, tag, startText, arguments.returnField,
                                  arguments.indexNr, arguments.switches) != nullptr;
}

bool TAlgTbl::OpenFilteredRecordSearch(int tableId, QPoint screenPoint, const TBrowseSearchArguments &arguments,
                                       const QString &startText, int tag, const QString &filterValue,
                                       int filterField)
{
    return OpenFilteredRecordSearchWindow(*this, tableId, screenPoint, tag, startText, arguments.returnField,
                                          arguments.indexNr, arguments.switches, filterValue,
                                          filterField) != nullptr;
}

bool TAlgTbl::OpenFilteredRecordSearchPreset(int tableId, QPoint screenPoint, const TBrowseSearchArguments &arguments,
                                             const QString &startText, int tag, const QString &filterValue,
                                             int filterField, int linkedTableId, int linkField)
{
    return OpenFilteredRecordSearchPresetWindow(*this, tableId, screenPoint, tag, startText, arguments.returnField,
                                                arguments.indexNr, arguments.switches, filterValue, filterField,
                                                linkedTableId, linkField) != nullptr;
}

// Hands over the address of SelectionKeyValues, not a copy, so this member is shared with the
// selector window.
bool TAlgTbl::OpenRecordSelector(int tableId, QPoint screenPoint, TRcSlTb *selectionTable,
                                 const TBrowseSearchArguments &arguments, const QString &startText, int tag)
{
    return OpenRecordSelectorWindow(*this, tableId, screenPoint, tag, startText, arguments.returnField,
                                    arguments.indexNr, arguments.switches, selectionTable,
                                    &SelectionKeyValues) != nullptr;
}

bool TAlgTbl::OpenFilteredRecordSelector(int tableId, QPoint screenPoint, TRcSlTb *selectionTable,
                                         const TBrowseSearchArguments &arguments, const QString &startText, int tag,
                                         const QString &filterValue, int filterField)
{
    return OpenFilteredRecordSelectorWindow(*this, tableId, screenPoint, tag, startText, arguments.returnField,
                                            arguments.indexNr, arguments.switches, selectionTable, filterValue,
                                            filterField, &SelectionKeyValues) != nullptr;
}

// ---- hooks ----

void TAlgTbl::RowColours(TTblRegel &row)
{
    row.CellColour = Colours.cells.background;
    row.TextColour = Colours.cells.text;
    row.LineColour = Colours.cells.secondText;
    const TTblCell *first = row.Cells(0);
    // A row without cells counts as row 0 and so gets the header's colours.
    const int r = first != nullptr ? first->Row : 0;
    row.EditableColour = (r >= 1 && r <= VisibleRows) ? Colours.cells.secondBackground : Colours.cells.background;
}

// The default step goes one column to the right and from the last shown column to the start of the
// next row: with 4 shown columns, column 3 of row 2 leads to column 0 of row 3. The row may come
// out one past VisibleRows; NextCell turns that into a scroll. Overrides can refuse by answering
// false.
bool TAlgTbl::CellExit(int column, int row, int, int &nextColumn, int &nextRow)
{
    CellText = GetCell(column, row);
    nextColumn = column + 1;
    nextRow = row;
    if (nextColumn >= ShownColumns) {
        nextColumn = 0;
        nextRow = row + 1;
    }
    return true;
}

// The gate for leaving a cell: first the number check, then the class's own CellExit. It reads the
// stored cell text, so LeaveCell or StoreEditorText must have run. The mode is 1 for Enter and 2
// for the other ways out. m_numberRefused tells NextCell that a message was already shown.
bool TAlgTbl::ExitCell(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    m_numberRefused = false;
    if (TTblCell *cell = Cell(column, row); cell != nullptr && ColumnEditable(column) &&
                                            record_edit::IsRefusedNumber(GetColumnPicture(column), cell->Text())) {
        m_numberRefused = true;
        ShowGlyphMessage(2, record_edit::RefusedNumberMessage(cell->Text()), QStringList(), 5);
        return false;
    }
    return CellExit(column, row, mode, nextColumn, nextRow);
}

// The base has no lookup. An override answers true when it has taken over, and the callers then
// leave the editor closed; false makes them open the cell again. The last argument is 1 after
// Enter was refused and 2 for an explicit lookup.
bool TAlgTbl::CellSearch(int, int, int)
{
    return false;
}

void TAlgTbl::SaveRow(int, int)
{
}

bool TAlgTbl::SaveAll()
{
    // The rows are fetched before they are counted, so the loop runs over the count as it stands
    // after fetching.
    FetchAllRows();
    TDbfTb *table = BrowseTables().GetTable(TableId);
    const int fields = table != nullptr && table->Active() ? table->FieldCount() : FieldCount;
    const int count = ListRowCount();
    for (int n = 1; n <= count; ++n) {
        // Each row passes through the scratch row on its way to SaveRow, which leaves the visible
        // rows as they are. List rows count from 1.
        ReadRow(n, ScratchRow());
        SaveRow(ScratchRow(), fields);
    }
    GridRow(ScratchRow())->Clear();
    // The close that follows a save asks about unsaved changes as long as this flag is set. An
    // override of SaveAll that does its own work has to see to the flag as well.
    Modified = false;
    return true;
}

void TAlgTbl::DeleteAll()
{
}

void TAlgTbl::HeaderChanged(quint16, TDbfTb *)
{
    if (Venster) {
        // Cancel may ask whether to save, so the window comes forward first for the user to see
        // what the question is about.
        BringChildWindowToFront(Venster.data());
    }
    Cancel();
}

void TAlgTbl::ReceiveChoice(QObject *, TDbfTb *, int tag, const QString &keyText, const QString &)
{
    // The tag is the column the search was opened for. A column that is read-only or not shown
    // takes no choice.
    if (!ColumnEditable(tag) || tag >= ShownColumns) {
        return;
    }
    SetCell(tag, CurrentRow, keyText);
    Modified = true;
    int nextColumn = 0;
    int nextRow = 0;
    // Called for what an override does with the new value, such as filling related cells. The
    // proposed next position and the answer are not used, so the user stays where he was.
    CellExit(tag, CurrentRow, 2, nextColumn, nextRow);
}

// ---- the editor ----

void TAlgTbl::EnterCell()
{
    DoubleClicked = false;
    if (m_editorOpen) {
        // The editor may still hold text of another cell; it is stored there before the editor is
        // filled for the new one.
        StoreEditorText();
    }
    TTblLabel *label = Label(CurrentColumn, CurrentRow);
    MutItem *editor = ActiveEditor();
    if (label == nullptr || editor == nullptr || CurrentRow < 1 || CurrentRow > VisibleRows) {
        return;
    }
    // Moving between the fixed and scrolled part, or between upper-case and other columns, changes
    // editors, so the previous one must disappear.
    for (MutItem *other : m_editors) {
        if (other != editor) {
            other->hide();
        }
    }
    QString text = label->Text();
    // In overwrite mode the character at the caret is kept selected, so that typing replaces it;
    // insert mode selects nothing. A right-aligned value loses its leading spaces and is selected
    // whole, so the first key replaces the number.
    int selection = InsertMode ? 0 : 1;
    if (ColumnRightAligned(CurrentColumn)) {
        text = record_edit::ShownNumberText(GetColumnPicture(CurrentColumn), TrimLeftSpaces(text));
        selection = int(text.size());
    }
    // The limit is set before the text because it applies to setText as well. It is at least 1, so
    // that a column of width 0 still has a usable editor.
    editor->setMaxLength(std::max(ColumnWidth(CurrentColumn), 1));
    editor->setText(text);
    editor->setAlignment(Qt::AlignLeft);
    editor->setGeometry(label->x(), label->y(), label->width(), m_gridRowHeight + 1);
    editor->show();
    editor->raise();
    if (TTblKolom *column = Grid.Columns(CurrentColumn)) {
        column->ShowButtonAt(editor->y());
    }
    // Moving the caret drops a selection, so the caret and the focus come first and the selection
    // after them.
    editor->setCursorPosition(0);
    editor->setFocus();
    if (ColumnEditable(CurrentColumn) && selection > 0 && !text.isEmpty()) {
        editor->setSelection(0, std::min(selection, int(text.size())));
    }
    // The open position is kept apart from the current one: the callers change CurrentColumn and
    // CurrentRow while moving, yet stored text must go to the cell it was typed in.
    m_editorOpen = true;
    editor->Active = true;
    m_openEditor = editor;
    m_openColumn = CurrentColumn;
    m_openRow = CurrentRow;
    if (CurrentColumn >= FixedColumns) {
        ShowWholeCell(Scroller, editor);
        if (CurrentColumn > FixedColumns) {
            Scroller->AvoidOverlap(editor->x());
        }
    } else {
        Scroller->HideOverlap();
    }
    m_statusLine->setText(LongHint(m_columnHints.value(CurrentColumn)));
}

// Stores the typed text and puts the editor away, leaving the current position as it is, so that
// EnterCell can return to the same cell. The text is stored before m_editorOpen is cleared,
// because StoreEditorText does nothing once that flag is off.
void TAlgTbl::LeaveCell()
{
    m_statusLine->clear();
    if (m_editorOpen) {
        StoreEditorText();
    }
    m_editorOpen = false;
    if (m_openEditor != nullptr) {
        m_openEditor->Active = false;
        // The panel takes the focus before the editor disappears. Qt would otherwise pass it on to
        // some other widget when the focused one is hidden.
        m_mainPanel->setFocus();
        m_openEditor->hide();
    }
    if (TTblKolom *column = Grid.Columns(m_openColumn)) {
        column->HideButton();
    }
}

void TAlgTbl::StoreEditorText()
{
    if (!m_editorOpen || m_openEditor == nullptr) {
        return;
    }
    if (TTblCell *cell = Cell(m_openColumn, m_openRow)) {
        // KeptText turns the editor's text into the form the column's picture keeps, so the cell
        // can differ from what was literally typed. Modified is not touched here; the keys and
        // commands that change text set it.
        SetCellText(*cell, record_edit::KeptText(GetColumnPicture(m_openColumn), m_openEditor->text()));
    }
}

// Puts the overwrite mark back after a key or click. A selection of two or more characters is the
// user's own and stays. In overwrite mode "ABC" with the caret at 1 gets the B selected; at the
// end of the text there is nothing to mark and just the caret is set.
void TAlgTbl::RestoreCaret()
{
    MutItem *editor = m_openEditor;
    if (!m_editorOpen || editor == nullptr || editor->selectedText().size() > 1) {
        return;
    }
    const int start = editor->hasSelectedText() ? editor->selectionStart() : editor->cursorPosition();
    if (ColumnEditable(m_openColumn) && !InsertMode && start < editor->text().size()) {
        editor->setSelection(start, 1);
    } else {
        editor->deselect();
        editor->setCursorPosition(start);
    }
}

void TAlgTbl::ToggleInsertMode()
{
    if (!m_editorOpen) {
        return;
    }
    InsertMode = !InsertMode;
    const int start = m_openEditor->hasSelectedText() ? m_openEditor->selectionStart() : m_openEditor->cursorPosition();
    // The mark of the old mode has to go first, and RestoreCaret then sets the look of the new
    // one. The caret keeps its place.
    m_openEditor->deselect();
    m_openEditor->setCursorPosition(start);
    RestoreCaret();
}

// Decides on a typed character before it is inserted. True means it is refused or has no editor to
// go to; false means the caller must insert it, with Modified already set.
bool TAlgTbl::KeyPress(QChar character)
{
    MutItem *editor = m_openEditor;
    if (!m_editorOpen || editor == nullptr) {
        return true;
    }
    const int width = ColumnWidth(m_openColumn);
    const int start = editor->hasSelectedText() ? editor->selectionStart() : editor->cursorPosition();
    if (!record_edit::AcceptsCharacter(GetColumnPicture(m_openColumn), ColumnEditable(m_openColumn), start, width,
                                       character)) {
        Beep();
        RestoreCaret();
        return true;
    }
    // A full field in insert mode makes room by losing its last character: with width 5, typing X
    // at position 2 of "ABCDE" first leaves "ABCD" and then gives "ABXCD". setText moves the caret
    // to the end, so the caret or selection is put back.
    if (InsertMode && editor->text().size() >= width) {
        // Room for the new character: the last one goes.
        const int length = int(editor->selectedText().size());
        editor->setText(editor->text().left(width - 1));
        if (length > 0) {
            editor->setSelection(start, length);
        } else {
            editor->setCursorPosition(start);
        }
    }
    Modified = true;
    return false;
}

// ---- moving ----

bool TAlgTbl::NextCell()
{
    LeaveCell();
    int nextColumn = CurrentColumn;
    int nextRow = CurrentRow;
    if (ExitCell(CurrentColumn, CurrentRow, 1, nextColumn, nextRow)) {
        CurrentColumn = std::clamp(nextColumn, 0, std::max(ShownColumns - 1, 0));
        // Past the last row the position stays there and the rows scroll instead. The cell is
        // opened first because ScrollLine does nothing without an open editor.
        if (nextRow > VisibleRows) {
            CurrentRow = VisibleRows;
            EnterCell();
            ScrollLine(2);
        } else {
            CurrentRow = std::max(nextRow, 1);
            EnterCell();
        }
        return true;
    }
    // After a refused number the user has had a message, so no lookup follows. For another refusal
    // the lookup gets a chance; when it takes over, the cell stays closed.
    if (m_numberRefused || !CellSearch(CurrentColumn, CurrentRow, 1)) {
        Beep();
        EnterCell();
    }
    return false;
}

// Starts the lookup for the current cell without the exit check, so a value that ExitCell would
// refuse can still be completed from a search.
bool TAlgTbl::SearchKey()
{
    LeaveCell();
    if (!CellSearch(CurrentColumn, CurrentRow, 2)) {
        EnterCell();
        return false;
    }
    return true;
}

bool TAlgTbl::MoveCell(int direction)
{
    if (!m_editorOpen) {
        return false;
    }
    LeaveCell();
    int nextColumn = 0;
    int nextRow = 0;
    bool scroll = false;
    // The check is run just when a move is possible: at the left or right edge the user hears a
    // beep without being confronted with the cell's value. The next position ExitCell proposes is
    // ignored, because the arrow decides.
    auto accepted = [&] { return ExitCell(CurrentColumn, CurrentRow, 2, nextColumn, nextRow); };
    switch (direction) {
    case 1:
        if (accepted()) {
            CurrentRow == 1 ? void(scroll = true) : void(--CurrentRow);
        }
        break;
    case 2:
        if (accepted()) {
            CurrentRow == VisibleRows ? void(scroll = true) : void(++CurrentRow);
        }
        break;
    case 3:
        if (CurrentColumn == 0) {
            Beep();
        } else if (accepted()) {
            --CurrentColumn;
        }
        break;
    default:
        if (CurrentColumn >= ShownColumns - 1) {
            Beep();
        } else if (accepted()) {
            ++CurrentColumn;
        }
        break;
    }
    // The cell is opened again whether the move was accepted or not. Scrolling comes after it
    // since ScrollLine needs the open editor.
    EnterCell();
    if (scroll) {
        ScrollLine(direction);
    }
    return true;
}

void TAlgTbl::ScrollLine(int direction)
{
    if (!m_editorOpen) {
        return;
    }
    // The text must be in its cell before the rows shift, or it would end up in the row that takes
    // this place on screen.
    LeaveCell();
    const bool moved = direction == 1 ? ScrollRowsUp() : ScrollRowsDown();
    if (!moved) {
        Beep();
    }
    EnterCell();
}

bool TAlgTbl::PageScroll(int direction)
{
    if (!m_editorOpen) {
        return false;
    }
    LeaveCell();
    const int column = CurrentColumn;
    int row = CurrentRow;
    int nextColumn = 0;
    int nextRow = 0;
    if (!ExitCell(CurrentColumn, CurrentRow, 2, nextColumn, nextRow)) {
        Beep();
        EnterCell();
        return false;
    }
    if (direction == 1) {
        // UpperCount is the number of list rows above the first visible one. With none left, page
        // up moves to row 1, and it beeps when it is already there.
        if (UpperCount() > 0) {
            PageRowsUp();
        } else if (row == 1) {
            Beep();
        } else {
            row = 1;
        }
    } else if (!PageRowsDown()) {
        Beep();
    }
    CurrentColumn = column;
    CurrentRow = row;
    EnterCell();
    return true;
}

// Jumps to the first row (1), the last row (2), the start (3) or the end (4) of the row. Home and
// End work in two steps: from column 3, Home goes to column 0, and pressing it again there becomes
// direction 1, the first row.
bool TAlgTbl::JumpTo(int direction)
{
    if (!m_editorOpen) {
        return false;
    }
    LeaveCell();
    int nextColumn = 0;
    int nextRow = 0;
    if (!ExitCell(CurrentColumn, CurrentRow, 2, nextColumn, nextRow)) {
        Beep();
        EnterCell();
        return false;
    }
    if (direction == 3) {
        if (CurrentColumn == 0) {
            direction = 1;
        } else {
            CurrentColumn = 0;
        }
    } else if (direction == 4) {
        if (CurrentColumn < ShownColumns - 1) {
            CurrentColumn = ShownColumns - 1;
        } else {
            direction = 2;
        }
    }
    if (direction == 1) {
        if (UpperCount() > 0) {
            // A jump through a long list can take time. The cursor is put back on both ways out,
            // so an exception does not leave the hourglass standing.
            const QCursor previous = SetHourglassCursor();
            try {
                JumpFirstRow();
            } catch (...) {
                RestoreCursor(previous);
                throw;
            }
            RestoreCursor(previous);
            CurrentRow = 1;
        } else if (CurrentRow == 1) {
            Beep();
        } else {
            CurrentRow = 1;
        }
    } else if (direction == 2) {
        const QCursor previous = SetHourglassCursor();
        bool moved = false;
        try {
            moved = JumpLastRow();
        } catch (...) {
            RestoreCursor(previous);
            throw;
        }
        RestoreCursor(previous);
        if (moved) {
            CurrentRow = 1;
        } else {
            Beep();
        }
    }
    EnterCell();
    return true;
}

void TAlgTbl::InsertRow()
{
    LeaveCell();
    int nextColumn = 0;
    int nextRow = 0;
    if (ExitCell(CurrentColumn, CurrentRow, 2, nextColumn, nextRow)) {
        InsertRowAt(CurrentRow);
    } else {
        Beep();
    }
    EnterCell();
}

void TAlgTbl::DittoFromAbove()
{
    LeaveCell();
    TTblCell *cell = Cell(CurrentColumn, CurrentRow);
    // Only an empty, editable cell is filled; anything else beeps, and in both cases the user goes
    // on to the next cell.
    if (cell != nullptr && ColumnEditable(CurrentColumn) && cell->Text().trimmed().isEmpty()) {
        if (UpperCount() + CurrentRow > 1) {
            // The row above is read by its list number into the scratch row, because it may not be
            // on screen: with 20 rows above, screen row 1 is list row 21 and takes its text from
            // row 20. The very first list row has nothing above it and stays empty.
            ReadRow(UpperCount() + CurrentRow - 1, ScratchRow());
            SetCellText(*cell, Cell(CurrentColumn, ScratchRow())->Text());
            Modified = true;
            GridRow(ScratchRow())->Clear();
        }
    } else {
        Beep();
    }
    EnterCell();
    NextCell();
}

// ---- saving, deleting, closing ----

void TAlgTbl::CloseWindow()
{
    // A second request is ignored while one is pending. FormCloseQuery clears the flag when the
    // close is refused, so that the window can be asked again later.
    if (!Venster || m_closing) {
        return;
    }
    // A close asked for while the window answers its own close query waits
    // until that query has returned.
    m_closing = true;
    // The delayed call holds a guarded pointer to the window and nothing of this worker, which may
    // be gone by the time it runs.
    QPointer<TAlgChldVen> window = Venster;
    QTimer::singleShot(0, window.data(), [window] {
        if (window) {
            window->close();
        }
    });
}

// Saves and tells the maker, without closing. Each refusal, be it the cell's value, the
// confirmation or the writing, opens the cell again and answers false, so the callers need only
// keep the window. The mode goes to the callback: 1 for a direct save, 3 for one after the save
// question; Delete reports 2.
bool TAlgTbl::SaveAndReport(int mode)
{
    LeaveCell();
    int nextColumn = 0;
    int nextRow = 0;
    if (!ExitCell(CurrentColumn, CurrentRow, 2, nextColumn, nextRow)) {
        Beep();
        EnterCell();
        return false;
    }
    // The confirmation is asked when something changed. An unchanged browse is still written and
    // reported, so the maker hears of it either way.
    if (Modified && ConfirmDataCorrect(Venster.data()) != kChoiceFirst) {
        EnterCell();
        return false;
    }
    bool saved = false;
    const QCursor previous = SetHourglassCursor();
    try {
        saved = SaveAll();
    } catch (const std::exception &error) {
        ReportFailure(QStringLiteral("Gegevens konden niet bewaard worden"), error);
        saved = false;
    }
    RestoreCursor(previous);
    if (!saved) {
        EnterCell();
        return false;
    }
    // FormCloseQuery clears Maker once the close is accepted, so no report goes out after that.
    if (OnChosen && Maker) {
        OnChosen(Venster.data(), KeyValues(), mode);
    }
    return true;
}

void TAlgTbl::Save(int mode)
{
    if (SaveAndReport(mode)) {
        CloseWindow();
    }
}

int TAlgTbl::AskSaveQuestion(const QString &caption)
{
    // With nothing changed, or no right to save, the answer is that of a user who says no. Callers
    // then close without a question of their own.
    if (!Modified || !MaySave) {
        return kChoiceSecond;
    }
    return AskSaveData(caption, SaveQuestion, Venster.data());
}

void TAlgTbl::Delete()
{
    LeaveCell();
    // Three answers with three outcomes: yes deletes, reports and closes; Esc returns to the cell;
    // no goes on to the question about the edits.
    const int answer = ConfirmDeleteData(Venster.data());
    if (answer == kChoiceFirst) {
        try {
            DeleteAll();
        } catch (const std::exception &error) {
            ReportFailure(QStringLiteral("Gegevens konden niet verwijderd worden"), error);
            EnterCell();
            return;
        }
        // What was deleted is not to be saved any more.
        Modified = false;
        if (OnChosen && Maker) {
            OnChosen(Venster.data(), KeyValues(), 2);
        }
        CloseWindow();
    } else if (answer == kChoiceEsc) {
        EnterCell();
    } else {
        // Not deleting does not mean dropping the edits: those are asked for.
        const int save = AskSaveQuestion(QString());
        if (save == kChoiceFirst) {
            EnterCell();
            Save(3);
        } else if (save == kChoiceEsc) {
            EnterCell();
        } else {
            // Cleared because the close query looks at it; otherwise the user would be asked a
            // second time about edits he has just given up.
            Modified = false;
            CloseWindow();
        }
    }
}

// Esc, the escape button and a changed header end here. Yes saves and closes, no drops the edits
// and closes, and the remaining answer returns to the cell.
void TAlgTbl::Cancel()
{
    LeaveCell();
    const int answer = AskSaveQuestion(QString());
    if (answer == kChoiceFirst) {
        EnterCell();
        Save(3);
    } else if (answer == kChoiceSecond) {
        Modified = false;
        CloseWindow();
    } else {
        EnterCell();
    }
}

bool TAlgTbl::MayClose()
{
    // The text is stored but the editor stays open, since the user may still decide to remain.
    if (m_editorOpen) {
        StoreEditorText();
    }
    // The close can come from outside the browse, so the question carries the window's title to
    // show which one it concerns.
    const QString caption = ApplicationTitle + QStringLiteral("-") + (Venster ? Venster->windowTitle() : QString());
    const int answer = AskSaveQuestion(caption);
    if (answer == kChoiceSecond) {
        Modified = false;
        return true;
    }
    if (answer == kChoiceFirst) {
        // Yes means: save, then close. A refused save keeps the window.
        EnterCell();
        if (SaveAndReport(3)) {
            return true;
        }
    }
    // Reached when the user chose to stay or when saving was refused: the window comes forward and
    // the cell is ready for typing.
    if (Venster) {
        BringChildWindowToFront(Venster.data());
    }
    EnterCell();
    return false;
}

// ---- events ----

bool TAlgTbl::EditorKeyDown(QKeyEvent *event)
{
    // Handles a key before the editor does; true means it goes no further. Keys that return false
    // are carried out by the line edit itself, and RestoreCaret sets the overwrite mark again when
    // the key is released.
    StopAutoScroll();
    MutItem *editor = m_openEditor;
    if (!m_editorOpen || editor == nullptr) {
        return false;
    }
    const int start = editor->hasSelectedText() ? editor->selectionStart() : editor->cursorPosition();
    const int length = int(editor->selectedText().size());
    // What has to be selected again for a typed character: a selection of two or more characters
    // is the user's, otherwise one character in overwrite mode and none in insert mode.
    const int restoreLength = length >= 2 ? length : (InsertMode ? 0 : 1);
    // The overwrite mark is taken off first, so that a key left to the line edit works from a bare
    // caret; Backspace then takes the character before the caret, not the marked one.
    editor->deselect();
    editor->setCursorPosition(start);
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    const int width = ColumnWidth(m_openColumn);
    const QString text = editor->text();
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        SearchKey();
        return true;
    case Qt::Key_Escape:
        Cancel();
        return true;
    case Qt::Key_F7:
        if (MaySave) {
            Save(1);
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (shift) {
            DittoFromAbove();
        } else if (control) {
            InsertRow();
        } else {
            NextCell();
        }
        return true;
    case Qt::Key_Up:
        MoveCell(1);
        return true;
    case Qt::Key_Down:
        MoveCell(2);
        return true;
    case Qt::Key_Left:
        // Inside the text the arrow belongs to the line edit in insert mode. At the start, in
        // overwrite mode or with Ctrl it moves to the next cell.
        if (InsertMode && !control && start > 0) {
            return false;
        }
        MoveCell(3);
        return true;
    case Qt::Key_Right:
        if (!InsertMode || control || start + 1 > width) {
            MoveCell(4);
            return true;
        }
        // The caret may walk past the text up to the column's width by adding spaces: "AB" in a
        // column of 5 with the caret at 2 becomes "AB " with the caret at 3.
        if (start + 1 > text.size() && text.size() < width) {
            editor->setText(text + QLatin1Char(' '));
            editor->setCursorPosition(start + 1);
            return true;
        }
        return false;
    case Qt::Key_PageUp:
        PageScroll(1);
        return true;
    case Qt::Key_PageDown:
        PageScroll(2);
        return true;
    case Qt::Key_Home:
        if (control || start == 0) {
            JumpTo(3);
            return true;
        }
        return false;
    case Qt::Key_End:
        // The caret on or past the last character counts as the end, so End jumps on from there;
        // further left it first goes to the end of the text.
        if (control || start + 1 >= text.size()) {
            JumpTo(4);
            return true;
        }
        return false;
    case Qt::Key_Insert:
        if (shift) {
            ClipboardCommand(3, true);
        } else if (!control) {
            ToggleInsertMode();
        }
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        // Modified is set before the line edit deletes, since the key is then out of this method's
        // hands. A read-only column refuses both keys.
        if (ColumnEditable(m_openColumn)) {
            Modified = true;
            return false;
        }
        Beep();
        return true;
    default:
        break;
    }
    if (control) {
        switch (event->key()) {
        case Qt::Key_S:
            if (MaySave) {
                Save(1);
            }
            return true;
        case Qt::Key_P:
            return false;
        case Qt::Key_V:
            // A paste must pass the width and mark the rows changed.
            ClipboardCommand(3, true);
            return true;
        case Qt::Key_X:
        case Qt::Key_Z:
        case Qt::Key_Y:
            // Cut and undo would change the text behind the checks' back.
            return true;
        default:
            break;
        }
    }
    // Restored before the return below as well, so that a Ctrl+C left to the line edit finds the
    // selection to copy. The length is cut at the end of the text: start 4 and length 5 in a text
    // of 6 select 2.
    if (restoreLength > 0 && start < editor->text().size()) {
        editor->setSelection(start, std::min(restoreLength, int(editor->text().size()) - start));
    }
    if (event->text().isEmpty() || !event->text().at(0).isPrint()) {
        return false;
    }
    QChar character = event->text().at(0);
    // KeyPress may shorten a full text, so it must run before the insertion.
    if (KeyPress(character)) {
        return true;
    }
    if (m_openEditor == m_editors[1] || m_openEditor == m_editors[3]) {
        character = character.toUpper();
    }
    // Inserting replaces the selection, which is how overwrite mode works: x typed over the B of
    // "ABC" gives "AxC", and RestoreCaret then marks the C.
    editor->insert(QString(character));
    RestoreCaret();
    return true;
}

void TAlgTbl::EditorKeyUp()
{
    RestoreCaret();
}

bool TAlgTbl::EditorMouseDown(QMouseEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick && event->button() == Qt::LeftButton && m_editorOpen) {
        // The double click is just noted and kept from the line edit; the lookup starts when the
        // button is released.
        DoubleClicked = true;
        return true;
    }
    return false;
}

void TAlgTbl::EditorMouseUp()
{
    StopAutoScroll();
    if (!m_editorOpen) {
        return;
    }
    if (DoubleClicked) {
        DoubleClicked = false;
        SearchKey();
    } else {
        RestoreCaret();
    }
}

void TAlgTbl::EditorMouseMove(QMouseEvent *event)
{
    if (!m_editorOpen || !(event->buttons() & Qt::LeftButton) || m_openEditor == nullptr) {
        return;
    }
    MutItem *editor = m_openEditor;
    const QPoint point = editor->mapFromGlobal(event->globalPosition().toPoint());
    // A fifth of the editor's height is tolerance, about 5 pixels for a height of 24, so that a
    // slightly unsteady hand does not change cells.
    const int e = int(std::lround(0.2 * editor->height()));
    TTblLabel *first = Label(m_openColumn, 1);
    TTblLabel *last = Label(m_openColumn, VisibleRows);
    // First and last row are measured relative to the editor, as the mouse position is. With rows
    // of 23 pixels and the editor on row 3, the rows begin at -46; above -51 counts as outside the
    // grid, while between that and -5 the cell moves up by one row.
    const int rowsTop = first != nullptr ? first->y() - editor->y() : 0;
    const int rowsBottom = last != nullptr ? last->y() + last->height() - editor->y() : editor->height();
    if (point.y() < rowsTop - e) {
        if (CurrentRow > 1) {
            MoveCell(1);
        }
        StartAutoScroll(1);
        DoubleClicked = false;
    } else if (point.y() > rowsBottom + e) {
        if (CurrentRow < VisibleRows) {
            MoveCell(2);
        }
        StartAutoScroll(2);
        DoubleClicked = false;
    } else {
        if (m_scrollTimer != nullptr) {
            m_scrollTimer->stop();
        }
        ScrollDirection = 0;
        if (point.y() < -e) {
            MoveCell(1);
        } else if (point.y() > editor->height() + e) {
            MoveCell(2);
        }
    }
    if (point.x() < -e && CurrentColumn > 0) {
        MoveCell(3);
    } else if (point.x() > editor->width() + e && CurrentColumn < ShownColumns - 1) {
        MoveCell(4);
    }
}

void TAlgTbl::CellClick(TTblLabel *cell)
{
    // Set for the length of the click because StartAutoScroll refuses to start without it.
    Dragging = true;
    if (m_editorOpen) {
        LeaveCell();
    }
    int nextColumn = 0;
    int nextRow = 0;
    // The cell being left is checked before the position changes, so a refusal keeps the user on
    // it and the click is lost with a beep.
    const bool accepted = ExitCell(CurrentColumn, CurrentRow, 2, nextColumn, nextRow);
    if (accepted) {
        if (cell->Column < ShownColumns) {
            CurrentColumn = cell->Column;
        }
        // The header and the row below the data never become current. They serve as scroll areas:
        // a click there moves one row up or down and starts the timer.
        if (cell->Row >= 1 && cell->Row <= VisibleRows) {
            CurrentRow = cell->Row;
        }
    } else {
        Beep();
    }
    EnterCell();
    if (accepted && cell->Row == FooterRow()) {
        if (CurrentRow < VisibleRows) {
            MoveCell(2);
        }
        StartAutoScroll(2);
    } else if (accepted && cell->Row == 0) {
        if (CurrentRow > 1) {
            MoveCell(1);
        }
        StartAutoScroll(1);
    }
    Dragging = false;
}

void TAlgTbl::CellMouseMove(TTblLabel *, QMouseEvent *event)
{
    // Qt keeps sending moves to the widget where the button went down, even after the editor has
    // opened over it. So a drag that began on a label is followed here.
    EditorMouseMove(event);
}

void TAlgTbl::CellMouseUp()
{
    StopAutoScroll();
}

void TAlgTbl::ButtonMouseUp()
{
    if (m_editorOpen) {
        EnterCell();
    }
}

void TAlgTbl::FormResize()
{
    // A resize can arrive while the window is still being built, before there is a panel or a row
    // to fit.
    if (!m_mainPanel || Grid.RowCount() == 0) {
        return;
    }
    const int left = HeadingIndent + 6;
    for (TLftRgtLabel *label : HeadingLabels) {
        if (label != nullptr) {
            label->resize(std::max(m_mainPanel->width() - 2 * left, 10), label->height());
        }
    }
    if (!Scroller->isHidden()) {
        const int needed = ScrollContent->width();
        // The scroller is no wider than its content or the room beside it, and at least 20: a
        // panel of 500 with the scroller at 100 and content of 600 gives 398.
        Scroller->SetWidthWithStrips(std::max(std::min(needed, m_mainPanel->width() - Scroller->x() - 2), 20));
    }
    if (m_navigationPanel && m_buttonBar) {
        // The panel sits at the right end of the bar, but in a narrow window it stops short of the
        // delete button.
        m_navigationPanel->move(std::max(m_buttonBar->width() - m_navigationPanel->width() - 4,
                                         m_button2->geometry().right() + m_buttonSize / 2),
                                1);
    }
    // A narrower scroller may have cut off the cell being edited, so it is brought into view
    // again.
    if (m_editorOpen && m_openColumn >= FixedColumns) {
        ShowWholeCell(Scroller, m_openEditor);
    }
}

void TAlgTbl::FormActivate()
{
    // Coming back to the browse means the user is done with the window opened from it, so that one
    // closes.
    CloseHelper();
    if (m_editorOpen) {
        m_statusLine->setText(LongHint(m_columnHints.value(m_openColumn)));
    } else if (Shown) {
        EnterCell();
    }
    m_buttonBar->show();
}

void TAlgTbl::FormDeactivate()
{
    StopAutoScroll();
    m_statusLine->clear();
}

bool TAlgTbl::FormCloseQuery()
{
    StopAutoScroll();
    if (!MayClose()) {
        // The refused close is over; without clearing this, CloseWindow would ignore later
        // requests.
        m_closing = false;
        return false;
    }
    Maker = nullptr;
    // Locks are released after the save question, so they still hold while the rows are being
    // written.
    if (m_lockWindowId != 0) {
        LockWorkstationItem(m_lockWindowId, QString(), kLockReleaseAll, false);
    }
    return true;
}

void TAlgTbl::FormClose(TCloseAction &)
{
    // An open search window goes with the browse that opened it; any other
    // helper (a record window) keeps its own save question and stays.
    if (IsOwnHelper(Helper) && Helper->Werker != nullptr && Helper->Werker->IsSearchWorker()) {
        try {
            Helper->Werker->CloseHelper();
            Helper->close();
        } catch (...) {
            // A helper that fails to close is no longer ours either way.
        }
        Helper = nullptr;
    }
    CloseHandlanger();
    if (IsOwnHelper(Bzgven)) {
        try {
            Bzgven->close();
        } catch (...) {
            // A busy window that cannot close is only forgotten.
        }
    }
    Bzgven = nullptr;
}

// Command 2 copies and 3 pastes. With execute false it just answers whether the command is
// possible, without doing it.
bool TAlgTbl::ClipboardCommand(int command, bool execute)
{
    const bool dataRow = CurrentRow >= 1 && CurrentRow <= VisibleRows;
    MutItem *editor = m_openEditor;
    if (command == 2) {
        const bool available = dataRow && m_editorOpen && editor != nullptr && editor->hasSelectedText();
        if (available && execute) {
            editor->copy();
        }
        return available;
    }
    if (command == 3) {
        const QClipboard *clipboard = QApplication::clipboard();
        const bool available = dataRow && clipboard != nullptr && !clipboard->text().isEmpty() && m_editorOpen &&
                               editor != nullptr && ColumnEditable(m_openColumn);
        if (available && execute) {
            // The line edit pastes no more than its limit leaves room for, so the limit is lifted
            // and the result cut to the column's width: "XY" pasted before "ABCDE" in a column of
            // 5 gives "XYABC". Afterwards the normal limit returns.
            editor->setMaxLength(32767);
            editor->paste();
            editor->setText(editor->text().left(ColumnWidth(m_openColumn)));
            editor->setMaxLength(std::max(ColumnWidth(m_openColumn), 1));
            Modified = true;
        }
        return available;
    }
    return false;
}

void TAlgTbl::CloseHelper()
{
    if (IsOwnHelper(Helper) && Helper->Werker != nullptr) {
        try {
            // A search window may have an edit window open itself; that one is closed before its
            // parent.
            if (Helper->Werker->IsSearchWorker()) {
                Helper->Werker->CloseHelper();
            }
            Helper->close();
        } catch (...) {
            // A helper that fails to close is no longer ours either way.
        }
    }
    Helper = nullptr;
}

void TAlgTbl::StartAutoScroll(int direction)
{
    // A repeated request for the same direction must not restart the timer, or the speed reached
    // so far would fall back to the start.
    if (!Dragging || direction == ScrollDirection || !Venster) {
        return;
    }
    if (m_scrollTimer == nullptr) {
        m_scrollTimer = new QTimer(Venster.data());
        m_scrollTimer->setObjectName(QStringLiteral("FScrlTimer"));
        connect(m_scrollTimer, &QTimer::timeout, this, [this] { AutoScrollTimer(); });
    } else {
        m_scrollTimer->stop();
    }
    ScrollDirection = direction;
    m_scrollTimer->setInterval(200);
    m_scrollTimer->start();
}

void TAlgTbl::AutoScrollTimer()
{
    if (!m_editorOpen || m_scrollTimer == nullptr) {
        return;
    }
    // Each tick is 20 ms shorter than the last: 200, 180 and so on, until 40 is reached after
    // eight ticks.
    if (m_scrollTimer->interval() > 40) {
        m_scrollTimer->setInterval(m_scrollTimer->interval() - 20);
    }
    // An exception must not escape into Qt's event loop, and the scrolling ends rather than fail
    // again at each tick.
    try {
        MoveCell(ScrollDirection);
    } catch (...) {
        m_scrollTimer->stop();
    }
}

void TAlgTbl::StopAutoScroll()
{
    Dragging = false;
    ScrollDirection = 0;
    if (m_scrollTimer != nullptr) {
        m_scrollTimer->stop();
    }
}

bool TAlgTbl::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (auto *editor = qobject_cast<MutItem *>(watched)) {
        // Editor events are only watched and still reach the editor, hence the false below. Label
        // events that are handled stop here, because a label has nothing of its own to do with
        // them.
        if (type == QEvent::KeyRelease && editor == m_openEditor) {
            EditorKeyUp();
        } else if (type == QEvent::MouseButtonRelease && editor == m_openEditor) {
            EditorMouseUp();
        } else if (type == QEvent::MouseMove && editor == m_openEditor) {
            EditorMouseMove(static_cast<QMouseEvent *>(event));
        }
        return false;
    }
    if (auto *label = qobject_cast<TTblLabel *>(watched)) {
        if (type == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            CellClick(label);
            return true;
        }
        if (type == QEvent::MouseMove) {
            CellMouseMove(label, static_cast<QMouseEvent *>(event));
            return true;
        }
        if (type == QEvent::MouseButtonRelease) {
            CellMouseUp();
            return true;
        }
    }
    return TAlgWrkr::eventFilter(watched, event);
}

void TAlgTbl::Beep()
{
    QApplication::beep();
}

// ---- a plain table ----

TTableBrowse::TTableBrowse(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int colourScheme,
                           const QString &caption, quint16 kindWord, const QStringList &keyValues,
                           TBrowseChosen onChosen, const std::vector<int> &fields, int visibleRows)
    : TTableBrowse(TDeferBuilding{}, owner, maker, top, left, tableId, colourScheme, caption, kindWord, keyValues,
                   std::move(onChosen), fields, visibleRows)
{
    // In this constructor the virtual steps are this class's own.
    TTableBrowse::FinishBuilding();
}

// Opens the table and sets the state, but builds nothing visible. A derived class calls
// FinishBuilding after its own construction, since virtual calls made in this constructor would
// not reach its overrides. On failure the window is closed and m_initialised stays false.
TTableBrowse::TTableBrowse(TDeferBuilding, TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId,
                           int colourScheme, const QString &caption, quint16 kindWord, const QStringList &keyValues,
                           TBrowseChosen onChosen, const std::vector<int> &fields, int visibleRows)
    : TAlgTbl(owner), m_fields(fields), m_top(top), m_left(left), m_tableId(tableId)
{
    const bool ok = OpenTables({TTableSpec(tableId)}) &&
                    Initialise(maker, tableId, std::move(onChosen), keyValues, visibleRows, 2, kindWord, caption,
                               colourScheme);
    if (!ok) {
        BrowseTables().CloseAll();
        Venster->close();
        return;
    }
    m_rows = std::make_unique<TKeyedTableRows>(*this, tableId);
    m_initialised = true;
}

bool TTableBrowse::FinishBuilding()
{
    // The building runs once; a later call gets the first result.
    if (m_finished) {
        return *m_finished;
    }
    // Set before the work starts. ShowWindow lets events through, and a call that comes in during
    // that time gets false instead of building a second time.
    m_finished = false;
    if (!m_initialised) {
        return false;  // the constructor has closed the window
    }
    // The columns must be known before ShowWindow makes a cell for each, and the rows are loaded
    // after it because it also creates the buffer files.
    bool ok = DefineColumns(m_fields) && ShowWindow(m_top, m_left);
    if (ok) {
        HeadingLabels[0]->SetLeftText(TableDescription(TrimRightSpaces(TableNameOf(m_tableId))));
        HeadingLabels[0]->show();
        ok = LoadRows();
    }
    m_finished = ok;
    if (!ok) {
        BrowseTables().CloseAll();
        if (Venster) {
            Venster->close();
        }
        return false;
    }
    // The rows are put in the cells before the editor opens, as EnterCell copies the cell's text.
    FillVisibleRows();
    EnterCell();
    return true;
}

// Defined here, where the full type behind m_rows is known; unique_ptr needs that to delete it.
TTableBrowse::~TTableBrowse() = default;

bool TTableBrowse::DefineColumns(const std::vector<int> &fields)
{
    return m_rows->DefineColumns(fields, 1);
}

bool TTableBrowse::LoadRows()
{
    QStringList leading;
    // Key values start at item 1, and the first blank one ends the list: "100", blank, "5" loads
    // on "100" alone. With no leading value at all the list stays empty.
    for (int k = 1; k < KeyValues().Count(); ++k) {
        if (TrimRightSpaces(KeyValues().Get(k)).isEmpty()) {
            break;
        }
        leading.append(KeyValues().Get(k));
    }
    return m_rows->Load(leading, true);
}

// Saving and deleting go to m_rows, which was given this worker when it was made. It exists only
// when the constructor succeeded.
bool TTableBrowse::SaveAll()
{
    return m_rows->SaveAll();
}

void TTableBrowse::SaveRow(int row, int fieldCount)
{
    m_rows->SaveRow(row, fieldCount);
}

void TTableBrowse::DeleteAll()
{
    m_rows->DeleteAll();
}
