/*
 * Loads a photo file into a QImage and shows it in a frame that keeps the picture's ratio.
 * ShowImage stores the image and hands placement to Place, which runs again on a resize, so the
 * stored size and the panel stay in step. A null image stands for no picture throughout.
 */
#include "products/ui/photo_picture.h"

#include "products/photos.h"

#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QVBoxLayout>

QImage LoadPhotoImage(const QString &path)
{
    QFile file(path);
    if (path.trimmed().isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return QImage();
    }
    // The first bytes choose the decoder, so a JPEG under another extension still goes to
    // DecodeJpegFile.
    const QByteArray head = file.read(3);
    file.close();
    if (LooksLikeJpeg(head)) {
        TDecodedPicture picture;
        if (!DecodeJpegFile(path, picture)) {
            return QImage();
        }
        // This view borrows the decoder's buffer, hence the deep copy returned below. The stride
        // is passed because rows are packed: 5 pixels take 15 bytes, not the 16 QImage would
        // assume.
        const QImage view(reinterpret_cast<const uchar *>(picture.rgb.constData()), picture.width,
            picture.height, qsizetype(picture.width) * 3, QImage::Format_RGB888);
        return view.copy();
    }
    return QImage(path);
}

TPhotoFrame::TPhotoFrame(QWidget *parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    m_inner = new QFrame(this);
    m_inner->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_inner->setLineWidth(1);
    auto *layout = new QVBoxLayout(m_inner);
    layout->setContentsMargins(1, 1, 1, 1);
    m_picture = new QLabel(m_inner);
    m_picture->setScaledContents(true);
    m_picture->setAutoFillBackground(true);
    layout->addWidget(m_picture);
    m_inner->setGeometry(0, 0, width(), height());
}

void TPhotoFrame::ShowImage(const QImage &image)
{
    m_image = image;
    m_hasPicture = !image.isNull();
    if (!m_hasPicture) {
        m_picture->clear();
        m_inner->setGeometry(0, 0, width(), height());
        return;
    }
    m_picture->setPixmap(QPixmap::fromImage(image));
    Place();
}

void TPhotoFrame::Clear() { ShowImage(QImage()); }

void TPhotoFrame::Place()
{
    if (!m_hasPicture) {
        return;
    }
    const TPictureFit fit = FitPicture(width(), height(), m_image.width(), m_image.height());
    // A very flat or narrow picture still gets one pixel.
    m_inner->setGeometry(fit.left, fit.top, std::max(fit.width, 1), std::max(fit.height, 1));
}

void TPhotoFrame::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (OnDoubleClick) {
        OnDoubleClick();
    }
    event->accept();
}

void TPhotoFrame::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    Place();
}
