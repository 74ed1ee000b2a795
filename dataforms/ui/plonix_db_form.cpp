/*
 * Runs the data actions, the edit buttons and the field checks that data windows share. The
 * constructor builds the operator list and the actions; the first show binds actions to buttons
 * and starts the timer that keeps their states current. Grid actions such as search, filter and
 * export ask ActionGrid for their grid when they run, so without a main grid they follow the
 * focus. Edit buttons and F2 end in GridEditButtonClick or VerticalGridEditButtonClick, which hand
 * the work to FieldLookup or the keyboard dialog. These two and dsMainDataChange share the busy
 * flag: while one runs, the others return at once.
 */
#include "dataforms/ui/plonix_db_form.h"

#include "dataforms/data_module.h"
#include "dataforms/framework_globals.h"
#include "dataforms/ui/edit_repository.h"
#include "dataforms/ui/filter_dialog.h"
#include "dataforms/ui/keyboard_dialog.h"
#include "dataforms/ui/grid_utilities.h"
#include "dataforms/ui/grid_view.h"
#include "dataforms/ui/style_sheets.h"
#include "dataforms/ui/vertical_grid.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>

namespace {

// Holds one search question function for all forms. It is returned by reference so that
// SetSearchQuery can replace it; while it is empty, aStartSearchExecute asks with QInputDialog.
TPlonixDBForm::TSearchQuery &SearchQuery()
{
    static TPlonixDBForm::TSearchQuery query;
    return query;
}

struct TOperatorRow {
    const char *name;
    const char *display;
};

// The operators the filter dialog offers, in the order it lists them.
const TOperatorRow kOperators[] = {
    {"foEqual", "= (is gelijk aan)"},
    {"foNotEqual", "!= (is niet gelijk aan)"},
    {"foLess", "< (is kleiner dan)"},
    {"foLessEqual", "<= (is kleiner dan of gelijk aan)"},
    {"foGreater", "> (is groter dan)"},
    {"foGreaterEqual", ">= (is groter dan of gelijk aan)"},
    {"foLike", "bevat"},
    {"foToday", "Vandaag"},
    {"foNext7Days", "Komende 7 dagen"},
    {"foNext14Days", "Komende 14 dagen"},
    {"foNext30Days", "Komende 30 dagen"},
    {"foLast7Days", "Afgelopen 7 dagen"},
    {"foLast14Days", "Afgelopen 14 dagen"},
    {"foLast30Days", "Afgelopen 30 dagen"},
};

// Guards a handler against re-entry through the busy flag.
class TBusy {
public:
    // The destructor clears the flag on a normal return and on an exception alike. It sets false
    // without remembering the earlier state, so a handler must test IsBusy before it creates a
    // TBusy; a nested one would clear the outer one's flag too early.
    explicit TBusy(TPlonixDBForm *form) : m_form(form) { m_form->SetBusy(true); }
    ~TBusy() { m_form->SetBusy(false); }

private:
    TPlonixDBForm *m_form;
};

}  // namespace

void TPlonixDBForm::SetSearchQuery(TSearchQuery query) { SearchQuery() = std::move(query); }

TPlonixDBForm::TPlonixDBForm(QWidget *parent) : TPlonixForm(parent)
{
    dsMain = new TDataSource(this);
    dsMain->setObjectName(QStringLiteral("dsMain"));
    connect(dsMain, &TDataSource::DataChange, this, &TPlonixDBForm::dsMainDataChange);

    cdsOperator = new TGridDataSet(this);
    cdsOperator->setObjectName(QStringLiteral("cdsOperator"));
    cdsOperator->Name = QStringLiteral("cdsOperator");
    cdsOperator->SetFields({TGridField{QStringLiteral("OPERATOR"), QStringLiteral("Operator")},
                            TGridField{QStringLiteral("DISPLAYNAME"), QStringLiteral("Omschrijving")}});
    std::vector<QVariantList> rows;
    for (const TOperatorRow &row : kOperators)
        rows.push_back({QString::fromLatin1(row.name), QString::fromUtf8(row.display)});
    cdsOperator->SetRows(std::move(rows));
    cdsOperator->Open();
    dsLookupOperator = new TDataSource(this);
    dsLookupOperator->setObjectName(QStringLiteral("dsLookupOperator"));
    dsLookupOperator->SetDataSet(cdsOperator);
    PlonixEditRepository = new TPlonixEditRepository(this);
    ApplyEditStyle(this);

    aCopyActiveView = MakeDataAction(QStringLiteral("aCopyActiveView"), QStringLiteral("Kopiëren regels naar klembord"),
                                     QString(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
                                     &TPlonixDBForm::aCopyActiveViewExecute);
    aStartSearch = MakeDataAction(QStringLiteral("aStartSearch"), QString(), QStringLiteral("Start zoeken"),
                                  QKeySequence(Qt::SHIFT | Qt::Key_F2), &TPlonixDBForm::aStartSearchExecute);
    aContinueSearch = MakeDataAction(QStringLiteral("aContinueSearch"), QStringLiteral("Zoek verder"), QString(),
                                     QKeySequence(Qt::SHIFT | Qt::Key_F1), &TPlonixDBForm::aContinueSearchExecute);
    aGridFilter = MakeDataAction(QStringLiteral("aGridFilter"), QString(), QStringLiteral("Filter"),
                                 QKeySequence(Qt::CTRL | Qt::Key_Q), &TPlonixDBForm::aGridFilterExecute);
    aWisGridFilter = MakeDataAction(QStringLiteral("aWisGridFilter"), QString(), QStringLiteral("Filter opheffen"),
                                    QKeySequence(Qt::CTRL | Qt::Key_W), &TPlonixDBForm::aWisGridFilterExecute);
    aExportNaarExcel = MakeDataAction(QStringLiteral("aExportNaarExcel"), QString(), QStringLiteral("Excel"),
                                      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X),
                                      &TPlonixDBForm::aExportNaarExcelExecute);
    aPerformance = MakeDataAction(QStringLiteral("aPerformance"), QString(), QStringLiteral("Performance-mode"),
                                  QKeySequence(Qt::CTRL | Qt::Key_P), &TPlonixDBForm::aPerformanceExecute);
    // The position decides the button: entry 0, aStartSearch, goes to btnGlobalAction1 and entry
    // 3, aExportNaarExcel, to btnGlobalAction4. Reordering the list moves actions to other
    // buttons. aCopyActiveView and aContinueSearch are not in it and get no button from
    // BindGlobalActionButtons.
    m_ownActions = {aStartSearch, aGridFilter, aWisGridFilter, aExportNaarExcel, aPerformance};

    SetNumericDisplayFormats(this, Globals().Decimals);

    // The actions' states follow the focus and, while shown, the data.
    m_updateTimer = new QTimer(this);
    // The timer is started in showEvent, so a form that has not been shown yet does not poll.
    m_updateTimer->setInterval(250);
    connect(m_updateTimer, &QTimer::timeout, this, &TPlonixDBForm::UpdateActions);
    m_focusLink = connect(qApp, &QApplication::focusChanged, this, [this] { UpdateActions(); });
}

TPlonixDBForm::~TPlonixDBForm()
{
    // Qt would cut this link by itself only in the QObject destructor. Before that, the QWidget
    // destructor deletes the child widgets, which can move the focus, and the lambda would then
    // call UpdateActions on a form that is already partly destroyed.
    disconnect(m_focusLink);
}

// Caption and hint stand in for each other when one is empty: aGridFilter has only the hint
// "Filter", which becomes its text as well, and aContinueSearch has only a caption, which becomes
// its tooltip. The handler is a member pointer called through RunReported.
QAction *TPlonixDBForm::MakeDataAction(const QString &name, const QString &caption, const QString &hint,
                                       const QKeySequence &shortcut, void (TPlonixDBForm::*handler)())
{
    auto *action = new QAction(caption.isEmpty() ? hint : caption, this);
    action->setObjectName(name);
    action->setToolTip(hint.isEmpty() ? caption : hint);
    action->setShortcut(shortcut);
    // The shortcut works while the focus is on the form or a widget inside it, so two open windows
    // can use the same keys. It needs the addAction below, which ties the action to the form.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
    if (handler != nullptr)
        connect(action, &QAction::triggered, this, [this, handler] { RunReported([&] { (this->*handler)(); }); });
    return action;
}

void TPlonixDBForm::showEvent(QShowEvent *event)
{
    TPlonixForm::showEvent(event);
    // By the first show the constructors of descendants have finished, so buttons created there
    // can be found. The flag is already set when a descendant has done the binding itself.
    if (!m_buttonsBound)
        BindGlobalActionButtons();
    UpdateActions();
    m_updateTimer->start();
}

// Looks up each button by its name and skips numbers the form has no button for. The flag is set
// here but tested in showEvent, so call this once: a second call would connect a plain button
// twice, and one click would trigger its action twice.
void TPlonixDBForm::BindGlobalActionButtons()
{
    m_buttonsBound = true;
    for (int i = 0; i < m_ownActions.size(); ++i) {
        auto *button = findChild<QAbstractButton *>(QStringLiteral("btnGlobalAction%1").arg(i + 1));
        if (button == nullptr)
            continue;
        QAction *action = m_ownActions[i];
        if (auto *tool = qobject_cast<QToolButton *>(button)) {
            tool->setDefaultAction(action);
        } else {
            connect(button, &QAbstractButton::clicked, action, &QAction::trigger);
            // A button that is not a QToolButton has no default action, so its enabled state and
            // tooltip are copied on every change of the action. The first copy is made by hand
            // below, because no change signal may come for the present state.
            auto follow = [button, action] {
                button->setEnabled(action->isEnabled());
                button->setToolTip(action->toolTip());
            };
            connect(action, &QAction::changed, button, follow);
            follow();
        }
        button->setVisible(true);
    }
}

TcxGridDBTableView *TPlonixDBForm::ActionGrid() const
{
    TcxGridDBTableView *grid = MainGrid();
    return grid != nullptr ? grid : FocusedGrid();
}

void TPlonixDBForm::UpdateActions()
{
    TcxGridDBTableView *grid = ActionGrid();
    // The views fetch every row a search needs, so searching is possible
    // on any grid.
    const bool search = grid != nullptr;
    aStartSearch->setEnabled(search);
    aStartSearch->setVisible(search);
    TcxGridViewSearch *active = TcxGridViewSearch::AccessInstance(0);
    // The search object is not tied to one form, so "search next" is offered only if the running
    // search belongs to this form's grid.
    aContinueSearch->setEnabled(search && active != nullptr && active->Active && active->View == grid);
    // Hiding aGridFilter also disables it, and aWisGridFilter follows it on the next line. A
    // descendant can thus switch off both by hiding the first.
    aGridFilter->setEnabled(grid != nullptr && aGridFilter->isVisible());
    aWisGridFilter->setEnabled(aGridFilter->isEnabled());
    aExportNaarExcel->setEnabled(grid != nullptr);
}

// The base does no lookup: it leaves the result empty and throws for a read-only field that is not
// calculated. Callers without a dataset field pass null and -1, which returns at once. An override
// that finds something must fill the result, since callers take an empty one as "nothing chosen".
void TPlonixDBForm::FieldLookup(TGridDataSet *dataSet, int field, const QString &, QString &, int)
{
    if (dataSet == nullptr || field < 0 || field >= static_cast<int>(dataSet->Fields().size()))
        return;
    const TGridField &definition = dataSet->Fields()[static_cast<size_t>(field)];
    if (definition.ReadOnly && !definition.Calculated) {
        QString text = Translate(QStringLiteral("TPLONIXDBFORM"), QStringLiteral("S_VELDVANISALLEENLEZENBEWERKINGAFG"),
                                 QStringLiteral("Veld %s van %s is Alleen lezen. Bewerking afgebroken."));
        // The placeholders are filled by position, field first and dataset second, so a
        // translation must keep that order. A translation with fewer placeholders simply loses the
        // name.
        const qsizetype first = text.indexOf(QLatin1String("%s"));
        if (first >= 0)
            text.replace(first, 2, definition.FieldName);
        const qsizetype second = text.indexOf(QLatin1String("%s"));
        if (second >= 0)
            text.replace(second, 2, dataSet->Name.isEmpty() ? dataSet->objectName() : dataSet->Name);
        throw std::runtime_error(text.toStdString());
    }
}

void TPlonixDBForm::dsMainDataChange(int field)
{
    if (IsBusy())
        return;
    // Writing the field or running a lookup may change data again; such a change finds the flag
    // set and is ignored.
    TBusy busy(this);
    TGridDataSet *dataSet = dsMain->DataSet();
    if (dataSet == nullptr || !dataSet->Active() || field < 0 || field >= static_cast<int>(dataSet->Fields().size()))
        return;
    const TGridField &definition = dataSet->Fields()[static_cast<size_t>(field)];
    const QVariant value = dataSet->FieldValue(field);
    const bool textOrInteger = definition.DataType == QMetaType::QString || definition.DataType == QMetaType::Int ||
                               definition.DataType == QMetaType::LongLong;
    RunReported([&] {
        // For an optional text field "" becomes null, while "abc", a null value or an empty
        // required field goes to FieldLookup with mode 0. The result of that check is not used.
        if (textOrInteger && !value.isNull() && value.toString().isEmpty() && !definition.Required) {
            dataSet->SetFieldValue(field, QVariant());
        } else {
            QString result;
            FieldLookup(dataSet, field, value.toString(), result, 0);
        }
    });
}

bool TPlonixDBForm::IsGridFocused(const TcxGridDBTableView *grid) const { return GridIsFocused(grid); }

void TPlonixDBForm::ValueFilter(TcxGridDBTableView *view) { ToggleValueFilter(view); }

void TPlonixDBForm::ShowHeaderFilter(TcxGridDBTableView *view) { ShowColumnFilterPopup(view); }

TcxGridDBTableView *TPlonixDBForm::FocusedGrid() const
{
    TcxGridDBTableView *grid = FindFocusedGrid();
    // The focused grid may belong to another window; isAncestorOf accepts it only if it lies
    // inside this form.
    return grid != nullptr && isAncestorOf(grid) ? grid : nullptr;
}

void TPlonixDBForm::RefreshView(TcxGridDBTableView *view, bool force, bool duringSearch)
{
    RefreshGridView(view, force, duringSearch);
}

void TPlonixDBForm::PostOrCancel(bool force)
{
    TGridDataSet *dataSet = dsMain->DataSet();
    if (dataSet == nullptr || !dataSet->Editing())
        return;
    if (force || dataSet->Modified())
        dataSet->Post();
    else
        dataSet->Cancel();
}

void TPlonixDBForm::aCopyActiveViewExecute() { CopyActiveViewToClipboard(); }

void TPlonixDBForm::aStartSearchExecute()
{
    TcxGridDBTableView *grid = ActionGrid();
    if (grid == nullptr)
        return;
    if (grid == MainGrid())
        grid->setFocus();
    const QString caption = Translate(QStringLiteral("TPLONIXDBFORM"), QStringLiteral("S_ZOEKENOP"), QStringLiteral("Zoeken op"));
    const QString prompt =
        Translate(QStringLiteral("TPLONIXDBFORM"), QStringLiteral("S_GEEFZOEKTEKST"), QStringLiteral("Geef zoektekst"));
    std::optional<QString> answer;
    // An empty text confirmed with OK is still an answer and starts a search; only a cancelled
    // question leaves the optional without a value.
    if (SearchQuery()) {
        answer = SearchQuery()(caption, prompt);
    } else {
        bool ok = false;
        const QString text = QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, QString(), &ok);
        if (ok)
            answer = text;
    }
    TcxGridViewSearch *search = TcxGridViewSearch::AccessInstance(1);
    if (answer) {
        // Rows that are not fetched yet would be missed, so the whole dataset is loaded before the
        // search runs. View and Active are set first because UpdateActions reads them to decide on
        // "search next".
        if (grid->DataSet() != nullptr)
            grid->DataSet()->FetchAll();
        search->View = grid;
        search->Active = true;
        search->Search(*answer);
    } else {
        // Cancelling also ends an earlier search, so UpdateActions below disables "search next".
        search->SearchText.clear();
        search->Active = false;
    }
    UpdateActions();
}

void TPlonixDBForm::aContinueSearchExecute()
{
    if (TcxGridViewSearch *search = TcxGridViewSearch::AccessInstance(0))
        search->SearchNext();
}

namespace {

// An open cell editor is a descendant of its grid, so walking up the parents finds the grid. The
// result is null for an editor that stands outside a grid.
TcxGridDBTableView *GridOfWidget(QObject *object)
{
    for (QObject *o = object; o != nullptr; o = o->parent()) {
        if (auto *view = qobject_cast<TcxGridDBTableView *>(o))
            return view;
    }
    return nullptr;
}

// The item is recognised by its repository name, so F2 starts a lookup for just these two items. A
// null delegate or one of another class gives false.
bool IsButtonEditItem(const QAbstractItemDelegate *delegate)
{
    const auto *item = qobject_cast<const TPlonixRepositoryItem *>(delegate);
    return item != nullptr && (item->Name() == QLatin1String("PlonixEditButton") ||
                               item->Name() == QLatin1String("PlonixEditButtonNoUpperCase"));
}

}  // namespace

bool TPlonixDBForm::eventFilter(QObject *watched, QEvent *event)
{
    // F2 on a cell of a button-edit column whose editor is not open (a
    // read-only field has none) asks for the lookup all the same.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == this) {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *view = qobject_cast<TcxGridDBTableView *>(watched);
        if (key->key() == Qt::Key_F2 && key->modifiers() == Qt::NoModifier && view != nullptr && !view->EditorOpen() &&
            view->currentIndex().isValid() && IsButtonEditItem(view->itemDelegateForIndex(view->currentIndex()))) {
            // No editor is passed, so GridEditButtonClick takes the text from the focused cell.
            // Returning true keeps the key from the grid itself.
            RunReported([&] { GridEditButtonClick(view, nullptr, 0); });
            return true;
        }
    }
    return TPlonixForm::eventFilter(watched, event);
}

// A vertical grid is tried first, then a table grid around the editor. An editor in neither is
// passed on with a null view and is treated as a stand-alone field.
void TPlonixDBForm::PlonixEditButtonItemPropertiesButtonClick(TcxButtonEdit *editor, int buttonIndex)
{
    if (TcxVerticalGrid *grid = editor != nullptr ? VerticalGridOf(editor) : nullptr) {
        VerticalGridEditButtonClick(grid, editor, buttonIndex);
        return;
    }
    GridEditButtonClick(editor != nullptr ? GridOfWidget(editor) : nullptr, editor, buttonIndex);
}

void TPlonixDBForm::VerticalGridEditButtonClick(TcxVerticalGrid *grid, TcxButtonEdit *editor, int buttonIndex)
{
    if (IsBusy() || grid == nullptr || editor == nullptr)
        return;
    TBusy busy(this);
    // A lookup or the keyboard takes the focus from the cell editor, which
    // may then be gone.
    const QPointer<TcxButtonEdit> still(editor);
    // The row is remembered before the lookup or the dialog runs, because the focus may be
    // elsewhere afterwards and SetValue needs the row if the editor is gone.
    const int row = grid->FocusedRow();
    QString result;
    if (buttonIndex == 0) {
        FieldLookup(nullptr, -1, editor->text(), result, 1);
    } else if (buttonIndex == 1) {
        TdlgKeyboard keyboard(this);
        if (keyboard.exec() == mrOk)
            result = keyboard.edtText->text();
    }
    // A cancelled dialog, an empty text and a lookup without a result all end here, so the row
    // keeps its value.
    if (result.isEmpty())
        return;
    // The value goes into the row, with or without its editor.
    if (still) {
        still->setText(result);
        grid->PostEditValue(still);
    } else {
        grid->SetValue(row, result);
    }
}

bool TPlonixDBForm::IsVerticalGridFocused(const TcxVerticalGrid *grid) const
{
    return VerticalGridIsFocused(grid);
}

// Button 0 runs the lookup and then moves to the next cell; button 1 opens the keyboard and writes
// its text. Both work on the focused cell when the view has a dataset and a focused column, and
// otherwise on the editor alone. The busy flag stays set while the keyboard is open, so
// dsMainDataChange does not check changes made in that time.
void TPlonixDBForm::GridEditButtonClick(TcxGridDBTableView *view, TcxButtonEdit *editor, int buttonIndex)
{
    if (IsBusy())
        return;
    TBusy busy(this);
    TGridDataSet *dataSet = view != nullptr ? view->DataSet() : nullptr;
    const int column = view != nullptr ? view->FocusedColumn() : -1;
    const bool inGrid = dataSet != nullptr && column >= 0;
    // A lookup or the keyboard takes the focus from a cell editor, which
    // may then be gone.
    const QPointer<TcxButtonEdit> still(editor);
    if (buttonIndex == 0) {
        QString result;
        // Outside a grid the result itself is the new text. Inside a grid it only tells that the
        // lookup succeeded, and the value is read back from the dataset field.
        if (!inGrid) {
            if (editor == nullptr)
                return;
            FieldLookup(nullptr, -1, editor->text(), result, 1);
            if (!result.isEmpty() && still)
                still->setText(result);
            return;
        }
        const QString text = editor != nullptr ? editor->text() : view->FocusedValue(column).toString();
        if (!dataSet->Editing() && dataSet->CanModify()) {
            // Edit works on the dataset's current row, so the focused view row is first translated
            // to its record and made current. Without this step another record could be changed.
            dataSet->SetCurrentRow(view->RecordOfRow(view->FocusedRowIndex()));
            dataSet->Edit();
        }
        FieldLookup(dataSet, column, text, result, 1);
        // Nothing was chosen, so the focus returns to the column the lookup started from.
        if (result.isEmpty()) {
            view->SetFocusedColumn(column);
            return;
        }
        // The lookup wrote the field; the open editor must not write its
        // old text back when the focus moves on.
        if (still)
            still->setText(dataSet->FieldValue(column).toString());
        try {
            // Moves on in display order. With visible columns 2, 5 and 7, a lookup in column 5
            // goes to 7, and one in column 7 goes to column 2 of the next row. On the last row,
            // column 7 keeps the focus.
            const std::vector<int> columns = view->VisibleColumns();
            const auto at = std::find(columns.begin(), columns.end(), column);
            if (at != columns.end() && at + 1 != columns.end()) {
                view->SetFocusedColumn(*(at + 1));
            } else if (!columns.empty() && view->FocusedRowIndex() + 1 < view->RowCount()) {
                view->SetFocusedRowIndex(view->FocusedRowIndex() + 1);
                view->SetFocusedColumn(columns.front());
            }
        } catch (const std::exception &) {
            // Moving on is a convenience; the value is in the field.
        }
        return;
    }
    if (buttonIndex != 1)
        return;
    // The cell is fixed before the dialog opens. A persistent index follows its row when the model
    // moves it and turns invalid when the row is removed, so the text cannot land in another row.
    const QPersistentModelIndex cell = inGrid ? QPersistentModelIndex(view->currentIndex()) : QPersistentModelIndex();
    TdlgKeyboard keyboard(this);
    if (keyboard.exec() != mrOk || keyboard.edtText->text().isEmpty())
        return;
    const QString text = keyboard.edtText->text();
    if (still)
        still->setText(text);
    if (inGrid && cell.isValid()) {
        // The text goes through the model, not the editor, so it arrives even if the editor has
        // closed. If the dataset is then in edit mode, the record is posted at once.
        view->model()->setData(cell, text, Qt::EditRole);
        if (dataSet->Editing())
            dataSet->Post();
    }
}

// Unlike button 1 in GridEditButtonClick, this accepts an empty text, so OK can clear the editor.
// It writes to the editor only and posts nothing.
void TPlonixDBForm::PlonixEditPDAKeyboardPropertiesButtonClick(TcxButtonEdit *editor)
{
    const QPointer<TcxButtonEdit> still(editor);
    TdlgKeyboard keyboard(this);
    if (keyboard.exec() == mrOk && still)
        still->setText(keyboard.edtText->text());
}

void TPlonixDBForm::aGridFilterExecute()
{
    // Taken before the dialog opens, because without a main grid the answer depends on the focus,
    // which the dialog takes.
    TcxGridDBTableView *grid = ActionGrid();
    TdlgInvoerFilter dialog(this);
    dialog.SetExclusions(FilterFieldSource());
    dialog.SetView(grid);
    if (dialog.exec() == mrOk) {
        dialog.ApplyFilter();
        if (grid != nullptr && grid->isVisible())
            grid->setFocus();
    }
}

void TPlonixDBForm::aWisGridFilterExecute()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors are stacked, so the one set above must be taken off again, also when
    // clearing the filter throws. Being declared before the dialog, this object is destroyed after
    // it, and the wait cursor lasts until the dialog is gone.
    struct TRestoreCursor {
        ~TRestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;
    // The filter dialog is used here without being shown: its conditions are cleared and the empty
    // filter is applied, along the same path as a filter the user enters.
    TdlgInvoerFilter dialog(this);
    dialog.SetExclusions(FilterFieldSource());
    dialog.SetView(ActionGrid());
    dialog.aWisAlleExecute();
    dialog.ApplyFilter();
}

void TPlonixDBForm::aExportNaarExcelExecute()
{
    if (TcxGridDBTableView *grid = ActionGrid())
        ExportGridToExcelFile(grid, true, QString());
}

void TPlonixDBForm::aPerformanceExecute()
{
    auto *button = findChild<QAbstractButton *>(QStringLiteral("btnGlobalAction6"));
    if (button == nullptr)
        return;
    // The mode starts as true, so the first run passes false to PerformanceModeChanged and colours
    // the button red; the second passes true and colours it green.
    m_performanceMode = !m_performanceMode;
    PerformanceModeChanged(m_performanceMode);
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, m_performanceMode ? Qt::green : Qt::red);
    button->setAutoFillBackground(true);
    button->setPalette(palette);
}

#include "moc_plonix_db_form.cpp"
