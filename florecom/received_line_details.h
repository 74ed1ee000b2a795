#pragma once

// The small windows of one received order line, as rows without a widget:
// its sorting characteristics (FEORDS) with the product's own that it lacks,
// the checks of a typed code and value and the save of the rows; its
// delivery requirements (FEORDL); its parties (FEORDRC) with the references
// and item identifications of the line (FEORDR).
//
// A line is named by its FeLineKey (the order key followed by the line
// number, edi/florecom_orders.h). The tables come from the caller's list;
// SRTKM and SRTKMGW give descriptions and valid values. Window thread only.

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class TDbList;

// One row of the characteristics window.
struct TFeCharacteristicRow {
    QString number; // FEORDS 2; blank for a row not stored yet
    QString code; // 3
    QString description; // SRTKM 2 of the code
    QString value; // 4
    QString origin; // 5: "F" from the buyer, "G" added or changed by the grower
    QString loadedCode; // the code and value as loaded, to see a change
    QString loadedValue;
};

class TFeLineCharacteristics {
public:
    // tables: FEORDS, SRTKM, SRTKMGW and PROD open; product: FEORDR 7.
    TFeLineCharacteristics(TDbList &tables, const QString &lineKey, const QString &product);

    // The stored characteristics in number order, then a row for each of
    // the product's characteristics the line does not have: its four sort
    // codes with their values, "K01", "K02", "P01", "P02" and "P03".
    std::vector<TFeCharacteristicRow> Load();
    // Leaving the code: a code that is given (or left with Enter) must be a
    // characteristic; a new code takes its description, loses a value that
    // is not one of its values and becomes the grower's. False: refused.
    bool AcceptCode(TFeCharacteristicRow &row, bool enter);
    // Leaving the value: normalised to the code list's width; the value of
    // an "S" code must be one of its values. A changed value becomes the
    // grower's. False: refused.
    bool AcceptValue(TFeCharacteristicRow &row, bool enter);

    struct TSaved {
        int written = 0; // rows with code and value, the line's new count
        bool changed = false; // a stored record was added, changed or removed
    };
    // Writes every row with code and value (a new one under the next number)
    // and removes the loaded records whose rows are gone or emptied.
    TSaved SaveAll(std::vector<TFeCharacteristicRow> &rows);

private:
    QString NextCharacteristicNumber();

    TDbList &m_tables;
    QString m_lineKey;
    QString m_product;
    QStringList m_loadedNumbers;
};

// One row of the delivery-requirements window.
struct TFeRequirementRow {
    QString code; // FEORDL 3
    QString description; // SRTKM 2 of the code
    QString value; // 4
    QString text; // 5
};
// tables: FEORDL and SRTKM open. In number order.
std::vector<TFeRequirementRow> LoadFeLineRequirements(TDbList &tables, const QString &lineKey);

// One row of the parties window: a party slot with its FEORDRC fields, or a
// reference of the line (no slot) with its texts in fields 19 to 22.
struct TFePartyRow {
    QString slot; // blank for a reference row
    QString role; // "Koper", "Afleveradres", ...
    QString name; // the relation (or delivery place) of the GLN
    std::array<QString, 23> f; // item N = FEORDRC field N
    bool stored = false;
};
// The role captions of the nine party slots.
QString FePartyRole(int slot);
// tables: AFLOC, KEUZE, FEORDR, EDIDEF, RELATIE and FEORDRC open; the buyer's
// relation number names the delivery places of slot 1 ("DP"). Slots 0 to 8,
// then the line's references and item identifications.
std::vector<TFePartyRow> LoadFeLineParties(TDbList &tables, const QString &lineKey, const QString &buyerRelation);
