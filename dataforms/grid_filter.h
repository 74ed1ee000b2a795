#pragma once

// Column filters and the text search of the framework's grid views, apart
// from the widgets so they can be tested on any item model.
//
// A filter is a list of items, each on one column (by field name), with an
// operator, a display text and a value, and an active flag; a row passes
// when it passes every item of an active filter. "Like" values carry "%" as
// wildcard for any run of characters and compare without regard to case.
// The date operators (today, next and last 7, 14 and 30 days) compare the
// column's date with the current date.
//
// TGridFilterModel is the proxy between a grid view and its dataset: it
// shows the rows the filter passes, in the dataset's order.
//
// Window thread only.

#include <QDate>
#include <QHash>
#include <QSortFilterProxyModel>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

// The header role under which the filter model gives a column's caption
// undecorated.
inline constexpr int kCaptionRole = Qt::UserRole + 1;

enum class TcxFilterOperatorKind {
    foEqual,
    foNotEqual,
    foLess,
    foLessEqual,
    foGreater,
    foGreaterEqual,
    foLike,
    foToday,
    foNext7Days,
    foNext14Days,
    foNext30Days,
    foLast7Days,
    foLast14Days,
    foLast30Days,
};

struct TGridFilterItem {
    QString FieldName;
    TcxFilterOperatorKind Operator = TcxFilterOperatorKind::foEqual;
    QString DisplayText;
    QVariant Value;
};

class TGridFilter {
public:
    std::vector<TGridFilterItem> Items;
    // A list of which one item must pass (the search over all columns);
    // empty: no such list.
    std::vector<TGridFilterItem> OrItems;
    bool Active = false;

    // Root items or an OR list.
    bool HasItems() const { return !Items.empty() || !OrItems.empty(); }
    // Empties the root.
    void Clear()
    {
        Items.clear();
        OrItems.clear();
    }
    // The first item on the field, in the root or its OR list; null when none.
    const TGridFilterItem *FindAny(const QString &fieldName) const;

    // The first item on the field (case ignored); null when none.
    const TGridFilterItem *Find(const QString &fieldName) const;
    // Removes every item on the field; true when one was there.
    bool Remove(const QString &fieldName);
    void Add(TGridFilterItem item) { Items.push_back(std::move(item)); }
};

// The filter in words, as the filter box shows it: per item the column's
// caption in brackets, the operator and the value in quotes ("[Naam] =
// 'Kweker 1'"); a like item on "%x%" reads "bevat 'x'", any other like
// pattern "lijkt op 'x%'"; the date operators by their Dutch names
// ("[Datum] komende 7 dagen"). Items are joined by " en ", the OR list in
// brackets by " of ". `caption` gives a field's caption (the field name
// when it answers empty).
QString FilterDescription(const TGridFilter &filter, const std::function<QString(const QString &fieldName)> &caption);

// The operator's name ("foEqual") and back; an unknown or empty name is
// equal (*known false when given).
QString FilterOperatorName(TcxFilterOperatorKind kind);
TcxFilterOperatorKind FilterOperatorByName(const QString &name, bool *known = nullptr);

// True when the value passes the item ("today" is the day to compare with).
bool FilterItemPasses(const TGridFilterItem &item, const QVariant &value, const QDate &today);
// "%" matches any run of characters; the rest compares without regard to case.
bool LikeMatches(const QString &value, const QString &pattern);

// What the like prompt makes of an answer: trimmed empty and a bare "%"
// stay (they remove the column's filter); anything else gets a trailing "%".
QString LikeFilterTerm(const QString &answer);

// The column filter rule: the column's items are replaced by one item with
// the value, unless the value is null, its text is empty or the trimmed text
// is exactly "%"; the filter is active exactly when it holds an item.
void SetColumnFilterItem(TGridFilter &filter, const QString &fieldName, const QVariant &value,
                         TcxFilterOperatorKind kind);
// The value filter toggle: an item on the column goes; without one, an
// equal item on the value comes and the filter becomes active. Removing the
// last item leaves the active flag as it was. Nothing for a null value.
void ToggleValueFilterItem(TGridFilter &filter, const QString &fieldName, const QVariant &value);

class TGridFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit TGridFilterModel(QObject *parent = nullptr);

    const TGridFilter &Filter() const { return m_filter; }
    // Changes the filter and shows the rows anew.
    template <class Change>
    void ChangeFilter(Change change)
    {
        change(m_filter);
        // A filter works on every row, not only those fetched so far.
        if (m_filter.Active && m_filter.HasItems() && sourceModel() != nullptr) {
            while (sourceModel()->canFetchMore(QModelIndex()))
                sourceModel()->fetchMore(QModelIndex());
        }
        invalidateRowsFilter();
        // Headers may show the filter (TcxGridDBTableView's header text).
        if (sourceModel() != nullptr && sourceModel()->columnCount() > 0)
            emit headerDataChanged(Qt::Horizontal, 0, sourceModel()->columnCount() - 1);
        emit FilterChanged();
    }
    // The date the date operators compare with; today unless set (tests).
    void SetToday(const QDate &today) { m_today = today; }

    // A column's caption in place of the dataset's display label; an empty
    // caption gives the label back.
    void SetCaption(int sourceColumn, const QString &caption);
    // The text a header shows in place of the caption (display role); the
    // caption itself stays under kCaptionRole.
    std::function<QString(int sourceColumn, const QString &caption)> HeaderText;
    // The text a row header shows (the row indicator); the row numbers
    // when unset.
    std::function<QString(int row)> RowIndicator;
    // The row headers are drawn anew (the indicator moved).
    void RowHeadersChanged(int first, int last);
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // After every change of the filter, also of its active flag.
    void FilterChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    int SourceColumn(const QString &fieldName) const;

    TGridFilter m_filter;
    QDate m_today;
    QHash<int, QString> m_captions;
};

// The text search over the shown cells: from `lastRow` (0 when -1) to the
// last row, then once more from row 0 when the start was above 0; in each
// row the columns in `visibleColumns` order; a cell matches when its display
// text contains the text, case ignored. The start row itself counts only
// with `includeStartRow` (a new search); a search that goes on from a hit
// skips it. Returns the row and sets *column; -1 when nothing matches.
int FindNextMatchingRow(const QAbstractItemModel &model, const std::vector<int> &visibleColumns,
                        const QString &searchText, int lastRow, bool includeStartRow, int *column);
