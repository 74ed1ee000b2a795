/*
 * Runs one question window from its function definition to the started report or job. Build opens
 * the tables, lays out the fields and fills the defaults; after that each field exit goes through
 * CheckAnswer, and Save checks once more, writes the answers and calls RunStart. A start comes
 * back through StartReport or StartSelectionReport, which pack the answers into
 * TQuestionReportArgs and let MakeReport create the child window. Closing is always put off to the
 * event loop, and m_closeRequested tells the code still running to leave the fields alone.
 */
#include "reports/question/ui/question_window.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_messages.h"
#include "core/tables/table_registry.h"
#include "core/tables/temp_tables.h"
#include "masters/company.h"
#include "masters/package_switches.h"
#include "masters/system_settings.h"
#include "windows/ui/child_window.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

// The tables the window works beside VRAGEN, as far as the data dictionary
// defines them; the checks, searches and starts open what else they need
// themselves.
const char *const kWindowTables[] = {"ORDER",   "BRFTYPE", "BESTEL", "BSTRGL",  "PROD",     "LOCATIE", "BEDRF",
                                     "RELATIE", "DAGPTY",  "DAGBUY", "ORDREG",  "KOERS",    "DCSALDO", "ARCHIEF",
                                     "ORDSORT", "KARBEL",  "RELPROD", "LOCBDRBR", "INSTEL", "ARCFAK",  "ARCBON",
                                     "VBNSCD",  "BEDRFLOC"};

// Without an active dictionary no name counts as defined, and Build then opens just the window's
// own table.
bool DefinedInDictionary(const QString &name)
{
    if (!TheDictionaryTable || !TheDictionaryTable->Active())
        return false;
    QString directoryKey;
    return DictionaryTableRecord(name, directoryKey);
}

// Tells whether at least one record is selected. A missing selection, or one that throws while
// being read, counts as empty.
bool HoldsRecords(TRcSlTb *selection)
{
    if (selection == nullptr)
        return false;
    // The buffer needs one text per key part and is never empty: three parts give 3 items, none
    // gives 1.
    std::vector<QString> key(std::size_t(std::max(KeyPartCount(selection->OwnKey()), 1)));
    try {
        return selection->FirstSelection(std::span<QString>(key));
    } catch (const std::exception &) {
        return false;
    }
}

// The pointer is null on return whatever went wrong, so callers can assign a new selection to it
// straight away.
void CloseSelection(std::unique_ptr<TRcSlTb> &selection)
{
    // A selection that fails to close is given up all the same: the window
    // is going.
    try {
        if (selection)
            selection->Close();
    } catch (...) {
    }
    try {
        selection.reset();
    } catch (...) {
        (void)selection.release();
    }
}

} // namespace

TVrgnMut::TVrgnMut(TAlgChldVen *owner, TQuestionAnswersCallback onChosen, int functionNumber, const QString &caption,
                   int tableId, int left, int top, QWidget *maker)
    : TAlgMut(owner), m_functionNumber(functionNumber), m_onChosen(std::move(onChosen))
{
    // The constructor cannot return a failure, so a failed Build shows itself by closing the
    // window. No field is entered then, since the layout may be incomplete.
    if (!Build(tableId, caption, left, top, maker)) {
        if (Venster)
            Venster->close();
        return;
    }
    EnterStartField();
}

TVrgnMut::~TVrgnMut()
{
    // The members would free themselves, but an exception leaving a destructor ends the program;
    // CloseSelection swallows it.
    CloseSelection(m_selection);
    CloseSelection(m_relationSelection);
}

bool TVrgnMut::Build(int tableId, const QString &caption, int left, int top, QWidget *maker)
{
    // Read first, because the function definition, the help lines, the defaults and later
    // ReportArgs all depend on it.
    m_askDateKind = IsPackageSwitchOn(nullptr, 35);
    const std::optional<TQuestionFunction> function = QuestionFunction(m_functionNumber, m_askDateKind);
    if (!function)
        return false;
    m_function = *function;
    SetKindWord(quint16(m_functionNumber));

    // Function 48 works with its own table alone. For the others, names the dictionary does not
    // define are left out, so that they cannot make OpenTables fail.
    std::vector<TTableSpec> tables{TTableSpec(tableId)};
    if (m_functionNumber != 48) {
        for (const char *name : kWindowTables) {
            const QString table = QString::fromLatin1(name);
            if (DefinedInDictionary(table))
                tables.emplace_back(table);
        }
    }
    if (!OpenTables(tables))
        return false;

    SetMainFields(m_function.fields);
    if (!m_function.rightColumn.empty())
        SetRightColumnFields(m_function.rightColumn);
    // Kind 1: saving allowed, deleting not. Open mode 0 while building, as
    // a free window; the cancel rule's mode is set below.
    if (!Initialise(maker, tableId, 0, caption, 1, TOnChosen(), false))
        return false;
    SetKindWord(quint16(m_functionNumber));
    for (const auto &[field, characters] : QuestionDescriptionWidths())
        SetDescriptionWidth(field, characters);
    // The width, prompt and display-only settings go into the model rows before LayoutFields
    // places the fields. The IsField tests skip entries for fields this window does not have.
    for (const auto &[field, factor] : QuestionWidthFactors())
        if (Model().IsField(field))
            Model().Row(field).widthFactor = factor;
    for (const auto &[field, prompt] : m_function.prompts)
        if (Model().IsField(field))
            Model().Row(field).prompt = prompt;
    for (int field : m_function.displayOnly)
        if (Model().IsField(field))
            Model().Row(field).editable = false;
    if (!LayoutFields(top, left))
        return false;
    if (QPushButton *save = SaveButton())
        save->setText(m_function.confirmCaption);

    if (!m_function.searchButtons.empty() && !AddSearchButtons(m_function.searchButtons))
        return false;
    if (!m_function.selectButtons.empty() &&
        !AddItemButtons(m_function.selectButtons,
                        QStringList(qsizetype(m_function.selectButtons.size()), u"Selecteer"_s)))
        return false;
    for (const auto &[field, text] : QuestionHelpLines(m_functionNumber, m_askDateKind))
        SetFieldHint(field, text);
    ApplyDefaults();
    // Both arrangements shift rows that LayoutFields has already placed, so they cannot run
    // earlier.
    if (m_function.numberRangePairs)
        ArrangeFieldPairs();
    if (m_function.timesBesideDates)
        ArrangeTimesBesideDates();
    if (m_function.field13AsWideAs59) {
        TMutLabel *date = ValueLabel(13);
        TMutLabel *choice = ValueLabel(59);
        if (date != nullptr && choice != nullptr)
            // The search button is a row high plus one and overlaps the
            // value box by a pixel; one pixel less than both together.
            date->resize(choice->width() + choice->height() - 1, date->height());
    }
    if (m_function.doubleSize && Venster)
        Venster->resize(Venster->width() * 2, Venster->height() * 2);
    SetOpenMode(m_function.openMode);
    return true;
}

// Fills the start values. The sources that need a settings lookup are read just for the functions
// that use them: 39, 41 and 43.
void TVrgnMut::ApplyDefaults()
{
    TQuestionDefaultSources sources;
    sources.today = ProgramToday();
    sources.workingDate = DateTimeToQDate(WorkingDate);
    if (m_functionNumber == 39) {
        QString text133;
        GetStickerPreferenceTexts(nullptr, sources.stickerQuantityBasis, text133, sources.stickerNewOnly);
    }
    if (m_functionNumber == 41)
        sources.stickerCodes = GetStickerPreferenceCodes(nullptr);
    if (m_functionNumber == 43) {
        QString flag68;
        GetCompanyOrderFlags(nullptr, CurrentCompanyNumber, flag68, sources.companySwitch69, sources.companySwitch103);
    }
    // Field 57's width is an input for the date width of other fields as well; 8 stands in when
    // the window has no field 57.
    const int width57 = Model().IsField(57) ? Model().Row(57).width : 8;
    for (const TQuestionDefault &entry : QuestionDefaults(m_functionNumber, m_askDateKind, sources)) {
        if (!Model().IsField(entry.field))
            continue;
        QString text = entry.text;
        // A valid date replaces the entry's text, formatted to the width chosen for that field.
        if (entry.date.isValid()) {
            const int width =
                QuestionDefaultDateWidth(m_functionNumber, entry.field, Model().Row(entry.field).width, width57);
            text = DateToText(width, QDateToDateTime(entry.date));
        }
        // Padding comes after the date conversion and before the lookup below, so the lookup key
        // holds the text exactly as the field shows it. In a field of width 4, "12" becomes "
        // 12".
        if (entry.rightAligned)
            text = text.rightJustified(Model().Row(entry.field).width);
        TAlgMut::SetFieldText(entry.field, text);
        if (!entry.description.isEmpty())
            TAlgMut::SetFieldDescription(entry.field, entry.description);
        if (!entry.choiceList.isEmpty()) {
            const QString key[] = {entry.choiceList, text};
            LookupDescription(key, TKeyFields{2, 1, 2}, TableIdOf(u"KEUZE"_s), DescriptionLabel(entry.field), 3);
        }
    }
    // Defaults are not the user's input, so the window starts out as unmodified.
    Model().SetModified(false);
}

void TVrgnMut::ArrangeFieldPairs()
{
    // Each "to" field of the right column stands on the row of its "from".
    for (int from = 129; from <= 135; from += 2) {
        // The pairs are 129/130, 131/132, 133/134 and 135/136. With the left field at y 40 and the
        // right one at y 160, the right row moves by -120 and ends at 40.
        TMutLabel *left = ValueLabel(from);
        TMutLabel *right = ValueLabel(from + 1);
        if (left != nullptr && right != nullptr)
            MoveFieldRow(from + 1, 0, left->y() - right->y());
    }
}

void TVrgnMut::ArrangeTimesBesideDates()
{
    TMutLabel *date12 = ValueLabel(12);
    TMutLabel *date13 = ValueLabel(13);
    TMutLabel *time7 = ValueLabel(7);
    TMutLabel *time58 = ValueLabel(58);
    // The times must stand in a column to the right of the dates, more than 10 pixels further on;
    // in a single-column layout nothing is moved.
    if (date12 == nullptr || date13 == nullptr || time7 == nullptr || time58 == nullptr ||
        time7->x() <= date12->x() + 10)
        return;
    // The date column moves right by half a date width, which leaves room for the longer prompts
    // set below.
    const int shift = date12->width() / 2;
    for (int field : {38, 12, 13, 102, 66, 103, 104})
        MoveFieldRow(field, shift, 0);
    // The date's position is read after its own move. A date at x 100 with width 80 has gone to
    // 140, so the time lands at 140 + 80 + 15 = 235, level with the date.
    MoveFieldRow(7, date12->x() + date12->width() + 15 - time7->x(), date12->y() - time7->y());
    MoveFieldRow(58, date13->x() + date13->width() + 15 - time58->x(), date13->y() - time58->y());
    for (int field : {7, 58})
        if (QLabel *prompt = PromptLabel(field))
            prompt->hide();
    // The prompt's last character is dropped before the addition: "Datum:" becomes "Datum -
    // Tijd:". It now covers the time as well, whose own prompt is hidden.
    for (int field : {12, 13})
        if (QLabel *prompt = PromptLabel(field))
            prompt->setText(prompt->text().chopped(1) + u" - Tijd:"_s);
}

void TVrgnMut::TakeCompanySwitches()
{
    QString flag68, flag69, flag103;
    GetCompanyOrderFlags(nullptr, CurrentCompanyNumber, flag68, flag69, flag103);
    // The two switches are treated differently: field 60 takes any text that is not blank as it
    // stands, while field 99 becomes J for a J and N for everything else.
    TAlgMut::SetFieldText(60, flag69.trimmed().isEmpty() ? u"N"_s : flag69);
    TAlgMut::SetFieldText(99, flag103.trimmed() == u"J"_s ? u"J"_s : u"N"_s);
}

int TVrgnMut::PositionOfField(int field) const { return Model().PositionOf(field); }

void TVrgnMut::EnterStartField()
{
    // A start field of 0 in the definition means the first field in the window's order.
    const int field = m_function.startField != 0 ? m_function.startField : Model().FieldAt(1);
    m_startField = field;
    EnterField(field);
}

// ---- field access for the checks and starts ----

QString TVrgnMut::FieldText(int field) const
{
    if (!ShowsField(field) || !Model().IsField(field))
        return QString();
    // The field being typed in holds its text in the editor.
    return const_cast<TVrgnMut *>(this)->GetFieldText(field);
}

void TVrgnMut::SetFieldText(int field, const QString &text)
{
    // Checks and starts may set fields that this function does not have; those calls do nothing.
    if (Model().IsField(field))
        TAlgMut::SetFieldText(field, text);
}

QString TVrgnMut::FieldDescription(int field) const { return GetFieldDescription(field); }

void TVrgnMut::SetFieldDescription(int field, const QString &text)
{
    if (Model().IsField(field))
        TAlgMut::SetFieldDescription(field, text);
}

int TVrgnMut::FieldWidth(int field) const { return Model().IsField(field) ? Model().Row(field).width : 0; }

void TVrgnMut::SetRecordSelection(std::unique_ptr<TRcSlTb> selection)
{
    // When the selection already held is passed in again, two owners point at one object.
    // Releasing the parameter keeps it from being deleted here while m_selection still uses it.
    if (selection.get() == m_selection.get()) {
        (void)selection.release();
        return;
    }
    CloseSelection(m_selection);
    m_selection = std::move(selection);
}

// Leaves the window without a selection, which is the state in which TakeSelectionDataset accepts
// one back.
std::unique_ptr<TRcSlTb> TVrgnMut::TakeRecordSelection() { return std::move(m_selection); }

void TVrgnMut::SetRelationSelection(std::unique_ptr<TRcSlTb> selection)
{
    if (selection.get() == m_relationSelection.get()) {
        (void)selection.release();
        return;
    }
    CloseSelection(m_relationSelection);
    m_relationSelection = std::move(selection);
}

QWidget *TVrgnMut::Window() { return Venster.data(); }

// Asks for the close without doing it yet. Callers such as Save and Cancel still run inside this
// object, so the timer lets them return to the event loop first. A second request is ignored.
void TVrgnMut::CloseWindow()
{
    if (!Venster || m_closeRequested)
        return;
    m_closeRequested = true;
    Model().SetModified(false);
    Maker = nullptr;
    QPointer<TAlgChldVen> window = Venster;
    QTimer::singleShot(0, window.data(), [window] {
        if (window)
            window->close();
    });
}

void TVrgnMut::TakeSelectionDataset(std::unique_ptr<TDbfTb> dataset)
{
    // Ownership moves from the general table pointer to m_selection, but only for a TRcSlTb and
    // only while the window holds none. Any other dataset is closed here and freed with the
    // parameter, so a newer selection is never replaced.
    if (auto *selection = dynamic_cast<TRcSlTb *>(dataset.get()); selection != nullptr && !m_selection) {
        (void)dataset.release();
        m_selection.reset(selection);
        return;
    }
    try {
        if (dataset)
            dataset->Close();
    } catch (...) {
    }
}

QStringList TVrgnMut::CollectAnswers() const
{
    // The field being typed in goes into the list as the editor holds it.
    if (Model().IsField(CurrentField()))
        const_cast<TVrgnMut *>(this)->GetFieldText(CurrentField());
    TStrList list;
    Model().CollectFields(list);
    QStringList answers;
    for (int n = 0; n < list.Count(); ++n)
        answers.append(list.Get(n));
    return answers;
}

// ---- the framework's slots ----

int TVrgnMut::FieldExit(int field, int mode)
{
    if (!Model().IsField(field))
        return Model().PositionCount() + 1;
    // A blank company field is filled with the current company before the check looks at the
    // answers.
    if (Model().IsField(1) && Model().FieldBlank(1))
        TAlgMut::SetFieldText(1, CurrentCompanyNumber);
    if (m_functionNumber == 43 && Model().FieldBlank(60))
        TakeCompanySwitches();
    const int position = PositionOfField(field);
    const TAnswerCheck check = CheckAnswer(*this, field, mode);
    bool valid = check.accepted;
    // An accepted answer moves on by at least one position: from position 3 an advance of 0 or 1
    // gives 4, and 2 gives 5. A refused answer stays at 3. NextPosition then has the last word,
    // with the mandatory fields in view.
    const int next = valid ? position + std::max(check.advance, 1) : position;
    const int result = NextPosition(field, mode == 1 ? 1 : 2, valid, MandatoryAnswers(m_functionNumber), next);
    Model().SetModified(false);
    // Stored after the check, so that CheckAnswer still finds the dates of the previous exit in
    // the answer state.
    m_answerState.lastDateFrom = Model().IsField(12) ? Model().FieldText(12) : QString();
    m_answerState.lastDateTo = Model().IsField(13) ? Model().FieldText(13) : QString();
    return result;
}

bool TVrgnMut::FieldSearch(int field, int mode)
{
    if (!Model().IsField(field))
        return false;
    TMutLabel *value = ValueLabel(field);
    const QPoint point = value != nullptr ? value->mapToGlobal(QPoint(0, 0)) : QPoint();
    // Mode 1 empties the field before the search opens; other modes keep what was typed.
    if (mode == 1)
        TAlgMut::SetFieldText(field, QString());
    return OpenAnswerSearch(*this, field, point);
}

void TVrgnMut::ReceiveChoice(QObject *, TDbfTb *table, int tag, const QString &keyText, const QString &fieldText)
{
    // The tag carries the number of the field for which the search was opened.
    const int field = tag;
    if (!Model().IsField(field))
        return;
    if (m_startField == 0)
        m_startField = Model().FieldAt(1);
    // A display-only field does not take over the chosen record, but its exit below still runs and
    // decides where to go next.
    const bool displayOnly =
        std::find(m_function.displayOnly.begin(), m_function.displayOnly.end(), field) != m_function.displayOnly.end();
    if (!displayOnly)
        ReceiveAnswerChoice(*this, table, fieldText, keyText, field);
    const int p = FieldExit(field, 1);
    // The result of FieldExit can lie outside the positions and is brought back into range: with
    // 12 positions, 13 becomes 12, and 0 becomes 1.
    const int target = Model().IsPosition(p) ? p : std::min(p, Model().PositionCount());
    m_startField = Model().FieldAt(std::max(target, 1));
    if (m_functionNumber == 2)
        Model().SetModified(false);
    // The exit check can reach CloseWindow through the host, and a window about to close must not
    // get a field editor again.
    if (!m_closeRequested)
        EnterField(m_startField);
}

void TVrgnMut::FormActivate()
{
    // The switches are read again on each activation, which overwrites fields 60 and 99. Ready
    // keeps this from happening before the window is built.
    if (m_functionNumber == 43 && Ready())
        TakeCompanySwitches();
    TAlgMut::FormActivate();
}

void TVrgnMut::Cancel()
{
    // Functions 1, 2 and 3 close at once and bypass the cancel handling of TAlgMut, which the
    // other functions go through. The callback of function 1 is not called here.
    if (m_functionNumber == 1) {
        LeaveField(CurrentField());
        CloseWindow();
        // Without a company nothing can be worked on: the program ends.
        if (IsBlank(CurrentCompanyNumber) && m_endProgram)
            m_endProgram();
        return;
    }
    if (m_functionNumber == 2 || m_functionNumber == 3) {
        LeaveField(CurrentField());
        CloseWindow();
        return;
    }
    TAlgMut::Cancel();
}

bool TVrgnMut::WriteRecord()
{
    TDbfTb *table = Table();
    if (table == nullptr)
        return false;
    // CollectAnswers comes first because it also brings the text still in the editor into the
    // model, from which the second list is then filled.
    const QStringList answers = CollectAnswers();
    TStrList list;
    Model().CollectFields(list);
    const int count = Model().TableFieldCount();
    try {
        // Index 0 applies within this block, so First goes to the first record of the table
        // itself. That one record is overwritten each time; a new record is written only when the
        // table is empty.
        TIndexScope scope(*table, 0);
        table->First();
        if (!table->IsEmpty())
            table->SetFieldsFromList(list, count);
        else
            table->WriteListToFreeRecord(list, count, TKeyFields{1, 1});
    } catch (const plonix::dbase::DbaseError &error) {
        // The half-made change is dropped. An error in doing so is ignored, so that the message
        // below reports the original one.
        try {
            table->Cancel();
        } catch (const plonix::dbase::DbaseError &) {
        }
        if (IsRetryableDatabaseError(error))
            table_messages::ShowFileInUse(table->BaseTableName());
        else
            ShowGlyphMessage(3, u"Gegevens konden niet bewaard worden"_s, QStringList{QString::fromUtf8(error.what())},
                             0);
        return false;
    }
    // Replaced only after a successful write, so a failed save leaves the answers of the last
    // confirmation in place.
    m_answers = answers;
    Model().SetModified(false);
    return true;
}

void TVrgnMut::Save()
{
    if (!Ready() || m_closeRequested)
        return;
    const int current = CurrentField() != 0 ? CurrentField() : Model().FieldAt(1);
    LeaveField(current);
    if (m_functionNumber != 1 && m_startField == 0)
        m_startField = Model().FieldAt(1);
    // CheckAnswer sees mode 4 as given, while NextPosition gets it as 2. A valid position as
    // result means that field still needs attention, so nothing is written; any other result lets
    // the save go on.
    const int p = FieldExit(current, 4);
    if (Model().IsPosition(p)) {
        QApplication::beep();
        EnterField(Model().FieldAt(p));
        return;
    }
    if (!WriteRecord()) {
        EnterField(current);
        return;
    }
    if (m_functionNumber == 1) {
        // The callback gets what this window wrote: the shared record may
        // hold another workstation's answers by the time it would be read.
        const QStringList answers = m_answers;
        // Copied first, because CloseWindow sets Maker to null. The close itself waits for the
        // event loop, so Venster can still be passed to the callback.
        QPointer<QWidget> maker = Maker;
        ClearFields(1, Model().RowCount() - 1);
        CloseWindow();
        if (m_onChosen && maker)
            m_onChosen(Venster.data(), answers);
        return;
    }
    m_startField = Model().FieldAt(1);
    RunStart();
}

void TVrgnMut::RunStart()
{
    // A start may close this window, and the object goes with it. The guard is therefore tested
    // before any member is touched again. A function without a registered start ends up as not
    // kept.
    QPointer<TAlgChldVen> self = Venster;
    bool kept = false;
    if (const TQuestionStart *start = QuestionStart(m_functionNumber)) {
        try {
            kept = (*start)(*this);
        } catch (const std::exception &error) {
            ShowGlyphMessage(3, QString::fromUtf8(error.what()), QStringList(), 0);
            kept = false;
        }
    }
    if (!self || m_closeRequested)
        return;
    // The selection went with the report: the field shows none at once.
    if (m_functionNumber == 40 || (m_functionNumber == 41 && kept))
        TAlgMut::SetFieldText(4, u"0"_s.rightJustified(FieldWidth(4)));
    // A failed start returns the user to the first field. When a report window was opened, neither
    // branch runs and the focus stays there.
    if (!kept) {
        EnterField(Model().FieldAt(1));
    } else if (!IsLiveWindowOf(Eignr.data(), Bzgven)) {
        // A job that ran in the window: the editor stays where it was.
        EnterField(CurrentField());
    }
}

// ---- starting reports ----

std::unique_ptr<TRcSlTb> TVrgnMut::EmptySelection(int tableId)
{
    // The table reports through ok whether it could be made; the caller gets null instead of an
    // unusable selection.
    bool ok = false;
    auto selection = std::make_unique<TRcSlTb>(nullptr, ok, tableId);
    if (!ok)
        return nullptr;
    return selection;
}

bool TVrgnMut::MakeReport(const TQuestionReportMaker &make, TQuestionReportArgs &args, bool showError)
{
    QWidget *owner = Eignr.data();
    auto *window = new TAlgChldVen(owner);
    // The maker can close or delete the new window itself. The guard turns null in that case,
    // which prevents a second delete.
    QPointer<TAlgChldVen> guard(window);
    TAlgWrkr *worker = nullptr;
    try {
        worker = make(window, args);
    } catch (const std::exception &error) {
        delete guard.data();
        if (showError)
            Interaction().ShowOkBox(TOkBoxKind::Error, QString::fromUtf8(error.what()));
        return false;
    }
    if (!guard)
        return false;
    // No worker, or a window that did not survive the start, counts as a failure. A window already
    // closing is left to finish by itself.
    if (worker == nullptr || !IsLiveWindowOf(owner, guard)) {
        if (!guard->IsClosing())
            delete guard.data();
        return false;
    }
    // The window's worker is filled in only where the maker has not done so.
    if (guard->Werker == nullptr)
        guard->Werker = worker;
    // Remembered so that the next start brings this report to the front instead of opening a
    // second one.
    Bzgven = guard;
    return true;
}

TQuestionReportArgs TVrgnMut::ReportArgs(int mode)
{
    TQuestionReportArgs args;
    args.maker = Venster.data();
    args.top = OwnerClientPoint(ButtonBar()->mapToGlobal(QPoint(0, 0))).y();
    args.title = Venster ? Venster->windowTitle() : QString();
    // Built anew for every report, which keeps its own copy.
    args.answers = CollectAnswers();
    // Sales overviews that do not ask for the date kind get a fixed V as answer 66. The size test
    // ensures that item 66 exists.
    if (IsSalesOverviewFunction(m_functionNumber) && !m_askDateKind && args.answers.size() > 66)
        args.answers[66] = u"V"_s;
    args.mode = mode;
    return args;
}

bool TVrgnMut::StartReport(const TQuestionReportMaker &make, int mode)
{
    // Counts as a successful start although nothing new is made, so RunStart leaves the focus with
    // the report.
    if (IsLiveWindowOf(Eignr.data(), Bzgven)) {
        BringChildWindowToFront(Bzgven.data());
        return true;
    }
    TQuestionReportArgs args = ReportArgs(mode);
    return MakeReport(make, args, false);
}

bool TVrgnMut::StartSelectionReport(const TQuestionReportMaker &make, int mode)
{
    if (IsLiveWindowOf(Eignr.data(), Bzgven)) {
        BringChildWindowToFront(Bzgven.data());
        return true;
    }
    // Three rules apply: the sales overviews accept an empty selection but need both objects,
    // function 34 goes on without one, and every other function needs at least one selected
    // record.
    bool present = false;
    if (IsSalesOverviewFunction(m_functionNumber)) {
        // No choice made counts as all: the report gets empty selections.
        if (!HoldsRecords(m_selection.get()))
            SetRecordSelection(EmptySelection(m_functionNumber == 8 ? TableIdVBNPROD : TableIdPROD));
        if (!m_relationSelection)
            m_relationSelection = EmptySelection(TableIdRELATIE);
        present = m_selection != nullptr && m_relationSelection != nullptr;
    } else if (m_functionNumber == 34) {
        present = true;
    } else {
        present = HoldsRecords(m_selection.get());
    }
    if (!present) {
        const QString warning = QuestionSelectionWarning(m_functionNumber);
        ShowGlyphMessage(2, warning.isEmpty() ? u"U heeft geen selectie opgegeven..."_s : warning, QStringList(), 0);
        return false;
    }
    TQuestionReportArgs args = ReportArgs(mode);
    // The record selection moves into the arguments, where the maker can take it over. The
    // relation selection is only lent as a plain pointer and stays the window's.
    args.selection = TakeRecordSelection();
    args.relationSelection = m_relationSelection.get();
    // On failure, args.selection is still filled only if the maker had not taken it. It goes back
    // unless the window has received another one meanwhile.
    if (!MakeReport(make, args, true)) {
        // Nothing started: the selection stays the window's.
        if (args.selection && !m_selection)
            m_selection = std::move(args.selection);
        return false;
    }
    return true;
}
