/*
 * Lists one table in index order as a window of numbered rows and moves that window by searching,
 * scrolling, paging and switching index. Between operations the table's cursor stands on the
 * record of row 1; FillRows reads downwards from there and steps back again, so positioning code
 * first places the cursor and then calls FillRows. StepForward and StepBack are the basic moves,
 * and RecordInUse decides where the list ends. With a filter, an index led by the filter field is
 * sought directly, while on another index the steps pass over records with a different value. A
 * linked table can add columns, looked up per row.
 */
#include "windows/search_rows.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"

#include <algorithm>
#include <cmath>

namespace {

// Parts that are not whole numbers are dropped without notice: "3, x,7" gives 3 and 7, and an
// empty text gives an empty list.
std::vector<int> SearchRowsNumberList(const QString &text)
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

// Text that is no number, or lies outside 1..65535, gives 0, so the narrowing never wraps a large
// value into another valid kind.
quint16 KindOf(const QString &text)
{
    bool ok = false;
    const int kind = text.trimmed().toInt(&ok);
    return ok && kind > 0 && kind <= 0xFFFF ? quint16(kind) : quint16(0);
}

// A column number above this base means a field of the linked table: 1003 is its field 3.
// LinkTable replaces such numbers by field numbers of its own.
constexpr int kLinkedFieldBase = 1000;

}  // namespace

bool ReadSearchDefinition(TDbfTb &table, const QString &tableName, TSearchDefinition &definition, QString &message)
{
    definition = TSearchDefinition();
    // A reference to the base part of the same object, so the selection reader fills the shared
    // members in place and the lines below add only what the search needs on top.
    TSelectionDefinition &base = definition;
    if (!ReadSelectionDefinition(table, tableName, base, message)) {
        return false;
    }
    // Item 0 of the widths is unused, so 13 items mean 12 fields. Field numbers above this count
    // are later taken as linked columns.
    definition.fieldCount = int(definition.fieldWidths.size()) - 1;
    TDbfTb &dbfs = *TheDictionaryTable;
    if (SeekDictionary(tableName, QStringLiteral("A   "))) {
        definition.editKind = KindOf(dbfs.GetFieldText(kDbfsWVldMutBlk));
        definition.deleteKind = KindOf(dbfs.GetFieldText(kDbfsDelBlk));
    }
    // The same dictionary field that gives the delete kind in the "A   " record holds a list of
    // field numbers in this one.
    if (SeekDictionary(tableName, QStringLiteral("I002"))) {
        definition.extraLineFields = SearchRowsNumberList(dbfs.GetFieldText(kDbfsDelBlk));
    }
    return true;
}

// The wanted number counts only from 3 up and while it stays below 80% of the screen height. With
// a height of 600 and rows of 20 the limit is 24, so 3 to 23 are taken and anything else falls
// back to the default. Either result is capped at kMaxRowCount.
int SearchRowCount(int wantedRows, int screenHeight, int rowHeight, int defaultRows)
{
    int rows = defaultRows;
    if (rowHeight > 0 && wantedRows > 2 && wantedRows < std::lround(0.8 * screenHeight / rowHeight)) {
        rows = wantedRows;
    }
    return std::min(rows, TSearchRows::kMaxRowCount);
}

// Narrow columns get relatively more room through the 1 / w term: with letters of 8 pixels, width
// 1 gives 24 pixels and width 10 gives 89. The lower bound of 1 also keeps the division from
// meeting zero.
int SearchColumnPixels(int widthInCharacters, int letterWidth)
{
    const double w = std::max(1, widthInCharacters);
    return int(std::lround((w + 1 + 1 / w) * letterWidth));
}

// ---- TSearchRows -----------------------------------------------------------------------

TSearchRows::TSearchRows(TDbfTb &table, TSearchDefinition definition, int rowCount)
    : m_table(table),
      m_definition(std::move(definition)),
      m_rowCount(std::clamp(rowCount, 1, kMaxRowCount)),
      m_rows(std::size_t(m_rowCount) + 1)
{
    m_lastIndexNr = std::max(1, IndexCount());
    // Linked columns are numbered from just past the table's own fields, which is how FillRow and
    // FieldText tell the two apart.
    m_nextVirtualField = m_definition.fieldCount + 1;
}

// The value must already be padded to the field width, because it is compared with GetFieldPadded.
// Call it once per definition: applying the filter removes columns and reduces key widths in the
// definition itself.
void TSearchRows::SetFilter(const QString &filterValue, int filterField, int requestedIndex)
{
    m_filtered = true;
    m_filterValue = filterValue;
    m_filterField = filterField;
    ApplyFilterToIndexes(requestedIndex);
}

// The test replaces the whole check in RecordInUse, the filter comparison included. The last
// leading value is what GoToLast seeks in place of the filter value when a filter is set too.
void TSearchRows::SetRecordTest(std::function<bool()> test, const QString &lastLeadingValue)
{
    m_recordTest = std::move(test);
    m_lastLeadingValue = lastLeadingValue;
}

// Finds the run of neighbouring indexes whose first shown column is the filter field. If that
// holds for indexes 2, 3 and 5, a request for 3 walks back to 2 and gives the range 2..3, index 5
// being left out because it is not adjacent; a request for 4 searches upwards and gives 5..5.
void TSearchRows::ApplyFilterToIndexes(int requested)
{
    const int count = IndexCount();
    auto qualifies = [this](int k) {
        const auto &columns = m_definition.indexes[std::size_t(k - 1)].columns;
        return !columns.empty() && columns.front() == m_filterField;
    };
    int start = 0;
    if (requested >= 1 && requested <= count) {
        if (qualifies(requested)) {
            start = requested;
            while (start > 1 && qualifies(start - 1)) {
                --start;
            }
        } else {
            for (int k = requested + 1; k <= count && start == 0; ++k) {
                if (qualifies(k)) {
                    start = k;
                }
            }
        }
    }
    if (start == 0) {
        start = 1;
    }
    // The range is settled before the loop further down erases columns: qualifies looks at the
    // first column and would no longer recognise an index once that column is gone.
    int first = 0;
    int last = 0;
    for (int k = start; k <= count; ++k) {
        if (!qualifies(k)) {
            continue;
        }
        if (first == 0) {
            first = last = k;
        } else if (k == last + 1) {
            last = k;
        }
    }
    // Typed text only covers the key parts after the filter field; on an
    // index that the filter field does not lead it covers the whole key.
    for (int k = 1; k <= count; ++k) {
        TSelectionIndex &index = m_definition.indexes[std::size_t(k - 1)];
        if (qualifies(k)) {
            index.columns.erase(index.columns.begin());
        }
        if (KeyPartCount(index.keyFields) >= 1 && index.keyFields[1] == m_filterField) {
            index.keyWidth -= m_definition.FieldWidth(index.keyFields[1]);
        }
    }
    // No index shows the filter field first, so all of them stay available and the filter is kept
    // by the steps and the record test instead.
    if (first == 0) {
        m_firstIndexNr = 1;
        m_lastIndexNr = std::max(1, count);
    } else {
        m_firstIndexNr = first;
        m_lastIndexNr = last;
    }
}

// Index numbers start at 1 and the list at 0. The clamp needs at least one index in the
// definition.
const TSelectionIndex &TSearchRows::CurrentIndex() const
{
    return m_definition.indexes[std::size_t(std::clamp(m_indexNr, 1, IndexCount()) - 1)];
}

const std::vector<int> &TSearchRows::CurrentColumns() const
{
    return CurrentIndex().columns;
}

// Any row of the window is accepted, empty ones too, so operations on the current row have to ask
// HoldsRecord first.
bool TSearchRows::SetCurrentRow(int row)
{
    if (row < 1 || row > m_rowCount) {
        return false;
    }
    m_currentRow = row;
    return true;
}

QStringList TSearchRows::RowTexts(int row) const
{
    if (row < 1 || row > m_rowCount) {
        return {};
    }
    return m_rows[std::size_t(row)].texts;
}

// ---- linked lookup table -----------------------------------------------------------------

void TSearchRows::LinkTable(TDbfTb &linked, const QString &linkedTableName, const TKeyFields &linkKeyFields)
{
    // Only the address is kept, so the linked table must stay open as long as rows are filled. It
    // is put on its first index because FillRow seeks the link key there.
    m_linked = &linked;
    m_linkKeyFields = linkKeyFields;
    m_linked->SetIndexNr(1);
    for (TSelectionIndex &index : m_definition.indexes) {
        for (int &column : index.columns) {
            if (column <= kLinkedFieldBase) {
                continue;
            }
            const int linkedField = column - kLinkedFieldBase;
            // Each linked column of each index gets its own new number. With 12 own fields, the
            // first column 1003 becomes 13 and m_linkedFieldNr[13] becomes 3, while width and
            // caption are stored under 13 like those of an own field.
            const int v = m_nextVirtualField++;
            column = v;
            auto grow = [v](auto &list, auto fill) {
                if (int(list.size()) <= v) {
                    list.resize(std::size_t(v) + 1, fill);
                }
            };
            grow(m_definition.fieldWidths, 1);
            grow(m_linkedFieldNr, 0);
            while (m_definition.columnHeaders.size() <= v) {
                m_definition.columnHeaders.append(QString());
            }
            while (m_definition.fieldTypes.size() <= v) {
                m_definition.fieldTypes += QLatin1Char(' ');
            }
            m_linkedFieldNr[std::size_t(v)] = linkedField;
            // A number outside the linked table's fields still gets its column, one character wide
            // and without a caption; FieldText returns nothing for it.
            const bool real = linkedField >= 1 && linkedField <= linked.FieldCount();
            m_definition.fieldWidths[std::size_t(v)] = real ? linked.FieldWidth(linkedField) : 1;
            m_definition.columnHeaders[v] = real ? FieldCaption(linkedTableName, linkedField) : QString();
        }
    }
    FillRows();
}

// ---- positioning -----------------------------------------------------------------------

bool TSearchRows::RecordInUse() const
{
    // A record counts as used when at least one key part of the first index is filled, whatever
    // index is shown. The first record that fails this ends the list.
    if (m_table.RecNo() == 0) {
        return false;
    }
    if (m_recordTest) {
        return m_recordTest();
    }
    const TKeyFields &key = m_definition.indexes.front().keyFields;
    bool used = false;
    for (int part = 1; part <= KeyPartCount(key) && !used; ++part) {
        used = !IsBlank(m_table.GetFieldText(key[std::size_t(part)]));
    }
    if (used && m_filtered) {
        used = m_table.GetFieldPadded(m_filterField) == m_filterValue;
    }
    return used;
}

// When the filter field is the first key part, the records of the filter value lie together in the
// index and can be reached by a seek.
bool TSearchRows::FilterLeadsIndex() const
{
    const TKeyFields &key = CurrentIndex().keyFields;
    return m_filtered && KeyPartCount(key) >= 1 && key[1] == m_filterField;
}

// True when the filter value's records lie scattered through the index in use, so that steps must
// skip the others.
bool TSearchRows::Walking() const
{
    // The date-range selection's test starts its list at its own leading
    // value and is never walked.
    return m_filtered && !m_recordTest && !FilterLeadsIndex();
}

// A record with another filter value is skipped only if its first-index key is filled. One with a
// blank key is not passed over: the walk stops there and RecordInUse then ends the list, instead
// of the walk running on through unused records.
bool TSearchRows::PassedOver() const
{
    if (m_table.RecNo() == 0 || m_table.GetFieldPadded(m_filterField) == m_filterValue) {
        return false;
    }
    const TKeyFields &key = m_definition.indexes.front().keyFields;
    for (int part = 1; part <= KeyPartCount(key); ++part) {
        if (!IsBlank(m_table.GetFieldText(key[std::size_t(part)]))) {
            return true;
        }
    }
    return false;
}

// False means there is no next record to go to. MoveBy and FillRows rely on the cursor then still
// being on the record it left, otherwise their step counts would be off by one.
bool TSearchRows::StepForward()
{
    if (!Walking()) {
        m_table.Next();
        return !m_table.Eof();
    }
    const std::uint32_t from = m_table.RecNo();
    for (;;) {
        m_table.Next();
        if (m_table.Eof()) {
            break;
        }
        if (!PassedOver()) {
            return true;
        }
    }
    // As a plain step at the end: the cursor stays on the record it left.
    if (from != 0) {
        m_table.Engine().GoTo(from);
    }
    return false;
}

bool TSearchRows::StepBack()
{
    if (!Walking()) {
        m_table.Prior();
        return !m_table.Bof();
    }
    const std::uint32_t from = m_table.RecNo();
    for (;;) {
        m_table.Prior();
        if (m_table.Bof()) {
            break;
        }
        if (!PassedOver()) {
            return true;
        }
    }
    // Nothing listed lies before, so the cursor returns to its starting record instead of staying
    // on a skipped one.
    if (from != 0) {
        m_table.Engine().GoTo(from);
    }
    return false;
}

// After a seek the cursor may stand on a record of another filter value; this moves on to the next
// listed one, or to the last listed one when the index ends first. Without walking it changes
// nothing.
void TSearchRows::WalkToListed()
{
    if (!Walking()) {
        return;
    }
    if (m_table.RecNo() == 0 || m_table.Eof()) {
        GoToLast();
        return;
    }
    while (PassedOver()) {
        m_table.Next();
        if (m_table.Eof()) {
            GoToLast();
            return;
        }
    }
}

void TSearchRows::GoToFirst()
{
    if (Walking()) {
        m_table.GoToFirstUsedOfIndex();
        while (!m_table.Eof() && PassedOver()) {
            m_table.Next();
        }
    } else if (m_filtered) {
        // The filter value leads the key here, so one seek finds the start of its records. With a
        // record test, the filter value serves as the leading value at which the list begins.
        m_table.GoToFirstWithLeadingKey(m_filterValue);
    } else {
        m_table.GoToFirstUsedOfIndex();
    }
}

void TSearchRows::GoToLast()
{
    if (!m_filtered || Walking()) {
        m_table.Last();
        m_table.Prior();
        m_table.Next();
        if (Walking()) {
            // The end of the index may hold records of other filter values, so go back to the
            // nearest one not passed over. If that gives no usable record, the first position is
            // taken.
            while (m_table.RecNo() != 0 && PassedOver()) {
                m_table.Prior();
                if (m_table.Bof()) {
                    break;
                }
            }
            if (!RecordInUse()) {
                GoToFirst();
            }
        }
        return;
    }
    const TKeyFields &key = m_table.KeyMap();
    std::vector<QString> values(std::size_t(std::max(1, KeyPartCount(key))));
    values[0] = m_recordTest ? m_lastLeadingValue : m_filterValue;
    for (int part = 2; part <= KeyPartCount(key); ++part) {
        // Filling the later key parts with "z" aims the seek behind the value's highest key: for
        // value "12" and a second part of width 4 it seeks "12" with "zzzz". The record wanted is
        // then normally the one just before the landing place.
        values[std::size_t(part - 1)] = QString(m_definition.FieldWidth(key[std::size_t(part)]), QLatin1Char('z'));
    }
    m_table.FindKeyValues(values);
    auto differs = [this]() {
        if (m_recordTest) {
            return m_table.RecNo() == 0 || !m_recordTest();
        }
        return m_table.GetFieldPadded(m_filterField) != m_filterValue;
    };
    // Past the highest key of the value the seek may run off the end of the
    // index (the value's records are the last ones), where no Prior helps.
    if (m_table.Eof() || m_table.RecNo() == 0) {
        // As the unfiltered end: Prior and Next leave the end-of-file state.
        m_table.Last();
        m_table.Prior();
        m_table.Next();
    } else if (differs()) {
        // The seek landed on the first record after the value's own, so its last one is a single
        // step back. If the landing record itself still belongs, it is kept.
        m_table.Prior();
    }
    if (m_table.RecNo() == 0 || differs()) {
        GoToFirst();
    }
}

// Cuts the text over the key parts by field width: with widths 4 and 6, "ABCDEF" becomes "ABCD"
// and "EF". When the filter value leads the key it fills part 1 and the typed text starts at part
// 2. A seek that ends on no usable record falls back to a listed one.
void TSearchRows::SeekKeyText(const QString &text)
{
    const TKeyFields &key = m_table.KeyMap();
    const int parts = std::max(1, KeyPartCount(key));
    std::vector<QString> values(static_cast<std::size_t>(parts));
    int position = 0;
    int firstPart = 1;
    const bool leading = m_filtered && !Walking();
    if (leading) {
        values[0] = m_filterValue;
        firstPart = 2;
    }
    for (int part = firstPart; part <= parts; ++part) {
        const int width =
            part <= KeyPartCount(key) ? m_definition.FieldWidth(key[std::size_t(part)]) : int(text.size());
        values[std::size_t(part - 1)] = text.mid(position, width);
        position += width;
    }
    m_table.FindKeyValues(values);
    // Typed past the last listed record: a walk stands on that record.
    WalkToListed();
    if (RecordInUse()) {
        return;
    }
    if (leading) {
        // Typed past the filter value's last record: that record.
        m_table.Prior();
        if (RecordInUse()) {
            return;
        }
    }
    GoToFirst();
}

// Numbers are stored right-aligned, so typed digits must be aligned alike to match: "42" for a
// field of width 5 becomes three spaces and "42". Text with other characters, or for a field
// without numbers, is returned unchanged. Only the first typed key part is considered, which is
// part 2 when the filter leads the index.
QString TSearchRows::AlignedNumber(const QString &text) const
{
    const TKeyFields &key = CurrentIndex().keyFields;
    const int part = FilterLeadsIndex() ? 2 : 1;
    const QString number = text.trimmed();
    if (part > KeyPartCount(key) || number.isEmpty() || !m_definition.HoldsNumbers(key[std::size_t(part)])) {
        return text;
    }
    const bool numberText = std::all_of(number.begin(), number.end(), [](QChar c) {
        return c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-');
    });
    if (!numberText) {
        return text;
    }
    const int width = m_definition.FieldWidth(key[std::size_t(part)]);
    return PadLeft(number.left(width), std::uint16_t(width), QLatin1Char(' '));
}

// Keeps the index number here and the one of the table in step; CurrentIndex uses the first, seeks
// and steps the second.
void TSearchRows::SelectIndex(int indexNr)
{
    m_indexNr = indexNr;
    m_table.SetIndexNr(indexNr);
}

// Returns how many steps succeeded, without a sign, so a caller undoes the move by passing the
// result with the opposite sign. MoveBy(-3) with only two earlier records returns 2.
int TSearchRows::MoveBy(int count)
{
    int moved = 0;
    for (; count > 0; --count, ++moved) {
        if (!StepForward()) {
            break;
        }
    }
    for (; count < 0; ++count, ++moved) {
        if (!StepBack()) {
            break;
        }
    }
    return moved;
}

std::vector<QString> TSearchRows::KeyValuesOfCurrent(const TKeyFields &keyFields) const
{
    std::vector<QString> values;
    for (int part = 1; part <= KeyPartCount(keyFields); ++part) {
        values.push_back(m_table.GetFieldPadded(keyFields[std::size_t(part)]).toUpper());
    }
    return values;
}

QString TSearchRows::FieldText(int field) const
{
    if (field >= 1 && field <= m_definition.fieldCount && field <= m_table.FieldCount()) {
        return m_table.GetFieldText(field);
    }
    if (m_linked == nullptr || field < 1 || field >= int(m_linkedFieldNr.size())) {
        return QString();
    }
    const int linkedField = m_linkedFieldNr[std::size_t(field)];
    if (linkedField < 1 || linkedField > m_linked->FieldCount() || m_linked->RecNo() == 0) {
        return QString();
    }
    return m_linked->GetFieldText(linkedField);
}

void TSearchRows::FillRow(Row &row)
{
    bool linkedFound = false;
    if (m_linked != nullptr) {
        const std::vector<QString> linkKey = KeyValuesOfCurrent(m_linkKeyFields);
        // A blank link key counts as not found. The linked columns then stay empty instead of
        // showing the record that an earlier row left current in the linked table.
        linkedFound = !KeyValuesBlank(linkKey, m_linkKeyFields) && m_linked->FindKeyValues(linkKey);
    }
    row.texts.clear();
    for (int field : CurrentColumns()) {
        const bool linkedColumn = field > m_definition.fieldCount;
        row.texts.append(linkedColumn && !linkedFound ? QString() : FieldText(field));
    }
}

// Expects the cursor on the record for row 1 and leaves it there. It does not touch m_currentRow,
// so callers set that themselves where needed.
void TSearchRows::FillRows()
{
    m_filledRows = 0;
    bool reachedEnd = false;
    bool stepFailed = false;
    for (int r = 1; r <= m_rowCount; ++r) {
        Row &row = m_rows[std::size_t(r)];
        if (!reachedEnd && !m_table.Eof() && RecordInUse()) {
            FillRow(row);
            ++m_filledRows;
            stepFailed = !StepForward();
            reachedEnd = stepFailed;
        } else {
            row = Row();
            reachedEnd = true;
        }
    }
    // Back to the record of row 1: at the end the cursor stayed on the last
    // filled record, otherwise it stands on the one after the rows.
    const int back = stepFailed ? m_filledRows - 1 : m_filledRows;
    for (int i = 0; i < back; ++i) {
        StepBack();
    }
    // A cursor that still reports its end would fill no row next time.
    if (m_table.Eof() && m_table.RecNo() != 0) {
        m_table.Engine().GoTo(m_table.RecNo());
    }
}

// Moves the cursor up so that earlier records fill the rows above the start record, whose row
// becomes current. With 10 rows and 3 earlier records the fourth step fails, so k is 4 and the
// cursor is on the first record. With plenty of records k reaches 9 and the step forward puts the
// start record in row 9. FillRows must follow.
void TSearchRows::FillBackwards()
{
    if (!RecordInUse()) {
        return;
    }
    // The attempt that finds no earlier record or a record not in use
    // counts: the start record then stands in row k.
    int k = 0;
    bool noEarlier = false;
    while (k < m_rowCount - 1) {
        const bool stepped = StepBack();
        ++k;
        if (!stepped) {
            noEarlier = true;
            break;
        }
        if (!RecordInUse()) {
            break;
        }
    }
    if (k == 0) {
        k = 1;
    } else if (!noEarlier) {
        StepForward();
    }
    m_currentRow = k;
}

QStringList TSearchRows::ExtraLineTexts(int row) const
{
    if (!HoldsRecord(row) || m_definition.extraLineFields.empty()) {
        return {};
    }
    // The cursor is moved to the row's record and back by the steps really made, so the object
    // looks unchanged to the caller although the method is const.
    auto *self = const_cast<TSearchRows *>(this);
    const int moved = self->MoveBy(row - 1);
    QStringList texts;
    for (int field : m_definition.extraLineFields) {
        texts.append(FieldText(field));
    }
    self->MoveBy(-moved);
    return texts;
}

std::optional<QString> TSearchRows::RowKeyText(int row, const TKeyFields &keyFields) const
{
    if (!HoldsRecord(row)) {
        return std::nullopt;
    }
    auto *self = const_cast<TSearchRows *>(this);
    const int moved = self->MoveBy(row - 1);
    const QString text = RecordKeyText(m_table, keyFields);
    self->MoveBy(-moved);
    return text;
}

// ---- what the user does ----------------------------------------------------------------

void TSearchRows::Start(int indexNr, const QString &startText, std::span<const QString> keyValues, bool startAtEnd)
{
    // Without a filter all indexes are open; with one, the range set by ApplyFilterToIndexes has
    // to stay.
    if (!m_filtered) {
        m_firstIndexNr = 1;
        m_lastIndexNr = std::max(1, IndexCount());
    }
    m_indexNr = indexNr >= m_firstIndexNr && indexNr <= m_lastIndexNr ? indexNr : m_firstIndexNr;
    m_currentRow = 1;

    const TKeyFields &firstKey = m_definition.indexes.front().keyFields;
    if (!KeyValuesBlank(keyValues, firstKey)) {
        // The key values are the parts of the first index, so the seek must run on that one. The
        // list then goes on in the first index of the permitted range.
        m_table.SetIndexNr(1);
        m_table.FindKeyValues(keyValues);
        SelectIndex(m_firstIndexNr);
        if (!RecordInUse()) {
            if (startAtEnd) {
                GoToLast();
            } else {
                GoToFirst();
            }
        }
    } else if (IsBlank(startText)) {
        // The default index replaces the requested one only when it is higher: a request for 1
        // with default 3 opens on 3, a request for 4 stays on 4.
        if (m_definition.defaultIndexNr > m_indexNr && m_definition.defaultIndexNr <= m_lastIndexNr) {
            m_indexNr = m_definition.defaultIndexNr;
        }
        SelectIndex(m_indexNr);
        if (startAtEnd) {
            GoToLast();
        } else {
            GoToFirst();
        }
    } else {
        const bool number = StartsLikeNumber(startText);
        const QChar wanted = number ? QLatin1Char('N') : QLatin1Char('A');
        // Looks from the requested index upwards for one whose kind suits the start text; if there
        // is none, the index stays as it was.
        for (int k = m_indexNr; k <= m_lastIndexNr; ++k) {
            if (m_definition.indexes[std::size_t(k - 1)].kind == wanted) {
                m_indexNr = k;
                break;
            }
        }
        SelectIndex(m_indexNr);
        const QString text = number ? startText.toUpper() : TrimLeftSpaces(startText).toUpper();
        SeekKeyText(number && CurrentIndex().kind != QLatin1Char('N') ? AlignedNumber(text) : text);
    }
    if (startAtEnd) {
        // Must come before FillRows, because it shifts the cursor to the record that row 1 is to
        // show.
        FillBackwards();
    }
    FillRows();
}

void TSearchRows::SearchTypedText(const QString &typed)
{
    QString text = typed.toUpper();
    const TSelectionIndex &index = CurrentIndex();
    if (index.kind == QLatin1Char('N') && !IsBlank(text)) {
        const int width = std::max(0, index.keyWidth);
        // On such an index the text is aligned over the whole typed key, not over one field: with
        // keyWidth 8, "123" gets five spaces in front. Longer text is cut to the width.
        text = PadLeft(text.left(width), std::uint16_t(width), QLatin1Char(' '));
    } else {
        text = AlignedNumber(text);
    }
    if (IsBlank(text)) {
        GoToFirst();
    } else {
        SeekKeyText(text);
    }
    FillRows();
    m_currentRow = 1;
}

// Blank text leaves the rows alone here, whereas SearchTypedText would go to the first record.
void TSearchRows::SeekText(const QString &text)
{
    if (!IsBlank(text)) {
        SearchTypedText(text);
    }
}

// Inside the window only the current row moves, onto empty rows as well; the table is touched only
// at the top or bottom row. False means nothing more lies in that direction.
bool TSearchRows::LineScroll(int direction)
{
    if (direction == 1) {
        if (m_currentRow > 1) {
            --m_currentRow;
            return true;
        }
        if (MoveBy(-1) == 1) {
            if (RecordInUse()) {
                FillRows();
                return true;
            }
            // The record before is not in use, so go back to the record of row 1 before refusing.
            StepForward();
        }
        return false;
    }
    if (m_currentRow < m_rowCount) {
        ++m_currentRow;
        return true;
    }
    if (m_filledRows != m_rowCount) {
        return false;
    }
    // Checks that a record exists below the last row. With 10 full rows, 10 steps reach the 11th
    // record and 9 steps back leave the cursor on the old row 2, the new row 1. If the steps fall
    // short, they are undone below.
    const int moved = MoveBy(m_filledRows);
    if (moved == m_filledRows && RecordInUse()) {
        MoveBy(-(m_filledRows - 1));
        FillRows();
        return true;
    }
    MoveBy(-moved);
    return false;
}

bool TSearchRows::PageScroll(int direction)
{
    if (direction == 1) {
        const int moved = MoveBy(-1);
        if (moved == 1 && RecordInUse()) {
            // One step back was already made, so with 10 rows this makes 9 in all and the old
            // first row becomes the last one.
            MoveBy(-(m_rowCount - 2));
            // The way back may have ended on records not in use; go forward to the first usable
            // one, or FillRows would show an empty window.
            while (!RecordInUse() && MoveBy(1) == 1) {
            }
            FillRows();
            return true;
        }
        MoveBy(moved);
        m_currentRow = 1;
        return false;
    }
    if (m_filledRows < 2) {
        return false;
    }
    // The last filled row becomes the first of the next page, so one record stays in view. That is
    // why fewer than two filled rows cannot page on.
    MoveBy(m_filledRows - 1);
    FillRows();
    m_currentRow = std::clamp(m_currentRow, 1, std::max(1, m_filledRows));
    return true;
}

// Returns false when no usable record precedes row 1, which means the first page is already shown;
// the current row is set to 1 either way.
bool TSearchRows::GoToFirstPage()
{
    bool moved = false;
    if (MoveBy(-1) == 1) {
        if (RecordInUse()) {
            GoToFirst();
            FillRows();
            moved = true;
        } else {
            StepForward();
        }
    }
    m_currentRow = 1;
    return moved;
}

bool TSearchRows::GoToLastPage()
{
    if (m_filledRows < 2) {
        return false;
    }
    // The last record is put in row 1, so the page normally shows that one record and a repeated
    // call is refused by the check above.
    GoToLast();
    FillRows();
    m_currentRow = 1;
    return true;
}

bool TSearchRows::SwitchIndex(int direction)
{
    if (!((direction == 1 && m_indexNr > m_firstIndexNr) || (direction == 2 && m_indexNr < m_lastIndexNr))) {
        return false;
    }
    return ShowIndex(direction == 1 ? m_indexNr - 1 : m_indexNr + 1);
}

bool TSearchRows::ShowIndex(int indexNr)
{
    if (indexNr < m_firstIndexNr || indexNr > m_lastIndexNr) {
        return false;
    }
    // Takes the cursor to the current row's record before the index changes, so that the list in
    // the new order starts with that record.
    if (HoldsRecord(m_currentRow) && m_currentRow > 1) {
        MoveBy(m_currentRow - 1);
    }
    SelectIndex(indexNr);
    m_currentRow = 1;
    FillRows();
    return true;
}

void TSearchRows::GoToFirstPageAlways()
{
    GoToFirst();
    FillRows();
    m_currentRow = 1;
}

// The visitor finds the cursor on the row's record and must leave it there. No step is made after
// the last row, so the way back is one less than the filled rows, and zero for an empty window.
void TSearchRows::ForEachRowRecord(const std::function<void(int row)> &visit)
{
    for (int row = 1; row <= m_filledRows; ++row) {
        visit(row);
        if (row < m_filledRows) {
            StepForward();
        }
    }
    MoveBy(-(std::max(1, m_filledRows) - 1));
}

bool TSearchRows::WithRowRecord(int row, const std::function<void()> &visit)
{
    if (!HoldsRecord(row)) {
        return false;
    }
    const int moved = MoveBy(row - 1);
    visit();
    MoveBy(-moved);
    return true;
}

// Runs over the whole list, not just the rows in view, until the visitor returns false. The cursor
// is not brought back and the rows are not refilled, so the caller has to position again
// afterwards.
void TSearchRows::ForEachListedRecord(const std::function<bool()> &visit)
{
    GoToFirst();
    while (!m_table.Eof() && RecordInUse() && visit()) {
        if (!StepForward()) {
            break;
        }
    }
}

// Leaves the cursor on the chosen record rather than on row 1. The key text joins the padded
// parts, so each part keeps a fixed place in it. A return field number outside the table leaves
// the field text unset.
std::optional<TSearchRows::Choice> TSearchRows::Choose(int returnFieldNr)
{
    if (!HoldsRecord(m_currentRow)) {
        return std::nullopt;
    }
    MoveBy(m_currentRow - 1);
    Choice choice;
    const TKeyFields &key = m_definition.indexes.front().keyFields;
    for (int part = 1; part <= KeyPartCount(key); ++part) {
        const QString value = m_table.GetFieldPadded(key[std::size_t(part)]);
        choice.chosenKey.push_back(value);
        choice.keyText += value;
    }
    if (returnFieldNr >= 1 && returnFieldNr <= m_table.FieldCount()) {
        choice.fieldText = m_table.GetFieldPadded(returnFieldNr);
    }
    return choice;
}

std::optional<QStringList> TSearchRows::PrepareEdit(quint16 kind)
{
    const bool holds = HoldsRecord(m_currentRow);
    if (kind != 1 && !holds) {
        return std::nullopt;
    }
    // The values as stored: the record window and the return seek them on
    // indexes that need not upper-case their keys.
    auto storedKey = [this](const TKeyFields &key) {
        std::vector<QString> values;
        for (int part = 1; part <= KeyPartCount(key); ++part) {
            values.push_back(m_table.GetFieldPadded(key[std::size_t(part)]));
        }
        return values;
    };
    QStringList chosen;
    if (holds) {
        const int moved = MoveBy(m_currentRow - 1);
        // Remembers the place in the index in use; EditWindowDone seeks it when it gets blank key
        // values.
        m_rowKey = storedKey(CurrentIndex().keyFields);
        for (const QString &value : storedKey(m_definition.indexes.front().keyFields)) {
            chosen.append(value);
        }
        MoveBy(-moved);
    } else {
        // On an empty row the place remembered is that of row 1, where the cursor stands, or none
        // when there is no record.
        m_rowKey = m_table.RecNo() != 0 ? storedKey(CurrentIndex().keyFields) : std::vector<QString>();
    }
    // The result has exactly 9 items, however many parts the key has.
    while (chosen.size() < 9) {
        chosen.append(QString());
    }
    return chosen.mid(0, 9);
}

void TSearchRows::EditWindowDone(std::span<const QString> keyValues)
{
    const TKeyFields &firstKey = m_definition.indexes.front().keyFields;
    if (KeyValuesBlank(keyValues, firstKey)) {
        // The remembered key consists of the parts of the index in use, so that index must be set
        // before the seek.
        m_table.SetIndexNr(m_indexNr);
        if (!m_rowKey.empty()) {
            m_table.FindKeyValues(m_rowKey);
        }
    } else {
        m_table.SetIndexNr(1);
        m_table.FindKeyValues(keyValues);
        m_table.SetIndexNr(m_indexNr);
    }
    // The record reached may have another filter value or be gone, so move to a listed one, and to
    // the first if that fails too.
    WalkToListed();
    if (m_table.Eof() || !RecordInUse()) {
        GoToFirst();
    }
    m_currentRow = 1;
    FillRows();
}

bool TSearchRows::GoToKeyValues(std::span<const QString> keyValues, int direction)
{
    const TKeyFields &firstKey = m_definition.indexes.front().keyFields;
    if (KeyValuesBlank(keyValues, firstKey)) {
        return false;
    }
    const std::vector<QString> remembered =
        m_table.RecNo() != 0 ? KeyValuesOfCurrent(CurrentIndex().keyFields) : std::vector<QString>();
    m_table.SetIndexNr(1);
    // A record that exists but falls outside the filter or the record test counts as not found.
    const bool found = m_table.FindKeyValues(keyValues) && RecordInUse();
    m_table.SetIndexNr(m_indexNr);
    if (found) {
        FillRows();
        m_currentRow = 1;
        return true;
    }
    if (!remembered.empty()) {
        // The failed seek moved the cursor, so return to the former record by its key. If that
        // works, the rows in view still hold and are not refilled.
        m_table.FindKeyValues(remembered);
        WalkToListed();
    }
    if (!RecordInUse()) {
        // The former place is unusable as well: a nonzero direction chooses the last record, zero
        // the first.
        if (direction != 0) {
            GoToLast();
        } else {
            GoToFirst();
        }
        FillRows();
        m_currentRow = 1;
    }
    return false;
}
