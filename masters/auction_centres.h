#pragma once

// Auction centres (LOCATIE): one record per auction code (6 characters) and
// location letter, key "FH    N". The readers take the caller's open
// LOCATIE table or none (then the table is opened for the call) and give the
// field as stored; a missing centre gives an empty text or false.
//
// Field 16 is the password of the image-service account: it is handed to
// the photo functions only and must never be logged or shown in the clear.

#include <QDate>
#include <QString>

class QObject;
class TDbfTb;

QString GetAuctionCentreName(TDbfTb *table, const QString &auctionCode, const QString &location);
QString GetAuctionCentreClockAddress(TDbfTb *table, const QString &auctionCode, const QString &location);
QString GetAuctionCentreMailSubject(TDbfTb *table, const QString &auctionCode, const QString &location);
QString GetAuctionCentreLayoutText(TDbfTb *table, const QString &auctionCode, const QString &location);
// Field 7 of the first record of the auction code, whatever its location.
QString GetAuctionLetterText(TDbfTb *table, const QString &auctionCode);
QString GetAuctionCentreBbAddress(TDbfTb *table, const QString &auctionCode, const QString &location);
QString GetAuctionCentreClockServiceAddress(TDbfTb *table, const QString &auctionCode, const QString &location);
// Field 12 by the seven-character key: true unless "N" (also when blank).
bool IsAuctionCentreField12Set(TDbfTb *table, const QString &centreKey);
QString GetAuctionCentrePackagingAdminNumber(TDbfTb *table, const QString &auctionCode, const QString &location);
bool IsAuctionCentreSwitch19(TDbfTb *table, const QString &auctionCode, const QString &location);
bool IsAuctionCentreSwitch20(TDbfTb *table, const QString &auctionCode, const QString &location);
QString GetAuctionCentreField24(TDbfTb *table, const QString &auctionCode, const QString &location);
bool IsAuctionCentreSwitch25(TDbfTb *table, const QString &auctionCode, const QString &location);
QString GetAuctionCentreLinkCode(TDbfTb *table, const QString &auctionCode, const QString &location);

struct TAuctionCentreImageSettings {
    QString ean;
    QString url;
    QString user;
    QString password;
    QString photoType;
    QString photoKind;
};
// Fields 13 to 16 trimmed on the right, 23 and 22; false for a missing centre.
bool GetAuctionCentreImageSettings(TDbfTb *table, const QString &auctionCode, const QString &location,
    TAuctionCentreImageSettings &settings);

// Fields 26 to 33: the first switch set chooses field 25 + its position;
// with none set (or no centre) `ean` stays as it was.
void GetAuctionCentreSalesMethodEan(TDbfTb *table, const QString &auctionCode, const QString &location,
    const bool (&switches)[8], QString &ean);

// The fixed numbers ("02" for FH N ...) and place names of the centres;
// empty for any other centre.
QString GetAuctionCentreNumber(const QString &auctionCode, const QString &location);
QString GetAuctionCentrePlaceName(const QString &centreKey);

// Index 2: the auction code of the first centre with that location letter.
QString FindAuctionByLocation(QObject *owner, TDbfTb *table, const QString &location);

// ---- auction days ----

// Day of the week 1 Sunday to 7 Saturday: Monday to Friday by fields 36 to
// 40 (anything but "N" auctions); Saturday and Sunday never.
bool IsAuctionDay(TDbfTb *table, const QString &auctionCode, const QString &location, int dayOfWeek);
// True when the date is not a non-auction day of the centre (NIETVEIL), also
// when no table is given.
bool NotInNonAuctionDays(TDbfTb *nonAuctionDays, const QString &auctionCode, const QString &location,
    const QDate &date);
// The auction date of a delivery note made on `dateText` as "dd-mm-yy":
// without auction the next working day; with date kind "V" the day itself;
// otherwise the first of the next seven days that the centre auctions and
// that is not one of its non-auction days (the day itself when none is).
QString NextAuctionDate(const QString &dateText, TDbfTb *table, const QString &auctionCode,
    const QString &location, const QString &dateKind);

// ---- conversion steps ----

// Gives every centre the default auction days: Monday to Friday "J", only
// Wednesday "N" at "FH    "/"E" (Eelde holds no auction then).
void SetDefaultAuctionDays(QObject *owner);

// ---- single readers of the image service (fields 13 to 16, as stored) ----

QString GetAuctionCentreImageServiceEan(TDbfTb *table, const QString &auctionCode, const QString &location);
QString GetAuctionCentreImageServiceUrl(TDbfTb *table, const QString &auctionCode, const QString &location);
QString GetAuctionCentreImageServiceUser(TDbfTb *table, const QString &auctionCode, const QString &location);
QString GetAuctionCentreImageServicePassword(TDbfTb *table, const QString &auctionCode,
    const QString &location);

// ---- writers of the versioned data conversions ----

// Fields 13 to 16 of the centre, edited with a 3-second retry and posted;
// true when the centre exists (nothing changes otherwise).
bool SetImageServiceEan(const QString &auctionCode, const QString &location, const QString &value);
bool SetImageServiceUrl(const QString &auctionCode, const QString &location, const QString &value);
bool SetImageServiceUser(const QString &auctionCode, const QString &location, const QString &value);
bool SetImageServicePassword(const QString &auctionCode, const QString &location, const QString &value);
// The first switch set chooses field 25 + its position; nothing when the
// centre is missing or no switch is set.
void SetAuctionCentreSalesMethodEans(QObject *owner, const QString &auctionCode, const QString &location,
    const bool (&switches)[8], const QString &value);

// Open LOCATIE (required): walks it from its first record in its current
// order; true, with the centre's key in the outputs, at the first record
// whose field 35 as stored equals `linkCode`.
bool FindAuctionCentreByLinkCode(TDbfTb *table, const QString &linkCode, QString &auctionCode,
    QString &location);

// Blanks (the table layer's delete) every record of the auction whose
// location begins with `location`: a blank location removes every location
// of the auction.
void DeleteAuctionCentre(QObject *owner, TDbfTb *table, const QString &auctionCode, const QString &location);
// Marks the records with a blank key as deleted and packs the table with
// its indexes rebuilt (needs the table for itself: a given table is only
// used for the marking). A failure is reported in the message log
// ("Fout opgetreden bij het packen van de locatietabel") and leaves the
// table usable; false then. `removed`, when given, gets the number of
// blank records the pack took out.
bool PackAuctionCentreTable(QObject *owner, TDbfTb *table, int *removed = nullptr);

// ---- conversion steps ----

// The addresses and service settings of the installation that the steps
// write. The seven mailbox addresses in the order FH N, FH B, FH R, FH E,
// VBA A, VRM M, VON O.
struct TAuctionCentreInstallation {
    QString ediAddresses[7];
    QString rheinMaasEdiAddress;
    // The Plantconnect image service.
    QString plantconnectImageServiceEan;
    QString plantconnectImageServiceUrl;
    // FloraHolland's commercial-supplier web service (FH N, B, R, VBA A).
    QString floraHollandImageServiceUrl;
    // Plantion Ede's image upload.
    QString plantionImageServiceUrl;
    QString plantionImageServiceUser;
    QString plantionImageServicePassword;
};
// The values of the settings file (masters/installation_addresses.h), read
// at every call, unless SetAuctionCentreInstallation gave others; Clear goes
// back to the settings file.
const TAuctionCentreInstallation &AuctionCentreInstallation();
void SetAuctionCentreInstallation(const TAuctionCentreInstallation &installation);
void ClearAuctionCentreInstallation();

// Each returns false (changing nothing) when LOCATIE (or, for Rhein Maas,
// one of the printer tables) cannot be opened; an edit that stays locked
// raises to the caller.
//
// Adds "PLC   "/"P" (Plantconnect, picture-auction settings only, not
// selectable) when it is missing.
bool EnsurePlantconnectAuctionCentre(QObject *owner);
// Makes every centre selectable and adds "VRM   "/"M" with its printer
// definition "Rhein Maas A4" when the centre is missing. The mail subject
// carries the supplier's EDI identification of the settings file.
bool AddRheinMaasAuctionCentre(QObject *owner);
// Writes the mailbox addresses of the installation into fields 4, 8, 10 and
// 11 of the seven known centres (FH B, R and E take Naaldwijk's into 8, 10
// and 11).
bool SetAuctionCentreEdiAddresses(QObject *owner);
