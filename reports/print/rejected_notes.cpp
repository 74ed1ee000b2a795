/*
 * Prints the consignments of the current company that carry the mark "N" within a period.
 * DoeAfdruk reads the period from the answers, opens the layout and the document, and walks DAGPTY
 * in the order of company and sale date, printing a section for each match and noting its number
 * in m_listed. A failed step sets the abort flag instead of returning, so that the run still ends
 * in FinishPrint.
 */
#include "reports/print/rejected_notes.h"

#include "core/general/date_functions.h"
#include "core/globals.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_registry.h"

#include <QCoreApplication>
#include <QDate>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// DAGPTY fields and the index over company, sale date and own product.
constexpr int kRejectedNotesConsignment = 1;
constexpr int kRejectedNotesSaleYmd = 12;
constexpr int kRejectedNotesApproved = 26;
constexpr int kRejectedNotesCompany = 43;
constexpr int kByDateAndProduct = 6;

// The length is tested first, so a blank or half filled date fails at once; "20240230" has the
// length but is no calendar date.
bool RejectedNotesIsValidYmd(const QString &ymd) { return ymd.size() == 8 && QDate::fromString(ymd, u"yyyyMMdd"_s).isValid(); }

} // namespace

TDrukAfgDagaf::TDrukAfgDagaf(TAlgChldVen *owner, QWidget *maker, int top, const QString &title,
    const QStringList &answers, quint16 kind, std::unique_ptr<TDbfTb> selection)
    : TDrukAlgemeenMetSelectie(owner, maker, top, title, answers, kind, std::move(selection))
{
}

void TDrukAfgDagaf::DeclareTables() { SetTables({ { TableIdDAGPTY, 0 } }); }

void TDrukAfgDagaf::DoeAfdruk(int outputKind)
{
    // The event handling below could start the same job again while it is busy; such a second
    // start is dropped.
    if (State() == Printing) {
        return;
    }
    StartPrint(outputKind);
    QCoreApplication::processEvents();
    m_listed.clear();
    // Dates as year, month and day compare as plain text in the order of time: "20240131" comes
    // before "20240201". The swap, the search key and the end of the loop rely on this.
    QString from = DateTextToYmd(Answers().value(12).trimmed());
    QString to = DateTextToYmd(Answers().value(13).trimmed());
    // The main window's overview hands the period end first (today, then the
    // day before yesterday); read the wrong way round it would never list
    // anything.
    if (!from.isEmpty() && !to.isEmpty() && from > to) {
        std::swap(from, to);
    }
    try {
        TDbfTb *consignments = Tables().GetTable(TableIdDAGPTY);
        TLayoDrkr &printer = *FormPrinter();
        if (consignments == nullptr || !PrepareOutputFile(outputKind)
            || !printer.OpenLayoutWhenFree(FormCode(), LayoutCode(), AbortFlag(), &Tables(), outputKind)) {
            SetAbortRequested(true);
        } else if (!printer.BeginDocument()) {
            SetAbortRequested(true);
            ShowGlyphMessage(3,
                u"Het overzicht afgekeurde aanvoerbrieven kon niet worden afgedrukt: de printer neemt de opdracht "
                "niet aan."_s,
                QStringList(), 0);
        } else {
            // Padded to the field size because the loop compares it with the padded field.
            const QString company
                = CurrentCompanyNumber.leftJustified(consignments->FieldSize(kRejectedNotesCompany), QLatin1Char(' '), true);
            consignments->SetIndexNr(kByDateAndProduct);
            const QString key[2] = { company, from };
            // The result is not used: the search is only for a starting point, and the tests on
            // company and date in the loop decide what is listed.
            consignments->FindKeyFields(key, TKeyFields { 2, kRejectedNotesCompany, kRejectedNotesSaleYmd });
            while (!AbortRequested() && !consignments->Eof() && consignments->GetFieldPadded(kRejectedNotesCompany) == company) {
                const QString ymd = consignments->GetFieldText(kRejectedNotesSaleYmd).trimmed();
                // Sale dates rise within a company, so the first one after the period ends the
                // walk. An empty period end stops it at the first dated record, so nothing is
                // listed.
                if (ymd > to) {
                    break;
                }
                if (ymd >= from && RejectedNotesIsValidYmd(ymd)
                    && consignments->GetFieldText(kRejectedNotesApproved).trimmed().toUpper() == QLatin1String("N")) {
                    // The section takes its data from the current record, so it has to be printed
                    // before Next moves on.
                    printer.PrintDetail(2);
                    m_listed << consignments->GetFieldText(kRejectedNotesConsignment).trimmed();
                    TurnMill(1);
                    QCoreApplication::processEvents();
                }
                consignments->Next();
            }
            // A document that was begun is also closed after an abort; the flag is handed on to
            // FinishDocument.
            printer.FinishDocument(5, true, AbortRequested());
            printer.EndDocument();
            if (outputKind == 1 && !AbortRequested()) {
                bool failed = false;
                ShowPreview(-1, -1, failed);
            }
        }
    } catch (const std::exception &error) {
        ShowGlyphMessage(3, u"Overzicht afgekeurde aanvoerbrieven: "_s + QString::fromLocal8Bit(error.what()),
            QStringList(), 0);
        SetAbortRequested(true);
    }
    FinishPrint();
}
