#pragma once

// The check of the day statements against the orders: every batch not yet
// approved (or the one named) is compared with the order line and the cart
// loading of its delivery note (offers/day_statement_check.h), gets its
// difference code and mark "J" or "N", the order line's product, the own
// average price, the transporter, packages per cart, sales method and
// company location; its split over the crops is made (offers/crop_yields.h),
// its sales-check record rewritten, and it is appended to the export files
// (offers/day_statement_exports.h) when the company's export folder is
// there. A final batch registers its order line as paid ("B" at the own
// average price) unless its delivery note's totals differ from the order.
//
// Mode 1 writes every batch checked; mode 2 (the menu's check) only those
// for which an order line was found. A batch is compared with the delivery
// note, letter totals and carts of its own company. Without a matched line
// the payment goes to the order line of the note's cart (its own order).
//
// Window thread only. An error ends the run; batches written before stay
// written and the export files are closed.

#include "core/invisible_busy_task.h"
#include "core/tables/table_list.h"
#include "offers/sales_check.h"

#include <QString>

class QObject;

inline constexpr const char *kCheckTablesFailed =
    "Fout opgetreden bij het openen van de tabellen bij het controleren van de dagafschriften.";

class TDgAfsVbrVglkr : public TInvisibleBzg {
public:
    // Opens BEDRF, PROD, DAGPTY, DAGBUY, DAGSCD, DAGTLT, ORDER, ORDREG,
    // ORDSORT, VBNSCD, LOCATIE, KARBEL, TEELT and INSTEL; throws
    // std::runtime_error(kCheckTablesFailed) when one cannot be opened.
    TDgAfsVbrVglkr(const QString &caption, int kind, bool *abortFlag = nullptr);
    ~TDgAfsVbrVglkr() override;

    TDbfTb *Table(int tableId) const { return m_tables.GetTable(tableId); }
    const bool *AbortFlag() const { return m_abort; }
    bool Running() const { return m_running; }
    void SetRunning(bool running) { m_running = running; }
    void Notify(const TStrList &batch);

private:
    TDbList m_tables;
    TPricatObserver m_observer{true};
    bool *m_abort = nullptr;
    bool m_running = false;
};

struct TDayStatementCheckResult {
    int batches = 0;   // in the work list, re-checks included
    int written = 0;
    int approved = 0;
    int paid = 0;      // order lines registered as paid
};

// Mode 1 or 2 (above). With company and batch number both given the run
// checks that one batch, otherwise the work list of
// CollectDayStatementLotsToCheck (every open batch in mode 2).
TDayStatementCheckResult CheckDayStatementsAgainstOrders(TDgAfsVbrVglkr &worker, int mode, const QString &company,
                                                         const QString &batchNumber);

// Installs the check behind StartDayStatementCheck (core/app_services.h):
// a worker "Controleren Dagafschriften" of kind 1 (mode 1, hidden) or 11,
// run over every batch to check.
void InstallDayStatementCheck();
