#pragma once

// The logic of the record search window (TRcdZkr, windows/ui/search_worker.h):
// one dBASE table listed in the order of one of its indexes, RowCount() rows
// at a time, positioned on the nearest key as the user types.
//
// The table's cursor stands on the record of row 1 between operations, and
// every operation reads only the rows in view (at most kMaxRowCount records,
// plus a few steps), so a table of any size opens and scrolls as fast as a
// small one.
//
// A record is in use when the first index's key fields are not all blank
// (blank, deleted records sort first and are skipped); with a filter it must
// also hold the filter value in the filter field. Only records in use are
// shown, always from row 1 down.
//
// The filter (TRcdFZkr and the lower part of a two-part window) narrows the
// indexes to those whose column list starts with the filter field, hides
// that column, and cuts typed text into the key parts after it. A filter on
// a field that leads no index (the products offered, field 39 "J") keeps
// every index and walks the one in use, passing over the records of other
// values; it reads only as far as the rows in view need, so a large table
// still opens and scrolls a page at a time.
//
// A number typed on an index whose first typed key field holds numbers
// right-aligned (a number picture) is sought as that field stores it:
// right-aligned in the field's width. An index the dictionary marks "N"
// right-aligns it to the whole key width instead.
//
// A linked lookup table adds columns: an index's column list in the data
// dictionary names field F of the linked table as 1000 + F. The linked
// record is found by the link key fields of the listed record, never
// written: a code without a linked record shows blank linked columns.
//
// Rows are numbered 1..RowCount(). Operations that the window answers with
// a beep return false. Window thread only; the table belongs to the caller
// and must outlive this object.

#include "core/tables/key_fields.h"
#include "windows/record_selection.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <span>
#include <vector>

class TDbfTb;

// What the search window reads from the data dictionary beyond what the
// record selection reads: the edit and delete kinds of the table record and
// the fields of the extra detail line (DELBLK of the second index record).
struct TSearchDefinition : TSelectionDefinition {
    quint16 editKind = 0;
    quint16 deleteKind = 0;
    std::vector<int> extraLineFields;
    // The table's own field count (the dictionary's field records); virtual
    // field numbers of linked columns come after it.
    int fieldCount = 0;
};

// Reads the definition of the open table; false with the window's message
// ("Geen Bestands Definitie gevonden voor Bestand " ...) when it cannot be
// used.
bool ReadSearchDefinition(TDbfTb &table, const QString &tableName, TSearchDefinition &definition, QString &message);

// The number of rows: defaultRows (9 for a search, 10 for a filtered
// selection), or the rows the dictionary asks for when that is more than 2
// and less than 80% of the screen's rows; never above 59.
int SearchRowCount(int wantedRows, int screenHeight, int rowHeight, int defaultRows = 9);

// The pixel width of a column of w characters: (w + 1 + 1/w) letters.
int SearchColumnPixels(int widthInCharacters, int letterWidth);

class TSearchRows {
public:
    static constexpr int kMaxRowCount = 59;
    // The filter value of a lower partner that has no upper row to follow.
    static QString NoPartnerValue() { return QStringLiteral("z"); }

    TSearchRows(TDbfTb &table, TSearchDefinition definition, int rowCount);
    TSearchRows(const TSearchRows &) = delete;
    TSearchRows &operator=(const TSearchRows &) = delete;

    // Lists only records whose field filterField, padded to its width, holds
    // filterValue (given padded). Narrows the indexes; call before Start.
    void SetFilter(const QString &filterValue, int filterField, int requestedIndex);
    bool Filtered() const { return m_filtered; }
    const QString &FilterValue() const { return m_filterValue; }
    int FilterField() const { return m_filterField; }
    // A new filter value (a two-part window's upper row moved); then the
    // caller searches its typed text again.
    void SetFilterValue(const QString &filterValue) { m_filterValue = filterValue; }
    // A filter over a range instead of one value (the date-range selection):
    // `test`, asked with the table standing on a record, decides whether the
    // record is in use in place of the one-value test; the list still starts
    // at the filter value and its end is sought at lastLeadingValue. The
    // test must outlive this object. Call before Start.
    void SetRecordTest(std::function<bool()> test, const QString &lastLeadingValue);

    // The opening position: on the record with the first-index key values
    // when they are not blank, else (blank start text) at the first record of
    // the default index, else on the start text in the first index of its
    // kind (number or text). With startAtEnd the list ends on the start
    // record (or the last record) instead of beginning there.
    void Start(int indexNr, const QString &startText, std::span<const QString> keyValues, bool startAtEnd);

    // Links a lookup table (open, the caller's): its first index is searched
    // with the values of linkKeyFields of each listed record. Columns named
    // 1000 + F get virtual field numbers above the table's own fields, with
    // F's width and F's column caption in the dictionary of linkedTableName.
    // Refills the rows.
    void LinkTable(TDbfTb &linked, const QString &linkedTableName, const TKeyFields &linkKeyFields);
    bool Linked() const { return m_linked != nullptr; }

    // ---- what the window shows ----
    int RowCount() const { return m_rowCount; }
    int FilledRows() const { return m_filledRows; }
    int CurrentRow() const { return m_currentRow; }
    bool SetCurrentRow(int row);
    bool HoldsRecord(int row) const { return row >= 1 && row <= m_filledRows; }
    QStringList RowTexts(int row) const;
    int IndexNr() const { return m_indexNr; }
    int FirstIndexNr() const { return m_firstIndexNr; }
    int LastIndexNr() const { return m_lastIndexNr; }
    int IndexCount() const { return int(m_definition.indexes.size()); }
    // The field numbers shown for the index in use; the reference stays
    // valid for the life of this object (it changes its target only through
    // SwitchIndex, which the caller follows with CurrentColumns again).
    const std::vector<int> &CurrentColumns() const;
    // Field numbers are real (1..fieldCount) or virtual (linked columns).
    int FieldWidth(int field) const { return m_definition.FieldWidth(field); }
    QChar FieldType(int field) const { return m_definition.FieldType(field); }
    QString ColumnHeader(int field) const { return m_definition.ColumnHeader(field); }
    const TSearchDefinition &Definition() const { return m_definition; }
    // The highest field number in use (real or virtual).
    int LastFieldNumber() const { return m_nextVirtualField - 1; }
    // The extra line's texts for a row: empty for a row without a record.
    QStringList ExtraLineTexts(int row) const;
    // The concatenated, padded, upper-cased values of keyFields of a row's
    // record; none for a row without a record.
    std::optional<QString> RowKeyText(int row, const TKeyFields &keyFields) const;

    // ---- what the user does ----
    // The search box's text (upper case); numeric indexes right-align it to
    // the key width.
    void SearchTypedText(const QString &typed);
    // SearchTypedText with a text of the caller's; nothing for a blank one.
    void SeekText(const QString &text);
    bool LineScroll(int direction);  // 1 up, 2 down
    bool PageScroll(int direction);  // 1 up, 2 down
    bool GoToFirstPage();            // Home
    bool GoToLastPage();             // End: the last record alone in row 1
    bool SwitchIndex(int direction); // 1 the index before, 2 the one after
    // Shows the index (within FirstIndexNr..LastIndexNr) from the current
    // row's record on, in row 1; false for an index out of that range.
    bool ShowIndex(int indexNr);
    void Refill() { FillRows(); }
    // The first page, row 1 current.
    void GoToFirstPageAlways();

    // ---- for the windows built on these rows (the record selection) ----
    // Runs `visit` with the table standing on the record of each filled row,
    // top to bottom; the cursor is back on row 1 afterwards.
    void ForEachRowRecord(const std::function<void(int row)> &visit);
    // Runs `visit` with the table on the record of the row; false for a row
    // without a record.
    bool WithRowRecord(int row, const std::function<void()> &visit);
    // Runs `visit` on every listed record in the order of the index in use
    // from the first on, while it returns true. The rows are not refilled:
    // the caller positions afterwards (GoToFirstPageAlways).
    void ForEachListedRecord(const std::function<bool()> &visit);

    struct Choice {
        QString keyText;                // the first index's key fields, padded, concatenated
        std::vector<QString> chosenKey; // the same parts one by one
        QString fieldText;              // the return field, padded; empty for none
    };
    // The current row's record: the table is left standing on it. None on a
    // row without a record.
    std::optional<Choice> Choose(int returnFieldNr);

    // The edit window on the current row: the first-index key of its record
    // (9 values), or 9 empty values for a new record when kind is 1 on a row
    // without a record; none (a beep) otherwise. Remembers the position to
    // return to.
    std::optional<QStringList> PrepareEdit(quint16 kind);
    // The edit window saved (key values of the record) or deleted (blank
    // values): the list starts on the saved record, or where it was.
    void EditWindowDone(std::span<const QString> keyValues);
    // Positions on the record with the first-index key values when it exists
    // and is in use (true); otherwise stays, or goes to the last (direction
    // not 0) or first page when its record is no longer in use.
    bool GoToKeyValues(std::span<const QString> keyValues, int direction);

private:
    struct Row {
        QStringList texts;
    };

    bool RecordInUse() const;
    // The index in use begins with the filter field: the filter value's
    // records lie together and are sought as the key's first part.
    bool FilterLeadsIndex() const;
    // A filter that the index in use does not lead: the rows walk it.
    bool Walking() const;
    // A record in use that the walk passes over (another filter value).
    bool PassedOver() const;
    // One record on in the list's order (over the records a walk passes
    // over): false, the cursor back where it was, when there is none.
    bool StepForward();
    bool StepBack();
    // A walk that stands on a record it passes over moves on to the next
    // listed record, or back to the last one when none follows.
    void WalkToListed();
    // The typed text as the first typed key field stores it: a number on a
    // field of numbers, right-aligned in its width.
    QString AlignedNumber(const QString &text) const;
    void GoToFirst();
    void GoToLast();
    void SeekKeyText(const QString &text);
    void SelectIndex(int indexNr);
    void FillBackwards();
    void FillRows();
    void FillRow(Row &row);
    QString FieldText(int field) const;
    int MoveBy(int count);
    const TSelectionIndex &CurrentIndex() const;
    std::vector<QString> KeyValuesOfCurrent(const TKeyFields &keyFields) const;
    void ApplyFilterToIndexes(int requested);

    TDbfTb &m_table;
    TSearchDefinition m_definition;
    int m_rowCount;
    std::vector<Row> m_rows;
    int m_filledRows = 0;
    int m_currentRow = 1;
    int m_indexNr = 1;
    int m_firstIndexNr = 1;
    int m_lastIndexNr = 1;
    bool m_filtered = false;
    QString m_filterValue;
    int m_filterField = 0;
    std::function<bool()> m_recordTest;
    QString m_lastLeadingValue;
    // Linked lookup table.
    TDbfTb *m_linked = nullptr;
    TKeyFields m_linkKeyFields{0};
    std::vector<int> m_linkedFieldNr;  // by virtual field number; 0 for a real field
    int m_nextVirtualField = 1;
    // The position to return to while an edit window is open.
    std::vector<QString> m_rowKey;
};
