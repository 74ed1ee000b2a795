// A page of the print-script file drawn for the preview: texts, lines and
// boxes land on the pixels their inches give.

#include "printing/engine/script_file.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Draws hand-made page records onto an in-memory image at 100 pixels per inch and checks chosen
// pixels. Number builds the coordinate fields with the script file's own formatting, so the
// records have the widths RenderPage expects. Positions land 4 pixels further right and down than
// the inches alone give: 5 inches becomes pixel 504.
QString Number(double value) { return TAfdrukScriptFile::NumberField(value); }

// Both ends of the loops are inclusive, because bottom and right of a QRect are its last row and
// column. The area must lie within the image.
bool DarkIn(const QImage &image, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                return true;
            }
        }
    }
    return false;
}

TEST(RenderPage, DrawsTextsLinesAndBoxesAtTheirScale)
{
    QImage image(850, 1100, QImage::Format_RGB32);
    // Point sizes follow the resolution of the image, so without this the 20-point text would not
    // match the scale of 100 passed to RenderPage.
    image.setDotsPerMeterX(3937);  // 100 dpi
    image.setDotsPerMeterY(3937);
    // A new QImage has undefined pixels; the checks for white need this.
    image.fill(Qt::white);
    const QStringList records = {
        u"  1PG"_s + Number(8.5) + Number(11),
        u"  1FGArial,20,Vet"_s,
        u"  1LT"_s + Number(1) + Number(1) + u"      TEKST   "_s,
        u"  1LN"_s + Number(1) + Number(5) + Number(3) + Number(5) + Number(0.03) + Number(0.1),
        u"  1RH"_s + Number(4) + Number(6) + Number(6) + Number(8) + Number(0.01) + Number(0),
        u"  1XXonbekend"_s,
    };
    QPainter painter(&image);
    painter.setPen(Qt::black);
    TAfdrukScriptFile::RenderPage(records, painter, 100, 100);
    // Drawing must be finished before pixels are read.
    painter.end();

    // The text from (104, 104) on.
    EXPECT_TRUE(DarkIn(image, QRect(104, 104, 120, 30)));
    EXPECT_FALSE(DarkIn(image, QRect(60, 60, 40, 40)));
    // Line at y 504, 3 pixels wide (from 503), a second one 10 pixels lower.
    EXPECT_LT(qGray(image.pixel(200, 504)), 128);
    EXPECT_LT(qGray(image.pixel(200, 505)), 128);
    EXPECT_GT(qGray(image.pixel(200, 508)), 200);
    EXPECT_LT(qGray(image.pixel(200, 514)), 128);
    // The line ends at 3 inches, pixel 304, so 320 is still paper.
    EXPECT_GT(qGray(image.pixel(320, 504)), 200);
    // Box outline from (404, 604) to (604, 804), empty inside.
    EXPECT_LT(qGray(image.pixel(404, 700)), 128);
    EXPECT_LT(qGray(image.pixel(500, 804)), 128);
    EXPECT_GT(qGray(image.pixel(500, 700)), 200);
}

TEST(RenderPage, ClampsLinesToThePage)
{
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    // The image is one inch square and the line runs from -1 to 50 inches, so both edge columns
    // must be dark. Its height of 0.5 inch gives row 54.
    TAfdrukScriptFile::RenderPage({u"  1LN"_s + Number(-1) + Number(0.5) + Number(50) + Number(0.5) + Number(0.01) +
                                   Number(0)},
                                  painter, 100, 100);
    painter.end();
    EXPECT_LT(qGray(image.pixel(0, 54)), 128);
    EXPECT_LT(qGray(image.pixel(99, 54)), 128);
}

}  // namespace
