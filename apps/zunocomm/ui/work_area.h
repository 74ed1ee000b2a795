#pragma once

// Where ZunoComm's own windows open: wholly inside the work area of their
// screen (the screen without the task bar), so no title bar or button is
// ever out of reach.

#include <QRect>

class QWidget;

// `frame` moved (and, when it is larger, shrunk) into `area`.
QRect InsideArea(const QRect &frame, const QRect &area);
// The work area of the widget's screen (the primary screen when it has none).
QRect WorkAreaOf(const QWidget *widget);
