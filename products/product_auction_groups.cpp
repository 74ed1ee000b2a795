/*
 * Picks the auction group of an order line and maintains the rules it is picked from. A lookup
 * seeks the product's first rule, walks on while the product number stays the same and tests each
 * record against the line. For editing, Load or CopyFrom hands out rows and SaveAll writes them
 * back under new numbers. Load, SaveAll and DeleteAll share the list of sequence numbers believed
 * to be stored; SaveAll deletes from that list, so a Load has to come first if dropped rules are
 * to disappear.
 */
#include "products/product_auction_groups.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"

#include <cmath>

using table_use::PaddedField;
using table_use::TrimBoth;
using table_use::TTableUse;
namespace gf = product_auction_group_fields;

namespace {

const TKeyFields kRuleKey { 2, gf::kProduct, gf::kSequence };

// Key values and stored numbers must have the same alignment to match: "12" in a width of 7
// becomes five blanks and "12".
QString NumberIn(const TDbfTb &table, int field, const QString &text)
{
    return PadLeft(TrimBoth(text), std::uint16_t(table.FieldSize(field)), QLatin1Char(' '));
}

// A number of the line or of a rule as a whole number, halves to even.
double Whole(const QString &text) { return std::nearbyint(TextToFloat(text)); }

// Trimming lets a padded table field match an unpadded value of the line; upper and lower case
// still differ.
bool Equal(const QString &a, const QString &b) { return TrimBoth(a) == TrimBoth(b); }

// Each filled condition can reject the line, so a rule with every condition blank fits any line of
// its product.
bool RuleApplies(const TDbfTb &rule, const TLineAuctionGroupQuery &line)
{
    const QString quality = PaddedField(rule, gf::kQuality);
    if (!IsBlank(quality) && !Equal(quality, line.quality)) {
        return false;
    }
    const QString packages = PaddedField(rule, gf::kMinimumPackages);
    // The line's number is rounded but the rule's minimum is not: 2.5 packages count as 2 and miss
    // a minimum of 3, while 3.5 count as 4 and meet it.
    if (!IsBlank(packages) && TextToFloat(packages) > Whole(line.packages)) {
        return false;
    }
    const QString carts = PaddedField(rule, gf::kMinimumCarts);
    if (!IsBlank(carts) && TextToFloat(carts) > Whole(line.carts)) {
        return false;
    }
    const QString centre = PaddedField(rule, gf::kAuctionCentre);
    if (!IsBlank(centre) && !Equal(centre, line.auctionCentre)) {
        return false;
    }
    const QString method = PaddedField(rule, gf::kSalesMethod);
    if (!IsBlank(method) && !Equal(method, line.salesMethod)) {
        return false;
    }
    for (int i = 0; i < 5; ++i) {
        const QString code = PaddedField(rule, gf::CodeField(i));
        if (IsBlank(code)) {
            continue;
        }
        // A blank minimum counts as 0, so the rule then asks for little more than the presence of
        // the code.
        const double minimum = Whole(PaddedField(rule, gf::MinimumField(i)));
        bool present = false;
        for (std::size_t k = 0; k < line.codes.size(); ++k) {
            if (!IsBlank(line.codes[k]) && Equal(line.codes[k], code)) {
                present = true;
                // The search goes on after a hit: if the line carries the code twice, both values
                // must reach the minimum.
                if (Whole(line.values[k]) < minimum) {
                    return false;
                }
            }
        }
        if (!present) {
            return false;
        }
    }
    return true;
}

TStrList ReadRecord(const TDbfTb &table)
{
    TStrList record;
    // Putting the last item first gives the row its item 19 even when the table has fewer fields.
    record.Put(gf::kFieldCount, QString());
    for (int n = 1; n <= gf::kFieldCount && n <= table.FieldCount(); ++n) {
        record.Put(n, PaddedField(table, n));
    }
    return record;
}

} // namespace

QString DetermineLineAuctionGroup(TDbfTb *table, const TLineAuctionGroupQuery &line)
{
    QString group;
    if (IsBlank(line.product)) {
        return group;
    }
    TTableUse use(nullptr, table, TableIdPRODVG);
    if (!use) {
        return group;
    }
    TDbfTb &t = *use.Table();
    const QString product = NumberIn(t, gf::kProduct, line.product);
    const QString key[2] = { product, NumberIn(t, gf::kSequence, QStringLiteral("1")) };
    t.FindKeyFields(key, kRuleKey);
    // The comparison works on the padded number, as the field is read in full width too. There is
    // no early exit: if rules 1 and 3 both apply, the group of 3 replaces that of 1.
    for (; !t.Eof() && PaddedField(t, gf::kProduct) == product; t.Next()) {
        if (RuleApplies(t, line)) {
            group = PaddedField(t, gf::kGroup);
        }
    }
    return group;
}

std::vector<TStrList> TProductAuctionGroupRules::ReadRules(
    TDbfTb &table, const QString &product) const
{
    std::vector<TStrList> rows;
    if (IsBlank(product)) {
        return rows;
    }
    TIndexScope index(table, 1);
    const QString padded = NumberIn(table, gf::kProduct, product);
    const QString key[2] = { padded, NumberIn(table, gf::kSequence, QStringLiteral("1")) };
    table.FindKeyFields(key, kRuleKey);
    for (; !table.Eof() && PaddedField(table, gf::kProduct) == padded; table.Next()) {
        rows.push_back(ReadRecord(table));
    }
    return rows;
}

std::vector<TStrList> TProductAuctionGroupRules::Load(TDbfTb &table)
{
    std::vector<TStrList> rows = ReadRules(table, m_product);
    m_loaded.clear();
    for (const TStrList &row : rows) {
        // Kept trimmed, because SaveAll compares these numbers with plain ones such as "3".
        m_loaded.append(TrimBoth(row.Get(gf::kSequence)));
    }
    return rows;
}

// The list of loaded numbers is left alone, so a later SaveAll still knows which of this product's
// own rules to replace or delete.
std::vector<TStrList> TProductAuctionGroupRules::CopyFrom(
    TDbfTb &table, const QString &sourceProduct) const
{
    std::vector<TStrList> rows = ReadRules(table, sourceProduct);
    for (TStrList &row : rows) {
        row.Put(gf::kProduct, m_product);
        row.Put(gf::kSequence, QString());
    }
    return rows;
}

void TProductAuctionGroupRules::SaveAll(TDbfTb &table, const std::vector<TStrList> &rows)
{
    if (IsBlank(m_product)) {
        return;
    }
    TIndexScope index(table, 1);
    QStringList saved;
    int number = 0;
    for (const TStrList &row : rows) {
        // Counted before the group is tested, so skipped rows leave gaps. With rows 1 and 3 filled
        // and row 2 without a group, 1 and 3 are written; if 1, 2 and 3 were loaded, rule 2 is
        // deleted below.
        ++number;
        if (IsBlank(row.Get(gf::kGroup))) {
            continue;
        }
        const QString sequence = QString::number(number);
        TStrList record;
        record.Put(gf::kFieldCount, QString());
        // Starts at field 3: the product and sequence number a row brings along are ignored, which
        // is why copied rows may have a blank number.
        for (int n = gf::kQuality; n <= gf::kFieldCount; ++n) {
            record.Put(n, row.Get(n));
        }
        record.Put(gf::kProduct, NumberIn(table, gf::kProduct, m_product));
        record.Put(gf::kSequence, NumberIn(table, gf::kSequence, sequence));
        table.SaveListByKey(record, gf::kFieldCount, kRuleKey);
        saved.append(sequence);
        m_loaded.removeAll(sequence);
    }
    for (const QString &stale : std::as_const(m_loaded)) {
        if (stale.isEmpty()) {
            continue;
        }
        const QString key[2]
            = { NumberIn(table, gf::kProduct, m_product), NumberIn(table, gf::kSequence, stale) };
        table.BlankRecordsWithKey(key, kRuleKey);
    }
    m_loaded = saved;
}

void TProductAuctionGroupRules::DeleteAll(TDbfTb &table)
{
    if (IsBlank(m_product)) {
        return;
    }
    TIndexScope index(table, 1);
    // Just the leading part of the key is given, so the sequence number does not matter.
    const QString key[1] = { NumberIn(table, gf::kProduct, m_product) };
    table.BlankRecordsWithKey(key, kRuleKey);
    m_loaded.clear();
}
