#pragma once

// TEdiAperak: the reader of the auctions' application acknowledgements
// (EDIFACT APERAK, version "10" with association "EABRSP", version "D" with
// "DF0930" or "DF0911") of the delivery notes and offers the grower sent.
//
// Per message the reader fills one header record and one error-group record
// (reused for every group) and hands them to HandleLine once per error group
// and to HandleMessageEnd once per message, also when the message has no
// group. The reader stores nothing: a grower-side handler derives from it
// and books the acknowledgements. Element numbers count the tag as element
// 0; what a segment lacks reads as empty. Window thread only.

#include "edi/auction_message_records.h"
#include "edi/edi_reader.h"
#include "edi/edi_reader_entry.h"

#include <QString>


class TAprkMsgHdr : public TVeilMsgHdr {
public:
    // Header RFF qualifier "ACL" (delivery notes) and "DM" (documents such
    // as offers); each header RFF sets both afresh.
    bool DeliveryNoteAcknowledgement = false;
    bool DocumentAcknowledgement = false;
    bool Spare = false;
    // Items 0..2: the NAD "BY", "SR" and "GX" party ids.
    TStrList Parties;
    QString InterchangeSender;
    QString MessageReference;
    QString ControllingAgency;
    QString AssociationCode;
    QString DocumentNameCode;
    QString DocumentNumber;
    QString MessageFunction;
    QString DocumentDate;  // dd-mm-yy
    QString DocumentTime;  // hh:mm, or empty
    QString DocumentKind;
    QString ReferenceNumber;
    QString ReferenceQualifier;
    QString ReferenceVersion;
    QString SendingParty;
    qint32 SpareCounter = 0;
};

class TAprkMsgLin : public TVeilMsgLin {
public:
    // Empties the error details and the three texts; the reference count
    // stays (it counts over the whole message).
    void Clear();

    TVeilErrSpcList ErrorDetails;
    QString LineReferenceQualifier;
    QString LineReference;
    // For delivery notes the letter sequence (A..E or 1..5).
    QString LineNumber;
    qint32 ReferenceCount = 0;
};

class TEdiAperak : public TEdiInlezer {
public:
    TEdiAperak(QObject *owner, TBusyWorkerLog *window, int busyKind, const QString &caption, const QString &options,
               bool *cancelFlag, bool &ok);

    bool ProcessMessage(TAlgEdiFile &file, const QString &options, TAlgIchHdr &header, bool &typeKnown,
                        bool &versionOk, bool &notMine, bool *cancelFlag, QString &messageType,
                        QString &messageVersion) override;
    // ProcessMessage's check of the type (edi/edi_reader.h).
    TTypeCheck CheckMessageType(TEdiSegment &unh, QString &type) const override;

    // Once per error group; the base answers true. The reader does not look
    // at the answers.
    virtual bool HandleLine(TAlgIchHdr &interchange, TAprkMsgHdr &header, TAprkMsgLin &line);
    // Once per message after its last group.
    virtual bool HandleMessageEnd(TAprkMsgHdr &header, TAprkMsgLin &line);

    // The record buffer a handler fills (item n = field n).
    TStrList &RecordBuffer() { return m_recordBuffer; }

private:
    void ReadHeaderSegment(TAlgEdiFile &file, TAprkMsgHdr &header);
    TStrList m_recordBuffer;
};

// Runs a reader made by the factory with the caption "Inlezen
// Bevestigings-berichten" over the folder; false when it could not be made,
// failed, was cancelled or raised an exception.
bool ReadAperakDirectory(QObject *owner, TBusyWorkerLog *window, int busyKind, bool *cancelFlag, int &messageCount,
                         int &fileCount, const TEdiReaderFactory<TEdiAperak> &handler, const QString &invalidDir,
                         const QString &otherKindDir, const QString &processedDir, const QString &mask,
                         const QString &directory, const QString &options, const QString &companyNumber,
                         bool onlyOwnFiles = false);
