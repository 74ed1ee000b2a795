#pragma once

// The sector's VBN products (VBNPROD, index 1 on field 1) and their sort
// codes by position (VBNSCD, index 1 on VBN number and characteristic), as
// far as the product table needs them: the description, group, application
// code and VAT tariff of a VBN product, whether it exists, and the
// characteristic codes it expects at positions 1 to 8 with their mandatory
// marks.
//
// VBN numbers are compared as stored: right-aligned in the width of VBNPROD
// field 1 (as PROD field 2 and VBNSCD field 1 hold them). Every routine
// takes the caller's open table or none (then opens it for the call); a
// blank number, an unknown VBN product or a table that cannot be had gives
// empty texts and false. Nothing is shown. Window thread only.

#include <QString>

#include <array>

class QObject;
class TDbfTb;

QString GetVbnProductDescription(TDbfTb *table, const QString &vbnNumber); // 3, padded
QString GetVbnProductGroup(TDbfTb *table, const QString &vbnNumber); // 2, padded
QString GetVbnProductApplicationCode(TDbfTb *table, const QString &vbnNumber); // 8, padded
QString GetVbnProductVatTariff(TDbfTb *table, const QString &vbnNumber); // 11, padded
bool VbnProductExists(TDbfTb *table, const QString &vbnNumber);

// The VBN number as stored: leading zeros and blanks removed, right-aligned
// in the width of VBNPROD field 1 (6); empty when it does not fit.
QString StoredVbnNumber(const QString &text);

// The sort codes of a VBN product by position.
struct TVbnSortCodes {
    // Codes of positions 1 to 8 (index 0 is position 1); blank where the VBN
    // product has no characteristic at that position.
    std::array<QString, 8> codes;
    // True where the characteristic's regulation code is "1" (mandatory).
    std::array<bool, 8> mandatory{};
    // The number of VBNSCD records of the VBN product, and of those at a
    // position above 4.
    int entries = 0;
    int entriesAbove4 = 0;
};

// True when the VBN product has at least one VBNSCD record.
bool GetVbnProductSortCodes8(QObject *owner, TDbfTb *table, const QString &vbnNumber, TVbnSortCodes &codes);
