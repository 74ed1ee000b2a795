#pragma once

// The weekly schedule of the interactive PlonixEDI: two time bands per day
// (SCHEDULES rows "SCHEDULE1" and "SCHEDULE2"); inside a band a full cycle
// runs when the band begins and then every band interval, while the
// program-wide switch INIT_AUTO_CHECK is on.
//
// This is the schedule's logic on an injected clock: the window drives it
// with its one-second clock (tmrTijdTimer) and its interval timer
// (tmrControleTimer, whose state and interval this object decides), and
// shows the texts it keeps. A band is in force from its start (included)
// to its end (excluded), on the days whose flag is on; a band whose end is
// not after its start never is. Window thread only.

#include "apps/plonixedi/settings_database.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace plonix::edimail {

class TWeeklySchedule {
public:
    struct THooks {
        std::function<TInits()> inits;
        std::function<TScheduleRow(int band)> band;
        // A cycle runs (the busy flag).
        std::function<bool()> busy;
        // Starts a cycle as "Ophalen & versturen" does.
        std::function<void()> startCycle;
        // The first tick of a new day (the day counters go back to 0).
        std::function<void()> dayChanged;
    };

    explicit TWeeklySchedule(THooks hooks);

    // 1 Sunday, 2 Monday, ... 7 Saturday.
    static int DayNumber(const QDate &date);
    // The band's values for a day; false (00:00, 00:00, 0) for a day outside
    // 1 to 7; false, the results unchanged, for a band other than 1 or 2.
    bool GetScheduleDay(int day, int band, QTime &from, QTime &until, int &interval);
    bool BandInForce(int band, const QDateTime &now);

    void tmrTijdTimer(const QDateTime &now);
    void tmrControleTimer(const QDateTime &now);
    void SetScheduleState(bool on, int interval);
    void UpdateScheduleDisplay(bool showNext, const QDateTime &now);
    void aStopExecute(const QDateTime &now);
    void aStartExecute(const QDateTime &now);

    bool settingsWindowOpen = false;

    // ---- what the window shows ----
    bool IntervalTimerActive() const { return m_timerActive; }
    int IntervalMilliseconds() const { return m_intervalMs; }
    bool Paused() const { return m_paused; }
    int CurrentInterval() const { return m_currentInterval; }
    const QString &Caption() const { return m_caption; }
    const QString &StatusHeader() const { return m_statusHeader; }
    // The text under the results header: "Volgende controle om: hh:nn:ss".
    const QString &NextCheckText() const { return m_nextCheckText; }
    const QString &BandLabel() const { return m_bandLabel; }
    const QString &FromLabel() const { return m_fromLabel; }
    const QString &UntilLabel() const { return m_untilLabel; }
    const QString &IntervalLabel() const { return m_intervalLabel; }

private:
    static int Minutes(int interval) { return interval <= 0 ? 5 : interval; }
    void ShowBand(int band, const QTime &from, const QTime &until, int interval);

    THooks m_hooks;
    bool m_paused = false;
    bool m_timerActive = false;
    int m_intervalMs = 5 * 60000;
    int m_currentInterval = 5;
    int m_ticks = 0;
    QDate m_lastDay;
    QString m_caption = QStringLiteral("PlonixEDI");
    QString m_statusHeader = QStringLiteral("Status");
    QString m_nextCheckText;
    QString m_bandLabel;
    QString m_fromLabel;
    QString m_untilLabel;
    QString m_intervalLabel;
};

}  // namespace plonix::edimail
