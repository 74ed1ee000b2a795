#include "apps/plonixkweker/main_jobs_data.h"

#include "apps/plonixkweker/file_list.h"

#include "apps/plonixkweker/start_up.h"
#include "core/app_services.h"
#include "core/data_version_update.h"
#include "core/general/date_functions.h"
#include "core/general/file_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/globals_qzt.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/table_maker.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/key_fields.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "edi/message_processor.h"
#include "masters/company.h"
#include "platform/dbase/table.h"
#include "platform/os/paths.h"
#include "platform/os/process.h"
#include "platform/os/system_info.h"
#include "platform/os/trash.h"
#include "products/florecom_updates.h"
#include "products/product_stock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>

#include <array>
#include <exception>

EMainJobError::EMainJobError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message)
{
}

namespace {

// A message that is entered in the message log and pops up for `seconds`.
void PostMessage(const QString &text, double seconds)
{
    if (TheMessageLogger)
        TheMessageLogger->AddMessage(text, QStringList(), true, seconds);
    else
        ShowColouredMessageWindow(text, kMessageGreen, seconds);
}

void ShowError(const QString &text, double seconds = 5)
{
    ShowGlyphMessage(3, text, QStringList(), seconds);
}

bool ProcessRunning(const QString &name)
{
    const TMainJobHooks &hooks = MainJobHooks();
    return hooks.isProcessRunning ? hooks.isProcessRunning(name) : IsProcessRunning(name);
}

QString FileIfExists(const QString &folder, const QString &name)
{
    if (folder.trimmed().isEmpty())
        return QString();
    const QString path = plonix::os::ResolvePath(IncludeTrailingPathDelimiter(folder) + name);
    return QFileInfo(path).isFile() ? path : QString();
}

bool TableDefined(int tableId)
{
    QString directoryKey;
    return TheDictionaryTable && TheDictionaryTable->Active() &&
           DictionaryTableRecord(TrimRightSpaces(TableNameOf(tableId)), directoryKey);
}

}  // namespace

TMainJobHooks &MainJobHooks()
{
    static TMainJobHooks hooks;
    return hooks;
}

bool JobAvailable(const QString &actionName)
{
    const TMainJobHooks &hooks = MainJobHooks();
    if (actionName == QLatin1String("aImporterenVoorraad"))
        return bool(hooks.importStockFile);
    if (actionName == QLatin1String("aVeilgroepenBleiswijkUpdate"))
        return bool(hooks.importAuctionGroupsForLocation);
    if (actionName == QLatin1String("aVeilgroepenRheinMaasUpdate"))
        return bool(hooks.importAuctionGroups);
    if (actionName == QLatin1String("aSortKenmGeldigeWaardenUpdate"))
        return bool(hooks.importSortValuesFromDirectory);
    if (actionName == QLatin1String("aConvPrivaOA") || actionName == QLatin1String("aConPrivaOATrans"))
        return bool(hooks.runOrderAssistConversion);
    if (actionName == QLatin1String("aConvPrivaTA"))
        return bool(hooks.runTeeltAssistImport);
    if (actionName == QLatin1String("aOpschonenDagafsTeelten"))
        return TableDefined(TableIdDAGTLT) && TableDefined(TableIdDAGPTY);
    if (actionName == QLatin1String("aConversieFANSDagAfs"))
        return TableDefined(TableIdDAGPTY);
    return true;
}

void ReportJobNotAvailable()
{
    ShowError(QStringLiteral("Deze functie is nog niet beschikbaar in dit programma."));
}

// ---- the lock table ----

namespace {

// The lock table opened exclusively; none when it is not there or another
// workstation kept it for the whole try.
std::unique_ptr<TDbfTb> HoldLockTable(int tryMs, bool &missing)
{
    missing = false;
    const QFileInfo file(LockTablePath());
    if (!file.exists()) {
        missing = true;
        return nullptr;
    }
    QElapsedTimer clock;
    clock.start();
    while (true) {
        auto table = std::make_unique<TDbfTb>();
        table->SetDatabaseName(file.absolutePath());
        table->SetTableName(file.fileName());
        table->SetExclusive(true);
        if (table->TryOpen())
            return table;
        if (!QFileInfo::exists(file.absoluteFilePath())) {
            missing = true;
            return nullptr;
        }
        if (clock.elapsed() >= tryMs)
            return nullptr;
        QThread::msleep(20);
    }
}

}  // namespace

QStringList LiveLockItems()
{
    QStringList items;
    bool missing = false;
    std::unique_ptr<TDbfTb> table = HoldLockTable(2000, missing);
    if (!table)
        return items;
    if (table->FieldCount() < 2)
        return items;
    for (table->First(); !table->Eof(); table->Next()) {
        const QString holder = table->GetFieldPadded(1);
        const QString item = TrimRightSpaces(table->GetFieldText(2));
        if (IsBlank(holder) && IsBlank(item))
            continue;
        items << QStringLiteral("werkstation %1: %2").arg(holder.left(3).trimmed(), item);
    }
    return items;
}

TLockTableRemoval DeleteLockTableExclusively(int tryMs)
{
    bool missing = false;
    std::unique_ptr<TDbfTb> table = HoldLockTable(tryMs, missing);
    if (missing)
        return TLockTableRemoval::Removed;
    if (!table)
        return TLockTableRemoval::InUse;
    // Removed while held: a workstation that comes next finds no table and
    // makes a new, empty one.
    const QString path = table->FilePath();
    const bool removed = QFile::remove(path) || !QFileInfo::exists(path);
    table->Close();
    return removed ? TLockTableRemoval::Removed : TLockTableRemoval::Failed;
}

bool RemoveLockTableJob(QObject *owner)
{
    // Every entry in the lock table is a record someone may be editing right
    // now; the question says whose, so nobody removes them by accident.
    QStringList held = LiveLockItems();
    QStringList lines;
    if (!held.isEmpty()) {
        lines << QStringLiteral("In gebruik (%1):").arg(held.size());
        lines << held.mid(0, 6);
        if (held.size() > 6)
            lines << QStringLiteral("...");
    }
    const QString question =
        QStringLiteral("Het blokkeerbestand verwijderen? Gebruikers die nu gegevens wijzigen verliezen hun "
                       "blokkeringen; doe dit alleen als niemand anders met het programma werkt.");
    if (ShowChoiceWindow(owner, 2, QString(), question, QStringLiteral("Ja"), QStringLiteral("Nee"), 2, lines) !=
        kChoiceFirst)
        return false;
    const TLockTableRemoval outcome = DeleteLockTableExclusively();
    if (outcome == TLockTableRemoval::Removed) {
        PostMessage(QString::fromUtf8(kLockTableDeletedText), 5);
        return true;
    }
    if (outcome == TLockTableRemoval::InUse)
        PostMessage(QString::fromUtf8(kLockTableNotDeletedText) +
                        QStringLiteral(" Het bestand is in gebruik bij een ander werkstation."),
                    10);
    else
        PostMessage(QString::fromUtf8(kLockTableNotDeletedText), 10);
    return false;
}

// ---- rebuild of every table ----

void RebuildAllTablesJob(TMainStartUp &state, QObject *mainWindow, const std::function<bool()> &rebuild)
{
    state.TheMessageProcessor.reset();
    if (SetDictionaryExclusive(1)) {
        // The dictionary held exclusively means no other program has this
        // data open, so every lock left in the table is stale. Still, the
        // table goes only once the maker's question is answered Ja: a user
        // who says no finds everything as it was.
        const auto clearLocks = [] {
            if (DeleteLockTableExclusively() == TLockTableRemoval::Removed)
                return true;
            PostMessage(QString::fromUtf8(kLockTableNotDeletedText), 10);
            return false;
        };
        if (rebuild) {
            if (clearLocks())
                rebuild();
        } else {
            TDbfsMkr maker(TMakerProgram::MainProgram, mainWindow);
            maker.ReindexAllTables(clearLocks);
        }
        SetDictionaryExclusive(2);
    }
    state.TheMessageProcessor = std::make_unique<TEdiVerwerker>(mainWindow);
    if (state.window.processorCreated)
        state.window.processorCreated(*state.TheMessageProcessor);
}

// ---- message processing ----

bool ProcessMessagesJob(TMainStartUp &state, QObject *owner, bool onlyWhenWaiting)
{
    if (onlyWhenWaiting && !MessagesWaiting()) {
        ShowGlyphMessage(1, QString::fromUtf8(kNoMessagesText), QStringList(), 3);
        return false;
    }
    if (!state.TheMessageProcessor) {
        ShowError(QString::fromUtf8(kNoProcessorText));
        return false;
    }
    const QString question = onlyWhenWaiting ? QStringLiteral("Beginnen met Verwerken alle Berichten?")
                                             : QStringLiteral("Beginnen met verwerken alle berichten?");
    if (AskYesNo(owner, 2, QString(), question, 2) != kChoiceFirst)
        return false;
    state.TheMessageProcessor->Run(kEdiPassUser, state.ProcessingRunCounter, true);
    return true;
}

// ---- imports and update files ----

bool ImportStockJob(QObject *owner)
{
    const TMainJobHooks &hooks = MainJobHooks();
    if (!hooks.importStockFile) {
        ReportJobNotAvailable();
        return false;
    }
    QString file;
    if (!GetStockImportFile(nullptr, CurrentCompanyNumber, file, true, false))
        return false;
    // A stock file that a stopped import left in a work folder beside it is
    // imported as well (first), as the message pass does.
    if (!StockFileWaiting(file)) {
        ShowGlyphMessage(3, QStringLiteral("Voorraad importbestand ") + file + QStringLiteral(" niet aangetroffen"),
                         QStringList(), 5);
        return false;
    }
    if (AskYesNo(owner, 1, QString(), QStringLiteral("Doorgaan met importeren voorraad?"), 2) != kChoiceFirst)
        return false;
    hooks.importStockFile(file);
    return true;
}

QString UpdateFilePath(const QString &filePart)
{
    QString part = plonix::os::ToSlashes(filePart);
    while (part.startsWith(QLatin1Char('/')))
        part.remove(0, 1);
    return plonix::os::ResolvePath(IncludeTrailingPathDelimiter(DataDirectory) + QStringLiteral("UpdateBestanden/") +
                                   part);
}

namespace {

QString ExistingUpdateFile(const QString &filePart, const QString &missingText)
{
    const QString path = UpdateFilePath(filePart);
    if (!QFileInfo(path).isFile())
        throw EMainJobError(missingText.contains(QLatin1String("%1")) ? missingText.arg(path) : missingText);
    return path;
}

const QString kUpdateFileMissing = QStringLiteral("Bestand %1 is niet aangetroffen.");

}  // namespace

void AuctionGroupsBleiswijkUpdateJob()
{
    const TMainJobHooks &hooks = MainJobHooks();
    if (!hooks.importAuctionGroupsForLocation) {
        ReportJobNotAvailable();
        return;
    }
    const QString file = ExistingUpdateFile(QStringLiteral("FloraHolland Bleiswijk/VEILGRP.DBF"), kUpdateFileMissing);
    hooks.importAuctionGroupsForLocation(file, QStringLiteral("FH    "), QStringLiteral("B"));
}

void AuctionGroupsRheinMaasUpdateJob()
{
    const TMainJobHooks &hooks = MainJobHooks();
    if (!hooks.importAuctionGroups) {
        ReportJobNotAvailable();
        return;
    }
    const QString file = ExistingUpdateFile(QStringLiteral("VEILGRP.DBF"), kUpdateFileMissing);
    hooks.importAuctionGroups(file, QStringLiteral("VRM   "));
}

void SortValuesUpdateJob()
{
    const TMainJobHooks &hooks = MainJobHooks();
    if (!hooks.importSortValuesFromDirectory) {
        ReportJobNotAvailable();
        return;
    }
    const QString file = ExistingUpdateFile(
        QStringLiteral("SRTKMGW.DBF"),
        QStringLiteral("Het sorteerkenmerken-geldige waarden-updatebestand is niet aangetroffen."));
    hooks.importSortValuesFromDirectory(file);
}

// ---- take-over from the other vendor's programs ----

bool WaitForOrderAssistClosed(QObject *owner)
{
    const QString process = QStringLiteral("ORD_WIN32.exe");
    while (true) {
        if (!ProcessRunning(process))
            return true;
        PostMessage(QStringLiteral("Order-Assist draait nog. Sluit nu direct Order-Assist af, maar laat PlonixKweker "
                                   "aanstaan."),
                    10);
        if (!ProcessRunning(process))
            return true;
        if (AskYesNo(owner, 1, QString(), QStringLiteral("Heeft u Order-Assist inmiddels afgesloten?"), 2) ==
            kChoiceFirst)
            continue;
        if (AskYesNo(owner, 1, QString(), QStringLiteral("Wilt u nogmaals proberen om de conversie te starten?"), 1) ==
            kChoiceFirst)
            continue;
        if (AskYesNo(owner, 1, QString(), QStringLiteral("Weet u zeker dat u de conversie niet wilt uitvoeren?"), 2) ==
            kChoiceFirst)
            return false;
    }
}

void OrderAssistTakeOverJob(QObject *mainWindow, bool transactionsOnly)
{
    const TMainJobHooks &hooks = MainJobHooks();
    if (!hooks.runOrderAssistConversion) {
        ReportJobNotAvailable();
        return;
    }
    if (!WaitForOrderAssistClosed(mainWindow))
        return;
    QString result;
    hooks.runOrderAssistConversion(mainWindow, transactionsOnly, result);
    if (!transactionsOnly) {
        bool ok = true;
        const std::array<std::pair<int, const char *>, 2> updates{{
            {1, " Fout opgetreden bij importeren Floricode update bedrijfscodes: "},
            {2, " Fout opgetreden bij importeren Floricode update linnaeus: "},
        }};
        for (const auto &[update, failureText] : updates) {
            try {
                if (!hooks.runFlorecomUpdate)
                    throw EMainJobError(QStringLiteral("de Florecom-update is niet beschikbaar in dit programma."));
                hooks.runFlorecomUpdate(update);
            } catch (const EMainJobError &error) {
                ok = false;
                result += QString::fromUtf8(failureText) + error.Message();
            } catch (const std::exception &error) {
                ok = false;
                result += QString::fromUtf8(failureText) + QString::fromLocal8Bit(error.what());
            }
        }
        if (ok)
            result += QStringLiteral(" Importeren Florecom Update is gelukt.");
    }
    if (!IsBlank(result))
        PostMessage(result, 10);
}

void RegisterLinnaeusUpdateConversion(TVersionConversionRegistry &registry)
{
    const QString name = QStringLiteral("RunFlorecomUpdate Linnaeus");
    if (registry.Contains(name))
        return;
    registry.Register({name, QStringLiteral("7.1.15.15"), TConversionPhase::Convert, [] {
                           const TMainJobHooks &hooks = MainJobHooks();
                           if (!hooks.runFlorecomUpdate)
                               throw EMainJobError(
                                   QStringLiteral("de Florecom-update is niet beschikbaar in dit programma."));
                           try {
                               hooks.runFlorecomUpdate(2);
                           } catch (const EFlorecomUpdate &error) {
                               // No update file to unpack: refusing the whole data
                               // update for it would keep the program from starting.
                               if (TheMessageLogger)
                                   TheMessageLogger->AddMessage(error.Message());
                               PostMessage(QStringLiteral("Er is een fout opgetreden. De update kon niet worden "
                                                          "uitgevoerd."),
                                           10);
                           }
                           return true;
                       }});
}

void TeeltAssistImportJob(QObject *mainWindow)
{
    const TMainJobHooks &hooks = MainJobHooks();
    if (!hooks.runTeeltAssistImport) {
        ReportJobNotAvailable();
        return;
    }
    QString result;
    hooks.runTeeltAssistImport(mainWindow, result);
    if (!IsBlank(result))
        PostMessage(result, 10);
}

// ---- day statements ----

namespace {

bool StartsWithNumber(const QString &text)
{
    return !text.isEmpty() && text.at(0).isDigit();
}

// Lowers the crop's field to the batch's value when the batch's value lies
// above 0 and below the crop's, formatted to the crop field's width; the
// batch stays as the auction gave it. True when the crop was written.
bool LowerCropField(TDbfTb &crops, int cropField, const TDbfTb &batches, int batchField, int decimals)
{
    const double cropValue = TextToFloat(crops.GetFieldText(cropField));
    const double batchValue = TextToFloat(batches.GetFieldText(batchField));
    if (!(batchValue < cropValue && batchValue > 0))
        return false;
    crops.SetFieldAndPost(cropField, FormatFixed(batchValue, crops.FieldWidth(cropField), decimals));
    return true;
}

}  // namespace

int CleanUpDayStatementCrops(TDbfTb &crops, TDbfTb &batches, const QString &companyNumber,
                             TProgressScope *progress)
{
    int changed = 0;
    const TKeyFields keyFields{2, 43, 1};
    TIndexScope naturalOrder(crops, 0);
    TIndexScope batchIndex(batches, 1);
    const qint64 total = qint64(crops.Engine().RecordCount());
    qint64 done = 0;
    for (crops.First(); !crops.Eof(); crops.Next()) {
        if (progress != nullptr) {
            progress->Step(++done, total);
        }
        const std::array<QString, 2> key{PadRight(companyNumber, std::uint16_t(batches.FieldSize(43)), QLatin1Char(' ')),
                                         crops.GetFieldPadded(1)};
        if (!batches.FindKeyFields(key, keyFields))
            continue;
        bool touched = LowerCropField(crops, 3, batches, 11, 0);
        touched = LowerCropField(crops, 4, batches, 15, 2) || touched;
        if (touched)
            ++changed;
    }
    return changed;
}

int ConvertFansDayStatements(TDbfTb &batches, const QString &companyNumber, TProgressScope *progress)
{
    const QString firstDate = QStringLiteral("20140915");
    const QString auction = QStringLiteral("FH    ");
    const TKeyFields keyFields{6, 43, 12, 6, 20, 9, 2};
    TIndexScope index(batches, 3);
    int changed = 0;
    auto position = [&](const QString &date) {
        auto padded = [&](const QString &text, int field) {
            return PadRight(text, std::uint16_t(batches.FieldSize(field)), QLatin1Char(' '));
        };
        const std::array<QString, 6> key{padded(companyNumber, 43), padded(date, 12),     padded(auction, 6),
                                         padded(QStringLiteral("N"), 20), padded(QStringLiteral("B"), 9),
                                         QStringLiteral(" ")};
        batches.FindKeyFields(key, keyFields);
    };
    position(firstDate);
    const QString company = TrimRightSpaces(companyNumber);
    qint64 visited = 0;
    while (!batches.Eof()) {
        if (progress != nullptr) {
            // The range of the index is not known beforehand: a turning display.
            progress->Step(++visited, 0);
        }
        if (TrimRightSpaces(batches.GetFieldText(43)) != company)
            break;
        const QString date = batches.GetFieldPadded(12).left(8);
        if (date < firstDate)
            break;
        if (batches.GetFieldPadded(6) == auction && TrimRightSpaces(batches.GetFieldText(20)) == QLatin1String("N") &&
            TrimRightSpaces(batches.GetFieldText(9)) == QLatin1String("B") &&
            StartsWithNumber(batches.GetFieldPadded(2))) {
            batches.EditWithRetry(2000);
            batches.SetFieldText(6, QStringLiteral("VBA   "));
            batches.SetFieldText(20, QStringLiteral("A"));
            batches.SetFieldText(26, QStringLiteral("O"));
            batches.Post();
            ++changed;
            // The record left the key range it was found in; start again at
            // its date, where the remaining candidates of that day now lie.
            position(date);
        } else {
            batches.Next();
        }
    }
    return changed;
}

namespace {

void OpenOrThrow(QObject *owner, const std::vector<TTableSpec> &specs, TDbList &list)
{
    if (!OpenDbfTbls(owner, specs, true, list))
        throw EMainJobError(QStringLiteral("De dagafschrifttabellen konden niet worden geopend."));
}

}  // namespace

int CleanUpDayStatementCropsJob(QObject *owner)
{
    if (!JobAvailable(QStringLiteral("aOpschonenDagafsTeelten"))) {
        ReportJobNotAvailable();
        return -1;
    }
    TDbList list;
    OpenOrThrow(owner, {TTableSpec(TableIdDAGTLT), TTableSpec(TableIdDAGPTY)}, list);
    TProgressScope progress(QStringLiteral("Opschonen dagafschrift teelten"));
    return CleanUpDayStatementCrops(*list.GetTable(TableIdDAGTLT), *list.GetTable(TableIdDAGPTY),
                                    CurrentCompanyNumber, &progress);
}

int ConvertFansDayStatementsJob(QObject *owner)
{
    if (!JobAvailable(QStringLiteral("aConversieFANSDagAfs"))) {
        ReportJobNotAvailable();
        return -1;
    }
    TDbList list;
    OpenOrThrow(owner, {TTableSpec(TableIdDAGPTY)}, list);
    TProgressScope progress(QStringLiteral("Conversie FANS dagafschriften hercontrole"));
    return ConvertFansDayStatements(*list.GetTable(TableIdDAGPTY), CurrentCompanyNumber, &progress);
}

// ---- log files ----

QString ProcessingLogFile(const QString &companyNumber)
{
    const QString receive = GetCompanyEdiReceiveDir(nullptr, companyNumber);
    if (IsBlank(receive))
        return QString();
    return plonix::os::ResolvePath(IncludeTrailingPathDelimiter(receive) + QStringLiteral("Log/VERW.LOG"));
}

QString ImageBankLogFile()
{
    const QString name = ProgramToday().toString(QStringLiteral("yyyyMMdd")) +
                         QStringLiteral("_beeldbankclient_log.txt");
    const TGlobalsQZT &globals = GetGlobalsQZT();
    QString path = FileIfExists(globals.ZunoCommDir, name);
    if (path.isEmpty())
        path = FileIfExists(globals.PlonixEdiDir, name);
    return path;
}

bool OpenLogViewer(QObject *owner, const QString &file)
{
    // The desktop's own program for text files takes the place of WordPad.
    QString error;
    if (ShellOpenCommand(owner, file, &error))
        return true;
    ShowError(error.isEmpty() ? QStringLiteral("Het bestand %1 kon niet worden geopend.").arg(file) : error);
    return false;
}

void ShowProcessingLogJob(QObject *owner)
{
    const QString file = ProcessingLogFile(CurrentCompanyNumber);
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        PostMessage(QStringLiteral("Bestand %1 is niet aangetroffen.")
                        .arg(file.isEmpty() ? QStringLiteral("VERW.LOG") : file),
                    5);
        return;
    }
    OpenLogViewer(owner, file);
}

void ShowImageBankLogJob(QObject *owner)
{
    const QString file = ImageBankLogFile();
    if (file.isEmpty()) {
        PostMessage(QStringLiteral("Er is geen beeldbanklog van vandaag aangetroffen op uw computer."), 5);
        return;
    }
    OpenLogViewer(owner, file);
}

// ---- backup ----

namespace {

const QStringList kBackupMasks{QStringLiteral("DBF"), QStringLiteral("DBT"), QStringLiteral("MDX")};

bool IsBackedUpKind(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    for (const QString &mask : kBackupMasks) {
        if (suffix.compare(mask, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString UniqueSibling(const QString &folder, const QString &stem)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = stem + QStringLiteral(".%1").arg(QRandomGenerator::global()->bounded(0x10000), 4, 16,
                                                               QLatin1Char('0'));
        const QString path = IncludeTrailingPathDelimiter(folder) + name;
        if (!QFileInfo::exists(path))
            return path;
    }
    return QString();
}

TBackupResult Failure(const QString &work, const QString &reason)
{
    if (!work.isEmpty())
        QDir(work).removeRecursively();
    TBackupResult result;
    result.outcome = TBackupOutcome::Failed;
    result.error = reason;
    return result;
}

}  // namespace

TBackupResult MakeBackup(const QString &dataDirectory, const std::function<bool()> &cancelled,
                         const std::function<bool(const QStringList &paths)> &toRecycleBin)
{
    const QString data = plonix::os::ResolvePath(IncludeTrailingPathDelimiter(dataDirectory));
    if (!QFileInfo(data).isDir())
        return Failure(QString(), QStringLiteral("de datadirectory %1 bestaat niet.").arg(data));
    const QString backup = plonix::os::ResolvePath(data, QStringLiteral("Backup"));
    const QString work = UniqueSibling(data, QStringLiteral("Backup.nieuw"));
    if (work.isEmpty() || !QDir().mkpath(work))
        return Failure(QString(), QStringLiteral("de map %1 kon niet worden gemaakt.").arg(work));

    TBackupResult result;
    QStringList files;
    for (const QString &mask : kBackupMasks) {
        QStringList found;
        ListFilesByExtension(data, mask, false, found);
        files << found;
    }
    for (const QString &name : std::as_const(files)) {
        if (cancelled && cancelled()) {
            QDir(work).removeRecursively();
            result.outcome = TBackupOutcome::Cancelled;
            return result;
        }
        if (!CopyFileWithMessage(IncludeTrailingPathDelimiter(data) + name, IncludeTrailingPathDelimiter(work) + name))
            return Failure(work, QStringLiteral("%1 kon niet worden gekopieerd.").arg(name));
        ++result.filesCopied;
    }
    // Files of other kinds in the old backup are the user's own; they stay.
    if (QFileInfo(backup).isDir()) {
        const QStringList others = QDir(backup).entryList(QDir::Files | QDir::Hidden);
        for (const QString &name : others) {
            if (IsBackedUpKind(name))
                continue;
            if (!QFile::copy(IncludeTrailingPathDelimiter(backup) + name, IncludeTrailingPathDelimiter(work) + name))
                return Failure(work, QStringLiteral("%1 uit de oude backup kon niet worden overgenomen.").arg(name));
        }
    }

    // The swap: the old backup steps aside, the new one takes its name, and
    // only then the old one goes to the recycle bin.
    QString aside;
    if (QFileInfo::exists(backup)) {
        aside = UniqueSibling(data, QStringLiteral("Backup.oud"));
        if (aside.isEmpty() || !QDir().rename(backup, aside))
            return Failure(work, QStringLiteral("de oude backup in %1 kon niet worden vervangen.").arg(backup));
    }
    if (!QDir().rename(work, backup)) {
        if (!aside.isEmpty())
            QDir().rename(aside, backup);
        return Failure(work, QStringLiteral("de nieuwe backup kon niet in %1 worden gezet.").arg(backup));
    }
    result.outcome = TBackupOutcome::Made;
    if (aside.isEmpty())
        return result;
    // The old backup's tables go to the recycle bin kind by kind, as the
    // user knows them there; what else it held was carried over above.
    bool tablesGone = true;
    for (const QString &mask : kBackupMasks) {
        if (!toRecycleBin)
            break;
        QStringList old;
        ListFiles(old, aside, QStringLiteral("*.") + mask, false, false);
        if (!old.isEmpty() && !toRecycleBin(old))
            tablesGone = false;
    }
    if (!tablesGone) {
        // Refused or not possible: the old backup stays beside the new one.
        result.oldBackupKept = aside;
        return result;
    }
    if (!plonix::os::MoveToTrash(aside).IsOk())
        QDir(aside).removeRecursively();
    return result;
}

void ReportBackup(const TBackupResult &result)
{
    switch (result.outcome) {
    case TBackupOutcome::Made:
        if (!result.oldBackupKept.isEmpty()) {
            ShowGlyphMessage(2,
                             QString::fromUtf8(kBackupMadeText) + QStringLiteral(" De vorige backup staat nog in ") +
                                 result.oldBackupKept + QLatin1Char('.'),
                             QStringList(), 10);
            break;
        }
        PostMessage(QString::fromUtf8(kBackupMadeText), 5);
        break;
    case TBackupOutcome::Cancelled:
        ShowGlyphMessage(2, QStringLiteral("De backup is afgebroken. De vorige backup is bewaard gebleven."),
                         QStringList(), 10);
        break;
    case TBackupOutcome::Failed:
        ShowGlyphMessage(3,
                         QStringLiteral("De backup is niet gemaakt: ") + result.error +
                             QStringLiteral(" De vorige backup is bewaard gebleven."),
                         QStringList(), 10);
        break;
    }
}

// ---- tool programs ----

QString ToolProgramPath(int tool)
{
    // Programs are taken only from folders that ordinary users cannot write
    // to: a program on the shared data folder could be replaced by anyone.
    const QString own = plonix::os::ProgramDirectory();
    if (tool == 1)
        return FileIfExists(own, QStringLiteral("Kalvor32"));
    if (tool == 2) {
        QString path = FileIfExists(own, QStringLiteral("teamviewer"));
        if (path.isEmpty())
            path = QStandardPaths::findExecutable(QStringLiteral("teamviewer"),
                                                  {QStringLiteral("/usr/bin"), QStringLiteral("/opt/teamviewer")});
        return path;
    }
    return QString();
}

bool StartTool(QObject *owner, int tool)
{
    const QString path = ToolProgramPath(tool);
    if (path.isEmpty()) {
        const QString expected = IncludeTrailingPathDelimiter(plonix::os::ProgramDirectory()) +
                                 (tool == 1 ? QStringLiteral("Kalvor32") : QStringLiteral("teamviewer"));
        PostMessage(QString::fromUtf8(kProgramNotFoundText).arg(expected), 10);
        return false;
    }
    QString error;
    if (tool == 1) {
        const plonix::os::OsStatus status
            = plonix::os::StartDetached(path, ToolProgramArguments(tool), QFileInfo(path).absolutePath());
        if (status.IsOk())
            return true;
        error = status.Message();
    } else if (ShellOpenCommand(owner, path, &error)) {
        return true;
    }
    ShowError(error.isEmpty() ? QString::fromUtf8(kProgramNotFoundText).arg(path) : error);
    return false;
}

QStringList ToolProgramArguments(int tool)
{
    if (tool == 1 && !DataDirectory.isEmpty())
        return {QStringLiteral("--data"), DataDirectory};
    return {};
}
