#include "apps/kalvor32/table_grid_lines.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/definition_lists.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_messages.h"
#include "core/tables/table_registry.h"

#include <algorithm>
#include <set>

namespace {

// Reads from the dictionary's current record without a test of its own, so the loops here call
// OnTableRecord first.
QString DictText(int field) { return TheDictionaryTable->GetFieldText(field); }

// Tells whether the dictionary still stands on a record of the given table. The loops below step
// with Next and have no other sign that the next table's records have begun. The name must already
// be padded, since it is compared with the padded field.
bool OnTableRecord(const QString &padded)
{
    // The order matters: the field is read after the pointer, the open state and the end of the
    // table have been checked.
    return TheDictionaryTable && TheDictionaryTable->Active() && !TheDictionaryTable->Eof()
        && TheDictionaryTable->GetFieldPadded(kDbfsBestNaam).compare(padded, Qt::CaseInsensitive) == 0;
}

int DictNumber(int field) { return int(RoundToInteger(TextToFloat(DictText(field)))); }

// The dictionary widths (VELDLENGTE) of the table's field records, item N
// for field N.
std::vector<int> DictionaryFieldWidths(const QString &tableName)
{
    // Item 0 is a filler so that field numbers, which start at 1, can be used as indexes. Three
    // field records give a vector of size 4.
    std::vector<int> widths(1, 0);
    const QString padded = PaddedDictionaryName(tableName);
    // The result of the seek is not needed: the loop condition checks the record, and a table
    // without field records gives just the filler.
    SeekDictionary(tableName, QStringLiteral("F   "));
    while (OnTableRecord(padded) && DictText(kDbfsSrtRec).startsWith(QLatin1Char('F'))) {
        widths.push_back(DictNumber(kDbfsVeldLengte));
        TheDictionaryTable->Next();
    }
    return widths;
}

} // namespace

// ---- index information ----

bool TIndgeg::Load(int tableId, TDbfTb &table) { return Load(TrimRightSpaces(TableNameOf(tableId)), table); }

// Reads the dictionary in three passes, table record, field records and index records, then
// matches the index records with the table's own indexes. Both failures leave the object empty,
// because Clear runs first and again when the counts differ.
bool TIndgeg::Load(const QString &givenName, TDbfTb &table)
{
    Clear();
    const QString tableName = TrimRightSpaces(givenName);
    const QString padded = PaddedDictionaryName(tableName);
    if (!SeekDictionary(tableName, QStringLiteral("A   "))) {
        table_messages::ShowErrorBox(QStringLiteral("Geen Bestands Definitie gevonden voor Bestand ") + tableName);
        return false;
    }
    TStrList names;
    // An empty name at position 0 makes the field number the index into the list, hence the
    // Count() - 1 below.
    names.Add(QString());
    SeekDictionary(tableName, QStringLiteral("F   "));
    while (OnTableRecord(padded) && DictText(kDbfsSrtRec).startsWith(QLatin1Char('F'))) {
        names.Add(TrimRightSpaces(DictText(kDbfsDivNaam)).trimmed());
        TheDictionaryTable->Next();
    }
    const int fieldCount = names.Count() - 1;
    SeekDictionary(tableName, QStringLiteral("I001"));
    while (OnTableRecord(padded) && DictText(kDbfsSrtRec).startsWith(QLatin1Char('I'))) {
        auto item = std::make_unique<TIxgg>();
        item->IndexKind = DictText(kDbfsSrtVeldOfi).startsWith(QLatin1Char('N')) ? QLatin1Char('N') : QLatin1Char('A');
        // The set drops repeated fields and tells the second loop which ones are still to be
        // added. With 4 fields, the list "3,1,3,9,x" gives 3, 1 from the list and then 2, 4: the
        // repeat, the number out of range and the text that is no number are passed over.
        std::set<int> seen;
        for (const QString &part : DictText(kDbfsWVldMutBlk).split(QLatin1Char(','))) {
            bool ok = false;
            const int field = part.trimmed().toInt(&ok);
            if (ok && field >= 1 && field <= fieldCount && seen.insert(field).second)
                item->FieldOrder.push_back(field);
        }
        for (int field = 1; field <= fieldCount; ++field) {
            if (seen.insert(field).second)
                item->FieldOrder.push_back(field);
        }
        m_items.push_back(std::move(item));
        TheDictionaryTable->Next();
    }
    const int tableIndexes = table.IndexCount();
    // The loop below pairs dictionary item i with table index i purely by position, so unequal
    // counts would attach expressions to the wrong definitions.
    if (tableIndexes != Count()) {
        table_messages::ShowErrorBox(
            (Count() == 0 ? QStringLiteral(" Geen Index Definitie gevonden voor Bestand ")
                          : QStringLiteral(" Aantal Indexen Wijkt af van Definitie voor Bestand "))
            + tableName);
        Clear();
        return false;
    }
    for (int i = 0; i < Count(); ++i) {
        TIxgg &item = *m_items[std::size_t(i)];
        item.IndexText = table.Engine().Index(i).expression;
        ExpressionToKeyFields(names, fieldCount, item.IndexText, item.KeyFields);
        // The key width is the sum of the widths of the key's fields in the table, so parts of 4
        // and 6 characters give 10. A field number outside the table adds nothing. Search pads
        // numeric search texts to this width.
        item.KeyWidth = 0;
        for (int k = 1; k <= KeyPartCount(item.KeyFields); ++k) {
            const int field = item.KeyFields[std::size_t(k)];
            if (field >= 1 && field <= table.FieldCount())
                item.KeyWidth += table.FieldWidth(field);
        }
    }
    return true;
}

// ---- pictures ----

QString EditPictureOfKind(const QString &srtVeldOfi)
{
    // The first letter is the field's kind and not part of the picture. "AN -X" becomes "N-X": the
    // A goes first, then the blank.
    QString picture = srtVeldOfi.mid(1);
    picture.remove(QLatin1Char(' '));
    return picture.left(3);
}

bool PictureReadOnly(const QString &picture) { return picture.contains(QLatin1Char('-')); }

bool PictureAcceptsChar(const QString &picture, QChar c)
{
    if (PictureReadOnly(picture))
        return false;
    // "NN" has to be tested before the general "N" case, which would also let through a blank, a
    // point and a minus. The limit of 128 is there because isDigit also accepts digits of other
    // scripts.
    if (picture == QLatin1String("NN"))
        return c.isDigit() && c.unicode() < 128;
    if (picture.startsWith(QLatin1Char('N')))
        return QStringLiteral("1234567890 .-").contains(c);
    if (picture == QLatin1String("J"))
        return QStringLiteral("JNjn").contains(c);
    return c.isPrint();
}

bool PictureUpperCase(const QString &picture)
{
    const QChar first = picture.isEmpty() ? QChar() : picture.at(0);
    return first == QLatin1Char('A') || first == QLatin1Char('J') || first == QLatin1Char('N');
}

bool PictureRightAligned(const QString &picture) { return picture.startsWith(QLatin1Char('N')); }

int PicturePixelWidth(const QString &picture, int characters, int widthB, int widthK)
{
    const QChar first = picture.isEmpty() ? QChar() : picture.at(0);
    // "N" pictures are upper case too, but are measured with the other letter, so this test is not
    // the same as PictureUpperCase. An "A" column of 10 characters with widthB 8 becomes 11 * 8 +
    // 1 = 89 pixels.
    const int letter = (first == QLatin1Char('A') || first == QLatin1Char('J')) ? widthB : widthK;
    return (characters + 1) * letter + 1;
}

// ---- the lines ----

TFreeGridLines::TFreeGridLines() = default;
TFreeGridLines::~TFreeGridLines() = default;

bool TFreeGridLines::LoadColumns(int tableId, bool wantIndex)
{
    return LoadColumns(TrimRightSpaces(TableNameOf(tableId)), wantIndex);
}

// Expects ColumnCount, ShownColumns and ColumnField to be set by the caller, and ColumnCount to be
// at least 1. The arrays per column and per field are built anew, so it can be called again after
// an index switch. On false the columns may be filled in part.
bool TFreeGridLines::LoadColumns(const QString &givenName, bool wantIndex)
{
    const QString tableName = TrimRightSpaces(givenName);
    TStrList descriptions, captions, protections, references, kinds;
    TKeyFields keyFields { 0 };
    bool loadIndex = wantIndex;
    int fieldCount = 0;
    if (!LoadTableDefinitionLists(
            tableName, descriptions, captions, protections, references, loadIndex, keyFields, fieldCount, kinds))
        return false;
    DictFieldCount = fieldCount;
    const std::vector<int> displayWidths = DictionaryFieldWidths(tableName);
    // Entries already filled in are kept; added ones get 0, which means a column without a field.
    // Such a column keeps the defaults set below: width 10, the read-only picture "-" and no
    // caption.
    ColumnField.resize(std::size_t(ColumnCount), 0);
    ColumnWidth.assign(std::size_t(ColumnCount), 10);
    ColumnPicture = QStringList(ColumnCount, QStringLiteral("-"));
    ColumnCaption = QStringList(ColumnCount, QString());
    ColumnHint = QStringList(ColumnCount, QString());
    // A field that is in no shown column points to the last column. Where that one lies beyond
    // ShownColumns, a test against ShownColumns tells such a field from a shown one, as
    // SwitchIndex does.
    FieldColumn.assign(std::size_t(fieldCount + 1), ColumnCount - 1);
    FieldDisplayWidth.assign(std::size_t(fieldCount + 1), 0);
    // Runs from right to left so that, for a field with several shown columns, the leftmost is
    // written last and stays in FieldColumn.
    for (int column = ColumnCount - 1; column >= 0; --column) {
        const int field = ColumnField[std::size_t(column)];
        if (field < 1 || field > fieldCount || m_table == nullptr || field > m_table->FieldCount())
            continue;
        ColumnWidth[std::size_t(column)] = m_table->FieldWidth(field);
        // EditPictureOfKind drops the first character, so a blank is put in front to be dropped
        // instead. An entry "NN" goes in as " NN" and comes out as "NN"; without the blank it
        // would be "N".
        ColumnPicture[column] = EditPictureOfKind(kinds.Get(field).prepend(QLatin1Char(' ')));
        ColumnCaption[column] = TrimRightSpaces(captions.Get(field));
        ColumnHint[column] = TrimRightSpaces(descriptions.Get(field));
        if (column < ShownColumns)
            FieldColumn[std::size_t(field)] = column;
    }
    for (int field = 1; field <= fieldCount; ++field) {
        // The widths come from a separate pass over the field records. If that pass found 10
        // records while the lists count 12 fields, field 11 ends up here instead of reading past
        // the vector.
        if (std::size_t(field) >= displayWidths.size()) {
            table_messages::ShowErrorBox(
                QStringLiteral(" Geen Veld Definitie gevonden voor Bestand ") + tableName);
            return false;
        }
        FieldDisplayWidth[std::size_t(field)] = displayWidths[std::size_t(field)];
    }
    return true;
}

// Prefers the dictionary's width when it is above 0, otherwise falls back on ColumnWidth, which
// LoadColumns took from the table. The column must exist, since at() throws for one out of range.
int TFreeGridLines::ColumnCharacters(int column) const
{
    const int field = ColumnField.at(std::size_t(column));
    if (field >= 1 && std::size_t(field) < FieldDisplayWidth.size() && FieldDisplayWidth[std::size_t(field)] > 0)
        return FieldDisplayWidth[std::size_t(field)];
    return ColumnWidth.at(std::size_t(column));
}

// Must follow LoadColumns, whose captions go into row 0, and must be run again when VisibleRows or
// ColumnCount changes, because the shift loops index these buffers without a check. With 19
// visible rows there are 22 lines. Record numbers start at 0, so numbers still needed have to be
// read before the call.
void TFreeGridLines::CreateRows()
{
    m_lines.assign(std::size_t(VisibleRows + 3), QStringList(ColumnCount, QString()));
    m_lineRecNo.assign(std::size_t(VisibleRows + 3), 0);
    for (int column = 0; column < ColumnCount; ++column)
        m_lines[0][column] = ColumnCaption.value(column);
}

QString TFreeGridLines::StoredText(int column, int row) const
{
    if (row < 0 || std::size_t(row) >= m_lines.size() || column < 0 || column >= ColumnCount)
        return QString();
    return m_lines[std::size_t(row)].value(column);
}

QString TFreeGridLines::CellText(int column, int row) const
{
    const QString text = StoredText(column, row);
    const int width
        = column >= 0 && std::size_t(column) < ColumnWidth.size() ? ColumnWidth[std::size_t(column)] : text.size();
    // The text is padded but not cut: the larger of the column width and the text's own length is
    // used. In a right-aligned column of width 6, "42" comes out with four blanks before it, in
    // others with the blanks after it.
    if (PictureRightAligned(ColumnPicture.value(column)))
        return PadLeft(text.trimmed(), std::uint16_t(std::max(width, int(text.trimmed().size()))), QLatin1Char(' '));
    return PadRight(text, std::uint16_t(std::max(width, int(text.size()))), QLatin1Char(' '));
}

// Changes just the buffer. The table, the Changed flag and the line's record number are left as
// they are, and a position outside the buffers is ignored.
void TFreeGridLines::SetCellText(int column, int row, const QString &text)
{
    if (row < 0 || std::size_t(row) >= m_lines.size() || column < 0 || column >= ColumnCount)
        return;
    m_lines[std::size_t(row)][column] = TrimRightSpaces(text);
}

void TFreeGridLines::ClearLine(int row)
{
    if (row < 0 || std::size_t(row) >= m_lines.size())
        return;
    m_lines[std::size_t(row)] = QStringList(ColumnCount, QString());
    m_lineRecNo[std::size_t(row)] = 0;
}

// Copies the table's current record into the line and remembers its number. Row 0 is refused
// because it holds the captions. The last column is not read from the table and stays empty, as do
// memo-like Blob fields.
void TFreeGridLines::LoadLine(int row)
{
    if (m_table == nullptr || row < 1 || std::size_t(row) >= m_lines.size())
        return;
    ClearLine(row);
    for (int column = 0; column < ColumnCount - 1; ++column) {
        const int field = ColumnField.at(std::size_t(column));
        if (field < 1 || field > m_table->FieldCount())
            continue;
        QString text
            = m_table->FieldKind(field) == plonix::dbase::FieldKind::Blob ? QString() : m_table->GetFieldText(field);
        if (column >= ShownColumns)
            text = text.toUpper();
        m_lines[std::size_t(row)][column] = TrimRightSpaces(text);
    }
    m_lineRecNo[std::size_t(row)] = m_table->RecNo();
}

// Reads forward from the table's current record until the page is full or the table ends. With 5
// records left and 19 rows, LoadedRows becomes 5 and rows 6 to 19 stay blank. CurrentRow is not
// touched, so callers that want the top line set it themselves.
void TFreeGridLines::FillFromCurrent()
{
    LoadedRows = 0;
    for (int row = 1; row <= VisibleRows; ++row)
        ClearLine(row);
    if (m_table == nullptr || m_table->IsEmpty() || m_table->RecNo() == 0) {
        LinesChanged();
        return;
    }
    for (int row = 1; row <= VisibleRows; ++row) {
        LoadLine(row);
        ++LoadedRows;
        m_table->Next();
        if (m_table->Eof())
            break;
    }
    GoToTop();
    LinesChanged();
}

std::uint32_t TFreeGridLines::LineRecNo(int row) const
{
    // LoadedRows is the limit, not VisibleRows: lines below it have no record. A line inside it
    // may also give 0, namely one just opened for a new record.
    if (row < 1 || row > LoadedRows)
        return 0;
    return m_lineRecNo[std::size_t(row)];
}

void TFreeGridLines::SetLineRecord(int row, std::uint32_t recno)
{
    if (row < 1 || row > VisibleRows)
        return;
    m_lineRecNo[std::size_t(row)] = recno;
    LoadedRows = std::max(LoadedRows, row);
}

bool TFreeGridLines::GoToLine(int row)
{
    const std::uint32_t recno = LineRecNo(row);
    return recno != 0 && m_table != nullptr && m_table->Engine().GoTo(recno);
}

void TFreeGridLines::GoToTop() { GoToLine(1); }

// With 4 shown columns, column 3 of row 2 leads to column 0 of row 3. The row is not limited here,
// so from the last line it becomes VisibleRows + 1, which EnterPressed takes as the sign to
// scroll.
bool TFreeGridLines::LeaveCell(int column, int row, int &nextColumn, int &nextRow)
{
    nextColumn = column + 1;
    nextRow = row;
    if (nextColumn >= ShownColumns) {
        nextColumn = 0;
        ++nextRow;
    }
    return true;
}

bool TFreeGridLines::StoreCurrentCell()
{
    int column = 0;
    int row = 0;
    return LeaveCell(CurrentColumn, CurrentRow, column, row);
}

bool TFreeGridLines::EnsureStored()
{
    if (StoreCurrentCell())
        return true;
    Beep();
    return false;
}

void TFreeGridLines::ShiftLinesDown()
{
    // Goes from the bottom up so that each line is copied before it is overwritten. ShiftLinesUp
    // runs the other way for the same reason.
    for (int row = VisibleRows; row > 1; --row) {
        m_lines[std::size_t(row)] = m_lines[std::size_t(row - 1)];
        m_lineRecNo[std::size_t(row)] = m_lineRecNo[std::size_t(row - 1)];
    }
    ClearLine(1);
}

void TFreeGridLines::ShiftLinesUp()
{
    for (int row = 1; row < VisibleRows; ++row) {
        m_lines[std::size_t(row)] = m_lines[std::size_t(row + 1)];
        m_lineRecNo[std::size_t(row)] = m_lineRecNo[std::size_t(row + 1)];
    }
    ClearLine(VisibleRows);
}

bool TFreeGridLines::LineUp()
{
    if (!EnsureStored())
        return false;
    if (CurrentRow >= 2) {
        --CurrentRow;
        return true;
    }
    if (LoadedRows == 0 || !GoToLine(1)) {
        Beep();
        return false;
    }
    m_table->Prior();
    if (m_table->Bof()) {
        // Nothing precedes the first line, so the table goes back to the record that line shows.
        GoToTop();
        Beep();
        return false;
    }
    ShiftLinesDown();
    LoadLine(1);
    LoadedRows = std::min(LoadedRows + 1, VisibleRows);
    LinesChanged();
    return true;
}

// Within the page the cell may also move onto lines without a record, as LoadedRows is not looked
// at. Scrolling from the bottom needs a full page, since otherwise there is no record below to
// fetch.
bool TFreeGridLines::LineDown()
{
    if (!EnsureStored())
        return false;
    if (CurrentRow < VisibleRows) {
        ++CurrentRow;
        return true;
    }
    if (LoadedRows < VisibleRows || !GoToLine(VisibleRows)) {
        Beep();
        return false;
    }
    m_table->Next();
    if (m_table->Eof()) {
        GoToTop();
        Beep();
        return false;
    }
    ShiftLinesUp();
    LoadLine(VisibleRows);
    GoToTop();
    LinesChanged();
    return true;
}

bool TFreeGridLines::PageUp()
{
    if (!EnsureStored())
        return false;
    if (LoadedRows == 0 || !GoToLine(1)) {
        CurrentRow = 1;
        Beep();
        return false;
    }
    m_table->Prior();
    if (m_table->Bof()) {
        GoToTop();
        CurrentRow = 1;
        Beep();
        return false;
    }
    for (int i = 0; i < VisibleRows - 2; ++i) {
        m_table->Prior();
        if (m_table->Bof())
            break;
    }
    FillFromCurrent();
    return true;
}

bool TFreeGridLines::PageDown()
{
    if (!EnsureStored())
        return false;
    if (LoadedRows < 2 || !GoToLine(LoadedRows)) {
        Beep();
        return false;
    }
    FillFromCurrent();
    return true;
}

bool TFreeGridLines::GoFirst()
{
    if (!EnsureStored())
        return false;
    if (m_table == nullptr)
        return false;
    if (const TIxgg *index = CurrentIndexInfo())
        m_table->GoToFirstUsed(index->KeyFields);
    else
        m_table->First();
    FillFromCurrent();
    CurrentRow = 1;
    return true;
}

bool TFreeGridLines::GoLast()
{
    if (!EnsureStored())
        return false;
    if (m_table == nullptr)
        return false;
    m_table->Last();
    // Last leaves the table at its end; one back and forward again stands
    // on the last record itself.
    m_table->Prior();
    if (!m_table->Bof())
        m_table->Next();
    else
        m_table->Last();
    FillFromCurrent();
    CurrentRow = 1;
    return true;
}

bool TFreeGridLines::ColumnLeft()
{
    if (CurrentColumn <= 0) {
        Beep();
        return false;
    }
    if (!EnsureStored())
        return false;
    --CurrentColumn;
    return true;
}

bool TFreeGridLines::ColumnRight()
{
    if (CurrentColumn >= ShownColumns - 1) {
        Beep();
        return false;
    }
    if (!EnsureStored())
        return false;
    ++CurrentColumn;
    return true;
}

bool TFreeGridLines::EnterPressed()
{
    int column = 0;
    int row = 0;
    if (!LeaveCell(CurrentColumn, CurrentRow, column, row)) {
        Beep();
        return false;
    }
    if (row > VisibleRows) {
        CurrentColumn = column;
        // Past the last line: one line further, as Down does there.
        const bool changed = Changed;
        // LeaveCell has already stored the cell, and LineDown will call it once more through
        // EnsureStored. With Changed off, that second call sees no pending change. The flag comes
        // back when LineDown does not move.
        Changed = false;
        const bool moved = LineDown();
        Changed = changed && !moved;
        return moved;
    }
    CurrentColumn = column;
    CurrentRow = row;
    return true;
}

bool TFreeGridLines::OpenLineForNewRecord()
{
    if (CurrentIndexInfo() == nullptr) {
        Beep();
        return false;
    }
    if (!EnsureStored())
        return false;
    for (int row = VisibleRows; row > CurrentRow; --row) {
        m_lines[std::size_t(row)] = m_lines[std::size_t(row - 1)];
        m_lineRecNo[std::size_t(row)] = m_lineRecNo[std::size_t(row - 1)];
    }
    ClearLine(CurrentRow);
    if (CurrentRow <= LoadedRows)
        LoadedRows = std::min(LoadedRows + 1, VisibleRows);
    LinesChanged();
    return true;
}

// Staying on the same cell counts as success and stores nothing. A cell outside the shown columns
// or visible rows is refused without a beep.
bool TFreeGridLines::MoveTo(int column, int row)
{
    if (column == CurrentColumn && row == CurrentRow)
        return true;
    if (column < 0 || column >= ShownColumns || row < 1 || row > VisibleRows)
        return false;
    if (!EnsureStored())
        return false;
    CurrentColumn = column;
    CurrentRow = row;
    return true;
}

// Cuts the typed text into one part per key field, looks these up and fills the page from where
// the table then stands. A blank text goes to the start of the index through GoToFirstUsed
// instead.
bool TFreeGridLines::Search(const QString &text)
{
    const TIxgg *index = CurrentIndexInfo();
    if (index == nullptr || m_table == nullptr) {
        Beep();
        return false;
    }
    if (!EnsureStored())
        return false;
    QString searchText = text;
    // Numbers are right-aligned in their key, so "42" with a key width of 6 is sought with four
    // blanks before it. A longer text is kept whole.
    if (index->IndexKind == QLatin1Char('N'))
        searchText = PadLeft(
            text.trimmed(), std::uint16_t(std::max(index->KeyWidth, int(text.trimmed().size()))), QLatin1Char(' '));
    if (searchText.trimmed().isEmpty()) {
        m_table->GoToFirstUsed(index->KeyFields);
    } else {
        std::vector<QString> parts;
        int at = 0;
        // With key parts of 4 and 6 characters, "ABCDEFG" is cut into "ABCD" and "EFG". The loop
        // stops when the text is used up, so there can be fewer parts than key fields.
        for (int k = 1; k <= KeyPartCount(index->KeyFields) && at < searchText.size(); ++k) {
            const int field = index->KeyFields[std::size_t(k)];
            int width = field >= 1 && field <= m_table->FieldCount() ? m_table->FieldWidth(field) : 0;
            if (std::size_t(field) < FieldColumn.size() && FieldColumn[std::size_t(field)] < int(ColumnWidth.size()))
                width = ColumnWidth[std::size_t(FieldColumn[std::size_t(field)])];
            parts.push_back(searchText.mid(at, width));
            at += width;
        }
        m_table->FindKeyFields(parts, index->KeyFields);
    }
    FillFromCurrent();
    CurrentRow = 1;
    return true;
}

// Position 0 is record order and 1 to Count() are the indexes, so the switch does not wrap around
// at either end. The order of steps counts: store, remember field and record, define the columns,
// rebuild the lines, select the index, and only then find the record and fill.
bool TFreeGridLines::SwitchIndex(int step)
{
    const int count = Indexes ? Indexes->Count() : 0;
    const int target = CurrentIndex + step;
    if (target < 0 || target > count) {
        Beep();
        return false;
    }
    // A typed change is stored before the lines are read again, as every
    // move does; the refill would otherwise drop it.
    if (!EnsureStored())
        return false;
    const int previousField = CurrentColumn >= 0 && std::size_t(CurrentColumn) < ColumnField.size()
        ? ColumnField[std::size_t(CurrentColumn)]
        : 0;
    // The current line's record becomes line 1 in the new order.
    const std::uint32_t lineRecord = CurrentRow > 1 ? LineRecNo(CurrentRow) : 0;
    const std::uint32_t startRecord = lineRecord != 0 ? lineRecord : LineRecNo(1);
    CurrentIndex = target;
    if (!DefineColumns()) {
        CurrentIndex -= step;
        return false;
    }
    CreateRows();
    ColumnsRedefined();
    SelectCurrentIndex();
    if (m_table != nullptr && !m_table->IsEmpty()) {
        // The record is looked up after the new index is selected, so that the lines filled from
        // it follow the new order.
        if (startRecord == 0 || !m_table->Engine().GoTo(startRecord))
            m_table->First();
    }
    FillFromCurrent();
    CurrentRow = 1;
    CurrentColumn = 0;
    // The cell follows its field to that field's new column; when the field is not among the shown
    // columns, it goes to column 0.
    if (previousField >= 1 && std::size_t(previousField) < FieldColumn.size()
        && FieldColumn[std::size_t(previousField)] < ShownColumns)
        CurrentColumn = FieldColumn[std::size_t(previousField)];
    return true;
}

// Decides and marks the cell as changed, but does not insert the character. The caret counts from
// 0: a column of width 3 takes characters at 0, 1 and 2.
bool TFreeGridLines::AcceptChar(QChar c, int caret)
{
    const QString picture = ColumnPicture.value(CurrentColumn);
    const int width = std::size_t(CurrentColumn) < ColumnWidth.size() ? ColumnWidth[std::size_t(CurrentColumn)] : 0;
    if (caret >= width || !PictureAcceptsChar(picture, c)) {
        Beep();
        return false;
    }
    Changed = true;
    return true;
}

void TFreeGridLines::SelectCurrentIndex()
{
    if (m_table != nullptr)
        m_table->SetIndexNr(CurrentIndex);
}

// CurrentIndex counts from 1 while Item counts from 0. The pointer belongs to Indexes and is no
// longer valid once that is loaded again or cleared.
const TIxgg *TFreeGridLines::CurrentIndexInfo() const
{
    if (!Indexes || CurrentIndex < 1 || CurrentIndex > Indexes->Count())
        return nullptr;
    return &Indexes->Item(CurrentIndex - 1);
}

void TFreeGridLines::Beep()
{
    ++BeepCount;
    if (OnBeep)
        OnBeep();
}
