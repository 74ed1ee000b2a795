/*
 * Lets the user register payments on invoiced orders in an editable grid. The constructor opens
 * the tables, lays out the columns, shows the window and loads the rows. From then on the grid
 * itself holds the edits: leaving a cell runs the entered status or date through the
 * order_registration rules and writes the accepted text back. Nothing reaches the ORDER and ORDREG
 * tables until SaveAll walks the whole list. Modified tells whether there are unsaved changes; a
 * completed load or save clears it. From an invoice number the archived invoice can be opened in a
 * window of its own.
 */
#include "orders/ui/invoice_registration_window.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "core/ui/window_helpers.h"
#include "orders/order.h"
#include "orders/order_registration.h"
#include "orders/ui/invoice_documents.h"
#include "windows/browse_row_store.h"
#include "windows/ui/child_window.h"
#include "windows/ui/date_chooser.h"
#include "windows/ui/worker.h"

#include <QWidget>

#include <exception>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

namespace of = order_fields;
using order_registration::TInvoiceRegistrationRow;

} // namespace

TOrdKRegistrTbl::TOrdKRegistrTbl(TAlgChldVen *owner, QWidget *maker, const QStringList &answers,
    quint16 kindWord, const QString &caption, int left, int top, TBrowseChosen onChosen)
    : TAlgTbl(owner)
    , m_answers(answers)
{
    // The && chain stops at the first step that fails, so the order matters: tables are open
    // before the browse is initialised on them, and columns exist before rows are put in them.
    bool ok = OpenTables({ TTableSpec(TableIdORDER), TTableSpec(TableIdORDREG) })
        && Initialise(maker, TableIdORDER, std::move(onChosen), answers, 16, 0, kindWord, caption, 0)
        && DefineColumns() && ShowWindow(top, left) && LoadRows();
    // A failed step leaves no half-built list: the tables are closed again and the window goes
    // too, before any cell is entered.
    if (!ok) {
        BrowseTables().CloseAll();
        Venster->close();
        return;
    }
    FillVisibleRows();
    CurrentColumn = kMarkColumn;
    CurrentRow = 1;
    EnterCell();
}

bool TOrdKRegistrTbl::DefineColumns()
{
    // The 0 keeps a place for the day count, which is computed and has no ORDER field. Payment
    // status and payment date occur twice: first as the cells the user edits, and at the end as
    // the values found at loading, which RowOf hands over with the edited ones.
    ColumnCount = SetColumnFields({ of::kOrderNumber, of::kInvoiceNumber, of::kPaymentStatus,
        of::kPaymentDate, of::kPaymentRemark, of::kInvoiceDate, 0, of::kInvoiceAmount,
        of::kInvoiceDiscountAmount, of::kCurrency, of::kBuyer, of::kBuyerSearchCode, of::kReference,
        of::kCompany, of::kPaymentStatus, of::kPaymentDate });
    ShownColumns = kShownColumns;
    FixedColumns = 1;
    TStrList descriptions, pictures;
    if (!InitTblArrays(TableIdORDER, descriptions, pictures)) {
        return false;
    }
    ColumnCaptions.Put(kDaysColumn, u"Dag"_s);
    ColumnHints.Put(kDaysColumn, u"Aantal openstaande dagen"_s);
    Grid.SetColumnWidth(kDaysColumn, 4);
    // Leaves just the mark, payment date and remark open to typing; the other columns, including
    // the loaded copies at the end, are closed.
    for (int column = 0; column < ColumnCount; ++column) {
        if (column != kMarkColumn && column != kDateColumn && column != kRemarkColumn) {
            Grid.SetColumnEditable(column, false);
        }
    }
    ColumnHints.Put(kMarkColumn,
        FieldDescriptionText(u"ORDER"_s, of::kPaymentStatus) + u" ... "_s
            + u"(N of leeg)=Niet betaald   (B)=Betaald   (G)=Goedgekeurd ondanks verschil."_s);
    AddColumnButtons({ of::kInvoiceNumber }, { u"Toon factuur"_s }, u"Z"_s);
    return true;
}

// Reads the rows of the current company into memory and hands them to the browse buffer through a
// row source. On an exception it shows the error text and returns false, which makes the
// constructor close the window.
bool TOrdKRegistrTbl::LoadRows()
{
    const QCursor previous = SetHourglassCursor();
    ClearBuffers();
    std::vector<TInvoiceRegistrationRow> rows;
    try {
        TDbfTb *orders = BrowseTables().GetTable(TableIdORDER);
        if (orders == nullptr) {
            throw std::runtime_error("ORDER");
        }
        // The company number is padded on the left to the field width, after trimming so that old
        // padding does not count: with a width of 3, "7" becomes "  7". A list of answers too
        // short to have entry 59 gives an empty string here.
        rows = order_registration::LoadInvoiceRegistrationRows(*orders,
            orders->FieldSize(of::kCompany) > 0
                ? CurrentCompanyNumber.trimmed().rightJustified(orders->FieldSize(of::kCompany))
                : CurrentCompanyNumber,
            m_answers.value(59), ProgramToday());
    } catch (const std::exception &error) {
        RestoreCursor(previous);
        ShowGlyphMessage(3, u"Gegevens konden niet gelezen worden"_s,
            QStringList { QString::fromUtf8(error.what()) }, 0);
        return false;
    }
    if (BufferFiles) {
        // The rows and the read position are shared pointers because the source must not depend on
        // locals of this method, and copies of the lambda have to advance one common position.
        auto shared = std::make_shared<std::vector<TInvoiceRegistrationRow>>(std::move(rows));
        auto next = std::make_shared<std::size_t>(0);
        BufferFiles->SetLowerSource([shared, next](TTblTmpFiles &files) {
            if (*next >= shared->size()) {
                return false;
            }
            const TInvoiceRegistrationRow &row = (*shared)[(*next)++];
            files.ClearBuffer();
            // These cells go in by position, so their order must match the field list in
            // DefineColumns, with the day count in the place of the 0.
            const QString cells[] = { row.orderNumber, row.invoiceNumber, row.paymentStatus,
                row.paymentDate, row.paymentRemark, row.invoiceDate, row.days, row.amount,
                row.discount, row.currency, row.buyer, row.buyerSearchCode, row.reference,
                row.company, row.loadedStatus, row.loadedDate };
            for (int column = 0; column < int(std::size(cells)); ++column) {
                files.SetBufferColumn(column, cells[column]);
            }
            return true;
        });
    }
    RestoreCursor(previous);
    Modified = false;
    return true;
}

// Collects the cells that the payment rules and the save work with. Days, amount, discount,
// currency, search code and reference stay unset in the result.
TInvoiceRegistrationRow TOrdKRegistrTbl::RowOf(int row)
{
    TInvoiceRegistrationRow values;
    values.orderNumber = GetCell(kOrderColumn, row);
    values.invoiceNumber = GetCell(kInvoiceColumn, row);
    values.paymentStatus = GetCell(kMarkColumn, row);
    values.paymentDate = GetCell(kDateColumn, row);
    values.paymentRemark = GetCell(kRemarkColumn, row);
    values.invoiceDate = GetCell(kInvoiceDateColumn, row);
    values.buyer = GetCell(kBuyerColumn, row);
    values.company = GetCell(kCompanyColumn, row);
    values.loadedStatus = GetCell(kLoadedMarkColumn, row);
    values.loadedDate = GetCell(kLoadedDateColumn, row);
    return values;
}

// Checks the cell being left and picks the next one: mark, then date, then remark, then the mark
// one row down. Leaving the remark in row 3 leads to the mark in row 4. A refused date returns
// false and keeps the cursor in its cell.
bool TOrdKRegistrTbl::CellExit(int column, int row, int, int &nextColumn, int &nextRow)
{
    nextRow = row;
    if (column == kMarkColumn) {
        TInvoiceRegistrationRow values = RowOf(row);
        order_registration::AcceptInvoicePaymentStatus(values);
        SetCell(kMarkColumn, row, values.paymentStatus);
        nextColumn = kDateColumn;
    } else if (column == kDateColumn) {
        TInvoiceRegistrationRow values = RowOf(row);
        if (!order_registration::AcceptInvoicePaymentDate(values, ProgramToday())) {
            nextColumn = column;
            return false;
        }
        SetCell(kDateColumn, row, values.paymentDate);
        nextColumn = kRemarkColumn;
    } else {
        nextColumn = kMarkColumn;
        nextRow = row + 1;
    }
    if (nextColumn >= kShownColumns) {
        nextColumn = kMarkColumn;
        nextRow = row + 1;
    }
    // Read again after the checks, since these may have put a different text in the cell.
    CellText = GetCell(column, row);
    return true;
}

// Opens what belongs to the cell: the archived invoice for a filled invoice number, a calendar for
// the payment date. Mode 1 empties the cell first, so the calendar then starts at today.
bool TOrdKRegistrTbl::CellSearch(int column, int row, int mode)
{
    if (mode == 1) {
        SetCell(column, row, QString());
    }
    if (column == kInvoiceColumn && !IsBlank(GetCell(kInvoiceColumn, row))) {
        ShowInvoice(row);
        return true;
    }
    if (column == kDateColumn) {
        const QString text = GetCell(kDateColumn, row).trimmed();
        const QString start = text.isEmpty() ? ProgramToday().toString(u"dd-MM-yy"_s) : text;
        const QPoint point = Venster ? Venster->mapToGlobal(QPoint(0, 0)) : QPoint();
        const int target = row;
        // The row is captured by value, so the chosen date lands in the row the calendar was
        // opened for, even if the current row has changed. The callback sets Modified itself
        // because it writes the cell directly.
        return OpenCalendar(this, point, kDateColumn, start, [this, target](QObject *, TDbfTb *, int, const QString &date, const QString &) {
            SetCell(kDateColumn, target, date);
            Modified = true;
        });
    }
    return false;
}

// Keeps one invoice window at a time: while it exists, a further request brings it to the front.
void TOrdKRegistrTbl::ShowInvoice(int row)
{
    if (m_invoiceWindow) {
        m_invoiceWindow->raise();
        m_invoiceWindow->activateWindow();
        return;
    }
    QStringList answers;
    // Fills entries 0 to 55, so that the highest index assigned below, 55, exists.
    for (int i = 0; i <= 55; ++i) {
        answers << QString();
    }
    answers[1] = GetCell(kCompanyColumn, row);
    answers[25] = GetCell(kBuyerColumn, row);
    answers[54] = GetCell(kInvoiceColumn, row);
    // The invoice year: the date as "yyyymmdd", its first four characters.
    answers[55] = DateTextToYmd(GetCell(kInvoiceDateColumn, row)).left(4);
    QWidget *main = Venster ? Venster->OwnerWindow() : nullptr;
    auto *window = new TAlgChldVen(main);
    // A QPointer becomes null when its window is deleted, so if that happens during Start(),
    // m_invoiceWindow receives null and no dangling pointer.
    QPointer<TAlgChldVen> guard(window);
    auto *invoice = new TArchiefFactuurDruk(
        window, Venster.data(), -1, Venster ? Venster->windowTitle() : QString(), answers, 0);
    window->Werker = invoice;
    invoice->Start();
    m_invoiceWindow = guard;
}

bool TOrdKRegistrTbl::SaveAll()
{
    const QCursor previous = SetHourglassCursor();
    // Comes before the loop so that the row count also covers rows not yet taken from the source.
    FetchAllRows();
    const int scratch = ScratchRow();
    TDbfTb *orders = BrowseTables().GetTable(TableIdORDER);
    TDbfTb *lines = BrowseTables().GetTable(TableIdORDREG);
    try {
        if (orders == nullptr) {
            throw std::runtime_error("ORDER");
        }
        for (int n = 1; n <= ListRowCount(); ++n) {
            // Each list row passes through the scratch row, where RowOf can read it by column; the
            // scratch row is cleared on both ways out. An exception ends the loop at that row,
            // with the earlier rows already handed to the save.
            ReadRow(n, scratch);
            order_registration::SaveInvoiceRegistrationRow(*orders, lines, RowOf(scratch));
        }
    } catch (const std::exception &error) {
        GridRow(scratch)->Clear();
        RestoreCursor(previous);
        ShowGlyphMessage(3, u"Betaalgegevens konden niet bewaard worden"_s,
            QStringList { QString::fromUtf8(error.what()) }, 0);
        return false;
    }
    GridRow(scratch)->Clear();
    // Cleared only here: after a failed save the list still holds changes.
    Modified = false;
    RestoreCursor(previous);
    return true;
}

TAlgChldVen *OpenInvoiceRegistration(QWidget *owner, QWidget *maker, const QStringList &answers,
    int left, int top, TBrowseChosen onChosen)
{
    // The arguments follow the parameter order of the TOrdKRegistrTbl constructor, so a change
    // there has to be carried through here.
    return OpenWorkerWindow<TOrdKRegistrTbl>(owner, maker, answers, quint16(1),
        u"Orderregistratie - Facturen"_s, left, top, std::move(onChosen));
}
