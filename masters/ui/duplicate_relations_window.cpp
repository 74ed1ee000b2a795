#include "masters/ui/duplicate_relations_window.h"

#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/ui/window_helpers.h"
#include "windows/ui/child_window.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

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

// Numbers joined into lines of at most `width` characters.
QStringList WrappedList(const QStringList &items, int width)
{
    QStringList lines;
    QString line;
    for (const QString &item : items) {
        if (!line.isEmpty() && line.size() + 2 + item.size() > width) {
            lines.append(line + QLatin1Char(','));
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(", ")) + item;
    }
    if (!line.isEmpty()) {
        lines.append(line);
    }
    return lines;
}

// The job deletes relations and rewrites references in many tables: it
// says what it is about to do and goes on only on "Ja". The whole plan goes
// to the message log, the question shows what fits.
bool ConfirmPlan(QWidget *maker, const TRelationCleanupPlan &plan)
{
    QStringList lines;
    QStringList numbers;
    for (const QString &relation : plan.unused) {
        numbers.append(relation.section(QLatin1Char(' '), 0, 0));
    }
    if (!plan.unused.isEmpty()) {
        LogLine(QStringLiteral("Verwijderen dubbele relaties: %1 relaties waar niets naar verwijst:")
                    .arg(plan.unused.size()));
        for (const QString &relation : plan.unused) {
            LogLine(QStringLiteral("  ") + relation);
        }
        lines.append(QStringLiteral("%1 relaties waar niets naar verwijst worden verwijderd:").arg(plan.unused.size()));
        lines.append(WrappedList(numbers, 60));
    }
    if (!plan.duplicateGroups.isEmpty()) {
        LogLine(QStringLiteral("Verwijderen dubbele relaties: %1 groepen dubbele relaties (de eerste blijft):")
                    .arg(plan.duplicateGroups.size()));
        for (const QString &group : plan.duplicateGroups) {
            LogLine(QStringLiteral("  ") + group);
        }
        lines.append(QStringLiteral("%1 groepen dubbele relaties worden samengevoegd (de eerste blijft):")
                         .arg(plan.duplicateGroups.size()));
        lines.append(plan.duplicateGroups);
    }
    if (lines.size() > kMaxDetailLines) {
        lines = lines.mid(0, kMaxDetailLines - 1);
        lines.append(QStringLiteral("... (de volledige lijst staat in het berichtenlog)"));
    }
    return ShowChoiceWindow(maker, 2, QStringLiteral("Verwijderen dubbele relaties"),
                            QStringLiteral("Wilt u deze relaties verwijderen en samenvoegen ?"), QStringLiteral("Ja"),
                            QStringLiteral("Nee"), 2, lines) == kChoiceFirst;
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
    hooks.confirm = [&](const TRelationCleanupPlan &plan) {
        // The hourglass gives way while the user reads the question.
        QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
        const bool yes = ConfirmPlan(maker, plan);
        QGuiApplication::restoreOverrideCursor();
        return yes;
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
    if (outcome.ran) {
        // Every run ends with what it did, also when that was nothing.
        if (outcome.nothingToDo) {
            ShowGlyphMessage(1, QStringLiteral("Geen ongebruikte of dubbele relaties gevonden"),
                             QStringList{QStringLiteral("Er is niets gewijzigd.")}, 0);
        } else if (outcome.declined) {
            ShowGlyphMessage(1, QStringLiteral("Verwijderen dubbele relaties niet uitgevoerd"),
                             QStringList{QStringLiteral("Er is niets gewijzigd.")}, 0);
        } else {
            QStringList done{QStringLiteral("%1 ongebruikte relaties verwijderd").arg(outcome.deletedUnused),
                             QStringLiteral("%1 dubbele relaties samengevoegd").arg(outcome.merged)};
            if (!outcome.skippedGroups.isEmpty()) {
                done.append(QStringLiteral("%1 groepen niet samengevoegd (zie berichtenlog)")
                                .arg(outcome.skippedGroups.size()));
            }
            if (*stop) {
                done.append(QStringLiteral("Gestopt: de rest is niet uitgevoerd."));
            }
            ShowGlyphMessage(1, QStringLiteral("Verwijderen dubbele relaties gereed"), done, 0);
        }
    } else {
        ShowGlyphMessage(3, QStringLiteral("Verwijderen dubbele relaties niet gestart"),
                         QStringList{QStringLiteral("Niet alle tabellen konden geopend worden, er is niets gewijzigd.")},
                         0);
    }
    if (result != nullptr) {
        *result = outcome;
    }
    return live ? live.data() : nullptr;
}
