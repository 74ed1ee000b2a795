/*
 * Plain functions over strings and numbers: they format the caret position, search the text,
 * convert line breaks and fit the window into its area. MemoTextForStorage and MemoTextFromStorage
 * undo each other for text with plain line feeds, so a change to one needs the matching change in
 * the other.
 */
#include "windows/memo_text.h"

#include <QStringList>

#include <algorithm>

QString MemoPositionText(int line, int column)
{
    return QStringLiteral("Rgl") + QString::number(line).rightJustified(4, QLatin1Char(' ')) + QStringLiteral("    Pos")
           + QString::number(column).rightJustified(3, QLatin1Char(' '));
}

std::optional<int> MemoFindText(const QString &text, const TMemoFindRequest &request)
{
    const QString &needle = request.needle;
    const Qt::CaseSensitivity cs = request.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    int start = request.startAt;
    if (start < 0) {
        start = request.caret;
        // With "abc" selected at 10 and searched again, the search starts at 13; a caret at the
        // selection's start would otherwise find the same place again.
        if (request.selectionLength > 0) {
            const QString selected = text.mid(request.selectionStart, request.selectionLength);
            if (selected.compare(needle, cs) == 0)
                start = request.selectionStart + request.selectionLength;
        }
    }
    start = std::clamp(start, 0, int(text.size()));
    if (needle.trimmed().isEmpty())
        return start;
    // An occurrence never spans two lines; the find dialog gives one line.
    const qsizetype found = text.indexOf(needle, start, cs);
    if (found < 0)
        return std::nullopt;
    if (text.mid(found, needle.size()).contains(QLatin1Char('\n')))
        return std::nullopt;
    return int(found);
}

QString MemoNotFoundText(const QString &needle)
{
    return QStringLiteral("De Tekst  '") + needle + QStringLiteral("'  is  NIET  Gevonden");
}

QString MemoTextForStorage(const QString &plainText)
{
    if (plainText.isEmpty())
        return QString();
    // Text that ends in a line feed splits off an empty last line, so it is stored with two CR LF,
    // of which reading drops one.
    QString stored;
    const QStringList lines = plainText.split(QLatin1Char('\n'));
    for (const QString &line : lines)
        stored += line + QStringLiteral("\r\n");
    return stored;
}

QString MemoTextFromStorage(const QString &stored)
{
    QString text = stored;
    // CR LF goes first; replacing lone CR before it would turn each pair into two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

TMemoPlacement MemoPlacement(const TMemoPlacementInput &in)
{
    TMemoPlacement p;
    p.height = std::min(in.windowHeight + in.lines * in.lineHeight - in.workPanelHeight + 10, in.areaHeight);
    p.width = in.windowWidth + in.columns * in.charWidthK - in.workPanelWidth + 10;
    p.width = std::min(std::max(p.width, in.minimumWidth), in.areaWidth);
    p.top = in.top >= 0 ? in.top : in.windowTop;
    if (p.top + p.height > in.areaHeight)
        p.top = in.areaHeight - p.height;
    p.left = in.left >= 0 ? in.left : in.windowLeft;
    if (p.left + p.width > in.areaWidth)
        p.left = in.areaWidth - p.width;
    p.top = std::max(p.top, 0);
    p.left = std::max(p.left, 0);
    // Taken off after the fitting: in an area 600 high, a height of 400 at top 300 moves to top
    // 200 and ends up as 396.
    p.width -= 4;
    p.height -= 4;
    return p;
}
