// The QR drawing: the fields of a text, the picture on failure (a red cross
// on white), and the texts the GS1 form cannot carry.

#include "logistics/qr_code.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

TEST(QrCodeTest, FieldsAreSplitAtTheSeparatorWithEscapesTranslated)
{
    EXPECT_EQ(QrTextFields(S("2531\\F9012\\\\x\\Q")), QStringList({ S("2531"), S("9012\\x\\Q") }));
    EXPECT_EQ(QrTextFields(S("93S98A1 ")), QStringList({ S("93S98A1 ") }));
    EXPECT_TRUE(QrTextFields(S("915[x]")).isEmpty());
    EXPECT_TRUE(QrTextFields(S("917\u00e9")).isEmpty());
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
        EXPECT_EQ(QrCodeToBitmap(S(c.text), picture, true), c.result) << c.text;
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
    EXPECT_EQ(QrCodeToBitmap(S("901001"), none, true), kQrInvalidPicture);
}

TEST(QrCodeTest, TooLongATextIsRefusedByTheEncoder)
{
    QString text = S("93");
    text += QString(4000, QLatin1Char('A'));
    QImage picture(500, 500, QImage::Format_RGB32);
    const std::int32_t result = QrCodeToBitmap(text, picture, true);
    EXPECT_NE(result, 0);
    EXPECT_EQ(picture.pixelColor(250, 250), QColor(Qt::red));
}

} // namespace
