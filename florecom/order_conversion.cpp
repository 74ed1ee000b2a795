/*
 * Turns received FlorEcom orders into sales orders with their lines, sorting characteristics and
 * carts. BookFeOrders, hung into the EDI pass, calls Run, which opens the tables and lets
 * ConvertCompanyOrders walk the orders of the current company. ConvertOrder checks an order's
 * numbers first, then sends each line to a sales order with the same delivery details, found in
 * m_runOrders, joined after a question or newly made. ConvertOrderLine writes the line, after
 * which its carts are loaded; the header totals follow once per order. Only then is the received
 * order stamped, and a stop takes effect between orders.
 */
#include "florecom/order_conversion.h"

#include "core/app_functions.h"
#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/invisible_busy_task.h"
#include "core/lists.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "edi/florecom_order_queries.h"
#include "edi/message_processor.h"
#include "masters/auctions.h"
#include "masters/company.h"
#include "masters/package_switches.h"
#include "masters/registration_codes.h"
#include "masters/relation.h"
#include "masters/relation_contacts.h"
#include "masters/system_settings.h"
#include "orders/delivery_note_renumbering.h"
#include "orders/order.h"
#include "orders/order_line_routines.h"
#include "orders/order_line_sorts.h"
#include "orders/order_routines.h"
#include "orders/relation_products.h"
#include "products/product.h"
#include "products/product_load.h"
#include "products/product_locations.h"
#include "products/vbn_products.h"

#include <cmath>
#include <exception>

using namespace Qt::StringLiterals;
using table_use::PaddedField;
using table_use::TrimBoth;

namespace of = order_fields;
namespace lf = order_line_fields;
namespace sf = order_sort_fields;

namespace {

// Fills up on the right to the field's width. Callers that need an exact length add left()
// themselves.
QString ConversionPadded(const QString &text, int width)
{
    return PadRight(text, std::uint16_t(width), QLatin1Char(' '));
}

// A blank or any text other than "J" or "j" counts as no.
bool IsYes(const QString &text) { return TrimBoth(text).toUpper() == "J"_L1; }

// "G" accepted and "B" approved: the lines that become order lines.
bool IsAcceptedStatus(const QString &status)
{
    const QString letter = TrimBoth(status).toUpper();
    return letter == "G"_L1 || letter == "B"_L1;
}

// The line routines read between the orders' stop checks, never inside one
// order: an order is converted whole or not at all.
const bool kNoStop = false;

// ---- small text helpers ----

QString Cut(const QString &text, int width) { return TrimRightSpaces(text).left(width); }

// Right-aligned as number fields are stored: "12" in width 6 becomes "    12". A blank text stays
// empty and does not turn into a row of blanks.
QString RightIn(const QString &text, int width)
{
    const QString trimmed = TrimBoth(text);
    return trimmed.isEmpty() ? QString() : PadLeft(trimmed, std::uint16_t(width), QLatin1Char(' '));
}

// Compares without padding, so "    12" equals "12" and a blank field equals an empty string.
bool SameTrimmed(const QString &a, const QString &b) { return TrimBoth(a) == TrimBoth(b); }

QString YmdOrBlank(const QString &dateText) { return IsBlank(dateText) ? QString() : DateTextToYmd(dateText); }

// Makes the 12-character delivery key of the order lines: 20310204 and "07:30" give 203102040730.
// A blank date or time becomes zeros, so the key keeps its length.
QString DateTimeKeyOf(const QString &ymd, const QString &time)
{
    const QString date = IsBlank(ymd) ? u"00000000"_s : ConversionPadded(ymd, 8).left(8);
    // Skips the third character, so the time must be in the form hh:mm with two digits for the
    // hour.
    const QString hhmm =
        IsBlank(time) ? u"0000"_s : ConversionPadded(time, 5).mid(0, 2) + ConversionPadded(time, 5).mid(3, 2);
    return date + hhmm;
}

// The name of the first number of a received line that does not fit the
// sales-order line it would be written into; empty when all fit.
QString LineNumberThatDoesNotFit(const TStrList &line, const TDbfTb &orderLines)
{
    // Width 0 gives the text without padding, so its length is the room the number needs. The
    // decimals and their separator count too: 1234.5 with three decimals takes 8 places.
    const auto fits = [&orderLines](double value, int field, int decimals) {
        return FormatFixed(value, 0, decimals).size() <= orderLines.FieldSize(field);
    };
    // Rounded as in ConvertOrderLine, so that the number tested is the number written.
    const double packages = double(RoundToInteger(TextToFloat(line.Get(29))));
    const double pieces = TextToFloat(line.Get(18));
    const double total = TextToFloat(line.Get(26));
    const double price = TextToFloat(line.Get(11));
    if (!fits(packages, lf::kPackages, 0)) {
        return u"aantal fust"_s;
    }
    if (!fits(pieces, lf::kUnitsPerPackage, 0)) {
        return u"aantal stuks per fust"_s;
    }
    // Both totals are tested because either may be written: the received one on an unsplit line,
    // packages times pieces on a line split over carts.
    if (!fits(total, lf::kTotalUnits, 0) || !fits(packages * pieces, lf::kTotalUnits, 0)) {
        return u"totaal aantal stuks"_s;
    }
    if (!fits(price, lf::kUnitPrice, 3)) {
        return u"prijs"_s;
    }
    // The amount is worked out from the received total, in the same way as ConvertOrderLine fills
    // it.
    if (!fits(total * price, lf::kAmount, 3)) {
        return u"bedrag"_s;
    }
    return QString();
}

// A load figure or cart count in the field's width, blank when zero and
// `blankZero`; blank too when it does not fit, as a figure cut to its first
// digits would be another figure (a thousand packages without load figures
// make a layer of a thousand).
QString WholeIn(double value, int width, bool blankZero)
{
    // In width 3 the value 1000 makes four characters and gives a blank. With blankZero a value
    // that rounds to zero, such as 0.3, gives a blank as well.
    const QString text = FormatFixed(value, width, 0);
    if (text.size() > width || (blankZero && RoundToInteger(value) == 0)) {
        return QString();
    }
    return text;
}

// Rounds up and never goes below zero: 2.083 becomes 3. The small subtraction keeps a sum that
// came out a hair above 3 from turning into 4.
std::int64_t CeilWhole(double value) { return std::max<std::int64_t>(0, std::int64_t(std::ceil(value - 1e-9))); }

} // namespace

// The six delivery details that decide whether two lines share a sales order. The order number,
// auction and delivery key are left out, as they are filled in only after an order was chosen. The
// comparison is exact, so both sides must be padded alike.
bool TOrdSamenvoegInfo::Matches(const TOrdSamenvoegInfo &other) const
{
    return dpId == other.dpId && hcId == other.hcId && cartType == other.cartType &&
           departureDate == other.departureDate && departureTime == other.departureTime &&
           seRelation == other.seRelation;
}

TFEOrderExporter::TFEOrderExporter()
{
    // Read once per exporter; a change of the setting during a run has no effect on that run. Run
    // has not opened the tables yet, hence the null table.
    m_cartSplitSwitch = IsYes(GetPackageSetting(nullptr, 46));
}

TFEOrderExporter::~TFEOrderExporter() = default;

// Other methods use the result without a null test, which holds because Run checks each table in
// its list first.
TDbfTb *TFEOrderExporter::Table(int tableId) const { return m_tables.GetTable(tableId); }

// Sends a text to the message log, when there is one, and to the progress report of the pass.
void TFEOrderExporter::Log(const QString &text)
{
    if (TheMessageLogger) {
        TheMessageLogger->AddMessage(text);
    }
    ReportMessage(2, text, m_progress);
}

// Returns true only when the conversion went through and nobody stopped it. The caller tells a
// stop from a failure by stopFlag.
bool TFEOrderExporter::Run(QObject *owner, TBusyWorkerLog *progress, int mode, bool &stopFlag)
{
    m_progress = progress;
    // A pass that was already stopped opens no tables and writes nothing.
    if (stopFlag) {
        if (TheMessageLogger) {
            TheMessageLogger->AddMessage(QString::fromUtf8(kFeConversionFailed), {}, true, 5);
        }
        return false;
    }
    const std::vector<TTableSpec> tables{
        TableIdBEDRF, TableIdRELATIE, TableIdRLCONT, TableIdPROD,   TableIdLOCATIE, TableIdAFLOC,
        TableIdKEUZE, TableIdFEORD,   TableIdFEORDR, TableIdFEORDC, TableIdFUSTBEL, TableIdFUST,
        TableIdFEORDS, TableIdFEORDRC, TableIdORDER, TableIdORDREG, TableIdORDSORT, TableIdVSTLOC,
        TableIdINSTEL, TableIdKARBEL, TableIdPRODBEL, TableIdREGCD, TableIdRELPROD, TableIdPRODLOC,
        TableIdVBNPROD};
    bool opened = OpenDbfTbls(owner, tables, false, m_tables);
    for (const TTableSpec &table : tables) {
        // Looks at each table as well as at the overall result, since the code below dereferences
        // them. The list must hold table numbers: std::get<int> throws on a spec made from a name.
        opened = opened && Table(std::get<int>(table)) != nullptr;
    }
    if (!opened) {
        if (TheMessageLogger) {
            TheMessageLogger->AddMessage(QString::fromUtf8(kFeConversionTablesFailed), {}, true, 5);
        }
        return false;
    }
    // Both are set before the conversion starts: the owner is needed for windows and counters, the
    // mode for the question about joining an earlier order.
    m_owner = owner;
    m_mode = mode;
    const bool completed = ConvertCompanyOrders(stopFlag);
    return completed && !stopFlag;
}

// Converts the open orders of the current company one by one. An order ends in one of three ways:
// converted and stamped, refused and skipped, or failed, which ends the run.
bool TFEOrderExporter::ConvertCompanyOrders(bool &stopFlag)
{
    const QString company = CurrentCompanyNumber;
    ReportMessage(0, u"Export FlorEcom Orders, Bedrijf "_s + company, m_progress);
    TDbfTb *orders = Table(TableIdFEORD);
    TDbfTb *lines = Table(TableIdFEORDR);
    QStringList orderIds;
    QStringList buyerEans;
    // The two lists run parallel: item i of both names one order, as an id is looked up together
    // with the buyer's EAN. They are complete before the first order is converted, so stamps set
    // in the loop do not disturb the search.
    CollectFeOrdersForConversion(orders, company, orderIds, kNoStop, buyerEans);
    TProgressScope progress(u"Export FlorEcom Orders"_s, qint64(orderIds.size()));
    qint64 position = 0;
    for (int i = 0; i < orderIds.size(); ++i) {
        const QString &orderId = orderIds[i];
        const QString &buyerEan = buyerEans[i];
        // An order is converted whole or not at all: the flag is read
        // between orders only, never between the lines of one.
        if (progress.Cancelled()) {
            // stopFlag is the caller's own variable, so a cancel here is seen by the rest of the
            // pass too.
            stopFlag = true;
        }
        if (stopFlag) {
            break;
        }
        TStrList header;
        // An order that cannot be read is passed over without a stamp; only the progress moves on.
        if (ReadFeOrderRecord(orders, company, orderId, kNoStop, header, buyerEan)) {
            const QString orderKey = FeOrderKeyOf(*orders, company, orderId, buyerEan);
            QStringList lineNumbers;
            CollectFeOrderLineNumbers(lines, orderKey, lineNumbers, true, false);
            // An order without lines from the collection above is neither converted nor stamped.
            if (!lineNumbers.isEmpty()) {
                if (IsYes(header.Get(53))) {
                    TOrderOutcome outcome = TOrderOutcome::Failed;
                    try {
                        outcome = ConvertOrder(company, orderId, buyerEan, header, lineNumbers);
                    } catch (const std::exception &error) {
                        // A table that refuses a write: which order is left
                        // half booked must be known to whoever corrects it.
                        Log(u"FlorEcom-order "_s + TrimBoth(header.Get(3)) + u" is niet (geheel) omgezet: "_s +
                            QString::fromUtf8(error.what()));
                        // Ends the whole run, not just this order, and leaves the order without a
                        // stamp.
                        return false;
                    }
                    if (outcome == TOrderOutcome::Failed) {
                        // What was written stays; the order is left unstamped
                        // and the user told, so nothing is booked twice unseen.
                        return false;
                    }
                    // Nothing was written for a refused order, so the run can go on with the next.
                    // The jump skips the stamp and therefore moves the progress itself.
                    if (outcome == TOrderOutcome::Refused) {
                        progress.Step(++position, qint64(orderIds.size()));
                        continue;
                    }
                } else {
                    // Such an order carries its parties and dates per order,
                    // which this conversion does not read: it is stamped as
                    // the conversion always did, but no longer silently.
                    Log(u"FlorEcom-order "_s + TrimBoth(header.Get(3)) + u" van "_s + TrimBoth(buyerEan) +
                        u" heeft geen partijen per regel en is zonder verkooporder als omgezet gemarkeerd"_s);
                }
                // Stamped as soon as it is done: a run stopped after this
                // order does not convert it again.
                SetFeOrderStamps(orders, company, orderId, u"J"_s, QString(), buyerEan);
            }
        }
        progress.Step(++position, qint64(orderIds.size()));
    }
    // Said only when the search ran and found nothing, not after a stop.
    if (!stopFlag && orderIds.isEmpty()) {
        ReportMessage(2, QString::fromUtf8(kFeConversionNothingFound), m_progress);
    }
    // Refused orders do not make this false; they were logged where they were refused.
    return !stopFlag;
}

// The result points into m_runOrders and is no longer valid once an entry is added to that vector.
const TOrdSamenvoegInfo *TFEOrderExporter::FindRunOrder(const TOrdSamenvoegInfo &values) const
{
    for (const TOrdSamenvoegInfo &entry : m_runOrders) {
        if (entry.Matches(values)) {
            return &entry;
        }
    }
    return nullptr;
}

// Goes through the lines twice: first to test the numbers without writing, then to write. A line
// that cannot be read is passed over in both rounds.
TFEOrderExporter::TOrderOutcome TFEOrderExporter::ConvertOrder(const QString &company, const QString &orderId,
                                                               const QString &buyerEan, const TStrList &header,
                                                               const QStringList &lineNumbers)
{
    // Joining an earlier sales order needs both the "V" in the received header and the FlorEcom
    // pass, the mode that BookFeOrders hands in.
    const bool joinAllowed = TrimBoth(header.Get(27)).toUpper() == "V"_L1 && m_mode == kEdiPassFlorecom;
    // May be blank when no relation has this EAN; the steps below that need a buyer test for it.
    const QString buyer = FindRelationByEan(Table(TableIdRELATIE), header.Get(17));
    const QString orderKey = FeOrderKeyOf(*Table(TableIdFEORD), company, orderId, buyerEan);
    // A number that does not fit its field of the sales-order line would be
    // cut into another number or refuse the write halfway through the
    // order: such an order is left whole for the user to correct.
    for (const QString &lineNumber : lineNumbers) {
        TStrList line;
        if (!ReadFeOrderLineRecord(Table(TableIdFEORDR), orderKey, lineNumber, kNoStop, line)) {
            continue;
        }
        const QString what = LineNumberThatDoesNotFit(line, *Table(TableIdORDREG));
        if (!what.isEmpty()) {
            Log(u"FlorEcom-order "_s + TrimBoth(header.Get(3)) + u" is niet omgezet: regel "_s + TrimBoth(lineNumber) +
                u" heeft een "_s + what + u" dat niet in een orderregel past"_s);
            return TOrderOutcome::Refused;
        }
    }
    // Emptied for each received order, so its lines are grouped only among themselves and the user
    // is asked anew about earlier orders.
    m_runOrders.clear();
    // The lines written per sales order, in the order the sales orders were
    // first chosen: their carts go onto the header once, at the end.
    std::vector<std::pair<QString, QStringList>> written;
    // Runs at the normal end and also before a failure is returned, so lines that were already
    // written are counted in their order's totals in both cases.
    const auto addTotals = [&] {
        for (const auto &[orderNumber, numbers] : written) {
            AddWrittenCartsToOrderTotals(orderNumber, numbers);
        }
        m_runOrders.clear();
    };

    for (const QString &lineNumber : lineNumbers) {
        TStrList line;
        if (!ReadFeOrderLineRecord(Table(TableIdFEORDR), orderKey, lineNumber, kNoStop, line)) {
            continue;
        }
        // Fields 1 and 2 together form the key under which the line's parties and characteristics
        // are stored.
        const QString lineKey = line.Get(1) + line.Get(2);
        std::array<TFeParty, kFePartySlots> parties;
        // The slots are fixed by position. Here slot 1 gives the delivery place, slot 2 the
        // consignor and slot 5 the party kept in hcId.
        ReadFeLineParties(Table(TableIdFEORDRC), lineKey, parties);

        TOrdSamenvoegInfo values;
        values.cartType = line.Get(20);
        // Brought to a fixed width so that equal dates compare as equal; a blank date becomes
        // eight blanks.
        values.departureDate = ConversionPadded(DateTextToYmd(line.Get(80)), 8);
        // "hh:mm" of a stored "hh:mm:ss", as the sales order keeps it.
        values.departureTime = ConversionPadded(TrimRightSpaces(line.Get(81)), 5).left(5);
        values.dpId = parties[1].gln;
        values.hcId = parties[5].gln;
        values.seRelation = FindRelationByEan(Table(TableIdRELATIE), parties[2].gln);

        // Example: three lines with cart types 001, 001 and 006 that agree in everything else give
        // two sales orders, the first with two lines.
        const TOrdSamenvoegInfo *target = FindRunOrder(values);
        if (target == nullptr) {
            // The question comes first. A new header is made only when joining is not allowed, no
            // earlier order fits or the user declines; either way the order number and auction end
            // up in values.
            const bool joined = joinAllowed && AskEarlierSalesOrder(buyer, values);
            if (!joined && !CreateSalesOrderHeader(header, line, buyer, lineKey, values)) {
                Log(u"FlorEcom-order "_s + TrimBoth(header.Get(3)) +
                    u" is niet (geheel) omgezet: er kon geen nieuw ordernummer worden uitgegeven"_s);
                addTotals();
                return TOrderOutcome::Failed;
            }
            m_runOrders.push_back(values);
            // Taken after the push, as adding an entry may move the vector's contents.
            target = &m_runOrders.back();
        }
        // A copy, so the steps below do not depend on the vector's storage.
        const TOrdSamenvoegInfo chosen = *target;
        const TWrittenLines lines = ConvertOrderLine(header, chosen, buyer, orderKey, lineNumber);
        // Works on the stored lines, so it must follow the writing of the line.
        ApplyCartCounts(lines, chosen.orderNumber);
        // Gathers the line numbers per sales order, so addTotals handles each order once however
        // many lines went into it.
        auto it = std::find_if(written.begin(), written.end(),
                               [&](const auto &entry) { return entry.first == chosen.orderNumber; });
        if (it == written.end()) {
            written.emplace_back(chosen.orderNumber, QStringList());
            it = std::prev(written.end());
        }
        it->second += lines.lineNumbers;
    }
    addTotals();
    return TOrderOutcome::Converted;
}

// Looks for unsent sales orders of the buyer with the same delivery details and asks about them
// one by one. On a yes the order's number, auction and delivery key are put in values; on false
// values is unchanged.
bool TFEOrderExporter::AskEarlierSalesOrder(const QString &buyer, TOrdSamenvoegInfo &values)
{
    // Without a known buyer there is nothing to search by, and a blank would match orders that
    // have no buyer.
    if (IsBlank(buyer)) {
        return false;
    }
    TDbfTb &orders = *Table(TableIdORDER);
    QString deliveryLocation;
    {
        TDbfTb &places = *Table(TableIdAFLOC);
        TIndexScope scope(places, 2);
        const QString key[2] = {buyer, values.dpId};
        // The record found is compared with both key parts again before it is used. Without a
        // match deliveryLocation stays empty, and then only orders without a delivery place fit
        // below.
        if (!IsBlank(values.dpId) && places.FindKeyFields(key, TKeyFields{2, 1, 5}) &&
            SameTrimmed(places.GetFieldText(1), buyer) && SameTrimmed(places.GetFieldText(5), values.dpId)) {
            deliveryLocation = places.GetFieldPadded(2);
        }
    }
    // The sales order keeps a relation number where the received line has an EAN, so it is
    // translated before comparing.
    const QString hcRelation = FindRelationByEan(Table(TableIdRELATIE), values.hcId);
    const QString buyerName = TrimRightSpaces(GetRelationName(Table(TableIdRELATIE), buyer));

    // The candidates first, the questions after: a question must not stand
    // between the steps of a walk over the order table.
    struct TCandidate {
        QString number, centre, time, ymd;
    };
    std::vector<TCandidate> candidates;
    {
        TIndexScope scope(orders, order_indexes::kByBuyer);
        const QString company = ConversionPadded(CurrentCompanyNumber, orders.FieldWidth(of::kCompany));
        // The blank time starts the walk at the first order of this buyer on this date.
        const QString key[4] = {company, buyer, values.departureDate, QString()};
        orders.FindKeyFields(key, TKeyFields{4, of::kCompany, of::kBuyer, of::kDeliveryDateYmd, of::kDeliveryTime});
        for (; !orders.Eof(); orders.Next()) {
            // The index is sorted by these fields, so the first record that differs ends the walk.
            // A difference in the fields tested next skips just that one order.
            if (orders.GetFieldPadded(of::kCompany) != company || !SameTrimmed(orders.GetFieldText(of::kBuyer), buyer) ||
                !SameTrimmed(orders.GetFieldText(of::kDeliveryDateYmd), values.departureDate)) {
                break;
            }
            if (!SameTrimmed(orders.GetFieldText(of::kCartType), values.cartType) ||
                !SameTrimmed(orders.GetFieldText(of::kDeliveryLocation), deliveryLocation) ||
                !IsBlank(orders.GetFieldText(of::kSendStatus)) ||
                !SameTrimmed(orders.GetFieldText(of::kTranshipment), hcRelation) ||
                !SameTrimmed(orders.GetFieldText(of::kConsignor), values.seRelation)) {
                continue;
            }
            // Kept with their padding: the number serves as a key later and the centre is split
            // into code and location.
            candidates.push_back({orders.GetFieldPadded(of::kOrderNumber), orders.GetFieldPadded(of::kAuctionCentre),
                                  orders.GetFieldPadded(of::kDeliveryTime),
                                  orders.GetFieldPadded(of::kDeliveryDateYmd)});
        }
    }
    for (const TCandidate &candidate : candidates) {
        const QString question = u"Wilt u de order van: "_s + buyerName + u" toevoegen aan order: "_s +
                                 TrimLeftSpaces(candidate.number) +
                                 (IsBlank(candidate.time) ? u" zonder vertrektijd"_s
                                                          : u" met vertrektijd: "_s + candidate.time);
        // The times are compared as text, which works for hh:mm with leading zeros: "07:30" comes
        // before "10:00". A blank sorts before a digit, so an order without a time gets this
        // caption too when the line has one.
        const QString caption =
            candidate.time < values.departureTime ? QString::fromUtf8(kFeEarlierOrderCaption) : QString();
        // The first yes decides. A no leads to the next candidate, and after the last one the
        // caller makes a new order.
        if (ShowChoiceWindow(m_owner, 2, caption, question, u"Ja"_s, u"Nee"_s, 0) == kChoiceFirst) {
            values.orderNumber = candidate.number;
            SplitAuctionKey(*Table(TableIdLOCATIE), candidate.centre, values.auctionCode, values.location);
            // The lines that join this order carry its own delivery key.
            values.dateTimeKey = DateTimeKeyOf(candidate.ymd, candidate.time);
            return true;
        }
    }
    return false;
}

// Makes the header of a new sales order and puts its number, auction and delivery key in values.
// It returns false, with no header saved, when no free order number can be had.
bool TFEOrderExporter::CreateSalesOrderHeader(const TStrList &header, const TStrList &line, const QString &buyer,
                                              const QString &lineKey, TOrdSamenvoegInfo &values)
{
    TDbfTb &orders = *Table(TableIdORDER);
    TDbfTb *relations = Table(TableIdRELATIE);
    const auto width = [&orders](int n) { return orders.FieldSize(n); };
    const QString company = CurrentCompanyNumber;

    // A number from the counter that no order of the company holds yet: an
    // imported order may keep a number past the counter, and the header is
    // saved by its key, so a number in use would overwrite that order.
    QString number;
    QString wanted(width(of::kOrderNumber), QLatin1Char(' '));
    // Goes on until a free number is found. The limit keeps the loop from running forever when
    // number after number is in use.
    for (int tries = 0; tries < 100000 && number.isEmpty(); ++tries) {
        const QString taken = NextCompanySequenceNumber(m_owner, company, wanted, 2, u"ORD"_s);
        if (IsBlank(taken)) {
            return false;
        }
        // Rewritten to the width of the order number field, so that it can be compared with the
        // stored key: 123 in a field of 8 becomes "     123".
        const QString padded = FormatFixedBlankZero(TextToFloat(taken), width(of::kOrderNumber), 0);
        TIndexScope scope(orders, order_indexes::kKey);
        const QString key[2] = {ConversionPadded(company, width(of::kCompany)), padded};
        // The number is free when the search fails or ends on a record with another key.
        if (!orders.FindKeyFields(key, TKeyFields{2, of::kCompany, of::kOrderNumber}) ||
            orders.GetFieldPadded(of::kCompany) != key[0] || orders.GetFieldPadded(of::kOrderNumber) != padded) {
            number = padded;
        }
        // The number that was taken is handed back to the counter on the next try.
        wanted = padded;
    }
    if (number.isEmpty()) {
        return false;
    }

    std::array<TFeParty, kFePartySlots> parties;
    // The parties of the line that opens the order decide the header's contact and delivery place.
    // Later lines in the same order do not change them.
    ReadFeLineParties(Table(TableIdFEORDRC), lineKey, parties);

    // The buyer's contact person.
    QString contact;
    if (!IsBlank(parties[0].gln)) {
        // The first code goes before the second. A contact counts only when it belongs to this
        // buyer, as its EAN may be known under another relation.
        for (const QString &code : {parties[0].contact1Code, parties[0].contact2Code}) {
            QString relation;
            QString found;
            if (!IsBlank(code) && FindContactByEan(Table(TableIdRLCONT), code, relation, found) &&
                SameTrimmed(relation, buyer) && !IsBlank(found)) {
                contact = found;
                break;
            }
        }
        // Neither code led to a contact, so the first contact's name is used, provided the buyer
        // is known.
        if (contact.isEmpty() && !IsBlank(buyer)) {
            contact = FindOrAddRelationContact(Table(TableIdRLCONT), buyer, QString(), parties[0].contact1Name,
                                               QString(), QString());
        }
    }

    // The delivery place and its auction centre.
    QString deliveryLocation;
    QString centre;
    {
        TDbfTb &places = *Table(TableIdAFLOC);
        TIndexScope scope(places, 2);
        // The same search as in AskEarlierSalesOrder, so an order made here can be found there by
        // its delivery place. Field 10 of the place gives its auction centre.
        const QString key[2] = {buyer, parties[1].gln};
        if (!IsBlank(buyer) && !IsBlank(parties[1].gln) && places.FindKeyFields(key, TKeyFields{2, 1, 5}) &&
            SameTrimmed(places.GetFieldText(1), buyer) && SameTrimmed(places.GetFieldText(5), parties[1].gln)) {
            deliveryLocation = places.GetFieldPadded(2);
            centre = places.GetFieldPadded(10);
        }
    }
    // The order code can demand an auction. With "BVH" a place at "FH    R" keeps its centre,
    // while a blank one or one of another auction becomes "FH    N". With another code the buyer's
    // own centre is used, then system setting 30, then "FH    N".
    const QString orderCode = TrimBoth(header.Get(14)).toUpper();
    if (orderCode == "BVH"_L1 || orderCode == "FLA"_L1) {
        if (ConversionPadded(centre, 7).left(6) != "FH    "_L1) {
            centre = u"FH    N"_s;
        }
    } else if (orderCode == "VBA"_L1) {
        if (ConversionPadded(centre, 7).left(6) != "VBA   "_L1) {
            centre = u"VBA   A"_s;
        }
    } else {
        centre = GetRelationAuctionCentre(relations, buyer);
        if (IsBlank(centre)) {
            centre = GetSystemSetting(Table(TableIdINSTEL), 30);
        }
        if (IsBlank(centre)) {
            centre = u"FH    N"_s;
        }
    }
    // Six characters of auction code followed by the location; the padding keeps both in place for
    // the split.
    centre = ConversionPadded(centre, width(of::kAuctionCentre));
    QString auctionCode;
    QString location;
    SplitAuctionKey(*Table(TableIdLOCATIE), centre, auctionCode, location);

    // The buyer's own sales method goes first; the rules below fill in only when it is blank.
    QString salesMethod = TrimRightSpaces(GetRelationDefaultSalesMethod(relations, buyer));
    if (IsBlank(salesMethod)) {
        // The blanks belong to the code: it is compared in its full width of six.
        const bool fh = auctionCode == "FH    "_L1;
        if (TrimBoth(parties[3].gln) == "8718288045188"_L1 && centre.startsWith("VON   "_L1)) {
            salesMethod = u"PDM"_s;
        } else if (!SameTrimmed(buyer, FindRelationByEan(relations, header.Get(6)))) {
            const QString setting = TrimRightSpaces(GetSystemSetting(Table(TableIdINSTEL), 31));
            salesMethod = !fh ? u"BB "_s : (IsBlank(setting) ? u"BB4"_s : setting);
        } else {
            const QString setting = TrimRightSpaces(GetSystemSetting(Table(TableIdINSTEL), 32));
            salesMethod = !fh ? u"BOX"_s : (IsBlank(setting) ? u"BX4"_s : setting);
        }
    }

    // Keeps a blank date blank and does not pass it on to the date conversion.
    const auto dateIn = [&](int field, const QString &text) {
        return IsBlank(text) ? QString() : DateToText(width(field), TextToDate(text));
    };
    QString deliveryDate = dateIn(of::kDeliveryDate, line.Get(80));
    const QString auctionDate = dateIn(of::kAuctionDate, line.Get(78));
    const QString orderDate = DateToText(width(of::kOrderDate), QDateToDateTime(ProgramToday()));
    // A line without a departure date is delivered on the auction date. The year-month-day form
    // below falls back in the same way, so both forms agree.
    if (IsBlank(deliveryDate)) {
        deliveryDate = auctionDate;
    }

    const QString seRelation = values.seRelation;
    TStrList f;
    f.Put(orders.FieldCount(), QString());
    f.Put(of::kCompany, ConversionPadded(company, width(of::kCompany)));
    f.Put(of::kOrderNumber, number);
    f.Put(of::kBuyer, buyer);
    f.Put(of::kTransporter1, header.Get(23));
    // The buyer's number differs per auction, so the centre must be settled before this.
    f.Put(of::kAdminNumber, GetRelationAdminNumber(relations, buyer, auctionCode, false));
    f.Put(of::kEmployee, header.Get(28));
    f.Put(of::kContact, RightIn(contact, width(of::kContact)));
    f.Put(of::kDeliveryLocation, RightIn(deliveryLocation, width(of::kDeliveryLocation)));
    f.Put(of::kCurrency, header.Get(13));
    f.Put(of::kAuctionCentre, centre);
    f.Put(of::kSalesMethod, salesMethod);
    f.Put(of::kReference, u"Digitale Order"_s);
    // The mark tells the two sources apart: "IBS" when field 52 of the received header says yes,
    // "FLO" otherwise.
    f.Put(of::kMedium, IsYes(header.Get(52)) ? u"IBS"_s : u"FLO"_s);
    f.Put(of::kOrderDate, orderDate);
    f.Put(of::kDeliveryDate, deliveryDate);
    f.Put(of::kAuctionDate, auctionDate);
    f.Put(of::kOrderDateYmd, YmdOrBlank(orderDate));
    QString deliveryYmd = YmdOrBlank(deliveryDate);
    const QString auctionYmd = YmdOrBlank(auctionDate);
    if (IsBlank(deliveryYmd)) {
        deliveryYmd = auctionYmd;
    }
    f.Put(of::kDeliveryDateYmd, deliveryYmd);
    f.Put(of::kAuctionDateYmd, auctionYmd);
    f.Put(of::kOrderTime, NormalizeTimeText(ProgramNow().time().toString(u"h:mm"_s)).trimmed());
    f.Put(of::kDeliveryTime, Cut(line.Get(81), width(of::kDeliveryTime)));
    f.Put(of::kAuctionTime, Cut(line.Get(79), width(of::kAuctionTime)));
    f.Put(of::kPaymentStatus, u"N"_s);
    f.Put(of::kCartType, line.Get(20));
    f.Put(of::kRecordStatus, u"N"_s);
    f.Put(of::kSendStatus, u" "_s);
    // A joined key field: the company in its full width, then the buyer right-aligned in six
    // places, so buyer 123 gives "   123".
    f.Put(of::kCompanyBuyer,
          ConversionPadded(company, width(of::kCompany)) + PadLeft(TrimBoth(buyer), 6, QLatin1Char(' ')));
    f.Put(of::kBuyerSearchCode, GetRelationSearchCode(relations, buyer));
    f.Put(of::kCartExchange, u"N"_s);
    f.Put(of::kConsignor, seRelation);
    f.Put(of::kConsignorAdmin, GetRelationAdminNumber(relations, seRelation, auctionCode, false));
    // The combined key of company and sales method, as every stored header
    // has it, so the order is found by its sales method too.
    f.Put(of::kCompanySalesMethod, ConversionPadded(company, width(of::kCompany)) + salesMethod);
    // The buyer's own choice counts first, the company's when the buyer has none. The other two
    // flags come along with the call and are not used here.
    QString oneLetter = GetRelationField85(relations, buyer);
    if (IsBlank(oneLetter)) {
        QString flag69;
        QString flag103;
        GetCompanyOrderFlags(Table(TableIdBEDRF), company, oneLetter, flag69, flag103);
    }
    f.Put(of::kOneLetter, oneLetter);

    // Index 1 is set before the save, which looks the record up by company and order number.
    orders.SetIndexNr(1);
    orders.SaveListByKey(f, orders.FieldCount(), TKeyFields{2, of::kCompany, of::kOrderNumber});

    // Filled after the save. ConvertOrderLine builds its keys from the number and uses the auction
    // and location for the product's group and photo.
    values.orderNumber = number;
    values.auctionCode = auctionCode;
    values.location = location;
    values.dateTimeKey = DateTimeKeyOf(deliveryYmd, f.Get(of::kDeliveryTime));
    return true;
}

// Writes one received line as one sales-order line, or as two when it is split into full carts and
// a rest. The result holds the numbers of the written lines and the carts still to be booked for
// them.
TFEOrderExporter::TWrittenLines TFEOrderExporter::ConvertOrderLine(const TStrList &header,
                                                                   const TOrdSamenvoegInfo &target,
                                                                   const QString &buyer, const QString &orderKey,
                                                                   const QString &lineNumber)
{
    TWrittenLines result;
    TStrList line;
    // The line is read anew and must have the target's cart type and an accepted status. Otherwise
    // the result has no line numbers, and ApplyCartCounts then does nothing.
    if (!ReadFeOrderLineRecord(Table(TableIdFEORDR), orderKey, lineNumber, kNoStop, line)
        || line.Get(20) != target.cartType || !IsAcceptedStatus(line.Get(5))) {
        return result;
    }
    TDbfTb &orderLines = *Table(TableIdORDREG);
    TDbfTb *products = Table(TableIdPROD);
    TDbfTb *relations = Table(TableIdRELATIE);
    const auto width = [&orderLines](int n) { return orderLines.FieldSize(n); };
    const QString company = CurrentCompanyNumber;
    const QString salesKey = OrderKey(company, target.orderNumber);
    const QString product = StoredProductNumber(line.Get(7));
    const QString lineKey = line.Get(1) + line.Get(2);

    // The loading sort values of the product.
    TProductSortCharacteristics sorts;
    // The product's own sort values help to pick the load, as the number of packages per layer can
    // differ by size. They are separate from the received characteristics below.
    ReadProductSortCharacteristics(products, product, sorts);
    QString firstSort;
    QString secondSort;
    PickLoadingSortValues(QStringList(sorts.codes.begin(), sorts.codes.end()),
                          QStringList(sorts.values.begin(), sorts.values.end()), firstSort, secondSort);

    const QString buyerRelation = FindOrCreateRelationByEan(m_owner, relations, header.Get(17));
    TFlorEcomSwitches switches;
    GetRelationFlorEcomSwitches(relations, buyerRelation, switches);

    // The received characteristics: "S98" is the quality, the others become
    // the line's sorting characteristics; all count.
    QStringList codes;
    QStringList sortValues;
    ListFeLineCharacteristics(Table(TableIdFEORDS), lineKey, codes, sortValues);
    // Filled from the received characteristics; when S98 comes more than once, the last one
    // counts.
    QString s98;
    for (int i = 0; i < codes.size(); ++i) {
        if (TrimBoth(codes[i]).toUpper() == "S98"_L1) {
            s98 = TrimLeftSpaces(TrimRightSpaces(sortValues[i]));
        }
    }

    // Quantities and carts.
    const double units = TextToFloat(line.Get(29));
    const double piecesPerPackage = TextToFloat(line.Get(18));
    // The figures of one line to be written, as text that already fits the fields. cartsForGroup
    // keeps the number itself, for choosing the auction group.
    struct TLineFigures {
        QString packages, total, perLayer, layersPerCart, layers, carts;
        double cartsForGroup = 0;
    };
    // Ends with one entry, or with two when the line is split.
    std::vector<TLineFigures> figures;
    const QString cartType = TrimBoth(line.Get(20));
    // The packaging as the packaging table and the loads keep it; the
    // received line has it right-aligned.
    const QString packagingCode = TrimBoth(line.Get(17));
    // Splitting is tried only with package setting 46 on. If it does not come to a split, figures
    // stays empty and the block below makes the single line.
    if (m_cartSplitSwitch) {
        TProductLoadFigures load;
        double perLayer = 0;
        double layersPerCart = 0;
        QString perLayerText;
        QString layersText;
        if (GetLoadForProductAndFust(Table(TableIdPRODBEL), Table(TableIdFUSTBEL), Table(TableIdFUST), cartType,
                                     product, packagingCode, firstSort, secondSort, load)) {
            perLayer = TextToFloat(load.packagesPerLayer);
            layersPerCart = TextToFloat(load.layersPerCart);
            // A load without layers counts as one layer; otherwise a cart would hold nothing and
            // the line could not be divided over carts.
            if (IsZeroValue(layersPerCart)) {
                layersPerCart = 1;
            }
            perLayerText = WholeIn(perLayer, width(lf::kPackagesPerLayer), true);
            layersText = WholeIn(layersPerCart, width(lf::kLayersPerCart), true);
        } else {
            // No load is known for the product, so the received figures serve. With 480 pieces a
            // cart, 10 a package and 6 layers, a layer holds 480 / 10 / 6 = 8 packages.
            const double perCart = TextToFloat(line.Get(21));
            const double layers = TextToFloat(line.Get(22));
            perLayer = IsZeroValue(perCart) || IsZeroValue(piecesPerPackage) || IsZeroValue(layers)
                           ? 1
                           : perCart / piecesPerPackage / layers;
            layersPerCart = IsZeroValue(layers) ? 1 : layers;
            perLayerText = WholeIn(perLayer, width(lf::kPackagesPerLayer), true);
            // Uses the received number and not the 1 put in its place for the sums, so an unknown
            // number of layers stays blank on the line.
            layersText = WholeIn(layers, width(lf::kLayersPerCart), true);
        }
        // Example: 8 packages a layer and 6 layers make 48 a cart. An order of 110 packages then
        // gives 2 full carts and a rest of 14.
        const std::int64_t perCartUnits = RoundToInteger(perLayer * layersPerCart);
        // Guards the divisions below: a very small load per layer can round to zero.
        if (perCartUnits != 0) {
            const std::int64_t whole = RoundToInteger(units);
            const std::int64_t full = whole / perCartUnits;
            const std::int64_t rest = whole % perCartUnits;
            // Split only when there is at least one full cart and something left. With 48 a cart,
            // 96 or 40 packages stay on one line.
            if (rest > 0 && full > 0) {
                const auto total = [&](double packages) {
                    return FormatFixedBlankZero(packages * piecesPerPackage, width(lf::kTotalUnits), 0);
                };
                TLineFigures first;
                first.packages = FormatFixedBlankZero(double(perCartUnits * full), width(lf::kPackages), 0);
                first.total = total(double(perCartUnits * full));
                first.perLayer = perLayerText;
                first.layersPerCart = layersText;
                // Counts the layers above the first one of each cart: 6 layers on 2 carts give (6
                // - 1) * 2 = 10.
                first.layers = WholeIn((layersPerCart - 1) * double(full), width(lf::kLayers), false);
                first.carts = WholeIn(double(full), width(lf::kCarts), false);
                first.cartsForGroup = double(full);
                // Starts as a copy, because the load per layer and per cart is the same for both;
                // the quantities and carts are replaced below.
                TLineFigures second = first;
                second.packages = FormatFixedBlankZero(double(rest), width(lf::kPackages), 0);
                second.total = total(double(rest));
                const std::int64_t layerUnits = RoundToInteger(perLayer);
                double restLayers = 0;
                if (layerUnits != 0) {
                    // The started layers of the rest, less the first: 14 packages at 8 a layer
                    // take 2 layers, so 1 is written.
                    restLayers = double(rest / layerUnits + (rest % layerUnits != 0 ? 1 : 0) - 1);
                    if (restLayers < 0.005) {
                        restLayers = 0;
                    }
                }
                second.layers = WholeIn(restLayers, width(lf::kLayers), false);
                second.carts = WholeIn(1, width(lf::kCarts), false);
                second.cartsForGroup = 1;
                figures = {first, second};
            }
        }
    }
    if (figures.empty()) {
        TLineFigures one;
        one.packages = FormatFixedBlankZero(units, width(lf::kPackages), 0);
        // The received total is used as it came; only a split line works out its totals from the
        // packages.
        one.total = line.Get(26);
        // Read back from the text, so that the carts are worked out from the rounded number on the
        // line.
        const double packages = TextToFloat(one.packages);
        QString packaging = packagingCode;
        TProductLoadFigures load;
        TProductLoadResult loaded;
        // Without a load all packages count as one layer on one cart, so any quantity above zero
        // comes to one cart.
        double perLayer = packages;
        double layersPerCart = 1;
        // The product's load in the line's packaging, or else its default
        // load for the cart type (the one marked for stacking trolleys or
        // Danish containers), as an order line typed by hand gets it.
        bool found = ComputeProductLoad(Table(TableIdPRODBEL), product, firstSort, secondSort, cartType, packages,
                                        packaging, load, loaded);
        if (!found && !IsBlank(packagingCode)) {
            QString anyPackaging;
            found = ComputeProductLoad(Table(TableIdPRODBEL), product, firstSort, secondSort, cartType, packages,
                                       anyPackaging, load, loaded);
        }
        if (found) {
            perLayer = TextToFloat(load.packagesPerLayer);
            layersPerCart = TextToFloat(load.layersPerCart);
        }
        // Figures too wide for their field become blank here, while the sums below still use the
        // full numbers.
        one.perLayer = WholeIn(perLayer, width(lf::kPackagesPerLayer), true);
        one.layersPerCart = WholeIn(layersPerCart, width(lf::kLayersPerCart), true);
        const double perCart = double(RoundToInteger(perLayer * layersPerCart));
        const QString type = TrimBoth(cartType);
        // Carts are worked out for these three types only. With 100 packages, 8 a layer and 6
        // layers that is 100 / 48 = 2.08 carts and 100 / 8 = 12.5 layers, which ApplyCartCounts
        // rounds up.
        if (type == "001"_L1 || type == "002"_L1 || type == "006"_L1) {
            // Stands in when the load is zero: one cart and one layer for any packages, none for
            // an empty line.
            const double nonZero = IsZeroValue(packages) ? 0 : 1;
            result.carts = IsZeroValue(perCart) ? nonZero : packages / perCart;
            result.layers = IsZeroValue(perLayer) ? nonZero : packages / perLayer;
        }
        one.layers = WholeIn(result.layers, width(lf::kLayers), false);
        one.carts = WholeIn(result.carts, width(lf::kCarts), false);
        one.cartsForGroup = result.carts;
        figures.push_back(one);
    }

    // The remarks the buyer's switches let through.
    QString remark1 = switches.first ? Cut(line.Get(23), width(lf::kRemark1)) : QString();
    QString remark2 = switches.second ? TrimRightSpaces(line.Get(36)) : QString();
    QString remark3;
    if (switches.third) {
        remark3 = TrimRightSpaces(line.Get(38));
        if (IsBlank(remark3)) {
            std::array<TFeParty, kFePartySlots> parties;
            ReadFeLineParties(Table(TableIdFEORDRC), lineKey, parties);
            // Without a remark on the line, party slot 8 takes its place. A numeric code is
            // replaced by the relation's name when one is found, and otherwise stays as the
            // number.
            remark3 = parties[8].gln;
            if (!IsBlank(remark3) && IsNumericText(remark3)) {
                const QString name = TrimRightSpaces(GetRelationNameByEan(relations, remark3));
                if (!name.isEmpty()) {
                    remark3 = name.left(40);
                }
            }
        }
    }
    const QString piecesText = FormatFixed(piecesPerPackage, width(lf::kUnitsPerPackage), 0);
    TRelationProductMatch match;
    // Packaging and pieces go in as search values; the remarks come back in the same structure.
    match.packaging = packagingCode;
    match.units = piecesText;
    LookupRelationProduct(Table(TableIdRELPROD), buyer, product, match);
    if (switches.first) {
        // The received remark stands in front, so when the two together are too long, the end of
        // the relation's product remark is lost.
        remark1 = QString(TrimRightSpaces(remark1) + u" "_s + TrimRightSpaces(match.remark1)).left(width(lf::kRemark1));
    }
    if (switches.second) {
        remark2 = QString(TrimRightSpaces(remark2) + u" "_s + TrimRightSpaces(match.remark2)).left(width(lf::kRemark2));
    }
    if (switches.third) {
        remark3 = QString(TrimRightSpaces(remark3) + u" "_s + TrimRightSpaces(match.remark3)).left(width(lf::kRemark3));
    }
    // The text from field 14 goes in front, so it is kept when the remark has to be cut. It is
    // written whatever the buyer's second switch says.
    if (!IsBlank(line.Get(14))) {
        remark2 = QString(u"Advpr:"_s + TrimLeftSpaces(TrimRightSpaces(line.Get(14))) + u" "_s +
                          TrimRightSpaces(remark2))
                      .left(width(lf::kRemark2));
    }

    // What every written line shares.
    const double price = TextToFloat(line.Get(11));
    // Worked out once for every line to be written: "N" when the buyer's EAN is in the table of
    // fixed places, "J" otherwise. The index scope ends with the lambda.
    const QString fixedPlace = [&] {
        TDbfTb &places = *Table(TableIdVSTLOC);
        TIndexScope scope(places, 3);
        const QString ean = ConversionPadded(TrimRightSpaces(header.Get(17)), places.FieldWidth(3));
        const QString key[1] = {ean};
        return !IsBlank(ean) && places.FindKeyFields(key, TKeyFields{1, 3}) && places.GetFieldPadded(3) == ean
                   ? u"N"_s
                   : u"J"_s;
    }();
    QString cultivation;
    if (!IsBlank(line.Get(27))) {
        // Drops the company number in front of the location, which has no place in this field.
        cultivation = Cut(GetRegistrationCodeLocation(Table(TableIdREGCD), line.Get(27)).mid(of::kCompanyWidth),
                          width(lf::kCultivationLocation));
    }
    const QString photo = GetProductLocation(m_owner, Table(TableIdPRODLOC), product,
                                             target.auctionCode + target.location);

    for (const TLineFigures &one : figures) {
        // Asked for inside the loop, after the previous line was saved, so the second half of a
        // split line gets a number of its own.
        const QString number = NextOrderLineNumber(&orderLines, salesKey);
        QString largeLot;
        QString auctionGroup;
        DetermineProductLargeLot(products, product, target.auctionCode, target.location, one.cartsForGroup, false,
                                 false, largeLot, auctionGroup);
        TStrList r;
        r.Put(lf::kFieldCount, QString());
        r.Put(lf::kOrderKey, salesKey);
        r.Put(lf::kOrderNumber, PadOrderNumber(target.orderNumber));
        r.Put(lf::kLineNumber, number);
        r.Put(lf::kPosition, number);
        // Taken from the sales order and not from the received line, so a line that joins an
        // earlier order follows that order's delivery moment.
        r.Put(lf::kDeliveryStamp, target.dateTimeKey);
        r.Put(lf::kProduct, OrderLineProduct(product));
        r.Put(lf::kProductSearchCode, GetProductField31(products, product));
        r.Put(lf::kBuyerRemark, Cut(line.Get(46), width(lf::kBuyerRemark)));
        r.Put(lf::kDescription, GetProductDescription(products, product));
        r.Put(lf::kPackaging, packagingCode.left(width(lf::kPackaging)));
        r.Put(lf::kUnitsPerPackage, piecesText);
        r.Put(lf::kPackages, one.packages);
        r.Put(lf::kTotalUnits, RightIn(one.total, width(lf::kTotalUnits)));
        r.Put(lf::kRegistrationCode, Cut(line.Get(27), width(lf::kRegistrationCode)));
        r.Put(lf::kUnitPrice, FormatFixedBlankZero(price, width(lf::kUnitPrice), 3));
        // In the amount's own width: ten thousand pieces at a euro do not fit
        // the price's.
        r.Put(lf::kAmount, FormatFixedBlankZero(TextToFloat(line.Get(26)) * price, width(lf::kAmount), 3));
        r.Put(lf::kVatCode, GetProductVatCode(products, product));
        r.Put(lf::kLevy, GetProductField34(products, product));
        r.Put(lf::kSortCount,
              WholeIn(double(codes.size()), width(lf::kSortCount), true));
        r.Put(lf::kPackagesPerLayer, one.perLayer);
        r.Put(lf::kLayersPerCart, one.layersPerCart);
        r.Put(lf::kRemark1, remark1);
        r.Put(lf::kRemark2, remark2);
        r.Put(lf::kRemark3, remark3);
        r.Put(lf::kKind, u"P"_s);
        r.Put(lf::kComposition, u" "_s);
        r.Put(lf::kAuctionGroup, auctionGroup);
        r.Put(lf::kLargeLot, u"N"_s);
        // The received S98 goes before the product's own quality and is cut to the field.
        r.Put(lf::kQuality, s98.isEmpty() ? GetProductField20(products, product) : s98.left(width(lf::kQuality)));
        r.Put(lf::kMediationReference, Cut(line.Get(63), width(lf::kMediationReference)));
        r.Put(lf::kLayers, one.layers);
        r.Put(lf::kCarts, one.carts);
        r.Put(lf::kVbnProductGroup, GetVbnProductGroup(Table(TableIdVBNPROD), line.Get(6)));
        r.Put(lf::kDelivery, u"L"_s);
        r.Put(lf::kDelivered, u"N"_s);
        r.Put(lf::kPaymentStatus, u" "_s);
        r.Put(lf::kLetterVersion, u" "_s);
        r.Put(lf::kSendStatus, u" "_s);
        r.Put(lf::kOrderedByBuyer, fixedPlace);
        r.Put(59, Cut(line.Get(69), width(59)));
        r.Put(lf::kCultivationLocation, cultivation);
        r.Put(lf::kPhoto, photo);
        r.Put(85, Cut(line.Get(90), width(85)));
        orderLines.SetIndexNr(1);
        // Saved by order key and line number; the characteristics below refer to the same pair.
        orderLines.SaveListByKey(r, lf::kFieldCount, TKeyFields{2, lf::kOrderKey, lf::kLineNumber});
        result.lineNumbers << number;

        TDbfTb &lineSorts = *Table(TableIdORDSORT);
        for (int i = 0; i < codes.size(); ++i) {
            const QString code = TrimBoth(codes[i]);
            // S98 already went into the quality field, and a record without a code would have no
            // usable key.
            if (code.toUpper() == "S98"_L1 || code.isEmpty()) {
                continue;
            }
            TStrList s;
            s.Put(sf::kFieldCount, QString());
            s.Put(sf::kOrderKey, salesKey);
            s.Put(sf::kOrderNumber, PadOrderNumber(target.orderNumber));
            s.Put(sf::kLineNumber, number);
            // The code is part of the key. When a code comes twice, the second save meets the
            // record of the first, so one record remains with the last value.
            s.Put(sf::kCode, code.left(lineSorts.FieldSize(sf::kCode)));
            s.Put(sf::kValue, TrimBoth(sortValues[i]).left(lineSorts.FieldSize(sf::kValue)));
            lineSorts.SetIndexNr(1);
            lineSorts.SaveListByKey(s, sf::kFieldCount, TKeyFields{3, sf::kOrderKey, sf::kLineNumber, sf::kCode});
        }
    }
    // A split line already has its carts and layers in its two records. The zeros keep
    // ApplyCartCounts from putting a count over the first one.
    if (figures.size() > 1) {
        result.carts = 0;
        result.layers = 0;
    }
    return result;
}

// Books the carts of one received line: first the count on the line itself, then the cart loading
// of the written lines. Nothing written means nothing to do.
void TFEOrderExporter::ApplyCartCounts(const TWrittenLines &written, const QString &orderNumber)
{
    if (written.lineNumbers.isEmpty()) {
        return;
    }
    const QString company = CurrentCompanyNumber;
    if (written.carts > 0 || written.layers > 0) {
        // Started carts and layers count as whole ones: 2.08 carts and 12.5 layers become 3 and
        // 13.
        const std::int64_t carts = CeilWhole(written.carts);
        const std::int64_t layers = CeilWhole(written.layers);
        // Passes the layers above the first of each cart, 13 - 3 = 10, the same way of counting as
        // in the split lines.
        SetOrderLineCartCount(Table(TableIdORDREG), m_owner, OrderKey(company, orderNumber), double(carts),
                              double(layers - carts), written.lineNumbers.first());
    }
    // Also runs for split lines, and needs the cart counts to be on the lines by now.
    CreateCartLoadingForLines(Table(TableIdORDREG), Table(TableIdKARBEL), Table(TableIdORDER), written.lineNumbers,
                              company, orderNumber, m_owner);
}

// Called once per sales order, when all lines of the received order are done, so that no line is
// added to the totals twice.
void TFEOrderExporter::AddWrittenCartsToOrderTotals(const QString &orderNumber, const QStringList &lineNumbers)
{
    if (!lineNumbers.isEmpty()) {
        AddLinesCartsToOrderTotals(m_owner, Table(TableIdORDER), Table(TableIdORDREG), CurrentCompanyNumber,
                                   orderNumber, lineNumbers);
    }
}

// The step of the EDI pass. It turns the outcome of the run into the pass's flags and lets no
// standard exception out.
bool BookFeOrders(TEdiPassContext &context)
{
    TFEOrderExporter exporter;
    try {
        const bool completed = exporter.Run(context.mainWindow, context.worker, kEdiPassFlorecom, context.abortFlag);
        // A stop by the user is not an error, so the error flag is set only when the run failed by
        // itself.
        if (!completed && !context.abortFlag) {
            context.errorFlag = true;
        }
        return completed;
    } catch (const std::exception &error) {
        // ConvertCompanyOrders deals with exceptions from converting an order itself; what arrives
        // here comes from the steps around it, such as opening tables or setting the stamp.
        context.errorFlag = true;
        const QString text = QString::fromUtf8(kFeConversionFailed) + u" "_s + QString::fromUtf8(error.what());
        if (TheMessageLogger) {
            TheMessageLogger->AddMessage(text);
        }
        ReportMessage(3, text, context.worker);
        return false;
    }
}

void InstallFlorecomOrderConversion()
{
    TEdiPassSteps &steps = PassSteps();
    // The pass reaches the conversion only through this pointer, so this must have run before a
    // pass is to book orders.
    steps.bookFeOrders = BookFeOrders;
}
