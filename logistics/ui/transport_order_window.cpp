/*
 * Lets the user edit a transport order: a header form, a grid with its lines and a separate window
 * with the crate orders of one line. Loading the header record makes it the current key. The lines
 * grid is filled from LoadTransportOrderLines and handed back as a whole by CollectLines, saved
 * together with the header in WriteRecord, and then given its stored numbers by LinesStored. The
 * steps depend on each other: crate orders hang on a line number, and sending works on the stored
 * order, so changes are written before either starts. The loaded line numbers travel with the
 * lines from load to save.
 */
#include "logistics/ui/transport_order_window.h"

#include "core/app_functions.h"
#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "logistics/transport_means.h"
#include "masters/company_locations.h"
#include "masters/relation.h"
#include "masters/system_settings.h"
#include "windows/browse_row_store.h"
#include "windows/ui/browse_row_store.h"
#include "windows/ui/child_window.h"
#include "windows/ui/date_chooser.h"
#include "windows/ui/edit_class_registry.h"

#include <QPushButton>

#include <array>
#include <cmath>
#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// TROP
constexpr int kTransportOrderWindowCompany = 1, kTransportOrderWindowNumber = 2, kFree = 3, kTransportOrderWindowDate = 4, kCarrier = 5, kStatus = 6, kLinesTab = 7,
              kKind = 8;

// The three list names are padded with a space to eight characters. The same text goes to
// FindChoiceCode and serves as filter value when the KEUZE table is searched.
const QString kStatusList = QStringLiteral("TROPSTS ");
const QString kKindList = QStringLiteral("TROPSRT ");
const QString kCartTypeList = QStringLiteral("KARTYPE ");

// The grid's columns as TROPR fields; the line number and the key last,
// hidden.
constexpr std::array<int, 23> kColumnFields { 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 24, 16, 17, 18, 19,
    20, 21, 22, 23, 2, 1 };
// The first 21 entries of kColumnFields are shown, which leaves fields 2 and 1 at the hidden
// columns 21 and 22. CollectLines uses the same bound to decide whether a row is blank, so a
// column added to the array must go before those two and raise this count.
constexpr int kShownColumns = 21;

// One part of a key for RecordExists; the parts are given in the order of the key.
struct TKeyValue {
    int field;
    QString value;
    bool numeric; // right-aligned in the field
};

// Whether the table holds a record whose first key fields are exactly
// these values (numeric fields right-aligned, others left-aligned).
bool RecordExists(int tableId, std::initializer_list<TKeyValue> key)
{
    table_use::TTableUse use(nullptr, nullptr, tableId);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    TIndexScope scope(t, 1);
    std::vector<QString> values;
    // The field list starts with the number of parts, followed by the field numbers: a key on
    // fields 1 and 2 becomes 2, 1, 2.
    TKeyFields fields { static_cast<std::uint16_t>(key.size()) };
    for (const TKeyValue &part : key) {
        const int width = t.FieldSize(part.field);
        const QString text = part.numeric ? part.value.trimmed() : TrimRightSpaces(part.value);
        // A blank part or one wider than its field cannot match a record, so the search is not
        // even tried. This also makes a check on a dependent code fail while the value it depends
        // on is still empty.
        if (text.trimmed().isEmpty() || text.size() > width) {
            return false;
        }
        // The search compares padded text: in a field of width 4 a numeric "12" becomes two spaces
        // and "12", other text becomes "12" and two spaces.
        values.push_back(part.numeric ? text.rightJustified(width, QLatin1Char(' '))
                                      : text.leftJustified(width, QLatin1Char(' ')));
        fields.push_back(static_cast<std::uint16_t>(part.field));
    }
    if (!t.FindKeyFields(values, fields)) {
        return false;
    }
    // The record found is compared again part by part; one differing field is enough to answer
    // false.
    std::size_t i = 0;
    for (const TKeyValue &part : key) {
        if (table_use::PaddedField(t, part.field) != values[i++]) {
            return false;
        }
    }
    return true;
}

// Fields 16 to 23 are four pairs of a date and a time: the even numbers are dates, the odd ones
// times.
bool IsDateField(int field) { return field == 16 || field == 18 || field == 20 || field == 22; }
bool IsTimeField(int field) { return field == 17 || field == 19 || field == 21 || field == 23; }

// The text is dropped when there is no message logger.
void LogMessage(const QString &text, int seconds)
{
    if (TheMessageLogger) {
        TheMessageLogger->AddMessage(text, {}, true, seconds);
    }
}

} // namespace

// ---- the lines ----

int TTroprTbl::ColumnOf(int field)
{
    // Fields and columns do not run in step: field 5 is column 1 and field 24 is column 12. A
    // field without a column, such as 4, gives -1.
    for (std::size_t c = 0; c < kColumnFields.size(); ++c) {
        if (kColumnFields[c] == field) {
            return int(c);
        }
    }
    return -1;
}

int TTroprTbl::FieldOf(int column)
{
    // A column outside the grid gives 0, which is no field number, so the switches on the field
    // fall through to their default.
    return column >= 0 && column < int(kColumnFields.size()) ? kColumnFields[std::size_t(column)] : 0;
}

TTroprTbl::TTroprTbl(const TTblCtrlArgs &args, int &rightEdge) : TTblCtrl(args)
{
    // The table is opened only when the browse tables do not hold it yet. Each later step runs
    // only if the ones before it succeeded, and a failure is reported through Shown, since a
    // constructor returns nothing.
    bool ok = BrowseTables().GetTable(TableIdTROPR) != nullptr
        || OpenDbfTbls(Venster.data(), { TTableSpec(TableIdTROPR) }, false, BrowseTables());
    ok = ok && Initialise(TableIdTROPR, args.colourScheme, args.keyValues, 10, args.ownerField, args.kindWord);
    ok = ok && DefineColumns() && ShowInParent(rightEdge);
    if (!ok) {
        Shown = false;
    }
}

bool TTroprTbl::DefineColumns()
{
    // The order given here must remain that of kColumnFields, because ColumnOf and FieldOf
    // translate by position in that array.
    ColumnCount = SetColumnFields(std::vector<int>(kColumnFields.begin(), kColumnFields.end()));
    ShownColumns = kShownColumns;
    FixedColumns = 0;
    TStrList descriptions, pictures;
    if (!InitTblArrays(TableIdTROPR, descriptions, pictures)) {
        return false;
    }
    const int company = ColumnOf(5);
    // The hint on the column of field 5 tells the user that a line without it is not kept.
    // OpenCrateOrders refuses such a line too.
    ColumnHints.Put(company, TrimRightSpaces(ColumnCaptions.Get(company)) + u" ... "_s
            + u"Regels zonder 'GLN Leverancier' worden niet bewaard"_s);
    AddColumnButtons({ 3 }, { u"Selecteer"_s }, u"S"_s);
    // The field list, the captions and the letters run in parallel, twelve of each. A field added
    // here also needs its case in CellSearch, or the button does nothing.
    AddColumnButtons({ 5, 6, 7, 8, 9, 10, 11, 12, 16, 18, 20, 22 },
        QStringList(12, u"Zoeken"_s), u"ZZZZZZZZZZZZ"_s);
    return true;
}

void TTroprTbl::SetSaveQuestion()
{
    // The order number is part of the text, so LoadRows sets the question again for each order. It
    // is cut off at 120 characters.
    SaveQuestion = QString(u"Wijzigingen in regels van Transportopdracht "_s
                        + KeyValues().Get(kTransportOrderWindowNumber).trimmed())
                       .left(120);
}

bool TTroprTbl::LoadRows()
{
    SetSaveQuestion();
    Reset();
    // Cleared before the early return below: an order without a number must not inherit the stored
    // line numbers of the order shown before, because CollectLines passes them on to the save.
    m_loadedNumbers.clear();
    if (IsBlank(KeyValues().Get(kTransportOrderWindowNumber))) {
        return true;
    }
    QString company = KeyValues().Get(kTransportOrderWindowCompany);
    if (IsBlank(company)) {
        company = CurrentCompanyNumber;
    }
    auto lines = std::make_shared<TTransportOrderLines>();
    if (!LoadTransportOrderLines(company, KeyValues().Get(kTransportOrderWindowNumber), *lines)) {
        return false;
    }
    m_loadedNumbers = lines->loadedNumbers;
    if (BufferFiles) {
        // The counter and the lines are shared pointers because the row source is kept and called
        // after this method has returned; copies of the function then also share one position.
        auto next = std::make_shared<std::size_t>(0);
        // Each call delivers one line, until the lines run out and false is returned. The stored
        // row is indexed by field and the buffer by column, so the values are moved through
        // kColumnFields.
        BufferFiles->SetLowerSource([lines, next](TTblTmpFiles &files) {
            if (*next >= lines->rows.size()) {
                return false;
            }
            const TStrList &row = lines->rows[(*next)++];
            files.ClearBuffer();
            for (std::size_t c = 0; c < kColumnFields.size(); ++c) {
                files.SetBufferColumn(int(c), row.Get(kColumnFields[c]));
            }
            return true;
        });
    }
    FillVisibleRows();
    return true;
}

TTransportOrderLines TTroprTbl::CollectLines()
{
    TTransportOrderLines lines;
    lines.loadedNumbers = m_loadedNumbers;
    // The grid takes its rows from the source as it needs them, so the rest must be fetched before
    // counting. Without this, lines not yet scrolled to would be missing from the save.
    FetchAllRows();
    const int scratch = ScratchRow();
    for (int n = 1; n <= ListRowCount(); ++n) {
        ReadRow(n, scratch);
        TStrList row;
        // Every field from 1 to 24 gets an entry first, so that field 4, which has no column, is
        // present as empty text.
        for (int field = 1; field <= 24; ++field) {
            row.Put(field, QString());
        }
        for (std::size_t c = 0; c < kColumnFields.size(); ++c) {
            row.Put(kColumnFields[c], GetCell(int(c), scratch));
        }
        lines.rows.push_back(row);
    }
    GridRow(scratch)->Clear();
    // The empty rows at the end are no lines; the others keep their
    // positions, which are the line numbers.
    while (!lines.rows.empty()) {
        // The hidden number and key do not count: a row that was emptied but still carries them is
        // blank. With five rows of which the second and the fifth are empty, the fifth is removed
        // and the second stays, so that rows three and four keep their positions.
        bool blank = true;
        for (int c = 0; c < kShownColumns; ++c) {
            blank = blank && IsBlank(lines.rows.back().Get(kColumnFields[std::size_t(c)]));
        }
        if (!blank) {
            break;
        }
        lines.rows.pop_back();
    }
    return lines;
}

void TTroprTbl::LinesStored(const TTransportOrderLines &lines)
{
    m_loadedNumbers = lines.loadedNumbers;
    // The rows carry their stored numbers from now on (a row inserted above
    // others moved them on), and a row that was not kept none.
    const int numberColumn = ColumnOf(2);
    const int keyColumn = ColumnOf(1);
    const int scratch = ScratchRow();
    // Grid row n belongs to entry n-1, so the rows must not be moved between CollectLines and this
    // call. Rows past the end of the list are the blank ones that CollectLines removed; their
    // number and key are emptied.
    for (int n = 1; n <= ListRowCount(); ++n) {
        const bool listed = std::size_t(n) <= lines.rows.size();
        const QString number = listed ? lines.rows[std::size_t(n - 1)].Get(2) : QString();
        const QString key = listed ? lines.rows[std::size_t(n - 1)].Get(1) : QString();
        ReadRow(n, scratch);
        // Rows whose number and key are already right are not written back.
        if (GetCell(numberColumn, scratch) != number || GetCell(keyColumn, scratch) != key) {
            SetCell(numberColumn, scratch, number);
            SetCell(keyColumn, scratch, key);
            WriteRow(n, scratch);
        }
    }
    GridRow(scratch)->Clear();
    Modified = false;
}

bool TTroprTbl::SaveAll()
{
    // Asked when the lines are left for another order: they are written
    // under the order shown.
    auto *owner = Venster ? dynamic_cast<TTropMut *>(Venster->Werker) : nullptr;
    // The grid cannot save by itself; the header knows the key of the order. When the window's
    // worker is not a TTropMut the answer is false, so the lines do not count as saved.
    return owner != nullptr && owner->SaveShownLines();
}

// Deletes nothing itself; when an order is deleted, TTropMut::BeforeDelete removes its lines.
void TTroprTbl::DeleteAll() {}

bool TTroprTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    // The base class does its own work first, but its answer is not used: from here on this method
    // decides whether the cell may be left.
    TTblCtrl::CellExit(column, row, mode, nextColumn, nextRow);
    const int field = FieldOf(column);
    const QString text = GetCell(column, row);
    // Refusing means pointing the next cell back at the current one as well as returning false, so
    // the cursor stays where the wrong value is.
    auto refuse = [&] {
        nextColumn = column;
        nextRow = row;
        return false;
    };
    if (IsDateField(field)) {
        // A blank date cell is filled with today when it is left, and a blank time cell below with
        // the present time. The text is padded to ten characters for NormalizeDateText and trimmed
        // again for the cell.
        QString date = (IsBlank(text) ? TodayText(2) : text.trimmed()).leftJustified(10, QLatin1Char(' '));
        if (!NormalizeDateText(date)) {
            return refuse();
        }
        SetCell(column, row, date.trimmed());
        return true;
    }
    if (IsTimeField(field)) {
        bool invalid = false;
        const QString time = NormalizeTimeText(IsBlank(text) ? NowTimeText(2) : text.trimmed(), &invalid);
        if (invalid) {
            return refuse();
        }
        SetCell(column, row, time.trimmed());
        return true;
    }
    // Other columns may stay empty; the lookups below are for filled cells.
    if (IsBlank(text)) {
        return true;
    }
    bool known = true;
    switch (field) {
    case 5:
        known = RecordExists(TableIdBEDRF, { { 1, text, false } });
        break;
    case 6:
    case 7:
    case 8:
    case 11:
        // Relation numbers are looked up right-aligned in six positions, so "123" is searched with
        // three spaces in front.
        known = RelationExists(nullptr, text.trimmed().rightJustified(6, QLatin1Char(' ')));
        break;
    case 9:
        // A location is checked within the company in field 5 of the same row, so the same code
        // can be right in one row and wrong in another.
        known = !GetNearestCompanyLocation(nullptr, GetCell(ColumnOf(5), row),
            text.trimmed().rightJustified(5, QLatin1Char(' ')))
                     .isEmpty();
        break;
    case 10:
        // The code is checked under the relation in field 6 of this row. While that is blank,
        // RecordExists answers false and the code is refused.
        known = RecordExists(TableIdAFLOC, { { 1, GetCell(ColumnOf(6), row), true }, { 2, text, true } });
        break;
    case 12: {
        QString description;
        known = FindChoiceCode(kCartTypeList, text, description);
        break;
    }
    case 14:
    case 15:
    case 24: {
        bool number = false;
        // A decimal comma is accepted and the value is rounded to a whole number, halves away from
        // zero: "2,5" is read as 2.5 and stored as 3, right-aligned in three positions. Text that
        // is no number is refused and left as typed.
        const double value = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&number);
        known = number;
        if (number) {
            SetCell(column, row, QString::number(qlonglong(std::llround(value))).rightJustified(3, QLatin1Char(' ')));
        }
        break;
    }
    default:
        break;
    }
    // The call to refuse runs only for an unknown value; it sets the next cell and supplies the
    // false.
    return known || refuse();
}

bool TTroprTbl::CellSearch(int column, int row, int)
{
    // The search window opens just below the cell. The column goes along as tag, which is how
    // ReceiveChoice knows where the chosen value belongs.
    TTblLabel *label = Label(column, row);
    const QPoint point = label != nullptr ? label->mapToGlobal(QPoint(0, label->height())) : QPoint();
    const int field = FieldOf(column);
    const QString text = GetCell(column, row).trimmed();
    if (IsDateField(field)) {
        const QString start = IsBlank(text) ? TodayText(2) : text;
        return OpenCalendar(this, point, column, start,
            [this](QObject *sender, TDbfTb *table, int tag, const QString &dateText, const QString &) {
                ReceiveChoice(sender, table, tag, dateText, QString());
            });
    }
    switch (field) {
    case 3:
        if (auto *owner = Venster ? dynamic_cast<TTropMut *>(Venster->Werker) : nullptr) {
            return owner->OpenCrateOrders(UpperCount() + row);
        }
        return false;
    case 5:
        return OpenRecordSearch(TableIdBEDRF, point, TBrowseSearchArguments { 0, 1, {} }, text, column);
    case 6:
    case 7:
    case 8:
    case 11:
        return OpenRecordSearch(TableIdRELATIE, point,
            TBrowseSearchArguments { 0, StartsLikeNumber(text) ? 1 : 14, {} }, text, column);
    case 9:
        // The choice is limited to the company in field 5 of this row, in line with the check in
        // CellExit.
        return OpenFilteredRecordSearch(TableIdBEDRFLOC, point, TBrowseSearchArguments { 2, 1, {} }, text,
            column, GetCell(ColumnOf(5), row), 1);
    case 10:
        // Limited to the relation in field 6 of this row, padded to six positions.
        return OpenFilteredRecordSearch(TableIdAFLOC, point, TBrowseSearchArguments { 2, 1, {} }, text,
            column, GetCell(ColumnOf(6), row).trimmed().rightJustified(6, QLatin1Char(' ')), 1);
    case 12:
        return OpenFilteredRecordSearch(TableIdKEUZE, point, TBrowseSearchArguments { 2, 1, {} }, text,
            column, kCartTypeList, 1);
    default:
        return false;
    }
}

void TTroprTbl::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                              const QString &fieldText)
{
    const int field = FieldOf(tag);
    // In these tables the code is the second field, after the company, relation or list it belongs
    // to. The cell must receive the code alone, so field 2 of the chosen record replaces the key
    // text. The calendar's choice and other fields pass through unchanged.
    if (table != nullptr && (field == 9 || field == 10 || field == 12) && table->FieldCount() >= 2) {
        TTblCtrl::ReceiveChoice(sender, table, tag, table->GetFieldPadded(2), fieldText);
    } else {
        TTblCtrl::ReceiveChoice(sender, table, tag, keyText, fieldText);
    }
    Modified = true;
}

// ---- the crate orders of a line ----

TTroprfTbl::TTroprfTbl(TAlgChldVen *owner, QWidget *maker, int top, int left, const QString &lineKey)
    : TTableBrowse(owner, maker, top, left, TableIdTROPRF, 0, u"Fustbestelling muteren"_s, 1,
          QStringList { QString(), lineKey }, TBrowseChosen(), { 2, 3 }, 10),
      m_lineKey(lineKey)
{
    if (Venster != nullptr) {
        SaveQuestion = u"Wijzigingen in Fustbestelling"_s;
    }
}

bool TTroprfTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    TTableBrowse::CellExit(column, row, mode, nextColumn, nextRow);
    // Only the code in field 2 is checked here. A blank code may be left, since SaveAll does not
    // keep such a row.
    if (ColumnField.Get(column) == 2) {
        const QString code = GetCell(column, row);
        if (!IsBlank(code)) {
            if (!RecordExists(TableIdFUST, { { 1, code, true } })) {
                nextColumn = column;
                nextRow = row;
                return false;
            }
            // After the check the code is stored right-aligned in four positions: "12" gets two
            // spaces in front.
            SetCell(column, row, code.trimmed().rightJustified(4, QLatin1Char(' ')));
        }
    }
    return true;
}

bool TTroprfTbl::SaveAll()
{
    // What is stored now is what the grid replaces: a code no longer in it
    // goes, a row without a code or a quantity is not kept.
    TTransportCrateRows stored;
    // The stored codes are read again at the moment of saving. If that fails nothing is written,
    // because the save could not tell which codes have gone from the grid.
    if (!LoadTransportCrateOrders(m_lineKey, stored)) {
        return false;
    }
    TTransportCrateRows crates;
    crates.loadedCodes = stored.loadedCodes;
    FetchAllRows();
    const int scratch = ScratchRow();
    // FieldColumn gives the column of a field, the reverse of ColumnField used in CellExit.
    const int code = FieldColumn.Get(2);
    const int quantity = FieldColumn.Get(3);
    for (int n = 1; n <= ListRowCount(); ++n) {
        ReadRow(n, scratch);
        crates.rows.push_back({ GetCell(code, scratch), GetCell(quantity, scratch) });
    }
    GridRow(scratch)->Clear();
    try {
        if (!SaveTransportCrateOrders(m_lineKey, crates)) {
            return false;
        }
    } catch (const std::exception &error) {
        // A crate order another workstation holds: nothing more is written
        // and the grid keeps what was typed.
        ShowGlyphMessage(3, u"Gegevens konden niet bewaard worden"_s, { QString::fromLocal8Bit(error.what()) }, 0);
        return false;
    }
    // Reached only after a successful save. On a failure the grid remains marked as changed, so
    // the rows can be saved again.
    Modified = false;
    return true;
}

bool TTroprfTbl::CellSearch(int column, int row, int)
{
    if (ColumnField.Get(column) != 2) {
        return false;
    }
    TTblLabel *label = Label(column, row);
    const QPoint point = label != nullptr ? label->mapToGlobal(QPoint(0, label->height())) : QPoint();
    return OpenRecordSearch(TableIdFUST, point, TBrowseSearchArguments { 0, 1, {} }, GetCell(column, row).trimmed(),
        column);
}

// ---- the header ----

TTropMut::TTropMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                   const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TAlgMut(owner)
{
    // A constructor cannot report failure, so the window is closed when Build stops halfway.
    if (!Build(maker, top, left, tableId, openMode, caption, keyValues, kindWord, std::move(onChosen))) {
        Venster->close();
    }
}

bool TTropMut::Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
                     const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
{
    if (!OpenTables({ TTableSpec(TableIdTROP), TTableSpec(TableIdTROPR), TTableSpec(TableIdKEUZE),
            TTableSpec(TableIdRELATIE) })
        || Tables().GetTable(TableIdTROP) == nullptr) {
        return false;
    }
    // The company is not among the main fields; CompanyIfBlank fills it in with the current
    // company.
    SetMainFields({ kTransportOrderWindowNumber, kFree, kTransportOrderWindowDate, kCarrier, kStatus, kKind });
    AddTableTab(u"Regels"_s, kLinesTab, TblCtrlClass<TTroprTbl>(), 10);
    if (!Initialise(maker, tableId, openMode, caption.isEmpty() ? u"Transportopdracht"_s : caption, kindWord,
            std::move(onChosen), true)) {
        return false;
    }
    Venster->setWindowTitle(u"Transportopdracht"_s);
    SetDescriptionWidth(kTransportOrderWindowNumber, 25);
    SetDescriptionWidth(kCarrier, 30);
    SetDescriptionWidth(kStatus, 25);
    SetDescriptionWidth(kKind, 25);
    if (!LayoutFields(top, left)) {
        return false;
    }
    AddSearchButtons({ kTransportOrderWindowNumber, kTransportOrderWindowDate, kCarrier, kStatus, kKind });
    if (SaveButton() != nullptr && ButtonBar() != nullptr) {
        // The send button takes the place to the right of the save button, in the same size, and
        // the delete button moves to x. If that moves it from 100 to 180, the browse panel shifts
        // by the same 80.
        int x = SaveButton()->geometry().right() + 1;
        m_sendButton = AddButton(Venster.data(), ButtonBar(), u"&Verzend"_s, SaveButton()->width(),
            SaveButton()->height(), x);
        m_sendButton->setObjectName(u"Verzend"_s);
        m_sendButton->show();
        if (QPushButton *deleteButton = DeleteButton()) {
            const int shift = x - deleteButton->x();
            deleteButton->move(x, deleteButton->y());
            // The browse buttons stay beside the delete button.
            if (QWidget *browse = BrowsePanel(); browse != nullptr && shift > 0) {
                browse->move(browse->x() + shift, browse->y());
            }
        }
        connect(m_sendButton, &QPushButton::clicked, this, [this] { SendClick(); });
    }
    CompanyIfBlank();
    // With a mode other than 0 the two key values, company and number, select the order to show.
    // They are padded to the field widths, company to the right and number to the left, because
    // the key is compared as padded text. If no record is found, the form stays empty.
    if (openMode != 0 && keyValues.size() >= 2) {
        TSltlArr key;
        key[0] = keyValues[0].leftJustified(Table()->FieldSize(kTransportOrderWindowCompany), QLatin1Char(' '), true);
        key[1] = keyValues[1].trimmed().rightJustified(Table()->FieldSize(kTransportOrderWindowNumber), QLatin1Char(' '), true);
        if (LocateRecord(key)) {
            LoadRecord(*Table());
        }
    }
    EnterField(CurrentField());
    return true;
}

// Null when the tab holds no grid of this class; callers test for it.
TTroprTbl *TTropMut::Lines() const { return dynamic_cast<TTroprTbl *>(EmbeddedTable(kLinesTab)); }

void TTropMut::CompanyIfBlank()
{
    if (IsBlank(GetFieldText(kTransportOrderWindowCompany))) {
        SetFieldText(kTransportOrderWindowCompany, CurrentCompanyNumber);
    }
}

void TTropMut::ShowDescriptions()
{
    SetFieldDescription(kTransportOrderWindowDate, DayNameText(GetFieldText(kTransportOrderWindowDate)));
    SetFieldDescription(kCarrier, GetRelationName(Tables().GetTable(TableIdRELATIE), GetFieldText(kCarrier)));
    QString description;
    FindChoiceCode(kStatusList, GetFieldText(kStatus), description);
    SetFieldDescription(kStatus, description);
    // Emptied first, so that the status text cannot appear beside the kind when the second lookup
    // finds nothing.
    description.clear();
    FindChoiceCode(kKindList, GetFieldText(kKind), description);
    SetFieldDescription(kKind, description);
}

void TTropMut::LoadRecord(TDbfTb &table)
{
    TAlgMut::LoadRecord(table);
    // A record read from the table is an existing order, so the next save must not treat it as
    // new.
    m_new = false;
    SetFieldDescription(kTransportOrderWindowNumber, QString());
    ShowDescriptions();
}

bool TTropMut::CheckNumber()
{
    QString text = GetFieldText(kTransportOrderWindowNumber);
    // A blank number asks for a proposal and sets the date to the working date. Text that does not
    // start like a number is emptied and refused below, as is a proposal that comes back blank.
    if (IsBlank(text)) {
        text = ProposeTransportOrderNumber(Venster.data(), GetFieldText(kTransportOrderWindowCompany));
        SetFieldText(kTransportOrderWindowDate, DateToText(Table()->FieldSize(kTransportOrderWindowDate), WorkingDate));
    } else if (!StartsLikeNumber(text.trimmed())) {
        text.clear();
    }
    if (IsBlank(text)) {
        SetFieldText(kTransportOrderWindowNumber, QString());
        return false;
    }
    SetFieldText(kTransportOrderWindowNumber, text.trimmed().rightJustified(Table()->FieldSize(kTransportOrderWindowNumber), QLatin1Char(' ')));
    TSltlArr key;
    Model().BuildKey(key);
    // A copy of the key of the order on screen, taken before the steps below can replace it; the
    // new key comes from the fields just typed.
    const TSltlArr shown = Model().CurrentKey();
    if (Model().LocateRecord(key)) {
        // The same key again does not reload the record, which would overwrite header input that
        // has not been saved.
        if (key[0] != shown[0] || key[1] != shown[1]) {
            TTroprTbl *lines = Lines();
            // The question about changed lines comes before LoadRecord, while the current key
            // still names the order they belong to. If the user may not leave, the old number is
            // put back in the field.
            if (lines != nullptr && lines->Modified && !lines->MayLeave()) {
                SetFieldText(kTransportOrderWindowNumber, shown[1]);
                return false;
            }
            LoadRecord(*Table());
        }
        SetFieldDescription(kTransportOrderWindowNumber, QString());
    } else {
        if (!IsBlank(shown[1])) {
            // A new number takes over nothing of the order shown before.
            const QString number = GetFieldText(kTransportOrderWindowNumber);
            const QString date = GetFieldText(kTransportOrderWindowDate);
            // The date lies in the cleared range, which starts at field 3, so it is set aside and
            // put back together with the number.
            ClearFields(kFree, Model().RowCount() - 1);
            SetFieldText(kTransportOrderWindowNumber, number);
            SetFieldText(kTransportOrderWindowDate, date);
        }
        // With no current key, SaveShownLines refuses to write lines on their own: they can be
        // stored only after the header exists.
        Model().ClearCurrentKey();
        m_new = true;
        SetFieldDescription(kTransportOrderWindowNumber, u"(nieuwe Transportopdracht)"_s);
    }
    ShowDescriptions();
    return true;
}

int TTropMut::FieldExit(int field, int mode)
{
    CompanyIfBlank();
    const QString text = GetFieldText(field);
    bool valid = true;
    switch (field) {
    case kTransportOrderWindowNumber:
        valid = CheckNumber();
        break;
    case kTransportOrderWindowDate: {
        // A blank date becomes the working date. An invalid one is emptied, and the cursor is kept
        // on the field.
        QString date = IsBlank(text) ? DateToText(Table()->FieldSize(kTransportOrderWindowDate), WorkingDate) : text.trimmed();
        date = date.leftJustified(Table()->FieldSize(kTransportOrderWindowDate), QLatin1Char(' '));
        valid = NormalizeDateText(date);
        SetFieldText(kTransportOrderWindowDate, valid ? date.trimmed() : QString());
        SetFieldDescription(kTransportOrderWindowDate, DayNameText(GetFieldText(kTransportOrderWindowDate)));
        break;
    }
    case kCarrier:
        // It is not enough that the relation exists; it must be a carrier. Any other number is
        // wiped together with its description.
        valid = IsCarrierRelation(Tables().GetTable(TableIdRELATIE), text);
        SetFieldDescription(kCarrier, valid ? GetRelationName(Tables().GetTable(TableIdRELATIE), text) : QString());
        if (!valid) {
            SetFieldText(kCarrier, QString());
        }
        break;
    case kStatus:
    case kKind: {
        QString description;
        valid = FindChoiceCode(field == kStatus ? kStatusList : kKindList, text, description);
        SetFieldDescription(field, valid ? description : QString());
        if (!valid) {
            SetFieldText(field, QString());
        }
        break;
    }
    case kLinesTab:
        if (TTroprTbl *lines = Lines()) {
            // Leaving the tab checks the cell that is still being edited, which would otherwise
            // skip its CellExit rules.
            valid = lines->ValidateCurrentCell();
        }
        break;
    default:
        break;
    }
    // The result is a position on the form, not a field number: the next one after a valid value,
    // the same one after an invalid one. SendClick relies on a result past the last position
    // meaning that nothing is left to correct.
    const int position = Model().PositionOf(field);
    return NextPosition(field, mode, valid, { kTransportOrderWindowNumber, kCarrier, kStatus, kKind }, valid ? position + 1 : position);
}

bool TTropMut::FieldSearch(int field, int mode)
{
    const QPoint point = ValueLabel(field) != nullptr
        ? ValueLabel(field)->mapToGlobal(QPoint(0, ValueLabel(field)->height()))
        : QPoint();
    const QString text = GetFieldText(field).trimmed();
    const quint16 none[5] = { 0, 0, 0, 0, 0 };
    switch (field) {
    case kTransportOrderWindowNumber:
        // Only orders of the company on the form are offered, with the company padded to three
        // positions.
        return OpenFilteredRecordSearch(TableIdTROP, point, kTransportOrderWindowNumber, text, 2, 1, none,
            GetFieldText(kTransportOrderWindowCompany).leftJustified(3, QLatin1Char(' '), true), 1);
    case kTransportOrderWindowDate: {
        const QString start = IsBlank(text) ? DateToText(10, WorkingDate) : text;
        return OpenCalendar(this, point, kTransportOrderWindowDate, start,
            [this](QObject *sender, TDbfTb *table, int tag, const QString &dateText, const QString &) {
                ReceiveChoice(sender, table, tag, dateText, QString());
            });
    }
    case kCarrier:
        // The filter offers relations with "J" in field 33. Input that starts like a number
        // searches differently from other text, through 13 or 14.
        return OpenFilteredRecordSearch(TableIdRELATIE, point, kCarrier, text, 3,
            StartsLikeNumber(text) ? 13 : 14, none, u"J"_s, 33);
    case kStatus:
        return OpenFilteredRecordSearch(TableIdKEUZE, point, kStatus, text, 3, 1, none, kStatusList, 1);
    case kKind:
        return OpenFilteredRecordSearch(TableIdKEUZE, point, kKind, text, 3, 1, none, kKindList, 1);
    default:
        return TAlgMut::FieldSearch(field, mode);
    }
}

void TTropMut::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                             const QString &fieldText)
{
    const int field = tag;
    if (!Model().IsField(field) || field == kLinesTab) {
        TAlgMut::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    // An order's key also contains the company, and a choice code's key its list name, so the
    // plain value is taken from the chosen record. A date from the calendar and the carrier use
    // the key text.
    if (field == kTransportOrderWindowNumber && table != nullptr) {
        SetFieldText(kTransportOrderWindowNumber, table->GetFieldPadded(kTransportOrderWindowNumber));
    } else if ((field == kStatus || field == kKind) && table != nullptr) {
        SetFieldText(field, table->GetFieldPadded(2));
    } else {
        SetFieldText(field, keyText);
    }
    Model().SetModified(true);
    // A chosen value goes through the same checks as a typed one, and the cursor then moves to the
    // position that follows from them.
    const int next = FieldExit(field, 1);
    if (Model().IsPosition(next)) {
        EnterField(Model().FieldAt(next));
    }
}

bool TTropMut::WriteRecord()
{
    CompanyIfBlank();
    TStrList header;
    Model().CollectFields(header);
    TTroprTbl *linesTable = Lines();
    TTransportOrderLines lines;
    if (linesTable != nullptr) {
        lines = linesTable->CollectLines();
    } else if (!m_new) {
        LoadTransportOrderLines(header.Get(kTransportOrderWindowCompany), header.Get(kTransportOrderWindowNumber), lines);
    }
    try {
        // False means that no order number could be issued; other failures arrive as exceptions.
        // In both cases the method stops before the form or grid is updated, so the input and its
        // changed state remain.
        if (!SaveTransportOrder(Venster.data(), header, m_new, lines)) {
            ShowGlyphMessage(3, u"Opslaan niet gelukt, er kon geen transportopdrachtnummer worden uitgegeven."_s,
                {}, 0);
            return false;
        }
    } catch (const std::exception &error) {
        ShowGlyphMessage(3, u"Transportopdracht kon niet bewaard worden"_s,
            QStringList { QString::fromUtf8(error.what()) }, 0);
        return false;
    }
    if (linesTable != nullptr) {
        // The save has filled in the numbers in this same list, so it must be passed on as it is
        // and not collected again.
        linesTable->LinesStored(lines);
    }
    // The header is read back because the save can complete it, for example with the number of a
    // new order.
    SetFieldText(kTransportOrderWindowCompany, header.Get(kTransportOrderWindowCompany));
    SetFieldText(kTransportOrderWindowNumber, header.Get(kTransportOrderWindowNumber));
    SetFieldText(kTransportOrderWindowDate, header.Get(kTransportOrderWindowDate));
    SetFieldDescription(kTransportOrderWindowNumber, QString());
    m_new = false;
    TSltlArr key;
    Model().BuildKey(key);
    Model().LocateRecord(key);
    // The saved order becomes the order shown. CheckNumber and SaveShownLines compare and write by
    // this key.
    Model().CurrentKey() = key;
    Model().SetModified(false);
    return true;
}

void TTropMut::BeforeDelete(std::span<const QString> keyValues, const TKeyFields &keyFields)
{
    TAlgMut::BeforeDelete(keyValues, keyFields);
    if (keyValues.size() >= 2) {
        TTransportOrderLines lines;
        if (LoadTransportOrderLines(keyValues[0], keyValues[1], lines)) {
            // Saving the loaded set with its rows emptied removes the lines: the loaded numbers
            // remain in it and tell the save what was stored.
            lines.rows.clear();
            SaveTransportOrderLines(keyValues[0], keyValues[1], lines);
        }
    }
    if (TTroprTbl *linesTable = Lines()) {
        linesTable->Reset();
    }
}

bool TTropMut::SendClick()
{
    if (m_sendButton) {
        // Disabled while sending, so that a second click cannot start another send. Exceptions are
        // caught below, so the button is enabled again after a failure too.
        m_sendButton->setEnabled(false);
    }
    bool sent = false;
    try {
        // The check below starts from a field, so the number is entered when none is active.
        if (CurrentField() == 0) {
            EnterField(kTransportOrderWindowNumber);
        }
        LeaveField(CurrentField());
        const int p = FieldExit(CurrentField(), 2);
        bool go = false;
        // A position past the last one means the form is complete. With 7 positions, 8 goes on to
        // sending, while 4 puts the cursor in the fourth field and sends nothing.
        if (p > Model().PositionCount()) {
            // The header, the lines and a not yet stored order each count as a change. An
            // unchanged order is sent without a question; otherwise the user must confirm and the
            // write must succeed.
            const bool changed = Model().Modified() || (Lines() != nullptr && Lines()->Modified) || m_new;
            if (!changed) {
                go = true;
            } else if (ConfirmDataCorrect(Venster.data()) == kChoiceFirst) {
                go = WriteRecord();
            }
        } else if (Model().IsPosition(p)) {
            EnterField(Model().FieldAt(p));
        }
        if (go) {
            const QString company = GetFieldText(kTransportOrderWindowCompany);
            const QString number = GetFieldText(kTransportOrderWindowNumber);
            const QString program = GetTransportOrderExportFile(nullptr);
            // The order is sent by its key from what is stored, not from the screen, which is why
            // changes had to be written first.
            const TTransportSendResult result = SendStoredTransportOrder(company, number, program,
                [](const QString &text, int seconds) { LogMessage(text, seconds); }, RunSender);
            sent = result.sent;
            TSltlArr key;
            Model().BuildKey(key);
            // The record is read again whether or not the send succeeded, so that the form shows
            // what the table holds now.
            if (Model().LocateRecord(key)) {
                LoadRecord(*Table());
            }
        }
    } catch (const std::exception &error) {
        ShowGlyphMessage(3, QString::fromUtf8(error.what()), {}, 0);
    }
    if (m_sendButton) {
        m_sendButton->setEnabled(true);
    }
    return sent;
}

bool TTropMut::SaveShownLines()
{
    TTroprTbl *lines = Lines();
    if (lines == nullptr || !lines->Modified) {
        return true;
    }
    // The key of the order shown is used, not the number field: when this is called from
    // CheckNumber, that field already holds the number of the next order.
    const TSltlArr shown = Model().CurrentKey();
    if (IsBlank(shown[1])) {
        ShowGlyphMessage(2, u"Bewaar eerst de transportopdracht; de regels worden met de transportopdracht bewaard."_s,
            {}, 0);
        return false;
    }
    TTransportOrderLines rows = lines->CollectLines();
    if (!SaveTransportOrderLines(shown[0], shown[1], rows)) {
        ShowGlyphMessage(3, u"De regels van de transportopdracht konden niet bewaard worden."_s, {}, 0);
        return false;
    }
    lines->LinesStored(rows);
    return true;
}

TTroprfTbl *TTropMut::CrateOrders() const
{
    // Null when no crate window is open. OpenCrateOrders also uses this after a close, to see
    // whether the window really went away.
    return m_crates != nullptr ? dynamic_cast<TTroprfTbl *>(m_crates->Werker) : nullptr;
}

bool TTropMut::OpenCrateOrders(int row)
{
    TTroprTbl *lines = Lines();
    if (lines == nullptr) {
        return false;
    }
    // The row is a position in the list, counting from 1. It must exist and have field 5 filled;
    // this is checked before anything is written.
    const TTransportOrderLines shown = lines->CollectLines();
    if (row < 1 || row > int(shown.rows.size()) || IsBlank(shown.rows[std::size_t(row - 1)].Get(5))) {
        return false;
    }
    // The lines are written first; the crate orders hang on their number.
    if ((Model().Modified() || lines->Modified || m_new) && !WriteRecord()) {
        return false;
    }
    const QString lineKey = GetFieldText(kTransportOrderWindowCompany).leftJustified(3, QLatin1Char(' '), true)
        + GetFieldText(kTransportOrderWindowNumber).trimmed().rightJustified(8, QLatin1Char(' '), true)
        + QString::number(row).rightJustified(3, QLatin1Char(' '));
    if (TTroprfTbl *open = CrateOrders()) {
        // For the same line the open window is brought to the front, with its unsaved input
        // intact.
        if (open->LineKey() == lineKey) {
            BringChildWindowToFront(m_crates.data());
            return true;
        }
        m_crates->close();
        if (CrateOrders() != nullptr) {
            return false; // its changes were kept on the question
        }
    }
    // The new window starts at the left edge of this one and halfway down, expressed in the
    // coordinates of the parent.
    const QPoint corner = Venster->mapTo(Venster->parentWidget() ? Venster->parentWidget() : Venster.data(),
        QPoint(0, Venster->height() / 2));
    m_crates = OpenWorkerWindow<TTroprfTbl>(Eignr, Venster.data(), corner.y(), corner.x(), lineKey);
    return CrateOrders() != nullptr;
}

void BindTransportOrderWindowClasses()
{
    // The class is registered under its name with a function that builds it, so a window can be
    // opened from a request without knowing this type.
    BindEditClass(u"TTropMut"_s, [](TAlgChldVen *owner, const TEditClassRequest &request) -> TAlgWrkr * {
        return new TTropMut(owner, request.maker, request.top, request.left, request.tableId, request.openMode,
            request.caption, request.keyValues, request.kind, request.onChosen);
    });
}
