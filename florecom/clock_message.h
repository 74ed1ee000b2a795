#pragma once

// The EKT message: a sales order sold through the auction's clock, its
// mediation or its box sales, reported to the buyer as clock transactions in
// an EDIFACT CLOCKT message (version 003, release 007, agency EF), one line
// group per order line. The file goes into the company's EDI send folder as
// "CLOCKT-" + interchange reference + ".TXT", an outbox file with the clock
// message's header (edi/outbox_file.h), written whole or not at all.
//
// Kinds: 0 always (the order window's "EKT"); 1 only for a buyer with the
// first EKT switch (RELATIE 101) and 2 only with the second (102), the
// delivery-note sends. Every message that gets past the preparation takes an
// interchange reference (INSTEL 130), made or not; nothing of the order is
// marked, so a second call writes a second message.
//
// The interchange, one segment a line ([] only when there is a value):
//   UNB+UNOA:2+company EAN:14+buyer EAN:ZZ+yymmdd:hhnn+reference++supplier id
//   UNH+reference+CLOCKT:003:007:EF  BGM+231  DTM+97:delivery date:102
//   NAD+BY+buyer's admin number  NAD+FLA+EKT supplier number
//   [NAD+DP+delivery place GLN:160:9]  NAD+SE+auction centre EAN:160:9
//   per order line: LIN+++VBN code:VBN  DTM+9:hhmm00:402  NAD+MF+supplier
//   admin number  RFF+AGJ:clock reference  RFF+FAN:line  [RFF+ACE:letter:
//   sequence letter]  [RFF+AIR:passport]  [RFF+IRN:photo::1]  [RFF+ON:buyer's
//   reference]  [RFF+ADZ/CTS/FAC:RELATIE 97/98/99]  QTY+52:pieces a package
//   QTY+66:packages  PRI+INV:price  [IMD++code+value per characteristic]
//   IMD++S99+:::description  PAC+++packaging  EQD+BX++cart type
//   UNT+segments+reference  UNZ+1+reference
//
// Failures are shown (glyph 3) and logged, and end the message without a
// file; CreateEktMessage logs its own two in the message log. Buyer texts
// keep the message well-formed: every value is written with the release
// character before ' + : ?, and the description has those (and "-") turned
// into spaces as the buyers' programs expect. Window thread only.

#include "core/tables/table_list.h"

#include <QString>

#include <memory>

class QObject;
class TEdiSegment;
class TProgressScope;

class TEdiFEClockt37 {
public:
    explicit TEdiFEClockt37(int kind);
    ~TEdiFEClockt37();
    TEdiFEClockt37(const TEdiFEClockt37 &) = delete;
    TEdiFEClockt37 &operator=(const TEdiFEClockt37 &) = delete;

    // True when the send folder exists, the tables opened and the company
    // has an EAN code.
    bool Prepare(QObject *owner, TProgressScope *busy, const QString &companyNumber, const QString &sendFolder);
    // One message of the order; fileName empty: the standard name. True when
    // a file was written.
    bool WriteEktMessage(const QString &fileName, const QString &orderNumber);
    // The file the last message went to.
    const QString &WrittenFile() const { return m_written; }

    // ":", "+", "'", "-" and "?" as spaces.
    static QString CleanText(const QString &text);

private:
    struct TMessage;
    bool Write(const QString &fileName, const QString &orderNumber);
    void WriteHeader(TMessage &message);
    void WriteLine(TMessage &message);
    void WriteSortCharacteristic(TMessage &message);
    void WriteTrailer(TMessage &message);
    void WriteCountedSegment(TMessage &message, const TEdiSegment &segment);
    TDbfTb *Table(int id);

    int m_kind = 0;
    QObject *m_owner = nullptr;
    TProgressScope *m_busy = nullptr;
    QString m_sendFolder;
    QString m_company;
    QString m_companyEan;
    TDbList m_tables;
    QString m_written;
};

// Makes at most one EKT message of the order under a busy display "Aanmaken
// FlorEcom EKT-bericht". True when a file was written.
bool CreateEktMessage(QObject *owner, int kind, const QString &companyNumber, const QString &orderNumber);
