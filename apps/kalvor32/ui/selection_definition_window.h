#pragma once

// TSelDefMut: the selection definition window over the headers of SELDEF.
// This version has its run mode (kind 5, "Uitvoeren Selectie"): only the
// code is asked, an unknown code is not accepted, the description shows
// beside it, and Ok starts the run (StartSelectionRun), through the
// questions window when the criteria ask values. The window stays open for
// further runs; Ok while its run window, or the questions window of the
// same code, is open brings that window to the front. Closing the window
// closes its questions window. Nothing is ever written in this mode.
//
// Window thread only; the child window owns the worker.

#include "windows/ui/record_edit.h"

#include <QPointer>
#include <QStringList>

class TAlgChldVen;

class TSelDefMut : public TAlgMut {
    Q_OBJECT
public:
    TSelDefMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
        const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    ~TSelDefMut() override;

    int FieldExit(int field, int mode) override;
    void Save() override;
    bool WriteRecord() override;

    // The run window started last; none when it was closed.
    TAlgChldVen *RunWindow() const { return m_runWindow.data(); }
    TAlgChldVen *QuestionsWindow() const { return m_questionsWindow.data(); }
    const QStringList &Answers() const { return m_answers; }

private:
    bool CheckCode();

    QStringList m_answers;
    QPointer<TAlgChldVen> m_runWindow;
    QPointer<TAlgChldVen> m_questionsWindow;
};
