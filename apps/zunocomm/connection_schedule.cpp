/*
 * Decides when an automatic connection starts. Each tick lowers two countdowns, band 0 for
 * receiving and band 1 for sending; one that runs out leads to a check, which reloads the schedule
 * when the clock has gone back and then starts at most one session if day and band allow it. Times
 * are decimals with the minutes as hundredths, so 18:30 is 18.30. Ticks, checks, pause and label
 * text share one schedule; clock, loader, session and outbox check come from the caller.
 */
#include "apps/zunocomm/connection_schedule.h"

#include <QDir>

#include <cmath>

namespace zunocomm {

namespace {

// Hours right-aligned in 2, "." and 2 decimals; a zero time five spaces.
QString FixedBlankZero(double value)
{
    if (std::fabs(value) < 0.005)
        return QStringLiteral("     ");
    // 8.3 gives " 8.30"; the fixed width lets ShowSchedule cut out hours and minutes by position.
    return QString::number(value, 'f', 2).rightJustified(5, QLatin1Char(' '));
}

QString IntervalText(double displayInterval)
{
    // Hundredths count as minutes: 0.90 is 90 minutes and shows as " 1:30".
    const int minutes = int(std::lround(displayInterval * 100));
    const int rest = minutes % 60;
    const QString restText = rest == 0 ? QStringLiteral("00") : rest < 10 ? QStringLiteral("0") + QString::number(rest)
                                                                           : QString::number(rest);
    return QString::number(minutes / 60).rightJustified(2, QLatin1Char(' ')) + QLatin1Char(':') + restText;
}

bool Within(const TScheduleBand &band, double now)
{
    // Compared in whole minutes: 18.00 read from "18:00" must equal 18:00.
    const auto minutes = [](double value) { return std::lround(value * 100); };
    return minutes(band.from) <= minutes(now) && minutes(now) <= minutes(band.until);
}

}  // namespace

TConnectionScheduler::TConnectionScheduler(Clock clock, Loader loader, SessionRunner session, OutboxCheck outbox)
    : m_clock(std::move(clock)), m_loader(std::move(loader)), m_session(std::move(session)), m_outbox(std::move(outbox))
{
    ClearForStartUp();
}

void TConnectionScheduler::ClearForStartUp()
{
    m_schedule = TConnectionSchedule();
    for (TScheduleBand &band : m_schedule.bands)
        band.resetSeconds = 30;
    // Later than any time of day, so the first check finds the clock behind it and loads the
    // schedule.
    m_schedule.lastCheck = 999.99;
}

double TConnectionScheduler::TimeValue(const QDateTime &moment)
{
    return moment.time().hour() + moment.time().minute() / 100.0;
}

void TConnectionScheduler::Tick()
{
    TScheduleBand &receive = m_schedule.bands[0];
    TScheduleBand &send = m_schedule.bands[1];
    receive.countdown -= 5;
    send.countdown -= 5;
    // The check runs before the reset because it reads the countdowns to see which band is due. A
    // receive turn resets both, as its session also sends.
    if (receive.countdown <= 0) {
        CheckSchedule();
        receive.countdown = receive.resetSeconds;
        send.countdown = send.resetSeconds;
    } else if (send.countdown <= 0) {
        CheckSchedule();
        send.countdown = send.resetSeconds;
    }
}

void TConnectionScheduler::CheckSchedule()
{
    // A session runs inside this call; a check that comes in meanwhile returns at once, and the
    // guard lowers the counter on every way out.
    struct TGuard {
        int &counter;
        ~TGuard() { --counter; }
    } guard{++m_reentry};
    if (m_reentry != 1)
        return;
    const QDateTime moment = m_clock();
    const double now = TimeValue(moment);
    if (now < m_schedule.lastCheck) {
        if (m_loader)
            m_loader(m_schedule, moment.time());
        m_text = ShowSchedule();
    }
    // With the floor of 0.10, further checks before 00:10 find the clock behind it again and
    // reload the schedule each time.
    m_schedule.lastCheck = now < 0.10 ? 0.10 : now;
    const int day = moment.date().dayOfWeek() % 7;  // Sunday first
    if (!m_schedule.dialDays[std::size_t(day)])
        return;
    bool ran = false;
    if (m_schedule.bands[0].countdown <= 0 && Within(m_schedule.bands[0], now)) {
        m_session();
        ran = true;
    }
    if (!ran && m_schedule.bands[1].countdown <= 0 && Within(m_schedule.bands[1], now) && m_outbox && m_outbox())
        m_session();
}

void TConnectionScheduler::PauseCommunication()
{
    m_paused = true;
    // Carried over the reset because the next check compares the clock with it to decide on a
    // reload.
    const double lastCheck = m_schedule.lastCheck;
    m_schedule = TConnectionSchedule();
    m_schedule.lastCheck = lastCheck;
    m_text = QStringLiteral("Automatische verbinding is uitgeschakeld");
}

void TConnectionScheduler::ResumeCommunication()
{
    if (m_loader)
        m_loader(m_schedule, m_clock().time());
    m_text = ShowSchedule();
    m_paused = false;
}

QString TConnectionScheduler::ShowSchedule() const
{
    if (m_paused)
        return QStringLiteral("Automatische verbinding is uitgeschakeld");
    const int day = m_clock().date().dayOfWeek() % 7;
    if (!m_schedule.dialDays[std::size_t(day)])
        return QStringLiteral("Vandaag wordt er geen verbinding gemaakt");
    const TScheduleBand &receive = m_schedule.bands[0];
    const TScheduleBand &send = m_schedule.bands[1];
    // The label spans both bands: receiving 8.00 to 17.00 and sending 7.00 to 18.30 show as 7:00
    // to 18:30.
    double start = receive.from;
    if (send.from != 0 && send.from < start)
        start = send.from;
    double end = 23.59;
    if (receive.until != 0)
        end = receive.until;
    if (send.until != 0 && send.until > end)
        end = send.until;
    const QString from = FixedBlankZero(start);
    const QString until = FixedBlankZero(end);
    return QStringLiteral("Van: ") + from.mid(0, 2) + QLatin1Char(':') + from.mid(3, 2) + QStringLiteral(" tot: ") +
           until.mid(0, 2) + QLatin1Char(':') + until.mid(3, 2) + QStringLiteral("   (Intv. ontv.: ") +
           IntervalText(receive.interval) + QStringLiteral(") (Intv. verz.: ") + IntervalText(send.interval) +
           QLatin1Char(')');
}

bool OutboxHasFiles(const QString &folder)
{
    // An empty path would make QDir list the current folder.
    if (folder.trimmed().isEmpty())
        return false;
    return !QDir(folder)
                .entryList({QStringLiteral("*.EDI"), QStringLiteral("*.edi"), QStringLiteral("*.TXT"), QStringLiteral("*.txt")},
                           QDir::Files)
                .isEmpty();
}

}  // namespace zunocomm
