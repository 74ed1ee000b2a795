#include "windows/ui/child_window.h"

#include "core/ui/ui_support.h"
#include "core/ui/window_helpers.h"
#include "windows/ui/worker.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A widget the keys of a classic window are typed into: its editors, memos
// and grids.
bool TakesTypedKeys(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) != nullptr ||
           qobject_cast<const QAbstractScrollArea *>(widget) != nullptr;
}

// After a window of its own (a job, print or preview window) has closed, the
// main window is active again and its current child window gets the keys
// back: a child whose editor was left while the other window was open would
// otherwise keep the focus on its frame, and Esc would no longer reach it.
void GiveKeysBack(QWidget *owner)
{
    QWidget *main = owner != nullptr ? owner->window() : nullptr;
    if (main == nullptr || !main->isVisible() || QApplication::activeModalWidget() != nullptr) {
        return;
    }
    // Another window of the program that took over (a preview) keeps it.
    QWidget *active = QApplication::activeWindow();
    if (active != nullptr && active != main) {
        return;
    }
    if (active == nullptr) {
        main->activateWindow();
    }
    QMdiArea *area = TAlgChldVen::MdiAreaOf(main);
    QMdiSubWindow *sub = area != nullptr ? area->activeSubWindow() : nullptr;
    auto *child = sub != nullptr ? qobject_cast<TAlgChldVen *>(sub->widget()) : nullptr;
    if (child == nullptr || child->IsClosing() || !child->OnActivate) {
        return;
    }
    const QWidget *focus = child->focusWidget();
    if (focus == nullptr || !focus->isVisible() || !TakesTypedKeys(focus)) {
        child->OnActivate();
    }
}

}  // namespace

TAlgChldVen::TAlgChldVen(QWidget *owner) : QWidget(owner, Qt::Window), m_owner(owner)
{
    setWindowTitle(QStringLiteral(". . ."));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    TFontDescription designed;
    designed.family = QStringLiteral("MS Sans Serif");
    designed.pointSize = 8;
    setFont(ToQFont(designed));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    MainMenu1 = new QMenuBar(this);
    Klembord1 = MainMenu1->addMenu(QStringLiteral("Klembord"));
    Klembord1->setObjectName(QStringLiteral("Klembord1"));
    Klembord1->menuAction()->setProperty("mergeGroup", kClipboardMergeGroup);
    Uitknippen1 = Klembord1->addAction(QStringLiteral("Uitknippen naar Klembord"));
    Uitknippen1->setData(1);
    Kopiren1 = Klembord1->addAction(QString::fromUtf8("Kopiëren naar Klembord"));
    Kopiren1->setData(2);
    Plakken1 = Klembord1->addAction(QStringLiteral("Plakken vanaf Klembord"));
    Plakken1->setData(3);
    Klembord1->menuAction()->setVisible(false);
    Help1 = MainMenu1->addMenu(QStringLiteral("   ?   "));
    Help1->setObjectName(QStringLiteral("Help1"));
    Help1->menuAction()->setProperty("mergeGroup", kHelpMergeGroup);
    Help1->menuAction()->setVisible(false);
    // The bar takes no room while neither menu shows.
    MainMenu1->setVisible(false);
    outer->setMenuBar(MainMenu1);

    m_clientLayout = outer;
}

TAlgChldVen::~TAlgChldVen()
{
    FormDestroy();
}

void TAlgChldVen::RestorePosition()
{
    if (QMdiSubWindow *sub = SubWindow())
        sub->move(RememberedPosition);
}

void TAlgChldVen::FormClose(TCloseAction &action)
{
    OnResize = nullptr;
    OnActivate = nullptr;
    OnDeactivate = nullptr;
    action = TCloseAction::Free;
}

void TAlgChldVen::FormDestroy()
{
    // The second worker may lean on the first, so it goes first.
    delete MeeWerker;
    MeeWerker = nullptr;
    delete Werker;
    Werker = nullptr;
}

QWidget *TAlgChldVen::Frame()
{
    if (QMdiSubWindow *sub = SubWindow())
        return sub;
    return this;
}

QMdiSubWindow *TAlgChldVen::SubWindow() const
{
    return m_subWindow.data();
}

void TAlgChldVen::SetFrameGeometry(int left, int top, int width, int height)
{
    QWidget *frame = Frame();
    if (frame == this && isWindow()) {
        // A top-level window is placed by its frame, sized by its client.
        move(left, top);
        resize(width, height);
        return;
    }
    frame->setGeometry(left, top, width, height);
}

QRect TAlgChldVen::FrameGeometry() const
{
    if (QMdiSubWindow *sub = SubWindow())
        return sub->geometry();
    return QRect(pos(), size());
}

QMdiArea *TAlgChldVen::MdiAreaOf(QWidget *owner)
{
    if (owner == nullptr)
        return nullptr;
    if (auto *area = qobject_cast<QMdiArea *>(owner))
        return area;
    if (auto *main = qobject_cast<QMainWindow *>(owner)) {
        if (auto *area = qobject_cast<QMdiArea *>(main->centralWidget()))
            return area;
    }
    return owner->findChild<QMdiArea *>();
}

void TAlgChldVen::ShowAsMdiChild(QWidget *owner)
{
    if (m_closing)
        return;
    QMdiArea *area = MdiAreaOf(owner);
    if (area == nullptr || IsMdiChild()) {
        RememberedPosition = FrameGeometry().topLeft();
        show();
        RestorePosition();
        return;
    }
    const QRect placed = FrameGeometry();
    RememberedPosition = placed.topLeft();
    // The sub window is created without WA_DeleteOnClose: this window frees
    // itself and takes its frame along (it is the frame's child).
    // A closed window gives the activation back to the window that was
    // active before it (the one a search or question was opened from), not
    // to the next one in the order the windows were made.
    if (area->activationOrder() != QMdiArea::ActivationHistoryOrder)
        area->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    auto *sub = new QMdiSubWindow(area->viewport());
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    sub->setWidget(this);
    area->addSubWindow(sub);
    m_subWindow = sub;
    connect(sub, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates before, Qt::WindowStates now) {
                const bool wasActive = before.testFlag(Qt::WindowActive);
                const bool isActive = now.testFlag(Qt::WindowActive);
                if (wasActive != isActive)
                    ActivationChanged(isActive);
            });
    // The size the worker gave is the window's own; the frame adds its border
    // and title around it.
    // Never wider or taller than the area the windows live in, and moved
    // left and up as far as that needs: a frame past the area's right edge
    // hides the window's own buttons and scroll bar.
    const QSize frameExtra = (sub->sizeHint() - sizeHint()).expandedTo(QSize(0, 0));
    // An area that has not been shown yet (a window made while the program
    // starts, before its main window is on the screen) has no size of its
    // own yet: the window keeps the size its worker gave it.
    const QSize available = area->viewport()->size();
    QSize size = placed.size() + frameExtra;
    if (area->isVisible() && available.width() > 0 && available.height() > 0) {
        size = size.boundedTo(available);
        RememberedPosition.setX(std::clamp(RememberedPosition.x(), 0, available.width() - size.width()));
        RememberedPosition.setY(std::clamp(RememberedPosition.y(), 0, available.height() - size.height()));
    }
    sub->resize(size);
    sub->show();
    RestorePosition();
}

void TAlgChldVen::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    if (OnCloseQuery && !OnCloseQuery()) {
        event->ignore();
        return;
    }
    TCloseAction action = TCloseAction::Free;
    if (OnClose)
        OnClose(action);
    if (action == TCloseAction::None) {
        event->ignore();
        return;
    }
    FormClose(action);
    switch (action) {
    case TCloseAction::None:
        event->ignore();
        return;
    case TCloseAction::Hide:
        event->accept();
        if (QMdiSubWindow *sub = SubWindow())
            sub->hide();
        return;
    case TCloseAction::Minimize:
        event->ignore();
        Frame()->showMinimized();
        return;
    case TCloseAction::Free:
        break;
    }
    m_closing = true;
    MarkFormClosed(this);
    event->accept();
    if (!IsMdiChild() && isWindow() && m_owner) {
        QPointer<QWidget> owner = m_owner;
        QTimer::singleShot(0, owner.data(), [owner] { GiveKeysBack(owner.data()); });
    }
    // WA_DeleteOnClose deletes this window from the event loop; the frame of
    // an MDI child goes with it, hidden until then.
    if (QMdiSubWindow *sub = SubWindow()) {
        MarkFormClosed(sub);
        sub->hide();
        if (sub->mdiArea() != nullptr)
            sub->mdiArea()->removeSubWindow(sub);
        sub->deleteLater();
    }
}

void TAlgChldVen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    RestorePosition();
    // A job or preview window of its own opens on the screen, its frame
    // included.
    if (isWindow())
        KeepInWorkArea(this);
}

void TAlgChldVen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (OnResize)
        OnResize();
}

void TAlgChldVen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !IsMdiChild())
        ActivationChanged(isActiveWindow());
}

void TAlgChldVen::ActivationChanged(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (active && OnActivate)
        OnActivate();
    if (!active && OnDeactivate)
        OnDeactivate();
}
