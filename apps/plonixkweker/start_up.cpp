/*
 * Brings the program from bare globals to a working session, and takes it down again. StartUp
 * stores the run's arguments in globals and lets RunSteps do the work in a fixed order: settings,
 * data directory, logger, single-instance check, dictionary, user rights, data update, company,
 * message processor. Most results land in globals that later steps and the rest of the program
 * read, so a step can't be moved without checking what it reads. The subsystems and the main
 * window are reached through optional callbacks in company and window, each tested before its
 * call, so a run without them still gets through. After a start, RunBatchPass does a background
 * pass, while a windowed run ends through MainCloseQuery and then FormDestroy.
 */
#include "apps/plonixkweker/start_up.h"

#include "core/about_info.h"
#include "core/app_services.h"
#include "core/colour.h"
#include "core/command_line.h"
#include "core/data_version_update.h"
#include "core/folder_update.h"
#include "core/general/date_functions.h"
#include "core/general/file_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/globals_qzt.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/locks_counters.h"
#include "core/tables/processing_log.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/system_database.h"
#include "core/user_rights.h"
#include "edi/message_processor.h"
#include "masters/system_settings.h"
#include "platform/os/single_instance.h"
#include "platform/os/system_info.h"
#include "windows/window_colours.h"

#include <cstdio>
#include <exception>
#include <optional>

namespace {

// The system colours the palette refers to, as the classic windows knew
// them.
constexpr TColor kSystemWindow = 0xFFFFFF;
constexpr TColor kSystemWindowText = 0x000000;
constexpr TColor kSystemHighlight = MakeColour(0x00, 0x78, 0xD7);
constexpr TColor kSystemHighlightText = 0xFFFFFF;

// Positions count from 1 and the array from 0, so position 1 fills element 0. Position 0 must not
// be passed: the cast would turn -1 into a huge index.
void SetQuad(int position, TColor background, TColor text, TColor secondText, TColor secondBackground)
{
    GlobalColourSet[std::size_t(position - 1)] = ColourQuad{background, text, secondText, secondBackground};
}

}  // namespace

TMainStartUp::TMainStartUp() = default;

TMainStartUp::~TMainStartUp() = default;

// Fills positions 1, 3 and 6 to 14 of the global colour set; 2, 4 and 5 keep what they had. The
// windows take their colours over at the end, so a record changed after that call does not reach
// them by itself.
void TMainStartUp::ApplyColourPalette()
{
    SetQuad(1, 0xC0C0C0, 0x000000, 0x000000, 0xD4D4D4);
    SetQuad(3, 0xD4D4D4, 0x000000, 0x000000, 0xE6E6E6);
    for (int position : {6, 7, 10}) {
        SetQuad(position, 0xC0C0C0, 0x000000, 0x000000, 0xC0C0C0);
    }
    for (int position : {8, 11, 14}) {
        SetQuad(position, kSystemWindow, kSystemWindowText, kSystemWindowText, kSystemWindow);
    }
    for (int position : {9, 12}) {
        SetQuad(position, kSystemHighlight, kSystemHighlightText, kSystemHighlightText, kSystemHighlight);
    }
    SetQuad(13, 0x7F7F7F, 0xFFFFFF, 0xFFFFFF, 0x7F7F7F);
    // The browses and the calendar rows follow the records.
    TakeWindowColoursFromGlobalColourSet();
}

// Picks the route by how far the start-up has come: the logger once it exists, before that a
// message window, or the log file for a background run, which must not open windows.
void TMainStartUp::LogStartUpMessage(const QString &text)
{
    if (TheMessageLogger) {
        TheMessageLogger->AddMessage(text, QStringList(), !BackgroundMode, 10);
    } else if (!BackgroundMode) {
        ShowColouredMessageWindow(text, kMessageGreen, 10);
    } else {
        // A log that can't be written must not end the run, so the message is then dropped.
        try {
            WriteLogLine(text);
        } catch (const std::exception &) {
        }
    }
}

// Writes the text to both the log and standard error, so a scheduled run leaves a trace even when
// one of the two can't be written.
void TMainStartUp::ReportBackgroundRefusal(const QString &text)
{
    try {
        WriteLogLine(text);
    } catch (const std::exception &) {
        // Standard error below still tells.
    }
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

// The flag tells a setting that is really empty from one that could not be read: both return an
// empty text. A missing service and an exception both count as failed, and no exception derived
// from std::exception gets out.
QString TMainStartUp::SystemSettingOrEmpty(int field, bool &failed) const
{
    failed = false;
    if (!company.systemSetting) {
        failed = true;
        return QString();
    }
    try {
        return company.systemSetting(field);
    } catch (const std::exception &) {
        failed = true;
        return QString();
    }
}

bool TMainStartUp::StartUp(bool background, bool handHeld, const QString &orderText)
{
    // These globals must be set before RunSteps: its messages and questions look at
    // BackgroundMode, and the question about waiting messages looks at OrderText.
    ProcessingRunCounter = 0;
    BackgroundMode = background;
    BackgroundFlag = background;
    HandHeld = handHeld;
    OrderText = orderText;
    bool ok = false;
    try {
        ok = RunSteps(handHeld);
    } catch (...) {
        // Means that the start-up is over, not that it worked: it is set after a success, a
        // refusal and an exception alike.
        StartUpDone = true;
        throw;
    }
    StartUpDone = true;
    return ok;
}

// Returns false at the first step that can't be done, and the steps after it then don't run. What
// exists by then, such as the logger or the registration, stays until FormDestroy.
bool TMainStartUp::RunSteps(bool handHeld)
{
    CreatePresenceMutex(QString::fromUtf8(kPresenceMutexName));
    LastOutgoingCheck = QDateTime();

    if (!BDEStartCheck()) {
        // The logger does not exist yet: shown as it would show it, not logged.
        if (!BackgroundMode) {
            ShowColouredMessageWindow(QString::fromUtf8(kEngineStartFailed), kMessageGreen, 10);
        }
        return false;
    }

    ShowWindowsVersionInfo();
    // Taken before ApplicationTitle is rebuilt further down, so window captions keep the plain
    // title without the "-E" of a processing run.
    TitleText = ApplicationTitle;
    if (window.setCaption) {
        window.setCaption(TitleText);
    }
    RegisterApplicationTables();
    ApplyColourPalette();

    QStringList directories;
    // A path set beforehand is kept, so a caller can point the run at another settings file;
    // MainCloseQuery writes back to the same one.
    if (SettingsFile.isEmpty()) {
        SettingsFile = SettingsFilePath();
    }
    if (!ReadWriteSettings(1, handHeld, &directories, Settings, SettingsFile)) {
        // Reported by the settings layer. Going on with defaults would only
        // add a missing data directory to it, and the close would write the
        // defaults over the file that could not be read.
        return false;
    }
    // The settings only offer candidate directories. The choice has to be made before the logger
    // and the dictionary, which both depend on it.
    DataDirectory = ChooseDataDirectory(directories, DataDirectory);

    try {
        TheMessageLogger = std::make_unique<TMeldingLogger>();
    } catch (const std::exception &error) {
        // Without a usable data directory there is no folder tree and no
        // per-user log; the reason goes where a batch run's messages go.
        LogStartUpMessage(QString::fromUtf8(error.what()));
        return false;
    }

    int interval = 0;
    const bool messageProcessing = ReadEdiInterval(interval);
    // Zero stands for no message processing, whatever the read left in the interval.
    ProcessingInterval = messageProcessing ? interval : 0;
    TGlobalsQZT &folders = GetGlobalsQZT();
    folders.MessageProcessingMode = messageProcessing;
    // This title is the key of the single-instance check, so runs with and without message
    // processing register under different names. Without processing it ends in a space, which is
    // why the refusal text trims it.
    ApplicationTitle = QString::fromUtf8(kProgramTitle) + QLatin1Char(' ') +
                       (messageProcessing ? QStringLiteral("-E") : QString());
    folders.HandHeldMode = handHeld;

    if (checkPreviousInstance) {
        if (BackgroundMode) {
            // A scheduled run raises no window; it says why it did nothing,
            // so that it can be told from a run that worked.
            m_registration = plonix::os::InstanceRegistration::Register(ApplicationTitle);
            if (!m_registration) {
                ReportBackgroundRefusal(
                    QStringLiteral("%1 draait al voor deze gebruiker; de achtergrondverwerking is niet uitgevoerd.")
                        .arg(ApplicationTitle.trimmed()));
                return false;
            }
        } else {
            // Looks for a running instance first, so the usual second start just brings that one
            // forward. Registering is still needed after it, as two starts at the same moment can
            // both find nothing here.
            if (plonix::os::ActivatePreviousInstance(ApplicationTitle)) {
                return false;
            }
            m_registration = plonix::os::InstanceRegistration::Register(ApplicationTitle);
            if (!m_registration) {
                // Another start of the same title won the race.
                plonix::os::ActivatePreviousInstance(ApplicationTitle);
                return false;
            }
        }
    }

    bool dictionaryOpen = false;
    TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, dictionaryOpen);
    if (!dictionaryOpen || !TheDictionaryTable) {
        // The table layer has said which file and why; a damaged dictionary
        // is no shortage of file handles.
        TheDictionaryTable.reset();
        return false;
    }
    // Checked after the dictionary is open, so that a damaged dictionary is reported as such and
    // not as a lack of handles.
    if (!CheckMaxFileHandles(151)) {
        LogStartUpMessage(QString::fromUtf8(kTooFewFileHandles));
        TheDictionaryTable.reset();
        return false;
    }

    bool settingFailed = false;
    const QString storedVersion = SystemSettingOrEmpty(kDataVersionSettingField, settingFailed);
    // Only a failed read falls back on the version in the local settings. A version that was read
    // but is empty is taken as it is.
    DataVersion = settingFailed ? Settings.dataVersion : TrimRightSpaces(storedVersion);

    QString userName;
    if (!UserRightsList) {
        UserRightsList = std::make_unique<TStrList>();
    }
    if (!LoadUserRights(userName, *UserRightsList, RightsFilePath(handHeld))) {
        TheDictionaryTable.reset();
        return false;
    }
    NetworkUserName = userName;
    TheDictionaryTable->SetIndexNr(1);

    // A number below 1 means that this workstation has none yet, and the next one is drawn from
    // the shared counter. Text that is no number becomes 0, which again counts as none.
    if (WorkstationNumber < 1) {
        const QString number = NextSequenceNumber(nullptr, QStringLiteral("STATION"), QStringLiteral("  0"), 2);
        WorkstationNumber = number.trimmed().toInt();
    }

    TDataUpdateOptions update;
    // The update works on the global Settings itself, not on a copy. That is why the version is
    // put in there before the run and read back into DataVersion after it.
    update.settings = &Settings;
    update.handHeld = handHeld;
    update.settingsFile = SettingsFile;
    update.dataDirectory = DataDirectory;
    update.registry = &VersionConversions();
    update.dictionaryFolder = DictionaryFolder.isEmpty()
                                  ? IncludeTrailingPathDelimiter(plonix::os::ProgramDirectory()) +
                                        QStringLiteral("dictionary")
                                  : DictionaryFolder;
    update.settings->dataVersion = DataVersion;
    // Without this service the hook stays unset. The lambda holds this object, so it may not
    // outlive it; the options end with this method.
    if (company.setSystemSetting) {
        update.host.storeSystemVersion = [this](const QString &version) {
            return company.setSystemSetting(kDataVersionSettingField, version);
        };
    }
    if (!RunDataUpdate(update)) {
        return false;
    }
    DataVersion = Settings.dataVersion;

    bool failed85 = false;
    bool failed86 = false;
    QString printDefinitionsKey;
    QString printDataKey;
    {
        // Both reads share one set of open tables. The scope closes before the folder update
        // starts.
        const TSettingsTablesScope shared;
        printDefinitionsKey = SystemSettingOrEmpty(85, failed85);
        printDataKey = SystemSettingOrEmpty(86, failed86);
    }
    SetPrintTableDirectories(printDefinitionsKey, printDataKey);
    if (!RunUserFolderUpdate(false, true)) {
        return false;
    }

    // The many reads of the settings and the company record from here on
    // share one handle of each table; a conversion or a processing pass
    // started from here has the tables to itself.
    std::optional<TSettingsTablesScope> shared(std::in_place);

    if (company.defaultCompanyNumber) {
        CurrentCompanyNumber = company.defaultCompanyNumber(CurrentCompanyNumber);
    }
    CurrentCompanyName = company.companyName ? company.companyName(CurrentCompanyNumber) : QString();
    // Needs the company number and name from just above, and may let the user choose. The actions
    // are enabled after it because they may depend on the outcome.
    ResolveCompanyLocation();
    if (window.enableActions) {
        window.enableActions();
    }
    // Comes after the enabling, as in CompanyChosen, so that the rights have the last word on what
    // the user may do.
    if (window.applyUserRights) {
        window.applyUserRights();
    }

    if (IsConversionRequested() && window.runConversionAction) {
        shared.reset();
        window.runConversionAction();
        shared.emplace();
    }
    if (handHeld && window.applyHandHeldLayout) {
        window.applyHandHeldLayout();
    }

    IsProductionLocationFlag = company.isProductionLocation &&
                               company.isProductionLocation(CurrentCompanyNumber, CurrentLocationCode);
    for (int auction = 0; auction < 4; ++auction) {
        std::optional<int> shelves;
        if (company.freeShelvesPerCart) {
            shelves = company.freeShelvesPerCart(auction);
        }
        // Only a missing answer becomes 3; an answer of 0 stays 0. All four auctions are filled,
        // also without the service.
        RentFreeShelvesPerCart[std::size_t(auction)] = shelves.value_or(3);
    }

    DayStatementPrintBusy = false;
    // Has to exist before the question about waiting messages below, which runs it, and before the
    // timer can ask for a pass.
    TheMessageProcessor = std::make_unique<TEdiVerwerker>(mainWindow);
    if (window.processorCreated) {
        window.processorCreated(*TheMessageProcessor);
    }

    if (messageProcessing) {
        if (window.setStatusPanel) {
            window.setStatusPanel(2, QStringLiteral("Berichtverwerking ") + FormatFixedBlankZero(interval, 6, 0) +
                                         QStringLiteral(" sec."));
        }
        if (window.setProcessingTimer) {
            // The interval is in seconds and the timer takes milliseconds: 60 gives 60000, while
            // the status panel shows the 60.
            window.setProcessingTimer(interval * 1000, !BackgroundMode);
        }
        if (window.stopCommunicationInfoTimer) {
            window.stopCommunicationInfoTimer();
        }
    }

    const QString noQuestion = company.packageSetting ? company.packageSetting(11) : QString();
    // Asks only in a windowed run without an order, and not when the package setting is "J".
    // MessagesWaiting stands last, so it is called only when the other conditions hold.
    if (noQuestion != QLatin1String("J") && !BackgroundMode && IsBlank(OrderText) && MessagesWaiting()) {
        shared.reset();
        if (AskYesNo(mainWindow, 1, QString(), QString::fromUtf8(kMessagesWaitingQuestion), 1) == 1) {
            TheMessageProcessor->Run(kEdiPassUser, ProcessingRunCounter, true);
        }
        shared.emplace();
    }

    if (window.startAutoPrintTimer) {
        window.startAutoPrintTimer();
    }
    if (window.systemDatabaseConnected && window.systemDatabaseConnected() && window.setStatusPanel) {
        window.setStatusPanel(4, QStringLiteral("Verbonden met Firebird"));
    }
    // A log that can't be rotated is reported but does not stop the start-up. It comes before the
    // start line below, so that line goes in after the rotation.
    if (!RotateProcessingLog()) {
        LogStartUpMessage(QString::fromUtf8(kProcessingLogTooLarge));
    }
    if (messageProcessing) {
        AppendProcessingLog(QStringLiteral("** Opstarten **"));
    }
    return true;
}

// Does nothing when the start-up stopped before it made the processor.
void TMainStartUp::RunBatchPass()
{
    if (TheMessageProcessor) {
        TheMessageProcessor->Run(kEdiPassTimer, ProcessingRunCounter, false);
    }
}

// Lets the user choose when the number or name is blank, or when only the location is blank and no
// conversion was asked for. A conversion with a known company thus goes on without a location and
// without this question. The caption is set here only in the last branch, where nothing has to be
// chosen.
void TMainStartUp::ResolveCompanyLocation()
{
    if (IsBlank(CurrentCompanyNumber) || IsBlank(CurrentCompanyName)) {
        if (window.chooseCompany) {
            window.chooseCompany();
        }
    } else if (IsBlank(CurrentLocationCode) && !IsConversionRequested()) {
        if (window.chooseCompany) {
            window.chooseCompany();
        }
    } else {
        if (company.nearestCompanyLocation) {
            CurrentLocationCode = company.nearestCompanyLocation(CurrentCompanyNumber, CurrentLocationCode);
        }
        SetCompanyCaption();
    }
}

// Gives "title - company - location". The separators stay when a part is empty, so without a
// company and location the caption is the title followed by two bare dashes.
void TMainStartUp::SetCompanyCaption()
{
    const QString name = IsBlank(CurrentCompanyNumber) ? QString() : TrimRightSpaces(CurrentCompanyName);
    const QString location = company.companyLocationName
                                 ? company.companyLocationName(CurrentCompanyNumber, CurrentLocationCode)
                                 : QString();
    if (window.setCaption) {
        window.setCaption(TitleText + QStringLiteral(" - ") + name + QStringLiteral(" - ") + location);
    }
}

// Takes the outcome of a company choice; no value means that none was made, and the current
// company then stays. The actions, rights, location flag and caption are renewed in both cases,
// and always after the new company is stored, since they are worked out from it.
void TMainStartUp::CompanyChosen(const std::optional<TChosenCompany> &chosen)
{
    if (chosen) {
        CurrentCompanyNumber = chosen->companyNumber;
        CurrentLocationCode = chosen->locationCode;
        CurrentCompanyName = chosen->companyName;
    }
    if (IsBlank(CurrentLocationCode)) {
        LogStartUpMessage(QString::fromUtf8(kNoCompanyLocation));
    }
    if (window.enableActions) {
        window.enableActions();
    }
    if (window.applyUserRights) {
        window.applyUserRights();
    }
    IsProductionLocationFlag = company.isProductionLocation &&
                               company.isProductionLocation(CurrentCompanyNumber, CurrentLocationCode);
    if (chosen) {
        // A text without a date leaves the working date as it was.
        SetSystemDate(chosen->workingDate);
    }
    SetCompanyCaption();
}

// Asks in steps whether the program may close, and saves only when each step agrees. The run
// counter is raised during the questions and lowered again on a refusal; after a yes it stays
// raised.
bool TMainStartUp::MainCloseQuery()
{
    bool canClose = window.ownedWindowsMayClose ? window.ownedWindowsMayClose() : true;
    // Leaves before the counter is raised, so there is nothing to undo here.
    if (!canClose) {
        return false;
    }
    ++ProcessingRunCounter;
    const QString question = QStringLiteral("Wilt u toch afsluiten?");
    const QString advice = QStringLiteral("Het is verstandiger om het programma nu niet af te sluiten.");
    // This method has just added one itself: an idle program goes from 0 to 1 and gets no
    // question, a pass in progress makes it 2 and does.
    if (ProcessingRunCounter > 1) {
        canClose = ShowChoiceWindow(mainWindow, 3, QString(), question, QStringLiteral("Ja"), QStringLiteral("Nee"), 2,
                                    {QStringLiteral("Er worden op het moment EDI-berichten vertaald!"), advice}) == 1;
    }
    if (canClose && DayStatementPrintBusy) {
        canClose =
            ShowChoiceWindow(mainWindow, 3, QString(), question, QStringLiteral("Ja"), QStringLiteral("Nee"), 2,
                             {QStringLiteral("Er worden op het moment automatisch dagafschriften afgedrukt!"), advice}) ==
            1;
    }
    // The windows go only now: a close refused above keeps every one of them.
    if (canClose && window.closeOwnedWindows) {
        canClose = window.closeOwnedWindows();
    }
    if (canClose) {
        // Saved only when the close is certain, and before the locks go. The path falls back on
        // the standard one when the start-up never set it.
        ReadWriteSettings(2, HandHeld, nullptr, Settings, SettingsFile.isEmpty() ? SettingsFilePath() : SettingsFile);
        ReleaseLocksOfThisProgram();
    } else {
        // Must match the increment above: a refused close would otherwise look like a running
        // pass, and the next attempt would ask about it.
        --ProcessingRunCounter;
    }
    return canClose;
}

// Lets go of what the start-up made, and can follow a start-up that stopped halfway, as resetting
// an empty pointer does nothing. The registration goes last, so the title stays claimed until the
// rest is released.
void TMainStartUp::FormDestroy()
{
    TheDictionaryTable.reset();
    // In a hosted run the shared lists outlive this window, as the host may call Execute again;
    // they are left alone here.
    if (!HostedRun) {
        FreeGlobalLists();
    }
    TheMessageLogger.reset();
    TheMessageProcessor.reset();
    m_registration.reset();
}
