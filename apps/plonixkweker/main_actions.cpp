// The actions of the main window: built from the command table, shown in the
// menu bar and the speed bar, enabled by what this build holds and by the
// user's rights, and run by kind.

#include "apps/plonixkweker/main_actions.h"

#include "apps/plonixkweker/main_jobs.h"
#include "apps/plonixkweker/main_jobs_data.h"
#include "apps/plonixkweker/main_menu.h"
#include "apps/plonixkweker/main_timers.h"
#include "apps/plonixkweker/main_window.h"
#include "apps/plonixkweker/speed_bar_pictures.h"
#include "apps/plonixkweker/window_services.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/globals_qzt.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/rights_catalogue.h"
#include "core/settings_file.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "core/ui/about_window.h"
#include "core/ui/window_helpers.h"
#include "edi/message_processor.h"
#include "florecom/received_order_header.h"
#include "florecom/ui/received_order_header_window.h"
#include "logistics/ui/central_mailbox_window.h"
#include "logistics/ui/exit_check_window.h"
#include "logistics/ui/goods_receipt_window.h"
#include "logistics/ui/packaging_balance_window.h"
#include "logistics/ui/purchase_order_window.h"
#include "logistics/ui/trip_window_classes.h"
#include "masters/package_switches.h"
#include "masters/ui/auction_window_classes.h"
#include "masters/ui/cart_window.h"
#include "masters/ui/company_window.h"
#include "masters/ui/installation_addresses_window.h"
#include "masters/ui/master_code_window_classes.h"
#include "masters/ui/relation_window.h"
#include "offers/ui/crop_yields_window.h"
#include "offers/ui/offer_windows.h"
#include "offers/ui/sales_check_window.h"
#include "orders/ui/cart_window.h"
#include "orders/ui/delivery_docket_documents.h"
#include "orders/ui/order_header_window.h"
#include "orders/ui/order_line_tabs.h"
#include "orders/ui/tracking_window.h"
#include "printing/ui/printer_definitions_window.h"
#include "reports/print/printer_selection.h"
#include "products/ui/code_list_windows.h"
#include "products/ui/florecom_update_window.h"
#include "products/ui/ftp_window.h"
#include "products/ui/packaging_window.h"
#include "products/ui/photo_window.h"
#include "products/ui/product_locations_table.h"
#include "products/ui/product_window.h"
#include "reports/analysis/ui/per_m2_window.h"
#include "reports/analysis/ui/day_statement_overview_window.h"
#include "reports/analysis/ui/payment_check_window.h"
#include "reports/analysis/ui/overview_selection_window.h"
#include "reports/analysis/ui/sales_forecast_window.h"
#include "reports/question/question_starts.h"
#include "reports/statistics/ui/sales_statistics_window.h"
#include "windows/ui/code_table_windows.h"
#include "windows/ui/edit_class_registry.h"

#include <QAction>
#include <QDockWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QStatusBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScopeGuard>
#include <QToolBar>

namespace {

// What stands behind one action of the job kind: the function that runs it and an optional test
// whether it can run now. An empty test counts as available; an empty job counts as unavailable
// whatever the test would say.
struct BoundJob {
    TMainWindowJob job;
    std::function<bool()> available;
};

// The jobs by action name, shared by the process rather than held by a window. The hash is made on
// the first call, so a binding made during static set-up finds it ready. Callers get the hash
// itself, and an insert or remove can invalidate pointers into it.
QHash<QString, BoundJob> &Jobs()
{
    static QHash<QString, BoundJob> jobs;
    return jobs;
}

// The table lists by edit class name, kept like the jobs: one hash for the process, made on first
// use, filled by DeclareWindowTables and read through WindowTables.
QHash<QString, QStringList> &WindowTableLists()
{
    static QHash<QString, QStringList> tables;
    return tables;
}

// Fills a menu from its nodes and calls itself for a submenu. The text of a node has two meanings:
// for an action it is the action's object name, for a submenu its caption. The actions must exist
// already, since a name that Action does not find is left out of the menu without a message.
void AddMenuNodes(TfrmMainPlonixKweker &window, QMenu *menu, const std::vector<TMainMenuNode> &nodes)
{
    for (const TMainMenuNode &node : nodes) {
        switch (node.kind) {
        case TMainMenuNode::Kind::Separator:
            menu->addSeparator();
            break;
        case TMainMenuNode::Kind::Action:
            if (QAction *action = window.Action(node.text)) {
                menu->addAction(action);
            }
            break;
        case TMainMenuNode::Kind::Menu: {
            QMenu *sub = menu->addMenu(node.text);
            // The object name follows the caption, so changing a caption also changes the name by
            // which the menu can be found. Blanks are dropped here, whereas BuildMenus keeps them
            // in the names of the top menus.
            sub->setObjectName(QStringLiteral("mnu") + StripAccelerator(node.text).remove(QLatin1Char(' ')));
            sub->setToolTipsVisible(true);
            AddMenuNodes(window, sub, node.children);
            break;
        }
        }
    }
}

}  // namespace

// Binding a name again replaces both the job and its test. The name has to equal the action's
// object name; it is not checked against the command table, so with a misspelt one the intended
// action stays unavailable.
void BindMainWindowJob(const QString &actionName, TMainWindowJob job, std::function<bool()> available)
{
    Jobs().insert(actionName, BoundJob{std::move(job), std::move(available)});
}

// Returns a copy, so a job that unbinds or rebinds its own action while it runs does not destroy
// the function being run. An unknown name gives an empty function, which the caller must test
// before calling.
TMainWindowJob MainWindowJob(const QString &actionName)
{
    return Jobs().value(actionName).job;
}

// No binding or an empty job gives false, a job without a test gives true, and otherwise the test
// decides. The test runs again at each call, so its answer is not fixed at the time of binding.
bool MainWindowJobAvailable(const QString &actionName)
{
    const auto found = Jobs().constFind(actionName);
    if (found == Jobs().constEnd() || !found->job) {
        return false;
    }
    return !found->available || found->available();
}

void UnbindMainWindowJob(const QString &actionName)
{
    Jobs().remove(actionName);
}

// Adds to what ActionAvailable asks of a window action: besides the action's own table, the tables
// listed here for its edit class must be in the dictionary. A second call for the same class
// replaces the list and does not extend it.
void DeclareWindowTables(const QString &workerClass, const QStringList &tableNames)
{
    WindowTableLists().insert(workerClass, tableNames);
}

// A class that was not declared gives an empty list. TablesDefinedInDictionary answers true for
// that, so as far as tables go such a window depends on the action's own table alone.
QStringList WindowTables(const QString &workerClass)
{
    return WindowTableLists().value(workerClass);
}

namespace {

// The answers of the dictionary while EnableActions runs: many actions name
// the same tables (RELATIE, KEUZE, PROD, ...), and the dictionary does not
// change during one pass, so each table is sought once.
QHash<QString, bool> *g_tableAnswers = nullptr;
// Likewise the answer for the tables of each window class: a class stands
// behind many actions (the code tables' class behind fifteen).
QHash<QString, bool> *g_windowTableAnswers = nullptr;

// During a pass of EnableActions the answer for a class is kept, a false one included. Outside it
// the pointer is null and the list is gone through again, so no answer outlives the pass in which
// it was found.
bool WindowTablesDefinedInDictionary(const QString &workerClass)
{
    if (g_windowTableAnswers != nullptr) {
        if (const auto known = g_windowTableAnswers->constFind(workerClass); known != g_windowTableAnswers->constEnd()) {
            return *known;
        }
    }
    const bool defined = TablesDefinedInDictionary(WindowTables(workerClass));
    if (g_windowTableAnswers != nullptr) {
        g_windowTableAnswers->insert(workerClass, defined);
    }
    return defined;
}

}  // namespace

// False while the dictionary is missing or closed; that answer is not stored. Blanks around the
// name are cut before the look-up, so "PROD" and "PROD " share one stored answer.
bool TableDefinedInDictionary(const QString &tableName)
{
    if (!TheDictionaryTable || !TheDictionaryTable->Active()) {
        return false;
    }
    const QString name = tableName.trimmed();
    if (g_tableAnswers != nullptr) {
        if (const auto known = g_tableAnswers->constFind(name); known != g_tableAnswers->constEnd()) {
            return *known;
        }
    }
    // The look-up also hands back a directory key. It is not needed here; whether the record was
    // found is what counts.
    QString directoryKey;
    const bool defined = DictionaryTableRecord(name, directoryKey);
    if (g_tableAnswers != nullptr) {
        g_tableAnswers->insert(name, defined);
    }
    return defined;
}

// Stops at the first table that is not defined. An empty list gives true, which window classes
// without declared tables rely on.
bool TablesDefinedInDictionary(const QStringList &tableNames)
{
    for (const QString &name : tableNames) {
        if (!TableDefinedInDictionary(name)) {
            return false;
        }
    }
    return true;
}

// Binds what can stand behind the actions, then makes a QAction for each definition in the command
// table. The two are tied by name: ActionAvailable and ExecuteAction look up the class, job or
// question when they run. So the bindings must be in place before EnableActions, or the actions
// concerned come out disabled, and the actions must be made before BuildMenus and BuildSpeedBar,
// which skip names they cannot find.
void TfrmMainPlonixKweker::BuildActions()
{
    // The code-table windows are this build's own; the master-data windows
    // come with their subsystem's windows library.
    BindCodeTableClasses();
    BindRelationWindowClasses();
    BindAuctionWindowClasses();
    BindOrderWindowClasses();
    BindOrderLineTabClasses();
    BindCartLoadingWindow();
    BindDeliveryDocketPrint();
    BindCompanyWindowClasses();
    BindPrintingWindowClasses();
    // "Printerselecties": the selections the order lines window prints through.
    BindPrinterSelectionWindowClasses();
    // The class name must equal the worker class in the command table. One listed table that is
    // absent from the dictionary is enough to disable the window's actions, so a list should name
    // what the window cannot do without.
    DeclareWindowTables(QStringLiteral("TDrslMut"), {QStringLiteral("DRKGEG")});
    DeclareWindowTables(QStringLiteral("TBdrMut"), {QStringLiteral("BEDRFLOC"), QStringLiteral("LAND"),
                                                    QStringLiteral("BDRMEMO"), QStringLiteral("VALUTA"),
                                                    QStringLiteral("RELATIE"), QStringLiteral("KEUZE")});
    DeclareWindowTables(QStringLiteral("TInstMut"), {QStringLiteral("KEUZE"), QStringLiteral("LOCATIE"),
                                                     QStringLiteral("BEDRF"), QStringLiteral("SRTKMG"),
                                                     QStringLiteral("FORMLR")});
    DeclareWindowTables(QStringLiteral("TDfprMutSpKw"), {QStringLiteral("DRKGEG")});
    BindMasterCodeWindowClasses();
    DeclareWindowTables(QStringLiteral("TBtwgMut"), {QStringLiteral("BTWCODE")});
    DeclareWindowTables(QStringLiteral("TVeilMut"), {QStringLiteral("BRFTYPE"), QStringLiteral("BRFREEKS")});
    DeclareWindowTables(QStringLiteral("TVgrpMut"), {QStringLiteral("VEILING"), QStringLiteral("LOCATIE")});
    DeclareWindowTables(QStringLiteral("TRegCdMut"), {QStringLiteral("RGCO"), QStringLiteral("BEDRFLOC")});
    BindProductWindowClasses();
    BindProductCodeListWindowClasses();
    // The FTP client and the FlorEcom updates (Linnaeus is followed by the
    // update of the valid sort values, as the menu's own action does it).
    // The exit check: modal, released when it closes.
    // The central mailbox: modal, released when it closes.
    BindMainWindowJob(QStringLiteral("aCentralePostbus2"),
                      [](TfrmMainPlonixKweker &window, QAction *) { OpenCentralMailboxWindow(&window); });
    BindMainWindowJob(QStringLiteral("aUitgangsContr"), [](TfrmMainPlonixKweker &window, QAction *) {
        // FormShow is called by hand before exec, so a std::runtime_error from it becomes a
        // message and the dialog is not run at all. Exceptions of other types pass on to the
        // caller.
        TfrmUitgangscontrole check(&window);
        try {
            check.FormShow();
        } catch (const std::runtime_error &error) {
            ShowGlyphMessage(3, QString::fromUtf8(error.what()), QStringList(), 0);
            return;
        }
        check.exec();
    });
    // The sales check: free-standing, freed when it closes.
    BindMainWindowJob(QStringLiteral("aVerkoopcontrole2"), [](TfrmMainPlonixKweker &window, QAction *) {
        auto *check = new TfrmVerkoopcontrole(&window);
        check->show();
    });
    // The sales statistics: a new maximized child window for every use, freed
    // when it closes.
    BindMainWindowJob(
        QStringLiteral("aVerkoopstatistiek"),
        [](TfrmMainPlonixKweker &window, QAction *) {
            // Made without a parent because addSubWindow wraps it in a frame that then owns it.
            // Since the frame is deleted on closing, the statistics window goes with it.
            auto *statistics = new TfrmVerkoopStatistiek;
            QMdiSubWindow *frame = window.MdiArea()->addSubWindow(statistics);
            frame->setAttribute(Qt::WA_DeleteOnClose);
            // A window that closes itself (F12) leaves no empty frame; queued,
            // so a frame that is going itself is not closed again.
            QObject::connect(statistics, &QObject::destroyed, frame, [frame] { frame->close(); },
                             Qt::QueuedConnection);
            frame->showMaximized();
        },
        [] {
            // These seven tables must be defined together; one missing table makes the job
            // unavailable. EnableActions asks this during its pass, so a table already sought for
            // another action is answered from the stored answers.
            return TablesDefinedInDictionary({QStringLiteral("DAGPTY"), QStringLiteral("DAGBUY"),
                                              QStringLiteral("DAGTLT"), QStringLiteral("PROD"),
                                              QStringLiteral("RELATIE"), QStringLiteral("ORDER"),
                                              QStringLiteral("ORDREG")});
        });
    // The payment check: a new window each time, freed when it closes.
    BindMainWindowJob(QStringLiteral("aBetalingsControle2"), [](TfrmMainPlonixKweker &window, QAction *) {
        auto *check = new TfrmBetalingscontrole(&window);
        check->show();
    });
    // The day-statement overview: a new window each time, freed when it closes.
    BindMainWindowJob(QStringLiteral("aAfdrukkenOvzDagafs"), [](TfrmMainPlonixKweker &window, QAction *) {
        auto *overview = new TfrmDagPtyOverzicht(&window);
        overview->show();
    });
    BindMainWindowJob(QStringLiteral("aFTPClient2"), [](TfrmMainPlonixKweker &window, QAction *) {
        // Lives on the stack: exec returns when the dialog is closed, and the object is gone at
        // the end of the job. The maximized state is set beforehand so that it holds from the
        // first showing.
        TfrmFTP ftp(&window);
        ftp.setWindowState(Qt::WindowMaximized);
        ftp.exec();
    });
    // Runs the sort values update as if its menu item had been chosen. ExecuteAction does nothing
    // for a disabled action, so the action is enabled for the length of the call and then gets
    // back the state it had. If the action cannot be found, nothing is run.
    const auto afterLinnaeus = [this] {
        if (QAction *sortValues = Action(QStringLiteral("aSortKenmGeldigeWaardenUpdate"))) {
            const bool enabled = sortValues->isEnabled();
            sortValues->setEnabled(true);
            ExecuteAction(sortValues);
            sortValues->setEnabled(enabled);
        }
    };
    // Pairs an action name with the kind that RunFlorecomUpdate receives: 0 for the VBN products,
    // 1 for the company codes, 2 for the e-mail addresses.
    const std::pair<const char *, int> florecomUpdates[] = {
        {"aFlorecomUpdateVBNProd", 0}, {"aFlorecomUpdateBedrijfscodes", 1}, {"aFlorecomUpdateEmailadressen", 2}};
    for (const auto &[name, kind] : florecomUpdates) {
        // The kind and the follow-up are captured by value, because the job stays in the job table
        // after this loop and its array are gone. The take-over hook below passes true where this
        // call passes false.
        BindMainWindowJob(QString::fromLatin1(name), [kind, afterLinnaeus](TfrmMainPlonixKweker &window, QAction *) {
            RunFlorecomUpdate(&window, kind, false, afterLinnaeus);
        });
    }
    // The take-over from Order-Assist: 1 the company codes, 2 the VBN products.
    MainJobHooks().runFlorecomUpdate = [this, afterLinnaeus](int update) {
        // The hook numbers its updates differently from the kinds above: 2 becomes kind 0 and 1
        // becomes kind 1. Other numbers also end up as kind 1, so a further update would need a
        // case of its own.
        RunFlorecomUpdate(this, update == 2 ? 0 : 1, true, afterLinnaeus);
    };
    BindPackagingWindowClasses();
    DeclareWindowTables(QStringLiteral("TFustMut"), {QStringLiteral("FUSTBEL"), QStringLiteral("KEUZE"),
                                                     QStringLiteral("PROD"), QStringLiteral("OMZREK")});
    BindPhotoWindowClasses();
    DeclareWindowTables(QStringLiteral("TFotoMut"), {QStringLiteral("FOTOKM"), QStringLiteral("KEUZE"),
                                                     QStringLiteral("VBNPROD"), QStringLiteral("SRTKMGW"),
                                                     QStringLiteral("SRTKM")});
    InstallProductLocationsTable();
    BindTripAndMasterWindowClasses();
    DeclareWindowTables(QStringLiteral("TRitMut"), {QStringLiteral("KEUZE"), QStringLiteral("ORDER"),
                                                    QStringLiteral("ORDREG"), QStringLiteral("RELATIE"),
                                                    QStringLiteral("TRNSPM")});
    DeclareWindowTables(QStringLiteral("TTrnspmMut"), {QStringLiteral("KEUZE"), QStringLiteral("RELATIE")});
    DeclareWindowTables(QStringLiteral("TTropMut"), {QStringLiteral("TROPR"), QStringLiteral("TROPRF"),
                                                   QStringLiteral("KEUZE"), QStringLiteral("RELATIE")});
    DeclareWindowTables(QStringLiteral("TVltMut"), {QStringLiteral("KOERS")});
    BindPurchaseOrderWindowClasses();
    BindGoodsReceiptWindowClasses();
    BindOfferWindowClasses();
    DeclareWindowTables(QStringLiteral("TAnbdMut"),
                        {QStringLiteral("BEDRF"), QStringLiteral("AANBR"), QStringLiteral("AANBRS"),
                         QStringLiteral("AANBRPR"), QStringLiteral("PROD"), QStringLiteral("FUST"),
                         QStringLiteral("VALUTA"), QStringLiteral("KEUZE"), QStringLiteral("PRDSRT")});
    DeclareWindowTables(QStringLiteral("TOntvMut"), {QStringLiteral("BESTEL"), QStringLiteral("BSTRGL"),
                                                     QStringLiteral("RELATIE")});
    BindCartWindowClasses();
    // The overview selection editor; its "Verder" starts the revenue overview.
    BindOverviewSelectionWindowClass();
    DeclareWindowTables(QStringLiteral("TOvzkMut"),
                        {QStringLiteral("OVERZS"), QStringLiteral("PROD"), QStringLiteral("SRTKM"),
                         QStringLiteral("RELATIE"), QStringLiteral("FUST"), QStringLiteral("KEUZE"),
                         QStringLiteral("KWAL"), QStringLiteral("LOCATIE"), QStringLiteral("TEELT")});
    // The sales forecast: from the menu for every buyer and product of the
    // current week, from the order windows for their buyer and product.
    InstallSalesForecastHooks();
    BindMainWindowJob(QStringLiteral("aVerkoopPrognose2"), [](TfrmMainPlonixKweker &window, QAction *) {
        ShowSalesForecast(&window, QString(), QString(), QDate(), QDate());
    });
    DeclareWindowTables(QStringLiteral("TKarMut"), {QStringLiteral("KARVRD"), QStringLiteral("BEDRFLOC")});
    // The received FlorEcom orders; their processing is this window's own
    // message processor in its FlorEcom mode, with its run counter, so it
    // never nests in a pass of the timer.
    BindReceivedOrderWindowClasses();
    DeclareWindowTables(QStringLiteral("TFEOrdkMut"),
                        {QStringLiteral("FEORDR"), QStringLiteral("FEORDS"), QStringLiteral("FEORDL"),
                         QStringLiteral("FEORDC"), QStringLiteral("FEORDRC"), QStringLiteral("RELATIE"),
                         QStringLiteral("PROD"), QStringLiteral("KEUZE"), QStringLiteral("INSTEL")});
    // The hook can outlive this window, so it holds a guarded pointer that turns null when the
    // window is destroyed. In that case, and when there is no message processor, the caller gets a
    // message and false instead of a pass.
    FeOrderProcessingHook() = [window = QPointer<TfrmMainPlonixKweker>(this)] {
        if (!window || !window->State().TheMessageProcessor) {
            ShowGlyphMessage(2, QString::fromUtf8(kProcessorNotActive), QStringList(), 5);
            return false;
        }
        TMainStartUp &state = window->State();
        return state.TheMessageProcessor->Run(kEdiPassFlorecom, state.ProcessingRunCounter, true);
    };
    // The addresses the auction-centre conversions write: modal.
    BindMainWindowJob(QStringLiteral("aInstallatieAdressen"), [](TfrmMainPlonixKweker &window, QAction *) {
        // The settings path is asked for when the action runs and not when it is bound, so the
        // dialog gets the path in force at that moment.
        TInstallationAddressesDialog dialog(&window, SettingsFilePath());
        dialog.exec();
    });
    // A job window is registered as a factory that gets the frame, the main window and the
    // request, and returns the contents it made. The first value of the request passes through a
    // 16-bit conversion, so it must lie between 0 and 65535 to arrive unchanged.
    RegisterJobWindow(QStringLiteral("TDCSaldo"),
                      [](TAlgChldVen &window, TfrmMainPlonixKweker &mainWindow, const TJobWindowRequest &request) {
                          return new TDCSaldo(&window, &mainWindow, request.top, request.left, request.values,
                                              quint16(request.value1), request.caption);
                      });
    // "&Dagafschriften-teeltopbrengst (her)berekenen".
    RegisterJobWindow(QStringLiteral("TKoppelTeeltenAanDagAfs"),
                      [](TAlgChldVen &window, TfrmMainPlonixKweker &mainWindow, const TJobWindowRequest &request) {
                          return RunCropYieldsJob(window, &mainWindow, request.top);
                      });
    // "&Koper- en teeltopbrengst per m2" (kind 1) and "&Teelt weektotalen
    // overzicht per m2" (kind 2).
    DeclareWindowTables(QStringLiteral("TOvztmMut"), {QStringLiteral("OVZTM2")});
    RegisterJobWindow(QStringLiteral("TOvztmMut"),
                      [](TAlgChldVen &window, TfrmMainPlonixKweker &mainWindow, const TJobWindowRequest &request) {
                          // Both overviews share this class and this factory. The kind word of the
                          // request is what tells them apart, so it has to be passed on unchanged.
                          return new TOvztmMut(&window, &mainWindow, request.top, request.left, request.tableId,
                                               request.kindWord, request.caption);
                      });
    // "&BI mutaties": the first 150 information lines of the day statements.
    RegisterJobWindow(QStringLiteral("TBITbl"),
                      [](TAlgChldVen &window, TfrmMainPlonixKweker &mainWindow, const TJobWindowRequest &request) {
                          // The bar is null until MakeSpeedBar has run, and the user can hide it.
                          // Its height counts when it is really on screen; otherwise 0 is handed
                          // over.
                          QToolBar *speedBar = mainWindow.SpeedBar1;
                          const int speedBarHeight =
                              speedBar != nullptr && speedBar->isVisible() ? speedBar->height() : 0;
                          return OpenBiMutationList(&window, &mainWindow, request.top, request.left,
                                                    request.caption, speedBarHeight);
                      });
    RegisterJobWindow(QStringLiteral("TTrEnTrTbl"),
                      [](TAlgChldVen &window, TfrmMainPlonixKweker &mainWindow, const TJobWindowRequest &request) {
                          return new TTrEnTrTbl(&window, &mainWindow, request.top, request.left, request.caption);
                      });
    DeclareWindowTables(QStringLiteral("TBstkMut"), {QStringLiteral("LEVWYZ"), QStringLiteral("BETWIJZE"),
                                                     QStringLiteral("MEDE"), QStringLiteral("RELATIE"),
                                                     QStringLiteral("BSTRGL"), QStringLiteral("BSTMEM")});
    // "&Afdrukken Inkoopopdracht": the header window in its print kind.
    RegisterJobWindow(QStringLiteral("TBstkMut"),
                      [](TAlgChldVen &window, TfrmMainPlonixKweker &mainWindow, const TJobWindowRequest &request) {
                          // The print kind comes from the kind word of the request, so it is set
                          // by whoever opens the job and not fixed here.
                          return new TBstkMut(&window, &mainWindow, request.top, request.left, request.tableId, 0,
                                              request.caption, QStringList(), quint16(request.kindWord), TOnChosen());
                      });
    // The window is the parent, which frees the actions along with it and lets Action find them as
    // direct children. The object name is the key for what follows: menus, speed bar, rights and
    // ExecuteAction go from name to action, or from the action back to its definition.
    for (const TMainActionDef &definition : MainActions()) {
        auto *action = new QAction(definition.caption, this);
        action->setObjectName(definition.name);
        action->setStatusTip(definition.hint);
        action->setToolTip(definition.hint);
        // These properties travel with the action, so code that holds just the QAction can read
        // its category and rights key without the command table.
        action->setProperty("category", definition.category);
        action->setProperty("rightsKey", definition.rightsKey);
        // Portable text reads the same in every language of the desktop, whereas native text would
        // expect translated key names.
        if (!definition.shortcut.isEmpty()) {
            action->setShortcut(QKeySequence(definition.shortcut, QKeySequence::PortableText));
        }
        // Setting the check mark does not emit triggered, so an action that starts out checked is
        // not run by it. Whatever the action shows or hides must therefore be in the matching
        // state by other means.
        if (definition.checkable) {
            action->setCheckable(true);
            action->setChecked(definition.checkedAtStart);
        }
        // Menu, speed button and shortcut all arrive as triggered and so pass the same checks in
        // ExecuteAction. With the window as context object the connection ends when the window
        // does.
        connect(action, &QAction::triggered, this, [this, action] { ExecuteAction(action); });
        m_actionIndex.insert(definition.name, action);
    }
}

// Needs the actions made by BuildActions, because AddMenuNodes skips names it cannot find. Both
// the menu bar and the menus added to it belong to the window.
void TfrmMainPlonixKweker::BuildMenus()
{
    ActionMainMenuBar1 = menuBar();
    ActionMainMenuBar1->setObjectName(QStringLiteral("ActionMainMenuBar1"));
    for (const TMainMenuNode &top : MainMenuTree()) {
        QMenu *menu = ActionMainMenuBar1->addMenu(top.text);
        menu->setObjectName(QStringLiteral("mnu") + StripAccelerator(top.text));
        menu->setToolTipsVisible(true);
        AddMenuNodes(*this, menu, top.children);
    }
}

// Makes the status panels and the message text edit, which the window can exist without at first.
// Both blocks look whether their part is there already, so a repeated call changes nothing.
void TfrmMainPlonixKweker::CompleteWindow()
{
    // The first panel stands for the whole array: the loop fills it in one go, so testing one
    // pointer is enough.
    if (m_panels[0] == nullptr) {
        // The status bar lays its panels out as they are added.
        for (std::size_t i = 0; i < m_panels.size(); ++i) {
            m_panels[i] = new QLabel(this);
            m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
            // The number is the stretch factor. Panel 3 gets 0 and keeps to the width it needs,
            // while the others have 1 and share the remaining room.
            statusBar()->addWidget(m_panels[i], i == 3 ? 0 : 1);
        }
        statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    }
    // The cast in this block is not checked at run time, so pnlMeldingen must already point to a
    // dock widget. That pane takes the text edit over as its contents.
    if (mmoMeldingen == nullptr) {
        // A text edit lays its document out when it is made, with the font.
        auto *pane = static_cast<QDockWidget *>(pnlMeldingen);
        mmoMeldingen = new QPlainTextEdit(pane);
        mmoMeldingen->setObjectName(QStringLiteral("mmoMeldingen"));
        mmoMeldingen->setReadOnly(true);
        pane->setWidget(mmoMeldingen);
    }
}

// Makes the bar with its buttons but without pictures, and does nothing when it exists. This lets
// the bar take its place in the window before the pictures are at hand.
void TfrmMainPlonixKweker::MakeSpeedBar()
{
    if (SpeedBar1 == nullptr) {
        BuildSpeedBar();
    }
}

// Can be called without MakeSpeedBar before it, since it makes the bar itself when needed. The
// pictures are put on once in the life of the window.
void TfrmMainPlonixKweker::CompleteSpeedBar()
{
    MakeSpeedBar();
    if (!m_speedBarPictured) {
        // The flag goes up before the work, so a call that comes in while the pictures are being
        // put on does not start a second round.
        m_speedBarPictured = true;
        PutSpeedBarPictures();
    }
}

// Places existing actions on the bar, so BuildActions must have run. A button shares its action
// with the menu, which means that enabling, check mark and tool tip follow from the action without
// further code.
void TfrmMainPlonixKweker::BuildSpeedBar()
{
    SpeedBar1 = addToolBar(QStringLiteral("Snelknoppenbalk"));
    SpeedBar1->setObjectName(QStringLiteral("SpeedBar1"));
    SpeedBar1->setMovable(false);
    SpeedBar1->setIconSize(QSize(24, 24));
    for (const TSpeedButtonDef &button : SpeedBarButtons()) {
        QAction *action = Action(button.action);
        // A button is left out when its name is missing from the command table or has no action in
        // the window. PutSpeedBarPictures makes the same test and must keep agreeing with it.
        if (FindMainAction(button.action) == nullptr || action == nullptr) {
            continue;
        }
        SpeedBar1->addAction(action);
        // The tool bar makes the button widget for the action itself, so it can be named just
        // after the action has been added.
        if (QWidget *widget = SpeedBar1->widgetForAction(action)) {
            widget->setObjectName(button.button);
        }
    }
}

void TfrmMainPlonixKweker::PutSpeedBarPictures()
{
    // The pictures come from the start thread when the program drew them
    // there while the splash was up.
    const std::vector<QImage> pictures = TakeSpeedBarPictures();
    // Pictures and buttons are matched by position: picture i belongs to button i. A skipped
    // button therefore still uses up its number, and the list of pictures must be as long as the
    // list of buttons.
    for (std::size_t i = 0; i < SpeedBarButtons().size(); ++i) {
        const TSpeedButtonDef &button = SpeedBarButtons()[i];
        QAction *action = Action(button.action);
        if (FindMainAction(button.action) == nullptr || action == nullptr) {
            continue;
        }
        // An icon that is already there is kept. If two buttons name the same action, the picture
        // of the first one is used for both.
        if (action->icon().isNull()) {
            // With its transparency, as a pixmap filled clear and drawn on.
            action->setIcon(QIcon(QPixmap::fromImage(pictures[i], Qt::NoOpaqueDetection)));
        }
    }
}

// Gives null for an unknown name, which callers have to expect. An entry of the index is trusted
// after three checks: the action still exists, still belongs to this window and still has the name
// asked for.
QAction *TfrmMainPlonixKweker::Action(const QString &name) const
{
    // The index answers as the search of the children would: an action of
    // its own that still is a child under that name comes first among them,
    // being made before any other. Anything else is looked for.
    const auto indexed = m_actionIndex.constFind(name);
    if (indexed != m_actionIndex.constEnd()) {
        QAction *action = indexed->data();
        if (action != nullptr && action->parent() == this && action->objectName() == name) {
            return action;
        }
    }
    // Searches direct children and not deeper, so an action of the same name inside a child window
    // or panel is not mistaken for one of the main window's.
    return findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

// Tells whether what the action starts is present: its class or job, and the tables it needs. User
// rights and the message processing mode are not looked at here; EnableActions and ApplyUserRights
// bring those in.
bool TfrmMainPlonixKweker::ActionAvailable(const TMainActionDef &action) const
{
    switch (action.kind) {
    case TActionKind::Window:
        // The tests run from cheap to costly and stop at the first that fails: the class is
        // registered, the table name has a known number, the table is in the dictionary, and so
        // are the further tables declared for the class.
        return EditClassNamed(action.workerClass) && TableIdOf(action.tableName) >= 0 &&
               TableDefinedInDictionary(action.tableName) && WindowTablesDefinedInDictionary(action.workerClass);
    case TActionKind::Question:
        // The question window keeps its questions in VRAGEN; what its
        // confirmation starts must be there, with the tables it names.
        return bool(QuestionWindowClass()) && TableDefinedInDictionary(TableNameOf(TableIdVRAGEN)) &&
               QuestionStart(action.questionFunction) != nullptr &&
               TablesDefinedInDictionary(QuestionStartTables(action.questionFunction));
    case TActionKind::Overview:
        // The overview's number is turned into a class name, and the action is available when a
        // report window is registered under that name. Tables are not checked for this kind.
        return bool(ReportWindowClass(OverviewReportClassName(action.overview)));
    case TActionKind::Job:
        return MainWindowJobAvailable(action.name);
    case TActionKind::BuiltIn:
        // The company choice is a question window.
        if (action.name == QLatin1String("aKiesBedrijfEnLocatie")) {
            // Choosing a company goes through question function 1, so it has the same needs as an
            // action of the question kind with that number.
            return bool(QuestionWindowClass()) && TableDefinedInDictionary(TableNameOf(TableIdVRAGEN)) &&
                   QuestionStart(1) != nullptr && TablesDefinedInDictionary(QuestionStartTables(1));
        }
        return true;
    }
    // Reached when the kind holds none of the listed values; such an action counts as unavailable.
    return false;
}

// Sets visibility, enabling and tool tip of the actions from the command table. It starts from
// scratch, so it also enables what the user's rights had disabled; ApplyUserRights must run after
// it each time, or forbidden actions stay open.
void TfrmMainPlonixKweker::EnableActions()
{
    const bool messageProcessing = GetGlobalsQZT().MessageProcessingMode;
    const QString notAvailable = QString::fromUtf8(kNotAvailableInThisBuild);
    QHash<QString, bool> tableAnswers;
    QHash<QString, bool> windowTableAnswers;
    g_tableAnswers = &tableAnswers;
    g_windowTableAnswers = &windowTableAnswers;
    // The two stores live on this function's stack while globals point to them. The guard clears
    // the globals on every way out, an exception included, so that a later look-up does not follow
    // a pointer to a store that is gone.
    const auto forget = qScopeGuard([] {
        g_tableAnswers = nullptr;
        g_windowTableAnswers = nullptr;
    });
    for (const TMainActionDef &definition : MainActions()) {
        QAction *action = Action(definition.name);
        if (action == nullptr) {
            continue;
        }
        const TActionState state = ActionStateAfterEnable(definition.name, messageProcessing);
        const bool available = ActionAvailable(definition);
        // Visibility does not depend on availability. An action whose window or tables are missing
        // stays in the menu, greyed, and its tool tip gives the reason.
        action->setVisible(state.visible);
        action->setEnabled(state.enabled && available);
        action->setToolTip(available ? definition.hint : notAvailable);
        // Kept apart from the enabled state: an action that the rights disable later still reads
        // as available here, which tells the two reasons apart.
        action->setProperty("available", available);
    }
}

// Disables and does not enable, so it can follow EnableActions without opening anything. Without a
// rights list nothing is forbidden; a name in the list that has no action is passed over.
void TfrmMainPlonixKweker::ApplyUserRights()
{
    if (!UserRightsList) {
        return;
    }
    for (const QString &name : ForbiddenActions(*UserRightsList)) {
        if (QAction *action = Action(name)) {
            action->setEnabled(false);
        }
    }
}

// The one way to run an action, for the user and for code alike. A null action, one outside the
// command table and a disabled one are ignored without a message, so a caller that must run a
// disabled action has to enable it first, as the follow-up of the FlorEcom update does.
void TfrmMainPlonixKweker::ExecuteAction(QAction *action)
{
    const TMainActionDef *definition = action ? FindMainAction(action->objectName()) : nullptr;
    if (definition == nullptr || !action->isEnabled()) {
        return;
    }
    switch (definition->kind) {
    case TActionKind::Window: {
        // Without a company the choice is offered in place of the window. The window is not opened
        // afterwards, so the user chooses the action again once a company is set.
        if (definition->guard == TActionGuard::NeedsCompany && IsBlank(CurrentCompanyNumber)) {
            ChooseCompany();
            return;
        }
        if (definition->guard == TActionGuard::NeedsLocation && IsBlank(CurrentLocationCode)) {
            // The window stays closed with or without a logger; the logger decides just whether
            // the user is told why.
            if (TheMessageLogger) {
                TheMessageLogger->AddMessage(QString::fromUtf8(kNoLocationChosen), QStringList(), true, 10);
            }
            return;
        }
        quint16 kind = definition->kindWord;
        // For this guard the kind word depends on package setting 1 and is worked out at the
        // moment of opening. Other guards use the word from the command table as it stands.
        if (definition->guard == TActionGuard::PackageOption1Kind4) {
            kind = GuardedKindWord(*definition, GetPackageSetting(nullptr, 1));
        }
        // The reuse rule is passed as two flags. SameKind gives true and true, AlwaysNew gives
        // false and false, and a remaining rule gives false and true: an open window may be used
        // again, whatever its kind.
        OpenWorkWindow(action, definition->workerClass, definition->reuse == TWindowReuse::SameKind,
                       definition->reuse != TWindowReuse::AlwaysNew, kind, TableIdOf(definition->tableName));
        return;
    }
    case TActionKind::Question:
        OpenQuestionWindow(action, definition->questionFunction, definition->captionDepth);
        return;
    case TActionKind::Overview:
        OpenOverviewWindow(action, definition->overview);
        return;
    case TActionKind::Job:
        // Works on a copy of the job, so the job may change its own binding while it runs. If the
        // binding was removed after the action was enabled, the function is empty and nothing
        // happens.
        if (const TMainWindowJob job = MainWindowJob(definition->name)) {
            job(*this, action);
        }
        return;
    case TActionKind::BuiltIn:
        RunBuiltIn(*definition, action);
        return;
    }
}

// Tells the built-in actions apart by object name. A name without a branch does nothing, although
// ActionAvailable reports it as available, so a new built-in action needs a branch here as well as
// its definition.
void TfrmMainPlonixKweker::RunBuiltIn(const TMainActionDef &definition, QAction *action)
{
    const QString &name = definition.name;
    if (name == QLatin1String("aKiesBedrijfEnLocatie")) {
        ChooseCompany();
    } else if (name == QLatin1String("aAfsluiten2")) {
        // Goes through the window's close event, so whatever can refuse or delay closing there
        // also applies to this action.
        close();
    } else if (name == QLatin1String("aInfo")) {
        // The about window is made once and only shown again.
        auto *about = findChild<TInfoVen *>();
        if (about == nullptr) {
            about = new TInfoVen(this);
        }
        about->exec();
    } else if (name == QLatin1String("aLaatsteMeldingen")) {
        // Qt changes the check mark before it emits triggered, so isChecked already gives the
        // state the user asked for: checked means show the pane.
        ShowMessagePane(action->isChecked());
    } else if (name == QLatin1String("aSnelKnoppenBalk")) {
        SpeedBar1->setVisible(action->isChecked());
    } else if (name == QLatin1String("aTrapsgewijs")) {
        CascadeSubWindows(MdiArea());
    }
}
