#pragma once

// The grower's employees (MEDE): the name of an employee key, the check
// that a key exists, the employee number of a name, the addresses that get
// the auctions' confirmations by e-mail, and the rules of the employee
// window that need no widget (the next number, the mail switches).
//
// MEDE field 1 is the key that orders (ORDER field 9), offers, purchase
// orders and received orders hold; field 4 the employee number of the
// window (index 2), field 3 the search name in capitals (index 3). Every
// routine takes the caller's open table or none; the caller's index is
// given back. Window thread only.

#include <QString>
#include <QStringList>

class QObject;
class TDbfTb;

namespace employee_fields {
inline constexpr int kKey = 1;
inline constexpr int kName = 2;
inline constexpr int kSearchName = 3;
inline constexpr int kNumber = 4;
inline constexpr int kEmail = 9;
inline constexpr int kMailWithErrors = 10;
inline constexpr int kMailWithoutErrors = 11;
inline constexpr int kMailFailures = 12;
} // namespace employee_fields

// The name (field 2, trailing blanks removed) of the employee with the key;
// empty for a blank or unknown key (a blank key opens no table).
void EmployeeDisplayText(const QString &employeeKey, QString &name);
// Field 1 without trailing blanks when an employee has the key; else empty.
void ExistingEmployeeKeyInTable(TDbfTb *table, const QString &employeeKey, QString &text);
// Field 4 of the employee whose search name (field 3) is the name in
// capitals; empty when none (or when MEDE cannot be used).
void FindEmployeeNumberByName(const QString &name, QString &number);
// The e-mail addresses (field 9, trimmed) of the employees that want the
// confirmations with errors (field 10 "J") and without errors (field 11
// "J"); false when MEDE cannot be used.
bool CollectConfirmationRecipients(QObject *window, TDbfTb *table, QStringList &withErrors,
    QStringList &withoutErrors);

// The references that keep an employee from being deleted: table, field.
QString EmployeeReferenceList();

// The proposal for a blank employee number: the counter "MEDE" looked at,
// not taken, right-aligned in the width.
QString ProposedEmployeeNumber(int width);
// A typed employee number: right-aligned in the width when it starts like
// a number, else empty.
QString NormalisedEmployeeNumber(const QString &text, int width);
// A mail switch (fields 10 to 12) may be "J" only with a valid address.
bool MailSwitchAllowed(const QString &switchValue, const QString &email);
