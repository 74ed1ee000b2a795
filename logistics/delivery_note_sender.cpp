/*
 * Turns requests for delivery notes into EDI interchanges, writes them to the send folder and
 * records the outcome on the orders and carts. The constructor does the whole job: Run makes one
 * writer per auction code and hands it that auction's requests through ProcessRequest. That method
 * reads the KARBEL records of a letter, groups them into letters and carts, and drives the writer
 * from Init to EndMessage. An interchange may stay open over several requests, so its state lives
 * in members, and the letters wait in m_pendingStamps until FinishInterchange knows the file name.
 * Decorum files and the mailbox export come last, once per order.
 */
#include "logistics/delivery_note_sender.h"

#include "core/app_services.h"
#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/locks_counters.h"
#include "core/tables/send_status.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "core/trade_rules.h"
#include "edi/decorum_file.h"
#include "edi/flowav_writer.h"
#include "logistics/location_admin_numbers.h"
#include "masters/auction_centres.h"
#include "masters/company.h"
#include "masters/delivery_locations.h"
#include "masters/fixed_locations.h"
#include "masters/package_switches.h"
#include "masters/registration_codes.h"
#include "masters/relation.h"
#include "masters/system_settings.h"
#include "orders/order_line_sorts.h"
#include "orders/relation_products.h"
#include "platform/os/paths.h"
#include "products/product.h"
#include "products/vbn_products.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

using namespace Qt::StringLiterals;

using table_use::PaddedField;
using table_use::TrimBoth;

namespace {

// Without a message logger the text is dropped, so a caller needs no test of its own.
void LogMessage(const QString &text, double seconds)
{
    if (TheMessageLogger)
        TheMessageLogger->AddMessage(text, {}, true, seconds);
}

namespace sent_order { // ORDER
// Field numbers as PaddedField takes them; they follow the table's layout and must change with it.
constexpr int kCompany = 1, kNumber = 2, kBuyer = 4, kTransporter1 = 5, kTransporter2 = 6, kIntermediary = 7,
              kBuyerAdmin = 8, kDeliveryLocation = 11, kSalesMethod = 14, kDispatchDate = 18, kDeliveryDate = 19,
              kDispatchTime = 24, kCartType = 35, kStatus = 40, kTransshipment = 43, kSupplier = 72,
              kSupplierNumber = 73, kCultivation = 75;
} // namespace sent_order
namespace sent_line { // ORDREG
constexpr int kOrderKey = 1, kLine = 3, kProduct = 6, kReference = 8, kPackaging = 10, kPieces = 11,
              kRegistration = 14, kPrice = 15, kKind = 26, kRemarkCode = 34, kLargeBatch = 35, kQuality = 36,
              kIlReference = 37, kCarts = 39, kCoi = 58, kPhoto = 70, kAag = 82, kAir = 84, kRemark1 = 86, kRemark2 = 87,
              kLcRelation = 88, kIncoterm = 89, kPriceAp = 91, kPriceNe = 92, kPricePro = 93;
} // namespace sent_line
namespace sent_cart { // KARBEL
constexpr int kOrderKey = 1, kLine = 3, kCartNumber = 5, kCartId = 6, kPackages = 7, kLayers = 8, kLetter = 9,
              kSequence = 10, kCompany = 11, kPrinted = 12, kStatus = 13, kMainLetter = 14, kRemoved = 19,
              kReference1 = 20, kReference2 = 21, kVirtualLetter = 22;
// The walk in ProcessRequest stops at the first record of another letter, which works because this
// index keeps the records of one letter and sequence together.
constexpr int kIndexByLetter = 5;     // KBBNR + KBAVBRFNR + KBAVBVN
// With the main letter directly after the company, all letters under one main letter lie together,
// sorted by letter and then by sequence.
constexpr int kIndexByMainLetter = 7; // KBBNR + KBBRHBBRF + KBAVBRFNR + KBAVBVN
} // namespace sent_cart

// The chosen index stays active on the table after the call, and a following Next() walks in that
// order. The values and the field numbers must be given in the order of the index's key.
bool FindBy(TDbfTb &table, int index, const std::vector<QString> &values, const TKeyFields &fields)
{
    table.SetIndexNr(index);
    return table.FindKeyFields(values, fields);
}

// Number keys are compared as text of a fixed width, so a number is trimmed and then aligned
// right: "1234" in width 6 becomes "  1234". Without this a search or a comparison with a
// PaddedField value would miss.
QString RightIn(const QString &text, int width) { return PadLeft(TrimBoth(text), std::uint16_t(width), QLatin1Char(' ')); }

// One KARBEL record of a request, as the walk read it.
struct TCartRecord {
    // Kept so that a virtual letter number can be written back to this very record after the walk
    // has ended.
    std::uint32_t recno = 0;
    QString line;
    QString cartNumber;
    QString cartId;
    int packages = 0;
    int layers = 0;
    QString letter;
    QString sequence;
    QString mainLetter;
    QString status;
    QString reference1;
    QString reference2;
    // Also set in memory when ProcessRequest draws a virtual number, because the cart rows are
    // built from these records and not from the table.
    QString virtualLetter;
};

} // namespace

// The letters of one processed request, waiting for the name of the file they go out in. The order
// number is already padded to 6, as StampLetters uses it directly as a key.
struct TAvbrfVerzender::TPendingStamp {
    QString companyNumber;
    QString orderNumber;
    QStringList letters;
};

// Constructing the object runs the job; there is no separate start. When the tables can't be
// opened, nothing is sent. Mode 13 skips Run and with it the EDI letters, and writes just the
// Decorum deletions.
TAvbrfVerzender::TAvbrfVerzender(QObject *window, const TAvbrfVerzendInfoList &requests, int mode,
                                 TAvbrfSenderServices services)
    : m_window(window), m_mode(mode), m_services(std::move(services))
{
    // A service left empty by the caller is taken from the shared defaults. The default may be
    // empty as well, which is why the code tests these services before using them.
    const TAvbrfSenderServices &defaults = DefaultAvbrfSenderServices();
    if (!m_services.exportToCentralMailbox)
        m_services.exportToCentralMailbox = defaults.exportToCentralMailbox;
    if (!m_services.sendPhoto)
        m_services.sendPhoto = defaults.sendPhoto;
    if (!m_services.letterObserver)
        m_services.letterObserver = defaults.letterObserver;
    if (!OpenTables())
        return;
    // Run has its own handler for exceptions; this branch needs one too, or an error would leave
    // the constructor.
    if (m_mode == 13) {
        try {
            SendDecorumMessages(requests, true);
        } catch (const std::exception &error) {
            LogMessage(u"De volgende fout is opgetreden: "_s + QString::fromStdString(error.what()), 10);
        }
        return;
    }
    Run(requests);
}

// Defined here because TPendingStamp is complete only in this file, and destroying the list of
// pending stamps needs the complete type.
TAvbrfVerzender::~TAvbrfVerzender() = default;

// One shared, changeable set that is created at the first call. A change reaches senders
// constructed afterwards; an existing sender keeps the services it copied.
TAvbrfSenderServices &DefaultAvbrfSenderServices()
{
    static TAvbrfSenderServices services;
    return services;
}

// The other methods dereference the result of GetTable without a test, so a table they use has to
// be in this list, and they may run only after this returned true.
bool TAvbrfVerzender::OpenTables()
{
    m_tables = std::make_unique<TDbList>();
    return OpenDbfTbls(m_window,
                       {TableIdKARBEL, TableIdORDER, TableIdORDREG, TableIdORDSORT, TableIdLOCATIE, TableIdBEDRF,
                        TableIdRELATIE, TableIdLOCBLOC, TableIdAFLOC, TableIdVSTLOC, TableIdPROD, TableIdINCOTERM,
                        TableIdVBNSCD, TableIdRELREGCD, TableIdLAND, TableIdPAKKET, TableIdVEILING, TableIdINSTEL},
                       false, *m_tables);
}

// Returns the send folder of the current company, for the whole run and whatever company a request
// names. "Pending/" is appended without a separator, so the company's folder has to end in one.
QString TAvbrfVerzender::GetSendFolder()
{
    QString folder = GetCompanyEdiSendDir(m_tables->GetTable(TableIdBEDRF), CurrentCompanyNumber);
    if (!folder.isEmpty() && IsDeleteMode(m_mode) && IsPackageSwitchOn(m_tables->GetTable(TableIdPAKKET), 61)) {
        // The result of mkpath is not looked at here; Run tests afterwards that the folder exists
        // and stops if it doesn't.
        folder += u"Pending/"_s;
        QDir().mkpath(plonix::os::ResolvePath(folder));
    }
    return folder;
}

// Works auction by auction, in the order of VEILING, and not in the order of the request list, so
// that requests of one auction share one writer. An exception ends the whole run: later auctions,
// the Decorum files and the export are then skipped, while letters of files already written keep
// their stamp.
void TAvbrfVerzender::Run(const TAvbrfVerzendInfoList &requests)
{
    try {
        m_sendFolder = GetSendFolder();
        if (IsBlank(m_sendFolder) || !QFileInfo(plonix::os::ResolvePath(m_sendFolder)).isDir()) {
            ShowGlyphMessage(3, u"Geen of ongeldige map opgegeven voor te verzenden berichten"_s, QStringList(), 5);
            return;
        }
        // Warns about old files still waiting; the run goes on either way.
        CheckOutgoingFolder(true);
        // The default kind for each letter context: "V" when deleting, otherwise "O".
        // ProcessRequest replaces it with "A" when the order or the letter's first cart record has
        // status "Z".
        m_mutationKind = IsDeleteMode(m_mode) ? u"V"_s : u"O"_s;
        TDbfTb &auctions = *m_tables->GetTable(TableIdVEILING);
        auctions.SetIndexNr(1);
        QStringList auctionCodes;
        for (auctions.First(); !auctions.Eof(); auctions.Next()) {
            // The code keeps its padding, because it is compared with the first six characters of
            // a request's auction key.
            const QString code = PaddedField(auctions, 1);
            if (!IsBlank(code))
                auctionCodes.append(code);
        }
        // The busy window of the run; the print server (16) runs without one.
        std::optional<TProgressScope> busy;
        if (m_mode != 16)
            busy.emplace(u"Aanmaken EDI-berichten van aanvoerbrieven"_s, qint64(requests.size()));
        // Esc stops the run between requests only: a request is written,
        // filed and stamped whole or not touched at all. The Decorum files
        // and the mailbox export follow the requests that were reached.
        TAvbrfVerzendInfoList reached;
        // Counts over all auctions together, so the progress doesn't start again with each writer.
        qint64 step = 0;
        for (const QString &auctionCode : std::as_const(auctionCodes)) {
            if (m_stopped)
                break;
            TFlowavEdiMkrFactory factory(auctionCode);
            TFlowavEdiMkr &writer = *factory.GetMaker();
            if (m_services.letterObserver)
                writer.AddObserver(m_services.letterObserver);
            // Package switch 9 decides about references in the letters and, through this member,
            // also whether ProcessRequest sends photos.
            writer.SendImageReferences = IsPackageSwitchOn(m_tables->GetTable(TableIdPAKKET), 9);
            for (const TAvbrfVerzendInfo &request : requests) {
                // The key is six characters of auction code followed by one location letter: "FH
                // N" gives "FH    " and "N".
                const QString code = request.auctionKey.left(6);
                const QString location = request.auctionKey.mid(6, 1);
                if (code != auctionCode)
                    continue;
                if (busy) {
                    Interaction().ProgressStep(step, qint64(requests.size()));
                    if (Interaction().ProgressCancelled()) {
                        // The break leaves just the request loop, so an open interchange is still
                        // finished below; the flag then ends the auction loop.
                        m_stopped = true;
                        break;
                    }
                }
                ++step;
                // Noted before processing, so a request that ProcessRequest gives up early still
                // counts as reached for the Decorum files and the export.
                reached.push_back(request);
                ProcessRequest(writer, request, code, location);
            }
            // An interchange left open by a direct-sales request ending on a
            // "P" line is written with the auction, not lost with the writer.
            if (m_interchangeOpen)
                FinishInterchange(writer);
        }
        // Requests of auctions that are not in VEILING are never reached:
        // without a stop the Decorum files and the export cover the list.
        const TAvbrfVerzendInfoList &done = m_stopped ? reached : requests;
        SendDecorumMessages(done, IsDeleteMode(m_mode));
        ExportToCentralMailbox(done);
        ReportQueuedLetters();
    } catch (const std::exception &error) {
        LogMessage(u"De volgende fout is opgetreden: "_s + QString::fromStdString(error.what()), 10);
    }
}

// Reports the letters counted by StampLetters, which counts after a file was written. Letters that
// were processed without a resulting file are therefore not in the number.
void TAvbrfVerzender::ReportQueuedLetters()
{
    // Delete messages and the print server's own sends say nothing here.
    if (IsDeleteMode(m_mode) || m_mode == 16)
        return;
    if (m_queuedLetters == 0) {
        LogMessage(u"Er zijn geen aanvoerbrieven klaargezet voor verzending: de gekozen orders hebben geen "
                   "afgedrukte aanvoerbrieven die nog verzonden moeten worden."_s,
                   10);
        return;
    }
    LogMessage(m_queuedLetters == 1 ? u"1 aanvoerbrief klaargezet voor verzending."_s
                                    : u"%1 aanvoerbrieven klaargezet voor verzending."_s.arg(m_queuedLetters),
               10);
}

// Fills the mail address and subject for the opening of an interchange. Both must be non-blank: a
// missing one is logged with the centre's name and gives false, upon which ProcessRequest leaves
// the request without opening the interchange. The outputs may be partly filled in that case.
bool TAvbrfVerzender::GetAuctionAddressAndSubject(const QString &salesMethod, const QString &auctionCode,
                                                  const QString &locationLetter, QString &subject,
                                                  QString &address)
{
    TDbfTb *centres = m_tables->GetTable(TableIdLOCATIE);
    QString channel;
    // The order of the tests matters for a method that belongs to more than one group: clock or
    // direct sale comes first, then group 25, and what remains uses the BB address. The channel
    // word serves just the log message.
    if (IsClockOrDirectSalesMethod(salesMethod)) {
        address = GetAuctionCentreClockAddress(centres, auctionCode, locationLetter);
        channel = u"klok"_s;
    } else if (IsSalesMethodGroup25(salesMethod)) {
        address = GetAuctionCentreClockServiceAddress(centres, auctionCode, locationLetter);
        channel = u"klokservice"_s;
    } else {
        address = GetAuctionCentreBbAddress(centres, auctionCode, locationLetter);
        channel = u"BB"_s;
    }
    address = TrimBoth(address);
    const QString centre = auctionCode.trimmed() + QLatin1Char(' ')
        + TrimBoth(GetAuctionCentreName(centres, auctionCode, locationLetter));
    if (address.isEmpty()) {
        LogMessage(u"E-mail adres "_s + channel + u" onbekend bij "_s + centre, 5);
        return false;
    }
    subject = TrimBoth(GetAuctionCentreMailSubject(centres, auctionCode, locationLetter));
    if (subject.isEmpty()) {
        LogMessage(u"E-mail subject aanvoerbrieven onbekend bij "_s + centre, 5);
        return false;
    }
    return true;
}

// Tells whether the current KARBEL record takes part: it must belong to the order and company,
// must not be marked "J" as removed, and must carry "A" in the printed field. The status then
// decides, differently for sending and deleting.
bool TAvbrfVerzender::IsCartToSend(TDbfTb &carts, const TAvbrfVerzendInfo &request) const
{
    if (PaddedField(carts, sent_cart::kOrderKey) != request.OrderKey()
        || PaddedField(carts, sent_cart::kCompany) != request.companyNumber
        || PaddedField(carts, sent_cart::kRemoved) == u"J"_s
        || PaddedField(carts, sent_cart::kPrinted) != u"A"_s)
        return false;
    const QString status = PaddedField(carts, sent_cart::kStatus);
    // StampLetters writes "K" when sending and a blank when deleting. A sent letter is thus
    // accepted here for deletion but not for a second sending, and a deleted one can be sent
    // again. "Z" is accepted in both modes.
    if (IsDeleteMode(m_mode))
        return QStringList({u"K"_s, u"V"_s, u"B"_s, u"*"_s, u"X"_s, u"Z"_s}).contains(status);
    return status == u" "_s || status.isEmpty() || status == u"Z"_s;
}

// Writes one request into the writer, opening interchange, context and message as needed. An
// unknown order, a missing supplier number or no letters to send ends it before the writer is
// touched; a missing mail address ends it at the letter that would open the interchange.
void TAvbrfVerzender::ProcessRequest(TFlowavEdiMkr &writer, const TAvbrfVerzendInfo &request,
                                     const QString &auctionCode, const QString &locationLetter)
{
    const QString &a = auctionCode;
    const QString &c = locationLetter;
    TDbfTb &orders = *m_tables->GetTable(TableIdORDER);
    TDbfTb &lines = *m_tables->GetTable(TableIdORDREG);
    TDbfTb &carts = *m_tables->GetTable(TableIdKARBEL);
    TDbfTb *relations = m_tables->GetTable(TableIdRELATIE);
    TDbfTb *companies = m_tables->GetTable(TableIdBEDRF);
    TDbfTb *centres = m_tables->GetTable(TableIdLOCATIE);
    TDbfTb *deliveryLocations = m_tables->GetTable(TableIdAFLOC);
    TDbfTb *countries = m_tables->GetTable(TableIdLAND);

    // 1. The order.
    if (!FindBy(orders, 1, {request.companyNumber, RightIn(request.orderNumber, 6)},
                TKeyFields{2, sent_order::kCompany, sent_order::kNumber}))
        return;
    // Reads the live ORDER record, so that table must stay on this order until the last use.
    // FinishInterchange moves it through StampLetters and is therefore the final step.
    auto order = [&orders](int field) { return PaddedField(orders, field); };
    const QString salesMethod = order(sent_order::kSalesMethod);
    const bool direct = IsDirectSalesMethod(salesMethod);
    // 2. The supplying relation's delivery-note address.
    const QString notedRecipient = TrimBoth(GetRelationEabEmail(relations, order(sent_order::kSupplier)));
    // 3. The supplier number.
    QString supplier = TrimLeftSpaces(order(sent_order::kSupplierNumber));
    // The number is looked for in three places, and the first that isn't blank wins: the order
    // itself, the company's number for this auction, then the administration number for location
    // and cultivation.
    if (IsBlank(supplier))
        supplier = TrimLeftSpaces(GetCompanySupplierNumber(companies, request.companyNumber, a));
    if (IsBlank(supplier)) {
        QString number;
        LookupAdministrationNumber(m_tables->GetTable(TableIdLOCBLOC), a, c, request.companyNumber,
                                   order(sent_order::kCultivation), number);
        supplier = TrimLeftSpaces(number);
    }
    if (IsBlank(supplier)) {
        LogMessage(u"Aanvoernummer staat niet ingesteld in de bedrijfsgegevens."_s, 5);
        return;
    }

    // 4. The letters and carts of the request.
    const QString requestedLetter = RightIn(request.letterNumber, 6);
    // A request without a sequence covers all letters under the main letter. Letter "1234" without
    // sequence searches "  1234" as main letter; with sequence "2" it searches letter "  1234" and
    // sequence " 2".
    const bool byMainLetter = IsBlank(request.letterSequence);
    const QString requestedSequence = RightIn(request.letterSequence, 2);
    // The records are read completely before any is worked on, because drawing a virtual number
    // later changes KARBEL's index and position and would break a running walk.
    std::vector<TCartRecord> records;
    {
        if (byMainLetter)
            FindBy(carts, sent_cart::kIndexByMainLetter, {request.companyNumber, requestedLetter},
                   TKeyFields{2, sent_cart::kCompany, sent_cart::kMainLetter});
        else
            FindBy(carts, sent_cart::kIndexByLetter, {request.companyNumber, requestedLetter, requestedSequence},
                   TKeyFields{3, sent_cart::kCompany, sent_cart::kLetter, sent_cart::kSequence});
        // The result of the search is not tested: if there is no such letter, the comparisons
        // below end the loop at the first record that doesn't match.
        for (; !carts.Eof(); carts.Next()) {
            if (PaddedField(carts, sent_cart::kCompany) != request.companyNumber)
                break;
            if (byMainLetter ? PaddedField(carts, sent_cart::kMainLetter) != requestedLetter
                             : (PaddedField(carts, sent_cart::kLetter) != requestedLetter
                                || PaddedField(carts, sent_cart::kSequence) != requestedSequence))
                break;
            // Skipped and not ended here, since later records of the same letter may still have a
            // status that is to be sent.
            if (!IsCartToSend(carts, request))
                continue;
            TCartRecord r;
            r.recno = carts.RecNo();
            r.line = PaddedField(carts, sent_cart::kLine);
            r.cartNumber = PaddedField(carts, sent_cart::kCartNumber);
            r.cartId = PaddedField(carts, sent_cart::kCartId);
            r.packages = int(std::llround(TextToFloat(PaddedField(carts, sent_cart::kPackages))));
            r.layers = int(std::llround(TextToFloat(PaddedField(carts, sent_cart::kLayers))));
            r.letter = PaddedField(carts, sent_cart::kLetter);
            r.sequence = PaddedField(carts, sent_cart::kSequence);
            r.mainLetter = PaddedField(carts, sent_cart::kMainLetter);
            r.status = PaddedField(carts, sent_cart::kStatus);
            r.reference1 = TrimBoth(PaddedField(carts, sent_cart::kReference1));
            r.reference2 = TrimBoth(PaddedField(carts, sent_cart::kReference2));
            r.virtualLetter = PaddedField(carts, sent_cart::kVirtualLetter);
            records.push_back(r);
        }
    }
    // Moves ORDREG; the lambda below reads whatever record the table then stands on. Position
    // first, then read.
    auto positionLine = [&](const QString &line) {
        return FindBy(lines, 1, {request.OrderKey(), line}, TKeyFields{2, sent_line::kOrderKey, sent_line::kLine});
    };
    auto line = [&lines](int field) { return PaddedField(lines, field); };

    // Free shelves per cart of the auction.
    int freeShelves = 3;
    {
        // The 3 set above holds for auctions other than these four, and for these when their
        // setting can't be read.
        TDbfTb *settings = m_tables->GetTable(TableIdINSTEL);
        int value = 0;
        bool ok = false;
        if (a == u"FH    "_s)
            ok = GetFreeShelvesPerCartFH(settings, value);
        else if (a == u"VBA   "_s)
            ok = GetFreeShelvesPerCartVBA(settings, value);
        else if (a == u"VON   "_s)
            ok = GetFreeShelvesPerCartVON(settings, value);
        else if (a == u"VRM   "_s)
            ok = GetFreeShelvesPerCartVRM(settings, value);
        if (ok)
            freeShelves = value;
    }

    // The three lists are members because the letter records point to them. They describe one
    // request, so they are emptied before the next one fills them.
    m_letters.clear();
    m_carts.clear();
    m_cartRows.clear();
    int firstSequences = 0;
    bool virtualLetters = false;
    {
        int packageSum = 0, shelfSum = 0;
        double cartSum = 0;
        QString currentLetter;
        QString firstLetter;
        for (size_t i = 0; i < records.size(); ++i) {
            TCartRecord &r = records[i];
            if (i == 0)
                currentLetter = r.letter;
            positionLine(r.line);
            const QString kind = line(sent_line::kKind);
            // Added before the test on skipped letters: a record whose letter isn't written still
            // counts in the totals of its cart.
            packageSum += r.packages;
            shelfSum += r.layers;
            cartSum += TextToFloat(line(sent_line::kCarts));
            const QString large = line(sent_line::kLargeBatch);
            // For VBA a letter other than the main letter is left out when its line has a large
            // batch mark other than "N". The exception is a line of kind "L" while no letter has
            // been taken yet, so that the list can start with it.
            const bool skipLetter = a == u"VBA   "_s && r.letter != r.mainLetter && !IsBlank(large) && large != u"N"_s
                && (!m_letters.empty() || kind != u"L"_s);
            if (!skipLetter) {
                // A letter and sequence spread over several records becomes one entry with the
                // packages added: 10 on one cart and 5 on the next give one letter with 15.
                auto found = std::find_if(m_letters.begin(), m_letters.end(), [&r](const TBriefVerzendInfo &l) {
                    return l.letterNumber == r.letter && l.letterSequence == r.sequence;
                });
                if (found != m_letters.end()) {
                    found->packageCount += r.packages;
                } else {
                    m_letters.push_back({r.letter, r.sequence, r.packages});
                    // Counted per distinct letter, not per record. Exactly one such letter on
                    // several carts, or more than one, later selects how carts and messages are
                    // laid out.
                    if (r.sequence.trimmed() == u"1"_s)
                        ++firstSequences;
                }
            }
            const bool last = i + 1 == records.size();
            // A cart ends where the cart number changes between neighbouring records, or at the
            // last record. The same number returning after another one would start a new cart.
            const bool cartEnds = last || records[i + 1].cartNumber != r.cartNumber;
            // With a main letter request, the cart takes the letter of its last record, while
            // firstLetter keeps the one it began with. The first cart of a request has an empty
            // firstLetter.
            if (!last && !cartEnds && byMainLetter && records[i + 1].letter != currentLetter)
                currentLetter = records[i + 1].letter;
            if (!cartEnds)
                continue;
            // The cart is complete.
            QString type = kind == u"L"_s ? u"002"_s : order(sent_order::kCartType);
            // The sum is a floating-point value, hence the small margin instead of a test on zero.
            // A cart without any cart quantity becomes type "001" with no shelves.
            if (std::abs(cartSum) < 0.0001) {
                type = u"001"_s;
                shelfSum = 0;
            }
            // Type "001" reports just the shelves beyond the free ones. Layers of 2 and 3 give 5,
            // and with 3 free shelves 2 remain; with 2 layers the result stays 0 instead of
            // turning negative.
            if (type == u"001"_s)
                shelfSum = std::max(0, shelfSum - freeShelves);
            TKarVerzendInfo cart;
            cart.letterNumber = currentLetter;
            cart.cartId = RightIn(r.cartId, 6);
            cart.cartType = type;
            cart.firstLetter = firstLetter;
            cart.packageCount = packageSum;
            cart.shelfCount = shelfSum;
            // Lines may hold parts of a cart, so the sum is rounded: three lines of 0.33 give 0.99
            // and count as 1 cart.
            cart.cartCount = int(std::llround(cartSum));
            m_carts.push_back(cart);
            packageSum = shelfSum = 0;
            cartSum = 0;
            if (last)
                break;
            TCartRecord &next = records[i + 1];
            // Starts when the next cart continues the same letter, and then stays on for the
            // remaining carts of the request. If letter 1234 lies on three carts, the first keeps
            // 1234 and the second and third each draw a number of their own.
            if (byMainLetter && (virtualLetters || next.letter == currentLetter)) {
                // A letter spread over carts gets a virtual number per cart.
                virtualLetters = true;
                QString number = NextSequenceNumber(m_window, u"DUMMYBRIEF"_s, u"      "_s, 2);
                const int value = number.trimmed().toInt();
                // Text that isn't a number converts to 0 and so also falls outside the range of
                // 90000 to 99999; the counter is then asked again with 90001.
                if (value < 90000 || value > 99999)
                    number = NextSequenceNumber(m_window, u"DUMMYBRIEF"_s, u" 90001"_s, 2);
                currentLetter = RightIn(number, 6);
                // next refers to the entry in records, so this change reaches the cart rows built
                // after the loop.
                next.virtualLetter = currentLetter;
                // The record is reached by its number and not by a key, so the index is switched
                // off first. If it can't be reached, the virtual number is used for this message
                // but not stored.
                carts.SetIndexNr(0);
                if (carts.Engine().GoTo(next.recno)) {
                    carts.EditWithRetry(2000);
                    carts.SetFieldText(sent_cart::kVirtualLetter, currentLetter);
                    carts.Post();
                }
            } else {
                currentLetter = next.letter;
            }
            firstLetter = currentLetter;
        }
    }
    // Built after the cart loop, because the virtual numbers are drawn there.
    for (const TCartRecord &r : records) {
        TFlowavCartRow row;
        row.packageCount = r.packages;
        row.letterNumber = r.letter;
        row.letterSequence = r.sequence.trimmed().toInt();
        row.mainLetterNumber = r.mainLetter;
        row.virtualLetterNumber = r.virtualLetter;
        m_cartRows.push_back(row);
    }
    // Nothing qualified for sending. An interchange left open by an earlier request stays open for
    // the next one, or for Run to finish.
    if (m_letters.empty())
        return;

    // 5. The order data of the letter records.
    const QString deliveryBuyer = order(sent_order::kBuyer);
    const QString deliveryLocation = order(sent_order::kDeliveryLocation);
    // Holds what is the same for every letter of the request; each letter starts as a copy of it,
    // so values of one letter can't carry over into the next.
    TFlowavPartij base;
    base.packagingSettlementNumber = TrimLeftSpaces(GetAuctionCentrePackagingAdminNumber(centres, a, c));
    base.buyerAdminNumber = TrimLeftSpaces(order(sent_order::kBuyerAdmin));
    base.intermediary = order(sent_order::kIntermediary);
    // Filled for the location letters R, E and Z alone; elsewhere the mark is empty.
    base.aayMark = (c == u"R"_s || c == u"E"_s || c == u"Z"_s) ? TrimBoth(GetAuctionCentreLayoutText(centres, a, c))
                                                               : QString();
    base.deliveryLocationEan = GetDeliveryLocationEan(deliveryLocations, deliveryBuyer, deliveryLocation);
    base.carrierEan = TrimBoth(GetRelationEan(relations, order(sent_order::kTransporter1)));
    base.transshipmentEan = TrimBoth(GetRelationEan(relations, order(sent_order::kTransshipment)));
    base.secondCarrierEan = TrimBoth(GetRelationEan(relations, order(sent_order::kTransporter2)));
    {
        QString centre = GetDeliveryLocationAuctionCentre(deliveryLocations, deliveryBuyer, deliveryLocation);
        QString code = centre.left(6);
        QString letter = centre.mid(6, 1);
        // Code and letter fall back separately to those of the request. A delivery location
        // without a centre, in a request for "FH    " and "N", looks up the fixed location "FH
        // N".
        if (IsBlank(code))
            code = a;
        if (IsBlank(letter))
            letter = c;
        base.fixedLocation = FindFixedLocation(m_window, m_tables->GetTable(TableIdVSTLOC), code + letter, false,
                                               QString());
    }
    {
        // The AAY-B switch of the auction's first centre.
        TDbfTb &locations = *centres;
        // The key has just the auction code, so any centre of the auction serves. The second test
        // also accepts a search that reports no match but has stopped on a record of this auction.
        locations.SetIndexNr(1);
        const QString key[1] = {a};
        if (locations.FindKeyFields(key, TKeyFields{1, 1}) || (!locations.Eof() && PaddedField(locations, 1) == a))
            base.aayBSwitch = TrimBoth(PaddedField(locations, 7));
    }
    base.deliveryAddress = TrimBoth(GetDeliveryLocationAddress(deliveryLocations, deliveryBuyer, deliveryLocation)).toUpper();
    base.deliveryPostcode =
        TrimBoth(GetDeliveryLocationPostcode(deliveryLocations, deliveryBuyer, deliveryLocation)).toUpper();
    base.deliveryCity = TrimBoth(GetDeliveryLocationCity(deliveryLocations, deliveryBuyer, deliveryLocation)).toUpper();
    base.deliveryCountry =
        TrimBoth(GetCountryField3(countries, GetDeliveryLocationCountry(deliveryLocations, deliveryBuyer,
                                                                        deliveryLocation)))
            .toUpper();
    // Pointers to members, not copies: they hold good until the next request empties the lists.
    base.carts = &m_carts;
    base.cartRows = &m_cartRows;
    base.oneLetterOnSeveralCarts = firstSequences == 1 && m_carts.size() > 1;
    const bool intermediaryGiven = !IsBlank(order(sent_order::kIntermediary));
    // For these three auctions, several first letters on several carts make step 11 close messages
    // within the request instead of one at its end.
    const bool endsPerLetter =
        (a == u"FH    "_s || a == u"VRM   "_s || a == u"VON   "_s) && firstSequences > 1 && m_carts.size() > 1;
    // Gives the record that supplies a letter's order line, status, cart number and references.
    // The pointer stays valid because records no longer changes from here on.
    auto firstRecordOf = [&records](const QString &letter, const QString &sequence) -> const TCartRecord * {
        for (const TCartRecord &r : records) {
            if (r.letter == letter && r.sequence == sequence)
                return &r;
        }
        return nullptr;
    };

    // 6. The letters.
    QString reference1;
    QString reference2;
    // The two references come from the first letter's record and then serve all batches of the
    // request.
    bool referencesTaken = false;
    bool recipientHanded = false;
    // Declared outside the loop because the kind of the last letter decides at the end whether the
    // interchange stays open.
    QString lineKind;
    QStringList writtenLetters;
    for (size_t i = 0; i < m_letters.size(); ++i) {
        const TBriefVerzendInfo &brief = m_letters[i];
        QString letterNumber = brief.letterNumber;
        const TCartRecord *first = firstRecordOf(brief.letterNumber, brief.letterSequence);
        bool lineFound = false;
        if (first != nullptr) {
            if (!referencesTaken) {
                reference1 = first->reference1;
                reference2 = first->reference2;
                referencesTaken = true;
            }
            lineFound = positionLine(first->line);
        }
        // Gives empty text when the order line wasn't found; reading ORDREG directly would return
        // fields of the line it last stood on.
        auto lineValue = [&](int field) { return lineFound ? line(field) : QString(); };
        lineKind = lineValue(sent_line::kKind);
        // Changes just the number that goes out. The letter's own number is what is stamped later,
        // as that is the one in KARBEL.
        if (a == u"VBA   "_s && lineKind == u"L"_s)
            letterNumber = requestedLetter;
        // Opened at the first letter that needs it, not per request. When an earlier request left
        // it open, that request's supplier number, address and subject remain in force.
        if (!m_interchangeOpen) {
            QString subject;
            QString address;
            writer.Init(m_window, m_sendFolder, m_services.busyMill, supplier);
            if (!GetAuctionAddressAndSubject(salesMethod, a, c, subject, address))
                return;
            writer.BeginInterchange(a, c, TrimBoth(PaddedField(*m_tables->GetTable(TableIdINSTEL), 17)) == u"J"_s,
                                    salesMethod, subject, address);
            // Set after the address was found, so a return above leaves the state closed and the
            // next request tries again.
            m_interchangeOpen = true;
        }
        const QString product = StoredProductNumber(lineValue(sent_line::kProduct));
        const QString productKind = GetProductField4(m_tables->GetTable(TableIdPROD), product);
        // The context is taken from the first letter of an interchange and holds until
        // FinishInterchange. Direct sales at VBA are the exception: step 12 resets the flag, so
        // each letter sets its own.
        if (!m_contextSet) {
            TFlowavContext context;
            context.salesMethod = salesMethod;
            context.auctionCode = a;
            context.dispatchTime = order(sent_order::kDispatchTime);
            context.deliveryDate = order(sent_order::kDeliveryDate);
            context.dispatchDate = order(sent_order::kDispatchDate);
            context.largeBatchMark = lineValue(sent_line::kLargeBatch);
            context.productKind = productKind;
            // Status "Z" on the order or on the letter's first record takes precedence over the
            // kind of the run, also when deleting.
            context.mutationKind =
                (order(sent_order::kStatus) == u"Z"_s || (first != nullptr && first->status == u"Z"_s)) ? u"A"_s
                                                                                                  : m_mutationKind;
            context.locationLetter = c;
            context.agpPlusLocation = IsAgpPlusLocation(deliveryLocations, deliveryBuyer, deliveryLocation);
            context.lineKindL = lineKind == u"L"_s;
            writer.SetContext(context);
            m_contextSet = true;
        }
        // Opening a message clears the ACE reference, so a reference meant for this letter must be
        // set after this point. The letter remembered from a "P" line is not cleared and so
        // survives into the next request.
        if (!m_messageOpen) {
            writer.BeginMessage();
            m_aceReference.clear();
            m_messageOpen = true;
        }
        // The "P" letter is remembered over requests, because its "L" letter can come in the next
        // one. If request 100 wrote "P" letter 100 and request 101 follows with "L" letter 101,
        // letter 101 gets reference 100. An "L" letter whose number differs from the requested one
        // gets none.
        if (a == u"FH    "_s && c == u"N"_s && direct) {
            if (lineKind == u"P"_s)
                m_rememberedPLetter = letterNumber;
            else if (lineKind == u"L"_s)
                m_aceReference = requestedLetter == letterNumber ? m_rememberedPLetter : QString();
            else
                m_aceReference.clear();
        }
        // 7. The image reference of the letter's photo.
        QString imageReference;
        {
            TDbfTb *packages = m_tables->GetTable(TableIdPAKKET);
            // Collects the switches and both candidate GLNs; ComposeGlnNumber then delivers the
            // GLN and the image reference together. It receives the outgoing letter number, which
            // for VBA may be the requested one.
            TGlnSources sources;
            sources.relationGlnSwitch = IsPackageSwitchOn(packages, 14);
            sources.numberAsIsSwitch = IsPackageSwitchOn(packages, 52);
            sources.prefixSwitch = IsPackageSwitchOn(packages, 42);
            sources.relationGln = GetRelationEan(relations, order(sent_order::kSupplier));
            sources.companyGln = GetCompanyEan(companies, request.companyNumber);
            QString gln;
            ComposeGlnNumber(sources, order(sent_order::kSupplier), lineValue(sent_line::kPhoto), letterNumber,
                             lines.FieldSize(sent_line::kPhoto), gln, imageReference);
            // The letter names its photo only when the image service has it:
            // a reference to a photo that never went out would leave the
            // auction looking for it. Without references in the letters
            // (package switch 9) no photo is sent either.
            if (!IsBlank(imageReference)) {
                bool sent = false;
                if (writer.SendImageReferences && m_services.sendPhoto) {
                    TLetterPhoto photo;
                    photo.companyNumber = request.companyNumber;
                    photo.auctionCode = a;
                    photo.locationLetter = c;
                    photo.vbnCode = TrimLeftSpaces(GetProductVbnCode(m_tables->GetTable(TableIdPROD), product));
                    photo.letterNumber = letterNumber;
                    photo.photoNumber = lineValue(sent_line::kPhoto);
                    photo.imageReference = imageReference;
                    photo.gln = gln;
                    sent = m_services.sendPhoto(photo);
                }
                if (!sent)
                    imageReference.clear();
            }
        }
        // The address for the line's registration code can differ per letter and is added for each
        // one; the supplier's delivery-note address below is the same throughout and is added once
        // per request.
        writer.AddRecipient(TrimBoth(GetRelationRegistrationCodeEmail(m_tables->GetTable(TableIdRELREGCD),
                                                                      order(sent_order::kSupplier),
                                                                      lineValue(sent_line::kRegistration))));
        if (!recipientHanded) {
            writer.AddRecipient(notedRecipient);
            recipientHanded = true;
        }

        // 9. The letter record.
        TFlowavPartij letter = base;
        TDbfTb *products = m_tables->GetTable(TableIdPROD);
        letter.quality = lineValue(sent_line::kQuality);
        letter.productRemarkCode = lineValue(sent_line::kRemarkCode);
        letter.vbnCode = TrimLeftSpaces(GetProductVbnCode(products, product));
        // Without a VBN code nothing is looked up and the sort codes keep their initial values.
        TVbnSortCodes sortCodes;
        if (!IsBlank(letter.vbnCode))
            GetVbnProductSortCodes8(m_window, m_tables->GetTable(TableIdVBNSCD), StoredVbnNumber(letter.vbnCode),
                                    sortCodes);
        for (int k = 0; k < 4; ++k)
            letter.vbnSortCodes[size_t(k)] = sortCodes.codes[size_t(k)];
        letter.packagingCode = TrimLeftSpaces(lineValue(sent_line::kPackaging));
        // No packages is passed on as empty text, not as "0".
        letter.packageCount = brief.packageCount == 0 ? QString() : QString::number(brief.packageCount);
        letter.piecesPerPackage = TrimLeftSpaces(lineValue(sent_line::kPieces));
        letter.registrationCode = lineValue(sent_line::kRegistration);
        letter.ilReference = lineValue(sent_line::kIlReference);
        // Clock and direct sales go out without a price, except at VRM when the method is also in
        // group 25.
        if (!IsClockOrDirectSalesMethod(salesMethod) || (a == u"VRM   "_s && IsSalesMethodGroup25(salesMethod)))
            letter.price = TrimLeftSpaces(lineValue(sent_line::kPrice));
        letter.productKind = productKind;
        letter.imageReference = imageReference;
        letter.coiMark = lineValue(sent_line::kCoi);
        letter.orderReference = lineValue(sent_line::kReference);
        letter.productCodeCc9 = TrimBoth(GetProductField(products, product, 120));
        letter.productCodeCcDpd = TrimBoth(GetProductField(products, product, 121));
        letter.productCodeSa91 = TrimBoth(GetProductField(products, product, 122));
        {
            TStrList relationProduct;
            // Looked up by buyer and product; if the buyer has no entry for the product, both
            // codes stay empty.
            if (ReadRelationProduct(nullptr, deliveryBuyer, product, relationProduct)) {
                letter.relationProductCodeIn92 = TrimBoth(relationProduct.Get(13));
                letter.relationProductCodeUa92 = TrimBoth(relationProduct.Get(14));
            }
        }
        letter.lcEan = TrimBoth(GetRelationEan(relations, lineValue(sent_line::kLcRelation)));
        letter.requestedLetterNumber = requestedLetter;
        letter.letterNumber = letterNumber;
        letter.aceReference = m_aceReference;
        letter.aagReference = lineValue(sent_line::kAag);
        letter.airReference = lineValue(sent_line::kAir);
        letter.remark1 = lineValue(sent_line::kRemark1);
        letter.remark2 = lineValue(sent_line::kRemark2);
        {
            TDbfTb &terms = *m_tables->GetTable(TableIdINCOTERM);
            const QString code = TrimBoth(lineValue(sent_line::kIncoterm));
            if (!code.isEmpty()) {
                terms.SetIndexNr(1);
                // The code is first converted to the form of the table's key. An empty or unknown
                // code leaves the delivery terms empty, and the letter is written all the same.
                const QString key[1] = {table_use::KeyValueFor(terms, 1, code)};
                if (!key[0].isEmpty() && terms.FindKeyFields(key, TKeyFields{1, 1})) {
                    letter.deliveryTerms = {TrimBoth(PaddedField(terms, 4)), TrimBoth(PaddedField(terms, 5)),
                                            TrimBoth(PaddedField(terms, 6)),
                                            TrimBoth(GetCountryField3(countries, PaddedField(terms, 7))),
                                            TrimBoth(PaddedField(terms, 8)), TrimBoth(PaddedField(terms, 9))};
                }
            }
        }
        // If the order line wasn't found, this is the order key alone.
        letter.lineKey = request.OrderKey() + lineValue(sent_line::kLine);
        letter.priceAp = TrimLeftSpaces(lineValue(sent_line::kPriceAp));
        letter.priceNe = TrimLeftSpaces(lineValue(sent_line::kPriceNe));
        letter.pricePro = TrimLeftSpaces(lineValue(sent_line::kPricePro));
        letter.letterSequence = brief.letterSequence.trimmed().toInt();
        const QString large = lineValue(sent_line::kLargeBatch);
        // Here just "J" and "+" count as a large batch, whereas the VBA test in step 4 takes any
        // filled mark other than "N".
        letter.largeBatch = large == u"J"_s || large == u"+"_s;
        if (lineFound)
            ListOrderLineSortCharacteristics(m_tables->GetTable(TableIdORDSORT), request.OrderKey(),
                                             lineValue(sent_line::kLine), &letter.sortingValues, &letter.sortingCodes);
        writer.WriteLetter(letter);
        // From here the message still needs its batches and its end. Step 11 or the end of the
        // request supplies them and resets the flag, so neither does it twice.
        m_notePending = true;
        // The number as it stands in KARBEL, not the one that may have been replaced for VBA,
        // since StampLetters passes it on to find the records.
        writtenLetters.append(brief.letterNumber);

        // 10. The ACE reference of the next note.
        m_aceReference.clear();
        // The reference belongs to the letter just written and is gone now. After a "P" letter of
        // a direct sale the requested number is set for the next letter in the same message; a new
        // message clears it.
        if (direct && lineKind == u"P"_s)
            m_aceReference = requestedLetter;

        // 11. A message per letter when one request holds several first letters.
        if (endsPerLetter) {
            // The message ends at the last letter, or when the next letter has sequence 1 and lies
            // on another cart. With 100/1 and 100/2 on cart 1 and 101/1 on cart 2, it ends after
            // 100/2; if 101/1 also began on cart 1, the message would go on.
            bool ends = i + 1 == m_letters.size();
            if (!ends && m_letters[i + 1].letterSequence.trimmed() == u"1"_s) {
                const TCartRecord *next = firstRecordOf(m_letters[i + 1].letterNumber, m_letters[i + 1].letterSequence);
                ends = next == nullptr || first == nullptr || next->cartNumber != first->cartNumber;
            }
            if (ends) {
                writer.WriteBatches(m_carts, brief.letterNumber, intermediaryGiven, reference1, reference2);
                writer.EndMessage();
                m_messageOpen = false;
                m_notePending = false;
            }
        }
        // 12.
        if (a == u"VBA   "_s && direct)
            m_contextSet = false;
    }

    // 7. The end of the request.
    if (m_notePending) {
        // Here the letter number is empty, in contrast to step 11, because the batches belong to
        // the request as a whole.
        writer.WriteBatches(m_carts, QString(), intermediaryGiven, reference1, reference2);
        writer.EndMessage();
        m_notePending = false;
    }
    // The next request in the same interchange begins a message of its own.
    m_messageOpen = false;
    // The stamping waits, because the file name is known only after the interchange has been
    // written, and that may be some requests later.
    TPendingStamp stamp;
    stamp.companyNumber = request.companyNumber;
    stamp.orderNumber = RightIn(request.orderNumber, 6);
    // A letter with several sequences appears several times in a row: 100/1, 100/2 and 101/1 leave
    // 100 and 101. This compares neighbours and so relies on the letters being grouped by number.
    for (const QString &number : std::as_const(writtenLetters)) {
        if (stamp.letters.isEmpty() || stamp.letters.last() != number)
            stamp.letters.append(number);
    }
    m_pendingStamps.push_back(stamp);
    // A direct request ending on a "P" line leaves the interchange open so that the next request
    // can join it. Run finishes it if none does.
    if (!(direct && lineKind == u"P"_s))
        FinishInterchange(writer);
}

// Closes and writes the interchange, then stamps the letters of all requests in it. Called with an
// open interchange, after the last message has ended.
void TAvbrfVerzender::FinishInterchange(TFlowavEdiMkr &writer)
{
    writer.EndInterchange();
    // The writer's file name counts only when at least one file was written; otherwise the name
    // stays empty and the letters below are reported instead of stamped.
    const int written = writer.WriteFiles();
    const QString fileName = written > 0 ? writer.FileName : QString();
    if (!fileName.isEmpty())
        m_writtenFiles.append(fileName);
    // The list is taken over and the member emptied, so the next interchange can't stamp these
    // letters again with its own file name.
    const std::vector<TPendingStamp> stamps = std::move(m_pendingStamps);
    m_pendingStamps.clear();
    for (const TPendingStamp &stamp : stamps) {
        if (fileName.isEmpty()) {
            // Without a file the auction has nothing: the letters keep their
            // status, so they can be sent again.
            LogMessage(u"Aanvoerbrief "_s + stamp.letters.join(u", "_s).trimmed() + u" van order "_s
                           + stamp.companyNumber + u"-"_s + stamp.orderNumber.trimmed()
                           + u" is niet verzonden: er is geen EDI-bestand geschreven."_s,
                       10);
            continue;
        }
        StampLetters(stamp, fileName);
    }
    // The next letter opens a new interchange and sets a new context.
    m_interchangeOpen = false;
    m_contextSet = false;
}

// Records the result for one request. Sending stores "K", the file name and the time; deleting
// stores a blank status and empties both other values, which makes the letters available for
// sending again.
void TAvbrfVerzender::StampLetters(const TPendingStamp &stamp, const QString &fileName)
{
    TDbfTb &orders = *m_tables->GetTable(TableIdORDER);
    TDbfTb &lines = *m_tables->GetTable(TableIdORDREG);
    TDbfTb &carts = *m_tables->GetTable(TableIdKARBEL);
    const bool deleting = IsDeleteMode(m_mode);
    const QString timeStamp = deleting ? QString() : ProgramNow().toString(u"yyyyMMddHHmm"_s);
    for (const QString &letter : stamp.letters) {
        // The order is searched again for each letter, as the status call works on the same tables
        // and may have moved them. If the order is gone, the remaining letters are left too, since
        // they belong to the same order.
        if (!FindBy(orders, 1, {stamp.companyNumber, stamp.orderNumber},
                    TKeyFields{2, sent_order::kCompany, sent_order::kNumber}))
            return;
        SetDeliveryNoteStatus(orders, lines, carts, letter, deleting ? u" "_s : u"K"_s,
                              deleting ? QString() : fileName, timeStamp, QString());
        // Counts stamped letters, not carts or requests.
        if (!deleting)
            ++m_queuedLetters;
    }
}

// Writes one Decorum file per order, though an order may occur in several requests with different
// letters. The folder is that of the request's own company and not m_sendFolder, so this also
// works in mode 13, where Run never set that member.
void TAvbrfVerzender::SendDecorumMessages(const TAvbrfVerzendInfoList &requests, bool asDeletion)
{
    QStringList done;
    for (const TAvbrfVerzendInfo &request : requests) {
        const QString key = request.companyNumber + RightIn(request.orderNumber, 6);
        if (done.contains(key))
            continue;
        done.append(key);
        // Lets the window handle its events between orders, as the loop runs on its thread.
        QCoreApplication::processEvents();
        TEdiDecorum decorum;
        // An order whose writer can't be initialised is passed over and the next one is tried.
        if (decorum.Init(m_window, GetCompanyEdiSendDir(m_tables->GetTable(TableIdBEDRF), request.companyNumber)))
            decorum.WriteOrder(request.companyNumber, RightIn(request.orderNumber, 6), asDeletion);
    }
    QCoreApplication::processEvents();
}

// Offers each order once to the mailbox service, however many of its letters were requested.
// Nothing is exported when deleting or when neither the caller nor the defaults supplied the
// service.
void TAvbrfVerzender::ExportToCentralMailbox(const TAvbrfVerzendInfoList &requests)
{
    if (IsDeleteMode(m_mode) || !m_services.exportToCentralMailbox)
        return;
    QStringList done;
    for (const TAvbrfVerzendInfo &request : requests) {
        const QString key = request.companyNumber + RightIn(request.orderNumber, 6);
        if (done.contains(key))
            continue;
        done.append(key);
        m_services.exportToCentralMailbox(request.companyNumber, RightIn(request.orderNumber, 6));
    }
}
