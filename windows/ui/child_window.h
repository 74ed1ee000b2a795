#pragma once

// TAlgChldVen: the one window class of every classic window (record edit,
// header-and-lines, browse, search, choice, selection, memo, busy and print
// windows). The window is little more than a frame, a clipboard and help menu
// and a lifetime; its worker (TAlgWrkr, worker.h) builds the controls on it
// and handles its events.
//
// Shape. TAlgChldVen is a plain QWidget with the Qt::Window flag, owned (Qt
// parent) by the window that opened it, normally the main window. It starts
// as a normal, hidden top-level window; TAlgWrkr::ShowAsMdiChild puts it into
// a QMdiSubWindow of the main window's QMdiArea (the sub window is then its Qt
// parent and is closed and freed with it). Busy windows stay top-level.
//
// Lifetime. Every close frees the window: closeEvent asks the worker's close
// query, runs the worker's close handler, then FormClose; the window is
// marked closed at once (IsChildFormOf no longer finds it, see
// core/ui/window_helpers.h) and deleted from the event loop, so a handler
// that closes its own window may go on using it until it returns. The
// destructor frees MeeWerker before Werker; the workers' destructors close
// their tables. Widgets the workers created are children of the window and go
// with it after the workers.
//
// Window thread only.

#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QVBoxLayout;
class TAlgWrkr;

// What a close handler may do with a window that closes: keep it (None),
// hide it, free it (the default and what FormClose sets) or minimise it.
enum class TCloseAction { None, Hide, Free, Minimize };

class TAlgChldVen : public QWidget {
    Q_OBJECT

public:
    // The merge groups of the two menus, for the main window that shows the
    // menus of the active child beside its own.
    static constexpr int kClipboardMergeGroup = 2;
    static constexpr int kHelpMergeGroup = 10;

    explicit TAlgChldVen(QWidget *owner);
    ~TAlgChldVen() override;

    // Owned; freed with the window (MeeWerker first). The opener stores the
    // worker here after its constructor has run; a worker is also a Qt child
    // of its window, so a worker that was never stored is freed too.
    TAlgWrkr *Werker = nullptr;
    TAlgWrkr *MeeWerker = nullptr;

    // The designed menu. Klembord1 ("Klembord") and Help1 ("   ?   ") are
    // hidden until a worker shows them; the three clipboard items carry the
    // tags 1 cut, 2 copy, 3 paste (QAction::data).
    QMenuBar *MainMenu1 = nullptr;
    QMenu *Klembord1 = nullptr;
    QAction *Uitknippen1 = nullptr;
    QAction *Kopiren1 = nullptr;
    QAction *Plakken1 = nullptr;
    QMenu *Help1 = nullptr;

    // The window that owns this one (the owner given at creation); it stays
    // the owner when the window becomes an MDI child.
    QWidget *OwnerWindow() const { return m_owner.data(); }

    // The remembered position, (0, 0) at creation; restored when the window
    // is shown as MDI child.
    QPoint RememberedPosition;

    // The worker's handlers of the window's events. FormClose removes the
    // resize, activate and deactivate handlers.
    std::function<void()> OnResize;
    std::function<void()> OnActivate;
    std::function<void()> OnDeactivate;
    // Asked first when the window is to close; false keeps it open.
    std::function<bool()> OnCloseQuery;
    // Runs after a positive close query, before FormClose; it may change the
    // action (None keeps the window).
    std::function<void(TCloseAction &action)> OnClose;

    // On show: an MDI child goes back to its remembered position.
    void RestorePosition();
    // The window's own close handling: removes the worker's resize and
    // activation handlers and makes the window free itself.
    virtual void FormClose(TCloseAction &action);
    // Frees MeeWerker, then Werker, and clears both (the destructor calls it).
    virtual void FormDestroy();

    // The frame the window shows in: its QMdiSubWindow while it is an MDI
    // child, else the window itself.
    QWidget *Frame();
    QMdiSubWindow *SubWindow() const;
    bool IsMdiChild() const { return SubWindow() != nullptr; }
    // Position and size of the frame, in the coordinates of its parent (the
    // MDI area or the screen). Workers place windows through these.
    void SetFrameGeometry(int left, int top, int width, int height);
    QRect FrameGeometry() const;

    // Makes the window an MDI child of the QMdiArea of owner (owner itself,
    // its central widget or the first QMdiArea below it) and shows it; shows
    // it as a normal window when owner has no MDI area. The window's current
    // frame position becomes its remembered position.
    void ShowAsMdiChild(QWidget *owner);

    // The area the window's controls go in (below the menu bar), laid out
    // from top to bottom; the worker adds its client part and its bottom bars.
    QVBoxLayout *ClientLayout() const { return m_clientLayout; }

    // True from the moment the window closed until it is deleted.
    bool IsClosing() const { return m_closing; }

    // The QMdiArea of a main window (the window itself, its central widget
    // or the first one below it); none when it has none.
    static QMdiArea *MdiAreaOf(QWidget *owner);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void ActivationChanged(bool active);

    QPointer<QWidget> m_owner;
    QVBoxLayout *m_clientLayout = nullptr;
    QPointer<QMdiSubWindow> m_subWindow;
    bool m_closing = false;
    bool m_active = false;
};
