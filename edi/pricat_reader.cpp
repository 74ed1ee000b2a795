#include "edi/pricat_reader.h"

#include "core/general/text_functions.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

bool IsEndTag(const QString &tag)
{
    return tag == QLatin1String("UNT") || tag == QLatin1String("UNZ");
}

QString ShortDate(const QString &ccyymmdd)
{
    const QString d = ccyymmdd.left(8);
    return d.size() < 8 ? QString() : d.mid(6, 2) + QLatin1Char('-') + d.mid(4, 2) + QLatin1Char('-') + d.mid(2, 2);
}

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
    if (!(value >= double(std::numeric_limits<int>::min()) && value <= double(std::numeric_limits<int>::max())))
        throw std::range_error(QStringLiteral("het regelnummer %1 is te groot").arg(text.trimmed()).toStdString());
    return int(value);
}

}  // namespace

void TPricatBatch::Clear()
{
    for (QString *text : {&Sequence, &DeliveryNoteNumber, &AuctionLocationCode, &GrowerNumber, &SaleDate, &SaleTime,
                          &Clock, &Inspector, &PriceInstrument, &VbnProduct, &PackagingCode, &CarrierType,
                          &ReferenceACL, &ReferenceAID, &ReferenceIL, &ReferenceAIR, &ReferenceAAG})
        text->clear();
    AveragePrice = PriceCT = PricePC = PricePE = 0;
    CarrierCount = ItemsPerPackage = LayersPerCarrier = 0;
    ReferencesIRN.clear();
    Characteristics.Clear();
    InformationLines.Clear();
    Buyers.Clear();
}

TEdiPricat::TEdiPricat(QObject *owner, TBusyWorkerLog *window, int busyKind, const QString &caption,
                       const QString &options, bool *cancelFlag, bool &ok)
    : TEdiInlezer(owner, window, busyKind, caption, options, cancelFlag, ok)
{
    for (const TObserver &observer : DefaultPricatObservers())
        AddObserver(observer);
}

std::vector<TEdiPricat::TObserver> &DefaultPricatObservers()
{
    static std::vector<TEdiPricat::TObserver> observers;
    return observers;
}

bool TEdiPricat::HandleLine(TPricatMsgHdr &, TPricatBatch &)
{
    for (const TObserver &observer : m_observers)
        observer(m_recordBuffer);
    return true;
}

bool TEdiPricat::HandleMessageEnd(TPricatMsgHdr &, TPricatBatch &)
{
    return true;
}

void TEdiPricat::ReadBatchSegment(TAlgEdiFile &file, TPricatBatch &batch, int &pacLevel)
{
    const QString tag = file.Tag();
    const int elements = file.ElementCount() - 1;
    const QString qualifier = file.GetComponent(1, 0);
    TPricatBuyer *buyer = batch.Buyers.Count() > 0 ? &batch.Buyers.Items(batch.Buyers.Count() - 1) : nullptr;

    if (tag == QLatin1String("LIN")) {
        if (file.GetComponent(4, 0) == QLatin1String("1")) {
            TPricatBuyer &line = batch.Buyers.Items(batch.Buyers.Add());
            line.ParentLineNumber = LineNumber(file.GetComponent(4, 1));
            line.LineAction = file.GetElement(2);
            line.Number = file.GetElement(5);
        }
        return;
    }
    if (buyer) {
        // The segments of a buyer line.
        if (tag == QLatin1String("DTM") && qualifier == QLatin1String("7")) {
            const QString format = file.GetComponent(1, 2);
            const QString value = file.GetComponent(1, 1);
            if (format == QLatin1String("102"))
                buyer->AuctionDate = LongDate(value);
            else
                buyer->AuctionTime = EdiTimeText(value, format, 8);
        } else if (tag == QLatin1String("DTM") && qualifier == QLatin1String("97")) {
            if (file.GetComponent(1, 2) == QLatin1String("102"))
                buyer->SecondDate = LongDate(file.GetComponent(1, 1));
        } else if (tag == QLatin1String("PRI") && qualifier == QLatin1String("INV")) {
            buyer->Price = TextToFloat(file.GetComponent(1, 1));
        } else if (tag == QLatin1String("QTY") && qualifier == QLatin1String("66")) {
            buyer->Packages = TextToFloat(file.GetComponent(1, 1));
        } else if (tag == QLatin1String("NAD") && file.GetElement(1) == QLatin1String("BY")) {
            const QString list1 = file.GetComponent(2, 1);
            const QString list2 = file.GetComponent(2, 2);
            auto known = [](const QString &list) {
                return list == QLatin1String("160") || list == QLatin1String("164");
            };
            if (known(list1) || known(list2)) {
                buyer->BuyerNumber = file.GetComponent(2, 0);
                buyer->BuyerName = file.GetComponent(4, 0);
            }
        } else if (tag == QLatin1String("FTX") && file.GetElement(1) == QLatin1String("CHG")) {
            if (file.GetElement(2) == QLatin1String("KOR")) {
                buyer->ChargeCode = file.GetComponent(3, 0);
                buyer->ChargeText = file.GetComponent(4, 0);
            }
        } else if (tag == QLatin1String("FTX") && file.GetElement(1) == QLatin1String("AAO")) {
            TVeilBIMut &info = batch.InformationLines.Items(batch.InformationLines.Add());
            info.Reference = file.GetComponent(3, 0);
            info.Text1 = file.GetComponent(4, 0);
            info.Text2 = file.GetComponent(4, 1);
        }
        return;
    }
    if (tag == QLatin1String("NAD") && elements >= 2) {
        const QString party = file.GetElement(1);
        const QString id = file.GetComponent(2, 0).trimmed();
        if (party == QLatin1String("AV"))
            batch.AuctionLocationCode = id.size() < 2 ? PadLeft(id, 2, QLatin1Char('0')) : id;
        else if (party == QLatin1String("MF"))
            batch.GrowerNumber = file.GetComponent(2, 0);
    } else if (tag == QLatin1String("DTM") && qualifier == QLatin1String("35")) {
        const QString format = file.GetComponent(1, 2);
        const QString value = file.GetComponent(1, 1);
        batch.SaleDate = EdiDateText(value, format, 8);
        batch.SaleTime = EdiTimeText(value, format, 8);
    } else if (tag == QLatin1String("LOC") && qualifier == QLatin1String("16")) {
        batch.Clock = file.GetElement(2);
    } else if (tag == QLatin1String("CTA") && qualifier == QLatin1String("MC")) {
        batch.Inspector = file.GetElement(2);
    } else if (tag == QLatin1String("PAT") && qualifier == QLatin1String("1")) {
        batch.PriceInstrument = file.GetComponent(2, 0);
    } else if (tag == QLatin1String("PIA") && qualifier == QLatin1String("5")) {
        batch.VbnProduct = file.GetComponent(2, 0);
    } else if (tag == QLatin1String("PRI")) {
        const double price = TextToFloat(file.GetComponent(1, 1));
        if (qualifier == QLatin1String("AAD")) {
            batch.AveragePrice = price;
        } else if (qualifier == QLatin1String("AAF")) {
            const QString kind = file.GetComponent(1, 2);
            if (kind == QLatin1String("CT"))
                batch.PriceCT = price;
            else if (kind == QLatin1String("PC"))
                batch.PricePC = price;
            else if (kind == QLatin1String("PE"))
                batch.PricePE = price;
        }
    } else if (tag == QLatin1String("PAC")) {
        const QString level = file.GetComponent(2, 0).isEmpty() ? file.GetComponent(2, 1) : file.GetComponent(2, 0);
        pacLevel = 0;
        if (level == QLatin1String("2")) {
            pacLevel = 2;
            batch.PackagingCode = file.GetComponent(3, 0);
        } else if (level == QLatin1String("3")) {
            pacLevel = 3;
            batch.CarrierType = file.GetComponent(3, 0);
            batch.CarrierCount = TextToFloat(file.GetElement(1));
        }
    } else if (tag == QLatin1String("MEA") && qualifier == QLatin1String("AAE")) {
        const QString unit = file.GetComponent(3, 0);
        const double value = TextToFloat(file.GetComponent(3, 1));
        if (pacLevel == 2 && unit == QLatin1String("1"))
            batch.ItemsPerPackage = value;
        else if (pacLevel == 3 && unit == QLatin1String("4"))
            batch.LayersPerCarrier = value;
    } else if (tag == QLatin1String("RFF")) {
        const QString value = file.GetComponent(1, 1);
        if (qualifier == QLatin1String("ACL"))
            batch.ReferenceACL = value;
        else if (qualifier == QLatin1String("AID"))
            batch.ReferenceAID = value;
        else if (qualifier == QLatin1String("IL"))
            batch.ReferenceIL = value;
        else if (qualifier == QLatin1String("AIR"))
            batch.ReferenceAIR = value;
        else if (qualifier == QLatin1String("AAG"))
            batch.ReferenceAAG = value;
        else if (qualifier == QLatin1String("IRN") && batch.ReferencesIRN.size() < 5)
            batch.ReferencesIRN << value;
    } else if (tag == QLatin1String("IMD") && elements >= 2) {
        TVeilPrdKnm &item = batch.Characteristics.Items(batch.Characteristics.Add());
        item.Code = file.GetComponent(2, 0);
        item.Value = file.GetComponent(3, 0);
        if (IsBlank(item.Value))
            item.Value = file.GetComponent(3, 3);
    } else if (tag == QLatin1String("FTX") && file.GetElement(1) == QLatin1String("AAO")) {
        TVeilBIMut &info = batch.InformationLines.Items(batch.InformationLines.Add());
        info.Reference = file.GetComponent(3, 0);
        info.Text1 = file.GetComponent(4, 0);
        info.Text2 = file.GetComponent(4, 1);
    }
}

bool TEdiPricat::ProcessMessage(TAlgEdiFile &file, const QString &, TAlgIchHdr &interchange, bool &typeKnown,
                                bool &versionOk, bool &notMine, bool *cancelFlag, QString &messageType,
                                QString &messageVersion)
{
    typeKnown = false;
    versionOk = false;
    notMine = true;
    auto cancelled = [cancelFlag] { return cancelFlag && *cancelFlag; };
    if (file.ElementCount() - 1 < 2)
        return false;
    messageType = file.GetComponent(2, 0);
    if (messageType != QLatin1String("PRICAT"))
        return false;
    typeKnown = true;
    notMine = false;
    messageVersion = file.GetComponent(2, 1);
    const QString association = file.GetComponent(2, 4);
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
    TPricatBatch batch;
    bool inBatch = false;
    bool firstBatch = true;
    int pacLevel = 0;
    auto handOver = [&] {
        if (!inBatch)
            return;
        InterchangeControlReference = interchange.ControlReference;
        HandleLine(header, batch);
    };
    while (!cancelled()) {
        file.NextSegment();
        if (file.Eof())
            break;
        const QString tag = file.Tag();
        if (IsEndTag(tag))
            break;
        if (file.ElementCount() <= 1)
            continue;
        if (tag == QLatin1String("PGI")) {
            handOver();
            batch.Clear();
            inBatch = true;
            pacLevel = 0;
            batch.Sequence = file.GetComponent(2, 0);
            batch.DeliveryNoteNumber = file.GetComponent(2, 3);
            if (firstBatch && header.MessageReference == QLatin1String("1"))
                header.MessageReference = batch.DeliveryNoteNumber + batch.Sequence;
            firstBatch = false;
            continue;
        }
        if (inBatch) {
            ReadBatchSegment(file, batch, pacLevel);
            continue;
        }
        const QString qualifier = file.GetComponent(1, 0);
        if (tag == QLatin1String("BGM")) {
            header.MessageFunction = file.GetElement(3);
        } else if (tag == QLatin1String("DTM") && (qualifier == QLatin1String("137") || qualifier == QLatin1String("97"))) {
            const QString format = file.GetComponent(1, 2);
            const QString value = file.GetComponent(1, 1);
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
    if (cancelled())
        return false;
    handOver();
    HandleMessageEnd(header, batch);
    return true;
}

bool ReadPricatDirectory(QObject *owner, TBusyWorkerLog *window, int busyKind, bool *cancelFlag, int &messageCount,
                         int &fileCount, const TEdiReaderFactory<TEdiPricat> &handler, const QString &invalidDir,
                         const QString &otherKindDir, const QString &processedDir, const QString &mask,
                         const QString &directory, const QString &options)
{
    return ReadEdiDirectory<TEdiPricat>(owner, window, busyKind, cancelFlag, messageCount, fileCount, handler,
                                        QStringLiteral("Inlezen Dagafschriften"), invalidDir, otherKindDir,
                                        processedDir, mask, directory, options);
}
