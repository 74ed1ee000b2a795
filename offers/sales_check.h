#pragma once

// The sales check's records (CONTROLE): what the grower sent the auction
// against what the auction reports as sold.
//
// Two observers fill the table. TFlowavObserver turns every delivery-note
// letter the FLOWAV writer puts into a message into a sent record (CTRVO
// "V"), found again by auction centre, date, letter number and sequence when
// the letter is sent again. TPricatObserver turns every batch the PRICAT
// booking books into a received record ("O"), found again by company and
// batch number, and links it to the latest sent record of the same auction
// centre, letter number and sequence (CTRGID); that sent record gets "0" in
// its CTRGID (it has links) and its CTRVERSCH from SentMatchesReceived.
//
// A rewritten record keeps its remark, checked flag and difference flag (the
// sales check window's) and its link, also a blank one: a link made or
// undone by hand is never redone by a new booking or check of the batch.
// Only a new record takes the link search's result, and only the sent
// record a received one links to is marked as having links.
// Letter numbers are compared zero-padded to the width of CTRBRFNR, as the
// day statements store them, and sequences as whole numbers.
//
// When CONTROLE cannot be opened an observer does nothing; the message
// processing goes on. Errors of the table layer reach the reader's or the
// writer's own handling. Window thread only.

#include "core/lists.h"

#include <QString>

#include <cstdint>
#include <vector>

#include <memory>

class QObject;
class TDbfTb;
struct TFlowavPartij;

namespace sales_check {

// CONTROLE field numbers.
inline constexpr int kId = 1;
inline constexpr int kLink = 2;
inline constexpr int kKind = 3;
inline constexpr int kChange = 4;
inline constexpr int kReference = 5;
inline constexpr int kCentre = 6;
inline constexpr int kDateText = 7;
inline constexpr int kDateYmd = 8;
inline constexpr int kChannel = 9;
inline constexpr int kLetterNumber = 10;
inline constexpr int kLetterSequence = 11;
inline constexpr int kPackages = 12;
inline constexpr int kPiecesPerPackage = 13;
inline constexpr int kPieces = 14;
inline constexpr int kCarts = 15;
inline constexpr int kPrice = 16;
inline constexpr int kTurnover = 17;
inline constexpr int kQuality = 18;
inline constexpr int kFirstSortCode = 19;
inline constexpr int kFirstSortValue = 29;
inline constexpr int kSortPairs = 10;
inline constexpr int kRemark = 39;
inline constexpr int kChecked = 40;
inline constexpr int kDiffers = 41;
inline constexpr int kFieldCount = 41;

// The counter of the record numbers.
inline constexpr const char *kCounterName = "CONTROLE";

}  // namespace sales_check

// An observer of one of the two message flows; created active. An inactive
// observer is not called.
class TObserver {
public:
    explicit TObserver(bool active = true) : m_active(active) {}
    virtual ~TObserver() = default;
    bool Active() const { return m_active; }
    void SetActive(bool active) { m_active = active; }

private:
    bool m_active = true;
};

// The received record of a booked batch: `batch` holds the batch's values by
// DAGPTY field number.
//
// Every Update opens CONTROLE for itself, unless the table is held: from
// HoldTable on, the table an Update opened stays open for the next ones
// until ReleaseTable (or the observer's end). A run that writes many batches
// in a row (the check against the orders) holds it, so the table is opened
// once and its index pages are read once, not again for every batch. An open
// that fails is tried again at the next Update, as without holding.
class TPricatObserver : public TObserver {
public:
    explicit TPricatObserver(bool active = true);
    ~TPricatObserver() override;
    TPricatObserver(const TPricatObserver &) = delete;
    TPricatObserver &operator=(const TPricatObserver &) = delete;

    void Update(const TStrList &batch);
    void HoldTable();
    void ReleaseTable();
    // From now on the record numbers of the CONTROLE records Update writes
    // are added to `records` (none: no longer).
    void CollectWrittenRecords(std::vector<std::uint32_t> *records) { m_written = records; }

private:
    struct THeldTable;
    std::unique_ptr<THeldTable> m_held;
    bool m_holding = false;
    std::vector<std::uint32_t> *m_written = nullptr;
};

// The sent record of a delivery-note letter written into a FLOWAV message.
class TFlowavObserver : public TObserver {
public:
    using TObserver::TObserver;
    void Update(const TFlowavPartij &letter);
};

// True when the received records linked to the sent record `sentId` add up
// to its pieces and, unless it is a clock sale (CTRKLBBBX "K"), to its
// turnover (amounts equal within 0.00005). False when there is no such sent
// record. `table` is an open CONTROLE, or none: it is opened for the call.
bool SentMatchesReceived(TDbfTb *table, const QString &sentId);

// The observers on the day-statement reader and the delivery-note writer,
// made wherever those are made from now on (each once).
void InstallSalesCheckObservers();
