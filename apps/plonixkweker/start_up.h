#pragma once

// The start-up, batch pass and close query of the main program, as logic.
//
// The main window (TfrmMainPlonixKweker) owns one TMainStartUp and forwards
// to it; everything the start-up needs of windows (caption, status panels,
// actions, timers, the company choice) it asks through TStartUpWindowHooks,
// and everything it reads of the company layer through TStartUpCompanyServices.
// A test drives StartUp with neither, through the scripted interaction
// service.
//
// StartUp runs its steps in a fixed order; the first that fails makes the
// result false and the later ones are skipped. StartUpDone is set in every
// case.
//
// Window thread only.

#include "core/settings_file.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QObject;
class TEdiVerwerker;
namespace plonix::os {
class InstanceRegistration;
}

// What start-up asks of the main window; each may be left empty.
struct TStartUpWindowHooks {
    std::function<void(const QString &caption)> setCaption;
    std::function<void(int panel, const QString &text)> setStatusPanel;
    // Enables the actions as after a company choice (every action, aFotos
    // hidden, aVerwerkenBerichten only in message-processing mode) and
    // applies the user's rights to them.
    std::function<void()> enableActions;
    std::function<void()> applyUserRights;
    // The take-over from another vendor's program (action aConvPrivaOA).
    std::function<void()> runConversionAction;
    // The hand-held layout of the main window (menu font, status bar, key
    // pictures).
    std::function<void()> applyHandHeldLayout;
    // Opens the company choice ("Kies Bedrijf").
    std::function<void()> chooseCompany;
    // The message-processing timer: interval in milliseconds, running or not.
    std::function<void(int intervalMs, bool enabled)> setProcessingTimer;
    std::function<void()> stopCommunicationInfoTimer;
    std::function<void()> startAutoPrintTimer;
    // Asks the close queries of the main window's own windows (its work
    // windows and the forms it owns beside the work area) and closes none;
    // false when one refuses.
    std::function<bool()> ownedWindowsMayClose;
    // Once closing was allowed: closes those windows; false when one refuses
    // (a window whose only query is its close).
    std::function<bool()> closeOwnedWindows;
    // Whether the system database is connected.
    std::function<bool()> systemDatabaseConnected;
    // Window hooks of the message processor (status text, lights).
    std::function<void(TEdiVerwerker &processor)> processorCreated;
};

// What start-up reads of the company layer (system settings, package
// switches, companies and locations). An empty member answers as an empty
// table would.
struct TStartUpCompanyServices {
    // System setting N (INSTEL); throws when it cannot be read.
    std::function<QString(int field)> systemSetting;
    // Writes system setting N; false when that failed.
    std::function<bool(int field, const QString &text)> setSystemSetting;
    // Package switch N (PAKKET); empty when it cannot be read.
    std::function<QString(int field)> packageSetting;
    std::function<QString(const QString &company)> defaultCompanyNumber;
    std::function<QString(const QString &company)> companyName;
    std::function<QString(const QString &company, const QString &location)> nearestCompanyLocation;
    std::function<QString(const QString &company, const QString &location)> companyLocationName;
    std::function<bool(const QString &company, const QString &location)> isProductionLocation;
    // Rent-free shelves per cart of FH, VBA, VON, VRM (index 0..3); nothing
    // when the setting is not numeric.
    std::function<std::optional<int>(int auction)> freeShelvesPerCart;
};

// The record a company choice returns, by field number.
struct TChosenCompany {
    QString companyNumber;   // field 1
    QString workingDate;     // field 2, a date text
    QString companyName;     // field 3
    QString locationCode;    // field 101
};

class TMainStartUp {
public:
    TMainStartUp();
    ~TMainStartUp();
    TMainStartUp(const TMainStartUp &) = delete;
    TMainStartUp &operator=(const TMainStartUp &) = delete;

    TStartUpWindowHooks window;
    TStartUpCompanyServices company;
    // The main window, owner of the message processor and of questions.
    QObject *mainWindow = nullptr;
    // Whether a running program of the same title is looked for (and this
    // one registered); off in tests that start up more than once.
    bool checkPreviousInstance = true;
    // The settings file; empty: the program's own (SettingsFilePath).
    QString SettingsFile;
    // The program's default dictionary, whose new tables the data-version
    // update adds to the data directory's dictionary; empty: the folder
    // "dictionary" beside the program.
    QString DictionaryFolder;

    // ---- the state of the main window ----
    bool BackgroundMode = false;
    bool HandHeld = false;
    QString OrderText;
    QString DataVersion;
    QString TitleText;
    int ProcessingRunCounter = 0;
    bool DayStatementPrintBusy = false;
    bool StartUpDone = false;
    bool HostedRun = false;
    TProgramSettings Settings;
    // The processing interval of "EDI=" in seconds; 0 without the switch.
    int ProcessingInterval = 0;
    std::unique_ptr<TEdiVerwerker> TheMessageProcessor;

    // True when the program may run.
    bool StartUp(bool background, bool handHeld, const QString &orderText);
    // One unattended processing pass.
    void RunBatchPass();
    // The close query: true when the program may close; then the settings
    // are written and this workstation's locks released.
    bool MainCloseQuery();
    void ResolveCompanyLocation();
    void SetCompanyCaption();
    void CompanyChosen(const std::optional<TChosenCompany> &chosen);
    // The colours of the classic windows.
    static void ApplyColourPalette();
    // What the main window's destruction frees.
    void FormDestroy();

    // The registration that makes a second start with the same title find
    // this program; none before StartUp got that far.
    plonix::os::InstanceRegistration *Registration() const { return m_registration.get(); }

private:
    bool RunSteps(bool handHeld);
    void LogStartUpMessage(const QString &text);
    // Why a background run does nothing: into the program log and onto
    // standard error.
    static void ReportBackgroundRefusal(const QString &text);
    QString SystemSettingOrEmpty(int field, bool &failed) const;

    std::unique_ptr<plonix::os::InstanceRegistration> m_registration;
};

// The texts of start-up.
inline const char *const kEngineStartFailed =
    "Probleem met starten van de Borland Database Engine. Herstart uw computer.";
inline const char *const kTooFewFileHandles = "Onvoldoende file-handles";
inline const char *const kMessagesWaitingQuestion =
    "Er zijn (nieuwe) berichten aanwezig. Wilt u deze nu verwerken?";
inline const char *const kNoCompanyLocation =
    "U heeft nog geen bedrijfslocatie opgegeven. Dit is wel nodig voordat u verkooporders kunt ingeven.";
inline const char *const kProcessingLogTooLarge = "Logfile wordt te groot, aanmaken van een nieuwe Logfile mislukt.";
inline const char *const kProgramTitle = "KRW-Plonix Kweker";
inline const char *const kPresenceMutexName = "PlonixKwekerMutex";
