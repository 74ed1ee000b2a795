/*
 * Sends synthetic key strokes, computes the screen's colour count, raises a window once a second
 * and notes user input. SendKey delivers its events through the application, so an installed
 * watcher counts its key presses as input too. The timer works through its parent, and the watcher
 * can only be installed once an application object exists.
 */
#include "dataforms/ui/screen_procedures.h"

#include "dataforms/general_procedures.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace {

// Only looks on: the base class answers false, so each event still travels on to its receiver.
class TUserInputWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            NoteUserInput();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void SendKey(int key, TSendKeyShifts shift, bool extended)
{
    QWidget *target = QApplication::focusWidget();
    if (target == nullptr) {
        return;
    }
    struct Modifier {
        TSendKeyShift flag;
        Qt::Key key;
        Qt::KeyboardModifier modifier;
    };
    // Walked forwards for the presses and backwards for the releases, so this one table sets both
    // orders.
    const Modifier order[] = {{TSendKeyShift::Ctrl, Qt::Key_Control, Qt::ControlModifier},
                              {TSendKeyShift::Shift, Qt::Key_Shift, Qt::ShiftModifier},
                              {TSendKeyShift::Alt, Qt::Key_Alt, Qt::AltModifier}};
    Qt::KeyboardModifiers held;
    for (const Modifier &m : order) {
        if (shift.testFlag(m.flag)) {
            held |= m.modifier;
            QKeyEvent down(QEvent::KeyPress, m.key, held);
            QApplication::sendEvent(target, &down);
        }
    }
    const Qt::KeyboardModifiers keyModifiers = held | (extended ? Qt::KeypadModifier : Qt::NoModifier);
    QString text;
    // A printable key carries its character: 0x41 gives "a" without Shift and "A" with it. With
    // Ctrl or Alt held the text stays empty.
    if (key >= 0x20 && key < 0x7F && !(held & (Qt::ControlModifier | Qt::AltModifier))) {
        text = QChar(key);
        if (!shift.testFlag(TSendKeyShift::Shift)) {
            text = text.toLower();
        }
    }
    QKeyEvent down(QEvent::KeyPress, key, keyModifiers, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, keyModifiers, text);
    QApplication::sendEvent(target, &up);
    for (int i = 2; i >= 0; --i) {
        if (shift.testFlag(order[i].flag)) {
            // Cleared before the release is built: after Ctrl+Shift, Shift goes up with Ctrl still
            // held, then Ctrl with nothing held.
            held &= ~Qt::KeyboardModifiers(order[i].modifier);
            QKeyEvent release(QEvent::KeyRelease, order[i].key, held);
            QApplication::sendEvent(target, &release);
        }
    }
}

double ScreenColourCount()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return 0;
    }
    // A depth of 8 gives 256; a depth of 32 gives 4294967296, too large for a 32-bit integer.
    return std::pow(2.0, screen->depth());
}

TBringToFrontTimer::TBringToFrontTimer(QObject *owner) : QObject(owner)
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &TBringToFrontTimer::Tick);
    m_timer.start();
}

void TBringToFrontTimer::Tick()
{
    // An owner that is no widget, sits inside another widget or is hidden is passed over.
    auto *window = qobject_cast<QWidget *>(parent());
    if (window != nullptr && window->isWindow() && window->isVisible()) {
        window->raise();
    }
}

void InstallUserInputWatcher()
{
    static TUserInputWatcher *watcher = nullptr;
    // A call before the application exists leaves the pointer null, so a later call can still
    // install the watcher.
    if (watcher == nullptr && QCoreApplication::instance() != nullptr) {
        watcher = new TUserInputWatcher(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(watcher);
    }
}
