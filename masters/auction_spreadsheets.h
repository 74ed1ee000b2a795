#pragma once

// The spreadsheets the auction FloraHolland supplies for one-off
// conversions, read from the folder "Conversie" of the data directory:
//
// - "Conversie.xls": old and new customer numbers at Aalsmeer ("VBA   "/"A")
//   with their role and an optional intermediate number. The conversion
//   rewrites RELATIE field 21 (keeping the number held before in field 84),
//   and for supplier rows the company's supplier number (BEDRF 25) and the
//   company's number in LOCBDRBR (field 5, where the table has it). Each
//   relation, company and letter-type record is converted at most once per
//   pass, so the result does not depend on the order of the rows.
// - "FHSwAccounts.xls": main and software accounts of the growers; the
//   grower's own row (its main account is the user of an "FH    " or
//   "VBA   " centre, LOCATIE field 15) puts the software account in field 15
//   and the former user in field 34.
//
// Both run on the window thread with a progress display that may be
// cancelled; failures are thrown as std::runtime_error with the Dutch text
// the main window shows. Rows are read from the second row of the first
// worksheet; an empty row ends nothing, it is skipped.

#include <QList>
#include <QString>
#include <QStringList>

class QObject;

// The spreadsheet's folder and the two file names.
QString AuctionNumberConversionFile();
QString SoftwareAccountFile();

// The first `columns` cells of every non-empty row from row 2 of the first
// worksheet, as text: whole numbers without decimals, other numbers as
// written, texts as they stand. False with a Dutch message naming the file
// when it cannot be read.
bool ReadSpreadsheetRows(const QString &path, int columns, QList<QStringList> &rows, QString &error);

// The customer-number conversion. When it ran before (system setting 109
// "J") the user is asked first; another answer than "Ja" changes nothing
// and gives false. True when the conversion ran to its end.
bool RunAuctionNumberConversion(QObject *owner, const QString &path);

// The software-account import; true when a centre was updated.
bool RunSoftwareAccountImport(QObject *owner, const QString &path);
