/*
 * Shows a narrow panel of labelled lights inside the MDI area and lets the rest of the program set
 * them through free functions. Those functions find the one registered panel and pass the change
 * to its m_lights, which holds the state and reports back through hooks; UpdateLed then copies
 * colours and state to the LED widget. Clicks on labels take the same road through m_lights.
 * Without a panel, setting a light or colour does nothing and is not remembered.
 */
#include "apps/plonixkweker/control_panel.h"

#include "core/gradient.h"
#include "core/ui/ui_support.h"
#include "platform/os/process.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

namespace {

// The QPointer becomes null by itself when the panel is destroyed, so after its window is closed
// ShowControlPanel builds a new one instead of using a dead pointer. It is returned by reference
// because callers also assign to it.
QPointer<TfrmControlePaneel> &ThePanel()
{
    static QPointer<TfrmControlePaneel> panel;
    return panel;
}

// The desktop's sound players in the order they are tried.
void PlayWithDesktopPlayer(const QString &file)
{
    // Only the first program found is started, detached, so the window doesn't wait for the sound
    // to end. With none of them installed the call ends silently.
    for (const char *name : { "paplay", "pw-play", "aplay" }) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!program.isEmpty()) {
            plonix::os::StartDetached(program, { file });
            return;
        }
    }
}

// Returned by reference so that SetSoundPlayer can replace it. It is a local static, so the
// default is in place at the first use, whatever the order of start-up.
TSoundPlayer &SoundPlayer()
{
    static TSoundPlayer player = PlayWithDesktopPlayer;
    return player;
}

struct TLabelEntry {
    const char *objectName;
    const char *caption;
    int top;
    int light; // -1: no light
    // Only gives the label a hand cursor. What a click does is decided in lblFlorecomOrderClick,
    // so a new clickable row needs a branch there as well.
    bool clears;
    bool visible;
};

// The row order matters: the constructor hands the labels to its members by position. The light
// number is separate from the row, so EAB-fout is the second row but belongs to light 4.
constexpr TLabelEntry kLabels[] = {
    { "lblEABResponse", "EAB-response", 8, 0, false, true },
    { "lblEABFout", "EAB-fout", 33, 4, true, true },
    { "lblBerichten", "Berichten", 58, 1, false, true },
    { "lblFotoBerichten", "Fotoberichten", 83, 2, false, true },
    { "lblFlorecomOrder", "Florecom", 108, 3, true, true },
    { "lblCommUit", "Communicatie uit", 133, -1, false, false },
    { "lblVerzendMapFout", "Verzendmap-fout", 158, -1, false, false },
};

constexpr int kLedSize = 10;
constexpr int kLabelLeft = 21;
constexpr int kLedLeft = 5;

} // namespace

// ---- TdsLed ----------------------------------------------------------------------------

TdsLed::TdsLed(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(kLedSize, kLedSize);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TdsLed::SetLitColour(TColor colour)
{
    if (m_state.litColour != colour) {
        m_state.litColour = colour;
        update();
    }
}

void TdsLed::SetUnlitColour(TColor colour)
{
    if (m_state.unlitColour != colour) {
        m_state.unlitColour = colour;
        update();
    }
}

void TdsLed::SetLit(bool lit)
{
    if (m_state.lit == lit) {
        return;
    }
    m_state.lit = lit;
    update();
    // Called after the new state is stored and only on a real change; setting the same value again
    // returns earlier.
    if (OnLitChange) {
        OnLitChange(*this);
    }
}

void TdsLed::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = ToQColor(m_state.lit ? m_state.litColour : m_state.unlitColour);
    painter.setPen(colour);
    painter.setBrush(colour);
    const QRect area = rect();
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so one is
    // taken off to keep the circle inside the widget.
    painter.drawEllipse(area.adjusted(0, 0, -1, -1));
    // The highlight: the chord of the inner ellipse over its upper left
    // quarter, from twelve to nine o'clock.
    const int d = std::min(area.width(), area.height()) / 5;
    // For the 10 pixel LED d is 10 / 5 = 2, which leaves a 6 by 6 square starting at (2, 2).
    const QRect inner(area.left() + d, area.top() + d, area.width() - 2 * d, area.height() - 2 * d);
    painter.setPen(Qt::white);
    painter.setBrush(Qt::white);
    // Qt counts these angles in sixteenths of a degree, anticlockwise from three o'clock: start at
    // 90 degrees and turn 90 more.
    painter.drawChord(inner, 90 * 16, 90 * 16);
}

// ---- TfrmControlePaneel --------------------------------------------------------------------

TfrmControlePaneel::TfrmControlePaneel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmControlePaneel"));
    setWindowTitle(QStringLiteral("Controlepaneel"));
    setMinimumSize(90, 500);
    setMaximumWidth(140);
    setFont(ToQFont(TFontDescription { QStringLiteral("MS Sans Serif"), 8, false, false }));

    std::array<QLabel *, std::size(kLabels)> labels {};
    for (std::size_t i = 0; i < std::size(kLabels); ++i) {
        const TLabelEntry &entry = kLabels[i];
        auto *label = new QLabel(QString::fromUtf8(entry.caption), this);
        label->setObjectName(QString::fromLatin1(entry.objectName));
        label->setAttribute(Qt::WA_TranslucentBackground);
        // The label must have its own text size before its right edge is measured further down.
        label->adjustSize();
        label->move(kLabelLeft, entry.top);
        label->setVisible(entry.visible);
        if (entry.clears) {
            label->setCursor(Qt::PointingHandCursor);
        }
        // QLabel has no clicked signal, so the panel watches the labels' mouse events in
        // eventFilter.
        label->installEventFilter(this);
        labels[i] = label;
    }
    // As wide as the longest visible label needs, within the panel's limits
    // (the font on this machine may be wider than the one it was laid out
    // for).
    int widest = 0;
    for (std::size_t i = 0; i < std::size(kLabels); ++i) {
        if (kLabels[i].visible) {
            // QRect::right() is left + width - 1, so a label 85 wide at 21 ends at 105 and counts
            // as 106.
            widest = std::max(widest, labels[i]->geometry().right() + 1);
        }
    }
    // A widest value of 106 gives a panel of 114 pixels; 61 would give 69 and is raised to 90.
    resize(std::clamp(widest + 8, 90, 140), 500);
    lblEABResponse = labels[0];
    lblEABFout = labels[1];
    lblBerichten = labels[2];
    lblFotoBerichten = labels[3];
    lblFlorecomOrder = labels[4];
    lblCommUit = labels[5];
    lblVerzendMapFout = labels[6];

    // FormCreate: the five lights, in the order 0 to 4.
    for (int i = 0; i < kControlLightCount; ++i) {
        // The LEDs belong to the panel as child widgets. They get their places only in FormShow.
        auto *led = new TdsLed(this);
        led->setObjectName(QStringLiteral("Led%1").arg(i));
        m_leds[std::size_t(i)] = led;
    }

    MediaTimer = new QTimer(this);
    MediaTimer->setObjectName(QStringLiteral("MediaTimer"));
    MediaTimer->setInterval(kMediaTimerInterval);
    connect(MediaTimer, &QTimer::timeout, this, &TfrmControlePaneel::MediaTimerTimer);

    // Looks the player up at the moment of playing, so a player set later also serves a panel that
    // already exists.
    m_lights.playSound = [](const QString &file) {
        if (SoundPlayer()) {
            SoundPlayer()(file);
        }
    };
    // The timer is started and stopped from m_lights alone; the panel only passes its timeouts
    // back through MediaTimerTimer.
    m_lights.mediaTimerChanged = [this](bool enabled) {
        if (enabled) {
            MediaTimer->start();
        } else {
            MediaTimer->stop();
        }
    };
    m_lights.lightChanged = [this](int index) { UpdateLed(index); };
    // Brings the LEDs in line with the starting state of m_lights, without waiting for a first
    // reported change.
    for (int i = 0; i < kControlLightCount; ++i) {
        UpdateLed(i);
    }
    // The first panel made registers itself; a further one doesn't take its place while the first
    // exists.
    if (!ThePanel()) {
        ThePanel() = this;
    }
}

TfrmControlePaneel::~TfrmControlePaneel() = default;

void TfrmControlePaneel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A restored MDI child is shown again; the lights keep what the status
    // timer gave them.
    if (!property("plonixShown").toBool()) {
        setProperty("plonixShown", true);
        FormShow();
    }
}

void TfrmControlePaneel::FormShow()
{
    for (const TLabelEntry &entry : kLabels) {
        if (entry.light >= 0) {
            // Finds the LED by light number and sets it beside its label, two pixels lower: light
            // 4 goes to y = 33 + 2 = 35. Rows with -1 have no LED to place.
            m_leds[std::size_t(entry.light)]->move(kLedLeft, entry.top + 2);
        }
    }
    m_lights.FormShow();
}

void TfrmControlePaneel::UpdateLed(int index)
{
    if (index < 0 || index >= kControlLightCount) {
        return;
    }
    TdsLed *led = m_leds[std::size_t(index)];
    const auto [lit, unlit] = m_lights.GetLightColours(index);
    // The colours go in before the state, so an OnLitChange handler already sees the new ones.
    led->SetLitColour(lit);
    led->SetUnlitColour(unlit);
    led->SetLit(m_lights.GetLight(index));
}

// Changes m_lights only; the LED follows when the lightChanged hook calls UpdateLed.
void TfrmControlePaneel::SetLight(int index, bool on) { m_lights.SetLight(index, on); }

bool TfrmControlePaneel::GetLight(int index) const { return m_lights.GetLight(index); }

void TfrmControlePaneel::SetLightColours(int index, TColor litColour, TColor unlitColour)
{
    m_lights.SetLightColours(index, litColour, unlitColour);
}

std::pair<TColor, TColor> TfrmControlePaneel::GetLightColours(int index) const
{
    return m_lights.GetLightColours(index);
}

TdsLed *TfrmControlePaneel::Light(int index) const
{
    return index >= 0 && index < kControlLightCount ? m_leds[std::size_t(index)] : nullptr;
}

// Translates the clicked label to its light number: 3 for Florecom, 4 for EAB-fout. Other labels
// send their clicks here too and are ignored.
void TfrmControlePaneel::lblFlorecomOrderClick(QLabel *sender)
{
    if (sender == lblFlorecomOrder) {
        m_lights.LabelClicked(3);
    } else if (sender == lblEABFout) {
        m_lights.LabelClicked(4);
    }
}

void TfrmControlePaneel::MediaTimerTimer() { m_lights.MediaTimerTimer(); }

QMdiSubWindow *TfrmControlePaneel::SubWindow() const
{
    // Null when the panel isn't held by an MDI sub-window; the minimise and restore methods then
    // act on the panel's own window.
    return qobject_cast<QMdiSubWindow *>(parentWidget());
}

bool TfrmControlePaneel::IsMinimised() const
{
    const QMdiSubWindow *sub = SubWindow();
    return sub != nullptr ? sub->isMinimized() : isMinimized();
}

void TfrmControlePaneel::Minimise()
{
    if (QMdiSubWindow *sub = SubWindow()) {
        sub->showMinimized();
    } else {
        showMinimized();
    }
}

void TfrmControlePaneel::Restore()
{
    if (QMdiSubWindow *sub = SubWindow()) {
        sub->showNormal();
    } else {
        showNormal();
    }
}

void TfrmControlePaneel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = rect();
    FillGradient(area.top(), area.bottom() + 1, kControlPanelColour, MakeColour(255, 255, 255),
        [&](int y, TColor colour) {
            painter.setPen(ToQColor(colour));
            painter.drawLine(area.left(), y, area.right(), y);
        });
}

void TfrmControlePaneel::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Accepting the event keeps it from travelling on to the parent widget.
    event->accept();
    Minimise();
}

bool TfrmControlePaneel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *label = qobject_cast<QLabel *>(watched);
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A release counts as a click only with the left button and with the pointer still on the
        // label, so dragging off it cancels. The event type checked above is what makes the cast
        // to QMouseEvent valid.
        if (label != nullptr && mouse->button() == Qt::LeftButton
            && label->rect().contains(mouse->position().toPoint())) {
            lblFlorecomOrderClick(label);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- module routines ----------------------------------------------------------------------

namespace {

// How many pixels the sub-window's title bar lacks to show its caption
// whole (0 when it fits), in the title font the MDI area draws it with.
int CaptionWidthMissing(QMdiSubWindow *sub)
{
    QStyleOptionTitleBar option;
    option.initFrom(sub);
    option.text = sub->windowTitle();
    option.titleBarFlags = sub->windowFlags();
    option.subControls = QStyle::SC_All;
    option.titleBarState = sub->windowState();
    // Set after initFrom, which fills in the whole widget's rectangle; the style needs that of the
    // title bar alone to work out the room for the caption.
    option.rect = QRect(0, 0, sub->width(),
        sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, sub));
    const QRect label
        = sub->style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarLabel, sub);
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    // A caption of 104 pixels wants 110 with the margin; if the label area is 90 wide, 20 are
    // missing.
    const int wanted = QFontMetrics(font).horizontalAdvance(option.text) + 6;
    return std::max(0, wanted - label.width());
}

}  // namespace

TfrmControlePaneel *ShowControlPanel(QMdiArea *area)
{
    // An existing panel is returned as it is, neither restored nor moved, even if the area is
    // null.
    if (ThePanel()) {
        return ThePanel();
    }
    if (area == nullptr) {
        return nullptr;
    }
    auto *panel = new TfrmControlePaneel;
    ThePanel() = panel;
    // The panel is narrow: its title bar leaves out the system-menu icon so
    // that the caption has the room, and the panel widens (up to its
    // maximum) until the caption fits beside the buttons.
    QMdiSubWindow *sub = area->addSubWindow(panel,
        Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    sub->setObjectName(QStringLiteral("ControlePaneelVenster"));
    sub->setWindowTitle(panel->windowTitle());
    // Closing the sub-window deletes it and the panel inside it, which also empties ThePanel.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Taken before show(), because the sub-window's layout may resize the panel once it is shown.
    QSize panelSize = panel->size();
    sub->show();
    const QMargins frame = sub->contentsMargins();
    sub->resize(panelSize.width() + frame.left() + frame.right(),
        panelSize.height() + frame.top() + frame.bottom());
    // Measured only after the sub-window has its size, since the room for the caption depends on
    // its width.
    const int missing = CaptionWidthMissing(sub);
    if (missing > 0) {
        // A panel of 90 that lacks 20 becomes 110; one that lacks 70 stops at the maximum of 140,
        // and the caption may then still be cut off.
        panel->resize(std::min(panelSize.width() + missing, panel->maximumWidth()), panelSize.height());
        panelSize = panel->size();
        sub->resize(panelSize.width() + frame.left() + frame.right(),
            panelSize.height() + frame.top() + frame.bottom());
    }
    // Comes last because the position is worked out from the final width.
    PlaceControlPanel(area);
    return panel;
}

TfrmControlePaneel *ControlPanel() { return ThePanel(); }

void PlaceControlPanel(QMdiArea *area)
{
    TfrmControlePaneel *panel = ThePanel();
    if (panel == nullptr || area == nullptr) {
        return;
    }
    QMdiSubWindow *sub = panel->SubWindow();
    // A panel in another area or a minimised one is left where it is.
    if (sub == nullptr || sub->mdiArea() != area || sub->isMinimized()) {
        return;
    }
    // Puts the sub-window in the top right corner: 1000 - 120 gives x = 880. In an area narrower
    // than the sub-window x stays 0, so its left side remains in view.
    sub->move(std::max(0, area->viewport()->width() - sub->width()), 0);
}

void SetControlLight(int index, bool on)
{
    TfrmControlePaneel *panel = ThePanel();
    if (panel == nullptr) {
        return;
    }
    // Decided from the state before the change, so the light must not be set earlier. Setting the
    // light and restoring the panel are separate answers, and either can be left out.
    const TControlLightDecision decision
        = DecideControlLight(panel->Lights(), index, on, panel->IsMinimised());
    if (decision.setLight) {
        panel->SetLight(index, on);
    }
    if (decision.restorePanel) {
        panel->Restore();
    }
}

void SetControlLightColour(int index, TColor litColour, TColor unlitColour)
{
    TfrmControlePaneel *panel = ThePanel();
    if (panel == nullptr) {
        return;
    }
    // Asked before the new colours are stored, so the decision still sees the old ones. The
    // colours are set whatever the answer.
    if (ControlLightColourRestores(panel->Lights(), index, litColour, panel->IsMinimised())) {
        panel->Restore();
    }
    panel->SetLightColours(index, litColour, unlitColour);
}

void SetSoundPlayer(TSoundPlayer player)
{
    // An empty function brings the desktop player back; it doesn't turn the sound off. To silence
    // it, pass a function that does nothing.
    SoundPlayer() = player ? std::move(player) : TSoundPlayer(PlayWithDesktopPlayer);
}
