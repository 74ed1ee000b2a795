/*
 * Finds, adds and reads contact persons by seeking in RLCONT on a key and then comparing the
 * record the seek landed on, because a seek may stop at a neighbouring key. Key values must
 * therefore first be brought to the stored width. The work falls into an unlocked search and,
 * where something has to be written, a short write under the relation's lock item. The routines
 * share no state beyond the table, which TTableUse supplies for the length of one call.
 */
#include "masters/relation_contacts.h"

#include "core/app_functions.h"
#include "core/general/text_functions.h"
#include "core/interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_registry.h"
#include "masters/table_use_p.h"

using namespace Qt::StringLiterals;

using masters_internal::PaddedField;
using masters_internal::TTableUse;

namespace {

// In a TKeyFields list the first value is the number of key fields and the rest are their field
// numbers, so this one is two fields: 1 and 2.
const TKeyFields kNumberKey { 2, 1, 2 };
const TKeyFields kEanFirstKey { 1, 12 };
// Goes with index 6, as kVisitKey goes with index 7; the field order here must stay that of the
// index FirstWithSwitch is given.
const TKeyFields kSendKey { 3, 1, 15, 2 };
const TKeyFields kVisitKey { 3, 1, 16, 2 };

// This text is 28 characters long, exactly the width the header gives for the name field. A longer
// text would be cut when stored, and the comparison with wantedName would then miss the contact.
const char kUnknownContact[] = "<<Onbekende Contactpersoon>>";

// Gives text the exact width of the field, so that it can be compared with GetFieldPadded. Only
// trailing blanks are trimmed: in width 6 "   101" stays as it is, but "101" becomes "101   " and
// does not match it, so callers pass relation numbers already right-aligned.
QString RelationContactsFit(const QString &text, int width)
{
    return PadRight(TrimRightSpaces(text), std::uint16_t(width), QLatin1Char(' ')).left(width);
}

QString RelationContactsCut(const QString &text, int width) { return text.left(width); }

QString Comparable(const QString &text) { return text.toUpper().trimmed(); }

// The highest contact number of the relation, 0 when it has none.
int LastContactNumber(TDbfTb &t, const QString &relation)
{
    // Seeks a number of all "z", which sorts after digits and blanks, so the seek lands just past
    // the relation's contacts and one step back gives the highest. With contacts 1 to 3 for
    // relation 101 it lands on the next relation, Prior gives "     3" and the result is 3.
    TIndexScope index(t, 1);
    const QString key[2] = { relation, QString(t.FieldSize(2), QLatin1Char('z')) };
    t.FindKeyFields(key, kNumberKey);
    if (t.Eof() || t.GetFieldPadded(1) != relation) {
        // At the end of the table there is no record to step back from, so the last record is the
        // candidate.
        if (t.Eof()) {
            t.Last();
        } else {
            t.Prior();
        }
    }
    // The step back may have reached an earlier relation or the start of the table; both mean that
    // this relation has no contacts yet.
    if (t.Bof() || t.IsEmpty() || t.GetFieldPadded(1) != relation) {
        return 0;
    }
    return t.GetFieldPadded(2).trimmed().toInt();
}

// Gives two values for a key of three fields: the contact number is left open, so the index order
// decides which contact with "J" comes first. The relation is compared again before its number is
// returned.
QString FirstWithSwitch(TDbfTb *table, const QString &relationNumber, int index, const TKeyFields &key)
{
    TTableUse use(nullptr, table, TableIdRLCONT);
    if (!use) {
        return QString();
    }
    TDbfTb &t = *use.Table();
    TIndexScope scope(t, index);
    const QString relation = RelationContactsFit(relationNumber, t.FieldSize(1));
    const QString values[2] = { relation, u"J"_s };
    if (relation.trimmed().isEmpty() || !t.FindKeyFields(values, key)) {
        return QString();
    }
    return t.GetFieldPadded(1) == relation ? t.GetFieldPadded(2) : QString();
}

} // namespace

// Searches without the lock first, so that a known contact with nothing to fill in costs no
// locking. Returns the contact number in stored, right-aligned form.
QString FindOrAddRelationContact(TDbfTb *table, const QString &relationNumber, const QString &ean,
    const QString &name, const QString &telephone, const QString &fax, const QString &email)
{
    if (relationNumber.trimmed().isEmpty()
        || (ean.trimmed().isEmpty() && name.trimmed().isEmpty() && email.trimmed().isEmpty())) {
        return QString();
    }
    TTableUse use(nullptr, table, TableIdRLCONT);
    if (!use) {
        return QString();
    }
    TDbfTb &t = *use.Table();
    const QString relation = RelationContactsFit(relationNumber, t.FieldSize(1));
    const QString n = RelationContactsCut(name, t.FieldSize(3));
    const QString tel = RelationContactsCut(telephone, t.FieldSize(6));
    const QString f = RelationContactsCut(fax, t.FieldSize(11));
    // Found again by comparing upper-cased, trimmed values over the
    // relation's contacts: this routine stores names upper-cased while
    // messages and the contact tab give them in any case, so a seek on the
    // name would miss and add the same contact on every message. A blank
    // name stands for the unknown contact it was stored as.
    const QString wantedName = n.trimmed().isEmpty() ? Comparable(QString::fromUtf8(kUnknownContact)) : Comparable(n);
    const QString wantedEan = ean.trimmed().isEmpty() ? QString() : RelationContactsFit(ean, t.FieldSize(12));
    const QString mail = RelationContactsCut(email.trimmed(), t.FieldSize(9));
    QString found;
    bool fillMail = false;
    {
        TIndexScope index(t, 1);
        const QString key[1] = { relation };
        t.FindKeyFields(key, TKeyFields { 1, 1 });
        for (; !t.Eof() && t.GetFieldPadded(1) == relation; t.Next()) {
            bool same = false;
            // The check at the top guarantees a filled e-mail address here, so contacts without an
            // address cannot match on blank against blank.
            if (wantedEan.isEmpty() && n.trimmed().isEmpty()) {
                // Known by the e-mail address alone.
                same = Comparable(t.GetFieldPadded(9)) == Comparable(mail);
            } else if (wantedEan.isEmpty()) {
                // A caller that knows the name only (the conversion of a
                // received order) finds the contact the intake stored with
                // its telephone; a telephone given must match.
                same = Comparable(t.GetFieldPadded(3)) == Comparable(n)
                    && (tel.trimmed().isEmpty() || Comparable(t.GetFieldPadded(6)) == Comparable(tel));
            } else {
                // With an EAN code a blank telephone or fax is compared too: it matches only a
                // contact whose own field is blank, unlike the search by name above.
                same = t.GetFieldPadded(12) == wantedEan && Comparable(t.GetFieldPadded(3)) == wantedName
                    && Comparable(t.GetFieldPadded(6)) == Comparable(tel)
                    && Comparable(t.GetFieldPadded(11)) == Comparable(f);
            }
            if (same) {
                found = t.GetFieldPadded(2);
                // Only a blank field 9 is filled; a different address already stored there is
                // kept.
                fillMail = !mail.isEmpty() && t.GetFieldPadded(9).trimmed().isEmpty();
                break;
            }
        }
    }
    if (!found.isEmpty() && !fillMail) {
        return found;
    }

    // The number is taken under the relation's lock item: the relation
    // window numbers new contacts from what it loaded and writes them by
    // key, so a contact numbered here without the lock could be overwritten.
    const int windowId = NewLockWindowId();
    const QString item = u"RELATIE:"_s + relation;
    if (!LockTableItem(windowId, item, kLockAcquire, false)) {
        WriteMessageToLogFile(
            u"Contactpersoon van relatie %1 niet toegevoegd: de relatie is in gebruik."_s.arg(relation.trimmed()));
        // Without the lock nothing is written. A contact that was found is still returned, only
        // without its address filled in; for a new one the result is empty.
        return found;
    }
    if (!found.isEmpty()) {
        // A contact found without its e-mail address gets it.
        try {
            // The walk's index scope has ended, so the record is sought again by its number
            // instead of relying on the table's position.
            const QString numberKey[2] = { relation, found };
            TIndexScope index(t, 1);
            if (t.FindKeyFields(numberKey, kNumberKey)) {
                t.SetFieldAndPost(9, mail);
            }
        } catch (...) {
            // The lock item is released on every way out, also when the write throws; otherwise
            // the relation would stay locked for its window.
            LockTableItem(windowId, item, kLockRelease, false);
            throw;
        }
        LockTableItem(windowId, item, kLockRelease, false);
        return found;
    }
    QString number;
    try {
        const int next = LastContactNumber(t, relation) + 1;
        // Right-aligned, because the index compares text: "     9" sorts before "    10", which
        // LastContactNumber depends on to find the highest.
        number = PadLeft(QString::number(next), std::uint16_t(t.FieldSize(2)), QLatin1Char(' '));
        const QString shownName = n.trimmed().isEmpty() ? QString::fromUtf8(kUnknownContact) : n;
        TStrList record;
        record.Put(1, relation);
        record.Put(2, number);
        record.Put(3, RelationContactsFit(shownName, t.FieldSize(3)).toUpper());
        record.Put(6, tel);
        record.Put(9, mail);
        record.Put(11, f);
        record.Put(12, ean);
        record.Put(13, u"N"_s);
        record.Put(14, u"N"_s);
        TIndexScope index(t, 1);
        // The 14 is the highest field number put in the record above; a field added beyond it
        // needs a higher count here.
        t.SaveListByKey(record, 14, kNumberKey);
    } catch (...) {
        LockTableItem(windowId, item, kLockRelease, false);
        throw;
    }
    LockTableItem(windowId, item, kLockRelease, false);
    return number;
}

QString GetContactDisplayText(TDbfTb *table, const QString &relationNumber, const QString &contactNumber)
{
    TTableUse use(nullptr, table, TableIdRLCONT);
    if (!use) {
        return QString();
    }
    TDbfTb &t = *use.Table();
    // The contact number may come in any alignment: "3" and "     3" both give the stored form.
    const QString key[2] = { RelationContactsFit(relationNumber, t.FieldSize(1)),
        PadLeft(contactNumber.trimmed(), std::uint16_t(t.FieldSize(2)), QLatin1Char(' ')) };
    if (!t.FindKeyFields(key, kNumberKey)) {
        return QString();
    }
    QString text = t.GetFieldPadded(3).trimmed();
    const QString telephone = t.GetFieldPadded(6).trimmed();
    if (!telephone.isEmpty()) {
        text += u"  "_s + telephone;
    }
    return text;
}

bool FindContactByEan(TDbfTb *table, const QString &ean, QString &relationNumber, QString &contactNumber)
{
    // Cleared before anything else, so a caller never keeps an earlier contact's numbers when the
    // result is false.
    relationNumber.clear();
    contactNumber.clear();
    TTableUse use(nullptr, table, TableIdRLCONT);
    if (!use || ean.trimmed().isEmpty()) {
        return false;
    }
    TDbfTb &t = *use.Table();
    TIndexScope index(t, 4);
    const QString padded = RelationContactsFit(ean, t.FieldSize(12));
    const QString key[1] = { padded };
    t.FindKeyFields(key, kEanFirstKey);
    // When several contacts carry the code, index 4 gives the one with the lowest relation number
    // and, within it, the lowest contact number.
    if (t.Eof() || t.GetFieldPadded(12) != padded) {
        return false;
    }
    relationNumber = t.GetFieldPadded(1);
    contactNumber = t.GetFieldPadded(2);
    return true;
}

void CollectContactEmailAddresses(QObject *owner, TDbfTb *table, const QString &relationNumber,
    QStringList &addresses, QStringList &switches)
{
    TTableUse use(owner, table, TableIdRLCONT);
    if (!use) {
        return;
    }
    TDbfTb &t = *use.Table();
    const QString relation = RelationContactsFit(relationNumber, t.FieldSize(1));
    const QString key[1] = { relation };
    t.FindKeyFields(key, TKeyFields { 1, 1 });
    for (; !t.Eof() && t.GetFieldPadded(1) == relation; t.Next()) {
        const QString address = t.GetFieldPadded(9).trimmed();
        // Both lists grow together, so the entries at one position belong to the same contact;
        // "JN" means field 13 is "J" and field 14 "N". The lists are not cleared first, so a
        // caller can collect several relations in them.
        if (ValidEmailAddress(address)) {
            addresses.append(address);
            switches.append(t.GetFieldPadded(13) + t.GetFieldPadded(14));
        }
    }
}

QString GetSendToContact(QObject *, TDbfTb *table, const QString &relationNumber)
{
    return FirstWithSwitch(table, relationNumber, 6, kSendKey);
}

QString GetVisitContact(QObject *, TDbfTb *table, const QString &relationNumber)
{
    return FirstWithSwitch(table, relationNumber, 7, kVisitKey);
}
