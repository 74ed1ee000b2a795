#include "apps/plonixkweker/main_window.h"

#include "core/app_services.h"
#include "core/general/text_functions.h"
#include "core/ui/ui_support.h"
#include "edi/message_processor.h"
#include "platform/os/single_instance.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

TfrmMainPlonixKweker::TfrmMainPlonixKweker(QWidget *parent) : QMainWindow(parent), m_mdiArea(new QMdiArea(this))
{
    setObjectName(QStringLiteral("frmMainPlonixKweker"));
    setCentralWidget(m_mdiArea);
    for (std::size_t i = 0; i < m_panels.size(); ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        statusBar()->addWidget(m_panels[i], i == 3 ? 0 : 1);
    }
    QMenu *program = menuBar()->addMenu(QStringLiteral("&Programma"));
    QAction *quit = program->addAction(QStringLiteral("Afsluiten"));
    quit->setObjectName(QStringLiteral("aAfsluiten"));
    connect(quit, &QAction::triggered, this, &QWidget::close);

    EDIContrTimer = new QTimer(this);
    EDIContrTimer->setObjectName(QStringLiteral("EDIContrTimer"));
    connect(EDIContrTimer, &QTimer::timeout, this, &TfrmMainPlonixKweker::EDIContrTimerTimer);
    CommInfoTimer = new QTimer(this);
    CommInfoTimer->setObjectName(QStringLiteral("CommInfoTimer"));

    m_state.mainWindow = this;
    TStartUpWindowHooks &hooks = m_state.window;
    hooks.setCaption = [this](const QString &caption) { setWindowTitle(caption); };
    hooks.setStatusPanel = [this](int panel, const QString &text) { SetStatusPanel(panel, text); };
    hooks.setProcessingTimer = [this](int intervalMs, bool enabled) {
        EDIContrTimer->setInterval(intervalMs);
        if (enabled) {
            EDIContrTimer->start();
        } else {
            EDIContrTimer->stop();
        }
    };
    hooks.stopCommunicationInfoTimer = [this] { CommInfoTimer->stop(); };
    hooks.applyHandHeldLayout = [this] {
        QFont font = menuBar()->font();
        font.setPointSize(7);
        menuBar()->setFont(font);
        statusBar()->hide();
    };
    hooks.ownedWindowsMayClose = [this] {
        for (QMdiSubWindow *child : m_mdiArea->subWindowList()) {
            if (!child->close()) {
                return false;
            }
        }
        return true;
    };
    hooks.processorCreated = [this](TEdiVerwerker &) {};
    SetMessageMainWindow(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            ApplicationActivate();
        }
    });
}

TfrmMainPlonixKweker::~TfrmMainPlonixKweker()
{
    SetMessageMainWindow(nullptr);
    m_state.FormDestroy();
}

bool TfrmMainPlonixKweker::StartUp(bool background, bool handHeld, const QString &orderText)
{
    const bool ok = m_state.StartUp(background, handHeld, orderText);
    if (plonix::os::InstanceRegistration *registration = m_state.Registration()) {
        connect(registration, &plonix::os::InstanceRegistration::RaiseRequested, this,
                &TfrmMainPlonixKweker::RaiseFromOtherStart);
    }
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
    if (panel >= 0 && panel < int(m_panels.size())) {
        m_panels[std::size_t(panel)]->setText(text);
    }
}

QString TfrmMainPlonixKweker::StatusPanelText(int panel) const
{
    return panel >= 0 && panel < int(m_panels.size()) ? m_panels[std::size_t(panel)]->text() : QString();
}

void TfrmMainPlonixKweker::EDIContrTimerTimer()
{
    if (!m_state.StartUpDone || !m_state.TheMessageProcessor) {
        return;
    }
    EDIContrTimer->stop();
    m_state.TheMessageProcessor->Run(kEdiPassTimer, m_state.ProcessingRunCounter, true);
    // A pass refused because another runs, or because closing claimed the
    // counter, costs nothing: the timer simply goes on.
    if (!m_state.BackgroundMode) {
        EDIContrTimer->start();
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

void TfrmMainPlonixKweker::FormShow()
{
    if (IsBlank(m_state.OrderText)) {
        return;
    }
    menuBar()->hide();
    if (MessagesWaiting() && m_state.TheMessageProcessor) {
        m_state.TheMessageProcessor->Run(kEdiPassUser, m_state.ProcessingRunCounter, true);
    }
    if (QAction *quit = findChild<QAction *>(QStringLiteral("aAfsluiten"))) {
        quit->setShortcut(QKeySequence(Qt::Key_Escape));
        addAction(quit);
    }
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
