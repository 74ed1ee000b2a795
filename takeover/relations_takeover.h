#pragma once

// The take-over of the other package's company locations (BEDRFLOC) and of
// its configuration (the letter-number password).
//
// A company location that BEDRFLOC holds already for the current company is
// passed over with a log line, so a second run adds no location twice. The
// password is kept in the module only and never written to a log line.
//
// ImportCompanyLocations returns the records that could not be stored
// (logged); ETakeOverError (a table that cannot be opened) ends the run.

#include <QString>

class TdmOrderAssist;
class TReadSet;

int ImportCompanyLocations(TdmOrderAssist &module);
// Sets the module's letter-number password from config id "BRFPSSWD";
// returns 0.
int ImportConfiguration(TdmOrderAssist &module);

// The address of a naw record: the garden address when its street is not
// blank, else the postal address.
struct TNawAddress {
    QString street, postalCode, place, country, phone, fax;
};
TNawAddress AddressOfNawRecord(const TReadSet &addresses, int row);

// ImportRelations (takeover_conversions.h): buyers, carriers and growers as
// relations with their memo, contact person and delivery location, the
// grower links (LOCBLOC), the company record and package switch 14. A buyer
// whose admin number exists at its auction and a grower link that exists are
// passed over with a log line; web-shop buyers are always added. It reads
// naw.txt and vest.txt from the read sets ImportCompanyLocations filled. The
// letter-number password goes into company field 53, where the
// delivery-note number client reads it, and never into a log line.
