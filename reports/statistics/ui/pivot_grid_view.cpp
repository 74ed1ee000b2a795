/*
 * Shows a pivot model as a table with four lists of field names around it, and turns drags, clicks
 * and menu choices into calls on that model. The model holds the truth: a drag changes the lists
 * first, SyncFromBars then offers the new order to SetLayout, and the model's LayoutChanged signal
 * leads to RefreshFromModel, which builds the lists and widths again. Two flags keep this loop
 * quiet: m_refreshing silences the lists while they are rebuilt, and m_syncQueued folds the
 * signals of one drag into one sync.
 */
#include "reports/statistics/ui/pivot_grid_view.h"

#include "reports/statistics/pivot_layout_file.h"
#include "reports/statistics/pivot_model.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// The lines measured for the column widths.
constexpr int kMeasuredLines = 200;
constexpr int kMaxColumnWidth = 320;

// Indexed by the numeric value of TPivotArea, as are the two arrays below and m_bars; the order of
// the entries must follow that enum.
const char *const kAreaCaptions[4] = { "Rijen", "Kolommen", "Gegevens", "Filter" };
const char *const kMoveCaptions[4]
    = { "Naar rijgebied", "Naar kolomgebied", "Naar gegevensgebied", "Naar filtergebied" };
const char *const kBarNames[4] = { "RowArea", "ColumnArea", "DataArea", "FilterArea" };

// A vertical bar lists its fields top to bottom; a horizontal one wraps and stays about two text
// lines high. MoveAction makes a drop take the field from its old bar instead of leaving a copy.
QListWidget *MakeBar(QWidget *parent, bool vertical)
{
    auto *bar = new QListWidget(parent);
    bar->setFlow(vertical ? QListView::TopToBottom : QListView::LeftToRight);
    bar->setWrapping(!vertical);
    bar->setSpacing(2);
    bar->setDragDropMode(QAbstractItemView::DragDrop);
    bar->setDefaultDropAction(Qt::MoveAction);
    bar->setSelectionMode(QAbstractItemView::SingleSelection);
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    if (!vertical)
        bar->setMaximumHeight(bar->fontMetrics().height() * 2 + 14);
    return bar;
}

} // namespace

void TPivotCellDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const auto kind = TPivotCellKind(index.data(TPivotModel::CellKindRole).toInt());
    if (kind == TPivotCellKind::ColumnHeader || kind == TPivotCellKind::RowHeader || kind == TPivotCellKind::Corner)
        option->backgroundBrush = option->palette.button();
    // The comparison is case-sensitive: "Jansen Totaal" ends in "Totaal", but "Eindtotaal" has a
    // small t and needs its own test.
    if (kind == TPivotCellKind::Total || option->text.endsWith(u"Totaal"_s) || option->text == u"Eindtotaal"_s)
        option->font.setBold(true);
    // The marker comes last, because with "- " in front the text would no longer equal
    // "Eindtotaal" above.
    if (index.data(TPivotModel::ExpandableRole).toBool())
        option->text = (index.data(TPivotModel::ExpandedRole).toBool() ? u"- "_s : u"+ "_s) + option->text;
}

// Builds the bars and the grid, then connects the model, and fills the bars at the very end:
// RefreshFromModel also sets column widths and so needs m_grid with its model in place.
TPivotGridView::TPivotGridView(TPivotModel *model, QWidget *parent)
    : TcxCustomPivotGrid(parent)
    , m_model(model)
{
    setObjectName(u"pgStatistiek"_s);
    for (int a = 0; a < 4; ++a) {
        m_bars[a] = MakeBar(this, TPivotArea(a) == TPivotArea::Row);
        m_bars[a]->setObjectName(QString::fromLatin1(kBarNames[a]));
        m_bars[a]->setToolTip(QString::fromUtf8(kAreaCaptions[a]));
        const auto area = TPivotArea(a);
        connect(m_bars[a], &QWidget::customContextMenuRequested, this,
            [this, area](const QPoint &position) { ShowFieldMenu(area, position); });
        // A drop adds the field to one bar and takes it from the other
        // afterwards: the model follows once both are done.
        const auto queue = [this] {
            // Clearing and filling by RefreshFromModel is no user action; syncing on it would send
            // the model its own layout back.
            if (m_refreshing || m_syncQueued)
                return;
            m_syncQueued = true;
            // A delay of 0 runs the sync once control is back in the event loop. With this as
            // context, the call is dropped if the view is destroyed first.
            QTimer::singleShot(0, this, [this] {
                m_syncQueued = false;
                SyncFromBars();
            });
        };
        connect(m_bars[a]->model(), &QAbstractItemModel::rowsInserted, this, queue);
        connect(m_bars[a]->model(), &QAbstractItemModel::rowsRemoved, this, queue);
        connect(m_bars[a]->model(), &QAbstractItemModel::rowsMoved, this, queue);
    }
    m_grid = new QTableView(this);
    m_grid->setObjectName(u"grdPivot"_s);
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The grid does not take ownership of a delegate, so the parent passed here is what deletes
    // it.
    m_grid->setItemDelegate(new TPivotCellDelegate(m_grid));
    m_grid->setModel(m_model);
    connect(m_grid, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        const auto kind = TPivotCellKind(index.data(TPivotModel::CellKindRole).toInt());
        if (kind == TPivotCellKind::RowHeader || kind == TPivotCellKind::ColumnHeader)
            m_model->ToggleGroupAt(index);
    });

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_bars[int(TPivotArea::Filter)], 0, 0, 1, 2);
    layout->addWidget(m_bars[int(TPivotArea::Data)], 1, 0);
    layout->addWidget(m_bars[int(TPivotArea::Column)], 1, 1);
    layout->addWidget(m_bars[int(TPivotArea::Row)], 2, 0);
    layout->addWidget(m_grid, 2, 1);
    // The data bar and the row bar share the left column.
    for (TPivotArea area : { TPivotArea::Data, TPivotArea::Row })
        m_bars[int(area)]->setFixedWidth(160);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(2, 1);

    // Connected after setModel, so the grid has already taken in the new columns when their widths
    // are set. A reset changes the widths alone; a new layout also changes the bars.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { FitColumns(); });
    connect(m_model, &TPivotModel::LayoutChanged, this, [this] { RefreshFromModel(); });
    RefreshFromModel();
}

QListWidget *TPivotGridView::AreaBar(TPivotArea area) const { return m_bars[int(area)]; }

QByteArray TPivotGridView::StoreLayout() const
{
    return PivotLayoutBytes(*m_model);
}

// Bytes that are refused end in an exception carrying the reason, and m_layoutRestored keeps its
// value; the statistics window reads that flag to decide whether its own layout choice must still
// be applied.
void TPivotGridView::RestoreLayout(const QByteArray &bytes)
{
    QString reason;
    if (!ApplyPivotLayoutBytes(*m_model, bytes, objectName(), &reason))
        throw std::runtime_error(reason.toStdString());
    m_layoutRestored = true;
}

// Tabs between cells and CR LF after each line, the last included: the rows (A, B) and (C, D) give
// A, tab, B, CR LF, C, tab, D, CR LF.
void TPivotGridView::CopyToClipboard() const
{
    const TPivotGridCopy shown = CurrentPivotGrid(*m_model);
    QStringList lines;
    for (const std::vector<QString> &row : shown.cells) {
        QStringList cells;
        for (const QString &cell : row)
            cells.append(cell);
        lines.append(cells.join(QLatin1Char('\t')));
    }
    QApplication::clipboard()->setText(lines.join(u"\r\n"_s) + u"\r\n"_s);
}

void TPivotGridView::RefreshFromModel()
{
    m_refreshing = true;
    for (int a = 0; a < 4; ++a) {
        QListWidget *bar = m_bars[a];
        // clear() deletes the items, so no pointer to an item may be kept across a refresh.
        bar->clear();
        for (int field : m_model->AreaFields(TPivotArea(a))) {
            auto *item = new QListWidgetItem(m_model->FieldName(field), bar);
            item->setData(Qt::UserRole, field);
            if (!m_model->ExcludedValues(field).isEmpty()) {
                QFont font = item->font();
                font.setItalic(true);
                item->setFont(font);
                item->setToolTip(u"Gefilterd"_s);
            }
        }
    }
    m_refreshing = false;
    FitColumns();
}

// Starts from the model's present layout and replaces just the four area lists, so whatever else
// TLayout holds is passed back unchanged. Fields are found by the item's text; a negative index,
// for an unknown name, is skipped.
void TPivotGridView::SyncFromBars()
{
    TPivotModel::TLayout layout = m_model->Layout();
    for (int a = 0; a < 4; ++a) {
        layout.areas[std::size_t(a)].clear();
        for (int row = 0; row < m_bars[a]->count(); ++row) {
            const int field = m_model->FieldIndex(m_bars[a]->item(row)->text());
            if (field >= 0)
                layout.areas[std::size_t(a)].push_back(field);
        }
    }
    // A half-finished drop (the field in both bars) waits for its second
    // half; SetLayout refuses it and the bars are rebuilt from the model.
    if (!m_model->SetLayout(layout))
        RefreshFromModel();
}

void TPivotGridView::ShowFieldMenu(TPivotArea area, const QPoint &position)
{
    QListWidget *bar = m_bars[int(area)];
    QListWidgetItem *item = bar->itemAt(position);
    if (!item)
        return;
    // The actions capture the field's number and not the item: moving a field rebuilds the bars,
    // which deletes the item.
    const int field = m_model->FieldIndex(item->text());
    QMenu menu(this);
    for (int a = 0; a < 4; ++a) {
        if (TPivotArea(a) == area)
            continue;
        menu.addAction(
            QString::fromUtf8(kMoveCaptions[a]), this, [this, field, a] { m_model->MoveField(field, TPivotArea(a)); });
    }
    menu.addSeparator();
    menu.addAction(u"Filter..."_s, this, [this, field] { EditFieldFilter(field); });
    menu.exec(bar->viewport()->mapToGlobal(position));
}

// Modal: nothing reaches the model before OK, and Cancel leaves the filter as it was. The unticked
// values are what is handed over, so ticking everything passes an empty list.
void TPivotGridView::EditFieldFilter(int field)
{
    QDialog dialog(this);
    dialog.setWindowTitle(u"Filter op %1"_s.arg(m_model->FieldName(field)));
    auto *list = new QListWidget(&dialog);
    list->setObjectName(u"lstValues"_s);
    const QStringList excluded = m_model->ExcludedValues(field);
    for (const QString &value : m_model->FieldValues(field)) {
        // An empty value would be an invisible line, so it is shown as "(leeg)"; the real value
        // travels in UserRole and is read back from there.
        auto *item = new QListWidgetItem(value.isEmpty() ? u"(leeg)"_s : value, list);
        item->setData(Qt::UserRole, value);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(excluded.contains(value) ? Qt::Unchecked : Qt::Checked);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QStringList left;
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->checkState() != Qt::Checked)
            left << list->item(row)->data(Qt::UserRole).toString();
    }
    m_model->SetExcludedValues(field, left);
}

void TPivotGridView::FitColumns()
{
    QFont bold = m_grid->font();
    bold.setBold(true);
    const QFontMetrics boldMetrics(bold);
    // Figures are digits, which every font of the grid draws equally wide:
    // their width follows from their length, so only the headers' texts
    // are measured.
    const int digit = boldMetrics.horizontalAdvance(u'0');
    const int marker = boldMetrics.horizontalAdvance(u"- "_s) + 12;
    const int headerRows = m_model->HeaderRowCount();
    const int headerColumns = m_model->HeaderColumnCount();
    const int rows = std::min(m_model->rowCount(), headerRows + kMeasuredLines);
    const int columns = m_model->columnCount();
    for (int c = 0; c < columns; ++c) {
        int width = 40;
        for (int r = 0; r < rows; ++r) {
            const bool header = r < headerRows || c < headerColumns;
            const QString text = m_model->CellText(r, c);
            if (text.isEmpty())
                continue;
            // With digits 7 pixels wide and a marker of 22, the figure "1234,50" counts as 7 * 7 +
            // 22 = 71 pixels. The column ends up between 40 and 320 pixels wide.
            width = std::max(width, (header ? boldMetrics.horizontalAdvance(text) : int(text.size()) * digit) + marker);
        }
        m_grid->setColumnWidth(c, std::min(width, kMaxColumnWidth));
    }
}
