/*
 * Moves browse rows between grid cells and two stack files. On the way out, a row's padded cell
 * texts are joined into one fixed-length record and written at the top of a stack; on the way
 * back, the record is cut at the column offsets and its texts are set in the cells, after which
 * the row's colours are worked out again. Popping, reading by number and loading from a table all
 * share one work record, so filling it and pushing it must not be interrupted by those calls. When
 * the lower stack is empty, a row source may supply the next row through that same work record.
 */
#include "windows/browse_row_store.h"

#include "core/general/file_functions.h"
#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"

#include <QDir>

#include <algorithm>

namespace {

const QString kBufferTooSmall = QStringLiteral("Fout: Bufferruimte top/bot-tempbestanden onvoldoende groot.");
// Two characters long, which the constructor counts as the + 2 behind each column width; the two
// must change together.
const QString kCrLf = QStringLiteral("\r\n");

QString TrimSpaces(const QString &text)
{
    return TrimLeftSpaces(TrimRightSpaces(text));
}

QString FileFailure(const QString &what, const QString &fileName)
{
    return QStringLiteral("Fout: ") + what + QStringLiteral(" tijdelijk bestand ") + QDir::toNativeSeparators(fileName);
}

}  // namespace

ETblBufferError::ETblBufferError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

// The N test is case-sensitive. With picture "N" and width 6, "12" becomes four blanks and "12";
// with picture "a" it becomes "12" and four blanks.
QString PaddedCellText(const QString &text, const QString &picture, int width)
{
    if (width <= 0) {
        return QString();
    }
    // The pad functions are given a 16-bit width, so the value is capped first; without the cap
    // 65537 would wrap to 1.
    const auto w = static_cast<std::uint16_t>(std::min(width, 65535));
    if (picture.startsWith(QLatin1Char('N'))) {
        return PadLeft(TrimSpaces(text), w, QLatin1Char(' '));
    }
    return PadRight(text, w, QLatin1Char(' '));
}

void SetCellText(TTblCell &cell, const QString &text)
{
    cell.SetText(TrimRightSpaces(text));
}

double GetCellNumber(const TTblCell &cell)
{
    return TextToFloat(cell.Text());
}

// ---- TTblRegel -------------------------------------------------------------------------

void TTblRegel::AddCell(TTblCell *cell)
{
    m_cells.push_back(cell);
}

TTblCell *TTblRegel::Cells(int index) const
{
    if (index < 0 || index >= CellCount()) {
        return nullptr;
    }
    return m_cells[static_cast<std::size_t>(index)];
}

void TTblRegel::RemoveCells()
{
    m_cells.clear();
    m_texts.clear();
}

// Texts are handed over as they stand, whereas SetTexts strips the padding that records carry. The
// colours come last so that OnColour sees the row with its new texts.
void TTblRegel::CopyFrom(const TTblRegel &other)
{
    const int count = std::min(CellCount(), other.CellCount());
    for (int i = 0; i < count; ++i) {
        TTblCell *target = Cells(i);
        const TTblCell *source = other.Cells(i);
        if (target == nullptr || source == nullptr) {
            continue;
        }
        try {
            target->SetText(source->Text());
        } catch (const std::exception &) {
            // One cell that refuses its text must not stop the rest of the row.
        }
    }
    ApplyColours();
}

// Takes the column texts that SplitRecord yields. Cells beyond the end of the list are emptied, so
// no text of the row shown before remains in them.
void TTblRegel::SetTexts(const QStringList &texts)
{
    for (int i = 0; i < CellCount(); ++i) {
        TTblCell *cell = Cells(i);
        if (cell == nullptr) {
            continue;
        }
        // A cell that throws keeps whatever it held, and the loop goes on with the next one.
        try {
            cell->SetText(i < texts.size() ? TrimRightSpaces(texts.at(i)) : QString());
        } catch (const std::exception &) {
        }
    }
    ApplyColours();
}

void TTblRegel::Clear()
{
    for (TTblCell *cell : m_cells) {
        if (cell == nullptr) {
            continue;
        }
        try {
            cell->SetText(QString());
        } catch (const std::exception &) {
        }
    }
    ApplyColours();
}

// OnColour writes the new colours straight into the row's fields, so the old four are saved first
// and compared afterwards. Without a change nothing is repainted, which matters because every
// SetTexts, CopyFrom and Clear ends here.
void TTblRegel::ApplyColours()
{
    if (!OnColour) {
        return;
    }
    const TColor cell = CellColour;
    const TColor text = TextColour;
    const TColor line = LineColour;
    const TColor editable = EditableColour;
    OnColour(*this);
    if (cell == CellColour && text == TextColour && line == LineColour && editable == EditableColour) {
        return;
    }
    // LastShownColumn may exceed the cells the row has; hidden columns behind it need no repaint.
    const int last = std::min(LastShownColumn, CellCount() - 1);
    for (int i = 0; i <= last; ++i) {
        if (TTblCell *c = Cells(i)) {
            c->Repaint();
        }
    }
}

// Rebuilds the list on each call and returns a reference to the row's own copy, so the result
// changes with the next call and is emptied by RemoveCells. A null cell still adds an entry, which
// keeps list positions equal to column numbers.
const QStringList &TTblRegel::GetTexts()
{
    m_texts.clear();
    for (const TTblCell *cell : m_cells) {
        m_texts.append(cell != nullptr ? cell->GetText() : QString());
    }
    return m_texts;
}

bool TTblRegel::IsBlank() const
{
    try {
        for (const TTblCell *cell : m_cells) {
            // The :: picks the global text function; without it the name would find this member
            // function, which takes no argument.
            if (cell != nullptr && !::IsBlank(cell->Text())) {
                return false;
            }
        }
    } catch (const std::exception &) {
        // A row that cannot be read counts as filled, so a caller does not take it for an empty
        // one.
        return false;
    }
    return true;
}

// ---- TTblKolom -------------------------------------------------------------------------

void TTblKolom::SetButtonBounds(int left, int top, int height, int width)
{
    if (Button != nullptr) {
        Button->SetBounds(left, top, height, width);
    }
}

void TTblKolom::ShowButtonAt(int top)
{
    if (Button != nullptr) {
        Button->ShowAt(top);
    }
}

void TTblKolom::HideButton()
{
    if (Button != nullptr) {
        Button->Hide();
    }
}

// ---- TMutTabel -------------------------------------------------------------------------

int TMutTabel::AddRow(std::unique_ptr<TTblRegel> row)
{
    m_rows.push_back(std::move(row));
    return RowCount() - 1;
}

TTblRegel *TMutTabel::Rows(int index) const
{
    if (index < 0 || index >= RowCount()) {
        return nullptr;
    }
    return m_rows[static_cast<std::size_t>(index)].get();
}

TTblCell *TMutTabel::Cells(int row, int column) const
{
    const TTblRegel *r = Rows(row);
    return r != nullptr ? r->Cells(column) : nullptr;
}

int TMutTabel::AddColumn(std::unique_ptr<TTblKolom> column)
{
    m_columns.push_back(std::move(column));
    return ColumnCount() - 1;
}

// Asking for a column makes it exist: on an empty model, Columns(3) adds columns 0 to 3. Each
// column is its own heap object, so pointers handed out earlier stay valid while the list grows.
TTblKolom *TMutTabel::Columns(int index)
{
    if (index < 0) {
        return nullptr;
    }
    while (ColumnCount() <= index) {
        m_columns.push_back(std::make_unique<TTblKolom>());
    }
    return m_columns[static_cast<std::size_t>(index)].get();
}

// The lookup for the const getters. Unlike Columns it never adds a column, so reading a setting
// leaves ColumnCount unchanged.
const TTblKolom *TMutTabel::Existing(int index) const
{
    if (index < 0 || index >= ColumnCount()) {
        return nullptr;
    }
    return m_columns[static_cast<std::size_t>(index)].get();
}

bool TMutTabel::ColumnEditable(int index) const
{
    const TTblKolom *column = Existing(index);
    return column == nullptr || column->Editable;
}

void TMutTabel::SetColumnEditable(int index, bool editable)
{
    if (TTblKolom *column = Columns(index)) {
        column->Editable = editable;
    }
}

QString TMutTabel::ColumnPicture(int index) const
{
    const TTblKolom *column = Existing(index);
    return column != nullptr ? column->Picture : QStringLiteral("a");
}

void TMutTabel::SetColumnPicture(int index, const QString &picture)
{
    if (TTblKolom *column = Columns(index)) {
        column->Picture = picture.left(4);
    }
}

int TMutTabel::ColumnWidth(int index) const
{
    const TTblKolom *column = Existing(index);
    return column != nullptr ? column->Width : 1;
}

void TMutTabel::SetColumnWidth(int index, int width)
{
    if (TTblKolom *column = Columns(index)) {
        column->Width = width;
    }
}

// Destroys the rows and columns, so pointers obtained from Rows or Columns are invalid afterwards.
void TMutTabel::Clear()
{
    m_rows.clear();
    m_columns.clear();
}

// ---- TTblTmpFiles ----------------------------------------------------------------------

TTblTmpFiles::StackFile::~StackFile()
{
    // Windows refuses to delete a file that is still open, so closing has to come first.
    if (file.isOpen()) {
        file.close();
    }
    if (!name.isEmpty()) {
        QFile::remove(name);
    }
}

// Lays the columns out one after another and builds the blank record alongside. Widths 10 and 5
// give offsets 0 and 12 and a record length of 19. A negative width counts as 0 but still takes
// its CR LF.
TTblTmpFiles::TTblTmpFiles(const TIntList &widths, int count)
{
    for (int i = 0; i < count; ++i) {
        const int width = std::max(0, widths.Get(i));
        m_columnOffsets.Add(m_recordLength);
        m_widths.Add(width);
        // Tested before the blanks are appended, so an oversized width does not first build a huge
        // string. The second test below adds the line end: a single width of 1999 passes here but
        // fails there with 2001.
        if (m_recordLength + width > kMaxRecordLength) {
            throw ETblBufferError(kBufferTooSmall);
        }
        m_blankRecord += QString(width, QLatin1Char(' '));
        m_recordLength += width + 2;
        if (m_recordLength > kMaxRecordLength) {
            throw ETblBufferError(kBufferTooSmall);
        }
        m_blankRecord += kCrLf;
    }
    m_workRecord = m_blankRecord;
    // Members own the files from the moment they exist, so a failure of the
    // second one removes the first.
    CreateFile(m_files[kUpperFile], QStringLiteral("TTP"));
    CreateFile(m_files[kLowerFile], QStringLiteral("TBT"));
}

TTblTmpFiles::~TTblTmpFiles() = default;

void TTblTmpFiles::CreateFile(StackFile &stack, const QString &prefix)
{
    QString folder;
    QString baseName;
    QString fullName;
    if (!MakeTempFileName(prefix, folder, baseName, fullName)) {
        throw ETblBufferError(FileFailure(QStringLiteral("kan geen"), GetTempDirectory() + prefix) +
                              QStringLiteral(" maken"));
    }
    // The name is stored before opening, so if the open fails, the StackFile destructor still
    // removes the file.
    stack.name = fullName;
    stack.file.setFileName(fullName);
    if (!stack.file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        throw ETblBufferError(FileFailure(QStringLiteral("kan"), fullName) + QStringLiteral(" niet openen"));
    }
}

// Any number other than kUpperFile selects the lower file, so a wrong number cannot index outside
// the array.
TTblTmpFiles::StackFile &TTblTmpFiles::Stack(int file)
{
    return m_files[file == kUpperFile ? kUpperFile : kLowerFile];
}

const TTblTmpFiles::StackFile &TTblTmpFiles::Stack(int file) const
{
    return m_files[file == kUpperFile ? kUpperFile : kLowerFile];
}

void TTblTmpFiles::ClearCounts()
{
    m_files[kUpperFile].count = 0;
    m_files[kLowerFile].count = 0;
    m_lowerSource = {};
}

// Fills up from the same position in the blank record, not with plain blanks, so the missing line
// ends land in their places. With widths 10 and 5, a text of 12 characters gains five blanks and
// CR LF.
QString TTblTmpFiles::CompleteRecord(const QString &text) const
{
    if (text.size() >= m_recordLength) {
        return text.left(m_recordLength);
    }
    return text + QStringView(m_blankRecord).mid(text.size());
}

// The texts are joined without looking at the column offsets, so each cell's Width must equal the
// width given to the constructor for that column; otherwise the columns after it shift. Cells
// beyond the record length are dropped.
QString TTblTmpFiles::RowRecord(TTblRegel &row) const
{
    QString joined;
    joined.reserve(m_recordLength + 2);
    for (const QString &text : row.GetTexts()) {
        joined += text;
        joined += kCrLf;
        if (joined.size() >= m_recordLength) {
            break;
        }
    }
    return CompleteRecord(joined);
}

// Copies m_recordLength characters straight from the string's memory, so the record must be at
// least that long; callers pass completed records. At length 19 a record takes 38 bytes and record
// 3 starts at byte 114. The multiplication is done in 64 bits because large lists could overflow
// an int.
void TTblTmpFiles::WriteRecord(StackFile &stack, int number, const QString &record)
{
    const qint64 bytes = qint64(m_recordLength) * qint64(sizeof(QChar));
    if (!stack.file.seek(qint64(number) * bytes) ||
        stack.file.write(reinterpret_cast<const char *>(record.constData()), bytes) != bytes) {
        throw ETblBufferError(FileFailure(QStringLiteral("kan niet schrijven in"), stack.name));
    }
}

QString TTblTmpFiles::ReadRecord(StackFile &stack, int number)
{
    const qint64 bytes = qint64(m_recordLength) * qint64(sizeof(QChar));
    QString record(m_recordLength, QLatin1Char(' '));
    if (!stack.file.seek(qint64(number) * bytes)) {
        throw ETblBufferError(FileFailure(QStringLiteral("kan niet lezen uit"), stack.name));
    }
    const qint64 got = stack.file.read(reinterpret_cast<char *>(record.data()), bytes);
    if (got < 0) {
        throw ETblBufferError(FileFailure(QStringLiteral("kan niet lezen uit"), stack.name));
    }
    if (got < bytes) {
        // A record that was never written reads as blanks.
        const auto whole = static_cast<qsizetype>(got / qint64(sizeof(QChar)));
        // The division drops a half-read 16-bit unit; CompleteRecord then fills the rest, and with
        // nothing read that is the whole blank record.
        record = CompleteRecord(record.left(whole));
    }
    return record;
}

QStringList TTblTmpFiles::SplitRecord(const QString &record) const
{
    // By the offsets rather than by line ends, so a text holding CR or LF
    // cannot shift the columns after it.
    QStringList texts;
    texts.reserve(ColumnCount());
    for (int i = 0; i < ColumnCount(); ++i) {
        texts.append(record.mid(m_columnOffsets.Get(i), m_widths.Get(i)));
    }
    return texts;
}

// The count rises only after the write succeeded, so an exception leaves the stack as it was.
int TTblTmpFiles::Push(int file, TTblRegel &row)
{
    const QString record = RowRecord(row);
    if (record == m_blankRecord) {
        return 0;
    }
    StackFile &stack = Stack(file);
    WriteRecord(stack, stack.count, record);
    ++stack.count;
    return 1;
}

void TTblTmpFiles::Pop(int file, TTblRegel &row)
{
    StackFile &stack = Stack(file);
    if (stack.count <= 0) {
        // The source is asked only when no stored lower record is left, because its rows come
        // after all of those in the list.
        if (&stack == &m_files[kLowerFile] && NextSourceRecord()) {
            row.SetTexts(SplitRecord(m_workRecord));
            return;
        }
        row.SetTexts(SplitRecord(m_blankRecord));
        return;
    }
    // Read before the count drops, so a failed read leaves the record on the stack.
    m_workRecord = ReadRecord(stack, stack.count - 1);
    --stack.count;
    row.SetTexts(SplitRecord(m_workRecord));
}

// Numbering differs from ReadRecordAt: what is written here as record 4 is read there as number 5.
void TTblTmpFiles::WriteRecordAt(int file, int number, TTblRegel &row)
{
    if (number < 0) {
        return;
    }
    // A row the user emptied must replace the old record; leaving the old one
    // would bring the deleted texts back when the row scrolls into view.
    WriteRecord(Stack(file), number, RowRecord(row));
}

void TTblTmpFiles::ReadRecordAt(int file, int number, TTblRegel &row)
{
    if (number <= 0) {
        row.SetTexts(SplitRecord(m_blankRecord));
        return;
    }
    m_workRecord = ReadRecord(Stack(file), number - 1);
    row.SetTexts(SplitRecord(m_workRecord));
}

// Taking from the top of one stack and putting on the top of the other reverses the order, which
// is what keeps the list order between the two files. Blank records that WriteRecordAt stored are
// moved as well. Each count changes after the write, so a failure leaves the current record where
// it was.
void TTblTmpFiles::MoveRecords(StackFile &from, StackFile &to, int count)
{
    for (int i = 0; i < count && from.count > 0; ++i) {
        const QString record = ReadRecord(from, from.count - 1);
        WriteRecord(to, to.count, record);
        --from.count;
        ++to.count;
    }
}

// Moves stored records only. Rows that a source has yet to give stay unread, so call FetchRest
// first when the whole list must end up in the upper file.
void TTblTmpFiles::MoveAll(int file)
{
    StackFile &to = Stack(file);
    StackFile &from = Stack(file == kUpperFile ? kLowerFile : kUpperFile);
    MoveRecords(from, to, from.count);
}

void TTblTmpFiles::ClearBuffer()
{
    m_workRecord = m_blankRecord;
}

void TTblTmpFiles::FillBufferFromRecord(const TDbfTb &table, const TIntList &columnFields, int lastColumn)
{
    ClearBuffer();
    const int last = std::min(lastColumn, ColumnCount() - 1);
    for (int column = 0; column <= last; ++column) {
        const int field = columnFields.Get(column);
        if (field > 0) {
            SetBufferColumn(column, table.GetFieldPadded(field));
        }
    }
}

// The replacement is exactly as long as the slot, so record length and line ends stay intact: at
// width 5, "abcdefg" becomes "abcde" and "ab" gains three blanks. Text is always left-aligned
// here, so numbers must arrive already padded on the left.
void TTblTmpFiles::SetBufferColumn(int column, const QString &text)
{
    if (column < 0 || column >= ColumnCount()) {
        return;
    }
    const int width = m_widths.Get(column);
    m_workRecord.replace(m_columnOffsets.Get(column), width, text.left(width).leftJustified(width, QLatin1Char(' ')));
}

// The work record is left as it is, so a second call without refilling would push the same row
// again.
int TTblTmpFiles::PushBuffer(int file)
{
    m_workRecord = CompleteRecord(m_workRecord);
    if (m_workRecord == m_blankRecord) {
        return 0;
    }
    StackFile &stack = Stack(file);
    WriteRecord(stack, stack.count, m_workRecord);
    ++stack.count;
    return 1;
}

void TTblTmpFiles::SetLowerSource(RowSource source)
{
    m_lowerSource = std::move(source);
}

// Leaves the row found in the work record. The buffer is cleared before each request, so columns
// the source does not set are blank instead of keeping the previous row's text. Blank rows are
// passed over, and at the end the source is dropped, after which HasPendingRows is false.
bool TTblTmpFiles::NextSourceRecord()
{
    while (m_lowerSource) {
        ClearBuffer();
        if (!m_lowerSource(*this)) {
            m_lowerSource = {};
            return false;
        }
        m_workRecord = CompleteRecord(m_workRecord);
        if (m_workRecord != m_blankRecord) {
            return true;
        }
    }
    return false;
}

void TTblTmpFiles::FetchRest()
{
    if (!m_lowerSource) {
        return;
    }
    // The unread rows belong below the deepest lower record. The lower
    // records go onto the upper file (keeping list order), the new rows follow
    // them there, and then all of them come back, which puts the last row at
    // the bottom of the lower file.
    StackFile &upper = m_files[kUpperFile];
    StackFile &lower = m_files[kLowerFile];
    // Marks where the borrowed records begin. With 3 upper and 2 lower records and 4 source rows,
    // the upper file grows to 5 and then 9; the 6 above the mark go back, leaving 3 upper and 6
    // lower.
    const int upperBefore = upper.count;
    try {
        MoveRecords(lower, upper, lower.count);
        while (NextSourceRecord()) {
            WriteRecord(upper, upper.count, m_workRecord);
            ++upper.count;
        }
    } catch (...) {
        // Give back what was taken: the rows fetched so far keep their place
        // in the list, and the source stands after them.
        MoveRecords(upper, lower, upper.count - upperBefore);
        throw;
    }
    MoveRecords(upper, lower, upper.count - upperBefore);
}

// The table is held by reference and must outlive the source, while the field list is copied.
// Reading starts where the table's cursor stands at the first call, not when the source is made,
// so the cursor must not move in between.
TTblTmpFiles::RowSource TableRowSource(TDbfTb &table, const TIntList &columnFields, int lastColumn,
                                       std::function<bool(const TDbfTb &)> inRange,
                                       std::function<void(TTblTmpFiles &, const TDbfTb &)> extra)
{
    struct State {
        bool started = false;
        std::uint32_t lastRecord = 0;
    };
    // Copying a std::function copies its captures; through the shared pointer all copies continue
    // from the same position.
    auto state = std::make_shared<State>();
    return [&table, columnFields, lastColumn, inRange = std::move(inRange), extra = std::move(extra),
            state](TTblTmpFiles &files) {
        if (state->started) {
            // The cursor may have been moved since the last call, so it is put back on the last
            // record given before stepping on. A zero means the list had already ended.
            if (state->lastRecord == 0 || !table.Engine().GoTo(state->lastRecord)) {
                return false;
            }
            table.Next();
            if (table.Eof()) {
                return false;
            }
        }
        state->started = true;
        // Reset before the tests, so once one of them ends the list, later calls end as well.
        state->lastRecord = 0;
        // The first record outside the range ends the list, so the wanted records must lie next to
        // each other in the table's order.
        if (table.RecNo() == 0 || table.Eof() || (inRange && !inRange(table))) {
            return false;
        }
        state->lastRecord = table.RecNo();
        files.FillBufferFromRecord(table, columnFields, lastColumn);
        // Has to run after FillBufferFromRecord, which clears the buffer and would wipe the
        // computed columns.
        if (extra) {
            extra(files, table);
        }
        return true;
    };
}
