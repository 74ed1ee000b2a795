/*
 * Edits the components of one product in a grid window and stores them as its composition. The
 * constructor defines and shows the grid and then records the stored components in m_loaded, which
 * SaveAll passes along so that removed ones can be deleted. EnterCell remembers a cell's text on
 * entry, because CheckComponent judges a component against the one that was there before. Typed
 * components reach that check through CellExit, chosen ones through ReceiveChoice.
 */
#include "products/ui/product_compositions_window.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "products/product_compositions.h"
#include "products/ui/product_window.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/table_browse_rows.h"

using namespace Qt::StringLiterals;

namespace {

// PRDSS fields.
constexpr int kComponent = 2;
constexpr int kDescription = 3;
constexpr int kQuantity = 4;
constexpr int kUnit = 5;
constexpr int kPrice = 6;
constexpr int kKind = 7;

const QString kUnitKind = QStringLiteral("EENHEID ");

// Looks the code up among the choices of the kind kUnitKind, by fields 1 and 2 together. The kind
// must match exactly; the code may differ in upper and lower case and in surrounding spaces.
bool UnitExists(TDbfTb *choices, const QString &code)
{
    if (choices == nullptr) {
        return false;
    }
    // The table is shared with other users of it, so the index in use is remembered and set back
    // before returning.
    const int previous = choices->SetIndexNr(1);
    const QString key[2] = {PadRight(kUnitKind, std::uint16_t(choices->FieldSize(1)), QLatin1Char(' ')),
                            PadRight(code.trimmed(), std::uint16_t(choices->FieldSize(2)), QLatin1Char(' '))};
    const bool found = choices->FindKeyFields(key, TKeyFields{2, 1, 2}) && choices->GetFieldPadded(1) == key[0]
                       && choices->GetFieldPadded(2).trimmed().toUpper() == key[1].trimmed().toUpper();
    choices->SetIndexNr(previous);
    return found;
}

} // namespace

TProdSSTbl::TProdSSTbl(TAlgChldVen *owner, TProdMut *productWindow, int top, int left, const QString &caption,
                       const QString &product, const QString &vbn)
    : TProductGridWindow(owner, productWindow, 1, product)
{
    // The columns stand in this order, not in that of the record: kind (7) comes before price (6)
    // and unit (5). Code that needs a cell therefore goes through ColumnOf instead of counting.
    if (!Define(TableIdPRDSS, {TableIdPROD, TableIdKEUZE}, caption,
                {kComponent, kDescription, kQuantity, kKind, kPrice, kUnit})) {
        Fail();
        return;
    }
    ColumnWidthFactor.Put(ColumnOf(kUnit), 1.5);
    for (int field : {kComponent, kUnit}) {
        const int column = ColumnOf(field);
        ColumnHints.Put(column, ColumnHints.Get(column) + u" ... "_s + u"[Tab] = Zoeken"_s);
    }
    AddColumnButtons({kComponent, kUnit}, {u"Zoeken"_s, u"Zoeken"_s}, u"ZZ"_s);
    const int description = ColumnOf(kDescription);
    ColumnHints.Put(description,
                    ColumnHints.Get(description) + u" ... "_s + u"[Enter] op Leeg veld = Hele Regel Wissen"_s);
    const int kind = ColumnOf(kKind);
    ColumnHints.Put(kind, ColumnHints.Get(kind) + u" ... "_s
                              + u"[O] Onderdeel (Mixen in fust)   [L] Los product (los leveren)   [A] Accessoire"_s);
    SaveQuestion = u"Wijzigingen in Productsamenstelling "_s + product.trimmed();
    // When the window cannot be shown, the constructor ends here and m_loaded stays empty.
    if (!Show(top, left, u"Productnummer: "_s + product.trimmed() + u"   "_s + u"VBN product: "_s
                             + TrimLeftSpaces(vbn))) {
        Fail();
        return;
    }
    // The components the save deletes when their rows are gone.
    LoadCompositionRows(BrowseTables().GetTable(TableIdPRDSS), Product(), m_loaded);
}

void TProdSSTbl::EnterCell()
{
    TProductGridWindow::EnterCell();
    // Read after the base class has handled the entry, and valid only for the current cell.
    m_entered = GetCell(CurrentColumn, CurrentRow);
}

// Collects the row, has the component checked and writes back what the check filled in. False
// means the entry is refused, with the row either untouched or completely emptied.
bool TProdSSTbl::CheckComponent(int row, const QString &previous)
{
    TCompositionRow values;
    values.component = GetCell(ColumnOf(kComponent), row);
    values.description = GetCell(ColumnOf(kDescription), row);
    values.quantity = GetCell(ColumnOf(kQuantity), row);
    values.kind = GetCell(ColumnOf(kKind), row);
    values.price = GetCell(ColumnOf(kPrice), row);
    values.unit = GetCell(ColumnOf(kUnit), row);
    const TComponentCheck check
        = CheckCompositionComponent(Lookup(TableIdPROD), Product(), previous, values);
    switch (check) {
    case TComponentCheck::Empty:
        return true;
    // The unknown number stays in the cell, where CellExit uses it to start the product search.
    case TComponentCheck::Unknown:
        return false;
    // A product that is itself composed, or that would lead back to this one, cannot be a
    // component; the whole row goes, not just the number.
    case TComponentCheck::Composed:
    case TComponentCheck::Circular:
        for (int c = 0; c < ShownColumns; ++c) {
            SetCell(c, row, QString());
        }
        return false;
    case TComponentCheck::Accepted:
        break;
    }
    SetCell(ColumnOf(kComponent), row, values.component);
    SetCell(ColumnOf(kDescription), row, values.description);
    SetCell(ColumnOf(kPrice), row, values.price);
    SetCell(ColumnOf(kKind), row, values.kind);
    // A quantity already entered survives a change of component; only a blank one gets the text
    // that an empty quantity is formatted to.
    if (IsBlank(GetCell(ColumnOf(kQuantity), row))) {
        SetCell(ColumnOf(kQuantity), row, FormatCompositionQuantity(QString(), ColumnWidth(ColumnOf(kQuantity))));
    }
    return true;
}

bool TProdSSTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    const int field = ColumnField.Get(column);
    const QString text = GetCell(column, row);
    const bool hasComponent = !IsBlank(GetCell(ColumnOf(kComponent), row));
    bool valid = true;
    switch (field) {
    // The text remembered on entry is passed as the previous component only when the cell being
    // left is the current one. For any other cell it would belong elsewhere, so an empty text goes
    // instead.
    case kComponent:
        // Enter on an empty component asks for one, as an unknown number
        // does: the product search helps on. Leaving it otherwise leaves a
        // row that is not stored.
        valid = (mode != 1 || !IsBlank(text))
                && CheckComponent(row, column == CurrentColumn && row == CurrentRow ? m_entered : QString());
        // (A refused circular or composed component has emptied the row:
        // no search then.)
        if (!valid && mode == 1 && (IsBlank(text) || !IsBlank(GetCell(column, row)))) {
            CellSearch(column, row, mode);
        }
        break;
    case kDescription:
        if (IsBlank(text)) {
            for (int c = 0; c < ShownColumns; ++c) {
                SetCell(c, row, QString());
            }
            // The base class may set the next cell itself, so the first column of the same row is
            // chosen after its call. The early return also keeps the end-of-row step below from
            // moving on.
            TProductGridWindow::CellExit(column, row, mode, nextColumn, nextRow);
            nextColumn = 0;
            nextRow = row;
            return true;
        }
        break;
    case kQuantity:
        SetCell(column, row, FormatCompositionQuantity(text, ColumnWidth(column)));
        break;
    case kUnit:
        // A blank unit is allowed; an unknown one is wiped and the cursor stays in the cell.
        if (!IsBlank(text) && !UnitExists(Lookup(TableIdKEUZE), text)) {
            SetCell(column, row, QString());
            valid = false;
        }
        break;
    case kPrice:
        // A price matters only in a row with a component. There it may stay blank for kind "O"; in
        // other cases the formatted text is put in the cell, and a blank result is refused.
        if (hasComponent) {
            const bool part = GetCell(ColumnOf(kKind), row).trimmed().toUpper() == u"O"_s;
            if (!(IsBlank(text) && part)) {
                const QString price = FormatCompositionPrice(text, ColumnWidth(column));
                SetCell(column, row, price);
                valid = !IsBlank(price);
            }
        }
        break;
    case kKind: {
        TCompositionRow values;
        values.component = GetCell(ColumnOf(kComponent), row);
        // Lower case is accepted and stored as a capital, so "o" becomes "O". A kind that is not
        // valid empties the cell.
        values.kind = text.trimmed().toUpper();
        valid = CompositionKindValid(values);
        SetCell(column, row, valid ? values.kind : QString());
        break;
    }
    default:
        break;
    }
    if (!valid) {
        nextColumn = column;
        nextRow = row;
        return false;
    }
    TProductGridWindow::CellExit(column, row, mode, nextColumn, nextRow);
    // Leaving the last shown column continues at the start of the next row: with six shown
    // columns, from column 5 to column 0 one row down.
    if (column == ShownColumns - 1) {
        nextColumn = 0;
        nextRow = row + 1;
    }
    return true;
}

bool TProdSSTbl::CellSearch(int column, int row, int)
{
    const int field = ColumnField.Get(column);
    const QString text = GetCell(column, row).trimmed();
    const QPoint point = Venster ? Venster->mapToGlobal(QPoint(0, 0)) : QPoint();
    TBrowseSearchArguments arguments;
    arguments.returnField = 1;
    if (field == kComponent) {
        // Empty text or text that starts like a number searches by index 1, other text by index 2:
        // "120" uses the first, "roos" the second.
        arguments.indexNr = text.isEmpty() || StartsLikeNumber(text) ? 1 : 2;
        return OpenRecordSearch(TableIdPROD, point, arguments, text, column);
    }
    if (field == kUnit) {
        arguments.returnField = 2;
        return OpenFilteredRecordSearch(TableIdKEUZE, point, arguments, text, column, kUnitKind, 1);
    }
    return false;
}

void TProdSSTbl::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                               const QString &fieldText)
{
    const int field = ColumnField.Get(tag);
    if (field != kComponent && field != kUnit) {
        TProductGridWindow::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    // Must be read before the choice overwrites the cell, since CheckComponent needs the component
    // that was there.
    const QString previous = GetCell(tag, CurrentRow);
    if (field == kUnit) {
        // A chosen unit is a choice of the list: no further check.
        SetCell(tag, CurrentRow, table != nullptr && table->FieldCount() >= 2 ? table->GetFieldPadded(2) : keyText);
        Modified = true;
        return;
    }
    SetCell(tag, CurrentRow, table != nullptr ? table->GetFieldPadded(1) : keyText);
    Modified = true;
    // A chosen product can still be refused as composed or circular, in which case this empties
    // the row again.
    CheckComponent(CurrentRow, previous);
}

bool TProdSSTbl::SaveAll()
{
    // A row is a component only with its description; the composition save
    // passes over an incomplete row, so a record stored for it before goes.
    std::vector<TCompositionRow> rows;
    // Rows that were never scrolled into view must be in the list too; a stored component absent
    // from it would look like a removed one.
    FetchAllRows();
    const int scratch = ScratchRow();
    for (int n = 1; n <= ListRowCount(); ++n) {
        ReadRow(n, scratch);
        // The values are given by position, so their order must remain that of the members of
        // TCompositionRow.
        rows.push_back({GetCell(ColumnOf(kComponent), scratch), GetCell(ColumnOf(kDescription), scratch),
                        GetCell(ColumnOf(kQuantity), scratch), GetCell(ColumnOf(kKind), scratch),
                        GetCell(ColumnOf(kPrice), scratch), GetCell(ColumnOf(kUnit), scratch)});
    }
    GridRow(scratch)->Clear();
    SaveCompositionRows(BrowseTables().GetTable(TableIdPRDSS), Product(), rows, m_loaded);
    Modified = false;
    // Shown again as stored.
    return Rows().Reload();
}

// Opens nothing and returns null as long as the product window has no product number, because the
// rows are stored under that number.
QWidget *OpenProductCompositions(TProdMut &window, const QString &caption)
{
    const QString product = window.GetFieldText(1);
    if (IsBlank(product) || window.Venster == nullptr) {
        return nullptr;
    }
    const QPoint corner = ProductGridCorner(window);
    return OpenWorkerWindow<TProdSSTbl>(window.Eignr, &window, corner.y(), corner.x(), caption, product,
                                        window.GetFieldText(2));
}
