#pragma once

// The work behind the main window's job actions, as logic: removing the lock
// table, rebuilding every table, starting a message-processing run, the stock
// import and the update files, the take-over from the other vendor's
// programs, the day-statement conversions, the log files the viewers show,
// the backup of the data directory and the tool programs.
//
// Nothing here opens a window: questions and messages go through the
// interaction service (core/message_windows.h) and the message logger, so
// every job runs in tests with the scripted service. The windows part
// (main_jobs.h) wraps these for the actions and adds what needs widgets.
//
// Parts of other subsystems that are not in this program yet are reached
// through TMainJobHooks; a job whose hook is empty reports that its function
// is not available (JobAvailable tells the main window beforehand, so it can
// switch the action off).
//
// Errors: the update-file jobs throw EMainJobError with the Dutch text for the
// main window's error display; the other jobs report their own failures.
// Window thread only.

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

class QObject;
class TDbfTb;
class TProgressScope;
class TMainStartUp;

// An error that ends a job; Message() is the Dutch text for the user.
class EMainJobError : public std::runtime_error {
public:
    explicit EMainJobError(const QString &message);
    const QString &Message() const { return m_message; }

private:
    QString m_message;
};

// ---- the parts of other subsystems the jobs call ----

struct TMainJobHooks {
    // Imports the stock file (products).
    std::function<void(const QString &file)> importStockFile;
    // Auction groups of an auction (and location) from a VEILGRP table file.
    std::function<void(const QString &file, const QString &auction, const QString &location)>
        importAuctionGroupsForLocation;
    std::function<void(const QString &file, const QString &auction)> importAuctionGroups;
    // The valid values of the sort characteristics from an SRTKMGW file.
    std::function<void(const QString &file)> importSortValuesFromDirectory;
    // The take-over from Order-Assist (complete or transactions only) and the
    // import from Teelt-Assist; each appends its outcome to `result`.
    std::function<void(QObject *mainWindow, bool transactionsOnly, QString &result)> runOrderAssistConversion;
    std::function<void(QObject *mainWindow, QString &result)> runTeeltAssistImport;
    // The Florecom update without questions: 1 the company codes, 2 the VBN
    // products. Throws std::exception on failure.
    std::function<void(int update)> runFlorecomUpdate;
    // Whether a process of that file name runs; empty: IsProcessRunning.
    std::function<bool(const QString &processName)> isProcessRunning;
};
// The hooks every job uses; the subsystems set their members when they are
// linked in.
TMainJobHooks &MainJobHooks();

// Whether the job of the main-window action can run in this program (the
// parts it needs of other subsystems are present). Actions without a job
// here answer true.
bool JobAvailable(const QString &actionName);

// "Deze functie is nog niet beschikbaar in dit programma.", shown as an
// error for 5 seconds.
void ReportJobNotAvailable();

// ---- the lock table ----

// The lock items held now, one line per record ("werkstation 12: RELATIE:
// 000123"); empty when there is no lock table or it holds none.
QStringList LiveLockItems();

enum class TLockTableRemoval {
    Removed,  // the table is gone (or was not there)
    InUse,    // another workstation had it open for the whole try
    Failed    // the file could not be deleted
};
// Takes the lock table exclusively (trying for `tryMs`), then deletes its
// file while it holds it, so no workstation is in the middle of a lock
// operation when it goes.
TLockTableRemoval DeleteLockTableExclusively(int tryMs = 5000);

// The job "Verwijder blokkeerbestand": asks first (listing the items other
// workstations hold), then DeleteLockTableExclusively; the outcome goes to
// the message logger. True when the table was removed.
bool RemoveLockTableJob(QObject *owner);

// ---- rebuild of every table ----

// The job "Herindexeren Bestanden en Opruimen Blokkering": frees the message
// processor, opens the dictionary exclusively (which proves no other
// program uses the data), deletes the lock table and only then runs the
// rebuild (`rebuild`; empty: TDbfsMkr::ReindexAllTables, which asks its own
// question), reopens the dictionary shared and makes a new message processor.
void RebuildAllTablesJob(TMainStartUp &state, QObject *mainWindow, const std::function<bool()> &rebuild = {});

// ---- message processing ----

// aVerwerkenBerichten (onlyWhenWaiting false) and aGegevenslijsten (true).
// True when a run was started.
bool ProcessMessagesJob(TMainStartUp &state, QObject *owner, bool onlyWhenWaiting);

// ---- imports and update files ----

// aImporterenVoorraad. True when the import ran.
bool ImportStockJob(QObject *owner);

// The data directory + "UpdateBestanden" + the file part (found without
// regard to case).
QString UpdateFilePath(const QString &filePart);
// aVeilgroepenBleiswijkUpdate, aVeilgroepenRheinMaasUpdate and
// aSortKenmGeldigeWaardenUpdate. Throw EMainJobError when the file is not
// there.
void AuctionGroupsBleiswijkUpdateJob();
void AuctionGroupsRheinMaasUpdateJob();
void SortValuesUpdateJob();

// ---- take-over from the other vendor's programs ----

// Until "ORD_WIN32.exe" no longer runs or the user gives up; true when the
// conversion may start.
bool WaitForOrderAssistClosed(QObject *owner);
// aConvPrivaOA (transactionsOnly false) and aConPrivaOATrans (true).
void OrderAssistTakeOverJob(QObject *mainWindow, bool transactionsOnly);

// The data-update step "RunFlorecomUpdate Linnaeus" of data older than
// 7.1.15.15: the VBN code lists fetched and imported without questions
// through runFlorecomUpdate(2), which also runs the valid-values update.
// An installation without a Linnaeus update file (none set, none fetched)
// has nothing to import: the reason goes to the message log and the step
// counts as done, as the menu's update can be run later. Any other failure
// fails the data update. Registered once.
class TVersionConversionRegistry;
void RegisterLinnaeusUpdateConversion(TVersionConversionRegistry &registry);
// aConvPrivaTA.
void TeeltAssistImportJob(QObject *mainWindow);

// ---- day statements ----

// The crop clean-up over a crop table (DAGTLT, natural order) and a batch
// table (DAGPTY, on its index over fields 43 and 1): lowers a crop's count
// (field 3) and amount (field 4) to its batch's (fields 11 and 15) where the
// batch value is above 0 and below the crop's; the batches stay as they are.
// Returns the crops changed.
int CleanUpDayStatementCrops(TDbfTb &crops, TDbfTb &batches, const QString &companyNumber,
                             TProgressScope *progress = nullptr);
// The re-check conversion over DAGPTY on its index over fields 43, 12, 6,
// 20, 9 and 2: FloraHolland batches of location "B" from 15-09-2014 that
// were not checked ("N") and whose field 2 starts with a number move to
// "VBA" with status "A" and field 26 "O". Returns the records changed.
int ConvertFansDayStatements(TDbfTb &batches, const QString &companyNumber, TProgressScope *progress = nullptr);
// aOpschonenDagafsTeelten and aConversieFANSDagAfs on the tables of the
// data directory, with a progress display; they answer the number of
// records changed (-1: the job is not available here). EMainJobError when
// a table cannot be opened.
int CleanUpDayStatementCropsJob(QObject *owner);
int ConvertFansDayStatementsJob(QObject *owner);

// ---- log files ----

// VERW.LOG in the folder "Log" of the company's EDI receive folder; empty
// without a receive folder.
QString ProcessingLogFile(const QString &companyNumber);
// Today's image-bank client log ("yyyymmdd_beeldbankclient_log.txt") in
// ZunoCommDir, else in PlonixEdiDir; empty when neither has it.
QString ImageBankLogFile();
// Opens the file with the desktop's text viewer; false when none started.
bool OpenLogViewer(QObject *owner, const QString &file);
// aBerichtverwerkingLogging and aBeeldBankLogging.
void ShowProcessingLogJob(QObject *owner);
void ShowImageBankLogJob(QObject *owner);

// ---- backup ----

enum class TBackupOutcome { Made, Cancelled, Failed };
struct TBackupResult {
    TBackupOutcome outcome = TBackupOutcome::Failed;
    int filesCopied = 0;
    QString error;  // Dutch, for a failure
    // The old backup, when its tables could not go to the recycle bin (the
    // user said "Nee"): it stays in this folder beside the new one.
    QString oldBackupKept;
};
// Copies every *.DBF, *.DBT and *.MDX file of the data directory into a new
// folder beside the backup folder "Backup", carries the other files of the
// old backup over, and only when everything is there swaps the new folder
// in; the old backup then goes to the recycle bin: its *.DBF, *.DBT and
// *.MDX files kind by kind through `toRecycleBin` when given (listed with
// ListFiles; the job passes DeleteFilesToRecycleBin, which asks first),
// then the rest of its folder. A failure or a cancel (asked between files) leaves the
// old backup as it was.
TBackupResult MakeBackup(const QString &dataDirectory, const std::function<bool()> &cancelled = {},
                         const std::function<bool(const QStringList &paths)> &toRecycleBin = {});
// The message for the outcome: "De backup is gemaakt." (information),
// "De backup is afgebroken." (warning) or "De backup is niet gemaakt: ..."
// (error); given to the message logger, shown 5 or 10 seconds.
void ReportBackup(const TBackupResult &result);

// ---- tool programs ----

// Tool 1 the table maintenance tool Kalvor32, tool 2 the remote-support
// program TeamViewer. Only installed programs are started: Kalvor32 from
// this program's own folder, TeamViewer from there or from the system's
// program folders. Empty when it is not installed.
QString ToolProgramPath(int tool);
// Starts the tool; "Het programma is niet aangetroffen: %s" when it is not
// installed. True when it started.
bool StartTool(QObject *owner, int tool);
// The arguments the tool is started with: Kalvor32 "--data" and this
// program's data directory, so that it opens the dictionary the program
// works with; TeamViewer none.
QStringList ToolProgramArguments(int tool);

// ---- texts ----
inline const char *const kLockTableDeletedText = "Het blokeerbestand is verwijderd.";
inline const char *const kLockTableNotDeletedText = "Het blokeerbestand kon niet verwijderd worden.";
inline const char *const kNoProcessorText =
    "Berichtverwerker is niet geactiveerd. Berichten kunnen niet verwerkt worden.";
inline const char *const kNoMessagesText = "Er zijn geen (nieuwe) Berichten aangetroffen.";
inline const char *const kNewWindowFailedText = "Nieuw Venster kon Niet gemaakt worden";
inline const char *const kBackupMadeText = "De backup is gemaakt.";
inline const char *const kProgramNotFoundText = "Het programma is niet aangetroffen: %1";
