#pragma once

// TLineStream serves a whole received message line by line; TTempFileStream
// is a temporary file that removes itself.
//
// TLineStream holds the message in memory and cuts it into lines block by
// block (blocks of kLineBlockSize bytes, each cut after its last line feed so
// no line is split). CR LF, a lone CR and a lone LF each end a line. Once the
// data is used up ReadLine serves kEndMarker and sets AtEnd. A block that is
// full and holds no line feed at all (one line longer than a block) ends the
// data there: Truncated() then tells the reader that bytes were left unread,
// so a decoder can keep the whole original instead of a cut one.

#include <QByteArray>
#include <QList>
#include <QTemporaryFile>

inline constexpr qsizetype kLineBlockSize = 16384;

// Calls fn(start, length) for every line of [p, end) by the line reader's
// rule: CR LF, a lone CR and a lone LF each end a line, and bytes after the
// last break are a line too. Kept in one place so that lines cut again later
// from a stretch of the message (an attachment saved from its source) are
// exactly the lines the reader served.
template <typename Fn>
void ForEachLine(const char *p, const char *end, Fn &&fn)
{
    const char *start = p;
    while (p < end) {
        if (*p == '\r' || *p == '\n') {
            fn(start, p - start);
            if (*p == '\r' && p + 1 < end && p[1] == '\n')
                ++p;
            start = ++p;
        } else {
            ++p;
        }
    }
    if (start < end)
        fn(start, end - start);
}

class TLineStream {
public:
    static const QByteArray kEndMarker;

    TLineStream() = default;
    explicit TLineStream(QByteArray data) : m_data(std::move(data)) {}
    TLineStream(const TLineStream &) = delete;
    TLineStream &operator=(const TLineStream &) = delete;

    void Load(QByteArray data);
    const QByteArray &Data() const { return m_data; }

    // The next line; false (and kEndMarker as the line) once the data is used
    // up.
    bool ReadLine(QByteArray &line);
    void Rewind();
    bool AtEnd() const { return m_atEnd; }
    bool Truncated() const { return m_truncated; }
    // Where the line ReadLine served last lies in Data(): its first byte and
    // the byte after it (its break not included). Only after a true ReadLine.
    qsizetype LineStart() const { return m_lines[m_index].start; }
    qsizetype LineEnd() const { return m_lines[m_index].start + m_lines[m_index].length; }

private:
    struct TLine {
        qsizetype start;
        qsizetype length;
    };
    void ReadBlock();

    QByteArray m_data;
    qsizetype m_position = 0;
    // The current block's lines as places in m_data: a received message has
    // a line every few dozen bytes, and one allocation each added up.
    QList<TLine> m_lines;
    qsizetype m_index = -1;
    bool m_atEnd = false;
    bool m_lastBlock = false;
    bool m_truncated = false;
};

// A file in the temporary folder named "ms" and six random characters, open
// for reading and writing; the file is deleted when the object goes.
class TTempFileStream : public QTemporaryFile {
public:
    TTempFileStream();
};
