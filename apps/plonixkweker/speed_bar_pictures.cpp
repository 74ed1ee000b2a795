/*
 * Turns the speed bar's button definitions into small tile images in two steps: SpeedBarLooks
 * reads colour and symbol from the action tables, and the drawing functions paint them without
 * touching the tables. The result stays one entry per button from start to end, since icons and
 * buttons are matched by position alone. A single shared hand-over slot carries a future from
 * whoever draws early to TakeSpeedBarPictures, which falls back on drawing the same list itself.
 */
#include "apps/plonixkweker/speed_bar_pictures.h"

#include "apps/plonixkweker/main_menu.h"
#include "core/ui/handed_pictures.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPainter>
#include <QRectF>

#include <utility>

namespace {

constexpr int kPictureSize = 32;

QColor MenuColour(const QString &menu)
{
    // Built once, at the first call; C++ guards that against two threads coming in together, and
    // after it the table is only read.
    static const QHash<QString, QColor> colours = {
        {QStringLiteral("Programma"), QColor(120, 120, 120)},  {QStringLiteral("Inkoop"), QColor(46, 125, 50)},
        {QStringLiteral("Aanbod"), QColor(0, 121, 107)},       {QStringLiteral("Verkoop"), QColor(21, 101, 192)},
        {QStringLiteral("Etiketten"), QColor(106, 27, 154)},   {QStringLiteral("Expeditie"), QColor(239, 108, 0)},
        {QStringLiteral("Stambestanden"), QColor(93, 64, 55)}, {QStringLiteral("Management"), QColor(173, 20, 87)},
        {QStringLiteral("Controle"), QColor(198, 40, 40)},
    };
    // A menu without an entry, and the empty name of an action without a menu path, get this
    // grey-blue.
    return colours.value(menu, QColor(69, 90, 100));
}

THandedPictures &HandedOver()
{
    static THandedPictures pictures;
    return pictures;
}

}  // namespace

std::vector<TSpeedButtonLook> SpeedBarLooks()
{
    std::vector<TSpeedButtonLook> looks;
    looks.reserve(SpeedBarButtons().size());
    for (const TSpeedButtonDef &button : SpeedBarButtons()) {
        TSpeedButtonLook look;
        if (const TMainActionDef *action = FindMainAction(button.action)) {
            look.known = true;
            look.colour = MenuColour(action->menuPath.value(0));
            look.symbol = ShortActionSymbol(action->caption);
        }
        // Added for an unknown action too: leaving it out would shift the looks after it to the
        // wrong buttons.
        looks.push_back(look);
    }
    return looks;
}

QImage DrawSpeedButtonPicture(const TSpeedButtonLook &look)
{
    if (!look.known) {
        return QImage();
    }
    // The format a pixmap with transparency has on the raster platforms, so
    // the icon made of it holds these very pixels.
    QImage picture(kPictureSize, kPictureSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the corners outside the rounded tile would show
    // rubbish without this.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.colour);
    painter.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    QFont font = painter.font();
    // Three letters need the smaller size to fit the tile: a symbol of 2 gets 14 pixels, one of 3
    // gets 11.
    font.setPixelSize(look.symbol.size() > 2 ? 11 : 14);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, kPictureSize, kPictureSize), Qt::AlignCenter, look.symbol);
    return picture;
}

std::vector<QImage> DrawSpeedBarPictures(const std::vector<TSpeedButtonLook> &looks)
{
    std::vector<QImage> pictures;
    pictures.reserve(looks.size());
    for (const TSpeedButtonLook &look : looks) {
        pictures.push_back(DrawSpeedButtonPicture(look));
    }
    return pictures;
}

void HandOverSpeedBarPictures(std::shared_future<std::vector<QImage>> pictures)
{
    HandedOver().HandOver(std::move(pictures));
}

std::vector<QImage> TakeSpeedBarPictures()
{
    return HandedOver().Take(SpeedBarButtons().size(), [] { return DrawSpeedBarPictures(SpeedBarLooks()); });
}
