#pragma once

// The two-choice question window (TTk12Esc) with its two self-painted
// buttons (TKlrBtn) and an Esc button.
//
// Answers: 1 for the first button, 2 for the second, 3 for Esc (also for a
// window closed any other way). Keys: the first letter of a caption (after
// leading blanks, capitals ignored) presses its button, which answers when
// the key is released; Left and Right select the first or second button;
// Enter presses the selected button and answers on release, or answers 3
// when none is selected (the Esc button then shows as the default); Esc
// answers 3. The window itself takes the keys;
// none of its parts can take the focus.
//
// Only the classic part's interaction service (qt_interaction.h) makes these;
// logic code asks through message_windows.h.

#include "core/interaction.h"

#include <QDialog>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

class TKlrBtn : public QWidget {
    Q_OBJECT

public:
    TKlrBtn(QWidget *parent, int value, const QString &caption);

    int Value() const { return m_value; }
    QString Caption() const { return m_caption; }
    void SetColours(const QColor &face, const QColor &text);
    bool Selected() const { return m_selected; }
    // Selecting off also releases the button.
    void SetSelected(bool selected);
    bool Pressed() const { return m_pressed; }
    void SetPressed(bool pressed);

signals:
    void MousePressed(TKlrBtn *button);
    void Clicked(TKlrBtn *button);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_value;
    QString m_caption;
    QColor m_face;
    QColor m_text;
    bool m_selected = false;
    bool m_pressed = false;
    bool m_draggedOff = false;
};

class TTk12Esc : public QDialog {
    Q_OBJECT

public:
    // request.owner, when it is a widget, is the window's owner. At most
    // kMaxDetailLines of the lines are shown.
    explicit TTk12Esc(const TChoiceRequest &request, QWidget *owner = nullptr);

    // The selected button: 0 none, 1 first, 2 second.
    int SelectedButton() const { return m_selected; }
    int ShownLineCount() const { return static_cast<int>(m_lineLabels.size()); }
    QStringList ShownLines() const;
    TKlrBtn *FirstButton() const { return m_buttons[0]; }
    TKlrBtn *SecondButton() const { return m_buttons[1]; }
    QPushButton *EscButton() const { return m_escButton; }
    // Runs the window modally; 1, 2 or 3.
    int Ask();

    void reject() override { done(kChoiceEsc); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void Select(int button);
    bool IsHotKey(const QKeyEvent *event, int button) const;

    QFrame *m_bottomPanel = nullptr;  // BtPanel
    QFrame *m_clientPanel = nullptr;  // MtPanel
    QLabel *m_question = nullptr;     // Label1
    QList<QLabel *> m_lineLabels;
    TKlrBtn *m_buttons[2] = {nullptr, nullptr};
    QPushButton *m_escButton = nullptr;  // EscBttn
    QString m_hotKeys[2];
    int m_selected = 0;
};
