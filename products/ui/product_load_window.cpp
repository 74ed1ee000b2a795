#include "products/ui/product_load_window.h"

#include "core/general/text_functions.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "products/packaging.h"
#include "products/product_load.h"
#include "products/table_use_p.h"
#include "windows/ui/edit_controls.h"

#include <QWidget>

namespace {

namespace lf = product_load_fields;

QString S(const char *text) { return QString::fromUtf8(text); }

// The columns as the grid shows them, with the factor of their width.
const std::vector<int> kLoadColumns{lf::kPackaging, lf::kTrolleyDefault, lf::kContainerDefault, lf::kFirstSort,
                                    lf::kSecondSort, lf::kPiecesPerPackage, lf::kPackagesPerLayerDc,
                                    lf::kPackagesPerLayerTrolley, lf::kLayersPerCartDc, lf::kLayersPerCartTrolley};
const double kLoadWidthFactors[] = {1.2, 2.5, 2.5, 1.5, 1.5, 1.2, 2.2, 2.5, 2.8, 3.2};

bool PackagingTableDefined() { return products_internal::DictionaryDefines(TableIdFUST); }

} // namespace

TPrdBlTbl::TPrdBlTbl(const TTblCtrlArgs &args, int &rightEdge)
    : TDetailTblCtrl(args, rightEdge, TableIdPRODBEL, kLoadColumns, {1}, S("Product Belading"))
{
    if (!Shown) {
        return;
    }
    for (std::size_t c = 0; c < kLoadColumns.size(); ++c) {
        ColumnWidthFactor.Put(int(c), kLoadWidthFactors[c]);
    }
    const int packaging = FieldColumn.Get(lf::kPackaging);
    ColumnHints.Put(packaging, ColumnHints.Get(packaging) + S(" ... [Tab] = Zoeken / Selecteren ... ")
                                   + S("[Enter] op Leeg = Hele Regel Wissen"));
    ParentResize();
}

void TPrdBlTbl::SetSaveQuestion()
{
    SaveQuestion = S("Wijzigingen in Product Belading ") + KeyValues().Get(1).trimmed();
}

QString TPrdBlTbl::CellOfField(int field, int row)
{
    const int column = FieldColumn.Get(field);
    return column < ShownColumns ? GetCell(column, row) : QString();
}

void TPrdBlTbl::SetCellOfField(int field, int row, const QString &text)
{
    const int column = FieldColumn.Get(field);
    if (column < ShownColumns) {
        SetCell(column, row, text);
    }
}

bool TPrdBlTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    const int field = ColumnField.Get(column);
    const QString text = GetCell(column, row);
    const QString trimmed = text.trimmed();
    bool valid = true;
    switch (field) {
    case lf::kPackaging:
        if (trimmed.isEmpty()) {
            for (int c = 0; c < ShownColumns; ++c) {
                SetCell(c, row, QString());
            }
        } else if (PackagingTableDefined()) {
            // Packaging codes are numbers stored right-aligned: a code typed
            // from the left is found in that form and kept in it.
            const QString code = FindFustCode(BrowseTables().GetTable(TableIdFUST), text);
            const bool found = !code.isEmpty();
            if (found) {
                SetCell(column, row, code);
            }
            valid = found;
        }
        break;
    case lf::kFirstSort:
    case lf::kSecondSort:
        if (!trimmed.isEmpty()) {
            valid = StartsLikeNumber(trimmed);
            if (valid) {
                SetCell(column, row, PadLeft(trimmed, std::uint16_t(ColumnWidth(column)), QLatin1Char('0')));
            }
        }
        break;
    case lf::kTrolleyDefault:
        if (trimmed.isEmpty() && !CellOfField(lf::kPackaging, row).trimmed().isEmpty()) {
            SetCell(column, row, S("N"));
        }
        break;
    case lf::kPiecesPerPackage:
    case lf::kPackagesPerLayerDc:
    case lf::kPackagesPerLayerTrolley:
    case lf::kLayersPerCartDc:
    case lf::kLayersPerCartTrolley:
        if (!trimmed.isEmpty()) {
            valid = StartsLikeNumber(trimmed);
            if (valid) {
                const double value = TextToFloat(trimmed);
                SetCell(column, row,
                        value == 0 ? QString() : FormatFixed(value, ColumnWidth(column), 0));
            }
        }
        break;
    default:
        break;
    }
    if (!valid) {
        nextColumn = column;
        nextRow = row;
        return false;
    }
    TDetailTblCtrl::CellExit(column, row, mode, nextColumn, nextRow);
    if (field == lf::kLayersPerCartTrolley) {
        nextColumn = 0;
        nextRow = row + 1;
    }
    return true;
}

bool TPrdBlTbl::CellSearch(int column, int row, int)
{
    if (ColumnField.Get(column) != lf::kPackaging || !PackagingTableDefined()) {
        return false;
    }
    const QString text = GetCell(column, row).trimmed();
    TBrowseSearchArguments arguments;
    arguments.returnField = 1;
    arguments.indexNr = text.isEmpty() || StartsLikeNumber(text) ? 1 : 2;
    QPoint point;
    if (Parent) {
        point = Parent->mapToGlobal(QPoint(0, 0));
    }
    return OpenRecordSearch(TableIdFUST, point, arguments, text, column);
}

void TPrdBlTbl::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                              const QString &fieldText)
{
    if (ColumnField.Get(tag) != lf::kPackaging) {
        TDetailTblCtrl::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    SetCell(tag, CurrentRow, keyText);
    Modified = true;
    int nextColumn = tag;
    int nextRow = CurrentRow;
    CellExit(tag, CurrentRow, 1, nextColumn, nextRow);
}

bool TPrdBlTbl::LoadRows()
{
    // The framework's load takes the lock item "PRODBEL:" + product and
    // shows the rows; the save deletes the loaded keys it does not write.
    const bool loaded = TDetailTblCtrl::LoadRows();
    m_loadedKeys.clear();
    const QString product = KeyValues().Get(1);
    if (loaded && !product.trimmed().isEmpty()) {
        LoadProductLoadRows(BrowseTables().GetTable(TableIdPRODBEL), product, m_loadedKeys);
    }
    return loaded;
}

bool TPrdBlTbl::SaveAll()
{
    const QString product = KeyValues().Get(1);
    if (product.trimmed().isEmpty()) {
        Modified = false;
        return true;
    }
    std::vector<TProductLoadRow> rows;
    FetchAllRows();
    const int scratch = ScratchRow();
    for (int n = 1; n <= ListRowCount(); ++n) {
        ReadRow(n, scratch);
        TProductLoadRow row;
        for (int field : kLoadColumns) {
            row.fields[std::size_t(field)] = GetCell(FieldColumn.Get(field), scratch);
        }
        rows.push_back(row);
    }
    GridRow(scratch)->Clear();
    if (!SaveProductLoadRows(Venster.data(), BrowseTables().GetTable(TableIdPRODBEL), product, rows,
                             m_loadedKeys)) {
        ShowGlyphMessage(3, S("Gegevens konden niet bewaard worden"),
                         QStringList{S("Product Belading ") + product.trimmed()}, 0);
        return false;
    }
    // Shown again as stored, with the one default per cart family.
    LoadRows();
    return true;
}

void TPrdBlTbl::DeleteAll()
{
    const QString product = KeyValues().Get(1);
    if (!product.trimmed().isEmpty()) {
        DeleteProductLoads(BrowseTables().GetTable(TableIdPRODBEL), product);
    }
    Reset();
}
