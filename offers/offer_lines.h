#pragma once

// The lines of one offer as the offer lines window loads, stores and removes
// them (AANBR with each line's AANBRS and AANBRPR records), the copy of
// lines from a reference offer, and what a product brings into a line.
//
// Rows are TStrList with item N holding AANBR field N (item 1 the offer
// key). Line numbers come from the counter "AANB" + offer key, the unique
// numbers (field 25) from the counter "AANBR", both taken under the counter
// table's exclusive open, so two workstations never share one.
//
// Send state, as the QUOTES message reads it: a new line is stored with
// pending action "1" (field 17) and withdraw "N" (field 19); an
// acknowledged line (field 18 not blank) whose stored record differs from
// the row gets "3". A line that is removed takes its characteristics and
// price bands with it, also when the whole offer goes.
//
// Exceptions of the table layer reach the caller; the records stored before
// stay stored. Window thread only.

#include "core/lists.h"

#include <QString>
#include <QStringList>

#include <vector>

class TDbfTb;

class TOfferLineStore {
public:
    // The offer key as stored (company 3, number right-aligned in 6).
    explicit TOfferLineStore(const QString &offerKey);

    // The lines of the offer in line order; they become the loaded lines.
    std::vector<TStrList> Load();

    // Starts a save of all rows.
    void BeginSave();
    // Stores one row; a row without description is not stored (false). A
    // row without line number or unique number gets them (in the row).
    bool SaveRow(TStrList &row);
    // Ends the save: the loaded lines not stored again are removed with
    // their details; the stored ones become the loaded lines.
    void EndSave();

    // Removes every line of the offer with its characteristics and price
    // bands.
    void DeleteAll();

    // Copies a line of a reference offer (its key as stored) into this
    // offer under a new line number and stores it at once: fields 3 to 16,
    // 22 to 24 (trade channel blank: "C", or "D" with a buyers' group;
    // auction marks blank: "N"), action "1", not acknowledged, withdraw "N";
    // the characteristics and price bands when the line counts
    // characteristics. The new row; empty when the line does not exist.
    TStrList CopyReferenceLine(const QString &referenceOfferKey, const QString &line, bool buyersGroup);

    const QStringList &LoadedLines() const { return m_loaded; }
    const QString &OfferKey() const { return m_offerKey; }

private:
    void RemoveLine(TDbfTb &lines, const QString &line);

    QString m_offerKey;
    QStringList m_loaded;
    QStringList m_saved;
};

// What ApplyProductToLine did.
enum class TProductApplied { Refused, Unchanged, Applied };

// The product's defaults in the row: refused for an unknown product and
// for one of kind "O" (then `warning` holds "Producten met Soort 'Overig'
// zijn niet Toegestaan in een Aanbiedingsregel."); unchanged when the
// product is the row's and its description is filled; otherwise unit "002"
// for a product of kind "S" ("001" else), description, packaging and units
// per package when the packaging is in use, price, trade channel ("C", "D"
// with a buyers' group), both auction marks "N" and the number of its
// characteristics in field 14.
TProductApplied ApplyProductToLine(TStrList &row, const QString &product, bool changed, bool buyersGroup,
                                   QString *warning);
