#pragma once

// The company locations: BEDRFLOC, one record per site of a company, keyed
// by company number and location number (index 1 on fields 1 and 2). Each
// location has its address, fax number, printers for stickers and delivery
// notes per auction, surface, EAN code and template order, and can be marked
// external (its stickers are faxed) or a production location.
//
// Every accessor takes the caller's open BEDRFLOC table or none (then the
// table is opened for the call alone and closed again; while a
// TSettingsTablesScope lives, masters/system_settings.h, the scope's one
// handle is used instead); a caller's table is
// searched on index 1 and gets its own index back. Location numbers are
// compared as stored: right-aligned in the width of field 2, the form the
// settings file keeps the current location in. A location that does not
// exist gives empty texts, false and 0. Window thread only.

#include <QString>

class QObject;
class TDbfTb;

// The combined key is the company number followed by the location number,
// cut into its parts by the widths of fields 1 and 2. True when the
// location exists; the fax number (field 8) when it is external (field 9
// "J"), else empty.
bool GetExternalLocationFax(TDbfTb *table, const QString &combinedKey, QString &fax);
// True when the location exists and field 10 is "J".
bool IsProductionLocation(TDbfTb *table, const QString &companyNumber, const QString &locationCode);
// The sticker printer code (field 11) of the combined key's location.
QString GetLocationPrinter(TDbfTb *table, const QString &combinedKey);
// For a table already positioned on the location: the delivery-note printer
// of the auction ("FH    " 12, "VBA   " 13, "VON   " 14, "VRM   " 20); empty
// for another auction or without a table.
QString GetLocationAuctionPrinter(TDbfTb *table, const QString &auctionCode);
// The location number padded to the width of field 2 when that location
// exists, else empty.
QString GetNearestCompanyLocation(
    TDbfTb *table, const QString &companyNumber, const QString &locationCode);
QString GetCompanyLocationName(
    TDbfTb *table, const QString &companyNumber, const QString &locationCode); // 3, trimmed both
QString GetCompanyLocationEan(
    TDbfTb *table, const QString &companyNumber, const QString &locationCode); // 18, trimmed both
// Field 15 as a number; 0 when blank.
double GetCompanyLocationSurface(
    TDbfTb *table, const QString &companyNumber, const QString &locationCode);
QString GetCompanyLocationTemplateOrder(TDbfTb *table, const QString &companyNumber,
    const QString &locationCode); // 19
// The sum of field 15 over the locations of CurrentCompanyNumber.
double GetCompanySurfaceTotal(QObject *owner, TDbfTb *table);
