#pragma once

// Registration codes of the growing sites (REGCD), their surfaces per
// period (RGCO) and a relation's e-mail address per code (RELREGCD).
//
// REGCD: 1 code, 2 (the surface tab), 3 description, 4 company location
// (company number + location code). RGCO: 1 code, 2 sequence number, 3 and
// 4 begin and end date "dd-mm-yyyy", 5 surface, 6 and 7 the dates as
// "yyyymmdd" (7 blank for an open period); index 2 is code + begin date +
// sequence number. RELREGCD: 1 relation, 2 code, 3 e-mail address.
//
// Each routine takes the caller's open table (its index given back) or
// opens it. Window thread only.

#include <QString>

class TDbfTb;

// The surface valid on the date ("yyyymmdd"); 0 when no period covers it.
// An end date below "19000101" counts as open.
double GetRegistrationCodeSurface(TDbfTb *table, const QString &code, const QString &date);
// REGCD field 4 (company number followed by location code).
QString GetRegistrationCodeLocation(TDbfTb *table, const QString &code);
// REGCD field 3.
QString GetRegistrationCodeDescription(TDbfTb *table, const QString &code);
// RELREGCD field 3 trimmed; empty when there is none.
QString GetRelationRegistrationCodeEmail(TDbfTb *table, const QString &relationNumber, const QString &code);
// What may not be deleted while a registration code is in use.
inline constexpr const char *kRegistrationCodeReferences
    = "DAGPTY,36,ARCHIEF,12,FEORDR,27,ORDREG,14,OVERZK,22,OVERZT,8,PROD,32,SBLNR,14";
