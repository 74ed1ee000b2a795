#pragma once

// Work files of the message layer: TAlgFile (a file stream with an optional
// busy display) and TAlgEdiFile, the interchange reader that walks an
// EDIFACT file segment by segment (edi/edifact_format.md).
//
// Reading never changes the file. Positions are byte offsets: SegmentStart
// is the first byte of the current segment, SegmentEnd its terminator;
// SegmentEnd below SegmentStart means no segment has been read there yet.
// Bytes after the last terminator are never returned as a segment.
//
// Messages ("Bestand  <name>  Niet gevonden", ...) are shown in the message
// window for 10 seconds. Window thread only.

#include "edi/edi_segment.h"

#include <QFile>
#include <QString>

#include <memory>

class QObject;
class TBusyWorkerLog;

class TAlgFile {
public:
    // busyKind -1: no busy display, ok is true. Any other kind opens one
    // (edi/edi_busy.h) and ok tells whether it could be made.
    TAlgFile(QObject *owner, bool &ok, int busyKind, const QString &caption);
    virtual ~TAlgFile();
    TAlgFile(const TAlgFile &) = delete;
    TAlgFile &operator=(const TAlgFile &) = delete;

    // Writes PendingLine and CR LF when it is not empty, and empties it.
    virtual void FlushLine();
    // temporary: a new work file in the temporary folder named after the
    // first three characters of `name`. Otherwise an existing file is opened
    // for reading and writing, a missing one created only with `create`.
    virtual bool Open(const QString &name, bool temporary, bool create);
    // Writes the pending line (errors ignored) and closes the stream.
    virtual void Close();
    bool CreateTempWorkFile(const QString &prefix);
    // The message window for 10 seconds.
    void ShowError(const QString &text);

    QFile *Stream() const { return m_stream.get(); }
    const QString &FileName() const { return m_fileName; }
    TBusyWorkerLog *BusyWindow() const { return m_busy.get(); }
    bool Cancelled() const { return m_cancelled; }
    void SetCancelled(bool value) { m_cancelled = value; }
    qint64 LastPosition() const { return m_lastPosition; }

    QString PendingLine;

protected:
    bool OpenStream(const QString &path, bool create);

    std::unique_ptr<QFile> m_stream;
    std::unique_ptr<TBusyWorkerLog> m_busy;
    QString m_fileName;
    bool m_cancelled = false;
    qint64 m_lastPosition = -1;
};

class TAlgEdiFile : public TAlgFile {
public:
    // A file up to this size is read whole at the open and its segments are
    // taken from memory; a larger one is read segment by segment from the
    // file, with the same result.
    static constexpr qint64 kWholeFileLimit = 4 * 1024 * 1024;

    TAlgEdiFile(QObject *owner, bool &ok, int busyKind, const QString &caption);

    void FlushLine() override;
    // Opens as TAlgFile does and reads the first segment; an empty file or
    // one without a terminator leaves Eof set.
    bool Open(const QString &name, bool temporary, bool create) override;
    // Open of an existing file at a path ResolvePath gave (it is not looked
    // up again).
    bool OpenResolved(const QString &path);
    void Close() override;

    void Rewind();
    void NextSegment();
    // Moves forward, the current segment first, to the first segment whose
    // element i begins with `tag`. An empty tag or a negative i does not
    // move and answers i >= 0.
    bool FindSegment(const QString &tag, int elementIndex, bool ignoreCase);
    // As FindSegment, but stops without moving further on a segment whose
    // tag is `stopTag` (the readers look for the next message only up to
    // the end of their interchange).
    bool FindSegmentBefore(const QString &tag, const QString &stopTag);
    // Reads the segment that begins at `start`; `end` gets the position of
    // its terminator.
    bool ReadSegmentAt(qint64 &start, qint64 &end);

    int ElementCount() const { return Parsed().ElementCount(); }
    QString GetElement(int i) { return Parsed().GetElement(i); }
    QString GetComponent(int i, int j) { return Parsed().GetComponent(i, j); }
    bool ComponentIs(int i, int j, QLatin1StringView value) { return Parsed().ComponentIs(i, j, value); }
    QString SegmentText() const { return Parsed().ComposeSegment(); }
    QString ElementText(int i) const { return Parsed().ComposeElement(i); }
    // The tag of the current segment, upper-cased.
    QString Tag();
    // Tag() into `tag`, whose buffer is used again where it is the text's
    // own: a reader that looks at every segment's tag makes no text for it.
    void TagInto(QString &tag);

    bool Eof() const { return m_eof; }
    TEdiSegment &Segment() { return Parsed(); }
    qint64 SegmentStart() const { return m_segmentStart; }
    qint64 SegmentEnd() const { return m_segmentEnd; }

    QString ReplyTo;

private:
    // The current segment split into its elements. A segment is split only
    // when something asks for more than its tag: the readers that pass a
    // message by look at the tags alone.
    TEdiSegment &Parsed() const;
    // Component 0 of element 0 of the current segment, as Parsed() would
    // give it, without splitting the segment.
    QString RawTag() const;
    bool ReadFromMemory(qint64 start, qint64 &end, QString &text);
    // The rest of Open once the stream is open.
    bool StartReading();
    // Reads the file of `size` bytes whole when it is within the limit;
    // false on a read error.
    bool LoadWholeFile(qint64 size);

    mutable TEdiSegment m_segment;
    mutable QString m_unparsed;
    mutable bool m_parsePending = false;
    // The buffer the next segment is read into (the texts of the segments
    // read go round m_readBuffer, m_unparsed and the segment's own, so a
    // segment read makes no text of its own).
    QString m_readBuffer;
    bool m_eof = true;
    qint64 m_segmentStart = 0;
    qint64 m_segmentEnd = -1;
    // The file's bytes when it was read whole; m_inMemory tells.
    QByteArray m_bytes;
    bool m_inMemory = false;
    // Where reading segment by segment would have left the stream: a
    // pending line is written there.
    qint64 m_streamPosition = 0;
};

// Reads the segment text that begins at `start` of an open file: the bytes
// up to the first unreleased terminator, control bytes dropped, decoded from
// Windows-1252. `end` gets the terminator's position. False when `start` is
// past `lastPosition` or no terminator follows. The file position is left at
// `start`. Shared by the interchange reader and the segment-file writer.
bool ReadEdiSegmentText(QFile &file, qint64 lastPosition, qint64 start, qint64 &end, QString &text);
