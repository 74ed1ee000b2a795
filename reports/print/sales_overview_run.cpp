/*
 * Gathers sales from day statements, orders and the archive into one work table, adding up sales
 * that share a key, and then reads that table in key order to send groups, lines and totals to an
 * output object. The call order is constructor, CreateSortTable, Collect, Walk; without a work
 * table the last two return at once. Every source turns its records into a TSale and hands it to
 * Merge, which alone writes the work table. The member (relation, product, VBN product or
 * registration code) decides the field layout and index, which KeyValues, Merge and Walk must all
 * follow. An abort is polled in each loop, so a stopped run ends early with what was gathered so
 * far.
 */
#include "reports/print/sales_overview_run.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "masters/registration_codes.h"
#include "masters/relation.h"
#include "products/product.h"
#include "reports/analysis/sales_archive.h"

#include <QDate>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// DAGPTY: consignment, auction centre and its location letter, date,
// product, sort values 1 to 4, registration code, company, sales method.
constexpr int kDpConsignment = 1;
constexpr int kDpAuction = 6;
constexpr int kDpDate = 12;
constexpr int kDpLocation = 20;
constexpr int kDpProduct = 25;
// First of four consecutive fields: the code reads 32 + n for n from 0 to 3, so the sort values
// are taken from 32 to 35.
constexpr int kDpSortValue1 = 32;
constexpr int kDpRegistrationCode = 36;
constexpr int kDpCompany = 43;
constexpr int kDpSalesMethod = 50;
// DAGBUY: consignment, buyer, amount, units, pieces per unit, company.
constexpr int kDbConsignment = 1;
constexpr int kDbBuyer = 3;
constexpr int kDbAmount = 5;
constexpr int kDbUnits = 8;
constexpr int kDbPiecesPerUnit = 9;
constexpr int kDbCompany = 12;
// ORDER.
constexpr int kSalesOverviewRunOrCompany = 1;
constexpr int kSalesOverviewRunOrNumber = 2;
constexpr int kSalesOverviewRunOrBuyer = 4;
constexpr int kOrDeliveryLocation = 11;
constexpr int kOrAuction = 13;
constexpr int kOrSalesMethod = 14;
// Answer 66 chooses between this date and the second one. The chosen field sets the period test,
// the index to walk and the date stored with the sale.
constexpr int kOrFirstDate = 21;
constexpr int kOrSecondDate = 22;
constexpr int kOrBuyerSearchCode = 42;
constexpr int kSalesOverviewRunOrTemplate = 68;
constexpr int kOrForecast = 81;
// ORDREG.
constexpr int kSalesOverviewRunOlOrderKey = 1;
constexpr int kOlLineNumber = 3;
constexpr int kOlProduct = 6;
constexpr int kOlProductSearchCode = 7;
constexpr int kOlQuantity = 13;
constexpr int kSalesOverviewRunOlRegistrationCode = 14;
constexpr int kOlAmount = 16;
constexpr int kSalesOverviewRunOlDeliver = 41;
// Read as 75 + n, so fields 75 to 78 supply the four sort values of an order line.
constexpr int kOlSortValue1 = 75;
// ARCHIEF beyond archive_fields.
constexpr int kArRegistrationCode = 12;
// Read as 13 + n, so fields 13 to 16 supply the four sort values of an archive record.
constexpr int kArSortValue1 = 13;
constexpr int kArSalesMethod = 20;

// Milliseconds, handed to EditWithRetry when Merge adds to a record that already exists.
constexpr int kRetryMs = 5000;

bool IsJ(const QString &text) { return text.trimmed().toUpper() == QLatin1String("J"); }
bool IsN(const QString &text) { return text.trimmed().toUpper() == QLatin1String("N"); }

// Pads on the right and cuts what is too long, so the result is exactly the given width. Padded
// field values are compared as whole texts, which only match when both sides have one width.
QString Fit(const QString &text, int width) { return text.leftJustified(width, QLatin1Char(' '), true); }
// Numbers are stored right-aligned, so "123" in width 6 becomes "   123". The trim comes first, so
// that a value from a wider field loses its leading spaces and not its last digits.
QString FitNumber(const QString &text, int width)
{
    return text.trimmed().rightJustified(width, QLatin1Char(' '), true);
}

// The fallback also applies when the table exists but has fewer fields than the number asked for.
int FieldSizeOr(TDbfTb *table, int field, int fallback)
{
    return table != nullptr && field <= table->FieldCount() ? table->FieldSize(field) : fallback;
}

// Selects the first index that starts with the fields; false when the table
// has none.
bool SelectIndex(TDbfTb *table, std::initializer_list<int> fields)
{
    // A result of zero or less means no such index. The table then keeps the index it had, so a
    // caller must not walk it after a false.
    const int number = IndexNumberWithLeadingFields(*table, fields);
    if (number <= 0) {
        return false;
    }
    table->SetIndexNr(number);
    return true;
}

QDate YmdDate(const QString &ymd) { return QDate::fromString(ymd.trimmed(), u"yyyyMMdd"_s); }

} // namespace

// One sale of any source, its key values before the member picks them.
struct TSalesOverviewRun::TSale {
    // Holds plain values in whatever width the source had; KeyValues and Merge bring them to the
    // widths of the work table. The date is yyyyMMdd text, so comparing two dates as text gives
    // their order in time.
    QString relation;
    QString relationSearch;
    QString product;
    QString productSearch;
    QString vbn;
    QString ymd;
    QString salesMethod;
    QString auction;
    QString registrationCode;
    double quantity = 0;
    double amount = 0;
};

// The member's sort table: field widths, the fields of its index (in index
// order) and where the date, the figures and the period lie.
struct TSalesOverviewRun::TLayout {
    std::vector<int> widths;
    // The first number is the count and the field numbers follow: { 8, 1, 2, ... 8 } stands for
    // eight fields, 1 to 8. Change the count together with the list.
    TKeyFields keyFields;
    std::vector<int> indexGroups;
    // The four defaults fit the layouts that open with a search code and a number. The VBN layout
    // opens with one field instead of two, so there each of them moves down by one.
    int periodField = 3;
    int dateField = 9;
    int quantityField = 10;
    int amountField = 11;
    // The fields that hold the relation number and the product number of a
    // line (0 when the member has none).
    int relationField = 0;
    // Stays 0 for the VBN member, whose records hold no product number.
    int productField = 0;
    // These widths are only starting values; CreateSortTable replaces them with the field sizes of
    // the tables, falling back on the same numbers.
    int relationWidth = 6;
    int relationSearchWidth = 10;
    int productWidth = 8;
    int productSearchWidth = 10;
    int vbnWidth = 6;
    int methodWidth = 3;
    int auctionWidth = 7;
    int blankWidth = 4;
    int registrationWidth = 4;
};

TSalesOverviewRun::TSalesOverviewRun(TSalesOverviewRunArgs args)
    : m_args(std::move(args))
    , m_layout(std::make_unique<TLayout>())
{
    // Brought to three places because it is compared with padded company fields and used as the
    // first part of the search keys.
    m_company = Fit(CurrentCompanyNumber, 3);
    m_from = DateTextToYmd(Answer(12));
    m_to = DateTextToYmd(Answer(13));
    // The split decides how sales are put together per period within a line (day by default). It
    // is separate from answer 18, which decides where Walk prints subtotals.
    m_split = Answer(71).toUpper();
    if (m_split.isEmpty()) {
        m_split = u"D"_s;
    }
    const bool relationMember = m_args.member == TSalesOverviewMember::Relation;
    // A column that names the group itself cannot be switched off: the relation overview always
    // shows the relation and the others always show the product setting as on. Only the opposite
    // column listens to its answer, and only an "N" hides it.
    m_showProduct = !relationMember || !IsN(Answer(67));
    m_showRelation = relationMember || !IsN(Answer(73));
    m_showMethod = !IsN(Answer(68));
    m_showAuction = !IsN(Answer(69));
    // Figures per square metre exist only for the registration code member, because the surface is
    // looked up by registration code.
    m_perM2 = m_args.member == TSalesOverviewMember::RegistrationCode && IsJ(Answer(81));
    if (m_args.member == TSalesOverviewMember::RegistrationCode) {
        m_registrationCode = Answer(75).trimmed().toUpper();
    }
    for (int n = 0; n < 4; ++n) {
        // The bounds lie in pairs: 129 and 130 for the first sort value, up to 135 and 136 for the
        // fourth. One filled bound is enough to switch the test on.
        m_sortRangeOn[n] = !Answer(129 + 2 * n).trimmed().isEmpty() || !Answer(130 + 2 * n).trimmed().isEmpty();
    }

    // The selections are read once: each sale is then tested without a
    // search, and the walks over selected keys go in the order chosen.
    auto readSelection = [](TRcSlTb *selection, QSet<QString> &keys, QStringList &order) {
        if (selection == nullptr || !selection->Active()) {
            return;
        }
        TIndexScope scope(*selection, 2);
        // The search starts from a key of empty parts, at least one, to reach the first selected
        // record.
        std::vector<QString> key(std::size_t(std::max(1, KeyPartCount(selection->OwnKey()))));
        bool more = selection->FirstSelection(key);
        while (more) {
            const QString value = selection->GetFieldText(1).trimmed().toUpper();
            // The set answers whether a key is selected, the list keeps the order of first
            // appearance. A duplicate must stay out of the list, since the walks over chosen keys
            // would otherwise read and add the same sales twice.
            if (!keys.contains(value)) {
                keys.insert(value);
                order << value;
            }
            selection->Next();
            // A blank first field ends the selection as well as the end of the table does.
            more = !selection->Eof() && !IsBlank(selection->GetFieldText(1));
        }
    };
    readSelection(m_args.relationSelection, m_selectedRelations, m_relationOrder);
    readSelection(m_args.productSelection, m_selectedProducts, m_productOrder);
}

TSalesOverviewRun::~TSalesOverviewRun() = default;

// A field without an answer gives an empty text, so callers can treat "not given" and "left blank"
// alike.
QString TSalesOverviewRun::Answer(int field) const { return m_args.answers.value(field); }

// The callback is optional; without one the run never counts as aborted.
bool TSalesOverviewRun::Aborted() const { return m_args.aborted && m_args.aborted(); }

void TSalesOverviewRun::Step()
{
    if (m_args.step) {
        m_args.step();
    }
}

// Takes the widths from the master and order tables, lays out the fields for the member and
// creates the table with one index over its key fields. The result is true only when m_sort is
// really there.
bool TSalesOverviewRun::CreateSortTable()
{
    TDbList &tables = *m_args.tables;
    TLayout &l = *m_layout;
    TDbfTb *relations = tables.GetTable(TableIdRELATIE);
    TDbfTb *orders = tables.GetTable(TableIdORDER);
    TDbfTb *lines = tables.GetTable(TableIdORDREG);
    l.relationWidth = FieldSizeOr(relations, 1, 6);
    l.relationSearchWidth = FieldSizeOr(relations, 2, 10);
    l.productWidth = FieldSizeOr(lines, kOlProduct, 8);
    l.productSearchWidth = FieldSizeOr(lines, kOlProductSearchCode, 10);
    l.vbnWidth = FieldSizeOr(tables.GetTable(TableIdVBNPROD), 1, 6);
    l.methodWidth = FieldSizeOr(orders, kOrSalesMethod, 3);
    l.auctionWidth = FieldSizeOr(orders, kOrAuction, 7);
    l.blankWidth = FieldSizeOr(orders, kOrDeliveryLocation, 4);
    l.registrationWidth = FieldSizeOr(lines, kSalesOverviewRunOlRegistrationCode, 4);
    // A day is written in 10 places; a week or a month takes 7, as in "2024-03".
    const int periodWidth = m_split == QLatin1String("D") ? 10 : 7;

    switch (m_args.member) {
    case TSalesOverviewMember::Relation:
        // Fields 1 to 8 form the key: search code, number, period, the other party's search code
        // and number, method, auction and a blank. Date, quantity and amount follow in 9 to 11.
        // KeyValues returns its texts in this same order, so a change here needs the same change
        // there.
        l.widths = { l.relationSearchWidth, l.relationWidth, periodWidth, l.productSearchWidth, l.productWidth,
            l.methodWidth, l.auctionWidth, l.blankWidth, 8, 10, 12 };
        l.keyFields = { 8, 1, 2, 3, 4, 5, 6, 7, 8 };
        l.relationField = 2;
        l.productField = 5;
        break;
    case TSalesOverviewMember::Product:
        l.widths = { l.productSearchWidth, l.productWidth, periodWidth, l.relationSearchWidth, l.relationWidth,
            l.methodWidth, l.auctionWidth, l.blankWidth, 8, 10, 12 };
        l.keyFields = { 8, 1, 2, 3, 4, 5, 6, 7, 8 };
        l.relationField = 5;
        l.productField = 2;
        break;
    case TSalesOverviewMember::VbnProduct:
        l.widths = { l.vbnWidth, periodWidth, l.relationSearchWidth, l.relationWidth, l.methodWidth, l.auctionWidth,
            l.blankWidth, 8, 10, 12 };
        // One field fewer in front than the other layouts, so the key has seven fields and date,
        // quantity and amount lie in 8, 9 and 10.
        l.keyFields = { 7, 1, 2, 3, 4, 5, 6, 7 };
        l.periodField = 2;
        l.dateField = 8;
        l.quantityField = 9;
        l.amountField = 10;
        l.relationField = 4;
        break;
    case TSalesOverviewMember::RegistrationCode:
        l.widths = { l.productSearchWidth, l.productWidth, periodWidth, l.relationSearchWidth, l.relationWidth,
            l.methodWidth, l.auctionWidth, l.blankWidth, 8, 10, 12, 10, 12, l.registrationWidth };
        // The registration code is the last field of the record but the first of the index, so all
        // products of one code come together. Fields 12 and 13 hold quantity and amount per square
        // metre.
        l.keyFields = { 9, 14, 1, 2, 3, 4, 5, 6, 7, 8 };
        l.relationField = 5;
        l.productField = 2;
        break;
    }
    l.indexGroups.assign(l.keyFields.begin(), l.keyFields.end());
    QString path;
    QString tempFile;
    // The leading colons are needed: inside the class the bare name finds this member function and
    // not the global one.
    return ::CreateSortTable(path, tempFile, l.widths, m_sort, l.indexGroups) && m_sort != nullptr;
}

// ---- filters ----------------------------------------------------------------

bool TSalesOverviewRun::RelationSelected(const QString &relation) const
{
    // An empty set means no restriction, so every relation passes.
    return m_selectedRelations.isEmpty() || m_selectedRelations.contains(relation.trimmed().toUpper());
}

bool TSalesOverviewRun::ProductSelected(const QString &product, const QString &vbn) const
{
    if (m_selectedProducts.isEmpty()) {
        return true;
    }
    // For the VBN member the product selection holds VBN codes, so the VBN code of the sale is
    // looked up in it instead of the product number.
    const QString key = m_args.member == TSalesOverviewMember::VbnProduct ? vbn : product;
    return m_selectedProducts.contains(key.trimmed().toUpper());
}

bool TSalesOverviewRun::InSortRange(const QString &value, const QString &from, const QString &to)
{
    const QString v = value.trimmed().toUpper();
    const QString f = from.trimmed().toUpper();
    const QString t = to.trimmed().toUpper();
    // A sale without a sort value passes whatever the bounds are.
    if (v.isEmpty() || (f.isEmpty() && t.isEmpty())) {
        return true;
    }
    // The question window pads a number to the left with zeros, the tables
    // hold it in widths of their own ("040", "   0000040"): compare in one
    // width, zeros to the left.
    const qsizetype width = std::max({ v.size(), f.size(), t.size() });
    // Comparing as text works only at equal length. With value "40" and lower bound "0000040" the
    // width is 7 and both become "0000040", so the value is within the bound; unpadded, "40" would
    // sort after every text that starts with a zero.
    auto norm = [width](const QString &text) { return text.rightJustified(width, QLatin1Char('0')); };
    if (!f.isEmpty() && norm(v) < norm(f)) {
        return false;
    }
    // A blank upper bound is open, as in the revenue overview: the sales
    // above the lower bound pass.
    return t.isEmpty() || norm(v) <= norm(t);
}

bool TSalesOverviewRun::SortValuesPass(const QString values[4]) const
{
    for (int n = 0; n < 4; ++n) {
        // A sale must pass every range that is switched on; ranges without bounds are skipped by
        // the flag set in the constructor.
        if (m_sortRangeOn[n] && !InSortRange(values[n], Answer(129 + 2 * n), Answer(130 + 2 * n))) {
            return false;
        }
    }
    return true;
}

// ---- lookups ------------------------------------------------------------------

// The lookups take a number in the stored form of the master table, which
// the sources hold in widths of their own (ORDREG 6 has one more place).
QString TSalesOverviewRun::ProductKey(const QString &product) const
{
    return FitNumber(product, FieldSizeOr(m_args.tables->GetTable(TableIdPROD), 1, 7));
}

QString TSalesOverviewRun::RelationKey(const QString &relation) const
{
    return FitNumber(relation, FieldSizeOr(m_args.tables->GetTable(TableIdRELATIE), 1, 6));
}

QString TSalesOverviewRun::ProductSearchCode(const QString &product) const
{
    // A blank number gives an empty text without a search in the master table.
    return IsBlank(product) ? QString() : GetProductField31(m_args.tables->GetTable(TableIdPROD), ProductKey(product));
}

QString TSalesOverviewRun::ProductVbnCode(const QString &product) const
{
    return IsBlank(product) ? QString() : GetProductVbnCode(m_args.tables->GetTable(TableIdPROD), ProductKey(product));
}

QString TSalesOverviewRun::RelationSearchCode(const QString &relation) const
{
    return IsBlank(relation) ? QString()
                             : GetRelationSearchCode(m_args.tables->GetTable(TableIdRELATIE), RelationKey(relation));
}

// ---- gathering ----------------------------------------------------------------

void TSalesOverviewRun::Collect()
{
    if (!m_sort) {
        return;
    }
    m_sort->SetIndexNr(1);
    // Day statements are read only without package35. In that same case the orders and the archive
    // are limited to sales method "FAC".
    if (!m_args.package35) {
        CollectDayStatements();
    }
    CollectOrders();
    CollectArchive();
}

// Walks the consignments of the company by date and, for each one that passes the filters, its
// buyers. The consignment supplies product, date, method and auction; each buyer record supplies
// relation, quantity and amount and becomes one sale.
void TSalesOverviewRun::CollectDayStatements()
{
    TDbfTb *consignments = m_args.tables->GetTable(TableIdDAGPTY);
    TDbfTb *buyers = m_args.tables->GetTable(TableIdDAGBUY);
    // Both indexes are needed before anything is read, because the loops stop at the first record
    // of another key and would miss records in any other order.
    if (consignments == nullptr || buyers == nullptr || !SelectIndex(consignments, { kDpCompany, kDpDate })
        || !SelectIndex(buyers, { kDbCompany, kDbConsignment })) {
        return;
    }
    {
        const QString key[2] = { m_company, m_from };
        // The result is not tested, since there need not be a consignment on the first day itself.
        // The conditions of the loop and the test against m_from decide which records count.
        consignments->FindKeyFields(key, TKeyFields { 2, kDpCompany, kDpDate });
    }
    // The company field of DAGBUY has a width of its own, so the company is fitted to it for both
    // the search and the comparison.
    const QString buyerCompany = Fit(m_company, buyers->FieldSize(kDbCompany));
    while (!Aborted() && !consignments->Eof() && consignments->GetFieldPadded(kDpCompany) == m_company
        && consignments->GetFieldText(kDpDate).trimmed() <= m_to) {
        const QString ymd = consignments->GetFieldText(kDpDate).trimmed();
        QString sortValues[4];
        for (int n = 0; n < 4; ++n) {
            sortValues[n] = consignments->GetFieldText(kDpSortValue1 + n);
        }
        const QString product = consignments->GetFieldText(kDpProduct).trimmed();
        const QString vbn = ProductVbnCode(product);
        const QString code = consignments->GetFieldText(kDpRegistrationCode).trimmed();
        if (ymd >= m_from && SortValuesPass(sortValues) && ProductSelected(product, vbn)
            && (m_registrationCode.isEmpty() || code.toUpper() == m_registrationCode)) {
            TSale sale;
            sale.product = product;
            sale.vbn = vbn;
            sale.productSearch = ProductSearchCode(product);
            sale.ymd = ymd;
            sale.salesMethod = consignments->GetFieldText(kDpSalesMethod);
            // The padded centre keeps the location letter in a fixed place behind it.
            sale.auction = consignments->GetFieldPadded(kDpAuction) + consignments->GetFieldPadded(kDpLocation);
            sale.registrationCode = code;
            const QString consignment = consignments->GetFieldPadded(kDpConsignment);
            const QString key[2] = { buyerCompany, consignment };
            buyers->FindKeyFields(key, TKeyFields { 2, kDbCompany, kDbConsignment });
            while (!Aborted() && !buyers->Eof() && buyers->GetFieldPadded(kDbCompany) == buyerCompany
                && buyers->GetFieldPadded(kDbConsignment) == consignment) {
                const QString buyer = buyers->GetFieldText(kDbBuyer).trimmed();
                if (RelationSelected(buyer)) {
                    // The same sale object serves all buyers of the consignment. Whatever differs
                    // per buyer must therefore be set again here before each Merge.
                    sale.relation = buyer;
                    sale.relationSearch = RelationSearchCode(buyer);
                    // Units times pieces per unit: 12 units of 50 pieces count as 600.
                    sale.quantity = TextToFloat(buyers->GetFieldText(kDbUnits))
                        * TextToFloat(buyers->GetFieldText(kDbPiecesPerUnit));
                    sale.amount = TextToFloat(buyers->GetFieldText(kDbAmount));
                    Merge(sale);
                }
                buyers->Next();
            }
        }
        consignments->Next();
        Step();
    }
}

void TSalesOverviewRun::CollectOrders()
{
    TDbfTb *orders = m_args.tables->GetTable(TableIdORDER);
    TDbfTb *lines = m_args.tables->GetTable(TableIdORDREG);
    if (orders == nullptr || lines == nullptr || !SelectIndex(lines, { kSalesOverviewRunOlOrderKey, kOlLineNumber })) {
        return;
    }
    const int dateField = Answer(66).trimmed().toUpper() == QLatin1String("A") ? kOrSecondDate : kOrFirstDate;
    const int buyerWidth = orders->FieldSize(kSalesOverviewRunOrBuyer);
    // Reads on from the current record for as long as company, relation (when given) and end date
    // fit. It may stop at the first date after m_to only because the chosen index runs by date
    // within those keys.
    auto readOrders = [&](const QString *relation) {
        while (!Aborted() && !orders->Eof() && orders->GetFieldPadded(kSalesOverviewRunOrCompany) == m_company
            && (relation == nullptr || orders->GetFieldPadded(kSalesOverviewRunOrBuyer) == *relation)
            && orders->GetFieldText(dateField).trimmed() <= m_to) {
            if (orders->GetFieldText(dateField).trimmed() >= m_from
                && RelationSelected(orders->GetFieldText(kSalesOverviewRunOrBuyer))) {
                AddOrderLines(orders, lines);
            }
            orders->Next();
            Step();
        }
    };
    // The relation overview goes through the chosen relations one by one
    // where an index by relation and date exists; otherwise (and for the
    // others) every order of the period is read and tested.
    if (m_args.member == TSalesOverviewMember::Relation && !m_relationOrder.isEmpty()
        && SelectIndex(orders, { kSalesOverviewRunOrCompany, kSalesOverviewRunOrBuyer, dateField })) {
        for (const QString &selected : std::as_const(m_relationOrder)) {
            if (Aborted()) {
                break;
            }
            // Aligned to the width of the buyer field, because readOrders compares it with the
            // padded field.
            const QString relation = FitNumber(selected, buyerWidth);
            const QString key[3] = { m_company, relation, m_from };
            // Each relation starts again at m_from; the index runs by date within one relation
            // only.
            orders->FindKeyFields(key, TKeyFields { 3, kSalesOverviewRunOrCompany, kSalesOverviewRunOrBuyer, std::uint16_t(dateField) });
            readOrders(&relation);
            Step();
        }
        return;
    }
    if (!SelectIndex(orders, { kSalesOverviewRunOrCompany, dateField })) {
        return;
    }
    const QString key[2] = { m_company, m_from };
    orders->FindKeyFields(key, TKeyFields { 2, kSalesOverviewRunOrCompany, std::uint16_t(dateField) });
    readOrders(nullptr);
}

// Turns the lines of the current order into sales. The order gives relation, date, method and
// auction for all its lines, and the filters on product, sort values and registration code are
// applied per line.
void TSalesOverviewRun::AddOrderLines(TDbfTb *orders, TDbfTb *lines)
{
    if (IsJ(orders->GetFieldText(kSalesOverviewRunOrTemplate)) || IsJ(orders->GetFieldText(kOrForecast))) {
        return;
    }
    const QString method = orders->GetFieldText(kOrSalesMethod);
    if (!m_args.package35 && method.trimmed().toUpper() != QLatin1String("FAC")) {
        return;
    }
    // Must be the same choice as in CollectOrders; otherwise the stored date would not be the one
    // tested against the period.
    const int dateField = Answer(66).trimmed().toUpper() == QLatin1String("A") ? kOrSecondDate : kOrFirstDate;
    TSale sale;
    sale.relation = orders->GetFieldText(kSalesOverviewRunOrBuyer).trimmed();
    // The relation overview sorts on this code before the number, so it is taken from the master
    // table. A differing code on an order would put one relation in two places and give it two
    // groups. The other members take the code the order holds.
    sale.relationSearch = m_args.member == TSalesOverviewMember::Relation ? RelationSearchCode(sale.relation)
                                                                          : orders->GetFieldText(kOrBuyerSearchCode);
    sale.ymd = orders->GetFieldText(dateField).trimmed();
    sale.salesMethod = method;
    sale.auction = orders->GetFieldText(kOrAuction);

    // ORDREG keeps company and order number together in one field, so both are joined at full
    // width and fitted to that field.
    const QString orderKey
        = Fit(orders->GetFieldPadded(kSalesOverviewRunOrCompany) + orders->GetFieldPadded(kSalesOverviewRunOrNumber), lines->FieldSize(kSalesOverviewRunOlOrderKey));
    const QString key[1] = { orderKey };
    lines->FindKeyFields(key, TKeyFields { 1, kSalesOverviewRunOlOrderKey });
    while (!Aborted() && !lines->Eof() && lines->GetFieldPadded(kSalesOverviewRunOlOrderKey) == orderKey) {
        QString sortValues[4];
        for (int n = 0; n < 4; ++n) {
            sortValues[n] = lines->GetFieldText(kOlSortValue1 + n);
        }
        const QString product = lines->GetFieldText(kOlProduct).trimmed();
        const QString vbn = ProductVbnCode(product);
        const QString code = lines->GetFieldText(kSalesOverviewRunOlRegistrationCode).trimmed();
        // Only lines marked "L" count; the other tests are the same selections the day statements
        // go through.
        if (SortValuesPass(sortValues) && lines->GetFieldText(kSalesOverviewRunOlDeliver).trimmed().toUpper() == QLatin1String("L")
            && ProductSelected(product, vbn)
            && (m_registrationCode.isEmpty() || code.toUpper() == m_registrationCode)) {
            sale.product = product;
            sale.vbn = vbn;
            // Here the roles are turned round: the line's own code will do below a relation, while
            // the overviews grouped by product take it from the master table, so that one product
            // stays in one place.
            sale.productSearch = m_args.member == TSalesOverviewMember::Relation
                ? lines->GetFieldText(kOlProductSearchCode)
                : ProductSearchCode(product);
            sale.registrationCode = code;
            sale.quantity = TextToFloat(lines->GetFieldText(kOlQuantity));
            sale.amount = TextToFloat(lines->GetFieldText(kOlAmount));
            Merge(sale);
        }
        lines->Next();
        Step();
    }
}

// Reads the archive key by key when keys were chosen and an index on company, key and date exists;
// otherwise it reads the whole period by date. AddArchiveRecord applies all selections again, so
// both ways count the same records.
void TSalesOverviewRun::CollectArchive()
{
    using namespace archive_fields;
    TDbfTb *archive = m_args.tables->GetTable(TableIdARCHIEF);
    if (archive == nullptr || Aborted()) {
        return;
    }
    const int dateField = Answer(66).trimmed().toUpper() == QLatin1String("A") ? kAuctionDate : kSupplyDate;
    // The keys the walk steps through, in the order they were chosen.
    int keyField = 0;
    QStringList keys;
    switch (m_args.member) {
    case TSalesOverviewMember::Relation:
        keyField = kBuyer;
        keys = m_relationOrder;
        break;
    case TSalesOverviewMember::Product:
        keyField = kProduct;
        keys = m_productOrder;
        break;
    case TSalesOverviewMember::VbnProduct:
        keyField = kVbnProduct;
        keys = m_productOrder;
        break;
    case TSalesOverviewMember::RegistrationCode:
        keyField = kArRegistrationCode;
        if (!m_registrationCode.isEmpty()) {
            keys << m_registrationCode;
        }
        break;
    }
    auto readRecords = [&](const QString *keyValue) {
        // The upper-case comparison goes with the key values, which are in upper case too.
        while (!Aborted() && !archive->Eof() && archive->GetFieldPadded(kCompany) == m_company
            && (keyValue == nullptr || archive->GetFieldPadded(keyField).toUpper() == *keyValue)
            && archive->GetFieldText(dateField).trimmed() <= m_to) {
            if (archive->GetFieldText(dateField).trimmed() >= m_from) {
                AddArchiveRecord(archive);
            }
            archive->Next();
            Step();
        }
    };
    if (!keys.isEmpty() && SelectIndex(archive, { kCompany, keyField, dateField })) {
        const int width = archive->FieldSize(keyField);
        const bool number = keyField != kArRegistrationCode;
        for (const QString &selected : std::as_const(keys)) {
            if (Aborted()) {
                break;
            }
            // Numbers are right-aligned in their field and a registration code is left-aligned, so
            // each needs its own way of padding to be found.
            const QString keyValue = number ? FitNumber(selected, width) : Fit(selected, width).toUpper();
            const QString key[3] = { m_company, keyValue, m_from };
            archive->FindKeyFields(key, TKeyFields { 3, kCompany, std::uint16_t(keyField), std::uint16_t(dateField) });
            readRecords(&keyValue);
            Step();
        }
        return;
    }
    if (!SelectIndex(archive, { kCompany, dateField })) {
        return;
    }
    const QString key[2] = { m_company, m_from };
    archive->FindKeyFields(key, TKeyFields { 2, kCompany, std::uint16_t(dateField) });
    readRecords(nullptr);
}

void TSalesOverviewRun::AddArchiveRecord(TDbfTb *archive)
{
    using namespace archive_fields;
    const QString method = archive->GetFieldText(kArSalesMethod);
    if (!m_args.package35 && method.trimmed().toUpper() != QLatin1String("FAC")) {
        return;
    }
    TSale sale;
    sale.relation = archive->GetFieldText(kBuyer).trimmed();
    sale.product = archive->GetFieldText(kProduct).trimmed();
    sale.vbn = archive->GetFieldText(kVbnProduct).trimmed();
    sale.registrationCode = archive->GetFieldText(kArRegistrationCode).trimmed();
    // The selections are tested before the search codes are looked up, which saves two searches in
    // master tables for a record that is dropped.
    if (!RelationSelected(sale.relation) || !ProductSelected(sale.product, sale.vbn)
        || (!m_registrationCode.isEmpty() && sale.registrationCode.toUpper() != m_registrationCode)) {
        return;
    }
    QString sortValues[4];
    for (int n = 0; n < 4; ++n) {
        sortValues[n] = archive->GetFieldText(kArSortValue1 + n);
    }
    if (!SortValuesPass(sortValues)) {
        return;
    }
    // The same choice of date as in CollectArchive, so the stored date is the one the period was
    // tested on.
    const int dateField = Answer(66).trimmed().toUpper() == QLatin1String("A") ? kAuctionDate : kSupplyDate;
    sale.relationSearch = RelationSearchCode(sale.relation);
    sale.productSearch = ProductSearchCode(sale.product);
    sale.ymd = archive->GetFieldText(dateField).trimmed();
    sale.salesMethod = method;
    sale.auction = archive->GetFieldText(kAuctionCentre);
    sale.quantity = TextToFloat(archive->GetFieldText(kQuantity));
    sale.amount = TextToFloat(archive->GetFieldText(kAmount));
    Merge(sale);
}

// ---- the merge ----------------------------------------------------------------

std::vector<QString> TSalesOverviewRun::KeyValues(const TSale &sale) const
{
    const TLayout &l = *m_layout;
    const QString period = PeriodText(sale.ymd, m_split);
    const QString relationSearch = m_showRelation ? Fit(sale.relationSearch, l.relationSearchWidth)
                                                  : QString(l.relationSearchWidth, QLatin1Char(' '));
    const QString relation
        = m_showRelation ? FitNumber(sale.relation, l.relationWidth) : QString(l.relationWidth, QLatin1Char(' '));
    const QString productSearch = m_showProduct ? Fit(sale.productSearch, l.productSearchWidth)
                                                : QString(l.productSearchWidth, QLatin1Char(' '));
    const QString product
        = m_showProduct ? FitNumber(sale.product, l.productWidth) : QString(l.productWidth, QLatin1Char(' '));
    const QString method = Fit(m_showMethod ? sale.salesMethod : QString(), l.methodWidth);
    const QString auction = Fit(m_showAuction ? sale.auction : QString(), l.auctionWidth);
    const QString blank(l.blankWidth, QLatin1Char(' '));
    switch (m_args.member) {
    case TSalesOverviewMember::Relation:
        return { relationSearch, relation, period, productSearch, product, method, auction, blank };
    case TSalesOverviewMember::Product:
    case TSalesOverviewMember::RegistrationCode:
        return { productSearch, product, period, relationSearch, relation, method, auction, blank };
    case TSalesOverviewMember::VbnProduct:
        return { FitNumber(sale.vbn, l.vbnWidth), period, relationSearch, relation, method, auction, blank };
    }
    return {};
}

bool TSalesOverviewRun::SurfaceOf(const TSale &sale, double &surface)
{
    surface = 0;
    // Returns true with surface 0 when no figures per square metre are wanted or the sale has no
    // code. False is kept for a code without a surface on that date: the user is told, the abort
    // is requested and the sale is not stored.
    if (!m_perM2 || sale.registrationCode.isEmpty()) {
        return true;
    }
    surface = GetRegistrationCodeSurface(m_args.tables->GetTable(TableIdRGCO), sale.registrationCode, sale.ymd);
    if (SameValue4(surface, 0)) {
        ShowGlyphMessage(3, u"Afdrukken onderbroken"_s,
            QStringList { u"Voor registratiecode "_s + TrimLeftSpaces(sale.registrationCode) + u" met datum "_s
                    + YmdToDateText(sale.ymd, 8) + u" is geen oppervlakte opgegeven."_s,
                u"U kunt dit in het stambestand registratiecodes opgeven."_s },
            20);
        if (m_args.abort) {
            m_args.abort();
        }
        return false;
    }
    return true;
}

void TSalesOverviewRun::Merge(const TSale &sale)
{
    const TLayout &l = *m_layout;
    const bool registration = m_args.member == TSalesOverviewMember::RegistrationCode;
    double surface = 0;
    if (registration && !SurfaceOf(sale, surface)) {
        return;
    }
    // A sale without a surface (no registration code) adds nothing per
    // square metre.
    const double quantityPerM2 = surface > 0 || surface < 0 ? sale.quantity / surface : 0;
    const double amountPerM2 = surface > 0 || surface < 0 ? sale.amount / surface : 0;
    std::vector<QString> key = KeyValues(sale);
    const QString code = Fit(sale.registrationCode, l.registrationWidth);
    std::vector<QString> search;
    if (registration) {
        // The index of this member starts with field 14, so the code goes in front of the other
        // key texts. It has to stand in the same order as keyFields.
        search.push_back(code.toUpper());
    }
    for (const QString &value : key) {
        // The search is done in upper case, while the record keeps the text as the first sale had
        // it.
        search.push_back(value.toUpper());
    }
    // On a hit only the figures change. Key texts and date stay those of the first sale, so a
    // record that covers a week or month carries the date of one sale in it.
    if (m_sort->FindKeyFields(search, l.keyFields)) {
        m_sort->EditWithRetry(kRetryMs);
        m_sort->SetFieldText(
            l.quantityField, FormatFixed(TextToFloat(m_sort->GetFieldText(l.quantityField)) + sale.quantity, 10, 0));
        m_sort->SetFieldText(
            l.amountField, FormatFixed(TextToFloat(m_sort->GetFieldText(l.amountField)) + sale.amount, 12, 2));
        if (m_perM2) {
            m_sort->SetFieldText(12, FormatFixed(TextToFloat(m_sort->GetFieldText(12)) + quantityPerM2, 10, 4));
            m_sort->SetFieldText(13, FormatFixed(TextToFloat(m_sort->GetFieldText(13)) + amountPerM2, 12, 4));
        }
        m_sort->Post();
        return;
    }
    TStrList list;
    for (std::size_t i = 0; i < key.size(); ++i) {
        // List positions are field numbers and count from 1, while the vector counts from 0.
        list.Put(int(i) + 1, key[i]);
    }
    list.Put(l.dateField, sale.ymd);
    list.Put(l.quantityField, FormatFixed(sale.quantity, 10, 0));
    list.Put(l.amountField, FormatFixed(sale.amount, 12, 2));
    if (registration) {
        list.Put(12, m_perM2 ? FormatFixed(quantityPerM2, 10, 4) : QString());
        list.Put(13, m_perM2 ? FormatFixed(amountPerM2, 12, 4) : QString());
        list.Put(14, code);
    }
    // A free record is one without a date: every sale has one, while a key
    // may be all blanks when the columns are switched off.
    m_sort->WriteListToFreeRecord(list, int(l.widths.size()), TKeyFields { 1, std::uint16_t(l.dateField) });
    // Counts the records in the work table, not the sales: a sale added to an existing record
    // leaves it unchanged.
    ++m_records;
}

// ---- periods and prices -------------------------------------------------------

QString TSalesOverviewRun::Price(double quantity, double amount)
{
    // Without a quantity there is nothing to divide by, so the price is zero with two decimals;
    // otherwise it has three, as 30.00 for 120 pieces gives 0.250.
    return SameValue4(quantity, 0) ? FormatFixed(0, 10, 2) : FormatFixed(amount / quantity, 10, 3);
}

// Gives the period text that is part of the key. Year and month come first, so that text order is
// time order. An invalid date in a week or month split, or any other split, gives seven blanks.
QString TSalesOverviewRun::PeriodText(const QString &ymd, const QString &split)
{
    const QString kind = split.trimmed().toUpper();
    if (kind.isEmpty() || kind == QLatin1String("D")) {
        return Fit(ymd, 10);
    }
    const QDate date = YmdDate(ymd);
    if (kind == QLatin1String("W") && date.isValid()) {
        int year = 0;
        // The year belongs to the week and can differ from that of the date: 20241230 falls in
        // week 1 of 2025 and becomes "2025-01".
        const int week = date.weekNumber(&year);
        return u"%1-%2"_s.arg(year, 4, 10, QLatin1Char('0')).arg(week, 2, 10, QLatin1Char('0'));
    }
    if (kind == QLatin1String("M") && date.isValid()) {
        return ymd.left(4) + u"-"_s + ymd.mid(4, 2);
    }
    return QString(7, QLatin1Char(' '));
}

// Turns the key text into what is printed: "2024-03" becomes "03 24", week or month followed by
// the last two digits of the year. A text of another length prints as empty.
QString TSalesOverviewRun::PeriodDisplay(const QString &periodText, const QString &split)
{
    const QString kind = split.trimmed().toUpper();
    const QString text = periodText.trimmed();
    if (kind.isEmpty() || kind == QLatin1String("D")) {
        return text.isEmpty() ? QString() : YmdToDateText(text, 8);
    }
    if ((kind == QLatin1String("W") || kind == QLatin1String("M")) && text.size() == 7) {
        return text.mid(5, 2) + u" "_s + text.mid(2, 2);
    }
    return QString();
}

// ---- the walk -----------------------------------------------------------------

void TSalesOverviewRun::Walk(TSalesOverviewOutput &output)
{
    if (!m_sort) {
        return;
    }
    const TLayout &l = *m_layout;
    TDbList &tables = *m_args.tables;
    const bool registration = m_args.member == TSalesOverviewMember::RegistrationCode;
    const QString subtotal = Answer(18).trimmed().toUpper().isEmpty() ? u"D"_s : Answer(18).trimmed().toUpper();
    // The padded number identifies the group; the search code only sets its place in the order.
    // With registration codes the same product under another code is a new group, and the code is
    // compared in upper case because records keep it as it was entered.
    auto groupKey = [&]() -> QString {
        switch (m_args.member) {
        case TSalesOverviewMember::Relation:
        case TSalesOverviewMember::Product:
            return m_sort->GetFieldPadded(2);
        case TSalesOverviewMember::VbnProduct:
            return m_sort->GetFieldPadded(1);
        case TSalesOverviewMember::RegistrationCode:
            return m_sort->GetFieldPadded(14).toUpper() + m_sort->GetFieldPadded(2);
        }
        return QString();
    };
    struct TSums {
        double quantity = 0;
        double amount = 0;
    };
    auto total = [](const TSums &sums) {
        TSalesOverviewTotal t;
        t.quantity = FormatFixed(sums.quantity, 10, 0);
        // The price of a total comes from the sums and is no average of line prices: 100 for 20.00
        // and 300 for 120.00 give 140.00 over 400, so 0.350.
        t.price = Price(sums.quantity, sums.amount);
        t.amount = FormatFixed(sums.amount, 12, 2);
        return t;
    };

    TSums grand;
    m_sort->SetIndexNr(1);
    m_sort->First();
    while (!Aborted() && !m_sort->Eof()) {
        const QString group = groupKey();
        TSalesOverviewGroup g;
        g.number = m_args.member == TSalesOverviewMember::VbnProduct ? m_sort->GetFieldText(1).trimmed()
                                                                     : m_sort->GetFieldText(2).trimmed();
        if (registration) {
            g.registrationCode = m_sort->GetFieldText(14).trimmed();
        }
        output.Group(g);
        TSums groupSums;
        while (!Aborted() && !m_sort->Eof() && groupKey() == group) {
            const QString ymd = m_sort->GetFieldText(l.dateField).trimmed();
            QString periodFrom = ymd;
            QString periodTo = ymd;
            const QDate date = YmdDate(ymd);
            if (subtotal == QLatin1String("W") && date.isValid()) {
                // From Monday to Sunday of the week of the opening record: 20240313 is a
                // Wednesday, day 3, so two days back gives 20240311 and six days on 20240317.
                const QDate monday = date.addDays(1 - date.dayOfWeek());
                periodFrom = monday.toString(u"yyyyMMdd"_s);
                periodTo = monday.addDays(6).toString(u"yyyyMMdd"_s);
            } else if (subtotal == QLatin1String("M")) {
                periodFrom = ymd.left(6) + u"01"_s;
                // Day 32 does not exist, but as text it lies after every real day, so the month
                // needs no length of its own.
                periodTo = ymd.left(6) + u"32"_s;
            } else if (subtotal != QLatin1String("D")) {
                // Reached for a subtotal other than day, week or month, and for a week subtotal on
                // an invalid date: the range is then the whole period asked for.
                periodFrom = m_from;
                periodTo = m_to;
            }
            TSums period;
            double periodQuantityPerM2 = 0;
            double periodAmountPerM2 = 0;
            // The record that opened the period always belongs to it, also
            // when its date is not a real one.
            bool first = true;
            while (!Aborted() && !m_sort->Eof() && groupKey() == group) {
                const QString lineYmd = m_sort->GetFieldText(l.dateField).trimmed();
                // Skipping the test for the first record also guarantees progress. If the opening
                // record fell outside its own range, the inner loop would stop before Next and the
                // loops around it would stay on that record for good.
                if (!first && (lineYmd < periodFrom || lineYmd > periodTo)) {
                    break;
                }
                first = false;
                TSalesOverviewLine line;
                line.period = PeriodDisplay(m_sort->GetFieldText(l.periodField), m_split);
                if (m_args.member == TSalesOverviewMember::Relation) {
                    if (m_showProduct) {
                        // The line names the other party: the product in the relation overview,
                        // the relation in the others. With that column off the field is blank and
                        // no search is made.
                        line.name = GetProductDescription(
                            tables.GetTable(TableIdPROD), ProductKey(m_sort->GetFieldText(l.productField)));
                    }
                } else if (m_showRelation) {
                    line.name = GetRelationName(
                        tables.GetTable(TableIdRELATIE), RelationKey(m_sort->GetFieldText(l.relationField)));
                }
                // The VBN layout has the method in field 5, the others in field 6; the auction is
                // the field after it in each.
                const int methodField = m_args.member == TSalesOverviewMember::VbnProduct ? 5 : 6;
                line.salesMethod = m_showMethod ? m_sort->GetFieldText(methodField) : QString();
                line.auction = m_showAuction ? m_sort->GetFieldText(methodField + 1) : QString();
                line.quantity = m_sort->GetFieldPadded(l.quantityField);
                line.amount = m_sort->GetFieldPadded(l.amountField);
                const double quantity = TextToFloat(line.quantity);
                const double amount = TextToFloat(line.amount);
                line.price = Price(quantity, amount);
                output.Line(line);
                period.quantity += quantity;
                period.amount += amount;
                if (m_perM2) {
                    periodQuantityPerM2 += TextToFloat(m_sort->GetFieldText(12));
                    periodAmountPerM2 += TextToFloat(m_sort->GetFieldText(13));
                }
                m_sort->Next();
                Step();
            }
            // With "G" only group totals are printed. The sums of the period are still added to
            // the group below.
            if (subtotal != QLatin1String("G")) {
                TSalesOverviewTotal t = total(period);
                if (registration) {
                    t.perM2 = m_perM2;
                    if (m_perM2) {
                        // The work table keeps four decimals per square metre; rounding to two is
                        // done here, on the total of the period. Group and grand totals get no
                        // such figures.
                        t.quantityPerM2 = FormatFixed(periodQuantityPerM2, 10, 2);
                        t.amountPerM2 = FormatFixed(periodAmountPerM2, 12, 2);
                    }
                }
                output.PeriodTotal(t);
            }
            groupSums.quantity += period.quantity;
            groupSums.amount += period.amount;
        }
        output.GroupTotal(total(groupSums));
        grand.quantity += groupSums.quantity;
        grand.amount += groupSums.amount;
    }
    // An aborted registration code run gives no grand total, as the run also aborts itself when a
    // surface is not entered. The other members print the total of what was walked, and an empty
    // work table gives a grand total of zero.
    if (!(registration && Aborted())) {
        output.GrandTotal(total(grand));
    }
}
