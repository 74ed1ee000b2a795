/*
 * Sends the texts of messages, boxes, questions and job starts to WriteMessageToLogFile and drops
 * what only a window could use: colour, glyph kind, box kind and display time.
 */
#include "core/background_interaction.h"

namespace {

void LogWithDetails(const QString &text, const QStringList &details)
{
    WriteMessageToLogFile(text);
    for (const QString &line : details)
        WriteMessageToLogFile(line);
}

}  // namespace

QString UnansweredQuestionLogText(const QString &question)
{
    return QStringLiteral("Vraag zonder gebruiker, beantwoord met Esc: ") + question;
}

void TBackgroundInteraction::ShowMessageWindow(const QString &text, const QStringList &details,
                                               std::optional<TColor>, double)
{
    LogWithDetails(text, details);
}

void TBackgroundInteraction::ShowGlyphWindow(int, const QString &text, const QStringList &details, double)
{
    LogWithDetails(text, details);
}

void TBackgroundInteraction::ShowOkBox(TOkBoxKind, const QString &text)
{
    WriteMessageToLogFile(text);
}

// The Esc is fixed, whatever the request holds, so a caller must handle it as a normal outcome.
int TBackgroundInteraction::AskChoice(const TChoiceRequest &request)
{
    for (const QString &line : request.lines)
        WriteMessageToLogFile(line);
    WriteMessageToLogFile(UnansweredQuestionLogText(request.question));
    return kChoiceEsc;
}

void TBackgroundInteraction::OnProgressStart(const QString &text, qint64)
{
    // A blank job text leaves no line, since "Bezig met " alone would tell the reader nothing.
    if (!text.trimmed().isEmpty())
        WriteMessageToLogFile(QStringLiteral("Bezig met ") + text);
}
