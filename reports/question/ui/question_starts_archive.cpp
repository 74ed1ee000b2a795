// The jobs of the question window that archive or clean up: the order
// archiving (function 44).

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
        { u"ORDER"_s, u"ORDREG"_s, u"ORDSORT"_s, u"KARBEL"_s, u"DAGPTY"_s, u"DAGBUY"_s,
            u"ARCHIEF"_s, u"DCSALDO"_s, u"PROD"_s, u"VBNSCD"_s, u"LOCATIE"_s, u"INSTEL"_s });
}
