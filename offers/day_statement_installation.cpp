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
    // The payment check of the order lines asks whether a paid line's
    // delivery note still has its batches; without this answer it keeps
    // every note number and order archiving reads buyers that are gone.
    OrderNeighbourServices().dayStatementLotsExist = [](const QString &letterNumber) {
        return DayStatementLotsExist(nullptr, CurrentCompanyNumber, letterNumber);
    };
}
