// The speed bar's pictures: a tile in the colour of the button's menu with
// its letters, the same drawn on any thread, and the hand-over from the
// program's start thread to the next speed bar that is built (which waits for
// pictures still being drawn, and draws its own when none or the wrong number
// came).

#include "apps/plonixkweker/main_menu.h"
#include "apps/plonixkweker/main_window.h"
#include "apps/plonixkweker/speed_bar_pictures.h"

#include <QAction>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QToolBar>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The picture of the action's button as the speed bar of the window shows it.
QImage IconPicture(TfrmMainPlonixKweker &window, const QString &actionName)
{
    QAction *action = window.Action(actionName);
    if (action == nullptr) {
        return QImage();
    }
    return action->icon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

std::size_t ButtonIndex(const QString &actionName)
{
    for (std::size_t i = 0; i < SpeedBarButtons().size(); ++i) {
        if (SpeedBarButtons()[i].action == actionName) {
            return i;
        }
    }
    return SpeedBarButtons().size();
}

// One picture per button, each a plain square of the colour.
std::vector<QImage> PlainPictures(const QColor &colour, std::size_t count)
{
    std::vector<QImage> pictures;
    for (std::size_t i = 0; i < count; ++i) {
        QImage picture(32, 32, QImage::Format_ARGB32_Premultiplied);
        picture.fill(colour);
        pictures.push_back(picture);
    }
    return pictures;
}

struct TTileCase {
    const char *action;
    QColor colour;  // the colour of the action's menu
    const char *symbol;
};

void PrintTo(const TTileCase &tile, std::ostream *out) { *out << tile.action; }

class SpeedBarTileTest : public ::testing::TestWithParam<TTileCase> {};

TEST_P(SpeedBarTileTest, IsATileInTheColourOfItsMenuWithItsLetters)
{
    const std::size_t index = ButtonIndex(QString::fromLatin1(GetParam().action));
    ASSERT_LT(index, SpeedBarButtons().size());
    const TSpeedButtonLook look = SpeedBarLooks()[index];
    ASSERT_TRUE(look.known);
    EXPECT_EQ(look.colour, GetParam().colour);
    EXPECT_EQ(look.symbol, QString::fromUtf8(GetParam().symbol));

    const QImage picture = DrawSpeedButtonPicture(look);
    ASSERT_EQ(picture.size(), QSize(32, 32));
    // The tile's rounded corner leaves the picture's corner clear; its top
    // edge, above the letters, is the menu's colour.
    EXPECT_EQ(picture.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(picture.pixelColor(16, 3), GetParam().colour);
    int white = 0;
    for (int y = 8; y < 24; ++y) {
        for (int x = 4; x < 28; ++x) {
            white += picture.pixelColor(x, y) == QColor(Qt::white) ? 1 : 0;
        }
    }
    EXPECT_GT(white, 10) << "no letters on the tile";
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, SpeedBarTileTest,
    ::testing::Values(TTileCase{"aAfsluiten2", QColor(120, 120, 120), "Af"},
                      TTileCase{"aInvoerenWijzigenInkoopOpdr", QColor(46, 125, 50), "IWI"},
                      TTileCase{"aAanvoerbrievenVerkOrd", QColor(21, 101, 192), "AV"},
                      TTileCase{"aFusten", QColor(93, 64, 55), "Fu"}),
    [](const ::testing::TestParamInfo<TTileCase> &info) { return std::string(info.param.action); });

TEST(SpeedBarPicturesTest, AnUnknownActionGetsNoPicture)
{
    EXPECT_TRUE(DrawSpeedButtonPicture(TSpeedButtonLook{}).isNull());
    EXPECT_EQ(DrawSpeedBarPictures({TSpeedButtonLook{}}).size(), 1u);
}

// The program draws them on its start thread: they must be the pictures the
// window thread would draw, pixel for pixel, button for button.
TEST(SpeedBarPicturesTest, DrawnOnAnotherThreadTheyAreThoseOfTheWindowThread)
{
    const std::vector<TSpeedButtonLook> looks = SpeedBarLooks();
    ASSERT_EQ(looks.size(), SpeedBarButtons().size());
    std::vector<QImage> elsewhere;
    std::thread other([&] { elsewhere = DrawSpeedBarPictures(looks); });
    other.join();
    const std::vector<QImage> here = DrawSpeedBarPictures(looks);
    ASSERT_EQ(elsewhere.size(), here.size());
    for (std::size_t i = 0; i < here.size(); ++i) {
        EXPECT_FALSE(here[i].isNull()) << SpeedBarButtons()[i].button.toStdString();
        EXPECT_EQ(elsewhere[i], here[i]) << SpeedBarButtons()[i].button.toStdString();
    }
}

// A window built without a hand-over shows the pictures as drawn: the icon
// made of a picture keeps its pixels.
TEST(SpeedBarPicturesTest, TheSpeedBarsIconsHoldThePicturesPixels)
{
    const std::vector<QImage> drawn = DrawSpeedBarPictures(SpeedBarLooks());
    TfrmMainPlonixKweker window;
    for (std::size_t i = 0; i < SpeedBarButtons().size(); ++i) {
        EXPECT_EQ(IconPicture(window, SpeedBarButtons()[i].action), drawn[i])
            << SpeedBarButtons()[i].button.toStdString();
    }
}

TEST(SpeedBarPicturesTest, TheNextSpeedBarWaitsForThePicturesHandedOverAndTheOneAfterDrawsItsOwn)
{
    const QColor handedColour(1, 2, 3);
    std::promise<std::vector<QImage>> promise;
    HandOverSpeedBarPictures(promise.get_future().share());
    // Still being drawn when the speed bar is built.
    std::thread drawer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        promise.set_value(PlainPictures(handedColour, SpeedBarButtons().size()));
    });
    auto first = std::make_unique<TfrmMainPlonixKweker>();
    drawer.join();
    const QString closeAction = u"aAfsluiten2"_s;
    EXPECT_EQ(IconPicture(*first, closeAction).pixelColor(16, 16), handedColour);
    EXPECT_EQ(IconPicture(*first, u"aKALVOR"_s).pixelColor(16, 16), handedColour);

    TfrmMainPlonixKweker second;
    EXPECT_EQ(IconPicture(second, closeAction), DrawSpeedButtonPicture(SpeedBarLooks()[ButtonIndex(closeAction)]));
}

struct THandOverCase {
    const char *name;
    int missing;         // pictures fewer than buttons
    bool fails;          // the drawing side gives an error instead
};

void PrintTo(const THandOverCase &handOver, std::ostream *out) { *out << handOver.name; }

class SpeedBarHandOverTest : public ::testing::TestWithParam<THandOverCase> {};

TEST_P(SpeedBarHandOverTest, WhatIsNotOnePictureAButtonIsDrawnHere)
{
    std::promise<std::vector<QImage>> promise;
    if (GetParam().fails) {
        promise.set_exception(std::make_exception_ptr(std::runtime_error("no fonts")));
    } else {
        promise.set_value(PlainPictures(QColor(1, 2, 3), SpeedBarButtons().size() - std::size_t(GetParam().missing)));
    }
    HandOverSpeedBarPictures(promise.get_future().share());
    TfrmMainPlonixKweker window;
    const std::vector<QImage> drawn = DrawSpeedBarPictures(SpeedBarLooks());
    for (std::size_t i = 0; i < SpeedBarButtons().size(); ++i) {
        EXPECT_EQ(IconPicture(window, SpeedBarButtons()[i].action), drawn[i])
            << SpeedBarButtons()[i].button.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SpeedBarHandOverTest,
                         ::testing::Values(THandOverCase{"None", int(SpeedBarButtons().size()), false},
                                           THandOverCase{"OneTooFew", 1, false},
                                           THandOverCase{"AnError", 0, true}),
                         [](const ::testing::TestParamInfo<THandOverCase> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace
