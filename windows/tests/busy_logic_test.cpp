/*
 * Checks the parts of a busy window that need no window: the log of lines, the rules for closing
 * and Ok, the sizes and positions, the progress bar and mill, and the keys of a choice panel. Each
 * test builds its own object or input and compares plain results, so the tests do not depend on
 * each other's order. The log tests write into a temporary directory and read the bytes back. The
 * waiting tests pass a pump callback that plays the user, because the wait ends only when
 * something inside that callback presses Ok or closes.
 */
#include "windows/busy_choice.h"
#include "windows/busy_layout.h"
#include "windows/busy_log.h"
#include "windows/busy_state.h"

#include "core/globals.h"
#include "testing/data_directory.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// The file is opened without text mode so that the "\r\n" line ends reach the comparison
// unchanged. A file that can't be opened gives an empty array, the same as an empty file.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// ---- the log ----

TEST(BusyLogTest, AFullLogMovesItsTwentyOldestLinesToTheOverflowInOrder)
{
    TBusyLog log(25);
    for (int i = 1; i <= 25; ++i)
        EXPECT_FALSE(log.Add(QString::number(i)));
    EXPECT_TRUE(log.Add(QStringLiteral("26")));
    ASSERT_EQ(log.Overflow().size(), 20);
    EXPECT_EQ(log.Overflow().first(), QStringLiteral("1"));
    EXPECT_EQ(log.Overflow().last(), QStringLiteral("20"));
    EXPECT_EQ(log.Lines(), (QStringList{"21", "22", "23", "24", "25", "26"}));
}

TEST(BusyLogTest, StampedLinesCarryShortDateTimeAndFourBlanks)
{
    UnitGlobsInitialization();
    EXPECT_EQ(TBusyLog::StampedLine(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)), QStringLiteral("klaar")),
              QStringLiteral("05-03-24 07:08:09    klaar"));
}

TEST(BusyLogTest, WritingAppendsOverflowThenLinesWithOneSeparatingEmptyLine)
{
    plonix::testing::TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("bijwerk.log"));
    // With room for 21 lines, the 22nd moves r1 to r20 to the overflow. The file therefore has to
    // be put together from both lists, and the two empty lines before "eind" shrink to one.
    TBusyLog log(21);
    for (int i = 1; i <= 22; ++i)
        log.Add(QStringLiteral("r%1").arg(i));
    log.Add(QString());
    log.Add(QString());
    log.Add(QStringLiteral("eind"));

    ASSERT_TRUE(log.WriteTo(path));
    QByteArray expected;
    for (int i = 1; i <= 22; ++i)
        expected += "r" + QByteArray::number(i) + "\r\n";
    expected += "\r\neind\r\n";
    EXPECT_EQ(ReadAll(path), expected);

    // Into an existing file: one empty line first, never two in a row.
    TBusyLog second;
    // The log's own empty first line and the separator would make two in a row, so only one is
    // written.
    second.Add(QString());
    second.Add(QStringLiteral("twee"));
    ASSERT_TRUE(second.WriteTo(path));
    EXPECT_EQ(ReadAll(path), expected + "\r\ntwee\r\n");
}

TEST(BusyLogTest, AnEmptyLogAddsNoSeparatorAndAFailedWriteLeavesTheFile)
{
    plonix::testing::TempDataDirectory dir;
    const QString path = dir.WriteFile(QStringLiteral("oud.log"), "oud\r\n");
    TBusyLog empty;
    EXPECT_TRUE(empty.WriteTo(path));
    EXPECT_EQ(ReadAll(path), QByteArray("oud\r\n"));

    TBusyLog log;
    log.Add(QStringLiteral("regel"));
    // A folder that does not exist and a path of blanks both come back as false, not as an
    // exception, so the caller has to look at the result.
    EXPECT_FALSE(log.WriteTo(dir.FilePath(QStringLiteral("geen/map/x.log"))));
    EXPECT_FALSE(log.WriteTo(QStringLiteral("  ")));
}

// ---- closing, Ok and the cancel flag ----

TEST(BusyJobControlTest, CloseQuerySetsTheJobsCancelFlagAndOkAndWritesTheLogWhenAsked)
{
    bool cancelled = false;
    TBusyJobControl control(&cancelled);
    control.SetWriteLogOnClose(true);
    int written = 0;
    EXPECT_TRUE(control.CloseQuery([&] { ++written; }));
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(control.OkMark());
    EXPECT_TRUE(control.Closing());
    EXPECT_EQ(written, 1);
}

// Even a refused close is remembered: Closing() turns true while the cancel flag and the log stay
// untouched. A later WaitForOk then returns at once without pumping, so the job is not left
// waiting in a window the user wants to close.
TEST(BusyJobControlTest, AnUninterruptibleStepRefusesToCloseButAWaitingLineReturnsClosing)
{
    bool cancelled = false;
    TBusyJobControl control(&cancelled);
    control.SetJobState(kJobStateUninterruptible);
    control.SetWriteLogOnClose(true);
    int written = 0;
    EXPECT_FALSE(control.CloseQuery([&] { ++written; }));
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(written, 0);
    EXPECT_TRUE(control.Closing());
    int pumps = 0;
    EXPECT_EQ(control.WaitForOk([&] { ++pumps; }), kLogWindowClosing);
    EXPECT_EQ(pumps, 0);
}

TEST(BusyJobControlTest, WaitingForOkPumpsUntilOkOrClose)
{
    TBusyJobControl control;
    int pumps = 0;
    EXPECT_EQ(control.WaitForOk([&] {
        if (++pumps == 3)
            control.KeyDown(TBusyKey::Enter, true);
    }),
              kLogAdded);
    EXPECT_EQ(pumps, 3);

    // The first wait left Ok set, so a new wait must not take that old mark for an answer.
    // CloseQuery sets the Ok mark too, which means that closing has to win over Ok when the result
    // is chosen.
    pumps = 0;
    EXPECT_EQ(control.WaitForOk([&] {
        if (++pumps == 2)
            control.CloseQuery({});
    }),
              kLogWindowClosing);
}

struct KeyCase {
    const char *name;
    bool withFlag;
    TBusyKey key;
    bool okShowing;
    bool consumed;
    bool close;
    bool ok;
};

class BusyKeyTest : public ::testing::TestWithParam<KeyCase> {};

// KeyDown only reports that the window should close; the caller has to carry it out. Escape is
// consumed even when there is no flag to cancel with, while Enter sets Ok and is still passed on.
TEST_P(BusyKeyTest, MemoKeys)
{
    const KeyCase &c = GetParam();
    bool flag = false;
    TBusyJobControl control(c.withFlag ? &flag : nullptr);
    const auto result = control.KeyDown(c.key, c.okShowing);
    EXPECT_EQ(result.consumed, c.consumed);
    EXPECT_EQ(result.close, c.close);
    EXPECT_EQ(control.OkMark(), c.ok);
    EXPECT_FALSE(flag);  // only the close sets the flag
}

INSTANTIATE_TEST_SUITE_P(
    Keys, BusyKeyTest,
    ::testing::Values(KeyCase{"EscWithFlagCloses", true, TBusyKey::Escape, false, true, true, false},
                      KeyCase{"EscWithoutFlagDoesNothing", false, TBusyKey::Escape, false, true, false, false},
                      KeyCase{"EnterWithOkSetsOk", false, TBusyKey::Enter, true, false, false, true},
                      KeyCase{"EnterWithoutOk", false, TBusyKey::Enter, false, false, false, false},
                      KeyCase{"OtherKey", true, TBusyKey::Other, true, false, false, false}),
    [](const auto &param) { return std::string(param.param.name); });

// ---- geometry ----

TEST(BusyLayoutTest, CreationFitsTheAreaAndCentresOverTheMaker)
{
    TBusyCreateInput in;
    in.areaWidth = 800;
    in.areaHeight = 600;
    in.windowHeight = 200;
    in.windowWidth = 300;
    in.waitMemoHeight = 150;
    in.lineHeight = 20;
    in.top = 580;
    // A window 130 high at 580 would end at 710, below the area of 600, so it moves up to 600 -
    // 130 = 470. Without a maker it is centred in the area: (800 - 300) / 2 = 250.
    TBusyGeometry g = BusyCreateGeometry(in);
    EXPECT_EQ(g.height, 130);
    EXPECT_EQ(g.top, 470);
    EXPECT_EQ(g.width, 300);
    EXPECT_EQ(g.left, 250);

    in.makerLeft = 600;
    in.makerWidth = 100;
    g = BusyCreateGeometry(in);
    EXPECT_EQ(g.left, 500);  // 600 + (100 - 300) / 2 = 500, inside the area

    // Centring gives -400 + (100 - 300) / 2 = -500, which is held at the left edge.
    in.makerLeft = -400;
    g = BusyCreateGeometry(in);
    EXPECT_EQ(g.left, 0);
}

TEST(BusyLayoutTest, StartKeepsTheWindowCentredAndInsideTheWidth)
{
    // The measured text has eight extra M's, so the window gets wider than its caption needs. A
    // name of blanks counts as no name.
    EXPECT_EQ(BusyMeasureText(QStringLiteral("  ")), QStringLiteral("Even Geduld a.u.b. . . MMMMMMMM"));
    EXPECT_EQ(BusyMeasureText(QStringLiteral("Orders")), QStringLiteral("Bezig met OrdersMMMMMMMM"));
    EXPECT_EQ(BusyCaption(QString()), QStringLiteral(". . ."));
    EXPECT_EQ(BusyCaption(QStringLiteral("Orders")), QStringLiteral("Bezig met Orders"));

    // The width is 300 + 10 = 310, and the left edge moves from 400 to 345 so that the centre
    // stays at 500. In the second case 510 does not fit in 300, and the window is cut to 294.
    TBusyStartGeometry g = BusyStartGeometry({1000, 300, 10, 400, 200});
    EXPECT_EQ(g.width, 310);
    EXPECT_EQ(g.left, 345);
    g = BusyStartGeometry({300, 500, 10, 100, 200});
    EXPECT_EQ(g.width, 294);
    EXPECT_EQ(g.left, 2);
}

TEST(BusyLayoutTest, LogModeStaysOnTheScreen)
{
    TBusyLogInput in;
    in.screenWidth = 1024;
    in.screenHeight = 768;
    in.windowLeft = 900;
    in.windowTop = 600;
    in.windowWidth = 100;
    in.windowHeight = 130;
    in.workPanelHeight = 60;
    in.rowHeight = 32;
    in.lineHeight = 20;
    in.charWidthK = 7;
    in.logLineHeight = 20;
    in.columns = 80;
    in.lines = 40;
    const TBusyLogGeometry g = BusyLogGeometry(in);
    EXPECT_EQ(g.height, 768);  // 130 + 900 - 60 = 970 shrinks to the screen
    // Height and width give way differently: the top moves up to make room for the height, while
    // the left edge stays at 900 and the width is cut to 1024 - 900 = 124.
    EXPECT_EQ(g.top, 0);
    EXPECT_EQ(g.width, 124);  // 560 cut at the right edge
    EXPECT_EQ(g.border, 10);
    EXPECT_EQ(g.headerHeight, 24);
    EXPECT_EQ(g.statusMemoHeight, 44);
}

TEST(LevelBarTest, GeometryAndFill)
{
    // Bar 32 high, 400 wide, Esc 73, mill 30: M = 15.
    TLevelBarGeometry bar = LevelBarGeometry(32, 400, 73, 30, 10);
    EXPECT_EQ(bar.halfHeight, 15);
    EXPECT_EQ(bar.height, 18);
    EXPECT_EQ(bar.top, 7);
    EXPECT_EQ(bar.left, 88);
    // The bar starts at 73 + 15 = 88 and leaves 30 + 15 on the right: 400 - 88 - 45 = 267. Two
    // pixels are not filled, so ten steps share 265, or 26.5 each.
    EXPECT_EQ(bar.width, 267);
    EXPECT_DOUBLE_EQ(bar.pixelsPerStep, 26.5);
    EXPECT_EQ(LevelFillFor(bar, 2).columns, 53);
    EXPECT_EQ(LevelFillFor(bar, 2).fractionHeight, 0);
    EXPECT_EQ(LevelFillFor(bar, 50).columns, 265);  // never past the inner area

    // No total: the first step fills the bar.
    bar = LevelBarGeometry(32, 400, 73, 30, 0);
    EXPECT_EQ(LevelFillFor(bar, 1).columns, bar.width - 2);

    // More steps than pixels: the next column shows the part of a pixel.
    bar = LevelBarGeometry(32, 400, 73, 30, 1060);  // 0.25 pixel a step
    const TLevelFill fill = LevelFillFor(bar, 6);   // 1.5 pixels
    EXPECT_EQ(fill.columns, 1);
    EXPECT_EQ(fill.fractionHeight, 7);
}

TEST(MillTest, TurnsOneFrameEachTimeTheCounterReachesOne)
{
    TMillCounter mill;
    EXPECT_FALSE(mill.Turn(0.5));
    EXPECT_TRUE(mill.Turn(0.5));
    EXPECT_EQ(mill.Frame(), 1);
    EXPECT_TRUE(mill.Turn(5));  // a large amount is still one frame
    EXPECT_EQ(mill.Frame(), 2);
    // Frame 2 plus 14 more turns makes 16, where the mill is back at frame 0.
    for (int i = 0; i < 14; ++i)
        mill.Turn(1);
    EXPECT_EQ(mill.Frame(), 0);
}

// ---- the choice panel ----

TEST(ChoicePanelKeysTest, LettersChooseTheFirstItemTheyBeginAndArrowsStopAtTheEnds)
{
    // Letters come from the trimmed items in upper case, so typing works in either case. P fits
    // the first and the third item, and the first one wins.
    TChoicePanelKeys keys({QStringLiteral(" Pakbon"), QStringLiteral("Factuur"), QStringLiteral("proforma")});
    EXPECT_EQ(keys.Letters(), QStringLiteral("PFP"));
    EXPECT_EQ(keys.KeyPressed(TChoicePanelKeys::TKey::Character, QLatin1Char('p')), 1);
    // KeyPressed returns the item number from one, Highlighted() the index from zero, so choosing
    // item 2 highlights 1. A key that chooses nothing gives nullopt and leaves the highlight
    // alone.
    EXPECT_EQ(keys.KeyPressed(TChoicePanelKeys::TKey::Character, QLatin1Char('F')), 2);
    EXPECT_EQ(keys.Highlighted(), 1);
    EXPECT_EQ(keys.KeyPressed(TChoicePanelKeys::TKey::Character, QLatin1Char('x')), std::nullopt);
    EXPECT_EQ(keys.Highlighted(), 1);

    keys.SelectItem(0);
    EXPECT_EQ(keys.KeyPressed(TChoicePanelKeys::TKey::Up), std::nullopt);
    EXPECT_EQ(keys.Highlighted(), 0);
    keys.SelectItem(2);
    keys.KeyPressed(TChoicePanelKeys::TKey::Down);
    EXPECT_EQ(keys.Highlighted(), 2);
    EXPECT_EQ(keys.KeyPressed(TChoicePanelKeys::TKey::Enter), 3);
    // An index outside the three items falls back to the first item instead of keeping the old
    // highlight.
    keys.SelectItem(7);
    EXPECT_EQ(keys.Highlighted(), 0);
}

}  // namespace
