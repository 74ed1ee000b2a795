/*
 * Lets the user edit the communication settings of one company, with the company's message filter
 * rows in a grid on one of the tabs. The window pauses the schedule, loads one record and keeps
 * its values in the field model, except the passwords, which stay in m_passwords behind a mask.
 * Moving the cursor runs EnterField, FieldExit and LeaveField; Save repeats FieldExit over the
 * positions, and WriteRecord stores the record first and the filter rows second. The window
 * supplies the lock id under which the grid loads its rows: a refused lock makes both read-only,
 * and FormCloseQuery releases the lock.
 */
#include "apps/zunocomm/ui/settings_window.h"

#include "apps/zunocomm/comm_settings.h"
#include "apps/zunocomm/helper_routines.h"
#include "apps/zunocomm/ims_handler.h"
#include "apps/zunocomm/message_filters.h"
#include "apps/zunocomm/settings_checks.h"
#include "apps/zunocomm/ui/main_window.h"
#include "apps/zunocomm/zunocomm_log.h"
#include "apps/zunocomm/zunocomm_tables.h"
#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"
#include "core/ui/standard_dialogs.h"
#include "platform/os/paths.h"
#include "windows/browse_row_store.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using namespace zunocomm;

namespace {

// The number under which Build registers the grid's tab and by which EmbeddedTable finds the grid
// again. It shares the numbering of the fields, so no field list in Build may contain it.
constexpr int kFilterTableField = 24;

// The columns of the filter grid: six shown, three carried.
enum FilterColumn {
    // The order is tied to the field list in DefineColumns: the sixth entry there, field 8, is
    // kFolderColumn. Moving a name here without moving its field there puts texts in the wrong
    // column.
    kSenderColumn = 0,
    kSubjectColumn,
    kContentTypeColumn,
    kSoundColumn,
    kExtensionColumn,
    kFolderColumn,
    kTypeColumn,
    kCompanyColumn,
    kSequenceColumn,
};

// These three lists hold field numbers of the settings record. The first two choose the check in
// FieldExit; the third goes to NextPosition, whatever kind of field was left.
const std::vector<int> kSwitchFields{11, 13, 14, 15, 16, 17, 18, 19, 45};
const std::vector<int> kFolderFields{9, 10, 12, 20, 32, 54};
const std::vector<int> kRequiredFields{2, 3, 4, 7, 27};

bool Contains(const std::vector<int> &fields, int field)
{
    return std::find(fields.begin(), fields.end(), field) != fields.end();
}

// The caption serves as the proposed file name in the folder dialog. FolderOfChoice cuts the last
// part off the confirmed path, so there has to be a name to cut. Field 54 takes the default.
QString FolderCaption(int field)
{
    switch (field) {
    case 9:
        return u"Ontvang-directory EDI-bestanden"_s;
    case 10:
        return u"Verzend-directory EDI-bestanden"_s;
    case 12:
        return u"Logbestanden-directory"_s;
    case 20:
        return u"Ongeldig-directory EDI-bestanden"_s;
    case 32:
        return u"Verwerkt-directory EDI-bestanden"_s;
    default:
        return u"Exportdirectory"_s;
    }
}

// Tells an untouched mask from a typed password: "***" gives true, also with spaces behind it, and
// "**a" gives false. The test on empty is needed because zero stars in zero characters would
// otherwise count as a mask.
bool OnlyStars(const QString &text)
{
    const QString trimmed = TrimRightSpaces(text);
    return !trimmed.isEmpty() && trimmed.count(u'*') == trimmed.size();
}

// The shared dialogs when the program made them, else a dialog of our own;
// the title they had is put back afterwards.
QString DefaultChooser(QWidget *parent, const TSettingsFileChoice &choice)
{
    std::unique_ptr<QFileDialog> own;
    QFileDialog *dialog = nullptr;
    if (GlobVens != nullptr) {
        // A folder is chosen by confirming a name inside it, which is why a folder choice takes
        // the save dialog.
        dialog = choice.folder ? GlobVens->SaveDlg() : GlobVens->OpenDlg();
    } else {
        own = std::make_unique<QFileDialog>(parent);
        dialog = own.get();
    }
    // The four old values must be read before the first setter below, because the shared dialog is
    // used by other windows too.
    const QString previousTitle = dialog->windowTitle();
    const QStringList previousFilters = dialog->nameFilters();
    const QFileDialog::AcceptMode previousMode = dialog->acceptMode();
    const QFileDialog::FileMode previousFileMode = dialog->fileMode();
    dialog->setWindowTitle(choice.title);
    dialog->setNameFilters(choice.filters);
    dialog->setAcceptMode(choice.folder ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(choice.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::ReadOnly, false);
    // A start folder that does not exist is passed over, and the dialog opens where it already
    // stood.
    if (!choice.startFolder.isEmpty() && QFileInfo(choice.startFolder).isDir())
        dialog->setDirectory(choice.startFolder);
    dialog->selectFile(choice.startName);
    QString chosen;
    // A cancelled dialog and an accepted one without a file both leave the result empty, which the
    // callers take as no choice.
    if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
        chosen = dialog->selectedFiles().constFirst();
    dialog->setWindowTitle(previousTitle);
    dialog->setNameFilters(previousFilters);
    dialog->setAcceptMode(previousMode);
    dialog->setFileMode(previousFileMode);
    return chosen;
}

// The folder of a confirmed folder choice, ending in "/".
QString FolderOfChoice(const QString &chosen)
{
    // Drops the last part of the path: "/data/in/Logbestanden-directory" becomes "/data/in/". The
    // root already ends in a slash and does not get a second one.
    QString folder = QFileInfo(chosen).absolutePath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

}  // namespace

// Hands out a reference, so assigning to the result replaces the dialog for the settings fields
// and the filter grid alike. Both callers treat an empty function as a cancelled choice.
TSettingsFileChooser &SettingsFileChooser()
{
    static TSettingsFileChooser chooser = DefaultChooser;
    return chooser;
}

// ---- TCInstMut ----

TCInstMut::TCInstMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                     const QString &caption, const QStringList &, quint16 kindWord, TOnChosen onChosen)
    : TAlgMut(owner)
{
    // Null when another kind of window made this one. The company then stays empty, Build refuses
    // and the window closes.
    m_main = qobject_cast<TfrmMainZunoComm *>(maker);
    // The filter grid, made while this window builds, asks its window for
    // the company and the lock holder.
    if (Venster && Venster->Werker == nullptr)
        Venster->Werker = this;
    // The schedule stays off while the settings are being changed.
    if (m_main != nullptr) {
        m_main->PauseCommunication();
        m_company = m_main->CompanyNumber().trimmed();
    }
    if (!Build(maker, top, left, tableId, openMode, caption, kindWord, std::move(onChosen)))
        Venster->close();
}

// Links the entry field the user sees to the protected field that is stored. Zero means that the
// field is no password, and the callers use it as that test; m_passwords is keyed by the protected
// number, not by the shown one.
int TCInstMut::PasswordFieldOf(int shownField)
{
    switch (shownField) {
    case 26:
        return kInstelDialUpPassword;
    case 27:
        return kInstelPop3Password;
    case 56:
        return kInstelIbsPassword;
    default:
        return 0;
    }
}

// False at any step makes the constructor close the window. The tables come first, then the lock
// id, the fields and tabs, the layout, and last the record with the values that LoadRecord
// compares against later.
bool TCInstMut::Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
                      quint16 kindWord, TOnChosen onChosen)
{
    if (m_company.isEmpty())
        return false;
    if (!OpenTables({TTableSpec(int(kTableINSTEL)), TTableSpec(int(kTableBERFLTR)), TTableSpec(int(kTableBERTYPE))}) ||
        Tables().GetTable(kTableINSTEL) == nullptr)
        return false;
    // Needed before the grid loads its rows: LoadRows gives up when the lock id is still 0.
    m_filterLockId = NewLockWindowId();
    SetMainFields({1, 26, 2, 3, 5, 4, 7, 27, 29, 30, 11, 45, 55, 59, 60});
    SetRightColumnFields({29, 30, 11, 45, 55, 42, 43, 44, 59, 60});
    AddTab(u"Directory's en Bestanden"_s, {6, 9, 20, 10, 32, 12}, u' ', 0);
    AddTab(u"Edi Verwerking"_s, {31, 33, 58}, u' ', 0);
    AddTab(u"Loginstellingen"_s, {13, 14, 15, 16, 17, 18, 19, 57}, u' ', 0);
    AddTab(u"Verbindingsschema"_s, {21, 22, 23, 42, 43, 44}, u' ', 0);
    AddTab(u"Inbeldagen"_s, {35, 36, 37, 38, 39, 40, 41}, u' ', 0);
    AddTab(u"IBS"_s, {46, 47, 56, 49, 50, 51, 52, 53, 54}, u' ', 0);
    AddTableTab(u"Bericht Filter"_s, kFilterTableField, TblCtrlClass<TBerfTbl>(), 8);
    if (!Initialise(maker, tableId, openMode, caption, kindWord, std::move(onChosen), false))
        return false;
    SetDescriptionWidth(kInstelDialUpEntryNr, 20);
    auto widen = [this](std::initializer_list<int> fields, double factor) {
        for (int field : fields) {
            // A field without a row in the model is skipped, so the lists below may name more
            // fields than the window has.
            if (Model().IsField(field))
                Model().Row(field).widthFactor = factor;
        }
    };
    widen({2, 3, 4, 5, 6, 7, 9, 10, 12, 20, 26, 27, 31, 32, 33, 58}, 0.4);
    widen({11, 13, 14, 15, 16, 17, 18, 19, 45, 55, 57}, 1.2);
    widen({46, 47, 50, 51, 52, 53, 54, 56}, 0.5);
    if (!LayoutFields(top, left))
        return false;
    // A field gets something to open only when FieldSearch has a branch for it; for other numbers
    // that method returns false without a dialog.
    AddSearchButtons({1, 6, 9, 10, 12, 20, 31, 32, 53, 54, 58});

    TDbfTb *settings = Table();
    settings->SetIndexNr(1);
    const QString keys[] = {m_company};
    // The company in the record is compared once more after the search, so that a record of
    // another company is never loaded into this window.
    const bool found = settings->FindKeyFields(keys, TKeyFields{1, kInstelCompany}) &&
                       settings->GetFieldText(kInstelCompany).trimmed() == m_company;
    if (found) {
        LoadRecord(*settings);
    } else if (TTblCtrl *filters = EmbeddedTable(kFilterTableField)) {
        // A company without settings may still have filter rows; they are
        // the window's only under its lock.
        filters->LoadRows();
        if (auto *grid = dynamic_cast<TBerfTbl *>(filters); grid != nullptr && grid->LockRefused())
            MakeReadOnly();
    }
    // Set on both paths, because a company without a record still has to show its number and be
    // saved under it.
    SetFieldText(kInstelCompany, m_company);
    m_loadedValues.clear();
    // Field numbers start at 1 and the list at 0, so the text of field n is at n - 1. LoadRecord
    // relies on this shift when it puts the texts back.
    for (int field = 1; field < Model().RowCount(); ++field)
        m_loadedValues.append(GetFieldText(field));
    // One fixed record: a save closes the window.
    SetOpenMode(1);
    // Filling the fields is no change by the user, so the flag is cleared after the last
    // SetFieldText.
    Model().SetModified(false);
    EnterField(CurrentField() != 0 ? CurrentField() : Model().FieldAt(1));
    return true;
}

void TCInstMut::MakeReadOnly()
{
    // Making the rows uneditable stops typing only. FieldSearch, ReceiveChoice, Save and
    // WriteRecord test this flag themselves, and a new method that changes or stores something has
    // to do the same.
    m_readOnly = true;
    for (int field = 1; field < Model().RowCount(); ++field)
        Model().Row(field).editable = false;
    if (SaveButton() != nullptr)
        SaveButton()->hide();
    if (TTblCtrl *filters = EmbeddedTable(kFilterTableField))
        filters->MaySave = false;
    if (Venster)
        Venster->setWindowTitle(Venster->windowTitle() + u" (alleen lezen)"_s);
}

void TCInstMut::LoadRecord(TDbfTb &table)
{
    TTblCtrl *filters = EmbeddedTable(kFilterTableField);
    // During Build the list of loaded values is still empty, so the first load does not ask the
    // grid. A later load asks it first, before anything in the window is replaced.
    if (!m_loadedValues.isEmpty() && filters != nullptr && !filters->MayLeave()) {
        // The unsaved filter rows stay: so do the fields they belong to.
        for (int field = 1; field <= int(m_loadedValues.size()) && field < Model().RowCount(); ++field)
            SetFieldText(field, m_loadedValues.at(field - 1));
        return;
    }
    // Has to run before the loop below: it fills the cells from the table, and the loop then
    // empties the protected ones and masks the entry fields.
    TAlgMut::LoadRecord(table);
    // What the table holds of the passwords is protected: the window works
    // with the clear values and shows their length only.
    // The clear values stay out of the window's cells, hidden ones too:
    // whatever reads the cells (an accessibility client) finds no password.
    for (int shown : {26, 27, 56}) {
        const int real = PasswordFieldOf(shown);
        const QString clear = ReadSettingsField(Table(), m_company, real);
        m_passwords[real] = clear;
        SetFieldText(real, QString());
        SetFieldText(shown, MaskedPassword(clear));
    }
    // The grid learns of a refused lock in its LoadRows, so this can be tested only after the
    // load.
    if (auto *grid = dynamic_cast<TBerfTbl *>(filters); grid != nullptr && grid->LockRefused())
        MakeReadOnly();
    // Taken after the masking, so this copy holds no clear password either.
    m_loadedValues.clear();
    for (int field = 1; field < Model().RowCount(); ++field)
        m_loadedValues.append(GetFieldText(field));
    Model().SetModified(false);
}

// The base class goes first because it places the editor. It may end on another field than the one
// asked for, hence the comparison with CurrentField before a password is put in the editor.
void TCInstMut::EnterField(int field)
{
    TAlgMut::EnterField(field);
    const int real = PasswordFieldOf(field);
    if (real == 0 || field != CurrentField())
        return;
    if (MutItem *editor = ActiveEditor(); editor != nullptr && editor->Active) {
        // The echo mode changes before the text is set; the other way round the clear password
        // would be readable for a moment.
        editor->setEchoMode(QLineEdit::Password);
        editor->setText(TrimRightSpaces(m_passwords.value(real)));
    }
}

// The base class comes last here, the reverse of EnterField: by then the editor holds only the
// mask, and that is all the base class can pick up.
void TCInstMut::LeaveField(int field)
{
    const int real = PasswordFieldOf(field);
    MutItem *editor = real != 0 && field == CurrentField() ? ActiveEditor() : nullptr;
    if (editor != nullptr && editor->Active) {
        // The typed password goes to its protected field; the entry field
        // keeps only its length, so the clear text never reaches a label.
        const QString typed = editor->text();
        m_passwords[real] = typed;
        SetFieldText(field, MaskedPassword(typed));
        // The mask replaces the text before the normal echo returns, otherwise the typed password
        // would show.
        editor->setText(MaskedPassword(typed));
        editor->setEchoMode(QLineEdit::Normal);
    }
    TAlgMut::LeaveField(field);
}

// Checks and tidies the field being left and answers where the cursor goes: NextPosition is
// offered the same position after a refusal and the following one otherwise. Save calls it as
// well, so a branch must also work for a field that was never entered.
int TCInstMut::FieldExit(int field, int mode)
{
    QString text = GetFieldText(field);
    bool valid = true;
    if (field == kInstelDialUpEntryNr) {
        SetFieldDescription(field, QString());
        if (IsBlank(text)) {
            SetFieldText(kInstelDialUpName, QString());
        } else {
            // The number is stored right-aligned over the width of the field and looked up in that
            // form: with a width of 4, "7" becomes three spaces and a 7. A longer text is not cut.
            const int width = Model().Row(field).width;
            const QString number = text.trimmed().rightJustified(width, u' ');
            if (number != text)
                SetFieldText(field, number);
            const QString values[] = {number};
            valid = LookupDescription(values, TKeyFields{1, 1}, int(kTableRASSERV), DescriptionLabel(field), 2);
            // The name is derived from the number, so it is rewritten at each exit and emptied
            // when the lookup fails; an old name never stays beside a new number.
            SetFieldText(kInstelDialUpName, valid ? TrimRightSpaces(GetFieldDescription(field)) : QString());
        }
    } else if (field == kInstelSenderAddress || field == kInstelServiceAddress) {
        if (!IsBlank(text) && !IsValidEmailAddress(text.trimmed())) {
            ShowGlyphMessage(2, u"Ongeldig E-mail adres"_s, QStringList(), 0);
            valid = false;
        }
    } else if (field == kInstelSoundFile || field == kInstelProcessingProgram || field == kInstelImageProgram) {
        // A blank field passes here, since whether it may be blank is decided by the required
        // fields. A file that is not found empties the field and keeps the cursor in it.
        if (!IsBlank(text) && !QFileInfo(plonix::os::ResolvePath(text.trimmed())).isFile()) {
            SetFieldText(field, QString());
            QApplication::beep();
            valid = false;
        }
    } else if (Contains(kFolderFields, field)) {
        const TFolderCheck check = CheckSettingsFolder(text);
        if (!check.message.isEmpty())
            ShowGlyphMessage(2, check.message, QStringList(), 0);
        // A refused text that differs only in its outer spaces is left as typed. An accepted one
        // is rewritten at any difference, spaces included, so the stored folder has the form the
        // check returned.
        if (check.text != text.trimmed() || (check.valid && check.text != text))
            SetFieldText(field, check.text);
        valid = check.valid;
    } else if (Contains(kSwitchFields, field)) {
        // The call also sets valid. Its text is written back even after a refusal, so the cell
        // shows what the check made of it.
        const QString checked = CheckSwitchField(text, valid);
        SetFieldText(field, checked);
        if (!valid)
            QApplication::beep();
    } else if (field == kInstelReceiveFrom || field == kInstelReceiveUntil || field == kInstelSendFrom ||
               field == kInstelSendUntil) {
        if (!IsBlank(text))
            SetFieldText(field, NormalizeTimeText(text));
    } else if (const int real = PasswordFieldOf(field); real != 0) {
        // Three cases: a text of only stars is the untouched mask and keeps the known password, a
        // blank text wipes it, and anything else is a new password. Without the first case,
        // walking through the field would store the stars as the password.
        if (!OnlyStars(text) && !IsBlank(text))
            m_passwords[real] = TrimRightSpaces(text);
        else if (IsBlank(text))
            m_passwords[real] = QString();
        SetFieldText(field, MaskedPassword(m_passwords.value(real)));
    }
    const int position = Model().PositionOf(field);
    return NextPosition(field, mode, valid, kRequiredFields, valid ? position + 1 : position);
}

bool TCInstMut::FieldSearch(int field, int mode)
{
    Q_UNUSED(mode);
    if (m_readOnly)
        return false;
    const QString text = GetFieldText(field).trimmed();
    if (field == kInstelDialUpEntryNr) {
        if (m_main != nullptr && m_main->Ims() != nullptr)
            m_main->Ims()->RefreshDialUpEntries();
        // The lower left corner of the value label in screen coordinates, so the search window
        // opens right under the field. Without a label it is the zero point.
        const QPoint point = ValueLabel(field) != nullptr
                                 ? ValueLabel(field)->mapToGlobal(QPoint(0, ValueLabel(field)->height()))
                                 : QPoint();
        return OpenRecordSearch(int(kTableRASSERV), point, field, text, 2, 1);
    }
    TSettingsFileChoice choice;
    if (field == kInstelSoundFile) {
        choice.title = u"Kies Geluidsbestand"_s;
        choice.filters = {u"Geluidsbestanden (*.wav)"_s};
        choice.mustExist = true;
    } else if (field == kInstelProcessingProgram || field == kInstelImageProgram) {
        choice.title = u"Kies Verwerkingsprogramma"_s;
        // Programs here mostly have no extension: those are offered too.
        choice.filters = {u"Programma's (*.exe *.bat *.com)"_s, u"Programma's zonder extensie (*)"_s};
        choice.mustExist = true;
    } else if (field == 53) {
        // mustExist stays false here, unlike for the sound file and the programs, because an
        // export file may be given a name that does not exist yet.
        choice.title = u"Kies Exportbestand"_s;
        choice.filters = {u"Exportbestanden (*)"_s};
    } else if (Contains(kFolderFields, field)) {
        choice.title = u"Kies Directory"_s;
        choice.filters = {u"Directory (*.@@@)"_s};
        choice.folder = true;
        // Only the corrected text of the check is used; its message is left alone, since the user
        // is about to choose another folder.
        choice.startFolder = CheckSettingsFolder(text).text;
        choice.startName = FolderCaption(field);
    } else {
        return false;
    }
    // For a file the dialog starts at the present value: "/data/snd/bell.wav" gives the folder
    // "/data/snd" and the name "bell.wav". An empty field gives no start folder, because
    // absolutePath would turn it into the working directory.
    if (!choice.folder) {
        const QFileInfo current(text);
        choice.startFolder = text.isEmpty() ? QString() : current.absolutePath();
        choice.startName = current.fileName();
    }
    const QString chosen = SettingsFileChooser() ? SettingsFileChooser()(Venster.data(), choice) : QString();
    if (!chosen.isEmpty()) {
        SetFieldText(field, choice.folder ? FolderOfChoice(chosen) : chosen);
        Model().SetModified(true);
    }
    // The dialog is gone: the cursor goes back into the field.
    return false;
}

void TCInstMut::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                              const QString &fieldText)
{
    // A choice can come from a search window, outside the editing of a field, so the read-only
    // state is tested here too.
    if (m_readOnly)
        return;
    TAlgMut::ReceiveChoice(sender, table, tag, keyText, fieldText);
}

void TCInstMut::Save()
{
    if (m_readOnly) {
        // The filter rows are held elsewhere: what this window shows may
        // be changed there, and a save here would overwrite it.
        QApplication::beep();
        ShowGlyphMessage(2,
                         u"De instellingen van dit bedrijf zijn op een ander werkstation in gebruik en kunnen hier "
                         u"niet bewaard worden."_s,
                         QStringList(), 0);
        EnterField(CurrentField());
        return;
    }
    // Every field is checked, not only the one being left: a switch nobody
    // touched is stored as "N", a folder that went missing is refused.
    LeaveField(CurrentField());
    // Goes by position, the order in which the cursor walks, so the user lands on the first
    // refused field in that order. A valid position as answer means the field is refused and ends
    // the save before anything is written.
    for (int position = 1; position <= Model().PositionCount(); ++position) {
        const int field = Model().FieldAt(position);
        const int next = FieldExit(field, 2);
        if (Model().IsPosition(next)) {
            EnterField(Model().FieldAt(next));
            return;
        }
    }
    TAlgMut::Save();
}

// Stores the record, then the filter rows, and then brings the running log, mail components and
// schedule in line with the new values. When only the filter rows fail, the record is already
// stored: the result is false and the window stays marked as modified.
bool TCInstMut::WriteRecord()
{
    if (m_readOnly)
        return false;
    QStringList values;
    // The list must have a place for all fields of the record, also those the model has no row
    // for; these get an empty text. Field n is at n - 1.
    for (int field = 1; field <= kInstelFieldCount; ++field)
        values.append(field < Model().RowCount() ? GetFieldText(field) : QString());
    values[kInstelCompany - 1] = m_company;
    // The entry fields only ever hold the length of their password.
    for (int field : {int(kInstelPop3Password), int(kInstelDialUpPassword), int(kInstelIbsPassword)})
        values[field - 1] = TrimRightSpaces(m_passwords.value(field));
    // Uses the passwords that the loop above has just put in the list, so the two loops cannot
    // change places.
    for (int shown : {26, 27, 56})
        values[shown - 1] = MaskedPassword(values[PasswordFieldOf(shown) - 1]);
    if (!SaveSettingsRecord(Table(), m_company, values)) {
        ShowGlyphMessage(3, u"De communicatie instellingen konden niet bewaard worden."_s, QStringList(), 0);
        return false;
    }
    TTblCtrl *filters = EmbeddedTable(kFilterTableField);
    const bool filtersSaved = filters == nullptr || filters->SaveAll();
    if (filtersSaved)
        Model().SetModified(false);

    const auto on = [&values](int field) { return values[field - 1].trimmed() == u"J"_s; };
    TZunoCommLog *log = m_main != nullptr ? m_main->Log() : nullptr;
    if (log != nullptr) {
        bool anyLog = false;
        // Runs over consecutive field numbers from the first log switch to the last, so one "J"
        // among them is enough to turn the log on. A new log switch has to fall within this range
        // to count.
        for (int field = kInstelLogStartUp; field <= kInstelLogCounts; ++field)
            anyLog = anyLog || on(field);
        log->SetEnabled(anyLog);
        const QString folder = TrimRightSpaces(values[kInstelLogDir - 1]);
        // With a blank or missing folder the log goes on in the directory it had.
        if (!folder.isEmpty() && QFileInfo(plonix::os::ResolvePath(folder)).isDir())
            log->SetDirectory(folder);
        // Comes after SetEnabled and SetDirectory, so the lines go to the log as it is set up now.
        if (on(kInstelLogSettings)) {
            const QDateTime now = m_main->Clock ? m_main->Clock() : QDateTime::currentDateTime();
            log->AddLine(QString());
            log->AddLine(u"Communicatie instellingen gewijzigd op: "_s + now.toString(u"dd-MM-yyyy"_s) + u" / "_s +
                         now.toString(u"HH:mm:ss"_s));
            log->Flush();
        }
    }
    if (m_main != nullptr) {
        if (TIMSHandler *ims = m_main->Ims())
            ims->InitMailComponents();
        const QDateTime now = m_main->Clock ? m_main->Clock() : QDateTime::currentDateTime();
        // The schedule is read again from the table, which is why this follows the save of the
        // record. It does not start the communication: the pause from the constructor still holds,
        // as the message below tells the user.
        LoadConnectionSchedule(Table(), m_company, m_main->Scheduler().Schedule(), now.time());
    }
    ShowMessageWindow(u"Let op, automatische communicatie staat uit...."_s, 0);
    return filtersSaved;
}

bool TCInstMut::FormCloseQuery()
{
    const bool mayClose = TAlgMut::FormCloseQuery();
    // The lock is released only when the window really may close; after a refusal the grid still
    // shows and edits its rows. An id of 0 means Build stopped before it took one.
    if (mayClose && m_filterLockId != 0)
        LockWorkstationItem(m_filterLockId, QString(), kLockReleaseAll, false);
    return mayClose;
}

// ---- TBerfTbl ----

TBerfTbl::TBerfTbl(const TTblCtrlArgs &args, int &rightEdge) : TTblCtrl(args)
{
    // The table is opened only when the list does not have it yet. Each following step runs only
    // if the ones before it succeeded, and a failure shows up as Shown being false.
    bool ok = BrowseTables().GetTable(kTableBERFLTR) != nullptr ||
              OpenDbfTbls(Venster.data(), {TTableSpec(int(kTableBERFLTR))}, false, BrowseTables());
    ok = ok && Initialise(int(kTableBERFLTR), args.colourScheme, args.keyValues, 8, args.ownerField, args.kindWord);
    ok = ok && DefineColumns() && ShowInParent(rightEdge);
    if (!ok)
        Shown = false;
}

TCInstMut *TBerfTbl::Owner() const
{
    // Null when the grid stands in another kind of window. Company then gives an empty text, which
    // SaveAll refuses and LoadRows treats as nothing to load.
    return Venster ? dynamic_cast<TCInstMut *>(Venster->Werker) : nullptr;
}

QString TBerfTbl::Company() const
{
    const TCInstMut *owner = Owner();
    return owner != nullptr ? owner->Company() : QString();
}

bool TBerfTbl::DefineColumns()
{
    // Entry n is the table field behind column n of FilterColumn. The width factors below go by
    // column, but the button goes by field number: its 8 is kFolderColumn.
    ColumnCount = SetColumnFields({3, 4, 5, 6, 9, 8, 7, 1, 2, 0});
    ShownColumns = 6;
    FixedColumns = 0;
    TStrList descriptions, pictures;
    if (!InitTblArrays(int(kTableBERFLTR), descriptions, pictures))
        return false;
    ColumnWidthFactor.Put(kSenderColumn, 0.75);
    ColumnWidthFactor.Put(kSubjectColumn, 0.75);
    ColumnWidthFactor.Put(kFolderColumn, 0.4);
    AddColumnButtons({8}, {u"Zoeken"_s}, u"Z"_s);
    return true;
}

void TBerfTbl::SetSaveQuestion() { SaveQuestion = u"Wijzigingen in Verbindingsschema"_s; }

bool TBerfTbl::LoadRows()
{
    SetSaveQuestion();
    Reset();
    // Cleared at each load, so a refusal from an earlier attempt does not outlive a lock that is
    // granted now.
    m_lockRefused = false;
    const TCInstMut *owner = Owner();
    const QString company = Company();
    if (company.isEmpty())
        return true;
    // Shared, because the row source set below keeps using the rows after this method has
    // returned.
    auto rows = std::make_shared<std::vector<TFilterRow>>();
    if (owner == nullptr || owner->FilterLockWindowId() == 0)
        return false;
    if (!LoadMessageFilterRows(owner->FilterLockWindowId(), company, *rows)) {
        m_lockRefused = true;
        MaySave = false;
        return false;
    }
    if (BufferFiles) {
        // The place in the list is shared as well, so it survives between the calls. Each call
        // delivers one row, and false tells the grid that there are no more.
        auto next = std::make_shared<std::size_t>(0);
        BufferFiles->SetLowerSource([rows, next, company](TTblTmpFiles &files) {
            if (*next >= rows->size())
                return false;
            const TFilterRow &row = (*rows)[(*next)++];
            files.ClearBuffer();
            files.SetBufferColumn(kSenderColumn, row.sender);
            files.SetBufferColumn(kSubjectColumn, row.subject);
            files.SetBufferColumn(kContentTypeColumn, row.contentType);
            files.SetBufferColumn(kSoundColumn, row.sound);
            files.SetBufferColumn(kExtensionColumn, row.extension);
            files.SetBufferColumn(kFolderColumn, row.folder);
            files.SetBufferColumn(kTypeColumn, row.type);
            files.SetBufferColumn(kCompanyColumn, company);
            // The counter was already raised when the row was taken, so the first row gets number
            // 1.
            files.SetBufferColumn(kSequenceColumn, QString::number(*next));
            return true;
        });
    }
    FillVisibleRows();
    return true;
}

bool TBerfTbl::SaveAll()
{
    if (m_lockRefused)
        return false;
    const QString company = Company();
    if (company.isEmpty())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Rows are fetched as the grid needs them, so without this the rows never scrolled into view
    // would be missing from the count and from the save.
    FetchAllRows();
    std::vector<TFilterRow> rows;
    // The rows are read through a spare row, so the visible ones keep their contents; it is
    // emptied again after the loop.
    const int scratch = ScratchRow();
    for (int n = 1; n <= ListRowCount(); ++n) {
        ReadRow(n, scratch);
        TFilterRow row;
        row.sender = GetCell(kSenderColumn, scratch);
        row.subject = GetCell(kSubjectColumn, scratch);
        row.contentType = GetCell(kContentTypeColumn, scratch);
        row.sound = GetCell(kSoundColumn, scratch);
        row.extension = GetCell(kExtensionColumn, scratch);
        row.folder = GetCell(kFolderColumn, scratch);
        row.type = GetCell(kTypeColumn, scratch);
        rows.push_back(row);
    }
    GridRow(scratch)->Clear();
    const bool saved = SaveMessageFilterRows(company, rows);
    QApplication::restoreOverrideCursor();
    // After a failure the grid stays modified, so the changes still count as unsaved.
    if (saved)
        Modified = false;
    return saved;
}

void TBerfTbl::DeleteAll()
{
    // Without the lock the rows belong to another window and must stay.
    if (!m_lockRefused)
        DeleteMessageFilterRows(Company());
}

bool TBerfTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    // Called first for its effect on the next cell; a refusal below overwrites that with the
    // present cell to hold the cursor there.
    TTblCtrl::CellExit(column, row, mode, nextColumn, nextRow);
    if (column == kFolderColumn) {
        // The filter's folder follows the folder rule of the settings: a
        // folder that does not exist would receive none of the mail the row
        // routes there.
        const QString text = GetCell(column, row);
        const TFolderCheck check = CheckSettingsFolder(text);
        if (!check.message.isEmpty())
            ShowGlyphMessage(2, check.message, QStringList(), 0);
        if (check.valid) {
            // Trailing spaces alone are no difference, so the cell is not rewritten for them.
            if (check.text != TrimRightSpaces(text))
                SetCell(column, row, check.text);
            return true;
        }
        QApplication::beep();
        nextColumn = column;
        nextRow = row;
        return false;
    }
    if (column != kSoundColumn)
        return true;
    bool valid = true;
    // The checked text replaces the cell even when it is refused, as with the switches of the
    // window.
    const QString checked = CheckSoundCell(GetCell(column, row), valid);
    SetCell(column, row, checked);
    if (!valid) {
        QApplication::beep();
        nextColumn = column;
        nextRow = row;
    }
    return valid;
}

bool TBerfTbl::CellSearch(int column, int row, int)
{
    if (column != kFolderColumn || m_lockRefused)
        return false;
    TSettingsFileChoice choice;
    choice.title = u"Kies Directory"_s;
    choice.filters = {u"Directory (*.@@@)"_s};
    choice.folder = true;
    QString start = TrimRightSpaces(GetCell(column, row));
    // The slash marks the whole text as a folder. An empty cell stays empty, since adding a slash
    // would start the dialog at the root.
    if (!start.isEmpty() && !start.endsWith(u'/'))
        start += u'/';
    choice.startFolder = start;
    choice.startName = u"Ontvang-directory bestanden"_s;
    const QString chosen = SettingsFileChooser() ? SettingsFileChooser()(Venster.data(), choice) : QString();
    if (!chosen.isEmpty()) {
        SetCell(column, row, FolderOfChoice(chosen));
        // SaveAll and the question at leaving depend on the grid's own flag, so a folder set from
        // the dialog has to raise it here.
        Modified = true;
    }
    return false;
}

void TBerfTbl::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                             const QString &fieldText)
{
    TTblCtrl::ReceiveChoice(sender, table, tag, keyText, fieldText);
}
