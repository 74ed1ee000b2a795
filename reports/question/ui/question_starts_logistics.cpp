// The logistics reports the question window starts: the transport
// planning, the packaging balance overview, the two label prints and the
// delivery-note print and send job.

#include "core/lists.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "core/tables/temp_tables.h"
#include "logistics/delivery_note_print_job.h"
#include "logistics/ui/delivery_note_print_job_window.h"
#include "logistics/ui/order_labels.h"
#include "logistics/ui/packaging_balance_overview.h"
#include "logistics/ui/transport_planning.h"
#include "reports/question/question_host.h"
#include "reports/question/ui/question_starts_built.h"
#include "reports/question/ui/question_starts_p.h"

using namespace question_starts;
using namespace Qt::StringLiterals;

namespace {

// RELATIE field 33: the relation is a transporter.
constexpr int kTransporterField = 33;

const QStringList kDeliveryNoteTables = { u"AFLOC"_s, u"BEDRFLOC"_s, u"BRFTYPE"_s, u"BEDRF"_s,
    u"FOTO"_s, u"FUST"_s, u"INSTEL"_s, u"KARBEL"_s, u"KEUZE"_s, u"LOCATIE"_s, u"LOCBDRBR"_s,
    u"ORDER"_s, u"ORDREG"_s, u"ORDSORT"_s, u"PROD"_s, u"REGCD"_s, u"RELREGCD"_s, u"RELATIE"_s,
    u"VEILING"_s, u"VBNSCD"_s, u"LOCBLOC"_s, u"PAKKET"_s, u"LAND"_s, u"INCOTERM"_s, u"VEILGRP"_s };

// The planning without a chosen transporter plans for every transporter:
// an empty or missing selection gets every relation marked as one.
bool SelectAllTransporters(TQuestionHost &host)
{
    if (host.RecordSelection() == nullptr) {
        bool ok = false;
        auto selection = std::make_unique<TRcSlTb>(host.Window(), ok, TableIdRELATIE);
        if (!ok) {
            return false;
        }
        host.SetRecordSelection(std::move(selection));
    }
    TRcSlTb *selection = host.RecordSelection();
    if (selection->SelectionCount() > 0) {
        return true;
    }
    table_use::TTableUse relations(host.Window(), nullptr, TableIdRELATIE);
    if (!relations) {
        return false;
    }
    // No index leads with the transporter mark: the relations are few, so
    // they are read in number order.
    for (relations->First(); !relations->Eof(); relations->Next()) {
        if (relations->GetFieldPadded(kTransporterField).trimmed() == QLatin1String("J")) {
            selection->ToggleCurrentRecord(*relations.Table());
        }
    }
    return true;
}

// The delivery-note job in the window the question window gives it (as
// OpenDeliveryNotePrintJob opens it in a window of its own). The job takes
// the selected orders as keys; the selection itself goes with the start.
TAlgWrkr *MakeDeliveryNoteJob(TAlgChldVen *window, TQuestionReportArgs &args)
{
    const std::unique_ptr<TDbfTb> selection = TakeSelection(args);
    auto *job
        = new TAvbrfDrukWindow(window, args.maker, args.top, args.title, TStrList(args.answers),
            args.mode, QString(), QStringList(), SelectedOrderKeys(selection.get()));
    return StartedInWindow(window, job);
}

TAlgWrkr *MakeTransportPlanning(TAlgChldVen *window, TQuestionReportArgs &args)
{
    auto *job = new TTransPlanning(window, args.maker, args.top, args.title, args.answers,
        quint16(args.mode), TakeSelection(args));
    return StartedInWindow(window, job);
}

TAlgWrkr *MakePackagingBalances(TAlgChldVen *window, TQuestionReportArgs &args)
{
    auto *job = new TDCSaldoDruk(window, args.maker, args.top, args.title, args.answers,
        quint16(args.mode), TakeSelection(args));
    return StartedInWindow(window, job);
}

TAlgWrkr *MakePlantPassportLabels(TAlgChldVen *window, TQuestionReportArgs &args)
{
    auto *job = new TEEGPlPaspEtikDruk(
        window, args.maker, args.top, args.title, args.answers, quint16(args.mode));
    return StartedInWindow(window, job);
}

// Started from the question window there is no order-lines window to tell.
TAlgWrkr *MakeOrderProductLabels(TAlgChldVen *window, TQuestionReportArgs &args)
{
    auto *job = new TOrdProdEtikDruk(
        window, args.maker, args.top, args.title, args.answers, quint16(args.mode), {}, nullptr);
    return StartedInWindow(window, job);
}

} // namespace

void RegisterLogisticsStarts()
{
    RegisterQuestionStart(30,
        [](TQuestionStartContext &context) {
            if (!SelectAllTransporters(context.Host())) {
                return false;
            }
            return context.StartSelectionReport(MakeTransportPlanning, 1);
        },
        { u"BEDRF"_s, u"RELATIE"_s, u"ORDER"_s, u"ORDREG"_s, u"REGCD"_s, u"AFLOC"_s });
    RegisterQuestionStart(34,
        [](TQuestionStartContext &context) {
            return context.StartSelectionReport(MakePackagingBalances, 1);
        },
        { u"DCSALDO"_s, u"RELATIE"_s, u"ORDER"_s, u"KARBEL"_s, u"LOCATIE"_s });
    RegisterQuestionStart(38,
        [](TQuestionStartContext &context) {
            return context.StartReport(MakePlantPassportLabels, 1);
        },
        { u"BEDRF"_s });
    RegisterQuestionStart(39,
        [](TQuestionStartContext &context) {
            return context.StartReport(MakeOrderProductLabels, 1);
        },
        { u"BEDRF"_s, u"ORDER"_s, u"ORDREG"_s, u"ORDSORT"_s, u"PROD"_s, u"RELATIE"_s });
    // Function 40 queues the printed letters of the selection for sending:
    // the job sends and its window closes at once. The selection is gone
    // either way, so the count shows 0 also when nothing was sent.
    RegisterQuestionStart(
        40,
        [](TQuestionStartContext &context) {
            const bool started
                = context.StartSelectionReport(MakeDeliveryNoteJob, avbrf_mode::kQueue);
            context.Host().SetFieldText(4, u"0"_s);
            return started;
        },
        kDeliveryNoteTables);
    RegisterQuestionStart(
        43,
        [](TQuestionStartContext &context) {
            return context.StartSelectionReport(MakeDeliveryNoteJob, avbrf_mode::kMenu);
        },
        kDeliveryNoteTables);
}
