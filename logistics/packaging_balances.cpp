/*
 * Keeps the DCSALDO records that make up a relation's packaging balance, and the figures of the
 * window in which they are edited. The free functions write delivery movements, fold old movements
 * into a history record per relation and renumber relations. TPackagingBalances works from Load,
 * which fills the rows, the totals and the list of loaded keys, through the cell setters to Save,
 * which uses those keys to find records whose row is gone. Each row remembers the mode and
 * quantities already counted in the running balance, so an edit books just the difference. History
 * counts as plus, so deliveries are negated before they go into it.
 */
#include "logistics/packaging_balances.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/lists.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"

#include <QCoreApplication>

#include <exception>
#include <stdexcept>

using table_use::PaddedField;
using table_use::TTableUse;

namespace {

constexpr int kCompany = 1;
constexpr int kPackagingBalancesKind = 2;
constexpr int kNumber = 3;
constexpr int kDate = 4;
constexpr int kSortDate = 5;
constexpr int kDescription = 6;
constexpr int kMode = 7;
constexpr int kRelation = 11;
// The first number is the count of key parts, the field numbers follow. Mode, date and description
// are outside the key, so they can change in place; a changed kind, number or relation addresses
// another record.
const TKeyFields kRecordKey { 4, kCompany, kPackagingBalancesKind, kNumber, kRelation };
constexpr int kByKey = 1;
constexpr int kByDate = 2;
const QString kCounter = QStringLiteral("DCSALDO");

// Text at the width of the field: filled with blanks on the right, cut when longer. Key parts need
// it because PaddedField gives stored values back at full width, so that in a field of 3 wide "B"
// only equals "B" followed by two blanks.
QString Padded(const TDbfTb &t, int field, const QString &text)
{
    return text.leftJustified(t.FieldSize(field), QLatin1Char(' '), true);
}

// The form in which numbers are compared as text: "42" in a field of 6 wide becomes four blanks
// and "42". Blanks around the input are dropped first, so a value that was already aligned comes
// out the same.
QString RightAligned(const TDbfTb &t, int field, const QString &text)
{
    return text.trimmed().rightJustified(t.FieldSize(field), QLatin1Char(' '), true);
}

QString Whole(const TDbfTb &t, int field, double value)
{
    // The table layer would cut a text that is too long: refused instead.
    const QString text = FormatFixed(value, t.FieldSize(field), 0);
    // Thrown while a record is still being put together in PutQuantities, so at that point nothing
    // of it has been written. Save turns the exception into its error text; the free functions let
    // it pass to their caller.
    if (text.size() > t.FieldSize(field)) {
        throw std::out_of_range("Aantal past niet in het veld");
    }
    return text;
}

TPackagingQuantities ReadQuantities(const TDbfTb &t)
{
    TPackagingQuantities q {};
    for (int i = 0; i < kPackagingTypeCount; ++i) {
        // The position in the array is the type, not the field: position 4 (EUC-LB) is field 15
        // and position 5 (PAL) is field 13. Reading and writing both go through kPackagingFields,
        // which keeps the two in step.
        q[std::size_t(i)] = TextToFloat(PaddedField(t, kPackagingFields[std::size_t(i)]));
    }
    return q;
}

void PutQuantities(const TDbfTb &t, TStrList &record, const TPackagingQuantities &q)
{
    for (int i = 0; i < kPackagingTypeCount; ++i) {
        const int field = kPackagingFields[std::size_t(i)];
        record.Put(field, Whole(t, field, q[std::size_t(i)]));
    }
}

// A date "yyyymmdd" as a number, so that comparing numbers compares dates: 20240315 is below
// 20240401. Blank or non-numeric text gives 0, which is before every real date.
qint64 SortNumber(const QString &ymd)
{
    return ymd.trimmed().toLongLong();
}

// True for a single character that occurs in `modes`. The length test matters: an empty mode, or
// one of two characters, is never accepted, so callers must trim the stored field first.
bool ModeIsOneOf(const QString &mode, const char *modes)
{
    return mode.size() == 1 && QByteArray(modes).contains(mode.at(0).toLatin1());
}

// The history record of the relation, found on index 1.
bool FindHistory(TDbfTb &t, const QString &company, const QString &relation)
{
    const QString key[4] = { Padded(t, kCompany, company), Padded(t, kPackagingBalancesKind, QStringLiteral("B")),
                             RightAligned(t, kNumber, QStringLiteral("0")), RightAligned(t, kRelation, relation) };
    // Being found is not enough here: all four key fields must also equal the stored ones at full
    // width, or the quantities could be added to the record of another relation.
    return t.FindKeyFields(key, kRecordKey) && PaddedField(t, kCompany) == key[0] && PaddedField(t, kPackagingBalancesKind) == key[1] &&
           PaddedField(t, kNumber) == key[2] && PaddedField(t, kRelation) == key[3];
}

} // namespace

QString PackagingTypeName(int type)
{
    // The order must be that of kPackagingFields and of the enum in BookPackagingMovement; a type
    // added in one place has to be added in all three.
    static const char *const kNames[kPackagingTypeCount] = { "DC", "DC-LB", "OZS", "EUC", "EUC-LB", "PAL", "EUP",
                                                             "STW-LB" };
    return type >= 0 && type < kPackagingTypeCount ? QString::fromLatin1(kNames[type]) : QString();
}

int PackagingSign(const QString &kind, const QString &mode)
{
    // The kind goes before the mode: history and opening records carry mode "B", which the tests
    // below would count as 0, and they would drop out of the balance.
    if (kind.trimmed() == QLatin1String("B")) {
        return 1;
    }
    const QString m = mode.trimmed();
    if (ModeIsOneOf(m, "HOR")) {
        return 1;
    }
    return m == QLatin1String("L") ? -1 : 0;
}

// ---- movements and compaction ----

bool BookPackagingMovement(TDbfTb *table, const QString &company, const QString &relation, double a, double c,
                           double d, const QString &orderReference, const QString &ymdDate,
                           const QString &carrierCode)
{
    // Tested before the carrier code, so a line without any packaging returns true without opening
    // the table or using up a counter number.
    if (IsZeroValue(a) && IsZeroValue(c) && IsZeroValue(d)) {
        return true;
    }
    TPackagingQuantities q {};
    // Positions in the quantities array, in the order of kPackagingFields. Types that the carrier
    // code does not set stay 0: code "003" with d 4 and c 20 books EUC 4 and EUC-LB 20, and a is
    // ignored.
    enum { DC, DCLB, OZS, EUC, EUCLB, PAL, EUP, STWLB };
    const QString code = carrierCode.trimmed();
    if (code == QLatin1String("001")) {
        q[STWLB] = c;
    } else if (code == QLatin1String("002") || code == QLatin1String("006")) {
        q[DC] = d;
        q[DCLB] = c;
        q[OZS] = a;
    } else if (code == QLatin1String("003")) {
        q[EUC] = d;
        q[EUCLB] = c;
    } else if (code == QLatin1String("004")) {
        q[PAL] = d;
    } else if (code == QLatin1String("005")) {
        q[EUP] = d;
    } else {
        if (code == QLatin1String("999")) {
            QCoreApplication::processEvents();
        }
        return true;
    }
    return WritePackagingMovement(table, company, relation, q, orderReference, ymdDate);
}

// The quantities are stored as given, positive for goods delivered; mode "L" makes them count as
// minus in PackagingSign. Each call takes a new counter number, so calling it twice for one order
// gives two movements.
bool WritePackagingMovement(TDbfTb *table, const QString &company, const QString &relation,
                            const TPackagingQuantities &quantities, const QString &orderReference,
                            const QString &ymdDate)
{
    TTableUse use(nullptr, table, TableIdDCSALDO);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    TStrList record;
    record.Put(kCompany, company);
    record.Put(kPackagingBalancesKind, QStringLiteral("O"));
    record.Put(kNumber, RightAligned(t, kNumber,
                                     NextSequenceNumber(nullptr, kCounter, QString(t.FieldSize(kNumber), QLatin1Char(' ')), 2)));
    // Expects `ymdDate` as eight digits: "20240315" becomes "15-03-24" for display, while the sort
    // field below keeps the full text, on which index 2 and the date comparisons work.
    record.Put(kDate, ymdDate.mid(6, 2) + QStringLiteral("-") + ymdDate.mid(4, 2) + QStringLiteral("-") + ymdDate.mid(2, 2));
    record.Put(kSortDate, ymdDate);
    record.Put(kDescription, QStringLiteral("Levering via order: ") + orderReference);
    record.Put(kMode, QStringLiteral("L"));
    record.Put(kRelation, relation);
    PutQuantities(t, record, quantities);
    t.WriteListToFreeRecord(record, t.FieldCount(), kRecordKey);
    return true;
}

bool AddToPackagingHistory(TDbfTb *table, const QString &company, const QString &relation,
                           const TPackagingQuantities &quantities)
{
    TTableUse use(nullptr, table, TableIdDCSALDO);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    if (FindHistory(t, company, relation)) {
        // The stored figures as they are once the record is held: what
        // another workstation added during the wait stays in them.
        t.EditWithRetry(2000);
        // Read after the edit has begun, and each field is then written as the stored figure plus
        // the new one: 12 stored and -5 added gives 7. Reading before the edit could overwrite an
        // addition made elsewhere.
        const TPackagingQuantities stored = ReadQuantities(t);
        for (int i = 0; i < kPackagingTypeCount; ++i) {
            const int field = kPackagingFields[std::size_t(i)];
            t.SetFieldText(field, Whole(t, field, stored[std::size_t(i)] + quantities[std::size_t(i)]));
        }
        t.Post();
        return true;
    }
    TStrList record;
    record.Put(kCompany, company);
    record.Put(kPackagingBalancesKind, QStringLiteral("B"));
    record.Put(kNumber, RightAligned(t, kNumber, QStringLiteral("0")));
    record.Put(kDate, QString());
    // Sorts before every dated movement. CompactPackagingMovements starts its search at
    // "00000001", so it does not walk through these records.
    record.Put(kSortDate, QStringLiteral("00000000"));
    record.Put(kDescription, QStringLiteral("Historie"));
    record.Put(kMode, QStringLiteral("B"));
    record.Put(kRelation, RightAligned(t, kRelation, relation));
    PutQuantities(t, record, quantities);
    t.WriteListToFreeRecord(record, t.FieldCount(), kRecordKey);
    return true;
}

bool CompactPackagingMovements(TDbfTb *table, const QString &company, const QString &cutOffDateText)
{
    TTableUse use(nullptr, table, TableIdDCSALDO);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    const qint64 cutOff = SortNumber(DateTextToYmd(cutOffDateText));
    const QString companyKey = Padded(t, kCompany, company);
    const QString start[2] = { companyKey, QStringLiteral("00000001") };
    const TKeyFields byDate { 2, kCompany, kSortDate };
    // Each pass moves one movement and then searches again from the start. This ends because the
    // movement just handled has been blanked, so the next look finds the one after it. Keeping the
    // position instead would be unreliable, since the record under it is gone and the index is
    // switched within the pass.
    for (;;) {
        QString key[4];
        TPackagingQuantities q {};
        bool found = false;
        {
            TIndexScope index(t, kByDate);
            t.FindKeyFields(start, byDate);
            // Index 2 runs by company and then date, so the first record of another company or
            // after the cut-off ends the walk. A record dated on the cut-off itself is still
            // included.
            for (; !t.Eof() && PaddedField(t, kCompany) == companyKey &&
                   cutOff >= SortNumber(PaddedField(t, kSortDate));
                 t.Next()) {
                const QString kind = PaddedField(t, kPackagingBalancesKind).trimmed();
                const QString mode = PaddedField(t, kMode).trimmed();
                // Skipping leaves the record where it is. Mode "O" is passed over as well,
                // although PackagingSign counts it as plus, so such records remain separate
                // movements after compaction.
                if (kind == QLatin1String("B") || !ModeIsOneOf(mode, "HRL")) {
                    continue;
                }
                key[0] = companyKey;
                key[1] = PaddedField(t, kPackagingBalancesKind);
                key[2] = PaddedField(t, kNumber);
                key[3] = PaddedField(t, kRelation);
                q = ReadQuantities(t);
                if (mode == QLatin1String("L")) {
                    for (double &value : q) {
                        value = -value;
                    }
                }
                found = true;
                break;
            }
        }
        if (!found) {
            return true;
        }
        // The movement is held before its figures count: what the look
        // above read may have changed or gone since, and one that another
        // workstation edits is waited for. Held, it is read again and must
        // still be the movement found, up to the cut-off.
        TIndexScope index(t, kByKey);
        // Compares with the key copied during the look above. It is used twice, after the search
        // and again once the record is held, because the record can change while EditWithRetry
        // waits.
        auto same = [&] {
            return PaddedField(t, kCompany) == companyKey && PaddedField(t, kPackagingBalancesKind) == key[1] &&
                   PaddedField(t, kNumber) == key[2] && PaddedField(t, kRelation) == key[3];
        };
        if (!t.FindKeyFields(key, kRecordKey) || !same()) {
            return true;  // taken away by another workstation meanwhile
        }
        t.EditWithRetry(2000);
        const QString mode = PaddedField(t, kMode).trimmed();
        if (!same() || PaddedField(t, kPackagingBalancesKind).trimmed() == QLatin1String("B") || !ModeIsOneOf(mode, "HRL") ||
            cutOff < SortNumber(PaddedField(t, kSortDate))) {
            // Lets go of the held record before leaving; nothing has been added to the history at
            // this point. The movement is not counted, and the run ends with true.
            t.Cancel();
            return true;
        }
        q = ReadQuantities(t);
        // The history is counted as plus whatever its mode, so the minus of a delivery has to go
        // into the figures: a delivery of 5 counts as -5, is added as -5, and the balance stays
        // the same.
        if (mode == QLatin1String("L")) {
            for (double &value : q) {
                value = -value;
            }
        }
        // The history first (through a handle of its own, this one holds the
        // movement), then the movement goes: a failure in between never
        // loses the quantities.
        try {
            AddToPackagingHistory(nullptr, company, key[3], q);
        } catch (...) {
            t.Cancel();
            throw;
        }
        t.BlankRecord();
        QCoreApplication::processEvents();
    }
}

bool CollectRelationsInDcsaldo(TDbfTb *table, QStringList &relations)
{
    TTableUse use(nullptr, table, TableIdDCSALDO);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    // Walks under index 0 and looks at every record of every company. The relations are collected
    // at full field width, the form that RenumberRelationsInDcsaldo compares with.
    TIndexScope natural(t, 0);
    for (t.First(); !t.Eof(); t.Next()) {
        const QString relation = PaddedField(t, kRelation);
        if (!relations.contains(relation)) {
            relations.append(relation);
        }
    }
    return true;
}

bool RenumberRelationsInDcsaldo(TDbfTb *table, const QStringList &oldNumbers, const QStringList &newNumbers)
{
    TTableUse use(nullptr, table, TableIdDCSALDO);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    // The relation is part of the key of index 1, so changing it while walking that index could
    // move the record and make the loop skip or repeat it. Under index 0 each record is handled
    // once, which also makes a swap work: with 5 to 7 and 7 to 5 in the lists, no record is
    // changed twice.
    TIndexScope natural(t, 0);
    for (t.First(); !t.Eof(); t.Next()) {
        // Compared with the full field, so the old numbers must carry the same leading blanks as
        // the table. The lists belong together by position; an old number without a partner in the
        // new list leaves its records alone.
        const int at = oldNumbers.indexOf(PaddedField(t, kRelation));
        if (at < 0 || at >= newNumbers.size()) {
            continue;
        }
        t.EditWithRetry(2000);
        t.SetFieldText(kRelation, newNumbers.at(at));
        t.Post();
    }
    return true;
}

// ---- the balance window ----

QString TPackagingRow::EntryText() const
{
    if (kind == QLatin1String("L")) {
        return QStringLiteral("Levering");
    }
    if (kind == QLatin1String("H")) {
        return QStringLiteral("Handmatig");
    }
    if (kind == QLatin1String("O")) {
        return QStringLiteral("Overgenomen");
    }
    return QString();
}

QString TPackagingRow::NumberText() const
{
    return kind == QLatin1String("L") || kind == QLatin1String("O") ? number : QString();
}

TPackagingBalances::TPackagingBalances(QObject *owner, const QString &company, const QString &fromDateText)
    : m_owner(owner)
    , m_company(company)
    , m_fromDate(fromDateText)
    , m_openingMode(fromDateText.trimmed() == QLatin1String("00-00-00"))
{
}

// Identifies a record whatever its padding, so the key of a loaded row and that of the same row
// after Save compare equal. Save splits the text at the bars again, so the order of the four parts
// is fixed.
QString TPackagingBalances::KeyText(const QString &kind, const QString &number, const QString &relation) const
{
    return m_company + QLatin1Char('|') + kind.trimmed() + QLatin1Char('|') + number.trimmed() + QLatin1Char('|') +
           relation.trimmed();
}

void TPackagingBalances::Load()
{
    m_rows.clear();
    m_loadedKeys.clear();
    m_fromDateTotals = {};
    m_history = {};
    m_opening = {};
    m_running = {};
    TTableUse use(m_owner, nullptr, TableIdDCSALDO);
    if (!use) {
        return;
    }
    TDbfTb &t = *use.Table();
    const QString companyKey = Padded(t, kCompany, m_company);
    // Besides building the row it adds its key to m_loadedKeys, so calling it commits Save to
    // either storing that record again or removing it. The remembered values start equal to the
    // stored ones, which the totals below already contain.
    auto readRow = [&]() {
        TPackagingRow row;
        row.kind = PaddedField(t, kPackagingBalancesKind).trimmed();
        row.number = PaddedField(t, kNumber);
        row.date = PaddedField(t, kDate);
        row.sortDate = PaddedField(t, kSortDate);
        row.description = PaddedField(t, kDescription);
        row.mode = PaddedField(t, kMode).trimmed();
        row.relation = PaddedField(t, kRelation);
        row.quantities = ReadQuantities(t);
        row.rememberedMode = row.mode;
        row.remembered = row.quantities;
        m_loadedKeys.append(KeyText(row.kind, row.number, row.relation));
        return row;
    };
    // The opening window needs the kind "B" records alone, which lie together on index 1. The
    // totals and the running balance stay zero, as the setters do nothing in this mode.
    if (m_openingMode) {
        TIndexScope index(t, kByKey);
        const QString key[2] = { companyKey, Padded(t, kPackagingBalancesKind, QStringLiteral("B")) };
        t.FindKeyFields(key, TKeyFields { 2, kCompany, kPackagingBalancesKind });
        for (; !t.Eof() && PaddedField(t, kCompany) == companyKey && PaddedField(t, kPackagingBalancesKind) == key[1]; t.Next()) {
            m_rows.push_back(readRow());
        }
        return;
    }
    const qint64 from = SortNumber(DateTextToYmd(m_fromDate));
    TIndexScope index(t, kByDate);
    const QString key[1] = { companyKey };
    t.FindKeyFields(key, TKeyFields { 1, kCompany });
    for (; !t.Eof() && PaddedField(t, kCompany) == companyKey; t.Next()) {
        const QString kind = PaddedField(t, kPackagingBalancesKind).trimmed();
        const TPackagingQuantities q = ReadQuantities(t);
        const int sign = PackagingSign(kind, PaddedField(t, kMode));
        // Each record goes into one of three totals: kind "B" into opening, whatever its date,
        // other records from the from-date on into the window's own total, and earlier ones into
        // history. Just the middle group becomes rows. With opening 20, earlier movements -5 and
        // rows +3 the running balance starts at 18.
        TPackagingQuantities *totals = &m_history;
        if (kind == QLatin1String("B")) {
            totals = &m_opening;
        } else if (SortNumber(PaddedField(t, kSortDate)) >= from) {
            totals = &m_fromDateTotals;
            m_rows.push_back(readRow());
        }
        for (int i = 0; i < kPackagingTypeCount; ++i) {
            (*totals)[std::size_t(i)] += sign * q[std::size_t(i)];
        }
    }
    for (int i = 0; i < kPackagingTypeCount; ++i) {
        const std::size_t k = std::size_t(i);
        m_running[k] = m_fromDateTotals[k] + m_history[k] + m_opening[k];
    }
}

QString TPackagingBalances::HeaderText() const
{
    QString text = QStringLiteral("Saldo van voor ") + TrimLeftSpaces(m_fromDate) + QStringLiteral(" incl. historie: ");
    for (int i = 0; i < kPackagingTypeCount; ++i) {
        const std::size_t k = std::size_t(i);
        text += (i == 0 ? QStringLiteral(" (") : QStringLiteral(" - (")) + PackagingTypeName(i) + QStringLiteral(": ") +
                FormatFixed(m_history[k] + m_opening[k], 3, 0) + QStringLiteral(")");
    }
    return text;
}

void TPackagingBalances::SetDate(TPackagingRow &row, const QString &text, bool enterPressed)
{
    if (m_openingMode) {
        return;
    }
    QString date = text;
    if (IsBlank(date) && enterPressed) {
        date = DateToText(8, QDateToDateTime(ProgramToday()));
    }
    if (!IsBlank(date)) {
        // The sort date follows the entered date only when the text is accepted as a date; both
        // fields are stored by Save.
        if (NormalizeDateText(date)) {
            row.sortDate = DateTextToYmd(date);
        }
    }
    row.date = date;
    if (IsBlank(row.kind)) {
        row.kind = QStringLiteral("H");
    }
    if (IsBlank(row.mode)) {
        // Remembered as well: a later change to "L" must turn the row's
        // quantities round in the running balance.
        row.mode = QStringLiteral("H");
        if (row.rememberedMode.isEmpty()) {
            row.rememberedMode = row.mode;
        }
    }
}

// The order matters: the new mode is set, UpdateRunningBalance compares it with the remembered
// one, and only then is it remembered. Remembering first would make every change look like none.
void TPackagingBalances::SetMode(TPackagingRow &row, const QString &text)
{
    if (m_openingMode) {
        return;
    }
    QString mode = text.trimmed().toUpper();
    if (!ModeIsOneOf(mode, "LHR")) {
        mode = row.rememberedMode.isEmpty() ? QStringLiteral("H") : row.rememberedMode;
    }
    row.mode = mode;
    UpdateRunningBalance(row, true);
    row.rememberedMode = row.mode;
}

void TPackagingBalances::SetQuantity(TPackagingRow &row, int type, double value)
{
    if (type < 0 || type >= kPackagingTypeCount) {
        return;
    }
    // The table holds whole numbers, so the value is rounded before it reaches the running
    // balance; otherwise the footer would drift from what Save stores.
    row.quantities[std::size_t(type)] = double(RoundToInteger(value));
    UpdateRunningBalance(row, false);
}

void TPackagingBalances::UpdateRunningBalance(TPackagingRow &row, bool modeChanged)
{
    if (m_openingMode) {
        return;
    }
    // A turned sign counts double, since the old contribution goes and the opposite one comes: a
    // row of 10 changed from "H" to "L" takes a balance of 100 to 80, and changing it back gives
    // 100 again. Switching between "H" and "R" changes nothing.
    if (modeChanged) {
        const bool toDelivery = row.mode == QLatin1String("L") && ModeIsOneOf(row.rememberedMode, "HR");
        const bool fromDelivery = ModeIsOneOf(row.mode, "HR") && row.rememberedMode == QLatin1String("L");
        for (int i = 0; i < kPackagingTypeCount; ++i) {
            const std::size_t k = std::size_t(i);
            if (toDelivery) {
                m_running[k] -= 2 * row.quantities[k];
            } else if (fromDelivery) {
                m_running[k] += 2 * row.quantities[k];
            }
        }
        return;
    }
    for (int i = 0; i < kPackagingTypeCount; ++i) {
        const std::size_t k = std::size_t(i);
        // Only the difference with the last counted quantity is booked: 10 changed to 12 adds 2,
        // or takes off 2 on a delivery. Setting `remembered` afterwards keeps the next call from
        // counting it again.
        const double change = row.quantities[k] - row.remembered[k];
        m_running[k] += row.mode == QLatin1String("L") ? -change : change;
    }
    row.remembered = row.quantities;
}

bool TPackagingBalances::Save(QString &error)
{
    error.clear();
    try {
        TTableUse use(m_owner, nullptr, TableIdDCSALDO);
        if (!use) {
            error = QStringLiteral("Bestand met karren- en platensaldi niet te openen.");
            return false;
        }
        TDbfTb &t = *use.Table();
        TIndexScope index(t, kByKey);
        QStringList saved;
        for (TPackagingRow &row : m_rows) {
            // A row without a description is not stored. If it was loaded, its key stays in
            // m_loadedKeys and the loop at the end removes its record, so clearing the description
            // is how a row is deleted.
            if (IsBlank(row.description)) {
                continue;
            }
            if (IsBlank(row.number)) {
                row.number = RightAligned(
                    t, kNumber, NextSequenceNumber(m_owner, kCounter, QString(t.FieldSize(kNumber), QLatin1Char(' ')), 2));
            }
            if (m_openingMode) {
                row.kind = QStringLiteral("B");
                row.sortDate = QStringLiteral("00000000");
                row.mode = QStringLiteral("B");
            }
            TStrList record;
            record.Put(kCompany, m_company);
            record.Put(kPackagingBalancesKind, row.kind);
            record.Put(kNumber, RightAligned(t, kNumber, row.number));
            record.Put(kDate, row.date);
            record.Put(kSortDate, row.sortDate);
            record.Put(kDescription, row.description);
            record.Put(kMode, row.mode);
            record.Put(kRelation, RightAligned(t, kRelation, row.relation));
            PutQuantities(t, record, row.quantities);
            t.SaveListByKey(record, t.FieldCount(), kRecordKey);
            const QString key = KeyText(row.kind, row.number, row.relation);
            saved.append(key);
            // Crosses the stored record off the list of loaded ones. When the relation of a loaded
            // row was changed, the new key differs, the old one stays on the list and the record
            // under it is removed below.
            m_loadedKeys.removeAll(key);
        }
        for (const QString &gone : std::as_const(m_loadedKeys)) {
            const QStringList parts = gone.split(QLatin1Char('|'));
            const QString key[4] = { Padded(t, kCompany, parts.value(0)), Padded(t, kPackagingBalancesKind, parts.value(1)),
                                     RightAligned(t, kNumber, parts.value(2)), RightAligned(t, kRelation, parts.value(3)) };
            // The full comparison guards the removal: a record that is already gone must not lead
            // to blanking whichever record the search ended on.
            if (t.FindKeyFields(key, kRecordKey) && PaddedField(t, kCompany) == key[0] && PaddedField(t, kPackagingBalancesKind) == key[1] &&
                PaddedField(t, kNumber) == key[2] && PaddedField(t, kRelation) == key[3]) {
                t.BlankRecord();
            }
        }
        m_loadedKeys = saved;
        return true;
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
        return false;
    }
}
