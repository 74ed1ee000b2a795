/*
 * Empties a delivery note for the next letter; Reset also clears the six batch slots through their
 * own Clear, so no cart keys carry over.
 */
#include "logistics/delivery_note.h"

void TAanvoerbriefBatch::Clear()
{
    CartKeys.Clear();
    OrderKey.clear();
    LineNumber.clear();
    Supplier.clear();
    Sequence = 0;
    Packages = 0;
}

void TAanvoerbrief::Reset()
{
    HasLdcRelation = false;
    GroupBatch = false;
    GroupBatchPlus = false;
    LetterNumber.clear();
    MainLetterNumber.clear();
    CartId.clear();
    CartType.clear();
    CartNumber.clear();
    // Counts from 1; a follow-up letter raises the number it saved before the reset.
    GroupSequence = 1;
    GroupCarts = 0;
    GroupPackages = 0;
    GroupShelves = 0;
    CartCount = 0;
    Shelves = 0;
    TotalPackages = 0;
    for (TAanvoerbriefBatch &batch : m_batches) {
        batch.Clear();
    }
}
