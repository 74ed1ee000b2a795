#pragma once

// ZunoComm's tables: its own table registry (ids 0 to 9) and the making of a
// new data directory from its own data dictionary text.
//
// ZunoComm runs on a data directory of its own, never the main program's:
// its BEDRF and INSTEL have layouts of their own. The registry therefore
// replaces the table-name list of the process with ZunoComm's ten names.
// Window thread only, as the table layer.

#include "core/comm/comm_table_ids.h"

#include <QString>

namespace zunocomm {

// Puts "??????", DBFS, VOLGNR, BEDRF, INSTEL, LOCKS, VRAGEN, BERFLTR, BERTYPE
// and RASSERV at ids 0 to 9 of TableNames and sets the core's id variables
// of these tables to them; BEDRF is maintained by TBdrMut.
void RegisterApplicationTables();

// The folder of ZunoComm's dictionary text beside the program.
QString DefaultDictionaryFolder();

// A new data directory: DBFS.DBF from the dictionary text files of
// `dictionaryFolder`, then every table of it made by the table maker. An
// existing data directory (DBFS.DBF present) is never touched. The file-update
// marker of this version is written too: the tables are new. False with the
// Dutch reason in `error`. DataDirectory and the open dictionary are put back
// afterwards.
bool CreateDataDirectory(const QString &dataDirectory, const QString &dictionaryFolder, QString *error);

}  // namespace zunocomm
