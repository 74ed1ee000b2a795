/*
 * Keeps a company's filter records in step with an edited list of rows. Loading takes the
 * company's lock and then reads; saving reuses records by company and sequence number, appends
 * what is lacking and blanks the surplus. Saving and deleting do not take that lock themselves, so
 * they rely on the caller still holding it from the load.
 */
#include "apps/zunocomm/message_filters.h"

#include "apps/zunocomm/zunocomm_tables.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"

#include <exception>

namespace zunocomm {

namespace {

// A row with only a sound is stored, although TFilterRow::Active does not count it as a filter. A
// type, folder or extension alone does not keep a row.
bool StoresSomething(const TFilterRow &row)
{
    return !row.sender.trimmed().isEmpty() || !row.subject.trimmed().isEmpty() ||
           !row.contentType.trimmed().isEmpty() || !row.sound.trimmed().isEmpty();
}

TDbfTb *OpenFilters(TDbList &list)
{
    if (!OpenDbfTbls(nullptr, {TTableSpec(int(kTableBERFLTR))}, false, list))
        return nullptr;
    TDbfTb *table = list.GetTable(kTableBERFLTR);
    table->SetIndexNr(1);
    return table;
}

// The company's records, in key order, as record numbers.
std::vector<std::uint32_t> RecordsOf(TDbfTb &table, const QString &company)
{
    std::vector<std::uint32_t> records;
    const QString keys[] = {company};
    // The result can be ignored: the loop tests the company itself and stops at once on another
    // one. The walk is complete before a caller blanks anything, so a changed key cannot disturb
    // it.
    table.FindKeyFields(keys, TKeyFields{1, kBerfltrCompany});
    for (; !table.Eof() && table.GetFieldText(kBerfltrCompany).trimmed() == company; table.Next())
        records.push_back(table.RecNo());
    return records;
}

}  // namespace

QString FilterLockItem(const QString &company)
{
    return QStringLiteral("BERFLTR:") + company.trimmed();
}

bool LoadMessageFilterRows(int windowId, const QString &company, std::vector<TFilterRow> &rows)
{
    rows.clear();
    // The previous company's lock goes first, even when the new one is then refused.
    LockTableItem(windowId, QStringLiteral("BERFLTR:"), kLockReleasePrefix, false);
    if (!LockWorkstationItem(windowId, FilterLockItem(company), kLockAcquire, true))
        return false;
    rows = LoadFilterRows(company);
    return true;
}

bool SaveMessageFilterRows(const QString &company, const std::vector<TFilterRow> &rows)
{
    const QString key = company.trimmed();
    TDbList list;
    TDbfTb *table = key.isEmpty() ? nullptr : OpenFilters(list);
    if (!table)
        return false;
    try {
        const int width = table->FieldWidth(kBerfltrSequence);
        int counter = 0;
        for (const TFilterRow &row : rows) {
            if (!StoresSomething(row))
                continue;
            ++counter;
            // Padding on the left makes text order follow number order: at width 3, "  2" sorts
            // before " 10".
            const QString number = QString::number(counter).rightJustified(width, QLatin1Char(' '));
            const QString keys[] = {key, number};
            const bool found = table->FindKeyFields(keys, TKeyFields{2, kBerfltrCompany, kBerfltrSequence}) &&
                               table->GetFieldText(kBerfltrCompany).trimmed() == key &&
                               table->GetFieldText(kBerfltrSequence).trimmed() == QString::number(counter);
            if (found)
                table->EditWithRetry(10000);
            else
                table->Append();
            const QString values[] = {key,         number,     row.sender, row.subject, row.contentType,
                                      row.sound,   row.type,   row.folder, row.extension};
            // Fields count from 1 and the array from 0, so values must stay in the table's field
            // order.
            for (int field = 1; field <= 9 && field <= table->FieldCount(); ++field)
                table->SetFieldText(field, values[field - 1]);
            table->Post();
        }
        // The rows the grid no longer has.
        for (const std::uint32_t record : RecordsOf(*table, key)) {
            table->Engine().GoTo(record);
            // With five records stored and three rows kept, 4 and 5 are blanked. An empty list
            // leaves counter at 0, so every numbered record goes.
            if (table->GetFieldText(kBerfltrSequence).trimmed().toInt() > counter)
                table->BlankRecord();
        }
    } catch (const std::exception &) {
        // Only the pending record is cancelled; rows posted earlier in the loop stay.
        if (table->Active())
            table->Cancel();
        return false;
    }
    return true;
}

bool DeleteMessageFilterRows(const QString &company)
{
    const QString key = company.trimmed();
    TDbList list;
    TDbfTb *table = key.isEmpty() ? nullptr : OpenFilters(list);
    if (!table)
        return false;
    try {
        for (const std::uint32_t record : RecordsOf(*table, key)) {
            table->Engine().GoTo(record);
            table->BlankRecord();
        }
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

QString CheckSoundCell(const QString &text, bool &valid)
{
    // " ja" becomes "J"; "x" gives an empty text with valid false.
    const QString first = text.trimmed().left(1).toUpper();
    valid = first.isEmpty() || first == QLatin1String("J") || first == QLatin1String("N");
    return valid ? first : QString();
}

}  // namespace zunocomm
