#include "edi/edi_segment.h"

#include "edi/edifact_charset.h"
#include "edi/recent_texts.h"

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
    m_spans.clear();
    const QChar *const begin = m_text.constData();
    const qsizetype size = m_text.size();
    // A piece per separator at most, and one more: the pieces are written
    // into a buffer that only grows (its size is no count).
    if (m_pieces.size() < std::size_t(size) + 1)
        m_pieces.resize(std::size_t(size) + 1);
    TPiece *const pieces = m_pieces.data();
    int count = 0;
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
            pieces[count++] = {pieceStart, k - pieceStart, escaped};
            escaped = false;
            pieceStart = k + 1;
        } else if (c == kElement) {
            // The last component of an element is kept when it is not empty;
            // one that holds a release character holds a character.
            if (k > pieceStart)
                pieces[count++] = {pieceStart, k - pieceStart, escaped};
            escaped = false;
            m_spans.push_back({elementFirst, count - elementFirst, false});
            elementFirst = count;
            pieceStart = k + 1;
        }
    }
    if (size > pieceStart && !(escaped && size - pieceStart == 1))
        pieces[count++] = {pieceStart, size - pieceStart, escaped};
    m_spans.push_back({elementFirst, count - elementFirst, false});
    // Trailing elements without a component do not exist.
    int elements = int(m_spans.size());
    while (elements > 0 && m_spans[std::size_t(elements - 1)].count == 0)
        --elements;
    m_spans.resize(std::size_t(elements));
    if (m_elements.size() < m_spans.size())
        m_elements.resize(m_spans.size());
    m_elementCount = elements;
}

QString TEdiSegment::PieceText(const TPiece &piece) const
{
    const QChar *c = m_text.constData() + piece.start;
    if (!piece.escaped) {
        // The components of a message repeat (the parties, codes, units and
        // dates of every line): a short one is handed out again.
        return RecentText(c, piece.size);
    }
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
