/*
 * Fills the hooks through which the message pass, the order intake, the stock booking and the
 * data-version update reach the product functions. One entry routine sets the two receive imports
 * and then calls the other installers. Those imports and the two conversions registered here are
 * skipped when already present, while the stock services and the FlorEcom look-ups are handed over
 * as complete sets on each call. The lambdas capture nothing: tables and values come in as
 * arguments at the time of the call.
 */
#include "products/product_installation.h"

#include "core/data_version_update.h"
#include "core/globals.h"
#include "core/invisible_busy_task.h"
#include "core/message_logger.h"
#include "edi/cycle/florecom_intake.h"
#include "edi/cycle/receive_step.h"
#include "edi/message_processor.h"
#include "masters/company.h"
#include "products/packaging.h"
#include "products/product.h"
#include "products/product_import.h"
#include "products/product_load.h"
#include "products/product_merge.h"
#include "products/product_stock.h"
#include "products/cultivations.h"
#include "products/product_compositions.h"
#include "products/sort_characteristics.h"
#include "products/vbn_products.h"

void InstallProductServices()
{
    TReceiveImports &imports = ReceiveImports();
    // An import that is already set stays, so calling this again changes nothing here.
    if (!imports.products) {
        // Of the pass context only the worker is used; it becomes the log to which the import
        // reports its progress.
        imports.products = [](TEdiPassContext &context) { ImportProductsFile(context.worker); };
    }
    if (!imports.stockImport) {
        imports.stockImport = [](TEdiPassContext &) {
            QString file;
            // No stock file configured, or none delivered and none that a
            // stopped import left: nothing to import.
            if (GetStockImportFile(nullptr, CurrentCompanyNumber, file, false, false) && StockFileWaiting(file)) {
                ImportStockFile(nullptr, file);
            }
        };
    }
    InstallPackagingServices();
    RegisterProductConversions(VersionConversions());
    InstallProductCodeListServices();
    InstallFlorecomProductLookups();
}

// Gathers the look-ups in a local set and hands it over in one go at the end, so a look-up added
// to the set must be filled before that last line.
void InstallFlorecomProductLookups()
{
    TFlorecomProductLookups lookups;
    lookups.findByPlainNumber = [](TDbfTb *products, const QString &plain) {
        return FindProductByPlainNumber(products, plain);
    };
    lookups.findByVbnAndSorting = [](QObject *owner, TDbfTb *products, const QString &vbnCode,
                                     const TVeilPrdKnmList &characteristics) {
        return FindProductByVbnAndAuctionSorting(owner, products, vbnCode, characteristics);
    };
    lookups.description = [](TDbfTb *products, const QString &product) {
        return GetProductDescription(products, product);
    };
    lookups.vbnDescription = [](TDbfTb *vbnProducts, const QString &vbnCode) {
        return GetVbnProductDescription(vbnProducts, vbnCode);
    };
    lookups.sortCharacteristics = [](TDbfTb *products, const QString &product, std::array<QString, 4> &codes,
                                     std::array<QString, 4> &values) {
        TProductSortCharacteristics read;
        // The caller's arrays are written only after a successful read; on false they keep what
        // they held.
        if (!ReadProductSortCharacteristics(products, product, read))
            return false;
        codes = read.codes;
        values = read.values;
        return true;
    };
    lookups.registrationCode = [](TDbfTb *products, const QString &product) {
        return GetProductField32(products, product);
    };
    // Both counts are 0 when this returns false, also when a load exists but holds another number
    // of pieces per package than asked.
    lookups.findLoad = [](TDbfTb *loads, const QString &product, const QString &firstSort, const QString &secondSort,
                          const QString &packaging, const QString &carrier, int piecesPerPackage,
                          int &packagesPerLayer, int &layersPerCarrier) {
        return FindProductLoad(loads, product, firstSort, secondSort, packaging, carrier, piecesPerPackage,
                               packagesPerLayer, layersPerCarrier);
    };
    SetFlorecomProductLookups(std::move(lookups));
}

void InstallProductCodeListServices()
{
    TProductStockServices services;
    services.composableQuantity = [](const TStockTables &tables, const QString &product) {
        return GetComposableQuantity(tables.products, tables.compositions, product);
    };
    // The shortfall leaves the parts' stock: a negative change.
    services.composeProduct = [](const TStockTables &tables, const QString &product, double quantity) {
        // With a shortfall of 10 units and 2.00 of a part per unit, the part's stock changes by
        // -10 × 2 = -20.
        return ComposeProduct(tables.products, tables.compositions, product, -quantity);
    };
    services.bookCultivationStock = [](const TStockTables &tables, const QString &cultivation, double change) {
        // Here the change goes on with the sign it came with, unlike the composing above.
        return BookCultivationStock(tables.products, tables.cultivations, tables.cultivationLinks, cultivation,
                                    change);
    };
    SetProductStockServices(std::move(services));

    TVersionConversionRegistry &registry = VersionConversions();
    // The name is the identity of a conversion; the test keeps a repeated installation from
    // registering it twice.
    if (!registry.Contains(QStringLiteral("EnsureInfoCodeCharacteristic"))) {
        registry.Register({QStringLiteral("EnsureInfoCodeCharacteristic"), QStringLiteral("7.1.15.15"),
                           TConversionPhase::Convert, [] {
                               EnsureInfoCodeCharacteristic();
                               // Reports success whatever the call did; only an exception could
                               // tell the update otherwise.
                               return true;
                           }});
    }
    if (!registry.Contains(QStringLiteral("SortCharacteristicValidValuesUpdate"))) {
        registry.Register({QStringLiteral("SortCharacteristicValidValuesUpdate"), QStringLiteral("7.1.1.11"),
                           TConversionPhase::Convert, [] {
                               // An installation that was never sent the update file has
                               // nothing to update; its absence must not stop the data update.
                               try {
                                   // The result is passed on, so a false still reaches the data
                                   // update. Only a std::runtime_error is turned into success,
                                   // with its text logged when there is a logger; other kinds of
                                   // exception pass through.
                                   return RunSortValuesUpdate();
                               } catch (const std::runtime_error &error) {
                                   if (TheMessageLogger != nullptr) {
                                       TheMessageLogger->AddMessage(QString::fromStdString(error.what()));
                                   }
                                   return true;
                               }
                           }});
    }
}
