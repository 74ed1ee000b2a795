/*
 * Selects orders up to a delivery date and moves them from the order tables to the sales archive.
 * The selection kept by the host links the two entry points: one fills it, the other checks it,
 * takes failing orders out and archives what is left. The accounting export runs between checking
 * and archiving, while the orders still exist. Per order the header is locked, the lines are
 * written as sales and packaging movements, and only then are the order's records blanked. A
 * failure stops the run at that order.
 */
#include "reports/question/order_archiving.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "core/tables/temp_tables.h"
#include "core/trade_rules.h"
#include "logistics/packaging_balances.h"
#include "masters/auctions.h"
#include "masters/system_settings.h"
#include "offers/accounting_export.h"
#include "offers/day_statement_exports.h"
#include "orders/cart_routines.h"
#include "orders/order.h"
#include "orders/order_line_routines.h"
#include "orders/order_line_sorts.h"
#include "orders/order_routines.h"
#include "products/product.h"
#include "products/vbn_products.h"
#include "reports/analysis/sales_archive.h"
#include "reports/question/question_host.h"

#include <array>
#include <cmath>
#include <exception>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;
using table_use::TrimBoth;

namespace {

namespace of = order_fields;
namespace lf = order_line_fields;

// An error list longer than this is cut and ends in "....".
constexpr int kErrorListLength = 60;

// DAGBUY field 3, the buyer of a buyer entry; the quantity that follows it
// is 8 characters wide.
constexpr int kBuyerEntryRelationField = 3;
constexpr int kBuyerEntryQuantityWidth = 8;
// DAGPTY fields 1 and 43: the consignment number and company of its keys.
constexpr int kLotNumberField = 1;
constexpr int kLotCompanyField = 43;

// ARCHIEF fields that hold numbers: stored right-aligned in their width.
const std::set<int> kNumberArchiveFields = { 3, 5, 6, 8, 18, 28 };

// The sales archive's order-line failure: what the run reports before it
// stops and keeps the order.
class TArchiveFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using TOrderKey = std::array<QString, 2>;

// The selected keys (company, order number) in key order. Read first, so
// that taking an order out of the selection does not disturb the walk.
std::vector<TOrderKey> SelectedOrders(TRcSlTb &selection)
{
    std::vector<TOrderKey> orders;
    selection.SetIndexNr(1);
    // Both key[0] and key[1] are read below, so there is room for at least two parts whatever the
    // selection's own key counts.
    std::vector<QString> key(std::size_t(std::max(2, KeyPartCount(selection.OwnKey()))));
    bool more = selection.FirstSelection(key);
    while (more) {
        orders.push_back({ key[0], key[1] });
        selection.Next();
        more = !selection.Eof() && selection.ReadKeyValues(selection.OwnKey(), key)
            && !KeyValuesBlank(key, selection.OwnKey());
    }
    return orders;
}

// A list of exactly 60 characters stays whole. A longer one becomes 64 characters with the dots,
// and the cut may fall within an order number.
QString CutErrorList(const QString &list)
{
    return list.size() > kErrorListLength ? list.left(kErrorListLength) + u"...."_s : list;
}

// Only a capital J counts, with blanks around it allowed; an empty field is a no.
bool IsYes(const QString &text) { return TrimBoth(text) == QLatin1String("J"); }

// The shelves per cart of the auction that are not rented separately; 0 for
// an auction that has no such setting.
int RentFreeShelves(const QString &auctionCode)
{
    // The position in this list is the index into RentFreeShelvesPerCart: "VBA" reads element 1.
    // The two lists must keep the same order.
    static const char *const kAuctions[] = { "FH", "VBA", "VON", "VRM" };
    const QString code = TrimBoth(auctionCode);
    for (std::size_t i = 0; i < std::size(kAuctions); ++i) {
        if (code == QLatin1String(kAuctions[i])) {
            return RentFreeShelvesPerCart[i];
        }
    }
    return 0;
}

// One run of ArchiveOrders over its own tables.
class TOrderArchiving {
public:
    // Only a reference to the selection is kept, so the selection must outlive the run.
    explicit TOrderArchiving(TRcSlTb &selection)
        : m_selection(selection)
    {
    }

    // Must have returned true before Check or Archive is called, because both reach their records
    // through these tables.
    bool OpenTables();
    // Phase 1 and the questions; true when the archiving is to go on.
    bool Check(bool checkDayStatements, bool checkPayment);
    // Reads the selection afresh, so the orders that Check took out are not archived.
    void Archive();

private:
    // Dereferences without a test: the id must be one of those opened in OpenTables.
    TDbfTb &Table(int id) const { return *m_tables.GetTable(id); }
    bool FindOrder(const TOrderKey &key);
    // One order; false when it stopped the run (reported).
    bool ArchiveOrder(const TOrderKey &key);
    void ArchiveLine(const TOrderKey &key, const QString &orderKey, const QString &line, const QString &nextKind);
    void ArchiveFromOrderLine(const TOrderKey &key, const QString &orderKey, const QString &lineNumber,
        const QString &product, const QString &kind, const QString &nextKind, const QString &vbnCode,
        const QString &decorum, const std::array<QString, 4> &sortCodes);
    void Book(const QString &company, const QString &relation, double extensions, double layers, double carts,
        const QString &orderNumber, const QString &cartType);
    void AddSale(QStringList values, const QString &quantity, const QString &amount);
    QStringList CommonValues(
        const QString &product, const QString &decorum, const std::array<QString, 4> &sortCodes) const;

    TRcSlTb &m_selection;
    TDbList m_tables;
    // Decides which kinds of order line are archived and how a "D" line gets its amount; read
    // once, when the tables are opened.
    bool m_switch35 = false;
    // The price per piece of the last product line, for the partial lines
    // below it (switch 35); kept over the whole run.
    double m_rememberedPrice = 0;

    // The header of the order being archived.
    struct THeader {
        // Overwritten for each order before its lines are handled. The methods for lines, values
        // and bookings read it without receiving it as a parameter.
        QString buyer, transporter, auctionCentre, salesMethod, deliveryYmd, auctionYmd, cartType, deliveryLocation,
            location;
    } m_header;
};

bool TOrderArchiving::OpenTables()
{
    const bool opened = OpenDbfTbls(nullptr,
        { TTableSpec(TableIdORDER), TTableSpec(TableIdORDREG), TTableSpec(TableIdORDSORT), TTableSpec(TableIdKARBEL),
            TTableSpec(TableIdDAGPTY), TTableSpec(TableIdDAGBUY), TTableSpec(TableIdARCHIEF),
            TTableSpec(TableIdDCSALDO), TTableSpec(TableIdPROD), TTableSpec(TableIdVBNSCD), TTableSpec(TableIdLOCATIE),
            TTableSpec(TableIdINSTEL) },
        false, m_tables);
    if (opened) {
        m_switch35 = IsSystemSwitch35(&Table(TableIdINSTEL));
    }
    return opened;
}

// A hit counts only when company and number of the record equal the key. On success ORDER stands
// on that record, on which the callers then read fields, lock or blank.
bool TOrderArchiving::FindOrder(const TOrderKey &key)
{
    TDbfTb &orders = Table(TableIdORDER);
    orders.SetIndexNr(order_indexes::kKey);
    return orders.FindKeyValues(key) && orders.GetFieldPadded(of::kCompany) == key[0]
        && orders.GetFieldPadded(of::kOrderNumber) == key[1];
}

// Sorts the selected orders into good and failing ones and removes the failing ones from the
// selection. An order that fails the payment check is not tested for day statements, so it appears
// in one of the two error lists only.
bool TOrderArchiving::Check(bool checkDayStatements, bool checkPayment)
{
    const std::vector<TOrderKey> orders = SelectedOrders(m_selection);
    QString dayStatementErrors;
    QString paymentErrors;
    bool aborted = false;
    {
        TProgressScope progress(
            u"Archiveren orders. Bezig met controleren orders en dagafschriften"_s, qint64(orders.size()));
        TDbfTb &lines = Table(TableIdORDREG);
        const int lineWidth = lines.FieldWidth(lf::kLineNumber);
        const int productWidth = lines.FieldWidth(lf::kProduct);
        const int letterWidth = lines.FieldWidth(lf::kLetterNumber);
        qint64 done = 0;
        for (const TOrderKey &key : orders) {
            if (progress.Cancelled()) {
                aborted = true;
                break;
            }
            // An order that no longer exists is neither an error nor taken out; Archive passes
            // over it in the same way.
            if (FindOrder(key)) {
                TDbfTb &order = Table(TableIdORDER);
                // A template or forecast order counts as a payment error without its lines being
                // read, and is named in that list whatever checks were asked for.
                bool paymentFails
                    = IsYes(order.GetFieldPadded(of::kIsTemplate)) || IsYes(order.GetFieldPadded(of::kIsForecast));
                bool dayStatementsFail = false;
                if (!paymentFails) {
                    const QString orderKey = key[0] + key[1];
                    QStringList paidLines;
                    if (checkPayment) {
                        // Besides its verdict this call fills paidLines, which the day-statement
                        // check below uses.
                        paymentFails = !CollectPaidOrderLines(&lines, orderKey, paidLines);
                    } else if (checkDayStatements) {
                        // Without the payment check its list stays empty and
                        // would pass every order: the paid lines are read for
                        // the day-statement check alone, changing nothing.
                        ListPaidOrderLines(&lines, orderKey, paidLines);
                    }
                    if (!paymentFails && checkDayStatements) {
                        dayStatementsFail = !AllDayStatementLotsApproved(
                            &Table(TableIdDAGPTY), key[0], lineWidth, productWidth, paidLines, letterWidth);
                    }
                }
                if (paymentFails || dayStatementsFail) {
                    QString &list = paymentFails ? paymentErrors : dayStatementErrors;
                    list += TrimLeftSpaces(key[1]) + QLatin1Char(' ');
                    // The call toggles, so it may be made only once per order: a second time would
                    // select the order again. The walk itself runs over a copy of the keys and is
                    // not disturbed.
                    m_selection.ToggleSelection(key);
                }
            }
            progress.Step(++done, qint64(orders.size()));
        }
    }
    if (aborted) {
        // Orders not yet checked must never be archived unchecked.
        ShowGlyphMessage(
            2, u"Archiveren orders afgebroken tijdens het controleren. Er is niets gearchiveerd."_s, QStringList(), 0);
        return false;
    }
    // Counted after the failing orders were taken out. Of three orders with two failing one is
    // left and the question follows; with three failing nothing is left and the run ends.
    const int left = m_selection.SelectionCount();
    if (dayStatementErrors.isEmpty() && paymentErrors.isEmpty()) {
        // Here "Ja" is preselected, both without errors and after an error report that leaves
        // orders over.
        return ShowChoiceWindow(nullptr, 1, QString(), u"Geen fouten aangetroffen. Wilt u doorgaan met archiveren?"_s,
                   u"Nee"_s, u"Ja"_s, kChoiceSecond)
            == kChoiceSecond;
    }
    QString text = u"Er zijn fouten gevonden. "_s;
    if (!dayStatementErrors.isEmpty()) {
        text += u"Dagafschriften zijn niet goedgekeurd/definitief bij order(s): "_s + CutErrorList(dayStatementErrors)
            + u". "_s + u"\n\r"_s;
    }
    if (!paymentErrors.isEmpty()) {
        text += u"Regels zijn niet gemarkeerd als betaald bij order(s): "_s + CutErrorList(paymentErrors) + u". "_s;
    }
    ShowGlyphMessage(3, text, QStringList(), 0);
    if (left == 0) {
        ShowGlyphMessage(
            3, u"Geen order zonder fouten aangetroffen. Er wordt geen enkele order gearchiveerd"_s, QStringList(), 0);
        return false;
    }
    return ShowChoiceWindow(
               nullptr, 1, QString(), u"Wilt u doorgaan met archiveren?"_s, u"Nee"_s, u"Ja"_s, kChoiceSecond)
        == kChoiceSecond;
}

void TOrderArchiving::Archive()
{
    const std::vector<TOrderKey> orders = SelectedOrders(m_selection);
    // A new display starts with its abort flag cleared.
    TProgressScope progress(u"Bezig met archiveren van orders."_s, qint64(orders.size()));
    qint64 done = 0;
    for (const TOrderKey &key : orders) {
        // Tested between orders only, so Esc does not leave an order half archived.
        if (progress.Cancelled()) {
            ShowGlyphMessage(2,
                u"Archiveren orders afgebroken. De orders die nog niet gearchiveerd waren, zijn niet gewijzigd."_s,
                QStringList(), 0);
            return;
        }
        // A missing order is skipped and the run goes on. A false result from ArchiveOrder ends it
        // without a further message, as the reason has already been shown.
        if (FindOrder(key) && !ArchiveOrder(key)) {
            return;
        }
        progress.Step(++done, qint64(orders.size()));
    }
}

// Works in three steps, each with its own failure message: lock the header, write the lines to the
// archive, blank the order. The message depends on the step because the state left behind differs.
bool TOrderArchiving::ArchiveOrder(const TOrderKey &key)
{
    const QString orderKey = key[0] + key[1];
    const QString number = TrimLeftSpaces(key[1]);
    TDbfTb &orders = Table(TableIdORDER);
    ReadOrderHeaderForQuestion(&orders, key[0], key[1], m_header.buyer, m_header.transporter, m_header.auctionCentre,
        m_header.salesMethod, m_header.deliveryYmd, m_header.auctionYmd, m_header.cartType, m_header.deliveryLocation,
        m_header.location);
    // The header stays locked from before the first archive write until it
    // is deleted: an order open elsewhere is never archived behind its
    // user's back, and a header that could not be deleted after its sales
    // went into the archive cannot happen.
    try {
        // The order is looked up again just before locking, because the lock applies to the record
        // on which ORDER stands. An order that has vanished meanwhile does not stop the run.
        if (!FindOrder(key)) {
            return true;
        }
        orders.EditWithRetry(3000);
    } catch (const std::exception &failure) {
        ShowGlyphMessage(3,
            u"Archiveren gestopt bij order %1: de order is in gebruik (%2)"_s.arg(
                number, QString::fromUtf8(failure.what())),
            QStringList { u"Deze order en de orders erna zijn niet gearchiveerd."_s }, 0);
        return false;
    }
    try {
        QStringList lines;
        if (!ListOrderLinesForRegistration(&Table(TableIdORDREG), orderKey, &lines)) {
            throw TArchiveFailure("de orderregels konden niet gelezen worden");
        }
        // The kind is the last character of each listed line. Its position is taken from the first
        // line and used for the others, which relies on all lines being equally long.
        const int kindAt = int(lines.isEmpty() ? 0 : lines.front().size() - 1);
        for (int i = 0; i < lines.size(); ++i) {
            // The last line has no successor and gets "P", as if a new product line followed. With
            // switch 35 a closing product line without partial lines is archived because of this.
            const QString nextKind = i + 1 < lines.size() ? lines.at(i + 1).mid(kindAt, 1) : u"P"_s;
            ArchiveLine(key, orderKey, lines.at(i), nextKind);
        }
    } catch (const std::exception &failure) {
        // Nothing of the order is deleted: what went into the archive or the
        // packaging balances before the failure stays, and is named.
        orders.Cancel();
        ShowGlyphMessage(3, u"Archiveren gestopt bij order %1: %2"_s.arg(number, QString::fromUtf8(failure.what())),
            QStringList { u"Deze order en de orders erna zijn niet verwijderd."_s,
                u"Wat van deze order al in het archief of de fustsaldi staat, blijft daar staan."_s },
            0);
        return false;
    }
    try {
        // From here the sales are in the archive. A failure in this block is therefore reported as
        // an incomplete deletion and not as an order that was kept.
        orders.BlankRecord(orders.FieldCount());
        // Lines, sort values and cart records have company and order number together in their
        // first field, so this one key part reaches all records of the order in each table.
        const std::array<QString, 1> lineKey { orderKey };
        Table(TableIdORDREG).BlankRecordsWithKey(lineKey, TKeyFields { 1, 1 });
        Table(TableIdORDSORT).BlankRecordsWithKey(lineKey, TKeyFields { 1, 1 });
        Table(TableIdKARBEL).BlankRecordsWithKey(lineKey, TKeyFields { 1, 1 });
    } catch (const std::exception &failure) {
        ShowGlyphMessage(3,
            u"Order %1 is gearchiveerd maar niet geheel verwijderd: %2"_s.arg(
                number, QString::fromUtf8(failure.what())),
            QStringList { u"Het archiveren is gestopt."_s }, 0);
        return false;
    }
    return true;
}

// Looks first for the real buyers in the day statements of the line's delivery notes. Each buyer
// entry becomes a sale of its own; the order line itself is the source only when no entry was
// found.
void TOrderArchiving::ArchiveLine(
    const TOrderKey &key, const QString &orderKey, const QString &line, const QString &nextKind)
{
    TDbfTb &lines = Table(TableIdORDREG);
    int at = 0;
    // Cuts the next field from the line and moves on by that field's width. The calls must follow
    // the order in which the line was composed. The calls below without a result are needed as
    // well: they step over fields not used here.
    auto take = [&](int field) {
        const int width = lines.FieldWidth(field);
        const QString part = line.mid(at, width);
        at += width;
        return part;
    };
    const QString lineNumber = take(lf::kLineNumber);
    const QString product = take(lf::kProduct);
    take(lf::kLetterNumber);
    take(lf::kVbnProductGroup);
    const QString decorum = take(lf::kDecorum);
    take(lf::kLetterVersion);
    const QString kind = take(lf::kKind);

    QStringList versions;
    QStringList letters;
    // Fills two lists that belong together by index: the version at place i goes with the letter
    // at place i.
    ListLettersOfOrderLine(&Table(TableIdKARBEL), orderKey, versions, letters, lineNumber);
    const QString vbnCode = GetProductVbnCode(&Table(TableIdPROD), product);
    std::array<QString, 4> flags;
    std::array<QString, 4> sortCodes;
    GetVbnProductSortCodes(&Table(TableIdVBNSCD), nullptr, vbnCode, flags, sortCodes);

    TDbfTb &lots = Table(TableIdDAGPTY);
    TDbfTb &buyers = Table(TableIdDAGBUY);
    const int relationWidth = buyers.FieldWidth(kBuyerEntryRelationField);
    bool fromDayStatements = false;
    for (int i = 0; i < letters.size(); ++i) {
        QStringList lotKeys;
        TDayStatementLotFacts facts;
        // The auction date of the order header is part of the search, next to company, letter and
        // version. Without a lot found, the entries stay empty and this letter adds no sale.
        FindDayStatementLot(&lots, key[0], letters.at(i), versions.value(i), m_header.auctionYmd, lotKeys, facts);
        QStringList entries;
        if (!lotKeys.isEmpty()) {
            CollectDayStatementBuyers(
                &buyers, lotKeys, entries, lots.FieldWidth(kLotCompanyField), lots.FieldWidth(kLotNumberField));
        }
        double layers = TextToFloat(facts.looseShelves);
        double carts = TextToFloat(facts.carts);
        for (const QString &entry : std::as_const(entries)) {
            // An entry is the buyer, then 8 characters of quantity, then the amount. With a buyer
            // width of 6, the quantity starts at position 6 and the amount at 14.
            const QString buyer = entry.left(relationWidth);
            const QString quantity = entry.mid(relationWidth, kBuyerEntryQuantityWidth);
            const QString amount = entry.mid(relationWidth + kBuyerEntryQuantityWidth);
            // With three buyers and 2 carts the bookings are 2, 0 and 0 carts. The first argument
            // after the buyer, the extensions, is 0 for sales from day statements.
            Book(key[0], buyer, 0, layers, carts, key[1], facts.cartType);
            // The packaging of a consignment is booked once, on its first buyer.
            layers = 0;
            carts = 0;
            QStringList values = CommonValues(product, decorum, sortCodes);
            // The index is the ARCHIEF field number less one, so that the field numbers stay
            // readable.
            values[3 - 1] = buyer;
            values[6 - 1] = facts.vbnProduct;
            values[7 - 1] = facts.cartType;
            values[8 - 1] = facts.packaging;
            values[12 - 1] = facts.registrationCode;
            for (int s = 0; s < 4; ++s) {
                values[13 - 1 + s] = facts.sortValues[std::size_t(s)];
            }
            // Sales from a day statement get a fixed "N" in the field that ArchiveFromOrderLine
            // fills with the levy.
            values[17 - 1] = u"N"_s;
            values[21 - 1] = facts.quality;
            AddSale(values, quantity, amount);
            fromDayStatements = true;
        }
    }
    // A line whose delivery notes gave no buyer at all (no day statement of
    // them, or the payment check cleared its note number) is archived from
    // the order line: otherwise its sale would be gone with the order.
    if (!fromDayStatements) {
        ArchiveFromOrderLine(key, orderKey, lineNumber, product, kind, nextKind, vbnCode, decorum, sortCodes);
    }
}

// Archives the sale under the buyer of the order header. Whether the line counts at all depends on
// its kind, on switch 35 and on the kind of the line after it.
void TOrderArchiving::ArchiveFromOrderLine(const TOrderKey &key, const QString &orderKey, const QString &lineNumber,
    const QString &product, const QString &kind, const QString &nextKind, const QString &vbnCode,
    const QString &decorum, const std::array<QString, 4> &sortCodes)
{
    TOrderLineAmounts amounts;
    ReadOrderLineAmounts(&Table(TableIdORDREG), orderKey, lineNumber, amounts);
    QString layers = amounts.layers;
    // For cart type 001 the layers of the order line are replaced by the sum of the layers above
    // the number that is free of rent at this auction.
    if (TrimBoth(m_header.cartType) == QLatin1String("001")) {
        QString auction;
        QString location;
        SplitAuctionKey(Table(TableIdLOCATIE), m_header.auctionCentre, auction, location);
        double above = 0;
        SumLayersAbove(nullptr, &Table(TableIdKARBEL), orderKey, above, RentFreeShelves(auction), lineNumber);
        // A sum that rounds to nothing is left empty instead of becoming a zero: 0.4 gives an
        // empty text, 2.6 gives 3.
        layers = std::abs(above) < 0.5 ? QString() : FormatFixed(above, 10, 0);
    }
    TOrderLineSortValues sortValues;
    GetOrderLineSortValues(&Table(TableIdORDSORT), orderKey, lineNumber, sortValues, sortCodes);

    QString amount = amounts.amount;
    bool archived = false;
    const QString ownKind = TrimBoth(kind);
    if (m_switch35) {
        if (IsClockSalesMethod(m_header.salesMethod) || IsDirectSalesMethod(m_header.salesMethod)) {
            if (ownKind == QLatin1String("P")) {
                // Remembered even when this product line is itself not archived, because the
                // partial lines below it are valued with it.
                m_rememberedPrice = TextToFloat(amounts.unitPrice);
            } else if (ownKind == QLatin1String("D")) {
                // A partial line is valued at the price of its product line: after a price of
                // 0.25, a line of 400 units gets 100.00.
                amount = FormatFixed(TextToFloat(amounts.totalUnits) * m_rememberedPrice, 12, 2);
            }
        }
        // With the switch on, a product line followed by partial lines is replaced by them, which
        // prevents counting the sale twice. In the series P, D, D, P, P the first P is left out
        // and the other four are archived.
        archived = ownKind == QLatin1String("D")
            || (ownKind == QLatin1String("P") && TrimBoth(nextKind) == QLatin1String("P"));
    } else {
        // With the switch off it is the other way round: the product lines are archived and the
        // partial lines are not.
        archived = ownKind == QLatin1String("P");
    }
    // This comes before the booking, so a line that is not archived moves no packaging either.
    if (!archived) {
        return;
    }
    Book(key[0], m_header.buyer, TextToFloat(amounts.third), TextToFloat(layers), TextToFloat(amounts.carts), key[1],
        m_header.cartType);
    QStringList values = CommonValues(product, decorum, sortCodes);
    values[3 - 1] = m_header.buyer;
    values[6 - 1] = vbnCode;
    values[7 - 1] = m_header.cartType;
    values[8 - 1] = amounts.packaging;
    values[12 - 1] = amounts.registrationCode;
    for (int s = 0; s < 4; ++s) {
        // Fields 13 to 16 hold the sort values; the codes to which they belong are put in fields
        // 23 to 26 by CommonValues, in the same order.
        values[13 - 1 + s] = sortValues.values[std::size_t(s)];
    }
    values[17 - 1] = amounts.levy;
    values[21 - 1] = amounts.quality;
    AddSale(values, amounts.totalUnits, amount);
}

// Fills the fields that are the same for both sources of a sale. The others stay empty until the
// caller sets them, and AddSale leaves empty ones alone.
QStringList TOrderArchiving::CommonValues(
    const QString &product, const QString &decorum, const std::array<QString, 4> &sortCodes) const
{
    QStringList values(archive_fields::kFieldCount);
    values[4 - 1] = m_header.auctionYmd;
    values[5 - 1] = product;
    values[18 - 1] = m_header.transporter;
    values[19 - 1] = m_header.auctionCentre;
    values[20 - 1] = m_header.salesMethod;
    for (int s = 0; s < 4; ++s) {
        values[23 - 1 + s] = sortCodes[std::size_t(s)];
    }
    values[27 - 1] = m_header.deliveryYmd;
    values[28 - 1] = m_header.deliveryLocation;
    values[29 - 1] = decorum;
    values[30 - 1] = m_header.location;
    return values;
}

void TOrderArchiving::Book(const QString &company, const QString &relation, double extensions, double layers,
    double carts, const QString &orderNumber, const QString &cartType)
{
    // A refused booking becomes an exception, which ends in ArchiveOrder: the header is released,
    // nothing is deleted and the run stops.
    if (!BookPackagingMovement(&Table(TableIdDCSALDO), company, relation, extensions, layers, carts,
            TrimLeftSpaces(orderNumber), m_header.auctionYmd, cartType)) {
        throw TArchiveFailure("de fustsaldi konden niet bijgewerkt worden");
    }
}

// The list is taken by value, because the fields are rewritten here. Quantity and amount go to the
// archive beside the list and are not brought into stored form.
void TOrderArchiving::AddSale(QStringList values, const QString &quantity, const QString &amount)
{
    // The values come from ORDER, ORDREG and the day statements, whose
    // fields are wider or narrower than the archive's: each is brought into
    // the archive field's stored form, so that equal sales are found equal.
    TDbfTb &archive = Table(TableIdARCHIEF);
    for (int field = 1; field <= values.size(); ++field) {
        QString &value = values[field - 1];
        if (value.isEmpty() || field > archive.FieldCount()) {
            continue;
        }
        const int width = archive.FieldWidth(field);
        if (kNumberArchiveFields.count(field) != 0) {
            // In a field 6 wide, "5" becomes "     5". A value of only blanks becomes empty
            // instead of a row of blanks.
            value = IsBlank(value) ? QString()
                                   : PadLeft(TrimBoth(value), std::uint16_t(width), QLatin1Char(' ')).right(width);
        } else {
            // Text loses its trailing blanks and is cut at the field width; leading blanks stay.
            value = TrimRightSpaces(value).left(width);
        }
    }
    if (!AddToSalesArchive(&archive, values, quantity, amount)) {
        throw TArchiveFailure("het verkooparchief of zijn teller kon niet gebruikt worden");
    }
}

} // namespace

// Fills the host's selection with the current company's orders up to the given delivery date and
// returns how many there are. An earlier selection is emptied first, so repeated calls do not add
// up.
int SelectOrdersForArchiving(TQuestionHost &host, const QString &dateText)
{
    TRcSlTb *selection = host.RecordSelection();
    if (selection == nullptr) {
        bool ok = false;
        auto made = std::make_unique<TRcSlTb>(nullptr, ok, TableIdORDER);
        if (!ok) {
            return 0; // the table layer has said why
        }
        host.SetRecordSelection(std::move(made));
        // The selection now belongs to the host, so the pointer is fetched from there again.
        selection = host.RecordSelection();
    } else {
        ClearSelection(selection);
    }
    const QString method = TrimBoth(host.FieldText(59));
    const QString untilYmd = DateTextToYmd(TrimBoth(dateText));
    try {
        table_use::TTableUse use(nullptr, nullptr, TableIdORDER);
        if (!use) {
            return selection->SelectionCount();
        }
        TDbfTb &orders = *use.Table();
        // This index runs by company and then by delivery date. The loop can therefore stop at the
        // first order of another company or past the date.
        orders.SetIndexNr(order_indexes::kByDeliveryDate);
        // Brought to the full field width, because it is compared below with the padded field: a
        // shorter number would equal no record.
        const QString company = PadRight(
            TrimRightSpaces(CurrentCompanyNumber), std::uint16_t(orders.FieldWidth(of::kCompany)), QLatin1Char(' '));
        const std::array<QString, 1> start { company };
        orders.FindKeyValues(start);
        for (; !orders.Eof() && orders.RecNo() != 0 && orders.GetFieldPadded(of::kCompany) == company
             && orders.GetFieldPadded(of::kDeliveryDateYmd) <= untilYmd;
             orders.Next()) {
            // An empty method takes every order and "AVV" takes all but "FAC". Any other value
            // must match the order's own method exactly.
            const QString own = TrimBoth(orders.GetFieldPadded(of::kSalesMethod));
            const bool passes
                = method.isEmpty() || (method == QLatin1String("AVV") ? own != QLatin1String("FAC") : own == method);
            if (passes) {
                // The toggle selects here, since the selection started empty and the walk meets
                // each order once.
                selection->ToggleCurrentRecord(orders);
            }
        }
    } catch (const std::exception &) {
        // The table layer has reported it; the orders found so far stay.
    }
    return selection->SelectionCount();
}

// Returns false only when nothing was selected. A declined question, failed tables or a stopped
// run also give true, after the reason was shown or the user chose to stop.
bool ArchiveOrders(TQuestionHost &host, bool checkDayStatements, bool checkPayment)
{
    TRcSlTb *selection = host.RecordSelection();
    if (selection == nullptr || selection->SelectionCount() == 0) {
        ShowGlyphMessage(2, u"Er zijn geen orders geselecteerd."_s, QStringList(), 0);
        return false;
    }
    {
        // The block ends the run and its tables before the selection, to which the run refers, is
        // cleared.
        TOrderArchiving run(*selection);
        if (!run.OpenTables()) {
            ShowGlyphMessage(
                3, u"Archiveren orders niet gestart: de tabellen konden niet geopend worden."_s, QStringList(), 0);
        } else if (run.Check(checkDayStatements, checkPayment) && ExportAccountingFiles(*selection)) {
            // Reached only after the checks were passed and the export succeeded. The export must
            // come first: it works from the selected orders, which archiving deletes.
            run.Archive();
        }
    }
    // Done whatever the outcome, so a next attempt begins with selecting the orders again.
    host.SetFieldText(4, QString());
    ClearSelection(selection);
    return true;
}
