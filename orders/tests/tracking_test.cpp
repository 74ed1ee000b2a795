#include "orders/tracking.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

TEST(TrackingRules, LetterStickerAndCartTexts)
{
    struct LetterCase {
        const char *kind, *status, *sent, *previous, *expected;
    };
    const std::vector<LetterCase> letters = {
        {"L", " ", "A", "X", ""}, {"L", "A", " ", "X", "A"}, {"L", "A", "V", "X", "V"},
        {"D", "A", "V", "K", "K"}, {"P", "K", "", "", "K"}};
    for (const LetterCase &c : letters) {
        EXPECT_EQ(TrackLetterStatus(S(c.kind), S(c.status), S(c.sent), S(c.previous)), S(c.expected))
            << c.kind << c.status << c.sent;
    }
    EXPECT_EQ(TrackStickerStatus(500, 500), S("A"));
    EXPECT_EQ(TrackStickerStatus(200, 500), S("I"));
    EXPECT_EQ(TrackStickerStatus(0, 500), S(""));
    EXPECT_EQ(TrackStickerStatus(0.004, 500), S(""));
    EXPECT_EQ(TrackCartTypeText(S("002")), S("DC "));
    EXPECT_EQ(TrackCartTypeText(S("999")), S("???"));
    EXPECT_EQ(TrackCartTypeText(S("007")), S(""));
}

TEST(TrackingRules, TripColoursAndTexts)
{
    EXPECT_EQ(TrackTripColourCode(0, 50), S("O"));
    EXPECT_EQ(TrackTripColourCode(10, 10.00005), S("B"));
    EXPECT_EQ(TrackTripColourCode(10, 11), S("R"));
    EXPECT_EQ(TrackTripColourCode(10, 9), S("G"));
    EXPECT_EQ(TrackColourValue(S("O")), 0x0070E9u);
    EXPECT_EQ(TrackColourValue(S("Z")), 0u);
    EXPECT_EQ(TrackColourValue(S("q")), 0u);
    EXPECT_EQ(TrackTripText(S("7:30"), S("JANSEN"), S(" ")),
              S("                Vertrektijd: 7:30     Transporteur: JANSEN"));
    EXPECT_EQ(TrackTripText(S("7:30"), S("JANSEN"), S("koel")),
              S("                Vertrektijd: 7:30     Transporteur: JANSEN  (koel)"));
    EXPECT_EQ(TrackInfoText(S(" "), S("  1"), 1, 2, S("")), S(""));
    EXPECT_EQ(TrackInfoText(S("01-02-26"), S("   "), 1, 2, S("")), S("Geen Rit opgegeven bij deze partij."));
    EXPECT_EQ(TrackInfoText(S("01-02-26"), S("  1"), 5.7081, 12, S("|t")),
              S("Rit:   1    Opgegeven belading: 5.71    Maximale belading:          12.00|t"));
    EXPECT_EQ(TrackInfoText(S("01-02-26"), S("  1"), 3, 0, S("")),
              S("Rit:   1    Opgegeven belading: 3.00    Geen maximale belading opgegeven."));
    EXPECT_EQ(TrackOverloadWarning(S("  2"), 12.25, 10),
              S("Door deze regel bij rit:   2 in te delen, raakt deze rit overbeladen (met:2.3) karren!"));
    EXPECT_EQ(TrackCapRemark(299), S(""));
    EXPECT_EQ(TrackCapRemark(300), S("Niet alle regels zijn ingelezen! Het inlezen is gestopt na 300 regels."));
}

// Trips in memory; items locked by another workstation refuse the lock.
class TrackTripLoadsTest : public ::testing::Test {
protected:
    TTrackTripServices Services()
    {
        TTrackTripServices services;
        services.load = [this](const QString &d, const QString &t) { return m_loads[d + t]; };
        services.limit = [this](const QString &d, const QString &t) { return m_limits[d + t]; };
        services.setLoad = [this](const QString &d, const QString &t, double load) {
            m_written[d + t] = load;
            return m_writeOk;
        };
        services.lock = [this](const QString &item, bool take) {
            if (!take) {
                m_held.erase(item);
                return true;
            }
            if (m_foreign.count(item) != 0) {
                return false;
            }
            m_held.insert(item);
            return true;
        };
        return services;
    }
    std::map<QString, double> m_loads {{S("20260301  1"), 10.0}, {S("20260301  2"), 4.0}};
    std::map<QString, double> m_limits {{S("20260301  1"), 12.0}, {S("20260301  2"), 8.0}};
    std::map<QString, double> m_written;
    std::set<QString> m_held;
    std::set<QString> m_foreign;
    bool m_writeOk = true;
};

TEST_F(TrackTripLoadsTest, MoveChangesBothLoadsAndSaveWritesOnlyLockedTrips)
{
    const QString d = S("20260301");
    m_limits[S("20260301  2")] = 10;
    TTrackTripLoads loads(Services());
    loads.Remember(d, S("  3"), 5, 1);
    QString warning;
    ASSERT_EQ(loads.Move(d, S("  1"), S("  2"), 3, S("001"), &warning), TTrackTripLoads::MoveResult::Moved);
    EXPECT_NEAR(loads.Load(d, S("  1")), 10 - 3 * 1.9027, 1e-9);
    EXPECT_NEAR(loads.Load(d, S("  2")), 4 + 3 * 1.9027, 1e-9);
    EXPECT_TRUE(warning.isEmpty());
    EXPECT_TRUE(m_written.empty()); // only on save
    // A second move from the same held trip keeps the first change.
    m_loads[S("20260301  1")] = 99; // the stored value is no longer read
    ASSERT_EQ(loads.Move(d, S("  1"), S("  2"), 1, S("002"), &warning), TTrackTripLoads::MoveResult::Moved);
    EXPECT_NEAR(loads.Load(d, S("  1")), 10 - 3 * 1.9027 - 1, 1e-9);
    EXPECT_EQ(warning, S("Door deze regel bij rit:   2 in te delen, raakt deze rit overbeladen (met:0.7) karren!"));
    EXPECT_EQ(m_held.size(), 2u);
    EXPECT_TRUE(loads.Save());
    EXPECT_EQ(m_written.size(), 2u); // not trip 3, only remembered
    EXPECT_NEAR(m_written[S("20260301  2")], 4 + 3 * 1.9027 + 1, 1e-9);
    EXPECT_TRUE(m_held.empty());
}

TEST_F(TrackTripLoadsTest, RefusedMoveChangesNothing)
{
    const QString d = S("20260301");
    struct Case {
        const char *oldTrip, *newTrip, *foreign;
        TTrackTripLoads::MoveResult result;
    };
    const std::vector<Case> cases = {
        {"  1", "  2", "RIT:20260301  2", TTrackTripLoads::MoveResult::NewTripLocked},
        {"  1", "  2", "RIT:20260301  1", TTrackTripLoads::MoveResult::OldTripLocked},
        {"   ", "  2", "RIT:20260301  2", TTrackTripLoads::MoveResult::NewTripLocked},
    };
    for (const Case &c : cases) {
        m_foreign = {S(c.foreign)};
        m_held.clear();
        TTrackTripLoads loads(Services());
        loads.Remember(d, S("  1"), 12, 10);
        loads.Remember(d, S("  2"), 8, 4);
        QString warning = S("x");
        EXPECT_EQ(loads.Move(d, S(c.oldTrip), S(c.newTrip), 3, S("001"), &warning), c.result) << c.foreign;
        EXPECT_DOUBLE_EQ(loads.Load(d, S("  1")), 10);
        EXPECT_DOUBLE_EQ(loads.Load(d, S("  2")), 4);
        EXPECT_TRUE(m_held.empty()) << c.foreign; // the lock taken for the move is given back
        EXPECT_TRUE(warning.isEmpty());
        EXPECT_TRUE(loads.Save());
        EXPECT_TRUE(m_written.empty());
    }
}

TEST_F(TrackTripLoadsTest, LimitZeroNeverWarnsAndAFailedWriteKeepsTheLocksForTheNextSave)
{
    const QString d = S("20260301");
    m_limits[S("20260301  2")] = 0;
    m_writeOk = false;
    TTrackTripLoads loads(Services());
    QString warning;
    ASSERT_EQ(loads.Move(d, S("   "), S("  2"), 30, S("004"), &warning), TTrackTripLoads::MoveResult::Moved);
    EXPECT_TRUE(warning.isEmpty());
    EXPECT_DOUBLE_EQ(loads.Load(d, S("  2")), 34);
    EXPECT_FALSE(loads.Save());
    EXPECT_EQ(m_held, (std::set<QString> { S("RIT:20260301  2") }));
    EXPECT_TRUE(loads.HoldsLock(d, S("  2")));
    // The second save writes the load it could not write before.
    m_writeOk = true;
    m_written.clear();
    EXPECT_TRUE(loads.Save());
    EXPECT_DOUBLE_EQ(m_written[S("20260301  2")], 34);
    EXPECT_TRUE(m_held.empty());
}

TEST_F(TrackTripLoadsTest, AWindowClosedAfterAFailedSaveGivesItsLocksBack)
{
    m_writeOk = false;
    {
        TTrackTripLoads loads(Services());
        QString warning;
        ASSERT_EQ(loads.Move(S("20260301"), S("  1"), S("  2"), 1, S("002"), &warning),
            TTrackTripLoads::MoveResult::Moved);
        EXPECT_FALSE(loads.Save());
        EXPECT_EQ(m_held.size(), 2u);
    }
    EXPECT_TRUE(m_held.empty());
}

class FakeTimer : public TTrackTimer {
public:
    void Start(int milliseconds, std::function<void()> tick) override
    {
        interval = milliseconds;
        onTick = std::move(tick);
        active = true;
    }
    void Stop() override { active = false; }
    bool Active() const override { return active; }
    int interval = 0;
    bool active = false;
    std::function<void()> onTick;
};

TEST(TrackRefresh, TicksRefreshOnlyWhenAllowedAndPauseRestores)
{
    auto owned = std::make_unique<FakeTimer>();
    FakeTimer *timer = owned.get();
    bool modified = false;
    bool allowed = true;
    int refreshes = 0;
    TTrackRefresh refresh(std::move(owned), true, [&] { return modified; }, [&] { return allowed; },
                          [&] { ++refreshes; });
    ASSERT_TRUE(timer->active);
    EXPECT_EQ(timer->interval, 60000);
    timer->onTick();
    modified = true;
    timer->onTick();
    modified = false;
    allowed = false;
    timer->onTick();
    EXPECT_EQ(refreshes, 1);
    refresh.Pause();
    EXPECT_FALSE(refresh.Running());
    refresh.Resume();
    EXPECT_TRUE(refresh.Running());

    auto off = std::make_unique<FakeTimer>();
    FakeTimer *offTimer = off.get();
    TTrackRefresh disabled(std::move(off), false, [] { return false; }, [] { return true; }, [] {});
    EXPECT_FALSE(offTimer->active);
    disabled.Pause();
    disabled.Resume();
    EXPECT_FALSE(offTimer->active); // set back as it was
}

} // namespace
