#pragma once

// TSlvrgMut: the questions window of a selection whose criteria ask values
// at run time. One input line per question (BuildSelectionQuestions: only
// the criteria the run builds, so answer i always reaches criterion i),
// labelled with the line's name and the operator, with the dictionary's
// picture and width of the criterion's field ("NA" for a number: laid out
// as one, but letters and wildcards may be typed). Tab or a double click
// searches the criterion's table; the chosen record's field becomes the
// answer, upper case.
//
// Ok copies the answers into the starter's list (item 0 kept, item i =
// answer i) and opens the run window; while that window is open Ok only
// brings it to the front. The window stays open for another run with
// changed answers. Nothing is ever written to SELDEF.
//
// Window thread only; the child window owns the worker.

#include "windows/ui/record_edit.h"

#include <QPointer>
#include <QStringList>

#include <vector>

class TAlgChldVen;

class TSlvrgMut : public TAlgMut {
    Q_OBJECT
public:
    // callerAnswers: the starter's answers list (not owned); guard is the
    // object that owns it, so a starter that is gone is not written to.
    TSlvrgMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
        const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen,
        QStringList *callerAnswers, QObject *guard);

    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
        const QString &fieldText) override;
    void Save() override;
    bool WriteRecord() override;

    int QuestionCount() const { return int(QuestionWidths.size()); }
    // Item 0 empty, item i the answer to question i, as last collected.
    const QStringList &Answers() const { return m_answers; }
    TAlgChldVen *RunWindow() const { return m_runWindow.data(); }

    QStringList *CallerAnswers = nullptr;
    std::vector<int> QuestionTableIds;  // -1: no search
    std::vector<int> QuestionFieldNos;
    std::vector<int> QuestionWidths;
    QStringList KeyValues;

private:
    void CollectAnswers();
    bool StartRun();

    QPointer<QObject> m_callerGuard;
    QStringList m_answers;
    QPointer<TAlgChldVen> m_runWindow;
};
