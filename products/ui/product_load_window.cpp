/*
 * Edits the packaging loads of one product as grid rows. A packaging code is typed or chosen in
 * the packaging search, and both ways end in CellExit, which brings the cell into its stored form
 * or refuses it. Several loads at once come from the load selection, whose own tag leads
 * ReceiveChoice to InsertChosenLoads, where they become new rows. LoadRows notes the stored keys
 * in m_loadedKeys, SaveAll passes them on with the rows of the grid, and a successful save loads
 * again so that keys and rows match the table.
 */
#include "products/ui/product_load_window.h"

#include "core/general/text_functions.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/tables/temp_tables.h"
#include "products/packaging.h"
#include "products/product_load.h"
#include "products/table_use_p.h"
#include "windows/ui/browse_row_store.h"
#include "windows/ui/edit_controls.h"

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

namespace lf = product_load_fields;

// The columns as the grid shows them, with the factor of their width.
const std::vector<int> kProductLoadWindowColumns{lf::kPackaging, lf::kTrolleyDefault, lf::kContainerDefault, lf::kFirstSort,
                                    lf::kSecondSort, lf::kPiecesPerPackage, lf::kPackagesPerLayerDc,
                                    lf::kPackagesPerLayerTrolley, lf::kLayersPerCartDc, lf::kLayersPerCartTrolley};
// Item by item these belong to kProductLoadWindowColumns, and DefineColumns walks both by the
// length of that list, so a new column needs its factor at the same position here.
const double kLoadWidthFactors[] = {1.2, 2.5, 2.5, 1.5, 1.5, 1.2, 2.2, 2.5, 2.8, 3.2};

// When the dictionary does not define FUST, the packaging column has no button and no search, and
// CellExit keeps a typed code unchecked.
bool PackagingTableDefined() { return products_internal::DictionaryDefines(TableIdFUST); }

// The tag of the packaging-load selection's choice (column numbers are the
// tags of the searches).
constexpr int kLoadSelectionTag = 1000;

} // namespace

TPrdBlTbl::TPrdBlTbl(const TTblCtrlArgs &args, int &rightEdge)
    : TDetailTblCtrl(args, rightEdge, TableIdPRODBEL, kProductLoadWindowColumns, {1}, u"Product Belading"_s)
{
    // The menu is made once and used again for later searches, so its actions read m_menuColumn
    // and CurrentRow when they are triggered, not when they are connected.
    m_menu = new QMenu(Venster.data());
    QAction *search = m_menu->addAction(u"Zoeken Fusten"_s);
    connect(search, &QAction::triggered, this, [this] {
        // When the search does not open, no choice will follow, so the cell is entered again here.
        if (!OpenPackagingSearch(m_menuColumn, CurrentRow)) {
            EnterCell();
        }
    });
    QAction *select = m_menu->addAction(u"Selecteren Fustbelading"_s);
    connect(select, &QAction::triggered, this, [this] {
        if (!OpenLoadSelection(m_menuColumn, CurrentRow)) {
            EnterCell();
        }
    });
    // A menu closed without a choice gives the cell back; the choice itself
    // is handled once the menu is gone, so look after that.
    connect(m_menu, &QMenu::aboutToHide, this, [this] {
        QTimer::singleShot(0, this, [this] {
            if (!Helper && !EditorOpen()) {
                EnterCell();
            }
        });
    });
}

TPrdBlTbl::~TPrdBlTbl() { delete m_menu.data(); }

bool TPrdBlTbl::DefineColumns()
{
    // Called while the grid is built: the factors, hints and buttons have
    // to be in place before the columns are laid out.
    if (!TDetailTblCtrl::DefineColumns()) {
        return false;
    }
    for (std::size_t c = 0; c < kProductLoadWindowColumns.size(); ++c) {
        ColumnWidthFactor.Put(int(c), kLoadWidthFactors[c]);
    }
    const int packaging = FieldColumn.Get(lf::kPackaging);
    ColumnHints.Put(packaging, ColumnHints.Get(packaging) + u" ... [Tab] = Zoeken / Selecteren ... "_s
                                   + u"[Enter] op Leeg = Hele Regel Wissen"_s);
    if (PackagingTableDefined()) {
        AddColumnButtons({lf::kPackaging}, {u"Zoeken / Selecteer"_s}, u"S"_s);
    }
    return true;
}

void TPrdBlTbl::SetSaveQuestion()
{
    SaveQuestion = u"Wijzigingen in Product Belading "_s + KeyValues().Get(1).trimmed();
}

// A field whose column is not below ShownColumns reads as empty text, and SetCellOfField ignores a
// write to it. Callers can therefore name fields without knowing which of them are shown.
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
    // Each case below either rewrites the cell in its stored form or sets valid to false; the
    // refusal itself is handled once, after the switch.
    const int field = ColumnField.Get(column);
    const QString text = GetCell(column, row);
    const QString trimmed = text.trimmed();
    bool valid = true;
    switch (field) {
    case lf::kPackaging:
        // An emptied packaging code empties the shown cells of the row, as the column's hint
        // promises.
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
            // A sort number is filled with zeros to the width of the column: in a column of 3
            // characters "7" becomes "007". Texts of equal length then compare in the same order
            // as their numbers.
            valid = StartsLikeNumber(trimmed);
            if (valid) {
                SetCell(column, row, PadLeft(trimmed, std::uint16_t(ColumnWidth(column)), QLatin1Char('0')));
            }
        }
        break;
    case lf::kTrolleyDefault:
        // The default "N" is filled in only beside a packaging code, so passing through an empty
        // row leaves it empty.
        if (trimmed.isEmpty() && !CellOfField(lf::kPackaging, row).trimmed().isEmpty()) {
            SetCell(column, row, u"N"_s);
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
                // Zero is kept as an empty cell, so a typed "0" disappears; other values are
                // written without decimals at the width of the column.
                SetCell(column, row,
                        value == 0 ? QString() : FormatFixed(value, ColumnWidth(column), 0));
            }
        }
        break;
    default:
        break;
    }
    // A refusal returns before the base class is called, with the next cell set to this one so
    // that the cursor stays.
    if (!valid) {
        nextColumn = column;
        nextRow = row;
        return false;
    }
    TDetailTblCtrl::CellExit(column, row, mode, nextColumn, nextRow);
    // This is the last column, so the cursor goes on to the first column of the next row, whatever
    // the base class chose.
    if (field == lf::kLayersPerCartTrolley) {
        nextColumn = 0;
        nextRow = row + 1;
    }
    return true;
}

bool TPrdBlTbl::CellSearch(int column, int row, int mode)
{
    if (ColumnField.Get(column) != lf::kPackaging || !PackagingTableDefined()) {
        return false;
    }
    if (mode == 1) {
        // A refused code: straight to the packaging search with what was
        // typed.
        return OpenPackagingSearch(column, row);
    }
    if (!m_menu) {
        return false;
    }
    // The menu's actions run after this method has returned, so the column is kept for them in a
    // member.
    m_menuColumn = column;
    QPoint point;
    // The menu opens at the right edge of the open editor, or of the cell's label when there is no
    // editor.
    if (MutItem *editor = ActiveEditor(); editor != nullptr) {
        point = editor->mapToGlobal(QPoint(editor->width(), 0));
    } else if (TTblLabel *cell = Label(column, row); cell != nullptr) {
        point = cell->mapToGlobal(QPoint(cell->width(), 0));
    }
    m_menu->setActiveAction(m_menu->actions().value(0));
    m_menu->popup(point);
    return true;
}

bool TPrdBlTbl::OpenPackagingSearch(int column, int row)
{
    const QString text = GetCell(column, row).trimmed();
    TBrowseSearchArguments arguments;
    arguments.returnField = 1;
    // An empty text or one that starts like a number searches on index 1, other text on index 2:
    // "12" goes to the first, "doos" to the second.
    arguments.indexNr = text.isEmpty() || StartsLikeNumber(text) ? 1 : 2;
    QPoint point;
    if (Parent) {
        point = Parent->mapToGlobal(QPoint(0, 0));
    }
    return OpenRecordSearch(TableIdFUST, point, arguments, text, column);
}

bool TPrdBlTbl::OpenLoadSelection(int column, int row)
{
    // The selector gets a plain pointer to the selection and works with it after this method has
    // returned, so the member has to keep it alive; InsertChosenLoads lets it go. An earlier
    // selection is dropped before the new one is made.
    m_loadSelection.reset();
    bool made = false;
    auto selection = std::make_unique<TRcSlTb>(Venster.data(), made, TableIdFUSTBEL);
    // The constructor reports through made whether it succeeded. On false the member stays empty
    // and the caller gives the cell back.
    if (!made) {
        return false;
    }
    m_loadSelection = std::move(selection);
    TTblLabel *cell = Label(column, row);
    const QPoint point = cell != nullptr ? cell->mapToGlobal(QPoint(0, cell->height())) : QPoint();
    TBrowseSearchArguments arguments;
    arguments.returnField = 1;
    arguments.indexNr = 1;
    arguments.switches = {0, 0, 1, 0, 0};
    return OpenRecordSelector(TableIdFUSTBEL, point, m_loadSelection.get(), arguments,
                              GetCell(column, row).trimmed(), kLoadSelectionTag);
}

void TPrdBlTbl::InsertChosenLoads(TDbfTb *selection)
{
    // The chosen loads in the order they were chosen (the selection's second
    // index); each key is read back from the packaging loads.
    std::vector<TFustLoadRow> chosen;
    products_internal::TTableUse loads(Venster.data(), BrowseTables().GetTable(TableIdFUSTBEL), TableIdFUSTBEL);
    if (selection != nullptr && loads) {
        TIndexScope order(*selection, 2);
        TIndexScope loadIndex(*loads.Table(), 1);
        for (selection->First(); !selection->Eof(); selection->Next()) {
            const QString key[3] = {selection->GetFieldPadded(1), selection->GetFieldPadded(2),
                                    selection->GetFieldPadded(3)};
            // A selection record with three blank key parts is passed over, and so is a key that
            // the packaging loads no longer hold.
            if (key[0].trimmed().isEmpty() && key[1].trimmed().isEmpty() && key[2].trimmed().isEmpty()) {
                continue;
            }
            if (!loads->FindKeyFields(key, TKeyFields{3, 1, 2, 3})) {
                continue;
            }
            TFustLoadRow row;
            for (int f = 1; f <= fust_load_fields::kFieldCount; ++f) {
                row.fields[std::size_t(f)] = loads->GetFieldPadded(f);
            }
            chosen.push_back(row);
        }
    }
    // The loads have been copied into chosen by now, so the selection can be released before the
    // grid changes.
    m_loadSelection.reset();
    if (chosen.empty()) {
        EnterCell();
        return;
    }
    // The cell is left before rows are inserted at its place and entered again afterwards, so that
    // no editor stays open on a row that has moved.
    LeaveCell();
    // Inserted from the last to the first at the same row, so that they
    // stand in the order chosen.
    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) {
        // With A and B chosen at row 4, B is inserted at row 4 first, and then A at row 4 moves B
        // down to row 5.
        InsertRowAt(CurrentRow);
        for (int f = 1; f <= fust_load_fields::kFieldCount; ++f) {
            // Load fields 1 to 3 go to product load fields 2 to 4, and those from 4 on move up by
            // two, so 4 goes to 6. Field 5 has no counterpart in the load and gets nothing from
            // this loop.
            SetCellOfField(f <= 3 ? f + 1 : f + 2, CurrentRow, it->fields[std::size_t(f)]);
        }
        SetCellOfField(lf::kTrolleyDefault, CurrentRow, u"N"_s);
    }
    Modified = true;
    EnterCell();
}

void TPrdBlTbl::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                              const QString &fieldText)
{
    // This test has to come first, because the selection's tag is not a column number and must not
    // be looked up in ColumnField.
    if (tag == kLoadSelectionTag) {
        InsertChosenLoads(table);
        return;
    }
    if (ColumnField.Get(tag) != lf::kPackaging) {
        TDetailTblCtrl::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    SetCell(tag, CurrentRow, keyText);
    Modified = true;
    int nextColumn = tag;
    int nextRow = CurrentRow;
    // The chosen code is checked and aligned like a typed and entered one; the next cell that
    // comes back is not used.
    CellExit(tag, CurrentRow, 1, nextColumn, nextRow);
}

bool TPrdBlTbl::LoadRows()
{
    // The framework's load takes the lock item "PRODBEL:" + product and
    // shows the rows; the save deletes the loaded keys it does not write.
    const bool loaded = TDetailTblCtrl::LoadRows();
    // The keys are cleared even after a failed load, so that those of an earlier product can never
    // be taken for rows to delete.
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
    // Without a product number there is no key to store rows under, so the save counts as done.
    if (product.trimmed().isEmpty()) {
        Modified = false;
        return true;
    }
    std::vector<TProductLoadRow> rows;
    // The rows that are not fetched yet have to come into the list first, since a stored key
    // without a row here is deleted by the save.
    FetchAllRows();
    const int scratch = ScratchRow();
    for (int n = 1; n <= ListRowCount(); ++n) {
        ReadRow(n, scratch);
        TProductLoadRow row;
        for (int field : kProductLoadWindowColumns) {
            // The row is indexed by field number and not by column, so the order of the columns
            // can change without touching the save.
            row.fields[std::size_t(field)] = GetCell(FieldColumn.Get(field), scratch);
        }
        rows.push_back(row);
    }
    GridRow(scratch)->Clear();
    // After a failure the message is shown and the grid is not loaded again, so the user's entries
    // stay on the screen and Modified is not reset here.
    if (!SaveProductLoadRows(Venster.data(), BrowseTables().GetTable(TableIdPRODBEL), product, rows,
                             m_loadedKeys)) {
        ShowGlyphMessage(3, u"Gegevens konden niet bewaard worden"_s,
                         QStringList{u"Product Belading "_s + product.trimmed()}, 0);
        return false;
    }
    // Shown again as stored, with the one default per cart family.
    LoadRows();
    return true;
}

void TPrdBlTbl::DeleteAll()
{
    const QString product = KeyValues().Get(1);
    // The stored loads are deleted only for a filled product number; the grid is emptied in either
    // case.
    if (!product.trimmed().isEmpty()) {
        DeleteProductLoads(BrowseTables().GetTable(TableIdPRODBEL), product);
    }
    Reset();
}
