/*
 * Passes messages raised by the table layer and the file routines on to the user. Installing sets
 * one handler in each layer; the table handler picks the window by message kind, and the plain
 * boxes become log file lines when messages go there.
 */
#include "core/message_routing.h"

#include "core/general/file_functions.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/tables/table_messages.h"

namespace {

void ShowOkBoxOrLog(TOkBoxKind kind, const QString &text)
{
    // Asked again for each message, not once at installation, so the choice follows the state at
    // the moment the message arrives.
    if (MessagesToLogFile())
        WriteMessageToLogFile(text);
    else
        Interaction().ShowOkBox(kind, text);
}

void RouteTableMessage(const TableMessage &message)
{
    switch (message.kind) {
    case TableMessage::Kind::Window:
        ShowColouredMessageWindow(message.text, kMessageRed, message.seconds, message.details);
        break;
    case TableMessage::Kind::Information:
        ShowOkBoxOrLog(TOkBoxKind::Information, message.text);
        break;
    case TableMessage::Kind::Error:
        ShowOkBoxOrLog(TOkBoxKind::Error, message.text);
        break;
    case TableMessage::Kind::Glyph:
        ShowGlyphMessage(message.glyph, message.text, message.details, message.seconds);
        break;
    }
}

}  // namespace

void InstallMessageRouting()
{
    SetTableMessageHandler(RouteTableMessage);
    SetFileMessageHandler([](const QString &text) { ShowOkBoxOrLog(TOkBoxKind::Error, text); });
}

void RemoveMessageRouting()
{
    SetTableMessageHandler({});
    SetFileMessageHandler({});
}
