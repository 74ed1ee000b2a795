#include "products/product_installation.h"

#include "core/data_version_update.h"
#include "core/globals.h"
#include "core/invisible_busy_task.h"
#include "edi/cycle/receive_step.h"
#include "edi/message_processor.h"
#include "masters/company.h"
#include "products/product_import.h"
#include "products/product_merge.h"
#include "products/product_stock.h"

void InstallProductServices()
{
    TReceiveImports &imports = ReceiveImports();
    if (!imports.products) {
        imports.products = [](TEdiPassContext &context) { ImportProductsFile(context.worker); };
    }
    if (!imports.stockImport) {
        imports.stockImport = [](TEdiPassContext &) {
            QString file;
            // No stock file configured, or none delivered: nothing to import.
            if (GetStockImportFile(nullptr, CurrentCompanyNumber, file, false, true)) {
                ImportStockFile(nullptr, file);
            }
        };
    }
    RegisterProductConversions(VersionConversions());
}
