/*
 * Shows the order registration lines in an editable list and saves the changes made there. The
 * rows come from order_registration::LoadRegistrationRows and pass through CellsOf into text
 * cells; RowOfGrid makes a TRegistrationRow of them again when a cell is left, a lot is split or
 * the list is saved. The grid cells and the buffers behind them therefore hold the working copy,
 * and a value without a column is lost on the way. Rows are addressed by their number in the whole
 * list, with the visible ones found by subtracting UpperCount(). At the end are the functions that
 * open the list or the invoice variant and recompute the payment status of the orders.
 */
#include "orders/ui/delivery_note_registration_window.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "core/ui/qt_interaction.h"
#include "core/ui/window_helpers.h"
#include "orders/cart_routines.h"
#include "orders/order.h"
#include "orders/order_neighbours.h"
#include "orders/order_registration.h"
#include "orders/order_routines.h"
#include "orders/ui/invoice_registration_window.h"
#include "orders/ui/order_header_window.h"
#include "windows/browse_row_store.h"
#include "windows/ui/browse_row_store.h"
#include "windows/ui/busy_workers.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/worker.h"

#include <QKeyEvent>
#include <QPushButton>

#include <array>
#include <exception>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

namespace lf = order_line_fields;
namespace of = order_fields;
using order_registration::TRegistrationRow;
using Tbl = TOrdRRegistrTbl;

// CellsOf writes into an array of this size by column constant, so a new column in TOrdRRegistrTbl
// needs a higher count here, or the write falls outside the array.
constexpr int kColumnCount = 36;
// The sort cells are consecutive columns from kFirstSortColumn: four S values (0 to 3), three P
// values (4 to 6) and two K values (7 and 8). SortCell, the captions and the lot fields in
// DefineColumns rely on this same order.
constexpr int kSortCells = 9;

// The ORDREG field of each column; 0 for the columns filled from elsewhere.
std::vector<int> ColumnFields()
{
    std::vector<int> fields(std::size_t(kColumnCount), 0);
    // Some fields serve two columns: packages, units per package, payment status and line number
    // each have a shown or current column and a second one for the loaded, last or source value.
    // Both are then set up from the same ORDREG field, while their cells are filled separately in
    // CellsOf.
    const std::pair<int, int> placed[] = { { Tbl::kOrderColumn, lf::kOrderNumber },
        { Tbl::kLetterColumn, lf::kLetterNumber }, { Tbl::kVersionColumn, lf::kLetterVersion },
        { Tbl::kStatusColumn, lf::kPaymentStatus }, { Tbl::kDescriptionColumn, lf::kDescription },
        { Tbl::kPackagesColumn, lf::kPackages }, { Tbl::kUnitsColumn, lf::kUnitsPerPackage },
        { Tbl::kTotalColumn, lf::kTotalUnits }, { Tbl::kPriceColumn, lf::kUnitPrice },
        { Tbl::kPackagingColumn, lf::kPackaging }, { Tbl::kQualityColumn, lf::kQuality },
        { Tbl::kCartsColumn, lf::kCarts }, { Tbl::kLayersColumn, lf::kLayers },
        { Tbl::kThirdCountColumn, lf::kThirdCount }, { Tbl::kRemarkColumn, lf::kBuyerRemark },
        { Tbl::kOrderKeyColumn, lf::kOrderKey }, { Tbl::kLineNumberColumn, lf::kLineNumber },
        { Tbl::kProductColumn, lf::kProduct }, { Tbl::kLoadedUnitsColumn, lf::kUnitsPerPackage },
        { Tbl::kLoadedPackagesColumn, lf::kPackages }, { Tbl::kLastStatusColumn, lf::kPaymentStatus },
        { Tbl::kSourceLineColumn, lf::kLineNumber } };
    for (const auto &[column, field] : placed) {
        fields[std::size_t(column)] = field;
    }
    fields.push_back(0); // the placeholder
    return fields;
}

// A sort value as the list shows it: the P values one character, the
// others three.
QString SortCell(int i, const QString &value)
{
    // For index 5 the value "  AB" becomes "A". For index 0 the value "12" becomes "12 " and
    // "1234" is cut to "123". RowOfGrid reads these shortened texts back, so a row taken from the
    // grid no longer has the full sort values.
    const bool pValue = i >= 4 && i <= 6;
    return pValue ? TrimLeftSpaces(value).left(1) : value.leftJustified(3, QLatin1Char(' '), true);
}

// The counterpart of RowOfGrid: the two must name the same columns, since a row goes through both
// on nearly each edit. CellExit also compares two results of this function to see whether a row
// changed, so a member left out here would change unnoticed.
std::array<QString, kColumnCount> CellsOf(const TRegistrationRow &row)
{
    std::array<QString, kColumnCount> cells;
    cells[Tbl::kOrderColumn] = row.orderNumber;
    cells[Tbl::kAuctionColumn] = row.auction;
    cells[Tbl::kSalesMethodColumn] = row.salesMethod;
    cells[Tbl::kDateColumn] = row.auctionDate;
    cells[Tbl::kLetterColumn] = row.letterNumber;
    cells[Tbl::kVersionColumn] = row.letterVersion;
    cells[Tbl::kStatusColumn] = row.paymentStatus;
    cells[Tbl::kDescriptionColumn] = row.description;
    // value(i) gives an empty text when the row has fewer than nine sort values, so a short list
    // leaves blank cells instead of reading past its end.
    for (int i = 0; i < kSortCells; ++i) {
        cells[std::size_t(Tbl::kFirstSortColumn + i)] = SortCell(i, row.sortValues.value(i));
    }
    cells[Tbl::kPackagesColumn] = row.packages;
    cells[Tbl::kUnitsColumn] = row.unitsPerPackage;
    cells[Tbl::kTotalColumn] = row.totalUnits;
    cells[Tbl::kPriceColumn] = row.unitPrice;
    cells[Tbl::kPackagingColumn] = row.packaging;
    cells[Tbl::kQualityColumn] = row.quality;
    cells[Tbl::kCartsColumn] = row.carts;
    cells[Tbl::kLayersColumn] = row.layers;
    cells[Tbl::kThirdCountColumn] = row.thirdCount;
    cells[Tbl::kRemarkColumn] = row.buyerRemark;
    cells[Tbl::kMarkColumn] = row.mark;
    cells[Tbl::kOrderKeyColumn] = row.orderKey;
    cells[Tbl::kLineNumberColumn] = row.lineNumber;
    cells[Tbl::kProductColumn] = row.product;
    cells[Tbl::kLoadedUnitsColumn] = row.loadedUnitsPerPackage;
    cells[Tbl::kLoadedPackagesColumn] = row.loadedPackages;
    cells[Tbl::kLastStatusColumn] = row.lastStatus;
    cells[Tbl::kSortCodesColumn] = row.sortCodes.join(QLatin1Char(','));
    cells[Tbl::kSourceLineColumn] = row.sourceLineNumber;
    return cells;
}

} // namespace

TOrdRRegistrTbl::TOrdRRegistrTbl(TAlgChldVen *owner, QWidget *maker, const QStringList &answers,
    quint16 kindWord, const QString &caption, int left, int top, TBrowseChosen onChosen)
    : TAlgTbl(owner)
    , m_answers(answers)
{
    // The steps run in this order and stop at the first that fails: the tables must be open before
    // DefineColumns asks them for field widths, and the columns must exist before rows are loaded.
    // Any failure, including one in LoadRows further on, ends in the same block that closes the
    // tables and the window.
    bool ok = OpenTables({ TTableSpec(TableIdORDREG), TTableSpec(TableIdDAGPTY), TTableSpec(TableIdORDER),
                  TTableSpec(TableIdORDSORT), TTableSpec(TableIdPROD), TTableSpec(TableIdVBNSCD),
                  TTableSpec(TableIdFUST), TTableSpec(TableIdKARBEL) })
        && Initialise(maker, TableIdORDREG, std::move(onChosen), answers, 16, 0, kindWord, caption, 0)
        && DefineColumns() && ShowWindow(top, left);
    if (ok && SaveButton() != nullptr && ButtonBar() != nullptr) {
        // "&Splits partij" directly after "Bewaar"; the list deletes
        // nothing, so the navigation keeps its place right of it.
        int x = SaveButton()->geometry().right() + 1;
        // The button is two and a half times as wide as "Bewaar": a save button of 80 pixels gives
        // one of 200. QRect::right() is the last pixel inside the rectangle, so the 1 added to it
        // above gives the first free pixel.
        m_splitButton = AddButton(Venster.data(), ButtonBar(), u"&Splits partij"_s,
            int(std::lround(SaveButton()->width() * 2.5)), SaveButton()->height(), x);
        m_splitButton->setObjectName(u"SplitsPartij"_s);
        m_splitButton->show();
        // Without the right to delete, the delete button is given the place of the split button,
        // so that a layout measured from the delete button leaves room for the split button.
        // FormResize comes after this because it has to work with the new geometry.
        if (QPushButton *deleteButton = DeleteButton(); deleteButton != nullptr && !MayDelete) {
            deleteButton->setGeometry(m_splitButton->geometry());
        }
        connect(m_splitButton, &QPushButton::clicked, this, [this] { SplitLotClick(); });
        FormResize();
    }
    ok = ok && LoadRows();
    if (!ok) {
        BrowseTables().CloseAll();
        if (Venster) {
            Venster->close();
        }
        return;
    }
    // From here the rows are loaded; the cursor starts in the letter number of the first visible
    // row, the column to which CellExit also returns for each next row.
    FillVisibleRows();
    CurrentColumn = kLetterColumn;
    CurrentRow = 1;
    EnterCell();
}

// One hook is shared by all windows of this class. It is returned by reference so that other code
// can install the function that opens the day statements; while it is empty, ShowDayStatements
// shows a message instead.
TOrdRRegistrTbl::TDayStatementWindow &TOrdRRegistrTbl::DayStatementWindowHook()
{
    static TDayStatementWindow hook;
    return hook;
}

bool TOrdRRegistrTbl::DefineColumns()
{
    ColumnCount = SetColumnFields(ColumnFields());
    ShownColumns = kShownColumns;
    FixedColumns = 2;
    TStrList descriptions, pictures;
    if (!InitTblArrays(TableIdORDREG, descriptions, pictures)) {
        return false;
    }
    TDbfTb *orders = BrowseTables().GetTable(TableIdORDER);
    TDbfTb *lots = BrowseTables().GetTable(TableIdDAGPTY);
    // The width comes from the table the value really belongs to, as these columns have no ORDREG
    // field. The fallback applies when the table is not there or has fewer fields than the number
    // asked for.
    const auto widthOf = [](TDbfTb *table, int field, int fallback) {
        return table != nullptr && field <= table->FieldCount() ? table->FieldSize(field) : fallback;
    };
    struct TOwnColumn {
        int column;
        int width;
        const char *caption;
        const char *hint;
    };
    std::vector<TOwnColumn> own = {
        { kAuctionColumn, widthOf(orders, of::kAuctionCentre, 7), "Veiling", "Veiling + Locatie aanduiding" },
        { kSalesMethodColumn, widthOf(orders, of::kSalesMethod, 3), "Vrkw", "Verkoopwijze" },
        { kDateColumn, widthOf(orders, of::kAuctionDate, 8), "Datum", "Veildatum / Verrekendatum" },
        { kMarkColumn, 1, "K", "Kleur" },
        { kSortCodesColumn, 40, "", "" },
    };
    static const char *const kSortCaptions[kSortCells] = { "S1", "S2", "S3", "S4", "P1", "P2", "P3", "K1", "K2" };
    // Runs parallel to kSortCaptions: index 3 is "S4" with lot field 35, index 4 is "P1" with lot
    // field 37. Field 36 is skipped, so the number cannot be computed from the index with one
    // fixed offset.
    static const int kLotFields[kSortCells] = { 32, 33, 34, 35, 37, 38, 39, 40, 41 };
    for (int i = 0; i < kSortCells; ++i) {
        const char *hint = i < 4 ? "Sorteerkenmerk" : i < 7 ? "Pos Keuropmerking" : "Keuropmerking";
        own.push_back({ kFirstSortColumn + i, widthOf(lots, kLotFields[i], 10), kSortCaptions[i], hint });
    }
    for (const TOwnColumn &column : own) {
        Grid.SetColumnWidth(column.column, column.width);
        SetColumnPicture(column.column, u"a-"_s);
        Grid.SetColumnEditable(column.column, false);
        // Columns from kShownColumns on only carry data for the row, such as the sort codes, and
        // need no caption or hint.
        if (column.column < kShownColumns) {
            ColumnCaptions.Put(column.column, QString::fromUtf8(column.caption));
            ColumnHints.Put(column.column, QString::fromUtf8(column.hint));
        }
    }
    for (int column : { kOrderColumn, kDescriptionColumn, kRemarkColumn }) {
        Grid.SetColumnEditable(column, false);
    }
    // The letter number and version follow the right to save, because a user who may not save has
    // no use for changing them.
    for (int column : { kLetterColumn, kVersionColumn }) {
        Grid.SetColumnEditable(column, MaySave);
    }
    for (int column = kShownColumns; column < kColumnCount; ++column) {
        Grid.SetColumnEditable(column, false);
    }
    const std::pair<int, double> factors[] = { { kOrderColumn, 0.8 }, { kAuctionColumn, 0.9 },
        { kDateColumn, 0.9 }, { kDescriptionColumn, 0.7 }, { kFirstSortColumn, 0.9 },
        { kFirstSortColumn + 1, 0.9 }, { kFirstSortColumn + 2, 0.9 }, { kFirstSortColumn + 3, 0.9 },
        { kFirstSortColumn + 4, 1.1 }, { kFirstSortColumn + 5, 1.1 }, { kFirstSortColumn + 6, 1.1 },
        { kFirstSortColumn + 7, 0.9 }, { kFirstSortColumn + 8, 0.9 }, { kPackagesColumn, 0.8 },
        { kUnitsColumn, 1.1 }, { kTotalColumn, 0.8 } };
    for (const auto &[column, factor] : factors) {
        ColumnWidthFactor.Put(column, factor);
    }
    ColumnHints.Put(kStatusColumn,
        FieldDescriptionText(u"ORDREG"_s, lf::kPaymentStatus) + u" ... "_s
            + u"(N of leeg)=Niet betaald   (B)=Betaald   (G)=Goedgekeurd ondanks verschil."_s);
    // The three lists run parallel: field, button hint and button kind, one character per field.
    // The same three columns are the ones CellSearch answers, so a button added here needs a
    // branch there.
    AddColumnButtons({ lf::kOrderNumber, lf::kPackaging, lf::kLetterNumber },
        { u"Selecteer"_s, u"Zoeken"_s, u"Selecteer"_s }, u"SZS"_s);
    return true;
}

bool TOrdRRegistrTbl::LoadRows()
{
    const QCursor previous = SetHourglassCursor();
    ClearBuffers();
    std::vector<TRegistrationRow> rows;
    try {
        order_registration::TRegistrationTables tables;
        tables.orders = BrowseTables().GetTable(TableIdORDER);
        tables.lines = BrowseTables().GetTable(TableIdORDREG);
        tables.sorts = BrowseTables().GetTable(TableIdORDSORT);
        tables.products = BrowseTables().GetTable(TableIdPROD);
        tables.vbnSortCodes = BrowseTables().GetTable(TableIdVBNSCD);
        // Without orders or lines there is nothing to show, so this goes to the handler below,
        // which restores the cursor and reports the failure. The sort, product and sort code
        // tables are handed on without this check.
        if (tables.orders == nullptr || tables.lines == nullptr) {
            throw std::runtime_error("ORDER/ORDREG");
        }
        order_registration::TRegistrationSelection selection;
        const int width = tables.orders->FieldSize(of::kCompany);
        // The company number is padded on the left to the width of its field, so that it compares
        // equal to the stored text: with a width of 3, "7" becomes "  7". With a width of zero it
        // is used as it stands.
        selection.company = width > 0 ? CurrentCompanyNumber.trimmed().rightJustified(width) : CurrentCompanyNumber;
        const TDateTime upTo = TextToDate(m_answers.value(13).trimmed());
        // An empty or unreadable date in answer 13 leaves selection.upTo at its default instead of
        // passing on a date that means nothing.
        if (!IsNoDate(upTo)) {
            selection.upTo = DateTimeToQDate(upTo);
        }
        selection.walk = m_answers.value(42);
        selection.salesMethod = m_answers.value(59);
        rows = order_registration::LoadRegistrationRows(tables, selection);
    } catch (const std::exception &error) {
        RestoreCursor(previous);
        ShowGlyphMessage(3, u"Gegevens konden niet gelezen worden"_s, QStringList { QString::fromUtf8(error.what()) },
            0);
        return false;
    }
    if (BufferFiles) {
        // The source is called after this method has returned, so the rows and the read position
        // live in shared pointers held by the lambda. Each call hands over one row and moves the
        // position on; false tells that the rows have run out. AllRows must therefore fetch
        // everything before it counts.
        auto shared = std::make_shared<std::vector<TRegistrationRow>>(std::move(rows));
        auto next = std::make_shared<std::size_t>(0);
        BufferFiles->SetLowerSource([shared, next](TTblTmpFiles &files) {
            if (*next >= shared->size()) {
                return false;
            }
            const std::array<QString, kColumnCount> cells = CellsOf((*shared)[(*next)++]);
            files.ClearBuffer();
            for (int column = 0; column < kColumnCount; ++column) {
                files.SetBufferColumn(column, cells[std::size_t(column)]);
            }
            return true;
        });
    }
    RestoreCursor(previous);
    Modified = false;
    return true;
}

// ---- rows ----

void TOrdRRegistrTbl::ReadRowInto(const TRegistrationRow &row, int gridRow)
{
    const std::array<QString, kColumnCount> cells = CellsOf(row);
    for (int column = 0; column < kColumnCount; ++column) {
        SetCell(column, gridRow, cells[std::size_t(column)]);
    }
    // Colours are applied to visible rows only. The scratch row that RowAt and WriteLogical use
    // just needs its cells.
    if (gridRow >= 1 && gridRow <= VisibleRows) {
        if (TTblRegel *line = GridRow(gridRow)) {
            RowColours(*line);
            line->ApplyColours();
        }
    }
}

TRegistrationRow TOrdRRegistrTbl::RowOfGrid(int gridRow)
{
    TRegistrationRow row;
    row.orderNumber = GetCell(kOrderColumn, gridRow);
    row.auction = GetCell(kAuctionColumn, gridRow);
    row.salesMethod = GetCell(kSalesMethodColumn, gridRow);
    row.auctionDate = GetCell(kDateColumn, gridRow);
    row.letterNumber = GetCell(kLetterColumn, gridRow);
    row.letterVersion = GetCell(kVersionColumn, gridRow);
    row.paymentStatus = GetCell(kStatusColumn, gridRow);
    row.description = GetCell(kDescriptionColumn, gridRow);
    row.packages = GetCell(kPackagesColumn, gridRow);
    row.unitsPerPackage = GetCell(kUnitsColumn, gridRow);
    row.totalUnits = GetCell(kTotalColumn, gridRow);
    row.unitPrice = GetCell(kPriceColumn, gridRow);
    row.packaging = GetCell(kPackagingColumn, gridRow);
    row.quality = GetCell(kQualityColumn, gridRow);
    row.carts = GetCell(kCartsColumn, gridRow);
    row.layers = GetCell(kLayersColumn, gridRow);
    row.thirdCount = GetCell(kThirdCountColumn, gridRow);
    row.buyerRemark = GetCell(kRemarkColumn, gridRow);
    row.mark = GetCell(kMarkColumn, gridRow);
    row.orderKey = GetCell(kOrderKeyColumn, gridRow);
    row.lineNumber = GetCell(kLineNumberColumn, gridRow);
    row.product = GetCell(kProductColumn, gridRow);
    row.loadedUnitsPerPackage = GetCell(kLoadedUnitsColumn, gridRow);
    row.loadedPackages = GetCell(kLoadedPackagesColumn, gridRow);
    row.lastStatus = GetCell(kLastStatusColumn, gridRow);
    row.sourceLineNumber = GetCell(kSourceLineColumn, gridRow);
    const QString codes = GetCell(kSortCodesColumn, gridRow);
    // Splitting an empty text would give a list with one empty code, so a blank cell is turned
    // into an empty list first.
    row.sortCodes = codes.trimmed().isEmpty() ? QStringList() : codes.split(QLatin1Char(','));
    for (int i = 0; i < kSortCells; ++i) {
        row.sortValues << GetCell(kFirstSortColumn + i, gridRow);
    }
    return row;
}

// Takes a row number in the whole list, counted from 1. With 20 rows above the screen, row 23 is
// visible row 3 and is read straight from the grid, which holds its latest edits; a row off the
// screen is read through the scratch row, which is cleared again afterwards.
TRegistrationRow TOrdRRegistrTbl::RowAt(int n)
{
    const int visible = n - UpperCount();
    if (visible >= 1 && visible <= VisibleRows) {
        return RowOfGrid(visible);
    }
    ReadRow(n, ScratchRow());
    TRegistrationRow row = RowOfGrid(ScratchRow());
    GridRow(ScratchRow())->Clear();
    return row;
}

// The way back for RowAt: a visible row is changed in the grid, another one is built in the
// scratch row and written to its place in the buffers. Modified is left to the caller, as SaveAll
// uses this too and then has nothing new to save.
void TOrdRRegistrTbl::WriteLogical(int n, const TRegistrationRow &row)
{
    const int visible = n - UpperCount();
    if (visible >= 1 && visible <= VisibleRows) {
        ReadRowInto(row, visible);
        return;
    }
    ReadRowInto(row, ScratchRow());
    WriteRow(n, ScratchRow());
    GridRow(ScratchRow())->Clear();
}

std::vector<TRegistrationRow> TOrdRRegistrTbl::AllRows()
{
    // Rows still waiting in the source set by LoadRows are not in the list yet, so they are
    // fetched before the count is taken. In the result, list row n has index n - 1.
    FetchAllRows();
    std::vector<TRegistrationRow> rows;
    const int count = ListRowCount();
    rows.reserve(std::size_t(std::max(count, 0)));
    for (int n = 1; n <= count; ++n) {
        rows.push_back(RowAt(n));
    }
    return rows;
}

// ---- cells ----

bool TOrdRRegistrTbl::CellExit(int column, int row, int, int &nextColumn, int &nextRow)
{
    nextColumn = column + 1;
    nextRow = row;
    CellText = GetCell(column, row);
    const int n = UpperCount() + row;
    TRegistrationRow current = RowOfGrid(row);
    // The row is compared with this snapshot after the checks, because the accept functions may
    // change other cells of the row than the one being left.
    const std::array<QString, kColumnCount> before = CellsOf(current);
    bool accepted = true;
    switch (column) {
    case kUnitsColumn:
        accepted = order_registration::AcceptUnitsPerPackage(current);
        nextColumn = column + 2;
        break;
    case kPackagesColumn: {
        // The split pair of a row is the row above or the row below it.
        std::vector<TRegistrationRow> around;
        const int first = std::max(n - 1, 1);
        const int last = std::min(n + 1, ListRowCount());
        for (int i = first; i <= last; ++i) {
            around.push_back(i == n ? current : RowAt(i));
        }
        // The second argument is the place of the current row within the neighbours: for row 5 the
        // rows 4 to 6 are passed with index 1, for row 1 the rows start at 1 and the index is 0.
        // Neighbours are written back only when accepted and really changed; the current row goes
        // through the comparison further down.
        accepted = order_registration::AcceptPackages(around, n - first);
        if (accepted) {
            for (int i = first; i <= last; ++i) {
                const TRegistrationRow &changed = around[std::size_t(i - first)];
                if (i == n) {
                    current = changed;
                } else if (CellsOf(changed) != CellsOf(RowAt(i))) {
                    WriteLogical(i, changed);
                    Modified = true;
                }
            }
        }
        break;
    }
    case kPriceColumn: accepted = order_registration::AcceptUnitPrice(current); break;
    case kStatusColumn: {
        TDbfTb *lots = BrowseTables().GetTable(TableIdDAGPTY);
        const auto result = order_registration::AcceptPaymentStatus(
            current,
            [lots, lotsExist = OrderNeighbourServices().dayStatementLotsExistIn](const QString &letter) {
                return lots != nullptr && lotsExist && lotsExist(*lots, letter);
            },
            [this] {
                return ShowChoiceWindow(Venster.data(), 2, QString(), order_registration::NoDayStatementsQuestion(),
                           u"Ja"_s, u"Nee"_s, 1, order_registration::NoDayStatementsLines())
                    == kChoiceFirst;
            });
        if (result == order_registration::TStatusExit::Refused) {
            accepted = false;
        } else if (result == order_registration::TStatusExit::NextRow) {
            nextColumn = kLetterColumn;
            nextRow = row + 1;
        }
        break;
    }
    default: break;
    }
    // This comes before the refusal below, so changes an accept function made to the row are shown
    // even when the value is refused and the cursor stays in the cell.
    if (CellsOf(current) != before) {
        ReadRowInto(current, row);
        Modified = true;
    }
    if (!accepted) {
        nextColumn = column;
        return false;
    }
    // From the mark column on there is nothing to enter, so the cursor goes to the letter number
    // of the next row. After the last visible row that gives VisibleRows + 1, which the caller has
    // to deal with, as ReceiveChoice does by clamping.
    if (nextColumn >= kMarkColumn) {
        nextColumn = kLetterColumn;
        nextRow = row + 1;
    }
    return true;
}

bool TOrdRRegistrTbl::CellSearch(int column, int row, int)
{
    if (column == kOrderColumn) {
        OpenOrder(row);
        return true;
    }
    if (column == kLetterColumn) {
        ShowDayStatements(row);
        return true;
    }
    if (column == kPackagingColumn && MaySave) {
        TTblLabel *label = Label(column, row);
        const QPoint point = label != nullptr ? label->mapToGlobal(QPoint(0, label->height())) : QPoint();
        return OpenFilteredRecordSearch(TableIdFUST, point, TBrowseSearchArguments { 0, 2, {} },
            GetCell(column, row).trimmed(), column, u"J"_s, 10);
    }
    return false;
}

// The tag is the column to fill. The chosen key is put in the current row and then goes through
// CellExit, so it meets the same checks as typed text; when refused, the cursor stays where it
// was.
void TOrdRRegistrTbl::ReceiveChoice(QObject *, TDbfTb *, int tag, const QString &keyText, const QString &)
{
    if (tag < 0 || tag >= kShownColumns || CurrentRow < 1 || CurrentRow > VisibleRows) {
        return;
    }
    SetCell(tag, CurrentRow, keyText);
    Modified = true;
    int nextColumn = tag;
    int nextRow = CurrentRow;
    if (CellExit(tag, CurrentRow, 2, nextColumn, nextRow)) {
        CurrentColumn = nextColumn;
        CurrentRow = std::clamp(nextRow, 1, VisibleRows);
    }
    EnterCell();
}

void TOrdRRegistrTbl::RowColours(TTblRegel &row)
{
    TAlgTbl::RowColours(row);
    const TTblCell *first = row.Cells(0);
    const int r = first != nullptr ? first->Row : 0;
    if (r < 1 || r > VisibleRows) {
        return;
    }
    const TTblCell *markCell = row.Cells(kMarkColumn);
    const QString mark = markCell != nullptr ? markCell->GetText().trimmed() : QString();
    // The base class colours the row first and this replaces its text colour. A blank or unknown
    // mark gets the same colour as any mark other than "Z" and "B".
    row.TextColour = mark == QLatin1String("Z") ? TColor(0x000000)
        : mark == QLatin1String("B")            ? TColor(0x000080)
                                                : TColor(0x0000FF);
}

// F1 and F2 do from any cell what CellSearch does from the letter number and order number columns.
// With a modifier held, the keys go to the base class.
bool TOrdRRegistrTbl::EditorKeyDown(QKeyEvent *event)
{
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_F1) {
        ShowDayStatements(CurrentRow);
        return true;
    }
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_F2) {
        OpenOrder(CurrentRow);
        return true;
    }
    return TAlgTbl::EditorKeyDown(event);
}

// ---- the split, the attached windows ----

void TOrdRRegistrTbl::SplitLotClick()
{
    if (!MaySave || CurrentRow < 1 || CurrentRow > VisibleRows) {
        return;
    }
    const int n = UpperCount() + CurrentRow;
    if (IsBlank(RowOfGrid(CurrentRow).letterNumber)) {
        ShowGlyphMessage(2, order_registration::NoLotToSplitText(), QStringList(), 0);
        return;
    }
    const QStringList lines = { u"Wilt u deze partij splitsen in 2 partijen?"_s, QString(),
        u"Dit kan gebruikt worden als een (deel van) de partij is overgeveild."_s,
        u"Geef dan op de nieuwe regel het briefnummer van de over-veil-partij op,"_s,
        u"en corrigeer op beide regels de aantallen."_s };
    if (ShowChoiceWindow(Venster.data(), 2, u"PARTIJ SPLITSEN"_s, u"Wilt u doorgaan met het splitsen van de partij?"_s,
            u"Ja"_s, u"Nee"_s, 2, lines)
        != kChoiceFirst) {
        return;
    }
    // The cell is left before AllRows collects the rows, and each way out from here enters a cell
    // again so that the user can go on typing.
    LeaveCell();
    TDbfTb *table = BrowseTables().GetTable(TableIdORDREG);
    std::vector<TRegistrationRow> rows = AllRows();
    QString message;
    if (table == nullptr || !order_registration::SplitRegistrationRow(*table, rows, n - 1, &message)) {
        ShowGlyphMessage(2, message.isEmpty() ? order_registration::NoLotToSplitText() : message, QStringList(), 0);
        EnterCell();
        return;
    }
    // The split puts the copy directly after the original: for list row 5, index 4 is the original
    // and index 5 the copy. Both are shown anew, as the split may change either one.
    WriteLogical(n, rows[std::size_t(n - 1)]);
    const TRegistrationRow &copy = rows[std::size_t(n)];
    if (CurrentRow < VisibleRows) {
        InsertRowAt(CurrentRow + 1);
        ReadRowInto(copy, CurrentRow + 1);
        ++CurrentRow;
    } else {
        // Below the last visible row: the copy becomes the row just below
        // the screen, and the rows move up one to show it.
        ReadRowInto(copy, ScratchRow());
        BufferFiles->Push(TTblTmpFiles::kLowerFile, *GridRow(ScratchRow()));
        GridRow(ScratchRow())->Clear();
        ScrollRowsDown();
        // After scrolling, the grid rows hold other data, so the colours that depend on the mark
        // are set again. CurrentRow is not raised here: the last visible row now shows the copy.
        for (int r = 1; r <= VisibleRows; ++r) {
            if (TTblRegel *line = GridRow(r)) {
                RowColours(*line);
                line->ApplyColours();
            }
        }
    }
    Modified = true;
    CurrentColumn = kLetterColumn;
    EnterCell();
}

// A null window leaves the present attachment as it is, so an opener that returns nothing does not
// lose the window already attached.
void TOrdRRegistrTbl::Attach(TAlgChldVen *window)
{
    if (window != nullptr) {
        m_attached = window;
    }
}

void TOrdRRegistrTbl::ShowDayStatements(int row)
{
    if (row < 1 || row > VisibleRows) {
        return;
    }
    const TRegistrationRow line = RowOfGrid(row);
    if (IsBlank(line.orderKey)) {
        return;
    }
    const TDayStatementWindow &open = DayStatementWindowHook();
    if (!open) {
        ShowGlyphMessage(2, u"Het bekijken van de dagafschriften is in deze versie nog niet beschikbaar."_s,
            QStringList(), 5);
        return;
    }
    // The earlier attached window is closed first, so that going through the rows does not pile up
    // windows. The new one gets the height of the row's first cell, converted by way of screen
    // coordinates to those of the owner.
    if (m_attached) {
        m_attached->close();
        m_attached = nullptr;
    }
    TTblLabel *label = Label(0, row);
    QWidget *owner = Eignr.data();
    int top = 0;
    if (label != nullptr && owner != nullptr) {
        top = owner->mapFromGlobal(label->mapToGlobal(QPoint(0, 0))).y();
    }
    Attach(open(owner, Venster.data(),
        order_registration::DayStatementAnswers(line.auctionDate, line.letterNumber, line.letterVersion), top));
}

void TOrdRRegistrTbl::OpenOrder(int row)
{
    if (row < 1 || row > VisibleRows) {
        return;
    }
    const QString key = GetCell(kOrderKeyColumn, row);
    if (IsBlank(key)) {
        return;
    }
    TDbfTb *lines = BrowseTables().GetTable(TableIdORDREG);
    // The order key is the company followed by the order number, so the company takes the
    // difference of the two widths: a key of 10 with an order number of 7 gives 3 characters for
    // the company and the rest for the number.
    const int companyWidth = lines != nullptr
        ? lines->FieldSize(lf::kOrderKey) - lines->FieldSize(lf::kOrderNumber)
        : of::kCompanyWidth;
    const QStringList keys = { QString(), key.left(companyWidth), key.mid(companyWidth) };
    Attach(OpenWorkerWindow<TOrdkMut>(Eignr.data(), Venster.data(), 0, 0, int(TableIdORDER), 1,
        Venster ? Venster->windowTitle() : QString(), keys, quint16(3), TOnChosen()));
}

// ---- saving ----

bool TOrdRRegistrTbl::SaveAll()
{
    const QCursor previous = SetHourglassCursor();
    std::vector<TRegistrationRow> rows = AllRows();
    TDbfTb *lines = BrowseTables().GetTable(TableIdORDREG);
    TDbfTb *sorts = BrowseTables().GetTable(TableIdORDSORT);
    TDbfTb *carts = BrowseTables().GetTable(TableIdKARBEL);
    TDbfTb *lots = BrowseTables().GetTable(TableIdDAGPTY);
    order_registration::TRegistrationSaveServices services;
    if (carts != nullptr) {
        // The service receives the line number second, but ReduceCartLoading takes it last, after
        // layers and packages. Swapped texts or numbers would still compile, so keep an eye on the
        // order. Without the KARBEL table the service stays empty.
        services.reduceCartLoading = [this, carts](const QString &orderKey, const QString &lineNumber,
                                         double layers, double packages) {
            ReduceCartLoading(Venster.data(), carts, orderKey, layers, packages, lineNumber);
        };
    }
    // The lambda keeps its own copy of the installed function. The service is set only when both
    // the lot table and that function are present.
    if (const auto &mark = OrderNeighbourServices().markDayStatementLots; lots != nullptr && mark) {
        services.markDayStatementLots = [lots, mark](const QString &letter) { mark(*lots, letter, u"J"_s); };
    }
    QString error;
    const bool saved = lines != nullptr
        && order_registration::SaveRegistrationRows(*lines, sorts, rows, services, &error);
    // The rows take what the save gave them (the new line numbers of split
    // lines), so that a second save finds those lines.
    for (int n = 1; n <= int(rows.size()); ++n) {
        WriteLogical(n, rows[std::size_t(n - 1)]);
    }
    RestoreCursor(previous);
    if (!saved) {
        ShowGlyphMessage(3, u"De orderregistratie kon niet (volledig) bewaard worden"_s,
            error.isEmpty() ? QStringList() : QStringList { error }, 0);
        // The list keeps its changes: they are saved again on the next try.
        return false;
    }
    Modified = false;
    return true;
}

// ---- opening ----

TAlgChldVen *OpenDeliveryNoteLineRegistration(QWidget *owner, QWidget *maker, const QStringList &answers,
    int left, int top, TBrowseChosen onChosen)
{
    return OpenWorkerWindow<TOrdRRegistrTbl>(owner, maker, answers, quint16(1),
        u"Orderregistratie - Aanvoerbriefregels"_s, left, top, std::move(onChosen));
}

// The busy window is put up only over the plain screen interaction. If one is already active, the
// pass runs inside it instead of opening a second; the scope object must live until the
// recomputation has returned.
bool RecomputeOrderPaymentStatusInBusyWindow(QWidget *owner)
{
    // A program with a screen shows the pass in the busy window; the log
    // file and the tests' script keep their own progress display.
    auto *screen = dynamic_cast<TQtInteraction *>(&Interaction());
    if (screen == nullptr || dynamic_cast<TBusyWindowInteraction *>(screen) != nullptr) {
        return RecomputeOrderPaymentStatus(owner);
    }
    TInteractionScope<TBusyWindowInteraction> busy(owner);
    return RecomputeOrderPaymentStatus(owner);
}

TAlgChldVen *OpenOrderRegistration(QWidget *owner, QWidget *maker, const QStringList &answers, int left, int top)
{
    if (answers.value(59).trimmed() == QLatin1String("FAC")) {
        return OpenInvoiceRegistration(owner, maker, answers, left, top, {});
    }
    // The callback may run after the owner has been destroyed; the QPointer is then null, and the
    // recomputation gets a null owner instead of a dangling pointer.
    QPointer<QWidget> guard(owner);
    return OpenDeliveryNoteLineRegistration(owner, maker, answers, left, top,
        [guard](QWidget *, const TStrList &, int mode) {
            if (mode == 1 || mode == 3) {
                RecomputeOrderPaymentStatusInBusyWindow(guard.data());
            }
        });
}
