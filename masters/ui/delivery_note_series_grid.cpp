/*
 * Loads, edits and saves the number series of one auction in an embedded grid. LoadRows takes the
 * auction's lock item, reads the rows and only then remembers the auction code; SaveAll and
 * DeleteAll compare that code with the owner's current one and leave the table alone when they
 * differ. CellExit keeps the hidden sortable date in step with the typed one. SaveAll first drops
 * loaded series that have vanished from the table, under the print lock, and then lets the row set
 * write the rest.
 */
#include "masters/ui/delivery_note_series_grid.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_registry.h"
#include "windows/ui/table_browse_rows.h"

#include <QStringList>

#include <exception>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr const char *kDeliveryNoteSeriesGridLockPrefix = "BRFREEKS:";

// First number, count, date and mask are typed; the auction code and the
// sortable date ride along.
const std::vector<int> kSeriesColumns { 2, 3, 4, 6, 1, 5 };
constexpr int kShownColumns = 4;

// The print lock of the auction, for the time of one save.
class TPrintLockScope {
public:
    // The lock gets a window id of its own, apart from the grid's LockWindowId. A refused lock
    // doesn't throw, so the caller has to ask Held() before it writes.
    explicit TPrintLockScope(const QString &auction)
        : m_windowId(NewLockWindowId())
        , m_item(u"AVBRF:"_s + auction)
    {
        m_held = LockTableItem(m_windowId, m_item, kLockAcquire, true);
    }
    ~TPrintLockScope()
    {
        if (m_held) {
            LockTableItem(m_windowId, m_item, kLockRelease, false);
        }
    }
    // A copy would release the same item a second time, possibly while the other scope still
    // counts on it.
    TPrintLockScope(const TPrintLockScope &) = delete;
    TPrintLockScope &operator=(const TPrintLockScope &) = delete;
    bool Held() const { return m_held; }

private:
    int m_windowId;
    QString m_item;
    bool m_held = false;
};

} // namespace

TBrfRTbl::TBrfRTbl(const TTblCtrlArgs &args, int &rightEdge)
    : TDetailTblCtrl(args, rightEdge, TableIdBRFREEKS, kSeriesColumns, { 1 }, u"Brief reeks"_s)
{
}

// Pads or cuts the owner's code to the field width, so "VRM" becomes "VRM   " at width 6. The lock
// items, the load key and the LoadedFor comparison all use this one form.
QString TBrfRTbl::AuctionCode() const
{
    TDbfTb *table = Rows().Table();
    const int width = table != nullptr ? table->FieldSize(1) : 6;
    return KeyValues().Get(1).leftJustified(width, QLatin1Char(' '), true);
}

bool TBrfRTbl::LoadedFor(const QString &auctionCode) const
{
    return !m_loadedAuction.isEmpty() && m_loadedAuction == auctionCode;
}

bool TBrfRTbl::DefineColumns()
{
    if (!Rows().DefineColumns(kSeriesColumns, 2)) {
        return false;
    }
    ShownColumns = kShownColumns;
    return true;
}

void TBrfRTbl::SetSaveQuestion()
{
    SaveQuestion = QString(u"Wijzigingen in Brief reeks "_s + TrimRightSpaces(AuctionCode())).left(120);
}

bool TBrfRTbl::LoadRows()
{
    if (LockWindowId() != 0) {
        LockTableItem(LockWindowId(), QString::fromUtf8(kDeliveryNoteSeriesGridLockPrefix), kLockReleasePrefix, false);
    }
    SetSaveQuestion();
    Reset();
    // Forgotten before the lock and the load are tried: if either fails, LoadedFor stays false and
    // a later save or delete does nothing.
    m_loadedAuction.clear();
    const QString auction = AuctionCode();
    if (auction.trimmed().isEmpty()) {
        return true;
    }
    if (!LockItem(QString::fromUtf8(kDeliveryNoteSeriesGridLockPrefix) + auction) || !Rows().Load({ auction }, false)) {
        return false;
    }
    FillVisibleRows();
    m_loadedAuction = auction;
    return true;
}

bool TBrfRTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    if (ColumnField.Get(column) == 4) {
        // The typed length decides between "dd-mm-yy" and "dd-mm-yyyy".
        QString text = GetCell(column, row).trimmed();
        // The hidden date is part of the key, so each outcome below sets it too: blank for an
        // empty or refused date, and "20240305" for 05-03-2024.
        const int sortable = FieldColumn.Get(5);
        if (text.trimmed().isEmpty()) {
            SetCell(column, row, QString());
            SetCell(sortable, row, QString());
            if (mode == 1) {
                nextColumn = column;
                nextRow = row;
                return false;
            }
        } else if (!NormalizeDateText(text)) {
            SetCell(column, row, text);
            SetCell(sortable, row, QString());
            nextColumn = column;
            nextRow = row;
            return false;
        } else {
            SetCell(column, row, text);
            SetCell(sortable, row, DateTextToYmd(text));
        }
    }
    // After the mask the next row's first number.
    return TDetailTblCtrl::CellExit(column, row, mode, nextColumn, nextRow);
}

bool TBrfRTbl::SaveAll()
{
    const QString auction = AuctionCode();
    TDbfTb *table = Rows().Table();
    // No auction, or rows another workstation holds: nothing of ours.
    if (table == nullptr || auction.trimmed().isEmpty() || !LoadedFor(auction)) {
        // Reports success with the changes dropped, so an empty grid doesn't hold up its caller.
        Modified = false;
        return true;
    }
    // Held until the function returns, so no letter type can take over a series between the check
    // below and the write.
    const TPrintLockScope printLock(auction);
    if (!printLock.Held()) {
        return false;
    }
    QStringList takenOver;
    try {
        const TIndexScope index(*table, 1);
        const TKeyFields &keyFields = Rows().KeyFields();
        FetchAllRows();
        const int scratch = ScratchRow();
        for (int n = 1; n <= ListRowCount(); ++n) {
            ReadRow(n, scratch);
            TSltlArr key;
            if (!Rows().RowKey(scratch, true, key)) {
                continue;
            }
            TSltlArr stored;
            // Finding a record isn't enough: its key values are read back and must equal those of
            // the row.
            const bool exists = table->FindKeyFields(key, keyFields) && table->ReadKeyValues(keyFields, stored)
                && CompareKeyValues(key, stored, keyFields);
            if (exists) {
                continue;
            }
            // Taken over by a letter type since the rows were loaded.
            takenOver.append(TrimRightSpaces(GetCell(FieldColumn.Get(2), scratch)));
            // The number was noted above because this wipes it. The emptied copy then replaces the
            // list row, before Rows().SaveAll can write the old values.
            for (int c = 0; c < ColumnCount - 1; ++c) {
                SetCell(c, scratch, QString());
            }
            WriteRow(n, scratch);
        }
        GridRow(scratch)->Clear();
        if (!Rows().SaveAll()) {
            return false;
        }
    } catch (const std::exception &error) {
        ShowGlyphMessage(3, u"Briefnummerreeksen konden niet bewaard worden"_s,
            QStringList { QString::fromUtf8(error.what()) }, 0);
        return false;
    }
    if (!takenOver.isEmpty()) {
        const QString text = takenOver.size() == 1
            ? u"De briefnummerreeks %1 is intussen door een brieftype overgenomen en wordt niet opnieuw bewaard."_s
            : u"De briefnummerreeksen %1 zijn intussen door een brieftype overgenomen en worden niet opnieuw "
                "bewaard."_s;
        ShowGlyphMessage(2, text.arg(takenOver.join(u", "_s)), QStringList(), 0);
    }
    Modified = false;
    return true;
}

void TBrfRTbl::DeleteAll()
{
    if (LoadedFor(AuctionCode())) {
        TDetailTblCtrl::DeleteAll();
    }
}
