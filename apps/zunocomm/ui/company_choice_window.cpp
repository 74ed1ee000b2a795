/*
 * Asks for the company and the work date and passes the answers to the main window. Build opens
 * the tables, lays out the fields and fills in the running company and working date. Leaving a
 * field runs FieldExit, which checks the answer and fills the descriptions and the company name; a
 * choice from the search list goes through the same check. Save repeats the checks for both
 * questions, writes the record, closes the window and only then calls the callback.
 */
#include "apps/zunocomm/ui/company_choice_window.h"

#include "apps/zunocomm/company_table.h"
#include "apps/zunocomm/settings_checks.h"
#include "apps/zunocomm/ui/main_window.h"
#include "apps/zunocomm/zunocomm_tables.h"
#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "windows/ui/child_window.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <exception>

using namespace Qt::StringLiterals;
using namespace zunocomm;

namespace {

constexpr int kChoiceCompany = 1;
constexpr int kChoiceDate = 2;
constexpr int kChoiceName = 3;

}  // namespace

// If Build fails the window is closed at once. With a maker of another type m_main stays null, and
// the running company then reads as empty.
TVrgnMut::TVrgnMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                   const QString &caption, const QStringList &answers, quint16 kindWord, TOnChosen onChosen)
    : TAlgMut(owner)
{
    m_main = qobject_cast<TfrmMainZunoComm *>(maker);
    if (!Build(maker, top, left, tableId, openMode, caption, answers, kindWord, std::move(onChosen)))
        Venster->close();
}

QString TVrgnMut::RunningCompany() const { return m_main != nullptr ? m_main->CompanyNumber() : QString(); }

bool TVrgnMut::Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
                     const QStringList &answers, quint16 kindWord, TOnChosen onChosen)
{
    // VRAGEN must be there, since the answers are stored in it.
    if (!OpenTables({TTableSpec(int(kTableVRAGEN)), TTableSpec(int(kTableBEDRF))}) ||
        Tables().GetTable(kTableVRAGEN) == nullptr)
        return false;
    SetMainFields({kChoiceCompany, kChoiceDate});
    // The callback is this window's own: the base reports key values, the
    // main window needs the three answers.
    m_chosen = std::move(onChosen);
    if (!Initialise(maker, tableId, openMode, caption, kindWord, TOnChosen(), false))
        return false;
    SetDescriptionWidth(kChoiceCompany, 28);
    SetDescriptionWidth(kChoiceDate, 12);
    if (!LayoutFields(top, left))
        return false;
    if (SaveButton() != nullptr)
        SaveButton()->setText(u"Ok"_s);
    for (int field = 1; field < Model().RowCount() && field < answers.size(); ++field) {
        if (!IsBlank(answers.at(field)))
            SetFieldText(field, answers.at(field));
    }
    AddSearchButtons({kChoiceCompany});
    SetFieldHint(kChoiceCompany, u"Dubbel-klik of [Tab] = Zoeken"_s);
    SetFieldText(kChoiceCompany, RunningCompany());
    SetFieldText(kChoiceDate, DateToText(Model().Row(kChoiceDate).width, WorkingDate));
    SetOpenMode(1);
    // Filling in the fields is not an edit by the user, so the mark is taken off before the window
    // is entered.
    Model().SetModified(false);
    EnterField(kChoiceCompany);
    return true;
}

// Returns the position to go to next. A blank company is first replaced by the running one,
// whichever field is being left, so it only stays blank when the program has no company yet.
int TVrgnMut::FieldExit(int field, int mode)
{
    if (IsBlank(GetFieldText(kChoiceCompany)) && !IsBlank(RunningCompany()))
        SetFieldText(kChoiceCompany, RunningCompany());
    bool valid = true;
    const QString text = GetFieldText(field);
    if (field == kChoiceCompany) {
        // Cleared first, so a failed check can't leave the name of an earlier company beside the
        // new number.
        SetFieldDescription(field, QString());
        valid = !IsBlank(text);
        if (valid) {
            TDbfTb *companies = Tables().GetTable(kTableBEDRF);
            const int width = companies != nullptr ? companies->FieldSize(kBedrfNumber) : 10;
            // The key is brought to exactly the width of the number field: at width 10, "12" gets
            // eight spaces behind it, and a longer text is cut off.
            const QString values[] = {text.trimmed().leftJustified(width, u' ', true)};
            valid = LookupDescription(values, TKeyFields{1, 1}, int(kTableBEDRF), DescriptionLabel(field), 2);
            // Field 3 follows the lookup both ways: an unknown number empties it, so the name
            // always belongs to the number checked last.
            SetFieldText(kChoiceName, valid ? TrimRightSpaces(GetFieldDescription(field)) : QString());
        }
    } else if (field == kChoiceDate) {
        SetFieldDescription(field, QString());
        const TWorkDateCheck check =
            CheckWorkDate(text, Model().Row(kChoiceDate).width, QDateToDateTime(ProgramToday()));
        // The text from the check goes back into the field even when the date is refused; the
        // weekday is shown only for a valid one.
        SetFieldText(field, check.text);
        if (check.valid)
            SetFieldDescription(field, check.weekday);
        valid = check.valid;
    }
    const int position = Model().PositionOf(field);
    // A valid answer proposes the following position, an invalid one the field's own, which holds
    // the cursor there.
    const int next = NextPosition(field, mode, valid, {kChoiceCompany, kChoiceDate}, valid ? position + 1 : position);
    Model().SetModified(false);
    return next;
}

// Only the company has a search list. It opens under the value label, hence the label's height in
// the conversion to screen coordinates.
bool TVrgnMut::FieldSearch(int field, int)
{
    if (IsBlank(GetFieldText(kChoiceCompany)))
        SetFieldText(kChoiceCompany, RunningCompany());
    if (field != kChoiceCompany)
        return false;
    const QPoint point = ValueLabel(field) != nullptr
                             ? ValueLabel(field)->mapToGlobal(QPoint(0, ValueLabel(field)->height()))
                             : QPoint();
    return OpenRecordSearch(int(kTableBEDRF), point, field, GetFieldText(field).trimmed(), 2, 1);
}

// The tag is the field number the search was opened for. A tag that is no field, or a field that
// can't be edited, is ignored.
void TVrgnMut::ReceiveChoice(QObject *, TDbfTb *, int tag, const QString &keyText, const QString &fieldText)
{
    if (!Model().IsField(tag) || !Model().Row(tag).editable)
        return;
    SetFieldText(tag, keyText);
    SetFieldDescription(tag, TrimRightSpaces(fieldText));
    // Runs the same check as typing does, which also fills the name in field 3. If the result is
    // no position, the cursor stays on the chosen field.
    const int next = FieldExit(tag, 1);
    EnterField(Model().IsPosition(next) ? Model().FieldAt(next) : tag);
}

void TVrgnMut::Cancel()
{
    // This branch leaves the closing to the main window. With a running company, or without a main
    // window, the window simply closes and no answers are passed on.
    if (IsBlank(RunningCompany()) && m_main != nullptr) {
        // Without a company the program has nothing to do.
        m_main->EndWithoutCompany();
        return;
    }
    Model().SetModified(false);
    Maker = nullptr;
    if (Venster)
        Venster->close();
}

// Nothing is stored or reported until both answers pass. A failed write also keeps the window
// open, with the cursor back in the current field.
void TVrgnMut::Save()
{
    LeaveField(CurrentField());
    for (int field : {kChoiceCompany, kChoiceDate}) {
        // An invalid or missing answer takes the cursor (the check beeps).
        const int next = FieldExit(field, 2);
        if (Model().IsPosition(next)) {
            EnterField(Model().FieldAt(next));
            return;
        }
    }
    if (!WriteRecord()) {
        EnterField(CurrentField());
        return;
    }
    const QStringList answers{TrimRightSpaces(GetFieldText(kChoiceCompany)), GetFieldText(kChoiceDate).trimmed(),
                              TrimRightSpaces(GetFieldText(kChoiceName))};
    // The callback runs after the window is closed, so it and the maker are copied first. Maker is
    // cleared in between, which is why the test below looks at the copy.
    const TOnChosen chosen = m_chosen;
    QWidget *maker = Maker;
    Maker = nullptr;
    if (Venster)
        Venster->close();
    if (chosen && maker != nullptr)
        chosen(Venster.data(), Table(), answers);
}

// Keeps VRAGEN to one record: the first is overwritten when there is one, and a record is added
// only to an empty table. Returns false when nothing was stored.
bool TVrgnMut::WriteRecord()
{
    TDbfTb *table = Table();
    if (table == nullptr)
        return false;
    try {
        table->SetIndexNr(0);
        table->First();
        if (!table->IsEmpty() && !table->Eof())
            table->EditWithRetry(5000);
        else
            table->Append();
        for (int field : {kChoiceCompany, kChoiceDate, kChoiceName}) {
            // A table with fewer fields than the window is accepted; the extra answer is then not
            // stored.
            if (field <= table->FieldCount())
                table->SetFieldText(field, GetFieldText(field));
        }
        table->Post();
    } catch (const std::exception &error) {
        // Drops the half-finished edit or append, but only if the table is still open after the
        // error.
        if (table->Active())
            table->Cancel();
        ShowGlyphMessage(3, u"De keuze kon niet bewaard worden"_s, QStringList{QString::fromUtf8(error.what())}, 0);
        return false;
    }
    Model().SetModified(false);
    return true;
}
