#pragma once

// Helpers of the windows and of printing: captions of windows built from the
// menu item or action that opened them, whether a window still belongs to its
// owner, the usable area of a window, the hourglass cursor, the text form of
// fonts that the settings file and the layout tables store
// ("Arial,10,Vet+Italic"), and the text form of a printer's device settings
// that the printer definitions store. Free functions without state; window
// thread only.
//
// Menu items and actions. In Qt both are QActions: an action that stands in
// a QMenu is a menu item, its parent item is the menu's own action; an action
// that stands in no menu is a plain action (its caption rule uses its status
// tip as the hint).

#include "core/globals.h"

#include <QCursor>
#include <QFont>
#include <QString>

#include <array>
#include <cstdint>

class QAction;
class QMdiArea;
class QMenuBar;
class QPrinter;
class QWidget;

// --- Windows ---------------------------------------------------------------------

// False when form is none. True when form is a window owned by owner (a
// top-level child of it, or an MDI child of its MDI area, the sub window or
// the widget it shows) and has not been closed.
// The form pointer is compared, never followed, until it is found among the
// owner's windows, so a pointer to a freed window is answered false safely.
bool IsChildFormOf(QWidget *owner, const QWidget *form);
// Marks a window as closed: IsChildFormOf no longer finds it although it is
// deleted only later, from the event loop.
void MarkFormClosed(QWidget *form);
bool IsFormClosed(const QWidget *form);

// The caption path of a menu item ("&" and "..." removed, parents joined by
// " - " up to levels deep), or of an action (its status tip, else its text
// without "&"); empty for none.
QString MenuCaptionPath(const QAction *item, std::uint16_t levels);
// The accelerator letters of a menu item and its parent items; empty for an
// action that stands in no menu, and for none.
QString AcceleratorPath(const QAction *item);
// MenuCaptionPath + "  - [" + letters + "]". With an action bar that holds
// the item, the item counts as an action for the caption and the letters
// follow its path through the bar.
QString BuildWindowCaption(const QAction *item, std::uint16_t levels, const QMenuBar *actionBar);

// The client area of owner minus 4 each way (and minus barHeight in height
// when useBar), or the screen's when owner is none. The client area of a
// main window with an MDI area is that area.
void GetWorkAreaSize(const QWidget *owner, bool useBar, int barHeight, int &width, int &height);

// Arranges the shown windows of the MDI area in a cascade, each one title
// bar lower and to the right of the one below it, every window keeping its
// size (only made smaller where the area is smaller). The windows place their
// controls themselves, so the size a window would propose for itself is no
// size to give it.
void CascadeSubWindows(QMdiArea *area);

// Keeps a top-level window inside the work area of its screen (the screen
// less its panels), its frame included: made smaller where it is larger than
// the area (below its layout's minimum when it must) and moved in where it
// stands past an edge. Done now and again whenever the window's frame
// changes size: a window manager may give the frame only after the window
// is on the screen, so a place worked out at the show counted a frame of
// nothing. A move by the user, with the frame as it was, is left alone, as
// are maximised and full-screen windows and windows inside another window.
// Calling it again for the same window changes nothing more.
void KeepInWorkArea(QWidget *window);

// Sets the hourglass (wait) cursor, lets it show and returns the cursor that
// was set before; the caller restores it with RestoreCursor.
QCursor SetHourglassCursor();
void RestoreCursor(const QCursor &previous);

// --- Fonts -----------------------------------------------------------------------

// The four styles of a font description.
struct TFontStyles {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    friend bool operator==(const TFontStyles &, const TFontStyles &) = default;
};

// "Vet", "Italic", "Onderstreept", "Doorgehaald" joined by "+" in that order;
// "Normaal" for none.
QString FontStyleToText(const TFontStyles &style);
// Each style whose word the upper-cased text contains.
TFontStyles TextToFontStyle(const QString &text);

// A font as the descriptions see it.
struct TFontParts {
    QString name;
    int size = 8;
    TFontStyles style;
    friend bool operator==(const TFontParts &, const TFontParts &) = default;
};

// Applies a description "name,size,style" to font: what the description does
// not give stays as the font had it (name only, name and size, ",12").
void TextToFont(const QString &description, TFontParts &font);
void TextToFont(const QString &description, QFont &font);
// The global font records know bold only: italic, underline and strike-out
// of the description are not kept there.
void TextToFont(const QString &description, TFontDescription &font);
QString FontToText(const TFontParts &font);
QString FontToText(const QFont &font);
QString FontToText(const TFontDescription &font);

// --- Printer setup ---------------------------------------------------------------

// The leading part of the Windows printer device settings, as the printer
// definitions store it in text form. Names hold at most 31 characters.
struct TPrinterSetup {
    static constexpr int kNameLength = 32;
    QString deviceName;
    std::uint16_t dmSpecVersion = 0;
    std::uint16_t dmDriverVersion = 0;
    std::uint16_t dmSize = 0;
    std::uint16_t dmDriverExtra = 0;
    std::uint32_t dmFields = 0;
    std::int16_t dmOrientation = 0;
    std::int16_t dmPaperSize = 0;
    std::int16_t dmPaperLength = 0;
    std::int16_t dmPaperWidth = 0;
    std::int16_t dmScale = 0;
    std::int16_t dmCopies = 0;
    std::int16_t dmDefaultSource = 0;
    std::int16_t dmPrintQuality = 0;
    std::int16_t dmColor = 0;
    std::int16_t dmDuplex = 0;
    std::int16_t dmYResolution = 0;
    std::int16_t dmTTOption = 0;
    std::int16_t dmCollate = 0;
    QString formName;
    friend bool operator==(const TPrinterSetup &, const TPrinterSetup &) = default;
};

// The orientation values of dmOrientation.
inline constexpr std::int16_t kOrientationPortrait = 1;
inline constexpr std::int16_t kOrientationLandscape = 2;

// "device,15 numbers,form," from dmSpecVersion to dmDuplex: 17 items, each of
// the first 16 followed by ",".
QString PrinterSetupToText(const TPrinterSetup &setup);
// Fills setup from such a text; a text of fewer than 16 items leaves it as
// it was. Numbers out of range are clamped to their field.
void TextToPrinterSetup(const QString &text, TPrinterSetup &setup);
// Equal device names: the ten settings from dmOrientation to dmDuplex and
// the form name; different ones: dmOrientation only.
void CopyPrinterSetup(const TPrinterSetup &source, TPrinterSetup &dest);

// The printer's own settings as a setup record (device name, orientation,
// paper, copies, colour, duplex; the fields mask says which are given) and
// back. Applying takes only the values that mean something here: an
// orientation of 1 or 2, a paper code of the table in the source (or a
// paper length and width in tenths of millimetres for paper code 0), copies
// above 0, colour 1 (mono) or 2, duplex 1 to 3, and the device name when a
// printer of that name (its first 31 characters) is installed.
TPrinterSetup PrinterSetupFromPrinter(const QPrinter &printer);
void ApplyPrinterSetup(const TPrinterSetup &setup, QPrinter &printer);
