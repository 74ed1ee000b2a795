#pragma once

// The take-over of the other package's auction settings and printers: the
// image-bank account of each auction location (LOCATIE fields 14 to 16,
// only for locations that exist) and three printer definitions (DRKGEG) per
// printer of the other package.
//
// ImportPrinters returns the records that could not be stored (logged);
// ETakeOverError (a table that cannot be opened) ends the run. The image-bank
// password is never written to a log line.

class TdmOrderAssist;

void ImportAuctionLocations(TdmOrderAssist &module);
int ImportPrinters(TdmOrderAssist &module);
// One delivery-note type (BRFTYPE) per auction, from the first stack
// preference of that auction; an auction that has one already is passed
// over (logged), so a second run adds nothing.
int ImportLetterTypes(TdmOrderAssist &module);
// The EDI folders and the last active mail account of comm.txt into the
// communications program's settings record of the current company (its own
// INSTEL, found by company number; nothing when it has none). The passwords
// are stored through that program's SaveSettingsRecord, so protected.
int ImportCommunicationSettings(TdmOrderAssist &module);
