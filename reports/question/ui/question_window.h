#pragma once

// TVrgnMut: the question window. One record window over VRAGEN in its own
// child window, built from the function table (question_functions.h) for
// one function number: it asks the function's questions, checks each answer
// as the field is left (answer_checks.h), writes all answers into the first
// VRAGEN record on confirmation and runs the function's registered start
// (question_starts.h), which makes a report in a child window of its own or
// runs a job. Function 1 is the company choice at start-up: its confirmation
// hands the window's own answers to the callback and closes the window.
//
// The window owns its record selection until a report takes it over (and
// gets it back from a report that ends while the window has none), and the
// relation selection of functions 6, 7, 8 and 29 for its whole life.
//
// Window thread only. Owned by its TAlgChldVen.

#include "printing/jobs/general_document.h"
#include "reports/question/question_functions.h"
#include "reports/question/question_host.h"
#include "reports/question/question_starts.h"
#include "reports/question/ui/answer_checks.h"
#include "windows/ui/record_edit.h"

#include <QStringList>

#include <functional>
#include <memory>

class TRcSlTb;

// The company choice's callback: the window and its answers (item N is the
// text of VRAGEN field N), as the window itself wrote them.
using TQuestionAnswersCallback = std::function<void(QWidget *sender, const QStringList &answers)>;

class TVrgnMut : public TAlgMut,
                 public TQuestionHost,
                 public TQuestionStartContext,
                 public TVrgnMutSelectionSlot {
    Q_OBJECT

public:
    // Builds the window of the function on owner; a function without an
    // entry, a table that cannot be opened or a failed layout closes the
    // window again (the failing step has reported why).
    TVrgnMut(TAlgChldVen *owner, TQuestionAnswersCallback onChosen, int functionNumber, const QString &caption,
             int tableId, int left, int top, QWidget *maker);
    ~TVrgnMut() override;

    // Function 1: what Esc does when no company is current yet (the program
    // ends).
    void SetEndProgram(std::function<void()> endProgram) { m_endProgram = std::move(endProgram); }

    bool AskDateKind() const { return m_askDateKind; }
    int StartField() const { return m_startField; }
    // The answers of the last confirmation (item N = field N).
    const QStringList &Answers() const { return m_answers; }
    // The answers as the fields stand now.
    QStringList CollectAnswers() const;
    const TQuestionFunction &Definition() const { return m_function; }

    // ---- the framework's slots ----
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    void FormActivate() override;
    void Cancel() override;
    void Save() override;
    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    bool WriteRecord() override;

    // ---- TQuestionHost ----
    int FunctionNumber() const override { return m_functionNumber; }
    const std::vector<int> &ShownFields() const override { return m_function.fields; }
    QString FieldText(int field) const override;
    void SetFieldText(int field, const QString &text) override;
    QString FieldDescription(int field) const override;
    void SetFieldDescription(int field, const QString &text) override;
    int FieldWidth(int field) const override;
    TRcSlTb *RecordSelection() const override { return m_selection.get(); }
    void SetRecordSelection(std::unique_ptr<TRcSlTb> selection) override;
    std::unique_ptr<TRcSlTb> TakeRecordSelection() override;
    TRcSlTb *RelationSelection() const override { return m_relationSelection.get(); }
    void SetRelationSelection(std::unique_ptr<TRcSlTb> selection) override;
    TAnswerState &AnswerState() override { return m_answerState; }
    void SetModified(bool modified) override { Model().SetModified(modified); }
    TAlgMut &Editor() override { return *this; }
    QWidget *Window() override;
    void CloseWindow() override;

    // ---- TQuestionStartContext ----
    TQuestionHost &Host() override { return *this; }
    bool StartReport(const TQuestionReportMaker &make, int mode) override;
    bool StartSelectionReport(const TQuestionReportMaker &make, int mode) override;

    // ---- TVrgnMutSelectionSlot: a report hands the selection back ----
    bool HoldsSelectionDataset() const override { return m_selection != nullptr; }
    void TakeSelectionDataset(std::unique_ptr<TDbfTb> dataset) override;

private:
    bool Build(int tableId, const QString &caption, int left, int top, QWidget *maker);
    void ApplyDefaults();
    void ArrangeFieldPairs();
    void ArrangeTimesBesideDates();
    void TakeCompanySwitches();
    void RunStart();
    int PositionOfField(int field) const;
    // A report in a new child window of the main window; false (nothing
    // kept) when it could not be made.
    bool MakeReport(const TQuestionReportMaker &make, TQuestionReportArgs &args, bool showError);
    // What every report of this window receives: maker, position, title,
    // the answers as they stand now and the mode.
    TQuestionReportArgs ReportArgs(int mode);
    // A selection of the table for the report, when none is held.
    std::unique_ptr<TRcSlTb> EmptySelection(int tableId);
    void EnterStartField();

    int m_functionNumber = 0;
    bool m_askDateKind = false;
    TQuestionFunction m_function;
    TQuestionAnswersCallback m_onChosen;
    std::function<void()> m_endProgram;
    std::unique_ptr<TRcSlTb> m_selection;
    std::unique_ptr<TRcSlTb> m_relationSelection;
    TAnswerState m_answerState;
    int m_startField = 0;
    QStringList m_answers;
    bool m_closeRequested = false;
};
