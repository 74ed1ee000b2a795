#pragma once

// How the product routines reach their tables: the caller's open table, or,
// when the caller has none, the table opened by its id for the length of the
// call. With the caller's table, index 1 is selected for the call and the
// caller's index is given back when the scope ends (the cursor stays where
// the routine left it). A table that cannot be opened has been reported by
// the table layer; the scope then holds no table.

#include "core/tables/table_list.h"

#include <QString>
#include <QStringList>

#include <memory>

class QObject;

namespace products_internal {

class TTableUse {
public:
    TTableUse(QObject *owner, TDbfTb *callerTable, int tableId);
    ~TTableUse();
    TTableUse(const TTableUse &) = delete;
    TTableUse &operator=(const TTableUse &) = delete;

    TDbfTb *Table() const { return m_table; }
    explicit operator bool() const { return m_table != nullptr; }
    TDbfTb *operator->() const { return m_table; }

private:
    TDbfTb *m_table = nullptr;
    int m_previousIndex = 0;
    bool m_created = false;
    std::unique_ptr<TDbList> m_list;
};

// The padded text of field n of the current record; empty when the table has
// fewer fields.
QString PaddedField(const TDbfTb &table, int n);
QString TrimBoth(const QString &text);

// A key value in the stored form of a character field: trailing blanks
// removed and padded on the right to the field's size; empty when it is
// blank or longer than the field, so that a long value never finds the
// record of its first characters.
QString KeyValueFor(const TDbfTb &table, int field, const QString &value);

// A number right-aligned in the width of a field (leading and trailing
// blanks removed first); empty for a blank text or one longer than the field.
QString RightAlignedFor(const TDbfTb &table, int field, const QString &value);

// Positions on the first record of the current index whose leading key
// parts equal the values (each padded to its field), and true when it
// matches them; the caller then walks on while MatchesLeading holds.
bool SeekLeading(TDbfTb &table, const QStringList &values);
bool MatchesLeading(const TDbfTb &table, const QStringList &values);

// True when the table id names a table that this data directory's
// dictionary defines (tables of parts of the program not installed here
// are passed over by the jobs that walk many tables).
bool DictionaryDefines(int tableId);

// Whole number right-aligned in the width of the field, blank for zero; a
// number too wide for the field keeps all its digits (the field then shows
// its leading part, which the layer reports).
QString WholeNumberFor(const TDbfTb &table, int field, double value);
QString DecimalsFor(const TDbfTb &table, int field, double value, int decimals);

} // namespace products_internal
