/*
 * Maintains registration codes and, in a tab of the same window, the surface of a code per period.
 * TRegCdMut opens the tables and handles the code's own fields, while TRgCOTbl loads and saves the
 * period rows of the code in the window's field 1. The grid remembers which code and sequence
 * numbers it loaded; SaveAll compares these with the rows it writes to find the periods to delete.
 * LoadRows must therefore have run for a code before its old periods can be removed. Choices from
 * search lists and the calendar pass through the same exit checks as typed text.
 */
#include "masters/ui/registration_code_windows.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "core/ui/window_helpers.h"
#include "masters/registration_codes.h"
#include "windows/record_edit_model.h"
#include "windows/ui/child_window.h"
#include "windows/ui/date_chooser.h"
#include "windows/ui/table_browse_rows.h"

#include <QCursor>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace {

constexpr const char *kNewCode = "(nieuwe Registratiecode)";
constexpr const char *kRegistrationCodeWindowsLockPrefix = "REGCD:";

// Begin date, end date and surface are typed; the code, the sequence number
// and the sortable dates ride along.
const std::vector<int> kSurfaceColumns { 3, 4, 5, 1, 2, 6, 7 };

// Pads to the width and also cuts longer text, so the result fits a key field exactly.
QString RegistrationCodeWindowsPadded(const QString &text, int width) { return text.leftJustified(width, QLatin1Char(' '), true); }

} // namespace

// ---- the surfaces per period ----

TRgCOTbl::TRgCOTbl(const TTblCtrlArgs &args, int &rightEdge)
    : TDetailTblCtrl(args, rightEdge, TableIdRGCO, kSurfaceColumns, { 1 }, u"Oppervlakte van Registratiecode"_s)
{
}

QString TRgCOTbl::Code() const { return KeyValues().Get(1); }

bool TRgCOTbl::DefineColumns()
{
    if (!Rows().DefineColumns(kSurfaceColumns, 0)) {
        return false;
    }
    // SaveAll fills these four: the code comes from the window, the number is handed out, and the
    // sortable dates follow from the typed ones.
    for (int field : { 1, 2, 6, 7 }) {
        Grid.SetColumnEditable(FieldColumn.Get(field), false);
    }
    const int beginColumn = FieldColumn.Get(3);
    ColumnHints.Put(beginColumn, ColumnHints.Get(beginColumn) + u" .. Regels zonder Begindatum worden niet bewaard"_s);
    AddColumnButtons({ 3, 4 }, { u"Zoeken"_s, u"Zoeken"_s }, QString());
    return true;
}

void TRgCOTbl::SetSaveQuestion()
{
    SaveQuestion = QString(u"Wijzigingen in Oppervlakte van Registratiecode "_s + TrimLeftSpaces(Code())).left(120);
}

bool TRgCOTbl::LoadRows()
{
    // Lets go of the lock on the code shown before; otherwise moving through codes would leave
    // earlier ones locked for other workstations.
    if (LockWindowId() != 0) {
        LockTableItem(LockWindowId(), QString::fromUtf8(kRegistrationCodeWindowsLockPrefix), kLockReleasePrefix, false);
    }
    SetSaveQuestion();
    Reset();
    // Cleared ahead of the early returns, so a blank code or a refused lock leaves no old numbers
    // behind that SaveAll could take for deleted periods.
    m_loadedCode.clear();
    m_loadedNumbers.clear();
    const QString code = Code();
    if (code.trimmed().isEmpty()) {
        return true;
    }
    // The lock comes before the load: rows read without it could be changed elsewhere while they
    // are edited here.
    if (!LockItem(QString::fromUtf8(kRegistrationCodeWindowsLockPrefix) + code) || !Rows().Load({ code }, false)) {
        return false;
    }
    FillVisibleRows();
    FetchAllRows();
    const int scratch = ScratchRow();
    // Rows are read through the scratch row, which covers the rows outside the visible part of the
    // grid too. FetchAllRows has to come first, or ListRowCount could miss some.
    for (int n = 1; n <= ListRowCount(); ++n) {
        ReadRow(n, scratch);
        const QString number = GetCell(FieldColumn.Get(2), scratch).trimmed();
        if (!number.isEmpty()) {
            m_loadedNumbers.append(number);
        }
    }
    GridRow(scratch)->Clear();
    // Set last, so m_loadedCode names a code only when its numbers have been gathered completely.
    m_loadedCode = code;
    return true;
}

bool TRgCOTbl::SaveAll()
{
    TDbfTb *table = Rows().Table();
    const QString code = Code();
    // Without a table or a code there is nothing to write, and this counts as a successful save.
    if (table == nullptr || code.trimmed().isEmpty()) {
        Modified = false;
        return true;
    }
    const int count = table->FieldCount();
    const int numberWidth = table->FieldSize(2);
    // Numbers are compared and searched in the form the table holds: with a field width of 4, "7"
    // becomes three spaces and a 7. Both the loaded and the written numbers pass through it, so
    // they can be matched as text.
    auto stored = [numberWidth](const QString &number) {
        return number.trimmed().rightJustified(numberWidth, QLatin1Char(' '));
    };
    QStringList loaded;
    // When the code was typed new or changed since the load, the list stays empty and no period is
    // deleted.
    if (m_loadedCode == code) {
        for (const QString &number : m_loadedNumbers) {
            loaded.append(stored(number));
        }
    }
    const QCursor cursor = SetHourglassCursor();
    const auto restore = qScopeGuard([&cursor] { RestoreCursor(cursor); });
    const int previous = table->SetIndexNr(1);
    QStringList written;
    try {
        // The next number lies above every number the code has, in the
        // table and in the grid, so a period another workstation removed
        // never hands its number to a new one.
        int highest = 0;
        {
            const QString key[1] = { code };
            // The result is not needed, since the loop tests the code itself and makes no step
            // when the code has no periods.
            table->FindKeyFields(key, TKeyFields { 1, 1 });
            for (; !table->Eof() && table->GetFieldPadded(1) == code; table->Next()) {
                highest = std::max(highest, table->GetFieldPadded(2).trimmed().toInt());
            }
        }
        FetchAllRows();
        const int scratch = ScratchRow();
        // A full pass before any number is handed out. With 1, 2 and 5 in the table and 1 and 2 in
        // the grid, the first new row gets 6 and the next one 7.
        for (int n = 1; n <= ListRowCount(); ++n) {
            ReadRow(n, scratch);
            highest = std::max(highest, GetCell(FieldColumn.Get(2), scratch).trimmed().toInt());
        }
        for (int n = 1; n <= ListRowCount(); ++n) {
            ReadRow(n, scratch);
            const QString begin = GetCell(FieldColumn.Get(3), scratch);
            // Such a row is not written, and its number stays in the list of loaded ones; if it
            // had a record, that record is deleted further down.
            if (begin.trimmed().isEmpty()) {
                continue;
            }
            QString number = GetCell(FieldColumn.Get(2), scratch);
            if (number.trimmed().isEmpty()) {
                number = QString::number(++highest);
            }
            number = stored(number);
            const QString end = GetCell(FieldColumn.Get(4), scratch);
            TStrList record;
            const QString key[2] = { code, number };
            // An existing record is read first, so columns that the grid does not set keep their
            // stored values. A new number starts from an empty list.
            if (table->FindKeyFields(key, TKeyFields { 2, 1, 2 }) && table->GetFieldPadded(1) == key[0]
                && table->GetFieldPadded(2) == key[1]) {
                table->ReadRecordToList(record, count);
            }
            for (int f = 1; f <= count; ++f) {
                record.Put(f, record.Get(f));
            }
            record.Put(1, code);
            record.Put(2, number);
            record.Put(3, begin);
            record.Put(4, end);
            record.Put(5, GetCell(FieldColumn.Get(5), scratch));
            record.Put(6, DateTextToYmd(begin));
            // A period without an end date keeps its sortable end date blank as well.
            record.Put(7, end.trimmed().isEmpty() ? QString() : DateTextToYmd(end));
            table->SaveListByKey(record, count, TKeyFields { 2, 1, 2 });
            // The row keeps its number: a second save writes the same record.
            SetCell(FieldColumn.Get(2), scratch, number);
            WriteRow(n, scratch);
            written.append(number);
            // What is left in the list after the loop are periods taken out of the grid or robbed
            // of their begin date.
            loaded.removeAll(number);
        }
        GridRow(scratch)->Clear();
        // Runs after the rows have been written, so an error while writing leaves the old periods
        // in place.
        for (const QString &number : loaded) {
            const QString key[2] = { code, number };
            table->BlankRecordsWithKey(key, TKeyFields { 2, 1, 2 });
        }
    } catch (const std::exception &error) {
        // Index 1 was set for the searches above and has to be put back on this path too. Modified
        // and the loaded numbers are left as they were, so the save can be tried again.
        table->SetIndexNr(previous);
        ShowGlyphMessage(3, u"Oppervlakten konden niet bewaard worden"_s, QStringList { QString::fromUtf8(error.what()) },
                         0);
        return false;
    }
    table->SetIndexNr(previous);
    m_loadedCode = code;
    m_loadedNumbers = written;
    Modified = false;
    return true;
}

// Checks and normalises the typed column, then lets the base class choose the next cell. Invalid
// input keeps the cursor in its cell and answers false.
bool TRgCOTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    const int field = ColumnField.Get(column);
    QString text = GetCell(column, row);
    bool valid = true;
    switch (field) {
    case 3:
        if (!text.trimmed().isEmpty()) {
            valid = NormalizeDateText(text);
            if (valid) {
                SetCell(column, row, text);
                const QString end = GetCell(FieldColumn.Get(4), row);
                // The sortable form puts the year first, so comparing the texts compares the
                // dates. A begin date later than the end date wins and empties the end date; equal
                // dates are accepted.
                if (!end.trimmed().isEmpty() && DateTextToYmd(text) > DateTextToYmd(end)) {
                    SetCell(FieldColumn.Get(4), row, QString());
                }
            }
        }
        break;
    case 4:
        if (!text.trimmed().isEmpty()) {
            valid = NormalizeDateText(text);
            if (valid) {
                SetCell(column, row, text);
                const QString begin = GetCell(FieldColumn.Get(3), row);
                // Here it is the other way round: an end date before the begin date is itself
                // emptied and refused, with a message.
                if (!begin.trimmed().isEmpty() && DateTextToYmd(text) < DateTextToYmd(begin)) {
                    SetCell(column, row, QString());
                    ShowMessageWindow(u"De ingevoerde datum valt voor de begindatum"_s, 5);
                    valid = false;
                }
            }
        }
        break;
    case 5:
        if (!text.trimmed().isEmpty()) {
            valid = StartsLikeNumber(text.trimmed());
            if (valid) {
                // Surfaces are whole numbers: 12.5 becomes 13, and a value that rounds to 0 is
                // shown as blank. The width falls back to 10 when the table is not open.
                const qint64 surface = qRound64(TextToFloat(text.trimmed()));
                const int width = Rows().Table() != nullptr ? Rows().Table()->FieldSize(5) : 10;
                SetCell(column, row, surface == 0 ? QString() : QString::number(surface).rightJustified(width, QLatin1Char(' ')));
            }
        }
        break;
    default:
        break;
    }
    if (!valid) {
        nextColumn = column;
        nextRow = row;
        return false;
    }
    const bool result = TDetailTblCtrl::CellExit(column, row, mode, nextColumn, nextRow);
    // Only the three typed columns are walked.
    if (result && field == 5 && nextRow == row && nextColumn != column) {
        nextColumn = FieldColumn.Get(3);
        nextRow = row + 1;
    }
    return result;
}

bool TRgCOTbl::CellSearch(int column, int row, int)
{
    const int field = ColumnField.Get(column);
    if (field != 3 && field != 4) {
        return false;
    }
    // The chosen date takes the road of a typed one: CellExit normalises it and weighs it against
    // the other date. The next position it answers is not used.
    return OpenCalendar(this, QCursor::pos(), column, GetCell(column, row),
                        [this, column, row](QObject *, TDbfTb *, int, const QString &date, const QString &) {
                            SetCell(column, row, date);
                            Modified = true;
                            int nextColumn = 0, nextRow = 0;
                            CellExit(column, row, 2, nextColumn, nextRow);
                        });
}

// ---- the registration-code window ----

TRegCdMut::TRegCdMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                     const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TAlgMut(owner)
{
    if (!Build(maker, top, left, tableId, openMode, caption, keyValues, kindWord, std::move(onChosen))) {
        Venster->close();
    }
}

// Opens the tables, declares the fields and the tab, has the base class build the form, and lays
// it out. With an open mode and a key it shows that code; otherwise the code and location fields
// get search buttons.
bool TRegCdMut::Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
                      const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
{
    if (!OpenTables({ TTableSpec(TableIdREGCD), TTableSpec(TableIdRGCO), TTableSpec(TableIdBEDRFLOC) })
        || Tables().GetTable(TableIdREGCD) == nullptr) {
        return false;
    }
    SetMainFields({ 1, 3, 4 });
    AddTableTab(u"Oppervlakte"_s, 2, TblCtrlClass<TRgCOTbl>(), 6);
    if (!Initialise(maker, tableId, openMode, caption, kindWord, std::move(onChosen), true)) {
        return false;
    }
    SetDescriptionWidth(1, 50);
    if (!LayoutFields(top, left)) {
        return false;
    }
    if (openMode != 0 && !keyValues.isEmpty()) {
        Venster->setWindowTitle(MakeCaption(tableId, kindWord));
        TSltlArr key;
        key[0] = RegistrationCodeWindowsPadded(keyValues.first(), Table()->FieldSize(1));
        // An unknown key is no error here: the form just stays blank.
        if (LocateRecord(key)) {
            LoadRecord(*Table());
        }
    } else {
        AddSearchButtons({ 1, 4 });
    }
    EnterField(CurrentField());
    return true;
}

bool TRegCdMut::CompanyLocationExists(const QString &text)
{
    TDbfTb *locations = Tables().GetTable(TableIdBEDRFLOC);
    if (locations == nullptr || text.trimmed().isEmpty()) {
        return false;
    }
    const int companyWidth = locations->FieldSize(1);
    const int codeWidth = locations->FieldSize(2);
    // Padding before the cut keeps both parts at full width. With widths 4 and 2, "0012AB" is
    // split into company "0012" and location "AB".
    const QString padded = RegistrationCodeWindowsPadded(text, companyWidth + codeWidth);
    const QString key[2] = { padded.left(companyWidth), padded.mid(companyWidth, codeWidth) };
    const int previous = locations->SetIndexNr(1);
    const bool found = locations->FindKeyFields(key, TKeyFields { 2, 1, 2 }) && locations->GetFieldPadded(1) == key[0]
        && locations->GetFieldPadded(2) == key[1];
    locations->SetIndexNr(previous);
    return found;
}

int TRegCdMut::FieldExit(int field, int mode)
{
    bool valid = true;
    switch (field) {
    case 1: {
        valid = !GetFieldText(1).trimmed().isEmpty();
        if (!valid) {
            break;
        }
        SetFieldDescription(1, QString());
        TSltlArr key;
        Model().BuildKey(key);
        // An unknown code is accepted as a new one. Dropping the current key detaches the form
        // from the record loaded before.
        if (!Model().LocateRecord(key)) {
            SetFieldDescription(1, QString::fromUtf8(kNewCode));
            Model().ClearCurrentKey();
        } else if (key[0] != Model().CurrentKey()[0]) {
            LoadRecord(*Table());
        }
        break;
    }
    case 4:
        valid = CompanyLocationExists(GetFieldText(4));
        break;
    default:
        return TAlgMut::FieldExit(field, mode);
    }
    const int position = Model().PositionOf(field);
    return NextPosition(field, mode, valid, { 1 }, valid ? position + 1 : position);
}

bool TRegCdMut::FieldSearch(int field, int mode)
{
    const QPoint point = ValueLabel(field) != nullptr
        ? ValueLabel(field)->mapToGlobal(QPoint(0, ValueLabel(field)->height()))
        : QPoint();
    const QString text = GetFieldText(field).trimmed();
    switch (field) {
    case 1:
        // Looking up another code is possible just in open mode 0; in other modes the window was
        // opened for one given code.
        return OpenMode() == 0 && OpenRecordSearch(TableIdREGCD, point, 1, text, 3, 1);
    case 4:
        return OpenRecordSearch(TableIdBEDRFLOC, point, 4, text, 3, 1);
    default:
        return TAlgMut::FieldSearch(field, mode);
    }
}

void TRegCdMut::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                              const QString &fieldText)
{
    const int field = tag;
    if (!Model().IsField(field)) {
        TAlgMut::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    // A company location is stored as company number followed by its code.
    if (field == 4 && table != nullptr) {
        SetFieldText(4, table->GetFieldPadded(1) + table->GetFieldPadded(2));
    } else {
        SetFieldText(field, keyText);
    }
    Model().SetModified(true);
    // The chosen value is checked as if typed, so a chosen code loads its record here and the
    // cursor moves on from the position answered.
    const int next = FieldExit(field, 1);
    if (Model().IsPosition(next)) {
        EnterField(Model().FieldAt(next));
    }
}

bool TRegCdMut::MayDelete()
{
    // The base class may refuse first; the search through the referring tables is then skipped.
    if (!TAlgMut::MayDelete()) {
        return false;
    }
    TStrList pairs;
    ParseReferenceList(QString::fromLatin1(kRegistrationCodeReferences), pairs);
    return CheckReferences(Venster.data(), GetFieldText(1), pairs);
}
