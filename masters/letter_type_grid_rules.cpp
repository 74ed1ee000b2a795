/*
 * Checks and reshapes what is typed in the grid's cells, and moves the rows between the grid and
 * BRFTYPE. Loading keeps a second copy of the number fields in each row; saving compares against
 * that copy to tell a user's change from a number that has merely grown old in the grid. The save
 * takes the print lock before it reads stored numbers. Taking over a series writes to the table at
 * once and refreshes both copies in the row, so a later save sees no change there.
 */
#include "masters/letter_type_grid_rules.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "masters/delivery_note_numbers.h"
#include "masters/table_use_p.h"

#include <QDate>

using namespace Qt::StringLiterals;

using masters_internal::KeyValueFor;
using masters_internal::PaddedField;
using masters_internal::TTableUse;

namespace {

// The first number is the count of key fields, the rest are the fields: auction, then location.
const TKeyFields kLetterTypeKey { 2, 1, 2 };
// The fields the grid shows or carries.
const int kGridFields[] = { 2, 10, 5, 12, 6, 21, 17, 19, 7, 18, 8, 4, 9, 13, 14, 1, 3, 20 };
// These must also stand in kGridFields: the save builds a field outside the grid as empty, which
// would differ from the loaded text and wipe the stored number.
const int kNumberFields[] = { 6, 17, 19, 20, 21 };

bool InGrid(int field)
{
    for (int f : kGridFields) {
        if (f == field) {
            return true;
        }
    }
    return false;
}

// Only releases the lock. It is made after the lock was obtained, so a failed attempt never
// releases a lock held elsewhere, and the early exits that follow still free it.
class TLockScope {
public:
    TLockScope(int windowId, QString item) : m_windowId(windowId), m_item(std::move(item)) { }
    ~TLockScope() { LockTableItem(m_windowId, m_item, kLockRelease, false); }
    TLockScope(const TLockScope &) = delete;
    TLockScope &operator=(const TLockScope &) = delete;

private:
    int m_windowId;
    QString m_item;
};

} // namespace

QString NormaliseNextNumber(const QString &text, int width)
{
    // "123" in width 6 becomes "000123"; a text longer than the width is not cut.
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QString() : trimmed.rightJustified(width, QLatin1Char('0'));
}

QString VbaCountForNumber(const QString &auctionCode, const QString &layoutCode, const QString &number,
    int countWidth)
{
    const QString layout = layoutCode.trimmed();
    // The auction code is compared with its padding to six positions, the layout without.
    if (auctionCode != QLatin1String("VBA   ") || (layout != QLatin1String("A4V") && layout != QLatin1String("A4W"))) {
        return QString();
    }
    bool ok = false;
    const qint64 value = number.trimmed().toLongLong(&ok);
    if (!ok) {
        return QString();
    }
    // Number "12345" gives 99999 - 12345 = 87654, in width 6 " 87654".
    return QString::number(99999 - value).rightJustified(countWidth, QLatin1Char(' '));
}

bool IsValidDateKind(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() || t == QLatin1String("V") || t == QLatin1String("O");
}

bool IsValidNumberMask(const QString &text)
{
    const QString t = TrimRightSpaces(text);
    int start = 0;
    // Skips two blanks at most; a third, or one between letters, fails in the loop below. So "
    // AC" passes, while "   A" and "A C" do not.
    while (start < t.size() && start < 2 && t[start] == QLatin1Char(' ')) {
        ++start;
    }
    for (int i = start; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c != QLatin1Char('A') && c != QLatin1Char('C') && c != QLatin1Char('L') && c != QLatin1Char('X')) {
            return false;
        }
    }
    return true;
}

bool NormaliseCount(const QString &text, bool rowHasAuction, int width, QString &count)
{
    // Only here may an empty text pass; with an auction it has to get through the number test like
    // other input.
    if (text.trimmed().isEmpty() && !rowHasAuction) {
        count.clear();
        return true;
    }
    if (!StartsLikeNumber(text)) {
        return false;
    }
    // The leading number of the text, without decimals.
    QString digits;
    // Stops at the first character that is not a digit, apart from a leading minus: "12,5" gives
    // 12, and "-" alone counts as 0.
    const QString t = text.trimmed();
    for (int i = 0; i < t.size(); ++i) {
        if (t[i].isDigit() || (i == 0 && t[i] == QLatin1Char('-'))) {
            digits.append(t[i]);
        } else {
            break;
        }
    }
    const qint64 value = digits == QLatin1String("-") ? 0 : digits.toLongLong();
    count = QString::number(value).rightJustified(width, QLatin1Char(' '));
    return true;
}

bool IsLetterTypeNumberField(int field)
{
    for (int f : kNumberFields) {
        if (f == field) {
            return true;
        }
    }
    return false;
}

std::vector<TLetterTypeRow> LoadLetterTypeRows(QObject *owner, const QString &auctionCode)
{
    std::vector<TLetterTypeRow> rows;
    TTableUse use(owner, nullptr, TableIdBRFTYPE);
    if (!use) {
        return rows;
    }
    TDbfTb &t = *use.Table();
    const QString auction = KeyValueFor(t, 1, auctionCode);
    if (auction.isEmpty()) {
        return rows;
    }
    const QString key[1] = { auction };
    // The result is not needed: the loop tests the auction itself and yields no rows when the
    // first record belongs to another one.
    t.FindKeyFields(key, TKeyFields { 1, 1 });
    for (; !t.Eof() && PaddedField(t, 1) == auction; t.Next()) {
        TLetterTypeRow row;
        row.isNew = false;
        for (int field = 1; field <= t.FieldCount(); ++field) {
            if (InGrid(field)) {
                row.fields.Put(field, PaddedField(t, field));
            }
            // The state at loading, which the save needs to recognise cells the user left alone.
            if (IsLetterTypeNumberField(field)) {
                row.loaded.Put(field, PaddedField(t, field));
            }
        }
        rows.push_back(row);
    }
    return rows;
}

bool SaveLetterTypeRows(QObject *owner, const QString &auctionCode, std::vector<TLetterTypeRow> &rows,
    const QStringList &loadedLocations)
{
    TTableUse use(owner, nullptr, TableIdBRFTYPE);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    const QString auction = auctionCode.leftJustified(t.FieldSize(1), QLatin1Char(' '), true);
    const int windowId = NewLockWindowId();
    const QString item = u"AVBRF:"_s + auction;
    // Comes before the first read of a stored number, so printing cannot issue one between that
    // read and the write.
    if (!LockTableItem(windowId, item, kLockAcquire, true)) {
        return false;
    }
    const TLockScope lock(windowId, item);

    QStringList saved;
    for (TLetterTypeRow &row : rows) {
        const QString location = row.fields.Get(2).leftJustified(t.FieldSize(2), QLatin1Char(' '), true);
        // A row without location has no key; it is passed over and stays unsaved in the grid.
        if (location.trimmed().isEmpty()) {
            continue;
        }
        const QString key[2] = { auction, location };
        const bool exists = t.FindKeyFields(key, kLetterTypeKey) && PaddedField(t, 1) == auction
            && PaddedField(t, 2) == location;
        TStrList record;
        for (int field = 1; field <= t.FieldCount(); ++field) {
            QString text = InGrid(field) ? row.fields.Get(field) : QString();
            // Example: loaded "000100", printing has since moved on to "000105". An untouched cell
            // still equals the loaded text, so 000105 is kept; a cell changed to "000200" is
            // written. New rows and rows whose record is gone write their own text.
            if (IsLetterTypeNumberField(field) && exists && !row.isNew
                && TrimRightSpaces(text) == TrimRightSpaces(row.loaded.Get(field))) {
                // Unchanged in the grid: what is stored now (printing may
                // have issued numbers since the grid was loaded) stays.
                text = PaddedField(t, field);
            }
            record.Put(field, text);
        }
        // Set after the loop, so these values win over whatever the grid row carries in the same
        // fields.
        record.Put(1, auction);
        record.Put(2, location);
        record.Put(4, u"J"_s);
        record.Put(9, auction == QLatin1String("FH    ") ? u"J"_s : u"N"_s);
        t.SaveListByKey(record, t.FieldCount(), kLetterTypeKey);
        // Both copies take what was written, so a second save of the same grid compares with the
        // present state and not with the first load.
        for (int field : kNumberFields) {
            row.loaded.Put(field, record.Get(field));
            row.fields.Put(field, record.Get(field));
        }
        row.isNew = false;
        saved.append(location);
    }
    // Runs after the saves, so a row moved to another location is stored under its new key before
    // the old record is blanked. Only locations the grid had loaded are considered; one added
    // elsewhere since then stays.
    for (const QString &loaded : loadedLocations) {
        const QString location = loaded.leftJustified(t.FieldSize(2), QLatin1Char(' '), true);
        if (saved.contains(location)) {
            continue;
        }
        const QString key[2] = { auction, location };
        if (t.FindKeyFields(key, kLetterTypeKey) && PaddedField(t, 1) == auction && PaddedField(t, 2) == location) {
            t.BlankRecord();
        }
    }
    return true;
}

bool TakeOverLetterTypeSeries(QObject *owner, const QString &auctionCode, const QString &location,
    TLetterTypeRow *row)
{
    TTableUse use(owner, nullptr, TableIdBRFTYPE);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    const QString auction = KeyValueFor(t, 1, auctionCode);
    const QString loc = KeyValueFor(t, 2, location);
    const QString key[2] = { auction, loc };
    // The letter type is checked before the series is fetched, so a missing one ends the call
    // without touching the stored series.
    if (auction.isEmpty() || loc.isEmpty() || !t.FindKeyFields(key, kLetterTypeKey) || PaddedField(t, 1) != auction
        || PaddedField(t, 2) != loc) {
        return false;
    }
    QString mask, date, count, first;
    if (!FindDeliveryNoteSeries(owner, nullptr, auction, mask, date, count, first, true)) {
        return false;
    }
    // "20250314" gives "14-03-25"; a text that is no date leaves field 19 empty, while field 20
    // still gets it as found.
    const QDate day = QDate::fromString(date.trimmed(), QStringLiteral("yyyyMMdd"));
    const QString shortDate = day.isValid() ? day.toString(QStringLiteral("dd-MM-yy")) : QString();
    const QString countText = count.trimmed().rightJustified(t.FieldSize(21), QLatin1Char(' '));
    const std::pair<int, QString> values[] = { { 6, first }, { 17, mask }, { 20, date }, { 19, shortDate },
        { 21, countText } };
    for (const auto &[field, text] : values) {
        // Searched again for each field, so a write does not depend on where the previous one left
        // the table.
        t.FindKeyFields(key, kLetterTypeKey);
        t.SetFieldAndPost(field, text);
        if (row) {
            // Read back from the table, so the row holds the text as stored, with its padding.
            row->fields.Put(field, PaddedField(t, field));
            row->loaded.Put(field, PaddedField(t, field));
        }
    }
    return true;
}
