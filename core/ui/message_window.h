#pragma once

// The borderless coloured message window that closes by itself (TMldng) and
// the same window with an information, warning or error glyph (TMldngMtGlyph).
//
// Show() runs the window modally and returns when it has closed: after its
// time-out, at any key, at a click on it, at a right press, or when the left
// button pressed on it is released (the press already hides it). Whatever
// comes first closes it; what comes later does nothing. The window itself
// takes the keys; none of its parts can take the focus.
//
// Only the classic part's interaction service (qt_interaction.h) makes these;
// logic code reports through message_windows.h.

#include "core/colour.h"
#include "core/globals.h"

#include <QDialog>
#include <QStringList>

#include <optional>

class QFrame;
class QLabel;
class QTimer;

class TMldng : public QDialog {
    Q_OBJECT

public:
    // 0 seconds means 5 seconds. The detail lines stand above the text.
    TMldng(QWidget *owner, const QString &text, double seconds, const QStringList &details = QStringList());

    // Starts the close timer, beeps and runs the window modally.
    void Show();
    // Colours the window and both panels.
    void SetColour(TColor colour);

    int TimeoutMilliseconds() const { return m_timeoutMs; }
    bool IsClosing() const { return m_closing; }
    QString Text() const;
    QStringList DetailLines() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void CloseOnce();
    // Places the window against the main window (or the screen).
    void PlaceBelowMainWindow();

    QFrame *m_outer = nullptr;  // Panel1
    QFrame *m_inner = nullptr;  // Panel2
    QLabel *m_textLabel = nullptr;
    QList<QLabel *> m_detailLabels;
    QLabel *m_images[3] = {nullptr, nullptr, nullptr};  // information, warning, error
    int m_lineHeight = 0;
    int m_mWidth = 0;
    int m_timeoutMs = 5000;

private:
    bool m_closing = false;
    QTimer *m_closeTimer = nullptr;
};

class TMldngMtGlyph : public TMldng {
    Q_OBJECT

public:
    // Kind 1 information (blue), 2 warning (yellow), any other error (red).
    TMldngMtGlyph(QWidget *owner, int kind, const QString &text, double seconds, const QStringList &details,
                  const std::optional<TFontDescription> &font);

    int Kind() const { return m_kind; }
    // 0 information, 1 warning, 2 error.
    int VisibleGlyph() const;

private:
    int m_kind = 3;
};
