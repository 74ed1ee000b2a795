#pragma once

// Changes of delivery-note data outside the order-lines window: moving
// printed lines and carts from one delivery-note number to another, building
// the cart loading of a list of lines of one order, and correcting trip loads
// when an order's cart type changes.
//
// Window thread only.

#include <QString>
#include <QStringList>

class QObject;
class TDbfTb;

// Moves the printed lines of the current company's orders at the auction
// from the old delivery-note number to the new one (only unsent ones unless
// `force` is "J"), and likewise the carts' own and main letter numbers. True
// when at least one order line was renumbered.
bool RenumberDeliveryNoteLines(QObject *window, const QString &oldNumber, const QString &newNumber,
    const QString &auctionCode, const QString &force);

// Builds the carts of the listed lines of one order from their figures.
void CreateCartLoadingForLines(TDbfTb *lines, TDbfTb *carts, TDbfTb *orders,
    const QStringList &lineNumbers, const QString &company, const QString &orderNumber,
    QObject *owner);

// The order's lines with a trip weigh on it by ORAKAR x the load factor of
// the cart type: moves each trip's load from the old factor to the new one.
// Both tables are needed; false without them.
bool AdjustTripLoadForCartType(QObject *window, TDbfTb *lines, TDbfTb *trips,
    const QString &newCartType, const QString &oldCartType, const QString &tripDateYmd,
    const QString &orderKey);
