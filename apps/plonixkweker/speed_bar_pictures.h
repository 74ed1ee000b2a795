#pragma once

// The pictures of the speed bar's buttons: a rounded tile, 32 by 32, in the
// colour of the menu the button's action stands in, with up to three letters
// of its caption (ShortActionSymbol, main_menu.h).
//
// They are drawn on images, not on pixmaps, so any thread may draw them once
// the application object exists (the fonts need it): the program draws them
// on its start thread while the window thread shows the splash and builds the
// main window, and hands them over (HandOverSpeedBarPictures); the speed bar
// makes its icons of them on the window thread. Drawn on either thread, a
// picture is the same, pixel for pixel.

#include <QColor>
#include <QImage>
#include <QString>

#include <future>
#include <vector>

// What the picture of one button shows.
struct TSpeedButtonLook {
    // False for a button whose action is unknown: it gets no picture.
    bool known = false;
    QColor colour;
    QString symbol;
};

// The look of every button of SpeedBarButtons(), in its order, taken from the
// action tables (main_menu.h: fixed data, built at their first use). Any
// thread; no fonts are needed for it.
std::vector<TSpeedButtonLook> SpeedBarLooks();

// The picture of one button; a null picture for an unknown one. Any thread.
QImage DrawSpeedButtonPicture(const TSpeedButtonLook &look);
// One picture per look, in their order. Any thread.
std::vector<QImage> DrawSpeedBarPictures(const std::vector<TSpeedButtonLook> &looks);

// Pictures being drawn elsewhere, for the next speed bar that is built: that
// one takes them, waiting for them if they are still being drawn, instead of
// drawing its own; later ones draw their own again. The other side must give
// the future its value (an empty list when it cannot draw them: the speed
// bar then draws them itself). Window thread.
void HandOverSpeedBarPictures(std::shared_future<std::vector<QImage>> pictures);

// The pictures for the speed bar being built now, one per button: those
// handed over, or drawn here when none were or what came is not one per
// button. Window thread.
std::vector<QImage> TakeSpeedBarPictures();
