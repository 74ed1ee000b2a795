#pragma once

// TPivotModel: a pivot table over a column store of rows, in QtCore.
//
// Every field of the data is a pivot field that stands in one of four areas:
// the row area and the column area group the rows by the distinct values of
// their fields (outer field first), the data area sums its fields per group
// (a numeric field is summed, any other field counts its non-empty values)
// and the filter area only offers its fields for filtering. Any field may
// have values left out (a filter); a row with a left-out value counts
// nowhere.
//
// The result is a grid: header rows at the top (one per column field, one
// more for the data fields' names when there are several), header columns at
// the left (one per row field), then one cell per row line, column line and
// data field. A group of an outer field is expanded (its inner groups, then
// a line "<value> Totaal") or collapsed (one line with its totals); the last
// line of each axis is "Eindtotaal". Groups are sorted by value (numbers and
// dates as such, texts without regard to case, empty values first).
//
// The model is a QAbstractTableModel over that grid: DisplayRole gives the
// texts, the roles below tell the view what a cell is. Cells are computed
// when asked for, so a view only pays for what it shows.
//
// Costs: grouping a field sorts its distinct values once per data set and is
// kept until the data changes; every layout change re-aggregates in one pass
// over the rows (linear in the rows, plus the groups' roll-up). Window thread
// only (like every model).

#include <QAbstractTableModel>
#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

enum class TPivotFieldType { Integer, Float, Text, Date };
enum class TPivotArea { Row, Column, Data, Filter };

// The values of one field for every row. Integers and dates (as Julian day
// numbers) go in `integers`, floats in `reals`, texts in `texts`; `empty`
// marks a row without a value (an empty text counts as empty too).
struct TPivotColumn {
    QString name;
    TPivotFieldType type = TPivotFieldType::Text;
    std::vector<std::int64_t> integers;
    std::vector<double> reals;
    std::vector<QString> texts;
    std::vector<bool> empty;
};

// Rows as columns of one length.
struct TPivotData {
    std::vector<TPivotColumn> columns;
    int RowCount() const;
};

// What one grid cell is (CellKindRole).
enum class TPivotCellKind {
    Corner, // above the row headers, left of the column headers
    ColumnHeader, // a column group's value, a total's caption or a data field's name
    RowHeader, // a row group's value or a total's caption
    Data, // a sum of a group
    Total, // a sum on a total line or column
};

// The grid with every group expanded, as texts, for exports and prints that
// must not depend on what the user collapsed: cells[row][column] with the
// kinds beside them. The model's own expand state is left as it was.
struct TPivotGridCopy {
    std::vector<std::vector<QString>> cells;
    std::vector<std::vector<TPivotCellKind>> kinds;
    // Sums as numbers where the cell is one (NaN elsewhere).
    std::vector<std::vector<double>> values;
    int headerRows = 0;
    int headerColumns = 0;
};

class TPivotModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Roles {
        CellKindRole = Qt::UserRole + 1,
        // True on the header cell with the value of a group that can be
        // expanded or collapsed (not on its total line).
        ExpandableRole,
        ExpandedRole,
        // The sum as a double on data and total cells.
        ValueRole,
    };

    // The fields in this order, all in the filter area, no data.
    TPivotModel(const std::vector<std::pair<QString, TPivotFieldType>> &fields, QObject *parent = nullptr);
    ~TPivotModel() override;

    // ---- the fields ----
    int FieldCount() const;
    QString FieldName(int field) const;
    TPivotFieldType FieldType(int field) const;
    // -1 for an unknown name (case ignored).
    int FieldIndex(const QString &name) const;
    TPivotArea FieldArea(int field) const;
    // The fields of an area in their order.
    std::vector<int> AreaFields(TPivotArea area) const;
    QStringList AreaFieldNames(TPivotArea area) const;
    // Takes the field out of its area and puts it in `area` at `position`
    // (clamped; -1 the end). Unknown fields are ignored.
    void MoveField(int field, TPivotArea area, int position = -1);
    void MoveField(const QString &name, TPivotArea area, int position = -1);
    // Sets all areas at once: every field named once in exactly one list;
    // fields not named keep their area after the named ones.
    struct TLayout {
        std::vector<std::vector<int>> areas { 4 }; // indexed by TPivotArea
        std::vector<QStringList> excluded; // per field, the left-out value texts
    };
    TLayout Layout() const;
    // False (and nothing changed) when the layout does not fit the fields.
    bool SetLayout(const TLayout &layout);

    // ---- filters ----
    // The distinct value texts of a field in group order.
    QStringList FieldValues(int field) const;
    QStringList ExcludedValues(int field) const;
    void SetExcludedValues(int field, const QStringList &values);

    // ---- data ----
    // Replaces the rows; the fields must be the model's, in its order (a
    // column of another name or type is refused with std::invalid_argument).
    void SetData(TPivotData data);
    const TPivotData &Data() const { return m_data; }
    int SourceRowCount() const { return m_data.RowCount(); }

    // ---- expand and collapse ----
    void ExpandAll();
    void CollapseAll();
    // Toggles the group a header cell names; false when it names none.
    bool ToggleGroupAt(const QModelIndex &index);
    // The group of an outer field with this value path (outer value first),
    // on the row or column axis.
    void SetGroupExpanded(TPivotArea axis, const QStringList &path, bool expanded);

    // ---- the grid ----
    int HeaderRowCount() const;
    int HeaderColumnCount() const;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The cell's text as DisplayRole gives it.
    QString CellText(int row, int column) const;
    TPivotCellKind CellKind(int row, int column) const;
    // The sum of data field `dataIndex` (position in the data area) over the
    // rows of a row group and a column group, each given by its value path
    // (empty: every row); 0 when no row belongs to both.
    double Sum(const QStringList &rowPath, const QStringList &columnPath, int dataIndex = 0) const;

    // A number as the grid shows it: whole numbers without decimals, floats
    // with two.
    static QString NumberText(double value, bool integral);

    // The whole grid as texts; with `allExpanded` as if every group were
    // expanded (the expand state itself stays as it is).
    TPivotGridCopy GridCopy(bool allExpanded) const;

signals:
    // After every change of areas, filters or data (the grid was reset).
    void LayoutChanged();

private:
    struct TField;
    struct TTree;
    struct TLine;
    struct TAxis;

    void EnsureAggregated() const;
    // After an expand or collapse: the lines again, the sums kept.
    void RebuildLines();
    int DataCount() const;
    double CellValue(int row, int column) const;
    bool IsCollapsed(const TAxis &axis, int node) const;
    void Aggregate() const;
    // The axis's tree of groups over the taken rows and the leaf group of
    // every row.
    void BuildTree(TAxis &axis, const std::vector<char> &taken, std::vector<int> &leafOfRow) const;
    void EnsureGrouped(int field) const;
    void BuildLines(TAxis &axis, bool allExpanded) const;
    QString GroupText(int field, int ordinal) const;
    QString PathKey(const TAxis &axis, int node) const;
    int NodeOfPath(const TAxis &axis, const QStringList &path) const;
    // The node a header cell refers to; -1 for none.
    int HeaderNode(const TAxis &axis, int line, int level) const;
    QString HeaderText(const TAxis &axis, int line, int level) const;
    const double *CellSums(int rowNode, int columnNode) const;
    bool DataFieldIntegral(int dataIndex) const;

    std::vector<TField> m_fields;
    TPivotData m_data;
    // The fields of each area in their order, indexed by TPivotArea.
    std::vector<int> m_areas[4];
    // Per axis (0 rows, 1 columns): whether groups are collapsed unless
    // toggled, and the path keys of the toggled groups.
    bool m_defaultCollapsed[2] = { false, false };
    std::set<QString> m_toggled[2];
    mutable bool m_aggregated = false;
    mutable std::unique_ptr<TAxis> m_axes[2];
    mutable std::vector<int> m_dataFields;
    // Per row group (by node), its run in m_entries: the column groups with
    // sums, in column-group order, each pointing at its sums.
    struct TCellEntry {
        int column;
        std::uint32_t sums;
    };
    mutable std::vector<int> m_entryFirst;
    mutable std::vector<int> m_entryCount;
    mutable std::vector<TCellEntry> m_entries;
    mutable std::vector<double> m_cellSums;
    // Work arrays of the aggregation, kept for the next one.
    mutable std::vector<char> m_taken;
    mutable std::vector<int> m_leaf[2];
    mutable std::vector<std::pair<std::uint64_t, std::uint32_t>> m_order;
    mutable std::vector<std::pair<std::uint64_t, std::uint32_t>> m_sortBuffer;
};

TPivotGridCopy ExpandedPivotGrid(const TPivotModel &model);
// The grid as the model shows it now (the user's expand state).
TPivotGridCopy CurrentPivotGrid(const TPivotModel &model);
