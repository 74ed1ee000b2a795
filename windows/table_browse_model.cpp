/*
 * Keeps a long list of rows as a window of visible grid rows between two stacks: the rows above
 * the screen on the upper file, those below on the lower one. Scrolling, paging and jumping push
 * rows off one edge and pop them in at the other, so the order of pushes and pops is what keeps
 * the list in order. Setup has an order too: SetColumnFields, then ColumnCount set by the caller,
 * then MapColumns, then CreateRows and CreateBufferFiles, which both copy widths from the grid's
 * columns. VisibleRows and ShownColumns must also be set before the rows are made.
 */
#include "windows/table_browse_model.h"

#include "core/general/text_functions.h"

#include <algorithm>
#include <cmath>

std::array<TBrowseColours, 2> DefaultBrowseColourSets()
{
    constexpr TColor kSilver = 0xC0C0C0;
    constexpr TColor kLightGrey = 0xC8C8C8;
    // The bytes run blue, green, red, so 0xFFFF00 is cyan and not yellow.
    constexpr TColor kCyan = 0xFFFF00;
    constexpr TColor kBlack = 0x000000;
    constexpr TColor kWhite = 0xFFFFFF;
    const ColourQuad editors{kWhite, kBlack, kBlack, kWhite};
    return {TBrowseColours{ColourQuad{kSilver, kBlack, kBlack, kLightGrey}, editors},
            TBrowseColours{ColourQuad{kCyan, kBlack, kBlack, kCyan}, editors}};
}

// Filled during static initialisation, so static initialisers in other source files must not rely
// on its contents.
std::array<TBrowseColours, 2> BrowseColourSets = DefaultBrowseColourSets();

// Cuts at the first bar only: "a|b|c" gives "b|c", and "a|" gives an empty hint.
QString LongHint(const QString &hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

TTableBrowseModel::TTableBrowseModel() = default;
TTableBrowseModel::~TTableBrowseModel() = default;

// ---- columns ----

int TTableBrowseModel::SetColumnFields(const std::vector<int> &fields)
{
    ColumnField.Clear();
    for (int field : fields) {
        ColumnField.Add(field);
    }
    return ColumnField.Count();
}

void TTableBrowseModel::MapColumns(int fieldCount, const std::function<int(int field)> &fieldWidth,
                                   const TStrList &captions, const TStrList &descriptions, const TStrList &pictures)
{
    FieldCount = fieldCount;
    // Doubles as the mark for "field not in the grid" in the three maps, so ColumnCount must be
    // set already and the last column must have no field of its own.
    const int placeholder = PlaceholderColumn();
    RecordValues.Clear();
    for (int f = 0; f <= FieldCount; ++f) {
        RecordValues.Add(QString());
    }
    FieldColumn.Clear();
    FieldColumn2.Clear();
    FieldColumn3.Clear();
    for (int f = 1; f <= FieldCount; ++f) {
        FieldColumn.Put(f, placeholder);
        FieldColumn2.Put(f, placeholder);
        FieldColumn3.Put(f, placeholder);
    }
    ColumnCaptions.Clear();
    ColumnHints.Clear();
    // Runs to ColumnCount inclusive, so the grid and both lists get one entry more than there are
    // columns.
    for (int j = 0; j <= ColumnCount; ++j) {
        ColumnCaptions.Add(QString());
        ColumnHints.Add(QString());
        Grid.AddColumn(std::make_unique<TTblKolom>());
    }
    // Right to left, so that FieldColumn ends on the lowest column. A field in columns 2, 5 and 8
    // first gets FieldColumn 8; column 5 then moves the 8 to FieldColumn2, and column 2 moves the
    // 5 to FieldColumn3. With a fourth column both spare maps are taken and the second lowest
    // column is not recorded.
    for (int j = ColumnCount - 1; j >= 0; --j) {
        const int f = ColumnField.Get(j);
        TTblKolom *column = Grid.Columns(j);
        if (f > 0 && f <= FieldCount) {
            const int earlier = FieldColumn.Get(f);
            if (earlier != placeholder) {
                if (FieldColumn2.Get(f) == placeholder) {
                    FieldColumn2.Put(f, earlier);
                } else if (FieldColumn3.Get(f) == placeholder) {
                    FieldColumn3.Put(f, earlier);
                }
            }
            FieldColumn.Put(f, j);
            // Captions and hints of field columns beyond the shown ones stay empty.
            if (j < ShownColumns) {
                ColumnCaptions.Put(j, captions.Get(f));
                ColumnHints.Put(j, descriptions.Get(f));
            }
            const QString picture = pictures.Get(f);
            column->Width = std::max(1, fieldWidth(f));
            // Only four characters are kept, but the test for "-" below looks at the whole
            // picture: "ABCD-" is stored as "ABCD" and is still not editable.
            column->Picture = picture.left(4);
            column->Editable = !picture.contains(QLatin1Char('-'));
        } else {
            column->Width = 10;
            column->Picture = QStringLiteral("-");
            column->Editable = false;
        }
    }
}

bool TTableBrowseModel::IsFieldColumn(int column) const
{
    const int f = ColumnField.Get(column);
    return f > 0 && f <= FieldCount;
}

std::vector<int> TTableBrowseModel::ColumnsOfField(int field) const
{
    std::vector<int> columns;
    const int placeholder = PlaceholderColumn();
    // FieldColumn3 comes before FieldColumn2 because it holds the middle column of three; this
    // order makes the result ascending.
    for (const TIntList *map : {&FieldColumn, &FieldColumn3, &FieldColumn2}) {
        const int column = map->Get(field);
        if (field > 0 && field <= FieldCount && column != placeholder) {
            columns.push_back(column);
        }
    }
    return columns;
}

bool TTableBrowseModel::ColumnEditable(int column) const
{
    return column >= 0 && column < Grid.ColumnCount() && Grid.ColumnEditable(column);
}

bool TTableBrowseModel::ColumnUpperCase(int column) const
{
    const QString picture = GetColumnPicture(column);
    // A picture without lower-case letters passes, also one that has no letters at all.
    return ColumnEditable(column) && picture == picture.toUpper();
}

bool TTableBrowseModel::ColumnRightAligned(int column) const
{
    return GetColumnPicture(column).startsWith(QLatin1Char('N'));
}

int TTableBrowseModel::ColumnPixelWidth(int column, int charWidthA, int charWidthN) const
{
    const QString picture = GetColumnPicture(column);
    const bool wide = picture.startsWith(QLatin1Char('A')) || picture.startsWith(QLatin1Char('J'));
    // For example width 10 with letters of 7 pixels gives 11 * 7 + 1 = 78; a factor of 1.5 makes
    // that 117. A factor of 0.005 or less counts as not set.
    int pixels = (ColumnWidth(column) + 1) * (wide ? charWidthA : charWidthN) + 1;
    const double factor = ColumnWidthFactor.Get(column);
    if (factor > 0.005) {
        pixels = int(std::lround(factor * pixels));
    }
    return pixels;
}

// ---- rows ----

void TTableBrowseModel::CreateRows(const TCellFactory &factory)
{
    for (int r = 0; r < VisibleRows + 3; ++r) {
        auto row = std::make_unique<TTblRegel>();
        row->LastShownColumn = ShownColumns - 1;
        // The scratch row gets the model's own cells even with a factory, since it has no place on
        // screen.
        const bool own = !factory || r == VisibleRows + 2;
        for (int c = 0; c < ColumnCount; ++c) {
            TTblCell *cell = nullptr;
            if (own) {
                // Held by pointer, so the cell addresses given to the rows stay valid while this
                // vector grows.
                m_ownCells.push_back(std::make_unique<TTblTextCell>());
                cell = m_ownCells.back().get();
            } else {
                // The factory must return a cell for each position asked; the result is used
                // without a test.
                cell = factory(r, c);
            }
            cell->Column = c;
            cell->Row = r;
            cell->Picture = Grid.ColumnPicture(c);
            cell->Width = Grid.ColumnWidth(c);
            cell->Editable = ColumnEditable(c);
            cell->UpperCase = ColumnUpperCase(c);
            cell->FooterRow = r == VisibleRows + 1;
            cell->LastColumn = c == ShownColumns - 1;
            // The cell keeps a plain pointer to its row. Moving the row into the grid below moves
            // only the ownership, so the address remains right.
            cell->Colours = row.get();
            row->AddCell(cell);
        }
        Grid.AddRow(std::move(row));
    }
}

void TTableBrowseModel::CreateBufferFiles()
{
    TIntList widths;
    for (int c = 0; c < ColumnCount; ++c) {
        widths.Add(Grid.ColumnWidth(c));
    }
    BufferFiles = std::make_unique<TTblTmpFiles>(widths, ColumnCount);
}

int TTableBrowseModel::UpperCount() const
{
    return BufferFiles ? BufferFiles->UpperCount() : 0;
}

int TTableBrowseModel::LowerCount() const
{
    return BufferFiles ? BufferFiles->LowerCount() : 0;
}

// Turns a missing grid row into an ETblBufferError, so the row movements can use the result
// without a null test.
TTblRegel &TTableBrowseModel::RowAt(int row) const
{
    TTblRegel *found = Grid.Rows(row);
    if (found == nullptr) {
        throw ETblBufferError(QStringLiteral("Fout: rij %1 bestaat niet.").arg(row));
    }
    return *found;
}

void TTableBrowseModel::ReadRow(int n, int target)
{
    TTblRegel &into = RowAt(target);
    const int upper = UpperCount();
    if (n <= 0 || n > ListRowCount()) {
        into.Clear();
    } else if (n <= upper) {
        BufferFiles->ReadRecordAt(TTblTmpFiles::kUpperFile, n, into);
    } else if (n <= upper + VisibleRows) {
        into.CopyFrom(RowAt(n - upper));
    } else {
        // The lower file is counted from its bottom, while n counts down from its top. With 5 rows
        // above, 10 visible and 4 below, row 16 gives 4 - 1 = 3 and is read as record 4, the top;
        // row 19 gives 0 and is read as record 1.
        const int position = LowerCount() - (n - upper - VisibleRows);
        BufferFiles->ReadRecordAt(TTblTmpFiles::kLowerFile, position + 1, into);
    }
}

void TTableBrowseModel::WriteRow(int n, int source)
{
    if (n <= 0 || n > ListRowCount()) {
        return;
    }
    TTblRegel &from = RowAt(source);
    const int upper = UpperCount();
    if (n <= upper) {
        // WriteRecordAt is given positions from 0 and ReadRecordAt positions from 1, hence n - 1
        // here and plain n in ReadRow. The lower file differs by one in the same way.
        BufferFiles->WriteRecordAt(TTblTmpFiles::kUpperFile, n - 1, from);
    } else if (n <= upper + VisibleRows) {
        RowAt(n - upper).CopyFrom(from);
    } else {
        const int position = LowerCount() - (n - upper - VisibleRows);
        BufferFiles->WriteRecordAt(TTblTmpFiles::kLowerFile, position, from);
    }
}

void TTableBrowseModel::ClearVisibleRows()
{
    // Goes one past the visible rows, so the footer is blanked as well.
    for (int r = 1; r <= VisibleRows + 1; ++r) {
        RowAt(r).Clear();
    }
}

void TTableBrowseModel::FillVisibleRows()
{
    // The top of the lower file is the row nearest the screen, so popping from row 1 down gives
    // list order. The old contents are overwritten; push them first if they are still needed.
    for (int r = 1; r <= VisibleRows; ++r) {
        BufferFiles->Pop(TTblTmpFiles::kLowerFile, RowAt(r));
    }
}

void TTableBrowseModel::ClearBuffers()
{
    if (BufferFiles) {
        BufferFiles->ClearCounts();
    }
}

void TTableBrowseModel::FetchAllRows()
{
    if (BufferFiles) {
        BufferFiles->FetchRest();
    }
}

void TTableBrowseModel::MoveRowsDown(int first, int last, int by)
{
    // Rows first..last move to first + by..last + by, the lowest first.
    for (int r = last; r >= first; --r) {
        RowAt(r + by).CopyFrom(RowAt(r));
    }
}

// Copies the topmost row first, the reverse of MoveRowsDown, so that no row is overwritten before
// it has been copied.
void TTableBrowseModel::MoveRowsUp(int first, int last, int by)
{
    for (int r = first; r <= last; ++r) {
        RowAt(r - by).CopyFrom(RowAt(r));
    }
}

bool TTableBrowseModel::NothingBelow()
{
    // The source is asked only when the lower file is empty. This uses the scratch row and leaves
    // it blank, so a caller must not keep a row there across this call or the movements that make
    // it.
    if (LowerCount() == 0 && BufferFiles && BufferFiles->HasPendingRows()) {
        // Whether the source has a row left is known only by asking it; the
        // row it gives waits on the lower file.
        TTblRegel &scratch = RowAt(ScratchRow());
        BufferFiles->Pop(TTblTmpFiles::kLowerFile, scratch);
        BufferFiles->Push(TTblTmpFiles::kLowerFile, scratch);
        scratch.Clear();
    }
    if (LowerCount() > 0) {
        return false;
    }
    // Row 1 is not tested: a last row standing alone in row 1, as JumpLastRow leaves it, counts as
    // the end of the list.
    for (int r = 2; r <= VisibleRows; ++r) {
        if (!RowAt(r).IsBlank()) {
            return false;
        }
    }
    return true;
}

bool TTableBrowseModel::ScrollRowsUp()
{
    if (UpperCount() == 0) {
        return false;
    }
    // The bottom row must be saved before the shift overwrites it, and row 1 is free for the pop
    // only after the shift.
    BufferFiles->Push(TTblTmpFiles::kLowerFile, RowAt(VisibleRows));
    MoveRowsDown(1, VisibleRows - 1, 1);
    BufferFiles->Pop(TTblTmpFiles::kUpperFile, RowAt(1));
    return true;
}

bool TTableBrowseModel::ScrollRowsDown()
{
    if (NothingBelow()) {
        return false;
    }
    BufferFiles->Push(TTblTmpFiles::kUpperFile, RowAt(1));
    MoveRowsUp(2, VisibleRows, 1);
    BufferFiles->Pop(TTblTmpFiles::kLowerFile, RowAt(VisibleRows));
    return true;
}

bool TTableBrowseModel::PageRowsUp()
{
    // At most VisibleRows - 1, so the old first row stays in view. With 10 visible rows and 4
    // above, k is 4: rows 10 to 7 go below, rows 1 to 6 move to 5 to 10, and rows 4 to 1 are
    // popped.
    const int k = std::min(UpperCount(), VisibleRows - 1);
    if (k <= 0) {
        return false;
    }
    for (int r = VisibleRows; r >= VisibleRows - k + 1; --r) {
        BufferFiles->Push(TTblTmpFiles::kLowerFile, RowAt(r));
    }
    MoveRowsDown(1, VisibleRows - k, k);
    // From row k upwards, because the upper file gives the row nearest the screen first.
    for (int r = k; r >= 1; --r) {
        BufferFiles->Pop(TTblTmpFiles::kUpperFile, RowAt(r));
    }
    return true;
}

bool TTableBrowseModel::PageRowsDown()
{
    if (NothingBelow()) {
        return false;
    }
    for (int r = 1; r <= VisibleRows; ++r) {
        BufferFiles->Push(TTblTmpFiles::kUpperFile, RowAt(r));
    }
    // Takes back the row pushed last, the old bottom row, as the one row of overlap.
    BufferFiles->Pop(TTblTmpFiles::kUpperFile, RowAt(1));
    for (int r = 2; r <= VisibleRows; ++r) {
        BufferFiles->Pop(TTblTmpFiles::kLowerFile, RowAt(r));
    }
    return true;
}

bool TTableBrowseModel::JumpFirstRow()
{
    if (UpperCount() == 0) {
        return false;
    }
    // Bottom row first, so that row 1 lies on top of the lower file before the rows above it are
    // moved over.
    for (int r = VisibleRows; r >= 1; --r) {
        BufferFiles->Push(TTblTmpFiles::kLowerFile, RowAt(r));
    }
    BufferFiles->MoveAll(TTblTmpFiles::kLowerFile);
    FillVisibleRows();
    return true;
}

bool TTableBrowseModel::JumpLastRow()
{
    if (NothingBelow()) {
        return false;
    }
    // The rows still in the source must be on the lower file before MoveAll, or the row popped at
    // the end would not be the last of the list.
    FetchAllRows();
    for (int r = 1; r <= VisibleRows; ++r) {
        BufferFiles->Push(TTblTmpFiles::kUpperFile, RowAt(r));
    }
    BufferFiles->MoveAll(TTblTmpFiles::kUpperFile);
    // The pushed rows are still in the grid; they are cleared so that only the last row shows.
    ClearVisibleRows();
    BufferFiles->Pop(TTblTmpFiles::kUpperFile, RowAt(1));
    return true;
}

void TTableBrowseModel::InsertRowAt(int row)
{
    if (row < 1 || row > VisibleRows) {
        return;
    }
    // Saves the bottom row before the shift. For the last visible row the shift moves nothing, and
    // the row is just pushed below and cleared.
    BufferFiles->Push(TTblTmpFiles::kLowerFile, RowAt(VisibleRows));
    MoveRowsDown(row, VisibleRows - 1, 1);
    RowAt(row).Clear();
}
