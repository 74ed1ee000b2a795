#pragma once

// TTableBrowseModel: what a table browse (TAlgTbl, windows/ui/table_browse.h)
// knows and does without a widget: the column definition and its maps
// between columns and table fields, the grid model with its visible rows,
// the two stack files that hold every other row of the list, the current
// cell, and the row movements behind scrolling, paging, jumping and
// inserting.
//
// Rows. Visible row r (1..VisibleRows) is grid row r; grid row 0 is the
// header, VisibleRows + 1 the footer and VisibleRows + 2 the scratch row used
// to read and write rows that are not on screen. Logical row n of the list
// (from 1) lies in the upper stack file for n <= UpperCount(), on screen for
// n <= UpperCount() + VisibleRows, and below that in the lower stack file,
// whose top record is the row just below the screen.
//
// Lazy lists. A browse over a large table gives the lower file a row source
// (TTblTmpFiles::SetLowerSource): rows are read only as they scroll into
// view. ListRowCount() counts the rows read so far; NothingBelow() asks the
// source for one more row before it answers, and JumpLastRow() and SaveAll
// work read the rest first (FetchAllRows).
//
// Columns. ColumnField[j] is the table field of column j (0 for a column
// without field; the last column, ColumnCount - 1, is a placeholder).
// FieldColumn[f] is the lowest column of field f, or the placeholder when the
// field is not in the grid; a field in two columns a < b has FieldColumn2 = b,
// in three columns a < b < c FieldColumn2 = c and FieldColumn3 = b.
//
// Cells. The model owns the cells of the scratch row. The window gives the
// cells of the other rows (its labels, which it owns) through the factory of
// CreateRows; without a factory the model makes plain text cells and owns
// them (the logic tests).
//
// Errors: the stack files raise ETblBufferError (browse_row_store.h); the
// model passes it on. Window thread only.

#include "core/globals.h"
#include "core/lists.h"
#include "core/tables/key_fields.h"
#include "windows/browse_row_store.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

// The two colour sets of the browses: the cells (background, text, lines,
// editable background) and the editors (background, text, two spare).
struct TBrowseColours {
    ColourQuad cells;
    ColourQuad editors;
    friend bool operator==(const TBrowseColours &, const TBrowseColours &) = default;
};
// [0] the normal set, [1] the alternative set; the main window may replace
// them at start-up.
extern std::array<TBrowseColours, 2> BrowseColourSets;
std::array<TBrowseColours, 2> DefaultBrowseColourSets();

class TTableBrowseModel {
public:
    TTableBrowseModel();
    virtual ~TTableBrowseModel();
    TTableBrowseModel(const TTableBrowseModel &) = delete;
    TTableBrowseModel &operator=(const TTableBrowseModel &) = delete;

    // ---- column definition ----
    // Stores the field of each column in order; answers their number, which
    // the caller stores in ColumnCount (the last one being the placeholder).
    int SetColumnFields(const std::vector<int> &fields);
    // The maps, the record values and the grid's columns from the table's
    // definition (item f of each list for field f): width from fieldWidth,
    // picture, editable unless the picture holds "-"; captions and hints
    // for the shown columns. Columns without field: width 10, picture "-".
    void MapColumns(int fieldCount, const std::function<int(int field)> &fieldWidth, const TStrList &captions,
                    const TStrList &descriptions, const TStrList &pictures);
    int PlaceholderColumn() const { return ColumnCount - 1; }
    bool IsFieldColumn(int column) const;
    // The columns of a field (one to three), lowest first.
    std::vector<int> ColumnsOfField(int field) const;

    QString GetColumnPicture(int column) const { return Grid.ColumnPicture(column); }
    void SetColumnPicture(int column, const QString &picture) { Grid.SetColumnPicture(column, picture); }
    int ColumnWidth(int column) const { return Grid.ColumnWidth(column); }
    bool ColumnEditable(int column) const;
    // Editable and the picture equals its upper-case form.
    bool ColumnUpperCase(int column) const;
    bool ColumnRightAligned(int column) const;
    // The pixel width of a column: (width + 1) character widths + 1, in "B"
    // widths for pictures beginning with "A" or "J", else in "K" widths; a
    // width factor above 0.005 scales it.
    int ColumnPixelWidth(int column, int charWidthA, int charWidthN) const;

    // ---- rows ----
    using TCellFactory = std::function<TTblCell *(int row, int column)>;
    // VisibleRows + 3 rows of ColumnCount cells each; the scratch row's cells
    // are the model's own.
    void CreateRows(const TCellFactory &factory = TCellFactory());
    // The stack files over the widths of columns 0..ColumnCount - 1.
    void CreateBufferFiles();
    TTblRegel *GridRow(int row) const { return Grid.Rows(row); }
    TTblCell *Cell(int column, int row) const { return Grid.Cells(row, column); }
    int ScratchRow() const { return VisibleRows + 2; }
    int FooterRow() const { return VisibleRows + 1; }
    int UpperCount() const;
    int LowerCount() const;
    // The rows of the list read so far.
    int ListRowCount() const { return UpperCount() + VisibleRows + LowerCount(); }

    // Logical row n into a grid row (normally the scratch row); an empty row
    // for a number outside the list.
    void ReadRow(int n, int target);
    // A grid row back to logical row n; nothing outside the list.
    void WriteRow(int n, int source);
    void ClearVisibleRows();
    // Pops a row of the lower file into each visible row.
    void FillVisibleRows();
    // Both files empty by their counts, the row source dropped.
    void ClearBuffers();
    // Reads every row the lower file's source still has.
    void FetchAllRows();

    // True when the lower file holds nothing (asking its source for one more
    // row) and every visible row from row 2 on is blank.
    bool NothingBelow();
    // One row: false (nothing moved) at the start or the end of the list.
    bool ScrollRowsUp();
    bool ScrollRowsDown();
    // A page with one row of overlap; false when nothing can move.
    bool PageRowsUp();
    bool PageRowsDown();
    // The first rows of the list, or the last row of the list as the only
    // visible row; false when the list is there already (nothing moved).
    bool JumpFirstRow();
    bool JumpLastRow();
    // An empty row at visible row `row`; the last visible row goes below.
    void InsertRowAt(int row);

    // ---- data ----
    int TableId = 0;
    int FieldCount = 0;
    int ShownColumns = 0;
    int FixedColumns = 0;
    int ColumnCount = 0;
    TIntList ColumnField;
    TIntList FieldColumn;
    TIntList FieldColumn2;
    TIntList FieldColumn3;
    TNumList ColumnWidthFactor;
    TStrList RecordValues;
    TStrList ColumnCaptions;
    TStrList ColumnHints;
    TKeyFields KeyFields{0};
    TSltlArr KeyValueArray;
    TSltlArr SelectionKeyValues;
    QString SaveQuestion = QStringLiteral("Wijzigingen");
    QString CellText;
    int ColourScheme = 0;
    int CurrentColumn = 0;
    int CurrentRow = 0;
    int VisibleRows = 0;
    bool MaySave = false;
    bool MayDelete = false;
    bool Modified = false;
    bool InsertMode = false;
    bool Shown = false;
    TMutTabel Grid;
    std::unique_ptr<TTblTmpFiles> BufferFiles;
    TBrowseColours Colours;
    // A spare counter for descendants.
    int Counter = 0;

private:
    TTblRegel &RowAt(int row) const;
    void MoveRowsDown(int first, int last, int by);
    void MoveRowsUp(int first, int last, int by);

    std::vector<std::unique_ptr<TTblCell>> m_ownCells;
};

// The long part of a column hint ("short|long"); the whole hint without "|".
QString LongHint(const QString &hint);
