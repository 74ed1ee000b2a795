// The main program started for one order ("ORDER=" value): only the order
// window opens, on the order of the value, without menu and speed bar.

#include "apps/plonixkweker/tests/ui/main_window_test_support.h"
#include "apps/plonixkweker/company_services.h"
#include "apps/plonixkweker/main_window.h"

#include "core/command_line.h"
#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/globals_qzt.h"
#include "core/interaction.h"
#include "core/message_routing.h"
#include "core/table_maker.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "orders/ui/order_header_window.h"
#include "orders/ui/order_lines_window.h"
#include "platform/ini/ini_file.h"
#include "testing/build_paths.h"
#include "testing/data_directory.h"
#include "windows/ui/child_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {


// Runs one program start with an order key as StartUp's third argument and checks which windows
// come up. It first prepares a data directory, a settings file that names it and one order record,
// so that StartUp has to reach that record through the settings. The MDI area's subwindows are
// then sorted by the type of their worker: one order window and one lines window must be there.
// The test ends by clearing the process-wide state that a start leaves behind.
TEST(OrderStartTest, OnlyTheOrderWindowOpensOnTheOrderOfTheValue)
{
    plonix::testing::TempDataDirectory dir;
    ASSERT_TRUE(dir.IsValid());
    const plonix::testing::TProgramPaths paths = plonix::testing::PrepareProgramStart(dir);
    const QString data = paths.data;
    const QString settingsFile = paths.settingsFile;
    ApplicationTitle = u"KRW-Plonix Kweker"_s;
    QString error;
    ASSERT_TRUE(CreateDataDirectory(data, plonix::testing::SourcePath(u"dictionary"_s), &error)) << error.toStdString();
    TheDictionaryTable.reset();
    {
        plonix::ini::IniFile settings(settingsFile);
        settings.WriteString(u"BestDefs"_s, u"Directory"_s, data);
        ASSERT_TRUE(settings.UpdateFile().IsOk());
    }
    {
        // The inner block destroys the table object before the main window starts. Fields 1 and 2
        // correspond to the start value: "001" is its first three digits, and "   123",
        // right-aligned in six places, is the zero-filled "000123" after them.
        TDbfTb orders;
        orders.SetDatabaseName(data);
        orders.SetTableName(u"ORDER.DBF"_s);
        orders.Open();
        orders.Append();
        orders.SetFieldText(1, u"001"_s);
        orders.SetFieldText(2, u"   123"_s);
        orders.SetFieldText(15, u"De order van de start"_s);
        orders.SetFieldText(39, u"N"_s);
        orders.Post();
    }
    auto window = std::make_unique<TfrmMainPlonixKweker>();
    auto interaction = std::make_unique<plonix::testing::TRecordingInteraction>();
    // The unique_ptr is moved away on the next line, so this plain pointer is kept to read the
    // recorded texts. It must not be used once SetInteraction(nullptr) has run.
    plonix::testing::TRecordingInteraction *shown = interaction.get();
    SetInteraction(std::move(interaction));
    TMainStartUp &state = window->State();
    state.checkPreviousInstance = false;
    state.HostedRun = true;
    state.SettingsFile = settingsFile;
    InstallStartUpCompanyServices(state.company);
    ASSERT_TRUE(window->StartUp(false, false, u"001000123"_s)) << shown->texts.join(u"|"_s).toStdString();
    window->show();
    plonix::testing::FlushWindowEvents();

    EXPECT_FALSE(window->menuBar()->isVisible());
    QList<TOrdkMut *> workers;
    for (QMdiSubWindow *sub : window->MdiArea()->subWindowList()) {
        // A window that is closing may still be in the list, so it is passed over and does not
        // count as open.
        if (auto *child = qobject_cast<TAlgChldVen *>(sub->widget()); child && !child->IsClosing()) {
            if (auto *worker = dynamic_cast<TOrdkMut *>(child->Werker)) {
                workers.append(worker);
                EXPECT_EQ(child->windowTitle(), window->windowTitle());
            }
        }
    }
    ASSERT_EQ(workers.size(), 1);
    EXPECT_EQ(workers[0]->StartKind(), 4);
    EXPECT_EQ(workers[0]->GetFieldText(15).trimmed(), u"De order van de start"_s);
    // The order's lines window opens with it.
    int linesWindows = 0;
    for (QMdiSubWindow *sub : window->MdiArea()->subWindowList()) {
        if (auto *child = qobject_cast<TAlgChldVen *>(sub->widget()); child && !child->IsClosing()) {
            linesWindows += dynamic_cast<TOrdrTbl *>(child->Werker) != nullptr ? 1 : 0;
        }
    }
    EXPECT_EQ(linesWindows, 1);
    EXPECT_FALSE(shown->texts.contains(QString::fromUtf8(kLinesNotAvailable))) << shown->texts.join(u"|"_s).toStdString();

    // The window goes first, with its pending events flushed, while the interaction and the
    // globals it may still use are in place.
    window.reset();
    plonix::testing::FlushWindowEvents();
    SetInteraction(nullptr);
    RemoveMessageRouting();
    SetProgramLogFilePath(QString());
    SetProgramBaseName(QString());
    DataDirectory.clear();
    FreeGlobalsQZT();
    qunsetenv("PLONIX_LOCK_DIR");
    ClearProgramArguments();
}

} // namespace
