/*
 * Runs the entry window of one VAT group and shows beside each of its three code fields the
 * description found in the code table. Build opens the tables, lays out the fields and loads the
 * record the caller asked for. From then on FieldExit checks a field that is left, FieldSearch
 * opens a search list, and ReceiveChoice puts the chosen value in its field and runs FieldExit on
 * it, so a picked value meets the same checks as a typed one.
 */
#include "masters/ui/vat_window.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "windows/record_edit_model.h"
#include "windows/record_edit_pictures.h"
#include "windows/ui/child_window.h"

namespace {

constexpr const char *kVatWindowNewGroup = "(nieuwe groep)";

bool IsVatCodeField(int field) { return field >= 3 && field <= 5; }

} // namespace

TBtwgMut::TBtwgMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                   const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TAlgMut(owner)
{
    // A constructor has no result to hand back, so a failed Build shows itself by closing the
    // window.
    if (!Build(maker, top, left, tableId, openMode, caption, keyValues, kindWord, std::move(onChosen))) {
        Venster->close();
    }
}

bool TBtwgMut::Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
                     const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
{
    if (!OpenTables({ TTableSpec(TableIdBTWGRP), TTableSpec(TableIdBTWCODE) })
        || Tables().GetTable(TableIdBTWGRP) == nullptr) {
        return false;
    }
    SetMainFields({ 1, 2, 3, 4, 5, 6 });
    if (!Initialise(maker, tableId, openMode, caption, kindWord, std::move(onChosen), true)) {
        return false;
    }
    for (int field : { 3, 4, 5 }) {
        SetDescriptionWidth(field, 20);
    }
    if (!LayoutFields(top, left)) {
        return false;
    }
    if (openMode != 0 && !keyValues.isEmpty()) {
        Venster->setWindowTitle(MakeCaption(tableId, kindWord));
        TSltlArr key;
        // The key takes the full field width: in a field of 4, AB gets two trailing spaces and
        // ABCDE is cut to ABCD.
        key[0] = keyValues.first().leftJustified(Table()->FieldSize(1), QLatin1Char(' '), true);
        if (LocateRecord(key)) {
            LoadRecord(*Table());
        }
        AddSearchButtons({ 3, 4, 5 });
    } else {
        AddSearchButtons({ 1, 3, 4, 5 });
    }
    EnterField(CurrentField());
    return true;
}

bool TBtwgMut::FindVatCode(const QString &code, QString &description)
{
    description.clear();
    TDbfTb *codes = Tables().GetTable(TableIdBTWCODE);
    if (codes == nullptr || code.trimmed().isEmpty()) {
        return false;
    }
    const int previous = codes->SetIndexNr(1);
    const QString key[1] = { code.leftJustified(codes->FieldSize(1), QLatin1Char(' '), true) };
    // Field 1 of the record found must also equal the padded code character for character before
    // its description is taken.
    const bool found = codes->FindKeyFields(key, TKeyFields { 1, 1 }) && codes->GetFieldPadded(1) == key[0];
    if (found) {
        description = TrimRightSpaces(codes->GetFieldPadded(2));
    }
    // The table is shared through the registry, so its index is put back whether or not the code
    // was found.
    codes->SetIndexNr(previous);
    return found;
}

void TBtwgMut::LoadRecord(TDbfTb &table)
{
    TAlgMut::LoadRecord(table);
    // Wipes the new-group mark that FieldExit may have left from an earlier entry.
    SetFieldDescription(1, QString());
    for (int field : { 3, 4, 5 }) {
        QString description;
        FindVatCode(GetFieldText(field), description);
        SetFieldDescription(field, description);
    }
}

int TBtwgMut::FieldExit(int field, int mode)
{
    const QString text = GetFieldText(field);
    bool valid = true;
    if (field == 1) {
        QString group = text;
        // With a numeric picture, text that does not start like a number is wiped, so the group
        // then counts as empty and the field as invalid.
        if (record_edit::IsNumericPicture(Model().Row(1).picture) && !group.trimmed().isEmpty()
            && !StartsLikeNumber(group.trimmed())) {
            group.clear();
            SetFieldText(1, group);
        }
        valid = !group.trimmed().isEmpty();
        if (valid) {
            TSltlArr key;
            Model().BuildKey(key);
            if (Model().LocateRecord(key)) {
                // Leaving the field again on the group already shown does not reload it, which
                // would put the stored values over codes typed since.
                if (key[0] != Model().CurrentKey()[0]) {
                    LoadRecord(*Table());
                }
                SetFieldDescription(1, QString());
            } else {
                if (!Model().CurrentKey()[0].trimmed().isEmpty()) {
                    // Another group was shown: the new one does not take over its codes.
                    ClearFields(2, Model().RowCount() - 1);
                    for (int code : { 3, 4, 5 }) {
                        SetFieldDescription(code, QString());
                    }
                } else {
                    Model().ClearCurrentKey();
                }
                SetFieldDescription(1, QString::fromUtf8(kVatWindowNewGroup));
            }
        }
    } else if (IsVatCodeField(field)) {
        QString description;
        valid = FindVatCode(text, description);
        SetFieldDescription(field, description);
    }
    const int position = Model().PositionOf(field);
    // An invalid field offers its own position instead of the next one.
    return NextPosition(field, mode, valid, { 1, 3, 4, 5 }, valid ? position + 1 : position);
}

bool TBtwgMut::FieldSearch(int field, int mode)
{
    const QPoint point = ValueLabel(field) != nullptr
        ? ValueLabel(field)->mapToGlobal(QPoint(0, ValueLabel(field)->height()))
        : QPoint();
    const QString text = GetFieldText(field).trimmed();
    if (field == 1) {
        // A group can be searched for in open mode 0 only. The field number goes along with the
        // request, as ReceiveChoice reads its tag as a field number.
        return OpenMode() == 0 && OpenRecordSearch(TableIdBTWGRP, point, 1, text, 2, 1);
    }
    if (IsVatCodeField(field)) {
        return OpenRecordSearch(TableIdBTWCODE, point, field, text, 2, 1);
    }
    return TAlgMut::FieldSearch(field, mode);
}

void TBtwgMut::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                             const QString &fieldText)
{
    const int field = tag;
    if (!Model().IsField(field)) {
        TAlgMut::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    SetFieldText(field, keyText);
    Model().SetModified(true);
    const int next = FieldExit(field, 1);
    if (Model().IsPosition(next)) {
        EnterField(Model().FieldAt(next));
    }
}
