/*
 * Reads, rewrites and deletes a product's numbered location lines. Each entry point turns away a
 * blank product number, then takes the caller's table or opens one through TTableUse, and gives an
 * empty or false result when there is none. Look-ups pad their key texts to the field widths
 * first, because they are compared with whole stored fields. Saving renumbers the lines from 1,
 * and the single look-up depends on that order to pick the first code.
 */
#include "products/product_locations.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "platform/dbase/dbase_error.h"
#include "products/table_use_p.h"

using namespace products_internal;
namespace locf = product_location_fields;

namespace {

QString ProductLocationsPadded(const TDbfTb &t, int field, const QString &value)
{
    return PadRight(value, std::uint16_t(t.FieldSize(field)), QLatin1Char(' '));
}

// Right alignment makes text order equal number order: " 9" sorts before "10", while a
// left-aligned "9" would come after it.
QString LineNumber(const TDbfTb &t, int line)
{
    return PadLeft(QString::number(line), std::uint16_t(t.FieldSize(locf::kLine)), QLatin1Char(' '));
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
    const QString storedProduct = ProductLocationsPadded(t, locf::kProduct, product);
    const QString storedCentre = ProductLocationsPadded(t, locf::kAuctionCentre, auctionCentreKey);
    // The empty line number sorts ahead of every real one, so the search need not match exactly;
    // the walk starts at the first line of this product and centre.
    t.FindKeyValues(std::array { storedProduct, storedCentre, QString() });
    for (; !t.Eof(); t.Next()) {
        if (PaddedField(t, locf::kProduct) != storedProduct
            || PaddedField(t, locf::kAuctionCentre) != storedCentre) {
            break;
        }
        const QString code = PaddedField(t, locf::kLocationCode);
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
    const QStringList leading { ProductLocationsPadded(t, locf::kProduct, product) };
    for (bool found = SeekLeading(t, leading); found && MatchesLeading(t, leading); t.Next()) {
        rows.push_back({ PaddedField(t, locf::kAuctionCentre), PaddedField(t, locf::kLocationCode) });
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
    const QString storedProduct = ProductLocationsPadded(t, locf::kProduct, product);
    int written = 0;
    try {
        for (const TProductLocationRow &row : rows) {
            if (IsBlank(row.locationCode)) {
                continue;
            }
            ++written;
            TStrList list;
            list.Put(t.FieldCount(), QString());
            list.Put(locf::kProduct, storedProduct);
            list.Put(locf::kLine, LineNumber(t, written));
            list.Put(locf::kAuctionCentre, row.auctionCentre);
            list.Put(locf::kLocationCode, row.locationCode);
            // Under index 1 the key is product and line number, so a row replaces the old line of
            // that number even if its auction centre differs.
            t.SetIndexNr(1);
            t.SaveListByKey(list, t.FieldCount(), t.KeyMap());
        }
        // The lines beyond the ones written belong to rows removed.
        t.SetIndexNr(1);
        for (;;) {
            t.FindKeyValues(std::array { storedProduct, LineNumber(t, written + 1) });
            if (t.Eof() || PaddedField(t, locf::kProduct) != storedProduct) {
                break;
            }
            const int line = int(RoundToInteger(TextToFloat(PaddedField(t, locf::kLine))));
            // Ends the loop before a line just written could be deleted.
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
    // The product number leads both indexes, so this one-part key covers all its lines under
    // either.
    use->BlankRecordsWithKey(
        std::array { ProductLocationsPadded(*use.Table(), locf::kProduct, product) }, use->KeyMap());
}
