#pragma once

// What the relation window (masters/ui/relation_window.h) decides without a
// widget: the rules applied to a relation's fields before it is written, the
// uniqueness of a web-shop login, the delete references and the dependent
// records removed with a relation, the mail codes of a relation, the
// address text for the clipboard and the map search text.
//
// Field lists are TStrList items by RELATIE field number (item 0 unused).
// Window thread only.

#include "core/lists.h"

#include <QString>
#include <QStringList>

class TDbfTb;

// The (table, field) pairs that hold a relation number: a relation still
// named in one of them cannot be deleted. OVERZK field 7 is not one of them:
// it counts the relations of an overview selection, and relation 3 could not
// be deleted while some selection held three relations.
inline constexpr const char *kRelationWindowReferences
    = "ORDER,4,ORDER,5,ORDER,6,ORDER,7,ORDER,43,OVERZT,4,PROD,21,RELATIE,45,RELPROD,1,AFLOC,1,APERAK,9,"
      "ARCFAK,4,ARCHIEF,3,ARCHIEF,18,BEDRF,39,BEDRF,55,BESTEL,4,BSTRGL,16,DAGBUY,3,DAGPTY,24,DAGPTY,44,DCSALDO,11,"
      "FEORD,23,FEORD,32,FEORD,50,ONTVNG,4,SBLNK,4,SBLNK,5,SBLNK,6,SBLNK,7";

// Before a write: field 60 (export the login) becomes "J" when field 57
// (login) or field 61 (the login exported before) is filled; field 7 becomes
// the name of the country of field 49 when that is filled.
void ApplyRelationWriteRules(TStrList &fields);

// True when no relation other than this one has the login name (field 57,
// compared as stored); a blank login is always unique.
bool IsIbsLoginUnique(TDbfTb *table, const QString &relationNumber, const QString &loginName);

// Field 4 of the country with the number (LAND field 1); empty when unknown.
QString CountryName(const QString &countryNumber);

// "NAW naar Klembord": the name; the address; postcode, a blank and city (the
// city alone without postcode); the country name when filled. Trailing
// blanks removed; empty when the name is blank.
QString RelationAddressText(const QString &name, const QString &address, const QString &postcode,
                            const QString &city, const QString &country);

// The free-text query of the map search: address, city and country joined
// by ", ", each trimmed and left out when blank.
QString RelationMapSearchText(const QString &address, const QString &city, const QString &country);
// The map service the query is appended to (URL-encoded).
QString RelationMapSearchUrl(const QString &query);

// The relation's mail codes (RELMCD field 2, in key order).
QStringList RelationMailCodes(const QString &relationNumber);
// Replaces the relation's mail codes by those given that exist in MAILCD.
void StoreRelationMailCodes(const QString &relationNumber, const QStringList &codes);

// Empties the relation's notes, mail codes, contacts and delivery locations
// (the records that live only with it).
void DeleteRelationDependents(const QString &relationNumber);

// The notes memo of the relation (RELMEMO, memo field 2); storing an empty
// text empties the field. False when the table could not be written.
QString LoadRelationNotes(const QString &relationNumber);
bool StoreRelationNotes(const QString &relationNumber, const QString &text);
