#pragma once

// The cart types (entries of the choice list "KARTYPE " in KEUZE) and their
// stock changes per company location (KARVRD: 1 cart type, 2 company, 3
// company location, 4 to 9 the change figures, free values without checks;
// index 1 on fields 1, 2 and 3), as the cart window and its tab "Voorraad"
// edit them: the rows of one cart type for one company, saved under (cart
// type, company, location), rows no longer present removed.
//
// Location codes are stored as BEDRFLOC keeps them: right-aligned in the
// width of the location field. Window thread only; the table is the
// caller's (or opened for the call when null) and its index is given back.

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class QObject;
class TDbfTb;

// The choice list of the cart types, eight characters with its trailing
// blank.
inline constexpr const char *kCartTypeList = "KARTYPE ";

// The lock item of the stock rows of one cart type ("KARVRD:" + the code
// as stored).
QString CartStockLockItem(const QString &cartType);

// The cart type's entry of the choice list: true, with its description
// (KEUZE field 3, trimmed on the right), when ("KARTYPE ", code) exists.
bool FindCartType(TDbfTb *keuze, const QString &code, QString *description = nullptr);

// A typed location code in the stored form (right-aligned in the width of
// KARVRD field 3); empty for a blank text.
QString StoredCartStockLocation(TDbfTb *table, const QString &typed);

struct TCartStockRow {
    QString Location;
    // KARVRD fields 4 to 9.
    std::array<QString, 6> Figures;
};

class TCartStock {
public:
    TCartStock(const QString &cartType, const QString &company);

    // The rows of the cart type and company in location order; their
    // locations are remembered as loaded.
    std::vector<TCartStockRow> Load(TDbfTb *table);

    // Writes every row with a location (the record of cart type, company
    // and location overwritten, else a free or new one), then deletes the
    // loaded locations that no row holds any more; the saved locations
    // become the loaded ones. A location given twice is written once, from
    // its last row. False when the table cannot be opened.
    bool Save(TDbfTb *table, const std::vector<TCartStockRow> &rows);

    const QStringList &LoadedLocations() const { return m_loaded; }

private:
    QString m_cartType;
    QString m_company;
    QStringList m_loaded;
};
