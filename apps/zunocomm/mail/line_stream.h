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

private:
    void ReadBlock();

    QByteArray m_data;
    qsizetype m_position = 0;
    QList<QByteArray> m_lines;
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
