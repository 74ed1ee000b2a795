#include "products/product_locations.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "platform/dbase/dbase_error.h"
#include "products/table_use_p.h"

using namespace products_internal;
namespace lf = product_location_fields;

namespace {

QString Padded(const TDbfTb &t, int field, const QString &value)
{
    return PadRight(value, std::uint16_t(t.FieldSize(field)), QLatin1Char(' '));
}

QString LineNumber(const TDbfTb &t, int line)
{
    return PadLeft(QString::number(line), std::uint16_t(t.FieldSize(lf::kLine)), QLatin1Char(' '));
}

} // namespace

QString GetProductLocation(
    QObject *owner, TDbfTb *locationTable, const QString &product, const QString &auctionCentreKey)
{
    if (IsBlank(product)) {
        return QString();
    }
    TTableUse use(owner, locationTable, TableIdPRODLOC);
    if (!use) {
        return QString();
    }
    TDbfTb &t = *use.Table();
    t.SetIndexNr(2);
    const QString storedProduct = Padded(t, lf::kProduct, product);
    const QString storedCentre = Padded(t, lf::kAuctionCentre, auctionCentreKey);
    t.FindKeyValues(std::array { storedProduct, storedCentre, QString() });
    for (; !t.Eof(); t.Next()) {
        if (PaddedField(t, lf::kProduct) != storedProduct
            || PaddedField(t, lf::kAuctionCentre) != storedCentre) {
            break;
        }
        const QString code = PaddedField(t, lf::kLocationCode);
        if (!IsBlank(code)) {
            return code;
        }
    }
    return QString();
}

std::vector<TProductLocationRow> LoadProductLocationRows(
    TDbfTb *locationTable, const QString &product)
{
    std::vector<TProductLocationRow> rows;
    if (IsBlank(product)) {
        return rows;
    }
    TTableUse use(nullptr, locationTable, TableIdPRODLOC);
    if (!use) {
        return rows;
    }
    TDbfTb &t = *use.Table();
    const QStringList leading { Padded(t, lf::kProduct, product) };
    for (bool found = SeekLeading(t, leading); found && MatchesLeading(t, leading); t.Next()) {
        rows.push_back({ PaddedField(t, lf::kAuctionCentre), PaddedField(t, lf::kLocationCode) });
    }
    return rows;
}

bool SaveProductLocationRows(QObject *owner, TDbfTb *locationTable, const QString &product,
    const std::vector<TProductLocationRow> &rows)
{
    if (IsBlank(product)) {
        return false;
    }
    TTableUse use(owner, locationTable, TableIdPRODLOC);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    const QString storedProduct = Padded(t, lf::kProduct, product);
    int written = 0;
    try {
        for (const TProductLocationRow &row : rows) {
            if (IsBlank(row.locationCode)) {
                continue;
            }
            ++written;
            TStrList list;
            list.Put(t.FieldCount(), QString());
            list.Put(lf::kProduct, storedProduct);
            list.Put(lf::kLine, LineNumber(t, written));
            list.Put(lf::kAuctionCentre, row.auctionCentre);
            list.Put(lf::kLocationCode, row.locationCode);
            t.SetIndexNr(1);
            t.SaveListByKey(list, t.FieldCount(), t.KeyMap());
        }
        // The lines beyond the ones written belong to rows removed.
        t.SetIndexNr(1);
        for (;;) {
            t.FindKeyValues(std::array { storedProduct, LineNumber(t, written + 1) });
            if (t.Eof() || PaddedField(t, lf::kProduct) != storedProduct) {
                break;
            }
            const int line = int(RoundToInteger(TextToFloat(PaddedField(t, lf::kLine))));
            if (line >= 1 && line <= written) {
                break;
            }
            t.BlankRecord();
        }
    } catch (const plonix::dbase::DbaseError &) {
        return false;
    }
    return true;
}

void DeleteProductLocations(TDbfTb *locationTable, const QString &product)
{
    if (IsBlank(product)) {
        return;
    }
    TTableUse use(nullptr, locationTable, TableIdPRODLOC);
    if (!use) {
        return;
    }
    use->BlankRecordsWithKey(
        std::array { Padded(*use.Table(), lf::kProduct, product) }, use->KeyMap());
}
