#include "edi/recent_texts.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t kRecentTexts = 1024;

// The texts RecentText made last, placed by a hash of their characters.
thread_local std::array<QString, kRecentTexts> tRecentTexts;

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
    if (recent.size() != size || std::memcmp(recent.constData(), chars, std::size_t(size) * sizeof(QChar)) != 0)
        recent = QString(chars, size);
    return recent;
}
