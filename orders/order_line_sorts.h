#pragma once

// The sort characteristics of order lines (ORDSORT): one record per
// (order key, line number, code) with a three-character value; code "S99"
// holds a free description instead. Index 1 is (ORBDOR, OSVNR, OSSORT).
//
// Routines that take an ORDSORT table use the caller's (index 1 for the
// call, the caller's index given back) or open their own. Window thread only.

#include <QString>
#include <QStringList>

#include <array>

class QObject;
class TDbfTb;

namespace order_sort_fields {
inline constexpr int kOrderKey = 1; // ORBDOR
inline constexpr int kOrderNumber = 2; // ORID
inline constexpr int kLineNumber = 3; // OSVNR
inline constexpr int kCode = 4; // OSSORT
inline constexpr int kValue = 5; // OSWRD
inline constexpr int kDescription = 6; // OSOMS, only for "S99"
inline constexpr int kFieldCount = 6;
} // namespace order_sort_fields

// Saves (code[i], value[i]) for every non-blank code by key; other stored
// codes of the line stay. Always true.
bool StoreOrderLineSortValues(TDbfTb *table, const QString &company, const QString &orderNumber,
    const QStringList &values, const QStringList &codes, const QString &lineNumber);

// The values a line's readers want: of the four given codes (value N of
// code N) and of the fixed codes. Blank defaults (three blanks; one for
// P01-P03) after the scan; all empty for a blank key or line.
struct TOrderLineSortValues {
    QString s65, inf, k02, k01, p03, p02, p01;
    std::array<QString, 4> values; // value of code 1 .. 4
};
bool GetOrderLineSortValues(TDbfTb *table, const QString &orderKey, const QString &lineNumber,
    TOrderLineSortValues &out, const std::array<QString, 4> &codes, const bool *stop = nullptr);

// The line's codes and values in index order ("S99" gives its description).
bool ListOrderLineSortCharacteristics(TDbfTb *table, const QString &orderKey,
    const QString &lineNumber, QStringList *values, QStringList *codes);

// Copies the (code, value) pairs of one line to another; refused with a
// logged message when a target part is blank.
bool CopyOrderLineSortCharacteristics(TDbfTb *table, const QString &sourceOrderKey,
    const QString &sourceLine, const QString &targetLine, const QString &targetOrderNumber,
    const QString &targetCompany);

// The line's stored pairs followed by the product's defaults; the number of
// pairs with a value. With `store` and no stored pairs the collected pairs
// are written. Needs ORDSORT (index 1), PRDSRT and PROD open.
int CollectOrderLineSortValues(TDbfTb *table, TDbfTb *extraSortings, TDbfTb *products,
    QStringList *values, QStringList *codes, bool store, const QString &s97Default,
    const QString &orderNumber, const QString &company, const QString &summaryText,
    const std::array<QString, 4> &lineValues, const QString &product, const QString &lineNumber,
    const QString &orderKey);

// The line's value of the VBN product's characteristic at the position.
bool GetOrderLineSortValueAtVbnPosition(QObject *window, TDbfTb *table, TDbfTb *vbnSortCodes,
    QString &value, QString &code, int position, const QString &vbnCode, const QString &lineNumber,
    const QString &orderKey);

// Stored values of one or two digits become three digits with leading zeros.
bool ConvertOrderSortValuesToThreeDigits(QObject *owner);
