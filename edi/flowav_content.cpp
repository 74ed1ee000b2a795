/*
 * Derives the document, function and ABM codes of a delivery note and writes the note as the
 * EDIFACT segments of a FLOWAV 002/012 message. SetContext comes first, because the later steps
 * read the codes: BeginMessage puts DocumentCode and FunctionCode in the BGM, and WriteLetter and
 * WriteBatches choose their segments by DocumentCode and AuctionCode. WriteLetter then writes one
 * note and hands the VBA batch group to WriteVbaBatchGroup, while WriteBatches writes the carts.
 * Stored texts pass through Clean before their separators are added, so that the separators
 * themselves are not cleaned. Blank values mostly leave out their segment.
 */
#include "edi/flowav_content.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/message_logger.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_use.h"
#include "core/trade_rules.h"
#include "edi/flowav_writer.h"
#include "masters/relation.h"

#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

using table_use::TrimBoth;

namespace {

// Compares the full text, padding included: auction codes are held in six characters, so "FH"
// without its four blanks does not match "FH    ".
bool IsText(const QString &text, const char *value) { return text == QLatin1String(value); }

QString Clean(const QString &text) { return TFlowavEdiMkr::CleanText(text); }

// Pads but does not cut: "42" at width 5 becomes "00042", and a text already longer than the width
// is returned whole.
QString ZeroPadLeft(const QString &text, int width)
{
    return text.size() >= width ? text : QString(width - text.size(), QLatin1Char('0')) + text;
}

// Whole number without leading blanks; a text that is no number as it
// stands, cleaned.
QString WholeNumberText(const QString &text)
{
    bool ok = false;
    // Going through the integer also drops leading zeros, so " 00123" gives "123".
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? QString::number(value) : Clean(text.trimmed());
}

// Turns cart type "001" into "1". A text of zeros only becomes empty, as no last zero is kept.
QString WithoutLeadingZeros(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char('0'))
        ++i;
    return text.mid(i);
}

bool IsFhOrVrm(const QString &auction) { return IsText(auction, "FH    ") || IsText(auction, "VRM   "); }

// "yyyymmdd" of a stored date; today when blank.
QString YmdOrToday(const QString &date)
{
    if (IsBlank(date))
        return ProgramToday().toString(u"yyyyMMdd"_s);
    return DateTextToYmd(date);
}

// "hhnn" of "hh:mm" as stored; now when blank.
QString TimeOrNow(const QString &time)
{
    if (IsBlank(time))
        return ProgramNow().toString(u"HHmm"_s);
    // Takes the digits around the colon by position, so "14:30" gives "1430". An hour stored with
    // a leading blank is repaired below: " 9:05" gives " 905" and then "0905".
    QString hhnn = time.mid(0, 2) + time.mid(3, 2);
    if (hhnn.startsWith(QLatin1Char(' ')))
        hhnn[0] = QLatin1Char('0');
    return Clean(hhnn);
}

} // namespace

QString FlowavFunctionCode(const QString &mutationKind)
{
    const QString kind = mutationKind.trimmed();
    if (kind.isEmpty() || kind == QLatin1String("O"))
        return u"9"_s;
    if (kind == QLatin1String("V"))
        return u"3"_s;
    if (kind == QLatin1String("A"))
        return u"5"_s;
    if (kind == QLatin1String("D"))
        return u"2"_s;
    // The empty text marks an unknown kind; a blank kind has already been treated as a first
    // sending above.
    return QString();
}

// Works by auction first and sales method second. A code that no branch sets stays empty, which is
// how an unsupported combination shows; the writer's SetContext turns an empty document or ABM
// code into a warning.
TFlowavCodes DeriveFlowavCodes(const TFlowavContext &c)
{
    TFlowavCodes codes;
    const QString &m = c.salesMethod;
    const bool clock = IsClockSalesMethod(m);
    const bool direct = IsDirectSalesMethod(m);
    const bool mediation = IsMediationSalesMethod(m);
    // Mediation with agpPlusLocation counts as box as well, so box and mediation can both be true.
    // The order in which the two are tested below therefore matters.
    const bool box = mediation && c.agpPlusLocation ? true : IsBoxSalesMethod(m);
    const bool directVbaL = direct && IsText(c.auctionCode, "VBA   ") && c.lineKindL;
    const bool pdmVon = IsPdmSalesMethod(m) && IsText(c.auctionCode, "VON   ");
    const bool group25 = IsSalesMethodGroup25(m);
    const bool cutFlowers = c.productKind.trimmed() == QLatin1String("S");
    // Only "J" and "+" make a large batch. WriteLetter and WriteVbaBatchGroup choose the form of
    // the batch group by such a flag.
    codes.largeBatch = IsText(c.largeBatchMark, "J") || IsText(c.largeBatchMark, "+");
    codes.functionCode = FlowavFunctionCode(c.mutationKind);

    // For these three auctions the ABM code starts as 1 to 4, from product kind and batch size,
    // and the sales method may replace it afterwards. A method that matches none of the later
    // cases keeps this first code.
    if (IsText(c.auctionCode, "FH    ") || IsText(c.auctionCode, "VON   ") || IsText(c.auctionCode, "VRM   ")) {
        if (cutFlowers)
            codes.abmCode = codes.largeBatch ? u"2"_s : u"1"_s;
        else
            codes.abmCode = codes.largeBatch ? u"4"_s : u"3"_s;
        // Clock and direct sales outside group 25 keep the first ABM code unless the mark is "+".
        // For cut flowers sold by clock, mark "J" gives document 102 with ABM code 2, and mark "+"
        // gives 102 with 8.
        if ((clock || direct) && !group25) {
            codes.documentCode = u"102"_s;
            if (IsText(c.largeBatchMark, "+"))
                codes.abmCode = cutFlowers ? u"8"_s : u"9"_s;
        } else {
            // The first match wins: group 36 goes before group 25, and mediation before box, so
            // mediation with agpPlusLocation gets 5 here and not 6.
            if (IsSalesMethodGroup36(m))
                codes.abmCode = u"7"_s;
            else if (group25)
                codes.abmCode = u"10"_s;
            else if (mediation)
                codes.abmCode = u"5"_s;
            else if (box)
                codes.abmCode = u"6"_s;
            // Chosen separately from the ABM code and with its own order of tests. When none fits,
            // the document code stays empty although an ABM code is already set.
            if (pdmVon)
                codes.documentCode = u"111"_s;
            else if (IsKwkSalesMethod(m))
                codes.documentCode = u"109"_s;
            else if (group25)
                codes.documentCode = u"108"_s;
            else if (IsSalesMethodGroup456(m))
                codes.documentCode = u"106"_s;
            else if (mediation || box)
                codes.documentCode = u"103"_s;
        }
    } else if (IsText(c.auctionCode, "VBA   ")) {
        // A direct sale of line kind L is held back from 102 so that it can reach 104 further
        // down.
        if (clock || (direct && !directVbaL))
            codes.documentCode = u"102"_s;
        else if (IsKwkSalesMethod(m))
            codes.documentCode = u"109"_s;
        else if (directVbaL)
            codes.documentCode = u"104"_s;
        else if (mediation || box)
            codes.documentCode = u"103"_s;
        // The combined case must come before the single ones, or mediation with agpPlusLocation
        // would end as 6. Where the sales method does not decide, any mark that is neither blank
        // nor exactly "N" selects the large-batch code, a wider test than that of largeBatch.
        if (box && mediation)
            codes.abmCode = u"7"_s;
        else if (box)
            codes.abmCode = u"6"_s;
        else if (mediation)
            codes.abmCode = u"5"_s;
        else if (!IsText(c.largeBatchMark, "N") && !IsBlank(c.largeBatchMark))
            codes.abmCode = cutFlowers ? u"2"_s : u"4"_s;
        else
            codes.abmCode = cutFlowers ? u"1"_s : u"3"_s;
    }
    return codes;
}

qint64 FlowavThousandths(const QString &number)
{
    const double value = TextToFloat(number) * 1000.0;
    // Rounded to six places first, so that 1.2345 (stored as 1234.4999...)
    // rounds as the decimal text says.
    const double settled = std::round(value * 1e6) / 1e6;
    return qint64(std::round(settled));
}

// Splits the reference at its first two colons, cleans each part and joins them again. The second
// and third part are cut together to six characters, colon included: "PO1:12:3456" leaves "12:345"
// after the first colon and returns "PO1:12:345".
QString FlowavOrderReference(const QString &reference)
{
    const QString text = reference.trimmed();
    if (text.isEmpty())
        return QString();
    QString part1 = text;
    QString part2;
    QString part3;
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        part1 = text.left(colon);
        const QString rest = text.mid(colon + 1);
        // Adding 1 makes a missing colon 0 and a colon at the very start 1, the two cases handled
        // apart below.
        const qsizetype p = rest.indexOf(QLatin1Char(':')) + 1; // 1-based, 0 for none
        if (p == 0) {
            part2 = rest.left(6);
        } else if (p == 1) {
            // An empty second part: the third part is taken whole, without the cut to six
            // characters.
            part3 = rest.mid(1);
        } else {
            const QString cut = rest.left(6);
            part2 = cut.left(p - 1);
            // From position 6 on, the colon is the last of the six kept characters or lies beyond
            // them, so nothing is left for a third part.
            part3 = p >= 6 ? QString() : cut.mid(p);
        }
    }
    part1 = Clean(part1);
    part2 = Clean(part2);
    part3 = Clean(part3);
    if (IsBlank(part1) && IsBlank(part2) && IsBlank(part3))
        return QString();
    // Built from the back so that a colon appears only where something follows it. An empty middle
    // part keeps its place, as in "A::XYZ", while "A::" shrinks to "A".
    QString v = part3;
    if (!IsBlank(v))
        v = QLatin1Char(':') + v;
    v = part2 + v;
    if (!IsBlank(v))
        v = QLatin1Char(':') + v;
    return part1 + v;
}

// ---- the writer of version 002/012 ------------------------------------------------

void TFlowavEdiMkr212::SetContext(const TFlowavContext &context)
{
    TFlowavEdiMkr::SetContext(context);
    // This only logs a warning. It neither throws nor returns anything, so the caller is not told
    // and can go on to write the message. Both codes are tested because an unsupported method may
    // still have received an ABM code.
    if (DocumentCode.isEmpty() || AbmCode.isEmpty()) {
        if (TheMessageLogger)
            TheMessageLogger->AddMessage(QString::fromUtf8(kFlowavUnsupportedSalesMethod), {}, true, 10);
    }
}

// Draws the message reference, starts the counts for the new message and writes its UNH and BGM.
void TFlowavEdiMkr212::BeginMessage()
{
    QDate workingDate = DateTimeToQDate(WorkingDate);
    if (IsNoDate(WorkingDate) || !workingDate.isValid())
        workingDate = ProgramToday();
    // The counter name contains the working date, for example "EDIBER20240315", so each working
    // day has its own series. A missing or invalid working date falls back to today.
    const QString number = NextSequenceNumber(m_window, u"EDIBER"_s + workingDate.toString(u"yyyyMMdd"_s),
                                              u"      "_s, 2);
    // Thrown before the reference, the counts or any segment change, so a failed draw leaves no
    // half-begun message behind.
    if (number.trimmed().isEmpty())
        throw std::runtime_error("Geen berichtreferentie (EDIBER) te verkrijgen");
    MessageReference = SpacesToLeadingZeros(number);
    MessageCount += 1;
    // EDIFACT counts the segments of a message from its UNH on, so the count must be reset before
    // the UNH is added.
    SegmentCount = 0;
    AddSegment(u"UNH+"_s + MessageReference + u"+FLOWAV:002:012:EF'"_s);
    AddSegment(u"BGM+"_s + DocumentCode + u"++"_s + FunctionCode + QLatin1Char('\''));
    AdvanceBusyMill();
}

// Writes one note, its segments in the fixed order of the numbered steps below. The base method
// runs first with the letter still changeable; after that call the letter is only read.
void TFlowavEdiMkr212::WriteLetter(TFlowavPartij &letter)
{
    TFlowavEdiMkr::WriteLetter(letter);
    const QString &a = AuctionCode;
    const QString &c = LocationLetter;
    const bool vba = IsText(a, "VBA   ");
    const bool fhVrm = IsFhOrVrm(a);

    // 1. PTY with the short and the full letter number.
    QString n = Clean(letter.letterNumber).trimmed();
    // VBA numbers have five characters and keep their end, so "123456" becomes "23456". Other
    // auctions use six characters and keep the beginning, so "1234567" becomes "123456". Shorter
    // numbers get leading zeros in both cases.
    if (vba)
        n = n.size() < 6 ? ZeroPadLeft(n, 5) : n.right(5);
    else
        n = n.size() > 6 ? n.left(6) : ZeroPadLeft(n, 6);
    const QString s = LetterForNumber(letter.letterSequence);
    const QString fullNumber = n + s;
    AddSegment(u"PTY+"_s + n + QLatin1Char('+') + s + QLatin1Char('\''));

    // 2. The receiving location; it stays for the notes after this one.
    QString code = RecipientCode;
    // When no case below applies, the code keeps the value RecipientCode already had, possibly
    // that of the note before.
    if (vba) {
        if (IsText(c, "A"))
            code = u"01"_s;
        else if (IsText(c, "V"))
            code = u"08"_s;
    } else if (IsText(a, "VRM   ") && IsText(c, "M")) {
        code = u"24"_s;
    } else if (IsText(a, "FH    ")) {
        // The delivery date for location B is compared as "yyyymmdd" text, which sorts in date
        // order. A blank delivery date counts as today and so gives "02" once that day has passed.
        if (!IsText(DocumentCode, "103") && !IsText(DocumentCode, "106")) {
            if (IsText(c, "N"))
                code = u"02"_s;
            else if (IsText(c, "B"))
                code = YmdOrToday(DeliveryDate) < QLatin1String("20140630") ? u"04"_s : u"02"_s;
            else if (IsText(c, "R"))
                code = u"03"_s;
            else if (IsText(c, "E"))
                code = u"07"_s;
            else if (IsText(c, "Z"))
                code = u"05"_s;
            else if (IsText(c, "O"))
                code = u"06"_s;
        } else if (IsText(c, "E") && IsText(AbmCode, "10")) {
            code = u"07"_s;
        } else if (IsText(c, "Z") && IsText(AbmCode, "10")) {
            code = u"05"_s;
        } else {
            code = u"10"_s;
        }
    }
    RecipientCode = code;
    AddSegment(u"NAD+DO+"_s + code + QLatin1Char('\''));

    // 3.-8. The parties.
    const QString supplier = Clean(SupplierNumber);
    if (!IsBlank(supplier))
        AddSegment(u"NAD+MF+"_s + supplier + QLatin1Char('\''));
    if (vba && !IsBlank(letter.intermediary)) {
        const QString vbaNumber = Clean(TrimLeftSpaces(GetRelationAdminNumberVBA(nullptr, letter.intermediary, false)));
        // An intermediary whose VBA number equals the supplier's gets no segment of its own, since
        // NAD+MF already carries that number.
        if (!IsBlank(vbaNumber) && vbaNumber.trimmed() != supplier.trimmed())
            AddSegment(u"NAD+OV+"_s + vbaNumber + QLatin1Char('\''));
    }
    const QString buyer = Clean(TrimLeftSpaces(letter.buyerAdminNumber));
    // A number of zero means no buyer and is left out, but a text that does not start like a
    // number is written as it is. The settlement number further down follows the same rule.
    if (!IsBlank(buyer) && (!StartsLikeNumber(buyer) || IsNonZero(TextToFloat(buyer))))
        AddSegment(u"NAD+BY+"_s + buyer + QLatin1Char('\''));
    if (fhVrm && (IsText(DocumentCode, "103") || IsText(DocumentCode, "106") || IsText(DocumentCode, "108"))) {
        // The order of this table is the order of the segments in the message.
        const std::pair<const char *, const QString *> parties[] = {
            {"CA", &letter.carrierEan}, {"HC", &letter.transshipmentEan}, {"CH", &letter.secondCarrierEan}};
        for (const auto &[qualifier, ean] : parties) {
            const QString value = Clean(ean->trimmed());
            if (!IsBlank(value))
                AddSegment(u"NAD+"_s + QLatin1String(qualifier) + QLatin1Char('+') + ZeroPadLeft(value, 13)
                           + u":160:9'"_s);
        }
    }
    const QString lc = Clean(letter.lcEan.trimmed());
    if (!IsBlank(lc))
        AddSegment(u"NAD+LC+"_s + ZeroPadLeft(lc, 13) + u":160:9'"_s);
    const QString settlement = Clean(TrimLeftSpaces(letter.packagingSettlementNumber));
    if (!IsBlank(settlement) && (!StartsLikeNumber(settlement) || IsNonZero(TextToFloat(settlement))))
        AddSegment(u"NAD+CW+"_s + settlement + QLatin1Char('\''));

    // 9. Delivery terms.
    std::array<QString, 6> t;
    for (int i = 0; i < 6; ++i)
        t[i] = Clean(letter.deliveryTerms[i].trimmed());
    // The first two terms only make sense as a pair; if either is blank, no TOD is written.
    if (!IsBlank(t[0]) && !IsBlank(t[1]))
        AddSegment(u"TOD+6++"_s + t[0] + QLatin1Char(':') + t[1] + u":4'"_s);
    // The first filled term of the three wins, each with its own code suffix, and the last term
    // must be filled too or no LOC follows. With "12" in the second of the three and "HAL 3" in
    // the last, the segment reads LOC+1+12:229:5:HAL 3'.
    if (!IsBlank(t[2]) || !IsBlank(t[3]) || !IsBlank(t[4])) {
        QString location;
        if (!IsBlank(t[2]))
            location = t[2] + u":160:9"_s;
        else if (!IsBlank(t[3]))
            location = t[3] + u":229:5"_s;
        else
            location = t[4] + u":229:6"_s;
        if (!IsBlank(t[5]))
            AddSegment(u"LOC+1+"_s + location + QLatin1Char(':') + t[5] + QLatin1Char('\''));
    }

    // 10.-14. Free texts.
    if (fhVrm && IsText(DocumentCode, "102") && (IsText(c, "R") || IsText(c, "E") || IsText(c, "Z"))) {
        // The switch takes precedence over the mark, so at most one AAY text is written. The mark
        // counts as set for any text that is not blank.
        if (letter.aayBSwitch.trimmed() == QLatin1String("J"))
            AddSegment(u"FTX+AAY++B'"_s);
        else if (!IsBlank(letter.aayMark))
            AddSegment(u"FTX+AAY++J'"_s);
    }
    AddSegment(u"FTX+ABM++"_s + AbmCode + QLatin1Char('\''));
    const QString remarkCode = Clean(TrimLeftSpaces(letter.productRemarkCode));
    if (!IsBlank(remarkCode))
        AddSegment(u"FTX+PRD++"_s + remarkCode + QLatin1Char('\''));
    if (IsText(DocumentCode, "103") && vba) {
        if (letter.coiMark.trimmed() == QLatin1String("J"))
            AddSegment(u"FTX+COI++J'"_s);
        else if (letter.coiMark.trimmed() == QLatin1String("N"))
            AddSegment(u"FTX+COI++N'"_s);
    }
    // The second remark stays in the second component even when the first is blank: "spoed" alone
    // gives FTX+ACB+++:SPOED'.
    QString remarks = Clean(TrimLeftSpaces(letter.remark1)).toUpper();
    const QString remark2 = Clean(TrimLeftSpaces(letter.remark2)).toUpper();
    if (!IsBlank(remark2))
        remarks += QLatin1Char(':') + remark2;
    if (!IsBlank(remarks))
        AddSegment(u"FTX+ACB+++"_s + remarks + QLatin1Char('\''));

    // 15.-17. Dates.
    AddSegment(u"DTM+97:"_s + YmdOrToday(DeliveryDate) + u":102'"_s);
    // Dispatch date and time share qualifier 50 and are told apart by the format code at the end,
    // 102 for a date and 401 for a time.
    AddSegment(u"DTM+50:"_s + YmdOrToday(DispatchDate) + u":102'"_s);
    AddSegment(u"DTM+50:"_s + TimeOrNow(DispatchTime) + u":401'"_s);

    // 18.-21. The product.
    if (!IsBlank(letter.vbnCode))
        AddSegment(u"GDS+"_s + WholeNumberText(letter.vbnCode) + QLatin1Char('\''));
    // The order here is a priority: PIA takes at most four of these codes, so when all five are
    // filled the last one, UA, is dropped.
    const std::pair<const QString *, const char *> productCodes[] = {
        {&letter.productCodeCc9, ":CC:57:9"},
        {&letter.productCodeCcDpd, ":CC:57:DPD"},
        {&letter.productCodeSa91, ":SA:57:91"},
        {&letter.relationProductCodeIn92, ":IN:57:92"},
        {&letter.relationProductCodeUa92, ":UA:57:92"}};
    QStringList composites;
    for (const auto &[value, suffix] : productCodes) {
        const QString v = Clean(value->trimmed());
        if (!IsBlank(v))
            composites.append(v + QLatin1String(suffix));
    }
    if (!composites.isEmpty())
        AddSegment(u"PIA+5+"_s + composites.mid(0, 4).join(QLatin1Char('+')) + QLatin1Char('\''));
    // Codes and values belong together by index. A code without a value, also because the value
    // list is shorter, is skipped.
    for (qsizetype i = 0; i < letter.sortingCodes.size(); ++i) {
        const QString sortCode = Clean(letter.sortingCodes.at(i)).trimmed();
        const QString value = i < letter.sortingValues.size() ? Clean(letter.sortingValues.at(i)).trimmed() : QString();
        if (sortCode.isEmpty() || value.isEmpty())
            continue;
        // Goes out under the code I01, and only for FH and VRM; for other auctions the pair is
        // dropped here instead of reaching the general case below.
        if (sortCode == QLatin1String("INF")) {
            if (fhVrm)
                AddSegment(u"IMD++I01+"_s + value + QLatin1Char('\''));
        } else if (sortCode == QLatin1String("S99")) {
            AddSegment(u"IMD++S99+"_s + (vba ? u"000:::"_s : u":::"_s) + value.toUpper() + QLatin1Char('\''));
        } else if (value != QLatin1String("000")) {
            // The value "000" is left out only for ordinary sorting codes; the two special codes
            // above do not test for it.
            AddSegment(u"IMD++"_s + sortCode + QLatin1Char('+') + value + QLatin1Char('\''));
        }
    }
    const QString quality = Clean(letter.quality);
    if (!IsBlank(quality))
        AddSegment(u"IMD++S98+"_s + quality + QLatin1Char('\''));

    // 22.-23. Packaging and pieces.
    const QString packaging = Clean(letter.packagingCode.trimmed());
    if (packaging.isEmpty()) {
        if (fhVrm)
            AddSegment(u"PAC+++800'"_s);
    } else {
        // A code of four or more characters is replaced by 800: "577" is written as it is, "1234"
        // as 800.
        AddSegment(u"PAC+++"_s + (packaging.size() < 4 ? packaging : u"800"_s) + QLatin1Char('\''));
    }
    const QString pieces = Clean(TrimBoth(letter.piecesPerPackage));
    if (!IsBlank(pieces))
        AddSegment(u"QTY+52:"_s + pieces + QLatin1Char('\''));

    // 24.-27. References.
    const QString registration = Clean(letter.registrationCode.trimmed());
    if (!registration.isEmpty())
        AddSegment(u"RFF+ACL:"_s + ZeroPadLeft(registration, 4) + QLatin1Char('\''));
    const std::pair<const char *, const QString *> references[] = {
        {"AAG", &letter.aagReference}, {"AIR", &letter.airReference}, {"IL", &letter.ilReference}};
    for (const auto &[qualifier, value] : references) {
        const QString v = Clean(value->trimmed());
        if (!v.isEmpty())
            AddSegment(u"RFF+"_s + QLatin1String(qualifier) + QLatin1Char(':') + v + QLatin1Char('\''));
    }
    const QString image = Clean(letter.imageReference.trimmed());
    // Needs more than 13 characters as well as the sender's setting; a shorter reference is
    // dropped silently.
    if (image.size() > 13 && SendImageReferences)
        AddSegment(u"RFF+IRN:"_s + image + u"::1'"_s);
    const QString orderReference = FlowavOrderReference(letter.orderReference);
    if (!orderReference.isEmpty())
        AddSegment(u"RFF+ON:"_s + orderReference + QLatin1Char('\''));

    // 28.-29. Prices.
    if (!IsBlank(letter.price))
        AddSegment(u"PRI+INV:"_s + QString::number(FlowavThousandths(letter.price)) + QLatin1Char('\''));
    const std::pair<const QString *, const char *> infoPrices[] = {
        {&letter.priceAp, "::AP'"}, {&letter.priceNe, "::NE'"}, {&letter.pricePro, "::PRO'"}};
    for (const auto &[value, suffix] : infoPrices) {
        // 0.0005 is the smallest price that still rounds to 1 thousandth, so no information price
        // of 0 is written. The invoice price above has no such limit and is written whenever it is
        // filled, 0.25 as 250.
        if (TextToFloat(*value) >= 0.0005)
            AddSegment(u"PRI+INF:"_s + QString::number(FlowavThousandths(*value)) + QLatin1String(suffix));
    }

    // 30. The batch group.
    const QString packageCount = Clean(letter.packageCount).trimmed();
    if (fhVrm || IsText(a, "VON   ")) {
        const QString ace = Clean(letter.aceReference.trimmed());
        if (fhVrm && !ace.isEmpty())
            AddSegment(u"RFF+ACE:"_s + ace + QLatin1Char('\''));
        // Only a large batch whose letter is not spread over several carts names the requested
        // letter number; otherwise the group gets 0.
        if (!LargeBatch || letter.oneLetterOnSeveralCarts)
            AddSegment(u"SGP+0+"_s + packageCount + QLatin1Char('\''));
        else
            AddSegment(u"SGP+"_s + Clean(letter.requestedLetterNumber).trimmed() + QLatin1Char('+') + packageCount
                       + QLatin1Char('\''));
    } else if (vba) {
        WriteVbaBatchGroup(letter, n, fullNumber);
    }
    AdvanceBusyMill();
}

// Writes the SGP and RFF+ACH pairs of a VBA note. The cart rows are the first source; the cart
// list is used only when there are no rows. Identifiers join the supplier number, padded to six,
// with five characters of a letter number.
void TFlowavEdiMkr212::WriteVbaBatchGroup(const TFlowavPartij &letter, const QString &shortNumber,
                                          const QString &fullNumber)
{
    const QString supplier6 = ZeroPadLeft(Clean(SupplierNumber).trimmed(), 6);
    // Skips the first of the six stored characters, so "123456" gives "23456", in line with the
    // five-character number WriteLetter passes in.
    auto fivePart = [](const QString &text) { return ZeroPadLeft(TrimLeftSpaces(text.mid(1, 5)), 5); };
    bool found = false;
    if (letter.cartRows != nullptr && !letter.cartRows->empty()) {
        bool largeFound = false;
        int sum = 0;
        QString main;
        for (const TFlowavCartRow &row : *letter.cartRows) {
            if (LargeBatch) {
                // In a large batch each row under this main letter gets its own pair of segments,
                // with the virtual letter number taking precedence over the row's own.
                if (row.mainLetterNumber.mid(1, 5) != shortNumber)
                    continue;
                const QString ref = IsBlank(row.virtualLetterNumber) ? row.letterNumber : row.virtualLetterNumber;
                const QString id = supplier6 + fivePart(Clean(ref));
                AddSegment(u"SGP+"_s + id + QLatin1Char('+') + QString::number(row.packageCount) + QLatin1Char('\''));
                AddSegment(u"RFF+ACH:"_s + id + u"A'"_s);
                largeFound = true;
            } else if (row.letterNumber.mid(1, 5) == shortNumber && row.letterSequence == letter.letterSequence) {
                // In a small batch the rows of this letter and sequence are added up into one
                // group: rows of 10 and 14 packages give 24. The main letter comes from the last
                // matching row.
                sum += row.packageCount;
                main = fivePart(Clean(row.mainLetterNumber));
            }
        }
        // Also reached by a large batch without matching rows. Then main is still empty and sum
        // still 0, so the group carries the letter's own short number and a quantity of 0.
        if (!largeFound) {
            AddSegment(u"SGP+"_s + supplier6 + (main.isEmpty() ? shortNumber : main) + QLatin1Char('+')
                       + QString::number(sum) + QLatin1Char('\''));
            AddSegment(u"RFF+ACH:"_s + supplier6 + fullNumber + QLatin1Char('\''));
        }
        found = true;
    }
    if (found || letter.carts == nullptr)
        return;
    const TKarVerzendInfoList &carts = *letter.carts;
    // Counted over the whole list, not only over the carts of this letter. With a single cart the
    // quantity comes from the letter, otherwise from each cart.
    const bool several = carts.size() > 1;
    for (const TKarVerzendInfo &cart : carts) {
        // A large batch takes every cart, whichever letter it belongs to.
        if (!LargeBatch && cart.letterNumber.trimmed() != letter.letterNumber.trimmed())
            continue;
        const QString number = Clean(cart.letterNumber);
        const QString id = supplier6 + (number.size() < 6 ? number : TrimLeftSpaces(number.mid(1, 5)));
        const QString quantity = several ? QString::number(cart.packageCount)
                                         : (IsBlank(letter.packageCount) ? u"0"_s : Clean(letter.packageCount).trimmed());
        AddSegment(u"SGP+"_s + id + QLatin1Char('+') + quantity + QLatin1Char('\''));
        // Brings the identifier to exactly eleven characters, six for the supplier and five for
        // the letter, filling zeros on the right when it is too short.
        if (several)
            AddSegment(u"RFF+ACH:"_s + QString(id + QString(11, QLatin1Char('0'))).left(11) + u"A'"_s);
        else
            AddSegment(u"RFF+ACH:"_s + supplier6 + fullNumber + QLatin1Char('\''));
    }
}

// Writes the equipment segments of the carts, either as totals for FH and VRM sales through an
// intermediary or cart by cart. An empty letter number selects all carts in the cart-by-cart form.
void TFlowavEdiMkr212::WriteBatches(const TKarVerzendInfoList &carts, const QString &letterNumber,
                                    bool intermediaryGiven, const QString &reference1, const QString &reference2)
{
    const QString &a = AuctionCode;
    QString reference = Clean(reference1.trimmed());
    if (!IsBlank(reference2))
        reference += u"::"_s + Clean(reference2.trimmed());
    // Repeats the reference after each piece of equipment. The first reference decides: when it is
    // blank nothing is written, even if the second is filled.
    auto writeReference = [&] {
        if (!IsBlank(reference1))
            AddSegment(u"RFF+AAQ:"_s + reference + QLatin1Char('\''));
    };
    const QString wanted = letterNumber.trimmed();
    auto matches = [&wanted](const TKarVerzendInfo &cart) { return cart.letterNumber.trimmed() == wanted; };

    // In this case no single cart is named: the number of matching entries and the sum of their
    // shelves are written as totals, and the method ends here.
    if ((IsText(DocumentCode, "103") || IsText(DocumentCode, "106")) && intermediaryGiven && IsFhOrVrm(a)) {
        AddSegment(u"EQD+BX++0'"_s);
        writeReference();
        int count = 0;
        int shelves = 0;
        for (const TKarVerzendInfo &cart : carts) {
            if (matches(cart)) {
                ++count;
                shelves += cart.shelfCount;
            }
        }
        QString type;
        if (!carts.empty()) {
            const TKarVerzendInfo &last = carts.back();
            type = last.cartType.trimmed();
            // The length test is needed because this is a text comparison, in which "0015" also
            // lies between "001" and "006". The type comes from the last cart of the list, but is
            // corrected only if that cart belongs to the letter.
            if (matches(last) && (type < QLatin1String("001") || type > QLatin1String("006") || type.size() != 3))
                type = u"001"_s;
            type = WithoutLeadingZeros(Clean(type));
        }
        AddSegment(u"EQD+999++"_s + type + QLatin1Char('\''));
        AddSegment(u"EQN+"_s + QString::number(count) + QLatin1Char('\''));
        writeReference();
        AddSegment(u"EQD+999++"_s + (type == QLatin1String("1") ? u"19"_s : u"11"_s) + QLatin1Char('\''));
        AddSegment(u"EQN+"_s + QString::number(shelves) + QLatin1Char('\''));
        writeReference();
        AdvanceBusyMill();
        return;
    }

    std::vector<const TKarVerzendInfo *> toWrite;
    bool mixed = false;
    if (wanted.isEmpty()) {
        for (const TKarVerzendInfo &cart : carts) {
            toWrite.push_back(&cart);
            // Only set when all carts are written; with a letter number given, mixed stays false
            // and no cart is skipped for its type.
            if (cart.cartType != carts.front().cartType)
                mixed = true;
        }
    } else {
        // Takes the whole stretch from the first to the last match, including carts of other
        // letters in between: with letters 7, 8, 7 and 7 wanted, all three are candidates. Without
        // a match first stays -1 and nothing is written.
        qsizetype first = -1;
        qsizetype last = -1;
        for (qsizetype i = 0; i < qsizetype(carts.size()); ++i) {
            if (matches(carts[size_t(i)])) {
                if (first < 0)
                    first = i;
                last = i;
            }
        }
        // If any entry in the stretch has a cart count, only entries with one are written, so
        // counts 1, 0, 0 give one cart. If none has, all are written.
        bool anyCounted = false;
        for (qsizetype i = first; first >= 0 && i <= last; ++i)
            anyCounted = anyCounted || carts[size_t(i)].cartCount > 0;
        for (qsizetype i = first; first >= 0 && i <= last; ++i) {
            if (!anyCounted || carts[size_t(i)].cartCount > 0)
                toWrite.push_back(&carts[size_t(i)]);
        }
    }
    const bool vba = IsText(a, "VBA   ");
    const QString supplier6 = ZeroPadLeft(Clean(SupplierNumber).trimmed(), 6);
    for (const TKarVerzendInfo *cart : toWrite) {
        QString id;
        if (vba) {
            // The first cart has no firstLetter, so its own letter number is used instead.
            const QString ref = Clean(cart->firstLetter.isEmpty() ? cart->letterNumber : cart->firstLetter);
            id = supplier6 + (ref.size() < 6 ? ref : ref.mid(1, 5));
        } else {
            id = Clean(TrimLeftSpaces(cart->cartId));
            if (IsBlank(id) && IsText(a, "VON   "))
                id = u"0"_s;
        }
        const QString originalType = cart->cartType.trimmed();
        QString type = TrimLeftSpaces(cart->cartType);
        int shelves = cart->shelfCount;
        // Other types are written as 001 without shelves, and so is every cart of an intermediary
        // sale outside FH and VRM.
        if ((type != QLatin1String("001") && type != QLatin1String("002") && type != QLatin1String("006"))
            || (intermediaryGiven && !IsFhOrVrm(a))) {
            type = u"001"_s;
            shelves = 0;
        }
        if (type == QLatin1String("006"))
            type = u"002"_s;
        // Tests the type as stored, not the replaced one. In a list of types 001 and 003 the first
        // is skipped, while the second, now also 001, is still written.
        if (mixed && originalType == QLatin1String("001"))
            continue;
        type = WithoutLeadingZeros(Clean(type));
        // Replaces the type only after the shelves are settled, because the rules above need the
        // real type.
        if (intermediaryGiven)
            type = IsText(a, "VON   ") ? u"999"_s : u"0"_s;
        AddSegment(u"EQD+BX+"_s + id + QLatin1Char('+') + type + QLatin1Char('\''));
        if (shelves != 0)
            AddSegment(u"EQN+"_s + QString::number(shelves) + QLatin1Char(':')
                       + (type == QLatin1String("1") ? u"19"_s : u"11"_s) + QLatin1Char('\''));
        writeReference();
    }
    AdvanceBusyMill();
}
