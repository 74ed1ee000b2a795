/*
 * Spreads carts over auction delivery notes, one cart per call of PlaceCart. ClassifyCart compares
 * the cart with the previous one kept in TLetterAssembly and picks a new letter, a follow-up
 * letter, a new batch or the same batch; the matching function then fills the letter, and Remember
 * stores the cart for the next comparison. The outcome therefore depends on the order in which the
 * carts come. A finished letter goes to the flush callback before it is reset, but the last one
 * stays in the caller's hands, since no further cart pushes it out. AppendCommitLines turns a
 * letter into its K and R lines.
 */
#include "logistics/delivery_note_assembly.h"

#include "core/general/text_functions.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Cart counts of a line are fractional, so zero is tested with a margin: 0.00005 counts as none,
// 0.25 as some.
constexpr double kZeroTolerance = 0.0001;
bool IsZero(double value) { return std::abs(value) < kZeroTolerance; }

// The auction code is compared at its full six characters, trailing blanks included.
bool IsVba(const TLetterAssembly &state) { return state.auctionCode == QLatin1String("VBA   "); }

// "N" or " " (or nothing): no group batch.
bool NoGroupMark(const QString &mark) { return mark.trimmed().isEmpty() || mark == QLatin1String("N"); }

bool IsKOrT(const QString &kind) { return kind == QLatin1String("K") || kind == QLatin1String("T"); }

// A letter never holds more than its six batches.
int EffectiveLimit(int limit) { return std::min(limit, TAanvoerbrief::kBatchCount); }

// batchIndex can stand one past the last slot after ClassifyCart raised it. The clamp keeps
// Batch() inside 1 to 6: 0 gives 1, 7 gives 6.
int Slot(const TLetterAssembly &state) { return std::clamp(state.batchIndex, 1, TAanvoerbrief::kBatchCount); }

// The main-letter number a follow-up or LV letter carries on.
QString CarriedMainLetter(const TAanvoerbrief &letter)
{
    // An existing main number wins over the letter's own, so a whole chain names its first letter:
    // 000013 following 000012 carries 000012, and so does the letter after 000013.
    if (!IsBlank(letter.MainLetterNumber))
        return letter.MainLetterNumber;
    if (!IsBlank(letter.LetterNumber))
        return letter.LetterNumber;
    // Stands in for the main number when the letter has no number of its own.
    return u"H-B-Brf"_s;
}

// Adds the cart key but overwrites the order, line and supplier, so the slot must be empty or
// belong to the same line. Sequence and Packages are left to the callers, which count them
// differently.
void FillBatch(TAanvoerbriefBatch &batch, const TAssemblyCart &cart)
{
    batch.CartKeys.Add(cart.cartKey);
    batch.OrderKey = cart.orderKey;
    batch.LineNumber = cart.lineNumber;
    batch.Supplier = cart.supplier;
}

// A mark other than "J" or "+" clears both flags. ClassifyCart later uses them to refuse lines
// with another mark.
void SetGroupFlags(TAanvoerbrief &letter, const TAssemblyCart &cart)
{
    letter.GroupBatch = cart.groupMark == QLatin1String("J");
    letter.GroupBatchPlus = cart.groupMark == QLatin1String("+");
}

// "Next batch": the following slot, or a follow-up letter beyond the limit.
TCartDecision NextBatch(TLetterAssembly &state, int limit)
{
    // The index is raised even when the slot does not exist: from 6 with limit 6 it becomes 7 and
    // the answer is a follow-up letter. PlaceCart recognises a full letter by that overshoot, and
    // StartFollowUpLetter sets the index back to 1.
    state.batchIndex += 1;
    return state.batchIndex > EffectiveLimit(limit) ? TCartDecision::FollowUpLetter : TCartDecision::NewBatch;
}

} // namespace

// Must run after the cart is placed, because the filling functions also compare the cart with
// previousCart.
void TLetterAssembly::Remember(const TAssemblyCart &cart)
{
    previousCart = cart.cartNumber;
    previousLine = cart.lineNumber;
    previousAuctionGroup = cart.auctionGroup;
    previousQuality = cart.quality;
    previousLineCarts = cart.lineCarts;
    previousProductKind = cart.productKind;
}

// Cart type "001" has a number of shelves that do not count: 5 layers with 2 free give 3, and 1
// layer gives 0 rather than a negative number. Other types count their layers in full.
int CartShelves(const TLetterAssembly &state, const QString &cartType, int layers)
{
    if (cartType != QLatin1String("001"))
        return layers;
    return std::max(0, layers - state.freeShelvesPerCart);
}

QString LetterCartType(const TLetterAssembly &state, const TAssemblyCart &cart)
{
    return cart.lineKind == QLatin1String("L") ? u"002"_s : state.orderCartType;
}

// The rules are tried from top to bottom and the first match decides, so their order matters. The
// letter is not touched, but batchIndex in the state may be raised; classifying the same cart
// twice would skip a slot.
TCartClassification ClassifyCart(TLetterAssembly &state, const TAanvoerbrief &letter, const TAssemblyCart &cart,
                                 int batchLimit)
{
    TCartClassification result;
    const bool cartChanged = cart.cartNumber != state.previousCart;
    const bool lineChanged = cart.lineNumber != state.previousLine;
    const bool vba = IsVba(state);
    // Works on the shared result, so an extraLvLetter set before the call is returned along with
    // the decision.
    auto decide = [&result](TCartDecision decision) {
        result.decision = decision;
        return result;
    };

    // 1. A fresh letter for the first cart, a changed product kind on the
    //    clock, or a full letter.
    if (state.firstCart)
        return decide(TCartDecision::NewLetter);
    // With destinationSwitch25 on, K and T pass for one kind: a K cart after a T cart may stay on
    // the letter, while any other change of kind starts a new one.
    if (letter.IsClock && cart.productKind != state.previousProductKind
        && !(state.destinationSwitch25 && IsKOrT(cart.productKind) && IsKOrT(state.previousProductKind)))
        return decide(TCartDecision::NewLetter);
    if (letter.CartCount >= 99)
        return decide(TCartDecision::NewLetter);
    // 2. A group-batch letter takes only lines of its own mark.
    if (!letter.IsBox && ((letter.GroupBatch && cart.groupMark != QLatin1String("J"))
                          || (letter.GroupBatchPlus && cart.groupMark != QLatin1String("+"))))
        return decide(TCartDecision::NewLetter);

    if (letter.IsClock || letter.IsDirect) {
        // 3. Group batches on the clock or direct.
        if (!NoGroupMark(cart.groupMark)) {
            // Further carts of the same group line each get their own follow-up letter, even when
            // the cart number is unchanged.
            if (!lineChanged)
                return decide(TCartDecision::FollowUpLetter);
            // The LV letter comes on top of the new letter and does not replace it; PlaceCart
            // writes it straight after.
            result.extraLvLetter = vba && cart.lineKind != QLatin1String("P");
            return decide(TCartDecision::NewLetter);
        }
        // 4. The other clock and direct lines.
        if (cart.auctionGroup != state.previousAuctionGroup || cart.quality != state.previousQuality)
            return decide(TCartDecision::NewLetter);
        if (cartChanged) {
            // A follow-up letter continues the previous one, which is ruled out at VBA and when
            // the previous line counted no carts.
            if (vba || IsZero(state.previousLineCarts))
                return decide(TCartDecision::NewLetter);
            return decide(TCartDecision::FollowUpLetter);
        }
        if (lineChanged)
            return decide(NextBatch(state, batchLimit));
        return decide(TCartDecision::SameBatch);
    }
    if (letter.IsMediation) {
        // 5.
        if (cartChanged && lineChanged)
            return decide(TCartDecision::NewLetter);
        if (cartChanged) {
            // The cart changed within one line: at VBA the letter is continued for mark "J" alone,
            // elsewhere for any mark.
            if (vba && cart.groupMark != QLatin1String("J"))
                return decide(TCartDecision::NewLetter);
            return decide(TCartDecision::FollowUpLetter);
        }
        if (lineChanged)
            return decide(NextBatch(state, batchLimit));
        return decide(TCartDecision::SameBatch);
    }
    if (letter.IsBox) {
        if (state.grouping || cart.groupMark == QLatin1String("N")) {
            // 6.
            if (cartChanged) {
                // Two conditions keep the chain going on another cart: a real group mark and the
                // same line. Missing either starts a new letter.
                if (NoGroupMark(cart.groupMark) || lineChanged)
                    return decide(TCartDecision::NewLetter);
                return decide(TCartDecision::FollowUpLetter);
            }
            if (lineChanged)
                return decide(NextBatch(state, batchLimit));
            return decide(TCartDecision::SameBatch);
        }
        if (!vba) {
            // 7.
            if (!lineChanged)
                return decide(TCartDecision::SameBatch);
            // Raised here and not through NextBatch, because the test for a previous line without
            // carts comes first and a full letter has two outcomes.
            state.batchIndex += 1;
            if (cartChanged && IsZero(state.previousLineCarts))
                return decide(TCartDecision::NewLetter);
            if (state.batchIndex <= EffectiveLimit(batchLimit))
                return decide(TCartDecision::NewBatch);
            // At limit 6 the index has become 7 here: a letter with 0 or 1 carts is continued, one
            // with 2 or more is closed and a new one begins.
            if (letter.CartCount < 2)
                return decide(TCartDecision::FollowUpLetter);
            return decide(TCartDecision::NewLetter);
        }
        // 8.
        if (!lineChanged)
            return decide(TCartDecision::SameBatch);
        // At VBA a line that counts no carts of its own shares the letter as its next batch; a
        // line with carts gets its own letter.
        if (IsZero(cart.lineCarts))
            return decide(NextBatch(state, batchLimit));
        return decide(TCartDecision::NewLetter);
    }
    // 9. Any other sales method.
    return result;
}

// Expects a fresh or reset letter, since the cart key is added to whatever batch 1 already holds.
void StartLetter(TLetterAssembly &state, TAanvoerbrief &letter, const TAssemblyCart &cart, bool withLvLetter)
{
    state.batchIndex = 1;
    SetGroupFlags(letter, cart);
    // "VV " tells that an LV letter follows for the same cart, "MV " that none does.
    if (letter.IsDirect)
        letter.DirectKind = withLvLetter ? u"VV "_s : u"MV "_s;
    letter.CartType = LetterCartType(state, cart);
    TAanvoerbriefBatch &batch = letter.Batch(1);
    FillBatch(batch, cart);
    batch.Sequence = 1;
    batch.Packages = cart.packages;
    letter.CartNumber = cart.cartNumber;
    letter.CartId = cart.cartId;
    letter.HasLdcRelation = state.hasLdcRelation;
    letter.LetterNumber = cart.letterNumber;
    letter.PlantPassport = cart.plantPassport;
    // A line that counts no carts leaves the counters at 0; AddBatchToLetter makes up for it when
    // a later line on the same cart does count.
    if (!IsZero(cart.lineCarts)) {
        letter.CartCount = 1;
        letter.GroupCarts = 1;
    }
    letter.Shelves = CartShelves(state, letter.CartType, cart.layers);
    letter.GroupShelves = letter.Shelves;
    letter.GroupPackages = cart.packages;
    letter.TotalPackages = cart.packages;
    // A grouped line takes its group totals from the whole line instead of this one cart. The free
    // shelves then come off once per cart: 15 shelves on 3 carts with 1 free each give 12.
    if (!NoGroupMark(cart.groupMark) && state.grouping) {
        letter.GroupCarts = int(std::llround(cart.lineCarts));
        letter.GroupPackages = int(std::llround(cart.linePackages));
        letter.GroupShelves = int(std::llround(cart.lineShelves));
        if (letter.CartType == QLatin1String("001"))
            letter.GroupShelves = std::max(0, letter.GroupShelves - state.freeShelvesPerCart * letter.GroupCarts);
    }
}

void StartFollowUpLetter(TLetterAssembly &state, TAanvoerbrief &letter, const TAssemblyCart &cart, int limit,
                         int carry)
{
    // Everything to be carried over is read before Reset wipes it.
    const QString main = CarriedMainLetter(letter);
    const int groupSequence = letter.GroupSequence;
    const int firstSequence = letter.Batch(1).Sequence;
    const bool cartChanged = cart.cartNumber != state.previousCart;
    letter.Reset();
    letter.MainLetterNumber = main;
    TAanvoerbriefBatch &batch = letter.Batch(1);
    // Numbering runs on across letters: after a letter starting at 1 with limit 6 this one starts
    // at 7, the next at 13. On a changed cart it starts again at 1 below.
    batch.Sequence = firstSequence + limit;
    state.batchIndex = 1;
    letter.GroupSequence = groupSequence + 1;
    letter.TotalPackages = carry;
    SetGroupFlags(letter, cart);
    letter.HasLdcRelation = state.hasLdcRelation;
    if (cartChanged) {
        letter.CartCount = 1;
        batch.Sequence = 1;
    }
    letter.CartType = LetterCartType(state, cart);
    letter.Shelves = CartShelves(state, letter.CartType, cart.layers);
    letter.CartNumber = cart.cartNumber;
    letter.CartId = cart.cartId;
    FillBatch(batch, cart);
    batch.Packages += cart.packages;
    letter.TotalPackages += cart.packages;
    letter.LetterNumber = cart.letterNumber;
    // Reset leaves DirectKind alone, so a follow-up of an LV letter is still known here. Other
    // follow-up letters keep their group counters at 0.
    if (letter.DirectKind == QLatin1String("LV ")) {
        letter.GroupCarts = 1;
        letter.GroupShelves = cart.layers;
    }
    letter.PlantPassport = cart.plantPassport;
}

// Relies on ClassifyCart having moved batchIndex to the new slot already.
void AddBatchToLetter(TLetterAssembly &state, TAanvoerbrief &letter, const TAssemblyCart &cart)
{
    const int slot = Slot(state);
    const bool cartChanged = cart.cartNumber != state.previousCart;
    TAanvoerbriefBatch &batch = letter.Batch(slot);
    FillBatch(batch, cart);
    // Continues from the slot before, so in a follow-up letter that starts at 7 the second batch
    // gets 8.
    batch.Sequence = slot > 1 ? letter.Batch(slot - 1).Sequence + 1 : 1;
    batch.Packages += cart.packages;
    letter.TotalPackages += cart.packages;
    // The free shelves come off once per cart. On a "001" cart with 1 free shelf, a first line of
    // 3 layers gives 2 and a second line of 2 layers on the same cart adds 2, making 4.
    const int shelves = cartChanged ? CartShelves(state, letter.CartType, cart.layers) : cart.layers;
    letter.Shelves += shelves;
    letter.GroupShelves += shelves;
    if (cartChanged) {
        letter.CartCount += 1;
        letter.GroupCarts += 1;
        letter.GroupPackages += cart.packages;
    } else if (letter.CartCount == 0 && !IsZero(cart.lineCarts)) {
        // The letter began with a line that counted no carts; the cart is counted now that one of
        // its lines does.
        letter.CartCount += 1;
        letter.GroupCarts += 1;
    }
}

void AddCartToBatch(TLetterAssembly &state, TAanvoerbrief &letter, const TAssemblyCart &cart)
{
    TAanvoerbriefBatch &batch = letter.Batch(Slot(state));
    batch.CartKeys.Add(cart.cartKey);
    batch.Packages += cart.packages;
    letter.TotalPackages += cart.packages;
    // More of the same line on the same cart adds a key and packages but no second cart to the
    // counters.
    if (cart.cartNumber == state.previousCart) {
        letter.Shelves = cart.layers;
        return;
    }
    const int shelves = CartShelves(state, letter.CartType, cart.layers);
    letter.CartCount += 1;
    letter.GroupCarts += 1;
    letter.Shelves += shelves;
    letter.GroupShelves += shelves;
    letter.GroupPackages += cart.packages;
}

// Runs right after the main letter was flushed and takes its number as main letter. The cart type
// is fixed at "002", so the layers count in full without free shelves.
void StartLvLetter(TLetterAssembly &state, TAanvoerbrief &letter, const TAssemblyCart &cart)
{
    const QString main = CarriedMainLetter(letter);
    letter.Reset();
    letter.MainLetterNumber = main;
    SetGroupFlags(letter, cart);
    letter.DirectKind = u"LV "_s;
    letter.CartType = u"002"_s;
    letter.CartNumber = cart.cartNumber;
    letter.CartId = cart.cartId;
    letter.Shelves = cart.layers;
    letter.CartCount = 1;
    TAanvoerbriefBatch &batch = letter.Batch(Slot(state));
    FillBatch(batch, cart);
    batch.Sequence = 1;
    batch.Packages = cart.packages;
    letter.TotalPackages = cart.packages;
    letter.HasLdcRelation = state.hasLdcRelation;
    letter.LetterNumber = cart.letterNumber;
    letter.GroupCarts = 1;
    letter.GroupShelves = cart.layers;
    letter.PlantPassport = cart.plantPassport;
}

TCartDecision PlaceCart(TLetterAssembly &state, TAanvoerbrief &letter, const TAssemblyCart &cart, int batchLimit,
                        const TLetterFlush &flush)
{
    const TCartClassification c = ClassifyCart(state, letter, cart, batchLimit);
    switch (c.decision) {
    case TCartDecision::NewLetter:
        // Before the first cart there is no letter to write out.
        if (!state.firstCart) {
            flush(letter);
            letter.Reset();
        }
        state.firstCart = false;
        StartLetter(state, letter, cart, c.extraLvLetter);
        break;
    case TCartDecision::FollowUpLetter: {
        // An index past the limit tells a full letter from one continued for another reason. With
        // 40 packages the flushed letter goes out with a total of 0 and the follow-up starts at 40
        // before adding its own cart.
        int carry = 0;
        // A clock letter of FloraHolland that ran out of batches hands its
        // packages on to the follow-up letter.
        if (state.batchIndex > EffectiveLimit(batchLimit) && state.auctionCode == QLatin1String("FH    ")
            && letter.IsClock && !letter.GroupBatch && !letter.GroupBatchPlus) {
            carry = letter.TotalPackages;
            letter.TotalPackages = 0;
        }
        flush(letter);
        StartFollowUpLetter(state, letter, cart, batchLimit, carry);
        break;
    }
    case TCartDecision::NewBatch:
        AddBatchToLetter(state, letter, cart);
        break;
    case TCartDecision::SameBatch:
        AddCartToBatch(state, letter, cart);
        break;
    // Leaves letter and state as they are: nothing is flushed and the cart is not remembered.
    case TCartDecision::None:
        return c.decision;
    }
    // The letter just started must be written out first, because StartLvLetter resets the same
    // object.
    if (c.extraLvLetter) {
        flush(letter);
        StartLvLetter(state, letter, cart);
    }
    state.Remember(cart);
    return c.decision;
}

// A first sequence of 7 is what a follow-up letter gets after a letter that started at 1 with
// limit 6.
bool IsVonSequencedLetter(const TLetterAssembly &state, const TAanvoerbrief &letter)
{
    const int first = letter.Batch(1).Sequence;
    return state.auctionCode == QLatin1String("VON   ") && first >= 7 && first <= 26;
}

void AppendCommitLines(const TLetterAssembly &state, const TAanvoerbrief &letter, TStrList &commitList)
{
    // A letter without a number has nothing to refer to and yields no lines.
    if (IsBlank(letter.LetterNumber))
        return;
    const bool ownSequence = IsVonSequencedLetter(state, letter);
    const QString number = PadRight(letter.LetterNumber, 6, QLatin1Char(' '));
    for (int slot = 1; slot <= TAanvoerbrief::kBatchCount; ++slot) {
        const TAanvoerbriefBatch &batch = letter.Batch(slot);
        // In a letter whose first batch is 7, slot 2 is written as " 8" with its own sequence and
        // as " 2" otherwise.
        const QString sequence =
            PadLeft(QString::number(ownSequence ? batch.Sequence : slot), 2, QLatin1Char(' '));
        // One K line per cart and one R line per batch. Cart key K1 in slot 2 of letter 000123
        // gives "K000123 2K1" and then the main number, which stands last so that an empty one
        // shifts nothing. Unused slots have no keys and a blank line number, so they add nothing.
        for (int i = 0; i < batch.CartKeys.Count(); ++i)
            commitList.Add(u"K"_s + number + sequence + batch.CartKeys.Get(i) + letter.MainLetterNumber);
        if (!IsBlank(batch.OrderKey) && !IsBlank(batch.LineNumber))
            commitList.Add(u"R"_s + number + sequence + batch.OrderKey + batch.LineNumber
                           + letter.MainLetterNumber);
    }
}
