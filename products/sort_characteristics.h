#pragma once

// The sorting characteristics (SRTKM, index 1 on the code) and their valid
// values (SRTKMGW, index 1 on characteristic and value): the accessors
// through which the rest of the program reads, formats and normalises them,
// the information-code characteristic "INF", the update of the values of
// "INF" and "P03" from a delivered table, and the data work of the
// characteristic window and its values window (delete check, deletion,
// loading and saving the values of one characteristic).
//
// Codes and values are compared in their stored form (the characteristic
// three characters, the value three positions as the code list delivered
// it). Every accessor takes the caller's open table or none (then opens it
// for the call); not found is an empty text or false and nothing is shown.
// Window thread only.

#include <QString>
#include <QStringList>

#include <vector>

class QObject;
class TDbfTb;

bool SortCharacteristicExists(TDbfTb *table, const QString &code);
bool SortValueExists(TDbfTb *table, const QString &code, const QString &value);
// Adds the value record (field 1 the code, field 2 the value as given);
// true when it was written.
bool AddSortValue(TDbfTb *table, const QString &code, const QString &value);

// SRTKM field 2, padded; empty for a blank or unknown code (no search for a
// blank one).
QString GetSortCharacteristicDescription(TDbfTb *table, const QString &code);
// SRTKMGW field 3, padded; empty when not found or when both parts are blank.
QString GetSortValueDescription(TDbfTb *table, const QString &code, const QString &value);

// The stored form of a typed value code in a column of `width`: a number
// right-aligned without decimals with its leading blanks made "0" (5 gives
// "005", -4 "0-4", 1234 stays whole); any other text right-aligned after its
// trailing blanks are removed, cut to the width.
QString FormatSortValueCode(const QString &text, int width);

// The typed value adapted to how the characteristic's values are stored:
// its first two positions zero-filled where the first stored value has a
// character there. Empty when the characteristic has no values (a caller
// that gives the table counts a blank first value as "000"; without a table
// a blank first value also gives an empty result). A value shorter than
// three or with other than blanks and digits in its first three positions
// is returned as it is.
QString NormalizeSortValueCode(TDbfTb *table, const QString &code, const QString &entered);

// Adds the characteristic "INF" ("Informatiecode") when it is missing.
void EnsureInfoCodeCharacteristic();

// Updates the values of "INF" and "P03" from the delivered SRTKMGW table
// named by `fileName` (its folder is what counts): a value missing here is
// added, the describing fields of every delivered value are copied. Values
// only this table has stay. Nothing changes when either table cannot be
// opened. True; errors of the table layer reach the caller.
bool ImportSortValuesFromDirectory(const QString &fileName);

// The main window's values update: "UpdateBestanden/SRTKMGW.DBF" of the data
// directory. Throws std::runtime_error with "Het sorteerkenmerken-geldige
// waarden-updatebestand is niet aangetroffen." when the file is not there.
bool RunSortValuesUpdate();

// The tables and fields that may not hold a characteristic's code for it to
// be deleted, beside the dictionary's reference list ("table,field,...").
QString SortCharacteristicReferenceList();
// Deletes the characteristic and first every value of it; true when the
// characteristic record was there.
bool DeleteSortCharacteristic(TDbfTb *table, TDbfTb *valueTable, const QString &code);

// One row of the values window: the value code and its description.
struct TSortValueRow {
    QString value;
    QString description;
};
// Every value of the characteristic in ascending order.
std::vector<TSortValueRow> LoadSortValueRows(TDbfTb *table, const QString &code);
// Writes every row with a value (an existing (code, value) record is
// overwritten, otherwise a free record is used or one appended), then
// deletes the loaded values that no row wrote. `loaded` becomes the values
// written.
void SaveSortValueRows(TDbfTb *table, const QString &code, const std::vector<TSortValueRow> &rows,
                       QStringList &loaded);
