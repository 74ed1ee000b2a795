#pragma once

// The details of an offer line: its sorting characteristics (AANBRS, keyed
// by offer key, line number and code) and its price bands (AANBRPR, keyed by
// the line key - offer key and line number joined - and the band number).
//
// Every routine takes the caller's open table or none: with one it is used
// on index 1 and the caller's index is given back, without one the table is
// opened for the call. Keys are passed as stored (right-aligned numbers
// padded to their widths); a key given shorter is padded here. Table errors
// of the copies end them silently, as their callers (the reference copy of
// the lines window) go on with the next line.

#include <QString>
#include <QStringList>

class QObject;
class TDbfTb;

// Copies the characteristics of (source offer, source line) to (target
// offer, target line), overwriting codes the target has. Nothing for a blank
// source offer key.
void CopyLineSortCharacteristics(TDbfTb *sorts, const QString &sourceOfferKey, const QString &targetOfferKey,
                                 const QString &targetLine, const QString &sourceLine);
// The codes and values of the line in code order; false when a list is
// missing or the table cannot be used.
bool ReadLineSortCharacteristics(TDbfTb *sorts, const QString &offerKey, const QString &line, QStringList *values,
                                 QStringList *codes);
// Stores (offer, line, code, value) for every position whose code is not
// blank. True.
bool WriteLineSortCharacteristics(TDbfTb *sorts, const QString &offerKey, const QString &line,
                                  const QStringList &values, const QStringList &codes);
// The number of characteristics with a value that the line has: its stored
// ones (each code once) and those the product adds (ApplyProductSortDefaults
// of the products). A line without stored characteristics gets the
// product's when `store` is set. 0 when a table is missing or the product is
// blank.
int FillLineSortCharacteristics(TDbfTb *sorts, TDbfTb *productSorts, TDbfTb *products, bool store,
                                const QString &product, const QString &line, const QString &offerKey);

// Copies the price bands of the source line to the target line under the
// same band numbers. Nothing for a blank source offer key.
void CopyLinePrices(TDbfTb *prices, const QString &sourceOfferKey, const QString &targetOfferKey,
                    const QString &targetLine, const QString &sourceLine);
// The prices of condition "014" for units "004" and "005" of the line key
// (0 when the line has no such band). False when the table cannot be used.
bool GetOfferLinePrices(QObject *owner, TDbfTb *prices, const QString &lineKey, double &priceUnit004,
                        double &priceUnit005);

// The padded offer key, line number and line key in the widths of AANBR.
QString PaddedOfferKey(const QString &offerKey);
QString PaddedLineNumber(const QString &line);
QString OfferLineKey(const QString &offerKey, const QString &line);
