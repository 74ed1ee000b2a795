#pragma once

// TComInfoForm: the progress window of an interactive session. It shows the
// session's step text, a picture for receiving, sending and dialling while
// that step runs, the mail-scan picture all the time, and "&Annuleren",
// which stops the session (its sockets are closed, the transfer ends as
// cancelled). The pictures are small animations drawn here.
//
// Attach hooks the window to a session object; the window is created once
// at start and shown and hidden by the session. Window thread only.

#include "apps/zunocomm/session_progress.h"

#include <QDialog>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;

namespace zunocomm {
class TIMSHandler;
}

// One of the pictures: a few frames drawn in turn while it runs.
class TComAnimationView : public QWidget {
    Q_OBJECT

public:
    enum class TPicture { MailIn, MailOut, Dial, ScanMail };
    TComAnimationView(TPicture picture, QWidget *parent = nullptr);

    void SetRunning(bool running);
    bool Running() const;
    int Frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TPicture m_picture;
    int m_frame = 0;
    QTimer *m_timer = nullptr;
};

class TComInfoForm : public QDialog {
    Q_OBJECT

public:
    explicit TComInfoForm(QWidget *parent = nullptr);

    // The session's step texts, pictures and window into this window, and
    // "&Annuleren" to its StopAll; `hidden` runs after the window hid (the
    // main window's progress bar back to 0).
    void Attach(zunocomm::TIMSHandler &ims, std::function<void()> hidden = {});

    void SetAnimation(zunocomm::TComAnimation which, bool running);

    QLabel *ComInfoLbl() const { return m_label; }
    QPushButton *Button1() const { return m_cancel; }
    TComAnimationView *Animate1() const { return m_mailIn; }
    TComAnimationView *Animate2() const { return m_mailOut; }
    TComAnimationView *Animate3() const { return m_scan; }
    TComAnimationView *Animate4() const { return m_dial; }

protected:
    // Escape does what "&Annuleren" does: the session stops, not only the
    // window goes.
    void reject() override;

signals:
    // Each step text as the session shows it.
    void StepShown(const QString &text);

private:
    QLabel *m_label = nullptr;
    QPushButton *m_cancel = nullptr;
    TComAnimationView *m_mailIn = nullptr;
    TComAnimationView *m_mailOut = nullptr;
    TComAnimationView *m_scan = nullptr;
    TComAnimationView *m_dial = nullptr;
    zunocomm::TIMSHandler *m_ims = nullptr;
};
