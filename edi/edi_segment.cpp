#include "edi/edi_segment.h"

#include "edi/edifact_charset.h"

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
    // One pass over the text. An element begins after an unreleased "+",
    // so the release state inside it is the one of the whole text; a
    // component ends at an unreleased ":" (kept, also when empty) or at the
    // end of its element (kept only when not empty); release characters are
    // dropped and the character after one is taken as it is. An element
    // without components stays without, as splitting element by element
    // leaves it.
    Clear();
    const QChar *c = text.constData();
    const QChar *const end = c + text.size();
    int element = 0;
    int component = 0;
    const QChar *pieceStart = c;
    QString piece;
    bool released = false;
    bool escaped = false;  // the current piece held a release character
    auto take = [&](const QChar *pieceEnd, bool always) {
        if (!escaped)
            piece = QString(pieceStart, pieceEnd - pieceStart);
        if (always || !piece.isEmpty())
            SetComponent(element, component, std::move(piece));
        ++component;
        piece = QString();
        escaped = false;
    };
    for (; c != end; ++c) {
        if (released) {
            released = false;
            if (escaped)
                piece += *c;
            continue;
        }
        if (*c == QChar(kRelease)) {
            if (!escaped) {
                piece = QString(pieceStart, c - pieceStart);
                escaped = true;
            }
            released = true;
            continue;
        }
        if (*c == QChar(kComponent)) {
            take(c, true);
            pieceStart = c + 1;
        } else if (*c == QChar(kElement)) {
            take(c, false);
            ++element;
            component = 0;
            pieceStart = c + 1;
        } else if (escaped) {
            piece += *c;
        }
    }
    take(end, false);
}

QString TEdiSegment::ComposeElement(int i) const
{
    if (i < 0 || i >= m_elementCount)
        return QString();
    QString out;
    const QStringList &components = m_elements[static_cast<size_t>(i)];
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
    if (static_cast<size_t>(i) >= m_elements.size())
        m_elements.resize(static_cast<size_t>(i) + 1);
    if (i >= m_elementCount) {
        // Lists kept from an earlier segment may still hold its components.
        for (int k = m_elementCount; k <= i; ++k)
            m_elements[static_cast<size_t>(k)].clear();
        m_elementCount = i + 1;
    }
    return m_elements[static_cast<size_t>(i)];
}

QString TEdiSegment::GetElement(int i)
{
    return GetComponent(i, 0);
}

QString TEdiSegment::GetComponent(int i, int j)
{
    const QStringList &components = ElementList(i);
    return j >= 0 && j < components.size() ? components[j] : QString();
}

int TEdiSegment::ComponentCount(int i)
{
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
    return &m_elements[static_cast<size_t>(i)];
}

QString FilterUnoaText(const QString &text) { return ToUnoaText(text); }
