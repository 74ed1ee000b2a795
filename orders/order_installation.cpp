/*
 * Hooks the order code into the services around it at start-up: the data-version conversions, the
 * relation merge, the neighbour services and the file imports of the receive pass.
 * InstallOrderServices fills callback slots that live in those services, so no conversion or
 * import runs here until they call back. A repeated call changes nothing: conversions are looked
 * up by name first, the merge and neighbour slots get the same functions again, and the import
 * slots are filled only while empty.
 */
#include "orders/order_installation.h"

#include "core/data_version_update.h"
#include "core/invisible_busy_task.h"
#include "edi/cycle/receive_step.h"
#include "edi/message_processor.h"
#include "masters/relation_cleanup.h"
#include "orders/delivery_note_export.h"
#include "orders/order_cleanup.h"
#include "orders/order_import.h"
#include "orders/order_line_import.h"
#include "orders/order_line_routines.h"
#include "orders/order_neighbours.h"
#include "orders/order_routines.h"

namespace {

void Add(TVersionConversionRegistry &registry, const char *name, const char *version,
    std::function<bool()> run)
{
    const QString key = QString::fromLatin1(name);
    // A name that is already registered keeps its entry and version, so a conversion is not
    // entered twice.
    if (!registry.Contains(key)) {
        registry.Register(
            { key, QString::fromLatin1(version), TConversionPhase::Convert, std::move(run) });
    }
}

} // namespace

void RegisterOrderConversions(TVersionConversionRegistry &registry)
{
    Add(registry, "RunOrderInvoiceNumberUpdate", "7.1.1.10",
        [] { return ConvertOrderInvoiceNumberBlanks(nullptr); });
    Add(registry, "ConvertOrderLineCartCounts", "7.1.1.6",
        [] { return ConvertOrderLineCartCounts(nullptr); });
    Add(registry, "ConvertOrderLineField28", "7.1.1.7",
        [] { return ConvertOrderLineField28(nullptr); });
    Add(registry, "RunOrderCompanyBuyerKeyUpdate", "7.1.15.15",
        [] { return ConvertOrderCompanyBuyerKey(nullptr); });
    Add(registry, "ConvertOrderLineStickerStatus", "7.1.16.36",
        [] { return ConvertOrderLineStickerStatus(nullptr); });
}

void InstallOrderServices()
{
    RegisterOrderConversions(VersionConversions());
    // The duplicate-relation clean-up leaves the orders to us: the buyer's
    // combined key and search code must follow the buyer.
    RelationMergeServices().replaceRelationInOrders = ReplaceRelationInOrders;
    OrderNeighbourServices().exportDeliveryNotesFile = ExportDeliveryNotesFile;
    OrderNeighbourServices().reverseOrderStockBookings = ReverseOrderStockBookings;
    // The sales-order and order-line imports of the receive pass. They fill
    // the print list; the delivery-note job prints it (its installation
    // sets ReceiveImports().printImportedOrders).
    TReceiveImports &imports = ReceiveImports();
    // An import that was set earlier stays in place, whereas the services above are simply
    // overwritten.
    if (!imports.salesOrders) {
        imports.salesOrders = [](TEdiPassContext &context, QStringList &printList, QStringList &queueList) {
            ImportSalesOrdersFile(context.mainWindow, context.worker, printList, queueList);
        };
    }
    if (!imports.orderLines) {
        imports.orderLines = [](TEdiPassContext &context, QStringList &printList) {
            ImportOrderLinesFile(context.mainWindow, context.worker, printList);
        };
    }
}

std::function<int()> OrderStatusLightSource()
{
    // The light is determined when the caller invokes the function, not when it is handed out.
    return [] { return GetOrderStatusLight(nullptr, nullptr); };
}
