#pragma once

// Questions about order lines that other parts of the program ask: which
// order a delivery note belongs to, which order line a day-statement lot
// matches and its figures, the pieces of a delivery note per cultivation and
// of an order per product, and the carts and layers an order's lines fill.
//
// Each takes the caller's open tables or none (then opens its own); the
// caller's indexes are given back. None of them writes. Window thread only.

#include "core/lists.h"

#include <QString>

class QObject;
class TDbfTb;

// The ORBDOR of the first order with a line on the delivery note (number and
// version) whose auction code and location equal the given ones; empty when
// there is none.
QString FindOrderByLetter(QObject *owner, TDbfTb *lines, TDbfTb *orders,
    const QString &auctionLocation, const QString &auctionCode, const QString &letterVersion,
    const QString &letterNumber, TDbfTb *centres);

struct TDayStatementMatch {
    bool cartTypeMark = false;
    int letterField = 0; // ORAVB
    double price = 0; // ORPPS
    double totalPieces = 0; // ORTOTST
    double packages = 0; // ORTFU
    double packagesPerCart = 1; // ORAFL x ORALK
    int piecesPerPackage = 0; // ORSTF
    double layers = 0; // of the order's lines on the note
    double carts = 0; // of the order's lines on the note
    QString largeLot; // ORGP
    QString deliveryStamp; // ORIVDTM
    QString packaging; // ORFUST
    QString quality; // ORKWA
    QString product; // ORPRD
    QString companyLocation; // ORDER OTEELT
    QString lineNumber; // ORVNR
    QString salesMethod; // ORDER OVW
    QString transporter; // ORDER ORLTR1
    QString deliveryDate; // ORDER OILDTM as dd-mm-yyyy
    QString orderNumber; // ORID
    QString company; // first 3 of ORBDOR
};

// The order line of a day-statement lot: a line on the delivery note
// (number, version) whose order is of the auction and was auctioned within
// 60 days of the statement date ("dd-mm-yyyy"). The pieces per cultivation
// are those of that order on the note; the line's cultivation is added to
// the cultivation codes.
bool MatchDayStatementLine(QObject *owner, TDbfTb *lines, TDbfTb *orders,
    TStrNumList &piecesPerCultivation, QStringList &cultivationCodes, const QString &letterVersion,
    const QString &letterNumber, const QString &auctionCode, const QString &statementDate,
    TDayStatementMatch &match, TDbfTb *centres);

struct TDeliveryNoteLineData {
    QString transporter; // ORDER 5
    QString salesMethod; // ORDER 14
    QString companyLocation; // ORDER 75
    QString product; // ORDREG 6
    QString deliveryStamp; // 5
    double packages = 0; // 12
    double totalPieces = 0; // 13
    double price = 0; // 15
    QString largeLot; // 35
    double packagesPerCart = 0;
};
// True when the line and its order exist; adds the line's pieces to its
// cultivation (the list is not cleared).
bool ReadDeliveryNoteLineData(QObject *owner, TDbfTb *lines, TDbfTb *orders,
    TStrNumList &piecesPerCultivation, const QString &lineNumber, const QString &orderNumber,
    const QString &company, TDeliveryNoteLineData &data);

// The pieces of the order's lines on the delivery note per cultivation; a
// lot followed by partial lines counts through the partial lines.
void SumLetterPiecesPerCultivation(QObject *owner, TDbfTb *lines, const QString &orderKey,
    TStrNumList &piecesPerCultivation, const QString &letterVersion, const QString &letterNumber);
// ORTOTST of the order's "P" and "L" lines per description.
void SumOrderPiecesPerProduct(QObject *owner, TDbfTb *lines, const QString &company,
    TStrNumList &piecesPerProduct, const QString &orderNumber);
// The unrounded carts and layers of the order's "P" and "L" lines; with
// `onlyLines`, of those of the listed line numbers only.
void ComputeOrderCartsAndLayers(QObject *owner, TDbfTb *lines, const QString &orderKey,
    double &layers, double &carts, const QStringList *onlyLines = nullptr);
