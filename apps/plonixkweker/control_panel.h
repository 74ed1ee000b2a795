#pragma once

// The control panel "Controlepaneel" (TfrmControlePaneel): a narrow MDI child
// of the main window with five round status lights (TdsLed) beside their
// labels. The main window's status timer sets the lights through the module
// routines SetControlLight and SetControlLightColour; clicking "Florecom" or
// "EAB-fout" clears that light and the company's stored status. While the
// FlorEcom light is on the sound of system setting 131 plays every 15
// minutes.
//
// There is at most one panel. It is made by ShowControlPanel (not in a
// batch, hand-held or single-order run) and lives in the main window's MDI
// area until that closes; every module routine does nothing when there is
// none. Window thread only.

#include "apps/plonixkweker/control_panel_lights.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QTimer;

// A round light of 10 by 10 pixels with a white highlight.
class TdsLed : public QWidget {
    Q_OBJECT
public:
    explicit TdsLed(QWidget *parent = nullptr);

    TColor LitColour() const { return m_state.litColour; }
    void SetLitColour(TColor colour);
    TColor UnlitColour() const { return m_state.unlitColour; }
    void SetUnlitColour(TColor colour);
    bool Lit() const { return m_state.lit; }
    // Repaints and then raises OnLitChange when the value changes.
    void SetLit(bool lit);

    std::function<void(TdsLed &led)> OnLitChange;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TLedState m_state;
};

class TfrmControlePaneel : public QWidget {
    Q_OBJECT
public:
    explicit TfrmControlePaneel(QWidget *parent = nullptr);
    ~TfrmControlePaneel() override;

    QLabel *lblEABResponse;
    QLabel *lblEABFout;
    QLabel *lblBerichten;
    QLabel *lblFotoBerichten;
    QLabel *lblFlorecomOrder;
    QLabel *lblCommUit;
    QLabel *lblVerzendMapFout;
    QTimer *MediaTimer;

    void SetLight(int index, bool on);
    bool GetLight(int index) const;
    void SetLightColours(int index, TColor litColour, TColor unlitColour);
    std::pair<TColor, TColor> GetLightColours(int index) const;
    TdsLed *Light(int index) const;
    TControlPanelLights &Lights() { return m_lights; }

    // The click of "Florecom" and "EAB-fout" (the hidden labels do nothing).
    void lblFlorecomOrderClick(QLabel *sender);
    void MediaTimerTimer();
    // The MDI window around the panel; none outside an MDI area.
    QMdiSubWindow *SubWindow() const;
    bool IsMinimised() const;
    void Minimise();
    void Restore();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void UpdateLed(int index);

    TControlPanelLights m_lights;
    std::array<TdsLed *, kControlLightCount> m_leds {};
};

// Makes the panel as an MDI child of the area (once: a second call gives the
// panel there is) and shows it at the area's top right.
TfrmControlePaneel *ShowControlPanel(QMdiArea *area);
// The panel; none before ShowControlPanel or after it closed.
TfrmControlePaneel *ControlPanel();
// Puts the panel at the top right of the area (the main window's resize).
void PlaceControlPanel(QMdiArea *area);

// The module routines of the status timer.
void SetControlLight(int index, bool on);
void SetControlLightColour(int index, TColor litColour, TColor unlitColour);

// Plays a sound file with the desktop's player (paplay, pw-play or aplay,
// whichever is installed); nothing when none is. Tests replace it.
using TSoundPlayer = std::function<void(const QString &file)>;
void SetSoundPlayer(TSoundPlayer player);
