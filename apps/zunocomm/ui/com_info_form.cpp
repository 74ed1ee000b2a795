/*
 * Draws the progress window of a session and its small moving pictures. Each picture owns a timer
 * that advances a frame number and asks for a repaint; painting works out positions from that
 * number alone. Attach must be called before the cancel button can stop anything: it stores the
 * session and gives it callbacks for step text, pictures and visibility. From then on the session
 * drives the window, while the button and Escape go the other way, to the session's StopAll.
 */
#include "apps/zunocomm/ui/com_info_form.h"

#include "apps/zunocomm/ims_handler.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Frames run from 0 to 7, so a full path is divided into kFrames - 1 steps.
constexpr int kFrames = 8;

}  // namespace

// The timer is set up but not started. At 120 ms a frame, a round of eight takes 960 ms.
TComAnimationView::TComAnimationView(TPicture picture, QWidget *parent) : QWidget(parent), m_picture(picture)
{
    setFixedSize(64, 40);
    m_timer = new QTimer(this);
    m_timer->setInterval(120);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % kFrames;
        update();
    });
}

// Stopping goes back to frame 0 and repaints, so the next run begins at the start of the movement.
void TComAnimationView::SetRunning(bool running)
{
    if (running) {
        m_timer->start();
    } else {
        m_timer->stop();
        m_frame = 0;
        update();
    }
}

bool TComAnimationView::Running() const { return m_timer->isActive(); }

void TComAnimationView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect().adjusted(2, 2, -2, -2);
    // The widget is 64 wide and the area 60; less the 24 of the envelope that leaves 36, about
    // 5.14 per frame. At frame 7 the envelope just touches the far edge.
    const double step = (area.width() - 24) / (kFrames - 1);
    const QColor ink = palette().color(QPalette::WindowText);
    p.setPen(QPen(ink, 1.5));
    // An envelope travelling: in from the right, out to the right.
    const auto Envelope = [&](double x) {
        const QRectF e(x, area.center().y() - 8, 24, 16);
        p.setBrush(palette().color(QPalette::Base));
        p.drawRect(e);
        p.drawLine(e.topLeft(), QPointF(e.center().x(), e.center().y() + 2));
        p.drawLine(e.topRight(), QPointF(e.center().x(), e.center().y() + 2));
    };
    switch (m_picture) {
    case TPicture::MailIn:
        Envelope(area.right() - 24 - m_frame * step);
        break;
    case TPicture::MailOut:
        Envelope(area.left() + m_frame * step);
        break;
    case TPicture::Dial: {
        // A handset with the rings of its call widening.
        p.setBrush(ink);
        p.drawRoundedRect(QRectF(area.left(), area.center().y() - 4, 18, 8), 3, 3);
        p.setBrush(Qt::NoBrush);
        // Frames 0 to 3 draw one to four arcs with radii 6, 12, 18 and 24; frame 4 starts again
        // with one.
        for (int ring = 0; ring <= m_frame % 4; ++ring) {
            const double r = 6 + ring * 6;
            // drawArc counts in sixteenths of a degree: from -45 over 90 degrees, so the arcs open
            // to the right.
            p.drawArc(QRectF(area.left() + 18 - r, area.center().y() - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
        }
        break;
    }
    case TPicture::ScanMail: {
        // A magnifier passing over an envelope.
        Envelope(area.center().x() - 12);
        // The factor runs 0, 1, 2, 3, 4, 3, 2, 1, which moves the glass to the right and back
        // without a jump when the frame returns to 0.
        const double x = area.left() + 8 + (m_frame < kFrames / 2 ? m_frame : kFrames - m_frame) * step * 1.5;
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(x, area.center().y()), 7, 7);
        p.drawLine(QPointF(x + 5, area.center().y() + 5), QPointF(x + 11, area.center().y() + 11));
        break;
    }
    }
}

// The window flags ask for a title but no close button, and the window is not modal.
TComInfoForm::TComInfoForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(u"ComInfoForm"_s);
    setWindowTitle(u"Communicatie"_s);
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    auto *pictures = new QHBoxLayout;
    m_scan = new TComAnimationView(TComAnimationView::TPicture::ScanMail, this);
    m_scan->setObjectName(u"Animate3"_s);
    m_mailIn = new TComAnimationView(TComAnimationView::TPicture::MailIn, this);
    m_mailIn->setObjectName(u"Animate1"_s);
    m_mailOut = new TComAnimationView(TComAnimationView::TPicture::MailOut, this);
    m_mailOut->setObjectName(u"Animate2"_s);
    m_dial = new TComAnimationView(TComAnimationView::TPicture::Dial, this);
    m_dial->setObjectName(u"Animate4"_s);
    pictures->addWidget(m_scan);
    // These three appear only when SetAnimation turns them on; the scan picture stays visible.
    for (TComAnimationView *view : {m_mailIn, m_mailOut, m_dial}) {
        pictures->addWidget(view);
        view->hide();
    }
    pictures->addStretch();
    layout->addLayout(pictures);
    m_label = new QLabel(this);
    m_label->setObjectName(u"ComInfoLbl"_s);
    m_label->setWordWrap(true);
    m_label->setMinimumWidth(320);
    // Room for two lines from the start, so a text that wraps once does not need a taller label.
    m_label->setMinimumHeight(2 * m_label->fontMetrics().height());
    layout->addWidget(m_label);
    m_cancel = new QPushButton(u"&Annuleren"_s, this);
    m_cancel->setObjectName(u"Button1"_s);
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_ims)
            m_ims->StopAll();
    });
    // SetAnimation never reaches this picture, so it is started once here.
    m_scan->SetRunning(true);
}

// The session is kept as a plain pointer and its callbacks capture this window. Neither owns the
// other, so both must exist for as long as the session can call back or the user can cancel.
void TComInfoForm::Attach(zunocomm::TIMSHandler &ims, std::function<void()> hidden)
{
    m_ims = &ims;
    ims.SetInfoText([this](const QString &text) {
        m_label->setText(text);
        emit StepShown(text);
        // The session runs on the window thread: the text shows now.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    ims.SetAnimation([this](zunocomm::TComAnimation which, bool running) { SetAnimation(which, running); });
    ims.SetProgressWindow([this, hidden = std::move(hidden)](bool visible) {
        if (visible) {
            // Size first, then centre: the position is worked out from the size the window has at
            // that moment. Events are handled after show() so that the window is painted before
            // the session goes on. User input is held back during that call.
            adjustSize();
            if (const QScreen *screen = QGuiApplication::primaryScreen())
                move(screen->availableGeometry().center() - rect().center());
            show();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return;
        }
        hide();
        if (hidden)
            hidden();
    });
}

// With a session attached this does not hide the window; it goes when the session reports through
// the callback set in Attach. Without one, Escape closes it as in a plain dialog.
void TComInfoForm::reject()
{
    if (m_ims)
        m_ims->StopAll();
    else
        QDialog::reject();
}

void TComInfoForm::SetAnimation(zunocomm::TComAnimation which, bool running)
{
    // Whatever is not MailIn or MailOut lands on the dial picture, so a new kind of animation
    // needs its own case here.
    TComAnimationView *view = which == zunocomm::TComAnimation::MailIn    ? m_mailIn
                              : which == zunocomm::TComAnimation::MailOut ? m_mailOut
                                                                           : m_dial;
    view->setVisible(running);
    view->SetRunning(running);
}
