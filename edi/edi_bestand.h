#pragma once

// TEdiBestand: the segment-file writer of the outgoing messages that are
// composed segment by segment (edi/edifact_format.md). It can also read the
// segments of an existing file.
//
// Calling order of a writer: SetFileName(path, false, 0); Open(kFmCreate);
// WriteLine per outbox header line (edi/outbox_file.h); per segment
// Segment().Clear(), SetElement/SetComponent (or Segment().Parse), then
// WriteSegment; finally Close (or the destructor).
//
// Bytes are Windows-1252. Messages of Open go to the program's message log
// (red, without display time). Window thread only.

#include "edi/edi_segment.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <stdexcept>
#include <memory>

// The file modes of Open.
inline constexpr std::uint16_t kFmOpenRead = 0x0000;
inline constexpr std::uint16_t kFmOpenWrite = 0x0001;
inline constexpr std::uint16_t kFmOpenReadWrite = 0x0002;
inline constexpr std::uint16_t kFmCreate = 0xFF00;

class TEdiBestand {
public:
    TEdiBestand() = default;
    ~TEdiBestand();
    TEdiBestand(const TEdiBestand &) = delete;
    TEdiBestand &operator=(const TEdiBestand &) = delete;

    // lineLength 0: one segment per line; negative: no line breaks;
    // positive: lines of that many characters. Always true.
    bool SetFileName(const QString &name, bool create, int lineLength);
    // kFmCreate: a new, empty file, true. Another mode opens the existing
    // file and reads its first segment: true when there is one. A blank
    // name fails without a message.
    bool Open(std::uint16_t fileMode);
    // Writes what is pending and closes.
    void Close();
    // Writes the text as it is with CR LF; throws EEdiWriteError on a write
    // error. Not a segment.
    void WriteLine(const QString &text);
    // Composes the current segment and writes it by the line length; false
    // on a write error.
    bool WriteSegment();
    // Writes the rest of the wrapped lines; throws EEdiWriteError on a write
    // error; true otherwise.
    bool FlushPending();

    void SetElement(int i, const QString &text) { m_segment.SetElement(i, text); }
    void SetComponent(int i, int j, const QString &text) { m_segment.SetComponent(i, j, text); }

    void Rewind();
    bool ReadSegmentAt(qint64 &start, qint64 &end);

    TEdiSegment &Segment() { return m_segment; }
    const QString &FileName() const { return m_fileName; }
    int SegmentCount() const { return m_segmentCount; }
    bool Eof() const { return m_eof; }
    int LineLength() const { return m_lineLength; }
    qint64 SegmentStart() const { return m_segmentStart; }
    qint64 SegmentEnd() const { return m_segmentEnd; }
    qint64 LastPosition() const { return m_lastPosition; }
    const QString &PendingText() const { return m_pendingText; }

private:
    void WriteBytes(const QByteArray &bytes);
    void UpdatePositions();

    std::unique_ptr<QFile> m_stream;
    TEdiSegment m_segment;
    QString m_fileName;
    QString m_pendingText;
    std::uint16_t m_fileMode = 0;
    int m_lineLength = 0;
    bool m_create = true;
    bool m_nothingRead = true;
    bool m_eof = true;
    qint64 m_segmentStart = 0;
    qint64 m_segmentEnd = 0;
    qint64 m_lastPosition = -1;
    int m_segmentCount = 0;
};

// A segment file that could not be written; what() names the file.
class EEdiWriteError : public std::runtime_error {
public:
    explicit EEdiWriteError(const QString &message);
    const QString &Message() const { return m_message; }

private:
    QString m_message;
};
