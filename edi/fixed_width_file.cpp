#include "edi/fixed_width_file.h"

#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "edi/code_page.h"
#include "edi/file_moves.h"
#include "platform/os/paths.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace {

constexpr qint64 kCopyBlockSize = 8192;

void LogFileMessage(const QString &text)
{
    ReportFileMessage(text, 30);
}

bool IsBlankBytes(const QByteArray &bytes)
{
    for (char c : bytes) {
        if (c != ' ')
            return false;
    }
    return true;
}

} // namespace

TFileVVLen::TFileVVLen(const TIntList *widths, int mode) : m_widthList(widths), m_mode(mode) {}

TFileVVLen::TFileVVLen(std::vector<int> widths, int mode) : m_widths(std::move(widths)), m_mode(mode) {}

TFileVVLen::~TFileVVLen()
{
    Close();
}

std::vector<int> TFileVVLen::Widths() const
{
    if (!m_widthList)
        return m_widths;
    std::vector<int> widths;
    for (int i = 0; i < m_widthList->Count(); ++i)
        widths.push_back(m_widthList->Get(i));
    return widths;
}

bool FixedWidthImportWaiting(const QString &directory, const QString &fileName)
{
    if (directory.trimmed().isEmpty() || fileName.isEmpty())
        return false;
    const QString source = plonix::os::ResolvePath(IncludeTrailingPathDelimiter(directory) + fileName);
    if (QFileInfo(source).isFile())
        return true;
    const QFileInfo info(source);
    return !LeftWorkFile(info.absolutePath(), info.fileName()).isEmpty();
}

bool TFileVVLen::Open(const QString &directory, const QString &fileName)
{
    Close();
    m_directory = directory;
    m_fileName = fileName;
    const QString source = plonix::os::ResolvePath(IncludeTrailingPathDelimiter(directory) + fileName);
    const bool import = m_mode == kFileVVLenImport;
    auto stream = std::make_unique<QFile>();
    m_existed = QFileInfo::exists(source);
    if (import) {
        // A file being read waits in the workstation's work folder beside
        // it, under its own name: a job killed meanwhile leaves it where the
        // next job of that file (or the next pass) puts it back, not under a
        // work name elsewhere.
        const QString work = ReaderWorkFolder(QFileInfo(source).absolutePath());
        if (work.isEmpty()) {
            LogFileMessage(QStringLiteral("Onbekende fout opgetreden bij openen van bestand %1").arg(source));
            return false;
        }
        const QString left = work + QFileInfo(source).fileName();
        if (TakeOverLeftWorkFile(QFileInfo(source).absolutePath(), QFileInfo(source).fileName(), left)) {
            // A job that was stopped while it read this file left it here:
            // it came before the one in the folder, so it is read first.
            LogFileMessage(QStringLiteral("Bestand %1 van een afgebroken verwerking wordt nu ingelezen").arg(left));
            m_tempPath = left;
            m_existed = true;
        } else if (!m_existed) {
            LogFileMessage(QStringLiteral("Bestand %1 is niet aangetroffen").arg(source));
            return false;
        } else if (!MoveToFreeName(source, left, &m_tempPath)) {
            m_tempPath.clear();
            LogFileMessage(
                QStringLiteral("Bestand %1 kan niet verplaatst worden naar een tijdelijk bestand").arg(source));
            return false;
        }
        stream->setFileName(m_tempPath);
        if (!stream->open(QIODevice::ReadOnly)) {
            // Put the file back, so that it is where the user left it.
            stream.reset();
            MoveToFreeName(m_tempPath, source);
            m_tempPath.clear();
            LogFileMessage(QStringLiteral("Onbekende fout opgetreden bij openen van bestand %1").arg(source));
            return false;
        }
    } else {
        // An export writes a work copy; the file keeps its old text under its
        // own name until the copy, whole, takes that name (Close). A job
        // killed meanwhile leaves the file as it was.
        m_tempPath = UniqueWorkPath(WorkFolderFor(QFileInfo(source).absolutePath()), QStringLiteral("EXP"));
        if (m_tempPath.isEmpty() || (m_existed && !QFile::copy(source, m_tempPath))) {
            if (!m_tempPath.isEmpty())
                QFile::remove(m_tempPath);
            m_tempPath.clear();
            LogFileMessage(QStringLiteral("Onbekende fout opgetreden bij openen van bestand %1").arg(source));
            return false;
        }
        stream->setFileName(m_tempPath);
        const QIODevice::OpenMode mode = m_existed ? QIODevice::ReadWrite : (QIODevice::ReadWrite | QIODevice::NewOnly);
        if (!stream->open(mode) || !stream->seek(stream->size())) {
            stream.reset();
            QFile::remove(m_tempPath);
            m_tempPath.clear();
            LogFileMessage(QStringLiteral("Onbekende fout opgetreden bij openen van bestand %1").arg(source));
            return false;
        }
    }
    m_openSize = stream->size();
    m_stream = std::move(stream);
    return true;
}

bool TFileVVLen::ReadRecord(QStringList &fields, QString &line)
{
    fields.clear();
    line.clear();
    if (!m_stream)
        return false;
    QByteArray bytes;
    const qint64 start = m_stream->pos();
    qint64 consumed = 0;
    char block[kCopyBlockSize];
    bool ended = false;
    bool anyRead = false;
    while (!ended) {
        const qint64 got = m_stream->read(block, kCopyBlockSize);
        if (got <= 0)
            break;
        anyRead = true;
        for (qint64 k = 0; k < got; ++k) {
            const char c = block[k];
            ++consumed;
            if (c == '\n')
                continue;
            if (c == '\r') {
                if (IsBlankBytes(bytes))
                    continue;
                ended = true;
                break;
            }
            bytes += c;
        }
    }
    if (!anyRead)
        return false;
    if (ended)
        m_stream->seek(start + consumed);
    if (IsBlankBytes(bytes))
        return false;
    line = AnsiToText(bytes);
    qsizetype position = 0;
    for (int width : Widths()) {
        if (width <= 0)
            continue;
        fields.append(line.mid(position, width));
        position += width;
    }
    return true;
}

bool TFileVVLen::ReadRecord(TStrList &fields, QString &line)
{
    QStringList list;
    const bool result = ReadRecord(list, line);
    fields.Clear();
    fields.AddStrings(list);
    return result;
}

void TFileVVLen::WriteLine(const QString &text)
{
    const QByteArray bytes = TextToAnsi(text) + "\r\n";
    if (!m_stream || m_stream->write(bytes) != bytes.size())
        throw EFileAccessError(QStringLiteral("Schrijven naar %1 Niet Mogelijk").arg(m_fileName));
}

bool TFileVVLen::Flush()
{
    if (!m_stream || !m_stream->flush())
        return false;
    // The data must be on the disk, not only handed to the system: a full
    // disk may refuse it only then.
    const int handle = m_stream->handle();
    return handle < 0 || ::fsync(handle) == 0;
}

bool TFileVVLen::CloseTo(const QString &folder, bool discardWrites)
{
    bool written = true;
    if (m_stream) {
        if (!discardWrites && m_mode != kFileVVLenImport)
            written = Flush();
        m_stream->close();
        written = written && m_stream->error() == QFileDevice::NoError;
        m_stream.reset();
    }
    if (m_tempPath.isEmpty() || !QFileInfo::exists(m_tempPath))
        return written;
    if (m_mode != kFileVVLenImport) {
        if (!written) {
            // The copy did not reach the disk whole: the file keeps its old
            // text under its name and the copy goes, so that no later Close
            // puts a half-written copy in its place.
            QFile::remove(m_tempPath);
            m_tempPath.clear();
            return false;
        }
        return PlaceExport(folder, discardWrites);
    }
    if (discardWrites && QFileInfo::exists(plonix::os::ResolvePath(IncludeTrailingPathDelimiter(folder) + m_fileName))) {
        // Back, but a newer file of its name came in meanwhile: it waits in
        // the work folder, where the next import of the name reads it first.
        LogFileMessage(QStringLiteral("Bestand %1 blijft in %2 en wordt bij de volgende import als eerste ingelezen")
                       .arg(m_fileName, m_tempPath));
        m_stream.reset();
        m_tempPath.clear();
        return written;
    }
    QString error;
    QString movedTo;
    // Into "Verwerkt" (beside a file of its name there, never over it) or back.
    if (!MoveFileIntoFolder(m_tempPath, folder, m_fileName, &error, &movedTo)) {
        LogFileMessage(QStringLiteral("Bestand %1 kan niet verplaatst worden naar %2; het staat nog in %3")
                       .arg(m_fileName, folder + QLatin1Char('/') + m_fileName, m_tempPath));
        return false;
    }
    QDir().rmdir(QFileInfo(m_tempPath).absolutePath());
    m_tempPath.clear();
    return written;
}

bool TFileVVLen::PlaceExport(const QString &folder, bool discardWrites)
{
    if (discardWrites) {
        // The file was never touched: the work copy goes.
        if (!QFile::remove(m_tempPath)) {
            LogFileMessage(QStringLiteral("Bestand %1 kan niet verwijderd worden").arg(m_tempPath));
            return false;
        }
        m_tempPath.clear();
        return true;
    }
    if (!QDir().mkpath(folder)) {
        LogFileMessage(QStringLiteral("Bestand %1 kan niet verplaatst worden naar %2; het staat nog in %3")
                       .arg(m_fileName, folder, m_tempPath));
        return false;
    }
    const QString target = plonix::os::ResolvePath(IncludeTrailingPathDelimiter(folder) + m_fileName);
    QString error;
    bool placed = false;
    if (m_existed && !QFileInfo::exists(target) && m_openSize > 0) {
        // Another program took the file while this export wrote: only the
        // lines added since go under the name, or the old ones came twice.
        const QString tail = UniqueWorkPath(QFileInfo(m_tempPath).absolutePath(), QStringLiteral("EXP"));
        QFile from(m_tempPath);
        QFile to(tail);
        bool copied = !tail.isEmpty() && from.open(QIODevice::ReadOnly) && from.seek(m_openSize) &&
                      to.open(QIODevice::WriteOnly | QIODevice::NewOnly);
        while (copied) {
            const QByteArray block = from.read(1 << 16);
            if (block.isEmpty())
                break;
            copied = to.write(block) == block.size();
        }
        copied = copied && from.error() == QFileDevice::NoError && to.flush() && ::fsync(to.handle()) == 0;
        to.close();
        from.close();
        if (copied && MoveToFreeName(tail, target, nullptr, &error)) {
            QFile::remove(m_tempPath);
            placed = true;
        } else if (!tail.isEmpty()) {
            QFile::remove(tail);
        }
    } else if (QFileInfo::exists(target)) {
        // One rename: the old text stays whole until the new has its name.
        placed = MoveFileReplacing(m_tempPath, target, &error);
    } else {
        placed = MoveToFreeName(m_tempPath, target, nullptr, &error);
    }
    if (!placed) {
        LogFileMessage(QStringLiteral("Bestand %1 kan niet verplaatst worden naar %2; het staat nog in %3")
                       .arg(m_fileName, target, m_tempPath));
        return false;
    }
    m_tempPath.clear();
    return true;
}

bool TFileVVLen::Close()
{
    if (!m_stream && m_tempPath.isEmpty())
        return true;
    const QString directory = plonix::os::ResolvePath(IncludeTrailingPathDelimiter(m_directory));
    if (m_mode == kFileVVLenImport)
        return CloseTo(ProcessedFolderOf(m_directory), false);
    return CloseTo(directory, false);
}

bool TFileVVLen::CloseAndRestore()
{
    if (!m_stream && m_tempPath.isEmpty())
        return true;
    return CloseTo(plonix::os::ResolvePath(IncludeTrailingPathDelimiter(m_directory)), true);
}
