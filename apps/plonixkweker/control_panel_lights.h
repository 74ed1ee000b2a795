#pragma once

// The five status lights of the control panel as state, apart from the
// window that paints them (apps/plonixkweker/control_panel.h).
//
// Light 0 shows the state of today's delivery notes by its colour and is
// always lit; lights 1 to 4 are green when off and red when on (messages or
// import files waiting, photo messages waiting, FlorEcom orders received,
// an error acknowledgement received). While light 3 is on a sound plays at
// once and again every 15 minutes; the sound is the file of system setting
// 131, played through the hook `playSound` (the window installs the
// desktop's player, a test records the calls).
//
// The decisions of the module routines SetControlLight and
// SetControlLightColour (whether a minimised panel comes back) are here too,
// so that they can be tested without a window. Window thread only.

#include "core/colour.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <utility>

// Colours of the classic windows the panel uses ($00BBGGRR).
inline constexpr TColor kColourLime = 0x00FF00;
inline constexpr TColor kColourRed = 0x0000FF;
inline constexpr TColor kColourGreen = 0x008000;
inline constexpr TColor kColourOrange = 0x007DFB;
inline constexpr TColor kColourBtnFace = 0xF0F0F0;
// The panel's background, the top of its gradient ("15724527").
inline constexpr TColor kControlPanelColour = 15724527;

inline constexpr int kControlLightCount = 5;
// Light 3 repeats its sound every 15 minutes.
inline constexpr int kMediaTimerInterval = 900000;

// One round light (TdsLed's values).
struct TLedState {
    bool lit = false;
    TColor litColour = kColourLime;
    TColor unlitColour = kColourRed;
};

class TControlPanelLights {
public:
    TControlPanelLights();

    // The states the panel shows when it appears: light 0 lit in green,
    // lights 1 to 4 off in green and red when on.
    void FormShow();

    // Lit of light 0 to 4 (other indexes: nothing). Light 3 going from off
    // to on plays the sound at once and starts the repetition; light 3 set
    // off stops it.
    void SetLight(int index, bool on);
    // False for other indexes.
    bool GetLight(int index) const;
    // Nothing for other indexes.
    void SetLightColours(int index, TColor litColour, TColor unlitColour);
    // (lit, unlit); kColourBtnFace for both for other indexes.
    std::pair<TColor, TColor> GetLightColours(int index) const;
    // The colour the light shows now.
    TColor ShownColour(int index) const;

    // Whether the repetition of the sound runs.
    bool MediaTimerEnabled() const { return m_mediaTimerEnabled; }
    // One play of the sound file: the file of system setting 131, when it
    // exists; nothing (and no message) otherwise.
    void MediaTimerTimer();

    // The click of "Florecom" (light 3) or "EAB-fout" (light 4): the light
    // off and communication-status flag 3 or 0 of the current company
    // cleared in both its places. Other lights: nothing.
    void LabelClicked(int lightIndex);

    // The sound file; ControlPanelSoundFile unless replaced.
    std::function<QString()> soundFile;
    // Plays the file (it exists).
    std::function<void(const QString &file)> playSound;
    // The repetition was switched on or off (the window's timer follows).
    std::function<void(bool enabled)> mediaTimerChanged;
    // Light `index` changed its state or colours (the window repaints).
    std::function<void(int index)> lightChanged;

private:
    bool ValidIndex(int index) const { return index >= 0 && index < kControlLightCount; }
    void SetMediaTimer(bool enabled);
    void Changed(int index);

    std::array<TLedState, kControlLightCount> m_lights {};
    bool m_mediaTimerEnabled = false;
};

// System setting 131 as a path of this machine (found without regard to
// case); empty when it is blank, a Windows path or cannot be read.
QString ControlPanelSoundFile();

// SetControlLight: whether the light is to be set (its state differs) and,
// when so, whether a minimised panel is restored (it was lit before).
struct TControlLightDecision {
    bool setLight = false;
    bool restorePanel = false;
};
TControlLightDecision DecideControlLight(
    const TControlPanelLights &lights, int index, bool on, bool minimised);
// SetControlLightColour: a minimised panel comes back when the light is lit
// and its lit colour changes.
bool ControlLightColourRestores(
    const TControlPanelLights &lights, int index, TColor litColour, bool minimised);

// ---- the state of today's delivery notes (light 0) ----
//
// The sales-order subsystem answers 0 (all well), 1 (waiting for sending or
// confirmation) or 2 (an error or no confirmation). Until it installs its
// routine there is no data, and light 0 keeps the colours it has.
using TOrderStatusLightSource = std::function<int()>;
void SetOrderStatusLightSource(TOrderStatusLightSource source);
// None while no source is installed.
std::optional<int> GetOrderStatusLight();
// The colours of light 0 for a state: 0 green, 1 orange, any other red.
TColor OrderStatusLightColour(int state);
