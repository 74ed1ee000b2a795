/*
 * Edits the lines of one product as a short list: LoadRows reads them all at once and feeds them
 * to the grid one by one, and SaveAll collects every grid row and hands the whole set to the save
 * in one call. Only the centre key and the location code are stored; the name column is worked out
 * from LOCATIE on loading and when the centre cell is left. A centre picked from the search passes
 * the same check as a typed one.
 */
#include "products/ui/product_locations_table.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_registry.h"
#include "masters/auction_centres.h"
#include "masters/auctions.h"
#include "products/product_locations.h"
#include "products/ui/product_window.h"
#include "windows/browse_row_store.h"
#include "windows/ui/table_browse_rows.h"

#include <QWidget>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

namespace locf = product_location_fields;

} // namespace

// The 0 in the column list stands for the name column, which has no field. The order matches
// kCentreColumn, kNameColumn and kCodeColumn and must change with them.
TPrdLocTbl::TPrdLocTbl(const TTblCtrlArgs &args, int &rightEdge)
    : TDetailTblCtrl(args, rightEdge, TableIdPRODLOC, { locf::kAuctionCentre, 0, locf::kLocationCode },
        { locf::kProduct }, QString())
{
    if (BrowseTables().GetTable(TableIdLOCATIE) == nullptr) {
        OpenDbfTbls(Venster.data(), { TTableSpec(TableIdLOCATIE) }, false, BrowseTables());
    }
}

bool TPrdLocTbl::DefineColumns()
{
    if (!TDetailTblCtrl::DefineColumns()) {
        return false;
    }
    ColumnCaptions.Put(kNameColumn, u"Naam veilcentrum"_s);
    TDbfTb *centres = BrowseTables().GetTable(TableIdLOCATIE);
    Grid.SetColumnWidth(kNameColumn, centres != nullptr ? centres->FieldSize(3) : 30);
    Grid.SetColumnEditable(kNameColumn, false);
    ColumnWidthFactor.Put(kCentreColumn, 1.2);
    AddColumnButtons({ locf::kAuctionCentre }, { u"Zoeken"_s }, u"Z"_s);
    return true;
}

QString TPrdLocTbl::Product() const { return KeyValues().Get(locf::kProduct); }

void TPrdLocTbl::SetSaveQuestion()
{
    const QString subject
        = TrimRightSpaces(KeyValues().Get(1) + u" "_s + TrimRightSpaces(KeyValues().Get(2)));
    SaveQuestion = QString(u"Wijzigingen in locatie - bedrijfslocatie "_s + subject).left(120);
}

bool TPrdLocTbl::ShowCentreName(int row)
{
    TDbfTb *centres = BrowseTables().GetTable(TableIdLOCATIE);
    const QString key = GetCell(kCentreColumn, row);
    QString name;
    if (centres != nullptr && !IsBlank(key)) {
        QString code, location;
        // A short entry is padded to seven characters first: "FH" goes in as "FH" and five spaces,
        // so the split gets a key of full length.
        SplitAuctionKey(*centres, PadRight(key, 7, QLatin1Char(' ')), code, location);
        TIndexScope scope(*centres, 1);
        if (centres->FindKeyValues(std::array { code, location })) {
            name = TrimRightSpaces(centres->GetFieldPadded(3));
        }
    }
    SetCell(kNameColumn, row, name);
    // The answer follows the name shown, so a blank key gives false as well; CellExit therefore
    // tests for a blank cell before it calls this.
    return !name.isEmpty();
}

bool TPrdLocTbl::LoadRows()
{
    // The lock on the product shown before is given up by its prefix first, also when the new
    // product is blank and no other lock follows.
    if (LockWindowId() != 0) {
        LockTableItem(LockWindowId(), u"PRODLOC:"_s, kLockReleasePrefix, false);
    }
    SetSaveQuestion();
    Reset();
    if (IsBlank(Product())) {
        return true;
    }
    // Under the lock item "PRODLOC:" + product; the rows are the product's
    // lines as the save writes them back, in line order.
    if (!Rows().Load({ Product() }, true)) {
        return false;
    }
    ClearBuffers();
    auto lines = std::make_shared<std::vector<TProductLocationRow>>(
        LoadProductLocationRows(BrowseTables().GetTable(TableIdPRODLOC), Product()));
    // List and position are shared with the row source, which may outlive this method. The
    // position sits behind a pointer because the lambda could not advance a plain captured copy.
    auto next = std::make_shared<std::size_t>(0);
    BufferFiles->SetLowerSource([lines, next](TTblTmpFiles &files) {
        if (*next >= lines->size()) {
            return false;
        }
        const TProductLocationRow &line = (*lines)[(*next)++];
        files.ClearBuffer();
        files.SetBufferColumn(kCentreColumn, line.auctionCentre);
        files.SetBufferColumn(kCodeColumn, line.locationCode);
        return true;
    });
    FetchAllRows();
    // Each row passes through the scratch row to get its centre name, so rows outside the visible
    // part get theirs too. The scratch row is cleared before the visible rows are filled.
    const int scratch = ScratchRow();
    for (int n = 1; n <= ListRowCount(); ++n) {
        ReadRow(n, scratch);
        if (!IsBlank(GetCell(kCentreColumn, scratch))) {
            ShowCentreName(scratch);
            WriteRow(n, scratch);
        }
    }
    GridRow(scratch)->Clear();
    FillVisibleRows();
    Modified = false;
    return true;
}

bool TPrdLocTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    if (column == kCentreColumn) {
        if (IsBlank(GetCell(column, row))) {
            SetCell(kNameColumn, row, QString());
            if (mode == 1) {
                SetCell(kCodeColumn, row, QString());
            }
        } else if (!ShowCentreName(row)) {
            nextColumn = column;
            nextRow = row;
            if (mode == 1) {
                // In mode 1 the search first empties the cell, so it opens without the refused
                // text.
                CellSearch(column, row, mode);
            }
            return false;
        }
    }
    nextColumn = column + 1;
    nextRow = row;
    if (column >= kCodeColumn) {
        nextColumn = kCentreColumn;
        nextRow = row + 1;
    }
    return true;
}

bool TPrdLocTbl::CellSearch(int column, int row, int mode)
{
    if (column != kCentreColumn) {
        return false;
    }
    if (mode == 1) {
        SetCell(column, row, QString());
    }
    const QPoint point = Parent ? Parent->mapToGlobal(QPoint(0, 0)) : QPoint();
    TBrowseSearchArguments arguments;
    arguments.returnField = 3;
    arguments.indexNr = 3;
    TDbfTb *centres = BrowseTables().GetTable(TableIdLOCATIE);
    if (centres == nullptr || centres->IndexCount() < 3) {
        arguments.indexNr = 1;
    }
    return OpenFilteredRecordSearch(
        TableIdLOCATIE, point, arguments, GetCell(column, row).trimmed(), column, u"J"_s, 21);
}

void TPrdLocTbl::ReceiveChoice(
    QObject *sender, TDbfTb *table, int tag, const QString &keyText, const QString &fieldText)
{
    if (tag != kCentreColumn) {
        TDetailTblCtrl::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    // The combined key: auction code and location letter.
    SetCell(tag, CurrentRow,
        table != nullptr ? table->GetFieldPadded(1) + table->GetFieldPadded(2) : keyText);
    Modified = true;
    int nextColumn = tag;
    int nextRow = CurrentRow;
    // Mode 2 checks the choice and fills in the name, but does not open the search again when the
    // centre is refused.
    CellExit(tag, CurrentRow, 2, nextColumn, nextRow);
}

bool TPrdLocTbl::SaveAll()
{
    if (IsBlank(Product())) {
        Modified = false;
        return true;
    }
    std::vector<TProductLocationRow> rows;
    // All rows are fetched first, because the save removes the product's lines beyond those it is
    // given.
    FetchAllRows();
    const int scratch = ScratchRow();
    for (int n = 1; n <= ListRowCount(); ++n) {
        ReadRow(n, scratch);
        rows.push_back({ GetCell(kCentreColumn, scratch), GetCell(kCodeColumn, scratch) });
    }
    GridRow(scratch)->Clear();
    if (!SaveProductLocationRows(
            Venster.data(), BrowseTables().GetTable(TableIdPRODLOC), Product(), rows)) {
        return false;
    }
    Modified = false;
    return true;
}

void TPrdLocTbl::DeleteAll()
{
    if (!IsBlank(Product())) {
        DeleteProductLocations(BrowseTables().GetTable(TableIdPRODLOC), Product());
    }
    Reset();
}

void InstallProductLocationsTable()
{
    // An empty set is swapped in to get hold of the current one, which is put back with the gap
    // filled; a table already installed is kept. This has to run before a product window is built,
    // as its tabs are chosen then.
    TProductWindowServices services = SetProductWindowServices({});
    if (!services.pictureAuctionTable) {
        services.pictureAuctionTable = TblCtrlClass<TPrdLocTbl>();
    }
    SetProductWindowServices(std::move(services));
}
