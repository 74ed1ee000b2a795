/*
 * Edits the records of VEILGRP, whose key is made of fields 1, 5 and 2 in that order. Build opens
 * the tables, lays out the fields and loads a record when a key was given. From then on FieldExit
 * checks fields 1 and 5 against VEILING and LOCATIE, and uses field 2 to find an existing group or
 * start a new one. A value picked from a search list comes in through ReceiveChoice and takes the
 * same FieldExit path as a typed one. WriteRecord derives field 6 from fields 1 and 5 just before
 * the save.
 */
#include "masters/ui/auction_group_window.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "masters/auctions.h"
#include "windows/record_edit_model.h"
#include "windows/ui/child_window.h"

using namespace Qt::StringLiterals;

namespace {

constexpr const char *kNewGroup = "(nieuwe veilgroep)";

// Gives exactly width characters: with width 4, "AB" gets two blanks and "ABCDE" is cut to "ABCD".
// Keys are compared and joined as fixed-width text, so each part must have its full width.
QString Padded(const QString &text, int width) { return text.leftJustified(width, QLatin1Char(' '), true); }

} // namespace

TVgrpMut::TVgrpMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                   const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TAlgMut(owner)
{
    // A constructor cannot return failure, so a failed Build closes the window instead.
    if (!Build(maker, top, left, tableId, openMode, caption, keyValues, kindWord, std::move(onChosen))) {
        Venster->close();
    }
}

bool TVgrpMut::Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
                     const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
{
    // VEILGRP is tested separately because the rest of Build cannot work without it. The two
    // lookup tables are tested for null where they are used.
    if (!OpenTables({ TTableSpec(TableIdVEILGRP), TTableSpec(TableIdVEILING), TTableSpec(TableIdLOCATIE) })
        || Tables().GetTable(TableIdVEILGRP) == nullptr) {
        return false;
    }
    // The location, field 5, follows the auction because FindCentre needs both, and the group code
    // comes after them because its key starts with them.
    SetMainFields({ 1, 5, 2, 3, 4 });
    if (!Initialise(maker, tableId, openMode, caption, kindWord, std::move(onChosen), true)) {
        return false;
    }
    for (int field : { 1, 2, 3 }) {
        SetDescriptionWidth(field, 20);
    }
    SetDescriptionWidth(5, 30);
    if (!LayoutFields(top, left)) {
        return false;
    }
    if (openMode != 0 && !keyValues.isEmpty()) {
        Venster->setWindowTitle(MakeCaption(tableId, kindWord));
        // The key of index 1: auction, location, group.
        TSltlArr key;
        // The widths stand in key order, so the second comes from field 5 and the third from field
        // 2. With fewer than three key values the later key parts are not filled; extra values are
        // ignored.
        const int widths[3] = { Table()->FieldSize(1), Table()->FieldSize(5), Table()->FieldSize(2) };
        for (int i = 0; i < 3 && i < keyValues.size(); ++i) {
            key[i] = Padded(keyValues.at(i), widths[i]);
        }
        if (LocateRecord(key)) {
            LoadRecord(*Table());
            // The names stand in VEILING and LOCATIE, so they are looked up once the codes are
            // loaded.
            QString name;
            if (FindAuction(GetFieldText(1), name)) {
                SetFieldDescription(1, name);
            }
            if (FindCentre(GetFieldText(1), GetFieldText(5), name)) {
                SetFieldDescription(5, name);
            }
        }
        // FieldSearch answers for field 2 only in mode 0, so no button is offered for it here.
        AddSearchButtons({ 1, 5 });
    } else {
        AddSearchButtons({ 1, 5, 2 });
    }
    EnterField(CurrentField());
    return true;
}

// Compares the record found with the padded key, so a mere neighbour in the index does not count.
// The name is emptied first and stays empty whenever the result is false. The index in use before
// is put back, since others may read the same table object.
bool TVgrpMut::FindAuction(const QString &code, QString &name)
{
    name.clear();
    TDbfTb *auctions = Tables().GetTable(TableIdVEILING);
    if (auctions == nullptr || code.trimmed().isEmpty()) {
        return false;
    }
    const int previous = auctions->SetIndexNr(1);
    const QString key[1] = { Padded(code, auctions->FieldSize(1)) };
    const bool found = auctions->FindKeyFields(key, TKeyFields { 1, 1 }) && auctions->GetFieldPadded(1) == key[0];
    if (found) {
        name = TrimRightSpaces(auctions->GetFieldPadded(2));
    }
    auctions->SetIndexNr(previous);
    return found;
}

// Works like FindAuction with a key of two parts. A blank auction is refused at once, but a blank
// location is still searched for, as blanks over the full field width.
bool TVgrpMut::FindCentre(const QString &code, const QString &location, QString &name)
{
    name.clear();
    TDbfTb *centres = Tables().GetTable(TableIdLOCATIE);
    if (centres == nullptr || code.trimmed().isEmpty()) {
        return false;
    }
    const int previous = centres->SetIndexNr(1);
    const QString key[2] = { Padded(code, centres->FieldSize(1)), Padded(location, centres->FieldSize(2)) };
    const bool found = centres->FindKeyFields(key, TKeyFields { 2, 1, 2 }) && centres->GetFieldPadded(1) == key[0]
        && centres->GetFieldPadded(2) == key[1];
    if (found) {
        name = TrimRightSpaces(centres->GetFieldPadded(3));
    }
    centres->SetIndexNr(previous);
    return found;
}

// With widths 2 and 3, "7" and "12" give "7 12 ". The padding keeps the location at a fixed place
// whatever the length of the auction code.
QString TVgrpMut::CentreKey()
{
    return Padded(GetFieldText(1), Table()->FieldSize(1)) + Padded(GetFieldText(5), Table()->FieldSize(5));
}

int TVgrpMut::FieldExit(int field, int mode)
{
    bool valid = true;
    QString name;
    switch (field) {
    case 1:
        SetFieldDescription(1, QString());
        valid = FindAuction(GetFieldText(1), name);
        SetFieldDescription(1, name);
        break;
    case 5:
        SetFieldDescription(5, QString());
        valid = FindCentre(GetFieldText(1), GetFieldText(5), name);
        SetFieldDescription(5, name);
        break;
    case 2: {
        SetFieldDescription(2, QString());
        // A blank group code is refused, while an unknown one is accepted and starts a new group.
        valid = !GetFieldText(2).trimmed().isEmpty();
        if (!valid) {
            break;
        }
        TSltlArr key;
        Model().BuildKey(key);
        if (Model().LocateRecord(key)) {
            const TSltlArr &shown = Model().CurrentKey();
            // Only a different key loads the record, so passing through the field again does not
            // overwrite changes not yet saved.
            if (key[0] != shown[0] || key[1] != shown[1] || key[2] != shown[2]) {
                LoadRecord(*Table());
                if (FindAuction(GetFieldText(1), name)) {
                    SetFieldDescription(1, name);
                }
            }
        } else {
            SetFieldDescription(2, QString::fromUtf8(kNewGroup));
            // If the old key stayed current, typing it again would look unchanged in the
            // comparison above and its record would not be reloaded.
            Model().ClearCurrentKey();
        }
        break;
    }
    default:
        break;
    }
    const int position = Model().PositionOf(field);
    return NextPosition(field, mode, valid, { 1, 5, 3 }, valid ? position + 1 : position);
}

bool TVgrpMut::FieldSearch(int field, int mode)
{
    const QPoint point = ValueLabel(field) != nullptr
        ? ValueLabel(field)->mapToGlobal(QPoint(0, ValueLabel(field)->height()))
        : QPoint();
    const QString text = GetFieldText(field).trimmed();
    const quint16 none[5] = { 0, 0, 0, 0, 0 };
    switch (field) {
    case 1:
        // Only the auctions in use.
        return OpenFilteredRecordSearch(TableIdVEILING, point, 1, text, 2, 1, none, u"J"_s, 8);
    // Lists the centres of the auction in field 1 only; that code is padded to the width it has in
    // LOCATIE.
    case 5: {
        TDbfTb *centres = Tables().GetTable(TableIdLOCATIE);
        const int width = centres != nullptr ? centres->FieldSize(1) : Table()->FieldSize(1);
        return OpenFilteredRecordSearch(TableIdLOCATIE, point, 5, text, 3, 1, none, Padded(GetFieldText(1), width), 1);
    }
    case 2:
        // CentreKey is also what WriteRecord stores in field 6, so stored groups can be matched on
        // it.
        return OpenMode() == 0 && OpenFilteredRecordSearch(TableIdVEILGRP, point, 2, text, 3, 1, none, CentreKey(), 6);
    default:
        return TAlgMut::FieldSearch(field, mode);
    }
}

void TVgrpMut::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                             const QString &fieldText)
{
    const int field = tag;
    if (!Model().IsField(field)) {
        TAlgMut::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    // The location and the group are the second field of the chosen record;
    // its key starts with the auction.
    if ((field == 2 || field == 5) && table != nullptr) {
        SetFieldText(field, Padded(table->GetFieldPadded(2), Table()->FieldSize(field)));
    } else {
        SetFieldText(field, keyText);
    }
    SetFieldDescription(field, TrimRightSpaces(fieldText).trimmed());
    Model().SetModified(true);
    // Runs the check that a typed value gets, so a chosen group is loaded and a chosen auction is
    // verified.
    const int next = FieldExit(field, 1);
    if (Model().IsPosition(next)) {
        EnterField(Model().FieldAt(next));
    }
}

bool TVgrpMut::WriteRecord()
{
    // Set at every save, so field 6 cannot lag behind a change of field 1 or 5.
    SetFieldText(6, CentreKey());
    return TAlgMut::WriteRecord();
}

bool TVgrpMut::MayDelete()
{
    // The fields that refer to a group hold its group code, not its auction.
    return TAlgMut::MayDelete() && MayDeleteAuctionGroup(Venster.data(), GetFieldText(2));
}
