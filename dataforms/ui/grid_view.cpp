/*
 * Puts the filter model between the dataset and the table, so row numbers here are filtered and
 * sorted positions, which RecordOfRow and RowOfRecord translate to and from dataset records.
 * SetDataSet ties the focused row to the dataset's current record in both directions, and each
 * direction compares before it acts, which ends the echo. Cell values and captions are read
 * through the filter model, field names and the column count from the dataset. The filter box
 * keeps no filter of its own: it changes the view's filter through ChangeFilter and redraws itself
 * on FilterChanged.
 */
#include "dataforms/ui/grid_view.h"

#include "dataforms/ui/style_sheets.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>

namespace {

// The cells of a view without an editor of their own: the view's style.
class TcxGridCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base call fills the option from the model, font included, so it comes first; a cell font
    // applied later could undo the bold.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        ApplyViewItemStyle(option);
    }
};

}  // namespace

void ApplyViewItemStyle(QStyleOptionViewItem *option)
{
    if ((option->state & QStyle::State_Selected) && DrawsSelectionBold(option->widget))
        option->font.setBold(true);
}

TcxGridDBTableView::TcxGridDBTableView(QWidget *parent) : QTableView(parent)
{
    // The model is set once, here; SetDataSet only swaps the source behind it. The selection model
    // thus stays the same object, and SetIndicator's connection to it survives a change of
    // dataset.
    setModel(&m_filterModel);
    setItemDelegate(new TcxGridCellDelegate(this));
    // Numbers sort as numbers, texts without regard to case.
    m_filterModel.setSortRole(Qt::EditRole);
    m_filterModel.setSortCaseSensitivity(Qt::CaseInsensitive);
    m_filterModel.sort(-1);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The row height follows the font: a font 16 pixels high gives rows of 22.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    connect(horizontalHeader(), &QHeaderView::customContextMenuRequested, this, &TcxGridDBTableView::HeaderMenu);
}

void TcxGridDBTableView::SetDataSet(TGridDataSet *dataSet)
{
    // The selection model outlives the change of dataset, so without this its handler would be
    // connected once more at each call.
    for (const QMetaObject::Connection &connection : m_links)
        disconnect(connection);
    m_links.clear();
    m_dataSet = dataSet;
    m_filterModel.setSourceModel(dataSet);
    if (dataSet == nullptr)
        return;
    // The indicator shows the record's state.
    m_links << connect(dataSet, &TGridDataSet::StateChanged, this, [this] {
        if (m_indicator)
            IndicatorMoved(-1, FocusedRowIndex());
    });
    // The focused row is the dataset's current record and the other way
    // round, so record actions work on the row the user sees.
    m_links << connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                       [this](const QModelIndex &current) {
                           // Without a current row, as when the filter leaves nothing, the dataset
                           // stays on the record it had.
                           if (m_dataSet == nullptr || !current.isValid())
                               return;
                           const int record = RecordOfRow(current.row());
                           // Equal records mean that the dataset is already there, for instance
                           // because the DataChanged handler below moved the focus. Stopping here
                           // ends the round trip.
                           if (record < 0 || record == m_dataSet->CurrentRow())
                               return;
                           // Exceptions must not leave a slot, since Qt's signal delivery does not
                           // support them. EAbort ends silently, the others are logged.
                           try {
                               m_dataSet->SetCurrentRow(record);
                           } catch (const EAbort &) {
                           } catch (const std::exception &error) {
                               qWarning("%s", error.what());
                           }
                       });
    m_links << connect(dataSet, &TGridDataSet::DataChanged, this, [this](int field) {
        if (field != -1 || m_dataSet == nullptr)
            return;
        const int row = RowOfRecord(m_dataSet->CurrentRow());
        // A current record that is filtered out gives -1, and the focus then stays where it is.
        if (row >= 0 && row != FocusedRowIndex())
            SetFocusedRowIndex(row);
    });
}

int TcxGridDBTableView::ColumnCount() const
{
    return m_dataSet ? m_dataSet->columnCount() : 0;
}

int TcxGridDBTableView::ColumnByFieldName(const QString &fieldName) const
{
    return m_dataSet ? m_dataSet->FieldIndex(fieldName) : -1;
}

QString TcxGridDBTableView::ColumnFieldName(int column) const
{
    // The index goes straight into the field list, and the cast would turn a negative one into a
    // huge number.
    if (m_dataSet == nullptr || column < 0 || column >= ColumnCount()) {
        return QString();
    }
    return m_dataSet->Fields()[static_cast<size_t>(column)].FieldName;
}

QString TcxGridDBTableView::ColumnCaption(int column) const
{
    return m_filterModel.headerData(column, Qt::Horizontal, kCaptionRole).toString();
}

void TcxGridDBTableView::SetColumnCaption(int column, const QString &caption)
{
    m_filterModel.SetCaption(column, caption);
}

std::vector<int> TcxGridDBTableView::VisibleColumns() const
{
    std::vector<int> columns;
    const QHeaderView *header = horizontalHeader();
    // Walks the positions on screen and collects field indexes: with column 2 dragged to the front
    // and column 1 hidden, three columns give 2, 0.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical)) {
            columns.push_back(logical);
        }
    }
    return columns;
}

int TcxGridDBTableView::RowCount() const
{
    return m_filterModel.rowCount();
}

int TcxGridDBTableView::FocusedRowIndex() const
{
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

void TcxGridDBTableView::SetFocusedRowIndex(int row)
{
    if (row < 0 || row >= RowCount()) {
        return;
    }
    // Without a focused column (-1) the maximum is the first visible one, or 0 when every column
    // is hidden.
    const int column = std::max(FocusedColumn(), VisibleColumns().empty() ? 0 : VisibleColumns().front());
    setCurrentIndex(m_filterModel.index(row, column));
}

int TcxGridDBTableView::FocusedColumn() const
{
    return currentIndex().isValid() ? currentIndex().column() : -1;
}

void TcxGridDBTableView::SetFocusedColumn(int column)
{
    const int row = std::max(FocusedRowIndex(), 0);
    if (RowCount() > 0 && column >= 0 && column < ColumnCount()) {
        // NoUpdate leaves the selection alone, so changing the column does not drop rows picked in
        // a multiple selection. When no row had the focus, row 0 gets it and the dataset follows.
        selectionModel()->setCurrentIndex(m_filterModel.index(row, column), QItemSelectionModel::NoUpdate);
    }
}

int TcxGridDBTableView::RowOfRecord(int record) const
{
    if (m_dataSet == nullptr || record < 0) {
        return -1;
    }
    // A record hidden by the filter maps to an invalid index, whose row is -1.
    return m_filterModel.mapFromSource(m_dataSet->index(record, 0)).row();
}

int TcxGridDBTableView::RecordOfRow(int row) const
{
    if (row < 0 || row >= RowCount()) {
        return -1;
    }
    return m_filterModel.mapToSource(m_filterModel.index(row, 0)).row();
}

int TcxGridDBTableView::TopRowIndex() const
{
    return rowAt(0);
}

void TcxGridDBTableView::SetTopRowIndex(int row)
{
    if (row >= 0 && row < RowCount()) {
        scrollTo(m_filterModel.index(row, std::max(FocusedColumn(), 0)), QAbstractItemView::PositionAtTop);
    }
}

bool TcxGridDBTableView::MultiSelect() const
{
    return selectionMode() == QAbstractItemView::ExtendedSelection ||
           selectionMode() == QAbstractItemView::MultiSelection;
}

std::vector<int> TcxGridDBTableView::SelectedRows() const
{
    std::vector<int> rows;
    if (selectionModel() == nullptr) {
        return rows;
    }
    for (const QModelIndex &index : selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    // The selection model promises no order, so the ascending order is made here.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TcxGridDBTableView::SelectRow(int row)
{
    if (row >= 0 && row < RowCount()) {
        // Select without a clear adds the row to those already selected. The current row does not
        // move, so the dataset stays on its record.
        selectionModel()->select(m_filterModel.index(row, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

QVariant TcxGridDBTableView::FocusedValue(int column) const
{
    const int row = FocusedRowIndex();
    if (row < 0 || column < 0) {
        return QVariant();
    }
    return m_filterModel.index(row, column).data(Qt::EditRole);
}

void TcxGridDBTableView::SetColumnFiltering(int column, bool on)
{
    if (on)
        m_noFiltering.remove(column);
    else
        m_noFiltering.insert(column);
}

int TcxGridDBTableView::SortedColumn() const
{
    return m_filterModel.sortColumn();
}

void TcxGridDBTableView::SortOnColumn(int column, Qt::SortOrder order)
{
    if (column >= 0 && m_dataSet != nullptr)
        m_dataSet->FetchAll();  // a sort over the fetched rows only would lie
    // A negative column restores the dataset's order; it needs no fetch, and the sort arrow is
    // hidden below.
    m_filterModel.sort(column, order);
    horizontalHeader()->setSortIndicatorShown(column >= 0);
    if (column >= 0)
        horizontalHeader()->setSortIndicator(column, order);
}

// Compares the displayed text, not the stored value. To find the next hit, pass the last one plus
// 1: after row 4, fromRow 5 searches on below it. An empty text matches the first row looked at.
int TcxGridDBTableView::FindRowBeginningWith(int column, const QString &text, int fromRow) const
{
    if (column < 0 || column >= ColumnCount())
        return -1;
    for (int row = std::max(fromRow, 0); row < RowCount(); ++row) {
        if (m_filterModel.index(row, column).data().toString().startsWith(text, Qt::CaseInsensitive))
            return row;
    }
    return -1;
}

bool TcxGridDBTableView::IncSearchLocate(int column, const QString &text)
{
    const int row = FindRowBeginningWith(column, text);
    if (row < 0)
        return false;
    // Recorded so that characters typed next extend this text. Without a hit, neither the text nor
    // the focus changes.
    IncSearchingText = text;
    SetFocusedRowIndex(row);
    return true;
}

void TcxGridDBTableView::SetQuickCustomization(bool on)
{
    m_quickCustomization = on;
}

void TcxGridDBTableView::keyPressEvent(QKeyEvent *event)
{
    // Typing in the grid searches the focused column from its start; any
    // movement key ends the search.
    const QString text = event->text();
    // The incremental-search column when one is set, else the focused one.
    const int searchColumn = IncSearch && IncSearchItem >= 0 ? IncSearchItem : FocusedColumn();
    // Characters with Ctrl or Alt are left to shortcuts, and a grid whose edit triggers are on
    // keeps its typing for the editor.
    if (!text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
        editTriggers() == QAbstractItemView::NoEditTriggers && searchColumn >= 0) {
        // Each character searches again from row 0 with the longer text. After "ab", a "c" looks
        // for "abc"; if no row begins with that, text and focus stay, and a following "d" tries
        // "abd".
        const QString wanted = IncSearchingText + text;
        for (int row = 0; row < RowCount(); ++row) {
            if (m_filterModel.index(row, searchColumn).data().toString().startsWith(wanted, Qt::CaseInsensitive)) {
                IncSearchingText = wanted;
                SetFocusedRowIndex(row);
                break;
            }
        }
        // Accepted even without a hit, so that the base class does not start its own keyboard
        // search with the character.
        event->accept();
        return;
    }
    // Backspace shortens the text without moving the focus; the next character searches with what
    // is left.
    if (event->key() == Qt::Key_Backspace && !IncSearchingText.isEmpty()) {
        IncSearchingText.chop(1);
        event->accept();
        return;
    }
    IncSearchingText.clear();
    QTableView::keyPressEvent(event);
}

void TcxGridDBTableView::HeaderMenu(const QPoint &position)
{
    if (!m_quickCustomization || m_dataSet == nullptr) {
        return;
    }
    QMenu menu(this);
    QHeaderView *header = horizontalHeader();
    // Counts in dataset order, not in the order on screen: of 25 columns with a limit of 20,
    // columns 20 to 24 get no entry.
    const int entries = std::min(ColumnCount(), QuickCustomizationMaxDropDownCount);
    for (int column = 0; column < entries; ++column) {
        QAction *action = menu.addAction(ColumnCaption(column));
        action->setCheckable(true);
        // Set before the connection below, so that showing the present state does not itself
        // toggle the column.
        action->setChecked(!header->isSectionHidden(column));
        connect(action, &QAction::toggled, this,
                [header, column](bool shown) { header->setSectionHidden(column, !shown); });
    }
    menu.exec(header->mapToGlobal(position));
}

QString TcxGridDBTableView::CellHint(const QModelIndex &index) const
{
    if (!index.isValid())
        return QString();
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return QString();
    // The room the cell's text has: the cell less the style's margins.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    // With a margin of 3, a column 80 pixels wide has room for 74: a text of 75 gets a hint, one
    // of 74 does not.
    const int room = visualRect(index).width() - 2 * margin;
    QFont font = this->font();
    const QVariant cellFont = index.data(Qt::FontRole);
    if (cellFont.canConvert<QFont>())
        font = cellFont.value<QFont>();
    return QFontMetrics(font).horizontalAdvance(text) > room ? text : QString();
}

bool TcxGridDBTableView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && CellHints) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        // Outside the cells the index is invalid and the hint empty, which takes away a hint still
        // showing for another cell.
        const QString hint = CellHint(index);
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), hint, viewport(), visualRect(index));
        return true;
    }
    return QTableView::viewportEvent(event);
}

void TcxGridDBTableView::SetIndicator(bool on)
{
    if (on == m_indicator)
        return;
    m_indicator = on;
    disconnect(m_stateLink);
    if (on) {
        m_filterModel.RowIndicator = [this](int row) { return IndicatorText(row); };
        // Kept apart from m_links, so that SetDataSet does not cut it. Both rows are redrawn, the
        // one that loses the mark and the one that gets it.
        m_stateLink = connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                              [this](const QModelIndex &current, const QModelIndex &previous) {
                                  IndicatorMoved(previous.isValid() ? previous.row() : -1,
                                                 current.isValid() ? current.row() : -1);
                              });
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        verticalHeader()->setFixedWidth(fontMetrics().horizontalAdvance(kIndicatorEdit) + 10);
    } else {
        m_filterModel.RowIndicator = nullptr;
        // A fixed width is a minimum and a maximum at once, so both have to be released.
        verticalHeader()->setMinimumWidth(0);
        verticalHeader()->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    // The switch changes the header text of every row; an empty view is skipped because it has no
    // last row.
    if (RowCount() > 0)
        m_filterModel.RowHeadersChanged(0, RowCount() - 1);
}

QString TcxGridDBTableView::IndicatorText(int row) const
{
    if (row < 0 || row != FocusedRowIndex())
        return QString();
    // The focused row need not be the current record, for instance when that record is filtered
    // out. The state belongs to the record, so such a row gets the browse mark.
    if (m_dataSet != nullptr && RecordOfRow(row) == m_dataSet->CurrentRow()) {
        if (m_dataSet->State() == TDataSetState::dsInsert)
            return QString(kIndicatorInsert);
        if (m_dataSet->State() == TDataSetState::dsEdit)
            return QString(kIndicatorEdit);
    }
    return QString(kIndicatorBrowse);
}

void TcxGridDBTableView::IndicatorMoved(int previousRow, int row)
{
    for (int r : {previousRow, row}) {
        // Passes over -1 and rows that are gone, such as a previous row 9 after a filter left 5
        // rows.
        if (r >= 0 && r < RowCount())
            m_filterModel.RowHeadersChanged(r, r);
    }
}

void TcxGridDBTableView::SetGridLinesVertical(bool on)
{
    m_linesVertical = on;
    // Qt's own grid draws lines in both directions, so it is switched off here and paintEvent
    // draws the vertical ones.
    setShowGrid(!on);
    viewport()->update();
}

void TcxGridDBTableView::paintEvent(QPaintEvent *event)
{
    // The cells come first, as they would paint over lines drawn earlier.
    QTableView::paintEvent(event);
    if (!m_linesVertical || RowCount() == 0)
        return;
    // The lines between the columns, down to the last row.
    const int lastRow = RowCount() - 1;
    // In a viewport 300 high, a last row at 180 that is 20 high gives min(300, 200) - 1 = 199; the
    // empty space below stays free of lines.
    const int bottom = std::min(viewport()->height(), rowViewportPosition(lastRow) + rowHeight(lastRow)) - 1;
    if (bottom < 0)
        return;
    QPainter painter(viewport());
    const int gridHint = style()->styleHint(QStyle::SH_Table_GridLineColor, nullptr, this);
    painter.setPen(QColor::fromRgba(static_cast<QRgb>(gridHint)));
    for (int column : VisibleColumns()) {
        // The last pixel of the column: one that starts at 100 and is 50 wide gets its line at
        // 149.
        const int x = columnViewportPosition(column) + columnWidth(column) - 1;
        if (x >= 0 && x < viewport()->width())
            painter.drawLine(x, 0, x, bottom);
    }
}

TcxGridFilterBox::TcxGridFilterBox(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("FilterBox"));
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 1, 4, 1);
    btnClear = new QToolButton(this);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnClear->setText(QStringLiteral("X"));
    btnClear->setToolTip(QStringLiteral("Filter opheffen"));
    btnClear->setAutoRaise(true);
    // Neither the button nor the check box takes the focus, so the grid keeps it for the routines
    // that look for the focused grid.
    btnClear->setFocusPolicy(Qt::NoFocus);
    chkActive = new QCheckBox(this);
    chkActive->setObjectName(QStringLiteral("chkActive"));
    chkActive->setFocusPolicy(Qt::NoFocus);
    chkActive->setToolTip(QStringLiteral("Filter aan of uit"));
    lblFilter = new QLabel(this);
    lblFilter->setObjectName(QStringLiteral("lblFilter"));
    lblFilter->setTextFormat(Qt::PlainText);
    layout->addWidget(btnClear);
    layout->addWidget(chkActive);
    layout->addWidget(lblFilter, 1);
    // Uses clicked, which setChecked in UpdateFilter does not emit, so showing a filter cannot
    // change it again.
    connect(chkActive, &QCheckBox::clicked, this, [this](bool on) {
        if (m_view)
            m_view->FilterModel().ChangeFilter([on](TGridFilter &filter) { filter.Active = on; });
    });
    connect(btnClear, &QToolButton::clicked, this, [this] {
        if (m_view)
            m_view->FilterModel().ChangeFilter([](TGridFilter &filter) {
                filter.Clear();
                filter.Active = false;
            });
    });
    hide();
}

void TcxGridFilterBox::SetView(TcxGridDBTableView *view)
{
    // Cut first, or the former view's changes would go on refreshing this box.
    disconnect(m_link);
    m_view = view;
    if (view != nullptr)
        m_link = connect(&view->FilterModel(), &TGridFilterModel::FilterChanged, this, &TcxGridFilterBox::UpdateFilter);
    // Called directly, because a filter that was already set sends no signal when the view is
    // attached.
    UpdateFilter();
}

void TcxGridFilterBox::UpdateFilter()
{
    if (!m_view || !m_view->Filter().HasItems()) {
        lblFilter->clear();
        hide();
        return;
    }
    TcxGridDBTableView *view = m_view;
    const QString text = FilterDescription(view->Filter(), [view](const QString &fieldName) {
        return view->ColumnCaption(view->ColumnByFieldName(fieldName));
    });
    lblFilter->setText(text);
    lblFilter->setToolTip(text);
    chkActive->setChecked(view->Filter().Active);
    // A filter switched off is shown greyed.
    lblFilter->setEnabled(view->Filter().Active);
    show();
}
