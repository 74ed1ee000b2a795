#include "edi/fixed_width_file.h"

#include "core/general/file_functions.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "edi/code_page.h"
#include "edi/file_moves.h"
#include "platform/os/paths.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace {

constexpr qint64 kBlockSize = 8192;

void LogMessage(const QString &text)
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

bool TFileVVLen::Open(const QString &directory, const QString &fileName)
{
    Close();
    m_directory = directory;
    m_fileName = fileName;
    const QString source = plonix::os::ResolvePath(IncludeTrailingPathDelimiter(directory) + fileName);
    const bool import = m_mode == kFileVVLenImport;
    if (import) {
        // A file being read waits in the workstation's work folder beside
        // it, under its own name: a pass killed meanwhile leaves it where
        // the next pass puts it back, not under a work name elsewhere.
        const QString work = ReaderWorkFolder(QFileInfo(source).absolutePath());
        m_tempPath = work.isEmpty() ? QString() : FreeNameIn(work, QFileInfo(source).fileName());
    } else {
        const QString folder = WorkFolderFor(QFileInfo(source).absolutePath());
        m_tempPath = UniqueWorkPath(folder, QStringLiteral("EXP"));
    }
    if (m_tempPath.isEmpty()) {
        LogMessage(QStringLiteral("Onbekende fout opgetreden bij openen van bestand %1").arg(source));
        return false;
    }
    auto stream = std::make_unique<QFile>(m_tempPath);
    m_existed = QFileInfo::exists(source);
    if (m_existed) {
        if (!MoveFileReplacing(source, m_tempPath)) {
            LogMessage(QStringLiteral("Bestand %1 kan niet verplaatst worden naar een tijdelijk bestand").arg(source));
            m_tempPath.clear();
            return false;
        }
        const QIODevice::OpenMode mode = import ? QIODevice::ReadOnly : QIODevice::ReadWrite;
        if (!stream->open(mode) || (!import && !stream->seek(stream->size()))) {
            // Put the file back, so that it is where the user left it.
            stream.reset();
            MoveFileReplacing(m_tempPath, source);
            m_tempPath.clear();
            LogMessage(QStringLiteral("Onbekende fout opgetreden bij openen van bestand %1").arg(source));
            return false;
        }
    } else if (import) {
        LogMessage(QStringLiteral("Bestand %1 is niet aangetroffen").arg(source));
        m_tempPath.clear();
        return false;
    } else if (!stream->open(QIODevice::ReadWrite | QIODevice::NewOnly)) {
        m_tempPath.clear();
        LogMessage(QStringLiteral("Onbekende fout opgetreden bij openen van bestand %1").arg(source));
        return false;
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
    char block[kBlockSize];
    bool ended = false;
    bool anyRead = false;
    while (!ended) {
        const qint64 got = m_stream->read(block, kBlockSize);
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
    if (discardWrites && m_mode != kFileVVLenImport && !m_existed) {
        // A file this export made goes again, as if it had not been opened.
        if (!QFile::remove(m_tempPath)) {
            LogMessage(QStringLiteral("Bestand %1 kan niet verwijderd worden").arg(m_tempPath));
            return false;
        }
        m_tempPath.clear();
        return true;
    }
    if (discardWrites && m_mode != kFileVVLenImport && !QFile::resize(m_tempPath, m_openSize)) {
        LogMessage(QStringLiteral("Bestand %1 kan niet hersteld worden; het staat nog in %2").arg(m_fileName, m_tempPath));
        return false;
    }
    const QString target = folder + QLatin1Char('/') + m_fileName;
    QString error;
    if (!MoveFileIntoFolder(m_tempPath, folder, m_fileName, &error)) {
        LogMessage(QStringLiteral("Bestand %1 kan niet verplaatst worden naar %2; het staat nog in %3")
                       .arg(m_fileName, target, m_tempPath));
        return false;
    }
    if (m_mode == kFileVVLenImport)
        QDir().rmdir(QFileInfo(m_tempPath).absolutePath());
    m_tempPath.clear();
    return written;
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
