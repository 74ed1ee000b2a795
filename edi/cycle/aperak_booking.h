#pragma once

// TPlonixKwekerAperak: the grower's booking of the auctions' acknowledgements.
//
// Every error group of an acknowledgement becomes one or more records of
// APERAKR (one per error text; a delivery-note group without texts one
// "Goed verzonden" record), saved by their key (date and time, reference,
// reference count, kind, text function), so a message read twice overwrites
// its own records. At the end of each message the new records are applied:
//
// - offers (header RFF "DM"): the acknowledged offer lines move on their
//   send status, or disappear with their sort characteristics and price
//   conditions when they were deletions; kind "002" records are then marked
//   processed;
// - delivery notes (header RFF "ACL"): each note of a kind "001" record gets
//   the send status "B" (no error) or "*" (an error) through the status
//   routine of the order tables, for the auction that sent it; then the
//   records are marked processed.
//
// Field 2 keeps the whole reference (padded on the left with "0" to six
// characters, never cut), so 13-character offer-line references match their
// lines. An acknowledgement whose sender is no auction this system knows
// books no status (a blank auction code would match the note number at every
// auction): it is logged and its records are marked processed. Window thread
// only.

#include "edi/aperak_reader.h"

#include <QString>

class TDbfTb;

class TPlonixKwekerAperak : public TEdiAperak {
public:
    TPlonixKwekerAperak(QObject *owner, TBusyWorkerLog *window, int busyKind, const QString &caption,
                        const QString &options, bool *cancelFlag, bool &ok);

    // Opens the tables (false when one cannot be opened, which stops the
    // directory run before the first file).
    bool IsReady() override;
    bool HandleLine(TAlgIchHdr &interchange, TAprkMsgHdr &header, TAprkMsgLin &line) override;
    bool HandleMessageEnd(TAprkMsgHdr &header, TAprkMsgLin &line) override;

    // The auction code ("VBA   ", "FH    ", "VON   ", "VRM   ") of an
    // interchange sender; empty for a sender that is no known auction.
    static QString AuctionCodeOfSender(const QString &senderId);
    // The acknowledgement kind of a group ("001" delivery note, "002" offer
    // line, "003" to "006", "999" other).
    static QString DocumentKindOf(const QString &groupQualifier, const QString &headerQualifier);

private:
    TDbfTb *Table(const char *name) const;
    void BookOfferLines();
    void BookDeliveryNotes();
    void MarkProcessed(const QString &kind);

    bool m_ready = false;
    int m_fieldCount = 0;
};

// The factory of the directory entry.
TEdiReaderFactory<TEdiAperak> PlonixKwekerAperakFactory();
