#include "core/general/text_functions.h"

#include <QDate>
#include <QDateTime>
#include <QObject>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

constexpr QChar kSpace = QLatin1Char(' ');

// Widths and decimal counts come in as reals; field widths are small, but a
// wild value must not make us allocate gigabytes.
constexpr std::int64_t kMaxWidth = 65535;
constexpr std::int64_t kMaxDecimals = 400;

int ClampedWhole(double value, std::int64_t maximum)
{
    return static_cast<int>(std::clamp<std::int64_t>(RoundToInteger(value), 0, maximum));
}

// Room for the longest text WriteRoundedFixed writes: a sign, a carry digit,
// every double in fixed notation and the most decimals asked for.
constexpr std::size_t kFixedTextRoom = 2 + 512 + kMaxDecimals + 1;

// The value rounded once, half away from zero, to `decimals` decimals, written
// in fixed notation with "." and a leading "-" when negative (never "-0"),
// into `out` (kFixedTextRoom characters); its length. The digits are those of
// the shortest decimal text that reads back as the same double, so the
// decision is taken on the decimal value the user typed or the program
// computed, not on binary noise below it. Every number stored goes through
// here: it works in the buffer, without a string of its own.
std::size_t WriteRoundedFixed(double value, int decimals, char *out)
{
    char text[512];
    const auto result = std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::fixed);
    // The buffer holds every double in fixed notation; the fallback is only
    // there so that a failure can never leave us without digits.
    std::size_t length = 1;
    if (result.ec == std::errc() && result.ptr != text)
        length = std::size_t(result.ptr - text);
    else
        text[0] = '0';
    const auto *point = static_cast<const char *>(std::memchr(text, '.', length));
    const std::size_t integerLength = point ? std::size_t(point - text) : length;
    const char *fraction = point ? point + 1 : text + length;
    const std::size_t fractionLength = point ? length - integerLength - 1 : 0;
    const std::size_t wanted = std::size_t(std::max(decimals, 0));

    // The integer digits and the decimals kept, behind a slot for a carry.
    char digits[1 + 512 + kMaxDecimals];
    char *const first = digits + 1;
    std::memcpy(first, text, integerLength);
    const std::size_t kept = std::min(fractionLength, wanted);
    std::memcpy(first + integerLength, fraction, kept);
    std::memset(first + integerLength + kept, '0', wanted - kept);
    std::size_t count = integerLength + wanted;
    char *begin = first;
    if (fractionLength > wanted && fraction[wanted] >= '5') {
        std::size_t i = count;
        while (i > 0 && first[i - 1] == '9')
            first[--i] = '0';
        if (i > 0) {
            ++first[i - 1];
        } else {
            *--begin = '1';
            ++count;
        }
    }

    const char *const end = begin + count;
    const char *const decimalsAt = end - wanted;
    const bool isZero = std::all_of(static_cast<const char *>(begin), end, [](char c) { return c == '0'; });
    const char *integerAt = begin;
    while (integerAt < decimalsAt && *integerAt == '0')
        ++integerAt;
    char *o = out;
    if (value < 0 && !isZero)
        *o++ = '-';
    if (integerAt == decimalsAt) {
        *o++ = '0';
    } else {
        std::memcpy(o, integerAt, std::size_t(decimalsAt - integerAt));
        o += decimalsAt - integerAt;
    }
    if (wanted > 0) {
        *o++ = '.';
        std::memcpy(o, decimalsAt, wanted);
        o += wanted;
    }
    return std::size_t(o - out);
}

// `text` behind as many spaces as make it `width` long, in one string.
QString PaddedLatin1(const char *text, std::size_t length, int width)
{
    const qsizetype size = qsizetype(length);
    const qsizetype pad = width > size ? width - size : 0;
    QString result(pad + size, Qt::Uninitialized);
    QChar *out = result.data();
    std::fill(out, out + pad, kSpace);
    for (qsizetype i = 0; i < size; ++i)
        out[pad + i] = QLatin1Char(text[i]);
    return result;
}

QString SpecialValueText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

QString PadLeftSpaces(const QString &text, int width)
{
    if (text.size() >= width)
        return text;
    return QString(width - text.size(), kSpace) + text;
}

// The stored form shared by FormatFixedBlankZero and FormatFixedTrimZeros.
QString StoredNumberText(double value, double width, double decimals, bool trimZeros)
{
    if (!std::isfinite(value)) {
        throw EInvalidNumber(QStringLiteral("Ongeldig getal %1 kan niet worden opgeslagen")
                                 .arg(SpecialValueText(value)));
    }
    const int w = ClampedWhole(width, kMaxWidth);
    const int d = ClampedWhole(decimals, kMaxDecimals);
    char text[kFixedTextRoom];
    std::size_t length = WriteRoundedFixed(value, d, text);
    if (std::none_of(text, text + length, [](char c) { return c >= '1' && c <= '9'; }))
        return QString(w, kSpace);
    if (trimZeros && std::memchr(text, '.', length) != nullptr) {
        while (text[length - 1] == '0')
            --length;
        if (text[length - 1] == '.')
            --length;
    }
    if (length > std::size_t(w))
        throw ENumberTooWide(QString::fromLatin1(text, qsizetype(length)), w);
    return PaddedLatin1(text, length, w);
}

bool TextFunctionsIsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

EInvalidNumber::EInvalidNumber(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

ENumberTooWide::ENumberTooWide(const QString &numberText, int width)
    : EInvalidNumber(QStringLiteral("Getal %1 past niet in %2 %3")
                         .arg(numberText)
                         .arg(width)
                         .arg(width == 1 ? QStringLiteral("positie") : QStringLiteral("posities")))
    , m_numberText(numberText)
    , m_width(width)
{
}

QString FormatFixed(double value, double width, double decimals)
{
    const int w = ClampedWhole(width, kMaxWidth);
    if (!std::isfinite(value))
        return PadLeftSpaces(SpecialValueText(value), w);
    char text[kFixedTextRoom];
    const std::size_t length = WriteRoundedFixed(value, ClampedWhole(decimals, kMaxDecimals), text);
    return PaddedLatin1(text, length, w);
}

QString FormatFixedBlankZero(double value, double width, double decimals)
{
    return StoredNumberText(value, width, decimals, false);
}

QString FormatFixedTrimZeros(double value, double width, double decimals)
{
    return StoredNumberText(value, width, decimals, true);
}

std::int64_t RoundToInteger(double value)
{
    if (std::isnan(value))
        return 0;
    // std::round rounds halves away from zero on the binary value; a double
    // whose shortest decimal text ends in ".5" is exactly that half, so this
    // agrees with rounding the decimal text.
    const double rounded = std::round(value);
    constexpr double kLimit = 9223372036854775807.0; // 2^63
    if (rounded >= kLimit)
        return std::numeric_limits<std::int64_t>::max();
    if (rounded <= -kLimit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(rounded);
}

bool IsNonZero(double value)
{
    return std::fabs(value) >= kValueTolerance;
}

bool IsZeroValue(double value)
{
    return std::fabs(value) < kValueTolerance;
}

bool SameValue4(double a, double b)
{
    return std::fabs(a - b) < kValueTolerance;
}

bool DifferentValue4(double a, double b)
{
    return std::fabs(a - b) >= kValueTolerance;
}

double TextToFloat(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i) == kSpace)
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    std::string number = "0";
    bool anyDigit = false;
    while (i < n && TextFunctionsIsAsciiDigit(text.at(i))) {
        number += static_cast<char>(text.at(i).unicode());
        anyDigit = true;
        ++i;
    }
    if (i < n && text.at(i) == QLatin1Char('.')) {
        number += '.';
        ++i;
        while (i < n && TextFunctionsIsAsciiDigit(text.at(i))) {
            number += static_cast<char>(text.at(i).unicode());
            anyDigit = true;
            ++i;
        }
    }
    if (!anyDigit)
        return 0.0;
    double value = 0.0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value,
                                        std::chars_format::fixed);
    if (result.ec != std::errc())
        return 0.0;
    return negative ? -value : value;
}

QString TrimRightSpaces(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == kSpace)
        --end;
    return text.left(end);
}

QString TrimLeftSpaces(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == kSpace)
        ++start;
    return text.mid(start);
}

QString RemoveDots(const QString &text)
{
    QString withoutDots = text;
    withoutDots.remove(QLatin1Char('.'));
    return TrimLeftSpaces(TrimRightSpaces(withoutDots));
}

QString TrimLeadingText(const QString &text, const QString &ch)
{
    if (ch.size() != 1)
        return text;
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == ch.at(0))
        ++start;
    return text.mid(start);
}

QString PadLeft(const QString &text, std::uint16_t width, QChar fill)
{
    if (text.size() >= width)
        return text.left(width);
    return QString(width - text.size(), fill) + text;
}

QString PadRight(const QString &text, std::uint16_t width, QChar fill)
{
    if (text.size() >= width)
        return text.left(width);
    return text + QString(width - text.size(), fill);
}

QString RepeatChar(QChar fill, int count)
{
    return count > 0 ? QString(count, fill) : QString();
}

QString SpacesToLeadingZeros(const QString &text)
{
    const QString trimmed = TrimLeftSpaces(text);
    return QString(text.size() - trimmed.size(), QLatin1Char('0')) + trimmed;
}

QString CopyFromRight(const QString &text, int distance, int count)
{
    if (count <= 0)
        return QString();
    // 0-based start of the piece; the arithmetic is done in 64 bits so that
    // extreme arguments cannot overflow.
    const std::int64_t start = static_cast<std::int64_t>(text.size()) - distance - count + 1;
    if (start < 0)
        return text.left(count);
    if (start >= text.size())
        return QString();
    return text.mid(static_cast<qsizetype>(start), count);
}

QString ReplaceAllText(const QString &text, const QString &find, const QString &replacement)
{
    if (find.isEmpty() || replacement.contains(find))
        return text;
    // A replacement that does not contain find can still form a new
    // occurrence together with its neighbours, and for some pairs that goes
    // on without end; such a text would only grow, so a bound stops it.
    const qsizetype limit = 64 * (text.size() + replacement.size()) + (1 << 20);
    QString result = text;
    // Before the last replacement there was no occurrence left of it, so a
    // new one can only start where it may overlap the replaced part.
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = result.indexOf(find, from);
        if (at < 0)
            return result;
        result.replace(at, find.size(), replacement);
        if (result.size() > limit) {
            throw std::runtime_error(
                QStringLiteral("Vervangen van \"%1\" door \"%2\" houdt niet op").arg(find,
                    replacement).toStdString());
        }
        from = std::max<qsizetype>(0, at - find.size() + 1);
    }
}

QString IfThenText(bool flag, const QString &a, const QString &b)
{
    return flag ? a : b;
}

int IfThenInt(bool flag, int a, int b)
{
    return flag ? a : b;
}

void FillTextArray(QStringList &items, const QString &value)
{
    for (QString &item : items)
        item = value;
}

void FillTextArray(std::span<QString> items, const QString &value)
{
    for (QString &item : items)
        item = value;
}

bool IsBlank(const QString &text)
{
    for (QChar c : text) {
        if (c != kSpace)
            return false;
    }
    return true;
}

bool StartsLikeNumber(const QString &text)
{
    for (QChar c : text) {
        if (c == kSpace)
            continue;
        return TextFunctionsIsAsciiDigit(c) || c == QLatin1Char('-') || c == QLatin1Char('.');
    }
    return false;
}

bool IsValidEmail(const QString &text)
{
    if (IsBlank(text))
        return false;
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    if (at < 0 || at == text.size() - 1)
        return false;
    const QString domain = text.mid(at + 1);
    if (domain.contains(QLatin1Char('@')))
        return false;
    return domain.indexOf(QLatin1Char('.'), 1) >= 1;
}

bool IsEmptyVariant(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return true;
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return !value.toDate().isValid();
    case QMetaType::QDateTime:
        return !value.toDateTime().isValid();
    default:
        break;
    }
    if (value.metaType().flags().testFlag(QMetaType::PointerToQObject))
        return value.value<QObject *>() == nullptr;
    return false;
}

void SplitText(const QString &text, QChar separator, QStringList &list, bool trim,
               bool dropEmpty)
{
    list.clear();
    const QString walked = TrimRightSpaces(text);
    qsizetype start = 0;
    for (qsizetype i = 0; i < walked.size(); ++i) {
        if (walked.at(i) == separator) {
            list.append(walked.mid(start, i - start));
            start = i + 1;
        }
    }
    if (start < walked.size())
        list.append(walked.mid(start));
    if (trim) {
        for (QString &item : list)
            item = TrimLeftSpaces(TrimRightSpaces(item));
    }
    if (dropEmpty)
        list.removeIf([](const QString &item) { return IsBlank(item); });
}

void SplitCommaText(const QString &text, QStringList &list)
{
    SplitText(text, QLatin1Char(','), list, false, false);
}
