#pragma once

// What the confirmation of the question window starts, by function number.
// Each report or job registers its start here (at program start, beside the
// other window classes); the main window's menu action of a function is on
// when its start is registered and the tables it names are defined in the
// data dictionary, and off otherwise.
//
// A start runs after the answers were checked and written to VRAGEN. A
// report start asks the context to make the report in a new child window
// (StartReport, StartSelectionReport: these bring an open report of the same
// window to the front instead, warn when a selection is missing and show a
// creation error); a job start runs its job with the window's answers.
//
// Window thread only.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;
class TAlgChldVen;
class TAlgWrkr;
class TQuestionHost;
class TRcSlTb;

// What a report receives besides its child window.
struct TQuestionReportArgs {
    // The requesting window: the question window's widget (the report's
    // maker).
    QWidget *maker = nullptr;
    int top = 0;
    // The question window's caption.
    QString title;
    // Item N holds the text of VRAGEN field N as the window shows it (item 0
    // is unused).
    QStringList answers;
    int mode = 1;
    // Selection reports: the record selection, which the report takes over
    // (null for function 34 without one), and for functions 6, 7, 8 and 29
    // the relation selection, which stays with the window.
    std::unique_ptr<TRcSlTb> selection;
    TRcSlTb *relationSelection = nullptr;
};

// Makes the report in the window; null (or an exception, whose text a
// selection report shows) when it could not be made.
using TQuestionReportMaker = std::function<TAlgWrkr *(TAlgChldVen *window, TQuestionReportArgs &args)>;

class TQuestionStartContext {
public:
    virtual ~TQuestionStartContext() = default;
    virtual TQuestionHost &Host() = 0;
    // A report without a record selection; true when a report window was
    // made or was already open.
    virtual bool StartReport(const TQuestionReportMaker &make, int mode) = 0;
    // A report over the record selection; false when nothing was selected
    // (after the function's warning) or the report could not be made.
    virtual bool StartSelectionReport(const TQuestionReportMaker &make, int mode) = 0;
};

// True when the window keeps its state (a report started or already open, a
// job that leaves the editor where it is); false sends the editor back to
// the function's first field.
using TQuestionStart = std::function<bool(TQuestionStartContext &context)>;

// Registers (or replaces) the start of a function, with the tables it needs
// (by name, as the data dictionary has them).
void RegisterQuestionStart(int function, TQuestionStart start, const QStringList &tables = {});
void UnregisterQuestionStart(int function);
// The start of the function; null when none is registered.
const TQuestionStart *QuestionStart(int function);
// The tables the start of the function named; empty when none is registered.
QStringList QuestionStartTables(int function);
