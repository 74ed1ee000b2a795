// The exports and windows the question window starts with its answers: the
// day-statement export (function 57), the web-shop data for IBS (51), the
// correction of day statements (48), the crop links of the day statements
// (56), and the two offer lists (24 per mailing code, 25 per selected
// relation).

#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/tables/table_registry.h"
#include "florecom/webshop_export.h"
#include "masters/package_switches.h"
#include "offers/day_statement_exports.h"
#include "offers/ui/day_statement_grid_window.h"
#include "offers/ui/day_statement_windows.h"
#include "reports/print/offer_lists.h"
#include "reports/question/question_host.h"
#include "reports/question/ui/question_starts_built.h"
#include "reports/question/ui/question_starts_p.h"

#include <QCoreApplication>
#include <QGuiApplication>

using namespace question_starts;
using namespace Qt::StringLiterals;

namespace {

// ---- function 57 ----

bool ExportDayStatements(TQuestionHost &host)
{
    if (AskNeeJa(host, u"Wilt u doorgaan met exporteren dagafschriften?"_s, false)) {
        // The export shows its own progress ("Exporteren dagafschriften")
        // and puts a failure in the message log.
        bool abort = false;
        ExportDayStatementFiles(Answer(host, 12).trimmed(), Answer(host, 13).trimmed(), &abort);
        QCoreApplication::processEvents();
    }
    // Back to the first field, as after every export.
    return false;
}

// ---- function 51 ----

bool PrepareWebShopExport(TQuestionHost &host)
{
    // "Nee" changes nothing and leaves the window as it is; after the
    // export the editor starts again at the first field.
    const bool exported = StartIbsExport(host.Window(), Answer(host, 91));
    QCoreApplication::processEvents();
    return !exported;
}

// ---- function 48 ----

bool OpenDayStatementCorrection(TQuestionHost &host)
{
    if (TAlgChldVen *open = RememberedWindow(host, TRememberedSlot::Shared)) {
        BringChildWindowToFront(open);
        return true;
    }
    if (Answer(host, 12).trimmed().isEmpty() || Answer(host, 13).trimmed().isEmpty()) {
        return false;
    }
    // With the day statements in the package they are the auction's own:
    // the grid only shows them.
    const quint16 kind = IsPackageSwitchOn(nullptr, 1) ? 4 : 1;
    TAlgChldVen *window = OpenDayStatementGrid(
        MainWindowOf(host), host.Window(), AnswerList(host), kind, u"Corrigeren Dagafschriften"_s, 0, 0);
    RememberWindow(host, TRememberedSlot::Shared, window);
    return window != nullptr;
}

// ---- function 56 ----

bool MakeDayStatementCropLinks(TQuestionHost &host)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    int made = 0;
    {
        // The busy display of the job, as the question window's other jobs have.
        TProgressScope busy(u"Dagafschrift-teelten aanmaken"_s);
        made = RunDayStatementCropLinks(AnswerList(host));
    }
    QGuiApplication::restoreOverrideCursor();
    if (made < 0) {
        ShowMessageWindow(u"Dagafschrift-teelten aanmaken: de tabellen konden niet geopend worden."_s, 5);
    }
    return true;
}

// ---- functions 24 and 25 ----

template <class Job> TAlgWrkr *MakeOfferList(TAlgChldVen *window, TQuestionReportArgs &args)
{
    auto *job
        = new Job(window, args.maker, args.top, args.title, args.answers, quint16(args.mode), TakeSelection(args));
    return StartedInWindow(window, job);
}

const QStringList kOfferListTables = { u"BEDRF"_s, u"AANB"_s, u"AANBR"_s, u"AANBRS"_s, u"AANBRPR"_s, u"RELATIE"_s,
    u"INSTEL"_s, u"KEUZE"_s, u"KOERS"_s, u"MEDE"_s, u"SRTKM"_s, u"VALUTA"_s, u"PROD"_s, u"FOTO"_s };

} // namespace

void RegisterExportStarts()
{
    RegisterQuestionStart(57, [](TQuestionStartContext &context) { return ExportDayStatements(context.Host()); },
        { u"BEDRF"_s, u"DAGPTY"_s, u"DAGBUY"_s, u"DAGSCD"_s });
    RegisterQuestionStart(51, [](TQuestionStartContext &context) { return PrepareWebShopExport(context.Host()); },
        { u"RELATIE"_s, u"PROD"_s, u"AANB"_s, u"AANBR"_s, u"AANBRS"_s, u"AANBRPR"_s, u"VBNPGRP"_s, u"VBNPROD"_s,
            u"RELMCD"_s, u"VALUTA"_s, u"INSTEL"_s, u"FOTO"_s });
    RegisterQuestionStart(48, [](TQuestionStartContext &context) { return OpenDayStatementCorrection(context.Host()); },
        { u"DAGPTY"_s, u"DAGBUY"_s });
    RegisterQuestionStart(56, [](TQuestionStartContext &context) { return MakeDayStatementCropLinks(context.Host()); },
        { u"DAGPTY"_s, u"DAGTLT"_s });
    RegisterQuestionStart(
        24, [](TQuestionStartContext &context) { return context.StartSelectionReport(MakeOfferList<TAnbdMcDruk>, 1); },
        kOfferListTables + QStringList { u"RELMCD"_s });
    RegisterQuestionStart(
        25, [](TQuestionStartContext &context) { return context.StartSelectionReport(MakeOfferList<TAnbdRlDruk>, 1); },
        kOfferListTables + QStringList { u"RLCONT"_s });
}
