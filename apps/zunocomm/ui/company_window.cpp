/*
 * Edits the records of the company table. The window opens either on a given company or empty with
 * a search button, and the number field then decides what is shown. Leaving that field looks the
 * number up: a known company is loaded, an unknown one starts a new record. A choice from the
 * search list is put into the field and takes the same path through FieldExit.
 */
#include "apps/zunocomm/ui/company_window.h"

#include "apps/zunocomm/company_table.h"
#include "apps/zunocomm/ui/main_window.h"
#include "apps/zunocomm/zunocomm_tables.h"
#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "windows/ui/child_window.h"

#include <QLabel>

using namespace Qt::StringLiterals;
using namespace zunocomm;

// Pausing comes before Build, so the schedule is already off when the tables are opened. If Build
// fails, the window closes again.
TBdrMut::TBdrMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                 const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TAlgMut(owner)
{
    // The schedule stays off while the company is being changed.
    if (auto *main = qobject_cast<TfrmMainZunoComm *>(maker))
        main->PauseCommunication();
    if (!Build(maker, top, left, tableId, openMode, caption, keyValues, kindWord, std::move(onChosen)))
        Venster->close();
}

bool TBdrMut::Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
                    const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
{
    if (!OpenTables({TTableSpec(int(kTableBEDRF))}) || Tables().GetTable(kTableBEDRF) == nullptr)
        return false;
    SetMainFields({1, 2, 3, 4, 5, 6, 7, 8});
    if (!Initialise(maker, tableId, openMode, caption, kindWord, std::move(onChosen), true))
        return false;
    if (!LayoutFields(top, left))
        return false;
    if (openMode != 0 && !keyValues.isEmpty()) {
        Venster->setWindowTitle(MakeCaption(tableId, kindWord));
        TSltlArr key;
        // Padded with spaces, or cut, to the width of the number field, so that it matches the
        // stored key. If no record is found, nothing is loaded.
        key[0] = keyValues.first().leftJustified(Table()->FieldSize(kBedrfNumber), QLatin1Char(' '), true);
        if (LocateRecord(key))
            LoadRecord(*Table());
    } else {
        AddSearchButtons({kBedrfNumber});
    }
    EnterField(CurrentField());
    return true;
}

int TBdrMut::FieldExit(int field, int mode)
{
    QString text = GetFieldText(field);
    bool valid = true;
    switch (field) {
    case kBedrfNumber: {
        SetFieldDescription(kBedrfNumber, QString());
        // A numeric company number: a text that does not start with a digit
        // would never be found again by the programs that look it up.
        if (Model().Row(kBedrfNumber).picture.trimmed() == u"N"_s) {
            // Only the first character is tested: "A12" is emptied, "12A" is kept. The emptied
            // text then counts as blank and is not looked up.
            const QString trimmed = text.trimmed();
            if (!trimmed.isEmpty() && !trimmed.front().isDigit()) {
                SetFieldText(kBedrfNumber, QString());
                text.clear();
            }
        }
        if (IsBlank(text))
            break;
        TSltlArr key;
        Model().BuildKey(key);
        // The number of the record shown so far, taken before the lookup so it can be compared
        // with the new key.
        const QString shown = Model().CurrentKey()[0];
        if (Model().LocateRecord(key)) {
            // Loading only on a different number keeps changes already typed in the other fields
            // when the user passes through this field again.
            if (key[0] != shown)
                LoadRecord(*Table());
        } else {
            if (!shown.trimmed().isEmpty()) {
                // Nothing of the company shown before goes into the new one.
                ClearFields(1, Model().RowCount() - 1);
                // The clearing above takes the number with it, so the typed text is put back. When
                // no company was shown before, the fields are left as they are.
                SetFieldText(kBedrfNumber, text);
            }
            // Without a current key the fields no longer belong to the record shown earlier.
            Model().ClearCurrentKey();
            SetFieldDescription(kBedrfNumber, u"(nieuw bedrijf)"_s);
        }
        break;
    }
    case kBedrfName:
        // The name is the only field that holds the cursor when blank.
        valid = !IsBlank(text);
        break;
    default:
        break;
    }
    const int position = Model().PositionOf(field);
    return NextPosition(field, mode, valid, {kBedrfName}, valid ? position + 1 : position);
}

// The text is read before mode 1 empties the field, so the search still starts from what was
// typed. The list opens only for the number field and only in open mode 0.
bool TBdrMut::FieldSearch(int field, int mode)
{
    const QString text = GetFieldText(field);
    if (mode == 1)
        SetFieldText(field, QString());
    if (field != kBedrfNumber || OpenMode() != 0)
        return false;
    const QPoint point = ValueLabel(field) != nullptr
                             ? ValueLabel(field)->mapToGlobal(QPoint(0, ValueLabel(field)->height()))
                             : QPoint();
    return OpenRecordSearch(kTableBEDRF, point, kBedrfNumber, text.trimmed(), 2, 1);
}

// For field 1 the description is left to FieldExit, which clears it and loads the chosen company.
// The window is marked modified before that, and the cursor moves only if a valid position comes
// back.
void TBdrMut::ReceiveChoice(QObject *, TDbfTb *, int tag, const QString &keyText, const QString &fieldText)
{
    SetFieldText(tag, keyText);
    if (tag > 1)
        SetFieldDescription(tag, fieldText);
    Model().SetModified(true);
    const int next = FieldExit(tag, 1);
    if (Model().IsPosition(next))
        EnterField(Model().FieldAt(next));
}
