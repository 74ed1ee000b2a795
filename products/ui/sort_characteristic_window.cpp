/*
 * Maintains the sorting characteristics and, in a second window, the valid values of one
 * characteristic. The search of field 3 opens the values browse with the code and description on
 * screen; the browse locks that code, remembers the values it loaded and hands them to the save
 * together with the rows now in the grid. The browse closes along with the characteristic window's
 * helpers and is asked to close before a characteristic is deleted, after which the stored values
 * are blanked too.
 */
#include "products/ui/sort_characteristic_window.h"

#include "core/general/text_functions.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "products/sort_characteristics.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/table_browse_rows.h"

#include <QApplication>

using namespace Qt::StringLiterals;

namespace {

TSimpleMasterRecipe CharacteristicRecipe()
{
    TSimpleMasterRecipe r;
    r.tableId = TableIdSRTKM;
    r.tables = {TTableSpec(TableIdSRTKM), TTableSpec(TableIdSRTKMGW)};
    // Field 4 is visited before field 3: leaving field 2 at position 2 proposes position 3, which
    // is field 4. The first two positions form the fixed header.
    r.positions = {1, 2, 4, 3};
    r.fixedHeaderPositions = 2;
    r.descriptionWidths = {{1, 30}};
    r.widthFactors = {{1, 1.2}};
    r.newRecordText = u"(nieuw sorteringskenmerk)"_s;
    return r;
}

} // namespace

// ---- the values browse ----

TSKngwTbl::TSKngwTbl(TAlgChldVen *owner, QWidget *maker, int top, int left, const QStringList &keyValues)
    : TTableBrowse(owner, maker, top, left, TableIdSRTKMGW, 0,
                   u"Geldige Waarden voor  "_s + keyValues.value(0) + u" - "_s + TrimRightSpaces(keyValues.value(1)),
                   1, QStringList{QString(), keyValues.value(0)}, TBrowseChosen(), {2, 3}, 12),
      m_code(keyValues.value(0)), m_description(keyValues.value(1))
{
    // The base constructor can end without a visible window; there is then nothing to lock or
    // fill.
    if (Venster == nullptr || !Venster->isVisible()) {
        return;
    }
    // The values of one characteristic are edited at one place at a time.
    if (!LockItem(u"SORTERING-KENM:"_s + keyValues.value(0))) {
        BrowseTables().CloseAll();
        Venster->close();
        return;
    }
    ShowHeader(keyValues.value(0), keyValues.value(1));
    // The values the save deletes when their rows are gone.
    for (const TSortValueRow &row : LoadSortValueRows(BrowseTables().GetTable(TableIdSRTKMGW), m_code)) {
        m_loaded.append(row.value);
    }
}

bool TSKngwTbl::SaveAll()
{
    std::vector<TSortValueRow> rows;
    // Rows not yet fetched must come in first, as the loop runs only to ListRowCount and the save
    // would otherwise miss them.
    FetchAllRows();
    // Each list row is read into this spare row and its fields 2 and 3 are picked from there; it
    // is cleared after the loop so the last row does not linger.
    const int scratch = ScratchRow();
    for (int n = 1; n <= ListRowCount(); ++n) {
        ReadRow(n, scratch);
        rows.push_back({GetCell(FieldColumn.Get(2), scratch), GetCell(FieldColumn.Get(3), scratch)});
    }
    GridRow(scratch)->Clear();
    SaveSortValueRows(BrowseTables().GetTable(TableIdSRTKMGW), m_code, rows, m_loaded);
    Modified = false;
    // Shown again as stored, in ascending order.
    return Rows().Reload();
}

void TSKngwTbl::ShowHeader(const QString &code, const QString &description)
{
    if (HeadingLabels[0] != nullptr) {
        HeadingLabels[0]->SetLeftText(u"Code/Nr: "_s + TrimLeftSpaces(code) + u"       Omschrijving: "_s +
                                      TrimRightSpaces(description));
    }
    SaveQuestion = QString(u"Wijzigingen in Sorteringskenmerken "_s + TrimLeftSpaces(TrimRightSpaces(code))).left(120);
}

// The browse stays only for an active record of its own kind, not deleted (kind 2), whose code and
// description still equal those it was opened with. Trailing blanks do not count, but a changed
// description does, and any mismatch ends in Cancel.
void TSKngwTbl::HeaderChanged(quint16 kindWord, TDbfTb *record)
{
    if (Venster) {
        BringChildWindowToFront(Venster.data());
    }
    const bool same = record != nullptr && record->Active() && record->FieldCount() >= 2 && kindWord != 2
                      && kindWord == KindWord()
                      && TrimRightSpaces(record->GetFieldPadded(1)) == TrimRightSpaces(m_code)
                      && TrimRightSpaces(record->GetFieldPadded(2)) == TrimRightSpaces(m_description);
    if (!same) {
        Cancel();
    }
}

// ---- the characteristic window ----

TSKnmrkMut::TSKnmrkMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int, int openMode,
                       const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TSimpleMasterMut(owner)
{
    if (!Build(CharacteristicRecipe(), maker, top, left, openMode, caption, keyValues, kindWord,
               std::move(onChosen))) {
        Venster->close();
        return;
    }
    AddItemButtons({3}, {u"Wijzigen"_s});
    SetFieldHint(3, u"[Tab] = Invoeren / Wijzigen"_s + u" Geldige Waarden"_s);
}

bool TSKnmrkMut::FieldSearch(int field, int mode)
{
    // Handled before the base class, whose search would empty the field in mode 1. Fields 2 and 4
    // have no search.
    if (field == 3) {
        return OpenValuesWindow();
    }
    if (field == 1) {
        return TSimpleMasterMut::FieldSearch(field, mode);
    }
    return false;
}

TAlgChldVen *TSKnmrkMut::ValuesWindow() const
{
    // A window that has lost its worker or is hidden counts as not open, so OpenValuesWindow makes
    // a new one instead of raising it.
    return m_values != nullptr && m_values->Werker != nullptr && m_values->isVisible() ? m_values.data() : nullptr;
}

bool TSKnmrkMut::OpenValuesWindow()
{
    if (TAlgChldVen *open = ValuesWindow()) {
        open->raise();
        open->activateWindow();
        return true;
    }
    const QString code = GetFieldText(1);
    if (IsBlank(code)) {
        return false;
    }
    // The browse opens level with the top of this window and two widths of the letter B to the
    // right. The point is passed on as y before x, because the worker takes top before left.
    const QPoint corner = OwnerClientPoint(Venster->mapToGlobal(QPoint(2 * Venster->fontMetrics().horizontalAdvance(
                                                                           QLatin1Char('B')),
                                                                       0)));
    m_values = OpenWorkerWindow<TSKngwTbl>(Eignr, Venster, corner.y(), corner.x(),
                                           QStringList{code, GetFieldText(2)});
    // Asked again rather than assumed, because the browse closes itself in its constructor when
    // the lock on the code is refused.
    return ValuesWindow() != nullptr;
}

bool TSKnmrkMut::MayDelete()
{
    if (!TSimpleMasterMut::MayDelete()) {
        return false;
    }
    // The base check comes first; then the code is looked for in the fields that the reference
    // list names.
    TStrList pairs;
    ParseReferenceList(SortCharacteristicReferenceList(), pairs);
    return CheckReferences(this, GetFieldText(1), pairs);
}

void TSKnmrkMut::BeforeDelete(std::span<const QString> keyValues, const TKeyFields &)
{
    // The values go with their characteristic.
    if (keyValues.empty()) {
        return;
    }
    TDbfTb *values = Tables().GetTable(TableIdSRTKMGW);
    // Asked to close before the blanking, so values saved on closing are removed with the rest
    // instead of staying behind without a characteristic.
    TSKnmrkMut::CloseHelper();
    if (values != nullptr) {
        // Padded to the full width of the key field. With the code as the only key value, the
        // blanking covers all values of the characteristic.
        const QString key[1] = {PadRight(keyValues[0], std::uint16_t(values->FieldSize(1)), QLatin1Char(' '))};
        TIndexScope scope(*values, 1);
        values->BlankRecordsWithKey(key, values->KeyMap());
    }
}

void TSKnmrkMut::CloseHelper()
{
    if (TAlgChldVen *values = ValuesWindow()) {
        // Closing asks about unsaved values (the browse's own question);
        // Esc keeps the browse open.
        values->close();
    }
    TSimpleMasterMut::CloseHelper();
}

// Checks the field with the cursor, offers to store changes and brings the window's own helper to
// the front. A failed check beeps, puts the cursor on the proposed position and stops there.
void TSKnmrkMut::Print(const QString &, int)
{
    const int field = CurrentField() != 0 ? CurrentField() : Model().FieldAt(1);
    LeaveField(field);
    const int position = FieldExit(field, 2);
    if (Model().IsPosition(position)) {
        QApplication::beep();
        EnterField(Model().FieldAt(position));
        return;
    }
    if (Model().Modified() && ConfirmDataCorrect(Venster.data()) == kChoiceFirst) {
        // Built from the fields before writing and made the current key afterwards, so that
        // leaving field 1 later does not reload the record just stored.
        TSltlArr key;
        Model().BuildKey(key);
        if (WriteRecord()) {
            // Stored now: no longer a new characteristic.
            Model().CurrentKey() = key;
            // Removes the new-record text that ExitKeyField showed for the unknown key.
            SetFieldDescription(1, QString());
        }
    }
    if (IsOwnHelper(Bzgven)) {
        BringChildWindowToFront(Bzgven.data());
    }
    EnterField(field);
}
