/*
 * Applies the rules for relation records and maintains the records that hang on a relation number.
 * The functions that touch tables open them through TTableUse for the length of the call, turn the
 * number into its stored form and search on that. A search result counts when the field read back
 * equals the key, which is why that comparison recurs after the searches. Storing mail codes
 * blanks the relation's old records before it adds the new ones. The address and map functions
 * work on text alone.
 */
#include "masters/relation_window_rules.h"

#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "masters/relation.h"
#include "masters/table_use_p.h"

#include <QUrl>

using namespace Qt::StringLiterals;

using masters_internal::KeyValueFor;
using masters_internal::TTableUse;

namespace {

// Leading blanks stay; tabs and other white space at the end go as well as blanks.
QString TrimRight(const QString &text)
{
    int n = int(text.size());
    while (n > 0 && text.at(n - 1).isSpace()) {
        --n;
    }
    return text.left(n);
}

// The relation number as stored in field 1 of the table.
QString StoredRelation(const TDbfTb &table, const QString &relationNumber)
{
    // In a field six wide "42" becomes four blanks and "42". A number longer than the field is not
    // cut, so it stays longer than a stored value.
    return relationNumber.trimmed().rightJustified(table.FieldSize(1), QLatin1Char(' '));
}

void BlankRelationRecords(int tableId, const QString &relationNumber)
{
    TTableUse use(nullptr, nullptr, tableId);
    if (!use) {
        return;
    }
    TDbfTb &t = *use.Table();
    const QString key[1] = { StoredRelation(t, relationNumber) };
    // The first number in TKeyFields is the count of key fields, followed by the fields
    // themselves: here one field, field 1.
    t.BlankRecordsWithKey(key, TKeyFields { 1, 1 });
}

} // namespace

void ApplyRelationWriteRules(TStrList &fields)
{
    // Field 61 is tested as well, so a login that was emptied after an export still sets the
    // switch. Nothing here sets field 60 back.
    if (!fields.Get(57).trimmed().isEmpty() || !fields.Get(61).trimmed().isEmpty()) {
        fields.Put(60, u"J"_s);
    }
    if (!fields.Get(49).trimmed().isEmpty()) {
        // An unknown country number yields an empty name, so field 7 is then cleared and does not
        // keep the name of an earlier country.
        fields.Put(7, CountryName(fields.Get(49)));
    }
}

QString CountryName(const QString &countryNumber)
{
    TTableUse use(nullptr, nullptr, TableIdLAND);
    if (!use || countryNumber.trimmed().isEmpty()) {
        return QString();
    }
    TDbfTb &t = *use.Table();
    // Country numbers are stored right-aligned.
    const QString key[1] = { countryNumber.trimmed().rightJustified(t.FieldSize(1), QLatin1Char(' ')) };
    // The field is compared again after the search, so a record with another number cannot supply
    // the name.
    if (!t.FindKeyFields(key, TKeyFields { 1, 1 }) || t.GetFieldPadded(1) != key[0]) {
        return QString();
    }
    return TrimRight(t.GetFieldPadded(4));
}

bool IsIbsLoginUnique(TDbfTb *table, const QString &relationNumber, const QString &loginName)
{
    if (loginName.trimmed().isEmpty()) {
        return true;
    }
    TTableUse use(nullptr, table, TableIdRELATIE);
    if (!use) {
        // Without a usable table there is nothing to compare with, and the login counts as unique.
        return true;
    }
    TDbfTb &t = *use.Table();
    const QString login = KeyValueFor(t, relation_fields::kIbsLogin, loginName);
    // A login that has no stored form, such as one too long for the field, cannot equal a stored
    // one.
    if (login.isEmpty()) {
        return true;
    }
    const QString self = StoredRelation(t, relationNumber);
    // Walked on the login index; without it every relation is read.
    const bool indexed = SelectRelationIndex(t, 18);
    if (indexed) {
        const QString key[1] = { login };
        t.FindKeyFields(key, TKeyFields { 1, relation_fields::kIbsLogin });
    } else {
        t.SetIndexNr(0);
        t.First();
    }
    for (; !t.Eof(); t.Next()) {
        const QString stored = t.GetFieldPadded(relation_fields::kIbsLogin);
        // On the login index the first other login ends the run of equal ones; without it the walk
        // has to go on to the end of the table.
        if (stored != login) {
            if (indexed) {
                break;
            }
            continue;
        }
        // The relation's own record is passed over, so saving it again with the same login is
        // accepted. Both sides are in stored form, so the padding of the number makes no
        // difference.
        if (t.GetFieldPadded(1) != self) {
            return false;
        }
    }
    return true;
}

QString RelationAddressText(const QString &name, const QString &address, const QString &postcode,
                            const QString &city, const QString &country)
{
    if (name.trimmed().isEmpty()) {
        return QString();
    }
    QStringList lines { TrimRight(name), TrimRight(address) };
    // Postcode "1234 AB" and city "Aalsmeer" give "1234 AB Aalsmeer"; a blank postcode leaves no
    // leading blank before the city.
    lines.append(postcode.trimmed().isEmpty() ? TrimRight(city) : TrimRight(postcode) + u" "_s + TrimRight(city));
    if (!country.trimmed().isEmpty()) {
        lines.append(TrimRight(country));
    }
    return lines.join(QLatin1Char('\n'));
}

QString RelationMapSearchText(const QString &address, const QString &city, const QString &country)
{
    QStringList parts;
    for (const QString &part : { address, city, country }) {
        if (!part.trimmed().isEmpty()) {
            parts.append(part.trimmed());
        }
    }
    return parts.join(u", "_s);
}

QString RelationMapSearchUrl(const QString &query)
{
    // Encoding keeps characters such as "&" and "#" inside the query value, where they would
    // otherwise end it. The encoded text is plain ASCII, so reading it as Latin-1 loses nothing.
    return u"https://www.openstreetmap.org/search?query="_s + QString::fromLatin1(QUrl::toPercentEncoding(query));
}

QStringList RelationMailCodes(const QString &relationNumber)
{
    QStringList codes;
    TTableUse use(nullptr, nullptr, TableIdRELMCD);
    if (!use || relationNumber.trimmed().isEmpty()) {
        return codes;
    }
    TDbfTb &t = *use.Table();
    const QString relation = StoredRelation(t, relationNumber);
    const QString key[1] = { relation };
    // The result of the search is not needed: the loop condition checks the record it stopped at,
    // and a relation without codes gives an empty list.
    t.FindKeyFields(key, TKeyFields { 1, 1 });
    for (; !t.Eof() && t.GetFieldPadded(1) == relation; t.Next()) {
        codes.append(t.GetFieldPadded(2));
    }
    return codes;
}

void StoreRelationMailCodes(const QString &relationNumber, const QStringList &codes)
{
    if (relationNumber.trimmed().isEmpty()) {
        return;
    }
    BlankRelationRecords(TableIdRELMCD, relationNumber);
    TTableUse use(nullptr, nullptr, TableIdRELMCD);
    TTableUse known(nullptr, nullptr, TableIdMAILCD);
    if (!use || !known) {
        return;
    }
    TDbfTb &t = *use.Table();
    TDbfTb &mailCodes = *known.Table();
    for (const QString &code : codes) {
        // The code is looked up in the stored form of MAILCD field 1. A blank or unknown code is
        // skipped without stopping the rest.
        const QString stored = KeyValueFor(mailCodes, 1, code);
        const QString key[1] = { stored };
        if (stored.isEmpty() || !mailCodes.FindKeyFields(key, TKeyFields { 1, 1 }) || mailCodes.GetFieldPadded(1) != stored) {
            continue;
        }
        TStrList record;
        record.Put(1, StoredRelation(t, relationNumber));
        record.Put(2, stored);
        // Relation and code form the key together, so one relation can hold several codes in
        // records of its own.
        t.SaveListByKey(record, 2, TKeyFields { 2, 1, 2 });
    }
}

void DeleteRelationDependents(const QString &relationNumber)
{
    // A blank number would become an all-blank key, which belongs to no relation, so nothing is
    // emptied for it.
    if (relationNumber.trimmed().isEmpty()) {
        return;
    }
    for (int tableId : { TableIdRELMEMO, TableIdRELMCD, TableIdRLCONT, TableIdAFLOC }) {
        BlankRelationRecords(tableId, relationNumber);
    }
}

QString LoadRelationNotes(const QString &relationNumber)
{
    TTableUse use(nullptr, nullptr, TableIdRELMEMO);
    if (!use || relationNumber.trimmed().isEmpty()) {
        return QString();
    }
    TDbfTb &t = *use.Table();
    const QString key[1] = { StoredRelation(t, relationNumber) };
    if (!t.FindKeyFields(key, TKeyFields { 1, 1 }) || t.GetFieldPadded(1) != key[0]) {
        return QString();
    }
    return t.GetFieldText(2);
}

bool StoreRelationNotes(const QString &relationNumber, const QString &text)
{
    TTableUse use(nullptr, nullptr, TableIdRELMEMO);
    if (!use || relationNumber.trimmed().isEmpty()) {
        return false;
    }
    TDbfTb &t = *use.Table();
    const QString key[1] = { StoredRelation(t, relationNumber) };
    const bool found = t.FindKeyFields(key, TKeyFields { 1, 1 }) && t.GetFieldPadded(1) == key[0];
    // With no record and no text there is nothing to empty, so no record is made and the call
    // counts as done.
    if (!found && text.trimmed().isEmpty()) {
        return true;
    }
    // An existing record is edited even for a blank text, since that is how notes are cleared.
    // Without one the search is repeated in a form that can prepare a new record; when that
    // reports an existing record, it is edited instead.
    if (found) {
        t.EditWithRetry(2000);
    } else if (t.FindOrPrepareRecordFields(key, TKeyFields { 1, 1 })) {
        t.EditWithRetry(2000);
    }
    // A newly prepared record needs its relation number, or the notes could not be found again.
    t.SetFieldText(1, key[0]);
    t.SetFieldText(2, text);
    t.Post();
    return true;
}
