/*
 * Shows one product's auction-group rules as a grid, checks each entry as it is typed and stores
 * the rows through TProductAuctionGroupRules. LoadRows takes the product's lock first, then
 * creates m_rules and hands its rows to ShowRows; m_locked and m_rules together decide whether
 * anything may be searched, copied, saved or deleted afterwards. A typed value passes through
 * CellExit, a value picked in a search window through ReceiveChoice, which puts it in the cell and
 * then runs CellExit on it. SaveAll collects the grid with AllRows, lets m_rules store it and
 * shows the stored rows again.
 */
#include "products/ui/product_auction_groups_table.h"

#include "core/general/text_functions.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_registry.h"
#include "masters/auctions.h"
#include "products/product.h"
#include "products/product_auction_groups.h"
#include "products/sort_characteristics.h"
#include "windows/browse_row_store.h"

#include <QWidget>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace gf = product_auction_group_fields;

namespace {

constexpr int kCopyColumn = 0;
const char *const kLockPrefix = "PRODVGRP:";

// The columns after "Kopie", in their order; then the hidden key fields.
const std::vector<int> kShownFields { 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 19, 17, 18 };

// Codes and their minimums alternate, so the parity of the distance from gf::kFirstCode tells them
// apart: two fields past it is a code again, one field past it is not. Field 14 is the last code
// and field 15 the last minimum; a further pair needs both limits moved.
bool IsCodeField(int field)
{
    return field >= gf::kFirstCode && field <= 14 && (field - gf::kFirstCode) % 2 == 0;
}
bool IsMinimumField(int field)
{
    return field >= gf::kFirstMinimum && field <= 15 && (field - gf::kFirstMinimum) % 2 == 0;
}

// A record of the table with the key (index 1, values padded to their
// fields); false when there is none or a value is blank.
bool KeyExists(TDbfTb *table, const std::vector<QString> &values)
{
    // A table that could not be found counts as "no such record", so the entry is refused instead
    // of the table being dereferenced.
    if (table == nullptr || values.empty()) {
        return false;
    }
    TIndexScope index(*table, 1);
    // The list starts with the number of key fields and then names them: two values give 2, 1, 2.
    // Value k always belongs to field k + 1, so callers must pass the values in field order from
    // field 1.
    TKeyFields keyFields { std::uint16_t(values.size()) };
    std::vector<QString> key;
    for (std::size_t k = 0; k < values.size(); ++k) {
        const int field = int(k) + 1;
        keyFields.push_back(std::uint16_t(field));
        // Trailing spaces go first, then the value is padded or cut to exactly the field's size;
        // with a field of 6, "VBA" becomes "VBA" and three spaces. The comparison below depends on
        // this equal length.
        key.push_back(PadRight(
            TrimRightSpaces(values[k]), std::uint16_t(table->FieldSize(field)), QLatin1Char(' '))
                          .left(table->FieldSize(field)));
    }
    table->FindKeyFields(key, keyFields);
    if (table->Eof()) {
        return false;
    }
    // The record the search stops at is not taken as a hit by itself: each key field must equal
    // the wanted value, apart from upper and lower case.
    for (std::size_t k = 0; k < key.size(); ++k) {
        if (table->GetFieldPadded(int(k) + 1).toUpper() != key[k].toUpper()) {
            return false;
        }
    }
    return true;
}

} // namespace

TPrdVgTbl::TPrdVgTbl(const TTblCtrlArgs &args, int &rightEdge)
    : TTblCtrl(args)
{
    std::vector<TTableSpec> missing;
    // Only tables that BrowseTables() does not have yet are opened. The steps after it run in a
    // chain, where the first failure skips the rest.
    for (int id : { TableIdPRODVG, TableIdKWAL, TableIdSRTKM, TableIdSRTKMGW, TableIdLOCATIE,
             TableIdVEILGRP, TableIdKEUZE, TableIdPROD }) {
        if (BrowseTables().GetTable(id) == nullptr) {
            missing.push_back(TTableSpec(id));
        }
    }
    bool ok = missing.empty() || OpenDbfTbls(Venster.data(), missing, false, BrowseTables());
    ok = ok
        && Initialise(
            TableIdPRODVG, args.colourScheme, args.keyValues, 6, args.ownerField, args.kindWord);
    ok = ok && DefineColumns() && ShowInParent(rightEdge);
    if (!ok) {
        // A constructor cannot return a failure, so Shown tells the creator that the grid did not
        // come up.
        Shown = false;
    }
}

TPrdVgTbl::~TPrdVgTbl() = default;

QString TPrdVgTbl::Product() const { return KeyValues().Get(1); }

bool TPrdVgTbl::DefineColumns()
{
    // Field 0 stands for a column without a table field, here kCopyColumn. The 17 entries of
    // kShownFields follow as columns 1 to 17, which makes ShownColumns 18; product and sequence
    // lie beyond that and stay out of sight, but AllRows still reads them.
    std::vector<int> fields { 0 };
    fields.insert(fields.end(), kShownFields.begin(), kShownFields.end());
    fields.insert(fields.end(), { gf::kProduct, gf::kSequence, 0 });
    ColumnCount = SetColumnFields(fields);
    ShownColumns = int(kShownFields.size()) + 1;
    FixedColumns = 0;
    TStrList descriptions, pictures;
    if (!InitTblArrays(TableIdPRODVG, descriptions, pictures)) {
        return false;
    }
    // "Kopie": a product number typed or chosen here takes over that
    // product's rules.
    ColumnCaptions.Put(kCopyColumn, u"Kopie"_s);
    ColumnHints.Put(kCopyColumn, u"Kopie ... [Tab] = Zoeken"_s);
    Grid.SetColumnWidth(kCopyColumn, 5);
    SetColumnPicture(kCopyColumn, u"N"_s);
    Grid.SetColumnEditable(kCopyColumn, true);
    ColumnWidthFactor.Put(ColumnOf(gf::kMinimumPackages), 2.0);
    ColumnWidthFactor.Put(ColumnOf(gf::kMinimumCarts), 2.0);
    // Search buttons in column order; the last (the group's) without hint.
    const std::vector<int> searched { 3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 19, 17 };
    QStringList hints;
    QString letters;
    // Hints and letters run parallel to the searched columns: 14 columns give 14 letters, 13 hints
    // "Zoeken" and one empty hint. A column added to the list gets its entries here by itself, but
    // the group must stay last to be the one without a hint.
    for (std::size_t i = 0; i < searched.size(); ++i) {
        hints.append(i + 1 < searched.size() ? u"Zoeken"_s : QString());
        letters.append(QLatin1Char('Z'));
    }
    AddColumnButtons(searched, hints, letters);
    const int group = ColumnOf(gf::kGroup);
    ColumnHints.Put(group,
        ColumnHints.Get(group) + u" ... "_s + u"[Tab] = Zoeken"_s
            + u"     Regels zonder waarde worden niet bewaard"_s);
    // The description follows from the group: CellExit and ReceiveChoice fill it in, so it cannot
    // be typed.
    Grid.SetColumnEditable(ColumnOf(gf::kGroupDescription), false);
    return true;
}

void TPrdVgTbl::SetSaveQuestion()
{
    SaveQuestion
        = QString(u"Wijzigingen in Product Belading "_s + TrimRightSpaces(Product())).left(120);
}

// Reads the whole grid, not just the visible part: all rows are fetched first, then each is read
// into the scratch row and copied out by field number. What is returned may still hold empty rows
// between filled ones; a grid of rule, empty, rule, empty, empty gives three rows.
std::vector<TStrList> TPrdVgTbl::AllRows()
{
    std::vector<TStrList> rows;
    FetchAllRows();
    const int scratch = ScratchRow();
    for (int n = 1; n <= ListRowCount(); ++n) {
        ReadRow(n, scratch);
        TStrList row;
        row.Put(gf::kFieldCount, QString());
        for (int field = 1; field <= gf::kFieldCount; ++field) {
            row.Put(field, GetCell(ColumnOf(field), scratch));
        }
        rows.push_back(row);
    }
    // The scratch row belongs to the grid, so the last row read must not stay behind in it.
    GridRow(scratch)->Clear();
    // Trailing empty rows of the grid are no rules and no places.
    while (!rows.empty()) {
        // The test starts at gf::kQuality: a row in which only earlier fields are filled counts as
        // empty.
        bool empty = true;
        for (int field = gf::kQuality; field <= gf::kFieldCount && empty; ++field) {
            empty = IsBlank(rows.back().Get(field));
        }
        if (!empty) {
            break;
        }
        rows.pop_back();
    }
    return rows;
}

// Replaces the grid's rows with the given ones without touching the table. The rows are handed
// over as a source that the buffer files call for one row at a time.
void TPrdVgTbl::ShowRows(const std::vector<TStrList> &rows)
{
    Reset();
    if (!BufferFiles) {
        return;
    }
    // The source outlives this call, and callers pass temporary lists. The copy of the rows and
    // the position in it are therefore shared with the lambda and live as long as it does.
    auto shared = std::make_shared<std::vector<TStrList>>(rows);
    auto next = std::make_shared<std::size_t>(0);
    std::vector<std::pair<int, int>> columns;
    for (int field = 1; field <= gf::kFieldCount; ++field) {
        columns.emplace_back(ColumnOf(field), field);
    }
    BufferFiles->SetLowerSource([shared, next, columns](TTblTmpFiles &files) {
        // False tells the buffer files that the rows are used up.
        if (*next >= shared->size()) {
            return false;
        }
        const TStrList &row = (*shared)[(*next)++];
        files.ClearBuffer();
        for (const auto &[column, field] : columns) {
            files.SetBufferColumn(column, row.Get(field));
        }
        return true;
    });
    FillVisibleRows();
}

// Starts by dropping the rules and the lock flag of the product shown before, so that a return
// halfway leaves a tab that cannot write. A blank product, as with a new record, is no failure:
// the grid stays empty and SaveAll has nothing to do.
bool TPrdVgTbl::LoadRows()
{
    SetSaveQuestion();
    Reset();
    m_rules.reset();
    m_locked = false;
    if (IsBlank(Product())) {
        return true;
    }
    // Gives up the lock item this window holds under the prefix before asking for the next one;
    // otherwise going from product to product would keep the earlier ones locked.
    if (LockWindowId() != 0) {
        LockTableItem(LockWindowId(), QString::fromUtf8(kLockPrefix), kLockReleasePrefix, false);
    }
    if (!LockItem(QString::fromUtf8(kLockPrefix) + Product())) {
        // Another workstation edits these rules: none are shown, and none
        // can be typed over them.
        for (int column = 0; column < ShownColumns; ++column) {
            Grid.SetColumnEditable(column, false);
        }
        return false;
    }
    m_locked = true;
    // An earlier load without the lock may have closed the columns, so they are opened again here,
    // except for the derived description.
    for (int column = 0; column < ShownColumns; ++column) {
        Grid.SetColumnEditable(column, column != ColumnOf(gf::kGroupDescription));
    }
    m_rules = std::make_unique<TProductAuctionGroupRules>(Product());
    ShowRows(m_rules->Load(*BrowseTables().GetTable(TableIdPRODVG)));
    // Filling the grid is no change by the user.
    Modified = false;
    return true;
}

// The centre cell holds auction code and location in one text, as ReceiveChoice joins them. This
// gives the first part and RowLocation the second; both are empty when the table of centres is not
// available.
QString TPrdVgTbl::RowAuctionCode(int row)
{
    QString code, location;
    if (TDbfTb *centres = BrowseTables().GetTable(TableIdLOCATIE)) {
        SplitAuctionKey(*centres, GetCell(ColumnOf(gf::kAuctionCentre), row), code, location);
    }
    return code;
}

QString TPrdVgTbl::RowLocation(int row)
{
    QString code, location;
    if (TDbfTb *centres = BrowseTables().GetTable(TableIdLOCATIE)) {
        SplitAuctionKey(*centres, GetCell(ColumnOf(gf::kAuctionCentre), row), code, location);
    }
    return location;
}

// Checks the cell being left according to its field. A blank cell is accepted in any column; a
// refusal keeps the cursor in place and returns false.
bool TPrdVgTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    const int field = column == kCopyColumn ? 0 : ColumnField.Get(column);
    const QString text = GetCell(column, row);
    bool accepted = true;
    if (column == kCopyColumn) {
        if (!IsBlank(text)) {
            TDbfTb *products = BrowseTables().GetTable(TableIdPROD);
            const QString source = StoredProductNumber(text);
            accepted = ProductExists(products, source);
            if (accepted) {
                // The cell is emptied before the copy, since it only serves to name the source
                // product. The entry counts as handled even when the user answers "Nee" to the
                // question.
                SetCell(column, row, QString());
                CopyProductAuctionGroupRules(source, GetProductField31(products, source));
                return true;
            }
        }
    } else if (IsBlank(text)) {
        accepted = true;
    } else if (field == gf::kQuality) {
        accepted = KeyExists(BrowseTables().GetTable(TableIdKWAL), { text });
    } else if (IsCodeField(field)) {
        accepted = SortCharacteristicExists(BrowseTables().GetTable(TableIdSRTKM), text);
    } else if (IsMinimumField(field)) {
        // The converted value goes back into the cell before the lookup, so the cell holds the
        // same form that was checked. The code it belongs to is in the column to the left, which
        // relies on the order of kShownFields.
        const QString value = SpacesToLeadingZeros(text);
        SetCell(column, row, value);
        accepted = SortValueExists(
            BrowseTables().GetTable(TableIdSRTKMGW), GetCell(column - 1, row), value);
    } else if (field == gf::kAuctionCentre) {
        accepted = !RowAuctionCode(row).trimmed().isEmpty()
            && KeyExists(
                BrowseTables().GetTable(TableIdLOCATIE), { RowAuctionCode(row), RowLocation(row) });
    } else if (field == gf::kGroup) {
        // A group can only be checked within an auction centre. In a row without one the text is
        // accepted as typed and the description is left alone.
        if (!IsBlank(RowAuctionCode(row))) {
            TDbfTb *groups = BrowseTables().GetTable(TableIdVEILGRP);
            accepted = AuctionGroupExists(groups, RowAuctionCode(row), RowLocation(row), text);
            if (accepted) {
                SetCell(ColumnOf(gf::kGroupDescription), row,
                    GetAuctionGroupDescription(
                        groups, RowAuctionCode(row), RowLocation(row), text));
            }
        }
    }
    if (!accepted) {
        nextColumn = column;
        nextRow = row;
        // The framework opens the cell's search.
        return false;
    }
    TTblCtrl::CellExit(column, row, mode, nextColumn, nextRow);
    // Set after the base class call, so that this choice of the next cell wins. The group is
    // column 16 and its description column 17; leaving 16 skips the description and goes to column
    // 0 of the next row.
    if (field == gf::kGroup || column >= ShownColumns - 1) {
        nextColumn = 0;
        nextRow = row + 1;
    }
    return true;
}

bool TPrdVgTbl::CellSearch(int column, int row, int mode)
{
    if (!m_locked) {
        return false;
    }
    const int field = column == kCopyColumn ? 0 : ColumnField.Get(column);
    if (mode == 1) {
        // After a refused entry the search starts from nothing.
        SetCell(column, row, QString());
    }
    const QString text = GetCell(column, row).trimmed();
    const QPoint point = Parent ? Parent->mapToGlobal(QPoint(0, 0)) : QPoint();
    TBrowseSearchArguments arguments;
    arguments.returnField = 1;
    if (column == kCopyColumn) {
        return OpenRecordSearch(TableIdPROD, point, arguments, text, column);
    }
    if (field == gf::kQuality) {
        return OpenRecordSearch(TableIdKWAL, point, arguments, text, column);
    }
    if (IsCodeField(field)) {
        return OpenRecordSearch(TableIdSRTKM, point, arguments, text, column);
    }
    // Values are listed per characteristic, so the search is filtered on the code in the column to
    // the left and cannot start without it.
    if (IsMinimumField(field)) {
        const QString code = GetCell(column - 1, row);
        if (IsBlank(code)) {
            ShowGlyphMessage(2, u"Geef eerst een sorteringscode in"_s, QStringList(), 5);
            return false;
        }
        arguments.returnField = 2;
        return OpenFilteredRecordSearch(TableIdSRTKMGW, point, arguments, text, column, code, 1);
    }
    if (field == gf::kAuctionCentre) {
        return OpenRecordSearch(TableIdLOCATIE, point, arguments, text, column);
    }
    if (field == gf::kGroup) {
        arguments.returnField = 2;
        // Without a centre the search offers the groups of all centres; with one it is limited to
        // that centre.
        const QString code = RowAuctionCode(row);
        if (IsBlank(code)) {
            return OpenRecordSearch(TableIdVEILGRP, point, arguments, text, column);
        }
        TDbfTb *groups = BrowseTables().GetTable(TableIdVEILGRP);
        // The filter text is the code padded to its full field width followed by the location, so
        // that the location begins at a fixed position: "VBA" gives "VBA", three spaces, then the
        // location.
        const QString centre
            = PadRight(code, std::uint16_t(groups != nullptr ? groups->FieldSize(1) : 6),
                  QLatin1Char(' '))
            + RowLocation(row);
        arguments.indexNr = 3;
        return OpenFilteredRecordSearch(TableIdVEILGRP, point, arguments, text, column, centre, 6);
    }
    if (field == gf::kSalesMethod) {
        const QString code = RowAuctionCode(row);
        // Three auctions have a list of sales methods of their own; any other code, or none, gets
        // the general list. The comparison needs the code padded to six characters.
        QString list = u"VERKWZ  "_s;
        if (code == u"VBA   "_s) {
            list = u"VERKWZVB"_s;
        } else if (code == u"FH    "_s) {
            list = u"VERKWZFH"_s;
        } else if (code == u"VON   "_s) {
            list = u"VERKWZVN"_s;
        }
        arguments.returnField = 2;
        return OpenFilteredRecordSearch(TableIdKEUZE, point, arguments, text, column, list, 1);
    }
    return false;
}

void TPrdVgTbl::ReceiveChoice(
    QObject *sender, TDbfTb *table, int tag, const QString &keyText, const QString &fieldText)
{
    // The tag is the column the search was opened for. Choices for a column that cannot be edited,
    // or arriving without the lock, are left to the base class.
    if (!m_locked || tag < 0 || tag >= ShownColumns || !ColumnEditable(tag)) {
        TTblCtrl::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    if (tag == kCopyColumn) {
        if (table != nullptr) {
            CopyProductAuctionGroupRules(table->GetFieldPadded(1), table->GetFieldPadded(31));
        }
        return;
    }
    const int field = ColumnField.Get(tag);
    QString value = keyText;
    if (table != nullptr) {
        // The centre's key is two fields, joined here into the single text that RowAuctionCode and
        // RowLocation take apart again.
        if (field == gf::kAuctionCentre) {
            value = table->GetFieldPadded(1) + table->GetFieldPadded(2);
        } else if (field == gf::kGroup) {
            value = table->GetFieldPadded(2);
            SetCell(ColumnOf(gf::kGroupDescription), CurrentRow, table->GetFieldPadded(3));
        } else if (field == gf::kSalesMethod || IsMinimumField(field)) {
            value = table->GetFieldPadded(2);
        } else {
            value = table->GetFieldPadded(1);
        }
    }
    SetCell(tag, CurrentRow, value);
    Modified = true;
    int nextColumn = tag;
    int nextRow = CurrentRow;
    // A chosen value goes through the same checks and follow-up as a typed one; the next cell that
    // CellExit proposes is not used.
    CellExit(tag, CurrentRow, 2, nextColumn, nextRow);
}

bool TPrdVgTbl::CopyProductAuctionGroupRules(
    const QString &sourceProduct, const QString &sourceSearchName)
{
    if (!m_locked || !m_rules || IsBlank(sourceProduct)) {
        return false;
    }
    const QString text = u"U staat op het punt alle veilgroepinstellingen van: "_s
        + TrimLeftSpaces(sourceProduct) + u", "_s + sourceSearchName
        + u" overnemen bij dit product?"_s;
    const int answer
        = ShowChoiceWindow(Venster.data(), 2, u"Veilgroep instellingen overnemen... "_s,
            u"Wilt u doorgaan met overnemen ?"_s, u"Nee"_s, u"Ja"_s, 0, { text });
    // The answers are numbered from 1 in the order given, "Nee" and then "Ja", so anything but 2
    // leaves the grid as it was.
    if (answer != 2) {
        return false;
    }
    // The stored rules stay until the tab is saved: the save writes the
    // copied rows and deletes the numbers they do not reach.
    ShowRows(m_rules->CopyFrom(
        *BrowseTables().GetTable(TableIdPRODVG), StoredProductNumber(sourceProduct)));
    Modified = true;
    return true;
}

bool TPrdVgTbl::SaveAll()
{
    // Without lock or rules the grid holds nothing of its own to store. Returning true lets the
    // save of the product go on.
    if (!m_locked || !m_rules || IsBlank(Product())) {
        Modified = false;
        return true;
    }
    // A failed save is reported and leaves both the rows and Modified as they are, so the user's
    // input is still there for another attempt.
    try {
        m_rules->SaveAll(*BrowseTables().GetTable(TableIdPRODVG), AllRows());
    } catch (const std::exception &error) {
        ShowGlyphMessage(3, u"Veilgroepen konden niet bewaard worden"_s,
            QStringList { QString::fromUtf8(error.what()) }, 0);
        return false;
    }
    // The rows show the numbers they now have.
    ShowRows(m_rules->Load(*BrowseTables().GetTable(TableIdPRODVG)));
    Modified = false;
    return true;
}

// The stored rules are deleted only under the lock; the grid is emptied in either case.
void TPrdVgTbl::DeleteAll()
{
    if (m_locked && m_rules) {
        m_rules->DeleteAll(*BrowseTables().GetTable(TableIdPRODVG));
    }
    Reset();
}
