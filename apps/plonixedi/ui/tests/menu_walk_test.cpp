// PlonixEDI as a new user meets it, on a new settings database: every
// command of its window (the menus, the side buttons, the context menus of
// the results and the counters) triggered in turn, every dialog closed as
// Esc closes it, every question answered "Nee" (Esc where there is none).
// No record of the settings database changes, no window stands outside the
// screen's work area, and every command opens a window or says something.

#include "apps/plonixedi/tests/plonixedi_test_support.h"
#include "apps/plonixedi/ui/main_window.h"
#include "core/message_routing.h"
#include "testing/menu_walk.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace plonix::edimail;
using namespace plonix::edimail::testing;
using namespace plonix::testing;

namespace {

class PlonixEdiMenuWalkTest : public SettingsDatabaseFixture {
protected:
    // Every row of every table of the settings database, as text, read on
    // the window's own connection (so a change not yet committed counts).
    QStringList Records()
    {
        QStringList rows;
        QStringList tables;
        {
            plonix::firebird::Statement list(
                Tx(), QStringLiteral("select trim(rdb$relation_name) from rdb$relations "
                                     "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null "
                                     "order by 1"));
            list.Execute();
            while (list.Fetch())
                tables.append(list.Value(0).toString());
        }
        for (const QString &table : std::as_const(tables)) {
            plonix::firebird::Statement rowsOf(Tx(), QStringLiteral("select * from ") + table);
            rowsOf.Execute();
            while (rowsOf.Fetch()) {
                QStringList values;
                for (const QVariant &value : rowsOf.Row())
                    values.append(value.toString());
                rows.append(table + u'|' + values.join(u'|'));
            }
        }
        rows.sort();
        return rows;
    }
};

TEST_F(PlonixEdiMenuWalkTest, EveryCommandChangesNoSettingStaysOnTheScreenAndShowsSomething)
{
    // Counters from earlier runs, as a user has them.
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("PlonixEDI.ini")), "[MSG]\r\nTotalIn=12\r\nTotalOut=5\r\n"));
    TInteractionScope<TWalkInteraction> ui;
    InstallMessageRouting();
    auto window = std::make_unique<TfrmMain>(Dm(), Path(QStringLiteral("PlonixEDI.ini")));
    window->SetBackgroundMode(false);
    QStringList saveDialogs;
    window->SetSaveFileNameDialog([&](const QString &proposal) {
        saveDialogs.append(proposal);
        return QString();
    });
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    FlushWalkEvents();
    EXPECT_EQ(OutsideWorkArea(window.get()), QString());
    const QStringList before = Records();
    ASSERT_FALSE(before.isEmpty());

    // "Afsluiten" ends the program.
    const QList<QAction *> notClicked = {window->aClose};
    // "Weergeven" brings the window back from the tray; it is shown.
    const QList<QAction *> fromTheTray = {window->aWeergeven};
    TModalCloser closer;
    QStringList walked, writers, outside, silent, switched;
    QStringList previous = before;
    for (QAction *action : window->actions()) {
        // A hidden command (the schedule's "Starten" while it runs) is not there to click.
        if (!action->isEnabled() || !action->isVisible() || notClicked.contains(action))
            continue;
        const QString caption = WithoutMarks(action->text());
        SCOPED_TRACE(caption.toStdString());
        walked.append(caption);
        saveDialogs.clear();
        const QString pane = window->Results()->toPlainText();
        const QString totals = window->TotalsText();
        TCommandOutcome outcome = TriggerCommand(
            [&] {
                action->trigger();
                // A cycle runs on; the walk waits for its end.
                ASSERT_TRUE(WaitUntil([&] { return window->aClose->isEnabled(); }));
            },
            ui.Get(), closer, {window.get()});
        outcome.opened.append(saveDialogs);
        if (window->Results()->toPlainText() != pane)
            outcome.said.append(u"Resultaten"_s);
        if (window->TotalsText() != totals)
            outcome.said.append(u"Totalen "_s + window->TotalsText());
        if (!outcome.DidSomethingVisible() && !fromTheTray.contains(action)) {
            if (outcome.switched.isEmpty())
                silent.append(caption);
            else
                switched.append(caption + u": "_s + outcome.switched.join(u", "_s));
        }
        for (const QString &place : std::as_const(outcome.outside))
            outside.append(caption + u": "_s + place);
        QStringList now = Records();
        if (now != previous)
            writers.append(caption);
        previous = std::move(now);
        EXPECT_TRUE(window->isVisible());
    }
    EXPECT_GE(walked.size(), 10);
    EXPECT_TRUE(walked.contains(u"Postbus controleren"_s));
    EXPECT_TRUE(walked.contains(u"Instellingen"_s));
    EXPECT_TRUE(writers.isEmpty()) << writers.join(u'\n').toStdString();
    EXPECT_TRUE(outside.isEmpty()) << outside.join(u'\n').toStdString();
    EXPECT_TRUE(silent.isEmpty()) << silent.join(u'\n').toStdString();
    // Pausing and starting the schedule show in the commands they switch.
    for (const QString &path : switched)
        EXPECT_TRUE(path.startsWith(u"Pauzeren"_s) || path.startsWith(u"Starten"_s)) << path.toStdString();
    window.reset();
    FlushWalkEvents();
    RemoveMessageRouting();
}

}  // namespace
