#pragma once

// The package switches: the one record of PAKKET, whose every field is a
// one-character switch of optional behaviour of the whole installation. A
// switch is on only when its text is exactly "J" ("j" is off). What each
// switch does lies with the code that reads it; the descriptions shown to
// the user are the field descriptions of the data dictionary.
//
// Both routines take the caller's open PAKKET table or none (then the table
// is opened for the call alone). A caller's table is left on its first
// record, with its own index given back. Window thread only.

#include <QString>

class TDbfTb;

// The padded text of the field of the first record; empty when the table has
// no record, has fewer fields or cannot be opened. A read of switch 10 also
// refreshes PackageSwitch10 (core/interaction.h).
QString GetPackageSetting(TDbfTb *table, int fieldNumber);
// GetPackageSetting(...) == "J".
bool IsPackageSwitchOn(TDbfTb *table, int fieldNumber);

// Writes the value into the field of the first record (edit with retry,
// 2000 ms, then post). A table without record is left as it is and nothing
// is reported; a field the table lacks raises the database error. Writing
// switch 10 refreshes PackageSwitch10.
void SetPackageSetting(TDbfTb *table, int fieldNumber, const QString &value);
