#pragma once

// The layout lines as the layout text editors show them: every marker
// reference ("@" or "»" and one to three digits naming a defined marker) is
// followed by "~" up to the marker's print width, so the author sees how
// much room the field takes on the line; storing turns that padding back
// into blanks.
//
// Only the padding goes back: a "~" elsewhere in a line is ordinary text
// to the layout engine, which prints it, so it is stored as it stands. A
// line that was not changed since it was shown is stored exactly as it was
// read, so opening and saving a layout never changes its text.
//
// Plain values; no tables, no windows.

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// Marker widths: index n-1 holds the print width of marker n.
using TMarkerWidths = std::vector<int>;

// One stored line as shown: after a reference to marker m whose width
// exceeds the reference (width - digits - 1 = n > 0), n "~" are appended
// and up to n blanks (or "€", the byte 0x80) that follow it are dropped.
// A number above the marker count, "@" without digits or a sign at the very
// end of the line is no reference. Nothing of the line is lost.
QString ShowLayoutLine(const QString &line, const TMarkerWidths &widths);
// One shown line stored: after each reference, the run of "~" that follows
// it, at most as many as its padding, becomes blanks; everything else stays.
QString StoreLayoutLine(const QString &line, const TMarkerWidths &widths);

// The reference the field list inserts for marker m: "@" + m, padded with
// "~" to the marker's width when it is shorter; empty for m < 1.
QString DefinedFieldReference(int marker, const TMarkerWidths &widths);

// The lines of one editor: shown from the stored lines, and stored back
// with the unchanged lines as they were read.
class TLayoutTildeText {
public:
    QStringList Show(const QStringList &stored, const TMarkerWidths &widths);
    QStringList Store(const QStringList &shown) const;

private:
    TMarkerWidths m_widths;
    // Shown form -> the stored line it came from; a shown form that two
    // different stored lines give is left out (it is stored by the rule).
    QHash<QString, QString> m_original;
};
