#pragma once

// The per-workstation settings file of the main program and where its values
// land.
//
// The file is named after the program ("PlonixKweker.INI") and lies beside
// it; with the switch "TERMINALSERVER" each user has an own copy in the
// user's configuration folder (on a terminal server every user runs the same
// program folder). Sections and keys:
//
//   BestDefs/Directory        the data directory (DataDirectory)
//   BestDefsExtra/<any>       further data directories the user may choose
//   MainWindow (PDA_MainWindow in the hand-held layout)
//                             Left, Top, Width, Height, Window, Taakbalk
//   Fonts (PDA_Fonts)         MutFont, ZoekFont, MemoFont
//   BestDirs/<key>            directory keys of the tables (DirectoryKeys)
//   Diversen                  Bedryfsnr, Bedryfsloc,
//                             LeverancierEdiIdentificatie, Station, Versie
//
// Paths in the file are Linux paths. A drive-letter or UNC path (a file
// copied from a Windows installation) is reported with a clear message and
// never turned into some relative folder: a data directory of that kind is
// passed over as one without a dictionary, and a directory key of that kind
// is kept as it stands so that opening its tables refuses.
//
// The window placement is plain data: the main window hands its current
// values and the screen's geometry in, and takes the read values out.
//
// Writes go to a temporary name and are renamed over the file. "BestDefsExtra"
// and "BestDirs" are never written. Window thread only.

#include "core/globals.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// ---- Values the settings file fills (besides those of core/globals.h) -------------

// Up to 10 characters: the location of the current company, right-aligned.
extern QString CurrentLocationCode;
// Up to 30 characters: our EDI identification as supplier; "WQK" when unset.
extern QString SupplierEdiId;

// ---- Program name and file -------------------------------------------------------

// The program's file name without folder and extension ("PlonixKweker"); the
// settings and rights files are named after it. SetProgramBaseName replaces it
// (a host program that runs the main program inside itself, tests); an empty
// name goes back to the running program's.
QString ProgramBaseName();
void SetProgramBaseName(const QString &name);

// The settings file by the rule above.
QString SettingsFilePath();

// ---- Window placement -------------------------------------------------------------

enum class TWindowState { Normal, Maximised, Minimised };

struct TWindowPlacement {
    int left = 0;
    int top = 0;
    int width = 800;
    int height = 600;
    TWindowState state = TWindowState::Maximised;
    // The speed bar (action aSnelKnoppenBalk) is ticked and shown.
    bool speedBarVisible = true;
};

// What the window system tells of the screens.
struct TScreenGeometry {
    // The virtual screen of all monitors.
    int virtualLeft = 0;
    int virtualTop = 0;
    int virtualWidth = 1920;
    int virtualHeight = 1080;
    // The height of a maximised window (the work area).
    int maximisedHeight = 1050;
    // The size of the primary screen.
    int screenWidth = 1920;
    int screenHeight = 1080;
    // The width and height of a window frame.
    int frameWidth = 4;
    int frameHeight = 4;
};

// Keeps the window on the virtual screen: its left and top edges within it,
// its right and bottom edges moved in where they pass it, and the size cut
// to what remains.
void KeepWindowOnScreen(TWindowPlacement &placement, const TScreenGeometry &screen);

// ---- Reading and writing ---------------------------------------------------------

// The state of the main window that the settings file reads and writes.
struct TProgramSettings {
    TWindowPlacement window;
    TScreenGeometry screen;
    // Version of the data as stored ("7.1.1.6"); empty when none is known.
    QString dataVersion;
};

// Mode 1 reads the file into the places above, `settings` and (when given)
// the list of data directories, the current one first; mode 2 writes them.
// The hand-held flag selects the "PDA_" sections. A missing file reads as
// all defaults. Returns false when an existing file could not be read (mode
// 1, reported with the reason; nothing is taken from it), when the file could
// not be written (mode 2, reported as "Schrijven naar <file> Niet Mogelijk")
// or for an unknown mode.
bool ReadWriteSettings(int mode, bool handHeld, QStringList *directoryList, TProgramSettings &settings,
                       const QString &fileName = SettingsFilePath());

// ---- Fonts ---------------------------------------------------------------------

// Whether a font family is installed; the windows library installs the check
// of the screen fonts. Without one every family counts as installed.
using TFontInstalledCheck = std::function<bool(const QString &family)>;
void SetFontInstalledCheck(TFontInstalledCheck check);
// The installed check's answer (true without a check).
bool FontIsInstalled(const QString &family);

// "name,size,style" with the style "Normaal" or "Vet"; nothing for a text
// without a font name.
std::optional<TFontDescription> FontDescriptionFromText(const QString &text);
QString FontDescriptionToText(const TFontDescription &font);

