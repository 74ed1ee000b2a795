/*
 * Places table browses on the tab pages of a record window and keeps them in step with the record
 * being edited. TEmbeddedTables holds a factory per table field; Create runs them and hands each
 * browse the window's bar, status line, table list and a pointer to one shared list of field
 * values. That list has to be refreshed before a browse loads, saves or words its save question,
 * because TDetailTblCtrl builds its key from it. Clicks and keys travel the other way, through
 * callbacks the browse offers to the window first. A browse is built in two stages, constructor
 * and then FinishBuilding, and Shown tells whether both succeeded.
 */
#include "windows/ui/embedded_browse.h"

#include "core/general/text_functions.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/ui/ui_support.h"
#include "core/ui/window_helpers.h"
#include "windows/ui/browse_row_store.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/record_edit.h"
#include "windows/ui/table_browse_rows.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>

#include <cmath>
#include <exception>

namespace {

constexpr int kEmbeddedButtonSize = 32;

}  // namespace

// ---- TTblCtrl ----

TTblCtrl::TTblCtrl(const TTblCtrlArgs &args) : TAlgTbl(args.owner, false)
{
    // The worker base made its own bars and panels in the owner's window;
    // the owner's are used instead.
    delete m_waitMemo;
    delete m_workPanel;
    delete m_buttonBar;  // with the Esc button on it
    delete m_statusLine;
    // The pointers to the freed widgets are emptied or replaced by the owner's before
    // BuildControls runs, because that places the navigation frame on m_buttonBar and everything
    // else in Parent.
    m_waitMemo = nullptr;
    m_workPanel = nullptr;
    m_escButton = nullptr;
    Parent = args.parent;
    m_buttonBar = args.buttonBar;
    m_statusLine = args.statusLine;
    m_browseTables = args.tables;
    Shown = false;
    // Called from a constructor, so this class's own version runs even when a descendant overrides
    // BuildControls.
    BuildControls();
    // Pending events are handled here so that the wait text can be painted before the slower work
    // of opening tables and building the grid.
    QApplication::processEvents();
}

TTblCtrl::~TTblCtrl()
{
    StopAutoScroll();
    // The table list and the key values belong to the owner, so only the pointers are dropped. The
    // memo is held in a QPointer, which is null if the memo has already gone, and deleting null
    // does nothing.
    m_browseTables = nullptr;
    m_keyValues = nullptr;
    delete m_memo.data();
}

void TTblCtrl::BuildControls()
{
    m_buttonSize = kEmbeddedButtonSize;
    auto *memo = new TMutMmo(Parent);
    memo->setReadOnly(true);
    memo->setFocusPolicy(Qt::NoFocus);
    memo->setFrameStyle(QFrame::NoFrame);
    memo->setPlainText(QStringLiteral("\n\n\n Even Geduld a.u.b. . . ."));
    memo->setGeometry(Parent->rect());
    memo->show();
    m_memo = memo;

    auto *panel = new TMutPanel(Parent);
    panel->hide();
    panel->setGeometry(Parent->rect());
    panel->setFont(Parent->font());
    m_mainPanel = panel;
    // Resizes of the page arrive in eventFilter, which keeps the memo and the main panel as large
    // as the page.
    Parent->installEventFilter(this);
    Scroller = new TTblScroller(panel);
    ScrollContent = new QWidget;
    Scroller->setWidget(ScrollContent);

    auto *navigation = new QFrame(m_buttonBar);
    navigation->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    navigation->setLineWidth(1);
    // With buttons of 32 this is 9 * 32 - 50 = 238 pixels. The frame ends 4 pixels before the
    // bar's right edge, or starts at 0 when the bar is narrower than 242.
    const int width = 9 * m_buttonSize - 50;
    navigation->setGeometry(std::max(m_buttonBar->width() - width - 4, 0), 1, width, 30);
    navigation->hide();
    m_navigationPanel = navigation;
    BuildNavigationButtons(navigation, 26);
}

bool TTblCtrl::Initialise(int tableId, int colourScheme, const TStrList *keyValues, int visibleRows, int ownerField,
                          quint16 kindWord)
{
    // The base runs first, so the values set below stand whatever it assigned. When it fails, none
    // of them are set and the caller gets false.
    if (!TAlgTbl::Initialise(nullptr, tableId, TBrowseChosen(), QStringList(), visibleRows, 0, kindWord, QString(),
                             colourScheme)) {
        return false;
    }
    // An embedded browse reports to nobody and owns no busy window.
    Helper = nullptr;
    Bzgven = nullptr;
    m_keyValues = keyValues;
    OwnerField = ownerField;
    Editing = false;
    // A font height of 16 gives 1.5 * 16 - 1 = 23 pixels per row, before the correction is added.
    const QFontMetrics metrics(Venster ? Venster->font() : QApplication::font());
    m_gridRowHeight = int(std::lround(1.5 * metrics.height() - 1)) + GridRowHeightCorrection;
    GridTop = 4;
    return true;
}

bool TTblCtrl::FinishBuilding(int &rightEdge)
{
    Q_UNUSED(rightEdge);
    return true;
}

TTblCtrl *FinishedTblCtrl(TTblCtrl *browse, int &rightEdge)
{
    // A failure only clears Shown. The browse itself is still returned, so that the caller can
    // store it and free it later; a null browse passes straight through.
    if (browse && !browse->FinishBuilding(rightEdge)) {
        browse->Shown = false;
    }
    return browse;
}

bool TTblCtrl::ShowInParent(int &rightEdge)
{
    // The steps run in this order and stop at the first failure, in which case rightEdge keeps the
    // caller's value and Shown is not set.
    if (!CreateBufferFilesChecked() || !BuildGrid() || !CreateEditors()) {
        return false;
    }
    // Without a scroller the last column's label in row 0 marks the right edge. isHidden looks at
    // the scroller's own state, so it can be asked while the panel around it is still hidden. A
    // scroller at 120 with width 300 gives a rightEdge of 426.
    const int scrollerRight = Scroller->isHidden() ? Label(ShownColumns - 1, 0)->geometry().right()
                                                   : Scroller->x() + Scroller->width();
    rightEdge = scrollerRight + 6;
    ParentResize();
    QApplication::processEvents();
    m_mainPanel->show();
    m_mainPanel->raise();
    if (m_memo) {
        m_memo->lower();
        m_memo->hide();
    }
    WireEvents();
    CurrentColumn = 0;
    CurrentRow = 1;
    Shown = true;
    return true;
}

void TTblCtrl::WireEvents()
{
    // An action's position here is its button's position in m_navigationButtons, so both orders
    // must match and there can be at most nine buttons. The seventh does nothing on a click, but
    // its release still reaches ButtonMouseUp.
    const std::function<void()> actions[9] = {
        [this] { JumpTo(1); },   [this] { PageScroll(1); }, [this] { MoveCell(1); },
        [this] { MoveCell(2); }, [this] { PageScroll(2); }, [this] { JumpTo(2); },
        [] {},                   [this] { MoveCell(3); },   [this] { MoveCell(4); }};
    for (std::size_t i = 0; i < m_navigationButtons.size(); ++i) {
        connect(m_navigationButtons[i], &QToolButton::clicked, this, actions[i]);
        connect(m_navigationButtons[i], &QToolButton::released, this, [this] { ButtonMouseUp(); });
    }
}

// A height of 400 with rows of 23 gives 17 - 2 = 15 rows; a height of 60 gives 2 - 2 = 0, which is
// raised to 2. A row height of zero or less also yields 2, which avoids the division.
int TTblCtrl::RowsFitting(int clientHeight, int rowHeight)
{
    if (rowHeight <= 0) {
        return 2;
    }
    return std::max(clientHeight / rowHeight - 2, 2);
}

int TTblCtrl::VisibleRowCount() const
{
    const QFontMetrics metrics(Venster ? Venster->font() : QApplication::font());
    const int rowHeight = int(std::lround(1.5 * metrics.height() - 1));
    return RowsFitting(Parent ? Parent->contentsRect().height() : 0, rowHeight);
}

void TTblCtrl::SetSaveQuestion()
{
    SaveQuestion = QStringLiteral("Wijzigingen");
}

// Unchanged rows, or a browse that may not save, let the owner leave without a question. An
// exception while saving is shown as a message and counts as a refusal to leave.
bool TTblCtrl::MayLeave()
{
    if (!Modified || !MaySave) {
        return true;
    }
    const int answer = AskSaveData(QString(), SaveQuestion, Venster.data());
    if (answer == kChoiceFirst) {
        try {
            return SaveAll();
        } catch (const std::exception &error) {
            ShowGlyphMessage(3, QStringLiteral("Gegevens konden niet bewaard worden"),
                             QStringList{QString::fromUtf8(error.what())}, 0);
            return false;
        }
    }
    if (answer == kChoiceSecond) {
        // Only the flag is cleared; the typed rows are not put back here.
        Modified = false;
        return true;
    }
    return false;
}

bool TTblCtrl::LoadRows()
{
    // Nothing to load counts as success; false would make TEmbeddedTables::LoadRows empty the
    // browse.
    return true;
}

void TTblCtrl::BeginEdit()
{
    Editing = true;
    if (m_navigationPanel) {
        // The bar may have changed width since the frame was built, so its place is worked out
        // again at each start of editing.
        m_navigationPanel->move(std::max(m_buttonBar->width() - m_navigationPanel->width() - 4, 0), 1);
        m_navigationPanel->show();
        m_navigationPanel->raise();
        for (QToolButton *button : m_navigationButtons) {
            button->show();
        }
    }
    EnterCell();
}

void TTblCtrl::EndEdit()
{
    if (m_statusLine) {
        m_statusLine->clear();
    }
    // What the open editor holds is stored first, while it is still marked open; after that the
    // flags drop and the editor is hidden.
    if (m_editorOpen) {
        StoreEditorText();
    }
    Editing = false;
    m_editorOpen = false;
    if (m_openEditor != nullptr) {
        m_openEditor->Active = false;
        m_openEditor->hide();
    }
    if (TTblKolom *column = Grid.Columns(m_openColumn)) {
        column->HideButton();
    }
    HideNavigator();
}

void TTblCtrl::Reset()
{
    ClearBuffers();
    // A browse whose grid was not built has no visible rows to clear, yet may still be reset.
    if (Grid.RowCount() > 0) {
        ClearVisibleRows();
    }
    CurrentColumn = 0;
    CurrentRow = 1;
    Modified = false;
}

void TTblCtrl::ParentResize()
{
    if (!m_mainPanel || Grid.RowCount() == 0 || Scroller->isHidden()) {
        return;
    }
    // With a panel of 500 and the scroller at 120 there is room for 374: content of 600 is cut to
    // 374, content of 300 keeps its 300. The width does not go below 20.
    const int room = m_mainPanel->width() - Scroller->x() - 6;
    Scroller->SetWidthWithStrips(std::max(std::min(ScrollContent->width(), room), 20));
    if (m_editorOpen && m_openColumn >= FixedColumns) {
        // The whole cell, not only the editor's cursor (ensureWidgetVisible
        // keeps only a line edit's cursor in view).
        const QRect cell = m_openEditor->geometry();
        // The point is the centre of the cell and the margins are half its size, so that the cell
        // is scrolled into view as a whole.
        Scroller->ensureVisible(cell.center().x(), cell.center().y(), cell.width() / 2 + 1, cell.height() / 2);
    }
}

void TTblCtrl::EnterFromOwner()
{
    CloseHelper();
    // An editor that is still open only needs its hint back on the shared status line. Otherwise
    // the current cell is entered again, provided the browse is being edited.
    if (m_editorOpen) {
        m_statusLine->setText(LongHint(m_columnHints.value(m_openColumn)));
    } else if (Editing) {
        EnterCell();
    }
}

void TTblCtrl::ExitToOwner()
{
    StopAutoScroll();
}

bool TTblCtrl::ValidateCurrentCell()
{
    // ExitCell needs these two, but their values are dropped: only the verdict on the cell is
    // wanted.
    int nextColumn = 0;
    int nextRow = 0;
    return ExitCell(CurrentColumn, CurrentRow, 2, nextColumn, nextRow);
}

void TTblCtrl::ClearCurrentCell()
{
    SetCell(CurrentColumn, CurrentRow, QString());
    ValidateCurrentCell();
}

void TTblCtrl::HideNavigator()
{
    if (m_navigationPanel) {
        m_navigationPanel->hide();
    }
}

void TTblCtrl::CellClick(TTblLabel *cell)
{
    // Outside editing a click does not open a cell. It goes to the owner, which Create binds to
    // FieldClick for this browse's field.
    if (Editing) {
        TAlgTbl::CellClick(cell);
    } else if (OnCellClick) {
        OnCellClick(this);
    }
}

bool TTblCtrl::EditorKeyDown(QKeyEvent *event)
{
    StopAutoScroll();
    // The owner sees the key first; when it answers true, the base browse does not get it.
    if (OnEditorKey && OnEditorKey(this, event)) {
        return true;
    }
    return TAlgTbl::EditorKeyDown(event);
}

bool TTblCtrl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Parent.data() && event->type() == QEvent::Resize) {
        // The memo and the main panel fill the parent.
        if (m_memo) {
            m_memo->setGeometry(Parent->rect());
        }
        if (m_mainPanel) {
            m_mainPanel->setGeometry(Parent->rect());
            ParentResize();
        }
        // False lets the page handle its own resize as well.
        return false;
    }
    return TAlgTbl::eventFilter(watched, event);
}

// ---- TTblCRefList ----

int TTblCRefList::Add(TTblCtrlClass tableClass)
{
    m_entries.push_back(std::make_unique<TTblCRef>(std::move(tableClass)));
    return int(m_entries.size()) - 1;
}

TTblCtrlClass TTblCRefList::Get(int index) const
{
    // An index out of range gives an empty function. Calling one throws, so the result has to be
    // tested before use.
    if (index < 0 || index >= int(m_entries.size())) {
        return TTblCtrlClass();
    }
    return m_entries[std::size_t(index)]->Class;
}

// ---- TDetailTblCtrl ----

TDetailTblCtrl::TDetailTblCtrl(const TTblCtrlArgs &args, int &rightEdge, int detailTableId, std::vector<int> fields,
                               std::vector<int> ownerLinkFields, QString subject)
    : TTblCtrl(args)
    , m_detailTableId(detailTableId)
    , m_fields(std::move(fields))
    , m_linkFields(std::move(ownerLinkFields))
    , m_subject(std::move(subject))
{
    // The detail table is opened only when the owner's table list does not have it yet.
    bool ok = BrowseTables().GetTable(detailTableId) != nullptr ||
              OpenDbfTbls(Venster.data(), {TTableSpec(detailTableId)}, false, BrowseTables());
    ok = ok && Initialise(detailTableId, args.colourScheme, args.keyValues, VisibleRowCount(), args.ownerField,
                          args.kindWord);
    if (ok) {
        m_rows = std::make_unique<TKeyedTableRows>(*this, detailTableId);
    }
    m_initialised = ok;
    if (!ok) {
        Shown = false;
    }
    Q_UNUSED(rightEdge);
}

bool TDetailTblCtrl::FinishBuilding(int &rightEdge)
{
    // m_rows exists only when the constructor succeeded, so m_initialised must be tested before
    // DefineColumns uses it.
    return m_initialised && DefineColumns() && ShowInParent(rightEdge);
}

TDetailTblCtrl::~TDetailTblCtrl() = default;

TTblCtrlClass TDetailTblCtrl::Class(int detailTableId, const std::vector<int> &fields,
                                    const std::vector<int> &ownerLinkFields, const QString &subject)
{
    // Everything is captured by value, because the factory is called long after the arguments of
    // Class have gone.
    return [=](const TTblCtrlArgs &args, int &rightEdge) -> TTblCtrl * {
        return FinishedTblCtrl(new TDetailTblCtrl(args, rightEdge, detailTableId, fields, ownerLinkFields, subject),
                               rightEdge);
    };
}

bool TDetailTblCtrl::DefineColumns()
{
    return m_rows->DefineColumns(m_fields, 1);
}

// One blank link field makes the whole key empty: values "A12" and "7" give both parts, "A12" and
// spaces give none. The blank test ignores trailing spaces, but the value is added with them.
QStringList TDetailTblCtrl::OwnerKey() const
{
    QStringList key;
    for (int field : m_linkFields) {
        const QString value = KeyValues().Get(field);
        if (TrimRightSpaces(value).isEmpty()) {
            return QStringList();
        }
        key.append(value);
    }
    return key;
}

void TDetailTblCtrl::SetSaveQuestion()
{
    const QStringList key = OwnerKey();
    // Subject "orders" and a first key part " 1001 " give "Wijzigingen in orders 1001". Without a
    // subject or key the general wording stays.
    SaveQuestion = m_subject.isEmpty() || key.isEmpty()
                       ? QStringLiteral("Wijzigingen")
                       : QStringLiteral("Wijzigingen in ") + m_subject + QLatin1Char(' ') + key.first().trimmed();
}

bool TDetailTblCtrl::LoadRows()
{
    if (LockWindowId() != 0) {
        LockTableItem(LockWindowId(), TrimRightSpaces(TableNameOf(m_detailTableId)) + QLatin1Char(':'),
                      kLockReleasePrefix, false);
    }
    SetSaveQuestion();
    // Emptied before the key is looked at, so that neither a blank key nor a failed load leaves
    // the previous record's rows on show.
    Reset();
    const QStringList key = OwnerKey();
    if (key.isEmpty()) {
        // No owner record: no rows, and none can be typed without a key.
        return true;
    }
    if (!m_rows->Load(key, true)) {
        return false;
    }
    FillVisibleRows();
    return true;
}

bool TDetailTblCtrl::SaveAll()
{
    // Without an owner key, or with an empty Leading(), there is nothing to save the rows under.
    // Success is reported so that the owner's own save is not held up.
    if (OwnerKey().isEmpty() || m_rows->Leading().isEmpty()) {
        Modified = false;
        return true;
    }
    return m_rows->SaveAll();
}

void TDetailTblCtrl::SaveRow(int row, int fieldCount)
{
    m_rows->SaveRow(row, fieldCount);
}

void TDetailTblCtrl::DeleteAll()
{
    m_rows->DeleteAll();
}

// ---- TEmbeddedTables ----

TEmbeddedTables::TEmbeddedTables(TAlgMut &owner) : m_owner(owner)
{
}

TEmbeddedTables::~TEmbeddedTables()
{
    for (auto &entry : m_tables) {
        // A browse that was already destroyed, for instance along with its page, reads as null
        // here and is skipped.
        delete entry.second.data();
    }
}

void TEmbeddedTables::Declare(int field, TTblCtrlClass tableClass, quint16 kindWord)
{
    // Copied here, since the next line moves tableClass away. Declaring a field again replaces its
    // entry in m_declared but adds another to m_classes.
    m_classes.Add(tableClass);
    m_declared[field] = Declaration{std::move(tableClass), kindWord};
}

void TEmbeddedTables::RefreshKeyValues()
{
    // The browses hold a pointer to this one list, so refilling it in place updates them all at
    // once.
    m_owner.Model().CollectFields(m_keyValues);
}

bool TEmbeddedTables::Create(const std::vector<QWidget *> &pages, QTabWidget *tabs)
{
    const auto &declared = m_owner.Model().Tabs();
    RefreshKeyValues();
    int widest = 0;
    for (std::size_t k = 0; k < declared.size() && k < pages.size(); ++k) {
        const int field = declared[k].tableField;
        const auto found = m_declared.find(field);
        // Tabs without a table field, or with a field for which no class was declared, keep their
        // ordinary controls.
        if (field == 0 || found == m_declared.end() || !found->second.tableClass) {
            continue;
        }
        QWidget *page = pages[k];
        if (tabs != nullptr) {
            tabs->setTabText(int(k), m_owner.Model().Row(field).prompt);
            // The page is laid out only when the window shows; the browse
            // counts its rows now.
            page->resize(std::max(tabs->width() - 4, 0),
                         std::max(tabs->height() - tabs->tabBar()->sizeHint().height() - 4, 0));
        }
        for (QWidget *control : {static_cast<QWidget *>(m_owner.PromptLabel(field)),
                                 static_cast<QWidget *>(m_owner.ValueLabel(field))}) {
            if (control != nullptr) {
                control->hide();
            }
        }
        TTblCtrlArgs args;
        args.owner = m_owner.Venster.data();
        args.parent = page;
        args.buttonBar = m_owner.ButtonBar();
        args.statusLine = m_owner.StatusLine();
        args.tables = &m_owner.Tables();
        args.tableId = m_owner.Model().TableId();
        args.colourScheme = m_owner.OpenMode();
        args.kindWord = found->second.kindWord != 0 ? found->second.kindWord : m_owner.KindWord();
        args.ownerField = field;
        args.keyValues = &m_keyValues;
        int rightEdge = 0;
        TTblCtrl *table = found->second.tableClass(args, rightEdge);
        if (table == nullptr) {
            return false;
        }
        // Stored before Shown is tested, so that a browse that failed halfway is still freed by
        // the destructor.
        m_tables[field] = table;
        if (!table->Shown) {
            return false;
        }
        // Both callbacks keep this pointer, so this object must outlive its browses; its
        // destructor deletes them.
        table->OnCellClick = [this, field](TTblCtrl *) { m_owner.FieldClick(field); };
        table->OnEditorKey = [this](TTblCtrl *sender, QKeyEvent *event) { return TableKeyDown(sender, event); };
        widest = std::max(widest, rightEdge);
    }
    if (tabs != nullptr && widest > tabs->width()) {
        // The window grows for the widest grid, but not out of the work area:
        // a tab control beyond the window's edge hides its last tabs and the
        // arrows to them, and a grid scrolls its columns itself.
        int extra = widest - tabs->width();
        if (m_owner.Venster) {
            int areaWidth = 0;
            int areaHeight = 0;
            GetWorkAreaSize(m_owner.Eignr.data(), false, 0, areaWidth, areaHeight);
            const QRect frame = m_owner.Venster->FrameGeometry();
            // Tabs of 600 and a widest grid of 700 ask for 100 more. In a work area of 1024, a
            // window at 200 with width 780 has 44 left, so both window and tabs grow by 44.
            extra = std::min(extra, std::max(areaWidth - frame.x() - frame.width(), 0));
            m_owner.Venster->SetFrameGeometry(frame.x(), frame.y(), frame.width() + extra, frame.height());
        }
        const int width = tabs->width() + extra;
        tabs->resize(width, tabs->height());
        if (QWidget *content = tabs->parentWidget()) {
            content->resize(std::max(content->width(), tabs->x() + width), content->height());
        }
    }
    return true;
}

TTblCtrl *TEmbeddedTables::Table(int field) const
{
    const auto found = m_tables.find(field);
    return found != m_tables.end() ? found->second.data() : nullptr;
}

bool TEmbeddedTables::Enter(int field)
{
    TTblCtrl *table = Table(field);
    if (table == nullptr) {
        return false;
    }
    // The values come first, because the save question may contain the owner's key.
    RefreshKeyValues();
    table->SetSaveQuestion();
    table->BeginEdit();
    return true;
}

bool TEmbeddedTables::Leave(int field)
{
    TTblCtrl *table = Table(field);
    if (table == nullptr) {
        return false;
    }
    // Editing ends before Modified is read, so that the text of an open editor has been stored by
    // then. False means either no browse or no changes.
    table->EndEdit();
    return table->Modified;
}

void TEmbeddedTables::LoadRows()
{
    RefreshKeyValues();
    for (auto &entry : m_tables) {
        if (TTblCtrl *table = entry.second.data()) {
            if (!table->LoadRows()) {
                // Held by another window: the rows are not shown here.
                table->Reset();
            }
        }
    }
}

bool TEmbeddedTables::SaveAll()
{
    RefreshKeyValues();
    bool saved = true;
    for (auto &entry : m_tables) {
        TTblCtrl *table = entry.second.data();
        // A browse that may not save is passed over and does not count as a failure.
        if (table == nullptr || !table->MaySave) {
            continue;
        }
        try {
            // SaveAll stands before the && so that it runs even when an earlier browse failed; one
            // failure does not keep the others from being saved.
            saved = table->SaveAll() && saved;
        } catch (const std::exception &error) {
            ShowGlyphMessage(3, QStringLiteral("Gegevens konden niet bewaard worden"),
                             QStringList{QString::fromUtf8(error.what())}, 0);
            saved = false;
        }
    }
    return saved;
}

void TEmbeddedTables::Reset()
{
    for (auto &entry : m_tables) {
        if (TTblCtrl *table = entry.second.data()) {
            table->Reset();
        }
    }
    RefreshKeyValues();
}

void TEmbeddedTables::OwnerActivated(int currentField)
{
    // Only a browse being edited takes the focus back, whereas OwnerDeactivated stops scrolling
    // whether or not it is being edited.
    if (TTblCtrl *table = Table(currentField); table != nullptr && table->Editing) {
        table->EnterFromOwner();
    }
}

void TEmbeddedTables::OwnerDeactivated(int currentField)
{
    if (TTblCtrl *table = Table(currentField)) {
        table->ExitToOwner();
    }
}

bool TEmbeddedTables::TableKeyDown(TTblCtrl *, QKeyEvent *event)
{
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    switch (event->key()) {
    case Qt::Key_Escape:
        m_owner.Cancel();
        return true;
    case Qt::Key_F7:
        // The key counts as handled even when the window may not save, so it does not go on to the
        // base browse.
        if (m_owner.MaySave()) {
            m_owner.Save();
        }
        return true;
    case Qt::Key_S:
        // Without Ctrl an S is ordinary typing and stays with the editor.
        if (control) {
            if (m_owner.MaySave()) {
                m_owner.Save();
            }
            return true;
        }
        return false;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Plain arrows stay with the browse. With Ctrl they move the window to another field,
        // direction 1 for Up and 2 for Down.
        if (control) {
            m_owner.MoveField(event->key() == Qt::Key_Up ? 1 : 2);
            return true;
        }
        return false;
    default:
        return false;
    }
}
