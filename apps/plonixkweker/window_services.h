#pragma once

// The window classes the main window opens by reference but that belong to
// other subsystems: the question window (TVrgnMut), which starts every report
// and batch job by function number and also makes the company choice, and
// the report windows of the three overviews. Each subsystem installs its
// class at program start; until then the actions that need one stay
// disabled (TfrmMainPlonixKweker::ActionAvailable).
//
// The work windows of the menu are the record-window classes of the
// edit-class registry (windows/ui/edit_class_registry.h), opened with open
// mode 0 (an ordinary window, not one for a single record).
//
// Window thread only.

#include "core/lists.h"

#include <QString>

#include <functional>

class QWidget;
class TAlgChldVen;
class TAlgWrkr;
class TDbfTb;

// What the question window is opened with.
struct TQuestionWindowRequest {
    // The window that asked (the main window); the worker's Maker.
    QWidget *maker = nullptr;
    // The question-window function; the worker's kind word (1 is the company
    // choice).
    int functionNumber = 0;
    QString caption;
    // The question table VRAGEN.
    int tableId = -1;
    int left = 0;
    int top = 0;
    // Called with the chosen data set when the window reports a result;
    // empty for none.
    std::function<void(TDbfTb *chosen)> onResult;
};
// Builds the worker on the window (the window's Werker is stored by the
// caller); the worker's class name is "TVrgnMut".
using TQuestionWindowClass = std::function<TAlgWrkr *(TAlgChldVen *owner, const TQuestionWindowRequest &request)>;
void SetQuestionWindowClass(TQuestionWindowClass questionClass);
const TQuestionWindowClass &QuestionWindowClass();

// What a report window is opened with.
struct TReportWindowRequest {
    QWidget *maker = nullptr;
    // The answers of the question window, answer n at index n - 1.
    TStrList answers;
    QString title;
    int top = 0;
};
using TReportWindowClass = std::function<TAlgWrkr *(TAlgChldVen *owner, const TReportWindowRequest &request)>;
// Binds a report class ("TDrukAfgDagaf", "TFusten", "TMedewerkers") by name.
void BindReportWindowClass(const QString &className, TReportWindowClass reportClass);
TReportWindowClass ReportWindowClass(const QString &className);
// The class of overview 1, 2 or 3; empty for another number.
QString OverviewReportClassName(int overview);
// The title of the overview window.
QString OverviewTitle(int overview);

// Whether the worker is of the class or derives from it (by its Qt class
// name).
bool WorkerIsOfClass(const TAlgWrkr *worker, const QString &className);

// The answers of overview 1: answer 12 today ("dd-mm-yy") and 13 the day
// two days ago in the same form.
TStrList RejectedDayStatementAnswers();

// The texts of the window services.
inline const char *const kWindowNotCreated = "Nieuw Venster kon Niet gemaakt worden";
inline const char *const kOverviewNotCreated = "Overzicht kon Niet gemaakt worden";
