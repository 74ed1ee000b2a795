/*
 * Turns the record search window into a multiple selection: the base TRcdZkr supplies the rows and
 * the search box, while a TRecordSelectionRows keeps the marks and the current row. The
 * constructors start everything through Open; RowsReady makes the selection that StartRows then
 * uses unchecked. Toggles by key, button or mouse change the selection first and then redraw
 * through ShowRows and ShowCurrentRow. Choose hands over the whole selection table instead of one
 * record. The openers at the end start the window on the first key already selected.
 */
#include "windows/ui/record_selection.h"

#include "core/globals.h"
#include "core/interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tables/temp_tables.h"
#include "core/ui/ui_support.h"
#include "windows/record_selection.h"
#include "windows/search_rows.h"
#include "windows/ui/child_window.h"
#include "windows/ui/search_row_controls.h"
#include "windows/ui/edit_class_registry.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/record_edit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace {

TAlgZkr::Colours ColoursOf(const ColourQuad &quad)
{
    return {ToQColor(quad.background), ToQColor(quad.text)};
}

}  // namespace

// The given table is stored in the initialiser list because RowsReady passes it on. Open is called
// in this body, as virtual calls made during the base constructor would not reach the overrides of
// this class.
TRcdSlr::TRcdSlr(TAlgChldVen *owner, QWidget *maker, int tableNr, int top, int tag, const QString &startText,
                 int returnFieldNr, std::span<const QString> keyValues, int indexNr,
                 std::span<const quint16> switches, TChoiceCallback onChosen, TRcSlTb *selectionTable)
    : TRcdZkr(owner, maker, tag, returnFieldNr, std::move(onChosen)), m_givenTable(selectionTable)
{
    // A null filter value with field 0 means no filter.
    Open(tableNr, top, startText, keyValues, indexNr, switches, nullptr, 0);
}

// The filtered form sets m_filtered before Open runs, since Setup reads it to choose the row
// count. The base gets 0 as return field.
TRcdSlr::TRcdSlr(TAlgChldVen *owner, QWidget *maker, int tableNr, int top, int tag, const QString &startText,
                 std::span<const QString> keyValues, int indexNr, std::span<const quint16> switches,
                 TChoiceCallback onChosen, TRcSlTb *selectionTable, const QString &filterValue, int filterField)
    : TRcdZkr(owner, maker, tag, 0, std::move(onChosen)), m_givenTable(selectionTable), m_filtered(true)
{
    Open(tableNr, top, startText, keyValues, indexNr, switches, &filterValue, filterField);
}

// The marks read the search's rows: they go first.
TRcdSlr::~TRcdSlr() = default;

// The unnamed int is the return field: it is accepted so the opener can pass the same arguments as
// for TRcdSlr, and then dropped. The window has already been opened by the base constructor when
// this body is reached, so an override added here would not take part in opening.
TRcdFSlr::TRcdFSlr(TAlgChldVen *owner, QWidget *maker, int tableNr, int top, int tag, const QString &startText,
                   int, std::span<const QString> keyValues, int indexNr, std::span<const quint16> switches,
                   TChoiceCallback onChosen, TRcSlTb *selectionTable, const QString &filterValue, int filterField)
    : TRcdSlr(owner, maker, tableNr, top, tag, startText, keyValues, indexNr, switches, std::move(onChosen),
              selectionTable, filterValue, filterField)
{
}

bool TRcdSlr::Setup(TSearchDefinition &definition, std::span<const quint16> switches)
{
    // The record window opens for a new record (1) or a delete (2); a
    // selection has no extra line.
    definition.editKind = 1;
    definition.deleteKind = 2;
    definition.extraLineFields.clear();
    // The definition has to be changed before this call hands it to the base. When the base
    // refuses, the rows, colours and status line of the selection are left unset.
    if (!TRcdZkr::Setup(definition, switches)) {
        return false;
    }
    // Ten rows; a filtered selection shows the rows the dictionary asks for
    // as a search does (when they fit the screen).
    m_rowCount = TRecordSelectionRows::kRowCount;
    if (m_filtered) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        // Without a primary screen a height of 600 is assumed.
        m_rowCount = SearchRowCount(m_wantedRows, screen != nullptr ? screen->geometry().height() : 600,
                                    m_searchRowHeight, TRecordSelectionRows::kRowCount);
    }
    m_digitColumns = true;
    m_caption = QStringLiteral("Selecteer ") + definition.caption;
    m_rowColours = ColoursOf(SelectionRowColours);
    // The current row gets the same colours as the others, so colour tells only marked from
    // unmarked; ShowCurrentRow makes the current row stand out through IsCurrent.
    m_currentRowColours = m_rowColours;
    m_markedRowColours = ColoursOf(SelectionMarkedColours);
    m_markedCurrentRowColours = m_markedRowColours;
    m_headerColours = {ToQColor(SelectionRowColours.background), QColor(0, 0, 255)};
    m_windowColours = ColoursOf(SelectionWindowColours);
    ApplyWindowColours();
    m_statusLine->setText(QStringLiteral("[Tab] = ") + QStringLiteral("Selecteer Wel / Niet"));
    m_statusLine->show();
    return true;
}

bool TRcdSlr::RowsReady()
{
    bool ok = false;
    // The search rows and the table are dereferenced here, so both must exist by now. Failure
    // comes back through ok; the object is then dropped, and the null checks elsewhere treat the
    // window as having no selection.
    m_selection = std::make_unique<TRecordSelectionRows>(nullptr, *SearchRows(), *Table(), m_tableNr, m_givenTable, ok);
    if (!ok) {
        m_selection.reset();
        Fail(QString());  // the selection table has said why
        return false;
    }
    return true;
}

// Needs a successful RowsReady: m_selection is not tested here.
void TRcdSlr::StartRows(int indexNr, const QString &startText, std::span<const QString> keyValues)
{
    m_selection->Start(indexNr, startText, keyValues, m_startAtEnd);
}

void TRcdSlr::ShowRows()
{
    if (m_selection) {
        // The marks are renewed before the base shows the rows, because RowMarked answers from
        // them.
        m_selection->UpdateMarks();
    }
    TRcdZkr::ShowRows();
}

bool TRcdSlr::RowMarked(int row) const
{
    return m_selection && m_selection->Marked(row);
}

void TRcdSlr::ShowCurrentRow(int row)
{
    TRcdZkr::ShowCurrentRow(row);
    // The current row shows between dotted lines in its own colours.
    if (TZkRgl *control = Row(row)) {
        control->IsCurrent = true;
        control->update();
    }
}

void TRcdSlr::AddSelectButtons()
{
    // With a row height of 20 the buttons are 24 wide with an icon of 16; headers, extra line and
    // rows shift 24 to the right, and the panel's minimum width grows by 24. A second call would
    // shift everything again.
    const QIcon glyph = m_workPanel->style()->standardIcon(QStyle::SP_DialogApplyButton);
    const int side = m_searchRowHeight;
    const int width = side + 4;
    // The rows move right to make room for the buttons in front of them.
    for (QWidget *control : std::initializer_list<QWidget *>{m_header, m_extraHeader, m_extraLine}) {
        if (control != nullptr) {
            control->move(control->x() + width, control->y());
        }
    }
    for (int row = 1; row <= m_rowCount; ++row) {
        TZkRgl *control = Row(row);
        control->move(control->x() + width, control->y());
        auto *button = new QToolButton(m_workPanel);
        button->setIcon(glyph);
        button->setIconSize(QSize(side - 4, side - 4));
        button->setAutoRaise(true);
        // A click on the button must not take the keyboard focus from the search box.
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(QStringLiteral("Selecteer Wel / Niet"));
        button->setGeometry(1, control->y(), width, side);
        // The row number is captured by value, so each button keeps its own. With this as context
        // object the connection ends together with the worker.
        QObject::connect(button, &QToolButton::clicked, this, [this, row] {
            if (!m_closing) {
                SelectButtonClick(row);
            }
        });
        control->SelectButton = button;
        // Buttons are added in row order, which lets SelectButton find row 1 at index 0. The work
        // panel is their parent and deletes them; the vector only refers to them.
        m_selectButtons.push_back(button);
    }
    m_workPanel->setMinimumWidth(m_workPanel->minimumWidth() + width);
}

QToolButton *TRcdSlr::SelectButton(int row) const
{
    return row >= 1 && row <= int(m_selectButtons.size()) ? m_selectButtons[std::size_t(row - 1)] : nullptr;
}

QPushButton *TRcdSlr::AllButton() const
{
    // Null means the action is not allowed, even if the button itself exists; EditButton and
    // DeleteButton answer in the same way.
    return m_selectAllowed ? m_allButton : nullptr;
}

QPushButton *TRcdSlr::EditButton() const
{
    return m_editAllowed ? m_editButton : nullptr;
}

QPushButton *TRcdSlr::DeleteButton() const
{
    return m_deleteAllowed ? m_button2 : nullptr;
}

QToolButton *TRcdSlr::PrevIndexButton() const
{
    // There is something to switch to only with more than one index: first 1 and last 3 gives the
    // button, first 1 and last 1 gives null.
    return m_selection && m_selection->FirstIndexNr() < m_selection->LastIndexNr() ? m_prevIndexButton : nullptr;
}

QToolButton *TRcdSlr::NextIndexButton() const
{
    return m_selection && m_selection->FirstIndexNr() < m_selection->LastIndexNr() ? m_nextIndexButton : nullptr;
}

bool TRcdSlr::OwnsTable() const
{
    return m_selection && m_selection->OwnsTable();
}

std::unique_ptr<TRcSlTb> TRcdSlr::ReleaseSelectionTable()
{
    // Ownership of what the selection gives up passes to the caller; without a selection the
    // answer is null.
    return m_selection ? m_selection->TakeSelectionTable() : nullptr;
}

// Callers check m_selection first. A refused toggle beeps, but the rows are still redrawn, since
// callers may have hidden the current row beforehand.
void TRcdSlr::ToggleShown()
{
    if (!m_selection->ToggleCurrent()) {
        Beep();
    }
    ShowRows();
    ShowCurrentRow(CurrentRowNr());
}

void TRcdSlr::SelectButtonClick(int row)
{
    if (m_closing || !m_selection || row < 1 || row > m_rowCount) {
        return;
    }
    TakeFocus();
    // The old row is hidden while CurrentRowNr still names it. With row 3 current and a click on
    // 7, row 3 loses its highlight, then 7 becomes current and is toggled.
    HideCurrentRow(CurrentRowNr());
    m_selection->SetCurrentRow(row);
    ToggleShown();
    ClearSearchBox();
    m_searchBox->setFocus();
}

void TRcdSlr::ToggleCurrent(int)
{
    if (!m_selection) {
        return;
    }
    ToggleShown();
    ClearSearchBox();
}

void TRcdSlr::ToggleAll(int)
{
    if (!m_selection) {
        return;
    }
    HideCurrentRow(CurrentRowNr());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor restores the cursor on leaving the function, after the redraw and also on an
    // exception; each override needs exactly one restore.
    struct CursorBack {
        ~CursorBack() { QApplication::restoreOverrideCursor(); }
    } cursorBack;
    m_selection->ToggleAll();
    ClearSearchBox();
    m_searchBox->setFocus();
    ShowRows();
    ShowCurrentRow(CurrentRowNr());
}

void TRcdSlr::RowMouseDown(int row, QMouseEvent *event)
{
    TRcdZkr::RowMouseDown(row, event);
    if (!m_selection || row < 1 || row > m_rowCount) {
        return;
    }
    // Shift is tested first, so with Shift and Ctrl both held the run is toggled and not the
    // single row. A plain click gets only the base handling.
    if (event->modifiers() & Qt::ShiftModifier) {
        HideCurrentRow(CurrentRowNr());
        m_selection->ToggleRun(row);
        ShowRows();
        ShowCurrentRow(CurrentRowNr());
    } else if (event->modifiers() & Qt::ControlModifier) {
        HideCurrentRow(CurrentRowNr());
        m_selection->SetCurrentRow(row);
        ToggleShown();
    }
}

void TRcdSlr::RowMouseUp(int row, QMouseEvent *event)
{
    // A double click toggles; only Enter and "Ok" close the window.
    if (m_chooseOnMouseUp) {
        m_chooseOnMouseUp = false;
        StopScrollTimer();
        m_pressedRow = 0;
        if (!m_busy && !m_closing && m_selection) {
            ToggleShown();
        }
        return;
    }
    TRcdZkr::RowMouseUp(row, event);
}

void TRcdSlr::Choose()
{
    if (!m_selection) {
        return;
    }
    // A choice on an empty row or an empty list still hands over the table.
    m_closing = true;
    // The receiver gets a pointer to the table and two empty texts; this call does not transfer
    // ownership, which goes through ReleaseSelectionTable.
    Report(&m_selection->SelectionTable(), QString(), QString());
    if (Venster) {
        Venster->close();
    }
}

// ---- openers ---------------------------------------------------------------------------------

namespace {

std::vector<QString> FirstSelectedKey(TRcSlTb *selectionTable)
{
    std::vector<QString> key(kEditClassKeyCount);
    if (selectionTable == nullptr || !selectionTable->FirstSelection(std::span<QString>(key))) {
        // Clears whatever a failed look-up may have left, so the result has kEditClassKeyCount
        // values, either a found key or all empty.
        std::fill(key.begin(), key.end(), QString());
    }
    return key;
}

}  // namespace

TAlgChldVen *OpenRecordSelectorWindow(TAlgWrkr &requester, int tableId, QPoint screenPoint, int tag,
                                      const QString &startText, int returnField, int indexNr,
                                      std::span<const quint16> switches, TRcSlTb *selectionTable,
                                      std::vector<QString> *startKey)
{
    const std::vector<QString> key = FirstSelectedKey(selectionTable);
    // The caller gets the start key before the window is opened, so it is filled in even when
    // opening fails.
    if (startKey != nullptr) {
        *startKey = key;
    }
    // The lambda refers to the local key and the arguments by reference, so it must run before
    // this function returns.
    return OpenSearchHelper(requester, screenPoint, [&](QWidget *owner, QWidget *maker, int top, TChoiceCallback callback) {
        return OpenWorkerWindow<TRcdSlr>(owner, maker, tableId, top, tag, startText, returnField,
                                         std::span<const QString>(key), indexNr, switches, std::move(callback),
                                         selectionTable);
    });
}

TAlgChldVen *OpenFilteredRecordSelectorWindow(TAlgWrkr &requester, int tableId, QPoint screenPoint, int tag,
                                              const QString &startText, int returnField, int indexNr,
                                              std::span<const quint16> switches, TRcSlTb *selectionTable,
                                              const QString &filterValue, int filterField,
                                              std::vector<QString> *startKey)
{
    const std::vector<QString> key = FirstSelectedKey(selectionTable);
    if (startKey != nullptr) {
        *startKey = key;
    }
    // As in the unfiltered opener, the key must outlive the lambda's run; returnField is passed
    // along but TRcdFSlr ignores it.
    return OpenSearchHelper(requester, screenPoint, [&](QWidget *owner, QWidget *maker, int top, TChoiceCallback callback) {
        return OpenWorkerWindow<TRcdFSlr>(owner, maker, tableId, top, tag, startText, returnField,
                                          std::span<const QString>(key), indexNr, switches, std::move(callback),
                                          selectionTable, filterValue, filterField);
    });
}
