/*
 * Carries out the menu actions of the main window: rights editors, backup, maintenance jobs,
 * imports and conversions, log viewers, sales and day statements, and windows of other subsystems.
 * Most short handlers hand one job to Guarded, which turns an exception into a message, while jobs
 * that rewrite stored data go through RunConfirmedJob, which asks first and shows the outcome
 * afterwards. Windows of other subsystems are made by factories kept by worker class name, so a
 * factory has to be registered before its action can open anything. OpenJobWindow makes such a
 * window; RunBusyJob closes it when the job is over, and OpenListWindow leaves it open as an MDI
 * child. The background gradient of the main window is made here too.
 */
#include "apps/plonixkweker/main_jobs.h"

#include "apps/plonixkweker/file_list.h"

#include "apps/plonixkweker/main_actions.h"

#include "apps/plonixkweker/main_jobs_data.h"
#include "apps/plonixkweker/main_jobs_rights_window.h"
#include "apps/plonixkweker/main_window.h"
#include "core/app_services.h"
#include "core/gradient.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/rights_catalogue.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/ui/window_helpers.h"
#include "core/user_rights.h"
#include "core/globals.h"
#include "masters/auction_centres.h"
#include "masters/auction_spreadsheets.h"
#include "masters/delivery_note_numbers.h"
#include "masters/system_settings.h"
#include "masters/ui/duplicate_relations_window.h"
#include "orders/order_line_routines.h"
#include "orders/order_line_sorts.h"
#include "orders/sales_status.h"
#include "printing/engine/printer_conversions.h"
#include "windows/ui/busy_workers.h"
#include "windows/ui/child_window.h"
#include "windows/ui/worker.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <exception>
#include <map>
#include <memory>

namespace {

// The hourglass for the length of a job, restored also when it throws.
class THourglass {
public:
    // The constructor keeps the cursor that SetHourglassCursor answers and the destructor hands
    // that one back, so nested hourglasses unwind in reverse order as their scopes end.
    THourglass() : m_previous(SetHourglassCursor()) { }
    ~THourglass() { RestoreCursor(m_previous); }
    // A copy would restore the same cursor a second time, at a moment when another hourglass may
    // still be showing.
    THourglass(const THourglass &) = delete;
    THourglass &operator=(const THourglass &) = delete;

private:
    QCursor m_previous;
};

void ShowJobError(const QString &text)
{
    ShowGlyphMessage(3, text, QStringList(), 5);
}

// Runs a job and reports what ends it with an error at this edge.
template <class Job>
void Guarded(Job &&job)
{
    // The job's own error type is caught first so that its Message() text is used; another
    // standard exception shows its what() text, read in the local 8-bit encoding. Something thrown
    // that is neither of these passes on to the caller.
    try {
        job();
    } catch (const EMainJobError &error) {
        ShowJobError(error.Message());
    } catch (const std::exception &error) {
        ShowJobError(QString::fromLocal8Bit(error.what()));
    }
}

QString CaptionOf(TfrmMainPlonixKweker &mainWindow, QAction *sender)
{
    return BuildWindowCaption(sender, 1, mainWindow.menuBar());
}

// The map is a local static, so it is built on the first call and RegisterJobWindow can add to it
// at any moment, even while other static objects are still being set up. It is handed out by
// reference: what is registered stays for the rest of the run.
std::map<QString, TJobWindowFactory> &JobWindows()
{
    // The busy workers of the subsystems linked into this program.
    static std::map<QString, TJobWindowFactory> factories = {
        {QStringLiteral("TUpdateDubbeleRelaties"),
         [](TAlgChldVen &window, TfrmMainPlonixKweker &mainWindow, const TJobWindowRequest &request) {
             // Of the request only `top` reaches this job; a caption or table set by the caller
             // has no effect here.
             return RunDuplicateRelationsJob(window, &mainWindow, request.top);
         }},
    };
    return factories;
}

// A new child window with the registered worker; "Nieuw Venster kon Niet
// gemaakt worden" when it cannot be made.
TAlgChldVen *OpenJobWindow(TfrmMainPlonixKweker &mainWindow, const QString &workerClass,
                           const TJobWindowRequest &request)
{
    // The lookup comes before the window is made, so an unknown worker class leaves no empty
    // window behind.
    const auto found = JobWindows().find(workerClass);
    if (found == JobWindows().end()) {
        ReportJobNotAvailable();
        return nullptr;
    }
    THourglass hourglass;
    auto *window = new TAlgChldVen(&mainWindow);
    // A factory may run its whole job before it returns, and the window can be gone by then. The
    // QPointer turns null in that case, where the plain pointer would dangle.
    QPointer<TAlgChldVen> guard(window);
    TAlgWrkr *worker = nullptr;
    try {
        worker = found->second(*window, mainWindow, request);
    } catch (...) {
        // Whatever the factory throws is treated like a factory that made no worker, so both end
        // in the same clean-up and the same message below. The text of the exception is not shown.
        worker = nullptr;
    }
    if (!guard || !worker || !IsLiveWindowOf(&mainWindow, guard)) {
        // Deleting is right for both cases: a window that still exists is removed, and a guard
        // that has turned null makes this a no-op.
        delete guard.data();
        ShowJobError(QString::fromUtf8(kNewWindowFailedText));
        return nullptr;
    }
    // A factory may have set Werker itself; only an empty one is filled in, so its choice is not
    // overwritten.
    if (!guard->Werker)
        guard->Werker = worker;
    return guard.data();
}

// A busy worker's window runs its job, then closes unless the worker asked
// to keep it open (it then has closed or kept itself).
void RunBusyJob(TfrmMainPlonixKweker &mainWindow, const QString &workerClass, const TJobWindowRequest &request)
{
    // By the time OpenJobWindow returns, the factory has run and the window may have closed
    // itself, hence the QPointer and the IsClosing test before closing it. A null result was
    // already reported there.
    QPointer<TAlgChldVen> window = OpenJobWindow(mainWindow, workerClass, request);
    if (window && !window->IsClosing())
        window->close();
    // Handles the events that are waiting, such as repaints of what the busy window covered,
    // before control goes back to the menu.
    QCoreApplication::processEvents();
}

// The speed bar shows when its check in "Vensters" is ticked.
void ShowSpeedBarWhenTicked(TfrmMainPlonixKweker &mainWindow)
{
    QAction *check = mainWindow.Action(QStringLiteral("aSnelKnoppenBalk"));
    if (mainWindow.SpeedBar1 != nullptr && check != nullptr && check->isChecked())
        mainWindow.SpeedBar1->show();
}

void OpenRightsEditor(TfrmMainPlonixKweker &mainWindow, QAction *sender, bool handHeld)
{
    // The kind word serves both the search for an open editor and the making of a new one; the two
    // must agree or a second editor of the same layout could be opened.
    const quint16 kind = handHeld ? 3 : 6;
    // FindChildWindow sets this when it cannot tell whether a matching window exists. In that case
    // nothing is opened, rather than risking a duplicate.
    bool uncertain = false;
    // Both layouts' editors carry the same kind word once built; the rights
    // file tells them apart.
    const QString rightsFile = RightsFilePath(handHeld);
    const auto sameLayout = [&rightsFile](const TAlgWrkr *worker) {
        // The cast also filters: a worker of another class, or a null one, gives a null editor and
        // so no match.
        const auto *editor = dynamic_cast<const TPDARchtMut *>(worker);
        return editor != nullptr && editor->RightsFile() == rightsFile;
    };
    if (TAlgChldVen *open = FindChildWindow(&mainWindow, sameLayout, kind, false, &uncertain)) {
        BringChildWindowToFront(open);
        return;
    }
    if (uncertain)
        return;
    THourglass hourglass;
    // The speed bar stays away while a rights editor is open; its closing
    // (RightsWindowClosed) shows it again.
    if (mainWindow.SpeedBar1 != nullptr)
        mainWindow.SpeedBar1->hide();
    const QString caption = CaptionOf(mainWindow, sender);
    // The callback below is kept by the editor and may be called long after this function has
    // returned, so it holds a guarded pointer and does nothing once the main window is gone.
    QPointer<TfrmMainPlonixKweker> main(&mainWindow);
    try {
        TAlgChldVen *window = OpenWorkerWindow<TPDARchtMut>(
            &mainWindow, RightsFilePath(handHeld), RightsCatalogueMenu(), &mainWindow, kind, caption, TableIdGBRCHT,
            TOnChosen([main](QWidget *, TDbfTb *, const QStringList &) {
                if (main)
                    RightsWindowClosed(*main);
            }));
        // OpenWorkerWindow only makes the window; the worker has to be asked to show itself.
        // Either of the two may be missing, so both are tested.
        if (window && window->Werker)
            window->Werker->ShowAsMdiChild();
    } catch (const std::exception &) {
        // An editor that was never made cannot give the speed bar back.
        ShowSpeedBarWhenTicked(mainWindow);
        ShowJobError(QString::fromUtf8(kNewWindowFailedText));
    }
}

}  // namespace

// ---- rights editors ----

void aGebruikersrechtenExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender)
{
    OpenRightsEditor(mainWindow, sender, false);
}

void aInvoerenWijzigenGebruikersrechtenPDAExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender)
{
    OpenRightsEditor(mainWindow, sender, true);
}

void RightsWindowClosed(TfrmMainPlonixKweker &mainWindow)
{
    // The state is taken by reference, so HandHeld and the window callbacks are those in force
    // now, not those from when the editor was opened.
    TMainStartUp &state = mainWindow.State();
    QString userName;
    // The list is made when first needed and reused afterwards; LoadUserRights needs an existing
    // object because it gets it by reference.
    if (!UserRightsList)
        UserRightsList = std::make_unique<TStrList>();
    if (LoadUserRights(userName, *UserRightsList, RightsFilePath(state.HandHeld))) {
        if (state.window.applyUserRights)
            state.window.applyUserRights();
    }
    // As after a company choice: every action on, then the rights take off
    // what the user may not use (an editor that refused to open, or one
    // without a rights key of its own, lifts nothing).
    if (state.window.enableActions)
        state.window.enableActions();
    // Must come after enableActions: the other way round, enabling everything would give back the
    // actions that the rights had just taken away.
    if (state.window.applyUserRights)
        state.window.applyUserRights();
    ShowSpeedBarWhenTicked(mainWindow);
}

// ---- maintenance ----

void aVerwijderBlokkeerBestand2Execute(TfrmMainPlonixKweker &mainWindow, QAction *)
{
    // Guarded calls its lambda at once and does not keep it, so capturing the window by reference
    // is enough here and in the other handlers.
    Guarded([&] { RemoveLockTableJob(&mainWindow); });
}

void aHerindexerenExecute(TfrmMainPlonixKweker &mainWindow, QAction *)
{
    Guarded([&] {
        // Declared inside the lambda, so the cursor is already restored when Guarded shows an
        // error message.
        THourglass hourglass;
        RebuildAllTablesJob(mainWindow.State(), &mainWindow);
    });
}

void BackupMaken(TfrmMainPlonixKweker &mainWindow, bool silent)
{
    // A silent run skips the question, and further down also the report of a backup that
    // succeeded. In a run with a user, every answer but the first choice stops before anything is
    // made.
    if (!silent && AskYesNo(&mainWindow, 1, QString(), QStringLiteral("Beginnen met maken van een backup?"), 0) !=
                       kChoiceFirst)
        return;
    THourglass hourglass;
    // One flag shared by two sides: its address goes to the progress window, and the callback
    // given to MakeBackup reads it to learn whether to stop.
    bool cancelled = false;
    QPointer<TAlgChldVen> window;
    try {
        int width = 0;
        int height = 0;
        GetWorkAreaSize(&mainWindow, false, 0, width, height);
        window = OpenWorkerWindow<TBzgBzg>(&mainWindow, &mainWindow, height / 2,
                                           QStringLiteral("het maken van een backup."), quint16(1), &cancelled);
        // The frame's height is known only once the window exists, so it is centred afterwards.
        // With a work area 800 high and a frame 200 high the top becomes 400 - 100 = 300; left,
        // width and height stay as they were.
        if (window)
            window->SetFrameGeometry(window->FrameGeometry().left(), height / 2 - window->FrameGeometry().height() / 2,
                                     window->FrameGeometry().width(), window->FrameGeometry().height());
    } catch (const std::exception &) {
        // The progress window is a convenience: when it cannot be made the backup still goes on,
        // only without one.
        window = nullptr;
    }
    // Gives the new window a chance to paint itself before the long copying starts.
    QCoreApplication::processEvents();
    TBackupResult result;
    try {
        result = MakeBackup(
            DataDirectory,
            [&cancelled] {
                // The backup runs on this same thread, so a click in the progress window is
                // handled only when events are processed here. They must be processed before the
                // flag is read, or a cancel would be noticed one call too late.
                QCoreApplication::processEvents();
                return cancelled;
            },
            [&mainWindow](const QStringList &paths) { return DeleteFilesToRecycleBin(&mainWindow, paths, true); });
    } catch (const std::exception &error) {
        // An exception becomes an ordinary failed result, so that closing the window and reporting
        // still happen below.
        result.outcome = TBackupOutcome::Failed;
        result.error = QString::fromLocal8Bit(error.what());
    }
    // After a cancel the window is left alone, and so is one that is closing or already gone;
    // otherwise it is closed before the report appears.
    if (window && !cancelled && !window->IsClosing())
        window->close();
    // A failure is always told, also in a run that asks nothing.
    if (!silent || result.outcome != TBackupOutcome::Made)
        ReportBackup(result);
}

void aBackupMaken2Execute(TfrmMainPlonixKweker &mainWindow, QAction *)
{
    BackupMaken(mainWindow, false);
}

void StartTool(TfrmMainPlonixKweker &mainWindow, int tool)
{
    // The pointer as first argument selects the other StartTool, which takes a QObject; this one
    // takes the main window by reference, so the call does not come back here.
    Guarded([&] { StartTool(static_cast<QObject *>(&mainWindow), tool); });
}

void aKALVORExecute(TfrmMainPlonixKweker &mainWindow, QAction *)
{
    StartTool(mainWindow, 1);
}

void aTeamviewerExecute(TfrmMainPlonixKweker &mainWindow, QAction *)
{
    StartTool(mainWindow, 2);
}

// ---- message processing ----

void aVerwerkenBerichtenExecute(TfrmMainPlonixKweker &mainWindow, QAction *)
{
    // The last argument is all that differs from aGegevenslijstenExecute, which passes true to the
    // same job.
    Guarded([&] { ProcessMessagesJob(mainWindow.State(), &mainWindow, false); });
}

void aGegevenslijstenExecute(TfrmMainPlonixKweker &mainWindow, QAction *)
{
    Guarded([&] { ProcessMessagesJob(mainWindow.State(), &mainWindow, true); });
}

// ---- imports, update files and conversions ----

void aImporterenVoorraadExecute(TfrmMainPlonixKweker &mainWindow, QAction *)
{
    Guarded([&] { ImportStockJob(&mainWindow); });
}

void aVeilgroepenBleiswijkUpdateExecute(TfrmMainPlonixKweker &, QAction *)
{
    Guarded([] { AuctionGroupsBleiswijkUpdateJob(); });
}

void aVeilgroepenRheinMaasUpdateExecute(TfrmMainPlonixKweker &, QAction *)
{
    Guarded([] { AuctionGroupsRheinMaasUpdateJob(); });
}

// By hand the series is fetched even when automatic fetches are switched
// off, and every outcome is shown.
void aBriefnummerReeksExecute(TfrmMainPlonixKweker &mainWindow, QAction *)
{
    // The code is padded with spaces to six characters, as is "VRM   " in the next handler; keep
    // the padding when changing one.
    Guarded([&] { FetchDeliveryNoteNumbers(&mainWindow, nullptr, QStringLiteral("FH    "), true); });
}

void aBriefnummerreeksRheinMaasExecute(TfrmMainPlonixKweker &mainWindow, QAction *)
{
    Guarded([&] { FetchDeliveryNoteNumbers(&mainWindow, nullptr, QStringLiteral("VRM   "), true); });
}

void aSortKenmGeldigeWaardenUpdateExecute(TfrmMainPlonixKweker &, QAction *)
{
    Guarded([] { SortValuesUpdateJob(); });
}

void aNummerConversieFH2Execute(TfrmMainPlonixKweker &mainWindow, QAction *)
{
    Guarded([&] { RunAuctionNumberConversion(&mainWindow, AuctionNumberConversionFile()); });
}

void aInlezenFHSWAccountsExecute(TfrmMainPlonixKweker &mainWindow, QAction *)
{
    Guarded([&] { RunSoftwareAccountImport(&mainWindow, SoftwareAccountFile()); });
}

void aConvPrivaOAExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender)
{
    // Two actions can share this handler, told apart by object name. Without a sender, or with
    // another name, the full take-over runs.
    const bool transactionsOnly = sender && sender->objectName() == QLatin1String("aConPrivaOATrans");
    Guarded([&] { OrderAssistTakeOverJob(&mainWindow, transactionsOnly); });
}

void aConvPrivaTAExecute(TfrmMainPlonixKweker &mainWindow, QAction *)
{
    Guarded([&] { TeeltAssistImportJob(&mainWindow); });
}

namespace {

// A job of the maintenance menus that rewrites stored data runs only when
// the user says so, and ends with what it did: a user who clicked it by
// mistake loses nothing, and one who meant it learns the outcome. `run`
// answers the outcome, empty when it failed (it has said why itself).
template <class Run>
void RunConfirmedJob(TfrmMainPlonixKweker &mainWindow, const QString &kind, const QString &name, Run run)
{
    // "Ja" first, "Nee" preselected: Enter starts nothing.
    const int answer = ShowChoiceWindow(&mainWindow, 1, QString(),
                                        QStringLiteral("Wilt u deze ") + kind + QStringLiteral(" uitvoeren?"),
                                        QStringLiteral("Ja"), QStringLiteral("Nee"), kChoiceSecond,
                                        {QStringLiteral("U staat op het punt de volgende ") + kind +
                                             QStringLiteral(" uit te voeren:"),
                                         QStringLiteral("\"") + name + QStringLiteral("\"")});
    if (answer != kChoiceFirst) {
        return;
    }
    // Declared outside the guarded part: when the job throws, the text stays empty, Guarded has
    // shown the error, and no "gereed" message follows.
    QString outcome;
    Guarded([&] {
        // Ends with the lambda, so the normal cursor is back before the outcome is shown.
        THourglass hourglass;
        outcome = run(&mainWindow);
    });
    if (!outcome.isEmpty()) {
        ShowGlyphMessage(1, name + QStringLiteral(" gereed"), QStringList{outcome}, 0);
    }
}

// Fixes the noun to "conversie"; the question, the guarding and the outcome are those of
// RunConfirmedJob.
template <class Run>
void RunConfirmedConversion(TfrmMainPlonixKweker &mainWindow, const QString &name, Run run)
{
    RunConfirmedJob(mainWindow, QStringLiteral("conversie"), name, run);
}

// Translates a yes/no result to what RunConfirmedJob expects: a text for success and an empty
// string for failure, which suppresses the closing message.
QString Done(bool ok)
{
    return ok ? QStringLiteral("De conversie is uitgevoerd.") : QString();
}

} // namespace

void aOpschonenLocatiesExecute(TfrmMainPlonixKweker &mainWindow, QAction *)
{
    RunConfirmedJob(mainWindow, QStringLiteral("opschoning"), QStringLiteral("Opschonen Locaties"),
                    [](QObject *owner) {
                        int removed = 0;
                        // PackAuctionCentreTable writes the number of removed rows through the
                        // pointer; it is used only on success. Zero removed is still a success and
                        // is shown as "0 lege locaties verwijderd".
                        if (!PackAuctionCentreTable(owner, nullptr, &removed)) {
                            return QString();
                        }
                        return QStringLiteral("%1 lege locaties verwijderd, de locatietabel is gepakt.").arg(removed);
                    });
}

void aInlezenLayouts2Execute(TfrmMainPlonixKweker &mainWindow, QAction *)
{
    // The delivered layouts replace the program's own of the same name without a further
    // question, so a layout the grower changed is only overwritten after this one.
    RunConfirmedJob(mainWindow, QStringLiteral("conversie"), QStringLiteral("Inlezen layouts"),
                    [](QObject *) {
                        return printing::RefreshLayouts(DataDirectory)
                                   ? QStringLiteral("De geleverde layouts zijn ingelezen.")
                                   : QString();
                    });
}

void aOpschonenDagafsTeeltenExecute(TfrmMainPlonixKweker &mainWindow, QAction *)
{
    RunConfirmedJob(mainWindow, QStringLiteral("opschoning"), QStringLiteral("Opschonen Dagafschrift Teelten"),
                    [](QObject *owner) {
                        // A negative count means failure and gives the empty outcome. Zero is a
                        // valid result and is reported as nothing changed, so the test must stay
                        // "less than zero".
                        const int changed = CleanUpDayStatementCropsJob(owner);
                        return changed < 0 ? QString()
                                           : QStringLiteral("%1 dagafschrift teelten bijgewerkt.").arg(changed);
                    });
}

void aConversieFANSDagAfsExecute(TfrmMainPlonixKweker &mainWindow, QAction *)
{
    RunConfirmedConversion(mainWindow, QStringLiteral("Conversie FANS Dagafschriften hercontrole"),
                           [](QObject *owner) {
                               // The same convention as for the crops above: negative is failure,
                               // zero or more is a number to report.
                               const int changed = ConvertFansDayStatementsJob(owner);
                               return changed < 0 ? QString()
                                                  : QStringLiteral("%1 dagafschriftpartijen omgezet.").arg(changed);
                           });
}

void aConvOrdRSortVoorlNulExecute(TfrmMainPlonixKweker &mainWindow, QAction *)
{
    RunConfirmedConversion(mainWindow, QStringLiteral("Orderregelsorteringen voorloopnullen"),
                           [](QObject *owner) { return Done(ConvertOrderSortValuesToThreeDigits(owner)); });
}

void aConvOrdrglsStatusAfgeleverd2Execute(TfrmMainPlonixKweker &mainWindow, QAction *)
{
    RunConfirmedConversion(mainWindow, QStringLiteral("Orderregels Status Afgeleverd"),
                           [](QObject *owner) { return Done(ConvertOrderLineStickerStatus(owner)); });
}

// ---- log viewers ----

void aBerichtverwerkingLoggingExecute(TfrmMainPlonixKweker &mainWindow, QAction *)
{
    Guarded([&] { ShowProcessingLogJob(&mainWindow); });
}

void aBeeldBankLoggingExecute(TfrmMainPlonixKweker &mainWindow, QAction *)
{
    Guarded([&] { ShowImageBankLogJob(&mainWindow); });
}

// ---- sales and day statements ----

QDialog *MakeSalesStatusForm(QWidget *parent)
{
    // The parent owns the form, but the caller may delete it earlier; Qt then takes it off the
    // parent's list of children.
    auto *form = new QDialog(parent);
    form->setObjectName(QStringLiteral("frmVerkoopStatus"));
    form->setWindowTitle(QStringLiteral("Verkooporderstatus"));
    auto *layout = new QVBoxLayout(form);
    auto *title = new QLabel(QStringLiteral("Verkoopstatus"), form);
    layout->addWidget(title);
    auto *grid = new QTableWidget(0, 6, form);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setHorizontalHeaderLabels({QStringLiteral("Status"), QStringLiteral("Ordernummer"),
                                     QStringLiteral("Kopernaam"), QStringLiteral("Aantal karren leveren"),
                                     QStringLiteral("Aantal karren raaplijst"),
                                     QStringLiteral("Aantal karren transport")});
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setStretchLastSection(true);
    // The orders of the working date, the day the office works on.
    const QDate workingDay = DateTimeToQDate(WorkingDate);
    // Without a valid working date the program's current day is used, so the query never gets an
    // invalid date.
    const std::vector<TSalesStatusRow> rows =
        ReadSalesStatus(form, CurrentCompanyNumber, workingDay.isValid() ? workingDay : ProgramToday());
    // The rows must exist before they are filled: QTableWidget ignores setItem for a row outside
    // its range. The grid takes ownership of the items placed in it.
    grid->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const TSalesStatusRow &row = rows[std::size_t(r)];
        // Order numbers and cart counts are aligned right so that their digits line up; the texts
        // keep the default alignment.
        const auto number = [](qint64 value) {
            auto *item = new QTableWidgetItem(QString::number(value));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            return item;
        };
        grid->setItem(r, 0, new QTableWidgetItem(row.status));
        grid->setItem(r, 1, number(row.orderNumber));
        grid->setItem(r, 2, new QTableWidgetItem(row.buyerName));
        grid->setItem(r, 3, number(row.cartsToDeliver));
        grid->setItem(r, 4, number(row.cartsOnPickingList));
        grid->setItem(r, 5, number(row.cartsOnTrip));
    }
    // Done after filling, since the widths are measured from the contents present at that moment.
    grid->resizeColumnsToContents();
    grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grid);
    form->resize(760, 400);
    return form;
}

void aVerkoopStatus2Execute(TfrmMainPlonixKweker &mainWindow, QAction *)
{
    Guarded([&] {
        // The form is deleted when the dialog ends. Left to its parent, each opening would add
        // another hidden form to the main window for as long as that lives.
        std::unique_ptr<QDialog> form(MakeSalesStatusForm(&mainWindow));
        form->exec();
    });
}

void aAfdrukkenDagafsAfgelopen2DagenExecute(TfrmMainPlonixKweker &, QAction *sender,
                                            const std::function<void(QAction *sender)> &autoPrintTick)
{
    Guarded([&] {
        bool switch33 = false;
        bool switch34 = false;
        bool switch13 = false;
        GetDayStatementPrintSwitches(nullptr, switch33, switch34, switch13);
        // One switch that is on is enough. The callback is tested as well, because calling an
        // empty std::function throws.
        if ((switch33 || switch34 || switch13) && autoPrintTick) {
            autoPrintTick(sender);
            return;
        }
        const QString text =
            QStringLiteral("Er wordt niets afgedrukt. Controleer de dagafschrift-systeeminstellingen.");
        // The message goes to the logger if there is one; otherwise the user gets it in a window
        // of its own.
        if (TheMessageLogger)
            TheMessageLogger->AddMessage(text, QStringList(), true, 10);
        else
            ShowColouredMessageWindow(text, kMessageGreen, 10);
    });
}

void aDagafsControleExecute(TfrmMainPlonixKweker &mainWindow, QAction *)
{
    Guarded([&] {
        if (AskYesNo(&mainWindow, 1, QString(),
                     QStringLiteral("Beginnen met opnieuw controleren van alle nog niet goedgekeurde dagafschriften?"),
                     2) != kChoiceFirst)
            return;
        // The check reports its own outcome.
        StartDayStatementCheck(&mainWindow, 2, QString(), QString());
    });
}

// ---- windows of other subsystems ----

void RegisterJobWindow(const QString &workerClass, TJobWindowFactory factory)
{
    // Assigning through the index replaces a factory already registered for this class, including
    // the built-in one, so the last registration wins.
    JobWindows()[workerClass] = std::move(factory);
}

bool JobWindowRegistered(const QString &workerClass)
{
    return JobWindows().count(workerClass) != 0;
}

bool JobWindowAvailable(const QString &actionName)
{
    struct JobWindow {
        const char *action;
        const char *workerClass;
        QStringList tables;
    };
    // The windows the handlers below open, with the tables they work on.
    static const JobWindow kJobWindows[] = {
        {"aTrackTrace", "TTrEnTrTbl", {QStringLiteral("ORDREG")}},
        {"aDagafsBIMutaties", "TBITbl", {QStringLiteral("BIMUT")}},
        {"aInvWijzKarrenPlatenBeginSaldi", "TDCSaldo", {QStringLiteral("DCSALDO")}},
        {"aAfdrukkenKoperTeeltOpbrPerM2", "TOvztmMut", {QStringLiteral("OVZTM2")}},
        {"aAfdrukkenTeeltWeekTotOvzPerM2", "TOvztmMut", {QStringLiteral("OVZTM2")}},
        {"aDubbeleRelatiesVerwijderen", "TUpdateDubbeleRelaties", {QStringLiteral("RELATIE")}},
        {"aDagafsTeeltOpbrHerBerek", "TKoppelTeeltenAanDagAfs", {QStringLiteral("DAGPTY"), QStringLiteral("DAGTLT")}},
        {"aAfdrukkenInkoopOpdr", "TBstkMut", {QStringLiteral("BESTEL")}},
    };
    // For a listed action three things must hold: its worker class is registered, the tables named
    // here are in the dictionary, and so are the tables WindowTables gives for that class. For
    // "aTrackTrace" that means TTrEnTrTbl registered and ORDREG defined, plus the window's own
    // tables.
    for (const JobWindow &entry : kJobWindows) {
        if (actionName == QLatin1String(entry.action)) {
            const QString workerClass = QString::fromLatin1(entry.workerClass);
            return JobWindowRegistered(workerClass) && TablesDefinedInDictionary(entry.tables) &&
                   TablesDefinedInDictionary(WindowTables(workerClass));
        }
    }
    // An action that is not in the list depends on no separately registered window, so it counts
    // as available. A new handler that opens such a window needs its own entry above.
    return true;
}

namespace {

void OpenListWindow(TfrmMainPlonixKweker &mainWindow, QAction *sender, const QString &workerClass,
                    TJobWindowRequest request)
{
    // The request comes by value, so the caption can be filled in without touching the caller's
    // copy. A caption set by the handler goes first; only an empty one is derived from the action.
    if (request.caption.isEmpty())
        request.caption = CaptionOf(mainWindow, sender);
    if (TAlgChldVen *window = OpenJobWindow(mainWindow, workerClass, request)) {
        // A factory may already have shown its window as an MDI child; it is then not shown a
        // second time.
        if (window->Werker && !window->IsMdiChild())
            window->Werker->ShowAsMdiChild();
    }
}

}  // namespace

void aTrackTraceExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender)
{
    TJobWindowRequest request;
    request.tableId = TableIdORDREG;
    request.value1 = 1;
    request.value2 = 1;
    OpenListWindow(mainWindow, sender, QStringLiteral("TTrEnTrTbl"), request);
}

void aDagafsBIMutatiesExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender)
{
    TJobWindowRequest request;
    request.tableId = TableIdBIMUT;
    request.value1 = 1;
    request.value2 = 1;
    request.left = 60;
    request.top = 60;
    OpenListWindow(mainWindow, sender, QStringLiteral("TBITbl"), request);
}

void aInvWijzKarrenPlatenBeginSaldiExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender)
{
    TJobWindowRequest request;
    request.tableId = TableIdDCSALDO;
    request.value1 = 1;
    request.value2 = 0;
    // Makes 42 empty strings, indexes 0 to 41. The size must cover the highest index set below,
    // which is 41; a shorter list would be written past its end.
    request.values = QStringList(42);
    request.values[1] = CurrentCompanyNumber;
    request.values[41] = QStringLiteral("00-00-00");
    OpenListWindow(mainWindow, sender, QStringLiteral("TDCSaldo"), request);
}

void aAfdrukkenKoperTeeltOpbrPerM2Execute(TfrmMainPlonixKweker &mainWindow, QAction *sender)
{
    TJobWindowRequest request;
    request.tableId = TableIdOVZTM2;
    // Both per-m2 overviews use the worker class TOvztmMut and the same table; this word, 1 here
    // and 2 in the next handler, tells them apart.
    request.kindWord = 1;
    request.caption = QStringLiteral("Overzicht koper- en teeltopbrengst per m2");
    OpenListWindow(mainWindow, sender, QStringLiteral("TOvztmMut"), request);
}

void aAfdrukkenTeeltWeekTotOvzPerM2Execute(TfrmMainPlonixKweker &mainWindow, QAction *sender)
{
    TJobWindowRequest request;
    request.tableId = TableIdOVZTM2;
    request.kindWord = 2;
    request.caption = QStringLiteral("Teelt weektotalen overzicht per m2");
    OpenListWindow(mainWindow, sender, QStringLiteral("TOvztmMut"), request);
}

void aDubbeleRelatiesVerwijderenExecute(TfrmMainPlonixKweker &mainWindow, QAction *)
{
    TJobWindowRequest request;
    request.caption = QStringLiteral("Verwijderen dubbele relaties");
    request.top = 40;
    // A busy job, not a list: it runs while the window is being made, and RunBusyJob closes the
    // window afterwards.
    RunBusyJob(mainWindow, QStringLiteral("TUpdateDubbeleRelaties"), request);
}

void aDagafsTeeltOpbrHerBerekExecute(TfrmMainPlonixKweker &mainWindow, QAction *)
{
    if (AskYesNo(&mainWindow, 1, QString(), QStringLiteral("Wilt u de dagafschriften-teeltopbrengst (her)berekenen?"),
                 1) != kChoiceFirst)
        return;
    TJobWindowRequest request;
    request.caption = QStringLiteral("Dagafschriften-teeltopbrengst (her)berekenen");
    int width = 0;
    int height = 0;
    // Only the height is used, for the position below.
    GetWorkAreaSize(&mainWindow, false, 0, width, height);
    request.top = height / 2;  // the worker subtracts half its own height
    RunBusyJob(mainWindow, QStringLiteral("TKoppelTeeltenAanDagAfs"), request);
}

void aAfdrukkenInkoopOpdrExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender)
{
    TMainStartUp &state = mainWindow.State();
    // Without a company the user is asked to choose one and the action ends there; it has to be
    // started again after the choice.
    if (CurrentCompanyNumber.trimmed().isEmpty()) {
        if (state.window.chooseCompany)
            state.window.chooseCompany();
        return;
    }
    // The purchase workers are known by their class names until their
    // subsystem is linked in.
    auto isClass = [](const char *name) {
        return [name](const TAlgWrkr *worker) {
            return worker && QLatin1String(worker->metaObject()->className()) == QLatin1String(name);
        };
    };
    QMdiArea *area = TAlgChldVen::MdiAreaOf(&mainWindow);
    TAlgChldVen *found = nullptr;
    bool uncertain = false;
    // The active window goes first, so that with several purchase windows open the one the user is
    // looking at is printed. It counts only when this main window made its worker.
    if (area && area->activeSubWindow()) {
        auto *active = qobject_cast<TAlgChldVen *>(area->activeSubWindow()->widget());
        if (active && active->Werker && active->Werker->Maker == &mainWindow) {
            if (isClass("TBstkMut")(active->Werker) || isClass("TBstrTbl")(active->Werker))
                found = active;
        }
    }
    // Reached without a match among the active window, this looks for TBstkMut before TBstrTbl and
    // stops at the first hit or the first uncertain answer.
    for (const char *name : {"TBstkMut", "TBstrTbl"}) {
        if (found || uncertain)
            break;
        found = FindChildWindow(&mainWindow, isClass(name), 0, false, &uncertain);
    }
    // As with the rights editors, an unclear search opens nothing, so that no second purchase
    // window appears beside an existing one.
    if (uncertain && !found)
        return;
    if (found && found->Werker) {
        BringChildWindowToFront(found);
        // An open window prints directly; when there is none, the code below opens one and does
        // not print itself.
        found->Werker->Print(CaptionOf(mainWindow, sender), 1);
        return;
    }
    TJobWindowRequest request;
    request.tableId = TableIdBESTEL;
    request.kindWord = 4;
    OpenListWindow(mainWindow, sender, QStringLiteral("TBstkMut"), request);
}

// ---- background ----

QBrush MainWindowBackground(int height)
{
    // 15780518 is the classic colour value of light blue (red 166, green
    // 202, blue 240).
    const TColor from = 15780518;
    const TColor to = 0xFFFFFF;
    // The gradient runs from top to bottom over the given height. The minimum of 1 keeps its start
    // and end apart when the window has no height yet.
    QLinearGradient gradient(0, 0, 0, std::max(height, 1));
    // The colour number holds red in its lowest byte, then green, then blue: 15780518 is
    // hexadecimal F0CAA6, so the masks and shifts give A6 = 166, CA = 202 and F0 = 240. QColor
    // wants them as red, green, blue.
    gradient.setColorAt(0, QColor(int(from & 0xFF), int((from >> 8) & 0xFF), int((from >> 16) & 0xFF)));
    gradient.setColorAt(1, QColor(int(to & 0xFF), int((to >> 8) & 0xFF), int((to >> 16) & 0xFF)));
    return QBrush(gradient);
}

void FormPaint(QPainter &painter, const QRect &clientRect)
{
    // QRect::bottom() is the last row inside the rectangle, so one is added to pass the row after
    // it: for a top of 0 and a height of 600, bottom() is 599 and 600 is passed. The callback
    // draws one horizontal line per call, in the colour it is given, with the same start and end
    // colours as MainWindowBackground.
    FillGradient(clientRect.top(), clientRect.bottom() + 1, 15780518, 0xFFFFFF, [&](int y, TColor colour) {
        painter.setPen(QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF)));
        painter.drawLine(clientRect.left(), y, clientRect.right(), y);
    });
}
