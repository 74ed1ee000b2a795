#pragma once

// The rows of the sales-order status window ("Verkooporderstatus"): the
// sales orders of one company delivered on one day, each with its
// delivery-note state and its carts.
//
// An order counts when its delivery date (OIVDTM) is the day asked for and
// it is neither a template nor a forecast. Per order:
//   Status                   the delivery-note state of the order (OAVBS) in
//                            words, as the lines window explains the letters
//   Aantal karren leveren    the carts (ORAKAR) of its lines to be delivered
//                            (ORLEVEREN "L")
//   Aantal karren raaplijst  of those, the carts already on a printed
//                            picking list (ORSTRL filled)
//   Aantal karren transport  of those, the carts given a trip (ORRIT)
// Rows come in the order of delivery time (index OBDRNR + OIVDTM + OVTD).
//
// Reads only; window thread.

#include <QDate>
#include <QString>

#include <vector>

class QObject;

struct TSalesStatusRow {
    QString status;
    qint64 orderNumber = 0;
    QString buyerName;
    qint64 cartsToDeliver = 0;
    qint64 cartsOnPickingList = 0;
    qint64 cartsOnTrip = 0;
};

std::vector<TSalesStatusRow> ReadSalesStatus(QObject *owner, const QString &company, const QDate &day);

// The words of a delivery-note state letter (blank: "Nieuw").
QString SalesStatusText(const QString &sendStatus);
