/*
 * Answers questions about transport means, carrier relations and choice-list codes from their
 * tables. The two transport-means functions share one search, which brings the code into stored
 * form and then checks the record it finds. They work on the caller's table when one is given; the
 * choice list is opened for each call. An unknown code or a table that cannot be opened gives an
 * empty or false answer, without a message.
 */
#include "logistics/transport_means.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "masters/relation.h"

using table_use::TTableUse;

namespace {

namespace tmf = transport_means_fields;

// Leaves the table on the record found, so the caller can read its other fields. A code without a
// usable key value counts as unknown.
bool FindMeans(TDbfTb &table, const QString &code)
{
    const QString key = table_use::KeyValueFor(table, tmf::kCode, code);
    if (key.isEmpty()) {
        return false;
    }
    const QString values[1] = { key };
    return table.FindKeyValues(values) && table.GetFieldPadded(tmf::kCode) == key;
}

} // namespace

QString GetTransportMeansCapacity(TDbfTb *table, const QString &code)
{
    TTableUse use(nullptr, table, TableIdTRNSPM);
    if (!use || !FindMeans(*use.Table(), code)) {
        return QString();
    }
    return use->GetFieldPadded(tmf::kCapacity);
}

bool TransportMeansExists(TDbfTb *table, const QString &code)
{
    TTableUse use(nullptr, table, TableIdTRNSPM);
    return use && FindMeans(*use.Table(), code);
}

bool IsCarrierRelation(TDbfTb *relations, const QString &relationNumber)
{
    return GetRelationField(relations, relationNumber, 33).trimmed() == QLatin1String("J");
}

bool FindChoiceCode(const QString &list, const QString &code, QString &description)
{
    description.clear();
    if (IsBlank(code)) {
        return false;
    }
    TTableUse use(nullptr, nullptr, TableIdKEUZE);
    if (!use) {
        return false;
    }
    TDbfTb &choices = *use.Table();
    // Fills a short list name with spaces and cuts a long one to the width of field 1.
    const QString listKey = PadRight(list, std::uint16_t(choices.FieldSize(1)), QLatin1Char(' ')).left(choices.FieldSize(1));
    const QString codeKey = table_use::KeyValueFor(choices, 2, code);
    if (codeKey.isEmpty()) {
        return false;
    }
    const QString key[2] = { listKey, codeKey };
    if (!choices.FindKeyFields(key, TKeyFields { 2, 1, 2 }) || choices.GetFieldPadded(1) != listKey
        || choices.GetFieldPadded(2) != codeKey) {
        return false;
    }
    description = TrimRightSpaces(choices.GetFieldPadded(3));
    return true;
}
