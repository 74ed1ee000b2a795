// The jobs of the question window that archive or clean up: the order
// archiving (function 44), the deletion of old acknowledgements (14) and of
// day statements (18), the clean-up of the archive and its histories (23)
// and the merge of two relations (45).

#include "reports/question/cleanup_jobs.h"
#include "reports/question/order_archiving.h"
#include "reports/question/question_host.h"
#include "reports/question/ui/question_starts_built.h"
#include "reports/question/ui/question_starts_p.h"

using namespace question_starts;
using namespace Qt::StringLiterals;

namespace {

bool IsYes(const QString &text) { return text.trimmed() == QLatin1String("J"); }

} // namespace

void RegisterArchiveStarts()
{
    RegisterQuestionStart(44,
        [](TQuestionStartContext &context) {
            TQuestionHost &host = context.Host();
            return ArchiveOrders(host, IsYes(Answer(host, 93)), IsYes(Answer(host, 125)));
        },
        { u"ORDER"_s, u"ORDREG"_s, u"ORDSORT"_s, u"KARBEL"_s, u"DAGPTY"_s, u"DAGBUY"_s, u"ARCHIEF"_s, u"DCSALDO"_s,
            u"PROD"_s, u"VBNSCD"_s, u"LOCATIE"_s, u"INSTEL"_s });
    RegisterQuestionStart(14,
        [](TQuestionStartContext &context) {
            DeleteOldAcknowledgements(context.Host());
            // Closed whatever the answer.
            context.Host().CloseWindow();
            return true;
        },
        { u"APERAKR"_s });
    RegisterQuestionStart(18, [](TQuestionStartContext &context) { return DeleteDayStatements(context.Host()); },
        { u"DAGPTY"_s, u"DAGBUY"_s, u"DAGSCD"_s, u"DAGTLT"_s });
    RegisterQuestionStart(23,
        [](TQuestionStartContext &context) {
            CleanUpArchives(context.Host());
            return true;
        },
        { u"ARCHIEF"_s, u"ARCFAK"_s, u"ARCBON"_s });
    RegisterQuestionStart(45,
        [](TQuestionStartContext &context) { return StartReplaceDuplicateRelations(context.Host()); },
        { u"RELATIE"_s });
}
