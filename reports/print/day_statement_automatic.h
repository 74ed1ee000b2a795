#pragma once

// The automatic day-statement print that the main window's day-statement
// timer and its menu action "Da&gafschriften (niet afgedrukte - afgelopen 2
// dagen)" start: TDagAfsDruk in its automatic mode, in a job window of its
// own on the main window, over every auction centre of LOCATIE.
//
// The previous run's window, when it still stands (a run that was broken
// off leaves it open), is closed first. Nothing runs without an auction
// centre whose code and location are both filled. A run that cannot be made
// is written to the message log; the timer goes on either way.
//
// Window thread only.

#include "reports/print/day_statement_print.h"

#include <QPointer>

class QWidget;
class TAlgChldVen;

inline constexpr const char *kAutomaticDayStatementCaption = "Automatisch afdrukken dagafschriften";

// The new run's window while it still stands after the run (after an
// abort), else none.
QPointer<TAlgChldVen> StartAutomaticDayStatementPrint(
    QWidget *mainWindow, TAlgChldVen *previousRun, const TDayStatementStatusPanel &panel);
