/*
 * Reads EDIFACT order and order response messages segment by segment into one message header and
 * one line record that is used again for each LIN. ProcessMessage tests type, version and
 * association code, then ParseOrderMessage collects the segments. A line goes through CheckLine
 * and StoreMessage as soon as the next LIN shows it is finished, the last one after the UNT has
 * proved the message whole; CompleteMessage closes the message. When the parse fails or is
 * stopped, ProcessMessage calls DiscardMessage and logs the reason, if there is one. The hook
 * bodies given here accept no line and store nothing.
 */
#include "edi/florecom_order_reader.h"

#include "core/general/text_functions.h"
#include "core/message_logger.h"

#include <cmath>
#include <cstddef>
#include <exception>
#include <limits>
#include <stdexcept>

namespace {

// text == QLatin1String(value), for the literal tags and codes the reader
// compares every segment with: a length that differs decides at once. Each
// segment meets a chain of them, so they are made in place.
template <std::size_t N>
[[gnu::always_inline]] inline bool Is(const QString &text, const char (&value)[N])
{
    // N counts the closing NUL of the literal: "UNT" arrives as N = 4 and is compared over 3
    // characters.
    constexpr qsizetype length = qsizetype(N) - 1;
    if (text.size() != length)
        return false;
    const QChar *chars = text.constData();
    for (qsizetype i = 0; i < length; ++i) {
        // Going through unsigned char keeps a byte above 127 at its Latin-1 value; a signed char
        // would be extended to another code unit and never match.
        if (chars[i].unicode() != char16_t(static_cast<unsigned char>(value[i])))
            return false;
    }
    return true;
}

// Is(file.GetComponent(i, j), value), without making the component's text.
template <std::size_t N>
bool ComponentIs(TAlgEdiFile &file, int i, int j, const char (&value)[N])
{
    return file.ComponentIs(i, j, QLatin1StringView(value, qsizetype(N) - 1));
}

// The type of the UNH segment as ProcessMessage reports it; true for an
// order or an order response.
bool IsOrderMessage(TEdiSegment &unh, QString &type)
{
    // The count includes the tag as element 0, so 3 means that element 2, the composite with the
    // type, is there. With a shorter UNH `type` keeps what the caller had in it.
    if (unh.ElementCount() < 3)
        return false;
    // Filled before the comparison, so the caller also gets the name of a type that is refused.
    type = unh.GetComponent(2, 0);
    return Is(type, "ORDERS") || Is(type, "ORDRSP");
}

// A whole number of the message. One that does not fit (a quantity or line
// number from outside with more digits than any order has) refuses the
// message instead of becoming another number.
qint32 WholeNumber(const QString &text)
{
    // Mostly a few digits (after blanks, if any): their number at once, the
    // one TextToFloat reads of them.
    const qsizetype size = text.size();
    qsizetype first = 0;
    while (first < size && text[first] == QLatin1Char(' '))
        ++first;
    // Nine digits are the limit because 999999999 still fits in a qint32 and ten digits may not. "
    // 42" gives first = 2, two characters left and 42. An empty or all-blank text, a sign or a
    // decimal point leaves this path for the conversion below.
    if (size - first >= 1 && size - first <= 9) {
        qint32 digits = 0;
        qsizetype k = first;
        for (; k < size && text[k] >= QLatin1Char('0') && text[k] <= QLatin1Char('9'); ++k)
            digits = digits * 10 + (text[k].unicode() - u'0');
        if (k == size)
            return digits;
    }
    // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    const double value = std::round(TextToFloat(text));
    // The range test is written as a negation so that a NaN, for which both comparisons are false,
    // is refused as well.
    if (!(value >= double(std::numeric_limits<qint32>::min()) && value <= double(std::numeric_limits<qint32>::max())))
        throw std::range_error(QStringLiteral("het getal %1 is te groot").arg(text.trimmed()).toStdString());
    return qint32(value);
}

}  // namespace

// Puts the record back to empty for the next line. ParseOrderMessage uses one TFlcmMsgLin for the
// whole message and a segment sets just the fields it carries, so a field added to the type must
// be reset here too, or its value passes from one line to the next.
void TFlcmMsgLin::Clear()
{
    Parties.Clear();
    SubLine = false;
    Contract = false;
    Characteristics.Clear();
    Prices.Clear();
    Requirements.Clear();
    OtherReferences.Clear();
    Texts2.Clear();
    SubLineIndicator.clear();
    DocumentCode.clear();
    FreeText1.clear();
    FreeText2.clear();
    OfferReference.clear();
    ContractNumber.clear();
    SellerAgentOrderNumber.clear();
    BuyerOrderNumber.clear();
    BuyerAajReference.clear();
    SellerAgentAajReference.clear();
    SellerVnReference.clear();
    SellerAgentVnReference.clear();
    SellerAgentAagReference.clear();
    SellerAagReference.clear();
    ItemNumber.clear();
    Description.clear();
    QuantityUnit.clear();
    ItemIdentification1.clear();
    ItemIdentification2.clear();
    ItemIdentification3.clear();
    SupplierArticleNumber.clear();
    CustomerArticleNumber.clear();
    InnerPackageType.clear();
    InnerPackageDescriptionCode.clear();
    InnerPackageGeneralCode.clear();
    InnerPackageMarking.clear();
    InnerPackageMarkingType.clear();
    OuterPackageType.clear();
    OuterPackageDescriptionCode.clear();
    OuterPackageGeneralCode.clear();
    OuterPackageMarking.clear();
    OuterPackageMarkingType.clear();
    LineNumber = 0;
    SubLineNumber = 0;
    Quantity = 0;
    PiecesPerInnerPackage = 0;
    PiecesPerOuterPackage = 0;
    Unit2Measure = 0;
    Spare1 = 0;
    PackagesPerLayer = 0;
    LayersPerOuterPackage = 0;
    DeliveryDate.clear();
    DeliveryTime.clear();
    DocumentDate.clear();
    DocumentTime.clear();
    PaymentTermsCode.clear();
}

TFlrcmOrd::TFlrcmOrd(QObject *owner, TBusyWorkerLog *window, int busyKind, const QString &caption,
                     const QString &options, bool *cancelFlag, bool &ok)
    : TEdiInlezer(owner, window, busyKind, caption, options, cancelFlag, ok)
{
}

// Answers that the line is not wanted: the parser then skips StoreMessage, which does not count as
// a failed store. The third argument is the caller's notMine, left as it was here.
bool TFlrcmOrd::CheckLine(TAlgIchHdr &, TFlcmMsgHdr &, bool &, const QString &, TFlcmMsgLin &)
{
    return false;
}

// True counts as stored. A false does not stop the parse at once: the remaining lines are still
// offered and the message is refused at its end.
bool TFlrcmOrd::StoreMessage(TFlcmMsgHdr &, TFlcmMsgLin &, const QString &)
{
    return true;
}

// Called after a parse that failed, threw or was stopped. The lines before the last may have gone
// through StoreMessage by then, so a reader that writes them there has to take them back here.
void TFlrcmOrd::DiscardMessage() {}

// Called for a message found whole, after its last line was stored, or straight after the header
// part when it has no LIN. False makes the message fail.
bool TFlrcmOrd::CompleteMessage(TFlcmMsgHdr &, TAlgIchHdr &)
{
    return true;
}

bool TFlrcmOrd::ProcessCompanyDirectory(const QString &companyNumber, const QString &directory, const QString &mask,
                                        const QString &processedDir, const QString &unknownDir,
                                        const QString &invalidDir, const QString &options, int &fileCount,
                                        int &messageCount, bool &cancelled)
{
    // Set before the walk starts, so that it is in place when the first message reaches the hooks.
    CompanyNumber = companyNumber;
    return ProcessDirectory(directory, mask, processedDir, unknownDir, invalidDir, options, fileCount, messageCount,
                            cancelled);
}

TEdiInlezer::TTypeCheck TFlrcmOrd::CheckMessageType(TEdiSegment &unh, QString &type) const
{
    // The same test as ProcessMessage uses, so the two cannot disagree about which messages belong
    // to this reader.
    return IsOrderMessage(unh, type) ? TTypeCheck::OwnType : TTypeCheck::OtherType;
}

// Reports how far it got through the flags: another type leaves typeKnown false, a version it does
// not read gives typeKnown true with versionOk false, and both return before anything is parsed.
// notMine starts true and is cleared by a failure in the parse or by CheckLine, which receives it
// by reference.
bool TFlrcmOrd::ProcessMessage(TAlgEdiFile &file, const QString &options, TAlgIchHdr &header, bool &typeKnown,
                               bool &versionOk, bool &notMine, bool *cancelFlag, QString &messageType,
                               QString &messageVersion)
{
    typeKnown = false;
    versionOk = false;
    notMine = true;
    if (!IsOrderMessage(file.Segment(), messageType))
        return false;
    // Set before the parse, which takes the header's IsResponse from it.
    MessageKind = Is(messageType, "ORDERS") ? 0 : 1;
    typeKnown = true;
    messageVersion = file.GetComponent(2, 1);
    const QString association = file.GetComponent(2, 4);
    // Version and association code must both match. An association code that is to be read as well
    // has to be added here; until then its messages end with versionOk false and no error text.
    if (!Is(messageVersion, "D") ||
        (!Is(association, "DF0220") && !Is(association, "DF0221") && !Is(association, "DF0321")))
        return false;
    versionOk = true;
    bool parsed = false;
    // Besides a refused write this also catches the range_error of WholeNumber, so a number that
    // is too large ends as a failed message with its text in the log.
    try {
        parsed = ParseOrderMessage(file, options, cancelFlag, notMine, header);
    } catch (const std::exception &error) {
        // A table that refused a write (a record another workstation holds)
        // must not end the folder's walk with this file in the work place:
        // the message fails and its file goes to the invalid folder.
        notMine = false;
        header.ErrorText = QStringLiteral("FlorEcom-order niet verwerkt: %1").arg(QString::fromLocal8Bit(error.what()));
        parsed = false;
    }
    // A stop raised during the last steps counts as a failure too, so DiscardMessage can be called
    // after CompleteMessage has already answered true.
    if (parsed && !(cancelFlag && *cancelFlag))
        return true;
    DiscardMessage();
    // Reported here rather than by the file's walk: a pass whose log nobody
    // sees would lose the reason the file went to the invalid folder, so the
    // program's message log keeps it then.
    if (!header.ErrorText.trimmed().isEmpty()) {
        const QString text = header.ErrorText + QStringLiteral("  in Bestand  ") + file.FileName();
        // Emptied once it is copied, so the caller finds no reason left to report a second time.
        header.ErrorText.clear();
        if (!Report(1, text) && TheMessageLogger)
            TheMessageLogger->AddMessage(text);
    }
    return false;
}

// Starts with the file standing on the UNH and runs two loops: the header part up to the first
// LIN, then the line part from that LIN to the UNS, UNT, UNZ, next UNH or the end of the file.
// True means whole, stored and completed; a stop gives false without an error text.
bool TFlrcmOrd::ParseOrderMessage(TAlgEdiFile &file, const QString &options, bool *cancelFlag, bool &notMine,
                                  TAlgIchHdr &interchange)
{
    // Without a flag from the caller the parse cannot be stopped.
    auto cancelled = [cancelFlag] { return cancelFlag && *cancelFlag; };
    TFlcmMsgHdr header;
    TFlcmMsgLin line;
    // The UNH has to be copied before the first next(), because the Get calls read the current
    // segment. MessageReference is needed again at the end, to compare with the UNT.
    header.MessageType = file.GetComponent(2, 0);
    header.MessageVersion = file.GetComponent(2, 1);
    header.MessageRelease = file.GetComponent(2, 2);
    header.ControllingAgency = file.GetComponent(2, 3);
    header.AssociationCode = file.GetComponent(2, 4);
    header.AssociationCode2 = header.AssociationCode;
    header.MessageReference = file.GetElement(1);
    header.IsResponse = MessageKind == 1;
    header.ReplyTo = ReplyTo;
    ++MessageSequence;

    // The segments of the message read so far, its UNH included: its UNT
    // must name as many, or the message lost some on its way.
    int segments = 1;
    // Every move to another segment must go through here, or the count no longer agrees with the
    // UNT. UNH, BGM, LIN, QTY, UNT: it starts at 1, four moves make 5, and the UNT must say 5,
    // itself included. Reaching the end of the file adds nothing.
    auto next = [&] {
        file.NextSegment();
        if (!file.Eof())
            ++segments;
    };
    // What is wrong with the end of the message, once the parse has stopped:
    // a message cut short (the file ends, or its interchange or another
    // message begins, before its UNT) or one whose UNT counts other segments
    // or names another message is not whole, and nothing of it is kept.
    auto incomplete = [&]() -> QString {
        // The loops also stop at a UNS, so the segments between it and the UNT are passed over
        // here, where they still have to be counted.
        while (!file.Eof() && !Is(file.Tag(), "UNT") && !Is(file.Tag(), "UNZ") && !Is(file.Tag(), "UNH") &&
               !cancelled())
            next();
        // An empty text stands for a whole message and for a stop alike, which is why the callers
        // look at cancelled() before they trust it.
        if (cancelled())
            return QString();
        if (file.Eof())
            return QStringLiteral("het bestand eindigt voor het einde (UNT) van het bericht");
        if (!Is(file.Tag(), "UNT"))
            return QStringLiteral("het bericht heeft geen einde (UNT) voor de %1").arg(file.Tag());
        const QString count = file.GetElement(1).trimmed();
        // Compared as text, not as a number: "05" does not match a count of 5.
        if (count != QString::number(segments))
            return QStringLiteral("het einde (UNT) telt %1 segmenten, het bericht heeft er %2")
                .arg(count.isEmpty() ? QStringLiteral("geen") : count)
                .arg(segments);
        const QString reference = file.GetElement(2).trimmed();
        if (reference != header.MessageReference.trimmed())
            return QStringLiteral("het einde (UNT) noemt bericht %1, het bericht is %2")
                .arg(reference, header.MessageReference.trimmed());
        return QString();
    };
    // Clearing notMine marks the message as ours but failed, so its file is not taken for someone
    // else's. The order number in the text is empty when the message broke off before its BGM.
    auto refuseIncomplete = [&](const QString &reason) {
        notMine = false;
        interchange.ErrorText = QStringLiteral("FlorEcom-order %1 is onvolledig en niet ingelezen: %2")
                                    .arg(header.OrderNumber.trimmed(), reason);
        return false;
    };

    // Header part: up to the first LIN.
    bool lineFollows = false;
    // The current segment's tag, in one buffer for the whole message.
    QString tag;
    while (!cancelled()) {
        // Moves on first, because the current segment is still the UNH.
        next();
        if (file.Eof())
            break;
        file.TagInto(tag);
        const int n = file.ElementCount();
        if (Is(tag, "LIN")) {
            lineFollows = true;
            break;
        }
        if (Is(tag, "UNS") || Is(tag, "UNT") || Is(tag, "UNZ") || Is(tag, "UNH"))
            break;
        if (Is(tag, "BGM")) {
            if (n >= 2)
                header.DocumentNameCode = file.GetComponent(1, 0);
            if (n >= 3) {
                header.OrderNumber = file.GetComponent(2, 0);
                header.OrderVersion = file.GetComponent(2, 1);
            }
        } else if (Is(tag, "DTM") && n >= 2 && ComponentIs(file, 1, 0, "137")) {
            // Date and time both come from the one value in component 1, read by the format code
            // in component 2. Other DTM qualifiers in the header part are passed over.
            header.OrderDate = EdiDateText(file.GetComponent(1, 1), file.GetComponent(1, 2), 8);
            header.OrderTime = EdiTimeText(file.GetComponent(1, 1), file.GetComponent(1, 2), 8);
        }
    }
    if (cancelled())
        return false;
    // A message without lines must be just as whole as one with lines before CompleteMessage sees
    // it; StoreMessage is not called for it.
    if (!lineFollows) {
        const QString reason = incomplete();
        if (cancelled())
            return false;
        if (!reason.isEmpty())
            return refuseIncomplete(reason);
        return CompleteMessage(header, interchange);
    }

    // True while `line` holds a started line that has not been handed on; it keeps complete() from
    // offering a line twice or offering one that never started.
    bool active = false;
    // Once false it stays false, so a failed store is still known at the end of the message after
    // later lines succeeded.
    bool allStored = true;
    auto complete = [&] {
        if (!active)
            return;
        // The order of the two calls matters: StoreMessage is not reached for a line that
        // CheckLine turns down, and such a line leaves allStored as it is.
        if (CheckLine(interchange, header, notMine, options, line) && !StoreMessage(header, line, options))
            allStored = false;
        line.Clear();
        active = false;
    };

    // What the following segments belong to. The pointers lead into the lists of `line` and must
    // not be used after line.Clear(): a LIN resets the first two through the tag tests below and
    // `party` and `contact` in its own branch.
    TVeilPrdKnm *characteristic = nullptr;
    int priceSlot = -1;
    int packageLevel = 0;
    TVeilLevWyz *requirement = nullptr;
    TVeilNadGeg *party = nullptr;
    TVeilContPers *contact = nullptr;
    // The first pass works on the LIN at which the header loop stopped. It is already counted, and
    // moving on here would lose the first line.
    bool first = true;
    while (!cancelled()) {
        if (!first) {
            next();
            if (file.Eof())
                break;
        }
        first = false;
        file.TagInto(tag);
        // Counted before any element is read: reading an element makes it.
        const int n = file.ElementCount();
        // These four contexts last just as long as their follow-up segments come without a break.
        // After CCI, CAV the characteristic is still open; after CCI, QTY, CAV it is gone and the
        // CAV is ignored. The tests stand before the branches, so that a CCI, PRI, PAC or RCS
        // closes the old context and can then open its own.
        if (!Is(tag, "CAV"))
            characteristic = nullptr;
        if (!Is(tag, "CUX"))
            priceSlot = -1;
        if (!Is(tag, "MEA") && !Is(tag, "PCI"))
            packageLevel = 0;
        if (!Is(tag, "FTX"))
            requirement = nullptr;

        if (Is(tag, "UNS") || Is(tag, "UNT") || Is(tag, "UNZ") || Is(tag, "UNH"))
            break;
        if (Is(tag, "LIN")) {
            // A LIN too short to start a line still ends the one before it:
            // what follows it must not slip into the next line's record (a
            // line handed on is cleared by complete()).
            const bool handedOn = active;
            complete();
            if (!handedOn)
                line.Clear();
            party = nullptr;
            contact = nullptr;
            if (n < 4)
                continue;
            line.LineNumber = WholeNumber(file.GetElement(1));
            line.ItemNumber = file.GetComponent(3, 0);
            // With a fifth element the line is a sub-line: its own number moves to SubLineNumber
            // and LineNumber becomes the one named in element 4. LIN+12++X+1:5 gives SubLineNumber
            // 12, SubLineIndicator "1" and LineNumber 5.
            if (n >= 5) {
                line.SubLineNumber = line.LineNumber;
                line.SubLineIndicator = file.GetComponent(4, 0);
                line.LineNumber = WholeNumber(file.GetComponent(4, 1));
                line.SubLine = true;
            }
            active = true;
        } else if (Is(tag, "PIA") && n >= 3) {
            // Up to four article numbers, in elements 2 to 5. The bound on n keeps the loop from
            // asking for elements the segment does not have, and when a qualifier comes twice the
            // later number stays.
            for (int i = 2; i <= 5 && i < n; ++i) {
                if (!ComponentIs(file, i, 2, "57"))
                    continue;
                if (ComponentIs(file, i, 1, "UA"))
                    line.CustomerArticleNumber = file.GetComponent(i, 0);
                else if (ComponentIs(file, i, 1, "SA"))
                    line.SupplierArticleNumber = file.GetComponent(i, 0);
            }
            // The identifications are kept as whole elements, whatever their qualifier, beside the
            // article numbers picked out above.
            line.ItemIdentification1 = file.ElementText(2);
            if (n >= 4)
                line.ItemIdentification2 = file.ElementText(3);
            if (n >= 5)
                line.ItemIdentification3 = file.ElementText(4);
        } else if (Is(tag, "IMD") && n >= 4) {
            line.Description = file.GetComponent(3, 3);
        } else if (Is(tag, "QTY") && n >= 2) {
            line.Quantity = WholeNumber(file.GetComponent(1, 1));
            line.QuantityUnit = file.GetComponent(1, 2);
        } else if (Is(tag, "DTM") && n >= 2) {
            // The qualifier is compared where it lies; the value and its
            // format are made only for a date the line keeps.
            const bool delivery = ComponentIs(file, 1, 0, "2") || ComponentIs(file, 1, 0, "17");
            // Qualifiers 2 and 17 share the delivery fields, so when a line has both the later one
            // stays; 137 is the document date.
            if (delivery || ComponentIs(file, 1, 0, "137")) {
                const QString value = file.GetComponent(1, 1);
                const QString format = file.GetComponent(1, 2);
                (delivery ? line.DeliveryDate : line.DocumentDate) = EdiDateText(value, format, 8);
                (delivery ? line.DeliveryTime : line.DocumentTime) = EdiTimeText(value, format, 8);
            }
        } else if (Is(tag, "DOC") && n >= 2) {
            line.DocumentCode = file.GetComponent(1, 0);
        } else if (Is(tag, "FTX") && n >= 5) {
            // Directly after an accepted RCS the text is the remark of that requirement; anywhere
            // else it is free text of the line.
            if (requirement) {
                requirement->Remark = file.GetComponent(4, 0);
            } else {
                line.FreeText1 = file.GetComponent(4, 0);
                line.FreeText2 = file.GetComponent(4, 1);
            }
        } else if (Is(tag, "CCI") && n >= 4) {
            // A CCI with other codes adds nothing and leaves `characteristic` null, so the CAV
            // segments after it are passed over too.
            if (ComponentIs(file, 3, 1, "161") && ComponentIs(file, 3, 2, "VBN")) {
                characteristic = &line.Characteristics.Items(line.Characteristics.Add());
                characteristic->Code = file.GetComponent(3, 0);
            }
        } else if (Is(tag, "CAV") && n >= 2 && characteristic) {
            if (ComponentIs(file, 1, 1, "161") && ComponentIs(file, 1, 2, "VBN"))
                characteristic->Value = file.GetComponent(1, 0);
        } else if (Is(tag, "PRI") && n >= 2) {
            // The slot is fixed by the qualifier and not by the order of arrival: an AAE price
            // that comes first still goes to slot 1. Any other qualifier gives -1, which also
            // makes the next CUX pass without effect.
            priceSlot = ComponentIs(file, 1, 0, "INV") ? 0 : ComponentIs(file, 1, 0, "AAE") ? 1 : -1;
            if (priceSlot >= 0) {
                TVeilPrsInf &price = line.Prices.Items(priceSlot);
                price.Price = TextToFloat(file.GetComponent(1, 1));
                price.PriceType = file.GetComponent(1, 3);
            }
        } else if (Is(tag, "CUX") && n >= 2 && priceSlot >= 0) {
            line.Prices.Items(priceSlot).Currency = file.GetComponent(1, 1);
        } else if (Is(tag, "PAT") && n >= 2) {
            line.PaymentTermsCode = file.GetComponent(1, 0);
        } else if (Is(tag, "PAC") && n >= 4) {
            // Level 2 is the inner package and level 3 the outer one. Any other PAC leaves
            // packageLevel at 0, as the tests above set it, so that its MEA and PCI do not change
            // the package read before it.
            if (ComponentIs(file, 2, 0, "2") && ComponentIs(file, 3, 1, "67")) {
                line.InnerPackageDescriptionCode = file.GetComponent(2, 1);
                line.InnerPackageType = file.GetComponent(3, 0);
                line.InnerPackageGeneralCode =
                    ComponentIs(file, 3, 2, "VBN") ? QStringLiteral("VBN") : line.InnerPackageDescriptionCode;
                packageLevel = 2;
            } else if (ComponentIs(file, 2, 0, "3") && ComponentIs(file, 3, 1, "146")) {
                line.OuterPackageDescriptionCode = file.GetComponent(2, 1);
                line.OuterPackageType = file.GetComponent(3, 0);
                // The outer package is tested for "EF" but gets the same mark "VBN" as the inner
                // one; without it the description code is taken over.
                line.OuterPackageGeneralCode =
                    ComponentIs(file, 3, 2, "EF") ? QStringLiteral("VBN") : line.OuterPackageDescriptionCode;
                packageLevel = 3;
            }
        } else if (Is(tag, "MEA") && n >= 4) {
            // Converted before the qualifier is looked at, so a number that does not fit refuses
            // the message even in a measure the line does not keep.
            const qint32 value = WholeNumber(file.GetComponent(3, 1));
            // Qualifier 1 means pieces per package and needs the level to know which package; 2
            // and 4 have one field each and are taken whatever the level.
            if (ComponentIs(file, 3, 0, "1")) {
                if (packageLevel == 2)
                    line.PiecesPerInnerPackage = value;
                else if (packageLevel == 3)
                    line.PiecesPerOuterPackage = value;
            } else if (ComponentIs(file, 3, 0, "2")) {
                line.Unit2Measure = value;
            } else if (ComponentIs(file, 3, 0, "4")) {
                line.LayersPerOuterPackage = value;
            }
        } else if (Is(tag, "PCI") && n >= 5) {
            if (packageLevel == 2) {
                line.InnerPackageMarking = file.GetComponent(2, 0);
                line.InnerPackageMarkingType = file.GetComponent(4, 0);
            } else if (packageLevel == 3) {
                line.OuterPackageMarking = file.GetComponent(2, 0);
                line.OuterPackageMarkingType = file.GetComponent(4, 0);
            }
        } else if (Is(tag, "NAD")) {
            // Reset before the test, so that the references and contacts after a NAD that is not
            // accepted do not end up with the party before it.
            party = nullptr;
            contact = nullptr;
            if (n >= 3 && ComponentIs(file, 2, 1, "160") &&
                (ComponentIs(file, 2, 2, "9") || ComponentIs(file, 2, 2, "92"))) {
                party = &line.Parties.Items(line.Parties.FindOrAdd(file.GetComponent(1, 0)));
                party->PartyId = file.GetComponent(2, 0);
            }
        } else if (Is(tag, "RFF") && n >= 2 && party) {
            // The qualifier is compared where it lies; the reference is made
            // for the qualifiers that keep it.
            const QString &role = party->Qualifier;
            if (ComponentIs(file, 1, 0, "ON")) {
                // Cuts off the qualifier and its separator and keeps the rest of the element,
                // further components included: "ON:123:4" gives "123:4".
                const QString number = file.ElementText(1).mid(3, 250);
                if (Is(role, "BY"))
                    line.BuyerOrderNumber = number;
                else if (Is(role, "SR"))
                    line.SellerAgentOrderNumber = number;
            } else if (ComponentIs(file, 1, 0, "AAG")) {
                const QString value = file.GetComponent(1, 1);
                if (Is(role, "SE"))
                    line.SellerAagReference = value;
                else if (Is(role, "SR"))
                    line.SellerAgentAagReference = value;
                else if (Is(role, "GX"))
                    line.OfferReference = value;
            } else if (ComponentIs(file, 1, 0, "CT")) {
                line.ContractNumber = file.GetComponent(1, 1);
                // Tells a contract reference without a number from no contract reference at all.
                // The party's role plays no part in this one.
                line.Contract = true;
            } else if (ComponentIs(file, 1, 0, "AAJ")) {
                const QString value = file.GetComponent(1, 1);
                if (Is(role, "BY"))
                    line.BuyerAajReference = value;
                else if (Is(role, "SR"))
                    line.SellerAgentAajReference = value;
            } else if (ComponentIs(file, 1, 0, "VN")) {
                const QString value = file.GetComponent(1, 1);
                if (Is(role, "SE"))
                    line.SellerVnReference = value;
                else if (Is(role, "SR"))
                    line.SellerAgentVnReference = value;
            } else {
                // Meant for qualifiers not named above: the text after "RFF+", at most 30
                // characters, so "RFF+ABC:77" is kept as "ABC:77". A named qualifier under a role
                // that has no field for it is dropped and does not come here.
                line.OtherReferences.Add(file.SegmentText().mid(4, 30));
            }
        } else if (Is(tag, "CTA") && n >= 3 && party) {
            // The COM segments that follow fill this contact until the next CTA, NAD or LIN; a COM
            // before any CTA of the party is passed over.
            contact = &party->Contacts.Items(party->Contacts.Add());
            contact->ContactId = file.GetComponent(2, 0);
            contact->ContactName = file.GetComponent(2, 1);
        } else if (Is(tag, "COM") && n >= 2 && party && contact) {
            if (ComponentIs(file, 1, 1, "TE"))
                contact->Phone = file.GetComponent(1, 0);
            else if (ComponentIs(file, 1, 1, "FX"))
                contact->Fax = file.GetComponent(1, 0);
            else if (ComponentIs(file, 1, 1, "EM"))
                contact->Email = file.GetComponent(1, 0);
        } else if (Is(tag, "RCS") && n >= 4) {
            if (ComponentIs(file, 1, 0, "999") && ComponentIs(file, 2, 1, "161") &&
                ComponentIs(file, 2, 2, "VBN") && ComponentIs(file, 3, 0, "D01")) {
                // Left open for the FTX that may follow directly with the remark.
                requirement = &line.Requirements.Items(line.Requirements.Add());
                requirement->Code = file.GetComponent(2, 0);
                requirement->Description = file.GetComponent(2, 3);
            }
        }
    }
    if (cancelled())
        return false;
    // The end is looked at before the last line is handed on: a line cut
    // short must not reach the tables even for a moment.
    const QString reason = incomplete();
    if (cancelled())
        return false;
    if (!reason.isEmpty())
        return refuseIncomplete(reason);
    // Hands on the last line, for which no further LIN comes. It has to run before allStored is
    // looked at, since this store can fail as well.
    complete();
    if (!allStored) {
        // A line that was not stored must not let the file pass as read: it
        // goes to the invalid folder, with the reason in the log.
        notMine = false;
        interchange.ErrorText =
            QStringLiteral("FlorEcom-order %1 kon niet volledig worden opgeslagen").arg(header.OrderNumber.trimmed());
        return false;
    }
    // The reason is whatever CompleteMessage left in interchange.ErrorText; when that is blank,
    // ProcessMessage logs nothing.
    if (!CompleteMessage(header, interchange)) {
        notMine = false;
        return false;
    }
    return true;
}

// Wraps the caller's factory so that the readers it makes carry the company number before they are
// handed to the directory walk. Without a factory the empty wrapper is passed on as it is.
bool ReadFlorecomOrderDirectory(QObject *owner, TBusyWorkerLog *window, int busyKind, bool *cancelFlag,
                                int &messageCount, int &fileCount, const TEdiReaderFactory<TFlrcmOrd> &handler,
                                const QString &invalidDir, const QString &otherKindDir, const QString &processedDir,
                                const QString &mask, const QString &directory, const QString &options,
                                const QString &companyNumber, bool onlyOwnFiles)
{
    TEdiReaderFactory<TFlrcmOrd> withCompany;
    if (handler) {
        // The factory is captured by reference and the company number by value, so the wrapper
        // must not be kept beyond this call.
        withCompany = [&handler, companyNumber](QObject *o, TBusyWorkerLog *w, int kind, const QString &caption,
                                                const QString &opts, bool *cancel, bool &ok) {
            std::unique_ptr<TFlrcmOrd> reader = handler(o, w, kind, caption, opts, cancel, ok);
            // The factory may return no reader; the null is then passed on to ReadEdiDirectory.
            if (reader)
                reader->CompanyNumber = companyNumber;
            return reader;
        };
    }
    return ReadEdiDirectory<TFlrcmOrd>(owner, window, busyKind, cancelFlag, messageCount, fileCount, withCompany,
                                       QStringLiteral("Inlezen FlorEcom-Orders"), invalidDir, otherKindDir,
                                       processedDir, mask, directory, options, onlyOwnFiles);
}
