#pragma once

// TPlonixKwekerProdat: the grower's booking of the auctions' relation data.
//
// Every buyer block ("BY") of a PRODAT message updates the relation with its
// EAN code, or else the first relation that carries one of the block's
// numbers at its auction location; without one a new relation is made.
// Name, address, EAN code and the numbers at "FH    ", "VBA   " (location
// "V" apart), "VON   " are written; a blank value never clears a stored one,
// and the search code of an existing relation stays. A new relation's number
// comes from the counter "RELATIE" and passes over numbers already in use,
// so a counter that lags behind never overwrites a relation. Window thread
// only.

#include "edi/prodat_reader.h"

class TDbfTb;

class TPlonixKwekerProdat : public TEdiProdat {
public:
    TPlonixKwekerProdat(QObject *owner, TBusyWorkerLog *window, int busyKind, const QString &caption,
                        const QString &options, bool *cancelFlag, bool &ok);

    bool IsReady() override;
    bool HandleLine(TPrdtMsgHdr &header, TPrdtMsgLin &line) override;

private:
    TDbfTb *Table(const char *name) const;
    QString NewRelationNumber(TDbfTb &relations);

    bool m_ready = false;
    TStrList m_record;
};

TEdiReaderFactory<TEdiProdat> PlonixKwekerProdatFactory();
