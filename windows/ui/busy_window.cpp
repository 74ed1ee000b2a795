/*
 * Shows a small blue window while a job runs, with a text, a gradient strip and a turning mill.
 * The job drives it: SetProgress turns the mill, and Esc merely sets a flag that the job reads
 * between its steps. Painting and keys come through the event loop, so the job has to let events
 * run for either to have effect.
 */
#include "windows/ui/busy_window.h"

#include "core/colour.h"
#include "core/ui/ui_support.h"
#include "windows/ui/busy_workers.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr TColor kGradientFrom = 38631; // red 231, green 150, blue 0
constexpr TColor kGradientTo = 13562879; // red 255, green 243, blue 206
constexpr int kGradientSteps = 64;
constexpr double kBlend = 235.0 / 255.0;

// The thin strip under the text: 64 colour steps from left to right.
class TGradientStrip : public QWidget {
public:
    explicit TGradientStrip(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(4);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const int w = width();
        for (int step = 0; step < kGradientSteps; ++step) {
            // Dividing by the steps less one makes the last step reach the end colour exactly.
            // Green runs from 150 at step 0 over 150 + 93 * 32 / 63 = 197 at step 32 to 243 at
            // step 63.
            const auto part = [step](int from, int to) {
                return from + (to - from) * step / (kGradientSteps - 1);
            };
            const TColor colour = MakeColour(part(RedPart(kGradientFrom), RedPart(kGradientTo)),
                part(GreenPart(kGradientFrom), GreenPart(kGradientTo)),
                part(BluePart(kGradientFrom), BluePart(kGradientTo)));
            // Each step ends where the next begins, so rounding leaves no gaps: at a width of 620
            // step 0 covers 0 to 9 and step 1 covers 9 to 19.
            const int left = w * step / kGradientSteps;
            const int right = w * (step + 1) / kGradientSteps;
            painter.fillRect(left, 0, right - left, height(), ToQColor(colour));
        }
    }
};

} // namespace

TfrmBezigMet::TfrmBezigMet(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmBezigMet"));
    setWindowTitle(QStringLiteral("Bezig met verdelen"));
    setFixedSize(620, 88);
    setWindowOpacity(kBlend);
    setFocusPolicy(Qt::StrongFocus);
    QPalette blue = palette();
    blue.setColor(QPalette::Window, Qt::blue);
    blue.setColor(QPalette::WindowText, Qt::white);
    setPalette(blue);
    setAutoFillBackground(true);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    auto *frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    outer->addWidget(frame);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlTop = new QLabel(DefaultText(), frame);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setFixedHeight(42);
    pnlTop->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pnlTop->setIndent(8);
    QFont font(QStringLiteral("Trebuchet MS"));
    font.setPixelSize(19);
    font.setBold(true);
    pnlTop->setFont(font);
    layout->addWidget(pnlTop);
    imgIcoon = new QLabel(pnlTop);
    imgIcoon->setObjectName(QStringLiteral("imgIcoon"));
    imgIcoon->setFixedSize(32, 32);
    imgIcoon->hide();

    pnlGradient = new TGradientStrip(frame);
    pnlGradient->setObjectName(QStringLiteral("pnlGradient"));
    layout->addWidget(pnlGradient);

    BtPanel = new QWidget(frame);
    BtPanel->setObjectName(QStringLiteral("BtPanel"));
    // The stretch gives this panel the height that the text and the strip leave over; the mill
    // takes its size from it.
    layout->addWidget(BtPanel, 1);
    Mill = new TMlnPanel(BtPanel);
    Mill->setObjectName(QStringLiteral("MlnPanel"));
}

void TfrmBezigMet::SetProgress(double amount)
{
    imgIcoon->hide();
    Mill->Turn(amount);
}

void TfrmBezigMet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The text the caller set before showing stays.
    m_cancelRequested = false;
    // The constructor placed the mill before the layout had given BtPanel its size, so it is
    // placed again here.
    Mill->Align();
    activateWindow();
    // Esc reaches keyPressEvent only while this window has the keyboard focus.
    setFocus();
}

void TfrmBezigMet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // The window stays open; ending the job and closing the window is left to the caller.
        m_cancelRequested = true;
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
