/*
 * Answers questions about products from PROD: single fields, the product that fits a VBN code and
 * sorting values, a product's sorting list and its auction group. ProductField is the base of the
 * small readers: it seeks the product and gives one field, or an empty text when that fails.
 * Readers of several fields position once and take them together. The two searches by VBN code
 * walk index 4 and test only the characteristics the product flags for recognition. In
 * DetermineProductLargeLot the number of carts gives the flag, and flag, auction and location then
 * select the field that holds the group.
 */
#include "products/product.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "edi/auction_message_records.h"
#include "products/product_sortings.h"
#include "products/table_use_p.h"
#include "products/vbn_products.h"

#include <memory>

using namespace products_internal;
namespace pf = product_fields;

namespace {

const QString kYes = QStringLiteral("J");

// Positions on the product (index 1); false when it is not there.
bool ProductLocateProduct(TDbfTb &t, const QString &product)
{
    const QString key = KeyValueFor(t, pf::kNumber, product);
    return !key.isEmpty() && t.FindKeyValues(std::array{key});
}

// Empty means no table or no product; a field that is merely blank comes back as blanks in the
// field's width. ProductExists relies on that difference by reading field 1 and testing isEmpty.
QString ProductField(TDbfTb *table, const QString &product, int field)
{
    TTableUse use(nullptr, table, TableIdPROD);
    if (!use || !ProductLocateProduct(*use.Table(), product)) {
        return QString();
    }
    return PaddedField(*use.Table(), field);
}

// A sorting value compared without its leading zeros and blanks ("005",
// "  5" and "5" are one value; trailing blanks stay).
QString NormalisedSortValue(const QString &value)
{
    // Zeros go first, then blanks, so zeros behind a blank stay: " 05" becomes "05" and differs
    // from "5". A value of zeros only equals a blank one.
    return TrimLeftSpaces(TrimLeadingText(value, QStringLiteral("0")));
}

} // namespace

QString StoredProductNumber(const QString &text)
{
    const QString trimmed = TrimBoth(text);
    // A longer number is refused, since cutting it could name another product. Trimming comes
    // first, so blanks around the text do not count towards the width.
    if (trimmed.isEmpty() || trimmed.size() > kProductNumberWidth) {
        return QString();
    }
    return PadLeft(trimmed, kProductNumberWidth, QLatin1Char(' '));
}

QString GetProductField(TDbfTb *table, const QString &product, int field)
{
    return ProductField(table, product, field);
}
QString GetProductVbnCode(TDbfTb *table, const QString &product) { return ProductField(table, product, 2); }
QString GetProductDescription(TDbfTb *table, const QString &product)
{
    return TrimRightSpaces(ProductField(table, product, 3));
}
QString GetProductField4(TDbfTb *table, const QString &product) { return ProductField(table, product, 4); }
QString GetProductField15(TDbfTb *table, const QString &product) { return ProductField(table, product, 15); }
QString GetProductField20(TDbfTb *table, const QString &product) { return ProductField(table, product, 20); }
QString GetProductVatCode(TDbfTb *table, const QString &product) { return ProductField(table, product, 25); }
QString GetProductField31(TDbfTb *table, const QString &product) { return ProductField(table, product, 31); }
QString GetProductField32(TDbfTb *table, const QString &product) { return ProductField(table, product, 32); }
QString GetProductField34(TDbfTb *table, const QString &product) { return ProductField(table, product, 34); }
QString GetProductField71(TDbfTb *table, const QString &product)
{
    return TrimRightSpaces(ProductField(table, product, 71));
}
QString GetProductField72(TDbfTb *table, const QString &product)
{
    return TrimRightSpaces(ProductField(table, product, 72));
}
QString GetProductField95(TDbfTb *table, const QString &product) { return ProductField(table, product, 95); }
QString GetProductField126(TDbfTb *table, const QString &product)
{
    return TrimRightSpaces(ProductField(table, product, 126));
}
double GetProductMinimumStock(TDbfTb *table, const QString &product)
{
    return TextToFloat(ProductField(table, product, pf::kMinimumStock));
}
double GetProductStockValue(TDbfTb *table, const QString &product)
{
    return TextToFloat(ProductField(table, product, pf::kStock));
}
bool IsComposedProduct(TDbfTb *table, const QString &product)
{
    return TextToFloat(ProductField(table, product, pf::kComponentLines)) > 0.0;
}
bool ProductKeepsStock(TDbfTb *table, const QString &product)
{
    return ProductField(table, product, pf::kKeepsStock).startsWith(kYes);
}
bool IsProductField39Yes(TDbfTb *table, const QString &product)
{
    return ProductField(table, product, pf::kActive).startsWith(kYes);
}
bool IsProductField75Yes(TDbfTb *table, const QString &product)
{
    return ProductField(table, product, 75).startsWith(kYes);
}
bool ProductExists(TDbfTb *table, const QString &product) { return !ProductField(table, product, 1).isEmpty(); }

bool ReadProductPhotoCodes(TDbfTb *table, const QString &product, std::array<QString, 6> &codes)
{
    codes = {};
    TTableUse use(nullptr, table, TableIdPROD);
    if (!use || !ProductLocateProduct(*use.Table(), product)) {
        return false;
    }
    // The place in codes follows this list, not the field order: codes[1] is field 87 and codes[3]
    // is field 72.
    const std::array<int, 6> fields{71, 87, 88, 72, 73, 74};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        codes[i] = TrimBoth(PaddedField(*use.Table(), fields[i]));
    }
    return true;
}

bool ReadProductFields120To122(TDbfTb *table, const QString &product, std::array<QString, 3> &texts)
{
    texts = {};
    TTableUse use(nullptr, table, TableIdPROD);
    if (!use || !ProductLocateProduct(*use.Table(), product)) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        texts[std::size_t(i)] = TrimBoth(PaddedField(*use.Table(), 120 + i));
    }
    return true;
}

void SetProductField75(TDbfTb *table, const QString &product, const QString &text)
{
    TTableUse use(nullptr, table, TableIdPROD);
    if (!use || !ProductLocateProduct(*use.Table(), product)) {
        return;
    }
    use->SetFieldAndPost(75, text);
}

QString FindProductBySecondKey(TDbfTb *table, const QString &text)
{
    TTableUse use(nullptr, table, TableIdPROD);
    if (!use || IsBlank(text)) {
        return QString();
    }
    TIndexScope index(*use.Table(), 2);
    if (!use->FindKeyValues(std::array{text})) {
        return QString();
    }
    return PaddedField(*use.Table(), pf::kNumber);
}

QString FindProductByPlainNumber(TDbfTb *table, const QString &text)
{
    // Unlike the other searches, this one needs the caller's open table and opens none itself.
    if (table == nullptr || IsBlank(text)) {
        return QString();
    }
    TIndexScope index(*table, 12);
    const QString key = KeyValueFor(*table, pf::kPlainNumber, text);
    if (key.isEmpty() || !table->FindKeyValues(std::array{key})) {
        return QString();
    }
    return PaddedField(*table, pf::kNumber);
}

QString FindProductByVbnAndSortValues(TDbfTb *table, const QString &vbnCode, const QStringList &codes,
                                      const QStringList &values)
{
    TTableUse use(nullptr, table, TableIdPROD);
    if (!use || IsBlank(vbnCode)) {
        return QString();
    }
    TDbfTb &t = *use.Table();
    const QString vbn = PadLeft(TrimRightSpaces(vbnCode), std::uint16_t(t.FieldSize(pf::kVbnCode)), QLatin1Char(' '));
    TIndexScope index(t, 4);
    const QStringList leading{vbn};
    // Index 4 keeps the products of one VBN code together. The first active product that is not
    // rejected wins; one without any recognise flag set matches on the VBN code alone.
    for (bool found = SeekLeading(t, leading); found && MatchesLeading(t, leading); t.Next()) {
        if (!PaddedField(t, pf::kActive).startsWith(kYes)) {
            continue;
        }
        bool rejected = false;
        for (int p = 0; p < 4 && !rejected; ++p) {
            if (!PaddedField(t, pf::kRecognise1 + p).startsWith(kYes)) {
                continue;
            }
            const QString code = PaddedField(t, pf::kCode1 + p);
            const int at = int(codes.indexOf(code));
            // A flagged code that the caller did not give rejects at once. Otherwise the
            // normalised values decide: stored "005" matches a given "5". values.value(at) gives
            // an empty text when values is shorter than codes.
            rejected = at < 0 || NormalisedSortValue(PaddedField(t, pf::kValue1 + p)) !=
                                     NormalisedSortValue(values.value(at));
        }
        if (!rejected) {
            return PaddedField(t, pf::kNumber);
        }
    }
    return QString();
}

QString FindProductByVbnAndAuctionSorting(QObject *owner, TDbfTb *table, const QString &vbnCode,
                                          const TVeilPrdKnmList &characteristics)
{
    TVbnSortCodes vbn;
    // The codes come from the VBN product here, not from the product's own code fields, so without
    // them nothing can be compared.
    if (!GetVbnProductSortCodes8(owner, nullptr, vbnCode, vbn)) {
        return QString();
    }
    TTableUse use(owner, table, TableIdPROD);
    if (!use) {
        return QString();
    }
    TDbfTb &t = *use.Table();
    // The extra values of every product are looked up in one open table.
    TDbList extras;
    TDbfTb *extraTable = nullptr;
    if (DictionaryDefines(TableIdPRDSRT) && OpenDbfTbls(owner, {TableIdPRDSRT}, false, extras)) {
        extraTable = extras.GetTable(TableIdPRDSRT);
    }
    // A position without a code cannot fail. Unlike in FindProductByVbnAndSortValues the
    // comparison is exact: "005" and "5" differ, so the characteristics must carry their values as
    // the fields store them.
    auto fails = [&characteristics](const QString &code, const QString &expected) {
        if (IsBlank(code)) {
            return false;
        }
        const int at = characteristics.IndexOf(code);
        return at < 0 || characteristics.At(at).Value != expected;
    };
    TIndexScope index(t, 4);
    const QStringList leading{vbnCode};
    for (bool found = SeekLeading(t, leading); found && MatchesLeading(t, leading); t.Next()) {
        if (!PaddedField(t, pf::kActive).startsWith(kYes)) {
            continue;
        }
        const QString product = PaddedField(t, pf::kNumber);
        bool failed = false;
        for (int p = 0; p < 4 && !failed; ++p) {
            if (PaddedField(t, pf::kRecognise1 + p).startsWith(kYes)) {
                failed = fails(vbn.codes[std::size_t(p)], PaddedField(t, pf::kValue1 + p));
            }
        }
        // Positions 5 to 8 (p = 4 to 7) have their flags from kRecognise5 on and their values in
        // PRDSRT. Without that table the expected value is empty, so a flagged position with a
        // code fails unless the given value is empty too.
        for (int p = 4; p < 8 && !failed; ++p) {
            if (PaddedField(t, pf::kRecognise5 + p - 4).startsWith(kYes)) {
                const QString code = vbn.codes[std::size_t(p)];
                const QString expected =
                    extraTable != nullptr ? GetProductExtraSortValue(extraTable, product, code) : QString();
                failed = fails(code, expected);
            }
        }
        if (!failed && PaddedField(t, pf::kRecogniseQuality).startsWith(kYes)) {
            // Padded to the width of a sorting value, because S98 is compared as plain text: in a
            // width of 3, "2" becomes two blanks and 2.
            const QString quality = PadLeft(TrimBoth(PaddedField(t, pf::kQuality)),
                                            std::uint16_t(t.FieldSize(pf::kValue1)), QLatin1Char(' '));
            failed = fails(QStringLiteral("S98"), quality);
        }
        if (!failed) {
            return product;
        }
    }
    return QString();
}

bool ReadProductSortCodeLists(TDbfTb *table, const QString &product, QStringList &codes, QStringList &values,
                              bool clear)
{
    if (table == nullptr) {
        return false;
    }
    // The table is the caller's and may stand on another index, while ProductLocateProduct
    // searches on the one in force; hence index 1 is set first.
    TIndexScope index(*table, 1);
    if (clear) {
        codes.clear();
        values.clear();
    }
    if (!ProductLocateProduct(*table, product)) {
        return false;
    }
    // Each list gets four entries, blank ones included, so a code and its value keep the same
    // place; with clear off they follow what the caller had.
    for (int p = 0; p < 4; ++p) {
        codes.append(PaddedField(*table, pf::kCode1 + p));
    }
    for (int p = 0; p < 4; ++p) {
        values.append(PaddedField(*table, pf::kValue1 + p));
    }
    return true;
}

bool ReadProductSortCharacteristics(TDbfTb *table, const QString &product, TProductSortCharacteristics &out)
{
    TTableUse use(nullptr, table, TableIdPROD);
    const bool found = use && ProductLocateProduct(*use.Table(), product);
    // Fills gaps only: what the caller already put in out stays. found guards the access to the
    // table, which may not have been opened.
    auto take = [&](QString &target, int field) {
        if (found && IsBlank(target)) {
            target = PaddedField(*use.Table(), field);
        }
    };
    for (int p = 0; p < 4; ++p) {
        take(out.codes[std::size_t(p)], pf::kCode1 + p);
        take(out.values[std::size_t(p)], pf::kValue1 + p);
    }
    take(out.p01, 45);
    take(out.p02, 46);
    take(out.p03, 47);
    take(out.k01, 48);
    take(out.k02, 49);
    out.vbnCode = found ? PaddedField(*use.Table(), pf::kVbnCode) : QString();
    // The result is true whether or not the product was found; an empty vbnCode shows that it was
    // not.
    return true;
}

int ApplyProductSortDefaults(TDbfTb *extraTable, TDbfTb *table, const QString &product,
                             const std::array<QString, 4> &givenValues, const QString &codeText,
                             const QString &s97Value, bool codesOnly, QStringList *codes, QStringList *values)
{
    if (extraTable == nullptr || table == nullptr || codes == nullptr || values == nullptr || IsBlank(product)) {
        return 0;
    }
    int count = 0;
    auto append = [&](const QString &code, const QString &value) {
        codes->append(code);
        values->append(value);
        if (!IsBlank(value)) {
            ++count;
        }
    };
    TProductSortCharacteristics own;
    ReadProductSortCharacteristics(table, product, own);
    // One given value switches off all four stored ones: with only "7" in the second place, just
    // the second code is appended, with 7, even if the product has values for the others.
    const bool noneGiven = std::all_of(givenValues.begin(), givenValues.end(), [](const QString &v) { return IsBlank(v); });
    for (std::size_t p = 0; p < 4; ++p) {
        const QString &code = own.codes[p];
        const QString &value = noneGiven ? own.values[p] : givenValues[p];
        if (!IsBlank(code) && !IsBlank(value)) {
            append(code, value);
        }
    }
    if (codesOnly) {
        return count;
    }
    // Characters 17-25 of the code text override the defaults K01, K02, P01,
    // P02 and P03; a part of blanks only keeps the default.
    auto part = [&codeText](int from, int length, const QString &fallback) {
        // from counts from 1, mid from 0. Only real blanks keep the default, so the code text must
        // be filled up to 25 characters; from a shorter one the part comes out short or empty and
        // replaces the default.
        const QString piece = codeText.mid(from - 1, length);
        return piece == QString(length, QLatin1Char(' ')) ? fallback : piece;
    };
    const QString k01 = part(17, 3, own.k01);
    const QString k02 = part(20, 3, own.k02);
    const QString p01 = part(23, 1, own.p01);
    const QString p02 = part(24, 1, own.p02);
    const QString p03 = part(25, 1, own.p03);
    const std::array<std::pair<const char *, QString>, 5> defaults{
        {{"P01", p01}, {"P02", p02}, {"P03", p03}, {"K01", k01}, {"K02", k02}}};
    for (const auto &[code, value] : defaults) {
        if (!IsBlank(value)) {
            append(QString::fromLatin1(code), value);
        }
    }
    QStringList extraCodes;
    QStringList extraValues;
    ListProductSortOverrides(extraTable, product, extraCodes, extraValues, true);
    for (int i = 0; i < extraCodes.size(); ++i) {
        // What is in the list already has priority, including entries the caller put there before
        // the call. An override with a blank value is still appended, though not counted.
        if (!codes->contains(extraCodes[i])) {
            append(extraCodes[i], extraValues[i]);
        }
    }
    const QString s97 = QStringLiteral("S97");
    // S97 comes last, so a value that the product or its overrides brought wins over the argument.
    if (!IsBlank(s97Value) && !codes->contains(s97)) {
        append(s97, s97Value);
    }
    return count;
}

QString GetLargeLotFlagForCarts(TDbfTb *table, const QString &product, double carts)
{
    if (std::abs(carts - (-1.0)) < kValueTolerance) {
        return QString();
    }
    const QString large = ProductField(table, product, pf::kLargeLotFrom);
    const QString veryLarge = ProductField(table, product, pf::kVeryLargeLotFrom);
    const std::int64_t largeMinimum = IsBlank(large) ? 2 : RoundToInteger(TextToFloat(large));
    const std::int64_t veryLargeMinimum = IsBlank(veryLarge) ? 100 : RoundToInteger(TextToFloat(veryLarge));
    // Rounds up to whole carts but ignores a sliver: 1.2 + 0.499 = 1.699 gives 2, while 1.0
    // becomes 1.499 and stays 1.
    const std::int64_t n = RoundToInteger(carts + 0.499);
    QString flag;
    // The tests run in this order and the last one overwrites: with minimums 10 and 5 and n = 7, N
    // is set first and then replaced by +. With the defaults 2 and 100, 1 cart gives N, 2 give J
    // and 100 give +.
    if (largeMinimum > n) {
        flag = QStringLiteral("N");
    }
    if (largeMinimum <= n && veryLargeMinimum > n) {
        flag = QStringLiteral("J");
    }
    if (veryLargeMinimum <= n) {
        flag = QStringLiteral("+");
    }
    return flag;
}

int AuctionGroupField(const QString &auctionCode, const QString &location, const QString &largeLotFlag,
                      bool directSale, bool mediation)
{
    // Columns: FH B, FH E, FH N, FH R, VON O, VBA A, VBA V, VRM M.
    static const std::array<std::array<int, 8>, 5> kMatrix{{
        {55, 56, 57, 59, 58, 61, 62, 113},
        {63, 64, 65, 67, 66, 69, 70, 114},
        {77, 78, 79, 81, 80, 83, 84, 115},
        {97, 98, 99, 100, 102, 103, 104, 116},
        {105, 106, 107, 108, 110, 111, 0, 117},
    }};
    int row = 0;
    // Mediation goes before direct sale, and both go before the flag, which then has no influence.
    // An empty flag uses row 0, the same as N.
    if (mediation) {
        row = 4;
    } else if (directSale) {
        row = 3;
    } else if (largeLotFlag == QStringLiteral("+")) {
        row = 2;
    } else if (largeLotFlag == QStringLiteral("J")) {
        row = 1;
    }
    int column = -1;
    // Auction codes are compared in their full width of six, so "FH" without its blanks finds no
    // column.
    if (auctionCode == QStringLiteral("FH    ")) {
        // The place in BENR is the column: N gives 2. The length test is needed because indexOf
        // finds an empty text at 0 and "EN" at 1.
        const int at = int(QStringLiteral("BENR").indexOf(location));
        column = location.size() == 1 ? at : -1;
    } else if (auctionCode == QStringLiteral("VON   ") && location == QStringLiteral("O")) {
        column = 4;
    } else if (auctionCode == QStringLiteral("VBA   ") && location == QStringLiteral("A")) {
        column = 5;
    } else if (auctionCode == QStringLiteral("VBA   ") && location == QStringLiteral("V")) {
        column = 6;
    } else if (auctionCode == QStringLiteral("VRM   ") && location == QStringLiteral("M")) {
        column = 7;
    }
    // 0 means no field: an unknown auction and location, or VBA V with mediation, where the matrix
    // itself holds 0. Example: FH, location N, flag J is row 1, column 2, field 65.
    return column < 0 ? 0 : kMatrix[std::size_t(row)][std::size_t(column)];
}

QString GetProductAuctionGroup(TDbfTb *table, const QString &product, const QString &auctionCode,
                               const QString &location, const QString &largeLotFlag, bool directSale,
                               bool mediation)
{
    const int field = AuctionGroupField(auctionCode, location, largeLotFlag, directSale, mediation);
    if (field == 0) {
        return QString();
    }
    const QString group = ProductField(table, product, field);
    // Blanks become an empty text, so the caller sees the same result for a blank field, a missing
    // product and an unknown combination.
    return IsBlank(group) ? QString() : group;
}

void DetermineProductLargeLot(TDbfTb *table, const QString &product, const QString &auctionCode,
                              const QString &location, double carts, bool directSale, bool mediation,
                              QString &largeLotFlag, QString &auctionGroup)
{
    // The flag has to come first, as it picks the matrix row. 1.2 carts with blank minimums give
    // J, which for FH and B leads to field 63 unless the sale is direct or mediated.
    largeLotFlag = GetLargeLotFlagForCarts(table, product, carts);
    auctionGroup = GetProductAuctionGroup(table, product, auctionCode, location, largeLotFlag, directSale, mediation);
}
