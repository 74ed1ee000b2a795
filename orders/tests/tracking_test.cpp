/*
 * Checks the tracking rules without a database, in three groups. The first calls the plain
 * functions that turn statuses, loads and limits into letters, colours and texts. The second runs
 * TTrackTripLoads on services that work on maps in memory: a move locks the trips and changes
 * their loads in memory, a save writes them and releases the locks. The third drives TTrackRefresh
 * with a timer whose ticks the test fires by hand.
 */
#include "orders/tracking.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

TEST(TrackingRules, LetterStickerAndCartTexts)
{
    struct LetterCase {
        const char *kind, *status, *sent, *previous, *expected;
    };
    // A blank status gives nothing even when the sent status is filled; "V" as sent status goes
    // before "A". A "D" line takes the previous line's status, so "K" here, whatever its own says.
    const std::vector<LetterCase> letters = {
        {"L", " ", "A", "X", ""}, {"L", "A", " ", "X", "A"}, {"L", "A", "V", "X", "V"},
        {"D", "A", "V", "K", "K"}, {"P", "K", "", "", "K"}};
    for (const LetterCase &c : letters) {
        EXPECT_EQ(TrackLetterStatus(QString::fromUtf8(c.kind), QString::fromUtf8(c.status), QString::fromUtf8(c.sent), QString::fromUtf8(c.previous)), QString::fromUtf8(c.expected))
            << c.kind << c.status << c.sent;
    }
    EXPECT_EQ(TrackStickerStatus(500, 500), u"A"_s);
    EXPECT_EQ(TrackStickerStatus(200, 500), u"I"_s);
    EXPECT_EQ(TrackStickerStatus(0, 500), u""_s);
    // A remainder this small counts as nothing printed, not as a part.
    EXPECT_EQ(TrackStickerStatus(0.004, 500), u""_s);
    EXPECT_EQ(TrackCartTypeText(u"002"_s), u"DC "_s);
    EXPECT_EQ(TrackCartTypeText(u"999"_s), u"???"_s);
    EXPECT_EQ(TrackCartTypeText(u"007"_s), u""_s);
}

TEST(TrackingRules, TripColoursAndTexts)
{
    EXPECT_EQ(TrackTripColourCode(0, 50), u"O"_s);
    // Load and limit are compared with a small tolerance, so a rounding remainder such as 0.00005
    // still counts as exactly full and does not turn the trip red.
    EXPECT_EQ(TrackTripColourCode(10, 10.00005), u"B"_s);
    EXPECT_EQ(TrackTripColourCode(10, 11), u"R"_s);
    EXPECT_EQ(TrackTripColourCode(10, 9), u"G"_s);
    EXPECT_EQ(TrackColourValue(u"O"_s), 0x0070E9u);
    EXPECT_EQ(TrackColourValue(u"Z"_s), 0u);
    EXPECT_EQ(TrackColourValue(u"q"_s), 0u);
    EXPECT_EQ(TrackTripText(u"7:30"_s, u"JANSEN"_s, u" "_s),
              u"                Vertrektijd: 7:30     Transporteur: JANSEN"_s);
    EXPECT_EQ(TrackTripText(u"7:30"_s, u"JANSEN"_s, u"koel"_s),
              u"                Vertrektijd: 7:30     Transporteur: JANSEN  (koel)"_s);
    // Without a date there is no text at all, even with a trip filled in; with a date but no trip
    // comes the remark that none was given.
    EXPECT_EQ(TrackInfoText(u" "_s, u"  1"_s, 1, 2, u""_s), u""_s);
    EXPECT_EQ(TrackInfoText(u"01-02-26"_s, u"   "_s, 1, 2, u""_s), u"Geen Rit opgegeven bij deze partij."_s);
    EXPECT_EQ(TrackInfoText(u"01-02-26"_s, u"  1"_s, 5.7081, 12, u"|t"_s),
              u"Rit:   1    Opgegeven belading: 5.71    Maximale belading:          12.00|t"_s);
    EXPECT_EQ(TrackInfoText(u"01-02-26"_s, u"  1"_s, 3, 0, u""_s),
              u"Rit:   1    Opgegeven belading: 3.00    Geen maximale belading opgegeven."_s);
    // The excess is 12.25 - 10 = 2.25 and shows as 2.3: one decimal, with the half rounded up.
    EXPECT_EQ(TrackOverloadWarning(u"  2"_s, 12.25, 10),
              u"Door deze regel bij rit:   2 in te delen, raakt deze rit overbeladen (met:2.3) karren!"_s);
    EXPECT_EQ(TrackCapRemark(299), u""_s);
    // The remark depends on the count alone, so it also appears when there are exactly 300 lines.
    EXPECT_EQ(TrackCapRemark(300), u"Niet alle regels zijn ingelezen! Het inlezen is gestopt na 300 regels."_s);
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
            // The load is recorded even when the write is reported as failed, so a test that saves
            // twice clears m_written in between.
            m_written[d + t] = load;
            return m_writeOk;
        };
        // Giving back succeeds in any case; taking fails for an item in m_foreign. m_held is a
        // set, so an item taken twice is still held once.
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
    std::map<QString, double> m_loads {{u"20260301  1"_s, 10.0}, {u"20260301  2"_s, 4.0}};
    std::map<QString, double> m_limits {{u"20260301  1"_s, 12.0}, {u"20260301  2"_s, 8.0}};
    std::map<QString, double> m_written;
    std::set<QString> m_held;
    std::set<QString> m_foreign;
    bool m_writeOk = true;
};

TEST_F(TrackTripLoadsTest, MoveChangesBothLoadsAndSaveWritesOnlyLockedTrips)
{
    const QString d = u"20260301"_s;
    // The limit of 10 lies between the two moves: three carts of type "001" bring the load to 4 +
    // 5.7081 = 9.7081, without a warning, and one of type "002" to 10.7081, which is 0.7 too much.
    m_limits[u"20260301  2"_s] = 10;
    TTrackTripLoads loads(Services());
    // Remember takes the limit before the load. Trip 3 is known but not moved, so it gets no lock
    // and is not written by Save.
    loads.Remember(d, u"  3"_s, 5, 1);
    QString warning;
    ASSERT_EQ(loads.Move(d, u"  1"_s, u"  2"_s, 3, u"001"_s, &warning), TTrackTripLoads::MoveResult::Moved);
    EXPECT_NEAR(loads.Load(d, u"  1"_s), 10 - 3 * 1.9027, 1e-9);
    EXPECT_NEAR(loads.Load(d, u"  2"_s), 4 + 3 * 1.9027, 1e-9);
    EXPECT_TRUE(warning.isEmpty());
    EXPECT_TRUE(m_written.empty()); // only on save
    // A second move from the same held trip keeps the first change.
    m_loads[u"20260301  1"_s] = 99; // the stored value is no longer read
    ASSERT_EQ(loads.Move(d, u"  1"_s, u"  2"_s, 1, u"002"_s, &warning), TTrackTripLoads::MoveResult::Moved);
    EXPECT_NEAR(loads.Load(d, u"  1"_s), 10 - 3 * 1.9027 - 1, 1e-9);
    EXPECT_EQ(warning, u"Door deze regel bij rit:   2 in te delen, raakt deze rit overbeladen (met:0.7) karren!"_s);
    EXPECT_EQ(m_held.size(), 2u);
    EXPECT_TRUE(loads.Save());
    EXPECT_EQ(m_written.size(), 2u); // not trip 3, only remembered
    EXPECT_NEAR(m_written[u"20260301  2"_s], 4 + 3 * 1.9027 + 1, 1e-9);
    EXPECT_TRUE(m_held.empty());
}

TEST_F(TrackTripLoadsTest, RefusedMoveChangesNothing)
{
    const QString d = u"20260301"_s;
    struct Case {
        const char *oldTrip, *newTrip, *foreign;
        TTrackTripLoads::MoveResult result;
    };
    // Each case has one trip locked elsewhere. A blank old trip, as in the last one, leaves only
    // the new trip to lock.
    const std::vector<Case> cases = {
        {"  1", "  2", "RIT:20260301  2", TTrackTripLoads::MoveResult::NewTripLocked},
        {"  1", "  2", "RIT:20260301  1", TTrackTripLoads::MoveResult::OldTripLocked},
        {"   ", "  2", "RIT:20260301  2", TTrackTripLoads::MoveResult::NewTripLocked},
    };
    for (const Case &c : cases) {
        m_foreign = {QString::fromUtf8(c.foreign)};
        m_held.clear();
        TTrackTripLoads loads(Services());
        loads.Remember(d, u"  1"_s, 12, 10);
        loads.Remember(d, u"  2"_s, 8, 4);
        // Filled beforehand to show that a refused move clears an old warning too.
        QString warning = u"x"_s;
        EXPECT_EQ(loads.Move(d, QString::fromUtf8(c.oldTrip), QString::fromUtf8(c.newTrip), 3, u"001"_s, &warning), c.result) << c.foreign;
        EXPECT_DOUBLE_EQ(loads.Load(d, u"  1"_s), 10);
        EXPECT_DOUBLE_EQ(loads.Load(d, u"  2"_s), 4);
        EXPECT_TRUE(m_held.empty()) << c.foreign; // the lock taken for the move is given back
        EXPECT_TRUE(warning.isEmpty());
        EXPECT_TRUE(loads.Save());
        EXPECT_TRUE(m_written.empty());
    }
}

TEST_F(TrackTripLoadsTest, LimitZeroNeverWarnsAndAFailedWriteKeepsTheLocksForTheNextSave)
{
    const QString d = u"20260301"_s;
    m_limits[u"20260301  2"_s] = 0;
    m_writeOk = false;
    TTrackTripLoads loads(Services());
    QString warning;
    ASSERT_EQ(loads.Move(d, u"   "_s, u"  2"_s, 30, u"004"_s, &warning), TTrackTripLoads::MoveResult::Moved);
    EXPECT_TRUE(warning.isEmpty());
    // Type "004" counts as one per cart, so 4 + 30 = 34. That is far above the stored load, but a
    // limit of 0 means there is no limit to pass.
    EXPECT_DOUBLE_EQ(loads.Load(d, u"  2"_s), 34);
    EXPECT_FALSE(loads.Save());
    // The lock has to stay after the failed write: the new load still exists only in memory, and
    // another workstation could otherwise change the trip before the next save.
    EXPECT_EQ(m_held, (std::set<QString> { u"RIT:20260301  2"_s }));
    EXPECT_TRUE(loads.HoldsLock(d, u"  2"_s));
    // The second save writes the load it could not write before.
    m_writeOk = true;
    m_written.clear();
    EXPECT_TRUE(loads.Save());
    EXPECT_DOUBLE_EQ(m_written[u"20260301  2"_s], 34);
    EXPECT_TRUE(m_held.empty());
}

TEST_F(TrackTripLoadsTest, AWindowClosedAfterAFailedSaveGivesItsLocksBack)
{
    m_writeOk = false;
    {
        TTrackTripLoads loads(Services());
        QString warning;
        ASSERT_EQ(loads.Move(u"20260301"_s, u"  1"_s, u"  2"_s, 1, u"002"_s, &warning),
            TTrackTripLoads::MoveResult::Moved);
        EXPECT_FALSE(loads.Save());
        EXPECT_EQ(m_held.size(), 2u);
    }
    // The object's destructor gave both locks back at the end of the block; the unsaved loads are
    // lost with it.
    EXPECT_TRUE(m_held.empty());
}

// Keeps the tick function instead of waiting, so a test decides when a tick comes. onTick can be
// called even when the timer is stopped.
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
    // The refresh takes over the timer, so this pointer is valid just as long as the refresh
    // object lives.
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
    // Three ticks, one refresh: the second tick found unsaved changes and the third was not
    // allowed.
    EXPECT_EQ(refreshes, 1);
    refresh.Pause();
    EXPECT_FALSE(refresh.Running());
    refresh.Resume();
    EXPECT_TRUE(refresh.Running());

    auto off = std::make_unique<FakeTimer>();
    FakeTimer *offTimer = off.get();
    TTrackRefresh disabled(std::move(off), false, [] { return false; }, [] { return true; }, [] {});
    EXPECT_FALSE(offTimer->active);
    // Resume goes back to the state Pause found, so a refresh that was off does not get switched
    // on by the pair.
    disabled.Pause();
    disabled.Resume();
    EXPECT_FALSE(offTimer->active); // set back as it was
}

} // namespace
