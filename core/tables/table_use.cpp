#include "core/tables/table_use.h"

#include "core/general/text_functions.h"

namespace table_use {

TTableUse::TTableUse(QObject *owner, TDbfTb *callerTable, int tableId)
    : m_table(callerTable)
{
    UseOrOpenTable(owner, m_table, tableId, m_previousIndex, m_created, m_list);
    if (m_created && m_table != nullptr) {
        // Opened on its first index; this also builds the key map of it.
        m_table->SetIndexNr(1);
    }
}

TTableUse::~TTableUse()
{
    if (m_created || m_table == nullptr) {
        return;
    }
    try {
        m_table->SetIndexNr(m_previousIndex);
    } catch (...) {
        // A table that fails here fails the caller's next call as well.
    }
}

QString PaddedField(const TDbfTb &table, int n)
{
    if (n < 1 || n > table.FieldCount()) {
        return QString();
    }
    return table.GetFieldPadded(n);
}

QString TrimBoth(const QString &text) { return TrimLeftSpaces(TrimRightSpaces(text)); }

QString KeyValueFor(const TDbfTb &table, int field, const QString &value)
{
    if (field < 1 || field > table.FieldCount()) {
        return QString();
    }
    const QString trimmed = TrimRightSpaces(value);
    const int size = table.FieldSize(field);
    if (IsBlank(trimmed) || trimmed.size() > size) {
        return QString();
    }
    return PadRight(trimmed, std::uint16_t(size), QLatin1Char(' '));
}

} // namespace table_use
