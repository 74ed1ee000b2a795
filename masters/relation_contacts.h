#pragma once

// The contact persons of the relations (RLCONT), numbered 1 upward per
// relation: the lookups of the order window, invoices, delivery slips and
// offers, and the FlorEcom intake's find-or-add.
//
// RLCONT: 1 relation (6), 2 contact number (6, right-aligned), 3 name (28),
// 4 function, 5 birth date, 6 telephone 1 (15), 7 and 8 telephones 2 and 3,
// 9 e-mail, 10 web address, 11 fax (15), 12 EAN code (13), 13 and 14 two
// "J"/"N" switches of the e-mail address, 15 "J" the contact to send to,
// 16 "J" the contact to visit. Indexes: 1 relation + number, 3 relation +
// EAN, 4 EAN + relation + number, 5 relation + name + telephone 1,
// 6 relation + field 15 + number, 7 relation + field 16 + number.
//
// Every routine takes the caller's open RLCONT (its index given back) or
// opens the table. Window thread only.

#include <QString>
#include <QStringList>

class QObject;
class TDbfTb;

// Finds the relation's contact by its EAN code (name, telephone 1 and fax
// must match too) or, without EAN code, by name and, when a telephone is
// given, telephone 1 (a name alone finds the contact of that name whatever
// its telephone); adds it
// when there is none. The number is issued under the lock item "RELATIE:" +
// relation number, the one the relation window holds while it edits the
// contacts, so a contact added here is never overwritten by a contact the
// window numbers at the same time. Empty when the relation is blank, EAN
// code, name and e-mail address are all blank, or the lock could not be had
// (nothing stored then; the reason is written to the program log).
// The e-mail address goes into field 9 of a new contact and of a found one
// whose field 9 is blank; a contact with neither EAN code nor name is found
// by its e-mail address alone (stored as the unknown contact).
QString FindOrAddRelationContact(TDbfTb *table, const QString &relationNumber, const QString &ean,
    const QString &name, const QString &telephone, const QString &fax, const QString &email = QString());
// The trimmed name, two blanks and the trimmed telephone 1 when it is there.
QString GetContactDisplayText(TDbfTb *table, const QString &relationNumber, const QString &contactNumber);
// True when a contact carries exactly this EAN code (padded field 12).
bool FindContactByEan(TDbfTb *table, const QString &ean, QString &relationNumber, QString &contactNumber);
// Per contact of the relation in number order whose e-mail address has the
// shape of one: the address, and field 13 followed by field 14.
void CollectContactEmailAddresses(QObject *owner, TDbfTb *table, const QString &relationNumber,
    QStringList &addresses, QStringList &switches);
// The first contact of the relation whose field 15 (send to) or 16 (visit)
// is "J"; empty when none.
QString GetSendToContact(QObject *owner, TDbfTb *table, const QString &relationNumber);
QString GetVisitContact(QObject *owner, TDbfTb *table, const QString &relationNumber);
