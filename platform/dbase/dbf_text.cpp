#include "platform/dbase/dbf_text.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plonix::dbase {

namespace {

// 0x80..0x9F of Windows-1252; 0 marks the undefined bytes (kept as C1 controls).
constexpr char16_t kHigh[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

char EncodeChar(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == c || (kHigh[i] == 0 && c == char16_t(0x80 + i)))
            return char(0x80 + i);
    }
    return '?';
}

}  // namespace

QString DecodeWindows1252(const char *bytes, int length)
{
    QString text(length, Qt::Uninitialized);
    QChar *out = text.data();
    for (int i = 0; i < length; ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80] != 0)
            out[i] = QChar(kHigh[b - 0x80]);
        else
            out[i] = QChar(char16_t(b));
    }
    return text;
}

QByteArray EncodeWindows1252(const QString &text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    const QChar *in = text.constData();
    for (qsizetype i = 0; i < text.size(); ++i)
        bytes[i] = EncodeChar(in[i].unicode());
    return bytes;
}

void EncodeWindows1252Padded(const QString &text, char *out, int width)
{
    const int n = int(std::min<qsizetype>(text.size(), width));
    const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
    // Mostly plain ASCII: those characters are their own bytes, a block at a
    // time while they last. A character of a block that is not ASCII sends
    // the block, and all after it, through EncodeChar.
    int i = 0;
#if defined(__SSE2__)
    const __m128i high = _mm_set1_epi16(short(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i + 8));
        const __m128i over = _mm_and_si128(_mm_or_si128(a, b), high);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(over, zero)) != 0xFFFF)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(a, b));
    }
    if (i + 8 <= n) {
        // Eight characters here, and when fewer than eight are left, the
        // last eight of the text if they are ASCII too (a byte written twice
        // is the same byte).
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(a, high), zero)) == 0xFFFF) {
            _mm_storel_epi64(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(a, a));
            i += 8;
            if (i < n && n - 8 <= i) {
                const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + n - 8));
                if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(last, high), zero)) == 0xFFFF) {
                    _mm_storel_epi64(reinterpret_cast<__m128i *>(out + n - 8), _mm_packus_epi16(last, last));
                    i = n;
                }
            }
        }
    }
#else
    for (; i + 8 <= n; i += 8) {
        char16_t any = 0;
        for (int k = 0; k < 8; ++k)
            any |= in[i + k];
        if (any >= 0x80)
            break;
        for (int k = 0; k < 8; ++k)
            out[i + k] = char(in[i + k]);
    }
#endif
    // Short texts and the ends of longer ones: four ASCII characters at a
    // time (the first character in the low bits).
    for (; std::endian::native == std::endian::little && i + 4 <= n; i += 4) {
        std::uint64_t four;
        std::memcpy(&four, in + i, sizeof four);
        if ((four & 0xFF80FF80FF80FF80u) != 0)
            break;
        out[i] = char(four);
        out[i + 1] = char(four >> 16);
        out[i + 2] = char(four >> 32);
        out[i + 3] = char(four >> 48);
    }
    for (; i < n; ++i) {
        const char16_t c = in[i];
        out[i] = c < 0x80 ? char(c) : EncodeChar(c);
    }
    if (n < width)
        std::memset(out + n, ' ', size_t(width - n));
}

}  // namespace plonix::dbase
