/*
 * Runs the delivery notes of a selection of orders: send modes build a list of letters and hand it
 * to the sender, the other modes print or show letters and then stamp the tables. Control goes
 * from Start through Prepare to DoeAfdruk, which visits the orders per company location;
 * PrintOrder checks an order and BuildLettersOfOrder walks its carts, with PlaceCart calling back
 * to FlushLetter when a letter is full. Printed letters leave lines in m_commitList, which Commit
 * carries out after the document has ended. Two flags steer the run: m_cancelled stops it and
 * blocks the commit, while a false m_runFlag stops further orders but lets the letters already
 * printed be committed.
 */
#include "logistics/delivery_note_print_job.h"

#include "core/general/date_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/settings_file.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "core/tables/processing_log.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/trade_rules.h"
#include "edi/cycle/receive_step.h"
#include "logistics/delivery_note_print.h"
#include "logistics/imported_orders_print.h"
#include "logistics/location_admin_numbers.h"
#include "masters/auction_centres.h"
#include "masters/auctions.h"
#include "masters/company.h"
#include "masters/company_locations.h"
#include "masters/delivery_locations.h"
#include "masters/delivery_note_numbers.h"
#include "masters/letter_type_numbers.h"
#include "masters/letter_types.h"
#include "masters/package_switches.h"
#include "masters/system_settings.h"
#include "orders/cart_loading.h"
#include "orders/cart_routines.h"
#include "orders/delivery_note_export.h"
#include "orders/order.h"
#include "orders/order_line_routines.h"
#include "orders/order_lines_actions.h"
#include "orders/order_neighbours.h"
#include "orders/order_routines.h"
#include "platform/dbase/dbase_error.h"
#include "printing/engine/layout_printer.h"
#include "printing/engine/output_stage.h"
#include "products/product.h"

#include <QDate>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace cf = cart_fields;
namespace lf = order_line_fields;
namespace of = order_fields;

namespace {

bool IsBlankTrimmed(const QString &text) { return text.trimmed().isEmpty(); }

// An order key with its parts trimmed, so that keys of the selection and of
// the order record compare however they were padded.
QString PlainOrderKey(const QString &key)
{
    // The bar keeps the parts apart: company "1" with order "23" gives "1|23" and company "12"
    // with order "3" gives "12|3", which would be equal without it.
    return key.left(of::kCompanyWidth).trimmed() + QLatin1Char('|') + key.mid(of::kCompanyWidth).trimmed();
}

// An index past the end of the list gives an empty string, so a short order record reads as blank
// fields.
QString Item(const QStringList &list, int n) { return list.value(n); }

bool IsFhOrVrm(const QString &auction)
{
    return auction == QLatin1String("FH    ") || auction == QLatin1String("VRM   ");
}

// The fallback of 3 covers both an auction without a setting and a setting that could not be read.
// The test on ok matters because a failed read may have touched value.
int FreeShelvesPerCart(TDbfTb *settings, const QString &auction)
{
    int value = 3;
    bool ok = false;
    if (auction == QLatin1String("FH    ")) {
        ok = GetFreeShelvesPerCartFH(settings, value);
    } else if (auction == QLatin1String("VBA   ")) {
        ok = GetFreeShelvesPerCartVBA(settings, value);
    } else if (auction == QLatin1String("VON   ")) {
        ok = GetFreeShelvesPerCartVON(settings, value);
    } else if (auction == QLatin1String("VRM   ")) {
        ok = GetFreeShelvesPerCartVRM(settings, value);
    }
    return ok ? value : 3;
}

} // namespace

// Asks for half as many numbers again as there are carts, so 10 carts need 15. It is an estimate
// for the stock check; the numbers themselves are taken one by one when a letter is printed.
int DeliveryNoteNumbersNeeded(int carts)
{
    // Halves go to the even number: 1 -> 2, 3 -> 4, 5 -> 8.
    return int(std::nearbyint(carts * 1.5));
}

// One lock per auction, shared by the workstations that print for it. Padding and cutting to six
// characters makes "FH" and "FH    " give the same item, "AVBRF:FH    ".
QString DeliveryNotePrintLockItem(const QString &auctionCode)
{
    return u"AVBRF:"_s + auctionCode.leftJustified(6, QLatin1Char(' '), true);
}

TAvbrfDruk::TAvbrfDruk(QObject *window, const QString &printerText, const QStringList &cartFilter,
                       const QStringList &orderKeys, int mode, const TStrList &answers, const QString &caption,
                       TAvbrfDrukServices services)
    : m_window(window)
    , m_printerText(printerText)
    , m_cartFilter(cartFilter)
    , m_orderKeys(orderKeys)
    , m_mode(mode)
    , m_answers(answers)
    , m_caption(caption)
    , m_services(std::move(services))
    , m_run(std::make_unique<TDeliveryNotePrintRun>())
{
    // Fills the list up to index 99, because the run reads and writes answers 60 and 99 whatever
    // the caller passed. BuildSendList therefore has to skip blank answers.
    while (m_answers.Count() <= 99) {
        m_answers.Add(QString());
    }
    m_lockWindowId = NewLockWindowId();
    // Defaults fill only the services the caller left empty. The lock id is copied into the
    // function, so it does not depend on the address of this object.
    if (!m_services.lock) {
        const int id = m_lockWindowId;
        m_services.lock = [id](const QString &item, int lockMode) {
            return LockWorkstationItem(id, item, lockMode, false);
        };
    }
    if (!m_services.wait) {
        m_services.wait = [](double seconds) { WaitSeconds(seconds); };
    }
    if (!m_services.clockMs) {
        // Held by a shared pointer because std::function has to be copyable; the timer lives as
        // long as a copy of the function does.
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        m_services.clockMs = [timer] { return timer->elapsed(); };
    }
}

TAvbrfDruk::~TAvbrfDruk()
{
    // Reached with an open document when an exception cut the run short. Send modes have no
    // printer, hence the test on it first.
    if (m_printer && m_run->DocumentOpen) {
        m_printer->EndDocument();
    }
}

// These modes go from Start straight to SendLetters and get no printer; DoeAfdruk does nothing for
// them.
bool TAvbrfDruk::IsSendMode(int mode)
{
    return mode == 2 || mode == 3 || mode == 4 || mode == 6 || mode == 12 || mode == 13 || mode == 14
        || mode == 17;
}

// The modes excluded besides the send modes are the ones ImmediateOutputKind starts by itself. A
// new mode without a menu has to be entered in both places.
bool TAvbrfDruk::ShowsOutputMenu() const
{
    return !IsSendMode(m_mode) && m_mode != 10 && m_mode != 11 && m_mode != 15 && m_mode != 16 && m_mode != 18;
}

// Null until OpenTables has made the list.
TDbfTb *TAvbrfDruk::Table(int id) const { return m_tables ? m_tables->GetTable(id) : nullptr; }

bool TAvbrfDruk::OpenTables()
{
    m_tables = std::make_unique<TDbList>();
    return OpenDbfTbls(m_window,
                       { TableIdAFLOC, TableIdBEDRFLOC, TableIdBRFTYPE, TableIdBEDRF, TableIdFOTO, TableIdFUST,
                         TableIdINSTEL, TableIdKARBEL, TableIdKEUZE, TableIdLOCATIE, TableIdLOCBDRBR, TableIdORDER,
                         TableIdORDREG, TableIdORDSORT, TableIdPROD, TableIdREGCD, TableIdRELREGCD, TableIdRELATIE,
                         TableIdVEILING, TableIdVBNSCD, TableIdLOCBLOC, TableIdPAKKET, TableIdLAND, TableIdINCOTERM,
                         TableIdVEILGRP },
                       false, *m_tables);
}

// May be called again: the tables are opened anew, the printer made by the first call is kept.
// Both must be there before DoeAfdruk is called.
bool TAvbrfDruk::Prepare()
{
    if (!OpenTables()) {
        return false;
    }
    if (!IsSendMode(m_mode) && !m_printer) {
        // True at a workstation whose location is not a production location. It then takes carts
        // of other cultivation locations too; a production location prints just its own.
        m_printNotLocal
            = !IsProductionLocation(Table(TableIdBEDRFLOC), CurrentCompanyNumber, CurrentLocationCode);
        m_printer = std::make_unique<TMeldSwitchBoxFrmlDrkr>(m_window);
        // The caller's printer (the exit check's print server names one)
        // takes the place of the layout's printer column.
        m_printer->SetExplicitPrinterCode(m_printerText);
        // The letters of one order are named after it: the printer's job
        // and a file the user prints them to say which order they hold.
        QString name = u"Aanvoerbrieven"_s;
        // Skips the three characters of the company, so a selection with the single order 4711 is
        // named "Aanvoerbrieven order 4711". With several orders the plain name stays.
        if (m_orderKeys.size() == 1 && !m_orderKeys.first().mid(3).trimmed().isEmpty()) {
            name += u" order "_s + m_orderKeys.first().mid(3).trimmed();
        }
        m_printer->Output().SetDocumentName(name);
        if (!m_pdfFile.isEmpty()) {
            m_printer->Output().SetPdfFile(m_pdfFile, u"Aanvoerbrieven"_s);
        }
    }
    return true;
}

// 0 means that the mode does not start by itself and waits for a call of DoeAfdruk with the chosen
// output.
int TAvbrfDruk::ImmediateOutputKind() const
{
    if (m_mode == 10 || m_mode == 11 || m_mode == 16 || m_mode == 18) {
        return kAvbrfPrinter;
    }
    return m_mode == 15 ? kAvbrfScreen : 0;
}

// For modes that wait for the output menu, true means ready to print, not printed. The others
// return the outcome of the run or of the sending.
bool TAvbrfDruk::Start()
{
    if (!Prepare()) {
        return false;
    }
    if (IsSendMode(m_mode)) {
        return SendLetters();
    }
    if (ImmediateOutputKind() != 0) {
        DoeAfdruk(ImmediateOutputKind());
        return RunSucceeded();
    }
    return true;
}

// A preview or a copy run has succeeded with one letter. A normal printer run must also have been
// committed; copies share the printer's output kind, hence the separate test on m_copyPrint.
bool TAvbrfDruk::RunSucceeded() const
{
    if (m_cancelled || m_lettersPrinted == 0) {
        return false;
    }
    return m_outputKind != kAvbrfPrinter || m_copyPrint || m_committed;
}

void TAvbrfDruk::SetPdfFile(const QString &fileName)
{
    // Kept as well as passed on, so the name may be set before or after Prepare makes the printer.
    m_pdfFile = fileName;
    if (m_printer) {
        m_printer->Output().SetPdfFile(fileName, u"Aanvoerbrieven"_s);
    }
}

QString TAvbrfDruk::ScriptFileName() const { return m_printer ? m_printer->GetScriptFileName() : QString(); }

// Fills the list shown at the end of a run without letters. An order is visited once per location,
// so the same text can come again and is added once.
void TAvbrfDruk::NoteNotPrinted(const QString &orderNumber, const QString &reason)
{
    const QString text = u"Order "_s + orderNumber.trimmed() + u": "_s + reason;
    if (!m_notPrinted.contains(text)) {
        m_notPrinted << text;
    }
}

// The first reason for an order stays. Later passes over other locations often fail for a reason
// that says less, such as no carts left there.
void TAvbrfDruk::NoteReason(const QString &orderKey, const QString &reason)
{
    const QString plain = PlainOrderKey(orderKey);
    if (!m_orderReasons.contains(plain)) {
        m_orderReasons.insert(plain, reason);
    }
}

// The message is shown in the first pass alone, so a company with three locations does not show it
// three times. The reason is recorded in whichever pass it occurs.
void TAvbrfDruk::RefuseOrder(bool firstPass, const QString &orderKey, const QString &text)
{
    GlyphMessage(firstPass, 3, text);
    NoteReason(orderKey, text);
}

// Starts from the selection and leaves out the orders that got a letter in some pass, so a reason
// noted in one pass does not count when another pass printed the order.
QStringList TAvbrfDruk::NotPrinted() const
{
    QStringList lines;
    for (const QString &key : m_orderKeys) {
        const QString plain = PlainOrderKey(key);
        if (IsBlankTrimmed(key) || m_ordersWithLetters.contains(plain)) {
            continue;
        }
        const QString line = u"Order "_s + key.mid(of::kCompanyWidth).trimmed() + u": "_s
            + m_orderReasons.value(plain, u"er is geen aanvoerbrief van afgedrukt."_s);
        if (!lines.contains(line)) {
            lines << line;
        }
    }
    return lines;
}

void TAvbrfDruk::GlyphMessage(bool firstPass, int kind, const QString &text)
{
    if (firstPass) {
        ShowGlyphMessage(kind, text, QStringList(), 0);
    }
}

// ---- the run ----

bool TAvbrfDruk::Stopped()
{
    // Once set, the flag stays until the next DoeAfdruk clears it, and the service is not asked
    // again.
    if (!m_cancelled && m_services.abortRequested && m_services.abortRequested()) {
        m_cancelled = true;
    }
    return m_cancelled;
}

void TAvbrfDruk::DoeAfdruk(int kind)
{
    // Ignores a request made while a run is still going; it would clear the commit list and the
    // counters the first run is using.
    if (!m_printer || m_busy) {
        return;
    }
    m_busy = true;
    m_commitList.Clear();
    m_lettersPrinted = 0;
    m_committed = false;
    m_notPrinted.clear();
    m_orderReasons.clear();
    m_ordersWithLetters.clear();
    m_copyPrint = false;
    m_cancelled = false;
    m_runFlag = true;
    // Lives outside the loops and is passed by reference, so the notice about letters printed
    // before comes at most once per run.
    bool warned = false;
    m_outputKind = kind;
    // A copy goes to the printer but takes no numbers and stamps nothing. Answer 99 "J" stands for
    // including carts that were printed before.
    if (kind == kAvbrfCopy) {
        m_copyPrint = true;
        m_answers.Put(99, u"J"_s);
        m_outputKind = kAvbrfPrinter;
    }

    *m_run = TDeliveryNotePrintRun();
    m_run->Printer = m_printer.get();
    m_run->JobTables = m_tables.get();
    m_run->OutputKind = m_outputKind;
    m_run->Mode = m_mode;
    m_run->CartFilter = !m_cartFilter.isEmpty();
    m_run->Progress = m_services.turnMill;
    TLetterValueSources &sources = m_run->Sources;
    sources.CompanyNumber = CurrentCompanyNumber;
    sources.Products = Table(TableIdPROD);
    sources.OrderSorts = Table(TableIdORDSORT);
    sources.Relations = Table(TableIdRELATIE);
    sources.Companies = Table(TableIdBEDRF);
    sources.DeliveryLocations = Table(TableIdAFLOC);
    sources.AuctionCentres = Table(TableIdLOCATIE);
    sources.PackageSettings = Table(TableIdPAKKET);
    sources.LetterTypes = Table(TableIdBRFTYPE);
    sources.VbnSortCodes = Table(TableIdVBNSCD);

    // The company's locations the run visits; one pass with no location
    // when the company has none.
    QStringList locations;
    {
        TDbfTb &companyLocations = *Table(TableIdBEDRFLOC);
        TIndexScope scope(companyLocations, 1);
        for (companyLocations.First(); !companyLocations.Eof(); companyLocations.Next()) {
            // Skips the locations of other companies and those with "N" in field 10.
            if (companyLocations.GetFieldPadded(1).trimmed() != CurrentCompanyNumber.trimmed()
                || companyLocations.GetFieldPadded(10).trimmed() == QLatin1String("N")) {
                continue;
            }
            locations << companyLocations.GetFieldPadded(2);
        }
    }
    if (locations.isEmpty()) {
        locations << QString();
    }

    // The order of selection, or key order.
    QStringList keys = m_orderKeys;
    // Switch 57 keeps the order of selection. Otherwise text order serves: with order numbers
    // right-aligned, "  99" comes before " 100".
    if (!IsPackageSwitchOn(Table(TableIdPAKKET), 57)) {
        std::sort(keys.begin(), keys.end());
    }

    TDbfTb &orders = *Table(TableIdORDER);
    orders.SetIndexNr(order_indexes::kKey);
    // Each location is a pass over the whole selection. An order with lines of two locations is
    // visited twice, and BuildLettersOfOrder takes the carts that belong to the pass.
    for (int pass = 0; pass < locations.size() && m_runFlag && !m_cancelled; ++pass) {
        const bool firstPass = pass == 0;
        for (const QString &key : keys) {
            if (Stopped() || !m_runFlag) {
                break;
            }
            const QString values[2] = { key.left(of::kCompanyWidth),
                                        key.mid(of::kCompanyWidth, of::kOrderNumberWidth) };
            if (IsBlankTrimmed(key)
                || !orders.FindKeyFields(values, TKeyFields { 2, of::kCompany, of::kOrderNumber })) {
                NoteReason(key, u"de order is niet gevonden."_s);
                continue;
            }
            TStrList record;
            // Works from a copy of the record, so the steps of PrintOrder do not depend on the
            // order table staying where it is.
            orders.ReadRecordToList(record, orders.FieldCount());
            QStringList orderRecord;
            for (int i = 0; i < record.Count(); ++i) {
                orderRecord << record.Get(i);
            }
            PrintOrder(orderRecord, firstPass, locations.at(pass), warned);
        }
    }

    // Ended before Commit, because Commit may ask whether the letters came out well and the last
    // ones have to reach the printer first.
    if (m_run->DocumentOpen) {
        m_printer->EndDocument();
        m_run->DocumentOpen = false;
    }
    // A preview takes no numbers and a copy keeps its old ones, so neither has anything to stamp.
    // A cancelled run leaves the tables as they were.
    if (!m_commitList.IsEmpty() && m_outputKind == kAvbrfPrinter && !m_copyPrint && !m_cancelled) {
        Commit();
    }
    // A run that ends without a single letter says why, instead of closing
    // as if it had printed.
    if (m_lettersPrinted == 0 && !m_cancelled && !m_notPrinted.isEmpty()) {
        ShowGlyphMessage(2,
                         m_outputKind == kAvbrfScreen ? u"Er zijn geen aanvoerbrieven om te tonen."_s
                                                      : u"Er zijn geen aanvoerbrieven afgedrukt."_s,
                         m_notPrinted, 0);
    }
    m_busy = false;
}

void TAvbrfDruk::ReadOrderHeader(const QStringList &order, const QString &locationLetter, const QString &auctionCode)
{
    TAanvoerbrief &l = m_letter;
    // Starts from an empty letter, so nothing of the previous order remains in it.
    l = TAanvoerbrief();
    l.DeliveryDate = DateTimeToQDate(TextToDate(Item(order, of::kAuctionDate)));
    l.Buyer = Item(order, of::kBuyer);
    l.Transporter1 = Item(order, of::kTransporter1);
    l.Transporter2 = Item(order, of::kTransporter2);
    l.LdcRelation = Item(order, of::kDistributionCentre);
    l.DeliveryLocation = Item(order, of::kDeliveryLocation);
    const QString method = Item(order, of::kSalesMethod);
    l.IsClock = IsClockSalesMethod(method);
    l.IsDirect = IsDirectSalesMethod(method);
    l.IsMediation = IsMediationSalesMethod(method);
    l.IsBox = IsBoxSalesMethod(method);
    // The box flag stays on beside the mediation flag. The order is then always grouped below,
    // while the number of copies still follows the box setting.
    if (l.IsBox && IsAgpPlusLocation(Table(TableIdAFLOC), l.Buyer, l.DeliveryLocation)) {
        l.IsMediation = true;
    }
    l.IsPdm = IsPdmSalesMethod(method);
    l.IsKsGroup = IsSalesMethodGroup25(method);
    l.IsIbGroup = IsSalesMethodGroup36(method);
    l.IsBbmGroup = IsSalesMethodGroup456(method);
    l.IsKbk = method.trimmed() == QLatin1String("KBK");
    l.IsBx7Bb7 = IsSalesMethodGroup7(method);

    QString destCode;
    QString destLetter;
    // The delivery location may belong to another auction centre than the order. Code and letter
    // fall back separately to those of the order when they are blank.
    const QString centre = GetDeliveryLocationAuctionCentre(Table(TableIdAFLOC), l.Buyer, l.DeliveryLocation);
    if (!IsBlankTrimmed(centre)) {
        SplitAuctionKey(*Table(TableIdLOCATIE), centre, destCode, destLetter);
    }
    l.DestAuction = IsBlankTrimmed(destCode) ? auctionCode : destCode;
    l.DestLocation = IsBlankTrimmed(destLetter) ? locationLetter : destLetter;

    // Clock, direct and mediation sales are grouped whatever is set. For the rest the order's own
    // field decides, and the company's flag only when that field is blank: an order with "N" stays
    // ungrouped even if the company has "J".
    if (l.IsMediation || l.IsClock || l.IsDirect) {
        l.Grouped = true;
    } else {
        const QString oneLetter = Item(order, of::kOneLetter).trimmed();
        if (!oneLetter.isEmpty()) {
            l.Grouped = oneLetter == QLatin1String("J");
        } else {
            QString flag68, flag69, flag103;
            GetCompanyOrderFlags(Table(TableIdBEDRF), Item(order, of::kCompany), flag68, flag69, flag103);
            l.Grouped = flag68.trimmed() == QLatin1String("J");
        }
    }
    l.Reset();
}

bool TAvbrfDruk::TakePrintLock(const QString &item)
{
    // The first try costs no waiting. After it the lock is tried about once a second until the
    // timeout has passed or the run is stopped; with a timeout of 30 seconds that is some thirty
    // tries.
    if (m_services.lock(item, kLockAcquire)) {
        return true;
    }
    const qint64 start = m_services.clockMs();
    const qint64 limit = qint64(m_services.lockTimeoutSeconds) * 1000;
    while (m_services.clockMs() - start < limit && !Stopped()) {
        if (m_services.turnMill) {
            m_services.turnMill(0.5);
        }
        m_services.wait(1.0);
        if (m_services.lock(item, kLockAcquire)) {
            return true;
        }
    }
    return false;
}

void TAvbrfDruk::PrintOrder(const QStringList &order, bool firstPass, const QString &passLocation, bool &warned)
{
    QString auctionCode;
    QString locationLetter;
    SplitAuctionKey(*Table(TableIdLOCATIE), Item(order, of::kAuctionCentre), auctionCode, locationLetter);
    // The auction tests further on compare six characters with padding, so the code is brought to
    // that width before it is used.
    auctionCode = auctionCode.leftJustified(6, QLatin1Char(' '), true);
    ReadOrderHeader(order, locationLetter, auctionCode);
    const QString company = Item(order, of::kCompany);
    const QString orderNumber = Item(order, of::kOrderNumber);
    const QString orderKey = company.leftJustified(of::kCompanyWidth, QLatin1Char(' '), true)
        + orderNumber.rightJustified(of::kOrderNumberWidth, QLatin1Char(' '), true);

    // The checks from here on refuse in two ways. A template, gaps in the cart numbers or no lines
    // skip this order; a missing administration number, letter type or layout also clears
    // m_runFlag, so the remaining orders are not tried.
    if (Item(order, of::kIsTemplate).trimmed() == QLatin1String("J")) {
        RefuseOrder(firstPass, orderKey, u"Van sjablonen kan geen aanvoerbrief worden afgedrukt."_s);
        return;
    }
    // Package switch 24 turns the check on consecutive cart numbers off.
    if (!IsPackageSwitchOn(Table(TableIdPAKKET), 24)
        && !CheckCartNumbersConsecutive(Table(TableIdKARBEL), company, orderNumber)) {
        RefuseOrder(firstPass, orderKey,
            u"Karbelading-karnummers niet opvolgend bij order %1 van bedrijf %2."_s.arg(
                orderNumber.trimmed(), company.trimmed()));
        return;
    }
    TCartPrintCount count;
    if (!CountCartsToPrint(m_window, Table(TableIdKARBEL), Table(TableIdORDREG), count,
                           IsBoxSalesMethod(Item(order, of::kSalesMethod)), !m_letter.Grouped, m_printNotLocal,
                           orderKey)) {
        RefuseOrder(firstPass, orderKey,
            u"Geen regels af te drukken bij order "_s + orderNumber.trimmed()
                + u". Waarschijnlijk geen orderregel aanwezig met dezelfde teeltlocatie als de huidige "
                  "productielocatie."_s);
        return;
    }
    if (m_mode != 10) {
        AppendProcessingLog(u"Afdrukken aanvoerbrief voor teeltlocatie "_s + passLocation + u". Order: "_s
                            + orderNumber);
    }
    // For a copy the carts printed before are the work: with 5 printed and 2 still to print,
    // toPrint becomes 5 and printed 0. The zero also keeps the notice below away.
    if (m_copyPrint) {
        count.toPrint = count.printed;
        count.printed = 0;
    }
    // The flag is set even where the message is left out (mode 16 or a later pass), so it does not
    // turn up at a later order.
    if (count.printed > 0 && m_outputKind == kAvbrfPrinter && !warned) {
        if (firstPass && m_mode != 16) {
            ShowGlyphMessage(1, u"Reeds afgedrukte brieven worden niet nogmaals afgedrukt"_s, QStringList(), 0);
        }
        warned = true;
    }
    // A preview goes on with nothing to print, since it can show printed carts when answer 99 is
    // "J".
    if (count.toPrint <= 0 && m_outputKind != kAvbrfScreen) {
        const QString reason = count.printed > 0 ? u"alle karren zijn al afgedrukt."_s
                                                 : u"de order heeft geen karren (belading) om af te drukken."_s;
        NoteNotPrinted(orderNumber, reason);
        NoteReason(orderKey, reason);
        return;
    }
    // FlushLetter and Commit read these members. After the loops they describe the last order that
    // came this far, which is the one Commit names in its log line.
    m_companyNumber = company;
    m_orderNumber = orderNumber;
    m_orderKey = orderKey;
    m_auctionCode = auctionCode;
    m_locationLetter = locationLetter;

    const QString displayName = GetAuctionCentreDisplayName(Table(TableIdLOCATIE), auctionCode, locationLetter);
    // The administration number is sought in three places: the consignor of the order, the
    // company's number for the auction, and the table of business locations. The first that is not
    // blank is used.
    if (!IsBlankTrimmed(Item(order, of::kConsignorAdmin))) {
        m_supplierRelation = Item(order, of::kConsignor);
        m_adminNumber = Item(order, of::kConsignorAdmin);
    } else {
        m_supplierRelation.clear();
        m_adminNumber = GetCompanySupplierNumber(Table(TableIdBEDRF), company, auctionCode);
        if (IsBlankTrimmed(m_adminNumber)) {
            LookupAdministrationNumber(Table(TableIdLOCBLOC), auctionCode, locationLetter, company,
                                       Item(order, of::kCompanyLocation), m_adminNumber);
            m_adminNumber = m_adminNumber.trimmed();
        }
    }
    if (IsBlankTrimmed(m_adminNumber)) {
        RefuseOrder(firstPass, orderKey, u"Administratienummer niet gevuld bij veiling: "_s + displayName);
        m_runFlag = false;
        return;
    }
    m_letterTypeCode = GetLetterTypeCode(m_window, Table(TableIdLOCBDRBR), false, auctionCode, locationLetter, company);
    if (IsBlankTrimmed(m_letterTypeCode)) {
        RefuseOrder(firstPass, orderKey, u"Geen briefcode bij locatie: "_s + displayName + u" opgegeven."_s);
        m_runFlag = false;
        return;
    }
    m_layoutCode = GetLetterTypeLayoutCode(Table(TableIdBRFTYPE), auctionCode, m_letterTypeCode);
    if (IsBlankTrimmed(m_layoutCode)) {
        RefuseOrder(firstPass, orderKey,
            u"Aanvoerbrief lay-out: '"_s + m_letterTypeCode + u"'niet opgegeven bij veiling: "_s + displayName);
        m_runFlag = false;
        return;
    }
    // Stays blank when the pass has no location or the location is not found; PrintLetter then
    // leaves the printer of the layout.
    m_printerNumber.clear();
    {
        TDbfTb &companyLocations = *Table(TableIdBEDRFLOC);
        TIndexScope scope(companyLocations, 1);
        const QString key[2] = { CurrentCompanyNumber, passLocation };
        if (!IsBlankTrimmed(passLocation) && companyLocations.FindKeyFields(key, TKeyFields { 2, 1, 2 })) {
            m_printerNumber = GetLocationAuctionPrinter(&companyLocations, auctionCode);
        }
    }

    m_run->Sources.AuctionCode = auctionCode;
    m_run->Sources.AdminNumber = m_adminNumber;
    m_run->Sources.CompanyNumber = company;
    m_run->Sources.SupplierRelation = m_supplierRelation;
    m_run->Sources.LetterTypeCode = m_letterTypeCode;

    const bool printer = m_outputKind == kAvbrfPrinter;
    const QString lockItem = DeliveryNotePrintLockItem(auctionCode);
    // Needed for the printer alone, as a preview takes no numbers. The lock is held from the stock
    // check to the last letter, so that another job for the same auction cannot use up the numbers
    // counted here. Failing to get it skips this order, not the run.
    if (printer && !TakePrintLock(lockItem)) {
        const QString blocked = u"Afdrukken aanvoerbrieven is geblokkeerd. Probeer het later opnieuw. Verwijder "
                                "desnoods het blokkeerbestand."_s;
        LogOrderMessage(blocked);
        NoteReason(orderKey, blocked);
        return;
    }
    try {
        // Copies keep their numbers, so they need no stock.
        if (printer && !m_copyPrint && count.toPrint > 0) {
            m_runFlag = CheckNumberStock(auctionCode, m_letterTypeCode, count.toPrint, company);
        }
        if (m_runFlag && !m_cancelled) {
            // The counter runs over the whole run; its growth during the call shows whether this
            // order got a letter.
            const int before = m_lettersPrinted;
            BuildLettersOfOrder(order, m_copyPrint, firstPass, passLocation, m_letterTypeCode, locationLetter,
                                auctionCode);
            if (m_lettersPrinted > before) {
                m_ordersWithLetters << PlainOrderKey(orderKey);
            } else if (!m_cancelled) {
                const QString reason = u"geen van de karren is nog af te drukken bij teeltlocatie %1 van deze "
                                       "werkplek."_s.arg(CurrentLocationCode.trimmed());
                NoteNotPrinted(orderNumber, reason);
                NoteReason(orderKey, reason);
            }
        }
        // Comes after printing, so the stock it compares with the minimum is what the letters left
        // over. The lock is still held.
        if (printer && count.toPrint > 0 && !m_cancelled) {
            CheckMinimumStock(auctionCode, m_letterTypeCode, company);
        }
    } catch (...) {
        // The lock must be given back on an exception too, or later jobs for this auction would
        // wait out their timeout. The exception then goes on to the caller.
        if (printer) {
            m_services.lock(lockItem, kLockRelease);
        }
        throw;
    }
    if (printer) {
        m_services.lock(lockItem, kLockRelease);
    }
}

// ---- number stock ----

bool TAvbrfDruk::CheckNumberStock(const QString &auctionCode, const QString &letterTypeCode, int carts,
                                  const QString &companyNumber)
{
    // A shortage is met in steps: for FH and VRM new numbers are fetched if the layout is an A4
    // one and the stock is counted again, and if it is still short the user decides.
    const int needed = DeliveryNoteNumbersNeeded(carts);
    const QString today = QDate::currentDate().toString(u"dd-MM-yy"_s);
    int available = 0;
    TDbfTb *types = Table(TableIdBRFTYPE);
    if (CheckDeliveryNoteNumberStock(m_window, types, auctionCode, letterTypeCode, today, needed, available)) {
        return true;
    }
    bool fetchTried = false;
    if (IsFhOrVrm(auctionCode)) {
        if (IsA4DeliveryNoteLayout(m_layoutCode)) {
            ShowGlyphMessage(2, u"Even geduld a.u.b."_s,
                             QStringList { u"Aantal briefnummers op voorraad is onvoldoende voor het afdrukken van "
                                             "deze reeks."_s,
                                           u"Voor het afdrukken start, wordt eerste een nieuwe brievenreeks "
                                             "opgehaald."_s },
                             0);
            FetchDeliveryNoteNumbers(m_window, Table(TableIdBEDRF), auctionCode, true);
            fetchTried = true;
        }
        // Counts again even when nothing was fetched here; `available` is renewed along with it
        // for the message below.
        if (CheckDeliveryNoteNumberStock(m_window, types, auctionCode, letterTypeCode, today, needed, available)) {
            return true;
        }
    }
    Q_UNUSED(companyNumber);
    const QStringList lines {
        u"Aantal briefnummers op voorraad is mogelijk onvoldoende voor het afdrukken van deze reeks."_s,
        fetchTried ? u"Het ophalen van een brievenreeks is niet gelukt."_s : QString(),
        QString(),
        u"De afdrukopdracht is voor: "_s + QString::number(carts) + u" karren/partijen."_s,
        u"Volgens de instellingen zijn er nog: "_s + QString::number(available)
            + u" brieven aanwezig \"in de printer\"."_s,
    };
    // The estimate is generous, so the user may go on in spite of it. Another answer than the
    // second button cancels the whole run, not just this order.
    if (ShowChoiceWindow(m_window, 2, u"Mogelijk onvoldoende brieven aanwezig"_s, u"Wilt u TOCH doorgaan?"_s,
                         u"Afdrukken afbreken"_s, u"Doorgaan"_s, 0, lines)
        == kChoiceSecond) {
        return true;
    }
    m_cancelled = true;
    return false;
}

void TAvbrfDruk::CheckMinimumStock(const QString &auctionCode, const QString &letterTypeCode,
                                   const QString &companyNumber)
{
    // Warns and does nothing more: the letters are already printed, and neither m_runFlag nor
    // m_cancelled is changed. The fetch follows the same rule as in CheckNumberStock.
    const int minimum = GetMinimumDeliveryNoteStock(Table(TableIdBEDRF), companyNumber);
    const QString today = QDate::currentDate().toString(u"dd-MM-yy"_s);
    int available = 0;
    TDbfTb *types = Table(TableIdBRFTYPE);
    if (CheckDeliveryNoteNumberStock(m_window, types, auctionCode, letterTypeCode, today, minimum, available)) {
        return;
    }
    const QString first = u"Aantal briefnummers op voorraad is minder dan ingesteld staat bij \"minimale voorraad\"."_s;
    bool fetchTried = false;
    if (IsFhOrVrm(auctionCode)) {
        if (IsA4DeliveryNoteLayout(m_layoutCode)) {
            ShowGlyphMessage(2, u"Even geduld a.u.b."_s,
                             QStringList { first, u"Er wordt eerste een nieuwe brievenreeks opgehaald."_s }, 0);
            FetchDeliveryNoteNumbers(m_window, Table(TableIdBEDRF), auctionCode, true);
            fetchTried = true;
        }
        if (CheckDeliveryNoteNumberStock(m_window, types, auctionCode, letterTypeCode, today, minimum, available)) {
            return;
        }
    }
    QStringList details;
    if (fetchTried) {
        details << u"Het ophalen van een brievenreeks is niet gelukt."_s;
    }
    ShowGlyphMessage(3, first, details, 0);
}

// ---- the letters of one order ----

void TAvbrfDruk::FlushLetter(bool final, bool decided)
{
    // Called with final false by PlaceCart for a letter that is left, which is printed as it
    // stands. The final call after the last cart prints only if a decision was made and the run
    // was not cancelled.
    if (!final || (!m_cancelled && decided)) {
        m_run->Sources.FilterCartNumber = m_filterCartNumber;
        if (!PrintLetter(*m_run, m_letter, m_auctionCode, m_copyPrint, m_printerNumber, m_layoutCode, u"AVBRF"_s,
                         m_letterTypeCode)) {
            m_cancelled = true;
            return;
        }
        ++m_lettersPrinted;
    }
    if (final && (m_cancelled || !decided)) {
        return;
    }
    // Must follow PrintLetter, which puts the number into the letter; a letter without a number
    // leaves no lines.
    AppendCommitLines(m_assembly, m_letter, m_commitList);
}

void TAvbrfDruk::BuildLettersOfOrder(const QStringList &order, bool copyRun, bool firstPass,
                                     const QString &passLocation, const QString &letterTypeCode,
                                     const QString &locationLetter, const QString &auctionCode)
{
    Q_UNUSED(copyRun);
    const int limit = GetLetterTypeMaxLots(Table(TableIdBRFTYPE), auctionCode, letterTypeCode);
    // Without a limit no cart can be placed, so the run stops here before a number is taken for
    // this order.
    if (limit <= 0) {
        ShowGlyphMessage(3,
                         u"Max. aantal partijen staat niet ingesteld bij veiling "_s + auctionCode.trimmed()
                             + u" met brieftype-code "_s + letterTypeCode.trimmed(),
                         QStringList(), 0);
        m_cancelled = true;
        return;
    }
    const QString orderKey = m_orderKey;
    // A fresh state for each order and pass; the remembered previous cart of another order would
    // otherwise influence the first decision.
    m_assembly = TLetterAssembly();
    m_assembly.auctionCode = auctionCode;
    m_assembly.locationLetter = locationLetter;
    m_assembly.orderCartType = Item(order, of::kCartType);
    m_assembly.hasLdcRelation = !IsBlankTrimmed(Item(order, of::kDistributionCentre));
    m_assembly.grouping = m_letter.Grouped;
    m_assembly.destinationSwitch25
        = IsAuctionCentreSwitch25(Table(TableIdLOCATIE), m_letter.DestAuction, m_letter.DestLocation);
    m_assembly.freeShelvesPerCart = FreeShelvesPerCart(Table(TableIdINSTEL), auctionCode);
    m_assembly.batchLimit = limit;
    m_filterCartNumber.clear();
    m_lastDecision = TCartDecision::None;
    bool decided = false;

    TDbfTb &carts = *Table(TableIdKARBEL);
    TDbfTb &lines = *Table(TableIdORDREG);
    TIndexScope scope(carts, 3);
    lines.SetIndexNr(1);
    // Index 3 brings the carts of the order together, so the walk can end at the first record with
    // another order key.
    carts.GoToFirstWithLeadingKey(orderKey);
    const QString printedOnPreview = m_answers.Get(99).trimmed();
    // The argument is the same m_letter that is given to PlaceCart, so FlushLetter can work on the
    // member.
    const auto flush = [&](TAanvoerbrief &) { FlushLetter(false, true); };
    for (; !Stopped() && !carts.Eof() && carts.GetFieldPadded(cf::kOrderKey) == orderKey; carts.Next()) {
        if (carts.GetFieldPadded(cf::kRemoved).trimmed() == QLatin1String("J")) {
            continue;
        }
        TAssemblyCart cart;
        cart.cartKey = carts.GetFieldPadded(cf::kOrderKey) + carts.GetFieldPadded(cf::kSequence);
        cart.cartNumber = carts.GetFieldPadded(cf::kCartNumber);
        cart.cartId = carts.GetFieldPadded(cf::kTrolley);
        cart.packages = int(carts.GetFieldNumber(cf::kPackages));
        cart.layers = int(carts.GetFieldNumber(cf::kLayers));
        cart.letterNumber = carts.GetFieldPadded(cf::kLetterNumber);
        const QString lineKey[2] = { orderKey, carts.GetFieldPadded(cf::kLineNumber) };
        // A cart whose order line is gone has no data for a letter and is passed over without a
        // message.
        if (!lines.FindKeyFields(lineKey, TKeyFields { 2, lf::kOrderKey, lf::kLineNumber })) {
            continue;
        }
        cart.orderKey = lines.GetFieldPadded(lf::kOrderKey);
        cart.lineNumber = lines.GetFieldPadded(lf::kLineNumber);
        cart.lineKind = lines.GetFieldPadded(lf::kKind);
        cart.auctionGroup = lines.GetFieldPadded(34);
        cart.groupMark = lines.GetFieldPadded(35);
        cart.quality = lines.GetFieldPadded(36);
        cart.lineShelves = lines.GetFieldNumber(38);
        cart.lineCarts = lines.GetFieldNumber(39);
        cart.linePackages = lines.GetFieldNumber(lf::kPackages);
        cart.supplier = lines.GetFieldPadded(68);
        cart.plantPassport = lines.GetFieldPadded(84);
        cart.productKind = GetProductField4(Table(TableIdPROD), lines.GetFieldPadded(lf::kProduct));

        // For clock sales at VBA location A, a product kind other than "S" in an auction group
        // without the flag gets a letter per batch. The limit is set per cart because the carts of
        // one order can differ in kind and group.
        int cartLimit = limit;
        if (auctionCode == QLatin1String("VBA   ") && locationLetter.trimmed() == QLatin1String("A")
            && m_letter.IsClock && cart.productKind.trimmed() != QLatin1String("S")
            && !IsAuctionGroupFlagSet(Table(TableIdVEILGRP), auctionCode, locationLetter, cart.auctionGroup)) {
            cartLimit = 1;
        }
        // An empty filter selects the whole order. With a filter, the matching number is also kept
        // for the letter's values, and FlushLetter hands over the last one met.
        bool selected = m_cartFilter.isEmpty();
        if (m_cartFilter.contains(cart.cartNumber.trimmed())) {
            m_filterCartNumber = cart.cartNumber;
            selected = true;
        }
        // Decides the pass a line belongs to. With passes for A and B, a line of B waits for the
        // second pass, and a line without a location goes with the first, so it is not printed
        // twice.
        const QString cultivation = lines.GetFieldPadded(66);
        const QString kind = cart.lineKind.trimmed();
        // Field 45 "A" is the stamp CommitOrderLine sets; a stamped line takes part only in modes
        // 1, 15 and 16. A cart marked as printed takes part only in a copy run or in a preview
        // with answer 99 "J". Line kinds "D" and "T" get no letter.
        const bool takesPart = selected
            && (m_printNotLocal || cultivation.trimmed() == CurrentLocationCode.trimmed())
            && kind != QLatin1String("D") && kind != QLatin1String("T")
            && (cultivation.trimmed() == passLocation.trimmed() || (IsBlankTrimmed(cultivation) && firstPass))
            && (lines.GetFieldPadded(45).trimmed() != QLatin1String("A") || m_mode == 1 || m_mode == 15
                || m_mode == 16)
            && ((printedOnPreview == QLatin1String("J") && m_outputKind != kAvbrfPrinter) || m_copyPrint
                || IsBlankTrimmed(carts.GetFieldPadded(cf::kPrinted)));
        if (!takesPart) {
            continue;
        }
        m_lastDecision = PlaceCart(m_assembly, m_letter, cart, cartLimit, flush);
        // The walk goes on after the message, but if this was the last cart that took part, the
        // final letter below is held back.
        if (m_lastDecision == TCartDecision::None) {
            ShowGlyphMessage(3,
                             u"Er is een (onbekende) fout opgetreden waardoor de brieven niet goed kunnen worden "
                               "afgedrukt."_s,
                             QStringList(), 0);
        } else {
            decided = true;
        }
    }
    if (!m_cancelled) {
        // PlaceCart flushes a letter when it moves on to another, so the last one of the order is
        // still open here and has to be printed by this call.
        FlushLetter(true, decided && m_lastDecision != TCartDecision::None);
    }
}

// ---- the commit ----

void TAvbrfDruk::CommitCartLine(TDbfTb &carts, const QString &line)
{
    // A "K" line has fixed positions: the mark at 0, the letter number at 1 to 6, the sequence at
    // 7 and 8, and from 9 the order key, the cart sequence and the main letter number. The key
    // widths come from the table, so they must match the ones the cart key was built with.
    const int keyWidth = carts.FieldSize(cf::kOrderKey);
    const int sequenceWidth = carts.FieldSize(cf::kSequence);
    const QString number = line.mid(1, 6);
    const QString sequence = line.mid(7, 2);
    const QString orderKey = line.mid(9, keyWidth);
    const QString cartSequence = line.mid(9 + keyWidth, sequenceWidth);
    QString mainLetter = line.mid(9 + keyWidth + sequenceWidth, 6);
    // With a cart filter the carts of one order line may be printed in separate runs. A main
    // letter already known for the line takes precedence, so that its carts keep pointing to the
    // same one.
    if (!m_cartFilter.isEmpty()) {
        const QString lineNumber = GetCartOrderLineNumber(&carts, orderKey, cartSequence);
        const QString first = GetLineMainLetterNumber(&carts, orderKey, lineNumber);
        if (!IsBlankTrimmed(first)) {
            mainLetter = first;
        }
    }
    // A letter without a main letter is its own main letter.
    if (IsBlankTrimmed(mainLetter)) {
        mainLetter = number;
    }
    StampCartLetter(&carts, orderKey, cartSequence, mainLetter, u"A"_s, sequence, number);
}

bool TAvbrfDruk::CommitOrderLine(TDbfTb &carts, const QString &line)
{
    TDbfTb &lines = *Table(TableIdORDREG);
    // Same positions as the "K" line, with the line number in the place of the cart sequence.
    // False means that the line could not be stamped, and Commit then holds back the letters of
    // its order.
    const int keyWidth = lines.FieldSize(lf::kOrderKey);
    const int lineWidth = lines.FieldSize(lf::kLineNumber);
    QString number = line.mid(1, 6);
    QString sequence = line.mid(7, 2);
    const QString orderKey = line.mid(9, keyWidth);
    const QString lineNumber = line.mid(9 + keyWidth, lineWidth);
    const QString mainLetter = line.mid(9 + keyWidth + lineWidth, 6);
    if (!m_cartFilter.isEmpty()) {
        // With a cart filter the order line is stamped once its last cart is scanned; until then
        // there is nothing to do, which counts as success. Number and sequence are then read back
        // from the carts, and answer 60 "J" lets Commit send the letters.
        if (!AllCartsOfLineScanned(m_window, &carts, orderKey, lineNumber)) {
            return true;
        }
        GetLineLetterFromCarts(m_window, &carts, orderKey, sequence, number, lineNumber);
        m_answers.Put(60, u"J"_s);
    }
    lines.SetIndexNr(1);
    const QString key[2] = { orderKey, lineNumber };
    if (!lines.FindKeyFields(key, TKeyFields { 2, lf::kOrderKey, lf::kLineNumber })) {
        return true;
    }
    // Written only in edit state: a line another workstation keeps beyond
    // the retries keeps its stamps, and the run says so.
    try {
        lines.EditWithRetry(2000);
    } catch (const plonix::dbase::DbaseError &error) {
        const QString reason
            = IsRetryableDatabaseError(error) ? u"de regel is in gebruik op een andere werkplek"_s : error.Reason();
        LogOrderMessage(u"Orderregel %1 van order %2 is niet bijgewerkt met aanvoerbrief %3: %4. De brieven van "
                        "deze order worden niet verzonden en niet geexporteerd."_s.arg(
                            lineNumber.trimmed(), orderKey.mid(of::kCompanyWidth).trimmed(), number.trimmed(), reason));
        return false;
    }
    // A follow-up letter of the number already on the line only raises the counter: blank becomes
    // 1, the next one 2. Another letter writes its number and sequence and clears the counter. The
    // first letter therefore has to be committed before its follow-ups.
    if (!IsBlankTrimmed(mainLetter) && mainLetter.trimmed() == lines.GetFieldPadded(lf::kLetterNumber).trimmed()) {
        const int further = int(lines.GetFieldNumber(lf::kLetterField)) + 1;
        lines.SetFieldText(lf::kLetterField, QString::number(further));
    } else {
        lines.SetFieldText(45, u"A"_s);
        lines.SetFieldText(lf::kLetterNumber, number);
        lines.SetFieldText(56, sequence);
        lines.SetFieldText(lf::kLetterField, QString());
    }
    // Keeps the value that field 39 has at the moment of stamping.
    lines.SetFieldText(83, lines.GetFieldPadded(39));
    lines.Post();
    // The order is marked after Post, so a line that could not be edited does not mark its order
    // as printed.
    const int companyWidth = Table(TableIdORDER)->FieldSize(of::kCompany);
    const int orderWidth = Table(TableIdORDER)->FieldSize(of::kOrderNumber);
    SetOrderLetterPrinted(Table(TableIdORDER), orderKey.left(companyWidth), orderKey.mid(companyWidth, orderWidth));
    return true;
}

void TAvbrfDruk::Commit()
{
    // The question is left out in modes 11 and 18 and for single carts. Anything but the first
    // choice stamps nothing, so the carts stay open for printing again; the log keeps the next
    // number of the series.
    const bool ask = m_mode != 11 && m_mode != 18 && m_cartFilter.isEmpty()
        && AskDeliveryNotesPrintedOk(Table(TableIdBEDRF), CurrentCompanyNumber);
    if (ask && AskYesNo(m_window, 2, QString(), u"Zijn alle brieven goed afgedrukt?"_s, 0) != kChoiceFirst) {
        AppendProcessingLog(
            u"Brieven niet goed afgedrukt, briefnummer na afdrukken: Volgend briefnummer %1 : %2"_s
                .arg(GetAuctionCentreDisplayName(Table(TableIdLOCATIE), m_auctionCode, m_locationLetter),
                     GetNextDeliveryNoteNumber(Table(TableIdBRFTYPE), m_auctionCode, m_letterTypeCode)));
        return;
    }
    TDbfTb &carts = *Table(TableIdKARBEL);
    // The orders with a line that could not be stamped: their letters are
    // neither sent nor exported, so that no auction or outside
    // administration gets a letter the order line does not know.
    QStringList unstamped;
    const int keyWidth = Table(TableIdORDREG)->FieldSize(lf::kOrderKey);
    for (int i = 0; i < m_commitList.Count(); ++i) {
        const QString line = m_commitList.Get(i);
        // Set again for each line, because the routines called below work on the same table and
        // may leave another index active.
        carts.SetIndexNr(1);
        // The lines are carried out in the order they were added. For each slot the "K" lines come
        // before the "R" line, and with a cart filter CommitOrderLine reads the carts that were
        // just stamped.
        if (line.startsWith(QLatin1Char('K'))) {
            CommitCartLine(carts, line);
        } else if (line.startsWith(QLatin1Char('R')) && !CommitOrderLine(carts, line)) {
            const QString orderKey = line.mid(9, keyWidth);
            if (!unstamped.contains(orderKey)) {
                unstamped << orderKey;
            }
        }
    }
    if (m_cancelled) {
        return;
    }
    // SendLetters reads the selection from m_orderKeys, so the unstamped orders are taken out for
    // the time of sending and export. The full list is put back afterwards, because NotPrinted
    // reports on the whole selection.
    const QStringList allKeys = m_orderKeys;
    m_orderKeys.removeIf([&unstamped](const QString &key) { return unstamped.contains(key); });
    bool done = unstamped.isEmpty();
    if (!m_orderKeys.isEmpty()) {
        if ((m_answers.Get(60).trimmed() == QLatin1String("J") || m_mode == 11) && m_mode != 18) {
            // SendLetters stands first on purpose: with `done` in front, one unstamped order would
            // keep the letters of the others from being sent.
            done = SendLetters() && done;
        }
        // A failed export counts as a failure only for a company that has an import and export
        // folder set up.
        const bool exported = ExportDeliveryNotesFile(m_window, m_orderKeys);
        if (!exported && !IsBlankTrimmed(GetCompanyImportExportDir(Table(TableIdBEDRF), CurrentCompanyNumber))) {
            done = false;
        }
    }
    m_orderKeys = allKeys;
    m_committed = done;
}

// ---- sending ----

void TAvbrfDruk::BuildSendList(TAvbrfVerzendInfoList &list)
{
    TDbfTb &orders = *Table(TableIdORDER);
    const int companyWidth = orders.FieldSize(of::kCompany);
    const int orderWidth = orders.FieldSize(of::kOrderNumber);
    const int letterWidth = Table(TableIdKARBEL)->FieldSize(cf::kLetterNumber);
    const auto entryOf = [&](const QString &letter, const QString &orderKey, const QString &sequence) {
        TAvbrfVerzendInfo info;
        info.letterNumber = letter;
        info.companyNumber = orderKey.left(companyWidth);
        info.orderNumber = orderKey.mid(companyWidth, orderWidth);
        info.letterSequence = sequence;
        return info;
    };
    QStringList entries; // letter number + order key
    // The mode decides where the letters come from: 4 is one letter, 6 several of one order, 12
    // ready-made entries and 13 order keys without a letter number; otherwise the selection is
    // searched. In mode 6 "000123,000124" gives two items with the same order and sequence.
    if (m_mode == 4) {
        list.push_back(entryOf(m_answers.Get(1), m_answers.Get(2), m_answers.Get(3)));
    } else if (m_mode == 6) {
        for (const QString &letter : m_answers.Get(1).split(QLatin1Char(','))) {
            list.push_back(entryOf(letter, m_answers.Get(2), m_answers.Get(3)));
        }
    } else if (m_mode == 12) {
        for (int i = 0; i < m_answers.Count(); ++i) {
            entries << m_answers.Get(i);
        }
    } else if (m_mode == 13) {
        for (int i = 0; i < m_answers.Count(); ++i) {
            if (!IsBlankTrimmed(m_answers.Get(i))) {
                list.push_back(entryOf(QString(), m_answers.Get(i), QString()));
            }
        }
    } else {
        orders.SetIndexNr(order_indexes::kKey);
        for (const QString &key : m_orderKeys) {
            if (m_cancelled) {
                break;
            }
            const QString values[2] = { key.left(companyWidth), key.mid(companyWidth, orderWidth) };
            if (!orders.FindKeyFields(values, TKeyFields { 2, of::kCompany, of::kOrderNumber })) {
                continue;
            }
            const QString orderKey = orders.GetFieldPadded(of::kCompany) + orders.GetFieldPadded(of::kOrderNumber);
            // Direct sales take their letter numbers from the order lines, the other methods from
            // the carts. Both add to the same entries.
            if (IsDirectSalesMethod(orders.GetFieldPadded(of::kSalesMethod))) {
                CollectChangedLetterNumbers(m_window, Table(TableIdORDREG), orderKey, entries);
            } else {
                CollectChangedCartLetterNumbers(m_window, Table(TableIdKARBEL), orderKey, entries);
            }
        }
    }
    // An entry is cut at the width of the letter number: with a width of 6, "000123" is the letter
    // and the rest the order key. Blank entries occur because the answers are filled up to 100.
    for (const QString &entry : entries) {
        if (!IsBlankTrimmed(entry)) {
            list.push_back(entryOf(entry.left(letterWidth), entry.mid(letterWidth), QString()));
        }
    }
    // The sender needs the auction of each item, whichever way it was collected. An order that is
    // not found keeps its item with the auction key unset.
    orders.SetIndexNr(order_indexes::kKey);
    for (TAvbrfVerzendInfo &info : list) {
        const QString values[2] = { info.companyNumber, info.orderNumber };
        if (orders.FindKeyFields(values, TKeyFields { 2, of::kCompany, of::kOrderNumber })) {
            info.auctionKey = orders.GetFieldPadded(of::kAuctionCentre);
        }
    }
}

TDeliveryNoteEktHook &DeliveryNoteEktHook()
{
    // Made at the first call and shared by the whole program; the caller installs a function by
    // assigning to the reference. As long as it is empty no clock messages are made.
    static TDeliveryNoteEktHook hook;
    return hook;
}

bool TAvbrfDruk::SendLetters()
{
    TAvbrfVerzendInfoList list;
    BuildSendList(list);
    bool sent = true;
    // A send service set by the caller replaces the real sender. It reports nothing back, so the
    // result stays true.
    if (m_services.send) {
        m_services.send(list, m_mode);
    } else {
        // The outcome is read directly after construction. A list with items that yields no
        // written file counts as failed, an empty list as sent.
        TAvbrfVerzender sender(m_window, list, m_mode);
        // Decorum deletions write no delivery-note file.
        sent = !sender.Stopped()
            && (list.empty() || m_mode == avbrf_mode::kImportDecorumDelete || !sender.WrittenFiles().isEmpty());
    }
    // The buyers who asked for them get the clock message of each sent
    // order once; a delete request sells nothing.
    const TDeliveryNoteEktHook &ekt = DeliveryNoteEktHook();
    if (!ekt || m_mode == avbrf_mode::kDeleteOne || m_mode == avbrf_mode::kDeleteList ||
        m_mode == avbrf_mode::kImportDelete) {
        return sent;
    }
    QStringList done;
    for (const TAvbrfVerzendInfo &info : list) {
        // An order with three letters has three items but gets one message. Items without an order
        // number have nothing to report on.
        if (IsBlankTrimmed(info.orderNumber) || done.contains(info.OrderKey())) {
            continue;
        }
        done << info.OrderKey();
        // A failing message is logged and leaves the result of the sending unchanged, and the next
        // order still gets its turn.
        try {
            ekt(m_window, m_mode == avbrf_mode::kQueueOrder ? 2 : 1, info.companyNumber, info.orderNumber);
        } catch (const std::exception &error) {
            if (TheMessageLogger) {
                TheMessageLogger->AddMessage(u"EKT-bericht van order %1: %2"_s.arg(
                    info.orderNumber.trimmed(), QString::fromLocal8Bit(error.what())));
            }
        }
    }
    return sent;
}

// ---- installation ----

void InstallDeliveryNoteJobs(TOpenDeliveryNotePreview openPreview, TOpenDeliveryNotePrint openPrint)
{
    // The cart stickers and the pick list go through the same hook: a job
    // for them installed before this one keeps them.
    order_lines::TLinesJobHook previous = order_lines::DeliveryNoteJobHook();
    // The earlier hook is copied into the function, because assigning here replaces it. Installing
    // twice would make the first installation the `previous` of the second.
    order_lines::DeliveryNoteJobHook() = [openPreview, openPrint, previous](QObject *owner,
                                                                         const order_lines::TLinesJob &job) {
        using order_lines::TLinesJobKind;
        int mode = 0;
        switch (job.kind) {
        case TLinesJobKind::Print:
            mode = avbrf_mode::kPrintNow;
            break;
        case TLinesJobKind::Preview:
            mode = avbrf_mode::kPreviewNow;
            break;
        case TLinesJobKind::Requeue:
            mode = avbrf_mode::kQueueOrder;
            break;
        case TLinesJobKind::Stickers:
            if (previous) {
                return previous(owner, job);
            }
            ShowGlyphMessage(2,
                             u"Het afdrukken van RAK-stickers is in deze versie nog niet beschikbaar. Er is niets "
                               "gewijzigd."_s,
                             QStringList(), 10);
            return false;
        case TLinesJobKind::PickList:
            if (previous) {
                return previous(owner, job);
            }
            ShowGlyphMessage(2,
                             u"Het afdrukken van de raaplijst is in deze versie nog niet beschikbaar. Er is niets "
                               "gewijzigd."_s,
                             QStringList(), 10);
            return false;
        }
        // A preview cannot do without its window, so it stops here when none was given. Printing
        // has a way without one, further down.
        if (mode == avbrf_mode::kPreviewNow && !openPreview) {
            ShowGlyphMessage(2, u"Het afdrukvoorbeeld van aanvoerbrieven is in deze versie nog niet beschikbaar."_s,
                             QStringList(), 10);
            return false;
        }
        // Built to the widths by which the job cuts the key apart again: the company filled with
        // blanks on the right, the order number on the left.
        const QString key = job.company.leftJustified(order_fields::kCompanyWidth, QLatin1Char(' '), true)
            + job.orderNumber.trimmed().rightJustified(order_fields::kOrderNumberWidth, QLatin1Char(' '), true);
        if (mode == avbrf_mode::kPreviewNow) {
            return openPreview(owner, { key }, job.keys, job.caption);
        }
        if (mode == avbrf_mode::kPrintNow && openPrint) {
            return openPrint(owner, { key }, job.keys, job.caption, job.selection);
        }
        // Reached by a requeue, and by printing when no print window was given. The job lives for
        // this call, so Start has to finish its work before it returns.
        TAvbrfDruk printJob(owner, job.selection, {}, { key }, mode, job.keys, job.caption);
        return printJob.Start();
    };
    OrderNeighbourServices().startLetterDeleteJob = [](QObject *owner, int mode, const QStringList &answers) {
        TStrList list;
        // The blank at index 0 shifts the answers, so that letter, order key and sequence stand at
        // 1, 2 and 3, where BuildSendList reads them.
        list.Add(QString());
        for (const QString &answer : answers) {
            list.Add(answer);
        }
        TAvbrfDruk job(owner, QString(), {}, {}, mode, list, u"Verwijderbericht aanvoerbrief aanmaken"_s);
        return job.Start();
    };
    // The sales orders and order lines that the receive pass imports from
    // files have their delivery notes printed (or queued) by this job.
    ReceiveImports().printImportedOrders = PrintImportedOrders;
    // Adapts the lookup to the neighbour's signature: the location and the auction code change
    // places, and the number comes back as the result instead of through a reference.
    OrderNeighbourServices().lookupBusinessLocation = [](TDbfTb *table, const QString &company,
                                                         const QString &location, const QString &auctionCode,
                                                         const QString &businessLocation) {
        QString number;
        LookupAdministrationNumber(table, auctionCode, location, company, businessLocation, number);
        return number;
    };
}
