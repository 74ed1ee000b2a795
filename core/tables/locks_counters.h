#pragma once

// The lock table LOCKS and the counter table VOLGNR, shared by every
// workstation on one data directory.
//
// LOCKS records which window of which workstation holds which item (a record
// key such as "RELATIE:" + number, or a named lock such as
// "BERICHT_VERWERKER"). A holder is the workstation number (3 characters)
// with a window id (6 characters). Window ids come from NewLockWindowId, which
// hands out ids that are unique across the processes of one workstation (the
// interactive program and the "EDI=" run share a workstation number), so two
// windows never pass for one holder.
//
// Beside it, LOCKPROC records the process (id, station, start mark) behind
// each holder, so that an item whose holder's program no longer runs on this
// workstation (killed, crashed, or the machine restarted) is taken over by
// the next acquire, with a line in the program log, instead of blocking until
// someone removes the lock table. The station is the host name with the
// machine id, the start mark carries the boot id: a holder of this host in
// this boot whose process ended, or of this host and machine id in an
// earlier boot, is gone. A holder without such a record (an older version),
// on another host, or of another boot on a host of the same name without our
// machine id (a cloned workstation), is never taken for gone.
//
// VOLGNR hands out named sequence numbers. Each operation opens its table
// exclusively for its whole duration (retrying for 30 seconds, with a short
// pause between tries), so takes and releases from different workstations
// are serialised.
//
// Window thread only.

#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

class QObject;
class TDbfTb;

// Lock modes.
enum LockMode {
    kLockReleaseAll = 0,   // every item of this holder
    kLockAcquire = 1,      // take the item
    kLockRelease = 2,      // this holder's lock on exactly this item
    kLockReleasePrefix = 3 // this holder's items that begin with the text
};

// A window id for the lock table (1 to 999999), unique on this workstation.
int NewLockWindowId();
// The holder text: the workstation number right-aligned in 3, the window id
// right-aligned in 6.
QString LockHolderText(int windowId);

// The lock routine. A blocked acquire shows, with showMessages, the long
// explanation of ShowItemBlocked; the table not accessible within 30 seconds
// shows "Kan bestand ... Niet Benaderen !". Mode 1: true when held now;
// other modes: true when the table could be opened.
bool LockTableItem(int windowId, const QString &item, int mode, bool showMessages);
// What an acquire met besides its answer: the holder text of the live holder
// that blocked it, and one line per item of a gone holder that it took over.
struct TLockOutcome {
    QString blockedBy;
    QStringList takenOver;
};
bool LockTableItem(int windowId, const QString &item, int mode, bool showMessages, TLockOutcome &outcome);
// A holder text for a log line: "werkstation 1 (venster 5)"; "een ander
// programma" when blank.
QString DescribeLockHolder(const QString &holderText);
// The same routine; a blocked acquire shows, with showBlocked, the short
// " ... is op dit moment in Gebruik  !", and a table that cannot be had is
// always reported.
bool LockWorkstationItem(int windowId, const QString &item, int mode, bool showBlocked);
void ShowItemBlocked(const QString &item);
// Releases every item held by a window id this program handed out (the
// programs of one workstation share its number, so a workstation-wide release
// would take the message processor's items from the "EDI=" run). False when
// the lock table could not be had.
bool ReleaseLocksOfThisProgram();
// Deletes the lock table's file; true when it is gone.
bool DeleteLockTable();
// The lock table's file (folder of directory key "L", else the data directory).
QString LockTablePath();

// Mode 1 peeks at the counter's next number, mode 2 takes it; the number is
// right-aligned in the template's width and at least the template's value.
// Empty when the counter table could not be had, or for another mode.
QString NextSequenceNumber(QObject *owner, const QString &counterName, const QString &templateText, int mode);
bool SetSequenceNumber(QObject *owner, const QString &counterName, const QString &numberText);
// Mode 2 whose record is written later, under a TCounterScope: with the
// scope's WriteHeldNumbers (see there); outside a scope mode 2 itself.
QString TakeHeldSequenceNumber(QObject *owner, const QString &counterName, const QString &templateText);

// VOLGNR opened exclusively (30 seconds of tries); none, after the message
// "Kan bestand met Volgnummers Niet Benaderen !", when it cannot be had.
std::unique_ptr<TDbfTb> HoldCounterTable(QObject *owner);

// Test access to the retry deadline of the exclusive opens (30 seconds).
struct LocksCountersInternal {
    static void SetRetryDeadline(std::chrono::milliseconds deadline);
    static std::chrono::milliseconds RetryDeadline();
};
