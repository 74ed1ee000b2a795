#pragma once

// The checks an order's lines pass before they are stored: the rules the
// auctions' electronic delivery note and the cart loading need. They run on
// the lines window's rows (TOrderLinesModel's rows), not on the stored
// records, as the first phase of the window's one save
// (CheckAndSaveLines, order_lines_save.h). Errors block the save; warnings
// are shown and the user may go on.
//
// Every finding is one line "Regel %d - Fout: ..." or "Regel %d -
// Waarschuwing: ..." with the row number. Each checked line gets its mark
// ORKLR: "G" good, "F" faulty.
//
// Window thread only.

#include "orders/order_lines_model.h"

#include <QString>
#include <QStringList>

#include <functional>

class TDbList;

namespace order_lines {

// What the checks of one line depend on besides the line.
struct TLineCheckContext {
    QString salesMethod; // OVW, 3 characters
    QString auctionCode; // 6 characters
    bool isTemplate = false; // ORISSBL "J"
    bool buyerOrderedCheck = false; // VBA and a mediation or box method
    bool cartCapacityCheckOff = false; // INSTEL field 78 "J"
    bool photoNeedsCompanyEan = false; // PAKKET field 9 "J" and no company EAN
    bool priceCheckOff = false; // PAKKET field 28 "J"
    // The mandatory sort characteristics (mode 1 only): the first mandatory
    // code the line lacks, empty when none. Empty function: not checked.
    std::function<QString(const TOrderLine &line)> missingMandatorySort;
};

// The findings of a pass over the rows.
struct TLineCheckState {
    QStringList messages;
    bool error = false;
    bool warning = false;
    bool previousLargeLot = false; // the row before had ORGP "J" or "+"
};

// The sales method needs an auction group: "KLS" at VBA or VON, "KLK",
// "KBK".
bool IsAuctionGroupRequired(const QString &salesMethod, const QString &auctionCode);

// Checks one row: appends its messages, sets the flags (never clears them)
// and writes ORKLR into the line. Does not touch previousLargeLot.
void CheckLine(
    const TLineCheckContext &context, TOrderLine &line, int rowNumber, TLineCheckState &state);

// The context of the model's order; `tables` are the caller's open tables
// (a table it does not hold is opened for the call). Mode 1 checks the
// mandatory sort characteristics.
TLineCheckContext LineCheckContextOf(TOrderLinesModel &model, TDbList *tables, int mode);

// The check phase of the save: the header stored first (WriteOrderRecord,
// nothing else when it refuses), every row checked and written back with its
// mark, the findings shown (red with an error, else yellow) and, with
// warnings only, the question whether to go on. True when the storing may
// follow.
bool RunPreSendChecks(TOrderLinesModel &model, TDbList *tables, int mode);

} // namespace order_lines
