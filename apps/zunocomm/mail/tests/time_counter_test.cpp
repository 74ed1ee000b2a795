// The time counter and the numbered texts of the socket layer.

#include "apps/zunocomm/mail/mail_errors.h"
#include "apps/zunocomm/mail/time_counter.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cerrno>

#include <gtest/gtest.h>

// Checks the countdown in real time and the error texts as a table. The first test runs a
// two-second counter through the Qt event loop, then shows that Stop and a new Start leave the
// time-out mark standing until ClearTimedOut. The second compares message texts and errno
// translations with fixed answers.
TEST(TimeCounterTest, TicksDownAndKeepsItsMarkUntilCleared)
{
    TTimeCounter counter;
    EXPECT_EQ(counter.TimeOut(), 60);
    counter.SetTimeOut(2);
    int ticks = 0;
    counter.OnTick = [&] { ++ticks; };
    counter.Start();
    EXPECT_EQ(counter.Remaining(), 2);
    QElapsedTimer clock;
    clock.start();
    // Ticks arrive only while events are processed, so the wait has to pump them; the clock is
    // checked between passes and ends the loop after 10 seconds.
    while (!counter.TimedOut() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_TRUE(counter.TimedOut());
    EXPECT_EQ(ticks, 2);
    // Two ticks take about 2 seconds; the lower bound leaves room for timer tolerance and for the
    // clock starting after the counter.
    EXPECT_GE(clock.elapsed(), 1500);
    counter.Stop();
    EXPECT_TRUE(counter.TimedOut());
    // Start reloads the remaining seconds but does not touch the mark, so a caller that reuses a
    // counter must clear it first.
    counter.Start();
    EXPECT_TRUE(counter.TimedOut());
    counter.ClearTimedOut();
    EXPECT_FALSE(counter.TimedOut());
    counter.Stop();
}

TEST(TimeCounterTest, SocketTextsByNumber)
{
    struct Case {
        int number;
        const char *text;
    };
    // The 57xxx texts stand bare, the socket numbers carry theirs in brackets, and an unlisted
    // number falls back to "Error #" plus the number.
    const Case cases[] = {{57000, "Operation timed out"},
                          {57002, "Server property is required"},
                          {57008, "You have to connect to the server first"},
                          {10054, "[10054] Connection reset by peer"},
                          {10060, "[10060] Connection timed out"},
                          {10061, "[10061] Connection refused"},
                          {10065, "[10065] No Route to Host"},
                          {10093, "[10093] Successful WSAStartup() not yet performed"},
                          {11001, "[11001] Host not found"},
                          {10000, "[0] No Error"},
                          {12345, "Error #12345"}};
    for (const Case &c : cases)
        EXPECT_EQ(SocketErrorText(c.number), QString::fromLatin1(c.text)) << c.number;
    EXPECT_EQ(WinsockNumberForErrno(ECONNREFUSED), 10061);
    EXPECT_EQ(WinsockNumberForErrno(ECONNRESET), 10054);
    EXPECT_EQ(WinsockNumberForErrno(EHOSTUNREACH), 10065);
}
