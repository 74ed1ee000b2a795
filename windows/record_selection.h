#pragma once

// The logic of the record selection (TRcdSlr, and TRcdFSlr with a filter):
// the record search over one table in index order, ten rows at a time (on a
// window's own search rows: as many as it shows), with a
// mark per record kept in a selection table (TRcSlTb). Toggling a row writes
// its key into the selection table at once; "Alles" selects every listed
// record or clears the whole selection; the choice hands the selection table
// to the requester.
//
// The listing, positioning and scrolling are the record search's own
// (TSearchRows, windows/search_rows.h) with ten rows; the table's cursor
// stands on the record of row 1 between operations, so a table of any size
// opens and scrolls by reading the rows in view only.
//
// The selection table: a requester may pass its own (its earlier marks show
// again and stay after an Esc); otherwise one is made for the table and
// owned here until the requester takes it (TakeSelectionTable); a table still
// owned here is freed, files and all, when this goes.
//
// What the search window needs from the data dictionary is read by
// ReadSelectionDefinition: the table's "A   " record (caption, default index,
// rights key), its "F" records (field widths, type letters, column captions)
// and its "I" records (columns shown per index, index kind, rows wanted).
//
// Rows are numbered 1..RowCount(), operations that a window answers with a
// beep return false. Window thread only.

#include "core/lists.h"
#include "core/tables/key_fields.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <span>
#include <vector>

class QObject;
class TDbfTb;
class TRcSlTb;
class TSearchRows;

// One index of the search.
struct TSelectionIndex {
    std::vector<int> columns;  // the field numbers shown, left to right
    TKeyFields keyFields{0};   // the index's key parts
    int keyWidth = 0;          // the sum of the widths of the key fields
    QChar kind = QLatin1Char('A');  // "N": typed text is right-aligned to keyWidth
};

struct TSelectionDefinition {
    QString caption;                // the table's description
    int defaultIndexNr = 1;
    QString rightsLetter = QStringLiteral("W");
    int wantedRows = 0;
    std::vector<int> fieldWidths;   // by field number (item 0 unused), at least 1
    QString fieldTypes;             // by field number (character 0 unused)
    // By field number: the field holds numbers right-aligned in its width
    // (type "N", or a number picture "N" or "NN"), as the record windows
    // store them.
    std::vector<bool> numberFields;
    QStringList columnHeaders;      // by field number (item 0 unused)
    std::vector<TSelectionIndex> indexes;  // item 0 is index 1

    int FieldWidth(int field) const;
    QChar FieldType(int field) const;
    bool HoldsNumbers(int field) const;
    QString ColumnHeader(int field) const { return columnHeaders.value(field); }
};

// Reads the definition of the table (open, as the window opened it) from the
// data dictionary. False with the message of the search window ("Geen
// Bestands Definitie gevonden voor Bestand " ...) when it cannot be used.
bool ReadSelectionDefinition(TDbfTb &table, const QString &tableName, TSelectionDefinition &definition,
                             QString &message);

class TRecordSelectionRows {
public:
    static constexpr int kRowCount = 10;

    // `selection` may be none: then one is made for sourceTableId (ok false
    // when that fails). The table must be open; its index is left on the
    // index in use.
    TRecordSelectionRows(QObject *owner, TDbfTb &table, int sourceTableId, TRcSlTb *selection,
                         TSelectionDefinition definition, bool &ok);
    // On the rows of a record search over the table (the selection window's
    // own, filtered already when it filters); they must outlive this object.
    TRecordSelectionRows(QObject *owner, TSearchRows &rows, TDbfTb &table, int sourceTableId, TRcSlTb *selection,
                         bool &ok);
    ~TRecordSelectionRows();
    TRecordSelectionRows(const TRecordSelectionRows &) = delete;
    TRecordSelectionRows &operator=(const TRecordSelectionRows &) = delete;

    // Lists only records whose field `filterField`, padded, equals the
    // (padded) value, on the indexes that start with that field (which then
    // is not shown). Call before Start.
    void SetFilter(const QString &filterValue, int filterField);

    // The opening position: on the keys when they are not blank, else on the
    // start text, else at the first record; the window then stays on
    // `indexNr`. startAtEnd: the last record instead of the first, and the
    // records before the start record fill the rows above it. When row 1
    // shows a selected record, the record above it comes into view.
    void Start(int indexNr, const QString &startText, std::span<const QString> keyValues, bool startAtEnd = false);

    // Ten rows, or the rows of the search it sits on.
    int RowCount() const;
    int FilledRows() const;
    int CurrentRow() const;
    bool SetCurrentRow(int row);
    int IndexNr() const;
    int FirstIndexNr() const;
    int LastIndexNr() const;
    // The field numbers shown for the index in use.
    const std::vector<int> &CurrentColumns() const;
    const TSelectionDefinition &Definition() const;
    QString Caption() const { return QStringLiteral("Selecteer ") + Definition().caption; }

    QStringList RowTexts(int row) const;
    bool Marked(int row) const;
    bool HoldsRecord(int row) const;

    // Positioning and scrolling of the record search.
    void SearchTypedText(const QString &text);
    bool LineScroll(int direction);  // 1 up, 2 down
    bool PageScroll(int direction);
    bool GoToFirstPage();
    bool GoToLastPage();
    bool SwitchIndex(int direction);  // 1 the index before, 2 the one after
    void RefreshRows();
    // Links a lookup table (open, the caller's) as the record search does
    // (TSearchRows::LinkTable): its columns join the indexes' columns.
    void LinkTable(TDbfTb &linked, const QString &linkedTableName, const TKeyFields &linkKeyFields);

    // Toggles the current row's record (false, nothing changed, on an empty row).
    bool ToggleCurrent();
    // Clears the whole selection when it holds any key, else selects every
    // listed record in index order; then the first page, row 1 current.
    void ToggleAll();
    // Shift+click on a row: the run of rows with the clicked row's mark takes
    // over the mark of its neighbour above (or, when none differs above, of
    // the one below); only the clicked row when all rows agree.
    void ToggleRun(int row);

    // Before the record window opens on the current row: its first-index
    // key values (9, blank for a new record when kind is 1 and the row is
    // empty); none for another kind on an empty row.
    std::optional<QStringList> PrepareEdit(quint16 kind);
    // The record window saved (key values of the record) or deleted (blank
    // values): the list starts on the saved record, or where it was.
    void EditWindowDone(std::span<const QString> keyValues);

    TRcSlTb &SelectionTable() const { return *m_selection; }
    bool OwnsTable() const { return m_ownedSelection != nullptr; }
    // Hands the table made here to the requester; none when the requester
    // passed its own table in.
    std::unique_ptr<TRcSlTb> TakeSelectionTable();

    // The marks of the rows in view, from the selection table (after the
    // search rows moved on their own).
    void UpdateMarks();

private:
    void MakeSelectionTable(QObject *owner, int sourceTableId, bool &ok);
    std::vector<QString> SelectionKeyOfCurrent() const;

    TDbfTb &m_table;
    std::unique_ptr<TRcSlTb> m_ownedSelection;
    TRcSlTb *m_selection = nullptr;
    // The record search's rows: listing, positioning and scrolling are
    // theirs; this class adds the marks.
    std::unique_ptr<TSearchRows> m_ownedRows;
    TSearchRows *m_rows = nullptr;
    std::vector<bool> m_marks;
    bool m_filtered = false;
    QString m_filterValue;
    int m_filterField = 0;
};
