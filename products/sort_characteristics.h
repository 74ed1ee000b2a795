#pragma once

// The sorting characteristics (SRTKM, index 1 on the code) and their valid
// values (SRTKMGW, index 1 on characteristic and value), as far as the
// product routines check and add them. Codes and values are compared in
// their stored form (three characters, padded on the right). Every routine
// takes the caller's open table or none. Window thread only.

#include <QString>

class TDbfTb;

bool SortCharacteristicExists(TDbfTb *table, const QString &code);
bool SortValueExists(TDbfTb *table, const QString &code, const QString &value);
// Adds the value record (field 1 the code, field 2 the value as given);
// true when it was written.
bool AddSortValue(TDbfTb *table, const QString &code, const QString &value);
