#pragma once

// Small helpers the message and choice windows share: colours and fonts of
// the global state turned into Qt's, the glyph pictures, the rounding of the
// layout rules, and the main window the windows place themselves against.

#include "core/colour.h"
#include "core/globals.h"

#include <QColor>
#include <QFont>
#include <QPixmap>

#include <optional>

class QWidget;

QColor ToQColor(TColor colour);
// The font of a description; the application's font family when the family
// named is not installed (the settings name Windows fonts), in its size and
// weight. The application's font when there is no description.
QFont ToQFont(const std::optional<TFontDescription> &description);

// x rounded to the nearest integer, halves to the even neighbour.
int Nearest(double x);

// The three glyphs of the message windows (41 x 41) and the Esc glyph of the
// two-choice window, drawn here.
inline constexpr int kGlyphSize = 41;
enum class GlyphKind { Information, Warning, Error };
QPixmap MessageGlyph(GlyphKind kind);
QPixmap EscGlyph();

// The main window the message windows place themselves against; none until a
// program sets it (then the screen is used).
void SetMessageMainWindow(QWidget *window);
// The main window when it is visible and not minimised; else none.
QWidget *UsableMessageMainWindow();
// Stops the timer named "FScrlTimer" of the active window, when there is one,
// so a scrolling text does not run on behind a modal message.
void DisableActiveScrollTimer();
