#include "apps/zunocomm/mail/line_stream.h"

#include <QDir>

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
        if (lastLf < m_position) {
            // One line longer than a block: the data ends here.
            m_truncated = true;
            m_lastBlock = true;
            return;
        }
        length = lastLf + 1 - m_position;
    } else {
        m_lastBlock = true;
    }
    const char *p = m_data.constData() + m_position;
    const char *end = p + length;
    m_position += length;
    const char *start = p;
    while (p < end) {
        if (*p == '\r' || *p == '\n') {
            m_lines.append(QByteArray(start, p - start));
            if (*p == '\r' && p + 1 < end && p[1] == '\n')
                ++p;
            ++p;
            start = p;
        } else {
            ++p;
        }
    }
    if (start < end)
        m_lines.append(QByteArray(start, end - start));
}

bool TLineStream::ReadLine(QByteArray &line)
{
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
    line = m_lines[++m_index];
    return true;
}

TTempFileStream::TTempFileStream() : QTemporaryFile(QDir::tempPath() + QStringLiteral("/msXXXXXX"))
{
    setAutoRemove(true);
    open();
}
