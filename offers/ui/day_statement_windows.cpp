#include "offers/ui/day_statement_windows.h"

#include "core/general/date_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "masters/package_switches.h"
#include "offers/day_statement_details.h"
#include "offers/ui/day_statement_grid_window.h"
#include "offers/ui/day_statement_window.h"
#include "orders/ui/delivery_note_registration_window.h"
#include "reports/question/question_host.h"
#include "reports/question/question_starts.h"
#include "windows/ui/child_window.h"

#include <QCursor>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace {

// Item N the text of answer N, as the question window shows it.
QStringList Answers(const TQuestionHost &host)
{
    QStringList answers{QString()};
    for (int field = 1; field <= 136; ++field)
        answers << host.FieldText(field);
    return answers;
}

QWidget *MainWindowOf(TQuestionHost &host)
{
    QWidget *window = host.Window();
    if (auto *child = qobject_cast<TAlgChldVen *>(window); child != nullptr && child->OwnerWindow() != nullptr)
        return child->OwnerWindow();
    return window;
}

}  // namespace

int RunDayStatementCropLinks(const QStringList &answers)
{
    TDbList tables;
    if (!OpenDbfTbls(nullptr, {TTableSpec(TableIdDAGPTY), TTableSpec(TableIdDAGTLT)}, false, tables))
        return -1;
    return LinkDayStatementLotsToCrop(*tables.GetTable(TableIdDAGPTY), *tables.GetTable(TableIdDAGTLT),
                                      CurrentCompanyNumber, DateTextToYmd(answers.value(12).trimmed()),
                                      DateTextToYmd(answers.value(13).trimmed()), answers.value(44), answers.value(126));
}

void InstallDayStatementWindows()
{
    // "Verkoop > Dagafschriften > &Wijzigen".
    BindDayStatementWindowClass();
    // Opened for viewing from the registration, but editable (kind 1).
    TOrdRRegistrTbl::DayStatementWindowHook() = [](QWidget *owner, QWidget *maker, const QStringList &answers,
                                                   int top) -> TAlgChldVen * {
        return OpenDayStatementGrid(owner, maker, answers, 1, u"Bekijk Dagafschriften"_s, 0, top);
    };
    RegisterQuestionStart(
        48,
        [](TQuestionStartContext &context) {
            TQuestionHost &host = context.Host();
            const quint16 kind = IsPackageSwitchOn(nullptr, 1) ? 4 : 1;
            return OpenDayStatementGrid(MainWindowOf(host), host.Window(), Answers(host), kind,
                                        u"Corrigeren Dagafschriften"_s, 0, 0) != nullptr;
        },
        {u"DAGPTY"_s, u"DAGBUY"_s});
    RegisterQuestionStart(
        56,
        [](TQuestionStartContext &context) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            int made = 0;
            {
                // The busy display of the job, as the question window's other jobs have.
                TProgressScope busy(u"Dagafschrift-teelten aanmaken"_s);
                made = RunDayStatementCropLinks(Answers(context.Host()));
            }
            QGuiApplication::restoreOverrideCursor();
            if (made < 0)
                ShowMessageWindow(u"Dagafschrift-teelten aanmaken: de tabellen konden niet geopend worden."_s, 5);
            return true;
        },
        {u"DAGPTY"_s, u"DAGTLT"_s});
}
