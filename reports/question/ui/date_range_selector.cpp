/*
 * Opens a record selection limited to a range of one field's text and decides record by record
 * what belongs in it. The opening functions take the first selected key as the starting point and
 * have the window built with the lower bound as an ordinary filter. The constructor then puts its
 * own record test in place and fills the list again, so that AcceptRecord governs what is listed.
 * The preset variant goes through the plain one first and links a second table only once the
 * window is there.
 */
#include "reports/question/ui/date_range_selector.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/temp_tables.h"
#include "windows/search_rows.h"
#include "windows/ui/child_window.h"
#include "windows/ui/worker.h"

#include <vector>

// While the base constructor runs, a virtual call cannot reach AcceptRecord of this class and the
// bounds are not stored yet. The range can therefore only be applied in the body.
TRcdFDatumBereikSlr::TRcdFDatumBereikSlr(TAlgChldVen *owner, QWidget *maker, int tableNr, int top, int tag,
                                         int filterField, const QString &upperBound, const QString &lowerBound,
                                         TRcSlTb *selectionTable, std::span<const QString> keyValues, int indexNr,
                                         std::span<const quint16> switches, TChoiceCallback onChosen)
    : TRcdFSlr(owner, maker, tableNr, top, tag, QString(), 0, keyValues, indexNr, switches, std::move(onChosen),
               selectionTable, lowerBound, filterField),
      m_filterField(filterField),
      m_lowerBound(lowerBound),
      m_upperBound(upperBound)
{
    // The filtered selection has listed the lower bound's records only: the
    // range takes over and the list starts again.
    TSearchRows *rows = SearchRows();
    // Without rows or a table, or with the window already closing, there is nothing to list again.
    if (rows == nullptr || Table() == nullptr || Closing()) {
        return;
    }
    // The test must be in place before StartRows, or the list would be filled under the old
    // filter. It captures this object, so it may not be called after the object is gone.
    rows->SetRecordTest([this]() { return AcceptRecord(); }, m_upperBound);
    StartRows(indexNr, QString(), keyValues);
    ShowRows();
}

bool TRcdFDatumBereikSlr::AcceptRecord() const
{
    const TDbfTb *table = Table();
    const TSearchRows *rows = TRcdZkr::Rows();
    if (table == nullptr || rows == nullptr || table->RecNo() == 0 || table->Eof()) {
        return false;
    }
    // Key parts are numbered from 1. The loop stops at the first part that is filled, so only a
    // record with a wholly blank key is refused.
    const TKeyFields &key = rows->Definition().indexes.front().keyFields;
    bool used = false;
    for (int part = 1; part <= KeyPartCount(key) && !used; ++part) {
        used = !IsBlank(table->GetFieldText(key[std::size_t(part)]));
    }
    if (!used || m_filterField < 1 || m_filterField > table->FieldCount()) {
        return false;
    }
    const QString value = table->GetFieldPadded(m_filterField);
    // From "20240101" to "20240131", "20240115" is accepted and "20240201" is not. A blank field
    // sorts before digits and falls below such a lower bound; with the bounds reversed nothing is
    // accepted.
    return value >= m_lowerBound && value <= m_upperBound;
}

namespace {

std::vector<QString> FirstKey(TRcSlTb *selection)
{
    if (selection == nullptr) {
        return {};
    }
    // The vector gets its size, at least one part, before FirstSelection is handed it to fill. An
    // empty result means there is no key to start on.
    std::vector<QString> key(std::size_t(std::max(1, KeyPartCount(selection->OwnKey()))));
    if (!selection->FirstSelection(key)) {
        return {};
    }
    return key;
}

} // namespace

bool OpenDateRangeSelector(TAlgWrkr &requester, int tableId, QPoint point, int filterField, const QString &upperBound,
                           const QString &lowerBound, TRcSlTb *selectionTable, int tag, int indexNr,
                           std::span<const quint16> switches)
{
    // The span handed to the window refers to this local vector, which therefore has to live until
    // OpenSearchHelper has returned.
    const std::vector<QString> key = FirstKey(selectionTable);
    TAlgChldVen *window =
        OpenSearchHelper(requester, point, [&](QWidget *owner, QWidget *maker, int top, TChoiceCallback callback) {
            return OpenWorkerWindow<TRcdFDatumBereikSlr>(owner, maker, tableId, top, tag, filterField, upperBound,
                                                         lowerBound, selectionTable, std::span<const QString>(key),
                                                         indexNr, switches, std::move(callback));
        });
    return window != nullptr;
}

bool OpenDateRangeSelectorPreset(TAlgWrkr &requester, int tableId, QPoint point, int filterField,
                                 const QString &upperBound, const QString &lowerBound, TRcSlTb *selectionTable,
                                 int tag, int indexNr, std::span<const quint16> switches, int linkedTableId,
                                 int linkField)
{
    if (!OpenDateRangeSelector(requester, tableId, point, filterField, upperBound, lowerBound, selectionTable, tag,
                               indexNr, switches)) {
        return false;
    }
    // The window is open by now, so a helper of another kind only goes without the linked table
    // and the result stays true.
    if (requester.Helper) {
        if (auto *selector = dynamic_cast<TRcdSlr *>(requester.Helper->Werker)) {
            // linkField stands at index 1, the place from which AcceptRecord also reads the first
            // key part.
            selector->PresetSearch(linkedTableId, TKeyFields{1, std::uint16_t(linkField)});
        }
    }
    return true;
}
