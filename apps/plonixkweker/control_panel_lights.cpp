/*
 * Holds the state of five lights without any window and reports every change through optional
 * hooks. SetLight, SetLightColours and FormShow write the state first and then call Changed, so a
 * listener can read the new values inside the callback. Light 3 also switches the sound repetition
 * on and off through SetMediaTimer. DecideControlLight and ControlLightColourRestores compare the
 * wanted state with the present one, so they have to be asked before the setter runs; afterwards
 * the difference is gone. The state behind light 0 comes from a separately installed source.
 */
#include "apps/plonixkweker/control_panel_lights.h"

#include "core/globals.h"
#include "masters/company.h"
#include "masters/system_settings.h"
#include "platform/os/paths.h"

#include <QFileInfo>

#include <exception>

QString ControlPanelSoundFile()
{
    try {
        const QString setting = plonix::os::LinuxPathFromSetting(GetSystemSetting131(nullptr));
        return setting.isEmpty() ? QString() : plonix::os::ResolvePath(setting);
    } catch (const std::exception &) {
        // A sound that cannot be found is no reason to interrupt anyone.
        return QString();
    }
}

TControlPanelLights::TControlPanelLights()
    : soundFile(ControlPanelSoundFile)
{
}

void TControlPanelLights::FormShow()
{
    // The unlit colour of light 0 is left as it was; it does not show while the light is lit.
    m_lights[0].litColour = kColourGreen;
    m_lights[0].lit = true;
    for (int i = 1; i < kControlLightCount; ++i) {
        TLedState &light = m_lights[std::size_t(i)];
        light.unlitColour = kColourGreen;
        light.litColour = kColourRed;
        light.lit = false;
    }
    // Reported only after all five are set, so a listener never sees a half-filled row.
    for (int i = 0; i < kControlLightCount; ++i) {
        Changed(i);
    }
}

void TControlPanelLights::SetLight(int index, bool on)
{
    if (!ValidIndex(index)) {
        return;
    }
    TLedState &light = m_lights[std::size_t(index)];
    if (index == 3) {
        // Only the step from off to on plays and starts the repetition. Switching on a light that
        // is already on neither repeats the sound nor starts the interval again.
        if (on && !light.lit) {
            MediaTimerTimer();
            SetMediaTimer(true);
        } else if (!on) {
            SetMediaTimer(false);
        }
    }
    if (light.lit != on) {
        light.lit = on;
        Changed(index);
    }
}

bool TControlPanelLights::GetLight(int index) const
{
    return ValidIndex(index) && m_lights[std::size_t(index)].lit;
}

void TControlPanelLights::SetLightColours(int index, TColor litColour, TColor unlitColour)
{
    if (!ValidIndex(index)) {
        return;
    }
    TLedState &light = m_lights[std::size_t(index)];
    // Equal colours are not reported, which spares a repaint when a caller sets the same pair
    // again and again.
    if (light.litColour != litColour || light.unlitColour != unlitColour) {
        light.litColour = litColour;
        light.unlitColour = unlitColour;
        Changed(index);
    }
}

std::pair<TColor, TColor> TControlPanelLights::GetLightColours(int index) const
{
    if (!ValidIndex(index)) {
        return { kColourBtnFace, kColourBtnFace };
    }
    const TLedState &light = m_lights[std::size_t(index)];
    return { light.litColour, light.unlitColour };
}

TColor TControlPanelLights::ShownColour(int index) const
{
    if (!ValidIndex(index)) {
        return kColourBtnFace;
    }
    const TLedState &light = m_lights[std::size_t(index)];
    return light.lit ? light.litColour : light.unlitColour;
}

void TControlPanelLights::LabelClicked(int lightIndex)
{
    // Light and flag numbers are not the same: light 3 goes with flag 3, but light 4 with flag 0.
    int flag = -1;
    if (lightIndex == 3) {
        flag = 3;
    } else if (lightIndex == 4) {
        flag = 0;
    } else {
        return;
    }
    SetLight(lightIndex, false);
    SetCommunicationStatusFlag(nullptr, CurrentCompanyNumber, flag, true, true, false);
}

void TControlPanelLights::MediaTimerTimer()
{
    // The file is asked for at every play and not kept, and an unset hook counts as no file.
    const QString file = soundFile ? soundFile().trimmed() : QString();
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        return;
    }
    if (playSound) {
        playSound(file);
    }
}

void TControlPanelLights::SetMediaTimer(bool enabled)
{
    if (m_mediaTimerEnabled == enabled) {
        return;
    }
    m_mediaTimerEnabled = enabled;
    if (mediaTimerChanged) {
        mediaTimerChanged(enabled);
    }
}

void TControlPanelLights::Changed(int index)
{
    if (lightChanged) {
        lightChanged(index);
    }
}

TControlLightDecision DecideControlLight(
    const TControlPanelLights &lights, int index, bool on, bool minimised)
{
    TControlLightDecision decision;
    const bool wasLit = lights.GetLight(index);
    // The range is tested here because GetLight answers false for a bad index, which with `on`
    // true would look like a difference. Example: light 2 lit, panel minimised, `on` false gives
    // both fields true; going from off to on sets the light but leaves the panel minimised.
    if (index < 0 || index >= kControlLightCount || wasLit == on) {
        return decision;
    }
    decision.setLight = true;
    decision.restorePanel = wasLit && minimised;
    return decision;
}

bool ControlLightColourRestores(
    const TControlPanelLights &lights, int index, TColor litColour, bool minimised)
{
    // GetLight is false for a bad index, so the stand-by colours of GetLightColours are never
    // compared.
    return minimised && lights.GetLight(index) && lights.GetLightColours(index).first != litColour;
}

namespace {

TOrderStatusLightSource &OrderStatusLightSource()
{
    // Made at the first call, so a source can be installed during static initialisation, whatever
    // the order.
    static TOrderStatusLightSource source;
    return source;
}

} // namespace

void SetOrderStatusLightSource(TOrderStatusLightSource source)
{
    OrderStatusLightSource() = std::move(source);
}

std::optional<int> GetOrderStatusLight()
{
    if (!OrderStatusLightSource()) {
        return std::nullopt;
    }
    return OrderStatusLightSource()();
}

TColor OrderStatusLightColour(int state)
{
    switch (state) {
    case 0:
        return kColourGreen;
    case 1:
        return kColourOrange;
    default:
        return kColourRed;
    }
}
