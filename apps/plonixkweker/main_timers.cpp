/*
 * Turns callbacks, settings and logged lines into plain values that the caller puts on screen.
 * ProgramStatusLightSources binds the callbacks to the running program and ReadStatusLights calls
 * them, so the light rules work with any set of sources. The day-statement print callback is the
 * one piece of state kept here, and it must be installed before a tick can print.
 */
#include "apps/plonixkweker/main_timers.h"

#include "core/app_services.h"
#include "core/command_line.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_logger.h"
#include "masters/company.h"
#include "masters/system_settings.h"

namespace {

// Light 0 by the state of today's delivery notes: green, orange, red.
TColor DeliveryNoteLightColour(int status)
{
    switch (status) {
    case 0:
        return 0x008000;
    case 1:
        // The low byte is red: 0xFB red, 0x7D green and no blue give orange.
        return 0x007DFB;
    default:
        return 0x0000FF;
    }
}

TAutomaticDayStatementPrint &DayStatementPrint()
{
    // Built on the first call, so installing a callback during static initialisation finds it
    // ready.
    static TAutomaticDayStatementPrint print;
    return print;
}

}  // namespace

TStatusLights ReadStatusLights(const TStatusLightSources &sources)
{
    // The lights read the company record several times: one handle for all.
    const TSettingsTablesScope shared;
    TStatusLights lights;
    if (sources.communicationStatus) {
        lights.on[4] = sources.communicationStatus(0);
        lights.on[3] = sources.communicationStatus(3);
    }
    // Calling an empty std::function throws, hence the test before each call.
    const bool waiting = sources.messagesWaiting && sources.messagesWaiting();
    bool xml = false;
    bool files = false;
    // The folder is only looked at when nothing waits, so the XML light
    // stays off while messages wait.
    if (!waiting && sources.receiveFolderHasFiles) {
        files = sources.receiveFolderHasFiles(xml);
    }
    lights.on[1] = waiting || files;
    lights.on[2] = xml;
    if (sources.orderStatus) {
        if (const std::optional<int> status = sources.orderStatus()) {
            lights.colour0 = DeliveryNoteLightColour(*status);
        }
    }
    return lights;
}

TStatusLightSources ProgramStatusLightSources(std::function<std::optional<int>()> orderStatus)
{
    TStatusLightSources sources;
    sources.communicationStatus = [](int flag) {
        // The company number is read at each call, so the lights follow a change of company.
        return GetCommunicationStatusFlag(nullptr, CurrentCompanyNumber, flag, true, false);
    };
    sources.messagesWaiting = [] { return MessagesWaiting(); };
    sources.receiveFolderHasFiles = [](bool &xml) { return ReceiveFolderHasFiles(xml); };
    sources.orderStatus = std::move(orderStatus);
    return sources;
}

QStringList MessagePaneLines(const TMeldingLogger &logger)
{
    QStringList lines;
    const TStrList &log = logger.Lines();
    lines.reserve(log.Count());
    // Three lines are read as 2, 1, 0; an empty log starts at -1 and gives an empty list.
    for (int i = log.Count() - 1; i >= 0; --i) {
        lines.append(log.Get(i));
    }
    return lines;
}

std::optional<int> AutoPrintInterval(const std::function<bool()> &anySwitchOn)
{
    int seconds = 0;
    if (!ReadAutoPrintInterval(seconds)) {
        return std::nullopt;
    }
    // Reached only when an interval was read; an empty callback counts as all switches off.
    if (!anySwitchOn || !anySwitchOn()) {
        return std::nullopt;
    }
    return seconds;
}

QString AutoPrintPanelText(int seconds)
{
    return QStringLiteral("Dagafschr. afdr. ") + FormatFixedBlankZero(seconds, 6, 0) + QStringLiteral(" sec.");
}

QString ProcessingPanelText(int seconds)
{
    return QStringLiteral("Berichtverwerking ") + FormatFixedBlankZero(seconds, 6, 0) + QStringLiteral(" sec.");
}

void SetAutomaticDayStatementPrint(TAutomaticDayStatementPrint print)
{
    // Replaces any earlier callback; an empty one turns printing off again.
    DayStatementPrint() = std::move(print);
}

const TAutomaticDayStatementPrint &AutomaticDayStatementPrint()
{
    return DayStatementPrint();
}
