#pragma once

// The row routines of the message-filter grid (the embedded table TBerfTbl
// of the settings window): loading a company's BERFLTR rows under the lock
// "BERFLTR:" + company, storing them renumbered 1, 2, 3 ..., deleting them,
// and the check of the sound cell. The grid calls these; so do the tests.
//
// Window thread only, as the table layer.

#include "apps/zunocomm/receive_mail.h"

#include <QString>

#include <vector>

namespace zunocomm {

// The lock item of a company's filter rows.
QString FilterLockItem(const QString &company);

// Releases the window's "BERFLTR:" locks, takes the company's and reads its
// rows in sequence order. False (rows empty) when another window or
// workstation holds the rows.
bool LoadMessageFilterRows(int windowId, const QString &company, std::vector<TFilterRow> &rows);

// Stores the rows as sequence 1, 2, 3 ... (a row whose sender, subject,
// content-type and sound cells are all blank is dropped) and removes the
// company's rows numbered above the last one stored. False when the table
// cannot be written.
bool SaveMessageFilterRows(const QString &company, const std::vector<TFilterRow> &rows);

// Blanks every row of the company.
bool DeleteMessageFilterRows(const QString &company);

// The sound cell: blank, "J" or "N" (its first character) stays; anything
// else is cleared and `valid` is false (the grid beeps).
QString CheckSoundCell(const QString &text, bool &valid);

}  // namespace zunocomm
