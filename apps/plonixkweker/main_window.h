#pragma once

// The main window of PlonixKweker (TfrmMainPlonixKweker): the MDI frame with
// its status bar, the message-processing timer and the close query. The
// start-up and shut-down work lies in TMainStartUp; this window gives it
// its caption, panels, timers and questions.

#include "apps/plonixkweker/start_up.h"

#include <QMainWindow>

#include <array>

class QLabel;
class QMdiArea;
class QTimer;

class TfrmMainPlonixKweker : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMainPlonixKweker(QWidget *parent = nullptr);
    ~TfrmMainPlonixKweker() override;

    TMainStartUp &State() { return m_state; }
    QMdiArea *MdiArea() const { return m_mdiArea; }

    bool StartUp(bool background, bool handHeld, const QString &orderText);
    void RunBatchPass() { m_state.RunBatchPass(); }
    void SetStatusPanel(int panel, const QString &text);
    QString StatusPanelText(int panel) const;
    // The message-processing timer's pass.
    void EDIContrTimerTimer();

    QTimer *EDIContrTimer = nullptr;
    QTimer *CommInfoTimer = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void ApplicationActivate();
    void RaiseFromOtherStart();

    TMainStartUp m_state;
    QMdiArea *m_mdiArea;
    std::array<QLabel *, 5> m_panels{};
    bool m_shown = false;
};
