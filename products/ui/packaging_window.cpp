/*
 * Lets the user edit packaging records, with each packaging's loads in a grid on a tab of its own.
 * A recipe tells the general master window which tables and fields to use, and the overrides add
 * the field checks, searches and formatting particular to packaging. On opening a record the grid
 * notes the keys of the loads it found, and on saving it hands them back together with the rows
 * now on screen. The record itself is written before its loads, while on deletion the loads go in
 * the step before it. BindPackagingWindowClasses ties the class name to the window, so it has to
 * run before the window is requested by that name.
 */
#include "products/ui/packaging_window.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "products/product.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"

#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

namespace ff = fust_fields;
namespace bf = fust_load_fields;

// Stands for the whole load grid as if it were one field: leaving it makes CheckField validate the
// grid's current cell.
constexpr int kLoadTabField = ff::kLoadTab;
// What the packaging import keeps.
const std::vector<int> kImportedFields { ff::kDescription, ff::kUsage, ff::kPrice, ff::kAmount1,
    ff::kAmount2, ff::kPiecesPerUnit };
// SaveAll copies exactly these fields into each row it saves, so a load field missing here would
// reach SaveFustLoadRows empty.
const std::vector<int> kLoadColumns { bf::kFirstSort, bf::kSecondSort, bf::kPiecesPerUnit,
    bf::kUnitsPerLayerDc, bf::kUnitsPerLayerOther, bf::kLayersPerCartDc, bf::kLayersPerCartOther };

TSimpleMasterRecipe PackagingRecipe()
{
    TSimpleMasterRecipe r;
    r.tableId = TableIdFUST;
    r.tables = { TTableSpec(TableIdFUST), TTableSpec(TableIdFUSTBEL), TTableSpec(TableIdKEUZE),
        TTableSpec(TableIdPROD), TTableSpec(TableIdOMZREK) };
    r.positions = { ff::kCode, ff::kDescription, ff::kUsage, ff::kPrice, ff::kAmount1, ff::kAmount2,
        ff::kPiecesPerUnit, ff::kSearchList, ff::kStockProduct };
    r.descriptionWidths
        = { { ff::kCode, 20 }, { ff::kStockProduct, 30 }, { ff::kRevenueAccount, 30 } };
    r.searchButtons = { ff::kStockProduct, ff::kRevenueAccount };
    r.codeFields = { { ff::kRevenueAccount, TCodeLookup { TableIdOMZREK, QString(), 2 } } };
    return r;
}

} // namespace

// ---- the load grid ----

TFstBlTbl::TFstBlTbl(const TTblCtrlArgs &args, int &rightEdge)
    : TDetailTblCtrl(
        args, rightEdge, TableIdFUSTBEL, kLoadColumns, { ff::kCode }, u"Fust Belading"_s)
{
}

bool TFstBlTbl::DefineColumns()
{
    if (!TDetailTblCtrl::DefineColumns()) {
        return false;
    }
    // Only the first sort column gets the extra hint, which says that an empty cell stands for all
    // values.
    const int first = FieldColumn.Get(bf::kFirstSort);
    ColumnHints.Put(first, ColumnHints.Get(first) + u" ... "_s + u"Leeg = alle waarden"_s);
    return true;
}

QString TFstBlTbl::Code() const { return KeyValues().Get(ff::kCode); }

// A field whose column lies beyond the shown columns reads as empty text, and SetCellOfField
// ignores a write to it, so callers need not test for hidden columns.
QString TFstBlTbl::CellOfField(int field, int row)
{
    const int column = FieldColumn.Get(field);
    return column < ShownColumns ? GetCell(column, row) : QString();
}

void TFstBlTbl::SetCellOfField(int field, int row, const QString &text)
{
    const int column = FieldColumn.Get(field);
    if (column < ShownColumns) {
        SetCell(column, row, text);
    }
}

bool TFstBlTbl::LoadRows()
{
    // The framework's load releases this window's earlier "FUSTBEL:" items
    // and takes "FUSTBEL:" + code.
    m_loaded = TDetailTblCtrl::LoadRows();
    // Cleared even when the load fails, so that keys of the previous packaging can never be passed
    // to a save of this one.
    m_loadedKeys.clear();
    if (m_loaded && !IsBlank(Code())) {
        LoadFustLoadRows(BrowseTables().GetTable(TableIdFUSTBEL), Code(), m_loadedKeys);
    }
    return m_loaded;
}

// Normalises the cell being left and writes the tidy form back. A refused value keeps the cursor
// in the same cell. The figure test is a range, so it depends on the field numbers from
// kPiecesPerUnit to kLayersPerCartOther staying in sequence.
bool TFstBlTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    const int field = ColumnField.Get(column);
    QString result;
    bool valid = true;
    if (field == bf::kFirstSort || field == bf::kSecondSort) {
        valid = NormalizeFustSortValue(GetCell(column, row), ColumnWidth(column), result);
    } else if (field >= bf::kPiecesPerUnit && field <= bf::kLayersPerCartOther) {
        valid = NormalizeFustLoadFigure(GetCell(column, row), ColumnWidth(column), result);
    } else {
        return TDetailTblCtrl::CellExit(column, row, mode, nextColumn, nextRow);
    }
    if (!valid) {
        nextColumn = column;
        nextRow = row;
        return false;
    }
    SetCell(column, row, result);
    TDetailTblCtrl::CellExit(column, row, mode, nextColumn, nextRow);
    // Must follow the inherited call, which may set the next cell itself. Leaving the last figure
    // of row 3 leads to column 0 of row 4.
    if (field == bf::kLayersPerCartOther) {
        nextColumn = 0;
        nextRow = row + 1;
    }
    return true;
}

// Saves the full set of rows in one call, along with the keys noted by LoadRows. Without a
// packaging code there is nothing to attach loads to, so that counts as success. When saving
// fails, Modified is left as it was.
bool TFstBlTbl::SaveAll()
{
    if (IsBlank(Code())) {
        Modified = false;
        return true;
    }
    // The general load (both sort values blank) is a row like any other, so
    // the rows are saved here and not by their typed key alone.
    std::vector<TFustLoadRow> rows;
    // Fetching comes before counting, because the loop saves just the rows that ListRowCount
    // reports.
    FetchAllRows();
    // Each list row, numbered from 1, passes through this one scratch row to be read by field. It
    // is emptied before the save, so nothing lingers there if the save fails.
    const int scratch = ScratchRow();
    for (int n = 1; n <= ListRowCount(); ++n) {
        ReadRow(n, scratch);
        TFustLoadRow row;
        for (int field : kLoadColumns) {
            row.fields[std::size_t(field)] = CellOfField(field, scratch);
        }
        rows.push_back(row);
    }
    GridRow(scratch)->Clear();
    if (!SaveFustLoadRows(
            Venster.data(), BrowseTables().GetTable(TableIdFUSTBEL), Code(), rows, m_loadedKeys)) {
        return false;
    }
    Modified = false;
    return true;
}

// With a blank code no table record is touched, but the grid and the noted keys are still emptied.
void TFstBlTbl::DeleteAll()
{
    if (!IsBlank(Code())) {
        DeleteFustLoads(BrowseTables().GetTable(TableIdFUSTBEL), Code());
    }
    m_loadedKeys.clear();
    Reset();
}

// ---- the packaging window ----

TFustMut::TFustMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int, int openMode,
    const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TSimpleMasterMut(owner)
{
    // When building fails the window closes at once, and the hint below is skipped because its
    // field may not exist.
    if (!Build(PackagingRecipe(), maker, top, left, openMode, caption, keyValues, kindWord,
            std::move(onChosen))) {
        Venster->close();
        return;
    }
    SetFieldHint(ff::kStockProduct, u"Productcode (voor koppeling met voorraad)"_s);
}

void TFustMut::DeclareTabs()
{
    AddTableTab(u"Belading"_s, kLoadTabField, TblCtrlClass<TFstBlTbl>(), 10);
    AddTab(u"Boekhouding"_s, { ff::kRevenueAccount }, QLatin1Char(' '), 0);
}

bool TFustMut::LayoutFields(int top, int left)
{
    // Shown read-only from the start, so they also look it.
    for (int field : kImportedFields) {
        if (Model().IsField(field)) {
            Model().Row(field).editable = false;
        }
    }
    return TSimpleMasterMut::LayoutFields(top, left);
}

// Gives null when the tab holds no grid of this type, so callers must test the result.
TFstBlTbl *TFustMut::LoadTable() const
{
    return dynamic_cast<TFstBlTbl *>(EmbeddedTable(kLoadTabField));
}

// Zero is shown as an empty field: "0" in the price becomes blank, while other values are laid out
// to the table's field width.
void TFustMut::FormatAmount(int field, int decimals)
{
    const QString text = GetFieldText(field);
    const double value = TextToFloat(text);
    const int width = Table()->FieldSize(field);
    SetFieldText(field, value == 0.0 ? QString() : FormatFixed(value, width, decimals));
}

bool TFustMut::CheckField(int field)
{
    const QString text = GetFieldText(field);
    switch (field) {
    case ff::kCode:
        return ExitKeyField();
    case ff::kUsage:
        // Anything but exactly E or M, including an empty field, becomes M, so this check never
        // refuses.
        if (text != u"E"_s && text != u"M"_s) {
            SetFieldText(field, u"M"_s);
        }
        return true;
    case ff::kPrice:
    case ff::kAmount1:
    case ff::kAmount2:
        FormatAmount(field, 2);
        return true;
    case ff::kPiecesPerUnit:
        FormatAmount(field, 0);
        return true;
    case kLoadTabField: {
        TTblCtrl *tab = EmbeddedTable(kLoadTabField);
        return tab == nullptr || tab->ValidateCurrentCell();
    }
    case ff::kStockProduct: {
        if (IsBlank(text)) {
            return true;
        }
        // The text is replaced by its stored form only after the product is found; a refused entry
        // stays as typed. Blank is allowed, since the stock link is optional.
        const QString product = StoredProductNumber(text);
        if (product.isEmpty() || !ProductExists(Tables().GetTable(TableIdPROD), product)) {
            return false;
        }
        SetFieldText(field, product);
        return true;
    }
    case ff::kRevenueAccount:
        if (IsBlank(text)) {
            // Removes the description of the account that stood here before.
            SetFieldDescription(field, QString());
            return true;
        }
        return ExitCodeField(field);
    default:
        return true;
    }
}

int TFustMut::FieldExit(int field, int mode)
{
    bool valid = CheckField(field);
    const int position = Model().PositionOf(field);
    // Proposes the next position after a valid field and the same position after an invalid one.
    return NextPosition(field, mode, valid, { ff::kCode }, valid ? position + 1 : position);
}

bool TFustMut::FieldSearch(int field, int mode)
{
    // Taken before mode 1 empties the field, so the search still starts from what the user had
    // typed.
    const QString text = GetFieldText(field).trimmed();
    switch (field) {
    case ff::kStockProduct:
        if (mode == 1) {
            SetFieldText(field, QString());
        }
        // Text that starts like a number, or no text, searches with 1 as the last argument; other
        // text uses 9.
        return OpenRecordSearch(TableIdPROD, SearchPoint(field), field, text, 3,
            StartsLikeNumber(text) || text.isEmpty() ? 1 : 9);
    case ff::kRevenueAccount:
        if (mode == 1) {
            SetFieldText(field, QString());
        }
        return OpenRecordSearch(TableIdOMZREK, SearchPoint(field), field, text, 2, 1);
    default:
        return TSimpleMasterMut::FieldSearch(field, mode);
    }
}

void TFustMut::ReceiveChoice(
    QObject *sender, TDbfTb *table, int tag, const QString &keyText, const QString &fieldText)
{
    // The tag is the field number given to OpenRecordSearch. The chosen key is read from the
    // table's first field, and a stock product gets no description.
    if ((tag == ff::kStockProduct || tag == ff::kRevenueAccount) && table != nullptr) {
        TakeChoice(tag, table->GetFieldPadded(1),
            tag == ff::kStockProduct ? QString() : TrimRightSpaces(fieldText), true);
        return;
    }
    TSimpleMasterMut::ReceiveChoice(sender, table, tag, keyText, fieldText);
}

void TFustMut::LoadRecord(TDbfTb &table)
{
    // Leaves early when the remembered record can stay on screen, so the fields and loads are not
    // read again.
    if (m_shownRecord.KeepWhileTabsStay(*this, { kLoadTabField })) {
        return;
    }
    TSimpleMasterMut::LoadRecord(table);
    if (TFstBlTbl *loads = LoadTable(); loads != nullptr && !loads->Loaded()) {
        // The loads are edited on another workstation: nothing of this
        // packaging is shown.
        ClearFields(1, Model().RowCount() - 1);
        Model().ClearCurrentKey();
        return;
    }
    QString description;
    if (!IsBlank(GetFieldText(ff::kRevenueAccount))
        && LookupDescription(ff::kRevenueAccount, GetFieldText(ff::kRevenueAccount), description)) {
        SetFieldDescription(ff::kRevenueAccount, description);
    }
    // Remembered only with a code filled in, and only after the loads proved available.
    if (!IsBlank(GetFieldText(ff::kCode))) {
        m_shownRecord.Remember(*this);
    }
}

bool TFustMut::WriteRecord()
{
    // A refused record ends the save here, before any embedded table is written.
    if (!Model().WriteRecord()) {
        return false;
    }
    m_shownRecord.Remember(*this);
    return EmbeddedTables().SaveAll();
}

void TFustMut::ClearFields(int first, int last)
{
    TSimpleMasterMut::ClearFields(first, last);
    // Keeps the remembered record in step with the screen, also when LoadRecord clears the fields
    // itself.
    m_shownRecord.FieldsCleared(first);
}

bool TFustMut::MayDelete()
{
    if (!TSimpleMasterMut::MayDelete()) {
        return false;
    }
    TSltlArr key;
    // Locating comes first because the check below reads the code from the table's current record.
    // With no complete key or no such record there is nothing to check, and the answer is yes.
    if (!Model().BuildKey(key) || !Model().LocateRecord(key)) {
        return true;
    }
    return FustMayBeDeleted(Venster.data(), Table()->GetFieldPadded(ff::kCode));
}

void TFustMut::BeforeDelete(std::span<const QString> keyValues, const TKeyFields &keyFields)
{
    TSimpleMasterMut::BeforeDelete(keyValues, keyFields);
    // The first key value is the packaging code; without one no loads are removed.
    if (!keyValues.empty()) {
        DeleteFustLoads(Tables().GetTable(TableIdFUSTBEL), keyValues.front());
    }
}

void BindPackagingWindowClasses()
{
    BindEditClass(u"TFustMut"_s, [](TAlgChldVen *owner, const TEditClassRequest &r) -> TAlgWrkr * {
        return new TFustMut(owner, r.maker, r.top, r.left, r.tableId, r.openMode, r.caption,
            r.keyValues, r.kind, r.onChosen);
    });
}
