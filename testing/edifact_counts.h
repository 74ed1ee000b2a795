#pragma once

// Test data: every UNT of an EDIFACT text made to count the segments of its
// message (UNH to UNT), so that a fixture built from pieces stays a whole
// message when pieces are added. Releases ("?'") are kept as they stand.

#include <QByteArray>

namespace testing_edifact {

inline QByteArray WithSegmentCounts(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size() + 16);
    int count = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool atEnd = i == text.size();
        if (!atEnd && text.at(i) == '?') {
            ++i;
            continue;
        }
        if (!atEnd && text.at(i) != '\'')
            continue;
        QByteArray segment = text.mid(start, i - start);
        start = i + 1;
        // Line breaks between segments belong to no segment.
        qsizetype head = 0;
        while (head < segment.size() && (segment.at(head) == '\r' || segment.at(head) == '\n'))
            ++head;
        const QByteArray tag = segment.mid(head, 3);
        if (tag == "UNH")
            count = 1;
        else if (count > 0)
            ++count;
        if (tag == "UNT" && count > 0) {
            const qsizetype plus = segment.indexOf('+', head);
            const qsizetype second = plus < 0 ? -1 : segment.indexOf('+', plus + 1);
            const QByteArray rest = second < 0 ? QByteArray() : segment.mid(second);
            segment = segment.left(head) + "UNT+" + QByteArray::number(count) + rest;
            count = 0;
        }
        out += segment;
        if (!atEnd)
            out += '\'';
    }
    return out;
}

}  // namespace testing_edifact
