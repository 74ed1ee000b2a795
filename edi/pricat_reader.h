#pragma once

// TEdiPricat: the reader of the auctions' day statements (EDIFACT PRICAT,
// versions "21" to "26" with association "PTYVWD", "PVWEDI" or "DAGSTA").
//
// Each PGI group is one batch of a delivery note: what the auction sold of
// it, with its product data, references, characteristics, information lines
// and the buyer lines (LIN segments whose sub-line indicator, element 4
// component 0, is "1"). Per batch the reader stores the interchange control
// reference and calls HandleLine with the message header and the batch;
// after the last batch HandleMessageEnd. The base HandleLine passes the
// record buffer to the observers (the sales check). It stores nothing
// itself. Element numbers count the tag as element 0. Window thread only.
//
// Characteristics (IMD): the code is element 2; the value element 3
// component 0, or component 3 when that is blank.

#include "edi/auction_message_records.h"
#include "edi/edi_reader.h"
#include "edi/edi_reader_entry.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TPricatMsgHdr : public TVeilMsgHdr {
public:
    // UNH element 1; "1" is replaced by the first batch's delivery-note
    // number followed by its sequence.
    QString MessageReference;
    QString MessageFunction;  // "47": definitive
    QString DocumentDate;     // dd-mm-yy (DTM 137)
    QString DocumentTime;     // hh:mm
    QString CompilationDate;  // dd-mm-yy (DTM 97)
    QString CompilationTime;
    // For the handler: the sale date it booked ("dd-mm-yyyy") and its count
    // of buyer lines in this message.
    QString SaleDateText;
    int LineCounter = 0;
};

struct TPricatBuyer {
    int ParentLineNumber = 0;  // LIN element 4 component 1
    QString LineAction;        // LIN element 2
    QString Number;            // LIN element 5
    QString AuctionTime;       // DTM 7, formats other than 102
    QString AuctionDate;       // DTM 7, format 102, dd-mm-yyyy
    QString SecondDate;        // DTM 97, format 102, dd-mm-yyyy
    double Price = 0;          // PRI INV
    double Packages = 0;       // QTY 66
    QString BuyerNumber;       // NAD BY (code list 160 or 164) element 2
    QString BuyerName;         // NAD BY element 4
    QString ChargeCode;        // FTX CHG KOR element 3
    QString ChargeText;        // FTX CHG KOR element 4
};

class TPricatBatch : public TVeilMsgLin {
public:
    void Clear();

    QString Sequence;            // PGI element 2 component 0
    QString DeliveryNoteNumber;  // PGI element 2 component 3
    QString AuctionLocationCode; // NAD AV, trimmed, "0"-padded to 2
    QString GrowerNumber;        // NAD MF
    QString SaleDate;            // DTM 35, dd-mm-yy
    QString SaleTime;            // DTM 35, hh:mm:00 or hh:mm:ss
    QString Clock;               // LOC 16
    QString Inspector;           // CTA MC
    QString PriceInstrument;     // PAT 1
    QString VbnProduct;          // PIA 5
    double AveragePrice = 0;     // PRI AAD
    double PriceCT = 0;          // PRI AAF, kind CT
    double PricePC = 0;
    double PricePE = 0;
    QString PackagingCode;       // PAC level 2
    QString CarrierType;         // PAC level 3
    double CarrierCount = 0;
    double ItemsPerPackage = 0;  // MEA AAE unit 1 after the packaging PAC
    double LayersPerCarrier = 0; // MEA AAE unit 4 after the carrier PAC
    QString ReferenceACL;
    QString ReferenceAID;
    QString ReferenceIL;
    QString ReferenceAIR;
    QString ReferenceAAG;
    QStringList ReferencesIRN;   // up to five
    TVeilPrdKnmList Characteristics;
    TVeilBIMutList InformationLines;  // FTX AAO: code, text 1, text 2
    TVeilList<TPricatBuyer> Buyers;
};

class TEdiPricat : public TEdiInlezer {
public:
    TEdiPricat(QObject *owner, TBusyWorkerLog *window, int busyKind, const QString &caption, const QString &options,
               bool *cancelFlag, bool &ok);

    bool ProcessMessage(TAlgEdiFile &file, const QString &options, TAlgIchHdr &header, bool &typeKnown,
                        bool &versionOk, bool &notMine, bool *cancelFlag, QString &messageType,
                        QString &messageVersion) override;

    // Once per batch; the base passes the record buffer to the observers.
    virtual bool HandleLine(TPricatMsgHdr &header, TPricatBatch &batch);
    virtual bool HandleMessageEnd(TPricatMsgHdr &header, TPricatBatch &batch);

    using TObserver = std::function<void(const TStrList &record)>;
    void AddObserver(TObserver observer) { m_observers.push_back(std::move(observer)); }

    TStrList &RecordBuffer() { return m_recordBuffer; }
    // The control reference of the interchange of the current batch.
    QString InterchangeControlReference;

private:
    void ReadBatchSegment(TAlgEdiFile &file, TPricatBatch &batch, int &pacLevel);
    TStrList m_recordBuffer;
    std::vector<TObserver> m_observers;
};

// The observers every reader is made with (the sales check installs its
// own at start-up); none until then.
std::vector<TEdiPricat::TObserver> &DefaultPricatObservers();

// The directory entry, caption "Inlezen Dagafschriften".
bool ReadPricatDirectory(QObject *owner, TBusyWorkerLog *window, int busyKind, bool *cancelFlag, int &messageCount,
                         int &fileCount, const TEdiReaderFactory<TEdiPricat> &handler, const QString &invalidDir,
                         const QString &otherKindDir, const QString &processedDir, const QString &mask,
                         const QString &directory, const QString &options);
