#include "edi/message_processor.h"

#include "core/app_services.h"
#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/invisible_busy_task.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"
#include "edi/file_moves.h"
#include "platform/os/log_directory.h"
#include "platform/os/system_info.h"

#include <exception>
#include <memory>
#include <utility>

TEdiPassSteps &PassSteps()
{
    static TEdiPassSteps steps;
    return steps;
}

QStringList &PassTableNames()
{
    // The company layer's tables; the order, offer and FlorEcom subsystems
    // add theirs (FEORD ... AANBRS, PROD) when they install their steps.
    static QStringList names{QStringLiteral("BEDRF"), QStringLiteral("INSTEL"), QStringLiteral("PAKKET")};
    return names;
}

namespace {

// The lines the hidden window of a pass keeps in its log.
constexpr int kPassLogLines = 2000;

void RunStep(const TEdiStep &step, TEdiPassContext &context)
{
    if (step) {
        step(context);
    }
}

void WriteProgramLog(const QString &text)
{
    try {
        WriteLogLine(text);
    } catch (const std::exception &) {
        // A log folder that cannot be written must not stop the pass; the
        // table layer and the message logger still report what matters.
    }
}

// Lowers the caller's counter however the pass ends.
class TRunCounterGuard {
public:
    explicit TRunCounterGuard(int &counter) : m_counter(counter) { ++m_counter; }
    ~TRunCounterGuard() { --m_counter; }
    TRunCounterGuard(const TRunCounterGuard &) = delete;
    TRunCounterGuard &operator=(const TRunCounterGuard &) = delete;

private:
    int &m_counter;
};

}  // namespace

TEdiVerwerker::TEdiVerwerker(QObject *mainWindow, TEdiMainWindowHooks hooks)
    : m_mainWindow(mainWindow), m_hooks(std::move(hooks))
{
}

TEdiVerwerker::~TEdiVerwerker() = default;

void TEdiVerwerker::Status(const QString &text)
{
    if (m_hooks.setStatusText) {
        m_hooks.setStatusText(text);
    }
}

bool TEdiVerwerker::Run(int mode, int &runCounter, bool interactive)
{
    WriteProgramLog(QStringLiteral("Start verwerking"));
    m_receiveFolder = CompanyEdiReceiveFolder(CurrentCompanyNumber);
    bool result = true;
    const QString previousStatus = m_hooks.statusText ? m_hooks.statusText() : QString();
    {
        TRunCounterGuard counterGuard(runCounter);
        try {
            if (runCounter >= 2) {
                if (interactive && mode != kEdiPassTimer) {
                    ReportMessage(3, QString::fromUtf8(kEdiAlreadyRunning));
                }
            } else {
                TDbList tables;
                TEdiPassContext context;
                context.tables = &tables;
                RunBody(mode, interactive, context, result);
            }
        } catch (const std::exception &error) {
            Status(previousStatus);
            WriteProgramLog(QStringLiteral("Fout opgetreden: ") + QString::fromUtf8(error.what()));
        }
        Status(previousStatus);
    }
    WriteProgramLog(QStringLiteral("Einde verwerking"));
    return result;
}

void TEdiVerwerker::RunBody(int mode, bool interactive, TEdiPassContext &context, bool &result)
{
    const bool florecomPass = mode == kEdiPassFlorecom;
    const QString lockItem = florecomPass ? QStringLiteral("FLORECOM_VERWERKER") : QStringLiteral("BERICHT_VERWERKER");
    const QString busyLogName = florecomPass ? QStringLiteral("FLORECOM_VERW.LOG") : QStringLiteral("EDI_VERW.LOG");
    const TEdiPassSteps &steps = PassSteps();

    TInvisibleBzg worker(QStringLiteral("de achtergrondsverwerking"), 1);
    context.worker = &worker;
    context.mainWindow = m_mainWindow;
    context.setStatus = [this](const QString &text) { Status(text); };
    RunStep(steps.movePendingMessages, context);

    const int windowId = NewLockWindowId();
    TLockOutcome outcome;
    if (!LockTableItem(windowId, lockItem, kLockAcquire, interactive, outcome)) {
        // Another pass runs; said in the log, or a run that does nothing
        // looks like one that found nothing.
        WriteProgramLog(QStringLiteral("Verwerking overgeslagen: \"%1\" is in gebruik door %2")
                            .arg(lockItem, DescribeLockHolder(outcome.blockedBy)));
        return;
    }
    try {
        std::vector<TTableSpec> specs;
        for (const QString &name : PassTableNames()) {
            specs.emplace_back(name);
        }
        if (!OpenDbfTbls(nullptr, specs, false, *context.tables)) {
            if (TheMessageLogger) {
                TheMessageLogger->AddMessage(QString::fromUtf8(kEdiTablesNotOpened));
            } else {
                WriteProgramLog(QString::fromUtf8(kEdiTablesNotOpened));
            }
        } else {
            // Only the translation needs waiting messages. The send checks and
            // the alerts run on every pass: without them a communication that
            // is down (nothing arrives, nothing leaves) would never be noticed.
            // Files a stopped pass left in a reader's work folder wait too:
            // the receive step puts them back and reads them.
            // So do files a stopped pass left in "Checking" between two
            // readers: nothing else would bring them to the later readers
            // until a new file arrives.
            const QString checking = IncludeTrailingPathDelimiter(m_receiveFolder) + QStringLiteral("Checking");
            const bool messagesWaiting =
                !florecomPass && (MessagesWaiting() || HasStrandedWorkFiles(m_receiveFolder) ||
                                  HasStrandedWorkFiles(checking) || HasReceivedFiles(checking));
            {
                m_interactive = interactive;
                context.interactive = interactive;
                context.errorFlag = false;
                context.abortFlag = false;
                worker.ShowLog(86, 11);
                // What the window would show of a long pass; every line still
                // reaches the busy log file, the older ones from the overflow.
                worker.SetLogCapacity(kPassLogLines);
                worker.SetLogFile(plonix::os::ProgramLogDirectory() + QLatin1Char('/') + busyLogName, false);
                if (florecomPass) {
                    bool makeResponses = false;
                    bool bookOrders = false;
                    if (steps.orderResponseSwitches) {
                        steps.orderResponseSwitches(makeResponses, bookOrders);
                    }
                    if (makeResponses) {
                        Status(QStringLiteral("Behandelde orders responseberichten maken."));
                        if (steps.createFeOrderResponses) {
                            result = steps.createFeOrderResponses(context);
                        }
                    } else {
                        ReportMessage(2, QStringLiteral("Er wordt geen orderresponse naar de koper verstuurd omdat dit "
                                                        "niet aanstaat (zie systeeminstellingen)"),
                                      &worker);
                    }
                    if (result) {
                        if (bookOrders) {
                            Status(QStringLiteral("Geaccepteerde orders doorboeken naar verkooporders."));
                            if (!context.abortFlag) {
                                context.errorFlag = false;
                            }
                            if (steps.bookFeOrders) {
                                result = steps.bookFeOrders(context);
                            }
                        } else {
                            ReportMessage(2, QStringLiteral("Er wordt geen verkooporder van een florecom-order gemaakt "
                                                            "omdat dit niet aanstaat (zie systeeminstellingen)"),
                                          &worker);
                        }
                    }
                } else {
                    Status(QStringLiteral("Oude edi-berichten verwijderen."));
                    RunStep(steps.deleteOldEdiMessages, context);
                    Status(QStringLiteral("Oude Florecom-orders verwijderen."));
                    RunStep(steps.deleteOldFlorecomOrders, context);
                    Status(QStringLiteral("Verzonden berichten controleren."));
                    CheckOutgoingFolder(false);
                    RunStep(steps.checkSentMessages, context);
                    Status(QStringLiteral("Controle aperak (1)."));
                    RunStep(steps.checkAperakTimeout, context);
                    Status(QStringLiteral("Controle aperak (2)."));
                    RunStep(steps.checkAperakErrors, context);
                    if (messagesWaiting) {
                        Status(QStringLiteral("Ontvangen berichten vertalen."));
                        if (steps.translateReceivedMessages) {
                            result = steps.translateReceivedMessages(context);
                        }
                    }
                    Status(QStringLiteral("Controle Florecom-orders."));
                    if (steps.hasUnhandledFeOrders && steps.hasUnhandledFeOrders() && m_hooks.refreshStatusLights) {
                        m_hooks.refreshStatusLights();
                    }
                }
                if (context.errorFlag || context.abortFlag) {
                    if (m_hooks.restoreApplication) {
                        m_hooks.restoreApplication();
                    }
                    ReportMessage(3, QString::fromUtf8(kEdiNotComplete), &worker);
                }
                if (florecomPass) {
                    // The FlorEcom pass has no receive step that writes its
                    // log after each reader: what it did goes to its own log
                    // file here.
                    worker.WriteLogFile(QString(), true);
                }
                RunStep(steps.raiseAlerts, context);
            }
            if (steps.exportFlorecomOrdersToFileWanted && steps.exportFlorecomOrdersToFileWanted()) {
                Status(QStringLiteral("Exporteren Florecom-orders naar bestand."));
                RunStep(steps.exportFlorecomOrdersToFile, context);
            }
            Status(QStringLiteral("Eventueel briefreeks ophalen."));
            RunStep(steps.fetchDeliveryNoteNumbersIfNeeded, context);
        }
    } catch (const std::exception &error) {
        if (interactive) {
            ShowGlyphMessage(3, QStringLiteral("Nieuw venster kon niet gemaakt worden"), QStringList(), 5);
        }
        WriteProgramLog(QStringLiteral("Fout opgetreden: ") + QString::fromUtf8(error.what()));
    }
    LockTableItem(windowId, lockItem, kLockRelease, false);
}
