#pragma once

// TOrdHlpVen, the order-form help window: a small modal dialog that shows
// the auction's paper delivery form (the picture "VBA.bmp" or
// "FloraHolland.bmp" of the data directory), names the order field the user
// asked about and makes its place on the form blink (a green frame filled
// red and white by turns, every 250 ms). A field the form has no place for
// keeps the text "Informatie niet specifiek voor deze veiling "; a missing
// picture is named in the label and nothing blinks.
//
// The caller (the order window or the order-line grid) creates it with the
// auction's VBA switch and the field number, shows it modally and frees it.
// Esc and the "Esc" button close it with the result kModalAbort. Window
// thread only.

#include <QDialog>
#include <QLabel>
#include <QRect>

#include <vector>

class QPushButton;
class QTimer;

// A form picture with the marks drawn over it.
class TOrderFormPicture : public QLabel {
    Q_OBJECT
public:
    explicit TOrderFormPicture(QWidget *parent);
    void SetMarks(const std::vector<QRect> &marks) { m_marks = marks; }
    // On: the marks are filled white; off: red. Nothing is drawn before the
    // first tick.
    void SetBlink(bool on);
    bool Drawn() const { return m_drawn; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<QRect> m_marks;
    bool m_on = true;
    bool m_drawn = false;
};

class TOrdHlpVen : public QDialog {
    Q_OBJECT
public:
    // The modal result of Esc.
    static constexpr int kModalAbort = 3;

    TOrdHlpVen(QWidget *owner, bool vba, int field);
    ~TOrdHlpVen() override;

    // The timer handler: toggles the blink switch and draws the marks.
    void TmrTik();
    void Button1Click();

    bool BlinkOn() const { return m_blinkOn; }
    QTimer *Timer() const { return m_timer; }
    const std::vector<QRect> &Marks() const { return m_marks; }
    QLabel *Label1 = nullptr;
    TOrderFormPicture *ImageVBA = nullptr;
    TOrderFormPicture *ImageFH = nullptr;
    QPushButton *Button1 = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::vector<QRect> m_marks;
    bool m_blinkOn = true;
    QTimer *m_timer = nullptr;
};
