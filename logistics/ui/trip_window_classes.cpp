/*
 * Connects the windows of trips, master data and trolley numbers to the registries and hooks
 * through which other parts open them. Edit windows are bound by class name to a function that
 * creates them on request. The grid class, trolley entry, product labels and order search are each
 * put in a hook of their own.
 */
#include "logistics/ui/trip_window_classes.h"

#include "logistics/ui/currency_window.h"
#include "logistics/ui/employee_window.h"
#include "logistics/ui/location_admin_grid.h"
#include "logistics/ui/order_labels.h"
#include "logistics/ui/trolley_number_window.h"
#include "logistics/ui/transport_means_window.h"
#include "logistics/ui/transport_order_window.h"
#include "logistics/ui/trip_window.h"
#include "core/message_windows.h"
#include "masters/ui/auction_centre_window.h"
#include "orders/order_neighbours.h"
#include "orders/ui/order_header_window.h"
#include "windows/ui/edit_class_registry.h"

#include <QWidget>

#include <stdexcept>

namespace {

// T needs a constructor with exactly this argument order, as TRitMut has; the request's kind
// becomes the kind word.
template <class T>
void Bind(const char *name)
{
    BindEditClass(QString::fromLatin1(name), [](TAlgChldVen *owner, const TEditClassRequest &request) -> TAlgWrkr * {
        return new T(owner, request.maker, request.top, request.left, request.tableId, request.openMode,
                     request.caption, request.keyValues, request.kind, request.onChosen);
    });
}

// The trolley numbers of an order's carts, modal; released when closed.
void OpenTrolleyNumbers(QObject *owner, const QString &company, const QString &orderNumber)
{
    // The form's constructor throws when its table cannot be opened; the text is shown here so
    // that the exception does not reach the calling order window.
    try {
        TfrmStapelwagenNrInvoer window(qobject_cast<QWidget *>(owner));
        window.LoadCarts(company, orderNumber);
        window.exec();
    } catch (const std::exception &error) {
        ShowGlyphMessage(3, QString::fromUtf8(error.what()), QStringList(), 0);
    }
}

} // namespace

void BindTripAndMasterWindowClasses()
{
    Bind<TRitMut>("TRitMut");
    Bind<TTrnspmMut>("TTrnspmMut");
    BindTransportOrderWindowClasses();
    Bind<TMedeMut>("TMedeMut");
    Bind<TVltMut>("TVltMut");
    SetLocationAdminGridClass(TblCtrlClass<TLcBLocTbl>());
    OrderNeighbourServices().openTrolleyNumbers = OpenTrolleyNumbers;
    // The order lines' product labels after their stickers.
    InstallOrderLinesProductLabels();
    // The empty key list makes the search start on one blank key value.
    OrderWindowHooks().openOrderSearchWithLines
        = [](TOrdkMut &worker, const TOrderSearch &search, QPoint point, int tag, int indexNr) {
              return OpenOrderSearchWithLines(worker, point, tag, search.startText, search.descriptionField,
                  indexNr, {}, search.filterValue, search.filterField);
          };
}
