// The report jobs on the layout engine that the question window starts:
// the day-statement print (function 4) and the rejected delivery notes
// (function 9).

#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "core/tables/temp_tables.h"
#include "reports/print/day_statement_print.h"
#include "reports/print/rejected_notes.h"
#include "reports/question/question_host.h"
#include "reports/question/ui/question_starts_built.h"
#include "reports/question/ui/question_starts_p.h"

using namespace question_starts;
using namespace Qt::StringLiterals;

namespace {

// Without a chosen auction centre the statements of every centre print: an
// empty or missing selection gets every LOCATIE record.
bool SelectAllCentresWhenNone(TQuestionHost &host)
{
    if (host.RecordSelection() == nullptr) {
        bool ok = false;
        auto selection = std::make_unique<TRcSlTb>(host.Window(), ok, TableIdLOCATIE);
        if (!ok) {
            return false;
        }
        host.SetRecordSelection(std::move(selection));
    }
    TRcSlTb *selection = host.RecordSelection();
    if (selection->SelectionCount() > 0) {
        return true;
    }
    table_use::TTableUse centres(host.Window(), nullptr, TableIdLOCATIE);
    if (!centres) {
        return false;
    }
    centres->SetIndexNr(1);
    for (centres->First(); !centres->Eof(); centres->Next()) {
        if (!centres->GetFieldText(1).trimmed().isEmpty()) {
            selection->ToggleCurrentRecord(*centres.Table());
        }
    }
    return true;
}

} // namespace

void RegisterPrintReportStarts()
{
    RegisterQuestionStart(4,
        [](TQuestionStartContext &context) {
            if (!SelectAllCentresWhenNone(context.Host())) {
                return false;
            }
            return context.StartSelectionReport(GeneralReport<TDagAfsDruk>(), 1);
        },
        { u"DAGBUY"_s, u"DAGPTY"_s, u"PROD"_s, u"VBNPROD"_s, u"RELATIE"_s, u"INSTEL"_s, u"VBNSCD"_s, u"ORDER"_s,
            u"ORDREG"_s, u"ORDSORT"_s, u"BEDRF"_s, u"LOCATIE"_s });
    RegisterQuestionStart(9,
        [](TQuestionStartContext &context) { return context.StartReport(GeneralReport<TDrukAfgDagaf>(), 1); },
        { u"DAGPTY"_s });
}
