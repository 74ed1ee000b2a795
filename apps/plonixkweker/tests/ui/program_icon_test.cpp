// The programs' own window icon: the compiled-in picture decodes, and the
// application hands it to every window that has none of its own.

#include "apps/shell/program_icon.h"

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
