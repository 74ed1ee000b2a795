#pragma once

// The transport means of the carriers (TRNSPM): code (field 1, the trip's
// transport means), kind (field 2, a code of the choice list "TRANSPRT"),
// carrier (field 3, a relation marked as carrier) and capacity in standard
// carts (field 4, the trip's maximum load). Index 2 lists the means of one
// carrier. Window thread only.

#include <QString>

class TDbfTb;

namespace transport_means_fields {
inline constexpr int kCode = 1;
inline constexpr int kKind = 2;
inline constexpr int kCarrier = 3;
inline constexpr int kCapacity = 4;
} // namespace transport_means_fields

// TRNSPM field 4 of the code; empty when the code is unknown. The caller's
// table or none (then TRNSPM is opened for the call).
QString GetTransportMeansCapacity(TDbfTb *table, const QString &code);
// True when the code is a transport means.
bool TransportMeansExists(TDbfTb *table, const QString &code);
// True when the relation number belongs to a relation marked as carrier
// (RELATIE field 33 "J").
bool IsCarrierRelation(TDbfTb *relations, const QString &relationNumber);
// A code of a choice list of KEUZE (list name left-aligned in 8): true when
// it exists, with its description (field 3, trimmed).
bool FindChoiceCode(const QString &list, const QString &code, QString &description);
