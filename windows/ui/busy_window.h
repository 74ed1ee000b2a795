#pragma once

// The borderless busy window "Bezig met verdelen" (TfrmBezigMet) that newer
// windows show while they work through a list: a text at the top, a thin
// orange gradient strip and the turning mill on the blue lower part. The
// caller owns it: it makes the window over its own, sets the text of
// pnlTop, shows it, calls SetProgress(0.5) per item and checks
// CancelRequested (Esc) between items, and frees the window at the end.

#include <QWidget>

class QLabel;
class TMlnPanel;

class TfrmBezigMet : public QWidget {
    Q_OBJECT
public:
    explicit TfrmBezigMet(QWidget *parent = nullptr);

    QLabel *pnlTop;
    QWidget *pnlGradient;
    QWidget *BtPanel;
    QLabel *imgIcoon;
    TMlnPanel *Mill;

    // Hides the icon and turns the mill by the amount (each whole unit
    // shows the next frame).
    void SetProgress(double amount);
    // Esc was pressed since the window was last shown.
    bool CancelRequested() const { return m_cancelRequested; }

    static QString DefaultText() { return QStringLiteral("Bezig met verwerking gegevens"); }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_cancelRequested = false;
};
