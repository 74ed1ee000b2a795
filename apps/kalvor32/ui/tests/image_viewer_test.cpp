// The image viewer: fitting with proportions, resizing, the work-area limit,
// the clipboard, and the browser opening a PNG from a DBF blob field (and
// nothing for a blob that is no picture).

#include "apps/kalvor32/ui/image_viewer.h"
#include "apps/kalvor32/ui/record_browser.h"
#include "apps/kalvor32/ui/tests/grid_test_support.h"

#include <QBuffer>
#include <QClipboard>
#include <QLabel>
#include <QMdiSubWindow>

namespace {

using kalvor_test::Flush;

// Encodes a plain red picture of the given size in memory; the buffer writes straight into
// `bytes`, so no file is involved.
QByteArray PngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Picture size, space, the fitted rectangle.
struct TFitCase {
    const char *name;
    QSize picture;
    QSize space;
    QRect fitted;
};

TEST(ImageViewerFit, KeepsProportionsWithEqualBands)
{
    // First case: 200x100 in 400x400 could grow 2 times in width and 4 times in height. The
    // smaller factor gives 400x200, and the 200 rows left over are split into 100 above and 100
    // below. A side of zero leaves no proportion to keep, so there the whole space is expected.
    const TFitCase cases[] = {
        { "wider picture: full width, bands above and below", { 200, 100 }, { 400, 400 }, { 0, 100, 400, 200 } },
        { "taller picture: full height, bands left and right", { 100, 200 }, { 400, 400 }, { 100, 0, 200, 400 } },
        { "same proportions fill the space", { 300, 150 }, { 600, 300 }, { 0, 0, 600, 300 } },
        { "no height: the whole space", { 100, 0 }, { 400, 300 }, { 0, 0, 400, 300 } },
        { "a space without height: the whole space", { 100, 100 }, { 400, 0 }, { 0, 0, 400, 0 } },
    };
    for (const TFitCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TAlgImgShw::FittedRect(c.picture, c.space), c.fitted);
    }
}

class ImageViewerTest : public kalvor_test::GridTablesTest { };

TEST_F(ImageViewerTest, AWindowLimitedToTheMainWindowFitsAfterResizingAndCopies)
{
    QImage picture(800, 200, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    TAlgChldVen *window
        = OpenWorkerWindow<TAlgImgShw>(&m_main, &m_main, 1, picture, QStringLiteral("Foto"), 1000, 1200, 0, 0);
    ASSERT_NE(window, nullptr);
    auto *viewer = dynamic_cast<TAlgImgShw *>(window->Werker);
    ASSERT_NE(viewer, nullptr);
    // The window was opened with 1000 and 1200 while the main window is 1000 by 700, so the height
    // cannot be granted in full.
    EXPECT_LE(window->FrameGeometry().width(), m_main.width());
    EXPECT_LE(window->FrameGeometry().height(), m_main.height());
    // The picture of 800x200 has the ratio 4.0. The tolerance absorbs rounding to whole pixels:
    // 497 wide and 124 high gives 4.008. The ASSERT leaves only this lambda, before the division
    // by a zero height.
    const auto checkProportions = [&] {
        const QRect shown = viewer->Image()->geometry();
        ASSERT_GT(shown.height(), 0);
        EXPECT_NEAR(double(shown.width()) / shown.height(), 4.0, 0.1);
    };
    checkProportions();
    window->Frame()->resize(500, 500);
    Flush();
    checkProportions();
    ASSERT_TRUE(viewer->ClipboardCommand(2, true));
    // The copy has the picture's own 800x200, not the size it is shown at.
    EXPECT_EQ(QApplication::clipboard()->image().size(), picture.size());
    EXPECT_FALSE(viewer->ClipboardCommand(1, false)); // no cut
}

TEST_F(ImageViewerTest, ABlobHoldingAPngOpensTheViewerAndOtherBytesNothing)
{
    {
        // The table lives in a block of its own, so it is destroyed before the browser opens the
        // same file.
        auto table = OpenTable(QStringLiteral("BRWSR"));
        table->Append();
        table->SetFieldText(1, QStringLiteral("A001"));
        // Set between Append and Post, so the bytes belong to the new record. What the engine
        // calls memo 6 is reached below as field 7 of the browser.
        table->Engine().SetMemo(6, PngBytes(60, 30));
        table->Post();
        table->Append();
        table->SetFieldText(1, QStringLiteral("A002"));
        table->Engine().SetMemo(6, QByteArray("geen plaatje"));
        table->Post();
    }
    TAlgChldVen *window
        = OpenWorkerWindow<TDbvrTbl>(&m_main, &m_main, TableIdOf(QStringLiteral("BRWSR")), QStringLiteral("BRWSR"));
    ASSERT_NE(window, nullptr);
    auto *browser = dynamic_cast<TDbvrTbl *>(window->Werker);
    const int column = browser->Lines().FieldColumn[7];
    // Row 2, with the bytes that are no picture, goes first: the browser must still be the only
    // subwindow. Row 1 then adds the viewer as the second.
    EXPECT_FALSE(browser->CellAction(column, 2, 2));
    EXPECT_EQ(m_main.subWindowList().size(), 1);
    ASSERT_TRUE(browser->CellAction(column, 1, 2));
    ASSERT_EQ(m_main.subWindowList().size(), 2);
    auto *viewerWindow = browser->Helper.data();
    ASSERT_NE(viewerWindow, nullptr);
    EXPECT_EQ(viewerWindow->windowTitle(), QStringLiteral("FOTO - Foto  (Blob)"));
    auto *viewer = dynamic_cast<TAlgImgShw *>(viewerWindow->Werker);
    ASSERT_NE(viewer, nullptr);
    // The size of the encoded picture shows that the viewer got the decoded blob of row 1.
    EXPECT_EQ(viewer->Picture().size(), QSize(60, 30));
}

} // namespace
