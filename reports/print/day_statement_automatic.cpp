/*
 * Prepares and starts an unattended print run in a child window. The records of LOCATIE with both
 * fields 1 and 2 filled go into a selection table, which is handed over to a TDagAfsDruk of kind 2
 * as its owner. The window is held in a QPointer, which turns null by itself when the window is
 * destroyed, so the result tells the caller whether it still stands.
 */
#include "reports/print/day_statement_automatic.h"

#include "core/general/text_functions.h"
#include "core/message_logger.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "core/tables/temp_tables.h"
#include "windows/ui/child_window.h"

#include <QCoreApplication>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

constexpr int kAnswerCount = 131;

void LogFailure(const QString &reason)
{
    const QString text = u"Automatisch afdrukken dagafschriften kon niet starten: "_s + reason;
    if (TheMessageLogger) {
        TheMessageLogger->AddMessage(text, QStringList(), false);
    }
}

} // namespace

QPointer<TAlgChldVen> StartAutomaticDayStatementPrint(
    QWidget *mainWindow, TAlgChldVen *previousRun, const TDayStatementStatusPanel &panel)
{
    QPointer<TAlgChldVen> window;
    try {
        table_use::TTableUse centres(mainWindow, nullptr, TableIdLOCATIE);
        if (!centres) {
            return window;
        }
        bool ok = false;
        auto selection = std::make_unique<TRcSlTb>(mainWindow, ok, TableIdLOCATIE);
        if (!ok) {
            return window;
        }
        centres->SetIndexNr(1);
        for (centres->First(); !centres->Eof(); centres->Next()) {
            if (!IsBlank(centres->GetFieldText(1)) && !IsBlank(centres->GetFieldText(2))) {
                selection->ToggleCurrentRecord(*centres.Table());
            }
        }
        if (selection->SelectionCount() == 0) {
            return window;
        }
        // The old window goes only after the checks above, so a call that stops early leaves it
        // open.
        if (previousRun != nullptr) {
            previousRun->close();
        }
        QStringList answers;
        for (int i = 0; i < kAnswerCount; ++i) {
            answers << QString();
        }
        answers[14] = u"A"_s;
        // Answer 15 set to "J" makes PrintConsignment print the buyer lines of clock consignments
        // too.
        answers[15] = u"J"_s;
        const int top = mainWindow != nullptr ? mainWindow->height() / 2 : 0;
        window = new TAlgChldVen(mainWindow);
        auto *job = new TDagAfsDruk(window, window, top, QString::fromUtf8(kAutomaticDayStatementCaption), answers, 2,
            std::move(selection));
        window->Werker = job;
        job->SetStatusPanel(panel);
        // Start may end with the window already destroyed, so the pointer is tested again before a
        // failure is logged.
        if (!job->Start() && window) {
            LogFailure(u"de tabellen van de dagafschriften konden niet worden geopend."_s);
        }
    } catch (const std::exception &error) {
        LogFailure(QString::fromLocal8Bit(error.what()));
        delete window.data();
    }
    QCoreApplication::processEvents();
    return window;
}
