/*
 * Reads PRICAT day statements. ProcessMessage starts at the UNH segment, fills a header until the
 * first PGI and from there collects one batch per PGI. ReadBatchSegment puts each segment into
 * that batch, guided by TContexts, which remembers what the preceding segments opened, since one
 * tag can mean different things under an auction, a grower or a buyer line. A batch is complete
 * only when the next PGI or the end of the message arrives; FinishBatch then settles the product
 * data and HandleLine receives it. One batch object is reused, so it and the contexts are cleared
 * in between.
 */
#include "edi/pricat_reader.h"

#include "core/general/text_functions.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// UNZ closes the whole interchange; taking it as an end too stops a message whose UNT is absent
// from running on.
bool IsPricatEndTag(const QString &tag)
{
    return tag == QLatin1String("UNT") || tag == QLatin1String("UNZ");
}

// The type of the UNH segment as ProcessMessage reports it; true for a day
// statement.
bool IsPricat(TEdiSegment &unh, QString &type)
{
    // The count includes the tag itself, hence the minus one. With fewer than two data elements
    // `type` is left as the caller set it.
    if (unh.ElementCount() - 1 < 2)
        return false;
    type = unh.GetComponent(2, 0);
    return type == QLatin1String("PRICAT");
}

// "20240315" gives "15-03-24". Characters after the eighth are ignored, so a value with a time
// behind the date works too; a shorter one gives an empty text, not half a date.
QString ShortDate(const QString &ccyymmdd)
{
    const QString d = ccyymmdd.left(8);
    return d.size() < 8 ? QString() : d.mid(6, 2) + QLatin1Char('-') + d.mid(4, 2) + QLatin1Char('-') + d.mid(2, 2);
}

// As ShortDate, but with the century: "20240315" gives "15-03-2024".
QString LongDate(const QString &ccyymmdd)
{
    const QString d = ccyymmdd.left(8);
    return d.size() < 8 ? QString() : d.mid(6, 2) + QLatin1Char('-') + d.mid(4, 2) + QLatin1Char('-') + d.left(4);
}

// The line number a buyer line names as its batch line. One that does not fit
// refuses the file (the reader sends it to Ongeldig) instead of wrapping
// round to another line's number.
int LineNumber(const QString &text)
{
    const double value = std::round(TextToFloat(text));
    // Written as a negated range test so that a NaN, which fails both comparisons, is refused as
    // well. The cast to int below is undefined for a value outside the range.
    if (!(value >= double(std::numeric_limits<int>::min()) && value <= double(std::numeric_limits<int>::max())))
        throw std::range_error(QStringLiteral("het regelnummer %1 is te groot").arg(text.trimmed()).toStdString());
    return int(value);
}

// An EDIFACT number is digits with at most one decimal mark and a leading
// minus sign; one written with an exponent ("-1e308") would be read as its
// mantissa alone.
bool HasExponent(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i) == QLatin1Char(' '))
        ++i;
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        ++i;
    // A digit must come before the "e": "12E3" is reported, a text such as "EUR" is not.
    bool digits = false;
    while (i < n && (text.at(i).isDigit() || text.at(i) == QLatin1Char('.'))) {
        digits = digits || text.at(i).isDigit();
        ++i;
    }
    return digits && i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'));
}

}  // namespace

// The object is reused from one PGI to the next, so a field added to the batch must be reset here
// too, or a batch that lacks its segment would inherit the previous batch's value.
void TPricatBatch::Clear()
{
    for (QString *text : {&Sequence, &DeliveryNoteNumber, &AuctionLocationCode, &GrowerNumber, &SaleDate, &SaleTime,
                          &Clock, &Inspector, &PriceInstrument, &VbnProduct, &PackagingCode, &CarrierType,
                          &ReferenceACL, &ReferenceAID, &ReferenceIL, &ReferenceAIR, &ReferenceAAG})
        text->clear();
    AveragePrice = PriceCT = PricePC = PricePE = 0;
    CarrierCount = ItemsPerPackage = LayersPerCarrier = 0;
    AllowanceFlags.fill(false);
    AllowancePercentages.fill(0);
    AllowanceAmounts.fill(0);
    UnitPriceBasis = 0;
    ReferencesIRN.clear();
    NumberFault.clear();
    Characteristics.Clear();
    InformationLines.Clear();
    Buyers.Clear();
}

TEdiPricat::TEdiPricat(QObject *owner, TBusyWorkerLog *window, int busyKind, const QString &caption,
                       const QString &options, bool *cancelFlag, bool &ok)
    : TEdiInlezer(owner, window, busyKind, caption, options, cancelFlag, ok)
{
    // The default list is read once, at construction: an observer added to it later reaches only
    // the readers made after that.
    for (const TObserver &observer : DefaultPricatObservers())
        AddObserver(observer);
}

// Built at first use, so other files can add to it during their static initialisation whatever the
// order. Callers change the list itself through the reference.
std::vector<TEdiPricat::TObserver> &DefaultPricatObservers()
{
    static std::vector<TEdiPricat::TObserver> observers;
    return observers;
}

// The observers get `m_recordBuffer`, not the header or the batch. True tells ProcessMessage that
// the batch was accepted.
bool TEdiPricat::HandleLine(TPricatMsgHdr &, TPricatBatch &)
{
    NotifyObservers(m_recordBuffer);
    return true;
}

void TEdiPricat::NotifyObservers(const TStrList &record) const
{
    for (const TObserver &observer : m_observers)
        observer(record);
}

bool TEdiPricat::HandleMessageEnd(TPricatMsgHdr &, TPricatBatch &)
{
    return true;
}

// What the segments just read make of the next ones.
struct TEdiPricat::TContexts {
    // Whose group the segments after a NAD belong to. RFF is read differently under the auction
    // than under the grower, and LOC and CTA count only under the auction.
    enum class Party { None, Auction, Grower };
    Party party = Party::None;
    // 2 inner packaging, 3 outer (the cart), 0 none.
    int packaging = 0;
    // True from a product LIN for as long as only PIA and IMD follow, so that those describe this
    // product.
    bool productLine = false;
    // True while the segments belong to the buyer added last; PRI, DTM, NAD and FTX then fill that
    // buyer instead of the batch.
    bool buyerEntry = false;
    // Index into the batch's allowance arrays for the PCD and MOA that follow an ALC; -1 when
    // there is none or its code is unknown.
    int allowance = -1;
    // The batch so far: a LIN of any kind, a product line.
    bool sawLine = false;
    bool sawProductLine = false;
    // PIA and IMD before the first LIN, kept until the batch shows whether
    // it has a product line of its own.
    QString pendingVbn;
    // Kept apart from the text, since a PIA may have been read with an empty code.
    bool hasPendingVbn = false;
    QList<TVeilPrdKnm> pendingCharacteristics;

    void Clear() { *this = TContexts(); }
};

namespace {

// A code-list indication in component 1 or 2 of the element.
bool CodeList(TAlgEdiFile &file, int element, const char *code)
{
    return file.GetComponent(element, 1) == QLatin1String(code) || file.GetComponent(element, 2) == QLatin1String(code);
}

int AllowanceIndex(const QString &code)
{
    // The order is the position in the batch's allowance arrays, so "FC" gives 3. It must stay
    // equal to kAllowanceCodes in ReadBatchSegment, which names the same index in the fault texts.
    static const char *const codes[] = {"AAC", "CAB", "FA", "FC", "PAD", "FI", "TD"};
    for (int i = 0; i < kPricatAllowanceCount; ++i) {
        if (code == QLatin1String(codes[i]))
            return i;
    }
    return -1;
}

// The segments of a batch the reader takes, told apart once per segment.
enum class TBatchSegment { Other, Lin, Dtm, Pri, Alc, Pcd, Moa, Nad, Loc, Rff, Cta, Pat, Pac, Mea, Pia, Imd, Qty, Ftx };

struct TBatchSegmentKind {
    const char *tag;
    TBatchSegment kind;
    // The fewest data elements it must hold to be used.
    int minimumElements;
};

// A minimum of 0 does not admit an empty segment: ReadBatchSegment asks for at least one element
// anyway. ALC, whose code stands in element 5, does its own count there.
const TBatchSegmentKind kBatchSegments[] = {
    {"LIN", TBatchSegment::Lin, 4}, {"DTM", TBatchSegment::Dtm, 1}, {"PRI", TBatchSegment::Pri, 1},
    {"ALC", TBatchSegment::Alc, 0}, {"PCD", TBatchSegment::Pcd, 0}, {"MOA", TBatchSegment::Moa, 0},
    {"NAD", TBatchSegment::Nad, 2}, {"LOC", TBatchSegment::Loc, 2}, {"RFF", TBatchSegment::Rff, 1},
    {"CTA", TBatchSegment::Cta, 2}, {"PAT", TBatchSegment::Pat, 2}, {"PAC", TBatchSegment::Pac, 3},
    {"MEA", TBatchSegment::Mea, 3}, {"PIA", TBatchSegment::Pia, 2}, {"IMD", TBatchSegment::Imd, 3},
    {"QTY", TBatchSegment::Qty, 1}, {"FTX", TBatchSegment::Ftx, 3}};

const TBatchSegmentKind &BatchSegmentOf(const QString &tag)
{
    // Static, since a reference to it is returned. The length test below also guards the three
    // at() calls in the loop.
    static const TBatchSegmentKind kOther{"", TBatchSegment::Other, 0};
    if (tag.size() != 3)
        return kOther;
    for (const TBatchSegmentKind &kind : kBatchSegments) {
        if (tag.at(0) == QLatin1Char(kind.tag[0]) && tag.at(1) == QLatin1Char(kind.tag[1]) &&
            tag.at(2) == QLatin1Char(kind.tag[2]))
            return kind;
    }
    return kOther;
}

TVeilPrdKnm Characteristic(TAlgEdiFile &file)
{
    // Element 3 is tried first, with the code in component 1 and the value in component 0. If that
    // code is blank, element 2 supplies it; the value already read is kept unless it is blank too,
    // when component 3 replaces it.
    TVeilPrdKnm item;
    item.Code = file.GetComponent(3, 1);
    item.Value = file.GetComponent(3, 0);
    if (!IsBlank(item.Code)) {
        if (file.GetElement(1) == QLatin1String("B"))
            item.Description = file.GetComponent(3, 3);
    } else {
        // The delivery-note layout.
        item.Code = file.GetComponent(2, 0);
        if (IsBlank(item.Value))
            item.Value = file.GetComponent(3, 3);
    }
    return item;
}

}  // namespace

// Called when a batch has all its segments, just before it is handed over. Only then is it certain
// that no product LIN came, so the PIA and IMD held back can be taken as the batch's own. They are
// emptied afterwards, so a second call adds nothing twice.
void TEdiPricat::FinishBatch(TPricatBatch &batch, TContexts &contexts)
{
    if (contexts.sawProductLine)
        return;
    // The older layout: the product's segments stand before the buyers.
    if (contexts.hasPendingVbn)
        batch.VbnProduct = contexts.pendingVbn;
    for (const TVeilPrdKnm &item : contexts.pendingCharacteristics)
        batch.Characteristics.Items(batch.Characteristics.Add()) = item;
    contexts.hasPendingVbn = false;
    contexts.pendingCharacteristics.clear();
}

// Works in three steps: contexts the segment breaks are closed, segments that are too short are
// dropped, then the tag and the open context decide where the values go. Closing comes first, so
// an unknown or short segment still ends a group. A tag that opens a context also closes the old
// one first: a second PAC sets `packaging` to 0 before it sets 2 or 3.
void TEdiPricat::ReadBatchSegment(TAlgEdiFile &file, const QString &tag, TPricatBatch &batch, TContexts &contexts)
{
    using Party = TContexts::Party;
    using Kind = TBatchSegment;
    const TBatchSegmentKind &segment = BatchSegmentOf(tag);
    const Kind type = segment.kind;

    // Every context that this segment does not continue ends here.
    const bool partyGoesOn = contexts.party == Party::Auction
                                 ? (type == Kind::Loc || type == Kind::Rff || type == Kind::Cta)
                                 : type == Kind::Rff;
    if (!partyGoesOn)
        contexts.party = Party::None;
    if (type != Kind::Mea)
        contexts.packaging = 0;
    if (type != Kind::Pia && type != Kind::Imd)
        contexts.productLine = false;
    if (type != Kind::Qty && type != Kind::Dtm && type != Kind::Nad && type != Kind::Ftx && type != Kind::Pri)
        contexts.buyerEntry = false;
    if (type != Kind::Pcd && type != Kind::Moa)
        contexts.allowance = -1;
    if (type == Kind::Other)
        return;

    // Counted before anything is read: reading an element makes it.
    const int elements = file.ElementCount() - 1;
    if (elements < segment.minimumElements || elements < 1)
        return;
    const QString qualifier = file.GetComponent(1, 0);
    // A number as the batch takes it; one with an exponent is marked for the
    // booking to refuse the batch, as it refuses one too long for its field.
    auto number = [&batch](const QString &text, const QString &what) {
        // Only the first fault is kept, as the text for the whole batch. The value is still
        // returned and stored, so reading goes on.
        if (batch.NumberFault.isEmpty() && HasExponent(text))
            batch.NumberFault = QStringLiteral("%1 %2 is geen geldig getal (een EDIFACT-getal heeft geen exponent)")
                                    .arg(what, text.trimmed());
        return TextToFloat(text);
    };
    static const char *const kAllowanceCodes[] = {"AAC", "CAB", "FA", "FC", "PAD", "FI", "TD"};
    // A LIN has already closed the buyer entry above, so this is null when Buyers.Add runs below,
    // and no pointer is held while the list grows.
    TPricatBuyer *buyer = contexts.buyerEntry && batch.Buyers.Count() > 0
                              ? &batch.Buyers.Items(batch.Buyers.Count() - 1)
                              : nullptr;

    if (type == Kind::Lin) {
        const QString indicator = file.GetComponent(4, 0);
        // Set for every indicator, also one not handled here: from the first LIN on, a PIA or IMD
        // outside a product line is no longer held back.
        contexts.sawLine = true;
        if (indicator == QLatin1String("0")) {
            contexts.productLine = true;
            contexts.sawProductLine = true;
            // The batch has its own product line: what stood before any
            // line is not the product's.
            contexts.hasPendingVbn = false;
            contexts.pendingCharacteristics.clear();
        } else if (indicator == QLatin1String("1")) {
            TPricatBuyer &line = batch.Buyers.Items(batch.Buyers.Add());
            // Called for its exponent check alone; the result is dropped. LineNumber then rounds
            // the same text and throws when it does not fit, which leaves ProcessMessage before
            // this batch is handed over.
            number(file.GetComponent(4, 1), QStringLiteral("het transactienummer"));
            line.ParentLineNumber = LineNumber(file.GetComponent(4, 1));
            line.LineAction = file.GetElement(2);
            line.Number = file.GetElement(5);
            contexts.buyerEntry = true;
        }
    } else if (type == Kind::Dtm) {
        const QString format = file.GetComponent(1, 2);
        const QString value = file.GetComponent(1, 1);
        if (buyer && (qualifier == QLatin1String("7") || qualifier == QLatin1String("97"))) {
            QString &date = qualifier == QLatin1String("7") ? buyer->AuctionDate : buyer->SecondDate;
            QString &time = qualifier == QLatin1String("7") ? buyer->AuctionTime : buyer->SecondTime;
            // A buyer's date and time come from separate DTM segments: format 102 fills the date,
            // any other format the time.
            if (format == QLatin1String("102"))
                date = LongDate(value);
            else
                time = EdiTimeText(value, format, 8);
        } else if (!buyer && qualifier == QLatin1String("35")) {
            batch.SaleDate = EdiDateText(value, format, 8);
            batch.SaleTime = EdiTimeText(value, format, 8);
        }
    } else if (type == Kind::Pri) {
        // Read before the qualifier is looked at, so an exponent marks the batch even when this
        // price is not one that gets stored.
        const double price = number(file.GetComponent(1, 1), QStringLiteral("de prijs"));
        if (buyer) {
            if (qualifier == QLatin1String("INV"))
                buyer->Price = price;
        } else if (qualifier == QLatin1String("AAD")) {
            batch.AveragePrice = price;
            batch.UnitPriceBasis =
                int(std::lround(number(file.GetComponent(1, 4), QStringLiteral("de prijsbasis"))));
        } else if (qualifier == QLatin1String("AAF")) {
            const QString kind = file.GetComponent(1, 2);
            if (kind == QLatin1String("CT"))
                batch.PriceCT = price;
            else if (kind == QLatin1String("PC"))
                batch.PricePC = price;
            else if (kind == QLatin1String("PE"))
                batch.PricePE = price;
        }
    } else if (type == Kind::Alc) {
        if (elements >= 5) {
            // An unknown code leaves `contexts.allowance` at the -1 set above, so the PCD and MOA
            // behind it are ignored instead of landing on the previous allowance.
            const int kind = AllowanceIndex(file.GetElement(5));
            if (kind >= 0) {
                batch.AllowanceFlags[std::size_t(kind)] = true;
                contexts.allowance = kind;
            }
        }
    } else if (type == Kind::Pcd) {
        // Taken as a fraction and stored as a percentage: 0.05 becomes 5. The MOA amount below is
        // stored unscaled.
        if (contexts.allowance >= 0)
            batch.AllowancePercentages[std::size_t(contexts.allowance)] =
                number(file.GetComponent(1, 2),
                       QStringLiteral("het percentage %1").arg(QLatin1String(kAllowanceCodes[contexts.allowance]))) *
                100.0;
    } else if (type == Kind::Moa) {
        if (contexts.allowance >= 0)
            batch.AllowanceAmounts[std::size_t(contexts.allowance)] =
                number(file.GetComponent(1, 2),
                       QStringLiteral("het bedrag %1").arg(QLatin1String(kAllowanceCodes[contexts.allowance])));
    } else if (type == Kind::Nad) {
        const QString party = file.GetElement(1);
        if (buyer) {
            // Under an open buyer a NAD can only name that buyer; it opens no auction or grower
            // group.
            if (party == QLatin1String("BY") && (CodeList(file, 2, "160") || CodeList(file, 2, "164"))) {
                buyer->BuyerNumber = file.GetComponent(2, 0);
                if (elements >= 4)
                    buyer->BuyerName = file.GetComponent(4, 0);
            }
        } else if (party == QLatin1String("AV") && CodeList(file, 2, "160")) {
            contexts.party = Party::Auction;
            // Trimmed before padding, so that blanks do not count towards the two places: " 7"
            // becomes "07".
            const QString id = file.GetComponent(2, 0).trimmed();
            batch.AuctionLocationCode = PadLeft(id, 2, QLatin1Char('0'));
        } else if (party == QLatin1String("MF") && CodeList(file, 2, "164")) {
            contexts.party = Party::Grower;
            batch.GrowerNumber = file.GetComponent(2, 0);
        }
    } else if (type == Kind::Loc) {
        if (contexts.party == Party::Auction && qualifier == QLatin1String("16"))
            batch.Clock = file.GetElement(2);
    } else if (type == Kind::Rff) {
        const QString value = file.GetComponent(1, 1);
        // IRN references are collected up to five and later ones dropped; each of the other
        // references keeps the last value read.
        if (contexts.party == Party::Auction) {
            if (qualifier == QLatin1String("IL"))
                batch.ReferenceIL = value;
            else if (qualifier == QLatin1String("AIR"))
                batch.ReferenceAIR = value;
            else if (qualifier == QLatin1String("AAG"))
                batch.ReferenceAAG = value;
            else if (qualifier == QLatin1String("IRN") && batch.ReferencesIRN.size() < 5)
                batch.ReferencesIRN << value;
        } else if (contexts.party == Party::Grower) {
            if (qualifier == QLatin1String("ACL"))
                batch.ReferenceACL = value;
            else if (qualifier == QLatin1String("AID"))
                batch.ReferenceAID = value;
        }
    } else if (type == Kind::Cta) {
        if (contexts.party == Party::Auction && qualifier == QLatin1String("MC"))
            batch.Inspector = file.GetElement(2);
    } else if (type == Kind::Pat) {
        if (qualifier == QLatin1String("1") && CodeList(file, 2, "150"))
            batch.PriceInstrument = file.GetComponent(2, 0);
    } else if (type == Kind::Pac) {
        // The level in component 0, or component 1 when that is blank.
        const QString level = file.GetComponent(2, 0).isEmpty() ? file.GetComponent(2, 1) : file.GetComponent(2, 0);
        // The level is remembered for the MEA segments that follow: 2 makes them give the items
        // per package, 3 the layers per carrier. When the code list does not match, `packaging`
        // stays 0 and those measurements are not stored.
        if (level == QLatin1String("2") && CodeList(file, 3, "172")) {
            contexts.packaging = 2;
            batch.PackagingCode = file.GetComponent(3, 0);
        } else if (level == QLatin1String("3") && CodeList(file, 3, "146")) {
            contexts.packaging = 3;
            batch.CarrierType = file.GetComponent(3, 0);
            batch.CarrierCount = std::round(number(file.GetElement(1), QStringLiteral("het aantal karren")));
        }
    } else if (type == Kind::Mea) {
        if (qualifier == QLatin1String("AAE")) {
            const QString unit = file.GetComponent(3, 0);
            const double value = std::round(number(file.GetComponent(3, 1), QStringLiteral("de maat")));
            // An MEA does not end `packaging`, so several can follow one PAC; a unit that does not
            // belong to the level is skipped.
            if (contexts.packaging == 2 && unit == QLatin1String("1"))
                batch.ItemsPerPackage = value;
            else if (contexts.packaging == 3 && unit == QLatin1String("4"))
                batch.LayersPerCarrier = value;
        }
    } else if (type == Kind::Pia) {
        if (qualifier == QLatin1String("5") && CodeList(file, 2, "161")) {
            // Under a product LIN the code is stored at once, before any LIN it waits for
            // FinishBatch, and after a LIN of another kind it is ignored. IMD below follows the
            // same rule.
            if (contexts.productLine) {
                batch.VbnProduct = file.GetComponent(2, 0);
            } else if (!contexts.sawLine) {
                contexts.pendingVbn = file.GetComponent(2, 0);
                contexts.hasPendingVbn = true;
            }
        }
    } else if (type == Kind::Imd) {
        if (contexts.productLine)
            batch.Characteristics.Items(batch.Characteristics.Add()) = Characteristic(file);
        else if (!contexts.sawLine)
            contexts.pendingCharacteristics.append(Characteristic(file));
    } else if (type == Kind::Qty) {
        if (buyer && qualifier == QLatin1String("66"))
            buyer->Packages = std::round(number(file.GetComponent(1, 1), QStringLiteral("het aantal fust")));
    } else if (type == Kind::Ftx) {
        // While a buyer is open an AAO text is ignored; it becomes an information line only at
        // batch level.
        if (buyer) {
            if (qualifier == QLatin1String("CHG") &&
                (file.GetComponent(3, 1) == QLatin1String("KOR") || file.GetElement(2) == QLatin1String("KOR"))) {
                buyer->ChargeCode = file.GetComponent(3, 0);
                if (elements >= 4)
                    buyer->ChargeText = file.GetComponent(4, 0);
            }
        } else if (qualifier == QLatin1String("AAO")) {
            TVeilBIMut &info = batch.InformationLines.Items(batch.InformationLines.Add());
            info.Reference = file.GetComponent(3, 0);
            info.Text1 = file.GetComponent(4, 0);
            info.Text2 = file.GetComponent(4, 1);
        }
    }
}

TEdiInlezer::TTypeCheck TEdiPricat::CheckMessageType(TEdiSegment &unh, QString &type) const
{
    return IsPricat(unh, type) ? TTypeCheck::OwnType : TTypeCheck::OtherType;
}

// True only when the message was read to its end and nothing was refused. The flags tell the
// failures apart: another type leaves `notMine` true, an unaccepted version or association code
// gives `typeKnown` without `versionOk`, and a cancelled or refused message has both set.
bool TEdiPricat::ProcessMessage(TAlgEdiFile &file, const QString &, TAlgIchHdr &interchange, bool &typeKnown,
                                bool &versionOk, bool &notMine, bool *cancelFlag, QString &messageType,
                                QString &messageVersion)
{
    typeKnown = false;
    versionOk = false;
    notMine = true;
    auto cancelled = [cancelFlag] { return cancelFlag && *cancelFlag; };
    if (!IsPricat(file.Segment(), messageType))
        return false;
    typeKnown = true;
    notMine = false;
    messageVersion = file.GetComponent(2, 1);
    const QString association = file.GetComponent(2, 4);
    // A version that is not a number becomes 0 and so falls outside 21 to 26.
    const int version = messageVersion.toInt();
    if (version < 21 || version > 26 ||
        (association != QLatin1String("PTYVWD") && association != QLatin1String("PVWEDI") &&
         association != QLatin1String("DAGSTA")))
        return false;

    versionOk = true;
    TPricatMsgHdr header;
    header.MessageType = messageType;
    header.MessageVersion = messageVersion;
    header.MessageRelease = file.GetComponent(2, 2);
    header.MessageReference = file.GetElement(1);
    header.ControllingAgency = file.GetComponent(2, 3);
    header.AssociationCode = association;
    TPricatBatch batch;
    bool inBatch = false;
    bool firstBatch = true;
    TContexts contexts;
    // A batch the handler refused does not stop the others, but the message
    // does not count as read: its file goes aside with the handler's reason.
    bool whole = true;
    // Does nothing before the first PGI, so a message without batches never reaches HandleLine.
    // The control reference is set before the call, so that it is there while the batch is
    // handled.
    auto handOver = [&] {
        if (!inBatch)
            return;
        FinishBatch(batch, contexts);
        InterchangeControlReference = interchange.ControlReference;
        if (!HandleLine(header, batch))
            whole = false;
    };
    while (!cancelled()) {
        file.NextSegment();
        if (file.Eof())
            break;
        const QString tag = file.Tag();
        if (IsPricatEndTag(tag))
            break;
        if (tag == QLatin1String("PGI")) {
            // Counted before the components are read, since reading an element makes it.
            const bool hasLetter = file.ElementCount() - 1 >= 2;
            // The finished batch must go out before the same object is cleared for the new one.
            // The contexts are cleared with it, so no PIA or IMD held back crosses a PGI.
            handOver();
            batch.Clear();
            contexts.Clear();
            inBatch = true;
            if (hasLetter) {
                batch.Sequence = file.GetComponent(2, 0);
                batch.DeliveryNoteNumber = file.GetComponent(2, 3);
                // A bare "1" is replaced by note number plus sequence: "123456" and "A" give
                // "123456A". This is tried at the first PGI only, so later batches do not change
                // the reference.
                if (firstBatch && header.MessageReference == QLatin1String("1"))
                    header.MessageReference = batch.DeliveryNoteNumber + batch.Sequence;
            }
            firstBatch = false;
            continue;
        }
        // From the first PGI on no segment reaches the header code below, so a NAD or DTM found
        // there belongs to the batch.
        if (inBatch) {
            ReadBatchSegment(file, tag, batch, contexts);
            continue;
        }
        const int elements = file.ElementCount() - 1;
        if (elements < 1)
            continue;
        const QString qualifier = file.GetComponent(1, 0);
        if (tag == QLatin1String("BGM")) {
            header.DocumentCode = file.GetElement(1);
            if (elements >= 2)
                header.DocumentNumber = file.GetElement(2);
            if (elements >= 3)
                header.MessageFunction = file.GetElement(3);
            header.Final = header.MessageFunction == QLatin1String("47");
        } else if (tag == QLatin1String("NAD") && elements >= 2 && qualifier == QLatin1String("MF") &&
                   CodeList(file, 2, "164")) {
            header.GrowerNumber = file.GetComponent(2, 0);
        } else if (tag == QLatin1String("DTM") && (qualifier == QLatin1String("137") || qualifier == QLatin1String("97"))) {
            const QString format = file.GetComponent(1, 2);
            const QString value = file.GetComponent(1, 1);
            // Format 102 gives a date, 203 a date and a time: "202403151430" becomes "15-03-24"
            // and "14:30". Any other format leaves both texts empty.
            const QString date = format == QLatin1String("102") || format == QLatin1String("203") ? ShortDate(value) : QString();
            const QString time = format == QLatin1String("203") ? value.mid(8, 2) + QLatin1Char(':') + value.mid(10, 2)
                                                                 : QString();
            if (qualifier == QLatin1String("137")) {
                header.DocumentDate = date;
                header.DocumentTime = time;
            } else {
                header.CompilationDate = date;
                header.CompilationTime = time;
            }
        }
    }
    // Tested before the last hand-over, so a cancelled message does not pass on a half-read batch;
    // earlier batches have already gone to HandleLine.
    if (cancelled())
        return false;
    // The last batch has no PGI after it that would hand it over.
    handOver();
    // Called after a refusal too, and when no PGI came; the batch is then still empty.
    if (!HandleMessageEnd(header, batch))
        whole = false;
    return whole;
}

// Supplies the reader type and the caption; folders, counters, factory and cancel flag go on to
// ReadEdiDirectory unchanged.
bool ReadPricatDirectory(QObject *owner, TBusyWorkerLog *window, int busyKind, bool *cancelFlag, int &messageCount,
                         int &fileCount, const TEdiReaderFactory<TEdiPricat> &handler, const QString &invalidDir,
                         const QString &otherKindDir, const QString &processedDir, const QString &mask,
                         const QString &directory, const QString &options)
{
    return ReadEdiDirectory<TEdiPricat>(owner, window, busyKind, cancelFlag, messageCount, fileCount, handler,
                                        QStringLiteral("Inlezen Dagafschriften"), invalidDir, otherKindDir,
                                        processedDir, mask, directory, options);
}
