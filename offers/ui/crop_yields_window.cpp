/*
 * Runs the crop-yield recalculation once behind a busy window and passes it a shared flag by which
 * that window can stop it.
 */
#include "offers/ui/crop_yields_window.h"

#include "core/ui/window_helpers.h"
#include "offers/crop_yields.h"
#include "windows/ui/child_window.h"

#include <QCoreApplication>
#include <QPointer>

#include <memory>

TKoppelTeeltenAanDagAfs::TKoppelTeeltenAanDagAfs(TAlgChldVen *owner, QWidget *maker, int top, bool *stop)
    : TBzgBzg(owner, maker, top, QString(), quint16(1), stop)
{
    if (owner != nullptr)
        owner->setWindowTitle(QString::fromUtf8(kCropYieldsCaption));
}

TAlgWrkr *RunCropYieldsJob(TAlgChldVen &window, QWidget *maker, int top, bool *ran)
{
    // The flag lives as long as the window: a close after the run still
    // writes to it.
    auto stop = std::make_shared<bool>(false);
    // The empty handler holds a copy of `stop`, so the flag is not freed when this function
    // returns.
    QObject::connect(&window, &QObject::destroyed, [stop] {});
    QPointer<TAlgChldVen> shown(&window);
    QPointer<TKoppelTeeltenAanDagAfs> live(new TKoppelTeeltenAanDagAfs(&window, maker, top, stop.get()));
    if (shown && live && !shown->Werker)
        shown->Werker = live.data();
    // Pending events are handled before the run, which may already destroy the window; hence the
    // guarded pointers.
    QCoreApplication::processEvents();
    const QCursor previous = SetHourglassCursor();
    bool ok = false;
    try {
        ok = RecalculateCropYields(stop.get());
    } catch (...) {
        // The cursor is restored before the error passes on; `ran` then stays unset.
        RestoreCursor(previous);
        throw;
    }
    RestoreCursor(previous);
    if (ran)
        *ran = ok;
    return live ? live.data() : nullptr;
}
