#include "apps/plonixkweker/main_window.h"

#include "apps/plonixkweker/main_actions.h"
#include "apps/plonixkweker/main_menu.h"
#include "core/app_functions.h"
#include "core/app_services.h"
#include "core/general/text_functions.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/ui/standard_dialogs.h"
#include "core/ui/ui_support.h"
#include "core/ui/window_helpers.h"
#include "core/tables/table_registry.h"
#include "edi/message_processor.h"
#include "edi/ui/aperak_window.h"
#include "masters/system_settings.h"
#include "orders/order_header_rules.h"
#include "platform/os/single_instance.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWheelEvent>

namespace {

// The interval of the communication-info timer as the window is designed.
constexpr int kCommInfoIntervalMs = 60000;
// The message-processing timer's designed interval; start-up gives it the
// interval of "EDI=".
constexpr int kProcessingIntervalMs = 300000;

}  // namespace

TfrmMainPlonixKweker::TfrmMainPlonixKweker(QWidget *parent) : TfrmMainPlonixKweker(TTextLater{}, parent)
{
    CompleteWindow();
    CompleteSpeedBar();
}

TfrmMainPlonixKweker::TfrmMainPlonixKweker(TTextLater, QWidget *parent)
    : QMainWindow(parent), m_mdiArea(new QMdiArea(this))
{
    setObjectName(QStringLiteral("frmMainPlonixKweker"));
    resize(1024, 700);

    m_mdiArea->setObjectName(QStringLiteral("MdiArea"));
    PaintBackground();

    // The work area is the central widget, so every window that looks for
    // the main window's MDI area finds it there.
    setCentralWidget(m_mdiArea);
    // The message pane lies below the work area, hidden until
    // aLaatsteMeldingen shows it; the dock's edge is its splitter.
    auto *pane = new QDockWidget(QStringLiteral("Laatste meldingen"), this);
    pane->setObjectName(QStringLiteral("pnlMeldingen"));
    // Its own close button hides it as the menu's check does; without a
    // feature the dock's title bar keeps its buttons at no size at all.
    pane->setFeatures(QDockWidget::DockWidgetClosable);
    addDockWidget(Qt::BottomDockWidgetArea, pane);
    pane->hide();
    pnlMeldingen = pane;

    // The acknowledgement window of the message processing.
    BindAperakWindowClass();
    BuildActions();
    // The pane closed by its own button: the menu's check follows.
    connect(pane, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        QAction *check = Action(QStringLiteral("aLaatsteMeldingen"));
        if (!visible && check != nullptr && check->isChecked() && isVisible() && !isMinimized() &&
            pnlMeldingen->isHidden()) {
            check->setChecked(false);
        }
    });
    BuildMenus();
    WireMainWindowParts(*this);

    EDIContrTimer = new QTimer(this);
    EDIContrTimer->setObjectName(QStringLiteral("EDIContrTimer"));
    EDIContrTimer->setInterval(kProcessingIntervalMs);
    connect(EDIContrTimer, &QTimer::timeout, this, &TfrmMainPlonixKweker::EDIContrTimerTimer);
    CommInfoTimer = new QTimer(this);
    CommInfoTimer->setObjectName(QStringLiteral("CommInfoTimer"));
    CommInfoTimer->setInterval(kCommInfoIntervalMs);
    connect(CommInfoTimer, &QTimer::timeout, this, &TfrmMainPlonixKweker::CommInfoTimerTimer);
    CommInfoTimer->start();

    m_state.mainWindow = this;
    TStartUpWindowHooks &hooks = m_state.window;
    hooks.setCaption = [this](const QString &caption) { setWindowTitle(caption); };
    hooks.setStatusPanel = [this](int panel, const QString &text) { SetStatusPanel(panel, text); };
    hooks.enableActions = [this] { EnableActions(); };
    hooks.applyUserRights = [this] { ApplyUserRights(); };
    hooks.runConversionAction = [this] {
        if (QAction *conversion = Action(QStringLiteral("aConvPrivaOA")); conversion && conversion->isEnabled()) {
            ExecuteAction(conversion);
        }
    };
    hooks.chooseCompany = [this] { ChooseCompany(); };
    hooks.setProcessingTimer = [this](int intervalMs, bool enabled) {
        EDIContrTimer->setInterval(intervalMs);
        if (enabled) {
            EDIContrTimer->start();
        } else {
            EDIContrTimer->stop();
        }
    };
    hooks.stopCommunicationInfoTimer = [this] { CommInfoTimer->stop(); };
    hooks.startAutoPrintTimer = [this] { StartAutoPrintTimer(); };
    hooks.applyHandHeldLayout = [this] {
        QFont font = ActionMainMenuBar1->font();
        font.setPointSize(7);
        ActionMainMenuBar1->setFont(font);
        statusBar()->hide();
        ApplyHandHeldLayoutValues();
        ApplyHandHeldKeyPictures();
    };
    hooks.ownedWindowsMayClose = [this] { return OwnedWindowsMayClose(); };
    hooks.closeOwnedWindows = [this] { return CloseOwnedWindows(); };
    hooks.processorCreated = [this](TEdiVerwerker &) {};
    SetMessageMainWindow(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            ApplicationActivate();
        }
    });
    qApp->installEventFilter(this);
}

TfrmMainPlonixKweker::~TfrmMainPlonixKweker()
{
    qApp->removeEventFilter(this);
    // ~QWidget closes the window once this class's members are gone, which
    // hides the message pane: its visibility handler reads the actions and
    // must not run then.
    if (pnlMeldingen != nullptr) {
        disconnect(pnlMeldingen, nullptr, this, nullptr);
    }
    SetMessageMainWindow(nullptr);
    // The work windows go first: their workers close their tables before
    // the dictionary and the logger are freed.
    for (QMdiSubWindow *child : m_mdiArea->subWindowList()) {
        delete child;
    }
    delete DayStatementTimer;
    DayStatementTimer = nullptr;
    m_state.FormDestroy();
}

QList<QPointer<QWidget>> TfrmMainPlonixKweker::OwnedWindows() const
{
    // The work windows in the order of the work area, then the forms shown
    // beside it (the sales check, a busy window).
    QList<QPointer<QWidget>> windows;
    for (QMdiSubWindow *child : m_mdiArea->subWindowList()) {
        if (QWidget *widget = child->widget()) {
            windows.append(widget);
        }
    }
    const QList<QWidget *> children = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *widget : children) {
        if (widget->isWindow() && widget->isVisible() &&
            (qobject_cast<TAlgChldVen *>(widget) != nullptr || qobject_cast<QDialog *>(widget) != nullptr)) {
            windows.append(widget);
        }
    }
    return windows;
}

bool TfrmMainPlonixKweker::OwnedWindowsMayClose()
{
    for (const QPointer<QWidget> &widget : OwnedWindows()) {
        auto *window = qobject_cast<TAlgChldVen *>(widget.data());
        if (window == nullptr || window->IsClosing() || !window->OnCloseQuery) {
            // Any other form's query is its close, which comes once closing
            // was allowed.
            continue;
        }
        if (!window->OnCloseQuery()) {
            return false;
        }
    }
    return true;
}

bool TfrmMainPlonixKweker::CloseOwnedWindows()
{
    for (const QPointer<QWidget> &widget : OwnedWindows()) {
        if (widget.isNull()) {
            continue;
        }
        if (auto *window = qobject_cast<TAlgChldVen *>(widget.data())) {
            if (window->IsClosing()) {
                continue;
            }
            // Its query was asked and answered already.
            window->OnCloseQuery = nullptr;
        }
        QWidget *frame = widget->parentWidget() != nullptr && qobject_cast<QMdiSubWindow *>(widget->parentWidget())
                             ? widget->parentWidget()
                             : widget.data();
        if (!frame->close()) {
            return false;
        }
    }
    return true;
}

bool TfrmMainPlonixKweker::StartUp(bool background, bool handHeld, const QString &orderText)
{
    const bool ok = m_state.StartUp(background, handHeld, orderText);
    if (plonix::os::InstanceRegistration *registration = m_state.Registration()) {
        connect(registration, &plonix::os::InstanceRegistration::RaiseRequested, this,
                &TfrmMainPlonixKweker::RaiseFromOtherStart);
    }
    // The control panel is made right after the window's first paint.
    m_controlPanelDue = ok && !background && !handHeld && IsBlank(orderText) && makeControlPanel;
    return ok;
}

void TfrmMainPlonixKweker::RaiseFromOtherStart()
{
    if (isMinimized()) {
        showNormal();
    }
    raise();
    activateWindow();
}

void TfrmMainPlonixKweker::SetStatusPanel(int panel, const QString &text)
{
    if (panel >= 0 && panel < int(m_panels.size()) && m_panels[std::size_t(panel)] != nullptr) {
        m_panels[std::size_t(panel)]->setText(text);
    }
}

QString TfrmMainPlonixKweker::StatusPanelText(int panel) const
{
    return panel >= 0 && panel < int(m_panels.size()) && m_panels[std::size_t(panel)] != nullptr
               ? m_panels[std::size_t(panel)]->text()
               : QString();
}

void TfrmMainPlonixKweker::EDIContrTimerTimer()
{
    if (!m_state.StartUpDone) {
        return;
    }
    EDIContrTimer->stop();
    // On again whatever the pass did, unless this is a run without a user,
    // which never runs the timer.
    const auto restart = qScopeGuard([this] {
        if (!m_state.BackgroundMode) {
            EDIContrTimer->start();
        }
    });
    if (m_state.TheMessageProcessor) {
        // A pass that finds another one running (the counter above 1 after
        // its own increment) does nothing, so the timer never nests a pass in
        // one the user started, nor in one whose reports pump the event loop.
        m_state.TheMessageProcessor->Run(kEdiPassTimer, m_state.ProcessingRunCounter, true);
    } else {
        ShowGlyphMessage(2, QString::fromUtf8(kProcessorNotActive), QStringList(), 5);
    }
    CommInfoTimerTimer();
}

void TfrmMainPlonixKweker::CommInfoTimerTimer()
{
    if (!m_state.StartUpDone) {
        return;
    }
    const bool wasActive = CommInfoTimer->isActive();
    CommInfoTimer->stop();
    const QCursor previous = SetHourglassCursor();
    const auto restore = qScopeGuard([&] {
        if (wasActive) {
            CommInfoTimer->start();
        }
        RestoreCursor(previous);
    });
    m_lights = ReadStatusLights(ProgramStatusLightSources(orderStatusLight));
    if (showStatusLights) {
        showStatusLights(m_lights);
    }
    SetStatusPanel(0, TodayText(5));
    if (pnlMeldingen->isVisible() && TheMessageLogger && TheMessageLogger->TakeChanged()) {
        mmoMeldingen->setPlainText(MessagePaneLines(*TheMessageLogger).join(QLatin1Char('\n')));
    }
}

void TfrmMainPlonixKweker::StartAutoPrintTimer()
{
    const std::optional<int> seconds = AutoPrintInterval([] {
        bool switch33 = false;
        bool switch34 = false;
        bool switch13 = false;
        GetDayStatementPrintSwitches(nullptr, switch33, switch34, switch13);
        return switch33 || switch34 || switch13;
    });
    if (!seconds) {
        return;
    }
    SetStatusPanel(1, AutoPrintPanelText(*seconds));
    delete DayStatementTimer;
    DayStatementTimer = new QTimer(this);
    DayStatementTimer->setObjectName(QStringLiteral("DayStatementTimer"));
    DayStatementTimer->setInterval(*seconds * 1000);
    connect(DayStatementTimer, &QTimer::timeout, this, &TfrmMainPlonixKweker::AutoPrintTimerTick);
    DayStatementTimer->start();
}

void TfrmMainPlonixKweker::AutoPrintTimerTick()
{
    if (DayStatementTimer) {
        DayStatementTimer->stop();
    }
    const auto restart = qScopeGuard([this] {
        if (DayStatementTimer) {
            DayStatementTimer->start();
        }
    });
    // Everything runs on the window thread, so the busy flag itself keeps a
    // tick that comes while a print run pumps the event loop from starting a
    // second run.
    if (m_state.DayStatementPrintBusy) {
        return;
    }
    m_state.DayStatementPrintBusy = true;
    const auto clear = qScopeGuard([this] { m_state.DayStatementPrintBusy = false; });
    if (const TAutomaticDayStatementPrint &print = AutomaticDayStatementPrint()) {
        print(this);
    }
}

void TfrmMainPlonixKweker::ShowMessagePane(bool show)
{
    pnlMeldingen->setVisible(show);
    if (show) {
        // A few lines of the log in view, never a pane of no height.
        const int lines = 6 * mmoMeldingen->fontMetrics().lineSpacing();
        auto *pane = qobject_cast<QDockWidget *>(pnlMeldingen);
        if (pane != nullptr && pane->height() < lines) {
            resizeDocks({pane}, {lines + pane->height() - mmoMeldingen->height()}, Qt::Vertical);
        }
        // The pane shows the whole log when it opens, changed or not.
        if (TheMessageLogger) {
            TheMessageLogger->TakeChanged();
            mmoMeldingen->setPlainText(MessagePaneLines(*TheMessageLogger).join(QLatin1Char('\n')));
        }
        CommInfoTimerTimer();
    }
}

void TfrmMainPlonixKweker::closeEvent(QCloseEvent *event)
{
    if (!m_state.StartUpDone) {
        event->accept();
        return;
    }
    if (m_state.MainCloseQuery()) {
        event->accept();
    } else {
        event->ignore();
    }
}

void TfrmMainPlonixKweker::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

bool TfrmMainPlonixKweker::event(QEvent *event)
{
    // Queued: the paint of the window and its children is flushed first.
    if (event->type() == QEvent::Paint && m_controlPanelDue && !m_controlPanelPosted) {
        m_controlPanelPosted = true;
        QMetaObject::invokeMethod(this, &TfrmMainPlonixKweker::ShowControlPanelAndLights, Qt::QueuedConnection);
    }
    return QMainWindow::event(event);
}

void TfrmMainPlonixKweker::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TfrmMainPlonixKweker::PaintBackground()
{
    // The work area runs from light blue at the top to white at the bottom,
    // once over its whole height.
    const int height = qMax(1, m_mdiArea->viewport()->height());
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0, QColor(166, 202, 240));
    gradient.setColorAt(1, Qt::white);
    m_mdiArea->setBackground(QBrush(gradient));
}

void TfrmMainPlonixKweker::FormResize()
{
    PaintBackground();
    if (placeControlPanel) {
        placeControlPanel(m_mdiArea);
    }
}

bool TfrmMainPlonixKweker::eventFilter(QObject *watched, QEvent *event)
{
    // A wheel turn moves one line, as the arrow keys do in the classic
    // windows: away from the user is Up, towards the user Down.
    if (event->type() == QEvent::Wheel && watched->isWidgetType()) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        QWidget *target = QApplication::focusWidget();
        if (target != nullptr && wheel->angleDelta().y() != 0) {
            const int key = wheel->angleDelta().y() > 0 ? Qt::Key_Up : Qt::Key_Down;
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
            QApplication::sendEvent(target, &release);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMainPlonixKweker::FormShow()
{
    if (m_controlPanelDue) {
        // The status bar has its date from the first paint on; the control
        // panel with its lights (the status refresh) follows right after that
        // paint (event), a few milliseconds later.
        SetStatusPanel(0, TodayText(5));
        return;
    }
    CommInfoTimerTimer();
    if (IsBlank(m_state.OrderText)) {
        return;
    }
    ActionMainMenuBar1->hide();
    SpeedBar1->hide();
    if (MessagesWaiting() && m_state.TheMessageProcessor) {
        m_state.TheMessageProcessor->Run(kEdiPassUser, m_state.ProcessingRunCounter, true);
    }
    if (QAction *quit = Action(QStringLiteral("aAfsluiten2"))) {
        quit->setShortcut(QKeySequence(Qt::Key_Escape));
        // The bar is hidden: the window itself carries the shortcut.
        addAction(quit);
    }
    // Started for one order: its window, with the lines at once (kind 4),
    // and nothing else. A window that cannot be made passes its error on.
    if (TAlgChldVen *window = OpenEditClassWindow(this, this, TableIdORDER, 0, 0,
            order_header::OrderStartKey(m_state.OrderText), 4, TEditClassChosen())) {
        window->setWindowTitle(windowTitle());
    }
}

void TfrmMainPlonixKweker::ShowControlPanelAndLights()
{
    if (m_controlPanelDue) {
        m_controlPanelDue = false;
        makeControlPanel(m_mdiArea);
        FormResize();
    }
    CommInfoTimerTimer();
}

void TfrmMainPlonixKweker::ApplicationActivate()
{
    QWidget *active = QApplication::activeWindow();
    if (active == nullptr) {
        return;
    }
    if (qobject_cast<QMdiSubWindow *>(active) != nullptr) {
        setFocus();
    } else {
        active->setFocus();
    }
}
