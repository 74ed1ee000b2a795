// The QR drawing: the fields of a text, the picture on failure (a red cross
// on white), and the texts the GS1 form cannot carry.

#include "logistics/qr_code.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(QrCodeTest, FieldsAreSplitAtTheSeparatorWithEscapesTranslated)
{
    EXPECT_EQ(QrTextFields(u"2531\\F9012\\\\x\\Q"_s), QStringList({ u"2531"_s, u"9012\\x\\Q"_s }));
    EXPECT_EQ(QrTextFields(u"93S98A1 "_s), QStringList({ u"93S98A1 "_s }));
    EXPECT_TRUE(QrTextFields(u"915[x]"_s).isEmpty());
    EXPECT_TRUE(QrTextFields(u"917\u00e9"_s).isEmpty());
    EXPECT_TRUE(QrTextFields(QString(QChar(0x1d))).isEmpty());
}

TEST(QrCodeTest, AFailureDrawsTheRedCrossAndGivesItsCode)
{
    const struct {
        const char *text;
        std::int32_t result;
    } cases[] = {
        { "", kQrInvalidText }, // nothing to write
        { "915\u00e9", kQrInvalidText }, // not ASCII
        { "253x\\FAB12", kQrInvalidText }, // a field without identifier
        { "4108713783479070", 0 }, // a last field may end on a fixed-length identifier
    };
    for (const auto &c : cases) {
        QImage picture(500, 500, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        EXPECT_EQ(QrCodeToBitmap(QString::fromUtf8(c.text), picture, true), c.result) << c.text;
        if (c.result != 0) {
            EXPECT_EQ(picture.pixelColor(250, 250), QColor(Qt::red)) << c.text;
            EXPECT_EQ(picture.pixelColor(2, 2), QColor(Qt::red)) << c.text;
            EXPECT_EQ(picture.pixelColor(250, 10), QColor(Qt::white)) << c.text;
        }
    }
    QImage untouched(100, 100, QImage::Format_RGB32);
    untouched.fill(Qt::blue);
    EXPECT_EQ(QrCodeToBitmap(QString(), untouched, false), kQrInvalidText);
    EXPECT_EQ(untouched.pixelColor(50, 50), QColor(Qt::blue));
    QImage none;
    EXPECT_EQ(QrCodeToBitmap(u"901001"_s, none, true), kQrInvalidPicture);
}

TEST(QrCodeTest, TooLongATextIsRefusedByTheEncoder)
{
    QString text = u"93"_s;
    text += QString(4000, QLatin1Char('A'));
    QImage picture(500, 500, QImage::Format_RGB32);
    const std::int32_t result = QrCodeToBitmap(text, picture, true);
    EXPECT_NE(result, 0);
    EXPECT_EQ(picture.pixelColor(250, 250), QColor(Qt::red));
}

} // namespace
