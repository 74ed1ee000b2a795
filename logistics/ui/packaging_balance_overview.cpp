/*
 * Prints how many returnable carts and containers relations hold, as an opening balance, the
 * movements of a period in date order and closing balances. DoeAfdruk fixes the company and period
 * for the run, decides between one overview per selected relation and one over all, and calls
 * PrintRelation for each. PrintRelation first adds up what lies before the period, then merges two
 * date-ordered tables, entries and orders, into one list of lines. Both steps turn a record into
 * eight counts and add these with a sign to the balances m_a and m_b. Text reaches the layout
 * through numbered program values, which must be filled before the PrintDetail that shows them.
 */
#include "logistics/ui/packaging_balance_overview.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_logger.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_registry.h"
#include "core/tables/temp_tables.h"
#include "masters/auctions.h"
#include "masters/company.h"
#include "masters/system_settings.h"
#include "orders/cart_routines.h"
#include "orders/order.h"

#include <QCoreApplication>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// DCSALDO fields of the eight counters, in the order of the balances.
constexpr std::array<int, 8> kEntryFields { 8, 9, 10, 12, 13, 14, 15, 16 };
// The program values the balances go to.
constexpr std::array<int, 8> kBalanceValues { 10, 11, 12, 13, 14, 15, 16, 21 };
// Positions in a TBalance. The order must stay that of kEntryFields and kBalanceValues, as all
// three are joined by index: kStwLb is 7, so it is read from DCSALDO field 16 and shown in program
// value 21.
enum { kDc, kDcLb, kOzs, kEuc, kPal, kEup, kEucLb, kStwLb };

// ORDER fields.
constexpr int kOrderCompany = 1;
constexpr int kOrderNumber = 2;
constexpr int kOrderBuyer = 4;
constexpr int kOrderDc = 7;
constexpr int kOrderAuctionCentre = 13;
constexpr int kOrderReference = 15;
// Compared as text with m_first and m_last.
constexpr int kOrderDate = 21;
constexpr int kOrderStatus = 26;
constexpr int kOrderCartType = 35;
// What the carts, layers and extensions fields count depends on the cart type; OrderCounts maps
// them to the counters.
constexpr int kOrderCarts = 36;
constexpr int kOrderLayers = 37;
constexpr int kOrderExtensions = 38;

// DCSALDO fields.
constexpr int kEntryCompany = 1;
constexpr int kEntryDate = 5;
constexpr int kEntryKind = 7;
constexpr int kEntryRelation = 11;

// Decides whether an order also lowers balance A; the status is compared without regard to case or
// surrounding blanks.
bool CountsForOwnStock(TDbfTb *orders)
{
    const QString status = orders->GetFieldText(kOrderStatus).trimmed().toUpper();
    return IsBlank(orders->GetFieldText(kOrderDc)) && status != QLatin1String("G") && status != QLatin1String("B");
}

// Counts are taken as stored and the caller gives the direction: sign 1 for what comes in, -1 for
// what goes out.
void Add(TDCSaldoDruk::TBalance &balance, const TDCSaldoDruk::TBalance &counts, double sign)
{
    for (std::size_t i = 0; i < balance.size(); ++i) {
        balance[i] += sign * counts[i];
    }
}

// Reads the counters by position: index 3 takes field 12 and so lands in kEuc. The kind of the
// entry is left to the caller, which picks the sign and the balances.
TDCSaldoDruk::TBalance EntryCounts(TDbfTb *entries)
{
    TDCSaldoDruk::TBalance counts {};
    for (std::size_t i = 0; i < kEntryFields.size(); ++i) {
        counts[i] = TextToFloat(entries->GetFieldText(kEntryFields[i]));
    }
    return counts;
}

// An order's stored count with its leading blanks taken off.
QString StoredCount(TDbfTb *orders, int field) { return orders->GetFieldText(field).trimmed(); }

} // namespace

TDCSaldoDruk::TDCSaldoDruk(TAlgChldVen *owner, QWidget *maker, int top, const QString &title,
                           const QStringList &answers, quint16 kind, std::unique_ptr<TDbfTb> selection,
                           TDoneCallback done, const QString &printerCode)
    : TDrukAlgemeenMetSelectie(owner, maker, top, title, answers, kind, std::move(selection), std::move(done),
                               printerCode)
{
}

// These five are the tables the methods below ask for with GetTable. KARBEL and LOCATIE serve only
// the stacking carts in OrderCounts.
void TDCSaldoDruk::DeclareTables()
{
    SetTables({ { TableIdDCSALDO, 0 }, { TableIdRELATIE, 0 }, { TableIdORDER, 0 }, { TableIdKARBEL, 0 },
                { TableIdLOCATIE, 0 } });
}

// Gives the number of rent-free shelves per cart for an auction, asking for it once per run and
// keeping the answer in m_freeShelves.
int TDCSaldoDruk::FreeShelves(const QString &auctionCode)
{
    static const QString kAuctions[4] = { u"FH    "_s, u"VBA   "_s, u"VON   "_s, u"VRM   "_s };
    // Padded or cut to six characters to match the list: "FH" becomes "FH" with four blanks.
    const QString code = auctionCode.leftJustified(6, QLatin1Char(' '), true);
    for (int i = 0; i < 4; ++i) {
        if (code != kAuctions[i]) {
            continue;
        }
        // Below zero means not asked for yet. DoeAfdruk puts all four back to -1, so a changed
        // setting is picked up by the next run.
        if (m_freeShelves[std::size_t(i)] < 0) {
            int value = 3;
            bool ok = false;
            switch (i) {
            case 0: ok = GetFreeShelvesPerCartFH(nullptr, value); break;
            case 1: ok = GetFreeShelvesPerCartVBA(nullptr, value); break;
            case 2: ok = GetFreeShelvesPerCartVON(nullptr, value); break;
            default: ok = GetFreeShelvesPerCartVRM(nullptr, value); break;
            }
            // A failed lookup counts as 3, and that 3 is kept too, so it is not tried again within
            // the run.
            m_freeShelves[std::size_t(i)] = ok ? value : 3;
        }
        return m_freeShelves[std::size_t(i)];
    }
    // An auction outside the list has no rent-free shelves; an empty code ends here as well.
    return 0;
}

// Turns an order into counts by its cart type, without a sign; the caller subtracts them. Type
// "003" with 4 carts and 12 layers gives EUC 4 and EUC-LB 12, the rest 0. An unknown type gives
// eight zeros, so such an order changes no balance.
TDCSaldoDruk::TBalance TDCSaldoDruk::OrderCounts(TDbfTb *orders)
{
    TBalance counts {};
    const QString type = orders->GetFieldText(kOrderCartType).trimmed();
    const double carts = TextToFloat(orders->GetFieldText(kOrderCarts));
    const double layers = TextToFloat(orders->GetFieldText(kOrderLayers));
    if (type == QLatin1String("002") || type == QLatin1String("006")) {
        counts[kDc] = carts;
        counts[kDcLb] = layers;
        counts[kOzs] = TextToFloat(orders->GetFieldText(kOrderExtensions));
    } else if (type == QLatin1String("003")) {
        counts[kEuc] = carts;
        counts[kEucLb] = layers;
    } else if (type == QLatin1String("004")) {
        counts[kPal] = carts;
    } else if (type == QLatin1String("005")) {
        counts[kEup] = carts;
    } else if (type == QLatin1String("001")) {
        // For a stacking cart the carts and layers stored in the order are not used. The shelves
        // are summed from KARBEL by order key, and the auction in the order's field 13 decides how
        // many are free.
        QString auction;
        QString location;
        if (TDbfTb *locations = Tables().GetTable(TableIdLOCATIE)) {
            SplitAuctionKey(*locations, orders->GetFieldPadded(kOrderAuctionCentre), auction, location);
        }
        double shelves = 0;
        const QString key = OrderKey(orders->GetFieldPadded(kOrderCompany), orders->GetFieldPadded(kOrderNumber));
        // When the sum cannot be made the count stays 0 and the order leaves the balances as they
        // were.
        if (SumLayersAbove(Venster.data(), Tables().GetTable(TableIdKARBEL), key, shelves, FreeShelves(auction),
                           QString())) {
            counts[kStwLb] = shelves;
        }
    }
    return counts;
}

// Both balances use the same eight program values, so each must be printed before the other is
// put.
void TDCSaldoDruk::PutBalance(const TBalance &balance)
{
    // The last counter goes to 21 rather than on to 17, which carries the text of an order line.
    for (std::size_t i = 0; i < balance.size(); ++i) {
        FormPrinter()->ProgramValues().Put(kBalanceValues[i], FormatFixed(balance[i], 3, 0));
    }
}

// Looks the relation up by number and puts its name in program value 22. A blank number, as in the
// overview over all relations, gives a blank name.
void TDCSaldoDruk::PutRelationName(const QString &relation)
{
    TDbfTb *relations = Tables().GetTable(TableIdRELATIE);
    QString name;
    if (relations != nullptr && !IsBlank(relation)) {
        relations->SetIndexNr(1);
        // Relation numbers are right-aligned in the key: in a field six wide, "123" is sought with
        // three blanks before it.
        const QString key[1] = { relation.trimmed().rightJustified(relations->FieldSize(1), QLatin1Char(' '), true) };
        // Exactly this relation: the name of a neighbour would be wrong.
        if (relations->FindKeyFields(key, TKeyFields { 1, 1 }) && relations->GetFieldPadded(1) == key[0]) {
            name = TrimRightSpaces(relations->GetFieldText(3));
        }
    }
    // Put even when nothing was found, so that the name of the previous line does not stay on this
    // one.
    FormPrinter()->ProgramValues().Put(22, name);
}

// Runs the whole print job for one output kind, from StartPrint to FinishPrint. Failures are not
// passed on to the caller: they set the abort request.
void TDCSaldoDruk::DoeAfdruk(int outputKind)
{
    // PrintRelation handles window events while it prints, so a second request can arrive during a
    // run; it is ignored.
    if (State() == Printing) {
        return;
    }
    StartPrint(outputKind);
    // Output kinds count from 1 and the progress texts from 0.
    ShowText(ProgressTexts().value(outputKind - 1) + u" "_s + DocumentName());
    m_company = CurrentCompanyNumber;
    // Both dates are turned into year-month-day text, so that plain text comparison in
    // PrintRelation follows date order.
    m_first = DateTextToYmd(Answers().value(12));
    m_last = DateTextToYmd(Answers().value(13));
    m_start = GetCompanyField88Date(nullptr, m_company);
    m_freeShelves = { -1, -1, -1, -1 };
    try {
        auto *selection = dynamic_cast<TRcSlTb *>(m_selection.get());
        TDbfTb *relations = Tables().GetTable(TableIdRELATIE);
        bool perRelation = false;
        if (selection != nullptr && relations != nullptr) {
            const int selected = selection->SelectionCount();
            int relationCount = 0;
            relations->SetIndexNr(1);
            for (relations->First(); !relations->Eof(); relations->Next()) {
                // Records with a blank number are not relations that can be selected, so they stay
                // out of the total.
                relationCount += IsBlank(relations->GetFieldText(1)) ? 0 : 1;
            }
            // With 120 relations, a selection of 5 prints five overviews, while 0 or 120 selected
            // prints a single one over all.
            perRelation = selected != 0 && selected != relationCount;
        }
        // The layout is opened only after the output file is ready. If either fails nothing is
        // printed, and the run still ends through FinishPrint.
        if (!PrepareOutputFile(outputKind) ||
            !FormPrinter()->OpenLayoutWhenFree(FormCode(), LayoutCode(), AbortFlag(), &Tables(), outputKind)) {
            SetAbortRequested(true);
        } else {
            TLayoDrkr &printer = *FormPrinter();
            printer.BeginDocument();
            printer.ProgramValues().Put(1, Answers().value(12));
            printer.ProgramValues().Put(2, Answers().value(13));
            if (perRelation) {
                selection->SetIndexNr(1);
                std::vector<QString> key(std::size_t(std::max(1, KeyPartCount(selection->OwnKey()))));
                bool more = selection->FirstSelection(key);
                while (more && !AbortRequested()) {
                    PrintRelation(selection->GetFieldPadded(1));
                    selection->Next();
                    // Stops at a blank number as well as at the end, because PrintRelation takes a
                    // blank relation to mean all relations.
                    more = !selection->Eof() && !IsBlank(selection->GetFieldText(1));
                }
            } else {
                PrintRelation(QString());
            }
            printer.EndDocument();
            // Only output kind 1 is shown on the screen, and not after an abort.
            if (outputKind == 1 && !AbortRequested()) {
                bool failed = false;
                ShowPreview(-1, -1, failed);
            }
        }
    } catch (const std::exception &error) {
        if (TheMessageLogger) {
            TheMessageLogger->AddMessage(u"Overzicht DC Saldo: "_s + QString::fromLocal8Bit(error.what()));
        }
        SetAbortRequested(true);
    }
    // Reached after a normal run, a failed start and a caught exception alike, so that StartPrint
    // always has its counterpart there.
    FinishPrint();
}

// Prints one relation, or all together when the relation is blank. Returns true when the period
// held at least one movement; without movements nothing is printed for it, not even the opening
// balance.
bool TDCSaldoDruk::PrintRelation(const QString &relation)
{
    TLayoDrkr &printer = *FormPrinter();
    TDbfTb *entries = Tables().GetTable(TableIdDCSALDO);
    TDbfTb *orders = Tables().GetTable(TableIdORDER);
    if (entries == nullptr || orders == nullptr) {
        return false;
    }
    const bool filter = !IsBlank(relation);
    // Padded to the width of the field, because it is compared with GetFieldPadded. Relations
    // align right and companies left.
    const QString relationKey = filter ? relation.trimmed().rightJustified(entries->FieldSize(kEntryRelation)) : QString();
    const QString companyKey = m_company.leftJustified(entries->FieldSize(kEntryCompany), QLatin1Char(' '), true);
    // Each relation starts from zero, which is why ClosingA and ClosingB tell only of the last
    // one.
    m_a = {};
    m_b = {};
    bool printed = false;

    // Entries by (company, date); a relation's own are picked out.
    entries->SetIndexNr(2);
    // The entries index does not hold the relation, so another relation's entries lie in between
    // and each record has to be tested.
    auto entryOfRelation = [&] { return !filter || entries->GetFieldPadded(kEntryRelation) == relationKey; };
    // The index starts with the company, so the first record of another company ends the scan.
    auto entryInCompany = [&] { return !entries->Eof() && entries->GetFieldPadded(kEntryCompany) == companyKey; };
    {
        // One relation starts at the company's start date; all together start at the lowest
        // possible date and so take in every earlier entry.
        const QString key[2] = { companyKey, filter ? m_start : u"00000000"_s };
        entries->FindKeyFields(key, TKeyFields { 2, 1, 5 });
    }
    // Builds the opening balances from entries dated before the period. Starting from zero, "R"
    // with 10, "H" with 4 and "L" with 3 of a counter leave A at 7 and B at 11.
    while (!AbortRequested() && entryInCompany() && entries->GetFieldText(kEntryDate) < m_first) {
        if (entryOfRelation()) {
            const TBalance counts = EntryCounts(entries);
            const QString kind = entries->GetFieldText(kEntryKind).trimmed().toUpper();
            if (kind == QLatin1String("L")) {
                Add(m_a, counts, -1);
                Add(m_b, counts, -1);
            } else if (kind == QLatin1String("H")) {
                Add(m_b, counts, 1);
            } else {
                Add(m_a, counts, 1);
                Add(m_b, counts, 1);
            }
        }
        entries->Next();
    }

    // Orders from the start of the administration to the period.
    const QString orderCompany = m_company.leftJustified(orders->FieldSize(kOrderCompany), QLatin1Char(' '), true);
    const QString orderRelation = filter ? relation.trimmed().rightJustified(orders->FieldSize(kOrderBuyer)) : QString();
    auto orderOfRelation = [&] { return !filter || orders->GetFieldPadded(kOrderBuyer) == orderRelation; };
    // Unlike the entries, the orders of one relation lie together in index 4, so the first order
    // of another buyer ends the scan.
    auto orderInScope = [&] {
        return !orders->Eof() && orders->GetFieldPadded(kOrderCompany) == orderCompany && orderOfRelation();
    };
    // Places the orders at a date, by company, buyer and date for one relation and by company and
    // date for all. The result of the search is not used: the loops check the record they land on.
    auto seekOrders = [&](const QString &date) {
        if (filter) {
            orders->SetIndexNr(4);
            const QString key[4] = { orderCompany, orderRelation, date, QString() };
            orders->FindKeyFields(key, TKeyFields { 4, 1, 4, 21, 24 });
        } else {
            orders->SetIndexNr(2);
            const QString key[3] = { orderCompany, date, QString() };
            orders->FindKeyFields(key, TKeyFields { 3, 1, 21, 24 });
        }
    };
    seekOrders(m_start);
    while (!AbortRequested() && orderInScope() && orders->GetFieldText(kOrderDate) < m_first) {
        if (IsBlank(orders->GetFieldText(kOrderDc))) {
            const TBalance counts = OrderCounts(orders);
            Add(m_b, counts, -1);
            if (CountsForOwnStock(orders)) {
                Add(m_a, counts, -1);
            }
        }
        orders->Next();
    }
    // The opening scan may have stopped before the first date.
    seekOrders(m_first);
    {
        const QString key[2] = { companyKey, m_first };
        entries->FindKeyFields(key, TKeyFields { 2, 1, 5 });
    }
    // entryLeft tells whether the period can still hold entries, of whatever relation;
    // entryInRange tells whether the current one is to be printed. Both look at the current
    // record, so they must be asked again after each Next.
    auto entryLeft = [&] { return entryInCompany() && entries->GetFieldText(kEntryDate) <= m_last; };
    auto entryInRange = [&] {
        return entryLeft() && entries->GetFieldText(kEntryDate) >= m_first && entryOfRelation();
    };
    auto orderLeft = [&] { return orderInScope() && orders->GetFieldText(kOrderDate) <= m_last; };
    auto orderInRange = [&] { return orderLeft() && orders->GetFieldText(kOrderDate) >= m_first; };

    // Merges the two tables by date: each pass prints or passes over one record, until neither has
    // any left up to the last date.
    while (!AbortRequested() && (entryLeft() || orderLeft())) {
        // Another relation's entries between this one's (one index over
        // all relations) are passed over first.
        while (filter && entryLeft() && !entryOfRelation()) {
            entries->Next();
        }
        const bool entry = entryInRange();
        const bool order = orderInRange();
        // The opening lines wait for the first movement and come before it is added, so they still
        // show the balances from before the period.
        if ((entry || order) && !printed) {
            if (!filter) {
                PutBalance(m_b);
                printer.PrintDetail(10);
            }
            printer.ProgramValues().Put(1, Answers().value(12));
            printer.ProgramValues().Put(2, Answers().value(13));
            PutBalance(m_a);
            PutRelationName(relation);
            printer.PrintDetail(7);
            printed = true;
        }
        // The earlier date goes first, and on the same date the entry comes before the order.
        const bool takeEntry =
            entry && (!order || entries->GetFieldText(kEntryDate) <= orders->GetFieldText(kOrderDate));
        if (order && !takeEntry) {
            PutRelationName(orders->GetFieldPadded(kOrderBuyer));
            // Program values keep their content between lines, so the counts of the previous
            // order, perhaps of another cart type, are cleared first.
            for (int value : { 3, 4, 5, 6, 7, 8, 9, 20 }) {
                printer.ProgramValues().Put(value, QString());
            }
            // These counts feed the balances; the line itself shows the stored texts, except for
            // stacking carts, whose shelves exist only as a calculated number.
            const TBalance counts = OrderCounts(orders);
            const QString type = orders->GetFieldText(kOrderCartType).trimmed();
            if (type == QLatin1String("002") || type == QLatin1String("006")) {
                printer.ProgramValues().Put(3, StoredCount(orders, kOrderCarts));
                printer.ProgramValues().Put(4, StoredCount(orders, kOrderLayers));
                printer.ProgramValues().Put(5, StoredCount(orders, kOrderExtensions));
            } else if (type == QLatin1String("003")) {
                printer.ProgramValues().Put(6, StoredCount(orders, kOrderCarts));
                printer.ProgramValues().Put(9, StoredCount(orders, kOrderLayers));
            } else if (type == QLatin1String("004")) {
                printer.ProgramValues().Put(7, StoredCount(orders, kOrderCarts));
            } else if (type == QLatin1String("005")) {
                printer.ProgramValues().Put(8, StoredCount(orders, kOrderCarts));
            } else if (type == QLatin1String("001")) {
                printer.ProgramValues().Put(20, FormatFixedBlankZero(counts[kStwLb], 10, 0).trimmed());
            }
            // B is lowered by each order in the period, A only by those that count for it. From A
            // 7 and B 11, an own order of 2 gives 5 and 9, and one of 1 with status "G" then gives
            // 5 and 8.
            Add(m_b, counts, -1);
            if (CountsForOwnStock(orders)) {
                Add(m_a, counts, -1);
                printer.ProgramValues().Put(23, u"L"_s);
                printer.ProgramValues().Put(24, u"-"_s);
            } else {
                printer.ProgramValues().Put(23, u"R"_s);
                printer.ProgramValues().Put(24, u"x"_s);
            }
            printer.ProgramValues().Put(17, u"Order "_s + orders->GetFieldText(kOrderNumber).trimmed() + u"  "_s +
                                                orders->GetFieldText(kOrderReference).trimmed());
            printer.PrintDetail(6);
            TurnMill(1);
            // Lets the window react during a long run, so that an abort can come through; the
            // loops test for it on each pass.
            QCoreApplication::processEvents();
            orders->Next();
        } else if (takeEntry) {
            PutRelationName(entries->GetFieldPadded(kEntryRelation));
            const TBalance counts = EntryCounts(entries);
            const QString kind = entries->GetFieldText(kEntryKind).trimmed().toUpper();
            // Stays blank for a kind not handled below, which also clears the mark left by a
            // previous order line.
            QString sign;
            if (kind == QLatin1String("H")) {
                Add(m_b, counts, 1);
                sign = u"+"_s;
            } else if (kind == QLatin1String("L")) {
                Add(m_a, counts, -1);
                Add(m_b, counts, -1);
                sign = u"-"_s;
            } else if (kind == QLatin1String("R")) {
                Add(m_a, counts, 1);
                Add(m_b, counts, 1);
                sign = u"+"_s;
            }
            printer.ProgramValues().Put(24, sign);
            // The entry's own counts are not put in program values; the layout was opened with the
            // job's tables. The entry must therefore remain the current record until this line is
            // printed.
            printer.PrintDetail(2);
            TurnMill(1);
            QCoreApplication::processEvents();
            entries->Next();
        } else if (entryLeft()) {
            // Nothing to print in this pass: one table still moves on, otherwise the loop would
            // not end.
            entries->Next();
        } else {
            orders->Next();
        }
    }
    // Closing balances belong to an opening that was printed, and are left out of a run that was
    // broken off.
    if (printed && !AbortRequested()) {
        PutBalance(m_a);
        printer.PrintDetail(8);
        PutBalance(m_b);
        printer.PrintDetail(9);
    }
    return printed;
}
