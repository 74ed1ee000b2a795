#include "edi/edi_file.h"

#include "core/general/file_functions.h"
#include "core/message_windows.h"
#include "edi/code_page.h"
#include "edi/edi_busy.h"
#include "platform/os/paths.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <unistd.h>

namespace {

constexpr qint64 kBlockSize = 1024;

} // namespace

// ---- TAlgFile ----------------------------------------------------------------------

TAlgFile::TAlgFile(QObject *owner, bool &ok, int busyKind, const QString &caption)
{
    ok = true;
    if (busyKind == -1)
        return;
    m_busy = MakeEdiBusyWorker(owner, busyKind, caption, &m_cancelled);
    ok = m_busy != nullptr;
}

TAlgFile::~TAlgFile()
{
    TAlgFile::Close();
}

void TAlgFile::FlushLine()
{
    if (PendingLine.isEmpty() || !m_stream)
        return;
    const QByteArray bytes = TextToAnsi(PendingLine) + "\r\n";
    PendingLine.clear();
    m_stream->write(bytes);
}

bool TAlgFile::OpenStream(const QString &path, bool create)
{
    m_stream = std::make_unique<QFile>(path);
    // The file that is there, in the common case without a look of its own;
    // only when that fails is it asked whether the file exists. A stream that
    // cannot be positioned (a pipe) is no work file.
    bool opened = m_stream->open(QIODevice::ReadWrite | QIODevice::ExistingOnly);
    if (!opened && !QFileInfo::exists(path)) {
        if (!create) {
            m_stream.reset();
            ShowError(QStringLiteral("Bestand  %1  Niet gevonden").arg(m_fileName));
            return false;
        }
        opened = m_stream->open(QIODevice::ReadWrite | QIODevice::NewOnly);
    }
    if (!opened || m_stream->isSequential()) {
        m_stream.reset();
        ShowError(QStringLiteral("Werk-Bestand  %1  kan Niet geopend worden").arg(m_fileName));
        return false;
    }
    return true;
}

bool TAlgFile::Open(const QString &name, bool temporary, bool create)
{
    Close();
    if (temporary)
        return CreateTempWorkFile(name);
    if (name.trimmed().isEmpty()) {
        ShowError(QStringLiteral("Geen Naam Gevonden voor het Werk-bestand ??"));
        return false;
    }
    m_fileName = plonix::os::ResolvePath(name);
    return OpenStream(m_fileName, create);
}

void TAlgFile::Close()
{
    if (m_stream) {
        FlushLine();
        m_stream->close();
        m_stream.reset();
    }
    m_lastPosition = -1;
}

bool TAlgFile::CreateTempWorkFile(const QString &prefix)
{
    QString head = prefix.trimmed().left(3).toUpper();
    if (head.isEmpty())
        head = QStringLiteral("FM");
    QString folder;
    QString baseName;
    QString fullName;
    if (!MakeTempFileName(head, folder, baseName, fullName)) {
        ShowError(QStringLiteral("Tijdelijk Bestand  %1  is Niet Gemaakt ").arg(prefix));
        return false;
    }
    m_fileName = fullName;
    m_stream = std::make_unique<QFile>(fullName);
    if (!m_stream->open(QIODevice::ReadWrite) || !m_stream->seek(0)) {
        m_stream.reset();
        ShowError(QStringLiteral("Tijdelijk Bestand  %1  is Niet Gemaakt ").arg(fullName));
        return false;
    }
    return true;
}

void TAlgFile::ShowError(const QString &text)
{
    ShowMessageWindow(text, 10);
}

// ---- reading one segment -----------------------------------------------------------

bool ReadEdiSegmentText(QFile &file, qint64 lastPosition, qint64 start, qint64 &end, QString &text)
{
    text.clear();
    if (start < 0 || start > lastPosition)
        return false;
    end = start;
    if (!file.seek(start))
        return false;
    QByteArray bytes;
    bool released = false;
    bool found = false;
    qint64 position = start;
    char block[kBlockSize];
    for (;;) {
        const qint64 got = file.read(block, kBlockSize);
        if (got <= 0)
            break;
        for (qint64 k = 0; k < got; ++k, ++position) {
            const char c = block[k];
            if (!released && c == '?') {
                released = true;
            } else {
                if (!released && c == '\'') {
                    end = position;
                    found = true;
                    break;
                }
                released = false;
            }
            if (static_cast<unsigned char>(c) > 31)
                bytes += c;
        }
        if (found || got < kBlockSize)
            break;
    }
    file.seek(start);
    if (found)
        text = AnsiToText(bytes);
    return found;
}

// ---- TAlgEdiFile -------------------------------------------------------------------

TAlgEdiFile::TAlgEdiFile(QObject *owner, bool &ok, int busyKind, const QString &caption)
    : TAlgFile(owner, ok, busyKind, caption)
{
}

bool TAlgEdiFile::LoadWholeFile(qint64 size)
{
    m_inMemory = false;
    m_bytes.clear();
    if (!m_stream || size < 0 || size > kWholeFileLimit)
        return true;
    // Lines written reach the file first. The bytes are read by their
    // position, so the stream stays where reading segment by segment would
    // have left it.
    if (!m_stream->flush())
        return true;
    QByteArray bytes(size, Qt::Uninitialized);
    qint64 got = 0;
    while (got < size) {
        const ssize_t count = ::pread(m_stream->handle(), bytes.data() + got, size_t(size - got), got);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        if (count == 0)
            break;
        got += count;
    }
    // A file that shrank meanwhile is read segment by segment.
    if (got != size)
        return true;
    m_bytes = std::move(bytes);
    m_inMemory = true;
    return true;
}

void TAlgEdiFile::FlushLine()
{
    if (PendingLine.isEmpty() || !m_stream)
        return;
    if (m_inMemory)
        m_stream->seek(m_streamPosition);
    TAlgFile::FlushLine();
    m_segmentEnd = m_stream->pos() - 1;
    if (m_lastPosition < m_segmentEnd)
        m_lastPosition = m_segmentEnd;
    m_streamPosition = m_stream->pos();
    // The file changed under the copy in memory.
    if (m_inMemory)
        LoadWholeFile(m_stream->size());
}

bool TAlgEdiFile::Open(const QString &name, bool temporary, bool create)
{
    if (!TAlgFile::Open(name, temporary, create))
        return false;
    return StartReading();
}

bool TAlgEdiFile::OpenResolved(const QString &path)
{
    Close();
    m_fileName = path;
    if (!OpenStream(path, false))
        return false;
    return StartReading();
}

bool TAlgEdiFile::StartReading()
{
    m_segment.Clear();
    m_parsePending = false;
    m_unparsed.clear();
    m_eof = true;
    m_segmentStart = 0;
    m_segmentEnd = -1;
    m_streamPosition = 0;
    const qint64 size = m_stream->size();
    m_lastPosition = size - 1;
    const bool loaded = LoadWholeFile(size);
    if (loaded && m_lastPosition >= 0)
        Rewind();
    PendingLine.clear();
    if (!loaded || m_stream->error() != QFileDevice::NoError) {
        ShowError(QStringLiteral("EDI-Bestand  %1  kan Niet geopend worden").arg(m_fileName));
        Close();
        return false;
    }
    return true;
}

void TAlgEdiFile::Close()
{
    TAlgFile::Close();
    m_bytes.clear();
    m_inMemory = false;
}

bool TAlgEdiFile::ReadFromMemory(qint64 start, qint64 &end, QString &text)
{
    // The rules of ReadEdiSegmentText, on the bytes read at the open. The
    // text's buffer is kept for the segment read (each way of a read gives
    // the text its size; one that fails leaves it empty).
    if (start < 0 || start > m_lastPosition) {
        text.resize(0);
        return false;
    }
    end = start;
    m_streamPosition = start;
    const char *bytes = m_bytes.constData();
    const qint64 size = m_bytes.size();
    // The first terminator not released: one after an even run of release
    // characters (whatever stands before such a run leaves nothing
    // released).
    qint64 position = start;
    for (;;) {
        const void *hit =
            position < size ? std::memchr(bytes + position, '\'', std::size_t(size - position)) : nullptr;
        if (!hit) {
            text.resize(0);
            return false;
        }
        const qint64 at = static_cast<const char *>(hit) - bytes;
        qint64 run = at;
        while (run > start && bytes[run - 1] == '?')
            --run;
        position = at;
        if ((at - run) % 2 == 0)
            break;
        ++position;
    }
    // A control byte (31 or lower) anywhere: eight bytes are looked at at a
    // time (a word with a byte below 32 shows it in the high bits of its
    // difference), the last few one by one.
    bool controls = false;
    qint64 at = start;
    for (; !controls && at + 8 <= position; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + at, sizeof word);
        controls = ((word - 0x2020202020202020ull) & ~word & 0x8080808080808080ull) != 0;
    }
    for (; !controls && at < position; ++at)
        controls = static_cast<unsigned char>(bytes[at]) <= 31;
    end = position;
    if (!controls) {
        AnsiToTextInto(bytes + start, position - start, text);
        return true;
    }
    // Without the control characters (the line breaks between segments), a
    // run of the others at a time.
    QByteArray kept;
    kept.reserve(position - start);
    qint64 run = start;
    for (qint64 k = start; k < position; ++k) {
        if (static_cast<unsigned char>(bytes[k]) <= 31) {
            kept.append(bytes + run, k - run);
            run = k + 1;
        }
    }
    kept.append(bytes + run, position - run);
    text = AnsiToText(kept);
    return true;
}

bool TAlgEdiFile::ReadSegmentAt(qint64 &start, qint64 &end)
{
    FlushLine();
    if (!m_stream) {
        m_eof = true;
        return false;
    }
    // Read into the spare buffer: a read that fails leaves the current
    // segment as it is.
    QString &text = m_readBuffer;
    const bool read = m_inMemory ? ReadFromMemory(start, end, text)
                                 : ReadEdiSegmentText(*m_stream, m_lastPosition, start, end, text);
    if (!read) {
        m_eof = true;
        return false;
    }
    m_segment.Clear();
    m_unparsed.swap(text);
    m_parsePending = true;
    m_eof = false;
    return true;
}

TEdiSegment &TAlgEdiFile::Parsed() const
{
    if (m_parsePending) {
        m_parsePending = false;
        // The segment hands back the buffer of the text it held before,
        // which the next reads use again.
        // What it holds then is read no more (the tag and raw tag read it
        // only while a parse is pending): the next read fills it anew.
        m_segment.Parse(std::move(m_unparsed));
    }
    return m_segment;
}

QString TAlgEdiFile::RawTag() const
{
    if (!m_parsePending)
        return m_segment.ElementCount() > 0 ? m_segment.GetElement(0) : QString();
    // Up to the first separator that is not released, without the release
    // characters: what splitting gives as component 0 of element 0 (and
    // empty where splitting gives no element at all). A tag without a
    // release character (every real one) is the text's beginning.
    const QChar *const text = m_unparsed.constData();
    qsizetype plain = 0;
    for (; plain < m_unparsed.size() && text[plain] != QChar(EdiSeparators::kRelease); ++plain) {
        if (text[plain] == QChar(EdiSeparators::kElement) || text[plain] == QChar(EdiSeparators::kComponent))
            return m_unparsed.left(plain);
    }
    if (plain == m_unparsed.size())
        return m_unparsed;
    QString tag;
    bool released = false;
    for (const QChar c : std::as_const(m_unparsed)) {
        if (released) {
            released = false;
        } else if (c == QChar(EdiSeparators::kRelease)) {
            released = true;
            continue;
        } else if (c == QChar(EdiSeparators::kElement) || c == QChar(EdiSeparators::kComponent)) {
            break;
        }
        tag += c;
    }
    return tag;
}

void TAlgEdiFile::Rewind()
{
    m_eof = true;
    m_segment.Clear();
    m_parsePending = false;
    m_unparsed.clear();
    m_segmentStart = 0;
    if (m_lastPosition >= 0)
        ReadSegmentAt(m_segmentStart, m_segmentEnd);
}

void TAlgEdiFile::NextSegment()
{
    if (m_eof)
        return;
    if (m_segmentEnd < m_segmentStart)
        ReadSegmentAt(m_segmentStart, m_segmentEnd);
    if (m_segmentEnd < m_segmentStart)
        return;
    const qint64 previous = m_segmentStart;
    m_segmentStart = m_segmentEnd + 1;
    if (!ReadSegmentAt(m_segmentStart, m_segmentEnd))
        m_segmentStart = previous;
}

QString TAlgEdiFile::Tag()
{
    QString tag;
    TagInto(tag);
    return tag;
}

void TAlgEdiFile::TagInto(QString &tag)
{
    if (m_parsePending) {
        // The usual tag: plain ASCII up to the first separator, upper-cased
        // as it is copied.
        const QChar *const text = m_unparsed.constData();
        const qsizetype size = m_unparsed.size();
        qsizetype length = 0;
        bool ascii = true;
        for (; length < size && ascii; ++length) {
            const char16_t c = text[length].unicode();
            if (c == EdiSeparators::kElement || c == EdiSeparators::kComponent)
                break;
            ascii = c < 0x80 && c != EdiSeparators::kRelease;
        }
        if (ascii) {
            // Resized in place: the buffer of the last tag holds this one
            // (data() copies it first should another text share it); a tag
            // of the last one's length (most are three letters) is not
            // resized at all.
            if (tag.size() != length)
                tag.resize(length);
            QChar *out = tag.data();
            for (qsizetype k = 0; k < length; ++k) {
                const char16_t c = text[k].unicode();
                out[k] = QChar(c >= u'a' && c <= u'z' ? char16_t(c - 32) : c);
            }
            return;
        }
    }
    tag = RawTag().toUpper();
}

bool TAlgEdiFile::FindSegment(const QString &tag, int elementIndex, bool ignoreCase)
{
    if (tag.isEmpty() || elementIndex < 0)
        return elementIndex >= 0;
    const QString wanted = ignoreCase ? tag.toUpper() : tag;
    while (!m_eof) {
        if (elementIndex == 0) {
            // The tag needs no split of the segment.
            QString head = RawTag().left(wanted.size());
            if (ignoreCase)
                head = head.toUpper();
            if (head == wanted)
                return true;
        } else if (elementIndex < ElementCount()) {
            QString head = m_segment.GetElement(elementIndex).left(wanted.size());
            if (ignoreCase)
                head = head.toUpper();
            if (head == wanted)
                return true;
        }
        NextSegment();
    }
    return false;
}

bool TAlgEdiFile::FindSegmentBefore(const QString &tag, const QString &stopTag)
{
    const QString wanted = tag.toUpper();
    const QString stop = stopTag.toUpper();
    while (!m_eof) {
        const QString current = RawTag().toUpper();
        if (current.left(wanted.size()) == wanted)
            return true;
        if (!stop.isEmpty() && current.left(stop.size()) == stop)
            return false;
        NextSegment();
    }
    return false;
}
