#pragma once

// The administration numbers of the grower at an auction location per
// business location (LOCBLOC): a grower can be known at one auction location
// under a different number for each of its cultivation locations.
//
// The delivery-note jobs look a number up when the order carries none of its
// own; the grid of the auction-location window keeps the links of one
// location through TLocationAdminNumbers (load, check, save, delete).
//
// Window thread only; the table is the caller's (or opened for the call when
// null) and its index is given back.

#include <QString>
#include <QStringList>

#include <vector>

class TDbfTb;

namespace location_admin_fields {
inline constexpr int kAuction = 1; // LBVEIL, the auction location's first key field
inline constexpr int kLocation = 2; // LBLOC, its second key field
inline constexpr int kCompany = 3; // LBBDR
inline constexpr int kBusinessLocation = 4; // LBBLOC, a BEDRFLOC code of the company
inline constexpr int kAdminNumber = 5; // LBADMNR
inline constexpr int kFieldCount = 5;
} // namespace location_admin_fields

namespace location_admin_indexes {
inline constexpr int kByLocation = 1; // LBVEIL, LBLOC, LBBDR
inline constexpr int kByBusinessLocation = 2; // LBBDR, LBBLOC
inline constexpr int kKey = 3; // LBVEIL, LBLOC, LBBDR, LBBLOC
} // namespace location_admin_indexes

// The number of the link (auction, location, company, business location),
// without trailing blanks; false and empty when there is no link.
bool LookupAdministrationNumber(TDbfTb *table, const QString &auctionCode, const QString &location,
    const QString &company, const QString &businessLocation, QString &number);

// The lock item of the links of one auction location ("LOCBLOC:" + both key
// fields as stored).
QString LocationAdminLockItem(const QString &auctionCode, const QString &location);

struct TLocationAdminRow {
    QString BusinessLocation;
    QString AdminNumber;
};

class TLocationAdminNumbers {
public:
    TLocationAdminNumbers(
        const QString &auctionCode, const QString &location, const QString &company);

    // The links of the location for the company, read from the last record
    // back; the codes read are remembered.
    std::vector<TLocationAdminRow> Load(TDbfTb *table);

    // A blank code passes; a filled one must be a business location of the
    // company (BEDRFLOC). Null: the table is opened for the call.
    bool IsKnownBusinessLocation(TDbfTb *companyLocations, const QString &code) const;

    // Writes every row with a code and a number (updated or added), deletes
    // the remembered links that no longer have such a row, and remembers the
    // saved codes. A row without a number removes its link.
    void Save(TDbfTb *table, const std::vector<TLocationAdminRow> &rows);

    // Every link of the auction location, of every company (the location
    // itself is being deleted).
    void DeleteAll(TDbfTb *table);

    const QStringList &LoadedCodes() const { return m_loadedCodes; }

private:
    QString m_auction;
    QString m_location;
    QString m_company;
    QStringList m_loadedCodes;
};
