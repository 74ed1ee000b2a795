#pragma once

// The work of PlonixEDI's main window, apart from the window: the send and
// receive steps of one account, the clean-up, the cycle over the active
// accounts, the results pane and the counters. The window (and the
// background run) starts cycles here and shows what the results pane
// receives.
//
// Threads: a cycle runs on a thread of its own (the mail work blocks on the
// network for up to 20 s per answer); the window thread starts it through
// StartCycle, which refuses while the busy flag is set, and may set the
// cancel flags at any time. While a cycle runs, only the cycle thread uses
// the data module's connection. The results pane and the counters may be
// read from any thread; the results listener is called on the cycle thread.

#include "apps/plonixedi/connection_dialer.h"
#include "apps/plonixedi/data_module.h"
#include "apps/plonixedi/program_settings.h"
#include "apps/plonixedi/settings_database.h"

#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace plonix::edimail {

// The results pane: one Dutch line per step. A line added as an error is
// one the grower must act on; the window shows it in red.
class TResultsPane {
public:
    void Add(const QString &line);
    void AddError(const QString &line);
    QStringList Lines() const;
    // The lines added as errors since the last Clear.
    QStringList ErrorLines() const;
    void Clear();
    // Called for every line added (on the adding thread).
    void SetListener(std::function<void(const QString &)> listener);
    // The same, also told whether the line is an error line.
    void SetLineListener(std::function<void(const QString &line, bool error)> listener);

private:
    void Append(const QString &line, bool error);

    mutable QMutex m_mutex;
    QStringList m_lines;
    QStringList m_errorLines;
    std::function<void(const QString &, bool)> m_listener;
};

// What the window's transfer bars and its unzip meter follow, called on
// the cycle thread:
// the number of messages a send or receive step will move, the start of
// one transfer with its expected size in bytes, the bytes moved so far,
// and its end. A hook left empty is not called.
struct TTransferHooks {
    std::function<void(int count)> stepBegin;
    std::function<void(qint64 expected)> workBegin;
    std::function<void(qint64 done)> work;
    std::function<void()> workEnd;
    // The unpacking of a ZIP attachment: bytes unpacked so far of its total.
    std::function<void(qint64 done, qint64 total)> unzip;
};

class TMailboxWork {
public:
    TMailboxWork(TdmMain &dmMain, const TProgramSettings &settings, const QString &iniFile);
    ~TMailboxWork();
    TMailboxWork(const TMailboxWork &) = delete;
    TMailboxWork &operator=(const TMailboxWork &) = delete;

    TResultsPane &Results() { return m_results; }
    const TProgramSettings &ProgramSettings() const { return m_settings; }

    // ---- injected parts ----
    // The moment (tests put the clock where they need it).
    void SetClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    QDateTime Now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }
    // The program log (TLogFile); the core's log when none is set.
    void SetProgramLog(std::function<void(const QString &)> log) { m_programLog = std::move(log); }
    // Where an error that escaped a step goes (TLogFile's ltExcept lines),
    // whether or not the account keeps logs; the program log when none.
    void SetExceptionLog(std::function<void(const QString &)> log) { m_exceptionLog = std::move(log); }
    void SetDialer(std::unique_ptr<TConnectionDialer> dialer);
    TConnectionDialer &Dialer() { return *m_dialer; }
    // The connection's SMTP timeout in seconds (20; tests shorten it).
    void SetMailTimeout(int seconds) { m_mailTimeout = seconds; }
    // Set before a cycle starts, not while one runs.
    void SetTransferHooks(TTransferHooks hooks) { m_transfer = std::move(hooks); }

    // ---- state ----
    void SetBackgroundMode(bool background) { m_background = background; }
    bool BackgroundMode() const { return m_background; }
    bool Busy() const { return m_busy; }
    void CancelAccount() { m_cancelAccount = true; }
    void CancelAll()
    {
        m_cancelAccount = true;
        m_cancelAll = true;
    }
    bool AccountCancelled() const { return m_cancelAccount; }

    int SentToday() const { return m_sentToday; }
    int SentTotal() const { return m_sentTotal; }
    int ReceivedToday() const { return m_receivedToday; }
    int ReceivedTotal() const { return m_receivedTotal; }
    // The totals as the INI file keeps them between runs.
    void SetTotals(int received, int sent)
    {
        m_receivedTotal = received;
        m_sentTotal = sent;
    }
    // Writes the totals into the INI file (when there is one); every
    // framed cycle ends with it, so a background run keeps its counts too.
    void StoreTotals();
    void ResetDayCounters()
    {
        m_sentToday = 0;
        m_receivedToday = 0;
    }

    // The account row being handled.
    void SetCurrentAccount(const TAccount &account) { m_current = account; }
    const TAccount &CurrentAccount() const { return m_current; }

    // ---- the connection of the current account ----
    // Does the mode's work for the current account: at once without
    // dial-up, else once from the dialer's connected event (a failed dial
    // is reported and the work is not done).
    void DialAccount(int mode);
    void EndConnection();
    // "Status verbinding :": "Niet verbonden", "Verbonden" or the dial-up
    // state text.
    QString ConnectionText() const;

    // ---- the send step (current account) ----
    void SendEnvelopes();
    // Splits every outbox file of the folder into payload and envelope.
    void TransformOutboxFiles(const QString &outboxFolder, const QString &sender, const QString &envelopeExtension);
    void SendInfoMail();
    // The ";"-separated entries, trimmed, empty ones left out.
    static QStringList SplitAddressList(const QString &text);

    // ---- the receive step (current account) ----
    void ReceiveMessages();
    // FOL_SAVETOFOLDER of the first matching rule of the current account.
    QString FolderForSubject(const QString &subject);
    QString FolderForSender(const QString &sender);
    // Unpacks the archive (checked as a whole first) into its folder and
    // deletes it. False with the reason; nothing of a refused archive stays.
    bool UnzipAttachment(const QString &folder, const QString &fileName, QString *error);
    // The receive envelope of a stored file, when the account writes them.
    void WriteReceiveEnvelope(const QString &folder, const QString &subject, const QStringList &replyTo,
                              const QString &from, int count, int number, const QString &fileName);

    // ---- cycles ----
    enum TCycleMode { kSend = 0, kReceive = 1, kCleanup = 2, kAll = 3 };
    // One pass over the active accounts in INST_ORDER (a background run
    // with an account code: that account only). False, doing nothing,
    // while another cycle runs.
    bool RunCycle(int mode);
    // A start as the window's actions make it: the cancel flags cleared,
    // RunCycle, then (also after an error) the status files and
    // "----- GEREED [..]". False while busy.
    bool RunFramedCycle(int mode);
    // RunFramedCycle on a thread of its own; `finished` is called there
    // when it ends. False (nothing started) while busy.
    bool StartCycle(int mode, std::function<void()> finished = {});
    // Waits until a cycle started by StartCycle has ended.
    void WaitForCycle();
    // The background run: the image-bank client when configured, then one
    // full cycle.
    void RunBackgroundCycle(const QString &accountCode);
    void CleanupOldMessages();
    // STATUS.WQK of the current account.
    void WriteStatusFile();
    // The text under the results header (the schedule's next check), for
    // the status file's last line.
    void SetNextCheckText(const QString &text);
    // "Actief account :" of the status panel; "Geen" between cycles.
    QString ActiveAccountText() const;

    // ---- logs ----
    // Writes the line to the program log when the current account keeps logs.
    void LogToFile(const QString &text);
    // Saves the results pane into the folder: a background run appends to
    // "yyyymmdd.log" of today and clears the pane, the interactive program
    // writes "yyyymmddhhnnss.log" of now and keeps the pane. Cycle logs of
    // 30 days ago and older are deleted. Nothing for a missing folder.
    void SaveCycleLog(const QString &folder);

    // "dd-MM-yyyy hh:mm:ss" of now, as the step lines carry it.
    QString StampNow() const;

private:
    struct TSendResult;
    TSendResult SendOne(const QByteArray &message, const QStringList &recipients, bool withLogin,
                        const QString &server);
    void SendSupportNotice(const QString &file, const QString &error);
    // "VERWERKT" of the outbox, made when missing; false when it is not a
    // folder that can take the sent files.
    bool ProcessedFolderReady(const QString &processedFolder);
    // A link found in the outbox (names[0], with its envelope) goes to
    // "Ongeldig" of the outbox, with a red line and a line in the log.
    void RefuseLink(const QString &folder, const QStringList &names);
    bool MovePayloadAndEnvelope(const QString &payload, const QString &envelope, const QString &processedFolder);
    // A sent message whose files could not move: its envelope leaves the
    // envelope mask, so no later cycle mails it again.
    void KeepFromResending(const QString &envelope);
    void SaveResultsToCycleLog();
    // The outbox folder of the current account through the path rule;
    // empty (and reported) for a Windows path.
    QString AccountFolder(const QString &setting);
    // A stored name that is free in the folder; empty when a sender's name
    // is taken by another file.
    QString GeneratedName(const QString &folder, int number);
    void RunPostProcessing(int stored);

    bool AccountPathsUsable();
    void LogEscapedError(const QString &text);
    void DoAccountWork(int mode);
    void SetConnectionText(const QString &text);
    void TransferStep(int count);
    void TransferBegin(qint64 expected);
    void TransferWork(qint64 done);
    void TransferEnd();

    TdmMain &m_dmMain;
    TProgramSettings m_settings;
    QString m_iniFile;
    TResultsPane m_results;
    std::function<QDateTime()> m_clock;
    std::function<void(const QString &)> m_programLog;
    std::function<void(const QString &)> m_exceptionLog;
    std::unique_ptr<TConnectionDialer> m_dialer;
    int m_mailTimeout = 20;
    TTransferHooks m_transfer;

    TAccount m_current;
    bool m_background = false;
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_cancelAccount{false};
    std::atomic<bool> m_cancelAll{false};
    std::atomic<int> m_sentToday{0};
    std::atomic<int> m_sentTotal{0};
    std::atomic<int> m_receivedToday{0};
    std::atomic<int> m_receivedTotal{0};
    QString m_backgroundAccount;
    mutable QMutex m_stateMutex;
    QString m_nextCheckText;
    QString m_activeAccount = QStringLiteral("Geen");
    QString m_connectionText = QStringLiteral("Niet verbonden");
    std::vector<TAccount> m_statusAccounts;
    // Envelopes of sent messages that could neither move nor be renamed.
    QStringList m_sentNotMoved;
    std::unique_ptr<QThread> m_thread;
};

}  // namespace plonix::edimail
