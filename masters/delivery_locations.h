#pragma once

// The delivery locations AFLOC of the relations: per relation number (field
// 1) numbered locations (field 2, right-aligned in its width). Index 1 on
// (1, 2), index 2 on (1, 5 the EAN code), index 3 on (1, 9 the standard mark
// "S").
//
// The readers take the caller's open AFLOC table or none (then the table is
// opened for the call) and the relation and location numbers as stored; they
// return the field padded to its width, empty when the location does not
// exist. A caller's table gets its own index back.
//
// New location numbers, whether made for an EAN code from a message or for a
// row typed in the relation window, come from one place
// (TakeDeliveryLocationNumber), which never hands out a number in use.
//
// Window thread only.

#include "core/lists.h"

#include <QString>

#include <functional>

class QObject;
class TDbfTb;

QString GetDeliveryLocationCode(TDbfTb *table, const QString &relation, const QString &location); // 3
QString GetDeliveryLocationDescription(TDbfTb *table, const QString &relation, const QString &location); // 4
QString GetDeliveryLocationEan(TDbfTb *table, const QString &relation, const QString &location); // 5
QString GetDeliveryLocationAddress(TDbfTb *table, const QString &relation, const QString &location); // 6
QString GetDeliveryLocationPostcode(TDbfTb *table, const QString &relation, const QString &location); // 7
QString GetDeliveryLocationCity(TDbfTb *table, const QString &relation, const QString &location); // 8
QString GetDeliveryLocationAuctionCentre(TDbfTb *table, const QString &relation, const QString &location); // 10
QString GetDeliveryLocationCountry(TDbfTb *table, const QString &relation, const QString &location); // 11
bool IsAgpPlusLocation(TDbfTb *table, const QString &relation, const QString &location); // 12 "J"
QString GetDeliveryLocationField13(TDbfTb *table, const QString &relation, const QString &location);

// The location number of the relation's standard location ("S"); empty
// when there is none.
QString GetStandardDeliveryLocation(TDbfTb *table, const QString &relation);

// The next free location number of a relation, right-aligned in the width
// of field 2: one above the relation's highest number and above what the
// counter "AFLOC" + relation handed out before; the counter is moved on.
QString TakeDeliveryLocationNumber(QObject *owner, TDbfTb &table, const QString &relation);

// The location of the relation with the EAN code (stored padded on the left
// with "0" to the width of field 5), made when there is none: code and
// description from the fixed location of that EAN code, or "*" over the
// code's width. Empty for a blank relation or EAN code.
QString FindOrAddDeliveryLocationByEan(QObject *owner, TDbfTb *table, const QString &relation, const QString &ean,
                                       const QString &auctionCentre, const QString &agpPlus);

// The one-time clean-up of the placeholder texts that earlier versions put
// into locations made for unknown EAN codes: a description, address,
// postcode or city that holds its placeholder is emptied; real data is left
// alone. `progress` (may be empty) gets (done, total). Returns the number of
// records changed; a record that cannot be written is reported to the log
// and passed over.
int ClearDeliveryLocationPlaceholders(QObject *owner, const std::function<void(int, int)> &progress);

// The rows of the relation window's delivery-location tab, as loaded and as
// saved (items by AFLOC field number, 1..13).
struct TDeliveryLocationRows {
    std::vector<TStrList> rows;
};
// Reads the relation's locations in key order.
bool LoadDeliveryLocationRows(TDbfTb &table, const QString &relation, TDeliveryLocationRows &rows,
                              QStringList &loadedNumbers);
// Writes every row with a description (a row without number gets a new
// one, put into the row), keeps "S" on the first row marked so, then blanks
// the loaded locations that no row holds any more. False, with the reason,
// when a write failed: the caller must not report the relation as saved.
bool SaveDeliveryLocationRows(QObject *owner, TDbfTb &table, const QString &relation, TDeliveryLocationRows &rows,
                              const QStringList &loadedNumbers, QString *failure = nullptr);
