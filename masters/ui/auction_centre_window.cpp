/*
 * Edits an auction centre, a LOCATIE record found by auction code (field 1) and centre code (field
 * 2), together with the grids on its tabs. Build opens the tables, sets up the tabs and shows
 * either the given record or an entry form with search buttons. FieldExit checks a field and picks
 * the next position; leaving field 2 with another existing key loads that record. A choice from
 * FieldSearch comes back in ReceiveChoice and passes through the same FieldExit. Loading, writing
 * and clearing share m_shownRecord, which tracks the record on screen.
 */
#include "masters/ui/auction_centre_window.h"

#include "core/app_functions.h"
#include "core/general/text_functions.h"
#include "core/message_logger.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "masters/relation.h"
#include "masters/ui/company_letter_type_grid.h"
#include "masters/ui/listed_codes.h"
#include "masters/ui/non_auction_days_tab.h"
#include "windows/ui/child_window.h"

using namespace Qt::StringLiterals;

namespace {

// The auction's name (VEILING field 2); empty for an unknown auction.
QString AuctionName(const QString &code)
{
    table_use::TTableUse use(nullptr, nullptr, TableIdVEILING);
    if (!use) {
        return QString();
    }
    const QString key = table_use::KeyValueFor(*use.Table(), 1, code);
    const QString keys[1] = { key };
    // The code of the record found is compared once more with the key, so a record with another
    // code never lends its name to an unknown auction.
    if (key.isEmpty() || !use->FindKeyFields(keys, TKeyFields { 1, 1 }) || use->GetFieldPadded(1) != key) {
        return QString();
    }
    return TrimRightSpaces(use->GetFieldPadded(2));
}

// The static inside the function is made on first use, so the class can be set at any moment, even
// during the start-up of other units.
TTblCtrlClass &BoundLocationAdminGrid()
{
    static TTblCtrlClass tableClass;
    return tableClass;
}

} // namespace

// Must be called before a window is built: Build reads the class once, and without one it leaves
// out the administration-number tab.
void SetLocationAdminGridClass(TTblCtrlClass tableClass) { BoundLocationAdminGrid() = std::move(tableClass); }

TTblCtrlClass LocationAdminGridClass() { return BoundLocationAdminGrid(); }

TLocatieMut::TLocatieMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                         const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TAlgMut(owner)
{
    // A constructor cannot return a failure, so a window that could not be built is closed here.
    if (!Build(maker, top, left, tableId, openMode, caption, keyValues, kindWord, std::move(onChosen))) {
        Venster->close();
    }
}

bool TLocatieMut::Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
                        const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
{
    // LOCATIE is tested separately from the result of OpenTables, because the later steps take
    // field widths from the main table.
    if (!OpenTables({ TTableSpec(TableIdLOCATIE), TTableSpec(TableIdVEILING), TTableSpec(TableIdKEUZE),
            TTableSpec(TableIdNIETVEIL) })
        || Tables().GetTable(TableIdLOCATIE) == nullptr) {
        return false;
    }
    SetMainFields({ 1, 2, 3, 4, 8, 11, 5, 10, 6, 7, 12, 19, 20, 25, 18, 24, 34 });
    AddTableTab(u"Bedrijf - Brieftypen"_s, 9, TblCtrlClass<TLcBdBtTbl>(), 8);
    if (TTblCtrlClass adminGrid = LocationAdminGridClass()) {
        AddTableTab(u"Bedrijfslocatie - Administratienummers"_s, 17, std::move(adminGrid), 8);
    }
    AddTab(u"Beeldveilen"_s, { 13, 14, 15, 16, 22, 23 }, QLatin1Char(' '), 0);
    AddTab(u"Veildagen"_s, { 36, 37, 38, 39, 40 }, QLatin1Char(' '), 0);
    AddTableTab(u"Niet veildagen"_s, 41, TblCtrlClass<TNietVeilTbl>(), 7);
    AddTab(u"Overig"_s, { 26, 27, 28, 29, 30, 31, 32, 33 }, QLatin1Char(' '), 0);
    AddTab(u"Koppeling"_s, { 35 }, QLatin1Char(' '), 0);
    if (!Initialise(maker, tableId, openMode, caption, kindWord, std::move(onChosen), true)) {
        return false;
    }
    // Centres come from the data conversions: changed here, never deleted.
    SetMayDelete(false);
    // The image-service password is never shown in the clear.
    Model().Row(16).masked = true;
    for (int field : { 4, 8, 10, 11, 14 }) {
        Model().Row(field).widthFactor = 0.5;
    }
    Model().Row(5).widthFactor = 0.45;
    for (int field : { 1, 22, 23 }) {
        SetDescriptionWidth(field, 30);
    }
    SetDescriptionWidth(24, 35);
    SetDescriptionWidth(35, 40);
    if (!LayoutFields(top, left)) {
        return false;
    }
    // A given record is shown only when both key parts are passed; with fewer, the entry form with
    // search buttons appears even in another open mode.
    if (openMode != 0 && keyValues.size() >= 2) {
        Venster->setWindowTitle(MakeCaption(tableId, kindWord));
        TSltlArr key;
        // Key parts are padded or cut to exactly the field width, as in a width of 4 "AB" becomes
        // "AB" with two spaces and "ABCDE" becomes "ABCD".
        key[0] = keyValues.at(0).leftJustified(Table()->FieldSize(1), QLatin1Char(' '), true);
        key[1] = keyValues.at(1).leftJustified(Table()->FieldSize(2), QLatin1Char(' '), true);
        // A key that is not found is no failure: the window opens without a loaded record.
        if (LocateRecord(key)) {
            LoadRecord(*Table());
        }
    } else {
        SetFieldHint(18, u"Al het fust bij de gekozen veilinglocatie verrekenen op het gekozen administratienummer"_s);
        AddSearchButtons({ 1, 2, 22, 23, 24, 35 });
    }
    EnterField(CurrentField());
    return true;
}

// Returns the position to go to: one further when the field is valid, the same one when it is not,
// as settled by NextPosition with the key fields 1 and 2.
int TLocatieMut::FieldExit(int field, int mode)
{
    const QString text = GetFieldText(field);
    bool valid = true;
    switch (field) {
    case 1: {
        const QString name = AuctionName(text);
        SetFieldDescription(1, name);
        valid = !text.trimmed().isEmpty() && !name.isEmpty();
        break;
    }
    case 2: {
        valid = !text.trimmed().isEmpty();
        if (!valid) {
            break;
        }
        TSltlArr key;
        key[0] = GetFieldText(1).leftJustified(Table()->FieldSize(1), QLatin1Char(' '), true);
        key[1] = text.leftJustified(Table()->FieldSize(2), QLatin1Char(' '), true);
        // Only existing centres: the combination must be there.
        valid = Model().LocateRecord(key);
        // Loads only when the key differs from the current one; otherwise leaving field 2 again
        // would overwrite what was typed in the other fields.
        if (valid && (key[0] != Model().CurrentKey()[0] || key[1] != Model().CurrentKey()[1])) {
            LoadRecord(*Table());
        }
        break;
    }
    case 4:
    case 8:
    case 10:
    case 11: {
        // An empty address is accepted; only a filled one is checked.
        const QString address = TrimRightSpaces(text);
        if (!address.isEmpty() && !ValidEmailAddress(address)) {
            valid = false;
            if (TheMessageLogger) {
                TheMessageLogger->AddMessage(u"Het opgegeven e-mail adres is ongeldig"_s, {}, true, 5);
            }
        }
        break;
    }
    case 22:
    case 23: {
        const QString list = field == 22 ? u"FOTO_SRT"_s : u"FOTO_TYP"_s;
        const QString description = ListedCodeDescription(TableIdKEUZE, list, false, text);
        SetFieldDescription(field, description);
        // An unknown code is refused. A blank one without a description passes only while the list
        // holds no codes at all.
        valid = !description.isEmpty()
            || (text.trimmed().isEmpty() && !ListHoldsCodes(TableIdKEUZE, list, false));
        break;
    }
    case 24: {
        // The old description is cleared first, since a blank code is valid here and leaves the
        // case early.
        SetFieldDescription(24, QString());
        if (text.trimmed().isEmpty()) {
            break;
        }
        const QString description = ListedCodeDescription(TableIdSRTKMGW, u"S97"_s, false, text);
        SetFieldDescription(24, description);
        valid = !description.isEmpty();
        break;
    }
    case 35: {
        // Relation numbers are right-aligned, so the typed text is trimmed and filled with leading
        // spaces before the name is looked up.
        const QString number = text.trimmed().rightJustified(Table()->FieldSize(35), QLatin1Char(' '), true);
        const QString name = text.trimmed().isEmpty() ? QString() : GetRelationName(nullptr, number);
        SetFieldDescription(35, name);
        valid = !name.isEmpty();
        break;
    }
    default:
        break;
    }
    const int position = Model().PositionOf(field);
    return NextPosition(field, mode, valid, { 1, 2 }, valid ? position + 1 : position);
}

void TLocatieMut::LoadRecord(TDbfTb &table)
{
    // Fields 9, 17 and 41 are the tabs with grids. When the shown record can be kept, the whole
    // load is skipped, fields included.
    if (m_shownRecord.KeepWhileTabsStay(*this, { 9, 17, 41 })) {
        return;
    }
    TAlgMut::LoadRecord(table);
    // A record with a blank auction code is not remembered, so it cannot count as the one on
    // screen.
    if (!GetFieldText(1).trimmed().isEmpty()) {
        m_shownRecord.Remember(*this);
    }
}

bool TLocatieMut::WriteRecord()
{
    // The main record goes first, and the grids are not saved when it fails. A false result can
    // also come from the grids, after the main record was written.
    if (!Model().WriteRecord()) {
        return false;
    }
    m_shownRecord.Remember(*this);
    return EmbeddedTables().SaveAll();
}

void TLocatieMut::ClearFields(int first, int last)
{
    TAlgMut::ClearFields(first, last);
    m_shownRecord.FieldsCleared(first);
}

bool TLocatieMut::FieldSearch(int field, int mode)
{
    // The search window opens just below the value of the field. The field number goes along as
    // the tag and returns in ReceiveChoice.
    const QPoint point = ValueLabel(field) != nullptr
        ? ValueLabel(field)->mapToGlobal(QPoint(0, ValueLabel(field)->height()))
        : QPoint();
    const QString text = GetFieldText(field).trimmed();
    const quint16 none[5] = { 0, 0, 0, 0, 0 };
    switch (field) {
    case 1:
        return OpenMode() == 0 && OpenRecordSearch(TableIdVEILING, point, 1, text, 2, 1);
    case 2:
        // Only centres of the auction in field 1 are offered, so its code is padded to the width
        // stored in the table.
        return OpenFilteredRecordSearch(TableIdLOCATIE, point, 2, text, 3, 1, none,
            GetFieldText(1).leftJustified(Table()->FieldSize(1), QLatin1Char(' '), true), 1);
    case 22:
        return OpenFilteredRecordSearch(TableIdKEUZE, point, 22, text, 3, 1, none, u"FOTO_SRT"_s, 1);
    case 23:
        return OpenFilteredRecordSearch(TableIdKEUZE, point, 23, text, 3, 1, none, u"FOTO_TYP"_s, 1);
    case 24:
        return OpenFilteredRecordSearch(TableIdSRTKMGW, point, 24, text, 3, 1, none, u"S97"_s, 1);
    case 35:
        return OpenRecordSearch(TableIdRELATIE, point, 35, text, 3, 1);
    default:
        return TAlgMut::FieldSearch(field, mode);
    }
}

void TLocatieMut::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                                const QString &fieldText)
{
    const int field = tag;
    if (!Model().IsField(field)) {
        TAlgMut::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    // In these tables field 1 holds the auction or the list name used as the filter, so the code
    // itself is taken from field 2.
    if ((field == 2 || field == 22 || field == 23 || field == 24) && table != nullptr) {
        SetFieldText(field, table->GetFieldPadded(2));
    } else {
        SetFieldText(field, keyText);
    }
    if (field != 2) {
        SetFieldDescription(field, field == 24 && table != nullptr ? TrimRightSpaces(table->GetFieldPadded(3))
                                                                    : TrimRightSpaces(fieldText));
    }
    // A choice counts as a change and is then checked like typed input, so a chosen centre also
    // loads its record through FieldExit.
    Model().SetModified(true);
    const int next = FieldExit(field, 1);
    if (Model().IsPosition(next)) {
        EnterField(Model().FieldAt(next));
    }
}
