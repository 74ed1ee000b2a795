#pragma once

// Kalvor32's own table registry and start-up values.
//
// The tool knows eleven tables by id, its positions in TableNames
// (core/globals.h), in a fixed order: DBFS 0, DBVDB 1 (the slot the table of
// "Inhoud van Bestanden" takes), DEFDRUK 2, DRKGEG 3, ETIKS 4, FORMLR 5,
// LOCKS 6, SELDEF 7, "??????" 8 (the slot of the table a selection reads),
// GBRCHT 9 and VOLGNR 10. RegisterKalvorTables fills the list in that order,
// sets the core's id variables to these positions and records the two edit
// classes: "TDbfsMut" for DBFS and "TDrggMutKlv" for DRKGEG. The main
// program's registry (core/tables/table_registry.h) is never filled in this
// program; the two do not live side by side.
//
// Window thread only.

#include <QString>

// The slot of the table chosen for "Inhoud van Bestanden".
extern int TableIdDBVDB;

// Fills TableNames with the eleven names (whatever it held), sets the id
// variables and the edit classes.
void RegisterKalvorTables();

// Puts a table name in the place of a slot (DBVDB or "??????"): the record
// browser opens that id afterwards. The name is stored in upper case.
void SetSlotTable(int slotId, const QString &tableName);

// The station number: the environment variable "STATNR" (as Windows looks it
// up, in upper case; "statnr" as the Linux environment may spell it) read as
// a number; 0 when missing or not a number.
int StationFromEnvironment();

// The values the tool starts with: the edit-window font "MS Sans Serif,8,
// Normaal", the search-window font the same in bold, station number 1 until
// start-up reads it. The date settings are the core's (dd-mm-yy).
void KalvorGlobalsInitialization();
