#pragma once

// TLcBLocTbl: the administration numbers of the grower at one auction
// location per business location (LOCBLOC), as the grid on the tab
// "Bedrijfslocatie - Administratienummers" of the auction-location window.
// The owner's fields 1 and 2 are the location; the rows are those of the
// current company (CurrentCompanyNumber).
//
// Columns: the business location (with its search "Zoeken" over the
// company's BEDRFLOC), its name "Naam bedrijfslocatie" (computed), the
// administration number; the key fields 1 to 3 hidden. While the rows are
// shown the grid holds the lock item "LOCBLOC:" + the location (rows whose
// lock is held elsewhere are not shown). Saving keeps the rows with a code
// and a number; a row whose number was cleared loses its link. The work is
// in logistics/location_admin_numbers.h.
//
// Owned by the owner's embedded tables. Window thread only.

#include "logistics/location_admin_numbers.h"
#include "windows/ui/embedded_browse.h"

#include <memory>

class TLcBLocTbl : public TTblCtrl {
    Q_OBJECT
public:
    TLcBLocTbl(const TTblCtrlArgs &args, int &rightEdge);
    ~TLcBLocTbl() override;

    bool DefineColumns() override;
    bool LoadRows() override;
    void SetSaveQuestion() override;
    // The business location: blank, or a code of the company's BEDRFLOC
    // (its name shown beside it); an unknown code keeps the cursor in the
    // cell. After the number the cursor goes to the next line.
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool CellSearch(int column, int row, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
        const QString &fieldText) override;
    bool SaveAll() override;
    void DeleteAll() override;

    static constexpr int kCodeColumn = 0;
    static constexpr int kNameColumn = 1;
    static constexpr int kNumberColumn = 2;

private:
    QString AuctionCode() const;
    QString Location() const;
    QString NameOf(const QString &code) const;

    std::unique_ptr<TLocationAdminNumbers> m_links;
    QString m_loadedLocation;
};
