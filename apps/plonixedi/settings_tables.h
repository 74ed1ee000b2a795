#pragma once

// The live tables of PlonixEDI's settings window: the accounts (SETTINGS)
// and the routing rules of the current account (FOLDERS) as datasets on the
// data module's connection, and the window's work on them that needs no
// window: the required check, the search, the reorder and the quick
// switches.
//
// A TSettingsTable holds every column of its table, read with "SELECT *";
// a post writes the whole row back (INSERT, or UPDATE by the key's old
// values) and a delete removes the row by its key. The transaction commits
// every statement, so a posted record is stored at once. A table whose rows
// own rows of other tables (an account its rules) deletes a row together
// with those in a transaction of its own: both go, or neither. The password
// columns hold the password itself while in the dataset; they are read
// through ReadSettingsPassword and written through ProtectSettingsPassword,
// so the database only ever holds the protected form.
//
// Window thread only; the tables refer to the transaction they were given,
// which must outlive them.

#include "apps/plonixedi/settings_database.h"
#include "dataforms/grid_dataset.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace plonix::edimail {

class TSettingsTable : public TGridDataSet {
    Q_OBJECT
public:
    // `keyFields` identify a row (the table's primary key).
    TSettingsTable(plonix::firebird::Transaction &transaction, const QString &table, const QStringList &keyFields,
                   QObject *parent = nullptr);

    // The rows to show: "SELECT * FROM <table>" with this tail ("WHERE ...",
    // "ORDER BY ...") and its parameters; read at the next Open or Refresh.
    void SetSelectTail(const QString &tail, const QVariantList &parameters = {});
    void SetPasswordFields(const QStringList &fields) { m_passwordFields = fields; }
    // Tables whose rows with the same key values belong to a row of this one
    // and are deleted with it (the account's FOLDERS).
    void SetOwnedTables(const QStringList &tables) { m_ownedTables = tables; }
    // Fills in a new row's values that the user does not type (INST_ORDER,
    // the rule's INST_CODE) just before it is inserted.
    std::function<void(QVariantList &values)> beforeInsert;

    // Fetches the rows again and goes back to the row with these key values
    // (the first row when it is gone).
    void RefreshAndLocate(const QVariantList &keyValues);
    QVariantList CurrentKey() const;
    const QStringList &KeyFields() const { return m_keyFields; }
    plonix::firebird::Transaction &GetTransaction() const { return m_transaction; }

    // The value as the window's check boxes read a flag column: 1 is yes.
    bool Flag(const QString &field) const { return FieldValue(field).toInt() == 1; }

    // The grid's view of the rows. A password column gives nothing in any
    // role: its cells are hidden, but a hidden cell is still read by an
    // accessibility client or a copy of the grid. The window's password
    // fields read the record itself (FieldValue).
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

protected:
    void ApplyPost(TPostKind kind, const QVariantList &oldValues, const QVariantList &newValues) override;
    void ApplyDelete(const QVariantList &values) override;

private:
    std::vector<QVariantList> FetchRows();
    QVariant StoredValue(int field, const QVariant &value) const;
    QString KeyCondition() const;
    QVariantList KeyValues(const QVariantList &values) const;

    plonix::firebird::Transaction &m_transaction;
    QString m_table;
    QStringList m_keyFields;
    QStringList m_passwordFields;
    QStringList m_ownedTables;
    QString m_tail;
    QVariantList m_parameters;
};

// The accounts in sort order 1 (ascending INST_CODE) or 2 (ascending
// INST_ORDER), every column; a new account gets the highest INST_ORDER + 1,
// and a deleted one takes its rules (FOLDERS) with it.
std::unique_ptr<TSettingsTable> MakeAccountsTable(plonix::firebird::Transaction &transaction,
                                                  QObject *parent = nullptr);
void SetAccountsSortOrder(TSettingsTable &accounts, int order);
// The rules of one account; a new rule belongs to that account.
std::unique_ptr<TSettingsTable> MakeRulesTable(plonix::firebird::Transaction &transaction,
                                               QObject *parent = nullptr);
void SetRulesAccount(TSettingsTable &rules, const QString &instCode);

// The first field marked Required, in column order, whose text trimmed of
// blanks is empty in the current record; -1 when every one holds a value.
int FirstEmptyRequiredField(const TGridDataSet &dataSet);

// The first row whose field begins with the text, without regard to case;
// -1 when none does.
int FindRowByPrefix(TGridDataSet &dataSet, const QString &field, const QString &text);

// "Eerder" (earlier true) and "Later" on the account in grid row `row`: it
// exchanges its INST_ORDER with the account whose INST_ORDER is the nearest
// below (above) its own, both found by their INST_CODE, in one transaction.
// Nothing on the first (last) grid row or without such a neighbour. True
// when the orders changed; the caller re-reads the accounts.
bool MoveAccount(plonix::firebird::Database &database, TSettingsTable &accounts, int row, bool earlier);

// Space and Ctrl+Space in the accounts grid: flips a flag column of the
// current account and posts it at once.
void FlipAndPost(TSettingsTable &accounts, const QString &field);

// "Accepteer bericht" and "Negeer bericht" exclude each other: checking one
// clears the other; clearing one leaves the other as it is.
void SetContentTypeSwitch(TGridDataSet &accounts, const QString &field, bool checked);

}  // namespace plonix::edimail
