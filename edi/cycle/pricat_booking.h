#pragma once

// TPlonixKwekerPricat: the grower's booking of the auctions' day statements
// into DAGPTY (batches), DAGSCD (their characteristics), DAGBUY (buyer
// lines) and BIMUT (the auction's information lines).
//
// A batch is found again by company, delivery-note number, sequence and sale
// date (an earlier date within 61 days when no batch has that exact date),
// with the same auction and grower. A provisional statement ("N" in field
// 19) may replace a provisional batch; a definitive one ("47") replaces
// either, and rebuilds the buyer lines when it replaces a provisional batch;
// a provisional statement after a definitive one is ignored. The batch
// totals are recomputed from its buyer lines after every booking, and lines
// left over from a longer earlier version of the statement are removed at
// the message's end (and the totals of its batches computed again). Buyers
// unknown at the auction become new relations, once: a buyer whose relation
// cannot keep the auction number is found again by the earlier sales that
// name it (same auction code in DAGBUY field 13, location and buyer number).
// A batch with a number wider than its field is not booked: it is reported
// and its file goes to the invalid folder.
//
// A message's posts to DAGPTY, DAGSCD, DAGBUY and BIMUT go into one batch
// per table (plonix::dbase::DbfBatch), committed at the message's end: a
// message that fails midway (a record held elsewhere, a value the table
// refuses) leaves nothing of what it booked since the last commit. The
// batches are committed earlier before a report (no workstation waits for
// the tables while it may show a window), once the provisional buyer
// lines of a batch that turns definitive are blanked (they leave the file
// before the batch is marked definitive), and once the line of a newly made
// buyer relation is stored (the relation, stored at once, is not made again
// when the file is read again). The observers get the batch records once
// these are on file.
// Window thread only.

#include "edi/pricat_reader.h"

#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class TCounterScope;
class TDbfTb;
class TDbList;

namespace plonix::dbase {
class DbfBatch;
}

class TPlonixKwekerPricat : public TEdiPricat {
public:
    TPlonixKwekerPricat(QObject *owner, TBusyWorkerLog *window, int busyKind, const QString &caption,
                        const QString &options, bool *cancelFlag, bool &ok);
    ~TPlonixKwekerPricat() override;

    bool IsReady() override;
    // The numbers of a message (its batch numbers, the numbers of new buyer
    // relations) come from one open of the counter table: see TCounterScope.
    // A reading that shows nothing (the unattended pass) keeps that open
    // over its messages for a turn of kCounterTurnMs at most, then lets the
    // table go for a pause in which every workstation that waits for it gets
    // its try; a reading that may show a window opens it for each message.
    bool ProcessMessage(TAlgEdiFile &file, const QString &options, TAlgIchHdr &header, bool &typeKnown,
                        bool &versionOk, bool &notMine, bool *cancelFlag, QString &messageType,
                        QString &messageVersion) override;
    // A report (other than a status text) first commits the message's
    // batches; where the reading may show a window it closes the counter
    // table too, so that no workstation waits for either while the window
    // stands.
    bool Report(int level, const QString &text, QObject *form = nullptr) override;
    bool HandleLine(TPricatMsgHdr &header, TPricatBatch &batch) override;
    bool HandleMessageEnd(TPricatMsgHdr &header, TPricatBatch &batch) override;
    // The central mailbox's order files ("<?xml" at the start) share the
    // receive folder; they wait there for the central-mailbox import.
    bool LeavesFileAlone(const QString &path, const QByteArray &head) const override;

    // The auction code and centre letter of an auction location code ("02"
    // gives "FH    " and "N"); false for "10", whose centre is the order's,
    // and empty texts for a code that is no auction location.
    static bool AuctionOfLocation(const QString &locationCode, QString &auction, QString &letter);

    static constexpr int kCounterTurnMs = 200;
    static constexpr int kCounterPauseMs = 6;

private:
    TDbfTb *Table(const char *name) const;
    // True when nothing of the reading reaches a window: no messages shown,
    // and a busy worker, if any, that is an unshown invisible one.
    bool ShowsNothing() const;
    // At a message's start in a reading that shows nothing: the counter
    // scope of the reading, its open let go once its turn is over.
    void TakeCounterTurn();
    QString EdiReference(const TPricatMsgHdr &header, const QString &saleYmd) const;
    // The reference the buyer lines of earlier builds got: the message
    // reference padded with zeros to the width of DAGPTY field 18.
    QString EarlierEdiReference(const TPricatMsgHdr &header, const QString &saleYmd) const;
    // Gives the batch's lines booked under `earlier` the reference of now,
    // so a statement delivered again finds them.
    void RenameEarlierReferences(const QString &company, const QString &batchNumber, const QString &earlier,
                                 const QString &reference);
    // The numbers of the batch's buyer lines as the booking writes them:
    // DAGBUY fields 2, 4, 5, 6, 8, 9, 10 and 15, the line numbers counted on
    // from the header's count.
    struct TBuyerNumbers {
        QString parent;
        QString price;
        QString turnover;
        QString buyer;
        QString packages;
        QString perPackage;
        QString line;
        QString lineAgain;
    };
    std::vector<TBuyerNumbers> BuyerNumbers(const TPricatMsgHdr &header, const TPricatBatch &batch) const;
    // Why the batch cannot be booked: a number wider than its field. Empty
    // when everything fits.
    QString BatchMisfit(const std::vector<TBuyerNumbers> &buyerNumbers, const TStrList &record) const;
    static QString UnknownBuyerKey(const QString &auctionCode, const QString &letter, const QString &buyerNumber);
    // The relation earlier buyer lines of this auction, location and buyer
    // number name; empty when none.
    QString EarlierUnknownBuyer(const QString &auctionCode, const QString &letter, const QString &buyerNumber);
    void MoveCarrierFigures(TDbfTb &batches, const QString &company, const QString &number, const QString &saleYmd,
                            TStrList &record);
    // The sums of a batch's buyer lines as its totals take them.
    struct TBuyerTotals {
        double items = 0;
        double packages = 0;
        double turnover = 0;
        // One line by its stored texts: turnover (field 5), packages (8),
        // items per package (9).
        void Add(const QString &turnoverText, const QString &packagesText, const QString &perPackageText);
    };
    // Books the batch's buyer lines. For a batch numbered by this booking
    // (not `stored`) that has no lines on file the totals of the lines
    // written; otherwise none, and the totals are read back from the file.
    std::optional<TBuyerTotals> BookBuyerLines(TPricatMsgHdr &header, TPricatBatch &batch,
                                               const std::vector<TBuyerNumbers> &buyerNumbers, TStrList &record,
                                               const QString &auction, bool stored);
    // `batchRecord`, when not 0, is the record the batch was just saved to
    // (the first of its key): a cursor still there needs no look for it.
    void RecomputeTotals(const QString &company, const QString &batchNumber, std::uint32_t batchRecord = 0);
    void WriteTotals(const QString &company, const QString &batchNumber, const TBuyerTotals &totals,
                     std::uint32_t batchRecord = 0);
    // The sort codes of VBN positions 1 to 4 of the product (VBNSCD), read
    // once per message and product.
    std::array<QString, 4> VbnSortCodes(const QString &vbnNumber);
    std::array<QString, 4> ReadVbnSortCodes(const QString &vbnNumber);

    // RELATIE and BEDRF looked up by number, once per message: its batches
    // and buyers name the same grower and buyers again and again.
    QString RelationOfAdminNumber(TDbfTb &relations, const QString &adminNumber, const QString &auctionCode,
                                  const QString &role);
    QString CompanyOfSupplierNumber(TDbfTb *companies, const QString &grower);
    // The company of the delivery note's carts (KARBEL), looked up once per
    // message and note; empty when the note has no carts.
    QString CompanyOfCartNote(TDbfTb &carts, const QString &note);
    // Saves an information line (BIMUT) by its key. The batches of a
    // statement repeat the auction's lines: a line this message saved
    // already, word for word and as the last under its key, is not saved
    // again. The save would find the record as the message left it, unless
    // another workstation changed it meanwhile; that change then stands, as
    // one made just after the message would.
    void SaveInformationLine(TDbfTb &information, const TStrList &line);
    // A date of the message ("dd-mm-yy" or "dd-mm-yyyy"), read once per text.
    QDate DateOfMessage(const QString &text);

    // The batches of the message's posts (from the first batch of the
    // statement on, and again after an early commit); committed whole or
    // abandoned whole.
    void OpenBatches();
    void CommitBatches();
    void AbandonBatches() noexcept;

    bool m_ready = false;
    // The tables of the booking once open, in the order of their names.
    std::array<TDbfTb *, 12> m_openTables{};
    std::unique_ptr<TCounterScope> m_counters;
    // Since the scope's open was first seen at a message's start.
    QElapsedTimer m_countersHeld;
    // DAGPTY, DAGSCD, DAGBUY, BIMUT: the order of the commit. A kill
    // between two commits leaves batches without (some of) their lines,
    // which the file read again books to them; the other way round it would
    // leave the lines of a new batch under a number nobody finds again.
    std::vector<std::unique_ptr<plonix::dbase::DbfBatch>> m_batches;
    // The batch records booked since the last commit, for the observers.
    std::vector<TStrList> m_unobserved;
    int m_fieldCount = 0;
    QString m_today;  // yyyymmdd
    QString m_counterTemplate;
    QString m_dateKind;
    QString m_lastSaleYmd;
    // (company, batch number) of the batches of the current message.
    QList<QPair<QString, QString>> m_messageBatches;
    TStrList m_createdBuyers;
    // Buyers found by their earlier sales (UnknownBuyerKey -> relation).
    QHash<QString, QString> m_unknownBuyers;
    bool m_unknownBuyersRead = false;
    // The look-ups of the current message (cleared at its start and end,
    // and the relations when a relation is made).
    QHash<QString, QString> m_relationsOfMessage;
    QHash<QString, QString> m_companiesOfMessage;
    QHash<QString, QDate> m_datesOfMessage;
    QHash<QString, std::array<QString, 4>> m_sortCodesOfMessage;
    QHash<QString, QString> m_cartCompaniesOfMessage;
    // The information lines saved by the message: key -> the texts last
    // saved under it.
    QHash<QString, QString> m_informationOfMessage;
    // Batches of the current message that were refused.
    int m_refusedBatches = 0;
    // Package switch 60 (the interchange's reference names the statement),
    // read once per message: 0 not read yet, 1 off, 2 on.
    mutable int m_interchangeReference = 0;
    // PAKKET, open for the reading once the switch was first read.
    mutable std::unique_ptr<TDbList> m_packageTables;
    bool InterchangeReferenceNames() const;
};

TEdiReaderFactory<TEdiPricat> PlonixKwekerPricatFactory();
