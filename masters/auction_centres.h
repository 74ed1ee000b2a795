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

struct TImageServiceSettings {
    QString ean;
    QString url;
    QString user;
    QString password;
    QString photoType;
    QString photoKind;
};
// Fields 13 to 16 trimmed on the right, 23 and 22; false for a missing centre.
bool GetAuctionCentreImageSettings(TDbfTb *table, const QString &auctionCode, const QString &location,
    TImageServiceSettings &settings);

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
