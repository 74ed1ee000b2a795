#pragma once

// The order response (EDIFACT ORDRSP D02A) to the buyers' FlorEcom orders.
//
// CreateFeOrderResponses answers every handled, unanswered order of the
// current company: one outbox file "FEORSP-<relation>-<reference>.TXT" per
// order in the company's EDI send folder, after which the order is stamped
// answered (FEORD 30 "J"). An order of the web shop is answered by the
// web-shop confirmation mail instead, through the hook below. The first
// order that cannot be answered ends the run; the orders before it keep
// their stamp, the ones after it wait for the next run.
//
// Each file is written whole or not at all (WriteOutboxFile), so a mail
// program never sees half a response and a failed one leaves nothing
// behind; the counters it took are not given back.
//
// What the buyer sent is written back so that it cannot change the shape of
// our message: a plain value is one component with its separators released;
// a text stored as it arrived (references, identifications, party texts) is
// split again at its unreleased separators only. The response goes to the
// order's reply-to address only when that address is one the relation has on
// record (its FlorEcom address, RELATIE 23, or its e-mail address, RELATIE
// 12); any other reply-to is logged and the FlorEcom address is used, so a
// forged mail cannot divert the answer.
//
// The segments are written down in florecom/order_response_format.md.
//
// Messages go to the message log and to the busy worker (ReportMessage).
// Window thread only.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QObject;
class TBusyWorkerLog;
class TDbList;
class TDbfTb;
struct TFeOrderHeaderRecord;
struct TFeOrderLineRecord;
struct TFeParty;

// The party qualifiers by party slot, and the names the party windows show.
inline constexpr const char *OrderResponseQualifiers[9] = { "BY", "DP", "SE", "SR", "FO", "HC", "GX", "MF", "MA" };
inline constexpr const char *OrderResponsePartyNames[9] = { "Koper", "Afleveradres", "Verkoper", "Verkoopagent",
    "Controleur", "Overslagloc.", "Plantconnect/LAB", "Kweker", "Eindklant" };

// What the order response hands to other parts of the program.
struct TFeOrderResponseHooks {
    // The confirmation mail of a web-shop order; it stamps the order
    // answered itself once the mail went out. Installed by
    // InstallIbsOrderConfirmation (florecom/ui/webshop_confirmation.h); empty
    // in a program without it: such an order then stays unanswered (logged).
    std::function<void(
        QObject *owner, TDbfTb *orders, const QString &company, const QString &orderId, const QString &buyerGln)>
        sendIbsOrderConfirmation;
};
TFeOrderResponseHooks &FeOrderResponseHooks();

// An address the response may be sent to: a valid address without control
// characters, blanks, brackets, quotes or commas.
bool IsSafeResponseAddress(const QString &address);

class TEdiFEOrdres {
public:
    explicit TEdiFEOrdres(QObject *owner);
    ~TEdiFEOrdres();
    TEdiFEOrdres(const TEdiFEOrdres &) = delete;
    TEdiFEOrdres &operator=(const TEdiFEOrdres &) = delete;

    // Keeps the busy worker and the folder; true when the folder exists and
    // the tables opened.
    bool Prepare(TBusyWorkerLog *busy, const QString &sendFolder);
    // The relation of the sender's EAN and the address the response goes to
    // (see above); false, with the message, when either is missing.
    bool FindResponseRecipient(const QString &orderNumber, const QString &senderEan, QString &recipient,
        QString &relation, TBusyWorkerLog *report, const QString &emailList);
    // Writes the response to one order into the send folder; true when the
    // file is there. `errorFlag` is cleared first and set for the failures
    // that stop the run.
    bool WriteOrderResponse(const QString &company, const QString &orderId, const bool &abortFlag, bool &errorFlag,
        TBusyWorkerLog *report, const QString &sendFolder, const QString &buyerEan);
    // Every character outside the capitals, digits, the space and the
    // punctuation ! " # $ % & ' ( ) * + , - . / : ; < = > ? becomes a space.
    static QString FilterText(const QString &text);

    // The full name of the last file written.
    const QString &LastFileName() const { return m_lastFileName; }

private:
    class TPayload;

    void WriteHeader(TPayload &out, const QString &associationCode, const TFeOrderHeaderRecord &header,
        const QString &companyEan, const QString &responseNumber, const QString &responseVersion);
    void WriteHeaderParty(TPayload &out, const QString &qualifier, const TFeParty &party);
    void WriteParty(
        TPayload &out, const QString &qualifier, const TFeParty &party, const TFeOrderLineRecord *line, bool lineLevel);
    void WriteLine(TPayload &out, const TFeOrderHeaderRecord &header, const TFeOrderLineRecord &line);
    void WriteCharacteristics(TPayload &out, const TFeOrderLineRecord &line, int count);
    void WriteConditions(TPayload &out, const TFeOrderLineRecord &line, int count);
    void WriteTrailer(TPayload &out, const QString &reference);
    void Say(int level, const QString &text, TBusyWorkerLog *report);
    TDbfTb *Table(int tableId) const;

    QObject *m_owner;
    TBusyWorkerLog *m_busy = nullptr;
    QString m_sendFolder;
    std::unique_ptr<TDbList> m_tables;
    QString m_lastFileName;
};

// The run over the current company's orders; true when neither flag is set
// at the end. Nothing is done, false, when `abortFlag` is set already.
bool CreateFeOrderResponses(QObject *owner, TBusyWorkerLog *busy, bool &errorFlag, const bool &abortFlag);

// Puts the response step into the message-processing pass (the pass
// installs the switches that decide on it). Calling it again changes
// nothing.
void InstallFeOrderResponseSteps();
