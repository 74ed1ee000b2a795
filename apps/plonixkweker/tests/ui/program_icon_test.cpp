// The programs' own window icon: the compiled-in picture is the picture
// file's, pixel for pixel, and the application hands it to every window that
// has none of its own.

#include "apps/shell/program_icon.h"
#include "testing/build_paths.h"

#include <QWidget>

#include <gtest/gtest.h>

TEST(ProgramIconTest, DecodesAndBecomesTheWindowsIcon)
{
    const QIcon icon = plonix::apps::ProgramIcon();
    ASSERT_FALSE(icon.isNull());
    const QImage image = icon.pixmap(64, 64).toImage();
    EXPECT_EQ(image.size(), QSize(64, 64));
    EXPECT_EQ(image.pixelColor(32, 24), QColor(232, 48, 72));  // the tulip
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);               // rounded corner

    const QIcon before = QApplication::windowIcon();
    plonix::apps::SetProgramIcon();
    QWidget window;
    EXPECT_EQ(window.windowIcon().pixmap(64, 64).toImage().pixelColor(32, 24), QColor(232, 48, 72));
    QApplication::setWindowIcon(before);
}

// The pixels compiled in are those of icons/plonix.png as a picture decoder
// reads it (make_icon.py writes both): every pixel, its transparency too.
TEST(ProgramIconTest, CompiledInPixelsAreThoseOfThePictureFile)
{
    QImage file(plonix::testing::SourcePath(QStringLiteral("apps/shell/icons/plonix.png")));
    ASSERT_FALSE(file.isNull());
    file = file.convertToFormat(QImage::Format_ARGB32);
    const QImage icon = plonix::apps::ProgramIcon().pixmap(64, 64).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(icon.size(), file.size());
    int differing = 0;
    for (int y = 0; y < file.height(); ++y) {
        for (int x = 0; x < file.width(); ++x) {
            if (icon.pixel(x, y) != file.pixel(x, y)) {
                ++differing;
            }
        }
    }
    EXPECT_EQ(differing, 0);
    // Not a blank picture either way: the tulip, the leaf and the corner.
    EXPECT_EQ(QColor::fromRgba(file.pixel(32, 24)), QColor(232, 48, 72));
    EXPECT_EQ(qAlpha(file.pixel(0, 0)), 0);
}
