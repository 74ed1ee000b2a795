/*
 * Holds one company's batches and their sales as rows in memory, and writes the edited rows back.
 * Loading first collects and sorts keys, then reads each batch with its buyer records, so a batch
 * row stands directly above its sales. Saving depends on that order: going upwards, the sales
 * build the totals and the set of kept sales that their batch row then uses. Dropping a row
 * changes the list alone; its record is blanked at the next save.
 */
#include "offers/day_statement_grid.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "masters/relation.h"
#include "offers/day_statement_details.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <tuple>

namespace {

// The first number counts the key fields that follow. The date key is used with index 3, the other
// keys with index 1.
const TKeyFields kGridLotKey{2, 43, 1};
const TKeyFields kGridLotsByDate{2, 43, 12};
const TKeyFields kBuyersOfLot{2, 12, 1};
const TKeyFields kGridBuyerKey{4, 12, 1, 14, 15};
// The batch's values a buyer row carries.
const int kBuyerRowLotFields[] = {1, 4, 6, 16, 19, 20, 26, 27, 43};

// Gives a value the width GetFieldPadded returns, so the two can be compared directly. In a field
// of 4, "12345" is cut to "1234" and "12" gets two blanks behind it.
QString GridPadded(const TDbfTb &table, int field, const QString &value)
{
    const int width = table.FieldWidth(field);
    return PadRight(value.left(width), std::uint16_t(width), QLatin1Char(' '));
}

// The parts are compared as text, so sequences sort by number only when stored right-aligned: " 9"
// comes before "10", but "9 " would come after it.
struct TLotKey {
    QString letter;
    QString sequence;
    QString company;
    QString batch;
    bool operator<(const TLotKey &other) const
    {
        return std::tie(letter, sequence, company, batch) < std::tie(other.letter, other.sequence, other.company, other.batch);
    }
};

}  // namespace

double TDayStatementGrid::AveragePrice() const
{
    // Sums under half a thousandth count as zero, which also prevents a division by zero. A sum of
    // 100 over 300 pieces gives 0.333.
    if (std::fabs(pieces) < 0.0005 || std::fabs(priceTimesPieces) < 0.0005)
        return 0;
    return std::round(priceTimesPieces / pieces * 1000.0) / 1000.0;
}

const std::vector<int> &DayStatementGridLotFields()
{
    // The save writes this same list back, so a field added here is also overwritten in the table.
    // Sale date 12 is not in it and stays unchanged; totals 11, 13, 15 and 42 are worked out from
    // the sales instead.
    static const std::vector<int> fields = {2,  3,  10, 25, 17, 21, 28, 29, 30, 31, 32, 33, 34, 35, 40, 41,
                                            37, 38, 39, 47, 48, 4,  6,  20, 26, 27, 19, 16, 43, 1};
    return fields;
}

// Gives true also when the limit cut the list short, because the batches that were kept are still
// read with all their sales.
bool LoadDayStatementGrid(TDbfTb &batches, TDbfTb &buyers, TDbfTb *relations, const TDayStatementGridSelection &selection,
                          TDayStatementGrid &grid, int limit)
{
    grid = TDayStatementGrid();
    try {
        // The batches of the period, ordered by letter, sequence, company
        // and batch.
        std::vector<TLotKey> lots;
        {
            TIndexScope scope(batches, 3);
            const QString company = GridPadded(batches, 43, selection.company);
            const QString letter = GridPadded(batches, 2, selection.letterNumber.trimmed().isEmpty()
                                                          ? QString()
                                                          : PadLeft(selection.letterNumber.trimmed(),
                                                                    std::uint16_t(batches.FieldWidth(2)), QLatin1Char('0')));
            const double sequence = TextToFloat(selection.letterSequence);
            const std::array<QString, 2> from{company, selection.fromYmd};
            batches.FindKeyFields(from, kGridLotsByDate);
            // Dates in yyyymmdd form sort as text, and the index runs by company and then date, so
            // the walk can end at the first later date.
            for (; !batches.Eof() && batches.GetFieldPadded(43) == company && batches.GetFieldText(12) <= selection.toYmd;
                 batches.Next()) {
                if (batches.GetFieldText(12) < selection.fromYmd || IsBlank(batches.GetFieldText(1)))
                    continue;
                if (selection.LetterMode() && (batches.GetFieldPadded(2) != letter ||
                                               std::lround(TextToFloat(batches.GetFieldText(3))) != std::lround(sequence)))
                    continue;
                // Tested after the filters, so exactly 10000 matches load unbroken and the next
                // one sets the flag. The batches kept are the first by date, not by letter.
                if (int(lots.size()) >= limit) {
                    grid.broken = true;
                    break;
                }
                lots.push_back({batches.GetFieldPadded(2), batches.GetFieldPadded(3), company, batches.GetFieldPadded(1)});
            }
        }
        std::sort(lots.begin(), lots.end());

        TIndexScope lotScope(batches, 1);
        TIndexScope buyerScope(buyers, 1);
        const int lotFields = batches.FieldCount();
        const int buyerFields = buyers.FieldCount();
        // Rows hold lists that are copied, not moved, when the vector grows:
        // room for a batch row and three sales per batch up front keeps the
        // load linear in the common case.
        grid.rows.reserve(lots.size() * 4);
        for (const TLotKey &key : lots) {
            const std::array<QString, 2> lotKey{key.company, key.batch};
            if (!batches.FindKeyFields(lotKey, kGridLotKey) || batches.GetFieldPadded(1) != key.batch)
                continue;
            grid.rows.emplace_back();
            TDayStatementGridRow &lotRow = grid.rows.back();
            lotRow.batchRow = true;
            batches.ReadRecordToList(lotRow.lot, lotFields);
            // Copied before sales rows are added, because lotRow is no longer valid once the
            // vector has to grow. Fields 1 and 43 must be among them: the save reads a sales row's
            // batch and company from here.
            TStrList carried;
            for (int field : kBuyerRowLotFields)
                carried.Put(field, lotRow.lot.Get(field));
            ++grid.batchCount;
            const std::array<QString, 2> buyerKey { GridPadded(buyers, 12, key.company),
                GridPadded(buyers, 1, key.batch) };
            buyers.FindKeyFields(buyerKey, kBuyersOfLot);
            for (; !buyers.Eof() && buyers.GetFieldPadded(12) == buyerKey[0] && buyers.GetFieldPadded(1) == buyerKey[1];
                 buyers.Next()) {
                grid.rows.emplace_back();
                TDayStatementGridRow &row = grid.rows.back();
                row.lot = carried;
                buyers.ReadRecordToList(row.buyer, buyerFields);
                row.buyerSearchCode = GetRelationSearchCode(relations, buyers.GetFieldText(3));
                // A sale of 10 packages of 20 pieces at 0.25 adds 10, 200 and 50 to the three
                // sums.
                const double packages = TextToFloat(buyers.GetFieldText(8));
                const double pieces = packages * TextToFloat(buyers.GetFieldText(9));
                grid.packages += packages;
                grid.pieces += pieces;
                grid.priceTimesPieces += TextToFloat(buyers.GetFieldText(4)) * pieces;
            }
        }
    } catch (const std::exception &error) {
        grid.loadFailed = true;
        grid.loadError = QString::fromLocal8Bit(error.what());
        return false;
    }
    return true;
}

// The refusal text is set for a batch row only; a row out of range leaves it as it was.
bool DeleteDayStatementGridBuyerRow(TDayStatementGrid &grid, int row, QString *refusal)
{
    if (row < 0 || row >= int(grid.rows.size()))
        return false;
    if (grid.rows[std::size_t(row)].batchRow) {
        if (refusal)
            *refusal = QString::fromLatin1(kDayStatementGridNoBatchDelete);
        return false;
    }
    grid.rows.erase(grid.rows.begin() + row);
    return true;
}

// Records are posted one by one, so those written before an exception stay written.
bool SaveDayStatementGrid(TDbfTb &batches, TDbfTb &buyers, TDayStatementGrid &grid, QString *failure)
{
    if (grid.loadFailed) {
        if (failure)
            *failure = QString::fromLatin1(kDayStatementGridReadOnly);
        return false;
    }
    try {
        TIndexScope lotScope(batches, 1);
        TIndexScope buyerScope(buyers, 1);
        double pieces = 0;
        double packages = 0;
        double turnover = 0;
        QSet<QString> saved;
        for (int i = int(grid.rows.size()) - 1; i >= 0; --i) {
            TDayStatementGridRow &row = grid.rows[std::size_t(i)];
            const QString batch = row.lot.Get(1);
            const QString company = row.lot.Get(43);
            // Sales added up below a row without a batch number must not count for the next batch
            // above.
            if (IsBlank(batch)) {
                pieces = packages = turnover = 0;
                saved.clear();
                continue;
            }
            if (IsBlank(company))
                continue;
            if (!row.batchRow) {
                const QString reference = GridPadded(buyers, 14, row.buyer.Get(14));
                const QString sequence = GridPadded(buyers, 15, row.buyer.Get(15));
                const std::array<QString, 4> key{GridPadded(buyers, 12, company), GridPadded(buyers, 1, batch), reference, sequence};
                // A sale whose record is not found adds nothing to the totals and is not created
                // again.
                if (buyers.FindKeyFields(key, kGridBuyerKey) && buyers.GetFieldPadded(14) == reference &&
                    buyers.GetFieldPadded(15) == sequence && buyers.GetFieldPadded(1) == key[1]) {
                    const double rowPackages = TextToFloat(row.buyer.Get(8));
                    const double perPackage = TextToFloat(row.buyer.Get(9));
                    const double price = TextToFloat(row.buyer.Get(4));
                    // The record gets the rounded amount, the batch total adds the unrounded one:
                    // 3 packages of 7 pieces at 0.333 make 6.993, stored as 6.99, and two such
                    // sales give the batch 13.99.
                    const double rowTurnover = rowPackages * perPackage * price;
                    buyers.EditWithRetry(2000);
                    for (int field : {3, 6, 8, 9, 4})
                        buyers.SetFieldText(field, row.buyer.Get(field));
                    buyers.SetFieldText(5, FormatFixed(rowTurnover, buyers.FieldWidth(5), 2));
                    buyers.Post();
                    packages += rowPackages;
                    pieces += rowPackages * perPackage;
                    turnover += rowTurnover;
                    // Both parts have their full field width, so the joined texts of two different
                    // sales cannot coincide.
                    saved.insert(reference + sequence);
                }
                continue;
            }
            const std::array<QString, 2> lotKey{GridPadded(batches, 43, company), GridPadded(batches, 1, batch)};
            if (batches.FindKeyFields(lotKey, kGridLotKey) && batches.GetFieldPadded(1) == lotKey[1]) {
                batches.EditWithRetry(2000);
                for (int field : DayStatementGridLotFields())
                    batches.SetFieldText(field, row.lot.Get(field));
                batches.SetFieldText(11, FormatFixed(pieces, batches.FieldWidth(11), 0));
                batches.SetFieldText(13, FormatFixed(packages, batches.FieldWidth(13), 0));
                batches.SetFieldText(15, FormatFixed(turnover, batches.FieldWidth(15), 2));
                batches.SetFieldText(42, OwnAveragePriceText(turnover, pieces, batches.FieldWidth(42)));
                batches.Post();
                // The sales removed from the grid.
                const std::array<QString, 2> buyerKey{GridPadded(buyers, 12, company), GridPadded(buyers, 1, batch)};
                buyers.FindKeyFields(buyerKey, TKeyFields{2, 12, 1});
                // When no sales row of the batch was saved, the set is empty and all its buyer
                // records are blanked.
                while (!buyers.Eof() && buyers.GetFieldPadded(12) == buyerKey[0] && buyers.GetFieldPadded(1) == buyerKey[1]) {
                    if (!saved.contains(buyers.GetFieldPadded(14) + buyers.GetFieldPadded(15))) {
                        // A blanked record must leave the batch's key range, or this loop would
                        // not end. The walk starts again at the first record rather than stepping
                        // on from the blanked one.
                        buyers.BlankRecord();
                        buyers.FindKeyFields(buyerKey, TKeyFields{2, 12, 1});
                        continue;
                    }
                    buyers.Next();
                }
            }
            // Also needed when the batch record was not found, or its sales would count for the
            // batch above it.
            pieces = packages = turnover = 0;
            saved.clear();
        }
    } catch (const std::exception &error) {
        if (failure)
            *failure = QString::fromLocal8Bit(error.what());
        return false;
    }
    return true;
}
