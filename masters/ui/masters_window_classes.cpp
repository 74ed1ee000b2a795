#include "masters/ui/relation_window.h"

#include "masters/ui/fixed_location_window.h"
#include "windows/ui/edit_class_registry.h"

void BindRelationWindowClasses()
{
    BindEditClass(QStringLiteral("TRelMut"), [](TAlgChldVen *owner, const TEditClassRequest &request) -> TAlgWrkr * {
        return new TRelMut(owner, request.maker, request.top, request.left, request.tableId, request.openMode,
                           request.caption, request.keyValues, request.kind, request.onChosen);
    });
    BindEditClass(QStringLiteral("TVstLMut"), [](TAlgChldVen *owner, const TEditClassRequest &request) -> TAlgWrkr * {
        return new TVstLMut(owner, request.maker, request.top, request.left, request.tableId, request.openMode,
                            request.caption, request.keyValues, request.kind, request.onChosen);
    });
}
