#pragma once

// The buttons of a child window answer their own underlined letter before
// the main window's menu bar does. Both register Alt+letter in the same
// top-level window (the MDI frame), so without this Alt+V in a window with
// "Afdruk&voorbeeld" opened the "&Verkoop" menu instead of pressing the
// button that shows the letter underlined.
//
// Installed on a child window, the filter answers the shortcut query of an
// Alt+letter that reaches the window from its focused control: when a
// visible, enabled button of the window has that letter underlined, the
// button is pressed and the key goes no further. Other keys, and letters
// no button of the window underlines, keep their way to the menu.
// Window thread only; the filter belongs to the window it watches.

#include <QObject>

class QAbstractButton;
class QWidget;

class TButtonMnemonicsFirst : public QObject {
public:
    explicit TButtonMnemonicsFirst(QWidget *window);

    // The visible, enabled button of the window whose caption underlines
    // the key of the event (Alt+letter), or none.
    static QAbstractButton *ButtonFor(QWidget *window, int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    // The key press that follows an answered shortcut query is swallowed,
    // so the focused control does not take the letter as typed text.
    int m_swallowKey = 0;
};
