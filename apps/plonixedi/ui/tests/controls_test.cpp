// PlonixEDI's two drawn controls, offscreen: the speed button with its
// drop-down part and the cylinder progress bar, checked on the pixels they
// draw and on the mouse as QTest gives it.

#include "apps/plonixedi/ui/progress_cyl.h"
#include "apps/plonixedi/ui/speed_list_button.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace plonix::edimail;

namespace {

// Renders the widget through its own paint code without needing it on screen. The fixed format
// gives plain opaque pixels to compare.
QImage Grab(QWidget &widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Compares red, green and blue exactly, with no tolerance, so it suits solid fills and lines but
// not smoothed edges.
bool IsColor(const QImage &image, int x, int y, const QColor &color)
{
    return QColor(image.pixel(x, y)).rgb() == color.rgb();
}

// ---- TSpeedListButton ----

struct ArrowCase {
    int width;
    int dropDownWidth;
    // Column of the leftmost pixel in the arrow's top row.
    int expectedX;
};

class SpeedListButtonArrow : public ::testing::TestWithParam<ArrowCase> {};

// Red is used for the arrow because nothing else on the button is drawn in it, so a red pixel can
// be taken as part of the arrow.
TEST_P(SpeedListButtonArrow, ArrowRowsStartWhereTheDropDownWidthPutsThem)
{
    const ArrowCase c = GetParam();
    TSpeedListButton button;
    button.resize(c.width, 25);
    button.SetDropDownWidth(c.dropDownWidth);
    button.SetDropDownArrowColor(QColor(255, 0, 0));
    const QImage image = Grab(button);
    const int y = 25 / 2;
    const QColor red(255, 0, 0);
    // Three rows of 6, 4 and 2 pixels, a triangle pointing down.
    for (int row = 0; row < 3; ++row) {
        const int left = c.expectedX + row;
        const int length = 6 - 2 * row;
        for (int x = left; x < left + length; ++x)
            EXPECT_TRUE(IsColor(image, x, y + row, red)) << "row " << row << " x " << x;
        // The neighbours on both sides must not be red, which fixes the length of the row as well
        // as its start.
        EXPECT_FALSE(IsColor(image, left - 1, y + row, red)) << "row " << row;
        EXPECT_FALSE(IsColor(image, left + length, y + row, red)) << "row " << row;
    }
    EXPECT_FALSE(IsColor(image, c.expectedX + 2, y - 1, red));
}

// The expected columns follow ArrowOrigin: 45 - 15 + 20 / 2 - 6 = 34, 60 - 20 + 25 / 2 - 6 = 46
// and 45 - 10 + 15 / 2 - 6 = 36. The last two cover an odd sum, where the half is dropped.
INSTANTIATE_TEST_SUITE_P(Widths, SpeedListButtonArrow,
                         ::testing::Values(ArrowCase{45, 15, 34}, ArrowCase{60, 20, 46}, ArrowCase{45, 10, 36}),
                         [](const ::testing::TestParamInfo<ArrowCase> &param) {
                             // GoogleTest wants unique names of letters, digits and underscores,
                             // so the numbers are joined into names such as Width45DropDown15.
                             return "Width" + std::to_string(param.param.width) + "DropDown" +
                                    std::to_string(param.param.dropDownWidth);
                         });

TEST(SpeedListButton, PressedMainPartMovesTheArrowAndTheSeparatorOnePixel)
{
    TSpeedListButton button;
    button.SetDropDownArrowColor(QColor(255, 0, 0));
    button.show();
    // The drop-down begins right of x = 30 at the default size, so x = 10 presses the main part.
    // The state stays bsDown until the release below, and the picture is taken in between.
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    const QImage pressed = Grab(button);
    EXPECT_TRUE(IsColor(pressed, 35, 13, QColor(255, 0, 0)));
    // The old top-left pixel must have lost the arrow's colour, which shows a move and not a
    // second arrow.
    EXPECT_FALSE(IsColor(pressed, 34, 12, QColor(255, 0, 0)));
    // The separator's shadow line lies at x = 30 instead of 29.
    const QColor shadow = button.palette().color(QPalette::Dark);
    EXPECT_TRUE(IsColor(pressed, 30, 5, shadow));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(10, 10));
    const QImage released = Grab(button);
    EXPECT_TRUE(IsColor(released, 34, 12, QColor(255, 0, 0)));
    EXPECT_TRUE(IsColor(released, 29, 5, shadow));
}

// One mouse gesture in button coordinates, with the number of OnClick calls it should cause.
struct ClickCase {
    const char *name;
    QPoint press;
    QPoint release;
    int clicks;
};

class SpeedListButtonClicks : public ::testing::TestWithParam<ClickCase> {};

TEST_P(SpeedListButtonClicks, OnlyAPressAndReleaseOnTheMainPartClicks)
{
    const ClickCase c = GetParam();
    TSpeedListButton button;
    button.show();
    int clicks = 0;
    button.OnClick = [&clicks] { ++clicks; };
    QTest::mousePress(&button, Qt::LeftButton, {}, c.press);
    // The move lets the button follow the drag, so a release outside finds it already up.
    QTest::mouseMove(&button, c.release);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, c.release);
    EXPECT_EQ(clicks, c.clicks);
    // Whatever the gesture, a button without a group must come back to rest.
    EXPECT_EQ(button.State(), TSpeedListButton::bsUp);
}

// The default button is 45 by 25, so (80, 40) lies outside and (40, 10) in the drop-down. Without
// a menu OpenMenu returns at once, and since no drag was started the release makes no click.
INSTANTIATE_TEST_SUITE_P(Presses, SpeedListButtonClicks,
                         ::testing::Values(ClickCase{"MainPart", {10, 10}, {12, 11}, 1},
                                           ClickCase{"ReleasedOutside", {10, 10}, {80, 40}, 0},
                                           ClickCase{"DropDownWithoutMenu", {40, 10}, {40, 10}, 0}),
                         [](const ::testing::TestParamInfo<ClickCase> &param) { return std::string(param.param.name); });

// Records the callbacks in one list, so their order is checked as well as their number.
TEST(SpeedListButton, DropDownOpensTheMenuUnderTheButtonAndTheClosingClickStaysThere)
{
    QWidget parent;
    parent.resize(200, 100);
    auto *button = new TSpeedListButton(&parent);
    // An offset from the parent's corner makes the position check below depend on a proper mapping
    // to global coordinates.
    button->move(20, 30);
    QMenu menu;
    menu.addAction(QStringLiteral("Huidige account afbreken"));
    menu.addAction(QStringLiteral("Stoppen"));
    button->SetHistoryListMenu(&menu);
    parent.show();
    QStringList events;
    QPoint shownAt;
    button->OnClick = [&events] { events << QStringLiteral("click"); };
    button->OnMenuShow = [&events] { events << QStringLiteral("show"); };
    button->OnMenuHide = [&events] { events << QStringLiteral("hide"); };
    // The press below does not return while the menu is open, so the checks made during that time
    // must come from a timer started beforehand. It also closes the menu; without that the test
    // would hang in the press.
    QTimer::singleShot(50, &menu, [&menu, &shownAt, &events, button] {
        shownAt = menu.pos();
        // The menu is open: the arrow lies one pixel right and down.
        if (Grab(*button).pixel(35, 13) == QColor(Qt::black).rgb())
            events << QStringLiteral("arrow moved");
        menu.close();
    });
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(40, 10));
    // Arrives after the menu has closed. The press on the drop-down cleared m_dragging, so no
    // "click" may appear in the list.
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_EQ(events, (QStringList{QStringLiteral("show"), QStringLiteral("arrow moved"), QStringLiteral("hide")}));
    // The button is in the raised look, where the menu overlaps its last row: y is 24 for a height
    // of 25.
    EXPECT_EQ(shownAt, button->mapToGlobal(QPoint(0, button->height() - 1)));
    EXPECT_EQ(button->State(), TSpeedListButton::bsUp);
}

TEST(SpeedListButton, RefusedValuesAndGroupedDownState)
{
    // Group members find each other through their common parent. The buttons are declared after it
    // and so are destroyed first, which keeps the parent from deleting objects on the stack.
    QWidget parent;
    TSpeedListButton first(&parent);
    TSpeedListButton second(&parent);
    first.SetNumGlyphs(6);
    EXPECT_EQ(first.NumGlyphs(), 4);
    first.SetMargin(3);
    first.SetMargin(-2);
    EXPECT_EQ(first.Margin(), 3);
    // Without a group Down stays false.
    first.SetDown(true);
    EXPECT_FALSE(first.Down());
    first.SetGroupIndex(1);
    second.SetGroupIndex(1);
    first.SetDown(true);
    // Pressing the second button must raise the first, although AllowAllUp is off for both.
    second.SetDown(true);
    EXPECT_FALSE(first.Down());
    EXPECT_TRUE(second.Down());
    // The last one down stays down unless AllowAllUp.
    second.SetDown(false);
    EXPECT_TRUE(second.Down());
}

TEST(SpeedListButton, DisabledCaptionIsEmbossed)
{
    TSpeedListButton button;
    // At this width the separator lies at x = 104 and 105 and the arrow begins at x = 109, so both
    // fall outside the area counted below.
    button.resize(120, 25);
    button.SetCaption(QStringLiteral("Stop"));
    button.setEnabled(false);
    const QImage image = Grab(button);
    const QColor light = button.palette().color(QPalette::Light);
    const QColor dark = button.palette().color(QPalette::Dark);
    int lightPixels = 0;
    int darkPixels = 0;
    // The area also leaves out the two-pixel frame. What it holds in the light and dark colours
    // therefore comes from the two passes of the caption, and exact matches work because that text
    // is drawn without smoothing.
    for (int y = 4; y < 21; ++y) {
        for (int x = 4; x < 100; ++x) {
            lightPixels += IsColor(image, x, y, light);
            darkPixels += IsColor(image, x, y, dark);
        }
    }
    EXPECT_GT(lightPixels, 5);
    EXPECT_GT(darkPixels, 5);
    EXPECT_EQ(button.State(), TSpeedListButton::bsDisabled);
}

// ---- TProgressCyl ----

int CountDark(const QImage &image, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += qGray(image.pixel(x, y)) < 60;
    return count;
}

TEST(ProgressCyl, TextReadsThePercentOrTheDoneText)
{
    TProgressCyl bar;
    bar.SetFontEffect(TProgressCyl::feNone);
    bar.SetPosition(25);
    EXPECT_EQ(bar.DisplayText(), QStringLiteral("25%"));
    // Stays 6 pixels away from the edges of a 150 by 22 bar, so that the dark border is not
    // counted as text.
    const QRect inside(6, 6, 150 - 12, 22 - 12);
    const QImage withText = Grab(bar);
    EXPECT_GT(CountDark(withText, inside), 10);
    bar.SetShowText(false);
    // The counterpart of the check above: with the text off, nothing dark may remain, so the
    // pixels counted before were the text.
    EXPECT_EQ(CountDark(Grab(bar), inside), 0);
    bar.SetShowText(true);
    bar.SetTextDone(QStringLiteral("Klaar"));
    bar.SetPosition(100);
    EXPECT_EQ(bar.DisplayText(), QStringLiteral("Klaar"));
    EXPECT_NE(Grab(bar), withText);
}

// Checks that 150 is held at 100 and that setting 100 again does not report completion a second
// time. A maximum of 0 or below must read back as 1.
TEST(ProgressCyl, PositionAboveMaxIsMaxAndDoneFiresOnce)
{
    TProgressCyl bar;
    int done = 0;
    bar.OnProgressDone = [&done] { ++done; };
    bar.SetPosition(150);
    EXPECT_EQ(bar.Position(), 100);
    EXPECT_EQ(done, 1);
    bar.SetPosition(100);
    EXPECT_EQ(done, 1);
    bar.SetMax(0);
    EXPECT_EQ(bar.Max(), 1);
    bar.SetMax(-5);
    EXPECT_EQ(bar.Max(), 1);
}

// From 99 a step of 5 would reach 104. Stopping gives 100; wrapping carries the excess over and
// gives 4.
TEST(ProgressCyl, AdvanceStepStopsAtMaxOrWraps)
{
    for (const bool stop : {true, false}) {
        TProgressCyl bar;
        bar.SetPosition(99);
        bar.SetStep(5);
        bar.SetStopAtMax(stop);
        bar.AdvanceStep();
        EXPECT_EQ(bar.Position(), stop ? 100 : 4) << stop;
    }
}

TEST(ProgressCyl, ChannelFactorsAndTheShadedRowsDrawn)
{
    TProgressCyl bar;
    // Text over the sampled pixels would spoil the exact colour checks.
    bar.SetShowText(false);
    bar.SetPosition(50);
    for (const double factor : bar.ChannelFactors(TProgressCyl::scFore))
        EXPECT_DOUBLE_EQ(factor, 1.0);
    // Width 150, height 22: b = 4, inner height 14, vertical step 255 div 14.
    EXPECT_EQ(bar.VerticalStep(), 18);
    // The first row of the bar lies 4 rows above the brightest one
    // (Trunc(14 ÷ −3) = −4): 255 − 4 × 18.
    QImage image = Grab(bar);
    // Row 5 lies 3 rows above the brightest row, 8, so its value is 255 - 54 = 201; row 12 lies 4
    // below it, which gives 255 - 72 = 183.
    EXPECT_EQ(QColor(image.pixel(20, 5)).rgb(), qRgb(255 - 3 * 18, 255 - 3 * 18, 255 - 3 * 18));
    EXPECT_EQ(QColor(image.pixel(20, 8)).rgb(), qRgb(255, 255, 255));
    EXPECT_EQ(QColor(image.pixel(20, 12)).rgb(), qRgb(255 - 4 * 18, 255 - 4 * 18, 255 - 4 * 18));

    bar.SetForeColor(Qt::black);
    for (const double factor : bar.ChannelFactors(TProgressCyl::scFore))
        EXPECT_DOUBLE_EQ(factor, 0.25);
    image = Grab(bar);
    // A quarter of 255 is 63.75 and is expected as 63; for row 5 a quarter of 201 gives 50.
    // Fractions are dropped, not rounded.
    EXPECT_EQ(QColor(image.pixel(20, 8)).rgb(), qRgb(63, 63, 63));
    EXPECT_EQ(QColor(image.pixel(20, 5)).rgb(), qRgb((255 - 54) / 4, (255 - 54) / 4, (255 - 54) / 4));
}

// Uses red for the end line and blue for the background, so the neighbouring columns 5 and 6 show
// exactly where one stops and the other begins.
TEST(ProgressCyl, BarAtMinStillShowsItsEndLineAndTheFrames)
{
    TProgressCyl bar;
    bar.SetShowText(false);
    bar.SetForeLineColor(QColor(255, 0, 0));
    bar.SetBackColor(QColor(0, 0, 255));
    const QImage image = Grab(bar);
    EXPECT_EQ(bar.BarEnd(), 5);
    // Row 8 is the brightest: shade 0, so the colour's factors alone.
    EXPECT_EQ(QColor(image.pixel(5, 8)).rgb(), qRgb(255, 63, 63));
    EXPECT_EQ(QColor(image.pixel(6, 8)).rgb(), qRgb(63, 63, 255));
    // The one-pixel frame in the border colour covers column b.
    EXPECT_EQ(QColor(image.pixel(4, 8)).rgb(), qRgb(0, 0, 0));
    EXPECT_EQ(QColor(image.pixel(145, 8)).rgb(), qRgb(0, 0, 0));
    // Outer bevel lowered: shadow on top, highlight at the bottom.
    EXPECT_EQ(QColor(image.pixel(40, 0)).rgb(), bar.palette().color(QPalette::Dark).rgb());
    EXPECT_EQ(QColor(image.pixel(40, 21)).rgb(), bar.palette().color(QPalette::Light).rgb());
}

TEST(ProgressCyl, GeometryFromHeightAndPosition)
{
    TProgressCyl bar;
    bar.resize(150, 14);
    bar.show();
    // With the same edge of 4 on both sides, a height of 14 leaves 6 inner rows, and 255 div 6 is
    // 42.
    EXPECT_EQ(bar.VerticalStep(), 42);
    bar.resize(150, 22);
    bar.SetPosition(25);
    // 4 + Round(37.5) − Round(2): halves to even.
    EXPECT_EQ(bar.BarEnd(), 40);
    TPCColorStyle style;
    // Zero must be refused by all three setters, and the intensity read afterwards must still be
    // 4.
    EXPECT_FALSE(style.SetIntensity(0));
    EXPECT_FALSE(style.SetRangeRGB(0));
    EXPECT_FALSE(style.SetLightAngle(0));
    EXPECT_FLOAT_EQ(style.Intensity(), 4.0f);
    // A border that leaves no inner area keeps the old one.
    bar.SetBorderWidth(9);
    EXPECT_EQ(bar.BorderWidth(), 2);
}

}  // namespace
