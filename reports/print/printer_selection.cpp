/*
 * Runs a small record editor for printer selections and a list of BIMUT records. The editor opens
 * its tables, lays out its fields and then either loads the record asked for or offers searches. A
 * typed code and a code picked in a search both go through FieldExit, which checks it and decides
 * the next field. The list first copies its records into m_rows and then feeds the browse from
 * that copy. Both constructors close their window when a step fails, since they cannot return a
 * result.
 */
#include "reports/print/printer_selection.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/ui/window_helpers.h"
#include "windows/browse_row_store.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"
#include "windows/ui/edit_controls.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QPointer>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// DRKSEL: selection code, printer code, description. DRKGEG: code, name.
constexpr int kSelectionCode = 1;
constexpr int kSelectionPrinter = 2;
constexpr int kSelectionDescription = 3;
constexpr int kPrinterCode = 1;
constexpr int kPrinterName = 2;

// The BIMUT fields of the list's columns, then the column without field.
const std::vector<int> kBiColumns = { 1, 3, 4, 5, 6, 2, 0 };
// The seventh entry of kBiColumns, the 0, lies beyond the shown columns; LoadRows gives it an
// empty text so that each row still has one text per entry.
constexpr int kBiShownColumns = 6;
constexpr int kBiReadOnlyColumns = 5;

// The empty test is needed because all_of is true for an empty range. A sign or a decimal point
// makes the text no whole number, so FindPrinter would left-align "-5".
bool IsWholeNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    return !trimmed.isEmpty() && std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.isDigit(); });
}

// The screen point at the lower left corner of the field's value label, used to place the search
// windows; a null point when the field has no label.
QPoint BelowField(TAlgMut &editor, int field)
{
    TMutLabel *label = editor.ValueLabel(field);
    return label != nullptr ? label->mapToGlobal(QPoint(0, label->height())) : QPoint();
}

} // namespace

// ---- the printer selections ----

TDrslMut::TDrslMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
    const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TAlgMut(owner)
{
    if (!Build(maker, top, left, tableId, openMode, caption, keyValues, kindWord, std::move(onChosen))) {
        Venster->close();
    }
}

// Stops at the first step that fails and leaves closing the window to the constructor. The tables
// have to be open first, because the key is padded to the field size of the table.
bool TDrslMut::Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
    const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
{
    if (!OpenTables({ TTableSpec(TableIdDRKSEL), TTableSpec(TableIdDRKGEG) })
        || Tables().GetTable(TableIdDRKSEL) == nullptr) {
        return false;
    }
    SetMainFields({ kSelectionCode, kSelectionPrinter, kSelectionDescription });
    if (!Initialise(maker, tableId, openMode, caption, kindWord, std::move(onChosen), true)) {
        return false;
    }
    SetDescriptionWidth(kSelectionCode, 25);
    SetDescriptionWidth(kSelectionPrinter, 25);
    if (!LayoutFields(top, left)) {
        return false;
    }
    // Opened for one record, the window gets no search buttons; a key that is not found simply
    // loads nothing. Mode 0, or a missing key, gives the searches on both codes instead.
    if (openMode != 0 && !keyValues.isEmpty()) {
        TSltlArr key;
        key[0] = keyValues.first().leftJustified(Table()->FieldSize(kSelectionCode), QLatin1Char(' '), true);
        if (LocateRecord(key)) {
            LoadRecord(*Table());
        }
    } else {
        AddSearchButtons({ kSelectionCode, kSelectionPrinter });
    }
    EnterField(CurrentField());
    return true;
}

// The name is emptied before the first test, so a false result never leaves an old name behind.
// The code is changed only on success; after a failure the caller still has it as typed.
bool TDrslMut::FindPrinter(QString &code, QString &name)
{
    name.clear();
    TDbfTb *printers = Tables().GetTable(TableIdDRKGEG);
    if (printers == nullptr || IsBlank(code)) {
        return false;
    }
    const int width = printers->FieldSize(kPrinterCode);
    // With a field 4 wide, "12" is sought as "  12" and "A1" as "A1  "; text longer than the field
    // is cut to its width.
    QString stored = IsWholeNumber(code) ? code.trimmed().rightJustified(width, QLatin1Char(' '), true)
                                         : code.trimmed().leftJustified(width, QLatin1Char(' '), true);
    TIndexScope index(*printers, 1);
    const QString key[1] = { stored };
    // The code found is compared with the whole padded key as well, so a record counts only when
    // it is equal including its blanks.
    if (!printers->FindKeyFields(key, TKeyFields { 1, kPrinterCode })
        || printers->GetFieldPadded(kPrinterCode) != stored) {
        return false;
    }
    code = stored;
    name = TrimRightSpaces(printers->GetFieldText(kPrinterName));
    return true;
}

// FindPrinter gets a local copy of the code, so loading a record never rewrites its printer field.
// An unknown printer leaves an empty description, and the text for a new selection is wiped.
void TDrslMut::LoadRecord(TDbfTb &table)
{
    TAlgMut::LoadRecord(table);
    SetFieldDescription(kSelectionCode, QString());
    QString code = GetFieldText(kSelectionPrinter);
    QString name;
    FindPrinter(code, name);
    SetFieldDescription(kSelectionPrinter, name);
}

// Checks the field being left and passes NextPosition the position wanted: one further when the
// value is valid, the same one when it is not.
int TDrslMut::FieldExit(int field, int mode)
{
    bool valid = true;
    switch (field) {
    case kSelectionCode: {
        SetFieldDescription(kSelectionCode, QString());
        valid = !IsBlank(GetFieldText(kSelectionCode));
        if (!valid) {
            break;
        }
        TSltlArr key;
        Model().BuildKey(key);
        if (Model().LocateRecord(key)) {
            // Only a code other than the current record's reloads the fields. Leaving the code
            // field unchanged must not overwrite what was typed in the other fields.
            if (key[0] != Model().CurrentKey()[0]) {
                LoadRecord(*Table());
            }
        } else {
            // Saving writes a new record for this code.
            Model().ClearCurrentKey();
            SetFieldDescription(kSelectionCode, u"(nieuwe printerselectie)"_s);
        }
        break;
    }
    case kSelectionPrinter: {
        QString code = GetFieldText(kSelectionPrinter);
        QString name;
        valid = FindPrinter(code, name);
        if (valid) {
            // The stored form goes back into the field, so a number typed without leading blanks
            // is saved aligned as DRKGEG has it.
            SetFieldText(kSelectionPrinter, code);
        }
        SetFieldDescription(kSelectionPrinter, name);
        break;
    }
    default:
        break;
    }
    const int position = Model().PositionOf(field);
    return NextPosition(field, mode, valid, { kSelectionCode, kSelectionPrinter }, valid ? position + 1 : position);
}

bool TDrslMut::FieldSearch(int field, int mode)
{
    const QString text = GetFieldText(field).trimmed();
    switch (field) {
    case kSelectionCode:
        // A window opened for one record keeps its code.
        return OpenMode() == 0
            && OpenRecordSearch(TableIdDRKSEL, BelowField(*this, field), field, text, kSelectionPrinter, 1);
    case kSelectionPrinter:
        return OpenRecordSearch(TableIdDRKGEG, BelowField(*this, field), field, text, kPrinterName, 1);
    default:
        return TAlgMut::FieldSearch(field, mode);
    }
}

// The tag is the number of the field the choice is for; other tags, or a choice without a table,
// go to the base class. The code is field 1 in both tables, so one read serves both searches.
// FieldExit then runs as if the code had been typed, which loads an existing selection or checks
// the printer.
void TDrslMut::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText, const QString &fieldText)
{
    if ((tag != kSelectionCode && tag != kSelectionPrinter) || table == nullptr) {
        TAlgMut::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    SetFieldText(tag, table->GetFieldPadded(1));
    SetFieldDescription(tag, tag == kSelectionPrinter ? TrimRightSpaces(table->GetFieldText(kPrinterName)) : QString());
    Model().SetModified(true);
    const int next = FieldExit(tag, 1);
    if (Model().IsPosition(next)) {
        EnterField(Model().FieldAt(next));
    }
}

// ---- the BI mutations ----

TBITbl::TBITbl(TAlgChldVen *owner, QWidget *maker, int top, int left, const QString &caption, int speedBarHeight)
    : TAlgTbl(owner)
{
    if (!OpenTables({ TTableSpec(TableIdBIMUT) })
        || !Initialise(maker, TableIdBIMUT, TBrowseChosen(), {}, kBiVisibleRows, 2, 1, caption, 1)) {
        Fail();
        return;
    }
    // The measures use the status line and the button bar, so this follows Initialise, and
    // VisibleRows is settled before ShowWindow and LoadRows run.
    VisibleRows = BiRowsThatFit(RoomHeight(), GridAreaHeight(kBiVisibleRows), WindowHeightFor(kBiVisibleRows),
                                GridRowHeight());
    if (!DefineColumns() || !ShowWindow(top, left) || !LoadRows()) {
        Fail();
        return;
    }
    if (speedBarHeight > 0) {
        KeepAboveSpeedBarLine(speedBarHeight);
    }
    CurrentColumn = 0;
    CurrentRow = 1;
    EnterCell();
}

// With rows of 20, a grid area of 290 and a window of 500, a usable height of 400 gives 190 / 20 =
// 9.5, rounded to 10, so 6 rows; a height of 380 gives 8.5, rounded to 8, so 4 rows. A row height
// of zero or less returns the full number, which also avoids the division.
int BiRowsThatFit(int usableHeight, int gridAreaHeight, int windowHeight, int rowHeight)
{
    if (windowHeight <= usableHeight || rowHeight <= 0) {
        return kBiVisibleRows;
    }
    // Rounded as the list always has: halves to the even number.
    const int rows = int(std::nearbyint(double(usableHeight + gridAreaHeight - windowHeight) / rowHeight)) - 4;
    return std::clamp(rows, 1, kBiVisibleRows);
}

// In a room of 600 with a bar of 30 the line is at 570. A window of height 500 at top 100 would
// end at 600 and moves to 65; one ending exactly at 570 stays. A height of 580 would give -15 and
// is held at 0.
int BiTopAboveSpeedBarLine(int top, int height, int roomHeight, int speedBarHeight)
{
    const int line = roomHeight - speedBarHeight;
    if (top + height > line) {
        top = line - 5 - height;
    }
    return std::max(top, 0);
}

// Counts two rows more than the visible ones plus 10 pixels: 12 rows of 20 pixels take 14 * 20 +
// 10 = 290.
int TBITbl::GridAreaHeight(int rows) const
{
    return (rows + 2) * GridRowHeight() + 10;
}

int TBITbl::WindowHeightFor(int rows) const
{
    // As the browse measures its window: the frame (30), the grid area from
    // its top at GridTop - 2, the status line and the button bar.
    return 30 + GridTop - 2 + GridAreaHeight(rows) - 1 + StatusLine()->height() + ButtonBar()->height();
}

// Falls back on the height of the work area when the owner has no MDI area.
int TBITbl::RoomHeight() const
{
    if (QMdiArea *area = TAlgChldVen::MdiAreaOf(Eignr.data())) {
        return area->viewport()->height();
    }
    int areaWidth = 0;
    int areaHeight = 0;
    GetWorkAreaSize(Eignr.data(), false, 0, areaWidth, areaHeight);
    return areaHeight;
}

// Works on the frame the window already has, so it comes after ShowWindow; only the top can
// change.
void TBITbl::KeepAboveSpeedBarLine(int speedBarHeight)
{
    if (!Venster) {
        return;
    }
    const QRect frame = Venster->FrameGeometry();
    Venster->SetFrameGeometry(frame.x(), BiTopAboveSpeedBarLine(frame.y(), frame.height(), RoomHeight(), speedBarHeight),
                              frame.width(), frame.height());
}

// Closes the tables before the window. The constructor returns straight after it, because nothing
// after a failed step may use them.
void TBITbl::Fail()
{
    BrowseTables().CloseAll();
    CloseWindow();
}

QString TBITbl::LoadedText(int row, int column) const
{
    // The indexes are tested as signed numbers before the conversion to size_t, which would turn
    // -1 into a huge index.
    if (row < 0 || row >= int(m_rows.size()) || column < 0 || column >= int(m_rows[std::size_t(row)].size())) {
        return QString();
    }
    return m_rows[std::size_t(row)][std::size_t(column)];
}

bool TBITbl::DefineColumns()
{
    ColumnCount = SetColumnFields(kBiColumns);
    ShownColumns = kBiShownColumns;
    FixedColumns = 1;
    TStrList descriptions;
    TStrList pictures;
    if (!InitTblArrays(TableIdBIMUT, descriptions, pictures)) {
        return false;
    }
    for (int column = 0; column < kBiReadOnlyColumns; ++column) {
        Grid.SetColumnEditable(column, false);
    }
    return true;
}

// Reads the whole list before anything is shown. There is no return between setting the hourglass
// and restoring the cursor, and a new one there would have to restore it too.
bool TBITbl::LoadRows()
{
    TDbfTb *table = BrowseTables().GetTable(TableIdBIMUT);
    if (table == nullptr) {
        return false;
    }
    const QCursor previous = SetHourglassCursor();
    ClearBuffers();
    m_rows.clear();
    m_information.clear();
    TIndexScope index(*table, 1);
    // Free records (blank keys) sort first and are not listed.
    table->GoToFirstUsedOfIndex();
    while (!table->Eof() && int(m_rows.size()) < kMaxRows) {
        std::vector<QString> row;
        for (int field : kBiColumns) {
            row.push_back(field > 0 ? table->GetFieldPadded(field) : QString());
        }
        m_rows.push_back(std::move(row));
        table->Next();
        QCoreApplication::processEvents();
    }
    RestoreCursor(previous);
    if (int(m_rows.size()) == kMaxRows) {
        m_information = u"Niet alle regels zijn ingelezen! Het inlezen is gestopt na "_s + QString::number(kMaxRows)
            + u" regels."_s;
    }
    if (BufferFiles) {
        // The counter is shared, so it outlives this function and copies of the lambda count on
        // together. Each call delivers one row; false tells that the rows are used up.
        auto next = std::make_shared<std::size_t>(0);
        BufferFiles->SetLowerSource([this, next](TTblTmpFiles &files) {
            if (*next >= m_rows.size()) {
                return false;
            }
            const std::vector<QString> &row = m_rows[(*next)++];
            files.ClearBuffer();
            for (std::size_t column = 0; column < row.size(); ++column) {
                files.SetBufferColumn(int(column), row[column]);
            }
            return true;
        });
    }
    FillVisibleRows();
    // Set and shown with an empty text as well, so that no earlier message stays on the line.
    if (HeadingLabels[0] != nullptr) {
        HeadingLabels[0]->SetLeftText(m_information);
        HeadingLabels[0]->show();
    }
    return true;
}

void BindPrinterSelectionWindowClasses()
{
    BindEditClass(u"TDrslMut"_s, [](TAlgChldVen *owner, const TEditClassRequest &request) -> TAlgWrkr * {
        return new TDrslMut(owner, request.maker, request.top, request.left, request.tableId, request.openMode,
            request.caption, request.keyValues, request.kind, request.onChosen);
    });
}

TAlgWrkr *OpenBiMutationList(TAlgChldVen *window, QWidget *maker, int top, int left, const QString &caption,
                             int speedBarHeight)
{
    // The constructor handles events while it reads, so the window may be closed or gone when it
    // returns. The guard is tested before the list is touched, because the list belongs to that
    // window and goes with it.
    QPointer<TAlgChldVen> guard(window);
    auto *list = new TBITbl(window, maker, top, left, caption, speedBarHeight);
    return guard && !guard->IsClosing() && !list->CloseRequested() ? list : nullptr;
}
