/*
 * Reads delimited text files line by line and splits each line into fields. ReadLine collects
 * bytes up to a carriage return, converts them to text and hands them to the parser, which feeds
 * each character to its current state object; that object extends the field, ends it or switches
 * the state. A badly quoted line leaves ReadLine as an ECsvError. Close can move the file to the
 * processed folder, and both Open and the destructor call it.
 */
#include "edi/csv_file.h"

#include "core/general/file_functions.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "edi/code_page.h"
#include "edi/file_moves.h"
#include "platform/os/paths.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace {

constexpr qint64 kCsvBlockSize = 8192;

void LogMessage(const QString &text, double seconds)
{
    ReportFileMessage(text, seconds);
}

} // namespace

ECsvError::ECsvError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}

// ---- states -----------------------------------------------------------------------

void TCsvParserState::ChangeState(TCsvStateClass next)
{
    m_parser.SetState(next);
}

void TCsvParserState::AddCharToCurrField(QChar ch)
{
    m_parser.AddChar(ch);
}

void TCsvParserState::AddCurrFieldToList()
{
    m_parser.EndField();
}

// A quote opens a quoted field only here, as the first character. A delimiter ends an empty field
// and the state stays, so with a comma a,,b gives three fields, the middle one empty.
void TCsvParserFieldStartState::ProcessChar(QChar ch, int)
{
    if (ch == m_parser.QuoteChar()) {
        ChangeState(TCsvStateClass::ScanQuoted);
    } else if (ch == m_parser.Delimiter()) {
        AddCurrFieldToList();
    } else {
        AddCharToCurrField(ch);
        ChangeState(TCsvStateClass::ScanField);
    }
}

void TCsvParserScanFieldState::ProcessChar(QChar ch, int)
{
    if (ch == m_parser.Delimiter()) {
        AddCurrFieldToList();
        ChangeState(TCsvStateClass::FieldStart);
    } else {
        AddCharToCurrField(ch);
    }
}

void TCsvParserScanQuotedState::ProcessChar(QChar ch, int)
{
    if (ch == m_parser.QuoteChar())
        ChangeState(TCsvStateClass::EndQuoted);
    else
        AddCharToCurrField(ch);
}

void TCsvParserEndQuotedState::ProcessChar(QChar ch, int)
{
    if (ch == m_parser.Delimiter()) {
        AddCurrFieldToList();
        ChangeState(TCsvStateClass::FieldStart);
    } else if (ch == m_parser.QuoteChar()) {
        // A quote right after a closing quote stands for one quote in the text: 'it''s' gives
        // it's.
        AddCharToCurrField(ch);
        ChangeState(TCsvStateClass::ScanQuoted);
    } else {
        // Throws nothing yet: the next character raises the error with its own position, and when
        // the line ends here ParseLine raises it instead.
        ChangeState(TCsvStateClass::GotError);
    }
}

void TCsvParserGotErrorState::ProcessChar(QChar, int position)
{
    throw ECsvError(QStringLiteral("Error in line at position %1").arg(position));
}

// ---- parser -----------------------------------------------------------------------

TCsvParser::TCsvParser(QChar quoteChar, QChar delimiter) : m_quoteChar(quoteChar), m_delimiter(delimiter) {}

TCsvParserState &TCsvParser::StateObject(TCsvStateClass stateClass)
{
    switch (stateClass) {
    case TCsvStateClass::FieldStart:
        return m_fieldStart;
    case TCsvStateClass::ScanField:
        return m_scanField;
    case TCsvStateClass::ScanQuoted:
        return m_scanQuoted;
    case TCsvStateClass::EndQuoted:
        return m_endQuoted;
    case TCsvStateClass::GotError:
        break;
    }
    return m_gotError;
}

void TCsvParser::SetState(TCsvStateClass stateClass)
{
    m_stateClass = stateClass;
    m_state = &StateObject(stateClass);
}

void TCsvParser::EndField()
{
    if (m_fieldList)
        m_fieldList->append(m_currentField);
    m_currentField.clear();
}

void TCsvParser::ParseLine(const QString &text, QStringList *fieldList)
{
    if (!fieldList)
        throw std::logic_error("FieldList not assigned");
    m_fieldList = fieldList;
    m_fieldList->clear();
    SetState(TCsvStateClass::FieldStart);
    m_currentField.clear();
    // Lets go of the caller's list on every way out, also when a state throws, since the list may
    // not outlive the call.
    struct Detach {
        QStringList *&list;
        ~Detach() { list = nullptr; }
    } detach{m_fieldList};
    for (int i = 0; i < text.size(); ++i)
        m_state->ProcessChar(text.at(i), i + 1);
    if (m_stateClass == TCsvStateClass::ScanQuoted || m_stateClass == TCsvStateClass::GotError)
        throw ECsvError(QStringLiteral("Missing closing quote"));
    // An empty last field is not added: a,b, gives two fields and an empty line gives none.
    if (!m_currentField.isEmpty())
        EndField();
}

// ---- file -------------------------------------------------------------------------

TCSV::TCSV(QChar delimiter, int moveWhenDone)
    : m_parser(QLatin1Char('\''), delimiter), m_delimiter(delimiter), m_moveWhenDone(moveWhenDone)
{
}

TCSV::~TCSV()
{
    Close();
}

bool TCSV::Open(const QString &directory, const QString &fileName)
{
    // Must come before the members are set: Close uses m_directory to find the folder for the
    // previous file.
    Close();
    m_directory = directory;
    m_fileName = fileName;
    const QString path = plonix::os::ResolvePath(IncludeTrailingPathDelimiter(directory) + fileName);
    auto stream = std::make_unique<QFile>(path);
    if (!stream->open(QIODevice::ReadOnly)) {
        LogMessage(QStringLiteral("CSV-Bestand %1%2 is niet geopend").arg(directory, fileName), 10);
        return false;
    }
    // Taken over only after a successful open, so after a failure ReadLine answers false and Close
    // moves nothing.
    m_stream = std::move(stream);
    return true;
}

bool TCSV::ReadLine(QStringList &fields)
{
    fields.clear();
    if (!m_stream)
        return false;
    QByteArray line;
    char block[kCsvBlockSize];
    const qint64 lineStart = m_stream->pos();
    qint64 consumed = 0;
    bool anyRead = false;
    for (;;) {
        const qint64 got = m_stream->read(block, kCsvBlockSize);
        if (got <= 0)
            break;
        anyRead = true;
        for (qint64 k = 0; k < got; ++k) {
            const char c = block[k];
            ++consumed;
            if (c == '\n')
                continue;
            if (c == '\r') {
                // The block may reach past the line, so the position goes back to just after the
                // carriage return. For "a,b\r\nc" consumed is 4 and the next call starts on the
                // line feed, which it skips. Seeking before parsing lets the next call continue
                // with the next line after an ECsvError.
                m_stream->seek(lineStart + consumed);
                m_parser.ParseLine(AnsiToText(line), &fields);
                return true;
            }
            line += c;
        }
    }
    if (!anyRead)
        return false;
    const QString text = AnsiToText(line);
    // A line feed after the last carriage return also counts as read: that call answers true with
    // no fields, so a caller must expect an empty list before the false.
    if (!text.trimmed().isEmpty())
        m_parser.ParseLine(text, &fields);
    return true;
}

bool TCSV::ReadLine(TStrList &fields)
{
    QStringList list;
    const bool result = ReadLine(list);
    fields.Clear();
    fields.AddStrings(list);
    return result;
}

void TCSV::Close()
{
    if (!m_stream)
        return;
    const QString path = m_stream->fileName();
    m_stream->close();
    m_stream.reset();
    if (m_moveWhenDone != 1 || !QFileInfo::exists(path))
        return;
    const QString folder = ProcessedFolderOf(m_directory);
    QString error;
    if (!MoveFileIntoFolder(path, folder, QFileInfo(path).fileName(), &error)) {
        // The file stays where it was read, so it is not lost; the next
        // import finds it again.
        LogMessage(QStringLiteral("CSV-Bestand %1 kan niet verplaatst worden naar %2 %3")
                       .arg(path, folder, error)
                       .trimmed(),
                   10);
    }
}
