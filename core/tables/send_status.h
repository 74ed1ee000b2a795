#pragma once

// The send-status letters of orders, order lines and carts, from printing
// to the auction's acknowledgement: their order of progress, which are
// errors, and which letter may not overwrite which.

#include <QChar>
#include <QString>

#include <functional>

// The rank of a letter: " " 0, "A" 1, "K" 2, "V" 3, "G" 4, "F" 5, "B" 6,
// "*" 7, "X" 8; any other letter (the "Z" of a change after sending) 0.
int StatusIndex(const QString &letter);
// "*", "X" and "F".
bool IsErrorStatus(const QString &letter);
// False only when the new letter is "F" and the old one is "*", "X" or "B".
bool StatusMayChange(const QString &oldLetter, const QString &newLetter);

// ---- writing the letters of one delivery note ----
//
// The tables are the caller's, open: orders (ORDER), order lines (ORDREG) and
// carts (KARBEL), with the fields and indexes of their dictionary
// definitions (numbers 1-based):
//   ORDER  1 OBDRNR, 2 OID, 13 OVCNT, 14 OVW, 20 OIODTM, 40 OAVBS; index 1 on (1, 2)
//   ORDREG 1 ORBDOR, 2 ORID, 3 ORVNR, 26 ORS, 29 ORABRFNR, 31 OREDIF, 32 OREDITIJD,
//          56 ORABVN, 57 ORSTVERZ; index 1 on (1, 3), index 3 on (29, 56)
//   KARBEL 1 KBBDOR, 3 KBORVNR, 4 KBVNR, 9 KBAVBRFNR, 10 KBAVBVN, 11 KBBNR,
//          13 KBBRVERZ, 14 KBBRHBBRF; index 4 on (9, 1, 4), index 7 on (11, 14, 9, 10)
// The routines select the indexes they need and give each table its index
// back; they move the cursors. A missing order, line or cart is skipped;
// table errors reach the caller.

class TDbfTb;

// The company layer's SetCommunicationStatusFlag (company number, flag
// index, first place, second place, on); it logs the flag's message when on.
// Until one is installed nothing is set.
using CommunicationStatusFlagSetter =
    std::function<void(const QString &companyNumber, int flagIndex, bool firstPlace, bool secondPlace, bool on)>;
void SetCommunicationStatusFlagSetter(CommunicationStatusFlagSetter setter);
// Calls the installed setter; nothing without one.
void CallCommunicationStatusFlag(const QString &companyNumber, int flagIndex, bool firstPlace, bool secondPlace,
                                 bool on);

// The orders table stands on the delivery note's order. Writes the new
// letter into that order's carts and lines of the delivery note (where
// StatusMayChange allows; the lines always get the file and time stamps),
// follows the direct-sales carts of an order sold "DV ", and gives each
// touched order the new letter ("A" for blank) when all its lines other
// than kind "D" have reached it, or when the letter is an error. A "*" or
// "X" sets communication flag 0 of CurrentCompanyNumber once until
// ErrorAcknowledgementSignalled is cleared. The version filter is a stored
// KBAVBVN (" 1") or empty for all versions.
void SetDeliveryNoteStatus(TDbfTb &orders, TDbfTb &orderLines, TDbfTb &carts, const QString &deliveryNoteNumber,
                           const QString &newLetter, const QString &fileStamp, const QString &timeStamp,
                           const QString &versionFilter);

// Applies an acknowledgement of a delivery-note number to the newest order
// (latest OIODTM, the first read on equal dates) that has lines with that
// number and whose OVCNT begins with the auction prefix (any when empty).
// Version letters "A" to "E" stand for the versions " 1" to " 5"; any other
// gives all versions. True when such an order was found.
bool ApplyConfirmationStatus(TDbfTb &orders, TDbfTb &orderLines, TDbfTb &carts, const QString &auctionPrefix,
                             const QString &newLetter, const QString &versionLetter,
                             const QString &deliveryNoteNumber);
