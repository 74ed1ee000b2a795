#pragma once

// TPlonixKwekerFlrcmOrd: the grower's intake of the buyers' FlorEcom orders.
//
// CheckLine decides from the line's parties whose order it is: the company
// whose EAN code is the seller's ("SE"), or company "001" for every order
// when package switch 62 is on. An order whose seller is no company (or that
// names none) is kept for the company whose folder is read, handled, with
// the remark "Geen Bedrijf met EAN <seller>" ("???" without seller); a line
// of any known company is taken for that company. The order header is stored
// by every line that brings something new for it (CheckFeOrderCompany); a
// header that cannot be stored fails the message whole (a line is never left
// out of an order that completes); an order that an earlier message brought
// is not read again. An order whose number, version, sender or buyer
// does not fit its key fails the message (the file goes to the invalid
// folder with the reason); a message that fails after some of its lines were
// stored takes them back with its headers, so the file read again later is
// stored whole. An order is marked not yet complete until the message's last
// line is stored (florecom_orders.h); one a killed pass left marked is
// thrown away when the next reader starts (its file comes back from the work
// folder and is read again), and is never taken for an order received
// before. A VBN code longer than its field refuses its line (status "A",
// remark "Ongeldige waarde gevonden bij: VBN Product"), and an order with
// more lines than FEORDR field 2 numbers fails whole.
//
// StoreMessage completes the line with the grower's product (by the
// supplier's article number, the offer-line reference, or the VBN code with
// the characteristics), its description, sort characteristics and load,
// stores it with its parties, characteristics and delivery requirements, and
// adds the buyer's delivery place and contact persons to the buyer's
// relation. A sub-line (a mix component) is not stored and does not stop the
// file. The lines of one order go to FEORDR, FEORDRC, FEORDS and FEORDL in
// one batch per table (plonix::dbase::DbfBatch), committed before the order
// is marked complete; the header in FEORD is posted at once, so a killed
// pass always leaves the mark that has the order thrown away. An order that
// has nothing on file when the message brings its first line (a new one, or
// one just thrown away whole) is looked at once: the intake numbers its
// lines and stores them and their records as new ones (FeOrderLinesOnFile).
//
// The product look-ups belong to the products subsystem, which installs them
// (SetFlorecomProductLookups); until they are there the receive step leaves
// the order files where they are. Window thread only.

#include "edi/florecom_order_reader.h"
#include "edi/florecom_orders.h"

#include "core/lists.h"
#include "masters/relation.h"
#include "platform/dbase/table_batch.h"

#include <QHash>
#include <QSet>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TDbfTb;

struct TFlorecomProductLookups {
    std::function<QString(TDbfTb *products, const QString &plainNumber)> findByPlainNumber;
    std::function<QString(QObject *owner, TDbfTb *products, const QString &vbnCode,
                          const TVeilPrdKnmList &characteristics)>
        findByVbnAndSorting;
    std::function<QString(TDbfTb *products, const QString &product)> description;
    std::function<QString(TDbfTb *vbnProducts, const QString &vbnCode)> vbnDescription;
    // The product's four sort codes and values.
    std::function<bool(TDbfTb *products, const QString &product, std::array<QString, 4> &codes,
                       std::array<QString, 4> &values)>
        sortCharacteristics;
    std::function<QString(TDbfTb *products, const QString &product)> registrationCode;
    std::function<bool(TDbfTb *loads, const QString &product, const QString &firstSort, const QString &secondSort,
                       const QString &packaging, const QString &carrier, int piecesPerPackage,
                       int &packagesPerLayer, int &layersPerCarrier)>
        findLoad;
};
void SetFlorecomProductLookups(TFlorecomProductLookups lookups);
bool HasFlorecomProductLookups();
// The look-ups set last (empty functions before any was set).
TFlorecomProductLookups CurrentFlorecomProductLookups();

class TPlonixKwekerFlrcmOrd : public TFlrcmOrd {
public:
    TPlonixKwekerFlrcmOrd(QObject *owner, TBusyWorkerLog *window, int busyKind, const QString &caption,
                          const QString &options, bool *cancelFlag, bool &ok);

    bool IsReady() override;
    bool CheckLine(TAlgIchHdr &interchange, TFlcmMsgHdr &header, bool &notMine, const QString &options,
                   TFlcmMsgLin &line) override;
    bool StoreMessage(TFlcmMsgHdr &header, TFlcmMsgLin &line, const QString &options) override;
    // Removes the orders this message stored: each was new (an order read
    // before is refused), so nothing of an earlier message goes with them.
    void DiscardMessage() override;
    // Marks the orders of the message complete and counts them as stored.
    bool CompleteMessage(TFlcmMsgHdr &header, TAlgIchHdr &interchange) override;

    // Orders stored whole by this reader; also added to *count when given.
    int StoredOrders() const { return m_storedOrders; }
    void CountStoredOrdersIn(int *count) { m_storedCount = count; }

    // The tables the intake opens.
    static QStringList TableNames();

private:
    // The open table of a table id (TableIdFEORDR and the like).
    TDbfTb *Table(int tableId) const;
    void StepBusy();
    // Package switch 62, read once per message.
    bool AllOrdersForFirstCompany();
    void NormaliseCharacteristics(TFlcmMsgLin &line);
    QString FindProduct(TFlcmMsgLin &line);
    void CompleteLoad(TFlcmMsgLin &line, const QString &product, const QString &firstSort, const QString &secondSort);
    void AddBuyerData(const TFlcmMsgLin &line);
    void StartMessage();
    // Forgets what the message stored (see the members) and the look-ups'
    // answers that hold for one message only.
    void ClearMessageCaches();
    // The change counters of the tables the look-ups read (below), read
    // from the files now.
    std::vector<std::uint32_t> LookupTablesStamp();
    // At the start of a message: the look-ups' answers stay while none of
    // their tables changed since the last message began, else they go.
    void KeepLookupAnswersIfUnchanged();
    void ClearLookupAnswers();
    void DiscardIncompleteOrders();
    // " (bericht <reference> in bestand <file>)" for the log.
    QString MessageShown(const TFlcmMsgHdr &header) const;
    // The batches of the lines of one order (see above): opened at its first
    // stored line, committed before another order's line is checked and
    // before the order is marked complete, abandoned when the message fails.
    void OpenLineBatches();
    void CommitLineBatches();
    void AbandonLineBatches();

    bool m_ready = false;
    TIntList m_widths;
    TStrList m_record;
    // The message being read and the order keys it wrote; the orders it
    // refused, each reported once.
    int m_message = -1;
    QStringList m_orderKeys;
    QStringList m_refused;
    // The package switch that gives every order to company 001, read once
    // per message (0 not read yet, 1 off, 2 on).
    int m_allOrdersForFirstCompany = 0;
    // PAKKET, open for the reading (a shared handle sees what other
    // workstations changed) once the switch was first read.
    std::unique_ptr<TDbList> m_packageTables;
    int m_storedOrders = 0;
    int *m_storedCount = nullptr;
    std::vector<std::unique_ptr<plonix::dbase::DbfBatch>> m_lineBatches;
    // What an order key is made of: the interchange's sender and recipient,
    // the order's number and version, the seller and the buyer, compared
    // part by part (made into no text for every line).
    using TOrderParts = std::array<QString, 6>;
    // What a stored header is made of besides the message's own data.
    using THeaderParts = std::array<QString, 7>;
    // The parts of the order key of the line checked last, and of the order
    // the open batches hold (none while no batch is open).
    TOrderParts m_checkedOrder;
    std::optional<TOrderParts> m_batchOrder;
    // The look-ups' answers, kept from message to message while the tables
    // they read are as they were (KeepLookupAnswersIfUnchanged): the
    // sellers' companies and the buyers' relations by GLN, the delivery
    // places and contacts already found or added for a relation. Within one
    // message only (cleared when it starts, completes or is discarded): what
    // the header stored last was made of (a line that brings the same stores
    // it not again), and the order whose key was found to fit.
    std::vector<std::uint32_t> m_lookupStamp;
    QHash<QString, QString> m_sellerCompany;
    QHash<QString, TRelationEanInfo> m_buyerInfo;
    QHash<QString, QString> m_buyerRelation;
    QSet<QString> m_buyerDataDone;
    std::optional<THeaderParts> m_storedHeader;
    // The order checked last whose key fits its fields.
    std::optional<TOrderParts> m_fittingOrder;
    // Kept as the answers above: what the product look-ups answered, by what
    // they were asked (the lines of the orders mostly name the same
    // products). The text answers are keyed by a letter for the look-up and
    // the question; see ProductAnswer. The look for a VBN code with its
    // characteristics ("V") reads tables of its own, and its answers hold
    // for one message.
    struct TSortAnswer {
        bool found = false;
        std::array<QString, 4> codes;
        std::array<QString, 4> values;
    };
    struct TLoadAnswer {
        bool found = false;
        int packagesPerLayer = 0;
        int layers = 0;
    };
    // Also within one message: what FeOrderLinesOnFile found of each order
    // when its first line came, and the lines numbered since.
    struct TOrderLines {
        TFeOrderLinesOnFile onFile;
        int numbered = 0;
    };
    QHash<QString, TOrderLines> m_orderLines;
    QHash<QString, QString> m_productAnswers;
    QHash<QString, TSortAnswer> m_sortAnswers;
    QHash<QString, TLoadAnswer> m_loadAnswers;
    // The answer kept under `question`, or the one `ask` gives, kept.
    QString ProductAnswer(const QString &question, const std::function<QString()> &ask);
};

// storedOrders, when given, counts the orders each reader stores whole.
TEdiReaderFactory<TFlrcmOrd> PlonixKwekerFlrcmOrdFactory(int *storedOrders = nullptr);
