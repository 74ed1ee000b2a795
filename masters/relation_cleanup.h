#pragma once

// The duplicate-relation clean-up: deletes the relations that nothing refers
// to, gives relations that share an identification number (EAN code, FH
// Naaldwijk, FH Aalsmeer or Plantion Ede administration number) the same
// identification numbers, merges each group of such duplicates into its
// first relation, renumbers every reference to the merged ones, deletes
// them and packs the relation table.
//
// What counts as a reference is one list (RelationReferences): every
// relation field of the other tables, the relation fields of RELATIE itself
// (default carrier, supplier relations, exchange relation) and the
// dictionary's reference list of RELATIE. A table of that list that this
// data directory does not define is passed over; one it defines but that
// cannot be opened stops the job before anything is written. The relations
// a saved overview selection holds are lines of OVERZS (kind "R"), not a
// reference field: each renumbering carries them to the survivor too, one
// line per relation, and keeps the selection's count (OVERZK field 7).
//
// A duplicate that still has notes, mail codes, contacts, product prices or
// delivery locations of its own is not merged: its group is left as it is
// and reported, so nothing of it is lost.
//
// Before anything is written the job makes its plan (the relations nothing
// refers to and the groups sharing an identification number, as they stand)
// and hands it to the confirm hook; a plan that is declined, or one with
// nothing in it, leaves every table as it was (no pack either). The groups
// of the plan are those of the stored numbers; the fill phases may still
// join a relation to a group, so the result lists what was really merged.
//
// The stop request ends the running loop at the next record and every later
// loop at once; deletions and the pack are then skipped, renumbering of the
// pairs collected so far still runs. Window thread only.

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

class QObject;
class TDbfTb;

struct TRelationReference {
    QString table;
    int field = 0;
};

// Every (table, field) that holds a relation number.
std::vector<TRelationReference> RelationReferences();

// The fields of one table that RelationReferences names, in its order.
std::vector<int> RelationFieldsOf(const QString &table);

// A relation number in RELATIE's stored form (right-aligned in 6), whatever
// width the referencing field has.
QString RelationNumberForm(const QString &text);

// The walks by which the clean-up reads and renumbers one reference field;
// every other table routine that collects or renumbers relations goes
// through them. Both read the table in stored order.
// CollectRelationField hands each filled number of the field, in RELATIE's
// form, to found; next is asked after each record and stops the walk when
// it returns false.
void CollectRelationField(TDbfTb &table, int field, const std::function<void(const QString &)> &found,
                          const std::function<bool()> &next = {});
// ReplaceRelationField writes the survivor (right-aligned in the field)
// wherever the field holds a number that renumber maps (keys in RELATIE's
// form); each change is one edit with the table layer's retries, whose last
// failure reaches the caller with the records changed so far kept.
void ReplaceRelationField(TDbfTb &table, int field, const std::map<QString, QString> &renumber);

// What the job is about to do, shown to the user before any write.
struct TRelationCleanupPlan {
    QStringList unused;          // "number name" of each relation nothing refers to
    QStringList duplicateGroups; // "EAN-nummer 871...: 101, 105" (survivor first)
    bool IsEmpty() const { return unused.isEmpty() && duplicateGroups.isEmpty(); }
};

struct TRelationCleanupHooks {
    // Asked once with the plan before the first write; false leaves the
    // data as it is. Not set: the job goes on.
    std::function<bool(const TRelationCleanupPlan &)> confirm;
    std::function<void(const QString &)> phase;     // a phase text
    std::function<void(int, int)> step;             // progress (done, total)
    std::function<void(const QString &)> report;    // a line for the log
    const bool *stop = nullptr;                     // the stop request
};

struct TRelationCleanupResult {
    bool ran = false;          // false: a table could not be opened, nothing written
    bool declined = false;     // the plan was not confirmed: nothing written
    bool nothingToDo = false;  // no unused and no duplicate relations: nothing written
    TRelationCleanupPlan plan;
    int deletedUnused = 0;
    int merged = 0;            // duplicates merged into a survivor
    QStringList skippedGroups; // groups left alone, as "number, number, ..."
};

// How the orders follow a merge. The order records keep the buyer also in a
// combined company-and-buyer key and the buyer's search code, which only the
// order routines know how to keep in step; they install this at start-up.
// Given the opened ORDER table, old numbers, the survivors at the same
// positions and the survivors' search codes, it renumbers the buyer (with
// its key and search code), the transporters and the distribution centre.
// Not installed, the clean-up renumbers those fields as any other reference
// and the combined key and the search code stay as they were.
//
// The purchase orders keep the supplier also in a combined company-and-
// supplier key (BESTEL field 19); the purchase-order routines install a
// routine that, given the opened BESTEL table, old numbers and the survivors
// at the same positions, renumbers the supplier with that key. Not
// installed, the supplier is renumbered as any other reference.
struct TRelationMergeServices {
    std::function<bool(TDbfTb *orders, const QStringList &oldNumbers, const QStringList &newNumbers,
                       const QStringList &searchCodes)>
        replaceRelationInOrders;
    std::function<bool(TDbfTb *purchaseOrders, const QStringList &oldNumbers, const QStringList &newNumbers)>
        replaceRelationInPurchaseOrders;
};
TRelationMergeServices &RelationMergeServices();

TRelationCleanupResult RemoveDuplicateRelations(QObject *owner, const TRelationCleanupHooks &hooks);

// The replace job of the question window; it does nothing.
void ReplaceDuplicateRelationsStub(const QString &, const QString &, const QString &, const QString &);

// Merges one relation into another, as the clean-up merges a duplicate into
// its survivor: every reference of RelationReferences to `merged` (the
// orders through the installed order routine) is renumbered to `survivor`,
// then `merged` is deleted. Nothing is written when the tables cannot be
// opened, when either relation does not exist or both are one, or under the
// clean-up's own rule: a relation that still has notes, mail codes,
// contacts, product prices or delivery locations of its own is not merged
// (reported through hooks.report). No plan is asked for and the relation
// table is not packed: the blanked record is reused.
enum class TRelationMergeOutcome { Merged, NotOpened, Missing, Same, HasDependents };
TRelationMergeOutcome MergeRelationInto(QObject *owner, const QString &merged, const QString &survivor,
                                        const TRelationCleanupHooks &hooks);
