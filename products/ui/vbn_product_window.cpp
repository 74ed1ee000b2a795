/*
 * Runs the window in which one VBN product is edited, with a grid tab for its sort codes. The
 * recipe gives the base window its tables, field order and lookups, and the overrides step in only
 * where a field needs its own check or search. A search started from a field or cell carries the
 * field or column number as its tag, by which ReceiveChoice puts the answer back. In the tab,
 * LoadRows remembers the stored codes, SaveAll hands them to the save beside the rows now in the
 * grid, and then loads again so that both agree.
 */
#include "products/ui/vbn_product_window.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "products/sort_characteristics.h"
#include "products/vbn_products.h"
#include "windows/ui/child_window.h"

#include <QCursor>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The number the tab goes by. It is left out of the recipe's positions, and DeclareTabs and
// FieldExit must use the same one.
constexpr int kSortCodesField = 12;

// The columns of the sort-code tab: the characteristic's description stands
// beside its code and belongs to no field.
constexpr int kCodeColumn = 0;
constexpr int kDescriptionColumn = 1;
constexpr int kRegulationColumn = 2;
constexpr int kPositionColumn = 3;

TSimpleMasterRecipe VbnProductRecipe()
{
    TSimpleMasterRecipe r;
    r.tableId = TableIdVBNPROD;
    r.tables = {TTableSpec(TableIdVBNPROD), TTableSpec(TableIdVBNPGRP), TTableSpec(TableIdVBNPOS),
                TTableSpec(TableIdVBNSCD),  TTableSpec(TableIdSRTKM),   TTableSpec(TableIdSRTKMGW),
                TTableSpec(TableIdKEUZE),   TTableSpec(TableIdVBNRGLG)};
    // Field 6 stands before 3 here, and FieldExit fills an empty 3 from 6.
    r.positions = {1, 6, 3, 4, 2, 7, 8, 9, 10, 11, 13};
    r.fixedHeaderPositions = 3;
    r.descriptionWidths = {{1, 35}, {2, 25}, {8, 35}};
    r.widthFactors = {{6, 0.5}};
    r.searchButtons = {2, 7, 8, 9};
    r.newRecordText = u"(nieuw VBN product)"_s;
    r.requiredText = {3};
    // The last number is the field that holds the description: 2 in VBNPGRP, 3 in KEUZE. The two
    // spaces after TOEPAS belong to the list name, and the import of list A writes it the same
    // way.
    r.codeFields = {{2, {TableIdVBNPGRP, QString(), 2}}, {8, {TableIdKEUZE, u"TOEPAS  "_s, 3}}};
    return r;
}

// Seeks the code in index 1. A blank code counts as not found, so a caller that allows blanks must
// test for them itself.
bool ExistsByKey(TDbfTb *table, const QString &code)
{
    if (table == nullptr || IsBlank(code)) {
        return false;
    }
    TIndexScope scope(*table, 1);
    // The key is sought at full field width: "A2" in a field of 3 becomes "A2 ".
    const QString key[1] = {PadRight(TrimRightSpaces(code), std::uint16_t(table->FieldSize(1)), QLatin1Char(' '))};
    // The length is tested first, trailing spaces included, so a text wider than the key field is
    // refused without a seek.
    return code.size() <= table->FieldSize(1) && table->FindKeyValues(key);
}

} // namespace

// ---- the sort-codes tab ----

TVBNScTbl::TVBNScTbl(const TTblCtrlArgs &args, int &rightEdge)
    : TDetailTblCtrl(args, rightEdge, TableIdVBNSCD, {2, 0, 3, 4}, {1}, u"VBN Sorteringscodes"_s)
{
}

bool TVBNScTbl::DefineColumns()
{
    // The base class has to set up the columns first, as the caption and width below are laid over
    // them.
    if (!TDetailTblCtrl::DefineColumns()) {
        return false;
    }
    ColumnCaptions.Put(kDescriptionColumn, u"Sorteringsomschrijving"_s);
    TDbfTb *characteristics = BrowseTables().GetTable(TableIdSRTKM);
    Grid.SetColumnWidth(kDescriptionColumn, characteristics != nullptr ? characteristics->FieldSize(2) : 30);
    Grid.SetColumnEditable(kDescriptionColumn, false);
    return true;
}

// Works on whichever grid row it is given, so LoadRows can use it on the scratch row. A blank code
// empties the description, so that none stays behind from a code that was removed.
void TVBNScTbl::ShowDescription(int row)
{
    const QString code = GetCell(kCodeColumn, row);
    SetCell(kDescriptionColumn, row,
            IsBlank(code) ? QString()
                          : GetSortCharacteristicDescription(BrowseTables().GetTable(TableIdSRTKM), code));
}

bool TVBNScTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    // The base class goes first because it may set the next cell, which the code column overrules
    // below. Its result is not used; this method decides.
    TAlgTbl::CellExit(column, row, mode, nextColumn, nextRow);
    const QString text = GetCell(column, row);
    if (column == kCodeColumn) {
        // An unknown code is refused and leaves the description as it was.
        const bool known = IsBlank(text) || ExistsByKey(BrowseTables().GetTable(TableIdSRTKM), text);
        if (known) {
            ShowDescription(row);
        }
        if (known && !IsBlank(text)) {
            // Nothing to type in the description: on to the regulation.
            nextColumn = kRegulationColumn;
        }
        return known;
    }
    if (IsBlank(text)) {
        return true;
    }
    switch (column) {
    case kRegulationColumn:
        return ExistsByKey(BrowseTables().GetTable(TableIdVBNRGLG), text);
    case kPositionColumn: {
        if (!StartsLikeNumber(text)) {
            return false;
        }
        TDbfTb *codes = BrowseTables().GetTable(TableIdVBNSCD);
        const int width = codes != nullptr ? codes->FieldSize(4) : int(text.size());
        // The position is rounded before it is laid out to the width of field 4: 2.6 becomes 3.
        SetCell(column, row, FormatFixed(double(RoundToInteger(TextToFloat(text))), width, 0));
        return true;
    }
    default:
        return true;
    }
}

bool TVBNScTbl::CellSearch(int column, int row, int mode)
{
    const QString text = GetCell(column, row).trimmed();
    // The text was read above, so the search still starts from it after the cell is emptied.
    if (mode == 1) {
        SetCell(column, row, QString());
    }
    const int table = column == kCodeColumn ? TableIdSRTKM : column == kRegulationColumn ? TableIdVBNRGLG : 0;
    if (table == 0) {
        return false;
    }
    TBrowseSearchArguments arguments;
    arguments.returnField = 2;
    return OpenRecordSearch(table, QCursor::pos(), arguments, text, column);
}

void TVBNScTbl::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                              const QString &fieldText)
{
    if (tag != kCodeColumn && tag != kRegulationColumn) {
        TDetailTblCtrl::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    // The padded field gives the code at full key width; keyText serves only when there is no
    // table.
    SetCell(tag, CurrentRow, table != nullptr ? table->GetFieldPadded(1) : keyText);
    Modified = true;
    int nextColumn = 0, nextRow = 0;
    // Run for its side effect: a chosen characteristic gets its description. The next cell and the
    // verdict are dropped.
    CellExit(tag, CurrentRow, 2, nextColumn, nextRow);
}

bool TVBNScTbl::LoadRows()
{
    // The framework's load takes the lock item "VBNSCD:" + number and shows
    // the rows; the save deletes the loaded codes it does not write.
    const bool loaded = TDetailTblCtrl::LoadRows();
    // Cleared even when the load fails or the number is blank, so that codes of an earlier product
    // are not taken for this one's.
    m_loadedCodes.clear();
    const QString number = KeyValues().Get(1);
    if (loaded && ListRowCount() > 0) {
        // The description is in no field of VBNSCD, so each row passes through the scratch row to
        // have it filled in.
        FetchAllRows();
        const int scratch = ScratchRow();
        for (int n = 1; n <= ListRowCount(); ++n) {
            ReadRow(n, scratch);
            ShowDescription(scratch);
            WriteRow(n, scratch);
        }
        GridRow(scratch)->Clear();
        // Filling in descriptions is no edit by the user.
        Modified = false;
    }
    if (loaded && !IsBlank(number)) {
        for (const TVbnSortCodeRow &row : LoadVbnSortCodeRows(BrowseTables().GetTable(TableIdVBNSCD), number)) {
            m_loadedCodes.append(row.code);
        }
    }
    return loaded;
}

bool TVBNScTbl::SaveAll()
{
    const QString number = KeyValues().Get(1);
    // Without a product number there is nothing to store the rows under, and that counts as saved.
    if (IsBlank(number)) {
        Modified = false;
        return true;
    }
    std::vector<TVbnSortCodeRow> rows;
    FetchAllRows();
    const int scratch = ScratchRow();
    for (int n = 1; n <= ListRowCount(); ++n) {
        ReadRow(n, scratch);
        rows.push_back(
            {GetCell(kCodeColumn, scratch), GetCell(kRegulationColumn, scratch), GetCell(kPositionColumn, scratch)});
    }
    GridRow(scratch)->Clear();
    // With S01 and S02 loaded and S01 and S03 in the grid, S02 is deleted and S03 added. The
    // reload that follows renews m_loadedCodes for the next save.
    SaveVbnSortCodeRows(BrowseTables().GetTable(TableIdVBNSCD), number, rows, m_loadedCodes);
    // Shown again as stored, in code order.
    LoadRows();
    return true;
}

// ---- the VBN product window ----

TPrvbnMut::TPrvbnMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int, int openMode,
                     const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TSimpleMasterMut(owner)
{
    if (!Build(VbnProductRecipe(), maker, top, left, openMode, caption, keyValues, kindWord, std::move(onChosen))) {
        Venster->close();
        return;
    }
    if (openMode == 0 && kindWord != 2) {
        SetFieldHint(1, u"[Tab] = Zoeken"_s);
    }
}

void TPrvbnMut::DeclareTabs()
{
    AddTableTab(u"VBN Sorteringscodes"_s, kSortCodesField, TblCtrlClass<TVBNScTbl>(), 6);
}

int TPrvbnMut::FieldExit(int field, int mode)
{
    switch (field) {
    case 1: {
        SetFieldDescription(1, QString());
        const QString text = GetFieldText(1);
        if (!IsBlank(text)) {
            const double number = TextToFloat(text);
            const int width = Table() != nullptr ? Table()->FieldSize(1) : 6;
            // Made whole before ExitKeyField looks at it: 12.4 becomes 12, while 0.3 or a text
            // that is no number empties the field.
            SetFieldText(1, StartsLikeNumber(text) && std::abs(number) >= 1
                                ? FormatFixed(double(RoundToInteger(number)), width, 0)
                                : QString());
        }
        return Next(field, mode, ExitKeyField());
    }
    case 6: {
        const QString full = GetFieldText(6);
        // Only an empty field 3 is filled, cut to its own width, so a typed text is kept.
        if (!IsBlank(full) && IsBlank(GetFieldText(3)) && Table() != nullptr) {
            SetFieldText(3, TrimRightSpaces(full).left(Table()->FieldSize(3)));
        }
        return Next(field, mode, true);
    }
    case 8: {
        // A blank application code is looked up as any other.
        QString description;
        const bool valid = LookupDescription(8, GetFieldText(8).isEmpty() ? u" "_s : GetFieldText(8), description);
        SetFieldDescription(8, description);
        return Next(field, mode, valid);
    }
    case kSortCodesField: {
        TTblCtrl *tab = EmbeddedTable(kSortCodesField);
        // The tab is not left on an invalid cell; without a tab there is nothing to hold the user.
        return Next(field, mode, tab == nullptr || tab->ValidateCurrentCell());
    }
    default:
        return TSimpleMasterMut::FieldExit(field, mode);
    }
}

bool TPrvbnMut::FieldSearch(int field, int mode)
{
    const QString text = GetFieldText(field).trimmed();
    int table = 0;
    switch (field) {
    case 7:
        table = TableIdGEWAS;
        break;
    case 9:
        table = TableIdFUST;
        break;
    case 11:
        table = TableIdBTWTRF;
        break;
    default:
        return TSimpleMasterMut::FieldSearch(field, mode);
    }
    // Emptied only after the text was read, so the search still gets it.
    if (mode == 1) {
        SetFieldText(field, QString());
    }
    return OpenRecordSearch(table, SearchPoint(field), field, text, 2, 1);
}

void TPrvbnMut::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                              const QString &fieldText)
{
    if (tag == 7 && table != nullptr) {
        // The crop key: its first part in 2 positions, then the second.
        TakeChoice(7, table->GetFieldPadded(1) + table->GetFieldPadded(2), TrimRightSpaces(fieldText), true);
        return;
    }
    TSimpleMasterMut::ReceiveChoice(sender, table, tag, keyText, fieldText);
}

bool TPrvbnMut::MayDelete()
{
    // The references are looked up only when the base class has no objection.
    if (!TSimpleMasterMut::MayDelete()) {
        return false;
    }
    TStrList pairs;
    ParseReferenceList(VbnProductReferenceList(), pairs);
    return CheckReferences(this, GetFieldText(1), pairs);
}
