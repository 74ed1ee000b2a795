/*
 * Connects the day statements to their callers: an installer fills the edit-class registry and the
 * registration's hook at start-up, and a function without a window opens its own tables for a
 * single linking run.
 */
#include "offers/ui/day_statement_windows.h"

#include "core/general/date_functions.h"
#include "core/globals.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "offers/day_statement_details.h"
#include "offers/ui/day_statement_grid_window.h"
#include "offers/ui/day_statement_window.h"
#include "orders/ui/delivery_note_registration_window.h"
#include "windows/ui/child_window.h"

using namespace Qt::StringLiterals;

int RunDayStatementCropLinks(const QStringList &answers)
{
    TDbList tables;
    // The list is local, so the linking has to finish within this call.
    if (!OpenDbfTbls(nullptr, {TTableSpec(TableIdDAGPTY), TTableSpec(TableIdDAGTLT)}, false, tables))
        return -1;
    // Only the two dates are trimmed before conversion; product and crop go on exactly as
    // answered.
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
        // Assigned rather than added, so a repeated installation leaves one function in the hook.
        return OpenDayStatementGrid(owner, maker, answers, 1, u"Bekijk Dagafschriften"_s, 0, top);
    };
}
