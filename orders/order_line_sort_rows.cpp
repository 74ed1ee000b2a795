/*
 * Builds the sort-characteristic rows of one order line, checks edits to them and writes them back
 * to ORDSORT. Load gathers codes from the product, its VBN code, the extra sortings and the stored
 * records, and passes each through one lambda that fills the value and calls Describe. Load also
 * sets m_vbnCode, which Describe needs for the regulation, and m_shown, which SaveAll needs to
 * know which records to remove. Load therefore has to run before the other steps. Codes are
 * compared trimmed and in upper case, while key parts are padded to the width of their table
 * field.
 */
#include "orders/order_line_sort_rows.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "core/trade_rules.h"
#include "orders/order.h"
#include "orders/order_line_sorts.h"
#include "products/product.h"
#include "products/product_sortings.h"
#include "products/sort_characteristics.h"
#include "products/vbn_products.h"

#include <array>
#include <stdexcept>

using namespace Qt::StringLiterals;

using table_use::TrimBoth;
using table_use::TTableUse;
namespace sf = order_sort_fields;

namespace {

// The order of these fields is the order in which the key arrays below are filled. DeleteAll gives
// only the first two parts, SaveAll all three.
const TKeyFields kSortKey { 3, sf::kOrderKey, sf::kLineNumber, sf::kCode };

// Brings typed, product and stored codes to one form, so that " s20" and "S20 " compare equal.
QString CodeOf(const QString &text) { return TrimBoth(text).toUpper(); }

bool IsFixedCode(const QString &code)
{
    static const QStringList fixed { u"K01"_s, u"K02"_s, u"P01"_s, u"P02"_s, u"P03"_s, u"INF"_s };
    return fixed.contains(CodeOf(code));
}

bool IsFreeTextCode(const QString &code) { return CodeOf(code) == QLatin1String("S99"); }

// Key parts must have the padded form of the field. With a width of 3, line "7" becomes "  7" when
// `right` is set; a code is filled with spaces at its end and cut to the width.
QString Padded(const TDbfTb &table, int field, const QString &text, bool right)
{
    const auto width = std::uint16_t(table.FieldSize(field));
    return right ? PadLeft(TrimBoth(text), width, QLatin1Char(' '))
                 : PadRight(TrimRightSpaces(text), width, QLatin1Char(' ')).left(width);
}

} // namespace

// With width 3 a count of 4 gives "  4". A number longer than the width is returned uncut.
QString SortCountText(int count, int width)
{
    return count == 0 ? QString(width, QLatin1Char(' '))
                      : QString::number(count).rightJustified(width, QLatin1Char(' '));
}

TOrderLineSortRows::TOrderLineSortRows(TOrderSortLine line, TOrderSortTables tables)
    : m_line(std::move(line))
    , m_tables(tables)
{
}

QString TOrderLineSortRows::OrderKey() const
{
    return ::OrderKey(m_line.company, m_line.orderNumber);
}

// Uses the m_vbnCode left by the last Load. While that is blank no regulation code is looked up,
// so the row is not mandatory and only the fixed codes get a regulation text.
void TOrderLineSortRows::Describe(TOrderSortRow &row) const
{
    row.description = IsBlank(row.code)
        ? QString()
        : GetSortCharacteristicDescription(m_tables.characteristics, CodeOf(row.code));
    row.regulation.clear();
    row.mandatory = false;
    if (IsBlank(row.code)) {
        return;
    }
    const QString regulationCode = IsBlank(m_vbnCode)
        ? QString()
        : GetVbnSortCodeField3(m_tables.vbnSortCodes, m_vbnCode, CodeOf(row.code));
    // Set before the fixed-code branch, so a fixed code with regulation code 1 is mandatory even
    // though its text is the free one.
    row.mandatory = TrimBoth(regulationCode) == QLatin1String("1");
    if (IsFixedCode(row.code)) {
        row.regulation = QString::fromUtf8(kFreeRegulationText);
    } else if (!IsBlank(regulationCode)) {
        row.regulation = GetRegulationCodeText(m_tables.regulations, regulationCode);
    }
}

std::vector<TOrderSortRow> TOrderLineSortRows::Load()
{
    m_shown.clear();
    TProductSortCharacteristics product;
    ReadProductSortCharacteristics(m_tables.products, StoredProductNumber(m_line.product), product);
    // Must be set before the first row is added, because adding a row calls Describe.
    m_vbnCode = product.vbnCode;
    const QString info = GetProductExtraSortValue(m_tables.extraSortings, StoredProductNumber(m_line.product), u"INF"_s);

    std::array<QString, 4> vbnCodes;
    {
        std::array<QString, 4> flags;
        std::array<QString, 4> regulations;
        if (!IsBlank(m_vbnCode)) {
            GetVbnProductSortCodesAll(
                m_tables.vbnSortCodes, nullptr, m_vbnCode, flags, vbnCodes, regulations);
        }
        // A VBN position counts only where it differs from the product's own
        // code at that position.
        for (std::size_t i = 0; i < 4; ++i) {
            // Only equal positions are compared. If the VBN code has S20 first and the product has
            // it second, both stay and S20 gets two rows.
            if (CodeOf(vbnCodes[i]) == CodeOf(product.codes[i])) {
                vbnCodes[i].clear();
            }
        }
    }

    // What the line has stored, in index order ("S99" gives its text).
    QStringList storedValues;
    QStringList storedCodes;
    ListOrderLineSortCharacteristics(
        m_tables.orderSorts, OrderKey(), m_line.lineNumber, &storedValues, &storedCodes);
    // Gives the first stored record with the code, or -1 when the line has none.
    auto storedIndex = [&](const QString &code) {
        for (qsizetype i = 0; i < storedCodes.size(); ++i) {
            if (CodeOf(storedCodes.at(i)) == CodeOf(code)) {
                return i;
            }
        }
        return qsizetype(-1);
    };

    std::vector<TOrderSortRow> rows;
    QStringList inRows;
    auto add = [&](const QString &code, const QString &defaultValue) {
        if (IsBlank(code)) {
            return;
        }
        TOrderSortRow row;
        row.code = CodeOf(code);
        row.loadedCode = row.code;
        const qsizetype stored = storedIndex(code);
        // A stored value goes before the product's default even when it is blank, so a default
        // does not come back over an emptied record.
        const QString value = stored >= 0 ? storedValues.at(stored) : defaultValue;
        if (IsFreeTextCode(code)) {
            row.freeText = stored >= 0 ? value : QString();
        } else {
            row.value = value;
        }
        Describe(row);
        rows.push_back(row);
        inRows.append(row.code);
        // Two rows may carry one code, but the code is kept once here, as SaveAll removes records
        // by code.
        if (!m_shown.contains(row.code)) {
            m_shown.append(row.code);
        }
    };

    for (const QString &code : vbnCodes) {
        add(code, QString());
    }
    for (std::size_t i = 0; i < 4; ++i) {
        add(product.codes[i], product.values[i]);
    }
    add(u"K01"_s, product.k01);
    add(u"K02"_s, product.k02);
    add(u"P01"_s, product.p01);
    add(u"P02"_s, product.p02);
    add(u"P03"_s, product.p03);
    add(u"INF"_s, info);

    QStringList extraCodes;
    QStringList extraValues;
    ListProductSortOverrides(m_tables.extraSortings, StoredProductNumber(m_line.product), extraCodes, extraValues, true);
    // Runs from the last entry to the first: S30, S31 gives a row for S31 and then one for S30. As
    // inRows grows with each row, a code listed twice gets one row, with the value of its last
    // entry.
    for (qsizetype i = extraCodes.size() - 1; i >= 0; --i) {
        if (!inRows.contains(CodeOf(extraCodes.at(i)))) {
            add(extraCodes.at(i), extraValues.value(i));
        }
    }
    // Stored codes that none of the sources above named still get a row. Without it they would be
    // missing from m_shown, and SaveAll could not remove them.
    for (qsizetype i = storedCodes.size() - 1; i >= 0; --i) {
        if (!inRows.contains(CodeOf(storedCodes.at(i)))) {
            add(storedCodes.at(i), QString());
        }
    }
    return rows;
}

bool TOrderLineSortRows::AcceptCode(TOrderSortRow &row) const
{
    const QString code = CodeOf(row.code);
    const bool accepted
        = code.isEmpty() || SortCharacteristicExists(m_tables.characteristics, code);
    // Retyping the same code, also in lower case, is no change and leaves value and texts alone.
    if (code != CodeOf(row.loadedCode)) {
        if (!IsBlank(row.value)
            && (code.isEmpty() || !SortValueExists(m_tables.values, code, row.value))) {
            row.value.clear();
        }
        row.code = code;
        Describe(row);
        if (!accepted) {
            row.description.clear();
        }
        // Also set for a refused code, so a second check of the same text is refused again without
        // clearing anything more.
        row.loadedCode = code;
    }
    return accepted;
}

bool TOrderLineSortRows::AcceptValue(TOrderSortRow &row) const
{
    if (IsBlank(row.value)) {
        return true;
    }
    const QString code = CodeOf(row.code);
    if (code.isEmpty()) {
        return false;
    }
    if (!code.startsWith(QLatin1Char('S'))) {
        return true;
    }
    const QString normalised = NormalizeSortValueCode(m_tables.values, code, row.value);
    // When normalising gives nothing, the typed text itself is looked up. The row's value changes
    // only after the lookup succeeds.
    const QString value = normalised.isEmpty() ? row.value : normalised;
    if (!SortValueExists(m_tables.values, code, value)) {
        return false;
    }
    row.value = value;
    return true;
}

// Writes first and takes each written code out of m_shown; what is left there was shown but no
// longer has a filled row, and its records are blanked. With S20, S05 and K01 shown and only S20
// still filled, S20 is written, S05 and K01 are blanked, and the result is 1.
int TOrderLineSortRows::SaveAll(const std::vector<TOrderSortRow> &rows)
{
    TTableUse use(nullptr, m_tables.orderSorts, TableIdORDSORT);
    if (!use) {
        throw std::runtime_error("ORDSORT");
    }
    TDbfTb &table = *use.Table();
    const QString orderKey = OrderKey();
    QStringList saved;
    for (const TOrderSortRow &row : rows) {
        const QString code = CodeOf(row.code);
        // A row whose value was emptied counts as not written, so its old record is removed below.
        const bool written = !code.isEmpty()
            && (!IsBlank(row.value) || (IsFreeTextCode(code) && !IsBlank(row.freeText)));
        if (!written) {
            continue;
        }
        TStrList record;
        record.Put(sf::kFieldCount, QString());
        record.Put(sf::kOrderKey, orderKey);
        record.Put(sf::kOrderNumber, PadOrderNumber(m_line.orderNumber));
        record.Put(sf::kLineNumber, Padded(table, sf::kLineNumber, m_line.lineNumber, true));
        record.Put(sf::kCode, Padded(table, sf::kCode, code, false));
        record.Put(sf::kValue, row.value);
        record.Put(sf::kDescription, row.freeText);
        table.SaveListByKey(record, sf::kFieldCount, kSortKey);
        if (!saved.contains(code)) {
            saved.append(code);
        }
        m_shown.removeAll(code);
    }
    for (const QString &code : std::as_const(m_shown)) {
        const QString key[3] = { orderKey, Padded(table, sf::kLineNumber, m_line.lineNumber, true),
            Padded(table, sf::kCode, code, false) };
        table.BlankRecordsWithKey(key, kSortKey);
    }
    // The next save without a new Load then compares with what this one has stored.
    m_shown = saved;
    return int(saved.size());
}

// The key stops at the line number, so records of the line go whatever their code, including codes
// that were not shown.
void TOrderLineSortRows::DeleteAll()
{
    TTableUse use(nullptr, m_tables.orderSorts, TableIdORDSORT);
    if (!use) {
        throw std::runtime_error("ORDSORT");
    }
    TDbfTb &table = *use.Table();
    const QString key[2] = { OrderKey(), Padded(table, sf::kLineNumber, m_line.lineNumber, true) };
    table.BlankRecordsWithKey(key, kSortKey);
    m_shown.clear();
}
