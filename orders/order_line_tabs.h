#pragma once

// What the order-line tabs of the relation and trip windows show and store.
//
// Relation deliveries: the most recent order lines sold to a relation,
// grouped by order. Going back over the relation's orders (newest first)
// the lines are counted until at least 40 are counted; the list starts one
// order before the order at which the count got there (or at the relation's
// first order) and shows every line of each order from there to the newest,
// each order's rows marked "Z" and "B" in turn.
//
// Trip lots: the lines assigned to one trip on its date, with the cart space
// each takes (carts times the load factor of the line's cart type, rounded to
// 2 decimals; a partial line delivered by itself takes none) and their total.
// TTripLots keeps the keys of the lines loaded; storing the tab sets the
// trip on every line of the tab (lowering the load of the trip a moved line
// came from) and clears it on the lines loaded but no longer in the tab.
//
// Tables may be null: they are then opened for the call. Window thread only.

#include "core/lists.h"

#include <QString>
#include <QStringList>

#include <vector>

class TDbfTb;

// ---- relation deliveries ----

struct TRelationDeliveryRow {
    TStrList line; // ORDREG fields, item N = field N
    QString dateTime; // OLDTM + " " + OLTD of the order
    QString employee; // the employee's name, or the code when unknown
    QString source; // OBRON
    QString invoice; // OFACTNR
    QString mark; // "Z" or "B", alternating from order to order
};

inline constexpr int kRelationDeliveryMinimumLines = 40;

std::vector<TRelationDeliveryRow> LoadRelationDeliveries(TDbfTb *orders, TDbfTb *lines,
    TDbfTb *employees, const QString &company, const QString &relation,
    int minimumLines = kRelationDeliveryMinimumLines);

// ---- trip lots ----

// "S  " for "001", "D  " "002", "R  " "003", "P  " "004", "E  " "005", "V  "
// "006", "?" "999"; blank for any other code.
QString CartTypeLetter(const QString &cartType);
// The cart type by which a line's space is counted: in a direct sale "001"
// on a product line and "002" on any other; otherwise the order's.
QString LineCartType(
    const QString &salesMethod, const QString &lineKind, const QString &orderCartType);
// The space of a line in standard carts, rounded to 2 decimals; 0 for a
// partial line delivered by itself.
double LineCartSpace(const QString &carts, const QString &cartType, const QString &lineKind,
    const QString &delivery);
// The space as the column shows it: 2 decimals in 5 positions, five blanks
// for a line that takes none.
QString CartSpaceText(double space, const QString &lineKind, const QString &delivery);

struct TTripLotRow {
    QString order; // OID
    QString position; // ORREGNR
    QString delivery; // ORLEVEREN
    QString buyer; // OZCKPR of the order
    QString date; // OVDTM
    QString time; // OVTD
    QString cartLetter;
    QString carts; // ORAKAR
    QString space; // as shown
    double spaceValue = 0;
    // The last accepted order and line number.
    QString orderCopy;
    QString positionCopy;
};

class TTripLots {
public:
    TTripLots(QString company, QString tripDate, QString tripNumber);

    // The trip's lines in delivery-stamp order; renews the key list and the
    // total.
    std::vector<TTripLotRow> Load(TDbfTb *lines, TDbfTb *orders);

    // Fills the row from the line (company, row.order, row.position): buyer,
    // date, time, cart letter, carts and space; false when the line or its
    // order is not there.
    bool FillRow(TTripLotRow &row, TDbfTb *lines, TDbfTb *orders) const;
    // The trip the line is on now (ORRIT, trimmed); empty when none or the
    // line is not there.
    QString LineTrip(TDbfTb *lines, const QString &order, const QString &position) const;

    double Total() const { return m_total; }
    void SetTotal(double total) { m_total = total; }
    void AddToTotal(double space) { m_total += space; }
    // Field 7 is not "N" and the limit of field 8 is below the total.
    bool Overloaded(const QString &limitCheck, const QString &limit) const;

    // Sets this trip on the lines of the rows (lowering the load of a trip a
    // line leaves) and clears the trip of the loaded lines no longer in the
    // rows. Exceptions of the table layer reach the caller.
    void SaveAll(
        const std::vector<TTripLotRow> &rows, TDbfTb *lines, TDbfTb *orders, TDbfTb *trips);
    // No rows: total 0, no keys.
    void Reset();

    const QStringList &LoadedKeys() const { return m_keys; }

private:
    void SaveRow(const TTripLotRow &row, TDbfTb &lines, TDbfTb *orders, TDbfTb *trips);
    QString LineKey(const QString &order, const QString &position) const;

    QString m_company;
    QString m_date;
    QString m_trip;
    double m_total = 0;
    QStringList m_keys;
};
