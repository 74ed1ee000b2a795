/*
 * Edits and adds INCOTERM records. Build opens the tables and lays out the fields; with a key it
 * loads that record, otherwise the user types or searches a code. FieldExit is the one place where
 * a value is checked and described: typed text passes through it, and ReceiveChoice sends a choice
 * from a list through it as well. Save adds the rule that spans several fields, that a place must
 * be named, before the general save runs.
 */
#include "masters/ui/incoterm_window.h"

#include "core/general/text_functions.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "masters/relation_window_rules.h"
#include "masters/ui/listed_codes.h"
#include "windows/ui/child_window.h"

using namespace Qt::StringLiterals;

namespace {

// Answers an empty text for a code that is not in list 4053, which FieldExit takes as invalid.
QString TermsOfDeliveryDescription(const QString &code)
{
    return ListedCodeDescription(TableIdEDIDEF, u"4053"_s, true, code);
}

QString PlaceKindDescription(const QString &code)
{
    return ListedCodeDescription(TableIdKEUZE, u"INCOTERM"_s, false, code);
}

} // namespace

TIncoMut::TIncoMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                   const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TAlgMut(owner)
{
    if (!Build(maker, top, left, tableId, openMode, caption, keyValues, kindWord, std::move(onChosen))) {
        Venster->close();
    }
}

bool TIncoMut::Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
                     const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
{
    if (!OpenTables({ TTableSpec(TableIdINCOTERM), TTableSpec(TableIdKEUZE) })
        || Tables().GetTable(TableIdINCOTERM) == nullptr) {
        return false;
    }
    SetMainFields({ 1, 2, 3, 4, 5, 6, 7, 8, 9 });
    if (!Initialise(maker, tableId, openMode, caption, kindWord, std::move(onChosen), true)) {
        return false;
    }
    // These are the fields FieldExit writes a description for; the width is set before
    // LayoutFields places them.
    for (int field : { 1, 4, 5, 7 }) {
        SetDescriptionWidth(field, 50);
    }
    if (!LayoutFields(top, left)) {
        return false;
    }
    if (openMode != 0 && !keyValues.isEmpty()) {
        Venster->setWindowTitle(MakeCaption(tableId, kindWord));
        TSltlArr key;
        // The code is padded, and cut when too long, to the width of field 1: with a width of 5,
        // "FOB" becomes "FOB" and two spaces. FieldExit builds its key in the same way.
        key[0] = keyValues.first().leftJustified(Table()->FieldSize(1), QLatin1Char(' '), true);
        if (LocateRecord(key)) {
            LoadRecord(*Table());
        }
    } else {
        // Without a loaded record field 1 may be searched too, next to the coded fields.
        AddSearchButtons({ 1, 4, 5, 7 });
    }
    EnterField(CurrentField());
    return true;
}

int TIncoMut::FieldExit(int field, int mode)
{
    const QString text = GetFieldText(field);
    bool valid = true;
    switch (field) {
    case 1: {
        valid = !text.trimmed().isEmpty();
        if (!valid) {
            break;
        }
        TSltlArr key;
        key[0] = text.leftJustified(Table()->FieldSize(1), QLatin1Char(' '), true);
        if (Model().LocateRecord(key)) {
            // Loading only on a different key keeps a second visit to the field from loading over
            // changes not yet saved.
            if (key[0] != Model().CurrentKey()[0]) {
                LoadRecord(*Table());
            }
            SetFieldDescription(1, QString());
        } else {
            // An unknown code is valid and starts a new record; the description tells the user so.
            SetFieldDescription(1, u"(nieuwe Incoterm)"_s);
        }
        break;
    }
    case 4: {
        const QString description = TermsOfDeliveryDescription(text);
        SetFieldDescription(4, description);
        valid = !description.isEmpty();
        break;
    }
    case 5: {
        const QString description = PlaceKindDescription(text);
        SetFieldDescription(5, description);
        // An empty kind of place passes only while the list "INCOTERM" holds no codes; a code that
        // was filled in must be in the list.
        valid = !description.isEmpty()
            || (text.trimmed().isEmpty() && !ListHoldsCodes(TableIdKEUZE, u"INCOTERM"_s, false));
        break;
    }
    case 7: {
        SetFieldDescription(7, QString());
        // The country is optional by itself: empty passes here, and Save checks it together with
        // fields 6 and 8.
        if (text.trimmed().isEmpty()) {
            break;
        }
        const QString name = CountryName(text);
        SetFieldDescription(7, name);
        valid = !name.isEmpty();
        break;
    }
    default:
        break;
    }
    // A kind of place is required once the list holds any to choose from.
    std::vector<int> required { 1, 4 };
    if (ListHoldsCodes(TableIdKEUZE, u"INCOTERM"_s, false)) {
        required.push_back(5);
    }
    const int position = Model().PositionOf(field);
    // The position after this one is proposed when the value is valid, the same position when it
    // is not.
    return NextPosition(field, mode, valid, required, valid ? position + 1 : position);
}

bool TIncoMut::FieldSearch(int field, int mode)
{
    const QPoint point = ValueLabel(field) != nullptr
        ? ValueLabel(field)->mapToGlobal(QPoint(0, ValueLabel(field)->height()))
        : QPoint();
    const QString text = GetFieldText(field).trimmed();
    const quint16 none[5] = { 0, 0, 0, 0, 0 };
    switch (field) {
    case 1:
        return OpenMode() == 0 && OpenRecordSearch(TableIdINCOTERM, point, 1, text, 2, 1);
    case 4: {
        table_use::TTableUse use(nullptr, nullptr, TableIdEDIDEF);
        // The list number is padded on the left to the real width of the field, so with a width of
        // 6 the filter is two spaces and "4053". When the table cannot be opened the width is 4
        // and nothing is added.
        const int width = use ? use->FieldSize(1) : 4;
        return OpenFilteredRecordSearch(TableIdEDIDEF, point, 4, text, 3, 1, none,
            u"4053"_s.rightJustified(width, QLatin1Char(' ')), 1);
    }
    case 5:
        return OpenFilteredRecordSearch(TableIdKEUZE, point, 5, text, 3, 1, none, u"INCOTERM"_s, 1);
    case 7:
        return OpenRecordSearch(TableIdLAND, point, 7, text, 4, 1);
    default:
        return TAlgMut::FieldSearch(field, mode);
    }
}

void TIncoMut::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                             const QString &fieldText)
{
    const int field = tag;
    // A tag that is no field of this window is left to the general handling.
    if (!Model().IsField(field)) {
        TAlgMut::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    // A code of a list comes back with its list in front: the code is field 2.
    if ((field == 4 || field == 5) && table != nullptr) {
        SetFieldText(field, table->GetFieldPadded(2));
    } else {
        SetFieldText(field, keyText);
    }
    // Field 1 is left out because FieldExit writes its description itself, empty or "(nieuwe
    // Incoterm)".
    if (field > 1) {
        SetFieldDescription(field, TrimRightSpaces(fieldText));
    }
    Model().SetModified(true);
    // The chosen value is checked as if it had been typed, and the cursor moves only when the
    // answer is a real position.
    const int next = FieldExit(field, 1);
    if (Model().IsPosition(next)) {
        EnterField(Model().FieldAt(next));
    }
}

void TIncoMut::Save()
{
    // One of the three is enough: "NL" in field 7 with 6 and 8 empty goes on to the save. With
    // none filled in, nothing is written and the input stays in the window.
    if (GetFieldText(6).trimmed().isEmpty() && GetFieldText(7).trimmed().isEmpty()
        && GetFieldText(8).trimmed().isEmpty()) {
        ShowMessageWindow(u"U dient minimaal één van de GLN locatiecode-, Landcode- of UN LOCCODE-velden in te vullen."_s,
            10);
        return;
    }
    TAlgMut::Save();
}
