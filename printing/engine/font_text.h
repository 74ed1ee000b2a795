#pragma once

// Font descriptions of the layout engine: "name,size,style" as the printer
// definitions, the FONT markers and the print-script file write them. The
// style is "Normaal" or the words "Vet", "Italic", "Onderstreept" and
// "Doorgehaald" joined by "+" in that order.
//
// The layouts name Windows fonts. Their metric-compatible Debian fonts stand
// in for them (InstallLayoutFontSubstitutes), so a layout's character columns
// land where they always did: Arial -> Liberation Sans, Times New Roman ->
// Liberation Serif, Courier New and Fixedsys -> Liberation Mono.

#include <QFont>
#include <QString>

namespace printing {

struct TFontParts {
    QString name = QStringLiteral("Courier New");
    double size = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    friend bool operator==(const TFontParts &, const TFontParts &) = default;
};

// Applies a description to the font: what the description leaves out (",8",
// "Arial", "Arial,,Vet") stays as the font had it.
void TextToFont(const QString &description, TFontParts &font);
QString FontToText(const TFontParts &font);

// The Qt font for the parts, in points.
QFont ToQFont(const TFontParts &font);

// Registers the substitutes once per process; needs a GUI application.
void InstallLayoutFontSubstitutes();

}  // namespace printing
