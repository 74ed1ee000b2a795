/*
 * Adds up the delivered order lines of the current company into a work table, one record for each
 * combination of its first five fields, and fills total lists per group and per product. Control
 * runs from the orders to their lines: Run walks the orders, Header filters one order, Line
 * filters one line and composes a row, and Accumulate books that row. A line of a day sale is
 * booked once per buyer named by the day statements, with their figures instead of its own. The
 * answers supply the filters, the collapse switches and the variant, which together decide which
 * rows fall on one record.
 */
#include "orders/order_overview.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/tables/dbf_table.h"
#include "masters/relation.h"
#include "orders/invoices.h"
#include "orders/order.h"
#include "orders/order_line_sorts.h"
#include "products/product.h"

#include <QDate>

#include <array>
#include <cmath>
#include <optional>

using namespace overview_fields;
namespace of = order_fields;
namespace lf = order_line_fields;

namespace {

// Stands in a field whose differences are to be ignored: rows that carry the same mark there no
// longer differ in it.
const QString kCollapsed = QStringLiteral("--");

bool Switch(const TStrList &answers, int n) { return answers.Get(n) == QLatin1String("J"); }

QString Padded(const TDbfTb &table, int field) { return table.GetFieldPadded(field); }

// The lower limit of 0 matters because the width becomes unsigned: -1 would otherwise turn into
// 65535 blanks.
QString Right(const QString &text, int width)
{
    return PadLeft(text.trimmed(), std::uint16_t(std::max(width, 0)), QLatin1Char(' '));
}

// A sort value without its leading zeros, right-aligned in 3.
QString SortValueText(const QString &value)
{
    // "007" becomes "  7" and "012" becomes " 12", so comparing the texts gives the numeric order
    // for values of up to three digits. "000" ends as three blanks, the same as an empty value.
    // Longer values are not cut.
    QString v = value.trimmed();
    while (v.startsWith(QLatin1Char('0'))) {
        v.remove(0, 1);
    }
    return v.rightJustified(3, QLatin1Char(' '));
}

// A total right-aligned in the width with the decimals; empty below one unit
// of its last decimal.
QString TotalText(double value, int width, int decimals)
{
    const double unit = decimals == 0 ? 1.0 : std::pow(10.0, -decimals);
    const double rounded = decimals == 0 ? double(RoundToInteger(value)) : std::round(value / unit) * unit;
    // The small margin keeps a total of exactly one unit, such as 0.01, when floating-point
    // rounding leaves it a trace too low. Negative totals are kept as well, since the absolute
    // value is tested.
    if (std::fabs(rounded) < unit - 1e-9) {
        return QString();
    }
    return QString::number(rounded, 'f', decimals).rightJustified(width, QLatin1Char(' '));
}

// The user's selection behind its code. Each kind flag tells whether the selection restricts that
// kind at all; callers test the flag first, because Contains also answers false when there is no
// look-up.
struct TSelection {
    const TOrderOverviewSources &sources;
    QString code;
    bool kindL = false, kindV = false, kindR = false, kindP = false, kindT = false;

    // The kinds are asked once here and not per line. Without the callback all flags stay false
    // and nothing is filtered by the selection.
    TSelection(const TOrderOverviewSources &s, const QString &selectionCode) : sources(s), code(selectionCode)
    {
        auto has = [&](const char *kind) {
            return sources.selectionHasKind && sources.selectionHasKind(code, QLatin1String(kind));
        };
        kindL = has("L");
        kindV = has("V");
        kindR = has("R");
        kindP = has("P");
        kindT = has("T");
    }
    bool Contains(const char *kind, const QString &value) const
    {
        return sources.selectionContains && sources.selectionContains(code, QLatin1String(kind), value);
    }
};

enum class TGroupBy { None, Buyer, Product, RegistrationCode, Week };

// What a variant code means for the compilation: the field that keys the group lists, the row
// fields blanked so that rows merge over them, and whether dates are brought back to weeks.
struct TVariant {
    TGroupBy group = TGroupBy::None;
    std::vector<int> emptied;
    bool week = false;
};

// The codes are compared with their trailing blank, so "RC" or "PW" without it is not recognised.
// An unknown code gives no group, blanks nothing and leaves the dates alone.
TVariant VariantOf(const QString &variant)
{
    const std::vector<int> full { 3, 4, 5, 10, 11, 12, 14, 15, 16 };
    // Differs from the full list in keeping fields 4 and 10. Field 4 is part of the record key, so
    // these variants still get separate records for its different values.
    const std::vector<int> twoYears { 3, 5, 11, 12, 14, 15, 16 };
    if (variant == QLatin1String("ORL")) {
        return { TGroupBy::Buyer, {}, false };
    }
    if (variant == QLatin1String("VRL") || variant == QLatin1String("REL")) {
        return { TGroupBy::Buyer, full, false };
    }
    if (variant == QLatin1String("2JR")) {
        return { TGroupBy::Buyer, twoYears, false };
    }
    if (variant == QLatin1String("OPR")) {
        return { TGroupBy::Product, {}, false };
    }
    if (variant == QLatin1String("VPR") || variant == QLatin1String("PRO")) {
        return { TGroupBy::Product, full, false };
    }
    if (variant == QLatin1String("2JP")) {
        return { TGroupBy::Product, twoYears, false };
    }
    if (variant == QLatin1String("ORC")) {
        return { TGroupBy::RegistrationCode, {}, false };
    }
    if (variant == QLatin1String("VRC") || variant == QLatin1String("RC ")) {
        // Field 1 is blanked too, so it no longer separates records. Line treats the same two
        // codes specially when it fills in the buyers of a day sale.
        std::vector<int> e { 1 };
        e.insert(e.end(), full.begin(), full.end());
        return { TGroupBy::RegistrationCode, e, false };
    }
    if (variant == QLatin1String("2JC")) {
        return { TGroupBy::RegistrationCode, twoYears, false };
    }
    if (variant == QLatin1String("PW ")) {
        return { TGroupBy::Week, {}, true };
    }
    return {};
}

// Does the work of one call. It holds references to the tables, answers, lists and callbacks, so
// it must not outlive the arguments it was built from.
class TCompiler {
public:
    TCompiler(const TOrderOverviewTables &tables, TDbfTb &work, const TStrList &answers,
        TOrderOverviewLists &lists, const TOrderOverviewSources &sources)
        : m_t(tables), m_work(work), m_a(answers), m_lists(lists), m_sources(sources),
          m_selection(sources, answers.Get(1)), m_variantCode(answers.Get(24)),
          m_variant(VariantOf(answers.Get(24)))
    {
        m_from = OverviewPeriodDate(answers.Get(3));
        m_to = OverviewPeriodDate(answers.Get(4));
        for (int i = 0; i < 4; ++i) {
            m_sortCode[i] = answers.Get(9 + i).trimmed();
            // Emptiness is tested before the conversion, because SortValueText turns an empty
            // answer into three blanks, which would then count as a real limit. An empty limit
            // leaves that side open.
            m_low[i] = answers.Get(13 + i).trimmed().isEmpty() ? QString() : SortValueText(answers.Get(13 + i));
            m_high[i] = answers.Get(17 + i).trimmed().isEmpty() ? QString() : SortValueText(answers.Get(17 + i));
            // Limits entered the wrong way round are exchanged: 20 to 5 is compared as " 20" and "
            // 5" and becomes 5 to 20.
            if (!m_low[i].isEmpty() && !m_high[i].isEmpty() && m_low[i] > m_high[i]) {
                std::swap(m_low[i], m_high[i]);
            }
        }
        m_byAuctionDate = answers.Get(26) == QLatin1String("A");
        m_ownProducts = answers.Get(27) == QLatin1String("I");
        m_unpaidToo = Switch(answers, 30);
        m_measure = answers.Get(25);
    }

    // Finds the first order of the company and reads on until another company appears. This relies
    // on both indexes keeping the orders of a company together.
    void Run()
    {
        TDbfTb &orders = *m_t.orders;
        TIndexScope scope(orders, m_byAuctionDate ? order_indexes::kByAuctionDate : order_indexes::kByBuyer);
        // Brought to the width of the field, because the loop compares it with the padded field
        // text; a shorter text would end the loop at once.
        const QString company = Right(CurrentCompanyNumber, orders.FieldSize(of::kCompany));
        const QString key[1] = { company };
        orders.FindKeyFields(key, TKeyFields { 1, of::kCompany });
        while (!orders.Eof() && Padded(orders, of::kCompany) == company) {
            Header(orders);
            // Called for every order read, including those Header skips, and again for every line.
            if (m_sources.step) {
                m_sources.step();
            }
            orders.Next();
        }
    }

private:
    // Applies the filters that need only the order, so the lines of a rejected order are never
    // read, then passes the lines of an accepted one to Line.
    void Header(TDbfTb &orders)
    {
        if (Padded(orders, of::kIsTemplate).trimmed() == QLatin1String("J")
            || Padded(orders, of::kIsForecast).trimmed() == QLatin1String("J")) {
            return;
        }
        const QString date = Padded(orders, m_byAuctionDate ? of::kAuctionDateYmd : of::kDeliveryDateYmd);
        // Both sides are yyyymmdd texts, so text order is date order, and the limits themselves
        // are included. An order with a blank date fails a lower limit but passes an upper one.
        if ((!m_from.isEmpty() && date < m_from) || (!m_to.isEmpty() && date > m_to)) {
            return;
        }
        const QString method = Padded(orders, of::kSalesMethod);
        const QString buyer = Padded(orders, of::kBuyer);
        const QString centre = Padded(orders, of::kAuctionCentre);
        // For "KLK" the order's own buyer is not tested here; Line tests the buyers that the day
        // statements name instead.
        if (m_selection.kindR && method != QLatin1String("KLK") && !m_selection.Contains("R", buyer)) {
            return;
        }
        if (m_selection.kindL && !m_selection.Contains("L", centre)) {
            return;
        }
        if (m_selection.kindV && !m_selection.Contains("V", QStringLiteral("VERKWZ_S") + method)) {
            return;
        }
        // The method is compared in its padded form, hence the blank in "DV ".
        const bool daySales = method == QLatin1String("KLK") || method == QLatin1String("DV ");
        THeader h { buyer, date, method, centre, Padded(orders, of::kCompanyLocation),
            Padded(orders, of::kAuctionDateYmd), daySales };

        TDbfTb &lines = *m_t.lines;
        TIndexScope scope(lines, order_line_indexes::kKey);
        // Joined from the padded parts without trimming, so that the text has the fixed width
        // needed to equal the key field of the lines.
        const QString orderKey = Padded(orders, of::kCompany) + Padded(orders, of::kOrderNumber);
        const QString key[1] = { orderKey };
        lines.FindKeyFields(key, TKeyFields { 1, lf::kOrderKey });
        while (!lines.Eof() && Padded(lines, lf::kOrderKey) == orderKey) {
            Line(h, lines, orderKey);
            if (m_sources.step) {
                m_sources.step();
            }
            lines.Next();
        }
    }

    // The order's values that its lines need. The date is the one chosen for the period, while
    // auctionDate is the auction date in either case, as the day-statement look-up needs it.
    struct THeader {
        QString buyer, date, method, centre, companyLocation, auctionDate;
        bool daySales;
    };

    bool Paid(const TDbfTb &lines) const
    {
        const QString status = Padded(lines, lf::kPaymentStatus).trimmed();
        return status == QLatin1String("B") || status == QLatin1String("G");
    }

    int W(int field) const { return m_work.FieldWidth(field); }

    // Tests one line against the filters in turn, each failure ending the method, then composes
    // the row. The row is booked once for an ordinary sale, or once per buyer for a day sale.
    void Line(const THeader &h, TDbfTb &lines, const QString &orderKey)
    {
        if (Padded(lines, lf::kDelivery).trimmed() != QLatin1String("L")) {
            return;
        }
        // Only day sales have to be paid; lines of other sales methods count whatever their
        // payment status.
        if (h.daySales && !m_unpaidToo && !Paid(lines)) {
            return;
        }
        const QString product = Padded(lines, lf::kProduct);
        if (m_selection.kindP && !m_selection.Contains("P", product)) {
            return;
        }
        // The product number in the stored form of PROD (right-aligned in
        // its own width, which may be narrower than the line's field).
        const QString productKey = m_t.products ? Right(product, m_t.products->FieldSize(1)) : QString();
        TProductSortCharacteristics productSorts;
        if (m_t.products && !product.trimmed().isEmpty()) {
            ReadProductSortCharacteristics(m_t.products, productKey, productSorts);
        }
        std::array<QString, 4> values;
        // Comes after the product read because the product's sort codes are passed in. Without the
        // sorts table the four values stay empty.
        if (m_t.sorts) {
            TOrderLineSortValues lineSorts;
            GetOrderLineSortValues(m_t.sorts, orderKey, Padded(lines, lf::kLineNumber), lineSorts, productSorts.codes);
            values = lineSorts.values;
        }
        for (int i = 0; i < 4; ++i) {
            // Done before the filter is looked at, so the row gets its values in the same form
            // when no sort code was asked for.
            values[i] = SortValueText(values[i]);
            if (m_sortCode[i].isEmpty()) {
                continue;
            }
            // The product must have the requested code in the same position. Only then do the
            // limits count: "012" becomes " 12" and passes 5 to 20, while "021" fails. Limits
            // without a code are ignored.
            if (productSorts.codes[i].trimmed() != m_sortCode[i]) {
                return;
            }
            if ((!m_low[i].isEmpty() && values[i] < m_low[i]) || (!m_high[i].isEmpty() && values[i] > m_high[i])) {
                return;
            }
        }
        // Line and answer are aligned to the same work-table width, so blanks in front cannot make
        // equal codes differ.
        const QString registration = Right(Padded(lines, lf::kRegistrationCode), W(kRegistrationCode));
        if (!m_a.Get(22).trimmed().isEmpty() && registration != Right(m_a.Get(22), W(kRegistrationCode))) {
            return;
        }
        const QString cultivation = Padded(lines, lf::kCultivation);
        if (m_selection.kindT && !m_selection.Contains("T", cultivation)) {
            return;
        }
        const QString packaging = Padded(lines, lf::kPackaging);
        if (!m_a.Get(21).trimmed().isEmpty() && packaging.trimmed() != m_a.Get(21).trimmed()) {
            return;
        }
        const QString quality = Padded(lines, lf::kQuality);
        if (!m_a.Get(47).trimmed().isEmpty() && quality.trimmed() != m_a.Get(47).trimmed()) {
            return;
        }
        const QString decorum = Padded(lines, lf::kDecorum).trimmed();
        const QString decorumFilter = m_a.Get(49).trimmed();
        // "N" accepts lines marked "N" and lines without a mark. An empty filter or "A" accepts
        // everything, and another value must match exactly.
        if (decorumFilter == QLatin1String("N")) {
            if (!decorum.isEmpty() && decorum != QLatin1String("N")) {
                return;
            }
        } else if (!decorumFilter.isEmpty() && decorumFilter != QLatin1String("A") && decorum != decorumFilter) {
            return;
        }
        if (!m_a.Get(50).trimmed().isEmpty() && h.companyLocation.trimmed() != m_a.Get(50).trimmed()) {
            return;
        }

        TStrList row;
        row.Put(kFieldCount, QString());
        row.Put(kBuyer, h.buyer);
        row.Put(kDate, h.date);
        row.Put(kSalesMethod, h.method);
        row.Put(kAuctionCentre, h.centre);
        // The row is kept either under the line's own product number or under the VBN code of the
        // product. In the second case a product without that code leaves the field empty.
        if (m_ownProducts) {
            row.Put(kProduct, product.trimmed());
            row.Put(kDescription, Padded(lines, lf::kProductSearchCode).trimmed().left(W(kDescription)));
        } else {
            const QString vbn = productSorts.vbnCode.trimmed();
            row.Put(kProduct, vbn);
            row.Put(kDescription, VbnDescription(vbn).left(W(kDescription)));
        }
        for (int i = 0; i < 4; ++i) {
            row.Put(kSortValue1 + i, values[i]);
        }
        row.Put(kRegistrationCode, registration);
        row.Put(kQuality, quality);
        row.Put(kPackaging, packaging);
        row.Put(kDecorum, decorum);
        const double quantity = TextToFloat(Padded(lines, lf::kTotalUnits));
        const double revenue = TextToFloat(Padded(lines, lf::kAmount));
        // The auction quantity stays empty here; only the rows of a day sale receive one.
        SetFigures(row, quantity, revenue, std::nullopt);
        row.Put(kCultivation, cultivation);

        // Blanking comes before collapsing, so a field that is both blanked by the variant and
        // switched to collapse ends with the collapse mark.
        for (int f : m_variant.emptied) {
            row.Put(f, QString());
        }
        Collapse(row, true);
        // Must precede the group key, so that lines without a mark and lines marked "N" get the
        // same key.
        if (row.Get(kDecorum).trimmed().isEmpty()) {
            row.Put(kDecorum, QStringLiteral("N"));
        }
        // Composed from the collapsed values; taken earlier, it would keep apart the rows that the
        // switches are meant to merge.
        row.Put(kGroupKey, GroupKey(row));
        row.Put(kSearchCode, SearchCode(row.Get(kBuyer)));
        // Only a signal to the user: the row is still booked, under an empty product.
        if (row.Get(kProduct).trimmed().isEmpty() && m_sources.beep) {
            m_sources.beep();
        }

        if (!h.daySales) {
            Accumulate(row, false);
            return;
        }
        const QString letter = Padded(lines, lf::kLetterNumber);
        // A day sale without a letter number, or without the look-up, adds nothing at all, since
        // its figures come from the day statements.
        if (letter.trimmed().isEmpty() || !m_sources.dayStatementBuyers) {
            return;
        }
        const auto buyers = m_sources.dayStatementBuyers(letter.trimmed(), Padded(lines, lf::kLetterVersion).trimmed(),
            h.centre, h.auctionDate);
        // These variants add up over the buyers, so the buyer blanked above must not return
        // through the day statements.
        const bool noBuyer = m_variantCode == QLatin1String("VRC") || m_variantCode == QLatin1String("RC ");
        for (const TOverviewDayStatementBuyer &b : buyers) {
            if (m_selection.kindR && !m_selection.Contains("R", b.buyer)) {
                continue;
            }
            // Each buyer gets a fresh copy, because Accumulate changes the row it is given.
            TStrList buyerRow = row;
            buyerRow.Put(kBuyer, noBuyer ? QString() : b.buyer);
            buyerRow.Put(kSearchCode, noBuyer ? QString() : SearchCode(b.buyer));
            SetFigures(buyerRow, b.quantity, b.amount, b.quantity);
            Accumulate(buyerRow, true);
        }
    }

    // Writes the figures together with their sort keys, which must always change together. The
    // keys are made from the unrounded figures, the texts from the rounded ones.
    void SetFigures(TStrList &row, double quantity, double revenue, std::optional<double> auctionQuantity) const
    {
        row.Put(kQuantity, TotalText(quantity, W(kQuantity), 0));
        row.Put(kRevenue, TotalText(revenue, W(kRevenue), 2));
        row.Put(kQuantityKey, OverviewQuantityKey(quantity));
        row.Put(kRevenueKey, OverviewRevenueKey(revenue));
        row.Put(kAuctionQuantity, auctionQuantity ? TotalText(*auctionQuantity, W(kAuctionQuantity), 0) : QString());
    }

    // The collapse switches; `all` also the fields that are not part of the
    // record key (applied once, before the group key is composed).
    void Collapse(TStrList &row, bool all) const
    {
        // The week variant collapses the buyer and the date by itself, without switches 41 and 44.
        if (Switch(m_a, 41) || m_variant.week) {
            row.Put(kBuyer, kCollapsed);
        }
        if (Switch(m_a, 44) || m_variant.week) {
            row.Put(kDate, OverviewWeekMonday(row.Get(kDate)));
        }
        // After the week step, so that the full collapse wins when both are on. A second run does
        // no harm: a Monday stays the same Monday, and the mark is no valid date and is left as it
        // is.
        if (Switch(m_a, 43)) {
            row.Put(kDate, kCollapsed);
        }
        if (Switch(m_a, 37)) {
            row.Put(kSalesMethod, kCollapsed);
        }
        if (Switch(m_a, 38)) {
            row.Put(kAuctionCentre, kCollapsed);
        }
        // The second call for a day sale stops here, as the fields below were settled by the first
        // call and are already in the group key.
        if (!all) {
            return;
        }
        for (int i = 0; i < 4; ++i) {
            if (Switch(m_a, 32 + i)) {
                row.Put(kSortValue1 + i, kCollapsed);
            }
        }
        if (Switch(m_a, 36)) {
            row.Put(kRegistrationCode, QStringLiteral("  --"));
        }
        if (Switch(m_a, 40)) {
            row.Put(kCultivation, kCollapsed);
        }
        if (Switch(m_a, 42)) {
            row.Put(kProduct, kCollapsed);
        }
        if (Switch(m_a, 46)) {
            row.Put(kPackaging, kCollapsed);
        }
        if (Switch(m_a, 48)) {
            row.Put(kQuality, kCollapsed);
        }
    }

    // Every part is padded to its field width, so the parts keep their positions and keys compare
    // part by part.
    QString GroupKey(const TStrList &row) const
    {
        QString key = PadRight(row.Get(kProduct), std::uint16_t(W(kProduct)), QLatin1Char(' '));
        // Runs over consecutive field numbers, from the first sort value to the registration code.
        // Zeros fill these fields: a value "  7" in a width of 3 becomes "007", and an empty one
        // becomes "000".
        for (int f = kSortValue1; f <= kRegistrationCode; ++f) {
            key += PadLeft(TrimLeftSpaces(row.Get(f)), std::uint16_t(W(f)), QLatin1Char('0'));
        }
        for (int f : { kQuality, kPackaging, kDecorum, kCultivation }) {
            key += PadLeft(row.Get(f), std::uint16_t(W(f)), QLatin1Char(' '));
        }
        return key;
    }

    // A blank or collapsed buyer belongs to no single relation and gets an empty code without a
    // look-up.
    QString SearchCode(const QString &buyer) const
    {
        if (!m_t.relations || buyer.trimmed().isEmpty() || buyer == kCollapsed) {
            return QString();
        }
        return GetRelationSearchCode(m_t.relations, Right(buyer, m_t.relations->FieldSize(1))).trimmed();
    }

    QString VbnDescription(const QString &vbn) const
    {
        if (!m_t.vbnProducts || vbn.isEmpty()) {
            return QString();
        }
        TIndexScope scope(*m_t.vbnProducts, 1);
        // Aligned to the width of the key field, since the caller passes the code trimmed.
        const QString key[1] = { Right(vbn, m_t.vbnProducts->FieldSize(1)) };
        if (!m_t.vbnProducts->FindKeyFields(key, TKeyFields { 1, 1 })) {
            return QString();
        }
        return m_t.vbnProducts->GetFieldPadded(3).trimmed();
    }

    // Reads the row as it stands at the time of the call. For the week group the date has already
    // become the Monday, so the days of a week share one entry.
    QString GroupListKey(const TStrList &row) const
    {
        switch (m_variant.group) {
        case TGroupBy::Buyer: return row.Get(kBuyer);
        case TGroupBy::Product: return row.Get(kProduct);
        case TGroupBy::RegistrationCode: return row.Get(kRegistrationCode);
        case TGroupBy::Week: return row.Get(kDate);
        case TGroupBy::None: break;
        }
        return QString();
    }

    // Adds the row to the lists first and to the work table after that. The figures are read back
    // from the row's texts, so each row counts with its rounded quantity and revenue.
    void Accumulate(TStrList &row, bool daySales)
    {
        const double quantity = TextToFloat(row.Get(kQuantity));
        const double revenue = TextToFloat(row.Get(kRevenue));
        const double auctionQuantity = TextToFloat(row.Get(kAuctionQuantity));
        if (m_variant.group != TGroupBy::None) {
            const QString key = GroupListKey(row);
            m_lists.groupRevenue.AddToNumber(key, revenue);
            // With another answer the measure is 0, and the group still gets its entry.
            const double measure = m_measure == QLatin1String("AAN") ? quantity
                : m_measure == QLatin1String("OMZ")                  ? revenue
                                                                     : 0.0;
            // Under the group's own key, whatever the sort order: a key made of
            // the registration code and the group matches no group, and the
            // group's lines would never be reported.
            m_lists.groupSortValue.AddToNumber(key, measure);
        }
        m_lists.productQuantity.AddToNumber(row.Get(kProduct), quantity);
        m_lists.productRevenue.AddToNumber(row.Get(kProduct), revenue);
        m_lists.productAuctionQuantity.AddToNumber(row.Get(kProduct), auctionQuantity);
        // The buyer of a day sale was filled in after the first collapse, so the key fields are
        // collapsed again before the record is looked up. Otherwise each buyer would get a record
        // of its own despite the switch.
        if (daySales) {
            Collapse(row, false);
        }

        // The first number is the count, followed by fields 1 to 5; kKeyFieldCount has to agree
        // with it.
        const TKeyFields keyFields { 5, 1, 2, 3, 4, 5 };
        std::array<QString, kKeyFieldCount> key;
        for (int f = 1; f <= kKeyFieldCount; ++f) {
            key[std::size_t(f - 1)] = row.Get(f);
        }
        TIndexScope scope(m_work, 1);
        // An existing record only has its figures raised; its other fields stay as the first row
        // stored them. With 120 stored and 30 added, the quantity becomes 150 and its sort key
        // 999999849.
        if (m_work.FindKeyFields(key, keyFields)) {
            m_work.EditWithRetry(2000);
            const double q = TextToFloat(m_work.GetFieldPadded(kQuantity)) + quantity;
            const double r = TextToFloat(m_work.GetFieldPadded(kRevenue)) + revenue;
            m_work.SetFieldText(kQuantity, TotalText(q, W(kQuantity), 0));
            m_work.SetFieldText(kRevenue, TotalText(r, W(kRevenue), 2));
            m_work.SetFieldText(kQuantityKey, OverviewQuantityKey(q));
            m_work.SetFieldText(kRevenueKey, OverviewRevenueKey(r));
            // Left alone for other sales, which carry no auction quantity.
            if (daySales) {
                const double a = TextToFloat(m_work.GetFieldPadded(kAuctionQuantity)) + auctionQuantity;
                m_work.SetFieldText(kAuctionQuantity, TotalText(a, W(kAuctionQuantity), 0));
            }
            m_work.Post();
        } else {
            m_work.SaveListByKey(row, kFieldCount, keyFields);
        }
    }

    const TOrderOverviewTables &m_t;
    TDbfTb &m_work;
    const TStrList &m_a;
    TOrderOverviewLists &m_lists;
    const TOrderOverviewSources &m_sources;
    TSelection m_selection;
    QString m_variantCode;
    TVariant m_variant;
    QString m_from, m_to, m_measure;
    std::array<QString, 4> m_sortCode, m_low, m_high;
    bool m_byAuctionDate = false, m_ownProducts = false, m_unpaidToo = false;
};

} // namespace

// Gives a text whose ascending order puts the largest quantity first. 150 gives " 999999849", 0
// gives " 999999999" and -5 gives "1000000005": negative quantities fill all ten positions and so
// sort after the blank in front of the others.
QString OverviewQuantityKey(double quantity)
{
    const std::int64_t q = RoundToInteger(quantity);
    const std::int64_t key = q >= 0 ? 999999999 - q : 1000000000 - q;
    return QString::number(key).rightJustified(10, QLatin1Char(' '));
}

// Same descending order as the quantity key, in whole units. A revenue of -50 gives "1000000050".
QString OverviewRevenueKey(double revenue)
{
    if (revenue < 0) {
        return QString::number(RoundToInteger(1000000000.0 - revenue)).rightJustified(10, QLatin1Char(' '));
    }
    const QString text = QString::number(999999999.0 - Cents(revenue), 'f', 2);
    const int point = int(text.indexOf(QLatin1Char('.')));
    // The decimals are cut off, not rounded: "999999987.50" is kept as 999999987.
    return text.left(point).rightJustified(10, QLatin1Char(' '));
}

// Text that is no valid date, such as an empty or collapsed one, comes back unchanged.
QString OverviewWeekMonday(const QString &ymd)
{
    const QDate date = QDate::fromString(ymd.trimmed(), QStringLiteral("yyyyMMdd"));
    if (!date.isValid()) {
        return ymd;
    }
    // Qt counts Monday as 1 and Sunday as 7, so a Wednesday goes back two days and a Sunday six,
    // to the Monday before it.
    return date.addDays(1 - date.dayOfWeek()).toString(QStringLiteral("yyyyMMdd"));
}

QString OverviewPeriodDate(const QString &answer)
{
    const QString text = answer.trimmed();
    if (text.isEmpty()) {
        return QString();
    }
    // A stored "yyyymmdd" first: read as day, month and year it could
    // spell a date in another century.
    const QDate ymd = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
    // The year limit sends eight digits such as 10121105, which would spell the year 1012, on to
    // TextToDate.
    if (ymd.isValid() && ymd.year() >= 1900) {
        return text;
    }
    const TDateTime parsed = TextToDate(text);
    // An answer that cannot be read gives an empty text, which leaves that side of the period
    // open.
    return IsNoDate(parsed) ? QString() : DateToYmd(parsed);
}

// Needs the orders and lines tables and does nothing without them; the other tables may be null
// and then leave their values empty. The work table and lists are not cleared here, so the results
// are added to what they already hold.
void CompileOrderOverview(const TOrderOverviewTables &tables, TDbfTb &workTable, const TStrList &answers,
    TOrderOverviewLists &lists, const TOrderOverviewSources &sources)
{
    if (!tables.orders || !tables.lines) {
        return;
    }
    TCompiler(tables, workTable, answers, lists, sources).Run();
}
