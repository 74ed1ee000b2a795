#pragma once

// The general procedures of the data-form framework that need a screen:
// key injection, the screen's colour count, the timer that keeps a window in
// front, and the watcher that feeds IdleSeconds.
//
// Window thread only.

#include <QObject>
#include <QTimer>

class QWidget;

enum class TSendKeyShift { Shift = 0x1, Alt = 0x2, Ctrl = 0x4 };
Q_DECLARE_FLAGS(TSendKeyShifts, TSendKeyShift)
Q_DECLARE_OPERATORS_FOR_FLAGS(TSendKeyShifts)

// Sends the key as if typed into the focused widget: the modifiers down in
// the order Ctrl, Shift, Alt, the key down and up, the modifiers up in the
// reverse order. `key` is a Qt::Key; `extended` marks a key of the extended
// block (arrows, Insert, Delete, ...), as keypad keys are told apart here.
void SendKey(int key, TSendKeyShifts shift, bool extended);

// 2 raised to the primary screen's colour depth (2^24 on a true-colour
// screen); 0 without a screen.
double ScreenColourCount();

// A child of its owner that brings the owner to the front every second when
// the owner is a window. Never shown; it goes with its owner.
class TBringToFrontTimer : public QObject {
    Q_OBJECT
public:
    explicit TBringToFrontTimer(QObject *owner);
    QTimer &Timer() { return m_timer; }

private:
    void Tick();
    QTimer m_timer;
};

// Installs (once) the application-wide watcher that tells IdleSeconds of
// every key and mouse event.
void InstallUserInputWatcher();
