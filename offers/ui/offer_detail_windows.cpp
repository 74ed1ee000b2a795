/*
 * Runs two grid editors for one offer line: its sorting characteristics and its price bands by
 * quantity. Each worker opens its tables, builds a row object over them, defines the columns and
 * feeds the loaded rows to the grid's buffer one at a time. Leaving a cell turns the grid row into
 * a row struct, has the row object check or format it, and shows the result. Saving runs through
 * SaveDetail: check the current cell, ask, collect the rows by way of a scratch row, store them,
 * report the line, and then close the window.
 */
#include "offers/ui/offer_detail_windows.h"

#include "core/general/text_functions.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "core/ui/window_helpers.h"
#include "offers/offer_detail_rows.h"
#include "offers/offer_tables.h"
#include "windows/browse_row_store.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/worker.h"

#include <QWidget>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

int TableFieldWidth(TDbList &tables, int tableId, int field, int fallback)
{
    // The fallback covers a table that is not in the list, one that is not active and a field
    // number past the table's last field, so a column still gets a usable width.
    TDbfTb *table = tables.GetTable(tableId);
    return table != nullptr && table->Active() && field <= table->FieldCount() ? table->FieldSize(field) : fallback;
}

// Every shown column read-only, for a kind word that allows no editing.
void MakeReadOnly(TAlgTbl &grid)
{
    // A picture that starts with N becomes "N-" and any other becomes "-", so a numeric column
    // stays marked as numeric. The hidden columns past ShownColumns keep their settings.
    for (int column = 0; column < grid.ShownColumns; ++column) {
        grid.SetColumnPicture(column, grid.GetColumnPicture(column).startsWith(QLatin1Char('N')) ? u"N-"_s : u"-"_s);
        grid.Grid.SetColumnEditable(column, false);
    }
}

QString OfferLabel(const QStringList &header)
{
    // value() gives an empty string for a position the header does not have, so a short header
    // shortens the label and does not fail.
    return u"Aanbieding Nr.: "_s + TrimLeftSpaces(header.value(offer_header_f::kNumber)) + u"   Datum: "_s +
           TrimLeftSpaces(header.value(offer_header_f::kDate));
}

QString ProductLabel(const TStrList &line)
{
    return u"Product: "_s + TrimLeftSpaces(line.Get(offer_line_f::kProduct)) + u" - "_s +
           TrimRightSpaces(line.Get(offer_line_f::kDescription));
}

void ShowLabels(TAlgTbl &grid, const QString &left, const QString &right)
{
    // Either heading label may be absent; each is tested by itself so that the other is still
    // filled.
    if (grid.HeadingLabels[0] != nullptr) {
        grid.HeadingLabels[0]->SetLeftText(left);
        grid.HeadingLabels[0]->show();
    }
    if (grid.HeadingLabels[1] != nullptr) {
        grid.HeadingLabels[1]->SetLeftText(right);
        grid.HeadingLabels[1]->show();
    }
}

// The common save of both windows: leave and check the cell, the question
// when changed, the rows, the report and the close.
bool SaveDetail(TAlgTbl &grid, int mode, const std::function<bool(int &, int &)> &checkCell,
                const std::function<bool()> &saveAll, const std::function<TStrList()> &line,
                const std::function<void()> &beep)
{
    // The cell has to be left before the check, which reads the grid and not the text still being
    // edited. Every refusal below enters the cell again and returns false, so the window stays
    // open with its rows.
    grid.LeaveCell();
    int nextColumn = 0;
    int nextRow = 0;
    if (!checkCell(nextColumn, nextRow)) {
        beep();
        grid.EnterCell();
        return false;
    }
    // The question depends on Modified, the storing below does not: rows that were only proposed
    // at loading are written without a question.
    if (grid.Modified && ConfirmDataCorrect(grid.Venster.data()) != kChoiceFirst) {
        grid.EnterCell();
        return false;
    }
    if (!saveAll()) {
        grid.EnterCell();
        return false;
    }
    // Reached only after a successful save, and before the caller closes the window, so the
    // receiver still gets an existing window together with the line as the row object now holds
    // it.
    if (grid.OnChosen && grid.Maker)
        grid.OnChosen(grid.Venster.data(), line(), mode);
    return true;
}

} // namespace

// ---- sorting characteristics ---------------------------------------------------------

TAnbdsTbl::TAnbdsTbl(TAlgChldVen *owner, QWidget *maker, const QStringList &header, const QStringList &line,
                     quint16 kindWord, const QString &caption, int left, int top, TBrowseChosen onChosen)
    : TAlgTbl(owner), m_header(header)
{
    // AANBRS is the table being edited; the other three serve the checks, the descriptions and the
    // searches of the row object and the grid.
    std::vector<TTableSpec> tables{TTableSpec(TableIdAANBRS)};
    for (int id : {TableIdPROD, TableIdSRTKMGW, TableIdSRTKM})
        tables.push_back(TTableSpec(id));
    // The steps depend on each other, and ok stops the chain at the first failure: Initialise
    // needs the open tables, the row object needs their pointers, and the labels and rows need
    // both the row object and the shown window.
    bool ok = OpenTables(tables) &&
              Initialise(maker, TableIdAANBRS, std::move(onChosen), line, 10, 2, kindWord, caption, 0);
    if (ok) {
        TDbList &list = BrowseTables();
        TOfferSortTables sortTables;
        sortTables.sorts = list.GetTable(TableIdAANBRS);
        sortTables.products = list.GetTable(TableIdPROD);
        sortTables.characteristics = list.GetTable(TableIdSRTKM);
        sortTables.values = list.GetTable(TableIdSRTKMGW);
        // The row object works on table pointers taken from the browse's own list, so those tables
        // must stay open for as long as it is used.
        m_rows = std::make_unique<TOfferLineSortRows>(TStrList(line), sortTables);
        ok = DefineColumns() && ShowWindow(top, left);
    }
    if (ok) {
        ShowOfferLabels();
        ok = LoadRows();
    }
    // A failure at any step ends here with the tables and the window closed. m_rows may still be
    // empty at this point, so nothing on this path may use it.
    if (!ok) {
        BrowseTables().CloseAll();
        Venster->close();
        return;
    }
    FillVisibleRows();
    CurrentColumn = kCodeColumn;
    CurrentRow = 1;
    EnterCell();
}

// Defaulted here, where the row type is complete, because destroying the owning pointer m_rows
// needs the full type.
TAnbdsTbl::~TAnbdsTbl() = default;

const TStrList &TAnbdsTbl::LineList() const
{
    // The reference points into the row object; it can be used only after a successful opening and
    // as long as this worker exists.
    return m_rows->Line();
}

bool TAnbdsTbl::DefineColumns()
{
    using namespace offer_sort_f;
    // The order of this list fixes the column numbers. Field 0 stands for the description, which
    // AANBRS does not hold, so its caption and width are set by hand below. The code comes twice:
    // first as the editable column, last as a hidden column for the row's loadedCode.
    ColumnCount = SetColumnFields({kCode, 0, kValue, kOfferKey, kLineNumber, kCode});
    ShownColumns = 3;
    FixedColumns = 0;
    TStrList descriptions, pictures;
    if (!InitTblArrays(TableIdAANBRS, descriptions, pictures))
        return false;
    ColumnCaptions.Put(kDescriptionColumn, u"Omschrijving"_s);
    Grid.SetColumnWidth(kDescriptionColumn, TableFieldWidth(BrowseTables(), TableIdSRTKM, 2, 40));
    ColumnCaptions.Put(kValueColumn, u"Waarde"_s);
    ColumnWidthFactor.Put(kCodeColumn, 1.5);
    ColumnWidthFactor.Put(kDescriptionColumn, 1.5);
    ColumnWidthFactor.Put(kValueColumn, 2.0);
    // These two columns are filled by the program, so they are closed to editing in every mode,
    // also when the window may save.
    for (int column : {kDescriptionColumn, kLoadedCodeColumn}) {
        SetColumnPicture(column, u"a-"_s);
        Grid.SetColumnEditable(column, false);
    }
    if (MaySave) {
        ColumnHints.Put(kCodeColumn, FieldDescriptionText(u"AANBRS"_s, kCode) + u" ... "_s + u"[Tab] = Zoeken"_s +
                                         u" "_s + u"[Enter] op Leeg = Hele Regel Wissen"_s);
        ColumnHints.Put(kValueColumn, FieldDescriptionText(u"AANBRS"_s, kValue) + u" ... "_s + u"[Tab] = Zoeken"_s +
                                          u" Regels zonder waarde worden niet bewaard"_s);
        AddColumnButtons({kCode, kValue}, {u"Zoeken"_s, u"Zoeken"_s}, u"ZZ"_s);
    } else {
        MakeReadOnly(*this);
    }
    return true;
}

void TAnbdsTbl::ShowOfferLabels()
{
    // Uses the line held by the row object, so it can run only after m_rows has been made.
    m_labels[0] = OfferLabel(m_header);
    m_labels[1] = ProductLabel(m_rows->Line());
    ShowLabels(*this, m_labels[0], m_labels[1]);
}

void TAnbdsTbl::ShowRow(int row, const TOfferSortRow &values)
{
    // Writes the hidden loaded code as well. RowOf reads the same four columns back, so a field
    // added to one has to be added to the other, and to the buffer source in LoadRows.
    SetCell(kCodeColumn, row, values.code);
    SetCell(kDescriptionColumn, row, values.description);
    SetCell(kValueColumn, row, values.value);
    SetCell(kLoadedCodeColumn, row, values.loadedCode);
}

TOfferSortRow TAnbdsTbl::RowOf(int row)
{
    TOfferSortRow values;
    // Both codes lose their padding, so they can be compared with each other and tested for empty;
    // description and value keep the text of the cell.
    values.code = GetCell(kCodeColumn, row).trimmed();
    values.description = GetCell(kDescriptionColumn, row);
    values.value = GetCell(kValueColumn, row);
    values.loadedCode = GetCell(kLoadedCodeColumn, row).trimmed();
    return values;
}

bool TAnbdsTbl::LoadRows()
{
    const QCursor previous = SetHourglassCursor();
    ClearBuffers();
    std::vector<TOfferSortRow> rows;
    try {
        rows = m_rows->Load();
    } catch (const std::exception &error) {
        // The cursor is restored before the message, which would otherwise be shown under the
        // hourglass. The false return makes the constructor close the window.
        RestoreCursor(previous);
        ShowGlyphMessage(3, u"Gegevens konden niet gelezen worden"_s, QStringList{QString::fromUtf8(error.what())}, 0);
        return false;
    }
    if (BufferFiles) {
        // The source is called after this method has returned, so rows and position live in shared
        // pointers held by the lambda. Copies of the lambda share one position, so no row is
        // handed out twice.
        auto shared = std::make_shared<std::vector<TOfferSortRow>>(std::move(rows));
        auto next = std::make_shared<std::size_t>(0);
        BufferFiles->SetLowerSource([shared, next](TTblTmpFiles &files) {
            // False tells the buffer that the list is exhausted. With 3 rows, calls 1 to 3 deliver
            // indexes 0 to 2 and the fourth call ends it.
            if (*next >= shared->size())
                return false;
            const TOfferSortRow &row = (*shared)[(*next)++];
            files.ClearBuffer();
            files.SetBufferColumn(kCodeColumn, row.code);
            files.SetBufferColumn(kDescriptionColumn, row.description);
            files.SetBufferColumn(kValueColumn, row.value);
            files.SetBufferColumn(kLoadedCodeColumn, row.loadedCode);
            return true;
        });
    }
    RestoreCursor(previous);
    // Proposed rows are not stored yet: a save without change stores them.
    Modified = false;
    return true;
}

bool TAnbdsTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    TOfferSortRow values = RowOf(row);
    bool accepted = true;
    int step = 1;
    if (column == kCodeColumn) {
        // Only mode 1 clears the row. Save and ReceiveChoice check with mode 2, where an empty
        // code goes to AcceptCode like any other, so saving does not wipe the row under the
        // cursor.
        if (IsBlank(values.code) && mode == 1) {
            // Enter on an empty code: the whole row goes.
            ShowRow(row, TOfferSortRow{});
            nextColumn = kCodeColumn;
            nextRow = row + 1;
            return true;
        }
        accepted = m_rows->AcceptCode(values);
        // Shown even when the code is refused, so that the cells match what AcceptCode left in the
        // row. A step of 2 then passes over the read-only description.
        ShowRow(row, values);
        step = 2;
    } else if (column == kValueColumn) {
        accepted = m_rows->AcceptValue(values);
        if (accepted)
            SetCell(kValueColumn, row, values.value);
    }
    if (!accepted) {
        nextColumn = column;
        nextRow = row;
        return false;
    }
    // The check may have rewritten the cell, so CellText is taken again from the grid and not left
    // at the typed text.
    CellText = GetCell(column, row);
    nextColumn = column + step;
    nextRow = row;
    // From the value column, 2 + 1 reaches ShownColumns (3), so the cursor goes to the code of the
    // next row. That row can lie past the visible ones; callers that place the cursor themselves
    // must limit it.
    if (nextColumn >= ShownColumns) {
        nextRow = row + 1;
        nextColumn = kCodeColumn;
    }
    return true;
}

bool TAnbdsTbl::CellSearch(int column, int row, int mode)
{
    if (!MaySave || (column != kCodeColumn && column != kValueColumn))
        return false;
    // Mode 1 empties the cell first, so the search opens without a starting text; other modes
    // start from what the cell holds.
    if (mode == 1)
        SetCell(column, row, QString());
    const QString text = GetCell(column, row).trimmed();
    const QPoint point = Venster ? Venster->mapToGlobal(QPoint(0, 0)) : QPoint();
    TBrowseSearchArguments arguments;
    arguments.returnField = 1;
    if (column == kCodeColumn)
        return OpenRecordSearch(TableIdSRTKM, point, arguments, text, column);
    // Values are listed per characteristic, with the row's code as the filter; without a code
    // there is nothing to filter on and no search opens.
    const QString code = GetCell(kCodeColumn, row).trimmed();
    if (code.isEmpty())
        return false;
    arguments.returnField = 2;
    return OpenFilteredRecordSearch(TableIdSRTKMGW, point, arguments, text, column, code, 1);
}

void TAnbdsTbl::ReceiveChoice(QObject *, TDbfTb *table, int tag, const QString &keyText, const QString &)
{
    // The tag is the column the search was opened for. It is tested again here, so that a choice
    // cannot land in a hidden or read-only column.
    if (tag < 0 || tag >= ShownColumns || !ColumnEditable(tag))
        return;
    QString value = keyText;
    // The field has to agree with returnField in CellSearch: 2 for a value, 1 for a code. Without
    // a table, the key text is used.
    if (table != nullptr)
        value = tag == kValueColumn ? table->GetFieldPadded(2) : table->GetFieldPadded(1);
    SetCell(tag, CurrentRow, value);
    // Set before the check, so a choice that is refused also counts as a change and brings up the
    // question at saving.
    Modified = true;
    int nextColumn = tag;
    int nextRow = CurrentRow;
    if (CellExit(tag, CurrentRow, 2, nextColumn, nextRow)) {
        CurrentColumn = std::clamp(nextColumn, 0, std::max(ShownColumns - 1, 0));
        // CellExit may name a row below the grid: from the value column of the last visible row,
        // VisibleRows + 1 is brought back to VisibleRows.
        CurrentRow = std::clamp(nextRow, 1, VisibleRows);
    }
    EnterCell();
}

bool TAnbdsTbl::SaveAll()
{
    const QCursor previous = SetHourglassCursor();
    std::vector<TOfferSortRow> rows;
    // The buffer takes rows from its source bit by bit. Without this call ListRowCount could leave
    // out rows not shown yet, and they would be missing from the list that is stored.
    FetchAllRows();
    const int scratch = ScratchRow();
    for (int n = 1; n <= ListRowCount(); ++n) {
        // RowOf reads grid cells only, so each list row is first copied into a spare grid row.
        // List rows count from 1, and the spare row is cleared after the loop.
        ReadRow(n, scratch);
        rows.push_back(RowOf(scratch));
    }
    GridRow(scratch)->Clear();
    try {
        // The whole list goes over in one call, empty rows included; the row object decides which
        // of them are stored. If it throws, Modified keeps its value and the user can try again.
        m_rows->SaveAll(rows);
    } catch (const std::exception &error) {
        RestoreCursor(previous);
        ShowGlyphMessage(3, u"Sorteerkenmerken konden niet bewaard worden"_s, QStringList{QString::fromUtf8(error.what())},
                         0);
        return false;
    }
    Modified = false;
    RestoreCursor(previous);
    return true;
}

void TAnbdsTbl::DeleteAll()
{
    m_rows->DeleteAll();
}

void TAnbdsTbl::Save(int mode)
{
    // The current cell is checked with mode 2, so an empty code is not taken as a request to clear
    // the row.
    const bool saved = SaveDetail(
        *this, mode, [this](int &c, int &r) { return CellExit(CurrentColumn, CurrentRow, 2, c, r); },
        [this] { return SaveAll(); }, [this] { return m_rows->Line(); }, [this] { Beep(); });
    if (saved)
        CloseWindow();
}

void TAnbdsTbl::Delete()
{
    // Ends the editing of the current cell before the base class takes over the deletion.
    LeaveCell();
    TAlgTbl::Delete();
}

// ---- price bands ----------------------------------------------------------------------

TAnbdprTbl::TAnbdprTbl(TAlgChldVen *owner, QWidget *maker, const QStringList &header, const QStringList &line,
                       quint16 kindWord, const QString &caption, int left, int top, TBrowseChosen onChosen)
    : TAlgTbl(owner), m_header(header)
{
    // Same chain as in TAnbdsTbl: a failed opening skips Initialise, and m_rows is made only when
    // both have succeeded.
    bool ok = OpenTables({TTableSpec(TableIdAANBRPR), TTableSpec(TableIdPROD), TTableSpec(TableIdKEUZE)}) &&
              Initialise(maker, TableIdAANBRPR, std::move(onChosen), line, 10, 2, kindWord, caption, 0);
    if (ok) {
        TDbList &list = BrowseTables();
        m_rows = std::make_unique<TOfferLinePriceRows>(
            TStrList(line), TOfferPriceTables{list.GetTable(TableIdAANBRPR), list.GetTable(TableIdKEUZE)});
        ok = DefineColumns() && ShowWindow(top, left);
    }
    if (ok) {
        ShowOfferLabels();
        ok = LoadRows();
    }
    if (!ok) {
        BrowseTables().CloseAll();
        Venster->close();
        return;
    }
    FillVisibleRows();
    CurrentColumn = kQuantityColumn;
    CurrentRow = 1;
    EnterCell();
}

TAnbdprTbl::~TAnbdprTbl() = default;

const TStrList &TAnbdprTbl::LineList() const
{
    return m_rows->Line();
}

bool TAnbdprTbl::DefineColumns()
{
    using namespace offer_price_f;
    // Six columns are shown, four are hidden. The two zeros are the descriptions of unit and
    // condition, which AANBRPR does not hold; unit and condition return at the end as hidden
    // columns for loadedUnit and loadedCondition.
    ColumnCount = SetColumnFields({kMinimumQuantity, kUnit, 0, kPrice, kCondition, 0, kLineKey, kBand, kUnit, kCondition});
    ShownColumns = 6;
    FixedColumns = 0;
    TStrList descriptions, pictures;
    if (!InitTblArrays(TableIdAANBRPR, descriptions, pictures))
        return false;
    // Units and conditions both come from KEUZE, so one width, that of its field 3, serves both
    // description columns; the factors below then scale them differently.
    const int descriptionWidth = TableFieldWidth(BrowseTables(), TableIdKEUZE, 3, 30);
    for (int column : {kUnitDescriptionColumn, kConditionDescriptionColumn}) {
        ColumnCaptions.Put(column, u"Omschrijving"_s);
        Grid.SetColumnWidth(column, descriptionWidth);
    }
    ColumnWidthFactor.Put(kQuantityColumn, 1.6);
    ColumnWidthFactor.Put(kUnitColumn, 1.2);
    ColumnWidthFactor.Put(kConditionColumn, 1.2);
    ColumnWidthFactor.Put(kUnitDescriptionColumn, 0.4);
    ColumnWidthFactor.Put(kConditionDescriptionColumn, 0.75);
    for (int column : {kUnitDescriptionColumn, kConditionDescriptionColumn, kLoadedUnitColumn, kLoadedConditionColumn}) {
        SetColumnPicture(column, u"a-"_s);
        Grid.SetColumnEditable(column, false);
    }
    if (MaySave) {
        ColumnHints.Put(kUnitColumn, FieldDescriptionText(u"AANBRPR"_s, kUnit) + u" ... "_s + u"[Tab] = Zoeken"_s +
                                         u". Regels zonder Eenheid worden niet opgeslagen"_s);
        ColumnHints.Put(kConditionColumn,
                        FieldDescriptionText(u"AANBRPR"_s, kCondition) + u" ... "_s + u"[Tab] = Zoeken"_s);
        AddColumnButtons({kUnit, kCondition}, {u"Zoeken"_s, u"Zoeken"_s}, u"ZZ"_s);
    } else {
        MakeReadOnly(*this);
    }
    return true;
}

void TAnbdprTbl::ShowOfferLabels()
{
    m_labels[0] = OfferLabel(m_header);
    m_labels[1] = ProductLabel(m_rows->Line());
    ShowLabels(*this, m_labels[0], m_labels[1]);
}

void TAnbdprTbl::ShowRow(int row, const TOfferPriceRow &values)
{
    // ShowRow, RowOf and the buffer source in LoadRows must cover the same eight columns, or a
    // value is lost between loading and saving.
    SetCell(kQuantityColumn, row, values.minimumQuantity);
    SetCell(kUnitColumn, row, values.unit);
    SetCell(kUnitDescriptionColumn, row, values.unitDescription);
    SetCell(kPriceColumn, row, values.price);
    SetCell(kConditionColumn, row, values.condition);
    SetCell(kConditionDescriptionColumn, row, values.conditionDescription);
    SetCell(kLoadedUnitColumn, row, values.loadedUnit);
    SetCell(kLoadedConditionColumn, row, values.loadedCondition);
}

TOfferPriceRow TAnbdprTbl::RowOf(int row)
{
    TOfferPriceRow values;
    // Unlike the sorting rows, nothing is trimmed here: the row object receives unit and condition
    // with whatever padding the cells hold.
    values.minimumQuantity = GetCell(kQuantityColumn, row);
    values.unit = GetCell(kUnitColumn, row);
    values.unitDescription = GetCell(kUnitDescriptionColumn, row);
    values.price = GetCell(kPriceColumn, row);
    values.condition = GetCell(kConditionColumn, row);
    values.conditionDescription = GetCell(kConditionDescriptionColumn, row);
    values.loadedUnit = GetCell(kLoadedUnitColumn, row);
    values.loadedCondition = GetCell(kLoadedConditionColumn, row);
    return values;
}

bool TAnbdprTbl::LoadRows()
{
    const QCursor previous = SetHourglassCursor();
    ClearBuffers();
    std::vector<TOfferPriceRow> rows;
    try {
        rows = m_rows->Load();
    } catch (const std::exception &error) {
        RestoreCursor(previous);
        ShowGlyphMessage(3, u"Gegevens konden niet gelezen worden"_s, QStringList{QString::fromUtf8(error.what())}, 0);
        return false;
    }
    if (BufferFiles) {
        // Held by the lambda for the same reason as in the sorting window: the buffer asks for
        // rows after LoadRows has ended.
        auto shared = std::make_shared<std::vector<TOfferPriceRow>>(std::move(rows));
        auto next = std::make_shared<std::size_t>(0);
        BufferFiles->SetLowerSource([shared, next](TTblTmpFiles &files) {
            if (*next >= shared->size())
                return false;
            const TOfferPriceRow &row = (*shared)[(*next)++];
            files.ClearBuffer();
            files.SetBufferColumn(kQuantityColumn, row.minimumQuantity);
            files.SetBufferColumn(kUnitColumn, row.unit);
            files.SetBufferColumn(kUnitDescriptionColumn, row.unitDescription);
            files.SetBufferColumn(kPriceColumn, row.price);
            files.SetBufferColumn(kConditionColumn, row.condition);
            files.SetBufferColumn(kConditionDescriptionColumn, row.conditionDescription);
            files.SetBufferColumn(kLoadedUnitColumn, row.loadedUnit);
            files.SetBufferColumn(kLoadedConditionColumn, row.loadedCondition);
            return true;
        });
    }
    RestoreCursor(previous);
    Modified = false;
    return true;
}

bool TAnbdprTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    TOfferPriceRow values = RowOf(row);
    bool accepted = true;
    int step = 1;
    // Quantity and price are only formatted and cannot be refused; unit and condition can. A step
    // of 2 skips the description beside them, so the cursor goes 0, 1, 3, 4, and 4 + 2 = 6 starts
    // the next row.
    switch (column) {
    case kQuantityColumn:
        m_rows->FormatQuantity(values);
        break;
    case kUnitColumn:
        accepted = m_rows->AcceptUnit(values, mode);
        step = 2;
        break;
    case kPriceColumn:
        m_rows->FormatPrice(values);
        break;
    case kConditionColumn:
        accepted = m_rows->AcceptCondition(values);
        step = 2;
        break;
    default:
        break;
    }
    // The whole row is shown again, also after a refusal, because a check on one cell can change
    // its description or the formatting.
    ShowRow(row, values);
    if (!accepted) {
        Beep();
        nextColumn = column;
        nextRow = row;
        return false;
    }
    CellText = GetCell(column, row);
    nextColumn = column + step;
    nextRow = row;
    if (nextColumn >= ShownColumns) {
        nextRow = row + 1;
        nextColumn = kQuantityColumn;
    }
    return true;
}

bool TAnbdprTbl::CellSearch(int column, int row, int mode)
{
    if (!MaySave || (column != kUnitColumn && column != kConditionColumn))
        return false;
    if (mode == 1)
        SetCell(column, row, QString());
    const QString text = GetCell(column, row).trimmed();
    const QPoint point = Venster ? Venster->mapToGlobal(QPoint(0, 0)) : QPoint();
    TBrowseSearchArguments arguments;
    arguments.returnField = 2;
    // KEUZE holds several lists, told apart by the filter text. "MEASURE " carries a trailing
    // space to reach the same 8 characters as "PRYSCOND"; without it the key would be a character
    // short.
    return OpenFilteredRecordSearch(TableIdKEUZE, point, arguments, text, column,
                                    column == kUnitColumn ? u"MEASURE "_s : u"PRYSCOND"_s, 1);
}

void TAnbdprTbl::ReceiveChoice(QObject *, TDbfTb *table, int tag, const QString &keyText, const QString &)
{
    if (tag < 0 || tag >= ShownColumns || !ColumnEditable(tag))
        return;
    QString value = keyText;
    // The code sits in field 2 of KEUZE, in line with returnField in CellSearch; other columns
    // take the key text as it came.
    if (table != nullptr && (tag == kUnitColumn || tag == kConditionColumn))
        value = table->GetFieldPadded(2);
    SetCell(tag, CurrentRow, value);
    Modified = true;
    int nextColumn = tag;
    int nextRow = CurrentRow;
    // Mode 2 again, as the choice does not come from the Enter key; the cursor moves on only when
    // the check accepts, within the visible grid.
    if (CellExit(tag, CurrentRow, 2, nextColumn, nextRow)) {
        CurrentColumn = std::clamp(nextColumn, 0, std::max(ShownColumns - 1, 0));
        CurrentRow = std::clamp(nextRow, 1, VisibleRows);
    }
    EnterCell();
}

bool TAnbdprTbl::SaveAll()
{
    const QCursor previous = SetHourglassCursor();
    std::vector<TOfferPriceRow> rows;
    // Needed before counting, as in the sorting window: rows still waiting in the source would
    // otherwise not be saved.
    FetchAllRows();
    const int scratch = ScratchRow();
    for (int n = 1; n <= ListRowCount(); ++n) {
        ReadRow(n, scratch);
        rows.push_back(RowOf(scratch));
    }
    // The spare row is emptied so that the last row read does not linger in the grid.
    GridRow(scratch)->Clear();
    try {
        m_rows->SaveAll(rows);
    } catch (const std::exception &error) {
        RestoreCursor(previous);
        ShowGlyphMessage(3, u"Prijzen konden niet bewaard worden"_s, QStringList{QString::fromUtf8(error.what())}, 0);
        return false;
    }
    Modified = false;
    RestoreCursor(previous);
    return true;
}

void TAnbdprTbl::DeleteAll()
{
    m_rows->DeleteAll();
}

void TAnbdprTbl::Save(int mode)
{
    // SaveDetail gets the steps as functions because the two workers share no row type; closing is
    // left until it has returned, since it still uses the grid.
    const bool saved = SaveDetail(
        *this, mode, [this](int &c, int &r) { return CellExit(CurrentColumn, CurrentRow, 2, c, r); },
        [this] { return SaveAll(); }, [this] { return m_rows->Line(); }, [this] { Beep(); });
    if (saved)
        CloseWindow();
}

void TAnbdprTbl::Delete()
{
    LeaveCell();
    TAlgTbl::Delete();
}

// ---- opening ----------------------------------------------------------------------------

TAlgChldVen *OpenOfferLineSortCharacteristics(QWidget *owner, QWidget *maker, const QStringList &header,
                                              const QStringList &line, quint16 kindWord, int left, int top,
                                              TBrowseChosen onChosen)
{
    // The arguments follow the constructor's order, left before top, while ShowWindow takes top
    // first; both are plain ints, so the compiler does not notice a swap.
    return OpenWorkerWindow<TAnbdsTbl>(owner, maker, header, line, kindWord, u"Sorteringkenmerken Muteren"_s, left,
                                       top, std::move(onChosen));
}

TAlgChldVen *OpenOfferLinePrices(QWidget *owner, QWidget *maker, const QStringList &header, const QStringList &line,
                                 quint16 kindWord, int left, int top, TBrowseChosen onChosen)
{
    return OpenWorkerWindow<TAnbdprTbl>(owner, maker, header, line, kindWord, u"Product Prijzen Muteren"_s, left, top,
                                        std::move(onChosen));
}
