/*
 * Builds and runs the edit window of a company: a block of main fields, tabs with further fields,
 * an embedded grid of locations and a memo. Leaving a field goes through FieldExit, which checks,
 * normalises or looks up the value and determines the next position; choices from search windows
 * come back through ReceiveChoice and then take the same path. LoadRecord fills the fields and
 * then the parts kept in other tables. WriteRecord stores in a fixed order: locations, company,
 * memo. Most rules work by field number, so a number used in several methods must be changed in
 * all of them.
 */
#include "masters/ui/company_window.h"

#include "core/app_functions.h"
#include "core/general/date_functions.h"
#include "core/general/file_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_windows.h"
#include "core/settings_file.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "masters/company_locations.h"
#include "masters/company_window_rules.h"
#include "masters/delivery_note_numbers.h"
#include "masters/package_switches.h"
#include "masters/ui/company_locations_window.h"
#include "masters/ui/file_choice.h"
#include "windows/record_edit_pictures.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include <QApplication>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

using namespace company_window;

} // namespace

TBdrMut::TBdrMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                 const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TAlgMut(owner)
{
    // The constructor cannot report a failure, so a window that could not be built is closed.
    if (!Build(maker, top, left, tableId, openMode, caption, keyValues, kindWord, std::move(onChosen))) {
        Venster->close();
    }
}

// The order matters: tables first, then fields and tabs, Initialise, the properties of the fields,
// the layout, the buttons and only then the moving of rows. A record is loaded last, when all
// controls exist.
bool TBdrMut::Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
                    const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
{
    // The descriptions of the currency, the relations, the price condition
    // and the country come from their own tables.
    if (!OpenTables({ TTableSpec(TableIdBEDRF), TTableSpec(TableIdBEDRFLOC), TTableSpec(TableIdLAND),
            TTableSpec(TableIdBDRMEMO), TTableSpec(TableIdVALUTA), TTableSpec(TableIdRELATIE),
            TTableSpec(TableIdKEUZE) })
        || Tables().GetTable(TableIdBEDRF) == nullptr) {
        return false;
    }
    SetMainFields({ 1, 2, 3, 4, 5, 82, 6, 29, 7, 8, 50, 14, 52, 63, 30 });
    AddTab(u"Corr. Adres"_s, { 36, 37, 38 }, QLatin1Char(' '), 0);
    // Position 89 stands for the whole grid; FieldExit and LoadRecord reach it through
    // EmbeddedTable(89).
    AddTableTab(u"Locaties"_s, 89, TblCtrlClass<TBdrLocTbl>(), 6);
    AddTab(u"Veilinggegevens"_s, { 23, 25, 81, 110, 66, 117, 68, 69, 118, 53, 111, 15, 16 }, QLatin1Char(' '), 0);
    AddTab(u"Aanvoerbrieven"_s, { 85, 86, 87, 112, 96, 97, 98, 113, 99, 100, 101, 114 }, QLatin1Char(' '), 0);
    AddTab(u"EDI/Imp./Export"_s, { 17, 22, 28, 80, 92, 70, 67 }, QLatin1Char(' '), 0);
    AddTab(u"Volgnummers"_s, { 10, 21, 11, 33, 34, 65, 51, 83, 84, 102, 104, 106 }, QLatin1Char(' '), 0);
    AddTab(u"FlorEcom"_s, { 31, 32, 39, 64, 127 }, QLatin1Char(' '), 0);
    AddTab(u"Decorum"_s, { 54, 55 }, QLatin1Char(' '), 0);
    AddTab(u"Lay-out"_s, { 40, 41, 42, 43, 44, 93, 94, 95, 115 }, QLatin1Char(' '), 0);
    AddTab(u"Afdrukken / Logo"_s, { 56, 13, 57, 58, 59, 60, 61, 62 }, QLatin1Char(' '), 0);
    AddTab(u"Overige"_s, { 12, 90, 103, 88 }, QLatin1Char(' '), 0);
    AddTab(u"Boekhouding"_s, { 71, 72, 73, 74, 75, 76, 77, 78, 79 }, QLatin1Char(' '), 0);
    // The 'M' makes this a memo tab. Its text lives in BDRMEMO and is loaded and saved separately
    // from the company record.
    AddTab(u"IBS"_s, { 91 }, QLatin1Char('M'), 0);
    AddTab(u"Postbus"_s, { 45 }, QLatin1Char(' '), 0);
    AddTab(u"Virtuele marktplaats"_s, { 46, 47, 48 }, QLatin1Char(' '), 0);
    // Without this package switch the fields 119 to 126 are not in the window at all, so code for
    // them must not assume that they exist.
    if (IsPackageSwitchOn(nullptr, 58)) {
        AddTab(u"Afdrukken/verzenden"_s, { 119, 120, 121, 122, 123, 124, 125, 126 }, QLatin1Char(' '), 0);
    }
    if (!Initialise(maker, tableId, openMode, caption, kindWord, std::move(onChosen), true)) {
        return false;
    }
    // Pairs of field and width for the descriptions that Lookup and the date check show beside a
    // value.
    for (const auto &[field, width] : std::initializer_list<std::pair<int, int>> { { 5, 28 }, { 14, 28 }, { 39, 40 },
             { 52, 50 }, { 55, 40 }, { 82, 30 }, { 88, 30 } }) {
        SetDescriptionWidth(field, width);
    }
    // The access codes of the delivery-note number fetch are wider than their
    // few characters suggest, and are never shown in clear.
    for (int field : { 53, 111 }) {
        if (Model().IsField(field)) {
            Model().Row(field).widthFactor = 1.5;
            Model().Row(field).masked = true;
        }
    }
    if (!LayoutFields(top, left)) {
        return false;
    }
    // Captions belong to the fields by position. A press ends up in FieldSearch, which handles
    // mail, web address and number fetch under the same field numbers.
    AddItemButtons({ 8, 50, 53, 111 },
        { u"Verstuur"_s, u"Bezoek"_s, u"Briefnummers ophalen"_s, u"Briefnummers ophalen"_s });
    std::vector<int> searched { 14, 17, 22, 39, 40, 52, 55, 67, 70, 82, 92 };
    // Searching for another company is offered in open mode 0 only; FieldSearch applies the same
    // condition to field 1.
    if (openMode == 0) {
        searched.insert(searched.begin(), 1);
    }
    AddSearchButtons(searched);
    // After the buttons, which move with their rows.
    ArrangeAuctionFields();
    // Opened for a given company: the record is loaded straight away. When it is not found the
    // fields stay empty.
    if (openMode != 0 && !keyValues.isEmpty() && !keyValues.first().trimmed().isEmpty()) {
        Venster->setWindowTitle(MakeCaption(tableId, kindWord));
        TSltlArr key;
        key[0] = keyValues.first();
        if (LocateRecord(key)) {
            LoadRecord(*Table());
        }
    }
    EnterField(CurrentField());
    return true;
}

// Places fields beside others instead of below them. It moves what LayoutFields has set out, so it
// has to run after that and after the buttons.
void TBdrMut::ArrangeAuctionFields()
{
    TMutLabel *anchor = ValueLabel(23);
    if (anchor == nullptr || PromptLabel(23) == nullptr) {
        return;
    }
    // The second column starts 20 pixels to the right of field 23: with a value at x 150 and 100
    // wide, that is 270.
    const int columnX = anchor->x() + anchor->width() + 20;
    for (const auto &[moved, beside] : std::initializer_list<std::pair<int, int>> { { 15, 68 }, { 16, 69 },
             { 53, 23 }, { 111, 110 } }) {
        QLabel *prompt = PromptLabel(moved);
        TMutLabel *row = ValueLabel(beside);
        TMutLabel *value = ValueLabel(moved);
        // Positions are relative to the parent, so rows on different tabs cannot be compared; such
        // a pair is skipped, as is one with a missing control.
        if (prompt == nullptr || row == nullptr || value == nullptr || prompt->parentWidget() != row->parentWidget()) {
            continue;
        }
        // MoveFieldRow takes a distance and not a position, hence the subtractions: the prompt
        // lands on columnX and the value on the height of its neighbour.
        MoveFieldRow(moved, columnX - prompt->x(), row->y() - value->y());
    }
    // The second and third print counts of each auction stand on the row of
    // its first count.
    const int firsts[4] = { 85, 86, 87, 112 };
    const int seconds[4] = { 96, 97, 98, 113 };
    const int thirds[4] = { 99, 100, 101, 114 };
    for (int i = 0; i < 4; ++i) {
        TMutLabel *first = ValueLabel(firsts[i]);
        if (first == nullptr) {
            continue;
        }
        // For the first group, field 96 comes 100 pixels to the right of field 85 and field 99
        // comes 200 pixels to the right.
        for (const auto &[field, offset] : { std::pair<int, int> { seconds[i], 100 }, { thirds[i], 200 } }) {
            TMutLabel *value = ValueLabel(field);
            if (value == nullptr || value->parentWidget() != first->parentWidget()) {
                continue;
            }
            MoveFieldRow(field, first->x() + offset - value->x(), first->y() - value->y());
            value->resize(first->width(), first->height());
            // The three counts share the prompt of the first one; their own prompts would lie
            // across the row.
            if (QLabel *prompt = PromptLabel(field)) {
                prompt->hide();
            }
        }
    }
}

// An empty message means that the folder fits in the field. Otherwise the message is shown and the
// value refused.
bool TBdrMut::FitsFolderField(int field, const QString &folder)
{
    const TDbfTb *companies = Table();
    const QString refusal = FolderTooLongMessage(folder, companies != nullptr ? companies->FieldSize(field) : 0);
    if (refusal.isEmpty()) {
        return true;
    }
    ShowGlyphMessage(2, refusal, QStringList(), 5);
    return false;
}

// Finds a record by its key parts and shows one of its fields as the description. The old
// description is wiped first, so a code that is not found is left without one.
bool TBdrMut::Lookup(int field, int tableId, const QStringList &key, int descriptionField, int indexNumber)
{
    SetFieldDescription(field, QString());
    TDbfTb *table = Tables().GetTable(tableId);
    if (table == nullptr) {
        return false;
    }
    const int previous = table->SetIndexNr(indexNumber);
    const TKeyFields map = table->KeyMap();
    // The search uses no more parts than were given and no more than the index has.
    const int parts = std::min<int>(int(key.size()), KeyPartCount(map));
    // The first element is the number of parts and the field numbers follow. For two parts the
    // list is 2, first field, second field, so fields[k] belongs to values[k - 1].
    TKeyFields fields { std::uint16_t(parts) };
    std::vector<QString> values;
    for (int k = 1; k <= parts; ++k) {
        const int f = map[std::size_t(k)];
        fields.push_back(std::uint16_t(f));
        // Each part is brought to the exact width of its field, filled on the right or cut off.
        // Callers with right-aligned numbers must align them beforehand.
        values.push_back(key.at(k - 1).leftJustified(table->FieldSize(f), QLatin1Char(' ')).left(table->FieldSize(f)));
    }
    bool found = parts > 0 && table->FindKeyFields(values, fields);
    for (int k = 1; found && k <= parts; ++k) {
        // The record found must match in every part, regardless of upper and lower case.
        found = table->GetFieldPadded(fields[std::size_t(k)]).toUpper() == values[std::size_t(k - 1)].toUpper();
    }
    if (found) {
        SetFieldDescription(field, table->GetFieldPadded(descriptionField).trimmed());
    }
    table->SetIndexNr(previous);
    return found;
}

// Each case sets valid and may rewrite the field with its stored form. Fields without a case of
// their own pass, apart from the print and send switches under default.
int TBdrMut::FieldExit(int field, int mode)
{
    const QString text = GetFieldText(field);
    const bool blank = text.trimmed().isEmpty();
    bool valid = true;
    switch (field) {
    case 1: {
        QString number = text;
        // Text that is no number is wiped in a numeric key field, after which the empty number is
        // refused.
        if (record_edit::IsNumericPicture(Model().Row(1).picture) && !blank && !StartsLikeNumber(number.trimmed())) {
            number.clear();
            SetFieldText(1, number);
        }
        valid = !number.trimmed().isEmpty();
        if (valid) {
            TSltlArr key;
            Model().BuildKey(key);
            if (Model().LocateRecord(key)) {
                // The record is loaded only when another company was typed. Passing through the
                // field with the same number leaves unsaved changes in place.
                if (key[0] != Model().CurrentKey()[0]) {
                    LoadRecord(*Table());
                }
            } else if (!Model().CurrentKey()[0].trimmed().isEmpty()) {
                // Another company was shown: the new one starts empty.
                ClearFields(2, Model().RowCount() - 1);
                SetFieldDescription(1, QString::fromUtf8(kNewCompany));
            } else {
                // No company was shown yet, so whatever has been filled in already is kept for the
                // new one.
                Model().ClearCurrentKey();
                SetFieldDescription(1, QString::fromUtf8(kNewCompany));
            }
        }
        break;
    }
    case 2:
        valid = !blank;
        break;
    case 8:
        if (!blank && !ValidEmailAddress(text.trimmed())) {
            ShowGlyphMessage(2, u"Ongeldig E-mail adres"_s, QStringList(), 5);
            valid = false;
        }
        break;
    case 14:
        // A blank currency gets no exemption here: it goes through the lookup like any other code.
        valid = Lookup(14, TableIdVALUTA, { text }, 2);
        break;
    case 16:
        valid = IsValidNumberFetchCount(text);
        if (!valid) {
            ShowGlyphMessage(3, QString::fromUtf8(kNumberFetchCountMessage), QStringList(), 20);
        }
        break;
    case 17:
    case 22:
        if (!blank) {
            const QString folder = FolderFieldText(text);
            valid = FitsFolderField(field, folder);
            // The length is checked before the text is put in the field, and the existence after
            // it. A folder that does not exist thus stays visible, to be corrected.
            if (valid) {
                SetFieldText(field, folder);
                valid = FolderExists(folder);
            }
        }
        break;
    case 32:
        // Only "T" and "P" are accepted. Anything else is wiped, and WriteRecord fills a blank
        // with "T".
        valid = text.trimmed() == QLatin1String("T") || text.trimmed() == QLatin1String("P");
        if (!valid) {
            SetFieldText(32, QString());
        }
        break;
    case 39:
    case 55:
        SetFieldDescription(field, QString());
        if (!blank) {
            TDbfTb *relations = Tables().GetTable(TableIdRELATIE);
            // Relation numbers are right-aligned: with a width of 6, "123" is looked up as three
            // spaces and "123". Lookup itself would fill on the right and miss it.
            const QString number = text.trimmed().rightJustified(relations != nullptr ? relations->FieldSize(1) : 6,
                                                                 QLatin1Char(' '));
            valid = Lookup(field, TableIdRELATIE, { number }, 3);
            if (valid) {
                SetFieldText(field, number);
            }
        }
        break;
    case 41:
    case 42:
        if (!blank) {
            QString stored;
            valid = PositiveAmountText(text, Model().Row(field).width, stored);
            // An amount that is refused is wiped, so the field holds either the normalised text or
            // nothing.
            SetFieldText(field, valid ? stored : QString());
        }
        break;
    case 52:
        SetFieldDescription(52, QString());
        if (!blank) {
            // KEUZE holds several lists, so the key consists of the list name and the code.
            valid = Lookup(52, TableIdKEUZE, { u"PRYSCOND"_s, text }, 3);
            if (!valid) {
                SetFieldText(52, QString());
                QApplication::beep();
            }
        }
        break;
    case 65:
        valid = IsValidField65(text);
        break;
    case 66:
    case 117:
        if (!blank) {
            // The time is only rewritten, never refused.
            SetFieldText(field, NormalizeTimeText(text));
        }
        break;
    case 67:
    case 92: {
        const QString folder = FolderFieldText(text);
        // Stricter than the folders of 17 and 22: fewer than two characters, and so a blank too,
        // is not valid, and a refused folder is wiped.
        valid = text.trimmed().size() >= 2 && FitsFolderField(field, folder) && FolderExists(folder);
        SetFieldText(field, valid ? folder : QString());
        break;
    }
    case 82: {
        TDbfTb *countries = Tables().GetTable(TableIdLAND);
        // The number is right-aligned to the width of the LAND key before the lookup, and stored
        // in that form once it is found.
        valid = !blank && countries != nullptr
            && Lookup(82, TableIdLAND, { text.trimmed().rightJustified(countries->FieldSize(1), QLatin1Char(' ')) }, 4);
        if (valid) {
            SetFieldText(82, text.trimmed().rightJustified(countries->FieldSize(1), QLatin1Char(' ')));
        }
        break;
    }
    case 88: {
        SetFieldDescription(88, QString());
        QString date = text.trimmed();
        // NormalizeDateText rewrites its argument, so the field and the day name below use the
        // normalised date.
        valid = NormalizeDateText(date);
        if (valid) {
            SetFieldText(88, date);
            SetFieldDescription(88, DayNameText(date));
        }
        break;
    }
    case 89:
        if (TTblCtrl *embedded = EmbeddedTable(89)) {
            // Leaving the grid counts as leaving its current cell, so a wrong value in that cell
            // holds the cursor here.
            valid = embedded->ValidateCurrentCell();
        }
        break;
    default:
        // The two switches are kept consistent from both sides. Setting the print switch to "N"
        // also turns sending off, while setting the send switch to "J" is refused with a message
        // as long as printing is not "J".
        if (const int send = SendSwitchOf(field); send != 0) {
            if (text.trimmed() == QLatin1String("N") && GetFieldText(send).trimmed() == QLatin1String("J")) {
                SetFieldText(send, u"N"_s);
            }
        } else if (const int print = PrintSwitchOf(field); print != 0) {
            if (text.trimmed() == QLatin1String("J") && GetFieldText(print).trimmed() != QLatin1String("J")) {
                ShowGlyphMessage(2, QString::fromUtf8(kSendWithoutPrintMessage), QStringList(), 5);
                valid = false;
            }
        }
        break;
    }
    // A refused value proposes the field's own position, an accepted one the next; NextPosition
    // has the last word, depending on the mode.
    const int position = Model().PositionOf(field);
    return NextPosition(field, mode, valid, { 1, 2 }, valid ? position + 1 : position);
}

bool TBdrMut::FieldSearch(int field, int mode)
{
    TMutLabel *label = ValueLabel(field);
    const QPoint point = label != nullptr ? label->mapToGlobal(QPoint(0, 0)) : QPoint();
    const QString text = GetFieldText(field).trimmed();
    const quint16 none[5] = { 0, 0, 0, 0, 0 };
    switch (field) {
    case 1:
        return OpenMode() == 0 && OpenRecordSearch(TableIdBEDRF, point, 1, text, 2, 1);
    case 8:
        return !text.isEmpty() && OpenMailTo(Venster.data(), text);
    case 14:
        return OpenRecordSearch(TableIdVALUTA, point, field, text, 2, 1);
    case 17:
    case 22:
    case 67:
    case 92: {
        const QString name = field == 17 ? u"Verzend-directory EDI-bestanden"_s
            : field == 22                ? u"Ontvang-directory EDI-bestanden"_s
            : field == 67                ? u"Export-directory"_s
                                         : u"Import-directory"_s;
        const QString chosen = ChooseFolder(Venster.data(), u"Kies Directory"_s, text, name);
        // An empty result means that nothing was chosen, and the field keeps its value. This goes
        // for the file choices below as well.
        if (!chosen.isEmpty()) {
            TakeDialogValue(field, FolderFieldText(chosen));
        }
        return false;
    }
    case 39:
    case 55:
        return OpenRecordSearch(TableIdRELATIE, point, field, text, 3, 1);
    case 40: {
        const QString chosen = ChooseExistingFile(Venster.data(), u"Selecteer Bitmap"_s,
                                                  u"Windows OS/2 Bitmap (*.bmp)"_s, text);
        if (!chosen.isEmpty()) {
            TakeDialogValue(field, chosen);
        }
        return false;
    }
    case 50:
        return !text.isEmpty() && OpenWebAddress(Venster.data(), text);
    case 52:
        return OpenFilteredRecordSearch(TableIdKEUZE, point, field, text, 3, 1, none, u"PRYSCOND"_s, 1);
    case 53:
    case 111:
        // The auction codes are filled out to 6 characters, the width in which the letter-type
        // grid uses them too.
        FetchDeliveryNoteNumbersByHand(field == 53 ? u"FH    "_s : u"VRM   "_s);
        return false;
    case 70: {
        const QString prompt = Model().Row(70).prompt.trimmed();
        const QString chosen = ChooseExistingFile(Venster.data(), u"Selecteer "_s + prompt + u" Bestand "_s,
                                                  prompt + u" (*)"_s, text);
        if (!chosen.isEmpty()) {
            TakeDialogValue(field, chosen);
        }
        return false;
    }
    case 82:
        // Countries are searched by name, so the list starts at the description shown and not at
        // the number in the field.
        return OpenRecordSearch(TableIdLAND, point, field, GetFieldDescription(82), 4, 3);
    default:
        return TAlgMut::FieldSearch(field, mode);
    }
}

void TBdrMut::TakeDialogValue(int field, const QString &value)
{
    SetFieldText(field, value);
    // Setting the text from code is not typing, so the record is marked as changed here; otherwise
    // the choice could be lost on closing.
    Model().SetModified(true);
}

bool TBdrMut::FetchDeliveryNoteNumbersByHand(const QString &auctionCode)
{
    const QString company = GetFieldText(1);
    if (!MayFetchDeliveryNoteNumbers(company)) {
        ShowGlyphMessage(1, QString::fromUtf8(kOnlyCompanyOneFetches), QStringList(), 20);
        return false;
    }
    // The fetch reads the company's access code and folders from its stored
    // record, so what was typed is stored first.
    if (Model().Modified()) {
        // The key is built from the fields as they are now, so a company just typed is stored
        // under its own number.
        Model().BuildKey(Model().BuiltKey());
        if (!WriteRecord()) {
            return false;
        }
    }
    TSltlArr key;
    Model().BuildKey(key);
    // The stored record is shown again before the fetch, also when nothing had been changed.
    if (Model().LocateRecord(key)) {
        LoadRecord(*Table());
    }
    return FetchDeliveryNoteNumbers(Venster.data(), nullptr, auctionCode, true);
}

void TBdrMut::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText, const QString &fieldText)
{
    const int field = tag;
    // A tag that is no field of this window belongs to the base class.
    if (!Model().IsField(field)) {
        TAlgMut::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    // For the price condition and the country the code is taken from the record itself, since the
    // key text of the search need not be the code.
    if (field == 52 && table != nullptr) {
        SetFieldText(field, table->GetFieldPadded(2));
    } else if (field == 82 && table != nullptr) {
        SetFieldText(field, table->GetFieldPadded(1));
    } else {
        SetFieldText(field, keyText);
    }
    if (field > 1) {
        SetFieldDescription(field, TrimRightSpaces(fieldText));
    }
    // Marked before FieldExit and not after it: choosing a company in field 1 loads that record,
    // and LoadRecord ends by clearing the mark.
    Model().SetModified(true);
    // A chosen value passes the same checks as a typed one, and the cursor then goes to the
    // position that results.
    const int next = FieldExit(field, 1);
    if (Model().IsPosition(next)) {
        EnterField(Model().FieldAt(next));
    }
}

void TBdrMut::LoadRecord(TDbfTb &table)
{
    // Asked before any field changes: when the grid may not be left, the window keeps the old
    // company as a whole.
    if (TTblCtrl *locations = EmbeddedTable(89); locations != nullptr && !locations->MayLeave()) {
        return;
    }
    TAlgMut::LoadRecord(table);
    const QString company = GetFieldText(1);
    // The descriptions of the codes shown.
    if (!GetFieldText(14).trimmed().isEmpty()) {
        Lookup(14, TableIdVALUTA, { GetFieldText(14) }, 2);
    }
    // Stored codes already have their full width, so they are looked up without aligning them
    // first. Blank codes are skipped.
    for (int field : { 39, 55 }) {
        if (!GetFieldText(field).trimmed().isEmpty()) {
            Lookup(field, TableIdRELATIE, { GetFieldText(field) }, 3);
        }
    }
    if (!GetFieldText(52).trimmed().isEmpty()) {
        Lookup(52, TableIdKEUZE, { u"PRYSCOND"_s, GetFieldText(52) }, 3);
    }
    if (!GetFieldText(82).trimmed().isEmpty()) {
        Lookup(82, TableIdLAND, { GetFieldText(82) }, 4);
    }
    if (!GetFieldText(88).trimmed().isEmpty()) {
        SetFieldDescription(88, DayNameText(GetFieldText(88).trimmed()));
    }
    if (TMmoCtrl *memo = MemoControl(91)) {
        if (TDbfTb *texts = Tables().GetTable(TableIdBDRMEMO)) {
            memo->LoadFromTable(*texts, 2, TKeyFields { 1, 1 }, { company });
        }
    }
    // Comes last, so that filling the window does not leave the record marked as changed.
    Model().SetModified(false);
}

bool TBdrMut::WriteRecord()
{
    if (GetFieldText(32).trimmed().isEmpty()) {
        SetFieldText(32, u"T"_s);
    }
    // The locations first: a company is not stored with locations that
    // could not be.
    EmbeddedTables().RefreshKeyValues();
    // The key values have just been refreshed, so the grid saves under the number now in field 1,
    // also for a company typed new.
    if (!EmbeddedTables().SaveAll()) {
        return false;
    }
    if (!Model().WriteRecord()) {
        return false;
    }
    const QString company = GetFieldText(1);
    // The memo follows the company record, so no text is stored for a company that was refused.
    if (TMmoCtrl *memo = MemoControl(91)) {
        if (TDbfTb *texts = Tables().GetTable(TableIdBDRMEMO)) {
            memo->SaveToTable(*texts, 2, TKeyFields { 1, 1 }, { company });
        }
    }
    // The locations just saved may include the one this workstation works in, so its production
    // flag is determined again.
    IsProductionLocationFlag = IsProductionLocation(nullptr, CurrentCompanyNumber, CurrentLocationCode);
    return true;
}

bool TBdrMut::MayDelete()
{
    if (!TAlgMut::MayDelete()) {
        return false;
    }
    const QString company = GetFieldText(1);
    // A blank number cannot be referred to by other tables, so the reference check is skipped.
    if (company.trimmed().isEmpty()) {
        return true;
    }
    TStrList pairs;
    ParseReferenceList(QString::fromLatin1(kCompanyReferences), pairs);
    return CheckReferences(Venster.data(), company, pairs);
}

void TBdrMut::BeforeDelete(std::span<const QString> keyValues, const TKeyFields &keyFields)
{
    // With a blank key nothing is removed, as that would concern records without a company number.
    if (!keyValues.empty() && !keyValues[0].trimmed().isEmpty()) {
        const QString key[1] = { keyValues[0] };
        // The memo and the locations hang on the company number alone and are removed before the
        // record itself. Each table gets its previous index back.
        for (int tableId : { TableIdBDRMEMO, TableIdBEDRFLOC }) {
            if (TDbfTb *table = Tables().GetTable(tableId)) {
                const int previous = table->SetIndexNr(1);
                table->BlankRecordsWithKey(key, TKeyFields { 1, 1 });
                table->SetIndexNr(previous);
            }
        }
    }
    TAlgMut::BeforeDelete(keyValues, keyFields);
}

void TBdrMut::ClearFields(int first, int last)
{
    TAlgMut::ClearFields(first, last);
    // The memo is no numbered field of the base class's range, so it is emptied here, whichever
    // fields are cleared.
    if (TMmoCtrl *memo = MemoControl(91)) {
        memo->Clear();
    }
}
