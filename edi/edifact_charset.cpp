/*
 * Brings text into the UNOA repertoire, one character at a time. ToUnoaText first tests whether
 * raising small letters is enough and then copies the text in a single loop. Otherwise it goes
 * through the text by code point and tries three ways in order: the character itself in upper
 * case, the spelling table, and the base letters of its compatibility decomposition. What none of
 * them can place becomes a blank. UnoaSegmentLine puts the byte conversion and the line end behind
 * that, and no state is kept between calls.
 */
#include "edi/edifact_charset.h"

#include "edi/code_page.h"

#include <QChar>

namespace {

// Letters that no decomposition takes to a base letter, in upper case.
const char *SpelledLetter(char32_t c)
{
    switch (c) {
    case U'ß':
    case U'ẞ':
        return "SS";
    case U'Æ':
    case U'æ':
        return "AE";
    case U'Œ':
    case U'œ':
        return "OE";
    case U'Ø':
    case U'ø':
        return "O";
    case U'Þ':
    case U'þ':
        return "TH";
    case U'Ð':
    case U'ð':
    case U'Đ':
    case U'đ':
        return "D";
    case U'Ł':
    case U'ł':
        return "L";
    case U'Ħ':
    case U'ħ':
        return "H";
    case U'Ŧ':
    case U'ŧ':
        return "T";
    case U'ı':
        return "I";
    case U'Ŋ':
    case U'ŋ':
        return "N";
    case U'ĸ':
        return "K";
    default:
        return nullptr;
    }
}

char32_t UpperAscii(char32_t c) { return c >= U'a' && c <= U'z' ? c - 32 : c; }

} // namespace

bool IsUnoaCharacter(char32_t c)
{
    if ((c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9'))
        return true;
    switch (c) {
    case U' ': case U'.': case U',': case U'-': case U'(': case U')': case U'/': case U'=':
    case U'!': case U'"': case U'%': case U'&': case U'*': case U';': case U'<': case U'>':
    case U'\'': case U'+': case U':': case U'?':
        return true;
    default:
        return false;
    }
}

QString ToUnoaText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool plain = true;
    for (const QChar c : text) {
        // Half of a surrogate pair is never in the repertoire, so a text with characters beyond 16
        // bits takes the slow path below.
        if (!IsUnoaCharacter(UpperAscii(c.unicode()))) {
            plain = false;
            break;
        }
    }
    if (plain) {
        // The usual segment: only small letters to raise.
        for (const QChar c : text)
            out.append(QChar(char16_t(UpperAscii(c.unicode()))));
        return out;
    }
    // By code point, so that a surrogate pair counts as one character and yields one blank, not
    // two.
    for (const char32_t c : text.toUcs4()) {
        const char32_t upper = UpperAscii(c);
        if (IsUnoaCharacter(upper)) {
            out.append(QChar(char16_t(upper)));
            continue;
        }
        // Looked up by the character as it came, since UpperAscii raises only a to z; the table
        // therefore lists both cases.
        if (const char *spelled = SpelledLetter(c)) {
            out.append(QLatin1String(spelled));
            continue;
        }
        // The base letters of a decomposed letter (é is e and an accent, the
        // ligature ﬁ is f and i); its marks go.
        QString base;
        if (c > 0x7F) {
            for (const char32_t part : QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD).toUcs4()) {
                const char32_t p = UpperAscii(part);
                if ((p >= U'A' && p <= U'Z') || (p >= U'0' && p <= U'9'))
                    base.append(QChar(char16_t(p)));
                else if (QChar::category(part) != QChar::Mark_NonSpacing
                         && QChar::category(part) != QChar::Mark_SpacingCombining
                         && QChar::category(part) != QChar::Mark_Enclosing) {
                    // Letters already collected go too: ½ decomposes to 1, a fraction slash and 2,
                    // and the slash turns the whole into one blank, while ² simply gives 2.
                    base.clear(); // not a letter of the Latin alphabet
                    break;
                }
            }
        }
        out.append(base.isEmpty() ? QStringLiteral(" ") : base);
    }
    return out;
}

QByteArray UnoaSegmentLine(const QString &segment) { return TextToAnsi(ToUnoaText(segment)) + "\r\n"; }
