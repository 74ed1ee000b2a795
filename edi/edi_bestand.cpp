/*
 * Writes segment files piece by piece and can step to the segments of an existing file. Open
 * resets all state and, for an existing readable file, loads the first segment through Rewind and
 * ReadSegmentAt. Writing goes through WriteBytes, which throws on failure, after which
 * UpdatePositions records where the file now ends. With a positive line length, segments gather in
 * m_pendingText, and the remainder reaches the file only through FlushPending, which Close calls.
 */
#include "edi/edi_bestand.h"

#include "core/message_logger.h"
#include "core/message_windows.h"
#include "edi/code_page.h"
#include "edi/edifact_charset.h"
#include "edi/edi_file.h"
#include "platform/os/paths.h"

#include <QFileInfo>

namespace {

// Falls back to a message window when there is no logger, so the text is still shown.
void LogRed(const QString &text)
{
    if (TheMessageLogger)
        TheMessageLogger->AddMessage(text);
    else
        ShowMessageWindow(text, 0);
}

} // namespace

EEdiWriteError::EEdiWriteError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

TEdiBestand::~TEdiBestand()
{
    try {
        Close();
    } catch (const std::exception &) {
        // A destructor cannot report; Close is called by the writers
        // themselves where a failure matters.
    }
}

bool TEdiBestand::SetFileName(const QString &name, bool create, int lineLength)
{
    m_fileName = name;
    m_create = create;
    m_lineLength = lineLength;
    return true;
}

bool TEdiBestand::Open(std::uint16_t fileMode)
{
    // Must come before the state is cleared: it writes the pending text of the file that is still
    // open, and may throw.
    Close();
    m_fileMode = fileMode;
    m_pendingText.clear();
    m_segmentCount = 0;
    m_segment.Clear();
    m_segmentStart = 0;
    m_segmentEnd = 0;
    m_lastPosition = -1;
    m_eof = true;
    m_nothingRead = true;
    if (m_fileName.trimmed().isEmpty())
        return false;
    const QString path = plonix::os::ResolvePath(m_fileName);
    const bool exists = QFileInfo::exists(path);
    if (!exists && fileMode == kFmOpenRead) {
        LogRed(QStringLiteral("Bestand  %1  Niet gevonden").arg(m_fileName));
        return false;
    }
    m_stream = std::make_unique<QFile>(path);
    QIODevice::OpenMode mode;
    // Tested before the masked modes, because kFmCreate (0xFF00) has its two lowest bits zero and
    // would otherwise open read-only.
    if (fileMode == kFmCreate)
        mode = QIODevice::ReadWrite | QIODevice::Truncate;
    else if ((fileMode & 0x3) == kFmOpenWrite)
        mode = QIODevice::WriteOnly | QIODevice::ExistingOnly;
    else if ((fileMode & 0x3) == kFmOpenReadWrite)
        mode = QIODevice::ReadWrite | QIODevice::ExistingOnly;
    else
        mode = QIODevice::ReadOnly;
    if (!m_stream->open(mode)) {
        m_stream.reset();
        LogRed(QStringLiteral("EDI-bestand  %1  kan Niet geopend worden").arg(m_fileName));
        return false;
    }
    if (fileMode == kFmCreate)
        return true;
    // The last valid byte offset, so an empty file gives -1. Open then returns false while the
    // stream stays open.
    m_lastPosition = m_stream->size() - 1;
    if (m_lastPosition < 0 || !(mode & QIODevice::ReadOnly))
        return false;
    Rewind();
    return !m_eof;
}

void TEdiBestand::Close()
{
    if (!m_stream)
        return;
    // The stream goes whatever happens; a failure of the last lines passes
    // on to the caller.
    try {
        FlushPending();
    } catch (const EEdiWriteError &) {
        m_stream.reset();
        throw;
    }
    // The result is kept because the stream is destroyed before the error is thrown. A second
    // Close then finds no stream and does nothing.
    const bool flushed = m_stream->flush();
    m_stream.reset();
    if (!flushed)
        throw EEdiWriteError(QStringLiteral("EDI-bestand  %1  kan Niet geschreven worden").arg(m_fileName));
}

void TEdiBestand::WriteBytes(const QByteArray &bytes)
{
    // A partial write counts as a failure too, as does writing without an open stream.
    if (!m_stream || m_stream->write(bytes) != bytes.size())
        throw EEdiWriteError(QStringLiteral("EDI-bestand  %1  kan Niet geschreven worden").arg(m_fileName));
}

// After 100 bytes the start is 100 and the end 99; an end before the start means that no segment
// stands there. The stream must exist, which a successful WriteBytes ensures.
void TEdiBestand::UpdatePositions()
{
    const qint64 position = m_stream->pos();
    m_segmentStart = position;
    m_segmentEnd = position - 1;
    m_lastPosition = position - 1;
}

void TEdiBestand::WriteLine(const QString &text)
{
    WriteBytes(TextToAnsi(text) + "\r\n");
    UpdatePositions();
}

bool TEdiBestand::WriteSegment()
{
    const QString text = m_segment.ComposeSegment();
    try {
        if (m_lineLength == 0) {
            WriteBytes(UnoaSegmentLine(text));
        } else if (m_lineLength < 0) {
            WriteBytes(TextToAnsi(ToUnoaText(text)));
        } else {
            m_pendingText += text;
            // With a line length of 80, 70 pending characters plus 30 new ones write one line of
            // 80 and keep 20. Exactly 80 stay pending until more text or FlushPending comes.
            while (m_pendingText.size() > m_lineLength) {
                WriteBytes(TextToAnsi(m_pendingText.left(m_lineLength)) + "\r\n");
                // Removed only after the write, so a line that fails stays pending.
                m_pendingText.remove(0, m_lineLength);
            }
        }
    } catch (const EEdiWriteError &) {
        return false;
    }
    UpdatePositions();
    ++m_segmentCount;
    return true;
}

bool TEdiBestand::FlushPending()
{
    if (!m_pendingText.isEmpty()) {
        WriteBytes(TextToAnsi(m_pendingText) + "\r\n");
        m_pendingText.clear();
        UpdatePositions();
    }
    return true;
}

// A failed read sets the end flag but leaves the current segment as it was, because parsing
// happens only after the text has been found.
bool TEdiBestand::ReadSegmentAt(qint64 &start, qint64 &end)
{
    if (!m_stream) {
        m_eof = true;
        return false;
    }
    QString text;
    if (!ReadEdiSegmentText(*m_stream, m_lastPosition, start, end, text)) {
        m_eof = true;
        return false;
    }
    m_segment.Parse(text);
    m_eof = false;
    m_nothingRead = false;
    return true;
}

void TEdiBestand::Rewind()
{
    m_eof = true;
    m_nothingRead = true;
    m_segment.Clear();
    m_segmentStart = 0;
    if (m_lastPosition >= 0)
        ReadSegmentAt(m_segmentStart, m_segmentEnd);
}
