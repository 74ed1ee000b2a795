/*
 * Loads database tables into editable grid datasets and writes their records back as SQL built
 * from the column names the database reports. Rows come in through FetchRows with their passwords
 * made readable; a post or delete goes out through ApplyPost or ApplyDelete, where StoredValue
 * protects the passwords again. Key fields tie these paths together: they find the old row, reach
 * owned rows in other tables and restore the grid position after a refresh. The Make functions set
 * up accounts and rules on this class, and the functions after them work on the loaded records. A
 * changed select tail or a swapped order shows after the next read of the rows.
 */
#include "apps/plonixedi/settings_tables.h"

#include "platform/firebird/statement.h"

using plonix::firebird::Statement;
using plonix::firebird::Transaction;

namespace plonix::edimail {

// The base class gets its columns and its fetcher here, but no rows are read yet. KeyField takes
// just the first key column; code that must identify a row with a compound key goes through
// m_keyFields instead.
TSettingsTable::TSettingsTable(Transaction &transaction, const QString &table, const QStringList &keyFields,
                               QObject *parent)
    : TGridDataSet(parent), m_transaction(transaction), m_table(table), m_keyFields(keyFields)
{
    Name = table;
    KeyField = keyFields.value(0);
    // The columns are known before the first row: a new record of an empty
    // table needs them, and the window marks its required fields on them.
    Statement columns(transaction, QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table));
    // The condition 1 = 0 matches no row, yet the executed statement still describes its columns,
    // which is what the loop below reads.
    columns.Execute();
    std::vector<TGridField> fields;
    for (int c = 0; c < columns.ColumnCount(); ++c)
        fields.push_back(TGridField{columns.ColumnName(c), columns.ColumnName(c), QMetaType::QString});
    SetFields(std::move(fields));
    SetFetcher([this] { return FetchRows(); });
}

void TSettingsTable::SetSelectTail(const QString &tail, const QVariantList &parameters)
{
    m_tail = tail;
    m_parameters = parameters;
}

std::vector<QVariantList> TSettingsTable::FetchRows()
{
    // Both texts go into one arg call, so a percent sign with a digit inside the tail is not taken
    // for a placeholder. Values belong in m_parameters: the tail itself becomes SQL.
    Statement query(m_transaction, QStringLiteral("SELECT * FROM %1 %2").arg(m_table, m_tail));
    query.Execute(m_parameters);
    // The password columns are looked up once per query rather than per row. A listed name that
    // the table lacks gives a negative index, which the loop below skips.
    std::vector<int> passwords;
    for (const QString &field : m_passwordFields)
        passwords.push_back(query.ColumnIndex(field));
    std::vector<QVariantList> rows;
    while (query.Fetch()) {
        QVariantList row = query.Row();
        for (int column : passwords) {
            // A NULL password stays NULL; other values are replaced by the readable password
            // before the row enters the dataset.
            if (column >= 0 && !row.at(column).isNull())
                row[column] = ReadSettingsPassword(row.at(column).toString());
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

QVariant TSettingsTable::data(const QModelIndex &index, int role) const
{
    // isValid comes first because the column of an invalid index is negative and would turn into a
    // huge number in the cast. The value is withheld here and not in the rows, so FieldValue and a
    // post still have the real password.
    if (index.isValid() && size_t(index.column()) < Fields().size() &&
        m_passwordFields.contains(Fields()[size_t(index.column())].FieldName, Qt::CaseInsensitive))
        return QVariant();
    return TGridDataSet::data(index, role);
}

// Turns a dataset value into what the column stores. An empty or NULL password is stored empty
// instead of as the protected form of nothing, so the column still shows that no password is set.
QVariant TSettingsTable::StoredValue(int field, const QVariant &value) const
{
    if (!m_passwordFields.contains(Fields()[size_t(field)].FieldName, Qt::CaseInsensitive))
        return value;
    const QString plain = value.toString();
    return plain.isEmpty() ? QVariant(QString()) : QVariant(ProtectSettingsPassword(plain));
}

// Builds the WHERE part with one mark per key field: for the rules it gives "INST_CODE = ? AND
// FOL_CODE = ?". The values bound to it must come in m_keyFields order, as KeyValues delivers
// them. Owned tables are addressed with the same text, so they need key columns of the same names.
QString TSettingsTable::KeyCondition() const
{
    QStringList parts;
    for (const QString &key : m_keyFields)
        parts << key + QStringLiteral(" = ?");
    return parts.join(QStringLiteral(" AND "));
}

QVariantList TSettingsTable::KeyValues(const QVariantList &values) const
{
    QVariantList keys;
    for (const QString &key : m_keyFields)
        keys << values.value(FieldIndex(key));
    return keys;
}

// The values stand in m_keyFields order, the order in which RefreshAndLocate compares them.
QVariantList TSettingsTable::CurrentKey() const
{
    QVariantList keys;
    for (const QString &key : m_keyFields)
        keys << FieldValue(key);
    return keys;
}

void TSettingsTable::ApplyPost(TPostKind kind, const QVariantList &oldValues, const QVariantList &newValues)
{
    // Work on a copy padded to the full column count: the hook and the loop below index it by
    // field number, and a shorter list would be read past its end.
    QVariantList values = newValues;
    while (values.size() < int(Fields().size()))
        values.append(QVariant());
    // The hook must run before the parameters are collected, or the values it fills in would not
    // reach the INSERT.
    if (kind == TPostKind::Insert && beforeInsert)
        beforeInsert(values);
    QStringList names;
    QVariantList parameters;
    for (size_t f = 0; f < Fields().size(); ++f) {
        names << Fields()[f].FieldName;
        // Every column is written, so a post that changes one flag also protects and stores the
        // passwords again.
        parameters << StoredValue(int(f), values.at(int(f)));
    }
    if (kind == TPostKind::Insert) {
        QStringList marks;
        for (qsizetype i = 0; i < names.size(); ++i)
            marks << QStringLiteral("?");
        plonix::firebird::Execute(m_transaction, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                     .arg(m_table, names.join(QStringLiteral(", ")),
                                                          marks.join(QStringLiteral(", "))),
                                  parameters);
        return;
    }
    QStringList sets;
    for (const QString &name : names)
        sets << name + QStringLiteral(" = ?");
    const QVariantList oldKeys = KeyValues(oldValues);
    const QVariantList newKeys = KeyValues(values);
    // The marks of the SET part come first in the statement, so the old keys follow the new
    // values. Matching on the old keys lets a post change the key itself.
    parameters << oldKeys;
    const QString update =
        QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(m_table, sets.join(QStringLiteral(", ")), KeyCondition());
    // With no owned tables, or with the key unchanged, one statement does the whole job and the
    // given transaction suffices.
    if (m_ownedTables.isEmpty() || oldKeys == newKeys) {
        plonix::firebird::Execute(m_transaction, update, parameters);
        return;
    }
    // A new code takes the rows it owns along, in one transaction: left
    // under the old code they would route the mail of a later account of
    // that code, and a failure half-way moves nothing.
    plonix::firebird::TransactionOptions options = m_transaction.Options();
    // With autoCommit left on, each UPDATE would be final by itself and the move could stop
    // half-way.
    options.autoCommit = false;
    options.readOnly = false;
    Transaction move(m_transaction.GetDatabase(), options);
    QStringList keySets;
    for (const QString &key : m_keyFields)
        keySets << key + QStringLiteral(" = ?");
    // Renaming account A to B sets INST_CODE to B in the FOLDERS rows that hold A, then updates
    // the SETTINGS row. The new keys are bound before the old ones because SET precedes WHERE.
    for (const QString &owned : m_ownedTables)
        plonix::firebird::Execute(move,
                                  QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                      .arg(owned, keySets.join(QStringLiteral(", ")), KeyCondition()),
                                  newKeys + oldKeys);
    plonix::firebird::Execute(move, update, parameters);
    move.Commit();
}

void TSettingsTable::ApplyDelete(const QVariantList &values)
{
    // The same key values serve the owned tables and the row itself.
    const QVariantList keys = KeyValues(values);
    if (m_ownedTables.isEmpty()) {
        plonix::firebird::Execute(m_transaction,
                                  QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_table, KeyCondition()), keys);
        return;
    }
    // The window's transaction commits each statement by itself: the row
    // and what it owns go in one transaction of their own instead, so a
    // failure half-way (a lock, a refused delete) rolls both back.
    plonix::firebird::TransactionOptions options = m_transaction.Options();
    options.autoCommit = false;
    options.readOnly = false;
    Transaction remove(m_transaction.GetDatabase(), options);
    for (const QString &owned : m_ownedTables)
        plonix::firebird::Execute(remove, QStringLiteral("DELETE FROM %1 WHERE %2").arg(owned, KeyCondition()), keys);
    plonix::firebird::Execute(remove, QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_table, KeyCondition()), keys);
    remove.Commit();
}

void TSettingsTable::RefreshAndLocate(const QVariantList &keyValues)
{
    // Row numbers from before the refresh may now point at other records, so the row is searched
    // by its key. An empty result sets the current row to -1.
    Refresh();
    for (int row = 0; row < rowCount(); ++row) {
        bool same = true;
        for (qsizetype k = 0; k < m_keyFields.size() && same; ++k)
            same = Value(row, FieldIndex(m_keyFields.at(k))) == keyValues.value(k);
        if (same) {
            SetCurrentRow(row);
            return;
        }
    }
    SetCurrentRow(rowCount() > 0 ? 0 : -1);
}

std::unique_ptr<TSettingsTable> MakeAccountsTable(Transaction &transaction, QObject *parent)
{
    auto accounts = std::make_unique<TSettingsTable>(transaction, QStringLiteral("SETTINGS"),
                                                     QStringList{QStringLiteral("INST_CODE")}, parent);
    accounts->Name = QStringLiteral("qrySettings");
    accounts->SetPasswordFields({QStringLiteral("INST_RAS_PASSWORD"), QStringLiteral("INST_POP_PASSWORD"),
                                 QStringLiteral("INST_SMTP_PASSWORD")});
    // An account's rules are kept under its code: left behind, they would
    // route the mail of a later account of that code.
    accounts->SetOwnedTables({QStringLiteral("FOLDERS")});
    // Fields are changed in a copy and handed back through SetFields, which replaces the list the
    // constructor built.
    std::vector<TGridField> fields = accounts->Fields();
    for (TGridField &field : fields)
        field.Required = field.FieldName == QLatin1String("INST_CODE");
    accounts->SetFields(std::move(fields));
    // The hook holds a plain pointer because the unique_ptr moves out to the caller while the
    // table stays at its address. The hook is a member of that same table, so it does not outlive
    // it.
    TSettingsTable *table = accounts.get();
    // Reordering relies on every account having its own number: a new one
    // goes after the last.
    accounts->beforeInsert = [table](QVariantList &values) {
        const int order = table->FieldIndex(QStringLiteral("INST_ORDER"));
        // A number already present is kept; only a NULL is filled. With a highest INST_ORDER of 7
        // the new account gets 8.
        if (order >= 0 && values.at(order).isNull())
            values[order] = NextAccountOrder(table->GetTransaction());
    };
    SetAccountsSortOrder(*accounts, 2);
    return accounts;
}

void SetAccountsSortOrder(TSettingsTable &accounts, int order)
{
    // INST_CODE breaks ties between accounts that share a number, which keeps their order the same
    // at each refresh.
    accounts.SetSelectTail(order == 1 ? QStringLiteral("ORDER BY INST_CODE")
                                      : QStringLiteral("ORDER BY INST_ORDER, INST_CODE"));
}

std::unique_ptr<TSettingsTable> MakeRulesTable(Transaction &transaction, QObject *parent)
{
    auto rules = std::make_unique<TSettingsTable>(
        transaction, QStringLiteral("FOLDERS"), QStringList{QStringLiteral("INST_CODE"), QStringLiteral("FOL_CODE")},
        parent);
    rules->Name = QStringLiteral("qryFolders");
    std::vector<TGridField> fields = rules->Fields();
    for (TGridField &field : fields) {
        field.Required = field.FieldName == QLatin1String("INST_CODE") || field.FieldName == QLatin1String("FOL_CODE") ||
                         field.FieldName == QLatin1String("FOL_SAVETOFOLDER");
    }
    rules->SetFields(std::move(fields));
    SetRulesAccount(*rules, QString());
    return rules;
}

void SetRulesAccount(TSettingsTable &rules, const QString &instCode)
{
    // The row filter and the insert hook change together, so a new rule lands under the account
    // whose rules are selected. The code is captured by value, and the caller still has to open or
    // refresh the table to see the other rows.
    rules.SetSelectTail(QStringLiteral("WHERE INST_CODE = ? ORDER BY FOL_CODE"), {instCode});
    TSettingsTable *table = &rules;
    rules.beforeInsert = [table, instCode](QVariantList &values) {
        const int code = table->FieldIndex(QStringLiteral("INST_CODE"));
        if (code >= 0)
            values[code] = instCode;
    };
}

int FirstEmptyRequiredField(const TGridDataSet &dataSet)
{
    const std::vector<TGridField> &fields = dataSet.Fields();
    for (size_t f = 0; f < fields.size(); ++f) {
        if (fields[f].Required && dataSet.FieldValue(int(f)).toString().trimmed().isEmpty())
            return int(f);
    }
    return -1;
}

int FindRowByPrefix(TGridDataSet &dataSet, const QString &field, const QString &text)
{
    // The loop runs up to rowCount, so rows not fetched yet have to be brought in first.
    dataSet.FetchAll();
    const int column = dataSet.FieldIndex(field);
    if (column < 0)
        return -1;
    for (int row = 0; row < dataSet.rowCount(); ++row) {
        if (dataSet.Value(row, column).toString().startsWith(text, Qt::CaseInsensitive))
            return row;
    }
    return -1;
}

bool MoveAccount(plonix::firebird::Database &database, TSettingsTable &accounts, int row, bool earlier)
{
    const int rows = accounts.rowCount();
    if (row < 0 || row >= rows || (earlier && row == 0) || (!earlier && row == rows - 1))
        return false;
    const int codeField = accounts.FieldIndex(QStringLiteral("INST_CODE"));
    const int orderField = accounts.FieldIndex(QStringLiteral("INST_ORDER"));
    const int order = accounts.Value(row, orderField).toInt();
    // The neighbour by number, not by grid row: in the order by code the
    // row above need not be the account before this one.
    int neighbour = -1;
    for (int r = 0; r < rows; ++r) {
        if (r == row)
            continue;
        const int other = accounts.Value(r, orderField).toInt();
        // The strict comparison leaves out accounts with the same number, since swapping equal
        // numbers would change nothing. With orders 2, 5 and 9, moving 9 earlier first takes 2 and
        // then replaces it with 5, the nearest below. Of two equally near accounts the first in
        // the grid stays chosen.
        if (earlier ? other < order : other > order) {
            if (neighbour < 0 || (earlier ? other > accounts.Value(neighbour, orderField).toInt()
                                          : other < accounts.Value(neighbour, orderField).toInt()))
                neighbour = r;
        }
    }
    if (neighbour < 0)
        return false;
    // The accounts are passed by code and the swap happens in the database; the loaded rows keep
    // their old numbers until they are read again.
    SwapAccountOrder(database, accounts.Value(row, codeField).toString(),
                     accounts.Value(neighbour, codeField).toString());
    return true;
}

void FlipAndPost(TSettingsTable &accounts, const QString &field)
{
    const int column = accounts.FieldIndex(field);
    if (column < 0 || accounts.CurrentRow() < 0)
        return;
    // Flag is true for 1 alone, so NULL and 0 both become 1, and 1 becomes 0.
    accounts.SetFieldValue(column, accounts.Flag(field) ? 0 : 1);
    accounts.Post();
}

void SetContentTypeSwitch(TGridDataSet &accounts, const QString &field, bool checked)
{
    accounts.SetFieldValue(accounts.FieldIndex(field), checked ? 1 : 0);
    if (!checked)
        return;
    // Any name other than INST_IN_CONTENT_TYPE_ERROR leads to that column being cleared, so the
    // caller must pass one of the two switches. Both changes stay in the current record; posting
    // is left to the caller.
    const QString other = field == QLatin1String("INST_IN_CONTENT_TYPE_ERROR") ? QStringLiteral("INST_IN_CONTENT_TYPE_SKIP")
                                                                              : QStringLiteral("INST_IN_CONTENT_TYPE_ERROR");
    accounts.SetFieldValue(accounts.FieldIndex(other), 0);
}

}  // namespace plonix::edimail
