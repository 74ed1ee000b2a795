/*
 * Adds a picture pane to Qt's file dialog and keeps it in step with the file the user points at. A
 * change of the current file or a proposed name leads to ShowPreviewOf, which loads the picture
 * into m_image; Fit then scales it to the pane. The full-size image is kept, so a resize scales it
 * afresh instead of scaling a scaled copy.
 */
#include "windows/ui/open_preview_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>

namespace {

constexpr int kPaneSize = 200;

QImage ReadWithQt(const QString &path)
{
    QImageReader reader(path);
    // Turns the picture as its stored orientation asks.
    reader.setAutoTransform(true);
    return reader.read();
}

} // namespace

TPBOpenPreviewDialog::TPBOpenPreviewDialog(QWidget *parent, const QString &title,
    const QString &folder, const QString &filter, TPictureLoader loader)
    : QFileDialog(parent, title, folder, filter)
    , m_loader(loader ? std::move(loader) : TPictureLoader(ReadWithQt))
{
    // The pane is placed into the dialog's own layout, which only Qt's
    // widget dialog has; a native dialog would not show it.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);

    m_pane = new QLabel(this);
    m_pane->setObjectName(QStringLiteral("previewPane"));
    m_pane->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_pane->setAlignment(Qt::AlignCenter);
    m_pane->setMinimumSize(kPaneSize, kPaneSize);
    m_pane->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // With 3 columns and 4 rows the pane goes to the new column 3 and covers rows 1 to 3.
    if (auto *grid = qobject_cast<QGridLayout *>(layout())) {
        // Beside the file list, over the rows of the list and the name field.
        grid->addWidget(m_pane, 1, grid->columnCount(), grid->rowCount() - 1, 1);
    }
    connect(this, &QFileDialog::currentChanged, this,
        [this](const QString &path) { ShowPreviewOf(path); });
}

void TPBOpenPreviewDialog::ProposeFile(const QString &name)
{
    if (name.isEmpty()) {
        return;
    }
    selectFile(name);
    ShowPreviewOf(directory().filePath(name));
}

void TPBOpenPreviewDialog::ShowPreviewOf(const QString &path)
{
    const QFileInfo info(path);
    // The loader is called for existing files only; for a folder or an empty path the pane is
    // emptied.
    m_image = !path.isEmpty() && info.isFile() ? m_loader(path) : QImage();
    Fit();
}

void TPBOpenPreviewDialog::Fit()
{
    if (m_image.isNull()) {
        m_pane->clear();
        return;
    }
    // At least one pixel each way, because scaling to an empty size gives a null image.
    const QSize room = m_pane->contentsRect().size().expandedTo(QSize(1, 1));
    m_pane->setPixmap(QPixmap::fromImage(
        m_image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

QString TPBOpenPreviewDialog::ChooseFile()
{
    if (exec() != QDialog::Accepted || selectedFiles().isEmpty()) {
        return QString();
    }
    const QString chosen = selectedFiles().first();
    // Accepting is not enough: a result that is no file is returned as an empty text.
    return QFileInfo(chosen).isFile() ? chosen : QString();
}

void TPBOpenPreviewDialog::resizeEvent(QResizeEvent *event)
{
    QFileDialog::resizeEvent(event);
    Fit();
}
