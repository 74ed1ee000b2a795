/*
 * Edits an employee record that the user finds by number while the table identifies it by a
 * separate key field. Leaving the number field decides whether an existing employee is loaded or a
 * new one begun, and a choice from the search list goes through that same step. The mail switches
 * depend on the address field and are checked against it when they are left. Lookups by number
 * switch the table's index for a moment and put it back.
 */
#include "logistics/ui/employee_window.h"

#include "core/app_functions.h"
#include "core/general/text_functions.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "logistics/employees.h"
#include "windows/record_edit_pictures.h"
#include "windows/ui/child_window.h"

using namespace Qt::StringLiterals;

namespace {

namespace f = employee_fields;

} // namespace

TMedeMut::TMedeMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                   const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TAlgMut(owner)
{
    if (!Build(maker, top, left, tableId, openMode, caption, keyValues, kindWord, std::move(onChosen))) {
        Venster->close();
    }
}

bool TMedeMut::Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
                     const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
{
    // Kind words 4 to 6 are treated as 1 to 3: 5 becomes 2, which gives the deletion title below.
    if (kindWord >= 4 && kindWord <= 6) {
        kindWord = quint16(kindWord - 3);
    }
    if (!OpenTables({ TTableSpec(TableIdMEDE) }) || Tables().GetTable(TableIdMEDE) == nullptr) {
        return false;
    }
    SetMainFields({ f::kNumber, f::kKey, f::kName, 5, 6, 7, 8, f::kEmail, f::kMailFailures, f::kMailWithErrors,
                    f::kMailWithoutErrors, f::kSearchName });
    if (!Initialise(maker, tableId, openMode, caption, kindWord, std::move(onChosen), true)) {
        return false;
    }
    // The widths are capped, not fixed: 60 becomes 40 for the search name, while 30 stays 30. This
    // comes before LayoutFields, which places the fields.
    Model().Row(f::kSearchName).width = std::min(Model().Row(f::kSearchName).width, 40);
    Model().Row(f::kNumber).width = std::min(Model().Row(f::kNumber).width, 20);
    SetDescriptionWidth(f::kNumber, 25);
    if (!LayoutFields(top, left)) {
        return false;
    }
    SetFieldHint(f::kMailWithErrors, u"Geeft aan of deze medewerker per e-mail de EDI bevestigingen wilt ontvangen "
                                       "van verzonden berichten MET fouten."_s);
    SetFieldHint(f::kMailWithoutErrors, u"Geeft aan of deze medewerker per e-mail de EDI bevestigingen wilt "
                                          "ontvangen van verzonden berichten ZONDER fouten."_s);
    SetFieldHint(f::kMailFailures,
        u"Geeft aan of deze medewerker per e-mail de meldingen wilt ontvangen van communicatie storingen."_s);
    if (openMode != 0 && !keyValues.isEmpty()) {
        Venster->setWindowTitle(kindWord == 2 ? u"Verwijderen Medewerker"_s : u"Muteren Medewerker"_s);
        TSltlArr key;
        // The record is opened by its key field, not by the number the user sees, padded with
        // spaces or cut to the field size.
        key[0] = keyValues.first().leftJustified(Table()->FieldSize(f::kKey), QLatin1Char(' '), true);
        if (LocateRecord(key)) {
            LoadRecord(*Table());
        }
    } else {
        AddSearchButtons({ f::kNumber });
    }
    EnterField(CurrentField());
    return true;
}

// Finds an employee by number and leaves the table on that record, which FieldExit relies on when
// it loads from Table() right after. A blank number is never found.
bool TMedeMut::LocateNumber(const QString &number)
{
    TDbfTb *mede = Table();
    if (mede == nullptr || IsBlank(number)) {
        return false;
    }
    // Numbers are compared right-aligned: in a field of 5, "12" is sought as three spaces and
    // "12".
    const QString wanted = PadLeft(number.trimmed(), std::uint16_t(mede->FieldSize(f::kNumber)), QLatin1Char(' '));
    const int previous = mede->SetIndexNr(2);
    const QString key[1] = { wanted };
    // The field is compared once more after the search, so only a record with exactly this number
    // counts as found.
    const bool found = mede->FindKeyValues(key) && mede->GetFieldPadded(f::kNumber) == wanted;
    // Restored whether or not the number was found, so other lookups keep the index they had.
    mede->SetIndexNr(previous);
    return found;
}

int TMedeMut::FieldExit(int field, int mode)
{
    QString text = GetFieldText(field);
    bool valid = true;
    const int position = Model().PositionOf(field);
    int next = position + 1;
    switch (field) {
    case f::kNumber: {
        SetFieldDescription(f::kNumber, QString());
        const int width = Table()->FieldSize(f::kNumber);
        // A blank number gets a proposal. A typed one is normalised only when the field's picture
        // is numeric; otherwise it stays as typed.
        if (IsBlank(text)) {
            text = ProposedEmployeeNumber(width);
        } else if (record_edit::IsNumericPicture(Model().Row(f::kNumber).picture)) {
            text = NormalisedEmployeeNumber(text, width);
        }
        SetFieldText(f::kNumber, text);
        // Without a proposal the number stays blank, and no record is looked up or cleared.
        if (IsBlank(text)) {
            break;
        }
        if (LocateNumber(text)) {
            const QString key = Table()->GetFieldPadded(f::kKey);
            // The same employee is not loaded again, because that would overwrite edits not yet
            // saved.
            if (key.toUpper() != Model().CurrentKey()[0]) {
                LoadRecord(*Table());
            }
        } else {
            if (!Model().CurrentKey()[0].trimmed().isEmpty()) {
                // The employee shown before gives the new one nothing.
                for (int other = 1; other < Model().RowCount(); ++other) {
                    if (other != f::kNumber) {
                        ClearFields(other, other);
                    }
                }
                SetFieldText(f::kNumber, text);
            }
            // Without a current key the entry counts as a new employee.
            Model().ClearCurrentKey();
            SetFieldDescription(f::kNumber, u"(nieuwe medewerker)"_s);
        }
        break;
    }
    case f::kEmail:
        // The address is optional, but one that is filled in must be valid apart from surrounding
        // spaces.
        valid = IsBlank(text) || ValidEmailAddress(text.trimmed());
        break;
    case f::kMailWithErrors:
    case f::kMailWithoutErrors:
    case f::kMailFailures:
        if (!MailSwitchAllowed(text, GetFieldText(f::kEmail))) {
            ShowMessageWindow(u"Er staat geen geldig adres opgegeven bij deze Medewerker."_s, 0);
            // All three switches go back to "N", not just the one being left, since they depend on
            // the same address. The cursor stays on the field.
            for (int mail : { f::kMailWithErrors, f::kMailWithoutErrors, f::kMailFailures }) {
                SetFieldText(mail, u"N"_s);
            }
            valid = false;
        }
        break;
    default:
        break;
    }
    // An invalid field proposes its own position: at position 8 the next is 8, where a valid one
    // gives 9.
    if (!valid) {
        next = position;
    }
    return NextPosition(field, mode, valid, {}, next);
}

bool TMedeMut::FieldSearch(int field, int mode)
{
    if (field != f::kNumber) {
        return TAlgMut::FieldSearch(field, mode);
    }
    // A form opened for one given record offers no search for another.
    if (OpenMode() != 0) {
        return false;
    }
    const QPoint point = ValueLabel(field) != nullptr
        ? ValueLabel(field)->mapToGlobal(QPoint(0, ValueLabel(field)->height()))
        : QPoint();
    return OpenRecordSearch(TableIdMEDE, point, f::kNumber, GetFieldText(field).trimmed(), f::kNumber, 2);
}

void TMedeMut::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                             const QString &fieldText)
{
    if (tag != f::kNumber) {
        TAlgMut::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    // The number is read from the chosen row when there is one; the key text serves only when no
    // table is passed.
    SetFieldText(f::kNumber, table != nullptr ? table->GetFieldPadded(f::kNumber) : keyText);
    Model().SetModified(true);
    // Leaving the field by code loads the chosen employee just as typing the number would.
    const int next = FieldExit(f::kNumber, 1);
    if (Model().IsPosition(next)) {
        EnterField(Model().FieldAt(next));
    }
}

bool TMedeMut::MayDelete()
{
    if (!TAlgMut::MayDelete()) {
        return false;
    }
    TStrList pairs;
    ParseReferenceList(EmployeeReferenceList(), pairs);
    // Other tables are checked for the employee's key, in upper case, and not for the visible
    // number.
    return CheckReferences(nullptr, GetFieldText(f::kKey).toUpper(), pairs);
}
