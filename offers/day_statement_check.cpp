/*
 * Compares the figures of a day statement with the order line and the loaded carts, and supplies
 * the totals and batches such a check works on. BuildDifferenceCode judges a note that has an
 * order line, BuildUnmatchedDifferenceCode one that has none; both only turn given figures into a
 * code text and flags and touch no table. The summing functions read the batches of one note or of
 * a list of notes within sixty days, and CollectDayStatementLotsToCheck gathers the batches still
 * to be checked. These move the position in the tables they are given.
 */
#include "offers/day_statement_check.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/trade_rules.h"
#include "masters/system_settings.h"
#include "offers/day_statement_exports.h"

#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The price check of mediation and box sales allows less than 0.002 per
// piece; the margin keeps 1.002 - 1.000 from passing on a rounding error.
constexpr double kPriceMargin = 0.002 - 1e-9;

// The positions of the difference code, by name of their own: the field
// numbers of the other sources of the library share the short ones.
namespace code_at {
// The order here is the order of the parts in the code text and of the texts in kPositionCodes, so
// the two must change together. kPositions, being last, is the number of parts.
enum Position { kKind, kProduct, kSort1, kSort2, kSort3, kSort4, kPackaging, kQuality, kPackages, kPieces, kPrice,
                kCarts, kShelves, kPositions };
}  // namespace code_at

// The first text is empty because that part is filled with the kind instead.
const char *const kPositionCodes[code_at::kPositions] = {"",   "Pr", "S1", "S2", "S3", "S4", "Fu",
                                                         "Kw", "Af", "As", "Ps", "Kr", "Lb"};

bool Same(double a, double b) { return SameValue4(a, b); }

// Compared with its trailing spaces: the auction code must arrive padded to six characters, while
// the location may come untrimmed.
bool IsFh(const TDifferenceFigures &f) { return f.auctionCode == u"FH    "_s; }

bool FhAtE(const TDifferenceFigures &f) { return IsFh(f) && f.location.trimmed() == u"E"_s; }

// A "+" lot excuses a differing number of carts, but only when the figures allow it through
// plusCartsFree.
bool PlusCart(const TDifferenceFigures &f) { return f.plusCartsFree && f.largeLot.trimmed() == u"+"_s; }

// An order that leaves the sort value blank accepts whatever the batch has. Otherwise the values
// are compared as numbers, so "020" equals "20".
bool SortPasses(const QString &order, const QString &batch)
{
    if (IsBlank(order))
        return true;
    return Same(TextToFloat(order), TextToFloat(batch));
}

// Each part is exactly two characters, filled or cut, with a dash between: 13 parts and 12 dashes
// make 38 characters. A passed test leaves its part blank, so with only the pieces failing "As"
// stands at characters 28 and 29. An empty kind becomes two spaces, which keeps the later parts in
// place.
QString Join(const QString &kind, const bool (&passed)[code_at::kPositions])
{
    QString code;
    for (int p = 0; p < code_at::kPositions; ++p) {
        QString part = p == code_at::kKind ? kind : (passed[p] ? u"  "_s : QString::fromLatin1(kPositionCodes[p]));
        code += part.leftJustified(2, u' ', true);
        if (p < code_at::kPositions - 1)
            code += u'-';
    }
    return code;
}

// The cart tests: packages, pieces, carts and loose shelves of the loading
// against the note's totals.
struct TCartTests {
    bool af, as, kr, lb;
};

// Pieces are derived from the loading: 12 packages of 80 pieces must equal 960 on the note. The
// shelves are compared only for cart types "002" and "006" on a note whose version is one; in
// other cases that test passes.
TCartTests CartTests(const TDifferenceFigures &f)
{
    TCartTests t;
    t.af = Same(f.cartPackages, f.letterPackages) || f.packagesFree;
    t.as = Same(f.piecesPerPackage * f.cartPackages, f.letterPieces) || f.packagesFree;
    t.kr = FhAtE(f) || Same(f.cartCount, f.letterCarts) || PlusCart(f);
    t.lb = (f.cartType != u"002"_s && f.cartType != u"006"_s) || !f.versionIsOne || Same(f.cartLayers, f.letterShelves);
    return t;
}

}  // namespace

// First the tests that need no loading are made, then those of the loaded carts, and after that
// the order line may still pass what the carts did not. Which of the sources counts depends on the
// auction and on letterField.
TDifferenceOutcome BuildDifferenceCode(const TDifferenceFigures &f)
{
    TDifferenceOutcome out;
    bool quality = false;
    bool price = false;
    // For mediation and box sales the quality is not compared but marked to be taken over, and the
    // price is compared; for other methods it is the other way round. A note without an average
    // price passes the price test.
    if (IsMediationSalesMethod(f.salesMethod) || IsBoxSalesMethod(f.salesMethod)) {
        quality = true;
        out.takeQuality = true;
        price = IsZeroValue(f.letterAveragePrice) || std::fabs(f.letterAveragePrice - f.orderPrice) < kPriceMargin;
    } else {
        quality = f.quality.trimmed() == f.orderQuality.trimmed();
        price = true;
    }
    const bool product = f.vbnProduct.trimmed() == f.productVbn.trimmed();
    const bool packaging = f.packaging.trimmed() == f.orderPackaging.trimmed();

    bool af = false, as = false, kr = false, lb = false;
    if (f.cartsFound) {
        const TCartTests t = CartTests(f);
        af = t.af;
        as = t.as;
        kr = t.kr;
        lb = t.lb;
        // One failing cart test withdraws the result for carts and shelves, which then have to
        // pass again below. Packages and pieces keep what they earned.
        if (!(af && as && kr && lb)) {
            kr = false;
            lb = false;
        }
    }
    QString kind;
    if (f.letterField == 0 || !IsFh(f)) {
        // The order line has its own delivery note.
        kind = u"HB"_s;
        // From here a test passes when either the loading or the order line agrees with the note.
        af = af || Same(f.orderPackages, f.letterPackages) || f.packagesFree;
        as = as || Same(f.orderPieces, f.letterPieces) || f.packagesFree;
        // An order line without carts has nothing to compare, so carts and shelves both pass; the
        // same goes for cart types "001" and "000" without loose shelves.
        if (IsZeroValue(f.orderCarts)) {
            kr = lb = true;
        } else if ((f.cartType == u"001"_s || f.cartType == u"000"_s) && IsZeroValue(f.orderShelves)) {
            kr = lb = true;
        } else {
            kr = kr || FhAtE(f) || Same(f.orderCarts, f.letterCarts) || f.cartType == u"001"_s || !f.versionIsOne ||
                 PlusCart(f);
            // The shelves can fail only for cart type "002" on a note whose version is one.
            lb = lb || f.cartType != u"002"_s || !f.versionIsOne || Same(f.orderShelves, f.letterShelves);
        }
    } else if (f.cartsFound) {
        // One of several notes of an FH order line: its carts decide.
        kind = QString();
        // The tests are made anew because carts and shelves may have been cleared above; here each
        // counts by itself again.
        const TCartTests t = CartTests(f);
        af = af || t.af;
        as = as || t.as;
        kr = kr || t.kr;
        lb = lb || t.lb;
        // Set in this branch alone, and only when all four loading tests pass.
        out.collect = af && as && kr && lb;
    } else {
        // Without a loading, pieces and shelves cannot pass for such a note, so both flags below
        // are always set.
        kind = u"HB"_s;
        af = af || f.packagesFree;
        kr = kr || PlusCart(f);
    }
    bool passed[code_at::kPositions] = {};
    passed[code_at::kProduct] = product;
    // The four sort positions follow each other in the enum, which lets k select them.
    for (int k = 0; k < 4; ++k)
        passed[code_at::kSort1 + k] = SortPasses(f.orderSortValues[std::size_t(k)], f.sortValues[std::size_t(k)]);
    passed[code_at::kPackaging] = packaging;
    passed[code_at::kQuality] = quality;
    passed[code_at::kPackages] = af;
    passed[code_at::kPieces] = as;
    passed[code_at::kPrice] = price;
    passed[code_at::kCarts] = kr;
    passed[code_at::kShelves] = lb;
    // Sort values and quality are left out: a mismatch there shows in the code but does not count
    // as a difference.
    out.difference = !(product && price && packaging && af && as && kr && lb);
    // Packaging is left out here as well, so a note that differs only in packaging sets difference
    // but not recheck.
    out.recheck = !(product && price && af && as && kr && lb);
    out.code = Join(kind, passed);
    return out;
}

// Starts with every test passed and clears only what the loading contradicts; product, sorts,
// packaging, quality, pieces and price have no order line to be compared with and stay blank. The
// recheck and collect flags are not touched.
TDifferenceOutcome BuildUnmatchedDifferenceCode(const TDifferenceFigures &f)
{
    TDifferenceOutcome out;
    bool passed[code_at::kPositions];
    for (bool &p : passed)
        p = true;
    QString kind = u"BR"_s;
    if (f.cartsFound) {
        kind = u"VB"_s;
        if (!(Same(f.cartPackages, f.letterPackages) || f.packagesFree)) {
            passed[code_at::kPackages] = false;
            out.difference = true;
        }
        // The note is held against a single cart here, not against the counted carts.
        if (!FhAtE(f) && !(Same(f.letterCarts, 1) || PlusCart(f))) {
            passed[code_at::kCarts] = false;
            out.difference = true;
        }
        if (f.cartType == u"002"_s && f.versionIsOne && !Same(f.cartLayers, f.letterShelves)) {
            passed[code_at::kShelves] = false;
            out.difference = true;
        }
        // Carts without a readable line fall back to the kind used when there are no carts, and
        // always count as a difference.
        if (!f.cartLineRead) {
            kind = u"BR"_s;
            out.difference = true;
        }
    } else {
        out.difference = true;
    }
    // Without an order line nothing holds the payment back: only a
    // rejected batch shows it.
    out.code = Join(kind, passed);
    return out;
}

// ---- the totals of a delivery note's batches -------------------------------------

namespace {

constexpr int kVersionField = 3;
constexpr int kLetterField = 2;
constexpr int kAuctionField = 6;
constexpr int kPiecesField = 11;
constexpr int kSaleYmdField = 12;
constexpr int kPackagesField = 13;
constexpr int kTurnoverField = 15;
constexpr int kMarkField = 26;
constexpr int kOwnPriceField = 42;
constexpr int kCompanyField = 43;
constexpr int kCartsField = 47;
constexpr int kShelvesField = 48;

// A blank field counts as zero in the sums.
double Field(const TDbfTb &lots, int n)
{
    const QString text = lots.GetFieldText(n);
    return IsBlank(text) ? 0.0 : TextToFloat(text);
}

// Calls `visit` for each batch of the listed notes sold within 60 days.
void ForEachListedLot(TDbfTb &lots, const QString &ymd, const QStringList &letters,
                      const std::function<bool(TDbfTb &)> &visit)
{
    const int companyWidth = lots.FieldSize(kCompanyField);
    const int letterWidth = lots.FieldSize(kLetterField);
    const int versionWidth = lots.FieldSize(kVersionField);
    // Kept outside the loop so that a visit returning false ends the remaining notes too, not just
    // the current one. Batches that are too old leave it unchanged.
    bool goOn = true;
    for (const QString &item : letters) {
        // An item is cut by field widths, not by separators: with widths of 2, 5 and 1, " 712345A"
        // gives " 7", "12345" and "A". Items must therefore be built from padded values.
        const QString company = item.left(companyWidth);
        const QString letter = item.mid(companyWidth, letterWidth);
        const QString version = item.mid(companyWidth + letterWidth, versionWidth);
        if (IsBlank(letter))
            continue;
        ForEachDayStatementLotOfLetter(&lots, company, letter, &version, [&](TDbfTb &table) {
            if (WithinSixtyDays(table.GetFieldText(kSaleYmdField), ymd))
                goOn = visit(table);
            return goOn;
        });
        if (!goOn)
            return;
    }
}

}  // namespace

TLetterTotals SumDayStatementLetter(TDbfTb &lots, const QString &company, const QString &letterNumber,
                                    const QString &version, const QString &ymd, const QString &auctionCode)
{
    TLetterTotals totals;
    double turnover = 0;
    ForEachDayStatementLotOfLetter(&lots, company, letterNumber, &version, [&](TDbfTb &table) {
        // Returning true here passes over the batch and goes on with the next. The auction code
        // has to be padded to the field width to match.
        if (table.GetFieldPadded(kAuctionField) != auctionCode || !WithinSixtyDays(table.GetFieldText(kSaleYmdField), ymd))
            return true;
        // Carts and shelves are added before the cost line is sorted out, so they count for that
        // line too; its packages and turnover do not.
        totals.carts += Field(table, kCartsField);
        totals.shelves += Field(table, kShelvesField);
        const double packages = Field(table, kPackagesField);
        const double pieces = Field(table, kPiecesField);
        // A batch of one package without pieces is the auction's cost line.
        if (!(SameValue4(packages, 1) && IsZeroValue(pieces))) {
            totals.packages += packages;
            totals.pieces += pieces;
            turnover += Field(table, kTurnoverField);
        }
        return true;
    });
    // Rounded to three decimals: a turnover of 100 for 300 pieces gives 333.3, then 333, then
    // 0.333. Without pieces the turnover itself is returned, as there is nothing to divide by.
    totals.averagePrice = IsZeroValue(totals.pieces)
                              ? turnover
                              : double(RoundToInteger(turnover / totals.pieces * 1000)) / 1000;
    return totals;
}

// Unlike the sum of a single note, this one takes batches of every auction, includes cost lines
// and does not round the price.
TLetterTotals SumDayStatementLetters(TDbfTb &lots, const QString &ymd, const QStringList &letters)
{
    TLetterTotals totals;
    double value = 0;
    ForEachListedLot(lots, ymd, letters, [&](TDbfTb &table) {
        const double pieces = Field(table, kPiecesField);
        totals.packages += Field(table, kPackagesField);
        totals.pieces += pieces;
        totals.carts += Field(table, kCartsField);
        totals.shelves += Field(table, kShelvesField);
        value += Field(table, kOwnPriceField) * pieces;
        return true;
    });
    // The mean is weighted by pieces: 100 at 0.20 and 300 at 0.40 give 140 / 400 = 0.35.
    totals.averagePrice = IsZeroValue(totals.pieces) || IsZeroValue(value) ? 0.0 : value / totals.pieces;
    return totals;
}

// Stops at the first batch of this auction not marked "J". Batches of other auctions or older than
// sixty days have no say, so an empty list, or one without matching batches, gives true.
bool AllLettersApproved(TDbfTb &lots, const QString &ymd, const QString &auctionCode, const QStringList &letters)
{
    bool approved = true;
    ForEachListedLot(lots, ymd, letters, [&](TDbfTb &table) {
        if (table.GetFieldPadded(kAuctionField) == auctionCode && table.GetFieldText(kMarkField).trimmed() != u"J"_s)
            approved = false;
        return approved;
    });
    return approved;
}

// ---- the batches a run checks ------------------------------------------------------

int CollectDayStatementLotsToCheck(TDbfTb &companies, TDbfTb &lots, TDbfTb *settings, QStringList &batchNumbers,
                                   QStringList &batchCompanies, bool allBatches, const bool *abort)
{
    constexpr int kLotNumberField = 1;
    constexpr int kLotsByMark = 2;  // company, mark, sale date
    const int days = GetDayStatementCheckDays(settings);
    const QString fromYmd = days > 0 ? ProgramToday().addDays(-days).toString(u"yyyyMMdd"_s) : QString();
    // Without a positive number of days there is no start date, so the open batches are then taken
    // whatever their age.
    const bool everyOpen = allBatches || days <= 0;
    TIndexScope companyScope(companies, 1);
    TIndexScope scope(lots, kLotsByMark);
    const TKeyFields markKey{2, kCompanyField, kMarkField};
    int count = 0;
    for (companies.First(); !companies.Eof() && !(abort && *abort); companies.Next()) {
        const QString company = companies.GetFieldText(1);
        if (IsBlank(company))
            continue;
        // Right-aligned like the stored company field, since the seeks and comparisons below use
        // the full width.
        const QString padded = company.trimmed().rightJustified(lots.FieldSize(kCompanyField), u' ');
        // Taken only where the batch's company field is `padded`.
        const auto take = [&] {
            // The two lists run in step: the same index gives a batch and its company. They are
            // appended to and not cleared, so the count covers only what this call added.
            batchNumbers << lots.GetFieldPadded(kLotNumberField);
            batchCompanies << padded;
            ++count;
        };
        if (everyOpen) {
            const QString key[1] = {padded};
            // The approved batches of the company lie together in this order
            // (company, mark, sale date), and there are ever more of them:
            // the walk goes on past the last at once, where the keys begin
            // with the company and "J" as the order promises.
            const QByteArray approved = lots.Engine().KeyFromText(padded + u"J"_s);
            bool found = lots.FindKeyFields(key, TKeyFields{1, kCompanyField});
            while (found && !lots.Eof() && !(abort && *abort)) {
                if (lots.GetFieldPadded(kCompanyField) != padded)
                    break;
                // Any mark other than "J" is open here, a blank one included.
                if (lots.GetFieldText(kMarkField).trimmed() != u"J"_s) {
                    take();
                } else if (lots.Engine().CurrentKey().startsWith(approved)) {
                    // The seek lands on the first key from "K" on, a record not looked at yet, so
                    // the loop continues without Next. When the key does not begin as expected,
                    // the approved batches are simply stepped over one by one.
                    found = lots.Engine().SeekNearest(padded + u"K"_s);
                    continue;
                }
                lots.Next();
            }
            continue;
        }
        // With a start date only the marks "O" and "N" are sought, so approved batches are never
        // read.
        for (const QString &mark : {u"O"_s, u"N"_s}) {
            const QString key[2] = {padded, mark};
            bool found = lots.FindKeyFields(key, markKey);
            for (; found && !lots.Eof() && !(abort && *abort); lots.Next()) {
                if (lots.GetFieldPadded(kCompanyField) != padded || lots.GetFieldText(kMarkField).trimmed() != mark)
                    break;
                // Older batches come first within a mark, so they are passed over and do not end
                // the walk.
                if (lots.GetFieldText(kSaleYmdField).trimmed() >= fromYmd)
                    take();
            }
        }
    }
    return count;
}
