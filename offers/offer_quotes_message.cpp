/*
 * Turns one stored offer into an EDIFACT QUOTES interchange and places it in the send folder as an
 * outbox file. The entry function at the end checks the folder, picks a writer for the configured
 * message version, prepares it for a relation and company, and then asks for the message.
 * Preparation has to succeed first, because it opens the tables and gathers the GLNs, currency and
 * price condition that the build relies on. The build then emits header, offer lines with their
 * compositions, and trailer through one shared segment object into a payload in memory. The file
 * is written only when that payload is complete. Segment count and line counter run through the
 * whole message, so the order of the write calls is the order and numbering of the result.
 */
#include "offers/offer_quotes_message.h"

#include "core/app_services.h"
#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/settings_file.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_registry.h"
#include "core/trade_rules.h"
#include "edi/code_page.h"
#include "edi/cycle/cycle_support.h"
#include "edi/edi_segment.h"
#include "edi/edifact_charset.h"
#include "edi/outbox_file.h"
#include "logistics/currencies.h"
#include "masters/auction_centres.h"
#include "masters/company.h"
#include "masters/fixed_locations.h"
#include "masters/relation.h"
#include "masters/system_settings.h"
#include "offers/offer_tables.h"
#include "platform/dbase/dbase_error.h"
#include "products/product.h"
#include "products/product_load.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// An offer whose stored count is already 999 is refused; one at 998 can still go out and becomes
// 999.
constexpr int kMaximumSends = 999;
// Counted per offer line; filled bands after the 99th are left out without a message.
constexpr int kMaximumBands = 99;
// The "[subject]" line is cut to this many characters.
constexpr int kSubjectLineLength = 46;
// Number of a field in the company table of which only the width is used, as the width of the
// photo number.
constexpr int kPhotoNumberWidthField = 104;

// Contains non-ASCII letters, so it is decoded as UTF-8 before the relation takes the place of %1.
const char *const kPrepareFailed = "Geen bericht aangemaakt voor relatie %1 om één van de volgende redenen:";

// Strips one kind of character from the front only. Text that consists entirely of that character
// comes back empty.
QString WithoutLeading(const QString &text, QChar c)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == c)
        ++i;
    return text.mid(i);
}

QString NoLeadingBlanks(const QString &text)
{
    return WithoutLeading(text, QLatin1Char(' '));
}

// Trims first, so that zeros behind blanks are reached too: "  007 " gives "7". A code of only
// zeros gives an empty text, which callers treat as not filled in.
QString NoLeadingZeros(const QString &text)
{
    return WithoutLeading(text.trimmed(), QLatin1Char('0'));
}

// Fills a shorter number up with zeros on the left, so 12 digits get one leading 0.
QString Gln13(const QString &gln)
{
    return PadLeft(gln.trimmed(), 13, QLatin1Char('0'));
}

QString Whole(double value)
{
    return QString::number(RoundToInteger(value));
}

QString Decimals(double value, int decimals)
{
    return FormatFixed(value, 0, decimals).trimmed();
}

// Case and surrounding blanks do not matter; every other text, an empty one included, counts as
// no.
bool IsJ(const QString &text)
{
    return text.trimmed().toUpper() == QLatin1String("J");
}

void Error(const QString &text)
{
    ShowGlyphMessage(3, text, QStringList(), 0);
}

void Warning(const QString &text)
{
    ShowGlyphMessage(2, text, QStringList(), 0);
}

// A unit code as the message writes it: no leading zeros, "1" for nothing.
QString MessageUnit(const QString &unit)
{
    const QString stripped = NoLeadingZeros(unit);
    // A code such as "000" strips to nothing and therefore also becomes "1".
    return stripped.isEmpty() ? u"1"_s : stripped;
}

} // namespace

// The segment being built; composed and released as the segment writer does.
class TEdiFEAnbd31::TSegment {
public:
    // Reused for one segment after another. It is emptied after each one is written, so an element
    // that a writer does not set stays empty in the output.
    TEdiSegment segment;
    QByteArray Bytes() const { return UnoaSegmentLine(segment.ComposeSegment()); }
};

TEdiFEAnbd::~TEdiFEAnbd() = default;

// The base class refuses to prepare, so a writer that does not override this produces no message.
bool TEdiFEAnbd::Prepare(QObject *, std::function<void()>, const QString &, const QString &, const QString &)
{
    return false;
}

bool TEdiFEAnbd::CreateMessage(const QString &, const QString &)
{
    return false;
}

TEdiFEAnbd31::TEdiFEAnbd31() : TEdiFEAnbd31(false) { }

// The flag separates the two message versions. When set, the location table is opened as well, UNH
// names DF0132, and the second item number, the photo reference and the packaging marks are added.
TEdiFEAnbd31::TEdiFEAnbd31(bool df0132) : m_df0132(df0132), m_segment(std::make_unique<TSegment>()) { }

// Defined here because TSegment is a complete type only in this source file, and the owning
// pointer needs the complete type to delete it.
TEdiFEAnbd31::~TEdiFEAnbd31() = default;

TEdiFEAnbd32::TEdiFEAnbd32() : TEdiFEAnbd31(true) { }

// A blank setting and "132" both give the DF0132 writer. Any other text, including one that is not
// recognised, gives the DF0131 writer.
std::unique_ptr<TEdiFEAnbd> CreateQuotesWriter(const QString &version)
{
    const QString v = version.trimmed();
    if (v.isEmpty() || v == QLatin1String("132"))
        return std::make_unique<TEdiFEAnbd32>();
    return std::make_unique<TEdiFEAnbd31>();
}

// The progress callback is optional; calling an empty std::function would throw, hence the test.
void TEdiFEAnbd31::Step()
{
    if (m_step)
        m_step();
}

// Opens the tables and caches what stays the same for the whole message. The prepared flag is
// cleared at the start and set only at the end, so after a failed attempt CreateMessage refuses,
// even if an earlier attempt had succeeded.
bool TEdiFEAnbd31::Prepare(QObject *owner, std::function<void()> step, const QString &relation, const QString &company,
                           const QString &sendFolder)
{
    m_owner = owner;
    m_step = std::move(step);
    m_sendFolder = sendFolder;
    m_prepared = false;
    if (IsBlank(sendFolder) || !QFileInfo(sendFolder).isDir()) {
        Error(u"De bestandslocatie voor aanbieding-berichten is ongeldig."_s);
        return false;
    }
    std::vector<TTableSpec> specs;
    for (const int id : {TableIdBEDRF, TableIdINSTEL, TableIdKOERS, TableIdVALUTA, TableIdPROD, TableIdPRDSS,
                         TableIdRELATIE, TableIdVSTLOC, TableIdAANB, TableIdAANBR, TableIdAANBRS, TableIdAANBRPR,
                         TableIdPRODBEL})
        specs.emplace_back(id);
    // Only the photo upload in WriteLine uses this table, and that upload exists only for DF0132.
    if (m_df0132)
        specs.emplace_back(TableIdLOCATIE);
    if (!OpenDbfTbls(owner, specs, true, m_tables))
        return false;
    TDbfTb *companies = m_tables.GetTable(TableIdBEDRF);
    TDbfTb *relations = m_tables.GetTable(TableIdRELATIE);
    TDbfTb *locations = m_tables.GetTable(TableIdVSTLOC);
    // Leading zeros are dropped, so a condition of only zeros counts as missing in the check
    // further down.
    m_priceCondition = NoLeadingZeros(GetCompanyPriceCondition(companies, company));
    m_homeCurrency = GetCompanyHomeCurrency(companies, company).trimmed();
    m_companyGln = GetCompanyEan(companies, company).trimmed();
    m_relationGln = GetRelationEan(relations, relation).trimmed();
    m_naaldwijkGln = FindFixedLocation(owner, locations, u"FH    N"_s, false,
                                       GetAuctionCentreNumber(u"FH    "_s, u"N"_s))
                         .trimmed();
    m_aalsmeerGln = FindFixedLocation(owner, locations, u"VBA   A"_s, false, QString()).trimmed();
    m_recipient = GetRelationFlorEcomId(relations, relation).trimmed();
    m_labelRelation = GetCompanyLabelRelation(companies, company);
    // A blank setting must not match a blank relation, hence the first test. The flag later
    // decides the application code, the party qualifier in NAD and whether photos are uploaded.
    m_isLabelRelation = !IsBlank(m_labelRelation) && m_labelRelation.trimmed() == relation.trimmed();
    // One empty value is enough to refuse. Nothing is shown at this point; the caller lists the
    // possible causes.
    for (const QString &value : {m_companyGln, m_relationGln, m_naaldwijkGln, m_aalsmeerGln, m_recipient,
                                 m_priceCondition, m_homeCurrency}) {
        if (value.isEmpty())
            return false;
    }
    // The line price goes out under the fixed qualifier INV with this condition, so RTP is refused
    // here. A price band may carry RTP, because WritePriceBand switches to another qualifier for
    // it.
    if (m_priceCondition.toUpper() == QLatin1String("RTP"))
        return false;
    m_relation = relation;
    m_company = company;
    m_prepared = true;
    return true;
}

// Turns an exception from the build into an error message and a false result. What was already
// posted to the tables, such as the raised send count, is not undone.
bool TEdiFEAnbd31::CreateMessage(const QString &fileName, const QString &offerNumber)
{
    if (!m_prepared)
        return false;
    try {
        return Build(fileName, offerNumber);
    } catch (const std::exception &) {
        Error(u"Fout opgetreden bij het aanmaken van een Aanbieding Edi-bericht"_s);
        return false;
    }
}

// Works in stages: find the offer, settle the currency, select the lines, raise the send count,
// build the payload, place the file. The checks on the offer's contents come before the count is
// raised, except for the packaging figures, which are only judged while the lines are written.
bool TEdiFEAnbd31::Build(const QString &fileName, const QString &offerNumber)
{
    TDbfTb &offers = *m_tables.GetTable(TableIdAANB);
    TDbfTb &lines = *m_tables.GetTable(TableIdAANBR);
    offers.SetIndexNr(1);
    // The keys must have the full field width to match: company aligned left, number aligned
    // right. In a number field of 6, "42" is searched as four blanks followed by 42.
    const QString company = PadRight(m_company.trimmed(), std::uint16_t(offers.FieldWidth(offer_header_f::kCompany)), QLatin1Char(' '));
    const QString number = PadLeft(offerNumber.trimmed(), std::uint16_t(offers.FieldWidth(offer_header_f::kNumber)), QLatin1Char(' '));
    // The key fields of the record found are compared once more, so that only an exact match is
    // accepted and not a neighbouring record.
    if (!offers.FindKeyFields(std::array<QString, 2>{company, number}, TKeyFields{2, 1, 2}) ||
        offers.GetFieldPadded(offer_header_f::kCompany) != company || offers.GetFieldPadded(offer_header_f::kNumber) != number) {
        Error(u"Aanbieding is niet aangetroffen. Aanbieding-bericht is niet aangemaakt."_s);
        return false;
    }
    TStrList header;
    offers.ReadRecordToList(header, offers.FieldCount());

    // The currency of the prices and the factor that brings them into it.
    m_priceFactor = 1.0;
    m_offerCurrency = header.Get(offer_header_f::kCurrency).trimmed();
    // An offer with its own currency is sent with its prices as stored, at factor 1. Without one,
    // the relation's currency is taken, then the home currency, and prices are converted at the
    // rate for the offer date.
    if (m_offerCurrency.isEmpty()) {
        m_offerCurrency = GetRelationCurrency(m_tables.GetTable(TableIdRELATIE), m_relation).trimmed();
        if (m_offerCurrency.isEmpty())
            m_offerCurrency = m_homeCurrency;
        double first = 1.0;
        double second = 1.0;
        GetExchangeRate(m_tables.GetTable(TableIdKOERS), first, second, header.Get(offer_header_f::kDateYmd).trimmed(),
                        m_offerCurrency);
        // With rates 1.0 and 1.25 the factor is 0.8 and a price of 2.50 becomes 2.00. If the
        // second rate is zero the factor stays 1, which avoids the division.
        if (second != 0)
            m_priceFactor = first / second;
    }

    // The line table holds company and number joined in one key field, so both parts need their
    // padding here.
    const QString offerKey = company + number;
    lines.SetIndexNr(1);
    std::vector<TStrList> toSend;
    int complete = 0;
    // The result can be ignored: the loop tests the key of every record, so an offer without lines
    // simply yields an empty list.
    lines.FindKeyFields(std::array<QString, 1>{offerKey}, TKeyFields{1, 1});
    for (; !lines.Eof() && lines.GetFieldPadded(offer_line_f::kOfferKey) == offerKey; lines.Next()) {
        TStrList line;
        lines.ReadRecordToList(line, lines.FieldCount());
        if (!IsOfferLineToSend(line))
            continue;
        // Incomplete lines are kept in the list too. The difference between the two counts then
        // stops the whole offer: with 5 lines to send and 4 complete, nothing goes out.
        if (IsOfferLineComplete(line))
            ++complete;
        toSend.push_back(line);
    }

    const int sends = int(RoundToInteger(TextToFloat(header.Get(offer_header_f::kSendCount))));
    if (sends >= kMaximumSends) {
        Warning(u"Aanbieding mag maximaal 999 keer verzonden worden. Aanbieding-bericht is niet aangemaakt."_s);
        return false;
    }
    if (toSend.empty()) {
        Warning(u"Aanbieding bevat geen gewijzigde / te verzenden regels. Aanbieding-bericht is niet aangemaakt."_s);
        return false;
    }
    if (complete < int(toSend.size())) {
        Error(u"Aanbieding bevat één of meer te verzenden onvolledige regels. Aanbieding-bericht is niet aangemaakt."_s);
        return false;
    }

    // The count is raised before anything is written, and stays raised.
    const QString raised = FormatFixed(sends + 1, offers.FieldWidth(offer_header_f::kSendCount), 0);
    offers.SetFieldAndPost(offer_header_f::kSendCount, raised);
    // The copy in memory has to follow the table, because BGM takes the count from this list.
    header.Put(offer_header_f::kSendCount, raised);

    // Starting afresh keeps segments and numbering of an earlier message by the same writer out of
    // this one.
    m_payload.clear();
    m_segmentCount = 0;
    m_lineCounter = 0;
    WriteHeader(header);
    bool failed = false;
    for (TStrList &line : toSend) {
        QString action = line.Get(offer_line_f::kPendingAction).trimmed();
        // A withdrawn line is sent with action 2, whatever action was pending. The result is put
        // back into the line because WriteLine reads it there, while the composition lines get it
        // as an argument.
        if (IsJ(line.Get(offer_line_f::kWithdraw)))
            action = u"2"_s;
        line.Put(offer_line_f::kPendingAction, action);
        // WriteLine raises the counter before it uses it, so this is the number the line is about
        // to get. A first line with two components takes LIN 1, the components take 2 and 3 with
        // parent 1, and the next offer line is 4.
        const int parent = m_lineCounter + 1;
        if (!WriteLine(header, line)) {
            Error(u"Er is geen bericht gemaakt"_s);
            failed = true;
        }
        WriteCompositionLines(header, line, action, parent);
        Step();
        if (failed)
            break;
    }
    WriteTrailer();
    // Leaves before a file number is drawn or a file is written, so an incomplete message stays in
    // memory only.
    if (failed)
        return false;

    QString name = fileName;
    // Without a given name the file is numbered per relation. With counter 57 and a field width of
    // 6, relation 1200 gives the base "1200-000057".
    if (name.isEmpty()) {
        TDbfTb *relations = m_tables.GetTable(TableIdRELATIE);
        const int width = relations->FieldWidth(24);
        const QString counter =
            PadLeft(NoLeadingBlanks(NextRelationSequenceNumber(relations, m_relation, 1)), std::uint16_t(width), QLatin1Char('0'));
        name = OfferOutboxName(NoLeadingBlanks(m_relation) + u"-"_s + counter);
    }
    TOutboxFileHeader outbox = OfferOutboxHeader(m_recipient, SupplierEdiId.trimmed().isEmpty() ? u"WQK"_s : SupplierEdiId.trimmed());
    // The limit applies to the whole line, tag included: "[subject]" takes 9 of the 46 characters,
    // which leaves 37 for the text.
    outbox.subject = outbox.subject.left(kSubjectLineLength - int(qstrlen("[subject]")));
    // Folder and name are joined as they stand, so the folder text must already end in a
    // separator.
    const QString path = m_sendFolder + name;
    QString reason;
    // The user gets a fixed text; the path and the actual reason go to the log, if there is one.
    if (!WriteOutboxFile(path, outbox, m_payload, &reason)) {
        Error(u"Aanmaken aanbodbericht mislukt. Tijdelijk bestand kon niet verplaatst worden."_s);
        if (TheMessageLogger)
            TheMessageLogger->AddMessage(path + u": "_s + reason);
        return false;
    }
    m_placed = path;
    return true;
}

// The one place where the payload grows. Because everything passes through here, the count covers
// every segment, UNB included, and WriteTrailer depends on that. Clearing afterwards keeps
// elements of one segment from turning up in the next.
void TEdiFEAnbd31::WriteCountedSegment()
{
    m_payload += m_segment->Bytes();
    ++m_segmentCount;
    m_segment->segment.Clear();
}

// Writes UNB, UNH, BGM and DTM. The reference drawn here is kept in a member, because EDIFACT
// wants the same one in UNT and UNZ at the end of the interchange.
void TEdiFEAnbd31::WriteHeader(const TStrList &header)
{
    TDbfTb *relations = m_tables.GetTable(TableIdRELATIE);
    const int width = relations->FieldWidth(24);
    // Draws from sequence 2 of the relation, while the file name uses sequence 1, so reference and
    // file number need not be equal.
    m_reference = PadLeft(NoLeadingBlanks(NextRelationSequenceNumber(relations, m_relation, 2)), std::uint16_t(width),
                          QLatin1Char('0'));
    // The label relation gets 9 as long as the offer has no buyers group; all other cases get 310.
    // The same value goes into both UNB and BGM.
    const QString application =
        m_isLabelRelation && IsBlank(header.Get(offer_header_f::kBuyersGroup)) ? u"9"_s : u"310"_s;
    // Read once, so that the times in UNB and in the message's own DTM cannot differ by a minute.
    const QDateTime now = EdiNow();
    TEdiSegment &s = m_segment->segment;

    // Removes elements that a message broken off by an exception may have left in the shared
    // segment.
    s.Clear();
    s.SetElement(0, u"UNB"_s);
    s.SetComponent(1, 0, QString::fromLatin1(kEdifactSyntaxIdentifier));
    s.SetComponent(1, 1, u"2"_s);
    s.SetComponent(2, 0, Gln13(m_companyGln));
    s.SetComponent(2, 1, u"14"_s);
    s.SetComponent(3, 0, Gln13(m_relationGln));
    s.SetComponent(3, 1, u"14"_s);
    s.SetComponent(4, 0, now.toString(u"yyMMdd"_s));
    s.SetComponent(4, 1, now.toString(u"HHmm"_s));
    s.SetElement(5, m_reference);
    s.SetElement(7, application);
    // Element 9 is the test indicator; outside test mode it stays empty, which marks a live
    // interchange.
    if (IsEdiTestMode(m_owner, m_tables.GetTable(TableIdINSTEL), 4))
        s.SetElement(9, u"1"_s);
    WriteCountedSegment();

    s.SetElement(0, u"UNH"_s);
    s.SetElement(1, m_reference);
    s.SetComponent(2, 0, u"QUOTES"_s);
    s.SetComponent(2, 1, u"D"_s);
    s.SetComponent(2, 2, u"02A"_s);
    s.SetComponent(2, 3, u"UN"_s);
    s.SetComponent(2, 4, m_df0132 ? u"DF0132"_s : u"DF0131"_s);
    WriteCountedSegment();

    s.SetElement(0, u"BGM"_s);
    s.SetComponent(1, 0, application);
    s.SetComponent(1, 1, u"42"_s);
    s.SetComponent(1, 2, u"6"_s);
    s.SetComponent(2, 0, NoLeadingBlanks(header.Get(offer_header_f::kCompany)) +
                             SpacesToLeadingZeros(header.Get(offer_header_f::kNumber)));
    // The raised count travels beside the offer number, so sending an offer again keeps its number
    // but shows a higher count.
    s.SetComponent(2, 1, NoLeadingBlanks(header.Get(offer_header_f::kSendCount)));
    WriteCountedSegment();

    s.SetElement(0, u"DTM"_s);
    s.SetComponent(1, 0, u"137"_s);
    s.SetComponent(1, 1, now.toString(u"yyyyMMddHHmm"_s));
    s.SetComponent(1, 2, u"203"_s);
    WriteCountedSegment();
    Step();
}

// A code of 0 or from 9999999 up is not usable and is replaced: 1702 if field 4 of the product is
// "S", otherwise 9698. A usable code is returned as a plain number, so "00123" gives "123" and a
// caller that needs a fixed width pads it itself.
QString TEdiFEAnbd31::VbnCodeOf(const QString &product)
{
    TDbfTb *products = m_tables.GetTable(TableIdPROD);
    const double code = TextToFloat(GetProductVbnCode(products, product));
    if (code == 0 || code >= 9999999)
        return GetProductField4(products, product).trimmed() == QLatin1String("S") ? u"1702"_s : u"9698"_s;
    return Whole(code);
}

// Writes the segment group of one offer line, in message order. The result depends on the
// packaging groups alone; the segments after them are still written when packaging fails, and
// Build then drops the message.
bool TEdiFEAnbd31::WriteLine(const TStrList &header, const TStrList &line)
{
    using namespace offer_line_f;
    TDbfTb *products = m_tables.GetTable(TableIdPROD);
    TDbfTb *companies = m_tables.GetTable(TableIdBEDRF);
    const QString product = line.Get(kProduct);
    const QString productNumber = product.trimmed();
    const bool buyersGroup = !IsBlank(header.Get(offer_header_f::kBuyersGroup));

    if (m_df0132 && m_isLabelRelation) {
        // The photo goes to the image bank; the message does not wait for it.
        try {
            TGlnSources sources;
            sources.companyGln = m_companyGln;
            QString gln;
            QString photoId;
            const QString photo = line.Get(kPhotoId).trimmed();
            ComposeGlnNumber(sources, QString(), photo, QString(), 10, gln, photoId);
            QString auctionCode;
            QString location;
            TDbfTb *centres = m_tables.GetTable(TableIdLOCATIE);
            // Without a photo id, or without an auction centre for the label relation's link code,
            // the upload is skipped silently. An exception is swallowed as well, so a photo
            // problem does not hold back the line.
            if (!photoId.trimmed().isEmpty() && centres &&
                FindAuctionCentreByLinkCode(centres, m_labelRelation, auctionCode, location)) {
                SendPhotoToImageServer(companies->FieldWidth(kPhotoNumberWidthField), gln, photoId,
                                       int(RoundToInteger(TextToFloat(photo))), u"000000"_s,
                                       NoLeadingBlanks(VbnCodeOf(product)), auctionCode, location,
                                       header.Get(offer_header_f::kCompany));
            }
        } catch (const std::exception &) {
        }
    }

    const QString vbn = VbnCodeOf(product);
    ++m_lineCounter;
    const QString unit = MessageUnit(line.Get(kUnit));
    TEdiSegment &s = m_segment->segment;

    s.SetElement(0, u"LIN"_s);
    s.SetElement(1, QString::number(m_lineCounter));
    s.SetElement(2, line.Get(kPendingAction).trimmed());
    s.SetComponent(3, 0, vbn);
    s.SetComponent(3, 1, u"CC"_s);
    s.SetComponent(3, 2, u"57"_s);
    s.SetComponent(3, 3, u"VBN"_s);
    WriteCountedSegment();

    s.SetElement(0, u"PIA"_s);
    s.SetElement(1, u"5"_s);
    s.SetComponent(2, 0, GetProductField126(products, product).trimmed());
    s.SetComponent(2, 1, u"SA"_s);
    s.SetComponent(2, 2, u"57"_s);
    s.SetComponent(2, 3, u"91"_s);
    if (m_df0132 && !IsBlank(line.Get(kSecondItemNumber))) {
        s.SetComponent(3, 0, NoLeadingBlanks(line.Get(kSecondItemNumber)).trimmed());
        s.SetComponent(3, 1, u"CC"_s);
        s.SetComponent(3, 2, u"57"_s);
        s.SetComponent(3, 3, u"9"_s);
    }
    WriteCountedSegment();

    if (IsCultivarExportEnabled(companies, m_company)) {
        s.SetElement(0, u"IMD"_s);
        s.SetComponent(3, 0, productNumber);
        s.SetComponent(3, 1, u"161"_s);
        s.SetComponent(3, 2, u"86"_s);
        // Put in upper case before filtering, because the UNOA character set has no lower-case
        // letters.
        s.SetComponent(3, 3, FilterUnoaText(line.Get(kDescription).trimmed().toUpper()));
        WriteCountedSegment();
    }

    auto quantity = [&](const char *qualifier, const QString &value) {
        s.SetElement(0, u"QTY"_s);
        s.SetComponent(1, 0, QString::fromLatin1(qualifier));
        s.SetComponent(1, 1, NoLeadingBlanks(value).trimmed());
        s.SetComponent(1, 2, unit);
        WriteCountedSegment();
    };
    // The main quantity is sent in every case, the two further ones only when they are filled in.
    // The stored text is passed on without rounding.
    quantity("998", line.Get(kQuantity));
    if (!IsBlank(line.Get(kFurtherQuantity1)))
        quantity("371", line.Get(kFurtherQuantity1));
    if (!IsBlank(line.Get(kFurtherQuantity2)))
        quantity("449", line.Get(kFurtherQuantity2));

    QString start = header.Get(offer_header_f::kValidFromYmd).trimmed();
    QString end = header.Get(offer_header_f::kValidUntilYmd).trimmed();
    // The line's own period replaces that of the offer only if both ends are filled in. A single
    // date is ignored, so the two periods are never mixed.
    if (!IsBlank(line.Get(kValidFrom)) && !IsBlank(line.Get(kValidUntil))) {
        start = DateTextToYmd(line.Get(kValidFrom).trimmed());
        end = DateTextToYmd(line.Get(kValidUntil).trimmed());
    }
    auto date = [&](const char *qualifier, const QString &value) {
        s.SetElement(0, u"DTM"_s);
        s.SetComponent(1, 0, QString::fromLatin1(qualifier));
        s.SetComponent(1, 1, value);
        s.SetComponent(1, 2, u"203"_s);
        WriteCountedSegment();
    };
    date("137", EdiNow().toString(u"yyyyMMddHHmm"_s));
    // The last day counts in full, up to 23:59, and the first from 00:00. The four digits also
    // complete the date to the twelve positions that format 203 stands for.
    date("36", end + u"2359"_s);
    date("7", start + u"0000"_s);

    if (!IsBlank(line.Get(kRemark))) {
        s.SetElement(0, u"FTX"_s);
        s.SetElement(1, u"ACB"_s);
        s.SetElement(4, FilterUnoaText(line.Get(kRemark).trimmed().toUpper()));
        WriteCountedSegment();
    }

    // The line's characteristics.
    TDbfTb &sorts = *m_tables.GetTable(TableIdAANBRS);
    sorts.SetIndexNr(1);
    const QString offerKey = line.Get(kOfferKey);
    const QString lineNumber = line.Get(kLineNumber);
    sorts.FindKeyFields(std::array<QString, 2>{offerKey, lineNumber}, TKeyFields{2, 1, 2});
    // Collected first and written afterwards, so the loop over the table is finished before
    // segments are built and the progress callback runs.
    std::vector<std::pair<QString, QString>> characteristics;
    for (; !sorts.Eof() && sorts.GetFieldPadded(1) == offerKey && sorts.GetFieldPadded(2) == lineNumber; sorts.Next())
        characteristics.emplace_back(sorts.GetFieldPadded(3), sorts.GetFieldPadded(4));
    for (const auto &[code, value] : characteristics) {
        WriteSortCharacteristic(code, value);
        Step();
    }

    s.SetElement(0, u"PRI"_s);
    s.SetComponent(1, 0, u"INV"_s);
    // Converted to the offer currency and sent with three decimals: 0.255 at factor 0.8 becomes
    // 0.204.
    s.SetComponent(1, 1, Decimals(TextToFloat(line.Get(kPrice)) * m_priceFactor, 3));
    s.SetComponent(1, 2, QString());
    s.SetComponent(1, 3, m_priceCondition);
    s.SetComponent(1, 4, u"1"_s);
    s.SetComponent(1, 5, u"1"_s);
    WriteCountedSegment();
    s.SetElement(0, u"RNG"_s);
    s.SetElement(1, u"4"_s);
    s.SetComponent(2, 0, unit);
    s.SetComponent(2, 1, Whole(TextToFloat(line.Get(kMinimumQuantity))));
    WriteCountedSegment();
    s.SetElement(0, u"CUX"_s);
    s.SetComponent(1, 0, u"6"_s);
    s.SetComponent(1, 1, m_offerCurrency);
    WriteCountedSegment();

    // The price bands that are filled in, at most 99.
    TDbfTb &prices = *m_tables.GetTable(TableIdAANBRPR);
    prices.SetIndexNr(1);
    // The price table has offer key and line number joined in one field, unlike the
    // characteristics table, which is searched on two.
    const QString lineKey = offerKey + lineNumber;
    prices.FindKeyFields(std::array<QString, 1>{lineKey}, TKeyFields{1, 1});
    std::vector<TStrList> bands;
    for (; !prices.Eof() && prices.GetFieldPadded(offer_price_f::kLineKey) == lineKey; prices.Next()) {
        TStrList band;
        prices.ReadRecordToList(band, prices.FieldCount());
        bool filled = true;
        // A band counts only if all four fields are filled; a half-filled one is skipped and does
        // not use up a place of the 99.
        for (const int field : {3, 4, 5, 6})
            filled = filled && !IsBlank(band.Get(field));
        if (filled && int(bands.size()) < kMaximumBands)
            bands.push_back(band);
    }
    for (const TStrList &band : bands) {
        WritePriceBand(band);
        Step();
    }

    // The packaging groups: the line's own, then two load variants of every
    // product load. A load variant carries the line's stems per bunch: a
    // line per bunch whose product has loads must be sendable.
    m_groups.clear();
    // Message and group set belong to one line: equal packaging on the next offer line must be
    // written again, and an old warning must not appear there.
    m_packagingMessage.clear();
    const double stems = TextToFloat(line.Get(kStemsPerBunch));
    // The line's own group goes first. A load variant with the same figures is then recognised as
    // a duplicate, and the group keeps the mark of the line's own packaging.
    bool packed = WritePackaging(productNumber, line.Get(kPackaging), line.Get(kCartType), line.Get(kUnit),
                                 TextToFloat(line.Get(kUnitsPerPackage)), TextToFloat(line.Get(kPackagesPerLayer)),
                                 TextToFloat(line.Get(kLayersPerCart)), stems, true);
    // Loads are only looked at when the line's own group was good. The first bad variant ends both
    // loops and makes the line fail.
    if (packed) {
        TDbfTb *loads = m_tables.GetTable(TableIdPRODBEL);
        QStringList keys;
        ListProductLoadKeys(loads, product, &keys);
        for (const QString &key : keys) {
            QString packaging;
            QString firstSort;
            QString secondSort;
            if (!SplitProductLoadKey(loads, key, packaging, firstSort, secondSort))
                continue;
            for (const QString &variant : {u"001"_s, u"002"_s}) {
                // Each variant starts again from the packaging of the load, so a change made for
                // the first variant does not carry over to the second.
                QString found = packaging;
                TProductLoadFigures figures;
                TProductLoadResult result;
                if (!ComputeProductLoad(loads, product, firstSort, secondSort, variant, 0, found, figures, result))
                    continue;
                // Blank figures mean the variant is passed over. A figure that is filled in but
                // rounds to 0 is not passed over: WritePackaging rejects it and the whole message
                // is stopped.
                if (IsBlank(found) || IsBlank(figures.piecesPerPackage) || IsBlank(figures.packagesPerLayer) ||
                    IsBlank(figures.layersPerCart))
                    continue;
                // The variant doubles as the cart type, so "001" and "002" appear in the message
                // as carts 1 and 2.
                packed = WritePackaging(productNumber, found, variant, line.Get(kUnit),
                                        TextToFloat(figures.piecesPerPackage), TextToFloat(figures.packagesPerLayer),
                                        TextToFloat(figures.layersPerCart), stems, false);
                if (!packed)
                    break;
            }
            if (!packed)
                break;
        }
    }

    s.SetElement(0, u"NAD"_s);
    s.SetElement(1, u"SE"_s);
    s.SetComponent(2, 0, Gln13(m_companyGln));
    s.SetComponent(2, 1, u"160"_s);
    s.SetComponent(2, 2, u"9"_s);
    WriteCountedSegment();
    if (m_df0132 && !IsBlank(line.Get(kPhotoId))) {
        s.SetElement(0, u"RFF"_s);
        s.SetComponent(1, 0, u"IRN"_s);
        // The photo reference is the company GLN followed by the photo id in 13 positions: id 4711
        // becomes nine zeros and 4711.
        s.SetComponent(1, 1, m_companyGln + PadLeft(NoLeadingBlanks(line.Get(kPhotoId)).trimmed(), 13, QLatin1Char('0')));
        s.SetComponent(1, 2, QString());
        s.SetComponent(1, 3, u"1"_s);
        WriteCountedSegment();
    }
    s.SetElement(0, u"RFF"_s);
    s.SetComponent(1, 0, u"AAG"_s);
    s.SetComponent(1, 1, OfferReference(header.Get(offer_header_f::kCompany), header.Get(offer_header_f::kNumber), lineNumber));
    WriteCountedSegment();
    QString channel = line.Get(kTradeChannel).trimmed();
    // A channel on the line takes precedence; otherwise an offer to a buyers group gets D and any
    // other offer gets C.
    if (channel.isEmpty())
        channel = buyersGroup ? u"D"_s : u"C"_s;
    s.SetElement(0, u"RFF"_s);
    s.SetComponent(1, 0, u"ACD"_s);
    s.SetComponent(1, 1, channel);
    WriteCountedSegment();
    s.SetElement(0, u"NAD"_s);
    // Three cases: label relation with a buyers group sends DS with the group's code, label
    // relation without one sends GX with the relation's GLN, and any other relation sends BY with
    // its GLN.
    if (buyersGroup && m_isLabelRelation) {
        s.SetElement(1, u"DS"_s);
        s.SetComponent(2, 0, header.Get(offer_header_f::kBuyersGroup).trimmed());
        s.SetComponent(2, 1, u"160"_s);
        s.SetComponent(2, 2, u"89"_s);
    } else {
        s.SetElement(1, m_isLabelRelation ? u"GX"_s : u"BY"_s);
        s.SetComponent(2, 0, Gln13(m_relationGln));
        s.SetComponent(2, 1, u"160"_s);
        s.SetComponent(2, 2, u"9"_s);
    }
    WriteCountedSegment();
    auto auction = [&](const QString &gln) {
        s.SetElement(0, u"NAD"_s);
        s.SetElement(1, u"FI"_s);
        s.SetComponent(2, 0, Gln13(gln));
        s.SetComponent(2, 1, u"160"_s);
        s.SetComponent(2, 2, u"9"_s);
        WriteCountedSegment();
    };
    // The two auction flags only count for an offer to a buyers group, and both auctions can be
    // named on the same line.
    if (buyersGroup && IsJ(line.Get(kViaNaaldwijk)))
        auction(m_naaldwijkGln);
    if (buyersGroup && IsJ(line.Get(kViaAalsmeer)))
        auction(m_aalsmeerGln);

    // Shown once per line, after all groups. Each problem overwrites the text of the one before,
    // so the user sees the last one found.
    if (!m_packagingMessage.isEmpty())
        Warning(m_packagingMessage);
    return packed;
}

// Writes a characteristic as a CCI segment with the code, directly followed by a CAV with its
// value. Offer lines and composition lines share it, so both format values alike.
void TEdiFEAnbd31::WriteSortCharacteristic(const QString &code, const QString &value)
{
    TEdiSegment &s = m_segment->segment;
    s.SetElement(0, u"CCI"_s);
    s.SetComponent(3, 0, code.trimmed());
    s.SetComponent(3, 1, u"161"_s);
    s.SetComponent(3, 2, u"VBN"_s);
    WriteCountedSegment();
    // The stored value without the blanks around it: "60" is "060".
    QString text = TrimRightSpaces(NoLeadingBlanks(value));
    // Numeric values are brought to exactly three positions: "5" becomes "005" and "1234" is cut
    // to "123". Other text is sent at its full length.
    if (StartsLikeNumber(text))
        text = text.size() < 3 ? PadLeft(text, 3, QLatin1Char('0')) : text.left(3);
    s.SetElement(0, u"CAV"_s);
    s.SetComponent(1, 0, text);
    s.SetComponent(1, 1, u"161"_s);
    s.SetComponent(1, 2, u"VBN"_s);
    WriteCountedSegment();
}

// Writes one band as PRI, RNG and CUX. The price uses the same conversion factor as the line price
// but has two decimals instead of three.
void TEdiFEAnbd31::WritePriceBand(const TStrList &band)
{
    TEdiSegment &s = m_segment->segment;
    const QString condition = NoLeadingZeros(band.Get(offer_price_f::kCondition));
    s.SetElement(0, u"PRI"_s);
    // A retail price is told apart by its qualifier: condition RTP goes out as AAE, every other
    // condition as INV.
    s.SetComponent(1, 0, condition.toUpper() == QLatin1String("RTP") ? u"AAE"_s : u"INV"_s);
    s.SetComponent(1, 1, Decimals(TextToFloat(band.Get(offer_price_f::kPrice)) * m_priceFactor, 2));
    s.SetComponent(1, 2, QString());
    s.SetComponent(1, 3, condition);
    s.SetComponent(1, 4, u"1"_s);
    s.SetComponent(1, 5, u"1"_s);
    WriteCountedSegment();
    s.SetElement(0, u"RNG"_s);
    s.SetElement(1, u"4"_s);
    s.SetComponent(2, 0, NoLeadingZeros(band.Get(offer_price_f::kUnit)));
    s.SetComponent(2, 1, NoLeadingBlanks(band.Get(offer_price_f::kMinimumQuantity)).trimmed());
    WriteCountedSegment();
    s.SetElement(0, u"CUX"_s);
    s.SetComponent(1, 0, u"6"_s);
    s.SetComponent(1, 1, m_offerCurrency);
    WriteCountedSegment();
}

// Writes one group: a PAC for the package with its contents, then a PAC for the cart with its
// contents and layers. A figure of 0 makes the result false and leaves out that MEA, but the
// remaining segments are still written. A group already written for this line counts as success.
bool TEdiFEAnbd31::WritePackaging(const QString &product, const QString &packaging, const QString &cartType,
                                  const QString &unitCode, double unitsPerPackage, double packagesPerLayer,
                                  double layersPerCart, double stemsPerBunch, bool ownGroup)
{
    const QString code = NoLeadingBlanks(packaging).trimmed();
    const QString cart = NoLeadingZeros(cartType);
    const QString unit = NoLeadingZeros(unitCode);
    const double u = double(RoundToInteger(unitsPerPackage));
    const double a = double(RoundToInteger(packagesPerLayer));
    const double b = double(RoundToInteger(layersPerCart));
    const double stems = double(RoundToInteger(stemsPerBunch));
    // Figures are rounded before they enter the key, so 10.2 and 10.4 units make the same group,
    // just as they would read the same in the message. The padding keeps neighbouring figures
    // apart, so 1 and 12 do not look like 11 and 2.
    const QString key = PadLeft(code, 4, QLatin1Char(' ')) + PadLeft(cart, 3, QLatin1Char(' ')) +
                        PadLeft(unit, 3, QLatin1Char(' ')) + FormatFixed(u, 8, 0) + FormatFixed(a, 8, 0) +
                        FormatFixed(b, 8, 0) + FormatFixed(stems, 8, 0);
    if (m_groups.count(key) != 0)
        return true;
    m_groups.insert(key);
    TEdiSegment &s = m_segment->segment;
    // Tells the line's own packaging from that of a product load; only the DF0132 version sends
    // it.
    const QString mark = ownGroup ? u"MB"_s : u"BM"_s;
    bool ok = true;
    auto measure = [&](const QString &kind, double value) {
        s.SetElement(0, u"MEA"_s);
        s.SetElement(1, u"AAE"_s);
        s.SetComponent(3, 0, kind);
        s.SetComponent(3, 1, Whole(value));
        WriteCountedSegment();
    };

    s.SetElement(0, u"PAC"_s);
    s.SetElement(2, u"2"_s);
    s.SetComponent(3, 0, code);
    s.SetComponent(3, 1, u"67"_s);
    s.SetComponent(3, 2, u"VBN"_s);
    if (m_df0132)
        s.SetComponent(3, 3, mark);
    WriteCountedSegment();
    // Unit 2 is counted in bunches, so the stems in a package are sent as well. With 10 bunches of
    // 5 stems, the first MEA has kind 1 and value 50, the second kind 2 and value 10.
    const bool bunches = unit == QLatin1String("2");
    if (bunches) {
        const double stemsPerPackage = u * stems;
        if (stemsPerPackage == 0) {
            m_packagingMessage = u"In de aanbiedingsregel met product"_s + product + u" is Eh/Fu * St/Bos = 0"_s;
            ok = false;
        } else {
            measure(u"1"_s, stemsPerPackage);
        }
    }
    if (u == 0) {
        m_packagingMessage = u"Bij een prod. belading van product "_s + product + u" is At/Fu = 0"_s;
        ok = false;
    } else {
        measure(unit, u);
    }
    s.SetElement(0, u"PAC"_s);
    s.SetElement(2, u"3"_s);
    s.SetComponent(3, 0, cart);
    s.SetComponent(3, 1, u"146"_s);
    s.SetComponent(3, 2, u"EF"_s);
    if (m_df0132)
        s.SetComponent(3, 3, mark);
    WriteCountedSegment();
    // Pieces on a full cart. With 80 units per package, 4 packages per layer and 5 layers this is
    // 1600; if the units are bunches of 10 stems it is 16000.
    const double pieces = b * a * u * (bunches ? stems : 1);
    if (pieces == 0) {
        m_packagingMessage = u"Bij een prod. belading van product "_s + product + u" is At/Fu * Fu/Lg * Lg/Kar = 0"_s;
        ok = false;
    } else {
        measure(u"1"_s, pieces);
    }
    // Zero layers also made the number of pieces zero, so this more precise text replaces the one
    // just set.
    if (b == 0) {
        m_packagingMessage = u"Bij een prod. belading van product "_s + product + u" is Lg/Kar = 0"_s;
        ok = false;
    } else {
        measure(u"4"_s, b);
    }
    Step();
    return ok;
}

// Adds a LIN group for each component of a composed product, linked to the offer line through the
// parent number. A product without records in the composition table adds nothing.
void TEdiFEAnbd31::WriteCompositionLines(const TStrList &header, const TStrList &line, const QString &action, int parent)
{
    TDbfTb &compositions = *m_tables.GetTable(TableIdPRDSS);
    TDbfTb *products = m_tables.GetTable(TableIdPROD);
    TDbfTb *companies = m_tables.GetTable(TableIdBEDRF);
    const QString product = line.Get(offer_line_f::kProduct);
    compositions.SetIndexNr(1);
    compositions.FindKeyFields(std::array<QString, 1>{product}, TKeyFields{1, 1});
    std::vector<TStrList> parts;
    for (; !compositions.Eof() && compositions.GetFieldPadded(1) == product; compositions.Next()) {
        TStrList part;
        compositions.ReadRecordToList(part, compositions.FieldCount());
        parts.push_back(part);
    }
    const QString reference =
        OfferReference(header.Get(offer_header_f::kCompany), header.Get(offer_header_f::kNumber), line.Get(offer_line_f::kLineNumber));
    TEdiSegment &s = m_segment->segment;
    for (const TStrList &part : parts) {
        const QString component = part.Get(2);
        // Padded to five positions here, while the offer line itself sends the code without
        // leading zeros: 123 becomes 00123.
        const QString vbn = PadLeft(VbnCodeOf(component), 5, QLatin1Char('0'));
        const double price = TextToFloat(part.Get(6));
        // A component is priced unless field 7 is "O" or its price is 0. The same flag picks the
        // code in LIN and decides whether a price group follows, so the two cannot contradict each
        // other.
        const bool priced = !(part.Get(7).trimmed() == QLatin1String("O") || price == 0);
        ++m_lineCounter;
        s.SetElement(0, u"LIN"_s);
        s.SetElement(1, QString::number(m_lineCounter));
        s.SetElement(2, action);
        s.SetComponent(3, 0, vbn);
        s.SetComponent(3, 1, u"CC"_s);
        s.SetComponent(3, 2, u"57"_s);
        s.SetComponent(3, 3, u"VBN"_s);
        s.SetComponent(4, 0, priced ? u"2"_s : u"1"_s);
        s.SetComponent(4, 1, QString::number(parent));
        WriteCountedSegment();
        s.SetElement(0, u"PIA"_s);
        s.SetElement(1, u"5"_s);
        s.SetComponent(2, 0, GetProductField126(products, component).trimmed());
        s.SetComponent(2, 1, u"SA"_s);
        s.SetComponent(2, 2, u"57"_s);
        s.SetComponent(2, 3, u"91"_s);
        WriteCountedSegment();
        if (!IsBlank(part.Get(3)) && IsCultivarExportEnabled(companies, m_company)) {
            s.SetElement(0, u"IMD"_s);
            s.SetComponent(3, 0, vbn);
            s.SetComponent(3, 1, u"161"_s);
            s.SetComponent(3, 2, u"86"_s);
            s.SetComponent(3, 3, FilterUnoaText(part.Get(3).trimmed().toUpper()));
            WriteCountedSegment();
        }
        s.SetElement(0, u"QTY"_s);
        s.SetComponent(1, 0, u"11"_s);
        s.SetComponent(1, 1, Whole(TextToFloat(part.Get(4))));
        s.SetComponent(1, 2, u"1"_s);
        WriteCountedSegment();
        QStringList codes;
        QStringList values;
        ReadProductSortCodeLists(products, component, codes, values, true);
        for (qsizetype i = 0; i < codes.size(); ++i) {
            // If the list of values is shorter than the list of codes, value(i) yields an empty
            // text and the code is skipped.
            if (!IsBlank(codes[i]) && !IsBlank(values.value(i)))
                WriteSortCharacteristic(codes[i], values.value(i));
        }
        // A component has no minimum quantity of its own, so its price is sent as valid from 1
        // piece.
        if (priced) {
            s.SetElement(0, u"PRI"_s);
            s.SetComponent(1, 0, u"INV"_s);
            s.SetComponent(1, 1, Decimals(price * m_priceFactor, 3));
            s.SetComponent(1, 2, QString());
            s.SetComponent(1, 3, m_priceCondition);
            s.SetComponent(1, 4, u"1"_s);
            s.SetComponent(1, 5, u"1"_s);
            WriteCountedSegment();
            s.SetElement(0, u"RNG"_s);
            s.SetElement(1, u"4"_s);
            s.SetComponent(2, 0, u"1"_s);
            s.SetComponent(2, 1, u"1"_s);
            WriteCountedSegment();
            s.SetElement(0, u"CUX"_s);
            s.SetComponent(1, 0, u"6"_s);
            s.SetComponent(1, 1, m_offerCurrency);
            WriteCountedSegment();
        }
        // Repeats the reference of the offer line, with the line number as a separate component,
        // so that a component can be traced back to its line.
        s.SetElement(0, u"RFF"_s);
        s.SetComponent(1, 0, u"AAG"_s);
        s.SetComponent(1, 1, reference);
        s.SetComponent(1, 2, NoLeadingBlanks(line.Get(offer_line_f::kLineNumber)).trimmed());
        WriteCountedSegment();
        Step();
    }
}

// Closes the message and the interchange. It has to run after the last line, because the count it
// sends is taken from the segments written so far.
void TEdiFEAnbd31::WriteTrailer()
{
    TEdiSegment &s = m_segment->segment;
    s.SetElement(0, u"UNS"_s);
    s.SetElement(1, u"S"_s);
    WriteCountedSegment();
    // From UNH through UNT: the UNB counted so far stands in for the UNT.
    s.SetElement(0, u"UNT"_s);
    // Read before UNT itself is counted. With 10 segments from UNH through UNS the counter stands
    // at 11 because of UNB, which is exactly the number including UNT.
    s.SetElement(1, QString::number(m_segmentCount));
    s.SetElement(2, m_reference);
    WriteCountedSegment();
    s.SetElement(0, u"UNZ"_s);
    // The interchange holds a single message.
    s.SetElement(1, u"1"_s);
    s.SetElement(2, m_reference);
    WriteCountedSegment();
    Step();
}

// Checks the send folder, chooses the writer and runs it for one offer. A missing folder is only
// logged, while a failed preparation is shown to the user with the possible causes. True means
// that the file has been placed.
bool SendFlorEcomOffer(QObject *owner, const QString &company, const QString &offerNumber, const QString &relation)
{
    TProgressScope busy(u"Aanmaken FlorEcom Aanbieding EDI-berichten"_s);
    TDbList tables;
    if (!OpenDbfTbls(owner, {TTableSpec(TableIdBEDRF), TTableSpec(TableIdINSTEL)}, false, tables))
        return false;
    const QString sendFolder = GetCompanyEdiSendDir(tables.GetTable(TableIdBEDRF), company);
    if (sendFolder.trimmed().isEmpty() || !QFileInfo(sendFolder).isDir()) {
        if (TheMessageLogger)
            TheMessageLogger->AddMessage(u"Geen of ongeldige edi-verzendmap ingesteld in de bedrijfsgegevens"_s);
        return false;
    }
    std::unique_ptr<TEdiFEAnbd> writer = CreateQuotesWriter(GetQuotesMessageVersion(tables.GetTable(TableIdINSTEL)));
    // Folder and version have been read by now, and the writer opens its own set, which includes
    // these same two tables.
    tables.CloseAll();
    qint64 position = 0;
    // Holds references to local variables, so the callback is valid only during this function; the
    // writer that keeps it ends here too.
    auto step = [&busy, &position] { busy.Step(++position, 0); };
    if (!writer->Prepare(owner, step, relation, company, sendFolder)) {
        const QString c = NoLeadingBlanks(company);
        const QString r = NoLeadingBlanks(relation);
        // The writer only reports that it failed, not why, so every condition it checks on company
        // and relation is listed for the user to go through.
        ShowGlyphMessage(3, QString::fromUtf8(kPrepareFailed).arg(r),
                         QStringList{u"1. Geen EAN-nummer bij Bedrijf "_s + c + u" ingesteld."_s,
                                     u"2. Geen EAN-nummer bij Relatie "_s + r + u" ingesteld."_s,
                                     u"3. EAN-nummer FloraHolland Naaldwijk en/of VBA Aalsmeer onbekend. Zie stambestand "
                                     "Vaste Locaties."_s,
                                     u"4. Geen FlorEcom e-mail adres bij Relatie "_s + r + u" ingesteld."_s,
                                     u"5. Geen Standaard Prijsconditie bij Bedrijf "_s + c + u" ingesteld."_s,
                                     u"6. Geen Standaard Handelsvaluta bij Bedrijf "_s + c + u" ingesteld."_s,
                                     u"7. Standaard Prijsconditie bij Bedrijf "_s + c + u" mag geen Retail Prijs zijn."_s},
                         0);
        return false;
    }
    // The empty name makes Build derive one from the relation and its next file number.
    return writer->CreateMessage(QString(), offerNumber);
}
