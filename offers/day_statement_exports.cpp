/*
 * Exports the day-statement batches of a period, with their buyer rows, to two fixed-width text
 * files, and finds, marks, checks, lists and deletes batches. An export first opens the tables and
 * both files, then collects the batch keys of the period, and then reads each batch again by key
 * into a list from which its lines are built and written. The routines that start from a letter
 * number share one walk over the batch table, which calls a visitor for each matching record.
 * Searches and comparisons work on key values padded the way the table stores them, so a value
 * from outside must be padded before it is used. The retry setting for busy files is shared by all
 * exports in the process.
 */
#include "offers/day_statement_exports.h"

#include "core/general/date_functions.h"
#include "core/general/file_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "edi/fixed_width_file.h"
#include "masters/company.h"
#include "offers/day_statement_details.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <cmath>
#include <functional>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

// DAGPTY
constexpr int kExportLotNumber = 1;
constexpr int kExportLetter = 2;
constexpr int kExportVersion = 3;
constexpr int kExportSaleTime = 5;
constexpr int kExportAuction = 6;
constexpr int kExportGrowerAdmin = 8;
constexpr int kExportVbn = 10;
constexpr int kExportSaleYmd = 12;
constexpr int kExportAuctionPrice = 14;
constexpr int kExportPackaging = 17;
constexpr int kExportFinal = 19;
constexpr int kExportLocation = 20;
constexpr int kExportQuality = 21;
constexpr int kExportGrowerRelation = 24;
constexpr int kExportMark = 26;
constexpr int kExportDifference = 27;
// Sort codes are read as this field plus 0 to 3 (28 to 31) and their values as 32 to 35, so code k
// and value k belong together and both runs of fields must stay consecutive.
constexpr int kExportFirstSortCode = 28;
constexpr int kExportFirstSortValue = 32;
constexpr int kExportRegistration = 36;
constexpr int kExportOwnPrice = 42;
constexpr int kExportCompany = 43;
constexpr int kExportCartType = 45;
constexpr int kExportCarts = 47;
constexpr int kExportShelves = 48;
constexpr int kExportTransactionDate = 49;
constexpr int kExportLotsByDate = 3;      // company, sale date, auction
constexpr int kExportLotsByProduct = 6;   // company, sale date, own product, batch
constexpr int kExportLotsByLetter = 7;    // company, letter, version, sale date, VBN, batch
// The first number is the count of key fields, followed by the field numbers. The array of values
// handed to the search must have the same count and the same order.
const TKeyFields kExportCompanyKey{1, kExportCompany};
const TKeyFields kExportCompanyDateKey{2, kExportCompany, kExportSaleYmd};
const TKeyFields kExportLetterKey{2, kExportCompany, kExportLetter};
const TKeyFields kExportLetterVersionKey{3, kExportCompany, kExportLetter, kExportVersion};
const TKeyFields kExportLotKey{2, kExportCompany, kExportLotNumber};

// DAGBUY
constexpr int kExportBuyLot = 1;
constexpr int kExportBuyTransaction = 2;
constexpr int kExportBuyRelation = 3;
constexpr int kExportBuyTurnover = 5;
constexpr int kExportBuyAdmin = 6;
constexpr int kExportBuyPackages = 8;
constexpr int kExportBuyPerPackage = 9;
constexpr int kExportBuyCompany = 12;
constexpr int kExportBuyReference = 14;
constexpr int kExportBuySequence = 15;
// Company comes before batch here, the reverse of the items LotKeyItem makes.
const TKeyFields kExportBuyLotKey{2, kExportBuyCompany, kExportBuyLot};

// DAGSCD
constexpr int kExportScdLot = 1;
constexpr int kExportScdCode = 2;
constexpr int kExportScdValue = 3;

// Ten pairs of a three-place code and a three-place value make 10 x 6 = 60 characters, so this
// count and the text width below must change together.
constexpr int kExportSortPairs = 10;
constexpr int kExportSortTextWidth = 60;

// The reference gives access to one static setting, so what the setter assigns holds for each
// later export until it is set again.
TExportFileRetry &Retry()
{
    static TExportFileRetry retry;
    return retry;
}

// Numbers in the tables are compared right-aligned: "7" in width 3 becomes two blanks and "7".
// Text that is already too long comes back uncut.
QString ExportRightIn(const QString &text, int width)
{
    const QString trimmed = text.trimmed();
    return trimmed.size() >= width ? trimmed : trimmed.rightJustified(width, QLatin1Char(' '));
}

// The letter as DAGPTY stores it: zero-padded in its width.
QString StoredLetter(const TDbfTb &lots, const QString &letter)
{
    // With a field width of 4, letter "12" becomes "0012". An empty letter would become all zeros,
    // which is why the walk over a letter tests for blank first.
    return letter.trimmed().rightJustified(lots.FieldSize(kExportLetter), QLatin1Char('0'));
}

// Unlike the letter, the version is filled up with blanks, so the two helpers cannot be exchanged.
QString StoredVersion(const TDbfTb &lots, const QString &version)
{
    return ExportRightIn(version, lots.FieldSize(kExportVersion));
}

QString ExportNumber(double value, int width, int decimals)
{
    return FormatFixed(value, width, decimals);
}

// A number of an export line in its width. One that needs more places is
// named in `problems` (when given): written as it is it would push every
// later column of the fixed-width line out of place.
QString Fitted(double value, int width, int decimals, const char *name, QStringList *problems)
{
    // The full text is returned even when it is too long, so a caller that passes `problems` must
    // drop the line once the list is not empty. With width 8 and 3 decimals, 9999.999 still fits
    // and 10000 does not.
    const QString text = ExportNumber(value, width, decimals);
    if (text.size() > width && problems != nullptr)
        problems->append(u"%1 %2 past niet in %3 posities"_s.arg(QString::fromUtf8(name), text.trimmed()).arg(width));
    return text;
}

// A blank field counts as 0, so empty prices and amounts go out as a formatted zero and keep their
// column filled.
double ExportValue(const QString &text) { return IsBlank(text) ? 0.0 : TextToFloat(text); }

// Text that is not a full yyyyMMdd date gives an invalid QDate, which callers have to test before
// they calculate with it.
QDate YmdDate(const QString &ymd) { return QDate::fromString(ymd.trimmed(), u"yyyyMMdd"_s); }

void ExportLog(const QString &text, bool show = false)
{
    if (TheMessageLogger)
        TheMessageLogger->AddMessage(text, QStringList(), show, show ? 10 : 0);
}

// Waits between two tries of a busy file, letting the window breathe.
void WaitBetweenTries(int ms)
{
    QElapsedTimer timer;
    timer.start();
    // Sleeping at most 50 ms at a time keeps the window responsive: a wait of 120 ms becomes about
    // 50, 50 and 20. The lower bound of 1 matters because handling events can use up the remaining
    // time, and a negative rest must not reach msleep. Other window code can run during this wait.
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents();
        QThread::msleep(std::min<qint64>(50, std::max<qint64>(1, ms - timer.elapsed())));
    }
}

bool OpenWithRetry(TFileVVLen &file, const QString &folder, const QString &name)
{
    // The setting is copied, so a change made while events are handled during a wait does not
    // affect the tries already under way. At least one try is made even when the setting says 0,
    // and a file that stays busy costs about attempts times waitMs.
    const TExportFileRetry retry = Retry();
    for (int attempt = 1; attempt <= std::max(1, retry.attempts); ++attempt) {
        if (file.Open(folder, name))
            return true;
        WaitBetweenTries(retry.waitMs);
    }
    return false;
}

QString LotKeyItem(const TDbfTb &lots)
{
    // Both parts keep their full field width without a separator. CollectDayStatementBuyers cuts
    // the item apart again by those widths, batch first, so the order and padding here are a
    // contract with it.
    return lots.GetFieldPadded(kExportLotNumber) + lots.GetFieldPadded(kExportCompany);
}

}  // namespace

void SetDayStatementExportRetry(const TExportFileRetry &retry) { Retry() = retry; }

TExportFileRetry DayStatementExportRetry() { return Retry(); }

bool WithinSixtyDays(const QString &ymd1, const QString &ymd2)
{
    const QDate a = YmdDate(ymd1);
    const QDate b = YmdDate(ymd2);
    // An unreadable date on either side counts as not within the period, so a batch without a sale
    // date never matches.
    if (!a.isValid() || !b.isValid())
        return false;
    // The difference is signed and both limits are included, so the order of the dates does not
    // matter: 20240101 and 20240301 are 60 days apart and match, 20240302 is one day too many.
    const qint64 days = a.daysTo(b);
    return days >= -60 && days <= 60;
}

bool ForEachDayStatementLotOfLetter(TDbfTb *callerLots, const QString &company, const QString &letter,
                                    const QString *version, const std::function<bool(TDbfTb &)> &visit)
{
    // A blank letter has no batches, which is not a failure. False is kept for a table that could
    // not be used, so a caller that needs to know whether something was found must note it in its
    // visitor.
    if (IsBlank(letter))
        return true;
    table_use::TTableUse use(QCoreApplication::instance(), callerLots, TableIdDAGPTY);
    if (!use)
        return false;
    TDbfTb &lots = *use.Table();
    lots.SetIndexNr(kExportLotsByLetter);
    const QString paddedCompany = ExportRightIn(company, lots.FieldSize(kExportCompany));
    const QString paddedLetter = StoredLetter(lots, letter);
    const QString paddedVersion = version ? StoredVersion(lots, *version) : QString();
    bool found = false;
    // The version is the third field of the index, so leaving it out gives a shorter key that
    // still finds the first batch of the letter, and the walk then passes through all its
    // versions.
    if (version) {
        const QString key[3] = {paddedCompany, paddedLetter, paddedVersion};
        found = lots.FindKeyFields(key, kExportLetterVersionKey);
    } else {
        const QString key[2] = {paddedCompany, paddedLetter};
        found = lots.FindKeyFields(key, kExportLetterKey);
    }
    // Matching records are adjacent in the index, so the first one with another company, letter or
    // version ends the walk. The visitor receives the table on the current record and must leave
    // it there, without changing index fields, because Next continues from that position.
    for (; found && !lots.Eof(); lots.Next()) {
        if (lots.GetFieldPadded(kExportCompany) != paddedCompany || lots.GetFieldPadded(kExportLetter) != paddedLetter)
            break;
        if (version && lots.GetFieldPadded(kExportVersion) != paddedVersion)
            break;
        // A visitor returns false to stop early, for instance when the first batch already answers
        // its question.
        if (!visit(lots))
            break;
    }
    return true;
}

// ---- export ----------------------------------------------------------------------------

bool OpenDayStatementExportFiles(TDbfTb *companies, TFileVVLen &batchesFile, TFileVVLen &buyersFile)
{
    const QString folder = GetCompanyImportExportDir(companies, CurrentCompanyNumber).trimmed();
    // The empty name needs its own test, because a QDir made from an empty path stands for the
    // current directory, which would pass the exists test.
    if (folder.isEmpty() || !QDir(folder).exists()) {
        ShowGlyphMessage(2, QString::fromUtf8(kNoValidExportFolder), QStringList(), 5);
        return false;
    }
    // Both files must be open before a line is written, so an export cannot start with a batches
    // file that has no buyers file beside it.
    if (!OpenWithRetry(batchesFile, folder, QString::fromLatin1(kDayStatementBatchesFile)))
        return false;
    if (!OpenWithRetry(buyersFile, folder, QString::fromLatin1(kDayStatementBuyersFile))) {
        // Nothing was written yet: the batches file goes back as it was.
        batchesFile.Close();
        return false;
    }
    return true;
}

QString DayStatementSortText(TDbfTb &sortings, const TStrList &batch, QStringList *problems)
{
    QStringList codes;
    QStringList values;
    for (int k = 0; k < 4; ++k) {
        // Blank codes are added too, so the four codes of the batch keep their own places and the
        // extra codes start at the fifth pair.
        codes << batch.Get(kExportFirstSortCode + k);
        values << batch.Get(kExportFirstSortValue + k);
    }
    const QString lot = batch.Get(kExportLotNumber);
    if (!IsBlank(lot)) {
        TIndexScope scope(sortings, 1);
        // The batch number is left-aligned in its field, unlike the company number, and both the
        // search and the end test compare that padded form.
        const QString paddedLot = PadRight(lot.trimmed(), std::uint16_t(sortings.FieldSize(kExportScdLot)), u' ');
        const QString key[1] = {paddedLot};
        bool found = sortings.FindKeyFields(key, TKeyFields{1, kExportScdLot});
        for (; found && !sortings.Eof() && sortings.GetFieldPadded(kExportScdLot) == paddedLot; sortings.Next()) {
            const QString code = sortings.GetFieldText(kExportScdCode).trimmed();
            if (code.isEmpty())
                continue;
            // A code that is already in the list is skipped, so the value on the batch itself wins
            // over one in the sorting records, and of two records with the same code the first one
            // counts.
            bool listed = false;
            for (const QString &c : codes)
                listed = listed || c.trimmed() == code;
            if (listed)
                continue;
            codes << code;
            values << sortings.GetFieldText(kExportScdValue);
        }
    }
    QString text;
    // Places without a pair are filled with six blanks, so the text has its full width even for a
    // batch without sortings.
    for (int k = 0; k < kExportSortPairs; ++k) {
        const QString code = k < codes.size() ? codes[k].trimmed() : QString();
        const QString value = k < values.size() ? values[k].trimmed() : QString();
        // Each half keeps its three places, so the columns after it hold;
        // what is longer would be cut into another code or value.
        if (problems != nullptr && code.size() > 3)
            problems->append(u"de sorteercode %1 past niet in 3 posities"_s.arg(code));
        if (problems != nullptr && value.size() > 3)
            problems->append(u"de sorteerwaarde %1 past niet in 3 posities"_s.arg(value));
        // The code is left-aligned and the value right-aligned: "A1" with "5" becomes "A1   5".
        // Both are cut at three places, so without a `problems` list an oversized one is shortened
        // without notice.
        text += code.leftJustified(3, u' ', true) + value.rightJustified(3, u' ', true);
    }
    return text.leftJustified(kExportSortTextWidth, u' ', true);
}

QString DayStatementBatchLine(const TStrList &batch, const QString &sortText, QStringList *problems)
{
    const QString transaction = batch.Get(kExportTransactionDate).trimmed();
    // A missing date becomes eight blanks, the width of a yyyymmdd date, so the columns after it
    // stay in place.
    const QString transactionYmd =
        transaction.isEmpty() || IsNoDate(TextToDate(transaction)) ? QString(8, u' ') : DateTextToYmd(transaction);
    // The order of these parts is the layout of the file. Fields taken straight from `batch` are
    // not padded here, so the list must hold them in their full table width.
    return batch.Get(kExportLetter) + batch.Get(kExportVersion) + batch.Get(kExportAuction) + batch.Get(kExportLocation)
        + batch.Get(kExportSaleYmd) + batch.Get(kExportSaleTime) + batch.Get(kExportVbn) + batch.Get(kExportPackaging)
        + batch.Get(kExportCarts) + batch.Get(kExportShelves)
        + Fitted(ExportValue(batch.Get(kExportOwnPrice)), 8, 3, "de eigen gemiddelde prijs", problems)
        + Fitted(ExportValue(batch.Get(kExportAuctionPrice)), 8, 3, "de gemiddelde prijs", problems)
        + batch.Get(kExportFinal) + batch.Get(kExportDifference) + transactionYmd
        + Fitted(ExportValue(batch.Get(kExportRegistration)), 4, 0, "de registratiecode", problems) + sortText
        + batch.Get(kExportGrowerAdmin) + batch.Get(kExportGrowerRelation) + batch.Get(kExportLotNumber);
}

QString DayStatementBuyerLine(const TStrList &batch, const TDbfTb &buyers, QStringList *problems)
{
    // The buyer values come from the record `buyers` stands on, so the caller must have positioned
    // the table. The batch values come from the list.
    const double packages = ExportValue(buyers.GetFieldText(kExportBuyPackages));
    const double perPackage = ExportValue(buyers.GetFieldText(kExportBuyPerPackage));
    const double pieces = packages * perPackage;
    // The price is worked out from the turnover: 10 packages of 50 with a turnover of 125.00 are
    // 500 pieces at 0.250. A row without pieces gets price 0 instead of a division by zero.
    const double price = IsZeroValue(pieces) ? 0.0 : ExportValue(buyers.GetFieldText(kExportBuyTurnover)) / pieces;
    QString line = batch.Get(kExportLetter) + batch.Get(kExportVersion) + batch.Get(kExportAuction)
        + batch.Get(kExportLocation) + buyers.GetFieldPadded(kExportBuyAdmin)
        + Fitted(perPackage, 4, 0, "het aantal stuks per fust", problems)
        + Fitted(packages, 6, 0, "het aantal fust", problems) + Fitted(price, 8, 3, "de prijs per stuk", problems)
        + batch.Get(kExportFinal)
        + Fitted(ExportValue(buyers.GetFieldText(kExportBuyTransaction)), 6, 0, "het transactienummer", problems)
        + buyers.GetFieldPadded(kExportBuyReference)
        + Fitted(
            ExportValue(buyers.GetFieldText(kExportBuySequence)), 4, 0, "de regel bij de EDI-referentie", problems);
    // Fields 16 to 22 go out unchanged in field order, each in its stored width.
    for (int n = 16; n <= 22; ++n)
        line += buyers.GetFieldPadded(n);
    return line + batch.Get(kExportLotNumber);
}

bool WriteDayStatementExportLines(TDbfTb &sortings, TDbfTb &buyers, TFileVVLen &batchesFile,
                                  TFileVVLen &buyersFile, const TStrList &batch)
{
    // Every line of the batch is made before one is written: a batch goes
    // out whole or not at all.
    QStringList problems;
    // The sort text and the batch line report into the same list as the buyer lines below, so one
    // value that does not fit anywhere holds back the whole batch.
    const QString batchLine =
        DayStatementBatchLine(batch, DayStatementSortText(sortings, batch, &problems), &problems);
    QStringList buyerLines;
    {
        TIndexScope scope(buyers, 1);
        const QString company = ExportRightIn(batch.Get(kExportCompany), buyers.FieldSize(kExportBuyCompany));
        const QString lot =
            PadRight(batch.Get(kExportLotNumber).trimmed(), std::uint16_t(buyers.FieldSize(kExportBuyLot)), u' ');
        const QString key[2] = {company, lot};
        bool found = buyers.FindKeyFields(key, kExportBuyLotKey);
        // A batch without buyer records passes through here with no buyer lines and still gets its
        // line in the batches file.
        for (; found && !buyers.Eof(); buyers.Next()) {
            if (buyers.GetFieldPadded(kExportBuyCompany) != company || buyers.GetFieldPadded(kExportBuyLot) != lot)
                break;
            buyerLines << DayStatementBuyerLine(batch, buyers, &problems);
        }
    }
    if (!problems.isEmpty()) {
        // Several buyer rows can report the same value, and the message should name it once.
        problems.removeDuplicates();
        ExportLog(QString::fromUtf8(kDayStatementLotNotExported)
                .arg(batch.Get(kExportLotNumber).trimmed(), batch.Get(kExportLetter).trimmed(), problems.join(u"; "_s)),
            true);
        // False means that nothing of this batch was written, so the caller can leave it out of
        // its count and go on with the next one.
        return false;
    }
    batchesFile.WriteLine(batchLine);
    for (const QString &line : buyerLines)
        buyersFile.WriteLine(line);
    return true;
}

int CollectDayStatementLotsOfPeriod(TDbfTb &lots, const QString &company, QStringList &batchNumbers,
                                    QStringList &companies, const QString &fromYmd, const QString &toYmd,
                                    const bool *abort)
{
    TIndexScope scope(lots, kExportLotsByProduct);
    const QString paddedCompany = ExportRightIn(company, lots.FieldSize(kExportCompany));
    const QString key[2] = {paddedCompany, fromYmd.trimmed()};
    // The result is ignored on purpose, since the period may start on a day without batches. The
    // walk begins where the search leaves the table, and the date tests in the loop decide which
    // records count.
    lots.FindKeyFields(key, kExportCompanyDateKey);
    int count = 0;
    for (; !lots.Eof() && !(abort && *abort); lots.Next()) {
        if (lots.GetFieldPadded(kExportCompany) != paddedCompany)
            break;
        const QString ymd = lots.GetFieldText(kExportSaleYmd).trimmed();
        // Dates in yyyymmdd form sort as text in calendar order, and the index runs by sale date
        // within the company, so the first later date ends the walk.
        if (ymd > toYmd.trimmed())
            break;
        if (ymd < fromYmd.trimmed())
            continue;
        // Number and company are added in step and the lists are not cleared here. A caller that
        // uses the returned count as an index, as the export does, must pass empty lists.
        batchNumbers << lots.GetFieldPadded(kExportLotNumber);
        companies << lots.GetFieldPadded(kExportCompany);
        ++count;
    }
    return count;
}

bool ExportDayStatementFiles(const QString &dateFrom, const QString &dateTo, bool *abort, int *exported)
{
    if (exported)
        *exported = 0;
    const QString fromYmd = DateTextToYmd(dateFrom);
    const QString toYmd = DateTextToYmd(dateTo);
    TDbList tables;
    if (!OpenDbfTbls(QCoreApplication::instance(),
                     {TTableSpec(TableIdBEDRF), TTableSpec(TableIdDAGPTY), TTableSpec(TableIdDAGBUY),
                      TTableSpec(TableIdDAGSCD)},
                     false, tables)) {
        ExportLog(QString::fromUtf8(kDayStatementExportFailed), true);
        return false;
    }
    TDbfTb &lots = *tables.GetTable(TableIdDAGPTY);
    TDbfTb &buyers = *tables.GetTable(TableIdDAGBUY);
    TDbfTb &sortings = *tables.GetTable(TableIdDAGSCD);
    TFileVVLen batchesFile(nullptr, kFileVVLenExport);
    TFileVVLen buyersFile(nullptr, kFileVVLenExport);
    if (!OpenDayStatementExportFiles(tables.GetTable(TableIdBEDRF), batchesFile, buyersFile)) {
        ExportLog(QString::fromUtf8(kDayStatementExportFailed), true);
        return false;
    }
    // The result tells whether the run went through without an exception. It stays true after a
    // cancel and when batches were held back because a value did not fit, so `exported` is what
    // tells how many batches went out.
    bool ok = true;
    try {
        QStringList numbers;
        QStringList companies;
        // Collecting the keys first gives the progress window its total and frees the batch table
        // from the period walk, so each batch can be looked up under index 1.
        const int count =
            CollectDayStatementLotsOfPeriod(lots, CurrentCompanyNumber, numbers, companies, fromYmd, toYmd, abort);
        TProgressScope progress(u"Exporteren dagafschriften"_s, count);
        TIndexScope scope(lots, 1);
        for (int i = 0; i < count && !(abort && *abort) && !progress.Cancelled(); ++i) {
            const QString key[2] = {companies[i], numbers[i]};
            // The fields are compared again after the search, so a batch that is gone by now is
            // passed over and not replaced by a neighbouring record.
            if (lots.FindKeyFields(key, kExportLotKey) && lots.GetFieldPadded(kExportLotNumber) == numbers[i] &&
                lots.GetFieldPadded(kExportCompany) == companies[i]) {
                TStrList batch;
                lots.ReadRecordToList(batch, lots.FieldCount());
                // The write must stay on the left of the &&: with `exported` first, a caller that
                // passes null would get no lines at all.
                if (WriteDayStatementExportLines(sortings, buyers, batchesFile, buyersFile, batch) && exported)
                    ++*exported;
            }
            progress.Step(i + 1, count);
        }
    } catch (const std::exception &error) {
        ExportLog(QString::fromUtf8(kDayStatementExportFailed) + u' ' + QString::fromLocal8Bit(error.what()), true);
        ok = false;
    }
    // An exception, an abort or a cancel also arrives here, so both files are closed in those
    // cases too.
    batchesFile.Close();
    buyersFile.Close();
    return ok;
}

// ---- batch routines ----------------------------------------------------------------

bool DayStatementLotsExist(TDbfTb *lots, const QString &company, const QString &letterNumber)
{
    bool any = false;
    // The visitor stops at the first batch, since one is enough. A table that cannot be used gives
    // false as well, the same answer as no batch.
    ForEachDayStatementLotOfLetter(lots, company, letterNumber, nullptr, [&](TDbfTb &) {
        any = true;
        return false;
    });
    return any;
}

int MarkDayStatementLots(TDbfTb *lots, const QString &company, const QString &letterNumber, const QString &mark)
{
    // Stays 0 for a blank letter, a letter without batches and a table that cannot be used.
    int marked = 0;
    // The mark is not part of the index, so the walk stays in place.
    ForEachDayStatementLotOfLetter(lots, company, letterNumber, nullptr, [&](TDbfTb &table) {
        table.SetFieldAndPost(kExportMark, mark);
        ++marked;
        return true;
    });
    return marked;
}

bool AllDayStatementLotsApproved(TDbfTb *lots, const QString &company, int a, int c, const QStringList &items,
                                 int d)
{
    // The table is taken once here and handed to each walk below, so all letters are checked on
    // the same table.
    table_use::TTableUse use(QCoreApplication::instance(), lots, TableIdDAGPTY);
    if (!use)
        return false;
    for (const QString &item : items) {
        // The letter is cut out of the item text: with a = 2, c = 3 and d = 4 it is the four
        // characters from position 5, counted from 0. Blank letters are skipped, so a list with
        // nothing but blanks, or an empty one, gives true.
        const QString letter = item.mid(a + c, d);
        if (IsBlank(letter))
            continue;
        bool any = false;
        bool allApproved = true;
        ForEachDayStatementLotOfLetter(use.Table(), company, letter, nullptr, [&](TDbfTb &table) {
            any = true;
            // A plain assignment is enough, because the walk stops at the first batch without the
            // mark and that false is the value that remains.
            allApproved = table.GetFieldText(kExportMark).trimmed() == u"J"_s;
            return allApproved;
        });
        // A letter without any batch counts as not approved, which `allApproved` alone would not
        // show since it starts as true.
        if (!any || !allApproved)
            return false;
    }
    return true;
}

bool FindDayStatementLot(TDbfTb *lots, const QString &company, const QString &letterNumber,
                         const QString &version, const QString &ymd, QStringList &keys,
                         TDayStatementLotFacts &facts)
{
    keys.clear();
    const bool opened = ForEachDayStatementLotOfLetter(lots, company, letterNumber, &version, [&](TDbfTb &table) {
        // A batch too far from the date is skipped without ending the walk, because later records
        // of the same letter and version can still be near enough.
        if (!WithinSixtyDays(table.GetFieldText(kExportSaleYmd), ymd))
            return true;
        // Each match adds its key but overwrites the facts, so with several matches `facts`
        // describes the last one in index order. Without a match it keeps what the caller put in.
        keys << LotKeyItem(table);
        for (int k = 0; k < 4; ++k)
            facts.sortValues[std::size_t(k)] = table.GetFieldPadded(kExportFirstSortValue + k);
        facts.registrationCode = table.GetFieldPadded(kExportRegistration);
        facts.quality = table.GetFieldPadded(kExportQuality);
        facts.packaging = table.GetFieldPadded(kExportPackaging);
        facts.vbnProduct = table.GetFieldPadded(kExportVbn);
        facts.carts = table.GetFieldPadded(kExportCarts);
        facts.looseShelves = table.GetFieldPadded(kExportShelves);
        facts.cartType = table.GetFieldPadded(kExportCartType);
        return true;
    });
    return opened && !keys.isEmpty();
}

bool ListDayStatementLots(TDbfTb *lots, const QString &company, const QString &letterNumber, QStringList &keys,
                          const QString &auctionCentre, const QString &ymd, const QString &version)
{
    keys.clear();
    const bool opened = ForEachDayStatementLotOfLetter(lots, company, letterNumber, &version, [&](TDbfTb &table) {
        // The auction code and location letter are compared in their stored widths, so
        // `auctionCentre` must be padded the same way. A trimmed value does not match when either
        // field has padding.
        if (table.GetFieldPadded(kExportAuction) + table.GetFieldPadded(kExportLocation) == auctionCentre &&
            WithinSixtyDays(table.GetFieldText(kExportSaleYmd), ymd))
            keys << LotKeyItem(table);
        return true;
    });
    return opened && !keys.isEmpty();
}

void CollectDayStatementBuyers(TDbfTb *buyers, const QStringList &keys, QStringList &items, int companyWidth,
                               int batchWidth)
{
    items.clear();
    table_use::TTableUse use(QCoreApplication::instance(), buyers, TableIdDAGBUY);
    if (!use)
        return;
    TDbfTb &table = *use.Table();
    for (const QString &item : keys) {
        // The widths must be those of the batch table's number and company fields. With a batch
        // width of 8 and a company width of 3, the first 8 characters are the batch and the next 3
        // the company.
        const QString lot = item.left(batchWidth);
        const QString company = item.mid(batchWidth, companyWidth);
        const QString paddedLot = PadRight(lot.trimmed(), std::uint16_t(table.FieldSize(kExportBuyLot)), u' ');
        const QString paddedCompany = ExportRightIn(company, table.FieldSize(kExportBuyCompany));
        const QString key[2] = {paddedCompany, paddedLot};
        bool found = table.FindKeyFields(key, kExportBuyLotKey);
        for (; found && !table.Eof(); table.Next()) {
            if (table.GetFieldPadded(kExportBuyCompany) != paddedCompany
                || table.GetFieldPadded(kExportBuyLot) != paddedLot)
                break;
            const double pieces = ExportValue(table.GetFieldText(kExportBuyPackages))
                * ExportValue(table.GetFieldText(kExportBuyPerPackage));
            // An item is the relation, the pieces in 8 places with one decimal, and the turnover,
            // joined without separators. 10 packages of 50 give 500.0 pieces. Readers have to cut
            // by these widths.
            items << table.GetFieldPadded(kExportBuyRelation) + FormatFixed(pieces, 8, 1) +
                         table.GetFieldPadded(kExportBuyTurnover);
        }
    }
}

int DeleteDayStatementsUpToDate(const QString &dateText, bool *abort)
{
    const TDateTime date = TextToDate(dateText.trimmed());
    // Without a valid date there is no limit for the removal, so this must return before the loop
    // is reached.
    if (IsNoDate(date)) {
        ExportLog(u"Verwijderen dagafschriften: geen geldige datum opgegeven (%1)."_s.arg(dateText.trimmed()), true);
        return -1;
    }
    const QString untilYmd = DateToYmd(date);
    TDbList tables;
    if (!OpenDbfTbls(QCoreApplication::instance(),
                     {TTableSpec(TableIdDAGPTY), TTableSpec(TableIdDAGBUY), TTableSpec(TableIdDAGSCD),
                      TTableSpec(TableIdDAGTLT)},
                     false, tables)) {
        ExportLog(u"Verwijderen dagafschriften: de tabellen konden niet geopend worden."_s, true);
        return -1;
    }
    TDbfTb &lots = *tables.GetTable(TableIdDAGPTY);
    int removed = 0;
    try {
        // This index puts the company's oldest batch first, so the loop can stop at the first sale
        // date past the limit.
        TIndexScope scope(lots, kExportLotsByDate);
        const QString company = ExportRightIn(CurrentCompanyNumber, lots.FieldSize(kExportCompany));
        const QString key[1] = {company};
        TProgressScope progress(u"Verwijderen Dagafschriften tot en met "_s + dateText.trimmed(),
                                qint64(lots.Engine().RecordCount()));
        // A removed batch is blank and sorts before every company, so the
        // company's first batch is always the next one to go.
        while (!(abort && *abort) && !progress.Cancelled() && lots.FindKeyFields(key, kExportCompanyKey) &&
               !lots.Eof() && lots.GetFieldPadded(kExportCompany) == company &&
               lots.GetFieldText(kExportSaleYmd).trimmed() <= untilYmd) {
            // Company and batch number are filled in here, and the other members stay empty.
            TDayStatementLot lot;
            lot.company = lots.GetFieldText(kExportCompany);
            lot.batchNumber = lots.GetFieldText(kExportLotNumber);
            // The details go before the batch itself. If the run breaks off in between, the batch
            // is still there and a next run finds it again, while the other order would leave
            // details that no batch leads to.
            BlankDayStatementDetails(tables.GetTable(TableIdDAGBUY), tables.GetTable(TableIdDAGSCD),
                                     tables.GetTable(TableIdDAGTLT), lot);
            // Blanking moves this batch away from the front of the company's records, and the loop
            // depends on that to reach the next one.
            lots.BlankRecord();
            ++removed;
            // How many batches will go is not known beforehand, so the record count of the whole
            // table serves as the upper limit.
            progress.Step(removed, qint64(lots.Engine().RecordCount()));
        }
    } catch (const std::exception &error) {
        ExportLog(u"Verwijderen dagafschriften afgebroken na %1 partijen: %2"_s.arg(removed).arg(
                QString::fromLocal8Bit(error.what())),
            true);
        // Batches removed before the exception stay removed. The -1 does not show that, so the
        // message above carries their number.
        return -1;
    }
    return removed;
}
