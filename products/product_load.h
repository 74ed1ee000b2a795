#pragma once

// The loads of a product (PRODBEL): per packaging and the two loading sort
// values, the pieces per package and, for the stacking trolley (cart type
// "001") and the Danish container ("002", "006"), the packages per layer and
// the layers per cart; field 5 marks the trolley's default load, field 11
// the container's.
//
// PRODBEL: 1 product, 2 packaging, 3 first and 4 second loading sort value,
// 5 trolley default, 6 pieces per package, 7 and 9 packages per layer and
// layers per cart on a Danish container, 8 and 10 on a stacking trolley, 11
// container default. Indexes: 1 on (1, 2, 3, 4), 2 on (1, 2, 4, 3), 3 on
// (1, 5), 4 on (1, 11).
//
// Texts are compared as stored: product numbers, packaging codes and sort
// values padded to their field widths. The readers take the caller's open
// table or none and give the caller's index back. Window thread only.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QObject;
class TDbfTb;

namespace product_load_fields {
inline constexpr int kProduct = 1;
inline constexpr int kPackaging = 2;
inline constexpr int kFirstSort = 3;
inline constexpr int kSecondSort = 4;
inline constexpr int kTrolleyDefault = 5;
inline constexpr int kPiecesPerPackage = 6;
inline constexpr int kPackagesPerLayerDc = 7;
inline constexpr int kPackagesPerLayerTrolley = 8;
inline constexpr int kLayersPerCartDc = 9;
inline constexpr int kLayersPerCartTrolley = 10;
inline constexpr int kContainerDefault = 11;
inline constexpr int kFieldCount = 11;
} // namespace product_load_fields

// Clears the list and adds the load key (fields 2, 3 and 4 padded) of every
// record of the product in index-1 order.
void ListProductLoadKeys(TDbfTb *table, const QString &product, QStringList *keys);
bool SplitProductLoadKey(TDbfTb *table, const QString &loadKey, QString &packaging, QString &firstSort,
                         QString &secondSort);

struct TProductLoadFigures {
    QString piecesPerPackage;
    QString packagesPerLayer;
    QString layersPerCart;
};
// The load look-up with its fall-backs; true when a record counted. The
// packaging code is filled in from the record found; the layer figures are
// left as given for a cart type without figures of its own.
bool LookupProductLoad(TDbfTb *table, const QString &product, const QString &firstSort, const QString &secondSort,
                       const QString &cartType, QString &packaging, TProductLoadFigures &figures);
// The whole-number look-up of the FlorEcom order intake; both outputs 0 when
// nothing (or a load with other pieces per package) is found.
bool FindProductLoad(TDbfTb *table, const QString &product, const QString &firstSort, const QString &secondSort,
                     const QString &packaging, const QString &cartType, int piecesPerPackage,
                     int &packagesPerLayer, int &layersPerCart);

struct TProductLoadResult {
    double carts = 0;
    double pieces = 0;
    double packagesPerCart = 0;
    double layers = 0;
    double lastCart = 0;
};
// LookupProductLoad followed by the cart arithmetic; the numbers are written
// only when a load was found.
bool ComputeProductLoad(TDbfTb *table, const QString &product, const QString &firstSort, const QString &secondSort,
                        const QString &cartType, double packages, QString &packaging, TProductLoadFigures &figures,
                        TProductLoadResult &result);
// The cart arithmetic alone (pieces per package c, packages per layer a,
// layers per cart b, quantity in packages).
TProductLoadResult ProductLoadArithmetic(double c, double a, double b, double packages);

// The loading sort values of an order line's four characteristics: "S01"
// or "S20" give the first, "S02" or "S21" the second; a later position wins.
void PickLoadingSortValues(const QStringList &codes, const QStringList &values, QString &firstSort,
                           QString &secondSort);

// ---- the product load or else the packaging load ----
// The packaging loads belong to the packaging; they reach the product loads
// through these services, installed with the packaging tables.
struct TPackagingLoadServices {
    // The pieces per package the packaging table gives for the packaging,
    // cart type and sort values (a stored text).
    std::function<QString(TDbfTb *packagingTable, const QString &cartType, const QString &packaging,
                          const QString &firstSort, const QString &secondSort)>
        piecesPerPackage;
    // The packaging load of the packaging, sort values and cart type; true
    // when found. It may fill all three figures.
    std::function<bool(TDbfTb *packagingLoadTable, const QString &packaging, const QString &firstSort,
                       const QString &secondSort, const QString &cartType, TProductLoadFigures &figures)>
        findPackagingLoad;
};
// Installs the services; returns the ones they replace.
TPackagingLoadServices SetPackagingLoadServices(TPackagingLoadServices services);
// The product's load for the packaging; without one, the packaging's own
// load (through the services; false without them). The figures are cleared
// first; the caller's packaging code is not changed.
bool GetLoadForProductAndFust(TDbfTb *productLoadTable, TDbfTb *packagingLoadTable, TDbfTb *packagingTable,
                              const QString &cartType, const QString &product, const QString &packaging,
                              const QString &firstSort, const QString &secondSort, TProductLoadFigures &figures);

// ---- the rows of the load grid ----
// One row of a product's loads as the grid holds it: the texts of fields 2
// to 11 (index 0 unused, index n field n).
struct TProductLoadRow {
    std::vector<QString> fields = std::vector<QString>(product_load_fields::kFieldCount + 1);
};
// Writes every row that has a packaging code in row order as a full record
// of the product: only the first row with "J" in field 5 keeps it (the same
// for field 11). A record with the same key is overwritten, otherwise a free
// record is used or one appended; then every key of `loadedKeys` that this
// save did not write is deleted. `loadedKeys` becomes the written keys.
// False when the table could not be written.
bool SaveProductLoadRows(QObject *owner, TDbfTb *table, const QString &product,
                         const std::vector<TProductLoadRow> &rows, QStringList &loadedKeys);
// Every record of the product is deleted.
void DeleteProductLoads(TDbfTb *table, const QString &product);
// The rows of the product in index-1 order.
std::vector<TProductLoadRow> LoadProductLoadRows(TDbfTb *table, const QString &product, QStringList &loadedKeys);
