/*
 * Fills order lines in memory from the product record, the buyer's own product record or a
 * template order, and works out how the packages of a line are spread over carts. The row list
 * hands out copies, so a changed row has to be put back. The accepted values kept beside the
 * fields decide what counts as an edit, and ComputeLineCarts acts on those differences. Chosen
 * template lines take two steps: InsertChosenTemplateLines puts them among the rows, and
 * FinishInsertedTemplateLines copies their sort characteristics once the rows have line numbers of
 * their own.
 */
#include "orders/line_defaults.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "core/trade_rules.h"
#include "masters/auction_centres.h"
#include "masters/package_switches.h"
#include "masters/registration_codes.h"
#include "masters/relation.h"
#include "masters/system_settings.h"
#include "orders/order_line_sorts.h"
#include "orders/order_neighbours.h"
#include "orders/relation_products.h"
#include "products/cultivations.h"
#include "products/product.h"
#include "products/product_auction_groups.h"
#include "products/product_load.h"
#include "products/product_locations.h"
#include "products/vbn_products.h"

#include <cmath>
#include <limits>
#include <memory>

using table_use::PaddedField;
using table_use::TrimBoth;
namespace lf = order_line_fields;
namespace of = order_fields;

namespace {

QString L1(const char *text) { return QString::fromLatin1(text); }

// Tables opened for one call, each by its id on first use.
class TCallTables {
public:
    explicit TCallTables(QObject *owner)
        : m_owner(owner)
    {
    }
    // Gives null when the table cannot be opened. The entry in m_lists stays after a failed open,
    // so a later call for the same id does not open again but asks the list that is there.
    TDbfTb *Get(int id)
    {
        auto &list = m_lists[id];
        if (!list) {
            list = std::make_unique<TDbList>();
            if (!OpenDbfTbls(m_owner, { id }, false, *list)) {
                return nullptr;
            }
        }
        // The index goes back to 1 on each call, also for a table handed out before. A caller that
        // needs another index sets it after Get, as CopyTemplateLineImpl does with index 2.
        TDbfTb *table = list->GetTable(id);
        if (table != nullptr) {
            table->SetIndexNr(1);
        }
        return table;
    }

private:
    QObject *m_owner;
    // The lists go with this object, so a table pointer from Get is meant for use within the call
    // that made the object.
    std::map<int, std::unique_ptr<TDbList>> m_lists;
};

// Rounded up as the cart counts take it: the quotient plus 0.499, rounded
// half away from zero (a fraction below 0.001 goes down).
double RoundUp(double quotient) { return double(RoundToInteger(quotient + 0.499)); }

qint64 Whole(double value) { return RoundToInteger(value); }

// P mod Q on whole numbers; 0 for Q = 0.
double Mod(double p, double q)
{
    // Both operands are rounded before dividing, so a Q of 0.4 counts as zero and gives 0.
    const qint64 divisor = Whole(q);
    return divisor == 0 ? 0 : double(Whole(p) % divisor);
}

// Whole quotient, cut off towards zero: 100 by 40 gives 2. A divisor that rounds to zero gives 0
// instead of a division error.
double Div(double p, double q)
{
    const qint64 divisor = Whole(q);
    return divisor == 0 ? 0 : double(Whole(p) / divisor);
}

// Cuts the text to the width the dictionary gives the ORDREG field. When no width is known (0) the
// text passes uncut.
QString Fit(int field, const QString &text)
{
    const int width = OrderLineFieldWidth(field);
    return width > 0 && text.size() > width ? text.left(width) : text;
}

// Reformats a number stored as text in another table to the width of the order line field, without
// decimals. Price3 does the same with three decimals.
QString Whole0(int field, const QString &stored)
{
    return OrderLineNumberText(field, TextToFloat(stored), 0);
}

QString Price3(int field, const QString &stored)
{
    return OrderLineNumberText(field, TextToFloat(stored), 3);
}

// Lets ComputeLineCarts run its checks silently: the outcome is the same, but the message stays
// away unless the caller asked for it.
void Show(bool show, int level, const QString &text, double seconds = 10)
{
    if (show) {
        ShowGlyphMessage(level, text, QStringList(), seconds);
    }
}

// Leaves the table standing on the product when found, and the callers read its fields from there.
// An empty key gives false without a search.
bool FindProductRecord(TDbfTb &products, const QString &product)
{
    const QString key = StoredProductNumber(product);
    return !key.isEmpty() && products.FindKeyValues(std::array { key });
}

// Relies on the four sort values having consecutive field numbers from kSortValue1. The same goes
// for the codes below.
std::array<QString, 4> SortValuesOf(const TOrderLineRow &row)
{
    return { row.Field(lf::kSortValue1), row.Field(lf::kSortValue1 + 1),
        row.Field(lf::kSortValue1 + 2), row.Field(lf::kSortValue1 + 3) };
}

std::array<QString, 4> SortCodesOf(const TOrderLineRow &row)
{
    return { row.Field(lf::kSortCode1), row.Field(lf::kSortCode1 + 1),
        row.Field(lf::kSortCode1 + 2), row.Field(lf::kSortCode1 + 3) };
}

// The product's VBN sort codes and their mandatory flags (blank when none).
void VbnSortCodes(QObject *owner, const QString &vbnCode, std::array<QString, 4> &flags,
    std::array<QString, 4> &codes)
{
    // Emptied first, so that nothing the caller had in the arrays remains when the lookup fills in
    // less than four.
    flags = {};
    codes = {};
    GetVbnProductSortCodes(nullptr, owner, vbnCode, flags, codes);
    // After this a flag is either "J" or "N", also where the lookup left it blank.
    for (QString &flag : flags) {
        if (flag != L1("J")) {
            flag = L1("N");
        }
    }
}

// A P01..P03 value of a template line: leading blanks removed, a single
// blank when empty.
QString TemplatePValue(const QString &value)
{
    const QString trimmed = TrimLeftSpaces(value);
    return trimmed.isEmpty() ? L1(" ") : trimmed;
}

} // namespace

// ---- rows ---------------------------------------------------------------------------

QString TOrderLineRow::Field(int n) const
{
    // Fields are numbered from 1 and element 0 is unused. A number outside the row reads as an
    // empty string, so an empty row can be asked for its fields without a check.
    return n > 0 && n < int(fields.size()) ? fields[std::size_t(n)] : QString();
}

// Grows the row when the number lies beyond its end; a number of zero or less is ignored.
void TOrderLineRow::SetField(int n, const QString &value)
{
    if (n <= 0) {
        return;
    }
    if (n >= int(fields.size())) {
        fields.resize(std::size_t(n) + 1);
    }
    fields[std::size_t(n)] = value;
}

double TOrderLineRow::Number(int n) const { return TextToFloat(Field(n)); }

// A field that was never accepted gives an empty string, so it counts as changed as soon as it
// holds text.
QString TOrderLineRow::Accepted(int n) const
{
    const auto it = accepted.find(n);
    return it == accepted.end() ? QString() : it->second;
}

void TOrderLineRow::SetAccepted(int n, const QString &value) { accepted[n] = value; }

// Compares text without the blanks around it: "  5" against "5" is no change, but "5" against
// "5,0" is one although the number is equal.
bool TOrderLineRow::Changed(int n) const { return TrimBoth(Field(n)) != TrimBoth(Accepted(n)); }

QString TOrderLineRow::Kind() const { return TrimBoth(Field(lf::kKind)); }

// The description alone decides; a row with a product but no description counts as not filled.
bool TOrderLineRow::IsFilled() const { return !IsBlank(Field(lf::kDescription)); }

// One element more than there are fields, because element 0 is unused. The accepted values go too,
// so after a clear the fields must be accepted anew or they count as edits.
void TOrderLineRow::Clear()
{
    fields.assign(std::size_t(lf::kFieldCount) + 1, QString());
    accepted.clear();
    sortSummary.clear();
}

// Returns a copy, and an empty row for a number outside 1 to Count(). Changes reach the list
// through Put.
TOrderLineRow TOrderLineRowList::Get(int row) const
{
    return row >= 1 && row <= Count() ? Rows[std::size_t(row - 1)] : TOrderLineRow {};
}

// A row number outside the list is ignored; Put does not extend the list, Insert does.
void TOrderLineRowList::Put(int row, const TOrderLineRow &line)
{
    if (row >= 1 && row <= Count()) {
        Rows[std::size_t(row - 1)] = line;
    }
}

// The position is brought within 1 to Count() + 1, so 0 inserts at the front and a number too high
// appends.
void TOrderLineRowList::Insert(int row, const TOrderLineRow &line)
{
    row = std::clamp(row, 1, Count() + 1);
    Rows.insert(Rows.begin() + (row - 1), line);
}

// ---- context -------------------------------------------------------------------------

QString TOrderLineContext::Header(int n) const
{
    return n > 0 && n < int(header.size()) ? header[std::size_t(n)] : QString();
}

// Padded or cut to exactly three positions, which is what comparisons with "DV " depend on.
QString TOrderLineContext::SalesMethod() const
{
    return Header(of::kSalesMethod).leftJustified(3, QLatin1Char(' '), true);
}

// Gives exactly six positions, a short code filled up with blanks, so that "FH" compares equal to
// "FH    ". The seventh position of the auction centre is left out; FillLineFromProduct takes it
// separately.
QString TOrderLineContext::AuctionCode() const
{
    return Header(of::kAuctionCentre).leftJustified(7, QLatin1Char(' ')).left(6);
}

QString TOrderLineContext::CartType() const { return Header(of::kCartType); }

QString TOrderLineContext::Buyer() const { return Header(of::kBuyer); }

// The leading colons reach the free function; without them the name would find this member, which
// takes no arguments.
QString TOrderLineContext::OrderKey() const
{
    return ::OrderKey(Header(of::kCompany), Header(of::kOrderNumber));
}

// A switch of PAKKET reads as off when that table cannot be opened.
void ReadOrderLineSwitches(TOrderLineContext &context)
{
    TCallTables tables(context.owner);
    TDbfTb *package = tables.Get(TableIdPAKKET);
    context.cartsFirst = package != nullptr && IsPackageSwitchOn(package, 29);
    context.spreadEvenly = package != nullptr && IsPackageSwitchOn(package, 30);
    context.keepTemplateCartNumbers = package != nullptr && IsPackageSwitchOn(package, 40);
    TDbfTb *settings = tables.Get(TableIdINSTEL);
    context.cartCapacityCheckOff = settings != nullptr && IsCartCapacityCheckOn(settings);
    context.workstation = WorkstationNumber;
    if (settings != nullptr) {
        // Read from the first record under index 0. When INSTEL cannot be opened the context keeps
        // the value it came with; an empty table sets it to false.
        settings->SetIndexNr(0);
        settings->First();
        context.stockAdministration = !settings->Eof() && settings->GetFieldPadded(22) == L1("J");
    }
}

// The widths are read from the dictionary once and kept for the rest of the run. After a failed
// read the list is still empty, so the answer is 0 and the next call tries again.
int OrderLineFieldWidth(int field)
{
    static std::vector<int> widths;
    if (widths.empty()) {
        std::vector<plonix::dbase::FieldDefinition> definitions;
        if (!FieldDefsFromDictionary(L1("ORDREG"), definitions)) {
            return 0;
        }
        // Element 0 is a filler, so that a field number can be used directly as the index.
        widths.push_back(0);
        for (const auto &definition : definitions) {
            widths.push_back(definition.length);
        }
    }
    return field > 0 && field < int(widths.size()) ? widths[std::size_t(field)] : 0;
}

QString OrderLineNumberText(int field, double value, int decimals)
{
    try {
        return FormatFixedBlankZero(value, OrderLineFieldWidth(field), decimals);
    } catch (const EInvalidNumber &) {
        // Wider than the field: the cell shows it whole and the cell rules
        // or the store refuse it; the window does not fall over it.
        return FormatFixedBlankZero(value, 20, decimals).trimmed();
    }
}

int OrderLineFieldCapacity(int field)
{
    const int width = OrderLineFieldWidth(field);
    // A width of 3 gives 10 to the power 3 less 1, so 999. From width 9 on, and for an unknown
    // width, there is no practical limit, which also keeps the power within the range of int.
    return width <= 0 || width >= 9 ? std::numeric_limits<int>::max()
                                    : int(std::pow(10.0, width)) - 1;
}

// Builds a text of fixed layout, 28 positions in all: 4 flags, 4 values of 3, k01 and k02 of 3,
// one position for each of p01 to p03, and 3 for inf. Each part is padded or cut to its width,
// because a part of another length would shift what follows it.
QString SortSummaryText(const std::array<QString, 4> &flags, const std::array<QString, 4> &values,
    const QString &k01, const QString &k02, const QString &p01, const QString &p02,
    const QString &p03, const QString &inf)
{
    const auto three
        = [](const QString &text) { return text.leftJustified(3, QLatin1Char(' '), true); };
    // Takes the last character that is not a blank, so "012 " gives "2"; blank input gives one
    // blank to hold the position.
    const auto last = [](const QString &text) {
        const QString trimmed = TrimRightSpaces(text);
        return trimmed.isEmpty() ? L1(" ") : trimmed.right(1);
    };
    QString summary;
    for (const QString &flag : flags) {
        summary += flag == L1("J") ? L1("J") : L1("N");
    }
    for (const QString &value : values) {
        summary += three(value);
    }
    summary += three(k01) + three(k02) + last(p01) + last(p02) + last(p03);
    summary += TrimBoth(inf).rightJustified(3, QLatin1Char(' '), true);
    return summary;
}

// With sales method "DV " the kind of the line goes before the order header: "P" loads as cart
// type 001 and "L" as 002. Other lines use the cart type of the header as it stands, so 006 stays
// 006 here, unlike in FillCartType.
QString LineCartType(const TOrderLineContext &context, const TOrderLineRow &row)
{
    if (context.SalesMethod() == L1("DV ")) {
        if (row.Kind() == L1("P")) {
            return L1("001");
        }
        if (row.Kind() == L1("L")) {
            return L1("002");
        }
    }
    return context.CartType();
}

// ---- auction group, loading sort values, packaging load -------------------------------

bool RecomputeLineAuctionGroup(TOrderLineContext &context, TOrderLineRow &row)
{
    TCallTables tables(context.owner);
    const QString vbnCode
        = GetProductVbnCode(tables.Get(TableIdPROD), StoredProductNumber(row.Field(lf::kProduct)));
    TLineAuctionGroupQuery query;
    // The fifth sort characteristic has no field on the row, so it is looked up in ORDSORT by the
    // line's number and order key. The first four come from the row below and so include values
    // not stored yet.
    if (TDbfTb *sorts = tables.Get(TableIdORDSORT); sorts != nullptr) {
        GetOrderLineSortValueAtVbnPosition(context.owner, sorts, tables.Get(TableIdVBNSCD),
            query.values[4], query.codes[4], 5, vbnCode, row.Field(lf::kLineNumber),
            row.Field(lf::kOrderKey));
    }
    query.product = row.Field(lf::kProduct);
    query.quality = row.Field(lf::kQuality);
    query.salesMethod = context.SalesMethod();
    query.auctionCentre = context.Header(of::kAuctionCentre);
    const auto values = SortValuesOf(row);
    const auto codes = SortCodesOf(row);
    for (std::size_t i = 0; i < 4; ++i) {
        query.values[i] = values[i];
        query.codes[i] = codes[i];
    }
    query.carts = row.Field(lf::kCarts);
    query.packages = row.Field(lf::kPackages);
    const QString group = DetermineLineAuctionGroup(tables.Get(TableIdPRODVG), query);
    // A blank outcome does not wipe the group the line already had.
    if (!IsBlank(group)) {
        row.SetField(lf::kAuctionGroup, group);
    }
    return true;
}

// Finds the two sort values that choose a product's load, from three sources in turn: the
// characteristics stored in ORDSORT, the values on the row, and the product's own. The next source
// is tried only while both values are blank, so one filled value is enough to stop and the other
// then stays blank.
void GetLineLoadingSortValues(TOrderLineContext &context, const QString &product, QString &first,
    QString &second, const TOrderLineRow &row)
{
    first.clear();
    second.clear();
    TCallTables tables(context.owner);
    QStringList values, codes;
    ListOrderLineSortCharacteristics(tables.Get(TableIdORDSORT), row.Field(lf::kOrderKey),
        row.Field(lf::kLineNumber), &values, &codes);
    std::array<QString, 4> flags, vbnCodes;
    VbnSortCodes(
        context.owner, GetProductVbnCode(tables.Get(TableIdPROD), StoredProductNumber(product)), flags, vbnCodes);
    // Matches by code and not by place, as the stored characteristics need not stand in the order
    // of the VBN codes. A blank code matches nothing.
    const auto storedValueOf = [&](const QString &code) {
        if (IsBlank(code)) {
            return QString();
        }
        for (int i = 0; i < codes.size(); ++i) {
            if (TrimBoth(codes[i]) == TrimBoth(code)) {
                return values.value(i);
            }
        }
        return QString();
    };
    first = storedValueOf(vbnCodes[0]);
    second = storedValueOf(vbnCodes[1]);
    // A filled sort summary tells that the row was given its sort values in memory, so they go
    // before those of the product.
    if (IsBlank(first) && IsBlank(second) && !IsBlank(row.sortSummary)) {
        first = row.Field(lf::kSortValue1);
        second = row.Field(lf::kSortValue1 + 1);
    }
    if (IsBlank(first) && IsBlank(second)) {
        TProductSortCharacteristics own;
        ReadProductSortCharacteristics(tables.Get(TableIdPROD), StoredProductNumber(product), own);
        first = own.values[0];
        second = own.values[1];
    }
}

// Looks up the load for the row's product, packaging and first two sort values. Without a load it
// returns false and the row keeps its figures. The new figures are not accepted here, so
// ComputeLineCarts may see the layer figures as an edit unless the caller accepts them, as
// CopyTemplateLineImpl does.
bool ApplyPackagingLoad(TOrderLineContext &context, TOrderLineRow &row)
{
    const QString product = row.Field(lf::kProduct);
    QString first, second;
    GetLineLoadingSortValues(context, product, first, second, row);
    TProductLoadFigures figures;
    if (!GetLoadForProductAndFust(nullptr, nullptr, nullptr, LineCartType(context, row),
            StoredProductNumber(product), row.Field(lf::kPackaging), first, second, figures)) {
        return false;
    }
    row.SetField(lf::kUnitsPerPackage, Whole0(lf::kUnitsPerPackage, figures.piecesPerPackage));
    row.SetField(lf::kPackagesPerLayer, Whole0(lf::kPackagesPerLayer, figures.packagesPerLayer));
    row.SetField(lf::kLayersPerCart, Whole0(lf::kLayersPerCart, figures.layersPerCart));
    return true;
}

// ---- filling a line from a product ----------------------------------------------------

namespace {

// The cart type whose standard load a product fill takes.
QString FillCartType(const TOrderLineContext &context, const TOrderLineRow &row)
{
    // For "DV " the kind decides, otherwise the header's cart type, where 006 takes the load of
    // 002. A "DV " line of another kind than "P" or "L" gets the header's type unchanged.
    const QString cartType = context.CartType();
    const bool direct = context.SalesMethod() == L1("DV ");
    if ((!direct && cartType == L1("001")) || (direct && row.Kind() == L1("P"))) {
        return L1("001");
    }
    if ((!direct && (cartType == L1("002") || cartType == L1("006")))
        || (direct && row.Kind() == L1("L"))) {
        return L1("002");
    }
    return cartType;
}

void ApplyRelationProduct(TOrderLineContext &context, TOrderLineRow &row, const QString &product)
{
    namespace rf = relation_product_fields;
    TStrList own;
    // Without a record for this buyer and product the row stays as the product filled it.
    if (!ReadRelationProduct(nullptr, context.Buyer(), product, own)) {
        return;
    }
    if (!IsBlank(own.Get(rf::kPackaging))) {
        // The load is looked up again only for a packaging that really differs; for the same
        // packaging the figures on the row already hold.
        if (TrimBoth(own.Get(rf::kPackaging)) != TrimBoth(row.Field(lf::kPackaging))) {
            row.SetField(lf::kPackaging, Fit(lf::kPackaging, own.Get(rf::kPackaging)));
            ApplyPackagingLoad(context, row);
        }
        // Must follow the packaging load, which writes the same field: the buyer's own number of
        // units goes before the standard one. Zero means not given. It counts only together with a
        // packaging.
        if (std::abs(TextToFloat(own.Get(rf::kUnits))) >= 0.0005) {
            row.SetField(lf::kUnitsPerPackage, Whole0(lf::kUnitsPerPackage, own.Get(rf::kUnits)));
        }
    }
    if (!IsBlank(own.Get(rf::kDescription))) {
        row.SetField(lf::kDescription, own.Get(rf::kDescription));
    }
    if (std::abs(TextToFloat(own.Get(rf::kPrice))) >= 0.0005) {
        row.SetField(lf::kUnitPrice, Price3(lf::kUnitPrice, own.Get(rf::kPrice)));
    }
    // Unlike the description and the price above, these are taken over also when blank, so they
    // replace what the product fill put there.
    row.SetField(lf::kRemark1, own.Get(rf::kRemark1));
    row.SetField(lf::kRemark2, own.Get(rf::kRemark2));
    row.SetField(lf::kRemark3, own.Get(rf::kRemark3));
    row.SetField(59, own.Get(rf::kLabelLayout));
    row.SetField(lf::kDecorum, own.Get(rf::kDecorum));
    row.SetField(69, own.Get(rf::kStickerLayout));
}

// The stored texts of one component, copied so that the caller can walk them backwards without the
// table.
struct TComponent {
    QString product, units, price, kind;
};

// The product's PRDSS records in stored order.
std::vector<TComponent> ComponentsOf(TDbfTb *compositions, const QString &product)
{
    std::vector<TComponent> components;
    if (compositions == nullptr) {
        return components;
    }
    const QString key = StoredProductNumber(product);
    const QString values[1] = { key };
    // The search places the table at the first record of the product, and the loop ends at the
    // first record with another number. That needs the key in exactly the form in which field 1 is
    // stored.
    compositions->FindKeyFields(values, TKeyFields { 1, 1 });
    for (; !compositions->Eof() && PaddedField(*compositions, 1) == key; compositions->Next()) {
        components.push_back({ PaddedField(*compositions, 2), PaddedField(*compositions, 4),
            PaddedField(*compositions, 6), TrimBoth(PaddedField(*compositions, 7)) });
    }
    return components;
}

} // namespace

bool FillLineFromProduct(TOrderLineContext &context, TOrderLineRows &rows, int rowNumber,
    const QString &product, bool expandComposition)
{
    // Returns false with the rows untouched when the product is not in PROD. Otherwise the
    // product's data is laid down first, the buyer's own data goes over it, and the components of
    // a composition are added below the line last.
    TCallTables tables(context.owner);
    TDbfTb *products = tables.Get(TableIdPROD);
    if (products == nullptr || !FindProductRecord(*products, product)) {
        return false;
    }
    // A copy: the row in the list changes at the Put near the end, before the component rows are
    // inserted.
    TOrderLineRow row = rows.Get(rowNumber);
    // Reads from wherever PROD stands at that moment. The reads here and further down all come
    // before the sort collection, which moves the table.
    const auto prod = [&](int n) { return PaddedField(*products, n); };
    const QString number = prod(1);
    const QString vbnCode = prod(2);
    const QString productSorts[4] = { prod(8), prod(9), prod(10), prod(11) };
    const QString k01 = prod(48), k02 = prod(49), p01 = prod(45), p02 = prod(46), p03 = prod(47);
    const QString registrationCode = prod(32), decorumProduct = prod(35), price = prod(12);
    const QString minimumPrices[3] = { prod(123), prod(124), prod(125) };
    const double composition = TextToFloat(prod(36));

    row.SetField(lf::kProduct, OrderLineProduct(number));
    row.SetField(lf::kProductSearchCode, prod(31));
    row.Accept(lf::kProductSearchCode);
    row.SetField(lf::kDescription, prod(3));
    row.SetField(86, Fit(86, prod(119)));

    QString sharedCode;
    QStringList cultivations;
    // Only a single cultivation is filled in. With none or several there is no obvious choice, and
    // the row keeps what it had.
    if (ListProductCultivations(
            context.owner, tables.Get(TableIdPRDTLT), number, sharedCode, cultivations)
        && cultivations.size() == 1) {
        row.SetField(lf::kCultivation, cultivations.first());
    }
    // The first kCompanyWidth positions of the location are dropped before it is cut to the field.
    row.SetField(lf::kCultivationLocation,
        Fit(lf::kCultivationLocation,
            GetRegistrationCodeLocation(tables.Get(TableIdREGCD), registrationCode)
                .mid(of::kCompanyWidth)));
    if (IsDecorumRelation(tables.Get(TableIdRELATIE), context.Buyer())) {
        row.SetField(lf::kDecorum, decorumProduct == L1("J") ? L1("J") : L1("N"));
    }
    row.SetField(lf::kUnitPrice, Price3(lf::kUnitPrice, price));
    row.Accept(lf::kUnitPrice);
    // The three minimum prices go to fields 91, 92 and 93; a blank one leaves the field as it was.
    for (int i = 0; i < 3; ++i) {
        if (!IsBlank(minimumPrices[i])) {
            row.SetField(91 + i, Price3(91 + i, minimumPrices[i]));
        }
    }
    row.SetField(lf::kVatCode, Fit(lf::kVatCode, TrimBoth(prod(25))));
    row.SetField(lf::kLevy, Fit(lf::kLevy, TrimBoth(prod(34))));
    if (row.Kind() == L1("L") && IsBlank(row.Field(lf::kRemark1))) {
        row.SetField(lf::kRemark1, L1("DC-Leverpartij"));
    }

    // The product's standard load for the cart type.
    QString packaging;
    TProductLoadFigures figures;
    TProductLoadResult load;
    const bool loadFound = ComputeProductLoad(tables.Get(TableIdPRODBEL), number, productSorts[0],
        productSorts[1], FillCartType(context, row), 0, packaging, figures, load);
    // A "D" line that already has a packaging keeps it, but still takes the load figures found
    // below.
    const bool keepPackaging = row.Kind() == L1("D") && !IsBlank(row.Field(lf::kPackaging));
    if (loadFound) {
        if (!keepPackaging) {
            row.SetField(lf::kPackaging, Fit(lf::kPackaging, packaging));
            row.Accept(lf::kPackaging);
        }
        row.SetField(lf::kUnitsPerPackage, Whole0(lf::kUnitsPerPackage, figures.piecesPerPackage));
        row.SetField(
            lf::kPackagesPerLayer, Whole0(lf::kPackagesPerLayer, figures.packagesPerLayer));
        row.SetField(lf::kLayersPerCart, Whole0(lf::kLayersPerCart, figures.layersPerCart));
    }

    const QString productGroup = GetVbnProductGroup(tables.Get(TableIdVBNPROD), vbnCode);
    row.SetField(lf::kQuality, Fit(lf::kQuality, prod(20)));
    row.SetField(lf::kVbnProductGroup, Fit(lf::kVbnProductGroup, productGroup));
    row.SetField(59, Fit(59, prod(41)));
    row.SetField(69, Fit(69, prod(42)));
    // These are warnings only: the fill goes on without the VBN data. Lines of kind "D" and the
    // Fac sales methods are not checked.
    if (!IsFacSalesMethod(context.SalesMethod()) && row.Kind() != L1("D")) {
        if (IsBlank(vbnCode)) {
            ShowGlyphMessage(
                3, L1("Fout: Geen VBN-nummer ingesteld bij dit product."), QStringList(), 20);
        } else if (IsBlank(productGroup)) {
            ShowGlyphMessage(3,
                L1("Fout: Geen VBN-productgroep ingesteld bij het VBN-product van dit product."),
                QStringList(), 20);
        }
    }
    row.SetField(lf::kOrderedByBuyer, L1("J"));

    // Sort characteristics from the product.
    std::array<QString, 4> flags, codes;
    VbnSortCodes(context.owner, vbnCode, flags, codes);
    const std::array<QString, 4> values { productSorts[0], productSorts[1], productSorts[2],
        productSorts[3] };
    // The summary is made before the collection, which takes it as input. The last part is empty
    // here and becomes three blanks.
    row.sortSummary = SortSummaryText(flags, values, k01, k02, p01, p02, p03, QString());
    for (int i = 0; i < 4; ++i) {
        row.SetField(lf::kSortCode1 + i, codes[std::size_t(i)]);
        row.SetField(lf::kSortValue1 + i, values[std::size_t(i)]);
    }
    {
        QStringList sortValues, sortCodes;
        const int count = CollectOrderLineSortValues(tables.Get(TableIdORDSORT),
            tables.Get(TableIdPRDSRT), products, &sortValues, &sortCodes, false,
            GetAuctionCentreField24(tables.Get(TableIdLOCATIE), context.AuctionCode(),
                context.Header(of::kAuctionCentre).mid(6, 1)),
            context.Header(of::kOrderNumber), context.Header(of::kCompany), row.sortSummary, values,
            number, row.Field(lf::kLineNumber), row.Field(lf::kOrderKey));
        row.SetField(lf::kSortCount, OrderLineNumberText(lf::kSortCount, count, 0));
        // The collection moved PROD; the rest reads the product again.
        FindProductRecord(*products, number);
    }

    // Has to come after the standard load, description and price, since the buyer's own figures
    // replace those.
    ApplyRelationProduct(context, row, number);
    RecomputeLineAuctionGroup(context, row);
    row.SetField(lf::kLargeLot, QString());
    row.SetField(lf::kPhoto,
        Fit(lf::kPhoto,
            TrimBoth(GetProductLocation(context.owner, tables.Get(TableIdPRODLOC), number,
                context.Header(of::kAuctionCentre)))));

    std::vector<TComponent> components;
    // The components are filled with expandComposition off, so a component that is itself a
    // composition is not opened up further.
    if (expandComposition && composition >= 0.5) {
        components = ComponentsOf(tables.Get(TableIdPRDSS), number);
    }
    if (components.empty()) {
        rows.Put(rowNumber, row);
        return true;
    }
    // The head line carries the delivery on its partial lines; an "O" last
    // component marks the whole composition.
    row.SetField(lf::kDelivery, L1("D"));
    // The list is known to have a last element here, as the empty case returned above.
    const bool marked = components.back().kind == L1("O");
    if (marked) {
        row.SetField(lf::kComposition, L1("M"));
    }
    rows.Put(rowNumber, row);
    const int position = rowNumber + 1;
    // Each component goes to the same position, the last one first, so that the earlier ones push
    // it down. With the head on row 4 and components A, B and C, C comes on row 5, then B on 5
    // with C on 6, and in the end A, B and C stand on 5, 6 and 7.
    for (auto it = components.rbegin(); it != components.rend(); ++it) {
        // A row directly below the head with a blank kind is used as it stands. Once the first
        // component is placed there its kind is "D", so the following ones are inserted.
        if (position > rows.Count() || !rows.Get(position).Kind().isEmpty()) {
            rows.Insert(position, TOrderLineRow {});
        }
        FillLineFromProduct(context, rows, position, it->product, false);
        TOrderLineRow part = rows.Get(position);
        // After the product fill, because that writes the standard units and price, and the
        // composition has its own.
        part.SetField(lf::kUnitsPerPackage, Whole0(lf::kUnitsPerPackage, it->units));
        part.SetField(lf::kKind, L1("D"));
        if (marked) {
            part.SetField(lf::kComposition, L1("M"));
        }
        part.SetField(lf::kUnitPrice, Price3(lf::kUnitPrice, it->price));
        rows.Put(position, part);
    }
    return true;
}

// ---- cart counts -------------------------------------------------------------------------

bool ComputeLineCarts(TOrderLineContext &context, TOrderLineRow &row, bool writeBack,
    bool showMessages, bool force, TLineCartFigures &out)
{
    // Two ways of working: with cartsFirst the packages follow from the carts, otherwise the carts
    // follow from the packages. The figures are P packages, L packages per layer, K layers per
    // cart, Q packages per cart, C carts, R packages on a partly filled last cart, and N layers
    // above the first one of each cart. A "D" line has no carts of its own and gives zeros.
    out = {};
    if (row.Kind() == L1("D")) {
        return true;
    }
    const QString salesMethod = context.SalesMethod();
    const bool clockOrDirect = IsClockOrDirectSalesMethod(salesMethod);
    // A blank or zero figure counts as 1, which keeps the divisions by L and Q from meeting a
    // zero.
    const auto orOne = [](double value) { return std::abs(value) < 0.0005 ? 1.0 : value; };
    double P = orOne(row.Number(lf::kPackages));
    const double L = orOne(row.Number(lf::kPackagesPerLayer));
    const double K = orOne(row.Number(lf::kLayersPerCart));
    double N = row.Number(lf::kLayers);
    double C = row.Number(lf::kCarts);
    // These are taken once at the start, because the figures are accepted further down and Changed
    // would then give false.
    const bool cartsChanged = row.Changed(lf::kLayers) || row.Changed(lf::kCarts);
    const bool loadingChanged
        = row.Changed(lf::kPackagesPerLayer) || row.Changed(lf::kLayersPerCart);
    const bool packagesChanged = row.Changed(lf::kPackages);
    const bool anyChange = cartsChanged || loadingChanged || packagesChanged;
    const bool loadingFilled
        = !IsBlank(row.Field(lf::kPackagesPerLayer)) && !IsBlank(row.Field(lf::kLayersPerCart));
    const bool cartFiguresFilled = loadingFilled && !IsBlank(row.Field(lf::kCarts));
    double Q = L * K;
    double R = 0;
    double E = 0;
    bool result = true;

    if (!context.cartsFirst && (force || cartsChanged)) {
        const bool wasZero = std::abs(C) < 0.0005;
        if (wasZero) {
            C = 1;
        }
        // The given carts cannot hold the packages: with Q 40, 2 carts and 100 packages, 80 is too
        // few. Spreading evenly then raises Q to 50.
        if (!wasZero && Q * C < P) {
            if (context.cartCapacityCheckOff) {
                if (context.spreadEvenly) {
                    Q = RoundUp(P / C);
                }
                if (Whole(Q) == 0) {
                    Q = 1;
                }
            } else {
                Show(showMessages, 2,
                    L1("Met dit aantal karren (") + TrimLeftSpaces(FormatFixed(C, 3, 0))
                        + L1(") kan geen geldige belading worden gemaakt."));
            }
        }
        // The cart count fits when it holds the packages and one cart less holds no more than
        // them. With P 100 and Q 40, 3 carts fit (120 and 80) and Q stays 40. 5 carts do not (160
        // on 4), so spreading evenly makes Q 20.
        if (!(Q * C >= P && Q * (C - 1) <= P) && (context.spreadEvenly || wasZero)) {
            Q = RoundUp(P / C);
        }
        if (Whole(Q) == 0) {
            Q = 1;
        }
    }
    // Clock and direct sales need carts with equal loads, so Q goes down until it divides P: with
    // P 100 and Q 40 it stops at 25, which makes 4 carts. It ends at 1 at the latest. When P fits
    // on one cart nothing has to be equal.
    if (!context.cartsFirst && (anyChange || force) && clockOrDirect && P > Q && Mod(P, Q) != 0) {
        while (Q > 1 && Mod(P, Q) != 0) {
            Q -= 1;
        }
        Show(showMessages, 2,
            L1("Klokverkoop vereist gelijk beladen karren, belading aangepast naar ")
                + TrimLeftSpaces(FormatFixed(Q, 4, 0)) + L1(" fusten per kar."));
    }
    // Zero means that the last cart is as full as the others. E counts the layers above the first
    // on that last cart: R 20 and L 8 give 1.5, rounded up to 2.
    R = Mod(P, Q);
    E = 0;
    if (R > L) {
        E = RoundUp((R - L) / L);
    }

    bool layersComputed = false;
    // With 3 carts, L 8 and K 5 the packages become 120. The carts are full by this reckoning, so
    // there is no remainder.
    if (context.cartsFirst && (cartsChanged || loadingChanged)) {
        if (std::abs(C) >= 0.0005) {
            P = C * L * K;
        }
        if (P < C) {
            if (cartFiguresFilled) {
                Show(showMessages, 2,
                    L1("Aantal fusten mag niet minder zijn als het aantal karren"));
            }
            Q = 1;
            P = C;
        }
        R = 0;
        layersComputed = true;
    } else if (!context.cartsFirst && (loadingChanged || packagesChanged)) {
        if (Whole(Q) == 0) {
            Q = 1;
        }
        R = Mod(P, Q);
        C = Div(P, Q);
        if (R != 0) {
            C += 1;
            E = R > L ? RoundUp((R - L) / L) : 0;
        }
        if (Whole(C) == 0) {
            C = 1;
        }
        if (C > P) {
            if (cartFiguresFilled) {
                Show(showMessages, 2,
                    L1("Aantal karren mag niet groter zijn als het aantal fusten"));
            }
            Q = 1;
            C = P;
        }
        layersComputed = true;
    }
    // Continuing with P 100, L 8, Q 40: G is 5 layers, the two full carts have 4 above the first
    // and the last cart has 2, so N is 4 x 2 + 2 = 10.
    if (layersComputed) {
        const double G = RoundUp(Q / L);
        N = R > 0 ? (G - 1) * (C - 1) + E : (G - 1) * C;
        const QString cartType = context.CartType();
        // For such buyers a cart counts one layer more as long as its layers do not exceed the
        // product's maximum. The last cart is judged on its own layers: with C 3, K 5 and a
        // maximum of 6, N goes from 10 to 12 for the full carts and to 13 for the last.
        if ((cartType == L1("002") || cartType == L1("006"))
            && HasRelationImageLink(nullptr, context.Buyer())) {
            const double maximum = TextToFloat(GetProductField15(nullptr, StoredProductNumber(row.Field(lf::kProduct))));
            if (K <= maximum) {
                N += C - 1;
            }
            const double lastLayers = R == 0 ? RoundUp(Q / L) : RoundUp(R / L);
            if (lastLayers <= maximum) {
                N += 1;
            }
        }
    }

    // With equal carts this is N divided over the carts: 12 layers on 4 carts give 3. Other sales
    // methods take a full cart, K - 1. Without layers above the first it stays 0.
    double extra = 0;
    if (std::abs(N) >= 0.0005) {
        if (clockOrDirect) {
            extra = std::abs(C) < 0.0005 ? 0 : RoundUp(N / C);
        } else {
            extra = K - 1;
        }
    }

    // With cartsFirst the row is updated whatever writeBack says.
    if (context.cartsFirst && (cartsChanged || loadingChanged)) {
        row.SetField(lf::kPackages, OrderLineNumberText(lf::kPackages, P, 0));
        row.SetField(lf::kLayers, OrderLineNumberText(lf::kLayers, N, 0));
    }
    // Only when both loading figures are filled in, since otherwise the carts would rest on the
    // assumed 1. The optional checkCartCount can refuse the count: the row then keeps its carts,
    // while out still reports the computed ones.
    if (writeBack && !context.cartsFirst && (loadingChanged || packagesChanged) && loadingFilled) {
        if (!context.services.checkCartCount || context.services.checkCartCount(row, C)) {
            row.SetField(lf::kCarts, OrderLineNumberText(lf::kCarts, C, 0));
            row.SetField(lf::kLayers, OrderLineNumberText(lf::kLayers, N, 0));
            row.SetField(lf::kThirdCount, QString());
        }
    }
    // Writes the loading back as it was reckoned with, so a blank figure becomes 1.
    if (writeBack && !context.cartsFirst && cartsChanged) {
        row.SetField(lf::kPackagesPerLayer, OrderLineNumberText(lf::kPackagesPerLayer, L, 0));
        row.SetField(lf::kLayersPerCart, OrderLineNumberText(lf::kLayersPerCart, K, 0));
    }
    // From here the figures count as processed, and a second call without new edits finds no
    // change. It must stay below the point where the change flags are read.
    for (int field : { lf::kPackages, lf::kPackagesPerLayer, lf::kLayersPerCart, lf::kThirdCount,
             lf::kLayers, lf::kCarts }) {
        row.Accept(field);
    }

    const bool overLimit = (C > 99 && IsClockSalesMethod(salesMethod))
        || (C > 9999 && (IsMediationSalesMethod(salesMethod) || IsBoxSalesMethod(salesMethod)));
    // ORAKAR holds three positions: more carts than that can never be
    // stored, whatever the sales method allows.
    const bool overField = !overLimit && C > OrderLineFieldCapacity(lf::kCarts);
    // Falls back to one cart on the row and reports failure. The sales method's limit goes first,
    // so one message appears even when the field is too narrow as well.
    if (overLimit || overField) {
        Show(showMessages, 3,
            overLimit
                ? L1("Fout: Meer dan 99 karren bij Klok of meer dan 9999 karren bij Connect is "
                     "niet toegestaan.")
                : QStringLiteral("Fout: Meer dan %1 karren op een orderregel is niet mogelijk.")
                      .arg(OrderLineFieldCapacity(lf::kCarts)));
        result = false;
        C = 1;
        row.SetField(lf::kLayers, QString());
        row.SetField(lf::kCarts, OrderLineNumberText(lf::kCarts, 1, 0));
    }
    const bool fhDirect = context.AuctionCode() == L1("FH    ") && IsDirectSalesMethod(salesMethod);
    bool sampleLotLimited = false;
    if (C > 1) {
        // With direct sales at FH a line of kind "P" may have one cart at most; more are brought
        // back to 1 and the result is false.
        if (fhDirect && row.Kind() == L1("P")) {
            if ((loadingChanged || packagesChanged) && loadingFilled) {
                Show(showMessages, 3,
                    L1("Fout: Bij FloraHolland DC Veilen mag de monsterpartij maximaal 1 kar zijn "
                       "(wel GP)."));
            }
            C = 1;
            // The row follows the corrected count, also when the carts came
            // from the packages: the loading is generated from one cart.
            row.SetField(lf::kLayers, QString());
            row.SetField(lf::kCarts, OrderLineNumberText(lf::kCarts, 1, 0));
            result = false;
            // C is 1 from here, so without this mark the test below would set the large lot field
            // to "J" for a line that was just corrected.
            sampleLotLimited = true;
        } else if (loadingChanged || packagesChanged) {
            row.SetField(lf::kLargeLot, QString());
        }
    }
    if (!sampleLotLimited && C <= 1 && (loadingChanged || packagesChanged)) {
        row.SetField(lf::kLargeLot, fhDirect ? L1("J") : QString());
    }
    // Stands after the corrections above because the group depends on the carts and packages of
    // the row. A forced call without an edit leaves the group alone.
    if (anyChange) {
        RecomputeLineAuctionGroup(context, row);
    }
    out.extraLayers = extra;
    out.layersPerCart = K;
    out.lastCartPackages = R;
    out.packagesPerCart = Q;
    out.layers = N;
    out.carts = C;
    return result;
}

// ---- templates -------------------------------------------------------------------------------

bool PrepareTemplatePick(TOrderLineContext &context, int &written)
{
    // Fills SBLNRSEL with the lines of the template order that this workstation can choose from.
    // False means that the order has no template number; when a table cannot be opened the answer
    // is true with nothing written.
    written = 0;
    if (IsBlank(context.Header(of::kTemplateNumber))) {
        ShowGlyphMessage(2, L1("Geen sjabloon gekozen in de order-kop"), QStringList(), 10);
        return false;
    }
    TCallTables tables(context.owner);
    TDbfTb *picks = tables.Get(TableIdSBLNRSEL);
    TDbfTb *lines = tables.Get(TableIdORDREG);
    TDbfTb *products = tables.Get(TableIdPROD);
    if (picks == nullptr || lines == nullptr) {
        return true;
    }
    // Formatted to the width of the field, so that it equals the stored text when compared below.
    const QString station = FormatFixed(context.workstation, picks->FieldSize(1), 0);
    const QString stationKey[1] = { station };
    const TKeyFields stationFields { 1, 1 };
    picks->FindKeyFields(stationKey, stationFields);
    // First removes the workstation's earlier choice. The search starts again after each blanked
    // record, because blanking takes away the key on which the walk would go on.
    while (!picks->Eof() && PaddedField(*picks, 1) == station) {
        picks->BlankRecord();
        picks->FindKeyFields(stationKey, stationFields);
    }
    const QString templateKey
        = ::OrderKey(context.Header(of::kCompany), context.Header(of::kTemplateNumber));
    const QString key[1] = { templateKey };
    lines->FindKeyFields(key, TKeyFields { 1, lf::kOrderKey });
    // The order is the layout of the record: these 13 fields become fields 2 to 14, behind the
    // workstation in field 1. Adding or moving one also touches the 14 and the key fields in the
    // save below.
    static constexpr int kCopied[] = { lf::kLineNumber, lf::kPosition, lf::kProduct, lf::kKind,
        lf::kProductSearchCode, lf::kComposition, lf::kBuyerRemark, lf::kPackaging, lf::kPackages,
        lf::kRegistrationCode, lf::kUnitPrice, lf::kRemark1, lf::kDescription };
    for (; !lines->Eof() && PaddedField(*lines, lf::kOrderKey) == templateKey; lines->Next()) {
        // Only products with field 39 set to yes can be picked. Without the PROD table no line is
        // offered.
        if (products == nullptr
            || !IsProductField39Yes(
                products, StoredProductNumber(PaddedField(*lines, lf::kProduct)))) {
            continue;
        }
        TStrList record;
        // Element 0 is a filler, as the list is numbered from 1 like the fields.
        record.Add(QString());
        record.Add(station);
        for (int field : kCopied) {
            record.Add(PaddedField(*lines, field));
        }
        // The key is workstation and line number, so workstations keep their choices apart.
        picks->SaveListByKey(record, 14, TKeyFields { 2, 1, 2 });
        ++written;
    }
    return true;
}

// The last cart in use: the highest first cart number plus the carts of that row less 1, so first
// cart 5 with 3 carts gives 7. Zero when no row has a cart number.
int LastCartNumber(const TOrderLineRows &rows)
{
    qint64 highest = 0;
    qint64 carts = 0;
    for (int i = 1; i <= rows.Count(); ++i) {
        const TOrderLineRow row = rows.Get(i);
        const qint64 first = Whole(row.Number(lf::kFirstCart));
        if (first > highest) {
            highest = first;
            carts = Whole(row.Number(lf::kCarts));
        }
    }
    return highest == 0 ? 0 : int(highest + carts - 1);
}

namespace {

// Builds a new line for the current order from a template line found by order key and position.
// When the line is not found it returns false before touching the row or the cart number.
bool CopyTemplateLineImpl(TOrderLineContext &context, const QString &sourceKey,
    const QString &sourcePosition, int &nextCartNumber, bool recomputeLoading, TOrderLineRow &row,
    QString *templateLineNumber)
{
    TCallTables tables(context.owner);
    TDbfTb *lines = tables.Get(TableIdORDREG);
    if (lines == nullptr || IsBlank(sourcePosition)) {
        return false;
    }
    lines->SetIndexNr(2);
    // The position is stored padded on the left, so the key has to be padded to the same width to
    // match.
    const QString key[2] = { sourceKey,
        PadLeft(TrimBoth(sourcePosition), std::uint16_t(lines->FieldSize(lf::kPosition)),
            QLatin1Char(' ')) };
    if (!lines->FindKeyFields(key, TKeyFields { 2, lf::kOrderKey, lf::kPosition })) {
        return false;
    }
    TOrderLineRow source;
    // Stops at the shorter of the two, so that a table with fewer fields leaves the rest of the
    // row empty.
    for (int n = 1; n <= std::min(lines->FieldCount(), lf::kFieldCount); ++n) {
        source.SetField(n, PaddedField(*lines, n));
    }
    if (templateLineNumber != nullptr) {
        *templateLineNumber = source.Field(lf::kLineNumber);
    }
    const QString product = source.Field(lf::kProduct);
    TDbfTb *products = tables.Get(TableIdPROD);
    const bool productExists
        = products != nullptr && ProductExists(products, StoredProductNumber(product));

    row.Clear();
    std::array<QString, 4> flags, codes;
    VbnSortCodes(
        context.owner, GetProductVbnCode(products, StoredProductNumber(product)), flags, codes);
    TOrderLineSortValues stored;
    GetOrderLineSortValues(
        tables.Get(TableIdORDSORT), sourceKey, source.Field(lf::kLineNumber), stored, codes);
    row.sortSummary
        = SortSummaryText(flags, stored.values, stored.k01, stored.k02, TemplatePValue(stored.p01),
            TemplatePValue(stored.p02), TemplatePValue(stored.p03), stored.inf);

    row.SetField(lf::kOrderKey, context.OrderKey());
    row.SetField(lf::kOrderNumber, context.Header(of::kOrderNumber));
    // Fields numbered below kDeliveryStamp are not copied, so what identifies the template line
    // does not come along.
    for (int n = lf::kDeliveryStamp; n <= lf::kFieldCount; ++n) {
        row.SetField(n, source.Field(n));
    }
    for (int i = 0; i < 4; ++i) {
        row.SetField(lf::kSortCode1 + i, codes[std::size_t(i)]);
        row.SetField(lf::kSortValue1 + i, stored.values[std::size_t(i)]);
    }
    // When the product no longer exists the line still comes over with its description and
    // figures, but without a product number and search code.
    if (productExists) {
        row.Accept(lf::kProductSearchCode);
    } else {
        row.SetField(lf::kProduct, QString());
        row.SetField(lf::kProductSearchCode, QString());
    }
    // Accepted as copied, so that ComputeLineCarts does not take the template's loading for an
    // edit and work out the carts again.
    for (int field : { lf::kPackaging, lf::kPackages, lf::kTotalUnits, lf::kPackagesPerLayer,
             lf::kLayersPerCart, lf::kLayers, lf::kCarts }) {
        row.Accept(field);
    }
    // Used when the cart types differ: the standard load replaces the template's and is accepted
    // as well.
    if (recomputeLoading) {
        ApplyPackagingLoad(context, row);
        row.Accept(lf::kPackagesPerLayer);
        row.Accept(lf::kLayersPerCart);
    }
    row.SetField(
        lf::kFirstCart, TrimLeftSpaces(OrderLineNumberText(lf::kFirstCart, nextCartNumber, 0)));
    // Zero means that the caller does not number carts. Otherwise the next line starts behind this
    // one: a start of 8 with 3 carts gives 11.
    if (nextCartNumber != 0) {
        nextCartNumber += int(Whole(row.Number(lf::kCarts)));
    }
    // The new line has had no letter or message yet, so the state of the template line must not
    // come along.
    for (int field :
        { lf::kLetterNumber, lf::kLetterField, lf::kLetterPrinted, lf::kLetterVersion }) {
        row.SetField(field, L1(" "));
    }
    for (int field : { lf::kMessageFile, lf::kMessageTime, lf::kSendStatus }) {
        row.SetField(field, QString());
    }
    return true;
}

QString TemplateOrderKey(const TOrderLineContext &context)
{
    return ::OrderKey(context.Header(of::kCompany), context.Header(of::kTemplateNumber));
}

} // namespace

bool CopyTemplateLine(TOrderLineContext &context, const QString &sourceKey,
    const QString &sourcePosition, int &nextCartNumber, bool recomputeLoading, TOrderLineRow &row)
{
    return CopyTemplateLineImpl(
        context, sourceKey, sourcePosition, nextCartNumber, recomputeLoading, row, nullptr);
}

std::vector<TInsertedTemplateLine> InsertChosenTemplateLines(
    TOrderLineContext &context, TOrderLineRows &rows, int row, const QStringList &chosenPositions)
{
    // The result pairs each new row with its template line number. FinishInsertedTemplateLines
    // needs it, after the rows have been given their own line numbers.
    std::vector<TInsertedTemplateLine> inserted;
    // Taken before anything is inserted, so that the template's carts follow on the existing ones.
    // With no numbered rows it starts at 1.
    int nextCart = LastCartNumber(rows) + 1;
    if (chosenPositions.isEmpty()) {
        return inserted;
    }
    bool cartTypesDiffer = false;
    {
        // The tables are held in a block of their own, so they are let go before the question
        // waits for the user.
        TCallTables tables(context.owner);
        TDbfTb *orders = tables.Get(TableIdORDER);
        const QString key[2] = { context.Header(of::kCompany).rightJustified(of::kCompanyWidth),
            PadOrderNumber(context.Header(of::kTemplateNumber)) };
        if (orders == nullptr
            || !orders->FindKeyFields(key, TKeyFields { 2, of::kCompany, of::kOrderNumber })) {
            return inserted;
        }
        cartTypesDiffer
            = TrimBoth(PaddedField(*orders, of::kCartType)) != TrimBoth(context.CartType());
    }
    if (cartTypesDiffer) {
        const int answer = ShowChoiceWindow(context.owner, 2, QString(), L1("Wilt uw doorgaan?"),
            L1("Nee"), L1("Ja"), 0,
            { L1("Het kartype van de sjabloonorder verschilt t.o.v. het kartype van de huidige "
                 "order."),
                L1("Hierdoor wordt gebruik gemaakt van de standaard belading i.p.v. de belading "
                   "uit de "
                   "sjabloonorder.") });
        // The second button is "Ja"; any other answer leaves the rows as they were.
        if (answer != 2) {
            return inserted;
        }
    }
    const QString sourceKey = TemplateOrderKey(context);
    int position = std::clamp(row, 1, rows.Count() + 1);
    for (const QString &chosen : chosenPositions) {
        TOrderLineRow copy;
        QString templateLine;
        if (!CopyTemplateLineImpl(
                context, sourceKey, chosen, nextCart, cartTypesDiffer, copy, &templateLine)) {
            // A position that is no longer in the template is passed over, and the following lines
            // close up.
            continue;
        }
        // The position moves on with each line, so the lines come in the order in which they were
        // chosen. The row numbers returned hold until something is inserted or removed above them.
        rows.Insert(position, copy);
        inserted.push_back({ position, templateLine });
        ++position;
    }
    return inserted;
}

void FinishInsertedTemplateLines(TOrderLineContext &context, TOrderLineRows &rows,
    const std::vector<TInsertedTemplateLine> &inserted)
{
    const QString sourceKey = TemplateOrderKey(context);
    TCallTables tables(context.owner);
    for (const TInsertedTemplateLine &line : inserted) {
        TOrderLineRow row = rows.Get(line.row);
        // The characteristics are filed under the row's own line number, which must therefore be
        // known by now.
        CopyOrderLineSortCharacteristics(tables.Get(TableIdORDSORT), sourceKey,
            line.templateLineNumber, row.Field(lf::kLineNumber), context.Header(of::kOrderNumber),
            context.Header(of::kCompany));
        // The cart numbers given at insertion stay only when the package switch for it is on.
        if (!context.keepTemplateCartNumbers) {
            row.SetField(lf::kFirstCart, QString());
        }
        rows.Put(line.row, row);
    }
}

// Finds the template order that fits the current order and copies the line bearing the given
// template number. The caller gets no result: on failure the row is unchanged and a message is
// logged.
void CopyTemplateLineByNumber(TOrderLineContext &context, TOrderLineRow &row, const QString &number)
{
    QString templateKey, position;
    {
        TCallTables tables(context.owner);
        TDbfTb *orders = tables.Get(TableIdORDER);
        if (orders != nullptr) {
            orders->SetIndexNr(12);
            const QString company = context.Header(of::kCompany).rightJustified(of::kCompanyWidth);
            const QString templateCompany = L1("J") + company;
            const QString key[1] = { templateCompany };
            orders->FindKeyFields(key, TKeyFields { 1, of::kTemplateCompany });
            for (; !orders->Eof() && PaddedField(*orders, of::kTemplateCompany) == templateCompany;
                 orders->Next()) {
                // The first template of the company with the same auction centre, location and
                // cart type is taken. The texts are compared with their blanks, so the header must
                // hold them in stored form.
                if (PaddedField(*orders, of::kAuctionCentre) == context.Header(of::kAuctionCentre)
                    && PaddedField(*orders, of::kCompanyLocation)
                        == context.Header(of::kCompanyLocation)
                    && PaddedField(*orders, of::kCartType) == context.Header(of::kCartType)) {
                    templateKey = ::OrderKey(company, PaddedField(*orders, of::kOrderNumber));
                    break;
                }
            }
        }
        TDbfTb *lines = tables.Get(TableIdORDREG);
        if (!templateKey.isEmpty() && lines != nullptr) {
            const QString key[1] = { templateKey };
            lines->FindKeyFields(key, TKeyFields { 1, lf::kOrderKey });
            const double wanted = TextToFloat(number);
            for (; !lines->Eof() && PaddedField(*lines, lf::kOrderKey) == templateKey;
                 lines->Next()) {
                // Compared as numbers, so padding or leading zeros make no difference. Blank
                // fields are excluded first, as they would otherwise match a wanted number of 0.
                if (!IsBlank(PaddedField(*lines, lf::kTemplateLine))
                    && std::abs(TextToFloat(PaddedField(*lines, lf::kTemplateLine)) - wanted)
                        < 0.0001) {
                    position = PaddedField(*lines, lf::kPosition);
                    break;
                }
            }
        }
    }
    // Zero switches the cart numbering off in the copy.
    int noCart = 0;
    if (templateKey.isEmpty() || position.isEmpty()
        || !CopyTemplateLine(context, templateKey, position, noCart, false, row)) {
        LogOrderMessage(
            QStringLiteral(
                "Sjabloonregel niet gevonden [Veiling %1 - Bedrijfslocatie %2 - Kartype %3]")
                .arg(context.Header(of::kAuctionCentre), context.Header(of::kCompanyLocation),
                    context.Header(of::kCartType)));
    }
}
