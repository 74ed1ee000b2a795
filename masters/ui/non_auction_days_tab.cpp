/*
 * Shows and saves the non-auction days of one centre, reading them in one go instead of browsing
 * the table. LoadRows fetches the days and feeds them to the grid one by one; CellExit keeps the
 * hidden key column in step with the date; SaveAll gathers the rows and hands them over with the
 * keys from the load. m_loadedKeys and m_loadedCentre link a save to the load before it: the keys
 * count only for the centre they were loaded for.
 */
#include "masters/ui/non_auction_days_tab.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "masters/non_auction_days.h"
#include "windows/browse_row_store.h"
#include "windows/ui/child_window.h"
#include "windows/ui/date_chooser.h"

#include <QCursor>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Positions in the field list of DefineColumns: column 0 is field 2, column 1 field 3 and column 2
// field 4. ShownColumns is 2, so the key column stays out of sight.
constexpr int kDateColumn = 0;
constexpr int kTextColumn = 1;
constexpr int kKeyColumn = 2;

} // namespace

TNietVeilTbl::TNietVeilTbl(const TTblCtrlArgs &args, int &rightEdge) : TTblCtrl(args)
{
    // The table is opened only when BrowseTables does not hold it yet. The steps after it run in
    // order and stop at the first failure, which leaves Shown false.
    bool ok = BrowseTables().GetTable(TableIdNIETVEIL) != nullptr
        || OpenDbfTbls(Venster.data(), { TTableSpec(TableIdNIETVEIL) }, false, BrowseTables());
    ok = ok && Initialise(TableIdNIETVEIL, args.colourScheme, args.keyValues, 7, args.ownerField, args.kindWord);
    ok = ok && DefineColumns() && ShowInParent(rightEdge);
    if (!ok) {
        Shown = false;
    }
}

// Padded or cut to 6 characters, so "AB" gets four spaces. The fixed width keeps code and location
// apart when they are joined in m_loadedCentre.
QString TNietVeilTbl::AuctionCode() const { return KeyValues().Get(1).leftJustified(6, QLatin1Char(' '), true); }

QString TNietVeilTbl::Location() const { return KeyValues().Get(2).left(1); }

bool TNietVeilTbl::DefineColumns()
{
    ColumnCount = SetColumnFields({ 2, 3, 4, 0 });
    ShownColumns = 2;
    FixedColumns = 0;
    TStrList descriptions, pictures;
    if (!InitTblArrays(TableIdNIETVEIL, descriptions, pictures)) {
        return false;
    }
    AddColumnButtons({ 2 }, { u"Zoeken"_s }, u"Z"_s);
    return true;
}

void TNietVeilTbl::SetSaveQuestion() { SaveQuestion = u"Wijzigingen in Niet veildagen"_s; }

bool TNietVeilTbl::LoadRows()
{
    SetSaveQuestion();
    Reset();
    m_loadedKeys.clear();
    m_loadedCentre.clear();
    // Without a complete centre the grid stays empty, which counts as a successful load.
    if (IsBlank(KeyValues().Get(1)) || IsBlank(Location())) {
        return true;
    }
    // The row source below is kept by BufferFiles and may run after this method has returned, so
    // the days and the position are shared pointers held by the lambda.
    auto days = std::make_shared<std::vector<TNonAuctionDay>>(
        LoadNonAuctionDays(Venster.data(), AuctionCode(), Location(), m_loadedKeys));
    m_loadedCentre = AuctionCode() + Location();
    if (BufferFiles) {
        auto next = std::make_shared<std::size_t>(0);
        BufferFiles->SetLowerSource([days, next](TTblTmpFiles &files) {
            // False tells the grid that the rows are finished: with two days the calls give true,
            // true, false.
            if (*next >= days->size()) {
                return false;
            }
            const TNonAuctionDay &day = (*days)[(*next)++];
            files.ClearBuffer();
            files.SetBufferColumn(kDateColumn, day.date);
            files.SetBufferColumn(kTextColumn, day.text);
            files.SetBufferColumn(kKeyColumn, DateTextToYmd(day.date));
            return true;
        });
    }
    FillVisibleRows();
    return true;
}

bool TNietVeilTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    TTblCtrl::CellExit(column, row, mode, nextColumn, nextRow);
    if (column != kDateColumn) {
        return true;
    }
    const QString typed = GetCell(column, row);
    if (IsBlank(typed)) {
        // Left in another way than with Enter, the row keeps its text, but SaveAll skips it
        // because its date is blank.
        if (mode == 1) {
            // Enter on an empty date takes the whole day out.
            for (int c = 0; c < ColumnCount - 1; ++c) {
                SetCell(c, row, QString());
            }
        }
        SetCell(kKeyColumn, row, QString());
        return true;
    }
    QString date;
    if (!NormaliseNonAuctionDate(typed, date)) {
        SetCell(column, row, QString());
        SetCell(kKeyColumn, row, QString());
        // The cursor is sent back to the same cell, so a refused date has to be retyped or left
        // blank.
        nextColumn = column;
        nextRow = row;
        return false;
    }
    SetCell(column, row, date);
    SetCell(kKeyColumn, row, DateTextToYmd(date));
    return true;
}

bool TNietVeilTbl::CellSearch(int column, int row, int)
{
    if (column != kDateColumn) {
        return false;
    }
    const QString text
        = IsBlank(GetCell(column, row)) ? DateToText(10, QDateToDateTime(ProgramToday())) : GetCell(column, row);
    return OpenCalendar(this, QCursor::pos(), column, text,
        [this, row](QObject *, TDbfTb *, int, const QString &date, const QString &) {
            SetCell(kDateColumn, row, date);
            Modified = true;
            int nextColumn = 0, nextRow = 0;
            // Setting the cell does not run the exit check, so it is called here to fill the key
            // column. Mode 2 is not the Enter of mode 1, and the next position is not used.
            CellExit(kDateColumn, row, 2, nextColumn, nextRow);
        });
}

bool TNietVeilTbl::SaveAll()
{
    if (IsBlank(KeyValues().Get(1)) || IsBlank(Location())) {
        Modified = false;
        return true;
    }
    std::vector<TNonAuctionDay> days;
    // Rows not yet scrolled into view are still in the row source. Left out of the days while
    // their keys are in m_loadedKeys, they would look like deletions.
    FetchAllRows();
    // Each row is read into the scratch row, so the rows on screen are not overwritten; it is
    // cleared after the loop.
    const int scratch = ScratchRow();
    for (int n = 1; n <= ListRowCount(); ++n) {
        ReadRow(n, scratch);
        const QString date = GetCell(kDateColumn, scratch);
        if (!IsBlank(date)) {
            days.push_back({ date, GetCell(kTextColumn, scratch) });
        }
    }
    GridRow(scratch)->Clear();
    // Rows loaded for another centre are no deletions of this one.
    if (m_loadedCentre != AuctionCode() + Location()) {
        m_loadedKeys.clear();
    }
    try {
        // On a refusal or an exception Modified is left as it was, so the changes still count as
        // unsaved.
        if (!SaveNonAuctionDays(Venster.data(), AuctionCode(), Location(), days, m_loadedKeys)) {
            return false;
        }
    } catch (const std::exception &error) {
        ShowGlyphMessage(3, u"Niet veildagen konden niet bewaard worden"_s,
            QStringList { QString::fromUtf8(error.what()) }, 0);
        return false;
    }
    m_loadedCentre = AuctionCode() + Location();
    Modified = false;
    return true;
}
