/*
 * Reads, writes, moves, copies and lists files, makes temporary names, opens programs, documents
 * and addresses through the desktop, and keeps the program's log. Whole-file writes go through
 * QSaveFile and take the target's name only at commit; appending writes to the file itself.
 * Failures come in three forms: reading and writing text files throws EFileAccessError, the moves
 * and copies with a message pass a Dutch text to one replaceable handler, and many other routines
 * just return false or an empty text. That handler and the override of the log path are the state
 * shared by the whole process. A log line passes through the same append routine as other text, so
 * it can throw as well.
 */
#include "core/general/file_functions.h"

#include "core/general/date_functions.h"
#include "platform/os/log_directory.h"
#include "platform/os/locks.h"
#include "platform/os/paths.h"
#include "platform/os/process.h"
#include "platform/os/single_instance.h"
#include "platform/os/system_info.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtDebug>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using plonix::os::ResolvePath;

// A static inside the function is built at its first use, so the handler can be set or read even
// while other static objects are still being initialised. The reference lets SetFileMessageHandler
// replace it.
FileMessageHandler &MessageHandler()
{
    static FileMessageHandler handler;
    return handler;
}

void ReportFileMessage(const QString &message)
{
    if (const FileMessageHandler &handler = MessageHandler())
        handler(message);
    else
        qWarning().noquote() << message;
}

// An empty path means no override.
QString &LogPathOverride()
{
    static QString path;
    return path;
}

QByteArray Encode(const QString &text, FileTextEncoding encoding)
{
    if (encoding == FileTextEncoding::Utf8)
        return text.toUtf8();
    QStringEncoder encoder("windows-1252");
    // Without a windows-1252 codec in Qt, Latin-1 takes its place. The two agree except for the
    // bytes 80 to 9F hex, where windows-1252 has the euro sign and the curly quotes.
    if (!encoder.isValid())
        return text.toLatin1();
    return encoder(text);
}

QString DecodeTolerantly(const QByteArray &bytes)
{
    // UTF-8 goes first because it is the stricter test: a windows-1252 "ë" (EB hex) followed by a
    // plain letter is invalid UTF-8 and sends the text to the second decoder, whereas windows-1252
    // would accept nearly anything. Stateless makes a sequence cut off at the end of the bytes
    // count as an error instead of being held back for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder windows("windows-1252");
    return windows.isValid() ? QString(windows(bytes)) : QString::fromLatin1(bytes);
}

bool IsBlankText(const QString &text)
{
    return text.trimmed().isEmpty();
}

QString TrimRight(const QString &text)
{
    // Cuts control characters as well as blanks, but leaves the start of the text alone and keeps
    // a non-breaking space, which trimmed() would remove.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).unicode() <= ' ')
        --end;
    return text.left(end);
}

// Copies `source` over `target` so that the target is either the old file or
// the whole new one; keeps the permissions and the modification time.
bool CopyWhole(const QString &source, const QString &target)
{
    QFile in(source);
    // isFile() follows links, so a link to a file is copied as the content it leads to; a folder
    // is refused before the target is touched.
    if (!QFileInfo(source).isFile() || !in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    char buffer[65536];
    for (;;) {
        const qint64 count = in.read(buffer, sizeof buffer);
        // A negative count is a read error and 0 is the end of the file. Mixing them up would
        // commit a truncated copy as if it were complete.
        if (count < 0) {
            out.cancelWriting();
            return false;
        }
        if (count == 0)
            break;
        if (out.write(buffer, count) != count) {
            out.cancelWriting();
            return false;
        }
    }
    // Until this succeeds the target still has its old content, or does not exist.
    if (!out.commit())
        return false;
    QFile::setPermissions(target, QFileInfo(source).permissions());
    QFile copy(target);
    if (copy.open(QIODevice::ReadWrite))
        copy.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
    return true;
}

// Tries a plain rename first, which replaces an existing target file in one step. Only a move
// between file systems falls back on copying and deleting.
bool MoveOneFile(const QString &source, const QString &target)
{
    const QFileInfo from(source);
    // exists() looks at what a link leads to, so a link whose target is gone needs the second
    // test; rename moves the link itself.
    if (!from.exists() && !from.isSymLink())
        return false;
    if (source == target)
        return true;  // already where it is asked to be
    const QByteArray src = QFile::encodeName(source);
    const QByteArray dst = QFile::encodeName(target);
    if (std::rename(src.constData(), dst.constData()) == 0)
        return !QFileInfo::exists(source);  // two links of one file: rename does nothing
    // errno is tested first, before another call can overwrite it. EXDEV is the one failure that
    // copying can cure, and only for files: a folder on another file system is not moved. A link
    // to a file arrives there as a copy of that file's content.
    if (errno != EXDEV || !from.isFile())
        return false;
    // Another file system: copy whole, then remove the source; a source that
    // cannot be removed takes the copy back, as two files would be wrong.
    if (!CopyWhole(source, target))
        return false;
    if (!QFile::remove(source)) {
        QFile::remove(target);
        return false;
    }
    return true;
}

// Delphi's Format for the "%d" of a version text: flags "-" and "0" and a
// width are honoured, "%%" is a percent sign, anything else is copied.
QString FormatNumbers(const QString &format, const int (&numbers)[4])
{
    QString result;
    int next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%')) {
            result += c;
            continue;
        }
        qsizetype j = i + 1;
        if (j < format.size() && format.at(j) == QLatin1Char('%')) {
            result += QLatin1Char('%');
            i = j;
            continue;
        }
        bool left = false;
        bool zeros = false;
        // The zero flag is taken before the width, so "%03d" with 7 reads as zeros and width 3 and
        // gives "007"; "%-4d" with 12 gives "12" and two blanks.
        while (j < format.size() && (format.at(j) == QLatin1Char('-') || format.at(j) == QLatin1Char('0'))) {
            left = left || format.at(j) == QLatin1Char('-');
            zeros = zeros || format.at(j) == QLatin1Char('0');
            ++j;
        }
        int width = 0;
        while (j < format.size() && format.at(j).isDigit())
            width = width * 10 + format.at(j++).digitValue();
        if (j < format.size() && (format.at(j) == QLatin1Char('d') || format.at(j) == QLatin1Char('D'))) {
            // A fifth "%d" and later ones give 0 instead of reading past the end of the array.
            const QString number = QString::number(next < 4 ? numbers[next] : 0);
            ++next;
            if (left)
                result += number.leftJustified(width, QLatin1Char(' '));
            else
                result += number.rightJustified(width, zeros ? QLatin1Char('0') : QLatin1Char(' '));
            i = j;
            continue;
        }
        // Copies the unknown specifier up to and including the character that stopped it, so "%5x"
        // stays "%5x" and uses up no number. A "%" at the very end is kept too, as mid() stops at
        // the end of the text.
        result += format.mid(i, j - i + 1);
        i = j;
    }
    return result;
}

// The execute permission alone is not enough: on a file system that marks everything executable, a
// document would otherwise be started instead of opened. The first bytes must also be those of an
// ELF binary or of a script with an interpreter line.
bool IsNativeProgram(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isExecutable())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    // The literal is in two parts because a hex escape runs on through the hex digits after it and
    // would swallow the E of ELF.
    return head == "\x7F" "ELF" || head.startsWith("#!");
}

bool HasUrlScheme(const QString &text)
{
    // At least two characters must stand before the colon, so the drive letter in "C:\map" is not
    // taken for a scheme while "mailto:" is.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(text).hasMatch();
}

// The error text is written only on failure; on success the caller's string keeps what it had.
bool OpenThroughShell(const QString &target, QString *errorText = nullptr)
{
    const plonix::os::OsStatus status = plonix::os::ShellOpen(target);
    if (!status.IsOk() && errorText)
        *errorText = status.Message();
    return status.IsOk();
}

}  // namespace

// The base class holds the message as UTF-8 for what(); the member keeps the QString so that
// windows can show it without converting back.
EFileAccessError::EFileAccessError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

// --- Text files and streams ----------------------------------------------------

qint64 WriteStreamText(QIODevice &stream, const QString &text, FileTextEncoding encoding)
{
    const QByteArray bytes = Encode(text, encoding);
    if (bytes.isEmpty())
        return 0;
    // Counts encoded bytes, not characters: an "ë" is two in UTF-8 and one in windows-1252. A
    // failed write, -1 in Qt, is reported as 0.
    return qMax<qint64>(0, stream.write(bytes));
}

qint64 WriteStreamLine(QIODevice &stream, const QString &text, FileTextEncoding encoding)
{
    // The Windows line end is used on every platform, and its two characters are part of the
    // returned count.
    return WriteStreamText(stream, text + QStringLiteral("\r\n"), encoding);
}

// The result is true or an exception, so the caller has to catch EFileAccessError rather than test
// for false. Appending to a file that does not exist yet takes the second path, which creates it.
bool SaveTextToFile(const QString &fileName, const QString &text, bool append, FileTextEncoding encoding)
{
    const QString path = ResolvePath(fileName);
    const QByteArray bytes = Encode(text, encoding);
    if (append && QFileInfo::exists(path)) {
        // QFile buffers what it is given. The flush after the write forces it out, so that a full
        // disk shows up here as an error and not unseen when the file closes.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            throw EFileAccessError(
                QStringLiteral("Kan het bestand '%1' niet openen om te schrijven: %2").arg(path, file.errorString()));
        // One write, so lines of several programs appending to one file do
        // not interleave.
        if (file.write(bytes) != bytes.size() || !file.flush())
            throw EFileAccessError(
                QStringLiteral("Kan niet schrijven in het bestand '%1': %2").arg(path, file.errorString()));
        return true;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EFileAccessError(
            QStringLiteral("Kan het bestand '%1' niet aanmaken: %2").arg(path, file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw EFileAccessError(
            QStringLiteral("Kan niet schrijven in het bestand '%1': %2").arg(path, file.errorString()));
    return true;
}

// With append false the line becomes the whole content of the file.
bool AppendLineToFile(const QString &fileName, const QString &text, bool append, FileTextEncoding encoding)
{
    return SaveTextToFile(fileName, text + QStringLiteral("\r\n"), append, encoding);
}

QString LoadTextFromFile(const QString &fileName)
{
    const QString path = ResolvePath(fileName);
    QFile file(path);
    // A missing file gives an empty text, but one that exists and cannot be read throws. A caller
    // that must tell a missing file from an empty one has to check for it separately.
    if (!file.exists())
        return QString();
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        throw EFileAccessError(
            QStringLiteral("Kan het bestand '%1' niet lezen: %2").arg(path, file.errorString()));
    return DecodeTolerantly(file.readAll());
}

// Copies the document token by token into an indented text in memory and replaces the file only
// after parsing and encoding have both succeeded, so a false result from either leaves the file as
// it was.
bool PrettyPrintXmlFile(const QString &fileName)
{
    const QString path = ResolvePath(fileName);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray original = in.readAll();
    in.close();

    // The declaration is kept as it stands, and the text is written in the
    // encoding it declares.
    QByteArray declaration;
    if (original.startsWith("<?xml")) {
        const qsizetype end = original.indexOf("?>");
        if (end < 0)
            return false;
        declaration = original.left(end + 2);
    }
    QXmlStreamReader reader(original);
    // Without namespace processing the prefixes and xmlns attributes arrive as ordinary names and
    // are written back as they stood.
    reader.setNamespaceProcessing(false);
    QString body;
    QXmlStreamWriter writer(&body);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(2);
    QString encodingName;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        // Only the encoding is taken from this token. The declaration is not sent to the writer,
        // since the original bytes of it are put back at the end.
        case QXmlStreamReader::StartDocument:
            encodingName = reader.documentEncoding().toString();
            break;
        case QXmlStreamReader::DTD:
            writer.writeDTD(reader.text().toString());
            break;
        case QXmlStreamReader::StartElement:
            writer.writeStartElement(reader.qualifiedName().toString());
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                writer.writeAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
            break;
        case QXmlStreamReader::EndElement:
            writer.writeEndElement();
            break;
        // Blank text between tags is dropped, or the old indentation would be added to the new one
        // at each run. CDATA is written back as CDATA, so its characters need no escaping.
        case QXmlStreamReader::Characters:
            if (reader.isCDATA())
                writer.writeCDATA(reader.text().toString());
            else if (!reader.isWhitespace())
                writer.writeCharacters(reader.text().toString());
            break;
        case QXmlStreamReader::Comment:
            writer.writeComment(reader.text().toString());
            break;
        case QXmlStreamReader::EntityReference:
            writer.writeEntityReference(reader.name().toString());
            break;
        case QXmlStreamReader::ProcessingInstruction:
            writer.writeProcessingInstruction(reader.processingInstructionTarget().toString(),
                                              reader.processingInstructionData().toString());
            break;
        default:
            break;
        }
    }
    // atEnd() is also true after a parse error. Without this test a damaged file would be replaced
    // by the part read before the error.
    if (reader.hasError())
        return false;
    // The declaration brings its own line end, so a line break left at the start would show as an
    // empty line under it.
    if (body.startsWith(QLatin1Char('\n')))
        body.remove(0, 1);
    if (!body.endsWith(QLatin1Char('\n')))
        body += QLatin1Char('\n');

    QByteArray bytes;
    // XML without a declared encoding is written as UTF-8.
    if (encodingName.isEmpty() || encodingName.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0) {
        bytes = body.toUtf8();
    } else {
        QStringEncoder encoder(encodingName.toLatin1().constData());
        if (!encoder.isValid())
            return false;
        bytes = encoder(body);
        // A character the declared encoding cannot hold makes the whole call fail, rather than
        // ending up in the file as a substitute.
        if (encoder.hasError())
            return false;
    }
    if (!declaration.isEmpty())
        bytes.prepend(declaration + '\n');
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return false;
    return out.commit();
}

// --- File operations -----------------------------------------------------------

FileMessageHandler SetFileMessageHandler(FileMessageHandler handler)
{
    // The former handler goes back to the caller, who can set it again later. The stored function
    // is in an unspecified state after the move until the next line fills it. Setting an empty
    // function sends the messages to Qt's warning output.
    FileMessageHandler previous = std::move(MessageHandler());
    MessageHandler() = std::move(handler);
    return previous;
}

// The labels serve only the message, which shows both paths as the caller gave them, not as
// resolved.
bool MoveFileWithMessage(const QString &sourceLabel, const QString &source, const QString &targetLabel,
                         const QString &target)
{
    bool moved = false;
    try {
        moved = MoveOneFile(ResolvePath(source), ResolvePath(target));
    } catch (...) {
        // An exception from resolving or moving counts as a failed move. The report itself stands
        // outside the try block, so an exception from the handler does reach the caller.
        moved = false;
    }
    if (!moved) {
        // A label brings its own two blanks so that a blank one leaves no gap: label "Factuur" and
        // source "/a/b" give "Kan  Factuur  /a/b  Niet Verplaatsen naar  " and then the target.
        const QString from = IsBlankText(sourceLabel) ? QString() : sourceLabel + QStringLiteral("  ");
        const QString to = IsBlankText(targetLabel) ? QString() : targetLabel + QStringLiteral("  ");
        ReportFileMessage(QStringLiteral("Kan  ") + from + source + QStringLiteral("  Niet Verplaatsen naar  ") + to
                          + target);
    }
    return moved;
}

bool CopyFileWithMessage(const QString &source, const QString &target)
{
    bool copied = false;
    try {
        copied = CopyWhole(ResolvePath(source), ResolvePath(target));
    } catch (...) {
        copied = false;
    }
    // The escape keeps the "ë" right whatever encoding the compiler assumes for this source.
    if (!copied)
        ReportFileMessage(QStringLiteral("Kan  ") + source + QStringLiteral("  Niet Kopi\u00EBren naar  ") + target);
    return copied;
}

bool RemoveFile(const QString &fileName)
{
    const QString path = ResolvePath(fileName);
    const QFileInfo info(path);
    // isDir() is also true for a link to a folder. Such a link may go, since remove() takes away
    // the link and not the folder behind it.
    if (info.isDir() && !info.isSymLink())
        return false;
    return QFile::remove(path);
}

bool CreateFileWithOwnName(const QString &fileName)
{
    const QString path = ResolvePath(fileName);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The content of the file is its own resolved path, in UTF-8. An existing file of that name is
    // replaced.
    const QByteArray bytes = path.toUtf8();
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

bool ListFilesByExtension(const QString &folder, const QString &extensions, bool includeFolders, QStringList &list,
                          QList<quint32> *attributes)
{
    // Both results are emptied before anything can fail, so a false result never leaves entries of
    // an earlier call behind.
    list.clear();
    if (attributes)
        attributes->clear();
    const QString path = ResolvePath(folder);
    QDir dir(path);
    if (!QFileInfo(path).isDir())
        return false;
    // Each entry's kind comes with the listing itself: only a link is looked
    // up to see whether it leads to a folder.
    struct TEntry {
        QString name;
        QFileInfo info;
    };
    std::vector<TEntry> entries;
    for (const QFileInfo &info :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort))
        entries.push_back({info.fileName(), info});
    std::sort(entries.begin(), entries.end(), [](const TEntry &a, const TEntry &b) {
        // Names that differ only in case compare as equal first and are then ordered by their
        // exact characters, so "A.txt" comes before "a.txt" in each listing whatever order the
        // disk gives.
        const int order = a.name.compare(b.name, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a.name < b.name;
    });
    QStringList wanted = extensions.split(QLatin1Char(','));
    for (QString &extension : wanted)
        extension = extension.trimmed();
    // An entirely blank text asks for everything. That differs from an empty item in a list:
    // "pdf," asks for the pdf files and then for the names without a dot.
    if (extensions.trimmed().isEmpty())
        wanted = QStringList{QStringLiteral("*")};
    // The result is grouped by extension in the order asked for, and sorted by name within each
    // group. A name that matches two items, as with "pdf,*", is listed twice.
    for (const QString &extension : wanted) {
        QRegularExpression pattern;
        // The wildcard expression must match the whole name regardless of case, so "xls" takes
        // "A.XLS" but not "a.xlsx".
        if (extension != QLatin1String("*")) {
            pattern = extension.isEmpty()
                // "*." takes the names without an extension, as on Windows.
                ? QRegularExpression(QStringLiteral("^[^.]*$"))
                : QRegularExpression::fromWildcard(QString(QStringLiteral("*.") + extension), Qt::CaseInsensitive);
        }
        for (const TEntry &entry : entries) {
            const QString &name = entry.name;
            if (extension != QLatin1String("*") && !pattern.match(name).hasMatch())
                continue;
            if (entry.info.isDir() && !includeFolders)
                continue;
            list << name;
            // One number goes in for each name, 0 when the attributes cannot be read, so that both
            // lists keep the same length and index.
            if (attributes) {
                const auto bits = plonix::os::ReadFileAttributes(path + QLatin1Char('/') + name);
                attributes->append(bits ? quint32(bits->toInt()) : 0u);
            }
        }
    }
    return true;
}

QString GetTempDirectory()
{
    return IncludeTrailingPathDelimiter(plonix::os::TempDirectory());
}

bool MakeTempFileName(const QString &prefix, QString &folder, QString &baseName, QString &fullName)
{
    // Cleared first, so the three names are empty whenever the result is false.
    folder.clear();
    baseName.clear();
    fullName.clear();
    // Trimmed again after the cut because the third character may be a blank: "ab cd" is cut to
    // "ab ", trimmed to "ab" and filled up to "ab0".
    const QString lead = TrimRight(TrimRight(prefix).left(3)).leftJustified(3, QLatin1Char('0'));
    // The user's own folder in the temporary folder: nobody else can plant a
    // name there that the caller's "<base>.DBF" or "<base>.pdf" would follow.
    const QString own = plonix::os::PrivateTempDirectory();
    if (own.isEmpty())
        return false;
    const QString directory = IncludeTrailingPathDelimiter(own);
    // Starts at a random number and counts up, going from FFFF back to 0, so that every number
    // comes by once before it gives up. Prefix "fac" and number 1F hex give "fac001F.tmp".
    quint32 number = QRandomGenerator::global()->bounded(0x10000u);
    for (int tries = 0; tries < 0x10000; ++tries, number = (number + 1) & 0xFFFF) {
        if (number == 0)
            continue;  // Windows never uses 0
        const QString base = lead + QStringLiteral("%1").arg(number, 4, 16, QLatin1Char('0')).toUpper();
        const QString path = directory + base + QStringLiteral(".tmp");
        // O_EXCL makes the test for an existing file and the creation one step, so two programs
        // cannot both get the same name. The empty file stays behind to hold the name, readable
        // and writable by its owner only.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            folder = directory;
            baseName = base;
            fullName = path;
            return true;
        }
        // Only a name already in use is worth another try; a full disk or missing rights would
        // fail for the next names too.
        if (errno != EEXIST)
            return false;
    }
    return false;
}

QString GetWindowsDirectory()
{
    // The configuration folder plays the part of the Windows directory.
    return IncludeTrailingPathDelimiter(plonix::os::SpecialFolderPath(plonix::os::SpecialFolder::Config));
}

bool IsBareFileName(const QString &name)
{
    const QString trimmed = name.trimmed();
    // Either slash would let the name lead to another folder when it is joined to one, and so
    // would "..", even with blanks around it.
    return !trimmed.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           trimmed != QLatin1String(".") && trimmed != QLatin1String("..");
}

// Gives the resolved path only when a file is there; a folder of that name, a missing file and a
// name with a path in it all give an empty text.
QString BareFileInFolder(const QString &folder, const QString &name)
{
    if (folder.trimmed().isEmpty() || !IsBareFileName(name))
        return QString();
    const QString path = ResolvePath(IncludeTrailingPathDelimiter(folder) + name);
    return QFileInfo(path).isFile() ? path : QString();
}

QString FileBaseName(const QString &path)
{
    const qsizetype slash = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString name = path.mid(slash + 1);
    // The dot is sought in the last part only, so "/a.b/c" gives "c". Just the last extension
    // goes: "x.tar.gz" gives "x.tar", and ".profile" gives an empty text.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString IncludeTrailingPathDelimiter(const QString &path)
{
    // An empty path stays empty, as a slash added to it would turn "no folder" into the root of
    // the disk.
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')))
        return path;
    return path + QLatin1Char('/');
}

QString IncludeTrailingBackslash(const QString &path)
{
    // Despite the name, a missing delimiter is added as a forward slash.
    return IncludeTrailingPathDelimiter(path);
}

QString ParentDirectory(const QString &path)
{
    const QString slashed = plonix::os::ToSlashes(path);
    // A relative path is taken from the current folder. The parent is worked out on the text
    // alone, without following links: "/a/b" and "/a/b/" both give "/a".
    QString parent = QDir::cleanPath(QDir::current().absoluteFilePath(slashed + QStringLiteral("/..")));
    while (parent.startsWith(QLatin1String("/..")))  // the root is its own parent
        parent.remove(0, 3);
    return parent.isEmpty() ? QStringLiteral("/") : parent;
}

// Unlike GetWindowsDirectory this adds no trailing delimiter, so a caller that joins a name must
// add one. A number outside the list gives an empty text.
QString SpecialFolderPath(int folderId)
{
    using plonix::os::SpecialFolder;
    switch (folderId & 0xFF) {  // without the CSIDL_FLAG_ bits
    case 0x00:
    case 0x10:
        return plonix::os::SpecialFolderPath(SpecialFolder::Desktop);
    case 0x05:
        return plonix::os::SpecialFolderPath(SpecialFolder::Documents);
    case 0x0D:
        return plonix::os::SpecialFolderPath(SpecialFolder::Music);
    case 0x14:
        return plonix::os::SpecialFolderPath(SpecialFolder::Fonts);
    case 0x1A:
        return plonix::os::SpecialFolderPath(SpecialFolder::AppData);
    case 0x1C:
        return plonix::os::SpecialFolderPath(SpecialFolder::LocalAppData);
    case 0x24:
        return plonix::os::SpecialFolderPath(SpecialFolder::Config);
    case 0x27:
        return plonix::os::SpecialFolderPath(SpecialFolder::Pictures);
    case 0x28:
        return plonix::os::SpecialFolderPath(SpecialFolder::Home);
    default:
        return QString();
    }
}

// --- Program, user and process -------------------------------------------------

QString GetWindowsUserName()
{
    return plonix::os::UserName();
}

bool ActivatePreviousInstance(const QString &title)
{
    return plonix::os::ActivatePreviousInstance(title);
}

bool IsProcessRunning(const QString &name)
{
    return plonix::os::IsProcessRunning(name);
}

bool CreatePresenceMutex(const QString &name)
{
    return plonix::os::CreatePresenceMutex(name).IsOk();
}

QString FileVersionText(const QString &fileName, const QString &format)
{
    const auto version = plonix::os::ReadFileVersion(fileName);
    if (!version)
        return QString();
    const int numbers[4] = {version->major, version->minor, version->release, version->build};
    return FormatNumbers(format, numbers);
}

// --- Shell ---------------------------------------------------------------------

ShellCommand ParseShellCommand(const QString &command)
{
    ShellCommand result;
    const QString text = command.trimmed();
    qsizetype end = -1;
    // The program ends at its extension and not at the first blank, so a path with blanks needs no
    // quotes: "C:\My Files\a.exe /p 1" splits into the program "C:\My Files\a.exe" and the
    // parameters "/p 1". The extensions are tried in this order, each over the whole text.
    for (const QLatin1String extension : {QLatin1String(".exe"), QLatin1String(".com"), QLatin1String(".bat")}) {
        const qsizetype at = text.indexOf(extension);
        if (at >= 0) {
            end = at + extension.size();
            break;
        }
    }
    if (end < 0) {
        // Without such an extension the whole text is the thing to open and there are no
        // parameters.
        result.program = text;
    } else {
        result.hasProgramExtension = true;
        result.program = TrimRight(text.left(end));
        // At most 120 characters after the extension are kept, counted before the leading blanks
        // are removed.
        QString parameters = text.mid(end, 120);
        qsizetype start = 0;
        while (start < parameters.size() && parameters.at(start).unicode() <= ' ')
            ++start;
        result.parameters = parameters.mid(start);
    }
    const qsizetype slash
        = qMax(result.program.lastIndexOf(QLatin1Char('/')), result.program.lastIndexOf(QLatin1Char('\\')));
    // The folder keeps its closing slash. Without a slash the position is -1 and the folder
    // becomes empty.
    result.folder = result.program.left(slash + 1);
    return result;
}

// Sorts the command into three cases: an address goes to the desktop as it is, a program is
// started with its parameters, and anything else is resolved and opened by the desktop as a
// document.
bool ShellOpenCommand(QObject *window, const QString &command, QString *errorText)
{
    Q_UNUSED(window);
    const ShellCommand parsed = ParseShellCommand(command);
    if (parsed.program.isEmpty()) {
        if (errorText)
            *errorText = QStringLiteral("Er is niets opgegeven om te openen.");
        return false;
    }
    // Addresses must leave before the path translation below, which is meant for file names.
    if (HasUrlScheme(parsed.program) && !plonix::os::IsWindowsPath(parsed.program))
        return OpenThroughShell(parsed.program, errorText);
    QString program;
    try {
        program = plonix::os::LinuxPathFromSetting(parsed.program);
    } catch (const plonix::os::WindowsPathError &error) {
        // The exception ends here: the caller sees false and the text, as with the other failures.
        if (errorText)
            *errorText = error.Message();
        return false;
    }
    // Taken from the translated name before resolving, because the resolved path no longer tells
    // whether the user gave a folder.
    const bool bare = !program.contains(QLatin1Char('/'));
    const QString resolved = ResolvePath(program);
    if (parsed.hasProgramExtension || IsNativeProgram(resolved)) {
        // A bare name without a file at its resolved place is passed on as typed, instead of as
        // the path of a file that does not exist.
        const QString toStart = bare && !QFileInfo::exists(resolved) ? program : resolved;
        const QString folder = bare ? QString() : QFileInfo(resolved).absolutePath();
        // splitCommand() cuts at blanks but keeps a part in double quotes together as one
        // argument.
        const plonix::os::OsStatus status
            = plonix::os::StartDetached(toStart, QProcess::splitCommand(parsed.parameters), folder);
        if (!status.IsOk() && errorText)
            *errorText = status.Message();
        return status.IsOk();
    }
    return OpenThroughShell(resolved, errorText);
}

QString WebAddressForShell(const QString &address)
{
    const QString trimmed = TrimRight(address);
    // Lower case serves the comparisons only; the returned address keeps its capitals, which can
    // matter in a path.
    const QString lower = trimmed.toLower();
    // "https:" and every other "scheme://" count as well: a secure address
    // must not get "http://" put in front of it.
    static const QRegularExpression scheme(QStringLiteral("^[a-z][a-z0-9+.-]*://"));
    if (lower.contains(QLatin1String("http:")) || lower.contains(QLatin1String("https:"))
        || lower.contains(QLatin1String("ftp:")) || scheme.match(lower).hasMatch())
        return trimmed;
    // A network or local path becomes a file address. This has to come before the last line, which
    // would make a web address of it.
    if (trimmed.startsWith(QLatin1Char('\\')) || trimmed.startsWith(QLatin1Char('/')))
        return QStringLiteral("file://") + plonix::os::ToSlashes(trimmed);
    return QStringLiteral("http://") + trimmed;
}

bool OpenWebAddress(QObject *window, const QString &address)
{
    Q_UNUSED(window);
    if (IsBlankText(address))
        return false;
    return OpenThroughShell(WebAddressForShell(address));
}

bool OpenMailTo(QObject *window, const QString &address)
{
    Q_UNUSED(window);
    return OpenThroughShell(QStringLiteral("mailto:") + TrimRight(address));
}

// --- Log file ------------------------------------------------------------------

// The program's log folder is its own folder unless PLONIX_LOG_DIR names
// another (plonix::os::ProgramLogDirectory).
QString ProgramLogFilePath()
{
    // The override takes precedence; setting an empty path brings back the default, "Log/" and the
    // program's base name with ".log".
    if (!LogPathOverride().isEmpty())
        return ResolvePath(LogPathOverride());
    const QString program = plonix::os::ProgramFilePath();
    return ResolvePath(plonix::os::ProgramLogDirectory(),
                       QStringLiteral("Log/") + FileBaseName(program) + QStringLiteral(".log"));
}

void SetProgramLogFilePath(const QString &path)
{
    LogPathOverride() = path;
}

void WriteLogLine(const QString &text, bool withTimestamp)
{
    // Worked out again for each line, so a changed override takes effect from the next line on.
    const QString path = ProgramLogFilePath();
    const QFileInfo info(path);
    if (info.exists()) {
        // Measured before writing, so the file can pass the limit by its last line before it is
        // set aside. The rename replaces an ".old" file of an earlier turn; if it fails, a warning
        // is given and the line is still added to the large file.
        if (info.size() > kLogFileMaximumSize) {
            // Set aside, not deleted: the last ten megabytes of history stay
            // readable until the next turn.
            const QByteArray native = QFile::encodeName(path);
            if (std::rename(native.constData(), QFile::encodeName(path + QStringLiteral(".old")).constData()) != 0)
                qWarning().noquote() << QStringLiteral("Het logbestand '%1' kan niet opzij worden gezet.").arg(path);
        }
    } else {
        const QString folder = info.absolutePath();
        // mkpath() also creates missing parent folders. This runs only when there is no log file
        // yet, as an existing file proves its folder.
        if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
            throw EFileAccessError(QStringLiteral("Kan de map '%1' voor het logbestand niet aanmaken.").arg(folder));
    }
    // The time comes from the program's clock, so after a change of working date the log shows
    // that date and not the computer's.
    const QString line = withTimestamp
        ? ProgramNow().toString(QStringLiteral("dd-MM-yyyy hh:mm:ss")) + QStringLiteral(" : ") + text
        : text;
    AppendLineToFile(path, line, true);
}
