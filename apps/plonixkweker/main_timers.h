#pragma once

// What the main window's timers compute, apart from the window: the status
// lights of the control panel, the text of the message pane, and the
// day-statement print interval. The timers themselves and their handlers
// (EDIContrTimerTimer, CommInfoTimerTimer, AutoPrintTimerTick) are members of
// TfrmMainPlonixKweker.
//
// Window thread only.

#include "core/colour.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class QObject;
class TMeldingLogger;

// The lights of the control panel.
inline constexpr int kStatusLightCount = 5;

struct TStatusLights {
    // Lights 1 to 4 on or off; light 0 only shows its colour.
    std::array<bool, kStatusLightCount> on{};
    // Light 0: today's delivery notes (both colours the same); none while the
    // sales orders give no state, and the light keeps the colour it has.
    std::optional<TColor> colour0;
    friend bool operator==(const TStatusLights &, const TStatusLights &) = default;
};

// Where the lights come from; an empty member reads as "off" (status 0).
struct TStatusLightSources {
    // The second (status) position of a communication-status flag of the
    // current company.
    std::function<bool(int flag)> communicationStatus;
    std::function<bool()> messagesWaiting;
    // Files in the send folder other than ".XML"; xml tells whether an
    // ".XML" file waits there.
    std::function<bool(bool &xml)> receiveFolderHasFiles;
    // 0 green, 1 orange, 2 red; none without data.
    std::function<std::optional<int>()> orderStatus;
};

// The lights as the communication-info timer sets them: 4 is flag 0, 3 is
// flag 3; 1 when messages wait, or else when the folder holds files; 2 the
// XML files, looked for only when no messages wait.
TStatusLights ReadStatusLights(const TStatusLightSources &sources);

// The sources of the running program: the company layer's flags, the
// core's folder checks and the given order status (the sales orders' state
// of today's delivery notes; none without it).
TStatusLightSources ProgramStatusLightSources(std::function<std::optional<int>()> orderStatus);

// The message pane's lines: the logger's lines, newest first.
QStringList MessagePaneLines(const TMeldingLogger &logger);

// The seconds of "DRKDATYD=" when automatic day-statement printing is asked
// for and at least one of its three switches is on; nothing otherwise.
// `anySwitchOn` reads the three switches.
std::optional<int> AutoPrintInterval(const std::function<bool()> &anySwitchOn);

// The status panel texts.
QString AutoPrintPanelText(int seconds);
QString ProcessingPanelText(int seconds);

// The automatic day-statement print of the question-window subsystem; none
// until it is installed, and then a tick prints nothing.
using TAutomaticDayStatementPrint = std::function<void(QObject *mainWindow)>;
void SetAutomaticDayStatementPrint(TAutomaticDayStatementPrint print);
const TAutomaticDayStatementPrint &AutomaticDayStatementPrint();

inline const char *const kProcessorNotActive =
    "Berichtverwerker is niet geactiveerd. Berichten kunnen niet verwerkt worden.";
