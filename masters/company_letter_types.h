#pragma once

// The letter types of the companies at one auction centre (LOCBDRBR: 1
// auction code, 2 location, 3 company number, blank for the centre's
// default, 4 letter-type code, 5 the company's customer number at the
// auction), as the grid of the auction-centre window edits them: the rows of
// the centre in company order, saved under (auction, location, company),
// rows no longer present removed. The grid does not show field 5: a row
// saved again keeps it, a removed or reused record keeps nothing of it.
//
// Window thread only; the table is the caller's (or opened for the call when
// null) and its index is given back.

#include <QString>
#include <QStringList>

#include <vector>

class TDbfTb;

// The lock item of the rows of one auction centre ("LOCBDBT:" + both key
// fields as stored).
QString CompanyLetterTypesLockItem(const QString &auctionCode, const QString &location);

struct TCompanyLetterTypeRow {
    QString Company;
    QString LetterType;
};

class TCompanyLetterTypes {
public:
    TCompanyLetterTypes(const QString &auctionCode, const QString &location);

    // The rows of the centre in ascending company order (read from the last
    // record back); the company numbers read are remembered as loaded.
    std::vector<TCompanyLetterTypeRow> Load(TDbfTb *table);

    // Writes every row with a company number and a letter-type code (an
    // existing record overwritten, else a free or new one), removes the
    // loaded companies that no longer have such a row, and remembers the
    // saved companies as loaded. The centre's default (a blank company) is
    // written back when it was loaded and still has a code, never added.
    // False when the table cannot be opened.
    bool Save(TDbfTb *table, const std::vector<TCompanyLetterTypeRow> &rows);

    // Every record of the centre (the centre itself is being deleted).
    bool DeleteAll(TDbfTb *table);

    const QStringList &LoadedCompanies() const { return m_loaded; }

private:
    QString m_auction;
    QString m_location;
    QStringList m_loaded;
};
