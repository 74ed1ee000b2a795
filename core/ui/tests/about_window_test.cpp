// The about window "Info" as the user sees it: the machine's real memory
// figures and the folders spelled as they are on disk; the splash window,
// whose first text waits for the program's call.

#include "core/ui/about_window.h"

#include "core/about_info.h"
#include "core/lists.h"
#include "core/globals.h"
#include "core/tables/table_list.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// The number in "Totaal geheugen: 123 Bytes".
qint64 FigureOf(const QLabel *label)
{
    const QRegularExpressionMatch match = QRegularExpression(u": (\\d+) Bytes$"_s).match(label->text());
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

TEST(AboutWindowTest, ShowsTheMachinesMemoryAndThePathsAsTheyAre)
{
    const QString oldDirectory = DataDirectory;
    DataDirectory = u"/srv/Kweker/Data/"_s;
    auto oldKeys = std::move(DirectoryKeys);
    DirectoryKeys = std::make_unique<TStrList>();
    DirectoryKeys->Add(u"f=/srv/Kweker/Foto's"_s);

    TInfoVen window;
    // The picture is drawn when the window is first shown, not when the
    // program makes it at start.
    EXPECT_TRUE(window.Img_Splash->pixmap().isNull());
    window.show();
    EXPECT_FALSE(window.Img_Splash->pixmap().isNull());
    const qint64 total = FigureOf(window.lblTotMemory);
    const qint64 available = FigureOf(window.lblAvailMemory);
    EXPECT_GT(total, 0) << window.lblTotMemory->text().toStdString();
    EXPECT_GT(available, 0) << window.lblAvailMemory->text().toStdString();
    EXPECT_LE(available, total);
    const QStringList lines = window.mmBestandsLocLicenties->toPlainText().split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(u"Def=/srv/Kweker/Data/"_s)) << lines.join(u" | "_s).toStdString();
    EXPECT_TRUE(lines.contains(u"F=/srv/Kweker/Foto's"_s)) << lines.join(u" | "_s).toStdString();
    window.hide();

    DataDirectory = oldDirectory;
    DirectoryKeys = std::move(oldKeys);
}

TEST(AboutWindowTest, MemoryLinesOfTheKernelAreReadInBytes)
{
    const TMemoryStatus status = ParseMemoryInfo(QByteArrayLiteral("MemTotal:       16318480 kB\n"
                                                                   "MemFree:          512000 kB\n"
                                                                   "MemAvailable:    8159240 kB\n"));
    EXPECT_EQ(status.total, 16318480LL * 1024);
    EXPECT_EQ(status.available, 8159240LL * 1024);
    // An old kernel without MemAvailable: its free memory stands in.
    const TMemoryStatus old = ParseMemoryInfo(QByteArrayLiteral("MemTotal: 1000 kB\nMemFree: 300 kB\n"));
    EXPECT_EQ(old.available, 300LL * 1024);
}

// The splash shows the about window's picture, the program's name on it,
// whether or not the program has it wait before its first text; when it
// does, it calls once.
TEST(SplashFormTest, ShowsTheAboutWindowsPictureWithOrWithoutAWaitBeforeItsText)
{
    const QImage expected = SplashPicture().toImage();
    int whiteInTheMiddle = 0;
    for (int y = expected.height() / 3; y < 2 * expected.height() / 3; ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            whiteInTheMiddle += expected.pixelColor(x, y) == QColor(Qt::white) ? 1 : 0;
        }
    }
    EXPECT_GT(whiteInTheMiddle, 50) << "no name on the picture";

    for (const bool wait : {false, true}) {
        int calls = 0;
        const std::function<QImage()> beforeFirstText = [&calls] {
            ++calls;
            return QImage();
        };
        TSplashForm splash(nullptr, wait ? beforeFirstText : std::function<QImage()>());
        EXPECT_EQ(calls, wait ? 1 : 0);
        EXPECT_EQ(splash.Img_Splash->pixmap().toImage(), expected) << (wait ? "with" : "without") << " a wait";
    }
}

// The picture drawn on an image on another thread, as the program draws it
// at start, has the very pixels of the one the window thread draws on a
// pixmap; handed to the splash, the splash shows it.
TEST(SplashFormTest, ThePictureDrawnOnAnotherThreadIsTheOneTheWindowThreadDraws)
{
    const QImage expected = SplashPicture().toImage();
    const QImage::Format format = QPixmap(1, 1).toImage().format();
    QImage drawn;
    std::thread([&drawn, format] { drawn = SplashPictureImage(format); }).join();
    EXPECT_EQ(drawn.format(), expected.format());
    EXPECT_EQ(drawn, expected);

    // Told apart from the one the splash would draw: a picture of its own.
    QImage handed(drawn.size(), drawn.format());
    handed.fill(QColor(0x12, 0x34, 0x56));
    int calls = 0;
    TSplashForm splash(nullptr, [&calls, &handed] {
        ++calls;
        return handed;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(splash.Img_Splash->pixmap().toImage(), handed);
}

} // namespace
