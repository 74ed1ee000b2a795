#pragma once

// The picture-auction locations of a product (PRODLOC): numbered lines,
// each an auction-centre key (auction code of 6 and location letter, as
// LOCATIE fields 1 and 2) with the product's location code there.
//
// PRODLOC: 1 product number (as stored in PROD), 2 line number (right-
// aligned; the lines are numbered 1, 2, 3 ... in grid order at every save),
// 3 auction-centre key, 4 location code (a line is stored only with one).
// Index 1 on (1, 2), index 2 on (1, 3, 2).
//
// Product numbers and auction-centre keys are compared as given, so callers
// pass them in their stored form. A table argument is the caller's open
// table or none (opened for the call); the caller's index comes back.
// Window thread only.

#include <QString>

#include <vector>

class QObject;
class TDbfTb;

namespace product_location_fields {
inline constexpr int kProduct = 1;
inline constexpr int kLine = 2;
inline constexpr int kAuctionCentre = 3;
inline constexpr int kLocationCode = 4;
} // namespace product_location_fields

// The location code of the product's first line (by line number) for the
// auction centre that has one, as stored; empty when none.
QString GetProductLocation(
    QObject *owner, TDbfTb *locationTable, const QString &product, const QString &auctionCentreKey);

struct TProductLocationRow {
    QString auctionCentre;
    QString locationCode;
};
// The product's lines in line-number order.
std::vector<TProductLocationRow> LoadProductLocationRows(
    TDbfTb *locationTable, const QString &product);
// Writes the rows that have a location code as lines 1, 2, 3 ... (an
// existing line overwritten whole, else a free record used), then deletes
// every further line of the product. False when the table could not be
// written (what was written stays; the next save writes it again).
bool SaveProductLocationRows(QObject *owner, TDbfTb *locationTable, const QString &product,
    const std::vector<TProductLocationRow> &rows);
// Every line of the product is deleted.
void DeleteProductLocations(TDbfTb *locationTable, const QString &product);
