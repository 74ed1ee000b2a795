/*
 * Prints the order lines of a period that are marked for delivery and not yet loaded, grouped by
 * search code. The work goes in two passes: Collect walks the orders by date and writes only the
 * keys of matching lines to a temporary sort table, then Print walks that table in sorted order
 * and reads each line, its order and its buyer again for the layout. DoeAfdruk creates the sort
 * table, runs both passes in that order and opens and closes the document around the second. Both
 * passes handle window events as they go and stop once an abort is requested.
 */
#include "reports/print/sales_overview_lines.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tables/temp_tables.h"
#include "reports/print/sales_overview_p.h"

#include <QCoreApplication>
#include <QTime>

using namespace Qt::StringLiterals;

namespace {

// ORDER: company, number, buyer, date, template marker.
constexpr int kOrCompany = 1;
constexpr int kOrNumber = 2;
constexpr int kOrBuyer = 4;
constexpr int kOrDate = 21;
constexpr int kOrTemplate = 68;
// ORDREG: order key, line number, search code, registration code, deliver,
// loaded.
constexpr int kOlOrderKey = 1;
constexpr int kOlLine = 3;
constexpr int kOlSearchCode = 7;
constexpr int kOlRegistrationCode = 14;
constexpr int kOlDeliver = 41;
constexpr int kOlLoaded = 49;

} // namespace

// The form printer that can start the next line on a new page.
class TDrukVerkOvz::TPrinter : public TFrmlDrkr {
public:
    using TFrmlDrkr::TFrmlDrkr;
    // Moves the line counter just past the detail area, so that the next detail finds no room on
    // this page. With a last detail line of 60 and the counter at 58 it becomes 61; a counter
    // already past 60 stays as it is.
    void ForcePageBreak()
    {
        if (m_currentLine <= m_lastDetailLine) {
            m_currentLine = m_lastDetailLine + 1;
        }
    }
};

TDrukVerkOvz::TDrukVerkOvz(
    TAlgChldVen *owner, QWidget *maker, int top, const QString &title, const QStringList &answers, quint16 kind)
    : TDrukAlgemeen(owner, maker, top, title, answers, kind)
{
}

// Collect and Print fetch these three tables with GetTable, so a table added there has to be
// declared here too.
void TDrukVerkOvz::DeclareTables() { SetTables({ { TableIdORDER, 0 }, { TableIdORDREG, 0 }, { TableIdRELATIE, 0 } }); }

// Print casts the form printer to TPrinter without a check, so the object made here must stay of
// that type.
std::unique_ptr<TFrmlDrkr> TDrukVerkOvz::MakeLayoutPrinter() { return std::make_unique<TPrinter>(Venster.data()); }

void TDrukVerkOvz::DoeAfdruk(int outputKind)
{
    // Events are handled during the run, so a second call can arrive while the first is still
    // printing; it is ignored.
    if (State() == Printing) {
        return;
    }
    StartPrint(outputKind);
    m_forcedBreaks = 0;
    QCoreApplication::processEvents();
    if (!PrepareOutputFile(outputKind)
        || !FormPrinter()->OpenLayoutWhenFree(FormCode(), LayoutCode(), AbortFlag(), &Tables(), outputKind)) {
        // The abort is set before FinishPrint, so that the job ends as aborted and not as printed.
        SetAbortRequested(true);
        FinishPrint();
        return;
    }
    TDbfTb *lines = Tables().GetTable(TableIdORDREG);
    const int widths[3] = { lines->FieldSize(kOlSearchCode), lines->FieldSize(kOlOrderKey), lines->FieldSize(kOlLine) };
    // The first number is the count of key fields, as in TKeyFields: search code, then order key.
    // Print needs this order, because it starts a new group whenever the search code changes.
    const int index[3] = { 2, 1, 2 };
    QString path;
    QString tempFile;
    std::unique_ptr<TSortTb> work;
    // Without a work table nothing is printed; the table layer has said why.
    if (CreateSortTable(path, tempFile, widths, work, index) && work) {
        // Output kinds count from 1 and the texts from 0, so kind 1 takes text 0.
        ShowText(ProgressTexts().value(outputKind - 1) + u" "_s + DocumentName());
        Collect(work.get());
        if (FormPrinter()->BeginDocument()) {
            Print(work.get());
            FormPrinter()->FinishDocument(5, false, AbortRequested());
            FormPrinter()->EndDocument();
            if (outputKind == 1 && !AbortRequested()) {
                bool failed = false;
                ShowPreview(-1, -1, failed);
            }
        } else {
            SetAbortRequested(true);
        }
        // Releases the sort table before FinishPrint instead of at the end of the function.
        work.reset();
    }
    FinishPrint();
}

// Fills the sort table with search code, order key and line number. Without a suitable index on
// either table it stays empty.
void TDrukVerkOvz::Collect(TDbfTb *work)
{
    TDbfTb *orders = Tables().GetTable(TableIdORDER);
    TDbfTb *lines = Tables().GetTable(TableIdORDREG);
    const int byDate = IndexNumberWithLeadingFields(*orders, { kOrCompany, kOrDate });
    const int byLine = IndexNumberWithLeadingFields(*lines, { kOlOrderKey, kOlLine });
    if (byDate <= 0 || byLine <= 0) {
        return;
    }
    orders->SetIndexNr(byDate);
    lines->SetIndexNr(byLine);
    // Brought to the exact field width, because the loop compares it with the padded field.
    const QString company = CurrentCompanyNumber.leftJustified(orders->FieldSize(kOrCompany), QLatin1Char(' '), true);
    // Year-first dates compare correctly as text: 20240131 comes before 20240201.
    const QString from = DateTextToYmd(Answers().value(12));
    const QString to = DateTextToYmd(Answers().value(13));
    const QString code = Answers().value(75).trimmed().toUpper();
    {
        const QString key[2] = { company, from };
        // The result is not tested; the loop itself checks company and both dates on the record
        // where the search ends.
        orders->FindKeyFields(key, TKeyFields { 2, kOrCompany, kOrDate });
    }
    while (!AbortRequested() && !orders->Eof() && orders->GetFieldPadded(kOrCompany) == company) {
        const QString ymd = orders->GetFieldText(kOrDate).trimmed();
        if (ymd < from || ymd > to) {
            // The orders run by date within the company, so the first one outside the period ends
            // the walk.
            break;
        }
        if (orders->GetFieldText(kOrTemplate).trimmed().toUpper() != QLatin1String("J")) {
            // Order lines carry company and order number joined in one field; both parts keep
            // their full width so that Print can cut them apart again.
            const QString orderKey = QString(orders->GetFieldPadded(kOrCompany) + orders->GetFieldPadded(kOrNumber))
                                         .leftJustified(lines->FieldSize(kOlOrderKey), QLatin1Char(' '), true);
            const QString key[1] = { orderKey };
            lines->FindKeyFields(key, TKeyFields { 1, kOlOrderKey });
            while (!AbortRequested() && !lines->Eof() && lines->GetFieldPadded(kOlOrderKey) == orderKey) {
                // Deliver must be L, while loaded may be anything but G, blank included. An empty
                // registration code in the answers lets every code through.
                if (lines->GetFieldText(kOlDeliver).trimmed().toUpper() == QLatin1String("L")
                    && lines->GetFieldText(kOlLoaded).trimmed().toUpper() != QLatin1String("G")
                    && (code.isEmpty() || lines->GetFieldText(kOlRegistrationCode).trimmed().toUpper() == code)) {
                    TStrList record;
                    record.Put(1, lines->GetFieldPadded(kOlSearchCode));
                    record.Put(2, orderKey);
                    record.Put(3, lines->GetFieldPadded(kOlLine));
                    // The order key is never blank, the search code may be:
                    // only a record without order key is free.
                    work->WriteListToFreeRecord(record, 3, TKeyFields { 1, 2 });
                }
                lines->Next();
                TurnMill(0.05);
                QCoreApplication::processEvents();
            }
        }
        orders->Next();
        TurnMill(0.05);
        QCoreApplication::processEvents();
    }
}

void TDrukVerkOvz::Print(TDbfTb *work)
{
    auto &printer = static_cast<TPrinter &>(*FormPrinter());
    TPrgWrds &values = printer.ProgramValues();
    values.Put(1, Answers().value(12));
    values.Put(2, Answers().value(13));
    values.Put(3, QTime::currentTime().toString(u"HH:mm:ss"_s));
    TDbfTb *orders = Tables().GetTable(TableIdORDER);
    TDbfTb *lines = Tables().GetTable(TableIdORDREG);
    TDbfTb *relations = Tables().GetTable(TableIdRELATIE);
    // No check is needed here: without this index Collect has left the sort table empty.
    const int byLine = IndexNumberWithLeadingFields(*lines, { kOlOrderKey, kOlLine });
    const int companyWidth = orders->FieldSize(kOrCompany);
    const int numberWidth = orders->FieldSize(kOrNumber);
    work->SetIndexNr(1);
    work->GoToFirstUsed(TKeyFields { 1, 1 });
    while (!AbortRequested() && !work->Eof()) {
        // Compared in upper case, so neighbouring codes that differ only in case share one group.
        const QString group = work->GetFieldPadded(1).toUpper();
        bool printed = false;
        while (!AbortRequested() && !work->Eof() && work->GetFieldPadded(1).toUpper() == group) {
            const QString orderKey = work->GetFieldPadded(2);
            const QString key[2] = { orderKey, work->GetFieldPadded(3) };
            lines->SetIndexNr(byLine);
            // A line that can no longer be found is passed over without output.
            if (lines->FindKeyFields(key, TKeyFields { 2, kOlOrderKey, kOlLine })) {
                // Undoes the join made in Collect: with widths 3 and 6, characters 0 to 2 are the
                // company and 3 to 8 the number. This record and the relation below stay in scope
                // until section 2 is printed.
                const print_reports::TLayoutRecord order(orders, 1,
                    { orderKey.left(companyWidth), orderKey.mid(companyWidth, numberWidth) },
                    TKeyFields { 2, kOrCompany, kOrNumber });
                const QString buyer
                    = order.Found() ? print_reports::NumberKey(*relations, orders->GetFieldText(kOrBuyer)) : QString();
                const print_reports::TLayoutRecord relation(relations, 1, { buyer }, TKeyFields { 1, 1 });
                // The line and the group's closing section stay on one page.
                if (printer.PageNumber() > 0
                    && printer.CurrentLine() + printer.SectionLineCount(2) + printer.SectionLineCount(6) - 1
                        > printer.LastDetailLine()) {
                    printer.ForcePageBreak();
                    ++m_forcedBreaks;
                }
                printer.PrintDetail(2);
                printed = true;
            }
            work->Next();
            TurnMill(0.05);
            QCoreApplication::processEvents();
        }
        // A group of which no line was printed gets no closing section either.
        if (printed) {
            printer.PrintDetail(6);
        }
    }
}
