#pragma once

// How the table layer tells the user something.
//
// The table layer reports a missing or locked table, a refused delete or a
// blocked lock item, but it opens no window itself: every message goes to one
// handler. The application's message service installs its handler at start
// (message and choice windows interactively, the log in a background run, a
// script in tests); until then, and after SetTableMessageHandler({}), the
// messages are written to the program's log through qWarning.
//
// The texts are the system's own; the routines below compose them exactly.
// Window thread only.

#include <QString>
#include <QStringList>

#include <functional>

namespace plonix::dbase {
class DbaseError;
}

struct TableMessage {
    enum class Kind {
        Window,       // the coloured message window that closes by itself
        Information,  // an information box with an OK button
        Error,        // an error box with an OK button
        Glyph,        // the message window with a glyph and detail lines
    };
    Kind kind = Kind::Window;
    // For Glyph: 1 information, 2 warning, 3 error.
    int glyph = 0;
    QString text;
    QStringList details;
    // Display time; 0 means the window's default.
    double seconds = 0;
};

using TableMessageHandler = std::function<void(const TableMessage &)>;

// Installs the handler; an empty one restores the logging default.
void SetTableMessageHandler(TableMessageHandler handler);

namespace table_messages {

void ShowMessageWindow(const QString &text, double seconds = 0, const QStringList &details = {});
void ShowInformationBox(const QString &text);
void ShowErrorBox(const QString &text);
void ShowGlyphMessage(int glyph, const QString &text, const QStringList &details, double seconds);
// "Bestand " + name + " Niet Gevonden !" (10 seconds)
void ShowFileNotFound(const QString &name);
// "Bestand " + name + " Niet Geopend !" (10 seconds), with the reason as a
// detail line when one is given.
void ShowFileNotOpened(const QString &name, const QString &reason = QString());
// "Kan bestand " + name + " Niet Benaderen !" (10 seconds)
void ShowFileNotAccessible(const QString &name);
// " " + name + " is op dit moment in Gebruik  !" (10 seconds)
void ShowFileInUse(const QString &name);
// The given text under the detail line "Deze Gegevens kunnen nog niet
// verwijderd worden !" (4.5 seconds).
void ShowCannotDeleteMessage(const QString &detail);

// Why the engine refused a file, in Dutch, with the engine's own technical
// reason behind it for the one who repairs the file.
QString EngineReasonText(const plonix::dbase::DbaseError &error);

}  // namespace table_messages
