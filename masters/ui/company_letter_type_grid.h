#pragma once

// TLcBdBtTbl: the letter types of the companies at one auction centre
// (LOCBDRBR), as the grid on the tab "Bedrijf - Brieftypen" of the
// auction-centre window. The owner's key values are the centre's auction
// code and location.
//
// Columns: the company number (search over BEDRF), "Bedrijfsnaam"
// (computed), the letter-type code (search over the auction's BRFTYPE),
// "Brieftype omschrijving" (computed); the key fields 1 and 2 hidden. While
// the rows are shown the grid holds the lock item "LOCBDBT:" + the centre;
// when another workstation holds it the grid stays empty. The work is in
// masters/company_letter_types.h.
//
// Owned by the owner's embedded tables. Window thread only.

#include "masters/company_letter_types.h"
#include "windows/ui/embedded_browse.h"

#include <memory>

class TLcBdBtTbl : public TTblCtrl {
    Q_OBJECT
public:
    TLcBdBtTbl(const TTblCtrlArgs &args, int &rightEdge);
    ~TLcBdBtTbl() override;

    bool DefineColumns() override;
    bool LoadRows() override;
    void SetSaveQuestion() override;
    // The company: blank, or a company of BEDRF (its name shown, the cursor
    // skips the name); the letter type: blank, or a letter type of the
    // auction (its description shown). An unknown code keeps the cursor in
    // the cell. After the letter type the cursor goes to the next line.
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool CellSearch(int column, int row, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
        const QString &fieldText) override;
    bool SaveAll() override;
    void DeleteAll() override;

    static constexpr int kCompanyColumn = 0;
    static constexpr int kNameColumn = 1;
    static constexpr int kLetterTypeColumn = 2;
    static constexpr int kDescriptionColumn = 3;

private:
    QString AuctionCode() const;
    QString Location() const;
    QString CompanyNameOf(const QString &company) const;
    bool LetterTypeExists(const QString &code) const;
    QString DescriptionOf(const QString &code) const;

    std::unique_ptr<TCompanyLetterTypes> m_rows;
    QString m_loadedCentre;
};
