#include "edi/edi_segment.h"

#include "edi/edifact_charset.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

using namespace EdiSeparators;

QString Escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == QChar(kComponent) || c == QChar(kElement) || c == QChar(kTerminator) || c == QChar(kRelease))
            out += QChar(kRelease);
        out += c;
    }
    return out;
}

// The texts PlainText made last, by a hash of their characters; one table
// for the thread's readers, as a received file repeats what the files before
// it held (the same parties, codes and dates).
constexpr std::size_t kRecentTexts = 128;
constexpr qsizetype kLongestRecentText = 40;
thread_local std::array<QString, kRecentTexts> tRecentTexts;

// The text of `size` characters at `chars` (no release character among
// them). A short text made before is handed out again, shared: the
// components of a message repeat (the parties, codes, units and dates of
// every line), and each would otherwise be a text of its own.
QString PlainText(const QChar *chars, qsizetype size)
{
    if (size == 0 || size > kLongestRecentText)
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
    QString &recent = tRecentTexts[std::size_t(hash >> 57) % kRecentTexts];
    if (recent.size() != size || std::memcmp(recent.constData(), chars, std::size_t(size) * sizeof(QChar)) != 0)
        recent = QString(chars, size);
    return recent;
}

} // namespace

void TEdiSegment::Clear()
{
    // The lists keep their components until an element is used again
    // (ElementList empties it then): a segment read clears only the
    // elements it has, once.
    m_elementCount = 0;
}

void TEdiSegment::Parse(const QString &text)
{
    Parse(QString(text));
}

void TEdiSegment::Parse(QString &&text)
{
    // One pass over the text. An element begins after an unreleased "+",
    // so the release state inside it is the one of the whole text; a
    // component ends at an unreleased ":" (kept, also when empty) or at the
    // end of its element (kept only when not empty); release characters are
    // dropped and the character after one is taken as it is. An element
    // without components stays without, as splitting element by element
    // leaves it; the elements up to the last one with a component exist.
    Clear();
    // `text` gets the text held before: a reader that parses segment after
    // segment uses its buffer again.
    m_text.swap(text);
    m_pieces.clear();
    m_spans.clear();
    const QChar *const begin = m_text.constData();
    const qsizetype size = m_text.size();
    qsizetype pieceStart = 0;
    bool escaped = false;  // the current piece holds a release character
    int elementFirst = 0;
    for (qsizetype k = 0; k < size; ++k) {
        const char16_t c = begin[k].unicode();
        if (c == kRelease) {
            // The character after it is taken as it is.
            escaped = true;
            ++k;
        } else if (c == kComponent) {
            m_pieces.push_back({pieceStart, k - pieceStart, escaped});
            escaped = false;
            pieceStart = k + 1;
        } else if (c == kElement) {
            // The last component of an element is kept when it is not empty;
            // one that holds a release character holds a character.
            if (k > pieceStart)
                m_pieces.push_back({pieceStart, k - pieceStart, escaped});
            escaped = false;
            m_spans.push_back({elementFirst, int(m_pieces.size()) - elementFirst, false});
            elementFirst = int(m_pieces.size());
            pieceStart = k + 1;
        }
    }
    if (size > pieceStart && !(escaped && size - pieceStart == 1))
        m_pieces.push_back({pieceStart, size - pieceStart, escaped});
    m_spans.push_back({elementFirst, int(m_pieces.size()) - elementFirst, false});
    // Trailing elements without a component do not exist.
    int count = int(m_spans.size());
    while (count > 0 && m_spans[std::size_t(count - 1)].count == 0)
        --count;
    m_spans.resize(std::size_t(count));
    if (m_elements.size() < m_spans.size())
        m_elements.resize(m_spans.size());
    m_elementCount = count;
}

QString TEdiSegment::PieceText(const TPiece &piece) const
{
    const QChar *c = m_text.constData() + piece.start;
    if (!piece.escaped)
        return PlainText(c, piece.size);
    QString out;
    out.reserve(piece.size);
    bool released = false;
    for (const QChar *const end = c + piece.size; c != end; ++c) {
        if (!released && *c == QChar(kRelease)) {
            released = true;
            continue;
        }
        released = false;
        out += *c;
    }
    if (out.isEmpty())
        return QString(m_text.constData() + piece.start, 0);
    return out;
}

QStringList &TEdiSegment::Listed(int i) const
{
    TSpan &span = m_spans[static_cast<size_t>(i)];
    QStringList &components = m_elements[static_cast<size_t>(i)];
    if (!span.listed) {
        span.listed = true;
        components.clear();
        components.reserve(span.count);
        for (int k = 0; k < span.count; ++k)
            components.append(PieceText(m_pieces[static_cast<size_t>(span.first + k)]));
    }
    return components;
}

QString TEdiSegment::ComposeElement(int i) const
{
    if (i < 0 || i >= m_elementCount)
        return QString();
    const TSpan &span = m_spans[static_cast<size_t>(i)];
    if (!span.listed) {
        // Without a release character the element's components hold no
        // separator, and the element as composed is the text they lie in.
        bool plain = true;
        for (int k = 0; k < span.count && plain; ++k)
            plain = !m_pieces[static_cast<size_t>(span.first + k)].escaped;
        if (plain) {
            if (span.count == 0)
                return QString();
            const TPiece &first = m_pieces[static_cast<size_t>(span.first)];
            const TPiece &last = m_pieces[static_cast<size_t>(span.first + span.count - 1)];
            return QString(m_text.constData() + first.start, last.start + last.size - first.start);
        }
    }
    QString out;
    const QStringList &components = Listed(i);
    for (int j = 0; j < components.size(); ++j) {
        if (j > 0)
            out += QChar(kComponent);
        out += Escaped(components[j]);
    }
    return out;
}

QString TEdiSegment::ComposeSegment() const
{
    if (m_elementCount == 0)
        return QString();
    QString out;
    for (int i = 0; i < m_elementCount; ++i) {
        if (i > 0)
            out += QChar(kElement);
        out += ComposeElement(i);
    }
    out += QChar(kTerminator);
    return out;
}

QStringList &TEdiSegment::ElementList(int i)
{
    Q_ASSERT(i >= 0);
    if (i >= m_elementCount) {
        if (static_cast<size_t>(i) >= m_elements.size())
            m_elements.resize(static_cast<size_t>(i) + 1);
        if (static_cast<size_t>(i) >= m_spans.size())
            m_spans.resize(static_cast<size_t>(i) + 1);
        // Lists kept from an earlier segment may still hold its components.
        for (int k = m_elementCount; k <= i; ++k) {
            m_elements[static_cast<size_t>(k)].clear();
            m_spans[static_cast<size_t>(k)] = TSpan{};
        }
        m_elementCount = i + 1;
    }
    return Listed(i);
}

QString TEdiSegment::GetElement(int i)
{
    return GetComponent(i, 0);
}

QString TEdiSegment::GetComponent(int i, int j)
{
    if (i >= 0 && i < m_elementCount) {
        const TSpan &span = m_spans[static_cast<size_t>(i)];
        if (!span.listed)
            return j >= 0 && j < span.count ? PieceText(m_pieces[static_cast<size_t>(span.first + j)]) : QString();
    }
    const QStringList &components = ElementList(i);
    return j >= 0 && j < components.size() ? components[j] : QString();
}

bool TEdiSegment::ComponentIs(int i, int j, QLatin1StringView value)
{
    auto same = [&](const QChar *chars, qsizetype size) { return QStringView(chars, size) == value; };
    if (i >= 0 && i < m_elementCount) {
        const TSpan &span = m_spans[static_cast<size_t>(i)];
        if (!span.listed) {
            if (j < 0 || j >= span.count)
                return value.isEmpty();
            const TPiece &piece = m_pieces[static_cast<size_t>(span.first + j)];
            if (!piece.escaped)
                return same(m_text.constData() + piece.start, piece.size);
            const QString text = PieceText(piece);
            return same(text.constData(), text.size());
        }
    }
    const QStringList &components = ElementList(i);
    if (j < 0 || j >= components.size())
        return value.isEmpty();
    return same(components[j].constData(), components[j].size());
}

int TEdiSegment::ComponentCount(int i)
{
    if (i >= 0 && i < m_elementCount) {
        const TSpan &span = m_spans[static_cast<size_t>(i)];
        if (!span.listed)
            return span.count;
    }
    return static_cast<int>(ElementList(i).size());
}

void TEdiSegment::SetElement(int i, const QString &text)
{
    SetComponent(i, 0, text);
}

void TEdiSegment::SetComponent(int i, int j, const QString &text)
{
    SetComponent(i, j, QString(text));
}

void TEdiSegment::SetComponent(int i, int j, QString &&text)
{
    QStringList &components = ElementList(i);
    // The next component of the element, the usual case, is added as it is.
    if (components.size() == j) {
        components.append(std::move(text));
        return;
    }
    while (components.size() <= j)
        components.append(QString());
    components[j] = std::move(text);
}

const QStringList *TEdiSegment::PeekElement(int i) const
{
    if (i < 0 || i >= m_elementCount)
        return nullptr;
    return &Listed(i);
}

QString FilterUnoaText(const QString &text) { return ToUnoaText(text); }
