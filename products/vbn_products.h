#pragma once

// The sector's VBN products (VBNPROD, index 1 on field 1), their groups
// (VBNPGRP) and their sort codes by position (VBNSCD, index 1 on VBN number
// and characteristic): the description, group, application code and VAT
// tariff of a VBN product, whether it exists, the characteristic codes it
// expects at positions 1 to 8 with their mandatory marks, the check that
// every mandatory characteristic has a value, and the data work of the sort
// codes tab of the VBN product window.
//
// VBN numbers are compared as stored: right-aligned in the width of VBNPROD
// field 1 (as PROD field 2 and VBNSCD field 1 hold them). Every routine
// takes the caller's open table or none (then opens it for the call); a
// blank number, an unknown VBN product or a table that cannot be had gives
// empty texts and false. Nothing is shown. Window thread only.

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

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

// The sort codes of positions 1 to 4 for the caller's four codes: a
// position's flag is "J" when its regulation code reads as 1; a code the VBN
// product gives replaces the caller's, a blank one keeps it. False when the
// VBN product has no sort codes, or when a mandatory position has a blank
// code where the caller held one.
bool GetVbnProductSortCodes(TDbfTb *table, QObject *owner, const QString &vbnNumber,
                            std::array<QString, 4> &flags, std::array<QString, 4> &codes);
// Positions 1 to 4 as stored (blank or not) with their regulation codes and
// flags; the outputs are emptied first. True when there are sort codes.
bool GetVbnProductSortCodesAll(TDbfTb *table, QObject *owner, const QString &vbnNumber,
                               std::array<QString, 4> &flags, std::array<QString, 4> &codes,
                               std::array<QString, 4> &regulations);
// Fields 2, 3 and 4 (padded) of every record of the VBN product in index
// order; nothing unless all three lists are given.
void GetVbnSortCodeLists(TDbfTb *table, QObject *owner, const QString &vbnNumber, QStringList *codes,
                         QStringList *regulations, QStringList *positions);
// The characteristic at the position (the first record whose position
// reads as it); empty when none.
QString GetVbnSortCodeAtPosition(TDbfTb *table, QObject *owner, const QString &vbnNumber, int position);
// The regulation code (field 3, padded) of the VBN product's record for the
// characteristic; empty when not found.
QString GetVbnSortCodeField3(TDbfTb *table, const QString &vbnNumber, const QString &code);
// True when every characteristic that the VBN product marks mandatory
// (regulation code exactly 1) is in `codes` (letter case ignored) with a
// non-blank value at the same index of `values`. Otherwise false and
// `missing` names the first such characteristic in code order. True when a
// list is missing or the table cannot be had.
bool CheckMandatoryVbnSortCodes(TDbfTb *table, QObject *owner, const QString &vbnNumber, const QStringList *codes,
                                const QStringList *values, QString &missing);

// VBNPGRP field 2, padded; empty when not found.
QString GetVbnProductGroupDescription(TDbfTb *table, const QString &groupCode);

// The delete check of a VBN product beside the dictionary's reference list.
QString VbnProductReferenceList();

// One row of the sort codes tab.
struct TVbnSortCodeRow {
    QString code;       // field 2
    QString regulation; // field 3
    QString position;   // field 4
};
// The records of the VBN product in characteristic-code order.
std::vector<TVbnSortCodeRow> LoadVbnSortCodeRows(TDbfTb *table, const QString &vbnNumber);
// Writes every row with a characteristic (overwriting the record of the
// same key, else into a free record or appended), then deletes each loaded
// code that no row wrote; `loaded` becomes the codes written.
void SaveVbnSortCodeRows(TDbfTb *table, const QString &vbnNumber, const std::vector<TVbnSortCodeRow> &rows,
                         QStringList &loaded);
// Deletes every sort code of the VBN product.
void DeleteVbnSortCodes(TDbfTb *table, const QString &vbnNumber);
