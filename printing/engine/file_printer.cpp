/*
 * Collects positioned text in one current line and writes it out whenever the position moves on,
 * either as lines of a text file or as character fields of a DBF record. PutText is shared by both
 * targets: it calls the virtual NewLine until the wanted line is reached and then edits the line
 * in memory. Open has to succeed first, because without a file or table the finished lines are
 * dropped silently. Close has to come last, because it stores the line still pending. The archive
 * commands at the end are separate and only build strings.
 */
#include "printing/engine/file_printer.h"

#include "core/general/text_functions.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "platform/dbase/dbase_error.h"
#include "platform/dbase/table.h"
#include "printing/engine/ansi_text.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

using printing::ToAnsi;

// A page without a field list gets this many line fields.
constexpr int kDefaultLineFields = 66;
// Also the width of a field whose name has no entry in the width list.
constexpr int kDefaultLineWidth = 254;

// Rounds to thousandths and pads to 7 characters: 12.3456 becomes 12346, then " 12.346". The 7 is
// a minimum, so a value from 1000 up takes more room.
QString ArchiveNumber(double value)
{
    return QString::asprintf("%7.3f", double(RoundToInteger(value * 1000)) / 1000.0);
}

// True when the table at the path is open in another program (its dBASE
// lock refuses an exclusive open). On this system a file can be removed
// while others read it, so the lock is the only sign of use.
bool TableInUse(const QString &path)
{
    if (!QFileInfo::exists(path)) {
        return false;
    }
    try {
        auto table = plonix::dbase::DbfTable::Open(path, plonix::dbase::OpenMode::Exclusive, true);
        return false;
    } catch (const plonix::dbase::DbaseError &error) {
        return error.Code() == plonix::dbase::ErrorCode::TableInUse;
    } catch (...) {
        // Any other failure counts as not in use, so the caller goes on and tries to remove the
        // file.
        return false;
    }
}

}  // namespace

bool RemoveEarlierOutputTable(const QString &path, const QString &shownName)
{
    if (TableInUse(path)) {
        ShowFileInUse(shownName);
        return false;
    }
    try {
        if (plonix::dbase::DbfTable::Exists(path)) {
            plonix::dbase::DbfTable::Remove(path);
        }
    } catch (...) {
    }
    // The outcome is judged by whether the file is still there, which is why a failed removal may
    // be swallowed above.
    if (QFileInfo::exists(path)) {
        ShowFileInUse(shownName);
        return false;
    }
    return true;
}

// ---- text file ----------------------------------------------------------------------

TFilePrinter::~TFilePrinter()
{
    // A line still pending is not written here; only Close does that.
    if (m_file) {
        m_file->close();
    }
}

bool TFilePrinter::Open()
{
    m_file.reset();
    m_line.clear();
    m_linesOnPage = 0;
    if (m_fileName.isEmpty()) {
        return false;
    }
    auto file = std::make_unique<QFile>(m_fileName);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    // Set only after the file has opened, so IsOpen never reports a file that failed.
    m_file = std::move(file);
    return true;
}

void TFilePrinter::WriteRaw(const QByteArray &bytes)
{
    if (m_file) {
        m_file->write(bytes);
    }
}

void TFilePrinter::PutText(int column, int line, const QString &text)
{
    // Every NewLine must raise m_linesOnPage, or this loop would not end. A line above the current
    // one is not reached again: its text lands on the current line.
    while (m_linesOnPage < line) {
        NewLine(true);
    }
    QString piece = text;
    if (column < 0) {
        // Column -3 with "ABCDE" leaves "DE", placed at column 0.
        piece = piece.mid(-column);
        if (piece.isEmpty()) {
            return;
        }
        column = 0;
    }
    if (column >= kLineLength) {
        return;
    }
    if (column > m_line.size()) {
        m_line += QString(column - int(m_line.size()), QLatin1Char(' '));
    }
    // Whatever stood from the column onwards is cut off, so the texts of a line must come from
    // left to right: "xy" at column 2 of "ABCDEF" gives "ABxy".
    m_line = m_line.left(column) + piece.left(kLineLength - column);
}

void TFilePrinter::NewLine(bool force)
{
    if (m_linesOnPage == 0 && m_line.isEmpty() && !force) {
        return;
    }
    WriteRaw(ToAnsi(m_line) + "\r\n");
    ++m_linesOnPage;
    m_line.clear();
}

void TFilePrinter::NewPage()
{
    // The current line gets its line end even when it is empty, so the form feed always follows a
    // CR LF.
    WriteRaw(ToAnsi(m_line) + "\r\n\f");
    m_linesOnPage = 0;
    m_line.clear();
}

void TFilePrinter::Close()
{
    // Without force, a page on which nothing was put adds no empty line at the end of the file.
    NewLine(false);
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
}

// ---- DBF file -----------------------------------------------------------------------

TDbPrinter::TDbPrinter() = default;

TDbPrinter::~TDbPrinter()
{
    if (m_table) {
        try {
            m_table->Close();
        } catch (...) {
        }
    }
}

void TDbPrinter::SetFields(const QStringList &names, const std::vector<int> &widths)
{
    m_fieldNames = names;
    m_fieldWidths = widths;
}

bool TDbPrinter::Open()
{
    m_line.clear();
    m_linesOnPage = 0;
    m_nextField = 1;
    m_table.reset();
    const QString path = m_fileName + QStringLiteral(".DBF");
    const QString shownName = QStringLiteral("Bestand ") + QFileInfo(m_fileName).fileName() + QStringLiteral(".DBF");
    if (m_fileName.isEmpty()) {
        ShowMessageWindow(shownName + QStringLiteral("  Niet Geopend !"), 10);
        return false;
    }
    if (!RemoveEarlierOutputTable(path, shownName)) {
        return false;
    }
    // The default fields go into copies, so FieldNames stays empty when the caller set none.
    QStringList names = m_fieldNames;
    std::vector<int> widths = m_fieldWidths;
    if (names.isEmpty()) {
        for (int i = 1; i <= kDefaultLineFields; ++i) {
            names << QStringLiteral("LINE%1").arg(i, 2, 10, QLatin1Char('0'));
            widths.push_back(kDefaultLineWidth);
        }
    }
    try {
        plonix::dbase::TableDefinition definition;
        for (int i = 0; i < names.size(); ++i) {
            const int width = i < int(widths.size()) ? widths[std::size_t(i)] : kDefaultLineWidth;
            // Names are cut to 10 characters and widths kept within 1 to 254; a width of 0 becomes
            // 1.
            definition.fields.push_back(
                plonix::dbase::FieldDefinition{names.at(i).left(10).toUpper(), 'C', std::clamp(width, 1, 254), 0});
        }
        plonix::dbase::DbfTable::Create(path, definition, true);
        auto table = std::make_unique<TDbfTb>(m_owner);
        const QFileInfo info(path);
        table->SetDatabaseName(info.absolutePath());
        table->SetTableName(info.fileName());
        table->SetExclusive(true);
        table->Open();
        // StoreLine edits the current record, so one must exist before the first line arrives.
        table->Append();
        table->Post();
        m_table = std::move(table);
    } catch (...) {
        m_table.reset();
        ShowMessageWindow(shownName + QStringLiteral("  Niet Geopend !"), 10);
        return false;
    }
    return true;
}

// Lines beyond the last field are dropped. A failed write still uses up its field, so the
// following lines keep their own field numbers.
void TDbPrinter::StoreLine()
{
    if (m_table && m_nextField <= m_table->FieldCount()) {
        try {
            m_table->Edit();
            m_table->SetFieldText(m_nextField, m_line);
            m_table->Post();
        } catch (...) {
        }
        ++m_nextField;
    }
    m_line.clear();
}

void TDbPrinter::NewLine(bool force)
{
    (void)force;
    // An empty line takes a field too, whatever force says; otherwise line n would no longer stand
    // in field n.
    StoreLine();
    ++m_linesOnPage;
}

void TDbPrinter::NewPage()
{
    StoreLine();
    if (m_table) {
        try {
            // The new record is made at once, even if no text follows on the new page.
            m_table->Append();
            m_table->Post();
        } catch (...) {
        }
    }
    m_nextField = 1;
    m_linesOnPage = 0;
}

void TDbPrinter::Close()
{
    if (!m_table) {
        return;
    }
    if (!m_line.isEmpty()) {
        StoreLine();
    }
    try {
        m_table->Close();
    } catch (...) {
    }
    m_table.reset();
}

// ---- archive commands ---------------------------------------------------------------

void TArchiefOpdrList::AddText(QChar kind, const QString &text, double x, double y)
{
    if (IsBlank(text)) {
        return;
    }
    // Kind "N" with text "Jan" at 1.5 and 2 gives "NTEKST  1.500  2.000Jan".
    Add((kind == QLatin1Char('N') ? QStringLiteral("NTEKST") : QStringLiteral("ATEKST")) + ArchiveNumber(x) +
        ArchiveNumber(y) + text);
}

void TArchiefOpdrList::AddFont(int index, const QString &description)
{
    if (index < 0) {
        Add(QStringLiteral("FONTGG") + description);
    } else {
        Add(QStringLiteral("FONTST") + QString::number(index).rightJustified(7, QLatin1Char(' ')));
    }
}

void TArchiefOpdrList::AddLine(double x1, double y1, double x2, double y2, double penWidth, double offset)
{
    // The name is padded to six characters like the other commands, so the numbers start at the
    // same position.
    Add(QStringLiteral("LYN   ") + ArchiveNumber(x1) + ArchiveNumber(y1) + ArchiveNumber(x2) + ArchiveNumber(y2) +
        ArchiveNumber(penWidth) + ArchiveNumber(offset));
}
