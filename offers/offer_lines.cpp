/*
 * Loads, stores and removes the lines of one offer, and fills a line from a product or from a line
 * of another offer. A full save is BeginSave, SaveRow per row, then EndSave. Load notes the line
 * numbers on file, SaveRow moves the number it stores from that list to the saved ones, and what
 * is left at EndSave is removed with its details. CopyReferenceLine stores at once and adds its
 * number to the loaded list, so the next save must include that row or EndSave removes it.
 */
#include "offers/offer_lines.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "offers/offer_line_details.h"
#include "offers/offer_tables.h"
#include "products/packaging.h"
#include "products/product.h"

#include <array>
#include <stdexcept>

using namespace Qt::StringLiterals;
using table_use::PaddedField;
using table_use::TTableUse;

namespace {

const TKeyFields kLineKey{2, offer_line_f::kOfferKey, offer_line_f::kLineNumber};

// Turns a table that cannot be used into an exception, so the code after it needs no check of its
// own.
TDbfTb &Need(TTableUse &use, const char *table)
{
    if (!use)
        throw std::runtime_error(std::string(table) + " kan niet worden geopend");
    return *use.Table();
}

// A blank answer means no number was obtained; it is thrown so that no line gets stored under a
// blank number. The result is right-aligned to the column width because FindLine compares padded
// text.
QString Counter(const QString &name, int width)
{
    const QString number = NextSequenceNumber(nullptr, name, PadLeft(u"1"_s, std::uint16_t(width), QLatin1Char(' ')), 2);
    if (IsBlank(number))
        throw std::runtime_error("Geen volgnummer " + name.toStdString() + " te verkrijgen");
    return PadLeft(number.trimmed(), std::uint16_t(width), QLatin1Char(' '));
}

// True means the table stands on exactly this line. SaveRow and RemoveLine depend on that
// position, since they overwrite or blank the current record.
bool FindLine(TDbfTb &lines, const QString &offerKey, const QString &line)
{
    return lines.FindKeyFields(std::array<QString, 2>{offerKey, line}, kLineKey) &&
           PaddedField(lines, offer_line_f::kOfferKey) == offerKey && PaddedField(lines, offer_line_f::kLineNumber) == line;
}

// The next line number of the offer's counter that no stored line has: a
// counter behind the lines (lines written before it existed) must not make
// a new line overwrite a stored one.
QString NextLineNumber(TDbfTb &lines, const QString &offerKey)
{
    for (;;) {
        const QString number = Counter(u"AANB"_s + offerKey, lines.FieldWidth(offer_line_f::kLineNumber));
        if (!FindLine(lines, offerKey, number))
            return number;
    }
}

} // namespace

// The key is padded once here, as the lookups compare it with the stored field character by
// character.
TOfferLineStore::TOfferLineStore(const QString &offerKey) : m_offerKey(PaddedOfferKey(offerKey)) { }

std::vector<TStrList> TOfferLineStore::Load()
{
    std::vector<TStrList> rows;
    m_loaded.clear();
    TTableUse use(nullptr, nullptr, TableIdAANBR);
    TDbfTb &lines = Need(use, "AANBR");
    lines.FindKeyFields(std::array<QString, 1>{m_offerKey}, TKeyFields{1, offer_line_f::kOfferKey});
    for (; !lines.Eof() && PaddedField(lines, offer_line_f::kOfferKey) == m_offerKey; lines.Next()) {
        TStrList row;
        lines.ReadRecordToList(row, lines.FieldCount());
        // Kept in padded form, so that SaveRow can take the same text off the list again.
        m_loaded << PaddedField(lines, offer_line_f::kLineNumber);
        rows.push_back(row);
    }
    return rows;
}

void TOfferLineStore::BeginSave()
{
    // The loaded lines are left alone, as EndSave still needs them. Without this call, numbers of
    // an earlier save would end up among the loaded lines again.
    m_saved.clear();
}

bool TOfferLineStore::SaveRow(TStrList &row)
{
    using namespace offer_line_f;
    // The number of such a row stays in the loaded list. Clearing the description of a stored line
    // therefore makes EndSave delete that line with its details.
    if (IsBlank(row.Get(kDescription)))
        return false;
    TTableUse use(nullptr, nullptr, TableIdAANBR);
    TDbfTb &lines = Need(use, "AANBR");
    row.Put(kOfferKey, m_offerKey);
    // Both numbers are put into the caller's row, so saving the same row again finds its record
    // instead of creating another.
    if (IsBlank(row.Get(kLineNumber)))
        row.Put(kLineNumber, NextLineNumber(lines, m_offerKey));
    if (IsBlank(row.Get(kUniqueNumber)))
        row.Put(kUniqueNumber, Counter(u"AANBR"_s, lines.FieldWidth(kUniqueNumber)));
    const QString number = PadLeft(row.Get(kLineNumber).trimmed(), std::uint16_t(lines.FieldWidth(kLineNumber)), QLatin1Char(' '));
    row.Put(kLineNumber, number);
    const int count = lines.FieldCount();
    if (FindLine(lines, m_offerKey, number)) {
        // The comparison has to come before SetFieldsFromList, which overwrites the stored values
        // it looks at. Padding is ignored: " 1.20" against "1.20" is no change, 1.25 is. The
        // pending action itself is left out, and without a difference it keeps the value in the
        // row.
        if (!IsBlank(row.Get(kAcknowledgedAction))) {
            for (int n = 1; n <= count; ++n) {
                if (n != kPendingAction && PaddedField(lines, n).trimmed() != row.Get(n).trimmed()) {
                    row.Put(kPendingAction, u"3"_s);
                    break;
                }
            }
        }
        lines.SetFieldsFromList(row, count);
    } else {
        // Applies to any number that is not on file, including one the row brought along, and
        // whatever pending action the row held.
        row.Put(kPendingAction, u"1"_s);
        if (IsBlank(row.Get(kWithdraw)))
            row.Put(kWithdraw, u"N"_s);
        lines.WriteListToFreeRecord(row, count, kLineKey);
    }
    // A line without characteristics of its own gets the product's.
    TTableUse sorts(nullptr, nullptr, TableIdAANBRS);
    TTableUse productSorts(nullptr, nullptr, TableIdPRDSRT);
    TTableUse products(nullptr, nullptr, TableIdPROD);
    FillLineSortCharacteristics(sorts.Table(), productSorts.Table(), products.Table(), true, row.Get(kProduct), number,
                                m_offerKey);
    m_saved << number;
    m_loaded.removeAll(number);
    return true;
}

// The line must be in padded form, since it is joined to the offer key as it stands to make the
// price key. Details are cleared even when the line record itself is not found, and a detail table
// that cannot be opened is passed over.
void TOfferLineStore::RemoveLine(TDbfTb &lines, const QString &line)
{
    if (FindLine(lines, m_offerKey, line))
        lines.BlankRecord();
    TTableUse sorts(nullptr, nullptr, TableIdAANBRS);
    if (sorts)
        sorts->BlankRecordsWithKey(std::array<QString, 2>{m_offerKey, line},
                                   TKeyFields{2, offer_sort_f::kOfferKey, offer_sort_f::kLineNumber});
    TTableUse prices(nullptr, nullptr, TableIdAANBRPR);
    if (prices)
        prices->BlankRecordsWithKey(std::array<QString, 1>{m_offerKey + line}, TKeyFields{1, offer_price_f::kLineKey});
}

void TOfferLineStore::EndSave()
{
    TTableUse use(nullptr, nullptr, TableIdAANBR);
    TDbfTb &lines = Need(use, "AANBR");
    // With 1, 2 and 3 loaded and 1, 3 and a new 4 saved, only 2 is left here and removed; the
    // loaded lines then become 1, 3 and 4. Call this only after all rows were stored: a line whose
    // SaveRow threw is still in the list and would be deleted.
    for (const QString &line : m_loaded)
        RemoveLine(lines, line);
    m_loaded = m_saved;
}

void TOfferLineStore::DeleteAll()
{
    TTableUse use(nullptr, nullptr, TableIdAANBR);
    TDbfTb &lines = Need(use, "AANBR");
    // Read from the table rather than from the loaded list, so lines added since Load are
    // included. The numbers are gathered first because RemoveLine moves the table and blanks
    // records.
    QStringList numbers;
    lines.FindKeyFields(std::array<QString, 1>{m_offerKey}, TKeyFields{1, offer_line_f::kOfferKey});
    for (; !lines.Eof() && PaddedField(lines, offer_line_f::kOfferKey) == m_offerKey; lines.Next())
        numbers << PaddedField(lines, offer_line_f::kLineNumber);
    // The lines' characteristics and price bands go with them: nothing of
    // the offer may stay behind to turn up in a later offer of that number.
    for (const QString &line : numbers)
        RemoveLine(lines, line);
    m_loaded.clear();
}

TStrList TOfferLineStore::CopyReferenceLine(const QString &referenceOfferKey, const QString &line, bool buyersGroup)
{
    using namespace offer_line_f;
    TStrList row;
    TTableUse use(nullptr, nullptr, TableIdAANBR);
    TDbfTb &lines = Need(use, "AANBR");
    const QString source = PaddedOfferKey(referenceOfferKey);
    const QString from = PadLeft(line.trimmed(), std::uint16_t(lines.FieldWidth(kLineNumber)), QLatin1Char(' '));
    // Tested before a number is drawn, so a line that does not exist costs no counter number.
    if (!FindLine(lines, source, from))
        return row;
    TStrList chosen;
    // Read now because NextLineNumber moves the table off the source line.
    lines.ReadRecordToList(chosen, lines.FieldCount());
    const QString number = NextLineNumber(lines, m_offerKey);
    row.Put(kOfferKey, m_offerKey);
    row.Put(kLineNumber, number);
    // The unique number is not among the copied fields; SaveRow draws one when the row is next
    // saved.
    for (int n = kProduct; n <= kStemsPerBunch; ++n)
        row.Put(n, chosen.Get(n));
    row.Put(kPendingAction, u"1"_s);
    row.Put(kAcknowledgedAction, QString());
    row.Put(kWithdraw, u"N"_s);
    row.Put(kTradeChannel, IsBlank(chosen.Get(kTradeChannel)) ? (buyersGroup ? u"D"_s : u"C"_s) : chosen.Get(kTradeChannel));
    row.Put(kViaNaaldwijk, IsBlank(chosen.Get(kViaNaaldwijk)) ? u"N"_s : chosen.Get(kViaNaaldwijk));
    row.Put(kViaAalsmeer, IsBlank(chosen.Get(kViaAalsmeer)) ? u"N"_s : chosen.Get(kViaAalsmeer));
    row.Put(kFieldCount, QString());
    if (!IsBlank(chosen.Get(kSortCount))) {
        // In both copy calls the offer keys go source first, but the line numbers go target first.
        // Table errors inside them do not stop the new line from being stored below.
        CopyLineSortCharacteristics(nullptr, source, m_offerKey, number, from);
        CopyLinePrices(nullptr, source, m_offerKey, number, from);
    }
    if (FindLine(lines, m_offerKey, number)) {
        lines.SetFieldsFromList(row, lines.FieldCount());
    } else {
        lines.WriteListToFreeRecord(row, lines.FieldCount(), kLineKey);
    }
    m_loaded << number;
    return row;
}

TProductApplied ApplyProductToLine(TStrList &row, const QString &product, bool changed, bool buyersGroup,
                                   QString *warning)
{
    using namespace offer_line_f;
    if (warning)
        warning->clear();
    TDbList tables;
    if (!OpenDbfTbls(nullptr, {TTableSpec(TableIdPROD), TTableSpec(TableIdFUST), TTableSpec(TableIdAANBRS),
                               TTableSpec(TableIdPRDSRT)},
                     false, tables))
        return TProductApplied::Refused;
    TDbfTb &products = *tables.GetTable(TableIdPROD);
    const QString number = PadLeft(product.trimmed(), std::uint16_t(products.FieldWidth(1)), QLatin1Char(' '));
    products.SetIndexNr(1);
    if (IsBlank(product) || !products.FindKeyFields(std::array<QString, 1>{number}, TKeyFields{1, 1}) ||
        PaddedField(products, 1) != number)
        return TProductApplied::Refused;
    const QString kind = PaddedField(products, 4).trimmed().toUpper();
    if (kind == QLatin1String("O")) {
        if (warning)
            *warning = u"Producten met Soort 'Overig' zijn niet Toegestaan in een Aanbiedingsregel."_s;
        return TProductApplied::Refused;
    }
    // Comes after the refusals, so an unknown product or one of kind "O" is refused even when it
    // was not changed. An unchanged product on a row without description still gets the defaults.
    if (!changed && !IsBlank(row.Get(kDescription)))
        return TProductApplied::Unchanged;
    row.Put(kProduct, number);
    row.Put(kUnit, kind == QLatin1String("S") ? u"002"_s : u"001"_s);
    row.Put(kDescription, TrimRightSpaces(PaddedField(products, 3)));
    const QString packaging = PaddedField(products, 13);
    // Otherwise the row keeps the packaging and units per package it already had.
    if (!IsBlank(packaging) && IsFustField10Yes(tables.GetTable(TableIdFUST), packaging)) {
        row.Put(kPackaging, packaging);
        row.Put(kUnitsPerPackage, PaddedField(products, 14));
    }
    row.Put(kPrice, FormatFixedBlankZero(products.GetFieldNumber(12), 10, 2));
    row.Put(kTradeChannel, buyersGroup ? u"D"_s : u"C"_s);
    row.Put(kViaNaaldwijk, u"N"_s);
    row.Put(kViaAalsmeer, u"N"_s);
    // Counts without storing; the characteristics themselves are written when SaveRow stores the
    // line.
    const int count = FillLineSortCharacteristics(tables.GetTable(TableIdAANBRS), tables.GetTable(TableIdPRDSRT), &products,
                                                  false, number, row.Get(kLineNumber), row.Get(kOfferKey));
    // Zero is written as blanks because CopyReferenceLine takes a blank count to mean that there
    // are no details to copy; a count of 4 becomes "  4".
    row.Put(kSortCount, count == 0 ? u"   "_s : FormatFixed(count, 3, 0));
    return TProductApplied::Applied;
}
