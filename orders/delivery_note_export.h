#pragma once

// "AANVOERBRIEVEN.TXT": the file in which the delivery-note lines go to an
// outside administration. One fixed-width record per order line of each
// exported order (202 characters), and a delete record (91 characters) when
// a line that was already sent is deleted; every record ends with CR LF and
// is written in Windows-1252. The file lives in the company's import/export
// folder (company field 67) and is only ever appended to; the outside system
// takes it away.
//
// Appending: the file is opened in place for appending and held under an
// exclusive lock (flock) while the records of one call go in with a single
// write, so a concurrent writer (another workstation, the unattended print)
// never loses its records and a reader never sees half a record. An open or
// lock that fails is tried again after one second, three attempts in all;
// then nothing is written and the failure is logged.
//
// Line record (positions 1-based; each field padded with spaces or cut to
// its width):
//     1   9  ORBDOR              95   8  ORPPS
//    10   6  ORDER ORLAVR        103   6  ORKAR
//    16   6  ORDER ORLKPR        109   3  ORAFL
//    22   6  ORDER OADMIN        112   3  ORALK
//    28   7  ORDER OVCNT         115   6  ORABRFNR
//    35   3  ORDER OVW           121   2  ORAVB
//    38   8  ORDER OIODTM        123   3  ORVGRP
//    46   8  ORDER OIVDTM        126   1  ORGP
//    54   8  ORDER OILDTM        127   2  ORKWA
//    62   3  ORDER OKAR          129   3  ORAKAR
//    65   3  ORVNR               132   4  ORALAAG
//    68   8  ORPRD               136   2  ORABVN
//    76   4  ORFUST              138 4x3  VBN sort codes of positions 1-4
//    80   4  ORSTF               150 4x3  the line's values of those codes
//    84   7  ORTFU               162   3  K01,  165 3 K02
//    91   4  ORRC                168   1  P01,  169 1 P02, 170 1 P03
//   171   6  ORLEV               183  12  OREDITIJD
//   177   6  ORDER OADMAV        195   7  ORPRDVBN
//   202   1  ORSTVERZ
// Delete record: ORBDOR (9), the ORDER fields of positions 10-64 as above,
// ORREGNR (3) at 65, "VERWIJDERDE AANVOERBRIEF" at 68.
//
// Window thread only.

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

inline constexpr int kDeliveryNoteLineRecordLength = 202;
inline constexpr int kDeliveryNoteDeleteRecordLength = 91;

// Appends one line record for every line of each selected order (keys
// company (3) + order number (6), walked until a blank key), whatever the
// lines' kind or status. True when the file was written (also when no
// selected order exists); false for a blank folder, a file that could not
// be opened in three attempts or a table that could not be opened.
bool ExportDeliveryNotesFile(QObject *owner, const QStringList &orderKeys);

// Appends the delete record of one line (company, order number, ORVNR).
// False, with nothing written, when the order or the line does not exist
// or the file cannot be opened.
bool WriteDeliveryNoteDeleteRecord(
    QObject *owner, const QString &company, const QString &orderNumber, const QString &lineNumber);

// For tests: the pause between two open attempts (empty: one second).
struct DeliveryNoteExportInternal {
    static void SetPauseBetweenAttempts(std::function<void()> pause);
};
