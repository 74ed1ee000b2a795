/*
 * Turns short calls for notices and questions into requests to the interaction service, mostly by
 * filling in fixed Dutch texts, display times and default buttons. Notices first check whether
 * messages go to the log file, and in that case nothing is shown. Questions all pass through one
 * routine, which brings the reply down to three possible answers.
 */
#include "core/message_windows.h"

#include "core/interaction.h"
#include "core/message_logger.h"

namespace {

void ShowOrLog(const QString &text, const QStringList &details, std::optional<TColor> colour, double seconds)
{
    // The log file gets the text first and the detail lines after it, uncut; the colour and the
    // display time play no part there.
    if (MessagesToLogFile()) {
        WriteMessageToLogFile(text);
        for (const QString &line : details)
            WriteMessageToLogFile(line);
        return;
    }
    Interaction().ShowMessageWindow(text, details, colour, seconds);
}

}  // namespace

void ShowMessageWindow(const QString &text, double seconds)
{
    ShowOrLog(text, QStringList(), std::nullopt, seconds);
}

void ShowColouredMessageWindow(const QString &text, TColor colour, double seconds, const QStringList &details)
{
    ShowOrLog(text, details, colour, seconds);
}

void ShowCannotDeleteMessage(const QString &detail)
{
    // The caller's detail travels as the main text and the fixed sentence as its one detail line.
    ShowOrLog(detail, {QStringLiteral("Deze Gegevens kunnen nog niet verwijderd worden !")}, std::nullopt, 4.5);
}

void ShowFileNotFound(const QString &name)
{
    ShowMessageWindow(QStringLiteral("Bestand ") + name + QStringLiteral(" Niet Gevonden !"), 10);
}

void ShowFileNotOpened(const QString &name)
{
    ShowMessageWindow(QStringLiteral("Bestand ") + name + QStringLiteral(" Niet Geopend !"), 10);
}

void ShowFileNotAccessible(const QString &name)
{
    ShowMessageWindow(QStringLiteral("Kan bestand ") + name + QStringLiteral(" Niet Benaderen !"), 10);
}

void ShowFileInUse(const QString &name)
{
    ShowMessageWindow(QStringLiteral(" ") + name + QStringLiteral(" is op dit moment in Gebruik  !"), 10);
}

void ShowGlyphMessage(int kind, const QString &text, QStringList &details, double seconds)
{
    // The logger may not exist yet or may be gone already; the message is then still shown or
    // written to the log file. Entering comes before the cut below, so of 11 detail lines all 11
    // are logged and 8 are shown.
    if (TheMessageLogger) {
        TheMessageLogger->AddMessage(text);
        for (const QString &line : details)
            TheMessageLogger->AddMessage(line);
    }
    if (MessagesToLogFile()) {
        WriteMessageToLogFile(text);
        for (const QString &line : details)
            WriteMessageToLogFile(line);
        return;
    }
    if (details.size() > kMaxDetailLines) {
        // Goes straight to the service, so this extra notice is not entered in the message log.
        Interaction().ShowGlyphWindow(3, QStringLiteral("Teveel regels meegegeven aan de melding !!!!"),
                                      QStringList(), seconds);
        details = details.mid(0, kMaxDetailLines);
    }
    Interaction().ShowGlyphWindow(kind, text, details, seconds);
}

void ShowGlyphMessage(int kind, const QString &text, const QStringList &details, double seconds)
{
    // The other overload may shorten its list, so it gets a copy. The copy must stay a non-const
    // variable: a const one would select this same overload again and recurse without end.
    QStringList copy = details;
    ShowGlyphMessage(kind, text, copy, seconds);
}

int ShowChoiceWindow(QObject *owner, int kind, const QString &caption, const QString &question,
                     const QString &firstCaption, const QString &secondCaption, int defaultButton,
                     const QStringList &lines)
{
    TChoiceRequest request;
    request.owner = owner;
    request.kind = kind;
    request.caption = caption;
    request.question = question;
    request.firstCaption = firstCaption;
    request.secondCaption = secondCaption;
    request.defaultButton = defaultButton;
    request.lines = lines.mid(0, kMaxDetailLines);
    const int answer = Interaction().AskChoice(request);
    // Whatever closed the window otherwise (the window manager, a failing
    // service) counts as Esc, the answer that changes nothing.
    return answer == kChoiceFirst || answer == kChoiceSecond ? answer : kChoiceEsc;
}

int AskYesNo(QObject *owner, int kind, const QString &caption, const QString &question, int defaultButton)
{
    return ShowChoiceWindow(owner, kind, caption, question, QStringLiteral("Ja"), QStringLiteral("Nee"),
                            defaultButton);
}

int ConfirmDataCorrect(QObject *owner)
{
    return AskYesNo(owner, 2, QString(), QStringLiteral("Bent U Akkoord met deze Gegevens ?"), 0);
}

int AskSaveData(const QString &caption, const QString &what, QObject *owner)
{
    return AskYesNo(owner, 3, caption, QStringLiteral("Wilt U ") + what + QStringLiteral(" Bewaren ?"), 0);
}

int ConfirmDeleteData(QObject *owner)
{
    return AskYesNo(owner, 2, QString(), QStringLiteral("Deze Gegevens Verwijderen ?"), kChoiceSecond);
}

int ConfirmReindex(const QString &extra, QObject *owner)
{
    // Trimming serves the blank test alone; a text that is not blank goes into the question with
    // its own spaces.
    const QString question = extra.trimmed().isEmpty()
        ? QStringLiteral("Beginnen met Herindexeren Bestanden ?")
        : QStringLiteral("Beginnen met Herindexeren Bestanden + ") + extra + QStringLiteral(" ?");
    return AskYesNo(owner, 1, QString(), question, kChoiceSecond);
}
