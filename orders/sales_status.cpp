/*
 * Builds the sales-order status rows for one company and day by walking the orders through their
 * delivery-date index. For each order kept, it looks up the order's lines by order key and adds up
 * their carts. The two index scopes are set before the searches, because both loops stop at the
 * first record with another key and so rely on index order. The status words come from a small
 * letter table that other code can also ask for directly.
 */
#include "orders/sales_status.h"

#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "masters/relation.h"
#include "orders/order.h"

#include <array>

namespace of = order_fields;
namespace lf = order_line_fields;
using table_use::PaddedField;
using table_use::TrimBoth;

namespace {

constexpr int kPickingListStatus = 43; // ORSTRL
constexpr int kIsForecast = 81;        // ORISPRG

// Text that is not a number counts as 0, and a fraction is cut off: " 12.7" gives 12.
qint64 Whole(const QString &text)
{
    bool ok = false;
    const double value = TrimBoth(text).toDouble(&ok);
    return ok ? qint64(value) : 0;
}

} // namespace

// Just the first non-blank character counts, in either case: " k" gives "Klaargezet". A letter
// outside the table comes back as itself, so an unknown state stays visible.
QString SalesStatusText(const QString &sendStatus)
{
    const QString letter = TrimBoth(sendStatus).left(1).toUpper();
    static const std::array<std::pair<const char *, const char *>, 7> kWords{ {
        { "A", "Afgedrukt" },
        { "K", "Klaargezet" },
        { "V", "Verzonden" },
        { "Z", "Gewijzigd na verz." },
        { "B", "Goed bevestigd" },
        { "X", "Fout bevestigd" },
        { "F", "Andere fout" },
    } };
    if (letter.isEmpty()) {
        return QStringLiteral("Nieuw");
    }
    for (const auto &[code, words] : kWords) {
        if (letter == QLatin1String(code)) {
            return QString::fromUtf8(words);
        }
    }
    return letter;
}

std::vector<TSalesStatusRow> ReadSalesStatus(QObject *owner, const QString &company, const QDate &day)
{
    std::vector<TSalesStatusRow> rows;
    table_use::TTableUse orders(owner, nullptr, TableIdORDER);
    table_use::TTableUse lines(owner, nullptr, TableIdORDREG);
    table_use::TTableUse relations(owner, nullptr, TableIdRELATIE);
    // Orders and lines are required, but without the relation table the rows are still made, with
    // a blank buyer name.
    if (!orders || !lines || !day.isValid()) {
        return rows;
    }
    TDbfTb &o = *orders.Table();
    TDbfTb &l = *lines.Table();
    const QString companyKey = table_use::KeyValueFor(o, of::kCompany, company);
    const QString ymd = day.toString(QStringLiteral("yyyyMMdd"));
    if (companyKey.isEmpty()) {
        return rows;
    }
    TIndexScope byDate(o, order_indexes::kByDeliveryDate);
    TIndexScope byLine(l, order_line_indexes::kKey);
    const QString key[2] = { companyKey, ymd };
    o.FindKeyFields(key, TKeyFields{ 2, of::kCompany, of::kDeliveryDateYmd });
    // The search result is not tested: the loop condition checks company and date itself, so a day
    // without orders gives no rows.
    for (; !o.Eof() && PaddedField(o, of::kCompany) == companyKey && PaddedField(o, of::kDeliveryDateYmd) == ymd;
         o.Next()) {
        if (TrimBoth(PaddedField(o, of::kIsTemplate)) == QLatin1String("J")
            || TrimBoth(PaddedField(o, kIsForecast)) == QLatin1String("J")) {
            continue;
        }
        TSalesStatusRow row;
        row.status = SalesStatusText(PaddedField(o, of::kSendStatus));
        row.orderNumber = Whole(PaddedField(o, of::kOrderNumber));
        row.buyerName = relations ? GetRelationName(relations.Table(), PaddedField(o, of::kBuyer)) : QString();
        // Both parts keep their padding, since the key is compared in full with the padded key
        // field of the lines.
        const QString orderKey = PaddedField(o, of::kCompany) + PaddedField(o, of::kOrderNumber);
        const QString lineKey[1] = { orderKey };
        l.FindKeyFields(lineKey, TKeyFields{ 1, lf::kOrderKey });
        for (; !l.Eof() && PaddedField(l, lf::kOrderKey) == orderKey; l.Next()) {
            if (TrimBoth(PaddedField(l, lf::kDelivery)) != QLatin1String("L")) {
                continue;
            }
            const qint64 carts = Whole(PaddedField(l, lf::kCarts));
            row.cartsToDeliver += carts;
            // The two subtotals are independent, so a line can count in both. Lines of 3 carts
            // (listed, no trip) and 2 carts (listed, trip 7) give 5 to deliver, 5 listed and 2 on
            // a trip.
            if (!TrimBoth(PaddedField(l, kPickingListStatus)).isEmpty()) {
                row.cartsOnPickingList += carts;
            }
            if (Whole(PaddedField(l, lf::kTrip)) > 0) {
                row.cartsOnTrip += carts;
            }
        }
        rows.push_back(row);
    }
    return rows;
}
