/*
 * Stores a job's messages as stamped log lines and appends them to a file on request or when the
 * job closes. A line enters at the end of m_log; when that list is full its oldest lines go to
 * m_spill, or to m_overflow once the temporary file could not take them. Writing therefore reads
 * the stores in the order m_spill, m_overflow, m_log, which is oldest to newest. ReportMessage
 * offers a text to a worker first and falls back to the message log or a warning on screen.
 */
#include "core/invisible_busy_task.h"

#include "core/general/date_functions.h"
#include "core/general/local_clock.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "platform/os/log_directory.h"
#include "platform/os/paths.h"
#include "platform/os/system_info.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <exception>

namespace {

// How many of the oldest lines move to the overflow list when the log is full.
constexpr int kOverflowChunk = 20;

QString HeaderFor(const QString &message)
{
    return message.trimmed().isEmpty() ? QStringLiteral(". . .") : QStringLiteral("Bezig met ") + message;
}

}  // namespace

TInvisibleBzg::TInvisibleBzg(const QString &message, int kind, bool *cancelFlag)
    : m_kind(kind)
    , m_cancelFlag(cancelFlag)
{
    // Needs m_kind, which decides whether the display is touched at all, so it runs after the
    // initializers.
    Start(message);
}

TInvisibleBzg::~TInvisibleBzg()
{
    if (m_displayStarted)
        Interaction().ProgressFinish();
}

void TInvisibleBzg::Start(const QString &message)
{
    m_headerText = HeaderFor(message);
    if (!IsShown())
        return;
    // The first call for a shown kind opens the display with the bare message; later calls reuse
    // that display and pass the full header text. The destructor closes it once, and only if it
    // was opened.
    if (!m_displayStarted) {
        Interaction().ProgressStart(message);
        m_displayStarted = true;
    } else {
        Interaction().ProgressStep(0, 0, m_headerText);
    }
}

void TInvisibleBzg::ShowLog(int, int)
{
    // The log area of a window; nothing here is shown.
}

void TInvisibleBzg::SetLogCapacity(int lines)
{
    // The floor of 21 leaves at least one line in m_log after a chunk of 20 is taken out. Lowering
    // the capacity moves nothing by itself: with 100 lines and a capacity of 30, the next
    // additions bring the log to 81, 62, 43 and 24 lines.
    m_capacity = std::max(lines, kOverflowChunk + 1);
}

int TInvisibleBzg::AddLogLines(const QStringList &lines, int lastIndex, int)
{
    // The last index is inclusive and cut to the list, so an empty list or a lastIndex of -1 adds
    // nothing.
    const int last = std::min(lastIndex, static_cast<int>(lines.size()) - 1);
    for (int i = 0; i <= last; ++i) {
        if (m_log.size() >= m_capacity) {
            Overflow(m_log.mid(0, kOverflowChunk));
            m_log.remove(0, kOverflowChunk);
        }
        m_log.append(LogLine(lines[i]));
    }
    return 0;
}

void TInvisibleBzg::Overflow(const QStringList &lines)
{
    // Once a line had to stay in memory, the later ones follow it there, so
    // that the order holds.
    if (m_overflow.isEmpty()) {
        // The file becomes m_spill only once it is open, so a non-null m_spill can be used without
        // a further check. After a failed attempt the lines land in m_overflow, and no new attempt
        // follows until ClearLog empties that list.
        if (!m_spill) {
            auto spill = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/plonix-log-XXXXXX"));
            if (spill->open())
                m_spill = std::move(spill);
        }
        if (m_spill) {
            // Each line as its length and its UTF-8 bytes: read back exactly.
            QByteArray records;
            for (const QString &line : lines) {
                const QByteArray bytes = line.toUtf8();
                const quint32 size = quint32(bytes.size());
                // The length is stored in the machine's own byte order, which suffices because the
                // same object reads it back. A text of three ASCII letters takes 4 + 3 bytes, and
                // line breaks inside a text survive.
                records.append(reinterpret_cast<const char *>(&size), sizeof size);
                records.append(bytes);
            }
            const qint64 before = m_spill->size();
            // The flush brings a buffered write error to light here, before the lines are counted
            // as stored. On failure the resize cuts off a partial chunk, so the file holds exactly
            // m_spilledLines records.
            if (m_spill->seek(before) && m_spill->write(records) == records.size() && m_spill->flush()) {
                m_spilledLines += lines.size();
                return;
            }
            m_spill->resize(before);
        }
    }
    m_overflow.append(lines);
}

void TInvisibleBzg::ClearLog()
{
    m_log.clear();
    m_overflow.clear();
    // Destroying the QTemporaryFile also removes it from disk; the next overflow makes a new one.
    m_spill.reset();
    m_spilledLines = 0;
}

QString TInvisibleBzg::LogLine(const QString &text)
{
    QString station;
    try {
        station = FormatFixedBlankZero(WorkstationNumber, 3, 0);
    } catch (const std::exception &) {
        // A number too wide for three places is written whole.
        station = QString::number(WorkstationNumber);
    }
    return station + QLatin1Char(' ') + GeneralDateTimeText(ProgramNowAtLocalOffset()) + QLatin1Char(' ') + text;
}

void TInvisibleBzg::SetLogFile(const QString &fileName, bool writeOnClose)
{
    m_logFileName = fileName;
    m_writeOnClose = writeOnClose;
}

bool TInvisibleBzg::WriteLogFile(const QString &fileName, bool clearAfterwards)
{
    if (!fileName.trimmed().isEmpty())
        m_logFileName = fileName;
    if (m_logFileName.trimmed().isEmpty())
        return false;
    // The header text keeps this message after the write, until Start is called again.
    Start(QStringLiteral("Schrijven naar Log-Bestand"));

    const QString path = plonix::os::ResolvePath(plonix::os::ProgramLogDirectory(), m_logFileName);
    // Must be asked before the open, which creates a file that is not there yet.
    const bool existed = QFileInfo::exists(path);
    QFile file(path);
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Append);
    // Line by line: a long log is not gathered into one text first.
    bool previousEmpty = false;
    auto put = [&](const QString &line) {
        if (line.isEmpty()) {
            if (previousEmpty)
                return;
            previousEmpty = true;
        } else {
            previousEmpty = false;
        }
        // After the first failure nothing more is written, though the loops below may still run; a
        // short write counts as a failure.
        if (ok) {
            const QByteArray bytes = line.toUtf8() + "\r\n";
            ok = file.write(bytes) == bytes.size();
        }
    };
    // Testing m_log alone is enough: each overflow is followed by an append, so older lines never
    // exist without a line in m_log.
    if (existed && !m_log.isEmpty())
        put(QString());
    if (m_spill && m_spilledLines > 0) {
        if (!m_spill->seek(0))
            ok = false;
        // The count, not the end of the file, ends the loop. A length or text that comes back
        // short stops the reading, since the next record could no longer be found.
        for (qint64 n = 0; ok && n < m_spilledLines; ++n) {
            quint32 size = 0;
            if (m_spill->read(reinterpret_cast<char *>(&size), sizeof size) != qint64(sizeof size)) {
                ok = false;
                break;
            }
            const QByteArray bytes = m_spill->read(size);
            if (bytes.size() != qsizetype(size)) {
                ok = false;
                break;
            }
            put(QString::fromUtf8(bytes));
        }
        m_spill->seek(m_spill->size());
    }
    for (const QString &line : std::as_const(m_overflow))
        put(line);
    for (const QString &line : std::as_const(m_log))
        put(line);
    if (file.isOpen()) {
        // The flush stands first so that it also runs after an earlier failure, and its own error
        // still reaches the result.
        ok = file.flush() && ok;
        file.close();
    }
    // A log that is not cleared stays whole, and the next call appends all of it again.
    if (clearAfterwards)
        ClearLog();
    return ok;
}

bool TInvisibleBzg::CloseQuery(bool makerIsWorkerWindow)
{
    // Set before the lock is tested, so Closing() is also true after a refused request.
    m_closing = true;
    if (m_closeLock)
        return false;
    // The result is not used: a log that cannot be written does not keep the window open.
    if (m_writeOnClose)
        WriteLogFile(QString(), false);
    m_continue = true;
    // The flag belongs to the caller and must still exist at this point.
    if (m_cancelFlag && makerIsWorkerWindow)
        *m_cancelFlag = true;
    return true;
}

bool ReportMessage(int level, const QString &text, TBusyWorkerLog *job)
{
    bool handled = false;
    if (job) {
        const int severity = level == 3 ? 3 : level == 4 ? 2 : 1;
        try {
            // A TInvisibleBzg stores the line yet answers 0, so an error of level 3 is both in its
            // log and reported further below. A level 2 text is stored as well, but the function
            // then returns false.
            handled = job->AddLogLines(QStringList{text}, 0, severity) > 0;
            if (!handled && level == 0 && job->ShowsStatusTexts()) {
                job->ShowStatusText(text);
                handled = true;
            }
        } catch (const std::exception &) {
            // A worker that fails to take a line leaves it to the routes below.
        }
    }
    if (handled)
        return true;
    if (level == 1 || level == 3 || level == 4) {
        // Level 1 is shown on screen whatever the switch says. For levels 3 and 4 the log file
        // gets the text even when there is no message logger.
        if (level != 1 && PackageSwitch10) {
            if (TheMessageLogger)
                TheMessageLogger->AddMessage(text);
            WriteMessageToLogFile(text);
        } else {
            ShowGlyphMessage(2, text, QStringList(), level == 1 ? 5 : 10);
        }
        return true;
    }
    return false;
}
