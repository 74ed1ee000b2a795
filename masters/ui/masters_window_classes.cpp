/*
 * Registers factories that create the master edit windows from a class name and a
 * TEditClassRequest. Each of the four functions binds one group of windows; nothing is created
 * until a factory is called. The factories capture nothing and take all they need from the owner
 * and the request, so the groups do not depend on each other. A name has to be bound before a
 * window is requested under it.
 */
#include "masters/ui/relation_window.h"

#include "masters/ui/auction_centre_window.h"
#include "masters/ui/auction_group_window.h"
#include "masters/ui/auction_window.h"
#include "masters/ui/auction_window_classes.h"
#include "masters/ui/company_window.h"
#include "masters/ui/fixed_location_window.h"
#include "masters/ui/incoterm_window.h"
#include "masters/ui/master_code_window_classes.h"
#include "masters/ui/printers_per_job_window.h"
#include "masters/ui/registration_code_windows.h"
#include "masters/ui/system_settings_window.h"
#include "masters/ui/vat_window.h"
#include "windows/ui/edit_class_registry.h"

void BindRelationWindowClasses()
{
    // The text is the key under which the factory is registered. The compiler does not tie it to
    // the class created below it, so renaming the class leaves the key as it was, and callers that
    // ask by name have to agree with the text.
    BindEditClass(QStringLiteral("TRelMut"), [](TAlgChldVen *owner, const TEditClassRequest &request) -> TAlgWrkr * {
        // The arguments go by position, with top before left and tableId before openMode. A
        // constructor that changes its order or adds a parameter needs its factory changed along
        // with it.
        return new TRelMut(owner, request.maker, request.top, request.left, request.tableId, request.openMode,
                           request.caption, request.keyValues, request.kind, request.onChosen);
    });
    BindEditClass(QStringLiteral("TVstLMut"), [](TAlgChldVen *owner, const TEditClassRequest &request) -> TAlgWrkr * {
        return new TVstLMut(owner, request.maker, request.top, request.left, request.tableId, request.openMode,
                            request.caption, request.keyValues, request.kind, request.onChosen);
    });
}

// Four bindings that differ only in name and class. The headers of the classes have to be included
// here, as both the new and the conversion to TAlgWrkr need the complete type.
void BindCompanyWindowClasses()
{
    BindEditClass(QStringLiteral("TBdrMut"), [](TAlgChldVen *owner, const TEditClassRequest &request) -> TAlgWrkr * {
        return new TBdrMut(owner, request.maker, request.top, request.left, request.tableId, request.openMode,
                           request.caption, request.keyValues, request.kind, request.onChosen);
    });
    BindEditClass(QStringLiteral("TInstMut"), [](TAlgChldVen *owner, const TEditClassRequest &request) -> TAlgWrkr * {
        return new TInstMut(owner, request.maker, request.top, request.left, request.tableId, request.openMode,
                            request.caption, request.keyValues, request.kind, request.onChosen);
    });
    BindEditClass(QStringLiteral("TDfprMut"), [](TAlgChldVen *owner, const TEditClassRequest &request) -> TAlgWrkr * {
        return new TDfprMut(owner, request.maker, request.top, request.left, request.tableId, request.openMode,
                            request.caption, request.keyValues, request.kind, request.onChosen);
    });
    // TDfprMutSpKw has its own name beside TDfprMut, so the caller chooses between the two by
    // name; the request holds the same fields for both.
    BindEditClass(QStringLiteral("TDfprMutSpKw"), [](TAlgChldVen *owner, const TEditClassRequest &request) -> TAlgWrkr * {
        return new TDfprMutSpKw(owner, request.maker, request.top, request.left, request.tableId, request.openMode,
                                request.caption, request.keyValues, request.kind, request.onChosen);
    });
}

// The written return type TAlgWrkr * gives each factory the same signature, whichever class it
// creates. Without it each lambda would return a pointer to its own class.
void BindAuctionWindowClasses()
{
    BindEditClass(QStringLiteral("TLocatieMut"), [](TAlgChldVen *owner, const TEditClassRequest &request) -> TAlgWrkr * {
        return new TLocatieMut(owner, request.maker, request.top, request.left, request.tableId, request.openMode,
                               request.caption, request.keyValues, request.kind, request.onChosen);
    });
    BindEditClass(QStringLiteral("TVeilMut"), [](TAlgChldVen *owner, const TEditClassRequest &request) -> TAlgWrkr * {
        return new TVeilMut(owner, request.maker, request.top, request.left, request.tableId, request.openMode,
                            request.caption, request.keyValues, request.kind, request.onChosen);
    });
    BindEditClass(QStringLiteral("TIncoMut"), [](TAlgChldVen *owner, const TEditClassRequest &request) -> TAlgWrkr * {
        return new TIncoMut(owner, request.maker, request.top, request.left, request.tableId, request.openMode,
                            request.caption, request.keyValues, request.kind, request.onChosen);
    });
}

// Another window for this group needs its own BindEditClass call with a name not used in the other
// groups, and the include of its header above.
void BindMasterCodeWindowClasses()
{
    BindEditClass(QStringLiteral("TBtwgMut"), [](TAlgChldVen *owner, const TEditClassRequest &request) -> TAlgWrkr * {
        return new TBtwgMut(owner, request.maker, request.top, request.left, request.tableId, request.openMode,
                            request.caption, request.keyValues, request.kind, request.onChosen);
    });
    BindEditClass(QStringLiteral("TVgrpMut"), [](TAlgChldVen *owner, const TEditClassRequest &request) -> TAlgWrkr * {
        return new TVgrpMut(owner, request.maker, request.top, request.left, request.tableId, request.openMode,
                            request.caption, request.keyValues, request.kind, request.onChosen);
    });
    BindEditClass(QStringLiteral("TRegCdMut"), [](TAlgChldVen *owner, const TEditClassRequest &request) -> TAlgWrkr * {
        return new TRegCdMut(owner, request.maker, request.top, request.left, request.tableId, request.openMode,
                             request.caption, request.keyValues, request.kind, request.onChosen);
    });
}
