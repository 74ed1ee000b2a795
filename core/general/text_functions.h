#pragma once

// The general text and number routines that every part of the program calls.
//
// dBASE columns are all text: a number is stored right-aligned in its field
// width with a fixed number of decimals, rounded half away from zero, and a
// zero value is stored as blanks. The exact rules of these routines are
// therefore part of the stored data format: a table written by one
// workstation must be read back, compared and used in keys identically by
// every other one.
//
// Conventions of every routine here:
// - "Space" is the character with code 32 only; tabs and line ends are
//   ordinary characters to every trim and blank test.
// - Positions are 1-based; widths and lengths count characters (an accented
//   letter is one character).
// - The decimal separator read and written is always ".", whatever the locale.
// - No routine keeps state between calls or changes its input unless its
//   comment says so.

#include <QChar>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <span>
#include <stdexcept>

// A value that cannot be written as a number at all (not a number, infinite).
class EInvalidNumber : public std::runtime_error {
public:
    explicit EInvalidNumber(const QString &message);
    // The Dutch text for the user.
    QString Message() const { return m_message; }

private:
    QString m_message;
};

// A number that does not fit its field. A stored field must never hold a cut
// off number (1234567 in five positions is not 12345), so the storage forms
// raise this instead; the window or job reports Message() to the user.
class ENumberTooWide : public EInvalidNumber {
public:
    ENumberTooWide(const QString &numberText, int width);
    QString NumberText() const { return m_numberText; }
    int Width() const { return m_width; }

private:
    QString m_numberText;
    int m_width;
};

// --- Number formatting -------------------------------------------------------
//
// The rounding works on the exact decimal value of the double (its shortest
// text that reads back as the same double), once, half away from zero; so
// 2.345 gives 2.35, -2.345 gives -2.35, 2.3449 gives 2.34 and 0.005 gives 0.01
// on every machine. Width and Decimals are rounded to whole numbers; a negative
// Decimals counts as 0.

// Value with exactly Decimals decimals (no point for 0), right-aligned with
// spaces in Width. A longer text is returned whole: this is a display form.
// Not-a-number and infinite values give "NAN", "INF" or "-INF", aligned.
QString FormatFixed(double value, double width, double decimals);

// The stored form of a number field: exactly Width characters, the number
// right-aligned; Width spaces when the rounded value is zero. Raises
// ENumberTooWide when the rounded number needs more than Width characters and
// EInvalidNumber for not-a-number and infinite values.
QString FormatFixedBlankZero(double value, double width, double decimals);

// As FormatFixedBlankZero, but trailing zeros of the decimals and then a bare
// trailing point are dropped before right-aligning (2.50 in 6 gives "   2.5").
QString FormatFixedTrimZeros(double value, double width, double decimals);

// Nearest whole number, halves away from zero (2.5 gives 3, -2.5 gives -3).
// Values beyond the 64-bit range are clamped to it; not-a-number gives 0.
std::int64_t RoundToInteger(double value);

// --- Comparisons with the program's tolerance of 0.0001 ------------------------

inline constexpr double kValueTolerance = 0.0001;

bool IsNonZero(double value);
bool IsZeroValue(double value);
bool SameValue4(double a, double b);
bool DifferentValue4(double a, double b);

// --- Conversion from text ------------------------------------------------------

// The number that the valid leading part of the text spells: optional leading
// spaces, an optional sign, digits, optionally "." and digits. No exponent
// ("2.5E3" gives 2.5), no thousands separator ("1,5" gives 1). 0 when there is
// no number. Never fails.
double TextToFloat(const QString &text);

// --- Trimming, padding and cutting ---------------------------------------------

QString TrimRightSpaces(const QString &text);
QString TrimLeftSpaces(const QString &text);
// Every "." removed, then the leading and trailing spaces.
QString RemoveDots(const QString &text);
// The text without its leading characters equal to ch; nothing is removed
// unless ch is exactly one character.
QString TrimLeadingText(const QString &text, const QString &ch);
// Fill characters before (PadLeft) or after (PadRight) the text up to Width;
// a text of Width characters or more is cut to its first Width characters.
QString PadLeft(const QString &text, std::uint16_t width, QChar fill);
QString PadRight(const QString &text, std::uint16_t width, QChar fill);
// Count copies of fill; empty for a count of 0 or less.
QString RepeatChar(QChar fill, int count);
// Leading spaces become leading "0" characters ("  12" gives "0012"); trailing
// spaces stay.
QString SpacesToLeadingZeros(const QString &text);
// The Count characters whose last one lies Distance-1 characters before the end
// of the text (Distance 1: ending at the last character). When that start lies
// before the text, the first Count characters. Empty for Count 0 or less.
QString CopyFromRight(const QString &text, int distance, int count);
// Every occurrence of find replaced, repeatedly, until none is left. The text
// is returned unchanged when find is empty or the replacement contains find.
QString ReplaceAllText(const QString &text, const QString &find, const QString &replacement);

// --- Choice and filling ------------------------------------------------------

QString IfThenText(bool flag, const QString &a, const QString &b);
int IfThenInt(bool flag, int a, int b);
void FillTextArray(QStringList &items, const QString &value);
void FillTextArray(std::span<QString> items, const QString &value);

// --- Tests on texts ------------------------------------------------------------

// Empty or spaces only (a tab is not a space).
bool IsBlank(const QString &text);
// The first character that is not a space is a digit, "-" or ".".
bool StartsLikeNumber(const QString &text);
// The shape of an e-mail address: an "@" that is not the last character, no
// second "@" after it, and a "." in the domain part after its first character.
bool IsValidEmail(const QString &text);
// True when the variant holds no value: invalid, a null of any type (what a
// database null or an empty date editor gives), a null object or pointer, or
// an invalid date or date-time. False for 0 and for an empty text.
bool IsEmptyVariant(const QVariant &value);

// --- Splitting -----------------------------------------------------------------

// Fills list (cleared first) with the items of the text between separators.
// Trailing spaces of the text are never part of an item; a separator at the
// end adds no empty last item ("a,,b," gives "a", "", "b"; ",a" gives "", "a").
// With trim every item loses its leading and trailing spaces; with dropEmpty
// blank items are removed (after trimming).
void SplitText(const QString &text, QChar separator, QStringList &list, bool trim,
               bool dropEmpty);
// SplitText with "," and neither flag.
void SplitCommaText(const QString &text, QStringList &list);
