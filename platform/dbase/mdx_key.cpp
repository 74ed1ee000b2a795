/*
 * Orders and converts index keys, which are raw bytes whose meaning depends on a key type.
 * Comparison picks a numeric, date or bytewise order from the type and length. Numeric keys are
 * first unpacked into a normalized decimal, and decoding back to text starts from that same form,
 * so both agree on what a key is worth. Encoding parses text straight into packed digits, with no
 * floating point involved. Nothing here keeps state between calls.
 */
#include "platform/dbase/mdx_key.h"

#include "platform/dbase/mdx_format.h"

#include <QDate>

#include <cstring>

namespace plonix::dbase::mdx {

namespace {

// The value is 0.d1d2d3... times ten to the exponent. When it is not zero, the first digit is
// nonzero and unused places hold 0, and the magnitude comparison relies on both.
struct Decimal {
    bool zero = true;
    bool negative = false;
    int exponent = 0;               // digits before the decimal point
    std::uint8_t digits[kBcdMaxDigits] = {};
};

Decimal DecodeBcd(const std::uint8_t *key)
{
    Decimal d;
    // The digit count sits in five bits of the second byte, so it can read as high as 31; the cap
    // keeps the loop inside the array.
    const int count = std::min<int>((key[1] >> 2) & 0x1F, kBcdMaxDigits);
    bool any = false;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t byte = key[2 + i / 2];
        const std::uint8_t digit = (i % 2 == 0) ? (byte >> 4) : (byte & 0x0F);
        d.digits[i] = digit > 9 ? 9 : digit;
        any = any || d.digits[i] != 0;
    }
    // A fresh value drops the stored sign and exponent, so all zeros compare equal. It also
    // guarantees that the search for the first nonzero digit ends.
    if (!any)
        return Decimal{};
    // A mantissa written with leading zeros still compares by value.
    int lead = 0;
    while (d.digits[lead] == 0)
        ++lead;
    if (lead > 0) {
        std::memmove(d.digits, d.digits + lead, kBcdMaxDigits - lead);
        std::memset(d.digits + kBcdMaxDigits - lead, 0, lead);
    }
    d.zero = false;
    d.negative = (key[1] & kBcdSignBit) != 0;
    // Each leading zero removed costs one power of ten: digits 00125 with exponent 4 become 125
    // with exponent 2, still 12.5.
    d.exponent = int(key[0]) - kBcdExponentBias - lead;
    return d;
}

int CompareMagnitude(const Decimal &a, const Decimal &b)
{
    if (a.exponent != b.exponent)
        return a.exponent < b.exponent ? -1 : 1;
    // With equal exponents, left-aligned and zero-padded digits order bytewise just as their
    // values do.
    return std::memcmp(a.digits, b.digits, kBcdMaxDigits);
}

int CompareBcd(const std::uint8_t *a, const std::uint8_t *b)
{
    const Decimal x = DecodeBcd(a);
    const Decimal y = DecodeBcd(b);
    const int sx = x.zero ? 0 : (x.negative ? -1 : 1);
    const int sy = y.zero ? 0 : (y.negative ? -1 : 1);
    if (sx != sy)
        return sx < sy ? -1 : 1;
    if (sx == 0)
        return 0;
    const int m = CompareMagnitude(x, y);
    // Among negatives the larger magnitude sorts first: -12 has exponent 2 against 1 for -5, so m
    // is 1 and the result is -1.
    return sx > 0 ? m : -m;
}

int CompareDouble(const std::uint8_t *a, const std::uint8_t *b)
{
    const double x = DateKeyValue(a);
    const double y = DateKeyValue(b);
    // NaN (only in a damaged file) sorts first, consistently.
    const bool nx = x != x, ny = y != y;
    if (nx || ny)
        return nx == ny ? 0 : (nx ? -1 : 1);
    return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace

int CompareKeys(char keyType, const std::uint8_t *a, const std::uint8_t *b, int length)
{
    // The decoders take no length, so a key too short for its type is compared bytewise instead.
    if (keyType == 'N' && length >= kNumericKeyLength)
        return CompareBcd(a, b);
    if (keyType == 'D' && length >= kDateKeyLength)
        return CompareDouble(a, b);
    return std::memcmp(a, b, size_t(length));
}

QByteArray EncodeNumericKey(QByteArrayView text)
{
    QByteArray key(kNumericKeyLength, '\0');
    key[0] = char(kBcdExponentBias);
    key[1] = char(kBcdLowBits);

    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    QByteArray intPart, fracPart;
    while (i < n && text[i] >= '0' && text[i] <= '9')
        intPart += text[i++];
    if (i < n && (text[i] == '.' || text[i] == ',')) {
        ++i;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            fracPart += text[i++];
    }
    // Strip leading zeros of the whole part and trailing zeros of the fraction.
    qsizetype lead = 0;
    while (lead < intPart.size() && intPart[lead] == '0')
        ++lead;
    intPart = intPart.mid(lead);
    while (!fracPart.isEmpty() && fracPart.endsWith('0'))
        fracPart.chop(1);

    QByteArray mantissa;
    int exponent = 0;
    if (!intPart.isEmpty()) {
        exponent = int(intPart.size());
        mantissa = intPart + fracPart;
    } else {
        qsizetype zeros = 0;
        while (zeros < fracPart.size() && fracPart[zeros] == '0')
            ++zeros;
        // Zeros right after the point become a negative exponent: 0.005 gives mantissa 5 and
        // exponent -2.
        exponent = -int(zeros);
        mantissa = fracPart.mid(zeros);
    }
    // The exponent is already fixed, so whole-number zeros can go too: 1200 keeps exponent 4 with
    // mantissa 12.
    while (!mantissa.isEmpty() && mantissa.endsWith('0'))
        mantissa.chop(1);
    if (mantissa.isEmpty())
        return key;  // zero
    // Excess digits are cut off, not rounded.
    if (mantissa.size() > kBcdMaxDigits)
        mantissa.truncate(kBcdMaxDigits);
    // Keeps the biased exponent within 0 to 255, the range of its single byte.
    exponent = std::clamp(exponent, -kBcdExponentBias, 255 - kBcdExponentBias);

    key[0] = char(kBcdExponentBias + exponent);
    std::uint8_t flags = std::uint8_t((mantissa.size() << 2) | kBcdLowBits);
    if (negative)
        flags |= kBcdSignBit;
    key[1] = char(flags);
    // Two digits share a byte, high half first, so -12.50 packs 125 as 0x12 0x50. The OR depends
    // on the key starting out zeroed.
    for (qsizetype d = 0; d < mantissa.size(); ++d) {
        const std::uint8_t digit = std::uint8_t(mantissa[d] - '0');
        std::uint8_t &byte = reinterpret_cast<std::uint8_t &>(key.data()[2 + d / 2]);
        byte |= (d % 2 == 0) ? std::uint8_t(digit << 4) : digit;
    }
    return key;
}

QByteArray DecodeNumericKey(const std::uint8_t *key)
{
    const Decimal d = DecodeBcd(key);
    if (d.zero)
        return QByteArrayLiteral("0");
    int count = kBcdMaxDigits;
    while (count > 0 && d.digits[count - 1] == 0)
        --count;
    QByteArray out;
    if (d.negative)
        out += '-';
    if (d.exponent <= 0) {
        out += "0.";
        out += QByteArray(-d.exponent, '0');
        for (int i = 0; i < count; ++i)
            out += char('0' + d.digits[i]);
        return out;
    }
    // Runs to the longer of digits and exponent: 125 with exponent 2 prints 12.5, while 1 with
    // exponent 3 is padded to 100.
    for (int i = 0; i < std::max(count, d.exponent); ++i) {
        if (i == d.exponent)
            out += '.';
        out += char('0' + (i < count ? d.digits[i] : 0));
    }
    return out;
}

QByteArray EncodeDateKey(QByteArrayView yyyymmdd)
{
    double value = 0.0;
    const QByteArray text = yyyymmdd.toByteArray().trimmed();
    if (text.size() == 8) {
        const QDate date = QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyyMMdd"));
        if (date.isValid())
            value = double(date.toJulianDay());
    }
    QByteArray key(kDateKeyLength, '\0');
    std::memcpy(key.data(), &value, sizeof value);  // little-endian hosts only
    return key;
}

double DateKeyValue(const std::uint8_t *key)
{
    double value;
    // Copying the bytes avoids any alignment demand on the key pointer.
    std::memcpy(&value, key, sizeof value);
    return value;
}

std::uint8_t UpperWindows1252(std::uint8_t c)
{
    if (c >= 'a' && c <= 'z')
        return std::uint8_t(c - 32);
    // 0xF7 is the division sign, not a letter, so it must not be shifted.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return std::uint8_t(c - 32);
    switch (c) {
    case 0x9A: return 0x8A;  // š
    case 0x9C: return 0x8C;  // œ
    case 0x9E: return 0x8E;  // ž
    case 0xFF: return 0x9F;  // ÿ
    default: return c;
    }
}

}  // namespace plonix::dbase::mdx
