#pragma once

// What happens when order lines or a whole order are deleted after their
// delivery notes went out: the auction is told through delete messages, the
// stock the lines took comes back, and the order's dependent records go.
//
// The delete messages themselves are built and queued by the delivery-note
// print and send job, which the order routines reach through
// OrderNeighbourServices().startLetterDeleteJob; until it is installed every
// request says in the message log that no message was made.
//
// Window thread only.

#include <QString>

class QObject;
class TDbfTb;

// Starts the delete message of one delivery note (mode 4) or of several
// numbers separated by "," (mode 6) for the order key ORBDOR.
bool CreateOrderLineDeleteMessage(
    QObject *owner, const QString &letterNumbers, const QString &orderKey);

// One delete message per line of the order (registration order) whose send
// status is not blank and whose kind is "P", or "L" with includeLotLines.
// The number of messages asked for.
int CreateOrderDeleteMessages(
    QObject *owner, TDbfTb *lines, const QString &orderKey, bool includeLotLines);

// Blanks every delivery-docket history record (ARCBON) of the order, on its
// index by company and order number, the caller's open table or one opened
// for the call. An installation whose dictionary has no ARCBON has no
// history: true. False when the table cannot be opened.
bool DeleteOrderDocketHistory(
    QObject *owner, TDbfTb *table, const QString &company, const QString &orderNumber);

// The clean-up of an order that is being deleted: delete messages ("L"
// lines included for a direct sale), the stock of every line booked back
// (product and its packaging's stock product), then the order's lines, sort
// characteristics, cart records and delivery-docket history removed.
// False, with nothing removed, when a table cannot be opened. A line whose
// stock cannot be booked back (the stock lock held elsewhere) stays with its
// sort characteristics and carts, so that its stock is neither lost nor
// booked twice when the delete is done again; the result is then false and
// the order header must stay.
bool ReverseOrderStockBookings(QObject *mainWindow, const QString &company,
    const QString &orderNumber, const QString &salesMethod);
