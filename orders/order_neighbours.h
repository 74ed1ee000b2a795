#pragma once

// What the order routines need of parts of the program that live elsewhere
// and are installed by them: the transport orders, the booking back of an
// order's stock, the delivery-note export file, the day statements and the
// order lines' product labels. Until a part installs its routine, the
// routine that needs it says so in the message log and does not pretend to
// have done the work.
//
// Window thread only.

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class QWidget;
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
    // The same question, and the mark written into every lot of the current
    // company with the delivery-note number (the number of lots marked), in
    // the caller's open DAGPTY: the delivery-note registration keeps it open.
    std::function<bool(TDbfTb &lots, const QString &letterNumber)> dayStatementLotsExistIn;
    std::function<int(TDbfTb &lots, const QString &letterNumber, const QString &mark)> markDayStatementLots;
    // Starts the delivery-note print and send job in a new child window of
    // the owner, captioned "Verwijderbericht aanvoerbrief aanmaken": mode 4
    // for the delete message of one delivery note, 6 for a list of them
    // (answers item 1 the number or numbers separated by ",", item 2 the
    // order key, item 3 the delivery-note sequence or empty). The job builds
    // and queues the message; true when it was started.
    std::function<bool(QObject *owner, int mode, const QStringList &answers)> startLetterDeleteJob;
    // Shows the trolley-number entry "Invoer stapelwagennummers" of the
    // carts of one order (company, order number) modally over the owner and
    // returns when it is closed.
    std::function<void(QObject *owner, const QString &company, const QString &orderNumber)>
        openTrolleyNumbers;
    // The administration number under which the company is known at the
    // auction location for one of its business (cultivation) locations, as
    // linked in LOCBLOC; empty when there is no link. The table is the
    // caller's open LOCBLOC, or null to open it for the call.
    std::function<QString(TDbfTb *table, const QString &company, const QString &location,
        const QString &auctionCode, const QString &businessLocation)>
        lookupBusinessLocation;
    // The product labels of an order after the order lines' stickers (with
    // the sticker preference asking for them; otherwise done is called at
    // once): a job window of its own over the lines window, done called when
    // that job goes. Returns the job's window, none when none started.
    std::function<QObject *(QWidget *linesWindow, const QString &orderNumber, const QString &caption,
        std::function<void()> done)>
        startOrderProductLabels;
    // The lines window goes first: the product-label job in that job window
    // no longer calls it back.
    std::function<void(QObject *jobWindow)> forgetOrderLinesWindow;
    // Shows the sales forecast "Verkoopprognose" modally over the owner for
    // a buyer and a product (ORDER field 4 and ORDREG field 6, blank for
    // all) and a period, and returns when it is closed.
    std::function<void(QWidget *owner, const QString &buyer, const QString &product, const QDate &from,
        const QDate &to)>
        openSalesForecast;
};

// The delete-message modes of the delivery-note print job.
inline constexpr int kLetterDeleteOne = 4;
inline constexpr int kLetterDeleteList = 6;

// Hands a delete message to the installed print job; until one is
// installed, says in the message log that it was not made and returns false.
bool StartLetterDeleteJob(QObject *owner, int mode, const QStringList &answers);

// The LOCBLOC number of (company, auction location letter, auction code,
// business location) through the installed look-up; empty when there is no
// link, and when no look-up is installed (then the message log says so once).
QString LookupBusinessLocation(TDbfTb *table, const QString &company, const QString &location,
    const QString &auctionCode, const QString &businessLocation);

// The installed services; members left empty are not installed.
TOrderNeighbourServices &OrderNeighbourServices();

// Adds a line to the message log (and the program log when no message log
// runs): a pass that stops on an error says so instead of ending silently.
void LogOrderMessage(const QString &text);
