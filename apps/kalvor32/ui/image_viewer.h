#pragma once

// TAlgImgShw: one picture in its own child window, scaled to the window with
// its proportions kept and centred; copy puts it on the clipboard, paste is
// passed to the window that opened the viewer (its command 6).
//
// ShowPicture opens it for a blob: bytes that hold no picture open nothing.
// Window thread only; the window owns the worker.

#include "windows/ui/worker.h"

#include <QImage>
#include <QRect>

class QFrame;
class QLabel;

class TAlgImgShw : public TAlgWrkr {
    Q_OBJECT

public:
    // kind 0 hides the bottom bar; extraWidth x extraHeight is the client
    // size asked for the picture; negative left/top keep the window's own.
    TAlgImgShw(TAlgChldVen *owner, QWidget *maker, int kind, const QImage &picture, const QString &caption,
        int extraHeight, int extraWidth, int top, int left);

    bool ClipboardCommand(int command, bool execute) override;

    QLabel *Image() const { return m_image; }
    QFrame *PicturePanel() const { return m_picturePanel; }
    const QImage &Picture() const { return m_picture; }
    // Fits the picture into the panel's inner space (after a resize too).
    void FitPicture();

    // The picture's place inside a space: full height and centred
    // horizontally when the space is relatively wider, else full width and
    // centred vertically; the whole space when either has no height.
    static QRect FittedRect(QSize picture, QSize space);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QFrame *m_picturePanel = nullptr;
    QLabel *m_image = nullptr;
    QImage m_picture;
};

// Opens a viewer for a blob's bytes when they hold a picture, in a new child
// window of the browser's owner with the caption (trailing blanks removed),
// 1200 x 1000 asked, and records it as the browser's Helper. False, and no
// window, for bytes without a picture.
bool ShowPicture(TAlgWrkr &browser, const QByteArray &blob, const QString &caption);
