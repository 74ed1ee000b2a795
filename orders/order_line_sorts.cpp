/*
 * Reads, fills, copies and converts the ORDSORT records that hold the sort characteristics of
 * order lines. A record is identified by order key, line number and code, with the last two padded
 * to their field widths. The reading loops start with FirstOfLine and go on with Next while OnLine
 * holds, so they depend on the records of one line being adjacent in the index. The functions that
 * store or copy values write through SaveByKey, which pads the key in the same way.
 * CollectOrderLineSortValues joins the stored values with the product defaults and can store the
 * result.
 */
#include "orders/order_line_sorts.h"

#include "core/general/text_functions.h"
#include "core/interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "orders/order.h"
#include "orders/order_neighbours.h"
#include "products/product.h"
#include "products/vbn_products.h"

#include <vector>

using table_use::PaddedField;
using table_use::TTableUse;
namespace sf = order_sort_fields;

namespace {

// The code comes last, so the records of one order line follow each other and can be read as one
// run.
const TKeyFields kLineSortsSortKey { 3, sf::kOrderKey, sf::kLineNumber, sf::kCode };

// Line numbers are compared as right-aligned text: in a field of width 3, "7" has to become "  7"
// to equal the stored number.
QString LineIn(const TDbfTb &table, const QString &lineNumber)
{
    return PadLeft(
        lineNumber.trimmed(), std::uint16_t(table.FieldSize(sf::kLineNumber)), QLatin1Char(' '));
}

// Fills the code with spaces and cuts it to the field width. Upper and lower case are left as
// given, so callers have to pass the code as it is stored.
QString CodeIn(const TDbfTb &table, const QString &code)
{
    return PadRight(code, std::uint16_t(table.FieldSize(sf::kCode)), QLatin1Char(' '))
        .left(table.FieldSize(sf::kCode));
}

// The key parts get the same padding that the reading loops compare with; a record saved with an
// unpadded line number would not be found by them.
void SaveByKey(TDbfTb &table, const QString &orderKey, const QString &orderNumber,
    const QString &lineNumber, const QString &code, const QString &value)
{
    TStrList record;
    record.Put(sf::kFieldCount, QString());
    record.Put(sf::kOrderKey, orderKey);
    record.Put(sf::kOrderNumber, PadOrderNumber(orderNumber));
    record.Put(sf::kLineNumber, LineIn(table, lineNumber));
    record.Put(sf::kCode, CodeIn(table, code));
    record.Put(sf::kValue, value);
    table.SaveListByKey(record, sf::kFieldCount, kLineSortsSortKey);
}

// Positions on the line's first record; false when it has none.
bool FirstOfLine(TDbfTb &table, const QString &orderKey, const QString &lineNumber)
{
    // The code part is left empty so that the search lands at the line's first code. An exact hit
    // is not expected, which is why the result of the search is ignored and the record reached is
    // compared instead.
    const QString key[3] = { orderKey, LineIn(table, lineNumber), QString() };
    table.FindKeyFields(key, kLineSortsSortKey);
    return !table.Eof() && PaddedField(table, sf::kOrderKey) == orderKey
        && PaddedField(table, sf::kLineNumber) == LineIn(table, lineNumber);
}

// The end test of the loops: after Next the table may be at its end or on the next line or order.
bool OnLine(const TDbfTb &table, const QString &orderKey, const QString &lineNumber)
{
    return !table.Eof() && PaddedField(table, sf::kOrderKey) == orderKey
        && PaddedField(table, sf::kLineNumber) == LineIn(table, lineNumber);
}

} // namespace

// Codes and values belong together by position. A blank code is skipped, and a code without a
// value at its position is saved with an empty one. The result is true even when ORDSORT could not
// be used, so it does not prove that anything was stored.
bool StoreOrderLineSortValues(TDbfTb *table, const QString &company, const QString &orderNumber,
    const QStringList &values, const QStringList &codes, const QString &lineNumber)
{
    TTableUse use(nullptr, table, TableIdORDSORT);
    if (!use) {
        return true;
    }
    const QString orderKey = OrderKey(company, orderNumber);
    for (qsizetype i = 0; i < codes.size(); ++i) {
        if (!IsBlank(codes.at(i))) {
            SaveByKey(
                *use.Table(), orderKey, orderNumber, lineNumber, codes.at(i), values.value(i));
        }
    }
    return true;
}

// True when at least one record was handled. With a blank order key or line number `out` is only
// reset; in the other cases, also without a table, the blanks are filled in at the end. `stop` is
// looked at before each record, so a caller can break off and keep what was read so far.
bool GetOrderLineSortValues(TDbfTb *table, const QString &orderKey, const QString &lineNumber,
    TOrderLineSortValues &out, const std::array<QString, 4> &codes, const bool *stop)
{
    out = TOrderLineSortValues {};
    if (IsBlank(orderKey) || IsBlank(lineNumber)) {
        return false;
    }
    TTableUse use(nullptr, table, TableIdORDSORT);
    bool read = false;
    if (use) {
        TDbfTb &t = *use.Table();
        // The line's records, read forward and then taken from the last
        // one back, so that of a code stored twice the later one counts.
        std::vector<std::pair<QString, QString>> pairs;
        for (bool on = FirstOfLine(t, orderKey, lineNumber); on && OnLine(t, orderKey, lineNumber);
             t.Next()) {
            pairs.emplace_back(PaddedField(t, sf::kCode), PaddedField(t, sf::kValue));
        }
        for (auto it = pairs.rbegin(); it != pairs.rend() && !(stop != nullptr && *stop); ++it) {
            read = true;
            const QString &code = it->first;
            const QString &value = it->second;
            bool matched = false;
            // Goes from the last position to the first and stops at a match. If `codes` holds S20
            // at positions 0 and 3, only values[3] gets the value and values[0] ends as three
            // spaces. A code matched here does not reach the named fields below.
            for (int n = 3; n >= 0 && !matched; --n) {
                if (!IsBlank(codes[std::size_t(n)]) && CodeIn(t, codes[std::size_t(n)]) == code) {
                    out.values[std::size_t(n)] = value;
                    matched = true;
                }
            }
            if (matched) {
                continue;
            }
            if (code == QLatin1String("K01")) {
                out.k01 = value;
            } else if (code == QLatin1String("K02")) {
                out.k02 = value;
            } else if (code == QLatin1String("P01")) {
                // Trailing spaces go here, so a blank P value is empty and becomes a single space
                // below.
                out.p01 = TrimRightSpaces(value);
            } else if (code == QLatin1String("P02")) {
                out.p02 = TrimRightSpaces(value);
            } else if (code == QLatin1String("P03")) {
                out.p03 = TrimRightSpaces(value);
            } else if (code == QLatin1String("INF")) {
                out.inf = value;
            } else if (code == QLatin1String("S65")) {
                out.s65 = value;
            }
        }
    }
    const QString three(3, QLatin1Char(' '));
    // A missing or blank value of these fields becomes exactly three spaces, whatever its length
    // was.
    for (QString *v : { &out.s65, &out.inf, &out.k02, &out.k01 }) {
        if (v->isEmpty() || IsBlank(*v)) {
            *v = three;
        }
    }
    for (QString *v : { &out.p03, &out.p02, &out.p01 }) {
        if (v->isEmpty()) {
            *v = QStringLiteral(" ");
        }
    }
    for (QString &v : out.values) {
        if (v.isEmpty() || IsBlank(v)) {
            v = three;
        }
    }
    return read;
}

// Both lists are cleared before the table is opened, so a failure leaves them empty. True with
// empty lists means that the line has no records. Codes come back padded, and equal positions in
// the two lists belong together.
bool ListOrderLineSortCharacteristics(TDbfTb *table, const QString &orderKey,
    const QString &lineNumber, QStringList *values, QStringList *codes)
{
    if (values == nullptr || codes == nullptr) {
        return false;
    }
    values->clear();
    codes->clear();
    TTableUse use(nullptr, table, TableIdORDSORT);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    for (bool on = FirstOfLine(t, orderKey, lineNumber); on && OnLine(t, orderKey, lineNumber);
         t.Next()) {
        const QString code = PaddedField(t, sf::kCode);
        codes->append(code);
        values->append(code == QLatin1String("S99") ? PaddedField(t, sf::kDescription)
                                                    : PaddedField(t, sf::kValue));
    }
    return true;
}

// Existing records of the target line whose code the source lacks stay as they are, because
// nothing is deleted here.
bool CopyOrderLineSortCharacteristics(TDbfTb *table, const QString &sourceOrderKey,
    const QString &sourceLine, const QString &targetLine, const QString &targetOrderNumber,
    const QString &targetCompany)
{
    if (IsBlank(targetLine) || IsBlank(targetOrderNumber) || IsBlank(targetCompany)) {
        LogOrderMessage(QStringLiteral("Sorteerkenmerken kunnen niet gekopieerd worden."));
        return false;
    }
    TTableUse use(nullptr, table, TableIdORDSORT);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    // The source is read completely before the first write, because SaveByKey works on the same
    // table and could disturb the position of the loop.
    QStringList codes;
    QStringList values;
    for (bool on = FirstOfLine(t, sourceOrderKey, sourceLine);
         on && OnLine(t, sourceOrderKey, sourceLine); t.Next()) {
        codes.append(PaddedField(t, sf::kCode));
        values.append(PaddedField(t, sf::kValue));
    }
    const QString targetKey = OrderKey(targetCompany, targetOrderNumber);
    for (qsizetype i = 0; i < codes.size(); ++i) {
        SaveByKey(t, targetKey, targetOrderNumber, targetLine, codes.at(i), values.at(i));
    }
    return true;
}

// Returns the number of filled values: the stored ones that are not blank plus what
// ApplyProductSortDefaults reports. Stored records S20 = "015", a blank S05 and a second S20 give
// the codes S20 and S05 and a stored count of 1.
int CollectOrderLineSortValues(TDbfTb *table, TDbfTb *extraSortings, TDbfTb *products,
    QStringList *values, QStringList *codes, bool store, const QString &s97Default,
    const QString &orderNumber, const QString &company, const QString &summaryText,
    const std::array<QString, 4> &lineValues, const QString &product, const QString &lineNumber,
    const QString &orderKey)
{
    // Leaves before the lists are cleared, so with a missing table or a blank product they keep
    // their old contents.
    if (table == nullptr || extraSortings == nullptr || products == nullptr || values == nullptr
        || codes == nullptr || IsBlank(product)) {
        return 0;
    }
    values->clear();
    codes->clear();
    int count = 0;
    bool stored = false;
    for (bool on = FirstOfLine(*table, orderKey, lineNumber);
         on && OnLine(*table, orderKey, lineNumber); table->Next()) {
        // Set for a record with a blank value too: it tells whether the line has records, not
        // whether they are filled.
        stored = true;
        const QString code = PaddedField(*table, sf::kCode);
        // Of a code stored twice the first record counts.
        if (codes->contains(code)) {
            continue;
        }
        const QString value = PaddedField(*table, sf::kValue);
        codes->append(code);
        values->append(value);
        if (!IsBlank(value)) {
            ++count;
        }
    }
    count += ApplyProductSortDefaults(extraSortings, products, StoredProductNumber(product), lineValues, summaryText,
        s97Default, stored, codes, values);
    // Saves the joined lists only for a line that had no records, so stored characteristics are
    // not overwritten by defaults.
    if (store && !stored) {
        StoreOrderLineSortValues(table, company, orderNumber, *values, *codes, lineNumber);
    }
    return count;
}

// `code` can be filled although the result is false: the VBN code then has a characteristic at
// this position, but the line has no record of it.
bool GetOrderLineSortValueAtVbnPosition(QObject *window, TDbfTb *table, TDbfTb *vbnSortCodes,
    QString &value, QString &code, int position, const QString &vbnCode, const QString &lineNumber,
    const QString &orderKey)
{
    value.clear();
    code.clear();
    if (table == nullptr || vbnSortCodes == nullptr) {
        return false;
    }
    code = GetVbnSortCodeAtPosition(vbnSortCodes, window, vbnCode, position);
    if (IsBlank(code)) {
        return false;
    }
    table->SetIndexNr(1);
    const QString key[3] = { orderKey, LineIn(*table, lineNumber), CodeIn(*table, code) };
    // All three key parts are given, so the search result itself decides here, unlike in
    // FirstOfLine.
    if (!table->FindKeyFields(key, kLineSortsSortKey)) {
        return false;
    }
    value = PaddedField(*table, sf::kValue);
    return true;
}

// Fills short numbers with zeros up to the width of the value field: in a width of 3, "7" becomes
// "007" and "45" becomes "045". Values that already fill the field are skipped, so a second run
// leaves converted records alone.
bool ConvertOrderSortValuesToThreeDigits(QObject *owner)
{
    TDbList list;
    if (!OpenDbfTbls(owner, { TableIdORDSORT }, false, list)
        || list.GetTable(TableIdORDSORT) == nullptr) {
        return false;
    }
    TDbfTb &t = *list.GetTable(TableIdORDSORT);
    const int width = t.FieldSize(sf::kValue);
    const QString caption = QStringLiteral("Orderregelsorteringen voorloopnullen");
    TProgressScope progress(caption, qint64(t.Engine().RecordCount()));
    qint64 position = 0;
    // A failure is logged and turned into false instead of reaching the caller. Records posted
    // before it stay converted, and a new run can do the rest.
    try {
        t.SetIndexNr(1);
        for (t.GoToFirstUsedOfIndex(); !t.Eof(); t.Next()) {
            progress.Step(++position, qint64(t.Engine().RecordCount()));
            const QString value = PaddedField(t, sf::kValue).trimmed();
            // Only plain numbers of one or two digits: "-1" is a value of its
            // own, not a number to be filled up to "0-1".
            bool digits = !value.isEmpty() && value.size() < width;
            for (QChar c : value) {
                digits = digits && c.isDigit();
            }
            if (digits) {
                t.EditWithRetry(2000);
                t.SetFieldText(sf::kValue, PadLeft(value, std::uint16_t(width), QLatin1Char('0')));
                t.Post();
            }
        }
    } catch (const std::exception &error) {
        LogOrderMessage(
            caption + QStringLiteral(" afgebroken: ") + QString::fromUtf8(error.what()));
        return false;
    }
    return true;
}
