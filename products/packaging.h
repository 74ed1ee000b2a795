#pragma once

// Packaging ("fust") and its loads: FUST, one record per packaging code,
// and FUSTBEL, the pieces per unit, units per layer and layers per cart of a
// packaging per pair of loading sort values (blank = any). The rest of the
// program reads them through these routines; the packaging window and the
// packaging import maintain them.
//
// FUST: 1 code (right-aligned), 2 description, 3 usage "E"/"M", 4-6
// amounts (2 decimals), 7 default pieces per unit, 8 and 9 places of tabs
// (no value), 10 "J" = offered in the search lists, 11 stock product, 12
// revenue account, 13 cart type. Index 1 on field 1.
// FUSTBEL: 1 code, 2 first and 3 second sort value (numbers with leading
// zeros to the width), 4 pieces per unit, 5/7 units per layer and layers
// per cart on cart types "002" and "006", 6/8 on every other cart type.
// Index 1 on (1, 2, 3), index 2 on (1, 3, 2). The record with both sort
// values blank is the packaging's general load.
//
// Codes and sort values are passed in their stored form (the code
// right-aligned in the width of FUST field 1) and results are the stored,
// padded texts. A table argument is the caller's open table or none: with
// none the routine opens the table for the call, with one the caller's
// index comes back afterwards (EnsureFustExists leaves index 1). No
// routine reports to the user; a table that cannot be opened gives the
// empty or false result. Window thread only.

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class QObject;
class TDbfTb;

namespace fust_fields {
inline constexpr int kCode = 1;
inline constexpr int kDescription = 2;
inline constexpr int kUsage = 3;
inline constexpr int kPrice = 4;
inline constexpr int kAmount1 = 5;
inline constexpr int kAmount2 = 6;
inline constexpr int kPiecesPerUnit = 7;
inline constexpr int kStockTab = 8;
inline constexpr int kLoadTab = 9;
inline constexpr int kSearchList = 10;
inline constexpr int kStockProduct = 11;
inline constexpr int kRevenueAccount = 12;
inline constexpr int kCartType = 13;
inline constexpr int kFieldCount = 13;
} // namespace fust_fields

namespace fust_load_fields {
inline constexpr int kCode = 1;
inline constexpr int kFirstSort = 2;
inline constexpr int kSecondSort = 3;
inline constexpr int kPiecesPerUnit = 4;
inline constexpr int kUnitsPerLayerDc = 5;
inline constexpr int kUnitsPerLayerOther = 6;
inline constexpr int kLayersPerCartDc = 7;
inline constexpr int kLayersPerCartOther = 8;
inline constexpr int kFieldCount = 8;
} // namespace fust_load_fields

// FUST field 2; empty for a blank or unknown code.
QString GetFustDescription(TDbfTb *fustTable, const QString &code);

// The stored code of a packaging typed in a window: the text as typed, else
// right-aligned in the width of field 1; empty for an unknown packaging.
QString FindFustCode(TDbfTb *fustTable, const QString &typed);

// The most specific load of the packaging, stopping at the first hit:
// 1 the exact (code, first, second); 2 the first record of (code, first),
// the general one of that first value when it exists; 3 the first record
// of (code, any first, second) on index 2; 4 the packaging's first record,
// its general load when it exists. On a hit the pieces per unit are field
// 4 and, for cart type "002" or "006" exactly, the units per layer and the
// layers per cart fields 5 and 7, else 6 and 8; the outputs are set only
// on a hit.
bool FindFustLoad(TDbfTb *fustLoadTable, const QString &code, const QString &firstSort,
    const QString &secondSort, const QString &cartType, QString &piecesPerUnit,
    QString &unitsPerLayer, QString &layersPerCart);

// FindFustLoad's field 4 when a load is found (blank stays blank), else
// FUST field 7 of the code; empty for an unknown code.
QString GetFustPiecesPerUnit(TDbfTb *fustTable, TDbfTb *fustLoadTable, const QString &code,
    const QString &firstSort, const QString &secondSort, const QString &cartType);

// The order-line import's guard against unknown packaging: a code no longer
// than FUST field 1 is padded on the left with blanks (leading zeros stay)
// and, when unknown, written with the description "<<Onbekend Fust>>" and
// "J" in field 10. Needs an open FUST table; leaves index 1 selected.
void EnsureFustExists(TDbfTb *fustTable, const QString &code);

// True when field 10 of the code's record is "J".
bool IsFustField10Yes(TDbfTb *fustTable, const QString &code);
// FUST field 11; empty when the code is unknown.
QString GetFustStockProduct(TDbfTb *fustTable, const QString &code);

// ---- deleting a packaging ----
// The places that refer to a packaging code, as table and field pairs.
QString FustDeleteReferences();
// True when no referring table holds the code (compared without blanks,
// so a code stored wider or narrower than FUST's is found too); otherwise
// the table layer's "cannot delete" message names the first place found.
bool FustMayBeDeleted(QObject *owner, const QString &code);
// Every load record of the code is deleted (the table layer's blank-record
// delete).
void DeleteFustLoads(TDbfTb *fustLoadTable, const QString &code);

// ---- the rows of the load tab ----
// One row as the load tab holds it: the texts of FUSTBEL fields 1 to 8
// (index 0 unused).
struct TFustLoadRow {
    std::array<QString, fust_load_fields::kFieldCount + 1> fields;
};
// The key of a record or row: field 2 followed by field 3, each padded to
// its width.
QString FustLoadKeyOf(TDbfTb &fustLoadTable, const QString &firstSort, const QString &secondSort);
// The load records of the code in index-1 order, with their keys.
std::vector<TFustLoadRow> LoadFustLoadRows(
    TDbfTb *fustLoadTable, const QString &code, QStringList &loadedKeys);
// Writes every row whose fields 2 to 8 are not all blank as the record
// (code, field 2, field 3) (an existing one overwritten, else a free record
// used), then deletes every loaded key the save did not write again, so a
// row whose key was changed moves. `loadedKeys` becomes the saved keys.
// False when the table could not be written.
bool SaveFustLoadRows(QObject *owner, TDbfTb *fustLoadTable, const QString &code,
    const std::vector<TFustLoadRow> &rows, QStringList &loadedKeys);

// The cell checks of the load tab. A sort value: blank passes; a text that
// starts like a number is trimmed and padded with leading zeros to the
// width; anything else is refused. A figure: blank passes; a number is a
// whole number right-aligned in the width, zero as blanks; anything else is
// refused.
bool NormalizeFustSortValue(const QString &text, int width, QString &result);
bool NormalizeFustLoadFigure(const QString &text, int width, QString &result);

// Installs the packaging loads under the product loads, the packaging
// import in the receive pass of the message processing and the edit-class
// independent services; the main program calls it once at start-up.
void InstallPackagingServices();
