/*
 * Cuts a message held in memory into lines, one block at a time. ReadLine hands out the places
 * ReadBlock noted and calls it again when they run out; Load and Rewind both start from the first
 * byte. The end is told by the false result, since a real line could hold the same bytes as
 * kEndMarker.
 */
#include "apps/zunocomm/mail/line_stream.h"

#include <QDir>

#include <cstring>

const QByteArray TLineStream::kEndMarker("\xFF\xFF\xFF\xFF", 4);

void TLineStream::Load(QByteArray data)
{
    m_data = std::move(data);
    Rewind();
}

void TLineStream::Rewind()
{
    m_position = 0;
    m_lines.clear();
    m_index = -1;
    m_atEnd = false;
    m_lastBlock = false;
    m_truncated = false;
}

void TLineStream::ReadBlock()
{
    m_lines.clear();
    m_index = -1;
    qsizetype length = qMin(kLineBlockSize, m_data.size() - m_position);
    if (length == kLineBlockSize && m_position + length < m_data.size()) {
        const qsizetype lastLf = m_data.lastIndexOf('\n', m_position + length - 1);
        // The backward search can also find a line feed of an earlier block, so anything before
        // m_position counts as none.
        if (lastLf < m_position) {
            // One line longer than a block: the data ends here.
            m_truncated = true;
            m_lastBlock = true;
            return;
        }
        // With 20000 bytes and the last line feed at 16000, this block takes 16001 bytes and the
        // next one the remaining 3999.
        length = lastLf + 1 - m_position;
    } else {
        m_lastBlock = true;
    }
    const char *base = m_data.constData();
    const char *p = base + m_position;
    m_position += length;
    ForEachLine(p, p + length, [&](const char *start, qsizetype size) { m_lines.append({start - base, size}); });
}

bool TLineStream::ReadLine(QByteArray &line)
{
    // A loop, because a block may yield no lines, as with empty data.
    while (m_index + 1 >= m_lines.size()) {
        if (m_lastBlock || m_atEnd) {
            m_atEnd = true;
            m_lines.clear();
            m_index = -1;
            line = kEndMarker;
            return false;
        }
        ReadBlock();
    }
    const TLine &next = m_lines[++m_index];
    // The caller's line is filled in place when it is its own and large
    // enough, so reading a message costs no allocation per line.
    if (line.isDetached() && line.capacity() >= next.length) {
        line.resize(next.length);
        if (next.length > 0)
            memcpy(line.data(), m_data.constData() + next.start, static_cast<size_t>(next.length));
    } else {
        line = QByteArray(m_data.constData() + next.start, next.length);
    }
    return true;
}

TTempFileStream::TTempFileStream() : QTemporaryFile(QDir::tempPath() + QStringLiteral("/msXXXXXX"))
{
    setAutoRemove(true);
    open();
}
