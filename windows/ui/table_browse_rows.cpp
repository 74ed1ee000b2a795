/*
 * Feeds a browse with the records of one table in the order of index 1 and writes the edited rows
 * back by key. Columns are defined first, then Load positions a separate reader, and the row
 * buffer pulls records from it one at a time as it needs them. Each row carries hidden copies of
 * the key it was read with beside its editable cells. Saving compares the two keys to tell kept,
 * changed and emptied rows apart, and deleting goes by the copies alone.
 */
#include "windows/ui/table_browse_rows.h"

#include "core/general/text_functions.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "windows/ui/table_browse.h"

#include <algorithm>
#include <exception>

TKeyedTableRows::TKeyedTableRows(TAlgTbl &browse, int tableId) : m_browse(browse), m_tableId(tableId)
{
}

TKeyedTableRows::~TKeyedTableRows() = default;

// Looks the table up in the browse's list on each call, so a table closed meanwhile gives null
// instead of a stale pointer. Callers must test the result.
TDbfTb *TKeyedTableRows::Table() const
{
    TDbfTb *table = m_browse.BrowseTables().GetTable(m_tableId);
    return table != nullptr && table->Active() ? table : nullptr;
}

// Key parts count from 1, columns from 0. A part outside the key gives -1, and callers test the
// cell they then get for null.
int TKeyedTableRows::LoadedColumn(int part) const
{
    return part >= 1 && part <= int(m_loadedColumns.size()) ? m_loadedColumns[std::size_t(part - 1)] : -1;
}

// Lays the columns out as shown fields, then one hidden copy per key part, then a last column for
// field 0. With fields 3 and 5 and a key on fields 1 and 2 the list is 3, 5, 1, 2, 0: two columns
// are shown and the copies are columns 2 and 3. Must run before Load, which needs the key fields
// set here.
bool TKeyedTableRows::DefineColumns(const std::vector<int> &fields, int fixedColumns)
{
    TDbfTb *table = Table();
    if (table == nullptr) {
        // InitTblArrays gives the message.
        return m_browse.InitTblArrays(m_tableId, Descriptions, Pictures);
    }
    table->SetIndexNr(1);
    m_keyFields = table->KeyMap();
    std::vector<int> columns = fields;
    if (columns.empty()) {
        for (int f = 1; f <= table->FieldCount(); ++f) {
            columns.push_back(f);
        }
    }
    const int shown = int(columns.size());
    m_loadedColumns.clear();
    for (int k = 1; k <= KeyPartCount(m_keyFields); ++k) {
        columns.push_back(m_keyFields[std::size_t(k)]);
        m_loadedColumns.push_back(int(columns.size()) - 1);
    }
    columns.push_back(0);
    m_browse.ColumnCount = m_browse.SetColumnFields(columns);
    m_browse.ShownColumns = shown;
    m_fieldColumns = shown;
    m_browse.FixedColumns = std::clamp(fixedColumns, 0, shown);
    // Comes before the picture changes below, because it fills in the pictures from the data
    // dictionary.
    if (!m_browse.InitTblArrays(m_tableId, Descriptions, Pictures)) {
        return false;
    }
    // The copies keep the key exactly as stored (a number picture would
    // align it anew), so the loaded record is always found again.
    for (int column : m_loadedColumns) {
        m_browse.SetColumnPicture(column, QStringLiteral("a-"));
        m_browse.Grid.SetColumnEditable(column, false);
    }
    return true;
}

// Prepares the reading but fetches no row itself. False means the table is not open, the buffer is
// absent, the lock is held elsewhere or the reader failed.
bool TKeyedTableRows::Load(const QStringList &leading, bool lockItem)
{
    TDbfTb *table = Table();
    if (table == nullptr || !m_browse.BufferFiles) {
        return false;
    }
    // Values beyond the number of key parts are dropped, so later loops can index the key fields
    // by the leading values.
    m_leading = leading.mid(0, KeyPartCount(m_keyFields));
    // The lock is asked for before anything is cleared, so a refusal leaves the present rows and
    // the Modified flag as they were.
    if (lockItem && !m_leading.isEmpty()) {
        QString item = TrimRightSpaces(TableNameOf(m_tableId)) + QLatin1Char(':');
        for (const QString &value : m_leading) {
            item += value.trimmed();
        }
        if (!m_browse.LockItem(item)) {
            return false;
        }
    }
    m_browse.ClearBuffers();
    m_browse.Modified = false;
    m_readFailed = false;
    // A reader of its own keeps its place in the index while saving moves the browse's table to
    // other records.
    m_reader = std::make_unique<TDbfTb>();
    m_reader->SetDatabaseName(table->DatabaseName());
    m_reader->SetTableName(table->TableName());
    if (!m_reader->TryOpen()) {
        ShowFileNotOpened(table->TableName());
        m_reader.reset();
        return false;
    }
    try {
        m_reader->SetIndexNr(1);
        if (m_leading.isEmpty()) {
            m_reader->GoToFirstUsedOfIndex();
        } else {
            // A key field list holds its count in item 0 and the fields from item 1, so two
            // leading values give {2, first field, second field}. The search result is not needed:
            // NextRecord checks the key of each record it reads.
            TKeyFields prefix{std::uint16_t(m_leading.size())};
            std::vector<QString> values;
            for (int k = 1; k <= int(m_leading.size()); ++k) {
                prefix.push_back(m_keyFields[std::size_t(k)]);
                values.push_back(m_leading.at(k - 1).toUpper());
            }
            m_reader->FindKeyFields(values, prefix);
        }
    } catch (const std::exception &error) {
        ShowGlyphMessage(3, QStringLiteral("Gegevens konden niet gelezen worden"),
                         QStringList{QString::fromUtf8(error.what())}, 0);
        m_reader.reset();
        return false;
    }
    // The function keeps a pointer to this object, so the buffer may call it only while this
    // object lives.
    m_browse.BufferFiles->SetLowerSource([this](TTblTmpFiles &files) { return NextRecord(files); });
    return true;
}

// Reads the same selection again from its start without asking for the lock. Edits not yet saved
// are lost, and the current cell goes back to the first column of row 1.
bool TKeyedTableRows::Reload()
{
    const QStringList leading = m_leading;
    if (!Load(leading, false)) {
        return false;
    }
    m_browse.ClearVisibleRows();
    m_browse.FillVisibleRows();
    m_browse.CurrentColumn = 0;
    m_browse.CurrentRow = 1;
    return true;
}

// Compares whole key parts, not beginnings: leading value "12" accepts "12 " but not "123".
// Without leading values every key matches.
bool TKeyedTableRows::LeadingMatches(const TSltlArr &key) const
{
    for (int k = 0; k < int(m_leading.size()); ++k) {
        if (key[std::size_t(k)].trimmed() != m_leading.at(k).trimmed().toUpper()) {
            return false;
        }
    }
    return true;
}

// Adds one record to the buffer and steps the reader past it, so the next call starts at the
// following record. False ends the list. After a read error it stays false, so the message appears
// once.
bool TKeyedTableRows::NextRecord(TTblTmpFiles &files)
{
    if (!m_reader || m_readFailed) {
        return false;
    }
    try {
        TDbfTb &table = *m_reader;
        while (!table.Eof()) {
            TSltlArr key;
            // A record whose key is blank is free: not a row of the list.
            if (!table.ReadKeyValues(m_keyFields, key)) {
                table.Next();
                continue;
            }
            // Matching records lie together in index order, so the first other key ends the list.
            if (!LeadingMatches(key)) {
                return false;
            }
            // The count leaves out the last column, the one defined for field 0.
            files.FillBufferFromRecord(table, m_browse.ColumnField, m_browse.ColumnCount - 1);
            table.Next();
            return true;
        }
    } catch (const std::exception &error) {
        // The rows read so far stay; the list ends here.
        m_readFailed = true;
        ShowGlyphMessage(3, QStringLiteral("Gegevens konden niet gelezen worden"),
                         QStringList{QString::fromUtf8(error.what())}, 0);
    }
    return false;
}

// Builds the key in upper case, from the hidden copies when loaded is true, otherwise from the
// leading values and then the cells. With leading value "12" and a second key cell "ab" the
// current key is "12", "AB". A leading value alone already makes the result true, even for an
// empty row, so callers asking for the current key test RowIsRecord first.
bool TKeyedTableRows::RowKey(int row, bool loaded, TSltlArr &key) const
{
    key.fill(QString());
    const int n = std::min<int>(KeyPartCount(m_keyFields), int(key.size()));
    bool any = false;
    for (int k = 1; k <= n; ++k) {
        QString value;
        if (!loaded && k <= int(m_leading.size())) {
            value = m_leading.at(k - 1);
        } else {
            const int column = loaded ? LoadedColumn(k) : m_browse.FieldColumn.Get(m_keyFields[std::size_t(k)]);
            if (const TTblCell *cell = m_browse.Cell(column, row)) {
                value = cell->GetText();
            }
        }
        value = value.toUpper();
        any = any || !value.trimmed().isEmpty();
        key[std::size_t(k - 1)] = value;
    }
    return any;
}

// Decides whether a row holds something to save. Leading values are the same for each row and
// prove nothing, so a key part after them must be filled; text in other columns is not enough.
// When the leading values cover the whole key, one filled shown cell suffices.
bool TKeyedTableRows::RowIsRecord(int row) const
{
    const int n = KeyPartCount(m_keyFields);
    if (n > int(m_leading.size())) {
        for (int k = int(m_leading.size()) + 1; k <= n; ++k) {
            const TTblCell *cell = m_browse.Cell(m_browse.FieldColumn.Get(m_keyFields[std::size_t(k)]), row);
            if (cell != nullptr && !cell->Text().trimmed().isEmpty()) {
                return true;
            }
        }
        return false;
    }
    for (int c = 0; c < m_browse.ShownColumns; ++c) {
        const TTblCell *cell = m_browse.Cell(c, row);
        if (cell != nullptr && !cell->Text().trimmed().isEmpty()) {
            return true;
        }
    }
    return false;
}

// A null key blanks the copies, which marks the row as having no stored record.
void TKeyedTableRows::SetLoadedKey(int row, const TSltlArr *key)
{
    for (int k = 1; k <= int(m_loadedColumns.size()); ++k) {
        if (TTblCell *cell = m_browse.Cell(LoadedColumn(k), row)) {
            SetCellText(*cell, key != nullptr ? (*key)[std::size_t(k - 1)] : QString());
        }
    }
}

bool TKeyedTableRows::SaveAll()
{
    TDbfTb *table = Table();
    if (table == nullptr) {
        return false;
    }
    // Rows not yet scrolled into view must be fetched too, since the count and both key lists
    // cover the whole list.
    m_browse.FetchAllRows();
    const int scratch = m_browse.ScratchRow();
    const int count = m_browse.ListRowCount();
    std::vector<TSltlArr> current;
    std::vector<TSltlArr> loaded;
    for (int n = 1; n <= count; ++n) {
        m_browse.ReadRow(n, scratch);
        TSltlArr key;
        if (RowIsRecord(scratch) && RowKey(scratch, false, key)) {
            current.push_back(key);
        }
        if (RowKey(scratch, true, key)) {
            loaded.push_back(key);
        }
    }
    // Records that lost their row first, so a key that moved to another row
    // is written after its old record was blanked.
    for (const TSltlArr &key : loaded) {
        // If a row's key went from A to B, A is missing from the current keys and its record is
        // blanked. If two rows swapped A and B, both are still present and neither is blanked.
        const bool kept = std::any_of(current.begin(), current.end(), [&](const TSltlArr &other) {
            return CompareKeyValues(key, other, m_keyFields);
        });
        if (!kept) {
            table->BlankRecordsWithKey(key, m_keyFields);
        }
    }
    const int fields = table->FieldCount();
    for (int n = 1; n <= count; ++n) {
        m_browse.ReadRow(n, scratch);
        TSltlArr key;
        const bool record = RowIsRecord(scratch) && RowKey(scratch, false, key);
        // Called through the browse, so a descendant's own SaveRow runs.
        m_browse.SaveRow(scratch, fields);
        // The copies take over the key just saved. After A became B, a later change to C must
        // blank B, which the next save finds only through these copies.
        SetLoadedKey(scratch, record ? &key : nullptr);
        m_browse.WriteRow(n, scratch);
    }
    m_browse.GridRow(scratch)->Clear();
    m_browse.Modified = false;
    return true;
}

void TKeyedTableRows::SaveRow(int row, int fieldCount)
{
    TDbfTb *table = Table();
    TSltlArr key;
    if (table == nullptr || !RowIsRecord(row) || !RowKey(row, false, key)) {
        return;
    }
    TStrList &values = m_browse.RecordValues;
    values.Clear();
    values.Add(QString());
    table->SetIndexNr(1);
    // The stored record is read first, so fields without a shown column keep their values when the
    // list is written back.
    if (table->FindKeyFields(key, m_keyFields)) {
        table->ReadRecordToList(values, fieldCount);
    } else {
        for (int f = 1; f <= fieldCount; ++f) {
            values.Put(f, QString());
        }
    }
    const int placeholder = m_browse.PlaceholderColumn();
    for (int f = 1; f <= std::min(fieldCount, m_browse.FieldCount); ++f) {
        const int column = m_browse.FieldColumn.Get(f);
        // Skips fields without a column and those found only in a hidden copy, which would put the
        // old key text into the record.
        if (column != placeholder && column < m_fieldColumns) {
            values.Put(f, m_browse.Cell(column, row)->GetText());
        }
    }
    // Put in last, so the leading values win over the cells, just as they do in RowKey.
    for (int k = 1; k <= int(m_leading.size()); ++k) {
        values.Put(m_keyFields[std::size_t(k)], m_leading.at(k - 1));
    }
    table->SaveListByKey(values, fieldCount, m_keyFields);
}

// Goes by the loaded keys: a row whose key was edited but not saved still blanks its stored
// record, and a newly typed row has none to blank. All rows are fetched and their keys gathered
// before the first record is blanked, so the reader is finished by then.
void TKeyedTableRows::DeleteAll()
{
    TDbfTb *table = Table();
    if (table == nullptr) {
        return;
    }
    m_browse.FetchAllRows();
    const int scratch = m_browse.ScratchRow();
    const int count = m_browse.ListRowCount();
    std::vector<TSltlArr> loaded;
    for (int n = 1; n <= count; ++n) {
        m_browse.ReadRow(n, scratch);
        TSltlArr key;
        if (RowKey(scratch, true, key)) {
            loaded.push_back(key);
        }
    }
    for (const TSltlArr &key : loaded) {
        table->BlankRecordsWithKey(key, m_keyFields);
    }
    m_browse.GridRow(scratch)->Clear();
    m_browse.ClearBuffers();
    m_browse.ClearVisibleRows();
}
