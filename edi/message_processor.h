#pragma once

// The message processor of the main program (TEdiVerwerker).
//
// One object, owned by the main window, runs one processing pass whenever it
// is asked: by the message-processing timer and the batch run (mode 5), by
// the user or at start-up (mode 1), and by the FlorEcom order window
// (mode 6). A pass never nests: the caller's run counter is raised on entry
// and lowered on exit whatever happens, and a pass that finds it above 1
// does nothing. Between workstations the lock items "BERICHT_VERWERKER" and
// "FLORECOM_VERWERKER" keep the passes apart.
//
// The steps of a pass belong to the subsystems that own their data (the send
// checks, the translation of received messages, the FlorEcom orders, the
// alerts, the number series). Each installs its routine in PassSteps(); a
// step nobody installed is skipped. The tables a pass opens are listed in
// PassTableNames(); each subsystem adds the tables its steps need.
//
// Window thread only.

#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class TDbList;
class TInvisibleBzg;

// What a step gets: the pass's table list and its hidden busy worker (log
// lines, reports), and the flags the steps share.
struct TEdiPassContext {
    TDbList *tables = nullptr;
    TInvisibleBzg *worker = nullptr;
    bool interactive = false;
    bool errorFlag = false;
    bool abortFlag = false;
    // The main window that owns the processor (may be none) and its status
    // panel, for the steps that announce themselves.
    QObject *mainWindow = nullptr;
    std::function<void(const QString &)> setStatus;
};

using TEdiStep = std::function<void(TEdiPassContext &)>;
using TEdiResultStep = std::function<bool(TEdiPassContext &)>;

struct TEdiPassSteps {
    // Before the lock, on every pass that was not refused.
    TEdiStep movePendingMessages;
    TEdiStep deleteOldEdiMessages;
    TEdiStep deleteOldFlorecomOrders;
    TEdiStep checkSentMessages;
    TEdiStep checkAperakTimeout;
    TEdiStep checkAperakErrors;
    // Its outcome is the pass's result (modes 1 and 5). Only when messages
    // wait; every other step of modes 1 and 5 runs on every locked pass, so
    // that a communication that is down is noticed and alerted.
    TEdiResultStep translateReceivedMessages;
    // True when unhandled received FlorEcom orders exist.
    std::function<bool()> hasUnhandledFeOrders;
    TEdiStep raiseAlerts;
    TEdiStep exportFlorecomOrdersToFile;
    TEdiStep fetchDeliveryNoteNumbersIfNeeded;
    // Mode 6: the two order-response switches, the responses and the booking
    // of accepted orders into sales orders.
    std::function<void(bool &makeResponses, bool &bookOrders)> orderResponseSwitches;
    TEdiResultStep createFeOrderResponses;
    TEdiResultStep bookFeOrders;
    // Package switch 62 "J": FlorEcom orders go to a file after every pass.
    std::function<bool()> exportFlorecomOrdersToFileWanted;
};

// The routines the subsystems installed.
TEdiPassSteps &PassSteps();
// The tables a pass opens, in their order.
QStringList &PassTableNames();

// What the processor asks of its main window; each may be left empty.
struct TEdiMainWindowHooks {
    std::function<QString()> statusText;
    std::function<void(const QString &)> setStatusText;
    // Refreshes the status lights at once.
    std::function<void()> refreshStatusLights;
    // Brings the program back from the task bar before a report.
    std::function<void()> restoreApplication;
};

inline constexpr int kEdiPassUser = 1;
inline constexpr int kEdiPassTimer = 5;
inline constexpr int kEdiPassFlorecom = 6;

class TEdiVerwerker {
public:
    explicit TEdiVerwerker(QObject *mainWindow, TEdiMainWindowHooks hooks = {});
    ~TEdiVerwerker();
    TEdiVerwerker(const TEdiVerwerker &) = delete;
    TEdiVerwerker &operator=(const TEdiVerwerker &) = delete;

    // One pass; `runCounter` is the caller's. True when the translation
    // (modes 1 and 5) or the FlorEcom steps (mode 6) ran without error and
    // were not aborted.
    bool Run(int mode, int &runCounter, bool interactive);

    bool Interactive() const { return m_interactive; }
    const QString &ReceiveFolder() const { return m_receiveFolder; }
    QObject *MainWindow() const { return m_mainWindow; }

private:
    void RunBody(int mode, bool interactive, TEdiPassContext &context, bool &result);
    void Status(const QString &text);

    bool m_interactive = false;
    QString m_receiveFolder;
    QObject *m_mainWindow;
    TEdiMainWindowHooks m_hooks;
};

// The texts of a pass.
inline const char *const kEdiAlreadyRunning = "De berichtverwerking is al bezig";
inline const char *const kEdiTablesNotOpened = "De tabellen voor de berichtverwerking konden niet worden geopend.";
inline const char *const kEdiNotComplete =
    "Het behandelen van de ontvangen berichten is niet (geheel) gelukt of afgebroken";
