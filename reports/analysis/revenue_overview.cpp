/*
 * Collects the sales of a selection from the archive and from either day statements and invoice
 * orders or the compiled orders, and turns them into the lines and totals of a revenue overview.
 * TPrepared holds the selection ready for testing; the gatherers walk their tables and hand
 * accepted sales to TGatherer, which adds them to one work record per five-field key and to
 * running lists. In TRevenueOverviewRun, Collect fills the work files and sorts the group keys,
 * and Report needs that result to write the output. The functions share the passed tables and move
 * their current record and index.
 */
#include "reports/analysis/revenue_overview.h"

#include "core/app_services.h"
#include "core/data_version_update.h"
#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "core/tables/temp_tables.h"
#include "masters/relation.h"
#include "orders/cart_routines.h"
#include "orders/order.h"
#include "orders/order_line_sorts.h"
#include "products/product.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace overview_fields;

namespace revenue_overview {

namespace sf = selection_fields;
namespace of = order_fields;
namespace lf = order_line_fields;

namespace {

// Stands in a key field that the selection merges. Sales that differ only in that field then get
// the same key and are totalled in one work record. SearchCode and the week calculation test for
// it, because it is neither a relation nor a date.
const QString kMerged = u"--"_s;

// ARCHIEF
constexpr int kArCompany = 1, kArBuyer = 3, kArAuctionDate = 4, kArProduct = 5, kArVbn = 6, kArPackaging = 8,
              kArQuantity = 9, kArAmount = 11, kArRegistration = 12, kArSortValue1 = 13, kArCentre = 19,
              kArMethod = 20, kArQuality = 21, kArSortCode1 = 23, kArSupplyDate = 27, kArDecorum = 29,
              kArLocation = 30;
// DAGPTY
constexpr int kDpNumber = 1, kDpLetter = 2, kDpLetterSequence = 3, kDpDateText = 4, kDpAuction = 6,
              kDpInstrument = 9, kDpDate = 12, kDpPackaging = 17, kDpFinal = 19, kDpLocationLetter = 20,
              kDpQuality = 21, kDpProduct = 25, kDpSortCode1 = 28, kDpSortValue1 = 32, kDpRegistration = 36,
              kDpCompany = 43, kDpMethod = 50, kDpLocation = 53;
constexpr int kDpByDate = 3; // company, date, auction
// DAGBUY
constexpr int kDbConsignment = 1, kDbBuyer = 3, kDbAmount = 5, kDbUnits = 8, kDbPerUnit = 9, kDbCompany = 12;
constexpr int kDbByConsignment = 1; // company, consignment, EDI reference

constexpr int kRetryMs = 2000;

// Only a capital "J" counts as yes; blank, "N" and a small "j" are all no.
bool IsJ(const QString &text) { return text.trimmed() == QLatin1String("J"); }

QString Right(const QString &text, int width)
{
    // A negative width is raised to 0 first, since the cast to 16 bits would otherwise turn it
    // into a very large one.
    return PadLeft(text.trimmed(), std::uint16_t(std::max(width, 0)), QLatin1Char(' '));
}

// A sort value (and an archived registration code) without its leading
// zeros, right-aligned in 3, or its first 3 characters when longer.
QString SortValueText(const QString &value)
{
    // "007" becomes "  7", "0120" becomes "120", "12345" becomes "123", and zeros only or blank
    // become three spaces. Because of the right alignment numbers of up to three digits compare by
    // value as text: " 45" comes before "120". The bounds of the selection and the values of the
    // sales both pass through here, so they can be compared directly.
    QString v = value.trimmed();
    while (v.startsWith(QLatin1Char('0'))) {
        v.remove(0, 1);
    }
    return v.size() > 3 ? v.left(3) : v.rightJustified(3, QLatin1Char(' '));
}

// A registration code as compared: trimmed, leading zeros removed.
QString RegistrationForm(const QString &value)
{
    // Unlike SortValueText this neither cuts nor aligns: "0042" and "42" both give "42", and a
    // code of zeros only gives an empty text.
    QString v = value.trimmed();
    while (v.startsWith(QLatin1Char('0'))) {
        v.remove(0, 1);
    }
    return v;
}

// A total right-aligned in the width; spaces when it rounds to zero.
QString TotalText(double value, int width, int decimals)
{
    // The value is rounded on its scaled whole number: 12.344 with 2 decimals is 1234 and then
    // "12.34". The zero test uses that same whole number, so 0.004 gives spaces and not "0.00". A
    // number longer than the width is not cut.
    const double scale = std::pow(10.0, decimals);
    const double rounded = double(RoundToInteger(value * scale)) / scale;
    if (RoundToInteger(value * scale) == 0) {
        return QString(width, QLatin1Char(' '));
    }
    return QString::number(rounded, 'f', decimals).rightJustified(width, QLatin1Char(' '));
}

bool Zero4(double value) { return std::fabs(value) < kValueTolerance; }

double Divide(double amount, double base)
{
    // An amount or base within the tolerance gives 0, so a price or share without a quantity or
    // total behind it comes out as 0 and no division by zero takes place.
    return Zero4(base) || Zero4(amount) ? 0.0 : amount / base;
}

// Finds the record of a one-field key on index 1 (the key right-aligned in
// the field's width when it is numeric, as the tables store it).
bool SeekFirstKey(TDbfTb *table, const QString &key, bool rightAligned)
{
    // A missing table or a blank key counts as not found. On success the record found is the
    // current one, and callers read its fields straight after. The table is left on index 1, so a
    // caller that walks the same table by another index has to set that again.
    if (table == nullptr || key.trimmed().isEmpty()) {
        return false;
    }
    table->SetIndexNr(1);
    const int width = table->FieldSize(1);
    const QString value = rightAligned ? Right(key, width) : PadRight(key.trimmed(), std::uint16_t(width), u' ');
    const QString keys[1] = {value};
    // The record is compared with the key once more, so a search that ends on a neighbouring
    // record does not pass for a hit.
    return table->FindKeyFields(keys, TKeyFields{1, 1}) && !table->Eof() &&
           table->GetFieldPadded(1).trimmed() == value.trimmed();
}

// ---- the selection --------------------------------------------------------

struct TPrepared {
    TRevenueTables tables;
    TStrList a;
    QString company;
    QString from, to;
    // Places 0 to 3 stand for sort codes 1 to 4. The bounds are in the form of SortValueText, and
    // an empty one means there is no bound on that side.
    std::array<QString, 4> sortCode, low, high;
    // The allowed values per kind letter. A kind that is absent here sets no restriction, which is
    // different from a kind with an empty set.
    QHash<QChar, QSet<QString>> lines;
    // The selected products as numbers, ascending and without duplicates. BuildRevenueOverview
    // walks the archive once per entry; the other gatherers use the set in lines instead.
    std::vector<qint64> productLines;
    bool decorumTest = false;
    QString decorum;
    QString layout, sortOrder;
    TLayoutInfo info;
    bool kindI = true;

    // Brings the selection into the form in which the sales are tested, once per gatherer, so that
    // the tests themselves only compare. It keeps a copy of the selection but only pointers to the
    // tables, which have to stay open as long as the object is used.
    TPrepared(const TRevenueTables &t, const TStrList &selection) : tables(t), a(selection)
    {
        // The period is held as "yyyymmdd" text, in which alphabetical order is date order. An
        // empty end date leaves the period open at that side.
        from = OverviewPeriodDate(a.Get(sf::kFrom));
        to = OverviewPeriodDate(a.Get(sf::kTo));
        // The codes are in fields 9 to 12, the lower bounds in 13 to 16 and the upper bounds in 17
        // to 20. A blank bound has to stay empty here: SortValueText would make three spaces of
        // it, which the tests would take for a real bound.
        for (int i = 0; i < 4; ++i) {
            sortCode[std::size_t(i)] = a.Get(9 + i).trimmed().toUpper();
            low[std::size_t(i)] = IsBlank(a.Get(13 + i)) ? QString() : SortValueText(a.Get(13 + i));
            high[std::size_t(i)] = IsBlank(a.Get(17 + i)) ? QString() : SortValueText(a.Get(17 + i));
            if (!low[std::size_t(i)].isEmpty() && !high[std::size_t(i)].isEmpty() &&
                low[std::size_t(i)] > high[std::size_t(i)]) {
                // Bounds typed in reverse are exchanged, so 60 to 40 selects the same values as 40
                // to 60. This works only after both have been aligned, as otherwise "100" would
                // count as lower than "40".
                std::swap(low[std::size_t(i)], high[std::size_t(i)]);
            }
        }
        decorum = a.Get(49).trimmed().toUpper();
        // Both blank and "A" switch the test off.
        decorumTest = !decorum.isEmpty() && decorum != QLatin1String("A");
        // Layout and sort codes are compared at three characters, trailing blank included: "PW "
        // and "RC " match only with their blank.
        layout = a.Get(sf::kLayout).left(3);
        sortOrder = a.Get(sf::kSortOrder).left(3);
        info = LayoutInfo(layout);
        // Anything but "V" counts as internal product codes, also a blank field.
        kindI = a.Get(sf::kProductKind).trimmed() != QLatin1String("V");
        LoadLines();
    }

    // The selection lines of the overview, held in memory: each sale is
    // tested against them by a keyed lookup.
    void LoadLines()
    {
        TDbfTb *s = tables.selectionLines;
        const QString number = a.Get(sf::kNumber);
        if (s == nullptr || IsBlank(number)) {
            return;
        }
        TIndexScope scope(*s, 1);
        // The number is aligned as the table stores it, as the search would otherwise miss it.
        const QString key[1] = {Right(number, s->FieldSize(1))};
        // The result of the search is not needed: the loop tests the number of the current record
        // itself, so an overview without lines simply runs no turn.
        s->FindKeyFields(key, TKeyFields{1, 1});
        for (; !s->Eof() && s->GetFieldPadded(1).trimmed() == number.trimmed(); s->Next()) {
            const QString kind = s->GetFieldPadded(2).trimmed().toUpper();
            if (kind.size() != 1) {
                // A kind is a single letter, which is also the key of the map; a record with a
                // blank or longer kind is passed over.
                continue;
            }
            // Values go in through the same Normal that LineTest applies to the value of a sale.
            // The two have to stay the same, or lines no longer match.
            const QString value = Normal(kind.at(0), s->GetFieldPadded(4));
            lines[kind.at(0)].insert(value);
            // Products are also kept as numbers for the walk through the archive. A value that is
            // not a whole number stays in the set only.
            if (kind == QLatin1String("P")) {
                bool ok = false;
                const qint64 product = value.trimmed().toLongLong(&ok);
                if (ok) {
                    productLines.push_back(product);
                }
            }
        }
        // unique removes neighbouring duplicates only, hence the sort before it: 12, 5, 12 becomes
        // 5, 12. A product left in twice would have its archived sales read and counted twice.
        std::sort(productLines.begin(), productLines.end());
        productLines.erase(std::unique(productLines.begin(), productLines.end()), productLines.end());
    }

    // Relations and products are numbers right-aligned in their tables'
    // widths; the other kinds are codes compared as stored.
    QString Normal(QChar kind, const QString &value) const
    {
        if (kind == u'R' || kind == u'P') {
            return value.trimmed();
        }
        // Leading blanks do count for these kinds; only trailing blanks and the case are ignored.
        return TrimRightSpaces(value).toUpper();
    }

    // Lets a gatherer tell "no lines of this kind" from "the value is not among them", a
    // difference LineTest does not show.
    bool Restricts(char kind) const { return lines.contains(QChar::fromLatin1(kind)); }

    // Passes when the kind has no lines or the value is one of them.
    bool LineTest(char kind, const QString &value) const
    {
        const auto it = lines.constFind(QChar::fromLatin1(kind));
        return it == lines.constEnd() || it->contains(Normal(QChar::fromLatin1(kind), value));
    }

    bool SortCodeTest(const std::array<QString, 4> &codes, const std::array<QString, 4> &values) const
    {
        // The places are compared one to one: a wanted code at place 2 is met only by the sale's
        // code at place 2. A place without a wanted code is passed over, together with its bounds.
        // With bounds " 40" and " 60", a value "050" is read as " 50" and passes, while "7" is
        // read as "  7" and fails.
        for (std::size_t i = 0; i < 4; ++i) {
            if (sortCode[i].isEmpty()) {
                continue;
            }
            if (codes[i].trimmed().toUpper() != sortCode[i]) {
                return false;
            }
            const QString v = SortValueText(values[i]);
            // Without a lower bound a blank value passes, as three spaces come before any digit;
            // with a lower bound such as " 40" the same blank value fails.
            if (low[i].isEmpty()) {
                if (!high[i].isEmpty() && v > high[i]) {
                    return false;
                }
                continue;
            }
            if (v < low[i] || (!high[i].isEmpty() && v > high[i])) {
                return false;
            }
        }
        return true;
    }

    bool RegistrationTest(const QString &value) const
    {
        // Leading zeros are ignored on both sides, so a wanted "042" also finds "42".
        return IsBlank(a.Get(22)) || RegistrationForm(value) == RegistrationForm(a.Get(22));
    }

    static bool Equal(const QString &wanted, const QString &value)
    {
        // A blank wish is no restriction. Case and blanks around the text are ignored.
        return IsBlank(wanted) || wanted.trimmed().toUpper() == value.trimmed().toUpper();
    }
    bool PackagingTest(const QString &v) const { return Equal(a.Get(21), v); }
    bool QualityTest(const QString &v) const { return Equal(a.Get(47), v); }
    bool LocationTest(const QString &v) const { return Equal(a.Get(sf::kLocation), v); }

    bool DecorumTest(const QString &flag) const
    {
        if (!decorumTest) {
            return true;
        }
        const QString f = flag.trimmed().toUpper();
        if (decorum == QLatin1String("N")) {
            // A blank flag counts as "N", in line with Add, which stores a blank flag as "N" in
            // the work record.
            return f.isEmpty() || f == QLatin1String("N");
        }
        return f == decorum;
    }
};

// ---- building and adding a work record ------------------------------------

enum class TSource { Archive, DayStatements, Orders };

// Turns single sales into work records for one source. It holds references to the selection, the
// work table and the lists, which have to outlive it. The source decides on details: archived
// registration codes are reshaped, and the archive has no cultivation in its line key. The caches
// live as long as the gatherer, so a master record that changes during a run is not read again.
class TGatherer {
public:
    TGatherer(const TPrepared &p, TDbfTb &work, TRevenueLists &lists, TSource source)
        : m_p(p), m_work(work), m_lists(lists), m_source(source)
    {
    }

    int W(int field) const { return m_work.FieldWidth(field); }

    // The product's VBN code and search code, read once per product.
    struct TProductData {
        QString vbn, searchCode;
        bool found = false;
    };
    const TProductData &Product(const QString &product)
    {
        const QString key = product.trimmed();
        auto it = m_productCache.find(key);
        if (it != m_productCache.end()) {
            return it->second;
        }
        // A product that is not found is cached too, with empty texts, so it is searched only
        // once. The returned reference stays valid while other products are added, as a map does
        // not move its entries.
        TProductData data;
        if (SeekFirstKey(m_p.tables.products, key, true)) {
            data.found = true;
            data.vbn = m_p.tables.products->GetFieldPadded(2).trimmed();
            data.searchCode = m_p.tables.products->GetFieldPadded(31).trimmed();
        }
        return m_productCache.emplace(key, data).first->second;
    }

    QString VbnDescription(const QString &vbn)
    {
        const QString key = vbn.trimmed();
        auto it = m_vbnCache.find(key);
        if (it != m_vbnCache.end()) {
            return it->second;
        }
        QString text;
        if (SeekFirstKey(m_p.tables.vbnProducts, key, true)) {
            text = m_p.tables.vbnProducts->GetFieldPadded(3).trimmed();
        }
        // An unknown code is kept with an empty description, so later sales with the same code
        // need no further search.
        return m_vbnCache.emplace(key, text).first->second;
    }

    QString SearchCode(const QString &relation)
    {
        const QString key = relation.trimmed();
        // A merged buyer has no relation behind it and gets an empty search code, as does a blank
        // one.
        if (key.isEmpty() || key == kMerged || m_p.tables.relations == nullptr) {
            return QString();
        }
        auto it = m_searchCache.find(key);
        if (it != m_searchCache.end()) {
            return it->second;
        }
        const QString code =
            GetRelationSearchCode(m_p.tables.relations, Right(key, m_p.tables.relations->FieldSize(1))).trimmed();
        return m_searchCache.emplace(key, code).first->second;
    }

    // Fields 7 and 8 from an internal product number (and, for the archive,
    // its stored VBN code).
    void SetProduct(TStrList &row, const QString &product, const QString &archivedVbn, const QString &lineSearch,
                    bool lineSearchGiven)
    {
        // With internal codes the description is the search code: the one the order line carries
        // when the caller says it is given, even if blank, otherwise the product's own. With VBN
        // codes the archive supplies the code stored with the sale, while the other sources take
        // it from the product, which gives an empty code when the product is not found.
        if (m_p.kindI) {
            row.Put(kProduct, product.trimmed());
            const QString search = lineSearchGiven ? lineSearch.trimmed() : Product(product).searchCode;
            row.Put(kDescription, search.left(W(kDescription)));
        } else {
            const QString vbn = m_source == TSource::Archive ? archivedVbn.trimmed() : Product(product).vbn;
            row.Put(kProduct, vbn);
            row.Put(kDescription, VbnDescription(vbn).left(W(kDescription)));
        }
    }

    // Steps 2 to 13 of building a work record; the row holds fields 1, 3 to
    // 5, 7, 8, 9 to 18, 21 and 22 from the source.
    void Add(TStrList &row, double quantity, double amount, double clockQuantity)
    {
        // The order of the steps matters. Values are first brought into one form, then emptied or
        // merged by layout and selection, and only then used for the line key, the lists and the
        // record key. The sort values come first so that "005" and "5" end up in one record. The
        // row is changed in place, so a caller that uses it for several sales has to pass a copy.
        for (int i = 0; i < 4; ++i) {
            row.Put(kSortValue1 + i, SortValueText(row.Get(kSortValue1 + i)));
        }
        if (m_source == TSource::Archive) {
            // Archived codes are cut to three characters without leading zeros; codes of the other
            // sources keep their full length and are only right-aligned in the next step.
            row.Put(kRegistrationCode, SortValueText(row.Get(kRegistrationCode)));
        }
        row.Put(kRegistrationCode, Right(row.Get(kRegistrationCode), W(kRegistrationCode)));
        row.Put(kQuantity, TotalText(quantity, W(kQuantity), 0));
        row.Put(kRevenue, TotalText(amount, W(kRevenue), 2));
        // Texts that stand for the totals in the sort order. DetailOrderField names them as the
        // order of the lines under "AAN" and "OMZ", so they have to change whenever the totals do.
        row.Put(kQuantityKey, OverviewQuantityKey(quantity));
        row.Put(kRevenueKey, OverviewRevenueKey(amount));
        row.Put(kAuctionQuantity, TotalText(clockQuantity, 9, 0));

        const QString &layout = m_p.layout;
        static const std::vector<int> condensed{3, 4, 5, 10, 11, 12, 14, 15, 16};
        static const std::vector<int> twoPeriods{3, 5, 11, 12, 14, 15, 16};
        if (layout == u"VRL" || layout == u"VPR" || layout == u"PRO" || layout == u"REL") {
            // Emptied fields no longer separate sales: the condensed layouts give up date, sales
            // method, centre, sort values 2 to 4, quality, packaging and decorum. Sort value 1
            // stays, as does the registration code, so sales that differ in these still get
            // records of their own.
            for (int f : condensed) {
                row.Put(f, QString());
            }
        } else if (layout == u"VRC" || layout == u"RC ") {
            // The condensed registration-code layouts give up the buyer as well, so the sales of
            // different buyers come together.
            row.Put(kBuyer, QString());
            for (int f : condensed) {
                row.Put(f, QString());
            }
        } else if (m_p.info.twoPeriods) {
            // The date has to go here: Report finds the record of the comparison period by the
            // same five key fields, and the dates of two different years would never match. Sales
            // method and sort value 2 are kept, unlike in the condensed layouts.
            for (int f : twoPeriods) {
                row.Put(f, QString());
            }
        }

        const TStrList &a = m_p.a;
        // Pairs of a switch in the selection and the work field it merges. A switch on "J" puts
        // the merge mark in that field.
        static const std::array<std::pair<int, int>, 13> merges{{{32, 9},
                                                                 {33, 10},
                                                                 {34, 11},
                                                                 {35, 12},
                                                                 {36, 13},
                                                                 {37, 4},
                                                                 {38, 5},
                                                                 {40, 22},
                                                                 {41, 1},
                                                                 {42, 8},
                                                                 {43, 3},
                                                                 {46, 15},
                                                                 {48, 14}}};
        for (const auto &[switchField, workField] : merges) {
            if (workField == kCultivation && m_source == TSource::Archive) {
                // Rows from the archive are built without a cultivation, so the field stays blank
                // instead of getting the merge mark.
                continue;
            }
            if (IsJ(a.Get(switchField))) {
                // The registration code gets the mark with two blanks before it.
                row.Put(workField, workField == kRegistrationCode ? u"  --"_s : kMerged);
            }
        }
        if (layout == u"PW ") {
            // The week layout does not separate buyers, whatever the switch for merging relations
            // says.
            row.Put(kBuyer, kMerged);
        }
        // Day statements and orders carry the Monday under layout "PW " also
        // without grouping per week; their group-list keys must carry the
        // same date, or those groups find no lines. A merged date ("--") has
        // no week.
        const bool monday =
            IsJ(a.Get(sf::kGroupPerWeek)) || (layout == u"PW " && m_source != TSource::Archive);
        if (monday && row.Get(kDate) != kMerged) {
            // All days of a week get the date of its Monday, so the sales of that week share one
            // date in the key.
            row.Put(kDate, OverviewWeekMonday(row.Get(kDate)));
        }
        // Comes after the emptying above, so layouts that give up the decorum store "N" for all
        // their sales.
        if (row.Get(kDecorum).trimmed().isEmpty()) {
            row.Put(kDecorum, u"N"_s);
        }

        // The line key puts the distinguishing fields one after the other at fixed widths, so the
        // parts cannot run into each other. Sort values and registration code lose their leading
        // blanks and are filled with zeros: at width 3, " 45" becomes "045" and a merge mark
        // becomes "0--". Quality, packaging and decorum are filled with blanks.
        QString key = PadRight(row.Get(kProduct), std::uint16_t(W(kProduct)), u' ').left(W(kProduct));
        for (int f = kSortValue1; f <= kRegistrationCode; ++f) {
            key += PadLeft(TrimLeftSpaces(row.Get(f)), std::uint16_t(W(f)), u'0').left(W(f));
        }
        for (int f : {kQuality, kPackaging, kDecorum}) {
            key += PadLeft(row.Get(f), std::uint16_t(W(f)), u' ').left(W(f));
        }
        // The archive leaves the cultivation out of its key, so its keys are shorter than those of
        // the other sources.
        if (m_source != TSource::Archive) {
            key += PadLeft(row.Get(kCultivation), std::uint16_t(W(kCultivation)), u' ').left(W(kCultivation));
        }
        row.Put(kGroupKey, key);
        // Taken after the merging, so that a merged buyer does not keep the search code of one of
        // its relations.
        row.Put(kSearchCode, SearchCode(row.Get(kBuyer)).left(W(kSearchCode)));

        if (m_p.info.groupField != 0) {
            const QString group = row.Get(m_p.info.groupField);
            m_lists.groupRevenue.AddToNumber(group, amount);
            // For other sort orders 0 is added. That still enters the group in the list, which is
            // needed because AddGroupSortKeys makes the group keys from exactly this list.
            const double order = m_p.sortOrder == u"AAN" ? quantity : m_p.sortOrder == u"OMZ" ? amount : 0.0;
            m_lists.groupSortValue.AddToNumber(group, order);
        }
        // These lists are the source of the overall totals in Collect and of the average price per
        // product in LineFigures. The product is the one after merging, so merged products are
        // summed together under the merge mark.
        m_lists.productQuantity.AddToNumber(row.Get(kProduct), quantity);
        m_lists.productRevenue.AddToNumber(row.Get(kProduct), amount);
        m_lists.productAuctionQuantity.AddToNumber(row.Get(kProduct), clockQuantity);

        // The first number is the count of key fields, followed by the fields themselves.
        const TKeyFields keyFields{5, 1, 2, 3, 4, 5};
        std::array<QString, kKeyFieldCount> values;
        for (int f = 1; f <= kKeyFieldCount; ++f) {
            // The values are filled and cut to the field widths, so that they equal what the table
            // gives back when SameKey compares them.
            values[std::size_t(f - 1)] = PadRight(row.Get(f), std::uint16_t(W(f)), u' ').left(W(f));
        }
        TIndexScope scope(m_work, 1);
        // A hit needs all three tests: SameKey compares the five key fields again, so that a sale
        // is not added to a record that only resembles it.
        if (m_work.FindKeyFields(values, keyFields) && !m_work.Eof() && SameKey(values)) {
            m_work.EditWithRetry(kRetryMs);
            // The stored totals are read back and increased: a record with 120 pieces and a sale
            // of 30 becomes 150. As the totals are stored as rounded text, the sum builds on
            // rounded amounts. Both sort texts are written again from the new totals, as the old
            // ones would leave the record at its former place in the order.
            const double q = TextToFloat(m_work.GetFieldPadded(kQuantity)) + quantity;
            const double r = TextToFloat(m_work.GetFieldPadded(kRevenue)) + amount;
            const double c = TextToFloat(m_work.GetFieldPadded(kAuctionQuantity)) + clockQuantity;
            m_work.SetFieldText(kQuantity, TotalText(q, W(kQuantity), 0));
            m_work.SetFieldText(kRevenue, TotalText(r, W(kRevenue), 2));
            m_work.SetFieldText(kQuantityKey, OverviewQuantityKey(q));
            m_work.SetFieldText(kRevenueKey, OverviewRevenueKey(r));
            m_work.SetFieldText(kAuctionQuantity, TotalText(c, 9, 0));
            m_work.Post();
        } else {
            // The first sale of a key becomes a new record made from the whole row, including
            // search code and description; later sales with that key change only the totals.
            m_work.SaveListByKey(row, kFieldCount, keyFields);
        }
    }

private:
    bool SameKey(const std::array<QString, kKeyFieldCount> &values) const
    {
        for (int f = 1; f <= kKeyFieldCount; ++f) {
            // Case is ignored, so codes that differ only in case share one record.
            if (m_work.GetFieldPadded(f).toUpper() != values[std::size_t(f - 1)].toUpper()) {
                return false;
            }
        }
        return true;
    }

    const TPrepared &m_p;
    TDbfTb &m_work;
    TRevenueLists &m_lists;
    TSource m_source;
    std::map<QString, TProductData> m_productCache;
    std::map<QString, QString> m_vbnCache;
    std::map<QString, QString> m_searchCache;
};

// The current company is a global; the gatherers read it at the start of their walk and keep to
// that value.
QString CompanyKey(const TDbfTb &table, int field) { return Right(CurrentCompanyNumber, table.FieldSize(field)); }

} // namespace

// ---- layouts --------------------------------------------------------------

TLayoutInfo LayoutInfo(const QString &code)
{
    using F = TLayoutFamily;
    using C = TColumnSet;
    // The group field decides what the overview is grouped by, and the last value whether a second
    // period is gathered for comparison. "VRL" and "REL", "VPR" and "PRO", and "VRC" and "RC " are
    // pairs with the same result. An unknown code gives the default layout.
    const QString c = code.left(3);
    if (c == u"ORL") return {F::Relation, C::Full, kBuyer, 43, false};
    if (c == u"VRL" || c == u"REL") return {F::Relation, C::Condensed, kBuyer, 46, false};
    if (c == u"2JR") return {F::Relation, C::TwoPeriods, kBuyer, 58, true};
    if (c == u"OPR") return {F::Product, C::Full, kProduct, 42, false};
    if (c == u"VPR" || c == u"PRO") return {F::Product, C::Condensed, kProduct, 44, false};
    if (c == u"2JP") return {F::Product, C::TwoPeriods, kProduct, 76, true};
    if (c == u"ORC") return {F::RegistrationCode, C::Full, kRegistrationCode, 0, false};
    if (c == u"VRC" || c == u"RC ") return {F::RegistrationCode, C::Condensed, kRegistrationCode, 45, false};
    // "2JC" compares two periods like "2JR" and "2JP": its sheet has the
    // comparison columns too.
    if (c == u"2JC") return {F::RegistrationCode, C::TwoPeriods, kRegistrationCode, 83, true};
    if (c == u"PW ") return {F::Week, C::Week, kDate, 84, false};
    return {};
}

int DetailOrderField(const QString &sortOrder, TLayoutFamily family)
{
    // Gives the work field that orders the lines within a group. With 0 the lines have no order of
    // their own, and Collect then builds the second index on the group field alone. "ALF" means
    // the buyer's search code in relation layouts and the product description in the others.
    const QString s = sortOrder.left(3);
    if (s == u"AAN") return kQuantityKey;
    if (s == u"OMZ") return kRevenueKey;
    if (s == u"DTM") return kDate;
    if (s == u"ALF") return family == TLayoutFamily::Relation ? kSearchCode : kDescription;
    if (s == u"RC ") return kRegistrationCode;
    if (s == u"VKW") return kSalesMethod;
    return 0;
}

QString ChangeText(double previous, double current)
{
    // The result is a change in percent of four characters. From 200 to 250 is 250 / 2 - 100 and
    // gives "  25". Equality is tested first, so that two zeros give "   0" and not the dash for
    // "nothing before", and the test on a previous zero keeps the division valid.
    if (previous == current) {
        return u"   0"_s;
    }
    if (previous == 0) {
        return u"   -"_s;
    }
    if (current == 0) {
        return u"-100"_s;
    }
    const double v = current / (previous / 100.0) - 100.0;
    if (v >= 9999) {
        return u"****"_s;
    }
    const std::int64_t rounded = RoundToInteger(v);
    // A change too small to show, such as from 1000 to 1001, gives blanks; "   0" is kept for
    // figures that are really equal.
    if (rounded == 0) {
        return u"    "_s;
    }
    return QString::number(rounded).rightJustified(4, u' ');
}

QString ComparisonDate(const QString &periodText)
{
    // The same day one year earlier, as typed dates are written: 15-03-24 gives 15-03-23. Text
    // that is no date gives an empty result, which as a period bound means no bound.
    const QString ymd = OverviewPeriodDate(periodText);
    const QDate date = QDate::fromString(ymd, u"yyyyMMdd"_s);
    if (!date.isValid()) {
        return QString();
    }
    const int year = date.year() - 1;
    int day = date.day();
    if (date.month() == 2 && day == 29 && !QDate::isLeapYear(year)) {
        // 29 February has no counterpart in a year that is not a leap year and would make an
        // invalid date: 29-02-24 therefore gives 28-02-23.
        day = 28;
    }
    const QDate previous(year, date.month(), day);
    return previous.toString(u"dd-MM-yy"_s);
}

QString ExportFileName(const QString &folder, const QString &description, const QString &suffix, QString *problem)
{
    QString name;
    for (const QChar c : description.trimmed()) {
        // Control characters and the characters that Windows does not allow in file names become
        // "_", so "Omzet 1/2" becomes "Omzet 1_2". This also takes the path separators out of the
        // description.
        if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c)) {
            name += u'_';
        } else {
            name += c;
        }
    }
    name = name.trimmed();
    // Leading dots go, so a description of dots only ends up empty and is reported below. The
    // second trim is needed because a blank may have stood after the dots.
    while (name.startsWith(u'.')) {
        name.remove(0, 1);
    }
    name = name.trimmed();
    if (name.isEmpty()) {
        if (problem != nullptr) {
            *problem = u"De omschrijving van het overzicht geeft geen bestandsnaam; geef het overzicht een "
                       u"omschrijving om het te exporteren."_s;
        }
        return QString();
    }
    const QString dir = QDir::cleanPath(folder.trimmed());
    const QString file = QDir::cleanPath(dir + u'/' + name + suffix);
    // The suffix is added as the caller gave it, so the final path is compared with that of a
    // plain name in the same folder. When the two folders differ, the result is empty and the
    // problem is filled in, if the caller asked for it.
    if (QFileInfo(file).absolutePath() != QFileInfo(dir + u"/x"_s).absolutePath()) {
        if (problem != nullptr) {
            *problem = u"De bestandsnaam \"%1\" valt buiten de map voor exportbestanden."_s.arg(name + suffix);
        }
        return QString();
    }
    return file;
}

// ---- group keys -----------------------------------------------------------

void TGroupSortKeys::Add(const QString &key, const QString &group)
{
    // The first key of a group wins, and later ones are dropped even when their sort value
    // differs. The group is compared without regard to case, just as InGroup does when the lines
    // are walked; two spellings would otherwise show the same lines twice.
    const QString folded = group.toUpper();
    if (m_groups.contains(folded)) {
        return;
    }
    m_groups.insert(folded);
    m_keys.push_back(key);
}

void TGroupSortKeys::Sort()
{
    // Stable, so keys that differ only in case stay in the order in which they were added.
    std::stable_sort(m_keys.begin(), m_keys.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
}

void TGroupSortKeys::Clear()
{
    m_keys.clear();
    m_groups.clear();
}

// Builds one key per group: a prefix of ten characters that carries the sort order, then the group
// value itself. Under "DTM" there is no prefix, and GroupOfKey has to cut the key in the same way.
// The step function may be empty.
void AddGroupSortKeys(TGroupSortKeys &keys, const TStrNumList &groupOrder, const QString &sortOrder,
                      const std::function<QString(const QString &group)> &searchText, const std::function<void()> &step)
{
    const QString s = sortOrder.left(3);
    for (int i = 0; i < groupOrder.Count(); ++i) {
        const QString g = groupOrder.Get(i);
        const double x = groupOrder.GetNumber(i);
        QString prefix;
        if (s == u"AAN") {
            // Subtracting from 999999999 puts the largest total first in an ascending sort: 1500
            // pieces give " 999998499" and 20 pieces give " 999999979", so the first group comes
            // earlier.
            prefix = TotalText(999999999.0 - x, 10, 0);
        } else if (s == u"OMZ") {
            // Only the whole part is kept. Revenue 1500.25 gives "999998498.75", cut to
            // "999998498.", and the loose point is exchanged for a blank in front. That keeps
            // nine-digit numbers aligned with the ten-digit ones of negative revenues, which have
            // to sort last.
            prefix = TotalText(999999999.0 - x, 10, 2).left(10);
            if (prefix.size() == 10 && prefix.at(9) == u'.') {
                prefix = u' ' + prefix.left(9);
            }
        } else if (s == u"ALF") {
            // A group without a search code gets blanks and so comes before the groups that have
            // one.
            prefix = PadRight(searchText ? searchText(g) : QString(), 10, u' ').left(10);
        } else if (s != u"DTM") {
            // Without a sort value of its own the prefix is equal for the groups, so the group
            // value decides the order.
            prefix = QString(10, u' ');
        }
        // A group present in both periods keeps the key of the period added
        // first (the current one), so it is walked once.
        keys.Add(prefix + g, g);
        if (step) {
            step();
        }
    }
}

QString GroupOfKey(const QString &key, const QString &sortOrder, int groupWidth)
{
    // For example " 999998499" followed by "  1234" gives "  1234" at width 6. Under "DTM" the
    // group starts at the first character.
    return key.mid(sortOrder.left(3) == u"DTM" ? 0 : 10, groupWidth);
}

// ---- the selection --------------------------------------------------------

QStringList ReadSelection(TDbfTb &selections, const QString &overviewNumber)
{
    // An unknown overview number gives an empty list, which is how the caller can tell it from a
    // selection with blank fields.
    if (!SeekFirstKey(&selections, overviewNumber, true)) {
        return {};
    }
    // The empty text at the front makes item n equal to field n, the numbering the selection
    // fields use.
    QStringList list{QString()};
    for (int f = 1; f <= selections.FieldCount(); ++f) {
        list << selections.GetFieldPadded(f);
    }
    return list;
}

QStringList DescribeSelection(const TStrList &s, TDbfTb *selectionLines, bool withCropLine, const QString &now,
                              const bool *abort)
{
    // True when the number in the field is zero, so it answers "nothing selected" and not how
    // many.
    auto count = [&](int n) { return TextToFloat(s.Get(n)) == 0; };
    auto lineValues = [&](const QString &kind, bool methods) {
        QString text;
        if (selectionLines == nullptr) {
            return text;
        }
        TDbfTb &t = *selectionLines;
        TIndexScope scope(t, 1);
        const QString number = Right(s.Get(1), t.FieldSize(1));
        const QString keys[2] = {number, kind};
        // As the walk tests both number and kind on each record, a kind without lines gives an
        // empty text. The abort flag may be null and is looked at before each record.
        t.FindKeyFields(keys, TKeyFields{2, 1, 2});
        for (; !t.Eof() && t.GetFieldPadded(1) == number && t.GetFieldPadded(2).trimmed() == kind &&
               !(abort != nullptr && *abort);
             t.Next()) {
            QString v = t.GetFieldPadded(4);
            if (methods) {
                // Sales methods are stored behind the eight characters "VERKWZ_S". The prefix and
                // the last character of the padded field are dropped: "VERKWZ_SKLK " gives "KLK".
                v = v.mid(8);
                v.chop(1);
            }
            text += u' ' + v.trimmed();
        }
        return text;
    };
    QStringList lines;
    QString order;
    // Without a "J" here only the line with the print time and the empty line after it remain, and
    // the sort order in front of the time stays empty.
    if (IsJ(s.Get(29))) {
        lines << (s.Get(26).trimmed() == u"A" ? u"Selectie op Veildatum / Verrekendatum, vanaf: "_s
                                               : u"Selectie op Aanvoerdatum / Afleverdatum, vanaf: "_s) +
                     s.Get(3) + u" tot en met "_s + s.Get(4) + u"        Het overzicht is gebaseerd op: "_s +
                     (s.Get(27).trimmed() == u"I" ? u"Interne productcodes"_s : u"VBN productcodes"_s);
        QString line = count(5) ? u"Geen verkoopwijze geselecteerd"_s : u"Verkoopwijze:"_s + lineValues(u"V"_s, true);
        line += u".    "_s;
        line += count(6) ? u"Geen Veilcentrum geselecteerd"_s : u"Veilcentrum:"_s + lineValues(u"L"_s, false);
        lines << line;
        lines << (count(7) ? u"Er zijn geen Relaties geselecteerd."_s
                           : u"Er zijn: "_s + TrimLeftSpaces(s.Get(7)) + u" Relaties geselecteerd"_s);
        lines << (count(8) ? u"Er zijn geen Producten geselecteerd."_s
                           : u"Er zijn: "_s + TrimLeftSpaces(s.Get(8)) + u" Producten geselecteerd."_s);
        if (withCropLine) {
            lines << (count(39) ? u"Er zijn geen Teelten geselecteerd."_s
                                : u"Er zijn: "_s + TrimLeftSpaces(s.Get(39)) + u" Teelten geselecteerd."_s);
        }
        // Sort code n stands in field 8 + n, with its bounds in 12 + n and 16 + n. The range is
        // shown only when both bounds are filled in.
        for (int n = 1; n <= 4; ++n) {
            if (IsBlank(s.Get(8 + n))) {
                continue;
            }
            QString sort = QString::number(n) + u"e Sorteercode="_s + s.Get(8 + n);
            if (!IsBlank(s.Get(12 + n)) && !IsBlank(s.Get(16 + n))) {
                sort += u"  waarde tussen: "_s + s.Get(12 + n) + u" en "_s + s.Get(16 + n);
            }
            lines << sort;
        }
        if (!IsBlank(s.Get(21))) {
            lines << u"Fustcode: "_s + s.Get(21);
        }
        if (!IsBlank(s.Get(22))) {
            lines << u"Registratiecode: "_s + s.Get(22);
        }
        // Two values are special: 999 means all detail lines and 0 means none. A blank field 31
        // stands for all header lines, and the sentences differ accordingly.
        const double details = TextToFloat(s.Get(23));
        if (IsBlank(s.Get(31))) {
            lines << u"Alle kopregels "_s +
                         (details == 999 ? u"en alle detailregels (max 999) worden weergegeven."_s
                          : details == 0 ? u"zonder detailregels worden weergegeven."_s
                                         : u"en max. "_s + s.Get(23) + u" detailregels worden er weergegeven."_s);
        } else {
            lines << u"Er worden max. "_s + s.Get(31) + u" kopregels "_s +
                         (details == 999 ? u"met alle detailregels (max 999) weergegeven."_s
                          : details == 0 ? u"zonder detailregels weergegeven."_s
                                         : u"en max. "_s + s.Get(23) + u" detailregels weergegeven."_s);
        }
        if (IsJ(s.Get(44))) {
            lines << u"Gegroepeerd per week."_s;
        }
        static const std::array<std::pair<int, const char16_t *>, 12> merges{{{32, u"Sorteercode 1, "},
                                                                              {33, u"Sorteercode 2, "},
                                                                              {34, u"Sorteercode 3, "},
                                                                              {35, u"Sorteercode 4, "},
                                                                              {36, u"Registratiecode, "},
                                                                              {37, u"Verkoopwijze, "},
                                                                              {38, u"Locatie, "},
                                                                              {40, u"Teelt, "},
                                                                              {41, u"Relaties, "},
                                                                              {42, u"Producten, "},
                                                                              {43, u"Datum, "},
                                                                              {46, u"Fust, "}}};
        QString merged;
        for (const auto &[field, text] : merges) {
            if (IsJ(s.Get(field))) {
                merged += QString::fromUtf16(text);
            }
        }
        if (!merged.isEmpty()) {
            // The parts each end in a comma and a blank; the last pair is taken off before the
            // full stop.
            merged.chop(2);
            lines << u"Samengevoegd op: "_s + merged + u'.';
        }
        const QString code = s.Get(25).left(3);
        order = code == u"AAN"   ? u"Overzicht is gesorteerd op: Aantal stuks,"_s
                : code == u"DTM" ? u"Overzicht is gesorteerd op: Datum,"_s
                : code == u"OMZ" ? u"Overzicht is gesorteerd op: Omzet,"_s
                : code == u"ALF" ? u"Overzicht is gesorteerd op: Zoekcode,"_s
                : code == u"RC " ? u"Overzicht is gesorteerd op: Registratiecode,"_s
                : code == u"VKW" ? u"Overzicht is gesorteerd op: Verkoopwijze,"_s
                                 : u"Onbekende / foute sortering opgegeven."_s;
    }
    // The order text ends in a comma because the print time follows it on the same line. The empty
    // line closes the description.
    lines << order + u" Afgedrukt op: "_s + now;
    lines << QString();
    return lines;
}

// ---- the gatherers --------------------------------------------------------

void BuildRevenueOverview(const TStep &step, const TRevenueTables &tables, const TStrList &selection, TDbfTb &work,
                          TRevenueLists &lists)
{
    // The archive is read for both kinds of sources. Without an archive table there is simply
    // nothing to add, and the other gatherers can still do their work.
    TDbfTb *archive = tables.archive;
    if (archive == nullptr) {
        return;
    }
    const TPrepared p(tables, selection);
    TGatherer gatherer(p, work, lists, TSource::Archive);
    // "A" selects on auction date; anything else selects on supply date. The same choice decides
    // the index, the period test and the date stored in the row, and these have to agree or the
    // walk ends too early.
    const bool byAuctionDate = selection.Get(sf::kDateKind).trimmed() == u"A";
    const int dateField = byAuctionDate ? kArAuctionDate : kArSupplyDate;
    const QString company = CompanyKey(*archive, kArCompany);

    // Tests the current archive record and adds it when it passes. Product lines and period are
    // not tested here, as the two walks below take care of them.
    auto take = [&] {
        std::array<QString, 4> codes, values;
        for (std::size_t i = 0; i < 4; ++i) {
            codes[i] = archive->GetFieldPadded(kArSortCode1 + int(i));
            values[i] = archive->GetFieldPadded(kArSortValue1 + int(i));
        }
        if (!p.SortCodeTest(codes, values) ||
            !p.RegistrationTest(SortValueText(archive->GetFieldPadded(kArRegistration))) ||
            !p.PackagingTest(archive->GetFieldPadded(kArPackaging)) ||
            !p.QualityTest(archive->GetFieldPadded(kArQuality)) ||
            !p.DecorumTest(archive->GetFieldPadded(kArDecorum)) ||
            !p.LocationTest(archive->GetFieldPadded(kArLocation)) ||
            !p.LineTest('R', archive->GetFieldPadded(kArBuyer)) ||
            !p.LineTest('L', archive->GetFieldPadded(kArCentre)) ||
            !p.LineTest('V', u"VERKWZ_S"_s + archive->GetFieldPadded(kArMethod))) {
            return;
        }
        TStrList row;
        row.Put(kFieldCount, QString());
        row.Put(kBuyer, archive->GetFieldPadded(kArBuyer));
        row.Put(kDate, archive->GetFieldPadded(dateField));
        const QString method = archive->GetFieldPadded(kArMethod);
        row.Put(kSalesMethod, method);
        row.Put(kAuctionCentre, archive->GetFieldPadded(kArCentre));
        gatherer.SetProduct(row, archive->GetFieldPadded(kArProduct), archive->GetFieldPadded(kArVbn), QString(),
                            false);
        for (int i = 0; i < 4; ++i) {
            row.Put(kSortValue1 + i, archive->GetFieldPadded(kArSortValue1 + i));
        }
        row.Put(kRegistrationCode, archive->GetFieldPadded(kArRegistration));
        row.Put(kQuality, archive->GetFieldPadded(kArQuality));
        row.Put(kPackaging, archive->GetFieldPadded(kArPackaging));
        row.Put(kDecorum, archive->GetFieldPadded(kArDecorum));
        const double quantity = archive->GetFieldNumber(kArQuantity);
        // The sales methods are compared with their padding, so "DV " needs its trailing blank.
        // For these two the whole quantity counts as clock quantity, for others nothing.
        const bool clock = method == u"KLK" || method == u"DV ";
        gatherer.Add(row, quantity, archive->GetFieldNumber(kArAmount), clock ? quantity : 0.0);
    };
    // Tests the end of the period only; it is used to end a walk in date order. The start is
    // tested per record.
    auto inPeriod = [&](const QString &date) { return p.to.isEmpty() || date <= p.to; };

    if (p.Restricts('P')) {
        // The selected products in ascending numeric order; a product no
        // longer in PROD still selects its archived sales.
        archive->SetIndexNr(byAuctionDate ? 3 : 9);
        const int width = archive->FieldSize(kArProduct);
        for (const qint64 product : p.productLines) {
            // The number is written back in the form in which the archive stores product codes,
            // right-aligned, as the loop compares the field without trimming.
            const QString code = Right(QString::number(product), width);
            const QString keys[3] = {company, code, p.from};
            archive->FindKeyFields(keys, TKeyFields{3, kArCompany, kArProduct, std::uint16_t(dateField)});
            for (; !archive->Eof() && archive->GetFieldPadded(kArCompany) == company &&
                   archive->GetFieldPadded(kArProduct) == code && inPeriod(archive->GetFieldPadded(dateField));
                 archive->Next()) {
                // The start date is tested again, so the result does not depend on where the
                // search lands when no sale has exactly that date.
                if (archive->GetFieldPadded(dateField) >= p.from) {
                    take();
                }
                if (step) {
                    step();
                }
            }
        }
        // The selected products have been dealt with; going on to the walk below would count their
        // sales a second time.
        return;
    }
    // Without product lines every sale of the period counts, also those of
    // products deleted from PROD since: the archive is read by company and
    // date.
    archive->SetIndexNr(byAuctionDate ? 2 : 13);
    const QString keys[2] = {company, p.from};
    archive->FindKeyFields(keys, TKeyFields{2, kArCompany, std::uint16_t(dateField)});
    for (; !archive->Eof() && archive->GetFieldPadded(kArCompany) == company &&
           inPeriod(archive->GetFieldPadded(dateField));
         archive->Next()) {
        if (archive->GetFieldPadded(dateField) >= p.from) {
            take();
        }
        if (step) {
            step();
        }
    }
}

void CollectDayStatementRevenue(const TStep &step, const TRevenueTables &tables, const TStrList &selection,
                                TDbfTb &work, TRevenueLists &lists)
{
    TDbfTb *consignments = tables.dayStatements;
    TDbfTb *buyers = tables.buyers;
    if (consignments == nullptr || buyers == nullptr) {
        return;
    }
    const TPrepared p(tables, selection);
    TGatherer gatherer(p, work, lists, TSource::DayStatements);
    // With "J" consignments that are not final yet count too, and the payment status of clock
    // sales is not looked at. Both tests below depend on it.
    const bool ownPrice = IsJ(selection.Get(sf::kClockAtOwnPrice));
    const QString company = CompanyKey(*consignments, kDpCompany);
    const QString buyerCompany = CompanyKey(*buyers, kDbCompany);

    // The link to an order line searches the lines and orders by their keys.
    if (tables.orderLines != nullptr) {
        tables.orderLines->SetIndexNr(order_line_indexes::kKey);
    }
    if (tables.orders != nullptr) {
        tables.orders->SetIndexNr(order_indexes::kKey);
    }
    consignments->SetIndexNr(kDpByDate);
    const QString keys[2] = {company, p.from};
    consignments->FindKeyFields(keys, TKeyFields{2, kDpCompany, kDpDate});
    // The tests run from cheap to costly where possible: date and final mark come before the
    // search for the order line, so consignments outside the period never cause one.
    for (; !consignments->Eof() && consignments->GetFieldPadded(kDpCompany) == company; consignments->Next()) {
        if (step) {
            step();
        }
        const QString date = consignments->GetFieldPadded(kDpDate);
        if (!p.to.isEmpty() && date > p.to) {
            // Ordered by date: nothing later lies in the period.
            break;
        }
        if (date < p.from) {
            // The search starts at the first day of the period, but an earlier record is passed
            // over and does not end the walk.
            continue;
        }
        if (!ownPrice && !IsJ(consignments->GetFieldPadded(kDpFinal))) {
            continue;
        }
        // Auction and location letter together form the centre, the same form in which the
        // selection lines of kind "L" and the orders are compared.
        const QString centre = consignments->GetFieldPadded(kDpAuction) + consignments->GetFieldPadded(kDpLocationLetter);
        QStringList lineValues, orderValues;
        // The consignment itself is not asked for its crop and decorum; these come from the order
        // line on the same delivery note. Without line or order table nothing is linked.
        bool linked = false;
        if (tables.orderLines != nullptr && tables.orders != nullptr) {
            linked = FindOrderLinesOfLetter(nullptr, tables.cartLines, tables.orderLines, lineValues, orderValues,
                                            consignments->GetFieldPadded(kDpLetterSequence),
                                            consignments->GetFieldPadded(kDpLetter), centre,
                                            consignments->GetFieldPadded(kDpDateText), tables.orders);
        }
        const QString crop = linked ? lineValues.value(lf::kCultivation) : QString();
        const QString decorum = linked ? lineValues.value(lf::kDecorum) : QString();
        // With a crop selection an unlinked consignment is left out, as its crop is not known.
        // Without one it counts, with a blank crop. The decorum test below follows the same rule,
        // also when "N" is wanted, although a blank flag of a linked line passes as "N".
        if (p.Restricts('T') && (!linked || !p.LineTest('T', crop))) {
            continue;
        }
        if (p.decorumTest && (!linked || !p.DecorumTest(decorum))) {
            continue;
        }
        const QString method = consignments->GetFieldPadded(kDpMethod);
        if (!p.RegistrationTest(consignments->GetFieldPadded(kDpRegistration)) ||
            !p.PackagingTest(consignments->GetFieldPadded(kDpPackaging)) ||
            !p.QualityTest(consignments->GetFieldPadded(kDpQuality)) ||
            !p.LocationTest(consignments->GetFieldPadded(kDpLocation)) || !p.LineTest('L', centre) ||
            !p.LineTest('V', u"VERKWZ_S"_s + method)) {
            continue;
        }
        // A clock sale that belongs to an order line counts only once that line has status "B" or
        // "G". Sales by another method, and consignments without an order line, pass without this
        // test.
        if (!ownPrice && linked && (method == u"KLK" || method == u"DV ")) {
            const QString status = lineValues.value(lf::kPaymentStatus).trimmed();
            if (status != u"B" && status != u"G") {
                continue;
            }
        }
        const QString product = consignments->GetFieldPadded(kDpProduct);
        if (!p.LineTest('P', product)) {
            continue;
        }
        std::array<QString, 4> codes, values;
        for (std::size_t i = 0; i < 4; ++i) {
            codes[i] = consignments->GetFieldPadded(kDpSortCode1 + int(i));
            values[i] = consignments->GetFieldPadded(kDpSortValue1 + int(i));
        }
        if (!p.SortCodeTest(codes, values)) {
            continue;
        }
        // The part of the row that is the same for the buyers of this consignment. It is filled
        // once, after the last test on the consignment.
        TStrList base;
        base.Put(kFieldCount, QString());
        base.Put(kDate, date);
        base.Put(kSalesMethod, method);
        base.Put(kAuctionCentre, centre);
        gatherer.SetProduct(base, product, QString(), QString(), false);
        for (int i = 0; i < 4; ++i) {
            base.Put(kSortValue1 + i, values[std::size_t(i)]);
        }
        base.Put(kRegistrationCode, consignments->GetFieldPadded(kDpRegistration));
        base.Put(kQuality, consignments->GetFieldPadded(kDpQuality));
        base.Put(kPackaging, consignments->GetFieldPadded(kDpPackaging));
        base.Put(kDecorum, decorum);
        base.Put(kCultivation, crop);
        // Here the instrument "K" decides on the clock quantity, not the sales method as in the
        // archive.
        const bool clock = consignments->GetFieldPadded(kDpInstrument).trimmed() == u"K";

        const QString number = consignments->GetFieldPadded(kDpNumber);
        TIndexScope scope(*buyers, kDbByConsignment);
        const QString buyerKeys[2] = {buyerCompany, PadRight(number, std::uint16_t(buyers->FieldSize(kDbConsignment)), u' ')};
        buyers->FindKeyFields(buyerKeys, TKeyFields{2, kDbCompany, kDbConsignment});
        for (; !buyers->Eof() && buyers->GetFieldPadded(kDbCompany) == buyerCompany &&
               buyers->GetFieldPadded(kDbConsignment).trimmed() == number.trimmed();
             buyers->Next()) {
            // The relation test is per transaction, so a consignment sold to several buyers can
            // count for a part only.
            const QString buyer = buyers->GetFieldPadded(kDbBuyer);
            if (!p.LineTest('R', buyer)) {
                continue;
            }
            // A copy, because Add changes the row: it merges fields and aligns values, and the
            // next buyer needs the untouched ones.
            TStrList row = base;
            row.Put(kBuyer, buyer);
            // The quantity is units times pieces per unit: 10 units of 80 make 800.
            const double quantity = buyers->GetFieldNumber(kDbUnits) * buyers->GetFieldNumber(kDbPerUnit);
            gatherer.Add(row, quantity, buyers->GetFieldNumber(kDbAmount), clock ? quantity : 0.0);
        }
    }
}

void CollectOrderRevenue(const TStep &step, const TRevenueTables &tables, const TStrList &selection, TDbfTb &work,
                         TRevenueLists &lists)
{
    TDbfTb *orders = tables.orders;
    TDbfTb *lines = tables.orderLines;
    if (orders == nullptr || lines == nullptr) {
        return;
    }
    const TPrepared p(tables, selection);
    TGatherer gatherer(p, work, lists, TSource::Orders);
    const bool byAuctionDate = selection.Get(sf::kDateKind).trimmed() == u"A";
    const QString company = CompanyKey(*orders, of::kCompany);
    // Only the company is part of the search. The period is therefore tested per order and an
    // order outside it is passed over; the walk goes on to the last order of the company.
    orders->SetIndexNr(byAuctionDate ? order_indexes::kByAuctionDate : order_indexes::kByBuyer);
    const QString keys[1] = {company};
    orders->FindKeyFields(keys, TKeyFields{1, of::kCompany});
    for (; !orders->Eof() && orders->GetFieldPadded(of::kCompany) == company; orders->Next()) {
        if (step) {
            step();
        }
        // Templates and forecast orders are no sales and would inflate the totals.
        if (IsJ(orders->GetFieldPadded(of::kIsTemplate)) || IsJ(orders->GetFieldPadded(of::kIsForecast))) {
            continue;
        }
        const QString method = orders->GetFieldPadded(of::kSalesMethod);
        // Only orders of this one sales method count as revenue here.
        if (method != u"FAC") {
            continue;
        }
        const QString date = orders->GetFieldPadded(byAuctionDate ? of::kAuctionDateYmd : of::kDeliveryDateYmd);
        if ((!p.from.isEmpty() && date < p.from) || (!p.to.isEmpty() && date > p.to)) {
            continue;
        }
        const QString buyer = orders->GetFieldPadded(of::kBuyer);
        const QString centre = orders->GetFieldPadded(of::kAuctionCentre);
        // These tests need the order alone and come before its lines are opened, which saves a
        // walk through the lines of a rejected order.
        if (!p.LineTest('R', buyer) || !p.LineTest('L', centre) || !p.LineTest('V', u"VERKWZ_S"_s + method)) {
            continue;
        }
        const QString location = orders->GetFieldPadded(of::kCompanyLocation);
        // The key of the lines starts with company and order number joined at their full field
        // widths; trimming either would make the search miss.
        const QString orderKey = orders->GetFieldPadded(of::kCompany) + orders->GetFieldPadded(of::kOrderNumber);
        TIndexScope scope(*lines, order_line_indexes::kKey);
        const QString lineKeys[1] = {orderKey};
        lines->FindKeyFields(lineKeys, TKeyFields{1, lf::kOrderKey});
        for (; !lines->Eof() && lines->GetFieldPadded(lf::kOrderKey) == orderKey; lines->Next()) {
            if (step) {
                step();
            }
            // Only lines with "L" in the delivery field count; lines with another value or a blank
            // are passed over.
            if (lines->GetFieldPadded(lf::kDelivery).trimmed() != u"L") {
                continue;
            }
            const QString product = lines->GetFieldPadded(lf::kProduct);
            if (!p.LineTest('P', product)) {
                continue;
            }
            // The sort codes belong to the product and the values to the order line. The codes are
            // read first because they are passed along when the values are fetched. Without
            // product or sorts table they stay empty, and a selection on a sort code then rejects
            // the line.
            TProductSortCharacteristics productSorts;
            if (tables.products != nullptr && !product.trimmed().isEmpty()) {
                ReadProductSortCharacteristics(tables.products, Right(product, tables.products->FieldSize(1)),
                                               productSorts);
            }
            std::array<QString, 4> values;
            if (tables.orderSorts != nullptr) {
                TOrderLineSortValues lineSorts;
                GetOrderLineSortValues(tables.orderSorts, orderKey, lines->GetFieldPadded(lf::kLineNumber), lineSorts,
                                       productSorts.codes);
                values = lineSorts.values;
            }
            const QString crop = lines->GetFieldPadded(lf::kCultivation);
            if (!p.SortCodeTest(productSorts.codes, values) ||
                !p.RegistrationTest(lines->GetFieldPadded(lf::kRegistrationCode)) || !p.LineTest('T', crop) ||
                !p.PackagingTest(lines->GetFieldPadded(lf::kPackaging)) ||
                !p.QualityTest(lines->GetFieldPadded(lf::kQuality)) ||
                !p.DecorumTest(lines->GetFieldPadded(lf::kDecorum)) || !p.LocationTest(location)) {
                continue;
            }
            TStrList row;
            row.Put(kFieldCount, QString());
            row.Put(kBuyer, buyer);
            row.Put(kDate, date);
            row.Put(kSalesMethod, method);
            row.Put(kAuctionCentre, centre);
            // The order line carries a search code of its own, which is used in place of the
            // product's, even when blank.
            gatherer.SetProduct(row, product, QString(), lines->GetFieldPadded(lf::kProductSearchCode), true);
            for (int i = 0; i < 4; ++i) {
                row.Put(kSortValue1 + i, values[std::size_t(i)]);
            }
            row.Put(kRegistrationCode, lines->GetFieldPadded(lf::kRegistrationCode));
            row.Put(kQuality, lines->GetFieldPadded(lf::kQuality));
            row.Put(kPackaging, lines->GetFieldPadded(lf::kPackaging));
            row.Put(kDecorum, lines->GetFieldPadded(lf::kDecorum));
            row.Put(kCultivation, crop);
            // Invoice orders add nothing to the clock quantity.
            gatherer.Add(row, lines->GetFieldNumber(lf::kTotalUnits), lines->GetFieldNumber(lf::kAmount), 0.0);
        }
    }
}

TOrderOverviewSources OlderOrderSources(const TRevenueTables &tables, const TStrList &selection)
{
    // Shared, because the two functions below keep the prepared selection alive after this
    // function returns. The tables behind it are plain pointers and still have to stay open.
    auto prepared = std::make_shared<TPrepared>(tables, selection);
    TOrderOverviewSources sources;
    // The overview number that is passed in is ignored: the lines in memory are already those of
    // this selection. A kind of more than one letter is never found.
    sources.selectionHasKind = [prepared](const QString &, const QString &kind) {
        return kind.size() == 1 && prepared->Restricts(char(kind.at(0).toLatin1()));
    };
    sources.selectionContains = [prepared](const QString &, const QString &kind, const QString &value) {
        return kind.size() == 1 && prepared->LineTest(char(kind.at(0).toLatin1()), value);
    };
    TDbfTb *consignments = tables.dayStatements;
    TDbfTb *buyers = tables.buyers;
    if (consignments == nullptr || buyers == nullptr) {
        // Without these tables only the two selection functions are filled in; dayStatementBuyers
        // stays unset.
        return sources;
    }
    sources.dayStatementBuyers = [consignments, buyers](const QString &letter, const QString &version,
                                                        const QString &centre, const QString &auctionYmd) {
        QList<TOverviewDayStatementBuyer> found;
        const QDate auctionDate = QDate::fromString(auctionYmd.trimmed(), u"yyyyMMdd"_s);
        const QString company = CompanyKey(*consignments, kDpCompany);
        const QString buyerCompany = CompanyKey(*buyers, kDbCompany);
        TIndexScope scope(*consignments, 7); // company, letter, sequence, date
        // The search uses company and letter only; sequence, centre and date are tested per
        // consignment, because each of them may be blank and then sets no restriction.
        const QString keys[2] = {company, PadRight(letter, std::uint16_t(consignments->FieldSize(kDpLetter)), u' ')};
        consignments->FindKeyFields(keys, TKeyFields{2, kDpCompany, kDpLetter});
        for (; !consignments->Eof() && consignments->GetFieldPadded(kDpCompany) == company &&
               consignments->GetFieldPadded(kDpLetter).trimmed() == letter.trimmed();
             consignments->Next()) {
            // Sequences are compared as numbers, so "01" and "1" are the same.
            if (!version.trimmed().isEmpty() &&
                TextToFloat(consignments->GetFieldPadded(kDpLetterSequence)) != TextToFloat(version)) {
                continue;
            }
            const QString lot = consignments->GetFieldPadded(kDpAuction) + consignments->GetFieldPadded(kDpLocationLetter);
            if (!centre.trimmed().isEmpty() && lot.trimmed().toUpper() != centre.trimmed().toUpper()) {
                continue;
            }
            const QDate sold = QDate::fromString(consignments->GetFieldPadded(kDpDate).trimmed(), u"yyyyMMdd"_s);
            // Keeps a delivery-note number that was used again at another time from being matched.
            // Exactly 60 days apart still counts, in either direction, and a date that cannot be
            // read skips the test.
            if (auctionDate.isValid() && sold.isValid() && std::abs(sold.daysTo(auctionDate)) > 60) {
                continue;
            }
            const QString number = consignments->GetFieldPadded(kDpNumber);
            TIndexScope buyerScope(*buyers, kDbByConsignment);
            const QString buyerKeys[2] = {buyerCompany,
                                          PadRight(number, std::uint16_t(buyers->FieldSize(kDbConsignment)), u' ')};
            buyers->FindKeyFields(buyerKeys, TKeyFields{2, kDbCompany, kDbConsignment});
            for (; !buyers->Eof() && buyers->GetFieldPadded(kDbCompany) == buyerCompany &&
                   buyers->GetFieldPadded(kDbConsignment).trimmed() == number.trimmed();
                 buyers->Next()) {
                // One entry per transaction: a buyer who bought twice from the consignment appears
                // twice, with separate amounts.
                TOverviewDayStatementBuyer buyer;
                buyer.buyer = buyers->GetFieldPadded(kDbBuyer);
                buyer.quantity = buyers->GetFieldNumber(kDbUnits) * buyers->GetFieldNumber(kDbPerUnit);
                buyer.amount = buyers->GetFieldNumber(kDbAmount);
                found << buyer;
            }
        }
        return found;
    };
    return sources;
}

// Gives the widths of the 22 work fields, with item i for field i + 1. They follow the tables the
// sales come from, so that codes fit without being cut. This has to keep pace with Add: its line
// key is built from these same widths.
std::vector<int> WorkFieldWidths(const TRevenueTables &t, bool fromDayStatements)
{
    // The fallback applies when the table is not there or has fewer fields than asked for.
    auto w = [](TDbfTb *table, int field, int fallback) {
        return table != nullptr && field <= table->FieldCount() ? table->FieldWidth(field) : fallback;
    };
    const int relation = w(t.relations, 1, 6);
    // The product field holds an internal code or a VBN code, depending on the selection, so it
    // gets the larger of the two widths.
    const int product = std::max(w(t.products, 1, 7), w(t.vbnProducts, 1, 6));
    const int sortValues = w(t.products, 8, 3) + w(t.products, 9, 3) + w(t.products, 10, 3) + w(t.products, 11, 3);
    std::vector<int> widths(22, 0);
    widths[0] = relation;
    if (fromDayStatements) {
        TDbfTb *d = t.dayStatements;
        // Field 2 holds the joined line key and needs room for its parts. With the fallback widths
        // this is 7 + 12 + 3 + 6 + 12 + 1 + 8 = 49, and the product width added below makes it 56.
        // A part added to the key in Add has to be added here too, in both branches, or keys are
        // cut and different sales fall together.
        widths[1] = w(d, 25, 7) + w(d, 36, 12) + w(d, 21, 3) + w(d, 17, 6) + sortValues + w(t.orderLines, 53, 1) +
                    w(t.orderLines, 67, 8);
        widths[2] = w(d, 12, 8);
        widths[3] = w(d, 50, 3);
        widths[4] = w(d, 6, 6) + w(d, 20, 1);
        widths[12] = w(d, 36, 12);
        widths[13] = w(d, 21, 3);
        widths[14] = w(d, 17, 6);
        widths[16] = w(d, 11, 10);
        widths[17] = w(d, 15, 12);
    } else {
        TDbfTb *l = t.orderLines;
        widths[1] = w(l, 6, 7) + w(l, 14, 4) + w(l, 36, 2) + w(l, 10, 4) + w(l, 53, 1) + w(l, 67, 8) + sortValues;
        widths[2] = w(t.orders, 20, 8);
        widths[3] = w(t.orders, 14, 3);
        widths[4] = w(t.orders, 13, 7);
        widths[12] = w(l, 14, 4);
        widths[13] = w(l, 36, 2);
        widths[14] = w(l, 10, 4);
        widths[16] = w(l, 13, 10);
        widths[17] = w(l, 16, 12);
    }
    // The line key holds the product code at the width of field 8.
    widths[1] += product;
    widths[5] = w(t.relations, 2, 10);
    widths[6] = w(t.products, 31, 10);
    widths[7] = product;
    for (int i = 0; i < 4; ++i) {
        widths[std::size_t(8 + i)] = w(t.products, 8 + i, 3);
    }
    widths[15] = w(t.orderLines, 53, 1);
    // Add writes the clock quantity at a width of 9 by number, so the 9 here and the one there
    // have to stay equal.
    widths[18] = 10;
    widths[19] = 10;
    widths[20] = 9;
    widths[21] = w(t.orderLines, 67, 8);
    for (int &width : widths) {
        // The merge mark is two characters long and has to fit in the fields it is put in.
        width = std::max(width, 2);
    }
    return widths;
}

// ---- the run --------------------------------------------------------------

TRevenueOverviewRun::TRevenueOverviewRun(const TRevenueTables &tables, QStringList selection, TRevenueSources sources,
                                         TRevenueRunHooks hooks)
    : m_tables(tables), m_selection(std::move(selection)), m_sources(sources), m_hooks(std::move(hooks))
{
    // Short lists are filled up with empty texts until the last field number is a valid index. The
    // other methods index the list directly and rely on this.
    while (m_selection.size() <= sf::kFieldCount) {
        m_selection << QString();
    }
}

TRevenueOverviewRun::~TRevenueOverviewRun() = default;

// Any period but 0 means the comparison period. The result is null before Collect has made the
// file, and for the comparison period also when the layout has only one. The run keeps ownership.
TDbfTb *TRevenueOverviewRun::WorkFile(int period) const { return m_work[period == 0 ? 0 : 1].get(); }

void TRevenueOverviewRun::Gather(TDbfTb &work, TRevenueLists &lists)
{
    // Made anew at each call from the current selection. Collect relies on this when it exchanges
    // the dates for the comparison period.
    const TStrList selection(m_selection);
    auto busy = [&](const QString &text) {
        if (m_hooks.busyText) {
            m_hooks.busyText(text);
        }
        if (m_hooks.step) {
            m_hooks.step();
        }
    };
    busy(u"Ophalen gegevens uit het archief"_s);
    BuildRevenueOverview(m_hooks.step, m_tables, selection, work, lists);
    // Current sources read the day statements and the invoice orders separately; otherwise the
    // orders are compiled in one pass. In both cases the results go into the same work table and
    // lists as the archive's, so equal keys are totalled across the sources.
    if (m_sources == TRevenueSources::Current) {
        busy(u"Ophalen gegevens uit de dagafschriften"_s);
        CollectDayStatementRevenue(m_hooks.step, m_tables, selection, work, lists);
        busy(u"Ophalen gegevens uit de orders - facturen"_s);
        CollectOrderRevenue(m_hooks.step, m_tables, selection, work, lists);
    } else {
        busy(u"Ophalen gegevens uit de orders"_s);
        TOrderOverviewTables orderTables;
        orderTables.orders = m_tables.orders;
        orderTables.lines = m_tables.orderLines;
        orderTables.relations = m_tables.relations;
        orderTables.vbnProducts = m_tables.vbnProducts;
        orderTables.products = m_tables.products;
        orderTables.sorts = m_tables.orderSorts;
        // The selection lines and the day statements of this run, unless
        // the caller hands in sources of its own.
        TOrderOverviewSources sources =
            m_hooks.compiler.selectionHasKind ? m_hooks.compiler : OlderOrderSources(m_tables, selection);
        // Sources without a step of their own use that of the run, so that progress goes on during
        // the compilation.
        if (!sources.step) {
            sources.step = m_hooks.step;
        }
        CompileOrderOverview(orderTables, work, selection, lists, sources);
    }
}

bool TRevenueOverviewRun::Collect()
{
    namespace s = selection_fields;
    // The weeks of this layout are groups by date already, so ordering the lines by date would
    // tell nothing within a group. With "ALF" the lines follow the description, while the weeks
    // keep their date order, as searchText gives no text for them. The value is padded to its
    // former length.
    if (m_selection[s::kLayout].left(3) == u"PW " && m_selection[s::kSortOrder].left(3) == u"DTM") {
        m_selection[s::kSortOrder] = PadRight(u"ALF"_s, std::uint16_t(m_selection[s::kSortOrder].size()), u' ');
    }
    if (m_hooks.busyText) {
        m_hooks.busyText(u"Voorbereiden overzicht"_s);
    }
    m_layout = LayoutInfo(m_selection[s::kLayout]);
    const QString sortOrder = m_selection[s::kSortOrder].left(3);
    m_detailField = DetailOrderField(sortOrder, m_layout.family);
    const bool kindV = m_selection[s::kProductKind].trimmed() == u"V";
    auto width = [](TDbfTb *t, int f, int fallback) { return t != nullptr ? t->FieldWidth(f) : fallback; };
    switch (m_layout.family) {
    case TLayoutFamily::Relation: m_groupWidth = width(m_tables.relations, 1, 6); break;
    case TLayoutFamily::Week: m_groupWidth = 8; break;
    case TLayoutFamily::Product:
    case TLayoutFamily::RegistrationCode:
        m_groupWidth = kindV ? width(m_tables.vbnProducts, 1, 6) : width(m_tables.products, 1, 7);
        break;
    case TLayoutFamily::None: m_groupWidth = 0; break;
    }

    std::vector<int> widths = WorkFieldWidths(m_tables, m_sources == TRevenueSources::Current);
    // The group field of the registration-code layouts is wider than a
    // product code: the group value is cut from the key over that width.
    if (m_layout.groupField != 0) {
        // Field n has its width at item n - 1. Both GroupOfKey and InGroup cut with this width, so
        // it has to equal the width in the work file.
        m_groupWidth = widths[std::size_t(m_layout.groupField - 1)];
    }
    // The first number in these key arrays is the count of fields that follow. Index 1 is the
    // five-field key by which Add finds its record.
    const std::array<int, 6> key1{5, 1, 2, 3, 4, 5};
    // Index 2 orders by group and then by the detail field, and is what Report walks. Without a
    // detail field it holds the group alone, so key2 starts with 1.
    std::array<int, 3> key2{2, m_layout.groupField, m_detailField};
    if (m_detailField == 0) {
        key2 = {1, m_layout.groupField, 0};
    }
    // Only the count and the fields it announces are passed on: three numbers with a detail field,
    // two without. A layout without a group field gets no second index at all.
    std::span<const int> group2(key2.data(), m_layout.groupField == 0 ? 0 : std::size_t(key2[0] + 1));
    if (!CreatePrintSortFile(m_workFiles[0][0], m_workFiles[0][1], widths, key1, group2, m_work[0], m_hooks.abort)) {
        return false;
    }
    if (m_layout.twoPeriods) {
        std::vector<int> second = widths;
        // The comparison file has one extra field of one character, in which Report marks the
        // records it has already shown beside a current line.
        second.push_back(1);
        if (!CreatePrintSortFile(m_workFiles[1][0], m_workFiles[1][1], second, key1, group2, m_work[1],
                                 m_hooks.abort)) {
            return false;
        }
    }

    Gather(*m_work[0], m_current);
    if (m_layout.twoPeriods) {
        const QString from = m_selection[s::kFrom];
        const QString to = m_selection[s::kTo];
        m_comparisonFrom = ComparisonDate(from);
        m_comparisonTo = ComparisonDate(to);
        // Gather reads the period from the selection, so the dates are exchanged for those of a
        // year earlier while the second file is filled.
        m_selection[s::kFrom] = m_comparisonFrom;
        m_selection[s::kTo] = m_comparisonTo;
        // Puts the original dates back when the block ends, also when Gather raises. Report prints
        // the period from the same selection and would otherwise show the comparison dates twice.
        struct TRestore {
            QStringList &list;
            QString from, to;
            ~TRestore()
            {
                list[s::kFrom] = from;
                list[s::kTo] = to;
            }
        } restore{m_selection, from, to};
        Gather(*m_work[1], m_previous);
    }

    auto sum = [](const TStrNumList &list) {
        double total = 0;
        for (int i = 0; i < list.Count(); ++i) {
            total += list.GetNumber(i);
        }
        return total;
    };
    // Summed from the product lists and not from the group lists, because Add fills the product
    // lists for each sale, whereas the group lists need a layout with a group field. Without a
    // second period the previous totals are 0.
    m_overallQuantity = sum(m_current.productQuantity);
    m_overallAmount = sum(m_current.productRevenue);
    m_overallClock = sum(m_current.productAuctionQuantity);
    m_overallPreviousQuantity = sum(m_previous.productQuantity);
    m_overallPreviousAmount = sum(m_previous.productRevenue);

    const TLayoutFamily family = m_layout.family;
    // The text that orders the groups under "ALF": the relation's search code or field 31 of the
    // product. Other layouts get an empty text and so fall back on the order of the group value.
    auto searchText = [this, family](const QString &g) -> QString {
        if (family == TLayoutFamily::Relation) {
            return m_tables.relations != nullptr
                       ? GetRelationSearchCode(m_tables.relations, Right(g, m_tables.relations->FieldSize(1))).trimmed()
                       : QString();
        }
        if (family == TLayoutFamily::Product) {
            return m_tables.products != nullptr
                       ? GetProductField31(m_tables.products, Right(g, m_tables.products->FieldSize(1))).trimmed()
                       : QString();
        }
        return QString();
    };
    m_keys.Clear();
    // The current period goes first, because a group present in both keeps the key added first.
    // The second call only adds groups that had sales in the comparison period alone, so that
    // these are shown too.
    AddGroupSortKeys(m_keys, m_current.groupSortValue, sortOrder, searchText, m_hooks.step);
    AddGroupSortKeys(m_keys, m_previous.groupSortValue, sortOrder, searchText, m_hooks.step);
    m_keys.Sort();
    return true;
}

bool TRevenueOverviewRun::InGroup(TDbfTb &work, const QString &group) const
{
    // Doubles as the end test of the walks by group, so the end of the table is checked before a
    // field is read. Both sides are brought to the same width and case.
    return !work.Eof() &&
           work.GetFieldPadded(m_layout.groupField).left(m_groupWidth).toUpper() ==
               PadRight(group, std::uint16_t(m_groupWidth), u' ').toUpper();
}

bool TRevenueOverviewRun::FindGroup(TDbfTb &work, const QString &group) const
{
    // Index 2 stays set after the call. The loops in Report depend on that, as Next has to follow
    // the order of group and detail field.
    work.SetIndexNr(2);
    // The empty detail value makes the search start at the beginning of the group.
    const QString keys[2] = {PadRight(group, std::uint16_t(work.FieldSize(m_layout.groupField)), u' '), QString()};
    if (m_detailField != 0) {
        work.FindKeyFields(keys, TKeyFields{2, std::uint16_t(m_layout.groupField), std::uint16_t(m_detailField)});
    } else {
        work.FindKeyFields(std::span<const QString>(keys).first(1), TKeyFields{1, std::uint16_t(m_layout.groupField)});
    }
    return InGroup(work, group);
}

QString TRevenueOverviewRun::RelationCode(const QString &relation, bool dashFallback) const
{
    TDbfTb *r = m_tables.relations;
    if (!SeekFirstKey(r, relation, true)) {
        // With dashFallback a relation that cannot be found shows as "-" and its number, so that a
        // detail line does not stay without a code. A blank relation gives an empty code in either
        // case.
        return dashFallback && !relation.trimmed().isEmpty() ? u"-"_s + relation : QString();
    }
    const QString centre = r->GetFieldPadded(17);
    // The last character of the centre is dropped to get the auction, the reverse of joining
    // auction and location letter. A single character is kept.
    const QString auction = centre.left(centre.size() > 1 ? centre.size() - 1 : centre.size());
    const QString number = r->GetFieldPadded(1);
    QString code = TrimLeftSpaces(GetRelationAdminNumber(r, number, auction, false));
    // The relations table was handed to another function, so the record is searched again before
    // its other fields are read.
    SeekFirstKey(r, relation, true);
    // The first filled value counts: the administration number for the auction, field 20, field 21
    // and at last the relation number itself, with a dash in front for detail lines.
    for (int field : {20, 21}) {
        if (code.trimmed().isEmpty()) {
            code = TrimLeftSpaces(r->GetFieldPadded(field)).trimmed();
        }
    }
    if (code.trimmed().isEmpty()) {
        code = dashFallback ? u"-"_s + r->GetFieldPadded(1) : TrimLeftSpaces(r->GetFieldPadded(1));
    }
    return code.trimmed().isEmpty() ? code : TrimRightSpaces(code);
}

void TRevenueOverviewRun::GroupNaming(const QString &group, QString &code, QString &name) const
{
    // Both texts start empty, so a group whose record cannot be found is shown without code and
    // name, unless its case below fills in something.
    code.clear();
    name.clear();
    const bool kindV = m_selection[selection_fields::kProductKind].trimmed() == u"V";
    switch (m_layout.family) {
    case TLayoutFamily::Relation:
        code = RelationCode(group, false);
        if (SeekFirstKey(m_tables.relations, group, true)) {
            name = m_tables.relations->GetFieldPadded(3).trimmed().toUpper();
        }
        break;
    case TLayoutFamily::Product: {
        TDbfTb *t = kindV ? m_tables.vbnProducts : m_tables.products;
        // A VBN product shows its own code from field 1; an internal product shows the VBN code it
        // carries in field 2.
        const int codeField = kindV ? 1 : 2;
        if (SeekFirstKey(t, group, true)) {
            code = t->GetFieldPadded(codeField).trimmed();
            name = t->GetFieldPadded(3).trimmed();
        }
        // This covers a product that is not found as well as one without a VBN code. With a code
        // width of 6 the code becomes "******".
        if (code.isEmpty()) {
            const int width = m_tables.vbnProducts != nullptr ? m_tables.vbnProducts->FieldSize(1) : 6;
            code = QString(width, u'*');
            name = u"Product zonder VBN code"_s;
        }
        break;
    }
    case TLayoutFamily::RegistrationCode:
        // Registration codes are stored as typed: left-aligned, or
        // right-aligned when they are numbers.
        if (m_tables.registrationCodes != nullptr &&
            (SeekFirstKey(m_tables.registrationCodes, group, false) ||
             SeekFirstKey(m_tables.registrationCodes, group, true))) {
            code = m_tables.registrationCodes->GetFieldPadded(1).trimmed();
            name = m_tables.registrationCodes->GetFieldPadded(3).trimmed();
        }
        break;
    // A week group is the date of its Monday and is named by year and week.
    case TLayoutFamily::Week: name = YearWeekText(group.trimmed()); break;
    case TLayoutFamily::None: break;
    }
}

void TRevenueOverviewRun::LineNaming(const TStrList &record, QString &code, QString &name) const
{
    code.clear();
    name.clear();
    // A detail line names what the group does not: the relation in product layouts, the product in
    // the others.
    if (m_layout.family == TLayoutFamily::Product) {
        const QString relation = record.Get(kBuyer);
        code = RelationCode(relation, true);
        if (SeekFirstKey(m_tables.relations, relation, true)) {
            name = m_tables.relations->GetFieldPadded(3).trimmed().toUpper();
        }
        return;
    }
    const bool kindV = m_selection[selection_fields::kProductKind].trimmed() == u"V";
    const QString product = record.Get(kProduct);
    TDbfTb *t = kindV ? m_tables.vbnProducts : m_tables.products;
    if (SeekFirstKey(t, product, true)) {
        code = t->GetFieldPadded(1).trimmed();
        name = t->GetFieldPadded(3).trimmed();
    }
    // Only VBN codes are replaced by asterisks; an internal product that cannot be found leaves
    // code and name empty.
    if (kindV && code.isEmpty()) {
        const int width = m_tables.vbnProducts != nullptr ? m_tables.vbnProducts->FieldSize(1) : 6;
        code = QString(width, u'*');
        name = u"Product zonder VBN code"_s;
    }
}

void TRevenueOverviewRun::LineFigures(TRevenueLine &line, const QString &group, bool standsForGroup) const
{
    // The previous quantity and amount have to be in the line before the call: Report fills them
    // from the comparison file, and the previous price and both changes are worked out from them
    // here.
    TRevenueFigures &f = line.figures;
    f.quantity = TextToFloat(line.record.Get(kQuantity));
    f.amount = TextToFloat(line.record.Get(kRevenue));
    f.clockQuantity = TextToFloat(line.record.Get(kAuctionQuantity));
    f.price = Divide(f.amount, f.quantity);
    f.previousPrice = Divide(f.previousAmount, f.previousQuantity);
    // The only line of a group takes the place of the group total. It therefore gets the figures
    // of one: the average price over the whole overview and its share of the overall revenue.
    // Other lines are compared with the average of their product and the revenue of their group;
    // 250 in a group of 1000 is 250 / 10 = 25 percent.
    if (standsForGroup) {
        f.averagePrice = Divide(m_overallAmount, m_overallQuantity);
        f.revenueShare = Divide(f.amount, m_overallAmount / 100.0);
    } else {
        // The lists hold the product code as the gatherers made it, without
        // the padding of the work field.
        const QString product = TrimRightSpaces(line.record.Get(kProduct));
        double productQuantity = m_current.productQuantity.NumberOf(product);
        const double productAmount = m_current.productRevenue.NumberOf(product);
        if (productQuantity == 0) {
            // Avoids a division by zero for a product with revenue but no quantity; its average
            // price is then the amount itself.
            productQuantity = 1;
        }
        f.averagePrice = Zero4(productAmount) ? 0.0 : productAmount / productQuantity;
        f.revenueShare = Divide(f.amount, m_current.groupRevenue.NumberOf(group) / 100.0);
    }
    f.clockShare = f.clockQuantity == 0 || f.quantity == 0 ? 0.0 : f.clockQuantity / (f.quantity / 100.0);
    f.quantityChange = ChangeText(f.previousQuantity, f.quantity);
    f.amountChange = ChangeText(f.previousAmount, f.amount);
}

void TRevenueOverviewRun::Report(TRevenueOverviewOutput &output)
{
    namespace s = selection_fields;
    // Needs a completed Collect: the keys, the overall totals and the work files come from there.
    // The calls to the output follow a fixed order: head, then per group a header, its lines and
    // an end, then a subtotal when groups were left out, and the grand total.
    const QString sortOrder = m_selection[s::kSortOrder].left(3);
    const int total = m_keys.Count();
    // A blank field shows all groups, otherwise the lower of the wish and the number present: 10
    // with 25 groups gives 10. A negative number is taken as 0.
    const int shownGroups =
        IsBlank(m_selection[s::kHeaderLines])
            ? total
            : std::min(total, int(std::max<std::int64_t>(0, RoundToInteger(TextToFloat(m_selection[s::kHeaderLines])))));
    // Blank means no maximum and is kept apart from 0, which means no detail lines.
    const bool limitBlank = IsBlank(m_selection[s::kDetailLines]);
    const int limit = int(RoundToInteger(TextToFloat(m_selection[s::kDetailLines])));
    const bool numbered = IsJ(m_selection[s::kNumberHeaders]);

    TRevenueHead head;
    head.from = m_selection[s::kFrom];
    head.to = m_selection[s::kTo];
    head.comparisonFrom = m_comparisonFrom;
    head.comparisonTo = m_comparisonTo;
    head.description = DescribeSelection(TStrList(m_selection), m_tables.selectionLines,
                                         m_sources == TRevenueSources::Current, m_hooks.now, m_hooks.abort);
    head.detailLimit = limit;
    head.detailLimitBlank = limitBlank;
    head.surface = m_hooks.surface;
    output.Head(head);

    TDbfTb *work = m_work[0].get();
    // Null in layouts with one period; the parts that deal with the comparison test for it.
    TDbfTb *previous = m_work[1].get();
    auto step = [this] {
        if (m_hooks.step) {
            m_hooks.step();
        }
    };

    // A first walk over the groups to be shown, only to add them up. The detail lines print their
    // share of these totals, so the totals have to be known before the first line goes out.
    double shownQuantity = 0, shownAmount = 0, shownClock = 0, shownPreviousQuantity = 0, shownPreviousAmount = 0;
    if (work != nullptr && m_layout.groupField != 0) {
        for (int i = 0; i < shownGroups && !Aborted(); ++i) {
            const QString group = GroupOfKey(m_keys.Key(i), sortOrder, m_groupWidth);
            for (FindGroup(*work, group); InGroup(*work, group); work->Next()) {
                shownQuantity += work->GetFieldNumber(kQuantity);
                shownAmount += work->GetFieldNumber(kRevenue);
                shownClock += work->GetFieldNumber(kAuctionQuantity);
            }
            step();
        }
    }
    auto percent = [](double part, double whole) {
        // Gives an empty text when there is no total to take a share of; otherwise the percentage
        // in 6 positions with 2 decimals.
        return Zero4(whole) ? QString() : FormatFixed(part / (whole / 100.0), 6, 2);
    };

    for (int i = 0; i < shownGroups && work != nullptr && m_layout.groupField != 0; ++i) {
        if (Aborted()) {
            break;
        }
        // 0 tells the output that the headers are not numbered.
        const int number = numbered ? i + 1 : 0;
        const QString group = GroupOfKey(m_keys.Key(i), sortOrder, m_groupWidth);
        QString groupCode, groupName;
        GroupNaming(group, groupCode, groupName);
        double gQuantity = 0, gAmount = 0, gClock = 0, gPreviousQuantity = 0, gPreviousAmount = 0;
        int counted = 0;
        if (limit != 0) {
            output.GroupHeader(number, groupCode, groupName);
        }
        bool first = true;
        for (FindGroup(*work, group); InGroup(*work, group) && !Aborted(); work->Next()) {
            TRevenueLine line;
            // The line is read into a list of its own before anything moves the table on.
            work->ReadRecordToList(line.record, kFieldCount);
            if (previous != nullptr) {
                // The lookup goes by the full key on index 1, while the walk through the group
                // further down sets index 2 on the same table. The index is therefore set again
                // for each line.
                previous->SetIndexNr(1);
                std::array<QString, kKeyFieldCount> keys;
                for (int f = 1; f <= kKeyFieldCount; ++f) {
                    // The values can be taken straight from the current record, because both work
                    // files have the same widths for these fields.
                    keys[std::size_t(f - 1)] = work->GetFieldPadded(f);
                }
                if (previous->FindKeyFields(keys, TKeyFields{5, 1, 2, 3, 4, 5}) && !previous->Eof()) {
                    line.figures.previousQuantity = previous->GetFieldNumber(kQuantity);
                    line.figures.previousAmount = previous->GetFieldNumber(kRevenue);
                    previous->EditWithRetry(kRetryMs);
                    // Marks the record as shown, so that the walk over the comparison period does
                    // not print it again as a line without current sales.
                    previous->SetFieldText(kMatchedField, u"A"_s);
                    previous->Post();
                }
            }
            // The group totals take in the lines beyond the maximum as well; only the printing is
            // limited.
            gQuantity += work->GetFieldNumber(kQuantity);
            gAmount += work->GetFieldNumber(kRevenue);
            gClock += work->GetFieldNumber(kAuctionQuantity);
            if (limitBlank || counted < limit) {
                bool alone = false;
                if (first) {
                    // Looks one record ahead to find out whether the group has a second line, and
                    // then goes back. Past the last record the way back is Last, otherwise Prior.
                    // This is done for the first line only and has to leave the table on the same
                    // record, or the loop would skip or repeat a line.
                    work->Next();
                    alone = !InGroup(*work, group);
                    if (work->Eof()) {
                        work->Last();
                    } else {
                        work->Prior();
                    }
                }
                LineNaming(line.record, line.code, line.name);
                LineFigures(line, group, alone);
                line.figures.shownQuantityShare = percent(line.figures.quantity, shownQuantity);
                line.figures.shownAmountShare = percent(line.figures.amount, shownAmount);
                output.DetailLine(line);
                ++counted;
            } else if (counted == limit && limit != 0) {
                // With a maximum of 2 and five lines, two are printed and the third leads here.
                // The count then goes to 3, so the message comes only once, and it also keeps
                // lines of the comparison period from being added after it.
                output.Continuation();
                ++counted;
            }
            first = false;
            step();
        }
        if (previous != nullptr) {
            for (FindGroup(*previous, group); InGroup(*previous, group) && !Aborted(); previous->Next()) {
                // The previous totals include records that were matched as well as those that were
                // not. Only unmatched ones are printed, as a line without current figures and with
                // a change of "-100", as long as the maximum allows.
                gPreviousQuantity += previous->GetFieldNumber(kQuantity);
                gPreviousAmount += previous->GetFieldNumber(kRevenue);
                shownPreviousQuantity += previous->GetFieldNumber(kQuantity);
                shownPreviousAmount += previous->GetFieldNumber(kRevenue);
                if ((limitBlank || counted < limit) && previous->GetFieldPadded(kMatchedField).trimmed() != u"A") {
                    TRevenueLine line;
                    previous->ReadRecordToList(line.record, kFieldCount);
                    LineNaming(line.record, line.code, line.name);
                    line.figures.previousQuantity = previous->GetFieldNumber(kQuantity);
                    line.figures.previousAmount = previous->GetFieldNumber(kRevenue);
                    line.figures.previousPrice =
                        Divide(line.figures.previousAmount, line.figures.previousQuantity);
                    line.figures.quantityChange = u"-100"_s;
                    line.figures.amountChange = u"-100"_s;
                    output.ComparisonOnlyLine(line);
                    ++counted;
                }
            }
            previous->SetIndexNr(1);
        }
        // A group with one printed line needs no total. The count tells the cases apart: with a
        // maximum of 1 and several lines the continuation has raised it to 2, so the total does
        // follow, and with a maximum of 0 it is 0 and the total is the only thing shown for the
        // group.
        if (counted == 1) {
            output.SingleLineGroupEnd();
        } else {
            TRevenueFigures g;
            g.quantity = gQuantity;
            g.amount = gAmount;
            g.clockQuantity = gClock;
            g.price = Divide(gAmount, gQuantity);
            g.averagePrice = Divide(m_overallAmount, m_overallQuantity);
            g.revenueShare = Divide(gAmount, m_overallAmount / 100.0);
            g.clockShare = gClock == 0 || gQuantity == 0 ? 0.0 : gClock / (gQuantity / 100.0);
            g.previousQuantity = gPreviousQuantity;
            g.previousAmount = gPreviousAmount;
            g.previousPrice = Divide(gPreviousAmount, gPreviousQuantity);
            g.quantityChange = ChangeText(gPreviousQuantity, gQuantity);
            g.amountChange = ChangeText(gPreviousAmount, gAmount);
            output.GroupTotal(number, groupCode, groupName, g, counted > 0);
        }
        step();
    }

    // Only when groups were left out does the total of the shown ones differ from the grand total.
    // It uses the previous totals added up during the walk above, so it has to come after it. An
    // abort ends the walk but not these closing calls.
    if (shownGroups < total) {
        TRevenueFigures f;
        f.quantity = shownQuantity;
        f.amount = shownAmount;
        f.clockQuantity = shownClock;
        f.price = Divide(shownAmount, shownQuantity);
        f.revenueShare = Divide(shownAmount, m_overallAmount / 100.0);
        f.clockShare = shownClock == 0 || shownQuantity == 0 ? 0.0 : shownClock / (shownQuantity / 100.0);
        f.previousQuantity = shownPreviousQuantity;
        f.previousAmount = shownPreviousAmount;
        f.previousPrice = Divide(shownPreviousAmount, shownPreviousQuantity);
        f.quantityChange = ChangeText(shownPreviousQuantity, shownQuantity);
        f.amountChange = ChangeText(shownPreviousAmount, shownAmount);
        output.Subtotal(f);
    }
    // The grand total covers the whole selection, also the groups that are not shown, hence the
    // fixed share of 100. Revenue per unit of surface is 0 when no surface was given.
    TRevenueFigures f;
    f.quantity = m_overallQuantity;
    f.amount = m_overallAmount;
    f.clockQuantity = m_overallClock;
    f.price = Divide(m_overallAmount, m_overallQuantity);
    f.revenueShare = 100;
    f.clockShare = m_overallClock == 0 || m_overallQuantity == 0 ? 0.0 : m_overallClock / (m_overallQuantity / 100.0);
    f.previousQuantity = m_overallPreviousQuantity;
    f.previousAmount = m_overallPreviousAmount;
    f.previousPrice = Divide(m_overallPreviousAmount, m_overallPreviousQuantity);
    f.quantityChange = ChangeText(m_overallPreviousQuantity, m_overallQuantity);
    f.amountChange = ChangeText(m_overallPreviousAmount, m_overallAmount);
    output.GrandTotal(f, m_hooks.surface, Zero4(m_hooks.surface) ? 0.0 : m_overallAmount / m_hooks.surface);
}

// ---- the crop-code conversion ---------------------------------------------

bool ClearOverviewCropCodes(QObject *owner)
{
    // Empties the crop count in the stored overview selections. Returns false when the table
    // cannot be opened or when one or more records could not be changed; the reason goes to the
    // log, if there is one.
    table_use::TTableUse use(owner, nullptr, TableIdOVERZK);
    if (!use) {
        if (TheMessageLogger) {
            TheMessageLogger->AddMessage(u"Selectievenster overzichten teeltcode: OVERZK kan niet worden geopend."_s);
        }
        return false;
    }
    TDbfTb &table = *use.Table();
    table.SetIndexNr(0);
    const qint64 count = qint64(table.Engine().RecordCount());
    TProgressScope progress(u"Selectievenster overzichten teeltcode"_s, count);
    bool allDone = true;
    qint64 position = 0;
    for (table.First(); !table.Eof(); table.Next()) {
        try {
            // Records that are blank already are not edited, so a second run after a partial
            // failure only touches what is left.
            if (!IsBlank(table.GetFieldPadded(sf::kCropCount))) {
                table.EditWithRetry(kRetryMs);
                table.SetFieldText(sf::kCropCount, QString());
                table.Post();
            }
        } catch (const std::exception &error) {
            // One selection that cannot be changed must not hide the others,
            // nor pass for done: it is logged and the step fails.
            table.Cancel();
            allDone = false;
            if (TheMessageLogger) {
                TheMessageLogger->AddMessage(u"Selectievenster overzichten teeltcode: overzicht %1 niet aangepast: %2"_s
                                                 .arg(table.GetFieldPadded(1).trimmed(),
                                                      QString::fromUtf8(error.what())));
            }
        }
        progress.Step(++position, count);
    }
    return allDone;
}

void RegisterRevenueOverviewConversions(TVersionConversionRegistry &registry)
{
    // Makes a repeated call harmless: the step is registered once.
    if (registry.Contains(u"ClearOverviewCropCodes"_s)) {
        return;
    }
    TVersionConversion step;
    step.name = u"ClearOverviewCropCodes"_s;
    step.version = u"7.1.1.11"_s;
    // The step runs without an owner object, and its result tells the registry whether the
    // conversion succeeded.
    step.run = [] { return ClearOverviewCropCodes(nullptr); };
    registry.Register(std::move(step));
}

} // namespace revenue_overview
