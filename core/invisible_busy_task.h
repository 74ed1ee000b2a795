#pragma once

// The busy worker of unattended jobs (TInvisibleBzg) and the report routine
// of jobs (ReportMessage).
//
// The periodic message processing and a few other jobs need what a busy
// worker gives (a status text, a log, a cancel flag) without a window
// popping up on every timer tick. TInvisibleBzg collects the job's log lines,
// each stamped with the workstation number, date and time like the
// processing log, and writes them to the job's log file. Kinds 1 to 10 show
// nothing; kinds 11 to 20 show the busy display of the interaction service
// (interaction.h) with "Bezig met " and the message.
//
// The log is kept in two parts, as a window's log would: the log lines and an
// overflow list that takes the oldest 20 lines whenever the log is full
// (LogCapacity). No line is ever lost: the file receives the overflow lines
// first, then the log lines, in their order. The overflow lines wait in a
// temporary file of their own until the log is written or cleared (in memory
// only when no such file can be made), so that a long job's log costs no
// more memory than its capacity.
//
// This is the logic of the worker; the job window that carries it (its Ok and
// Esc buttons, its keys) belongs to the window framework, which calls OkClick
// and CloseQuery. The log is never shown here, so AddLogLines answers 0 and
// ReportMessage shows or logs what needs attention.
//
// Window thread only.

#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <memory>

// What ReportMessage hands a job's busy worker.
class TBusyWorkerLog {
public:
    virtual ~TBusyWorkerLog() = default;
    // Appends lines [0, lastIndex] to the log; above 0 when the worker took
    // care of them (a visible log), 0 when the caller must.
    virtual int AddLogLines(const QStringList &lines, int lastIndex, int severity) = 0;
    // A progress worker shows a level-0 text as its status text.
    virtual bool ShowsStatusTexts() const { return false; }
    virtual void ShowStatusText(const QString &) {}
};

class TInvisibleBzg : public TBusyWorkerLog {
public:
    // Kind 1 to 10 hidden, 11 to 20 shown (the display gets kind - 10).
    // `cancelFlag`, when given, is set when the job's window closes.
    TInvisibleBzg(const QString &message, int kind, bool *cancelFlag = nullptr);
    ~TInvisibleBzg() override;
    TInvisibleBzg(const TInvisibleBzg &) = delete;
    TInvisibleBzg &operator=(const TInvisibleBzg &) = delete;

    int Kind() const { return m_kind; }
    int BaseKind() const { return m_kind > 10 ? m_kind - 10 : m_kind; }
    bool IsShown() const { return m_kind > 10; }
    // ". . ." for a blank message, else "Bezig met " + message.
    QString HeaderText() const { return m_headerText; }

    // Sets the header text and, for a shown kind, the busy display.
    void Start(const QString &message);
    // The size of the log a window would give it; the log stays hidden.
    void ShowLog(int characters, int lines);
    void HideLog() {}
    int AddLogLines(const QStringList &lines, int lastIndex, int severity) override;

    // The file the log goes to; with `writeOnClose` it is written when the
    // job's window closes. A relative name lies beside the program.
    void SetLogFile(const QString &fileName, bool writeOnClose);
    QString LogFileName() const { return m_logFileName; }
    // Appends the log to the file (a non-blank name replaces the stored one):
    // an empty line first when the file existed and there are lines, then
    // the overflow and the log lines, runs of empty lines written as one.
    // False with no file name or when writing failed; `clearAfterwards`
    // empties the log in either case.
    bool WriteLogFile(const QString &fileName, bool clearAfterwards);

    // The log line of a text: the workstation number right-aligned in three,
    // a blank, date and time, a blank, the text.
    static QString LogLine(const QString &text);

    const QStringList &LogLines() const { return m_log; }
    // The overflow lines kept in memory (those that could not wait in the
    // temporary file); OverflowLineCount counts all of them.
    const QStringList &OverflowLines() const { return m_overflow; }
    qint64 OverflowLineCount() const { return m_spilledLines + m_overflow.size(); }
    int LogCapacity() const { return m_capacity; }
    // At least 21 lines.
    void SetLogCapacity(int lines);

    // ---- what the job window calls ----
    void OkClick() { m_continue = true; }
    bool ContinueFlag() const { return m_continue; }
    void SetCloseLock(bool locked) { m_closeLock = locked; }
    bool Closing() const { return m_closing; }
    // The window asks to close: false while the close lock is set; else the
    // log is written when asked for, the caller's cancel flag is set when the
    // maker is a worker's window, and true.
    bool CloseQuery(bool makerIsWorkerWindow);

private:
    int m_kind;
    bool *m_cancelFlag;
    QString m_headerText;
    // Moves the oldest lines of the log to the overflow.
    void Overflow(const QStringList &lines);
    // Empties the log and the overflow.
    void ClearLog();

    QStringList m_log;
    QStringList m_overflow;
    std::unique_ptr<QTemporaryFile> m_spill;
    qint64 m_spilledLines = 0;
    int m_capacity = 32000;
    QString m_logFileName;
    bool m_writeOnClose = false;
    bool m_continue = false;
    bool m_closing = false;
    bool m_closeLock = false;
    bool m_displayStarted = false;
};

// Reports a job's message. Levels: 0 a status text, 1 a notice, 2 a log line
// only, 3 an error, 4 an error in the field colours. A busy worker takes the
// text first; what it does not take is, for levels 3 and 4 with package
// switch 10 "J", entered in the message log and written to the log file, and
// otherwise (levels 1, 3, 4) shown as a warning for 5 seconds (level 1) or 10
// (levels 3, 4). Levels 0 and 2 nobody took are dropped. True when handled.
bool ReportMessage(int level, const QString &text, TBusyWorkerLog *job = nullptr);
