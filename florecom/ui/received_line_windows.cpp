/*
 * Builds three grid windows on one received order line: its characteristics, which can be edited,
 * and its parties and delivery requirements, which are only shown. Each constructor opens the
 * tables, initialises the grid, defines the columns, shows the window and loads the rows; a
 * failing step closes tables and window. LoadRows reads all rows at once and gives the grid's
 * buffer a function that yields one row per call until it returns false. The padded line key takes
 * its widths from the tables, so these must be open first. Only the characteristics window saves,
 * through TFeLineCharacteristics, which also checks each edited cell.
 */
#include "florecom/ui/received_line_windows.h"

#include "core/general/text_functions.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "core/ui/window_helpers.h"
#include "florecom/received_line_details.h"
#include "masters/relation.h"
#include "products/sort_characteristics.h"
#include "windows/browse_row_store.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/worker.h"

#include <QWidget>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Gives the fallback when the table is missing, not active or has fewer fields than asked, so that
// a window can still size its columns and build its key. The null test has to stay first, as the
// other two use the pointer.
int TableFieldWidth(TDbList &tables, int tableId, int field, int fallback)
{
    TDbfTb *table = tables.GetTable(tableId);
    return table != nullptr && table->Active() && field <= table->FieldCount() ? table->FieldSize(field) : fallback;
}

// The FeLineKey of a line list: items 1 (the order key) and 2 (the number).
QString LineKeyOf(const QStringList &line, TDbList &tables)
{
    // The parts must have their stored widths or the key matches no record. With the fallback
    // widths 46 and 4, line number "7" becomes three spaces and "7", placed behind the order key
    // that is filled with spaces to 46. An item missing from the list counts as empty and gives
    // only spaces.
    const int orderWidth = TableFieldWidth(tables, TableIdFEORDR, 1, 46);
    const int numberWidth = TableFieldWidth(tables, TableIdFEORDR, 2, 4);
    return PadRight(line.value(1), std::uint16_t(orderWidth), QLatin1Char(' ')) +
           PadLeft(line.value(2).trimmed(), std::uint16_t(numberWidth), QLatin1Char(' '));
}

// Every shown column read-only (a window that shows what was received).
void MakeReadOnly(TAlgTbl &grid)
{
    // Hidden columns are left alone. The present picture is read before it is replaced, so this
    // has to run after the pictures are set: one that starts with N becomes "N-", any other
    // becomes "-".
    for (int column = 0; column < grid.ShownColumns; ++column) {
        grid.SetColumnPicture(column, grid.GetColumnPicture(column).startsWith(QLatin1Char('N')) ? u"N-"_s : u"-"_s);
        grid.Grid.SetColumnEditable(column, false);
    }
}

// "Product Code: " + product + " " + description, "Fust: " + packaging and
// "Registratiecode: " + registration code of the line list.
void ShowLineLabels(TAlgTbl &grid, const QStringList &line, int productItem, QString &productText,
                    QString &registrationText)
{
    // Both texts are built even when the grid has no heading labels, because HeaderText returns
    // them. The product item differs by caller: the characteristics window passes 6, the
    // requirements window 7.
    productText = u"Product Code: "_s + TrimLeftSpaces(line.value(productItem)) + u" "_s +
                  TrimLeftSpaces(line.value(8));
    registrationText = u"Registratiecode: "_s + line.value(27);
    if (grid.HeadingLabels[0] != nullptr) {
        grid.HeadingLabels[0]->SetLeftText(productText);
        grid.HeadingLabels[0]->SetRightText(u"Fust: "_s + line.value(17));
        grid.HeadingLabels[0]->show();
    }
    if (grid.HeadingLabels[1] != nullptr) {
        grid.HeadingLabels[1]->SetLeftText(registrationText);
        grid.HeadingLabels[1]->show();
    }
}

// Moves one column on, from the last shown column to the next row's first.
bool NextColumn(const TAlgTbl &grid, int column, int row, int &nextColumn, int &nextRow)
{
    // The target goes back through the two references, and the result is true because nothing is
    // checked here. With 5 shown columns, leaving column 4 of row 2 leads to column 0 of row 3, so
    // the hidden columns are never entered.
    nextColumn = column + 1;
    nextRow = row;
    if (nextColumn >= grid.ShownColumns) {
        nextColumn = 0;
        nextRow = row + 1;
    }
    return true;
}

} // namespace

// ---- TFEOrdsTbl ----

namespace {
// The hidden columns of the characteristics window.
constexpr int kKeyColumn = 5;
// The code and value as they were loaded travel with each row in these hidden columns. RowOf hands
// them back to the row logic at every cell exit and at the save, next to what the user made of
// them.
constexpr int kLoadedCodeColumn = 6;
constexpr int kLoadedValueColumn = 7;
} // namespace

TFEOrdsTbl::TFEOrdsTbl(TAlgChldVen *owner, QWidget *maker, const QStringList &line, quint16 kindWord,
                       const QString &caption, int colourScheme, int left, int top, TBrowseChosen onChosen)
    : TAlgTbl(owner)
{
    std::vector<TTableSpec> tables{TTableSpec(TableIdSRTKM), TTableSpec(TableIdSRTKMGW), TTableSpec(TableIdPROD),
                                   TTableSpec(TableIdFEORDS), TTableSpec(TableIdFEORDR)};
    bool ok = OpenTables(tables) &&
              Initialise(maker, TableIdFEORDS, std::move(onChosen), line, 10, 3, kindWord, caption, colourScheme);
    if (ok) {
        // Made between Initialise and ShowWindow: the key needs the open tables for its widths,
        // and LoadRows and CellExit need the object.
        m_rows = std::make_unique<TFeLineCharacteristics>(BrowseTables(), LineKeyOf(line, BrowseTables()),
                                                          line.value(7));
        ok = DefineColumns() && ShowWindow(top, left);
    }
    if (ok) {
        ShowHeaderLabels();
        ok = LoadRows();
    }
    // Returns before any row is filled or cell entered, since after a failure there may be no row
    // object and the window is already closing.
    if (!ok) {
        BrowseTables().CloseAll();
        Venster->close();
        return;
    }
    FillVisibleRows();
    // Editing starts on the value, not the code. Columns count from 0 and rows from 1.
    CurrentColumn = kValueColumn;
    CurrentRow = 1;
    EnterCell();
}

// Defined here because the unique_ptr needs the complete TFeLineCharacteristics to delete it, and
// the header only declares that class.
TFEOrdsTbl::~TFEOrdsTbl() = default;

bool TFEOrdsTbl::DefineColumns()
{
    // The place in the list is the column, the number is the FEORDS field, and 0 is a column
    // without a field. Fields 3 and 4 occur twice: shown in columns 1 and 3, and hidden in 6 and 7
    // for the loaded code and value.
    ColumnCount = SetColumnFields({2, 3, 0, 4, 5, 1, 3, 4, 0});
    ShownColumns = 5;
    FixedColumns = 0;
    TStrList descriptions, pictures;
    if (!InitTblArrays(TableIdFEORDS, descriptions, pictures)) {
        return false;
    }
    // The description is not a FEORDS field, so InitTblArrays has nothing for it. Caption, width
    // and picture are set by hand, with the width of SRTKM field 2, or 40 if that cannot be read.
    ColumnCaptions.Put(kDescriptionColumn, u"Omschrijving"_s);
    Grid.SetColumnWidth(kDescriptionColumn, TableFieldWidth(BrowseTables(), TableIdSRTKM, 2, 40));
    ColumnWidthFactor.Put(kCodeColumn, 2.2);
    ColumnWidthFactor.Put(kDescriptionColumn, 1.2);
    ColumnWidthFactor.Put(kValueColumn, 2.2);
    ColumnWidthFactor.Put(kOriginColumn, 1.8);
    SetColumnPicture(kDescriptionColumn, u"a-"_s);
    Grid.SetColumnEditable(kDescriptionColumn, false);
    // Kinds 1 and 3 can edit the code and the value, and get the search hints and buttons for
    // them; the number and the origin are locked. For any other kind all shown columns are locked.
    if (KindWord() == 1 || KindWord() == 3) {
        const QString rest = u"  ..  Regels zonder kenmerk of waarde worden niet bewaard"_s;
        ColumnHints.Put(kCodeColumn, FieldDescriptionText(u"FEORDS"_s, 3) + u"  ..  "_s + u"[Tab] = Zoeken"_s + rest);
        ColumnHints.Put(kValueColumn, FieldDescriptionText(u"FEORDS"_s, 4) + u"  ..  "_s + u"[Tab] = Zoeken"_s + rest);
        AddColumnButtons({3, 4}, {u"Zoeken"_s, u"Zoeken"_s}, u"ZZ"_s);
        for (int column : {kNumberColumn, kOriginColumn}) {
            SetColumnPicture(column, GetColumnPicture(column).startsWith(QLatin1Char('N')) ? u"N-"_s : u"-"_s);
            Grid.SetColumnEditable(column, false);
        }
    } else {
        MakeReadOnly(*this);
    }
    return true;
}

void TFEOrdsTbl::ShowHeaderLabels()
{
    // ShowLineLabels wants a QStringList, so the key values are copied from item 0 on; that keeps
    // item n at index n.
    QStringList line;
    for (int i = 0; i < KeyValues().Count(); ++i) {
        line << KeyValues().Get(i);
    }
    ShowLineLabels(*this, line, 6, m_productText, m_registrationText);
}

// Writes the same columns that RowOf reads, the two hidden loaded ones included. A field added to
// one and not to the other would be lost at the next cell exit or save. The hidden key column is
// left out, as LoadRows fills it.
void TFEOrdsTbl::ShowRow(int row, const TFeCharacteristicRow &values)
{
    SetCell(kNumberColumn, row, values.number);
    SetCell(kCodeColumn, row, values.code);
    SetCell(kDescriptionColumn, row, values.description);
    SetCell(kValueColumn, row, values.value);
    SetCell(kOriginColumn, row, values.origin);
    SetCell(kLoadedCodeColumn, row, values.loadedCode);
    SetCell(kLoadedValueColumn, row, values.loadedValue);
}

// Gives a copy, so the row logic can change the values without touching the grid until ShowRow
// puts them back. SaveAll uses it on the scratch row as well.
TFeCharacteristicRow TFEOrdsTbl::RowOf(int row)
{
    TFeCharacteristicRow values;
    values.number = GetCell(kNumberColumn, row);
    values.code = GetCell(kCodeColumn, row);
    values.description = GetCell(kDescriptionColumn, row);
    values.value = GetCell(kValueColumn, row);
    values.origin = GetCell(kOriginColumn, row);
    values.loadedCode = GetCell(kLoadedCodeColumn, row);
    values.loadedValue = GetCell(kLoadedValueColumn, row);
    return values;
}

bool TFEOrdsTbl::LoadRows()
{
    const QCursor previous = SetHourglassCursor();
    ClearBuffers();
    std::vector<TFeCharacteristicRow> rows;
    try {
        // All rows are read here, inside the try, so a failing read is reported at once and does
        // not surface later while the grid is fetching rows.
        rows = m_rows->Load();
    } catch (const std::exception &error) {
        // The pointer is restored on both ways out, and here before the message appears.
        RestoreCursor(previous);
        ShowGlyphMessage(3, u"Gegevens konden niet gelezen worden"_s, QStringList{QString::fromUtf8(error.what())}, 0);
        return false;
    }
    if (BufferFiles) {
        // The function given to the buffer can run after this method has returned, so it shares
        // ownership of the rows and of the read position. With two rows, the third call finds
        // position 2, equals the size, and returns false.
        auto shared = std::make_shared<std::vector<TFeCharacteristicRow>>(std::move(rows));
        auto next = std::make_shared<std::size_t>(0);
        const QString key = KeyValues().Get(1);
        BufferFiles->SetLowerSource([shared, next, key](TTblTmpFiles &files) {
            if (*next >= shared->size()) {
                return false;
            }
            const TFeCharacteristicRow &row = (*shared)[(*next)++];
            files.ClearBuffer();
            files.SetBufferColumn(kNumberColumn, row.number);
            files.SetBufferColumn(kCodeColumn, row.code);
            files.SetBufferColumn(kDescriptionColumn, row.description);
            files.SetBufferColumn(kValueColumn, row.value);
            files.SetBufferColumn(kOriginColumn, row.origin);
            files.SetBufferColumn(kKeyColumn, key);
            files.SetBufferColumn(kLoadedCodeColumn, row.loadedCode);
            files.SetBufferColumn(kLoadedValueColumn, row.loadedValue);
            return true;
        });
    }
    RestoreCursor(previous);
    // Filling the grid is not an edit; without this reset SaveAll could write rows that nobody
    // changed.
    Modified = false;
    return true;
}

bool TFEOrdsTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    // Only mode 1 counts as entering for the row logic; ReceiveChoice comes in with mode 2.
    const bool enter = mode == 1;
    if (column != kCodeColumn && column != kValueColumn) {
        return NextColumn(*this, column, row, nextColumn, nextRow);
    }
    TFeCharacteristicRow values = RowOf(row);
    // The row logic gets the whole row and not just the cell, as the description, the origin and
    // the loaded values belong to the same decision.
    const bool accepted = column == kCodeColumn ? m_rows->AcceptCode(values, enter) : m_rows->AcceptValue(values, enter);
    // A refused cell stays the current one, and the grid keeps what was typed because ShowRow has
    // not run yet.
    if (!accepted) {
        nextColumn = column;
        nextRow = row;
        return false;
    }
    // The row logic may have changed more than the cell that was left, so the whole row is written
    // back. CellText is then read again, so that it matches the cell and not the typing.
    ShowRow(row, values);
    CellText = GetCell(column, row);
    if (column == kCodeColumn) {
        // A code leads to its value; an empty one to the next row.
        nextColumn = IsBlank(values.code) ? kCodeColumn : kValueColumn;
        nextRow = IsBlank(values.code) ? row + 1 : row;
        return true;
    }
    return NextColumn(*this, column, row, nextColumn, nextRow);
}

bool TFEOrdsTbl::CellSearch(int column, int row, int mode)
{
    // A search would change the cell, so it is open only where saving is allowed, and only for the
    // code and the value.
    if (!MaySave || (column != kCodeColumn && column != kValueColumn)) {
        return false;
    }
    // Mode 1 starts with an emptied cell, so the search below begins without a start text.
    if (mode == 1) {
        SetCell(column, row, QString());
    }
    const QPoint point = Venster ? Venster->mapToGlobal(QPoint(0, 0)) : QPoint();
    TBrowseSearchArguments arguments;
    arguments.returnField = 1;
    if (column == kCodeColumn) {
        return OpenRecordSearch(TableIdSRTKM, point, arguments, GetCell(column, row).trimmed(), column);
    }
    // Values are listed for one code, so a row without a code cannot search for a value and
    // nothing opens.
    const QString code = GetCell(kCodeColumn, row).trimmed();
    if (code.isEmpty()) {
        return false;
    }
    TDbfTb *values = BrowseTables().GetTable(TableIdSRTKMGW);
    const QString typed = GetCell(column, row).trimmed();
    // Typed text is brought to the form of the value codes, at the width of field 2 or 3 when the
    // table is not there. Empty text stays empty, so that the formatting cannot make a code of it.
    const QString start = typed.isEmpty() ? typed : FormatSortValueCode(typed, values != nullptr ? values->FieldWidth(2) : 3);
    arguments.returnField = 2;
    return OpenFilteredRecordSearch(TableIdSRTKMGW, point, arguments, start, column, code, 1);
}

void TFEOrdsTbl::ReceiveChoice(QObject *, TDbfTb *table, int tag, const QString &keyText, const QString &)
{
    // The tag is the column that CellSearch passed on, so a choice for another column is ignored.
    if (tag != kCodeColumn && tag != kValueColumn) {
        return;
    }
    QString value = keyText;
    if (table != nullptr) {
        // Takes the field that CellSearch named as return field: 2 for a value, 1 for a code. The
        // key text serves only when no record comes along.
        value = tag == kValueColumn ? table->GetFieldPadded(2) : table->GetFieldPadded(1);
    }
    SetCell(tag, CurrentRow, value);
    Modified = true;
    int nextColumn = tag;
    int nextRow = CurrentRow;
    // A chosen code or value passes the same check as a typed one. If it is refused, the choice
    // stays in the cell and the cell stays current.
    if (CellExit(tag, CurrentRow, 2, nextColumn, nextRow)) {
        // CellExit does not limit the row. An empty code on the last visible row asks for the row
        // below it, and the clamp brings that back to the last visible one.
        CurrentColumn = std::clamp(nextColumn, 0, std::max(ShownColumns - 1, 0));
        CurrentRow = std::clamp(nextRow, 1, VisibleRows);
    }
    EnterCell();
}

bool TFEOrdsTbl::SaveAll()
{
    // Without changes nothing is written, and item 24 keeps the value it had.
    if (!Modified) {
        return true;
    }
    std::vector<TFeCharacteristicRow> rows;
    // The buffer fetches rows on demand, so those not yet seen have to be brought in first or the
    // loop below would leave them out of the save.
    FetchAllRows();
    const int scratch = ScratchRow();
    for (int n = 1; n <= ListRowCount(); ++n) {
        // RowOf can only read grid cells, so each stored row passes through the scratch row, which
        // is cleared afterwards.
        ReadRow(n, scratch);
        rows.push_back(RowOf(scratch));
    }
    GridRow(scratch)->Clear();
    const TFeLineCharacteristics::TSaved saved = m_rows->SaveAll(rows);
    m_written = saved.written;
    m_ownKeyValues.Put(24, FormatFixedBlankZero(saved.written, 2, 0));
    // Stays set when the save changed something; Save clears it once the result has been reported.
    Modified = saved.changed;
    return true;
}

void TFEOrdsTbl::Save(int mode)
{
    // The window closes only after a successful save. Otherwise it stays open with the user's
    // rows.
    if (SaveAndReport(mode)) {
        Modified = false;
        CloseWindow();
    }
}

// An empty list can never match the line shown, so a notice without a list always ends in Cancel.
void TFEOrdsTbl::HeaderChanged(quint16 kindWord, TDbfTb *) { HeaderChangedList(kindWord, QStringList()); }

void TFEOrdsTbl::HeaderChangedList(quint16 kindWord, const QStringList &values)
{
    if (Venster) {
        BringChildWindowToFront(Venster.data());
    }
    const TStrList &line = KeyValues();
    // The line is the same only when items 1, 2 and 3 agree, so a list of three items or fewer
    // does not count. Kind 2 never matches, not even when this window has kind 2 itself.
    const bool sameLine = kindWord != 2 && kindWord == KindWord() && values.size() > 3 &&
                          line.Get(1) == values.value(1) && line.Get(2) == values.value(2) &&
                          line.Get(3) == values.value(3);
    if (sameLine) {
        // Items above 20 keep their own values, among them item 24, which SaveAll fills. A shorter
        // list changes only the items it has.
        for (int i = 0; i <= 20 && i < values.size(); ++i) {
            m_ownKeyValues.Put(i, values.at(i));
        }
        return;
    }
    Cancel();
}

// ---- TFEOrdrcTbl ----

TFEOrdrcTbl::TFEOrdrcTbl(TAlgChldVen *owner, QWidget *maker, const QStringList &line, const QString &buyerRelation,
                         quint16 kindWord, const QString &caption, int colourScheme, int left, int top)
    : TAlgTbl(owner), m_buyerRelation(buyerRelation)
{
    std::vector<TTableSpec> tables;
    for (int id : {TableIdAFLOC, TableIdKEUZE, TableIdFEORDR, TableIdEDIDEF, TableIdRELATIE, TableIdFEORDRC}) {
        tables.push_back(TTableSpec(id));
    }
    // The callback is left empty, as a window that changes nothing has nothing to report.
    bool ok = OpenTables(tables) &&
              Initialise(maker, TableIdFEORDRC, TBrowseChosen(), line, 12, 1, kindWord, caption, colourScheme) &&
              DefineColumns() && ShowWindow(top, left) && LoadRows();
    if (!ok) {
        BrowseTables().CloseAll();
        Venster->close();
        return;
    }
    FillVisibleRows();
    CurrentColumn = 0;
    CurrentRow = 1;
    EnterCell();
}

TFEOrdrcTbl::~TFEOrdrcTbl() = default;

bool TFEOrdrcTbl::DefineColumns()
{
    // Shown: role, GLN, name, the two contacts, the five texts, the
    // reference columns; hidden: key, slot, the free fields and the loaded
    // GLN.
    ColumnCount = SetColumnFields({0, 3, 0, 7, 8, 9, 14, 15, 16, 17, 18, 11, 12, 13, 19, 20, 21, 22, 1, 2, 4, 5,
                                   10, 6, 3, 0});
    // Columns 0 to 17 are shown and the last eight of the list, 18 to 25, are hidden. Column 19
    // there is field 2, which is what kSlotColumn stands for.
    ShownColumns = 18;
    FixedColumns = 0;
    TStrList descriptions, pictures;
    if (!InitTblArrays(TableIdFEORDRC, descriptions, pictures)) {
        return false;
    }
    // Role and name have field number 0, so their captions and widths cannot come from the FEORDRC
    // definition.
    ColumnCaptions.Put(kRoleColumn, u"Relatietype"_s);
    Grid.SetColumnWidth(kRoleColumn, 12);
    ColumnCaptions.Put(kNameColumn, u"Naam"_s);
    Grid.SetColumnWidth(kNameColumn, TableFieldWidth(BrowseTables(), TableIdRELATIE, 3, 40));
    // The free fields 19 to 22 carry the line's references on the rows
    // below the parties: their columns are as wide as those texts.
    Grid.SetColumnWidth(14, TableFieldWidth(BrowseTables(), TableIdFEORDRC, 1, 50));
    for (int column = 15; column <= 17; ++column) {
        Grid.SetColumnWidth(column, 35);
    }
    ColumnWidthFactor.Put(14, 0.7);
    // What the buyer sent about the parties is shown, never changed.
    MakeReadOnly(*this);
    return true;
}

bool TFEOrdrcTbl::LoadRows()
{
    ClearBuffers();
    QStringList line;
    for (int i = 0; i < KeyValues().Count(); ++i) {
        line << KeyValues().Get(i);
    }
    std::vector<TFePartyRow> rows;
    try {
        rows = LoadFeLineParties(BrowseTables(), LineKeyOf(line, BrowseTables()), m_buyerRelation);
    } catch (const std::exception &error) {
        ShowGlyphMessage(3, u"Gegevens konden niet gelezen worden"_s, QStringList{QString::fromUtf8(error.what())}, 0);
        return false;
    }
    m_loadedSlots.clear();
    for (const TFePartyRow &row : rows) {
        if (row.stored) {
            m_loadedSlots << row.slot;
        }
    }
    if (BufferFiles) {
        auto shared = std::make_shared<std::vector<TFePartyRow>>(std::move(rows));
        auto next = std::make_shared<std::size_t>(0);
        std::vector<int> fields;
        // The map from column to field is copied into the function, so that it does not have to
        // reach back into the window.
        for (int column = 0; column < ColumnCount; ++column) {
            fields.push_back(ColumnField.Get(column));
        }
        BufferFiles->SetLowerSource([shared, next, fields](TTblTmpFiles &files) {
            if (*next >= shared->size()) {
                return false;
            }
            const TFePartyRow &row = (*shared)[(*next)++];
            files.ClearBuffer();
            for (std::size_t column = 0; column < fields.size(); ++column) {
                const int field = fields[column];
                // The row's array is indexed by field number: column 14 takes f[19], and columns 1
                // and 24 both take f[3]. Columns without a field are skipped, and role and name
                // are set after the loop.
                if (field > 0 && field < int(row.f.size())) {
                    files.SetBufferColumn(int(column), row.f[std::size_t(field)]);
                }
            }
            files.SetBufferColumn(kRoleColumn, row.role);
            files.SetBufferColumn(kNameColumn, row.name);
            return true;
        });
    }
    Modified = false;
    return true;
}

bool TFEOrdrcTbl::CellExit(int column, int row, int, int &nextColumn, int &nextRow)
{
    // No column is checked, so a cell can always be left.
    return NextColumn(*this, column, row, nextColumn, nextRow);
}

bool TFEOrdrcTbl::SaveAll()
{
    // The rows are shown only; a save writes the stored parties back as they
    // are and never a reference row.
    Modified = false;
    return true;
}

// ---- TFEOrdlTbl ----

TFEOrdlTbl::TFEOrdlTbl(TAlgChldVen *owner, QWidget *maker, const QStringList &header, const QStringList &line,
                       quint16 kindWord, const QString &caption, int colourScheme, int left, int top)
    : TAlgTbl(owner), m_line(line)
{
    std::vector<TTableSpec> tables{TTableSpec(TableIdSRTKM), TTableSpec(TableIdFEORDL), TTableSpec(TableIdFEORDR)};
    // The order header becomes the key values here, unlike in the other two windows. The line is
    // therefore kept in m_line, from which the labels and the line key are made.
    bool ok = OpenTables(tables) &&
              Initialise(maker, TableIdFEORDL, TBrowseChosen(), header, 12, 3, kindWord, caption, colourScheme) &&
              DefineColumns() && ShowWindow(top, left);
    if (ok) {
        ShowHeaderLabels();
        ok = LoadRows();
    }
    if (!ok) {
        BrowseTables().CloseAll();
        Venster->close();
        return;
    }
    // There is nothing to save, and the button may not exist for every kind of window.
    if (SaveButton() != nullptr) {
        SaveButton()->hide();
    }
    FillVisibleRows();
    CurrentColumn = 0;
    CurrentRow = 1;
    EnterCell();
}

TFEOrdlTbl::~TFEOrdlTbl() = default;

bool TFEOrdlTbl::DefineColumns()
{
    // Code, value and text are FEORDL fields 3, 4 and 5; the description has no field there and
    // comes with the loaded row.
    ColumnCount = SetColumnFields({3, 0, 4, 5});
    ShownColumns = 4;
    FixedColumns = 0;
    TStrList descriptions, pictures;
    if (!InitTblArrays(TableIdFEORDL, descriptions, pictures)) {
        return false;
    }
    ColumnCaptions.Put(kDescriptionColumn, u"Omschrijving"_s);
    Grid.SetColumnWidth(kDescriptionColumn, TableFieldWidth(BrowseTables(), TableIdSRTKM, 2, 40));
    ColumnHints.Put(kDescriptionColumn, u"Sorterings omschrijving"_s);
    ColumnWidthFactor.Put(kCodeColumn, 2.0);
    ColumnWidthFactor.Put(kTextColumn, 0.5);
    // The requirements are the buyer's: shown, not changed.
    MakeReadOnly(*this);
    return true;
}

// Uses m_line because KeyValues holds the order header in this window.
void TFEOrdlTbl::ShowHeaderLabels() { ShowLineLabels(*this, m_line, 7, m_productText, m_registrationText); }

bool TFEOrdlTbl::LoadRows()
{
    ClearBuffers();
    std::vector<TFeRequirementRow> rows;
    try {
        rows = LoadFeLineRequirements(BrowseTables(), LineKeyOf(m_line, BrowseTables()));
    } catch (const std::exception &error) {
        ShowGlyphMessage(3, u"Gegevens konden niet gelezen worden"_s, QStringList{QString::fromUtf8(error.what())}, 0);
        return false;
    }
    if (BufferFiles) {
        // The rows are moved into shared ownership, as the function below can still be called
        // after this method has ended; the local vector must not be used from here on.
        auto shared = std::make_shared<std::vector<TFeRequirementRow>>(std::move(rows));
        auto next = std::make_shared<std::size_t>(0);
        BufferFiles->SetLowerSource([shared, next](TTblTmpFiles &files) {
            if (*next >= shared->size()) {
                return false;
            }
            const TFeRequirementRow &row = (*shared)[(*next)++];
            files.ClearBuffer();
            files.SetBufferColumn(kCodeColumn, row.code);
            files.SetBufferColumn(kDescriptionColumn, row.description);
            files.SetBufferColumn(kValueColumn, row.value);
            files.SetBufferColumn(kTextColumn, row.text);
            return true;
        });
    }
    Modified = false;
    return true;
}

bool TFEOrdlTbl::CellExit(int column, int row, int, int &nextColumn, int &nextRow)
{
    return NextColumn(*this, column, row, nextColumn, nextRow);
}

void TFEOrdlTbl::SaveRow(int, int) {}

// ---- openers ----

TAlgChldVen *OpenFeLineCharacteristics(QWidget *owner, QWidget *maker, const QStringList &line, int left, int top,
                                       TBrowseChosen onChosen)
{
    // Kind 1 is what makes DefineColumns open the code and value for editing.
    return OpenWorkerWindow<TFEOrdsTbl>(owner, maker, line, quint16(1), u"Sorteringkenmerken Muteren"_s, 0, left, top,
                                        std::move(onChosen));
}

TAlgChldVen *OpenFeLineContacts(QWidget *owner, QWidget *maker, const QStringList &header, const QStringList &line,
                                int left, int top)
{
    // A header list without item 30 gives an empty text and so kind 1.
    const quint16 kind = header.value(30).trimmed() == QLatin1String("J") ? 0 : 1;
    // The parties are loaded with a relation number, while the header holds the buyer's EAN, so it
    // is translated here.
    const QString buyer = GetRelationInfoByEan(nullptr, header.value(17).trimmed()).number;
    return OpenWorkerWindow<TFEOrdrcTbl>(owner, maker, line, buyer, kind, u"Contactpersonen"_s, 0, left, top);
}

TAlgChldVen *OpenFeLineRequirements(QWidget *owner, QWidget *maker, const QStringList &header,
                                    const QStringList &line, int left, int top)
{
    // The header goes before the line. Both are string lists, so exchanging them would compile and
    // yet build the key and the labels from the wrong record.
    return OpenWorkerWindow<TFEOrdlTbl>(owner, maker, header, line, quint16(1), u"Extra vereiste"_s, 0, left, top);
}
