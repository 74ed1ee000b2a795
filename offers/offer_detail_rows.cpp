/*
 * Loads, checks and stores the rows below one offer line: its sorting characteristics and its
 * price bands. In both classes Load builds the rows, the Accept methods check and complete an
 * edited row, and SaveAll writes the usable rows and blanks the records left over. Changes to the
 * offer line itself, such as its pending action and sort count, are only put in m_line; the line's
 * record is not written here. For the characteristics Load has to come before SaveAll, because the
 * codes it remembers decide which records are blanked.
 */
#include "offers/offer_detail_rows.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "offers/offer_line_details.h"
#include "offers/offer_tables.h"
#include "products/product.h"
#include "products/sort_characteristics.h"

#include <array>
#include <set>

using namespace Qt::StringLiterals;
using table_use::PaddedField;
using table_use::TTableUse;

namespace {

constexpr int kChoiceListField = 1;
constexpr int kChoiceCodeField = 2;
constexpr int kChoiceTextField = 3;
// The smallest width of the sort count; a wider value already in the line keeps its width.
constexpr int kSortCountWidth = 3;
// Used only when the table reports no width for the band field.
constexpr int kBandWidth = 3;
constexpr int kQuantityWidth = 8;
constexpr int kPriceWidth = 10;

// The first number in a key is the count of the field numbers that follow it.
const TKeyFields kSortKey{3, offer_sort_f::kOfferKey, offer_sort_f::kLineNumber, offer_sort_f::kCode};
const TKeyFields kPriceKey{2, offer_price_f::kLineKey, offer_price_f::kBand};

bool Acknowledged(const TStrList &line)
{
    return !IsBlank(line.Get(offer_line_f::kAcknowledgedAction));
}

// Compares the table's current record with the new one over fields 1 to count. The table must
// already stand on the right record, so the callers test that it exists first. Both sides are
// trimmed, so a difference in alignment alone is no change.
bool Differs(const TDbfTb &table, const TStrList &record, int count)
{
    for (int n = 1; n <= count; ++n) {
        if (PaddedField(table, n).trimmed() != record.Get(n).trimmed())
            return true;
    }
    return false;
}

// A right-aligned number; blank stays blank.
QString Number(const QString &text, int width, int decimals)
{
    if (IsBlank(text))
        return QString();
    return FormatFixed(TextToFloat(text), width, decimals);
}

} // namespace

// Looks up a code in one list of the choice table. The description is cleared first, so after a
// failed lookup the caller never keeps the text of an earlier code.
bool FindChoice(TDbfTb *choices, const QString &list, const QString &code, QString *description)
{
    if (description)
        description->clear();
    if (IsBlank(code))
        return false;
    TTableUse use(nullptr, choices, TableIdKEUZE);
    if (!use)
        return false;
    TDbfTb &t = *use.Table();
    // Key parts are filled up to the width of their fields, as the stored values are. The record
    // found counts only when its list and code are the ones asked for, apart from upper and lower
    // case.
    const QString listKey = PadRight(list, std::uint16_t(t.FieldWidth(kChoiceListField)), QLatin1Char(' '));
    const QString codeKey = PadRight(code.trimmed(), std::uint16_t(t.FieldWidth(kChoiceCodeField)), QLatin1Char(' '));
    if (!t.FindKeyFields(std::array<QString, 2>{listKey, codeKey}, TKeyFields{2, kChoiceListField, kChoiceCodeField}) ||
        PaddedField(t, kChoiceListField).toUpper() != listKey.toUpper() ||
        PaddedField(t, kChoiceCodeField).trimmed().toUpper() != code.trimmed().toUpper())
        return false;
    if (description)
        *description = PaddedField(t, kChoiceTextField);
    return true;
}

// ---- sorting characteristics ---------------------------------------------------------

TOfferLineSortRows::TOfferLineSortRows(TStrList line, TOfferSortTables tables)
    : m_line(std::move(line)), m_tables(tables)
{
}

QString TOfferLineSortRows::OfferKey() const
{
    return PaddedOfferKey(m_line.Get(offer_line_f::kOfferKey));
}

QString TOfferLineSortRows::LineNumber() const
{
    return PaddedLineNumber(m_line.Get(offer_line_f::kLineNumber));
}

// Gives the stored characteristics of the line or, when it has none, a proposal from its product.
// Only stored codes go into m_loaded: a proposed row has no record yet, so SaveAll has nothing to
// blank when the user drops it.
std::vector<TOfferSortRow> TOfferLineSortRows::Load()
{
    std::vector<TOfferSortRow> rows;
    m_loaded.clear();
    QStringList codes;
    QStringList values;
    ReadLineSortCharacteristics(m_tables.sorts, OfferKey(), LineNumber(), &values, &codes);
    for (qsizetype i = 0; i < codes.size(); ++i) {
        TOfferSortRow row;
        row.code = codes[i].trimmed();
        row.value = values[i];
        // loadedCode is the code that the description and value belong to. It starts equal to
        // code, so AcceptCode leaves both alone until another code is entered.
        row.loadedCode = row.code;
        row.description = GetSortCharacteristicDescription(m_tables.characteristics, row.code);
        m_loaded << row.code;
        rows.push_back(row);
    }
    if (!rows.empty())
        return rows;
    // Nothing stored: the product's own characteristics are proposed.
    QStringList productCodes;
    QStringList productValues;
    const QString product = m_line.Get(offer_line_f::kProduct);
    TTableUse products(nullptr, m_tables.products, TableIdPROD);
    // The order of the tests matters: products is used only after it is known to be open. Without
    // a product, or without characteristics for it, the result is an empty list.
    if (IsBlank(product) || !products ||
        !ReadProductSortCodeLists(products.Table(),
                                  PadLeft(product.trimmed(), std::uint16_t(products->FieldWidth(1)), QLatin1Char(' ')),
                                  productCodes, productValues, true))
        return rows;
    for (qsizetype i = 0; i < productCodes.size(); ++i) {
        if (IsBlank(productCodes[i]))
            continue;
        TOfferSortRow row;
        row.code = productCodes[i].trimmed();
        row.loadedCode = row.code;
        // value(i) gives an empty text when the product has fewer values than codes, so the row is
        // still proposed and waits for a value.
        row.value = productValues.value(i);
        row.description = GetSortCharacteristicDescription(m_tables.characteristics, row.code);
        rows.push_back(row);
    }
    return rows;
}

// An empty code is accepted, since SaveAll skips such a row. An unknown code is refused before the
// description, value or loadedCode is touched, so these still belong to the previous code.
bool TOfferLineSortRows::AcceptCode(TOfferSortRow &row) const
{
    row.code = row.code.trimmed().toUpper();
    if (!row.code.isEmpty() && !SortCharacteristicExists(m_tables.characteristics, row.code))
        return false;
    if (row.code != row.loadedCode) {
        row.description = GetSortCharacteristicDescription(m_tables.characteristics, row.code);
        // A value survives a change of code only when the new code has that value too.
        if (!IsBlank(row.value) && !SortValueExists(m_tables.values, row.code, row.value))
            row.value.clear();
        row.loadedCode = row.code;
    }
    return true;
}

// A blank value is accepted, but SaveAll then does not store the row. A value without a code is
// refused.
bool TOfferLineSortRows::AcceptValue(TOfferSortRow &row) const
{
    if (IsBlank(row.value))
        return true;
    const QString stored = NormalizeSortValueCode(m_tables.values, row.code, row.value);
    // When no stored form is found, the text stays as it was entered and is tested in that form.
    if (!stored.isEmpty())
        row.value = stored;
    return !row.code.isEmpty() && SortValueExists(m_tables.values, row.code, row.value);
}

// Sets the pending action only on a line that has an acknowledged action; on other lines the
// pending action already there must not be overwritten.
void TOfferLineSortRows::MarkChanged()
{
    if (Acknowledged(m_line))
        m_line.Put(offer_line_f::kPendingAction, u"3"_s);
}

// Stores each row that has both a code and a value, then blanks the records of remembered codes
// that were not stored. With S01 and S02 loaded and the value of S02 emptied, S01 is saved, S02 is
// blanked and the sort count becomes 1. An unopened table raises an exception before anything is
// changed.
void TOfferLineSortRows::SaveAll(const std::vector<TOfferSortRow> &rows)
{
    TTableUse use(nullptr, m_tables.sorts, TableIdAANBRS);
    if (!use)
        throw std::runtime_error("AANBRS kan niet worden geopend");
    TDbfTb &t = *use.Table();
    const QString key = OfferKey();
    const QString number = LineNumber();
    QStringList stored;
    for (const TOfferSortRow &row : rows) {
        if (IsBlank(row.code) || IsBlank(row.value))
            continue;
        const QString code = PadRight(row.code.trimmed(), std::uint16_t(t.FieldWidth(offer_sort_f::kCode)), QLatin1Char(' '));
        TStrList record;
        record.Put(offer_sort_f::kOfferKey, key);
        record.Put(offer_sort_f::kLineNumber, number);
        record.Put(offer_sort_f::kCode, code);
        record.Put(offer_sort_f::kValue, row.value);
        // This must be found out before the save, because afterwards the record exists and equals
        // the row. A row saved without a difference does not mark the line.
        const bool exists = t.FindKeyFields(std::array<QString, 3>{key, number, code}, kSortKey) &&
                            PaddedField(t, offer_sort_f::kOfferKey) == key &&
                            PaddedField(t, offer_sort_f::kLineNumber) == number &&
                            PaddedField(t, offer_sort_f::kCode).toUpper() == code.toUpper();
        if (!exists || Differs(t, record, offer_sort_f::kFieldCount))
            MarkChanged();
        t.SaveListByKey(record, t.FieldCount(), kSortKey);
        // A code that occurs on two rows is listed once, so it also counts once in the sort count.
        if (!stored.contains(row.code.trimmed()))
            stored << row.code.trimmed();
    }
    for (const QString &code : m_loaded) {
        if (stored.contains(code))
            continue;
        const QString padded = PadRight(code, std::uint16_t(t.FieldWidth(offer_sort_f::kCode)), QLatin1Char(' '));
        t.BlankRecordsWithKey(std::array<QString, 3>{key, number, padded}, kSortKey);
        MarkChanged();
    }
    // From here on the remembered codes are the ones just stored, so another SaveAll compares with
    // the table as it now is.
    m_loaded = stored;
    const int width = std::max<int>(kSortCountWidth, int(m_line.Get(offer_line_f::kSortCount).size()));
    // Two codes give a right-aligned 2; none gives spaces instead of a zero.
    m_line.Put(offer_line_f::kSortCount, stored.isEmpty() ? QString(width, QLatin1Char(' '))
                                                          : FormatFixed(stored.size(), width, 0));
}

// The key stops at the line number, so all characteristics of the line are covered. Unlike
// SaveAll, this returns quietly when the table cannot be opened, and it does not mark the line as
// changed.
void TOfferLineSortRows::DeleteAll()
{
    TTableUse use(nullptr, m_tables.sorts, TableIdAANBRS);
    if (!use)
        return;
    use->BlankRecordsWithKey(std::array<QString, 2>{OfferKey(), LineNumber()},
                             TKeyFields{2, offer_sort_f::kOfferKey, offer_sort_f::kLineNumber});
}

// ---- price bands ----------------------------------------------------------------------

TOfferLinePriceRows::TOfferLinePriceRows(TStrList line, TOfferPriceTables tables)
    : m_line(std::move(line)), m_tables(tables)
{
}

QString TOfferLinePriceRows::LineKey() const
{
    return OfferLineKey(m_line.Get(offer_line_f::kOfferKey), m_line.Get(offer_line_f::kLineNumber));
}

std::vector<TOfferPriceRow> TOfferLinePriceRows::Load()
{
    std::vector<TOfferPriceRow> rows;
    TTableUse use(nullptr, m_tables.prices, TableIdAANBRPR);
    if (!use)
        return rows;
    TDbfTb &t = *use.Table();
    const QString key = LineKey();
    // The result of the search is not needed: the loop tests the key itself, and a line without
    // bands gives no rows.
    t.FindKeyFields(std::array<QString, 1>{key}, TKeyFields{1, offer_price_f::kLineKey});
    for (; !t.Eof() && PaddedField(t, offer_price_f::kLineKey) == key; t.Next()) {
        TOfferPriceRow row;
        row.minimumQuantity = PaddedField(t, offer_price_f::kMinimumQuantity);
        row.unit = PaddedField(t, offer_price_f::kUnit);
        row.price = PaddedField(t, offer_price_f::kPrice);
        row.condition = PaddedField(t, offer_price_f::kCondition);
        row.loadedUnit = row.unit;
        row.loadedCondition = row.condition;
        rows.push_back(row);
    }
    // A unit or condition that is not in its list keeps its code and gets an empty description.
    for (TOfferPriceRow &row : rows) {
        FindChoice(m_tables.choices, u"MEASURE "_s, row.unit, &row.unitDescription);
        FindChoice(m_tables.choices, u"PRYSCOND"_s, row.condition, &row.conditionDescription);
    }
    return rows;
}

// Right-aligned in eight positions without decimals, so 24 gets six spaces in front of it.
void TOfferLinePriceRows::FormatQuantity(TOfferPriceRow &row) const
{
    row.minimumQuantity = Number(row.minimumQuantity, kQuantityWidth, 0);
}

void TOfferLinePriceRows::FormatPrice(TOfferPriceRow &row) const
{
    row.price = Number(row.price, kPriceWidth, 2);
}

// With mode 1 a blank unit is refused; with other modes it is accepted, and SaveAll leaves the row
// out. An unknown unit is cleared together with its description, so the row then counts as one
// without a unit.
bool TOfferLinePriceRows::AcceptUnit(TOfferPriceRow &row, int mode) const
{
    if (IsBlank(row.unit)) {
        row.unitDescription.clear();
        return mode != 1;
    }
    QString description;
    if (!FindChoice(m_tables.choices, u"MEASURE "_s, row.unit, &description)) {
        row.unit.clear();
        row.unitDescription.clear();
        return false;
    }
    // loadedUnit is the unit the description belongs to, so the text is replaced only for another
    // unit or when it is still empty.
    if (row.unit.trimmed() != row.loadedUnit.trimmed() || row.unitDescription.isEmpty()) {
        row.unitDescription = description;
        row.loadedUnit = row.unit;
    }
    return true;
}

// Works as AcceptUnit does, except that a blank condition is accepted in every case: SaveAll needs
// only the unit to store a row.
bool TOfferLinePriceRows::AcceptCondition(TOfferPriceRow &row) const
{
    if (IsBlank(row.condition)) {
        row.conditionDescription.clear();
        return true;
    }
    QString description;
    if (!FindChoice(m_tables.choices, u"PRYSCOND"_s, row.condition, &description)) {
        row.condition.clear();
        row.conditionDescription.clear();
        return false;
    }
    if (row.condition.trimmed() != row.loadedCondition.trimmed() || row.conditionDescription.isEmpty()) {
        row.conditionDescription = description;
        row.loadedCondition = row.condition;
    }
    return true;
}

void TOfferLinePriceRows::MarkChanged()
{
    if (Acknowledged(m_line))
        m_line.Put(offer_line_f::kPendingAction, u"3"_s);
}

// Numbers the bands again from 1 in the order of the rows. When the second of three rows has lost
// its unit, the third is written as band 2 and the old band 3 is blanked afterwards.
void TOfferLinePriceRows::SaveAll(const std::vector<TOfferPriceRow> &rows)
{
    TTableUse use(nullptr, m_tables.prices, TableIdAANBRPR);
    if (!use)
        throw std::runtime_error("AANBRPR kan niet worden geopend");
    TDbfTb &t = *use.Table();
    const QString key = LineKey();
    const int bandWidth = t.FieldWidth(offer_price_f::kBand) > 0 ? t.FieldWidth(offer_price_f::kBand) : kBandWidth;
    int counter = 0;
    for (const TOfferPriceRow &row : rows) {
        if (IsBlank(row.unit))
            continue;
        // The counter goes up only for rows that are stored, so the band numbers have no gaps.
        const QString band = FormatFixed(++counter, bandWidth, 0);
        TStrList record;
        record.Put(offer_price_f::kLineKey, key);
        record.Put(offer_price_f::kBand, band);
        record.Put(offer_price_f::kMinimumQuantity, row.minimumQuantity);
        record.Put(offer_price_f::kUnit, row.unit.trimmed());
        record.Put(offer_price_f::kPrice, row.price);
        record.Put(offer_price_f::kCondition, row.condition.trimmed());
        const bool exists = t.FindKeyFields(std::array<QString, 2>{key, band}, kPriceKey) &&
                            PaddedField(t, offer_price_f::kLineKey) == key &&
                            PaddedField(t, offer_price_f::kBand) == band;
        if (!exists || Differs(t, record, offer_price_f::kFieldCount))
            MarkChanged();
        t.SaveListByKey(record, t.FieldCount(), kPriceKey);
    }
    // The bands beyond the stored ones were rows that lost their unit.
    std::vector<QString> surplus;
    // The surplus bands are collected first and blanked after the walk, because blanking changes
    // the key the walk follows. When no row was stored, counter is 0 and the bands numbered from 1
    // up are all surplus.
    t.FindKeyFields(std::array<QString, 1>{key}, TKeyFields{1, offer_price_f::kLineKey});
    for (; !t.Eof() && PaddedField(t, offer_price_f::kLineKey) == key; t.Next()) {
        if (RoundToInteger(t.GetFieldNumber(offer_price_f::kBand)) > counter)
            surplus.push_back(PaddedField(t, offer_price_f::kBand));
    }
    for (const QString &band : surplus) {
        t.BlankRecordsWithKey(std::array<QString, 2>{key, band}, kPriceKey);
        MarkChanged();
    }
}

// Searches by the line key alone, so the bands of the line go whatever their numbers. Nothing
// happens when the table cannot be opened.
void TOfferLinePriceRows::DeleteAll()
{
    TTableUse use(nullptr, m_tables.prices, TableIdAANBRPR);
    if (!use)
        return;
    use->BlankRecordsWithKey(std::array<QString, 1>{LineKey()}, TKeyFields{1, offer_price_f::kLineKey});
}
