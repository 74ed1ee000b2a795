#pragma once

// The transport-order file "to2.csv" and its sender program.
//
// A transport order (header, lines, per line its crate orders or the
// products of its sales order) is handed to the carrier by an outside
// program: the order is written as "to2.csv" in the program's folder, then
// the program is started with that file name and waited for. The file holds
// the carrier's web-service password, so only the user may read it.
//
// The values here are the ones read from the tables: EAN codes already
// looked up for the relations and locations of a line, the products of a
// sales order already summed.
//
// Window thread only (the sender is waited for).

#include "core/lists.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// Field separator of the transport-order file.
inline const QString kTransportOrderSeparator = QStringLiteral("[stop]");
inline const QString kTransportOrderFileName = QStringLiteral("to2.csv");

// Kinds of a transport order (choice list "TROPSRT "): what follows a line.
inline const QString kTransportKindCrates = QStringLiteral("FB ");
inline const QString kTransportKindProducts = QStringLiteral("VE ");

// The carrier of the header, with its web-service settings.
struct TTransportCarrier {
    QString relation; // relation number as shown in the messages
    QString userName;
    QString password;
    QString address;
    QString mailAddress;
};

struct TTransportCrateOrder {
    QString packaging;
    QString quantity;
};

struct TTransportProduct {
    QString description;
    double pieces = 0;
};

// One line with the EAN codes of its parties (empty when not set) and the
// numbers they were looked up for (for the messages).
struct TTransportOrderFileLine {
    QString orderNumber; // field 3; blank when the line has no sales order
    QString principal, principalEan; // field 7
    QString company, companyEan; // field 5
    QString buyer, buyerEan; // field 6
    QString carrier, carrierEan; // field 11
    QString payer, payerEan; // field 8
    QString companyLocation, companyLocationEan; // field 9
    QString deliveryLocation, deliveryLocationEan; // field 10
    QString cartType; // field 12
    double carts = 0; // field 14
    double extra = 0; // field 24
    QString dates[4]; // fields 16, 18, 20, 22
    QString times[4]; // fields 17, 19, 21, 23
    std::vector<TTransportCrateOrder> crates; // kind "FB "
    std::vector<TTransportProduct> products; // kind "VE "
};

struct TTransportOrderFileData {
    QString companyNumber; // header field 1
    QString number; // header field 2
    QString kind; // header field 8
    TTransportCarrier carrier;
    std::vector<TTransportOrderFileLine> lines; // in line-number order
};

// The records of the file (without line ends), or the Dutch message of the
// first missing setting or EAN code in `error` and an empty list.
QStringList TransportOrderRecords(const TTransportOrderFileData &data, QString *error);

// Writes the records as "to2.csv" in `folder`: Windows code page, CR LF,
// readable by the user only, under a temporary name renamed at the end so a
// failed write leaves no half file. False with the message in `error`.
bool WriteTransportOrderFile(const QString &folder, const QStringList &records, QString *error);

// Starts the sender program with "to2.csv" as its single argument (no shell;
// the program reads the file from its own folder), and waits until it ends;
// its exit code is not looked at. False with a message when it could not be
// started.
bool RunTransportOrderSender(const QString &program, QString *error);

// The status after a send: "NW " becomes "VS ", then "VS " becomes "OV ".
QString SentTransportOrderStatus(const QString &status);

// The whole send: checks, the file, the program, the status. `status` is
// changed only when the program ran. Messages go to `log` (the text and how
// long to show it, in seconds); an error of the file or the program is given
// as "De volgende fout is opgetreden: " and its message.
struct TTransportSendResult {
    bool sent = false;
    QString status;
};
TTransportSendResult SendTransportOrder(const QString &senderProgram,
    const TTransportOrderFileData &data, const QString &status,
    const std::function<void(const QString &text, int seconds)> &log,
    const std::function<bool(const QString &program, QString *error)> &run
    = RunTransportOrderSender);

class TDbfTb;
struct TTransportOrderLine;

// Appends the sales order as a line of its transport order (key the order's
// company and the transport-order number): nothing when a line already has
// the order number, else a line numbered after the existing ones with the
// order's parties, cart type and carts. `table` is a caller's open TROPR or
// nullptr. False when the table could not be used or written.
bool AddTransportOrderLine(TDbfTb *table, const TTransportOrderLine &line);

// Installs AddTransportOrderLine where the order routines add a saved order
// to its transport order, and the central mailbox's services
// (InstallCentralMailboxServices of central_mailbox.h).
void InstallTransportOrderServices();

// Reads the transport order of the company and number with its carrier, its
// lines in line-number order, the EAN codes of their parties and the crate
// orders or products of each line, for TransportOrderRecords. False when
// there is no such transport order (or its tables could not be used).
bool LoadTransportOrderFileData(
    const QString &company, const QString &number, TTransportOrderFileData &data, QString *status);

// Writes the status into the transport order's own record; false when it is
// not there.
bool StoreTransportOrderStatus(const QString &company, const QString &number, const QString &status);

// "&Verzend" after a successful save: reads the stored transport order,
// sends it (SendTransportOrder) and stores the status it moved to. The
// status is written only after the sender program ran.
TTransportSendResult SendStoredTransportOrder(const QString &company, const QString &number,
    const QString &senderProgram, const std::function<void(const QString &text, int seconds)> &log,
    const std::function<bool(const QString &program, QString *error)> &run
    = RunTransportOrderSender);

// The lines of a transport order as the lines table edits them: each row
// holds TROPR fields 1..24 at list positions 1..24.
struct TTransportOrderLines {
    std::vector<TStrList> rows;
    QStringList loadedNumbers; // line numbers as stored
};

// Every line of the transport order, in line-number order.
bool LoadTransportOrderLines(const QString &company, const QString &number, TTransportOrderLines &lines);

// Stores the rows: a row with a company ("GLN Leverancier") under its
// position (from 1) in the header's key, over the stored line of that number
// or in a free record; a row without one is not stored. A row that was a
// loaded line of this order (its items 1 and 2 as loaded) and now has
// another position takes that line's crate orders to its new number; a
// new row starts without any. A loaded line number that was not stored
// again loses its crate orders and its record. The stored numbers become the
// loaded ones and the rows carry them (a row not stored none).
bool SaveTransportOrderLines(const QString &company, const QString &number, TTransportOrderLines &lines);

// The crate orders of a line (key: the line's key and number): every row
// with a code and a quantity stored by (line key, code); loaded codes no
// longer present are removed.
struct TTransportCrateRows {
    std::vector<TTransportCrateOrder> rows;
    QStringList loadedCodes;
};
bool LoadTransportCrateOrders(const QString &lineKey, TTransportCrateRows &crates);
bool SaveTransportCrateOrders(const QString &lineKey, TTransportCrateRows &crates);

// Deletes the transport order: its lines with their crate orders first, then
// the header.
bool DeleteTransportOrder(const QString &company, const QString &number);

class QObject;

// The number a new transport order of the company would get: the company
// counter "TRO", read without using it up; empty when there is none.
QString ProposeTransportOrderNumber(QObject *owner, const QString &company);

// Saves the header (TROP fields 1..8 at list positions 1..8) and then its
// lines: a blank company becomes the current one, a blank date the working
// date; a new header takes its number from the counter "TRO" now (at least
// the typed number) and keeps it in the list. True only when both the
// header and the lines were written; a header whose number cannot be taken
// is not written.
bool SaveTransportOrder(QObject *owner, TStrList &header, bool isNew, TTransportOrderLines &lines);
