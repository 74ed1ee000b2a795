#pragma once

// The question window (TVrgnMut) as its answer checks, searches and starts
// see it. The window implements this; the checks (ui/answer_checks.h) and the
// registered starts (question_starts.h) work through it only, so they can be
// tested on a host of their own without the window.
//
// Fields are VRAGEN field numbers. Window thread only.

#include <QString>

#include <memory>
#include <vector>

class QWidget;
class TAlgMut;
class TRcSlTb;
struct TAnswerState;

class TQuestionHost {
public:
    virtual ~TQuestionHost() = default;

    // The function number (1 to 62) the window was opened with.
    virtual int FunctionNumber() const = 0;
    // The fields the function shows, in display order.
    virtual const std::vector<int> &ShownFields() const = 0;
    bool ShowsField(int field) const;

    // The text of a field as the window shows it; blank for a field the
    // function does not show.
    virtual QString FieldText(int field) const = 0;
    virtual void SetFieldText(int field, const QString &text) = 0;
    virtual QString FieldDescription(int field) const = 0;
    virtual void SetFieldDescription(int field, const QString &text) = 0;
    // The width of the field in VRAGEN (the data dictionary).
    virtual int FieldWidth(int field) const = 0;

    // The record selection (orders for most functions); null when the window
    // holds none. Take hands it over (a report that takes it).
    virtual TRcSlTb *RecordSelection() const = 0;
    virtual void SetRecordSelection(std::unique_ptr<TRcSlTb> selection) = 0;
    virtual std::unique_ptr<TRcSlTb> TakeRecordSelection() = 0;
    // The relation selection of functions 6, 7, 8 and 29; it stays with the
    // window for as long as it lives.
    virtual TRcSlTb *RelationSelection() const = 0;
    virtual void SetRelationSelection(std::unique_ptr<TRcSlTb> selection) = 0;

    // What the checks remember between two field exits (ui/answer_checks.h).
    virtual TAnswerState &AnswerState() = 0;

    virtual void SetModified(bool modified) = 0;
    // The window's editor (the framework's search and selection openers,
    // lookups); its widget is the parent of message boxes.
    virtual TAlgMut &Editor() = 0;
    virtual QWidget *Window() = 0;
    // Closes the window after the running check or start (functions 14, 23
    // and 35 close after their job).
    virtual void CloseWindow() = 0;
};

inline bool TQuestionHost::ShowsField(int field) const
{
    for (int shown : ShownFields())
        if (shown == field)
            return true;
    return false;
}
