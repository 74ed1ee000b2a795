#include "masters/ui/duplicate_relations_window.h"

#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/ui/window_helpers.h"
#include "windows/ui/child_window.h"

#include <QCoreApplication>
#include <QCursor>

#include <algorithm>
#include <exception>

TUpdateDubbeleRelaties::TUpdateDubbeleRelaties(TAlgChldVen *owner, QWidget *maker, int top, bool *stop)
    : TBzgBzg(owner, maker, top, QString(), quint16(1), stop)
{
    if (owner != nullptr) {
        owner->setWindowTitle(QStringLiteral("Verwijderen dubbele relaties"));
    }
}

namespace {

void LogLine(const QString &text)
{
    if (TheMessageLogger) {
        TheMessageLogger->AddMessage(text);
    }
}

} // namespace

TAlgWrkr *RunDuplicateRelationsJob(TAlgChldVen &window, QWidget *maker, int top, TRelationCleanupResult *result)
{
    // The flag lives as long as the window: a close after the job still
    // writes to it.
    auto stop = std::make_shared<bool>(false);
    QObject::connect(&window, &QObject::destroyed, [stop] { });
    // The window may go while the job lets events run: it is only reached
    // through guarded pointers from here on.
    QPointer<TAlgChldVen> shown(&window);
    QPointer<TUpdateDubbeleRelaties> live(new TUpdateDubbeleRelaties(&window, maker, top, stop.get()));
    if (shown && live && !shown->Werker) {
        shown->Werker = live.data();
    }
    QCoreApplication::processEvents();

    int levelTotal = -1;
    TRelationCleanupHooks hooks;
    // A window closed before its close query was wired (or gone) stops the
    // job as well.
    const auto noteClosed = [&] {
        if (!live || !shown || shown->IsClosing()) {
            *stop = true;
        }
    };
    noteClosed();
    hooks.stop = stop.get();
    hooks.phase = [&](const QString &text) {
        noteClosed();
        if (live) {
            live->SetWorkCaption(text);
        }
        levelTotal = -1;
    };
    hooks.step = [&](int done, int total) {
        noteClosed();
        if (!live) {
            return;
        }
        if (total != levelTotal) {
            live->StartLevel(std::max(total, 1));
            levelTotal = total;
        }
        live->SetLevelSteps(done);
        live->TurnMill(1);
    };
    QStringList reports;
    hooks.report = [&](const QString &text) { reports.append(text); };

    TRelationCleanupResult outcome;
    const QCursor previous = SetHourglassCursor();
    try {
        outcome = RemoveDuplicateRelations(maker, hooks);
    } catch (const std::exception &error) {
        // A record locked elsewhere beyond the edit time-out ends the job;
        // what was written stays written. The user is told why, and the
        // window closes as after a run.
        RestoreCursor(previous);
        const QString reason = QString::fromLocal8Bit(error.what());
        for (const QString &line : std::as_const(reports)) {
            LogLine(line);
        }
        LogLine(QStringLiteral("Verwijderen dubbele relaties afgebroken: ") + reason);
        ShowGlyphMessage(3, QStringLiteral("Verwijderen dubbele relaties afgebroken"),
            QStringList { reason, QStringLiteral("Wat al gewijzigd was, blijft gewijzigd.") }, 0);
        return live ? live.data() : nullptr;
    } catch (...) {
        RestoreCursor(previous);
        throw;
    }
    RestoreCursor(previous);
    if (!outcome.ran) {
        LogLine(QStringLiteral("Verwijderen dubbele relaties: niet alle tabellen konden geopend worden, er is niets "
                               "gewijzigd."));
    }
    for (const QString &line : reports) {
        LogLine(line);
    }
    if (result != nullptr) {
        *result = outcome;
    }
    return live ? live.data() : nullptr;
}
