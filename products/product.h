#pragma once

// The product table PROD and the routines the rest of the program reads it
// through: one record per product number (field 1, right-aligned in its
// width, 7), every field text, addressed by number.
//
// Every routine takes the caller's open PROD table or none; with none it
// opens the table for the call and frees it, with one it switches to the
// index it needs and gives the caller's index back (also when nothing is
// found). Product numbers are passed in their stored form; VBN codes
// right-aligned in the width of field 2. A product that does not exist, or a
// table that cannot be had, gives the routine's default (empty, 0, false);
// nothing is shown. Window thread only.
//
// Indexes of PROD: 1 the product number, 2 on field 2 (the VBN code), 4 the
// VBN code followed by the product number (the products of one VBN code in
// number order), 12 the plain number (field 126).

#include <QString>
#include <QStringList>

#include <array>

class QObject;
class TDbfTb;
class TVeilPrdKnmList;

namespace product_fields {
inline constexpr int kNumber = 1;
inline constexpr int kVbnCode = 2;
inline constexpr int kDescription = 3;
inline constexpr int kKind = 4;
inline constexpr int kValue1 = 8;     // 8-11
inline constexpr int kPrice = 12;
inline constexpr int kLoads = 13;
inline constexpr int kCode1 = 16;     // 16-19
inline constexpr int kQuality = 20;
inline constexpr int kVatCode = 25;
inline constexpr int kMinimumStock = 26;
inline constexpr int kStock = 27;
inline constexpr int kOnOrder = 28;
inline constexpr int kSearchCode = 31;
inline constexpr int kRegistrationCode = 32;
inline constexpr int kDecorum = 35;
inline constexpr int kComponentLines = 36;
inline constexpr int kExtraSortings = 37;
inline constexpr int kKeepsStock = 38;
inline constexpr int kActive = 39;
inline constexpr int kToCome = 40;
inline constexpr int kP01 = 45;       // 45-47
inline constexpr int kK01 = 48;       // 48, 49
inline constexpr int kRecognise1 = 50; // 50-53
inline constexpr int kLargeLotFrom = 85;
inline constexpr int kVeryLargeLotFrom = 86;
inline constexpr int kPlainNumber = 126;
inline constexpr int kRecognise5 = 127; // 127-130
inline constexpr int kRecogniseQuality = 131;
inline constexpr int kFieldCount = 131;
} // namespace product_fields

// The product number as stored: surrounding blanks removed,
// right-aligned in the width of field 1 (7); empty for a blank or
// non-fitting text.
QString StoredProductNumber(const QString &text);
inline constexpr int kProductNumberWidth = 7;

// ---- one field of a product (index 1) ----
QString GetProductField(TDbfTb *table, const QString &product, int field); // padded
QString GetProductVbnCode(TDbfTb *table, const QString &product); // 2
QString GetProductDescription(TDbfTb *table, const QString &product); // 3, trimmed
QString GetProductField4(TDbfTb *table, const QString &product);
QString GetProductField15(TDbfTb *table, const QString &product);
QString GetProductField20(TDbfTb *table, const QString &product);
QString GetProductVatCode(TDbfTb *table, const QString &product); // 25
QString GetProductField31(TDbfTb *table, const QString &product);
QString GetProductField32(TDbfTb *table, const QString &product);
QString GetProductField34(TDbfTb *table, const QString &product);
QString GetProductField71(TDbfTb *table, const QString &product); // trimmed
QString GetProductField72(TDbfTb *table, const QString &product); // trimmed
QString GetProductField95(TDbfTb *table, const QString &product);
QString GetProductField126(TDbfTb *table, const QString &product); // trimmed
double GetProductMinimumStock(TDbfTb *table, const QString &product); // 26
double GetProductStockValue(TDbfTb *table, const QString &product); // 27
bool IsComposedProduct(TDbfTb *table, const QString &product); // 36 above 0
bool ProductKeepsStock(TDbfTb *table, const QString &product); // 38 "J"
bool IsProductField39Yes(TDbfTb *table, const QString &product);
bool IsProductField75Yes(TDbfTb *table, const QString &product);
bool ProductExists(TDbfTb *table, const QString &product);
// Fields 71, 87, 88, 72, 73, 74, each trimmed; false for an unknown product.
bool ReadProductPhotoCodes(TDbfTb *table, const QString &product, std::array<QString, 6> &codes);
// Fields 120-122, each trimmed.
bool ReadProductFields120To122(TDbfTb *table, const QString &product, std::array<QString, 3> &texts);
// Stores the text in field 75 (edit with retry, post); nothing for an
// unknown product.
void SetProductField75(TDbfTb *table, const QString &product, const QString &text);

// ---- finders ----
// Field 1 of the product whose field 2 equals the text exactly (index 2).
QString FindProductBySecondKey(TDbfTb *table, const QString &text);
// Field 1 of the product whose plain number (126) is the text (index 12);
// the caller's table is required.
QString FindProductByPlainNumber(TDbfTb *table, const QString &text);
// The first active product of the VBN code (lowest number) whose recognised
// positions 1-4 carry the given values for their codes.
QString FindProductByVbnAndSortValues(TDbfTb *table, const QString &vbnCode, const QStringList &codes,
                                      const QStringList &values);
// The first active product of the VBN code whose recognised positions 1-8
// and quality match the characteristics of an auction message.
QString FindProductByVbnAndAuctionSorting(QObject *owner, TDbfTb *table, const QString &vbnCode,
                                          const TVeilPrdKnmList &characteristics);

// ---- sorting characteristics ----
// Appends the codes 16-19 and values 8-11 (padded); false without a table,
// or for an unknown product.
bool ReadProductSortCodeLists(TDbfTb *table, const QString &product, QStringList &codes, QStringList &values,
                              bool clear);
// The characteristics of a product for an order line: each output gets the
// product's value only while it is blank; the VBN code is always replaced.
struct TProductSortCharacteristics {
    QString vbnCode;
    std::array<QString, 4> codes;
    std::array<QString, 4> values;
    QString p01, p02, p03, k01, k02;
};
bool ReadProductSortCharacteristics(TDbfTb *table, const QString &product, TProductSortCharacteristics &out);
// Appends what an order line takes from its product to the lists; the
// number of appended pairs with a value.
int ApplyProductSortDefaults(TDbfTb *extraTable, TDbfTb *table, const QString &product,
                             const std::array<QString, 4> &givenValues, const QString &codeText,
                             const QString &s97Value, bool codesOnly, QStringList *codes, QStringList *values);

// ---- lots and auction groups ----
// "N", "J" or "+"; empty when the number of carts is -1.
QString GetLargeLotFlagForCarts(TDbfTb *table, const QString &product, double carts);
// The field of the auction-group matrix; 0 when the combination has none.
int AuctionGroupField(const QString &auctionCode, const QString &location, const QString &largeLotFlag,
                      bool directSale, bool mediation);
QString GetProductAuctionGroup(TDbfTb *table, const QString &product, const QString &auctionCode,
                               const QString &location, const QString &largeLotFlag, bool directSale,
                               bool mediation);
void DetermineProductLargeLot(TDbfTb *table, const QString &product, const QString &auctionCode,
                              const QString &location, double carts, bool directSale, bool mediation,
                              QString &largeLotFlag, QString &auctionGroup);
