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
#include <QStringList>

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
    // Called with the window's own answers (item N is the text of VRAGEN
    // field N) when the company choice is confirmed; empty for none. Not the
    // shared VRAGEN record: another workstation may have confirmed its own
    // question window in between.
    std::function<void(const QStringList &answers)> onResult;
    // The company choice: Esc while no company is current ends the program.
    std::function<void()> onEndProgram;
};
// Builds the worker on the window (the window's Werker is stored by the
// caller); the worker's class name is "TVrgnMut".
using TQuestionWindowClass = std::function<TAlgWrkr *(TAlgChldVen *owner, const TQuestionWindowRequest &request)>;
void SetQuestionWindowClass(TQuestionWindowClass questionClass);
const TQuestionWindowClass &QuestionWindowClass();
// Installs TVrgnMut as the question-window class and registers the start of
// function 1 (the company choice, whose confirmation reports to the main
// window itself).
void InstallQuestionWindow();
// The day-statement prints the main window starts itself: the automatic
// print of its day-statement timer and the menu action (progress in status
// panel 1), and the rejected delivery notes as report class
// "TDrukAfgDagaf".
void InstallDayStatementReports();

// What a report window is opened with.
struct TReportWindowRequest {
    QWidget *maker = nullptr;
    // The answers as the question window hands them on: item N is the text
    // of VRAGEN field N (item 0 unused), as the print jobs read them.
    TStrList answers;
    QString title;
    int top = 0;
};
using TReportWindowClass = std::function<TAlgWrkr *(TAlgChldVen *owner, const TReportWindowRequest &request)>;
// Binds a report class ("TDrukAfgDagaf", "TFusten", "TMedewerkers") by name.
void BindReportWindowClass(const QString &className, TReportWindowClass reportClass);
TReportWindowClass ReportWindowClass(const QString &className);
// Binds the packaging and employee lists ("TFusten", "TMedewerkers").
void InstallMasterListReports();
// The class of overview 1, 2 or 3; empty for another number.
QString OverviewReportClassName(int overview);
// The title of the overview window.
QString OverviewTitle(int overview);

// Whether the worker is of the class or derives from it (by its Qt class
// name).
bool WorkerIsOfClass(const TAlgWrkr *worker, const QString &className);

// The answers of overview 1: item 12 today and item 13 the day two days ago,
// both "dd-mm-yy".
TStrList RejectedDayStatementAnswers();

// The texts of the window services.
inline const char *const kWindowNotCreated = "Nieuw Venster kon Niet gemaakt worden";
inline const char *const kOverviewNotCreated = "Overzicht kon Niet gemaakt worden";
