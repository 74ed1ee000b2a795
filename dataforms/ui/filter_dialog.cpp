/*
 * Turns a grid view's filter into editable rows and the edited rows back into filter items.
 * SetView and SetExclusions each end in RebuildRows, which refills both datasets from the view, so
 * conditions already typed are lost and both calls belong before the user starts. The user edits
 * cdsFilter through grdFilterView; picking a field also fills in its data type. aToepassenExecute
 * reads cdsFilter and changes the view's filter, while the OK button only ends the open edit and
 * leaves the rest to the base dialog. Without a view both directions do nothing.
 */
#include "dataforms/ui/filter_dialog.h"

#include "dataforms/ui/grid_view.h"
#include "dataforms/ui/lookup_delegate.h"
#include "dataforms/ui/speed_buttons.h"
#include "dataforms/ui/style_sheets.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

QString TypeName(const TGridField &field)
{
    return QString::fromLatin1(QMetaType(field.DataType).name());
}

// Removes each percent sign, not just the outer ones: "%jan%" becomes "jan".
QString WithoutPercent(QString text)
{
    return text.remove(QLatin1Char('%'));
}

}  // namespace

TdlgInvoerFilter::TdlgInvoerFilter(QWidget *owner) : TTaskDialogXP(owner)
{
    setObjectName(QStringLiteral("dlgInvoerFilter"));
    setWindowTitle(QStringLiteral("Opgeven filter"));
    SetTitle(QStringLiteral("Geef zoekwaarde(s) in"));

    cdsFilter = new TGridDataSet(this);
    cdsFilter->setObjectName(QStringLiteral("cdsFilter"));
    cdsFilter->Name = QStringLiteral("cdsFilter");
    // The order of these fields must match the enum fVeld to fDatatype, as rows are filled and
    // read by position.
    cdsFilter->SetFields({TGridField{QStringLiteral("Veld"), QStringLiteral("Veld")},
                          TGridField{QStringLiteral("Operand"), QStringLiteral("Operand")},
                          TGridField{QStringLiteral("Waarde"), QStringLiteral("Waarde")},
                          TGridField{QStringLiteral("Datatype"), QStringLiteral("Datatype")}});
    cdsFilter->Open();
    dsMain->SetDataSet(cdsFilter);
    // Only a change of the field column starts the lookup of the type, so writing the type in the
    // handler does not start it again.
    connect(cdsFilter, &TGridDataSet::DataChanged, this, [this](int field) {
        if (field == fVeld)
            cdsFilterVeldChange();
    });

    cdsVeldlijst = new TGridDataSet(this);
    cdsVeldlijst->setObjectName(QStringLiteral("cdsVeldlijst"));
    cdsVeldlijst->Name = QStringLiteral("cdsVeldlijst");
    cdsVeldlijst->SetFields({TGridField{QStringLiteral("Veldnaam"), QStringLiteral("Veldnaam")},
                             TGridField{QStringLiteral("Displayname"), QStringLiteral("Displayname")},
                             TGridField{QStringLiteral("Datatype"), QStringLiteral("Datatype")}});
    cdsVeldlijst->Open();
    dsLookupVeld = new TDataSource(this);
    dsLookupVeld->setObjectName(QStringLiteral("dsLookupVeld"));
    dsLookupVeld->SetDataSet(cdsVeldlijst);

    grdFilterView = new TcxGridDBTableView(this);
    grdFilterView->setObjectName(QStringLiteral("grdFilterView"));
    grdFilterView->SetDataSet(cdsFilter);
    // The cell holds the field name and shows the caption, matched through cdsVeldlijst; the
    // operator column does the same with cdsOperator.
    grdFilterView->setItemDelegateForColumn(
        fVeld, new TLookupComboDelegate(cdsVeldlijst, QStringLiteral("Veldnaam"), QStringLiteral("Displayname"),
                                        grdFilterView));
    grdFilterView->setItemDelegateForColumn(
        fOperand, new TLookupComboDelegate(cdsOperator, QStringLiteral("OPERATOR"), QStringLiteral("DISPLAYNAME"),
                                           grdFilterView));
    grdFilterView->setColumnHidden(fDatatype, true);
    // The grid that edits the filter takes no filter of its own: a row hidden that way would still
    // be read by aToepassenExecute.
    grdFilterView->AllowFiltering = false;
    grdFilterView->horizontalHeader()->setSectionsMovable(false);
    grdFilterView->horizontalHeader()->setStretchLastSection(true);
    grdFilterView->setSelectionBehavior(QAbstractItemView::SelectItems);
    // The editor is always there: moving to a cell opens it.
    grdFilterView->setEditTriggers(QAbstractItemView::AllEditTriggers);
    grdFilterView->setTabKeyNavigation(true);
    // The field's column has no header: the chosen field says enough.
    grdFilterView->SetColumnCaption(fVeld, QStringLiteral(" "));
    ApplyTableViewStyleSheetDefault(grdFilterView);
    MainLayout()->addWidget(grdFilterView, 1);

    aWisAlle = new QAction(QStringLiteral("&Filter leegmaken"), this);
    aWisAlle->setObjectName(QStringLiteral("aWisAlle"));
    connect(aWisAlle, &QAction::triggered, this, [this] { RunReported([this] { aWisAlleExecute(); }); });
    aToepassen = new QAction(QStringLiteral("&Toepassen"), this);
    aToepassen->setObjectName(QStringLiteral("aToepassen"));
    aToepassen->setToolTip(QStringLiteral("Pas het filter toe"));
    aToepassen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    aToepassen->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(aToepassen);
    connect(aToepassen, &QAction::triggered, this, [this] { RunReported([this] { aToepassenExecute(); }); });

    dxWqkBtn1 = new TdxWqkBtn(aToepassen->text(), pnlBottom);
    dxWqkBtn1->setObjectName(QStringLiteral("dxWqkBtn1"));
    dxWqkBtn1->setToolTip(aToepassen->toolTip());
    dxWqkBtn1->setAutoDefault(false);
    connect(dxWqkBtn1, &QPushButton::clicked, aToepassen, &QAction::trigger);
    dxWqkBtn2 = new TdxWqkBtn(aWisAlle->text(), pnlBottom);
    dxWqkBtn2->setObjectName(QStringLiteral("dxWqkBtn2"));
    dxWqkBtn2->setAutoDefault(false);
    connect(dxWqkBtn2, &QPushButton::clicked, aWisAlle, &QAction::trigger);
    if (auto *bottom = qobject_cast<QHBoxLayout *>(BottomLayout())) {
        bottom->insertWidget(0, dxWqkBtn1);
        bottom->insertWidget(1, dxWqkBtn2);
    }

    // The data form's own search and filter do not apply to the dialog.
    aGridFilter->setVisible(false);
    UpdateActions();
    resize(width(), 303);
}

// The base sets its states first and this overrides them for search and grid filter; in the other
// order the base could switch them on again.
void TdlgInvoerFilter::UpdateActions()
{
    TTaskDialogXP::UpdateActions();
    aStartSearch->setEnabled(false);
    aContinueSearch->setEnabled(false);
    aGridFilter->setEnabled(false);
    aGridFilter->setVisible(false);
    aWisGridFilter->setEnabled(false);
}

bool TdlgInvoerFilter::IsExcluded(const TGridDataSet *source, const QString &fieldName)
{
    if (source == nullptr || !source->Active())
        return false;
    const int field = source->FieldIndex(QStringLiteral("BRONVELDNAAM"));
    if (field < 0)
        return false;
    // rowCount covers only the records loaded so far, so the rest is fetched before the search; a
    // name further on would otherwise be missed. FetchAll is not const, hence the cast.
    const_cast<TGridDataSet *>(source)->FetchAll();
    for (int row = 0; row < source->rowCount(); ++row) {
        if (source->Value(row, field).toString().trimmed().compare(fieldName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void TdlgInvoerFilter::SetView(TcxGridDBTableView *view)
{
    m_view = view;
    RebuildRows();
}

void TdlgInvoerFilter::SetExclusions(TGridDataSet *source)
{
    m_exclusions = source;
    RebuildRows();
}

// Refills cdsVeldlijst with the columns the user may choose and cdsFilter with the conditions in
// force. Take columns Naam, Plaats and Code, search column Naam, and foLike items "%jan%" on Naam
// and "%dam%" on Plaats: the rows become Naam with "jan" and Plaats with "dam", and Code appears
// in the field list only.
void TdlgInvoerFilter::RebuildRows()
{
    if (m_view == nullptr || m_view->DataSet() == nullptr)
        return;
    TGridDataSet *dataSet = m_view->DataSet();
    grdFilterView->setUpdatesEnabled(false);
    cdsFilter->Cancel();

    // Columns in the order the user sees them.
    std::vector<int> columns;
    const QHeaderView *header = m_view->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual)
        columns.push_back(header->logicalIndex(visual));
    auto filterable = [&](int column) {
        return m_view->AllowFiltering && m_view->ColumnFiltering(column) && !Excluded(m_view->ColumnFieldName(column));
    };
    // Relies on grid column and dataset field having the same index.
    auto typeOf = [&](int column) { return TypeName(dataSet->Fields()[static_cast<size_t>(column)]); };

    std::vector<QVariantList> fields;
    for (const int column : columns) {
        if (filterable(column))
            fields.push_back({m_view->ColumnFieldName(column), m_view->ColumnCaption(column), typeOf(column)});
    }

    std::vector<QVariantList> rows;
    const TGridFilter &filter = m_view->Filter();
    int searchColumn = -1;
    // The search column comes from the owning data form; with another kind of parent, or a search
    // item outside the view's columns, there is no search row.
    auto *form = qobject_cast<TPlonixDBForm *>(parentWidget());
    if (form != nullptr && form->SearchItem() >= 0 && form->SearchItem() < m_view->ColumnCount()) {
        searchColumn = form->SearchItem();
        const QString field = m_view->ColumnFieldName(searchColumn);
        const TGridFilterItem *item = filter.Find(field);
        rows.push_back({field, QStringLiteral("foLike"), item ? WithoutPercent(item->DisplayText) : QString(),
                        typeOf(searchColumn)});
        // The search row is made even for a column that is excluded or not filterable. Its field
        // is then added to the list, or the lookup cell would have no caption for it.
        const bool listed = std::any_of(fields.begin(), fields.end(), [&](const QVariantList &row) {
            return row.value(lVeldnaam).toString().compare(field, Qt::CaseInsensitive) == 0;
        });
        if (!listed)
            fields.push_back({field, m_view->ColumnCaption(searchColumn), typeOf(searchColumn)});
    }
    if (filter.HasItems()) {
        // The search column already has its row and is skipped here; a second one would set its
        // condition twice on applying.
        for (const int column : columns) {
            const QString field = m_view->ColumnFieldName(column);
            const TGridFilterItem *item = filter.Find(field);
            if (item == nullptr || column == searchColumn || !filterable(column))
                continue;
            const QString text =
                item->Operator == TcxFilterOperatorKind::foLike ? WithoutPercent(item->DisplayText) : item->DisplayText;
            rows.push_back({field, FilterOperatorName(item->Operator), text, typeOf(column)});
        }
    }
    // The list that the field column looks its captions up in is filled before the rows that refer
    // to it.
    cdsVeldlijst->SetRows(std::move(fields));
    cdsFilter->SetRows(std::move(rows));
    grdFilterView->setUpdatesEnabled(true);
    if (cdsFilter->rowCount() > 0) {
        cdsFilter->SetCurrentRow(0);
        grdFilterView->SetFocusedRowIndex(0);
        // With a search column the first row is that column's, so the cursor starts on its value;
        // otherwise it starts on the field to choose.
        grdFilterView->SetFocusedColumn(searchColumn >= 0 ? int(fWaarde) : int(fVeld));
    }
}

void TdlgInvoerFilter::AfterShow()
{
    TTaskDialogXP::AfterShow();
    // An empty list still has a row to type the first condition in.
    if (cdsFilter->rowCount() == 0) {
        cdsFilter->Append();
        cdsFilter->Post();
        grdFilterView->SetFocusedRowIndex(0);
        grdFilterView->SetFocusedColumn(fVeld);
    }
    grdFilterView->setFocus();
}

// Copies the type of the chosen field from cdsVeldlijst to the current row. For a field not in the
// list, type stays an invalid QVariant, which empties the Datatype cell.
void TdlgInvoerFilter::cdsFilterVeldChange()
{
    const QString field = cdsFilter->FieldValue(fVeld).toString();
    QVariant type;
    for (int row = 0; row < cdsVeldlijst->rowCount(); ++row) {
        if (cdsVeldlijst->Value(row, lVeldnaam).toString() == field) {
            type = cdsVeldlijst->Value(row, lDatatype);
            break;
        }
    }
    cdsFilter->SetFieldValue(fDatatype, type);
}

void TdlgInvoerFilter::aWisAlleExecute()
{
    PostOrCancel(true);
    const int current = cdsFilter->CurrentRow();
    for (int row = 0; row < cdsFilter->rowCount(); ++row) {
        // Rows that are empty already are not edited or posted. The emptied rows stay, and
        // applying them afterwards takes the filters off their columns.
        if (cdsFilter->Value(row, fWaarde).isNull())
            continue;
        cdsFilter->SetCurrentRow(row);
        cdsFilter->SetFieldValue(fWaarde, QVariant());
        cdsFilter->Post();
    }
    cdsFilter->SetCurrentRow(current);
}

void TdlgInvoerFilter::aToepassenExecute()
{
    PostOrCancel(true);
    if (m_view == nullptr)
        return;
    TcxGridDBTableView *view = m_view;
    view->FilterModel().ChangeFilter([&](TGridFilter &filter) {
        // With an active exclusion source, the items of columns the user may filter are removed
        // first, so a condition whose row was given another field does not linger. Excluded and
        // non-filterable columns keep theirs. Without such a source, items of columns that have no
        // row stay as they are.
        if (filter.HasItems() && m_exclusions != nullptr && m_exclusions->Active()) {
            for (int column = 0; column < view->ColumnCount(); ++column) {
                const QString field = view->ColumnFieldName(column);
                if (filter.Find(field) != nullptr && view->ColumnFiltering(column) && !Excluded(field))
                    filter.Remove(field);
            }
        }
        for (int row = 0; row < cdsFilter->rowCount(); ++row) {
            const QString field = cdsFilter->Value(row, fVeld).toString();
            const int column = view->ColumnByFieldName(field);
            if (field.isEmpty() || column < 0)
                continue;
            const TcxFilterOperatorKind kind = FilterOperatorByName(cdsFilter->Value(row, fOperand).toString());
            QString text = cdsFilter->Value(row, fWaarde).toString();
            // An empty value stays empty: wrapped it would be "%%", no longer count as empty, and
            // leave the column's filter in place. A value "jan" becomes "%jan%".
            if (kind == TcxFilterOperatorKind::foLike && !text.isEmpty())
                text = QLatin1Char('%') + text + QLatin1Char('%');
            SetColumnFilterItem(filter, view->ColumnFieldName(column), text, kind);
        }
    });
}

// Goes through the action, so a caller gets the same error reporting as the button.
void TdlgInvoerFilter::ApplyFilter()
{
    aToepassen->trigger();
}

void TdlgInvoerFilter::btnOKClick()
{
    // The open row edit ends before the base handles OK, so a caller that applies the filter next
    // reads finished rows.
    PostOrCancel(true);
    TTaskDialogXP::btnOKClick();
}

void TdlgInvoerFilter::EscapePressed()
{
    dxWqkBtn2->click();
}

void TdlgInvoerFilter::grdFilterViewKeyUp(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    const int row = grdFilterView->FocusedRowIndex();
    const int column = grdFilterView->FocusedColumn();
    // Checked before the move: with rows 0 to 2, Enter on the value of row 2 presses OK, while on
    // the value of row 1 it goes to the field of row 2.
    if (column == fWaarde && row >= 0 && row == grdFilterView->RowCount() - 1) {
        btnOK->click();
        return;
    }
    // The next cell, on to the next row after the last column.
    const std::vector<int> columns = grdFilterView->VisibleColumns();
    const auto at = std::find(columns.begin(), columns.end(), column);
    if (at != columns.end() && at + 1 != columns.end()) {
        grdFilterView->SetFocusedColumn(*(at + 1));
    } else if (row + 1 < grdFilterView->RowCount() && !columns.empty()) {
        grdFilterView->SetFocusedRowIndex(row + 1);
        grdFilterView->SetFocusedColumn(columns.front());
    }
    // Opens the editor also when there was no next cell and the focus stayed where it was.
    grdFilterView->edit(grdFilterView->currentIndex());
}

// The form sees every key of the application first (its key preview), so
// the grid's keys arrive here without a filter of their own.
bool TdlgInvoerFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == grdFilterView && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter) {
            // Handled when the key comes up, as the cell editor has
            // committed by then; the press must not reach the OK button.
            if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat())
                RunReported([&] { grdFilterViewKeyUp(key->key()); });
            return true;
        }
        // Only with no editor open: inside a cell editor Down keeps its own meaning, such as
        // walking a drop-down list.
        if (event->type() == QEvent::KeyPress && key->key() == Qt::Key_Down && !grdFilterView->EditorOpen() &&
            grdFilterView->FocusedRowIndex() == grdFilterView->RowCount() - 1) {
            RunReported([this] {
                PostOrCancel(true);
                cdsFilter->Append();
                grdFilterView->SetFocusedColumn(fVeld);
            });
            return true;
        }
    }
    return TTaskDialogXP::eventFilter(watched, event);
}

#include "moc_filter_dialog.cpp"
