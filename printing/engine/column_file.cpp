/*
 * Writes the columns of a document to a delimited text file or a DBF table. A collection pass
 * comes first, in which each Collect call adds one column; Open turns those columns into table
 * fields, while the delimited kind uses only the codes to tell numbers from text. PutText then
 * delivers the values in order, NewPage ends a started row and Close finishes the output. The text
 * kind gathers a row in m_pendingLine until the line number changes; the table kind ignores line
 * numbers and counts fields in m_nextField.
 */
#include "printing/engine/column_file.h"

#include "core/general/text_functions.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "platform/dbase/dbase_error.h"
#include "platform/dbase/table.h"
#include "printing/engine/ansi_text.h"
#include "printing/engine/file_printer.h"

#include <QFileInfo>

#include <algorithm>

namespace {

constexpr int kNameLength = 10;
const QString kRaiseOrder = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");

using printing::ToAnsi;

// A name a DBF field can carry: letters, digits and "_", a letter first.
QString FieldName(const QString &name)
{
    QString result;
    // Other characters become "_", accented letters included: "Prijs/st" gives "PRIJS_ST".
    for (const QChar ch : name.toUpper()) {
        const bool allowed = (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) ||
                             (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || ch == QLatin1Char('_');
        result += allowed ? ch : QLatin1Char('_');
    }
    if (result.isEmpty() || !(result[0] >= QLatin1Char('A') && result[0] <= QLatin1Char('Z'))) {
        // The letter is added before the cut to ten characters, so a full-length name that starts
        // with a digit loses its last character.
        result.prepend(QLatin1Char('X'));
    }
    return result.left(kNameLength);
}

}  // namespace

// Only the last character is raised, so the length stays the same: with "PRIJS" taken the result
// is "PRIJT", and if that is taken too, "PRIJU".
QString UniqueColumnName(const QString &name, const QStringList &taken)
{
    QString result = name;
    // Every character of the order once at most, then the name stays as it is.
    for (int tries = 0; tries < int(kRaiseOrder.size()) && taken.contains(result); ++tries) {
        if (result.isEmpty()) {
            result = QStringLiteral("0");
            continue;
        }
        const qsizetype at = kRaiseOrder.indexOf(result.back());
        // A character outside the order, such as "_", and the last one, "z", both continue at "0".
        result.back() = at < 0 || at + 1 >= kRaiseOrder.size() ? kRaiseOrder[0] : kRaiseOrder[at + 1];
    }
    return result;
}

TColumnFile::TColumnFile() = default;

TColumnFile::~TColumnFile()
{
    // A document that never ended leaves no file behind.
    if (m_text) {
        m_text->cancelWriting();
    }
}

// ---- the collection pass ------------------------------------------------------------

void TColumnFile::BeginCollecting(const QStringList &listing, const std::vector<int> &widths,
                                  const std::vector<int> &codes)
{
    m_listing = listing;
    m_widths = widths;
    m_codes = codes;
    m_columns.clear();
    m_collecting = true;
}

void TColumnFile::Collect(int markerIndex, const QString &text)
{
    TFileColumn column;
    if (markerIndex >= 0) {
        // The name is taken from the listing line after its first four characters. An index beyond
        // the listing gives an empty text, and so a numbered name: index 2 becomes LEEG003.
        QString name = m_listing.value(markerIndex).mid(4, 35).trimmed().left(kNameLength).toUpper();
        if (name.isEmpty()) {
            name = QStringLiteral("LEEG") + QString::number(markerIndex + 1).rightJustified(3, QLatin1Char('0'));
        }
        column.Name = FieldName(name);
        // A marker without a known width still gets one position, as a field of width zero cannot
        // hold anything.
        column.Width = std::max(markerIndex < int(m_widths.size()) ? m_widths[std::size_t(markerIndex)] : 0, 1);
        column.DecimalsCode = markerIndex < int(m_codes.size()) ? m_codes[std::size_t(markerIndex)] : 0;
    } else {
        // Text without a marker is numbered by its place among all columns, so as the third column
        // it is TXT0003, even if the first two came from markers.
        column.Name = QStringLiteral("TXT") +
                      QString::number(int(m_columns.size()) + 1).rightJustified(4, QLatin1Char('0'));
        column.Width = std::max(int(text.trimmed().size()), 1);
    }
    QStringList taken;
    for (const TFileColumn &existing : m_columns) {
        taken << existing.Name;
    }
    column.Name = UniqueColumnName(column.Name, taken);
    m_columns.push_back(column);
}

void TColumnFile::EndCollecting()
{
    m_collecting = false;
}

// Code 0 means text and a higher code a number, the same division Open makes for the table's
// fields. An index outside the list counts as text.
bool TColumnFile::IsNumber(int markerIndex) const
{
    return markerIndex >= 0 && markerIndex < int(m_codes.size()) && m_codes[std::size_t(markerIndex)] > 0;
}

// ---- the file --------------------------------------------------------------------------

bool TColumnFile::Open(Kind kind, QObject *owner)
{
    // An output that is still open is finished first, before the state below is reset for the new
    // one.
    Close();
    m_kind = kind;
    m_pendingLine.clear();
    m_line = -1;
    m_nextField = 1;
    const QString shownName = QStringLiteral("Bestand ") + QFileInfo(m_fileName).fileName();
    if (m_fileName.isEmpty()) {
        ShowMessageWindow(shownName + QStringLiteral("  Niet Geopend !"), 10);
        return false;
    }
    if (kind == Kind::Delimited) {
        // QSaveFile writes to a temporary file and replaces the named one at commit, so an earlier
        // file survives until Close.
        m_text = std::make_unique<QSaveFile>(m_fileName);
        if (!m_text->open(QIODevice::WriteOnly)) {
            m_text.reset();
            ShowMessageWindow(shownName + QStringLiteral("  Niet Geopend !"), 10);
            return false;
        }
        m_open = true;
        return true;
    }
    if (!RemoveEarlierOutputTable(m_fileName, shownName)) {
        return false;
    }
    try {
        plonix::dbase::TableDefinition definition;
        for (const TFileColumn &column : m_columns) {
            if (column.DecimalsCode == 0) {
                definition.fields.push_back({column.Name, 'C', std::clamp(column.Width, 1, 254), 0});
            } else if (column.DecimalsCode == 1) {
                definition.fields.push_back({column.Name, 'F', 20, 6});
            } else {
                const int width = std::clamp(column.Width, 1, 20);
                // Codes from 2 up carry the decimals plus two: code 4 with width 8 gives N 8,2.
                // The decimals leave room for a digit and the point, so code 6 with width 3 gives
                // one decimal instead of four.
                const int decimals = std::clamp(column.DecimalsCode - 2, 0, std::max(width - 2, 0));
                definition.fields.push_back({column.Name, 'N', width, decimals});
            }
        }
        if (definition.fields.empty()) {
            // A document without columns still gets a table, with one field to satisfy the format.
            definition.fields.push_back({QStringLiteral("LEEG001"), 'C', 1, 0});
        }
        plonix::dbase::DbfTable::Create(m_fileName, definition, true);
        auto table = std::make_unique<TDbfTb>(owner);
        const QFileInfo info(m_fileName);
        table->SetDatabaseName(info.absolutePath());
        table->SetTableName(info.fileName());
        table->SetExclusive(true);
        table->Open();
        // PutText edits the current record, so the first one must exist before any value arrives.
        table->Append();
        table->Post();
        // The member is set only after every step has succeeded, so a failure leaves no
        // half-opened table behind.
        m_table = std::move(table);
    } catch (...) {
        m_table.reset();
        ShowMessageWindow(shownName + QStringLiteral("  Niet Geopend !"), 10);
        return false;
    }
    m_open = true;
    return true;
}

QString TColumnFile::QuotedText(const QString &text) const
{
    QString value = text.trimmed();
    const QChar other = Quote == QLatin1Char('"')    ? QLatin1Char('\'')
                        : Quote == QLatin1Char('\'') ? QLatin1Char('"')
                                                     : QChar(127);
    // A quote inside the value would end it early, so it is exchanged for the other kind: with
    // double quotes, 5" pot is written as "5' pot".
    value.replace(Quote, other);
    return Quote + value + Quote;
}

void TColumnFile::PutText(int markerIndex, int line, const QString &text)
{
    if (!m_open) {
        return;
    }
    if (m_kind == Kind::Delimited) {
        // m_line is -1 while no row is started, so the first value never ends a row.
        if (m_line >= 0 && line != m_line) {
            EndLine();
        }
        m_line = line;
        m_pendingLine += (IsNumber(markerIndex) ? text.trimmed() : QuotedText(text)) + Separator;
        return;
    }
    if (!m_table) {
        return;
    }
    // The next record is made only when a value needs it, so a full last record is not followed by
    // an empty one at Close.
    if (m_nextField > m_table->FieldCount()) {
        NextRecord();
    }
    try {
        const bool number = m_table->FieldKind(m_nextField) != plonix::dbase::FieldKind::String;
        m_table->Edit();
        m_table->SetFieldText(m_nextField, number ? text.trimmed() : text);
        m_table->Post();
    } catch (...) {
        // A value the field cannot hold stays out; the record goes on.
    }
    // The count advances after a rejected value too, so the values that follow stay in their own
    // fields.
    ++m_nextField;
}

void TColumnFile::EndLine()
{
    if (m_text && !m_pendingLine.isEmpty()) {
        // Each value was added with a separator behind it, and the last one must not end the row
        // with an empty column.
        m_pendingLine.chop(1);
        m_text->write(ToAnsi(m_pendingLine + QStringLiteral("\r\n")));
    }
    m_pendingLine.clear();
    m_line = -1;
}

void TColumnFile::NextRecord()
{
    try {
        m_table->Append();
        m_table->Post();
    } catch (...) {
    }
    m_nextField = 1;
}

void TColumnFile::NewPage()
{
    if (!m_open) {
        return;
    }
    if (m_kind == Kind::Delimited) {
        EndLine();
    } else if (m_table && m_nextField > 1) {
        // Past field 1 the record has been started, and the new page begins on a fresh one;
        // otherwise the current empty record is used.
        NextRecord();
    }
}

void TColumnFile::Close()
{
    if (m_text) {
        // The last row is still waiting in m_pendingLine and has to be written before commit puts
        // the file in place.
        EndLine();
        if (!m_text->commit()) {
            ShowMessageWindow(QStringLiteral("Bestand ") + QFileInfo(m_fileName).fileName() +
                                  QStringLiteral("  Niet Geopend !"),
                              10);
        }
        m_text.reset();
    }
    if (m_table) {
        try {
            m_table->Close();
        } catch (...) {
        }
        m_table.reset();
    }
    m_open = false;
}
