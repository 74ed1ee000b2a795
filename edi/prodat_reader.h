#pragma once

// TEdiProdat: the reader of the auctions' relation data (EDIFACT PRODAT,
// version "D" with association "DF1010" or "DF1020"): address blocks of
// buyers with their numbers at the auction locations.
//
// Per LIN block that holds an accepted party (NAD with code list "160" and
// agency "FE" or "9") the reader hands the party record, with the reference
// sets of the RFF segments after it, to HandleLine; it stores nothing
// itself. Element numbers count the tag as element 0. Window thread only.

#include "edi/auction_message_records.h"
#include "edi/edi_reader.h"
#include "edi/edi_reader_entry.h"

#include <QString>

class TPrdtMsgHdr : public TVeilMsgHdr {
public:
    QString MessageReference;
    QString ControllingAgency;
    QString AssociationCode;
    QString DocumentNameCode;
    QString DocumentNumber;
    QString DocumentNumber2;
    QString MessageFunction;
};

// One numbered reference set of a block: the auction code and location are
// the handler's; "AWO" is the auction location code, "IT" the party's
// number there.
struct TPrdtNawRef {
    QString AuctionCode;
    QString Location;
    QString Awo;
    QString It;
    QString Ws;
};
using TPrdtNawRefList = TVeilList<TPrdtNawRef>;

class TPrdtMsgLin : public TVeilMsgLin {
public:
    void Clear();

    TPrdtNawRefList References;
    QString PartyQualifier;
    QString PartyId;
    QString Name;
    QString Street;
    QString City;
    QString Postcode;
    QString Country;
};

class TEdiProdat : public TEdiInlezer {
public:
    TEdiProdat(QObject *owner, TBusyWorkerLog *window, int busyKind, const QString &caption, const QString &options,
               bool *cancelFlag, bool &ok);

    bool ProcessMessage(TAlgEdiFile &file, const QString &options, TAlgIchHdr &header, bool &typeKnown,
                        bool &versionOk, bool &notMine, bool *cancelFlag, QString &messageType,
                        QString &messageVersion) override;
    // ProcessMessage's check of the type (edi/edi_reader.h).
    TTypeCheck CheckMessageType(TEdiSegment &unh, QString &type) const override;

    // Once per block with a party; the base answers true.
    virtual bool HandleLine(TPrdtMsgHdr &header, TPrdtMsgLin &line);
};

// The directory entry, caption "Inlezen Relatie-Gegevens".
bool ReadProdatDirectory(QObject *owner, TBusyWorkerLog *window, int busyKind, bool *cancelFlag, int &messageCount,
                         int &fileCount, const TEdiReaderFactory<TEdiProdat> &handler, const QString &invalidDir,
                         const QString &otherKindDir, const QString &processedDir, const QString &mask,
                         const QString &directory, const QString &options, const QString &companyNumber,
                         bool onlyOwnFiles = false);
