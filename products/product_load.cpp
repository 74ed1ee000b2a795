/*
 * Finds, computes and stores how a product is packed and stacked on carts. The look-ups search
 * from the most specific load to the most general one and then read the figures from the record on
 * which the cursor was left, so a search and its reading belong together. The grid side loads a
 * product's rows along with their keys, and on saving uses those keys to see which stored loads
 * have disappeared. Where a product has no load of its own, the installed packaging services are
 * asked.
 */
#include "products/product_load.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "platform/dbase/dbase_error.h"
#include "products/table_use_p.h"

#include <cmath>

using namespace products_internal;
namespace plf = product_load_fields;

namespace {

QString ProductLoadPadded(const TDbfTb &t, int field, const QString &value)
{
    return PadRight(value, std::uint16_t(t.FieldSize(field)), QLatin1Char(' '));
}

// The product is left out, as the keys are always used for one product. The parts keep their full
// field width, because the key is later cut by position.
QString LoadKeyOfRecord(const TDbfTb &t)
{
    return PaddedField(t, plf::kPackaging) + PaddedField(t, plf::kFirstSort) + PaddedField(t, plf::kSecondSort);
}

// The searches of the look-up: on the index, with the values padded to
// their fields; `exact` counts only an exact hit, otherwise the nearest
// record counts when its fields `compare` equal the values given for them.
bool ProductLoadSearchLoad(TDbfTb &t, int index, const std::vector<std::pair<int, QString>> &key, bool exact,
                const std::vector<int> &compare)
{
    // The caller's index comes back through the routine's table scope; the
    // cursor must stay on the record found.
    t.SetIndexNr(index);
    std::vector<QString> values;
    for (const auto &[field, value] : key) {
        values.push_back(ProductLoadPadded(t, field, value));
    }
    if (t.FindKeyValues(values)) {
        return true;
    }
    // After a miss the cursor stands on the nearest record; at the end of the table there is none
    // to compare.
    if (exact || t.Eof()) {
        return false;
    }
    // Only the listed fields have to match. With the second sort value searched as blank and
    // fields 1, 2 and 3 listed, a load with the same product, packaging and first sort value
    // counts, whatever its second one is.
    for (int field : compare) {
        for (const auto &[f, value] : key) {
            if (f == field && PaddedField(t, field) != ProductLoadPadded(t, field, value)) {
                return false;
            }
        }
    }
    return true;
}

bool ProductLoadIsDcType(const QString &type) { return type == QStringLiteral("002") || type == QStringLiteral("006"); }

// Steps 2 to 5 of the look-up: exact, then the first sort value, then the
// second, then the packaging alone.
bool SearchByPackaging(TDbfTb &t, const QString &product, const QString &packaging, const QString &firstSort,
                       const QString &secondSort)
{
    using KV = std::vector<std::pair<int, QString>>;
    // From narrow to wide: the first search that hits decides, so changing the order changes which
    // load a product gets.
    if (ProductLoadSearchLoad(t, 1, KV{{1, product}, {2, packaging}, {3, firstSort}, {4, secondSort}}, true, {})) {
        return true;
    }
    if (ProductLoadSearchLoad(t, 1, KV{{1, product}, {2, packaging}, {3, firstSort}, {4, QString()}}, false, {1, 2, 3})) {
        return true;
    }
    // Index 2 has the second sort value ahead of the first, so the pairs stand in that order and
    // the blank one comes last.
    if (ProductLoadSearchLoad(t, 2, KV{{1, product}, {2, packaging}, {4, secondSort}, {3, QString()}}, false, {1, 2, 4})) {
        return true;
    }
    return ProductLoadSearchLoad(t, 1, KV{{1, product}, {2, packaging}, {3, QString()}}, false, {1, 2});
}

double LeadingNumber(const QString &text) { return TextToFloat(text); }

// 2.3 becomes 3 and 2.0 stays 2.
double Ceiling(double value)
{
    const double whole = std::trunc(value);
    return value - whole > 0.0 ? whole + 1.0 : whole;
}

} // namespace

void ListProductLoadKeys(TDbfTb *table, const QString &product, QStringList *keys)
{
    if (keys == nullptr) {
        return;
    }
    keys->clear();
    TTableUse use(nullptr, table, TableIdPRODBEL);
    if (!use || IsBlank(product)) {
        return;
    }
    TDbfTb &t = *use.Table();
    const QStringList leading{ProductLoadPadded(t, 1, product)};
    // Starts at the product's first load and stops at the first record of another product, so it
    // relies on the loads of one product lying together in the index.
    for (bool found = SeekLeading(t, leading); found && MatchesLeading(t, leading); t.Next()) {
        keys->append(LoadKeyOfRecord(t));
    }
}

// The widths come from the table, so without it the parts stay empty and the result is false. With
// widths of 4, 3 and 3, for example, the first sort value would start at position 4 and the second
// at 7.
bool SplitProductLoadKey(TDbfTb *table, const QString &loadKey, QString &packaging, QString &firstSort,
                         QString &secondSort)
{
    packaging.clear();
    firstSort.clear();
    secondSort.clear();
    TTableUse use(nullptr, table, TableIdPRODBEL);
    if (!use) {
        return false;
    }
    const int w2 = use->FieldSize(2);
    const int w3 = use->FieldSize(3);
    const int w4 = use->FieldSize(4);
    packaging = loadKey.mid(0, w2);
    firstSort = loadKey.mid(w2, w3);
    secondSort = loadKey.mid(w2 + w3, w4);
    return true;
}

// On success `packaging` is replaced by that of the load found; on false it and the figures are
// left alone. For a cart type other than "001", "002" and "006" only the pieces per package are
// filled in.
bool LookupProductLoad(TDbfTb *table, const QString &product, const QString &firstSort, const QString &secondSort,
                       const QString &cartType, QString &packaging, TProductLoadFigures &figures)
{
    TTableUse use(nullptr, table, TableIdPRODBEL);
    if (!use || IsBlank(product)) {
        return false;
    }
    TDbfTb &t = *use.Table();
    using KV = std::vector<std::pair<int, QString>>;
    bool counts = false;
    // Without a packaging the product's default load is taken: field 5 marks it for "001", field
    // 11 for "002". Other cart types search with the blank packaging.
    if (IsBlank(packaging) && cartType == QStringLiteral("001")) {
        counts = ProductLoadSearchLoad(t, 3, KV{{1, product}, {5, QStringLiteral("J")}}, true, {});
    } else if (IsBlank(packaging) && cartType == QStringLiteral("002")) {
        counts = ProductLoadSearchLoad(t, 4, KV{{1, product}, {11, QStringLiteral("J")}}, true, {});
    } else {
        counts = SearchByPackaging(t, product, packaging, firstSort, secondSort);
    }
    if (!counts) {
        return false;
    }
    packaging = PaddedField(t, plf::kPackaging);
    figures.piecesPerPackage = PaddedField(t, plf::kPiecesPerPackage);
    if (ProductLoadIsDcType(cartType)) {
        figures.packagesPerLayer = PaddedField(t, plf::kPackagesPerLayerDc);
        figures.layersPerCart = PaddedField(t, plf::kLayersPerCartDc);
    } else if (cartType == QStringLiteral("001")) {
        figures.packagesPerLayer = PaddedField(t, plf::kPackagesPerLayerTrolley);
        figures.layersPerCart = PaddedField(t, plf::kLayersPerCartTrolley);
    }
    return true;
}

bool FindProductLoad(TDbfTb *table, const QString &product, const QString &firstSort, const QString &secondSort,
                     const QString &packaging, const QString &cartType, int piecesPerPackage,
                     int &packagesPerLayer, int &layersPerCart)
{
    packagesPerLayer = 0;
    layersPerCart = 0;
    TTableUse use(nullptr, table, TableIdPRODBEL);
    if (!use || IsBlank(product)) {
        return false;
    }
    TDbfTb &t = *use.Table();
    using KV = std::vector<std::pair<int, QString>>;
    bool counts = false;
    // A blank packaging and "999" both ask for the default load of field 5, whatever the cart
    // type.
    if (IsBlank(packaging) || TrimBoth(packaging) == QStringLiteral("999")) {
        counts = ProductLoadSearchLoad(t, 3, KV{{1, product}, {5, QStringLiteral("J")}}, true, {});
    } else {
        counts = SearchByPackaging(t, product, packaging, firstSort, secondSort);
    }
    // Only the one load found is tested: when it holds 12 pieces and 10 are asked, the answer is
    // false with both counts at 0, and no other load is tried.
    if (!counts || RoundToInteger(LeadingNumber(PaddedField(t, plf::kPiecesPerPackage))) != piecesPerPackage) {
        return false;
    }
    // Each type that is not a container type reads the trolley figures here, whereas
    // LookupProductLoad does so for "001" only.
    const bool dc = ProductLoadIsDcType(cartType);
    packagesPerLayer = int(RoundToInteger(
        LeadingNumber(PaddedField(t, dc ? plf::kPackagesPerLayerDc : plf::kPackagesPerLayerTrolley))));
    layersPerCart =
        int(RoundToInteger(LeadingNumber(PaddedField(t, dc ? plf::kLayersPerCartDc : plf::kLayersPerCartTrolley))));
    return true;
}

TProductLoadResult ProductLoadArithmetic(double c, double a, double b, double packages)
{
    TProductLoadResult r;
    r.packagesPerCart = a * b;
    r.pieces = c * packages;
    const double t = c * a * b;
    const double u = c * a;
    // A figure of 0 would divide by zero, so carts becomes 1 then; layers becomes 1 as well when a
    // layer holds nothing or there are no carts.
    r.carts = t == 0.0 ? 1.0 : r.pieces / t;
    r.layers = (u == 0.0 || r.carts == 0.0) ? 1.0 : Ceiling(r.pieces / u / r.carts);
    const double rest = (r.carts - 1.0) * t;
    if (t * r.carts == r.pieces || rest == 0.0 || c == 0.0) {
        r.lastCart = 0.0;
    } else {
        r.lastCart = Ceiling(r.pieces / rest / c);
    }
    return r;
}

bool ComputeProductLoad(TDbfTb *table, const QString &product, const QString &firstSort, const QString &secondSort,
                        const QString &cartType, double packages, QString &packaging, TProductLoadFigures &figures,
                        TProductLoadResult &result)
{
    // When no load is found, `result` keeps its old contents.
    if (!LookupProductLoad(table, product, firstSort, secondSort, cartType, packaging, figures)) {
        return false;
    }
    result = ProductLoadArithmetic(LeadingNumber(figures.piecesPerPackage), LeadingNumber(figures.packagesPerLayer),
                                   LeadingNumber(figures.layersPerCart), packages);
    return true;
}

namespace {

// Created on first use, so it exists whenever another part installs its services.
TPackagingLoadServices &PackagingLoads()
{
    static TPackagingLoadServices services;
    return services;
}

} // namespace

TPackagingLoadServices SetPackagingLoadServices(TPackagingLoadServices services)
{
    // The swap leaves the former services in the parameter, so the caller gets them back and can
    // restore them later.
    std::swap(PackagingLoads(), services);
    return services;
}

bool GetLoadForProductAndFust(TDbfTb *productLoadTable, TDbfTb *packagingLoadTable, TDbfTb *packagingTable,
                              const QString &cartType, const QString &product, const QString &packaging,
                              const QString &firstSort, const QString &secondSort, TProductLoadFigures &figures)
{
    figures = TProductLoadFigures();
    // The look-up overwrites the packaging it is given, while the fallback below needs the one
    // that was asked for.
    QString copy = packaging;
    if (LookupProductLoad(productLoadTable, product, firstSort, secondSort, cartType, copy, figures)) {
        return true;
    }
    figures = TProductLoadFigures();
    const TPackagingLoadServices &services = PackagingLoads();
    // Filled before the packaging load is searched, so the pieces per package may be set even when
    // the result is false.
    if (services.piecesPerPackage) {
        figures.piecesPerPackage = services.piecesPerPackage(packagingTable, cartType, packaging, firstSort, secondSort);
    }
    return services.findPackagingLoad
           && services.findPackagingLoad(packagingLoadTable, packaging, firstSort, secondSort, cartType, figures);
}

// When several codes point to the same sort value, the last position wins: codes S02, S01, S20
// with values a, b, c give c as first and a as second. Lists shorter than four count as blank.
void PickLoadingSortValues(const QStringList &codes, const QStringList &values, QString &firstSort,
                           QString &secondSort)
{
    firstSort.clear();
    secondSort.clear();
    for (int p = 0; p < 4; ++p) {
        const QString code = TrimRightSpaces(codes.value(p));
        if (code == QStringLiteral("S01") || code == QStringLiteral("S20")) {
            firstSort = values.value(p);
        } else if (code == QStringLiteral("S02") || code == QStringLiteral("S21")) {
            secondSort = values.value(p);
        }
    }
}

std::vector<TProductLoadRow> LoadProductLoadRows(TDbfTb *table, const QString &product, QStringList &loadedKeys)
{
    std::vector<TProductLoadRow> rows;
    loadedKeys.clear();
    TTableUse use(nullptr, table, TableIdPRODBEL);
    if (!use || IsBlank(product)) {
        return rows;
    }
    TDbfTb &t = *use.Table();
    const QStringList leading{ProductLoadPadded(t, 1, product)};
    for (bool found = SeekLeading(t, leading); found && MatchesLeading(t, leading); t.Next()) {
        TProductLoadRow row;
        for (int f = 1; f <= plf::kFieldCount; ++f) {
            // The array is indexed by field number, so element 0 is not filled.
            row.fields[std::size_t(f)] = PaddedField(t, f);
        }
        rows.push_back(row);
        loadedKeys.append(LoadKeyOfRecord(t));
    }
    return rows;
}

// `loadedKeys` changes only on success, so after a failed save the next attempt still knows which
// loads were stored before.
bool SaveProductLoadRows(QObject *owner, TDbfTb *table, const QString &product,
                         const std::vector<TProductLoadRow> &rows, QStringList &loadedKeys)
{
    TTableUse use(owner, table, TableIdPRODBEL);
    if (!use || IsBlank(product)) {
        return false;
    }
    TDbfTb &t = *use.Table();
    QStringList written;
    try {
        bool trolleyDefault = false;
        bool containerDefault = false;
        for (const TProductLoadRow &row : rows) {
            if (IsBlank(row.fields[plf::kPackaging])) {
                continue;
            }
            TStrList list;
            list.Put(plf::kProduct, ProductLoadPadded(t, 1, product));
            for (int f = 2; f <= plf::kFieldCount; ++f) {
                list.Put(f, row.fields[std::size_t(f)]);
            }
            // One load per product may be the default of each kind. The first row with "J" keeps
            // it and later ones become "N": J, J, N is stored as J, N, N.
            for (auto [field, taken] : {std::pair<int, bool *>{plf::kTrolleyDefault, &trolleyDefault},
                                        std::pair<int, bool *>{plf::kContainerDefault, &containerDefault}}) {
                if (list.Get(field).startsWith(QLatin1Char('J'))) {
                    if (*taken) {
                        list.Put(field, QStringLiteral("N"));
                    }
                    *taken = true;
                }
            }
            t.SaveListByKey(list, plf::kFieldCount, t.KeyMap());
            // Padded as LoadKeyOfRecord builds its keys; otherwise the comparison below would miss
            // and a load just written would be deleted.
            written.append(ProductLoadPadded(t, 2, list.Get(2)) + ProductLoadPadded(t, 3, list.Get(3)) + ProductLoadPadded(t, 4, list.Get(4)));
        }
        // A row whose packaging or sort values were changed has been saved under its new key, so
        // its old key is missing from `written` and that record is blanked here.
        for (const QString &key : loadedKeys) {
            if (written.contains(key)) {
                continue;
            }
            QString packaging, first, second;
            SplitProductLoadKey(&t, key, packaging, first, second);
            TIndexScope scope(t, 1);
            if (t.FindKeyValues(std::array{ProductLoadPadded(t, 1, product), packaging, first, second})) {
                t.BlankRecord();
            }
        }
    } catch (const plonix::dbase::DbaseError &) {
        // Only database errors become a false; other exceptions reach the caller.
        return false;
    }
    loadedKeys = written;
    return true;
}

void DeleteProductLoads(TDbfTb *table, const QString &product)
{
    TTableUse use(nullptr, table, TableIdPRODBEL);
    if (!use || IsBlank(product)) {
        return;
    }
    // The key holds the product alone, so its loads go for all packagings and sort values.
    use->BlankRecordsWithKey(std::array{ProductLoadPadded(*use.Table(), 1, product)}, use->KeyMap());
}
