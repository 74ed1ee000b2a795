#pragma once

// The web-shop import: the web shop IBS leaves its orders as semicolon-
// separated files ("*.csv") in the company's EDI receive folder. Each file
// becomes received FlorEcom orders, one header (FEORD) per company found in
// the file, its lines (FEORDR) and their sorting characteristics (FEORDS),
// all taken from the offer line (AANB, AANBR, AANBRS) each ordered line
// names.
//
// Records: "Kop;<buyer's relation number>;<buyer's reference>;<delivery
// date>" and "Reg;<offer key>;<offer line>;<product number>;<quantity Q>;
// <factor F>;<text V>". Other kinds and lines without ";" are skipped.
//
// The file is outside input: a "Reg" line whose offer or offer line does not
// exist is skipped with a log line (no offer record is ever made), and a
// file without one usable line goes to "Ongeldig" instead of "Verwerkt".
// Values are only stored in fields, never used as names. Files in
// "Verwerkt" are kept for 30 days. Window thread only.

#include <QString>

struct TEdiPassContext;

// False when the "Verwerkt" folder is missing, "Ongeldig" cannot be made or
// a file could not be taken over (the files then wait for the next pass).
bool ImportIbsOrders(TEdiPassContext &context);

// The texts of the import.
inline const char *const kIbsNoProcessedFolder = "Verwerkt directory edi-bestanden niet opgegeven in de bedrijfsgegevens";
