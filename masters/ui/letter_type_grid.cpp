/*
 * Edits the BRFTYPE rows of one auction in a grid, a row per location. LoadRows locks the auction,
 * reads its rows and keeps the loaded values in m_loaded by location; the grid then draws its rows
 * from that result. CellExit and CellSearch check and fill the cells, and a series that is taken
 * over is stored at once. SaveAll and SaveRow hand the rows over together with their loaded values
 * and keep the values that come back as the new starting point. Locations are padded to the width
 * of field 2 wherever they serve as a key.
 */
#include "masters/ui/letter_type_grid.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "windows/browse_row_store.h"
#include "windows/ui/browse_row_store.h"
#include "windows/ui/child_window.h"

#include <QAction>
#include <QMenu>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Shown, then carried unseen (and the placeholder).
const std::vector<int> kShownFields { 2, 10, 5, 12, 6, 21, 17, 19, 7, 18, 8 };
// These fields get a column too, so that RowFromGrid can read them back from the grid when a row
// is saved.
const std::vector<int> kHiddenFields { 4, 9, 13, 14, 1, 3, 20 };
// The fields that a take-over and a save can change outside the grid; both copy them back into the
// cells.
const int kNumberFields[] = { 6, 17, 19, 20, 21 };
// The search mode of the popup menu's take-over (the framework's own are 1
// and 2).
constexpr int kTakeOverMode = 3;

// The layouts that print from series fetched from the auction.
bool PrintsFromFetchedSeries(const QString &layout)
{
    const QString code = layout.trimmed();
    return code == QLatin1String("A4F") || code == QLatin1String("A42") || code == QLatin1String("VRM")
        || code == QLatin1String("A4G");
}

// Answers an empty name when the table cannot be opened or the code is blank or unknown; the save
// question then simply ends without a name.
QString LetterTypeGridAuctionName(const QString &code)
{
    table_use::TTableUse use(nullptr, nullptr, TableIdVEILING);
    if (!use) {
        return QString();
    }
    const QString key[1] = { table_use::KeyValueFor(*use.Table(), 1, code) };
    if (key[0].isEmpty() || !use->FindKeyFields(key, TKeyFields { 1, 1 }) || use->GetFieldPadded(1) != key[0]) {
        return QString();
    }
    return TrimRightSpaces(use->GetFieldPadded(2));
}

} // namespace

TBrfTTbl::TBrfTTbl(const TTblCtrlArgs &args, int &rightEdge) : TTblCtrl(args)
{
    // Each step runs only when the one before it succeeded. On a failure Shown becomes false and
    // no menu is made, which is why CellSearch tests m_menu.
    bool ok = BrowseTables().GetTable(TableIdBRFTYPE) != nullptr
        || OpenDbfTbls(Venster.data(), { TTableSpec(TableIdBRFTYPE) }, false, BrowseTables());
    ok = ok && Initialise(TableIdBRFTYPE, args.colourScheme, args.keyValues, 8, args.ownerField, args.kindWord);
    ok = ok && DefineColumns() && ShowInParent(rightEdge);
    if (!ok) {
        Shown = false;
        return;
    }
    m_menu = new QMenu(Venster.data());
    QAction *takeOver = m_menu->addAction(u"&Nieuwe Brievenreeks overnemen"_s);
    connect(takeOver, &QAction::triggered, this, [this] { TakeOverSeriesClick(); });
}

// Without a menu the pointer is null, and deleting null does nothing.
TBrfTTbl::~TBrfTTbl() { delete m_menu.data(); }

// The 1 keeps the padding calls usable when the table is not open or has fewer fields.
int TBrfTTbl::FieldWidth(int field) const
{
    TDbfTb *table = BrowseTables().GetTable(TableIdBRFTYPE);
    return table != nullptr && field <= table->FieldCount() ? table->FieldSize(field) : 1;
}

QString TBrfTTbl::AuctionCode() const
{
    // Padded or cut to the field width: with a width of 6, "FH" becomes "FH" and four spaces, the
    // form EnterCell compares with.
    return KeyValues().Get(1).leftJustified(FieldWidth(1), QLatin1Char(' '), true);
}

bool TBrfTTbl::DefineColumns()
{
    std::vector<int> columns = kShownFields;
    columns.insert(columns.end(), kHiddenFields.begin(), kHiddenFields.end());
    // The closing 0 is a column without a field. Loops over the columns stop at ColumnCount - 1
    // and skip field 0.
    columns.push_back(0);
    ColumnCount = SetColumnFields(columns);
    ShownColumns = int(kShownFields.size());
    FixedColumns = 2;
    TStrList descriptions, pictures;
    if (!InitTblArrays(TableIdBRFTYPE, descriptions, pictures)) {
        return false;
    }
    // FieldColumn gives the column of a field, so the widths, hints and buttons can be set only
    // after SetColumnFields.
    ColumnWidthFactor.Put(FieldColumn.Get(5), 1.2);
    ColumnWidthFactor.Put(FieldColumn.Get(6), 1.3);
    for (int field : { 7, 8, 12, 18 }) {
        ColumnWidthFactor.Put(FieldColumn.Get(field), 1.8);
    }
    for (int field : { 7, 18 }) {
        const int column = FieldColumn.Get(field);
        ColumnHints.Put(column, ColumnHints.Get(column) + u" ... "_s + u"[Tab] = Zoeken"_s);
    }
    const int maskColumn = FieldColumn.Get(17);
    ColumnHints.Put(maskColumn,
        ColumnHints.Get(maskColumn) + u" ... "_s + u"(A) 0..9-A..Z,  (L) A..Z,  (C) 0..9  (X) vast"_s);
    // Field 11 has no column: its search button has no cell to sit in.
    AddColumnButtons({ 6, 7, 12, 18 }, { u"Selecteer"_s, u"Zoeken"_s, u"Zoeken"_s, u"Zoeken"_s }, u"SZZZ"_s);
    return true;
}

void TBrfTTbl::SetSaveQuestion()
{
    SaveQuestion = QString(u"Wijzigingen in Brief Typen "_s + LetterTypeGridAuctionName(AuctionCode())).left(120);
}

// Answers true with an empty grid when no auction is chosen, and false when the auction's lock is
// not obtained. The old lock is released first, and the values of the previous auction are
// forgotten before either return, so they can never be taken for those of the new one.
bool TBrfTTbl::LoadRows()
{
    if (LockWindowId() != 0) {
        LockTableItem(LockWindowId(), u"BRFTYPE:"_s, kLockReleasePrefix, false);
    }
    SetSaveQuestion();
    Reset();
    m_loaded.clear();
    m_loadedLocations.clear();
    m_loadedAuction.clear();
    const QString auction = AuctionCode();
    if (auction.trimmed().isEmpty()) {
        return true;
    }
    if (!LockItem(u"BRFTYPE:"_s + auction)) {
        return false;
    }
    // Shared, because the row source below keeps using the rows after this method has returned.
    auto rows = std::make_shared<std::vector<TLetterTypeRow>>(LoadLetterTypeRows(Venster.data(), auction));
    for (const TLetterTypeRow &row : *rows) {
        const QString location = row.fields.Get(2).leftJustified(FieldWidth(2), QLatin1Char(' '), true);
        m_loaded[location] = row.loaded;
        m_loadedLocations.append(location);
    }
    m_loadedAuction = auction;
    if (BufferFiles) {
        auto next = std::make_shared<std::size_t>(0);
        const TIntList fields = ColumnField;
        const int columns = ColumnCount - 1;
        // Hands over one row per call and answers false after the last. The position is shared as
        // well, so it survives between the calls.
        BufferFiles->SetLowerSource([rows, next, fields, columns](TTblTmpFiles &files) {
            if (*next >= rows->size()) {
                return false;
            }
            const TLetterTypeRow &row = (*rows)[(*next)++];
            files.ClearBuffer();
            for (int column = 0; column < columns; ++column) {
                if (fields.Get(column) > 0) {
                    files.SetBufferColumn(column, row.fields.Get(fields.Get(column)));
                }
            }
            return true;
        });
    }
    FillVisibleRows();
    return true;
}

void TBrfTTbl::EnterCell()
{
    // The A4 layouts count their notes themselves; FloraHolland and Rhein
    // Maas also issue the numbers.
    const bool a4 = GetCell(FieldColumn.Get(12), CurrentRow).trimmed().startsWith(QLatin1String("A4"));
    const QString auction = AuctionCode();
    const bool fetched = auction == QLatin1String("FH    ") || auction == QLatin1String("VRM   ");
    // For auction "FH" with layout "A4F" both the count and the number are closed; with "VRM" as
    // layout both are open, and another auction with an A4 layout closes just the count. This is
    // set before the general EnterCell, so that it finds the right state.
    Grid.SetColumnEditable(FieldColumn.Get(21), !a4);
    Grid.SetColumnEditable(FieldColumn.Get(6), !(a4 && fetched));
    TTblCtrl::EnterCell();
}

bool TBrfTTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    // The general handling proposes the next cell; its answer is not used, since the cases below
    // decide whether the cell may be left.
    TTblCtrl::CellExit(column, row, mode, nextColumn, nextRow);
    const int field = ColumnField.Get(column);
    const QString text = GetCell(column, row);
    // Sends the cursor back to the cell being left.
    auto refuse = [&] {
        nextColumn = column;
        nextRow = row;
        return false;
    };
    switch (field) {
    case 6: {
        if (text.trimmed().isEmpty()) {
            // Only a confirmed empty number is refused; moving on keeps it.
            return mode == 1 ? refuse() : true;
        }
        const QString number = NormaliseNextNumber(text, FieldWidth(6));
        SetCell(column, row, number);
        const QString count
            = VbaCountForNumber(AuctionCode(), GetCell(FieldColumn.Get(12), row), number, FieldWidth(21));
        // An empty result leaves the count as it is. When the count was filled in and the cursor
        // was on its way to that cell, it goes one column further, from field 21 to field 17.
        if (!count.isEmpty()) {
            const int countColumn = FieldColumn.Get(21);
            SetCell(countColumn, row, count);
            if (nextColumn == countColumn && nextRow == row) {
                nextColumn = countColumn + 1;
            }
        }
        return true;
    }
    case 7:
    case 18:
        if (!IsValidDateKind(text)) {
            // A wrong date kind is cleared at once, whereas a wrong mask in field 17 stays in the
            // cell to be corrected.
            SetCell(column, row, QString());
            Beep();
            return refuse();
        }
        return true;
    case 17:
        return IsValidNumberMask(text) ? true : refuse();
    case 21: {
        QString count;
        // Field 1 is a hidden column. SaveAll fills it in, so a row typed since then can still
        // have it empty.
        const bool rowHasAuction = !IsBlank(GetCell(FieldColumn.Get(1), row));
        if (!NormaliseCount(text, rowHasAuction, FieldWidth(21), count)) {
            return refuse();
        }
        SetCell(column, row, count);
        return true;
    }
    default:
        return true;
    }
}

bool TBrfTTbl::CellSearch(int column, int row, int mode)
{
    const int field = ColumnField.Get(column);
    TTblLabel *label = Label(column, row);
    const QPoint point = label != nullptr ? label->mapToGlobal(QPoint(0, label->height())) : QPoint();
    const QString start = GetCell(column, row).trimmed();
    switch (field) {
    case 6:
        // The menu comes back here through TakeOverSeriesClick with its own mode, which skips the
        // menu and starts the take-over.
        if (mode == kTakeOverMode) {
            return TakeOverSeries(row);
        }
        if (PrintsFromFetchedSeries(GetCell(FieldColumn.Get(12), row))) {
            if (m_menu) {
                m_menu->setActiveAction(m_menu->actions().value(0));
                // The popup does not wait for a choice, so true means here that the menu was
                // shown, not that a series was taken over.
                m_menu->popup(point);
            }
            return true;
        }
        ShowGlyphMessage(1, u"Alleen FloraHolland en Rhein Maas A4 afdruk werkt met opgehaalde briefreeksen. "_s,
            QStringList(), 0);
        return false;
    case 7:
    case 18:
        return OpenRecordSearch(TableIdVEILDAT, point, TBrowseSearchArguments { 1, 1, {} }, start, column);
    case 12:
        // Lists only the layouts filed under "AVBRF", padded to ten characters; ReceiveChoice then
        // takes the layout code from field 2.
        return OpenFilteredRecordSearch(TableIdFORMLR, point, TBrowseSearchArguments { 2, 1, {} }, start, column,
            u"AVBRF     "_s, 1);
    default:
        return false;
    }
}

void TBrfTTbl::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                             const QString &fieldText)
{
    const int field = ColumnField.Get(tag);
    // The cell needs one particular field of the chosen record: field 1 for a date kind, field 2
    // for a layout. Other choices pass through unchanged.
    if (table != nullptr && (field == 7 || field == 18) && table->FieldCount() >= 1) {
        TTblCtrl::ReceiveChoice(sender, table, tag, table->GetFieldPadded(1), fieldText);
        return;
    }
    if (table != nullptr && field == 12 && table->FieldCount() >= 2) {
        TTblCtrl::ReceiveChoice(sender, table, tag, table->GetFieldPadded(2), fieldText);
        return;
    }
    TTblCtrl::ReceiveChoice(sender, table, tag, keyText, fieldText);
}

bool TBrfTTbl::TakeOverSeriesClick()
{
    if (!CellSearch(FieldColumn.Get(6), CurrentRow, kTakeOverMode)) {
        return false;
    }
    // After a take-over the cursor moves one column on, unless it is already in the last shown
    // one. A refused or failed take-over leaves it where it is.
    if (CurrentColumn + 1 < ShownColumns) {
        LeaveCell();
        ++CurrentColumn;
        EnterCell();
    }
    return true;
}

// Replaces the numbers of one row by a fetched series, after the user has agreed. When the user
// declines or the take-over fails, the cells and the loaded values stay as they were.
bool TBrfTTbl::TakeOverSeries(int row)
{
    const int answer = ShowChoiceWindow(Venster.data(), 2, QString(), u"Wilt u doorgaan?"_s, u"Ja"_s, u"Nee"_s, 0,
        { u"U staat op het punt een briefnr reeks over te nemen."_s,
            u"Eventueel nog geldige briefnummers van de huidige reeks komen daarmee te vervallen."_s });
    if (answer != kChoiceFirst) {
        return false;
    }
    TLetterTypeRow taken;
    const QString location = GetCell(FieldColumn.Get(2), row).leftJustified(FieldWidth(2), QLatin1Char(' '), true);
    if (!TakeOverLetterTypeSeries(Venster.data(), AuctionCode(), location, &taken)) {
        return false;
    }
    // The series is stored at once; as loaded it counts as unchanged, so a
    // later save keeps what printing issues from it.
    TStrList &loaded = m_loaded[location];
    for (int field : kNumberFields) {
        SetCell(FieldColumn.Get(field), row, taken.fields.Get(field));
        loaded.Put(field, taken.loaded.Get(field));
    }
    return true;
}

TLetterTypeRow TBrfTTbl::RowFromGrid(int gridRow) const
{
    TLetterTypeRow row;
    auto *self = const_cast<TBrfTTbl *>(this);
    // Hidden columns are read as well, so the row is complete and not limited to what the user
    // sees.
    for (int column = 0; column < ColumnCount - 1; ++column) {
        if (ColumnField.Get(column) > 0) {
            row.fields.Put(ColumnField.Get(column), self->GetCell(column, gridRow));
        }
    }
    const QString location = row.fields.Get(2).leftJustified(FieldWidth(2), QLatin1Char(' '), true);
    const auto found = m_loaded.find(location);
    // A row counts as existing only when its location was loaded for this same auction. After the
    // location is changed to one that was not loaded, the row keeps the isNew it was made with and
    // has no loaded values.
    if (found != m_loaded.end() && m_loadedAuction == AuctionCode()) {
        row.loaded = found->second;
        row.isNew = false;
    }
    return row;
}

// Saves the whole list and answers false when that fails, leaving Modified alone so that the
// changes still count as unsaved.
bool TBrfTTbl::SaveAll()
{
    const QString auction = AuctionCode();
    if (auction.trimmed().isEmpty()) {
        Modified = false;
        return true;
    }
    try {
        // The grid fetches its rows as they are needed; the rest must be in before the list is
        // walked, or the save would miss them.
        FetchAllRows();
        const int scratch = ScratchRow();
        std::vector<TLetterTypeRow> rows;
        std::vector<int> listRows;
        for (int n = 1; n <= ListRowCount(); ++n) {
            ReadRow(n, scratch);
            TLetterTypeRow row = RowFromGrid(scratch);
            // Rows without a location are skipped, so positions in rows and in the list can
            // differ. With list rows 1, 2 and 3 and the second one blank, listRows is 1 and 3, and
            // rows[1] is written back to list row 3.
            if (IsBlank(row.fields.Get(2))) {
                continue;
            }
            rows.push_back(std::move(row));
            listRows.push_back(n);
        }
        // Locations loaded for another auction say nothing about this one, so an empty list is
        // passed instead.
        const QStringList loaded = m_loadedAuction == auction ? m_loadedLocations : QStringList();
        if (!SaveLetterTypeRows(Venster.data(), auction, rows, loaded)) {
            GridRow(scratch)->Clear();
            return false;
        }
        // The numbers the save kept (printing may have issued some since
        // the rows were loaded) are what the grid shows from now on.
        m_loaded.clear();
        m_loadedLocations.clear();
        for (std::size_t k = 0; k < rows.size(); ++k) {
            // The row is read again first, because WriteRow stores the whole scratch row and the
            // other cells must keep their content.
            ReadRow(listRows[k], scratch);
            for (int field : kNumberFields) {
                SetCell(FieldColumn.Get(field), scratch, rows[k].fields.Get(field));
            }
            // From here on the row has its auction, which CellExit looks at when a count is
            // entered.
            SetCell(FieldColumn.Get(1), scratch, auction);
            WriteRow(listRows[k], scratch);
            const QString location = rows[k].fields.Get(2).leftJustified(FieldWidth(2), QLatin1Char(' '), true);
            m_loaded[location] = rows[k].loaded;
            m_loadedLocations.append(location);
        }
        GridRow(scratch)->Clear();
        m_loadedAuction = auction;
    } catch (const std::exception &error) {
        ShowGlyphMessage(3, u"Brief Typen konden niet bewaard worden"_s, QStringList { QString::fromUtf8(error.what()) },
            0);
        return false;
    }
    Modified = false;
    return true;
}

// Saves a single row and takes over its new loaded values, so a following SaveAll compares with
// what is stored now. The list of loaded locations is passed empty, as one row tells nothing about
// the others. A row without a location is not saved.
void TBrfTTbl::SaveRow(int row, int)
{
    std::vector<TLetterTypeRow> rows { RowFromGrid(row) };
    if (IsBlank(rows.front().fields.Get(2)) || !SaveLetterTypeRows(Venster.data(), AuctionCode(), rows, {})) {
        return;
    }
    const QString location = rows.front().fields.Get(2).leftJustified(FieldWidth(2), QLatin1Char(' '), true);
    m_loaded[location] = rows.front().loaded;
    // A location is added once, also when its row is saved repeatedly.
    if (!m_loadedLocations.contains(location)) {
        m_loadedLocations.append(location);
    }
}

void TBrfTTbl::DeleteAll()
{
    TDbfTb *table = BrowseTables().GetTable(TableIdBRFTYPE);
    const QString auction = AuctionCode();
    if (table == nullptr || auction.trimmed().isEmpty()) {
        return;
    }
    // The records are found by auction through index 1; the index that was in use is put back
    // afterwards.
    const int previous = table->SetIndexNr(1);
    const QString key[1] = { auction };
    table->BlankRecordsWithKey(key, TKeyFields { 1, 1 });
    table->SetIndexNr(previous);
    // Without loaded values a row that is still in the grid no longer counts as existing when it
    // is saved again.
    m_loaded.clear();
    m_loadedLocations.clear();
}
