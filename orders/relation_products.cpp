/*
 * Finds a relation's record of a product in RELPROD by the two-part key relation + product. Both
 * routines bring the key texts to the stored form first, because the key check compares whole
 * padded fields. One walks on through records with the same key until packaging and units fit as
 * well; the other takes the first record and copies it field by field.
 */
#include "orders/relation_products.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"

using table_use::PaddedField;
using table_use::TrimBoth;
using table_use::TTableUse;
namespace rf = relation_product_fields;

namespace {

const TKeyFields kRelationProductKey { 2, rf::kRelation, rf::kProduct };

// Numbers are stored right-aligned in the field's width.
QString NumberIn(const TDbfTb &table, int field, const QString &text)
{
    // In a field 6 wide, "123" becomes three blanks and "123"; unpadded it would fail the exact
    // comparison in OnKey.
    return PadLeft(TrimBoth(text), std::uint16_t(table.FieldSize(field)), QLatin1Char(' '));
}

bool OnKey(const TDbfTb &table, const QString &relation, const QString &product)
{
    return !table.Eof() && PaddedField(table, rf::kRelation) == relation
        && PaddedField(table, rf::kProduct) == product;
}

// The compared form of a stored packaging or units value.
QString Compared(const QString &stored)
{
    const QString trimmed = TrimBoth(stored);
    // A caller that passes "ZZZ" therefore finds the record with a blank value, while passing a
    // blank skips the comparison altogether.
    return trimmed.isEmpty() ? QStringLiteral("ZZZ") : trimmed;
}

TStrList ReadRecord(const TDbfTb &table)
{
    TStrList record;
    // Putting the last item first gives the record item 14 even when the table has fewer fields
    // than that.
    record.Put(rf::kFieldCount, QString());
    for (int n = 1; n <= rf::kFieldCount && n <= table.FieldCount(); ++n) {
        record.Put(n, PaddedField(table, n));
    }
    return record;
}

} // namespace

bool LookupRelationProduct(
    TDbfTb *table, const QString &relation, const QString &product, TRelationProductMatch &match)
{
    const QString packaging = TrimBoth(match.packaging);
    const QString units = TrimBoth(match.units);
    // A blank number would be padded to an all-blank key and could land on a record with blank key
    // fields.
    if (IsBlank(relation) || IsBlank(product)) {
        return false;
    }
    TTableUse use(nullptr, table, TableIdRELPROD);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    const QString key[2]
        = { NumberIn(t, rf::kRelation, relation), NumberIn(t, rf::kProduct, product) };
    // The result is not needed: OnKey in the loop condition decides whether the table stands on a
    // wanted record, and ends the walk at the first other key.
    t.FindKeyFields(key, kRelationProductKey);
    for (; OnKey(t, key[0], key[1]); t.Next()) {
        match.price = PaddedField(t, rf::kPrice);
        match.remark1 = PaddedField(t, rf::kRemark1);
        match.remark2 = PaddedField(t, rf::kRemark2);
        match.remark3 = PaddedField(t, rf::kRemark3);
        match.code1 = PaddedField(t, rf::kCode1);
        match.code2 = PaddedField(t, rf::kCode2);
        // Texts are compared, not numbers: stored " 10" fits "10", but "010" does not.
        const bool packagingMatches
            = packaging.isEmpty() || Compared(PaddedField(t, rf::kPackaging)) == packaging;
        const bool unitsMatch = units.isEmpty() || Compared(PaddedField(t, rf::kUnits)) == units;
        if (packagingMatches && unitsMatch) {
            match.packaging = PaddedField(t, rf::kPackaging);
            match.units = PaddedField(t, rf::kUnits);
            return true;
        }
    }
    return false;
}

bool ReadRelationProduct(
    TDbfTb *table, const QString &relation, const QString &product, TStrList &record)
{
    record.Clear();
    if (IsBlank(relation) || IsBlank(product)) {
        return false;
    }
    TTableUse use(nullptr, table, TableIdRELPROD);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    const QString key[2]
        = { NumberIn(t, rf::kRelation, relation), NumberIn(t, rf::kProduct, product) };
    if (!t.FindKeyFields(key, kRelationProductKey) || !OnKey(t, key[0], key[1])) {
        return false;
    }
    record = ReadRecord(t);
    return true;
}
