#pragma once

// The automatic connections of ZunoComm: the 5-second tick, the check that
// starts a session on the dial days inside the receive and send bands, the
// pause and resume of the automatic mode and the schedule text of the main
// window. The clock is injected, so that tests walk through a day.
//
// Window thread only; the caller's timer calls Tick every 5 seconds and
// keeps itself off while Tick runs (a session started here runs inside it).

#include "apps/zunocomm/comm_settings.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace zunocomm {

class TConnectionScheduler {
public:
    using Clock = std::function<QDateTime()>;
    // Reloads the schedule of the company (LoadConnectionSchedule).
    using Loader = std::function<bool(TConnectionSchedule &schedule, const QTime &now)>;
    // Runs one session: kind 3 (send, then receive), not interactive, automatic.
    using SessionRunner = std::function<void()>;
    // True when the send folder holds "*.EDI" or "*.TXT" files.
    using OutboxCheck = std::function<bool()>;

    TConnectionScheduler(Clock clock, Loader loader, SessionRunner session, OutboxCheck outbox);

    // The start-up values: no dial day, band times 0, intervals 30 seconds,
    // countdowns 0, last check 999.99.
    void ClearForStartUp();
    // One 5-second tick.
    void Tick();
    void CheckSchedule();
    // The pause clears the schedule; the resume reloads it.
    void PauseCommunication();
    void ResumeCommunication();
    bool Paused() const { return m_paused; }

    // The text of the main window's schedule label.
    QString ShowSchedule() const;

    TConnectionSchedule &Schedule() { return m_schedule; }
    const TConnectionSchedule &Schedule() const { return m_schedule; }

private:
    static double TimeValue(const QDateTime &moment);

    Clock m_clock;
    Loader m_loader;
    SessionRunner m_session;
    OutboxCheck m_outbox;
    TConnectionSchedule m_schedule;
    int m_reentry = 0;
    bool m_paused = false;
    QString m_text;
};

// "*.EDI" or "*.TXT" in the folder.
bool OutboxHasFiles(const QString &folder);

}  // namespace zunocomm
