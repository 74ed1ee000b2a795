#pragma once

// What the order routines need of parts of the program that live elsewhere
// and are installed by them: the transport orders, the booking back of an
// order's stock, the delivery-note export file and the day statements. Until
// a part installs its routine, the routine that needs it says so in the
// message log and does not pretend to have done the work.
//
// Window thread only.

#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class TDbfTb;

struct TTransportOrderLine {
    QString transportOrder;
    QString company;
    QString orderNumber;
    QString principal; // OGLNOPDR
    QString payer; // OGLNBETA
    QString buyer;
    QString companyLocation;
    QString deliveryLocation;
    QString transporter;
    QString cartType;
    double carts = 0;
};

struct TOrderNeighbourServices {
    // Appends the order to its transport order unless it is in it already.
    std::function<bool(const TTransportOrderLine &line)> addTransportOrderLine;
    // Books back the stock of the order's lines (the order's sales method
    // given); false when a booking failed.
    std::function<bool(QObject *owner, const QString &company, const QString &orderNumber,
        const QString &salesMethod)>
        reverseOrderStockBookings;
    // Writes the delivery notes of the selected orders (keys company + order
    // number) to the export file; false when nothing could be written.
    std::function<bool(QObject *owner, const QStringList &orderKeys)> exportDeliveryNotesFile;
    // True when the day statements hold a lot of the current company with
    // the delivery-note number.
    std::function<bool(const QString &letterNumber)> dayStatementLotsExist;
};

// The installed services; members left empty are not installed.
TOrderNeighbourServices &OrderNeighbourServices();

// Adds a line to the message log (and the program log when no message log
// runs): a pass that stops on an error says so instead of ending silently.
void LogOrderMessage(const QString &text);
