/*
 * Calls the eight group registrations one after another, so one call sets up all their
 * question-window functions.
 */
#include "reports/question/ui/question_starts_built.h"

void RegisterBuiltQuestionStarts()
{
    RegisterOrderDocumentStarts();
    RegisterLogisticsStarts();
    RegisterQuestionJobStarts();
    RegisterPrintReportStarts();
    RegisterArchiveStarts();
    RegisterExportStarts();
    RegisterSalesReportStarts();
    RegisterMasterListStarts();
}
