/*
 * Builds two grids over order lines: one lists the deliveries of a relation for reading, the other
 * lets the user assign order lines to a trip. Both open the tables they lack, declare columns in
 * which field 0 marks a value worked out elsewhere, and load rows that are handed to the grid's
 * buffer one at a time. In the trip grid an order and a position identify a lot; leaving either
 * cell checks it, fills the rest of the row and corrects the running total of cart space. A search
 * choice goes through the same cell check as typed text, and saving passes the complete rows to
 * the trip lots object. The last function offers the deliveries grid and the relation products
 * window to the relation window.
 */
#include "orders/ui/order_line_tabs.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_registry.h"
#include "masters/ui/relation_window.h"
#include "orders/order.h"
#include "orders/order_line_tabs.h"
#include "orders/order_routines.h"
#include "orders/trips.h"
#include "orders/ui/relation_products_window.h"
#include "windows/browse_row_store.h"

#include <QCursor>
#include <QWidget>

#include <memory>

using namespace Qt::StringLiterals;

namespace of = order_fields;
namespace lf = order_line_fields;
namespace tf = trip_fields;

namespace {

// Takes the width from the ORDER definition when that table is open, so a column follows the real
// field size; the fallback serves when the table is absent or inactive.
int OrderWidth(TDbList &tables, int field, int fallback)
{
    TDbfTb *orders = tables.GetTable(TableIdORDER);
    return orders != nullptr && orders->Active() ? orders->FieldSize(field) : fallback;
}

// Opens just those tables that the browse does not hold yet, in one call. With nothing missing it
// answers true without calling the opener, so a table that is already there keeps its state.
bool OpenMissing(TTblCtrl &browse, const std::vector<int> &ids)
{
    std::vector<TTableSpec> missing;
    for (int id : ids) {
        if (browse.BrowseTables().GetTable(id) == nullptr) {
            missing.push_back(TTableSpec(id));
        }
    }
    return missing.empty()
        || OpenDbfTbls(browse.Venster.data(), missing, false, browse.BrowseTables());
}

// Rows given to the grid's lower buffer one by one, as it asks for them.
template <class Row, class Fill>
void FeedRows(TTblTmpFiles &files, std::vector<Row> rows, Fill fill)
{
    // The callback outlives this function, because the buffer asks for rows later as the grid
    // needs them. Rows and position therefore live in shared storage, and copies of the callback
    // advance the same position instead of starting again at the first row.
    auto shared = std::make_shared<std::vector<Row>>(std::move(rows));
    auto next = std::make_shared<std::size_t>(0);
    // Each call delivers one row and returns true; once the position reaches the row count it
    // returns false. With three rows that is three times true, then false. An empty list gives
    // false at the first call.
    files.SetLowerSource([shared, next, fill](TTblTmpFiles &buffer) {
        if (*next >= shared->size()) {
            return false;
        }
        // The buffer is cleared before each fill, since a fill may leave columns unset and these
        // would otherwise show the previous row's values.
        buffer.ClearBuffer();
        fill(buffer, (*shared)[(*next)++]);
        return true;
    });
}

} // namespace

// ---- TRlOrdRTbl ----

namespace {
// Computed columns of the deliveries tab.
constexpr int kEmployeeColumn = 2;
// These numbers are positions in the field list of DefineColumns, counted from 0, where the entry
// is 0. Moving an entry in that list means changing the constant too.
constexpr int kSourceColumn = 3;
constexpr int kInvoiceColumn = 13;
constexpr TColor kMaroon = 0x000080; // red 128, green 0, blue 0
constexpr TColor kBlack = 0;
} // namespace

TRlOrdRTbl::TRlOrdRTbl(const TTblCtrlArgs &args, int &rightEdge)
    : TTblCtrl(args)
{
    // The steps are chained with &&, so the first failure skips the rest: the tables must be open
    // before Initialise, and the columns defined before the grid is shown. A failure does not
    // throw; it leaves Shown false for the creator to test.
    bool ok = OpenMissing(*this, { TableIdORDREG, TableIdORDER, TableIdMEDE });
    ok = ok
        && Initialise(
            TableIdORDREG, args.colourScheme, args.keyValues, 8, args.ownerField, args.kindWord);
    ok = ok && DefineColumns() && ShowInParent(rightEdge);
    if (!ok) {
        Shown = false;
    }
}

TRlOrdRTbl::~TRlOrdRTbl() = default;

bool TRlOrdRTbl::DefineColumns()
{
    // A 0 marks a column without an ORDREG field; LoadRows fills it from the joined row. The
    // invoice, for example, stands at index 13, which is kInvoiceColumn.
    ColumnCount = SetColumnFields({ lf::kOrderNumber, 0, 0, 0, lf::kProductSearchCode,
        lf::kPackages, lf::kUnitsPerPackage, lf::kTotalUnits, lf::kPackaging, lf::kRegistrationCode,
        lf::kUnitPrice, lf::kAmount, lf::kLetterNumber, 0, lf::kRemark1, lf::kRemark2, lf::kRemark3,
        lf::kDescription, 0, 0 });
    // Columns 0 to 16 are visible. The description at index 17 is therefore hidden, but its cell
    // can still be read, and EnterCell uses it for the hint.
    ShownColumns = 17;
    FixedColumns = 2;
    TStrList descriptions, pictures;
    if (!InitTblArrays(TableIdORDREG, descriptions, pictures)) {
        return false;
    }
    TDbList &tables = BrowseTables();
    // Columns without a field of their own get caption, hint and width from this table. If ORDER
    // is not open, the date and time column is 8 + 5 + 1 = 14 wide, the 1 being for the separator.
    const struct {
        int column;
        const char *caption;
        const char *hint;
        int width;
        double factor;
    } computed[] = {
        { kDateTimeColumn, "Datum - Tijd", "Datum - Tijd",
            OrderWidth(tables, of::kAuctionDate, 8) + OrderWidth(tables, of::kAuctionTime, 5) + 1,
            0.8 },
        { kEmployeeColumn, "Medew", "Medw.", OrderWidth(tables, of::kEmployee, 6), 0.8 },
        { kSourceColumn, "Bron", "Bron", OrderWidth(tables, of::kMedium, 3), 0 },
        { kInvoiceColumn, "Factuur", "Fatuurnr.", OrderWidth(tables, of::kInvoiceNumber, 8), 0 },
        { kMarkColumn, "K", "Kleur", 1, 0 },
    };
    for (const auto &c : computed) {
        ColumnCaptions.Put(c.column, QString::fromUtf8(c.caption));
        ColumnHints.Put(c.column, QString::fromUtf8(c.hint));
        Grid.SetColumnWidth(c.column, c.width);
        SetColumnPicture(c.column, u"A"_s);
        // A factor of 0 in the table means that no width factor is set for the column.
        if (c.factor > 0) {
            ColumnWidthFactor.Put(c.column, c.factor);
        }
    }
    for (int field : { lf::kRemark1, lf::kRemark2, lf::kRemark3 }) {
        ColumnWidthFactor.Put(ColumnOf(field), 0.3);
    }
    // The tab is for reading: every column is closed to editing, whatever rights the user has.
    for (int column = 0; column < ColumnCount; ++column) {
        Grid.SetColumnEditable(column, false);
    }
    return true;
}

// Reads the relation from key value 1 and loads its deliveries in one go, then lets the grid draw
// them from the buffer. A blank relation gives an empty tab and still counts as success, as for a
// relation that has not been entered yet.
bool TRlOrdRTbl::LoadRows()
{
    Reset();
    const QString relation = KeyValues().Get(1);
    if (IsBlank(relation) || !BufferFiles) {
        return true;
    }
    TDbList &tables = BrowseTables();
    std::vector<TRelationDeliveryRow> rows
        = LoadRelationDeliveries(tables.GetTable(TableIdORDER), tables.GetTable(TableIdORDREG),
            tables.GetTable(TableIdMEDE), CurrentCompanyNumber, relation);
    // The callback runs later, so it gets its own copies of the column list and the count and does
    // not depend on this object.
    const TIntList columnField = ColumnField;
    const int fieldColumns = ColumnCount - 1;
    FeedRows(*BufferFiles, std::move(rows),
        [columnField, fieldColumns](TTblTmpFiles &files, const TRelationDeliveryRow &row) {
            // Field columns are copied first by field number; those with field 0 are passed over
            // here and set by name below. A new computed column needs its own line there, or it
            // stays empty.
            for (int column = 0; column < fieldColumns; ++column) {
                if (const int field = columnField.Get(column); field > 0) {
                    files.SetBufferColumn(column, row.line.Get(field));
                }
            }
            files.SetBufferColumn(kDateTimeColumn, row.dateTime);
            files.SetBufferColumn(kEmployeeColumn, row.employee);
            files.SetBufferColumn(kSourceColumn, row.source);
            files.SetBufferColumn(kInvoiceColumn, row.invoice);
            files.SetBufferColumn(kMarkColumn, row.mark);
        });
    FillVisibleRows();
    Modified = false;
    return true;
}

// The base class sets the standard colours first; mark Z then makes the text black and B makes it
// maroon. Any other mark leaves the standard colour.
void TRlOrdRTbl::RowColours(TTblRegel &row)
{
    TTblCtrl::RowColours(row);
    const TTblCell *mark = row.Cells(kMarkColumn);
    const QString text = mark != nullptr ? mark->Text().trimmed() : QString();
    // Heading and footer rows carry no mark and keep their colours.
    if (text == QLatin1String("Z")) {
        row.TextColour = kBlack;
    } else if (text == QLatin1String("B")) {
        row.TextColour = kMaroon;
    }
}

// A hint belongs to a column, not to a cell, so the product column's hint is replaced with the
// description of the row being entered. This happens before the base call, so that the base works
// with the new text. Rows below 1 are left out because they hold no product.
void TRlOrdRTbl::EnterCell()
{
    const int column = ColumnOf(lf::kProductSearchCode);
    if (CurrentColumn == column && CurrentRow >= 1) {
        ColumnHints.Put(column, GetCell(ColumnOf(lf::kDescription), CurrentRow));
    }
    TTblCtrl::EnterCell();
}

// ---- TRitOrdRTbl ----

namespace {
constexpr int kDeliveryColumn = 2;
constexpr int kBuyerColumn = 3;
constexpr int kDateColumn = 4;
constexpr int kTimeColumn = 5;
constexpr int kCartColumn = 6;
constexpr int kCartsColumn = 7;
// The two copy columns hold the order and position last accepted in the row. CellExit compares
// against them to tell a real change from merely passing through the cell.
constexpr int kPositionCopyColumn = 9;
constexpr int kOrderCopyColumn = 10;
} // namespace

TRitOrdRTbl::TRitOrdRTbl(const TTblCtrlArgs &args, int &rightEdge)
    : TTblCtrl(args)
{
    // As in the deliveries grid, the first failing step skips the others and leaves Shown false.
    // The lots object is made last, so code that runs during these steps must allow for m_lots
    // being null, as Reset and GetTotalCarts do.
    bool ok = OpenMissing(*this, { TableIdORDREG, TableIdORDER, TableIdRIT });
    ok = ok
        && Initialise(
            TableIdORDREG, args.colourScheme, args.keyValues, 8, args.ownerField, args.kindWord);
    ok = ok && DefineColumns() && ShowInParent(rightEdge);
    m_lots = std::make_unique<TTripLots>(CurrentCompanyNumber, TripDate(), TripNumber());
    if (!ok) {
        Shown = false;
    }
}

TRitOrdRTbl::~TRitOrdRTbl() = default;

QString TRitOrdRTbl::TripDate() const { return KeyValues().Get(tf::kDate).trimmed(); }

QString TRitOrdRTbl::TripNumber() const { return KeyValues().Get(tf::kNumber); }

double TRitOrdRTbl::GetTotalCarts() const { return m_lots ? m_lots->Total() : 0; }

bool TRitOrdRTbl::DefineColumns()
{
    // The column constants must match the positions in this list: the carts field stands at index
    // 7, which is kCartsColumn. Position occurs twice, at index 1 for the user and at index 9 as
    // the copy.
    ColumnCount = SetColumnFields(
        { 0, lf::kPosition, lf::kDelivery, 0, 0, 0, 0, lf::kCarts, 0, lf::kPosition, 0, 0 });
    // Columns 0 to 8 are visible, which keeps the position copy (9) and the order copy (10) out of
    // sight.
    ShownColumns = 9;
    FixedColumns = 5;
    TStrList descriptions, pictures;
    if (!InitTblArrays(TableIdORDREG, descriptions, pictures)) {
        return false;
    }
    TDbList &tables = BrowseTables();
    const struct {
        int column;
        const char *caption;
        const char *hint;
        int width;
        const char *picture;
    } computed[] = {
        { kOrderColumn, "Order", "Order ... [Tab] = Zoeken",
            OrderWidth(tables, of::kOrderNumber, 6), "N" },
        { kBuyerColumn, "Koper", "Koper", OrderWidth(tables, of::kBuyerSearchCode, 10), "A-" },
        { kDateColumn, "Datum", "Aanvoerdatum / Afleverdatum",
            OrderWidth(tables, of::kDeliveryDate, 8), "A-" },
        { kTimeColumn, "Tijd", "Aanvoertijd / Aflevertijd",
            OrderWidth(tables, of::kDeliveryTime, 5), "A-" },
        { kCartColumn, "Kar", "Karsoort", 3, "A-" },
        { kSpaceColumn, "Ruimte", "Ruimte voor karren", 5, "N-" },
        { kOrderCopyColumn, "Order", "Order", OrderWidth(tables, of::kOrderNumber, 6), "a-" },
    };
    for (const auto &c : computed) {
        ColumnCaptions.Put(c.column, QString::fromUtf8(c.caption));
        ColumnHints.Put(c.column, QString::fromUtf8(c.hint));
        Grid.SetColumnWidth(c.column, c.width);
        SetColumnPicture(c.column, QString::fromUtf8(c.picture));
    }
    SetColumnPicture(kPositionCopyColumn, u"a-"_s);
    for (int column = 0; column < ColumnCount; ++column) {
        // The user types just order and position, and that only with the right to save; the other
        // cells follow from these two through CellExit.
        Grid.SetColumnEditable(
            column, MaySave && (column == kOrderColumn || column == kPositionColumn));
    }
    AddColumnButtons({ lf::kPosition }, { u"Zoeken"_s }, u"Z"_s);
    return true;
}

void TRitOrdRTbl::SetSaveQuestion()
{
    SaveQuestion = u"Wijzigingen in Partijen van Rit "_s + TripNumber().trimmed();
}

void TRitOrdRTbl::Reset()
{
    if (m_lots) {
        m_lots->Reset();
    }
    TTblCtrl::Reset();
}

void TRitOrdRTbl::ShowTotal()
{
    SetCell(kSpaceColumn, FooterRow(), FormatFixed(GetTotalCarts(), ColumnWidth(kSpaceColumn), 2));
}

// This is a warning and blocks nothing: the row stays and the trip can still be saved. The limit
// check setting and the maximum are read from the trip's key values at each call.
void TRitOrdRTbl::WarnWhenOverloaded()
{
    if (m_lots->Overloaded(KeyValues().Get(tf::kLimitCheck), KeyValues().Get(tf::kMaximum))) {
        ShowGlyphMessage(2, u"Deze rit is overbeladen"_s, QStringList(), 10);
    }
}

bool TRitOrdRTbl::LoadRows()
{
    SetSaveQuestion();
    Reset();
    // The date and number may differ from those at construction, so the lots object is made anew
    // for the trip now in the key values, and its total starts afresh.
    m_lots = std::make_unique<TTripLots>(CurrentCompanyNumber, TripDate(), TripNumber());
    // A trip without a date has no lots to look up; the empty tab is a valid result, not an error.
    if (IsBlank(TripDate()) || !BufferFiles) {
        return true;
    }
    TDbList &tables = BrowseTables();
    std::vector<TTripLotRow> rows
        = m_lots->Load(tables.GetTable(TableIdORDREG), tables.GetTable(TableIdORDER));
    FeedRows(*BufferFiles, std::move(rows), [](TTblTmpFiles &files, const TTripLotRow &row) {
        files.SetBufferColumn(kOrderColumn, row.order);
        files.SetBufferColumn(kPositionColumn, row.position);
        files.SetBufferColumn(kDeliveryColumn, row.delivery);
        files.SetBufferColumn(kBuyerColumn, row.buyer);
        files.SetBufferColumn(kDateColumn, row.date);
        files.SetBufferColumn(kTimeColumn, row.time);
        files.SetBufferColumn(kCartColumn, row.cartLetter);
        files.SetBufferColumn(kCartsColumn, row.carts);
        files.SetBufferColumn(kSpaceColumn, row.space);
        files.SetBufferColumn(kPositionCopyColumn, row.positionCopy);
        files.SetBufferColumn(kOrderCopyColumn, row.orderCopy);
    });
    FillVisibleRows();
    // The total is shown after Load has run and the rows are drawn. Modified is then reset,
    // because freshly loaded rows are no change by the user, and the overload warning comes last,
    // when the figures are on screen.
    ShowTotal();
    Modified = false;
    WarnWhenOverloaded();
    return true;
}

// Empties the visible cells to the right of the column, and the hidden position copy with them.
// Without the latter, typing the same position under a new order would look unchanged and the row
// would not be filled. The order copy is left alone, as the caller has just set it.
void TRitOrdRTbl::ClearRowAfter(int row, int column)
{
    for (int c = column + 1; c < ShownColumns; ++c) {
        SetCell(c, row, QString());
    }
    SetCell(kPositionCopyColumn, row, QString());
}

// Checks the cell being left. A result of false with the next cell set to the same one keeps the
// user there; true lets the move go on. Order and position are handled here and other columns go
// to the base class.
bool TRitOrdRTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    TDbList &tables = BrowseTables();
    const QString text = GetCell(column, row).trimmed();
    auto stay = [&] {
        nextColumn = column;
        nextRow = row;
        return false;
    };
    if (column == kOrderColumn) {
        if (!text.isEmpty()) {
            TDbfTb *orders = tables.GetTable(TableIdORDER);
            const QString deliveryDate = GetOrderOIVDTM(orders, CurrentCompanyNumber, text);
            QString cartType, buyer, salesMethod, auctionCentre;
            if (!ReadOrderHeaderBasics(orders, CurrentCompanyNumber, text, cartType, buyer,
                    salesMethod, auctionCentre)) {
                return stay();
            }
            // An order may only join a trip of the same date, so the user is held in the cell
            // until the order is changed or emptied. The test runs at every exit, also for an
            // unchanged order.
            if (deliveryDate.trimmed() != TripDate()) {
                ShowGlyphMessage(3,
                    u"De Aanvoerdatum / Afleverdatum van deze order komt niet overeen met de "
                      "Aanvoerdatum / Afleverdatum van de Rit."_s,
                    QStringList(), 10);
                return stay();
            }
            if (text != GetCell(kOrderCopyColumn, row).trimmed()) {
                // A new order makes the old lot invalid, so its space leaves the total first. This
                // must precede ClearRowAfter, which empties the space cell that the amount is read
                // from.
                m_lots->AddToTotal(-TextToFloat(GetCell(kSpaceColumn, row)));
                ShowTotal();
                SetCell(kOrderCopyColumn, row, text);
                ClearRowAfter(row, kOrderColumn);
            }
        }
        TTblCtrl::CellExit(column, row, mode, nextColumn, nextRow);
        return true;
    }
    if (column == kPositionColumn) {
        // Emptying the position removes the lot from the trip's list: its space is taken off the
        // total while the cell still holds it, then the row is cleared. SaveAll passes over such a
        // row.
        if (text.isEmpty()) {
            m_lots->AddToTotal(-TextToFloat(GetCell(kSpaceColumn, row)));
            ShowTotal();
            for (int c = 0; c < ColumnCount - 1; ++c) {
                SetCell(c, row, QString());
            }
            nextColumn = 0;
            nextRow = row + 1;
            return true;
        }
        const QString order = GetCell(kOrderColumn, row).trimmed();
        TDbfTb *lines = tables.GetTable(TableIdORDREG);
        // The trip the line is assigned to at this moment, needed below to notice that it would be
        // taken from another trip.
        const QString currentTrip = m_lots->LineTrip(lines, order, text);
        TTripLotRow lot;
        lot.order = order;
        lot.position = text;
        // Looks up the lot before any cell is touched, so a position that cannot be filled leaves
        // row and total as they were.
        if (!m_lots->FillRow(lot, lines, tables.GetTable(TableIdORDER))) {
            return stay();
        }
        if (text != GetCell(kPositionCopyColumn, row).trimmed()) {
            // A line without a trip, or already in this one, needs no question. For a line in
            // another trip the user must agree.
            if (!currentTrip.isEmpty() && currentTrip != TripNumber().trimmed()) {
                const int answer = ShowChoiceWindow(Venster.data(), 2,
                    u"Geselecteerde regel is al toegewezen aan een rit..."_s, u"Wilt u doorgaan?"_s,
                    u"Nee"_s, u"Ja"_s, 0,
                    { u"Deze orderregel is reeds gekoppeld aan rit: "_s + currentTrip,
                        u"Wilt u deze overzetten naar deze rit?"_s });
                // Answer 2 is the second button, "Ja". Only after that is the other trip locked,
                // since it is about to lose a line; if the lock fails, the user stays in the cell.
                // The number is padded to three places in the lock name, so trip 7 becomes two
                // spaces and a 7.
                if (answer != 2
                    || !LockItem(
                        u"RIT:"_s + TripDate() + PadLeft(currentTrip, 3, QLatin1Char(' ')))) {
                    return stay();
                }
            }
            // Replaces the old space by the new one. With a total of 10.00, an old lot of 2.50 and
            // a new one of 1.75, the total goes to 7.50 and then to 9.25. The old value must be
            // read before the space cell is overwritten below.
            m_lots->AddToTotal(-TextToFloat(GetCell(kSpaceColumn, row)));
            SetCell(kPositionCopyColumn, row, text);
            SetCell(kBuyerColumn, row, lot.buyer);
            SetCell(kDateColumn, row, lot.date);
            SetCell(kTimeColumn, row, lot.time);
            SetCell(kSpaceColumn, row, lot.space);
            SetCell(kCartsColumn, row, lot.carts);
            SetCell(kCartColumn, row, lot.cartLetter);
            SetCell(kDeliveryColumn, row, lot.delivery);
            m_lots->AddToTotal(lot.spaceValue);
            ShowTotal();
            WarnWhenOverloaded();
        }
        nextColumn = 0;
        nextRow = row + 1;
        return true;
    }
    TTblCtrl::CellExit(column, row, mode, nextColumn, nextRow);
    return true;
}

// Opens the search that belongs to the cell and answers whether it opened. Mode 1 empties the cell
// first, so the search does not start from the old text. Without the right to save there is no
// search, as a choice would change the row.
bool TRitOrdRTbl::CellSearch(int column, int row, int mode)
{
    if (!MaySave) {
        return false;
    }
    if (mode == 1) {
        SetCell(column, row, QString());
    }
    const QString text = GetCell(column, row).trimmed();
    const QPoint point = Parent ? Parent->mapToGlobal(QPoint(0, 0)) : QPoint();
    TBrowseSearchArguments arguments;
    arguments.returnField = 2;
    if (column == kOrderColumn) {
        if (text.isEmpty()) {
            // The company's orders from the trip's date on.
            arguments.indexNr = order_indexes::kByDeliveryDate;
            return OpenFilteredRecordSearch(TableIdORDER, point, arguments, TripDate(), column,
                CurrentCompanyNumber, of::kCompany);
        }
        return OpenFilteredRecordSearch(
            TableIdORDER, point, arguments, text, column, CurrentCompanyNumber, of::kCompany);
    }
    if (column == kPositionColumn) {
        // Positions exist within an order, so without an order there is nothing to search. The
        // company and order key limits the list to the lines of that order.
        const QString order = GetCell(kOrderColumn, row).trimmed();
        if (order.isEmpty()) {
            return false;
        }
        arguments.returnField = lf::kPosition;
        arguments.indexNr = order_line_indexes::kByPosition;
        return OpenFilteredRecordSearch(TableIdORDREG, point, arguments, text, column,
            OrderKey(CurrentCompanyNumber, order), lf::kOrderKey);
    }
    return false;
}

// The tag is the column that asked for the search. The value comes from the chosen record when
// there is a table and otherwise from the key text.
void TRitOrdRTbl::ReceiveChoice(
    QObject *sender, TDbfTb *table, int tag, const QString &keyText, const QString &fieldText)
{
    if (tag != kOrderColumn && tag != kPositionColumn) {
        TTblCtrl::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    QString value = keyText;
    if (table != nullptr) {
        value = tag == kOrderColumn ? table->GetFieldPadded(of::kOrderNumber)
                                    : table->GetFieldPadded(lf::kPosition);
    }
    SetCell(tag, CurrentRow, value.trimmed());
    Modified = true;
    int nextColumn = tag;
    int nextRow = CurrentRow;
    // Runs the same checks and filling as for typed text. The proposed next cell is dropped, so
    // the choice itself does not move the user on.
    CellExit(tag, CurrentRow, 2, nextColumn, nextRow);
}

// Collects the rows that have both order and position and gives them to the lots object as one
// list. On an exception the user sees the reason, and Modified stays as it was, so the changes
// still count as unsaved.
bool TRitOrdRTbl::SaveAll()
{
    std::vector<TTripLotRow> rows;
    // Rows reach the grid gradually, so the remaining ones must be fetched first; otherwise the
    // list would lack lots that were never scrolled into view.
    FetchAllRows();
    const int scratch = ScratchRow();
    for (int n = 1; n <= ListRowCount(); ++n) {
        // Each list row is read into the scratch row, where GetCell can reach it without
        // disturbing the visible rows. The scratch row is cleared after the loop.
        ReadRow(n, scratch);
        TTripLotRow row;
        row.order = GetCell(kOrderColumn, scratch).trimmed();
        row.position = GetCell(kPositionColumn, scratch);
        if (!row.order.isEmpty() && !IsBlank(row.position)) {
            rows.push_back(row);
        }
    }
    GridRow(scratch)->Clear();
    try {
        TDbList &tables = BrowseTables();
        m_lots->SaveAll(rows, tables.GetTable(TableIdORDREG), tables.GetTable(TableIdORDER),
            tables.GetTable(TableIdRIT));
    } catch (const std::exception &error) {
        ShowGlyphMessage(3, u"Partijen konden niet bewaard worden"_s,
            QStringList { QString::fromUtf8(error.what()) }, 0);
        return false;
    }
    Modified = false;
    return true;
}

// ---- binding ----

void BindOrderLineTabClasses()
{
    // Setting an empty set hands back the current services, which are completed here and put back
    // by the last line. An early return in between would leave the relation window without any
    // services.
    TRelationWindowServices services = SetRelationWindowServices({});
    // Services that are already filled in are kept, so an earlier binding wins and calling this
    // function again changes nothing.
    if (!services.deliveriesTable) {
        services.deliveriesTable = TblCtrlClass<TRlOrdRTbl>();
    }
    if (!services.openRelationProducts) {
        services.openRelationProducts = [](TRelMut &window, const QString &relation) {
            QStringList header;
            // The header list is indexed by field number, so it needs 26 items, 0 to 25, before
            // item 25 can take the relation.
            for (int i = 0; i <= 25; ++i) {
                header.append(QString());
            }
            header[25] = relation;
            return OpenRelationProducts(window.Eignr, window.Venster.data(), header, 1,
                       window.Venster->windowTitle())
                != nullptr;
        };
    }
    SetRelationWindowServices(std::move(services));
}
