#pragma once

// The picture frame of the photo window: a square outer panel, a bevelled
// inner panel placed so the picture keeps its ratio (FitPicture), and the
// picture stretched over the inner panel. LoadPhotoImage reads a picture
// file: JPEG files through libjpeg-turbo (DecodeJpegFile), other pictures
// (bitmaps, icons, PNG) through Qt's readers.
//
// Window thread only; the frame belongs to its Qt parent.

#include <QFrame>
#include <QImage>
#include <QString>

#include <functional>

class QLabel;

// The picture of the file; a null image for a missing or unreadable file.
QImage LoadPhotoImage(const QString &path);

class TPhotoFrame : public QFrame {
    Q_OBJECT
public:
    explicit TPhotoFrame(QWidget *parent);

    // Shows the picture fitted into the frame; a null image empties it.
    void ShowImage(const QImage &image);
    void Clear();
    bool HasPicture() const { return m_hasPicture; }
    QFrame *InnerPanel() const { return m_inner; }

    std::function<void()> OnDoubleClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Place();

    QFrame *m_inner = nullptr;
    QLabel *m_picture = nullptr;
    QImage m_image;
    bool m_hasPicture = false;
};
