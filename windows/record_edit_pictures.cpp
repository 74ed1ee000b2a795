/*
 * Answers questions about a field's picture by testing its text directly, and turns field values
 * into the forms they are kept, shown and edited in. A numeric value passes through KeptText on
 * its way in and through ShownNumberText or EditorText on its way out, so the number test, which
 * knows the point but not the comma, belongs on the kept form. No function keeps state between
 * calls.
 */
#include "windows/record_edit_pictures.h"

#include "core/general/decimal_comma.h"
#include "core/general/text_functions.h"

#include <QRegularExpression>

#include <stdexcept>

namespace record_edit {

QString PictureOf(const QString &kindText) { return kindText.left(4); }

bool IsEditablePicture(const QString &pictureText) { return !pictureText.contains(QLatin1Char('-')); }

bool IsNumericPicture(const QString &picture) { return picture.startsWith(QLatin1Char('N')); }

bool IsLetterButtonPicture(const QString &picture) { return picture.startsWith(QLatin1Char('R')); }

bool IsWidePicture(const QString &picture) {
    return picture.startsWith(QLatin1Char('A')) || picture.startsWith(QLatin1Char('J'));
}

// Compares the whole picture, so "N2" and an empty picture count as upper case too, while "Ab"
// does not.
bool IsUpperCasePicture(const QString &picture, bool editable) {
    return editable && picture == picture.toUpper();
}

// The caret counts from 0: in a field of width 10 a caret at 9 still accepts a character, one at
// 10 does not.
bool AcceptsCharacter(const QString &picture, bool editable, int caretPosition, int fieldWidth, QChar character) {
    if (!editable || caretPosition + 1 > fieldWidth) {
        return false;
    }
    if (picture == QLatin1String("N")) {
        return QStringLiteral("1234567890 .,-").contains(character);
    }
    if (picture == QLatin1String("NN")) {
        return QStringLiteral("1234567890").contains(character);
    }
    if (picture == QLatin1String("J")) {
        return QStringLiteral("JNjn").contains(character);
    }
    return true;
}

QString FieldText(const QString &picture, const QString &valueText, int fieldWidth) {
    // A negative width is raised to 0 before the cast; cast directly, -1 would become 65535 and
    // pad the text to that length.
    const auto width = std::uint16_t(qMax(0, fieldWidth));
    if (IsNumericPicture(picture)) {
        return PadLeft(valueText.trimmed(), width, QLatin1Char(' '));
    }
    return PadRight(valueText, width, QLatin1Char(' '));
}

QString ShownText(const QString &text) { return TrimRightSpaces(text); }

QString EditorText(const QString &picture, const QString &text) {
    const QString shown = TrimRightSpaces(text);
    return IsNumericPicture(picture) ? ShownDecimalText(TrimLeftSpaces(shown)) : shown;
}

QString KeptText(const QString &picture, const QString &text) {
    return IsNumericPicture(picture) ? StoredDecimalText(text) : text;
}

QString ShownNumberText(const QString &picture, const QString &text) {
    return IsNumericPicture(picture) ? ShownDecimalText(text) : text;
}

// Tests for exactly "N", unlike IsNumericPicture: a field with picture "N2" is never refused here,
// whatever it holds.
bool IsRefusedNumber(const QString &picture, const QString &text) {
    return picture == QLatin1String("N") && !IsBlank(text) && !IsTypedNumber(text);
}

QString RefusedNumberMessage(const QString &text) {
    return QStringLiteral("\"") + text.trimmed() + QStringLiteral("\" is geen getal (bijvoorbeeld 0,45).");
}

bool IsNumberText(const QString &text) {
    // Takes "12", "-3.", ".5" and " +4.25 "; refuses "1,5", "1e3", a lone sign and blank text.
    // Being static, the expression is built once.
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d+(\\.\\d*)?|\\.\\d+)\\s*$"));
    return number.match(text).hasMatch();
}

QString NormalisedNumberText(const QString &text, int fieldWidth) {
    if (!IsNumberText(text)) {
        return QString();
    }
    try {
        return FormatFixedBlankZero(TextToFloat(text), fieldWidth, 0);
    } catch (const std::exception &) {
        // Too wide for the field: the user typed more digits than it holds.
        return QString();
    }
}

TLetterButtonDefinition ParseLetterButtonDefinition(const QString &text) {
    TLetterButtonDefinition definition;
    if (TrimRightSpaces(text).isEmpty()) {
        return definition;
    }
    definition.items = TrimRightSpaces(text).split(QLatin1Char(','));
    const QString last = definition.items.last().trimmed();
    // "Ja,J,Nee,N,2" gives the items Ja, J, Nee, N and default 2. A last item of "0" stays in the
    // list and the default remains 0. IsNumberText comes first so that TextToFloat sees number
    // texts and not captions.
    if (IsNumberText(last) && TextToFloat(last) > 0) {
        definition.defaultNumber = int(RoundToInteger(TextToFloat(last)));
        definition.items.removeLast();
    }
    return definition;
}

}  // namespace record_edit
