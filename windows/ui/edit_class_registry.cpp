/*
 * Finds the window class for a table in two steps, from table id to class name and from name to
 * constructor, and runs that constructor on a new window. The bindings must be in place before a
 * window is asked for; otherwise the answer is null.
 */
#include "windows/ui/edit_class_registry.h"

#include "core/tables/table_registry.h"
#include "windows/ui/child_window.h"
#include "windows/ui/worker.h"

#include <QHash>
#include <QPointer>

namespace {

QHash<QString, TEditClass> &Bindings()
{
    // Created on first use, so binding does not depend on the initialisation order of other
    // globals.
    static QHash<QString, TEditClass> bindings;
    return bindings;
}

} // namespace

void BindEditClass(const QString &className, TEditClass constructor)
{
    // Trimmed and upper-cased here and in EditClassNamed alike, so " tstdcmut " finds "TStdcMut".
    Bindings().insert(className.trimmed().toUpper(), std::move(constructor));
}

TEditClass EditClassNamed(const QString &className)
{
    return Bindings().value(className.trimmed().toUpper());
}

TEditClass GetEditClass(int tableId)
{
    const QString name = EditClassRegistry().GetClass(tableId);
    return name.isEmpty() ? TEditClass() : EditClassNamed(name);
}

void ClearEditClassBindings()
{
    Bindings().clear();
}

TAlgChldVen *OpenEditClassWindow(QWidget *owner, QWidget *maker, int tableId, int top, int left,
                                 const QStringList &keyValues, quint16 kind, TEditClassChosen onChosen)
{
    const TEditClass constructor = GetEditClass(tableId);
    if (!constructor)
        return nullptr;
    TEditClassRequest request;
    request.maker = maker;
    request.top = top;
    request.left = left;
    request.tableId = tableId;
    request.openMode = 1;
    // Always ends at kEditClassKeyCount values: two are filled up with seven empty ones, eleven
    // lose the last two.
    request.keyValues = keyValues.mid(0, kEditClassKeyCount);
    while (request.keyValues.size() < kEditClassKeyCount)
        request.keyValues.append(QString());
    request.kind = kind;
    request.onChosen = std::move(onChosen);

    auto *window = new TAlgChldVen(owner);
    // The constructor may close and so destroy the window; the guard then turns null, which also
    // makes the delete below harmless.
    QPointer<TAlgChldVen> guard(window);
    TAlgWrkr *worker = nullptr;
    try {
        worker = constructor(window, request);
    } catch (...) {
        delete guard.data();
        throw;
    }
    if (!guard)
        return nullptr;
    // Keeps a worker that the constructor has already registered itself.
    if (guard->Werker == nullptr)
        guard->Werker = worker;
    return IsLiveWindowOf(owner, guard) ? guard.data() : nullptr;
}
