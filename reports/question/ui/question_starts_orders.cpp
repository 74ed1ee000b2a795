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

namespace {

// The tables each document opens (its DeclareTables).
const QStringList kInvoiceTables
    = { S("ORDER"), S("ORDREG"), S("RELATIE"), S("VALUTA"), S("FUST"), S("PROD"), S("INSTEL"),
          S("BEDRF"), S("RLCONT"), S("BTWGRP"), S("BTWCODE"), S("AFLOC"), S("MEDE"), S("ARCFAK") };
const QStringList kDocketTables = { S("ORDER"), S("ORDREG"), S("KARBEL"), S("RELATIE"), S("RLCONT"),
    S("PROD"), S("BEDRF"), S("AFLOC"), S("MEDE"), S("KEUZE"), S("ARCBON") };
const QStringList kPickListTables = { S("RELATIE"), S("FUST"), S("PROD"), S("ORDER"), S("ORDREG"),
    S("AFLOC"), S("MEDE"), S("RLCONT"), S("KEUZE") };
const QStringList kStickerTables = { S("ORDER"), S("ORDREG"), S("ORDSORT"), S("RELATIE"), S("PROD"),
    S("BEDRF"), S("BEDRFLOC"), S("KARBEL"), S("KEUZE"), S("MEDE"), S("AFLOC"), S("REGCD"),
    S("RLCONT"), S("FUST"), S("ETIKS"), S("INSTEL"), S("VBNSCD"), S("SRTKM") };

template <class Job> void SelectionReport(int function, int mode, const QStringList &tables)
{
    RegisterQuestionStart(
        function,
        [mode](TQuestionStartContext &context) {
            return context.StartSelectionReport(GeneralReport<Job>(), mode);
        },
        tables);
}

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
    auto *job = new TRaapAflvKarStickDruk(
        window, args.maker, args.top, args.title, args.answers, TakeSelection(args));
    return StartedInWindow(window, job);
}

} // namespace

void RegisterOrderDocumentStarts()
{
    SelectionReport<TFactDruk>(2, 1, kInvoiceTables);
    DirectReport<TArchiefFactuurDruk>(26, 1, { S("ORDER"), S("BEDRF"), S("RELATIE"), S("ARCFAK") });
    SelectionReport<TVerzFact>(32, 1, kInvoiceTables);

    SelectionReport<TAfBonDruk>(17, 1, kDocketTables);
    SelectionReport<TAfBonDruk>(59, 2, kDocketTables);

    DirectReport<TRaaplDruk>(19, 1, kPickListTables);
    DirectReport<TRaaplDruk>(60, 2, kPickListTables);
    SelectionReport<TRaaplDruk>(62, 3, kPickListTables);
    SelectionReport<TRaaplDrukOrd>(27, 1, kPickListTables);

    SelectionReport<TOrdBevDruk>(20, 1,
        { S("ORDER"), S("ORDREG"), S("RELATIE"), S("PROD"), S("INSTEL"), S("BEDRF"), S("RLCONT"),
            S("AFLOC") });

    DirectReport<TDrukOrdOvz>(
        28, 1, { S("ORDER"), S("ORDREG"), S("BEDRF"), S("RELATIE"), S("RLCONT"), S("AFLOC") });
    DirectReport<TArchiefAfleverbDruk>(
        42, 1, { S("ORDER"), S("BEDRF"), S("RELATIE"), S("ARCBON") });
    DirectReport<TAvbrfOverzDruk>(53, 1,
        { S("BEDRF"), S("ORDER"), S("ORDREG"), S("ORDSORT"), S("LOCATIE"), S("PROD"), S("RELATIE"),
            S("VBNSCD"), S("LOCBLOC") });

    RegisterQuestionStart(
        41,
        [](TQuestionStartContext &context) {
            const bool started = context.StartSelectionReport(MakeStickerRun, 1);
            // The selection went with the run: the count no longer stands.
            if (started) {
                context.Host().SetFieldText(4, S("0"));
            }
            return started;
        },
        kStickerTables);
}
