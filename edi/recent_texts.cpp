#include "edi/recent_texts.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t kRecentTexts = 1024;

// The texts RecentText made last, placed by a hash of their characters.
thread_local std::array<QString, kRecentTexts> tRecentTexts;

// The characters of two short texts of `size` characters the same: four at a
// time, then the last four (overlapping), without a call of memcmp.
bool SameChars(const QChar *a, const QChar *b, qsizetype size)
{
    if (size < 4) {
        for (qsizetype k = 0; k < size; ++k)
            if (a[k] != b[k])
                return false;
        return true;
    }
    std::uint64_t x;
    std::uint64_t y;
    for (qsizetype k = 0; k + 4 <= size; k += 4) {
        std::memcpy(&x, a + k, 8);
        std::memcpy(&y, b + k, 8);
        if (x != y)
            return false;
    }
    std::memcpy(&x, a + size - 4, 8);
    std::memcpy(&y, b + size - 4, 8);
    return x == y;
}

}  // namespace

QString RecentText(const QChar *chars, qsizetype size)
{
    if (size <= 0 || size > kLongestRecentText)
        return QString(chars, size);
    // The length and the first and last four characters (those there are)
    // choose the place: a text that meets another there replaces it.
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    if (size >= 4) {
        std::memcpy(&head, chars, 8);
        std::memcpy(&tail, chars + size - 4, 8);
    } else {
        for (qsizetype k = 0; k < size; ++k)
            head = head << 16 | chars[k].unicode();
    }
    const std::uint64_t hash =
        (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ (std::uint64_t(size) << 32);
    QString &recent = tRecentTexts[std::size_t(hash >> 54) % kRecentTexts];
    if (recent.size() != size || !SameChars(recent.constData(), chars, size))
        recent = QString(chars, size);
    return recent;
}
