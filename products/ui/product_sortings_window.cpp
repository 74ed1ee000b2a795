/*
 * Edits rows of a characteristic and its value, with a description column worked out from the
 * characteristic. The constructor collects the mandatory codes of the VBN product, shows the rows
 * and fills in their descriptions; without write rights it locks the columns instead of adding
 * search buttons. CellExit is the central check: typed entries and choices from a search both pass
 * through it, and it brings values into stored form, clears what no longer fits and colours the
 * row again. A value is judged by the code in its own row, so the code has to be settled first.
 */
#include "products/ui/product_sortings_window.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "products/sort_characteristics.h"
#include "products/ui/product_window.h"
#include "products/vbn_products.h"
#include "windows/browse_row_store.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kSortingsCode = 2;
constexpr int kValue = 3;
// The description of the code, a column without field.
constexpr int kSortingsDescriptionColumn = 1;

constexpr TColor kSortingsMandatoryColour = 0x006C6CFF; // red 255, green 108, blue 108
constexpr TColor kSortingsOptionalColour = 0x0088FF88;  // red 136, green 255, blue 136

} // namespace

TProdsTbl::TProdsTbl(TAlgChldVen *owner, TProdMut *productWindow, int top, int left, const QString &caption,
                     const QString &product, const QString &vbn)
    : TProductGridWindow(owner, productWindow, 2, product)
{
    // The 0 is the description column, the only one without a field. A constructor cannot return a
    // result, so a failed start is reported through Fail.
    if (!Define(TableIdPRDSRT, {TableIdSRTKM, TableIdSRTKMGW, TableIdVBNSCD}, caption, {kSortingsCode, 0, kValue})) {
        Fail();
        return;
    }
    if (!IsBlank(vbn)) {
        QStringList codes, regulations, positions;
        GetVbnSortCodeLists(Lookup(TableIdVBNSCD), this, vbn, &codes, &regulations, &positions);
        // The lists run parallel: regulation k belongs to code k, and a value of 1 makes the code
        // mandatory. Codes are kept trimmed and in upper case, the form in which CodeColour looks
        // them up.
        for (int k = 0; k < codes.size() && k < regulations.size(); ++k) {
            if (TextToFloat(regulations[k]) == 1) {
                m_mandatory.append(codes[k].trimmed().toUpper());
            }
        }
    }
    ColumnCaptions.Put(kSortingsDescriptionColumn, u"Omschrijving"_s);
    ColumnCaptions.Put(ColumnOf(kValue), u"Waarde"_s);
    if (TDbfTb *characteristics = Lookup(TableIdSRTKM)) {
        Grid.SetColumnWidth(kSortingsDescriptionColumn, characteristics->FieldSize(2));
    }
    ColumnWidthFactor.Put(ColumnOf(kSortingsCode), 1.5);
    ColumnWidthFactor.Put(kSortingsDescriptionColumn, 1.5);
    ColumnWidthFactor.Put(ColumnOf(kValue), 2.0);
    if (MaySave) {
        AddColumnButtons({kSortingsCode, kValue}, {u"Zoeken"_s, u"Zoeken"_s}, u"ZZ"_s);
        const int code = ColumnOf(kSortingsCode);
        ColumnHints.Put(code, ColumnHints.Get(code) + u" ... "_s + u"[Tab] = Zoeken"_s + u" "_s
                                  + u"[Enter] op Leeg = Hele Regel Wissen"_s);
        const int value = ColumnOf(kValue);
        ColumnHints.Put(value, ColumnHints.Get(value) + u" ... "_s + u"[Tab] = Zoeken"_s
                                   + u" Regels zonder waarde worden niet bewaard"_s);
    } else {
        for (int c = 0; c < ShownColumns; ++c) {
            Grid.SetColumnEditable(c, false);
        }
    }
    SaveQuestion = u"Wijzigingen in Aanvullende sorteringen "_s + product.trimmed();
    if (!Show(top, left, u"Productnummer: "_s + product.trimmed() + u"   "_s + u"VBN product: "_s
                             + TrimLeftSpaces(vbn))) {
        Fail();
        return;
    }
    // The descriptions of the loaded codes; a product has a handful.
    FetchAllRows();
    const int scratch = ScratchRow();
    // All rows, not just the visible ones, get their description through the scratch row, which is
    // cleared afterwards.
    for (int n = 1; n <= ListRowCount(); ++n) {
        ReadRow(n, scratch);
        ShowDescription(scratch);
        WriteRow(n, scratch);
    }
    GridRow(scratch)->Clear();
    // Row colours depend on the code in the row, so the visible rows are coloured again now that
    // their contents stand.
    for (int row = 1; row <= VisibleRows; ++row) {
        if (GridRow(row) != nullptr) {
            GridRow(row)->ApplyColours();
        }
    }
    EnterCell();
}

void TProdsTbl::ShowDescription(int row)
{
    const QString code = GetCell(ColumnOf(kSortingsCode), row);
    SetCell(kSortingsDescriptionColumn, row,
            IsBlank(code) ? QString() : GetSortCharacteristicDescription(Lookup(TableIdSRTKM), code));
}

// Tells whether the characteristic has a list of valid values. The search can stop at a record of
// another code, hence the comparison, and the former index is put back for the table's next user.
// Without the table, or for a code without a list, the answer is false and CellExit takes the
// value as typed.
bool TProdsTbl::HasValues(const QString &code)
{
    TDbfTb *values = Lookup(TableIdSRTKMGW);
    if (values == nullptr || IsBlank(code)) {
        return false;
    }
    const int previous = values->SetIndexNr(1);
    const QString key[1] = {PadRight(code.trimmed().toUpper(), std::uint16_t(values->FieldSize(1)), QLatin1Char(' '))};
    const bool found = values->FindKeyFields(key, TKeyFields{1, 1}) && !values->Eof()
                       && values->GetFieldPadded(1).toUpper() == key[0];
    values->SetIndexNr(previous);
    return found;
}

std::optional<TColor> TProdsTbl::CodeColour(const QString &code) const
{
    if (IsBlank(code)) {
        return std::nullopt;
    }
    return m_mandatory.contains(code.trimmed().toUpper()) ? kSortingsMandatoryColour : kSortingsOptionalColour;
}

void TProdsTbl::RowColours(TTblRegel &row)
{
    // The base sets its colours first; a row without a code keeps them.
    TProductGridWindow::RowColours(row);
    const TTblCell *cell = row.Cells(ColumnOf(kSortingsCode));
    if (cell == nullptr) {
        return;
    }
    if (const std::optional<TColor> colour = CodeColour(cell->Text())) {
        row.CellColour = *colour;
        row.EditableColour = *colour;
    }
}

bool TProdsTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    const int field = ColumnField.Get(column);
    const QString code = GetCell(ColumnOf(kSortingsCode), row);
    const QString text = GetCell(column, row);
    bool valid = true;
    if (field == kSortingsCode) {
        if (IsBlank(text)) {
            SetCell(ColumnOf(kValue), row, QString());
            SetCell(kSortingsDescriptionColumn, row, QString());
        } else if (!SortCharacteristicExists(Lookup(TableIdSRTKM), text)) {
            valid = false;
        } else {
            ShowDescription(row);
            const QString value = GetCell(ColumnOf(kValue), row);
            // A value left from the former code is emptied only when the new code has a list that
            // does not hold it; a code without a list keeps the value.
            if (!IsBlank(value) && HasValues(text)
                && !SortValueExists(Lookup(TableIdSRTKMGW), text, value)) {
                SetCell(ColumnOf(kValue), row, QString());
            }
        }
    } else if (field == kValue && !IsBlank(text) && HasValues(code)) {
        // Typed values stand right-aligned as the list stores its codes
        // ("  5"), which the normalising zero-fills ("005").
        const QString aligned = PadLeft(text.trimmed(), std::uint16_t(ColumnWidth(column)), QLatin1Char(' '));
        const QString stored = NormalizeSortValueCode(Lookup(TableIdSRTKMGW), code, aligned);
        // An entry that the normalising gives no result for is tested as aligned. The cell gets
        // the new form only when it is valid, so a refused entry stays as it was typed.
        const QString value = stored.isEmpty() ? aligned : stored;
        valid = SortValueExists(Lookup(TableIdSRTKMGW), code, value);
        if (valid) {
            SetCell(column, row, value);
        }
    }
    if (!valid) {
        nextColumn = column;
        nextRow = row;
        // An unknown code or value typed and entered: its search helps on.
        if (mode == 1 && MaySave) {
            // CellSearch starts from the text in the cell, so the refused entry becomes the start
            // of the search.
            CellSearch(column, row, mode);
        }
        return false;
    }
    // The base proposes the next cell first; then a value leads to the first column of the next
    // row, and a filled code to the value, past the description.
    TProductGridWindow::CellExit(column, row, mode, nextColumn, nextRow);
    if (field == kValue) {
        nextColumn = 0;
        nextRow = row + 1;
    } else if (field == kSortingsCode && !IsBlank(text)) {
        nextColumn = ColumnOf(kValue);
        nextRow = row;
    }
    if (GridRow(row) != nullptr) {
        GridRow(row)->ApplyColours();
    }
    return true;
}

bool TProdsTbl::CellSearch(int column, int row, int)
{
    if (!MaySave) {
        return false;
    }
    const int field = ColumnField.Get(column);
    const QString text = GetCell(column, row).trimmed();
    const QPoint point = Venster ? Venster->mapToGlobal(QPoint(0, 0)) : QPoint();
    TBrowseSearchArguments arguments;
    arguments.returnField = 1;
    if (field == kSortingsCode) {
        return OpenRecordSearch(TableIdSRTKM, point, arguments, text, column);
    }
    if (field == kValue) {
        const QString code = GetCell(ColumnOf(kSortingsCode), row);
        // Values are offered per characteristic, so a row without a code has nothing to search.
        if (IsBlank(code)) {
            return false;
        }
        arguments.returnField = 2;
        return OpenFilteredRecordSearch(TableIdSRTKMGW, point, arguments, text, column,
                                        PadRight(code.trimmed().toUpper(), 3, QLatin1Char(' ')), 1);
    }
    return false;
}

void TProdsTbl::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                              const QString &fieldText)
{
    const int field = ColumnField.Get(tag);
    if (field != kSortingsCode && field != kValue) {
        TProductGridWindow::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    QString text = keyText;
    if (table != nullptr) {
        text = table->GetFieldPadded(field == kValue ? 2 : 1);
    }
    SetCell(tag, CurrentRow, text);
    Modified = true;
    int nextColumn = tag;
    int nextRow = CurrentRow;
    // The choice is checked like an entry typed in mode 1: a new code refreshes the description
    // and drops a value that does not fit, and a value is brought into stored form. The proposed
    // next cell is not used here.
    CellExit(tag, CurrentRow, 1, nextColumn, nextRow);
}

QWidget *OpenProductSortings(TProdMut &window, const QString &caption)
{
    // Without a product number or a window nothing opens, and OpenSubWindow takes the null as no
    // sub-window.
    const QString product = window.GetFieldText(1);
    if (IsBlank(product) || window.Venster == nullptr) {
        return nullptr;
    }
    // The corner is passed as top, then left, so y goes before x.
    const QPoint corner = ProductGridCorner(window);
    return OpenWorkerWindow<TProdsTbl>(window.Eignr, &window, corner.y(), corner.x(), caption, product,
                                       window.GetFieldText(2));
}
