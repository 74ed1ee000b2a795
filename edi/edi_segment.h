#pragma once

// One EDIFACT segment as elements and components, and the fixed syntax
// characters (edi/edifact_format.md).
//
// Element 0 component 0 is the segment tag. Reading an element through
// ElementList, GetElement, GetComponent or ComponentCount creates it (and
// every element before it) when it does not exist yet, so ElementCount()
// grows by reading; Clear keeps the lists for reuse by the next segment.
// Texts are held as decoded text; the byte edge is in the file classes.
//
// Parse only finds where the components lie in the text: a component is made
// a text of its own when it is asked for, and an element's list when the list
// itself is (ElementList, PeekElement, the Compose functions, a change). A
// reader that looks at a few components of a segment makes only those.

#include <QString>
#include <QStringList>

#include <vector>

namespace EdiSeparators {
inline constexpr char16_t kComponent = u':';
inline constexpr char16_t kElement = u'+';
inline constexpr char16_t kTerminator = u'\'';
inline constexpr char16_t kRelease = u'?';
} // namespace EdiSeparators

// A free text in the characters of UNOA (edi/edifact_charset.h: capitals,
// digits, the space and . , - ( ) / = ! " % & * ; < > ' + : ?): accented
// letters become their base letters, every other character outside the set
// a blank. The separators among them are released when the segment is
// composed.
QString FilterUnoaText(const QString &text);

class TEdiSegment {
public:
    TEdiSegment() = default;

    // Empties every element's components; ElementCount becomes 0.
    void Clear();
    // Replaces the contents by the split of one segment text (without its
    // terminator).
    void Parse(const QString &text);
    // Takes the text over; `text` is left with the text held before.
    void Parse(QString &&text);
    // The whole segment with escaping and the terminator; empty for a
    // segment without elements.
    QString ComposeSegment() const;
    QString Compose() const { return ComposeSegment(); }
    // Element i, components joined and escaped; empty outside the elements.
    QString ComposeElement(int i) const;

    int ElementCount() const { return m_elementCount; }
    // The components of element i; creates the elements up to i. i >= 0.
    QStringList &ElementList(int i);
    QString GetElement(int i);
    QString GetComponent(int i, int j);
    // GetComponent(i, j) == value, character for character (Latin-1),
    // without making the component's text.
    bool ComponentIs(int i, int j, QLatin1StringView value);
    int ComponentCount(int i);
    void SetElement(int i, const QString &text);
    void SetComponent(int i, int j, const QString &text);
    void SetComponent(int i, int j, QString &&text);

    // Tests and writers: element i as it is, without creating it.
    const QStringList *PeekElement(int i) const;

private:
    // A component as it lies in m_text: its characters, release characters
    // included when `escaped`.
    struct TPiece {
        qsizetype start;
        qsizetype size;
        bool escaped;
    };
    // Element i of the parse, while it has no list of its own: its
    // components are m_pieces[first, first + count).
    struct TSpan {
        int first = 0;
        int count = 0;
        bool listed = true;
    };
    QString PieceText(const TPiece &piece) const;
    // Element i's list made from its pieces, once; i < m_elementCount.
    QStringList &Listed(int i) const;

    mutable std::vector<QStringList> m_elements;
    mutable std::vector<TSpan> m_spans;
    std::vector<TPiece> m_pieces;
    QString m_text;
    int m_elementCount = 0;
};
