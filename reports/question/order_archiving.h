#pragma once

// The order archiving of the question window (function 44, "Orderarchivering"):
// finished orders of the current company move into the sales archive
// (ARCHIEF) and are then deleted with their lines, sort characteristics and
// cart records.
//
// SelectOrdersForArchiving fills the window's record selection (orders up to
// the date of answer 30, filtered by the sales method of answer 59).
// ArchiveOrders runs in two phases over that selection: first every order is
// checked (payment marks of its lines, acceptance of the day statements of
// its delivery notes), orders that fail are taken out of the selection and
// listed; after the user's "Ja" and a successful accounting export the
// remaining orders are archived, each from the buyers of its day statements
// or, for a line whose delivery notes give no buyers, from the order line.
//
// What the run guarantees:
//   - An abort (Esc) during the checks ends the run: nothing is archived, not
//     even the orders already checked, so no order goes out unchecked.
//   - An order is deleted only after every archive write and packaging
//     booking of it succeeded. The first failure (a record held elsewhere
//     past the edit retries, a table that cannot be had) stops the run; the
//     order is named in an error message and it and the orders after it stay
//     as they were.
//   - An abort during archiving stops before the next order.
// At the end the selection is emptied and answer 4 cleared.
//
// Progress goes through the interaction service; its cancel is the job's
// abort flag. Window thread only.

#include <QString>

class TQuestionHost;

// Rebuilds the window's order selection (made when it has none) for the
// date (a date text as answer 30 shows it) and answer 59; the number of
// orders selected. 0 when the selection or ORDER cannot be had.
int SelectOrdersForArchiving(TQuestionHost &host, const QString &dateText);

// Checks and archives the selected orders. False (after the warning "Er zijn
// geen orders geselecteerd.") when nothing is selected; true otherwise, also
// when the user declined or the run stopped.
bool ArchiveOrders(TQuestionHost &host, bool checkDayStatements, bool checkPayment);
