/*
 * Shows a print script as a scrolling column of pages, using two bitmaps on two labels whatever
 * the page count. LoadFile derives the bitmap size and scale from page 1, and ShowFile then opens
 * the file for reading and draws the first pages. Vertical movement comes down to one number,
 * m_scroll: keys, wheel, bar and timer end in ScrollTo, which clamps it and lets FillImages choose
 * the pages and PlaceImages move the labels. Horizontal movement only shifts the labels by m_left.
 * UpdateScrollBar writes the position back to the bar after each move, so the bar follows m_scroll
 * and does not hold the truth itself.
 */
#include "printing/ui/preview_panel.h"

#include "core/globals.h"
#include "core/ui/ui_support.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <QWheelEvent>

#include <cmath>

namespace {

// The application's preview colours: aqua paper around the pages, black text.
const QColor kPreviewBackground(0x00, 0xFF, 0xFF);
const QColor kPreviewText(Qt::black);

// The bar has a fixed range whatever the length of the document; JumpTo and ScrollPosition convert
// between its steps and pixels.
constexpr int kBarMaximum = 200;
constexpr int kMaxBitmapHeight = 3000;
// Milliseconds between automatic line scrolls. Going from 200 to 40 in steps of 20 takes eight
// ticks, after which the speed stays constant.
constexpr int kFirstInterval = 200;
constexpr int kLastInterval = 40;
constexpr int kIntervalStep = 20;

int Round(double value)
{
    return int(std::lround(value));
}

}  // namespace

// BuildControls has to come before Init, because Init reads the width of the bar. The panel starts
// hidden, and resizeEvent does not scroll while it is, so a resize before the first ShowFile only
// lays out the controls.
TScrptFilShwPanel::TScrptFilShwPanel(QWidget *ownerWindow, std::function<void()> closeRequest, QWidget *parent)
    : QWidget(parent), m_ownerWindow(ownerWindow), m_closeRequest(std::move(closeRequest))
{
    hide();
    setAutoFillBackground(true);
    // The font is more than looks: Init derives the line step, the margin and the horizontal step
    // from its metrics.
    QFont font = FixedFont ? ToQFont(FixedFont) : QFont(QStringLiteral("Liberation Mono"), 9);
    font.setFixedPitch(true);
    setFont(font);
    setFocusPolicy(Qt::StrongFocus);
    BuildControls();
    QCoreApplication::processEvents();
    m_started = Init();
    if (!m_started) {
        m_closed = true;
    }
}

// Closing here also gives a file shown with delete-on-close its deletion when the panel goes
// without an earlier ClosePreview.
TScrptFilShwPanel::~TScrptFilShwPanel()
{
    ClosePreview();
}

void TScrptFilShwPanel::BuildControls()
{
    const int barWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_bar = new QScrollBar(Qt::Vertical, this);
    m_bar->setRange(0, kBarMaximum);
    m_bar->setFixedWidth(barWidth);
    // The bars take no focus, so the arrow and paging keys keep arriving at the panel's
    // keyPressEvent.
    m_bar->setFocusPolicy(Qt::NoFocus);
    m_horizontal = new QScrollBar(Qt::Horizontal, this);
    m_horizontal->setFocusPolicy(Qt::NoFocus);
    m_box = new QWidget(this);
    m_box->setAutoFillBackground(false);
    // Small white placeholders, so that the labels and ImageHeight have a usable size before a
    // file is loaded.
    for (std::size_t i = 0; i < m_images.size(); ++i) {
        m_bitmaps[i] = QImage(100, 100, QImage::Format_RGB32);
        m_bitmaps[i].fill(Qt::white);
        m_images[i] = new QLabel(m_box);
        m_images[i]->setPixmap(QPixmap::fromImage(m_bitmaps[i]));
        m_images[i]->resize(100, 100);
        m_images[i]->setMouseTracking(true);
        // The labels receive the mouse events, not the panel, so the drag for automatic scrolling
        // is watched through a filter.
        m_images[i]->installEventFilter(this);
    }
    m_box->installEventFilter(this);
    // actionTriggered reports what the user does with the bar; setValue does not raise it, so
    // UpdateScrollBar cannot start another scroll.
    connect(m_bar, &QScrollBar::actionTriggered, this, &TScrptFilShwPanel::ScrollBarAction);
    connect(m_horizontal, &QScrollBar::valueChanged, this, [this](int value) {
        m_left = value;
        PlaceImages();
    });
}

// Sets the colours and the measures taken from the font. With a line height of 20 the margin is
// Round(20 * 0.3) = 6 pixels, which is both the gap above the first page and the gap between
// pages.
bool TScrptFilShwPanel::Init()
{
    m_closed = false;
    m_deleteOnClose = false;
    m_scrollDirection = 0;
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kPreviewBackground);
    colours.setColor(QPalette::WindowText, kPreviewText);
    setPalette(colours);
    const QFontMetrics metrics(font());
    m_lineHeight = metrics.height();
    m_margin = Round(m_lineHeight * 0.3);
    m_widthB = metrics.horizontalAdvance(QLatin1Char('B'));
    m_rightExtra = m_bar->width() + m_margin;
    m_top = m_margin;
    m_horizontal->setSingleStep(2 * m_widthB);
    m_preferred = QSize(m_margin + m_rightExtra + 100, m_margin + m_rightExtra + 100);
    return true;
}

// The box gets what the two bars leave over and clips the page labels, which are its children. A
// new height changes MaxScroll, so a visible panel scrolls to its own position again to have it
// clamped and the pages chosen anew.
void TScrptFilShwPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int barWidth = m_bar->width();
    const int barHeight = m_horizontal->sizeHint().height();
    m_bar->setGeometry(width() - barWidth, 0, barWidth, height() - barHeight);
    m_horizontal->setGeometry(0, height() - barHeight, width() - barWidth - 1, barHeight);
    m_box->setGeometry(0, 0, width() - barWidth - 1, height() - barHeight);
    m_horizontal->setPageStep(std::max(1, m_box->width()));
    if (isVisible()) {
        ScrollTo(m_scroll);
        UpdateScrollBar();
    }
}

int TScrptFilShwPanel::BoxHeight() const
{
    return m_box->height();
}

// Image 1 hangs one bitmap height and one margin below image 0, so m_top alone places both.
int TScrptFilShwPanel::ImageTop(int image) const
{
    return image == 0 ? m_top : m_top + m_bitmaps[0].height() + m_margin;
}

bool TScrptFilShwPanel::ImageVisible(int image) const
{
    // isHidden looks at the label's own state, so the answer does not depend on whether the panel
    // itself is on screen.
    return !m_images[std::size_t(image)]->isHidden();
}

void TScrptFilShwPanel::PlaceImages()
{
    for (int i = 0; i < 2; ++i) {
        m_images[std::size_t(i)]->setGeometry(m_margin - m_left, ImageTop(i), m_bitmaps[std::size_t(i)].width(),
                                              m_bitmaps[std::size_t(i)].height());
    }
}

// Measures the file and returns the panel size that fits it, leaving the file closed again. A
// different name first closes the old preview, with the deletion that may belong to it; the same
// name only closes the file and keeps it. If the file does not open, the bitmaps stay as they were
// and the small default size is returned.
QSize TScrptFilShwPanel::LoadFile(const QString &fileName)
{
    m_preferred = QSize(m_margin + m_rightExtra + 100, m_margin + m_rightExtra + 100);
    if (fileName != m_file.FileName()) {
        ClosePreview();
        m_file.SetFileName(fileName);
    } else {
        m_file.Close(false);
    }
    if (m_file.Open(QStringLiteral("R"))) {
        m_file.ReadPage(1, m_records);
        TAfdrukScriptFile::PageSize(m_records, m_pageWidth, m_pageHeight);
        const QScreen *screen = QGuiApplication::primaryScreen();
        const int screenWidth = screen != nullptr ? screen->size().width() : 1024;
        // Landscape pages get 1.1 times the screen width, others 0.88. On a screen 1920 wide, a 12
        // by 8 page becomes 2112 by 1408 + 8 = 1416 pixels. On one 3840 wide, an 8 by 12 page
        // would be over 5000 high, so its width is brought back to 8 * 3000 / 12 = 2000.
        int width = Round(screenWidth * (m_pageWidth > m_pageHeight ? 1.1 : 0.88));
        if (Round(width * m_pageHeight / m_pageWidth) > kMaxBitmapHeight) {
            width = Round(m_pageWidth * kMaxBitmapHeight / m_pageHeight);
        }
        const int height = Round(width * m_pageHeight / m_pageWidth) + 8;
        for (QImage &bitmap : m_bitmaps) {
            bitmap = QImage(width, height, QImage::Format_RGB32);
            bitmap.fill(Qt::white);
        }
        m_horizontal->setRange(0, std::max(0, width + m_margin - m_box->width()));
        // Pixels per page unit in each direction. They are computed separately because the 8 extra
        // rows make the vertical scale slightly larger.
        m_sh = width / m_pageWidth;
        m_sv = height / m_pageHeight;
        m_preferred = QSize(width + m_margin + m_rightExtra + 4, height + m_margin + m_rightExtra);
        PlaceImages();
    }
    m_file.Close(false);
    return m_preferred;
}

bool TScrptFilShwPanel::ShowFile(const QString &fileName, bool deleteOnClose)
{
    LoadFile(fileName);
    // Set only after LoadFile, which may close the previous file and must do so with that file's
    // own flag.
    m_deleteOnClose = deleteOnClose;
    m_left = 0;
    m_horizontal->setValue(0);
    m_scroll = 0;
    m_pages = {0, 0};
    m_pageCount = 0;
    // The file stays open from here on, since scrolling reads further pages from it. The page
    // count must be known before FillImages, as RenderInto draws nothing for a page beyond it.
    if (m_file.Open(QStringLiteral("R"))) {
        m_pageCount = m_file.LastPageNumber();
    }
    FillImages(true);
    show();
    raise();
    // Has to follow show(), because FocusPanel does nothing while the panel is invisible.
    FocusPanel();
    UpdateScrollBar();
    m_closed = false;
    return true;
}

void TScrptFilShwPanel::ClearPage(int image)
{
    QImage &bitmap = m_bitmaps[std::size_t(image)];
    bitmap.fill(Qt::white);
    QPainter painter(&bitmap);
    painter.setPen(Qt::black);
    // The outline is drawn one pixel short in both directions, as a rectangle of the full size
    // would put its right and bottom lines outside the bitmap.
    painter.drawRect(0, 0, bitmap.width() - 1, bitmap.height() - 1);
}

// Draws one page into one of the two bitmaps. The image counts as page 0 until the read succeeds,
// so after a failed read it stays a blank framed page and the next FillImages tries it again.
void TScrptFilShwPanel::RenderInto(int page, int image)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A destructor restores the cursor, so it comes back even when reading or drawing throws.
    struct CursorBack {
        ~CursorBack() { QApplication::restoreOverrideCursor(); }
    } cursorBack;
    ClearPage(image);
    m_pages[std::size_t(image)] = 0;
    if (page >= 1 && page <= m_pageCount && m_file.ReadPage(page, m_records)) {
        m_pages[std::size_t(image)] = page;
        QImage &bitmap = m_bitmaps[std::size_t(image)];
        // Fonts scale by pixels per inch over the bitmap's own resolution.
        bitmap.setDotsPerMeterX(Round(m_sh / 0.0254));
        bitmap.setDotsPerMeterY(Round(m_sv / 0.0254));
        QPainter painter(&bitmap);
        painter.setPen(kPreviewText);
        TAfdrukScriptFile::RenderPage(m_records, painter, m_sv, m_sh);
    }
    // The painter has ended with the block above, so the bitmap is finished before it is copied to
    // the label.
    m_images[std::size_t(image)]->setPixmap(QPixmap::fromImage(m_bitmaps[std::size_t(image)]));
}

int TScrptFilShwPanel::VisibleHeight() const
{
    return std::max(1, BoxHeight());
}

int TScrptFilShwPanel::PageStep() const
{
    return ImageHeight() + m_margin;
}

// The largest m_scroll that still fills the view. With margin 6, bitmaps 1416 high and 3 pages,
// the document is 6 + 3 * 1422 = 4272 pixels; a view of 900 leaves 3372. A document shorter than
// the view gives 0.
int TScrptFilShwPanel::MaxScroll() const
{
    if (m_pageCount < 1) {
        return 0;
    }
    const int document = m_margin + m_pageCount * PageStep();
    return std::max(0, document - VisibleHeight());
}

void TScrptFilShwPanel::FillImages(bool renderAll)
{
    // Without pages, page 1 is beyond the count, so RenderInto leaves an empty framed sheet to
    // look at.
    if (m_pageCount < 1) {
        if (renderAll) {
            RenderInto(1, 0);
        }
        m_images[1]->hide();
        m_top = m_margin - m_scroll;
        PlaceImages();
        return;
    }
    // Every page has its own place in the document, one below the other;
    // the two images hold the page at the top of the view and the one
    // below it (at the end the last two), each drawn at its own place, so a
    // page never changes while it is in view.
    const int step = std::max(1, PageStep());
    // A page becomes the first one when its top edge reaches the top of the view. With margin 6
    // and step 1422, position 1500 gives 1494 / 1422 + 1 = page 2. In a document of 3 pages,
    // position 2900 would give 3, but the limit below keeps it at 2, so that pages 2 and 3 are
    // held.
    int first = m_scroll <= m_margin ? 1 : (m_scroll - m_margin) / step + 1;
    first = std::clamp(first, 1, m_pageCount);
    if (m_pageCount >= 2) {
        first = std::min(first, m_pageCount - 1);
    }
    const int second = first + 1 <= m_pageCount ? first + 1 : 0;
    if (renderAll) {
        RenderInto(first, 0);
        if (second != 0) {
            RenderInto(second, 1);
        }
    } else if (m_pages[0] != first || m_pages[1] != second) {
        // Copying must come before drawing, since the bitmap copied from is the one that is
        // overwritten next. After a jump where neither image can be reused, both pages are drawn.
        if (m_pages[1] == first && first != 0) {
            // One page on: the lower page is drawn already.
            m_bitmaps[0] = m_bitmaps[1].copy();
            m_pages[0] = m_pages[1];
            m_images[0]->setPixmap(QPixmap::fromImage(m_bitmaps[0]));
        } else if (m_pages[0] == second && second != 0) {
            // One page back: the upper page moves down.
            m_bitmaps[1] = m_bitmaps[0].copy();
            m_pages[1] = m_pages[0];
            m_images[1]->setPixmap(QPixmap::fromImage(m_bitmaps[1]));
        }
        if (m_pages[0] != first) {
            RenderInto(first, 0);
        }
        if (second != 0 && m_pages[1] != second) {
            RenderInto(second, 1);
        }
    }
    // There is no second page only when the document has a single one.
    if (second == 0) {
        m_pages[1] = 0;
        m_images[1]->hide();
    } else {
        m_images[1]->show();
    }
    // Turns the document position of the first page into a place in the box. Page 2 at position
    // 1500 gets 6 + 1422 - 1500 = -72, so its top 72 pixels are cut off.
    m_top = m_margin + (first - 1) * PageStep() - m_scroll;
    PlaceImages();
}

// Callers may pass positions beyond either end; the clamp here keeps m_scroll within 0 and
// MaxScroll.
void TScrptFilShwPanel::ScrollTo(int position)
{
    m_scroll = std::clamp(position, 0, MaxScroll());
    FillImages(false);
}

void TScrptFilShwPanel::ScrollBy(int dy)
{
    // A positive dy moves the pages down (towards the document's start).
    ScrollTo(m_scroll - dy);
}

void TScrptFilShwPanel::Beep()
{
    ++m_beeps;
    QApplication::beep();
}

// Vertical steps beep when the document is already at that end. The sideways steps leave the
// limits to the bar, whose valueChanged moves the images.
void TScrptFilShwPanel::LineScroll(int direction)
{
    switch (direction) {
    case 1:
        if (m_scroll <= 0) {
            Beep();
            return;
        }
        ScrollBy(m_lineHeight);
        break;
    case 2:
        if (m_scroll >= MaxScroll()) {
            Beep();
            return;
        }
        ScrollBy(-m_lineHeight);
        break;
    case 3:
        m_horizontal->setValue(m_horizontal->value() - 6 * m_widthB);
        break;
    case 4:
        m_horizontal->setValue(m_horizontal->value() + 6 * m_widthB);
        break;
    default:
        break;
    }
    UpdateScrollBar();
}

void TScrptFilShwPanel::PageScroll(int direction)
{
    // A page step keeps one line of the old view visible: a view of 900 with lines of 20 moves
    // 880. It is never less than one line, however low the view.
    const int step = std::max(m_lineHeight, VisibleHeight() - m_lineHeight);
    if (direction == 1) {
        if (m_scroll <= 0) {
            Beep();
        } else {
            ScrollBy(step);
        }
    } else if (direction == 2) {
        if (m_scroll >= MaxScroll()) {
            Beep();
        } else {
            ScrollBy(-step);
        }
    }
    UpdateScrollBar();
}

// Negative values carry a bar position: -50 is 50 / 200 = 0.25, which with a MaxScroll of 3372
// scrolls to 843. Going to the start also returns to the left edge, while going to the end keeps
// the horizontal place.
void TScrptFilShwPanel::JumpTo(int where)
{
    if (where == 1) {
        m_horizontal->setValue(0);
        ScrollTo(0);
    } else if (where == 2) {
        ScrollTo(MaxScroll());
    } else if (where < 0) {
        const double f = std::clamp(double(-where) / kBarMaximum, 0.0, 1.0);
        ScrollTo(Round(f * MaxScroll()));
    }
    UpdateScrollBar();
}

int TScrptFilShwPanel::ScrollPosition() const
{
    if (!m_started || m_pages[0] == 0 || MaxScroll() <= 0) {
        return 0;
    }
    const double position = double(m_scroll) / MaxScroll() * kBarMaximum;
    // Truncating means the bar shows its maximum only at the real end: position 3371 of 3372 gives
    // 199, not 200.
    return std::clamp(int(std::trunc(position)), 0, kBarMaximum);
}

void TScrptFilShwPanel::wheelEvent(QWheelEvent *event)
{
    // Three lines a notch, as everywhere on the desktop.
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0) {
        // Turning the wheel ends automatic scrolling, so the timer does not pull against it. A
        // positive angle moves towards the start of the document.
        StopAutoScroll();
        ScrollBy(notches * 3 * m_lineHeight);
        UpdateScrollBar();
    }
    event->accept();
}

void TScrptFilShwPanel::UpdateScrollBar()
{
    const QSignalBlocker block(m_bar);
    m_bar->setValue(ScrollPosition());
}

void TScrptFilShwPanel::ScrollBarAction(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        LineScroll(1);
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        LineScroll(2);
        break;
    case QAbstractSlider::SliderPageStepSub:
        PageScroll(1);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        PageScroll(2);
        break;
    case QAbstractSlider::SliderToMinimum:
        JumpTo(1);
        break;
    case QAbstractSlider::SliderToMaximum:
        JumpTo(2);
        break;
    case QAbstractSlider::SliderMove: {
        const int p = m_bar->sliderPosition();
        // The outer positions snap to the ends: 0 and 1 go to the start, 199 and 200 to the end,
        // and only what lies between is converted proportionally.
        if (p < 2) {
            JumpTo(1);
        } else if (kBarMaximum - p > 1) {
            JumpTo(-p);
        } else {
            JumpTo(2);
        }
        // The thumb stays where the user drags it.
        return;
    }
    default:
        return;
    }
    // The signal comes before the bar has taken over its new value, so the real position is
    // written back afterwards, from the event loop.
    QTimer::singleShot(0, this, [this] {
        UpdateScrollBar();
        FocusPanel();
    });
}

void TScrptFilShwPanel::keyPressEvent(QKeyEvent *event)
{
    StopAutoScroll();
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Right:
        LineScroll(4);
        break;
    case Qt::Key_Left:
        LineScroll(3);
        break;
    case Qt::Key_Up:
        LineScroll(1);
        break;
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        LineScroll(2);
        break;
    case Qt::Key_PageUp:
        PageScroll(1);
        break;
    case Qt::Key_PageDown:
        PageScroll(2);
        break;
    case Qt::Key_Home:
        JumpTo(1);
        break;
    case Qt::Key_End:
        JumpTo(2);
        break;
    case Qt::Key_Escape:
    case Qt::Key_F7:
        RequestClose();
        break;
    // Accepted without any effect, so these keys do not travel on to the parent window.
    case Qt::Key_Insert:
    case Qt::Key_Delete:
        break;
    default:
        // Other keys mean nothing in the preview.
        event->ignore();
        return;
    }
    event->accept();
}

bool TScrptFilShwPanel::event(QEvent *event)
{
    // Tab pages right here instead of moving the focus.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Tab) {
        keyPressEvent(static_cast<QKeyEvent *>(event));
        return true;
    }
    return QWidget::event(event);
}

bool TScrptFilShwPanel::eventFilter(QObject *watched, QEvent *event)
{
    const bool onImage = watched == m_images[0] || watched == m_images[1];
    if (onImage && event->type() == QEvent::MouseMove) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->buttons() & Qt::LeftButton) {
            // The mouse position is relative to the label, so adding the label's own top gives a
            // position in the box. For a label at -72, a mouse at 70 is at -2, above the margin,
            // and scrolls up.
            const int y = int(mouse->position().y()) + static_cast<QWidget *>(watched)->y();
            if (y < m_margin) {
                StartAutoScroll(1);
            } else if (y > BoxHeight()) {
                StartAutoScroll(2);
            } else {
                StopAutoScroll();
            }
        }
    } else if (onImage &&
               (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick)) {
        StopAutoScroll();
    }
    return QWidget::eventFilter(watched, event);
}

void TScrptFilShwPanel::StartAutoScroll(int direction)
{
    // Mouse moves keep calling this during a drag. Returning for an unchanged direction keeps the
    // speed already reached; a change of direction starts again at the slow interval.
    if (direction == m_scrollDirection || m_closed) {
        return;
    }
    if (m_timer == nullptr) {
        // The panel owns its timer: it cannot outlive the panel, and the
        // panel never holds a timer that went with a closed window.
        m_timer = new QTimer(this);
        m_timer->setObjectName(QStringLiteral("FScrlTimer"));
        connect(m_timer, &QTimer::timeout, this, &TScrptFilShwPanel::AutoScrollTick);
    } else {
        m_timer->stop();
    }
    m_scrollDirection = direction;
    m_timer->setInterval(kFirstInterval);
    m_timer->start();
}

// The interval is shortened before the line is scrolled, so the first line comes after 200 ms and
// the second 180 ms later.
void TScrptFilShwPanel::AutoScrollTick()
{
    if (m_timer->interval() > kLastInterval) {
        m_timer->setInterval(m_timer->interval() - kIntervalStep);
    }
    try {
        LineScroll(m_scrollDirection);
    } catch (...) {
        // Stops the timer before passing the exception on, or the next tick would run into the
        // same failure.
        StopAutoScroll();
        throw;
    }
}

int TScrptFilShwPanel::AutoScrollInterval() const
{
    return m_timer != nullptr && m_timer->isActive() ? m_timer->interval() : 0;
}

void TScrptFilShwPanel::StopAutoScroll()
{
    m_scrollDirection = 0;
    if (m_timer != nullptr) {
        m_timer->stop();
    }
}

void TScrptFilShwPanel::FocusPanel()
{
    if (isVisible()) {
        setFocus();
    }
}

// Only marks the panel closed and asks; hiding it and closing the file is left to ClosePreview.
// The mark is set first, so Closed() is already true inside the callback.
void TScrptFilShwPanel::RequestClose()
{
    m_closed = true;
    if (m_closeRequest) {
        m_closeRequest();
    }
}

void TScrptFilShwPanel::ClosePreview()
{
    StopAutoScroll();
    hide();
    m_file.Close(m_deleteOnClose);
    if (m_deleteOnClose) {
        // Clearing the flag keeps a second call, such as the one from the destructor, from asking
        // for the deletion again.
        m_deleteOnClose = false;
    } else {
        // A lent file stays; its owner deletes it.
        m_file.SetFileName(QString());
    }
}
