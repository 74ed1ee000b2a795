/*
 * Turns the small records under one received order line into plain rows and, for the
 * characteristics alone, writes them back. Load fills the rows and remembers the record numbers it
 * saw; the accept calls change only the row they are given; SaveAll stores the rows and blanks the
 * remembered records that no row claimed. Removal therefore depends on a Load by the same object
 * before the first save. Requirements and parties are only read and leave no state behind. Keyed
 * finds are followed by a comparison of the key fields themselves, because what counts is the
 * record the cursor stands on.
 */
#include "florecom/received_line_details.h"

#include "core/general/text_functions.h"
#include "core/lists.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/trade_rules.h"
#include "products/sort_characteristics.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Keys are compared with GetFieldPadded as whole texts, so a short key gets its trailing blanks
// first: "AB" for a field of width 4 becomes "AB  ".
QString LineDetailPadded(const QString &text, int width)
{
    return PadRight(text, std::uint16_t(width), QLatin1Char(' '));
}

// The records of the key in number order (index 1: key and number), each
// read by the callback.
template <class Read>
void ForEachOfKey(TDbfTb &table, const QString &keyText, Read read)
{
    TIndexScope scope(table, 1);
    const QString key = LineDetailPadded(keyText, table.FieldWidth(1));
    // The empty number aims at the start of the key's records. The result of the find is not used:
    // the loop tests the key itself and ends at once when the cursor stands on another line's
    // record.
    const QString search[2] = {key, QString()};
    table.FindKeyFields(search, TKeyFields{2, 1, 2});
    // Next continues from wherever the cursor is, so the callback must not move this table or
    // change its index.
    for (; !table.Eof() && table.GetFieldPadded(1) == key; table.Next()) {
        read(table);
    }
}

} // namespace

// ---- characteristics ----

TFeLineCharacteristics::TFeLineCharacteristics(TDbList &tables, const QString &lineKey, const QString &product)
    : m_tables(tables), m_lineKey(lineKey), m_product(product)
{
}

// Stored rows come first, then the product's characteristics the line lacks. The latter carry
// neither number nor origin, which is how SaveAll knows to number them and mark them "G". A table
// or product that is not there ends the work early with the rows made so far.
std::vector<TFeCharacteristicRow> TFeLineCharacteristics::Load()
{
    std::vector<TFeCharacteristicRow> rows;
    // Numbers of an earlier Load must go, or the next save could blank records that these rows
    // never showed.
    m_loadedNumbers.clear();
    TDbfTb *records = m_tables.GetTable(TableIdFEORDS);
    TDbfTb *characteristics = m_tables.GetTable(TableIdSRTKM);
    if (records == nullptr) {
        return rows;
    }
    QStringList loadedCodes;
    ForEachOfKey(*records, m_lineKey, [&](TDbfTb &table) {
        TFeCharacteristicRow row;
        row.number = table.GetFieldPadded(2);
        row.code = table.GetFieldPadded(3);
        row.value = table.GetFieldPadded(4);
        row.origin = table.GetFieldPadded(5);
        row.loadedCode = row.code;
        row.loadedValue = row.value;
        rows.push_back(row);
        // Kept at the full field width, since SaveAll removes numbers from this list by exact
        // text.
        m_loadedNumbers << row.number;
        loadedCodes << row.code.trimmed();
    });
    for (TFeCharacteristicRow &row : rows) {
        row.description = GetSortCharacteristicDescription(characteristics, row.code);
    }
    TDbfTb *products = m_tables.GetTable(TableIdPROD);
    if (products == nullptr || IsBlank(m_product)) {
        return rows;
    }
    TIndexScope scope(*products, 1);
    // The product number is searched right-aligned: "123" in a field of width 6 is looked up as "
    // 123".
    const QString key = PadLeft(m_product.trimmed(), std::uint16_t(products->FieldWidth(1)), QLatin1Char(' '));
    const QString search[1] = {key};
    if (!products->FindKeyFields(search, TKeyFields{1, 1}) || products->GetFieldPadded(1) != key) {
        return rows;
    }
    std::vector<std::pair<QString, QString>> own;
    // Code and value sit in two parallel groups of four: field 16 belongs to field 8, field 19 to
    // field 11. A pair without a code is skipped.
    for (int p = 0; p < 4; ++p) {
        if (!IsBlank(products->GetFieldPadded(16 + p))) {
            own.emplace_back(products->GetFieldPadded(16 + p), products->GetFieldPadded(8 + p));
        }
    }
    // These five are offered even when the product has no value for them. Such a row is shown, but
    // SaveAll passes over it until a value is filled in.
    own.emplace_back(u"K01"_s, products->GetFieldPadded(48));
    own.emplace_back(u"K02"_s, products->GetFieldPadded(49));
    own.emplace_back(u"P01"_s, u"  "_s + products->GetFieldPadded(45));
    own.emplace_back(u"P02"_s, u"  "_s + products->GetFieldPadded(46));
    own.emplace_back(u"P03"_s, u"  "_s + products->GetFieldPadded(47));
    for (const auto &[code, value] : own) {
        // The line's own value wins: with "S01" stored as "005" and the product at "007", only the
        // stored row remains. Adding each code to the list also keeps a code the product holds
        // twice from giving two rows.
        if (loadedCodes.contains(code.trimmed())) {
            continue;
        }
        loadedCodes << code.trimmed();
        TFeCharacteristicRow row;
        row.code = code;
        // With the loaded code set, AcceptCode sees no change and leaves the product's value
        // alone. The loaded value stays empty, so the first AcceptValue on a filled value marks
        // the row "G".
        row.loadedCode = code;
        row.description = GetSortCharacteristicDescription(characteristics, code);
        row.value = value;
        rows.push_back(row);
    }
    return rows;
}

// A blank code passes unless it is left with Enter, so a row can be emptied. A refusal returns
// before anything in the row is changed.
bool TFeLineCharacteristics::AcceptCode(TFeCharacteristicRow &row, bool enter)
{
    if (!IsBlank(row.code) || enter) {
        if (!SortCharacteristicExists(m_tables.GetTable(TableIdSRTKM), row.code.trimmed())) {
            return false;
        }
    }
    // The comparison is with the last accepted code, not with the stored record, as the loaded
    // code moves along below. Typing another code and then the old one again counts as two
    // changes, and the origin stays "G".
    if (row.code.trimmed() != row.loadedCode.trimmed()) {
        row.description = GetSortCharacteristicDescription(m_tables.GetTable(TableIdSRTKM), row.code.trimmed());
        // A value that also exists under the new code is kept.
        if (!SortValueExists(m_tables.GetTable(TableIdSRTKMGW), row.code.trimmed(), row.value.trimmed())) {
            row.value.clear();
        }
        row.origin = u"G"_s;
    }
    row.loadedCode = row.code;
    return true;
}

bool TFeLineCharacteristics::AcceptValue(TFeCharacteristicRow &row, bool enter)
{
    if (!IsBlank(row.value) || enter) {
        // The values are kept as the code list has them ("5" is "005"),
        // as the intake stores the buyer's.
        TDbfTb *values = m_tables.GetTable(TableIdSRTKMGW);
        // Without the value table the width falls back to 3.
        const int width = values != nullptr ? values->FieldWidth(2) : 3;
        // The row is rewritten before the check, so a refused value stays in the row in its
        // normalised form, while the loaded value still holds the last accepted one.
        row.value = FormatSortValueCode(row.value, width);
        // Codes with another first letter take any value, without a lookup.
        if (row.code.trimmed().startsWith(QLatin1Char('S')) &&
            !SortValueExists(values, row.code.trimmed(), row.value)) {
            return false;
        }
    }
    // Tested after normalising, so typing "5" over "005" is no change. A value that was cleared is
    // one, and makes the row the grower's.
    if (row.value.trimmed() != row.loadedValue.trimmed()) {
        row.origin = u"G"_s;
    }
    row.loadedValue = row.value;
    return true;
}

// The highest stored number of the line plus one, counted afresh from the table at each call so
// that a row written just before is included. Numbers 1, 2 and 7 give 8; gaps are not filled, and
// a line without records starts at 1. The table must be there, which SaveAll checks first, and its
// cursor is moved.
QString TFeLineCharacteristics::NextCharacteristicNumber()
{
    TDbfTb &records = *m_tables.GetTable(TableIdFEORDS);
    int last = 0;
    ForEachOfKey(records, m_lineKey,
                 [&](TDbfTb &table) { last = std::max(last, int(std::lround(TextToFloat(table.GetFieldText(2))))); });
    return FormatFixed(last + 1, records.FieldWidth(2), 0);
}

// Works in three passes: write the complete rows, blank the loaded records left over, then
// remember the numbers now in use. The rows are changed too, as new ones receive their number.
TFeLineCharacteristics::TSaved TFeLineCharacteristics::SaveAll(std::vector<TFeCharacteristicRow> &rows)
{
    TSaved saved;
    TDbfTb *table = m_tables.GetTable(TableIdFEORDS);
    if (table == nullptr) {
        return saved;
    }
    TDbfTb &records = *table;
    const QString key = LineDetailPadded(m_lineKey, records.FieldWidth(1));
    const int numberWidth = records.FieldWidth(2);
    for (TFeCharacteristicRow &row : rows) {
        // The number of an incomplete row is not taken off the remembered list, and that is what
        // gets its stored record blanked in the second pass.
        if (IsBlank(row.code) || IsBlank(row.value)) {
            continue;
        }
        ++saved.written;
        if (IsBlank(row.number)) {
            // Put into the row itself, so a second save finds this record again instead of adding
            // another.
            row.number = NextCharacteristicNumber();
        }
        const QString number = PadLeft(row.number.trimmed(), std::uint16_t(numberWidth), QLatin1Char(' '));
        TStrList record;
        record.Put(1, key);
        record.Put(2, number);
        record.Put(3, row.code.trimmed());
        // The value goes in untrimmed, so leading blanks survive; the code is trimmed.
        record.Put(4, row.value);
        record.Put(5, IsBlank(row.origin) ? u"G"_s : row.origin);
        TIndexScope scope(records, 1);
        const QString search[2] = {key, number};
        if (records.FindKeyFields(search, TKeyFields{2, 1, 2}) && records.GetFieldPadded(1) == key &&
            records.GetFieldPadded(2) == number) {
            // Only code and value decide whether something changed. A record that merely gets
            // another origin is rewritten without being reported.
            if (records.GetFieldPadded(3).trimmed() != row.code.trimmed() ||
                records.GetFieldPadded(4).trimmed() != row.value.trimmed()) {
                saved.changed = true;
            }
            // The received value (field 6) stays as the buyer sent it.
            record.Put(6, records.GetFieldPadded(6));
            records.SetFieldsFromList(record, records.FieldCount());
        } else {
            records.WriteListToFreeRecord(record, records.FieldCount(), TKeyFields{2, 1, 2});
            saved.changed = true;
        }
        // This row claims its record, so the pass below leaves it alone.
        m_loadedNumbers.removeAll(number);
    }
    // What is left belongs to rows that were deleted or emptied. Each record is found again by its
    // key first, and one that has disappeared meanwhile is passed over.
    for (const QString &number : std::as_const(m_loadedNumbers)) {
        TIndexScope scope(records, 1);
        const QString search[2] = {key, number};
        if (records.FindKeyFields(search, TKeyFields{2, 1, 2}) && records.GetFieldPadded(1) == key &&
            records.GetFieldPadded(2) == number) {
            records.BlankRecord();
            saved.changed = true;
        }
    }
    // Built again from the rows, so the caller may edit on and save once more without a new Load.
    m_loadedNumbers.clear();
    for (const TFeCharacteristicRow &row : rows) {
        if (!IsBlank(row.code) && !IsBlank(row.value)) {
            m_loadedNumbers << PadLeft(row.number.trimmed(), std::uint16_t(numberWidth), QLatin1Char(' '));
        }
    }
    return saved;
}

// ---- requirements ----

std::vector<TFeRequirementRow> LoadFeLineRequirements(TDbList &tables, const QString &lineKey)
{
    std::vector<TFeRequirementRow> rows;
    TDbfTb *records = tables.GetTable(TableIdFEORDL);
    if (records == nullptr) {
        return rows;
    }
    // Field 2, the number, sets the order of the rows but is not handed on.
    ForEachOfKey(*records, lineKey, [&](TDbfTb &table) {
        TFeRequirementRow row;
        row.code = table.GetFieldPadded(3);
        row.value = table.GetFieldPadded(4);
        row.text = table.GetFieldPadded(5);
        rows.push_back(row);
    });
    for (TFeRequirementRow &row : rows) {
        row.description = GetSortCharacteristicDescription(tables.GetTable(TableIdSRTKM), row.code);
    }
    return rows;
}

// ---- parties ----

QString FePartyRole(int slot)
{
    // The position is the slot number, so the order must not change: slot 1, the delivery address,
    // gets its own name lookup in LoadFeLineParties.
    static const char *const kRoles[] = {"Koper",       "Afleveradres",     "Verkoper", "Verkoopagent", "Controleur",
                                         "Overslagloc.", "Plantconnect/LAB", "Kweker",   "Eindklant"};
    return slot >= 0 && slot < 9 ? QString::fromUtf8(kRoles[slot]) : QString();
}

namespace {

// Finds a record by the leading fields of an index and returns one of its fields, or an empty text
// when the table, a long enough index or an exact match is lacking.
QString FieldOfRecordOnIndex(TDbfTb *table, int index, const std::vector<QString> &key, int field)
{
    if (table == nullptr) {
        return QString();
    }
    TIndexScope scope(*table, index);
    // The first item of a key map is the count and the field numbers follow. For a key of two
    // values the map is cut to three items and its count set to 2, so the search covers just those
    // fields.
    TKeyFields fields = table->KeyMap();
    if (fields.size() < key.size() + 1) {
        return QString();
    }
    fields.resize(key.size() + 1);
    fields[0] = std::uint16_t(key.size());
    std::vector<QString> values;
    for (std::size_t i = 0; i < key.size(); ++i) {
        // Filled on the right only; a key that is stored right-aligned must arrive already padded,
        // as the relation number does in LoadFeLineParties.
        values.push_back(LineDetailPadded(key[i], table->FieldWidth(fields[i + 1])));
    }
    if (!table->FindKeyFields(values, fields)) {
        return QString();
    }
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (table->GetFieldPadded(fields[i + 1]) != values[i]) {
            return QString();
        }
    }
    return table->GetFieldPadded(field);
}

} // namespace

// Gives nine slot rows in all cases, stored or not, provided FEORDRC is there. The references
// follow when the line itself is found in FEORDR.
std::vector<TFePartyRow> LoadFeLineParties(TDbList &tables, const QString &lineKey, const QString &buyerRelation)
{
    std::vector<TFePartyRow> parties;
    TDbfTb *records = tables.GetTable(TableIdFEORDRC);
    if (records == nullptr) {
        return parties;
    }
    const QString key = LineDetailPadded(lineKey, records->FieldWidth(1));
    const int slotWidth = records->FieldWidth(2);
    for (int slot = 0; slot < 9; ++slot) {
        TFePartyRow row;
        row.slot = FormatFixed(slot, slotWidth, 0);
        row.role = FePartyRole(slot);
        TIndexScope scope(*records, 1);
        const QString search[2] = {key, row.slot};
        if (records->FindKeyFields(search, TKeyFields{2, 1, 2}) && records->GetFieldPadded(1) == key &&
            records->GetFieldPadded(2) == row.slot) {
            row.stored = true;
            // Item 0 of the array stays unused so that the index equals the field number. A table
            // with fewer fields leaves the remaining items empty.
            for (int n = 1; n < int(row.f.size()) && n <= records->FieldCount(); ++n) {
                row.f[std::size_t(n)] = records->GetFieldPadded(n);
            }
            const QString gln = row.f[3].trimmed();
            // A delivery place is looked up under the buyer's relation number together with the
            // GLN, so without that relation it stays nameless. The other slots need the GLN alone.
            if (slot == 1) {
                if (!IsBlank(buyerRelation)) {
                    TDbfTb *places = tables.GetTable(TableIdAFLOC);
                    const QString relation =
                        places != nullptr
                            ? PadLeft(buyerRelation.trimmed(), std::uint16_t(places->FieldWidth(1)), QLatin1Char(' '))
                            : buyerRelation;
                    row.name = FieldOfRecordOnIndex(places, 2, {relation, gln}, 4).trimmed();
                }
            } else if (!gln.isEmpty()) {
                row.name = FieldOfRecordOnIndex(tables.GetTable(TableIdRELATIE), 7, {gln}, 3).trimmed();
            }
        } else {
            // An empty slot still carries its number in field 2, while its stored flag stays
            // false.
            row.f[2] = row.slot;
        }
        parties.push_back(row);
    }

    // The references and item identifications of the line.
    std::vector<TFePartyRow> references;
    TDbfTb *lines = tables.GetTable(TableIdFEORDR);
    TDbfTb *codes = tables.GetTable(TableIdEDIDEF);
    if (lines != nullptr) {
        TIndexScope scope(*lines, 1);
        const int orderWidth = lines->FieldWidth(1);
        // The line key is cut at the width of the order field: with a width of 4, "AB12  3" gives
        // "AB12" and "  3". The number is compared trimmed because its padding may differ from the
        // table's.
        const QString search[2] = {LineDetailPadded(lineKey.left(orderWidth), orderWidth), lineKey.mid(orderWidth)};
        if (lines->FindKeyFields(search, TKeyFields{2, 1, 2}) && lines->GetFieldPadded(1) == search[0] &&
            lines->GetFieldPadded(2).trimmed() == search[1].trimmed()) {
            const int width1 = records->FieldWidth(1);
            for (int field = 31; field <= 35; ++field) {
                const QString text = lines->GetFieldPadded(field);
                if (IsBlank(text)) {
                    continue;
                }
                TFePartyRow row;
                const int colon = int(text.indexOf(QLatin1Char(':')));
                // "ON:12345:7" has the qualifier "ON", then "12345" in item 20 and "7" in item 21.
                // A text without a colon is all qualifier and leaves items 20 to 22 empty.
                const QString qualifier = colon >= 0 ? text.left(colon) : text.trimmed();
                QString text1;
                QString text2;
                LookupEdiCodeText(codes, 1153, qualifier.trimmed(), text1, text2);
                row.f[19] = TrimRightSpaces(text1 + u" "_s + text2).left(width1);
                const QString rest = colon >= 0 ? text.mid(colon + 1).trimmed() : QString();
                QString part;
                int slotOfPart = 20;
                for (const QChar c : rest) {
                    if (c == QLatin1Char(':') || c == QLatin1Char('+') || c == QLatin1Char('\'')) {
                        // Once three parts are stored the index stands at 23, and further parts
                        // are dropped.
                        if (slotOfPart <= 22) {
                            row.f[std::size_t(slotOfPart++)] = part;
                        }
                        part.clear();
                    } else {
                        part += c;
                    }
                }
                // The last part has no separator behind it, so it is stored after the loop.
                if (slotOfPart <= 22) {
                    row.f[std::size_t(slotOfPart)] = part;
                }
                references.push_back(row);
            }
            // Here the order is reversed, with the number before the colon and its type after it.
            // Being collected last, these rows end up above the references when the list is turned
            // round.
            for (int field = 72; field <= 74; ++field) {
                const QString text = lines->GetFieldPadded(field);
                if (IsBlank(text)) {
                    continue;
                }
                TFePartyRow row;
                const int colon = int(text.indexOf(QLatin1Char(':')));
                row.f[20] = colon >= 0 ? text.left(colon) : text.trimmed();
                // Always three characters, so the test of the third one below is within range.
                // "4711:SA:92" first gives "SA:", whose separator then becomes a blank: "SA ".
                QString type = colon >= 0 ? text.mid(colon + 1, 3).leftJustified(3) : u"   "_s;
                if (type[2] == QLatin1Char(':') || type[2] == QLatin1Char('+')) {
                    type[2] = QLatin1Char(' ');
                }
                QString text1;
                QString text2;
                LookupEdiCodeText(codes, 7143, type, text1, text2);
                row.f[19] = TrimRightSpaces(text1 + u" "_s + text2).left(width1);
                references.push_back(row);
            }
        }
    }
    // The last reference made shows first.
    parties.insert(parties.end(), references.rbegin(), references.rend());
    return parties;
}
