/*
 * Brings values to the stored form of a field and finds records by the leading parts of the
 * current index. SeekLeading positions the table and lets MatchesLeading judge the record, so a
 * caller's walk begins and ends on the same test.
 */
#include "products/table_use_p.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/tables/dictionary.h"

namespace products_internal {

QString RightAlignedFor(const TDbfTb &table, int field, const QString &value)
{
    if (field < 1 || field > table.FieldCount()) {
        return QString();
    }
    const QString trimmed = TrimBoth(value);
    const int size = table.FieldSize(field);
    if (trimmed.isEmpty() || trimmed.size() > size) {
        return QString();
    }
    return PadLeft(trimmed, std::uint16_t(size), QLatin1Char(' '));
}

bool SeekLeading(TDbfTb &table, const QStringList &values)
{
    std::vector<QString> keys(values.begin(), values.end());
    // The result is not used; MatchesLeading decides on the record where the search stopped.
    table.FindKeyValues(keys);
    return !table.Eof() && MatchesLeading(table, values);
}

bool MatchesLeading(const TDbfTb &table, const QStringList &values)
{
    if (table.Eof()) {
        return false;
    }
    const TKeyFields &map = table.KeyMap();
    const int parts = KeyPartCount(map);
    for (int k = 0; k < values.size(); ++k) {
        // More values than the index has key parts can never match.
        if (k >= parts) {
            return false;
        }
        // Key parts count from 1, so values[0] belongs to map[1].
        const int field = map[std::size_t(k + 1)];
        const QString stored = PaddedField(table, field);
        if (stored != PadRight(values[k], std::uint16_t(stored.size()), QLatin1Char(' '))) {
            return false;
        }
    }
    return true;
}

bool DictionaryDefines(int tableId)
{
    if (tableId <= 0 || TableNames == nullptr) {
        return false;
    }
    QString key;
    return DictionaryTableRecord(TableNames->Get(tableId), key);
}

QString WholeNumberFor(const TDbfTb &table, int field, double value)
{
    return DecimalsFor(table, field, value, 0);
}

QString DecimalsFor(const TDbfTb &table, int field, double value, int decimals)
{
    // The test is made on the formatted text: 0.004 with two decimals becomes 0.00 and so turns
    // into blanks.
    const int width = table.FieldSize(field);
    const QString text = FormatFixed(value, width, decimals);
    // Zero is stored as blanks, also when the value only rounds to zero.
    return TextToFloat(text) == 0.0 ? RepeatChar(QLatin1Char(' '), width) : text;
}

} // namespace products_internal
