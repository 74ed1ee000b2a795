#include "edi/cycle/receive_step.h"

#include "core/app_services.h"
#include "core/globals.h"
#include "core/invisible_busy_task.h"
#include "core/message_logger.h"
#include "core/tables/locks_counters.h"
#include "core/tables/send_status.h"
#include "edi/cycle/cycle_support.h"
#include "edi/cycle/webshop_import.h"
#include "edi/edi_reader.h"
#include "edi/file_moves.h"
#include "edi/message_processor.h"
#include "masters/company.h"
#include "masters/system_settings.h"

#include <QDir>

#include <array>
#include <exception>
#include <utility>

namespace {

struct TReaderStep {
    TReceivedMessageKind kind;
    const char *startLine;
    const char *countLine;  // "%1 ... %2": messages, files
    const char *folder;     // below R; empty: R itself
    const char *processed;
    const char *otherKind;
    const char *invalid;
};

const std::array<TReaderStep, 4> kReaderSteps{{
    {TReceivedMessageKind::DayStatements, "Start verwerken dagafschrift Edi-berichten - PRICAT",
     "%1  Dagafschriften gevonden in  %2  Bestanden", "", "Verwerkt", "Checking", "Ongeldig"},
    {TReceivedMessageKind::Acknowledgements, "Start Verwerken Bevestigings- en Foutmeldingen Edi-berichten - APERAK",
     "%1  APERAK-berichten gevonden in  %2  Bestanden", "Checking", "Verwerkt", "Checking", "Ongeldig"},
    {TReceivedMessageKind::RelationData, "Start verwerken ontvangen Edi-berichten - PRODAT",
     "%1  Koper adresblokken gevonden in  %2  Bestanden", "Checking", "Verwerkt", "Checking", "Ongeldig"},
    {TReceivedMessageKind::FlorecomOrders, "Start verwerken ontvangen Edi-berichten - ORDER(S)",
     "%1  FlorEcom-Orders gevonden in  %2  Bestanden", "Checking", "Verwerkt", "Onbekend", "Ongeldig"},
}};

const char *const kReaderNames[] = {"dagafschriften (PRICAT)", "bevestigingen (APERAK)", "relatiegegevens (PRODAT)",
                                    "FlorEcom-orders (ORDERS)"};

std::array<TReceivedMessageReader, 4> &Readers()
{
    static std::array<TReceivedMessageReader, 4> readers;
    return readers;
}

void Log(const TEdiPassContext &context, const QString &text)
{
    ReportMessage(2, text, context.worker);
}

void LogError(const TEdiPassContext &context, const QString &text)
{
    if (TheMessageLogger) {
        TheMessageLogger->AddMessage(text);
    }
    Log(context, text);
}

// Writes the worker's log to the pass's busy log and empties it.
void AppendAndClearLog(const TEdiPassContext &context)
{
    if (context.worker != nullptr) {
        context.worker->WriteLogFile(QString(), true);
    }
}

template <typename Step>
void RunImport(const Step &step, TEdiPassContext &context)
{
    if (step) {
        step(context);
    }
}

// The readers and imports under "EDIVERWERKER_BZG"; false when one failed.
// `printed` becomes false when the imported orders were not all printed,
// queued and exported.
bool RunReadersAndImports(TEdiPassContext &context, const QString &receive, const QString &options, bool &result,
                          bool &printed)
{
    bool success = true;
    const TReceiveImports &imports = ReceiveImports();
    RunImport(imports.centralMailbox, context);
    RunImport(imports.relations, context);
    RunImport(imports.products, context);
    RunImport(imports.packaging, context);
    QStringList printList;
    QStringList queueList;
    if (imports.salesOrders) {
        imports.salesOrders(context, printList, queueList);
    }
    if (imports.orderLines) {
        imports.orderLines(context, printList);
    }
    // What the imports said is in the busy log before anything is printed.
    AppendAndClearLog(context);
    // The imported orders are printed (or queued) only while the automatic
    // order import of the system settings is on. Their files are in
    // "Verwerkt" by now: a print that did not happen makes the step fail,
    // so the pass reports it instead of ending as if all was done.
    printed = true;
    if (imports.printImportedOrders && (!printList.isEmpty() || !queueList.isEmpty())) {
        if (IsOrderLineImportOn(nullptr)) {
            printed = imports.printImportedOrders(context, printList, queueList);
            AppendAndClearLog(context);
        } else {
            Log(context, QStringLiteral("De aanvoerbrieven van de ingelezen orders worden niet afgedrukt: het "
                                        "automatisch verwerken van orderregels staat uit (systeeminstellingen)"));
        }
    }

    Log(context, QStringLiteral("Start verwerken IBS order-berichten"));
    ImportIbsOrders(context);

    for (const TReaderStep &step : kReaderSteps) {
        if (!success || context.abortFlag) {
            break;
        }
        const int index = int(step.kind);
        Log(context, QString::fromUtf8(step.startLine));
        const TReceivedMessageReader &reader = Readers()[std::size_t(index)];
        const QString folder = receive + QString::fromUtf8(step.folder) + (*step.folder ? QStringLiteral("/") : QString());
        if (!reader.read) {
            // The files stay where they are until the reader exists.
            Log(context, QStringLiteral("De %1 kunnen nog niet worden ingelezen; de bestanden blijven in %2 staan.")
                             .arg(QString::fromUtf8(kReaderNames[index]), QDir::toNativeSeparators(folder)));
            AppendAndClearLog(context);
            continue;
        }
        TReceiveReaderCall call;
        call.context = &context;
        call.companyNumber = CurrentCompanyNumber;
        call.options = options;
        if (step.kind == TReceivedMessageKind::FlorecomOrders) {
            call.options += QStringLiteral("BDR_VW=I");
        }
        call.folder = folder;
        call.processedFolder = receive + QString::fromUtf8(step.processed) + QLatin1Char('/');
        call.otherKindFolder = receive + QString::fromUtf8(step.otherKind) + QLatin1Char('/');
        call.invalidFolder = receive + QString::fromUtf8(step.invalid) + QLatin1Char('/');
        if (!reader.read(call)) {
            success = false;
            break;
        }
        // Only for orders that were stored: a refused copy of an earlier
        // order or a message without lines brings the grower nothing.
        if (step.kind == TReceivedMessageKind::FlorecomOrders &&
            (call.storedOrders >= 0 ? call.storedOrders > 0 : call.messages > 0)) {
            CallCommunicationStatusFlag(CurrentCompanyNumber, 3, true, true, true);
        }
        if (reader.afterRead && (call.messages > 0 || step.kind == TReceivedMessageKind::DayStatements)) {
            reader.afterRead(call);
        }
        Log(context, QString::fromUtf8(step.countLine).arg(call.messages).arg(call.files));
        AppendAndClearLog(context);
        result = true;
    }
    return success;
}

}  // namespace

bool HasReceivedMessageReader(TReceivedMessageKind kind)
{
    return bool(Readers()[std::size_t(kind)].read);
}

void RegisterReceivedMessageReader(TReceivedMessageKind kind, TReceivedMessageReader reader)
{
    Readers()[std::size_t(kind)] = std::move(reader);
}

TReceiveImports &ReceiveImports()
{
    static TReceiveImports imports;
    return imports;
}

namespace {

// Takes a lock item of the step; the batch log says when the item of a
// stopped pass was taken over, and when another pass holds it.
bool TakeStepItem(TEdiPassContext &context, int windowId, const QString &item)
{
    TLockOutcome outcome;
    const bool held = LockTableItem(windowId, item, kLockAcquire, context.interactive, outcome);
    for (const QString &line : outcome.takenOver) {
        Log(context, line);
    }
    if (!held) {
        Log(context, QStringLiteral("De ontvangen berichten worden nu niet verwerkt: \"%1\" is in gebruik door %2")
                         .arg(item, DescribeLockHolder(outcome.blockedBy)));
    }
    AppendAndClearLog(context);
    return held;
}

// Before anything is read: files a stopped pass left in a reader's work
// folder go back to the folder they came from, and files whose names no
// reader can use go to "Ongeldig" once, instead of being tried at every pass.
// Returns the number of files put back.
int TidyReceiveFolders(TEdiPassContext &context, const QString &receive)
{
    const auto log = [&context](const QString &line) { Log(context, line); };
    int returned = 0;
    for (const QString &folder : QStringList{receive, receive + QStringLiteral("Checking/")}) {
        returned += ReturnStrandedWorkFiles(folder, log);
        MoveUnusableNames(folder, receive + QStringLiteral("Ongeldig/"), log);
    }
    AppendAndClearLog(context);
    return returned;
}

}  // namespace

bool TranslateReceivedMessages(TEdiPassContext &context)
{
    bool result = false;
    bool success = false;
    bool printed = true;
    context.errorFlag = false;
    context.abortFlag = false;
    const int windowId = NewLockWindowId();
    if (TakeStepItem(context, windowId, QStringLiteral("EDIVERWERKEN_MAIN"))) {
        int returned = 0;
        const QString receive = EdiReceiveFolder(context);
        if (receive.isEmpty()) {
            LogError(context, QStringLiteral("Geen EDI-Berichten-Map Opgegeven (bedrijfsgegevens)"));
        } else {
            success = true;
            for (const char *sub : {"", "Checking", "Verwerkt", "Onbekend", "Ongeldig"}) {
                const QString folder = receive + QString::fromUtf8(sub);
                if (!QDir().mkpath(folder)) {
                    LogError(context, QStringLiteral("Map %1 kon niet aangemaakt worden").arg(QDir::toNativeSeparators(folder)));
                    success = false;
                    break;
                }
            }
            if (success) {
                returned = TidyReceiveFolders(context, receive);
            }
        }
        const QString options = context.interactive ? QStringLiteral("+B+M+L+") : QStringLiteral("+B+L+");
        // Files a stopped pass left in "Checking" wait for the readers too.
        if (success && !context.abortFlag &&
            (MessagesWaiting() || returned > 0 || HasReceivedFiles(receive + QStringLiteral("Checking/")))) {
            const int readerWindow = NewLockWindowId();
            if (TakeStepItem(context, readerWindow, QStringLiteral("EDIVERWERKER_BZG"))) {
                try {
                    // One look at each received file serves every reader
                    // that passes it by.
                    const TReceivedFileLookScope looks;
                    success = RunReadersAndImports(context, receive, options, result, printed);
                } catch (const std::exception &error) {
                    LogError(context, QString::fromUtf8(error.what()));
                    success = false;
                }
                LockTableItem(readerWindow, QStringLiteral("EDIVERWERKER_BZG"), kLockRelease, false);
            }
        }
        if (success && !context.abortFlag) {
            RunImport(ReceiveImports().stockImport, context);
        }
        LockTableItem(windowId, QStringLiteral("EDIVERWERKEN_MAIN"), kLockRelease, false);
    }
    context.errorFlag = !success || !printed || context.abortFlag;
    return result && success && printed && !context.abortFlag;
}
