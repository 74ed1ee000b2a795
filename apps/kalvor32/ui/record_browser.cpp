/*
 * Shows one table in an editable grid and adds actions on its cells and columns: index search,
 * memo editor, picture display, alignment and recalculation. TDbvrTblLines does the work on the
 * table, while TDbvrTbl opens the windows and refreshes header and editor afterwards. CellAction
 * is the common entry for the search button and the recalculation menu item; results come back
 * later through ReceiveChoice or the memo's store callback. The lines hold a plain pointer to the
 * opened table, so it is cleared before the tables are closed.
 */
#include "apps/kalvor32/ui/record_browser.h"

#include "apps/kalvor32/ui/image_viewer.h"
#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_messages.h"
#include "core/tables/table_registry.h"
#include "core/ui/window_helpers.h"
#include "windows/ui/edit_class_registry.h"
#include "windows/ui/memo_worker.h"
#include "windows/ui/search_worker.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <array>

namespace {

// The static inside the function is built on first use, so binding does not depend on the start-up
// order of other files. It stays empty until SetRecalculationDialog is called, which CellAction
// tests for.
TRecalculationDialog &RecalculationDialogHook()
{
    static TRecalculationDialog dialog;
    return dialog;
}

// The memo editor of one memo cell: its text goes back through the store
// callback when it is saved.
class TBrowserMemo : public TAlgMmo {
public:
    TBrowserMemo(TAlgChldVen *owner, QWidget *maker, int top, int left, const QString &caption, const QString &text,
        std::function<bool(const QString &)> store)
        : TAlgMmo(owner)
        , m_store(std::move(store))
    {
        QFont font = Venster->font();
        TextToFont(QStringLiteral("Courier New,10,Normaal"), font);
        Venster->setFont(font);
        Memo()->setFont(font);
        Initialise(maker, top, left, 12, 70, caption, 3);
        Memo()->setPlainText(text);
        // Loading the text is not an edit; only what the user types afterwards should count as
        // one.
        Memo()->document()->setModified(false);
        Memo()->setLineWrapMode(QPlainTextEdit::NoWrap);
        Memo()->show();
        ShowAsMdiChild();
        Memo()->setFocus();
    }
    // The store's false is passed on, so the editor learns that the text was not written; without
    // a store the call reports success.
    bool StoreText() override { return m_store ? m_store(Memo()->toPlainText()) : true; }

private:
    std::function<bool(const QString &)> m_store;
};

} // namespace

void SetRecalculationDialog(TRecalculationDialog dialog) { RecalculationDialogHook() = std::move(dialog); }

TDbvrTbl::TDbvrTbl(TAlgChldVen *owner, QWidget *maker, int tableId, const QString &caption, TSpcTblDone onDone,
    int kind, int colourScheme, int left, int top)
    : TSpcTbl(owner, std::make_unique<TDbvrTblLines>())
{
    // "Index Zoeken" between "Vorige Index" and "Volgende Index".
    QWidget *panel = IndexPanel();
    // The first free pixel after the previous button: one at 100 with width 90 has its right edge
    // at 189, so this gives 190. The next-index button then moves behind the new one and the panel
    // grows to fit.
    int at = PreviousIndexButton()->geometry().right() + 1;
    m_indexSearch = AddButton(Venster, panel, QStringLiteral("Index Zoeken"), 90, 22, at);
    m_indexSearch->show();
    NextIndexButton()->move(at, NextIndexButton()->y());
    panel->resize(at + NextIndexButton()->width(), panel->height());
    connect(m_indexSearch, &QPushButton::clicked, this, [this] {
        // Disabled while the search opens, so a second click cannot start another. The editor
        // comes back here only if nothing opened; otherwise ReceiveChoice shows it again.
        m_indexSearch->setEnabled(false);
        TakeEditorText();
        bool opened = false;
        Guarded([&] { return opened = CellAction(Lines().CurrentColumn, Lines().CurrentRow, 10); });
        if (!opened)
            ShowEditor();
        m_indexSearch->setEnabled(true);
    });

    Initialise(maker, tableId, std::move(onDone), 19, 3, kind, caption, colourScheme);
    bool ok = false;
    try {
        ok = OpenTables({ TTableSpec(tableId) });
        if (ok) {
            // The lines need the table and the starting index before DefineColumns, and the window
            // is built from those columns.
            Lines().SetTable(Tables().GetTable(tableId));
            ok = Lines().Table() != nullptr;
        }
        if (ok) {
            SaveButton()->hide();
            Lines().CurrentIndex = 1;
            ok = Lines().DefineColumns() && BuildWindow(left, top);
        }
        if (ok) {
            m_menu = new QMenu(Venster);
            const std::array<QString, 3> items = { QStringLiteral("Links Uitlijnen Veldinhoud (bij Alle Records)"),
                QStringLiteral("Rechts Uitlijnen Veldinhoud (bij Alle Records)"),
                QStringLiteral("Omrekenen Veld-Waarden (bij Alle Records)") };
            // The position in the list is the code MenuChoice receives: 0 left, 1 right, 2
            // recalculate.
            for (int i = 0; i < 3; ++i)
                connect(m_menu->addAction(items[std::size_t(i)]), &QAction::triggered, this, [this, i] {
                    Guarded([this, i] {
                        MenuChoice(i);
                        return true;
                    });
                });
            // Lets eventFilter see the right click before the editor opens its own context menu.
            Editor()->installEventFilter(this);
            Lines().SelectCurrentIndex();
            ShowHeader();
            Lines().GoFirst();
            ShowEditor();
        }
    } catch (const std::exception &error) {
        // A damaged table: the layer's reason, and the window goes.
        table_messages::ShowFileNotOpened(TrimRightSpaces(TableNameOf(tableId)), QString::fromUtf8(error.what()));
        ok = false;
    }
    if (!ok) {
        Lines().SetTable(nullptr);
        Tables().CloseAll();
        RequestClose();
    }
}

void TDbvrTbl::ShowHeader()
{
    HeaderLabel(0)->SetLeftText(QStringLiteral("Zoeken :"));
    HeaderLabel(1)->SetLeftText(QStringLiteral("Index :"));
    HeaderLabel(1)->SetRightText(Browser().RecordCountText());
    HeaderLabel(2)->SetLeftText(Browser().IndexHeaderText());
}

// Returns true when a window was opened for the action and false otherwise, also after a completed
// recalculation, since that leaves no window behind. Code 10 concerns the whole table and ignores
// the cell.
bool TDbvrTbl::CellAction(int column, int row, int code)
{
    TDbvrTblLines &lines = Browser();
    if (code == 10) {
        const QString tableName = lines.TableName;
        // Index 4 gives "I004", appended to the padded table name so that the search starts at the
        // current index's dictionary record. The -1 passed below returns as the tag in
        // ReceiveChoice and marks an index choice.
        const QString start = QStringLiteral("I%1").arg(lines.CurrentIndex, 3, 10, QLatin1Char('0'));
        const QPoint at = Venster->mapToGlobal(QPoint(2 * GridRowHeight(), GridRowHeight()));
        const std::array<quint16, 1> switches { 0 };
        return OpenRecordSearchWindow(
                   *this, TableIdDBFS, at, -1, PaddedDictionaryName(tableName) + start, 0, 1, switches)
            != nullptr;
    }
    if (column < 0 || column >= lines.ShownColumns || lines.Table() == nullptr)
        return false;
    const int field = lines.ColumnField[std::size_t(column)];
    const auto kind = lines.Table()->FieldKind(field);
    // MenuChoice leaves its request in this member. It is cleared before anything can return, so
    // that a later action on a cell is not taken for a recalculation.
    if (m_menuChoice == 2) {
        m_menuChoice = -1;
        if (kind != plonix::dbase::FieldKind::String || !RecalculationDialogHook())
            return false;
        // Works on a copy: when the question is cancelled, LastAnswers keeps the values of the
        // last confirmed run.
        TRecalculationAnswers answers = LastAnswers;
        if (!RecalculationDialogHook()(*this, Editor()->mapToGlobal(QPoint(0, 0)), answers))
            return false;
        // Remembered as the starting values for the next question; the blank-zero answer is kept
        // untrimmed.
        LastAnswers = { answers.factor.trimmed(), answers.decimals.trimmed(), answers.blankZero };
        lines.RecalculateField(
            column, answers.factor, answers.decimals, answers.blankZero, lines.ColumnHint.value(column));
        ShowHeader();
        return false;
    }
    if (kind == plonix::dbase::FieldKind::Memo) {
        OpenMemo(column, row);
        return m_memoWindow != nullptr;
    }
    if (kind == plonix::dbase::FieldKind::Blob) {
        OpenBlob(column, row);
        return IsOwnHelper(Helper);
    }
    return false;
}

void TDbvrTbl::OpenMemo(int column, int row)
{
    TDbvrTblLines &lines = Browser();
    const int field = lines.ColumnField[std::size_t(column)];
    // Finding the line's record moves the table, so RestorePosition follows on success and on
    // failure alike.
    if (!lines.FindLineRecord(row, true)) {
        lines.RestorePosition();
        return;
    }
    // The engine counts fields from 0, the columns from 1: field 5 is number 4 here.
    const QString text = lines.Table()->Engine().GetMemoText(field - 1);
    const QString key = lines.CurrentIndex > 0 ? QString() : QString::number(lines.LineRecNo(row));
    lines.RestorePosition();
    // The memo window can outlive the browser; the store then finds a null pointer and reports
    // failure.
    QPointer<TDbvrTbl> self(this);
    auto store = [self, row, field](const QString &newText) {
        if (!self)
            return false;
        TDbvrTblLines &lines = self->Browser();
        // The table may have moved since the memo was opened, so the record is looked up again
        // from its grid row before the edit.
        if (!lines.FindLineRecord(row, false)) {
            lines.RestorePosition();
            return false;
        }
        return self->Guarded([&] {
            TDbfTb &table = *lines.Table();
            table.EditWithRetry(2000);
            table.SetFieldText(field, newText);
            table.Post();
            lines.RestorePosition();
            return true;
        });
    };
    const QPoint at(2 * GridRowHeight(), GridRowHeight());
    m_memoWindow = OpenWorkerWindow<TBrowserMemo>(Eignr.data(), Venster.data(), Venster->y() + at.y(),
        Venster->x() + at.x(), lines.ColumnHint.value(column) + QStringLiteral("  (Memo)"), text, store);
}

void TDbvrTbl::OpenBlob(int column, int row)
{
    TDbvrTblLines &lines = Browser();
    const int field = lines.ColumnField[std::size_t(column)];
    if (!lines.FindLineRecord(row, true)) {
        lines.RestorePosition();
        return;
    }
    // The bytes are taken while the table stands on the record; the viewer works from them after
    // the position is restored.
    const QByteArray blob = lines.Table()->Engine().GetMemo(field - 1);
    lines.RestorePosition();
    ShowPicture(*this, blob, lines.ColumnHint.value(column) + QStringLiteral("  (Blob)"));
}

// A tag of 0 or more is the column whose cell asked for the choice; a negative one comes from the
// index search.
void TDbvrTbl::ReceiveChoice(QObject *, TDbfTb *table, int tag, const QString &keyText, const QString &)
{
    TDbvrTblLines &lines = Browser();
    if (tag >= 0) {
        if (tag < lines.ShownColumns && !lines.ColumnReadOnly(tag)) {
            lines.SetCellText(tag, lines.CurrentRow, keyText);
            // The chosen text is treated like typed input: marked as changed and passed through
            // LeaveCell. The next position it reports is not used, so the cursor stays on the
            // cell.
            lines.Changed = true;
            int nextColumn = 0;
            int nextRow = 0;
            lines.LeaveCell(tag, lines.CurrentRow, nextColumn, nextRow);
            RedrawCells();
        }
        ShowEditor();
        return;
    }
    // A dictionary record: an index record selects that index, any other
    // record the natural order; the switch runs once the search has gone.
    const QString kind = table ? table->GetFieldText(kDbfsSrtRec) : QString();
    // Set one below the target because the timer switches with a step of +1: "I003" gives 2 and
    // then 3, any other record gives -1 and then 0.
    if (kind.startsWith(QLatin1Char('I')))
        lines.CurrentIndex = kind.mid(1).trimmed().toInt() - 1;
    else
        lines.CurrentIndex = -1;
    QPointer<TDbvrTbl> self(this);
    QTimer::singleShot(20, this, [self] {
        if (!self)
            return;
        self->TakeEditorText();
        self->Guarded([&] { return self->Browser().SwitchIndex(+1); });
        self->ShowHeader();
        self->ShowEditor();
    });
}

void TDbvrTbl::MenuChoice(int choice)
{
    TDbvrTblLines &lines = Browser();
    TakeEditorText();
    // The cell being edited must be stored before the whole column is rewritten; if it is refused,
    // the menu action is dropped and the editor returns.
    if (!lines.StoreCurrentCell()) {
        lines.Beep();
        ShowEditor();
        return;
    }
    const int column = lines.CurrentColumn;
    if (choice == 2) {
        // Goes through CellAction so that the check on the field kind and the question are made
        // there.
        m_menuChoice = 2;
        CellAction(column, lines.CurrentRow, 2);
    } else {
        lines.AlignField(column, choice == 1, lines.ColumnHint.value(column));
        ShowHeader();
    }
    RedrawCells();
    ShowEditor();
}

bool TDbvrTbl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Editor() && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        // While a search is active the click only brings the editor back. The press is consumed in
        // every case, so the editor's own menu does not appear.
        if (SearchActive())
            ShowEditor();
        else if (Editor()->isVisible() && m_menu)
            m_menu->popup(Editor()->mapToGlobal(QPoint(0, 0)));
        return true;
    }
    return TSpcTbl::eventFilter(watched, event);
}

void TDbvrTbl::ReleaseLocksOnClose()
{
    // The lock routine opens LOCKS exclusively: the browser's own handle on
    // it must be gone first.
    TDbfTb *table = Lines().Table();
    if (table != nullptr && table->BaseTableName().compare(QStringLiteral("LOCKS"), Qt::CaseInsensitive) == 0) {
        Lines().SetTable(nullptr);
        Tables().CloseAll();
    }
    TSpcTbl::ReleaseLocksOnClose();
}

void TDbvrTbl::ActivationHook()
{
    // Returning to the browser closes its open memo. The close is queued so that it runs after
    // this activation has been handled, and a window already closing is left alone.
    if (m_memoWindow && !m_memoWindow->IsClosing())
        QMetaObject::invokeMethod(m_memoWindow.data(), &QWidget::close, Qt::QueuedConnection);
    TSpcTbl::ActivationHook();
}

// Makes the browser available by class name, so that other windows can open it without knowing the
// type. Only maker, table and caption come from the request; the remaining constructor arguments
// take their defaults.
void RegisterRecordBrowserClass()
{
    BindEditClass(QStringLiteral("TDbvrTbl"), [](TAlgChldVen *owner, const TEditClassRequest &request) -> TAlgWrkr * {
        return new TDbvrTbl(owner, request.maker, request.tableId, request.caption);
    });
}
