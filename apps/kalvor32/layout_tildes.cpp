/*
 * Converts layout lines between their stored form and a display form that fills short marker
 * references out with tildes to the print width. Both directions parse with ReadReference and
 * measure with Padding, so they agree on how many characters are filling. TLayoutTildeText
 * remembers in Show which stored line gave which shown line, and Store looks there before it falls
 * back on the conversion; Show therefore has to run first, and its widths are the ones Store uses.
 */
#include "apps/kalvor32/layout_tildes.h"

#include <QSet>

namespace {

constexpr char16_t kSignAt = u'@';
constexpr char16_t kSignRight = u'\u00BB'; // », the byte 0xBB
constexpr char16_t kEuro = u'\u20AC'; // the byte 0x80 in Windows-1252
constexpr char16_t kTilde = u'~';

bool IsSign(QChar c) { return c == kSignAt || c == kSignRight; }

// A reference at position i: the number of digits (0 to 3) and the marker
// (0 when it names none).
struct TReference {
    int digits = 0;
    int marker = 0;
};

TReference ReadReference(const QString &line, qsizetype i, const TMarkerWidths &widths)
{
    TReference ref;
    // Takes as many digits as it can, up to three, and only ASCII ones. With 12 markers "@12"
    // gives marker 12, but "@123" gives three digits and marker 0, so it gets no padding.
    while (ref.digits < 3 && i + 1 + ref.digits < line.size() && line.at(i + 1 + ref.digits).isDigit()
        && line.at(i + 1 + ref.digits).unicode() < 128)
        ++ref.digits;
    if (ref.digits == 0)
        return ref;
    const int number = line.mid(i + 1, ref.digits).toInt();
    ref.marker = number >= 1 && number <= int(widths.size()) ? number : 0;
    return ref;
}

int Padding(const TReference &ref, const TMarkerWidths &widths)
{
    if (ref.marker == 0)
        return 0;
    // The sign and the digits use up part of the width: "@12" at width 8 leaves 8 - 2 - 1 = 5.
    return std::max(0, widths[std::size_t(ref.marker - 1)] - ref.digits - 1);
}

} // namespace

QString ShowLayoutLine(const QString &line, const TMarkerWidths &widths)
{
    QString shown;
    shown.reserve(line.size() + 16);
    qsizetype i = 0;
    while (i < line.size()) {
        const QChar c = line.at(i);
        // A sign as the last character is plain text.
        if (!IsSign(c) || i + 1 >= line.size()) {
            shown += c;
            ++i;
            continue;
        }
        const TReference ref = ReadReference(line, i, widths);
        shown += line.mid(i, 1 + ref.digits);
        i += 1 + ref.digits;
        const int padding = Padding(ref, widths);
        if (padding > 0) {
            shown += QString(padding, QChar(kTilde));
            // Blanks make way for the tildes so that later text keeps its column where it can. At
            // width 5, "@1  x" has padding 3 but only two blanks, so it becomes "@1~~~x" and the x
            // moves up one place.
            for (int skipped = 0; skipped < padding && i < line.size() && (line.at(i) == u' ' || line.at(i) == kEuro);
                 ++skipped)
                ++i;
        }
    }
    return shown;
}

QString StoreLayoutLine(const QString &line, const TMarkerWidths &widths)
{
    QString stored;
    stored.reserve(line.size());
    qsizetype i = 0;
    while (i < line.size()) {
        const QChar c = line.at(i);
        if (!IsSign(c) || i + 1 >= line.size()) {
            stored += c;
            ++i;
            continue;
        }
        const TReference ref = ReadReference(line, i, widths);
        stored += line.mid(i, 1 + ref.digits);
        i += 1 + ref.digits;
        const int padding = Padding(ref, widths);
        for (int turned = 0; turned < padding && i < line.size() && line.at(i) == kTilde; ++turned, ++i)
            stored += u' ';
    }
    return stored;
}

QString DefinedFieldReference(int marker, const TMarkerWidths &widths)
{
    if (marker < 1)
        return QString();
    QString reference = QString(QChar(kSignAt)) + QString::number(marker);
    if (marker <= int(widths.size()) && reference.size() < widths[std::size_t(marker - 1)])
        reference = reference.leftJustified(widths[std::size_t(marker - 1)], QChar(kTilde));
    return reference;
}

QStringList TLayoutTildeText::Show(const QStringList &stored, const TMarkerWidths &widths)
{
    m_widths = widths;
    m_original.clear();
    QSet<QString> ambiguous;
    QStringList shown;
    shown.reserve(stored.size());
    for (const QString &line : stored) {
        const QString display = ShowLayoutLine(line, widths);
        shown.append(display);
        // Different lines can look alike once shown: at width 3 both "@1x" and "@1 x" become
        // "@1~x". Repeats of the same stored line are no conflict.
        const auto it = m_original.constFind(display);
        if (it != m_original.constEnd() && it.value() != line)
            ambiguous.insert(display);
        else
            m_original.insert(display, line);
    }
    // Removed only after the loop, because a later line with the same shown form would otherwise
    // be entered again as if it were unique.
    for (const QString &display : ambiguous)
        m_original.remove(display);
    return shown;
}

QStringList TLayoutTildeText::Store(const QStringList &shown) const
{
    QStringList stored;
    stored.reserve(shown.size());
    for (const QString &line : shown) {
        const auto it = m_original.constFind(line);
        stored.append(it != m_original.constEnd() ? it.value() : StoreLayoutLine(line, m_widths));
    }
    return stored;
}
