#pragma once

// The one-time conversions of the data-version update that change the
// company's tables (system settings, auctions and their groups, number
// series, delivery locations) and the number client's settings file.
//
// RegisterMastersConversionSteps adds them to a registry under the names and
// versions the update knows them by; a step registered already is left as it
// is, so calling it again (a second start-up in one process, tests) is
// harmless. InstallCompanyServices registers them in the program's registry.
//
// Window thread only.

#include <QString>

class TVersionConversionRegistry;

void RegisterMastersConversionSteps(TVersionConversionRegistry &registry);

// The update of the auction groups from a VEILGRP table below the data
// directory's "UpdateBestanden" folder (`filePart` below that folder, found
// without regard to case); an empty location takes every group of the
// auction. A missing file is reported ("Bestand %s is niet aangetroffen.")
// and changes nothing: the update of the other data goes on. False when
// the tables could not be used.
bool RunAuctionGroupsUpdate(const QString &filePart, const QString &auctionCode, const QString &location);

// The folders of the updates above: "VEILGRP.DBF" for Rhein Maas and
// "FloraHolland Bleiswijk/VEILGRP.DBF" for Bleiswijk.
bool RunAuctionGroupsRheinMaasUpdate();
bool RunAuctionGroupsBleiswijkUpdate();
