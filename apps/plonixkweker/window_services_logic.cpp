// The parts of the main window's services that need no window: the class
// references of other subsystems, the overview answers, the backup and the
// tool paths.

#include "apps/plonixkweker/window_services.h"

#include "core/general/date_functions.h"
#include <QHash>

namespace {

TQuestionWindowClass &QuestionClass()
{
    static TQuestionWindowClass questionClass;
    return questionClass;
}

QHash<QString, TReportWindowClass> &ReportClasses()
{
    static QHash<QString, TReportWindowClass> classes;
    return classes;
}

}  // namespace

void SetQuestionWindowClass(TQuestionWindowClass questionClass)
{
    QuestionClass() = std::move(questionClass);
}

const TQuestionWindowClass &QuestionWindowClass()
{
    return QuestionClass();
}

void BindReportWindowClass(const QString &className, TReportWindowClass reportClass)
{
    ReportClasses().insert(className, std::move(reportClass));
}

TReportWindowClass ReportWindowClass(const QString &className)
{
    return ReportClasses().value(className);
}

QString OverviewReportClassName(int overview)
{
    switch (overview) {
    case 1:
        return QStringLiteral("TDrukAfgDagaf");
    case 2:
        return QStringLiteral("TFusten");
    case 3:
        return QStringLiteral("TMedewerkers");
    default:
        return QString();
    }
}

QString OverviewTitle(int overview)
{
    switch (overview) {
    case 1:
        return QStringLiteral("Overzicht Afgekeurde Dagafschriften");
    case 2:
        return QStringLiteral("Overzicht Fusten");
    case 3:
        return QStringLiteral("Overzicht Medewerkers");
    default:
        return QString();
    }
}

TStrList RejectedDayStatementAnswers()
{
    TStrList answers;
    const QDate today = ProgramToday();
    // Item N is answer N, as every report reads its answers.
    answers.Put(12, DateToText(8, QDateToDateTime(today)));
    answers.Put(13, DateToText(8, QDateToDateTime(today.addDays(-2))));
    return answers;
}
