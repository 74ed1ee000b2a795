/*
 * Builds one EDIFACT CLOCKT message from a sales order and leaves it as an outbox file in the
 * company's send folder. CreateEktMessage checks the folder and lets Prepare open the tables and
 * read the company's EAN; this must succeed before WriteEktMessage is called. Write collects the
 * order and the buyer's data in a TMessage and refuses incomplete orders before it composes a
 * segment. Header, lines and trailer then append to one payload through WriteCountedSegment, whose
 * count ends up in the trailer. The file is written last, from the complete payload.
 */
#include "florecom/clock_message.h"

#include "core/general/text_functions.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/settings_file.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/trade_rules.h"
#include "edi/code_page.h"
#include "edi/cycle/cycle_support.h"
#include "edi/edi_segment.h"
#include "edi/edifact_charset.h"
#include "edi/outbox_file.h"
#include "masters/auction_centres.h"
#include "masters/auctions.h"
#include "masters/company.h"
#include "masters/delivery_locations.h"
#include "masters/package_switches.h"
#include "masters/relation.h"
#include "masters/system_settings.h"
#include "products/product.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <array>
#include <cmath>
#include <exception>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// ORDER, ORDREG and ORDSORT fields the message reads.
namespace order_f {
// Field numbers count from 1. They also index the copied lists in TMessage, where item 0 is a
// blank filler.
constexpr int kCompany = 1, kNumber = 2, kBuyer = 4, kDeliveryLocation = 11, kAuction = 13, kSalesMethod = 14,
              kDeliveryDate = 21, kDeliveryTime = 24, kCartType = 35, kSupplier = 72, kSupplierAdmin = 73;
}
namespace line_f {
// kKey holds the company and order number in one field; Write compares it with both padded parts
// joined together.
constexpr int kKey = 1, kSequence = 3, kNumber = 4, kProduct = 6, kOrderReference = 8, kDescription = 9,
              kPackaging = 10, kPiecesPerPackage = 11, kPackages = 12, kPrice = 15, kLetter = 29,
              kLetterSequence = 56, kPhoto = 70, kPassport = 84, kExtraDescription = 86, kClockReference = 90;
}
namespace sort_f {
constexpr int kKey = 1, kSequence = 3, kCode = 4, kValue = 5;
}

constexpr int kReferenceKind = 10;  // INSTEL 130

// Starts with a blank because it is glued to the end of each reason that Write shows.
const char kNotMade[] = " EKT-bericht is niet aangemaakt.";

QString ZeroPadded(const QString &text, int width)
{
    // The blanks go first, so that a right-aligned field gets zeros in their place: "   12" in
    // width 5 becomes "00012".
    return PadLeft(TrimLeftSpaces(text).trimmed(), std::uint16_t(width), QLatin1Char('0'));
}

// Tells whether a characteristic value is to be padded as a number. Just the first character
// counts, so "3A" passes as well.
bool StartsWithDigitSignOrPoint(const QString &text)
{
    const QString value = text.trimmed();
    // The empty test must stay in front: value[0] may not be read from an empty string.
    return !value.isEmpty() && (value[0].isDigit() || value[0] == QLatin1Char('-') || value[0] == QLatin1Char('.'));
}

}  // namespace

// The working state of one message. Write makes a fresh one on each call, so nothing of an earlier
// order can slip into the next message.
struct TEdiFEClockt37::TMessage {
    // Stands in UNB, UNH, UNT and UNZ, and in the standard file name. The same text must go to
    // each, as a receiver pairs header and trailer by it.
    QString reference;
    QString auctionCode;
    QString location;
    QString buyer;
    QString buyerEan;
    // For sales method "FAC" this is the buyer's own EAN, otherwise that of the auction centre.
    QString centreEan;
    QString email;
    QString buyerAdmin;
    QString supplierAdmin;
    QString ektSupplier;
    std::array<QString, 3> references;  // RELATIE 97, 98, 99
    QStringList order;                  // item N = ORDER field N
    QStringList line;                   // item N = ORDREG field N
    // The composed segments so far. It reaches the disk only after the trailer has been added.
    QByteArray payload;
    int segments = 0;
};

// Kinds 1 and 2 are tested against the buyer's switches in Write; another value passes without a
// test.
TEdiFEClockt37::TEdiFEClockt37(int kind) : m_kind(kind) {}

TEdiFEClockt37::~TEdiFEClockt37()
{
    // Closes what Prepare opened, also when Prepare itself returned false.
    m_tables.CloseAll();
}

TDbfTb *TEdiFEClockt37::Table(int id)
{
    // Write and its helpers use the result without a null test. They may run only after Prepare
    // returned true, and a table they need must be in Prepare's list.
    return m_tables.GetTable(id);
}

QString TEdiFEClockt37::CleanText(const QString &text)
{
    // Each character gives exactly one blank, so the length stays the same: "RED-50+" becomes "RED
    // 50 ". Callers trim afterwards for that reason.
    QString clean = text;
    for (const QChar c : {u':', u'+', u'\'', u'-', u'?'})
        clean.replace(c, QLatin1Char(' '));
    return clean;
}

bool TEdiFEClockt37::Prepare(QObject *owner, TProgressScope *busy, const QString &companyNumber,
                             const QString &sendFolder)
{
    // The owner and the busy display are borrowed, not owned, and must outlive the writer. The
    // display may be null; the loops test it before each step.
    m_owner = owner;
    m_busy = busy;
    m_company = companyNumber;
    m_sendFolder = sendFolder;
    // CreateEktMessage has a like test that writes to the log; this one tells the user in a window
    // when Prepare is called with a bad folder.
    if (IsBlank(sendFolder) || !QFileInfo(sendFolder).isDir()) {
        ShowGlyphMessage(3, u"De bestandslocatie voor EKT-berichten is ongeldig."_s, QStringList(), 0);
        return false;
    }
    std::vector<TTableSpec> specs;
    for (const char *name : {"AFLOC", "BEDRF", "INSTEL", "KOERS", "VALUTA", "PROD", "PRDSS", "RELATIE", "VSTLOC",
                             "LOCATIE", "ORDER", "ORDREG", "ORDSORT", "PRODBEL", "PAKKET"})
        specs.emplace_back(QString::fromLatin1(name));
    if (!OpenDbfTbls(owner, specs, false, m_tables))
        return false;
    // A missing EAN gives false without a window of its own; CreateEktMessage then logs the hint
    // about the company's EAN.
    m_companyEan = GetCompanyEan(Table(TableIdBEDRF), companyNumber).trimmed();
    return !m_companyEan.isEmpty();
}

bool TEdiFEClockt37::WriteEktMessage(const QString &fileName, const QString &orderNumber)
{
    // Emptied first, so that WrittenFile does not name the file of an earlier order after a
    // failure.
    m_written.clear();
    // An exception from the tables or the composing ends here as a message to the user and a plain
    // false.
    try {
        return Write(fileName, orderNumber);
    } catch (const std::exception &) {
        ShowGlyphMessage(3, u"Fout opgetreden bij het aanmaken van een EKT-bericht"_s, QStringList(), 0);
        return false;
    }
}

bool TEdiFEClockt37::Write(const QString &fileName, const QString &orderNumber)
{
    // Shows the reason and returns false, so each check can end the message in one statement.
    auto fail = [](const QString &text) {
        ShowGlyphMessage(3, text + QString::fromLatin1(kNotMade), QStringList(), 0);
        return false;
    };
    TMessage message;
    // Taken first: a reference is never given back, also when no message
    // follows.
    message.reference = NextSystemSequenceNumber(m_owner, kReferenceKind);
    // The blanks of a right-aligned number become zeros: "    123" turns into "0000123".
    message.reference.replace(QLatin1Char(' '), QLatin1Char('0'));

    TDbfTb &orders = *Table(TableIdORDER);
    // The key parts must have the stored width to match: the company filled on the right, the
    // order number on the left. In a field of 8, order 123 is searched as "     123".
    const QString company = PadRight(m_company, std::uint16_t(orders.FieldWidth(order_f::kCompany)), QLatin1Char(' '));
    const QString number =
        PadLeft(orderNumber.trimmed(), std::uint16_t(orders.FieldWidth(order_f::kNumber)), QLatin1Char(' '));
    {
        TIndexScope index(orders, 1);
        const std::array<QString, 2> key{company, number};
        if (!orders.FindKeyFields(key, TKeyFields{2, order_f::kCompany, order_f::kNumber}))
            return fail(u"Order is niet aangetroffen."_s);
        // The filler at item 0 makes the list index equal to the field number.
        message.order.append(QString());
        // The whole record is copied, so later steps do not depend on where the order table
        // stands.
        for (int n = 1; n <= orders.FieldCount(); ++n)
            message.order.append(orders.GetFieldPadded(n));
    }
    // QStringList::value gives an empty string for an index past the end, so a short record reads
    // as blank fields.
    auto order = [&message](int n) { return message.order.value(n); };

    TDbfTb *relations = Table(TableIdRELATIE);
    message.buyer = order(order_f::kBuyer);
    message.buyerEan = GetRelationEan(relations, message.buyer).trimmed();
    message.ektSupplier = TrimLeftSpaces(GetRelationEktSupplierNumber(relations, message.buyer)).trimmed();
    message.references = {TrimLeftSpaces(GetRelationEktField97(relations, message.buyer)).trimmed(),
                          TrimLeftSpaces(GetRelationEktField98(relations, message.buyer)).trimmed(),
                          TrimLeftSpaces(GetRelationEktField99(relations, message.buyer)).trimmed()};
    bool firstSwitch = false;
    bool secondSwitch = false;
    GetRelationEktSwitches(relations, message.buyer, firstSwitch, secondSwitch);
    // Ends without a window: a buyer without the switch for this kind is not an error.
    if ((m_kind == 1 && !firstSwitch) || (m_kind == 2 && !secondSwitch))
        return false;

    const QString salesMethod = order(order_f::kSalesMethod);
    // Any method but "FAC" goes through an auction centre, whose EAN depends on the sales method.
    if (salesMethod.trimmed() != QLatin1String("FAC")) {
        SplitAuctionKey(*Table(TableIdLOCATIE), order(order_f::kAuction), message.auctionCode, message.location);
        // The first and third switch cannot both be on, as a method of group 25 is taken out of
        // the first. The second stands for mediation and box sales.
        const bool switches[8] = {IsClockSalesMethod(salesMethod) && !IsSalesMethodGroup25(salesMethod),
                                  IsMediationSalesMethod(salesMethod) || IsBoxSalesMethod(salesMethod),
                                  IsSalesMethodGroup25(salesMethod),
                                  false,
                                  false,
                                  false,
                                  false,
                                  false};
        GetAuctionCentreSalesMethodEan(Table(TableIdLOCATIE), message.auctionCode, message.location, switches,
                                       message.centreEan);
        message.centreEan = message.centreEan.trimmed();
        // The number set with the buyer goes first; the centre's number is the fallback. "0012"
        // becomes "12", and a number of zeros alone ends empty and is refused below.
        if (message.ektSupplier.isEmpty()) {
            QString centre = GetAuctionCentreNumber(message.auctionCode, message.location).trimmed();
            while (centre.startsWith(QLatin1Char('0')))
                centre.remove(0, 1);
            message.ektSupplier = centre;
        }
    } else {
        // Six characters of auction code and one of location, the widths that SplitAuctionKey's
        // results have elsewhere. No centre number is looked up here, so a "FAC" buyer needs an
        // EKT supplier number of its own.
        message.auctionCode = u"FH    "_s;
        message.location = u"N"_s;
        message.centreEan = message.buyerEan;
    }
    message.email = GetRelationEktEmail(relations, message.buyer).trimmed();
    // Must follow the choice of the auction above: both administration numbers are looked up by
    // auction code.
    message.buyerAdmin = GetRelationAdminNumber(relations, message.buyer, message.auctionCode, false).trimmed();
    message.supplierAdmin = TrimLeftSpaces(order(order_f::kSupplierAdmin)).trimmed();
    // A number on the order overrules the company's own number at this auction.
    if (message.supplierAdmin.isEmpty())
        message.supplierAdmin =
            GetCompanySupplierNumber(Table(TableIdBEDRF), m_company, message.auctionCode).trimmed();

    // These checks stand before the first segment, so an incomplete order leaves no file. The
    // first one that fails decides which reason is shown.
    if (message.email.isEmpty())
        return fail(u"Er is geen EKT e-mailadres bij de koper opgegeven."_s);
    if (message.buyerEan.isEmpty())
        return fail(u"Er is geen EAN-nummer bij de koper opgegeven."_s);
    if (message.buyerAdmin.isEmpty())
        return fail(u"Er is geen administratienummer bij de koper opgegeven."_s);
    if (message.centreEan.isEmpty())
        return fail(u"EAN-nummer voor de verkoopwijze bij veilcentrum is onbekend."_s);
    if (message.supplierAdmin.isEmpty())
        return fail(u"Administratienummer van de aanvoerder is onbekend."_s);
    if (message.ektSupplier.isEmpty())
        return fail(u"Er is geen leveranciersnummer EKT bij de koper opgegeven."_s);
    // Both are needed: the date goes into the header's DTM, the time into the DTM of every order
    // line.
    if (IsBlank(order(order_f::kDeliveryDate)) || IsBlank(order(order_f::kDeliveryTime)))
        return fail(u"Er is geen aanvoerdatum en/of aanvoertijd in de order opgegeven."_s);

    message.segments = 0;
    WriteHeader(message);
    TDbfTb &lines = *Table(TableIdORDREG);
    // Both parts keep their padding, since the loop compares the joined text with the stored key
    // exactly.
    const QString lineKey = company + number;
    {
        TIndexScope index(lines, 1);
        const std::array<QString, 2> key{lineKey, QString()};
        // The blank sequence starts the search before the first line of the order. The result is
        // not used: the loop's key test decides whether the record found belongs to the order.
        lines.FindKeyFields(key, TKeyFields{2, line_f::kKey, line_f::kSequence});
        for (; !lines.Eof() && lines.GetFieldPadded(line_f::kKey) == lineKey; lines.Next()) {
            // Refilled for each record, so WriteLine sees the fields of the current line only.
            message.line.clear();
            message.line.append(QString());
            for (int n = 1; n <= lines.FieldCount(); ++n)
                message.line.append(lines.GetFieldPadded(n));
            WriteLine(message);
            if (m_busy)
                m_busy->Step(0, 0);
            // Lets the window repaint between lines. Other event handlers may run here too, in the
            // middle of a message.
            QCoreApplication::processEvents();
        }
    }
    WriteTrailer(message);

    // QDir::filePath returns an absolute file name as it is, so such a name leaves the send folder
    // out of account.
    const QString target = QDir(m_sendFolder)
                               .filePath(fileName.isEmpty() ? ClockMessageOutboxName(message.reference) : fileName);
    // The sender id and its default are the same as in the UNB of WriteHeader; change them
    // together.
    TOutboxFileHeader header = ClockMessageOutboxHeader(
        message.email, SupplierEdiId.trimmed().isEmpty() ? u"WQK"_s : SupplierEdiId.trimmed());
    // The subject line holds at most 46 characters with its tag.
    header.subject = header.subject.left(46 - int(qstrlen("[subject]")));
    QString reason;
    // The technical reason goes to the log with the path; the user sees the general text.
    if (!WriteOutboxFile(target, header, message.payload, &reason)) {
        if (TheMessageLogger)
            TheMessageLogger->AddMessage(target + u": "_s + reason);
        return fail(u"Bestand kan niet geopend worden."_s);
    }
    m_written = target;
    // Said once the file is in the send folder, not before.
    ShowGlyphMessage(1, u"Het EKT-bericht is gemaakt"_s, QStringList(), 0);
    return true;
}

// The one way into the payload. A segment appended elsewhere would be missing from the count in
// UNT.
void TEdiFEClockt37::WriteCountedSegment(TMessage &message, const TEdiSegment &segment)
{
    message.payload += UnoaSegmentLine(segment.ComposeSegment());
    ++message.segments;
}

void TEdiFEClockt37::WriteHeader(TMessage &message)
{
    // Read once, so that date and time belong to the same moment, also around midnight.
    const QDateTime now = EdiNow();
    const QString supplierId = SupplierEdiId.trimmed().isEmpty() ? u"WQK"_s : SupplierEdiId.trimmed();
    TEdiSegment s;
    // Clearing comes first: the same object is reused, and a component of the previous segment
    // would otherwise stay behind in the next.
    auto segment = [&](const char *tag) {
        s.Clear();
        s.SetElement(0, QString::fromLatin1(tag));
    };
    segment("UNB");
    s.SetComponent(1, 0, QString::fromLatin1(kEdifactSyntaxIdentifier));
    s.SetComponent(1, 1, u"2"_s);
    s.SetComponent(2, 0, ZeroPadded(m_companyEan, 13));
    s.SetComponent(2, 1, u"14"_s);
    s.SetComponent(3, 0, ZeroPadded(message.buyerEan, 13));
    s.SetComponent(3, 1, u"ZZ"_s);
    s.SetComponent(4, 0, now.date().toString(u"yyMMdd"_s));
    s.SetComponent(4, 1, now.time().toString(u"HHmm"_s));
    s.SetElement(5, message.reference);
    // Element 6 is left unset and gives the empty place between the reference and this id.
    s.SetElement(7, supplierId);
    WriteCountedSegment(message, s);

    segment("UNH");
    s.SetElement(1, message.reference);
    s.SetComponent(2, 0, u"CLOCKT"_s);
    s.SetComponent(2, 1, u"003"_s);
    s.SetComponent(2, 2, u"007"_s);
    s.SetComponent(2, 3, u"EF"_s);
    WriteCountedSegment(message, s);

    segment("BGM");
    s.SetElement(1, u"231"_s);
    WriteCountedSegment(message, s);

    segment("DTM");
    s.SetComponent(1, 0, u"97"_s);
    // Copied as the order holds it; format code 102 tells the receiver to read it as CCYYMMDD.
    s.SetComponent(1, 1, message.order.value(order_f::kDeliveryDate).trimmed());
    s.SetComponent(1, 2, u"102"_s);
    WriteCountedSegment(message, s);

    segment("NAD");
    s.SetElement(1, u"BY"_s);
    s.SetElement(2, message.buyerAdmin);
    WriteCountedSegment(message, s);

    segment("NAD");
    s.SetElement(1, u"FLA"_s);
    s.SetElement(2, message.ektSupplier);
    WriteCountedSegment(message, s);

    TDbfTb *places = Table(TableIdAFLOC);
    // Filled on the left to the width of the place number in the table, since the lookup needs the
    // stored form.
    const QString location = PadLeft(message.order.value(order_f::kDeliveryLocation).trimmed(),
                                     std::uint16_t(places->FieldWidth(2)), QLatin1Char(' '));
    if (!IsBlank(message.buyer) && !IsBlank(location)) {
        const QString ean = GetDeliveryLocationEan(places, message.buyer, location).trimmed();
        // A place without an EAN of 13 characters gets no DP segment, and the message goes on
        // without it. The trailer's count follows by itself.
        if (ean.size() == 13) {
            segment("NAD");
            s.SetElement(1, u"DP"_s);
            s.SetComponent(2, 0, ean);
            s.SetComponent(2, 1, u"160"_s);
            s.SetComponent(2, 2, u"9"_s);
            WriteCountedSegment(message, s);
        }
    }

    segment("NAD");
    s.SetElement(1, u"SE"_s);
    s.SetComponent(2, 0, TrimLeftSpaces(message.centreEan));
    s.SetComponent(2, 1, u"160"_s);
    s.SetComponent(2, 2, u"9"_s);
    WriteCountedSegment(message, s);
}

// Writes the group of one order line, opened by LIN. Values come from the copied records; ORDREG
// and ORDER are asked for field widths only, so the caller's walk keeps its place.
void TEdiFEClockt37::WriteLine(TMessage &message)
{
    auto line = [&message](int n) { return message.line.value(n); };
    auto order = [&message](int n) { return message.order.value(n); };
    TDbfTb &lines = *Table(TableIdORDREG);
    TDbfTb &orders = *Table(TableIdORDER);
    TDbfTb *products = Table(TableIdPROD);
    TEdiSegment s;
    auto segment = [&](const char *tag) {
        s.Clear();
        s.SetElement(0, QString::fromLatin1(tag));
    };

    // A product without a usable VBN code goes as the general codes of
    // cut flowers and of plants.
    // The line's product number is wider than the product table's key.
    const QString product =
        PadLeft(line(line_f::kProduct).trimmed(), std::uint16_t(products->FieldWidth(1)), QLatin1Char(' '));
    // Codes 1 to 9999998 are used as they are. For 0 or 9999999 the product's field 4 decides: "S"
    // gives 1702, anything else 9698.
    qint64 vbn = std::llround(TextToFloat(GetProductVbnCode(products, product)));
    if (vbn <= 0 || vbn >= 9999999)
        vbn = GetProductField4(products, product).trimmed() == QLatin1String("S") ? 1702 : 9698;
    segment("LIN");
    s.SetComponent(3, 0, QString::number(vbn));
    s.SetComponent(3, 1, u"VBN"_s);
    WriteCountedSegment(message, s);

    QString time = order(order_f::kDeliveryTime).trimmed();
    const int colon = int(time.indexOf(QLatin1Char(':')));
    // Takes the time with or without a colon: "7:30", "07:30:00" and "0730" all give "07" and
    // "30", and so 073000 in the segment.
    const QString hours = PadLeft(colon >= 0 ? time.left(colon).trimmed() : time.left(2).trimmed(), 2, QLatin1Char('0'));
    const QString minutes = PadLeft(colon >= 0 ? time.mid(colon + 1, 2).trimmed() : time.mid(2, 2).trimmed(), 2,
                                    QLatin1Char('0'));
    segment("DTM");
    s.SetComponent(1, 0, u"9"_s);
    s.SetComponent(1, 1, hours + minutes + u"00"_s);
    s.SetComponent(1, 2, u"402"_s);
    WriteCountedSegment(message, s);

    segment("NAD");
    s.SetElement(1, u"MF"_s);
    s.SetElement(2, message.supplierAdmin);
    WriteCountedSegment(message, s);

    QString clockReference;
    if (IsBlank(line(line_f::kClockReference))) {
        const QString joined = ZeroPadded(order(order_f::kCompany), orders.FieldWidth(order_f::kCompany)) +
                               ZeroPadded(order(order_f::kNumber), orders.FieldWidth(order_f::kNumber)) +
                               ZeroPadded(line(line_f::kNumber), lines.FieldWidth(line_f::kNumber));
        clockReference = joined.right(7);
    } else {
        clockReference = ZeroPadded(line(line_f::kClockReference), lines.FieldWidth(line_f::kClockReference));
    }
    // Fills the segment but does not write it, so that ACE and IRN can add components before the
    // caller writes it.
    auto reference = [&](const char *qualifier, const QString &value) {
        segment("RFF");
        s.SetComponent(1, 0, QString::fromLatin1(qualifier));
        s.SetComponent(1, 1, value);
    };
    reference("AGJ", clockReference);
    WriteCountedSegment(message, s);
    reference("FAN", TrimLeftSpaces(line(line_f::kNumber)).trimmed());
    WriteCountedSegment(message, s);
    if (!IsBlank(line(line_f::kLetter))) {
        reference("ACE", line(line_f::kLetter).trimmed());
        // The sequence number goes out as a letter, in the component after the letter's own
        // number.
        s.SetComponent(1, 2, LetterForNumber(int(std::lround(TextToFloat(line(line_f::kLetterSequence))))));
        WriteCountedSegment(message, s);
    }
    if (!IsBlank(line(line_f::kPassport))) {
        reference("AIR", line(line_f::kPassport).trimmed());
        WriteCountedSegment(message, s);
    }
    if (!IsBlank(line(line_f::kPhoto))) {
        TDbfTb *packages = Table(TableIdPAKKET);
        TGlnSources sources;
        sources.relationGlnSwitch = IsPackageSwitchOn(packages, 14);
        sources.numberAsIsSwitch = IsPackageSwitchOn(packages, 52);
        sources.prefixSwitch = IsPackageSwitchOn(packages, 42);
        sources.relationGln = GetRelationEan(Table(TableIdRELATIE), order(order_f::kSupplier));
        sources.companyGln = m_companyEan;
        QString gln;
        QString composed;
        // Only the composed text is sent; gln is filled by the call but not needed here.
        ComposeGlnNumber(sources, order(order_f::kSupplier), line(line_f::kPhoto), line(line_f::kLetter),
                         lines.FieldWidth(line_f::kPhoto), gln, composed);
        reference("IRN", composed);
        // The empty third component keeps the "1" in fourth place, as in IRN:photo::1.
        s.SetComponent(1, 2, QString());
        s.SetComponent(1, 3, u"1"_s);
        WriteCountedSegment(message, s);
    }
    if (!IsBlank(line(line_f::kOrderReference))) {
        reference("ON", line(line_f::kOrderReference).trimmed());
        WriteCountedSegment(message, s);
    }
    // In the order of message.references: RELATIE 97, 98 and 99. The two arrays share one index.
    const char *relationQualifiers[3] = {"ADZ", "CTS", "FAC"};
    for (int i = 0; i < 3; ++i) {
        if (message.references[std::size_t(i)].isEmpty())
            continue;
        reference(relationQualifiers[i], message.references[std::size_t(i)]);
        WriteCountedSegment(message, s);
    }

    segment("QTY");
    s.SetComponent(1, 0, u"52"_s);
    s.SetComponent(1, 1, TrimLeftSpaces(line(line_f::kPiecesPerPackage)).trimmed());
    WriteCountedSegment(message, s);
    segment("QTY");
    s.SetComponent(1, 0, u"66"_s);
    s.SetComponent(1, 1, TrimLeftSpaces(line(line_f::kPackages)).trimmed());
    WriteCountedSegment(message, s);

    segment("PRI");
    s.SetComponent(1, 0, u"INV"_s);
    // Three decimals. The width of 20 leaves blanks in front, which trimmed() takes away.
    s.SetComponent(1, 1, FormatFixed(TextToFloat(line(line_f::kPrice)), 20, 3).trimmed());
    WriteCountedSegment(message, s);

    // The line's sorting characteristics.
    TDbfTb &sorts = *Table(TableIdORDSORT);
    {
        TIndexScope index(sorts, 1);
        const QString key = line(line_f::kKey);
        const QString sequence = line(line_f::kSequence);
        const std::array<QString, 3> start{key, sequence, QString()};
        sorts.FindKeyFields(start, TKeyFields{3, sort_f::kKey, sort_f::kSequence, sort_f::kCode});
        // Both key fields are tested, as the characteristics of the order's next line follow
        // directly in the index.
        for (; !sorts.Eof() && sorts.GetFieldPadded(sort_f::kKey) == key &&
               sorts.GetFieldPadded(sort_f::kSequence) == sequence;
             sorts.Next()) {
            WriteSortCharacteristic(message);
            if (m_busy)
                m_busy->Step(0, 0);
            QCoreApplication::processEvents();
        }
    }

    // Cleaning comes before trimming, because a sign at either end turns into a blank: "rosa
    // 'avalanche'" becomes "ROSA  AVALANCHE".
    QString description = CleanText(line(line_f::kDescription)).trimmed().toUpper();
    if (!IsBlank(line(line_f::kExtraDescription)))
        description += QLatin1Char(' ') + CleanText(line(line_f::kExtraDescription)).trimmed().toUpper();
    segment("IMD");
    s.SetElement(2, u"S99"_s);
    s.SetComponent(3, 3, description);
    WriteCountedSegment(message, s);

    segment("PAC");
    s.SetElement(3, TrimLeftSpaces(line(line_f::kPackaging)).trimmed());
    WriteCountedSegment(message, s);

    QString cart = order(order_f::kCartType).trimmed();
    // "006" goes out as "6"; a type of zeros alone leaves the element empty.
    while (cart.startsWith(QLatin1Char('0')))
        cart.remove(0, 1);
    segment("EQD");
    s.SetElement(1, u"BX"_s);
    s.SetElement(3, cart);
    WriteCountedSegment(message, s);
}

// Reads the record on which ORDSORT stands, so it may be called only from within the walk in
// WriteLine.
void TEdiFEClockt37::WriteSortCharacteristic(TMessage &message)
{
    TDbfTb &sorts = *Table(TableIdORDSORT);
    const QString value = sorts.GetFieldPadded(sort_f::kValue);
    // A characteristic without a value gets no segment and does not count.
    if (IsBlank(value))
        return;
    TEdiSegment s;
    s.SetElement(0, u"IMD"_s);
    s.SetElement(2, sorts.GetFieldPadded(sort_f::kCode).trimmed());
    // A numeric value is filled up to three places, "5" to "005"; a value that starts with a
    // letter stays as it is.
    s.SetElement(3, StartsWithDigitSignOrPoint(value) ? PadLeft(value.trimmed(), 3, QLatin1Char('0')) : value.trimmed());
    WriteCountedSegment(message, s);
}

void TEdiFEClockt37::WriteTrailer(TMessage &message)
{
    TEdiSegment s;
    s.SetElement(0, u"UNT"_s);
    // The count holds the UNB, which stands for the UNT itself: UNH to UNT.
    s.SetElement(1, QString::number(message.segments));
    s.SetElement(2, message.reference);
    WriteCountedSegment(message, s);
    s.Clear();
    s.SetElement(0, u"UNZ"_s);
    // The number of messages in the interchange. This segment comes after the count was used, so
    // counting it changes nothing.
    s.SetElement(1, u"1"_s);
    s.SetElement(2, message.reference);
    WriteCountedSegment(message, s);
}

bool CreateEktMessage(QObject *owner, int kind, const QString &companyNumber, const QString &orderNumber)
{
    // Declared before the writer, which keeps a pointer to it, so it is destroyed after the
    // writer.
    TProgressScope busy(u"Aanmaken FlorEcom EKT-bericht"_s);
    const QString folder = GetCompanyEdiSendDir(nullptr, companyNumber);
    if (IsBlank(folder) || !QFileInfo(folder).isDir()) {
        if (TheMessageLogger)
            TheMessageLogger->AddMessage(u"Geen of ongeldige edi-verzendmap ingesteld in de bedrijfsgegevens"_s);
        return false;
    }
    TEdiFEClockt37 writer(kind);
    if (!writer.Prepare(owner, &busy, companyNumber, folder)) {
        if (TheMessageLogger)
            TheMessageLogger->AddMessage(
                u"Versturen EKT is niet mogelijk. Controleer het EAN nummer van uw bedrijf."_s);
        return false;
    }
    // The empty name asks for the standard name built from the reference.
    return writer.WriteEktMessage(QString(), orderNumber);
}
