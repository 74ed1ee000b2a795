/*
 * Answers questions about VBN products from the tables VBNPROD, VBNPGRP and VBNSCD, and maintains
 * the VBNSCD records of one product. Reads follow one pattern: reject a blank number, obtain the
 * table through TTableUse, turn the text into a key with KeyValueFor, then seek and return padded
 * field text. The readers that need several sort codes of a product mostly go through
 * WalkSortCodes, which hands each record to a small lambda; GetVbnProductSortCodes8 runs the same
 * loop itself. For editing, LoadVbnSortCodeRows supplies the rows, and SaveVbnSortCodeRows
 * compares them with the codes remembered in `loaded` to decide what to delete.
 */
#include "products/vbn_products.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/tables/table_registry.h"
#include "products/table_use_p.h"

#include <cmath>

using namespace products_internal;

namespace {

// Must stay equal to the width of VBNPROD field 1, because StoredVbnNumber pads to it and the
// result is compared with stored keys.
constexpr int kVbnNumberWidth = 6;

// Shared lookup behind the single-field getters. Empty text means no record was reached; a record
// that is found gives its field at full width, so callers may have to trim it.
QString VbnField(TDbfTb *table, const QString &vbnNumber, int field)
{
    if (IsBlank(vbnNumber)) {
        return QString();
    }
    TTableUse use(nullptr, table, TableIdVBNPROD);
    if (!use) {
        return QString();
    }
    const QString key = KeyValueFor(*use.Table(), 1, vbnNumber);
    if (key.isEmpty() || !use->FindKeyValues(std::array{key})) {
        return QString();
    }
    return PaddedField(*use.Table(), field);
}

} // namespace

QString GetVbnProductDescription(TDbfTb *table, const QString &vbnNumber) { return VbnField(table, vbnNumber, 3); }
QString GetVbnProductGroup(TDbfTb *table, const QString &vbnNumber) { return VbnField(table, vbnNumber, 2); }
QString GetVbnProductApplicationCode(TDbfTb *table, const QString &vbnNumber)
{
    return VbnField(table, vbnNumber, 8);
}
QString GetVbnProductVatTariff(TDbfTb *table, const QString &vbnNumber) { return VbnField(table, vbnNumber, 11); }

// Reads back the key field itself: a found record returns its own number, and each failure in
// VbnField returns empty text.
bool VbnProductExists(TDbfTb *table, const QString &vbnNumber) { return !VbnField(table, vbnNumber, 1).isEmpty(); }

QString StoredVbnNumber(const QString &text)
{
    // Trims on both sides of the zero removal, since blanks may follow the zeros. "000123" becomes
    // "123" and is stored as "   123"; "000" leaves nothing and "1234567" is too long, so both
    // give empty text.
    QString number = TrimLeadingText(TrimBoth(text), QStringLiteral("0"));
    number = TrimBoth(number);
    if (number.isEmpty() || number.size() > kVbnNumberWidth) {
        return QString();
    }
    return PadLeft(number, kVbnNumberWidth, QLatin1Char(' '));
}

bool GetVbnProductSortCodes8(QObject *owner, TDbfTb *table, const QString &vbnNumber, TVbnSortCodes &codes)
{
    // Reset first, so an early return leaves no codes of a previously requested product in the
    // caller's struct.
    codes = TVbnSortCodes();
    if (IsBlank(vbnNumber)) {
        return false;
    }
    TTableUse use(owner, table, TableIdVBNSCD);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    const QString key = KeyValueFor(t, 1, vbnNumber);
    if (key.isEmpty()) {
        return false;
    }
    const QStringList leading{key};
    for (bool found = SeekLeading(t, leading); found && MatchesLeading(t, leading); t.Next()) {
        ++codes.entries;
        // A record at position 6 raises both counters and fills index 5. One at position 9 also
        // raises both counters but has no slot, so the counters can exceed the number of filled
        // codes. If two records share a position, the later one in index order stays.
        const int position = int(RoundToInteger(TextToFloat(PaddedField(t, 4))));
        if (position > 4) {
            ++codes.entriesAbove4;
        }
        if (position >= 1 && position <= 8) {
            codes.codes[std::size_t(position - 1)] = PaddedField(t, 2);
            codes.mandatory[std::size_t(position - 1)] = TrimBoth(PaddedField(t, 3)) == QStringLiteral("1");
        }
    }
    return codes.entries > 0;
}

namespace {

// Calls `visit` on every VBNSCD record of the VBN product in index order;
// false when the table cannot be had or the number is blank.
template <typename Visit>
bool WalkSortCodes(QObject *owner, TDbfTb *table, const QString &vbnNumber, Visit visit)
{
    if (IsBlank(vbnNumber)) {
        return false;
    }
    TTableUse use(owner, table, TableIdVBNSCD);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    const QString key = KeyValueFor(t, 1, vbnNumber);
    // A number that yields no key counts as a product without records: the walk succeeds but
    // visits nothing. Callers that must know whether records exist therefore set their own flag in
    // the visitor.
    if (key.isEmpty()) {
        return true;
    }
    const QStringList leading{key};
    // The seek lands on the first record with this VBN number, and the loop ends at the first
    // record with another one. A visitor must leave the table on the current record, because
    // Next() continues from there; returning false ends the walk early.
    for (bool found = SeekLeading(t, leading); found && MatchesLeading(t, leading); t.Next()) {
        if (!visit(t)) {
            break;
        }
    }
    return true;
}

int PositionOf(const TDbfTb &t) { return int(RoundToInteger(TextToFloat(PaddedField(t, 4)))); }

// Numeric comparison with a tolerance, so the padding and notation of the regulation text do not
// matter.
bool ReadsAsOne(const QString &regulation) { return std::abs(TextToFloat(regulation) - 1.0) < kValueTolerance; }

} // namespace

bool GetVbnProductSortCodes(TDbfTb *table, QObject *owner, const QString &vbnNumber,
                            std::array<QString, 4> &flags, std::array<QString, 4> &codes)
{
    // The product's values are collected apart from the caller's `codes`, so that the two can
    // still be compared after the walk.
    std::array<QString, 4> found, regulations;
    bool result = false;
    WalkSortCodes(owner, table, vbnNumber, [&](TDbfTb &t) {
        result = true;
        const int position = PositionOf(t);
        if (position >= 1 && position <= 4) {
            found[std::size_t(position - 1)] = PaddedField(t, 2);
            regulations[std::size_t(position - 1)] = PaddedField(t, 3);
        }
        return true;
    });
    // Flags are overwritten for all four positions, but a code only where the product supplies
    // one. With regulation "1", a blank product code and a caller's code "S05", the flag becomes
    // "J" and "S05" stays.
    for (std::size_t i = 0; i < 4; ++i) {
        flags[i] = ReadsAsOne(regulations[i]) ? QStringLiteral("J") : QStringLiteral("N");
        if (!IsBlank(found[i])) {
            codes[i] = found[i];
        }
    }
    // After the merge a difference can remain only where the product's code was blank and the
    // caller's was kept. If that position is flagged "J", the result turns false even though
    // records were found.
    for (std::size_t i = 0; i < 4; ++i) {
        if (flags[i] == QStringLiteral("J") && !IsBlank(codes[i]) &&
            TrimRightSpaces(codes[i]) != TrimRightSpaces(found[i])) {
            result = false;
        }
    }
    return result;
}

bool GetVbnProductSortCodesAll(TDbfTb *table, QObject *owner, const QString &vbnNumber,
                               std::array<QString, 4> &flags, std::array<QString, 4> &codes,
                               std::array<QString, 4> &regulations)
{
    flags.fill(QString());
    codes.fill(QString());
    regulations.fill(QString());
    bool result = false;
    WalkSortCodes(owner, table, vbnNumber, [&](TDbfTb &t) {
        result = true;
        const int position = PositionOf(t);
        if (position >= 1 && position <= 4) {
            codes[std::size_t(position - 1)] = PaddedField(t, 2);
            regulations[std::size_t(position - 1)] = PaddedField(t, 3);
        }
        return true;
    });
    for (std::size_t i = 0; i < 4; ++i) {
        flags[i] = ReadsAsOne(regulations[i]) ? QStringLiteral("J") : QStringLiteral("N");
    }
    return result;
}

void GetVbnSortCodeLists(TDbfTb *table, QObject *owner, const QString &vbnNumber, QStringList *codes,
                         QStringList *regulations, QStringList *positions)
{
    if (codes == nullptr || regulations == nullptr || positions == nullptr) {
        return;
    }
    codes->clear();
    regulations->clear();
    positions->clear();
    // One append to each list per record keeps the three lists the same length, so an index refers
    // to the same record in all of them.
    WalkSortCodes(owner, table, vbnNumber, [&](TDbfTb &t) {
        codes->append(PaddedField(t, 2));
        regulations->append(PaddedField(t, 3));
        positions->append(PaddedField(t, 4));
        return true;
    });
}

QString GetVbnSortCodeAtPosition(TDbfTb *table, QObject *owner, const QString &vbnNumber, int position)
{
    QStringList codes, regulations, positions;
    GetVbnSortCodeLists(table, owner, vbnNumber, &codes, &regulations, &positions);
    // Compares the position as a number and takes the first match, so with two records at one
    // position the earlier in index order is returned.
    for (int i = 0; i < codes.size(); ++i) {
        if (std::abs(TextToFloat(positions[i]) - position) < kValueTolerance) {
            return codes[i];
        }
    }
    return QString();
}

QString GetVbnSortCodeField3(TDbfTb *table, const QString &vbnNumber, const QString &code)
{
    if (IsBlank(vbnNumber) || IsBlank(code)) {
        return QString();
    }
    TTableUse use(nullptr, table, TableIdVBNSCD);
    if (!use) {
        return QString();
    }
    const QString key = KeyValueFor(*use.Table(), 1, vbnNumber);
    const QString c = KeyValueFor(*use.Table(), 2, code);
    // Both key parts are needed: the VBN number alone would find the product's first
    // characteristic instead of the requested one.
    if (key.isEmpty() || c.isEmpty() || !use->FindKeyValues(std::array{key, c})) {
        return QString();
    }
    return PaddedField(*use.Table(), 3);
}

bool CheckMandatoryVbnSortCodes(TDbfTb *table, QObject *owner, const QString &vbnNumber, const QStringList *codes,
                                const QStringList *values, QString &missing)
{
    missing.clear();
    if (codes == nullptr || values == nullptr) {
        return true;
    }
    bool result = true;
    WalkSortCodes(owner, table, vbnNumber, [&](TDbfTb &t) {
        // Exactly the number 1: a regulation "1.5" is not mandatory.
        if (TextToFloat(PaddedField(t, 3)) == 1.0) {
            const QString code = PaddedField(t, 2);
            int index = -1;
            for (int i = 0; i < codes->size(); ++i) {
                if (TrimRightSpaces((*codes)[i]).compare(TrimRightSpaces(code), Qt::CaseInsensitive) == 0) {
                    index = i;
                    break;
                }
            }
            // The code must be listed and have a filled value at the same index. With codes
            // {"S01","S02"} and values {"10"}, a mandatory "S02" gives index 1, which lies outside
            // `values`, so it counts as missing.
            result = index >= 0 && index < values->size() && !IsBlank((*values)[index]);
            if (!result) {
                missing = code;
            }
        }
        // Stops the walk at the first missing characteristic, which keeps `missing` and the false
        // result from being overwritten by later records.
        return result;
    });
    return result;
}

QString GetVbnProductGroupDescription(TDbfTb *table, const QString &groupCode)
{
    if (IsBlank(groupCode)) {
        return QString();
    }
    TTableUse use(nullptr, table, TableIdVBNPGRP);
    if (!use) {
        return QString();
    }
    const QString key = KeyValueFor(*use.Table(), 1, groupCode);
    if (key.isEmpty() || !use->FindKeyValues(std::array{key})) {
        return QString();
    }
    return PaddedField(*use.Table(), 2);
}

QString VbnProductReferenceList()
{
    // Pairs of table name and field number; FEORDR appears twice because two of its fields, 6 and
    // 49, are checked.
    return QStringLiteral("ARCHIEF,6,DAGPTY,10,FEORDR,6,FEORDR,49,PROD,2,VBNPOS,1,VBNSCD,1");
}

std::vector<TVbnSortCodeRow> LoadVbnSortCodeRows(TDbfTb *table, const QString &vbnNumber)
{
    std::vector<TVbnSortCodeRow> rows;
    WalkSortCodes(nullptr, table, vbnNumber, [&](TDbfTb &t) {
        rows.push_back({PaddedField(t, 2), PaddedField(t, 3), PaddedField(t, 4)});
        return true;
    });
    return rows;
}

void SaveVbnSortCodeRows(TDbfTb *table, const QString &vbnNumber, const std::vector<TVbnSortCodeRow> &rows,
                         QStringList &loaded)
{
    TTableUse use(nullptr, table, TableIdVBNSCD);
    if (!use || IsBlank(vbnNumber)) {
        return;
    }
    TDbfTb &t = *use.Table();
    const QString number = KeyValueFor(t, 1, vbnNumber);
    if (number.isEmpty()) {
        return;
    }
    // Brings codes to the width of field 2, so that the key searches and the comparisons between
    // `remembered` and `written` see the same text whatever trailing blanks the rows carry.
    auto padded = [&t](const QString &code) {
        return PadRight(TrimRightSpaces(code), std::uint16_t(t.FieldSize(2)), QLatin1Char(' '));
    };
    QStringList remembered;
    for (const QString &code : loaded) {
        remembered.append(padded(code));
    }
    QStringList written;
    for (const TVbnSortCodeRow &row : rows) {
        // A row whose code was cleared is not written, and its old code stays in `remembered`, so
        // the old record is deleted below.
        if (IsBlank(row.code)) {
            continue;
        }
        const QString code = padded(row.code);
        TStrList list;
        list.Put(1, number);
        list.Put(2, code);
        list.Put(3, row.regulation);
        list.Put(4, row.position);
        // Overwriting an existing key avoids a second record for the same characteristic.
        if (t.FindKeyValues(std::array{number, code})) {
            t.SetFieldsFromList(list, t.FieldCount());
        } else {
            t.WriteListToFreeRecord(list, t.FieldCount(), t.KeyMap());
        }
        remembered.removeAll(code);
        if (!written.contains(code)) {
            written.append(code);
        }
    }
    // What is left was loaded but not written. With loaded {A, B} and rows {A, C}, A is
    // overwritten, C is added and only B is blanked.
    for (const QString &code : remembered) {
        if (t.FindKeyValues(std::array{number, code})) {
            t.BlankRecord();
        }
    }
    // The written codes become the baseline for the next save, so a code added now can be deleted
    // then. The early returns above leave `loaded` unchanged.
    loaded = written;
}

void DeleteVbnSortCodes(TDbfTb *table, const QString &vbnNumber)
{
    TTableUse use(nullptr, table, TableIdVBNSCD);
    if (!use || IsBlank(vbnNumber)) {
        return;
    }
    // Only the first key field is given, so the deletion covers all characteristics of the
    // product.
    const QString key[1] = {KeyValueFor(*use.Table(), 1, vbnNumber)};
    if (!key[0].isEmpty()) {
        use->BlankRecordsWithKey(key, use->KeyMap());
    }
}
