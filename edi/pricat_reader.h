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
// itself. A handler that answers false for a batch (one it could not book)
// or for the message end makes the message fail once all its batches were
// handed on: the file does not count as read. Element numbers count the tag as element 0. Window thread only.
//
// Each segment of a batch counts only where the auction puts it: the
// auction's references (LOC, RFF, CTA) right after its NAD "AV", the
// grower's (RFF) after NAD "MF", measures (MEA) after their PAC, product
// segments (PIA, IMD) after the product line (LIN with indicator "0"), the
// segments of a buyer (QTY, DTM, NAD, FTX, PRI) after the buyer's LIN, and
// the percentage and amount of an allowance (PCD, MOA) after its ALC. Every
// other segment ends such a context. A batch without a product line has its
// PIA and IMD before the first LIN (the older layout): those are taken; in a
// batch with a product line they are not. Segments with fewer data elements
// than their kind needs are skipped. Code-list indications (NAD "160"/"164",
// PAC "172"/"146", PAT "150", PIA "161", FTX "KOR") are accepted in the
// second and the third component of their element, where both layouts put
// them.
//
// Characteristics (IMD): the code is element 3 component 1, the value
// component 0 and, when element 1 is "B", the description component 3. In
// the delivery-note layout the code stands in element 2 and component 3
// holds the value when component 0 is blank.

#include "edi/auction_message_records.h"
#include "edi/edi_reader.h"
#include "edi/edi_reader_entry.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

class TPricatMsgHdr : public TVeilMsgHdr {
public:
    // UNH element 1; "1" is replaced by the first batch's delivery-note
    // number followed by its sequence.
    QString MessageReference;
    QString MessageFunction;  // "47": definitive
    bool Final = false;       // MessageFunction is "47"
    QString DocumentCode;     // BGM element 1
    QString DocumentNumber;   // BGM element 2
    QString ControllingAgency; // UNH element 2 component 3
    QString AssociationCode;  // UNH element 2 component 4
    QString GrowerNumber;     // NAD MF (code list 164) of the header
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
    QString SecondTime;        // DTM 97, formats other than 102
    double Price = 0;          // PRI INV
    double Packages = 0;       // QTY 66
    QString BuyerNumber;       // NAD BY (code list 160 or 164) element 2
    QString BuyerName;         // NAD BY element 4
    QString ChargeCode;        // FTX CHG KOR element 3
    QString ChargeText;        // FTX CHG KOR element 4
};

// The allowances and charges of a batch (ALC element 5).
enum class TPricatAllowance { AAC, CAB, FA, FC, PAD, FI, TD };
inline constexpr int kPricatAllowanceCount = 7;

class TPricatBatch : public TVeilMsgLin {
public:
    void Clear();

    // Set by an ALC of that kind, indexed by TPricatAllowance.
    std::array<bool, kPricatAllowanceCount> AllowanceFlags{};
    // PCD (times 100) and MOA after the ALC, indexed by TPricatAllowance.
    std::array<double, kPricatAllowanceCount> AllowancePercentages{};
    std::array<double, kPricatAllowanceCount> AllowanceAmounts{};
    int UnitPriceBasis = 0;      // PRI AAD component 4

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
    // Why a number of the batch cannot be read as the auction meant it (one
    // written with an exponent); empty when every number is sound. The
    // booking refuses such a batch with this reason.
    QString NumberFault;
};

class TEdiPricat : public TEdiInlezer {
public:
    TEdiPricat(QObject *owner, TBusyWorkerLog *window, int busyKind, const QString &caption, const QString &options,
               bool *cancelFlag, bool &ok);

    bool ProcessMessage(TAlgEdiFile &file, const QString &options, TAlgIchHdr &header, bool &typeKnown,
                        bool &versionOk, bool &notMine, bool *cancelFlag, QString &messageType,
                        QString &messageVersion) override;
    // ProcessMessage's check of the type (edi/edi_reader.h).
    TTypeCheck CheckMessageType(TEdiSegment &unh, QString &type) const override;

    // Once per batch; the base passes the record buffer to the observers.
    virtual bool HandleLine(TPricatMsgHdr &header, TPricatBatch &batch);
    virtual bool HandleMessageEnd(TPricatMsgHdr &header, TPricatBatch &batch);

    using TObserver = std::function<void(const TStrList &record)>;
    void AddObserver(TObserver observer) { m_observers.push_back(std::move(observer)); }
    bool HasObservers() const { return !m_observers.empty(); }
    // Passes a batch record to every observer, as HandleLine does with the
    // record buffer.
    void NotifyObservers(const TStrList &record) const;

    TStrList &RecordBuffer() { return m_recordBuffer; }
    // The control reference of the interchange of the current batch.
    QString InterchangeControlReference;

private:
    struct TContexts;
    void FinishBatch(TPricatBatch &batch, TContexts &contexts);
    // `tag` is the segment's tag as TAlgEdiFile::Tag gives it.
    void ReadBatchSegment(TAlgEdiFile &file, const QString &tag, TPricatBatch &batch, TContexts &contexts);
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
