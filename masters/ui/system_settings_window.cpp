/*
 * Edits the program-wide settings, held as one record in INSTEL, on a main area and a row of tabs.
 * Build opens the tables, lays out the fields and loads the record. From then on FieldExit checks
 * and rewrites a field as the cursor leaves it, while FieldSearch offers the permitted values. A
 * record picked in a search window comes back through ReceiveChoice, which puts it through
 * FieldExit like typed text; folder and file dialogs deliver through TakeDialogValue instead.
 * WriteRecord stores the fields and starts a folder update when field 85 or 86 differs from the
 * value last loaded or saved.
 */
#include "masters/ui/system_settings_window.h"

#include "core/app_functions.h"
#include "core/folder_update.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "core/trade_rules.h"
#include "masters/company_window_rules.h"
#include "masters/settings_window_rules.h"
#include "masters/system_settings.h"
#include "masters/ui/file_choice.h"
#include "windows/ui/child_window.h"

#include <QApplication>
#include <QFileInfo>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

using namespace settings_window;

// The fields that hold one file name. The default branches of FieldExit and FieldSearch depend on
// this list, so a new file field belongs here too. Fields 50, 51 and 52 stay out because they have
// cases of their own.
bool IsFileField(int field)
{
    return (field >= 38 && field <= 46) || field == 58 || field == 76 || field == 77 || field == 82 || field == 83
        || field == 84 || field == 105 || field == 106 || field == 131;
}

// An Excel template is kept as .xlsx beside the name the settings give.
bool TemplateFileExists(const QString &name)
{
    const QFileInfo file(name);
    // A folder of the same name does not count, since isFile is true for files only.
    if (file.isFile()) {
        return true;
    }
    // With "order.xls" in the settings and only "order.xlsx" on disk the answer is true. Names
    // with another ending get no second chance.
    return name.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive) && QFileInfo(name + QLatin1Char('x')).isFile();
}

} // namespace

// A constructor cannot report failure, so a Build that fails closes the window at once. The key
// values go unused because the settings have no key.
TInstMut::TInstMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                   const QString &caption, const QStringList &, quint16 kindWord, TOnChosen onChosen)
    : TAlgMut(owner)
{
    if (!Build(maker, top, left, tableId, openMode, caption, kindWord, std::move(onChosen))) {
        Venster->close();
    }
}

// Puts a tab on the window from a list that may end early: the first 0 closes it, so { 7, 12, 0,
// 14 } gives a tab with 7 and 12. The rest is left to the base class method of the same name,
// which this one hides.
bool TInstMut::AddTab(const QString &caption, const std::vector<int> &fields, int minimumRows)
{
    std::vector<int> listed;
    for (int field : fields) {
        if (field == 0) {
            break;
        }
        listed.push_back(field);
    }
    return TAlgMut::AddTab(caption, listed, QLatin1Char(' '), minimumRows);
}

bool TInstMut::Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
                     quint16 kindWord, TOnChosen onChosen)
{
    // INSTEL is tested separately because the window edits it and Table() is used below without a
    // null test. The tables of the tax, packaging and similar codes that are not listed here are
    // opened by Lookup when it needs them.
    if (!OpenTables({ TTableSpec(TableIdINSTEL), TTableSpec(TableIdKEUZE), TTableSpec(TableIdLOCATIE),
            TTableSpec(TableIdBEDRF), TTableSpec(TableIdSRTKMG), TTableSpec(TableIdFORMLR) })
        || Tables().GetTable(TableIdINSTEL) == nullptr) {
        return false;
    }
    SetMainFields({ 27, 1, 35, 36, 48, 10, 9, 8, 15, 16, 23, 17, 18, 52, 131, 53, 54, 55, 56, 125, 57, 78, 87, 88,
        89, 111, 100, 101, 110, 118, 126 });
    AddTab(u"Volgnummers"_s, { 7, 12, 14, 49, 60, 130 }, 0);
    AddTab(u"BTW"_s, { 2, 3, 4, 5, 47, 6 }, 0);
    AddTab(u"Dagafschrift"_s, { 21, 33, 34, 13 }, 0);
    // Which template fields appear depends on the layouts found in FORMLR. Later steps therefore
    // cannot assume that a template field is in the window.
    TDbfTb *layouts = Tables().GetTable(TableIdFORMLR);
    AddTab(u"Excel sjablonen"_s,
        ExcelTemplateFields([layouts](const QString &code) { return HasOverviewLayout(layouts, code); }), 0);
    AddTab(u"FTP server Plonix"_s, { 90, 91, 92, 93, 94, 107 }, 0);
    AddTab(u"FTP server Florecom"_s, { 95, 96, 97, 98, 99, 108, 65, 102, 128 }, 0);
    AddTab(u"Berichtversies"_s, { 135 }, 0);
    AddTab(u"IBS"_s, { 50, 51 }, 7);
    AddTab(u"Printers/Faxen"_s, { 19, 20, 80, 81, 85, 86 }, 0);
    AddTab(u"Melder"_s, { 105, 123, 124 }, 7);
    AddTab(u"SMS"_s, { 112, 113, 114, 115, 116, 117 }, 7);
    AddTab(u"Sticker Voorkeur"_s, { 24, 25, 26, 37, 11, 133, 79, 127, 134, 132 }, 7);
    AddTab(u"Transportopdracht"_s, { 106 }, 0);
    AddTab(u"Vaste codes"_s, { 28, 29, 30, 31, 32 }, 0);
    AddTab(u"Vaste kenmerken"_s, { 66, 67, 68, 69, 70, 71, 72, 73, 74, 75 }, 10);
    AddTab(u"Voorraad"_s, { 22 }, 0);
    AddTab(u"Zoekvensters"_s, { 119, 120, 121, 122 }, 0);
    // The settings have no key: the window edits the table's one record.
    if (!Initialise(maker, tableId, openMode, caption, kindWord, std::move(onChosen), false)) {
        return false;
    }
    auto describe = [this](std::initializer_list<int> fields, int width) {
        for (int field : fields) {
            SetDescriptionWidth(field, width);
        }
    };
    describe({ 1, 2, 3, 4, 5, 6, 47 }, 15);
    describe({ 19, 20, 24, 25, 26, 28, 29, 30 }, 28);
    describe({ 27 }, 60);
    describe({ 31, 32 }, 50);
    describe({ 66, 135 }, 30);
    describe({ 67, 68, 69, 70, 71, 72, 73, 74, 75 }, 35);
    describe({ 79, 85, 86 }, 100);
    describe({ 118 }, 1);
    auto widen = [this](std::initializer_list<int> fields, double factor) {
        for (int field : fields) {
            // The lists name fields that may not have been placed, such as template fields without
            // a layout, so Row is asked only for a field the model knows.
            if (Model().IsField(field)) {
                Model().Row(field).widthFactor = factor;
            }
        }
    };
    widen({ 2, 3, 4, 5, 6, 19, 20, 47, 85, 86 }, 1.2);
    widen({ 38, 39, 40, 41, 42, 43, 44, 45, 46, 58, 76, 77, 82, 83, 84 }, 0.7);
    widen({ 50, 52 }, 0.5);
    widen({ 105, 106, 115, 116, 131 }, 0.25);
    // Passwords of the FTP servers and of the SMS gateway.
    for (int field : { 92, 97, 113 }) {
        if (Model().IsField(field)) {
            Model().Row(field).masked = true;
        }
    }
    if (!LayoutFields(top, left)) {
        return false;
    }
    std::vector<int> searched { 2, 3, 4, 5, 6, 19, 20 };
    for (int field = 27; field <= 47; ++field) {
        // Leaves out 33 to 37, so the loop adds 27 to 32 and 38 to 47.
        if (field <= 32 || field >= 38) {
            searched.push_back(field);
        }
    }
    for (int field : { 50, 51, 52, 58, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 79, 82, 83, 84, 85, 86, 105,
             106, 117, 131, 135 }) {
        searched.push_back(field);
    }
    // Only fields that really have a position in this window get a search button; the others in
    // the list are dropped here.
    std::vector<int> shown;
    for (int field : searched) {
        if (Model().IsPosition(Model().PositionOf(field))) {
            shown.push_back(field);
        }
    }
    AddSearchButtons(shown);
    const QString tabSearch = u"[Tab] = Zoeken ... "_s;
    const QString iniHint = u"indien de juiste map er niet in staat, pas dan de inifile aan."_s;
    SetFieldHint(1, u"Percentage"_s);
    SetFieldHint(48, u"(N) Nummer / (D) Datum"_s);
    SetFieldHint(53, u"Aantal regels zichtbaar in de ordervensters. (Min 5 / Max 20)"_s);
    for (int field : { 54, 55 }) {
        SetFieldHint(field, u"Aantal legborden per kar, die niet los gehuurd worden (99=alle legborden vrij van huur)"_s);
    }
    SetFieldHint(118, u"Toegestane invoer: K - Koper, T - Teelt, P - Product"_s);
    SetFieldHint(19, tabSearch + u"QPF (QP-Fax) of WFX (WinFax)"_s);
    SetFieldHint(20, tabSearch + u"H (Hoog) of L (Laag)"_s);
    SetFieldHint(21, tabSearch + u"(T) Transactiedatum / (B) Berichtdatum"_s);
    SetFieldHint(85, tabSearch + u" Koppeling Plonix Kweker-printer met overzicht "_s + u" ... "_s + iniHint);
    SetFieldHint(86, tabSearch + u" Lijst met Plonix Kweker-printers (instellingen lettertype enz.)"_s + u" ... "_s + iniHint);

    // WriteRecord selects index 0 and goes to the first record in the same way, so loading and
    // saving reach the same record. With an empty table nothing is loaded, and the first save adds
    // the record.
    TDbfTb *settings = Table();
    if (!settings->IsEmpty()) {
        settings->SetIndexNr(0);
        settings->First();
        LoadRecord(*settings);
    }
    SetOpenMode(1);
    SetFieldDescription(1, u"%"_s);
    SetFieldDescription(85, u"Bij de gebruike printers wordt opgegeven welk printer-nummer wordt gebruikt bij welk overzicht."_s);
    SetFieldDescription(86, u"Bij de printerinstellingen wordt per printer-nr opgegeven welk apperaat en welke "
                              "lettertypes worden gebruikt."_s);
    // Kept as the reference for WriteRecord, which runs the folder update only when one of these
    // two differs. They must be taken after LoadRecord, or the first save would see a change that
    // nobody made.
    m_loaded86 = GetFieldText(86);
    m_loaded85 = GetFieldText(85);
    // Filling the window is not a change by the user, so the flag is cleared once all fields are
    // set and before the cursor enters the first one.
    Model().SetModified(false);
    EnterField(CurrentField());
    return true;
}

// Tells whether the code exists in the table and shows its description beside the field. The
// description is emptied first, so a code that is not found leaves no text of the previous one. An
// open table is used as it is; otherwise the table is opened for the length of this call.
bool TInstMut::Lookup(int field, int tableId, const QStringList &key, int descriptionField, int filterField,
                      const QString &filterValue)
{
    SetFieldDescription(field, QString());
    TDbfTb *table = Tables().GetTable(tableId);
    std::unique_ptr<table_use::TTableUse> use;
    if (table == nullptr) {
        QString directoryKey;
        // A table the dictionary does not know cannot be checked, so the code is accepted without
        // a description.
        if (!DictionaryTableRecord(TrimRightSpaces(TableNameOf(tableId)), directoryKey)) {
            return true;
        }
        // Declared outside this block so that the table use lasts until the record has been read
        // at the end of the method.
        use = std::make_unique<table_use::TTableUse>(Venster.data(), nullptr, tableId);
        table = use->Table();
        if (table == nullptr) {
            return false;
        }
    }
    // The key search needs index 1. The table may be in use elsewhere, so the index found here is
    // put back before returning.
    const int previous = table->SetIndexNr(1);
    const TKeyFields map = table->KeyMap();
    // A caller may give fewer parts than the key has, and surplus parts are ignored.
    const int parts = std::min<int>(int(key.size()), KeyPartCount(map));
    // Element 0 of a TKeyFields holds the number of parts and the field numbers follow from 1,
    // while values counts from 0. Two parts give fields { 2, f1, f2 } beside values { v1, v2 },
    // hence the k - 1 below.
    TKeyFields fields { std::uint16_t(parts) };
    std::vector<QString> values;
    for (int k = 1; k <= parts; ++k) {
        const int f = map[std::size_t(k)];
        fields.push_back(std::uint16_t(f));
        // Key values are compared at full field width: in a field of 4 positions "AB" becomes "AB"
        // with two spaces, and longer text is cut to 4.
        values.push_back(key.at(k - 1).leftJustified(table->FieldSize(f), QLatin1Char(' ')).left(table->FieldSize(f)));
    }
    bool found = parts > 0 && table->FindKeyFields(values, fields);
    // The record found must match every given key part, ignoring case, before it counts as a hit.
    for (int k = 1; found && k <= parts; ++k) {
        found = table->GetFieldPadded(fields[std::size_t(k)]).toUpper() == values[std::size_t(k - 1)].toUpper();
    }
    // Unlike the key parts, the filter is compared trimmed and with regard to case.
    if (found && filterField > 0) {
        found = table->GetFieldPadded(filterField).trimmed() == filterValue.trimmed();
    }
    if (found) {
        SetFieldDescription(field, table->GetFieldPadded(descriptionField).trimmed());
    }
    table->SetIndexNr(previous);
    return found;
}

// KEUZE holds many lists in one table, so the key is the list name followed by the code, and the
// description is field 3. With the filter, field 1 of the record must also equal the list name.
bool TInstMut::LookupChoice(int field, const QString &list, bool withFilter)
{
    return Lookup(field, TableIdKEUZE, { list, GetFieldText(field) }, 3, withFilter ? 1 : 0, list);
}

// Checks the field being left, puts its text in the stored form and answers the position to go to.
// ReceiveChoice calls it as well, so a chosen value meets the same rules as a typed one. Some
// cases accept a blank or replace it by a default; others look it up like any code, so blank is
// not valid everywhere.
int TInstMut::FieldExit(int field, int mode)
{
    const QString text = GetFieldText(field);
    const bool blank = text.trimmed().isEmpty();
    bool valid = true;
    switch (field) {
    case 1:
        SetFieldText(1, PercentageText(text, Model().Row(1).width));
        break;
    case 2:
    case 3:
    case 4:
    case 5:
    case 47:
        valid = Lookup(field, TableIdBTWTRF, { text }, 2);
        break;
    case 6:
        valid = Lookup(field, TableIdBTWGRP, { text }, 2);
        break;
    case 13:
    case 22:
    case 33:
    case 34:
        if (blank) {
            SetFieldText(field, u"N"_s);
        }
        break;
    case 19:
    case 20:
        SetFieldDescription(field, QString());
        if (blank) {
            // The default for 20 is filled out to three characters. Neither default is looked up,
            // so the description stays empty.
            SetFieldText(field, field == 19 ? u"WFX"_s : u"L  "_s);
        } else {
            valid = LookupChoice(field, field == 19 ? u"FAXMETHD"_s : u"FAXRESLT"_s, false);
        }
        break;
    case 21:
        SetFieldText(21, DayStatementDateKindText(text));
        break;
    case 27:
        SetFieldDescription(27, QString());
        valid = blank || Lookup(27, TableIdBEDRF, { text }, 2);
        break;
    case 28: {
        // Packaging codes stand right-aligned in FUST, however they are typed.
        const QString code = text.trimmed().isEmpty() ? text : text.trimmed().rightJustified(4, QLatin1Char(' '));
        // "12" is looked up as "12" with two spaces before it; a blank field is looked up as it
        // stands.
        valid = Lookup(28, TableIdFUST, { code }, 2);
        // The aligned form replaces the text only after it was found, so a refused code stays as
        // the user typed it.
        if (valid && code != text) {
            SetFieldText(28, code);
        }
        break;
    }
    case 29:
        valid = LookupChoice(29, u"KARTYPE "_s, false);
        break;
    case 30: {
        TDbfTb *centres = Tables().GetTable(TableIdLOCATIE);
        // The field holds two key parts in one text: the centre code at its full width and one
        // character after it. At width 6, "ABC", three spaces and "1" split into the padded code
        // and "1". The padding to width + 1 gives a short entry a blank second part.
        const int codeWidth = centres != nullptr ? centres->FieldSize(1) : 6;
        const QString padded = text.leftJustified(codeWidth + 1, QLatin1Char(' '));
        valid = Lookup(30, TableIdLOCATIE, { padded.left(codeWidth), padded.mid(codeWidth, 1) }, 3);
        break;
    }
    case 31:
    case 32:
        SetFieldDescription(field, QString());
        if (!blank) {
            valid = LookupChoice(field, u"VERKWZFH"_s, false);
            const QString code = text.leftJustified(3, QLatin1Char(' ')).left(3);
            const bool right = field == 31 ? IsMediationSalesMethod(code) : IsBoxSalesMethod(code);
            // The message is for a code that exists but is of the wrong kind: 31 takes a mediation
            // method, 32 a box method. An unknown code is refused without it.
            if (valid && !right) {
                ShowGlyphMessage(2, QString::fromUtf8(field == 31 ? kNotMediationMessage : kNotBoxMessage), QStringList(), 5);
                valid = false;
            }
        }
        break;
    case 48:
        valid = text.trimmed() == QLatin1String("N") || text.trimmed() == QLatin1String("D");
        break;
    case 50:
    case 52:
        if (!blank) {
            // The folder is checked in its rewritten form, which is also the text left in the
            // field.
            const QString folder = company_window::FolderFieldText(text);
            SetFieldText(field, folder);
            valid = company_window::FolderExists(folder);
        }
        break;
    case 53:
        valid = IsValidOrderWindowRowCount(text);
        break;
    case 54:
    case 55:
    case 56:
    case 125:
        valid = StartsLikeNumber(text.trimmed());
        if (valid) {
            // The count applies to the running program at once.
            const int auction = field == 54 ? 0 : field == 55 ? 1 : field == 56 ? 2 : 3;
            RentFreeShelvesPerCart[std::size_t(auction)] = int(std::lround(TextToFloat(text)));
        }
        break;
    case 66:
    case 67:
    case 68:
    case 69:
    case 70:
    case 71:
    case 72:
    case 73:
    case 74:
    case 75:
        SetFieldDescription(field, QString());
        valid = blank || Lookup(field, TableIdSRTKMG, { text }, 2);
        break;
    case 79:
        valid = LookupChoice(79, u"STAFDRUK"_s, true);
        break;
    case 80:
        SetFieldText(80, FaxDomainText(text));
        break;
    case 85:
    case 86:
        valid = LookupChoice(field, u"DBF_DIRS"_s, true);
        break;
    case 118:
        valid = text.trimmed() == QLatin1String("K") || text.trimmed() == QLatin1String("T")
            || text.trimmed() == QLatin1String("P");
        break;
    case 119:
    case 120:
    case 121:
    case 122:
        valid = IsValidSearchRowCount(text);
        // The logger may be absent; the value is refused all the same, only without a message.
        if (!valid) {
            const QString message = QString::fromUtf8(kSearchRowsMessage).replace(u"%d"_s, QString::number(kMaximumSearchRows));
            if (TheMessageLogger) {
                TheMessageLogger->AddMessage(message, QStringList(), true, 5);
            }
        }
        break;
    case 135:
        SetFieldDescription(135, QString());
        // Blank is replaced by the default version, which is not looked up and so shows no
        // description.
        if (blank) {
            SetFieldText(135, u"132"_s);
        } else {
            valid = LookupChoice(135, u"QUOTEVER"_s, false);
        }
        break;
    default:
        // Programs and the sound file go through the same test as the templates; the second try
        // with .xlsx only touches names ending in .xls. A blank field is accepted.
        if (IsFileField(field) && !blank) {
            valid = TemplateFileExists(text.trimmed());
        }
        break;
    }
    // A refused value passes the field's own position as the target, which keeps the cursor there;
    // an accepted one passes the next position.
    const int position = Model().PositionOf(field);
    return NextPosition(field, mode, valid, { 10, 9, 8, 15, 16, 19 }, valid ? position + 1 : position);
}

// Takes over a value from a folder or file dialog. No record search reports back in that case, so
// the change has to be marked here. The value is checked when the cursor leaves the field.
void TInstMut::TakeDialogValue(int field, const QString &value)
{
    SetFieldText(field, value);
    Model().SetModified(true);
}

// Opens the search that suits the field, at the place of its label and starting from its present
// text. Record searches get the field number along, which returns as the tag in ReceiveChoice. The
// dialogs answer directly, so their cases store the result themselves and return false; a
// cancelled dialog changes nothing.
bool TInstMut::FieldSearch(int field, int mode)
{
    TMutLabel *label = ValueLabel(field);
    const QPoint point = label != nullptr ? label->mapToGlobal(QPoint(0, 0)) : QPoint();
    const QString text = GetFieldText(field).trimmed();
    const quint16 none[5] = { 0, 0, 0, 0, 0 };
    // Limits the search to one list of KEUZE by the list name in field 1, the same name FieldExit
    // uses for its check.
    auto choices = [&](const char *list) {
        return OpenFilteredRecordSearch(TableIdKEUZE, point, field, text, 3, 1, none, QString::fromUtf8(list), 1);
    };
    switch (field) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 47:
        return OpenRecordSearch(TableIdBTWTRF, point, field, text, 2, 1);
    case 6:
        return OpenRecordSearch(TableIdBTWGRP, point, field, text, 2, 1);
    case 19:
        return choices("FAXMETHD");
    case 20:
        return choices("FAXRESLT");
    case 29:
        return choices("KARTYPE ");
    case 31:
    case 32:
        return choices("VERKWZFH");
    case 79:
        return choices("STAFDRUK");
    case 117:
        return choices("SMSPROV ");
    case 135:
        return choices("QUOTEVER");
    case 27:
        return OpenRecordSearch(TableIdBEDRF, point, field, text, 2, 1);
    case 28:
        return OpenRecordSearch(TableIdFUST, point, field, text, 2, 1);
    case 30:
        // Offers only the centres with "J" in field 21.
        return OpenFilteredRecordSearch(TableIdLOCATIE, point, field, text, 3, 1, none, u"J"_s, 21);
    case 50:
    case 52: {
        const QString chosen = ChooseFolder(Venster.data(), u"Kies Directory"_s, text,
                                            field == 50 ? u"Directory exportbestanden IBS"_s : u"Directory fotobestanden"_s);
        if (!chosen.isEmpty()) {
            TakeDialogValue(field, company_window::FolderFieldText(chosen));
        }
        return false;
    }
    case 51: {
        const QString chosen = ChooseExistingFile(Venster.data(), u"Exportbestand IBS"_s, u"Exportbestanden (*)"_s,
                                                  text);
        if (!chosen.isEmpty()) {
            // Only the file name is kept, without its path: "/data/ibs/export.txt" is stored as
            // "export.txt". The folder for the IBS exports is field 50.
            TakeDialogValue(field, QFileInfo(chosen).fileName());
        }
        return false;
    }
    case 66:
    case 67:
    case 68:
    case 69:
    case 70:
    case 71:
    case 72:
    case 73:
    case 74:
    case 75:
        return OpenRecordSearch(TableIdSRTKMG, point, field, text, 2, 1);
    case 85:
    case 86:
        // Brings the list up to date before the search opens, so that it shows the directories
        // known now.
        RefreshDirectoryChoices();
        return choices("DBF_DIRS");
    default:
        if (IsFileField(field)) {
            const bool program = field == 105 || field == 106;
            const bool sound = field == 131;
            const QString chosen = ChooseExistingFile(Venster.data(),
                program ? u"Kies een toepassing"_s : sound ? u"Kies een geluidsbestand"_s : u"Kies Excel Sjabloon"_s,
                program ? u"Toepassingen (*.exe *.bat *.sh)"_s
                        : sound ? u"Geluidsbestanden (*.wav *.mp3)"_s : u"Excel bestanden (*.xls *.xlsx)"_s,
                text);
            if (!chosen.isEmpty()) {
                TakeDialogValue(field, chosen);
            }
            return false;
        }
        return TAlgMut::FieldSearch(field, mode);
    }
}

// Puts the chosen record in the field whose number came back as the tag. A tag that is no field of
// this window goes to the base class.
void TInstMut::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText, const QString &fieldText)
{
    const int field = tag;
    if (!Model().IsField(field)) {
        TAlgMut::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    const bool choiceCode = field == 19 || field == 20 || field == 117 || field == 135;
    const bool choiceWithText = field == 29 || field == 31 || field == 32 || field == 79 || field == 85 || field == 86;
    // For fields fed from KEUZE the code is read from field 2 of the chosen record, since the key
    // there also contains the list name. The other searches deliver the code as the key text.
    if ((choiceCode || choiceWithText) && table != nullptr) {
        SetFieldText(field, table->GetFieldPadded(2));
    } else {
        SetFieldText(field, keyText);
    }
    Model().SetModified(true);
    // Field 1 keeps its fixed percent sign.
    if (field > 1) {
        SetFieldDescription(field, choiceWithText && table != nullptr ? table->GetFieldPadded(3).trimmed()
                                                                      : TrimRightSpaces(fieldText));
    }
    // Runs the normal checks on the chosen value, which may still refuse it or rewrite it. The
    // cursor then follows the answer, provided it is a position in the window.
    const int next = FieldExit(field, 1);
    if (Model().IsPosition(next)) {
        EnterField(Model().FieldAt(next));
    }
}

void TInstMut::RefreshDirectoryChoices()
{
    TDbfTb *choices = Tables().GetTable(TableIdKEUZE);
    if (choices == nullptr) {
        return;
    }
    // A failure is reported but goes no further, so the search still opens with the choices
    // already in the table.
    try {
        // The namespace must be written out, because the plain name would find this method itself.
        // Without directory keys an empty list is passed.
        settings_window::RefreshDirectoryChoices(*choices, DirectoryKeys ? *DirectoryKeys : TStrList(), DataDirectory);
    } catch (const std::exception &error) {
        ShowGlyphMessage(3, u"De keuzelijst van de directories kon niet bijgewerkt worden"_s,
                         QStringList { QString::fromUtf8(error.what()) }, 0);
    }
}

// Writes the window's fields to the settings record, then lets the running program follow them. A
// write that throws is shown and answers false before the modified flag is cleared, so the input
// still counts as unsaved.
bool TInstMut::WriteRecord()
{
    TDbfTb *settings = Table();
    TStrList fields;
    Model().CollectFields(fields);
    // Copies no more fields than both the table and the window have, for the case that their
    // numbers differ.
    const int count = std::min(settings->FieldCount(), Model().TableFieldCount());
    try {
        const int previous = settings->SetIndexNr(0);
        // Keeps the table at one record: an existing record is overwritten, and only an empty
        // table gets a new one.
        if (!settings->IsEmpty()) {
            settings->First();
            settings->SetFieldsFromList(fields, count);
        } else {
            settings->WriteListToFreeRecord(fields, count, TKeyFields { 0 });
        }
        settings->SetIndexNr(previous);
    } catch (const std::exception &error) {
        ShowGlyphMessage(3, u"Gegevens konden niet bewaard worden"_s, QStringList { QString::fromUtf8(error.what()) },
                         0);
        return false;
    }
    Model().SetModified(false);
    // The directories are set before the folder update runs, so that the update works with the new
    // ones. Afterwards the saved values become the reference, and a second save without changes
    // does not start the update again.
    if (fields.Get(86) != m_loaded86 || fields.Get(85) != m_loaded85) {
        SetPrintTableDirectories(fields.Get(85).trimmed(), fields.Get(86).trimmed());
        QApplication::processEvents();
        RunUserFolderUpdate(true, false);
        ++m_folderUpdateRuns;
        m_loaded86 = fields.Get(86);
        m_loaded85 = fields.Get(85);
    }
    // Done after every successful write, whether or not a row count was changed.
    ApplySearchWindowRowCounts();
    return true;
}
