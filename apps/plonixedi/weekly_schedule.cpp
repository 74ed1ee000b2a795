/*
 * Decides when the interactive program runs its cycles by itself, and keeps the texts and timer
 * values its window shows. The clock handler starts a cycle on the first free tick inside a band
 * and switches the interval timer on; the interval handler then repeats the cycle until the clock
 * handler finds both bands over. Pausing and resuming go through the same two steps:
 * SetScheduleState settles caption and timer, UpdateScheduleDisplay the labels and next-check
 * text. They share m_paused, m_timerActive and m_currentInterval, so the flags must be set before
 * those steps are called.
 */
#include "apps/plonixedi/weekly_schedule.h"

namespace plonix::edimail {

TWeeklySchedule::TWeeklySchedule(THooks hooks) : m_hooks(std::move(hooks)) {}

int TWeeklySchedule::DayNumber(const QDate &date)
{
    // Qt counts Monday as 1 to Sunday as 7, so Sunday gives 7 % 7 + 1 = 1, Monday 2 and Saturday
    // 7.
    return date.dayOfWeek() % 7 + 1;
}

bool TWeeklySchedule::GetScheduleDay(int day, int band, QTime &from, QTime &until, int &interval)
{
    if (band != 1 && band != 2)
        return false;
    if (day < 1 || day > 7) {
        from = QTime(0, 0);
        until = QTime(0, 0);
        interval = 0;
        return false;
    }
    const TScheduleRow row = m_hooks.band ? m_hooks.band(band) : TScheduleRow();
    // Day numbers start at 1 and the array at 0, so Sunday is days[0]. The times and interval are
    // filled in even when the day's flag is off; only the return value tells that the day doesn't
    // count.
    const TScheduleDay &d = row.days[day - 1];
    from = d.from;
    until = d.until;
    interval = d.interval;
    return d.check;
}

bool TWeeklySchedule::BandInForce(int band, const QDateTime &now)
{
    QTime from;
    QTime until;
    int interval = 0;
    const QTime t = now.time();
    // With 08:00 to 17:00, 08:00:00 is inside and 17:00:00 is not. A band of 22:00 to 02:00
    // matches no time, because nothing is both at or after 22:00 and before 02:00.
    return GetScheduleDay(DayNumber(now.date()), band, from, until, interval) && from <= t && until > t;
}

void TWeeklySchedule::ShowBand(int band, const QTime &from, const QTime &until, int interval)
{
    m_bandLabel = band > 0 ? QString::number(band) : QString();
    m_fromLabel = from.toString(QStringLiteral("hh:mm"));
    m_untilLabel = until.toString(QStringLiteral("hh:mm"));
    m_intervalLabel = QStringLiteral("%1 min.").arg(interval);
    // Band 0 stands for no band and stores interval 0 here; Minutes turns that into 5 when the
    // value is used later.
    m_currentInterval = interval;
}

void TWeeklySchedule::tmrTijdTimer(const QDateTime &now)
{
    // On the very first tick m_lastDay is still invalid, so starting the program doesn't count as
    // a new day.
    if (m_lastDay.isValid() && now.date() != m_lastDay && m_hooks.dayChanged)
        m_hooks.dayChanged();
    m_lastDay = now.date();
    // Refreshes the band labels on every 60th tick, also while paused; false leaves the next-check
    // text as it was.
    if (++m_ticks % 60 == 0)
        UpdateScheduleDisplay(false, now);
    const bool autoCheck = m_hooks.inits && m_hooks.inits().INIT_AUTO_CHECK;
    const bool busy = m_hooks.busy && m_hooks.busy();
    // With the timer running or paused, the one thing left to decide is whether the bands have
    // ended. A busy cycle or an open settings window puts that off to a later tick, and a pause
    // holds it until aStartExecute.
    if (m_timerActive || m_paused) {
        if (autoCheck && !settingsWindowOpen && !busy && !m_paused && !BandInForce(1, now) && !BandInForce(2, now)) {
            SetScheduleState(false, m_currentInterval);
            UpdateScheduleDisplay(true, now);
        }
        return;
    }
    if (!autoCheck || settingsWindowOpen || busy)
        return;
    int found = 0;
    QTime from(0, 0);
    QTime until(0, 0);
    int interval = 0;
    for (int band = 1; band <= 2; ++band) {
        // The test is for being inside the band, not for its exact start, so a program opened at
        // 10:00 in a band from 08:00 begins at once.
        if (!BandInForce(band, now))
            continue;
        found = band;
        GetScheduleDay(DayNumber(now.date()), band, from, until, interval);
        SetScheduleState(true, interval);
        UpdateScheduleDisplay(true, now);
        if (m_hooks.startCycle)
            m_hooks.startCycle();
    }
    if (found == 0) {
        from = QTime(0, 0);
        until = QTime(0, 0);
        interval = 0;
    } else {
        GetScheduleDay(DayNumber(now.date()), found, from, until, interval);
    }
    ShowBand(found, from, until, interval);
}

void TWeeklySchedule::tmrControleTimer(const QDateTime &now)
{
    UpdateScheduleDisplay(true, now);
    // A round that falls due during a running cycle is skipped, not queued; the next timeout tries
    // again.
    if (!(m_hooks.busy && m_hooks.busy()) && m_hooks.startCycle)
        m_hooks.startCycle();
}

void TWeeklySchedule::SetScheduleState(bool on, int interval)
{
    const bool autoCheck = m_hooks.inits && m_hooks.inits().INIT_AUTO_CHECK;
    if (on && autoCheck) {
        m_timerActive = false;
        // An interval of 15 gives 900000 ms; 0 or less counts as 5 minutes, 300000 ms. It is
        // stored during a pause too, though the timer then stays off.
        m_intervalMs = Minutes(interval) * 60000;
        if (m_paused) {
            m_caption = QStringLiteral("PlonixEDI (Inbelrooster gepauzeerd)");
            m_statusHeader = QStringLiteral("Status: Gepauzeerd");
        } else {
            m_caption = QStringLiteral("PlonixEDI (Inbelrooster actief)");
            m_statusHeader = QStringLiteral("Status: actief");
            m_timerActive = true;
        }
        return;
    }
    m_caption = QStringLiteral("PlonixEDI");
    m_statusHeader = QStringLiteral("Status");
    m_timerActive = false;
}

void TWeeklySchedule::UpdateScheduleDisplay(bool showNext, const QDateTime &now)
{
    if (!(m_hooks.inits && m_hooks.inits().INIT_AUTO_CHECK)) {
        m_bandLabel.clear();
        m_fromLabel.clear();
        m_untilLabel.clear();
        m_intervalLabel.clear();
        m_currentInterval = 5;
        if (showNext)
            m_nextCheckText.clear();
        return;
    }
    const int day = DayNumber(now.date());
    const QTime t = now.time();
    int shown = 0;
    QDateTime next;
    QTime from;
    QTime until;
    int interval = 0;
    const bool on1 = GetScheduleDay(day, 1, from, until, interval);
    if (on1 && from <= t && until > t) {
        shown = 1;
        next = now.addSecs(qint64(Minutes(interval)) * 60);
    } else if (on1 && t < from) {
        next = QDateTime(now.date(), from);
    }
    // Band 2 is looked at only when band 1 isn't in force, so band 1 is the one shown where they
    // overlap.
    if (shown == 0) {
        QTime from2;
        QTime until2;
        int interval2 = 0;
        if (GetScheduleDay(day, 2, from2, until2, interval2)) {
            if (from2 <= t && until2 > t) {
                shown = 2;
                next = now.addSecs(qint64(Minutes(interval2)) * 60);
            } else if (t < from2) {
                next = QDateTime(now.date(), from2);
            }
        }
    }
    if (!next.isValid()) {
        for (int ahead = 1; ahead <= 8 && !next.isValid(); ++ahead) {
            const QDate date = now.date().addDays(ahead);
            QTime f;
            QTime u;
            int i = 0;
            if (GetScheduleDay(DayNumber(date), 1, f, u, i) || GetScheduleDay(DayNumber(date), 2, f, u, i))
                next = QDateTime(date, f);
        }
    }
    if (shown == 0) {
        from = QTime(0, 0);
        until = QTime(0, 0);
        interval = 0;
    } else {
        GetScheduleDay(day, shown, from, until, interval);
    }
    ShowBand(shown, from, until, interval);
    if (showNext) {
        // A next check past the end of the band is not announced: with an end of 17:00 and 15
        // minutes, 16:40 shows 16:55:00, but at 16:50 the result 17:05 clears the text.
        if (m_paused || !next.isValid() || next > QDateTime(now.date(), until))
            m_nextCheckText.clear();
        else
            m_nextCheckText = QStringLiteral("Volgende controle om: ") + next.toString(QStringLiteral("hh:mm:ss"));
    }
}

void TWeeklySchedule::aStopExecute(const QDateTime &now)
{
    // Must come before SetScheduleState, which reads it to choose the paused caption and keep the
    // timer off.
    m_paused = true;
    m_timerActive = false;
    SetScheduleState(m_hooks.inits && m_hooks.inits().INIT_AUTO_CHECK, m_currentInterval);
    UpdateScheduleDisplay(true, now);
}

void TWeeklySchedule::aStartExecute(const QDateTime &now)
{
    m_paused = false;
    m_timerActive = true;
    // Turns the timer on even outside a band; a following clock tick then turns it off again once
    // no cycle runs and the settings window is closed.
    SetScheduleState(m_hooks.inits && m_hooks.inits().INIT_AUTO_CHECK, m_currentInterval);
    UpdateScheduleDisplay(true, now);
}

}  // namespace plonix::edimail
