/*
 * Runs the busy window: its mill, level bar, log and Ok or Esc buttons, plus a small choice panel
 * and the link that shows a job's progress in such a window. A job opens a window, then steps it;
 * most steps let events run so that painting, keys and a close get through. During that time the
 * window may be freed, which is why callers hold a QPointer and the worker is looked up again at
 * each step. Closing, cancelling and the Ok mark are kept in one control object, which the waiting
 * loops read.
 */
#include "windows/ui/busy_workers.h"

#include "core/general/date_functions.h"
#include "core/globals.h"
#include "core/ui/ui_support.h"
#include "core/ui/window_helpers.h"
#include "platform/os/log_directory.h"
#include "platform/os/paths.h"
#include "platform/os/system_info.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace {

QFont WindowQFont()
{
    return ToQFont(WindowFont);
}

// Lets events run for up to 100 ms, sleeping while there are none. The
// caller must hold a QPointer to anything it uses afterwards: a window
// closed meanwhile may be freed here.
void PumpBriefly()
{
    QEventLoop loop;
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec();
}

void SetColours(QWidget *widget, const ColourQuad &colours)
{
    ApplyColours(widget, colours);
    widget->setAutoFillBackground(true);
}

// The extra line spacing of the settings: -1 in the hand-held layout, whose
// rows are lower.
int HandHeldLayoutLineCorrection()
{
    // A button height of 31 gives -1, one of 32 gives 0.
    return ButtonHeight < 32 ? -1 : 0;
}

QRect ScreenArea()
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    // Stands in when there is no screen to ask, so that the size sums still have something to work
    // with.
    return QRect(0, 0, 1024, 768);
}

}  // namespace

// ---- TMlnPanel ----------------------------------------------------------------

TMlnPanel::TMlnPanel(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(false);
    Align();
}

int TMlnPanel::FrameSize() const
{
    // Four pixels stay free above and below: a parent 40 high gives 32. The result is never below
    // 8, and without a parent it is 8 as least and 16 as given.
    return std::max(parentWidget() ? parentWidget()->height() - 8 : 16, 8);
}

void TMlnPanel::Align()
{
    if (!parentWidget())
        return;
    const int size = FrameSize();
    // The panel is two frames wide and lies against the right edge: in a bar of 300 by 40 it
    // starts at 236 and is 64 wide. No layout does this, so Align must run again whenever the
    // parent changes size.
    setGeometry(parentWidget()->width() - 2 * size, 0, 2 * size, parentWidget()->height());
}

// Small amounts add up in the counter, and only a new frame asks for a repaint; false means that
// the picture is unchanged. The repaint itself waits until events run.
bool TMlnPanel::Turn(double amount)
{
    if (!m_counter.Turn(amount))
        return false;
    update();
    return true;
}

void TMlnPanel::paintEvent(QPaintEvent *)
{
    // A windmill of four sails, turned by a sixteenth of a round per frame.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int size = FrameSize();
    // The two halves add up to one frame size, which is the middle of a panel two frames wide.
    const QPointF centre(size / 2.0 + size / 2.0, height() / 2.0);
    const double radius = size / 2.0 - 1;
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
    painter.setBrush(palette().color(QPalette::WindowText));
    // A frame is 22.5 degrees. The sails stand 90 degrees apart, so the picture repeats after four
    // frames.
    const double turn = Frame() * (M_PI / 2.0) / 4.0;
    for (int sail = 0; sail < 4; ++sail) {
        const double a = turn + sail * M_PI / 2.0;
        QPainterPath path;
        // Each sail is a triangle from the hub to a tip at the full radius and a second corner
        // 0.35 radians, about 20 degrees, further on at nine tenths of it.
        path.moveTo(centre);
        path.lineTo(centre + QPointF(std::cos(a) * radius, std::sin(a) * radius));
        path.lineTo(centre + QPointF(std::cos(a + 0.35) * radius * 0.9, std::sin(a + 0.35) * radius * 0.9));
        path.closeSubpath();
        painter.drawPath(path);
    }
    painter.drawEllipse(centre, 1.5, 1.5);
}

// ---- TNivoPanel ---------------------------------------------------------------

TNivoPanel::TNivoPanel(QWidget *parent)
    : QWidget(parent)
{
    hide();
}

// Begins a new count at zero. The bar is hidden until this is called, and a width below zero
// becomes 0.
void TNivoPanel::Start(const TLevelBarGeometry &geometry)
{
    m_geometry = geometry;
    m_stepsDone = 0;
    setGeometry(geometry.left, geometry.top, std::max(geometry.width, 0), geometry.height);
    show();
    update();
}

// Sets the count outright instead of adding to it; parts of a step are allowed.
void TNivoPanel::SetStepsDone(double steps)
{
    m_stepsDone = steps;
    update();
}

void TNivoPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor panel = palette().color(QPalette::Window);
    const int w = width();
    const int h = height();
    painter.fillRect(rect(), panel);
    painter.setPen(Qt::white);
    painter.drawLine(0, h - 1, w - 1, h - 1);
    painter.drawLine(w - 1, 0, w - 1, h - 1);
    // Black comes after white, so it takes the two corner pixels where the lines meet.
    painter.setPen(Qt::black);
    painter.drawLine(0, 0, w - 1, 0);
    painter.drawLine(0, 0, 0, h - 1);
    painter.setPen(QColor(panel.red() / 2, panel.green() / 2, panel.blue() / 2));
    painter.drawLine(1, 1, w - 2, 1);
    painter.drawLine(1, 1, 1, h - 2);

    // Worked out anew at each paint from the geometry and the count, so setting either one and
    // repainting is enough.
    const TLevelFill fill = LevelFillFor(m_geometry, m_stepsDone);
    const int innerTop = 1;
    const int innerHeight = m_geometry.halfHeight + 2;
    if (fill.columns > 0)
        painter.fillRect(1, innerTop, fill.columns, innerHeight, Qt::cyan);
    if (fill.fractionHeight > 0) {
        // What is left after the full columns becomes one pixel column that grows from the bottom:
        // with an inner height of 12 and a fraction of 3 it covers y 12 up to 10.
        painter.setPen(Qt::cyan);
        const int x = 1 + fill.columns;
        const int bottom = innerTop + innerHeight - 1;
        painter.drawLine(x, bottom, x, bottom - fill.fractionHeight + 1);
    }
}

// ---- TAlgBzg ------------------------------------------------------------------

TAlgBzg::TAlgBzg(TAlgChldVen *owner, QWidget *maker, int top, quint16 kind)
    : TAlgWrkr(owner)
{
    // Stays false until the constructor has run to its end; TBzgBzg looks at it before it starts
    // the window.
    m_built = false;
    BuildControls();
    Maker = maker;
    Helper = nullptr;
    SetKindWord(kind);
    // Copies, so a window that is already open keeps its colours when the globals change.
    m_windowColours = WindowColours;
    m_fieldColours = FieldColours;
    m_busyColours = BusyColours;
    m_calledWindowColours = CalledWindowColours;

    // Changing the flags of a widget hides it in Qt; Start shows the window once it has its place.
    owner->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::WindowStaysOnTopHint);
    SetColours(owner, m_windowColours);
    const QFontMetrics metrics(owner->font());
    m_lineHeight = BusyLineHeight(metrics.boundingRect(QStringLiteral("B")).height(),
                                  HandHeldLayoutLineCorrection());

    // The sizes read below are only right after the window has been fitted to its contents.
    owner->adjustSize();
    const QRect area = Area();
    TBusyCreateInput in;
    in.areaWidth = area.width();
    in.areaHeight = area.height();
    in.windowHeight = owner->height();
    in.windowWidth = owner->width();
    in.windowTop = PositionInArea().y();
    in.waitMemoHeight = m_waitMemo->height();
    in.lineHeight = m_lineHeight;
    in.top = top;
    // The maker counts only when it is visible and is not the owner itself. Its left edge is
    // turned into the owner's coordinates: with the owner at screen x 100 and the maker at 250 it
    // becomes 150.
    if (maker && maker->isVisible() && Eignr && maker != Eignr.data()) {
        in.makerLeft = Eignr->mapFromGlobal(maker->mapToGlobal(QPoint(0, 0))).x();
        in.makerWidth = maker->width();
    }
    const TBusyGeometry g = BusyCreateGeometry(in);
    PlaceInArea(g.left, g.top, g.width, g.height);
    m_built = true;
}

TAlgBzg::~TAlgBzg() = default;

// With an owner all places are counted from the owner's top left corner, without one they are
// screen places. PositionInArea and PlaceInArea convert by the same rule.
QRect TAlgBzg::Area() const
{
    if (Eignr)
        return QRect(QPoint(0, 0), Eignr->size());
    return ScreenArea();
}

QPoint TAlgBzg::PositionInArea() const
{
    if (!Venster)
        return {};
    const QPoint global = Venster->pos();
    return Eignr ? Eignr->mapFromGlobal(global) : global;
}

void TAlgBzg::PlaceInArea(int left, int top, int width, int height)
{
    // The place is remembered in area coordinates because Start later changes only left and width
    // and takes top and height from here.
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    if (!Venster)
        return;
    // The window is a top-level window: an owner's client point becomes a
    // screen point.
    const QPoint screen = Eignr ? Eignr->mapToGlobal(QPoint(left, top)) : QPoint(left, top);
    Venster->SetFrameGeometry(screen.x(), screen.y(), width, height);
}

void TAlgBzg::BuildControls()
{
    m_statusLine->hide();
    // The work panel stands in front while the window is busy, so it takes
    // the keys that the wait memo would: Esc and Enter.
    m_waitMemo->hide();
    m_workPanel->show();
    m_workPanel->setFocusPolicy(Qt::StrongFocus);
    // The filter sends the panel's key presses through eventFilter to KeyControlKeyDown, which a
    // derived worker can override.
    m_workPanel->installEventFilter(this);

    m_mill = new TMlnPanel(m_buttonBar);
    m_mill->hide();
    m_level = new TNivoPanel(m_buttonBar);
    // The bar is watched for size changes, as the mill follows its height and right edge.
    m_buttonBar->installEventFilter(this);

    int left = ButtonWidth;
    m_okButton = AddButton(Venster.data(), m_buttonBar, QStringLiteral("&Ok"), ButtonWidth, RowHeight(), left);
    // Appears only while AddLogLines waits for an answer.
    m_okButton->hide();

    auto *layout = new QVBoxLayout(m_workPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_caption = new QLabel(m_workPanel);
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setWordWrap(true);
    layout->addWidget(m_caption, 1);

    m_header = new QLabel(m_workPanel);
    m_header->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_header->setAlignment(Qt::AlignCenter);
    m_header->setMinimumHeight(10);
    m_spacer = new QWidget(m_workPanel);
    m_spacer->setFixedHeight(10);
    m_logMemo = new QPlainTextEdit(m_workPanel);
    m_logMemo->setReadOnly(true);
    // Neither memo may take the focus, or Esc and Enter would no longer arrive at the work panel.
    m_logMemo->setFocusPolicy(Qt::NoFocus);
    m_logMemo->setFont(WindowQFont());
    m_logMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_logMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_logMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_footerSpacer = new QWidget(m_workPanel);
    m_footerSpacer->setFixedHeight(10);
    m_statusMemo = new QPlainTextEdit(m_workPanel);
    m_statusMemo->setReadOnly(true);
    m_statusMemo->setFocusPolicy(Qt::NoFocus);
    m_statusMemo->setFrameStyle(QFrame::NoFrame);
    m_statusMemo->setFont(WindowQFont());
    m_statusMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_statusMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_statusMemo->setFixedHeight(10);
    const QPalette info = QToolTip::palette();
    for (QWidget *w : {static_cast<QWidget *>(m_logMemo), static_cast<QWidget *>(m_statusMemo)})
        w->setPalette(info);
    // Added in their order from top to bottom and kept hidden until ShowLog. The log memo has the
    // same stretch as the caption; ShowLog hides the caption, so the memo then gets the free
    // height.
    for (QWidget *w : {static_cast<QWidget *>(m_header), m_spacer, static_cast<QWidget *>(m_logMemo), m_footerSpacer,
                       static_cast<QWidget *>(m_statusMemo)}) {
        layout->addWidget(w, w == m_logMemo ? 1 : 0);
        w->hide();
    }
}

QWidget *TAlgBzg::KeyControl() const
{
    return m_workPanel;
}

bool TAlgBzg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_buttonBar && event->type() == QEvent::Resize && m_mill) {
        m_mill->Align();
    } else if (watched == m_workPanel && event->type() == QEvent::KeyPress) {
        // A key that was used stops here; the others go on to the base class.
        if (KeyControlKeyDown(static_cast<QKeyEvent *>(event)))
            return true;
    }
    return TAlgWrkr::eventFilter(watched, event);
}

bool TAlgBzg::KeyControlKeyDown(QKeyEvent *)
{
    return false;
}

void TAlgBzg::KeepFocus(QObject *sender)
{
    // Clicking a button can leave the focus on it. It is taken back then, or when the sender is no
    // widget; if the focus is elsewhere it stays there.
    auto *widget = qobject_cast<QWidget *>(sender);
    if (widget && widget->hasFocus())
        m_workPanel->setFocus();
    else if (!widget)
        m_workPanel->setFocus();
}

void TAlgBzg::Close()
{
    // The mark comes before the close because closing may write the log, and that calls Start,
    // which on seeing the mark runs no events and does not show the window again.
    m_control.SetClosing();
    if (Venster)
        Venster->close();
}

QString TAlgBzg::WorkCaption() const
{
    return m_caption ? m_caption->text() : QString();
}

void TAlgBzg::SetWorkCaption(const QString &caption)
{
    // The label keeps the caption even while the log hides it, so ShowLog can copy it to the
    // header and HideLog can simply show it again.
    m_caption->setText(caption);
    if (m_logShown)
        m_header->setText(caption);
}

void TAlgBzg::Start(const QString &message)
{
    if (!Venster)
        return;
    // The bare message is kept, without what BusyCaption makes of it, so that HideLog can start
    // again from it.
    m_message = message;
    m_mill->hide();
    m_level->hide();

    const QRect area = Area();
    const QFontMetrics metrics(Venster->font());
    TBusyStartInput in;
    in.availableWidth = Eignr ? area.width() : ScreenArea().width();
    in.textWidth = metrics.horizontalAdvance(BusyMeasureText(message));
    // What the window has beside its work panel, so that the text's width can be turned into a
    // window width.
    in.frameWidth = Venster->width() - m_workPanel->width();
    in.previousLeft = m_left;
    in.previousWidth = Venster->width();
    const TBusyStartGeometry g = BusyStartGeometry(in);
    PlaceInArea(g.left, m_top, g.width, m_height);

    SetColours(Venster.data(), m_busyColours);
    SetColours(m_workPanel, m_busyColours);
    Venster->setWindowTitle(QStringLiteral("Even Geduld a.u.b. . ."));
    SetWorkCaption(BusyCaption(message));
    m_buttonBar->show();
    m_workPanel->show();
    m_mill->Align();
    m_mill->show();

    // Running events can close or free the window and this worker with it. After that the local
    // QPointer has to be asked first, before any member is read.
    QPointer<TAlgBzg> self(this);
    if (!m_control.Closing())
        QCoreApplication::processEvents();
    if (!self || !Venster || m_control.Closing())
        return;
    Venster->show();
    m_workPanel->raise();
    m_workPanel->setFocus();
}

void TAlgBzg::ShowText(const QString &text)
{
    // The counterpart of Start for a plain message: window colours instead of busy colours, and no
    // mill, bar or buttons.
    if (!Venster)
        return;
    m_mill->hide();
    m_level->hide();
    SetColours(Venster.data(), m_windowColours);
    SetColours(m_workPanel, m_windowColours);
    m_buttonBar->hide();
    Venster->setWindowTitle(QStringLiteral(". . ."));
    // A text of blanks only counts as empty and gets the standard wording.
    SetWorkCaption(text.trimmed().isEmpty() ? QStringLiteral("Even Geduld a.u.b. . .") : text);
    m_workPanel->show();
    m_workPanel->raise();
}

void TAlgBzg::TurnMill(double amount)
{
    m_mill->Turn(amount);
}

void TAlgBzg::StartLevel(int total)
{
    // The bar leaves room for the mill, so the mill's width must be right first; a hidden mill
    // takes no room.
    m_mill->Align();
    m_level->Start(LevelBarGeometry(m_buttonBar->height(), m_buttonBar->width(), ButtonWidth,
                                    m_mill->isVisible() ? m_mill->width() : 0, total));
}

void TAlgBzg::StepLevel()
{
    m_level->SetStepsDone(m_level->StepsDone() + 1);
}

void TAlgBzg::SetLevelSteps(double steps)
{
    m_level->SetStepsDone(steps);
}

void TAlgBzg::Restore()
{
    if (!Venster)
        return;
    if (Venster->isMinimized())
        Venster->showNormal();
    // Focus set in a window that is not active takes effect when it becomes active, so the keys
    // then go to the work panel.
    if (!Venster->isActiveWindow())
        m_workPanel->setFocus();
}

void TAlgBzg::EscClick()
{
    Close();
}

// ---- TBzgBzg ------------------------------------------------------------------

TBzgBzg::TBzgBzg(TAlgChldVen *owner, QWidget *maker, int top, const QString &message, quint16 kind,
                 bool *cancelFlag)
    : TAlgBzg(owner, maker, top, kind)
{
    // The control works with the caller's own flag through its address, so that variable must
    // outlive the window.
    m_control = TBusyJobControl(cancelFlag);
    m_logFileName.clear();
    if (!Built()) {
        owner->close();
        return;
    }
    // Without a flag there is nothing to report a cancel to, so the button stays away.
    if (m_control.HasCancelFlag())
        m_escButton->show();
    Start(message);
    WireEvents();
    m_workPanel->setFocus();
}

void TBzgBzg::WireEvents()
{
    connect(m_escButton, &QPushButton::clicked, this, [this] {
        EscClick();
    });
    // A button gives up the focus as soon as it is released, before its click is handled.
    connect(m_escButton, &QPushButton::released, this, [this] { KeepFocus(m_escButton); });
    connect(m_okButton, &QPushButton::released, this, [this] { KeepFocus(m_okButton); });
    connect(m_okButton, &QPushButton::clicked, this, [this] { OkClick(); });
    if (Venster)
        Venster->OnCloseQuery = [this] { return FormCloseQuery(); };
}

void TBzgBzg::OkClick()
{
    m_okButton->setEnabled(false);
    // AddLogLines waits for this mark in its loop; setting it is all that the button does.
    m_control.SetOkMark(true);
    m_okButton->setEnabled(true);
}

bool TBzgBzg::KeyControlKeyDown(QKeyEvent *event)
{
    TBusyKey key = TBusyKey::Other;
    if (event->key() == Qt::Key_Escape)
        key = TBusyKey::Escape;
    else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        key = TBusyKey::Enter;
    // The control is told whether Ok is visible, as Enter can stand for that button only while it
    // is on screen.
    const auto result = m_control.KeyDown(key, m_okButton->isVisible());
    if (result.close)
        Close();
    return result.consumed;
}

bool TBzgBzg::FormCloseQuery()
{
    // The control decides whether the window may close and is given the log writing to run on the
    // way. The empty name makes WriteLog use the one from SetLogFile. The maker is let go only
    // when the close goes through.
    const bool may = m_control.CloseQuery([this] { WriteLog(QString(), false); });
    if (may)
        Maker = nullptr;
    return may;
}

void TBzgBzg::SetLogFile(const QString &fileName, bool writeOnClose)
{
    m_logFileName = fileName;
    // A blank name switches the writing off, whatever writeOnClose says.
    m_control.SetWriteLogOnClose(writeOnClose && !fileName.trimmed().isEmpty());
}

bool TBzgBzg::WriteLog(const QString &fileName, bool clear)
{
    bool written = false;
    try {
        // A blank name keeps the last one; if there is none either, nothing is written and the
        // answer is false.
        if (!fileName.trimmed().isEmpty())
            m_logFileName = fileName;
        if (!m_logFileName.trimmed().isEmpty()) {
            Start(QStringLiteral("Schrijven naar Log-Bestand"));
            const QString path = plonix::os::ResolvePath(plonix::os::ProgramLogDirectory(), m_logFileName);
            written = m_log.WriteTo(path);
        }
    } catch (const std::exception &) {
        written = false;
    }
    // Lines and memo are emptied together, so that the next line added finds them equal.
    if (clear) {
        m_log.Clear();
        if (m_logMemo)
            m_logMemo->clear();
    }
    return written;
}

void TBzgBzg::ShowLog(int columns, int lines)
{
    if (!Venster)
        return;
    // The log is measured in its own font, the columns by the width of a "K"; the window's own
    // line height goes in separately.
    const QFontMetrics metrics(WindowQFont());
    const int k = metrics.horizontalAdvance(QLatin1Char('K'));
    const int l = BusyLineHeight(metrics.boundingRect(QStringLiteral("B")).height());
    const QRect screen = ScreenArea();
    const QRect frame = Venster->FrameGeometry();
    TBusyLogInput in;
    // The right() of a QRect is its last pixel, so a screen from 0 with width 1920 gives 1919, and
    // the 1 makes it 1920.
    in.screenWidth = screen.right() + 1;
    in.screenHeight = screen.bottom() + 1;
    in.windowLeft = frame.left();
    in.windowTop = frame.top();
    in.windowWidth = Venster->width();
    in.windowHeight = Venster->height();
    in.workPanelHeight = m_workPanel->height();
    in.rowHeight = RowHeight();
    in.lineHeight = LineHeight();
    in.charWidthK = k;
    in.logLineHeight = l;
    in.columns = columns;
    in.lines = lines;
    const TBusyLogGeometry g = BusyLogGeometry(in);
    Venster->SetFrameGeometry(frame.left(), g.top, g.width, g.height);
    // The window was placed in screen coordinates here, so the place is converted back for a later
    // Start.
    const QPoint area = Eignr ? Eignr->mapFromGlobal(QPoint(frame.left(), g.top)) : QPoint(frame.left(), g.top);
    m_left = area.x();
    m_top = area.y();
    m_width = g.width;
    m_height = g.height;

    m_workPanel->layout()->setContentsMargins(g.border, g.border, g.border, g.border);
    m_caption->hide();
    m_header->setFixedHeight(g.headerHeight);
    m_header->setText(WorkCaption());
    m_header->show();
    m_spacer->setFixedHeight(g.border);
    m_spacer->show();
    m_statusMemo->setFixedHeight(g.statusMemoHeight);
    m_statusMemo->setPalette(m_workPanel->palette());
    m_statusMemo->setPlainText(QString());
    m_statusMemo->show();
    m_footerSpacer->setFixedHeight(g.border);
    m_footerSpacer->show();
    // Only a first showing begins with an empty log. A second call while the log is shown changes
    // the size and keeps the lines.
    if (!m_logShown) {
        m_logMemo->clear();
        m_log.Clear();
    }
    m_logMemo->show();
    m_logShown = true;
}

void TBzgBzg::RebuildLogMemo()
{
    m_logMemo->setPlainText(m_log.Lines().join(QLatin1Char('\n')));
    m_logMemo->moveCursor(QTextCursor::End);
}

int TBzgBzg::AddLogLines(const QStringList &lines, int kind)
{
    // Without a visible log the lines are not kept anywhere; the caller learns it from the result.
    if (!m_logShown)
        return kLogNotShown;
    for (const QString &line : lines) {
        // When Add says true, adding one line no longer brings the memo level with the kept lines,
        // so it is filled again as a whole. Otherwise the new last line is enough.
        if (m_log.Add(TBusyLog::StampedLine(ProgramNow(), line)))
            RebuildLogMemo();
        else
            m_logMemo->appendPlainText(m_log.Lines().last());
    }
    // Shows the last line as it was given, without the time stamp that it has in the log.
    if (!lines.isEmpty())
        m_statusMemo->setPlainText(lines.last());

    QPointer<TBzgBzg> self(this);
    // Kinds below 2 are only logged. Kind 2 shows the status in field colours, a higher kind in
    // white on red, and both wait for the user.
    if (kind >= 2) {
        const QPalette kept = m_statusMemo->palette();
        if (kind == 2) {
            ApplyColours(m_statusMemo, m_fieldColours);
        } else {
            QPalette red = m_statusMemo->palette();
            red.setColor(QPalette::Base, Qt::red);
            red.setColor(QPalette::Text, Qt::white);
            m_statusMemo->setPalette(red);
        }
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        m_okButton->move((m_buttonBar->width() - m_okButton->width()) / 2, 0);
        m_okButton->show();
        // Clears a mark left by an earlier question, which would end the wait at once.
        m_control.SetOkMark(false);
        // The wait lets the user's Ok, Enter or close through; the window may
        // be freed meanwhile, so nothing of it is touched once it is gone.
        while (self && !m_control.OkMark() && !m_control.Closing())
            PumpBriefly();
        // The override cursor belongs to the whole program and must be taken off even when the
        // window is gone, so this comes before the test of self.
        QApplication::restoreOverrideCursor();
        if (!self)
            return kLogWindowClosing;
        if (!m_control.Closing()) {
            m_okButton->hide();
            m_statusMemo->setPalette(kept);
        }
        return m_control.Closing() ? kLogWindowClosing : kLogAdded;
    }
    QCoreApplication::processEvents();
    return kLogAdded;
}

int TBzgBzg::AddLogLines(const QStringList &lines, int lastIndex, int severity)
{
    // lastIndex counts from 0 and is included: 2 passes three lines, -1 passes none.
    return AddLogLines(lines.mid(0, std::max(lastIndex + 1, 0)), severity);
}

QString TBzgBzg::StatusText() const
{
    return m_statusMemo->toPlainText();
}

void TBzgBzg::HideLog()
{
    if (!m_logShown)
        return;
    // Undoes what ShowLog set up. The flag goes off before Start, so that the new caption is no
    // longer copied to the header, and the next ShowLog begins with an empty log.
    for (QWidget *w : {static_cast<QWidget *>(m_logMemo), static_cast<QWidget *>(m_statusMemo),
                       static_cast<QWidget *>(m_header), m_spacer, m_footerSpacer})
        w->hide();
    m_workPanel->layout()->setContentsMargins(0, 0, 0, 0);
    m_caption->show();
    m_logShown = false;
    // The message of the busy state, not its caption: "Bezig met " is added
    // once.
    Start(m_message);
}

// ---- free routines ------------------------------------------------------------

TBzgBzg *BusyWorkerOf(const QPointer<TAlgChldVen> &window)
{
    // Gives null when there is no window, when it is closing, or when its worker is of another
    // type, so callers need a single test.
    if (!window || window->IsClosing())
        return nullptr;
    return dynamic_cast<TBzgBzg *>(window->Werker);
}

void StepBusyWindow(const QPointer<TAlgChldVen> &window, double amount)
{
    try {
        if (window && !window->IsClosing()) {
            // Looks for the base type, so the mill turns for any busy worker and not just for
            // those with a log.
            if (auto *worker = dynamic_cast<TAlgBzg *>(window->Werker))
                worker->TurnMill(amount);
        }
    } catch (const std::exception &) {
        // The window may be on its way out; the events below still run.
    }
    QCoreApplication::processEvents();
}

void StepBusyLevel(const QPointer<TAlgChldVen> &window)
{
    try {
        if (window && !window->IsClosing()) {
            if (auto *worker = dynamic_cast<TAlgBzg *>(window->Werker))
                worker->StepLevel();
        }
    } catch (const std::exception &) {
        // As above.
    }
    QCoreApplication::processEvents();
}

int BusyWindowLog(const QPointer<TAlgChldVen> &window, const QStringList &lines, int kind)
{
    // No worker and an exception give the same answer as a hidden log.
    try {
        if (TBzgBzg *worker = BusyWorkerOf(window))
            return worker->AddLogLines(lines, kind);
    } catch (const std::exception &) {
        // As above.
    }
    return kLogNotShown;
}

QPointer<TAlgChldVen> OpenBusyWindow(QWidget *owner, QWidget *maker, int top, const QString &message,
                                     quint16 kind, bool *cancelFlag)
{
    // The pointer turns null by itself when the window is freed, so a job can go on stepping it
    // after the user has closed it.
    return QPointer<TAlgChldVen>(OpenWorkerWindow<TBzgBzg>(owner, maker, top, message, kind, cancelFlag));
}

// ---- TSmnPan ------------------------------------------------------------------

TSmnPan::TSmnPan(QWidget *window, QWidget *parent, int top, int left, const QStringList &items)
    : QFrame(parent)
    , m_keys(items)
{
    hide();
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    TFontDescription description;
    description.family = QStringLiteral("MS Sans Serif");
    TextToFont(DefaultFontText, description);
    setFont(ToQFont(description));

    // The widest item is measured in the window's font, while the line height and the spare room
    // of three "M" widths use the panel's font.
    const QFontMetrics windowMetrics(window ? window->font() : font());
    for (const QString &item : items)
        m_widestItem = std::max(m_widestItem, windowMetrics.horizontalAdvance(item));
    const QFontMetrics metrics(font());
    m_lineHeight = Nearest(metrics.boundingRect(QStringLiteral("B")).height() * 1.4);
    const int lineWidth = m_widestItem + 3 * metrics.horizontalAdvance(QLatin1Char('M'));
    // The lines start 2 pixels in, which leaves 3 at the far side: four lines of 18 make a panel
    // 77 high.
    setGeometry(left, top, lineWidth + 5, int(items.size()) * m_lineHeight + 5);

    for (int n = 0; n < items.size(); ++n) {
        auto *line = new QLabel(items.at(n), this);
        line->setTextFormat(Qt::PlainText);
        line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        line->setContentsMargins(2, 2, 2, 2);
        line->setAutoFillBackground(true);
        line->setGeometry(2, 2 + n * m_lineHeight, lineWidth, m_lineHeight);
        // The labels get the mouse events, so the panel listens in on them.
        line->installEventFilter(this);
        m_lines.push_back(line);
    }
    m_keys.SelectItem(0);
    PaintHighlight();
}

TSmnPan::~TSmnPan() = default;

void TSmnPan::PaintHighlight()
{
    for (int n = 0; n < LineCount(); ++n) {
        // Every line is coloured anew from the program's palette, which also clears the line that
        // was highlighted before.
        QPalette palette = m_lines[std::size_t(n)]->palette();
        const bool high = n == m_keys.Highlighted();
        palette.setColor(QPalette::Window, QApplication::palette().color(high ? QPalette::Highlight : QPalette::Base));
        palette.setColor(QPalette::WindowText,
                         QApplication::palette().color(high ? QPalette::HighlightedText : QPalette::Text));
        m_lines[std::size_t(n)]->setPalette(palette);
    }
}

void TSmnPan::SelectItem(int n)
{
    m_keys.SelectItem(n);
    PaintHighlight();
}

void TSmnPan::Choose(int line)
{
    // The panel is off the screen before the handler runs. The line number counts from 1 here,
    // while SelectItem counts from 0.
    hide();
    if (OnChoice)
        OnChoice(line);
}

void TSmnPan::KeyPressed(QKeyEvent *event)
{
    std::optional<int> chosen;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With no handler Enter changes nothing, not even the state of the keys.
        if (!OnChoice)
            return;
        chosen = m_keys.KeyPressed(TChoicePanelKeys::TKey::Enter);
        break;
    case Qt::Key_Up:
        m_keys.KeyPressed(TChoicePanelKeys::TKey::Up);
        break;
    case Qt::Key_Down:
        m_keys.KeyPressed(TChoicePanelKeys::TKey::Down);
        break;
    default:
        // Keys such as Shift bring no text and are passed over. A character may choose a line at
        // once, as Enter does.
        if (!event->text().isEmpty())
            chosen = m_keys.KeyPressed(TChoicePanelKeys::TKey::Character, event->text().at(0));
        break;
    }
    PaintHighlight();
    if (chosen && OnChoice)
        Choose(*chosen);
}

bool TSmnPan::eventFilter(QObject *watched, QEvent *event)
{
    for (int n = 0; n < LineCount(); ++n) {
        if (watched != m_lines[std::size_t(n)])
            continue;
        if (event->type() == QEvent::MouseButtonPress) {
            // Pressing only highlights; the choice falls on release. Qt sends the release to the
            // label that was pressed, so that line is chosen even if the mouse has moved off it.
            SelectItem(n);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            Choose(n + 1);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// ---- TBusyWindowInteraction -----------------------------------------------------

TBusyWindowInteraction::TBusyWindowInteraction(QWidget *mainWindow)
    : TQtInteraction(mainWindow)
    , m_mainWindow(mainWindow)
{
}

TBusyWindowInteraction::~TBusyWindowInteraction()
{
    // Closes a window that is still open when the job never came to its finish; the window was
    // given the address of m_cancelFlag, which ends with this object.
    if (TBzgBzg *worker = BusyWorkerOf(m_window))
        worker->Close();
}

bool TBusyWindowInteraction::ProgressCancelled()
{
    // Runs events first, so that an Esc or close still waiting is seen in this very call. The flag
    // is then passed on to the base class, which gives the answer.
    if (m_window)
        QCoreApplication::processEvents();
    if (m_cancelFlag)
        ProgressCancel();
    return TInteraction::ProgressCancelled();
}

void TBusyWindowInteraction::OnProgressStart(const QString &text, qint64 total)
{
    // Cleared before the window opens, since the window gets its address and may set it while
    // opening.
    m_cancelFlag = false;
    m_levelTotal = 0;
    m_window = OpenProgressWindow(m_mainWindow.data(), text, &m_cancelFlag);
    if (TBzgBzg *worker = BusyWorkerOf(m_window)) {
        // With no known total there is no bar, and the steps turn the mill instead.
        if (total > 0) {
            m_levelTotal = total;
            worker->StartLevel(int(std::min<qint64>(total, 1000000)));
        }
    }
}

void TBusyWindowInteraction::OnProgressStep(qint64 position, qint64 total, const QString &text)
{
    // Looked up anew at each step, as the user may have closed the window since. Nothing uses the
    // worker after the events at the end.
    TBzgBzg *worker = BusyWorkerOf(m_window);
    if (!worker)
        return;
    if (!text.isEmpty())
        worker->SetWorkCaption(text);
    if (total > 0) {
        // The bar counts in steps of at most a million; longer jobs are scaled.
        const qint64 scaled = std::min<qint64>(total, 1000000);
        // A job may learn its total along the way; the bar then starts again with the new one.
        if (total != m_levelTotal) {
            m_levelTotal = total;
            worker->StartLevel(int(scaled));
        }
        // With a total of 4000000 and position 1000000 the bar has 1000000 steps, of which 250000
        // are done. The clamp holds a position outside the job within the bar.
        const double done = double(std::clamp<qint64>(position, 0, total)) * double(scaled) / double(total);
        worker->SetLevelSteps(done);
    } else {
        worker->TurnMill(1);
    }
    QCoreApplication::processEvents();
}

QPointer<TAlgChldVen> TBusyWindowInteraction::OpenProgressWindow(QWidget *mainWindow, const QString &text,
                                                                bool *cancelFlag)
{
    return OpenBusyWindow(mainWindow, nullptr, -1, text, 0, cancelFlag);
}

void TBusyWindowInteraction::OnProgressFinish()
{
    if (TBzgBzg *worker = BusyWorkerOf(m_window))
        worker->Close();
    // Closing the window sets the flag as a user's close would; a job that
    // ended by itself was not cancelled.
    m_cancelFlag = false;
    m_window = nullptr;
}
