// Kalvor32 started as the program starts it, on a data directory the tool
// made itself: every item of its menus is on, and none is left greyed with
// the "not available in this version" stand-in. An item added later as a
// stand-in, or one whose window goes, fails here.

#include "apps/kalvor32/ui/main_form.h"
#include "apps/kalvor32/ui/tests/kalvor_test_support.h"
#include "core/globals.h"
#include "core/scripted_interaction.h"
#include "core/settings_file.h"
#include "core/tables/dictionary.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Every item of the menu and of its submenus, with the path of captions.
void CollectItems(QMenu *menu, const QString &path, QList<std::pair<QString, QAction *>> &items)
{
    for (QAction *action : menu->actions()) {
        if (action->isSeparator()) {
            continue;
        }
        const QString caption = path + u'/' + action->text();
        if (QMenu *sub = action->menu()) {
            CollectItems(sub, caption, items);
        } else {
            items.append({caption, action});
        }
    }
}

TEST(Kalvor32MenuTest, NoItemIsLeftOnTheNotAvailableStandIn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(u"config"_s)));
    qputenv("PLONIX_LOCK_DIR", QFile::encodeName(dir.filePath(u"locks"_s)));
    QString error;
    const QString data = kalvor_test::CopyOfToolDataDirectory(dir.path(), &error);
    ASSERT_FALSE(data.isEmpty()) << error.toStdString();
    QDir().mkpath(dir.filePath(u"config"_s));
    {
        QFile ini(dir.filePath(u"config/Kalvor32.INI"_s));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write((u"[BestDefs]\nDirectory="_s + data + u'\n').toUtf8());
    }
    SetProgramBaseName(u"Kalvor32"_s);
    UnitGlobsInitialization();
    KalvorGlobalsInitialization();
    DataDirectory.clear();
    TheDictionaryTable.reset();
    TInteractionScope<TScriptedInteraction> interaction;

    auto form = std::make_unique<TMainForm>();
    ASSERT_TRUE(form->Startup());
    QList<std::pair<QString, QAction *>> items;
    for (QAction *top : form->menuBar()->actions()) {
        if (QMenu *menu = top->menu()) {
            CollectItems(menu, menu->title(), items);
        }
    }
    ASSERT_GT(items.size(), 20);
    const QString standIn = u"nog niet beschikbaar"_s;
    QStringList off;
    for (const auto &[caption, action] : std::as_const(items)) {
        // The directory history keeps hidden items for entries not yet used.
        if (!action->isVisible()) {
            continue;
        }
        if (!action->isEnabled() || action->toolTip().contains(standIn) || action->statusTip().contains(standIn)) {
            off.append(caption);
        }
    }
    EXPECT_TRUE(off.isEmpty()) << off.join(u", "_s).toStdString();

    form.reset();
    kalvor_test::FlushEvents();
    TheDictionaryTable.reset();
    DataDirectory.clear();
    SetProgramBaseName(QString());
}

} // namespace
