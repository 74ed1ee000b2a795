#pragma once

// The one way the accessors of the master-data folders reach a table: the
// caller's open table, or, when the caller has none, the table opened by its
// id into a list of its own for the length of the call.
//
// With the caller's table, index 1 is selected for the call and the caller's
// index is given back when the scope ends (the cursor stays where the routine
// left it). A table that cannot be opened has been reported by the table
// layer; the scope then holds no table.

#include "core/tables/table_list.h"

#include <QString>

#include <memory>

class QObject;

namespace table_use {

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

// Leading and trailing blanks removed (blanks only, as the stored texts
// have them).
QString TrimBoth(const QString &text);

// A key value in the stored form of a character field: trailing blanks
// removed and padded on the right to the field's size; empty when it is
// blank or longer than the field, so that a long value never finds the
// record of its first characters.
QString KeyValueFor(const TDbfTb &table, int field, const QString &value);

} // namespace table_use
