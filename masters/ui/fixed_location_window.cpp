/*
 * Edits a VSTLOC record that already exists, found by its number. Build opens the tables, sets up
 * and lays out the fields and, when it was given a key, loads that record at once. From then on
 * FieldExit checks a field as it is left and answers the position to go to, while FieldSearch
 * opens the list that belongs to the field. Both rely on the tables Build opened, so a failing
 * Build closes the window.
 */
#include "masters/ui/fixed_location_window.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "masters/auctions.h"
#include "masters/relation_window_rules.h"
#include "windows/ui/child_window.h"

using namespace Qt::StringLiterals;

TVstLMut::TVstLMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                   const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TAlgMut(owner)
{
    if (!Build(maker, top, left, tableId, openMode, caption, keyValues, kindWord, std::move(onChosen))) {
        Venster->close();
    }
}

bool TVstLMut::Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
                     const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
{
    if (!OpenTables({ TTableSpec(TableIdVSTLOC), TTableSpec(TableIdBRFTYPE), TTableSpec(TableIdLOCATIE),
            TTableSpec(TableIdLAND) })
        || Tables().GetTable(TableIdVSTLOC) == nullptr) {
        return false;
    }
    SetMainFields({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 });
    if (!Initialise(maker, tableId, openMode, caption, kindWord, std::move(onChosen), true)) {
        return false;
    }
    // Saved, never deleted here.
    SetMayDelete(false);
    // The widths are set before LayoutFields, which places the fields.
    Model().Row(1).widthFactor = 1.2;
    SetDescriptionWidth(6, 30);
    SetDescriptionWidth(10, 30);
    if (!LayoutFields(top, left)) {
        return false;
    }
    if (openMode != 0 && !keyValues.isEmpty()) {
        Venster->setWindowTitle(MakeCaption(tableId, kindWord));
        TSltlArr key;
        // The key must have the padded form of the field: with a width of 6, "42" is looked up as
        // four spaces and "42".
        key[0] = keyValues.first().trimmed().rightJustified(Table()->FieldSize(1), QLatin1Char(' '));
        if (LocateRecord(key)) {
            LoadRecord(*Table());
        }
        // Field 1 gets no button here, as FieldSearch opens the number list in mode 0 only.
        AddSearchButtons({ 6, 10 });
    } else {
        AddSearchButtons({ 1, 6, 10 });
    }
    EnterField(CurrentField());
    return true;
}

int TVstLMut::FieldExit(int field, int mode)
{
    const QString text = GetFieldText(field);
    bool valid = true;
    switch (field) {
    case 1: {
        QString number = text.trimmed();
        // Text that does not look like a number is emptied, which makes the field invalid below.
        if (!number.isEmpty() && !StartsLikeNumber(number)) {
            number.clear();
        }
        number = number.isEmpty() ? QString() : number.rightJustified(Table()->FieldSize(1), QLatin1Char(' '));
        SetFieldText(1, number);
        TSltlArr key;
        key[0] = number;
        // An unknown number is refused, so no new location can be started here. The record is
        // loaded only when the number differs from the current key; leaving the field again with
        // the same number does not load over what was typed.
        valid = !number.isEmpty() && Model().LocateRecord(key);
        if (valid && number != Model().CurrentKey()[0]) {
            LoadRecord(*Table());
        }
        break;
    }
    case 6: {
        SetFieldDescription(6, QString());
        if (text.trimmed().isEmpty()) {
            break;
        }
        // A centre that was filled in stays invalid unless it is found, also when LOCATIE could
        // not be opened.
        valid = false;
        if (TDbfTb *centres = Tables().GetTable(TableIdLOCATIE)) {
            QString code, location;
            SplitAuctionKey(*centres, text, code, location);
            const int previous = centres->SetIndexNr(2);
            const QString key[2] = { code, location };
            // The record found must match both key parts exactly and have "J" in field 21, the
            // same condition the search list of field 6 filters on.
            valid = centres->FindKeyFields(key, TKeyFields { 2, 1, 2 }) && centres->GetFieldPadded(1) == code
                && centres->GetFieldPadded(2) == location && centres->GetFieldPadded(21).trimmed() == u"J"_s;
            // The index is put back whether or not the centre was found, before the table is used
            // for the name.
            centres->SetIndexNr(previous);
            if (valid) {
                SetFieldDescription(6, code.trimmed() + u" "_s + GetAuctionCentreDisplayName(centres, code, location));
            }
        }
        break;
    }
    case 10: {
        const QString name = CountryName(text);
        SetFieldDescription(10, name);
        valid = !name.isEmpty();
        break;
    }
    default:
        break;
    }
    const int position = Model().PositionOf(field);
    // A valid field leads to the next position, an invalid one to its own; fields 1 and 10 are
    // passed as the required ones.
    return NextPosition(field, mode, valid, { 1, 10 }, valid ? position + 1 : position);
}

bool TVstLMut::FieldSearch(int field, int mode)
{
    const QPoint point = ValueLabel(field) != nullptr
        ? ValueLabel(field)->mapToGlobal(QPoint(0, ValueLabel(field)->height()))
        : QPoint();
    const QString text = GetFieldText(field).trimmed();
    const quint16 none[5] = { 0, 0, 0, 0, 0 };
    switch (field) {
    case 1:
        return OpenMode() == 0 && OpenRecordSearch(TableIdVSTLOC, point, 1, text, 4, 1);
    case 6:
        return OpenFilteredRecordSearch(TableIdLOCATIE, point, 6, text, 3, 3, none, u"J"_s, 21);
    case 10:
        return OpenRecordSearch(TableIdLAND, point, 10, text, 4, 1);
    default:
        return TAlgMut::FieldSearch(field, mode);
    }
}
