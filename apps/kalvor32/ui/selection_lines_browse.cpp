/*
 * Edits the rows of one kind ("M", "K" or "S") of a single selection definition in a grid. The
 * constructor opens SELDEF, locks the definition and loads the rows; if a step fails, it undoes
 * these and closes the window. Leaving a cell runs CellExit, which checks the cell and picks the
 * next one. CellSearch opens a chooser or record search, whose answer arrives in ReceiveChoice and
 * passes through the same CellExit checks by way of LeaveChosenCell. Nothing is written until
 * SaveAll hands the full row list over, and rows without a line number are not stored.
 */
#include "apps/kalvor32/ui/selection_lines_browse.h"

#include "apps/kalvor32/selection_definition.h"
#include "apps/kalvor32/ui/layout_text_editors.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"
#include "core/ui/window_helpers.h"
#include "windows/browse_row_store.h"
#include "windows/ui/browse_row_store.h"
#include "windows/ui/child_window.h"
#include "windows/ui/choice_callback.h"
#include "windows/ui/choice_list.h"
#include "windows/ui/edit_controls.h"

#include <algorithm>
#include <memory>
#include <span>

using namespace Qt::StringLiterals;

namespace {

const QString kSearchHint = u"Dubbel-klik of [Tab] = Zoeken"_s;
const QString kNotStoredHint = u"  ..  Regels zonder nummer worden Niet Bewaard"_s;

// Any kind other than 2 or 3 gives "M", in step with m_browseKind, which falls back to 1 for a
// kind outside 1 to 3.
QChar LetterOfKind(int kind) { return kind == 2 ? u'K' : kind == 3 ? u'S' : u'M'; }

QString Squeezed(const QString &text)
{
    QString squeezed = text.toUpper();
    squeezed.remove(QLatin1Char(' '));
    return squeezed;
}

} // namespace

TSelDefTbl::TSelDefTbl(
    TAlgChldVen *owner, QWidget *maker, const QStringList &fields, int kind, const QString &caption, int left, int top)
    : TAlgTbl(owner)
    , m_kindLetter(LetterOfKind(kind))
    , m_browseKind(kind >= 1 && kind <= 3 ? kind : 1)
    , m_connectorChoices { u"EN"_s, u"OF"_s, u"Lege Regel"_s }
    , m_operatorChoices { u"="_s, u">"_s, u">="_s, u"<"_s, u"<="_s, u"<>"_s }
{
    // The steps run from left to right and stop at the first failure; DefineColumns reads field
    // sizes from SELDEF, so the table has to be open before it.
    bool ok = OpenTables({ TTableSpec(TableIdSELDEF) })
        && Initialise(maker, TableIdSELDEF, TBrowseChosen(), fields, 15, 0, 3, caption, 0) && DefineColumns();
    if (ok) {
        // Two windows editing one definition's lines would overwrite each
        // other's renumbering.
        if (m_lockWindowId == 0)
            m_lockWindowId = NewLockWindowId();
        // The lock text holds the code but not the kind letter, so the lines, criteria and sort
        // browses of one definition all ask for the same item.
        ok = LockWorkstationItem(m_lockWindowId, u"SEL-DEF:"_s + SelectionCode(*Seldef(), Code()), kLockAcquire, true);
    }
    ok = ok && ShowWindow(top, left);
    if (ok) {
        InitMenu();
        ok = LoadRows();
    }
    // This path can be reached with or without a lock and with or without open tables, so the lock
    // is released only when an id was drawn. Modified is cleared before the close, as there are no
    // edits to keep.
    if (!ok) {
        if (m_lockWindowId != 0)
            LockWorkstationItem(m_lockWindowId, QString(), kLockReleaseAll, false);
        BrowseTables().CloseAll();
        Modified = false;
        Venster->close();
        return;
    }
    FillVisibleRows();
    // The first criterion opens with "ALS", even in an empty list. Modified is cleared after this,
    // so the word filled in here does not count as an edit.
    if (m_kindLetter == u'K')
        SetCell(ColumnOf(kSelConnector), 1, u"ALS"_s);
    Modified = false;
    CurrentColumn = 0;
    CurrentRow = 1;
    EnterCell();
}

TSelDefTbl::~TSelDefTbl() = default;

TDbfTb *TSelDefTbl::Seldef() const { return BrowseTables().GetTable(TableIdSELDEF); }

bool TSelDefTbl::DefineColumns()
{
    // The order here is the column order, and the closing 0 is the placeholder column. Columns
    // from ShownColumns on stay hidden but travel with the row: a criterion shows 5 columns and
    // carries its table, field number, length and picture behind them, where CellExit and
    // RowFields find them.
    std::vector<int> fields;
    if (m_kindLetter == u'M') {
        fields = { kSelLineNumber, kSelName, kSelText, kSelKind, kSelCode, kSelLineKey, kSelTable, kSelOutputType,
            kSelFieldNumber, kSelFieldLength, kSelPicture, kSelCombinedKey, 0 };
    } else if (m_kindLetter == u'K') {
        fields = { kSelConnector, kSelLineNumber, kSelName, kSelOperator, kSelText, kSelKind, kSelCode, kSelLineKey,
            kSelTable, kSelFieldNumber, kSelFieldLength, kSelPicture, kSelCombinedKey, 0 };
    } else {
        fields = { kSelLineNumber, kSelName, kSelPageBreak, kSelKind, kSelCode, kSelLineKey, kSelTable, kSelFieldNumber,
            kSelFieldLength, kSelPicture, kSelCombinedKey, 0 };
    }
    ColumnCount = SetColumnFields(fields);
    ShownColumns = m_kindLetter == u'K' ? 5 : 3;
    FixedColumns = 0;
    TStrList descriptions, pictures;
    if (!InitTblArrays(TableIdSELDEF, descriptions, pictures))
        return false;
    TDbfTb *seldef = Seldef();
    // The sizes below are asked by fixed field number, so a table with too few fields is refused
    // first.
    if (seldef == nullptr || seldef->FieldCount() < kSelDefMinFields)
        return false;
    m_choiceColumnWidths = { seldef->FieldSize(kSelTable), seldef->FieldSize(kSelFieldNumber),
        seldef->FieldSize(kSelFieldLength), seldef->FieldSize(kSelPicture) };
    const int line = ColumnOf(kSelLineNumber);
    const int name = ColumnOf(kSelName);
    ColumnHints.Put(line, ColumnHints.Get(line) + kNotStoredHint);
    if (m_kindLetter == u'M') {
        const int text = ColumnOf(kSelText);
        ColumnCaptions.Put(text, u"Definitie"_s);
        ColumnHints.Put(name, kSearchHint + u" Database Veld"_s);
        ColumnHints.Put(text, u"Kies  \"?\" in het menu voor Hulp"_s);
        return true;
    }
    ColumnHints.Put(line, kSearchHint + kNotStoredHint);
    ColumnHints.Put(name, QString());
    // The name comes with the line number: it is not typed.
    Grid.SetColumnEditable(name, false);
    if (m_kindLetter == u'S') {
        const int page = ColumnOf(kSelPageBreak);
        ColumnCaptions.Put(page, u"P"_s);
        ColumnHints.Put(page, u"Pagina-Overgang per Verschillende Veldinhoud  ( N/J )"_s);
        return true;
    }
    const int connector = ColumnOf(kSelConnector);
    const int op = ColumnOf(kSelOperator);
    const int value = ColumnOf(kSelText);
    ColumnCaptions.Put(connector, QString());
    ColumnCaptions.Put(op, u"<=>"_s);
    ColumnCaptions.Put(value, u"Veldwaarde"_s);
    ColumnHints.Put(connector, kSearchHint);
    ColumnHints.Put(op, kSearchHint);
    ColumnHints.Put(value, u" *  en  ?  zijn Wildcards  ..   @  = Vragen bij Uitvoering"_s);
    SetColumnPicture(connector, u"a"_s);
    SetColumnPicture(op, u"a"_s);
    SetColumnPicture(value, u"A"_s);
    // Connector and operator come from their choosers only.
    Grid.SetColumnEditable(connector, false);
    Grid.SetColumnEditable(op, false);
    // The value may be as long as its field; on screen it takes 30.
    ColumnWidthFactor.Put(value, double(30 + 1) / double(std::max(ColumnWidth(value), 1) + 1));
    return true;
}

bool TSelDefTbl::LoadRows()
{
    TDbfTb *seldef = Seldef();
    const QCursor previous = SetHourglassCursor();
    ClearBuffers();
    std::vector<TStrList> rows;
    try {
        rows = LoadSelectionRows(*seldef, m_kindLetter, Code());
        if (m_kindLetter == u'M') {
            // The table name is trimmed and upper-cased here just as in MakerChanged, so that a
            // difference in case or padding does not reload the field choices there.
            m_fieldChoicesTable = KeyValues().Get(5).trimmed().toUpper();
            m_fieldChoices = DatabaseFieldChoices(m_fieldChoicesTable, m_choiceColumnWidths);
        }
    } catch (const std::exception &error) {
        RestoreCursor(previous);
        ShowGlyphMessage(
            3, u"Gegevens konden niet gelezen worden"_s, QStringList { QString::fromUtf8(error.what()) }, 0);
        return false;
    }
    if (BufferFiles) {
        // The grid calls the row source after this method has returned, so the rows and the read
        // position live in shared pointers that the callback holds. Copies of the callback then
        // share one position and no row is handed out twice.
        auto shared = std::make_shared<std::vector<TStrList>>(std::move(rows));
        auto next = std::make_shared<std::size_t>(0);
        std::vector<std::pair<int, int>> columns;
        for (int column = 0; column < PlaceholderColumn(); ++column) {
            if (IsFieldColumn(column))
                columns.emplace_back(column, ColumnField.Get(column));
        }
        BufferFiles->SetLowerSource([shared, next, columns](TTblTmpFiles &files) {
            // Returning false tells the buffer that the rows are used up; otherwise each call
            // delivers one row and moves the position on.
            if (*next >= shared->size())
                return false;
            const TStrList &row = (*shared)[(*next)++];
            files.ClearBuffer();
            for (const auto &[column, field] : columns)
                files.SetBufferColumn(column, row.Get(field));
            return true;
        });
    }
    RestoreCursor(previous);
    Modified = false;
    return true;
}

// Turns a grid row from column order into field order: the item number in the result is the SELDEF
// field number. Hidden columns are included, since SaveAll passes these lists on as complete rows.
TStrList TSelDefTbl::RowFields(int row)
{
    TStrList fields;
    for (int column = 0; column < PlaceholderColumn(); ++column) {
        if (IsFieldColumn(column))
            fields.Put(ColumnField.Get(column), GetCell(column, row));
    }
    return fields;
}

// Ties a criterion or sort row to a database-field line of the definition. A number that is found
// brings the field's name with it; one that is not found is refused with a message when the user
// goes on, and blanked when the cell is left another way.
bool TSelDefTbl::LineNumberExit(int column, int row, bool goingOn, int &nextColumn)
{
    // Signs are removed, so "-12" counts as 12, and the number is then right-aligned: in a column
    // of width 4 it becomes two blanks and "12". Text that is not a number is looked up as 0.
    QString number = GetCell(column, row).trimmed();
    number.remove(QLatin1Char('-'));
    number.remove(QLatin1Char('+'));
    number = number.trimmed();
    if (!number.isEmpty())
        SetCell(column, row, PadLeft(number, std::uint16_t(ColumnWidth(column)), QLatin1Char(' ')));
    TSelFieldLine line;
    if (!number.isEmpty() && FindDatabaseFieldLine(*Seldef(), Code(), number.toInt(), line)) {
        SetCell(ColumnOf(kSelName), row, line.name);
        if (m_kindLetter == u'K') {
            // A criterion copies the field's table, number, length and picture into hidden
            // columns, because checking its value later depends on the length and picture. A sort
            // row needs the name only.
            SetCell(ColumnOf(kSelTable), row, line.table);
            SetCell(ColumnOf(kSelFieldNumber), row, SelectionLineText(*Seldef(), kSelFieldNumber, line.fieldNo));
            SetCell(ColumnOf(kSelFieldLength), row, SelectionLineText(*Seldef(), kSelFieldLength, line.length));
            SetCell(ColumnOf(kSelPicture), row, QString(line.picture));
            const int value = ColumnOf(kSelText);
            // A value that is already there may have been entered for another field, so it is
            // fitted again to the new length and picture.
            SetCell(value, row, PaddedCriterionValue(GetCell(value, row), line.length, line.picture));
            nextColumn = ColumnOf(kSelOperator);
        } else {
            nextColumn = ColumnOf(kSelPageBreak);
        }
        return true;
    }
    if (goingOn) {
        ShowMessageWindow(m_kindLetter == u'K' ? u"Selecteren is alleen mogelijk op Database-Velden"_s
                                               : u"Sorteren is alleen mogelijk op Database-Velden"_s,
            5);
        return false;
    }
    // Left another way: the row keeps no number, so the save drops it.
    SetCell(column, row, QString());
    if (m_kindLetter == u'K')
        SetCell(ColumnOf(kSelTable), row, QString());
    nextColumn = column + 1;
    return true;
}

// Checks the cell being left and sets the cell to enter next. False keeps the user in the cell;
// mode 1 means going on, and only then is a blank cell refused by default. The next row can come
// out as VisibleRows + 1, which the caller has to turn into a scroll.
bool TSelDefTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    const bool goingOn = mode == 1;
    nextColumn = column;
    nextRow = row;
    // Hidden columns and rows outside the visible ones have nothing to check and are let through
    // with the position unchanged.
    if (row < 1 || row > VisibleRows || column >= ShownColumns)
        return true;
    const bool blank = GetCell(column, row).trimmed().isEmpty();
    const int field = ColumnField.Get(column);
    bool accepted = !blank || !goingOn;
    int next = column + 1;
    if (m_kindLetter == u'M') {
        if (field == kSelLineNumber) {
            QString number = GetCell(column, row).trimmed();
            number.remove(QLatin1Char('-'));
            number.remove(QLatin1Char('+'));
            number = number.trimmed();
            SetCell(column, row, PadLeft(number, std::uint16_t(ColumnWidth(column)), QLatin1Char(' ')));
        } else if (GetCell(ColumnOf(kSelLineNumber), row).trimmed().isEmpty()) {
            // A line without number is not stored: it is asked first.
            CellText = GetCell(column, row);
            nextColumn = ColumnOf(kSelLineNumber);
            return true;
        }
    } else if (field == kSelLineNumber) {
        accepted = LineNumberExit(column, row, goingOn, next);
    } else if (field == kSelConnector) {
        // "ALS" belongs to the first list row alone. A later row that still holds it, for instance
        // after moving down, is blanked, and going on is then refused until a connector is chosen.
        if (FirstListRow(row))
            SetCell(column, row, u"ALS"_s);
        else if (GetCell(column, row).trimmed().toUpper() == u"ALS"_s)
            SetCell(column, row, QString());
        accepted = !GetCell(column, row).trimmed().isEmpty() || !goingOn;
    } else if (field == kSelText && m_kindLetter == u'K') {
        // Only the first character of the picture counts; a row without a picture is treated as
        // having a blank one.
        const QChar picture = GetCell(ColumnOf(kSelPicture), row).trimmed().isEmpty()
            ? QLatin1Char(' ')
            : GetCell(ColumnOf(kSelPicture), row).trimmed().at(0);
        const QString value = PaddedCriterionValue(
            GetCell(column, row), GetCell(ColumnOf(kSelFieldLength), row).trimmed().toInt(), picture);
        SetCell(column, row, value);
        // An operator and value that cannot be compared empty the value and keep the user in the
        // cell, whichever way it is being left. Modified is set because the cell was changed here
        // and not by typing.
        if (ComparisonUnworkable(GetCell(ColumnOf(kSelOperator), row), value)) {
            ShowMessageWindow(u"Vergelijking Niet Uitvoerbaar"_s, 5);
            SetCell(column, row, QString());
            Modified = true;
            return false;
        }
        accepted = true;
        next = ShownColumns;
    } else if (field == kSelPageBreak) {
        const QString text = GetCell(column, row).trimmed().toUpper();
        // Anything but "J" turns into "N". Blank or "N" is accepted, even when going on, but a
        // wrong letter such as "X" is refused although the cell now shows "N", so the user sees
        // the replacement before leaving.
        if (text != u"J"_s) {
            SetCell(column, row, u"N"_s);
            accepted = text.isEmpty() || text == u"N"_s;
        } else {
            accepted = true;
        }
    }
    if (!accepted)
        return false;
    CellText = GetCell(column, row);
    // Past the last shown column the move wraps to the first column of the next row: a sort row
    // shows 3 columns, so leaving column 2 gives 3 and leads to column 0 one row down.
    if (next >= ShownColumns) {
        nextColumn = 0;
        nextRow = row + 1;
    } else {
        nextColumn = next;
    }
    return true;
}

// Opens a pick list one line height below the top of the cell. The column goes along as the tag,
// which is how ReceiveChoice knows which cell the answer is for.
bool TSelDefTbl::OpenChooser(int column, int row, const QString &caption, const QStringList &items,
    const TIntList &widths, const QString &types, int startItem)
{
    TTblLabel *label = Label(column, row);
    const QPoint point = label != nullptr ? label->mapToGlobal(QPoint(0, 0)) : QPoint();
    const int top = OwnerClientPoint(point).y() + HelperLineHeight();
    // The width is 2 plus the column widths: the database fields, with 21 and 30, come to 53.
    int width = 2;
    for (int i = 0; i < widths.Count(); ++i)
        width += widths.Get(i);
    const std::array<quint16, 3> switches { 0, 0, 0 };
    TAlgChldVen *window = OpenWorkerWindow<TKiezer>(Eignr.data(), Venster.data(), top, width, caption, column,
        QString(), items, widths, types, startItem, std::span<const quint16>(switches), ChoiceCallbackOf(this));
    if (window != nullptr)
        Helper = window;
    return window != nullptr;
}

bool TSelDefTbl::CellSearch(int column, int row, int mode)
{
    if (!MaySave || row < 1 || row > VisibleRows || column >= ShownColumns)
        return false;
    const int field = ColumnField.Get(column);
    const QString text = GetCell(column, row).trimmed();
    if (m_kindLetter == u'K' && field == kSelConnector) {
        // The first row leaves nothing to choose, so "ALS" is filled in and the cell is left at
        // once without a chooser.
        if (FirstListRow(row)) {
            SetCell(column, row, u"ALS"_s);
            LeaveChosenCell(column);
            return true;
        }
        // The start item counts from 1: "OF" is at index 1 and gives 2, while a text not in the
        // list gives -1 and so 0, no item.
        const int at = int(m_connectorChoices.indexOf(text.toUpper() == u"LEGE REGEL"_s ? u"Lege Regel"_s : text));
        TIntList widths;
        widths.Add(30);
        return OpenChooser(column, row, u"Verbinding"_s, m_connectorChoices, widths, u"Aa"_s, at + 1);
    }
    if (m_kindLetter == u'K' && field == kSelOperator) {
        TIntList widths;
        widths.Add(4);
        return OpenChooser(
            column, row, u"<=>"_s, m_operatorChoices, widths, u"Aa"_s, int(m_operatorChoices.indexOf(text)) + 1);
    }
    // A refused line number has had its message; no search follows it.
    if (m_kindLetter != u'M' && field == kSelLineNumber && mode != 1) {
        TTblLabel *label = Label(column, row);
        const QPoint point = label != nullptr ? label->mapToGlobal(QPoint(0, label->height())) : QPoint();
        TBrowseSearchArguments arguments;
        arguments.returnField = kSelLineNumber;
        arguments.indexNr = 2;
        // The filter combines the letter "V" with this definition's code, so the search offers the
        // database-field lines of this definition and not those of another.
        const QString filter = SelectionCombinedKey(*Seldef(), u'V', Code());
        return OpenFilteredRecordSearch(TableIdSELDEF, point, arguments, QString(), column, filter, kSelCombinedKey);
    }
    if (m_kindLetter == u'M' && field == kSelName) {
        // A line without a number would not be stored, so no field can be chosen for it yet.
        if (GetCell(ColumnOf(kSelLineNumber), row).trimmed().isEmpty() || m_fieldChoices.isEmpty())
            return false;
        // The chooser shows the first 51 characters, the 21 and 30 of its two columns. The rest of
        // each line is left out of view; ReceiveChoice goes back to the full line by its item
        // number.
        QStringList shown;
        for (const QString &line : m_fieldChoices)
            shown << line.left(51);
        TIntList widths;
        widths.Add(21);
        widths.Add(30);
        return OpenChooser(column, row, u"Database Velden"_s, shown, widths, u"Aaa"_s, 0);
    }
    return false;
}

// Leaves a cell filled by a choice as if the user had typed it and gone on, so that chosen and
// typed values pass the same checks. If CellExit refuses, the cursor returns to the chosen cell.
void TSelDefTbl::LeaveChosenCell(int column)
{
    Modified = true;
    CurrentColumn = column;
    int nextColumn = column;
    int nextRow = CurrentRow;
    if (CellExit(column, CurrentRow, 1, nextColumn, nextRow)) {
        CurrentColumn = std::clamp(nextColumn, 0, std::max(ShownColumns - 1, 0));
        // With 10 visible rows a next row of 11 does not exist on screen, so the cursor stays on
        // row 10 and the list is scrolled instead.
        if (nextRow > VisibleRows) {
            CurrentRow = VisibleRows;
            EnterCell();
            ScrollLine(2);
            return;
        }
        CurrentRow = std::max(nextRow, 1);
    }
    EnterCell();
}

// Takes the answer of a chooser or a record search; tag is the column it was opened for. A table
// means the record search, no table one of the pick lists. The answer does not name its row, so it
// goes into the current one.
void TSelDefTbl::ReceiveChoice(QObject *, TDbfTb *table, int tag, const QString &keyText, const QString &fieldText)
{
    const int row = CurrentRow;
    if (tag < 0 || tag >= ShownColumns || row < 1 || row > VisibleRows)
        return;
    const int field = ColumnField.Get(tag);
    if (table != nullptr) {
        // A database-field line of the definition: its number.
        if (field != kSelLineNumber)
            return;
        // Only the number is set here; LeaveChosenCell leads to LineNumberExit, which looks it up
        // and fills the name and the other columns.
        SetCell(tag, row, table->GetFieldText(kSelLineNumber).trimmed());
        LeaveChosenCell(tag);
        return;
    }
    if (field == kSelConnector) {
        // "Lege Regel" blanks the whole row, hidden columns included, which makes the save drop
        // it. The method returns without LeaveChosenCell, because CellExit would refuse the blank
        // connector.
        if (Squeezed(fieldText) == u"LEGEREGEL"_s) {
            for (int column = 0; column < PlaceholderColumn(); ++column)
                SetCell(column, row, QString());
            Modified = true;
            CurrentColumn = tag;
            EnterCell();
            return;
        }
        SetCell(tag, row, fieldText.trimmed());
    } else if (field == kSelOperator) {
        SetCell(tag, row, fieldText.trimmed());
    } else if (field == kSelName && m_kindLetter == u'M') {
        // The key text is the item number counted from 1, so "3" picks index 2. Text that is not a
        // number becomes 0 and is ignored.
        const int item = keyText.trimmed().toInt();
        if (item < 1 || item > m_fieldChoices.size())
            return;
        const TSelFieldChoice choice
            = ChosenDatabaseField(m_fieldChoices.at(item - 1), m_choiceColumnWidths, ColumnWidth(tag));
        SetCell(tag, row, choice.name);
        SetCell(ColumnOf(kSelTable), row, choice.table);
        SetCell(ColumnOf(kSelFieldNumber), row, SelectionLineText(*Seldef(), kSelFieldNumber, choice.fieldNo));
        SetCell(ColumnOf(kSelPicture), row, QString(choice.picture));
        // The definition text belonging to the chosen field replaces whatever was typed in this
        // cell before.
        SetCell(ColumnOf(kSelText), row, choice.definition);
    } else {
        return;
    }
    LeaveChosenCell(tag);
}

bool TSelDefTbl::SaveAll()
{
    TDbfTb *seldef = Seldef();
    if (seldef == nullptr)
        return false;
    // Rows come in from the source only as they are needed, so the remaining ones are fetched
    // first; otherwise the list saved would lack the rows the user never scrolled to.
    FetchAllRows();
    std::vector<TStrList> rows;
    // Each list row is read into one spare grid row, which leaves the visible rows and their cells
    // alone; it is emptied after the loop.
    const int scratch = ScratchRow();
    for (int n = 1; n <= ListRowCount(); ++n) {
        ReadRow(n, scratch);
        rows.push_back(RowFields(scratch));
    }
    GridRow(scratch)->Clear();
    // An exception from the save passes to the caller before Modified is cleared, so the edits
    // still count as unsaved.
    SaveSelectionRows(*seldef, m_kindLetter, Code(), rows);
    Modified = false;
    return true;
}

// Blanks the records of this browse's kind letter and code; the definition's other kinds are left
// as they are. On failure the cursor is put back and the exception passed on.
void TSelDefTbl::DeleteAll()
{
    TDbfTb *seldef = Seldef();
    if (seldef == nullptr)
        return;
    const QCursor previous = SetHourglassCursor();
    try {
        TIndexScope index(*seldef, 1);
        // The leading 2 is the number of key fields. The kind letter is padded to its field size,
        // so that the key is built at full width.
        const TKeyFields kindAndCode { 2, kSelKind, kSelCode };
        const std::array<QString, 2> key { PadRight(QString(m_kindLetter), std::uint16_t(seldef->FieldSize(kSelKind)),
                                               QLatin1Char(' ')),
            SelectionCode(*seldef, Code()) };
        seldef->BlankRecordsWithKey(key, kindAndCode);
    } catch (...) {
        RestoreCursor(previous);
        throw;
    }
    RestoreCursor(previous);
}

void TSelDefTbl::MakerChanged(int kind, const QStringList &fields)
{
    if (Venster)
        BringChildWindowToFront(Venster.data());
    const TStrList &own = KeyValues();
    const bool same
        = kind != 2 && kind == m_browseKind && fields.value(1) == own.Get(1) && fields.value(2) == own.Get(2);
    // When the maker no longer shows the same definition, the rows here belong to something else,
    // so the browse is cancelled instead of being filled again.
    if (!same) {
        Cancel();
        return;
    }
    // A change in value 4 marks the rows as modified even though no cell was touched, so they
    // count as needing a save.
    if (fields.value(4) != own.Get(4))
        Modified = true;
    // The new values replace the old ones only after the comparisons above, which need the old
    // ones.
    m_ownKeyValues = TStrList(fields);
    if (m_kindLetter == u'M' && fields.value(5).trimmed().toUpper() != m_fieldChoicesTable) {
        m_fieldChoicesTable = fields.value(5).trimmed().toUpper();
        m_fieldChoices = DatabaseFieldChoices(m_fieldChoicesTable, m_choiceColumnWidths);
    }
}

void TSelDefTbl::HeaderChanged(quint16 kindWord, TDbfTb *record)
{
    // The empty item at the front makes item i hold field i, the numbering MakerChanged reads by.
    // Without a record the list has only that item, so the code compares as empty.
    QStringList fields;
    fields << QString();
    for (int field = 1; record != nullptr && field <= kSelLineNumber && field <= record->FieldCount(); ++field)
        fields << record->GetFieldPadded(field);
    MakerChanged(kindWord, fields);
}

void TSelDefTbl::InitMenu()
{
    // The base builds the menu first, since the extra item is added to its Help entry.
    TAlgTbl::InitMenu();
    if (!Venster)
        return;
    AddFieldDefinitionHelpItem(Venster->Help1, this, [this] { ShowFieldHelp(); });
}

TAlgChldVen *TSelDefTbl::ShowFieldHelp()
{
    return OpenFieldDefinitionHelp(Eignr.data(), Venster.data(), HelpFolder);
}

// The point's x goes in as left and its y as top, in the order the constructor takes them;
// ShowWindow takes top first.
TAlgChldVen *OpenSelectionLinesBrowse(
    QWidget *owner, QWidget *maker, const QStringList &fields, int kind, const QString &caption, QPoint topLeft)
{
    return OpenWorkerWindow<TSelDefTbl>(owner, maker, fields, kind, caption, topLeft.x(), topLeft.y());
}
