/*
 * Counts down seconds on a repeating one-second QTimer: Start reloads the count, each timeout runs
 * Tick, and Stop halts the timer.
 */
#include "apps/zunocomm/mail/time_counter.h"

TTimeCounter::TTimeCounter(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(1000);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
}

void TTimeCounter::Start()
{
    m_remaining = m_timeOut;
    m_timer.start();
}

void TTimeCounter::Stop()
{
    m_timer.stop();
}

void TTimeCounter::Tick()
{
    --m_remaining;
    // The mark is set before OnTick runs, so the callback already sees the time-out on the last
    // tick.
    if (m_remaining <= 0)
        m_timedOut = true;
    if (OnTick)
        OnTick();
}
