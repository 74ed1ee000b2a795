#pragma once

// The one-time conversions of the data-version update that create, fill or
// remove auction-centre records (LOCATIE), and the spreadsheet imports that
// the auction supplies for them.
//
// RegisterAuctionCentreConversionSteps adds them to a registry under the
// names and versions the update knows them by; a step registered already is
// left as it is. InstallCompanyServices registers them in the program's
// registry.
//
// Window thread only.

class TVersionConversionRegistry;

void RegisterAuctionCentreConversionSteps(TVersionConversionRegistry &registry);
