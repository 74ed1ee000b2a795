#pragma once

// The sales forecast "Verkoopprognose": per buyer and product, the quantity
// on forecast orders (ORDER field 81 "J") of a period against the quantity
// sold on ordinary orders (neither forecast nor template) in the same
// period, both counted over the product lines (kind "P") by delivery date.
// One row per pair met on the forecast orders, in the order first met;
// pairs that were sold but never forecast get none.
//
// The caller opens ORDER and ORDREG (RELATIE and PROD for the names; null
// leaves them empty); their indexes are given back as found. Window thread
// only.

#include <QDate>
#include <QString>

#include <vector>

class TDbfTb;

struct TSalesForecastRow {
    qint64 buyer = 0;   // 0 when the buyer text is no number
    QString buyerName;
    qint64 product = 0; // 0 when the product text is no number
    QString productDescription;
    qint64 forecast = 0;
    qint64 realised = 0;
};

struct TSalesForecastTables {
    TDbfTb *orders = nullptr;
    TDbfTb *orderLines = nullptr;
    TDbfTb *relations = nullptr;
    TDbfTb *products = nullptr;
};

// buyer and product in the form of ORDER field 4 and ORDREG field 6 (any
// padding); blank means all. Both dates inclusive.
std::vector<TSalesForecastRow> ComputeSalesForecast(const TSalesForecastTables &tables, const QString &company,
                                                    const QString &buyer, const QString &product, const QDate &from,
                                                    const QDate &to);

// The buyer's name and the product's description of an order or line
// text, whatever its padding (PROD numbers are narrower than the order
// line's); empty when there is none. A null table is opened for the call.
QString ForecastBuyerName(TDbfTb *relations, const QString &buyer);
QString ForecastProductDescription(TDbfTb *products, const QString &product);

// The grid title: "Verkoopprognose", " van: " and the buyer's name with a
// buyer, " voor: " and the product's description with a product.
QString SalesForecastTitle(const QString &buyerName, const QString &productDescription, bool withBuyer,
                           bool withProduct);
