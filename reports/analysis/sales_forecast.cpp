/*
 * Sets forecast orders against ordinary ones: for each buyer and product with a forecast in the
 * period it gives the units forecast and the units sold. ComputeSalesForecast passes over the
 * orders twice, first the forecast ones and then the others, while AddLines sums the product lines
 * of each accepted order per pair. Rows follow the forecast pairs, so sales without a forecast do
 * not show. The remaining functions look up names and build the title.
 */
#include "reports/analysis/sales_forecast.h"

#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "masters/relation.h"
#include "orders/order.h"
#include "products/product.h"

#include <QHash>

#include <cmath>

using namespace Qt::StringLiterals;
using table_use::PaddedField;
using table_use::TrimBoth;

namespace of = order_fields;
namespace lf = order_line_fields;

namespace {

// The whole number a text starts with after its leading blanks; 0 for none.
qint64 SalesForecastNumberOf(const QString &text)
{
    bool ok = false;
    const qint64 value = TrimBoth(text).toLongLong(&ok);
    return ok ? value : 0;
}

// Nearest whole number, a half going to the even one.
qint64 Whole(double value) { return qint64(std::nearbyint(value)); }

// Compared as text without the padding: "  12" equals "12", but "012" does not.
bool SameCode(const QString &a, const QString &b) { return TrimBoth(a) == TrimBoth(b); }

// Totals per (buyer, product) pair in the order the pairs were first met.
struct TPairTotals {
    // The hash has no dependable order, so this list keeps it. Add enters a new pair in both,
    // which gives each listed pair exactly one total.
    QStringList order;
    QHash<QString, double> totals;
    void Add(const QString &pair, double quantity)
    {
        auto it = totals.find(pair);
        if (it == totals.end()) {
            order << pair;
            totals.insert(pair, quantity);
        } else {
            *it += quantity;
        }
    }
};

// Adds the product lines of the current order to the totals.
void AddLines(TDbfTb &orders, TDbfTb &lines, const QString &product, TPairTotals &totals)
{
    // The lines must already be in the order order_line_indexes::kKey, which ComputeSalesForecast
    // selects: the loop stops at the first line with another order key.
    const QString orderKey = PaddedField(orders, of::kCompany) + PaddedField(orders, of::kOrderNumber);
    const QString buyer = PaddedField(orders, of::kBuyer);
    const QString key[1] = {orderKey};
    lines.FindKeyFields(key, TKeyFields{1, lf::kOrderKey});
    for (; !lines.Eof() && PaddedField(lines, lf::kOrderKey) == orderKey; lines.Next()) {
        if (TrimBoth(PaddedField(lines, lf::kKind)) != QLatin1String("P")) {
            continue;
        }
        const QString lineProduct = PaddedField(lines, lf::kProduct);
        if (!TrimBoth(product).isEmpty() && !SameCode(lineProduct, product)) {
            continue;
        }
        // Both parts keep their field padding, so that the pair can be cut apart by width later.
        // Without it buyer 12 with product 345 and buyer 123 with product 45 would both become
        // "12345" and share one total.
        totals.Add(buyer + lineProduct, lines.GetFieldNumber(lf::kTotalUnits));
    }
}

} // namespace

std::vector<TSalesForecastRow> ComputeSalesForecast(const TSalesForecastTables &tables, const QString &company,
                                                    const QString &buyer, const QString &product, const QDate &from,
                                                    const QDate &to)
{
    std::vector<TSalesForecastRow> rows;
    if (tables.orders == nullptr || tables.orderLines == nullptr || !from.isValid() || !to.isValid()) {
        return rows;
    }
    TDbfTb &orders = *tables.orders;
    TDbfTb &lines = *tables.orderLines;
    const QString fromYmd = from.toString(u"yyyyMMdd"_s);
    const QString toYmd = to.toString(u"yyyyMMdd"_s);
    const QString companyKey = table_use::KeyValueFor(orders, of::kCompany, company);
    if (companyKey.isEmpty()) {
        return rows;
    }
    const bool anyBuyer = TrimBoth(buyer).isEmpty();
    // Both bounds count. As a loop condition this ends the pass at the first later date, so the
    // orders must be read in date order starting from fromYmd.
    const auto inPeriod = [&] {
        const QString ymd = PaddedField(orders, of::kDeliveryDateYmd);
        return ymd >= fromYmd && ymd <= toYmd;
    };
    // Held through both passes, since AddLines searches the lines in each.
    TIndexScope lineIndex(lines, order_line_indexes::kKey);

    // The forecast orders of the company, by date.
    TPairTotals forecast;
    {
        TIndexScope byForecast(orders, order_indexes::kForecasts);
        const QString forecastKey = u"J"_s + companyKey;
        const QString key[2] = {forecastKey, fromYmd};
        orders.FindKeyFields(key, TKeyFields{2, of::kForecastCompany, of::kDeliveryDateYmd});
        for (; !orders.Eof() && PaddedField(orders, of::kForecastCompany) == forecastKey && inPeriod();
             orders.Next()) {
            if (anyBuyer || SameCode(PaddedField(orders, of::kBuyer), buyer)) {
                AddLines(orders, lines, product, forecast);
            }
        }
    }
    // What was sold on ordinary orders in the same period.
    TPairTotals realised;
    // Rows come from forecast pairs alone, so without any the second pass can be skipped.
    if (!forecast.order.isEmpty()) {
        TIndexScope byDate(orders, order_indexes::kByDeliveryDate);
        const QString key[2] = {companyKey, fromYmd};
        orders.FindKeyFields(key, TKeyFields{2, of::kCompany, of::kDeliveryDateYmd});
        for (; !orders.Eof() && PaddedField(orders, of::kCompany) == companyKey && inPeriod(); orders.Next()) {
            // This search goes by company and date only; a forecast order let through here would
            // count as its own sale.
            if (TrimBoth(PaddedField(orders, of::kIsForecast)) == QLatin1String("J") ||
                TrimBoth(PaddedField(orders, of::kIsTemplate)) == QLatin1String("J")) {
                continue;
            }
            if (anyBuyer || SameCode(PaddedField(orders, of::kBuyer), buyer)) {
                AddLines(orders, lines, product, realised);
            }
        }
    }
    const int buyerWidth = orders.FieldSize(of::kBuyer);
    const int productWidth = lines.FieldSize(lf::kProduct);
    for (const QString &pair : std::as_const(forecast.order)) {
        TSalesForecastRow row;
        const QString buyerText = pair.left(buyerWidth);
        const QString productText = pair.mid(buyerWidth, productWidth);
        row.buyer = SalesForecastNumberOf(buyerText);
        row.product = SalesForecastNumberOf(productText);
        if (tables.relations != nullptr) {
            row.buyerName = ForecastBuyerName(tables.relations, buyerText);
        }
        if (tables.products != nullptr) {
            row.productDescription = ForecastProductDescription(tables.products, productText);
        }
        row.forecast = Whole(forecast.totals.value(pair));
        // A pair without sales has no entry and gives 0. Rounding comes after summing: two lines
        // of 0.4 make 1, not 0.
        row.realised = Whole(realised.totals.value(pair));
        rows.push_back(row);
    }
    return rows;
}

namespace {

// Right-aligns a number to the width of the table's field 1: "42" in a width of 6 gets four
// leading blanks. A blank number or a table that cannot be opened gives an empty text, on which
// the callers skip the lookup.
QString Normalised(TDbfTb *table, int tableId, const QString &number)
{
    table_use::TTableUse use(nullptr, table, tableId);
    if (!use || TrimBoth(number).isEmpty()) {
        return QString();
    }
    return TrimBoth(number).rightJustified(use->FieldSize(1), u' ');
}

} // namespace

QString ForecastBuyerName(TDbfTb *relations, const QString &buyer)
{
    const QString key = Normalised(relations, TableIdRELATIE, buyer);
    return key.isEmpty() ? QString() : GetRelationName(relations, key);
}

QString ForecastProductDescription(TDbfTb *products, const QString &product)
{
    const QString key = Normalised(products, TableIdPROD, product);
    return key.isEmpty() ? QString() : GetProductDescription(products, key);
}

// With both flags set the title reads "Verkoopprognose van: X voor: Y"; the flags alone decide, so
// an empty name still gets its label.
QString SalesForecastTitle(const QString &buyerName, const QString &productDescription, bool withBuyer,
                           bool withProduct)
{
    QString title = u"Verkoopprognose"_s;
    if (withBuyer) {
        title += u" van: "_s + buyerName;
    }
    if (withProduct) {
        title += u" voor: "_s + productDescription;
    }
    return title;
}
