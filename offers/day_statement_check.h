#pragma once

// The comparison of a day-statement batch with the order line (and the
// cart loading) of its delivery note, as the difference code of the batch
// (DAGPTY 27): 13 positions of two characters, the first 12 each followed
// by "-", 38 characters in all. A position holds its code when that check
// failed and two spaces otherwise:
//    1 "HB" compared as the order line's own note, blank: one of several
//      notes of an FH order line compared through its carts, "VB" no order
//      line but carts found, "BR" nothing found;
//    2 "Pr" VBN product, 3-6 "S1"-"S4" sort values, 7 "Fu" packaging,
//    8 "Kw" quality, 9 "Af" packages, 10 "As" pieces, 11 "Ps" price,
//   12 "Kr" carts, 13 "Lb" loose shelves.
// Quality and the sort values show in the code but decide nothing; a
// packaging difference rejects the batch but does not hold back the
// payment.
//
// Pure functions of the figures gathered from the tables: no table is read
// here. Numbers are equal when they differ by less than 0.0001.

#include <QString>
#include <QStringList>

#include <array>

class TDbfTb;

struct TDifferenceFigures {
    // The batch (DAGPTY).
    QString auctionCode;               // 6, six characters
    QString location;                  // 20
    QString vbnProduct;                // 10
    QString packaging;                 // 17
    QString quality;                   // 21
    std::array<QString, 4> sortValues; // 32-35
    QString cartType;                  // 45
    bool versionIsOne = true;          // field 3 reads as 1 (blank and "0" count as 1)
    // The totals of the delivery note's batches.
    double letterPackages = 0;
    double letterPieces = 0;
    double letterAveragePrice = 0;
    double letterCarts = 0;
    double letterShelves = 0;
    // The order line.
    QString salesMethod;               // ORDER OVW
    double orderPackages = 0;          // ORTFU
    double orderPieces = 0;            // ORTOTST
    double orderPrice = 0;             // ORPPS
    int piecesPerPackage = 0;          // ORSTF
    QString orderPackaging;            // ORFUST
    QString orderQuality;              // ORKWA
    QString largeLot;                  // ORGP, "+" for a large batch
    int letterField = 0;               // ORAVB
    double orderCarts = 0;             // of the order's lines on the note
    double orderShelves = 0;
    QString productVbn;                // the VBN code of the line's product
    std::array<QString, 4> orderSortValues;  // the line's values for the product's four VBN codes
    // The cart loading of the note.
    bool cartsFound = false;
    double cartPackages = 0;
    double cartLayers = 0;
    double cartCount = 0;
    bool cartLineRead = true;          // the cart's order line could be read (unmatched case)
    // The auction centre's switches (LOCATIE 19 and 20).
    bool packagesFree = false;
    bool plusCartsFree = false;
};

struct TDifferenceOutcome {
    QString code;              // 38 characters
    bool difference = false;   // the batch is rejected ("N")
    bool recheck = false;      // the order line is not paid
    bool takeQuality = false;  // the batch takes the order line's quality
    bool collect = false;      // compare again after the other batches
};

// An order line was found for the batch.
TDifferenceOutcome BuildDifferenceCode(const TDifferenceFigures &figures);
// No order line on the note: only the carts (if any) are compared.
TDifferenceOutcome BuildUnmatchedDifferenceCode(const TDifferenceFigures &figures);

// ---- the totals of a delivery note's batches -------------------------------------


struct TLetterTotals {
    double packages = 0;
    double pieces = 0;
    double averagePrice = 0;
    double carts = 0;
    double shelves = 0;
};

// The batches of (company, letter, version) at the auction sold within 60
// days of the yyyymmdd date. Carts and loose shelves always count; packages,
// pieces and turnover not for a batch of exactly 1 package and 0 pieces. The
// average price per piece is rounded to 3 decimals; without pieces it is the
// turnover. The company is the batch's own, so a batch of another company is
// compared with its own delivery note. The table's position is not kept.
TLetterTotals SumDayStatementLetter(TDbfTb &lots, const QString &company, const QString &letterNumber,
                                    const QString &version, const QString &ymd, const QString &auctionCode);

// The same totals over several delivery notes (items company + letter +
// version, cut by the DAGPTY widths of 43, 2 and 3; blank letters skipped),
// without the auction test; the average price is the own average prices
// (42) weighted by pieces.
TLetterTotals SumDayStatementLetters(TDbfTb &lots, const QString &ymd, const QStringList &letters);

// True unless a batch of the listed delivery notes at the auction sold
// within 60 days of the date carries a control mark other than "J".
bool AllLettersApproved(TDbfTb &lots, const QString &ymd, const QString &auctionCode, const QStringList &letters);

// ---- the batches a run checks ------------------------------------------------------

// The batches not yet approved, of every company of BEDRF (records with a
// blank number skipped), on DAGPTY index 2 (company, mark, sale date), into
// the two parallel lists (batch number, company, both padded); their number.
// With `allBatches` (the menu's check) or no number of days in INSTEL 89,
// every batch whose mark is not "J", in index order; otherwise first the
// open ("O") and then the rejected ("N") batches sold from today minus that
// number of days on. Stops when *abort becomes true.
int CollectDayStatementLotsToCheck(TDbfTb &companies, TDbfTb &lots, TDbfTb *settings, QStringList &batchNumbers,
                                   QStringList &batchCompanies, bool allBatches, const bool *abort = nullptr);
