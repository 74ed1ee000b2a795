/*
 * Converts between the comma-separated font description, its parts and a QFont. Parsing changes
 * only the parts that the description fills in, so several descriptions can be applied to one font
 * in turn. Building a QFont registers the substitute families first.
 */
#include "printing/engine/font_text.h"

#include "core/general/text_functions.h"

#include <QStringList>

namespace printing {

void TextToFont(const QString &description, TFontParts &font)
{
    const QStringList parts = description.split(QLatin1Char(','));
    if (!parts.isEmpty() && !parts[0].trimmed().isEmpty()) {
        font.name = parts[0].trimmed();
    }
    if (parts.size() > 1 && !parts[1].trimmed().isEmpty()) {
        const double size = TextToFloat(parts[1]);
        if (size > 0) {
            // A size that is zero or negative leaves the earlier size in place.
            font.size = size;
        }
    }
    if (parts.size() > 2 && !parts[2].trimmed().isEmpty()) {
        // A style that is present sets all four flags, so "Normaal" clears them. Case, order and
        // separator do not matter, since each word is searched for in the upper-cased text.
        const QString style = parts[2].toUpper();
        font.bold = style.contains(QLatin1String("VET"));
        font.italic = style.contains(QLatin1String("ITALIC"));
        font.underline = style.contains(QLatin1String("ONDERSTREEPT"));
        font.strikeOut = style.contains(QLatin1String("DOORGEHAALD"));
    }
}

// Bold and italic Arial of 10.5 gives "Arial,10.5,Vet+Italic", which TextToFont reads back into
// the same parts.
QString FontToText(const TFontParts &font)
{
    QStringList words;
    if (font.bold) {
        words << QStringLiteral("Vet");
    }
    if (font.italic) {
        words << QStringLiteral("Italic");
    }
    if (font.underline) {
        words << QStringLiteral("Onderstreept");
    }
    if (font.strikeOut) {
        words << QStringLiteral("Doorgehaald");
    }
    const QString style = words.isEmpty() ? QStringLiteral("Normaal") : words.join(QLatin1Char('+'));
    return font.name + QLatin1Char(',') + QString::number(font.size) + QLatin1Char(',') + style;
}

QFont ToQFont(const TFontParts &font)
{
    InstallLayoutFontSubstitutes();
    QFont qfont(font.name);
    // Qt accepts only a point size above 0, hence the fallback to 10.
    qfont.setPointSizeF(font.size > 0 ? font.size : 10);
    qfont.setBold(font.bold);
    qfont.setItalic(font.italic);
    qfont.setUnderline(font.underline);
    qfont.setStrikeOut(font.strikeOut);
    // Column arithmetic needs the same advance widths on every device.
    qfont.setHintingPreference(QFont::PreferNoHinting);
    // With kerning, the width of a text would depend on which letters stand next to each other.
    qfont.setKerning(false);
    return qfont;
}

void InstallLayoutFontSubstitutes()
{
    // The initialiser of a local static runs once, so later calls cost nothing and add no
    // duplicate substitutes.
    static const bool installed = [] {
        QFont::insertSubstitutions(QStringLiteral("Arial"), {QStringLiteral("Liberation Sans")});
        QFont::insertSubstitutions(QStringLiteral("Times New Roman"), {QStringLiteral("Liberation Serif")});
        QFont::insertSubstitutions(QStringLiteral("Arial Narrow"), {QStringLiteral("Liberation Sans Narrow")});
        QFont::insertSubstitutions(QStringLiteral("Courier New"),
                                   {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
        QFont::insertSubstitutions(QStringLiteral("Fixedsys"),
                                   {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
        return true;
    }();
    (void)installed;
}

}  // namespace printing
