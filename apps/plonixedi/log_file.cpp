/*
 * Keeps the newest log lines in memory and rewrites the whole file from them at each entry. A
 * descriptor of 0 or higher means that the file is open, locked and loaded; otherwise Add does
 * nothing. SetFileName and Add hold the mutex while they call Close and Write, which take no lock
 * themselves.
 */
#include "apps/plonixedi/log_file.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace plonix::edimail {

namespace {

QString DecodeTolerantly(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    // Asked after decoding, since the error state is set by it. A lone byte 0xE9, for example, is
    // no valid UTF-8, and the whole text is then read as Windows-1252.
    if (!utf8.hasError())
        return text;
    QStringDecoder ansi("windows-1252");
    return ansi.decode(bytes);
}

}  // namespace

TLogFile::~TLogFile()
{
    // Add drops the CR and splits at the LF, which turns this ending into the empty line that
    // closes a run.
    if (Ready())
        Add(QStringLiteral("Logging ended.") + QStringLiteral("\r\n"), ltInfo);
    Close();
}

void TLogFile::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

QString TLogFile::Tag(int category)
{
    switch (category) {
    case ltInfo:
        return QStringLiteral("[Info   ]");
    case ltWarning:
        return QStringLiteral("[Warning]");
    case ltError:
        return QStringLiteral("[Error  ]");
    default:
        return QStringLiteral("[Except ]");
    }
}

void TLogFile::SetFileName(const QString &fileName)
{
    {
        // The inner block releases the mutex before Add below takes it again; it is not recursive,
        // so calling Add inside the block would deadlock.
        QMutexLocker lock(&m_mutex);
        Close();
        m_lines.clear();
        m_fileName = fileName;
        if (fileName.isEmpty())
            return;
        // Opened without truncation, because the lines of earlier runs are loaded from it.
        const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        // Others may read it, nobody else writes it.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return;
        }
        QByteArray bytes;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            bytes.append(buffer, n);
        }
        QString text = DecodeTolerantly(bytes);
        text.remove(QLatin1Char('\r'));
        m_lines = text.split(QLatin1Char('\n'));
        // Text that ends in a line break, or is empty, splits into a last empty piece that is no
        // line: "a\nb\n" gives "a", "b" and "".
        if (!m_lines.isEmpty() && m_lines.last().isEmpty())
            m_lines.removeLast();
        // Set last, so Ready() turns true when the lock is held and the old lines are in.
        m_fd = fd;
    }
    Add(QStringLiteral("Logging started."), ltInfo);
}

void TLogFile::SetMaxLines(quint32 maxLines)
{
    QMutexLocker lock(&m_mutex);
    m_maxLines = maxLines;
    // Trims the memory only; the file follows at the next Add.
    while (quint32(m_lines.size()) > m_maxLines)
        m_lines.removeFirst();
}

int TLogFile::Lines() const
{
    QMutexLocker lock(&m_mutex);
    return m_fd >= 0 ? int(m_lines.size()) : -1;
}

qint64 TLogFile::FileSize() const
{
    const QFileInfo info(m_fileName);
    return info.exists() ? info.size() : -1;
}

void TLogFile::Add(const QString &text, int category)
{
    QMutexLocker lock(&m_mutex);
    if (m_fd < 0)
        return;
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    QString line = QLatin1Char('[') + now.toString(m_format) + QLatin1Char(']') + Tag(category) + QLatin1Char(' ') + text;
    line.remove(QLatin1Char('\r'));
    // A text with a line break gives lines of its own (the closing line's
    // empty line).
    for (const QString &part : line.split(QLatin1Char('\n')))
        m_lines << part;
    // Done after adding: with 100 lines held and a limit of 100, a text of two lines pushes out
    // the two oldest.
    while (quint32(m_lines.size()) > m_maxLines)
        m_lines.removeFirst();
    Write();
}

void TLogFile::Write()
{
    QByteArray bytes;
    for (const QString &line : m_lines)
        bytes += line.toUtf8() + "\r\n";
    // Truncating does not move the file position; without the seek the next write would leave a
    // gap of zero bytes at the start.
    if (::ftruncate(m_fd, 0) != 0 || ::lseek(m_fd, 0, SEEK_SET) != 0)
        return;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n <= 0)
            return;
        // write() may take fewer bytes than offered, so the loop goes on from where it stopped.
        written += n;
    }
}

}  // namespace plonix::edimail
