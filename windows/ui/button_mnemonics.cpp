/*
 * Turns Alt+letter into a click on the button that underlines the letter. The filter accepts the
 * shortcut query, notes the key and queues the click, then watches the whole application until the
 * key press arrives. The noted key and the application-wide filter are set and dropped together.
 */
#include "windows/ui/button_mnemonics.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <QTimer>
#include <QWidget>

TButtonMnemonicsFirst::TButtonMnemonicsFirst(QWidget *window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
}

QAbstractButton *TButtonMnemonicsFirst::ButtonFor(QWidget *window, int key, Qt::KeyboardModifiers modifiers)
{
    // Ctrl+Alt is refused but Shift is not: Alt+Shift+V still finds "Afdruk&voorbeeld", since the
    // sequence compared holds Alt and the key alone.
    const Qt::KeyboardModifiers others = Qt::ControlModifier | Qt::MetaModifier;
    if (window == nullptr || !(modifiers & Qt::AltModifier) || (modifiers & others) || key < Qt::Key_0
        || key > Qt::Key_Z) {
        return nullptr;
    }
    const QKeySequence wanted(QKeyCombination(Qt::AltModifier, Qt::Key(key)));
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(window) && button->isEnabled() && QKeySequence::mnemonic(button->text()) == wanted) {
            return button;
        }
    }
    return nullptr;
}

bool TButtonMnemonicsFirst::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        QAbstractButton *button = ButtonFor(m_window, key->key(), key->modifiers());
        // ButtonFor tests visibility relative to the window, so it can find a button in a hidden
        // window; hence this second test.
        if (button == nullptr || !m_window->isVisible()) {
            return QObject::eventFilter(watched, event);
        }
        // Accepted: no shortcut (the menu) fires; the key press follows and
        // is swallowed. The button is pressed once the key has passed.
        key->accept();
        m_swallowKey = key->key();
        qApp->installEventFilter(this);
        QPointer<QAbstractButton> pressed(button);
        QTimer::singleShot(0, button, [pressed] {
            if (pressed && pressed->isEnabled()) {
                pressed->click();
            }
        });
        return true;
    }
    if (m_swallowKey != 0 && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == m_swallowKey) {
            if (event->type() == QEvent::KeyPress) {
                m_swallowKey = 0;
                qApp->removeEventFilter(this);
            }
            return true;
        }
        // Another key came first: the wait ends and that key passes, so a later press of the noted
        // letter is not lost.
        m_swallowKey = 0;
        qApp->removeEventFilter(this);
    }
    return QObject::eventFilter(watched, event);
}
