/*
 * Edits one record of DEFDRUK as a form whose rows are picked at run time. Build reads the view
 * from kindWord, fills m_fields, has the base class make and lay out the form, and then loads the
 * record; the later methods work through m_fields and CopiesView(), so both must be settled first.
 * Records are addressed by position and not by key, which gives record 1 and record 2 their fixed
 * roles in LoadRecordNumber and WriteRecord. FieldExit checks typed text and also serves the load,
 * filling in the printer descriptions from DRKGEG.
 */
#include "masters/ui/printers_per_job_window.h"

#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "masters/printer_jobs.h"
#include "windows/ui/child_window.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kCopiesView = 4;
// The printer code with the printer's description beside it.
constexpr int kPrinterLayoutWidth = 24;

} // namespace

TDfprMut::TDfprMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                   const QString &caption, const QStringList &, quint16 kindWord, TOnChosen onChosen)
    : TAlgMut(owner)
{
    // A constructor cannot answer false, so a failed Build shows itself by closing the window; the
    // worker object is still fully constructed.
    if (!Build(maker, top, left, tableId, openMode, caption, kindWord, std::move(onChosen))) {
        Venster->close();
    }
}

TDfprMut::TDfprMut(TAlgChldVen *owner, TDeferred) : TAlgMut(owner) { }

int TDfprMut::LoadPrinterJobNumbers(int tableId, TIntList &numbers)
{
    return printer_jobs::LoadPrinterJobNumbers(tableId, numbers);
}

bool TDfprMut::Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
                     quint16 kindWord, TOnChosen onChosen)
{
    // Set before anything else, because CopiesView() reads it and decides below which columns
    // become fields.
    m_view = kindWord;
    if (!OpenTables({ TTableSpec(TableIdDRKGEG), TTableSpec(TableIdDEFDRUK) })) {
        return false;
    }
    TDbfTb *columns = Tables().GetTable(TableIdDEFDRUK);
    if (columns == nullptr) {
        return false;
    }
    m_fields.clear();
    if (CopiesView()) {
        // Columns 1 to 3 print no copy count of their own.
        for (int field = 4; field <= columns->FieldCount(); ++field) {
            m_fields.push_back(field);
        }
    } else {
        TIntList numbers;
        const int count = LoadPrinterJobNumbers(TableIdDEFDRUK, numbers);
        // The usable items start at 1. A number outside 1 to FieldCount() names no column of the
        // table and is dropped, so the form may show fewer rows than count.
        for (int i = 1; i <= count; ++i) {
            if (numbers.Get(i) >= 1 && numbers.Get(i) <= columns->FieldCount()) {
                m_fields.push_back(numbers.Get(i));
            }
        }
    }
    // Stops here because the steps below take m_fields.front(), which is undefined on an empty
    // vector.
    if (m_fields.empty()) {
        return false;
    }
    SetMainFields(m_fields);
    // Save and nothing else: the two records are never deleted here.
    if (!Initialise(maker, tableId > 0 ? tableId : TableIdDEFDRUK, openMode, caption, kindWord == kCopiesView ? 1 : kindWord,
            std::move(onChosen), false)) {
        return false;
    }
    for (int field : m_fields) {
        record_edit::TMutRow &row = Model().Row(field);
        if (CopiesView()) {
            row.picture = u"NN"_s;
            row.width = 2;
        } else {
            // Code and description share 24 positions: a code 10 wide leaves 14 for the
            // description, and a code of 24 or wider still gets 1.
            row.descriptionWidth = std::max(kPrinterLayoutWidth - row.width, 1);
        }
    }
    if (!LayoutFields(top, left)) {
        return false;
    }
    for (int field : m_fields) {
        SetFieldHint(field, QString::fromUtf8(CopiesView() ? printer_jobs::kCopiesHint : printer_jobs::kPrinterHint));
    }
    if (openMode != 0) {
        Venster->setWindowTitle(QString::fromUtf8(CopiesView() ? printer_jobs::kCopiesCaption : printer_jobs::kPrinterCaption));
    }
    // The answer is not needed: when the record does not exist yet the form stays blank, and
    // WriteRecord adds the record on saving.
    LoadRecordNumber(CopiesView() ? 2 : 1);
    EnterField(m_fields.front());
    return true;
}

bool TDfprMut::LoadRecordNumber(int n)
{
    TDbfTb *columns = Table();
    columns->SetIndexNr(0);
    columns->First();
    // For n = 2 this makes one step. A table with a single record is then at its end, so the
    // answer is false and the form is left untouched.
    for (int i = 1; i < n && !columns->Eof(); ++i) {
        columns->Next();
    }
    if (columns->Eof() || columns->IsEmpty()) {
        return false;
    }
    LoadRecord(*columns);
    if (!CopiesView()) {
        // Mode 3 makes FieldExit look up the description for the stored code without moving the
        // cursor.
        for (int field : m_fields) {
            FieldExit(field, 3);
        }
    }
    Model().SetModified(false);
    return true;
}

// In the copies view the text is put in its standard form and accepted. In the printer view a
// blank, too long or unknown code is invalid, and the cursor then stays on the field.
int TDfprMut::FieldExit(int field, int mode)
{
    bool valid = true;
    const QString text = GetFieldText(field);
    if (CopiesView()) {
        SetFieldText(field, printer_jobs::CopiesText(text, Model().Row(field).width));
    } else {
        SetFieldDescription(field, QString());
        valid = false;
        TDbfTb *printers = Tables().GetTable(TableIdDRKGEG);
        const QString code = text.trimmed();
        if (printers != nullptr && !code.isEmpty() && code.size() <= printers->FieldSize(1)) {
            const int previous = printers->SetIndexNr(1);
            const QString key[1] = { code.leftJustified(printers->FieldSize(1), QLatin1Char(' ')) };
            // The found record must equal the whole padded code, so a neighbouring or partly
            // matching key does not count as a hit.
            valid = printers->FindKeyFields(key, TKeyFields { 1, 1 }) && printers->GetFieldPadded(1) == key[0];
            if (valid) {
                SetFieldDescription(field, printers->GetFieldPadded(2).trimmed());
            }
            printers->SetIndexNr(previous);
        }
    }
    if (mode == 3) {
        // Showing the stored record: only the descriptions.
        return 0;
    }
    const int position = Model().PositionOf(field);
    return NextPosition(field, mode, valid, {}, valid ? position + 1 : position);
}

bool TDfprMut::FieldSearch(int field, int mode)
{
    if (CopiesView()) {
        return false;
    }
    TMutLabel *label = ValueLabel(field);
    const QPoint point = label != nullptr ? label->mapToGlobal(QPoint(0, 0)) : QPoint();
    // Taken before the field is emptied in mode 1, so the search still starts at the old code.
    const QString start = GetFieldText(field).trimmed();
    if (mode == 1) {
        SetFieldText(field, QString());
    }
    return OpenRecordSearch(TableIdDRKGEG, point, field, start, 2, 1);
}

bool TDfprMut::WriteRecord()
{
    TDbfTb *columns = Table();
    TStrList fields;
    Model().CollectFields(fields);
    const int count = std::min(columns->FieldCount(), Model().TableFieldCount());
    try {
        columns->SetIndexNr(0);
        if (CopiesView()) {
            if (columns->IsEmpty()) {
                // Record 1 holds the printers; the copies go in record 2.
                columns->WriteListToFreeRecord(TStrList(), count, TKeyFields { 0 });
            }
            columns->First();
            columns->Next();
        } else {
            columns->First();
        }
        // In the copies view the table now holds at least record 1. If that is the sole record,
        // Next has reached the end and the values are appended as record 2; otherwise record 2 is
        // overwritten.
        if (!columns->Eof()) {
            columns->SetFieldsFromList(fields, count);
        } else {
            columns->WriteListToFreeRecord(fields, count, TKeyFields { 0 });
        }
    } catch (const std::exception &error) {
        ShowGlyphMessage(3, u"Gegevens konden niet bewaard worden"_s, QStringList { QString::fromUtf8(error.what()) },
                         0);
        return false;
    }
    Model().SetModified(false);
    return true;
}

void TDfprMut::Save()
{
    TAlgMut::Save();
    // A blank, unmodified form after the base save means the fields were emptied, so the record is
    // loaded again. Venster is tested before the model is used.
    if (OpenMode() == 0 && Venster && !Model().Modified() && Model().AllFieldsBlank()) {
        LoadRecordNumber(CopiesView() ? 2 : 1);
        EnterField(m_fields.front());
    }
}

TDfprMutSpKw::TDfprMutSpKw(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                           const QString &caption, const QStringList &, quint16 kindWord, TOnChosen onChosen)
    : TDfprMut(owner, TDeferred {})
{
    if (!Build(maker, top, left, tableId, openMode, caption, kindWord, std::move(onChosen))) {
        Venster->close();
    }
}

int TDfprMutSpKw::LoadPrinterJobNumbers(int tableId, TIntList &numbers)
{
    return TDfprMut::LoadPrinterJobNumbers(tableId, numbers);
}
