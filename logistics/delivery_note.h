#pragma once

// TAanvoerbrief: one auction delivery note while the print job assembles it
// from carts: the order data, the sales-method flags, up to six batches with
// their carts, and the counters the letter prints. The print job keeps one
// per run and resets it for every new letter; the QR payload
// (delivery_note_qr.h) and the layout values are built from it.
//
// Batches are numbered 1 to 6, as the layouts and the QR code number them.
// A plain value type; window thread only.

#include "core/lists.h"

#include <QDate>
#include <QString>

#include <array>

struct TAanvoerbriefBatch {
    // KARBEL keys of the batch's carts (field 1 + field 4).
    TStrList CartKeys;
    QString OrderKey;
    QString LineNumber; // ORDREG 3; blank for a batch not in use
    QString Supplier; // ORDREG 68
    int Sequence = 0;
    int Packages = 0;

    bool InUse() const { return !LineNumber.trimmed().isEmpty(); }
    void Clear();
};

class TAanvoerbrief {
public:
    static constexpr int kBatchCount = 6;

    // Clears what belongs to one letter; the order data, the sales-method
    // flags, PreviousLetterNumber and DirectKind stay.
    void Reset();

    // Batch 1 to 6; an index outside that range is a programming error.
    TAanvoerbriefBatch &Batch(int index) { return m_batches.at(std::size_t(index - 1)); }
    const TAanvoerbriefBatch &Batch(int index) const
    {
        return m_batches.at(std::size_t(index - 1));
    }

    bool HasLdcRelation = false;
    bool GroupBatch = false; // ORDREG 35 "J"
    bool GroupBatchPlus = false; // ORDREG 35 "+"
    // Sales-method flags (ORDER 14).
    bool IsBbmGroup = false;
    bool IsPdm = false;
    bool IsMediation = false;
    bool IsBox = false;
    bool IsKsGroup = false;
    bool IsClock = false;
    bool IsIbGroup = false;
    bool IsDirect = false;
    bool IsKbk = false;
    bool IsBx7Bb7 = false;
    bool Bradopbr = false;
    bool Grouped = false;
    QDate DeliveryDate;
    QString LetterNumber; // six characters, zero-padded, once taken
    QString PreviousLetterNumber;
    QString MainLetterNumber;
    QString CartId; // KBID of the first cart
    QString CartType; // "001", "002", ...
    QString DirectKind; // "VV ", "MV " or "LV "
    QString CartNumber; // KBNR of the first cart
    QString Buyer;
    QString Transporter1;
    QString Transporter2;
    QString LdcRelation; // ORDER 7
    QString DeliveryLocation;
    QString DestAuction; // auction code, 6 characters
    QString DestLocation; // location letter
    QString BelongsTo;
    QString PlantPassport;
    int GroupSequence = 1;
    int GroupCarts = 0;
    int GroupPackages = 0;
    int GroupShelves = 0;
    int CartCount = 0;
    int Shelves = 0;
    int TotalPackages = 0;

private:
    std::array<TAanvoerbriefBatch, kBatchCount> m_batches;
};
