#pragma once

// The picture rules of record windows: what a field's picture (the first
// characters of the dictionary's kind text after the type letter) allows the
// user to type, how its value box shows and hands out its text, and how a
// letter-button definition is read.
//
// A picture holding "-" anywhere is read-only. Its first character selects
// the behaviour: "N" number (right-aligned), "A" text, "J" yes/no, "R" a row
// of letter buttons. Only the exact pictures "N", "NN" and "J" restrict the
// characters that may be typed; "N2" accepts anything. A picture that equals
// its upper-case form makes an editable field upper case ("a" does not).
//
// Pure functions, no state; any thread.

#include <QChar>
#include <QString>
#include <QStringList>

namespace record_edit {

// The picture of a kind text: its first 4 characters.
QString PictureOf(const QString &kindText);
bool IsEditablePicture(const QString &pictureText);
bool IsNumericPicture(const QString &picture);      // starts with "N"
bool IsLetterButtonPicture(const QString &picture); // starts with "R"
// Text and yes/no fields are measured in "B" widths, all others in "K".
bool IsWidePicture(const QString &picture);         // starts with "A" or "J"
bool IsUpperCasePicture(const QString &picture, bool editable);

// Whether a typed character may go into the field: the caret must leave room
// in the width, the field must be editable, and the exact pictures "N", "NN"
// and "J" take only their characters ("N" the decimal comma as well as the
// point).
bool AcceptsCharacter(const QString &picture, bool editable, int caretPosition, int fieldWidth, QChar character);

// The text of a field as the window hands it out: numbers trimmed and
// right-aligned, everything else left-aligned; padded or cut to the width.
QString FieldText(const QString &picture, const QString &valueText, int fieldWidth);
// The text a value box shows for a text put into it.
QString ShownText(const QString &text);
// The text an active editor shows: numbers without their leading blanks.
QString EditorText(const QString &picture, const QString &text);

// Numbers are kept with the decimal point and shown with the decimal comma
// (core/general/decimal_comma.h). The text a field keeps for a text put into
// it or typed: a number's decimal comma becomes the point.
QString KeptText(const QString &picture, const QString &text);
// The text a value box or cell shows for a kept text: a number's decimal
// point becomes the comma.
QString ShownNumberText(const QString &picture, const QString &text);
// A typed text the field refuses when it is left: a text in a field of the
// picture "N" (the one that takes signs and separators) that is neither
// blank nor one number.
bool IsRefusedNumber(const QString &picture, const QString &text);
// The message of a refused number.
QString RefusedNumberMessage(const QString &text);

// True for a number as a user types it: optional sign, digits, optionally a
// point and digits, blanks around.
bool IsNumberText(const QString &text);
// The check of a number field on leaving it: a number right-aligned in the
// width without decimals (blank for zero); a text that is no number, or a
// number that does not fit the width, becomes empty.
QString NormalisedNumberText(const QString &text, int fieldWidth);

// A letter-button definition (the dictionary's WVLDMUTBLK text of the
// field): items split at commas (caption, letters, caption, letters, ...);
// a last item that is a number above 0 is the 1-based default button.
struct TLetterButtonDefinition {
    QStringList items;
    int defaultNumber = 0;
};
TLetterButtonDefinition ParseLetterButtonDefinition(const QString &text);

}  // namespace record_edit
