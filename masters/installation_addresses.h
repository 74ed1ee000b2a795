#pragma once

// The addresses of the installation that the auction-centre conversions
// write into LOCATIE (TAuctionCentreInstallation, masters/auction_centres.h):
// the EDI mailboxes of the seven auction centres and of Rhein Maas, and the
// image services of Plantconnect, FloraHolland and Plantion with Plantion's
// account. They are kept in the settings file:
//
//   [VeilingMailboxen]  one key per centre, named as AuctionMailboxLocations
//                       (core/globals_qzt.h) names them ("FH Naaldwijk", ...)
//   [Installatie]       RheinMaasMailbox, PlantconnectBeeldveilenEAN,
//                       PlantconnectBeeldveilenURL, FloraHollandBeeldveilenURL,
//                       PlantionBeeldveilenURL, PlantionBeeldveilenGebruiker,
//                       PlantionBeeldveilenWachtwoord
//
// A key that is missing or empty reads as the program's default. The
// password is kept protected (core/security/ini_secret.h: one found in clear
// still reads and is protected in its place) and never written to a log or
// a message.
//
// Window thread only.

#include "masters/auction_centres.h"

#include <QString>
#include <QStringList>

// The values a new installation starts with.
TAuctionCentreInstallation DefaultAuctionCentreInstallation();

// The settings file's values over the defaults.
TAuctionCentreInstallation ReadAuctionCentreInstallation(const QString &settingsFile);

// Writes every value into the settings file (the file replaced whole, its
// other sections kept). False with a Dutch `error` naming the file when it
// could not be read or written; nothing is changed then.
bool WriteAuctionCentreInstallation(
    const QString &settingsFile, const TAuctionCentreInstallation &installation, QString &error);

// The captions of the mailbox fields whose value is neither empty nor a
// valid e-mail address, in the order of the window.
QStringList InvalidInstallationMailboxes(const TAuctionCentreInstallation &installation);

// The caption of each mailbox in the window's order: the seven centres, then
// Rhein Maas.
QStringList InstallationMailboxCaptions();
