/*
 * Loads, edits and saves the detail rows that belong to one day statement batch: its buyers,
 * sortings and crops. Buyer and crop loads also return the keys they found; the save writes the
 * rows still present and then blanks the records whose loaded key was not written again. That save
 * therefore needs the key list of the load, or of the previous successful save, which replaces it.
 * Sortings need no such list, because they are renumbered from 1 and the tail is blanked. Loads
 * and saves turn an exception into false and do not undo records already written, while the
 * blanking and crop link functions let it through.
 */
#include "offers/day_statement_details.h"

#include "core/general/text_functions.h"
#include "core/message_logger.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/locks_counters.h"
#include "masters/relation.h"

#include <array>
#include <cmath>
#include <exception>

namespace {

// DAGBUY
constexpr int kBuyBatch = 1;
constexpr int kBuyRelation = 3;
constexpr int kBuyAdmin = 6;
constexpr int kBuyLine = 10;
constexpr int kBuySaleYmd = 11;
constexpr int kBuyCompany = 12;
constexpr int kBuyLocation = 13;
constexpr int kBuyReference = 14;
constexpr int kBuySequence = 15;
// The first number is the count and the field numbers follow, which is why the save reads
// kBuyerKey[i + 1]. The field order must stay equal to the order in which BuyerKey joins its
// parts.
const TKeyFields kBuyerKey{4, kBuyCompany, kBuyBatch, kBuyReference, kBuySequence};
// The leading part of kBuyerKey, used to walk the buyers of one batch as a consecutive range.
const TKeyFields kBuyersOfBatch{2, kBuyCompany, kBuyBatch};
// DAGSCD
constexpr int kScdBatch = 1;
constexpr int kScdCode = 2;
constexpr int kScdLine = 4;
// There is no company in this key, so sortings are found by batch number alone, unlike buyers and
// crops.
const TKeyFields kSortingLine{2, kScdBatch, kScdLine};
// DAGTLT
constexpr int kTltBatch = 1;
constexpr int kTltCrop = 2;
constexpr int kTltPieces = 3;
constexpr int kTltAmount = 4;
constexpr int kTltCompany = 5;
const TKeyFields kCropKey{3, kTltCompany, kTltBatch, kTltCrop};
const TKeyFields kCropBatch{2, kTltCompany, kTltBatch};
// DAGPTY
const TKeyFields kLotsByDate{2, 43, 12};

// Cuts and pads to the field width so the result can be compared directly with GetFieldPadded:
// "AB" for a field of 5 becomes "AB" plus three blanks. An unpadded value would end the walks over
// a batch at the first record.
QString DetailPadded(const TDbfTb &table, int field, const QString &value)
{
    const int width = table.FieldWidth(field);
    return PadRight(value.left(width), std::uint16_t(width), QLatin1Char(' '));
}

// Rounds to the nearest whole number, halves away from zero (12.5 becomes 13), and formats without
// decimals at the field width.
QString DetailWhole(const TDbfTb &table, int field, double value)
{
    return FormatFixed(std::round(value), table.FieldWidth(field), 0);
}

// A number field of a key: right-aligned, blank stays blank.
QString KeyNumber(const TDbfTb &table, int field, const QString &value)
{
    return IsBlank(value) ? QString(table.FieldWidth(field), QLatin1Char(' ')) : DetailWhole(table, field, TextToFloat(value));
}

// Joins the four key fields at fixed width without separators, so the text can be cut apart again
// by field widths. Grid rows and table records pass through the same formatting, which makes their
// keys comparable as text.
QString BuyerKey(const TDbfTb &buyers, const TStrList &row)
{
    return DetailPadded(buyers, kBuyCompany, row.Get(kBuyCompany)) + DetailPadded(buyers, kBuyBatch, row.Get(kBuyBatch))
        + DetailPadded(buyers, kBuyReference, row.Get(kBuyReference))
        + KeyNumber(buyers, kBuySequence, row.Get(kBuySequence));
}

// Returns false so that a catch block can report and leave in one statement; a null `failure`
// drops the text.
bool Fail(QString *failure, const std::exception &error)
{
    if (failure)
        *failure = QString::fromLocal8Bit(error.what());
    return false;
}

}  // namespace

// The values are passed by position, so this order must follow the order in which TDayStatementLot
// takes them.
TDayStatementLot TDayStatementLot::FromFields(const TStrList &fields)
{
    return {fields.Get(43), fields.Get(1), fields.Get(6), fields.Get(12), fields.Get(20)};
}

// Lets go of the locks under this prefix before taking the new one, so a window moving to another
// batch does not keep the previous one locked. The number is trimmed because a padded and an
// unpadded form must give the same lock name. Only the result of the acquire is returned.
bool LockDayStatementDetails(int windowId, const char *prefix, const QString &batchNumber)
{
    const QString text = QString::fromLatin1(prefix);
    LockTableItem(windowId, text, kLockReleasePrefix, false);
    return LockTableItem(windowId, text + batchNumber.trimmed(), kLockAcquire, true);
}

// ---- buyers --------------------------------------------------------------------------

QString OwnAveragePriceText(double turnover, double pieces, int width)
{
    // With practically no pieces there is no average, and an empty text is given instead of a
    // division by zero. Negative totals still get a price.
    if (std::fabs(pieces) < 0.001)
        return QString();
    // For example, a turnover of 125.50 over 500 pieces gives 0.251.
    return FormatFixed(turnover / pieces, width, 3);
}

// Shifts the totals by the difference between the accepted and the edited row, without adding up
// all rows again. Accepted 10 x 50 at 0.20 and edited 12 x 50 at 0.20 adds 2 packages, 100 pieces
// and 20.00 turnover. The caller must treat the edited figures as accepted afterwards, or the next
// call counts the same change twice.
double RecalculateBuyerRow(const TBuyerRowFigures &accepted, const TBuyerRowFigures &edited,
                           TDayStatementLotTotals &totals, int priceWidth)
{
    const double oldTurnover = accepted.packages * accepted.perPackage * accepted.price;
    const double newTurnover = std::round(edited.packages * edited.perPackage * edited.price * 100.0) / 100.0;
    totals.pieces += edited.packages * edited.perPackage - accepted.packages * accepted.perPackage;
    totals.packages += edited.packages - accepted.packages;
    // Rounding the running total to cents at every change keeps floating-point remainders from
    // piling up over many edits.
    totals.turnover = std::round((totals.turnover + edited.packages * edited.perPackage * edited.price - oldTurnover) *
                                 100.0) /
                      100.0;
    totals.ownAveragePrice = OwnAveragePriceText(totals.turnover, totals.pieces, priceWidth);
    return newTurnover;
}

// A blank number skips the lookup but ends the same way as an unknown one: a message when there is
// a logger, and an empty result.
QString BuyerOfAdminNumber(TDbfTb *relations, const QString &auctionCode, const QString &adminNumber)
{
    const QString relation = IsBlank(adminNumber) ? QString()
                                                  : FindRelationByAdminNumber(relations, adminNumber, auctionCode, QString());
    if (IsBlank(relation) && TheMessageLogger)
        TheMessageLogger->AddMessage(QString::fromLatin1(kUnknownBuyerAtAuction));
    return relation.trimmed().isEmpty() ? QString() : relation;
}

bool LoadDayStatementBuyerRows(TDbfTb &buyers, TDbfTb *relations, const TDayStatementLot &lot,
                               std::vector<TStrList> &rows, QStringList &loadedKeys)
{
    rows.clear();
    loadedKeys.clear();
    try {
        TIndexScope scope(buyers, 1);
        const std::array<QString, 2> key{DetailPadded(buyers, kBuyCompany, lot.company), DetailPadded(buyers, kBuyBatch, lot.batchNumber)};
        // The search result is not needed: the loop condition itself tests whether the record
        // belongs to the batch, so a batch without buyers gives no rows.
        buyers.FindKeyFields(key, kBuyersOfBatch);
        for (; !buyers.Eof() && buyers.GetFieldPadded(kBuyCompany) == key[0] && buyers.GetFieldPadded(kBuyBatch) == key[1];
             buyers.Next()) {
            TStrList row;
            buyers.ReadRecordToList(row, buyers.FieldCount());
            // The relation name goes one position past the table's own fields. The save passes
            // only the field count, so this extra value stays out of the table.
            row.Put(buyers.FieldCount() + 1, GetRelationName(relations, buyers.GetFieldText(kBuyRelation)));
            loadedKeys << BuyerKey(buyers, row);
            rows.push_back(std::move(row));
        }
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

bool SaveDayStatementBuyerRows(TDbfTb &buyers, const TDayStatementLot &lot, std::vector<TStrList> &rows,
                               QStringList &loadedKeys, QString *failure)
{
    try {
        TIndexScope scope(buyers, 1);
        const int count = buyers.FieldCount();
        // The highest reference sequence of the batch, in the table and in
        // the rows: a hand-added row takes the next.
        long sequence = 0;
        const std::array<QString, 2> batchKey{DetailPadded(buyers, kBuyCompany, lot.company),
                                              DetailPadded(buyers, kBuyBatch, lot.batchNumber)};
        // The table is scanned as well as the rows, so a new row does not take the number of a
        // record that was removed from the grid but is still in the table.
        buyers.FindKeyFields(batchKey, kBuyersOfBatch);
        for (; !buyers.Eof() && buyers.GetFieldPadded(kBuyCompany) == batchKey[0] &&
               buyers.GetFieldPadded(kBuyBatch) == batchKey[1];
             buyers.Next())
            sequence = std::max(sequence, std::lround(TextToFloat(buyers.GetFieldText(kBuySequence))));
        for (const TStrList &row : rows)
            sequence = std::max(sequence, std::lround(TextToFloat(row.Get(kBuySequence))));

        QStringList written;
        int line = 0;
        for (TStrList &row : rows) {
            // A row with neither relation nor admin number is not written and takes no line
            // number. If it was loaded earlier, its key stays in loadedKeys and its record is
            // blanked below.
            if (IsBlank(row.Get(kBuyRelation)) && IsBlank(row.Get(kBuyAdmin)))
                continue;
            ++line;
            row.Put(kBuyBatch, batchKey[1]);
            row.Put(kBuyCompany, batchKey[0]);
            row.Put(kBuySaleYmd, lot.saleYmd);
            if (IsBlank(row.Get(kBuyLocation)))
                row.Put(kBuyLocation, lot.location);
            if (IsBlank(row.Get(kBuyLine)))
                row.Put(kBuyLine, DetailWhole(buyers, kBuyLine, line));
            // Only a row with both parts blank gets a number: with 7 as the highest, the first new
            // row gets 8 and the next 9. Without it, such rows would share one key.
            if (IsBlank(row.Get(kBuyReference)) && IsBlank(row.Get(kBuySequence)))
                row.Put(kBuySequence, DetailWhole(buyers, kBuySequence, double(++sequence)));
            row.Put(kBuyReference, DetailPadded(buyers, kBuyReference, row.Get(kBuyReference)));
            row.Put(kBuySequence, KeyNumber(buyers, kBuySequence, row.Get(kBuySequence)));
            buyers.SaveListByKey(row, count, kBuyerKey);
            const QString key = BuyerKey(buyers, row);
            written << key;
            // What remains in loadedKeys after this loop is what must go. A row whose reference
            // was changed is written under its new key, and its old key remains here to be
            // blanked.
            loadedKeys.removeAll(key);
        }
        // Rows taken out of the grid.
        for (const QString &key : loadedKeys) {
            // Cuts the joined key back into its four search values by the same widths BuyerKey
            // used.
            int at = 0;
            std::array<QString, 4> values;
            for (int i = 0; i < 4; ++i) {
                const int width = buyers.FieldWidth(kBuyerKey[i + 1]);
                values[std::size_t(i)] = key.mid(at, width);
                at += width;
            }
            // The record found is read back and its whole key compared before blanking, so a
            // search that ends on another record does no damage.
            if (buyers.FindKeyFields(values, kBuyerKey) && BuyerKey(buyers, [&] {
                    TStrList current;
                    buyers.ReadRecordToList(current, count);
                    return current;
                }()) == key)
                buyers.BlankRecord();
        }
        loadedKeys = written;
    } catch (const std::exception &error) {
        return Fail(failure, error);
    }
    return true;
}

// ---- sortings ------------------------------------------------------------------------

bool LoadDayStatementSortingRows(TDbfTb &sortings, const QString &batchNumber, std::vector<TStrList> &rows)
{
    rows.clear();
    try {
        TIndexScope scope(sortings, 2);
        const std::array<QString, 1> key{DetailPadded(sortings, kScdBatch, batchNumber)};
        sortings.FindKeyFields(key, TKeyFields{1, kScdBatch});
        for (; !sortings.Eof() && sortings.GetFieldPadded(kScdBatch) == key[0]; sortings.Next()) {
            TStrList row;
            sortings.ReadRecordToList(row, sortings.FieldCount());
            rows.push_back(std::move(row));
        }
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

bool SaveDayStatementSortingRows(TDbfTb &sortings, const QString &batchNumber, std::vector<TStrList> &rows,
                                 QString *failure)
{
    try {
        TIndexScope scope(sortings, 2);
        const int count = sortings.FieldCount();
        const QString batch = DetailPadded(sortings, kScdBatch, batchNumber);
        int line = 0;
        for (TStrList &row : rows) {
            if (IsBlank(row.Get(kScdCode)))
                continue;
            ++line;
            row.Put(kScdBatch, batch);
            row.Put(kScdLine, DetailWhole(sortings, kScdLine, line));
            const std::array<QString, 2> key{batch, row.Get(kScdLine)};
            if (sortings.FindKeyFields(key, kSortingLine) && sortings.GetFieldPadded(kScdBatch) == key[0] &&
                sortings.GetFieldPadded(kScdLine) == key[1]) {
                sortings.EditWithRetry(2000);
                sortings.SetFieldsFromList(row, count);
            } else {
                sortings.WriteListToFreeRecord(row, count, kSortingLine);
            }
        }
        // The lines beyond the last one written.
        const std::array<QString, 2> beyond{batch, DetailWhole(sortings, kScdLine, line + 1)};
        // Searches again after each blanking instead of stepping on, since blanking changes the
        // key of the current record. The loop relies on a search for a missing line ending at the
        // next higher one.
        for (sortings.FindKeyFields(beyond, kSortingLine);
             !sortings.Eof() && sortings.GetFieldPadded(kScdBatch) == batch &&
             TextToFloat(sortings.GetFieldText(kScdLine)) > line;
             sortings.FindKeyFields(beyond, kSortingLine))
            sortings.BlankRecord();
    } catch (const std::exception &error) {
        return Fail(failure, error);
    }
    return true;
}

// ---- crops ---------------------------------------------------------------------------

bool LoadDayStatementCropRows(TDbfTb &crops, const TDayStatementLot &lot, std::vector<TStrList> &rows,
                              QStringList &loadedCodes)
{
    rows.clear();
    loadedCodes.clear();
    try {
        TIndexScope scope(crops, 1);
        const std::array<QString, 2> key{DetailPadded(crops, kTltCompany, lot.company), DetailPadded(crops, kTltBatch, lot.batchNumber)};
        crops.FindKeyFields(key, kCropBatch);
        for (; !crops.Eof() && crops.GetFieldPadded(kTltCompany) == key[0] && crops.GetFieldPadded(kTltBatch) == key[1];
             crops.Next()) {
            TStrList row;
            crops.ReadRecordToList(row, crops.FieldCount());
            // Kept at padded width, because the save compares these codes as text with the padded
            // codes it writes.
            loadedCodes << crops.GetFieldPadded(kTltCrop);
            rows.push_back(std::move(row));
        }
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

// The crop code is part of the key, so changing a row from one crop to another writes a new
// record, and the loaded code that is no longer among the saved ones is blanked afterwards.
bool SaveDayStatementCropRows(TDbfTb &crops, const TDayStatementLot &lot, std::vector<TStrList> &rows,
                              QStringList &loadedCodes, QString *failure)
{
    try {
        TIndexScope scope(crops, 1);
        const QString company = DetailPadded(crops, kTltCompany, lot.company);
        const QString batch = DetailPadded(crops, kTltBatch, lot.batchNumber);
        QStringList saved;
        for (TStrList &row : rows) {
            if (IsBlank(row.Get(kTltCrop)))
                continue;
            row.Put(kTltBatch, batch);
            row.Put(kTltCompany, company);
            row.Put(kTltCrop, DetailPadded(crops, kTltCrop, row.Get(kTltCrop)));
            crops.SaveListByKey(row, crops.FieldCount(), kCropKey);
            saved << row.Get(kTltCrop);
        }
        for (const QString &code : loadedCodes) {
            if (saved.contains(code))
                continue;
            const std::array<QString, 3> key{company, batch, code};
            if (crops.FindKeyFields(key, kCropKey) && crops.GetFieldPadded(kTltCrop) == code &&
                crops.GetFieldPadded(kTltBatch) == batch && crops.GetFieldPadded(kTltCompany) == company)
                crops.BlankRecord();
        }
        loadedCodes = saved;
    } catch (const std::exception &error) {
        return Fail(failure, error);
    }
    return true;
}

// A null table is skipped, so a caller can blank just some of the three kinds.
void BlankDayStatementDetails(TDbfTb *buyers, TDbfTb *sortings, TDbfTb *crops, const TDayStatementLot &lot)
{
    if (buyers) {
        const std::array<QString, 2> key{DetailPadded(*buyers, kBuyCompany, lot.company), DetailPadded(*buyers, kBuyBatch, lot.batchNumber)};
        buyers->BlankRecordsWithKey(key, kBuyersOfBatch);
    }
    if (sortings) {
        const std::array<QString, 1> key{DetailPadded(*sortings, kScdBatch, lot.batchNumber)};
        sortings->BlankRecordsWithKey(key, TKeyFields{1, kScdBatch});
    }
    if (crops) {
        const std::array<QString, 2> key{DetailPadded(*crops, kTltCompany, lot.company), DetailPadded(*crops, kTltBatch, lot.batchNumber)};
        crops->BlankRecordsWithKey(key, kCropBatch);
    }
}

// ---- the crop links job --------------------------------------------------------------

int LinkDayStatementLotsToCrop(TDbfTb &batches, TDbfTb &crops, const QString &company, const QString &fromYmd,
                               const QString &toYmd, const QString &product, const QString &crop)
{
    if (IsBlank(product) || IsBlank(crop))
        return 0;
    TIndexScope batchScope(batches, 6);
    TIndexScope cropScope(crops, 1);
    const QString companyKey = DetailPadded(batches, 43, company);
    const std::array<QString, 2> from{companyKey, fromYmd};
    int written = 0;
    batches.FindKeyFields(from, kLotsByDate);
    // The dates are compared as text, which follows the calendar for year-month-day digits of
    // equal length. The walk can stop at the first later date because the records come in company
    // and date order.
    for (; !batches.Eof() && batches.GetFieldPadded(43) == companyKey && batches.GetFieldText(12) <= toYmd;
         batches.Next()) {
        if (batches.GetFieldText(12) < fromYmd || batches.GetFieldText(25).trimmed() != product.trimmed())
            continue;
        const QString batch = batches.GetFieldPadded(1);
        const std::array<QString, 2> cropKey { DetailPadded(crops, kTltCompany, company),
            DetailPadded(crops, kTltBatch, batch) };
        crops.FindKeyFields(cropKey, kCropBatch);
        // A batch that already has a crop record is left alone, so an existing split is kept and
        // running the job again adds nothing to it.
        if (!crops.Eof() && crops.GetFieldPadded(kTltCompany) == cropKey[0] && crops.GetFieldPadded(kTltBatch) == cropKey[1])
            continue;
        TStrList record;
        record.Put(kTltBatch, batch);
        record.Put(kTltCrop, DetailPadded(crops, kTltCrop, crop));
        // The new record assigns the batch's full pieces and amount to this one crop.
        record.Put(kTltPieces, DetailWhole(crops, kTltPieces, TextToFloat(batches.GetFieldText(11))));
        record.Put(kTltAmount, FormatFixed(TextToFloat(batches.GetFieldText(15)), crops.FieldWidth(kTltAmount), 2));
        record.Put(kTltCompany, cropKey[0]);
        crops.SaveListByKey(record, crops.FieldCount(), kCropKey);
        ++written;
    }
    return written;
}
