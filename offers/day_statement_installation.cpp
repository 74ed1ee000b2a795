#include "offers/day_statement_installation.h"

#include "core/data_version_update.h"
#include "offers/day_statement_tables.h"
#include "offers/sales_check.h"

void InstallDayStatementServices()
{
    RegisterDayStatementConversions(VersionConversions());
    InstallSalesCheckObservers();
}
