#pragma once

// The rows of the two detail windows of an offer line: its sorting
// characteristics (AANBRS) and its price bands (AANBRPR), what a typed cell
// must be, and the save of all rows.
//
// Both work on the line list the lines window hands over (item 1 the offer
// key, item N field N of the line). A save changes the stored records at
// once and brings the line list up to date: item 14 the number of stored
// characteristics, item 17 "3" when something changed on a line the buyers
// acknowledged (item 18 not blank), so the next QUOTES message sends it
// again. The lines window stores the line itself at its own save.
//
// Tables may be null: every lookup then opens its own. Exceptions of the
// table layer reach the caller (the window reports them). Window thread
// only.

#include "core/lists.h"

#include <QString>
#include <QStringList>

#include <vector>

class TDbfTb;

// ---- sorting characteristics ---------------------------------------------------------

struct TOfferSortTables {
    TDbfTb *sorts = nullptr;           // AANBRS
    TDbfTb *products = nullptr;        // PROD
    TDbfTb *characteristics = nullptr; // SRTKM
    TDbfTb *values = nullptr;          // SRTKMGW
};

struct TOfferSortRow {
    QString code;
    QString description; // SRTKM field 2
    QString value;
    QString loadedCode; // the code as loaded or last accepted
};

class TOfferLineSortRows {
public:
    TOfferLineSortRows(TStrList line, TOfferSortTables tables);

    // The stored characteristics of the line in code order; a line without
    // any gets the product's four sort codes (PROD 16-19) with the values
    // in the same positions (PROD 8-11) proposed. Renews the loaded codes.
    std::vector<TOfferSortRow> Load();

    // A blank code is accepted; another must exist in SRTKM. A code that
    // differs from the loaded one gets its description, keeps the value
    // only when SRTKMGW lists it for the new code, and becomes the loaded
    // code.
    bool AcceptCode(TOfferSortRow &row) const;
    // A blank value is accepted; another is brought into the stored form of
    // the code's values and must be listed in SRTKMGW for the row's code.
    bool AcceptValue(TOfferSortRow &row) const;

    // Stores the rows with both a code and a value, removes the loaded
    // codes whose rows are gone, and updates items 14 and 17 of the line.
    void SaveAll(const std::vector<TOfferSortRow> &rows);
    // Removes every characteristic of the line.
    void DeleteAll();

    const TStrList &Line() const { return m_line; }
    QString OfferKey() const;
    QString LineNumber() const;

private:
    void MarkChanged();

    TStrList m_line;
    TOfferSortTables m_tables;
    QStringList m_loaded;
};

// ---- price bands ----------------------------------------------------------------------

struct TOfferPriceTables {
    TDbfTb *prices = nullptr;  // AANBRPR
    TDbfTb *choices = nullptr; // KEUZE
};

struct TOfferPriceRow {
    QString minimumQuantity;
    QString unit;
    QString unitDescription;
    QString price;
    QString condition;
    QString conditionDescription;
    QString loadedUnit;
    QString loadedCondition;
};

class TOfferLinePriceRows {
public:
    TOfferLinePriceRows(TStrList line, TOfferPriceTables tables);

    // The stored bands in band order with the descriptions of their unit
    // (choice list "MEASURE ") and condition ("PRYSCOND").
    std::vector<TOfferPriceRow> Load();

    // Whole numbers and two decimals right-aligned in the column widths;
    // always accepted.
    void FormatQuantity(TOfferPriceRow &row) const;
    void FormatPrice(TOfferPriceRow &row) const;
    // Blank is accepted except on Enter (mode 1) and clears the description;
    // another code must be in the choice list; one that is not is cleared
    // with its description and refused.
    bool AcceptUnit(TOfferPriceRow &row, int mode) const;
    // As the unit, but blank is accepted on Enter too.
    bool AcceptCondition(TOfferPriceRow &row) const;

    // Stores the rows with a unit as bands 1, 2, 3 ... in row order,
    // removes the bands beyond them, and updates item 17 of the line.
    void SaveAll(const std::vector<TOfferPriceRow> &rows);
    void DeleteAll();

    const TStrList &Line() const { return m_line; }
    QString LineKey() const;

private:
    void MarkChanged();

    TStrList m_line;
    TOfferPriceTables m_tables;
};

// The description of a choice-list code; false when the list has no such
// code.
bool FindChoice(TDbfTb *choices, const QString &list, const QString &code, QString *description);
