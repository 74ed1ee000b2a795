#pragma once

// The demo data directory as "make run" makes it, for tests that need a
// grower's office with records: Kalvor32 --create-data builds the empty
// directory from the default dictionary, plonix_make_demo fills it through
// the program's own imports from tools/demo. Both run from copies in the
// test's own folder (ProgramCopy), so nothing they write lands in bin.

#include <QString>

namespace plonix::testing {

// Makes the demo directory at root/Bedrijf/Data (a short path: the company
// record keeps its folders in 80 characters) and answers its path; an empty
// string, with the reason in *error, when a program is not built or fails.
QString MakeDemoDataDirectory(const QString &root, QString *error);

// Makes a new data directory at root/Bedrijf/Data as an installation makes
// it (Kalvor32 --create-data: the tables and the standard layouts, no
// records; made once per test run and copied, see shared_test_folder.h) and
// answers its path; empty, with the reason, on failure.
QString MakeNewDataDirectory(const QString &root, QString *error);

// Fills an existing, empty data directory with the demo's records.
bool FillDemoDataDirectory(const QString &data, const QString &programs, QString *error);

}  // namespace plonix::testing
