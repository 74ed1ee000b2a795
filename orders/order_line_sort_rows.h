#pragma once

// The rows of the sort-characteristics window of one order line: every
// characteristic that applies to the line (the VBN characteristics of its
// product, the product's own four sort codes, the fixed codes K01, K02,
// P01-P03 and INF, the product's extra sortings and whatever the line has
// stored), with the description and the VBN regulation of each code; the
// checks of a typed code and value; and the save into ORDSORT.
//
// TOrderLineSortRows holds the codes the window showed (the codes whose
// stored records a save deletes when their rows are gone) and counts what
// it wrote: the count is the number of distinct codes stored for the line,
// so two rows with one code count once, as there is one record.
//
// Tables may be null: the accessors then open their own. Window thread only.

#include <QString>
#include <QStringList>

#include <vector>

class TDbfTb;

struct TOrderSortTables {
    TDbfTb *orderSorts = nullptr; // ORDSORT
    TDbfTb *products = nullptr; // PROD
    TDbfTb *extraSortings = nullptr; // PRDSRT
    TDbfTb *characteristics = nullptr; // SRTKM
    TDbfTb *values = nullptr; // SRTKMGW
    TDbfTb *regulations = nullptr; // VBNRGLG
    TDbfTb *vbnSortCodes = nullptr; // VBNSCD
};

struct TOrderSortRow {
    QString code;
    QString description; // SRTKM field 2
    QString regulation; // the regulation text
    QString value; // OSWRD
    QString freeText; // OSOMS, only for "S99"
    QString loadedCode; // the code as loaded or last accepted
    bool mandatory = false; // regulation code 1 of the product's VBN code
};

// The line as the window edits it.
struct TOrderSortLine {
    QString company;
    QString orderNumber;
    QString lineNumber; // ORVNR
    QString product; // ORPRD
};

inline constexpr const char *kFreeRegulationText = "Vrij / Indien nodig";

class TOrderLineSortRows {
public:
    TOrderLineSortRows(TOrderSortLine line, TOrderSortTables tables);

    // The rows in the window's order; the shown codes are renewed.
    std::vector<TOrderSortRow> Load();

    // The description, regulation and mandatory mark of the row's code.
    void Describe(TOrderSortRow &row) const;

    // A typed code: blank is accepted; another must exist in SRTKM. Whether
    // accepted or not, a code that differs from the loaded one renews the
    // description and regulation, keeps the value only when it is listed
    // for the new code, and becomes the loaded code.
    bool AcceptCode(TOrderSortRow &row) const;
    // A typed value: blank is accepted; refused on a row without code; for
    // a code beginning with "S" the value is normalised and must be listed
    // in SRTKMGW; other codes take any value.
    bool AcceptValue(TOrderSortRow &row) const;

    // Writes the rows (code and value filled, or "S99" with a text) by key,
    // deletes the stored records of shown codes no longer present, and
    // returns the number of distinct codes written. Exceptions of the table
    // layer reach the caller.
    int SaveAll(const std::vector<TOrderSortRow> &rows);

    // Deletes every stored characteristic of the line.
    void DeleteAll();

    const QStringList &ShownCodes() const { return m_shown; }
    QString OrderKey() const;

private:
    TOrderSortLine m_line;
    TOrderSortTables m_tables;
    QString m_vbnCode;
    QStringList m_shown;
};

// Item 20 of the line list: the count right-aligned in the width, blank for 0.
QString SortCountText(int count, int width);
