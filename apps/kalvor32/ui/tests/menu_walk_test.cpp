// Kalvor32 as a new user meets it, on the demo data directory as "make run"
// makes it: every command of its menus clicked in turn, every question
// answered "Nee" (Esc where there is none), every file dialog cancelled and
// every window closed again. No table of the data directory changes, no
// window stands outside the screen's work area, and every command opens a
// window or says something.

#include "apps/kalvor32/ui/layout_printers.h"
#include "apps/kalvor32/ui/main_form.h"
#include "apps/kalvor32/ui/tests/kalvor_test_support.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_routing.h"
#include "core/settings_file.h"
#include "core/tables/dictionary.h"
#include "core/ui/standard_dialogs.h"
#include "testing/demo_directory.h"
#include "testing/menu_walk.h"

#include <QFile>
#include <QMenuBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;
using namespace plonix::testing;

namespace {

TEST(Kalvor32MenuWalkTest, EveryCommandOnTheDemoChangesNoTableStaysOnTheScreenAndShowsSomething)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(u"config"_s)));
    qputenv("PLONIX_LOCK_DIR", QFile::encodeName(dir.filePath(u"locks"_s)));
    QString error;
    const QString data = MakeDemoDataDirectory(dir.path(), &error);
    ASSERT_FALSE(data.isEmpty()) << error.toStdString();
    QDir().mkpath(dir.filePath(u"config"_s));
    {
        QFile ini(dir.filePath(u"config/Kalvor32.INI"_s));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write((u"[BestDefs]\nDirectory="_s + data + u"/\n"_s).toUtf8());
    }
    SetProgramBaseName(u"Kalvor32"_s);
    UnitGlobsInitialization();
    KalvorGlobalsInitialization();
    DataDirectory.clear();
    TheDictionaryTable.reset();
    auto owned = std::make_unique<TWalkInteraction>();
    TWalkInteraction &ui = *owned;
    SetInteraction(std::move(owned));
    InstallMessageRouting();
    InstallKalvorPrinting();

    // The window with the shared dialogs, as the program block makes them.
    auto form = std::make_unique<TMainForm>();
    auto *dialogs = new TGlobVens(form.get());
    dialogs->hide();
    QStringList fileDialogs;
    form->ChooseFile = [&](const TFileRequest &request) {
        fileDialogs.append(request.title);
        return QString();
    };
    form->ChooseRepairFiles = [&](QString &, QString &) {
        fileDialogs.append(u"Repareer Bestand"_s);
        return false;
    };
    ASSERT_TRUE(form->Startup());
    form->show();
    FlushWalkEvents();
    // The tool opens wholly inside the work area, also on a small screen.
    EXPECT_EQ(OutsideWorkArea(form.get()), QString());
    EXPECT_EQ(LargerThanItsArea(form.get()), QString());

    const std::map<QString, QByteArray> before = TableHashes(data);
    ASSERT_GT(before.size(), 50u);
    // The record locks of the windows opened are the tool's bookkeeping.
    const QSet<QString> bookkeeping = {u"LOCKS.DBF"_s, u"LOCKS.MDX"_s, u"LOCKPROC.DBF"_s, u"LOCKPROC.MDX"_s};
    // "Afsluiten" ends the walk. "Trapsgewijs" arranges the open windows,
    // and there are none between two commands of the walk.
    const QSet<QString> notClicked = {u"Programma/Afsluiten"_s};
    const QSet<QString> arrangeOnly = {u"Vensters/Trapsgewijs"_s};

    TModalCloser closer;
    std::map<QString, QByteArray> previous = before;
    QStringList writers, outside, tooLarge, silent, walked;
    for (const TMenuCommand &command : MenuCommands(form->menuBar())) {
        if (!command.action->isVisible() || !command.action->isEnabled() || notClicked.contains(command.path))
            continue;
        SCOPED_TRACE(command.path.toStdString());
        walked.append(command.path);
        fileDialogs.clear();
        TCommandOutcome outcome = TriggerCommand(command.action, ui, closer, {form.get(), dialogs});
        outcome.opened.append(fileDialogs);
        if (!outcome.DidSomethingVisible() && !arrangeOnly.contains(command.path))
            silent.append(command.path);
        for (const QString &window : std::as_const(outcome.outside))
            outside.append(command.path + u": "_s + window);
        for (const QString &window : std::as_const(outcome.tooLarge))
            tooLarge.append(command.path + u": "_s + window);
        std::map<QString, QByteArray> now = TableHashes(data);
        const QStringList changed = ChangedTables(previous, now, bookkeeping);
        if (!changed.isEmpty())
            writers.append(command.path + u": "_s + changed.join(u' '));
        previous = std::move(now);
        EXPECT_FALSE(form->Terminated());
    }
    EXPECT_GT(walked.size(), 25);
    EXPECT_TRUE(writers.isEmpty()) << writers.join(u'\n').toStdString();
    EXPECT_TRUE(outside.isEmpty()) << outside.join(u'\n').toStdString();
    EXPECT_TRUE(silent.isEmpty()) << silent.join(u'\n').toStdString();
    // Windows made larger than the work area of this screen cannot stand
    // inside it; they are named, for a screen that small.
    if (!tooLarge.isEmpty())
        std::printf("Groter dan het werkgebied:\n%s\n", qPrintable(tooLarge.join(u'\n')));

    form.reset();
    FlushWalkEvents();
    RemoveMessageRouting();
    SetInteraction(nullptr);
    TheDictionaryTable.reset();
    DataDirectory.clear();
    SetProgramBaseName(QString());
}

}  // namespace
