/*
 * Decides which rows of a grid pass its column filters, puts a filter into Dutch words and
 * searches the shown cells for text. For a source row, filterAcceptsRow finds each item's column
 * by field name, reads the cell's edit value and hands both to FilterItemPasses, which picks a
 * pattern match, a day count or an ordered comparison. The functions that edit a TGridFilter only
 * change its lists and flag; the view follows when the edit runs inside
 * TGridFilterModel::ChangeFilter, which fetches the remaining rows for an active filter before it
 * filters again.
 */
#include "dataforms/grid_filter.h"

#include "dataforms/grid_dataset.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

// The pointer goes into Items, so it holds only until the next Add, Remove or Clear.
const TGridFilterItem *TGridFilter::Find(const QString &fieldName) const
{
    for (const TGridFilterItem &item : Items) {
        if (item.FieldName.compare(fieldName, Qt::CaseInsensitive) == 0) {
            return &item;
        }
    }
    return nullptr;
}

// A root item wins over an alternative on the same field. As with Find, the pointer lasts only
// until the lists change.
const TGridFilterItem *TGridFilter::FindAny(const QString &fieldName) const
{
    if (const TGridFilterItem *item = Find(fieldName))
        return item;
    for (const TGridFilterItem &item : OrItems) {
        if (item.FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return &item;
    }
    return nullptr;
}

namespace {

// Indexed by the enumerator's number in both directions, so the names must stand in the order of
// TcxFilterOperatorKind. An operator added to the enum needs its name at the same position here.
const char *const kOperatorNames[] = {
    "foEqual",     "foNotEqual",   "foLess",       "foLessEqual",  "foGreater",
    "foGreaterEqual", "foLike",    "foToday",      "foNext7Days",  "foNext14Days",
    "foNext30Days", "foLast7Days", "foLast14Days", "foLast30Days",
};

}  // namespace

QString FilterOperatorName(TcxFilterOperatorKind kind)
{
    return QString::fromLatin1(kOperatorNames[static_cast<int>(kind)]);
}

// Spaces around the name and its case do not matter: " folike " gives foLike. Since foEqual is
// also the answer for an unknown name, only *known tells the two apart.
TcxFilterOperatorKind FilterOperatorByName(const QString &name, bool *known)
{
    for (int i = 0; i < static_cast<int>(std::size(kOperatorNames)); ++i) {
        if (name.trimmed().compare(QLatin1String(kOperatorNames[i]), Qt::CaseInsensitive) == 0) {
            if (known != nullptr)
                *known = true;
            return static_cast<TcxFilterOperatorKind>(i);
        }
    }
    if (known != nullptr)
        *known = false;
    return TcxFilterOperatorKind::foEqual;
}

// Works on the root items only; alternatives in OrItems on the same field stay.
bool TGridFilter::Remove(const QString &fieldName)
{
    const auto before = Items.size();
    std::erase_if(Items, [&fieldName](const TGridFilterItem &item) {
        return item.FieldName.compare(fieldName, Qt::CaseInsensitive) == 0;
    });
    return Items.size() != before;
}

bool LikeMatches(const QString &value, const QString &pattern)
{
    const QStringList parts = pattern.split(QLatin1Char('%'));
    QStringList escaped;
    // The pieces between the wildcards are escaped one by one, so that a dot or bracket in the
    // pattern stands for itself: "a.b%c" becomes "a\.b.*c".
    for (const QString &part : parts) {
        escaped.append(QRegularExpression::escape(part));
    }
    // Anchored at both ends: "kwe%" matches "Kweker", while "kwe" alone does not. The dot must
    // match line breaks too, or a wildcard would stop at the end of a line in a text of several
    // lines.
    const QRegularExpression expression(QRegularExpression::anchoredPattern(escaped.join(QStringLiteral(".*"))),
                                        QRegularExpression::CaseInsensitiveOption |
                                            QRegularExpression::DotMatchesEverythingOption);
    return expression.match(value).hasMatch();
}

namespace {

// The time of day is dropped, so a timestamp late in the evening still counts for its own day. A
// value that cannot be read as a date gives an invalid QDate, which the callers test for.
QDate DateOf(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QDateTime) {
        return value.toDateTime().date();
    }
    return value.toDate();
}

// -1, 0 or 1; numbers as numbers, dates as dates, the rest as text (case
// ignored).
int Compare(const QVariant &left, const QVariant &right)
{
    bool leftNumber = false;
    bool rightNumber = false;
    const double a = left.toDouble(&leftNumber);
    const double b = right.toDouble(&rightNumber);
    // Both sides must read as numbers, and text that does so counts: "10" is above "9" here,
    // though as text it would come first. With "10" against "abc" the comparison falls through to
    // dates and then to text.
    if (leftNumber && rightNumber) {
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    const QDate leftDate = DateOf(left);
    const QDate rightDate = DateOf(right);
    if (leftDate.isValid() && rightDate.isValid()) {
        return leftDate < rightDate ? -1 : (leftDate > rightDate ? 1 : 0);
    }
    // The callers look only at the sign of the result.
    return QString::compare(left.toString(), right.toString(), Qt::CaseInsensitive);
}

}  // namespace

bool FilterItemPasses(const TGridFilterItem &item, const QVariant &value, const QDate &today)
{
    using K = TcxFilterOperatorKind;
    if (item.Operator == K::foLike) {
        return !value.isNull() && LikeMatches(value.toString(), item.Value.toString());
    }
    // Relies on the enum's order: the date operators stand last, from foToday on. Like is dealt
    // with above, so what remains below are the six comparisons.
    if (item.Operator >= K::foToday) {
        const QDate date = DateOf(value);
        if (!date.isValid()) {
            return false;
        }
        // Positive for a date ahead, negative for one gone by. With today 10 March, 17 March gives
        // 7 and passes foNext7Days, 18 March gives 8 and does not. Today itself gives 0 and falls
        // in neither the next nor the last ranges.
        const qint64 days = today.daysTo(date);
        switch (item.Operator) {
        case K::foToday:
            return days == 0;
        case K::foNext7Days:
            return days >= 1 && days <= 7;
        case K::foNext14Days:
            return days >= 1 && days <= 14;
        case K::foNext30Days:
            return days >= 1 && days <= 30;
        case K::foLast7Days:
            return days <= -1 && days >= -7;
        case K::foLast14Days:
            return days <= -1 && days >= -14;
        case K::foLast30Days:
            return days <= -1 && days >= -30;
        default:
            return false;
        }
    }
    // A null has no place in the order: it differs from whatever the item holds, and fails equal
    // and the four less and greater operators.
    if (value.isNull()) {
        return item.Operator == K::foNotEqual;
    }
    const int order = Compare(value, item.Value);
    switch (item.Operator) {
    case K::foEqual:
        return order == 0;
    case K::foNotEqual:
        return order != 0;
    case K::foLess:
        return order < 0;
    case K::foLessEqual:
        return order <= 0;
    case K::foGreater:
        return order > 0;
    case K::foGreaterEqual:
        return order >= 0;
    default:
        return false;
    }
}

QString LikeFilterTerm(const QString &answer)
{
    const QString trimmed = answer.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("%")) {
        return answer;
    }
    return answer + QLatin1Char('%');
}

void SetColumnFilterItem(TGridFilter &filter, const QString &fieldName, const QVariant &value,
                         TcxFilterOperatorKind kind)
{
    // Removed before the value is looked at, so that an empty answer or a bare "%" clears the
    // column's filter.
    filter.Remove(fieldName);
    const QString text = value.isNull() ? QString() : value.toString();
    if (!value.isNull() && !text.isEmpty() && text.trimmed() != QLatin1String("%")) {
        filter.Add(TGridFilterItem{fieldName, kind, text, value});
    }
    // Alternatives in OrItems count too, so the filter can stay active after its last root item
    // went. A filter that was switched off becomes active again when items remain.
    filter.Active = filter.HasItems();
}

void ToggleValueFilterItem(TGridFilter &filter, const QString &fieldName, const QVariant &value)
{
    if (value.isNull()) {
        return;
    }
    // Whatever the operator or value of the item found, it only goes. With an item for "A" on the
    // column, a toggle with "B" leaves the column unfiltered; a second toggle with "B" sets it.
    if (filter.Remove(fieldName)) {
        return;
    }
    filter.Add(TGridFilterItem{fieldName, TcxFilterOperatorKind::foEqual, value.toString(), value});
    filter.Active = true;
}

TGridFilterModel::TGridFilterModel(QObject *parent) : QSortFilterProxyModel(parent) {}

void TGridFilterModel::SetCaption(int sourceColumn, const QString &caption)
{
    if (caption.isEmpty()) {
        m_captions.remove(sourceColumn);
    } else {
        m_captions.insert(sourceColumn, caption);
    }
    // The mapping goes through the cell in row 0, which has no valid index when there is no
    // source, no row, or when the filter hides that row. The source's column number then serves,
    // which is the same since columns are not filtered.
    const int column = mapFromSource(sourceModel() ? sourceModel()->index(0, sourceColumn) : QModelIndex()).column();
    emit headerDataChanged(Qt::Horizontal, column < 0 ? sourceColumn : column, column < 0 ? sourceColumn : column);
}

void TGridFilterModel::RowHeadersChanged(int first, int last)
{
    if (first >= 0 && last >= first)
        emit headerDataChanged(Qt::Vertical, first, last);
}

QVariant TGridFilterModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical && role == Qt::DisplayRole && RowIndicator)
        return RowIndicator(section);
    // Rows are filtered, never columns: a section is the source's column.
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == kCaptionRole)) {
        // A caption that was set goes before the source's label. HeaderText decorates the display
        // role only, so kCaptionRole keeps giving the plain caption.
        const auto it = m_captions.constFind(section);
        const QString caption = it != m_captions.constEnd()
                                    ? *it
                                    : QSortFilterProxyModel::headerData(section, orientation, Qt::DisplayRole).toString();
        if (role == Qt::DisplayRole && HeaderText)
            return HeaderText(section, caption);
        return caption;
    }
    return QSortFilterProxyModel::headerData(section, orientation, role);
}

// The name is looked up in the source's headers at each call, so no column number has to be kept
// up to date when the dataset's fields change.
int TGridFilterModel::SourceColumn(const QString &fieldName) const
{
    const QAbstractItemModel *source = sourceModel();
    if (source == nullptr) {
        return -1;
    }
    for (int c = 0; c < source->columnCount(); ++c) {
        const QString name = source->headerData(c, Qt::Horizontal, kFieldNameRole).toString();
        if (name.compare(fieldName, Qt::CaseInsensitive) == 0) {
            return c;
        }
    }
    return -1;
}

bool TGridFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!m_filter.Active || !m_filter.HasItems()) {
        return true;
    }
    const QDate today = m_today.isValid() ? m_today : QDate::currentDate();
    // `missing` is the answer for an item whose field the source does not have. A root item is
    // then ignored (true), since it would otherwise hide all rows; an alternative counts as not
    // met (false), since it would otherwise let every row through.
    auto passes = [&](const TGridFilterItem &item, bool missing) {
        const int column = SourceColumn(item.FieldName);
        if (column < 0) {
            return missing;
        }
        // The edit role gives the value itself, so that numbers and dates compare as such and not
        // by their display format.
        const QVariant value = sourceModel()->index(sourceRow, column, sourceParent).data(Qt::EditRole);
        return FilterItemPasses(item, value, today);
    };
    for (const TGridFilterItem &item : m_filter.Items) {
        if (!passes(item, true)) {
            return false;
        }
    }
    if (m_filter.OrItems.empty()) {
        return true;
    }
    for (const TGridFilterItem &item : m_filter.OrItems) {
        if (passes(item, false)) {
            return true;
        }
    }
    return false;
}

int FindNextMatchingRow(const QAbstractItemModel &model, const std::vector<int> &visibleColumns,
                        const QString &searchText, int lastRow, bool includeStartRow, int *column)
{
    const QString wanted = searchText.toUpper();
    const int rows = model.rowCount();
    // With a negative lastRow no row equals it, so none is skipped. An empty search text is
    // contained in every cell and hits the first one looked at.
    const int start = lastRow < 0 ? 0 : lastRow;
    const int passes = start > 0 ? 2 : 1;
    // The second pass runs over all rows again, not just those above the start. With lastRow 5 of
    // 10 rows the order is 6 to 9, then 0 to 4; row 5 is skipped in both passes, so a lone hit
    // there gives -1 when the search goes on.
    for (int pass = 0; pass < passes; ++pass) {
        for (int row = pass == 0 ? start : 0; row < rows; ++row) {
            if (row == lastRow && !includeStartRow) {
                continue;
            }
            for (const int c : visibleColumns) {
                const QString text = model.index(row, c).data(Qt::DisplayRole).toString().toUpper();
                if (text.contains(wanted)) {
                    if (column != nullptr) {
                        *column = c;
                    }
                    return row;
                }
            }
        }
    }
    return -1;
}

namespace {

QString DescribeItem(const TGridFilterItem &item, const std::function<QString(const QString &)> &caption)
{
    QString name = caption ? caption(item.FieldName) : QString();
    if (name.isEmpty())
        name = item.FieldName;
    const QString column = QLatin1Char('[') + name + QLatin1Char(']');
    const QString text = item.DisplayText.isEmpty() ? item.Value.toString() : item.DisplayText;
    auto quoted = [](const QString &value) -> QString { return QLatin1Char('\'') + value + QLatin1Char('\''); };
    switch (item.Operator) {
    case TcxFilterOperatorKind::foEqual: return column + QStringLiteral(" = ") + quoted(text);
    case TcxFilterOperatorKind::foNotEqual: return column + QStringLiteral(" <> ") + quoted(text);
    case TcxFilterOperatorKind::foLess: return column + QStringLiteral(" < ") + quoted(text);
    case TcxFilterOperatorKind::foLessEqual: return column + QStringLiteral(" <= ") + quoted(text);
    case TcxFilterOperatorKind::foGreater: return column + QStringLiteral(" > ") + quoted(text);
    case TcxFilterOperatorKind::foGreaterEqual: return column + QStringLiteral(" >= ") + quoted(text);
    case TcxFilterOperatorKind::foLike: {
        const QString inner = text.mid(1, text.size() - 2);
        // The size check keeps a single "%", which both starts and ends with the wildcard, from
        // reading as "bevat". "%a%b%" has a wildcard inside and reads "lijkt op" with the whole
        // pattern.
        if (text.size() >= 2 && text.startsWith(QLatin1Char('%')) && text.endsWith(QLatin1Char('%')) &&
            !inner.contains(QLatin1Char('%')))
            return column + QStringLiteral(" bevat ") + quoted(inner);
        return column + QStringLiteral(" lijkt op ") + quoted(text);
    }
    case TcxFilterOperatorKind::foToday: return column + QStringLiteral(" vandaag");
    case TcxFilterOperatorKind::foNext7Days: return column + QStringLiteral(" komende 7 dagen");
    case TcxFilterOperatorKind::foNext14Days: return column + QStringLiteral(" komende 14 dagen");
    case TcxFilterOperatorKind::foNext30Days: return column + QStringLiteral(" komende 30 dagen");
    case TcxFilterOperatorKind::foLast7Days: return column + QStringLiteral(" afgelopen 7 dagen");
    case TcxFilterOperatorKind::foLast14Days: return column + QStringLiteral(" afgelopen 14 dagen");
    case TcxFilterOperatorKind::foLast30Days: return column + QStringLiteral(" afgelopen 30 dagen");
    }
    return column;
}

}  // namespace

// The active flag plays no part, so a filter that is switched off is described as well; one
// without items gives an empty text. A root item with two alternatives reads "[A] = '1' en ([B]
// bevat 'x' of [C] bevat 'x')". `caption` may be an empty function; the field names then serve.
QString FilterDescription(const TGridFilter &filter, const std::function<QString(const QString &fieldName)> &caption)
{
    QStringList parts;
    for (const TGridFilterItem &item : filter.Items)
        parts << DescribeItem(item, caption);
    if (!filter.OrItems.empty()) {
        QStringList alternatives;
        for (const TGridFilterItem &item : filter.OrItems)
            alternatives << DescribeItem(item, caption);
        parts << QLatin1Char('(') + alternatives.join(QStringLiteral(" of ")) + QLatin1Char(')');
    }
    return parts.join(QStringLiteral(" en "));
}
