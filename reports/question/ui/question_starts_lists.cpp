// The master-data lists the question window starts: the relations per
// relation type (12) and per mailing code (13), and the products of the
// selected product kinds (31). The packaging and employee lists are opened
// by the main window itself.

#include "reports/print/master_lists.h"
#include "reports/question/ui/question_starts_built.h"
#include "reports/question/ui/question_starts_p.h"

using namespace question_starts;
using namespace Qt::StringLiterals;

void RegisterMasterListStarts()
{
    RegisterQuestionStart(12,
        [](TQuestionStartContext &context) { return context.StartReport(GeneralReport<TDrukSelRelType>(), 1); },
        { u"RELATIE"_s, u"KEUZE"_s });
    RegisterQuestionStart(13,
        [](TQuestionStartContext &context) { return context.StartReport(GeneralReport<TDrukSelMailCd>(), 1); },
        { u"MAILCD"_s, u"RELATIE"_s, u"RELMCD"_s });
    RegisterQuestionStart(31,
        [](TQuestionStartContext &context) { return context.StartSelectionReport(GeneralReport<TProducten>(), 1); },
        { u"PROD"_s, u"KEUZE"_s });
}
