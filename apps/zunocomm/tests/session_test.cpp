#include "apps/zunocomm/connection_schedule.h"
#include "apps/zunocomm/ims_handler.h"
#include "apps/zunocomm/session_semaphore.h"
#include "apps/zunocomm/tests/zunocomm_test_support.h"

#include <QDir>
#include <QFile>

using namespace zunocomm;

namespace {

// A Wednesday: the dial days are indexed from Sunday.
const QDate kWednesday(2027, 12, 15);

TConnectionSchedule Bands(double receiveFrom, double receiveUntil, double receiveInterval, double sendFrom,
                          double sendUntil, double sendInterval)
{
    TConnectionSchedule s;
    s.dialDays.fill(true);
    s.bands[0] = {receiveFrom, receiveUntil, receiveInterval / 100, int(receiveInterval * 60), 0};
    s.bands[1] = {sendFrom, sendUntil, sendInterval / 100, int(sendInterval * 60), 0};
    s.lastCheck = 0.10;
    return s;
}

struct TSchedulerFixture {
    QDateTime now{kWednesday, QTime(12, 0)};
    int sessions = 0;
    int loads = 0;
    bool outboxFiles = false;
    TConnectionSchedule loaded;
    TConnectionScheduler scheduler{[this] { return now; },
                                   [this](TConnectionSchedule &s, const QTime &) {
                                       ++loads;
                                       s = loaded;
                                       return true;
                                   },
                                   [this] { ++sessions; }, [this] { return outboxFiles; }};
};

}  // namespace

TEST(ZunoCommSchedule, LabelOfTheExample)
{
    TSchedulerFixture f;
    ASSERT_EQ(kWednesday.dayOfWeek(), 3);
    f.scheduler.Schedule() = Bands(7.00, 18.00, 30, 6.30, 20.00, 90);
    EXPECT_EQ(f.scheduler.ShowSchedule(),
              QStringLiteral("Van:  6:30 tot: 20:00   (Intv. ontv.:  0:30) (Intv. verz.:  1:30)"));
    f.scheduler.Schedule().dialDays[3] = false;
    EXPECT_EQ(f.scheduler.ShowSchedule(), QStringLiteral("Vandaag wordt er geen verbinding gemaakt"));
    f.scheduler.PauseCommunication();
    EXPECT_EQ(f.scheduler.ShowSchedule(), QStringLiteral("Automatische verbinding is uitgeschakeld"));
}

TEST(ZunoCommSchedule, BandEndsAreIncludedAndTheSendBandNeedsFiles)
{
    struct Case {
        const char *name;
        TConnectionSchedule schedule;
        QTime time;
        bool outboxFiles;
        int sessions;
    };
    const Case cases[] = {
        {"18:00 with receive end 18.00", Bands(7.00, 18.00, 30, 0, 0, 0), QTime(18, 0), false, 1},
        {"18:01 after the receive band", Bands(7.00, 18.00, 30, 0, 0, 0), QTime(18, 1), false, 0},
        {"only a send band, empty folder", Bands(0, 0, 0, 6.00, 20.00, 10), QTime(12, 0), false, 0},
        {"only a send band, one *.TXT", Bands(0, 0, 0, 6.00, 20.00, 10), QTime(12, 0), true, 1},
    };
    for (const Case &c : cases) {
        TSchedulerFixture f;
        f.now = QDateTime(kWednesday, c.time);
        f.outboxFiles = c.outboxFiles;
        f.scheduler.Schedule() = c.schedule;
        f.scheduler.CheckSchedule();
        EXPECT_EQ(f.sessions, c.sessions) << c.name;
    }
}

TEST(ZunoCommSchedule, TicksReloadAfterStartUpAndRestartTheSendCountdown)
{
    TSchedulerFixture f;
    f.loaded = Bands(7.00, 18.00, 1, 6.00, 20.00, 10);
    f.loaded.bands[0].countdown = 0;
    f.scheduler.ClearForStartUp();
    // The first check after start-up loads the schedule (last check 999.99).
    f.scheduler.Tick();
    EXPECT_EQ(f.loads, 1);
    EXPECT_EQ(f.sessions, 1);
    EXPECT_EQ(f.scheduler.Schedule().bands[0].countdown, 60);
    EXPECT_EQ(f.scheduler.Schedule().bands[1].countdown, 600);
    // Eleven ticks: the receive countdown is not yet out.
    for (int i = 0; i < 11; ++i)
        f.scheduler.Tick();
    EXPECT_EQ(f.sessions, 1);
    f.scheduler.Tick();
    EXPECT_EQ(f.sessions, 2);
    EXPECT_EQ(f.scheduler.Schedule().bands[1].countdown, 600);
    EXPECT_EQ(f.loads, 1);
}

TEST_F(ZunoCommDataTest, SessionDuringAnotherIsRefusedAndAutomaticFailuresOnlyLogged)
{
    qputenv("PLONIX_LOCK_DIR", Path(QStringLiteral("locks")).toLocal8Bit());
    ASSERT_TRUE(SaveSettingsRecord(nullptr, QStringLiteral("1"), SettingsValues({})));
    TSemaphore semaphore(QStringLiteral("CSEMAPHORE"));
    TIMSHandler handler(semaphore, QStringLiteral("1"));
    QStringList log;
    handler.SetLog([&](const QString &line) { log << line; });
    // An automatic session holds the semaphore; "Verzenden" is refused.
    ASSERT_TRUE(semaphore.Wait(500));
    EXPECT_FALSE(handler.RunSession(TSessionKind::Send, true, false));
    ASSERT_EQ(m_interaction->Shown().size(), 1u);
    EXPECT_EQ(m_interaction->Shown()[0].text,
              QStringLiteral("Communicatie (nogmaals) niet mogelijk, doordat het programma nog bezig is met communicatie."));
    // The schedule's own attempt stays silent.
    EXPECT_FALSE(handler.RunSession(TSessionKind::Send, false, true));
    EXPECT_EQ(m_interaction->Shown().size(), 1u);
    semaphore.Release();
    // No sender address: an automatic session only logs, the user's gets the dialog.
    ASSERT_TRUE(handler.InitMailComponents());
    EXPECT_FALSE(handler.RunSession(TSessionKind::Send, false, true));
    EXPECT_EQ(m_interaction->Shown().size(), 1u);
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().contains(QStringLiteral("'E-mail adres' niet opgegeven")));
    EXPECT_FALSE(handler.RunSession(TSessionKind::Send, true, false));
    EXPECT_EQ(m_interaction->Shown().size(), 2u);
    // The semaphore is free again after each session.
    EXPECT_TRUE(semaphore.Wait(0));
    semaphore.Release();
    qunsetenv("PLONIX_LOCK_DIR");
}

TEST_F(ZunoCommDataTest, PasswordNeverInAFailureText)
{
    qputenv("PLONIX_LOCK_DIR", Path(QStringLiteral("locks")).toLocal8Bit());
    ASSERT_TRUE(SaveSettingsRecord(nullptr, QStringLiteral("1"),
                                   SettingsValues({{kInstelPop3Password, QStringLiteral("Tulp2027!")}})));
    TSemaphore semaphore(QStringLiteral("CSEMAPHORE"));
    TIMSHandler handler(semaphore, QStringLiteral("1"));
    QStringList log;
    handler.SetLog([&](const QString &line) { log << line; });
    ASSERT_TRUE(handler.InitMailComponents());
    EXPECT_EQ(handler.Pop().Password(), QStringLiteral("Tulp2027!"));
    handler.ReportFailure(QStringLiteral("De server retourneert een fout. Melding: -ERR PASS Tulp2027! onbekend"), true);
    ASSERT_EQ(log.size(), 1);
    EXPECT_FALSE(log[0].contains(QStringLiteral("Tulp2027!")));
    ASSERT_EQ(m_interaction->Shown().size(), 1u);
    EXPECT_FALSE(m_interaction->Shown()[0].text.contains(QStringLiteral("Tulp2027!")));
    qunsetenv("PLONIX_LOCK_DIR");
}
