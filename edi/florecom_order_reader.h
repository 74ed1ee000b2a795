#pragma once

// TFlrcmOrd: the reader of the buyers' FlorEcom orders (EDIFACT ORDERS, and
// ORDRSP read the same way; version "D" with association "DF0220", "DF0221"
// or "DF0321"). It stores nothing itself: every completed order line goes
// first to CheckLine and, when that accepted it, to StoreMessage; a handler
// derived from the reader overrides both.
//
// The header part (up to the first LIN) gives the order number and version
// (BGM) and the order date and time (DTM 137); parties and references are
// read per line (NAD with its RFF, CTA and COM segments inside the line
// group). A LIN with sub-line information (element 4) is a component of the
// line named there. Element numbers count the tag as element 0. A message
// counts as read whatever the hooks decided about its lines. Window thread
// only.

#include "edi/auction_message_records.h"
#include "edi/edi_reader.h"
#include "edi/edi_reader_entry.h"

#include <QString>

class TFlcmMsgHdr : public TVeilMsgHdr {
public:
    bool IsResponse = false;
    TVeilNadGegList HeaderParties;  // not filled: parties are read per line
    QString MessageReference;
    QString ControllingAgency;
    QString AssociationCode;
    QString DocumentNameCode;
    QString OrderVersion;
    QString OrderNumber;
    QString AssociationCode2;
    // "dd-mm-yy"; the time "hh:mm:00" or "hh:mm:ss".
    QString OrderDate;
    QString OrderTime;
    // Not filled by the reader: the order's package type and the previous
    // response's number and version.
    QString PackageType;
    QString PreviousResponseNumber;
    QString PreviousResponseVersion;
    // Written by StoreFeOrderHeader, read by StoreFeOrderLine.
    QString OrderKey;
    // Set by the intake while it stores the message: StoreFeOrderHeader then
    // marks the order as not yet complete, until the message's last line is
    // stored (see florecom_orders.h).
    bool BeingStored = false;
    QString ReplyTo;
    qint32 PackageCount = 0;
};

class TFlcmMsgLin : public TVeilMsgLin {
public:
    void Clear();

    TVeilNadGegList Parties;
    bool SubLine = false;
    bool Contract = false;
    TVeilPrdKnmList Characteristics;
    TVeilPrsInfList Prices;  // item 0 "INV", item 1 "AAE"
    TVeilLevWyzList Requirements;
    TStrList OtherReferences;
    TStrList Texts2;
    QString SubLineIndicator;
    QString DocumentCode;
    QString FreeText1;
    QString FreeText2;
    QString OfferReference;
    QString ContractNumber;
    QString SellerAgentOrderNumber;
    QString BuyerOrderNumber;
    QString BuyerAajReference;
    QString SellerAgentAajReference;
    QString SellerVnReference;
    QString SellerAgentVnReference;
    QString SellerAgentAagReference;
    QString SellerAagReference;
    QString ItemNumber;
    QString Description;
    QString QuantityUnit;
    QString ItemIdentification1;
    QString ItemIdentification2;
    QString ItemIdentification3;
    QString SupplierArticleNumber;
    QString CustomerArticleNumber;
    QString InnerPackageType;
    QString InnerPackageDescriptionCode;
    QString InnerPackageGeneralCode;
    QString InnerPackageMarking;
    QString InnerPackageMarkingType;
    QString OuterPackageType;
    QString OuterPackageDescriptionCode;
    QString OuterPackageGeneralCode;
    QString OuterPackageMarking;
    QString OuterPackageMarkingType;
    qint32 LineNumber = 0;
    qint32 SubLineNumber = 0;
    qint32 Quantity = 0;
    qint32 PiecesPerInnerPackage = 0;
    qint32 PiecesPerOuterPackage = 0;
    qint32 Unit2Measure = 0;
    qint32 Spare1 = 0;
    // Filled by the handler: the packages per layer of the product's load.
    qint32 PackagesPerLayer = 0;
    qint32 LayersPerOuterPackage = 0;
    QString DeliveryDate;
    QString DeliveryTime;
    QString DocumentDate;
    QString DocumentTime;
    QString PaymentTermsCode;
};

class TFlrcmOrd : public TEdiInlezer {
public:
    TFlrcmOrd(QObject *owner, TBusyWorkerLog *window, int busyKind, const QString &caption, const QString &options,
              bool *cancelFlag, bool &ok);

    bool ProcessMessage(TAlgEdiFile &file, const QString &options, TAlgIchHdr &header, bool &typeKnown,
                        bool &versionOk, bool &notMine, bool *cancelFlag, QString &messageType,
                        QString &messageVersion) override;
    // ProcessMessage's check of the type (edi/edi_reader.h).
    TTypeCheck CheckMessageType(TEdiSegment &unh, QString &type) const override;

    // The base stores nothing: it refuses every line.
    virtual bool CheckLine(TAlgIchHdr &interchange, TFlcmMsgHdr &header, bool &notMine, const QString &options,
                           TFlcmMsgLin &line);
    // Only after CheckLine accepted the line; the base answers true. False
    // (the line was not stored) makes the message fail: its file is not
    // taken as read.
    virtual bool StoreMessage(TFlcmMsgHdr &header, TFlcmMsgLin &line, const QString &options);
    // After a message that was not read through (a line not stored, an
    // error, a stop): takes back what the hooks wrote of it, so the file,
    // read again, is stored whole. The base wrote nothing.
    virtual void DiscardMessage();
    // After a message read through: what the hooks stored of it is complete
    // from now on. False (it could not be marked so) makes the message fail
    // as above. The base stored nothing and answers true.
    // interchange.ErrorText gets the reason of a false answer.
    virtual bool CompleteMessage(TFlcmMsgHdr &header, TAlgIchHdr &interchange);

    // Remembers the company and reads the folder.
    bool ProcessCompanyDirectory(const QString &companyNumber, const QString &directory, const QString &mask,
                                 const QString &processedDir, const QString &unknownDir, const QString &invalidDir,
                                 const QString &options, int &fileCount, int &messageCount, bool &cancelled);

    // 0 "ORDERS", 1 "ORDRSP".
    int MessageKind = 0;
    // The company whose folder is read.
    QString CompanyNumber;
    // Counts the messages parsed, so a handler tells a new message from the
    // next line of the same one.
    int MessageSequence = 0;

private:
    bool ParseOrderMessage(TAlgEdiFile &file, const QString &options, bool *cancelFlag, bool &notMine,
                           TAlgIchHdr &interchange);
};

// The directory entry, caption "Inlezen FlorEcom-Orders".
bool ReadFlorecomOrderDirectory(QObject *owner, TBusyWorkerLog *window, int busyKind, bool *cancelFlag,
                                int &messageCount, int &fileCount, const TEdiReaderFactory<TFlrcmOrd> &handler,
                                const QString &invalidDir, const QString &otherKindDir, const QString &processedDir,
                                const QString &mask, const QString &directory, const QString &options,
                                const QString &companyNumber, bool onlyOwnFiles = false);
