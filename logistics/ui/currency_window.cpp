/*
 * Edits one currency together with its exchange rates, which sit as an embedded grid on a tab of
 * the record form. The grid takes a lock per currency when it loads, reads the rates into a list
 * and lets its row buffer draw from that list row by row. Saving runs the other way: the grid rows
 * are gathered into a list and handed to the rates object of that currency. A refused lock is kept
 * as a flag, which the form checks after loading a record. Both classes find the currency through
 * the record's key, so the order in which key, lock and rows change matters.
 */
#include "logistics/ui/currency_window.h"

#include "core/general/text_functions.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "windows/browse_row_store.h"
#include "windows/ui/browse_row_store.h"
#include "windows/ui/child_window.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QClipboard>

#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Taking a lock uses this prefix plus the currency code; releasing passes the prefix alone, so the
// code held before need not be remembered.
const char *const kLockPrefix = "VAL-KOERS:";

namespace c = currency_fields;
namespace r = rate_fields;

} // namespace

// ---- the rates ----

TkoersTbl::TkoersTbl(const TTblCtrlArgs &args, int &rightEdge) : TTblCtrl(args)
{
    // Each step runs only when the one before succeeded. A table that is already open is used as
    // it is, and a failure anywhere leaves the grid unshown.
    bool ok = BrowseTables().GetTable(TableIdKOERS) != nullptr
        || OpenDbfTbls(Venster.data(), { TTableSpec(TableIdKOERS) }, false, BrowseTables());
    ok = ok && Initialise(TableIdKOERS, args.colourScheme, args.keyValues, 13, args.ownerField, args.kindWord);
    ok = ok && DefineColumns() && ShowInParent(rightEdge);
    if (!ok) {
        Shown = false;
    }
}

TkoersTbl::~TkoersTbl()
{
    if (LockWindowId() != 0) {
        LockTableItem(LockWindowId(), QString::fromUtf8(kLockPrefix), kLockReleasePrefix, false);
    }
}

// Read from the key values on each call, not stored. It can therefore differ from the currency
// m_rates was made for, which is why SaveAll compares the two.
QString TkoersTbl::Currency() const { return KeyValues().Get(c::kCode); }

bool TkoersTbl::DefineColumns()
{
    // This order fixes the column numbers: 0 date, 1 rate, 2 second rate, 3 currency, 4 sort date.
    // With three shown columns the last two stay out of sight, but LoadRows fills both and SaveAll
    // reads column 4 back, so a change here must be made there too.
    ColumnCount = SetColumnFields({ r::kDateText, r::kRate, r::kRate2, r::kCurrency, r::kSortDate });
    ShownColumns = 3;
    FixedColumns = 0;
    TStrList descriptions, pictures;
    if (!InitTblArrays(TableIdKOERS, descriptions, pictures)) {
        return false;
    }
    for (int column : { kRateColumn, kDateColumn }) {
        const QString prompt = TrimRightSpaces(ColumnCaptions.Get(column));
        ColumnHints.Put(column, prompt + u"  ..  Regels zonder "_s + prompt + u" worden Niet Bewaard"_s);
    }
    return true;
}

void TkoersTbl::SetSaveQuestion()
{
    // Cut off at 120 characters.
    SaveQuestion = QString(u"Wijzigingen in Koers van Valuta "_s + TrimLeftSpaces(Currency())).left(120);
}

bool TkoersTbl::LoadRows()
{
    // The lock of the previous currency goes first, even when the new currency turns out blank, so
    // the grid does not hold on to a currency it no longer shows.
    if (LockWindowId() != 0) {
        LockTableItem(LockWindowId(), QString::fromUtf8(kLockPrefix), kLockReleasePrefix, false);
    }
    m_loadFailed = false;
    SetSaveQuestion();
    Reset();
    // Dropped before the early returns below, so a blank currency or a refused lock leaves no
    // lines of the previous currency behind for SaveAll.
    m_rates.reset();
    // No currency is a successful load of an empty grid, without a lock.
    if (IsBlank(Currency())) {
        return true;
    }
    // The flag is set besides the false result because TVltMut::LoadRecord asks for it afterwards
    // through LoadFailed.
    if (!LockItem(QString::fromUtf8(kLockPrefix) + Currency())) {
        m_loadFailed = true;
        return false;
    }
    m_rates = std::make_unique<TCurrencyRates>(Currency());
    auto rows = std::make_shared<std::vector<TRateLine>>(m_rates->Load(BrowseTables().GetTable(TableIdKOERS)));
    if (BufferFiles) {
        // List and position are shared pointers because the source function is called after this
        // method has returned, and copies of it must advance the same position. With three rates,
        // calls one to three deliver rows 0, 1 and 2; the fourth finds the position at 3 and
        // returns false.
        auto next = std::make_shared<std::size_t>(0);
        const QString currency = Currency();
        BufferFiles->SetLowerSource([rows, next, currency](TTblTmpFiles &files) {
            if (*next >= rows->size()) {
                return false;
            }
            const TRateLine &line = (*rows)[(*next)++];
            files.ClearBuffer();
            files.SetBufferColumn(kDateColumn, line.dateText);
            files.SetBufferColumn(kRateColumn, line.rate);
            files.SetBufferColumn(kRate2Column, line.rate2);
            files.SetBufferColumn(3, currency);
            files.SetBufferColumn(4, line.sortDate);
            return true;
        });
    }
    FillVisibleRows();
    return true;
}

bool TkoersTbl::CellExit(int column, int row, int mode, int &nextColumn, int &nextRow)
{
    // The base handles the exit first and the cases below then overrule its next cell where
    // needed. Without the rates table the widths fall back to 16 for the rates and 10 for the
    // date.
    TTblCtrl::CellExit(column, row, mode, nextColumn, nextRow);
    TDbfTb *rates = BrowseTables().GetTable(TableIdKOERS);
    switch (column) {
    case kRateColumn: {
        const QString text = GetCell(column, row);
        // A rate of only spaces is stored as truly empty, and the cursor goes back to the date of
        // the same row.
        if (IsBlank(text)) {
            SetCell(column, row, QString());
            nextColumn = kDateColumn;
            nextRow = row;
            return true;
        }
        SetCell(column, row, RateCellText(text, rates != nullptr ? rates->FieldSize(r::kRate) : 16));
        return true;
    }
    case kRate2Column:
        // A second rate needs a first one: with the first blank, the cursor is sent there.
        if (IsBlank(GetCell(kRateColumn, row))) {
            nextColumn = kRateColumn;
            nextRow = row;
            return true;
        }
        if (!IsBlank(GetCell(column, row))) {
            SetCell(column, row, RateCellText(GetCell(column, row), rates != nullptr ? rates->FieldSize(r::kRate2) : 16));
        }
        // The second rate is the last shown column, so moving right wraps to the next line: from
        // row 4 with next column 3 the cursor lands on the date of row 5.
        if (nextColumn > kRate2Column) {
            nextColumn = kDateColumn;
            nextRow = row + 1;
        }
        return true;
    case kDateColumn: {
        const QString text = GetCell(column, row);
        // A blank date is the one case that returns false here, with the cursor kept on the cell.
        if (IsBlank(text)) {
            nextColumn = column;
            nextRow = row;
            return false;
        }
        SetCell(column, row, RateDateCellText(text, rates != nullptr ? rates->FieldSize(r::kDateText) : 10));
        return true;
    }
    default:
        return true;
    }
}

bool TkoersTbl::SaveAll()
{
    // Without a currency there is nothing to store the lines under, so the grid just stops
    // counting as changed.
    if (IsBlank(Currency())) {
        Modified = false;
        return true;
    }
    // Lines loaded for another currency are no deletions of this one.
    if (!m_rates || m_rates->Currency() != Currency()) {
        m_rates = std::make_unique<TCurrencyRates>(Currency());
    }
    std::vector<TRateLine> lines;
    // Rows come in from the source as needed, so the ones not yet fetched must be brought in
    // before counting. Otherwise they would be absent from the list given to Save.
    FetchAllRows();
    const int scratch = ScratchRow();
    for (int n = 1; n <= ListRowCount(); ++n) {
        // List rows count from 1 and are read one at a time through the scratch row, because
        // GetCell works on grid rows. Lines with a blank date or rate are passed on as well; they
        // are not filtered here.
        ReadRow(n, scratch);
        lines.push_back({ GetCell(kDateColumn, scratch), GetCell(kRateColumn, scratch),
            GetCell(kRate2Column, scratch), GetCell(4, scratch) });
    }
    // Cleared before the save, so the last line read does not linger in the scratch row when
    // saving fails.
    GridRow(scratch)->Clear();
    try {
        m_rates->Save(BrowseTables().GetTable(TableIdKOERS), lines);
    } catch (const std::exception &error) {
        // Modified stays set after a failure, so the changes still count as unsaved.
        ShowGlyphMessage(3, u"Koersen konden niet bewaard worden"_s, QStringList { QString::fromUtf8(error.what()) }, 0);
        return false;
    }
    Modified = false;
    return true;
}

void TkoersTbl::DeleteAll()
{
    if (IsBlank(Currency())) {
        return;
    }
    TCurrencyRates(Currency()).DeleteAll(BrowseTables().GetTable(TableIdKOERS));
    // The loaded lines no longer exist in the table. A later SaveAll then starts with a new rates
    // object.
    m_rates.reset();
}

// ---- the currency ----

TVltMut::TVltMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                 const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
    : TAlgMut(owner)
{
    // A constructor cannot return a failure, so a form that could not be built closes its window
    // instead.
    if (!Build(maker, top, left, tableId, openMode, caption, keyValues, kindWord, std::move(onChosen))) {
        Venster->close();
    }
}

bool TVltMut::Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
                    const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
{
    if (!OpenTables({ TTableSpec(TableIdVALUTA), TTableSpec(TableIdKOERS) })
        || Tables().GetTable(TableIdVALUTA) == nullptr) {
        return false;
    }
    SetMainFields({ c::kCode, 7, c::kDescription, c::kExportCode, 4, 6 });
    AddTableTab(u"Koers"_s, c::kRatesTab, TblCtrlClass<TkoersTbl>(), 13);
    if (!Initialise(maker, tableId, openMode, caption, kindWord, std::move(onChosen), true)) {
        return false;
    }
    SetDescriptionWidth(c::kCode, 20);
    if (!LayoutFields(top, left)) {
        return false;
    }
    // A form opened for a given record loads it at once; otherwise the code is typed or looked up
    // with the search button.
    if (openMode != 0 && !keyValues.isEmpty()) {
        Venster->setWindowTitle(MakeCaption(tableId, kindWord));
        TSltlArr key;
        // The key is padded with spaces to the field size and cut when longer: with a size of 5,
        // "EUR" becomes "EUR" plus two spaces. A key that is not found leaves an empty form open.
        key[0] = keyValues.first().leftJustified(Table()->FieldSize(c::kCode), QLatin1Char(' '), true);
        if (LocateRecord(key)) {
            LoadRecord(*Table());
        }
    } else {
        AddSearchButtons({ c::kCode });
    }
    EnterField(CurrentField());
    return true;
}

// Null when the tab holds no rates grid, so callers test the result.
TkoersTbl *TVltMut::Rates() const { return dynamic_cast<TkoersTbl *>(EmbeddedTable(c::kRatesTab)); }

void TVltMut::LoadRecord(TDbfTb &table)
{
    TAlgMut::LoadRecord(table);
    TkoersTbl *rates = Rates();
    if (rates != nullptr && rates->LoadFailed()) {
        // The rates are held elsewhere: the currency is not taken in.
        ClearFields(1, Model().RowCount() - 1);
    }
}

// Settles what leaving a field does and returns the position to go to. Leaving the code is what
// switches records.
int TVltMut::FieldExit(int field, int mode)
{
    const QString text = GetFieldText(field);
    bool valid = true;
    switch (field) {
    case c::kCode: {
        if (IsBlank(text)) {
            break;
        }
        TSltlArr key;
        Model().BuildKey(key);
        const QString shown = Model().CurrentKey()[0];
        TkoersTbl *rates = Rates();
        // Asked before the record is switched, while the current key is still that of the currency
        // whose rates were changed. Leaving the code unchanged does not raise the question.
        if (key[0] != shown && rates != nullptr && rates->Modified && !rates->MayLeave()) {
            // Esc on the question: the currency shown stays.
            SetFieldText(c::kCode, shown);
            valid = false;
            break;
        }
        if (Model().LocateRecord(key)) {
            // The record is loaded only when the code differs from the one shown; reloading the
            // same one would overwrite edits not yet saved. After a load the code is accepted only
            // if a current key remains.
            if (key[0] != shown) {
                LoadRecord(*Table());
                valid = !Model().CurrentKey()[0].trimmed().isEmpty();
            }
            SetFieldDescription(c::kCode, QString());
        } else {
            // When a record was shown, its values must not carry over to the new code, so the
            // fields from 2 on are emptied. On a form without a record, what was already typed
            // stays. Clearing the current key marks the entry as new.
            if (!shown.trimmed().isEmpty()) {
                ClearFields(2, Model().RowCount() - 1);
                SetFieldText(c::kCode, text);
            }
            Model().ClearCurrentKey();
            SetFieldDescription(c::kCode, u"(nieuw valuta)"_s);
        }
        break;
    }
    case c::kExportCode:
        // The export code may not be left blank.
        valid = !IsBlank(text);
        break;
    case c::kRatesTab:
        if (TkoersTbl *rates = Rates()) {
            valid = rates->ValidateCurrentCell();
        }
        break;
    default:
        break;
    }
    // A valid field at position 2 proposes 3, an invalid one proposes 2 again.
    const int position = Model().PositionOf(field);
    return NextPosition(field, mode, valid, { c::kExportCode }, valid ? position + 1 : position);
}

bool TVltMut::FieldSearch(int field, int mode)
{
    if (field != c::kCode) {
        return TAlgMut::FieldSearch(field, mode);
    }
    const QPoint point = ValueLabel(field) != nullptr
        ? ValueLabel(field)->mapToGlobal(QPoint(0, ValueLabel(field)->height()))
        : QPoint();
    // Searching for another currency works only in open mode 0; the list opens just below the
    // field.
    return OpenMode() == 0 && OpenRecordSearch(TableIdVALUTA, point, c::kCode, GetFieldText(field).trimmed(), 2, 1);
}

void TVltMut::ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                            const QString &fieldText)
{
    if (tag != c::kCode) {
        TAlgMut::ReceiveChoice(sender, table, tag, keyText, fieldText);
        return;
    }
    // A chosen code takes the same path as a typed one, so the question about unsaved rates and
    // the load check in FieldExit apply to it too.
    SetFieldText(c::kCode, keyText);
    Model().SetModified(true);
    const int next = FieldExit(c::kCode, 1);
    if (Model().IsPosition(next)) {
        EnterField(Model().FieldAt(next));
    }
}

bool TVltMut::MayDelete()
{
    if (!TAlgMut::MayDelete()) {
        return false;
    }
    TStrList pairs;
    ParseReferenceList(CurrencyReferenceList(), pairs);
    // The references are looked up with the code in upper case, and only after the base has agreed
    // to the deletion.
    return CheckReferences(nullptr, GetFieldText(c::kCode).toUpper(), pairs);
}

void TVltMut::BeforeDelete(std::span<const QString> keyValues, const TKeyFields &keyFields)
{
    TAlgMut::BeforeDelete(keyValues, keyFields);
    // The rates go along with their currency, since they would otherwise stay behind without one.
    // The grid is then emptied so it no longer shows them.
    if (!keyValues.empty()) {
        TCurrencyRates(keyValues[0]).DeleteAll(Tables().GetTable(TableIdKOERS));
    }
    if (TkoersTbl *rates = Rates()) {
        rates->Reset();
    }
}

QStringList TVltMut::AddressLines()
{
    auto field = [this](int n) { return n < Model().RowCount() ? TrimRightSpaces(GetFieldText(n)) : QString(); };
    if (IsBlank(field(3))) {
        return {};
    }
    QStringList lines { field(3) };
    // Field 13 replaces field 4 when it is filled. Place and country below choose differently:
    // fields 14 and 15 are used as soon as the form has them, even when blank. With 15 rows, for
    // example, field 14 is paired with field 6.
    lines << (IsBlank(field(13)) ? field(4) : field(13));
    const QString place = Model().RowCount() > 14 ? field(14) : field(5);
    const QString country = Model().RowCount() > 15 ? field(15) : field(6);
    lines << TrimRightSpaces(place + u" "_s + country);
    if (!IsBlank(field(7))) {
        lines << field(7);
    }
    return lines;
}

void TVltMut::InitMenu()
{
    if (Venster && Venster->Klembord1) {
        // Looking for command 4 first keeps the entry from being added twice when the menu is set
        // up again.
        bool present = false;
        for (QAction *item : Venster->Klembord1->actions()) {
            present = present || item->data().toInt() == 4;
        }
        if (!present) {
            QAction *item = Venster->Klembord1->addAction(u"NAW naar Klembord"_s);
            item->setData(4);
        }
    }
    TAlgMut::InitMenu();
}

bool TVltMut::ClipboardCommand(int command, bool execute)
{
    if (command != 4) {
        return TAlgMut::ClipboardCommand(command, execute);
    }
    // With execute false this only tells whether there is anything to copy, and the clipboard is
    // left alone.
    const QStringList lines = AddressLines();
    if (execute && !lines.isEmpty()) {
        QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
    }
    return !lines.isEmpty();
}
