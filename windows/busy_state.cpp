/*
 * Links a job to its window through shared marks. Handlers that run inside the pump set m_ok or
 * m_closing, and the loop in WaitForOk sees them at its next test.
 */
#include "windows/busy_state.h"

void TBusyJobControl::SetCancelFlag()
{
    if (m_cancelFlag)
        *m_cancelFlag = true;
}

bool TBusyJobControl::CloseQuery(const std::function<void()> &writeLog)
{
    m_closing = true;
    // The closing mark stays set after a refusal, so WaitForOk then returns kLogWindowClosing even
    // though the window remains open.
    if (m_jobState == kJobStateUninterruptible)
        return false;
    if (m_writeOnClose && writeLog)
        writeLog();
    m_ok = true;
    SetCancelFlag();
    return true;
}

TBusyJobControl::TKeyResult TBusyJobControl::KeyDown(TBusyKey key, bool okShowing)
{
    TKeyResult result;
    switch (key) {
    case TBusyKey::Escape:
        result.consumed = true;
        result.close = HasCancelFlag();
        break;
    case TBusyKey::Enter:
        if (okShowing)
            m_ok = true;
        break;
    case TBusyKey::Other:
        break;
    }
    return result;
}

int TBusyJobControl::WaitForOk(const std::function<void()> &pump)
{
    m_ok = false;
    while (!m_ok && !m_closing)
        pump();
    return m_closing ? kLogWindowClosing : kLogAdded;
}
