// What a grower's PlonixKweker has once its own installation code has run
// (the functions its main block and the host's Execute call): every service
// that a window or job of the order, delivery-note and FlorEcom windows
// guards with a "not available in this version" stand-in is installed, the
// pick list and the stickers reach their own jobs through the delivery-note
// job, and no action of the main window's menus is greyed as a part this
// build does not have. A test here fails when an installation line goes.

#include "apps/plonixkweker/tests/ui/main_window_test_support.h"
#include "apps/plonixkweker/tests/program/installed_services_scope.h"
#include "apps/plonixkweker/company_services.h"
#include "apps/plonixkweker/main_actions.h"
#include "apps/plonixkweker/main_jobs_data.h"
#include "apps/plonixkweker/main_menu.h"
#include "apps/plonixkweker/main_window.h"
#include "apps/plonixkweker/program.h"

#include "core/globals.h"
#include "core/globals_qzt.h"
#include "core/interaction.h"
#include "core/message_routing.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "masters/auctions.h"
#include "florecom/received_order_header.h"
#include "orders/order_lines_actions.h"
#include "orders/order_neighbours.h"
#include "orders/ui/delivery_note_registration_window.h"
#include "orders/ui/order_header_window.h"
#include "orders/ui/order_lines_window.h"
#include "platform/ini/ini_file.h"
#include "platform/os/process.h"
#include "testing/data_directory.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString kStandIn = u"nog niet beschikbaar"_s;

// Records what is shown; every question is left with Esc, so no job that a
// check starts goes further than its first question.
class TEscInteraction : public plonix::testing::TRecordingInteraction {
public:
    int AskChoice(const TChoiceRequest &request) override
    {
        texts.append(request.question);
        return kChoiceEsc;
    }
};

QString Kalvor32Program()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(u"../../bin/Kalvor32"_s);
}

class InstalledServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // What the program's installation puts into this process goes
        // again in TearDown.
        m_services = std::make_unique<plonixkweker_test::TInstalledServicesScope>();
        ASSERT_TRUE(m_dir.IsValid());
        const plonix::testing::TProgramPaths paths = plonix::testing::PrepareProgramStart(m_dir);
        m_settingsFile = paths.settingsFile;
        m_data = paths.data;
        ApplicationTitle = u"KRW-Plonix Kweker"_s;
        plonix::os::SetShellOpenProgram(u"true"_s);
        // A data directory as a new installation gets it: every table the
        // default dictionary defines.
        QProcess tool;
        tool.start(Kalvor32Program(), {u"--create-data"_s, paths.data});
        ASSERT_TRUE(tool.waitForFinished(60000)) << Kalvor32Program().toStdString();
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        TheDictionaryTable.reset();
        plonix::ini::IniFile settings(m_settingsFile);
        settings.WriteString(u"BestDefs"_s, u"Directory"_s, paths.data);
        ASSERT_TRUE(settings.UpdateFile().IsOk());

        auto interaction = std::make_unique<TEscInteraction>();
        m_ui = interaction.get();
        SetInteraction(std::move(interaction));
        // The program's own order: the subsystems' services, then the main
        // window (its constructor binds the menu's parts) and what it gets.
        InstallProgramServices();
        m_window = std::make_unique<TfrmMainPlonixKweker>();
        InstallMainWindowServices(*m_window);
    }

    void TearDown() override
    {
        m_window.reset();
        plonix::testing::FlushWindowEvents();
        SetInteraction(nullptr);
        RemoveMessageRouting();
        plonix::os::SetShellOpenProgram(QString());
        SetProgramLogFilePath(QString());
        SetProgramBaseName(QString());
        DataDirectory.clear();
        FreeGlobalsQZT();
        qunsetenv("PLONIX_LOCK_DIR");
        ClearProgramArguments();
        m_services.reset();
    }

    void StartUp()
    {
        TMainStartUp &state = m_window->State();
        state.checkPreviousInstance = false;
        state.HostedRun = true;
        state.SettingsFile = m_settingsFile;
        ASSERT_TRUE(m_window->StartUp(false, false, QString())) << m_ui->texts.join(u"|"_s).toStdString();
        plonix::testing::FlushWindowEvents();
    }

    plonix::testing::TempDataDirectory m_dir;
    QString m_settingsFile;
    QString m_data;
    std::unique_ptr<plonixkweker_test::TInstalledServicesScope> m_services;
    std::unique_ptr<TfrmMainPlonixKweker> m_window;
    TEscInteraction *m_ui = nullptr;
};

TEST_F(InstalledServicesTest, EveryServiceAWindowGuardsWithAStandInIsInstalled)
{
    const TOrderWindowHooks &order = OrderWindowHooks();
    const TOrderNeighbourServices &neighbours = OrderNeighbourServices();
    const TMainJobHooks &jobs = MainJobHooks();
    const std::vector<std::pair<const char *, bool>> services = {
        // The order window's lines and its bottom bar.
        {"order window: lines", bool(order.openLines)},
        {"order window: cart loading", bool(order.openCartLoading)},
        {"order window: delivery docket", bool(order.printDeliveryDocket)},
        {"order window: invoice", bool(order.printInvoice)},
        {"order window: sales forecast", bool(order.showSalesForecast)},
        {"order window: EKT message", bool(order.createEktMessage)},
        {"order window: search with lines", bool(order.openOrderSearchWithLines)},
        // The order lines window: storing, its print jobs, its labels.
        {"order lines: store", bool(TOrdrTbl::OrderLinesStoreHook())},
        {"order lines: delivery-note jobs", bool(order_lines::DeliveryNoteJobHook())},
        {"order lines: product labels", bool(neighbours.startOrderProductLabels)},
        {"order lines: forget lines window", bool(neighbours.forgetOrderLinesWindow)},
        {"order lines: trolley numbers", bool(neighbours.openTrolleyNumbers)},
        {"order lines: sales forecast", bool(neighbours.openSalesForecast)},
        // What the order routines hand to the other parts.
        {"orders: transport order line", bool(neighbours.addTransportOrderLine)},
        {"orders: stock booked back", bool(neighbours.reverseOrderStockBookings)},
        {"orders: delivery-note export file", bool(neighbours.exportDeliveryNotesFile)},
        {"orders: day-statement lots", bool(neighbours.dayStatementLotsExist)},
        {"registration: day-statement lots of a note", bool(neighbours.dayStatementLotsExistIn)},
        {"registration: marks of an approved note", bool(neighbours.markDayStatementLots)},
        {"orders: delivery-note delete message", bool(neighbours.startLetterDeleteJob)},
        {"orders: business location", bool(neighbours.lookupBusinessLocation)},
        // The delivery-note registration's day statements.
        {"registration: day statements", bool(TOrdRRegistrTbl::DayStatementWindowHook())},
        // The received FlorEcom orders' processing.
        {"FlorEcom orders: processing", bool(FeOrderProcessingHook())},
        // The menu's jobs.
        {"menu: stock import", bool(jobs.importStockFile)},
        {"menu: auction groups Bleiswijk", bool(jobs.importAuctionGroupsForLocation)},
        {"menu: auction groups Rhein Maas", bool(jobs.importAuctionGroups)},
        {"menu: sort values", bool(jobs.importSortValuesFromDirectory)},
        {"menu: Order-Assist take-over", bool(jobs.runOrderAssistConversion)},
        {"menu: Teelt-Assist import", bool(jobs.runTeeltAssistImport)},
        {"menu: FlorEcom update", bool(jobs.runFlorecomUpdate)},
    };
    for (const auto &[name, installed] : services) {
        EXPECT_TRUE(installed) << name;
    }
}

// The pick list, the stickers and the delivery notes share one hook, each
// installed over the one before: a job left out falls through to the next
// without a word, so the test looks for each job's own first step.
TEST_F(InstalledServicesTest, TheOrderLinesPrintJobsReachTheirOwnJobs)
{
    StartUp();
    CurrentCompanyNumber = u"001"_s;
    const order_lines::TLinesJobHook &hook = order_lines::DeliveryNoteJobHook();
    ASSERT_TRUE(hook);
    order_lines::TLinesJob job;
    job.company = u"001"_s;
    job.orderNumber = u"999999"_s;
    job.caption = u"Orderregels"_s;

    // The pick list asks first which lines; Esc ends it there.
    job.kind = order_lines::TLinesJobKind::PickList;
    m_ui->texts.clear();
    EXPECT_FALSE(hook(m_window.get(), job));
    EXPECT_EQ(m_ui->texts, QStringList{u"Wat is uw keuze?"_s});

    // The stickers start their print run in a job window of their own.
    job.kind = order_lines::TLinesJobKind::Stickers;
    QObject *started = nullptr;
    job.started = [&started](QObject *window) { started = window; };
    m_ui->texts.clear();
    EXPECT_TRUE(hook(m_window.get(), job));
    plonix::testing::FlushWindowEvents();
    EXPECT_NE(started, nullptr);
    for (const QString &text : std::as_const(m_ui->texts)) {
        EXPECT_FALSE(text.contains(kStandIn)) << text.toStdString();
    }
    // The delivery notes' preview and print start their job windows.
    for (const auto kind : {order_lines::TLinesJobKind::Preview, order_lines::TLinesJobKind::Print}) {
        SCOPED_TRACE(int(kind));
        job.kind = kind;
        job.started = {};
        m_ui->texts.clear();
        EXPECT_TRUE(hook(m_window.get(), job));
        plonix::testing::FlushWindowEvents();
        for (const QString &text : std::as_const(m_ui->texts)) {
            EXPECT_FALSE(text.contains(kStandIn)) << text.toStdString();
        }
    }
    CurrentCompanyNumber = u"   "_s;
}

TEST_F(InstalledServicesTest, NoMenuActionIsLeftOnTheNotBuiltStandIn)
{
    StartUp();
    const QString notBuilt = QString::fromUtf8(kNotAvailableInThisBuild);
    // Every item of the menus as the user walks them, and every action the
    // menu definitions name (the speed bar shows some of them too).
    QList<QAction *> actions;
    const std::function<void(QMenu *)> collect = [&](QMenu *menu) {
        for (QAction *action : menu->actions()) {
            if (QMenu *sub = action->menu()) {
                collect(sub);
            } else if (!action->isSeparator()) {
                actions.append(action);
            }
        }
    };
    for (QAction *top : m_window->menuBar()->actions()) {
        if (QMenu *menu = top->menu()) {
            collect(menu);
        }
    }
    ASSERT_GT(actions.size(), 100);
    for (const TMainActionDef &definition : MainActions()) {
        QAction *action = m_window->Action(definition.name);
        ASSERT_NE(action, nullptr) << definition.name.toStdString();
        if (!actions.contains(action)) {
            actions.append(action);
        }
    }
    QStringList greyed;
    for (QAction *action : std::as_const(actions)) {
        if (action->toolTip() == notBuilt || !action->property("available").toBool()) {
            greyed.append(action->objectName() + u" \""_s + action->text() + u'"');
        }
    }
    EXPECT_TRUE(greyed.isEmpty()) << greyed.join(u", "_s).toStdString();
}

// The two updates of the menu "Importeren" take the groups of the list in
// the update folder into the auction groups (they were greyed while their
// import was not installed).
TEST_F(InstalledServicesTest, TheAuctionGroupUpdatesOfTheMenuImportTheirGroupLists)
{
    StartUp();
    struct TCase {
        const char *action;
        const char *folder; // below UpdateBestanden
        const char *auction;
        const char *location;
    };
    const TCase cases[] = {
        {"aVeilgroepenRheinMaasUpdate", "", "VRM   ", "M"},
        {"aVeilgroepenBleiswijkUpdate", "FloraHolland Bleiswijk/", "FH    ", "B"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.action);
        // A group list made from the data directory's own empty VEILGRP.
        const QString folder = m_data + u"UpdateBestanden/"_s + QString::fromUtf8(c.folder);
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const QString &name : QDir(m_data).entryList({u"VEILGRP.*"_s})) {
            ASSERT_TRUE(QFile::copy(m_data + name, folder + name)) << name.toStdString();
        }
        {
            TDbfTb source;
            source.SetDatabaseName(folder);
            source.SetTableName(u"VEILGRP.DBF"_s);
            source.Open();
            source.Append();
            source.SetFieldText(1, QString::fromUtf8(c.auction));
            source.SetFieldText(2, u"100"_s);
            source.SetFieldText(3, u"Rozen"_s);
            source.SetFieldText(5, QString::fromUtf8(c.location));
            source.Post();
        }
        m_ui->texts.clear();
        QAction *action = m_window->Action(QString::fromUtf8(c.action));
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled()) << action->toolTip().toStdString();
        action->trigger();
        plonix::testing::FlushWindowEvents();
        EXPECT_TRUE(m_ui->texts.isEmpty()) << m_ui->texts.join(u"|"_s).toStdString();
        EXPECT_EQ(GetAuctionGroupDescription(nullptr, QString::fromUtf8(c.auction), QString::fromUtf8(c.location),
                                             u"100"_s)
                      .trimmed(),
                  u"Rozen"_s);
    }
}

} // namespace
