#pragma once

// A buyer's own records of products (RELPROD): per relation and product its
// own description, packaging, units per package, price, remarks, Decorum
// mark, label and sticker layouts and two codes of its own. Index 1 is
// relation + product.
//
// The order lines window fills a new line from the record; the FlorEcom
// conversion and the electronic delivery note look the record up by
// packaging and units (LookupRelationProduct). The maintenance window of one
// relation's records is orders/ui/relation_products_window.h.
//
// Routines that take a RELPROD table use the caller's (index 1 for the call,
// the caller's index given back) or open their own. Window thread only.

#include "core/lists.h"

#include <QString>
#include <QStringList>

class TDbfTb;

namespace relation_product_fields {
inline constexpr int kRelation = 1;
inline constexpr int kProduct = 2;
inline constexpr int kDescription = 3; // replaces ORPROMS when not blank
inline constexpr int kPackaging = 4; // FUST code
inline constexpr int kUnits = 5; // units per package
inline constexpr int kPrice = 6; // price per unit, 3 decimals
inline constexpr int kRemark1 = 7; // OROPMR
inline constexpr int kDecorum = 8; // blank or "D"
inline constexpr int kRemark2 = 9; // OROPML
inline constexpr int kRemark3 = 10; // OROPMK
inline constexpr int kLabelLayout = 11; // ETIKS layout of kind "PRODETIKET"
inline constexpr int kStickerLayout = 12; // ETIKS layout of kind "PRODSTICKR"
inline constexpr int kCode1 = 13; // the relation's first code of the product
inline constexpr int kCode2 = 14; // the relation's second code
inline constexpr int kFieldCount = 14;
} // namespace relation_product_fields

// What LookupRelationProduct reads. `packaging` and `units` are given by the
// caller (blank matches any record) and, on a match, hold the record's
// stored values. The other members are outputs: on a match those of the
// matching record; without a match those of the last record visited for
// the relation and product; untouched when there is no such record.
struct TRelationProductMatch {
    QString packaging;
    QString units;
    QString price;
    QString remark1;
    QString remark2;
    QString remark3;
    QString code1;
    QString code2;
};

// The relation's record of the product whose packaging and units match the
// given ones: a blank given value matches anything, a blank stored value is
// compared as "ZZZ". False for a blank relation or product, a table that
// cannot be opened, or no match (packaging and units then unchanged).
bool LookupRelationProduct(
    TDbfTb *table, const QString &relation, const QString &product, TRelationProductMatch &match);

// The first record of (relation, product), fields 1..14 in items 1..14;
// false (record emptied) when there is none or the key is blank.
bool ReadRelationProduct(
    TDbfTb *table, const QString &relation, const QString &product, TStrList &record);
