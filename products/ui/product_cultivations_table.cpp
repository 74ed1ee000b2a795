/*
 * Edits one product's cultivation links as grid rows and adds three counts to each row that are
 * looked up in TEELT. LoadRows runs the listed rows through the scratch row, where ShowCultivation
 * adds the counts, and notes the stored keys in m_loadedKeys. A typed code and a code chosen in
 * the search both pass through CellExit, which checks the code and refreshes the row. SaveAll
 * collects the rows through the same scratch row, hands them over together with m_loadedKeys,
 * updates the links of the saved codes and loads again, so that the next save starts from fresh
 * keys.
 */
#include "products/ui/product_cultivations_table.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "products/cultivations.h"
#include "windows/ui/browse_row_store.h"
#include "windows/ui/table_browse_rows.h"

#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// PRDTLT fields.
constexpr int kCode = 2;
constexpr int kRegistration = 3;
constexpr int kSearchFlag = 4;
// The display columns of the planted, stock and sold counts.
constexpr int kFirstCountColumn = 2;
// These captions, the hints and kCultivationCounts run in parallel: item k of each belongs to
// display column kFirstCountColumn + k. For k = 1 that is column 3, "Aant.Vrrd", filled from TEELT
// field 3, so a change of order has to be made in all three lists.
const char *const kCountCaptions[] = {"Aant.Gpl ", "Aant.Vrrd", "Aant.Verk"};
const char *const kCountHints[] = {"Aantal geplant", "Aantal voorraad", "Aantal verkocht"};

// TEELT: the search flag and the planted, stock and sold counts.
constexpr int kCultivationFlag = 25;
constexpr int kCultivationCounts[] = {2, 3, 4};

// Positions the cultivation table on the code; false when it is unknown.
bool FindCultivation(TDbfTb *cultivations, const QString &code)
{
    // A table that is not open counts as an unknown code, so callers can pass the result of
    // GetTable unchecked.
    if (cultivations == nullptr || IsBlank(code)) {
        return false;
    }
    cultivations->SetIndexNr(1);
    // The key takes the full width of the field in capitals: with a field of 6 characters " ab1"
    // becomes "AB1" and three spaces.
    const QString key[1] = {PadRight(code.trimmed().toUpper(), std::uint16_t(cultivations->FieldSize(1)),
                                     QLatin1Char(' '))};
    // The record found is compared with the whole key once more, so a record with another code is
    // never accepted. After true the table stands on the cultivation, and callers read its fields
    // straight away.
    return cultivations->FindKeyFields(key, TKeyFields{1, 1}) && !cultivations->Eof()
           && cultivations->GetFieldPadded(1).toUpper() == key[0];
}

} // namespace

TPrdTltTbl::TPrdTltTbl(const TTblCtrlArgs &args, int &rightEdge) : TTblCtrl(args)
{
    // The table is opened only when it is not open already, and each later step runs only if the
    // ones before it succeeded.
    bool ok = BrowseTables().GetTable(TableIdPRDTLT) != nullptr
              || OpenDbfTbls(Venster.data(), {TTableSpec(TableIdPRDTLT)}, false, BrowseTables());
    ok = ok && Initialise(TableIdPRDTLT, args.colourScheme, args.keyValues, VisibleRowCount(), args.ownerField,
                          args.kindWord);
    if (ok) {
        // The row store has to exist before DefineColumns, which builds the columns through it,
        // and the columns have to exist before the grid is shown.
        m_rows = std::make_unique<TKeyedTableRows>(*this, TableIdPRDTLT);
        ok = DefineColumns() && ShowInParent(rightEdge);
    }
    if (!ok) {
        Shown = false;
    }
}

TPrdTltTbl::~TPrdTltTbl() = default;

bool TPrdTltTbl::DefineColumns()
{
    // The three zeros are display columns without a field, at positions 2 to 4. kFirstCountColumn
    // relies on that position, so a column put in front of them shifts it.
    if (!m_rows->DefineColumns({kCode, kRegistration, 0, 0, 0, kSearchFlag}, 1)) {
        return false;
    }
    for (int k = 0; k < 3; ++k) {
        const int column = kFirstCountColumn + k;
        ColumnCaptions.Put(column, QString::fromUtf8(kCountCaptions[k]));
        ColumnHints.Put(column, QString::fromUtf8(kCountHints[k]));
        SetColumnPicture(column, u"N-"_s);
        Grid.SetColumnEditable(column, false);
        Grid.SetColumnWidth(column, 9);
    }
    const int code = ColumnOf(kCode);
    ColumnHints.Put(code, ColumnHints.Get(code) + u" ... "_s + u"[Tab] = Zoeken"_s + u" ... "_s
                              + u"[Enter] op Leeg = Hele Regel Wissen"_s);
    AddColumnButtons({kCode, kRegistration}, {u"Zoeken"_s, u"Zoeken"_s}, u"ZZ"_s);
    return true;
}

QString TPrdTltTbl::Product() const { return KeyValues().Get(1); }

void TPrdTltTbl::SetSaveQuestion()
{
    const QString product = Product().trimmed();
    SaveQuestion = product.isEmpty() ? u"Wijzigingen"_s : u"Wijzigingen in Teelten van Product "_s + product;
}

QStringList TPrdTltTbl::CountsOfRow(int row)
{
    QStringList counts;
    for (int k = 0; k < 3; ++k) {
        counts.append(GetCell(kFirstCountColumn + k, row).trimmed());
    }
    return counts;
}

// The counts are emptied for an unknown code, while the flag cell keeps its text. FindCultivation
// leaves the table on the record that the fields are read from here.
bool TPrdTltTbl::ShowCultivation(int row)
{
    TDbfTb *cultivations = BrowseTables().GetTable(TableIdTEELT);
    const bool found = FindCultivation(cultivations, GetCell(ColumnOf(kCode), row));
    for (int k = 0; k < 3; ++k) {
        const int column = kFirstCountColumn + k;
        SetCell(column, row,
                found ? FormatFixed(TextToFloat(cultivations->GetFieldPadded(kCultivationCounts[k])),
                                    ColumnWidth(column), 0)
                      : QString());
    }
    if (found) {
        SetCell(ColumnOf(kSearchFlag), row, cultivations->GetFieldPadded(kCultivationFlag));
    }
    return found;
}

bool TPrdTltTbl::LoadRows()
{
    // The question, the grid and the loaded keys are reset before the test for a blank product, so
    // that nothing of the previous product stays behind when there is nothing to load.
    SetSaveQuestion();
    Reset();
    m_loadedKeys.clear();
    if (IsBlank(Product())) {
        return true;
    }
    // No lock: the product window's own record lock keeps a second
    // workstation off this product's links.
    if (!m_rows->Load({Product()}, false)) {
        return false;
    }
    // The loop below goes by ListRowCount, so the rows have to be fetched completely first;
    // otherwise later rows would miss their counts.
    FetchAllRows();
    const int scratch = ScratchRow();
    for (int n = 1; n <= ListRowCount(); ++n) {
        ReadRow(n, scratch);
        ShowCultivation(scratch);
        WriteRow(n, scratch);
    }
    GridRow(scratch)->Clear();
    FillVisibleRows();
    // Filling in the counts is no change by the user, so the grid starts as unmodified.
    Modified = false;
    // The links the save deletes when their rows are gone.
    LoadProductCultivationRows(BrowseTables().GetTable(TableIdPRDTLT), Product(), m_loadedKeys);
    return true;
}

bool TPrdTltTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    const int field = ColumnField.Get(column);
    if (field == kCode) {
        // Emptying the code empties the shown cells of the row, which is how the user removes a
        // link.
        if (IsBlank(GetCell(column, row))) {
            for (int c = 0; c < ShownColumns; ++c) {
                SetCell(c, row, QString());
            }
        } else if (!ShowCultivation(row)) {
            // A refused code keeps the cursor where it is: the next cell is set to this one and
            // the result is false.
            nextColumn = column;
            nextRow = row;
            // An unknown code typed and entered: the cultivation search
            // helps on.
            if (mode == 1) {
                CellSearch(column, row, mode);
            }
            return false;
        }
    }
    TTblCtrl::CellExit(column, row, mode, nextColumn, nextRow);
    // The flag is the last column, so the cursor goes on to the first column of the next row. This
    // follows the base class call so that it has the last word on the next cell.
    if (field == kSearchFlag) {
        nextColumn = 0;
        nextRow = row + 1;
    }
    return true;
}

bool TPrdTltTbl::CellSearch(int column, int row, int)
{
    const int field = ColumnField.Get(column);
    const QString text = GetCell(column, row).trimmed();
    const QPoint point = Parent ? Parent->mapToGlobal(QPoint(0, 0)) : QPoint();
    TBrowseSearchArguments arguments;
    arguments.returnField = 1;
    if (field == kCode && BrowseTables().GetTable(TableIdTEELT) != nullptr) {
        // The column goes along as the tag; ReceiveChoice gets it back and finds the cell to fill
        // by it.
        return OpenRecordSearch(TableIdTEELT, point, arguments, text, column);
    }
    if (field == kRegistration && BrowseTables().GetTable(TableIdREGCD) != nullptr) {
        return OpenRecordSearch(TableIdREGCD, point, arguments, text, column);
    }
    return false;
}

void TPrdTltTbl::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                               const QString &fieldText)
{
    const int field = ColumnField.Get(tag);
    if (field != kCode && field != kRegistration) {
        TTblCtrl::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    SetCell(tag, CurrentRow, table != nullptr ? table->GetFieldPadded(1) : keyText);
    if (field == kCode) {
        // A cultivation chosen from the list goes under the product's own
        // registration code.
        SetCell(ColumnOf(kRegistration), CurrentRow, KeyValues().Get(32));
    }
    Modified = true;
    // The chosen code takes the same path as a typed one, which fills the counts and the flag. The
    // next cell that CellExit works out is not used here.
    int nextColumn = tag;
    int nextRow = CurrentRow;
    CellExit(tag, CurrentRow, 1, nextColumn, nextRow);
}

bool TPrdTltTbl::SaveAll()
{
    if (IsBlank(Product()) || m_rows->Leading().isEmpty()) {
        Modified = false;
        return true;
    }
    std::vector<TProductCultivationRow> rows;
    QStringList codes;
    FetchAllRows();
    const int scratch = ScratchRow();
    for (int n = 1; n <= ListRowCount(); ++n) {
        ReadRow(n, scratch);
        const QString code = GetCell(ColumnOf(kCode), scratch);
        rows.push_back({code, GetCell(ColumnOf(kRegistration), scratch)});
        // Rows without a code do go into rows, but codes holds each code once: rows with A, blank
        // and A give three rows and one code, so the links of A are updated once.
        if (!IsBlank(code) && !codes.contains(code)) {
            codes.append(code);
        }
    }
    GridRow(scratch)->Clear();
    // Each link carries its cultivation's flag as it is stored now.
    TDbfTb *cultivations = BrowseTables().GetTable(TableIdTEELT);
    TDbfTb *links = BrowseTables().GetTable(TableIdPRDTLT);
    SaveProductCultivationRows(links, cultivations, Product(), rows, m_loadedKeys);
    // The other products' links of the cultivations saved get the same
    // flag, so the order lines' search finds them alike.
    for (const QString &code : codes) {
        // A cultivation that is not found gives its links the flag "N".
        UpdateCultivationLinks(this, links, code,
                               FindCultivation(cultivations, code) ? cultivations->GetFieldPadded(kCultivationFlag)
                                                                   : u"N"_s);
    }
    // Shown again as stored.
    LoadRows();
    return true;
}

void TPrdTltTbl::SaveRow(int row, int fieldCount) { m_rows->SaveRow(row, fieldCount); }

void TPrdTltTbl::DeleteAll()
{
    // Without a product number no stored links are touched and only the grid is emptied.
    if (!IsBlank(Product())) {
        DeleteProductCultivations(BrowseTables().GetTable(TableIdPRDTLT), Product());
    }
    Reset();
}
