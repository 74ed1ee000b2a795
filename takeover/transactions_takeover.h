#pragma once

// The take-over of the auction transactions: the parties of delivery-note
// type "2" become invoice orders with their lines and characteristics, every
// other party a day-statement party (DAGPTY) with its buyers (DAGBUY),
// characteristics (DAGSCD) and cultivations (DAGTLT).
//
// A day-statement party that is already there (same company, delivery note,
// line and date) is passed over with a log line, so a second run, and every
// transactions-only run, adds nothing twice. The price per piece and the
// buyer of an invoice party are its own: a party without transactions gets
// none rather than the previous party's.
//
// Returns the records that could not be stored (logged). ETakeOverError (an
// invalid decimal text, a table that cannot be opened) ends the run.

#include <QSet>
#include <QString>

class TdmOrderAssist;
class TTakeOverTable;

int ImportTransactions(TdmOrderAssist &module);

// The VAT code of an order line for a Priva VAT percentage: "H" for the
// high rates 19 and 21, "L" for the low rates 6 and 9, else "0".
QString VatCodeFromPercentage(double percentage);

// The key under which a day-statement party counts as taken over already.
QString DayStatementPartyKey(const QString &note, const QString &line, const QString &ymd);
// The keys of the current company's parties in DAGPTY.
QSet<QString> ExistingDayStatementParties(TTakeOverTable &parties);
// The next party number of a day "yyyymmdd": the date and the day's counter
// "DAGPTY" + date, right-aligned in the rest of DPNR's width.
QString NextDayStatementPartyNumber(TdmOrderAssist &module, const QString &ymd, int width);
