/*
 * Removes relations that no listed field refers to and merges relations that share an
 * identification number into one survivor per group. A full run opens the tables, gathers the
 * numbers in use, builds a plan and offers it for confirmation; after that it deletes the unused
 * relations, copies identification numbers within each group, moves references to the survivors,
 * deletes the merged relations and packs the table. Merging one given pair takes the same
 * renumber-then-delete path without a plan. One list of table fields drives both the search for
 * used numbers and the renumbering. Relation numbers travel between the steps in their 6-character
 * form, so they can be compared as plain text.
 */
#include "masters/relation_cleanup.h"

#include "core/general/text_functions.h"
#include "core/message_logger.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "masters/overview_selection_lines.h"
#include "masters/relation.h"
#include "masters/table_use_p.h"

#include <QCoreApplication>

#include <array>
#include <map>
#include <memory>
#include <set>

using masters_internal::TrimBoth;

namespace {

using namespace relation_fields;

// Tables whose records belong to one relation and go with it.
// The order fields the order routines renumber when they are installed
// (buyer, transporters 1 and 2, distribution centre).
const std::set<int> kOrderFieldsOfTheOrderRoutines = {4, 5, 6, 7};
// The purchase-order field the purchase-order routines renumber when they
// are installed (the supplier).
const int kSupplierOfThePurchaseOrderRoutines = 4;

// These tables are searched by field 1 through index 1, so a table added here must hold the
// relation number in that field and lead that index with it. DeleteRelation blanks their records
// together with the relation, which is why a merge is refused while a relation that would
// disappear still has records in one of them.
const char *const kDependentTables[] = {"RELMEMO", "RELMCD", "RLCONT", "RELPROD", "AFLOC"};

const std::map<QString, QString> kTableWords = {
    {QStringLiteral("RELATIE"), QStringLiteral("relaties")},
    {QStringLiteral("ORDER"), QStringLiteral("orders")},
    {QStringLiteral("ARCHIEF"), QStringLiteral("archief")},
    {QStringLiteral("FEORD"), QStringLiteral("florecom orders")},
    {QStringLiteral("DAGBUY"), QStringLiteral("dagafschrift koopjes")},
    {QStringLiteral("DAGPTY"), QStringLiteral("dagafschrift partijen")},
    {QStringLiteral("DCSALDO"), QStringLiteral("dc saldo")},
    {QStringLiteral("BESTEL"), QStringLiteral("bestellingen")},
    {QStringLiteral("BSTRGL"), QStringLiteral("bestelregels")},
    {QStringLiteral("ONTVNG"), QStringLiteral("ontvangstbonnen")},
    {QStringLiteral("OVERZS"), QStringLiteral("overzicht selecties")},
};

// A table without an entry is shown by its own name in lower case, so PROD becomes "prod".
QString TableWord(const QString &table)
{
    const auto it = kTableWords.find(table);
    return it != kTableWords.end() ? it->second : table.toLower();
}

// A relation number in RELATIE's stored form, whatever width the
// referencing field has.
QString Normal(const QString &text) { return PadLeft(TrimBoth(text), 6, QLatin1Char(' ')); }

// Both conditions are needed: a name can have a table id while the dictionary has no record for
// it. OpenTables leaves such tables out instead of failing on them.
bool Defined(const QString &table)
{
    QString key;
    return TableIdOf(table) >= 0 && DictionaryTableRecord(table, key);
}

// One object serves one call. OpenTables appends to m_references and the result accumulates in
// m_result, so neither Run nor MergeOne is meant to be repeated on the same object.
class TCleanup {
public:
    TCleanup(QObject *owner, const TRelationCleanupHooks &hooks) : m_owner(owner), m_hooks(hooks) { }

    TRelationCleanupResult Run();
    TRelationMergeOutcome MergeOne(const QString &merged, const QString &survivor);

private:
    // The hooks are copied but the stop flag is reached through a pointer, so the caller's flag
    // has to outlive the cleanup. Without a flag the work cannot be stopped.
    bool Stopped() const { return m_hooks.stop != nullptr && *m_hooks.stop; }
    void Phase(const QString &text)
    {
        if (m_hooks.phase) {
            m_hooks.phase(text);
        }
    }
    void Report(const QString &text)
    {
        if (m_hooks.report) {
            m_hooks.report(text);
        }
    }
    // Handling pending events on each step keeps the window alive and gives it the chance to set
    // the stop flag during a long scan; the loops test Stopped again before the next record.
    void Step(int done, int total)
    {
        if (m_hooks.step) {
            m_hooks.step(done, total);
        }
        QCoreApplication::processEvents();
    }

    bool OpenTables();
    TDbfTb *Table(const QString &name) const
    {
        const auto it = m_tables.find(name);
        return it == m_tables.end() ? nullptr : it->second;
    }
    void CollectUsed();
    void DeleteRelation(const QString &number);
    bool HasDependents(const QString &number);
    // The groups of relations (numbers, in index order) sharing a filled key.
    std::vector<std::vector<QString>> Groups(int index, int field);
    bool LocateRelation(const QString &number);
    void FillPhase(int index, int field);
    void MergePhase(int index, int field, const QString &name);
    void Renumber();
    void RenumberOverviewSelections();
    void RenumberOrders(const std::function<bool(TDbfTb *, const QStringList &, const QStringList &,
                                                 const QStringList &)> &replace,
                        TDbfTb *orders);
    void RenumberPurchaseOrders(
        const std::function<bool(TDbfTb *, const QStringList &, const QStringList &)> &replace,
        TDbfTb *purchaseOrders);

    QObject *m_owner;
    TRelationCleanupHooks m_hooks;
    // Holds just the references whose table is open and has the field. CollectUsed and Renumber
    // rely on this when they dereference Table(reference.table) without a test.
    std::vector<TRelationReference> m_references;
    TDbList m_list;
    // Borrowed pointers to the tables held by m_list, as is m_relations; they must not be used
    // after m_list is closed.
    std::map<QString, TDbfTb *> m_tables;
    TDbfTb *m_relations = nullptr;
    // Numbers are stored in Normal form, because the referencing fields may have other widths than
    // RELATIE field 1.
    std::set<QString> m_used;
    // Used for two lists in turn: in Run the unused relations, then in each MergePhase the
    // relations merged on that key.
    std::vector<QString> m_delete;
    std::map<QString, QString> m_renumber; // old -> survivor
    TRelationCleanupResult m_result;
};

// Collects the names in a set first, so a table with several reference fields is opened once. Only
// a missing RELATIE or a failed open gives false; other undefined tables are skipped, and their
// references drop out with them.
bool TCleanup::OpenTables()
{
    // The saved overview selections hold relations in lines of their own,
    // outside the reference list (see RenumberOverviewSelections).
    std::set<QString> names{QStringLiteral("RELATIE"), QStringLiteral("OVERZK"), QStringLiteral("OVERZS")};
    for (const char *name : kDependentTables) {
        names.insert(QString::fromLatin1(name));
    }
    for (const TRelationReference &reference : RelationReferences()) {
        names.insert(reference.table);
    }
    std::vector<TTableSpec> specs;
    for (const QString &name : names) {
        if (Defined(name)) {
            specs.emplace_back(TableIdOf(name));
        }
    }
    if (!Defined(QStringLiteral("RELATIE")) || !OpenDbfTbls(m_owner, specs, false, m_list)) {
        return false;
    }
    for (const QString &name : names) {
        if (Defined(name)) {
            m_tables[name] = m_list.GetTable(TableIdOf(name));
        }
    }
    m_relations = Table(QStringLiteral("RELATIE"));
    for (const TRelationReference &reference : RelationReferences()) {
        TDbfTb *table = Table(reference.table);
        // A table on disk may have fewer fields than the reference list assumes; a reference
        // beyond its last field is dropped here rather than read later.
        if (table != nullptr && reference.field <= table->FieldCount()) {
            m_references.push_back(reference);
        }
    }
    return m_relations != nullptr;
}

// Fills m_used from the reference fields. RELATIE itself is among them, so a relation that is only
// another one's default carrier counts as used, and so does one that only has RELPROD or AFLOC
// records. After a stop the set is incomplete; the scan for unused relations in Run then does not
// start, as a gap here would make a used relation look unused.
void TCleanup::CollectUsed()
{
    QString previous;
    for (const TRelationReference &reference : m_references) {
        if (reference.table != previous) {
            Phase(QStringLiteral("Verzamelen gebruikte relaties uit ") + TableWord(reference.table));
            previous = reference.table;
        }
        TDbfTb &t = *Table(reference.table);
        const int total = int(t.Engine().RecordCount());
        int done = 0;
        if (Stopped()) {
            continue;
        }
        CollectRelationField(
            t, reference.field, [&](const QString &number) { m_used.insert(number); },
            [&] {
                Step(++done, total);
                return !Stopped();
            });
    }
}

// Selects index 1 and leaves the cursor on the record found, so callers read or edit m_relations
// straight afterwards. It also disturbs a scan of m_relations in progress, unless that scan is
// left anyway. The number must be in 6-character form, and a search that lands on a different
// number counts as not found.
bool TCleanup::LocateRelation(const QString &number)
{
    m_relations->SetIndexNr(1);
    const std::array<QString, 1> key{number};
    return m_relations->FindKeyValues(key) && m_relations->GetFieldPadded(kNumber) == number;
}

// Dependent records go first, then the relation. The relation's fields are blanked and the record
// stays in the table, which is why scans of RELATIE skip records with a blank number.
void TCleanup::DeleteRelation(const QString &number)
{
    const std::array<QString, 1> key{number};
    for (const char *name : kDependentTables) {
        if (TDbfTb *table = Table(QString::fromLatin1(name))) {
            table->BlankRecordsWithKey(key, TKeyFields{1, 1});
        }
    }
    if (LocateRelation(number)) {
        m_relations->BlankRecord(m_relations->FieldCount());
    }
}

bool TCleanup::HasDependents(const QString &number)
{
    const std::array<QString, 1> key{number};
    for (const char *name : kDependentTables) {
        TDbfTb *table = Table(QString::fromLatin1(name));
        if (table == nullptr) {
            continue;
        }
        TIndexScope scope(*table, 1);
        // The number read back is normalised before comparing, so a hit counts only when the
        // record really belongs to this relation, whatever the width of field 1.
        if (table->FindKeyFields(key, TKeyFields{1, 1}) && Normal(table->GetFieldPadded(1)) == number) {
            return true;
        }
    }
    return false;
}

// Walks an index ordered on the field, so equal values are adjacent and one pass is enough: values
// A, A, B, C, C with numbers 3, 7, 4, 5, 9 give the groups 3, 7 and 5, 9. Field and index must
// therefore belong together. Numbers are returned instead of being handled on the spot because
// callers switch index and move the cursor of the same table. A missing index gives no groups.
std::vector<std::vector<QString>> TCleanup::Groups(int index, int field)
{
    std::vector<std::vector<QString>> groups;
    TDbfTb &t = *m_relations;
    if (!SelectRelationIndex(t, index)) {
        return groups;
    }
    QString key;
    std::vector<QString> group;
    const int total = int(t.Engine().RecordCount());
    int done = 0;
    for (t.First(); !t.Eof() && !Stopped(); t.Next()) {
        Step(++done, total);
        const QString value = t.GetFieldPadded(field);
        if (IsBlank(value) || IsBlank(t.GetFieldPadded(kNumber))) {
            continue;
        }
        if (value != key) {
            if (group.size() > 1) {
                groups.push_back(group);
            }
            group.clear();
            key = value;
        }
        group.push_back(t.GetFieldPadded(kNumber));
    }
    // The last group has no following value to close it, so it is added here. After a stop it may
    // be only partly read and is dropped.
    if (group.size() > 1 && !Stopped()) {
        groups.push_back(group);
    }
    return groups;
}

// Copies identification numbers among the relations of a group, so that relations matching on one
// key also match on the others. For each field the first filled value in the group's order is
// written to all its members, replacing a different value a later member may have. Groups finishes
// its scan before the first write, so changing indexed fields here cannot upset it.
void TCleanup::FillPhase(int index, int field)
{
    for (const std::vector<QString> &group : Groups(index, field)) {
        if (Stopped()) {
            return;
        }
        // The first filled value of each other identification number.
        auto first = [&](int f) {
            for (const QString &number : group) {
                if (LocateRelation(number) && !IsBlank(m_relations->GetFieldPadded(f))) {
                    return m_relations->GetFieldPadded(f);
                }
            }
            return QString();
        };
        std::map<int, QString> writes;
        if (field == kEan) {
            const QString fh = first(kAdminFH);
            const QString von = first(kAdminVON);
            if (IsBlank(fh) && IsBlank(von)) {
                continue;
            }
            writes = {{kAdminFH, fh}, {kAdminVBA, fh}, {kAdminVON, von}};
        } else if (field == kAdminFH || field == kAdminVBA) {
            // All members share the value of the group's own field, so the first one is enough to
            // read it. The FH and VBA fields are given the same number: a group on field 20 with
            // value 123 gets 123 in field 21 as well, and the other way round.
            LocateRelation(group.front());
            const QString own = m_relations->GetFieldPadded(field);
            writes = {{field == kAdminFH ? kAdminVBA : kAdminFH, own}, {kAdminVON, first(kAdminVON)},
                      {kEan, first(kEan)}};
        } else {
            // For a group on the VON number the FH number is preferred and the VBA number stands
            // in when no member has an FH number. With neither of these nor an EAN code there is
            // nothing to copy.
            QString fh = first(kAdminFH);
            if (IsBlank(fh)) {
                fh = first(kAdminVBA);
            }
            const QString ean = first(kEan);
            if (IsBlank(fh) && IsBlank(ean)) {
                continue;
            }
            writes = {{kAdminFH, fh}, {kAdminVBA, fh}, {kEan, ean}};
        }
        for (const QString &number : group) {
            if (LocateRelation(number)) {
                m_relations->EditWithRetry(3000);
                for (const auto &[f, text] : writes) {
                    m_relations->SetFieldText(f, text);
                }
                m_relations->Post();
            }
        }
    }
}

// Merges the groups of one key. It first gathers all old-to-survivor pairs, then moves the
// references in one go, and deletes last. Deleting first would leave references pointing at
// relations that no longer exist.
void TCleanup::MergePhase(int index, int field, const QString &name)
{
    Phase(QStringLiteral("Omnummeren o.b.v. ") + name);
    m_renumber.clear();
    m_delete.clear();
    for (const std::vector<QString> &group : Groups(index, field)) {
        if (Stopped()) {
            break;
        }
        // The first relation in index order survives. Only the others are tested for dependents,
        // because the survivor's own records stay where they are; one member with dependents keeps
        // the whole group from being merged.
        const QString &survivor = group.front();
        bool keep = true;
        for (std::size_t i = 1; i < group.size() && keep; ++i) {
            keep = !HasDependents(group[i]);
        }
        if (!keep) {
            QStringList numbers;
            for (const QString &number : group) {
                numbers.append(TrimBoth(number));
            }
            m_result.skippedGroups.append(numbers.join(QStringLiteral(", ")));
            Report(QStringLiteral("Dubbele relaties ") + numbers.join(QStringLiteral(", ")) +
                   QStringLiteral(" niet samengevoegd: notities, mailcodes, contactpersonen, prijzen of "
                                  "afleverlocaties aanwezig"));
            continue;
        }
        // A "ZKP" relation of the group gives the survivor its data.
        TStrList zkp;
        // The loop does not end at the first hit, so with several "ZKP" relations the last one in
        // the group supplies the data.
        bool haveZkp = false;
        for (const QString &number : group) {
            if (LocateRelation(number) && m_relations->GetFieldPadded(kType) == QLatin1String("ZKP")) {
                zkp.Clear();
                m_relations->ReadRecordToList(zkp, m_relations->FieldCount());
                haveZkp = true;
            }
        }
        if (haveZkp) {
            // The copied record gets the survivor's number before it is saved by key, so it lands
            // on the survivor instead of on its source. In a group 3, 7 where 7 is the "ZKP"
            // relation, record 3 takes over all fields of 7 except the number, and 7 is then
            // renumbered to 3 and deleted.
            zkp.Put(kNumber, survivor);
            m_relations->SetIndexNr(1);
            m_relations->SaveListByKey(zkp, m_relations->FieldCount(), TKeyFields{1, 1});
        }
        for (std::size_t i = 1; i < group.size(); ++i) {
            // Guards against a number that occurs twice in the group, which would otherwise be
            // deleted and counted twice.
            if (m_renumber.count(group[i]) == 0) {
                m_renumber[group[i]] = survivor;
                m_delete.push_back(group[i]);
            }
        }
    }
    Renumber();
    // Renumber itself does not look at the stop flag. A stop noticed here leaves the merged
    // relations in the table, with the references already moved to the survivors.
    if (!Stopped()) {
        Phase(QStringLiteral("Verwijderen o.b.v. ") + name);
        for (const QString &number : m_delete) {
            DeleteRelation(number);
            ++m_result.merged;
        }
    }
    m_delete.clear();
}

// Applies m_renumber to all references. ORDER and BESTEL can be handled by installed routines;
// these are called once when the walk reaches the table, before its remaining fields are replaced
// one at a time.
void TCleanup::Renumber()
{
    if (m_renumber.empty()) {
        return;
    }
    const auto &replaceInOrders = RelationMergeServices().replaceRelationInOrders;
    TDbfTb *orders = Table(QStringLiteral("ORDER"));
    const bool ordersByHook = replaceInOrders && orders != nullptr;
    const auto &replaceInPurchaseOrders = RelationMergeServices().replaceRelationInPurchaseOrders;
    TDbfTb *purchaseOrders = Table(QStringLiteral("BESTEL"));
    const bool purchaseOrdersByHook = replaceInPurchaseOrders && purchaseOrders != nullptr;
    QString previous;
    for (const TRelationReference &reference : m_references) {
        if (reference.table != previous) {
            Phase(QStringLiteral("Omnummeren ") + TableWord(reference.table));
            previous = reference.table;
            if (ordersByHook && reference.table == QLatin1String("ORDER")) {
                RenumberOrders(replaceInOrders, orders);
            }
            if (purchaseOrdersByHook && reference.table == QLatin1String("BESTEL")) {
                RenumberPurchaseOrders(replaceInPurchaseOrders, purchaseOrders);
            }
        }
        // The installed order routine has already handled fields 4 to 7, so only the other ORDER
        // fields, such as 43 and 78, fall through to the plain replacement. Without the routine
        // all of them do. BESTEL field 4 is treated alike below.
        if (ordersByHook && reference.table == QLatin1String("ORDER") &&
            kOrderFieldsOfTheOrderRoutines.count(reference.field) != 0) {
            continue;
        }
        if (purchaseOrdersByHook && reference.table == QLatin1String("BESTEL") &&
            reference.field == kSupplierOfThePurchaseOrderRoutines) {
            continue;
        }
        ReplaceRelationField(*Table(reference.table), reference.field, m_renumber);
    }
    RenumberOverviewSelections();
}

// A saved overview selection keeps its relations as OVERZS lines (overview
// number, kind "R", running number, key) in the layout the selection editor
// reads and writes: the key is the relation number as RELATIE holds it, the
// running numbers are 1, 2, 3 ... without gaps (the overviews take a kind as
// selected when its line 1 exists) and OVERZK field 7 is how many there are.
// A merged number becomes its survivor; where the selection already holds
// the survivor the later line goes, the lines after it move up and the
// count follows. Selections without a merged relation are not touched.
void TCleanup::RenumberOverviewSelections()
{
    TDbfTb *lines = Table(QStringLiteral("OVERZS"));
    if (lines == nullptr || lines->FieldCount() < 4) {
        return;
    }
    const QString relationKind = QStringLiteral("R");
    // Keys are normalised for the lookup, since m_renumber is keyed on the 6-character form. The
    // set of overviews is complete before any line is rewritten.
    const std::set<QString> overviews = OverviewsHoldingLines(
        *lines, relationKind, [&](const QString &key) { return m_renumber.count(Normal(key)) != 0; });
    if (overviews.empty()) {
        return;
    }
    Phase(QStringLiteral("Omnummeren ") + TableWord(QStringLiteral("OVERZS")));
    const int relationWidth = m_relations->FieldSize(kNumber);
    // Gives the identity used to recognise duplicates and the text to store. With 12 merged into
    // 5, the lines "     5" and "    12" both get the identity "     5", so the second is a
    // duplicate. An unaffected line keeps its text exactly as stored.
    auto keep = [&](const QString &stored) {
        const auto it = m_renumber.find(Normal(stored));
        if (it == m_renumber.end()) {
            return TOverviewLineKey{Normal(stored), stored};
        }
        return TOverviewLineKey{it->second,
                                PadLeft(TrimBoth(it->second), std::uint16_t(relationWidth), QLatin1Char(' '))};
    };
    TDbfTb *selections = Table(QStringLiteral("OVERZK"));
    for (const QString &overview : overviews) {
        RewriteOverviewSelectionLines(*lines, selections, overview, relationKind, keep, 7, 3000);
    }
}

void TCleanup::RenumberOrders(const std::function<bool(TDbfTb *, const QStringList &, const QStringList &,
                                                        const QStringList &)> &replace,
                              TDbfTb *orders)
{
    // Three parallel lists: entry i of each belongs to the same merge. The search code is the
    // survivor's, read now so the order routine can replace it along with the number; it is empty
    // when the survivor cannot be found.
    QStringList oldNumbers;
    QStringList newNumbers;
    QStringList searchCodes;
    for (const auto &[old, survivor] : m_renumber) {
        oldNumbers.append(old);
        newNumbers.append(survivor);
        searchCodes.append(LocateRelation(survivor) ? m_relations->GetFieldPadded(kSearchCode) : QString());
    }
    if (!replace(orders, oldNumbers, newNumbers, searchCodes)) {
        Report(QStringLiteral("Fout bij het omnummeren van de relaties in de orders"));
    }
}

void TCleanup::RenumberPurchaseOrders(
    const std::function<bool(TDbfTb *, const QStringList &, const QStringList &)> &replace, TDbfTb *purchaseOrders)
{
    QStringList oldNumbers;
    QStringList newNumbers;
    // The numbers are padded to the width of the BESTEL field rather than to 6, so that they equal
    // the stored text: in a field of 8, relation 12 is passed with six blanks in front.
    const int width = purchaseOrders->FieldSize(kSupplierOfThePurchaseOrderRoutines);
    for (const auto &[old, survivor] : m_renumber) {
        oldNumbers.append(PadLeft(TrimBoth(old), std::uint16_t(width), QLatin1Char(' ')));
        newNumbers.append(PadLeft(TrimBoth(survivor), std::uint16_t(width), QLatin1Char(' ')));
    }
    if (!replace(purchaseOrders, oldNumbers, newNumbers)) {
        Report(QStringLiteral("Fout bij het omnummeren van de relaties in de bestellingen"));
    }
}

// Nothing is written until the plan has been built and not declined. The result tells the endings
// apart: ran stays false when the tables did not open, nothingToDo marks an empty plan and
// declined a refusal; a stop before the confirmation sets neither of the last two.
TRelationCleanupResult TCleanup::Run()
{
    if (!OpenTables()) {
        return m_result;
    }
    m_result.ran = true;
    CollectUsed();

    Phase(QStringLiteral("Verzamelen niet gebruikte relaties"));
    TDbfTb &t = *m_relations;
    t.SetIndexNr(0);
    const int total = int(t.Engine().RecordCount());
    int done = 0;
    for (t.First(); !t.Eof() && !Stopped(); t.Next()) {
        Step(++done, total);
        const QString number = t.GetFieldPadded(kNumber);
        if (!IsBlank(number) && m_used.count(number) == 0) {
            m_delete.push_back(number);
            m_result.plan.unused.append(TrimBoth(number) + QLatin1Char(' ') + TrimBoth(t.GetFieldPadded(kName)));
        }
    }

    // Each entry pairs a RELATIE index number with the field that index is ordered on, as Groups
    // requires. The order is also the order of filling and merging.
    const struct {
        int index;
        int field;
        const char *name;
    } keys[] = {{10, kEan, "EAN-nummer"},
                {5, kAdminFH, "FH-Naaldwijk nummer"},
                {6, kAdminVBA, "FH-Aalsmeer nummer"},
                {17, kAdminVON, "Plantion-Ede nummer"}};
    // The plan: nothing is written before the user has seen it.
    Phase(QStringLiteral("Zoeken naar dubbele relaties"));
    // These groups are only for display. FillPhase and MergePhase search again after the unused
    // relations are gone, so what is merged can differ from what the plan lists.
    for (const auto &key : keys) {
        for (const std::vector<QString> &group : Groups(key.index, key.field)) {
            QStringList numbers;
            QString value;
            for (const QString &number : group) {
                numbers.append(TrimBoth(number));
                if (value.isEmpty() && LocateRelation(number)) {
                    value = TrimBoth(m_relations->GetFieldPadded(key.field));
                }
            }
            m_result.plan.duplicateGroups.append(QString::fromLatin1(key.name) + QLatin1Char(' ') + value +
                                                 QStringLiteral(": ") + numbers.join(QStringLiteral(", ")));
        }
    }
    // Tested before the empty-plan check: an interrupted search may have found nothing yet, and
    // that must not be reported as nothing to do.
    if (Stopped()) {
        return m_result;
    }
    if (m_result.plan.IsEmpty()) {
        m_result.nothingToDo = true;
        return m_result;
    }
    // Without a confirm hook the run carries on as if the plan had been accepted.
    if (m_hooks.confirm && !m_hooks.confirm(m_result.plan)) {
        m_result.declined = true;
        return m_result;
    }

    if (!Stopped()) {
        Phase(QStringLiteral("Verwijderen niet gebruikte relaties"));
        for (const QString &number : m_delete) {
            DeleteRelation(number);
            ++m_result.deletedUnused;
        }
    }
    m_delete.clear();

    // All keys are filled before any merge, since one fill can create matches for the next. Say A
    // has EAN x, B has EAN x and FH 7, and C has only FH 7. The EAN pass gives A the FH number 7,
    // the FH pass then groups all three and gives C the EAN x, and the EAN merge finds A, B and C
    // together.
    for (const auto &key : keys) {
        Phase(QStringLiteral("Bijwerken o.b.v. ") + QString::fromLatin1(key.name));
        FillPhase(key.index, key.field);
    }
    // Each pass finishes its deletions before the next searches for groups, so a later key sees
    // only the survivors of the earlier ones.
    for (const auto &key : keys) {
        MergePhase(key.index, key.field, QString::fromLatin1(key.name));
    }

    if (!Stopped()) {
        // Records deleted by the engine (not the blanked ones, which later
        // writes reuse) are removed for good.
        const QString folder = m_relations->DatabaseName();
        // Folder and file name have to be read before CloseAll, after which m_relations can no
        // longer be used. The tables are closed because packing needs the file opened exclusively.
        const QString file = m_relations->TableName();
        m_list.CloseAll();
        m_tables.clear();
        m_relations = nullptr;
        TDbfTb pack;
        pack.SetDatabaseName(folder);
        pack.SetTableName(file);
        pack.SetExclusive(true);
        // A pack that fails, whether by a refused open or an exception, is only logged; the
        // deletions and merges already made stand and the result is returned as usual.
        bool packed = false;
        try {
            if (pack.TryOpen()) {
                pack.Engine().Pack();
                packed = true;
            }
        } catch (const std::exception &) {
            packed = false;
        }
        if (!packed && TheMessageLogger) {
            TheMessageLogger->AddMessage(QStringLiteral("Fout opgetreden bij het packen van de relatietabel"));
        }
    }
    return m_result;
}

// Merges one pair without a plan, a confirmation, a fill pass or a pack, and leaves the survivor's
// own data as it is. Both numbers may be given unpadded: "12" and "5" become "    12" and "     5"
// before they are compared and looked up. Same is also the answer for a blank number. Only the
// relation that disappears may not have dependents.
TRelationMergeOutcome TCleanup::MergeOne(const QString &merged, const QString &survivor)
{
    if (!OpenTables()) {
        return TRelationMergeOutcome::NotOpened;
    }
    const QString old = Normal(merged);
    const QString kept = Normal(survivor);
    if (IsBlank(old) || IsBlank(kept) || old == kept) {
        return TRelationMergeOutcome::Same;
    }
    if (!LocateRelation(old) || !LocateRelation(kept)) {
        return TRelationMergeOutcome::Missing;
    }
    if (HasDependents(old)) {
        Report(QStringLiteral("Relatie ") + TrimBoth(old) + QStringLiteral(" niet samengevoegd met ") + TrimBoth(kept) +
               QStringLiteral(": notities, mailcodes, contactpersonen, prijzen of afleverlocaties aanwezig"));
        return TRelationMergeOutcome::HasDependents;
    }
    m_renumber = {{old, kept}};
    Renumber();
    DeleteRelation(old);
    return TRelationMergeOutcome::Merged;
}

} // namespace

TRelationMergeOutcome MergeRelationInto(QObject *owner, const QString &merged, const QString &survivor,
                                        const TRelationCleanupHooks &hooks)
{
    TCleanup cleanup(owner, hooks);
    return cleanup.MergeOne(merged, survivor);
}

// One shared set of routines for the whole program. Renumber looks at it on each call and falls
// back to plain field replacement for a routine that is not installed, so installing has to happen
// before the cleanup starts.
TRelationMergeServices &RelationMergeServices()
{
    static TRelationMergeServices services;
    return services;
}

// A field in this list keeps the relations it names from being deleted as unused and is rewritten
// when they are merged. Leaving out a real reference would let a relation in use there be deleted;
// adding a field with another meaning would overwrite it wherever its text happens to match a
// merged number. Fields of one table stay together, because CollectUsed and Renumber treat a
// change of table name as the start of a new table.
std::vector<TRelationReference> RelationReferences()
{
    std::vector<TRelationReference> references;
    auto add = [&](const char *table, std::initializer_list<int> fields) {
        for (int field : fields) {
            references.push_back({QString::fromLatin1(table), field});
        }
    };
    // The relation's own references first: default carrier, supplier
    // relations at each auction, exchange relation.
    add("RELATIE", {45, 70, 71, 72, 73, 88, 90});
    // Buyer, transporters 1 and 2, distribution centre, transhipment,
    // further relation, consignor, principal and payer.
    add("ORDER", {4, 5, 6, 7, 43, 49, 72, 78, 79});
    add("ARCHIEF", {3, 18});
    // Not FEORD field 32: it is the order's test flag ("J"/"N").
    add("FEORD", {23, 50});
    add("DAGBUY", {3});
    add("DAGPTY", {24, 44});
    add("DCSALDO", {11});
    add("BESTEL", {4});
    add("BSTRGL", {16});
    add("ONTVNG", {4});
    // Not OVERZK field 7: it is the number of relations a saved overview
    // selection holds (the relations themselves are its OVERZS lines), and
    // renumbering it changed the count.
    add("OVERZT", {4});
    add("PROD", {21});
    add("RELPROD", {1});
    add("AFLOC", {1});
    add("APERAK", {9});
    add("ARCFAK", {4});
    add("BEDRF", {39, 55});
    add("SBLNK", {4, 5, 6, 7});
    add("LOCATIE", {35});
    if (TheDictionaryTable) {
        TStrList referenceList;
        TStrList descriptions;
        TStrList kinds;
        TKeyFields keyFields;
        bool loadIndex = false;
        int fieldCount = 0;
        if (TableIdRELATIE >= 0 &&
            LoadTableDefinition(TableIdRELATIE, descriptions, referenceList, loadIndex, keyFields, fieldCount, kinds)) {
            // The dictionary's list alternates table name and field number, so it is read in pairs
            // and a last entry without a partner is ignored.
            for (int i = 0; i + 1 < referenceList.Count(); i += 2) {
                const TRelationReference reference{TrimBoth(referenceList.Get(i)).toUpper(),
                                                   int(TextToFloat(referenceList.Get(i + 1)))};
                bool known = false;
                for (const TRelationReference &r : references) {
                    known = known || (r.table == reference.table && r.field == reference.field);
                }
                // Only references not listed above are added; a field number of 0 or less, as text
                // that is no number may give, is passed over.
                if (!known && reference.field > 0) {
                    references.push_back(reference);
                }
            }
        }
    }
    return references;
}

// The list is built anew on each call, including the dictionary part, and is not limited to fields
// the table really has. An unlisted table gives an empty result.
std::vector<int> RelationFieldsOf(const QString &table)
{
    std::vector<int> fields;
    for (const TRelationReference &reference : RelationReferences()) {
        if (reference.table.compare(table, Qt::CaseInsensitive) == 0) {
            fields.push_back(reference.field);
        }
    }
    return fields;
}

QString RelationNumberForm(const QString &text) { return Normal(text); }

// Passes on each filled value in Normal form, repeats included. The next callback runs after every
// record, blank ones too, so it can count progress; returning false ends the scan, and without it
// the whole table is read. The table is left on index number 0.
void CollectRelationField(TDbfTb &table, int field, const std::function<void(const QString &)> &found,
                          const std::function<bool()> &next)
{
    table.SetIndexNr(0);
    for (table.First(); !table.Eof(); table.Next()) {
        const QString value = table.GetFieldPadded(field);
        if (!IsBlank(value)) {
            found(Normal(value));
        }
        if (next && !next()) {
            return;
        }
    }
}

// Each value is looked up once, so a survivor that is itself a key in the map is not followed
// further. Only records whose value changes are locked and written.
void ReplaceRelationField(TDbfTb &table, int field, const std::map<QString, QString> &renumber)
{
    const int width = table.FieldSize(field);
    // The scan does not use an index on the field being changed: a new key can move the record
    // within such an index, and the walk might then skip records or meet them twice.
    table.SetIndexNr(0);
    for (table.First(); !table.Eof(); table.Next()) {
        const QString value = table.GetFieldPadded(field);
        if (IsBlank(value)) {
            continue;
        }
        const auto it = renumber.find(Normal(value));
        if (it == renumber.end()) {
            continue;
        }
        table.EditWithRetry(3000);
        table.SetFieldText(field, PadLeft(TrimBoth(it->second), std::uint16_t(width), QLatin1Char(' ')));
        table.Post();
    }
}

void ReplaceDuplicateRelationsStub(const QString &, const QString &, const QString &, const QString &) { }

TRelationCleanupResult RemoveDuplicateRelations(QObject *owner, const TRelationCleanupHooks &hooks)
{
    TCleanup cleanup(owner, hooks);
    return cleanup.Run();
}
