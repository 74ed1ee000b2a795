/*
 * Answers received FlorEcom orders with EDIFACT ORDRSP messages, one outbox file per order. The
 * pass step collects the orders of the current company and hands them one by one to a single
 * writer, which has to be prepared first because that opens the tables its methods share. A
 * message grows in memory as header, lines and trailer; the file is written when it is complete,
 * and the order is marked after that. Orders of the line-level form carry dates, parties and
 * references in their lines, the others mostly in the header. Webshop orders go to a hook instead.
 */
#include "florecom/order_response.h"

#include "core/app_functions.h"
#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/invisible_busy_task.h"
#include "core/message_logger.h"
#include "core/settings_file.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "edi/code_page.h"
#include "edi/cycle/cycle_support.h"
#include "edi/edi_segment.h"
#include "edi/edifact_charset.h"
#include "edi/florecom_order_queries.h"
#include "edi/message_processor.h"
#include "edi/outbox_file.h"
#include "masters/company.h"
#include "masters/relation.h"
#include "masters/system_settings.h"
#include "platform/os/paths.h"
#include "products/product.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

#include <cmath>
#include <exception>

using namespace Qt::StringLiterals;
using table_use::TrimBoth;

namespace {

// Line status letter to the action code of LIN.
QString ActionCode(const QString &status)
{
    // Case and surrounding spaces do not matter: "g " gives "5". Any other letter, or a blank
    // status, gives an empty text, and the LIN then goes out with an empty action code.
    const QString s = status.trimmed().toUpper();
    if (s == QLatin1String("G"))
        return u"5"_s;
    if (s == QLatin1String("V"))
        return u"6"_s;
    if (s == QLatin1String("A"))
        return u"7"_s;
    if (s == QLatin1String("B"))
        return u"24"_s;
    return QString();
}

// Codes are stored with leading zeros but sent without them: "005" goes out as "5".
QString WithoutLeadingZeros(const QString &text) { return TrimLeadingText(TrimBoth(text), u"0"_s); }

QString Whole(double value) { return QString::number(RoundToInteger(value)); }

QString Price(double value) { return FormatFixed(value, 0, 3).trimmed(); }

// "dd-mm-yy(yy)" and "hh:nn" as "yyyymmdd" followed by "hhnn".
QString DateAndTime(const QString &date, const QString &time)
{
    // A blank date adds nothing, so the result then holds the time alone. The time is cut by
    // position, characters 0-1 and 3-4, which drops the colon: "14-02-2025" with "09:30" gives
    // "202502140930".
    QString out = IsBlank(date) ? QString() : DateTextToYmd(date.trimmed());
    const QString t = TrimBoth(time);
    out += t.left(2) + t.mid(3, 2);
    return out;
}

// The components of one element as it was stored (its separators released
// with "?"); `limit` components at most.
QStringList StoredComponents(const QString &text, int limit)
{
    TEdiSegment segment;
    // The stored text has no segment tag, so its first element is element 0 here. Anything after
    // that element is dropped, and an empty text gives an empty list, which makes SetComponents
    // write nothing.
    segment.Parse(TrimRightSpaces(text));
    if (segment.ElementCount() == 0)
        return {};
    QStringList components = segment.ElementList(0);
    while (components.size() > limit)
        components.removeLast();
    return components;
}

// Into the message log and to the job. A message that is shown (levels 1, 3
// and 4) enters the message log on its way to the window; the others are
// written there here.
void LogAndReport(int level, const QString &text, TBusyWorkerLog *job)
{
    if ((level == 0 || level == 2) && TheMessageLogger)
        TheMessageLogger->AddMessage(text);
    ReportMessage(level, text, job);
}

} // namespace

// The segments of one message, composed in memory: each segment upper-cased
// on a line of its own, its values' separators released. Control characters
// of a value become spaces, so that no stored text can break a line.
class TEdiFEOrdres::TPayload {
public:
    // Clears what the preceding segment left behind; without it, elements that the new segment
    // does not set would still hold old values. Every segment therefore starts here, and Write
    // comes last.
    void Begin(const char *tag)
    {
        m_segment.Clear();
        m_segment.SetComponent(0, 0, QString::fromLatin1(tag));
    }
    // Elements count from 1, since element 0 is the tag. An element that is not set stays empty,
    // which is how callers skip positions, for instance setting 1 and then 4 of an FTX.
    void Set(int element, int component, const QString &value)
    {
        QString clean = value;
        for (QChar &c : clean) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                c = QLatin1Char(' ');
        }
        m_segment.SetComponent(element, component, clean);
    }
    void SetComponents(int element, const QStringList &components)
    {
        for (int j = 0; j < components.size(); ++j)
            Set(element, j, components[j]);
    }
    // The elements of a segment as it was stored, after the tag.
    void SetStoredElements(const QString &text)
    {
        // Stored texts start at the first element after the tag, so stored element i becomes
        // element i + 1. Begin must have set the tag before this. Parsing and setting again,
        // instead of copying the text, also sends the values through the control character filter
        // of Set.
        TEdiSegment stored;
        stored.Parse(text);
        for (int i = 0; i < stored.ElementCount(); ++i)
            SetComponents(i + 1, stored.ElementList(i));
    }
    void Write()
    {
        // The count goes up once per segment, and WriteTrailer relies on it for UNT. Bytes added
        // to m_bytes by another road would make that number wrong.
        m_bytes += UnoaSegmentLine(m_segment.ComposeSegment());
        ++m_count;
    }
    // Begin, set element 1 component by component, write.
    void Simple(const char *tag, const QStringList &element1)
    {
        Begin(tag);
        SetComponents(1, element1);
        Write();
    }
    int Count() const { return m_count; }
    const QByteArray &Bytes() const { return m_bytes; }

private:
    TEdiSegment m_segment;
    QByteArray m_bytes;
    int m_count = 0;
};

// One set of hooks for the whole program, made at the first call. A hook may be unset, so callers
// test it before they call it, as CreateFeOrderResponses does.
TFeOrderResponseHooks &FeOrderResponseHooks()
{
    static TFeOrderResponseHooks hooks;
    return hooks;
}

// Stricter than ValidEmailAddress alone: it also refuses spaces, control characters and the signs
// that separate or enclose addresses. What passes is one bare address, without a display name, a
// second address or a line break. FindResponseRecipient puts both the reply address and the
// relation's own address through it.
bool IsSafeResponseAddress(const QString &address)
{
    if (!ValidEmailAddress(address))
        return false;
    for (const QChar c : address) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F || QStringView(u"<>()[]{}\",;\\").contains(c))
            return false;
    }
    return true;
}

// Opens nothing yet; the table list stays empty until Prepare fills it.
TEdiFEOrdres::TEdiFEOrdres(QObject *owner)
    : m_owner(owner)
    , m_tables(std::make_unique<TDbList>())
{
}

TEdiFEOrdres::~TEdiFEOrdres() = default;

TDbfTb *TEdiFEOrdres::Table(int tableId) const { return m_tables->GetTable(tableId); }

// Without a job of its own, a message goes to the one given to Prepare.
void TEdiFEOrdres::Say(int level, const QString &text, TBusyWorkerLog *report)
{
    LogAndReport(level, text, report ? report : m_busy);
}

// Has to succeed before WriteOrderResponse is called, because Table() looks in the list that is
// filled here. The folder is tested first, so with a wrong folder no tables are opened. A false
// result means that either the folder or a table was not usable.
bool TEdiFEOrdres::Prepare(TBusyWorkerLog *busy, const QString &sendFolder)
{
    m_busy = busy;
    m_sendFolder = sendFolder;
    if (IsBlank(sendFolder) || !QFileInfo(plonix::os::ResolvePath(sendFolder)).isDir()) {
        Say(2, u"De bestandslocatie voor Orderresponse berichten is ongeldig."_s, busy);
        return false;
    }
    return OpenDbfTbls(m_owner,
        { TTableSpec(TableIdBEDRF), TTableSpec(TableIdRELATIE), TTableSpec(TableIdFEORD), TTableSpec(TableIdFEORDC),
            TTableSpec(TableIdFEORDR), TTableSpec(TableIdFEORDRC), TTableSpec(TableIdFEORDS), TTableSpec(TableIdFEORDL),
            TTableSpec(TableIdPROD) },
        false, *m_tables);
}

// Finds the relation by the sender's EAN and then chooses the address. The reply address of the
// order wins when the relation already has it; otherwise the relation's FlorEcom address is used,
// with a message when the two differ. `relation` is filled as soon as it is found, even when the
// result is false for want of an address; `recipient` is then empty.
bool TEdiFEOrdres::FindResponseRecipient(const QString &orderNumber, const QString &senderEan, QString &recipient,
    QString &relation, TBusyWorkerLog *report, const QString &emailList)
{
    recipient.clear();
    TDbfTb *relations = Table(TableIdRELATIE);
    relation = FindRelationByEan(relations, senderEan);
    if (IsBlank(relation)) {
        Say(1,
            u"Aanmaken Orderresponse - Voor Order: "_s + orderNumber + u" is geen Relatie Gevonden met EAN-code "_s
                + senderEan,
            report);
        return false;
    }
    const QString florecomAddress = TrimBoth(GetRelationFlorEcomId(relations, relation));
    // The addresses the grower keeps for this relation; the reply-to of a
    // mail is whatever its sender wrote, so it counts only when it is one of
    // them.
    QStringList known;
    // Both fields may hold several addresses separated by ";". They are compared in lower case, so
    // a reply address that differs only in capitals still counts as known.
    for (const QString &list : { florecomAddress, TrimBoth(GetRelationEmail(relations, relation)) }) {
        for (const QString &part : list.split(QLatin1Char(';'))) {
            if (IsSafeResponseAddress(part.trimmed()))
                known << part.trimmed().toLower();
        }
    }
    // Only the part before the first ";" is considered; further reply addresses are ignored.
    const QString candidate = emailList.section(QLatin1Char(';'), 0, 0).trimmed();
    if (!candidate.isEmpty() && IsSafeResponseAddress(candidate) && known.contains(candidate.toLower())) {
        recipient = candidate;
        return true;
    }
    if (IsSafeResponseAddress(florecomAddress)) {
        recipient = florecomAddress;
        if (!candidate.isEmpty() && candidate.compare(florecomAddress, Qt::CaseInsensitive) != 0) {
            // This text comes from the received mail, so it is cut to 80 characters and its
            // control characters become spaces before it enters a message.
            QString shown = candidate.left(80);
            for (QChar &c : shown) {
                if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                    c = QLatin1Char(' ');
            }
            Say(2,
                u"Aanmaken Orderresponse - Antwoordadres \""_s + shown + u"\" van Order: "_s + orderNumber
                    + u" is niet bekend bij Relatie "_s + TrimBoth(relation) + u"; de response gaat naar "_s
                    + florecomAddress,
                report);
        }
        return true;
    }
    Say(1,
        u"Aanmaken Orderresponse - Voor Order: "_s + orderNumber
            + u" is geen Geldig E-mail Adres Gevonden bij Relatie "_s + TrimBoth(relation),
        report);
    return false;
}

QString TEdiFEOrdres::FilterText(const QString &text) { return FilterUnoaText(text); }

// Writes the segments from UNB up to the first line. The line-level form stops after the message
// date, because its delivery date, currency, parties and references are written per line by
// WriteLine. The other form goes on with all of these for the order as a whole.
void TEdiFEOrdres::WriteHeader(TPayload &out, const QString &associationCode, const TFeOrderHeaderRecord &header,
    const QString &companyEan, const QString &responseNumber, const QString &responseVersion)
{
    const QDateTime now = EdiNow();
    const QString date = now.toString(u"yyyyMMdd"_s);
    const QString time = now.toString(u"HHmm"_s);
    const bool lineLevel = header.lineLevelForm;

    out.Begin("UNB");
    out.SetComponents(1, { QString::fromLatin1(kEdifactSyntaxIdentifier), u"2"_s });
    // EAN codes are sent in 13 digits: "12345" becomes "0000000012345".
    out.SetComponents(2, { PadLeft(TrimBoth(companyEan), 13, QLatin1Char('0')), u"14"_s });
    out.SetComponents(3, { PadLeft(TrimBoth(header.senderGln), 13, QLatin1Char('0')), u"14"_s });
    // UNB takes a date with a two-digit year, so the century is cut off: "20250214" becomes
    // "250214". The DTM further down uses the full date.
    out.SetComponents(4, { date.mid(2), time });
    // By now this is the new number that WriteOrderResponse took from the relation's counter, no
    // longer the reference of the received order.
    out.Set(5, 0, header.interchangeReference);
    out.Set(7, 0, u"231"_s);
    // An order marked as a test is answered as a test; for other orders the element is left out.
    if (header.testFlag.trimmed().toUpper() == QLatin1String("J"))
        out.Set(11, 0, u"1"_s);
    out.Write();

    out.Begin("UNH");
    out.Set(1, 0, header.interchangeReference);
    out.SetComponents(2, { u"ORDRSP"_s, u"D"_s, u"02A"_s, u"UN"_s, associationCode });
    out.Write();

    out.Begin("BGM");
    out.SetComponents(1, { u"231"_s, u"42"_s, u"6"_s });
    out.SetComponents(2, { responseNumber, responseVersion });
    out.Write();

    out.Simple("DTM", { u"137"_s, date + time, u"203"_s });
    if (lineLevel)
        return;

    out.Simple("DTM", { u"17"_s, DateAndTime(header.deliveryDate, header.deliveryTime), u"203"_s });
    if (!IsBlank(header.remark)) {
        out.Begin("FTX");
        out.Set(1, 0, u"ACB"_s);
        out.Set(4, 0, TrimBoth(header.remark).toUpper());
        out.Write();
    }
    out.Simple("RFF", { u"CO"_s, TrimBoth(header.orderNumber), QString(), TrimBoth(header.orderVersion) });
    // A repeated answer keeps its response number and raises the version, and this reference
    // points at the answer it replaces. Version "3" refers to version 2; a first answer has
    // nothing to refer to.
    if (responseVersion != QLatin1String("1")) {
        out.Simple("RFF", { u"POR"_s, responseNumber, QString(), QString::number(responseVersion.toInt() - 1) });
    }
    // Slot and qualifier share one index, so the order of OrderResponseQualifiers must match the
    // order of the parties in the record. Changing one without the other would send parties under
    // the wrong role.
    for (int slot = 0; slot < kFePartySlots; ++slot) {
        if (!IsBlank(header.parties[std::size_t(slot)].gln))
            WriteHeaderParty(
                out, QString::fromLatin1(OrderResponseQualifiers[slot]), header.parties[std::size_t(slot)]);
    }
    out.Simple("CUX", { u"7"_s, TrimBoth(header.currency) });
    if (!IsBlank(header.orderCode))
        out.Simple("PAT", { TrimBoth(header.orderCode) });
    if (!IsBlank(header.packageTypeCode)) {
        out.Begin("PAC");
        out.Set(1, 0, Whole(header.packageCount));
        out.Set(2, 0, u"3"_s);
        out.SetComponents(3, { TrimBoth(header.packageTypeCode), u"146"_s, u"EF"_s });
        out.Write();
    }
}

void TEdiFEOrdres::WriteHeaderParty(TPayload &out, const QString &qualifier, const TFeParty &party)
{
    WriteParty(out, qualifier, party, nullptr, false);
}

// Serves both forms. With `lineLevel` and a line, the references that belong to the party's role
// follow its NAD; at header level the document codes follow instead. Contacts are written in both
// cases. A party without a GLN writes nothing at all, so its contacts and references are dropped
// too.
void TEdiFEOrdres::WriteParty(
    TPayload &out, const QString &qualifier, const TFeParty &party, const TFeOrderLineRecord *line, bool lineLevel)
{
    if (IsBlank(party.gln))
        return;
    // The code of an "MA" party is sent as it was stored, without padding, and with "92" instead
    // of "9" behind it; the other parties get a 13-digit code.
    const bool endCustomer = qualifier == QLatin1String("MA");
    out.Begin("NAD");
    out.Set(1, 0, qualifier);
    out.SetComponents(2,
        { endCustomer ? TrimBoth(party.gln) : PadLeft(TrimBoth(party.gln), 13, QLatin1Char('0')), u"160"_s,
            endCustomer ? u"92"_s : u"9"_s });
    out.Write();

    if (lineLevel && line) {
        // Each reference is one value: whatever it holds stays inside its
        // component. The buyer's and the agent's order numbers were kept as
        // the element arrived, so they are split again at their own
        // separators only.
        auto reference = [&out](const char *code, const QString &value) {
            if (IsBlank(value))
                return;
            out.Simple("RFF", { QString::fromLatin1(code), TrimBoth(value) });
        };
        auto storedReference = [&out](const char *code, const QString &value) {
            if (IsBlank(value))
                return;
            out.Simple("RFF", QStringList { QString::fromLatin1(code) } + StoredComponents(TrimBoth(value), 99));
        };
        if (qualifier == QLatin1String("BY")) {
            storedReference("ON", line->buyerOrderNumber);
            reference("CT", line->contractNumber);
            reference("AAJ", line->buyerAajReference);
        } else if (qualifier == QLatin1String("SR")) {
            storedReference("ON", line->sellerAgentOrderNumber);
            reference("AAG", line->sellerAgentAagReference);
            reference("VN", line->sellerAgentVnReference);
            reference("AAJ", line->sellerAgentAajReference);
        } else if (qualifier == QLatin1String("SE")) {
            reference("VN", line->sellerVnReference);
            reference("AAG", line->sellerAagReference);
        } else if (qualifier == QLatin1String("GX")) {
            reference("AAG", line->offerReference);
        }
    }
    if (!lineLevel) {
        for (const QString &code : party.codes) {
            if (IsBlank(code))
                continue;
            out.Begin("DOC");
            out.Set(1, 0, TrimBoth(code));
            out.SetComponents(2, { QString(), u"1"_s });
            out.Write();
        }
    }
    // Holds references into `party` and copies nothing, so it must not outlive this loop.
    struct TContact {
        const QString &code, &name, &phone, &fax;
    };
    for (const TContact &contact :
        { TContact { party.contact1Code, party.contact1Name, party.contact1Phone, party.contact1Fax },
            TContact { party.contact2Code, party.contact2Name, party.contact2Phone, party.contact2Fax } }) {
        // A phone or fax number alone is not enough: the COM segments belong to the CTA before
        // them, and that one needs a code or a name.
        if (IsBlank(contact.code) && IsBlank(contact.name))
            continue;
        out.Begin("CTA");
        out.Set(1, 0, u"IC"_s);
        out.SetComponents(2, { TrimRightSpaces(contact.code), TrimRightSpaces(contact.name) });
        out.Write();
        if (!IsBlank(contact.phone))
            out.Simple("COM", { TrimBoth(contact.phone), u"TE"_s });
        if (!IsBlank(contact.fax))
            out.Simple("COM", { TrimBoth(contact.fax), u"FX"_s });
    }
}

// Writes one order line, from LIN to its conditions. The order of the segments carries meaning: a
// currency belongs to the price before it, and measures and markings belong to the PAC before
// them, so blocks cannot be moved freely.
void TEdiFEOrdres::WriteLine(TPayload &out, const TFeOrderHeaderRecord &header, const TFeOrderLineRecord &line)
{
    const bool lineLevel = header.lineLevelForm;
    const QString vbn = TrimBoth(line.vbnCode);

    out.Begin("LIN");
    out.Set(1, 0, Whole(line.lineNumber));
    out.Set(2, 0, ActionCode(line.status));
    out.SetComponents(3, { vbn, u"CC"_s, u"57"_s, u"VBN"_s });
    out.Write();

    const QString description = FilterText(TrimRightSpaces(line.description).toUpper());
    // Three cases. With an item identification and a description, PIA and an IMD under the
    // supplied product number are sent. Otherwise an IMD under the VBN code goes out only when the
    // description differs from that of our own product table. When they are equal apart from
    // capitals, such as "Rosa" and "ROSA", no IMD is written.
    if (!IsBlank(line.itemIdentifications[0]) && !IsBlank(line.description)) {
        out.Begin("PIA");
        out.Set(1, 0, u"5"_s);
        // The three identifications fill elements 2 to 4, with at most four components each. An
        // empty one leaves its element empty and does not shift the next.
        for (int i = 0; i < 3; ++i)
            out.SetComponents(2 + i, StoredComponents(line.itemIdentifications[std::size_t(i)], 4));
        out.Write();
        out.Begin("IMD");
        out.SetComponents(3, { TrimBoth(line.productNumber), u"161"_s, u"86"_s, description });
        out.Write();
    } else if (TrimRightSpaces(line.description).toUpper()
        != GetProductDescription(Table(TableIdPROD), vbn).toUpper()) {
        out.Begin("IMD");
        out.SetComponents(3, { vbn, u"161"_s, u"86"_s, description });
        out.Write();
    }

    out.Simple("QTY", { u"21"_s, Whole(line.responseQuantity), WithoutLeadingZeros(line.responseUnit) });
    if (lineLevel) {
        out.Simple("DTM", { u"17"_s, DateAndTime(line.deliveryDate, line.deliveryTime), u"203"_s });
        const QDateTime now = EdiNow();
        out.Simple("DTM", { u"137"_s, now.toString(u"yyyyMMddHHmm"_s), u"203"_s });
    }
    if (!IsBlank(line.documentCode)) {
        out.Begin("DOC");
        out.Set(1, 0, TrimBoth(line.documentCode));
        out.SetComponents(2, { QString(), u"1"_s });
        out.Write();
    }
    if (!IsBlank(line.remark)) {
        out.Begin("FTX");
        out.Set(1, 0, u"ACB"_s);
        out.Set(4, 0, TrimBoth(line.remark).toUpper());
        out.Write();
    }
    WriteCharacteristics(out, line, kFeLineCharacteristics);
    if (lineLevel && !IsBlank(line.paymentTerms))
        out.Simple("PAT", { TrimBoth(line.paymentTerms) });
    out.Simple("PRI", { u"INV"_s, Price(line.price), QString(), WithoutLeadingZeros(line.priceCode), u"1"_s, u"1"_s });
    // The header already gave the order's currency, so a line repeats it only when it differs. A
    // line-level message has no currency in its header and therefore names it in each line that
    // has one.
    if (!IsBlank(line.priceCurrency) && (lineLevel || TrimBoth(line.priceCurrency) != TrimBoth(header.currency)))
        out.Simple("CUX", { u"7"_s, TrimBoth(line.priceCurrency) });
    // The limit is half of the third decimal, the last one that is written; a smaller price, such
    // as 0.0004, would go out as zero.
    if (line.secondPrice > 0.0005) {
        out.Simple("PRI",
            { u"AAE"_s, Price(line.secondPrice), QString(), WithoutLeadingZeros(line.secondPriceCode), u"1"_s,
                u"1"_s });
        if (!IsBlank(line.secondPriceCurrency))
            out.Simple("CUX", { u"6"_s, TrimBoth(line.secondPriceCurrency) });
    }
    if (!lineLevel) {
        out.Simple(
            "RFF", { u"CO"_s, TrimBoth(header.orderNumber), Whole(line.lineNumber), TrimBoth(header.orderVersion) });
        const std::pair<const char *, const QString *> references[]
            = { { "ON", &line.buyerOrderNumber }, { "IL", &line.sellerAgentOrderNumber },
                  { "AAG", &line.offerReference }, { "POR", &line.spareLineText }, { "CT", &line.contractNumber } };
        for (const auto &[code, value] : references) {
            if (IsBlank(*value))
                continue;
            // The order numbers were kept as their element arrived.
            const bool stored = value == &line.buyerOrderNumber || value == &line.sellerAgentOrderNumber;
            out.Simple("RFF",
                QStringList { QString::fromLatin1(code) }
                    + (stored ? StoredComponents(TrimBoth(*value), 99) : QStringList { TrimBoth(*value) }));
        }
        for (const QString &raw : line.otherReferences) {
            QString text = TrimRightSpaces(raw);
            // The segment terminator may have been stored along with the text. It is taken off
            // because it would otherwise become part of the last value.
            if (text.endsWith(QLatin1Char('\'')))
                text.chop(1);
            if (text.isEmpty())
                continue;
            out.Begin("RFF");
            out.SetStoredElements(text);
            out.Write();
        }
    }
    // When the general code is just "VBN", it is left out and only the packaging level is sent:
    // "2" for the inner package here, "3" for the outer one below.
    const bool innerVbn = TrimBoth(line.innerPackageGeneralCode).toUpper() == QLatin1String("VBN");
    out.Begin("PAC");
    out.SetComponents(
        2, innerVbn ? QStringList { u"2"_s } : QStringList { u"2"_s, TrimBoth(line.innerPackageGeneralCode) });
    out.SetComponents(3, { TrimBoth(line.innerPackageCode), u"67"_s, u"VBN"_s });
    out.Write();
    auto measure = [&out](const char *kind, double value) {
        // Quantities are sent as whole numbers, so one of 0.4 would become 0; such a measure is
        // left out.
        if (value <= 0.5)
            return;
        out.Begin("MEA");
        out.Set(1, 0, u"AAE"_s);
        out.SetComponents(3, { QString::fromLatin1(kind), Whole(value) });
        out.Write();
    };
    auto marking = [&out](const QString &text, const QString &type) {
        // A marking type without a text is not sent.
        if (IsBlank(text))
            return;
        out.Begin("PCI");
        out.Set(2, 0, TrimBoth(text));
        out.Set(4, 0, TrimBoth(type));
        out.Write();
    };
    measure("1", line.piecesPerInnerPackage);
    marking(line.innerMarking, line.innerMarkingType);
    measure("2", line.unit2Measure);
    const bool outerVbn = TrimBoth(line.outerPackageGeneralCode).toUpper() == QLatin1String("VBN");
    out.Begin("PAC");
    out.SetComponents(
        2, outerVbn ? QStringList { u"3"_s } : QStringList { u"3"_s, TrimBoth(line.outerPackageGeneralCode) });
    out.SetComponents(3, { WithoutLeadingZeros(line.outerPackageCode), u"146"_s, u"EF"_s });
    out.Write();
    measure("1", line.piecesPerOuterPackage);
    measure("4", line.layersPerOuterPackage);
    marking(line.outerMarking, line.outerMarkingType);

    if (lineLevel) {
        // Here the parties come from the line itself, and passing the line makes WriteParty add
        // their references. Empty slots write nothing.
        for (int slot = 0; slot < kFePartySlots; ++slot)
            WriteParty(
                out, QString::fromLatin1(OrderResponseQualifiers[slot]), line.parties[std::size_t(slot)], &line, true);
    } else {
        for (const QString &raw : line.partyTexts) {
            QString text = TrimRightSpaces(raw);
            // Unlike the references above, a party text counts only when it still ends with its
            // terminator; without one it is skipped. The tag was not stored and is added here.
            if (!text.endsWith(QLatin1Char('\'')))
                continue;
            text.chop(1);
            out.Begin("NAD");
            out.SetStoredElements(text);
            out.Write();
        }
    }
    WriteConditions(out, line, kFeLineConditions);
}

// Stops at `count` or at the end of the record's list, whichever comes first. A pair lacking its
// code or its value is skipped, so a CCI is always followed by its CAV.
void TEdiFEOrdres::WriteCharacteristics(TPayload &out, const TFeOrderLineRecord &line, int count)
{
    for (int i = 0; i < count && i < int(line.characteristics.size()); ++i) {
        const TFeLineCharacteristic &pair = line.characteristics[std::size_t(i)];
        if (IsBlank(pair.code) || IsBlank(pair.value))
            continue;
        QString value = TrimBoth(pair.value);
        // Numeric values are sent in at least three digits: "20" becomes "020". A value that
        // starts with a letter is left alone.
        if (StartsLikeNumber(value))
            value = PadLeft(value, 3, QLatin1Char('0'));
        out.Begin("CCI");
        out.SetComponents(3, { TrimBoth(pair.code), u"161"_s, u"VBN"_s });
        out.Write();
        out.Simple("CAV", { value, u"161"_s, u"VBN"_s });
    }
}

// A condition needs both a code and a value. Its free text is optional and follows directly behind
// the RCS it explains.
void TEdiFEOrdres::WriteConditions(TPayload &out, const TFeOrderLineRecord &line, int count)
{
    for (int i = 0; i < count && i < int(line.conditions.size()); ++i) {
        const TFeLineCondition &condition = line.conditions[std::size_t(i)];
        if (IsBlank(condition.code) || IsBlank(condition.value))
            continue;
        out.Begin("RCS");
        out.Set(1, 0, u"999"_s);
        out.SetComponents(2, { TrimBoth(condition.code), u"161"_s, u"VBN"_s, TrimBoth(condition.value) });
        out.Set(3, 0, u"D02"_s);
        out.Write();
        if (!IsBlank(condition.text)) {
            out.Begin("FTX");
            out.Set(1, 0, u"ACB"_s);
            out.Set(4, 0, TrimBoth(condition.text));
            out.Write();
        }
    }
}

// Must be called once, after the last line, since the number in UNT comes from what has been
// written up to then.
void TEdiFEOrdres::WriteTrailer(TPayload &out, const QString &reference)
{
    out.Simple("UNS", { u"S"_s });
    // Every segment so far counts, the UNB included: as many as from UNH to
    // this UNT.
    out.Begin("UNT");
    // Read before UNT itself is counted. With 20 segments from UNB through UNS, Count() is 20;
    // leaving out UNB and adding UNT gives 20 again.
    out.Set(1, 0, QString::number(out.Count()));
    out.Set(2, 0, reference);
    out.Write();
    out.Begin("UNZ");
    out.Set(1, 0, u"1"_s);
    out.Set(2, 0, reference);
    out.Write();
}

// Makes and files the answer to one order; true means the file was written. `errorFlag` is set
// when the order or a number cannot be had, or when composing or writing fails. An order that
// merely lacks data, such as an address or lines, gives false with the flag still clear.
// `abortFlag` is a reference and is read again between the steps, since it can change while events
// are processed.
bool TEdiFEOrdres::WriteOrderResponse(const QString &company, const QString &orderId, const bool &abortFlag,
    bool &errorFlag, TBusyWorkerLog *report, const QString &sendFolder, const QString &buyerEan)
{
    errorFlag = false;
    if (abortFlag)
        return false;
    TFeOrderHeaderRecord header;
    if (!ReadFeOrderHeader(Table(TableIdFEORD), company, orderId, header, buyerEan)) {
        Say(1, u"Aanmaken Orderresponse - FlorEcom Order "_s + company + TrimBoth(orderId) + u" Niet Gevonden"_s,
            report);
        errorFlag = true;
        return false;
    }
    const QString orderNumber = TrimBoth(header.orderNumber);
    const QString orderKey = FeOrderKeyOf(*Table(TableIdFEORD), company, orderId, buyerEan);
    const QString companyEan = TrimBoth(GetCompanyEan(Table(TableIdBEDRF), company));
    if (companyEan.isEmpty()) {
        Say(1, u"Aanmaken Orderresponse - Geen EAN-code Gevonden voor Bedrijf "_s + company, report);
        return false;
    }

    QString recipient;
    QString relation;
    // The header form goes through its checks before giving up, so that the user sees the missing
    // codes together instead of one per run.
    bool ready = true;
    if (header.lineLevelForm) {
        ready = FindResponseRecipient(
            orderNumber, TrimBoth(header.senderGln), recipient, relation, report, header.replyTo);
    } else {
        ReadFeOrderContacts(Table(TableIdFEORDC), orderKey, header);
        if (IsBlank(header.senderGln)) {
            Say(1, u"Aanmaken Orderresponse - Geen Afzender-EAN-code Gevonden in Order "_s + orderNumber, report);
            ready = false;
        }
        // Slot 1 of the parties is the delivery address, slot 0 the buyer and slot 2 the seller.
        if (IsBlank(header.parties[1].gln)) {
            Say(1, u"Aanmaken Orderresponse - Geen Aflever-EAN-code Gevonden in Order "_s + orderNumber, report);
            ready = false;
        }
        if (IsBlank(header.parties[0].gln)) {
            Say(1, u"Aanmaken Orderresponse - Geen Koper-EAN-code Gevonden in Order "_s + orderNumber, report);
            ready = false;
        } else if (!FindResponseRecipient(
                       orderNumber, TrimBoth(header.senderGln), recipient, relation, report, header.replyTo)) {
            ready = false;
        }
    }
    // Our own EAN, also when the order named another seller.
    header.parties[2].gln = companyEan;
    if (!ready)
        return false;

    // Collected before the counters are touched, so an order without lines uses up no number.
    QStringList lineNumbers;
    CollectFeOrderLineNumbers(Table(TableIdFEORDR), orderKey, lineNumbers, false, true);
    if (lineNumbers.isEmpty()) {
        Say(1, u"Aanmaken Orderresponse - Geen Regels Gevonden in FlorEcom Order "_s + company + TrimBoth(orderId),
            report);
        return false;
    }
    if (abortFlag)
        return false;

    // The counters are taken before the file is written and are not given
    // back when it fails: a number once sent must never come again.
    const QString reference = NextRelationSequenceNumber(Table(TableIdRELATIE), relation, 2);
    header.interchangeReference = reference;
    QString responseNumber = TrimBoth(header.previousResponseNumber);
    QString responseVersion;
    // A first answer takes a new number from the system counter as version 1. An order answered
    // before keeps its number and gets the next version: previous version "2" becomes "3".
    if (responseNumber.isEmpty()) {
        responseNumber = SpacesToLeadingZeros(NextSystemSequenceNumber(m_owner, 1)).left(13);
        responseVersion = u"1"_s;
    } else {
        responseVersion = QString::number(RoundToInteger(TextToFloat(header.previousResponseVersion)) + 1);
    }
    if (IsBlank(reference) || IsBlank(responseNumber)) {
        Say(1, u"Aanmaken Orderresponse - Geen Volgnummer voor de Orderresponse van Order "_s + orderNumber, report);
        errorFlag = true;
        return false;
    }
    // A line-level order is answered as DF0321. Otherwise DF0213 is answered in kind, and whatever
    // else the order named gets DF0312.
    const QString associationCode = header.lineLevelForm              ? u"DF0321"_s
        : TrimBoth(header.associationCode) == QLatin1String("DF0213") ? u"DF0213"_s
                                                                      : u"DF0312"_s;
    // Relation and counter number together keep the names apart: the counter runs per relation, so
    // two relations can reach the same number.
    const QString fileName
        = OrderResponseOutboxName(SpacesToLeadingZeros(relation) + QLatin1Char('-') + TrimBoth(reference));
    // Folder and name are joined as they are; no separator is put between them.
    const QString path = sendFolder + fileName;

    // The message is kept in memory until it is complete, so an abort or an exception in the loop
    // leaves no half file in the send folder. The numbers taken above are used up all the same.
    TPayload out;
    try {
        Say(2, u"Aanmaken Orderresponse - Bericht(en) Schrijven naar "_s + path, report);
        WriteHeader(out, associationCode, header, companyEan, responseNumber, responseVersion);
        for (const QString &number : lineNumbers) {
            if (abortFlag)
                return false;
            // A fresh record for each line, so that nothing optional from the preceding line can
            // end up in this one.
            TFeOrderLineRecord line;
            if (!ReadFeOrderLine(m_owner, Table(TableIdFEORDR), orderKey, line, number))
                continue;
            // The detail tables are searched by order key and line number together. The order key
            // is filled with spaces to the full width of its field, so that the line number starts
            // at its fixed position.
            const QString lineKey
                = PadRight(orderKey, std::uint16_t(Table(TableIdFEORDR)->FieldWidth(1)), QLatin1Char(' ')) + number;
            ReadFeOrderLineCharacteristics(Table(TableIdFEORDS), lineKey, line);
            ReadFeOrderLineConditions(Table(TableIdFEORDL), lineKey, line);
            ReadFeLineParties(Table(TableIdFEORDRC), lineKey, line.parties);
            WriteLine(out, header, line);
            // Keeps the window responsive during long orders; this is also where a request to stop
            // can come in, which the checks of `abortFlag` then see.
            QCoreApplication::processEvents();
        }
        if (abortFlag)
            return false;
        WriteTrailer(out, TrimBoth(reference));
    } catch (const std::exception &error) {
        Say(1, u"Fout bij aanmaken Order-Response Bericht in "_s + path, report);
        Say(1, QString::fromUtf8(error.what()), report);
        errorFlag = true;
        return false;
    }

    TOutboxFileHeader outboxHeader = OrderResponseOutboxHeader(recipient, SupplierEdiId);
    outboxHeader.subject = outboxHeader.subject.left(46);
    QString reason;
    if (!WriteOutboxFile(path, outboxHeader, out.Bytes(), &reason)) {
        Say(1, u"Aanmaken Orderresponse - Bestand  "_s + path + u"  kan Niet worden Geopend"_s, report);
        if (!reason.isEmpty())
            Say(2, reason, report);
        errorFlag = true;
        return false;
    }
    m_lastFileName = path;
    return true;
}

// Answers the current company's orders in one pass. The result is false both after an error and
// after an abort; `errorFlag` tells which of the two it was.
bool CreateFeOrderResponses(QObject *owner, TBusyWorkerLog *busy, bool &errorFlag, const bool &abortFlag)
{
    errorFlag = false;
    if (abortFlag)
        return false;
    // A copy, so the run stays with one company even if the current one changes while events are
    // processed.
    const QString company = CurrentCompanyNumber;
    auto say = [busy](int level, const QString &text) { LogAndReport(level, text, busy); };
    TDbList tables;
    if (!OpenDbfTbls(owner, { TTableSpec(TableIdBEDRF), TTableSpec(TableIdFEORD) }, false, tables)) {
        errorFlag = true;
        return false;
    }
    TDbfTb *orders = tables.GetTable(TableIdFEORD);
    say(0, u"Aanmaken FlorEcom Order-Reactie EDI-berichten, Bedrijf "_s + company);
    const QString sendFolder = GetCompanyEdiSendDir(tables.GetTable(TableIdBEDRF), company);
    if (IsBlank(sendFolder) || !QFileInfo(plonix::os::ResolvePath(sendFolder)).isDir()) {
        say(1, u"Geen EDI-Verzend-Map Opgegeven  (bedrijfsgegevens "_s + company + u")"_s);
        errorFlag = true;
        return false;
    }
    TEdiFEOrdres writer(owner);
    if (!writer.Prepare(busy, sendFolder)) {
        say(1, u"Respones-Object Niet Geinitialiseerd"_s);
        errorFlag = true;
        return false;
    }
    // Two lists side by side: buyers[i] belongs to orderIds[i]. The calls below take both, so the
    // lists must stay equally long and in the same order.
    QStringList orderIds;
    QStringList buyers;
    CollectFeOrdersToAnswer(orders, company, orderIds, abortFlag, buyers);
    for (int i = 0; i < orderIds.size() && !errorFlag && !abortFlag; ++i) {
        const QString &orderId = orderIds[i];
        const QString &buyer = buyers[i];
        if (IsIbsFeOrder(orders, company, orderId, buyer)) {
            // Sending a webshop confirmation is left entirely to the hook; the order is not marked
            // here. Without a hook the order is only reported, and the loop goes on with the next
            // one.
            if (FeOrderResponseHooks().sendIbsOrderConfirmation) {
                FeOrderResponseHooks().sendIbsOrderConfirmation(owner, orders, company, orderId, buyer);
            } else {
                say(2,
                    u"Webshop-order "_s + TrimBoth(orderId)
                        + u": de bevestigingsmail kan in dit programma (nog) niet verstuurd worden; "
                          u"de order blijft onbeantwoord"_s);
            }
        } else {
            bool failed = false;
            // Any false that is not an abort ends the loop, even when `failed` is still clear, as
            // with an order without an address. The order is marked "J" only after its file has
            // been written, so a failed one stays unmarked.
            if (writer.WriteOrderResponse(company, orderId, abortFlag, failed, busy, sendFolder, buyer)) {
                SetFeOrderStamps(orders, company, orderId, QString(), u"J"_s, buyer);
            } else if (!abortFlag) {
                // The orders after it wait for the next run.
                errorFlag = true;
            }
        }
        QCoreApplication::processEvents();
    }
    if (orderIds.isEmpty() && !errorFlag && !abortFlag)
        say(2, u"Geen Behandelde FlorEcom-Orders Gevonden"_s);
    return !errorFlag && !abortFlag;
}

// Has to run before the first pass that should answer orders; until then the step is not set from
// here. The pass's own error flag is handed on, so a failure shows in its context.
void InstallFeOrderResponseSteps()
{
    TEdiPassSteps &steps = PassSteps();
    steps.createFeOrderResponses = [](TEdiPassContext &context) {
        return CreateFeOrderResponses(context.mainWindow, context.worker, context.errorFlag, context.abortFlag);
    };
}
