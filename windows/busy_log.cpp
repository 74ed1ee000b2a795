/*
 * Keeps log lines in a bounded main list and a second list that receives the oldest ones, and
 * writes both to a file. Add moves lines between the lists, and FileText joins them overflow
 * first, which restores the order of adding. Writing leaves both lists as they are; Clear empties
 * them.
 */
#include "windows/busy_log.h"

#include "core/general/date_functions.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

// The minimum of one chunk plus one line means that moving a chunk never empties the main list.
TBusyLog::TBusyLog(int capacity)
    : m_capacity(std::max(capacity, kOverflowChunk + 1))
{
}

void TBusyLog::SetCapacity(int lines)
{
    m_capacity = std::max(lines, kOverflowChunk + 1);
}

QString TBusyLog::StampedLine(const QDateTime &when, const QString &text)
{
    return when.date().toString(DateSettings.shortDateFormat) + QLatin1Char(' ')
           + when.time().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("    ") + text;
}

bool TBusyLog::Add(const QString &line)
{
    bool moved = false;
    if (m_lines.size() >= m_capacity) {
        m_overflow.append(m_lines.mid(0, kOverflowChunk));
        m_lines.remove(0, kOverflowChunk);
        moved = true;
    }
    m_lines.append(line);
    return moved;
}

void TBusyLog::Clear()
{
    m_lines.clear();
    m_overflow.clear();
}

QString TBusyLog::FileText(bool fileExisted) const
{
    QString text;
    bool previousEmpty = false;
    auto put = [&](const QString &line) {
        const bool empty = line.isEmpty();
        if (empty && previousEmpty)
            return;
        // The mark runs on across the separator and both lists, so an empty first log line merges
        // with the separator.
        previousEmpty = empty;
        text += line + QStringLiteral("\r\n");
    };
    if (fileExisted && !m_lines.isEmpty())
        put(QString());
    for (const QString &line : m_overflow)
        put(line);
    for (const QString &line : m_lines)
        put(line);
    return text;
}

bool TBusyLog::WriteTo(const QString &path) const
{
    if (path.trimmed().isEmpty())
        return false;
    QByteArray old;
    const bool existed = QFileInfo::exists(path);
    if (existed) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        old = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return false;
    }
    // The old content has to be read before this, because committing replaces the whole file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray added = FileText(existed).toUtf8();
    if (file.write(old) != old.size() || file.write(added) != added.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
