#pragma once

// What the registered starts (question_starts_*.cpp) share: the answers of
// the window as a list, the windows they open beside the question window,
// the report makers' common second step and the two-choice question.
//
// Window thread only.

#include "reports/question/question_starts.h"
#include "windows/ui/child_window.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;
class TAlgWrkr;
class TDbfTb;
class TQuestionHost;

namespace question_starts {

// Item N holds the text of VRAGEN field N as the window shows it (item 0
// unused), for every field the window knows, shown or not.
QStringList AnswerList(const TQuestionHost &host);
// The text of a field as typed, trailing blanks removed.
QString Answer(const TQuestionHost &host, int field);

// The window the question window belongs to (the main window); the new
// windows of the starts are its children, as the question window is.
QWidget *MainWindowOf(TQuestionHost &host);
QString CaptionOf(TQuestionHost &host);

// The windows the jobs of a question window opened and find again while
// they are open: one for the relation-product agreements (function 10), one
// that the other windows share (functions 33 and 37). None when it was
// closed since.
enum class TRememberedSlot { RelationProducts, Shared };
TAlgChldVen *RememberedWindow(TQuestionHost &host, TRememberedSlot slot);
void RememberWindow(TQuestionHost &host, TRememberedSlot slot, TAlgChldVen *window);

// The two-choice window with "Nee" and "Ja"; true for "Ja". preselectYes
// preselects "Ja", else "Nee".
bool AskNeeJa(TQuestionHost &host, const QString &question, bool preselectYes,
    const QString &caption = QString());

// The second step of every report made in a window of the question window:
// the job becomes the window's worker and starts (opens its tables, shows
// its menu). The job, or none when its window closed on it.
template <class Job> TAlgWrkr *StartedInWindow(TAlgChldVen *window, Job *job);

// The selected orders as the delivery-note job takes them: company (3) and
// order number (6), in the order they were selected.
QStringList SelectedOrderKeys(TDbfTb *selection);

// The record selection a report takes over, as the jobs take it.
std::unique_ptr<TDbfTb> TakeSelection(TQuestionReportArgs &args);

// A report of the general kind: the class's constructor with the requesting
// window, position, title, answers, mode and the selection (none for a
// direct report).
template <class Job> TQuestionReportMaker GeneralReport()
{
    return [](TAlgChldVen *window, TQuestionReportArgs &args) -> TAlgWrkr * {
        auto *job = new Job(
            window, args.maker, args.top, args.title, args.answers, args.mode, TakeSelection(args));
        return StartedInWindow(window, job);
    };
}

bool WindowStillOpen(const QPointer<TAlgChldVen> &window);

template <class Job> TAlgWrkr *StartedInWindow(TAlgChldVen *window, Job *job)
{
    QPointer<TAlgChldVen> guard(window);
    window->Werker = job;
    const bool started = job->Start();
    return started && WindowStillOpen(guard) ? job : nullptr;
}

} // namespace question_starts
