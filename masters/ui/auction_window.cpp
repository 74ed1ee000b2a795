/*
 * Shows one existing auction together with two embedded grids, its letter types and its series.
 * Build either opens straight on a given auction or waits for a typed key, and both ways lead to
 * LoadRecord. That method first makes sure the grids may be left, then that they received the rows
 * of the new auction, and only then remembers the record in m_shownRecord. FieldExit sees from an
 * emptied field 1 that an auction could not be shown. WriteRecord stores the record before the
 * grids.
 */
#include "masters/ui/auction_window.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_registry.h"
#include "masters/auctions.h"
#include "masters/ui/delivery_note_series_grid.h"
#include "masters/ui/letter_type_grid.h"
#include "windows/record_edit_pictures.h"
#include "windows/ui/child_window.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// These numbers are both the field numbers of the two tabs in the model and the keys by which
// EmbeddedTable finds their grids.
constexpr int kLetterTypesField = 6;
constexpr int kSeriesField = 4;
// The letter editing of the delivery-note printing.
constexpr quint16 kLetterEditingKind = 10;

} // namespace

TVeilMut::TVeilMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                   const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TAlgMut(owner)
{
    if (!Build(maker, top, left, tableId, openMode, caption, keyValues, kindWord, std::move(onChosen))) {
        Venster->close();
    }
}

bool TVeilMut::Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
                     const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
{
    if (!OpenTables({ TTableSpec(TableIdVEILING), TTableSpec(TableIdBRFTYPE), TTableSpec(TableIdBRFREEKS) })
        || Tables().GetTable(TableIdVEILING) == nullptr) {
        return false;
    }
    SetMainFields({ 1, 2 });
    AddTableTab(u"Brief Typen"_s, kLetterTypesField, TblCtrlClass<TBrfTTbl>(), 8);
    AddTableTab(u"Brief reeks"_s, kSeriesField, TblCtrlClass<TBrfRTbl>(), 8);
    // A key alone is not enough: in mode 0 it counts only for the letter-editing kind, and
    // otherwise the window starts empty with a search button. In mode 0 with a key and kind 10,
    // Initialise gets mode 1; any other mode is passed on as it is.
    const bool oneAuction = !keyValues.isEmpty() && (openMode != 0 || kindWord == kLetterEditingKind);
    if (!Initialise(maker, tableId, oneAuction && openMode == 0 ? 1 : openMode, caption, kindWord,
            std::move(onChosen), true)) {
        return false;
    }
    for (int field : { 1, kSeriesField }) {
        Model().Row(field).widthFactor = 1.5;
    }
    if (!LayoutFields(top, left)) {
        return false;
    }
    if (oneAuction) {
        if (caption.isEmpty()) {
            Venster->setWindowTitle(MakeCaption(tableId, kindWord));
        }
        TSltlArr key;
        key[0] = keyValues.first().leftJustified(Table()->FieldSize(1), QLatin1Char(' '), true);
        if (LocateRecord(key)) {
            LoadRecord(*Table());
        }
        // Field 1 is still blank when the key was not found or when LoadRecord could not get the
        // rows of the tabs. The cursor then goes to the current field instead of into an empty
        // grid.
        if (!GetFieldText(1).trimmed().isEmpty()) {
            EnterField(kLetterTypesField);
            return true;
        }
    } else {
        AddSearchButtons({ 1 });
    }
    EnterField(CurrentField());
    return true;
}

// A tab without a grid of the expected class counts as loaded, so its absence does not block the
// auction.
bool TVeilMut::TabsLoadedFor(const QString &auction) const
{
    const auto *letterTypes = dynamic_cast<const TBrfTTbl *>(EmbeddedTable(kLetterTypesField));
    const auto *series = dynamic_cast<const TBrfRTbl *>(EmbeddedTable(kSeriesField));
    return (letterTypes == nullptr || letterTypes->LoadedFor(auction))
        && (series == nullptr || series->LoadedFor(auction));
}

int TVeilMut::FieldExit(int field, int mode)
{
    bool valid = true;
    int next = Model().PositionOf(field) + 1;
    switch (field) {
    case 1: {
        SetFieldDescription(1, QString());
        const record_edit::TMutRow &row = Model().Row(1);
        // The text is normalised before the key is built, because the key is matched as text.
        // Input that does not start like a number empties the field.
        if (record_edit::IsNumericPicture(row.picture)) {
            const QString text = GetFieldText(1).trimmed();
            SetFieldText(1, StartsLikeNumber(text) ? record_edit::NormalisedNumberText(text, row.width) : QString());
        }
        // A blank key loads nothing and counts as valid.
        if (GetFieldText(1).trimmed().isEmpty()) {
            break;
        }
        TSltlArr key;
        Model().BuildKey(key);
        // Existing auctions only: new ones come from the data conversions.
        valid = Model().LocateRecord(key);
        // The auction already shown is not loaded again, which would throw away changes in its
        // tabs.
        if (valid && key[0] != Model().CurrentKey()[0]) {
            LoadRecord(*Table());
            // Shown now: the auction asked for, or the one shown before when
            // a tab may not be left; none when its tabs are held elsewhere.
            valid = !GetFieldText(1).trimmed().isEmpty();
        }
        // The name is shown; the cursor goes on to the tabs.
        next = Model().PositionOf(kLetterTypesField);
        break;
    }
    case 2:
        valid = !GetFieldText(2).trimmed().isEmpty();
        break;
    case kLetterTypesField:
        // The cell being edited must pass the grid's own check before the cursor may leave the
        // tab.
        if (TTblCtrl *letterTypes = EmbeddedTable(kLetterTypesField)) {
            valid = letterTypes->ValidateCurrentCell();
        }
        break;
    default:
        break;
    }
    const int position = Model().PositionOf(field);
    return NextPosition(field, mode, valid, { 1, 2 }, valid ? next : position);
}

bool TVeilMut::FieldSearch(int field, int mode)
{
    if (field != 1) {
        return TAlgMut::FieldSearch(field, mode);
    }
    const QPoint point = ValueLabel(1) != nullptr ? ValueLabel(1)->mapToGlobal(QPoint(0, ValueLabel(1)->height()))
                                                  : QPoint();
    return OpenMode() == 0 && OpenRecordSearch(TableIdVEILING, point, 1, GetFieldText(1).trimmed(), 2, 1);
}

void TVeilMut::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                             const QString &fieldText)
{
    const int field = tag;
    if (!Model().IsField(field)) {
        TAlgMut::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    // No description is set for field 1: FieldExit clears it, and the name arrives as field 2 of
    // the loaded record.
    if (field == 1 && table != nullptr) {
        SetFieldText(1, table->GetFieldPadded(1));
    } else {
        SetFieldText(field, keyText);
        SetFieldDescription(field, TrimRightSpaces(fieldText));
    }
    Model().SetModified(true);
    const int next = FieldExit(field, 1);
    if (Model().IsPosition(next)) {
        EnterField(Model().FieldAt(next));
    }
}

// Ends in one of three ways: the old auction stays because a tab may not be left, the fields are
// emptied because a tab did not get its rows, or the new auction is shown and remembered.
void TVeilMut::LoadRecord(TDbfTb &table)
{
    // Has to come before the base load, which replaces the fields that must be kept.
    if (m_shownRecord.KeepWhileTabsStay(*this, { kLetterTypesField, kSeriesField })) {
        return;
    }
    TAlgMut::LoadRecord(table);
    const QString auction = GetFieldText(1);
    if (auction.trimmed().isEmpty()) {
        return;
    }
    if (!TabsLoadedFor(auction.leftJustified(Table()->FieldSize(1), QLatin1Char(' '), true))) {
        // Another workstation works on the auction's letter types or series:
        // the tab that did get its rows gives them back.
        ClearFields(1, Model().RowCount() - 1);
        for (const auto &[field, prefix] : { std::pair { kLetterTypesField, "BRFTYPE:" },
                 std::pair { kSeriesField, "BRFREEKS:" } }) {
            // A tab with lock window 0 is skipped. Without this release a window that shows no
            // auction would go on holding the lock.
            if (TTblCtrl *rows = EmbeddedTable(field); rows != nullptr && rows->LockWindowId() != 0) {
                LockTableItem(rows->LockWindowId(), QString::fromUtf8(prefix), kLockReleasePrefix, false);
            }
        }
        return;
    }
    m_shownRecord.Remember(*this);
    // ReceiveChoice sets this flag before the load, but a freshly loaded record holds no changes.
    Model().SetModified(false);
}

// When the record cannot be written the grids are not saved at all. When a grid fails, the record
// itself has already been stored, and false tells the caller that the save is not complete.
bool TVeilMut::WriteRecord()
{
    if (!Model().WriteRecord()) {
        return false;
    }
    m_shownRecord.Remember(*this);
    return EmbeddedTables().SaveAll();
}

void TVeilMut::ClearFields(int first, int last)
{
    TAlgMut::ClearFields(first, last);
    // The remembered auction is told of the clearing, so that it follows what the window shows.
    m_shownRecord.FieldsCleared(first);
}

bool TVeilMut::MayDelete()
{
    // The base check goes first; the references to this auction code are examined only when it
    // agrees.
    if (!TAlgMut::MayDelete()) {
        return false;
    }
    TStrList pairs;
    ParseReferenceList(QString::fromLatin1(kAuctionReferences), pairs);
    return CheckReferences(Venster.data(), GetFieldText(1), pairs);
}
