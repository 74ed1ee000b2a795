/*
 * Groups the rows of typed columns into a pivot and serves it as a table model. A change of
 * layout, exclusions or data marks the aggregation stale; the next question about the grid runs
 * Aggregate, which builds a tree of groups per axis and sums the rows for pairs of row and column
 * groups. Expanding and collapsing rebuild only the visible lines over those trees. A cell is
 * found by mapping its row and column to lines, those to tree nodes, and the nodes to sums. The
 * caches are mutable, so even const calls can write to the model.
 */
#include "reports/statistics/pivot_model.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// These two index m_axes, m_leaf, m_toggled and m_defaultCollapsed, and loops over both axes count
// from 0 to 1.
constexpr int kAxisRows = 0;
constexpr int kAxisColumns = 1;

int AreaIndex(TPivotArea area) { return int(area); }

bool IsNumeric(TPivotFieldType type) { return type == TPivotFieldType::Integer || type == TPivotFieldType::Float; }

// Texts sort without regard to case first, so "roos" and "Roos" stand
// together; the exact text breaks the tie so the order is always the same.
bool TextBefore(const QString &a, const QString &b)
{
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

using TKeyedRows = std::vector<std::pair<std::uint64_t, std::uint32_t>>;

// Sorts (key, row) pairs by key, stable, in passes of 11 bits over the
// bits that keys below `limit` use: linear in the pairs, where a comparison
// sort would add its log factor to every regrouping of a large data set.
void SortByKey(TKeyedRows &pairs, std::uint64_t limit, TKeyedRows &buffer)
{
    // The number of passes follows from limit: 3000 needs 12 bits, so the keys take two passes,
    // with shifts 0 and 11. A limit below 2048 takes a single pass.
    constexpr int kDigitBits = 11;
    constexpr std::size_t kBuckets = std::size_t(1) << kDigitBits;
    int bits = 0;
    while (bits < 64 && (limit >> bits) != 0)
        ++bits;
    if (pairs.size() < 2 || bits == 0)
        return;
    buffer.resize(pairs.size());
    std::vector<std::size_t> counts(kBuckets);
    for (int shift = 0; shift < bits; shift += kDigitBits) {
        std::fill(counts.begin(), counts.end(), 0);
        for (const auto &pair : pairs)
            ++counts[(pair.first >> shift) & (kBuckets - 1)];
        std::size_t offset = 0;
        // Turns the counts into the first position of each bucket: counts of 2, 0 and 3 become 0,
        // 2 and 2.
        for (std::size_t &count : counts) {
            const std::size_t here = count;
            count = offset;
            offset += here;
        }
        // Pairs must be placed from front to back. That keeps equal digits in their earlier order,
        // without which a later pass would undo the work of the passes before it.
        for (const auto &pair : pairs)
            buffer[counts[(pair.first >> shift) & (kBuckets - 1)]++] = pair;
        // After the swap pairs holds the latest result, so it ends up there after an odd or an
        // even number of passes.
        pairs.swap(buffer);
    }
}

} // namespace

// The empty flags exist for every type of column, while only one of the value arrays is filled, so
// the flags give the number of rows.
int TPivotData::RowCount() const { return columns.empty() ? 0 : int(columns.front().empty.size()); }

struct TPivotModel::TField {
    QString name;
    TPivotFieldType type = TPivotFieldType::Text;
    TPivotArea area = TPivotArea::Filter;
    // Holds group texts, not ordinals, so the exclusions survive new data that numbers the groups
    // differently. An empty text excludes the rows without a value.
    QStringList excluded;
    // Grouping, kept until the data changes: the group of every row (0 is
    // the empty value) and the text of every group.
    mutable bool grouped = false;
    mutable std::vector<int> ordinalOfRow;
    mutable QStringList groupTexts;
};

// One visible line of an axis. On the row axis it is one grid row; on the column axis it spans
// DataCount() grid columns. A total line closes its group after the lines of the inner groups.
struct TPivotModel::TLine {
    int node = 0;
    bool total = false;
    // Bit j: this line is the first of its level-j group (that group's
    // value is shown on it).
    std::uint32_t starts = 0;
};

// The groups of one axis. Node 0 is the root at level 0 and stands for the grand total; level 1
// holds the groups of the first field. A parent comes before its children in nodes, which
// Aggregate relies on when it sums from the back. The children of all nodes share one array, each
// node owning a consecutive stretch of it.
struct TPivotModel::TTree {
    struct TNode {
        int parent = -1;
        int level = 0;
        int ordinal = 0;
        // The node's children in `children`, in group order.
        int firstChild = 0;
        int childCount = 0;
    };
    std::vector<TNode> nodes;
    std::vector<int> children;

    std::span<const int> Children(int node) const
    {
        const TNode &n = nodes[std::size_t(node)];
        return { children.data() + n.firstChild, std::size_t(n.childCount) };
    }
};

// The fields are those of the area when it was aggregated, outermost first: a node at level n
// belongs to fields[n - 1].
struct TPivotModel::TAxis {
    std::vector<int> fields;
    TTree tree;
    std::vector<TLine> lines;
    int axis = kAxisRows;
};

TPivotModel::TPivotModel(const std::vector<std::pair<QString, TPivotFieldType>> &fields, QObject *parent)
    : QAbstractTableModel(parent)
{
    for (const auto &[name, type] : fields) {
        TField field;
        field.name = name;
        field.type = type;
        m_fields.push_back(std::move(field));
        // The empty columns match the fields from the start, so the model can be grouped and asked
        // for its size before SetData is called.
        TPivotColumn column;
        column.name = name;
        column.type = type;
        m_data.columns.push_back(std::move(column));
    }
    m_areas[AreaIndex(TPivotArea::Filter)].resize(m_fields.size());
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        m_areas[AreaIndex(TPivotArea::Filter)][i] = int(i);
}

TPivotModel::~TPivotModel() = default;

int TPivotModel::FieldCount() const { return int(m_fields.size()); }

QString TPivotModel::FieldName(int field) const
{
    return field >= 0 && field < FieldCount() ? m_fields[std::size_t(field)].name : QString();
}

TPivotFieldType TPivotModel::FieldType(int field) const
{
    return field >= 0 && field < FieldCount() ? m_fields[std::size_t(field)].type : TPivotFieldType::Text;
}

// Case is ignored, and the first match wins. An unknown name gives -1.
int TPivotModel::FieldIndex(const QString &name) const
{
    for (int i = 0; i < FieldCount(); ++i) {
        if (m_fields[std::size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

TPivotArea TPivotModel::FieldArea(int field) const
{
    return field >= 0 && field < FieldCount() ? m_fields[std::size_t(field)].area : TPivotArea::Filter;
}

std::vector<int> TPivotModel::AreaFields(TPivotArea area) const { return m_areas[AreaIndex(area)]; }

QStringList TPivotModel::AreaFieldNames(TPivotArea area) const
{
    QStringList names;
    for (int field : m_areas[AreaIndex(area)])
        names << m_fields[std::size_t(field)].name;
    return names;
}

// A field stands in exactly one area, so it is first taken out of every list. The position
// therefore counts in the list without the field: moving the first of three fields to position 2
// of the same area puts it last. A negative or too large position appends.
void TPivotModel::MoveField(int field, TPivotArea area, int position)
{
    if (field < 0 || field >= FieldCount())
        return;
    beginResetModel();
    for (auto &list : m_areas)
        std::erase(list, field);
    auto &target = m_areas[AreaIndex(area)];
    const int at = position < 0 || position > int(target.size()) ? int(target.size()) : position;
    target.insert(target.begin() + at, field);
    m_fields[std::size_t(field)].area = area;
    m_aggregated = false;
    endResetModel();
    emit LayoutChanged();
}

void TPivotModel::MoveField(const QString &name, TPivotArea area, int position)
{
    // An unknown name becomes -1 here, which the other overload ignores.
    MoveField(FieldIndex(name), area, position);
}

TPivotModel::TLayout TPivotModel::Layout() const
{
    TLayout layout;
    for (int a = 0; a < 4; ++a)
        layout.areas[std::size_t(a)] = m_areas[a];
    for (const TField &field : m_fields)
        layout.excluded.push_back(field.excluded);
    return layout;
}

bool TPivotModel::SetLayout(const TLayout &layout)
{
    if (layout.areas.size() != 4)
        return false;
    // Counts how often each field is named. The post-increment in the test refuses a second
    // mention, and fields still at 0 afterwards are the ones the layout leaves out.
    std::vector<int> seen(m_fields.size(), 0);
    for (const auto &list : layout.areas) {
        for (int field : list) {
            if (field < 0 || field >= FieldCount() || seen[std::size_t(field)]++)
                return false;
        }
    }
    if (!layout.excluded.empty() && layout.excluded.size() != m_fields.size())
        return false;
    beginResetModel();
    for (int a = 0; a < 4; ++a)
        m_areas[a] = layout.areas[std::size_t(a)];
    // Fields that the layout does not name go to the end of the area they had, in field order.
    // This must come before the loop that rewrites the area of each field, because the old area is
    // read here.
    for (std::size_t field = 0; field < m_fields.size(); ++field) {
        if (!seen[field]) {
            const TPivotArea keep = m_fields[field].area;
            m_areas[AreaIndex(keep)].push_back(int(field));
        }
    }
    for (int a = 0; a < 4; ++a) {
        for (int field : m_areas[a])
            m_fields[std::size_t(field)].area = TPivotArea(a);
    }
    // A layout without exclusion lists leaves the present exclusions alone.
    if (!layout.excluded.empty()) {
        for (std::size_t field = 0; field < m_fields.size(); ++field)
            m_fields[field].excluded = layout.excluded[field];
    }
    m_aggregated = false;
    endResetModel();
    emit LayoutChanged();
    return true;
}

QStringList TPivotModel::FieldValues(int field) const
{
    if (field < 0 || field >= FieldCount())
        return {};
    // Grouping covers all rows, also the excluded ones, so a value that is filtered out can still
    // be offered for choosing.
    EnsureGrouped(field);
    const TField &f = m_fields[std::size_t(field)];
    QStringList values = f.groupTexts;
    // The empty group is offered only when some row has no value.
    const bool anyEmpty = std::find(f.ordinalOfRow.begin(), f.ordinalOfRow.end(), 0) != f.ordinalOfRow.end();
    // The empty group has ordinal 0 and therefore stands first in the list.
    if (!anyEmpty && !values.isEmpty())
        values.removeFirst();
    return values;
}

QStringList TPivotModel::ExcludedValues(int field) const
{
    return field >= 0 && field < FieldCount() ? m_fields[std::size_t(field)].excluded : QStringList();
}

void TPivotModel::SetExcludedValues(int field, const QStringList &values)
{
    if (field < 0 || field >= FieldCount())
        return;
    beginResetModel();
    m_fields[std::size_t(field)].excluded = values;
    // Only the aggregation is redone; the grouping of the fields does not depend on the exclusions
    // and stays cached.
    m_aggregated = false;
    endResetModel();
    emit LayoutChanged();
}

void TPivotModel::SetData(TPivotData data)
{
    // All checks come before the reset, so a refused set of data leaves the model as it was. The
    // columns must come in the order of the fields, with exactly equal names and types.
    if (data.columns.size() != m_fields.size())
        throw std::invalid_argument("pivot data does not have the model's fields");
    const int rows = data.RowCount();
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const TPivotColumn &column = data.columns[i];
        if (column.name != m_fields[i].name || column.type != m_fields[i].type || int(column.empty.size()) != rows)
            throw std::invalid_argument("pivot data column does not match its field");
        const std::size_t n = std::size_t(rows);
        // Dates share the integers array, as Julian day numbers.
        const bool sized = column.type == TPivotFieldType::Text ? column.texts.size() == n
            : column.type == TPivotFieldType::Float             ? column.reals.size() == n
                                                                : column.integers.size() == n;
        if (!sized)
            throw std::invalid_argument("pivot data column has too few values");
    }
    beginResetModel();
    m_data = std::move(data);
    // Ordinals belong to the old rows and must go. Exclusions and expanded groups are remembered
    // by text and stay; a text that no longer occurs simply matches nothing.
    for (TField &field : m_fields) {
        field.grouped = false;
        field.ordinalOfRow.clear();
        field.groupTexts.clear();
    }
    m_aggregated = false;
    endResetModel();
    emit LayoutChanged();
}

void TPivotModel::ExpandAll()
{
    // The sums cover every group whether it is shown or not, so only the lines are rebuilt. The
    // toggles are cleared because they mean exceptions to the default that is set here.
    beginResetModel();
    for (int axis = 0; axis < 2; ++axis) {
        m_defaultCollapsed[axis] = false;
        m_toggled[axis].clear();
    }
    RebuildLines();
    endResetModel();
}

void TPivotModel::CollapseAll()
{
    beginResetModel();
    for (int axis = 0; axis < 2; ++axis) {
        m_defaultCollapsed[axis] = true;
        m_toggled[axis].clear();
    }
    RebuildLines();
    endResetModel();
}

void TPivotModel::SetGroupExpanded(TPivotArea axisArea, const QStringList &path, bool expanded)
{
    const int axis = axisArea == TPivotArea::Column ? kAxisColumns : kAxisRows;
    EnsureAggregated();
    // An empty path gives the root and an unknown one -1; neither can be expanded or collapsed.
    const int node = NodeOfPath(*m_axes[axis], path);
    if (node <= 0)
        return;
    const QString key = PathKey(*m_axes[axis], node);
    beginResetModel();
    // The set holds only groups that differ from the default. With everything expanded by default,
    // collapsing a group compares false with false and inserts its key; expanding it again removes
    // the key.
    if (expanded == m_defaultCollapsed[axis])
        m_toggled[axis].insert(key);
    else
        m_toggled[axis].erase(key);
    RebuildLines();
    endResetModel();
}

bool TPivotModel::ToggleGroupAt(const QModelIndex &index)
{
    if (!index.isValid())
        return false;
    EnsureAggregated();
    const int headerRows = HeaderRowCount();
    const int headerColumns = HeaderColumnCount();
    int axis = -1;
    int line = 0;
    int level = 0;
    // Row captions stand left of the data and column captions above it. Levels start at 1 because
    // level 0 is the root, so the first caption column belongs to level 1. The extra header row
    // with the names of the data fields falls outside both cases.
    if (index.row() >= headerRows && index.column() < headerColumns) {
        axis = kAxisRows;
        line = index.row() - headerRows;
        level = index.column() + 1;
    } else if (index.row() < headerRows && index.column() >= headerColumns
        && index.row() < std::max<int>(1, int(m_axes[kAxisColumns]->fields.size()))) {
        axis = kAxisColumns;
        line = (index.column() - headerColumns) / DataCount();
        level = index.row() + 1;
    }
    if (axis < 0)
        return false;
    const TAxis &a = *m_axes[axis];
    const int node = HeaderNode(a, line, level);
    // The innermost groups have nothing below them to hide, so they do not toggle.
    if (node <= 0 || a.tree.nodes[std::size_t(node)].level >= int(a.fields.size()))
        return false;
    const QString key = PathKey(a, node);
    beginResetModel();
    // Erasing reports whether the key was there, so this flips the group either way.
    if (!m_toggled[axis].erase(key))
        m_toggled[axis].insert(key);
    RebuildLines();
    endResetModel();
    return true;
}

// At least 1, so a pivot without data fields still has a grid column per line, and the divisions
// by this count cannot divide by zero.
int TPivotModel::DataCount() const { return std::max<int>(1, int(m_areas[AreaIndex(TPivotArea::Data)].size())); }

int TPivotModel::HeaderRowCount() const
{
    const int columnFields = int(m_areas[AreaIndex(TPivotArea::Column)].size());
    const int dataFields = int(m_areas[AreaIndex(TPivotArea::Data)].size());
    // Two column fields and two data fields give three header rows. With a single data field its
    // name gets no row.
    return std::max(1, columnFields) + (dataFields > 1 ? 1 : 0);
}

int TPivotModel::HeaderColumnCount() const { return std::max<int>(1, int(m_areas[AreaIndex(TPivotArea::Row)].size())); }

int TPivotModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // The lines exist only after aggregation, so the counts must wait for it.
    EnsureAggregated();
    return HeaderRowCount() + int(m_axes[kAxisRows]->lines.size());
}

int TPivotModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    EnsureAggregated();
    return HeaderColumnCount() + int(m_axes[kAxisColumns]->lines.size()) * DataCount();
}

QVariant TPivotModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return CellText(row, column);
    case CellKindRole:
        return int(CellKind(row, column));
    case Qt::TextAlignmentRole: {
        const TPivotCellKind kind = CellKind(row, column);
        if (kind == TPivotCellKind::Data || kind == TPivotCellKind::Total)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    case ValueRole: {
        const double value = CellValue(row, column);
        return std::isnan(value) ? QVariant() : QVariant(value);
    }
    case ExpandableRole:
    case ExpandedRole: {
        EnsureAggregated();
        const int headerRows = HeaderRowCount();
        const int headerColumns = HeaderColumnCount();
        const TAxis *axis = nullptr;
        int line = 0;
        int level = 0;
        if (row >= headerRows && column < headerColumns) {
            axis = m_axes[kAxisRows].get();
            line = row - headerRows;
            level = column + 1;
        } else if (row < headerRows && column >= headerColumns
            && row < std::max<int>(1, int(m_axes[kAxisColumns]->fields.size()))) {
            axis = m_axes[kAxisColumns].get();
            line = (column - headerColumns) / DataCount();
            level = row + 1;
        }
        if (!axis)
            return false;
        const int node = HeaderNode(*axis, line, level);
        if (node <= 0 || axis->tree.nodes[std::size_t(node)].level >= int(axis->fields.size()))
            return false;
        // A total line's caption closes its group too, but carries no mark.
        if (axis->lines[std::size_t(line)].total)
            return false;
        // From here on the group has inner groups and the cell is its own caption, so only the
        // question whether it is open remains.
        if (role == ExpandableRole)
            return true;
        return !IsCollapsed(*axis, node);
    }
    default:
        return {};
    }
}

TPivotCellKind TPivotModel::CellKind(int row, int column) const
{
    EnsureAggregated();
    const int headerRows = HeaderRowCount();
    const int headerColumns = HeaderColumnCount();
    if (row < headerRows)
        return column < headerColumns ? TPivotCellKind::Corner : TPivotCellKind::ColumnHeader;
    if (column < headerColumns)
        return TPivotCellKind::RowHeader;
    // A cell is a total when either of its lines is one. An axis without fields has a total line
    // only, so all body cells are totals then. Positions past the last line count as plain data.
    const std::size_t rowLine = std::size_t(row - headerRows);
    const std::size_t columnLine = std::size_t((column - headerColumns) / DataCount());
    if (rowLine >= m_axes[kAxisRows]->lines.size() || columnLine >= m_axes[kAxisColumns]->lines.size())
        return TPivotCellKind::Data;
    return m_axes[kAxisRows]->lines[rowLine].total || m_axes[kAxisColumns]->lines[columnLine].total
        ? TPivotCellKind::Total
        : TPivotCellKind::Data;
}

double TPivotModel::CellValue(int row, int column) const
{
    EnsureAggregated();
    const int headerRows = HeaderRowCount();
    const int headerColumns = HeaderColumnCount();
    // NaN stands for "no number here": headers, a pivot without data fields and combinations of
    // groups in which no row occurs. A sum that happens to be 0 stays 0.
    if (row < headerRows || column < headerColumns || m_areas[AreaIndex(TPivotArea::Data)].empty())
        return std::numeric_limits<double>::quiet_NaN();
    const std::size_t rowLine = std::size_t(row - headerRows);
    const std::size_t columnLine = std::size_t((column - headerColumns) / DataCount());
    const int dataIndex = (column - headerColumns) % DataCount();
    if (rowLine >= m_axes[kAxisRows]->lines.size() || columnLine >= m_axes[kAxisColumns]->lines.size())
        return std::numeric_limits<double>::quiet_NaN();
    const double *sums = CellSums(m_axes[kAxisRows]->lines[rowLine].node, m_axes[kAxisColumns]->lines[columnLine].node);
    return sums ? sums[dataIndex] : std::numeric_limits<double>::quiet_NaN();
}

QString TPivotModel::CellText(int row, int column) const
{
    EnsureAggregated();
    const int headerRows = HeaderRowCount();
    const int headerColumns = HeaderColumnCount();
    const auto &dataFields = m_areas[AreaIndex(TPivotArea::Data)];
    if (row < headerRows) {
        if (column < headerColumns)
            return {};
        const int columnLine = (column - headerColumns) / DataCount();
        const int dataIndex = (column - headerColumns) % DataCount();
        const int columnLevels = std::max<int>(1, int(m_axes[kAxisColumns]->fields.size()));
        // The caption of a column group stands only above the first of its data columns; the
        // others stay blank.
        if (row < columnLevels)
            return dataIndex == 0 ? HeaderText(*m_axes[kAxisColumns], columnLine, row + 1) : QString();
        return dataIndex < int(dataFields.size()) ? m_fields[std::size_t(dataFields[std::size_t(dataIndex)])].name
                                                  : QString();
    }
    if (column < headerColumns)
        return HeaderText(*m_axes[kAxisRows], row - headerRows, column + 1);
    const double value = CellValue(row, column);
    if (std::isnan(value))
        return {};
    return NumberText(value, DataFieldIntegral((column - headerColumns) % DataCount()));
}

// Looks sums up by group texts, outermost first, whether the groups are visible or not. An empty
// path means the total over that axis, so two empty paths give the grand total. A group or
// combination that does not occur gives 0, where CellValue gives NaN.
double TPivotModel::Sum(const QStringList &rowPath, const QStringList &columnPath, int dataIndex) const
{
    EnsureAggregated();
    if (dataIndex < 0 || dataIndex >= int(m_areas[AreaIndex(TPivotArea::Data)].size()))
        return 0;
    const int rowNode = NodeOfPath(*m_axes[kAxisRows], rowPath);
    const int columnNode = NodeOfPath(*m_axes[kAxisColumns], columnPath);
    if (rowNode < 0 || columnNode < 0)
        return 0;
    const double *sums = CellSums(rowNode, columnNode);
    return sums ? sums[dataIndex] : 0;
}

QString TPivotModel::NumberText(double value, bool integral)
{
    if (integral)
        return QString::number(std::int64_t(std::llround(value)));
    return QString::number(value, 'f', 2);
}

// ---- grouping and aggregation ----

void TPivotModel::EnsureGrouped(int fieldIndex) const
{
    // Gives each row of the field an ordinal in sort order, starting at 1, and 0 for an empty
    // value. groupTexts has a text at each ordinal, so comparing ordinals replaces comparing
    // values later on. The result stays until SetData clears it.
    const TField &field = m_fields[std::size_t(fieldIndex)];
    if (field.grouped)
        return;
    const TPivotColumn &column = m_data.columns[std::size_t(fieldIndex)];
    const std::size_t rows = column.empty.size();
    field.ordinalOfRow.assign(rows, 0);
    field.groupTexts = QStringList { QString() };
    // A text of length zero counts as empty even when the row is not flagged so.
    const auto isEmpty = [&](std::size_t r) {
        return column.empty[r] || (column.type == TPivotFieldType::Text && column.texts[r].isEmpty());
    };
    switch (column.type) {
    case TPivotFieldType::Integer:
    case TPivotFieldType::Date: {
        std::int64_t low = std::numeric_limits<std::int64_t>::max();
        std::int64_t high = std::numeric_limits<std::int64_t>::min();
        for (std::size_t r = 0; r < rows; ++r) {
            if (!isEmpty(r)) {
                low = std::min(low, column.integers[r]);
                high = std::max(high, column.integers[r]);
            }
        }
        const auto groupText = [&](std::int64_t value) {
            return column.type == TPivotFieldType::Date ? QDate::fromJulianDay(value).toString(u"dd-MM-yyyy"_s)
                                                        : QString::number(value);
        };
        // Weeks, months, numbers of products and relations lie close
        // together: a table over their range groups them in two passes.
        const std::uint64_t range = low <= high ? std::uint64_t(high) - std::uint64_t(low) + 1 : 0;
        // The table may take about a million entries, or four per row if that is more. The range
        // is computed unsigned to avoid signed overflow; without values it is 0, and for the full
        // 64-bit span it wraps to 0. Both go to the sorting path below.
        if (range > 0 && range <= std::max<std::uint64_t>(std::uint64_t(1) << 20, 4 * rows)) {
            std::vector<int> ordinal(std::size_t(range), 0);
            for (std::size_t r = 0; r < rows; ++r) {
                if (!isEmpty(r))
                    ordinal[std::size_t(column.integers[r] - low)] = 1;
            }
            // First the table marks which values occur, then the marks become ordinals. Values 10,
            // 12 and 10 give the marks 1, 0, 1 and the ordinals 1, 0, 2, so the value 11 gets no
            // group.
            int next = 0;
            for (std::size_t i = 0; i < ordinal.size(); ++i) {
                if (ordinal[i]) {
                    ordinal[i] = ++next;
                    field.groupTexts << groupText(low + std::int64_t(i));
                }
            }
            for (std::size_t r = 0; r < rows; ++r) {
                if (!isEmpty(r))
                    field.ordinalOfRow[r] = ordinal[std::size_t(column.integers[r] - low)];
            }
            break;
        }
        std::vector<std::int64_t> values;
        values.reserve(rows);
        for (std::size_t r = 0; r < rows; ++r) {
            if (!isEmpty(r))
                values.push_back(column.integers[r]);
        }
        // Widely spread values are sorted and made unique instead; a value's place in that list
        // plus 1 is its ordinal.
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        for (std::int64_t value : values)
            field.groupTexts << groupText(value);
        for (std::size_t r = 0; r < rows; ++r) {
            if (!isEmpty(r))
                field.ordinalOfRow[r]
                    = int(std::lower_bound(values.begin(), values.end(), column.integers[r]) - values.begin()) + 1;
        }
        break;
    }
    case TPivotFieldType::Float: {
        std::vector<double> values;
        values.reserve(rows);
        for (std::size_t r = 0; r < rows; ++r) {
            if (!isEmpty(r))
                values.push_back(column.reals[r]);
        }
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        for (double value : values)
            field.groupTexts << NumberText(value, false);
        for (std::size_t r = 0; r < rows; ++r) {
            if (!isEmpty(r))
                field.ordinalOfRow[r]
                    = int(std::lower_bound(values.begin(), values.end(), column.reals[r]) - values.begin()) + 1;
        }
        break;
    }
    case TPivotFieldType::Text: {
        // Each distinct text first gets a number in order of appearance, so that only the distinct
        // texts need sorting and not all the rows.
        QHash<QString, int> first;
        std::vector<QString> distinct;
        std::vector<int> temporary(rows, -1);
        for (std::size_t r = 0; r < rows; ++r) {
            if (isEmpty(r))
                continue;
            auto it = first.constFind(column.texts[r]);
            if (it == first.constEnd()) {
                it = first.insert(column.texts[r], int(distinct.size()));
                distinct.push_back(column.texts[r]);
            }
            temporary[r] = it.value();
        }
        std::vector<int> order(distinct.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        std::sort(order.begin(), order.end(),
            [&](int a, int b) { return TextBefore(distinct[std::size_t(a)], distinct[std::size_t(b)]); });
        // Maps the number by appearance to the ordinal by sort order. The rows "roos", "Anjer",
        // "roos" have the numbers 0, 1, 0; sorting puts "Anjer" first, so rank is 2, 1 and the
        // rows get 2, 1, 2.
        std::vector<int> rank(distinct.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            rank[std::size_t(order[i])] = int(i) + 1;
            field.groupTexts << distinct[std::size_t(order[i])];
        }
        for (std::size_t r = 0; r < rows; ++r) {
            if (temporary[r] >= 0)
                field.ordinalOfRow[r] = rank[std::size_t(temporary[r])];
        }
        break;
    }
    }
    field.grouped = true;
}

void TPivotModel::EnsureAggregated() const
{
    if (!m_aggregated)
        Aggregate();
}

void TPivotModel::BuildTree(TAxis &axis, const std::vector<char> &taken, std::vector<int> &leafOfRow) const
{
    // Builds the tree from the taken rows only, so a group without such rows gets no node.
    // leafOfRow receives the innermost node of each row. It stays 0 for a row that is left out, so
    // readers must check taken first, and for every row when the axis has no fields, where the
    // root is the leaf.
    const int rows = m_data.RowCount();
    const std::size_t depth = axis.fields.size();
    auto &nodes = axis.tree.nodes;
    nodes.assign(1, TTree::TNode {});
    leafOfRow.assign(std::size_t(rows), 0);
    if (depth > 0) {
        std::vector<const std::vector<int> *> ordinals;
        for (int f : axis.fields) {
            EnsureGrouped(f);
            ordinals.push_back(&m_fields[std::size_t(f)].ordinalOfRow);
        }
        // The rows in group order. Their groups make one number when the
        // fields' group counts allow (the usual case), which sorts in one
        // pass over flat pairs; else the rows are compared field by field.
        TKeyedRows &order = m_order;
        order.clear();
        order.reserve(std::size_t(rows));
        // Wider than the key, so the product of the group counts can be compared with the 64-bit
        // limit instead of wrapping at it.
        unsigned __int128 span = 1;
        for (int f : axis.fields)
            span *= unsigned(m_fields[std::size_t(f)].groupTexts.size());
        const bool composite = span <= std::numeric_limits<std::uint64_t>::max();
        for (int r = 0; r < rows; ++r) {
            if (!taken[std::size_t(r)])
                continue;
            // The ordinals are digits in a mixed base, the outermost field leading. With 3 and 4
            // groups, ordinals 2 and 1 give 2 * 4 + 1 = 9, below the span of 12, and a smaller key
            // means an earlier group.
            std::uint64_t key = 0;
            if (composite) {
                for (std::size_t level = 0; level < depth; ++level)
                    key = key * std::uint64_t(m_fields[std::size_t(axis.fields[level])].groupTexts.size())
                        + std::uint64_t((*ordinals[level])[std::size_t(r)]);
            }
            order.emplace_back(key, std::uint32_t(r));
        }
        if (composite) {
            SortByKey(order, std::uint64_t(span), m_sortBuffer);
        } else {
            // Gives the same order as the keys do; equal rows fall back to their row number, as
            // the stable sort leaves them.
            std::sort(order.begin(), order.end(), [&](const auto &x, const auto &y) {
                for (std::size_t level = 0; level < depth; ++level) {
                    const int a = (*ordinals[level])[x.second];
                    const int b = (*ordinals[level])[y.second];
                    if (a != b)
                        return a < b;
                }
                return x.second < y.second;
            });
        }
        // Walking the rows in that order makes every group once, each
        // parent's children in group order.
        std::vector<int> path(depth + 1, 0);
        // No ordinal is -1, so the first row differs at once and opens a node at every level.
        std::vector<int> previous(depth, -1);
        for (const auto &[key, r] : order) {
            // Skips the levels shared with the row before and opens new nodes from the first
            // difference down. After a row with ordinals (1, 1), a row (1, 2) adds one node under
            // the same parent, while (2, 1) adds two.
            std::size_t from = 0;
            while (from < depth && (*ordinals[from])[r] == previous[from])
                ++from;
            for (std::size_t level = from; level < depth; ++level) {
                TTree::TNode child;
                child.parent = path[level];
                child.level = int(level) + 1;
                child.ordinal = (*ordinals[level])[r];
                path[level + 1] = int(nodes.size());
                nodes.push_back(child);
                previous[level] = child.ordinal;
            }
            leafOfRow[r] = path[depth];
        }
    }
    // Counts the children, gives each node a stretch in the shared array, and then fills it.
    // childCount goes back to 0 in between because it serves as the fill position. If node 0 has
    // children 1 and 4, node 1 has 2 and 3, and node 4 has 5, the array becomes 1, 4, 2, 3, 5.
    for (std::size_t n = 1; n < nodes.size(); ++n)
        ++nodes[std::size_t(nodes[n].parent)].childCount;
    int offset = 0;
    for (auto &node : nodes) {
        node.firstChild = offset;
        offset += node.childCount;
        node.childCount = 0;
    }
    axis.tree.children.resize(std::size_t(offset));
    for (std::size_t n = 1; n < nodes.size(); ++n) {
        auto &parent = nodes[std::size_t(nodes[n].parent)];
        axis.tree.children[std::size_t(parent.firstChild + parent.childCount++)] = int(n);
    }
}

void TPivotModel::Aggregate() const
{
    // The order of the steps is fixed: the exclusions decide which rows take part, the trees are
    // built from those rows, the sums need the leaves of both trees, and the lines need the
    // finished trees. The flag is set last.
    const int rows = m_data.RowCount();
    const auto &dataFields = m_areas[AreaIndex(TPivotArea::Data)];
    const std::size_t d = dataFields.size();

    // Rows left out by a filter count nowhere.
    // The work arrays live on from one aggregation to the next: a regroup
    // of a large data set then writes into memory it already has.
    std::vector<char> &taken = m_taken;
    taken.assign(std::size_t(rows), 1);
    for (int f = 0; f < FieldCount(); ++f) {
        const TField &field = m_fields[std::size_t(f)];
        if (field.excluded.isEmpty())
            continue;
        EnsureGrouped(f);
        // The texts are compared once per group; after that each row needs only a lookup by its
        // ordinal.
        std::vector<char> out(std::size_t(field.groupTexts.size()), 0);
        for (int g = 0; g < field.groupTexts.size(); ++g)
            out[std::size_t(g)] = field.excluded.contains(field.groupTexts[g]);
        for (int r = 0; r < rows; ++r) {
            if (out[std::size_t(field.ordinalOfRow[std::size_t(r)])])
                taken[std::size_t(r)] = 0;
        }
    }

    // Each axis: the tree of groups, and the leaf group of every row.
    std::vector<int> *leaf = m_leaf;
    for (int axis = 0; axis < 2; ++axis) {
        if (!m_axes[axis])
            m_axes[axis] = std::make_unique<TAxis>();
        TAxis &a = *m_axes[axis];
        a.axis = axis;
        a.fields = m_areas[AreaIndex(axis == kAxisRows ? TPivotArea::Row : TPivotArea::Column)];
        BuildTree(a, taken, leaf[axis]);
    }
    const auto &rowNodes = m_axes[kAxisRows]->tree.nodes;
    const auto &columnNodes = m_axes[kAxisColumns]->tree.nodes;

    // The sums are kept per row group as a list of (column group, sums) in
    // column-group order. Everything below walks flat arrays in order, so
    // the cost stays with the number of rows and groups, not with the
    // memory's latency.
    m_entryFirst.assign(rowNodes.size(), 0);
    m_entryCount.assign(rowNodes.size(), 0);
    m_entries.clear();
    m_cellSums.clear();
    if (d > 0) {
        struct TSource {
            const TPivotColumn *column;
            bool numeric;
        };
        std::vector<TSource> sources;
        for (int f : dataFields)
            sources.push_back({ &m_data.columns[std::size_t(f)], IsNumeric(m_fields[std::size_t(f)].type) });
        // Numeric fields are summed, while dates and texts are counted. Empty values add nothing
        // in either case, so a group whose values are all empty shows 0 and not a blank.
        const auto addRow = [&](double *sums, std::size_t r) {
            for (std::size_t i = 0; i < d; ++i) {
                const TPivotColumn &column = *sources[i].column;
                if (column.empty[r])
                    continue;
                if (!sources[i].numeric) {
                    if (column.type != TPivotFieldType::Text || !column.texts[r].isEmpty())
                        sums[i] += 1;
                } else if (column.type == TPivotFieldType::Float) {
                    sums[i] += column.reals[r];
                } else {
                    sums[i] += double(column.integers[r]);
                }
            }
        };
        // The rows in the order of their (row leaf, column leaf).
        const std::uint64_t columnCount = columnNodes.size();
        TKeyedRows &order = m_order;
        order.clear();
        order.reserve(std::size_t(rows));
        // With 4 column nodes, row leaf 2 and column leaf 3 make the key 2 * 4 + 3 = 11. Dividing
        // by 4 gives the row leaf back, and the remainder the column leaf.
        for (int r = 0; r < rows; ++r) {
            if (taken[std::size_t(r)])
                order.emplace_back(std::uint64_t(leaf[kAxisRows][std::size_t(r)]) * columnCount
                        + std::uint64_t(leaf[kAxisColumns][std::size_t(r)]),
                    std::uint32_t(r));
        }
        SortByKey(order, std::uint64_t(rowNodes.size()) * columnCount, m_sortBuffer);

        // A dense accumulator over the column groups, cleared after each
        // row group through the list of what it touched.
        std::vector<double> accumulator(columnNodes.size() * d, 0.0);
        std::vector<char> touched(columnNodes.size(), 0);
        std::vector<int> touchedList;
        // Moves the accumulated sums of one row group to the end of the shared arrays and leaves
        // the accumulator at zero for the next group. The column nodes are sorted first because
        // CellSums searches the entries by bisection. Entries keep an index into m_cellSums, which
        // stays valid while that array grows.
        const auto emitRowGroup = [&](int rowNode) {
            std::sort(touchedList.begin(), touchedList.end());
            m_entryFirst[std::size_t(rowNode)] = int(m_entries.size());
            m_entryCount[std::size_t(rowNode)] = int(touchedList.size());
            for (int cn : touchedList) {
                m_entries.push_back({ cn, std::uint32_t(m_cellSums.size()) });
                double *source = &accumulator[std::size_t(cn) * d];
                m_cellSums.insert(m_cellSums.end(), source, source + d);
                std::fill(source, source + d, 0.0);
                touched[std::size_t(cn)] = 0;
            }
            touchedList.clear();
        };
        const auto touch = [&](int cn) -> double * {
            if (!touched[std::size_t(cn)]) {
                touched[std::size_t(cn)] = 1;
                touchedList.push_back(cn);
            }
            return &accumulator[std::size_t(cn) * d];
        };
        // Row leaves: their rows rolled up the column tree.
        std::vector<double> leafSums(d);
        for (std::size_t i = 0; i < order.size();) {
            const int rowLeaf = int(order[i].first / columnCount);
            while (i < order.size() && int(order[i].first / columnCount) == rowLeaf) {
                // Rows of the same pair of leaves are summed once here, so the climb below is made
                // once per pair and not once per row.
                const std::uint64_t key = order[i].first;
                std::fill(leafSums.begin(), leafSums.end(), 0.0);
                for (; i < order.size() && order[i].first == key; ++i)
                    addRow(leafSums.data(), order[i].second);
                // Adds the sums to the column leaf and each group around it. The root has parent
                // -1, which ends the climb, so its entry is the row group's total over all
                // columns.
                for (int cn = int(key % columnCount); cn >= 0; cn = columnNodes[std::size_t(cn)].parent) {
                    double *target = touch(cn);
                    for (std::size_t k = 0; k < d; ++k)
                        target[k] += leafSums[k];
                }
            }
            emitRowGroup(rowLeaf);
        }
        // Outer row groups: the sum of their children's lists. A group is
        // made before its inner groups, so going backwards meets every
        // group after all of its own.
        const int depth = int(m_axes[kAxisRows]->fields.size());
        for (int node = int(rowNodes.size()) - 1; node >= 0; --node) {
            // Leaves have their sums already. Without row fields the root itself is the leaf, and
            // the loop has nothing left to do.
            if (rowNodes[std::size_t(node)].level == depth)
                continue;
            {
                for (int child : m_axes[kAxisRows]->tree.Children(node)) {
                    const int first = m_entryFirst[std::size_t(child)];
                    for (int e = first; e < first + m_entryCount[std::size_t(child)]; ++e) {
                        const TCellEntry entry = m_entries[std::size_t(e)];
                        double *target = touch(entry.column);
                        for (std::size_t k = 0; k < d; ++k)
                            target[k] += m_cellSums[entry.sums + k];
                    }
                }
                emitRowGroup(node);
            }
        }
    }
    // Keeps the data fields that the stored sums were made for, in the same order as the sums of
    // each entry.
    m_dataFields.assign(dataFields.begin(), dataFields.end());
    for (int axis = 0; axis < 2; ++axis)
        BuildLines(*m_axes[axis], false);
    m_aggregated = true;
}

bool TPivotModel::IsCollapsed(const TAxis &axis, int node) const
{
    // Spares building a path key for each group in the usual case without exceptions. Otherwise a
    // toggled group is the opposite of the default.
    if (m_toggled[axis.axis].empty())
        return m_defaultCollapsed[axis.axis];
    const bool toggled = m_toggled[axis.axis].count(PathKey(axis, node)) > 0;
    return m_defaultCollapsed[axis.axis] != toggled;
}

void TPivotModel::BuildLines(TAxis &axis, bool allExpanded) const
{
    axis.lines.clear();
    const int depth = int(axis.fields.size());
    const auto &nodes = axis.tree.nodes;
    // An axis without fields still needs one line to hold the sums, the grand total.
    if (depth == 0) {
        axis.lines.push_back({ 0, true, 0 });
        return;
    }
    // Collects the level bits of groups entered but not yet shown on a line; the next line takes
    // them all. For a group A with inner groups a1 and a2, the line of a1 gets bits 1 and 2, that
    // of a2 only bit 2, and the total line of A none.
    std::uint32_t pending = 0;
    const auto emitLine = [&](int node, bool total) {
        const std::uint32_t own = total ? 0u : (1u << nodes[std::size_t(node)].level);
        axis.lines.push_back({ node, total, pending | own });
        pending = 0;
    };
    const auto visit = [&](const auto &self, int node) -> void {
        const int level = nodes[std::size_t(node)].level;
        // A leaf or collapsed group becomes one plain line that carries the group's own sums. An
        // open group gives the lines of its children and then its total. The root cannot collapse,
        // so the grand total always ends the axis.
        if (level == depth || (node != 0 && !allExpanded && IsCollapsed(axis, node))) {
            emitLine(node, false);
            return;
        }
        if (node != 0)
            pending |= 1u << level;
        for (int child : axis.tree.Children(node))
            self(self, child);
        emitLine(node, true);
    };
    visit(visit, 0);
}

QString TPivotModel::GroupText(int fieldIndex, int ordinal) const
{
    const TField &field = m_fields[std::size_t(fieldIndex)];
    return ordinal >= 0 && ordinal < field.groupTexts.size() ? field.groupTexts[ordinal] : QString();
}

QString TPivotModel::PathKey(const TAxis &axis, int node) const
{
    // Names a group by the fields and texts from the outermost level down, because node numbers
    // change with every aggregation. That way a toggled group keeps its state after a regroup. The
    // unit separator 0x1f keeps the levels apart.
    QStringList parts;
    for (int n = node; n > 0; n = axis.tree.nodes[std::size_t(n)].parent) {
        const auto &current = axis.tree.nodes[std::size_t(n)];
        const int field = axis.fields[std::size_t(current.level - 1)];
        parts.prepend(m_fields[std::size_t(field)].name + u'=' + GroupText(field, current.ordinal));
    }
    return parts.join(QChar(0x1f));
}

int TPivotModel::NodeOfPath(const TAxis &axis, const QStringList &path) const
{
    // A path may stop at any level but cannot be deeper than the axis. Each step looks only among
    // the children of the group found before, and an empty path ends at the root.
    if (path.size() > int(axis.fields.size()))
        return -1;
    int node = 0;
    for (int level = 0; level < path.size(); ++level) {
        const int field = axis.fields[std::size_t(level)];
        int found = -1;
        for (int child : axis.tree.Children(node)) {
            if (GroupText(field, axis.tree.nodes[std::size_t(child)].ordinal) == path[level]) {
                found = child;
                break;
            }
        }
        if (found < 0)
            return -1;
        node = found;
    }
    return node;
}

int TPivotModel::HeaderNode(const TAxis &axis, int lineIndex, int level) const
{
    if (lineIndex < 0 || lineIndex >= int(axis.lines.size()))
        return -1;
    const TLine &line = axis.lines[std::size_t(lineIndex)];
    const int own = axis.tree.nodes[std::size_t(line.node)].level;
    // A total line has a caption only at the level of its own group, and the grand total has no
    // node to name here.
    if (line.total)
        return own >= 1 && level == own ? line.node : -1;
    if (level > own)
        return -1;
    // An outer group is named only on the first line inside it, the line that carries its bit; on
    // later lines the cell stays blank.
    if (level < own && !(line.starts & (1u << level)))
        return -1;
    int node = line.node;
    // Climbs from the line's own node to the group around it at the wanted level.
    while (axis.tree.nodes[std::size_t(node)].level > level)
        node = axis.tree.nodes[std::size_t(node)].parent;
    return node;
}

QString TPivotModel::HeaderText(const TAxis &axis, int lineIndex, int level) const
{
    if (lineIndex < 0 || lineIndex >= int(axis.lines.size()))
        return {};
    const TLine &line = axis.lines[std::size_t(lineIndex)];
    const int own = axis.tree.nodes[std::size_t(line.node)].level;
    // The grand total belongs to the root, which has no field and no text, so its caption is
    // handled before HeaderNode is asked.
    if (line.total && own == 0)
        return level == 1 ? u"Eindtotaal"_s : QString();
    const int node = HeaderNode(axis, lineIndex, level);
    if (node <= 0)
        return {};
    const auto &n = axis.tree.nodes[std::size_t(node)];
    const QString text = GroupText(axis.fields[std::size_t(n.level - 1)], n.ordinal);
    return line.total ? text + u" Totaal"_s : text;
}

// Returns the sums of one pair of groups, one per data field, or null when no row falls in both.
// The entries of a row group are in column order, which the bisection needs. The pointer leads
// into m_cellSums and is good only until the next aggregation.
const double *TPivotModel::CellSums(int rowNode, int columnNode) const
{
    if (m_dataFields.empty() || rowNode < 0 || std::size_t(rowNode) >= m_entryFirst.size())
        return nullptr;
    const auto begin = m_entries.begin() + m_entryFirst[std::size_t(rowNode)];
    const auto end = begin + m_entryCount[std::size_t(rowNode)];
    const auto it = std::lower_bound(
        begin, end, columnNode, [](const TCellEntry &entry, int column) { return entry.column < column; });
    if (it == end || it->column != columnNode)
        return nullptr;
    return &m_cellSums[it->sums];
}

bool TPivotModel::DataFieldIntegral(int dataIndex) const
{
    // Only float fields show decimals. Counts of texts and dates are whole numbers and print like
    // integers.
    if (dataIndex < 0 || dataIndex >= int(m_dataFields.size()))
        return true;
    return m_fields[std::size_t(m_dataFields[std::size_t(dataIndex)])].type != TPivotFieldType::Float;
}

void TPivotModel::RebuildLines()
{
    // While the aggregation is stale there may be no trees yet, and Aggregate builds the lines
    // itself when it runs.
    if (!m_aggregated)
        return;
    for (int axis = 0; axis < 2; ++axis)
        BuildLines(*m_axes[axis], false);
}

TPivotGridCopy TPivotModel::GridCopy(bool allExpanded) const
{
    EnsureAggregated();
    // The full expansion borrows the model's own lines, because the cell functions read from them.
    // The visible lines are kept here and put back before returning. No reset is signalled, so
    // views do not learn of the change.
    std::vector<TLine> kept[2];
    if (allExpanded) {
        for (int axis = 0; axis < 2; ++axis) {
            kept[axis] = m_axes[axis]->lines;
            BuildLines(*m_axes[axis], true);
        }
    }
    TPivotGridCopy copy;
    copy.headerRows = HeaderRowCount();
    copy.headerColumns = HeaderColumnCount();
    // Counted after the lines were rebuilt, so the sizes fit the expanded grid. The three tables
    // get equal dimensions, with the cell of a row and column at the same place in each.
    const int rows = rowCount();
    const int columns = columnCount();
    copy.cells.resize(std::size_t(rows));
    copy.kinds.resize(std::size_t(rows));
    copy.values.resize(std::size_t(rows));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            copy.cells[std::size_t(r)].push_back(CellText(r, c));
            copy.kinds[std::size_t(r)].push_back(CellKind(r, c));
            copy.values[std::size_t(r)].push_back(CellValue(r, c));
        }
    }
    if (allExpanded) {
        for (int axis = 0; axis < 2; ++axis)
            m_axes[axis]->lines = std::move(kept[axis]);
    }
    return copy;
}

TPivotGridCopy ExpandedPivotGrid(const TPivotModel &model) { return model.GridCopy(true); }

TPivotGridCopy CurrentPivotGrid(const TPivotModel &model) { return model.GridCopy(false); }
