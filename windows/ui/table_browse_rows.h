#pragma once

// TKeyedTableRows: the plain-table work of a browse (TTableBrowse, and the
// detail browses embedded in record windows): columns over chosen fields,
// the rows of one key range read as they scroll into view, and saving by
// key.
//
// Columns: the chosen fields, then a hidden copy of each key field that
// keeps the key as it was loaded, then the placeholder. Rows: the records
// of index 1 whose first key parts equal the leading values, in key order,
// read from a cursor of the browse's own on the same table, so nothing the
// browse does to its table moves the reading (and 500,000 records open as
// fast as 500: only the rows in view are read).
//
// Saving: the leading key parts come from the leading values, the others
// from the row. A row with a key is written over the record with that key
// (fields outside the grid keep their stored values) or into a free record;
// a record whose row was emptied or got another key is blanked first (the
// table layer's delete). Afterwards the hidden copies hold the keys written.
//
// Errors of the table layer while reading end the list after a message;
// while saving they reach the caller (TAlgTbl::Save reports them). Window
// thread only.

#include "core/lists.h"
#include "core/tables/key_fields.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TAlgTbl;
class TDbfTb;
class TTblTmpFiles;

class TKeyedTableRows {
public:
    TKeyedTableRows(TAlgTbl &browse, int tableId);
    ~TKeyedTableRows();
    TKeyedTableRows(const TKeyedTableRows &) = delete;
    TKeyedTableRows &operator=(const TKeyedTableRows &) = delete;

    // The column definition: SetColumnFields, ShownColumns, FixedColumns and
    // InitTblArrays of the browse. No fields: every field of the table.
    bool DefineColumns(const std::vector<int> &fields, int fixedColumns);
    // Empties the list and reads it again for the leading key values. With
    // lockItem and leading values it first takes the lock item
    // "<table>:<values>"; false when another window holds it.
    bool Load(const QStringList &leading, bool lockItem);
    // The rows of the same leading values read and shown again from the
    // first row, as a save that wrote them by other means left them; the
    // lock is not taken again.
    bool Reload();
    // The browse's SaveAll, SaveRow and DeleteAll.
    bool SaveAll();
    void SaveRow(int row, int fieldCount);
    void DeleteAll();

    TDbfTb *Table() const;
    const TKeyFields &KeyFields() const { return m_keyFields; }
    const QStringList &Leading() const { return m_leading; }
    // The hidden column that holds key part k (from 1) as loaded.
    int LoadedColumn(int part) const;
    // The key of a grid row: as typed (leading parts from the leading
    // values) or as loaded; false when it is blank.
    bool RowKey(int row, bool loaded, TSltlArr &key) const;
    // True when the row stands for a record: its own key parts are filled
    // (or, for a key of leading parts only, any shown cell is).
    bool RowIsRecord(int row) const;

    TStrList Descriptions;
    TStrList Pictures;

private:
    bool NextRecord(TTblTmpFiles &files);
    bool LeadingMatches(const TSltlArr &key) const;
    void SetLoadedKey(int row, const TSltlArr *key);

    TAlgTbl &m_browse;
    int m_tableId = 0;
    TKeyFields m_keyFields{0};
    std::vector<int> m_loadedColumns;
    // The columns of the fields asked for; a descendant may hide some of
    // them (ShownColumns), they are still written with the row.
    int m_fieldColumns = 0;
    QStringList m_leading;
    std::unique_ptr<TDbfTb> m_reader;
    bool m_readFailed = false;
};
