/*
 * Prints one detail line per product by walking the product table along an index that starts with
 * the search code. DoeAfdruk brackets the run: it opens the output and layout, lets Body send the
 * lines, then closes the document. The abort flag links the two: a failed opening sets it, and
 * Body tests it before each product.
 */
#include "reports/print/stock_list.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "reports/print/sales_overview_p.h"

#include <QCoreApplication>
#include <QTime>

using namespace Qt::StringLiterals;

namespace {

// PROD: number, supplier, stock, search code.
constexpr int kStockListNumber = 1;
constexpr int kSupplier = 21;
constexpr int kStock = 27;
constexpr int kSearchCode = 31;

} // namespace

TVoorraadDruk::TVoorraadDruk(
    TAlgChldVen *owner, QWidget *maker, int top, const QString &title, const QStringList &answers, quint16 kind)
    : TDrukAlgemeen(owner, maker, top, title, answers, kind)
{
}

void TVoorraadDruk::DeclareTables() { SetTables({ { TableIdPROD, 0 }, { TableIdRELATIE, 0 } }); }

void TVoorraadDruk::DoeAfdruk(int outputKind)
{
    // Events are processed during a run, so a second call can arrive while one is printing; it
    // returns before StartPrint and so needs no FinishPrint.
    if (State() == Printing) {
        return;
    }
    StartPrint(outputKind);
    QCoreApplication::processEvents();
    // When the output file cannot be prepared, the layout is not opened at all.
    if (!PrepareOutputFile(outputKind)
        || !FormPrinter()->OpenLayoutWhenFree(FormCode(), LayoutCode(), AbortFlag(), &Tables(), outputKind)) {
        SetAbortRequested(true);
    } else if (FormPrinter()->BeginDocument()) {
        Body();
        FormPrinter()->FinishDocument(5, false, AbortRequested());
        FormPrinter()->EndDocument();
        if (outputKind == 1 && !AbortRequested()) {
            bool failed = false;
            ShowPreview(-1, -1, failed);
        }
    } else {
        SetAbortRequested(true);
    }
    FinishPrint();
}

void TVoorraadDruk::Body()
{
    TLayoDrkr &printer = *FormPrinter();
    printer.ProgramValues().Put(1, QTime::currentTime().toString(u"HH:mm:ss"_s));
    ShowText(ProgressTexts().value(OutputKind() - 1) + u" "_s + DocumentName());
    TDbfTb *products = Tables().GetTable(TableIdPROD);
    TDbfTb *relations = Tables().GetTable(TableIdRELATIE);
    // Without such an index Body prints no lines, but DoeAfdruk still finishes the document.
    const int bySearchCode = IndexNumberWithLeadingFields(*products, { kSearchCode });
    if (bySearchCode <= 0) {
        return;
    }
    // A missing answer reads as empty and so means stock only; " j " counts as "J".
    const bool everyProduct = Answers().value(43).trimmed().toUpper() == QLatin1String("J");
    products->SetIndexNr(bySearchCode);
    // Blank search codes sort first: the list starts behind them.
    products->GoToFirstUsed(TKeyFields { 1, kSearchCode });
    // A blank number ends the walk, whereas a blank search code only skips that product.
    while (!AbortRequested() && !products->Eof() && !IsBlank(products->GetFieldText(kStockListNumber))) {
        if (!IsBlank(products->GetFieldText(kSearchCode))
            && (everyProduct || TextToFloat(products->GetFieldText(kStock)) > 0)) {
            const QString supplier = relations != nullptr
                ? print_reports::NumberKey(*relations, products->GetFieldText(kSupplier))
                : QString();
            // The named local lives until the block ends, so it spans the PrintDetail call.
            const print_reports::TLayoutRecord record(relations, 1, { supplier }, TKeyFields { 1, 1 });
            printer.PrintDetail(2);
        }
        products->Next();
        TurnMill(0.05);
        QCoreApplication::processEvents();
    }
}
