#pragma once

// The extra sorting characteristics of a product (PRDSRT: field 1 the
// product number, field 2 the characteristic code, field 3 its value, which
// may be empty; index 1 on fields 1 and 2), beyond the four a product holds
// itself (PROD fields 16-19 with values 8-11).
//
// Product numbers are passed in their stored form (right-aligned in the
// width of PROD field 1). Every routine takes the caller's open PRDSRT table
// or none; a table that cannot be had makes it do nothing. Window thread only.

#include <QString>
#include <QStringList>

#include <array>

class QObject;
class TDbfTb;

// Field 3 of the product's record for the code, padded; empty when none.
QString GetProductExtraSortValue(TDbfTb *table, const QString &product, const QString &code);

// Appends the code and value of every record of the product, in index-1
// order; false when the table cannot be had.
bool ListProductSortOverrides(TDbfTb *table, const QString &product, QStringList &codes, QStringList &values,
                              bool clearFirst);

// Removes every record of the product (the layer's blanking delete); the
// number removed.
int DeleteProductSortOverrides(TDbfTb *table, const QString &product);

// Brings the product's records in step with its VBN product: records of one
// of the product's own four codes go, every other VBN characteristic that
// has no record yet gets one with an empty value. `added` counts the new
// records, `kept` the records that stayed.
void SyncProductSortOverrides(QObject *owner, TDbfTb *table, TDbfTb *sortCodeTable, const QString &product,
                              const QString &vbnCode, const std::array<QString, 4> &ownCodes, int &added,
                              int &kept);
