#include "logistics/ui/trip_window_classes.h"

#include "logistics/ui/currency_window.h"
#include "logistics/ui/employee_window.h"
#include "logistics/ui/location_admin_grid.h"
#include "logistics/ui/transport_means_window.h"
#include "logistics/ui/trip_window.h"
#include "masters/ui/auction_centre_window.h"
#include "windows/ui/edit_class_registry.h"

namespace {

template <class T>
void Bind(const char *name)
{
    BindEditClass(QString::fromLatin1(name), [](TAlgChldVen *owner, const TEditClassRequest &request) -> TAlgWrkr * {
        return new T(owner, request.maker, request.top, request.left, request.tableId, request.openMode,
                     request.caption, request.keyValues, request.kind, request.onChosen);
    });
}

} // namespace

void BindTripAndMasterWindowClasses()
{
    Bind<TRitMut>("TRitMut");
    Bind<TTrnspmMut>("TTrnspmMut");
    Bind<TMedeMut>("TMedeMut");
    Bind<TVltMut>("TVltMut");
    SetLocationAdminGridClass(TblCtrlClass<TLcBLocTbl>());
}
