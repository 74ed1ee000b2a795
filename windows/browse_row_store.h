#pragma once

// The row store under every table browse: the cells, rows and columns of the
// grid model (TMutTabel) and the two stack files (TTblTmpFiles) that hold
// every row of the list that is not on screen.
//
// A browse keeps only its visible rows as cells. The rows above them lie in
// the upper stack file, the rows below them in the lower one, each as a
// fixed-length record; scrolling moves rows between a stack file and the
// visible rows, so a browse costs the same whether its list holds 50 rows or
// 500,000.
//
// Record layout. A record holds every column of the browse in column order
// (hidden columns and the trailing placeholder column included): column i
// takes its width in characters at ColumnOffset(i), followed by CR LF. Text
// cells are left-aligned with trailing blanks, cells whose picture begins with
// "N" right-aligned with leading blanks, a longer text cut to the width.
// RecordLength() = the sum of width + 2 and may not exceed 2,000 characters.
// Record k (from 0) of a file starts at character k × RecordLength(); the file
// holds each character as one 16-bit unit, so every text a cell can hold
// survives the round trip (the files are private to this program and never
// read by anyone else). Each file is a stack: its count says how many records
// from the start are valid; records behind the count are stale. A record of
// blanks only is never pushed, so empty rows close up when they scroll out.
//
// Loading. A browse either pushes its records onto the lower file before it
// shows them (last record first, so the first record lies on top), or gives
// the lower file a row source (SetLowerSource): the source is asked for the
// next record only when a row is popped from the empty lower file, so opening
// a browse over a large table reads the rows in view and no more. Rows the
// source has not given yet lie, in list order, below the deepest record of
// the lower file; FetchRest() reads them all when the browse needs the whole
// list (its end, its total, saving every row).
//
// Files: two unique files in the temporary folder (GetTempDirectory), named
// "TTP????.tmp" (upper) and "TBT????.tmp" (lower), made by the constructor and
// deleted by the destructor, also when the constructor fails half-way or the
// browse leaves by an exception.
//
// Cells: TTblCell is the logic side of one cell; the browse window's label
// (TTblLabel) derives from it and owns the text it paints. Rows and the grid
// model refer to cells and never free them; the window that made the cells
// frees them. Window thread only.

#include "core/colour.h"
#include "core/lists.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class TDbfTb;
class TTblRegel;

// Raised when the columns do not fit a buffer record (2,000 characters):
// "Fout: Bufferruimte top/bot-tempbestanden onvoldoende groot.", and when a
// stack file cannot be made, written or read.
class ETblBufferError : public std::runtime_error {
public:
    explicit ETblBufferError(const QString &message);
    QString Message() const { return m_message; }

private:
    QString m_message;
};

// The text of a cell as a buffer record holds it: for a picture beginning
// with "N" without its leading and trailing blanks and padded on the left,
// otherwise padded on the right; cut to the width when longer.
QString PaddedCellText(const QString &text, const QString &picture, int width);

// One cell of the grid.
class TTblCell {
public:
    TTblCell() = default;
    virtual ~TTblCell() = default;
    TTblCell(const TTblCell &) = delete;
    TTblCell &operator=(const TTblCell &) = delete;

    virtual QString Text() const = 0;
    virtual void SetText(const QString &text) = 0;
    // Called when the row's colours changed; a window cell repaints itself.
    virtual void Repaint() { }

    // The text padded to Width as in a buffer record.
    QString GetText() const { return PaddedCellText(Text(), Picture, Width); }

    bool LeftLine = true;   // data cells draw a line at their left edge
    bool FooterRow = false; // the cell lies in the row below the last visible row
    bool LastColumn = false;
    bool Editable = false;
    bool UpperCase = false; // editable and the picture is all upper case
    TTblRegel *Colours = nullptr; // the row whose colours the cell paints in
    QString Picture;        // at most 4 characters
    int Column = 0;         // from 0
    int Row = 0;            // 0 is the header row
    int Width = 0;          // in characters
};

// The text without its trailing blanks.
void SetCellText(TTblCell &cell, const QString &text);
// The cell's text read as a number (TextToFloat).
double GetCellNumber(const TTblCell &cell);

// A cell that only holds its text: the scratch row's cells and tests.
class TTblTextCell : public TTblCell {
public:
    QString Text() const override { return m_text; }
    void SetText(const QString &text) override { m_text = text; }

private:
    QString m_text;
};

// One row: its cells in column order and its four colours.
class TTblRegel {
public:
    TTblRegel() = default;
    virtual ~TTblRegel() = default;
    TTblRegel(const TTblRegel &) = delete;
    TTblRegel &operator=(const TTblRegel &) = delete;

    void AddCell(TTblCell *cell);
    int CellCount() const { return static_cast<int>(m_cells.size()); }
    // None for an index outside the row.
    TTblCell *Cells(int index) const;
    void RemoveCells();

    // Cell i takes the text of the other row's cell i, for every i below both
    // counts; a cell that fails is skipped. Then ApplyColours.
    virtual void CopyFrom(const TTblRegel &other);
    // Cell i takes text i without its trailing blanks, or the empty text when
    // the list is shorter. Then ApplyColours.
    virtual void SetTexts(const QStringList &texts);
    // Every cell empty, then ApplyColours. A descendant may empty only some.
    virtual void Clear();
    // Asks OnColour for the row's colours and repaints cells 0 to
    // LastShownColumn when any of the four changed.
    virtual void ApplyColours();

    // Every cell's padded text (TTblCell::GetText), in column order.
    const QStringList &GetTexts();
    // True when every cell is empty or blank; false when a cell cannot be read.
    bool IsBlank() const;

    std::function<void(TTblRegel &)> OnColour;
    TColor CellColour = 0;
    TColor TextColour = 0;
    TColor LineColour = 0;
    TColor EditableColour = 0;
    int LastShownColumn = 0;

private:
    std::vector<TTblCell *> m_cells;
    QStringList m_texts;
};

// The small button a column may carry (a search button in the cell); the
// window supplies it.
class TTblColumnButton {
public:
    virtual ~TTblColumnButton() = default;
    virtual void SetBounds(int left, int top, int height, int width) = 0;
    // Moves the button to that top, brings it to the front and shows it.
    virtual void ShowAt(int top) = 0;
    virtual void Hide() = 0;
};

// One column.
class TTblKolom {
public:
    void SetButtonBounds(int left, int top, int height, int width);
    void ShowButtonAt(int top);
    void HideButton();

    TTblColumnButton *Button = nullptr; // not owned; none for most columns
    bool Editable = true;
    QString Picture = QStringLiteral("a");
    int Width = 1;
};

// The grid model of a browse with N visible rows: N + 3 rows (row 0 the
// header, 1..N the visible rows, N + 1 the footer, N + 2 a scratch row for
// rows off screen) and the columns. Owns its rows and columns.
class TMutTabel {
public:
    TMutTabel() = default;
    TMutTabel(const TMutTabel &) = delete;
    TMutTabel &operator=(const TMutTabel &) = delete;

    int AddRow(std::unique_ptr<TTblRegel> row);
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    // None outside the list.
    TTblRegel *Rows(int index) const;
    // None when the row or the cell does not exist.
    TTblCell *Cells(int row, int column) const;

    int AddColumn(std::unique_ptr<TTblKolom> column);
    int ColumnCount() const { return static_cast<int>(m_columns.size()); }
    // Creates empty columns up to the index; none for a negative index.
    TTblKolom *Columns(int index);

    // Defaults for a column that does not exist: editable, picture "a", width 1.
    bool ColumnEditable(int index) const;
    void SetColumnEditable(int index, bool editable);
    QString ColumnPicture(int index) const;
    // Keeps the first 4 characters.
    void SetColumnPicture(int index, const QString &picture);
    int ColumnWidth(int index) const;
    void SetColumnWidth(int index, int width);

    void Clear();

private:
    const TTblKolom *Existing(int index) const;

    std::vector<std::unique_ptr<TTblRegel>> m_rows;
    std::vector<std::unique_ptr<TTblKolom>> m_columns;
};

// The two stack files. File 0 (kUpperFile) holds the rows above the visible
// rows, file 1 (kLowerFile) those below them.
class TTblTmpFiles {
public:
    static constexpr int kUpperFile = 0;
    static constexpr int kLowerFile = 1;
    static constexpr int kMaxRecordLength = 2000;

    // Fills the work record with the next row of the list (ClearBuffer,
    // FillBufferFromRecord, SetBufferColumn) and returns true, or returns
    // false when the list has no more rows.
    using RowSource = std::function<bool(TTblTmpFiles &)>;

    // widths: the width of each of the first `count` columns. Raises
    // ETblBufferError when a record would exceed 2,000 characters or the
    // files cannot be made; nothing stays behind then.
    TTblTmpFiles(const TIntList &widths, int count);
    virtual ~TTblTmpFiles();
    TTblTmpFiles(const TTblTmpFiles &) = delete;
    TTblTmpFiles &operator=(const TTblTmpFiles &) = delete;

    int RecordLength() const { return m_recordLength; }
    int ColumnCount() const { return m_columnOffsets.Count(); }
    int ColumnOffset(int column) const { return m_columnOffsets.Get(column); }
    const QString &BlankRecord() const { return m_blankRecord; }
    const QString &WorkRecord() const { return m_workRecord; }
    const QString &UpperFileName() const { return m_files[kUpperFile].name; }
    const QString &LowerFileName() const { return m_files[kLowerFile].name; }
    int UpperCount() const { return m_files[kUpperFile].count; }
    int LowerCount() const { return m_files[kLowerFile].count; }
    int Count(int file) const { return Stack(file).count; }
    // Empties both files by their counts (the files keep their size), and
    // drops the row source.
    void ClearCounts();

    // Pushes the row's record; 0 when nothing was written (a blank row).
    virtual int Push(int file, TTblRegel &row);
    // Pops the top record into the row; an empty file gives an empty row
    // (the lower file first asks its row source).
    virtual void Pop(int file, TTblRegel &row);
    // Writes the row as record `number` (from 0) without changing the count.
    // A blank row is written too: it replaces what the record held.
    void WriteRecordAt(int file, int number, TTblRegel &row);
    // `number` counts from 1; 0 or less gives the blank record. A number
    // beyond the count reads what the record holds (stale or blank).
    void ReadRecordAt(int file, int number, TTblRegel &row);
    // Moves every record of the other file onto this one, the other file's top
    // record first, so that popping this file gives the rows in list order.
    // The caller shows the hourglass meanwhile.
    void MoveAll(int file);

    void ClearBuffer();
    // ClearBuffer, then for each column 0..lastColumn whose field in
    // columnFields (by column) is above 0 that field's padded text.
    void FillBufferFromRecord(const TDbfTb &table, const TIntList &columnFields, int lastColumn);
    // Puts the text into the column's slot, at most the column's width.
    void SetBufferColumn(int column, const QString &text);
    // Pushes the work record; 0 when nothing was written (a blank record).
    int PushBuffer(int file);

    // The rows that follow the deepest lower record; asked one at a time by
    // Pop on the empty lower file. Empty to have none.
    void SetLowerSource(RowSource source);
    bool HasPendingRows() const { return static_cast<bool>(m_lowerSource); }
    // Reads every row the source still has onto the bottom of the lower file,
    // in list order, and drops the source.
    void FetchRest();

    // The record split into its column texts (without CR LF).
    QStringList SplitRecord(const QString &record) const;

private:
    // Removes its file when it goes, also when the constructor fails.
    struct StackFile {
        StackFile() = default;
        ~StackFile();
        StackFile(const StackFile &) = delete;
        StackFile &operator=(const StackFile &) = delete;
        QString name;
        QFile file;
        int count = 0;
    };

    StackFile &Stack(int file);
    const StackFile &Stack(int file) const;
    void CreateFile(StackFile &stack, const QString &prefix);
    // The row's texts as a record of RecordLength characters.
    QString RowRecord(TTblRegel &row) const;
    QString CompleteRecord(const QString &text) const;
    void WriteRecord(StackFile &stack, int number, const QString &record);
    QString ReadRecord(StackFile &stack, int number);
    void MoveRecords(StackFile &from, StackFile &to, int count);
    // Asks the row source for its next row that is not blank; false at the end.
    bool NextSourceRecord();

    int m_recordLength = 0;
    TIntList m_columnOffsets;
    TIntList m_widths;
    QString m_blankRecord;
    QString m_workRecord;
    StackFile m_files[2];
    RowSource m_lowerSource;
};

// A row source over a table (TTblTmpFiles::SetLowerSource): the records from
// the table's current one on, in the order of its selected index, while
// inRange holds for the record (to the end when none), each through
// FillBufferFromRecord with the column fields and, when given, `extra` for
// computed columns. The source remembers the last record it gave by number,
// so the browse may move the table's cursor between two calls.
TTblTmpFiles::RowSource TableRowSource(TDbfTb &table, const TIntList &columnFields, int lastColumn,
                                       std::function<bool(const TDbfTb &)> inRange = {},
                                       std::function<void(TTblTmpFiles &, const TDbfTb &)> extra = {});
