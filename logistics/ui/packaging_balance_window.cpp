/*
 * Runs the grid in which packaging movements or opening balances are edited, leaving the
 * arithmetic to m_balances. Rows travel as TPackagingRow: LoadRows feeds them to the grid through
 * a source read on demand, CellExit reads one back, lets m_balances apply the change and writes
 * the row out again, and SaveAll gathers the rows into m_balances before storing them. Hidden
 * columns carry what a row must remember between those trips, so until the save the grid holds the
 * edits, not m_balances.Rows(). Columns must be defined before rows are loaded, because the row
 * texts are padded to the column widths.
 */
#include "logistics/ui/packaging_balance_window.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/ui/window_helpers.h"
#include "masters/relation.h"
#include "windows/browse_row_store.h"
#include "windows/ui/browse_row_store.h"
#include "windows/ui/child_window.h"
#include "windows/ui/date_chooser.h"
#include "windows/ui/edit_controls.h"

using namespace Qt::StringLiterals;

namespace pc = packaging_columns;

namespace {

// The DCSALDO field of each column; 0 for the computed and remembered ones.
std::vector<int> ColumnFields()
{
    // The position in this list is the grid column, so its order must follow packaging_columns.
    // With eight types, field 11 lands in column 13 (kRelation), field 2 in column 15 (kKind), and
    // the closing placeholder in column 27, one past the last column that rows fill.
    std::vector<int> fields { 0, 0, 4, 6, 7 };
    for (int field : kPackagingFields) {
        fields.push_back(field);
    }
    fields.push_back(11);
    fields.push_back(0); // relation name
    fields.push_back(2);
    fields.push_back(3);
    fields.push_back(5);
    for (int i = 0; i <= kPackagingTypeCount; ++i) {
        fields.push_back(0); // remembered mode and quantities
    }
    fields.push_back(0); // placeholder
    return fields;
}

// Rounds before padding on the left: 11.8 in a width of 5 becomes "12" behind three spaces. The
// width is raised to at least 1 before the cast, since a negative value would turn into a very
// large unsigned one.
QString Whole(double value, int width)
{
    return PadLeft(QString::number(RoundToInteger(value)), std::uint16_t(std::max(width, 1)), QLatin1Char(' '));
}

// Covers columns 5 to 12 with eight types; the remembered quantities from column 19 on are not
// included.
bool IsQuantityColumn(int column)
{
    return column >= pc::kFirstQuantity && column < pc::kFirstQuantity + kPackagingTypeCount;
}

} // namespace

// The company and the date are read with value(), which gives an empty text when the list is too
// short instead of reading past its end.
TDCSaldo::TDCSaldo(TAlgChldVen *owner, QWidget *maker, int top, int left, const QStringList &fields,
                   quint16 kindWord, const QString &caption, TBrowseChosen onChosen)
    : TAlgTbl(owner)
    , m_balances(nullptr, fields.value(1), fields.value(41))
{
    // The steps run from left to right and stop at the first failure. DefineColumns asks for the
    // relation table, so the tables have to be open by then.
    if (!OpenTables({ TTableSpec(TableIdDCSALDO), TTableSpec(TableIdORDREG), TTableSpec(TableIdRELATIE) }) ||
        !Initialise(maker, TableIdDCSALDO, std::move(onChosen), { QString(), fields.value(1) }, 15, 2, kindWord,
                    caption, 0) ||
        !DefineColumns() || !ShowWindow(top, left)) {
        Fail();
        return;
    }
    // The heading's figures are those of the loading: it follows it.
    if (!LoadRows()) {
        Fail();
        return;
    }
    ShowHeader();
    // The cursor starts on a column that can be edited: EnterCell locks the date for opening
    // balances, so there it is the first quantity.
    CurrentColumn = m_balances.OpeningBalanceMode() ? pc::kFirstQuantity : pc::kDate;
    CurrentRow = 1;
    EnterCell();
}

TDCSaldo::~TDCSaldo() = default;

// Way out for a constructor step that did not succeed. The caller must return straight after it,
// because the remaining steps work on the tables and the window closed here.
void TDCSaldo::Fail()
{
    BrowseTables().CloseAll();
    CloseWindow();
}

bool TDCSaldo::DefineColumns()
{
    ColumnCount = SetColumnFields(ColumnFields());
    ShownColumns = pc::kLastShown + 1;
    FixedColumns = 0;
    TStrList descriptions, pictures;
    if (!InitTblArrays(TableIdDCSALDO, descriptions, pictures)) {
        return false;
    }
    TDbfTb *relations = BrowseTables().GetTable(TableIdRELATIE);
    struct Computed {
        int column;
        int width;
        const char *caption;
        const char *hint;
    };
    // These columns have field 0 in ColumnFields, so width, picture, caption and hint are set by
    // hand. The relation name takes the width of field 3 of the relation table, or 40 when that
    // table is not there.
    const Computed computed[] = {
        { pc::kEntry, 15, "Invoer via", "Invoerwijze via" },
        { pc::kNumberText, 6, "Int Volg Nr", "Intern Order / Aanvoerbrief Volgnummer" },
        { pc::kRelationName, relations != nullptr ? relations->FieldSize(3) : 40, "Relatie", "Relatienaam" },
    };
    for (const Computed &c : computed) {
        Grid.SetColumnWidth(c.column, c.width);
        SetColumnPicture(c.column, u"a-"_s);
        Grid.SetColumnEditable(c.column, false);
        ColumnCaptions.Put(c.column, QString::fromUtf8(c.caption));
        ColumnHints.Put(c.column, QString::fromUtf8(c.hint));
    }
    for (int column = pc::kKind; column < pc::kCount; ++column) {
        Grid.SetColumnEditable(column, false);
        // Kind, number and sort date do have a table field; from the remembered mode on there is
        // none, so width and picture are given here.
        if (column >= pc::kRememberedMode) {
            Grid.SetColumnWidth(column, 8);
            SetColumnPicture(column, u"a-"_s);
        }
    }
    ColumnWidthFactor.Put(pc::kDescription, 0.5);
    ColumnWidthFactor.Put(pc::kRelation, 0.8);
    ColumnWidthFactor.Put(pc::kRelationName, 0.5);
    for (int i = 0; i < kPackagingTypeCount; ++i) {
        ColumnWidthFactor.Put(pc::kFirstQuantity + i, 1.5);
    }
    // Builds on the caption already in place, so it must run after the captions have been filled.
    auto hint = [&](int column, const QString &tail) {
        ColumnHints.Put(column, ColumnCaptions.Get(column) + u" ... "_s + tail);
    };
    hint(pc::kDate, u"[Tab] = Zoeken"_s);
    hint(pc::kDescription, u"Regels zonder Omschrijving worden niet bewaard"_s);
    hint(pc::kMode, u"Keuze uit: 'L' = Levering / 'H' = Huur / 'R' = Retourlevering / ('O' = Overgenomen)"_s);
    hint(pc::kRelation, u"[Tab] = Zoeken"_s);
    if (MaySave) {
        // 4 and 11 are the table fields behind the date and relation columns, not grid columns.
        // Those two are the columns CellSearch answers for.
        AddColumnButtons({ 4, 11 }, { u"Zoeken"_s, u"Zoeken"_s }, u"ZZ"_s);
    }
    // Keeps the editability as defined here, because EnterCell overwrites the grid's own flags for
    // each row it enters. It must therefore come after the last SetColumnEditable above.
    m_editable.assign(std::size_t(ColumnCount), false);
    for (int column = 0; column < ColumnCount; ++column) {
        m_editable[std::size_t(column)] = Grid.ColumnEditable(column);
    }
    return true;
}

QString TDCSaldo::HeaderText() const
{
    return m_balances.OpeningBalanceMode() ? QString() : m_balances.HeaderText();
}

void TDCSaldo::ShowHeader()
{
    if (HeadingLabels[0] != nullptr) {
        HeadingLabels[0]->SetLeftText(HeaderText());
        HeadingLabels[0]->show();
    }
}

// Makes the text of all kCount columns, including the hidden ones that RowFromGrid needs to
// rebuild the row. Entry, number text and relation name are derived from the row and are not read
// back.
std::vector<QString> TDCSaldo::RowTexts(const TPackagingRow &row)
{
    std::vector<QString> texts(std::size_t(pc::kCount));
    texts[pc::kEntry] = row.EntryText();
    texts[pc::kNumberText] = row.NumberText();
    texts[pc::kDate] = row.date;
    texts[pc::kDescription] = row.description;
    texts[pc::kMode] = row.mode;
    for (int i = 0; i < kPackagingTypeCount; ++i) {
        const double q = row.quantities[std::size_t(i)];
        // A zero quantity is shown as an empty cell, while the remembered copy below is always
        // written as a number.
        texts[std::size_t(pc::kFirstQuantity + i)] =
            IsZeroValue(q) ? QString() : Whole(q, ColumnWidth(pc::kFirstQuantity + i));
        texts[std::size_t(pc::kFirstRemembered + i)] = QString::number(row.remembered[std::size_t(i)]);
    }
    texts[pc::kRelation] = row.relation;
    texts[pc::kRelationName] =
        IsBlank(row.relation) ? QString() : GetRelationName(BrowseTables().GetTable(TableIdRELATIE), row.relation);
    texts[pc::kKind] = row.kind;
    texts[pc::kNumber] = row.number;
    texts[pc::kSortDate] = row.sortDate;
    texts[pc::kRememberedMode] = row.rememberedMode;
    return texts;
}

void TDCSaldo::RowToGrid(const TPackagingRow &row, int gridRow)
{
    const std::vector<QString> texts = RowTexts(row);
    for (int column = 0; column < pc::kCount; ++column) {
        SetCell(column, gridRow, texts[std::size_t(column)]);
    }
}

// Counterpart of RowTexts. Codes and the sort date are trimmed so that they compare directly;
// number, date, description and relation keep their spaces as they stand in the cell.
TPackagingRow TDCSaldo::RowFromGrid(int gridRow)
{
    TPackagingRow row;
    row.kind = GetCell(pc::kKind, gridRow).trimmed();
    row.number = GetCell(pc::kNumber, gridRow);
    row.date = GetCell(pc::kDate, gridRow);
    row.sortDate = GetCell(pc::kSortDate, gridRow).trimmed();
    row.description = GetCell(pc::kDescription, gridRow);
    row.mode = GetCell(pc::kMode, gridRow).trimmed();
    row.relation = GetCell(pc::kRelation, gridRow);
    row.rememberedMode = GetCell(pc::kRememberedMode, gridRow).trimmed();
    for (int i = 0; i < kPackagingTypeCount; ++i) {
        row.quantities[std::size_t(i)] = TextToFloat(GetCell(pc::kFirstQuantity + i, gridRow));
        row.remembered[std::size_t(i)] = TextToFloat(GetCell(pc::kFirstRemembered + i, gridRow));
    }
    return row;
}

bool TDCSaldo::LoadRows()
{
    const QCursor previous = SetHourglassCursor();
    ClearBuffers();
    m_balances.Load();
    RestoreCursor(previous);
    // The rows come into view as they are scrolled to.
    if (BufferFiles) {
        // The position is shared through a pointer because the lambda is not mutable and may be
        // copied; copies then continue at the same row. The rows themselves are captured by value,
        // so a later change to m_balances.Rows() does not disturb the reading.
        auto next = std::make_shared<std::size_t>(0);
        BufferFiles->SetLowerSource([this, rows = m_balances.Rows(), next](TTblTmpFiles &files) {
            if (*next >= rows.size()) {
                return false;
            }
            const std::vector<QString> texts = RowTexts(rows[(*next)++]);
            files.ClearBuffer();
            for (int column = 0; column < pc::kCount; ++column) {
                files.SetBufferColumn(column, texts[std::size_t(column)]);
            }
            return true;
        });
    }
    FillVisibleRows();
    ShowFooter();
    // Cleared last, so that filling the grid does not count as an edit.
    Modified = false;
    return true;
}

// Writes the running balance per type under its quantity column. CellExit calls it after each
// accepted change, since m_balances adjusts the balance while rows are edited.
void TDCSaldo::ShowFooter()
{
    if (m_balances.OpeningBalanceMode()) {
        return;
    }
    for (int i = 0; i < kPackagingTypeCount; ++i) {
        const int column = pc::kFirstQuantity + i;
        SetCell(column, FooterRow(), Whole(m_balances.RunningBalance()[std::size_t(i)], ColumnWidth(column)));
    }
}

void TDCSaldo::EnterCell()
{
    // Rows taken over cannot be edited; the opening balances have no date
    // and mode to edit.
    const QString kind = GetCell(pc::kKind, CurrentRow).trimmed();
    const bool lockedRow = kind == QLatin1String("O") || kind == QLatin1String("A");
    // The grid keeps editability per column, not per row, so each entry sets all columns anew from
    // m_editable. Starting from the grid's present flags would leave everything locked after a
    // visit to an "O" or "A" row.
    for (int column = 0; column < int(m_editable.size()); ++column) {
        bool editable = m_editable[std::size_t(column)] && !lockedRow;
        if (m_balances.OpeningBalanceMode() && (column == pc::kDate || column == pc::kMode)) {
            editable = false;
        }
        Grid.SetColumnEditable(column, editable);
    }
    TAlgTbl::EnterCell();
}

// Takes the whole row out of the grid, applies the change that belongs to the column left, and
// writes the whole row back, so that derived columns and remembered values follow. A refused
// relation returns before anything is written, which leaves the typed text in the cell.
bool TDCSaldo::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    Modified = true;
    TPackagingRow r = RowFromGrid(row);
    TPackagingBalances &b = m_balances;
    // The mode column is locked for opening balances, so a row without a mode gets its "B" here.
    if (b.OpeningBalanceMode() && IsBlank(r.mode)) {
        r.mode = u"B"_s;
    }
    bool accepted = true;
    if (column == pc::kDate) {
        b.SetDate(r, GetCell(column, row), mode == 1);
    } else if (column == pc::kDescription) {
        if (IsBlank(r.description)) {
            // The row is cleared: its quantities leave the running balance.
            for (int i = 0; i < kPackagingTypeCount; ++i) {
                b.SetQuantity(r, i, 0);
            }
            // The empty row also drops kind, number and remembered values, so this has to wait
            // until SetQuantity has used them.
            r = TPackagingRow {};
        }
    } else if (column == pc::kMode) {
        b.SetMode(r, GetCell(column, row));
    } else if (IsQuantityColumn(column)) {
        const int type = column - pc::kFirstQuantity;
        const double typed = r.quantities[std::size_t(type)];
        // The cell already holds the new number, so the old one is put back first and SetQuantity
        // sees both. With 10 remembered and 12 typed, the row says 10 when it is called with 12.
        r.quantities[std::size_t(type)] = r.remembered[std::size_t(type)];
        b.SetQuantity(r, type, typed);
    } else if (column == pc::kRelation && !IsBlank(r.relation)) {
        // Relation numbers are looked up right-aligned in six positions: "123" becomes "   123".
        // The padded form is also what the row keeps.
        const QString number = PadLeft(r.relation.trimmed(), 6, QLatin1Char(' '));
        accepted = RelationExists(BrowseTables().GetTable(TableIdRELATIE), number);
        if (accepted) {
            r.relation = number;
        }
    }
    if (!accepted) {
        return false;
    }
    RowToGrid(r, row);
    ShowFooter();
    const bool moved = TAlgTbl::CellExit(column, row, mode, nextColumn, nextRow);
    // The relation name cannot be edited, so a move onto it goes on to the first column of the
    // next row.
    if (column == pc::kRelation && nextColumn == pc::kRelationName) {
        nextColumn = 0;
        nextRow = row + 1;
    }
    return moved;
}

bool TDCSaldo::CellSearch(int column, int row, int)
{
    TTblLabel *label = Label(column, row);
    const QPoint point = label != nullptr ? label->mapToGlobal(QPoint(0, label->height())) : QPoint();
    if (column == pc::kDate && !m_balances.OpeningBalanceMode()) {
        QString start = GetCell(column, row);
        if (IsBlank(start)) {
            start = DateToText(8, WorkingDate);
        }
        // The column is passed along as the tag and tells ReceiveChoice where the answer goes. The
        // date arrives as the key text with an empty field text, so the key text is what gets
        // entered.
        return OpenCalendar(this, point, column, start,
                            [this](QObject *sender, TDbfTb *table, int tag, const QString &dateText, const QString &) {
                                ReceiveChoice(sender, table, tag, dateText, QString());
                            });
    }
    if (column == pc::kRelation) {
        return OpenRecordSearch(TableIdRELATIE, point, TBrowseSearchArguments { 0, 1, {} }, GetCell(column, row).trimmed(),
                                column);
    }
    return false;
}

void TDCSaldo::ReceiveChoice(QObject *, TDbfTb *, int tag, const QString &keyText, const QString &fieldText)
{
    // The flags tested here are those EnterCell set for the current row, so a choice for a locked
    // row or an unknown column is dropped.
    if (tag < 0 || tag >= int(m_editable.size()) || !Grid.ColumnEditable(tag)) {
        return;
    }
    SetCell(tag, CurrentRow, fieldText.isEmpty() ? keyText : fieldText);
    Modified = true;
    int nextColumn = 0;
    int nextRow = 0;
    // Runs the same handling as leaving the cell by hand, so a chosen value is checked and spread
    // over the row too. The proposed next cell is ignored and the cursor stays.
    CellExit(tag, CurrentRow, 2, nextColumn, nextRow);
}

void TDCSaldo::SaveRow(int row, int) { m_saving.push_back(RowFromGrid(row)); }

// The base class walks the grid and hands over its rows through SaveRow, which collects them in
// m_saving; only then do they replace the rows of m_balances. When storing fails, Modified is left
// as it was and the grid keeps its contents, so the save can be repeated.
bool TDCSaldo::SaveAll()
{
    m_saving.clear();
    TAlgTbl::SaveAll();
    m_balances.Rows() = std::move(m_saving);
    m_saving.clear();
    const QCursor previous = SetHourglassCursor();
    QString error;
    const bool saved = m_balances.Save(error);
    RestoreCursor(previous);
    if (!saved) {
        ShowGlyphMessage(3, u"Opslaan niet gelukt."_s, { error }, 0);
        return false;
    }
    Modified = false;
    return true;
}

TAlgChldVen *OpenPackagingBalanceWindow(QWidget *owner, QWidget *maker, int top, int left, const QStringList &fields,
                                        const QString &caption)
{
    return OpenWorkerWindow<TDCSaldo>(owner, maker, top, left, fields, quint16(1), caption);
}
