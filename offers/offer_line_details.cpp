/*
 * Reads, copies, stores and counts the records that hang under an offer line: its characteristics
 * and its price bands. The table routines bring their keys into padded form, because fields are
 * compared as exact padded text. Reading means finding the first record of the line and stepping
 * on with Next while the key fields still match. The copies gather a line's records in memory
 * before they write. FillLineSortCharacteristics merges the product's codes with the stored ones
 * and hands the result to WriteLineSortCharacteristics when it has to be stored.
 */
#include "offers/offer_line_details.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "offers/offer_tables.h"
#include "platform/dbase/dbase_error.h"
#include "products/product.h"

#include <array>

using namespace Qt::StringLiterals;
using table_use::PaddedField;
using table_use::TTableUse;

namespace {

// Three characters of company and six of number; with the four of the line number a line key is 13
// characters long.
constexpr int kOfferKeyWidth = 9;
constexpr int kLineWidth = 4;

// The first number says how many fields follow. The keys with a code or band address one record of
// a line; the shorter ones find where the line begins.
const TKeyFields kLineDetailSortKey{3, offer_sort_f::kOfferKey, offer_sort_f::kLineNumber, offer_sort_f::kCode};
const TKeyFields kSortLineKey{2, offer_sort_f::kOfferKey, offer_sort_f::kLineNumber};
const TKeyFields kLineDetailPriceKey{2, offer_price_f::kLineKey, offer_price_f::kBand};
const TKeyFields kPriceLineKey{1, offer_price_f::kLineKey};

QString Left(const QString &text, int width)
{
    return PadRight(text, std::uint16_t(width), QLatin1Char(' '));
}
// Trimming first gives a number that is already padded the same result: "12" and "   12" both
// become "  12" at width 4.
QString Right(const QString &text, int width)
{
    return PadLeft(text.trimmed(), std::uint16_t(width), QLatin1Char(' '));
}

// The offer key in the table's width: company left, number right-aligned.
QString KeyIn(const TDbfTb &table, int field, const QString &offerKey)
{
    const int width = table.FieldWidth(field);
    const QString padded = PaddedOfferKey(offerKey);
    // A column that is not nine wide gets the key without its trailing spaces, filled up on the
    // right to the column's own width.
    return padded.size() == width ? padded : Left(TrimRightSpaces(padded), width);
}

// Positions on the first characteristic of the line; true when there is one.
bool FirstSortOfLine(TDbfTb &sorts, const QString &offerKey, const QString &line)
{
    // The result of the find is not used: the record it lands on is compared instead. Both
    // arguments must already have the column widths, or the comparison fails for a line that
    // exists.
    sorts.FindKeyFields(std::array<QString, 2>{offerKey, line}, kSortLineKey);
    return !sorts.Eof() && PaddedField(sorts, offer_sort_f::kOfferKey) == offerKey &&
           PaddedField(sorts, offer_sort_f::kLineNumber) == line;
}
bool OnSortLine(const TDbfTb &sorts, const QString &offerKey, const QString &line)
{
    return !sorts.Eof() && PaddedField(sorts, offer_sort_f::kOfferKey) == offerKey &&
           PaddedField(sorts, offer_sort_f::kLineNumber) == line;
}

// The code is part of the key, so saving a code the line already has replaces its value instead of
// adding a second record.
void SaveSort(TDbfTb &sorts, const QString &offerKey, const QString &line, const QString &code, const QString &value)
{
    TStrList record;
    record.Put(offer_sort_f::kOfferKey, offerKey);
    record.Put(offer_sort_f::kLineNumber, line);
    record.Put(offer_sort_f::kCode, code);
    record.Put(offer_sort_f::kValue, value);
    sorts.SaveListByKey(record, sorts.FieldCount(), kLineDetailSortKey);
}

} // namespace

// "ABC12" becomes "ABC", four spaces and "12". A key that is already padded comes out unchanged,
// so callers may pass either form.
QString PaddedOfferKey(const QString &offerKey)
{
    // A company of three characters, then the number right-aligned.
    return Left(offerKey.left(3), 3) + Right(offerKey.mid(3), kOfferKeyWidth - 3);
}

QString PaddedLineNumber(const QString &line)
{
    return Right(line, kLineWidth);
}

QString OfferLineKey(const QString &offerKey, const QString &line)
{
    return PaddedOfferKey(offerKey) + PaddedLineNumber(line);
}

void CopyLineSortCharacteristics(TDbfTb *sorts, const QString &sourceOfferKey, const QString &targetOfferKey,
                                 const QString &targetLine, const QString &sourceLine)
{
    if (IsBlank(sourceOfferKey))
        return;
    TTableUse use(nullptr, sorts, TableIdAANBRS);
    if (!use)
        return;
    TDbfTb &t = *use.Table();
    const QString source = KeyIn(t, offer_sort_f::kOfferKey, sourceOfferKey);
    const QString target = KeyIn(t, offer_sort_f::kOfferKey, targetOfferKey);
    const QString from = Right(sourceLine, t.FieldWidth(offer_sort_f::kLineNumber));
    const QString to = Right(targetLine, t.FieldWidth(offer_sort_f::kLineNumber));
    // Codes saved before a table error stay with the target. The error ends here and the function
    // returns nothing, so the caller cannot tell a partial copy from a full one; exceptions of
    // other types still pass through.
    try {
        // The codes first: a copy onto the same line would otherwise walk
        // the records it writes.
        QStringList codes;
        QStringList values;
        for (bool on = FirstSortOfLine(t, source, from); on && OnSortLine(t, source, from); t.Next()) {
            codes << PaddedField(t, offer_sort_f::kCode);
            values << PaddedField(t, offer_sort_f::kValue);
        }
        for (qsizetype i = 0; i < codes.size(); ++i)
            SaveSort(t, target, to, codes[i], values[i]);
    } catch (const plonix::dbase::DbaseError &) {
        t.Cancel();
    }
}

bool ReadLineSortCharacteristics(TDbfTb *sorts, const QString &offerKey, const QString &line, QStringList *values,
                                 QStringList *codes)
{
    if (values == nullptr || codes == nullptr)
        return false;
    TTableUse use(nullptr, sorts, TableIdAANBRS);
    if (!use)
        return false;
    TDbfTb &t = *use.Table();
    // Cleared only once the table is usable, so after a false result the lists still hold what the
    // caller had in them. Position i of both lists belongs to the same record.
    values->clear();
    codes->clear();
    const QString key = KeyIn(t, offer_sort_f::kOfferKey, offerKey);
    const QString number = Right(line, t.FieldWidth(offer_sort_f::kLineNumber));
    for (bool on = FirstSortOfLine(t, key, number); on && OnSortLine(t, key, number); t.Next()) {
        codes->append(PaddedField(t, offer_sort_f::kCode));
        values->append(PaddedField(t, offer_sort_f::kValue));
    }
    return true;
}

bool WriteLineSortCharacteristics(TDbfTb *sorts, const QString &offerKey, const QString &line,
                                  const QStringList &values, const QStringList &codes)
{
    TTableUse use(nullptr, sorts, TableIdAANBRS);
    if (!use)
        return true;
    TDbfTb &t = *use.Table();
    const QString key = KeyIn(t, offer_sort_f::kOfferKey, offerKey);
    const QString number = Right(line, t.FieldWidth(offer_sort_f::kLineNumber));
    // Codes of the line that are not in the list stay as stored. When values is shorter than
    // codes, value(i) yields an empty string and the code is stored without a value.
    for (qsizetype i = 0; i < codes.size(); ++i) {
        if (!IsBlank(codes[i]))
            SaveSort(t, key, number, codes[i], values.value(i));
    }
    return true;
}

int FillLineSortCharacteristics(TDbfTb *sorts, TDbfTb *productSorts, TDbfTb *products, bool store,
                                const QString &product, const QString &line, const QString &offerKey)
{
    // Unlike the other routines, this one does not open a missing table itself: a null for any of
    // the three ends it with 0.
    if (sorts == nullptr || productSorts == nullptr || products == nullptr || IsBlank(product))
        return 0;
    TTableUse use(nullptr, sorts, TableIdAANBRS);
    if (!use)
        return 0;
    TDbfTb &t = *use.Table();
    const QString key = KeyIn(t, offer_sort_f::kOfferKey, offerKey);
    const QString number = Right(line, t.FieldWidth(offer_sort_f::kLineNumber));
    QStringList codes;
    QStringList values;
    // Suppose the line stores A with a value and B without one, and the product offers B and C,
    // both with values. A counts, B does not, the product's B is passed over because the line has
    // it, and C counts: the result is 2.
    int count = 0;
    bool stored = false;
    // A row that has no offer key or line number yet skips the lookup and counts only what the
    // product brings.
    if (!IsBlank(key) && !IsBlank(number)) {
        for (bool on = FirstSortOfLine(t, key, number); on && OnSortLine(t, key, number); t.Next()) {
            // Set by the mere presence of a record, even one without a value. It steers what the
            // product adds and keeps the product's codes from being stored below.
            stored = true;
            const QString code = PaddedField(t, offer_sort_f::kCode);
            if (codes.contains(code))
                continue;
            const QString value = PaddedField(t, offer_sort_f::kValue);
            codes << code;
            values << value;
            if (!IsBlank(value))
                ++count;
        }
    }
    // With stored characteristics the product adds its codes that the line
    // lacks; without, the line takes the product's (and its defaults).
    QStringList added;
    QStringList addedValues;
    ApplyProductSortDefaults(productSorts, products, Right(product, products->FieldWidth(1)),
                             std::array<QString, 4>{}, QString(), QString(), stored, &added, &addedValues);
    // A code the line stores already counts once.
    for (qsizetype i = 0; i < added.size(); ++i) {
        if (codes.contains(added[i])) {
            continue;
        }
        codes << added[i];
        values << addedValues[i];
        if (!IsBlank(addedValues[i]))
            ++count;
    }
    // With nothing stored, the lists hold only product codes, so this write cannot replace a value
    // entered on the line.
    if (store && !stored && !IsBlank(key) && !IsBlank(number))
        WriteLineSortCharacteristics(&t, key, number, values, codes);
    return count;
}

void CopyLinePrices(TDbfTb *prices, const QString &sourceOfferKey, const QString &targetOfferKey,
                    const QString &targetLine, const QString &sourceLine)
{
    if (IsBlank(sourceOfferKey))
        return;
    TTableUse use(nullptr, prices, TableIdAANBRPR);
    if (!use)
        return;
    TDbfTb &t = *use.Table();
    // The joined key is compared as it is, without being fitted to the column as KeyIn does, so
    // the loop relies on a line key column of 13 characters.
    const QString source = OfferLineKey(sourceOfferKey, sourceLine);
    const QString target = OfferLineKey(targetOfferKey, targetLine);
    try {
        std::vector<TStrList> bands;
        t.FindKeyFields(std::array<QString, 1>{source}, kPriceLineKey);
        for (; !t.Eof() && PaddedField(t, offer_price_f::kLineKey) == source; t.Next()) {
            TStrList band;
            t.ReadRecordToList(band, t.FieldCount());
            bands.push_back(band);
        }
        // Whole records are carried over with only the line key replaced, so band number, unit,
        // price and condition stay as they were. Bands the target has under other numbers are not
        // removed.
        for (TStrList &band : bands) {
            band.Put(offer_price_f::kLineKey, target);
            t.SaveListByKey(band, t.FieldCount(), kLineDetailPriceKey);
        }
    } catch (const plonix::dbase::DbaseError &) {
        t.Cancel();
    }
}

bool GetOfferLinePrices(QObject *owner, TDbfTb *prices, const QString &lineKey, double &priceUnit004,
                        double &priceUnit005)
{
    // Set before the table is opened, so the caller finds zeros after a false result too.
    priceUnit004 = 0;
    priceUnit005 = 0;
    TTableUse use(owner, prices, TableIdAANBRPR);
    if (!use)
        return false;
    TDbfTb &t = *use.Table();
    const QString key = Left(lineKey, t.FieldWidth(offer_price_f::kLineKey));
    // The blank band sorts before any number, which puts the table on the line's first band
    // although no record matches the whole key.
    t.FindKeyFields(std::array<QString, 2>{key, QString(t.FieldWidth(offer_price_f::kBand), QLatin1Char(' '))},
                    kLineDetailPriceKey);
    // Zero doubles as "not found yet", and the walk ends once both prices are filled. Until then a
    // later band of the same unit replaces the earlier: 004 at 0.50, 004 at 0.45 and 005 at 1.20,
    // all of condition 014, give 0.45 and 1.20.
    for (; !t.Eof() && PaddedField(t, offer_price_f::kLineKey) == key && (priceUnit004 == 0 || priceUnit005 == 0);
         t.Next()) {
        if (PaddedField(t, offer_price_f::kCondition).trimmed() != QLatin1String("014"))
            continue;
        const QString unit = PaddedField(t, offer_price_f::kUnit).trimmed();
        if (unit == QLatin1String("004"))
            priceUnit004 = t.GetFieldNumber(offer_price_f::kPrice);
        else if (unit == QLatin1String("005"))
            priceUnit005 = t.GetFieldNumber(offer_price_f::kPrice);
    }
    return true;
}
