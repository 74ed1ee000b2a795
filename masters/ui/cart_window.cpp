/*
 * Edits the cart stock of the current company, one cart type at a time. TKarMut checks the type
 * against a choice list in KEUZE and loads its record; the embedded TKarVrdTbl then locks that
 * type and reads its rows through TCartStock. LoadRows feeds the rows to the grid one by one, and
 * SaveAll gathers them from the grid again and hands them to the same TCartStock, which knows what
 * was loaded. The lock lasts until the next load or the end of the grid. A refused lock shows in
 * Loaded(), and TKarMut then empties its fields.
 */
#include "masters/ui/cart_window.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "masters/company_locations.h"
#include "windows/browse_row_store.h"
#include "windows/ui/browse_row_store.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"

#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Locks are released by this prefix and not by cart type, so the release need not know which type
// was loaded.
const char *const kLockPrefix = "KARVRD:";
constexpr int kFigureCount = 6;
// Hidden key columns after the location and the six figures.
constexpr int kTypeColumn = 7;
// The figures take columns 1 to 6, the type 7 and the company 8. This order must match the field
// list in DefineColumns.
constexpr int kCompanyColumn = 8;

// A table that is already open is used as it stands; opening is tried only when it is missing.
bool OpenIfNeeded(QWidget *window, TDbList &tables, int tableId)
{
    return tables.GetTable(tableId) != nullptr || OpenDbfTbls(window, { TTableSpec(tableId) }, false, tables);
}

QString CartTypeList() { return QString::fromLatin1(kCartTypeList); }

} // namespace

// ---- the stock grid ----

TKarVrdTbl::TKarVrdTbl(const TTblCtrlArgs &args, int &rightEdge)
    : TTblCtrl(args)
{
    // Each step runs only when the one before it succeeded. A failure at any point leaves the grid
    // marked as not shown, since a constructor cannot return a result.
    bool ok = OpenIfNeeded(Venster.data(), BrowseTables(), TableIdKARVRD)
        && OpenIfNeeded(Venster.data(), BrowseTables(), TableIdBEDRFLOC);
    ok = ok && Initialise(TableIdKARVRD, args.colourScheme, args.keyValues, 10, args.ownerField, args.kindWord);
    ok = ok && DefineColumns() && ShowInParent(rightEdge);
    if (!ok) {
        Shown = false;
    }
}

TKarVrdTbl::~TKarVrdTbl()
{
    // Without this release the cart type would stay locked after the grid is gone. Window 0 means
    // there is no lock to give back.
    if (LockWindowId() != 0) {
        LockTableItem(LockWindowId(), QString::fromUtf8(kLockPrefix), kLockReleasePrefix, false);
    }
}

// Read from the key values at each call, so it can differ from m_loadedType, the type whose rows
// were last loaded. SaveAll compares the two for that reason.
QString TKarVrdTbl::CartType() const { return KeyValues().Get(2); }

bool TKarVrdTbl::DefineColumns()
{
    // Fields 1 and 2 stand last, beyond the seven shown columns, so every row carries its type and
    // company unseen.
    ColumnCount = SetColumnFields({ 3, 4, 5, 6, 7, 8, 9, 1, 2 });
    ShownColumns = 7;
    FixedColumns = 0;
    TStrList descriptions, pictures;
    if (!InitTblArrays(TableIdKARVRD, descriptions, pictures)) {
        return false;
    }
    AddColumnButtons({ 3 }, { u"Zoeken"_s }, u"Z"_s);
    ColumnHints.Put(kLocationColumn,
        ColumnCaptions.Get(kLocationColumn) + u" ... "_s + u"[Tab] = Zoeken"_s + u" ... "_s
            + u"[Enter] op Leeg = Hele Regel Wissen"_s);
    return true;
}

void TKarVrdTbl::SetSaveQuestion()
{
    const QString question = u"Wijzigingen in Kar-Voorraad "_s + TrimRightSpaces(CartType());
    SaveQuestion = question.left(120);
}

// The order matters: the old lock is released, the old rows are dropped, the new lock is asked
// for, and the rows are read only once it is held. A blank cart type counts as loaded with no
// rows. A refused lock leaves m_loaded false, which TKarMut::LoadRecord tests.
bool TKarVrdTbl::LoadRows()
{
    if (LockWindowId() != 0) {
        LockTableItem(LockWindowId(), QString::fromUtf8(kLockPrefix), kLockReleasePrefix, false);
    }
    SetSaveQuestion();
    Reset();
    m_rows.reset();
    m_loadedType.clear();
    m_loaded = true;
    if (IsBlank(CartType())) {
        return true;
    }
    if (!LockItem(CartStockLockItem(CartType()))) {
        m_loaded = false;
        return false;
    }
    m_rows = std::make_unique<TCartStock>(CartType(), CurrentCompanyNumber);
    auto rows = std::make_shared<std::vector<TCartStockRow>>(m_rows->Load(BrowseTables().GetTable(TableIdKARVRD)));
    m_loadedType = CartType();
    if (BufferFiles) {
        auto next = std::make_shared<std::size_t>(0);
        const QString type = CartType();
        const QString company = CurrentCompanyNumber;
        // The source can be called after this method has returned, so it shares ownership of the
        // rows and the position and holds its own copies of type and company. Each call delivers
        // one row; with three rows the fourth call returns false, which ends the list.
        BufferFiles->SetLowerSource([rows, next, type, company](TTblTmpFiles &files) {
            if (*next >= rows->size()) {
                return false;
            }
            const TCartStockRow &row = (*rows)[(*next)++];
            files.ClearBuffer();
            files.SetBufferColumn(kLocationColumn, row.Location);
            for (int k = 0; k < kFigureCount; ++k) {
                files.SetBufferColumn(1 + k, row.Figures[std::size_t(k)]);
            }
            files.SetBufferColumn(kTypeColumn, type);
            files.SetBufferColumn(kCompanyColumn, company);
            return true;
        });
    }
    FillVisibleRows();
    return true;
}

bool TKarVrdTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    // The base class sets the usual next cell first; the checks below overrule it only when the
    // location is refused.
    TTblCtrl::CellExit(column, row, mode, nextColumn, nextRow);
    if (column != kLocationColumn) {
        return true;
    }
    const QString typed = GetCell(column, row);
    if (IsBlank(typed)) {
        // Only mode 1 wipes the row. Leaving an empty location in another way keeps the figures.
        if (mode == 1) {
            // Enter on an empty location takes the whole row out.
            for (int c = 0; c < ShownColumns; ++c) {
                SetCell(c, row, QString());
            }
        }
        return true;
    }
    // Location numbers stand right-aligned in BEDRFLOC.
    TDbfTb *locations = BrowseTables().GetTable(TableIdBEDRFLOC);
    const int width = locations != nullptr ? locations->FieldSize(2) : 5;
    // With width 5, "7" is looked up as four blanks and a 7. The nearest location may differ from
    // what was typed, and an empty result means that none was found.
    const QString location = GetNearestCompanyLocation(
        locations, CurrentCompanyNumber, typed.trimmed().rightJustified(width, QLatin1Char(' '), true));
    if (location.isEmpty()) {
        // Pointing the next cell at this one keeps the cursor here until the location is valid or
        // empty.
        nextColumn = column;
        nextRow = row;
        return false;
    }
    // The cell gets the form in which KARVRD keeps a location, not the aligned text used for the
    // lookup.
    SetCell(column, row, StoredCartStockLocation(BrowseTables().GetTable(TableIdKARVRD), location));
    return true;
}

bool TKarVrdTbl::CellSearch(int column, int row, int)
{
    if (column != kLocationColumn) {
        return false;
    }
    TTblLabel *label = Label(column, row);
    const QPoint point = label != nullptr ? label->mapToGlobal(QPoint(0, label->height())) : QPoint();
    // The filter on the current company keeps locations of other companies out of the list.
    return OpenFilteredRecordSearch(TableIdBEDRFLOC, point, TBrowseSearchArguments { 3, 1, {} },
        GetCell(column, row).trimmed(), column, CurrentCompanyNumber, 1);
}

void TKarVrdTbl::ReceiveChoice(
    QObject *sender, TDbfTb *table, int tag, const QString &keyText, const QString &fieldText)
{
    if (table != nullptr && tag == kLocationColumn) {
        // The location is field 2 of the chosen record, so that is passed on in place of the key
        // text.
        TTblCtrl::ReceiveChoice(sender, table, tag, table->GetFieldPadded(2), fieldText);
        int nextColumn = tag + 1, nextRow = CurrentRow;
        // Mode 2 runs the location check without the row wiping that mode 1 does on an empty cell.
        // The next cell it works out is not used.
        CellExit(tag, CurrentRow, 2, nextColumn, nextRow);
        Modified = true;
        return;
    }
    TTblCtrl::ReceiveChoice(sender, table, tag, keyText, fieldText);
}

bool TKarVrdTbl::SaveAll()
{
    // Without a cart type there is nothing the rows could belong to, so this counts as saved.
    if (IsBlank(CartType())) {
        Modified = false;
        return true;
    }
    // Rows loaded for another cart type are no deletions of this one.
    if (!m_rows || m_loadedType != CartType()) {
        // A new TCartStock has loaded nothing, so it has no earlier rows that could seem to be
        // missing from the grid.
        m_rows = std::make_unique<TCartStock>(CartType(), CurrentCompanyNumber);
    }
    std::vector<TCartStockRow> rows;
    // The grid takes its rows from the source bit by bit. Rows not yet fetched would be absent
    // from the list below and could pass for deleted ones.
    FetchAllRows();
    const int scratch = ScratchRow();
    for (int n = 1; n <= ListRowCount(); ++n) {
        // Each row is read into a scratch row, so the visible cells stay untouched. List rows
        // count from 1.
        ReadRow(n, scratch);
        TCartStockRow row;
        row.Location = GetCell(kLocationColumn, scratch);
        for (int k = 0; k < kFigureCount; ++k) {
            row.Figures[std::size_t(k)] = GetCell(1 + k, scratch);
        }
        rows.push_back(row);
    }
    GridRow(scratch)->Clear();
    try {
        // On a false result or an exception Modified is left as it was, so the changes still count
        // as unsaved.
        if (!m_rows->Save(BrowseTables().GetTable(TableIdKARVRD), rows)) {
            return false;
        }
    } catch (const std::exception &error) {
        ShowGlyphMessage(3, u"Kar-voorraad kon niet bewaard worden"_s, QStringList { QString::fromUtf8(error.what()) }, 0);
        return false;
    }
    m_loadedType = CartType();
    Modified = false;
    return true;
}

void TKarVrdTbl::DeleteAll()
{
    // The cart types are not deleted here, so neither is their stock.
    Reset();
}

// ---- the cart window ----

TKarMut::TKarMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
    const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TAlgMut(owner)
{
    if (!Build(maker, top, left, tableId, openMode, caption, keyValues, kindWord, std::move(onChosen))) {
        Venster->close();
    }
}

bool TKarMut::Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
    const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
{
    if (!OpenTables({ TTableSpec(TableIdKEUZE), TTableSpec(TableIdKARVRD), TTableSpec(TableIdBEDRFLOC) })
        || Tables().GetTable(TableIdKEUZE) == nullptr) {
        return false;
    }
    SetMainFields({ 2 });
    // When KEUZE has too few fields the window works without the stock tab, and the code that uses
    // the tab allows for a null grid.
    if (Tables().GetTable(TableIdKEUZE)->FieldCount() >= kStockTabField) {
        AddTableTab(u"Voorraad"_s, kStockTabField, TblCtrlClass<TKarVrdTbl>(), 10);
    }
    if (!Initialise(maker, tableId, openMode, caption, kindWord, std::move(onChosen), true)) {
        return false;
    }
    // The cart types are entries of the choice list, kept there.
    SetMayDelete(false);
    SetDescriptionWidth(2, 30);
    if (!LayoutFields(top, left)) {
        return false;
    }
    // Field 1 is the same for every cart type and is not among the main fields, so the code fills
    // it before a key or record needs it.
    SetFieldText(1, CartTypeList());
    if (openMode != 0 && !keyValues.isEmpty()) {
        Venster->setWindowTitle(MakeCaption(tableId, kindWord));
        TSltlArr key;
        key[0] = CartTypeList();
        // The code is the last key value, so a list with only the code and one with the choice
        // list in front give the same key.
        key[1] = keyValues.last().leftJustified(Table()->FieldSize(2), QLatin1Char(' '), true);
        if (LocateRecord(key)) {
            LoadRecord(*Table());
        }
    } else {
        AddSearchButtons({ 2 });
    }
    EnterField(CurrentField());
    return true;
}

TKarVrdTbl *TKarMut::StockTable() const { return dynamic_cast<TKarVrdTbl *>(EmbeddedTable(kStockTabField)); }

int TKarMut::FieldExit(int field, int mode)
{
    SetFieldText(1, CartTypeList());
    bool valid = true;
    if (field == 2) {
        const QString text = GetFieldText(2);
        QString description;
        valid = FindCartType(Tables().GetTable(TableIdKEUZE), text, &description);
        if (valid) {
            TSltlArr key;
            key[0] = CartTypeList();
            key[1] = text.leftJustified(Table()->FieldSize(2), QLatin1Char(' '), true);
            // The type must also be found as a record, with the choice list as first key part and
            // the padded code as second.
            valid = Model().LocateRecord(key);
            // The type already shown is not loaded again, so unsaved rows in its grid survive.
            if (valid && (key[0] != Model().CurrentKey()[0] || key[1] != Model().CurrentKey()[1])) {
                LoadRecord(*Table());
            }
            // LoadRecord empties field 2 when the stock is locked elsewhere, and a blank field
            // gets no description.
            if (valid && !IsBlank(GetFieldText(2))) {
                SetFieldDescription(2, description);
            }
        } else {
            SetFieldDescription(2, QString());
        }
    } else if (field == kStockTabField) {
        TTblCtrl *tab = EmbeddedTable(kStockTabField);
        // A missing tab counts as valid; otherwise the current cell must pass the grid's check.
        valid = tab == nullptr || tab->ValidateCurrentCell();
    }
    const int position = Model().PositionOf(field);
    return NextPosition(field, mode, valid, { 2 }, valid ? position + 1 : position);
}

bool TKarMut::FieldSearch(int field, int mode)
{
    if (field != 2) {
        return TAlgMut::FieldSearch(field, mode);
    }
    // Outside mode 0 the window was opened for a given record, so no other type can be picked.
    if (OpenMode() != 0) {
        return false;
    }
    const QPoint point = ValueLabel(field) != nullptr
        ? ValueLabel(field)->mapToGlobal(QPoint(0, ValueLabel(field)->height()))
        : QPoint();
    const QString text = GetFieldText(field).trimmed();
    const quint16 none[5] = { 0, 0, 0, 0, 0 };
    // Numbers and words are searched differently: "12" passes 1 here and "kar" passes 3.
    return OpenFilteredRecordSearch(TableIdKEUZE, point, 2, text, 3, StartsLikeNumber(text) ? 1 : 3, none,
        CartTypeList(), 1);
}

void TKarMut::ReceiveChoice(
    QObject *sender, TDbfTb *table, int tag, const QString &keyText, const QString &fieldText)
{
    if (tag != 2 || !Model().IsField(tag)) {
        TAlgMut::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    // A code of a list comes back with its list in front: the code is field 2.
    SetFieldText(2, table != nullptr ? table->GetFieldPadded(2) : keyText);
    SetFieldDescription(2, TrimRightSpaces(table != nullptr ? table->GetFieldPadded(3) : fieldText));
    // Takes the path of a typed code, so the choice is checked and its stock loaded.
    const int next = FieldExit(2, 1);
    if (Model().IsPosition(next)) {
        EnterField(Model().FieldAt(next));
    }
}

void TKarMut::LoadRecord(TDbfTb &table)
{
    // Must come before the base load, which would replace the fields of the type that has to stay.
    if (m_shownRecord.KeepWhileTabsStay(*this, { kStockTabField })) {
        return;
    }
    TAlgMut::LoadRecord(table);
    if (TKarVrdTbl *stock = StockTable(); stock != nullptr && !stock->Loaded()) {
        // The stock of this cart type is edited on another workstation:
        // nothing of it is shown.
        ClearFields(1, Model().RowCount() - 1);
        SetFieldText(1, CartTypeList());
        // With no current key, entering the same type again counts as a change in FieldExit, so
        // the load and its lock are tried once more.
        Model().ClearCurrentKey();
        return;
    }
    QString description;
    if (FindCartType(Tables().GetTable(TableIdKEUZE), GetFieldText(2), &description)) {
        SetFieldDescription(2, description);
    }
    // A blank type is not remembered, as there would be nothing to return to.
    if (!IsBlank(GetFieldText(2))) {
        m_shownRecord.Remember(*this);
    }
}

bool TKarMut::WriteRecord()
{
    // ClearFields may have emptied field 1, and the record cannot be stored under its key without
    // it.
    SetFieldText(1, CartTypeList());
    if (!Model().WriteRecord()) {
        return false;
    }
    m_shownRecord.Remember(*this);
    // The grid is saved only after the record was written, and its failure makes the whole save
    // report false.
    return EmbeddedTables().SaveAll();
}

void TKarMut::ClearFields(int first, int last)
{
    TAlgMut::ClearFields(first, last);
    // Keeps the remembered type in step with the fields that were just emptied.
    m_shownRecord.FieldsCleared(first);
}

void BindCartWindowClasses()
{
    // The window is created by this name, so the text must equal the class name used in requests.
    BindEditClass(u"TKarMut"_s, [](TAlgChldVen *owner, const TEditClassRequest &r) -> TAlgWrkr * {
        return new TKarMut(owner, r.maker, r.top, r.left, r.tableId, r.openMode, r.caption, r.keyValues, r.kind,
            r.onChosen);
    });
}
