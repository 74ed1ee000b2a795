#pragma once

// The day-statement batches handed to other programs, and the small batch
// routines by which the rest of the program asks the day-statement tables
// about a delivery note (letter).
//
// Export files, both in the company's import/export folder (BEDRF 67) and
// only ever appended to: "DAGAFSCHRIFT-PARTIJEN.TXT", one line per batch,
// and "DAGAFSCHRIFT-KOOPJES.TXT", one line per buyer record of a batch.
// Plain Windows-1252 text, CR LF, no header, no separators. Every text
// field is written as stored, padded to its field width; the numbers the
// layout formats are right-aligned in the stated width with the stated
// decimals, rounded half away from zero. Every line keeps its fixed width:
// a batch with a number wider than its column is not exported but reported
// (see WriteDayStatementExportLines).
//
// Batch line (DAGPTY field numbers; "w" = the field's width):
//   2 letter (w), 3 version (w), 6 auction (w), 20 location (w),
//   12 sale date yyyymmdd (w), 5 sale time (w), 10 VBN product (w),
//   17 packaging (w), 47 carts (w), 48 loose shelves (w),
//   42 own average price (8, 3 dec.), 14 auction average price (8, 3 dec.),
//   19 final (w), 27 difference code (w), 49 transaction date as yyyymmdd (8),
//   36 registration code (4, 0 dec.), the sort characteristics (60),
//   8 grower's administration number (w), 24 grower relation (w),
//   1 batch number (w).
// The sort characteristics are ten pairs of code (left in 3) and value
// (right in 3): the batch's own codes 1-4 with values 1-4 (DAGPTY 28-35,
// also when blank), then the batch's DAGSCD records in index order whose
// code is not blank and not listed yet; missing pairs are spaces.
//
// Buyer line (DAGBUY field numbers unless said otherwise):
//   DAGPTY 2, 3, 6, 20 (w), 6 administration number (w),
//   9 pieces per package (4, 0 dec.), 8 packages (6, 0 dec.),
//   price per piece 5 / (8 x 9) (8, 3 dec., 0 when the product is 0),
//   DAGPTY 19 (w), 2 transaction number (6, 0 dec.), 14 EDI reference (w),
//   15 its sequence (4, 0 dec.), 16 to 22 (w), DAGPTY 1 (w).
//
// While a file is open it lies under a work name (edi/fixed_width_file.h);
// closing puts it back.
//
// Batch walks use DAGPTY index 7 (company, letter, version, sale date, VBN
// product, batch number); the letter is compared as stored (zero-padded),
// the version right-aligned. "Within 60 days" means that the whole number
// of days between two yyyymmdd dates lies between -60 and 60. Key lists
// hold batch number + company, each padded to its DAGPTY width.
//
// Routines that take a table use the caller's open table (its index is
// given back afterwards) or, given none, open it themselves; a table that
// cannot be opened gives false or an empty list.
//
// Window thread only.

#include "core/lists.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class TDbfTb;
class TFileVVLen;

inline constexpr const char *kDayStatementBatchesFile = "DAGAFSCHRIFT-PARTIJEN.TXT";
inline constexpr const char *kDayStatementBuyersFile = "DAGAFSCHRIFT-KOOPJES.TXT";
inline constexpr const char *kNoValidExportFolder = "Geen geldige exportmap gevonden.";
inline constexpr const char *kDayStatementExportFailed =
    "Export mislukt. Exportbestanden konden niet worden gemaakt of geopend.";

// How often, and how far apart, a busy export file is tried. The program
// uses 5 tries 2 seconds apart; tests shorten the wait.
struct TExportFileRetry {
    int attempts = 5;
    int waitMs = 2000;
};
void SetDayStatementExportRetry(const TExportFileRetry &retry);
TExportFileRetry DayStatementExportRetry();

// Opens both export files of the current company for appending. A blank or
// missing import/export folder shows "Geen geldige exportmap gevonden." and
// touches no file. A file that cannot be opened after its tries gives false;
// the other one is then closed again, so a caller never writes half a pair.
// `companies` is an open BEDRF or none.
bool OpenDayStatementExportFiles(TDbfTb *companies, TFileVVLen &batchesFile, TFileVVLen &buyersFile);

// The 60-character sort-characteristics text of the batch (DAGSCD open). A
// code or value longer than its 3 places is named in `problems` (when given).
QString DayStatementSortText(TDbfTb &sortings, const TStrList &batch, QStringList *problems = nullptr);
// The batch line of a batch record (the padded DAGPTY fields by number) and
// the buyer line of a DAGBUY record that stands current. A number that
// needs more places than its column has is named in `problems` (when
// given); such a line does not keep its fixed width and must not go out.
QString DayStatementBatchLine(const TStrList &batch, const QString &sortText, QStringList *problems = nullptr);
QString DayStatementBuyerLine(const TStrList &batch, const TDbfTb &buyers, QStringList *problems = nullptr);

// "Partij %1 van aanvoerbrief %2 is niet geexporteerd: %3." with the batch
// number, the letter and what did not fit.
inline constexpr const char *kDayStatementLotNotExported = "Partij %1 van aanvoerbrief %2 is niet geexporteerd: %3.";

// Appends the batch's line and one line per buyer record (DAGBUY index 1
// from company, batch number), true; or, when a number of any of these
// lines does not fit its column, writes none of them, reports the batch
// with kDayStatementLotNotExported in the message log and gives false.
// Throws on a write error.
bool WriteDayStatementExportLines(TDbfTb &sortings, TDbfTb &buyers, TFileVVLen &batchesFile,
                                  TFileVVLen &buyersFile, const TStrList &batch);

// The company's batches sold between the two yyyymmdd dates, both
// included (DAGPTY index 6), into the two lists; their number. Stops when
// *abort becomes true.
int CollectDayStatementLotsOfPeriod(TDbfTb &lots, const QString &company, QStringList &batchNumbers,
                                    QStringList &companies, const QString &fromYmd, const QString &toYmd,
                                    const bool *abort = nullptr);

// The export job of the question window: both files for the current
// company's batches of the period (date texts, "dd-mm-yy"). Shows progress,
// stops between batches on a cancel or *abort; a batch gone meanwhile is
// skipped. False with "Export mislukt. ..." in the message log when the
// files could not be opened or the tables not be read; the batches
// exported go to `exported`.
bool ExportDayStatementFiles(const QString &dateFrom, const QString &dateTo, bool *abort = nullptr,
                             int *exported = nullptr);

// ---- batch routines ----------------------------------------------------------------

// Calls `visit` on every batch of the company with the letter (and, when
// given, the version) in index 7 order until it answers false; the table
// stands on the batch. Nothing for a blank letter. False when the table
// cannot be had.
bool ForEachDayStatementLotOfLetter(TDbfTb *lots, const QString &company, const QString &letterNumber,
                                    const QString *version, const std::function<bool(TDbfTb &)> &visit);

// True when the company has a batch of the delivery-note number.
bool DayStatementLotsExist(TDbfTb *lots, const QString &company, const QString &letterNumber);
// Writes the mark into field 26 of every batch of the company with the
// number (all versions); the number of batches marked.
int MarkDayStatementLots(TDbfTb *lots, const QString &company, const QString &letterNumber, const QString &mark);

// For every item the delivery-note number at character a + c + 1 (1-based)
// with length d; blank ones are skipped. True when every such number has
// batches of the company and all of them carry mark "J".
bool AllDayStatementLotsApproved(TDbfTb *lots, const QString &company, int a, int c, const QStringList &items,
                                 int d);

// What FindDayStatementLot reads of the last batch it took.
struct TDayStatementLotFacts {
    std::array<QString, 4> sortValues;  // 32-35
    QString registrationCode;           // 36
    QString quality;                    // 21
    QString packaging;                  // 17
    QString vbnProduct;                 // 10
    QString carts;                      // 47
    QString looseShelves;               // 48
    QString cartType;                   // 45
};

// The batches of (company, number, version) sold within 60 days of the
// date: their keys into `keys` (emptied first) and the facts of the last of
// them into `facts`, which stays as it was when none was taken. True when
// any was taken.
bool FindDayStatementLot(TDbfTb *lots, const QString &company, const QString &letterNumber,
                         const QString &version, const QString &ymd, QStringList &keys,
                         TDayStatementLotFacts &facts);

// The keys of the batches of (company, number, version) at the auction
// centre (auction code + location, DAGPTY 6 + 20) sold within 60 days of the
// date; true when any.
bool ListDayStatementLots(TDbfTb *lots, const QString &company, const QString &letterNumber, QStringList &keys,
                          const QString &auctionCentre, const QString &ymd, const QString &version);

// One item per buyer record of the keyed batches: buyer relation (DAGBUY 3)
// + packages x pieces per package in 8 with 1 decimal + turnover (DAGBUY 5).
// Key items are the batch number in `batchWidth` then the company in
// `companyWidth`.
void CollectDayStatementBuyers(TDbfTb *buyers, const QStringList &keys, QStringList &items, int companyWidth,
                               int batchWidth);

// Removes every batch of the current company sold up to and including the
// date (a date text), with its buyer, sort-characteristic and crop records.
// Shows progress and stops between batches on a cancel or *abort. The number
// of batches removed; -1 when it failed, with the reason in the message log
// (what was removed before stays removed).
int DeleteDayStatementsUpToDate(const QString &dateText, bool *abort = nullptr);

// True when the whole number of days between two yyyymmdd dates lies
// between -60 and 60; false when either is no date.
bool WithinSixtyDays(const QString &ymd1, const QString &ymd2);
