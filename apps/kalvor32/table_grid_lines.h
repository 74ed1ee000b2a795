#pragma once

// The free-field table grid without its widgets: what Kalvor32's grid over a
// dBASE table of any structure knows and does.
//
//   - TIxgg / TIndgeg: the index information of the open table, from the
//     data dictionary's index records and the table's own tags.
//   - Edit pictures: which characters a cell takes, its alignment and case.
//   - TFreeGridLines: the columns (from the dictionary), the VisibleRows
//     lines of cell texts, the current cell, and every move through the
//     table. Only VisibleRows records are read at a time: a line knows the
//     record number it was read from, so a line's record is found again by
//     number, which keeps the position in the selected index.
//
// Storing a finished cell is the descendant's LeaveCell (the record browser);
// the base only moves on. Every move stores the cell first and stays where it
// is, with a beep, when that is refused. Index switching does the same: a
// typed change is stored before the lines are read again, never dropped.
//
// Beeps are counted (BeepCount) and passed to OnBeep, so that the window can
// sound them and the tests can count them. Messages go through the table
// layer's messages. Window thread only.

#include "core/lists.h"
#include "core/tables/key_fields.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TDbfTb;

// What the grid knows of one index of the open table.
struct TIxgg {
    TKeyFields KeyFields { 0 };
    // The column order while this index is current: its listed fields, then
    // every other field in table order.
    std::vector<int> FieldOrder;
    // "N" when the index record's key type begins with "N", else "A".
    QChar IndexKind = QLatin1Char('A');
    QString IndexText;
    int KeyWidth = 0;
};

// The indexes of the open table in the order of the dictionary's index
// records.
class TIndgeg {
public:
    // Fails (false, after the table layer's error box) when the dictionary
    // has no table record, or its index records do not match the table's.
    bool Load(const QString &tableName, TDbfTb &table);
    bool Load(int tableId, TDbfTb &table);
    int Count() const { return int(m_items.size()); }
    // 0-based.
    const TIxgg &Item(int i) const { return *m_items.at(std::size_t(i)); }
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TIxgg>> m_items;
};

// ---- edit pictures ----
// Letters 2 onward of a field's SRTVELDOFI with blanks removed, at most 3.
QString EditPictureOfKind(const QString &srtVeldOfi);
// "-" and "N-" columns take no input.
bool PictureReadOnly(const QString &picture);
// Whether a typed character fits the picture ("N": digits, blank, "." and
// "-"; "NN": digits; "J": J or N in either case; anything else any).
bool PictureAcceptsChar(const QString &picture, QChar c);
// "A", "J" and "N" cells are edited in upper case.
bool PictureUpperCase(const QString &picture);
bool PictureRightAligned(const QString &picture);
// The pixel width of a column: (characters + 1) x the measuring letter's
// width + 1 ("B" for "A" and "J" pictures, else "K").
int PicturePixelWidth(const QString &picture, int characters, int widthB, int widthK);

// The grid's columns, lines and moves over one open table.
class TFreeGridLines {
public:
    TFreeGridLines();
    virtual ~TFreeGridLines();
    TFreeGridLines(const TFreeGridLines &) = delete;
    TFreeGridLines &operator=(const TFreeGridLines &) = delete;

    // The table the grid shows (owned by the caller's table list).
    void SetTable(TDbfTb *table) { m_table = table; }
    TDbfTb *Table() const { return m_table; }

    // ---- columns ----
    // The descendant fills ColumnField, ShownColumns, ColumnCount and
    // FrozenColumns and calls LoadColumns. The base does nothing.
    virtual bool DefineColumns() { return true; }
    // Widths, pictures, captions and hints from the dictionary; false after
    // the layer's message when the table has no field records (or, wanting
    // an index, no index record).
    bool LoadColumns(const QString &tableName, bool wantIndex);
    bool LoadColumns(int tableId, bool wantIndex);
    bool ColumnReadOnly(int column) const { return PictureReadOnly(ColumnPicture.value(column)); }
    // The displayed characters of a column (dictionary width, or
    // ColumnWidth for a column without field).
    int ColumnCharacters(int column) const;

    // ---- lines ----
    // Rows 0 (captions) to VisibleRows + 2 (work row).
    void CreateRows();
    QString CellText(int column, int row) const; // padded to the column width
    QString StoredText(int column, int row) const; // as stored (no trailing blanks)
    void SetCellText(int column, int row, const QString &text);
    void ClearLine(int row);
    // Reads the current record into a line (shown fields as text, hidden
    // key columns upper-cased).
    void LoadLine(int row);
    // Fills the lines from the current record; the table is left on the first
    // shown record.
    void FillFromCurrent();
    // The record number of a loaded line (0 for a line without record).
    std::uint32_t LineRecNo(int row) const;
    // Puts the table on a loaded line's record; false for another line.
    bool GoToLine(int row);
    // Back to the first shown record (nothing for an empty grid).
    void GoToTop();

    // ---- storing and moving ----
    // Commits the cell; the base remembers nothing but returns the next cell
    // (next column, after the last shown one column 0 of the next line).
    virtual bool LeaveCell(int column, int row, int &nextColumn, int &nextRow);
    // LeaveCell on the current cell without moving; false when refused.
    bool StoreCurrentCell();
    bool LineUp();
    bool LineDown();
    bool PageUp();
    bool PageDown();
    bool GoFirst();
    bool GoLast();
    bool ColumnLeft();
    bool ColumnRight();
    // Enter: store, then the next cell; past the last line one line down.
    bool EnterPressed();
    // Ctrl+Enter under an index: the lines from the current one move down
    // and the current line is emptied for a new record (beep without index).
    bool OpenLineForNewRecord();
    // Makes a cell current after storing the one that was; false when refused.
    bool MoveTo(int column, int row);
    // Searches the current index for a typed text (needs an index, else beep).
    bool Search(const QString &text);
    // "Vorige Index" (-1) and "Volgende Index" (+1); the cell is stored
    // before the lines are read again.
    bool SwitchIndex(int step);
    // Whether the typed character may go into the current cell at the caret.
    bool AcceptChar(QChar c, int caret);

    // ---- the index ----
    // The selected index in the table (CurrentIndex; 0 record order).
    void SelectCurrentIndex();
    const TIxgg *CurrentIndexInfo() const;

    // ---- beeps ----
    void Beep();
    int BeepCount = 0;
    std::function<void()> OnBeep;

    // ---- data ----
    int TableId = 0;
    // The table's name when the grid opened. A slot id (DBVDB) is given to
    // the next table chosen, so the grid's own definitions are read by this
    // name, never by the id's name of the moment.
    QString TableName;
    int DictFieldCount = 0;
    int ShownColumns = 0;
    int ColumnCount = 0;
    int FrozenColumns = 1;
    std::vector<int> ColumnField;
    std::vector<int> ColumnWidth;
    QStringList ColumnPicture;
    QStringList ColumnCaption;
    QStringList ColumnHint;
    std::vector<int> FieldColumn; // index = field number
    std::vector<int> FieldDisplayWidth; // index = field number
    int CurrentColumn = 0;
    int CurrentRow = 1;
    int LoadedRows = 0;
    int VisibleRows = 19;
    bool InsertMode = false;
    bool Changed = false;
    int CurrentIndex = 0;
    std::unique_ptr<TIndgeg> Indexes;
    QStringList TopKey;
    QStringList SearchKey;

    // The window's hooks: the lines were read again (redraw), the columns
    // were defined again after an index switch (lay out again).
    std::function<void()> OnLinesChanged;
    std::function<void()> OnColumnsRedefined;

protected:
    // A line now shows the record with this number (a record just made).
    void SetLineRecord(int row, std::uint32_t recno);
    void LinesChanged()
    {
        if (OnLinesChanged)
            OnLinesChanged();
    }
    void ColumnsRedefined()
    {
        if (OnColumnsRedefined)
            OnColumnsRedefined();
    }

private:
    void ShiftLinesDown();
    void ShiftLinesUp();
    bool EnsureStored();

    TDbfTb *m_table = nullptr;
    std::vector<QStringList> m_lines;
    std::vector<std::uint32_t> m_lineRecNo;
};
