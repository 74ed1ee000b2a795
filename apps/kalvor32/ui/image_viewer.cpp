/*
 * Decodes a picture from a blob and shows it, scaled in proportion and centred, in a child window.
 * ShowPicture decodes first and opens the window only for a valid image. The constructor builds
 * the panel and label and keeps the window within the work area. After that, resizes of the
 * window, the work panel or the picture panel lead to FitPicture, which takes the place of the
 * label from FittedRect. m_picture keeps its full size, so a copy is independent of the scaling.
 */
#include "apps/kalvor32/ui/image_viewer.h"

#include "core/general/text_functions.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QPixmap>

#include <algorithm>

TAlgImgShw::TAlgImgShw(TAlgChldVen *owner, QWidget *maker, int kind, const QImage &picture, const QString &caption,
    int extraHeight, int extraWidth, int top, int left)
    : TAlgWrkr(owner)
    , m_picture(picture)
{
    m_clipboardMenu = true;
    StatusLine()->hide();
    ShowWorkPanel();
    m_picturePanel = new QFrame(WorkPanel());
    m_picturePanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_picturePanel->setLineWidth(2);
    m_image = new QLabel(m_picturePanel);
    m_image->setScaledContents(true);
    m_image->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    WorkPanel()->installEventFilter(this);
    m_picturePanel->installEventFilter(this);

    Maker = maker;
    Venster->setWindowTitle(caption);
    if (kind == 0)
        ButtonBar()->hide();
    // Within the main window's work area.
    QWidget *area = Eignr ? static_cast<QWidget *>(TAlgChldVen::MdiAreaOf(Eignr)) : nullptr;
    const QSize work = area ? area->size() : QSize(1280, 1024);
    // The size asked is that of the picture plus frame and bars, cut to the work area, and the
    // position is then moved back inside. With kind 0 and 1200 x 1000 asked, the window is 1212 x
    // 1020; in a work area of 1280 x 1024, x ends between 0 and 68 and y between 0 and 4.
    const int frame = 12;
    const int bars = (kind == 0 ? 0 : ButtonBar()->sizeHint().height()) + 8;
    const int width = std::min(work.width(), extraWidth + frame);
    const int height = std::min(work.height(), extraHeight + frame + bars);
    int x = left < 0 ? Venster->x() : left;
    int y = top < 0 ? Venster->y() : top;
    x = std::max(0, std::min(x, work.width() - width));
    y = std::max(0, std::min(y, work.height() - height));
    Venster->SetFrameGeometry(x, y, width, height);
    if (EscButton())
        connect(EscButton(), &QPushButton::clicked, Venster.data(), &QWidget::close);
    Venster->OnCloseQuery = [this] {
        Maker = nullptr;
        return true;
    };
    Venster->OnResize = [this] { FitPicture(); };
    if (!m_picture.isNull())
        m_image->setPixmap(QPixmap::fromImage(m_picture));
    InitMenu();
    ShowAsMdiChild();
    FitPicture();
}

QRect TAlgImgShw::FittedRect(QSize picture, QSize space)
{
    const QRect whole(QPoint(0, 0), space);
    if (space.height() <= 0 || picture.height() <= 0)
        return whole;
    const double ratio = double(picture.width()) / double(picture.height());
    // A picture without width gives ratio 0; leaving here keeps the division by ratio below from
    // dividing by zero.
    if (ratio < 0.0001)
        return whole;
    const double spaceRatio = double(space.width()) / double(space.height());
    // A 100 x 200 picture in a 300 x 200 space has ratio 0.5 against 1.5: width 100, placed at x
    // 100. A 400 x 200 picture in 300 x 300 has ratio 2 against 1: height 150, placed at y 75.
    if (spaceRatio > ratio) {
        const int width = int(space.height() * ratio + 0.5);
        return QRect((space.width() - width) / 2, 0, width, space.height());
    }
    const int height = int(space.width() / ratio + 0.5);
    return QRect(0, (space.height() - height) / 2, space.width(), height);
}

void TAlgImgShw::FitPicture()
{
    m_picturePanel->setGeometry(WorkPanel()->contentsRect());
    const QRect inner = m_picturePanel->contentsRect();
    const QRect fitted = FittedRect(m_picture.size(), inner.size());
    m_image->setGeometry(fitted.translated(inner.topLeft()));
}

bool TAlgImgShw::eventFilter(QObject *watched, QEvent *event)
{
    // FitPicture sets the panel's geometry itself and so can come back here; this ends because an
    // unchanged geometry sends no new resize event. The event is still passed on to the base
    // class.
    if (event->type() == QEvent::Resize && (watched == WorkPanel() || watched == m_picturePanel))
        FitPicture();
    return TAlgWrkr::eventFilter(watched, event);
}

// With execute false this only answers whether the command is possible, without touching the
// clipboard.
bool TAlgImgShw::ClipboardCommand(int command, bool execute)
{
    switch (command) {
    case 2:
        if (m_picture.isNull())
            return false;
        if (execute)
            QApplication::clipboard()->setImage(m_picture);
        return true;
    case 3:
        if (TAlgWrkr *maker = MakerWorker())
            return maker->ClipboardCommand(6, execute);
        return false;
    default:
        return false;
    }
}

bool ShowPicture(TAlgWrkr &browser, const QByteArray &blob, const QString &caption)
{
    const QImage picture = QImage::fromData(blob);
    if (picture.isNull())
        return false;
    // The sizes go in as height, then width. Top and left 0 mean the corner of the work area, as
    // only negative values keep the window's own place.
    TAlgChldVen *window = OpenWorkerWindow<TAlgImgShw>(
        browser.Eignr.data(), browser.Venster.data(), 1, picture, TrimRightSpaces(caption), 1000, 1200, 0, 0);
    if (window == nullptr)
        return false;
    browser.Helper = window;
    return true;
}
