#include "reports/analysis/sales_archive.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "masters/relation_cleanup.h"

#include <array>
#include <map>

namespace arf = archive_fields;

namespace {

// The fields that make two sales one archive record, beside the company,
// buyer, auction date and auction centre that the search goes by.
constexpr std::array<int, 20> kComparedFields = {18, 7, 20, 5, 8, 12, 17, 21, 13, 14,
                                                 15, 16, 23, 24, 25, 26, 27, 28, 29, 30};
// The fields a caller gives.
constexpr std::array<int, 24> kGivenFields = {3,  4,  5,  6,  7,  8,  12, 13, 14, 15, 16, 17,
                                              18, 19, 20, 21, 23, 24, 25, 26, 27, 28, 29, 30};

QString SalesArchivePadded(const TDbfTb &table, int field, const QString &text)
{
    return PadRight(text, std::uint16_t(table.FieldWidth(field)), QLatin1Char(' '));
}

QString Given(const QStringList &values, int field)
{
    return field - 1 < values.size() ? values.at(field - 1) : QString();
}

// The record that the sale adds to: the first of the company's records with
// the same buyer, auction date and auction centre whose other compared
// fields are equal too. The table stands on it when true.
bool FindMatchingRecord(TDbfTb &table, const QString &company, const QStringList &values)
{
    const QString buyer = SalesArchivePadded(table, arf::kBuyer, Given(values, arf::kBuyer));
    const QString date = SalesArchivePadded(table, arf::kAuctionDate, Given(values, arf::kAuctionDate));
    const QString centre = SalesArchivePadded(table, arf::kAuctionCentre, Given(values, arf::kAuctionCentre));
    auto sameGroup = [&] {
        return table.GetFieldPadded(arf::kCompany) == company && table.GetFieldPadded(arf::kBuyer) == buyer &&
               table.GetFieldPadded(arf::kAuctionDate) == date && table.GetFieldPadded(arf::kAuctionCentre) == centre;
    };
    auto sameSale = [&] {
        for (int field : kComparedFields) {
            if (table.GetFieldPadded(field) != SalesArchivePadded(table, field, Given(values, field))) {
                return false;
            }
        }
        return true;
    };
    const int order =
        IndexNumberWithLeadingFields(table, {arf::kCompany, arf::kBuyer, arf::kAuctionDate, arf::kAuctionCentre});
    if (order > 0) {
        table.SetIndexNr(order);
        const std::array<QString, 4> key{company, buyer, date, centre};
        table.FindKeyValues(key);
        for (; !table.Eof() && sameGroup(); table.Next()) {
            if (sameSale()) {
                return true;
            }
        }
        return false;
    }
    // An archive of an installation without that order: every record is
    // looked at.
    table.SetIndexNr(0);
    for (table.First(); !table.Eof(); table.Next()) {
        if (sameGroup() && sameSale()) {
            return true;
        }
    }
    return false;
}

// The next number of the counter "ARCHIEF" that no record of the company
// holds. The counter starts again at 1 when it outgrows the field, so a
// number taken may already be in use; such numbers are passed over. Empty
// when the counter cannot be had or every number is in use.
QString FreeRecordNumber(TDbfTb &table, const QString &company)
{
    const int width = table.FieldWidth(arf::kNumber);
    const int byKey = IndexNumberWithLeadingFields(table, {arf::kCompany, arf::kNumber});
    const QString lowest = PadLeft(QStringLiteral("1"), std::uint16_t(width), QLatin1Char(' '));
    // No more numbers can be in use than the table has records.
    const std::int64_t tries = std::int64_t(table.Engine().RecordCount()) + 1;
    for (std::int64_t i = 0; i < tries; ++i) {
        const QString number = NextSequenceNumber(nullptr, QStringLiteral("ARCHIEF"), lowest, 2);
        if (number.isEmpty() || number.size() > width) {
            return QString();
        }
        bool used = false;
        if (byKey > 0) {
            table.SetIndexNr(byKey);
            const std::array<QString, 2> key{company, number};
            used = table.FindKeyValues(key) && !table.Eof() && table.GetFieldPadded(arf::kCompany) == company &&
                   table.GetFieldPadded(arf::kNumber) == number;
        } else {
            table.SetIndexNr(0);
            for (table.First(); !table.Eof() && !used; table.Next()) {
                used = table.GetFieldPadded(arf::kCompany) == company && table.GetFieldPadded(arf::kNumber) == number;
            }
        }
        if (!used) {
            return number;
        }
    }
    return QString();
}

} // namespace

bool AddToSalesArchive(TDbfTb *archive, const QStringList &values, const QString &quantity, const QString &amount)
{
    table_use::TTableUse use(nullptr, archive, TableIdARCHIEF);
    if (!use) {
        return false;
    }
    TDbfTb &table = *use.Table();
    const QString company = SalesArchivePadded(table, arf::kCompany, TrimRightSpaces(CurrentCompanyNumber));
    if (FindMatchingRecord(table, company, values)) {
        // Quantity and amount change in one edit, so that they never stand
        // out of step. The sums are read once the record is held: what
        // another workstation posted while this one waited is in them.
        table.EditWithRetry(3000);
        const double pieces = table.GetFieldNumber(arf::kQuantity) + TextToFloat(quantity);
        const double sum = table.GetFieldNumber(arf::kAmount) + TextToFloat(amount);
        table.SetFieldText(arf::kQuantity, FormatFixed(pieces, table.FieldWidth(arf::kQuantity), 0));
        table.SetFieldText(arf::kAmount, FormatFixed(sum, table.FieldWidth(arf::kAmount), 2));
        table.Post();
        return true;
    }
    const QString number = FreeRecordNumber(table, company);
    if (number.isEmpty()) {
        return false;
    }
    TStrList record;
    for (int field = 0; field <= arf::kFieldCount; ++field) {
        record.Add(QString());
    }
    record.Put(arf::kCompany, company);
    record.Put(arf::kNumber, number);
    for (int field : kGivenFields) {
        record.Put(field, Given(values, field));
    }
    record.Put(arf::kQuantity, FormatFixed(TextToFloat(quantity), table.FieldWidth(arf::kQuantity), 0));
    record.Put(arf::kAmount, FormatFixed(TextToFloat(amount), table.FieldWidth(arf::kAmount), 2));
    // A blanked record is reused before the file grows; the number is new,
    // so no stored sale is written over.
    const int byKey = IndexNumberWithLeadingFields(table, {arf::kCompany, arf::kNumber});
    table.SetIndexNr(byKey);
    table.WriteListToFreeRecord(record, arf::kFieldCount, TKeyFields{2, arf::kCompany, arf::kNumber});
    return true;
}

bool CollectArchiveRelations(TDbfTb *archive, QStringList &relations)
{
    table_use::TTableUse use(nullptr, archive, TableIdARCHIEF);
    if (!use) {
        return false;
    }
    TDbfTb &table = *use.Table();
    for (int field : RelationFieldsOf(QStringLiteral("ARCHIEF"))) {
        if (field > table.FieldCount()) {
            continue;
        }
        CollectRelationField(table, field, [&](const QString &number) {
            if (!relations.contains(number)) {
                relations.append(number);
            }
        });
    }
    return true;
}

bool ReplaceArchiveRelations(TDbfTb *archive, const QStringList &oldNumbers, const QStringList &newNumbers)
{
    if (oldNumbers.size() != newNumbers.size()) {
        return false;
    }
    table_use::TTableUse use(nullptr, archive, TableIdARCHIEF);
    if (!use) {
        return false;
    }
    std::map<QString, QString> renumber;
    for (qsizetype i = 0; i < oldNumbers.size(); ++i) {
        if (!IsBlank(oldNumbers.at(i))) {
            renumber.emplace(RelationNumberForm(oldNumbers.at(i)), newNumbers.at(i));
        }
    }
    TDbfTb &table = *use.Table();
    for (int field : RelationFieldsOf(QStringLiteral("ARCHIEF"))) {
        if (field <= table.FieldCount()) {
            ReplaceRelationField(table, field, renumber);
        }
    }
    return true;
}
