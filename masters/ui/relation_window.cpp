/*
 * Edits a relation: one RELATIE record spread over a main page and tabs, with embedded grids for
 * contact persons, delivery locations and registration codes. Build declares the fields, opens the
 * tables and sets the form up; after that FieldExit validates, FieldSearch opens the lists, and
 * ReceiveChoice puts a choice in its field and sends it back through FieldExit. The grids key
 * their rows on the relation number and hand out row numbers on saving. Mail codes are stored as
 * soon as they are chosen, and WriteRecord compares them with those seen at loading.
 */
#include "masters/ui/relation_window.h"

#include "core/tables/temp_tables.h"
#include "core/ui/window_helpers.h"

#include "core/app_functions.h"
#include "core/app_services.h"
#include "core/general/date_functions.h"
#include "core/general/file_functions.h"
#include "core/general/text_functions.h"
#include "core/globals_qzt.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_registry.h"
#include "core/trade_rules.h"
#include "masters/auctions.h"
#include "masters/delivery_locations.h"
#include "masters/package_switches.h"
#include "masters/relation.h"
#include "masters/relation_offer_marks.h"
#include "masters/registration_codes.h"
#include "masters/relation_window_rules.h"
#include "windows/ui/browse_row_store.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/table_browse_rows.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Walks every row of a browse in the scratch row and writes it back.
template <class Change>
void ChangeEveryRow(TAlgTbl &browse, Change change)
{
    // Without fetching first, ListRowCount could leave out rows not yet read, and the change would
    // skip them.
    browse.FetchAllRows();
    const int scratch = browse.ScratchRow();
    for (int n = 1; n <= browse.ListRowCount(); ++n) {
        browse.ReadRow(n, scratch);
        change(scratch);
        browse.WriteRow(n, scratch);
    }
    // The scratch row must not keep the last row's text, or it could be taken for data later.
    browse.GridRow(scratch)->Clear();
}

// Answers an empty text as well when the row has no cell for the field, so callers need no test of
// their own.
QString RowCellText(TAlgTbl &browse, int field, int row)
{
    const TTblCell *cell = browse.Cell(browse.FieldColumn.Get(field), row);
    return cell != nullptr ? cell->Text() : QString();
}

void SetRowCell(TAlgTbl &browse, int field, int row, const QString &text)
{
    if (TTblCell *cell = browse.Cell(browse.FieldColumn.Get(field), row)) {
        SetCellText(*cell, text);
    }
    // A field can be shown in two columns; both are set, so they do not contradict each other.
    if (int second = browse.FieldColumn2.Get(field); second > 0) {
        if (TTblCell *cell = browse.Cell(second, row)) {
            SetCellText(*cell, text);
        }
    }
}

// Every shown cell emptied: the row no longer stands for a record, so the
// save deletes the record it was loaded from.
void ClearWholeRow(TAlgTbl &browse, int row)
{
    // The loop stops at ShownColumns. In the delivery locations the relation and the location
    // number lie beyond it and keep their text.
    for (int c = 0; c < browse.ShownColumns; ++c) {
        if (TTblCell *cell = browse.Cell(c, row)) {
            SetCellText(*cell, QString());
        }
    }
}

QString FirstRecordOf(const TAlgTbl &browse) { return browse.KeyValues().Get(1); }

// The place in this list is the column number, counted from 0. Field 5 stands at column 11 and
// closes the twelve columns the cursor walks, so moving an entry also touches
// kContactWalkedColumns.
const std::vector<int> kContactColumns { 3, 4, 9, 13, 14, 15, 16, 6, 8, 11, 7, 5, 10, 12, 1, 2 };
// The first eleven entries are shown. Fields 1 and 2 must stay at the end, because hiding them
// rests on kLocationShownColumns.
const std::vector<int> kRelationWindowLocationColumns { 3, 9, 4, 5, 10, 12, 6, 7, 8, 11, 13, 1, 2 };
// The relation and the location number travel with the row unseen.
constexpr int kLocationShownColumns = 11;

// The status line of a protected field when a key is typed in it.
constexpr char kWrittenByImport[] = "Dit veld wordt gevuld door het inlezen van relaties en kan hier niet gewijzigd worden.";
constexpr char kNotEditableHere[] = "Dit veld kan hier niet gewijzigd worden.";
// The columns with a search: the fixed location, the auction centre, the
// country and the Incoterm.
const std::vector<int> kLocationSearchFields { 3, 10, 11, 13 };

// True when `table` holds a record with the first-index key `parts` (each
// padded to its field's width); `wanted` fields of it go into `found` (item
// by field number). The caller's index is kept.
bool FindExactKey(TDbfTb *table, const std::vector<QString> &parts, const std::vector<int> &wanted = {},
                  TStrList *found = nullptr)
{
    if (table == nullptr || parts.empty()) {
        return false;
    }
    const int previous = table->SetIndexNr(1);
    const TKeyFields map = table->KeyMap();
    // Item 0 of a key map is the number of parts, and the field numbers follow from item 1. Fewer
    // parts than the index has give a search on the leading fields alone.
    const int count = std::min<int>(int(parts.size()), KeyPartCount(map));
    TKeyFields fields { std::uint16_t(count) };
    std::vector<QString> values;
    for (int k = 1; k <= count; ++k) {
        const int f = map[std::size_t(k)];
        fields.push_back(std::uint16_t(f));
        values.push_back(parts[std::size_t(k - 1)].leftJustified(table->FieldSize(f), QLatin1Char(' '), true));
    }
    bool result = count > 0 && table->FindKeyFields(values, fields);
    // The search result alone is not enough: each key field of the found record is compared over
    // its full width, without regard to case.
    for (int k = 1; result && k <= count; ++k) {
        result = table->GetFieldPadded(fields[std::size_t(k)]).toUpper() == values[std::size_t(k - 1)].toUpper();
    }
    // Copied while the found record is still the current one, before the caller's index is put
    // back.
    if (result && found != nullptr) {
        for (int field : wanted) {
            found->Put(field, table->GetFieldPadded(field));
        }
    }
    table->SetIndexNr(previous);
    return result;
}

// A number typed in a code cell, right-aligned as the tables store it.
QString StoredNumber(TDbfTb *table, int field, const QString &text)
{
    // With a field width of 3, "31" becomes " 31". Text longer than the field is not cut, and
    // without a table the trimmed text comes back.
    const QString trimmed = text.trimmed();
    return table != nullptr ? trimmed.rightJustified(table->FieldSize(field), QLatin1Char(' ')) : trimmed;
}

// The code, its description (computed), the address; the relation unseen.
const std::vector<int> kRegistrationColumns { 2, 0, 3, 1 };
constexpr int kRegistrationShownColumns = 3;
// The cursor walks the contact's columns up to the birth date.
constexpr int kContactWalkedColumns = 12;

} // namespace

// ---- contact persons ----

TRlContTbl::TRlContTbl(const TTblCtrlArgs &args, int &rightEdge)
    : TDetailTblCtrl(args, rightEdge, TableIdRLCONT, kContactColumns, { 1 }, u"Contactpersonen van Relatie"_s)
{
}

bool TRlContTbl::DefineColumns()
{
    if (!TDetailTblCtrl::DefineColumns()) {
        return false;
    }
    // The relation and the contact number are the key: numbers are handed
    // out on saving.
    for (int field : { 1, 2 }) {
        Grid.SetColumnEditable(FieldColumn.Get(field), false);
    }
    // The factors scale the shown width of a column and not the stored length: 0.5 halves it.
    for (const auto &[field, factor] : std::initializer_list<std::pair<int, double>> { { 4, 0.5 }, { 6, 0.9 },
             { 7, 0.9 }, { 8, 0.9 }, { 9, 0.3 }, { 10, 0.3 } }) {
        ColumnWidthFactor.Put(FieldColumn.Get(field), factor);
    }
    const int nameColumn = FieldColumn.Get(3);
    ColumnHints.Put(nameColumn, ColumnHints.Get(nameColumn) + u" .. Regels zonder Naam worden niet bewaard"_s);
    // These two buttons lead to CellSearch, which mails to the address in field 9 or opens the web
    // address in field 10.
    AddColumnButtons({ 9, 10 }, { u"Verstuur"_s, u"Bezoek"_s }, u"VB"_s);
    return true;
}

// Clears a row that has lost its name, checks the birth date, and wraps the cursor at the last
// walked column. The other fields go straight to the base class.
bool TRlContTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    const int field = ColumnField.Get(column);
    if (field == 3 && RowCellText(*this, 3, row).trimmed().isEmpty()) {
        // A contact without a name is not kept.
        ClearWholeRow(*this, row);
        nextColumn = column;
        nextRow = row;
        return true;
    }
    if (field == 5) {
        // Stored as "dd-mm-yyyy": the field's width decides.
        TDbfTb *table = Rows().Table();
        QString text = RowCellText(*this, 5, row).leftJustified(table != nullptr ? table->FieldSize(5) : 10);
        if (!text.trimmed().isEmpty()) {
            // NormalizeDateText rewrites the text in place. Something that is no date is emptied,
            // and the cursor stays in the cell.
            const bool date = NormalizeDateText(text);
            SetRowCell(*this, 5, row, date ? text : QString());
            if (!date) {
                nextColumn = column;
                nextRow = row;
                return false;
            }
        }
    }
    const bool result = TDetailTblCtrl::CellExit(column, row, mode, nextColumn, nextRow);
    // After the birth date the cursor goes to the name in the next row. When the base class has
    // already picked another row, its choice stands.
    if (result && column == kContactWalkedColumns - 1 && nextRow == row) {
        nextColumn = 0;
        nextRow = row + 1;
    }
    return result;
}

bool TRlContTbl::CellSearch(int column, int row, int)
{
    const int field = ColumnField.Get(column);
    // An empty cell has nothing to open, so the button then does nothing.
    const QString address = RowCellText(*this, field, row).trimmed();
    if (address.isEmpty()) {
        return false;
    }
    if (field == 9) {
        return OpenMailTo(Venster.data(), address);
    }
    if (field == 10) {
        return OpenWebAddress(Venster.data(), address);
    }
    return false;
}

void TRlContTbl::SetSaveQuestion()
{
    SaveQuestion = QString(u"Wijzigingen in Contactpersonen van Relatie "_s + FirstRecordOf(*this).trimmed()).left(120);
}

bool TRlContTbl::LoadRows()
{
    // The relation's own lock item: contacts added for the relation from
    // elsewhere (messages, imports) take it too, so they never get a number
    // that this tab hands out as well.
    if (LockWindowId() != 0) {
        // The lock of the relation shown before is released first, also when the new relation
        // turns out to be blank and the method returns early.
        LockTableItem(LockWindowId(), u"RELATIE:"_s, kLockReleasePrefix, false);
    }
    SetSaveQuestion();
    Reset();
    const QString relation = FirstRecordOf(*this);
    if (relation.trimmed().isEmpty()) {
        return true;
    }
    // Locking precedes loading, so the contact numbers read here cannot be overtaken by another
    // holder of the lock.
    if (!LockItem(u"RELATIE:"_s + relation) || !Rows().Load({ relation }, false)) {
        return false;
    }
    FillVisibleRows();
    return true;
}

bool TRlContTbl::SaveAll()
{
    TDbfTb *table = Rows().Table();
    const QString relation = FirstRecordOf(*this);
    if (table == nullptr || relation.trimmed().isEmpty()) {
        return TDetailTblCtrl::SaveAll();
    }
    // New rows are numbered after the highest number of the relation, also
    // when lower numbers are free.
    int highest = 0;
    // The first of two passes: the highest number has to be known before a new row gets one. Blank
    // numbers count as 0.
    ChangeEveryRow(*this, [&](int row) { highest = std::max(highest, RowCellText(*this, 2, row).trimmed().toInt()); });
    {
        const int previous = table->SetIndexNr(1);
        const QString key[1] = { relation };
        table->FindKeyFields(key, TKeyFields { 1, 1 });
        // The table is searched as well, since it may hold numbers that are no longer in the grid.
        // With 3 in the grid and 7 in the table, the first new contact becomes 8.
        for (; !table->Eof() && table->GetFieldPadded(1) == relation; table->Next()) {
            highest = std::max(highest, table->GetFieldPadded(2).trimmed().toInt());
        }
        table->SetIndexNr(previous);
    }
    const int width = table->FieldSize(2);
    // The second pass empties rows without a name and numbers the remaining new ones. The base
    // save that follows then finds a complete key in the rows to keep.
    ChangeEveryRow(*this, [&](int row) {
        if (RowCellText(*this, 3, row).trimmed().isEmpty()) {
            ClearWholeRow(*this, row); // a contact without a name is not kept
        } else if (RowCellText(*this, 2, row).trimmed().isEmpty()) {
            SetRowCell(*this, 2, row, QString::number(++highest).rightJustified(width, QLatin1Char(' ')));
        }
    });
    return TDetailTblCtrl::SaveAll();
}

// ---- delivery locations ----

TRlAflocTbl::TRlAflocTbl(const TTblCtrlArgs &args, int &rightEdge)
    : TDetailTblCtrl(args, rightEdge, TableIdAFLOC, kRelationWindowLocationColumns, { 1 }, u"Afleverlocaties van Relatie"_s)
{
}

bool TRlAflocTbl::DefineColumns()
{
    if (!Rows().DefineColumns(kRelationWindowLocationColumns, 0)) {
        return false;
    }
    // CellSearch and ClearWholeRow use this as their limit, so it also decides which columns can
    // be searched or emptied.
    ShownColumns = kLocationShownColumns;
    ColumnWidthFactor.Put(FieldColumn.Get(11), 1.2);
    auto addHint = [&](int field, const QString &text) {
        const int column = FieldColumn.Get(field);
        ColumnHints.Put(column, ColumnHints.Get(column) + text);
    };
    for (int field : kLocationSearchFields) {
        addHint(field, u" ... "_s + u"[Tab] = Zoeken"_s);
    }
    addHint(4, u" ... leegmaken = regel wissen"_s);
    addHint(9, u" ... 1 regel (S) de overige leeg"_s);
    AddColumnButtons(kLocationSearchFields, { u"Zoeken"_s, u"Zoeken"_s, u"Zoeken"_s, u"Zoeken"_s }, u"ZZZZ"_s);
    return true;
}

bool TRlAflocTbl::CellSearch(int column, int row, int)
{
    const int field = ColumnField.Get(column);
    // A column outside the shown range, or a field without a list, is refused before a label is
    // asked for.
    if (column < 0 || column >= ShownColumns
        || std::find(kLocationSearchFields.begin(), kLocationSearchFields.end(), field) == kLocationSearchFields.end()) {
        return false;
    }
    TTblLabel *label = Label(column, row);
    // The list opens at the lower left corner of the cell, or at the origin when the cell has no
    // label.
    const QPoint point = label != nullptr ? label->mapToGlobal(QPoint(0, label->height())) : QPoint();
    const QString text = RowCellText(*this, field, row).trimmed();
    switch (field) {
    case 3:
        return OpenRecordSearch(TableIdVSTLOC, point, TBrowseSearchArguments { 4, 1, {} }, text, column);
    case 10:
        // Only the centres offered for choosing.
        return OpenFilteredRecordSearch(TableIdLOCATIE, point, TBrowseSearchArguments { 3, 3, {} }, text, column,
                                        u"J"_s, 21);
    case 11:
        return OpenRecordSearch(TableIdLAND, point, TBrowseSearchArguments { 4, 1, {} }, text, column);
    default:
        return OpenRecordSearch(TableIdINCOTERM, point, TBrowseSearchArguments { 2, 1, {} }, text, column);
    }
}

void TRlAflocTbl::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                                const QString &fieldText)
{
    // The cell takes the chosen record's code as stored; the cell check
    // that follows fills the rest (the fixed location's data, the AGP+
    // switch).
    QString value = keyText;
    if (table != nullptr && table->FieldCount() >= 2) {
        // The key of an auction centre consists of two fields, a code and a location, and the cell
        // holds both behind each other. The other lists need just the first field.
        value = ColumnField.Get(tag) == 10 ? table->GetFieldPadded(1) + table->GetFieldPadded(2)
                                            : table->GetFieldPadded(1);
    }
    TDetailTblCtrl::ReceiveChoice(sender, table, tag, value, fieldText);
}

void TRlAflocTbl::SetSaveQuestion()
{
    SaveQuestion = QString(u"Wijzigingen in Afleverlocaties van Relatie "_s + FirstRecordOf(*this).trimmed()).left(120);
}

bool TRlAflocTbl::LoadRows()
{
    // The framework's load takes the lock item "AFLOC:" + relation and shows
    // the rows; the save needs the location numbers they were loaded under.
    const bool loaded = TDetailTblCtrl::LoadRows();
    // Emptied even when the load failed, so a later save does not work with the numbers of another
    // relation.
    m_loadedNumbers.clear();
    TDbfTb *table = Rows().Table();
    const QString relation = FirstRecordOf(*this);
    if (loaded && table != nullptr && !relation.trimmed().isEmpty()) {
        TDeliveryLocationRows rows;
        // The rows read here are thrown away; the call is made for the numbers it puts in
        // m_loadedNumbers.
        LoadDeliveryLocationRows(*table, relation, rows, m_loadedNumbers);
    }
    return loaded;
}

bool TRlAflocTbl::SaveAll()
{
    TDbfTb *table = Rows().Table();
    const QString relation = FirstRecordOf(*this);
    if (table == nullptr || relation.trimmed().isEmpty()) {
        return TDetailTblCtrl::SaveAll();
    }
    TDeliveryLocationRows rows;
    FetchAllRows();
    const int scratch = ScratchRow();
    // Collects the grid in the form the delivery-location routines use, by field number. The
    // unseen relation and location number are included, so existing locations are recognised.
    for (int n = 1; n <= ListRowCount(); ++n) {
        ReadRow(n, scratch);
        TStrList row;
        for (int field : kRelationWindowLocationColumns) {
            row.Put(field, RowCellText(*this, field, scratch));
        }
        rows.rows.push_back(row);
    }
    GridRow(scratch)->Clear();
    QString failure;
    if (!SaveDeliveryLocationRows(Venster.data(), *table, relation, rows, m_loadedNumbers, &failure)) {
        ShowGlyphMessage(3, u"Gegevens konden niet bewaard worden"_s, QStringList { failure }, 0);
        // Leaves before the reload below, so the rows as typed stay in the grid and the user can
        // try again.
        return false;
    }
    // Shown again as stored: the numbers handed out, the one standard
    // location, and the loaded numbers the next save starts from.
    LoadRows();
    return true;
}

// Checks one cell and keeps the AGP+ switch in field 12 consistent with the centre and the EAN
// code. A refused switch is set back to N with a message while the cell itself stays valid; an
// unknown centre, country or Incoterm keeps the cursor where it is.
bool TRlAflocTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    const int field = ColumnField.Get(column);
    // A centre key is the code padded to six positions followed by a one-letter location, seven in
    // total.
    const QString vba = u"VBA   A"_s;
    const QString text = RowCellText(*this, field, row).trimmed();
    auto agpRefused = [&](const QString &message) {
        ShowGlyphMessage(2, message, QStringList(), 5);
        SetRowCell(*this, 12, row, u"N"_s);
    };
    bool valid = true;
    switch (field) {
    case 3: {
        // The number of a fixed location brings its description, EAN code
        // and auction centre; any other code stays as typed.
        TDbfTb *fixed = BrowseTables().GetTable(TableIdVSTLOC);
        TStrList found;
        // The table is tried just for text that looks like a number. When it is not found nothing
        // is overwritten, and the typed code remains valid.
        if (!text.isEmpty() && StartsLikeNumber(text)
            && FindExactKey(fixed, { StoredNumber(fixed, 1, text) }, { 1, 3, 4, 6 }, &found)) {
            SetRowCell(*this, 3, row, found.Get(1));
            SetRowCell(*this, 4, row, TrimRightSpaces(found.Get(4)));
            SetRowCell(*this, 5, row, TrimRightSpaces(found.Get(3)));
            SetRowCell(*this, 6, row, TrimRightSpaces(found.Get(6)));
        }
        break;
    }
    case 4:
        // An emptied description removes the location: the whole row is cleared and the save drops
        // it.
        if (text.isEmpty()) {
            ClearWholeRow(*this, row);
        }
        break;
    case 5:
        // Emptying the EAN code afterwards must not leave AGP+ on, so this is tested here as well
        // as on the switch itself.
        if (text.isEmpty() && RowCellText(*this, 12, row).trimmed() == u"J"_s) {
            agpRefused(u"Bij een AGP+ locaties is een EAN code verplicht."_s);
        }
        break;
    case 9:
        // The cell is a mark: whatever is typed becomes S, and an empty cell stays empty.
        SetRowCell(*this, 9, row, text.isEmpty() ? QString() : u"S"_s);
        break;
    case 10:
    case 12: {
        // The centre and the switch share this case because changing the centre can make an AGP+
        // switch that was allowed before inadmissible.
        if (field == 10 && !text.isEmpty()) {
            TDbfTb *centres = BrowseTables().GetTable(TableIdLOCATIE);
            QString code, location;
            if (centres != nullptr) {
                SplitAuctionKey(*centres, RowCellText(*this, 10, row), code, location);
            }
            valid = !code.trimmed().isEmpty() && FindExactKey(centres, { code, location });
            // With an unknown centre the AGP+ test has no meaning, so it is skipped and the cell
            // is refused.
            if (!valid) {
                break;
            }
        }
        const QString agp = RowCellText(*this, 12, row).trimmed().toUpper();
        if (field == 12 && agp.isEmpty()) {
            SetRowCell(*this, 12, row, u"N"_s);
        } else if (agp == u"J"_s && RowCellText(*this, 10, row).leftJustified(7, QLatin1Char(' ')).left(7) != vba) {
            agpRefused(u"AGP+ locaties kunnen alleen voor bloemenveiling Aalsmeer worden aangegeven"_s);
        } else if (field == 12 && agp == u"J"_s && RowCellText(*this, 5, row).trimmed().isEmpty()) {
            agpRefused(u"Bij een AGP+ locaties is een EAN code verplicht."_s);
        }
        break;
    }
    case 11:
        // Kept as the country table stores the number, so the readers of
        // the location find the country.
        if (!text.isEmpty()) {
            TDbfTb *countries = BrowseTables().GetTable(TableIdLAND);
            // Looked up and stored right-aligned, so a country typed as "1" matches the padded
            // number in the table. An empty country is accepted.
            valid = FindExactKey(countries, { StoredNumber(countries, 1, text) });
            if (valid) {
                SetRowCell(*this, 11, row, StoredNumber(countries, 1, text));
            }
        }
        break;
    case 13:
        if (!text.isEmpty()) {
            TStrList found;
            valid = FindExactKey(BrowseTables().GetTable(TableIdINCOTERM), { text }, { 1 }, &found);
            if (valid) {
                // Takes the code as the table spells it; the search ignores case, so the typed
                // letters may differ from it.
                SetRowCell(*this, 13, row, TrimRightSpaces(found.Get(1)));
            }
        }
        break;
    default:
        break;
    }
    if (!valid) {
        nextColumn = column;
        nextRow = row;
        return false;
    }
    return TDetailTblCtrl::CellExit(column, row, mode, nextColumn, nextRow);
}

// ---- registration codes ----

TRlRgcdTbl::TRlRgcdTbl(const TTblCtrlArgs &args, int &rightEdge)
    : TDetailTblCtrl(args, rightEdge, TableIdRELREGCD, kRegistrationColumns, { 1 },
                     u"Registratiecodes van Relatie"_s)
{
}

bool TRlRgcdTbl::DefineColumns()
{
    if (!Rows().DefineColumns(kRegistrationColumns, 1)) {
        return false;
    }
    ShownColumns = kRegistrationShownColumns;
    TDbfTb *codes = BrowseTables().GetTable(TableIdREGCD);
    // The description is no field of this table, so its width is borrowed from field 3 of REGCD,
    // or set to 30 when that table is not open.
    Grid.SetColumnWidth(kDescriptionColumn, codes != nullptr ? codes->FieldSize(3) : 30);
    ColumnCaptions.Put(kDescriptionColumn, u"Omschrijving"_s);
    ColumnHints.Put(kDescriptionColumn, u"Registratiecode-omschrijving"_s);
    ColumnWidthFactor.Put(FieldColumn.Get(2), 1.2);
    ColumnWidthFactor.Put(FieldColumn.Get(3), 0.5);
    AddColumnButtons({ 2 }, { u"Zoeken"_s }, u"Z"_s);
    return true;
}

QString TRlRgcdTbl::DescriptionOf(const QString &code) const
{
    if (code.trimmed().isEmpty()) {
        return QString();
    }
    return TrimRightSpaces(GetRegistrationCodeDescription(BrowseTables().GetTable(TableIdREGCD), code));
}

bool TRlRgcdTbl::LoadRows()
{
    if (!TDetailTblCtrl::LoadRows()) {
        return false;
    }
    // The load fills table fields, and the description is not one of them, so it is looked up here
    // for the rows one by one.
    ChangeEveryRow(*this, [&](int row) {
        SetCell(kDescriptionColumn, row, DescriptionOf(RowCellText(*this, 2, row)));
    });
    // Filling in descriptions is no change by the user; without this reset the window would ask to
    // save after merely showing the rows.
    Modified = false;
    return true;
}

bool TRlRgcdTbl::CellSearch(int column, int row, int)
{
    // Of the three shown columns, the code alone has a list behind it.
    if (ColumnField.Get(column) != 2) {
        return false;
    }
    TTblLabel *label = Label(column, row);
    const QPoint point = label != nullptr ? label->mapToGlobal(QPoint(0, label->height())) : QPoint();
    return OpenRecordSearch(TableIdREGCD, point, TBrowseSearchArguments { 3, 1, {} },
                            RowCellText(*this, 2, row).trimmed(), column);
}

void TRlRgcdTbl::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                               const QString &fieldText)
{
    // The code chosen; its description follows from the cell check.
    const bool code = table != nullptr && ColumnField.Get(tag) == 2;
    TDetailTblCtrl::ReceiveChoice(sender, table, tag, code ? table->GetFieldPadded(1) : keyText, fieldText);
}

bool TRlRgcdTbl::SaveAll()
{
    // A code without address sends nothing: its record is not kept.
    ChangeEveryRow(*this, [&](int row) {
        // Either blank is enough to clear the row, so a code with no address and an address with
        // no code both disappear on saving.
        if (RowCellText(*this, 2, row).trimmed().isEmpty() || RowCellText(*this, 3, row).trimmed().isEmpty()) {
            ClearWholeRow(*this, row);
        }
    });
    return TDetailTblCtrl::SaveAll();
}

// Checks the code against REGCD and the address for its form, and keeps the description in step
// with the code. The cursor passes over the description column.
bool TRlRgcdTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    const int field = ColumnField.Get(column);
    const QString text = RowCellText(*this, field, row).trimmed();
    bool valid = true;
    if (field == 2 && text.isEmpty()) {
        SetCell(kDescriptionColumn, row, QString());
        if (mode == 2) {
            // The row check of the owner: a row without a code is no row.
            ClearWholeRow(*this, row);
        }
    } else if (field == 2) {
        // Invalid until proven otherwise, so a REGCD table that is not open refuses the code.
        valid = false;
        if (TDbfTb *codes = BrowseTables().GetTable(TableIdREGCD)) {
            const int previous = codes->SetIndexNr(1);
            const QString key[1] = { text.leftJustified(codes->FieldSize(1), QLatin1Char(' '), true) };
            valid = codes->FindKeyFields(key, TKeyFields { 1, 1 }) && codes->GetFieldPadded(1) == key[0];
            // Set for an unknown code too, which empties the description of the code that stood
            // there before.
            SetCell(kDescriptionColumn, row, valid ? TrimRightSpaces(codes->GetFieldPadded(3)) : QString());
            codes->SetIndexNr(previous);
        }
    } else if (field == 3 && !text.isEmpty() && !ValidEmailAddress(text)) {
        ShowGlyphMessage(2, u"Ongeldig E-mail Adres"_s, QStringList(), 5);
        valid = false;
    }
    if (!valid) {
        nextColumn = column;
        nextRow = row;
        return false;
    }
    const bool result = TDetailTblCtrl::CellExit(column, row, mode, nextColumn, nextRow);
    // The description stands between the code and the address, and nothing can be typed there, so
    // the cursor moves one column further to the address.
    if (result && nextColumn == kDescriptionColumn && nextRow == row) {
        nextColumn = kDescriptionColumn + 1;
    }
    return result;
}

// ---- the relation window ----

TRelMut::TRelMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                 const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TAlgMut(owner)
{
    m_clipboardMenu = true;
    // The constructor has no way to answer failure, so a window that cannot be built is closed
    // again.
    if (!Build(maker, top, left, tableId, openMode, caption, keyValues, kindWord, std::move(onChosen))) {
        Venster->close();
    }
}

bool TRelMut::Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
                    const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
{
    // Read once and kept: the switch decides both which tables are opened and which tabs are
    // added, and these two must agree.
    m_registrationCodes = IsPackageSwitchOn(nullptr, 31);
    std::vector<TTableSpec> tables { TTableSpec(TableIdRELATIE), TTableSpec(TableIdRELMEMO), TTableSpec(TableIdRLCONT),
        TTableSpec(TableIdLOCATIE), TTableSpec(TableIdRELMCD), TTableSpec(TableIdMAILCD), TTableSpec(TableIdAFLOC),
        TTableSpec(TableIdKEUZE), TTableSpec(TableIdLAND), TTableSpec(TableIdRELTYP), TTableSpec(TableIdVALUTA),
        TTableSpec(TableIdBTWGRP), TTableSpec(TableIdOMZREK), TTableSpec(TableIdVSTLOC), TTableSpec(TableIdINCOTERM) };
    // The two extra tables are asked for just with the switch on, so their absence does not stop
    // the window from opening without it.
    if (m_registrationCodes) {
        tables.push_back(TTableSpec(TableIdRELREGCD));
        tables.push_back(TTableSpec(TableIdREGCD));
    }
    if (!OpenTables(tables) || Tables().GetTable(TableIdRELATIE) == nullptr) {
        return false;
    }
    const bool handHeld = GetGlobalsQZT().HandHeldMode;
    const int rows = handHeld ? 5 : 10;
    // The two layouts hold different fields, and the hand-held one leaves out several tabs. Code
    // further on therefore asks IsField or IsPosition before it touches a field.
    if (!handHeld) {
        SetMainFields({ 1, 2, 3, 4, 5, 6, 49, 8, 9, 10, 11, 12, 13, 92, 88, 18, 17, 28, 46, 45, 67, 66, 85, 91 });
        // Lists which of the main fields go in the right-hand column; each of them must also
        // appear in the main list above.
        SetRightColumnFields({ 88, 18, 28, 46, 17, 45, 67, 66, 85, 91 });
        AddTab(u"Administratienummers"_s, { 22, 69, 20, 21, 48, 89, 70, 71, 73, 90 }, QLatin1Char(' '), 0);
        AddTab(u"Aanvoerbriefadres"_s, { 74, 75, 76, 77, 78, 79 }, QLatin1Char(' '), 0);
        if (m_registrationCodes) {
            AddTab(u"EAB"_s, { 87 }, QLatin1Char(' '), 0);
            AddTableTab(u"Registratiecode"_s, 86, TblCtrlClass<TRlRgcdTbl>(), rows);
        }
        AddTab(u"Financieel"_s, { 14, 15, 16, 34, 40, 42, 65 }, QLatin1Char(' '), 0);
        AddTab(u"Boekhouding"_s, { 39, 41, 43, 44 }, QLatin1Char(' '), 0);
        AddTab(u"FlorEcom"_s, { 23, 38, 93, 94, 95 }, QLatin1Char(' '), 0);
        AddTab(u"EKT"_s, { 100, 96, 97, 98, 99, 101, 102 }, QLatin1Char(' '), 0);
        AddTab(u"Decorum"_s, { 35, 36 }, QLatin1Char(' '), 0);
        AddTableTab(u"Contactpersonen"_s, 26, TblCtrlClass<TRlContTbl>(), rows);
        AddTableTab(u"Afleverlocaties"_s, 19, TblCtrlClass<TRlAflocTbl>(), rows);
        AddTab(u"Logiflor"_s, { 50, 51, 52, 53, 54, 55, 56 }, QLatin1Char(' '), 0);
        AddTab(u"Transportopdracht"_s, { 80, 81, 82, 83 }, QLatin1Char(' '), 0);
        AddTab(u"IBS"_s, { 57, 58, 59, 60 }, QLatin1Char(' '), 0);
        // The deliveries grid comes from outside through SetRelationWindowServices. When none is
        // installed by the time the window is built, the tab is left out.
        if (RelationWindowServices().deliveriesTable) {
            AddTableTab(u"Leveringen"_s, 64, RelationWindowServices().deliveriesTable, 8);
        }
        AddTab(u"Notities"_s, { 25 }, QLatin1Char('M'), 0);
        AddTab(u"Plantconnect"_s, { 27 }, QLatin1Char(' '), 0);
    } else {
        SetMainFields({ 1, 2, 3, 4, 5, 6, 49, 8, 9, 10, 11, 12, 13, 18, 17, 28, 45, 67, 46, 47, 66, 88 });
        AddTab(u"Adm"_s, { 22, 20, 21, 48, 89 }, QLatin1Char(' '), 0);
        AddTab(u"FlorEcom"_s, { 23, 38, 93, 94, 95 }, QLatin1Char(' '), 0);
        AddTab(u"EKT"_s, { 100, 96, 97, 98, 99, 101, 102 }, QLatin1Char(' '), 0);
        AddTab(u"Dec"_s, { 35, 36 }, QLatin1Char(' '), 0);
        AddTab(u"Plc"_s, { 27 }, QLatin1Char(' '), 0);
        AddTab(u"Trnsp"_s, { 50, 51, 52, 53, 54, 55, 56 }, QLatin1Char(' '), 0);
        AddTableTab(u"Cont.p."_s, 26, TblCtrlClass<TRlContTbl>(), rows);
        AddTableTab(u"Afl.l."_s, 19, TblCtrlClass<TRlAflocTbl>(), rows);
        AddTab(u"Not."_s, { 25 }, QLatin1Char('M'), 0);
        AddTab(u"IBS"_s, { 57, 58, 59, 60 }, QLatin1Char(' '), 0);
    }
    // The fields and tabs have to be declared before this call. The row settings below come after
    // it and before LayoutFields, which works with them.
    if (!Initialise(maker, tableId, openMode, caption, kindWord, std::move(onChosen), true)) {
        return false;
    }
    // The relation import writes these (all but 89 and 90); the window shows
    // them, and says so when a key is typed in one.
    for (int field : { 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 18, 20, 21, 22, 29, 30, 31, 32, 33, 48, 49, 68, 69, 70, 71,
                       73, 89, 90 }) {
        // The list serves both layouts, so a field that this window does not have is skipped.
        if (Model().IsField(field)) {
            Model().Row(field).editable = false;
            Model().Row(field).protectedReason = field == 89 || field == 90 ? QString::fromUtf8(kNotEditableHere)
                                                                            : QString::fromUtf8(kWrittenByImport);
        }
    }
    for (const auto &[field, width] : std::initializer_list<std::pair<int, int>> { { 1, 15 }, { 14, 10 },
             { 15, 10 }, { 17, 10 }, { 18, 20 }, { 19, 20 }, { 27, 25 }, { 28, 18 }, { 39, 12 }, { 45, 20 },
             { 46, 20 }, { 49, 12 }, { 51, 12 }, { 53, 12 }, { 70, 20 }, { 71, 20 }, { 73, 20 }, { 88, 40 },
             { 90, 20 } }) {
        if (Model().IsField(field)) {
            SetDescriptionWidth(field, width);
        }
    }
    for (const auto &[field, factor] : std::initializer_list<std::pair<int, double>> { { 2, 1.1 }, { 12, 0.25 },
             { 13, 0.25 }, { 23, 0.4 }, { 51, 1.2 }, { 52, 0.5 }, { 53, 1.2 }, { 54, 0.5 }, { 55, 0.5 },
             { 56, 0.5 }, { 59, 0.5 }, { 87, 0.5 }, { 100, 0.4 } }) {
        if (Model().IsField(field)) {
            Model().Row(field).widthFactor = factor;
        }
    }
    // Passwords of the web shop and of the carrier's service.
    for (int field : { 58, 62, 81 }) {
        if (Model().IsField(field)) {
            Model().Row(field).masked = true;
        }
    }
    if (!LayoutFields(top, left)) {
        return false;
    }
    std::vector<int> searched;
    for (int field : { 14, 15, 17, 19, 28, 39, 45, 46, 51, 53, 88 }) {
        // A search button is attached just to fields that have a place in the present layout.
        if (Model().PositionOf(field) > 0 && Model().IsPosition(Model().PositionOf(field))) {
            searched.push_back(field);
        }
    }
    AddSearchButtons(searched);
    std::vector<int> buttons;
    QStringList captions;
    for (const auto &[field, text] : std::initializer_list<std::pair<int, const char *>> { { 6, "GoogleMap" },
             { 12, "Verstuur" }, { 13, "Bezoek" }, { 27, "Selecteer" }, { 65, "Bewerken" } }) {
        if (Model().IsPosition(Model().PositionOf(field))) {
            buttons.push_back(field);
            captions.append(QString::fromUtf8(text));
        }
    }
    AddItemButtons(buttons, captions);
    if (openMode != 0 && !keyValues.isEmpty()) {
        Venster->setWindowTitle(MakeCaption(tableId, kindWord));
        TSltlArr key;
        // Relation numbers are stored right-aligned: with a field width of 6, "12" is searched as
        // four spaces and 12. An unknown number leaves the form blank.
        key[0] = keyValues.first().trimmed().rightJustified(Table()->FieldSize(1), QLatin1Char(' '));
        if (LocateRecord(key)) {
            LoadRecord(*Table());
        }
    } else {
        // The relation number gets a search button just when the window was not opened for a given
        // relation.
        AddSearchButtons({ 1 });
        SetFieldHint(38, u"'V'=Verzamelen  ' '=Niet verzamelen"_s);
    }
    EnterField(CurrentField());
    return true;
}

void TRelMut::InitMenu()
{
    if (Venster && Venster->Klembord1) {
        // The item is recognised by its data 4, the same number ClipboardCommand answers to. The
        // test keeps a second call of InitMenu from adding it twice.
        bool present = false;
        for (QAction *item : Venster->Klembord1->actions()) {
            present = present || item->data().toInt() == 4;
        }
        if (!present) {
            QAction *item = Venster->Klembord1->addAction(u"NAW naar Klembord"_s);
            item->setData(4);
        }
    }
    TAlgMut::InitMenu();
}

QString TRelMut::AddressText()
{
    return RelationAddressText(GetFieldText(3), GetFieldText(4), GetFieldText(5), GetFieldText(6), GetFieldText(7));
}

bool TRelMut::ClipboardCommand(int command, bool execute)
{
    if (command != 4) {
        return TAlgMut::ClipboardCommand(command, execute);
    }
    const QString text = AddressText();
    // With execute false the clipboard is left alone and the answer merely tells whether there is
    // an address to copy.
    if (execute && !text.isEmpty()) {
        QApplication::clipboard()->setText(text);
    }
    return !text.isEmpty();
}

void TRelMut::Warn(const QString &text) { ShowGlyphMessage(2, text, QStringList(), 5); }

// Searches the first index of a table for the given key parts, shows the description of the record
// found beside the field, and answers whether it was found. An optional filter adds a condition on
// one more field. The caller's index is restored.
bool TRelMut::Lookup(int field, int tableId, const QStringList &key, int descriptionField, int filterField,
                     const QString &filterValue)
{
    // Emptied first, so a failed search does not leave the description of an earlier value
    // standing.
    SetFieldDescription(field, QString());
    TDbfTb *table = Tables().GetTable(tableId);
    if (table == nullptr) {
        return false;
    }
    std::vector<QString> values;
    const int previous = table->SetIndexNr(1);
    const TKeyFields map = table->KeyMap();
    const int parts = std::min<int>(int(key.size()), KeyPartCount(map));
    TKeyFields fields { std::uint16_t(parts) };
    for (int k = 1; k <= parts; ++k) {
        const int f = map[std::size_t(k)];
        fields.push_back(std::uint16_t(f));
        // Each part is padded or cut to its key field, so a value that is too long is compared by
        // its beginning.
        values.push_back(key.at(k - 1).leftJustified(table->FieldSize(f), QLatin1Char(' ')).left(table->FieldSize(f)));
    }
    bool found = fields[0] > 0 && table->FindKeyFields(values, fields);
    for (int k = 1; found && k <= int(fields[0]); ++k) {
        found = table->GetFieldPadded(fields[std::size_t(k)]).toUpper() == values[std::size_t(k - 1)].toUpper();
    }
    // A record that exists but misses the filter counts as not found. Field 45, for example,
    // accepts a relation just when its field 33 holds J.
    if (found && filterField > 0) {
        found = table->GetFieldPadded(filterField).trimmed() == filterValue.trimmed();
    }
    if (found) {
        SetFieldDescription(field, table->GetFieldPadded(descriptionField).trimmed());
    }
    table->SetIndexNr(previous);
    return found;
}

// KEUZE keeps many lists in one table: the key is the list name followed by the code, and field 3
// is the text shown.
bool TRelMut::LookupChoice(int field, const QString &list) { return Lookup(field, TableIdKEUZE, { list, GetFieldText(field) }, 3); }

void TRelMut::SetAdminNumbersReadOnly()
{
    for (int field : { 20, 21, 48, 89 }) {
        if (Model().IsField(field)) {
            Model().Row(field).editable = false;
        }
    }
    // The delivery-letter address is opened for typing here, while the administration numbers
    // above are closed. LoadRecord and the relation type both call this.
    for (int field = 74; field <= 79; ++field) {
        if (Model().IsField(field)) {
            Model().Row(field).editable = true;
        }
    }
}

// Validates the field being left, fills in what follows from it, and answers the next position. An
// invalid value keeps the position; some checks merely warn and let the value pass. After the
// field's own check it works out which fields are required at this moment.
int TRelMut::FieldExit(int field, int mode)
{
    const QString text = GetFieldText(field);
    const bool blank = text.trimmed().isEmpty();
    bool valid = true;
    switch (field) {
    case 1: {
        SetFieldDescription(1, QString());
        m_unknownNumber = false;
        QString number = text.trimmed();
        // Text that does not start like a number is treated as an empty number, which is invalid
        // but brings no message about an unknown relation.
        if (!number.isEmpty() && !StartsLikeNumber(number)) {
            number.clear();
        }
        number = number.isEmpty() ? QString() : number.rightJustified(Table()->FieldSize(1), QLatin1Char(' '));
        SetFieldText(1, number);
        valid = !number.isEmpty();
        if (valid) {
            TSltlArr key;
            key[0] = number;
            // Existing relations only: new ones come from the import. A
            // number typed for a new relation is told so, instead of the
            // record search opening over it or a save doing nothing.
            valid = Model().LocateRecord(key);
            // Loaded just when the number differs from the current key; loading again would
            // overwrite changes not yet saved.
            if (valid && number != Model().CurrentKey()[0]) {
                LoadRecord(*Table());
            }
            if (!valid) {
                // Tells FieldSearch that the message has been shown, so the search that may follow
                // a refused field does not open.
                m_unknownNumber = true;
                ShowGlyphMessage(2, u"Relatie "_s + number.trimmed() + u" bestaat niet"_s,
                                 { u"Nieuwe relaties worden niet in dit venster gemaakt:"_s,
                                   u"ze komen binnen met de relatie-import (RELATIES.TXT)."_s,
                                   u"Hier worden bestaande relaties gewijzigd."_s },
                                 0);
            }
        }
        break;
    }
    case 2:
    case 3:
        valid = !blank;
        break;
    case 12:
    case 87:
        // A warning and no refusal: valid stays true, and the address is kept as typed.
        if (!blank && !ValidEmailAddress(text.trimmed())) {
            Warn(u"Ongeldig E-mail Adres"_s);
        }
        break;
    case 14:
        valid = blank || Lookup(14, TableIdVALUTA, { text }, 2);
        break;
    case 17: {
        if (!blank) {
            // Seven positions are split into a code of six and a location of one: "VBA   A" gives
            // "VBA   " and "A". The code must be one of the four listed, and the pair must exist
            // in LOCATIE.
            const QString auction = text.leftJustified(7, QLatin1Char(' ')).left(6);
            valid = (auction == u"FH    "_s || auction == u"VON   "_s || auction == u"VBA   "_s
                        || auction == u"VRM   "_s)
                && Lookup(17, TableIdLOCATIE, { auction, text.leftJustified(7, QLatin1Char(' ')).mid(6, 1) }, 3);
            if (!valid) {
                Warn(u"Ongeldig veilcentrum"_s);
            }
        }
        // The sales methods on offer depend on the auction, so another centre makes the one chosen
        // before meaningless. The comparison with the last value keeps it when the cursor just
        // passes through.
        if (text != m_auctionCentre) {
            SetFieldText(28, QString());
            SetFieldDescription(28, QString());
        }
        m_auctionCentre = text;
        break;
    }
    case 18:
        valid = !blank && Lookup(18, TableIdRELTYP, { text }, 2);
        if (valid) {
            SetAdminNumbersReadOnly();
            const QString switches = GetRelationTypeSwitches(Tables().GetTable(TableIdRELTYP), text);
            // The type carries six switches in one text, spread here over six fields in order: for
            // "JNNNNJ" field 29 and field 68 get J and the four between get N. A text of another
            // length changes nothing.
            if (switches.size() == 6) {
                const int targets[6] = { 29, 30, 31, 32, 33, 68 };
                for (int i = 0; i < 6; ++i) {
                    SetFieldText(targets[i], switches.mid(i, 1));
                }
            }
        }
        break;
    case 19:
    case 26:
    case 86:
        // These three fields are grids, so leaving one means checking the cell the cursor is in.
        if (TTblCtrl *embedded = EmbeddedTable(field)) {
            valid = embedded->ValidateCurrentCell();
        }
        break;
    case 20:
    case 21:
        if (!blank) {
            const QString other = GetFieldText(field == 20 ? 21 : 20);
            // Two cases count as double: the number is in use at another relation, or it is the
            // same in fields 20 and 21 of this one. The user may go on regardless; answer 2 is the
            // button "Ja".
            if (!IsAdminNumberFree(Table(), GetFieldText(1), text) || other == text) {
                QApplication::beep();
                valid = ShowChoiceWindow(Venster.data(), 2, u"Dubbel administratienummer"_s, u"Wilt u doorgaan"_s,
                            u"Nee"_s, u"Ja"_s, 0, { u"Dit administratienummer wordt al gebruikt."_s })
                    == 2;
            }
        }
        break;
    case 28:
        // The list to look in follows from the first six positions of the auction centre, the same
        // key FieldSearch uses to show it.
        valid = blank || LookupChoice(28, GetSalesMethodChoiceKey(GetFieldText(17).left(6)));
        break;
    case 34:
        if (!blank) {
            valid = StartsLikeNumber(text.trimmed());
            if (valid) {
                const double value = TextToFloat(text);
                // An amount is rewritten with two decimals and right-aligned, so 12.5 is shown as
                // 12.50; zero is shown as blank.
                SetFieldText(34, value == 0 ? QString()
                                            : QString::number(value, 'f', 2).rightJustified(
                                                  Model().Row(34).width, QLatin1Char(' ')));
            }
        }
        break;
    case 38:
        // The field is a mark: whatever is typed becomes V, and blank stays blank.
        if (!blank) {
            SetFieldText(38, u"V"_s);
        }
        break;
    case 39:
        valid = blank || Lookup(39, TableIdOMZREK, { text }, 2);
        break;
    case 40:
        // The eleven test signals a probable typing error, but the account number is still
        // accepted.
        if (!blank && !IsValidBankAccount(text)) {
            QApplication::beep();
            Warn(u"Let op, bankrekeningnummer voldoet niet aan de 11-proef test, deze is mogelijk fout ingevoerd."_s);
        }
        break;
    case 45:
        // Another relation, which must have J in its field 33; the search list for this field
        // filters on the same condition.
        valid = blank
            || Lookup(45, TableIdRELATIE, { text.trimmed().rightJustified(Table()->FieldSize(1), QLatin1Char(' ')) },
                3, 33, u"J"_s);
        break;
    case 46: {
        SetFieldDescription(46, QString());
        if (blank) {
            break;
        }
        // Text that starts like a number is taken as the code itself. The rest is tried as an
        // abbreviation below.
        if (StartsLikeNumber(text.trimmed())) {
            valid = LookupChoice(46, u"KARTYPE "_s);
            break;
        }
        // An abbreviation stands for its code.
        valid = false;
        if (TDbfTb *choices = Tables().GetTable(TableIdKEUZE)) {
            // Index 3 orders the choices by list and abbreviation, fields 1 and 4. On a match the
            // abbreviation is replaced by the code from field 2, so the code is what gets stored.
            const int previous = choices->SetIndexNr(3);
            const QString key[2] = { u"KARTYPE "_s, text.leftJustified(choices->FieldSize(4), QLatin1Char(' ')).left(choices->FieldSize(4)) };
            if (choices->FindKeyFields(key, TKeyFields { 2, 1, 4 }) && choices->GetFieldPadded(1) == key[0]
                && choices->GetFieldPadded(4).toUpper() == key[1].toUpper()) {
                SetFieldText(46, choices->GetFieldPadded(2));
                SetFieldDescription(46, choices->GetFieldPadded(3).trimmed());
                valid = true;
            }
            choices->SetIndexNr(previous);
        }
        break;
    }
    case 49: {
        SetFieldDescription(49, QString());
        // A blank country is filled with the number of the Netherlands before the check, so the
        // field does not stay empty when that country is found.
        if (blank) {
            QString number, name;
            FindCountry(Venster.data(), Tables().GetTable(TableIdLAND), u"NL"_s, number, name);
            SetFieldText(49, number);
        }
        const QString number = GetFieldText(49).trimmed();
        valid = !number.isEmpty()
            && Lookup(49, TableIdLAND, { number.rightJustified(Tables().GetTable(TableIdLAND)->FieldSize(1), QLatin1Char(' ')) }, 4);
        break;
    }
    case 51:
        valid = blank || LookupChoice(51, u"LFLORBET"_s);
        break;
    case 52:
        // Blank is allowed here except with payment method ZZZ in field 51, which makes this field
        // compulsory.
        if (blank && GetFieldText(51).trimmed() == u"ZZZ"_s) {
            Warn(u"Dit veld moet gevuld worden indien de transportbetalingsmethode 'ZZZ' is"_s);
            valid = false;
        }
        break;
    case 53:
        valid = blank || LookupChoice(53, u"LFLORLTV"_s);
        break;
    case 70:
    case 71:
    case 73:
    case 90: {
        SetFieldDescription(field, QString());
        if (blank) {
            break;
        }
        // These fields point to another relation by number, which is right-aligned for the search.
        const QString number = text.trimmed().rightJustified(Table()->FieldSize(1), QLatin1Char(' '));
        valid = Lookup(field, TableIdRELATIE, { number }, 3);
        if (valid) {
            // Each of the four fields belongs to its own auction. The relation named must also
            // have an administration number at that auction, or the field is refused.
            const QString auction = field == 70 ? u"FH    "_s : field == 71 ? u"VBA   "_s : field == 73 ? u"VON   "_s : u"VRM   "_s;
            valid = !GetRelationAdminNumber(nullptr, number, auction, true).trimmed().isEmpty();
        }
        break;
    }
    case 88:
        // Works as field 45 does, but with J required in field 30 of the other relation.
        valid = blank
            || Lookup(88, TableIdRELATIE, { text.trimmed().rightJustified(Table()->FieldSize(1), QLatin1Char(' ')) },
                3, 30, u"J"_s);
        break;
    default:
        break;
    }
    std::vector<int> required;
    // A login name in field 57 makes fields 58 and 59 compulsory. They are asked for one at a
    // time, 58 first; the ordinary required fields come back once both are filled or the login is
    // blank.
    const bool login = !GetFieldText(57).trimmed().isEmpty();
    if (login && GetFieldText(58).trimmed().isEmpty()) {
        required = { 1, 58 };
    } else if (login && GetFieldText(59).trimmed().isEmpty()) {
        required = { 1, 59 };
    } else {
        required = { 1, 2, 3, 49 };
    }
    const int position = Model().PositionOf(field);
    return NextPosition(field, mode, valid, required, valid ? position + 1 : position);
}

// Opens what belongs to the field: a list to choose from, a map, mail or web page, or the
// mail-code selection. A chosen record comes back through ReceiveChoice with the field number as
// its tag.
bool TRelMut::FieldSearch(int field, int mode)
{
    const QPoint point = ValueLabel(field) != nullptr
        ? ValueLabel(field)->mapToGlobal(QPoint(0, ValueLabel(field)->height()))
        : QPoint();
    const QString text = GetFieldText(field).trimmed();
    const quint16 none[5] = { 0, 0, 0, 0, 0 };
    switch (field) {
    case 1:
        // The flag is read and cleared in one step, so it holds back a single search; the next
        // request opens the list as usual.
        if (mode == 1 && std::exchange(m_unknownNumber, false)) {
            // The refused number has been explained; the user types another
            // or asks for the search himself.
            return false;
        }
        return OpenMode() == 0 && OpenRecordSearch(TableIdRELATIE, point, 1, text, 3, 1);
    case 6: {
        const QString query
            = RelationMapSearchText(GetFieldText(4), GetFieldText(6), CountryName(GetFieldText(49)));
        if (query.isEmpty()) {
            ShowMessageWindow(u"Voer eerst een adres, plaats en eventueel een land in."_s, 5);
            return false;
        }
        ShowWebPage(Venster.data(), RelationMapSearchUrl(query));
        return true;
    }
    case 12:
        return !text.isEmpty() && OpenMailTo(Venster.data(), text);
    case 27:
        return SelectMailCodes(point);
    case 13:
        return !text.isEmpty() && OpenWebAddress(Venster.data(), text);
    case 14:
        return OpenRecordSearch(TableIdVALUTA, point, field, text, 2, 1);
    case 15:
        return OpenRecordSearch(TableIdBTWGRP, point, field, text, 2, 1);
    case 17:
    case 19:
        // The list shows just the centres with J in field 21.
        return OpenFilteredRecordSearch(TableIdLOCATIE, point, field, text, 3, 3, none, u"J"_s, 21);
    case 28:
        // Filtered on field 1, the list name, which depends here on the auction centre. The fixed
        // lists below use the same table and the same filter field.
        return OpenFilteredRecordSearch(TableIdKEUZE, point, field, text, 3, 1, none,
                                        GetSalesMethodChoiceKey(GetFieldText(17).left(6)), 1);
    case 39:
        return OpenRecordSearch(TableIdOMZREK, point, field, text, 2, 1);
    case 45:
        return OpenFilteredRecordSearch(TableIdRELATIE, point, field, text, 3, 1, none, u"J"_s, 33);
    case 46:
        return OpenFilteredRecordSearch(TableIdKEUZE, point, field, text, 3, 1, none, u"KARTYPE "_s, 1);
    case 51:
        return OpenFilteredRecordSearch(TableIdKEUZE, point, field, text, 3, 1, none, u"LFLORBET"_s, 1);
    case 53:
        return OpenFilteredRecordSearch(TableIdKEUZE, point, field, text, 3, 1, none, u"LFLORLTV"_s, 1);
    case 88:
        return OpenFilteredRecordSearch(TableIdRELATIE, point, field, text, 3, 1, none, u"J"_s, 30);
    case 65:
        // The products window belongs to another module; without a relation number or an installed
        // service the button does nothing.
        return !GetFieldText(1).trimmed().isEmpty() && RelationWindowServices().openRelationProducts
               && RelationWindowServices().openRelationProducts(*this, GetFieldText(1));
    default:
        return TAlgMut::FieldSearch(field, mode);
    }
}

void TRelMut::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText, const QString &fieldText)
{
    const int field = tag;
    if (!Model().IsField(field)) {
        TAlgMut::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    if (field == 27) {
        StoreSelectedMailCodes(table);
    } else if ((field == 28 || field == 46 || field == 51 || field == 53) && table != nullptr) {
        // For the lists from KEUZE the code is field 2, since the first part of the key is the
        // list name.
        SetFieldText(field, table->GetFieldPadded(2));
    } else {
        SetFieldText(field, keyText);
    }
    // Mail codes have been stored on their own by now, so the form itself is not marked as changed
    // for them.
    if (field != 27) {
        if (field > 1) {
            SetFieldDescription(field, TrimRightSpaces(fieldText));
        }
        Model().SetModified(true);
    }
    // The choice goes through the normal check, which may replace the description set above or
    // load the chosen relation.
    const int next = FieldExit(field, 1);
    if (Model().IsPosition(next)) {
        EnterField(Model().FieldAt(next));
    }
}

// Destroying the selection table the window owns needs its complete type, which is known in this
// file.
TRelMut::~TRelMut() = default;

// Builds a selection table holding the relation's present mail codes and opens the selector on it.
// Without a relation number there is nothing to attach codes to, so the answer is false.
bool TRelMut::SelectMailCodes(QPoint point)
{
    const QString relation = GetFieldText(1);
    if (relation.trimmed().isEmpty()) {
        return false;
    }
    const QCursor previous = SetHourglassCursor();
    m_mailCodeSelection.reset();
    bool ok = false;
    auto selection = std::make_unique<TRcSlTb>(Venster.data(), ok, TableIdMAILCD);
    if (!ok) {
        RestoreCursor(previous);
        return false;
    }
    for (const QString &code : RelationMailCodes(relation)) {
        const QString key[1] = { code.toUpper() };
        // Toggling a key that is already selected would switch it off again, so a code that occurs
        // twice is toggled just once.
        if (!selection->FindSelection(key)) {
            selection->ToggleSelection(key);
        }
    }
    // Moved into the member before the selector opens, because the selector gets a plain pointer
    // and the table has to outlive this method.
    m_mailCodeSelection = std::move(selection);
    RestoreCursor(previous);
    const quint16 switches[5] = { 0, 0, 1, 0, 0 };
    return OpenRecordSelector(TableIdMAILCD, point, m_mailCodeSelection.get(), 27, QString(), 1, 1, switches);
}

void TRelMut::StoreSelectedMailCodes(TDbfTb *selection)
{
    const QString relation = GetFieldText(1);
    if (selection == nullptr || relation.trimmed().isEmpty()) {
        return;
    }
    // In the order the user picked them; a deselected key is blank.
    QStringList codes;
    // Index 2 gives the order of picking; the previous index is put back after the loop.
    const int previousIndex = selection->SetIndexNr(2);
    for (selection->First(); !selection->Eof(); selection->Next()) {
        const QString code = selection->GetFieldPadded(1);
        if (!code.trimmed().isEmpty()) {
            codes.append(code);
        }
    }
    selection->SetIndexNr(previousIndex);
    // Written at once and not on saving the form. m_loadedMailCodes still holds the old list,
    // which lets WriteRecord see the difference.
    StoreRelationMailCodes(relation, codes);
}

void TRelMut::Save()
{
    const QString login = GetFieldText(57);
    // A login name that another relation already uses stops the save; the cursor is set on the
    // field so the name can be changed. A blank login is not tested.
    if (!login.trimmed().isEmpty() && !IsIbsLoginUnique(Table(), GetFieldText(1), login)) {
        EnterField(57);
        Warn(u"De ingevoerde IBS Inlognaam bestaat al bij een andere relatie."_s);
        return;
    }
    TAlgMut::Save();
}

void TRelMut::LoadRecord(TDbfTb &table)
{
    TAlgMut::LoadRecord(table);
    const QString relation = GetFieldText(1);
    // Remembered so that the first exit from field 17 sees no change and leaves the sales method
    // alone.
    m_auctionCentre = GetFieldText(17);
    // The codes as they stand at loading, against which WriteRecord determines which groups were
    // joined or left.
    m_loadedMailCodes = RelationMailCodes(relation);
    if (TMmoCtrl *memo = MemoControl(25)) {
        if (TDbfTb *notes = Tables().GetTable(TableIdRELMEMO)) {
            memo->LoadFromTable(*notes, 2, TKeyFields { 1, 1 }, { relation });
        }
    }
    SetAdminNumbersReadOnly();
    // Reset last, since filling the form and the notes is no change by the user.
    Model().SetModified(false);
}

bool TRelMut::WriteRecord()
{
    // The offers of the buyers' groups the relation joined or left go to
    // the web shop again; when that cannot be marked nothing is written.
    const QStringList mailCodes = RelationMailCodes(GetFieldText(1));
    if (!MarkOffersOfChangedMailCodes(Venster.data(), Tables().GetTable(TableIdAANB), m_loadedMailCodes, mailCodes)) {
        ShowGlyphMessage(3,
                         u"De aanbiedingen van de inkoopgroepen van deze relatie konden niet als gewijzigd worden "
                           "gemarkeerd (mogelijk in gebruik op een andere werkplek). De relatie is niet bewaard."_s,
                         QStringList(), 0);
        return false;
    }
    // The marking has succeeded, so the new list becomes the starting point and a further save
    // does not mark the same groups once more.
    m_loadedMailCodes = mailCodes;
    // The rules change the work list: the values typed for these fields
    // give way to what the rules derive.
    TStrList fields;
    Model().CollectFields(fields);
    ApplyRelationWriteRules(fields);
    // The rules work on a copy. For fields 7 and 60 the outcome is put back in the form where it
    // differs, before the base class writes the record.
    for (int field : { 7, 60 }) {
        if (Model().IsField(field) && fields.Get(field) != GetFieldText(field)) {
            SetFieldText(field, fields.Get(field));
        }
    }
    if (!TAlgMut::WriteRecord()) {
        return false;
    }
    // The notes live in their own table under the relation number and are written after the
    // relation itself, so a refused record leaves them as they were.
    if (TMmoCtrl *memo = MemoControl(25)) {
        if (TDbfTb *notes = Tables().GetTable(TableIdRELMEMO)) {
            memo->SaveToTable(*notes, 2, TKeyFields { 1, 1 }, { GetFieldText(1) });
        }
    }
    return true;
}

bool TRelMut::MayDelete()
{
    if (!TAlgMut::MayDelete()) {
        return false;
    }
    const QString relation = GetFieldText(1);
    // A form without a relation number has nothing that can refer to it, so the search through the
    // other tables is skipped.
    if (relation.trimmed().isEmpty()) {
        return true;
    }
    TStrList pairs;
    ParseReferenceList(QString::fromLatin1(kRelationWindowReferences), pairs);
    return CheckReferences(Venster.data(), relation, pairs);
}

void TRelMut::BeforeDelete(std::span<const QString> keyValues, const TKeyFields &keyFields)
{
    // What depends on the relation is removed first, while its key is at hand; the base class then
    // continues with its own preparation.
    if (!keyValues.empty()) {
        DeleteRelationDependents(keyValues[0]);
    }
    TAlgMut::BeforeDelete(keyValues, keyFields);
}

// The base class empties the fields. The notes, the remembered auction centre and the mail codes
// are kept outside them and would otherwise pass to the next relation.
void TRelMut::ClearFields(int first, int last)
{
    TAlgMut::ClearFields(first, last);
    if (TMmoCtrl *memo = MemoControl(25)) {
        memo->Clear();
    }
    m_auctionCentre.clear();
    m_loadedMailCodes.clear();
}

namespace {
TRelationWindowServices &InstalledRelationWindowServices()
{
    // A static local is created at the first call, so services can be installed or read from other
    // start-up code without depending on initialisation order.
    static TRelationWindowServices services;
    return services;
}
} // namespace

TRelationWindowServices SetRelationWindowServices(TRelationWindowServices services)
{
    // After the swap the parameter holds the former services, which are handed back so that a
    // caller can restore them later.
    std::swap(InstalledRelationWindowServices(), services);
    return services;
}

const TRelationWindowServices &RelationWindowServices() { return InstalledRelationWindowServices(); }
