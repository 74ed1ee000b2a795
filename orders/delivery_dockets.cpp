/*
 * Formats and stores the history record of a printed docket, sets the number of copies, and picks
 * and marks the carts of a docket. The functions share no state of their own; they work on their
 * arguments and on tables the caller has open. ListsCart tests the same mark that
 * MarkCartsOnDocket writes, so the carts must be chosen before they are marked.
 */
#include "orders/delivery_dockets.h"

#include "core/general/text_functions.h"
#include "core/lists.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "orders/cart_loading.h"

#include <exception>

namespace delivery_dockets {

namespace af = docket_archive_fields;

QString DocketDateText(const QString &ymd)
{
    // "20240315" gives "15-03-24"; an empty text gives "--".
    return ymd.mid(6, 2) + QLatin1Char('-') + ymd.mid(4, 2) + QLatin1Char('-') + ymd.mid(2, 2);
}

void WriteDeliveryDocketArchive(TDbfTb &archive, const TDocketArchiveTexts &texts, const QStringList &scriptLines)
{
    const QString kind = QString::fromLatin1(kDocketKind);
    const QString company
        = texts.company.trimmed().rightJustified(archive.FieldWidth(af::kCompany), QLatin1Char(' '));
    TStrList list;
    // Ten blank entries, 0 to 9, let the field numbers 1 to 9 serve directly as list positions.
    for (int f = 0; f <= af::kFieldCount; ++f) {
        list.Add(QString());
    }
    list.Put(af::kKind, kind);
    list.Put(af::kCompany, company);
    list.Put(af::kOrderNumber,
             texts.orderNumber.trimmed().rightJustified(archive.FieldWidth(af::kOrderNumber), QLatin1Char(' ')));
    list.Put(af::kBuyer, texts.buyer.trimmed().rightJustified(archive.FieldWidth(af::kBuyer), QLatin1Char(' ')));
    list.Put(af::kSearchCode, texts.searchCode);
    list.Put(af::kDeliveryDate, DocketDateText(texts.auctionDateYmd));
    list.Put(af::kDeliveryDateYmd, texts.auctionDateYmd);
    list.Put(af::kScript, scriptLines.join(QStringLiteral("\r\n")));
    list.Put(af::kKindCompany, kind + company);
    archive.SaveListByKey(list, af::kFieldCount, TKeyFields{3, af::kKind, af::kCompany, af::kOrderNumber});
}

int DocketCopies(double companyCopies, bool toPrinter)
{
    if (!toPrinter) {
        return 1;
    }
    const std::int64_t copies = RoundToInteger(companyCopies);
    // 2.6 gives 3 copies; 0 or a negative number still gives one.
    return copies < 1 ? 1 : int(copies);
}

bool ListsCart(double timesScanned, const QString &docketMark, bool allCarts)
{
    if (allCarts) {
        return true;
    }
    return timesScanned >= 1 && docketMark.trimmed().toUpper() != QLatin1String("J");
}

int MarkCartsOnDocket(TDbfTb &carts, const std::vector<TDocketCart> &listed)
{
    namespace cf = cart_fields;
    int missed = 0;
    TIndexScope scope(carts, 1);
    for (const TDocketCart &cart : listed) {
        try {
            const QString key[2] = {cart.orderKey, cart.sequence};
            if (!carts.FindKeyFields(key, TKeyFields{2, cf::kOrderKey, cf::kSequence})) {
                ++missed;
                continue;
            }
            carts.EditWithRetry(3000);
            carts.SetFieldText(cf::kDocketMark, QStringLiteral("J"));
            carts.Post();
        } catch (const std::exception &) {
            // The edit may still be open on this cart's record, so it is dropped before the next
            // search. A failing Cancel is swallowed too, so that the remaining carts still get
            // their turn.
            try {
                carts.Cancel();
            } catch (const std::exception &) {
            }
            ++missed;
        }
    }
    return missed;
}

} // namespace delivery_dockets
