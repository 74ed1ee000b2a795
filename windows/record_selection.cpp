/*
 * Reads from the data dictionary how a table's records are listed, and runs a list of rows in
 * which the user marks records. ReadSelectionDefinition fills the definition from which the first
 * constructor builds its search rows; the second constructor borrows rows that exist already.
 * Scrolling and searching are left to those rows, while the marks are stored in the selection
 * table by source key. m_marks is a copy of them per visible row, so whatever changes the contents
 * of the rows has to be followed by UpdateMarks. A filter has to be set before Start, which
 * applies it.
 */
#include "windows/record_selection.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/temp_tables.h"
#include "windows/search_rows.h"

#include <algorithm>

namespace {

// Parts that are not whole numbers are dropped without notice: "1, 3,x" gives 1 and 3, and an
// empty text gives an empty list.
std::vector<int> NumberList(const QString &text)
{
    std::vector<int> numbers;
    for (const QString &part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (ok) {
            numbers.push_back(n);
        }
    }
    return numbers;
}

// Gives 0 for a text that is no number, which is why widths and the default index are raised to at
// least 1 where they are read.
int NumberOf(const QString &text)
{
    return text.trimmed().toInt();
}

}  // namespace

// Fields count from 1 and slot 0 is a placeholder. An unknown field gets width 1, so callers can
// add up or divide by widths without a check for zero.
int TSelectionDefinition::FieldWidth(int field) const
{
    if (field < 0 || field >= int(fieldWidths.size())) {
        return 1;
    }
    return std::max(1, fieldWidths[std::size_t(field)]);
}

QChar TSelectionDefinition::FieldType(int field) const
{
    return field >= 0 && field < fieldTypes.size() ? fieldTypes.at(field) : QLatin1Char(' ');
}

bool TSelectionDefinition::HoldsNumbers(int field) const
{
    return field >= 0 && field < int(numberFields.size()) && numberFields[std::size_t(field)];
}

// Reads the "A" record of the table, then its "F" records (fields), then its "I" records
// (indexes), and last the key parts from the table itself. On false the message holds the reason
// and the definition may be partly filled, so it must not be used. The shared dictionary table is
// left on another record than before.
bool ReadSelectionDefinition(TDbfTb &table, const QString &tableName, TSelectionDefinition &definition,
                             QString &message)
{
    definition = TSelectionDefinition();
    message.clear();
    const QString padded = PaddedDictionaryName(tableName);
    if (!SeekDictionary(tableName, QStringLiteral("A   "))) {
        message = QStringLiteral("Geen Bestands Definitie gevonden voor Bestand ") + padded;
        return false;
    }
    TDbfTb &dbfs = *TheDictionaryTable;
    definition.defaultIndexNr = std::max(1, NumberOf(dbfs.GetFieldText(kDbfsVeldLengte)));
    definition.caption = TrimRightSpaces(dbfs.GetFieldText(kDbfsOmschryvin));
    definition.rightsLetter = TrimRightSpaces(TableRights(tableName));

    // Ends a walk at the end of the dictionary or at the first record of another table. The names
    // are compared in padded form because GetFieldPadded returns the field with its trailing
    // blanks.
    auto onTable = [&dbfs, &padded]() {
        return !dbfs.Eof() && dbfs.GetFieldPadded(kDbfsBestNaam).compare(padded, Qt::CaseInsensitive) == 0;
    };
    // A dictionary with 8 fields or fewer has no column header field to read; the headers are then
    // left empty.
    const bool hasHeaders = dbfs.FieldCount() > 8;
    // Each of the four field lists starts with a placeholder, so that a field number from 1 up is
    // also its subscript. The loop below must add one entry to every list per field record, or the
    // lists shift against each other.
    definition.fieldWidths.assign(1, 1);
    definition.fieldTypes = QStringLiteral(" ");
    definition.numberFields.assign(1, false);
    definition.columnHeaders = QStringList{QString()};
    SeekDictionary(tableName, QStringLiteral("F"));
    for (; onTable() && dbfs.GetFieldText(kDbfsSrtRec).startsWith(QLatin1Char('F')); dbfs.Next()) {
        definition.fieldWidths.push_back(std::max(1, NumberOf(dbfs.GetFieldText(kDbfsVeldLengte))));
        const QString type = dbfs.GetFieldText(kDbfsSrtVeldOfi);
        definition.fieldTypes += type.isEmpty() ? QLatin1Char(' ') : type.at(0);
        // The type letter itself or the text after it may mark a number: "N" counts, and so does
        // "A N2", whose remainder trims to "N2".
        definition.numberFields.push_back(type.startsWith(QLatin1Char('N')) ||
                                          type.mid(1).trimmed().startsWith(QLatin1Char('N')));
        definition.columnHeaders.append(hasHeaders ? TrimRightSpaces(dbfs.GetFieldText(kDbfsKolomSchr)) : QString());
    }

    SeekDictionary(tableName, QStringLiteral("I"));
    for (; onTable() && dbfs.GetFieldText(kDbfsSrtRec).startsWith(QLatin1Char('I')); dbfs.Next()) {
        TSelectionIndex index;
        index.kind = dbfs.GetFieldText(kDbfsSrtVeldOfi).startsWith(QLatin1Char('N')) ? QLatin1Char('N')
                                                                                      : QLatin1Char('A');
        index.columns = NumberList(dbfs.GetFieldText(kDbfsWVldMutBlk));
        // The wanted row count is taken from the first index record alone. The test must come
        // before push_back, after which the list is no longer empty.
        if (definition.indexes.empty()) {
            definition.wantedRows = NumberOf(dbfs.GetFieldText(kDbfsVeldLengte));
        }
        definition.indexes.push_back(std::move(index));
    }
    if (definition.indexes.empty()) {
        message = QStringLiteral(" Geen Index Definitie gevonden voor Bestand ") + padded;
        return false;
    }
    // Entry k of the list is taken as index k + 1 of the table below, so a differing count would
    // tie columns to the wrong index.
    if (int(definition.indexes.size()) != table.IndexCount()) {
        message = QStringLiteral(" Aantal Indexen Wijkt af van Definitie voor Bestand ") + padded;
        return false;
    }
    // The key parts come from the table's own index expressions, so typing
    // is cut exactly as the index compares.
    const int previous = table.SetIndexNr(1);
    for (std::size_t k = 0; k < definition.indexes.size(); ++k) {
        // KeyMap is read after the switch because each entry needs the key of its own index.
        table.SetIndexNr(int(k) + 1);
        TSelectionIndex &index = definition.indexes[k];
        index.keyFields = table.KeyMap();
        index.keyWidth = 0;
        // Key parts count from 1. A key on two fields of widths 4 and 10 gets a keyWidth of 14.
        for (int part = 1; part <= KeyPartCount(index.keyFields); ++part) {
            index.keyWidth += definition.FieldWidth(index.keyFields[std::size_t(part)]);
        }
    }
    // Puts the table back on the index the caller had selected.
    table.SetIndexNr(previous);
    return true;
}

// ---- TRecordSelectionRows --------------------------------------------------------------

namespace {

// Moves the shared part into the larger search type. The placeholder in slot 0 is not a field: 6
// widths mean a fieldCount of 5.
TSearchDefinition SearchDefinitionOf(TSelectionDefinition definition)
{
    TSearchDefinition search;
    static_cast<TSelectionDefinition &>(search) = std::move(definition);
    search.fieldCount = std::max(0, int(search.fieldWidths.size()) - 1);
    return search;
}

}  // namespace

// Builds and owns its rows. The marks get one slot more than there are rows, because rows count
// from 1. When ok comes back false there is no selection table and the object must not be used
// further.
TRecordSelectionRows::TRecordSelectionRows(QObject *owner, TDbfTb &table, int sourceTableId, TRcSlTb *selection,
                                           TSelectionDefinition definition, bool &ok)
    : m_table(table),
      m_selection(selection),
      m_ownedRows(std::make_unique<TSearchRows>(table, SearchDefinitionOf(std::move(definition)), kRowCount)),
      m_rows(m_ownedRows.get()),
      m_marks(std::size_t(kRowCount) + 1, false)
{
    MakeSelectionTable(owner, sourceTableId, ok);
}

// Borrows the rows of the caller, which must outlive this object. If the caller moves them
// directly, the marks here go stale until the next UpdateMarks.
TRecordSelectionRows::TRecordSelectionRows(QObject *owner, TSearchRows &rows, TDbfTb &table, int sourceTableId,
                                           TRcSlTb *selection, bool &ok)
    : m_table(table), m_selection(selection), m_rows(&rows), m_marks(std::size_t(rows.RowCount()) + 1, false)
{
    MakeSelectionTable(owner, sourceTableId, ok);
}

// A selection table handed in is used and stays the caller's; otherwise one is made and owned
// here. If making it fails, m_selection stays null, and the methods that read or change marks
// dereference it unchecked.
void TRecordSelectionRows::MakeSelectionTable(QObject *owner, int sourceTableId, bool &ok)
{
    ok = true;
    if (m_selection == nullptr) {
        bool made = false;
        auto own = std::make_unique<TRcSlTb>(owner, made, sourceTableId);
        if (!made) {
            ok = false;
            return;
        }
        m_ownedSelection = std::move(own);
        m_selection = m_ownedSelection.get();
    }
    m_selection->SetIndexNr(1);
}

TRecordSelectionRows::~TRecordSelectionRows() = default;

// Ownership passes to the caller, but m_selection keeps pointing at the same table, so the caller
// must keep it alive as long as this object is used. The result is null when the table was handed
// in at construction or has been taken already.
std::unique_ptr<TRcSlTb> TRecordSelectionRows::TakeSelectionTable()
{
    return std::move(m_ownedSelection);
}

// Stores the filter without touching the rows; a call after Start shows no effect until Start runs
// again.
void TRecordSelectionRows::SetFilter(const QString &filterValue, int filterField)
{
    m_filtered = true;
    m_filterValue = filterValue;
    m_filterField = filterField;
}

int TRecordSelectionRows::RowCount() const { return m_rows->RowCount(); }
int TRecordSelectionRows::FilledRows() const { return m_rows->FilledRows(); }
int TRecordSelectionRows::CurrentRow() const { return m_rows->CurrentRow(); }
bool TRecordSelectionRows::SetCurrentRow(int row) { return m_rows->SetCurrentRow(row); }
int TRecordSelectionRows::IndexNr() const { return m_rows->IndexNr(); }
int TRecordSelectionRows::FirstIndexNr() const { return m_rows->FirstIndexNr(); }
int TRecordSelectionRows::LastIndexNr() const { return m_rows->LastIndexNr(); }
const std::vector<int> &TRecordSelectionRows::CurrentColumns() const { return m_rows->CurrentColumns(); }
const TSelectionDefinition &TRecordSelectionRows::Definition() const { return m_rows->Definition(); }
QStringList TRecordSelectionRows::RowTexts(int row) const { return m_rows->RowTexts(row); }
bool TRecordSelectionRows::HoldsRecord(int row) const { return m_rows->HoldsRecord(row); }

// Answers from the copy in m_marks without a table read. A row outside 1 to RowCount counts as not
// marked.
bool TRecordSelectionRows::Marked(int row) const
{
    return row >= 1 && row <= RowCount() && m_marks[std::size_t(row)];
}

// Reads whatever record the source table stands on, so the caller must have positioned it first.
// The values are padded and upper-cased for the search in the selection table; they count from 0,
// the key parts from 1.
std::vector<QString> TRecordSelectionRows::SelectionKeyOfCurrent() const
{
    const TKeyFields &key = m_selection->SourceKey();
    std::vector<QString> values;
    for (int part = 1; part <= KeyPartCount(key); ++part) {
        values.push_back(m_table.GetFieldPadded(key[std::size_t(part)]).toUpper());
    }
    return values;
}

void TRecordSelectionRows::LinkTable(TDbfTb &linked, const QString &linkedTableName,
                                     const TKeyFields &linkKeyFields)
{
    m_rows->LinkTable(linked, linkedTableName, linkKeyFields);
    UpdateMarks();
}

void TRecordSelectionRows::UpdateMarks()
{
    // Cleared first, so that a row the walk below does not visit cannot keep the mark of a record
    // it showed earlier.
    std::fill(m_marks.begin(), m_marks.end(), false);
    m_rows->ForEachRowRecord(
        [this](int row) { m_marks[std::size_t(row)] = m_selection->FindSelection(SelectionKeyOfCurrent()); });
}

// ---- what the user does ----------------------------------------------------------------

void TRecordSelectionRows::Start(int indexNr, const QString &startText, std::span<const QString> keyValues,
                                 bool startAtEnd)
{
    // The filter must be in place before the index range is read below, since it decides which
    // range applies.
    if (m_filtered) {
        m_rows->SetFilter(m_filterValue, m_filterField, indexNr);
    }
    // The window stays on the index it was asked for, also when the start
    // was found on the default index or on one of the start text's kind.
    const bool filtered = m_rows->Filtered();
    const int first = filtered ? m_rows->FirstIndexNr() : 1;
    const int last = filtered ? m_rows->LastIndexNr() : std::max(1, m_rows->IndexCount());
    // An index outside the range falls back to its first one: with indexes 1 to 3, a request for 5
    // gives 1. It is worked out before the search starts, because the search may change the index.
    const int remembered = indexNr >= first && indexNr <= last ? indexNr : first;
    m_rows->Start(indexNr, startText, keyValues, startAtEnd);
    if (m_rows->IndexNr() != remembered) {
        m_rows->ShowIndex(remembered);
    }
    UpdateMarks();
    // A marked record in row 1 shows the one above it too.
    if (Marked(1)) {
        LineScroll(1);
    }
}

void TRecordSelectionRows::SearchTypedText(const QString &text)
{
    m_rows->SearchTypedText(text);
    UpdateMarks();
}

// The marks are read again whatever the result, as in the other moves below.
bool TRecordSelectionRows::LineScroll(int direction)
{
    const bool moved = m_rows->LineScroll(direction);
    UpdateMarks();
    return moved;
}

bool TRecordSelectionRows::PageScroll(int direction)
{
    const bool moved = m_rows->PageScroll(direction);
    UpdateMarks();
    return moved;
}

bool TRecordSelectionRows::GoToFirstPage()
{
    const bool moved = m_rows->GoToFirstPage();
    UpdateMarks();
    return moved;
}

bool TRecordSelectionRows::GoToLastPage()
{
    const bool moved = m_rows->GoToLastPage();
    UpdateMarks();
    return moved;
}

bool TRecordSelectionRows::SwitchIndex(int direction)
{
    const bool moved = m_rows->SwitchIndex(direction);
    UpdateMarks();
    return moved;
}

void TRecordSelectionRows::RefreshRows()
{
    m_rows->Refill();
    UpdateMarks();
}

// Works on the current row, so a caller that means another row must make it current first. The new
// state returned by the selection table goes straight into m_marks, which saves a full
// UpdateMarks.
bool TRecordSelectionRows::ToggleCurrent()
{
    const int row = CurrentRow();
    return m_rows->WithRowRecord(
        row, [this, row] { m_marks[std::size_t(row)] = m_selection->ToggleCurrentRecord(m_table); });
}

// Clears when anything is marked, and otherwise marks every listed record, also those outside the
// visible rows. With 3 of 50 listed records marked, the first call leaves none and the second
// marks 50.
void TRecordSelectionRows::ToggleAll()
{
    // FirstSelection needs a place for the key values; here its result matters and the values are
    // not used.
    std::vector<QString> room(std::size_t(std::max(1, KeyPartCount(m_selection->OwnKey()))));
    if (m_selection->FirstSelection(room)) {
        ClearSelection(m_selection);
    } else {
        m_rows->ForEachListedRecord([this] { return m_selection->ToggleCurrentRecord(m_table); });
    }
    m_selection->SetIndexNr(1);
    m_rows->GoToFirstPageAlways();
    UpdateMarks();
}

// Toggles from the given row up to the nearest row whose mark differs, that row excluded. With row
// 3 marked and 4 to 8 not, row 6 marks 4 to 6. If no row above differs, it looks down instead:
// with only row 7 marked, row 2 marks 2 to 6. If neither side has a differing row, just the given
// row is toggled.
void TRecordSelectionRows::ToggleRun(int row)
{
    const int rowCount = RowCount();
    if (row < 1 || row > rowCount) {
        return;
    }
    const bool mark = Marked(row);
    int from = row;
    int to = row;
    int above = row - 1;
    while (above >= 1 && Marked(above) == mark) {
        --above;
    }
    if (above >= 1) {
        from = above + 1;
    } else {
        int below = row + 1;
        while (below <= rowCount && Marked(below) == mark) {
            ++below;
        }
        if (below <= rowCount) {
            to = below - 1;
        }
    }
    // The rows in the range share one mark, so toggling turns them all the same way. ToggleCurrent
    // acts on the current row, hence the move before each call and the return to the given row
    // afterwards.
    for (int r = from; r <= to; ++r) {
        SetCurrentRow(r);
        ToggleCurrent();
    }
    SetCurrentRow(row);
}

std::optional<QStringList> TRecordSelectionRows::PrepareEdit(quint16 kind)
{
    return m_rows->PrepareEdit(kind);
}

// The edit may have changed which records the rows show, so the marks are looked up again by key.
void TRecordSelectionRows::EditWindowDone(std::span<const QString> keyValues)
{
    m_rows->EditWindowDone(keyValues);
    UpdateMarks();
}
