#include "offers/day_statement_installation.h"

#include "core/data_version_update.h"
#include "core/globals.h"
#include "offers/day_statement_exports.h"
#include "offers/day_statement_tables.h"
#include "offers/sales_check.h"
#include "orders/order_neighbours.h"

void InstallDayStatementServices()
{
    RegisterDayStatementConversions(VersionConversions());
    InstallSalesCheckObservers();
    InstallDayStatementLotServices();
}

void InstallDayStatementLotServices()
{
    TOrderNeighbourServices &services = OrderNeighbourServices();
    // The payment check of the order lines asks whether a paid line's
    // delivery note still has its batches; without this answer it keeps
    // every note number and order archiving reads buyers that are gone.
    services.dayStatementLotsExist = [](const QString &letterNumber) {
        return DayStatementLotsExist(nullptr, CurrentCompanyNumber, letterNumber);
    };
    // The delivery-note registration asks the same of its own open table and
    // marks the lots of an approved note.
    services.dayStatementLotsExistIn = [](TDbfTb &lots, const QString &letterNumber) {
        return DayStatementLotsExist(&lots, CurrentCompanyNumber, letterNumber);
    };
    services.markDayStatementLots = [](TDbfTb &lots, const QString &letterNumber, const QString &mark) {
        return MarkDayStatementLots(&lots, CurrentCompanyNumber, letterNumber, mark);
    };
}
