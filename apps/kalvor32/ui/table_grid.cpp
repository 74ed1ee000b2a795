/*
 * Draws a table as a grid of labels with a single line edit laid over the current cell, and turns
 * keys, clicks and drags into moves through the records. TFreeGridLines holds the position, the
 * column data and the texts; the grid stores the editor's text there, asks it to move, then
 * redraws the labels and places the editor again. Columns are divided over a fixed part and a
 * scroller, with a draggable strip between them once the scroller has moved. Initialise has to run
 * before BuildWindow, which needs the measured row height and the number of visible rows.
 */
#include "apps/kalvor32/ui/table_grid.h"

#include "core/general/text_functions.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_messages.h"
#include "core/tables/table_registry.h"
#include "core/ui/ui_support.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <map>

namespace {

// A white tile with grey dots at (0,0) and (2,2). Repeated every 4 pixels it gives staggered rows
// of dots, two rows apart.
QImage SplitPattern()
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::white);
    image.setPixel(0, 0, qRgb(128, 128, 128));
    image.setPixel(2, 2, qRgb(128, 128, 128));
    return image;
}

// Also the lower bound used for LeftWhenOverlapped: the strip is put at left - kStripWidth, which
// would fall outside the panel for a smaller left edge.
constexpr int kStripWidth = 5;

} // namespace

// The cursor is built on the first call, because a QPixmap needs the running GUI application. The
// painter is ended before the pixmap is handed over, since a pixmap should not be copied while it
// is being painted on. The hot spot (7, 7) lies inside the drawn column.
QCursor DrgrndCursor()
{
    // A hand with a column under it: drawn once, as the resource was.
    static const QCursor cursor = [] {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setPen(Qt::black);
        painter.drawRect(5, 1, 5, 13);
        painter.drawLine(7, 1, 7, 14);
        painter.end();
        return QCursor(pixmap, 7, 7);
    }();
    return cursor;
}

namespace {

// Held in a function so that the map exists at its first use, whatever the order in which static
// objects are initialised.
std::map<int, QCursor> &ProgramCursors()
{
    static std::map<int, QCursor> cursors;
    return cursors;
}

} // namespace

// Registering a number a second time replaces the earlier cursor.
void RegisterProgramCursor(int number, const QCursor &cursor) { ProgramCursors()[number] = cursor; }

// Looks up with find instead of operator[], so asking for an unregistered number returns the
// fallback and adds no empty entry to the map.
QCursor ProgramCursor(int number, const QCursor &fallback)
{
    const auto found = ProgramCursors().find(number);
    return found != ProgramCursors().end() ? found->second : fallback;
}

// ---- split strip and scroller ----

TSTblOverlap::TSTblOverlap(QWidget *panel, std::function<void(int x)> onDrop)
    : TOverlap(SplitPattern(), panel)
    , m_onDrop(std::move(onDrop))
{
    setEnabled(true);
    setCursor(Qt::SplitHCursor);
}

// Qt keeps sending the mouse events to the widget that got the press, so the release reaches this
// strip even when the pointer has left its few pixels.
void TSTblOverlap::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        setCursor(ProgramCursor(kDragCursorNumber, QCursor(Qt::ClosedHandCursor)));
    }
}

// Moves are swallowed: the strip stays where it is during the drag and the split changes at the
// release.
void TSTblOverlap::mouseMoveEvent(QMouseEvent *) { }

// The drop position is converted from the strip's own coordinates to those of the panel. With the
// strip at x = 95 and a release 30 pixels into it, onDrop gets 125. The drag state is reset before
// the callback, which may move or hide the strip.
void TSTblOverlap::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    setCursor(Qt::SplitHCursor);
    if (m_onDrop)
        m_onDrop(mapToParent(event->position().toPoint()).x());
}

// The strip and its two end pieces are children of the panel and not of the scroll area, because
// they stand to the left of it. The content is not resized with the area: it keeps the size
// LayoutCells gives it, and the bar appears when that is too wide.
TSTblScroller::TSTblScroller(QWidget *panel, std::function<void(int x)> onDrop)
    : QScrollArea(panel)
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(false);
    m_overlap = new TSTblOverlap(panel, std::move(onDrop));
    m_top = new THorzStrp(1, panel);
    m_bottom = new THorzStrp(2, panel);
    m_overlap->hide();
    m_top->hide();
    m_bottom->hide();
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { UpdateSplit(); });
}

// Puts the scroller at one of two left edges, depending on whether it has been scrolled. With
// Width 600, LeftWhenPlain 200 and LeftWhenOverlapped 60, it lies at x = 200 and is 400 wide at
// rest; once scrolled it lies at x = 60, is 540 wide, and the strip takes x = 55 to 59. Callers
// set Top, Width, OverlapHeight and both left edges first.
void TSTblScroller::UpdateSplit()
{
    // An offset of 1 or 2 pixels still counts as not scrolled.
    const bool overlapped = horizontalScrollBar()->value() > 2;
    const int left = overlapped ? LeftWhenOverlapped : LeftWhenPlain;
    setGeometry(left, Top, std::max(20, Width - left), height());
    if (overlapped) {
        m_overlap->setGeometry(left - kStripWidth, Top, kStripWidth, OverlapHeight);
        m_top->setGeometry(left - kStripWidth, Top - 2, kStripWidth, 2);
        m_bottom->setGeometry(left - kStripWidth, Top + OverlapHeight, kStripWidth, 2);
        m_overlap->show();
        m_top->show();
        m_bottom->show();
        // The fixed part is created after the strip in BuildControls and so is stacked above it;
        // without the raise it would cover the strip.
        m_overlap->raise();
    } else {
        m_overlap->hide();
        m_top->hide();
        m_bottom->hide();
    }
}

// ---- the grid ----

TSpcTbl::TSpcTbl(TAlgChldVen *owner, std::unique_ptr<TFreeGridLines> lines)
    : TAlgWrkr(owner)
    , m_lines(std::move(lines))
{
    // The lines object knows nothing of widgets and reports back through these callbacks. They
    // capture this, which owns the lines.
    m_lines->OnBeep = [] { QApplication::beep(); };
    m_lines->OnLinesChanged = [this] { RedrawCells(); };
    m_lines->OnColumnsRedefined = [this] { RelayoutColumns(); };
    m_autoScroll = new QTimer(this);
    connect(m_autoScroll, &QTimer::timeout, this, [this] { AutoScrollStep(); });
    BuildControls();
    if (Venster) {
        Venster->OnCloseQuery = [this] { return FormCloseQuery(); };
        Venster->OnActivate = [this] { FormActivate(); };
        Venster->OnDeactivate = [this] { FormDeactivate(); };
        // The header labels and the scroller follow the window's width; the
        // editor stays in view.
        Venster->OnResize = [this] {
            // Before BuildWindow there are no cells and no layout to adjust.
            if (m_cells.empty())
                return;
            const int width = std::max(m_frozenWidth + 20, WorkPanel()->width());
            for (TLftRgtLabel *label : m_headers)
                label->resize(std::max(40, width - 8), label->height());
            m_scroller->Width = width;
            m_scroller->UpdateSplit();
            if (m_editor->isVisible())
                PlaceEditor();
        };
    }
}

TSpcTbl::~TSpcTbl() = default;

// Creates the controls once, before the table and its columns are known. Sizes, colours and the
// visibility of the save and delete buttons follow in Initialise, and the positions in
// BuildWindow.
void TSpcTbl::BuildControls()
{
    QWidget *panel = WorkPanel();
    m_indexPanel = new QWidget(panel);
    int left = 0;
    m_previousIndex = AddButton(Venster, m_indexPanel, QStringLiteral("Vorige Index"), 90, 22, left);
    m_nextIndex = AddButton(Venster, m_indexPanel, QStringLiteral("Volgende Index"), 90, 22, left);
    // The running left position has passed both buttons by now and serves as the panel's width.
    m_indexPanel->resize(left, 24);
    m_previousIndex->show();
    m_nextIndex->show();
    connect(m_previousIndex, &QPushButton::clicked, this, [this] {
        // The typed text is stored under the current line and column, so it has to be taken before
        // the index switch puts other records in the lines. The header and the editor are
        // refreshed afterwards even when the switch threw an exception.
        TakeEditorText();
        Guarded([this] { return m_lines->SwitchIndex(-1); });
        ShowHeader();
        ShowEditor();
    });
    connect(m_nextIndex, &QPushButton::clicked, this, [this] {
        TakeEditorText();
        Guarded([this] { return m_lines->SwitchIndex(+1); });
        ShowHeader();
        ShowEditor();
    });
    m_search = new QLineEdit(panel);
    m_search->installEventFilter(this);
    // The text is put in upper case while typing. setText moves the caret to the end, so its
    // position is saved and put back, which keeps typing in the middle of the text possible.
    // textEdited is not emitted for setText, so the handler does not call itself.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int caret = m_search->cursorPosition();
        m_search->setText(text.toUpper());
        m_search->setCursorPosition(caret);
        // The lines are refilled from the found record; the typing goes on
        // in the search field, so the editor is placed over line 1 without
        // taking the focus (a key typed there would land in a key cell).
        bool found = false;
        Guarded([&] { return found = m_lines->Search(m_search->text()); });
        if (found) {
            RedrawCells();
            PlaceEditor();
        }
        if (m_searchActive)
            m_search->setFocus();
    });
    m_scroller = new TSTblScroller(panel, [this](int x) { DropSplit(x); });
    m_frozen = new QWidget(panel);
    // Made without a parent, because setWidget on the next line gives it to the scroll area, which
    // then owns it.
    m_scrolled = new QWidget;
    m_scroller->setWidget(m_scrolled);
    m_editor = new QLineEdit(m_frozen);
    m_editor->setFrame(false);
    m_editor->installEventFilter(this);
    m_editor->hide();
    // textEdited is emitted for edits by the user, such as a paste, and not for setText. Filling
    // the editor from the stored text in PlaceEditor therefore does not mark the record as
    // changed.
    connect(m_editor, &QLineEdit::textEdited, this, [this] { m_lines->Changed = true; });

    int bottom = 0;
    m_saveButton = AddButton(Venster, ButtonBar(), QStringLiteral("Bewaar"), 75, 25, bottom);
    m_deleteButton = AddButton(Venster, ButtonBar(), QStringLiteral("Verwijder"), 75, 25, bottom);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { SaveAndClose(1); });
    connect(m_deleteButton, &QPushButton::clicked, this, [this] { DeleteAndClose(); });
    m_navPanel = new QWidget(ButtonBar());
    int navLeft = 0;
    // Makes a navigation button with a fixed sequence: store the editor text at the old position,
    // move, redraw, and empty the search field. The move function is captured by value, because
    // the click comes long after this lambda has returned.
    const auto nav = [&](const QString &caption, bool repeat, std::function<bool()> move) {
        QToolButton *button = repeat ? AddRepeatButton(Venster, m_navPanel, caption, 25, 25, navLeft)
                                     : AddSpeedButton(Venster, m_navPanel, caption, 25, 25, navLeft);
        button->show();
        connect(button, &QToolButton::clicked, this, [this, move] {
            TakeEditorText();
            Guarded(move);
            AfterMove(true);
            m_search->clear();
        });
        return button;
    };
    nav(QStringLiteral("|<"), false, [this] { return m_lines->GoFirst(); });
    nav(QStringLiteral("<<"), true, [this] { return m_lines->PageUp(); });
    nav(QStringLiteral("<"), true, [this] { return m_lines->LineUp(); });
    nav(QStringLiteral(">"), true, [this] { return m_lines->LineDown(); });
    nav(QStringLiteral(">>"), true, [this] { return m_lines->PageDown(); });
    nav(QStringLiteral(">|"), false, [this] { return m_lines->GoLast(); });
    // A disabled button without caption, 8 pixels wide, separates the line buttons from the column
    // buttons.
    AddSpeedButton(Venster, m_navPanel, QString(), 8, 25, navLeft)->setEnabled(false);
    nav(QStringLiteral("←"), true, [this] { return m_lines->ColumnLeft(); });
    nav(QStringLiteral("→"), true, [this] { return m_lines->ColumnRight(); });
    m_navPanel->resize(navLeft, 27);
    m_navPanel->show();
}

// Sets the table, colours and measures for the build that follows. The kind chooses the buttons: 1
// shows save, 2 shows delete, 3 shows both, and another value shows neither. A colour scheme other
// than 0 selects the second colour set.
void TSpcTbl::Initialise(QWidget *maker, int tableId, TSpcTblDone onDone, int visibleRows, int headerRows, int kind,
    const QString &caption, int colourScheme)
{
    Maker = maker;
    m_lines->TableId = tableId;
    m_lines->TableName = TrimRightSpaces(TableNameOf(tableId));
    m_lines->VisibleRows = visibleRows;
    m_headerRows = headerRows;
    m_onDone = std::move(onDone);
    m_kindButtons = kind;
    m_colourScheme = colourScheme;
    m_colours = BrowseColourSets[colourScheme == 0 ? 0 : 1];
    QPalette editor = m_editor->palette();
    editor.setColor(QPalette::Base, ToQColor(m_colours.editors.background));
    editor.setColor(QPalette::Text, ToQColor(m_colours.editors.text));
    m_editor->setPalette(editor);
    m_saveButton->setVisible(kind == 1 || kind == 3);
    m_deleteButton->setVisible(kind == 2 || kind == 3);
    if (Venster)
        Venster->setWindowTitle(caption);
    const QFontMetrics metrics(WorkPanel()->font());
    m_widthB = metrics.horizontalAdvance(QLatin1Char('B'));
    m_widthK = metrics.horizontalAdvance(QLatin1Char('K'));
    // One and a half times the font height, less one pixel, rounded to the nearest whole pixel: a
    // height of 15 gives 21.5 and so 22.
    m_gridRowHeight = int(metrics.height() * 1.5 - 1 + 0.5);
}

// The first column is one pixel wider than its picture asks for. The layout and the split both
// measure through this method, so they agree on that pixel.
int TSpcTbl::ColumnPixelWidth(int column) const
{
    const int width = PicturePixelWidth(
        m_lines->ColumnPicture.value(column), m_lines->ColumnCharacters(column), m_widthB, m_widthK);
    return column == 0 ? width + 1 : width;
}

// Returns null for a position outside the grid, also before the cells are made. Negative values
// are tested before the conversion to an unsigned type, where they would turn into large numbers.
QLabel *TSpcTbl::CellLabel(int column, int row) const
{
    if (row < 0 || std::size_t(row) >= m_cells.size() || column < 0
        || std::size_t(column) >= m_cells[std::size_t(row)].size())
        return nullptr;
    return m_cells[std::size_t(row)][std::size_t(column)];
}

// Replaces all labels, so pointers to old cells are invalid afterwards. There are VisibleRows + 2
// rows: with 10 visible rows, row 0 holds the captions, rows 1 to 10 the records and row 11 closes
// the grid. The new labels are empty and have no position until LayoutCells and RedrawCells have
// run.
void TSpcTbl::CreateCells()
{
    for (auto &row : m_cells)
        for (QLabel *cell : row)
            delete cell;
    m_cells.assign(std::size_t(m_lines->VisibleRows + 2), {});
    for (int row = 0; row <= m_lines->VisibleRows + 1; ++row) {
        for (int column = 0; column < m_lines->ColumnCount; ++column) {
            auto *cell = new QLabel(column < m_lines->FrozenColumns ? m_frozen : m_scrolled);
            cell->setFrameShape(QFrame::Box);
            cell->setFrameShadow(QFrame::Plain);
            cell->setAutoFillBackground(true);
            // The caption and closing rows and the read-only columns in the
            // cell colour, the others in the editable colour. The frame is
            // drawn in the text colour, which is the lines colour of both
            // sets.
            const bool header = row == 0 || row > m_lines->VisibleRows;
            const ColourQuad &colours = m_colours.cells;
            QPalette palette = cell->palette();
            palette.setColor(QPalette::Window,
                ToQColor(header || m_lines->ColumnReadOnly(column) ? colours.background : colours.secondBackground));
            palette.setColor(QPalette::WindowText, ToQColor(colours.text));
            cell->setPalette(palette);
            cell->installEventFilter(this);
            // FilterEvent reads the cell's position back from these properties, and recognises a
            // grid cell by the presence of gridRow.
            cell->setProperty("gridColumn", column);
            cell->setProperty("gridRow", row);
            m_cells[std::size_t(row)].push_back(cell);
        }
    }
}

// Positions the existing labels, with a separate running x for the fixed and the scrolling part,
// each starting at 0 in its own parent. It runs again after the split has moved, so a label may
// change parent here. It ends with the scroller back at its start.
void TSpcTbl::LayoutCells()
{
    int x = 0;
    int scrolledX = 0;
    for (int column = 0; column < m_lines->ColumnCount; ++column) {
        // Columns past ShownColumns are hidden, except the last one. With 8 columns of which 5 are
        // shown, columns 5 and 6 disappear and column 7 stays. A hidden column takes no width.
        const bool hidden = column >= m_lines->ShownColumns && column < m_lines->ColumnCount - 1;
        const int width = ColumnPixelWidth(column);
        const bool frozen = column < m_lines->FrozenColumns;
        for (int row = 0; row <= m_lines->VisibleRows + 1; ++row) {
            QLabel *cell = CellLabel(column, row);
            // setParent hides a widget, so the visibility has to be set after it.
            cell->setParent(frozen ? m_frozen : m_scrolled);
            cell->setGeometry(frozen ? x : scrolledX, row * m_gridRowHeight, width, m_gridRowHeight);
            cell->setVisible(!hidden);
            cell->setAlignment(
                (PictureRightAligned(m_lines->ColumnPicture.value(column)) ? Qt::AlignRight : Qt::AlignLeft)
                | Qt::AlignVCenter);
        }
        if (hidden)
            continue;
        if (frozen)
            x += width;
        else
            scrolledX += width;
    }
    m_frozenWidth = x;
    const int gridHeight = (m_lines->VisibleRows + 2) * m_gridRowHeight;
    m_frozen->setGeometry(0, m_gridTop, m_frozenWidth, gridHeight);
    m_scrolled->resize(std::max(1, scrolledX), gridHeight);
    m_scroller->Top = m_gridTop;
    m_scroller->OverlapHeight = gridHeight;
    m_scroller->LeftWhenPlain = m_frozenWidth;
    // The two limits are applied in this order so that the width of the fixed part wins when it is
    // narrower than the strip.
    m_scroller->LeftWhenOverlapped = std::max(m_scroller->LeftWhenOverlapped, kStripWidth);
    m_scroller->LeftWhenOverlapped = std::min(m_scroller->LeftWhenOverlapped, m_frozenWidth);
    m_scroller->Width = std::max(m_frozenWidth + 20, WorkPanel()->width());
    // Adds room for the horizontal bar below the rows, so that it does not cover the closing row.
    // UpdateSplit keeps this height.
    m_scroller->resize(m_scroller->width(), gridHeight + m_scroller->horizontalScrollBar()->sizeHint().height());
    m_scroller->horizontalScrollBar()->setValue(0);
    // Called explicitly, because setValue emits no signal when the bar already stood at 0.
    m_scroller->UpdateSplit();
    m_frozen->show();
    m_scroller->show();
}

// Builds and shows the grid for the columns defined in the lines; call it after Initialise. With
// fewer than two columns it returns false before creating anything, since the split needs a column
// on each side. The given position is shifted where needed to keep the window inside the main
// window.
bool TSpcTbl::BuildWindow(int left, int top)
{
    if (m_lines->ColumnCount < 2)
        return false;
    m_lines->CreateRows();
    m_gridTop = m_headerRows * m_gridRowHeight;
    for (int i = 0; i < 3; ++i) {
        auto *label = new TLftRgtLabel(WorkPanel());
        // Three header lines at two thirds of a row height apart, starting two and a half rows
        // above the grid. With a row height of 24 and the grid at 96 they come at y = 36, 52 and
        // 68.
        label->setGeometry(
            4, m_gridTop - int(2.5 * m_gridRowHeight) + i * m_gridRowHeight * 2 / 3, 400, m_gridRowHeight);
        label->show();
        m_headers.push_back(label);
    }
    CreateCells();
    // This first layout yields the widths of the fixed and the scrolling part, from which the
    // window size is computed below.
    LayoutCells();
    m_search->setGeometry(60, m_gridTop - int(2.5 * m_gridRowHeight) + m_gridRowHeight, 18 * m_widthB, m_gridRowHeight);
    m_search->show();
    m_indexPanel->setGeometry(
        m_search->geometry().right() + 4, m_search->y() - 3, std::max(190, m_indexPanel->width()), 24);
    m_indexPanel->show();
    // The header labels are texts under the controls: the search field and
    // the index buttons lie over them and take the clicks.
    for (TLftRgtLabel *label : m_headers) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->lower();
    }
    m_search->raise();
    m_indexPanel->raise();
    for (int column = 0; column < m_lines->ColumnCount; ++column) {
        CellLabel(column, 0)->setText(m_lines->ColumnCaption.value(column));
        CellLabel(column, 0)->setToolTip(m_lines->ColumnHint.value(column));
    }
    // The window: the columns' width plus the frame, within the main window.
    QWidget *area = Eignr ? static_cast<QWidget *>(TAlgChldVen::MdiAreaOf(Eignr)) : nullptr;
    const QSize client = area ? area->size() : QSize(1200, 900);
    int scrolledWidth = m_scrolled->width();
    int width = std::min(client.width(), m_frozenWidth + scrolledWidth + 6 + 12);
    width = std::min(client.width(), std::max(width, m_navPanel->width() + 180));
    const int height = std::min(client.height(), m_gridTop + (m_lines->VisibleRows + 2) * m_gridRowHeight + 110);
    left = std::max(0, std::min(left, client.width() - width));
    top = std::max(0, std::min(top, client.height() - height));
    if (Venster) {
        Venster->resize(width, height);
        Venster->move(left, top);
    }
    m_navPanel->move(std::max(0, width - m_navPanel->width() - 20), 0);
    // Serves the 30% computed below; the LayoutCells call that follows sets Width again from the
    // width of the work panel.
    m_scroller->Width = width - 12;
    // The split starts at 30% of the scroller's right edge.
    m_scroller->LeftWhenOverlapped = std::max(kStripWidth, std::min(m_frozenWidth, int(0.3 * m_scroller->Width)));
    LayoutCells();
    WatchButtons();
    // The grid lives on the work panel: it takes the wait text's place.
    ShowWorkPanel();
    ShowAsMdiChild();
    m_lines->CurrentColumn = 0;
    // Row 0 holds the captions, so the first record line is 1.
    m_lines->CurrentRow = 1;
    return true;
}

// Installs the filter that leads to ButtonReleased on the buttons present in the window at this
// moment. Buttons added later need another call; the property makes that call pass over those
// already done.
void TSpcTbl::WatchButtons()
{
    if (!Venster)
        return;
    for (QAbstractButton *button : Venster->findChildren<QAbstractButton *>()) {
        if (!button->property("spcTblWatched").toBool()) {
            button->setProperty("spcTblWatched", true);
            button->installEventFilter(this);
        }
    }
}

// Runs from the event filter, before the button itself handles the release, so the search field is
// already empty and the editor back in place when the click handler starts. A button that took the
// focus gives it back to the editor.
void TSpcTbl::ButtonReleased(QAbstractButton *button)
{
    m_search->clear();
    if (button->hasFocus())
        ShowEditor();
}

void TSpcTbl::FormActivate()
{
    if (ButtonBar())
        ButtonBar()->show();
    if (StatusLine() && !m_cells.empty())
        StatusLine()->setText(m_lines->ColumnHint.value(m_lines->CurrentColumn));
    ActivationHook();
}

// Auto scroll stops here, so that a held mouse button does not keep moving records in a window
// that is no longer active.
void TSpcTbl::FormDeactivate()
{
    StopAutoScroll();
    if (ButtonBar())
        ButtonBar()->hide();
    if (StatusLine())
        StatusLine()->clear();
}

void TSpcTbl::ActivationHook()
{
    // The close is posted: the helper may be the window whose closing
    // activated this one.
    if (IsOwnHelper(Helper))
        QMetaObject::invokeMethod(Helper.data(), &QWidget::close, Qt::QueuedConnection);
    Helper = nullptr;
}

// The number is requested at first use and kept. While it is 0 no lock number was handed out, and
// ReleaseLocksOnClose has nothing to release.
int TSpcTbl::LockWindowId()
{
    if (m_lockWindowId == 0)
        m_lockWindowId = NewLockWindowId();
    return m_lockWindowId;
}

// Rebuilds the labels for a new set of columns and fills the captions again. The record rows stay
// blank until RedrawCells is called.
void TSpcTbl::RelayoutColumns()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CreateCells();
    LayoutCells();
    for (int column = 0; column < m_lines->ColumnCount; ++column) {
        CellLabel(column, 0)->setText(m_lines->ColumnCaption.value(column));
        CellLabel(column, 0)->setToolTip(m_lines->ColumnHint.value(column));
    }
    QApplication::restoreOverrideCursor();
}

void TSpcTbl::RedrawCells()
{
    for (int row = 1; row <= m_lines->VisibleRows; ++row)
        for (int column = 0; column < m_lines->ColumnCount; ++column)
            if (QLabel *cell = CellLabel(column, row))
                cell->setText(m_lines->StoredText(column, row));
}

// Moves the split to the column in which x falls. With shown columns of 100, 80, 120 and 60 pixels
// and x = 150, the boundary passes 100 and stops at 180, so two columns are fixed and the scrolled
// grid starts at 150.
void TSpcTbl::DropSplit(int x)
{
    TakeEditorText();
    m_scroller->horizontalScrollBar()->setValue(0);
    // Kept at least one row height inside the grid; at least one column
    // frozen and one scrolling.
    const int shownWidth = [this] {
        int total = 0;
        for (int column = 0; column < m_lines->ShownColumns; ++column)
            total += ColumnPixelWidth(column);
        return total;
    }();
    x = std::max(m_gridRowHeight, std::min(x, shownWidth - m_gridRowHeight));
    int boundary = 0;
    int frozen = 0;
    while (frozen < m_lines->ShownColumns && boundary < x) {
        boundary += ColumnPixelWidth(frozen);
        ++frozen;
    }
    // A drop in the last column would fix all the columns. In the example of 100, 80, 120 and 60
    // pixels, x = 336 counts to 4 and is brought back to 3.
    frozen = std::max(1, std::min(frozen, m_lines->ShownColumns - 1));
    m_lines->FrozenColumns = frozen;
    m_scroller->LeftWhenOverlapped = std::max(kStripWidth, x);
    LayoutCells();
    // Limited again, because LayoutCells has only now determined the width of the new fixed part.
    // In the case of x = 336 that width is 300, and the split ends there.
    m_scroller->LeftWhenOverlapped = std::min(std::max(kStripWidth, x), m_frozenWidth);
    m_scroller->UpdateSplit();
    ShowEditor();
}

// Lays the editor over the current cell and loads the stored text, without taking the focus; the
// search depends on that. Whatever was in the editor is overwritten, so TakeEditorText has to come
// first if it must be kept.
void TSpcTbl::PlaceEditor()
{
    const int column = m_lines->CurrentColumn;
    const int row = m_lines->CurrentRow;
    QLabel *cell = CellLabel(column, row);
    if (cell == nullptr)
        return;
    // The editor gets the cell's parent, so that the cell's geometry applies to it unchanged and
    // it scrolls along. Changing the parent hides it, hence the show below.
    m_editor->setParent(cell->parentWidget());
    m_editor->setGeometry(cell->geometry());
    const QString picture = m_lines->ColumnPicture.value(column);
    m_editor->setAlignment(PictureRightAligned(picture) ? Qt::AlignRight : Qt::AlignLeft);
    m_editor->setReadOnly(false);
    QString text = m_lines->StoredText(column, row);
    if (PictureRightAligned(picture))
        text = text.trimmed();
    m_editor->setText(text);
    m_editor->show();
    m_editor->raise();
    // Fixed cells are not inside the scroll area and need no scrolling. For the others the scroll
    // can set off UpdateSplit through the bar's signal.
    if (column >= m_lines->FrozenColumns)
        m_scroller->ensureWidgetVisible(cell, 0, 0);
}

void TSpcTbl::ShowEditor()
{
    m_searchActive = false;
    m_escOnce = false;
    PlaceEditor();
    m_editor->setFocus();
    if (StatusLine())
        StatusLine()->setText(m_lines->ColumnHint.value(m_lines->CurrentColumn));
}

// Stores the text under the current line and column, so it must run before anything that changes
// either of them. Afterwards the text would end up in another cell.
void TSpcTbl::TakeEditorText()
{
    if (m_editor->isVisible() || m_lines->Changed)
        m_lines->SetCellText(m_lines->CurrentColumn, m_lines->CurrentRow, m_editor->text());
}

// The result of the move is not used: after a refused move the cells are also redrawn and the
// focus returns to the editor.
void TSpcTbl::AfterMove(bool)
{
    RedrawCells();
    ShowEditor();
}

void TSpcTbl::SaveRecord()
{
    m_lines->ClearLine(m_lines->VisibleRows + 2);
    m_lines->Changed = false;
}

// By default no cell has an action of its own. The false makes Tab return to the editor; with
// true, HandleEditorKey leaves the focus to the action.
bool TSpcTbl::CellAction(int, int, int) { return false; }

void TSpcTbl::ActivateSearch()
{
    m_searchActive = true;
    m_search->clear();
    m_search->setFocus();
}

void TSpcTbl::LeaveSearch()
{
    m_searchActive = false;
    ShowEditor();
}

// Escape works in two steps: from a cell it goes to the search field, and from there it closes the
// window. The cell text is stored before the search field takes over.
void TSpcTbl::EscapePressed()
{
    if (m_searchActive) {
        RequestClose();
        return;
    }
    TakeEditorText();
    ActivateSearch();
}

void TSpcTbl::RequestClose()
{
    m_closeRequested = true;
    if (Venster)
        Venster->close();
}

// The steps stop at the first refusal: a cell that may not be left, or a user who does not confirm
// changed data, leads back to the editor. Once saved, onDone gets the code before the window is
// asked to close.
void TSpcTbl::SaveAndClose(int code)
{
    TakeEditorText();
    // Read after TakeEditorText, so that the text still in the editor counts as well.
    const bool changed = m_lines->Changed;
    int column = 0;
    int row = 0;
    if (!m_lines->LeaveCell(m_lines->CurrentColumn, m_lines->CurrentRow, column, row)) {
        m_lines->Beep();
        ShowEditor();
        return;
    }
    if (changed && ConfirmDataCorrect(Venster.data()) != kChoiceFirst) {
        ShowEditor();
        return;
    }
    // Clears Changed, so that MayClose asks no question about the record just handled.
    SaveRecord();
    if (m_onDone)
        m_onDone(Venster.data(), code);
    RequestClose();
}

// Three outcomes: the first choice deletes, reports code 2 and closes; the second closes without
// deleting; any other answer returns to the editor with the window open.
void TSpcTbl::DeleteAndClose()
{
    const int answer
        = AskYesNo(Venster.data(), 2, QString(), QStringLiteral("Deze Gegevens echt laten vervallen ?"), 2);
    if (answer == kChoiceFirst) {
        DeleteRecord();
        if (m_onDone)
            m_onDone(Venster.data(), 2);
        RequestClose();
    } else if (answer == kChoiceSecond) {
        RequestClose();
    } else {
        ShowEditor();
    }
}

// Asks nothing when there are no changes or no visible save button. The second choice gives up the
// changes and lets the window close. Any other answer keeps the window open and saves nothing
// here: the user goes on in the grid and saves from there.
bool TSpcTbl::MayClose()
{
    if (!m_lines->Changed || !m_saveButton->isVisible())
        return true;
    const QString heading
        = QCoreApplication::applicationName() + QStringLiteral("-") + (Venster ? Venster->windowTitle() : QString());
    if (AskYesNo(Venster.data(), 3, heading, QStringLiteral("Wilt U Wijzigingen Bewaren ?"), 0) == kChoiceSecond)
        return true;
    if (Venster)
        BringChildWindowToFront(Venster.data());
    m_closeRequested = false;
    return false;
}

void TSpcTbl::ReleaseLocksOnClose()
{
    if (m_lockWindowId != 0)
        LockTableItem(m_lockWindowId, QString(), kLockReleaseAll, false);
}

// The timer stops first, so that no records scroll by behind the question. The locks are released
// after MayClose has agreed; a refused close keeps them, since the editing goes on.
bool TSpcTbl::FormCloseQuery()
{
    StopAutoScroll();
    if (!MayClose())
        return false;
    Maker = nullptr;
    ReleaseLocksOnClose();
    return true;
}

// ---- keys ----

bool TSpcTbl::Guarded(const std::function<bool()> &step)
{
    // True means that the step ran without an exception, not that it returned true; its own result
    // is dropped. A caller that needs it captures a variable, as the search does. After an
    // exception the change mark is cleared, the message shown, and a table that is still in an
    // edit state is cancelled.
    try {
        step();
        return true;
    } catch (const std::exception &error) {
        m_lines->Changed = false;
        table_messages::ShowGlyphMessage(3, QStringLiteral("Gegevens konden niet bewaard worden"),
            QStringList { QString::fromUtf8(error.what()) }, 0);
        if (m_lines->Table() != nullptr && m_lines->Table()->Active()
            && m_lines->Table()->State() != plonix::dbase::CursorState::Browse)
            m_lines->Table()->Cancel();
        return false;
    }
}

// Returns true when the key is dealt with and false when the line edit should process it itself.
// The keys that move first store the editor text, because the move changes the position it belongs
// to.
bool TSpcTbl::HandleEditorKey(QKeyEvent *event)
{
    TFreeGridLines &lines = *m_lines;
    const QString picture = lines.ColumnPicture.value(lines.CurrentColumn);
    const auto move = [this](bool moved) { AfterMove(moved); };
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (PictureReadOnly(picture)) {
            lines.Beep();
            return true;
        }
        lines.Changed = true;
        return false;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        TakeEditorText();
        if (!CellAction(lines.CurrentColumn, lines.CurrentRow, 2))
            ShowEditor();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        TakeEditorText();
        if (ctrl) {
            move(lines.OpenLineForNewRecord());
            return true;
        }
        move(lines.EnterPressed());
        return true;
    case Qt::Key_Escape:
        EscapePressed();
        return true;
    case Qt::Key_PageUp:
        TakeEditorText();
        move(lines.PageUp());
        return true;
    case Qt::Key_PageDown:
        TakeEditorText();
        move(lines.PageDown());
        return true;
    case Qt::Key_Home:
        TakeEditorText();
        move(lines.GoFirst());
        return true;
    case Qt::Key_End:
        TakeEditorText();
        move(lines.GoLast());
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // In insert mode the arrows move the caret within the text; in overwrite mode they go to
        // the neighbouring column.
        if (lines.InsertMode)
            return false;
        TakeEditorText();
        move(event->key() == Qt::Key_Left ? lines.ColumnLeft() : lines.ColumnRight());
        return true;
    case Qt::Key_Up:
        TakeEditorText();
        move(lines.LineUp());
        return true;
    case Qt::Key_Down:
        TakeEditorText();
        move(lines.LineDown());
        return true;
    case Qt::Key_Insert:
        lines.InsertMode = !lines.InsertMode;
        return true;
    case Qt::Key_F7:
        if (m_saveButton->isVisible())
            SaveAndClose(1);
        return true;
    default:
        break;
    }
    // Keys without a printable character, such as control combinations, are left to the line edit.
    const QString typed = event->text();
    if (typed.isEmpty() || !typed.at(0).isPrint())
        return false;
    // In overwrite mode the next character is selected and the caret stands behind it, so the
    // start of the selection is the place to type.
    const int caret = m_editor->hasSelectedText() ? m_editor->selectionStart() : m_editor->cursorPosition();
    if (!lines.AcceptChar(typed.at(0), caret))
        return true;
    const QChar c = PictureUpperCase(picture) ? typed.at(0).toUpper() : typed.at(0);
    QString text = m_editor->text();
    const int width = lines.ColumnWidth.at(std::size_t(lines.CurrentColumn));
    // Insert mode drops the last character of a full cell to make room: with width 5, typing X at
    // position 2 in ABCDE gives ABXCD. Overwrite mode replaces instead and gives ABXDE.
    if (lines.InsertMode) {
        if (text.size() >= width)
            text.chop(1);
        text.insert(caret, c);
    } else {
        text = text.leftJustified(caret, QLatin1Char(' '));
        if (caret < text.size())
            text[caret] = c;
        else
            text.append(c);
    }
    m_editor->setText(text);
    m_editor->setCursorPosition(caret + 1);
    // Selects the character that the next key will replace. In the overwrite example this is the D
    // at position 3.
    if (!lines.InsertMode && caret + 1 < text.size())
        m_editor->setSelection(caret + 1, 1);
    return true;
}

bool TSpcTbl::HandleSearchKey(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        LeaveSearch();
        return true;
    case Qt::Key_Escape:
        RequestClose();
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // The editor is placed over the current cell first, because HandleEditorKey stores the
        // editor text before it moves. The same key then acts as if it was typed in the grid.
        LeaveSearch();
        return HandleEditorKey(event);
    // Swallowed, so that these keys neither edit the search text nor start a save from the search
    // field.
    case Qt::Key_Insert:
    case Qt::Key_Delete:
    case Qt::Key_F7:
        return true;
    default:
        return false;
    }
}

// Exceptions are caught here, because they may not travel through Qt's event handling. An event
// whose handling failed counts as handled and goes no further.
bool TSpcTbl::eventFilter(QObject *watched, QEvent *event)
{
    bool handled = false;
    if (Guarded([&] { return handled = FilterEvent(watched, event); }))
        return handled;
    return true;
}

// Receives the events of the editor, the search field, the cell labels and the watched buttons. A
// button's release is passed on with false, since the button would otherwise give no click.
bool TSpcTbl::FilterEvent(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == m_editor)
            return HandleEditorKey(key);
        if (watched == m_search)
            return HandleSearchKey(key);
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        if (auto *button = qobject_cast<QAbstractButton *>(watched)) {
            ButtonReleased(button);
            return false;
        }
    }
    // No return here: the press has to reach the line edit too, which places the caret and takes
    // the focus.
    if (watched == m_search && event->type() == QEvent::MouseButtonPress) {
        TakeEditorText();
        m_searchActive = true;
        m_search->clear();
    }
    if (event->type() == QEvent::MouseMove) {
        auto *cell = qobject_cast<QLabel *>(watched);
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (cell != nullptr && cell->property("gridRow").isValid() && (mouse->buttons() & Qt::LeftButton)) {
            // While the button is held, Qt sends the moves to the label that was pressed, not to
            // the one under the pointer. The global position is therefore used to find out where
            // the pointer is.
            FollowPointer(mouse->globalPosition().toPoint());
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
        auto *cell = qobject_cast<QLabel *>(watched);
        if (cell != nullptr && cell->property("gridRow").isValid()) {
            if (event->type() == QEvent::MouseButtonRelease) {
                StopAutoScroll();
                return true;
            }
            const int row = cell->property("gridRow").toInt();
            const int column = cell->property("gridColumn").toInt();
            TakeEditorText();
            // The caption row and the closing row act as scroll buttons: one line at once, then
            // more by the timer while the button stays down.
            if (row == 0) {
                AfterMove(m_lines->LineUp());
                StartAutoScroll(-1);
            } else if (row > m_lines->VisibleRows) {
                AfterMove(m_lines->LineDown());
                StartAutoScroll(+1);
            } else {
                AfterMove(m_lines->MoveTo(column, row));
            }
            return true;
        }
    }
    return TAlgWrkr::eventFilter(watched, event);
}

// Lets the current cell follow a drag, at most one step for each mouse move. Above or below the
// record rows it makes one step and leaves the rest to the timer; inside them it stops the timer
// and moves towards the pointer, lines before columns.
void TSpcTbl::FollowPointer(QPoint global)
{
    QLabel *current = CellLabel(m_lines->CurrentColumn, m_lines->CurrentRow);
    QLabel *first = CellLabel(0, 1);
    QLabel *last = CellLabel(0, m_lines->VisibleRows);
    if (current == nullptr || first == nullptr || last == nullptr)
        return;
    // The pointer must pass an edge by a fifth of a row before the line changes, 4 pixels for a
    // row of 24, which prevents jumping to and fro on the border.
    const int margin = m_gridRowHeight / 5;
    const QRect cell(current->mapToGlobal(QPoint(0, 0)), current->size());
    const int top = first->mapToGlobal(QPoint(0, 0)).y();
    const int bottom = last->mapToGlobal(QPoint(0, last->height())).y();
    TakeEditorText();
    if (global.y() < top - margin) {
        // The first step is made once for each direction. Further moves out there would otherwise
        // add lines and restart the timer at its slow pace.
        if (m_autoDirection != -1) {
            AfterMove(m_lines->LineUp());
            StartAutoScroll(-1);
        }
    } else if (global.y() > bottom + margin) {
        if (m_autoDirection != 1) {
            AfterMove(m_lines->LineDown());
            StartAutoScroll(+1);
        }
    } else {
        StopAutoScroll();
        if (global.y() < cell.top() - margin)
            AfterMove(m_lines->MoveTo(m_lines->CurrentColumn, m_lines->CurrentRow - 1));
        else if (global.y() > cell.bottom() + margin)
            AfterMove(m_lines->MoveTo(m_lines->CurrentColumn, m_lines->CurrentRow + 1));
        else if (global.x() < cell.left())
            AfterMove(m_lines->CurrentColumn > 0 && m_lines->MoveTo(m_lines->CurrentColumn - 1, m_lines->CurrentRow));
        else if (global.x() > cell.right())
            AfterMove(m_lines->MoveTo(m_lines->CurrentColumn + 1, m_lines->CurrentRow));
    }
}

// Each start begins again at 200 ms, also when the timer was already running in the other
// direction.
void TSpcTbl::StartAutoScroll(int direction)
{
    m_autoDirection = direction;
    m_autoInterval = 200;
    m_autoScroll->start(m_autoInterval);
}

void TSpcTbl::StopAutoScroll()
{
    m_autoScroll->stop();
    m_autoDirection = 0;
}

// Makes one step and shortens the wait by 20 ms, so after eight steps the interval has gone from
// 200 to 40. The mouse button is checked at every step, because its release may have gone to
// another widget.
void TSpcTbl::AutoScrollStep()
{
    if (!(QApplication::mouseButtons() & Qt::LeftButton) || m_autoDirection == 0) {
        StopAutoScroll();
        return;
    }
    AfterMove(m_autoDirection < 0 ? m_lines->LineUp() : m_lines->LineDown());
    // Faster each time, down to 40 ms.
    m_autoInterval = std::max(40, m_autoInterval - 20);
    m_autoScroll->start(m_autoInterval);
}
