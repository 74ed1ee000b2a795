#pragma once

// The auctions (VEILING, keyed by the six-character auction code, "FH    ")
// and their small routines for order entry, delivery notes, day statements
// and the data conversions; and the auction groups (VEILGRP) per auction
// centre with their lookups, the conversion that gave them a location, the
// imports of group lists and the delete check.
//
// VEILING: 1 code, 2 name, 8 "J" in use, 16 "J" the order-form help shows
// the VBA form, 17 to 19 three switches read with it.
// VEILGRP: 1 auction code, 2 group code, 3 description, 4 "J"/"N" switch of
// the delivery-note printing, 5 location letter, 6 auction code + location
// (the auction centre's key). Index 1 is auction, location, group.
//
// Routines that take a table use the caller's open one (its index given
// back) or open the table for the call. Window thread only.

#include <QString>
#include <QStringList>

#include <array>

class QObject;
class TDbfTb;

// ---- auctions ----

// The trimmed auction code, a blank and the trimmed name of the auction
// centre (LOCATIE field 3).
QString GetAuctionCentreDisplayName(TDbfTb *centres, const QString &auctionCode, const QString &location);
// Fields 16 to 19 of the auction, each true when "J"; false when the auction
// does not exist.
bool GetAuctionOrderHelpSwitches(TDbfTb *table, const QString &auctionCode, std::array<bool, 4> &switches);
// Cuts a combined key into the widths of fields 1 and 2 of the table.
void SplitAuctionKey(const TDbfTb &table, const QString &combinedKey, QString &code, QString &location);
// "VERKWZFH", "VERKWZVB", "VERKWZVN", "VERKWZVR", "VERKWZ  " for any other.
QString GetSalesMethodChoiceKey(const QString &auctionCode);
// "KLK" for kind "K" or a non-blank second code; "BB1" (FH) or "BB " for
// kind "B"; empty otherwise.
QString DefaultSalesMethodCode(const QString &salesKind, const QString &secondCode, const QString &auctionCode);
// Switches the table to index 1 and answers whether the code exists.
bool AuctionExists(TDbfTb &table, const QString &auctionCode);

struct TAuctionRecord {
    QString code;
    QString name;
    QString inUse;                  // field 8
    std::array<QString, 4> helpSwitches; // fields 16 to 19
};
// Appends the record (fields 1, 2, 8, 16 to 19) and posts.
void AppendAuctionRecord(TDbfTb &table, const TAuctionRecord &record);
// The data conversion: adds "PLC   " "Plantconnect" (all switches "N")
// when it is missing. True when the table could be used.
bool EnsurePlantconnectAuction();
// The auction's logo picture in the data directory: "FH_LOGO.BMP" for FH and
// VBA, "VRM_LOGO.BMP", "VON_LOGO.BMP"; empty for any other auction.
QString GetAuctionLogoFile(const QString &auctionCode);
// What may not be deleted while an auction code is in use.
inline constexpr const char *kAuctionReferences = "BEDRF,19,BRFTYPE,1,DAGBUY,13,DAGPTY,6,EABRESP,3,LOCATIE,1,VEILGRP,1";

// ---- auction groups ----

bool AuctionGroupExists(TDbfTb *table, const QString &auctionCode, const QString &location, const QString &groupCode);
// Field 3; empty when the group does not exist.
QString GetAuctionGroupDescription(
    TDbfTb *table, const QString &auctionCode, const QString &location, const QString &groupCode);
// Field 4 is "J".
bool IsAuctionGroupFlagSet(TDbfTb *table, const QString &auctionCode, const QString &location, const QString &groupCode);

// The data conversion run once: a group without location gets that of its
// auction ("N" FH, "A" VBA, "O" VON, "M" VRM, blank for others) and field 6;
// every FH group of location "N" is copied to locations "R" and "E"
// (overwriting earlier copies). True when the table could be used.
bool ConvertAuctionGroupLocations();

// Take the groups of the auction (and location) from the VEILGRP table in
// the folder of the given file: a missing group is added, then every field
// from 3 on that both tables have is copied. True when both tables could be
// opened.
bool ImportAuctionGroups(const QString &fileName, const QString &auctionCode);
bool ImportAuctionGroupsForLocation(const QString &fileName, const QString &auctionCode, const QString &location);
// "Bestand %s is niet aangetroffen." for a group list that is not there.
QString MissingGroupFileText(const QString &fileName);

// The fields that hold an auction group code: order lines and delivery-note
// lines (field 34) and products (fields 5 to 7 and 55 to 70).
inline constexpr const char *kAuctionGroupReferences
    = "ORDREG,34,SBLNR,34,PROD,5,PROD,6,PROD,7,PROD,55,PROD,56,PROD,57,PROD,58,PROD,59,PROD,60,PROD,61,PROD,62,"
      "PROD,63,PROD,64,PROD,65,PROD,66,PROD,67,PROD,68,PROD,69,PROD,70";
// The delete check of a group: those fields hold the group code, so the
// group code is what is looked for (an auction code is never found there).
// True when no table holds it; otherwise the reference message was shown.
bool MayDeleteAuctionGroup(QObject *owner, const QString &groupCode);
