// The sales reports that the question window starts: the sales overviews
// per relation, product, VBN product and registration code (functions 6,
// 7, 8 and 29), which get the window's relation selection besides the
// product selection they take over, and the sales overview of order lines
// (21) and the stock list (36), which need no selection.

#include "reports/print/sales_overview.h"
#include "reports/print/sales_overview_lines.h"
#include "reports/print/stock_list.h"
#include "reports/question/ui/question_starts_built.h"
#include "reports/question/ui/question_starts_p.h"

using namespace question_starts;
using namespace Qt::StringLiterals;

namespace {

// The relation selection stays the question window's; the product (or VBN
// product) selection becomes the job's.
template <class Job> TQuestionReportMaker SalesOverviewReport()
{
    return [](TAlgChldVen *window, TQuestionReportArgs &args) -> TAlgWrkr * {
        auto *job = new Job(window, args.maker, args.top, args.title, args.answers, args.mode, args.relationSelection,
            TakeSelection(args));
        return StartedInWindow(window, job);
    };
}

template <class Job> void RegisterSalesOverview(int function, QStringList tables)
{
    tables << u"PAKKET"_s << u"INSTEL"_s << u"BEDRF"_s;
    RegisterQuestionStart(
        function,
        [](TQuestionStartContext &context) { return context.StartSelectionReport(SalesOverviewReport<Job>(), 1); },
        tables);
}

template <class Job> TQuestionReportMaker QuestionStartsSalesDirectReport()
{
    return [](TAlgChldVen *window, TQuestionReportArgs &args) -> TAlgWrkr * {
        auto *job = new Job(window, args.maker, args.top, args.title, args.answers, args.mode);
        return StartedInWindow(window, job);
    };
}

} // namespace

void RegisterSalesReportStarts()
{
    const QStringList common
        = { u"ARCHIEF"_s, u"ORDER"_s, u"ORDREG"_s, u"PROD"_s, u"RELATIE"_s, u"DAGPTY"_s, u"DAGBUY"_s };
    RegisterSalesOverview<TDrukOpbrSelRel>(6, common);
    RegisterSalesOverview<TDrukOpbrSelPrd>(7, common + QStringList { u"AFLOC"_s });
    RegisterSalesOverview<TDrukOpbrSelVBNPrd>(8, common + QStringList { u"VBNPROD"_s });
    RegisterSalesOverview<TDrukOpbrSelRegCd>(29, common + QStringList { u"REGCD"_s, u"RGCO"_s, u"BEDRFLOC"_s });
    RegisterQuestionStart(21,
        [](TQuestionStartContext &context) { return context.StartReport(QuestionStartsSalesDirectReport<TDrukVerkOvz>(), 1); },
        { u"ORDER"_s, u"ORDREG"_s, u"RELATIE"_s });
    RegisterQuestionStart(36,
        [](TQuestionStartContext &context) { return context.StartReport(QuestionStartsSalesDirectReport<TVoorraadDruk>(), 1); },
        { u"PROD"_s, u"RELATIE"_s });
}
