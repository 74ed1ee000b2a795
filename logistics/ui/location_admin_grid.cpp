/*
 * Loads, edits and stores the administration numbers of one auction location, which the owner's
 * key values name by auction code and location. Loading locks that location, reads its rows
 * through a TLocationAdminNumbers object and feeds them to the grid's buffer by a callback. Saving
 * reads the grid back row by row and hands the complete list to the same object. The object is
 * kept between load and save with a note of its location, so that a save can tell whether it still
 * belongs to the key values. With a blank auction or location nothing is loaded, saved or deleted.
 */
#include "logistics/ui/location_admin_grid.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "masters/company_locations.h"
#include "windows/browse_row_store.h"
#include "windows/ui/browse_row_store.h"

#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Locks are released by this prefix but taken under the name from LocationAdminLockItem, so that
// name must begin with it.
const char *const kLocationAdminGridLockPrefix = "LOCBLOC:";

namespace laf = location_admin_fields;

} // namespace

// The steps depend on each other: tables first, then the base set-up, then the columns, then
// showing. The first one that fails skips the rest.
TLcBLocTbl::TLcBLocTbl(const TTblCtrlArgs &args, int &rightEdge)
    : TTblCtrl(args)
{
    // A table that is already open among the browse tables is reused; it is opened only when
    // missing.
    bool ok = BrowseTables().GetTable(TableIdLOCBLOC) != nullptr
        || OpenDbfTbls(Venster.data(), { TTableSpec(TableIdLOCBLOC) }, false, BrowseTables());
    ok = ok
        && (BrowseTables().GetTable(TableIdBEDRFLOC) != nullptr
            || OpenDbfTbls(Venster.data(), { TTableSpec(TableIdBEDRFLOC) }, false, BrowseTables()));
    ok = ok
        && Initialise(
            TableIdLOCBLOC, args.colourScheme, args.keyValues, 7, args.ownerField, args.kindWord);
    ok = ok && DefineColumns() && ShowInParent(rightEdge);
    // A constructor has no return value, so a failure is left in Shown.
    if (!ok) {
        Shown = false;
    }
}

TLcBLocTbl::~TLcBLocTbl()
{
    if (LockWindowId() != 0) {
        LockTableItem(LockWindowId(), QString::fromUtf8(kLocationAdminGridLockPrefix), kLockReleasePrefix, false);
    }
}

QString TLcBLocTbl::AuctionCode() const
{
    // Exactly six characters: a shorter code is padded and a longer one cut. A blank code thus
    // gives six spaces, not an empty text, and callers have to trim before testing it.
    return KeyValues().Get(1).leftJustified(6, QLatin1Char(' '), true);
}

QString TLcBLocTbl::Location() const { return KeyValues().Get(2).left(1); }

bool TLcBLocTbl::DefineColumns()
{
    // The 0 in second place is the name column, which has no field of LOCBLOC behind it. The order
    // must match kCodeColumn, kNameColumn and kNumberColumn, and the columns 3 to 5 that LoadRows
    // fills by number.
    ColumnCount = SetColumnFields(
        { laf::kBusinessLocation, 0, laf::kAdminNumber, laf::kAuction, laf::kLocation, laf::kCompany, 0 });
    ShownColumns = 3;
    FixedColumns = 0;
    TStrList descriptions, pictures;
    if (!InitTblArrays(TableIdLOCBLOC, descriptions, pictures)) {
        return false;
    }
    TDbfTb *locations = BrowseTables().GetTable(TableIdBEDRFLOC);
    // The name column is as wide as field 3 of BEDRFLOC, or 40 when that table is not there.
    Grid.SetColumnWidth(kNameColumn, locations != nullptr ? locations->FieldSize(3) : 40);
    ColumnCaptions.Put(kNameColumn, u"Naam bedrijfslocatie"_s);
    ColumnHints.Put(kNameColumn, u"Naam bedrijfslocatie"_s);
    AddColumnButtons({ laf::kBusinessLocation }, { u"Zoeken"_s }, u"Z"_s);
    return true;
}

void TLcBLocTbl::SetSaveQuestion()
{
    SaveQuestion = TrimRightSpaces(u"Wijzigingen in locatie - bedrijfslocatie "_s
        + KeyValues().Get(1) + u" "_s + KeyValues().Get(2))
                       .left(120);
}

QString TLcBLocTbl::NameOf(const QString &code) const
{
    if (code.trimmed().isEmpty()) {
        return QString();
    }
    return GetCompanyLocationName(
        BrowseTables().GetTable(TableIdBEDRFLOC), CurrentCompanyNumber, code);
}

bool TLcBLocTbl::LoadRows()
{
    // The key values may name another location than at the previous load, so the old lock goes
    // before a new one is asked for.
    if (LockWindowId() != 0) {
        LockTableItem(LockWindowId(), QString::fromUtf8(kLocationAdminGridLockPrefix), kLockReleasePrefix, false);
    }
    SetSaveQuestion();
    Reset();
    // Cleared before the early returns below, so that a blank or locked location leaves no rows of
    // the previous one behind for a save to compare with.
    m_links.reset();
    m_loadedLocation.clear();
    if (AuctionCode().trimmed().isEmpty() || Location().trimmed().isEmpty()) {
        return true;
    }
    if (!LockItem(LocationAdminLockItem(AuctionCode(), Location()))) {
        return false;
    }
    m_links
        = std::make_unique<TLocationAdminNumbers>(AuctionCode(), Location(), CurrentCompanyNumber);
    auto rows = std::make_shared<std::vector<TLocationAdminRow>>(
        m_links->Load(BrowseTables().GetTable(TableIdLOCBLOC)));
    // Right-aligned in five positions, the form CellExit also gives a typed code: "12" becomes "
    // 12".
    for (TLocationAdminRow &row : *rows) {
        row.BusinessLocation = row.BusinessLocation.rightJustified(5, QLatin1Char(' '));
    }
    m_loadedLocation = AuctionCode() + Location();
    if (BufferFiles) {
        auto next = std::make_shared<std::size_t>(0);
        const QString auction = AuctionCode();
        const QString location = Location();
        const QString company = CurrentCompanyNumber;
        std::vector<QString> names;
        for (const TLocationAdminRow &row : *rows) {
            // Names are looked up now, so that the callback needs neither this window nor the
            // BEDRFLOC table when the buffer asks for rows.
            names.push_back(NameOf(row.BusinessLocation));
        }
        auto shownNames = std::make_shared<std::vector<QString>>(std::move(names));
        // Each call delivers one row, and false means the end: with two rows the third call
        // returns false. The position is shared, so copies of the callback continue from the same
        // row.
        BufferFiles->SetLowerSource(
            [rows, shownNames, next, auction, location, company](TTblTmpFiles &files) {
                if (*next >= rows->size()) {
                    return false;
                }
                const std::size_t k = (*next)++;
                files.ClearBuffer();
                files.SetBufferColumn(kCodeColumn, (*rows)[k].BusinessLocation);
                files.SetBufferColumn(kNameColumn, (*shownNames)[k]);
                files.SetBufferColumn(kNumberColumn, (*rows)[k].AdminNumber);
                files.SetBufferColumn(3, auction);
                files.SetBufferColumn(4, location);
                files.SetBufferColumn(5, company);
                return true;
            });
    }
    FillVisibleRows();
    return true;
}

bool TLcBLocTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    TTblCtrl::CellExit(column, row, mode, nextColumn, nextRow);
    if (column == kCodeColumn) {
        const QString code = GetCell(column, row);
        // Uses its own object because m_links can be empty here, for instance after DeleteAll.
        TLocationAdminNumbers check(AuctionCode(), Location(), CurrentCompanyNumber);
        if (!check.IsKnownBusinessLocation(BrowseTables().GetTable(TableIdBEDRFLOC), code)) {
            SetCell(kNameColumn, row, QString());
            // Pointing the next cell back at this one, together with the result false, holds the
            // cursor on the unknown code.
            nextColumn = column;
            nextRow = row;
            return false;
        }
        if (!code.trimmed().isEmpty()) {
            SetCell(column, row, code.trimmed().rightJustified(5, QLatin1Char(' ')));
        }
        SetCell(kNameColumn, row, NameOf(code));
        return true;
    }
    // Only a move to the right out of the number wraps to the next line's code; moves to the left
    // keep the target they had.
    if (column == kNumberColumn && nextColumn > kNumberColumn) {
        nextColumn = kCodeColumn;
        nextRow = row + 1;
    }
    return true;
}

bool TLcBLocTbl::CellSearch(int column, int row, int)
{
    if (column != kCodeColumn) {
        return false;
    }
    TTblLabel *label = Label(column, row);
    // The search list opens at the lower left corner of the cell.
    const QPoint point
        = label != nullptr ? label->mapToGlobal(QPoint(0, label->height())) : QPoint();
    return OpenFilteredRecordSearch(TableIdBEDRFLOC, point, TBrowseSearchArguments { 2, 1, {} },
        GetCell(column, row).trimmed(), column, CurrentCompanyNumber, 1);
}

void TLcBLocTbl::ReceiveChoice(
    QObject *sender, TDbfTb *table, int tag, const QString &keyText, const QString &fieldText)
{
    // Field 2 of the chosen record holds the code, so it replaces the key text that was passed in.
    if (table != nullptr && tag == kCodeColumn && table->FieldCount() >= 2) {
        TTblCtrl::ReceiveChoice(sender, table, tag, table->GetFieldPadded(2), fieldText);
        int nextColumn = kNameColumn, nextRow = CurrentRow;
        // Runs the same check, alignment and name lookup as for a typed code; the proposed next
        // cell is not used.
        CellExit(kCodeColumn, CurrentRow, 2, nextColumn, nextRow);
        Modified = true;
        return;
    }
    TTblCtrl::ReceiveChoice(sender, table, tag, keyText, fieldText);
}

bool TLcBLocTbl::SaveAll()
{
    if (AuctionCode().trimmed().isEmpty() || Location().trimmed().isEmpty()) {
        Modified = false;
        return true;
    }
    // Rows loaded for another location are no deletions of this one.
    if (!m_links || m_loadedLocation != AuctionCode() + Location()) {
        m_links = std::make_unique<TLocationAdminNumbers>(
            AuctionCode(), Location(), CurrentCompanyNumber);
    }
    std::vector<TLocationAdminRow> rows;
    // Rows not yet fetched into the list would otherwise be missing from what Save receives.
    FetchAllRows();
    // Rows are read into a spare row, so the visible ones stay as they are; it is emptied again
    // after the loop.
    const int scratch = ScratchRow();
    for (int n = 1; n <= ListRowCount(); ++n) {
        ReadRow(n, scratch);
        rows.push_back({ GetCell(kCodeColumn, scratch), GetCell(kNumberColumn, scratch) });
    }
    GridRow(scratch)->Clear();
    try {
        m_links->Save(BrowseTables().GetTable(TableIdLOCBLOC), rows);
    } catch (const std::exception &error) {
        // Modified is left alone on this path, so the changes still count as unsaved.
        ShowGlyphMessage(3, u"Administratienummers konden niet bewaard worden"_s,
            QStringList { QString::fromUtf8(error.what()) }, 0);
        return false;
    }
    m_loadedLocation = AuctionCode() + Location();
    Modified = false;
    return true;
}

void TLcBLocTbl::DeleteAll()
{
    if (AuctionCode().trimmed().isEmpty() || Location().trimmed().isEmpty()) {
        return;
    }
    TLocationAdminNumbers(AuctionCode(), Location(), CurrentCompanyNumber)
        .DeleteAll(BrowseTables().GetTable(TableIdLOCBLOC));
    // What was loaded no longer matches the table; a later SaveAll starts with a new object.
    m_links.reset();
}
