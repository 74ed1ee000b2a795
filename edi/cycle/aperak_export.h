#pragma once

// What happens with the booked acknowledgements (APERAKR) after a read:
//
// - ExportAperakFile appends the acknowledgements not yet mailed (field 13
//   "N"), with the data of their order lines, to the fixed-width file
//   "APERAK.TXT" in the company's import/export folder;
// - SendAperakConfirmationMails mails them to the employees who asked for
//   confirmations ("EAB Bevestiging GOED/FOUT verzonden berichten") and then
//   marks every one of them mailed ("J"), also when no mail could go out:
//   marking them again later would export them a second time. Records marked
//   without a mail are named in the processing log.
//
// An acknowledgement counts as an error when its error code (field 8) is a
// code other than zero: "E01" is an error, blank or "0" is not.
//
// FindAperakRecord finds the acknowledgement of a delivery note and its
// letter sequence for the acknowledgement window. Window thread only.

#include <QString>
#include <QStringList>

class TDbfTb;

// The key of one acknowledgement record: its fields 1, 2, 3, 5 and 6.
struct TAperak {
    QString dateTime;
    QString reference;
    QString count;
    QString kind;
    QString textFunction;
};

// The export line of one record and the file; nothing when the company has
// no import/export folder or nothing waits. False when the file could not
// be opened after three attempts.
bool ExportAperakFile();

// Always true, as the processing pass expects; see above.
bool SendAperakConfirmationMails();

// The record of the reference for the sequence ("1" to "5"; the letters "A"
// to "E" of field 4 count too), else the reference's first record; false
// when the reference has none.
bool FindAperakRecord(const QString &reference, const QString &sequence, TAperak &found);

// True when the acknowledgement's error code means no error.
bool IsPositiveAperakCode(const QString &errorCode);

// The employees' addresses for the confirmations: those who want them with
// errors (field 10 "J") and without errors (field 11 "J"); employees
// without an address are left out. False when MEDE cannot be used.
bool CollectConfirmationRecipients(TDbfTb *employees, QStringList &withErrors, QStringList &withoutErrors);
