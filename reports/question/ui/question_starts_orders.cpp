// The order documents the question window starts: invoices, delivery
// dockets, picking lists, confirmations, overviews and the sticker run.

#include "orders/ui/delivery_docket_documents.h"
#include "orders/ui/invoice_documents.h"
#include "orders/ui/order_confirmation.h"
#include "orders/ui/order_overview_documents.h"
#include "orders/ui/picking_list_documents.h"
#include "orders/ui/sticker_print_run.h"
#include "reports/question/question_host.h"
#include "reports/question/ui/question_starts_built.h"
#include "reports/question/ui/question_starts_p.h"

using namespace question_starts;
using namespace Qt::StringLiterals;

namespace {

// The tables each document opens (its DeclareTables).
const QStringList kInvoiceTables
    = { u"ORDER"_s, u"ORDREG"_s, u"RELATIE"_s, u"VALUTA"_s, u"FUST"_s, u"PROD"_s, u"INSTEL"_s,
          u"BEDRF"_s, u"RLCONT"_s, u"BTWGRP"_s, u"BTWCODE"_s, u"AFLOC"_s, u"MEDE"_s, u"ARCFAK"_s };
// Shared by functions 17 and 59, so a name added here becomes a condition for both.
const QStringList kDocketTables = { u"ORDER"_s, u"ORDREG"_s, u"KARBEL"_s, u"RELATIE"_s, u"RLCONT"_s,
    u"PROD"_s, u"BEDRF"_s, u"AFLOC"_s, u"MEDE"_s, u"KEUZE"_s, u"ARCBON"_s };
// One list for all four picking-list functions (19, 60, 62 and 27), whichever class or mode they
// use.
const QStringList kPickListTables = { u"RELATIE"_s, u"FUST"_s, u"PROD"_s, u"ORDER"_s, u"ORDREG"_s,
    u"AFLOC"_s, u"MEDE"_s, u"RLCONT"_s, u"KEUZE"_s };
const QStringList kStickerTables = { u"ORDER"_s, u"ORDREG"_s, u"ORDSORT"_s, u"RELATIE"_s, u"PROD"_s,
    u"BEDRF"_s, u"BEDRFLOC"_s, u"KARBEL"_s, u"KEUZE"_s, u"MEDE"_s, u"AFLOC"_s, u"REGCD"_s,
    u"RLCONT"_s, u"FUST"_s, u"ETIKS"_s, u"INSTEL"_s, u"VBNSCD"_s, u"SRTKM"_s };

// Registers a start for a report that takes over the record selection. Job appears in no
// parameter, so each call must name it explicitly. The mode is captured by value because the start
// runs long after this call has returned.
template <class Job> void SelectionReport(int function, int mode, const QStringList &tables)
{
    RegisterQuestionStart(
        function,
        [mode](TQuestionStartContext &context) {
            return context.StartSelectionReport(GeneralReport<Job>(), mode);
        },
        tables);
}

// The counterpart for reports without a selection: StartReport replaces StartSelectionReport,
// while GeneralReport still builds the job through the same constructor, its selection argument
// then being empty.
template <class Job> void DirectReport(int function, int mode, const QStringList &tables)
{
    RegisterQuestionStart(
        function,
        [mode](TQuestionStartContext &context) {
            return context.StartReport(GeneralReport<Job>(), mode);
        },
        tables);
}

// The sticker run has no mode: it is made as its own opener makes it, in
// the window the question window gives it.
TAlgWrkr *MakeStickerRun(TAlgChldVen *window, TQuestionReportArgs &args)
{
    // GeneralReport cannot serve here, as it passes args.mode between the answers and the
    // selection. TakeSelection hands the selection over to the job.
    auto *job = new TRaapAflvKarStickDruk(
        window, args.maker, args.top, args.title, args.answers, TakeSelection(args));
    // Gives null when the job does not start or its window closes meanwhile, so job must not be
    // used after this call.
    return StartedInWindow(window, job);
}

} // namespace

void RegisterOrderDocumentStarts()
{
    SelectionReport<TFactDruk>(2, 1, kInvoiceTables);
    DirectReport<TArchiefFactuurDruk>(26, 1, { u"ORDER"_s, u"BEDRF"_s, u"RELATIE"_s, u"ARCFAK"_s });
    SelectionReport<TVerzFact>(32, 1, kInvoiceTables);

    SelectionReport<TAfBonDruk>(17, 1, kDocketTables);
    SelectionReport<TAfBonDruk>(59, 2, kDocketTables);

    // One class serves three functions, told apart by mode: 19 passes 1, 60 passes 2 and 62 passes
    // 3. Only 62 works from the selection.
    DirectReport<TRaaplDruk>(19, 1, kPickListTables);
    DirectReport<TRaaplDruk>(60, 2, kPickListTables);
    SelectionReport<TRaaplDruk>(62, 3, kPickListTables);
    SelectionReport<TRaaplDrukOrd>(27, 1, kPickListTables);

    SelectionReport<TOrdBevDruk>(20, 1,
        { u"ORDER"_s, u"ORDREG"_s, u"RELATIE"_s, u"PROD"_s, u"INSTEL"_s, u"BEDRF"_s, u"RLCONT"_s,
            u"AFLOC"_s });

    DirectReport<TDrukOrdOvz>(
        28, 1, { u"ORDER"_s, u"ORDREG"_s, u"BEDRF"_s, u"RELATIE"_s, u"RLCONT"_s, u"AFLOC"_s });
    DirectReport<TArchiefAfleverbDruk>(
        42, 1, { u"ORDER"_s, u"BEDRF"_s, u"RELATIE"_s, u"ARCBON"_s });
    DirectReport<TAvbrfOverzDruk>(53, 1,
        { u"BEDRF"_s, u"ORDER"_s, u"ORDREG"_s, u"ORDSORT"_s, u"LOCATIE"_s, u"PROD"_s, u"RELATIE"_s,
            u"VBNSCD"_s, u"LOCBLOC"_s });

    // Registered by hand because it needs its own maker and a step after the start. MakeStickerRun
    // ignores the mode 1 given below.
    RegisterQuestionStart(
        41,
        [](TQuestionStartContext &context) {
            const bool started = context.StartSelectionReport(MakeStickerRun, 1);
            // The selection went with the run: the count no longer stands.
            if (started) {
                // Reset only after a successful start; otherwise field 4 keeps its text.
                context.Host().SetFieldText(4, u"0"_s);
            }
            return started;
        },
        kStickerTables);
}
