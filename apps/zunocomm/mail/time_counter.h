#pragma once

// TTimeCounter bounds a wait in whole seconds: Start sets Remaining to
// TimeOut and ticks once a second; at 0 TimedOut is set (and stays set until
// its owner clears it). Ticks arrive through the event loop, so a time-out
// is only seen by code that runs the loop while it waits; OnTick lets that
// code wake up for each tick.

#include <QObject>
#include <QTimer>

#include <functional>

class TTimeCounter : public QObject {
public:
    explicit TTimeCounter(QObject *parent = nullptr);

    int TimeOut() const { return m_timeOut; }
    void SetTimeOut(int seconds) { m_timeOut = seconds; }
    int Remaining() const { return m_remaining; }
    bool TimedOut() const { return m_timedOut; }
    void ClearTimedOut() { m_timedOut = false; }

    void Start();
    void Stop();
    bool Active() const { return m_timer.isActive(); }

    std::function<void()> OnTick;

private:
    void Tick();

    int m_timeOut = 60;
    int m_remaining = 0;
    bool m_timedOut = false;
    QTimer m_timer;
};
