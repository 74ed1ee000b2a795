#pragma once

// How the carts of one order become delivery notes: the decision per cart
// (ClassifyCart: a new letter, a follow-up letter of the same group, a new
// batch on the letter, or the same batch), the five actions that carry a
// decision out on the letter being built (TAanvoerbrief), and the commit
// lines a finished letter leaves for the print job, from which the order
// lines and carts are stamped after the run.
//
// The rules depend on the sales method of the order (clock, direct,
// mediation, box), on the auction ("VBA   " has rules of its own) and on the
// group-batch mark of the order line (ORDREG 35: "J" group batch, "+" group
// batch plus, "N" or " " none). The routines here take the values of the
// cart record and its order line as read by the caller and touch no table.
//
// A letter holds at most six batches: a letter type that allows more still
// gets a follow-up letter after the sixth.
//
// Window thread only.

#include "logistics/delivery_note.h"

#include "core/lists.h"

#include <QString>

#include <functional>

// The values of one cart record (KARBEL) and of its order line (ORDREG)
// that the assembly reads.
struct TAssemblyCart {
    QString cartKey;        // KARBEL 1 + KARBEL 4 in their widths
    QString cartNumber;     // KARBEL 5
    QString cartId;         // KARBEL 6
    int packages = 0;       // KARBEL 7 KBATF
    int layers = 0;         // KARBEL 8 KBAL
    QString letterNumber;   // KARBEL 9
    QString orderKey;       // ORDREG 1
    QString lineNumber;     // ORDREG 3
    QString lineKind;       // ORDREG 26 ORS
    QString auctionGroup;   // ORDREG 34
    QString groupMark;      // ORDREG 35 ORGP
    QString quality;        // ORDREG 36
    double lineShelves = 0; // ORDREG 38
    double lineCarts = 0;   // ORDREG 39 ORAKAR
    double linePackages = 0; // ORDREG 12
    QString supplier;       // ORDREG 68
    QString plantPassport;  // ORDREG 84
    QString productKind;    // PROD 4 of ORDREG 6
};

enum class TCartDecision { None, NewLetter, FollowUpLetter, NewBatch, SameBatch };

// What the assembly keeps between the carts of one order.
struct TLetterAssembly {
    QString auctionCode;         // six characters
    QString locationLetter;
    QString orderCartType;       // ORDER 35 OKAR
    bool hasLdcRelation = false; // ORDER 7 not blank
    bool grouping = false;       // the grouping switch of the order
    bool destinationSwitch25 = false; // of the destination auction centre
    int freeShelvesPerCart = 3;  // of the auction
    int batchLimit = 0;          // of the letter type
    int batchIndex = 1;
    bool firstCart = true;
    // The previous cart that took part.
    QString previousCart;
    QString previousLine;
    QString previousAuctionGroup;
    QString previousQuality;
    QString previousProductKind;
    double previousLineCarts = 0;

    // Remembers the cart as the previous one.
    void Remember(const TAssemblyCart &cart);
};

struct TCartClassification {
    TCartDecision decision = TCartDecision::None;
    // An extra "LV " letter is to follow the decision.
    bool extraLvLetter = false;
};

// The decision for one cart; may move state.batchIndex (the "next batch" of
// the rules). `batchLimit` is the limit for this cart.
TCartClassification ClassifyCart(TLetterAssembly &state, const TAanvoerbrief &letter, const TAssemblyCart &cart,
                                 int batchLimit);

// The shelves a cart counts: its layers, for cart type "001" less the free
// shelves per cart, never below 0.
int CartShelves(const TLetterAssembly &state, const QString &cartType, int layers);
// "002" for an order line of kind "L", else the order's cart type.
QString LetterCartType(const TLetterAssembly &state, const TAssemblyCart &cart);

// The five actions. `withLvLetter` is the extra-letter request of the
// decision (a direct sale then gets kind "VV ").
void StartLetter(TLetterAssembly &state, TAanvoerbrief &letter, const TAssemblyCart &cart, bool withLvLetter);
void StartFollowUpLetter(TLetterAssembly &state, TAanvoerbrief &letter, const TAssemblyCart &cart, int limit,
                         int carry);
void AddBatchToLetter(TLetterAssembly &state, TAanvoerbrief &letter, const TAssemblyCart &cart);
void AddCartToBatch(TLetterAssembly &state, TAanvoerbrief &letter, const TAssemblyCart &cart);
void StartLvLetter(TLetterAssembly &state, TAanvoerbrief &letter, const TAssemblyCart &cart);

// Places a cart that takes part, as the print job's walk over the order's
// carts does: classifies it, hands the letter it leaves to `flush` (which
// prints it and records its commit lines), carries the decision out and
// remembers the cart. The decision made; TCartDecision::None when no rule
// places the cart (the caller reports it and goes on with the next cart).
using TLetterFlush = std::function<void(TAanvoerbrief &letter)>;
TCartDecision PlaceCart(TLetterAssembly &state, TAanvoerbrief &letter, const TAssemblyCart &cart, int batchLimit,
                        const TLetterFlush &flush);

// The sequence a batch is stamped with: its own sequence on a "VON   " letter
// whose first batch has sequence 7 to 26, else its slot.
bool IsVonSequencedLetter(const TLetterAssembly &state, const TAanvoerbrief &letter);
// The commit lines of a finished letter, appended to `commitList`: per slot a
// "K" line for each cart key, then an "R" line when the slot has an order key
// and a line. Nothing for a letter without number.
void AppendCommitLines(const TLetterAssembly &state, const TAanvoerbrief &letter, TStrList &commitList);
