#pragma once

// The messages and two-choice questions of the classic part.
//
// Every routine here goes through the interaction service (interaction.h);
// none opens a window itself. ShowGlyphMessage is the routine the whole
// program reports through: it enters the message and its detail lines in the
// message log (TheMessageLogger, message_logger.h) and, when messages go to
// the log file (package switch 10 "J", a background run), writes them there
// instead of showing them. The plain message windows are not entered in the
// message log (the message log itself shows its pop-ups through them); they
// too go to the log file in those cases.
//
// Questions answer kChoiceFirst (1) for the first button, kChoiceSecond (2)
// for the second and kChoiceEsc (3) for Esc. A run without a user answers 3.
//
// Seconds: 0 means the window's default of 5 seconds.
//
// Window thread only.

#include "core/colour.h"

#include <QString>
#include <QStringList>

class QObject;

// The colours the message log pops up in: green for a message with a display
// time, red for one without.
inline constexpr TColor kMessageGreen = 0x008000;
inline constexpr TColor kMessageRed = 0x0000FF;

// ---- message windows ----

// The coloured message window (red) with the text and no detail lines.
void ShowMessageWindow(const QString &text, double seconds);
// The same in the colour given, with optional detail lines above the text.
void ShowColouredMessageWindow(const QString &text, TColor colour, double seconds,
                               const QStringList &details = QStringList());
// "Deze Gegevens kunnen nog niet verwijderd worden !" above the text, 4.5 s.
void ShowCannotDeleteMessage(const QString &detail);
// "Bestand " + name + " Niet Gevonden !", 10 s.
void ShowFileNotFound(const QString &name);
// "Bestand " + name + " Niet Geopend !", 10 s.
void ShowFileNotOpened(const QString &name);
// "Kan bestand " + name + " Niet Benaderen !", 10 s.
void ShowFileNotAccessible(const QString &name);
// " " + name + " is op dit moment in Gebruik  !", 10 s.
void ShowFileInUse(const QString &name);

// The message window with a glyph: kind 1 information, 2 warning, any other
// value error. Steps: the text and then each detail line are entered in the
// message log; with messages to the log file they are written there and
// nothing is shown; otherwise more than 8 detail lines first show the error
// window "Teveel regels meegegeven aan de melding !!!!" and the caller's
// list is cut to its first 8 lines, then the message is shown.
void ShowGlyphMessage(int kind, const QString &text, QStringList &details, double seconds);
// The same for a list the caller keeps as it is (a temporary, a constant).
void ShowGlyphMessage(int kind, const QString &text, const QStringList &details, double seconds);

// ---- two-choice questions ----

// The two-choice window: at most 8 of the lines are shown; default 1 or 2
// preselects a button. Returns 1, 2 or 3.
int ShowChoiceWindow(QObject *owner, int kind, const QString &caption, const QString &question,
                     const QString &firstCaption, const QString &secondCaption, int defaultButton,
                     const QStringList &lines = QStringList());
// "Ja" (1) and "Nee" (2), no lines.
int AskYesNo(QObject *owner, int kind, const QString &caption, const QString &question, int defaultButton);
// Kind 2, no caption, "Bent U Akkoord met deze Gegevens ?", no default.
int ConfirmDataCorrect(QObject *owner = nullptr);
// Kind 3, "Wilt U " + what + " Bewaren ?", no default.
int AskSaveData(const QString &caption, const QString &what, QObject *owner = nullptr);
// Kind 2, no caption, "Deze Gegevens Verwijderen ?", default "Nee".
int ConfirmDeleteData(QObject *owner = nullptr);
// Kind 1, no caption, "Beginnen met Herindexeren Bestanden ?" for a blank
// extra text, else "Beginnen met Herindexeren Bestanden + " + extra + " ?";
// default "Nee".
int ConfirmReindex(const QString &extra, QObject *owner = nullptr);
