/*
 * Lays out the window of a busy job and leaves the log, the Ok step and most of the close decision
 * to m_task. Start places the window anew for each message; ShowLog sets a height that later
 * Starts keep until HideLog restores the earlier one. Hidden kinds go through the same layout but
 * leave Start before the window is shown. Start and AddLogLines process pending events, so a job's
 * window can be closed from within these calls.
 */
#include "windows/ui/invisible_busy_window.h"

#include "core/globals.h"
#include "core/ui/ui_support.h"
#include "windows/busy_layout.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

QRect Screen()
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return QRect(0, 0, 1024, 768);
}

// Brings both ranges down to the kinds the base and the task know: 13 becomes 3, 7 stays 7.
int HiddenKind(int kind)
{
    return kind > 10 ? kind - 10 : kind;
}

}  // namespace

TInvisibleBzgWindow::TInvisibleBzgWindow(TAlgChldVen *owner, QWidget *maker, int top, const QString &message,
                                         int kind, bool *cancelFlag)
    : TAlgBzg(owner, maker, top, quint16(HiddenKind(kind)))
    // The task keeps the log only: this window is its display, so the task
    // itself shows nothing.
    , m_task(message, HiddenKind(kind), cancelFlag)
    , m_kind(kind)
    , m_hasCancelFlag(cancelFlag != nullptr)
{
    // The task begins without a log file and without writing at close, until SetLogFile asks for
    // it.
    m_task.SetLogFile(QString(), false);
    if (!Built()) {
        owner->close();
        return;
    }
    m_escButton->hide();
    // Called from the constructor, this is always this class's Start, even when a subclass
    // overrides it.
    Start(message);
    WireEvents();
}

TInvisibleBzgWindow::~TInvisibleBzgWindow() = default;

QWidget *TInvisibleBzgWindow::PlacementWindow() const
{
    // A maker that is this job's own window measures nothing: the window
    // would shrink to itself at every Start.
    QWidget *maker = Maker.data();
    if (maker == nullptr || maker == Venster.data() || !maker->isVisible())
        return nullptr;
    return maker;
}

void TInvisibleBzgWindow::Start(const QString &message)
{
    m_task.Start(message);
    m_message = message;
    if (!Venster)
        return;
    m_mill->hide();
    m_level->hide();
    m_level->SetStepsDone(0);

    QWidget *maker = PlacementWindow();
    const QRect frame = Venster->FrameGeometry();
    // The layout is calculated in the maker's coordinates, or the screen's without one, so the old
    // position is converted here and the new left edge converted back below.
    const QPoint point = maker != nullptr ? maker->mapFromGlobal(frame.topLeft()) : frame.topLeft();
    const QFontMetrics metrics(Venster->font());
    TBusyStartInput in;
    // QRect's right edge is the last pixel inside, so one is added: an area from 0 to 1919 gives
    // 1920.
    in.availableWidth = maker != nullptr ? maker->width() : Screen().right() + 1;
    in.textWidth = metrics.horizontalAdvance(BusyMeasureText(message));
    // What the window needs beyond its work panel: a window of 400 with a panel of 390 gives 10.
    in.frameWidth = Venster->width() - m_workPanel->width();
    in.previousLeft = point.x();
    in.previousWidth = Venster->width();
    const TBusyStartGeometry g = BusyStartGeometry(in);
    const QPoint screen = maker != nullptr ? maker->mapToGlobal(QPoint(g.left, point.y())) : QPoint(g.left, point.y());
    m_width = g.width;
    // A height set by ShowLog or HideLog wins over the present one, so a new message changes the
    // width and keeps the room for the log.
    Venster->SetFrameGeometry(screen.x(), screen.y(), g.width, m_height > 0 ? m_height : frame.height());
    // m_left and m_top are kept relative to the owner, unlike the screen position just used.
    const QPoint area = Eignr ? Eignr->mapFromGlobal(screen) : screen;
    m_left = area.x();
    m_top = area.y();

    for (QWidget *widget : {static_cast<QWidget *>(Venster.data()), static_cast<QWidget *>(m_workPanel)}) {
        ApplyColours(widget, m_busyColours);
        widget->setAutoFillBackground(true);
    }
    Venster->setWindowTitle(QStringLiteral("Even Geduld a.u.b. . ."));
    SetWorkCaption(BusyCaption(message));

    QPointer<TInvisibleBzgWindow> self(this);
    if (!IsShown()) {
        QCoreApplication::processEvents();
        return;
    }
    m_buttonBar->show();
    m_workPanel->show();
    m_mill->Align();
    m_mill->show();
    QCoreApplication::processEvents();
    // The events just processed may have closed the window and destroyed this worker. self has to
    // be tested first, since Venster and Closing belong to the object that may be gone.
    if (!self || !Venster || Closing())
        return;
    Venster->show();
    m_workPanel->raise();
    m_workPanel->setFocus();
}

void TInvisibleBzgWindow::ShowLog(int characters, int lines)
{
    if (!Venster)
        return;
    const QFontMetrics metrics(m_statusMemo->font());
    const QRect screen = Screen();
    const QRect frame = Venster->FrameGeometry();
    TBusyLogInput in;
    in.screenWidth = screen.right() + 1;
    in.screenHeight = screen.bottom() + 1;
    in.windowLeft = frame.left();
    in.windowTop = frame.top();
    in.windowWidth = Venster->width();
    in.windowHeight = Venster->height();
    in.workPanelHeight = m_workPanel->height();
    in.rowHeight = RowHeight();
    in.lineHeight = LineHeight();
    in.charWidthK = metrics.horizontalAdvance(QLatin1Char('K'));
    in.logLineHeight = BusyLineHeight(metrics.boundingRect(QStringLiteral("B")).height());
    in.columns = characters;
    in.lines = lines;
    const TBusyLogGeometry g = BusyLogGeometry(in);
    // Only the first ShowLog records the height. If the window goes from 120 to 400 and ShowLog is
    // called again, 120 is still what HideLog restores.
    if (!m_logSized)
        m_heightBeforeLog = frame.height();
    Venster->SetFrameGeometry(frame.left(), g.top, g.width, g.height);
    m_width = g.width;
    m_height = g.height;
    // The log's controls get their sizes; none of them shows.
    m_header->setFixedHeight(g.headerHeight);
    m_header->setText(WorkCaption());
    m_spacer->setFixedHeight(g.border);
    m_statusMemo->setFixedHeight(g.statusMemoHeight);
    m_statusMemo->setPlainText(QString());
    m_footerSpacer->setFixedHeight(g.border);
    for (QWidget *w : {static_cast<QWidget *>(m_header), m_spacer, static_cast<QWidget *>(m_logMemo),
                       m_footerSpacer, static_cast<QWidget *>(m_statusMemo)})
        w->hide();
    m_logSized = true;
}

void TInvisibleBzgWindow::HideLog()
{
    if (!m_logSized || !Venster)
        return;
    m_logSized = false;
    const QRect frame = Venster->FrameGeometry();
    // Must be set before Start, which applies m_height again. The width needs no saved value,
    // because Start works it out from the message.
    m_height = m_heightBeforeLog;
    Venster->SetFrameGeometry(frame.left(), frame.top(), frame.width(), m_heightBeforeLog);
    Start(m_message);
}

int TInvisibleBzgWindow::AddLogLines(const QStringList &lines, int lastIndex, int severity)
{
    const int result = m_task.AddLogLines(lines, lastIndex, severity);
    // Lets the window repaint and take input between log lines. The result is fetched beforehand,
    // so nothing of this object is used after the events.
    QCoreApplication::processEvents();
    return result;
}

bool TInvisibleBzgWindow::WriteLogFile(const QString &fileName, bool clearAfterwards)
{
    // Start overwrites m_message. Putting the job's own message back means that a later HideLog
    // shows that one and not the text about writing the log.
    const QString kept = m_message;
    Start(QStringLiteral("Schrijven naar Log-Bestand"));
    m_message = kept;
    return m_task.WriteLogFile(fileName, clearAfterwards);
}

void TInvisibleBzgWindow::WireEvents()
{
    connect(m_escButton, &QPushButton::clicked, this, [this] { EscClick(); });
    connect(m_escButton, &QPushButton::released, this, [this] { KeepFocus(m_escButton); });
    connect(m_okButton, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(m_okButton, &QPushButton::released, this, [this] { KeepFocus(m_okButton); });
    if (Venster)
        Venster->OnCloseQuery = [this] { return FormCloseQuery(); };
}

void TInvisibleBzgWindow::OkClick()
{
    // Disabled while the task handles the click, so that a second click cannot come in between.
    m_okButton->setEnabled(false);
    m_task.OkClick();
    m_okButton->setEnabled(true);
}

bool TInvisibleBzgWindow::KeyControlKeyDown(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        if (m_hasCancelFlag)
            Close();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_okButton->isVisible())
            m_task.OkClick();
        // Enter is not consumed, even when it has released the job, whereas Esc always is.
        return false;
    default:
        return false;
    }
}

bool TInvisibleBzgWindow::FormCloseQuery()
{
    m_control.SetClosing();
    // An uninterruptible job refuses before the task is asked, so the task's closing steps, such
    // as writing the log or setting the cancel flag, do not run for a close that will not happen.
    if (JobState() == kJobStateUninterruptible)
        return false;
    // The maker is examined here and forgotten only afterwards; in the other order the task could
    // not be told whether it was a worker's window.
    const bool may = m_task.CloseQuery(MakerIsWorkerWindow());
    if (may)
        Maker = nullptr;
    return may;
}

QPointer<TAlgChldVen> OpenInvisibleBusyWindow(QWidget *owner, QWidget *maker, int top, const QString &message,
                                              int kind, bool *cancelFlag)
{
    // The guarded pointer turns null when the window is destroyed, so callers should test it
    // before each use, also after a successful opening.
    return QPointer<TAlgChldVen>(OpenWorkerWindow<TInvisibleBzgWindow>(owner, maker, top, message, kind, cancelFlag));
}
