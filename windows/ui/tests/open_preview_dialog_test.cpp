// The open-file dialog with a preview pane: pointing at a picture in the
// file list shows it in the pane, pointing at anything else empties the pane
// again, and the loader handed to the dialog is the one that reads.

#include "windows/ui/open_preview_dialog.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPixmap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class OpenPreviewDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(Path(QStringLiteral("bloem.png"))));
        Write(QStringLiteral("notities.txt"), "geen plaatje");
        // A picture's name on a file that holds no picture.
        Write(QStringLiteral("kapot.jpg"), "dit is geen JPEG");
    }

    QString Path(const QString &name) const { return m_dir.filePath(name); }

    void Write(const QString &name, const QByteArray &bytes)
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Points at the file in the dialog's list as a click would, once the
    // dialog has read the folder.
    static bool PointAt(TPBOpenPreviewDialog &dialog, const QString &name)
    {
        auto *view = dialog.findChild<QListView *>(QStringLiteral("listView"));
        if (view == nullptr) {
            return false;
        }
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            const QModelIndex root = view->rootIndex();
            for (int row = 0; row < view->model()->rowCount(root); ++row) {
                const QModelIndex index = view->model()->index(row, 0, root);
                if (index.data().toString() == name) {
                    view->setCurrentIndex(index);
                    return true;
                }
            }
        }
        return false;
    }

    static bool PaneShowsPicture(const TPBOpenPreviewDialog &dialog)
    {
        return !dialog.PreviewPane()->pixmap().isNull();
    }

    QTemporaryDir m_dir;
};

TEST_F(OpenPreviewDialogTest, APictureShowsInThePaneAndOtherFilesShowNone)
{
    TPBOpenPreviewDialog dialog(nullptr, QStringLiteral("Kies Afbeelding"), m_dir.path(),
        QStringLiteral("Alle bestanden (*)"));
    dialog.show();
    ASSERT_TRUE(dialog.PreviewPane()->isVisible());
    EXPECT_FALSE(PaneShowsPicture(dialog));

    ASSERT_TRUE(PointAt(dialog, QStringLiteral("bloem.png")));
    ASSERT_FALSE(dialog.PreviewImage().isNull());
    EXPECT_EQ(dialog.PreviewImage().size(), QSize(40, 20));
    EXPECT_EQ(dialog.PreviewImage().pixelColor(5, 5), QColor(Qt::red));
    ASSERT_TRUE(PaneShowsPicture(dialog));
    // Fitted into the pane with the ratio of the picture kept.
    const QSize shown = dialog.PreviewPane()->pixmap().size();
    EXPECT_LE(shown.width(), dialog.PreviewPane()->width());
    EXPECT_NEAR(double(shown.width()) / shown.height(), 2.0, 0.05);

    // Each non-picture empties the pane again: no stale picture stays.
    for (const QString &name : { QStringLiteral("notities.txt"), QStringLiteral("kapot.jpg") }) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(PointAt(dialog, QStringLiteral("bloem.png")));
        ASSERT_TRUE(PaneShowsPicture(dialog));
        ASSERT_TRUE(PointAt(dialog, name));
        EXPECT_TRUE(dialog.PreviewImage().isNull());
        EXPECT_FALSE(PaneShowsPicture(dialog));
    }
    dialog.reject();
}

TEST_F(OpenPreviewDialogTest, TheProposedFileIsPreviewedThroughTheGivenLoader)
{
    QStringList read;
    TPBOpenPreviewDialog dialog(nullptr, QStringLiteral("Kies Afbeelding"), m_dir.path(),
        QStringLiteral("Alle bestanden (*)"), [&read](const QString &path) {
            read << path;
            QImage square(10, 10, QImage::Format_RGB32);
            square.fill(Qt::blue);
            return square;
        });
    dialog.ProposeFile(QStringLiteral("bloem.png"));
    ASSERT_EQ(read, QStringList { Path(QStringLiteral("bloem.png")) });
    EXPECT_EQ(dialog.PreviewImage().pixelColor(1, 1), QColor(Qt::blue));

    // A proposed name that is not in the folder, and a folder, read nothing.
    dialog.ProposeFile(QStringLiteral("weg.jpg"));
    dialog.ShowPreviewOf(m_dir.path());
    EXPECT_EQ(read.size(), 1);
    EXPECT_TRUE(dialog.PreviewImage().isNull());
    EXPECT_FALSE(PaneShowsPicture(dialog));
}

} // namespace
