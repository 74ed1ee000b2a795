/*
 * Lets the user edit the sort characteristics of one order line in a grid window. The constructor
 * opens the tables, defines the columns and loads the rows; m_rows does the reading, checking and
 * saving, while the window only carries rows to cells and back. CellExit passes a typed or chosen
 * code or value to m_rows, and Save repeats that check for the current cell before SaveAll writes
 * the whole list. The maker is told of a save or delete through OnChosen. When the order line
 * under the window changes to another one, the window cancels itself.
 */
#include "orders/ui/order_sorts_window.h"

#include "core/general/text_functions.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "core/ui/window_helpers.h"
#include "orders/order_line_sort_rows.h"
#include "products/sort_characteristics.h"
#include "windows/browse_row_store.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/worker.h"

#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// ORDSORT fields.
constexpr int kOrderKeyField = 1;
constexpr int kOrderNumberField = 2;
constexpr int kLineNumberField = 3;
constexpr int kCodeField = 4;
constexpr int kValueField = 5;
constexpr int kFreeTextField = 6;

// Hidden columns after the key copies.
constexpr int kLoadedCodeColumn = 8;
// Holds "J" for a mandatory row and nothing otherwise. Both hidden columns lie past the five shown
// ones, yet travel with the row so that RowOf can restore them.
constexpr int kMandatoryColumn = 9;

// The red part sits in the lowest byte of a TColor and blue in the third, so FF at the right-hand
// end is red 255.
constexpr TColor kMandatoryColour = 0x006C6CFF; // red 255, green 108, blue 108
constexpr TColor kOptionalColour = 0x0088FF88; // red 136, green 255, blue 136

// The fallback serves when the table is missing or not open, or has fewer fields than asked for,
// so that the column still gets a width.
int TableFieldWidth(TDbList &tables, int tableId, int field, int fallback)
{
    TDbfTb *table = tables.GetTable(tableId);
    return table != nullptr && table->Active() && field <= table->FieldCount()
        ? table->FieldSize(field)
        : fallback;
}

// Case and surrounding spaces do not matter: " s99" counts as well.
bool IsFreeTextCode(const QString &code)
{
    return code.trimmed().toUpper() == QLatin1String("S99");
}

} // namespace

// Each step runs only if the one before succeeded, with the outcome kept in ok. m_rows has to
// exist before LoadRows, which reads through it, and the columns are defined before the window is
// shown.
TOrdsTbl::TOrdsTbl(TAlgChldVen *owner, QWidget *maker, const QStringList &header,
    const QStringList &line, quint16 kindWord, const QString &caption, int colourScheme, int left,
    int top, TBrowseChosen onChosen)
    : TAlgTbl(owner)
    , m_header(header)
{
    std::vector<TTableSpec> tables { TTableSpec(TableIdORDSORT) };
    for (int id : { TableIdPROD, TableIdPRDSRT, TableIdSRTKMGW, TableIdSRTKM, TableIdVBNRGLG,
             TableIdVBNSCD }) {
        tables.push_back(TTableSpec(id));
    }
    bool ok = OpenTables(tables)
        && Initialise(maker, TableIdORDSORT, std::move(onChosen), line, 12, 2, kindWord, caption,
            colourScheme);
    if (ok) {
        TDbList &list = BrowseTables();
        TOrderSortTables sortTables;
        sortTables.orderSorts = list.GetTable(TableIdORDSORT);
        sortTables.products = list.GetTable(TableIdPROD);
        sortTables.extraSortings = list.GetTable(TableIdPRDSRT);
        sortTables.characteristics = list.GetTable(TableIdSRTKM);
        sortTables.values = list.GetTable(TableIdSRTKMGW);
        sortTables.regulations = list.GetTable(TableIdVBNRGLG);
        sortTables.vbnSortCodes = list.GetTable(TableIdVBNSCD);
        // The rows are tied to one order line by values 1, 2, 3 and 6 of the line. value() gives
        // an empty string when the list is shorter.
        m_rows = std::make_unique<TOrderLineSortRows>(
            TOrderSortLine { line.value(1), line.value(2), line.value(3), line.value(6) },
            sortTables);
        ok = DefineColumns() && ShowWindow(top, left);
    }
    if (ok) {
        ShowHeaderLabels();
        ok = LoadRows();
    }
    if (!ok) {
        // A failure at any step ends here: the tables are closed and the window goes away without
        // entering a cell.
        BrowseTables().CloseAll();
        Venster->close();
        return;
    }
    FillVisibleRows();
    CurrentColumn = kValueColumn;
    CurrentRow = 1;
    EnterCell();
}

// Defined here because destroying the unique_ptr m_rows needs the complete type
// TOrderLineSortRows.
TOrdsTbl::~TOrdsTbl() = default;

bool TOrdsTbl::DefineColumns()
{
    // The position in this list is the column number and the entry the ORDSORT field, with 0 for a
    // column without a field. The code field stands twice, at 0 for editing and at 8 as the code
    // that was loaded, so a changed code can be told from its original.
    ColumnCount = SetColumnFields({ kCodeField, 0, 0, kValueField, kFreeTextField, kOrderKeyField,
        kOrderNumberField, kLineNumberField, kCodeField, 0, 0 });
    ShownColumns = 5;
    FixedColumns = 0;
    TStrList descriptions, pictures;
    if (!InitTblArrays(TableIdORDSORT, descriptions, pictures)) {
        return false;
    }
    TDbList &tables = BrowseTables();
    ColumnCaptions.Put(kDescriptionColumn, u"Omschrijving"_s);
    Grid.SetColumnWidth(kDescriptionColumn, TableFieldWidth(tables, TableIdSRTKM, 2, 40));
    ColumnCaptions.Put(kRegulationColumn, u"Regelgeving"_s);
    Grid.SetColumnWidth(kRegulationColumn, TableFieldWidth(tables, TableIdVBNRGLG, 2, 40));
    ColumnCaptions.Put(kValueColumn, u"Waarde"_s);
    ColumnWidthFactor.Put(kCodeColumn, 1.1);
    ColumnWidthFactor.Put(kRegulationColumn, 0.75);
    ColumnWidthFactor.Put(kValueColumn, 2.0);
    ColumnWidthFactor.Put(kFreeTextColumn, 0.75);
    // These four are filled by the program, so the user cannot type in them.
    for (int column :
        { kDescriptionColumn, kRegulationColumn, kLoadedCodeColumn, kMandatoryColumn }) {
        SetColumnPicture(column, u"a-"_s);
        Grid.SetColumnEditable(column, false);
    }
    if (MaySave) {
        ColumnHints.Put(kCodeColumn,
            FieldDescriptionText(u"ORDSORT"_s, kCodeField) + u" ... "_s + u"[Tab] = Zoeken"_s
                + u"     "_s + u"[Enter] op Leeg = Hele Regel Wissen"_s);
        ColumnHints.Put(kValueColumn,
            FieldDescriptionText(u"ORDSORT"_s, kValueField) + u" ... "_s + u"[Tab] = Zoeken"_s
                + u" Regels zonder waarde worden niet bewaard"_s);
        ColumnHints.Put(kFreeTextColumn,
            u"U kunt alleen bij sortering S99 een afwijkende productomschrijving opgeven."_s);
        AddColumnButtons({ kCodeField, kValueField }, { u"Zoeken"_s, u"Zoeken"_s }, u"ZZ"_s);
    } else {
        // Without the right to save, the shown columns are all closed. A picture starting with N
        // stays numeric as "N-"; the others become "-".
        for (int column = 0; column < ShownColumns; ++column) {
            SetColumnPicture(
                column, GetColumnPicture(column).startsWith(QLatin1Char('N')) ? u"N-"_s : u"-"_s);
            Grid.SetColumnEditable(column, false);
        }
    }
    return true;
}

void TOrdsTbl::ShowHeaderLabels()
{
    const TStrList &line = KeyValues();
    m_orderText = u"Order Nr.: "_s + TrimLeftSpaces(line.Get(2));
    m_productText
        = u"Product: "_s + TrimLeftSpaces(line.Get(6)) + u" - "_s + TrimRightSpaces(line.Get(9));
    // A heading label can be absent, so each one is tested before use.
    if (HeadingLabels[0] != nullptr) {
        HeadingLabels[0]->SetLeftText(m_orderText);
        HeadingLabels[0]->show();
    }
    if (HeadingLabels[1] != nullptr) {
        HeadingLabels[1]->SetLeftText(m_productText);
        HeadingLabels[1]->show();
    }
}

// Counterpart of RowOf. A new member of TOrderSortRow has to be added to both and to the buffer
// source in LoadRows, or it gets lost between loading and saving.
void TOrdsTbl::ShowRow(int row, const TOrderSortRow &values)
{
    SetCell(kCodeColumn, row, values.code);
    SetCell(kDescriptionColumn, row, values.description);
    SetCell(kRegulationColumn, row, values.regulation);
    SetCell(kValueColumn, row, values.value);
    SetCell(kFreeTextColumn, row, values.freeText);
    SetCell(kLoadedCodeColumn, row, values.loadedCode);
    SetCell(kMandatoryColumn, row, values.mandatory ? u"J"_s : QString());
}

// Trims the code and the loaded code, so that cell padding cannot make them differ; value and free
// text are taken as they stand in the cell.
TOrderSortRow TOrdsTbl::RowOf(int row)
{
    TOrderSortRow values;
    values.code = GetCell(kCodeColumn, row).trimmed();
    values.description = GetCell(kDescriptionColumn, row);
    values.regulation = GetCell(kRegulationColumn, row);
    values.value = GetCell(kValueColumn, row);
    values.freeText = GetCell(kFreeTextColumn, row);
    values.loadedCode = GetCell(kLoadedCodeColumn, row).trimmed();
    values.mandatory = GetCell(kMandatoryColumn, row).trimmed() == QLatin1String("J");
    return values;
}

// Reads the rows at once but hands them to the grid's buffer one by one, as it asks for them.
// False means that reading failed and the message has already been shown.
bool TOrdsTbl::LoadRows()
{
    const QCursor previous = SetHourglassCursor();
    ClearBuffers();
    std::vector<TOrderSortRow> rows;
    try {
        rows = m_rows->Load();
    } catch (const std::exception &error) {
        RestoreCursor(previous);
        ShowGlyphMessage(3, u"Gegevens konden niet gelezen worden"_s,
            QStringList { QString::fromUtf8(error.what()) }, 0);
        return false;
    }
    if (BufferFiles) {
        // The source is called after this function has returned, so rows and position live in
        // shared pointers that the lambda owns. Copies of the lambda then also advance the same
        // position instead of starting again at the first row.
        auto shared = std::make_shared<std::vector<TOrderSortRow>>(std::move(rows));
        auto next = std::make_shared<std::size_t>(0);
        BufferFiles->SetLowerSource([shared, next](TTblTmpFiles &files) {
            // False tells the buffer that the rows have run out; an empty list gives it on the
            // first call.
            if (*next >= shared->size()) {
                return false;
            }
            const TOrderSortRow &row = (*shared)[(*next)++];
            files.ClearBuffer();
            files.SetBufferColumn(kCodeColumn, row.code);
            files.SetBufferColumn(kDescriptionColumn, row.description);
            files.SetBufferColumn(kRegulationColumn, row.regulation);
            files.SetBufferColumn(kValueColumn, row.value);
            files.SetBufferColumn(kFreeTextColumn, row.freeText);
            files.SetBufferColumn(kLoadedCodeColumn, row.loadedCode);
            files.SetBufferColumn(
                kMandatoryColumn, row.mandatory ? QStringLiteral("J") : QString());
            return true;
        });
    }
    RestoreCursor(previous);
    // Loading is no change by the user, so the window starts unmodified.
    Modified = false;
    return true;
}

// The base class colours the row first, and rows with a code then get the mandatory or optional
// colour. Cells that can be edited receive the same colour, so the row shows as one band.
void TOrdsTbl::RowColours(TTblRegel &row)
{
    TAlgTbl::RowColours(row);
    const TTblCell *code = row.Cells(kCodeColumn);
    const TTblCell *mandatory = row.Cells(kMandatoryColumn);
    // Only data rows with a code: heading and footer keep their colours.
    if (code == nullptr || mandatory == nullptr || code->Row < 1 || code->Row > VisibleRows
        || IsBlank(code->Text())) {
        return;
    }
    const bool isMandatory = mandatory->Text().trimmed() == QLatin1String("J");
    row.CellColour = isMandatory ? kMandatoryColour : kOptionalColour;
    row.EditableColour = row.CellColour;
    row.TextColour = 0;
}

// The editable flag belongs to a whole column, while the rule depends on the row: S99 takes free
// text and no value, other codes the reverse. It is therefore set again on entry, before the base
// class enters the cell.
void TOrdsTbl::EnterCell()
{
    if (MaySave && CurrentRow >= 1) {
        const bool freeText = IsFreeTextCode(GetCell(kCodeColumn, CurrentRow));
        Grid.SetColumnEditable(kValueColumn, !freeText);
        Grid.SetColumnEditable(kFreeTextColumn, freeText);
    }
    TAlgTbl::EnterCell();
}

// Checks the cell being left and works out where to go next. A refusal returns false with the same
// cell as target. The target row can lie one past the visible rows, so callers must allow for
// that.
bool TOrdsTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    TOrderSortRow values = RowOf(row);
    bool accepted = true;
    int step = 1;
    if (column == kCodeColumn) {
        // Only mode 1 clears the row; Save and ReceiveChoice pass 2, so an empty code does not
        // wipe a row there.
        if (IsBlank(values.code) && mode == 1) {
            // Enter on an empty code: the whole row goes.
            ShowRow(row, TOrderSortRow {});
            nextColumn = kCodeColumn;
            nextRow = row + 1;
            return true;
        }
        accepted = m_rows->AcceptCode(values);
        // The whole row is shown again even when the code is refused, whereas a value is written
        // back only after it was accepted.
        ShowRow(row, values);
        step = 2;
    } else if (column == kValueColumn) {
        accepted = m_rows->AcceptValue(values);
        if (accepted) {
            SetCell(kValueColumn, row, values.value);
        }
    }
    if (!accepted) {
        nextColumn = column;
        nextRow = row;
        return false;
    }
    // Taken from the cell again, since the check may have rewritten what was typed.
    CellText = GetCell(column, row);
    nextColumn = column + step;
    nextRow = row;
    // Leaving column 4 with step 1 gives 5, which is past the shown columns, so the move goes to
    // the next row: to the code when that row is still empty, otherwise to the same column.
    if (nextColumn >= ShownColumns) {
        nextRow = row + 1;
        nextColumn = row + 1 <= VisibleRows && IsBlank(GetCell(kCodeColumn, row + 1)) ? kCodeColumn
                                                                                      : column;
    }
    return true;
}

// Opens a search list for the code or the value. The column goes along as tag and comes back in
// ReceiveChoice, which uses it to find the cell to fill.
bool TOrdsTbl::CellSearch(int column, int row, int mode)
{
    if (!MaySave || (column != kCodeColumn && column != kValueColumn)) {
        return false;
    }
    // In mode 1 the cell is emptied first, so the search starts without a text.
    if (mode == 1) {
        SetCell(column, row, QString());
    }
    const QString text = GetCell(column, row).trimmed();
    const QPoint point = Venster ? Venster->mapToGlobal(QPoint(0, 0)) : QPoint();
    TBrowseSearchArguments arguments;
    arguments.returnField = 1;
    if (column == kCodeColumn) {
        return OpenRecordSearch(TableIdSRTKM, point, arguments, text, column);
    }
    const QString code = GetCell(kCodeColumn, row).trimmed();
    // Values are listed per code, so without a code there is nothing to filter on.
    if (code.isEmpty()) {
        return false;
    }
    arguments.returnField = 2;
    return OpenFilteredRecordSearch(TableIdSRTKMGW, point, arguments, text, column, code, 1);
}

// Puts the chosen record in the cell and sends it through CellExit, so a choice meets the same
// checks as typed text. A column that is closed to editing or not shown is ignored.
void TOrdsTbl::ReceiveChoice(
    QObject *, TDbfTb *table, int tag, const QString &keyText, const QString &)
{
    if (tag < 0 || tag >= ShownColumns || !ColumnEditable(tag)) {
        return;
    }
    QString value = keyText;
    if (table != nullptr) {
        // Has to agree with the return fields set in CellSearch: field 2 for a value and field 1
        // for a code.
        value = tag == kValueColumn ? table->GetFieldPadded(2) : table->GetFieldPadded(1);
    }
    SetCell(tag, CurrentRow, value);
    Modified = true;
    int nextColumn = tag;
    int nextRow = CurrentRow;
    if (CellExit(tag, CurrentRow, 2, nextColumn, nextRow)) {
        CurrentColumn = std::clamp(nextColumn, 0, std::max(ShownColumns - 1, 0));
        // CellExit may answer VisibleRows + 1 after the last row; the clamp keeps the cursor
        // inside the grid.
        CurrentRow = std::clamp(nextRow, 1, VisibleRows);
    }
    EnterCell();
}

// Collects the list and saves it in one call. After an exception the message is shown, Modified
// stays as it was and false keeps the window open in Save.
bool TOrdsTbl::SaveAll()
{
    const QCursor previous = SetHourglassCursor();
    std::vector<TOrderSortRow> rows;
    // The grid draws its rows from the source bit by bit. Rows that were never scrolled into view
    // must be fetched first, or they would be missing from the saved list.
    FetchAllRows();
    // Rows are read through a scratch row, so the visible ones are not overwritten; it is cleared
    // afterwards.
    const int scratch = ScratchRow();
    for (int n = 1; n <= ListRowCount(); ++n) {
        ReadRow(n, scratch);
        rows.push_back(RowOf(scratch));
    }
    GridRow(scratch)->Clear();
    int count = 0;
    try {
        count = m_rows->SaveAll(rows);
    } catch (const std::exception &error) {
        RestoreCursor(previous);
        ShowGlyphMessage(3, u"Sorteerkenmerken konden niet bewaard worden"_s,
            QStringList { QString::fromUtf8(error.what()) }, 0);
        return false;
    }
    // Value 20 keeps its present width, with a minimum of 2: a text of three characters gives 3,
    // an empty one 2.
    const int width = std::max<int>(2, int(KeyValues().Get(20).size()));
    m_ownKeyValues.Put(20, SortCountText(count, width));
    Modified = false;
    RestoreCursor(previous);
    return true;
}

// Exceptions pass through to Delete, which shows the message.
void TOrdsTbl::DeleteAll() { m_rows->DeleteAll(); }

// Checks the current cell first, because its text may not have been through CellExit yet. A
// refused cell or a failed save returns to the grid. OnChosen comes after SaveAll, which has set
// the new count by then.
void TOrdsTbl::Save(int mode)
{
    LeaveCell();
    int nextColumn = 0;
    int nextRow = 0;
    if (!CellExit(CurrentColumn, CurrentRow, 2, nextColumn, nextRow)) {
        Beep();
        EnterCell();
        return;
    }
    if (!SaveAll()) {
        EnterCell();
        return;
    }
    if (OnChosen && Maker) {
        OnChosen(Venster.data(), KeyValues(), mode);
    }
    CloseWindow();
}

// Esc goes back to the cell and the first choice deletes. Any other answer closes the window
// without deleting or calling OnChosen.
void TOrdsTbl::Delete()
{
    LeaveCell();
    const int answer = ConfirmDeleteData(Venster.data());
    if (answer == kChoiceEsc) {
        EnterCell();
        return;
    }
    if (answer == kChoiceFirst) {
        try {
            DeleteAll();
        } catch (const std::exception &error) {
            ShowGlyphMessage(3, u"Gegevens konden niet verwijderd worden"_s,
                QStringList { QString::fromUtf8(error.what()) }, 0);
            EnterCell();
            return;
        }
        if (OnChosen && Maker) {
            // Passes the header as received, kept current by HeaderChangedList, and not the line's
            // own key values that Save hands over.
            OnChosen(Venster.data(), TStrList(m_header), 2);
        }
    }
    Modified = false;
    CloseWindow();
}

void TOrdsTbl::HeaderChanged(quint16 kindWord, TDbfTb *)
{
    // An empty list can never match the line, so this call always ends in Cancel.
    HeaderChangedList(kindWord, QStringList());
}

void TOrdsTbl::HeaderChangedList(quint16 kindWord, const QStringList &values)
{
    if (Venster) {
        BringChildWindowToFront(Venster.data());
    }
    const TStrList &line = KeyValues();
    // The same line means the same kind word, other than 2, and equal values 1 to 4. More than
    // four values must be present, as index 4 is read.
    const bool sameLine = kindWord == KindWord() && kindWord != 2 && values.size() > 4
        && line.Get(1) + line.Get(2) == values.value(1) + values.value(2)
        && line.Get(3).trimmed() == values.value(3).trimmed()
        && line.Get(4).trimmed() == values.value(4).trimmed();
    if (sameLine) {
        // Copies values 0 to 20 at most and does not lengthen m_header, so extra values are
        // dropped.
        for (int i = 0; i <= 20 && i < values.size(); ++i) {
            if (i < m_header.size()) {
                m_header[i] = values.at(i);
            }
        }
        return;
    }
    Cancel();
}

TAlgChldVen *OpenOrderSortCharacteristics(QWidget *owner, QWidget *maker, const QStringList &header,
    const QStringList &line, quint16 kindWord, int left, int top, TBrowseChosen onChosen)
{
    return OpenWorkerWindow<TOrdsTbl>(owner, maker, header, line, kindWord,
        u"Sorteringkenmerken Muteren"_s, 0, left, top, std::move(onChosen));
}
