/*
 * Turns the criteria that ask a value into an input form and hands the typed texts to the run. The
 * constructor builds the questions, lays them over borrowed table rows and fills three parallel
 * vectors; fields, search tags and answer items count from 1, so the other methods read those
 * vectors at the number minus one. Leaving, searching and choosing move the user through the
 * fields. Save then gathers the texts through WriteRecord before StartRun passes them to a run
 * window or raises the one still open.
 */
#include "apps/kalvor32/ui/selection_questions_window.h"

#include "apps/kalvor32/selection_definition.h"
#include "apps/kalvor32/selection_start.h"
#include "apps/kalvor32/ui/selection_start_window.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "windows/ui/child_window.h"

#include <QApplication>
#include <QPushButton>

using namespace Qt::StringLiterals;

TSlvrgMut::TSlvrgMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
    const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen,
    QStringList *callerAnswers, QObject *guard)
    : TAlgMut(owner)
    , CallerAnswers(callerAnswers)
    , KeyValues(keyValues)
    , m_callerGuard(guard)
{
    // Callers may pass fewer items; the padding keeps at(1), the code, readable here and in
    // StartRun.
    while (KeyValues.size() < 9)
        KeyValues << QString();
    const int id = tableId >= 0 ? tableId : TableIdSELDEF;
    const QString code = KeyValues.at(1);
    // A blank code opens no table at all. Each later step runs only while ok still holds, so every
    // failure ends at the single close further down.
    bool ok = !code.trimmed().isEmpty() && OpenTables({ TTableSpec(id) });
    TDbfTb *seldef = ok ? Tables().GetTable(id) : nullptr;
    std::vector<TSelectionQuestion> questions;
    if (seldef != nullptr)
        questions = BuildSelectionQuestions(*seldef, code);
    // The input lines borrow the rows of SELDEF's first fields; nothing is
    // ever written back, the answers live in the window alone.
    ok = ok && !questions.empty() && int(questions.size()) <= seldef->FieldCount();
    if (ok) {
        std::vector<int> fields;
        for (int i = 1; i <= int(questions.size()); ++i)
            fields.push_back(i);
        // These field numbers only supply rows to Initialise: three questions borrow fields 1 to
        // 3, whatever those fields hold. The loop below then replaces their prompt, picture and
        // width.
        SetMainFields(fields);
        ok = Initialise(maker, id, openMode, caption, kindWord, std::move(onChosen), false);
    }
    if (ok) {
        for (int i = 1; i <= int(questions.size()); ++i) {
            const TSelectionQuestion &question = questions[std::size_t(i - 1)];
            record_edit::TMutRow &row = Model().Row(i);
            row.prompt = question.Label;
            row.picture = question.Picture;
            row.width = question.Width;
            row.widthFactor = 0;
            row.editable = true;
            row.descriptionWidth = 0;
            row.letterButtons.clear();
            row.masked = false;
            int searchTable = -1;
            // A table name without an id yet is added to the name list to get one. A question
            // without a table keeps -1, which makes FieldSearch refuse it.
            if (!question.TableName.isEmpty()) {
                searchTable = TableIdOf(question.TableName);
                if (searchTable < 0 && TableNames)
                    searchTable = TableNames->Add(question.TableName);
            }
            // The three vectors grow together, one entry per question in order. QuestionCount() is
            // the size of the widths, so it is 0 until this loop has run.
            QuestionTableIds.push_back(searchTable);
            QuestionFieldNos.push_back(question.FieldNo);
            QuestionWidths.push_back(question.Width);
        }
        ok = LayoutFields(top, left);
    }
    if (!ok) {
        Venster->close();
        return;
    }
    for (int i = 1; i <= QuestionCount(); ++i) {
        if (QuestionTableIds[std::size_t(i - 1)] >= 0)
            SetFieldHint(i, u"Dubbel-klik of [Tab] = Zoeken"_s);
    }
    // Answers of an earlier run are offered only while they still fit the
    // questions one for one.
    if (CallerAnswers != nullptr && CallerAnswers->size() == QuestionCount() + 1) {
        // One misfit rejects the whole list. With widths 8 and 3 the list must have three items,
        // and items 1 and 2 must be exactly 8 and 3 characters long.
        bool fits = true;
        for (int i = 1; i <= QuestionCount() && fits; ++i)
            fits = CallerAnswers->at(i).size() == QuestionWidths[std::size_t(i - 1)];
        for (int i = 1; i <= QuestionCount() && fits; ++i)
            SetFieldText(i, CallerAnswers->at(i));
    }
    m_rightsLetter = u"W"_s;
    if (SaveButton() != nullptr)
        SaveButton()->setText(u"Ok"_s);
    Model().SetModified(false);
    EnterField(1);
}

int TSlvrgMut::FieldExit(int field, int mode)
{
    // The picture is the only check; the window stores nothing, so closing
    // never asks to save.
    Model().SetModified(false);
    // The 0 is returned before any next position is worked out.
    if (mode == 3)
        return 0;
    bool valid = true;
    return NextPosition(field, mode, valid, {}, Model().PositionOf(field) + 1);
}

bool TSlvrgMut::FieldSearch(int field, int mode)
{
    if (field < 1 || field > QuestionCount())
        return false;
    const int tableId = QuestionTableIds[std::size_t(field - 1)];
    if (tableId < 0)
        return false;
    // The text is read before mode 1 empties the field, so the search still starts from what was
    // typed.
    const QString text = GetFieldText(field);
    if (mode == 1)
        SetFieldText(field, QString());
    // The search is placed at the lower left corner of the value, in screen coordinates; without a
    // label it falls back to 0,0.
    const QPoint point = ValueLabel(field) != nullptr
        ? ValueLabel(field)->mapToGlobal(QPoint(0, ValueLabel(field)->height()))
        : QPoint();
    // The field number goes along as the tag, by which ReceiveChoice finds the question again.
    return OpenRecordSearch(tableId, point, field, text.trimmed(), QuestionFieldNos[std::size_t(field - 1)], 1);
}

void TSlvrgMut::ReceiveChoice(QObject *, TDbfTb *table, int tag, const QString &, const QString &fieldText)
{
    if (tag < 1 || tag > QuestionCount())
        return;
    const int fieldNo = QuestionFieldNos[std::size_t(tag - 1)];
    // The text sent along serves only when there is no table or the question's field number lies
    // outside it.
    QString answer = fieldText;
    if (table != nullptr && fieldNo >= 1 && fieldNo <= table->FieldCount())
        answer = table->GetFieldText(fieldNo);
    SetFieldText(tag, answer.toUpper());
    Model().SetModified(false);
    // The choice counts as leaving the field in mode 1, so the cursor moves on; when no valid
    // position comes back it stays where it is.
    const int next = FieldExit(tag, 1);
    if (Model().IsPosition(next))
        EnterField(Model().FieldAt(next));
}

void TSlvrgMut::CollectAnswers()
{
    m_answers = QStringList { QString() };
    for (int i = 1; i <= QuestionCount(); ++i)
        m_answers << GetFieldText(i);
    // The guard turns null once the object owning the list is destroyed, and the raw pointer must
    // not be followed after that. Without a guard the list is never written either.
    if (CallerAnswers == nullptr || !m_callerGuard)
        return;
    // Item 0 belongs to the starter: a list of "X", "A" with the new answer "B" becomes "X", "B".
    const QString kept = CallerAnswers->isEmpty() ? QString() : CallerAnswers->first();
    *CallerAnswers = m_answers;
    (*CallerAnswers)[0] = kept;
}

bool TSlvrgMut::WriteRecord()
{
    CollectAnswers();
    Model().SetModified(false);
    return true;
}

bool TSlvrgMut::StartRun()
{
    // The pointer clears itself when the run window is destroyed, so the next Ok opens a new one.
    // While it is still open, newly collected answers are not passed to it.
    if (m_runWindow) {
        BringChildWindowToFront(m_runWindow.data());
        return true;
    }
    TDbfTb *seldef = Tables().GetTable(Model().TableId());
    TStrList parameters;
    bool asks = false;
    if (seldef == nullptr || !ReadSelectionStart(*seldef, KeyValues.at(1), parameters, asks))
        return false;
    // mapTo needs a real ancestor, hence the test; otherwise the top stays 0. The height is added
    // so that the run window starts at this window's lower edge.
    QWidget *owner = Eignr ? Eignr.data() : Venster->OwnerWindow();
    int top = 0;
    if (owner != nullptr && owner->isAncestorOf(Venster.data()))
        top = Venster->mapTo(owner, QPoint(0, Venster->height())).y();
    return OpenSelectionRunWindow(owner, m_answers, parameters, Venster->windowTitle(), top, Venster.data(),
        m_runWindow);
}

void TSlvrgMut::Save()
{
    // The current field is left before the answers are read. Afterwards the cursor stands on the
    // first question for another run, or returns to the field it came from when no run window
    // opened.
    const int current = CurrentField() > 0 ? CurrentField() : 1;
    LeaveField(current);
    WriteRecord();
    EnterField(1);
    if (!StartRun())
        EnterField(current);
}
