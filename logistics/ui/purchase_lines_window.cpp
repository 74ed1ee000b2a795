/*
 * Edits the lines of one purchase order, or takes in the quantities of a receipt against it, in a
 * grid whose column order depends on which of the two it is. Code therefore names columns by field
 * and asks ColumnOf for the position. Rows go from m_lines through RowTexts into the grid and come
 * back through RowFromGrid at the save; in between the grid holds the edits, while the order total
 * is kept up to date in the header of m_lines. After a successful save the grid is loaded again
 * from m_lines.
 */
#include "logistics/ui/purchase_lines_window.h"

#include "core/general/text_functions.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_registry.h"
#include "core/ui/window_helpers.h"
#include "logistics/purchase_orders.h"
#include "masters/relation.h"
#include "products/product.h"
#include "windows/browse_row_store.h"
#include "windows/ui/browse_row_store.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include <array>

using namespace Qt::StringLiterals;

namespace plf = purchase_line_fields;
namespace h = purchase_order_fields;

namespace {

// Field numbers in the product table, read when another product is entered on a line.
constexpr int kSupplierArticle = 22;
constexpr int kPurchasePrice = 23;
constexpr int kOrderUnit = 29;

QString Fixed(double value, int width, int decimals)
{
    return FormatFixed(value, std::max(width, 1), decimals);
}

} // namespace

// Opens the order first, since the key values, the lock and the heading are all taken from its
// header. The lines are loaded only after the lock is held, so what is shown cannot be an order
// that another window has locked.
TBstrTbl::TBstrTbl(TAlgChldVen *owner, QWidget *maker, int top, int left, const QStringList &header,
                   quint16 kindWord, const QString &caption, TBrowseChosen onChosen)
    : TAlgTbl(owner)
    , m_lines(owner, 0, int(kindWord), TStrList(header))
{
    const bool receipt = kindWord == kPurchaseLinesReceipt;
    if (!m_lines.Open()) {
        ShowGlyphMessage(3, u"Inkooporder van deze ontvangst bestaat niet."_s, {}, 0);
        Fail();
        return;
    }
    QStringList keyValues;
    for (int i = 0; i < m_lines.Header().Count(); ++i) {
        keyValues << m_lines.Header().Get(i);
    }
    if (!OpenTables({ TTableSpec(TableIdINSTEL), TTableSpec(TableIdRELATIE), TTableSpec(TableIdPROD),
                      TTableSpec(TableIdRGAANT), TTableSpec(TableIdBESTEL), TTableSpec(TableIdBSTRGL),
                      TTableSpec(TableIdPRDSS) }) ||
        !Initialise(maker, TableIdBSTRGL, std::move(onChosen), keyValues, 15, 2,
                    receipt ? quint16(kPurchaseLinesEntry) : kindWord, caption, 0) ||
        !DefineColumns() || !ShowWindow(top, left)) {
        Fail();
        return;
    }
    // One window per order: an order never stored is nobody else's yet.
    if (m_lines.Header().Get(h::kNew).trimmed() != QLatin1String("J") &&
        !LockItem(PurchaseOrderLockItem(m_lines.Header().Get(h::kCompany), m_lines.Header().Get(h::kNumber)))) {
        Fail();
        return;
    }
    ShowHeader();
    const QCursor previous = SetHourglassCursor();
    m_lines.Load();
    RestoreCursor(previous);
    LoadGrid();
    // A receipt starts at the quantity received now, an order at the product.
    CurrentColumn = receipt ? ColumnOf(plf::kReceivedNow) : 0;
    CurrentRow = 1;
    EnterCell();
}

TBstrTbl::~TBstrTbl() = default;

void TBstrTbl::Fail()
{
    BrowseTables().CloseAll();
    CloseWindow();
}

// Gives -1 for a field that has no column; callers that may meet one must test for it before
// indexing.
int TBstrTbl::ColumnOf(int field) const
{
    const auto found = m_columns.find(field);
    return found != m_columns.end() ? found->second : -1;
}

bool TBstrTbl::DefineColumns()
{
    const bool receipt = m_lines.Kind() == kPurchaseLinesReceipt;
    // Both layouts hold the same fields, but the hidden tail differs. A receipt shows six columns
    // and hides price and amount, which still serve the calculations; an order shows seven and
    // hides the quantity received now. That quantity is thus column 5 in a receipt and column 7 in
    // an order.
    m_fields = receipt ? std::vector<int> { plf::kProduct, plf::kDescription, plf::kArticleNumber, plf::kOrdered, plf::kReceived,
                                            plf::kReceivedNow, plf::kPrice, plf::kAmount }
                       : std::vector<int> { plf::kProduct, plf::kDescription, plf::kArticleNumber, plf::kOrdered, plf::kReceived,
                                            plf::kPrice, plf::kAmount, plf::kReceivedNow };
    const int shown = receipt ? 6 : 7;
    for (int hidden : { int(plf::kLineNumber), int(plf::kCarried), kLastProduct, kStoredProduct, kStoredOrdered,
                        kStoredReceived }) {
        m_fields.push_back(hidden);
    }
    std::vector<int> columnFields;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        m_columns[m_fields[i]] = int(i);
        // Numbers from kLastProduct on are values the grid remembers for itself; they have no
        // table field and are passed as 0.
        columnFields.push_back(m_fields[i] < kLastProduct ? m_fields[i] : 0);
    }
    columnFields.push_back(0); // placeholder
    ColumnCount = SetColumnFields(columnFields);
    ShownColumns = shown;
    FixedColumns = 0;
    TStrList descriptions, pictures;
    if (!InitTblArrays(TableIdBSTRGL, descriptions, pictures)) {
        return false;
    }
    for (int column = shown; column < ColumnCount; ++column) {
        Grid.SetColumnEditable(column, false);
        // The placeholder column lies beyond m_fields, hence the size test before the lookup.
        if (m_fields.size() > std::size_t(column) && m_fields[std::size_t(column)] >= kLastProduct) {
            Grid.SetColumnWidth(column, 10);
            SetColumnPicture(column, u"a-"_s);
        }
    }
    Grid.SetColumnEditable(ColumnOf(plf::kAmount), false);
    // The quantity received earlier can be corrected in a receipt but is only shown in an order.
    if (receipt) {
        ColumnCaptions.Put(ColumnOf(plf::kReceived), u"Eerder ontv."_s);
    } else {
        Grid.SetColumnEditable(ColumnOf(plf::kReceived), false);
    }
    // Without the right to save, the shown columns are locked too; this comes last so that nothing
    // above opens them again.
    if (!MaySave) {
        for (int column = 0; column < shown; ++column) {
            Grid.SetColumnEditable(column, false);
        }
    }
    const int product = ColumnOf(plf::kProduct);
    const int description = ColumnOf(plf::kDescription);
    // The hints extend the captions, so those must have been filled by now.
    ColumnHints.Put(product, ColumnCaptions.Get(product) + u"  ..  [Tab] = Zoeken"_s);
    ColumnHints.Put(description, ColumnCaptions.Get(description) + u" ... [Enter] op Leeg = Hele Regel Wissen"_s);
    if (MaySave && !receipt) {
        AddColumnButtons({ plf::kProduct }, { u"Zoeken"_s }, u"Z"_s);
    }
    return true;
}

// Called again after a save, because a new order has its number only then. A supplier whose name
// is not found is left out of the heading.
void TBstrTbl::ShowHeader()
{
    const TStrList &header = m_lines.Header();
    const QString order = TrimLeftSpaces(header.Get(h::kNumber));
    QString supplier;
    if (!IsBlank(header.Get(h::kSupplier))) {
        const QString name = GetRelationName(BrowseTables().GetTable(TableIdRELATIE), header.Get(h::kSupplier));
        if (!name.isEmpty()) {
            supplier = u" - "_s + name;
        }
    }
    QString right;
    if (m_lines.Kind() == kPurchaseLinesReceipt) {
        m_headerLeft = u"Ink.order: "_s + order + u", Ontvangst: "_s + TrimLeftSpaces(m_lines.ReceiptHeader().Get(3)) +
                       supplier;
        right = header.Get(h::kOrderDate) + u" / "_s + m_lines.ReceiptHeader().Get(5);
    } else {
        m_headerLeft = u"INK.ORDER: "_s + order + supplier;
        right = u"DATUM:"_s + header.Get(h::kOrderDate);
    }
    SaveQuestion = QString(u"Wijzigingen in Order "_s + order).left(120);
    if (HeadingLabels[0] != nullptr) {
        HeadingLabels[0]->SetLeftText(m_headerLeft);
        HeadingLabels[0]->SetRightText(right);
        HeadingLabels[0]->show();
    }
}

// Makes one text per entry of m_fields, in the column order of the present layout. On a row
// without a description the quantities, price and amount stay empty instead of showing zeros; the
// stored values are written all the same, since the save needs them.
std::vector<QString> TBstrTbl::RowTexts(const TPurchaseLineRow &row) const
{
    std::vector<QString> texts(m_fields.size());
    auto put = [&](int field, const QString &text) {
        const int column = ColumnOf(field);
        if (column >= 0) {
            texts[std::size_t(column)] = text;
        }
    };
    const bool used = !IsBlank(row.description);
    put(plf::kProduct, row.product);
    put(plf::kDescription, row.description);
    put(plf::kArticleNumber, row.articleNumber);
    put(plf::kOrdered, used ? Fixed(row.ordered, ColumnWidth(ColumnOf(plf::kOrdered)), 0) : QString());
    put(plf::kPrice, used ? Fixed(row.price, ColumnWidth(ColumnOf(plf::kPrice)), 3) : QString());
    put(plf::kAmount, used ? Fixed(row.Amount(), ColumnWidth(ColumnOf(plf::kAmount)), 2) : QString());
    put(plf::kReceived, used ? Fixed(row.receivedBefore, ColumnWidth(ColumnOf(plf::kReceived)), 0) : QString());
    put(plf::kReceivedNow, used ? Fixed(row.receivedNow, ColumnWidth(ColumnOf(plf::kReceivedNow)), 0) : QString());
    put(plf::kLineNumber, row.lineNumber);
    put(plf::kCarried, row.carried);
    // Starts equal to the product, so that leaving the product cell untouched does not count as a
    // change in CellExit.
    put(kLastProduct, row.product);
    put(kStoredProduct, row.storedProduct);
    put(kStoredOrdered, QString::number(row.storedOrdered));
    put(kStoredReceived, QString::number(row.storedReceived));
    return texts;
}

// Reads back what RowTexts wrote, except the amount, which the row works out itself, and the last
// product, which only serves editing.
TPurchaseLineRow TBstrTbl::RowFromGrid(int gridRow)
{
    auto cell = [&](int field) {
        const int column = ColumnOf(field);
        return column >= 0 ? GetCell(column, gridRow) : QString();
    };
    TPurchaseLineRow row;
    row.product = cell(plf::kProduct);
    row.description = cell(plf::kDescription);
    row.articleNumber = cell(plf::kArticleNumber);
    row.ordered = TextToFloat(cell(plf::kOrdered));
    row.price = TextToFloat(cell(plf::kPrice));
    row.receivedBefore = TextToFloat(cell(plf::kReceived));
    row.receivedNow = TextToFloat(cell(plf::kReceivedNow));
    row.lineNumber = cell(plf::kLineNumber);
    row.carried = cell(plf::kCarried);
    row.storedProduct = cell(kStoredProduct);
    row.storedOrdered = TextToFloat(cell(kStoredOrdered));
    row.storedReceived = TextToFloat(cell(kStoredReceived));
    return row;
}

// Used both at opening and after a save. The source takes its own copy of the rows and a shared
// position, so it stays valid when m_lines.Rows() is replaced while rows are still to be fetched.
void TBstrTbl::LoadGrid()
{
    ClearBuffers();
    if (BufferFiles) {
        auto next = std::make_shared<std::size_t>(0);
        BufferFiles->SetLowerSource([this, rows = m_lines.Rows(), next](TTblTmpFiles &files) {
            if (*next >= rows.size()) {
                return false;
            }
            const std::vector<QString> texts = RowTexts(rows[(*next)++]);
            files.ClearBuffer();
            for (std::size_t column = 0; column < texts.size(); ++column) {
                files.SetBufferColumn(int(column), texts[column]);
            }
            return true;
        });
    }
    FillVisibleRows();
    ShowTotal();
    Modified = false;
}

void TBstrTbl::ShowTotal()
{
    const int amount = ColumnOf(plf::kAmount);
    // In a receipt the amount is column 7 of six shown ones, so there is no footer cell for the
    // total.
    if (amount < ShownColumns) {
        SetCell(amount, FooterRow(), m_lines.Header().Get(h::kTotal).trimmed().rightJustified(ColumnWidth(amount)));
    }
}

// Adjusts the total by the difference of one row instead of adding up all rows, so the amount cell
// must still hold the old value when this is called. Ordered 12 at 2.345 gives 28.14; with an old
// amount of 20.00 and a total of 100.00 the total becomes 108.14.
void TBstrTbl::RecomputeAmount(int row)
{
    const int amount = ColumnOf(plf::kAmount);
    const double old = TextToFloat(GetCell(amount, row));
    const double value = TextToFloat(GetCell(ColumnOf(plf::kOrdered), row)) * TextToFloat(GetCell(ColumnOf(plf::kPrice), row));
    SetCell(amount, row, Fixed(value, std::min(ColumnWidth(amount), 20), 2));
    // The new amount is read back from the cell so that the total adds the rounded figure: 3 at
    // 0.333 counts as 1.00, not 0.999.
    const double total = TextToFloat(m_lines.Header().Get(h::kTotal)) - old + TextToFloat(GetCell(amount, row));
    m_lines.Header().Put(h::kTotal, FormatFixed(total, 0, 2));
    ShowTotal();
}

// Handles each field in its own branch and falls back on the base class for the rest. False
// refuses the exit; branches that return true without the base class choose the next cell
// themselves.
bool TBstrTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    const int field = column < int(m_fields.size()) ? m_fields[std::size_t(column)] : 0;
    const int descriptionColumn = ColumnOf(plf::kDescription);
    const bool receipt = m_lines.Kind() == kPurchaseLinesReceipt;
    // A row exists by its description: until there is one, whatever is typed to the right of it is
    // wiped and the cursor is sent there.
    if (column > descriptionColumn && IsBlank(GetCell(descriptionColumn, row))) {
        SetCell(column, row, QString());
        nextColumn = descriptionColumn;
        nextRow = row;
        return false;
    }
    if (field == plf::kProduct) {
        QString text = GetCell(column, row);
        const QString last = GetCell(ColumnOf(kLastProduct), row);
        // A line without a product is allowed and goes on to its description. The last product is
        // forgotten, so entering the same one again fills in price and quantity anew.
        if (IsBlank(text)) {
            SetCell(ColumnOf(kLastProduct), row, QString());
            nextColumn = descriptionColumn;
            nextRow = row;
            return true;
        }
        // A receipt cannot change the product, so the previous one is put back.
        if (receipt) {
            SetCell(column, row, last);
            nextColumn = ColumnOf(plf::kReceivedNow);
            nextRow = row;
            return true;
        }
        TDbfTb *products = BrowseTables().GetTable(TableIdPROD);
        const int width = products != nullptr ? products->FieldSize(product_fields::kNumber) : 7;
        // Numeric product numbers are right-aligned to the field width, so "123" in a width of 7
        // gets four leading spaces. Other codes stay left-aligned and are only filled up for the
        // key.
        if (StartsLikeNumber(text)) {
            text = text.trimmed().rightJustified(width, QLatin1Char(' '));
        }
        bool found = false;
        if (products != nullptr) {
            TIndexScope index(*products, 1);
            const std::array<QString, 1> key { text.leftJustified(width, QLatin1Char(' '), true) };
            // The found record is compared with the key as well, so only the exact number is
            // accepted. The reads further down depend on the table still standing on this record.
            found = products->FindKeyFields(key, TKeyFields { 1, 1 }) && products->GetFieldPadded(1) == key[0];
        }
        if (!found) {
            // An unknown product is refused; in mode 1 the typed text remains, otherwise the cell
            // is emptied.
            SetCell(column, row, mode == 1 ? text : QString());
            return false;
        }
        SetCell(column, row, text);
        const bool changed = text != last;
        // Price, article number and proposed quantity are filled in only for another product, so
        // that passing through the cell does not overwrite what was entered on the line.
        if (changed) {
            SetCell(ColumnOf(plf::kArticleNumber), row, products->GetFieldPadded(kSupplierArticle));
            SetCell(ColumnOf(plf::kPrice), row, Fixed(products->GetFieldNumber(kPurchasePrice), ColumnWidth(ColumnOf(plf::kPrice)), 3));
            const double proposed = ProposedOrderQuantity(
                TextToFloat(products->GetFieldPadded(product_fields::kStock)),
                TextToFloat(products->GetFieldPadded(product_fields::kOnOrder)),
                TextToFloat(products->GetFieldPadded(product_fields::kMinimumStock)),
                TextToFloat(products->GetFieldPadded(kOrderUnit)));
            SetCell(ColumnOf(plf::kOrdered), row, Fixed(proposed, ColumnWidth(ColumnOf(plf::kOrdered)), 0));
        }
        // An emptied description is refilled even when the product is the same.
        if (changed || IsBlank(GetCell(descriptionColumn, row))) {
            SetCell(descriptionColumn, row, products->GetFieldPadded(product_fields::kDescription));
            Modified = true;
        }
        SetCell(ColumnOf(kLastProduct), row, text);
        // Comes after price and quantity have been set, since it multiplies the two cells.
        RecomputeAmount(row);
        nextColumn = ColumnOf(plf::kArticleNumber);
        nextRow = row;
        return true;
    }
    if (field == plf::kDescription) {
        if (IsBlank(GetCell(column, row))) {
            // The whole row goes; its stored product stays, so that the save
            // takes back what the row had booked.
            const int amount = ColumnOf(plf::kAmount);
            // Emptying the price first makes the new amount zero, which takes the row out of the
            // total: an amount of 28.14 brings 108.14 back to 80.00. This must happen before the
            // loop wipes the old amount.
            SetCell(ColumnOf(plf::kPrice), row, QString());
            RecomputeAmount(row);
            const QString storedProduct = GetCell(ColumnOf(kStoredProduct), row);
            for (int c = 0; c < int(m_fields.size()); ++c) {
                SetCell(c, row, QString());
            }
            SetCell(ColumnOf(kStoredProduct), row, storedProduct);
            SetCell(amount, row, QString());
            Modified = true;
            nextColumn = ColumnOf(plf::kProduct);
            nextRow = row;
            return true;
        }
        if (receipt) {
            nextColumn = ColumnOf(plf::kReceivedNow);
            nextRow = row;
            return true;
        }
        return TAlgTbl::CellExit(column, row, mode, nextColumn, nextRow);
    }
    if (field == plf::kOrdered || field == plf::kPrice) {
        const double value = TextToFloat(GetCell(column, row));
        // Zero, negative and empty values are refused. The cell is emptied and the amount
        // recomputed, so the total does not keep counting the earlier value.
        if (value < 0.01) {
            SetCell(column, row, QString());
            RecomputeAmount(row);
            return false;
        }
        SetCell(column, row, Fixed(value, ColumnWidth(column), field == plf::kOrdered ? 0 : 3));
        RecomputeAmount(row);
        // Price is the last column to fill in on an order line, so the cursor goes to the start of
        // the next row.
        if (field == plf::kPrice) {
            nextColumn = 0;
            nextRow = row + 1;
            return true;
        }
        return TAlgTbl::CellExit(column, row, mode, nextColumn, nextRow);
    }
    // Received quantities are rounded to whole numbers and the cursor moves down the same column,
    // so a receipt can be entered line by line. The amount depends on ordered quantity and price
    // only and needs no recomputing.
    if (field == plf::kReceivedNow || field == plf::kReceived) {
        SetCell(column, row, Fixed(TextToFloat(GetCell(column, row)), ColumnWidth(column), 0));
        nextColumn = column;
        nextRow = row + 1;
        return true;
    }
    return TAlgTbl::CellExit(column, row, mode, nextColumn, nextRow);
}

// Offers the product search in an order only, in line with the search button. The column goes
// along as the tag, which ReceiveChoice uses as the cell to fill.
bool TBstrTbl::CellSearch(int column, int row, int)
{
    if (column != ColumnOf(plf::kProduct) || m_lines.Kind() == kPurchaseLinesReceipt) {
        return false;
    }
    TTblLabel *label = Label(column, row);
    const QPoint point = label != nullptr ? label->mapToGlobal(QPoint(0, label->height())) : QPoint();
    const QString text = GetCell(column, row).trimmed();
    return OpenRecordSearch(TableIdPROD, point, TBrowseSearchArguments { 0, StartsLikeNumber(text) ? 1 : 2, {} }, text,
                            column);
}

void TBstrTbl::ReceiveChoice(QObject *, TDbfTb *, int tag, const QString &keyText, const QString &fieldText)
{
    SetCell(tag, CurrentRow, fieldText.isEmpty() ? keyText : fieldText);
    Modified = true;
    int nextColumn = 0;
    int nextRow = 0;
    // Puts the choice through the product checks of CellExit, which also fill in the rest of the
    // line. Mode 2 means that a product not found there empties the cell.
    CellExit(tag, CurrentRow, 2, nextColumn, nextRow);
}

void TBstrTbl::SaveRow(int row, int) { m_saving.push_back(RowFromGrid(row)); }

// The base class passes the rows to SaveRow, which collects them; the filtered set then replaces
// the rows of m_lines. If storing fails, the method returns before the grid is reloaded, so the
// entered lines remain on the screen.
bool TBstrTbl::SaveAll()
{
    m_saving.clear();
    TAlgTbl::SaveAll();
    std::vector<TPurchaseLineRow> rows = std::move(m_saving);
    m_saving.clear();
    // Rows that never held anything book nothing and are not kept.
    std::erase_if(rows, [](const TPurchaseLineRow &r) { return IsBlank(r.description) && IsBlank(r.storedProduct) &&
                                                               IsBlank(r.lineNumber); });
    m_lines.Rows() = std::move(rows);
    const QCursor previous = SetHourglassCursor();
    QString message;
    const bool saved = m_lines.Save(message);
    RestoreCursor(previous);
    if (!saved) {
        ShowGlyphMessage(3, message, {}, 0);
        return false;
    }
    // The header window learns the number a new order got and its total.
    for (int i = 0; i < m_lines.Header().Count(); ++i) {
        m_ownKeyValues.Put(i, m_lines.Header().Get(i));
    }
    // The rows are taken anew from m_lines, so the hidden stored values match what has now been
    // saved; this also clears Modified.
    LoadGrid();
    ShowHeader();
    return true;
}

// Esc returns to the cell and leaves everything as it was. Any other answer closes the window and
// drops unsaved edits, but only the first choice deletes the order.
void TBstrTbl::Delete()
{
    LeaveCell();
    const int answer = ConfirmDeleteData(Venster.data());
    if (answer == kChoiceEsc) {
        EnterCell();
        return;
    }
    if (answer == kChoiceFirst) {
        QString message;
        if (!m_lines.DeleteOrder(message)) {
            ShowGlyphMessage(3, message, {}, 0);
        } else {
            Modified = false;
            // The maker is told only after a successful deletion, and before the window closes,
            // since the window is passed along.
            if (OnChosen && Maker) {
                OnChosen(Venster.data(), KeyValues(), 2);
            }
        }
    }
    Modified = false;
    CloseWindow();
}

TAlgChldVen *OpenPurchaseLinesWindow(QWidget *owner, QWidget *maker, int top, int left, const QStringList &header,
                                     quint16 kindWord, const QString &caption, TBrowseChosen onChosen)
{
    return OpenWorkerWindow<TBstrTbl>(owner, maker, top, left, header, kindWord, caption, std::move(onChosen));
}
