#pragma once

// What a busy window decides without a widget: its marks (Ok pressed, asked
// to close), the job state that holds a close back, the job's cancel flag,
// the keys of its memo and the wait of a log line that needs the user.
//
// The job runs on the window thread and calls the step routines, which let
// pending events run; that is when the user's Esc, close or Ok reaches this
// object. The job then finds its own cancel flag set and stops. Waiting for
// Ok therefore runs a pump (the window's event processing) until the Ok mark
// or the closing mark is set.
//
// The cancel flag belongs to the job and must outlive the window; this
// object only sets it. Window thread only.

#include <functional>

// Job states of a busy worker.
inline constexpr int kJobStateIdle = 0;
// A step runs that must not be interrupted: the window refuses to close.
inline constexpr int kJobStateUninterruptible = 1;
inline constexpr int kJobStateDone = 3;

// What AddLogLines answers.
inline constexpr int kLogNotShown = 0;
inline constexpr int kLogAdded = 1;
inline constexpr int kLogWindowClosing = 3;

enum class TBusyKey { Escape, Enter, Other };

class TBusyJobControl {
public:
    explicit TBusyJobControl(bool *cancelFlag = nullptr) : m_cancelFlag(cancelFlag) {}

    bool HasCancelFlag() const { return m_cancelFlag != nullptr; }
    // Sets the job's flag, when there is one.
    void SetCancelFlag();

    int JobState() const { return m_jobState; }
    void SetJobState(int state) { m_jobState = state; }

    bool OkMark() const { return m_ok; }
    void SetOkMark(bool set) { m_ok = set; }
    bool Closing() const { return m_closing; }
    void SetClosing() { m_closing = true; }

    void SetWriteLogOnClose(bool write) { m_writeOnClose = write; }
    bool WriteLogOnClose() const { return m_writeOnClose; }

    // The window asks whether it may close. The closing mark is set in any
    // case; while the job state is kJobStateUninterruptible the answer is
    // no. Otherwise the log is written when asked for (writeLog), the Ok
    // mark is set so that a waiting log line returns, the job's cancel flag
    // is set, and the answer is yes.
    bool CloseQuery(const std::function<void()> &writeLog);

    // The memo's keys: Esc closes when there is a cancel flag (`close` is
    // then true) and is always consumed; Enter while Ok shows sets the Ok
    // mark and is not consumed; other keys are not consumed.
    struct TKeyResult {
        bool consumed = false;
        bool close = false;
    };
    TKeyResult KeyDown(TBusyKey key, bool okShowing);

    // Waits for the user after a log line of kind 2 or more: clears the Ok
    // mark and runs `pump` until the Ok mark or the closing mark is set.
    // kLogWindowClosing when the window is closing, else kLogAdded.
    int WaitForOk(const std::function<void()> &pump);

private:
    bool *m_cancelFlag;
    int m_jobState = kJobStateIdle;
    bool m_ok = false;
    bool m_closing = false;
    bool m_writeOnClose = false;
};
