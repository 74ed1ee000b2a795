#pragma once

// The main window's job actions: each function is the execute handler of the
// action it is named after and takes the main window and the action that
// was triggered (the sender; its menu path gives window captions). The main
// window's action wiring calls them; the work itself lies in main_jobs_data.h.
//
// A job catches its own errors at this edge and reports them through the
// message service (an error for 5 seconds), so no exception reaches the
// event loop. Window thread only.

#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QBrush;
class QDialog;
class QPainter;
class QRect;
class QWidget;
class TAlgChldVen;
class TAlgWrkr;
class TfrmMainPlonixKweker;

// ---- rights editors ----
// The desktop (kind word 6) and the hand-held (kind word 3) rights window;
// a second click brings the open one to the front.
void aGebruikersrechtenExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender);
void aInvoerenWijzigenGebruikersrechtenPDAExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender);
// The result callback of the rights windows: reloads the user's rights and
// applies them as start-up does.
void RightsWindowClosed(TfrmMainPlonixKweker &mainWindow);

// ---- maintenance ----
void aVerwijderBlokkeerBestand2Execute(TfrmMainPlonixKweker &mainWindow, QAction *sender);
void aHerindexerenExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender);
// "Backup maken"; `silent` asks nothing and reports nothing on success.
void BackupMaken(TfrmMainPlonixKweker &mainWindow, bool silent);
void aBackupMaken2Execute(TfrmMainPlonixKweker &mainWindow, QAction *sender);
// Tool 1 Kalvor32, 2 TeamViewer.
void StartTool(TfrmMainPlonixKweker &mainWindow, int tool);
void aKALVORExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender);
void aTeamviewerExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender);

// ---- message processing ----
void aVerwerkenBerichtenExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender);
void aGegevenslijstenExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender);

// ---- imports, update files and conversions ----
void aImporterenVoorraadExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender);
void aVeilgroepenBleiswijkUpdateExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender);
void aVeilgroepenRheinMaasUpdateExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender);
// The delivery-note number series of "FH    " and "VRM   " fetched by hand.
void aBriefnummerReeksExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender);
void aBriefnummerreeksRheinMaasExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender);
void aSortKenmGeldigeWaardenUpdateExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender);
// The auction's spreadsheets of the folder "Conversie" and the clean-up of
// the auction-centre table.
void aNummerConversieFH2Execute(TfrmMainPlonixKweker &mainWindow, QAction *sender);
void aInlezenFHSWAccountsExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender);
void aOpschonenLocatiesExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender);
void aInlezenLayouts2Execute(TfrmMainPlonixKweker &mainWindow, QAction *sender);
// aConvPrivaOA and aConPrivaOATrans share this handler; the sender's object
// name "aConPrivaOATrans" selects the transactions-only take-over.
void aConvPrivaOAExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender);
void aConvPrivaTAExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender);
void aOpschonenDagafsTeeltenExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender);
void aConversieFANSDagAfsExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender);
// The order-line conversions, each after the question whether to run it.
void aConvOrdRSortVoorlNulExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender);
void aConvOrdrglsStatusAfgeleverd2Execute(TfrmMainPlonixKweker &mainWindow, QAction *sender);

// ---- log viewers ----
void aBerichtverwerkingLoggingExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender);
void aBeeldBankLoggingExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender);

// ---- sales and day statements ----
// The empty sales-order status grid "Verkooporderstatus", shown modally.
void aVerkoopStatus2Execute(TfrmMainPlonixKweker &mainWindow, QAction *sender);
// The sales-order status window ("Verkooporderstatus") with the orders of
// the working date (orders/sales_status.h); the caller shows and frees it.
QDialog *MakeSalesStatusForm(QWidget *parent);
// `autoPrintTick` is the main window's day-statement timer tick
// (AutoPrintTimerTick) with the action as sender.
void aAfdrukkenDagafsAfgelopen2DagenExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender,
                                            const std::function<void(QAction *sender)> &autoPrintTick);
void aDagafsControleExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender);

// ---- windows of other subsystems opened with their own parameters ----
//
// A subsystem that is linked in registers the windows of its workers by
// class name; until then the job reports that it is not available.
struct TJobWindowRequest {
    QString caption;
    int tableId = 0;
    int kindWord = 0;
    int value1 = 0;     // the two constructor values of the list workers
    int value2 = 0;
    QStringList values; // key values or the value list, a copy
    int left = 0;
    int top = 0;
};
// Makes the worker on the child window (the main window is its maker);
// nothing when it could not be made.
using TJobWindowFactory =
    std::function<TAlgWrkr *(TAlgChldVen &window, TfrmMainPlonixKweker &mainWindow, const TJobWindowRequest &request)>;
void RegisterJobWindow(const QString &workerClass, TJobWindowFactory factory);
bool JobWindowRegistered(const QString &workerClass);
// For an action below that opens a window of another subsystem: its worker
// class is registered and the data directory's dictionary defines the tables
// the window works on. True for every other action.
bool JobWindowAvailable(const QString &actionName);

void aTrackTraceExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender);
void aDagafsBIMutatiesExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender);
void aInvWijzKarrenPlatenBeginSaldiExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender);
void aAfdrukkenKoperTeeltOpbrPerM2Execute(TfrmMainPlonixKweker &mainWindow, QAction *sender);
void aAfdrukkenTeeltWeekTotOvzPerM2Execute(TfrmMainPlonixKweker &mainWindow, QAction *sender);
// Busy workers of other subsystems run in a child window: duplicate
// relations ("TUpdateDubbeleRelaties") and the day-statement crop yields
// ("TKoppelTeeltenAanDagAfs").
void aDubbeleRelatiesVerwijderenExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender);
void aDagafsTeeltOpbrHerBerekExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender);
// Prints through an open purchase window ("TBstkMut", then "TBstrTbl"),
// else opens a new "TBstkMut".
void aAfdrukkenInkoopOpdrExecute(TfrmMainPlonixKweker &mainWindow, QAction *sender);

// ---- background ----
// The gradient of the main window's work area, from light blue at the top to
// white at the bottom, for a rectangle of that height.
QBrush MainWindowBackground(int height);
void FormPaint(QPainter &painter, const QRect &clientRect);
