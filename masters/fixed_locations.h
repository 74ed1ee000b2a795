#pragma once

// The fixed locations VSTLOC: a buyer's permanent delivery points at the
// auction centres, known to the auction by their EAN/GLN code. Key field 1
// (index 1), index 2 on the auction centre (field 6), index 3 on the EAN
// code (field 3).
//
// Each routine takes the caller's open VSTLOC table or none (then it opens
// the table for the call); a caller's table gets its own index back.
// Window thread only.

#include <QString>

class QObject;
class TDbfTb;

// The EAN code (field 3, as stored) of the centre's fixed location; with a
// code (an auction-centre number of field 2), of the centre's first location
// with that code. With `warn` an empty result is entered in the message log.
QString FindFixedLocation(QObject *owner, TDbfTb *table, const QString &auctionCentreKey, bool warn,
                          const QString &code);
// Field 6 of the fixed location with the EAN code; empty when there is none.
QString GetFixedLocationAuctionCentre(TDbfTb *table, const QString &ean);
// True when a fixed location has the EAN code; then its number (field 1)
// and its two descriptions, trimmed and joined by two blanks.
bool FindFixedLocationByEan(TDbfTb *table, const QString &ean, QString &number, QString &description);
