/*
 * Reads and writes cultivations, their phases and their product links by key search, on the
 * caller's table or on one that TTableUse supplies. Keys and compared values are padded to the
 * field width first, because PaddedField returns a field with its trailing spaces. The grid
 * routines work in pairs: loading fills loadedKeys, and saving needs that same list to find the
 * records whose row is gone, after which it holds the keys just written. The count rules touch no
 * table; they move pieces between plain numbers and rely on a remembered value that the caller
 * keeps between calls.
 */
#include "products/cultivations.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/table_registry.h"
#include "products/product.h"
#include "products/table_use_p.h"

#include <cmath>

using namespace products_internal;
namespace pf = product_fields;

namespace {

double Number(const TDbfTb &t, int field) { return TextToFloat(PaddedField(t, field)); }

// Trailing spaces go first, so a value that already carries padding from a wider field does not
// end up too wide. The result can be compared with PaddedField directly.
QString PaddedTo(const TDbfTb &t, int field, const QString &text)
{
    return PadRight(TrimRightSpaces(text), std::uint16_t(t.FieldSize(field)), QLatin1Char(' '));
}

// On success the cursor stands on the cultivation, and callers read or edit the current record
// straight after. A code for which KeyValueFor gives no key counts as not found, without a search.
bool FindCultivation(TDbfTb &t, const QString &code)
{
    const QString key = KeyValueFor(t, 1, code);
    return !key.isEmpty() && t.FindKeyValues(std::array{key});
}

void ShowCountRefusal(const QString &text) { ShowGlyphMessage(3, text, QStringList(), 5); }

const QString kMoreThanStock = QStringLiteral("U verhoogt de verkoop met meer dan nog op voorraad is.");

// Calls `visit` on every record whose leading key parts are the values.
template <typename Visit>
void WalkLeading(TDbfTb &t, const QStringList &leading, Visit visit)
{
    // The walk follows the index selected at this moment, so a caller that needs another index
    // sets it beforehand. Next continues from the cursor: the visitor may edit other fields, but
    // must not move the cursor or change a leading key field, or the walk loses its place.
    for (bool found = SeekLeading(t, leading); found && MatchesLeading(t, leading); t.Next()) {
        visit(t);
    }
}

} // namespace

// Searches the exact start date and otherwise steps back to the phase before it. With phases from
// 20240101 and 20240301 and the date 20240215 the search stops at 20240301, which is later, so
// Prior leads to 20240101 and its surface is returned. This counts on a missed search leaving the
// cursor at the next higher key.
double GetCultivationPhaseAtDate(TDbfTb *table, const QString &code, const QString &ymd)
{
    if (IsBlank(code)) {
        return 0;
    }
    TTableUse use(nullptr, table, TableIdTLTFASE);
    if (!use) {
        return 0;
    }
    TDbfTb &t = *use.Table();
    const QString company = PaddedTo(t, 1, CurrentCompanyNumber);
    const QString cultivation = PaddedTo(t, 2, code);
    const QString date = PaddedTo(t, 5, ymd);
    // After a search past the end the cursor is put on the last record;
    // the engine may still report the end there.
    bool onRecord = true;
    // Checked again after a move, since the neighbouring index entry can belong to another
    // cultivation or company.
    auto ours = [&] {
        return onRecord && !t.IsEmpty() && PaddedField(t, 1) == company && PaddedField(t, 2) == cultivation;
    };
    t.FindKeyValues(std::array{company, cultivation, date});
    // Past the end no key sorts after the one sought, so the cultivation's latest phase, if it has
    // one, can only be the last record.
    if (t.Eof()) {
        t.Last();
        onRecord = !t.IsEmpty();
    } else if (!ours()) {
        // The next higher key belongs to another cultivation; the phase in force is then the entry
        // just before it.
        t.Prior();
    }
    if (!ours()) {
        return 0;
    }
    // Texts of the form "yyyymmdd" sort like the dates they stand for, so a plain text comparison
    // is enough.
    if (PaddedField(t, 5) > date) {
        t.Prior();
        if (!t.Bof() && ours() && PaddedField(t, 5) <= date) {
            return Number(t, 4);
        }
        return 0;
    }
    return Number(t, 4);
}

// Zero pieces are refused before the record is touched, because they divide the revenue: 100 over
// 8 pieces puts 12.50 in field 16.
void SetCultivationRevenue(TDbfTb *table, const QString &code, double pieces, double revenue)
{
    TTableUse use(nullptr, table, TableIdTEELT);
    if (!use || !IsNonZero(pieces) || !FindCultivation(*use.Table(), code)) {
        return;
    }
    TDbfTb &t = *use.Table();
    t.EditWithRetry(4000);
    t.SetFieldText(15, DecimalsFor(t, 15, revenue, 2));
    t.SetFieldText(16, DecimalsFor(t, 16, revenue / pieces, 2));
    t.Post();
}

void GetCultivationDescription(TDbfTb *table, const QString &code, QString &text)
{
    // Cleared before the table is opened, so a failed open also gives an empty text and not the
    // caller's previous one.
    text.clear();
    TTableUse use(nullptr, table, TableIdTEELT);
    if (use && FindCultivation(*use.Table(), code)) {
        text = PaddedField(*use.Table(), 20);
    }
}

void GetCultivationSearchFlag(TDbfTb *table, const QString &code, QString &text)
{
    text.clear();
    TTableUse use(nullptr, table, TableIdTEELT);
    if (use && FindCultivation(*use.Table(), code)) {
        text = PaddedField(*use.Table(), 25);
    }
}

// The sums are set to zero even when the result is false. A code listed twice counts twice.
// Rounding comes before adding: 2.4 and 2.4 give 4, not 5.
bool SumCultivationCounts(QObject *owner, TDbfTb *table, const QStringList &codes, double &planted, double &stock,
                          double &sold)
{
    planted = stock = sold = 0;
    TTableUse use(owner, table, TableIdTEELT);
    if (!use) {
        return false;
    }
    bool any = false;
    for (const QString &code : codes) {
        if (!FindCultivation(*use.Table(), code)) {
            continue;
        }
        any = true;
        planted += double(RoundToInteger(Number(*use.Table(), 2)));
        stock += double(RoundToInteger(Number(*use.Table(), 3)));
        sold += double(RoundToInteger(Number(*use.Table(), 4)));
    }
    return any;
}

// A sale comes in as a negative change: minus 10 on stock 100 and sold 20 gives 90 and 30. An
// unknown cultivation does not end the booking, the linked products are still handled. The result
// is true on every path, so it does not tell a caller what was booked.
bool BookCultivationStock(TDbfTb *products, TDbfTb *cultivations, TDbfTb *links, const QString &code, double change)
{
    if (std::abs(change) < kValueTolerance) {
        return true;
    }
    {
        TTableUse use(nullptr, cultivations, TableIdTEELT);
        if (use && FindCultivation(*use.Table(), code)) {
            TDbfTb &t = *use.Table();
            // Read once the record is held: a booking another workstation
            // posted while this one waited stays in the figures.
            t.EditWithRetry(3000);
            const double stock = Number(t, 3) + change;
            const double sold = Number(t, 4) - change;
            t.SetFieldText(3, WholeNumberFor(t, 3, stock));
            t.SetFieldText(4, WholeNumberFor(t, 4, sold));
            t.Post();
        }
    }
    TTableUse linkUse(nullptr, links, TableIdPRDTLT);
    TTableUse productUse(nullptr, products, TableIdPROD);
    if (!linkUse || !productUse) {
        return true;
    }
    TDbfTb &l = *linkUse.Table();
    TDbfTb &p = *productUse.Table();
    l.SetIndexNr(2);
    const QString cultivation = KeyValueFor(l, 2, code);
    if (cultivation.isEmpty()) {
        return true;
    }
    // The links are gathered before any product is booked, so waiting for a product record does
    // not happen in the middle of the walk.
    QStringList linked;
    WalkLeading(l, {cultivation}, [&](TDbfTb &t) { linked.append(PaddedField(t, 1)); });
    for (const QString &product : linked) {
        const QString key = KeyValueFor(p, pf::kNumber, product);
        if (key.isEmpty() || !p.FindKeyValues(std::array{key}) ||
            TrimBoth(PaddedField(p, pf::kKeepsStock)) != QStringLiteral("J")) {
            continue;
        }
        p.EditWithRetry(3000);
        // Read only after EditWithRetry, for the same reason as the cultivation's figures above.
        const double stock = Number(p, pf::kStock) + change;
        p.SetFieldText(pf::kStock, WholeNumberFor(p, pf::kStock, stock));
        p.Post();
        // With minimum 50 and stock 55 a change of minus 10 gives 45 and a message. Stock exactly
        // at the minimum reports too, and so does each further lowering below it; a product with
        // component lines is left out.
        if (Number(p, pf::kMinimumStock) >= stock && change < 0 && !(Number(p, pf::kComponentLines) > 0) &&
            TheMessageLogger != nullptr) {
            TheMessageLogger->AddMessage(QStringLiteral("Minimale voorraad van Product ") + TrimBoth(product) +
                                         QStringLiteral(" - ") + TrimBoth(PaddedField(p, pf::kDescription)) +
                                         QStringLiteral(" is of wordt bereikt!"));
        }
    }
    return true;
}

bool CheckCultivationStock(const TCultivationCounts &counts)
{
    // With 100 planted, stock 60, sold 30 and lost 15 make 105 and are refused; a total of exactly
    // 100 passes.
    if (counts.planted >= counts.stock + counts.sold + counts.lost) {
        return true;
    }
    ShowCountRefusal(QStringLiteral("Dit aantal kan niet groter zijn dan het aantal geplant."));
    return false;
}

// Only the difference from the last booked sold count is moved. With remembered 50, new 65 and
// stock 20, 15 pieces leave the stock and 5 remain; new 45 would put 5 back. A refusal returns
// before any count is changed.
QString ApplyCultivationSoldChange(TCultivationCounts &counts, double newSold, double &remembered, bool toStock)
{
    const double d = newSold - remembered;
    // Nothing is moved here and remembered keeps its value, so the next difference is still
    // measured from the last count that was booked.
    if (std::abs(d) < kValueTolerance) {
        counts.sold = newSold;
        return QString();
    }
    if (toStock) {
        if (d > counts.stock) {
            ShowCountRefusal(kMoreThanStock);
            return kMoreThanStock;
        }
        counts.stock -= d;
    } else {
        if (counts.lost < d) {
            const QString text = QStringLiteral("U verlaagt de uitval met meer dan uitgevallen is.");
            ShowCountRefusal(text);
            return text;
        }
        counts.lost -= d;
    }
    counts.sold = newSold;
    remembered = newSold;
    return QString();
}

// Raising the lost count takes pieces from stock, lowering it returns them: remembered 8, new 5
// and stock 20 give a difference of minus 3 and stock 23.
QString ApplyCultivationLostChange(TCultivationCounts &counts, double newLost, double &remembered)
{
    const double d = newLost - remembered;
    if (counts.stock < d) {
        ShowCountRefusal(kMoreThanStock);
        return kMoreThanStock;
    }
    counts.stock -= d;
    counts.lost = newLost;
    remembered = newLost;
    return QString();
}

std::vector<TCultivationPhaseRow> LoadCultivationPhases(TDbfTb *table, const QString &company, const QString &code,
                                                        QStringList &loadedKeys)
{
    std::vector<TCultivationPhaseRow> rows;
    // Emptied before the checks, so that a later save cannot delete by the keys of a cultivation
    // loaded earlier.
    loadedKeys.clear();
    TTableUse use(nullptr, table, TableIdTLTFASE);
    if (!use || IsBlank(code)) {
        return rows;
    }
    TDbfTb &t = *use.Table();
    WalkLeading(t, {PaddedTo(t, 1, company), PaddedTo(t, 2, code)}, [&](TDbfTb &r) {
        rows.push_back({PaddedField(r, 3), PaddedField(r, 4)});
        loadedKeys.append(PaddedField(r, 5));
    });
    return rows;
}

// Rows are matched with records by start date, not by position. Moving a phase from 20240101 to
// 20240115 writes a record for the new date, while the old key stays in remembered and its record
// is blanked at the end.
void SaveCultivationPhases(TDbfTb *table, const QString &company, const QString &code,
                           const std::vector<TCultivationPhaseRow> &rows, QStringList &loadedKeys)
{
    TTableUse use(nullptr, table, TableIdTLTFASE);
    if (!use || IsBlank(code)) {
        return;
    }
    TDbfTb &t = *use.Table();
    const QString c = PaddedTo(t, 1, company);
    const QString cultivation = PaddedTo(t, 2, code);
    QStringList remembered = loadedKeys;
    QStringList written;
    for (const TCultivationPhaseRow &row : rows) {
        // A skipped row leaves its loaded key in remembered, so emptying the surface of a loaded
        // phase deletes its record.
        if (IsBlank(row.surface)) {
            continue;
        }
        QString date = row.startDate;
        // A phase without a valid start date has no place in the order of
        // phases; the grid refuses such a date, so it is never written.
        if (IsBlank(date) || !NormalizeDateText(date)) {
            continue;
        }
        const QString ymd = DateTextToYmd(date);
        TStrList list;
        list.Put(1, c);
        list.Put(2, cultivation);
        list.Put(3, date);
        list.Put(4, row.surface);
        list.Put(5, ymd);
        // A second row with the same date finds the record of the first and overwrites it.
        if (t.FindKeyValues(std::array{c, cultivation, ymd})) {
            t.SetFieldsFromList(list, t.FieldCount());
        } else {
            t.WriteListToFreeRecord(list, t.FieldCount(), t.KeyMap());
        }
        remembered.removeAll(ymd);
        if (!written.contains(ymd)) {
            written.append(ymd);
        }
    }
    for (const QString &ymd : remembered) {
        if (t.FindKeyValues(std::array{c, cultivation, PaddedTo(t, 5, ymd)})) {
            t.BlankRecord();
        }
    }
    loadedKeys = written;
}

void DeleteCultivationPhases(TDbfTb *table, const QString &company, const QString &code)
{
    TTableUse use(nullptr, table, TableIdTLTFASE);
    if (!use || IsBlank(code)) {
        return;
    }
    // Two of the three parts of index 1 are given, so the phases match whatever their date.
    const QString key[2] = {PaddedTo(*use.Table(), 1, company), PaddedTo(*use.Table(), 2, code)};
    use->BlankRecordsWithKey(key, use->KeyMap());
}

bool ListProductCultivations(QObject *owner, TDbfTb *table, const QString &product, QString &registrationCode,
                             QStringList &codes)
{
    codes.clear();
    registrationCode.clear();
    TTableUse use(owner, table, TableIdPRDTLT);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    const QString key = KeyValueFor(t, 1, product);
    if (key.isEmpty()) {
        return false;
    }
    // Links with codes A, A give A. Codes A, B, A give an empty result: B clears it, and because
    // taken stays set the last A is not adopted again. A blank code after A clears it as well.
    bool taken = false;
    WalkLeading(t, {key}, [&](TDbfTb &r) {
        codes.append(PaddedField(r, 2));
        const QString code = PaddedField(r, 3);
        if (TrimRightSpaces(code) != TrimRightSpaces(registrationCode)) {
            if (taken) {
                registrationCode.clear();
            } else {
                registrationCode = code;
                taken = true;
            }
        }
    });
    return !codes.isEmpty();
}

void UpdateCultivationLinks(QObject *owner, TDbfTb *table, const QString &code, const QString &searchFlag)
{
    TTableUse use(owner, table, TableIdPRDTLT);
    if (!use) {
        return;
    }
    TDbfTb &t = *use.Table();
    t.SetIndexNr(2);
    const QString key = KeyValueFor(t, 2, code);
    if (key.isEmpty()) {
        return;
    }
    const QString flag = TrimBoth(searchFlag).left(t.FieldSize(4));
    // Fields 4 and 5 are no part of index 2, so editing them does not disturb the walk.
    WalkLeading(t, {key}, [&](TDbfTb &r) {
        r.EditWithRetry(3000);
        r.SetFieldText(4, flag);
        // The flag is padded so that the product number starts at a fixed place: with a width of
        // 5, flag AB and product 123 give "AB   123".
        r.SetFieldText(5, PadRight(flag, std::uint16_t(r.FieldSize(4)), QLatin1Char(' ')) + PaddedField(r, 1));
        r.Post();
    });
}

std::vector<TProductCultivationRow> LoadProductCultivationRows(TDbfTb *table, const QString &product,
                                                               QStringList &loadedKeys)
{
    std::vector<TProductCultivationRow> rows;
    loadedKeys.clear();
    TTableUse use(nullptr, table, TableIdPRDTLT);
    if (!use) {
        return rows;
    }
    const QString key = KeyValueFor(*use.Table(), 1, product);
    if (key.isEmpty()) {
        return rows;
    }
    WalkLeading(*use.Table(), {key}, [&](TDbfTb &r) {
        rows.push_back({PaddedField(r, 2), PaddedField(r, 3)});
        // Both parts keep their padding, which lets the save cut the key apart again by field
        // width.
        loadedKeys.append(PaddedField(r, 2) + PaddedField(r, 3));
    });
    return rows;
}

void SaveProductCultivationRows(TDbfTb *table, TDbfTb *cultivations, const QString &product,
                                const std::vector<TProductCultivationRow> &rows, QStringList &loadedKeys)
{
    TTableUse use(nullptr, table, TableIdPRDTLT);
    if (!use) {
        return;
    }
    TDbfTb &t = *use.Table();
    const QString number = KeyValueFor(t, 1, product);
    if (number.isEmpty()) {
        return;
    }
    const int codeWidth = t.FieldSize(2);
    const int regWidth = t.FieldSize(3);
    QStringList remembered = loadedKeys;
    QStringList written;
    for (const TProductCultivationRow &row : rows) {
        if (IsBlank(row.code)) {
            continue;
        }
        // The same padded and cut text serves as search key, as field content and as half of the
        // loaded key; the three must agree to the character.
        const QString code = PaddedTo(t, 2, row.code).left(codeWidth);
        const QString reg = PaddedTo(t, 3, row.registrationCode).left(regWidth);
        QString flag;
        GetCultivationSearchFlag(cultivations, code, flag);
        flag = TrimBoth(flag).left(t.FieldSize(4));
        TStrList list;
        list.Put(1, number);
        list.Put(2, code);
        list.Put(3, reg);
        list.Put(4, flag);
        list.Put(5, PadRight(flag, std::uint16_t(t.FieldSize(4)), QLatin1Char(' ')) + number);
        if (t.FindKeyValues(std::array{number, code, reg})) {
            t.SetFieldsFromList(list, t.FieldCount());
        } else {
            t.WriteListToFreeRecord(list, t.FieldCount(), t.KeyMap());
        }
        remembered.removeAll(code + reg);
        if (!written.contains(code + reg)) {
            written.append(code + reg);
        }
    }
    for (const QString &key : remembered) {
        // With a code width of 4 the key "T1  R7" splits into "T1  " and "R7", and each part is
        // padded again for the search.
        const QString code = PadRight(key.left(codeWidth), std::uint16_t(codeWidth), QLatin1Char(' '));
        const QString reg = PadRight(key.mid(codeWidth, regWidth), std::uint16_t(regWidth), QLatin1Char(' '));
        if (t.FindKeyValues(std::array{number, code, reg})) {
            t.BlankRecord();
        }
    }
    loadedKeys = written;
}

void DeleteProductCultivations(TDbfTb *table, const QString &product)
{
    TTableUse use(nullptr, table, TableIdPRDTLT);
    if (!use) {
        return;
    }
    const QString key[1] = {KeyValueFor(*use.Table(), 1, product)};
    if (!key[0].isEmpty()) {
        use->BlankRecordsWithKey(key, use->KeyMap());
    }
}
