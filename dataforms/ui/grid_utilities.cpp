/*
 * Carries out the actions on a grid view that windows share: finding the focused grid, changing
 * its filter, reloading it without losing the user's place, copying, exporting to a workbook and
 * searching. Filter actions read the field from the view and change the filter through its filter
 * model. A search keeps its text and last row in one shared TcxGridViewSearch: Search starts at
 * the focused row, SearchNext goes on from the last hit, and both move the focus through Go.
 */
#include "dataforms/ui/grid_utilities.h"

#include "dataforms/general_procedures.h"
#include "dataforms/translator.h"
#include "dataforms/ui/grid_view.h"
#include "dataforms/ui/pivot_grid.h"
#include "platform/os/system_info.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QMenu>
#include <QScrollBar>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <stdexcept>

namespace {

const QString kGridUtilitiesSection = QStringLiteral("_QGRID");

// Holds the replacement for the input dialog, empty until SetInputQuery fills it. Being local to
// the function, it exists at the first call, even one made during static initialisation.
TInputQuery &InputQuery()
{
    static TInputQuery query;
    return query;
}

// Starts at the widget itself and climbs its parents, because the focus may sit in a child of the
// grid, such as a cell editor. Null in gives null out.
TcxGridDBTableView *ViewOf(QWidget *widget)
{
    for (QObject *o = widget; o != nullptr; o = o->parent()) {
        if (auto *view = qobject_cast<TcxGridDBTableView *>(o)) {
            return view;
        }
    }
    return nullptr;
}

}  // namespace

// An empty query brings the standard dialog back.
void SetInputQuery(TInputQuery query)
{
    InputQuery() = std::move(query);
}

TcxCustomPivotGrid *FocusedPivotGrid()
{
    for (QWidget *widget = QApplication::focusWidget(); widget != nullptr; widget = widget->parentWidget()) {
        if (auto *pivot = qobject_cast<TcxCustomPivotGrid *>(widget)) {
            return pivot;
        }
    }
    return nullptr;
}

TcxGridDBTableView *FindFocusedGrid()
{
    return ViewOf(QApplication::focusWidget());
}

bool GridIsFocused(const TcxGridDBTableView *view)
{
    // The null test matters: without a focused grid FindFocusedGrid returns null too, and the
    // comparison alone would then call a null view focused.
    return view != nullptr && FindFocusedGrid() == view;
}

void ToggleValueFilter(TcxGridDBTableView *view)
{
    if (view == nullptr) {
        return;
    }
    const int column = view->FocusedColumn();
    if (column < 0 || view->FocusedRowIndex() < 0) {
        return;
    }
    // Value and field are taken before the filter changes, since filtering can hide the focused
    // row.
    const QVariant value = view->FocusedValue(column);
    const QString field = view->ColumnFieldName(column);
    view->FilterModel().ChangeFilter([&](TGridFilter &filter) { ToggleValueFilterItem(filter, field, value); });
}

void SetColumnFilter(TcxGridDBTableView *view, const QString &fieldName, const QVariant &value,
                     TcxFilterOperatorKind kind)
{
    if (view == nullptr) {
        return;
    }
    const int column = view->ColumnByFieldName(fieldName);
    if (column < 0) {
        return;
    }
    // The view's own name for the field goes into the filter, not the spelling the caller used.
    const QString field = view->ColumnFieldName(column);
    view->FilterModel().ChangeFilter([&](TGridFilter &filter) { SetColumnFilterItem(filter, field, value, kind); });
}

void PromptLikeFilter(TcxGridDBTableView *view)
{
    if (view == nullptr || view->FocusedColumn() < 0) {
        return;
    }
    const int column = view->FocusedColumn();
    const QString caption = TranslateText(kGridUtilitiesSection, QStringLiteral("S_INGAVEZOEKTERM"), QStringLiteral("Ingave zoekterm"));
    const QString prompt = view->ColumnCaption(column);
    const QString defaultText = QStringLiteral("%");
    QString answer;
    // An installed query cannot report a cancel; its answer is used as it comes.
    if (InputQuery()) {
        answer = InputQuery()(caption, prompt, defaultText);
    } else {
        bool ok = false;
        answer = QInputDialog::getText(view, caption, prompt, QLineEdit::Normal, defaultText, &ok);
        if (!ok) {
            // Cancelling takes the same path as accepting the unchanged default "%".
            answer = defaultText;
        }
    }
    SetColumnFilter(view, view->ColumnFieldName(column), LikeFilterTerm(answer), TcxFilterOperatorKind::foLike);
}

// Offers the distinct values of the focused column in a menu below its header and filters on the
// chosen one. The view's column number serves as the dataset's field number here, so the two must
// stay equal.
void ShowColumnFilterPopup(TcxGridDBTableView *view)
{
    if (view == nullptr || view->FocusedColumn() < 0 || view->DataSet() == nullptr) {
        return;
    }
    const int column = view->FocusedColumn();
    const QString field = view->ColumnFieldName(column);
    // Removes duplicates and sorts as text, so "10" comes before "9".
    std::set<QString> values;
    // Runs over the dataset's records and not the view's rows, so values the present filter hides
    // can still be chosen.
    for (int record = 0; record < view->DataSet()->rowCount(); ++record) {
        const QVariant value = view->DataSet()->Value(record, column);
        if (!value.isNull()) {
            values.insert(value.toString());
        }
    }
    QMenu menu(view);
    menu.addAction(QStringLiteral("(Alle)"), view, [view, field] {
        SetColumnFilter(view, field, QVariant(), TcxFilterOperatorKind::foEqual);
    });
    for (const QString &value : values) {
        menu.addAction(value, view, [view, field, value] {
            SetColumnFilter(view, field, value, TcxFilterOperatorKind::foEqual);
        });
    }
    const QHeaderView *header = view->horizontalHeader();
    // The section position takes horizontal scrolling into account, so the menu opens under the
    // column where it is now.
    const QPoint at(header->sectionViewportPosition(column), header->height());
    // The menu runs its own event loop, in which a timer may ask for a refresh; RefreshGridView
    // returns at once while this is set.
    view->FilterPopupOpen = true;
    menu.exec(header->mapToGlobal(at));
    view->FilterPopupOpen = false;
}

// Reloads the dataset and puts focus, selection and scroll position back. Rows may come, go or
// move, so the place is remembered by key, with the row number as last resort.
void RefreshGridView(TcxGridDBTableView *view, bool force, bool duringSearch)
{
    if (view == nullptr) {
        return;
    }
    TGridDataSet *data = view->DataSet();
    // These cases hold even with force: a record being inserted or an open filter menu is not
    // disturbed.
    if (data == nullptr || !data->Active() || data->State() == TDataSetState::dsInsert || view->FilterPopupOpen) {
        return;
    }
    if (!duringSearch && !view->IncSearchingText.isEmpty()) {
        return;
    }
    // Force passes only this test, so it can reload while a record is being edited.
    if (!force && (view->EditorOpen() || data->State() == TDataSetState::dsEdit)) {
        return;
    }
    const int top = view->TopRowIndex();
    int focusedRow = view->FocusedRowIndex();
    const std::vector<int> selected = view->SelectedRows();
    // With several rows selected, the first of them is the row to return to, not the focused one.
    if (view->MultiSelect() && selected.size() > 1) {
        focusedRow = selected.front();
    }
    const int keyField = data->FieldIndex(data->KeyField);
    const int focusedColumn = view->FocusedColumn();
    auto keyOfRow = [&](int row) {
        // Without a key field the keys stay null, and only the row number is left to restore the
        // place.
        return keyField >= 0 ? data->Value(view->RecordOfRow(row), keyField) : QVariant();
    };
    const QVariant key = focusedRow >= 0 ? keyOfRow(focusedRow) : QVariant();
    // Read before the reload, because afterwards a deleted record no longer tells what followed
    // it.
    const QVariant nextKey = focusedRow >= 0 && focusedRow + 1 < view->RowCount() ? keyOfRow(focusedRow + 1) : QVariant();

    view->setUpdatesEnabled(false);
    try {
        data->Refresh();
    } catch (...) {
        // Without this a failed reload would leave the view frozen on the screen.
        view->setUpdatesEnabled(true);
        throw;
    }
    if (!data->IsEmpty()) {
        // Returns false for a row outside the view, so that the next fallback is tried.
        auto focus = [&](int row) {
            if (row >= 0 && row < view->RowCount()) {
                view->SetFocusedRowIndex(row);
                if (focusedColumn >= 0) {
                    view->SetFocusedColumn(focusedColumn);
                }
                return true;
            }
            return false;
        };
        bool placed = false;
        if (!key.isNull()) {
            placed = focus(view->RowOfRecord(data->Locate(data->KeyField, key)));
        }
        if (!placed) {
            // The record went: the row that came after it, else the same place.
            placed = !nextKey.isNull() && focus(view->RowOfRecord(data->Locate(data->KeyField, nextKey)));
            if (!placed) {
                // With keys 10, 20, 30 and row 1 focused, the loss of 20 leads to 30. If 30 is
                // gone too, min(1, 0) gives row 0, which is 10. With no row focused before, -1
                // changes nothing.
                focus(std::min(focusedRow, view->RowCount() - 1));
            }
        }
        if (view->SelectedRows().empty() && view->RowCount() > 0 && view->FocusedRowIndex() >= 0) {
            view->SelectRow(view->FocusedRowIndex());
        }
        if (top >= 0) {
            // Comes after the focus, because moving the focus can scroll the view.
            view->SetTopRowIndex(top);
        }
    }
    view->setUpdatesEnabled(true);
}

// Copies every row the view shows, whatever is selected, as tab-separated display texts without a
// header line. When no grid view has the focus, a focused pivot grid copies itself.
void CopyActiveViewToClipboard()
{
    TcxGridDBTableView *view = FindFocusedGrid();
    if (view == nullptr) {
        if (TcxCustomPivotGrid *pivot = FocusedPivotGrid()) {
            pivot->CopyToClipboard();
        }
        return;
    }
    const std::vector<int> columns = view->VisibleColumns();
    QStringList lines;
    for (int row = 0; row < view->RowCount(); ++row) {
        QStringList cells;
        for (const int column : columns) {
            cells.append(view->model()->index(row, column).data().toString());
        }
        lines.append(cells.join(QLatin1Char('\t')));
    }
    QApplication::clipboard()->setText(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// Settles the file name, clears whatever holds it, writes the workbook and moves it into place. A
// null view returns an empty name, after the old file has been removed.
QString ExportGridToExcelFile(TcxGridDBTableView *view, bool open, const QString &fileName)
{
    QString target = fileName;
    if (target.isEmpty()) {
        // In the user's own temporary folder: a fixed name in the shared one
        // could be planted as a link, and the workbook would be readable to all.
        QString error;
        const QString own = plonix::os::PrivateTempDirectory(&error);
        if (own.isEmpty()) {
            throw std::runtime_error(error.toStdString());
        }
        target = own + QLatin1Char('/') + QFileInfo(plonix::os::ProgramFilePath()).completeBaseName() +
                 QStringLiteral(".xlsx");
    } else if (target.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive)) {
        // "lijst.xls" becomes "lijst.xlsx", for the library writes only that format; below,
        // "lijst" and "lijst.csv" get the extension added.
        target = target.left(target.size() - 4) + QStringLiteral(".xlsx");
    } else if (!target.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) {
        target += QStringLiteral(".xlsx");
    }
    const QFileInfo info(target);
    // exists() follows a link and is false when its goal is missing, so a dangling link needs the
    // second test.
    if (info.exists() || info.isSymLink()) {
        bool removed = false;
        QString reason;
        if (info.isDir()) {
            reason = QStringLiteral("%1 is een map").arg(target);
        } else {
            QFile file(target);
            removed = file.remove();
            reason = file.errorString();
        }
        if (!removed) {
            const QString text = reason + QLatin1Char('\n') + QStringLiteral("Sluit Excel en probeer nogmaals.");
            throw std::runtime_error(text.toStdString());
        }
    }
    if (view == nullptr) {
        return QString();
    }
    // Written beside the target and moved into place, so a failed export
    // leaves no half workbook under the name.
    const QString partial = target + QStringLiteral(".part");
    lxw_workbook *workbook = workbook_new(QFile::encodeName(partial).constData());
    if (workbook == nullptr) {
        throw std::runtime_error(QStringLiteral("Het bestand %1 kan niet aangemaakt worden.").arg(target).toStdString());
    }
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format *bold = workbook_add_format(workbook);
    format_set_bold(bold);
    const std::vector<int> columns = view->VisibleColumns();
    for (size_t c = 0; c < columns.size(); ++c) {
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), view->ColumnCaption(columns[c]).toUtf8().constData(),
                               bold);
    }
    for (int row = 0; row < view->RowCount(); ++row) {
        for (size_t c = 0; c < columns.size(); ++c) {
            // The edit role gives the value itself and not its formatted text, so numbers arrive
            // in the workbook as numbers.
            const QVariant value = view->model()->index(row, columns[c]).data(Qt::EditRole);
            // Row 0 holds the captions, so view row 0 goes to sheet row 1.
            const auto r = static_cast<lxw_row_t>(row + 1);
            const auto col = static_cast<lxw_col_t>(c);
            switch (value.metaType().id()) {
            // An empty value leaves its cell unwritten.
            case QMetaType::UnknownType:
                break;
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::Double:
            case QMetaType::Float:
                worksheet_write_number(sheet, r, col, value.toDouble(), nullptr);
                break;
            // Other types, dates and booleans among them, are written as text.
            default:
                worksheet_write_string(sheet, r, col, value.toString().toUtf8().constData(), nullptr);
                break;
            }
        }
    }
    // Assembles the file and frees the workbook even when it fails, so workbook, sheet and format
    // must not be used after this.
    const lxw_error status = workbook_close(workbook);
    if (status != LXW_NO_ERROR) {
        QFile::remove(partial);
        throw std::runtime_error(QStringLiteral("Het bestand %1 kan niet geschreven worden: %2")
                                     .arg(target, QString::fromUtf8(lxw_strerror(status)))
                                     .toStdString());
    }
    // The rename does not overwrite an existing file, which is why the target had to be removed
    // first.
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        throw std::runtime_error(QStringLiteral("Het bestand %1 kan niet geschreven worden.").arg(target).toStdString());
    }
    if (open) {
        ShellOpen(view, target, QString());
    }
    return target;
}

// ---- TcxGridViewSearch ------------------------------------------------------------------

namespace {

std::unique_ptr<TcxGridViewSearch> &SearchInstance()
{
    static std::unique_ptr<TcxGridViewSearch> instance;
    return instance;
}

}  // namespace

// Request 0 returns the instance or null without creating one, 1 creates it at first use, and a
// number outside 0 to 2 throws.
TcxGridViewSearch *TcxGridViewSearch::AccessInstance(int request)
{
    switch (request) {
    case 0:
        return SearchInstance().get();
    case 1:
        if (!SearchInstance()) {
            SearchInstance() = std::make_unique<TcxGridViewSearch>();
        }
        return SearchInstance().get();
    case 2:
        (void)SearchInstance().release();
        return nullptr;
    default:
        throw std::invalid_argument(TranslateText(QStringLiteral("TPLONIXDBFORM"),
                                                  QStringLiteral("S_ILLEGALREQUESTINACCESSINSTANCE"),
                                                  QStringLiteral("Illegal request %d in AccessInstance"))
                                        .replace(QLatin1String("%d"), QString::number(request))
                                        .toStdString());
    }
}

TcxGridViewSearch *GridViewSearch()
{
    return TcxGridViewSearch::AccessInstance(1);
}

// The focused row itself may be the first hit, so the focus can stay put while a longer text still
// matches there.
bool TcxGridViewSearch::Search(const QString &text)
{
    if (text != SearchText) {
        SearchText = text;
    }
    LastRow = View ? View->FocusedRowIndex() : -1;
    Active = true;
    return Go(true);
}

bool TcxGridViewSearch::SearchNext()
{
    // Leaves out the start row, otherwise the last hit would be found again.
    return Go(false);
}

bool TcxGridViewSearch::Go(bool includeStartRow)
{
    m_includeStart = includeStartRow;
    const int row = FindNextRow();
    // The flag holds for one search only; a direct call of FindNextRow does not count the start
    // row.
    m_includeStart = false;
    if (row < 0 || View == nullptr) {
        return false;
    }
    // FindNextRow has already focused the matching cell, so this is the column of the hit.
    const int column = View->FocusedColumn();
    View->SetFocusedRowIndex(row);
    View->SetFocusedColumn(column);
    LastRow = View->FocusedRowIndex();
    if (View->MultiSelect()) {
        // With multiple selection the found row replaces the whole selection.
        View->clearSelection();
        View->SelectRow(LastRow);
    }
    return true;
}

// Moves the focus to the hit but leaves LastRow to Go. Without view, text or hit it returns -1 and
// the focus stays.
int TcxGridViewSearch::FindNextRow()
{
    if (View == nullptr || SearchText.isEmpty()) {
        return -1;
    }
    int column = -1;
    const int row =
        FindNextMatchingRow(*View->model(), View->VisibleColumns(), SearchText, LastRow, m_includeStart, &column);
    if (row < 0) {
        return -1;
    }
    View->SetFocusedRowIndex(row);
    View->SetFocusedColumn(column);
    return row;
}
