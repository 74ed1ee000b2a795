#pragma once

// Which delivery-note letter type a company uses at an auction centre
// (LOCBDRBR: 1 auction code, 2 location, 3 company number, blank for the
// centre's default, 4 letter-type code; index 1 on fields 1 to 3).

#include <QString>

class QObject;
class TDbfTb;

// The company's own record at the centre, else the centre's default (or the
// next record of the centre), else the first record of the auction. With
// `log`, a code not found for a non-blank auction adds "Er staat geen
// brieftype code opgegeven bij veilcentrum " and the centre's name to the
// message log (5 seconds). The code, empty when none.
QString GetLetterTypeCode(QObject *owner, TDbfTb *table, bool log, const QString &auctionCode,
    const QString &location, const QString &companyNumber);
