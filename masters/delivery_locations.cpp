/*
 * Reads, numbers, adds, saves and cleans up AFLOC records. Relation and location are brought into
 * stored form before a search, and the fields of the record found are compared again, since a
 * search alone does not prove a match. Both ways of adding a location take the number from
 * TakeDeliveryLocationNumber and write through SaveListByKey. Loading and saving the rows belong
 * together: the numbers returned by the load must go unchanged into the save, which uses them to
 * find the locations that have been dropped.
 */
#include "masters/delivery_locations.h"

#include "core/general/text_functions.h"
#include "core/message_logger.h"
#include "core/general/file_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "masters/fixed_locations.h"
#include "masters/relation.h"
#include "masters/table_use_p.h"
#include "platform/dbase/dbase_error.h"

#include <array>
#include <set>

using masters_internal::KeyValueFor;
using masters_internal::PaddedField;
using masters_internal::TrimBoth;
using masters_internal::TTableUse;

namespace {

// The highest field number handled here. Uses of it are capped with the table's own field count,
// so a table with fewer fields is not read or written past its end.
constexpr int kLocationFieldCount = 13;

// On true the table stands on the record found, and callers read or blank that current record.
// Index 1 stays selected afterwards; this function does not put the earlier one back.
bool Locate(TDbfTb &table, const QString &relation, const QString &location)
{
    const QString r = KeyValueFor(table, 1, relation);
    const QString l = KeyValueFor(table, 2, location);
    if (r.isEmpty() || l.isEmpty()) {
        return false;
    }
    table.SetIndexNr(1);
    const std::array<QString, 2> values{r, l};
    return table.FindKeyValues(values) && table.GetFieldPadded(1) == r && table.GetFieldPadded(2) == l;
}

// The single-field readers all come through here. A blank key part returns before a table is used.
// An empty result means that no location was found, whereas a blank field of an existing location
// comes back as blanks.
QString DeliveryLocationsField(TDbfTb *table, const QString &relation, const QString &location, int field)
{
    if (IsBlank(relation) || IsBlank(location)) {
        return QString();
    }
    TTableUse use(nullptr, table, TableIdAFLOC);
    if (!use || !Locate(*use.Table(), relation, location)) {
        return QString();
    }
    return PaddedField(*use.Table(), field);
}

// The relation's highest location number (0 when it has none).
int HighestLocationNumber(TDbfTb &table, const QString &relation)
{
    const QString r = KeyValueFor(table, 1, relation);
    if (r.isEmpty()) {
        return 0;
    }
    table.SetIndexNr(1);
    const std::array<QString, 1> values{r};
    table.FindKeyValues(values);
    int highest = 0;
    // The search result is not tested, because a miss ends the loop at once and leaves 0. Within
    // index 1 a relation's records follow one another, so the first other relation ends the walk.
    // Numbers are compared by value: of 9 and 10, 10 is the highest.
    for (; !table.Eof() && table.GetFieldPadded(1) == r; table.Next()) {
        highest = std::max(highest, int(RoundToInteger(TextToFloat(TrimBoth(table.GetFieldPadded(2))))));
    }
    return highest;
}

} // namespace

QString GetDeliveryLocationCode(TDbfTb *t, const QString &r, const QString &l) { return DeliveryLocationsField(t, r, l, 3); }
QString GetDeliveryLocationDescription(TDbfTb *t, const QString &r, const QString &l) { return DeliveryLocationsField(t, r, l, 4); }
QString GetDeliveryLocationEan(TDbfTb *t, const QString &r, const QString &l) { return DeliveryLocationsField(t, r, l, 5); }
QString GetDeliveryLocationAddress(TDbfTb *t, const QString &r, const QString &l) { return DeliveryLocationsField(t, r, l, 6); }
QString GetDeliveryLocationPostcode(TDbfTb *t, const QString &r, const QString &l) { return DeliveryLocationsField(t, r, l, 7); }
QString GetDeliveryLocationCity(TDbfTb *t, const QString &r, const QString &l) { return DeliveryLocationsField(t, r, l, 8); }
QString GetDeliveryLocationAuctionCentre(TDbfTb *t, const QString &r, const QString &l) { return DeliveryLocationsField(t, r, l, 10); }
QString GetDeliveryLocationCountry(TDbfTb *t, const QString &r, const QString &l) { return DeliveryLocationsField(t, r, l, 11); }
bool IsAgpPlusLocation(TDbfTb *t, const QString &r, const QString &l)
{
    // A location that does not exist gives an empty text and therefore false.
    return DeliveryLocationsField(t, r, l, 12).startsWith(QLatin1Char('J'));
}
QString GetDeliveryLocationField13(TDbfTb *t, const QString &r, const QString &l) { return DeliveryLocationsField(t, r, l, 13); }

QString GetStandardDeliveryLocation(TDbfTb *table, const QString &relation)
{
    if (IsBlank(relation)) {
        return QString();
    }
    TTableUse use(nullptr, table, TableIdAFLOC);
    // The standard mark is searched through index 3; a table without that index gives an empty
    // answer.
    if (!use || use->IndexCount() < 3) {
        return QString();
    }
    TDbfTb &t = *use.Table();
    t.SetIndexNr(3);
    const QString r = KeyValueFor(t, 1, relation);
    if (r.isEmpty()) {
        return QString();
    }
    const std::array<QString, 2> values{r, QStringLiteral("S")};
    if (t.FindKeyValues(values) && t.GetFieldPadded(1) == r && t.GetFieldPadded(9) == QLatin1String("S")) {
        return t.GetFieldPadded(2);
    }
    return QString();
}

QString TakeDeliveryLocationNumber(QObject *owner, TDbfTb &table, const QString &relation)
{
    const int width = table.FieldSize(2);
    // The relation is right-aligned in six positions, so relation 123 has the counter name "AFLOC
    // 123". Another padding would start a separate counter.
    const QString counter = QStringLiteral("AFLOC") + PadLeft(TrimBoth(relation), 6, QLatin1Char(' '));
    int number = HighestLocationNumber(table, relation) + 1;
    const QString fromCounter =
        NextSequenceNumber(owner, counter, PadLeft(QStringLiteral("1"), std::uint16_t(width), QLatin1Char(' ')), 1);
    // The larger of the two candidates wins. With 7 as highest number in the table and 12 from the
    // counter the result is 12; with 20 in the table and 12 from the counter it is 21.
    number = std::max<int>(number, int(RoundToInteger(TextToFloat(TrimBoth(fromCounter)))));
    // Written back explicitly so that the counter also passes numbers it did not give out itself:
    // after 21 it is set to 22.
    SetSequenceNumber(owner, counter, QString::number(number + 1));
    return PadLeft(QString::number(number), std::uint16_t(width), QLatin1Char(' '));
}

QString FindOrAddDeliveryLocationByEan(QObject *owner, TDbfTb *table, const QString &relation, const QString &ean,
                                       const QString &auctionCentre, const QString &agpPlus)
{
    if (IsBlank(relation) || IsBlank(ean)) {
        return QString();
    }
    TTableUse use(owner, table, TableIdAFLOC);
    if (!use || use->IndexCount() < 2) {
        return QString();
    }
    TDbfTb &t = *use.Table();
    const QString r = KeyValueFor(t, 1, relation);
    if (r.isEmpty()) {
        return QString();
    }
    // Searched as it is stored, so a 12-digit code finds the location made
    // for it the first time.
    const QString code = PadLeft(TrimBoth(ean), std::uint16_t(t.FieldSize(5)), QLatin1Char('0'));
    t.SetIndexNr(2);
    const std::array<QString, 2> values{r, code};
    if (t.FindKeyValues(values) && t.GetFieldPadded(1) == r && t.GetFieldPadded(5) == code) {
        return t.GetFieldPadded(2);
    }
    // Taken only after the search has missed, so finding an existing location leaves the counter
    // alone.
    const QString number = TakeDeliveryLocationNumber(owner, t, r);
    TStrList list;
    list.Put(1, r);
    list.Put(2, number);
    QString fixedNumber;
    QString description;
    if (FindFixedLocationByEan(nullptr, code, fixedNumber, description)) {
        list.Put(3, fixedNumber);
        list.Put(4, description);
    } else {
        list.Put(3, RepeatChar(QLatin1Char('*'), t.FieldSize(3)));
    }
    list.Put(5, code);
    list.Put(10, auctionCentre);
    list.Put(12, agpPlus);
    list.Put(13, QString());
    // The EAN search left index 2 selected, while the save below finds its record by fields 1 and
    // 2, the key of index 1.
    t.SetIndexNr(1);
    t.SaveListByKey(list, std::min(kLocationFieldCount, t.FieldCount()), TKeyFields{2, 1, 2});
    return number;
}

int ClearDeliveryLocationPlaceholders(QObject *owner, const std::function<void(int, int)> &progress)
{
    static const std::pair<int, const char *> kPlaceholders[] = {
        {4, "<<Onbekende Afleverlocatie>>"},
        {6, "<<Onbekend Adres>>"},
        {7, "<<Onbekende Postcode>>"},
        {8, "<<Onbekende Plaats>>"},
    };
    TTableUse use(owner, nullptr, TableIdAFLOC);
    if (!use) {
        return 0;
    }
    TDbfTb &t = *use.Table();
    const int total = int(t.Engine().RecordCount());
    int done = 0;
    int changed = 0;
    // The fields emptied in this loop, 4, 6, 7 and 8, are not part of an index key of this table,
    // so a posted record keeps its place and the walk neither skips nor repeats records.
    for (t.First(); !t.Eof(); t.Next()) {
        ++done;
        if (progress) {
            progress(done, total);
        }
        // Such a record has been counted for the progress but is not edited.
        if (IsBlank(t.GetFieldPadded(1))) {
            continue;
        }
        // Matching fields are collected first, so a record without placeholders is never put into
        // edit mode.
        std::vector<int> fields;
        for (const auto &[field, text] : kPlaceholders) {
            // A narrow field holds the placeholder cut to its width.
            if (field <= t.FieldCount() &&
                TrimBoth(t.GetFieldPadded(field)) == QString::fromLatin1(text).left(t.FieldSize(field))) {
                fields.push_back(field);
            }
        }
        if (fields.empty()) {
            continue;
        }
        try {
            t.EditWithRetry(2000);
            for (int field : fields) {
                t.SetFieldText(field, QString());
            }
            t.Post();
            // Counted after Post, so a record whose write failed is left out of the result.
            ++changed;
        } catch (const plonix::dbase::DbaseError &error) {
            // Ends the pending edit before the loop moves to the next record; one failure does not
            // stop the others.
            t.Cancel();
            WriteLogLine(QStringLiteral("Afleverlocatie ") + TrimBoth(t.GetFieldPadded(1)) + QLatin1Char('/') +
                         TrimBoth(t.GetFieldPadded(2)) + QStringLiteral(" niet bijgewerkt: ") +
                         QString::fromStdString(error.what()));
        }
    }
    return changed;
}

bool LoadDeliveryLocationRows(TDbfTb &table, const QString &relation, TDeliveryLocationRows &rows,
                              QStringList &loadedNumbers)
{
    // Both results are cleared before anything can fail, so false leaves them empty and no rows of
    // an earlier relation remain.
    rows.rows.clear();
    loadedNumbers.clear();
    const QString r = KeyValueFor(table, 1, relation);
    if (r.isEmpty()) {
        return false;
    }
    TIndexScope scope(table, 1);
    const std::array<QString, 1> values{r};
    // A relation without locations is not a failure: the loop then ends at once and the answer is
    // true with no rows.
    table.FindKeyValues(values);
    for (; !table.Eof() && table.GetFieldPadded(1) == r; table.Next()) {
        TStrList row;
        for (int f = 1; f <= std::min(kLocationFieldCount, table.FieldCount()); ++f) {
            row.Put(f, table.GetFieldPadded(f));
        }
        // Kept in the padded form of the field, because the save compares these texts with the
        // numbers it has written.
        loadedNumbers.append(table.GetFieldPadded(2));
        rows.rows.push_back(row);
    }
    return true;
}

bool SaveDeliveryLocationRows(QObject *owner, TDbfTb &table, const QString &relation, TDeliveryLocationRows &rows,
                              const QStringList &loadedNumbers, QString *failure)
{
    const QString r = KeyValueFor(table, 1, relation);
    if (r.isEmpty()) {
        return false;
    }
    try {
        TIndexScope scope(table, 1);
        std::set<QString> written;
        bool standardKept = false;
        const int count = std::min(kLocationFieldCount, table.FieldCount());
        for (TStrList &row : rows.rows) {
            // A skipped row does not enter written either, so clearing the description of a loaded
            // location leads to its record being blanked below.
            if (IsBlank(row.Get(4))) {
                continue;
            }
            row.Put(1, r);
            if (IsBlank(row.Get(2))) {
                // The new number goes into the caller's row, so saving the same rows again updates
                // this record instead of adding another. Each row is saved before the next number
                // is taken, which lets the search for the highest number see it.
                row.Put(2, TakeDeliveryLocationNumber(owner, table, r));
            } else {
                // Brought to the same form as loadedNumbers; in a field of width 3, "7" becomes
                // two blanks and 7. Without this a location just saved would seem dropped and be
                // blanked.
                row.Put(2, PadLeft(TrimBoth(row.Get(2)), std::uint16_t(table.FieldSize(2)), QLatin1Char(' ')));
            }
            if (!IsBlank(row.Get(9))) {
                // If the second and fourth rows are both marked, the second gets "S" and the mark
                // of the fourth is emptied. Unmarked rows are left as they are.
                row.Put(9, standardKept ? QString() : QStringLiteral("S"));
                standardKept = true;
            }
            table.SetIndexNr(1);
            table.SaveListByKey(row, count, TKeyFields{2, 1, 2});
            written.insert(row.Get(2));
        }
        // Runs after the rows have been written, so a failed row ends the save before a record is
        // blanked. A row renumbered from 3 to 5 leaves 3 out of written, and the old record is
        // blanked. A number that is no longer in the table is passed over.
        for (const QString &number : loadedNumbers) {
            if (written.count(number) == 0 && Locate(table, r, number)) {
                table.BlankRecord(table.FieldCount());
            }
        }
    } catch (const std::exception &error) {
        // Cancel drops only the edit in progress, and only while the table is open. Rows saved
        // before the failure are not undone here.
        if (table.Active()) {
            table.Cancel();
        }
        if (failure != nullptr) {
            *failure = QString::fromStdString(error.what());
        }
        return false;
    }
    return true;
}
