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

#include <memory>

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
    // From Hold on, the sales check's table that Notify writes stays open
    // between the batches, until Release (see TPricatObserver::HoldTable).
    void HoldSalesCheckTable() { m_observer.HoldTable(); }
    void ReleaseSalesCheckTable() { m_observer.ReleaseTable(); }
    // The record numbers of the sales check records Notify writes go into
    // `records` from now on (none: no longer).
    void CollectSalesCheckRecords(std::vector<std::uint32_t> *records) { m_observer.CollectWrittenRecords(records); }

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
    int compared = 0;     // of the batches: compared with their order lines in this run
    int carriedOver = 0;  // of the batches: left as the last run wrote them (see below)
};

// What the unattended check of the running program knew after its last run
// over one data directory: the state of the tables the comparison reads
// (header, size and time of each file), a digest of the batches of every
// delivery note, the open batches in the work list's order, the priced order
// lines of the crops whose revenue it refreshed, the payment fields of the
// order lines the runs wrote, and per batch what its comparison read. The
// batches and the order lines are followed through the log of what this
// program posts (core/tables/table_write_log.h): a run reads again only the
// records posted since, unless another program wrote the table, and a batch
// is looked at again only when something it depends on changed. The check runs after every pass that
// read day statements, over every batch not yet approved; with this memory
// it compares again only the batches for which something they depend on
// changed since their last comparison: the new ones, the ones whose
// delivery note (or a note of their carts) got or lost a batch or changed,
// the ones whose order line's price another batch's payment changed, and
// all of them when another table the comparison reads changed. The others
// keep what their last comparison wrote, which is what comparing them again
// would write; they still go to the export files and their crops' revenue
// is refreshed, as a full run does. A run that fails or is stopped forgets
// it, so the next run compares every batch again.
class TDayStatementCheckMemory {
public:
    TDayStatementCheckMemory();
    ~TDayStatementCheckMemory();
    TDayStatementCheckMemory(const TDayStatementCheckMemory &) = delete;
    TDayStatementCheckMemory &operator=(const TDayStatementCheckMemory &) = delete;
    void Forget();
    // The figures of the last run that used this memory.
    const TDayStatementCheckResult &LastRun() const { return m_lastRun; }

    struct TState;
    std::unique_ptr<TState> m_state;
    TDayStatementCheckResult m_lastRun;
};

// The memory of the running program for a data directory (one per folder).
TDayStatementCheckMemory &DayStatementCheckMemoryOf(const QString &dataDirectory);

// Mode 1 or 2 (above). With company and batch number both given the run
// checks that one batch, otherwise the work list of
// CollectDayStatementLotsToCheck (every open batch in mode 2). A memory is
// used by a mode 1 run over the work list only (the unattended check).
TDayStatementCheckResult CheckDayStatementsAgainstOrders(TDgAfsVbrVglkr &worker, int mode, const QString &company,
                                                         const QString &batchNumber,
                                                         TDayStatementCheckMemory *memory = nullptr);

// Installs the check behind StartDayStatementCheck (core/app_services.h):
// a worker "Controleren Dagafschriften" of kind 1 (mode 1, hidden) or 11,
// run over every batch to check; mode 1 with the memory of the data
// directory.
void InstallDayStatementCheck();
